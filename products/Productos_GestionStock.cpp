/*
 * Turns the controls of five filter pages into the named parameters of one stock query and rereads
 * the grid when those parameters change. The constructor composes the SQL and builds the controls;
 * FormCreate fills them, lets the base open the rows and then allows rereads. From there a changed
 * filter ends in Refrescar, which collects the controls with Filtro, converts them with
 * ParametrosStock and compares the result with ultimos_, the parameters of the rows shown. Opening
 * a row hands those same parameters, plus the row's brand and supplier keys, to a second dataset.
 * While suprimir_ is set, changed controls read nothing.
 */
#include "products/Productos_GestionStock.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QValidator>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Niveles.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/WzControles.h"
#include "products/Productos_GestionStock_Detallado.h"

namespace {

// Reads the bytes as Latin-1, so it suits plain ASCII names and SQL; accented captions go through
// _() instead.
QString S(const char* s) { return QString::fromLatin1(s); }

// Lets into a range field only what its kind reads, so typing never meets an error box; a
// point typed in a decimal becomes a comma.
class TValidadorRango : public QValidator {
 public:
  TValidadorRango(StockConsulta::TTipoRango tipo, QObject* padre) : QValidator(padre), tipo_(tipo) {}
  // There is no Intermediate answer: a text the parameter functions cannot read is refused at the
  // keystroke. An empty text passes, since it reads as "no value".
  State validate(QString& texto, int&) const override {
    if (tipo_ == StockConsulta::TTipoRango::Decimal) {
      // The text is changed in place before the check, and the line edit takes over the changed
      // text: typing "1.5" leaves "1,5".
      texto.replace(QLatin1Char('.'), QLatin1Char(','));
      return StockConsulta::ParametroDecimal(texto) ? Acceptable : Invalid;
    }
    return StockConsulta::ParametroEntero(texto) ? Acceptable : Invalid;
  }

 private:
  StockConsulta::TTipoRango tipo_;
};

// A combo of a cached list's rows ("(Todas)" first, no key) that pass `vale`.
void LlenarCombo(QComboBox* c, const QString& todos, const char* lista, const char* texto,
                 const std::function<bool(TClientDataSet&, int)>& vale = {}) {
  // Clearing and refilling moves the current index; with the signals blocked that does not reach
  // the handlers that reread the rows.
  QSignalBlocker b(c);
  c->clear();
  // The null key is what Filtro later picks up as "no restriction". It is added before the list is
  // looked up, so the combo has this entry even when the list is absent or closed.
  c->addItem(todos, QVariant());
  TClientDataSet* d = dmData ? dmData->Lookup(S(lista)) : nullptr;
  if (!d || !d->Active()) return;
  TField* id = d->FindField(S("ID"));
  TField* t = d->FindField(S(texto));
  if (!id || !t) return;
  for (int r = 0; r < d->RecordCount(); ++r)
    if (!vale || vale(*d, r)) c->addItem(d->ValueAt(r, t->Index()).toString(), QVariant(d->ValueAt(r, id->Index()).toLongLong()));
}

// A missing column counts as 0. For the category combos that means a list without PRS_OCULTO hides
// nothing, while one without PRS_PRG_ID matches no page, as the pages compare with 1 to 5.
int Entero(TClientDataSet& d, int fila, const char* campo) {
  TField* f = d.FindField(S(campo));
  return f ? d.ValueAt(fila, f->Index()).toInt() : 0;
}

// The order matters: a caption's index is the page number, and page + 1 is the group's key in the
// subgroup list and in PR_GRUPOS.
const char* const kPaginas[] = {"Monturas", "Cristales", "Lentillas", "Audífonos", "Otros..."};

}  // namespace

TfrmProductos_GestionStock::TfrmProductos_GestionStock(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(S("frmProductos_GestionStock"));
  setWindowTitle(_("Gestión de Stocks"));
  // Read before the SQL is composed, because it decides whether PVC is among the selected columns.
  verCostes_ = NivelConfig("CFG_PRECIOS_COSTE_NIV_ID_ACCES");
  // Below the cost level the purchase value is not read at all, so no grid layout, column
  // chooser or export can show it.
  QStringList marcas;
  // An empty filter is converted just to learn the parameter names and their order; the values are
  // dropped. It is dereferenced unchecked, so a default filter must always convert.
  const StockConsulta::TParametros nombres = *StockConsulta::ParametrosStock({});
  for (const auto& [nombre, valor] : nombres) marcas << QLatin1Char(':') + nombre;
  const QString llamada = S("\"PRD_Stocks\"(") + marcas.join(S(", ")) + S(")");
  // The hidden keys go last: a reread leaves hidden fields out of the grid's columns, which would
  // move every later column away from its footer.
  cdsDatos->SetCommandText(S("SELECT PROVEEDOR, MARCA, STOCK, PVP") + (verCostes_ ? S(", PVC") : QString()) +
                           S(", TMP_ID, MAR_ID, PRV_ID FROM ") + llamada);
  cdsDetalle = new TClientDataSet(this);
  cdsDetalle->setObjectName(S("cdsDetalle"));
  cdsDetalle->SetConnectionName(cdsDatos->ConnectionName());
  // The date marker is written by hand and mid(1) drops the first of the shared ones, so the first
  // name of ParametrosStock has to be A_FECHA. The brand and supplier keys go between it and the
  // rest.
  cdsDetalle->SetCommandText(S("SELECT NOMBRE, STOCK, PVP, PRD_ID FROM \"PRD_StocksDetallados\"(:A_FECHA, :MAR_ID, :PRV_ID, ") +
                             marcas.mid(1).join(S(", ")) + S(")"));
  // The rows open the detail list, not a card.
  ClaseFicha = [](const TAperturaFicha&) -> QWidget* { return nullptr; };
  CampoDescripcion = S("MARCA");

  tmrRecarga = new QTimer(this);
  tmrRecarga->setObjectName(S("tmrRecarga"));
  tmrRecarga->setSingleShot(true);
  // Each keystroke restarts the 400 ms, so typing "125" quickly gives one read, not three.
  tmrRecarga->setInterval(400);
  connect(tmrRecarga, &QTimer::timeout, this, [this] { EjecutarProtegido([this] { Refrescar(); }); });

  auto* filtros = new QWidget(this);
  filtros->setObjectName(S("pnlFiltros"));
  auto* v = new QVBoxLayout(filtros);
  v->setContentsMargins(0, 0, 0, 0);
  auto* fila = new QHBoxLayout;
  fila->addWidget(new QLabel(_("Stock a Fecha"), filtros));
  datFecha = new TWzDataAvancat(filtros);
  datFecha->setObjectName(S("datFecha"));
  fila->addWidget(datFecha);
  fila->addStretch(1);
  v->addLayout(fila);
  pgcGrupos = new QTabWidget(filtros);
  pgcGrupos->setObjectName(S("pgcGrupos"));
  // All five pages are built here, since each one creates its own members; the connections below
  // and Filtro use the controls of every page.
  for (int p = 0; p < 5; ++p) pgcGrupos->addTab(CrearPagina(p), _(kPaginas[p]));
  v->addWidget(pgcGrupos);
  // Position 1 puts the filters after the first item of the base's layout, which must be a box
  // layout for this cast to hold.
  static_cast<QBoxLayout*>(layout())->insertWidget(1, filtros);

  connect(pgcGrupos, &QTabWidget::currentChanged, this, [this] { EjecutarProtegido([this] { Refrescar(); }); });
  connect(datFecha, &QDateEdit::dateChanged, this, [this] { EjecutarProtegido([this] { Refrescar(); }); });
  for (QComboBox* c : {cmbSexo, cmbMaterialMontura, cmbMaterialCristal})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { EjecutarProtegido([this] { Refrescar(); }); });
  for (QComboBox* c : cmbCategoria)
    connect(c, &QComboBox::currentIndexChanged, this, [this] { EjecutarProtegido([this] { Refrescar(); }); });
  for (auto [g, chk] : {std::pair{grpPrecioMonturas, chkPrecioMonturas}, std::pair{grpPrecioOtros, chkPrecioOtros}}) {
    QGroupBox* grupo = g;
    // The title follows the box even while reads are suppressed, so the group's caption always
    // matches the kind of price it filters.
    connect(chk, &QCheckBox::toggled, this, [this, grupo](bool venta) {
      TituloPrecio(grupo, venta);
      EjecutarProtegido([this] { Refrescar(); });
    });
  }
}

// Builds one page on a five-column grid: labels in column 0, combos across columns 1 to 4. The
// lambdas share fila as the next free row, so the order of the calls is the order on screen.
QWidget* TfrmProductos_GestionStock::CrearPagina(int pagina) {
  auto* w = new QWidget;
  w->setObjectName(S("tab") + QString::number(pagina + 1));
  auto* g = new QGridLayout(w);
  int fila = 0;
  auto combo = [&](const QString& titulo, const char* nombre) {
    auto* c = new QComboBox(w);
    c->setObjectName(S(nombre));
    g->addWidget(new QLabel(titulo, w), fila, 0);
    g->addWidget(c, fila, 1, 1, 4);
    ++fila;
    return c;
  };
  auto rango = [&](QWidget* padre, QGridLayout* l, int f, const QString& titulo, const QString& campo) {
    l->addWidget(new QLabel(titulo, padre), f, 0);
    // k = 0 is the lower bound, in columns 1 and 2; k = 1 the upper, in columns 3 and 4. Campo
    // "MONT_FRENTE" gives the keys "MONT_FRENTE_DESDE" and "MONT_FRENTE_HASTA".
    for (int k = 0; k < 2; ++k) {
      const QString nombre = campo + (k == 0 ? S("_DESDE") : S("_HASTA"));
      auto* e = new QLineEdit(padre);
      e->setObjectName(S("txt") + nombre);
      // A name not found in CamposRango stays a whole-number field, so a new decimal range has to
      // be listed there as well.
      StockConsulta::TTipoRango tipo = StockConsulta::TTipoRango::Entero;
      for (const auto& c : StockConsulta::CamposRango())
        if (nombre == QLatin1String(c.campo)) tipo = c.tipo;
      e->setValidator(new TValidadorRango(tipo, e));
      // Each keystroke waits for the typing to pause; the rest of the filters read at once.
      connect(e, &QLineEdit::textEdited, tmrRecarga, qOverload<>(&QTimer::start));
      // Filtro passes the texts on under these keys, so they must match the names in CamposRango.
      Rangos.insert(nombre, e);
      l->addWidget(new QLabel(k == 0 ? _("Desde") : _("Hasta"), padre), f, 1 + 2 * k);
      l->addWidget(e, f, 2 + 2 * k);
    }
  };
  auto precio = [&](const char* grupo, const char* casilla, const QString& campo, QGroupBox*& gb, QCheckBox*& chk) {
    gb = new QGroupBox(w);
    gb->setObjectName(S(grupo));
    auto* l = new QGridLayout(gb);
    chk = new QCheckBox(_("Precio de Venta"), gb);
    chk->setObjectName(S(casilla));
    chk->setChecked(true);
    l->addWidget(chk, 0, 0, 1, 5);
    rango(gb, l, 1, QString(), campo);
    // Set by hand because the box was checked before its toggled signal had any handler.
    TituloPrecio(gb, true);
    g->addWidget(gb, fila++, 0, 1, 5);
  };
  cmbCategoria[size_t(pagina)] = combo(_("Categoría"), qPrintable(S("cmbCategoria") + QString::number(pagina + 1)));
  switch (pagina) {
    case 0:
      cmbSexo = combo(_("Sexo"), "cmbSexo");
      cmbMaterialMontura = combo(_("Material"), "cmbMaterialMontura");
      rango(w, g, fila++, _("Calibre Aro"), S("MONT_FRENTE"));
      rango(w, g, fila++, _("Puente "), S("MONT_PUENTE"));
      precio("grpPrecioMonturas", "chkPrecioMonturas", S("MONT_PRECIO"), grpPrecioMonturas, chkPrecioMonturas);
      break;
    case 1:
      cmbMaterialCristal = combo(_("Material"), "cmbMaterialCristal");
      rango(w, g, fila++, _("Potencia Cilindro "), S("CRIS_CILINDRO"));
      rango(w, g, fila++, _("Potencia Esfera "), S("CRIS_ESFERA"));
      rango(w, g, fila++, _("Índice "), S("CRIS_INDICE"));
      rango(w, g, fila++, _("Diámetro "), S("CRIS_DIAMETRO"));
      break;
    case 2:
      rango(w, g, fila++, _("Potencia Esfera "), S("LENT_ESFERA"));
      rango(w, g, fila++, _("Curva Base"), S("LENT_CURVA_BASE"));
      rango(w, g, fila++, _("Hidratación "), S("LENT_HIDRATACION"));
      break;
    case 3:
      rango(w, g, fila++, _("Ganancia Máxima "), S("AUDI_GAN"));
      rango(w, g, fila++, _("Potencia Máxima "), S("AUDI_POT"));
      break;
    default:
      precio("grpPrecioOtros", "chkPrecioOtros", S("OTRO_PRECIO"), grpPrecioOtros, chkPrecioOtros);
      break;
  }
  // The empty row after the last one takes the spare height, keeping the filters at the top of the
  // page.
  g->setRowStretch(fila, 1);
  return w;
}

void TfrmProductos_GestionStock::TituloPrecio(QGroupBox* g, bool venta) {
  g->setTitle(venta ? _("Precio de Venta ") : _("Precio de Coste "));
}

// The order counts: fill the controls, set the query's parameters, let the base open the rows,
// then dress the columns, which need the fields of the open dataset.
void TfrmProductos_GestionStock::FormCreate() {
  {
    QScopedValueRollback<bool> r(suprimir_, true);
    btnAlta->setVisible(false);
    btnEliminar->setVisible(false);
    mnuInsertar->setVisible(false);
    mnuEliminar->setVisible(false);
    pgcGrupos->setCurrentIndex(0);
    for (int p = 0; p < 5; ++p)
      LlenarCombo(cmbCategoria[size_t(p)], _("(Todas)"), "cdsProductosSubgrupos", "PRS_SUBGRUPO", [p](TClientDataSet& d, int r) {
        // Page 0 takes the subgroups of group 1, page 4 those of group 5; hidden subgroups are
        // left out.
        return Entero(d, r, "PRS_PRG_ID") == p + 1 && Entero(d, r, "PRS_OCULTO") == 0;
      });
    LlenarCombo(cmbSexo, _("(Todos)"), "cdsProd_Monturas_Sexo", "PMS_SEXO");
    LlenarCombo(cmbMaterialMontura, _("(Todos)"), "cdsProd_Monturas_Materiales", "PMM_MATERIAL");
    LlenarCombo(cmbMaterialCristal, _("(Todos)"), "cdsProd_Cristales_Materiales", "PCM_MATERIAL");
    // Below the cost level a price range stays a sale-price range.
    for (QCheckBox* c : {chkPrecioMonturas, chkPrecioOtros}) c->setVisible(verCostes_);
    datFecha->setDate(QDate::currentDate());
    // The base opens the rows once, for the filters as they stand now.
    StockConsulta::TFiltroStock inicial = Filtro();
    if (IdOptica != 0) inicial.optica = QVariant(qint64(IdOptica));  // the shop the base's filter starts on
    // The parameters must be in place before the base opens the dataset. Keeping them in ultimos_
    // lets the Refrescar at the end recognise the same filters and skip a second read.
    if (const auto p = StockConsulta::ParametrosStock(inicial)) {
      for (const auto& [nombre, valor] : *p) cdsDatos->ParamByName(nombre).SetValue(valor);
      ultimos_ = *p;
    }
    TfrmGestion::FormCreate();
    ++lecturas_;
  }
  // The rollback above restores the earlier value, which is true from construction, so reads have
  // to be enabled explicitly here.
  suprimir_ = false;
  const std::pair<const char*, const char*> titulos[] = {
      {"PROVEEDOR", "Proveedor"}, {"MARCA", "Marca"}, {"STOCK", "Stock"}, {"PVP", "Importe Venta"}, {"PVC", "Importe Compra"}};
  for (const auto& [c, t] : titulos)
    if (TField* f = cdsDatos->FindField(S(c))) f->SetDisplayLabel(_(t));
  // Hidden but still selected: AbrirDetalle needs the brand and supplier keys of the current row.
  for (const char* c : {"TMP_ID", "MAR_ID", "PRV_ID"}) {
    if (TField* f = cdsDatos->FindField(S(c))) f->SetVisible(false);
    gridResultats->MostrarColumna(S(c), false);
  }
  for (const char* c : {"PVP", "PVC"})
    if (TField* f = cdsDatos->FindField(S(c))) f->SetDisplayFormat(S(",0.00"));
  // Rows are counted, brandless ones too.
  gridResultats->AnadirResumenPropio(S("MARCA"), [this] {
    return _("%1 Marcas").arg(cdsDatos->Active() ? cdsDatos->RecordCount() : 0);
  });
  gridResultats->AnadirResumen(S("STOCK"), TTipoResumen::Suma);
  gridResultats->AnadirResumen(S("PVP"), TTipoResumen::Suma);
  if (verCostes_) gridResultats->AnadirResumen(S("PVC"), TTipoResumen::Suma);
  Refrescar();  // only when the shop filter did not start where it was expected
  ActualizarBotones();
}

// Gathers the controls of all pages, not just the shown one; pagina tells ParametrosStock which
// page is in front. Range texts go as typed, and an emptied date becomes a null QDate.
StockConsulta::TFiltroStock TfrmProductos_GestionStock::Filtro() const {
  StockConsulta::TFiltroStock f;
  f.pagina = pgcGrupos->currentIndex();
  f.fecha = datFecha->Vacia() ? QDate() : datFecha->date();
  f.optica = cmbOptica->currentData();
  for (int p = 0; p < 5; ++p) f.categoria[size_t(p)] = cmbCategoria[size_t(p)]->currentData();
  f.sexo = cmbSexo->currentData();
  f.materialMontura = cmbMaterialMontura->currentData();
  f.materialCristal = cmbMaterialCristal->currentData();
  f.precioVentaMonturas = chkPrecioMonturas->isChecked();
  f.precioVentaOtros = chkPrecioOtros->isChecked();
  f.costesPermitidos = verCostes_;
  for (auto it = Rangos.cbegin(); it != Rangos.cend(); ++it) f.rangos.insert(it.key(), it.value()->text());
  return f;
}

void TfrmProductos_GestionStock::cmbOpticaChange() { Refrescar(); }

void TfrmProductos_GestionStock::Refrescar() {
  if (suprimir_) return;
  // This read already includes any text still waiting for its pause, so the pending timer would
  // have nothing to add.
  tmrRecarga->stop();
  const auto p = StockConsulta::ParametrosStock(Filtro());
  if (!p) return;  // the fields take only numbers; a text they hold that is none waits for the next change
  // The same filters read nothing new: a typed key that the field refused, a pause after no change.
  if (cdsDatos->Active() && *p == ultimos_) return;
  // The window paints what changed before the procedure runs.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  for (const auto& [nombre, valor] : *p) cdsDatos->ParamByName(nombre).SetValue(valor);
  {
    TRelojEspera reloj;
    // Counted before the read, so a failed attempt counts too.
    ++lecturas_;
    // A reread of the open rows keeps the fields' captions and formats.
    if (cdsDatos->Active()) cdsDatos->Refresh();
    else cdsDatos->Open();
  }
  ultimos_ = *p;  // only once read: a failed read is tried again at the next change
  AplicarFiltros();
  ActualizarBotones();
}

void TfrmProductos_GestionStock::btnEditarClick() {
  if (Disponible(btnEditar)) AbrirDetalle();
}

void TfrmProductos_GestionStock::gridResultatsDblClick() { AbrirDetalle(); }

void TfrmProductos_GestionStock::AbrirDetalle() {
  if (!cdsDatos->Active() || cdsDatos->IsEmpty() || cdsDatos->Eof()) return;
  cdsDetalle->Close();
  // Uses the parameters of the rows shown, not the controls as they stand: a range typed a moment
  // ago and not yet read must not make the detail disagree with the row it explains.
  for (const auto& [nombre, valor] : ultimos_) cdsDetalle->ParamByName(nombre).SetValue(valor);
  cdsDetalle->ParamByName(S("MAR_ID")).SetValue(cdsDatos->FieldByName(S("MAR_ID"))->Value());
  cdsDetalle->ParamByName(S("PRV_ID")).SetValue(cdsDatos->FieldByName(S("PRV_ID"))->Value());
  const QString marca = cdsDatos->FieldByName(S("MARCA"))->AsString();
  const QString proveedor = cdsDatos->FieldByName(S("PROVEEDOR"))->AsString();
  TfrmProductos_GestionStock_Detallado::CreateDetalle(this, *cdsDetalle, marca, proveedor);
}

void TfrmProductos_GestionStock::btnImprimirClick() {
  // The group's name comes from the database by page + 1. If the query fails or finds no row it
  // stays empty and the title is printed without it.
  QString grupo;
  {
    QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
    q.prepare(S("SELECT PRG_GRUPO FROM PR_GRUPOS WHERE ID = ?"));
    q.addBindValue(pgcGrupos->currentIndex() + 1);
    if (q.exec() && q.next()) grupo = q.value(0).toString();
  }
  // With the date emptied, the title carries today's date.
  const QDate fecha = datFecha->Vacia() ? QDate::currentDate() : datFecha->date();
  // Set before the base's print handler is called, so that the title is ready when it runs.
  TituloImpresion = _("Stock ") + grupo + _(" a ") + fecha.toString(S("dd/MM/yyyy"));
  TfrmGestion::btnImprimirClick();
}
