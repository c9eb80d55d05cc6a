#pragma once
// "Anular Venta": a sale brought back is cancelled in whole or in part. The lines given back,
// the products taken in exchange, the credit voucher and the cash refund are chosen here; the
// amounts are Ventas::CalcularAnulacion's and the confirmation Ventas::ConfirmarAnulacion's
// (sales/core/Anulacion.h), one transaction. A plain window owned by the application, shown
// without waiting and freed when it closes; nothing is written before "Anular Venta".
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

#include "sales/core/Anulacion.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TClientDataSet;
class TField;
class TGridDatos;

class TfrmVentas_Anular : public QWidget {
  Q_OBJECT
 public:
  // Whether the window that opened the dialog still lets its user cancel sales; it says why
  // not itself. Asked at each confirmation.
  using TDerecho = std::function<bool()>;

  // The dialog of a stored sale, shown; `alTerminar` runs once the cancellation is committed.
  // Nothing opens (the reason told) for a sale that does not exist, is no sale or is already
  // cancelled.
  static TfrmVentas_Anular* CreateAnulacion(const QVariant& idVenta, std::function<void()> alTerminar,
                                            TDerecho derecho = {});

  // Lines of the sale (ID_LINEA), with the local tick DEVOLVER.
  TClientDataSet* cdsProductos;
  // Products taken in exchange, one row per product (VPR_PRD_ID), in memory only.
  TClientDataSet* cdsACambio;
  TGridDatos* gridDevolver;
  TGridDatos* gridACambio;
  QLineEdit* txtTotalDevuelto;      // TOTAL Productos Devueltos
  QLineEdit* txtNoDevuelto;         // Importe Productos no Devueltos
  QLineEdit* txtDescuentoVenta;     // Descuento General de Venta
  QLineEdit* txtAnulada_Pagos;      // paid on the sale
  QLineEdit* txtAAbonar;            // A
  QLineEdit* txtACambio_Dto;        // D, typed
  QLineEdit* txtACambio_Total;      // X
  QCheckBox* chkCrearVale;
  QLineEdit* txtVale_Importe;       // V, typed while the voucher is ticked
  QLineEdit* txtDevolucionEfectivo; // R
  QPushButton* btnConfirmar;
  QPushButton* btnCancelar;
  QToolButton* btnProd_Nuevo;
  QToolButton* btnProd_Seleccionar;
  QToolButton* btnCodigoBarras;
  QToolButton* btnProd_Editar;
  QToolButton* btnProd_Excluir;
  QToolButton* btnMas;
  QToolButton* btnMenos;

  // Adds units of a product to the exchange list (its row when it is there already).
  void AnadirProducto(qint64 idProducto, int unidades);
  // The amounts as the boxes stand; nothing while a typed amount cannot be read.
  std::optional<Ventas::TImportesAnulacion> Importes() const;
  // "Anular Venta": true when the cancellation was written (the window then closes).
  bool AnularVenta();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  explicit TfrmVentas_Anular(qint64 idVenta);
  bool Cargar();
  void Recalcular();
  Ventas::TDatosAnulacion Datos(bool* legible) const;
  void CambiarUnidades(int paso);
  void Excluir();
  void EditarFicha();
  void LeerCodigoBarras();
  void MenuNuevoProducto();
  void ValeMarcado(bool marcado);
  void FiguraACambio(TField& f);
  bool Publicar();

  qint64 idVenta_;
  Money pagado_, dtoVenta_;
  std::function<void()> alTerminar_;
  TDerecho derecho_;
  bool calculando_ = false;
};
