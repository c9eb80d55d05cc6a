/*
 * Lists products of one group, filtered by shop, category, supplier, brand and dates, and prints
 * the same selection as a report. A group change refills the three combos, a supplier change
 * refills the brands, and both end in FiltrarDades, which passes the filters to the query and
 * reads the rows. While suprimir_ is true FiltrarDades does nothing, so a series of changes costs
 * a single read. Groups are numbered from 1 to 5, and the tables of names and flags are indexed
 * with that number less one.
 */
#include "products/Productos_Relacion.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QScopedValueRollback>
#include <QToolButton>

#include "dataset/Field.h"
#include "dataset/Money.h"
#include "dataset/TextoNumero.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Niveles.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/WzControles.h"
#include "products/Productos.h"
#include "report/Report.h"
#include "report/Preview.h"
#include "report/ClientDataSetSource.h"

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// Both tables follow the group number: group 3 is index 2, "Lentillas" and PRV_LENT. A change of
// order in one needs the same change in the other and in the button names.
const char* const kGrupos[] = {"Monturas", "Cristales", "Lentillas", "Audífonos", "Otros"};
const char* const kFlagsGrupo[] = {"PRV_MONT", "PRV_CRIS", "PRV_LENT", "PRV_AUDI", "PRV_OTRO"};

// A missing column and a null both read as 0, so a row without a hidden flag counts as visible.
qint64 Valor(TClientDataSet& d, int fila, const char* campo) {
  TField* f = d.FindField(S(campo));
  return f ? d.ValueAt(fila, f->Index()).toLongLong() : 0;
}

// Refills a combo with the rows that pass vale, after a first entry with a null value that stands
// for no filter. If the list is absent or closed, only that entry remains. Signals are blocked, so
// the caller has to start the new read itself.
void Llenar(QComboBox* c, const QString& todos, const char* lista, const char* texto,
            const std::function<bool(TClientDataSet&, int)>& vale) {
  QSignalBlocker b(c);
  c->clear();
  c->addItem(todos, QVariant());
  TClientDataSet* d = dmData ? dmData->Lookup(S(lista)) : nullptr;
  if (!d || !d->Active()) return;
  TField* id = d->FindField(S("ID"));
  TField* t = d->FindField(S(texto));
  if (!id || !t) return;
  for (int r = 0; r < d->RecordCount(); ++r)
    if (vale(*d, r)) c->addItem(d->ValueAt(r, t->Index()).toString(), QVariant(d->ValueAt(r, id->Index()).toLongLong()));
  c->setCurrentIndex(0);
}

}  // namespace

TfrmProductos_Relacion::TfrmProductos_Relacion(QWidget* owner) : TfrmGestion(owner) {
  verCostes_ = NivelConfig("CFG_PRECIOS_COSTE_NIV_ID_ACCES");
  ClaseFicha = [](const TAperturaFicha&) -> QWidget* { return nullptr; };
  CampoDescripcion = S("PRODUCTO");
  pnlFiltros = new QWidget(this);
  pnlFiltros->setObjectName(S("pnlFiltros"));
  auto* v = new QVBoxLayout(pnlFiltros);
  v->setContentsMargins(0, 0, 0, 0);
  auto* botones = new QHBoxLayout;
  grpGrupos = new QButtonGroup(this);
  grpGrupos->setExclusive(true);
  const char* const nombres[] = {"btnMonturas", "btnCristales", "btnLentillas", "btnAudifonos", "btnOtros"};
  for (int g = 0; g < 5; ++g) {
    auto* b = new QToolButton(pnlFiltros);
    b->setObjectName(S(nombres[g]));
    b->setText(_(kGrupos[g]));
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button's id is the group number that idClicked hands to AplicarGrupo.
    grpGrupos->addButton(b, g + 1);
    botones->addWidget(b);
    btnGrupos[size_t(g)] = b;
  }
  btnGrupos[0]->setChecked(true);
  botones->addStretch(1);
  v->addLayout(botones);
  auto* fila = new QHBoxLayout;
  auto combo = [&](const QString& titulo, const char* nombre) {
    auto* c = new QComboBox(pnlFiltros);
    c->setObjectName(S(nombre));
    c->setMinimumContentsLength(15);
    fila->addWidget(new QLabel(titulo, pnlFiltros));
    fila->addWidget(c, 1);
    return c;
  };
  cmbCategoria = combo(_("Categoría"), "cmbCategoria");
  cmbProveedor = combo(_("Proveedor"), "cmbProveedor");
  cmbMarca = combo(_("Marca"), "cmbMarca");
  fila->addWidget(new QLabel(_("Desde"), pnlFiltros));
  datDesde = new TWzDataAvancat(pnlFiltros);
  datDesde->setObjectName(S("datDesde"));
  fila->addWidget(datDesde);
  fila->addWidget(new QLabel(_("Hasta"), pnlFiltros));
  datHasta = new TWzDataAvancat(pnlFiltros);
  datHasta->setObjectName(S("datHasta"));
  fila->addWidget(datHasta);
  v->addLayout(fila);
  // The cast requires the base's layout to be a QBoxLayout; the filters go in at position 1.
  static_cast<QBoxLayout*>(layout())->insertWidget(1, pnlFiltros);

  // idClicked comes only from the user's clicks, so the setChecked in AplicarGrupo doesn't call it
  // again.
  connect(grpGrupos, &QButtonGroup::idClicked, this, [this](int g) { EjecutarProtegido([this, g] { AplicarGrupo(g); }); });
  // The brands are refilled before reading because they depend on the supplier; otherwise the
  // query could still carry a brand of the former one.
  connect(cmbProveedor, &QComboBox::currentIndexChanged, this, [this] {
    EjecutarProtegido([this] {
      LlenarMarcas();
      FiltrarDades();
    });
  });
  for (QComboBox* c : {cmbCategoria, cmbMarca})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { EjecutarProtegido([this] { FiltrarDades(); }); });
  for (TWzDataAvancat* d : {datDesde, datHasta})
    connect(d, &QDateEdit::dateChanged, this, [this] { EjecutarProtegido([this] { FiltrarDades(); }); });
}

void TfrmProductos_Relacion::FormCreate() {
  {
    // Setting dates and combos below fires their signals; with this flag none of them reads the
    // rows.
    QScopedValueRollback<bool> r(suprimir_, true);
    btnAlta->setVisible(false);
    btnEliminar->setVisible(false);
    mnuInsertar->setVisible(false);
    mnuEliminar->setVisible(false);
    btnExcel->setVisible(true);
    const QDate hoy = QDate::currentDate();
    // The starting range is the whole previous month: on 15 March 2024 it runs from 1 to 29
    // February, and in January it goes back to December of the year before.
    const QDate inicio = QDate(hoy.year(), hoy.month(), 1).addMonths(-1);
    datDesde->setDate(inicio);
    datHasta->setDate(QDate(inicio.year(), inicio.month(), inicio.daysInMonth()));
    AplicarGrupo(grupo_);
    // The base opens the rows once, for the filters as they stand, on the shop its filter starts on.
    AsignarParametros();
    // The shop combo need not stand on the current shop yet, so the value taken from it is
    // replaced before the base opens the rows.
    if (IdOptica != 0) cdsDatos->ParamByName(S("EMP_ID")).SetValue(QVariant(qint64(IdOptica)));
    TfrmGestion::FormCreate();
    ++lecturas_;
  }
  // From here on a change of filter reads the rows.
  suprimir_ = false;
  // Reads again only if the shop combo ended up on another value than the one the rows were opened
  // with.
  if (cdsDatos->ParamByName(S("EMP_ID")).Value() != cmbOptica->currentData()) FiltrarDades();
}

// Numbers outside 1 to 5 are ignored, which keeps grupo_ a valid index for kGrupos and
// kFlagsGrupo. The suppliers are filled before the brands, which depend on the selected one.
void TfrmProductos_Relacion::AplicarGrupo(int grupo) {
  if (grupo < 1 || grupo > 5) return;
  {
    QScopedValueRollback<bool> r(suprimir_, true);
    grupo_ = grupo;
    if (QAbstractButton* b = grpGrupos->button(grupo)) b->setChecked(true);
    Llenar(cmbCategoria, _("(Todas)"), "cdsProductosSubgrupos", "PRS_SUBGRUPO", [grupo](TClientDataSet& d, int r) {
      return Valor(d, r, "PRS_PRG_ID") == grupo && Valor(d, r, "PRS_OCULTO") == 0;
    });
    LlenarProveedores();
    LlenarMarcas();
  }
  // Outside the block, so the earlier value of suprimir_ is back: a click reads once, while the
  // call from FormCreate still reads nothing.
  FiltrarDades();
}

void TfrmProductos_Relacion::LlenarProveedores() {
  const int g = grupo_;
  Llenar(cmbProveedor, _("(Todos)"), "cdsProveedores", "PRV_NOMBRE_COMERCIAL", [g](TClientDataSet& d, int r) {
    return Valor(d, r, "PRV_OCULTO") == 0 && Valor(d, r, kFlagsGrupo[g - 1]) > 0;
  });
}

// "(Todas)" as supplier has a null value, which becomes 0 and admits the brands of all suppliers
// in the group.
void TfrmProductos_Relacion::LlenarMarcas() {
  const int g = grupo_;
  const qint64 p = cmbProveedor->currentData().toLongLong();
  Llenar(cmbMarca, _("(Todas)"), "cdsMarcas", "MAR_MARCA", [g, p](TClientDataSet& d, int r) {
    return Valor(d, r, "MAR_OCULTO") == 0 && Valor(d, r, "MAR_PRG_ID") == g && (p == 0 || Valor(d, r, "MAR_PRV_ID") == p);
  });
}

QString TfrmProductos_Relacion::NombreGrupo() const { return _(kGrupos[grupo_ - 1]); }

void TfrmProductos_Relacion::FiltrarDades() {
  if (suprimir_) return;
  // The window paints what changed before the procedure runs.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  AsignarParametros();
  {
    TRelojEspera reloj;
    ++lecturas_;
    // A reread of the open rows keeps the fields' captions and formats.
    if (cdsDatos->Active()) cdsDatos->Refresh();
    else cdsDatos->Open();
  }
  AplicarFiltros();
  ActualizarBotones();
}

// An entry without a filter, or an empty date, is passed as null. Both dates go in as the start of
// their day. ParametrosPropios comes last and can add to or replace these values.
void TfrmProductos_Relacion::AsignarParametros() {
  const auto clave = [](QComboBox* c) { return c->currentData(); };
  cdsDatos->ParamByName(S("PRG_ID")).SetValue(grupo_);
  cdsDatos->ParamByName(S("EMP_ID")).SetValue(cmbOptica->currentData());
  cdsDatos->ParamByName(S("PRS_ID")).SetValue(clave(cmbCategoria));
  cdsDatos->ParamByName(S("PRV_ID")).SetValue(clave(cmbProveedor));
  cdsDatos->ParamByName(S("MAR_ID")).SetValue(clave(cmbMarca));
  cdsDatos->ParamByName(S("DESDE")).SetValue(datDesde->Vacia() ? QVariant() : QVariant(datDesde->date().startOfDay()));
  cdsDatos->ParamByName(S("HASTA")).SetValue(datHasta->Vacia() ? QVariant() : QVariant(datHasta->date().startOfDay()));
  ParametrosPropios();
}

void TfrmProductos_Relacion::btnEditarClick() {
  if (Disponible(btnEditar)) AbrirProducto();
}

void TfrmProductos_Relacion::gridResultatsDblClick() { AbrirProducto(); }

void TfrmProductos_Relacion::AbrirProducto() {
  if (!cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  const QVariant id = cdsDatos->FieldByName(S("ID"))->Value();
  if (id.isNull()) return;
  QPointer<TfrmProductos_Relacion> yo(this);
  // The dataset goes along with the key. The saved callback gives the list a null key, and does
  // nothing once this window is gone.
  TfrmProductos::ObrirFitxaProducte(this, id.toLongLong(), [yo] { if (yo) yo->FichaGuardada(QVariant()); }, cdsDatos);
}

QString TfrmProductos_Relacion::SumaColumna(const QString& campo) const {
  Money total;
  TField* f = cdsDatos->Active() ? cdsDatos->FindField(campo) : nullptr;
  if (!f) return QString();
  for (int r = 0; r < cdsDatos->RecordCount(); ++r) total = total + VariantAMoneda(cdsDatos->ValueAt(r, f->Index()));
  return TextoNumero(total.ToDouble());
}

QVariantMap TfrmProductos_Relacion::VariablesInforme() const {
  // A filter that is not set prints as empty, not as "(Todas)".
  const auto texto = [](QComboBox* c) { return c->currentData().isNull() ? QString() : c->currentText(); };
  return {{S("GRUPO"), NombreGrupo()},
          {S("CATEGORIA"), texto(cmbCategoria)},
          {S("PROVEEDOR"), texto(cmbProveedor)},
          {S("MARCA"), texto(cmbMarca)},
          {S("DESDE"), datDesde->Vacia() ? QString() : datDesde->date().toString(S("dd/MM/yyyy"))},
          {S("HASTA"), datHasta->Vacia() ? QString() : datHasta->date().toString(S("dd/MM/yyyy"))}};
}

// Prints from a dataset of its own, so the report can have its own order and the cursor of the
// list doesn't move. Returns null when the list is closed or the report fails.
TfrxPreview* TfrmProductos_Relacion::ImprimirRelacion(const QString& plantilla, const QString& consulta) {
  if (!cdsDatos->Active()) return nullptr;
  try {
    TClientDataSet filas;
    filas.SetConnectionName(cdsDatos->ConnectionName());
    // The order is appended here, so consulta must come without one and must yield PROVEEDOR,
    // VENDIDOS and PRODUCTO.
    filas.SetCommandText(consulta + S(" ORDER BY PROVEEDOR, VENDIDOS DESC, PRODUCTO"));
    // Takes the values the list was last read with. They are copied by name, so consulta needs the
    // same parameters as the list's query.
    for (int i = 0; i < cdsDatos->ParamCount(); ++i)
      filas.ParamByName(cdsDatos->Params(i).Name()).SetValue(cdsDatos->Params(i).Value());
    TfrxReport informe;
    {
      TRelojEspera reloj;
      filas.Open();
      informe.CargarPlantilla(QDir(CarpetaInformes()).filePath(plantilla));
    }
    // The source points to the local filas, which has to stay open until Preparar has gone through
    // the rows.
    TfrxClientDataSetSource fuente(S("cdsDatos"), &filas);
    informe.RegistrarDatos(&fuente);
    const QVariantMap variables = VariablesInforme();
    for (auto it = variables.begin(); it != variables.end(); ++it) informe.SetVariable(it.key(), it.value());
    Vista = TfrxPreview::Mostrar(informe.Preparar(), windowTitle(), this);
    return Vista;
  } catch (const EfrxError& e) {
    // Report errors are shown here; a database error from opening the rows is not an EfrxError and
    // goes on to the caller.
    MostrarError(e.Mensaje());
    return nullptr;
  }
}
