#pragma once
// The sales invoice: its card (header, lines, payments, numbering, lock, printing) and the
// picker of the sales whose lines it takes.
#include <QPointer>
#include <optional>

#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"
#include "sales/core/Iva.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TGridDatos;

// The data of the invoice template (Factura.frf): one row per invoice line with its shop, its
// sales and customers; parameter :FAC_ID. The invoice card and the sale's printing both use it.
QString SqlInformeFactura();

class TfrmFactura : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  // idCliente: the customer of a new invoice (0: none).
  explicit TfrmFactura(QWidget* owner, qint64 idCliente = 0);
  ~TfrmFactura() override;

  // A new invoice for a customer (0: none).
  static TfrmFactura* CreateFacturaCliente(QWidget* owner, qint64 idCliente, TAlGuardar alGuardar,
                                           TClientDataSet* navegacion);

  void RefrescarRelacionats() override;
  bool Validar() override;
  // Lines and header are written in one apply (one transaction).
  bool GrabarDatos() override;
  void cdsDatosAfterOpen() override;
  void cdsDatosAfterInsert() override;
  void btnSortirClick() override;
  void btnBorrarClick() override;
  void btnImprimirClick() override;
  void btnDisenadorClick() override;

  virtual void btnFacturarClick();
  virtual void btnCerrarFacturaClick();
  virtual void btnAnadirVentasClick();
  virtual void btnLineaFactura_NuevaClick();
  virtual void btnLinFactura_AnadirClick();
  virtual void btnLinFactura_EliminarClick();
  // 0 generic, 1 detailed, 2 the optician's description.
  virtual void Descripciones(int tipo);
  virtual void btnVentaClick();
  virtual void btnCliente_VentaClick();
  virtual void btnClienteClick();
  virtual void btnCliente_FacturaClick();
  virtual void btnCobro_EditarClick();
  virtual void btnCobro_EliminarClick();

  // Appends the lines still to invoice of a sale.
  void AnadirVenta(qint64 idVenta);
  // Appends one line per product, priced at its retail price.
  void AnadirProducto(qint64 idProducto);
  // The line amounts from units, price, discount and VAT (two decimals, halves to even).
  static void CalcularLinea(TClientDataSet& l);
  bool Cerrada() const;
  bool NumeroRepetido() const { return numeroRepetido_; }

  // --- header
  TWzEditAvancat *txtNombre, *txtNIF, *txtDireccion, *txtPoblacion, *txtProvincia, *txtCP, *txtConcepto, *txtContador;
  // Shown, never typed: the number text and the amounts.
  QLineEdit *txtNumero, *txtImporteDto, *txtImporteBase, *txtImporteIva, *txtImporteTotal, *txtImportePagado,
      *txtImportePendiente;
  TWzDataAvancat* txtFecha;
  TWzLookupComboAvancat* cmbSerie;
  TWzMemoAvancat* memObservaciones;
  QToolButton *btnFacturar, *btnCerrarFactura, *btnCliente, *btnCliente_Factura;
  // --- lines
  QTabWidget* pgcFactura;
  TClientDataSet* cdsLineas;
  TGridDatos* gridLineas;
  QToolButton *btnAnadirVentas, *btnLineaFactura_Nueva, *btnLinFactura_Anadir, *btnLinFactura_Eliminar,
      *btnDescripcion_Generica, *btnDescripcion_Detallada, *btnDescripcion_SegunOptico, *btnVenta, *btnCliente_Venta,
      *btnDescuento;
  // --- payments
  TClientDataSet *cdsPagos, *cdsPagosVenta, *cdsSeries;
  TGridDatos *gridPagos, *gridPagosVenta;
  QToolButton *btnCobro_Nuevo, *btnCobro_Editar, *btnCobro_Eliminar;

 private:
  void CopiarCliente();
  void CambioSerie();
  void RecalcularNumero();
  void SumarLineas();
  void NuevaLinea(TClientDataSet& l);
  // The rates of the customer's invoicing type and of product group "others", when there.
  std::optional<Ventas::TIva> IvaCliente() const;
  std::optional<Ventas::TIva> IvaGrupoOtros() const;
  void EstadoCerrada();
  // Asks and toggles the lock; true when it ended as asked.
  bool CambiarCerrada();
  void LeerPagos();
  void ResaltarPestanas();
  void MostrarCalculados();
  void ReabrirFila(qint64 id);
  // Runs FAC_AsignarNumero in a transaction of its own, retrying a series held by another
  // workstation a few times. Empty on success, else the message.
  QString AsignarNumero(qint64 id);
  bool Imprimir(bool disenar);
  // The payment card is another window's; its entry point stays disabled until it is wired.
  void NuevoCobro();
  void AbrirCliente(const QVariant& id);

  TDerechos derechosIniciales_;
  bool numeroRepetido_ = false;
  bool ajustando_ = false;
  qint64 clienteNuevo_ = 0;
};

// The picker of sales whose lines are still to invoice.
class TfrmFactura_AnadirVentas : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmFactura_AnadirVentas(QWidget* owner);
  void FormCreate() override;
  void AsignarFactura(qint64 idFactura);
  // A corporate customer selects "Cliente Corporativo" and lists its members; any other
  // selects "Cliente" and lists its relatives.
  void AsignarCliente(qint64 idCliente);
  void Leer();

  TWzDataAvancat *txtDesde, *txtHasta;
  QRadioButton *optVentaDirecta, *optCliente, *optClienteCorporativo;
  QLineEdit *txtCliente, *txtCorporativo;
  QToolButton *btnCliente, *btnCorporativo;
  QComboBox *cmbFamiliares, *cmbEmpleado;

 private:
  void ActivarOpcion();
  qint64 idFactura_ = 0;
  qint64 idCliente_ = 0;
  qint64 idCorporativo_ = 0;
  bool suspendido_ = false;
};
