/*
 * Builds a card that shows the selection made in the surcharge window and a disabled group for the
 * amounts. The constructor only creates the controls, leaving them empty; MostrarSeleccion fills
 * the seven selection boxes afterwards.
 */
#include "products/Recargo.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "frame/data/Traduccion.h"
#include "products/Recargos_Gestion.h"

TfrmRecargo::TfrmRecargo(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(QStringLiteral("frmRecargo"));
  setWindowTitle(_("Recargos y Descuentos"));
  auto* raiz = new QVBoxLayout(Cuerpo());
  auto* f = new QFormLayout();
  raiz->addLayout(f);
  // Makes a read-only box, since the selection is changed in the surcharge window and not here.
  // Each caller stores the pointer in its member while adding the row, and MostrarSeleccion relies
  // on all seven being set.
  auto caja = [this](const char* nombre) {
    auto* e = new QLineEdit(Cuerpo());
    e->setObjectName(QString::fromLatin1(nombre));
    e->setReadOnly(true);
    return e;
  };
  f->addRow(_("Óptica"), txtOptica = caja("txtOptica"));
  f->addRow(_("Productos"), txtGrupo = caja("txtGrupo"));
  f->addRow(_("Categoría"), txtCategoria = caja("txtCategoria"));
  f->addRow(_("Clientes"), txtClientes = caja("txtClientes"));
  f->addRow(_("Proveedor"), txtProveedor = caja("txtProveedor"));
  f->addRow(_("Marca"), txtMarca = caja("txtMarca"));
  f->addRow(_("Producto"), txtProducto = caja("txtProducto"));

  grpRecargo = new QGroupBox(_("Recargo"), Cuerpo());
  grpRecargo->setObjectName(QStringLiteral("grpRecargo"));
  auto* r = new QFormLayout(grpRecargo);
  txtImporteFijo = new QLineEdit(grpRecargo);
  txtImporteFijo->setObjectName(QStringLiteral("txtImporteFijo"));
  txtPorcentaje = new QLineEdit(grpRecargo);
  txtPorcentaje->setObjectName(QStringLiteral("txtPorcentaje"));
  r->addRow(_("Importe Fijo"), txtImporteFijo);
  r->addRow(_("Porcentaje"), txtPorcentaje);
  // Nowhere to keep a rule yet: nothing typed here could be saved.
  grpRecargo->setEnabled(false);
  raiz->addWidget(grpRecargo);
  raiz->addStretch();
}

// Copies the texts as they are at the time of the call; later changes in the surcharge window do
// not reach the card.
void TfrmRecargo::MostrarSeleccion(const TfrmRecargos_Gestion& origen) {
  txtOptica->setText(origen.cmbOptica->currentText());
  txtGrupo->setText(origen.cmbGrupo->currentText());
  txtCategoria->setText(origen.cmbCategoria->currentText());
  txtClientes->setText(origen.cmbClientes->currentText());
  // Joins id and name: "12" and "Norte" give "12 - Norte". With an empty id the name is shown
  // alone, without a loose dash.
  auto clave = [](const QLineEdit* id, const QLineEdit* nombre) {
    return id->text().isEmpty() ? nombre->text() : id->text() + QStringLiteral(" - ") + nombre->text();
  };
  txtProveedor->setText(clave(origen.txtIdProveedor, origen.txtProveedor));
  txtMarca->setText(clave(origen.txtIdMarca, origen.txtMarca));
  txtProducto->setText(clave(origen.txtIdProducto, origen.txtProducto));
}
