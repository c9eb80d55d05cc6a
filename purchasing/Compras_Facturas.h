#pragma once
// The supplier invoice: its lines (typed or taken from delivery notes not yet invoiced), the
// two discounts, the breakdown by VAT and surcharge rate, and the due dates with their
// payments out of a till or bank account. The invoice and its three nested datasets are written
// in the card's one apply. The rules are FacturasCompra (Compras_Facturas_Reglas.h).
#include <QPointer>

#include "frame/forms/Ficha.h"
#include "frame/forms/FichaDetalle.h"
#include "frame/forms/Gestion.h"
#include "purchasing/Compras_Pedidos_Gestion.h"
#include "purchasing/core/Compras_Facturas_Reglas.h"

class QLabel;
class QComboBox;
class QTabWidget;
class QToolButton;
class TGridDatos;
class TWzBuscarFitxa;

class TfrmCompras_Facturas : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmCompras_Facturas(QWidget* owner);

  // Adds the lines of delivery note ALB_ID that no invoice holds and this one does not hold yet.
  void AnadirAlbaran(qint64 ALB_ID);
  // Totals and breakdown; the due dates are offered again when the total changed.
  void CalcularTotales();
  // Rebuilds the due dates from the payment form, asking first when there are some.
  void CalcularVencimientos();

  bool Validar() override;
  void cdsDatosReconcileError(const EReconcileError& error) override;
  void FormCreate() override;
  void RefrescarRelacionats() override;
  void cdsDatosAfterInsert() override;
  void btnBorrarClick() override;

  void btnLineas_NuevaClick();
  void btnLineas_EditarClick();
  void btnLineas_EliminarClick();
  void btnVtos_NuevoClick();
  void btnVtos_EditarClick();
  void btnVtos_EliminarClick();
  void btnDevolverFacturaClick();
  void btnAnadirAlbaranClick();
  void btnVerProveedorClick();
  void btnDuplicarClick();
  void txtIdProveedorExit();
  void BuscarProveedor();

  FacturasCompra::TReglasFactura Reglas;
  TClientDataSet *cdsLineas, *cdsDesglose, *cdsVencimientos, *cdsProveedores;
  TDataSource *dsLineas, *dsVencimientos;
  TWzEditAvancat *txtIdProveedor, *txtProveedor, *txtNIF, *txtDireccion, *txtPoblacion, *txtCP, *txtNumero,
      *txtConcepto, *txtDtoComercial, *txtDtoPP, *txtImporteDto, *txtImporteBase, *txtImporteIva, *txtImporteRecEq,
      *txtImporteTotal;
  TWzDataAvancat* datFecha;
  TWzLookupComboAvancat* cmbFormaPago;
  TWzMemoAvancat* memComentarios;
  QLabel* lblEstado;
  QTabWidget* pgcFactura;
  TGridDatos *gridLineas, *gridVencimientos, *gridDesglose;
  QToolButton *btnLineas_Nueva, *btnLineas_Editar, *btnLineas_Eliminar, *btnAnadirAlbaran, *btnVtos_Nuevo,
      *btnVtos_Editar, *btnVtos_Eliminar, *btnDevolverFactura, *btnDuplicar, *btnVerProveedor;
  TWzBuscarFitxa* buscarProveedor;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QString Conexion() const { return cdsDatos->ConnectionName(); }
  qint64 Entero(const char* campo) const;
  qint64 NuevaClave(const char* tabla) const;
  void PonerEnEdicion();
  void NuevaLinea(TClientDataSet& l);
  void NuevoVencimiento(TClientDataSet& v);
  void MostrarEstado();
  void PrepararLineas();
  void PrepararVencimientos();
  bool calculando_ = false;
  bool cargando_ = false;
};

// The line editor: base and total follow units, cost, discount and rates as they are typed.
class TfrmCompras_Facturas_Lineas : public TfrmFichaDetalle {
  Q_OBJECT
 public:
  explicit TfrmCompras_Facturas_Lineas(QWidget* owner);
  void FormCreate() override;
  void Lineas_CalculaBase();
  void Lineas_CalculaTotal();
  TWzEditAvancat *txtConcepto, *txtAlbaran, *txtUnidades, *txtPVC, *txtDto, *txtIva, *txtRecEq, *txtBase, *txtTotal;
};

// The due-date editor: amount, due date and the payment (date, form, account).
class TfrmCompras_Facturas_Vencimientos : public TfrmFichaDetalle {
  Q_OBJECT
 public:
  explicit TfrmCompras_Facturas_Vencimientos(QWidget* owner);
  void FormCreate() override;
  void RefrescarRelacionats() override;
  bool Validar() override;
  // The shop of the invoice: its tills, and every bank account.
  qint64 OpticaFactura = 0;
  TClientDataSet* cdsCuentas;
  TWzEditAvancat* txtImporte;
  TWzDataAvancat *datVencimiento, *datPago;
  TWzLookupComboAvancat *cmbFormaPago, *cmbCuenta;
};

// The supplier invoice list, filtered by dates, number, supplier and state.
class TfrmCompras_Facturas_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmCompras_Facturas_Gestion(QWidget* owner = nullptr);
  void FormCreate() override;
  void btnEliminarClick() override;
  // The filters as they stand; the typed number and dates are matched on the rows, never put
  // into the filter's text.
  void FiltrarDades();
  TWzDataAvancat *datDesde, *datHasta;
  QLineEdit* txtNumero;
  QComboBox *cmbProveedor, *cmbEstado;

 private:
  ListasCompra::TFiltroNumeroFecha filtro_;
};

// FAC_Borrar in a transaction of its own. False, with the warning, when a payment of the invoice
// lies in a closed day; any other failure shows its own message.
bool BorrarFacturaCompra(const QString& conexion, qint64 FAC_ID);
