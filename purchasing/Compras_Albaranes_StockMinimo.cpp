/*
 * Proposes products for a delivery note from their minimum stock. The constructor fills the
 * category and brand combos from the shared lookups of dmData, and FiltrarMarcas rebuilds the
 * brands when the category changes or the brand combo gets the focus. btnAnadirClick sends the
 * choices to the server function ALB_StockMinimo, gathers the whole answer and hands product and
 * units one by one to the caller's function. The window then closes and, by its delete-on-close
 * attribute, destroys itself.
 */
#include "purchasing/Compras_Albaranes_StockMinimo.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

namespace {
QString S(const char* s) { return QString::fromLatin1(s); }

QToolButton* Boton(QWidget* padre, QHBoxLayout* fila, const char* nombre, const QString& texto) {
  auto* b = new QToolButton(padre);
  b->setObjectName(S(nombre));
  b->setText(texto);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  fila->addWidget(b);
  return b;
}
}  // namespace

// The returned window deletes itself when closed, so a caller that keeps the pointer needs a
// QPointer or must drop it in time. Labels are set here because the constructor takes the keys
// without the names.
TfrmCompras_Albaranes_StockMinimo* TfrmCompras_Albaranes_StockMinimo::CreateSeleccion(
    QWidget* Owner, qint64 EMP_ID, qint64 PRV_ID, const QString& Proveedor, qint64 PRG_ID, const QString& Grupo,
    TAlAnadir AlAnadir) {
  auto* f = new TfrmCompras_Albaranes_StockMinimo(Owner, EMP_ID, PRV_ID, PRG_ID, std::move(AlAnadir));
  f->lblProveedor->setText(Proveedor);
  f->lblProductos->setText(Grupo);
  f->show();
  f->raise();
  f->activateWindow();
  return f;
}

TfrmCompras_Albaranes_StockMinimo::TfrmCompras_Albaranes_StockMinimo(QWidget* owner, qint64 emp, qint64 prv,
                                                                     qint64 prg, TAlAnadir alAnadir)
    : QWidget(owner, Qt::Window), emp_(emp), prv_(prv), prg_(prg), alAnadir_(std::move(alAnadir)) {
  setObjectName(S("frmCompras_Albaranes_StockMinimo"));
  // Makes close() the end of the object, both from btnSalir and after the products were added.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(_("Selección de Productos según su Stock Mínimo"));
  auto* capas = new QVBoxLayout(this);
  auto* barra = new QHBoxLayout;
  capas->addLayout(barra);
  btnSalir = Boton(this, barra, "btnSalir", _("Salir"));
  btnAnadir = Boton(this, barra, "btnAnadir", _("Añadir al Albarán"));
  barra->addStretch(1);
  auto* form = new QFormLayout;
  capas->addLayout(form);
  lblProveedor = new QLabel(this);
  lblProveedor->setObjectName(S("lblProveedor"));
  lblProductos = new QLabel(this);
  lblProductos->setObjectName(S("lblProductos"));
  cmbCategoria = new QComboBox(this);
  cmbCategoria->setObjectName(S("cmbCategoria"));
  cmbMarca = new QComboBox(this);
  cmbMarca->setObjectName(S("cmbMarca"));
  txtMargen = new QLineEdit(S("0"), this);
  txtMargen->setObjectName(S("txtMargen"));
  txtMargen->setToolTip(_("Margen entre el Stock Mínimo del Producto y el Stock deseado"));
  // Digits only (no sign, no separators), so what is typed is always a whole margin.
  txtMargen->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[0-9]{0,5}")), txtMargen));
  form->addRow(_("Proveedor"), lblProveedor);
  form->addRow(_("Productos"), lblProductos);
  form->addRow(_("Categoría"), cmbCategoria);
  form->addRow(_("Marca"), cmbMarca);
  form->addRow(_("Margen Stock"), txtMargen);

  cmbCategoria->addItem(_("(Todas)"), QVariant());
  if (TClientDataSet* c = dmData ? dmData->Lookup(S("cdsProductosSubgrupos")) : nullptr; c && c->Active()) {
    // Column positions are looked up once, and ValueAt then reads by row number instead of walking
    // the shared dataset's cursor.
    const int ci = c->FieldByName(S("ID"))->Index(), cn = c->FieldByName(S("PRS_SUBGRUPO"))->Index(),
              co = c->FieldByName(S("PRS_OCULTO"))->Index(), cg = c->FieldByName(S("PRS_PRG_ID"))->Index();
    // Offers the subgroups of this product group that are not hidden; a null PRS_OCULTO converts
    // to 0 and so counts as visible.
    for (int i = 0; i < c->RecordCount(); ++i)
      if (c->ValueAt(i, co).toInt() == 0 && c->ValueAt(i, cg).toLongLong() == prg_)
        cmbCategoria->addItem(c->ValueAt(i, cn).toString(), c->ValueAt(i, ci).toLongLong());
  }
  // Runs before the category combo is connected, so filling that combo did not rebuild the brands
  // for each added entry.
  FiltrarMarcas();
  cmbMarca->installEventFilter(this);
  connect(cmbCategoria, &QComboBox::currentIndexChanged, this, [this] { FiltrarMarcas(); });
  connect(btnSalir, &QToolButton::clicked, this, [this] { close(); });
  connect(btnAnadir, &QToolButton::clicked, this, [this] { btnAnadirClick(); });
  resize(460, 220);
}

bool TfrmCompras_Albaranes_StockMinimo::eventFilter(QObject* o, QEvent* e) {
  // Brands are read again on entering the combo, so a change in the shared list shows without
  // reopening the window. The event still goes on to the combo.
  if (o == cmbMarca && e->type() == QEvent::FocusIn) FiltrarMarcas();
  return QWidget::eventFilter(o, e);
}

// Rebuilds the list from nothing and then returns to the brand chosen before, found by its key
// because its position may have changed.
void TfrmCompras_Albaranes_StockMinimo::FiltrarMarcas() {
  const QVariant elegida = cmbMarca->currentData();
  const QVariant categoria = cmbCategoria->currentData();
  // Clearing and filling would emit index changes for passing states; the blocker holds them back
  // until the final index is set.
  QSignalBlocker bloqueo(cmbMarca);
  cmbMarca->clear();
  cmbMarca->addItem(_("(Todas)"), QVariant());
  TClientDataSet* m = dmData ? dmData->Lookup(S("cdsMarcas")) : nullptr;
  // Without the lookup the combo still offers "(Todas)", which sends no brand to the server.
  if (!m || !m->Active()) return;
  const int ci = m->FieldByName(S("ID"))->Index(), cn = m->FieldByName(S("MAR_MARCA"))->Index(),
            co = m->FieldByName(S("MAR_OCULTO"))->Index(), cp = m->FieldByName(S("MAR_PRV_ID"))->Index(),
            cg = m->FieldByName(S("MAR_PRG_ID"))->Index(), cs = m->FieldByName(S("MAR_PRS_ID"))->Index();
  for (int i = 0; i < m->RecordCount(); ++i) {
    if (m->ValueAt(i, co).toInt() != 0 || m->ValueAt(i, cp).toLongLong() != prv_ || m->ValueAt(i, cg).toLongLong() != prg_)
      continue;
    const QVariant prs = m->ValueAt(i, cs);
    // A brand without a subgroup fits any category. With category 5 chosen, brands of subgroup 5
    // and of none stay, and one of subgroup 7 goes.
    if (!categoria.isNull() && !prs.isNull() && prs.toLongLong() != categoria.toLongLong()) continue;
    cmbMarca->addItem(m->ValueAt(i, cn).toString(), m->ValueAt(i, ci).toLongLong());
  }
  // findData gives -1 when the earlier brand is no longer listed; the combo then falls back to
  // "(Todas)" at index 0.
  const int i = elegida.isNull() ? 0 : cmbMarca->findData(elegida);
  cmbMarca->setCurrentIndex(i < 0 ? 0 : i);
}

void TfrmCompras_Albaranes_StockMinimo::btnAnadirClick() {
  const QString texto = txtMargen->text().trimmed();
  // An empty box is a margin of 0. The validator lets five digits through at most, so 99999 is the
  // largest value and toInt cannot overflow.
  const int margen = texto.isEmpty() ? 0 : texto.toInt();
  const QVariant categoria = cmbCategoria->currentData(), marca = cmbMarca->currentData();
  // The answer is gathered in full before the first product is handed over, so a read that breaks
  // halfway adds nothing.
  std::vector<std::pair<qint64, int>> productos;
  try {
    TRelojEspera reloj;
    QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion)));
    if (!q.prepare(S("SELECT PRD_ID, UNIDADES FROM \"ALB_StockMinimo\"(?, ?, ?, ?, ?, ?)")))
      throw EDatabaseError(MensajeServidor(q.lastError()));
    // Shop 0 is sent as null, as are category and brand when "(Todas)" is chosen. The values are
    // bound in the order of the question marks.
    q.addBindValue(emp_ == 0 ? QVariant() : QVariant(emp_));
    q.addBindValue(prv_);
    q.addBindValue(prg_);
    q.addBindValue(categoria.isNull() ? QVariant() : QVariant(categoria.toLongLong()));
    q.addBindValue(marca.isNull() ? QVariant() : QVariant(marca.toLongLong()));
    q.addBindValue(margen);
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
    while (q.next()) productos.emplace_back(q.value(0).toLongLong(), q.value(1).toInt());
    // next() returns false both at the end and on an error; without this check a cut-off answer
    // would pass for a complete one.
    if (q.lastError().isValid()) throw EDatabaseError(MensajeServidor(q.lastError()));
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return;
  }
  try {
    // A failure stops at that product: the earlier ones have already been handed over, and the
    // window stays open.
    for (const auto& [producto, unidades] : productos)
      if (alAnadir_) alAnadir_(producto, unidades);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return;
  }
  close();
}
