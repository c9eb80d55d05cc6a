#pragma once
// "Albarán de Venta a Cliente Corporativo": goods handed to an optician shop that buys from this
// one (a CC_CLIENTE row), priced with the note's price list, its lines nested under it and
// written with it in the card's one save.
//
//   TfrmCC_Albaran::CreateCliente(owner, idCliente, alGuardar, navegacion);
#include <QLabel>
#include <QVariant>

#include "dataset/Money.h"
#include "frame/forms/Ficha.h"

class QLineEdit;
class QPushButton;
class TGridDatos;

// A line's amounts: the gross (units × price) less the line discount is the base, rounded once;
// VAT and surcharge are each worked on the base and rounded once; the total is their sum.
struct TImportesLineaCC {
  Money descuento, base, iva, recargo, total;
};
TImportesLineaCC ImportesLineaCC(int unidades, Money precio, Money descuentoPorc, Money ivaPorc, Money recargoPorc);

// The note's amounts from its lines' bases and totals and its own discount: base and total each
// the lines' sum less the discount, rounded once; VAT the difference; the discount's amount what
// it took off the base.
struct TImportesAlbaranCC {
  Money descuento, base, iva, total;
};
TImportesAlbaranCC ImportesAlbaranCC(Money sumaBases, Money sumaTotales, Money descuentoPorc);

class TfrmCC_Albaran : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  // A new note for the client, with the client card's refresh and its list of notes.
  static TfrmCC_Albaran* CreateCliente(QWidget* owner, qint64 idCliente, TAlGuardar alGuardar,
                                       TClientDataSet* navegacion);

  // Appends a line of the product with those units, priced from the note's price list (its
  // sale price when the list has none or 0), and warns when the note's shop has not enough
  // stock. A hidden or unknown product is refused with a warning. True when added.
  bool AnadirProducto(qint64 idProducto, int unidades);
  // The line and note amounts worked again from the rows on screen.
  void RecalcularImportes();

  void RefrescarRelacionats() override;
  void cdsDatosAfterInsert() override;
  bool GrabarDatos() override;
  void FormCreate() override;

  // " Facturado" when no line waits to be invoiced (a note without lines too), else
  // " Pendiente Facturar".
  QLabel* lblEstado;
  QLineEdit *txtClienteComercial, *txtClienteRazon, *txtClienteCIF, *txtClienteDireccion, *txtClientePoblacion,
      *txtClienteCP;
  TWzEditAvancat *txtNumero, *txtConcepto, *txtDescuento, *txtBase, *txtIva, *txtTotal;
  TWzDataAvancat* dtpFecha;
  TWzLookupComboAvancat *cmbResponsable, *cmbTarifa;
  TGridDatos* grdLineas;
  TClientDataSet* cdsLineas;
  QPushButton *btnAnadirProducto, *btnCodigoBarras, *btnMas, *btnMenos, *btnEditarProducto, *btnEliminarProducto,
      *btnVerCliente, *btnFacturar;

 protected:
  explicit TfrmCC_Albaran(QWidget* owner);

 private:
  void LeerCliente();
  void LeerEstado();
  void ElegirProducto();
  void ProductoPorCodigo();
  void CambiarUnidades(int delta);
  void EliminarProducto();
  void PonerEnEdicion();
  // Writes a line's column whether or not the grid may type into it.
  void EscribirLinea(const QString& campo, const QVariant& valor);
  qint64 clienteNuevo_ = 0;
};
