/*
 * Shows the products of one group at a time, read from the stored procedure PRD_Gestion with the
 * filter boxes as its parameters. A change in a box goes to FiltrarDades, which collects the
 * values with LlegirFiltres and calls Reabrir only when they differ from those last read. Presets
 * left by the Predefinir functions are taken by the next list constructed and applied in
 * FormCreate, while retener_ holds back reads. Merging and price changes run server procedures in
 * their own transaction and then call Reabrir directly, since the filters are the same but the
 * data is not.
 */
#include "products/Productos_Gestion.h"
#include "products/Productos_Solicitudes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "frame/data/CodigoEtiqueta.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Niveles.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "products/Productos.h"
#include "products/Productos_Imprimir.h"

namespace {

// The one-shot presets: the next list created takes them and clears them.
struct TPresetsPendientes {
  // Zero means not preset, for the group and for the keys alike.
  int grupo = 0;
  qint64 proveedor = 0, optica = 0, subgrupo = 0, marca = 0, tarifa = 0;
};
// One set for the whole program. Separate calls add up: a group and a supplier preset one after
// the other reach the same list.
TPresetsPendientes& Pendientes() {
  static TPresetsPendientes p;
  return p;
}

// The order is a contract: LlegirFiltres fills its list by these positions, Reabrir pairs names
// and values by index, and EjecutarAjuste counts on TAR_ID being the last one.
const char* const kParametros[] = {"EMP_ID", "PRG_ID", "PRS_ID", "PRV_ID", "PRV_ALTERNATIVO", "MAR_ID",
                                   "CODIGO", "REF_FABRICANTE", "MODELO", "CON_STOCK", "A_FECHA", "COMPRA_DESDE",
                                   "COMPRA_HASTA", "CIL_DESDE", "CIL_HASTA", "ESF_DESDE", "ESF_HASTA", "TAR_ID"};
// Must equal the length of kParametros; LlegirFiltres sizes its list with it.
constexpr int kNumParametros = 18;

// Gives SELECT * FROM "PRD_Gestion"(:EMP_ID, :PRG_ID, ...), with the names in the order of
// kParametros.
QString Consulta() {
  QStringList p;
  for (const char* n : kParametros) p << QStringLiteral(":") + QString::fromLatin1(n);
  return QStringLiteral("SELECT * FROM \"PRD_Gestion\"(%1)").arg(p.join(QStringLiteral(", ")));
}

// An empty parameter and an empty filter are the same filter.
bool MismosFiltros(const QVariantList& a, const QVariantList& b) {
  // Also what forces a read after ultimos_ was cleared: an empty list differs in size from the 18
  // values of LlegirFiltres.
  if (a.size() != b.size()) return false;
  for (int i = 0; i < a.size(); ++i) {
    // Null equals only null here, so Compare is called just for two real values.
    if (a[i].isNull() != b[i].isNull()) return false;
    if (!a[i].isNull() && DataSetValues::Compare(a[i], b[i]) != 0) return false;
  }
  return true;
}

QVariant Clave(const QComboBox* c) {
  const QVariant v = c->currentData();
  return v.isNull() ? QVariant() : QVariant(v.toLongLong());
}

// A key that is not among the items leaves the choice as it was.
void ElegirClave(QComboBox* c, qint64 clave) {
  const int i = c->findData(QVariant(clave));
  if (i >= 0) c->setCurrentIndex(i);
}

// A date left empty gives null; a real one becomes the start of that day.
QVariant Fecha(const TWzDataAvancat* d) {
  const QDate f = d->Fecha();
  return f.isValid() && f != FechaNula() ? QVariant(f.startOfDay()) : QVariant();
}

// Decimal comma or point; a text that is no number filters nothing.
QVariant Numero(const QLineEdit* e) {
  // "-2,25" becomes -2.25. "1.234,5" turns into "1.234.5", which does not convert, and so gives
  // null.
  QString t = e->text().trimmed();
  if (t.isEmpty()) return {};
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok ? QVariant(v) : QVariant();
}

// A missing field gives null, the same as an empty one.
QVariant Dato(TClientDataSet* ds, const char* campo) {
  TField* f = ds->FindField(QString::fromLatin1(campo));
  return f ? f->Value() : QVariant();
}

// EXECUTE PROCEDURE `procedimiento` with `valores` (amounts as exact decimals) in a transaction
// of its own, committed when it ran; the server's text when it failed, nothing written.
QString EjecutarProcedimiento(const QString& conexion, const QString& procedimiento, const QVariantList& valores) {
  // One marker per value, so the procedure must take exactly as many arguments: two values give
  // "(?, ?)".
  QStringList marcas;
  for (int i = 0; i < valores.size(); ++i) marcas << QStringLiteral("?");
  QSqlDatabase db = QSqlDatabase::database(conexion);
  QString error;
  TRelojEspera reloj;
  // Nothing has begun at this point, so there is nothing to roll back.
  if (!db.transaction()) return MensajeServidor(db.lastError());
  QSqlQuery q(db);
  if (!q.prepare(QStringLiteral("EXECUTE PROCEDURE %1(%2)").arg(procedimiento, marcas.join(QStringLiteral(", "))))) {
    error = MensajeServidor(q.lastError());
  } else {
    for (int i = 0; i < valores.size(); ++i) {
      const QVariant& v = valores[i];
      // Money goes as its decimal text so that it does not pass through a floating point number.
      q.bindValue(i, v.typeId() == qMetaTypeId<Money>() ? QVariant(v.value<Money>().ToPlainString()) : v);
    }
    if (!q.exec()) error = MensajeServidor(q.lastError());
  }
  // The statement is released before the transaction ends.
  q.finish();
  // A failed commit sets the error too and so falls into the rollback below.
  if (error.isEmpty() && !db.commit()) error = MensajeServidor(db.lastError());
  if (!error.isEmpty()) db.rollback();
  return error;
}

}  // namespace

// These setters act on the next list constructed, whichever it is, so call them right before
// opening it.
void PredefinirGrup(int grupo) { Pendientes().grupo = grupo; }
void PredefinirProveidor(qint64 proveedor) { Pendientes().proveedor = proveedor; }
void PredefinirOptica(qint64 optica) { Pendientes().optica = optica; }
void PredefinirSubgrup(qint64 subgrupo) { Pendientes().subgrupo = subgrupo; }
void PredefinirMarca(qint64 marca) { Pendientes().marca = marca; }
void PredefinirTarifa(qint64 tarifa) { Pendientes().tarifa = tarifa; }

qint64 CodigoProducto(const QString& texto) {
  // Product labels carry the same codes as customer labels.
  return ClaveCodigoEtiqueta(texto).value_or(-999);
}

// --- price dialogs -----------------------------------------------------------------------------

TfrmProducto_IncrementoPrecios::TfrmProducto_IncrementoPrecios(QWidget* owner, bool promocion) : QDialog(owner) {
  // One class builds both dialogs; the flag changes the names and texts, and the promotion
  // subclass adds its dates afterwards.
  setObjectName(promocion ? QStringLiteral("frmProducto_EstablecerPromocion") : QStringLiteral("frmProducto_IncrementoPrecios"));
  setWindowTitle(promocion ? _("Establecer Precios de Promoción") : _("Incremento de Precios de Venta"));
  auto* l = new QVBoxLayout(this);
  auto* f = new QHBoxLayout();
  txtPorcentaje = new QLineEdit(QStringLiteral("0,00"), this);
  txtPorcentaje->setObjectName(QStringLiteral("txtPorcentaje"));
  txtPorcentaje->setMaxLength(10);
  // A point typed on the number pad is the decimal comma.
  connect(txtPorcentaje, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (!t.contains(QLatin1Char('.'))) return;
    // setText sends the cursor to the end, so its position is kept first. One character replaces
    // another, so the position still fits. setText does not emit textEdited, so this does not call
    // itself again.
    const int pos = txtPorcentaje->cursorPosition();
    QString s = t;
    txtPorcentaje->setText(s.replace(QLatin1Char('.'), QLatin1Char(',')));
    txtPorcentaje->setCursorPosition(pos);
  });
  auto* e = new QLabel(promocion ? _("Porcentaje Promoción") : _("Porcentaje Incremento"), this);
  e->setBuddy(txtPorcentaje);
  f->addWidget(e);
  f->addWidget(txtPorcentaje);
  l->addLayout(f);
  auto* r = new QGridLayout();
  r->addWidget(new QLabel(_("Redondeo"), this), 0, 0);
  grpRedondeo = new QButtonGroup(this);
  static const std::pair<const char*, int> kPasos[] = {{"Sin Redondeo", 1},     {"Fracciones 0,05", 5},
                                                       {"Fracciones 0,10", 10}, {"Fracciones 0,20", 20},
                                                       {"Fracciones 0,25", 25}, {"Fracciones 0,50", 50},
                                                       {"Enteros", 100}};
  int fila = 1;
  for (auto [texto, centimos] : kPasos) {
    auto* b = new QRadioButton(_(texto), this);
    b->setObjectName(QStringLiteral("rbRedondeo%1").arg(centimos));
    // The button's id is the rounding step in cents, which Aceptar reads back through checkedId.
    grpRedondeo->addButton(b, centimos);
    // The 0,25 step is the one offered at first.
    if (centimos == 25) b->setChecked(true);
    r->addWidget(b, fila++, 0);
  }
  l->addLayout(r);
  btnAceptar = new QPushButton(promocion ? _("Establecer Promoción") : _("Actualizar Precios"), this);
  btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
  l->addWidget(btnAceptar);
  connect(btnAceptar, &QPushButton::clicked, this, [this] {
    // When the percentage is refused the dialog stays open with the text as typed.
    if (Aceptar()) accept();
  });
}

bool TfrmProducto_IncrementoPrecios::Aceptar() {
  bool ok = false;
  QString t = txtPorcentaje->text().trimmed();
  // Must come before the comma is replaced: "1.234,50" becomes "1234,50" and then "1234.50". The
  // other way round "12,5" would end as "125".
  t.remove(QLatin1Char('.'));  // thousands, if typed with the group separator
  const Money p = Money::FromString(t.replace(QLatin1Char(','), QLatin1Char('.')), &ok);
  // The replacement above changed t itself, so this tests the very text that was converted.
  if (!ok || t.isEmpty()) {
    MostrarAviso(_("El porcentaje indicado no es un número válido: ") + txtPorcentaje->text());
    txtPorcentaje->setFocus();
    return false;
  }
  ajuste_.porcentaje = p;
  // Turns cents into a Money amount: id 25 gives 25 * Scale / 100, that is 0.25, and id 100 gives
  // 1. With no button checked checkedId is -1, and qMax makes it a step of 0.01.
  ajuste_.redondeo = Money::FromRaw(qint64(qMax(1, grpRedondeo->checkedId())) * (Money::Scale / 100));
  return true;
}

// Runs the dialog modally; no value means the user cancelled, and callers then change nothing.
std::optional<TAjustePrecios> TfrmProducto_IncrementoPrecios::Pedir(QWidget* owner) {
  TfrmProducto_IncrementoPrecios d(owner);
  if (EjecutarModal(&d) != QDialog::Accepted) return std::nullopt;
  return d.Ajuste();
}

TfrmProducto_EstablecerPromocion::TfrmProducto_EstablecerPromocion(QWidget* owner)
    : TfrmProducto_IncrementoPrecios(owner, true) {
  // Relies on the base constructor having set a QVBoxLayout as the main layout.
  auto* l = static_cast<QVBoxLayout*>(layout());
  auto* f = new QHBoxLayout();
  f->addWidget(new QLabel(_("Valida"), this));
  dtpDesde = new TWzDataAvancat(this);
  dtpDesde->setObjectName(QStringLiteral("dtpDesde"));
  dtpHasta = new TWzDataAvancat(this);
  dtpHasta->setObjectName(QStringLiteral("dtpHasta"));
  auto* ld = new QLabel(_("Desde"), this);
  ld->setBuddy(dtpDesde);
  auto* lh = new QLabel(_("Hasta"), this);
  lh->setBuddy(dtpHasta);
  f->addWidget(ld);
  f->addWidget(dtpDesde);
  f->addWidget(lh);
  f->addWidget(dtpHasta);
  // The base leaves three items: percentage, rounding and button. Index 2 puts the dates just
  // above the button.
  l->insertLayout(l->count() - 1, f);
}

bool TfrmProducto_EstablecerPromocion::Aceptar() {
  // The base checks the percentage and fills the rest of ajuste_; the dates are taken only once
  // that is right.
  if (!TfrmProducto_IncrementoPrecios::Aceptar()) return false;
  const QVariant d = Fecha(dtpDesde), h = Fecha(dtpHasta);
  // An empty date is stored as an invalid QDateTime, which btnPromocionClick passes on as null,
  // leaving that end of the period open to the procedure.
  ajuste_.desde = d.isNull() ? QDateTime() : d.toDateTime();
  ajuste_.hasta = h.isNull() ? QDateTime() : h.toDateTime();
  return true;
}

std::optional<TAjustePrecios> TfrmProducto_EstablecerPromocion::Pedir(QWidget* owner) {
  TfrmProducto_EstablecerPromocion d(owner);
  if (EjecutarModal(&d) != QDialog::Accepted) return std::nullopt;
  return d.Ajuste();
}

// --- the list ----------------------------------------------------------------------------------

TfrmProductos_Gestion::TfrmProductos_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(QStringLiteral("frmProductos_Gestion"));
  setWindowTitle(_("Gestión de Productos"));
  // Taken at once: a preset serves exactly one list, however it is opened.
  const TPresetsPendientes p = Pendientes();
  Pendientes() = {};
  presets_ = {p.grupo, p.proveedor, p.optica, p.subgrupo, p.marca, p.tarifa};

  cdsDatos->SetCommandText(Consulta());
  cdsDatos->SetUpdateTableName(QStringLiteral("PR_PRODUCTOS"));
  cdsDatos->AddCalcField(QStringLiteral("PVP_Stock"), TFieldType::ftMoney);
  cdsDatos->OnCalcFields = [](TClientDataSet& ds) {
    // Value of the stock at sale price: 3 units at 120.00 give 360.00. Zero or negative stock
    // counts as 0, so it does not lower a total.
    const int stock = ds.FieldByName(QStringLiteral("STOCK"))->AsInteger();
    const Money pvp = VariantAMoneda(ds.FieldByName(QStringLiteral("PRD_PVP"))->Value());
    ds.FieldByName(QStringLiteral("PVP_Stock"))->SetAsMoney(stock > 0 ? pvp * Money(stock) : Money());
  };
  // Runs at each opening, so the titles and the hidden column are set again after every reread.
  cdsDatos->AfterOpen = [](TClientDataSet& ds) {
    static const std::pair<const char*, const char*> kEtiquetas[] = {
        {"PRD_ID", "Código"}, {"PRD_NOMBRE", "Producto"}, {"PRD_REF_FABRICANTE", "Ref. Fabricante"},
        {"PRD_OFERTA_PVP", "Oferta"}, {"PRD_PVP", "PVP"}, {"STOCK", "Stock"}};
    for (auto [campo, etiqueta] : kEtiquetas)
      if (TField* f = ds.FindField(QString::fromLatin1(campo))) f->SetDisplayLabel(_(etiqueta));
    if (TField* f = ds.FindField(QStringLiteral("PVP_Stock"))) f->SetVisible(false);
  };
  cdsDatos->SetIndexFieldNames(QStringLiteral("PRD_NOMBRE"));
  CampoDescripcion = QStringLiteral("PRD_NOMBRE");
  TablaHistorico = 40;

  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("pnlFiltros"));
  auto* g = new QGridLayout(panel);
  g->setContentsMargins(4, 2, 4, 2);
  auto* grupos = new QHBoxLayout();
  auto* exclusivos = new QButtonGroup(this);
  auto boton = [&](QToolButton*& b, const char* nombre, const char* texto) {
    b = new QToolButton(panel);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setText(_(texto));
    b->setCheckable(true);
    b->setAutoRaise(true);
    exclusivos->addButton(b);
    grupos->addWidget(b);
    // A click toggles two buttons, the one going off and the one going on; acting only on the
    // second gives one change of group.
    connect(b, &QToolButton::toggled, this, [this](bool on) {
      if (on) GrupoElegido();
    });
  };
  boton(btnMonturas, "btnMonturas", "Monturas");
  boton(btnCristales, "btnCristales", "Cristales");
  boton(btnLentillas, "btnLentillas", "Lentillas");
  boton(btnAudifonos, "btnAudifonos", "Audífonos");
  boton(btnOtros, "btnOtros", "Otros");
  {
    // Signals are blocked because the filter boxes do not exist yet, and GrupoElegido would use
    // them.
    const QSignalBlocker b(btnMonturas);
    btnMonturas->setChecked(true);
  }
  grupos->addStretch();
  g->addLayout(grupos, 0, 0, 1, 8);
  int fila = 1, columna = 0;
  // Places label and control as a pair, four pairs to a row of eight columns, and moves on to the
  // next row when columna reaches 8.
  auto poner = [&](const QString& etiqueta, QWidget* w) {
    auto* l = new QLabel(etiqueta, panel);
    // Besides the keyboard shortcut, the buddy is how GrupoElegido finds the label of a power box
    // in order to hide it.
    l->setBuddy(w);
    g->addWidget(l, fila, columna);
    g->addWidget(w, fila, columna + 1);
    columna += 2;
    if (columna == 8) {
      columna = 0;
      ++fila;
    }
    return l;
  };
  auto combo = [&](QComboBox*& c, const char* nombre, const QString& etiqueta) {
    c = new QComboBox(panel);
    c->setObjectName(QString::fromLatin1(nombre));
    poner(etiqueta, c);
  };
  auto texto = [&](QLineEdit*& e, const char* nombre, const QString& etiqueta) {
    e = new QLineEdit(panel);
    e->setObjectName(QString::fromLatin1(nombre));
    poner(etiqueta, e);
    // editingFinished also comes when a box is left unchanged; FiltrarDades notices the equal
    // values and does not read.
    connect(e, &QLineEdit::editingFinished, this, [this] { FiltrarDades(); });
  };
  auto fecha = [&](TWzDataAvancat*& d, const char* nombre, const QString& etiqueta) {
    d = new TWzDataAvancat(panel);
    d->setObjectName(QString::fromLatin1(nombre));
    // The minimum date stands for "no date" in the box. It is set before the connection, so it
    // triggers no read.
    d->setDate(d->minimumDate());
    poner(etiqueta, d);
    connect(d, &QDateEdit::dateChanged, this, [this] { FiltrarDades(); });
  };
  combo(cmbSubgrupo, "cmbSubgrupo", _("Categoría"));
  combo(cmbProveedor, "cmbProveedor", _("Proveedor"));
  combo(cmbMarca, "cmbMarca", _("Marca"));
  combo(cmbTarifa, "cmbTarifa", _("Tarifa PVP"));
  texto(txtModelo, "txtModelo", _("Modelo"));
  texto(txtCodigo, "txtCodigo", _("Código"));
  chkStock = new QCheckBox(_("Ver solo Productos en Stock"), panel);
  chkStock->setObjectName(QStringLiteral("chkStock"));
  chkStock->setChecked(true);
  // The check box has no label and takes the place of a pair, so columna is moved on by hand.
  g->addWidget(chkStock, fila, columna, 1, 2);
  columna += 2;
  connect(chkStock, &QCheckBox::toggled, this, [this] { FiltrarDades(); });
  fecha(dtpStockFecha, "dtpStockFecha", _("Stock a Fecha"));
  // The stock date has just filled row 2, so fila is already 3; the maximum keeps the purchase
  // dates from going any higher if boxes above are removed.
  fila = qMax(fila, 3);
  columna = 0;
  fecha(dtpCompraDesde, "dtpCompraDesde", _("Última Compra"));
  fecha(dtpCompraHasta, "dtpCompraHasta", _("a"));
  texto(txtCilDesde, "txtCilDesde", _("Cilindro Desde"));
  texto(txtCilHasta, "txtCilHasta", _("Hasta"));
  texto(txtEsfDesde, "txtEsfDesde", _("Esfera Desde"));
  texto(txtEsfHasta, "txtEsfHasta", _("Hasta"));
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, panel);

  connect(cmbSubgrupo, &QComboBox::currentIndexChanged, this, [this] { FiltrarDades(); });
  connect(cmbMarca, &QComboBox::currentIndexChanged, this, [this] { FiltrarDades(); });
  connect(cmbTarifa, &QComboBox::currentIndexChanged, this, [this] { FiltrarDades(); });
  connect(cmbProveedor, &QComboBox::currentIndexChanged, this, [this] {
    // The brands depend on the supplier, so they are refilled first, which puts the brand back to
    // "(Todas)". LlenarMarcas blocks its signals, so one read follows.
    LlenarMarcas();
    FiltrarDades();
  });

  auto accion = [&](QToolButton*& b, const char* nombre, const QString& texto, const QString& hint) {
    b = new QToolButton(ToolBar1);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setText(texto);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto* l = static_cast<QHBoxLayout*>(ToolBar1->layout());
    // Each button goes right after btnExcel and pushes the earlier ones along, so the bar shows
    // them in reverse: Fusionar, Incrementar, Promoción, Solicitar.
    l->insertWidget(l->indexOf(btnExcel) + 1, b);
  };
  accion(btnSolicitar, "btnSolicitar", _("Solicitar"), _("Solicitar Producto"));
  accion(btnPromocion, "btnPromocion", _("Promoción"), _("Establecer Precios de Promoción"));
  accion(btnIncrementar, "btnIncrementar", _("Incrementar"), _("Incrementar Precios de Venta"));
  accion(btnFusionar, "btnFusionar", _("Fusionar"), _("Fusionar Productos"));
  btnSolicitar->hide();  // shown once another shop is chosen
  connect(btnSolicitar, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnSolicitarClick(); }); });
  connect(btnFusionar, &QToolButton::clicked, this, [this] { btnFusionarClick(); });
  connect(btnIncrementar, &QToolButton::clicked, this, [this] { btnIncrementarClick(); });
  connect(btnPromocion, &QToolButton::clicked, this, [this] { btnPromocionClick(); });
}

// These numbers are the group keys used in the queries and in the category list; 5 also covers the
// case of no button checked.
int TfrmProductos_Gestion::Grupo() const {
  if (btnMonturas->isChecked()) return 1;
  if (btnCristales->isChecked()) return 2;
  if (btnLentillas->isChecked()) return 3;
  if (btnAudifonos->isChecked()) return 4;
  return 5;
}

void TfrmProductos_Gestion::LlenarSubgrupos() {
  // Clearing and filling would emit index changes, each asking for a read. Whoever calls the fill
  // methods decides when to read.
  const QSignalBlocker b(cmbSubgrupo);
  cmbSubgrupo->clear();
  cmbSubgrupo->addItem(_("(Todos)"), QVariant());
  TClientDataSet* s = dmData ? dmData->Lookup(QStringLiteral("cdsProductosSubgrupos")) : nullptr;
  if (!s || !s->Active()) return;
  // Field positions are looked up once, and rows are then read by number.
  const int iId = s->FieldByName(QStringLiteral("ID"))->Index();
  const int iG = s->FieldByName(QStringLiteral("PRS_PRG_ID"))->Index();
  const int iN = s->FieldByName(QStringLiteral("PRS_SUBGRUPO"))->Index();
  for (int r = 0; r < s->RecordCount(); ++r)
    if (s->ValueAt(r, iG).toInt() == Grupo())
      cmbSubgrupo->addItem(s->ValueAt(r, iN).toString(), QVariant(s->ValueAt(r, iId).toLongLong()));
}

// Offers suppliers that are not hidden and that supply the chosen group, so it has to run again
// whenever the group changes.
void TfrmProductos_Gestion::LlenarProveedores() {
  const QSignalBlocker b(cmbProveedor);
  cmbProveedor->clear();
  cmbProveedor->addItem(_("(Todos)"), QVariant());
  TClientDataSet* p = dmData ? dmData->Lookup(QStringLiteral("cdsProveedores")) : nullptr;
  if (!p || !p->Active()) return;
  const int iId = p->FieldByName(QStringLiteral("ID"))->Index();
  const int iO = p->FieldByName(QStringLiteral("PRV_OCULTO"))->Index();
  const int iN = p->FieldByName(QStringLiteral("PRV_NOMBRE_COMERCIAL"))->Index();
  for (int r = 0; r < p->RecordCount(); ++r)
    if (p->ValueAt(r, iO).toInt() == 0 && ProveedorSuministraGrupo(*p, r, Grupo()))
      cmbProveedor->addItem(p->ValueAt(r, iN).toString(), QVariant(p->ValueAt(r, iId).toLongLong()));
}

void TfrmProductos_Gestion::LlenarMarcas() {
  const QSignalBlocker b(cmbMarca);
  cmbMarca->clear();
  cmbMarca->addItem(_("(Todas)"), QVariant());
  // Brands of the group and, with a supplier, its own or those it sells as alternative supplier.
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName()));
  // The cast gives the parameter a type in the null test. With a null supplier that test is true
  // and the brand conditions on the supplier drop out, leaving the group's brands.
  q.prepare(QStringLiteral(
      "SELECT M.ID, M.MAR_MARCA FROM PR_MARCAS M WHERE COALESCE(M.MAR_OCULTO, 0) = 0 AND M.MAR_PRG_ID = :PRG "
      "AND (CAST(:PRV AS BIGINT) IS NULL OR M.MAR_PRV_ID = :PRV OR EXISTS (SELECT 1 FROM PR_MAR_PRV_ALTERNATIVO A "
      "WHERE A.MPA_MAR_ID = M.ID AND A.MPA_PRV_ID = :PRV)) ORDER BY M.MAR_MARCA"));
  q.bindValue(QStringLiteral(":PRG"), Grupo());
  q.bindValue(QStringLiteral(":PRV"), Clave(cmbProveedor));
  // On failure the box keeps just "(Todas)" and the list can still be used.
  if (!q.exec()) {
    MostrarError(MensajeServidor(q.lastError()));
    return;
  }
  while (q.next()) cmbMarca->addItem(q.value(1).toString(), QVariant(q.value(0).toLongLong()));
}

void TfrmProductos_Gestion::GrupoElegido() {
  // The card class follows the group, so opening or adding a product uses the card for what is
  // shown.
  ClaseFicha = TfrmProductos::AperturaGrupo(Grupo());
  LlenarSubgrupos();
  LlenarProveedores();
  LlenarMarcas();
  // Cylinder and sphere ranges apply to groups 2 and 3, Cristales and Lentillas.
  const bool potencias = Grupo() == 2 || Grupo() == 3;
  for (QLineEdit* e : {txtCilDesde, txtCilHasta, txtEsfDesde, txtEsfHasta}) {
    // Cleared as well as hidden: LlegirFiltres reads these boxes even when they are out of sight,
    // and a forgotten range would go on filtering.
    e->clear();
    e->setVisible(potencias);
    if (auto* l = qobject_cast<QLayout*>(e->parentWidget()->layout()))
      for (int i = 0; i < l->count(); ++i)
        if (auto* et = qobject_cast<QLabel*>(l->itemAt(i)->widget()); et && et->buddy() == e) et->setVisible(potencias);
  }
  FiltrarDades();
}

// Starts with 18 nulls and sets those that have a control, by position in kParametros. Position 4,
// PRV_ALTERNATIVO, is left null here.
QVariantList TfrmProductos_Gestion::LlegirFiltres() const {
  QVariantList v;
  for (int i = 0; i < kNumParametros; ++i) v << QVariant();
  v[9] = chkStock->isChecked() ? 1 : 0;
  v[10] = Fecha(dtpStockFecha);
  v[11] = Fecha(dtpCompraDesde);
  v[12] = Fecha(dtpCompraHasta);
  v[0] = Clave(cmbOptica);
  v[2] = Clave(cmbSubgrupo);
  v[3] = Clave(cmbProveedor);
  v[5] = Clave(cmbMarca);
  v[17] = Clave(cmbTarifa);
  v[13] = Numero(txtCilDesde);
  v[14] = Numero(txtCilHasta);
  v[15] = Numero(txtEsfDesde);
  v[16] = Numero(txtEsfHasta);
  // The model is sent as typed, spaces included, while the code below is trimmed.
  if (!txtModelo->text().isEmpty()) v[8] = txtModelo->text();
  const QString codigo = txtCodigo->text().trimmed();
  if (!codigo.isEmpty()) {
    // One typed code serves two parameters: the text itself as manufacturer's reference and,
    // through CodigoProducto, the key a label may carry.
    v[7] = codigo;
    v[6] = CodigoProducto(codigo);
  }
  v[1] = Grupo();
  return v;
}

// Reads without comparing filters, so it is also the way to refresh after the data has changed.
// Errors are shown here and not passed on to the caller.
void TfrmProductos_Gestion::Reabrir(const QVariantList& valores) {
  try {
    TRelojEspera reloj;
    cdsDatos->Close();
    for (int i = 0; i < valores.size(); ++i) cdsDatos->ParamByName(QString::fromLatin1(kParametros[i])).SetValue(valores[i]);
    // Noted before opening; both a stopped fetch and a failure clear it, so that asking for the
    // same filters reads again.
    ultimos_ = valores;
    ++lecturas_;
    cdsDatos->Open();
    if (cdsDatos->FetchStopped()) ultimos_.clear();  // the same filters asked again read every row
  } catch (const std::exception& e) {
    ultimos_.clear();
    MostrarExcepcion(e);
  }
  // Done after a failed read as well, so the base's filters and the buttons match whatever state
  // the dataset is in.
  TfrmGestion::AplicarFiltros();
  ActualizarBotones();
  // A product is asked of another shop, one that has it.
  const QVariant optica = cmbOptica->currentData();
  // Hidden in selection mode, with no shop chosen and with the user's own shop.
  btnSolicitar->setVisible(!ModoSeleccion() && !optica.isNull() && optica.toLongLong() != IdOptica);
  btnSolicitar->setEnabled(cdsDatos->Active() && cdsDatos->RecordCount() > 0);
}

void TfrmProductos_Gestion::btnSolicitarClick() {
  const QVariant optica = cmbOptica->currentData();
  if (!btnSolicitar->isVisible() || !btnSolicitar->isEnabled() || optica.isNull() || cdsDatos->IsEmpty()) return;
  const QVariant producto = ClaveActual();
  // A null or zero key means there is no product on the current row.
  if (producto.isNull() || producto.toLongLong() == 0) return;
  TfrmSolicitud_Confirmar::CreateSolicitud(this, producto.toLongLong(), cdsDatos->FieldByName(QStringLiteral("PRD_NOMBRE"))->AsString(),
                                           optica.toLongLong(), cmbOptica->currentText(),
                                           cdsDatos->FieldByName(QStringLiteral("STOCK"))->AsInteger());
}

void TfrmProductos_Gestion::FiltrarDades() {
  // A box left while the rows are read (the read disables them) asks for nothing new.
  if (retener_ || cdsDatos->Fetching()) return;
  const QVariantList valores = LlegirFiltres();
  // The dataset must also be open: after a failed read the same filters have to be tried again.
  if (cdsDatos->Active() && MismosFiltros(valores, ultimos_)) return;
  Reabrir(valores);
}

void TfrmProductos_Gestion::FiltrarEsferaCilindre(double cilDesde, double cilHasta, double esfDesde, double esfHasta) {
  // Writes the number as a user would, -2.25 as "-2,25", which Numero reads back.
  auto texto = [](double v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')); };
  // The four bounds go in as a set, followed by one read. The group is not changed here, so it has
  // to be chosen beforehand.
  retener_ = true;
  txtCilDesde->setText(texto(cilDesde));
  txtCilHasta->setText(texto(cilHasta));
  txtEsfDesde->setText(texto(esfDesde));
  txtEsfHasta->setText(texto(esfHasta));
  retener_ = false;
  FiltrarDades();
}

void TfrmProductos_Gestion::FormCreate() {
  // While this is set FiltrarDades returns at once. Filling the tariff box and choosing the group
  // would otherwise each read the list with half the filters in place.
  retener_ = true;
  // A group out of 1..5 is ignored and the first one stays chosen.
  if (presets_.grupo >= 1 && presets_.grupo <= 5) {
    QToolButton* botones[] = {btnMonturas, btnCristales, btnLentillas, btnAudifonos, btnOtros};
    for (int i = 0; i < 5; ++i) {
      const QSignalBlocker b(botones[i]);
      botones[i]->setChecked(i == presets_.grupo - 1);
      // A preset group is also locked: with 3, Lentillas is checked and the other four buttons are
      // disabled.
      botones[i]->setEnabled(i == presets_.grupo - 1);
    }
  }
  // Tariffs of the data module.
  cmbTarifa->addItem(_("(Ninguna)"), QVariant());
  if (TClientDataSet* t = dmData ? dmData->Lookup(QStringLiteral("cdsTarifas")) : nullptr; t && t->Active()) {
    const int iId = t->FieldByName(QStringLiteral("TAR_ID"))->Index();
    const int iN = t->FieldByName(QStringLiteral("TAR_TARIFA"))->Index();
    for (int r = 0; r < t->RecordCount(); ++r)
      cmbTarifa->addItem(t->ValueAt(r, iN).toString(), QVariant(t->ValueAt(r, iId).toLongLong()));
  }
  // Fills the boxes for the group. It has to come before the presets, because ElegirClave can only
  // choose an item that is already there.
  GrupoElegido();
  {
    const QSignalBlocker b1(cmbSubgrupo), b2(cmbProveedor), b3(cmbMarca), b4(cmbTarifa);
    if (presets_.proveedor) {
      ElegirClave(cmbProveedor, presets_.proveedor);
      cmbProveedor->setEnabled(false);
      // The blocked signal would have refilled the brands, so it is done by hand, and before the
      // brand preset, which a later refill would undo.
      LlenarMarcas();
    }
    if (presets_.subgrupo) {
      ElegirClave(cmbSubgrupo, presets_.subgrupo);
      cmbSubgrupo->setEnabled(false);
    }
    if (presets_.marca) {
      ElegirClave(cmbMarca, presets_.marca);
      cmbMarca->setEnabled(false);
    }
    // Unlike the other presets, the tariff remains open to change.
    if (presets_.tarifa) ElegirClave(cmbTarifa, presets_.tarifa);
  }
  // The base opens the rows once, with the presets and the shop in place.
  QVariantList valores = LlegirFiltres();
  const qint64 optica = presets_.optica ? presets_.optica : IdOptica;
  // The shop is written straight into its position because cmbOptica gets its choice only after
  // the base's FormCreate.
  valores[0] = optica;
  for (int i = 0; i < valores.size(); ++i) cdsDatos->ParamByName(QString::fromLatin1(kParametros[i])).SetValue(valores[i]);
  ++lecturas_;
  try {
    TfrmGestion::FormCreate();
  } catch (...) {
    // The hold is released before the error goes on; otherwise the list would ignore its filters
    // from then on.
    retener_ = false;
    throw;
  }
  {
    // Chosen without signals, as the rows just read already belong to this shop.
    const QSignalBlocker b(cmbOptica);
    ElegirClave(cmbOptica, optica);
  }
  // Records what the base has read, so that the next call finds equal filters and skips a second
  // read.
  ultimos_ = valores;
  retener_ = false;
  FiltrarDades();  // reads again only when the shop is not in the shop filter
  if (ModoSeleccion()) {
    btnFusionar->hide();
    btnIncrementar->hide();
    btnPromocion->hide();
  }
  gridResultats->AnadirResumen(QStringLiteral("PRD_NOMBRE"), TTipoResumen::Cuenta);
  gridResultats->AnadirResumen(QStringLiteral("STOCK"), TTipoResumen::Suma);
  // Merging needs two products, so it is enabled from two rows on and checked again at each change
  // of the dataset.
  auto estado = [this] { btnFusionar->setEnabled(cdsDatos->Active() && cdsDatos->RecordCount() > 1); };
  connect(cdsDatos, &TClientDataSet::DataSetChanged, this, estado);
  estado();
  txtModelo->setFocus();
}

void TfrmProductos_Gestion::cmbOpticaChange() {
  // During creation the base handles the change; afterwards the shop is a parameter of the
  // procedure, so a change means a new read.
  if (retener_) {
    TfrmGestion::cmbOpticaChange();
    return;
  }
  FiltrarDades();
}

void TfrmProductos_Gestion::AltaFicha() {
  // The right to add products is asked before the base opens an empty card.
  if (!NivelConfig("CFG_PRODUCTOS_ALTA_NIV_ID")) {
    MostrarAviso(_("No tiene Derechos para acceder a esta Opción"));
    return;
  }
  TfrmGestion::AltaFicha();
}

void TfrmProductos_Gestion::FichaGuardada(const QVariant& id) {
  TfrmGestion::FichaGuardada(id);
  // A product just made has no stock yet: with only the stock shown it would vanish from the
  // list that made it, so the stock filter goes off (the box says so) and the product is shown.
  if (id.isNull() || !chkStock->isChecked() || !cdsDatos->Active()) return;
  // When the saved product is already among the rows nothing is changed.
  if (cdsDatos->Locate(QStringLiteral("PRD_ID"), id)) return;
  // Unchecking emits toggled, which rereads through FiltrarDades before this line returns. The
  // read can fail, hence the test before locating. The other filters remain, so a product outside
  // them is still not found.
  chkStock->setChecked(false);
  if (cdsDatos->Active()) cdsDatos->Locate(QStringLiteral("PRD_ID"), id);
}

// Removing a product means marking it hidden with PRD_OCULTO = 1; its row stays in the table.
void TfrmProductos_Gestion::btnEliminarClick() {
  if (!Disponible(btnEliminar) || !ObtenerDerechos().Eliminar) return;
  const QVariant id = ClaveActual();
  if (id.isNull()) return;
  QSqlDatabase db = QSqlDatabase::database(cdsDatos->ConnectionName());
  QSqlQuery q(db);
  // The stock is asked of the server at this moment, as the figure in the list may be old or
  // belong to another date or shop.
  q.prepare(QStringLiteral("SELECT STOCK FROM \"PRD_Stock\"(:PRD_ID, NULL, NULL)"));
  q.bindValue(QStringLiteral(":PRD_ID"), id.toLongLong());
  if (!q.exec() || !q.next()) {
    MostrarError(MensajeServidor(q.lastError()));
    return;
  }
  // Only a positive stock prevents it; zero or less goes on to the question.
  if (q.value(0).toInt() > 0) {
    MostrarAviso(_("No puede eliminar un Producto que está en Stock") + QLatin1Char('\n') +
                 _("antes debe dar de bajar el mismo"));
    return;
  }
  q.finish();
  if (!Confirmar(_("¿ Está seguro que desea eliminar este Producto ?") + QLatin1Char('\n') +
                 Dato(cdsDatos, "PRD_NOMBRE").toString()))
    return;
  QSqlQuery u(db);
  u.prepare(QStringLiteral("UPDATE PR_PRODUCTOS SET PRD_OCULTO = 1 WHERE ID = :ID"));
  u.bindValue(QStringLiteral(":ID"), id.toLongLong());
  if (!u.exec()) MostrarError(MensajeServidor(u.lastError()));
  // The row stays listed until the list is read again.
}

void TfrmProductos_Gestion::btnFusionarClick() {
  if (!btnFusionar->isVisibleTo(this) || !btnFusionar->isEnabled()) return;
  // Merging hides a product: the same right as hiding one from the list.
  if (!ObtenerDerechos().Eliminar) {
    MostrarAviso(_("No tiene Derechos para acceder a esta Opción"));
    return;
  }
  const QVariant id = ClaveActual();
  if (id.isNull() || id.toLongLong() == 0) return;
  // The current row is the product that disappears; the one picked in the search remains.
  const qint64 origen = id.toLongLong();
  const QString nombreOrigen = Dato(cdsDatos, "PRD_NOMBRE").toString();

  TClientDataSet copia;
  copia.setObjectName(QStringLiteral("cdsFusionar"));
  // The search works on a clone with its own cursor and filter, so the list keeps its place and
  // the product to be merged is not offered as its own target.
  copia.CloneCursor(cdsDatos);
  copia.OnFilterRecord = [origen](TClientDataSet& ds) { return ds.FieldByName(QStringLiteral("PRD_ID"))->AsLargeInt() != origen; };
  copia.SetFiltered(true);
  TWzBuscarFitxa buscar(this);
  buscar.Titol = _("Seleccione el Producto con el que Fusionar");
  buscar.Dades = &copia;
  buscar.CampID = QStringLiteral("PRD_ID");
  buscar.MostrarCampID = false;
  QVariant elegido;
  buscar.BuscarModalCamp(QStringLiteral("PRD_NOMBRE"), QString(), nombreOrigen, elegido);
  // Leaving the search without a choice ends here with nothing changed.
  if (elegido.isNull() || elegido.toLongLong() == origen) return;
  const qint64 destino = elegido.toLongLong();
  QString nombreDestino;
  if (copia.Locate(QStringLiteral("PRD_ID"), destino)) nombreDestino = Dato(&copia, "PRD_NOMBRE").toString();
  copia.Close();

  const QString pregunta = SaltosLinea({_("¿ Está seguro que desea fusionar estos dos Productos ?"), QString(),
                                        _("Desaparece: %1 (%2)").arg(nombreOrigen).arg(origen),
                                        _("Permanece: %1 (%2)").arg(nombreDestino).arg(destino)});
  if (!Confirmar(pregunta)) return;

  // The order of the arguments matters: first the product that disappears, then the one that
  // stays.
  const QString error =
      EjecutarProcedimiento(cdsDatos->ConnectionName(), QStringLiteral("PRD_Fusionar"), {origen, destino});
  if (!error.isEmpty()) {
    MostrarError(error);
    return;
  }
  // FiltrarDades would find the same filters and skip the read, so Reabrir is called directly; the
  // cursor then goes to the product that stays.
  Reabrir(LlegirFiltres());
  cdsDatos->Locate(QStringLiteral("PRD_ID"), destino);
}

// Shows the refusal itself, so callers just return.
bool TfrmProductos_Gestion::PuedeModificarPrecios() {
  if (NivelConfig("CFG_PRODUCTOS_MODIFICAR_NIV_ID")) return true;
  MostrarAviso(_("No tiene Derechos para acceder a esta Opción"));
  return false;
}

void TfrmProductos_Gestion::EjecutarAjuste(const QString& procedimiento, const QVariantList& primeros,
                                            const QString& aviso) {
  // The same filters as the rows shown, the power ranges included; the tariff only changes
  // the price shown.
  QVariantList valores = primeros;
  const QVariantList filtros = LlegirFiltres();
  // Adds positions 0 to 16 and leaves out TAR_ID, the last. An increase thus sends 2 + 17 = 19
  // values and a promotion 4 + 17 = 21. No product key is among them, so the current row plays no
  // part.
  valores += filtros.mid(0, kNumParametros - 1);
  const QString error = EjecutarProcedimiento(cdsDatos->ConnectionName(), procedimiento, valores);
  if (!error.isEmpty()) {
    MostrarError(error);
    return;
  }
  // The full filter list is used here, tariff included, so the new prices appear in the same view.
  Reabrir(filtros);
  MostrarAviso(aviso);
}

void TfrmProductos_Gestion::btnIncrementarClick() {
  // The right is checked before the dialog opens, so nobody fills it in for nothing.
  if (!btnIncrementar->isVisibleTo(this) || !PuedeModificarPrecios()) return;
  const std::optional<TAjustePrecios> a = TfrmProducto_IncrementoPrecios::Pedir(this);
  if (!a) return;
  EjecutarAjuste(QStringLiteral("PRD_Incrementar_PVP"),
                 {QVariant::fromValue(a->porcentaje), QVariant::fromValue(a->redondeo)}, _("Precios Actualizados"));
}

void TfrmProductos_Gestion::btnImprimirClick() {
  if (!Disponible(btnImprimir)) return;
  TFiltrosImpresionProductos f;
  f.grupo = Grupo();
  // Keys go along to select and box texts to be shown. Model, code, purchase dates, power ranges
  // and tariff are not handed over, so the printout can cover more than the rows listed.
  f.categoria = Clave(cmbSubgrupo);
  f.proveedor = Clave(cmbProveedor);
  f.marca = Clave(cmbMarca);
  f.optica = Clave(cmbOptica);
  f.textoCategoria = cmbSubgrupo->currentText();
  f.textoProveedor = cmbProveedor->currentText();
  f.textoMarca = cmbMarca->currentText();
  const QVariant fecha = Fecha(dtpStockFecha);
  if (!fecha.isNull()) f.fechaStock = fecha.toDateTime();
  f.soloEnStock = chkStock->isChecked();
  TfrmProductos_Imprimir::Abrir(this, f);
}

void TfrmProductos_Gestion::btnPromocionClick() {
  if (!btnPromocion->isVisibleTo(this) || !PuedeModificarPrecios()) return;
  const std::optional<TAjustePrecios> a = TfrmProducto_EstablecerPromocion::Pedir(this);
  if (!a) return;
  // The dates go between the rounding and the filters, and the procedure receives them by
  // position, so null holds the place of an empty one.
  EjecutarAjuste(QStringLiteral("PRD_EstablecerPromocion"),
                 {QVariant::fromValue(a->porcentaje), QVariant::fromValue(a->redondeo),
                  a->desde.isValid() ? QVariant(a->desde) : QVariant(),
                  a->hasta.isValid() ? QVariant(a->hasta) : QVariant()},
                 _("Promociones Establecidas"));
}
