/*
 * Lists the products behind one row of the stock query, in a window that reads them through its
 * own dataset. CreateDetalle leaves the source dataset, brand and supplier behind a file-level
 * pointer, the constructor copies the query and its parameters from there, and the pointer is
 * cleared as soon as creation ends. FormCreate trims the inherited list to a view without adding,
 * deleting or selecting. The edit button and a double click both end in AbrirProducto, which opens
 * the product card and asks to be told when it saves.
 */
#include "products/Productos_GestionStock_Detallado.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "products/Productos.h"

namespace {
QString S(const char* s) { return QString::fromLatin1(s); }

// What CreateDetalle hands to the list it is creating.
struct TDetallePendiente {
  TClientDataSet* detalle;
  QString marca, proveedor;
};
// Non-null only while CreateDetalle is inside Create. It points at a local variable of that call,
// so nothing may keep it or read it later. A list built directly finds it null and gets no query
// text here.
const TDetallePendiente* pendiente = nullptr;
}  // namespace

TfrmProductos_GestionStock_Detallado::TfrmProductos_GestionStock_Detallado(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(S("frmProductos_GestionStock_Detallado"));
  setWindowTitle(_("Detalle de Stocks"));
  // The list has no card class of its own: the factory yields null, and the product card is opened
  // by AbrirProducto instead.
  ClaseFicha = [](const TAperturaFicha&) -> QWidget* { return nullptr; };
  CampoDescripcion = S("NOMBRE");
  auto* cabecera = new QWidget(this);
  cabecera->setObjectName(S("pnlCabecera"));
  auto* h = new QHBoxLayout(cabecera);
  h->setContentsMargins(0, 0, 0, 0);
  txtProveedor = new QLineEdit(cabecera);
  txtProveedor->setObjectName(S("txtProveedor"));
  txtMarca = new QLineEdit(cabecera);
  txtMarca->setObjectName(S("txtMarca"));
  for (QLineEdit* e : {txtProveedor, txtMarca}) e->setReadOnly(true);
  h->addWidget(new QLabel(_("Proveedor"), cabecera));
  h->addWidget(txtProveedor, 1);
  h->addWidget(new QLabel(_("Marca"), cabecera));
  h->addWidget(txtMarca, 1);
  // The header goes in right after the first item of the inherited layout. static_cast checks
  // nothing at run time, so that layout must really be a QBoxLayout.
  static_cast<QBoxLayout*>(layout())->insertWidget(1, cabecera);
  if (pendiente) {
    // Its own read of the same rows: a snapshot of this moment, read again only after a
    // product card it opened saves.
    cdsDatos->SetCommandText(pendiente->detalle->CommandText());
    // Parameters are matched by name, and the command text that names them has to be set first.
    for (int i = 0; i < pendiente->detalle->ParamCount(); ++i)
      cdsDatos->ParamByName(pendiente->detalle->Params(i).Name()).SetValue(pendiente->detalle->Params(i).Value());
    txtMarca->setText(pendiente->marca);
    txtProveedor->setText(pendiente->proveedor);
  }
}

TfrmProductos_GestionStock_Detallado* TfrmProductos_GestionStock_Detallado::CreateDetalle(QWidget* owner, TClientDataSet& detalle,
                                                                                         const QString& marca,
                                                                                         const QString& proveedor) {
  const TDetallePendiente datos{&detalle, marca, proveedor};
  pendiente = &datos;
  TfrmProductos_GestionStock_Detallado* l = nullptr;
  try {
    l = Create<TfrmProductos_GestionStock_Detallado>(owner);
  } catch (...) {
    // Without this reset a failed creation would leave pendiente pointing at a dead local, and the
    // next list built would read through it.
    pendiente = nullptr;
    throw;
  }
  pendiente = nullptr;
  return l;
}

void TfrmProductos_GestionStock_Detallado::FormCreate() {
  for (QWidget* w : {static_cast<QWidget*>(btnAlta), static_cast<QWidget*>(btnEliminar), static_cast<QWidget*>(btnSeleccionar),
                     static_cast<QWidget*>(Panel1), static_cast<QWidget*>(cmbOptica)})
    w->setVisible(false);
  mnuInsertar->setVisible(false);
  mnuEliminar->setVisible(false);
  mnuSeleccionar->setVisible(false);
  TfrmGestion::FormCreate();
  const std::pair<const char*, const char*> titulos[] = {{"PRD_ID", "Código"}, {"NOMBRE", "Producto"}, {"STOCK", "Stock"},
                                                         {"PVP", "PVP"}};
  for (const auto& [c, t] : titulos)
    if (TField* f = cdsDatos->FindField(S(c))) f->SetDisplayLabel(_(t));
  // The key is hidden but must stay in the query, because AbrirProducto reads it from the current
  // row.
  if (TField* f = cdsDatos->FindField(S("PRD_ID"))) f->SetVisible(false);
  if (TField* f = cdsDatos->FindField(S("PVP"))) f->SetDisplayFormat(S(",0.00"));
  gridResultats->AnadirResumen(S("STOCK"), TTipoResumen::Suma);
  ActualizarBotones();
}

void TfrmProductos_GestionStock_Detallado::btnEditarClick() {
  if (Disponible(btnEditar)) AbrirProducto();
}

// A double click does not pass through the button's availability check, so AbrirProducto tests for
// an open dataset, a row and a key by itself.
void TfrmProductos_GestionStock_Detallado::gridResultatsDblClick() { AbrirProducto(); }

void TfrmProductos_GestionStock_Detallado::AbrirProducto() {
  if (!cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  const QVariant id = cdsDatos->FieldByName(S("PRD_ID"))->Value();
  if (id.isNull()) return;
  // The callback can run after this list has been closed, so it holds a guarded pointer instead of
  // this.
  QPointer<TfrmProductos_GestionStock_Detallado> yo(this);
  TfrmProductos::ObrirFitxaProducte(this, id.toLongLong(), [yo] { if (yo) yo->FichaGuardada(QVariant()); },
                                    cdsDatos);
}
