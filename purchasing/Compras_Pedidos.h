#pragma once
// The purchase order: a header (supplier, product group, date, employee, concept, number) and
// its lines, nested under it and written in the card's one apply. Lines are typed in the grid,
// copied from catalogue products or filled from the sale lines still to order.
#include <QPointer>
#include <QTemporaryDir>
#include <memory>

#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"

class QPushButton;
class QToolButton;
class TGridDatos;
class TWzBuscarFitxa;
class TfrxPreview;
class TfrxClientDataSetSource;

class TfrmCompras_Pedidos : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmCompras_Pedidos(QWidget* owner);
  ~TfrmCompras_Pedidos() override;

  // Sale VTA_ID (-1: every pending sale of the order's shop): the header where empty, and one
  // line per sale line still to order of that supplier and group. Nothing is saved.
  void PedirProductosVenta(qint64 VTA_ID, qint64 PRV_ID, qint64 PRG_ID);
  void PedirProductosPendientes(qint64 PRV_ID, qint64 PRG_ID) { PedirProductosVenta(-1, PRV_ID, PRG_ID); }
  void AnadirVentaSeleccionada(qint64 VTA_ID);
  // A line copied from a catalogue product; nothing when the product does not exist.
  void AnadirProducto(qint64 PRD_ID, int Unidades);
  void ProductoSeleccionado(qint64 PRD_ID) { AnadirProducto(PRD_ID, 1); }
  // Saves with the question, then shows the designer, the preview, or (PDF) writes the order
  // to a private temporary file (RutaPDF). False when nothing was printed.
  bool Imprimir(bool Disenar, bool PDF);
  // E-mails the order's PDF to the supplier with the order's shop's account.
  void EnviarPedido_eMail();
  // Electronic ordering: sends the saved order through its supplier's channel.
  void EnviarPedido_Internet(bool Confirmar);

  // The line's sale price from its VAT, cost and margin; without a margin the sale price stays
  // and the margin follows from it.
  void Calcular_PVP();

  bool Cargando = false;
  TClientDataSet* cdsLineas;
  TClientDataSet* cdsGrups;
  TClientDataSet* cdsProveedores;
  TClientDataSet* qryReport;
  TClientDataSet* cdsImpresion;
  TGridDatos* gridPedidos;
  TWzEditAvancat *txtProveedor_Codigo, *txtProveedor, *txtNumero, *txtConcepto, *txtID;
  TWzDataAvancat* datFecha;
  TWzLookupComboAvancat *cmbProductos, *cmbEmpleado;
  QToolButton *btnProducto_Nuevo, *btnProducto_Editar, *btnProducto_Existente, *btnProducto_CodigoBarras,
      *btnAnadirVenta, *btnProducto_Eliminar, *btnEMail, *btnEnviar_eMail;
  TWzBuscarFitxa* buscarProveedor;
  QPointer<TfrxPreview> Vista;
  // The PDF written by Imprimir(false, true), removed with the card or after the e-mail.
  QString RutaPDF;

  void FormCreate() override;
  void RefrescarRelacionats() override;
  void cdsDatosAfterInsert() override;
  void btnImprimirClick() override;
  void btnDisenadorClick() override;
  void btnAnadirVentaClick();
  void btnProducto_ExistenteClick();
  void btnProducto_CodigoBarrasClick();
  void btnProducto_EliminarClick();
  void BuscarProveedor();
  void ProveedorElegido(const QVariant& id);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  bool HayProveedorYGrupo();
  void FiltrarGrupos();
  void NuevaLinea();
  void PonerEnEdicion();
  void ConectarLineas();
  qint64 Entero(const char* campo) const;
  bool soloLectura_ = false;
  bool calculando_ = false;
  std::unique_ptr<QTemporaryDir> temporal_;
  std::unique_ptr<TfrxClientDataSetSource> fuenteCabecera_, fuenteLineas_;
};

// The sales that have lines still to order from one supplier in one group.
class TfrmVentas_Sel_PtesPedir : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmVentas_Sel_PtesPedir(QWidget* owner);
  static TfrmVentas_Sel_PtesPedir* CreateSeleccion(qint64 PRG_ID, qint64 PRV_ID, QWidget* Owner,
                                                   std::function<void(qint64)> OnSeleccionar);
  void FormCreate() override;
  QLabel *lblGrupo, *lblProveedor;
};
