/*
 * Runs a list window: a grid over one dataset, with a toolbar, context menus, shortcuts, a shop
 * filter, record picking, deletion, printing and export. The constructor checks the rights and
 * builds the widgets; Iniciar then opens the data, places the window, and applies filters and the
 * saved layout. Buttons, menu entries and keys end in the same handlers, which mostly decide by
 * whether a button is visible and enabled, so rights, selection mode and a running read block
 * actions by changing buttons. Long reads call back into the window, which keeps handling events
 * and can stop them. Cards and deletions report back through FichaGuardada, which rereads the
 * rows.
 */
#include "frame/forms/Gestion.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

#include "dataset/Field.h"
#include "dataset/TextoNumero.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/CamposEspeciales.h"
#include "frame/forms/Marco.h"
#include "report/DataSource.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {

// Raw pointers to the lists that exist, owned elsewhere. The constructor adds itself as its last
// step and the destructor takes itself out, so an entry does not outlive its window.
std::vector<TfrmGestion*>& Registro() {
  static std::vector<TfrmGestion*> r;
  return r;
}

// Rights of an owner that offers them (a record card or another list).
bool DerechosDelPropietario(QWidget* owner, TDerechos& d) {
  // A cross cast from the widget to the rights interface. A null owner, or one without that
  // interface, gives false and leaves d as it was, so the caller can fall back to another source.
  const auto* abridor = dynamic_cast<const TConDerechos*>(owner);
  if (!abridor) return false;
  d = abridor->ObtenerDerechos();
  return true;
}

// The parent must have its layout before this is called, because the button is added through
// padre->layout(). The order of the calls is the order on the bar.
QToolButton* Boton(QWidget* padre, const char* nombre, const QString& texto, const QString& consejo) {
  auto* b = new QToolButton(padre);
  b->setObjectName(QString::fromLatin1(nombre));
  b->setText(texto);
  b->setToolTip(consejo);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  padre->layout()->addWidget(b);
  return b;
}

// Makes a menu entry whose key is there to be shown beside the text; the QShortcut objects of the
// constructor act on the keys. The connection uses dest as context, so it ends with that object.
QAction* Accion(QMenu* menu, const char* nombre, const QString& texto, QObject* dest, std::function<void()> f,
                const QKeySequence& atajo = {}) {
  QAction* a = menu->addAction(texto);
  a->setObjectName(QString::fromLatin1(nombre));
  if (!atajo.isEmpty()) a->setShortcut(atajo);
  a->setShortcutContext(Qt::WidgetShortcut);  // the list's own shortcuts handle the keys
  QObject::connect(a, &QAction::triggered, dest, [f = std::move(f)] { f(); });
  return a;
}

}  // namespace

// The widget is born without a parent; owner is only remembered here, and FormCreate later decides
// between a subwindow and a window of its own.
TfrmGestion::TfrmGestion(QWidget* owner) : QWidget(nullptr), owner_(owner) {
  // Lists take the rights of the card or list that owns them, else those of the last action;
  // the pending rights of cards are not theirs.
  if (!DerechosDelPropietario(owner, derechos_)) derechos_ = ProveedorDerechosAccion()();
  // An exception in a constructor means the destructor does not run. The check stands before the
  // registration at the end, so a refused list leaves no dangling entry in Registro.
  if (!derechos_.Consultar) throw std::runtime_error(_("Sin permisos").toStdString());

  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(387, 404);
  cdsDatos = new TClientDataSet(this);
  cdsDatos->setObjectName(QStringLiteral("cdsDatos"));
  cdsDatos->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
  cdsDatos->SetKeepPrepared(true);  // a list is reread at every filter the user changes

  auto* capas = new QVBoxLayout(this);
  capas->setContentsMargins(2, 2, 2, 2);
  ToolBar1 = new QWidget(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  auto* capasBarra = new QHBoxLayout(ToolBar1);
  capasBarra->setContentsMargins(0, 0, 0, 0);
  btnCerrar = Boton(ToolBar1, "btnCerrar", _("Cerrar"), _("Cerrar"));
  btnSeleccionar = Boton(ToolBar1, "btnSeleccionar", _("Seleccionar"), _("Seleccionar"));
  btnAlta = Boton(ToolBar1, "btnAlta", _("Añadir"), _("Añadir Nueva Ficha (F2)"));
  btnEditar = Boton(ToolBar1, "btnEditar", _("Editar"), _("Editar Ficha (F5)"));
  btnEliminar = Boton(ToolBar1, "btnEliminar", _("Eliminar"), _("Eliminar Ficha (F4)"));
  btnImprimir = Boton(ToolBar1, "btnImprimir", _("Imprimir"), _("Imprimir"));
  btnExcel = Boton(ToolBar1, "btnExcel", _("Exportar"), _("Exportar a Excel"));
  capasBarra->addStretch();
  Panel1 = new QLabel(_("Óptica"), ToolBar1);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  capasBarra->addWidget(Panel1);
  cmbOptica = new QComboBox(ToolBar1);
  cmbOptica->setObjectName(QStringLiteral("cmbOptica"));
  cmbOptica->setMinimumContentsLength(20);
  capasBarra->addWidget(cmbOptica);
  capas->addWidget(ToolBar1);
  pnlLectura = new QWidget(this);
  pnlLectura->setObjectName(QStringLiteral("pnlLectura"));
  auto* capasLectura = new QHBoxLayout(pnlLectura);
  capasLectura->setContentsMargins(4, 2, 4, 2);
  lblLectura = new QLabel(pnlLectura);
  lblLectura->setObjectName(QStringLiteral("lblLectura"));
  btnDetener = new QPushButton(_("Detener"), pnlLectura);
  btnDetener->setObjectName(QStringLiteral("btnDetener"));
  btnDetener->setCursor(Qt::ArrowCursor);
  capasLectura->addWidget(lblLectura, 1);
  capasLectura->addWidget(btnDetener);
  pnlLectura->hide();
  capas->addWidget(pnlLectura);
  gridResultats = new TGridDatos(this);
  gridResultats->setObjectName(QStringLiteral("gridResultats"));
  capas->addWidget(gridResultats, 1);

  // Designed states.
  btnSeleccionar->setEnabled(false);
  // What is disabled here waits for rows: ActualizarBotones enables these buttons once the dataset
  // has records. btnAlta is left enabled, since an empty list must be able to receive its first
  // record.
  btnEditar->setEnabled(false);
  btnEliminar->setEnabled(false);
  btnImprimir->setEnabled(false);
  btnExcel->setEnabled(false);
  btnExcel->hide();
  cmbOptica->setEnabled(false);

  mnuDret = new QMenu(this);
  mnuDret->setObjectName(QStringLiteral("mnuDret"));
  mnuSeleccionar = Accion(mnuDret, "mnuSeleccionar", _("Seleccionar Ficha"), this, [this] { btnSeleccionarClick(); });
  mnuEditar = Accion(mnuDret, "mnuEditar", _("Editar Ficha"), this, [this] { btnEditarClick(); }, Qt::Key_F5);
  mnuInsertar = Accion(mnuDret, "mnuInsertar", _("Insertar Ficha"), this, [this] { btnAltaClick(); }, Qt::Key_F2);
  mnuEliminar = Accion(mnuDret, "mnuEliminar", _("Eliminar Ficha"), this, [this] { btnEliminarClick(); }, Qt::Key_F4);
  mnuDret->addSeparator();
  mnuPersonalizar = Accion(mnuDret, "mnuPersonalizar", _("Personalizar Columnas"), this, [this] { mnuPersonalizarClick(); });
  mnuDret_Expandir = Accion(mnuDret, "mnuDret_Expandir", _("Expandir todos los Nodos"), this, [this] { mnuDret_ExpandirClick(); });
  mnuDret_Contraer = Accion(mnuDret, "mnuDret_Contraer", _("Contraer todos los Nodos"), this, [this] { mnuDret_ContraerClick(); });
  mnuHistorico = new QMenu(this);
  mnuHistorico->setObjectName(QStringLiteral("mnuHistorico"));
  mnuHistoricoAccesos = Accion(mnuHistorico, "mnuHistoricoAccesos", _("Histórico de Accesos"), this,
                               [this] { mnuHistoricoAccesosClick(); });
  gridResultats->Vista()->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position arrives in coordinates of the view's viewport, not of the view with its headers,
  // so it is the viewport that maps it to the screen.
  connect(gridResultats->Vista(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { mnuDret->popup(gridResultats->Vista()->viewport()->mapToGlobal(p)); });
  for (QWidget* w : {ToolBar1, static_cast<QWidget*>(Panel1), static_cast<QWidget*>(cmbOptica)}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& p) {
      // The entry's visibility is set in FormCreate from TablaHistorico. Without a history table
      // the request is swallowed, and no empty menu pops up.
      if (mnuHistoricoAccesos->isVisible()) mnuHistorico->popup(w->mapToGlobal(p));
    });
  }

  connect(btnCerrar, &QToolButton::clicked, this, [this] { btnCerrarClick(); });
  connect(btnSeleccionar, &QToolButton::clicked, this, [this] { btnSeleccionarClick(); });
  connect(btnAlta, &QToolButton::clicked, this, [this] { btnAltaClick(); });
  connect(btnEditar, &QToolButton::clicked, this, [this] { btnEditarClick(); });
  connect(btnEliminar, &QToolButton::clicked, this, [this] { btnEliminarClick(); });
  connect(btnImprimir, &QToolButton::clicked, this, [this] { btnImprimirClick(); });
  connect(btnExcel, &QToolButton::clicked, this, [this] { btnExcelClick(); });
  connect(gridResultats, &TGridDatos::Activada, this, [this] { gridResultatsDblClick(); });
  // A sort asked for in the grid passes through OrdenarPor, which hands it back to the grid.
  gridResultats->AlOrdenar = [this](const QString& campo, bool desc) { OrdenarPor(campo, desc); };

  // Every read of the rows, whoever starts it, keeps the window painting and can be stopped.
  connect(btnDetener, &QPushButton::clicked, this, [this] { detener_ = true; });
  // The button above only raises a flag. AvanceLectura returns false at its next call, and that
  // return value is what ends the read.
  cdsDatos->OnFetchProgress = [this](int filas) { return AvanceLectura(filas); };
  connect(cdsDatos, &TClientDataSet::DataSetChanged, this, [this] { EstadoLectura(); });
  // A read that ends in an error announces no rows: the panel is put right from the event loop.
  finLectura_ = new QTimer(this);
  // With interval 0 the timer fires on each pass of the event loop. AvanceLectura starts it with
  // the read, and EstadoLectura returns at once while the read goes on and stops the timer when it
  // finds it finished.
  finLectura_->setInterval(0);
  connect(finLectura_, &QTimer::timeout, this, [this] { EstadoLectura(); });

  auto atajo = [this](QKeySequence k, std::function<void()> f) {
    auto* s = new QShortcut(k, this);
    // The key works while the focus is anywhere inside this list, and does not reach the other
    // lists open in the same main window.
    s->setContext(Qt::WidgetWithChildrenShortcut);
    connect(s, &QShortcut::activated, this, [f = std::move(f)] { f(); });
  };
  atajo(Qt::Key_Escape, [this] { Cerrar(); });
  atajo(Qt::Key_F2, [this] { btnAltaClick(); });
  atajo(Qt::Key_F4, [this] { btnEliminarClick(); });
  atajo(Qt::Key_F5, [this] { btnEditarClick(); });

  // A right that is missing hides its button. Disponible tests visibility, so the key and the menu
  // entry of the same action stop working too, without a check of their own.
  if (!derechos_.Eliminar) btnEliminar->hide();
  if (!derechos_.Alta) btnAlta->hide();
  if (!derechos_.Imprimir) btnImprimir->hide();
  if (!derechos_.CambioOptica) cmbOptica->setEnabled(false);

  // Last step, when nothing in this constructor can throw any more.
  Registro().push_back(this);
}

TfrmGestion::~TfrmGestion() {
  // A list destroyed during a read still has the arrow pointer that AvanceLectura pushed on the
  // application's stack. It is popped once here, as EstadoLectura will not run again.
  if (enLectura_) QGuiApplication::restoreOverrideCursor();
  auto& r = Registro();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
  // The dataset is a child of the list and is destroyed after this body, so the grid lets go of it
  // first.
  gridResultats->SetDataSet(nullptr);
}

// A closed list stays registered until it is really deleted, and one whose Iniciar failed may
// still exist. Both carry cerrado_ and are left out.
QList<TfrmGestion*> TfrmGestion::ListasAbiertas() {
  QList<TfrmGestion*> out;
  for (TfrmGestion* l : Registro())
    if (!l->cerrado_) out << l;
  return out;
}

// The window to show, move or close. Once in the MDI area the parent is the subwindow, which is
// then the frame; before that, or outside an area, the list is its own frame.
QWidget* TfrmGestion::Marco() const {
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  return sub ? static_cast<QWidget*>(sub) : const_cast<TfrmGestion*>(this);
}

// The settings key comes from the window title. Lists with the same title share their layout and
// placement, and a title changed between opening and closing would save under a key that was not
// the one read.
QString TfrmGestion::ClaveRegistro() const {
  return QStringLiteral("gridsGestions/") + TGridDatos::NombreClave(windowTitle());
}

// isVisibleTo asks whether the button was hidden explicitly within the list, not whether it is on
// screen. A minimized list, or one not shown yet, therefore gives the same answer as an open one.
bool TfrmGestion::Disponible(QToolButton* b) const { return b->isVisibleTo(const_cast<TfrmGestion*>(this)) && b->isEnabled(); }

// Opening can fail halfway, for example in the query. The list is then marked closed, so
// ListasAbiertas does not offer it, and the exception goes on to the caller; the object is not
// deleted here.
void TfrmGestion::Iniciar() {
  try {
    FormCreate();
  } catch (...) {
    cerrado_ = true;
    throw;
  }
}

// The order matters: the rows are read before the window is placed, so a failing query shows no
// empty frame. The grid, the special fields and the layout need the open dataset, and the shop
// filter comes last because it needs the field that BuscarCamposEspeciales finds.
void TfrmGestion::FormCreate() {
  mnuHistoricoAccesos->setVisible(TablaHistorico != 0);
  mnuHistoricoAccesos->setEnabled(bool(Servicios().Marco.AbrirHistoricoAccesos));
  if (NivelSeguridad == 5) {
    cmbOptica->setEnabled(true);
    btnExcel->setVisible(true);
  }
  RellenarOpticas();
  {
    TRelojEspera reloj;
    // A dataset that is already open is kept as it is, and one without a command is left closed.
    // The rest of the method copes with a closed dataset.
    if (!cdsDatos->Active() && !cdsDatos->CommandText().trimmed().isEmpty()) cdsDatos->Open();
  }
  // MDI child of the main window when there is one; else a window of its own, owned by owner.
  if (QMdiArea* area = AreaMDIPrincipal()) {
    QMdiSubWindow* sub = area->addSubWindow(this);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The subwindow belongs to the MDI area, not to owner, so it would survive its owner; the
    // connection closes it instead. The main window is excepted, being no card or list that can go
    // away before the area.
    if (owner_ && owner_ != VentanaPrincipal())
      connect(owner_, &QObject::destroyed, sub, [sub] { sub->close(); });
  } else {
    // Here owner becomes the parent and destroys the list with itself. Qt::Window keeps it a
    // separate window instead of drawing it inside owner.
    setParent(owner_, Qt::Window);
  }
  ColocarVentanaInicial(this);
  RestaurarVentana();  // the placement the user left wins
  Marco()->show();
  // Lets the new frame paint before the filtering and grid loading below. User input is held back,
  // so no click reaches a list that is half prepared.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (cdsDatos->Active()) {
    TRelojEspera reloj;
    // The shop box still stands at "(Todas)", whose data is null, so this pass applies only the
    // extra filters and conditions. The grid is connected afterwards and does not load rows that
    // these discard.
    AplicarFiltros();
    gridResultats->SetDataSet(cdsDatos);
    BuscarCamposEspeciales();
    QSettings s(QStringLiteral("Brivo"), QStringLiteral("Mirandel"));
    gridResultats->CargarLayout(s, ClaveRegistro());
    gridResultats->ExpandirPrimerGrupo();
  }
  // Connected only now, so that filling the box did not filter. From here a change of the current
  // shop runs AplicarFiltros, including the one made three lines below.
  connect(cmbOptica, &QComboBox::currentIndexChanged, this, [this] { cmbOpticaChange(); });
  if (cmbOptica->currentData().isNull()) {
    const int i = cmbOptica->findData(QVariant(IdOptica));
    if (i >= 0) cmbOptica->setCurrentIndex(i);  // runs cmbOpticaChange
  }
  // Needed when the user's shop is not in the box and no change signal came. If the signal did
  // come, AplicarFiltros finds the same text and conditions and does not filter the rows a second
  // time.
  cmbOpticaChange();
  if (Marco()->isMinimized()) Marco()->showNormal();
  // Slots run in the order they were connected, so this one follows EstadoLectura. That one
  // enables again what was enabled before the read; this one then disables the row buttons if the
  // new read brought no rows.
  connect(cdsDatos, &TClientDataSet::DataSetChanged, this, [this] { ActualizarBotones(); });
}

void TfrmGestion::RellenarOpticas() {
  // Clearing and adding change the current index. The blocker keeps those changes from being
  // announced, so a refill does not run the filter once per step.
  QSignalBlocker bloqueo(cmbOptica);
  cmbOptica->clear();
  cmbOptica->addItem(_("(Todas)"), QVariant());
  TClientDataSet* e = dmData ? dmData->cdsEmpresas_Activas : nullptr;
  // Without the active companies the box keeps just "(Todas)", and the list opens with no shop
  // condition.
  if (!e || !e->Active()) return;
  TField* id = e->FindField(QStringLiteral("ID"));
  TField* nombre = e->FindField(QStringLiteral("EMP_NOMBRE_COMERCIAL"));
  if (!id || !nombre) return;
  for (int r = 0; r < e->RecordCount(); ++r)
    cmbOptica->addItem(e->ValueAt(r, nombre->Index()).toString(), QVariant(e->ValueAt(r, id->Index()).toLongLong()));
}

void TfrmGestion::BuscarCamposEspeciales() {
  // The leading :: is required: inside the class the plain name finds this method, not the free
  // function. The three names feed the key lookups, the deletion mark and the shop filter.
  const TCamposEspeciales c = ::BuscarCamposEspeciales(*cdsDatos, TVarianteCampos::Gestion);
  CampoClave = c.Clave;
  CampoOculto = c.Oculto;
  CampoOptica = c.Optica;
}

// Row test installed by AplicarFiltros around the one the dataset had. It is a named type so that
// target<> can recognize it: it is installed once and not wrapped in itself at each filter. It
// stays installed after the conditions are emptied, and then leaves the decision to propio.
struct TfrmGestion::TFiltroCondiciones {
  const TfrmGestion* lista;
  std::function<bool(TClientDataSet&)> propio;
  bool operator()(TClientDataSet& ds) const { return lista->CumpleCondiciones(ds) && (!propio || propio(ds)); }
};

namespace {

// Tells whether the value can be compared as a 64-bit integer. Booleans count, as they convert to
// 0 or 1.
bool Entero(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
      return true;
    default:
      return false;
  }
}

// Three-way comparison using just the < operator: 3 against 5 gives 0 - 1 = -1, 5 against 3 gives
// 1 and equal values give 0.
template <class T> int Orden(const T& a, const T& b) { return (b < a) - (a < b); }

// <0, 0, >0 as the cell is below, equal to or above the value; nothing when either is null or
// they cannot be compared.
std::optional<int> CompararCelda(const TField& f, const QVariant& v) {
  if (f.IsNull() || v.isNull()) return std::nullopt;
  switch (f.DataType()) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftLargeint: case TFieldType::ftBoolean:
      // Integers are compared as integers because a double cannot tell 9007199254740993 from
      // 9007199254740992. A value that is not an integer falls to the next case: a cell of 2
      // against 2.5 is compared as doubles and gives -1.
      if (Entero(v)) return Orden(f.AsLargeInt(), v.toLongLong());
      [[fallthrough]];
    case TFieldType::ftFloat: case TFieldType::ftMoney: {
      bool ok = false;
      const double b = v.toDouble(&ok);
      // Text that is no number cannot be ordered against a numeric cell; the text "7" can, as 7.
      if (!ok) return std::nullopt;
      return Orden(f.AsFloat(), b);
    }
    case TFieldType::ftString: case TFieldType::ftMemo:
      // QString compares by character code, so case counts: "abc" is above "ABC".
      return Orden(f.AsString(), v.toString());
    default: {
      const QPartialOrdering o = QVariant::compare(f.Value(), v);
      if (o == QPartialOrdering::Less) return -1;
      if (o == QPartialOrdering::Equivalent) return 0;
      if (o == QPartialOrdering::Greater) return 1;
      return std::nullopt;
    }
  }
}

}  // namespace

// A row passes when it meets all the conditions, and an empty set lets it through. It reads
// condicionesAplicadas_, not CondicionesExtra, so changes to the latter have no effect until
// AplicarFiltros copies them.
bool TfrmGestion::CumpleCondiciones(TClientDataSet& ds) const {
  for (const TCondicionLista& c : condicionesAplicadas_) {
    TField* f = ds.FindField(c.columna);
    const std::optional<int> o = f ? CompararCelda(*f, c.valor) : std::nullopt;
    // An unknown column, a null or values that cannot be compared reject the row whatever the
    // operator. As in SQL, a null cell does not satisfy "distinct from 5".
    if (!o) return false;
    bool cumple = false;
    switch (c.operador) {
      case TOperadorLista::Igual: cumple = *o == 0; break;
      case TOperadorLista::Distinto: cumple = *o != 0; break;
      case TOperadorLista::Menor: cumple = *o < 0; break;
      case TOperadorLista::MenorIgual: cumple = *o <= 0; break;
      case TOperadorLista::Mayor: cumple = *o > 0; break;
      case TOperadorLista::MayorIgual: cumple = *o >= 0; break;
    }
    if (!cumple) return false;
  }
  return true;
}

void TfrmGestion::AplicarFiltros() {
  if (!cdsDatos->Active()) return;
  QString filtro;
  const QVariant optica = cmbOptica->currentData();
  if (!optica.isNull() && !CampoOptica.isEmpty()) {
    // The shop key comes from the shop list, never from typed text.
    const QString n = QString::number(optica.toLongLong());
    // Rows with no shop, or with shop 0, are common to all shops and stay visible. For field X and
    // shop 3 the text is (X = 3 or X is Null or X = 0); the parentheses keep the "or" inside when
    // more filters follow.
    filtro = QStringLiteral("(%1 = %2 or %1 is Null or %1 = 0)").arg(CampoOptica, n);
  }
  for (const QString& e : FiltrosExtra) {
    if (!filtro.isEmpty()) filtro += QStringLiteral(" and ");
    // Each extra filter gets its own parentheses: "A = 1 or B = 2" joined to the shop condition
    // must not let through rows of other shops by its second half.
    filtro += QStringLiteral("(") + e + QStringLiteral(")");
  }
  // Checked before anything changes, so the exception leaves the previous filter in force. Without
  // it an unknown column would reject each row in CumpleCondiciones and the list would look empty
  // for no visible reason.
  for (const TCondicionLista& c : CondicionesExtra)
    if (!cdsDatos->FindField(c.columna))
      throw std::invalid_argument("TfrmGestion: columna de condición desconocida " + c.columna.toStdString());
  // The conditions are tested on the rows' values beside the list's own row test, which a
  // derived list may have set in its constructor.
  if (!CondicionesExtra.empty() && !cdsDatos->OnFilterRecord.target<TFiltroCondiciones>())
    cdsDatos->OnFilterRecord = TFiltroCondiciones{this, std::move(cdsDatos->OnFilterRecord)};
  // Conditions alone also need the filter switched on, even though its text is then empty.
  const bool filtrar = !filtro.isEmpty() || !CondicionesExtra.empty();
  // A reload keeps the filter it had: the rows were filtered as they were read, so switching
  // it off and on again would only filter them twice more.
  if (cdsDatos->Filter() != filtro || cdsDatos->Filtered() != filtrar || condicionesAplicadas_ != CondicionesExtra) {
    TRelojEspera reloj;
    // Text and conditions are changed while the filter is off, so the rows are not tested against
    // a mixture of the new text and the old conditions.
    cdsDatos->SetFiltered(false);
    cdsDatos->SetFilter(filtro);
    condicionesAplicadas_ = CondicionesExtra;
    cdsDatos->SetFiltered(filtrar);
  }
  gridResultats->ExpandirPrimerGrupo();
  ActualizarBotones();
}

// Only enables or disables. Buttons hidden by rights or by the selection mode stay hidden, and so
// remain unavailable to Disponible even when there are rows.
void TfrmGestion::ActualizarBotones() {
  const bool filas = cdsDatos->Active() && cdsDatos->RecordCount() > 0;
  for (QToolButton* b : {btnSeleccionar, btnEditar, btnEliminar, btnImprimir, btnExcel}) b->setEnabled(filas);
}

// A null result means there is no usable record: no key field known, dataset closed or empty, or a
// null key in the row. Callers test for null before they act.
QVariant TfrmGestion::ClaveActual() const {
  if (CampoClave.isEmpty() || !cdsDatos->Active() || cdsDatos->IsEmpty()) return {};
  TField* f = cdsDatos->FindField(CampoClave);
  return f ? f->Value() : QVariant();
}

void TfrmGestion::OrdenarPor(const QString& campo, bool descendente) { gridResultats->Ordenar(campo, descendente); }

// The null key asks for a new card. The card may outlive the list, so its callback holds a
// QPointer and does nothing once the list is gone.
void TfrmGestion::AltaFicha() {
  if (!ClaseFicha || !btnAlta->isVisibleTo(this)) return;
  QPointer<TfrmGestion> yo(this);
  ClaseFicha({this, QVariant(), nullptr, [yo](const QVariant& id) { if (yo) yo->FichaGuardada(id); }, cdsDatos});
}

void TfrmGestion::EditarFicha(const QVariant& id) {
  // This can be called with any key, not just that of the current row, so it repeats the button's
  // check. It also stops a double click on the grid while a read has the button disabled.
  if (!ClaseFicha || !Disponible(btnEditar)) return;
  QPointer<TfrmGestion> yo(this);
  ClaseFicha({this, id, nullptr, [yo](const QVariant& clave) { if (yo) yo->FichaGuardada(clave); }, cdsDatos});
}

void TfrmGestion::EditarActual() {
  const QVariant id = ClaveActual();
  if (id.isNull()) return;
  TRelojEspera reloj;
  EditarFicha(id);
}

// Called by cards after saving and by the deletions. A failed reread is shown and not passed on,
// so the caller finishes its own work. A null key or 0 means there is no record to return to,
// which is how deletions call it; a positive key is located again because the reread can move the
// current record.
void TfrmGestion::FichaGuardada(const QVariant& id) {
  try {
    TRelojEspera reloj;
    if (cdsDatos->Active() && !cdsDatos->CommandText().trimmed().isEmpty()) cdsDatos->Refresh();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
  if (!id.isNull() && id.toLongLong() > 0 && !CampoClave.isEmpty()) cdsDatos->Locate(CampoClave, id);
  cdsDatosAfterRefresh();
}

void TfrmGestion::cdsDatosAfterRefresh() { ActualizarBotones(); }

void TfrmGestion::Seleccionar() {
  if (!Disponible(btnSeleccionar)) return;
  {
    TRelojEspera reloj;
    if (multiple_) {
      for (int fila : gridResultats->FilasSeleccionadas()) {
        // Grid rows count from 0 and records from 1, so row 0 is record 1. The record is moved
        // because NotificarSeleccion takes the key from the current one.
        cdsDatos->SetRecNo(fila + 1);
        NotificarSeleccion();
      }
    } else {
      NotificarSeleccion();
    }
  }
  Cerrar();
}

void TfrmGestion::NotificarSeleccion() {
  const QVariant id = ClaveActual();
  if (id.isNull()) return;
  const qint64 clave = id.toLongLong();
  // Each callback is guarded on its own: if the first one fails, the error is shown, the second
  // still runs, and in a multiple selection the remaining rows are still notified.
  auto proteger = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  };
  if (OnSeleccionar) proteger([&] { OnSeleccionar(clave); });
  if (OnSeleccionarTexto) {
    TField* d = CampoDescripcion.isEmpty() ? nullptr : cdsDatos->FindField(CampoDescripcion);
    const QString texto = d ? d->AsString() : QString();
    proteger([&] { OnSeleccionarTexto(clave, texto); });
  }
}

void TfrmGestion::PrepararGestion() {
  modoSeleccion_ = false;
  btnSeleccionar->hide();
  mnuSeleccionar->setVisible(false);
}

// Turns the list into a picker. Hiding the add and delete buttons also disables F2 and F4, and
// showing btnSeleccionar makes a double click choose the row instead of editing it.
void TfrmGestion::PrepararSeleccion(std::function<void(qint64)> a, std::function<void(qint64, const QString&)> b,
                                    bool multiple) {
  modoSeleccion_ = true;
  btnAlta->hide();
  btnEliminar->hide();
  btnImprimir->hide();
  mnuInsertar->setVisible(false);
  mnuEliminar->setVisible(false);
  btnSeleccionar->show();
  mnuSeleccionar->setVisible(true);
  OnSeleccionar = std::move(a);
  OnSeleccionarTexto = std::move(b);
  multiple_ = multiple;
  gridResultats->SetSeleccionMultiple(multiple);
}

void TfrmGestion::TraerAlFrente() {
  QWidget* m = Marco();
  // Raising does not restore a minimized window, so that is done first. In an MDI area it is the
  // area that makes the subwindow active.
  if (m->isMinimized()) m->showNormal();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(m); sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
  m->raise();
  m->activateWindow();
}

// Closing a subwindow also closes the widget inside it, so closeEvent runs whichever frame the
// list has.
void TfrmGestion::Cerrar() { Marco()->close(); }

void TfrmGestion::closeEvent(QCloseEvent* e) {
  // Done while the grid still has its dataset, since GuardarConfiguracion writes the columns only
  // then.
  GuardarConfiguracion();
  cerrado_ = true;
  // The event may have been delivered by the processEvents call in AvanceLectura, with the
  // dataset's read still on the call stack. Closing the dataset here would pull the rows from
  // under it.
  if (cdsDatos->Fetching()) {
    // The read under way stops at its next step; the window is deleted once it has returned.
    detener_ = true;
    e->accept();
    return;
  }
  gridResultats->SetDataSet(nullptr);
  cdsDatos->Close();
  e->accept();
}

QString TfrmGestion::TextoLeyendo(int filas) const { return _("Leyendo: %1 filas...").arg(TextoNumero(qint64(filas))); }

QString TfrmGestion::TextoLecturaDetenida(int filas) const {
  return _("Lectura detenida: se muestran las %1 primeras filas leídas.").arg(TextoNumero(qint64(filas)));
}

// The first call of a read prepares the window, and the later ones only update the count. The
// result tells the dataset whether to go on reading.
bool TfrmGestion::AvanceLectura(int filas) {
  if (!enLectura_) {
    enLectura_ = true;
    // Forgets a stop asked for in an earlier read, but a list already closed stops at its first
    // step.
    detener_ = cerrado_;
    enEspera_.clear();
    auto esperar = [this](QWidget* w) {
      // Only widgets that are enabled now are noted. EstadoLectura enables exactly those again, so
      // a button that was disabled before the read does not come out of it enabled.
      if (!w->isEnabled()) return;
      enEspera_ << w;
      w->setEnabled(false);
    };
    // The grid and the panel stay live, as does the close button below. Disabling a parent also
    // disables its children, so direct children are enough; ToolBar1 is gone through by its own
    // children to spare btnCerrar. Menus are windows and are skipped.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w != ToolBar1 && w != gridResultats && w != pnlLectura && !w->isWindow()) esperar(w);
    for (QWidget* w : ToolBar1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w != btnCerrar) esperar(w);
    // The wait pointer of whoever started the read gives way while "Detener" can be pressed.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    btnDetener->show();
    pnlLectura->show();
    finLectura_->start();
  }
  lblLectura->setText(TextoLeyendo(filas));
  // User input is handled here, in the middle of the read, so handlers can run and even close the
  // list. The disabled buttons make Disponible refuse the actions that depend on them.
  QCoreApplication::processEvents();
  return !detener_;
}

// Reached from the dataset's change signal and from the timer, so it may run several times for one
// read. enLectura_ makes sure that the pointer is restored and the widgets enabled just once.
void TfrmGestion::EstadoLectura() {
  if (cdsDatos->Fetching()) return;
  if (enLectura_) {
    enLectura_ = false;
    finLectura_->stop();
    QGuiApplication::restoreOverrideCursor();
    for (const QPointer<QWidget>& w : enEspera_)
      if (w) w->setEnabled(true);
    enEspera_.clear();
    if (cerrado_) return;  // closed during the read: the rows go with the window
  }
  if (!cdsDatos->Active()) return;  // closed to be read again: the next read says
  // A read that was cut short leaves its notice on view, without the stop button, so that the user
  // does not take the rows for the full list. AvanceLectura shows the button again at the next
  // read.
  if (cdsDatos->FetchStopped()) {
    btnDetener->hide();
    lblLectura->setText(TextoLecturaDetenida(cdsDatos->RecordCount()));  // after the shop filter
    pnlLectura->show();
  } else {
    pnlLectura->hide();
  }
}

// Saves once. A second close event would find the grid without its dataset.
void TfrmGestion::GuardarConfiguracion() {
  if (guardado_) return;
  guardado_ = true;
  QSettings s(QStringLiteral("Brivo"), QStringLiteral("Mirandel"));
  const QString clave = ClaveRegistro();
  if (gridResultats->DataSet()) gridResultats->GuardarLayout(s, clave);
  s.beginGroup(clave);
  // A subwindow stores a rectangle and a separate window stores the bytes of saveGeometry, under
  // the same name. RestaurarVentana reads by the kind of the present frame: bytes read as a
  // rectangle are invalid and are ignored, and a rectangle read as bytes is not accepted by
  // restoreGeometry.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) s.setValue(QStringLiteral("Ventana"), sub->geometry());
  else s.setValue(QStringLiteral("Ventana"), saveGeometry());
  s.endGroup();
}

void TfrmGestion::RestaurarVentana() {
  QSettings s(QStringLiteral("Brivo"), QStringLiteral("Mirandel"));
  const QVariant v = s.value(ClaveRegistro() + QStringLiteral("/Ventana"));
  if (!v.isValid()) return;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    const QRect r = v.toRect();
    if (r.isValid()) sub->setGeometry(r);
  } else {
    restoreGeometry(v.toByteArray());
  }
}

// ---- handlers

void TfrmGestion::btnCerrarClick() { Cerrar(); }
void TfrmGestion::btnSeleccionarClick() { Seleccionar(); }

// The menu entry and the key also come here without passing through the button, so its state is
// checked again. The other handlers with this check do it for the same reason.
void TfrmGestion::btnAltaClick() {
  if (!Disponible(btnAlta)) return;
  TRelojEspera reloj;
  AltaFicha();
}

void TfrmGestion::btnEditarClick() {
  if (!Disponible(btnEditar)) return;
  EditarActual();
}

// In selection mode a double click chooses the row; otherwise it opens the card.
void TfrmGestion::gridResultatsDblClick() {
  if (btnSeleccionar->isVisibleTo(this)) Seleccionar();
  else EditarActual();
}

void TfrmGestion::btnEliminarClick() {
  if (!Disponible(btnEliminar)) return;
  if (ClaveActual().isNull()) return;
  if (!Confirmar(_("¿ Está seguro que desea eliminar esta Ficha ?"))) return;
  // The field that would be touched decides the way: the hidden mark if the list has one, else the
  // key. If the dataset does not include it in its updates, the deletion goes by direct SQL.
  TField* marca = CampoOculto.isEmpty() ? cdsDatos->FindField(CampoClave) : cdsDatos->FindField(CampoOculto);
  if (marca && !marca->InUpdate()) {
    // Rows read through a procedure have no table of their own to be written back to.
    EliminarPorClave();
    ActualizarBotones();
    return;
  }
  try {
    // The row is written by its key alone.
    cdsDatos->SetKeyFields(CampoClave);
    if (!CampoOculto.isEmpty()) {
      cdsDatos->Edit();
      // With a mark field the record is not removed from the table, only set to 1.
      cdsDatos->FieldByName(CampoOculto)->SetValue(1);
      cdsDatos->Post();
      cdsDatos->ApplyUpdates(0);
      // Rereads the rows after the mark was written. The 0 is no valid key, so no record is
      // located. The branch below needs no reread, as Delete already took the row out of the
      // dataset.
      FichaGuardada(0);
    } else {
      cdsDatos->Delete();
      cdsDatos->ApplyUpdates(0);
    }
  } catch (const EDatabaseError& e) {
    // The row stays as the database has it.
    if (cdsDatos->State() != TDataSetState::dsBrowse) cdsDatos->Cancel();
    cdsDatos->CancelUpdates();
    MostrarError(SaltosLinea({_("No se han podido guardar los Datos."), e.Message()}));
  }
  ActualizarBotones();
}

void TfrmGestion::EliminarPorClave() {
  const QString tabla = cdsDatos->UpdateTableName();
  if (tabla.isEmpty() || CampoClave.isEmpty()) {
    MostrarAviso(_("Esta lista no permite eliminar Fichas."));
    return;
  }
  // Names are put in double quotes, with inner quotes doubled: AB"C becomes "AB""C". Quoted names
  // keep their case, hence the toUpper in the statements. The key itself travels as a bound
  // parameter, not in the text.
  auto nombre = [](const QString& s) { return QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); };
  const QString sql = CampoOculto.isEmpty()
                          ? QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(nombre(tabla.toUpper()), nombre(CampoClave.toUpper()))
                          : QStringLiteral("UPDATE %1 SET %2 = 1 WHERE %3 = ?")
                                .arg(nombre(tabla.toUpper()), nombre(CampoOculto.toUpper()), nombre(CampoClave.toUpper()));
  // The false means that the connection is not opened here; the one the dataset already uses must
  // be open.
  QSqlDatabase db = QSqlDatabase::database(cdsDatos->ConnectionName(), false);
  QSqlQuery q(db);
  // Each step runs only if the previous one succeeded, and commit is the last, so any failure ends
  // in the rollback below. Zero rows affected counts as failure although the server reports no
  // error: someone else has removed the record. A driver that cannot count returns -1, which is
  // accepted.
  const bool ok = db.transaction() && q.prepare(sql) && (q.addBindValue(ClaveActual()), q.exec()) &&
                  q.numRowsAffected() != 0 && db.commit();
  if (!ok) {
    const QString motivo = q.lastError().isValid() ? MensajeServidor(q.lastError()) : _("La Ficha ya no existe.");
    db.rollback();
    MostrarError(SaltosLinea({_("No se ha podido eliminar la Ficha."), motivo}));
  }
  // Runs after success and after failure, so the list shows what the database holds. The null key
  // leaves the position to the reread.
  FichaGuardada(QVariant());
}

// Builds the printed list in two parts: a memory table with one record per row of the grid, group
// data included, and a template whose bands refer to its fields by name. Both use the column order
// of tabla, and it is the grid that supplies widths, totals and grouping.
TfrxPreparedReport TfrmGestion::PrepararListado() {
  auto tabla = gridResultats->TablaMostrada(QStringLiteral("fdsListado"));
  TModeloGrid* m = gridResultats->Modelo();
  const int numCol = tabla->NumCampos();
  const int niveles = m ? int(m->Agrupacion().size()) : 0;
  std::vector<int> columnasModelo;
  for (int c = 0; c < numCol; ++c) columnasModelo.push_back(gridResultats->Columna(tabla->NombreCampo(c)));
  // Per printed row: the cells, and for each grouping level the group's number (a new number
  // starts a new group), its caption and its totals, as the grid's group row shows them.
  QStringList campos;
  // With two columns and one grouping level the fields are C0, C1, G0, H0, S0_0, S0_1. The values
  // are added by position, so agregar must follow this same order.
  for (int c = 0; c < numCol; ++c) campos << QStringLiteral("C%1").arg(c);
  for (int n = 0; n < niveles; ++n) {
    campos << QStringLiteral("G%1").arg(n) << QStringLiteral("H%1").arg(n);
    for (int c = 0; c < numCol; ++c) campos << QStringLiteral("S%1_%2").arg(n).arg(c);
  }
  TfrxMemoryDataSource datos(QStringLiteral("fdsListado"), campos);
  TClientDataSet* ds = cdsDatos;
  struct TGrupoImpreso {
    int numero = 0;
    QString titulo;
    QStringList totales;
  };
  // The group open at each level, outermost first. Each row copies all of them, which is why the
  // walk fills a level before it goes down to its rows.
  std::vector<TGrupoImpreso> abiertos(static_cast<size_t>(niveles));
  // Marks the columns that had a total in some group; the group footers are built from this.
  std::vector<bool> conTotales(size_t(numCol), false);
  int grupos = 0, fila = 0;
  auto agregar = [&] {
    QVariantList valores;
    for (int c = 0; c < numCol; ++c)
      valores << TGridDatos::TextoValorCelda(ds->FieldByName(tabla->NombreCampo(c)), tabla->Valor(fila, c));
    for (const TGrupoImpreso& g : abiertos) {
      valores << g.numero << g.titulo;
      // value() gives an empty text when a level has no totals yet, so the number of values still
      // matches the number of fields.
      for (int c = 0; c < numCol; ++c) valores << g.totales.value(c);
    }
    datos.Agregar(valores);
    ++fila;
  };
  // Rows in the order the grid shows them (the order of the table), under their groups.
  std::function<void(const QModelIndex&, int)> recorrer = [&](const QModelIndex& padre, int nivel) {
    for (int r = 0; r < m->rowCount(padre); ++r) {
      const QModelIndex i = m->index(r, 0, padre);
      if (!m->EsGrupo(i)) {
        if (fila < tabla->NumFilas()) agregar();
        continue;
      }
      if (nivel < niveles) {
        TGrupoImpreso& g = abiertos[size_t(nivel)];
        // One counter serves all levels, so two inner groups with the same caption stay apart.
        // Group A with X inside and then B with X inside get 1, 2, 3 and 4, and the second X
        // starts a new group.
        g.numero = ++grupos;
        g.titulo = m->data(i).toString();
        g.totales.clear();
        for (int c = 0; c < numCol; ++c) {
          // Column 0's total is part of the caption.
          const QString t = columnasModelo[size_t(c)] > 0 ? m->data(m->index(r, columnasModelo[size_t(c)], padre)).toString()
                                                          : QString();
          g.totales << t;
          if (!t.isEmpty()) conTotales[size_t(c)] = true;
        }
      }
      recorrer(i, nivel + 1);
    }
  };
  // Without groups the walk is skipped and the loop below adds all the rows. After a walk it adds
  // just those that the tree did not reach.
  if (m && niveles > 0) recorrer(QModelIndex(), 0);
  while (fila < tabla->NumFilas()) agregar();

  // A4 with margins of 12.7 mm, portrait while the columns fit at the grid's widths, else
  // landscape; columns still too wide are narrowed together with their type.
  TfrxReport informe;
  TfrxTemplate& t = informe.plantilla;
  t.nombre = QStringLiteral("Listado");
  t.pagina = TfrxPage{};
  t.pagina.margenIzq = t.pagina.margenDer = t.pagina.margenSup = t.pagina.margenInf = 12.7;
  // At 96 dots per inch a pixel is 25.4 / 96 = 0.265 mm, so a column of 100 pixels takes 26.5 mm.
  // The lower bound of 1 avoids a division by zero.
  const double mmPorPixel = 25.4 / std::max(1, gridResultats->logicalDpiX());
  std::vector<double> anchos;
  double total = 0;
  for (int c = 0; c < numCol; ++c) {
    anchos.push_back(std::max(20, gridResultats->AnchoColumna(tabla->NombreCampo(c))) * mmPorPixel);
    total += anchos.back();
  }
  const double margenes = t.pagina.margenIzq + t.pagina.margenDer;
  // Portrait leaves 210 - 25.4 = 184.6 mm and landscape 271.6 mm. Columns adding up to 300 mm turn
  // the page, get the scale 271.6 / 300 = 0.905 and print at about 9 points. The type does not go
  // below 6 points, however wide the columns are.
  if (total > t.pagina.ancho - margenes) std::swap(t.pagina.ancho, t.pagina.alto);
  const double ancho = t.pagina.ancho - margenes;
  const double escala = total > ancho ? ancho / total : 1;
  const double tamano = std::max(6.0, 10 * escala);
  // A bracket opens an expression in the report's texts, so in plain text it is doubled: "Net
  // [EUR]" becomes "Net [[EUR]". The field references below must not pass through here.
  auto literal = [](QString s) { return s.replace(QLatin1Char('['), QStringLiteral("[[")); };
  auto texto = [&](const QString& nombre, const QString& contenido, double x, double y, double w) {
    TfrxObject o;
    o.nombre = nombre;
    o.texto = contenido;
    o.fuente = QStringLiteral("Times New Roman");
    o.tamanoFuente = tamano;
    o.x = x;
    o.y = y;
    o.ancho = w;
    o.alto = 5;
    o.ajusteLinea = false;
    return o;
  };
  std::vector<double> xs, ws;
  for (int c = 0; c < numCol; ++c) {
    xs.push_back(c == 0 ? 0 : xs.back() + ws.back());
    // The widths share out the whole usable width, so narrow lists are stretched as well. Columns
    // of 30 and 60 mm on 184.6 mm become 61.5 and 123.1, and the second starts at 61.5.
    ws.push_back(total > 0 ? ancho * anchos[size_t(c)] / total : 0);
  }
  const QString titulo = TituloImpresion.isEmpty() ? windowTitle() : TituloImpresion;
  TfrxBand cabecera;
  cabecera.tipo = TfrxTipoBanda::PageHeader;
  cabecera.nombre = QStringLiteral("Cabecera");
  cabecera.alto = 16;
  TfrxObject tit = texto(QStringLiteral("Titulo"), literal(titulo), 0, 0, ancho);
  tit.negrita = true;
  tit.tamanoFuente = 14;
  tit.alto = 8;
  cabecera.objetos.push_back(tit);
  TfrxBand detalle;
  detalle.tipo = TfrxTipoBanda::MasterData;
  detalle.nombre = QStringLiteral("Filas");
  detalle.dataset = QStringLiteral("fdsListado");
  detalle.alto = 5;
  for (int c = 0; c < numCol; ++c) {
    // The title takes the first 8 mm of the band and the captions stand from 10 to 15, inside its
    // height of 16.
    TfrxObject h = texto(QStringLiteral("Cab%1").arg(c), literal(tabla->EtiquetaCampo(c)), xs[size_t(c)], 10, ws[size_t(c)]);
    h.negrita = true;
    h.marcoInf = true;
    cabecera.objetos.push_back(h);
    TfrxObject d = texto(QStringLiteral("Col%1").arg(c), QStringLiteral("[fdsListado.C%1]").arg(c), xs[size_t(c)], 0, ws[size_t(c)]);
    d.marcoIzq = d.marcoSup = d.marcoDer = d.marcoInf = true;
    detalle.objetos.push_back(d);
  }
  t.bandas.push_back(cabecera);
  const bool hayTotalesGrupo = std::find(conTotales.begin(), conTotales.end(), true) != conTotales.end();
  for (int n = 0; n < niveles; ++n) {
    TfrxBand g;
    g.tipo = TfrxTipoBanda::GroupHeader;
    g.nombre = QStringLiteral("Grupo%1").arg(n);
    // The group breaks when its number changes, not its caption.
    g.condicion = QStringLiteral("[fdsListado.G%1]").arg(n);
    g.alto = 6;
    // Each level is indented 4 mm more and loses the same width, so the caption still ends at the
    // right margin.
    TfrxObject o = texto(QStringLiteral("TituloGrupo%1").arg(n), QStringLiteral("[fdsListado.H%1]").arg(n), 4.0 * n, 0.5,
                         ancho - 4.0 * n);
    o.negrita = true;
    g.objetos.push_back(o);
    t.bandas.push_back(g);
  }
  t.bandas.push_back(detalle);
  // Footers go innermost first, mirroring the headers: with two levels the bands are Grupo0,
  // Grupo1, Filas, PieGrupo1, PieGrupo0. With no totals in any group there are no footers at all.
  for (int n = niveles - 1; n >= 0 && hayTotalesGrupo; --n) {
    TfrxBand pg;
    pg.tipo = TfrxTipoBanda::GroupFooter;
    pg.nombre = QStringLiteral("PieGrupo%1").arg(n);
    pg.grupo = QStringLiteral("Grupo%1").arg(n);
    pg.alto = 6;
    for (int c = 0; c < numCol; ++c) {
      if (!conTotales[size_t(c)]) continue;
      TfrxObject o = texto(QStringLiteral("TotalGrupo%1_%2").arg(n).arg(c), QStringLiteral("[fdsListado.S%1_%2]").arg(n).arg(c),
                           xs[size_t(c)], 0, ws[size_t(c)]);
      o.alineacion = Qt::AlignRight | Qt::AlignTop;
      pg.objetos.push_back(o);
    }
    t.bandas.push_back(pg);
  }
  TfrxBand resumen;
  resumen.tipo = TfrxTipoBanda::ReportSummary;
  resumen.nombre = QStringLiteral("Totales");
  resumen.alto = 7;
  for (int c = 0; c < numCol; ++c) {
    // The total is the text the grid already shows in its footer, so it is printed as plain text
    // and not calculated again by the report.
    const QString pie = gridResultats->TextoPie(tabla->NombreCampo(c));
    if (pie.isEmpty()) continue;
    TfrxObject o = texto(QStringLiteral("Total%1").arg(c), literal(pie), xs[size_t(c)], 1, ws[size_t(c)]);
    o.negrita = true;
    o.alineacion = Qt::AlignRight | Qt::AlignTop;
    o.marcoSup = true;
    resumen.objetos.push_back(o);
  }
  if (!resumen.objetos.empty()) t.bandas.push_back(resumen);
  TfrxBand pie;
  pie.tipo = TfrxTipoBanda::PageFooter;
  pie.nombre = QStringLiteral("Pie");
  pie.alto = 6;
  // literal is applied to the translated sentence before arg fills it in. The brackets of the two
  // page variables therefore stay single and are evaluated.
  TfrxObject numPagina = texto(QStringLiteral("NumPagina"),
                               literal(_("Página %1 de %2")).arg(QStringLiteral("[PAGE#]"), QStringLiteral("[TOTALPAGES#]")),
                               0, 1, ancho);
  numPagina.tamanoFuente = 9;
  numPagina.alineacion = Qt::AlignRight | Qt::AlignTop;
  pie.objetos.push_back(numPagina);
  t.bandas.push_back(pie);
  // The report is given the address of a local table, so it has to be prepared before returning;
  // what leaves the method is the prepared result.
  informe.RegistrarDatos(&datos);
  return informe.Preparar();
}

void TfrmGestion::btnImprimirClick() {
  if (!Disponible(btnImprimir)) return;
  try {
    TfrxPreparedReport r;
    {
      // The inner block ends the wait pointer before the preview opens.
      TRelojEspera reloj;
      r = PrepararListado();
    }
    TfrxPreview::Mostrar(std::move(r), TituloImpresion.isEmpty() ? windowTitle() : TituloImpresion);
  } catch (const EfrxError& e) {
    MostrarError(e.Mensaje());
  }
}

void TfrmGestion::btnExcelClick() {
  if (!btnExcel->isEnabled()) return;
  QFileDialog dlg(this, _("Exportar a Archivo"));
  dlg.setObjectName(QStringLiteral("dlgExcel"));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setDefaultSuffix(QStringLiteral("csv"));
  const QStringList filtros{_("Valores separados por coma (.csv)") + QStringLiteral(" (*.csv)"),
                            _("Libro de Excel (.xlsx)") + QStringLiteral(" (*.xlsx)"),
                            _("Página web (.html)") + QStringLiteral(" (*.html)"),
                            _("Documento XML (.xml)") + QStringLiteral(" (*.xml)"),
                            _("Texto (.txt)") + QStringLiteral(" (*.txt)"),
                            _("Todos (*.*)") + QStringLiteral(" (*)")};
  dlg.setNameFilters(filtros);
  // The extensions go in step with filtros: index 1, the workbook, gives xlsx, and the last one,
  // all files, gives csv. A filter added to one list needs its entry in the other. The suffix is
  // only put on names typed without one.
  connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg, filtros](const QString& f) {
    static const char* ext[] = {"csv", "xlsx", "html", "xml", "txt", "csv"};
    const int i = int(filtros.indexOf(f));
    if (i >= 0) dlg.setDefaultSuffix(QString::fromLatin1(ext[i]));
  });
  if (EjecutarModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  // The message appears only when Exportar reports success.
  if (gridResultats->Exportar(dlg.selectedFiles().first(), cdsDatos->objectName()))
    MostrarInformacion(_("Exportación finalizada"));
}

void TfrmGestion::cmbOpticaChange() { AplicarFiltros(); }
void TfrmGestion::mnuPersonalizarClick() { gridResultats->PersonalizarColumnas(); }
void TfrmGestion::mnuDret_ExpandirClick() { gridResultats->ExpandirTodo(); }
void TfrmGestion::mnuDret_ContraerClick() { gridResultats->ContraerTodo(); }

void TfrmGestion::mnuHistoricoAccesosClick() {
  // The conditions that showed and enabled the entry are tested again here, since they were
  // evaluated once, in FormCreate.
  if (TablaHistorico != 0 && Servicios().Marco.AbrirHistoricoAccesos) Servicios().Marco.AbrirHistoricoAccesos(TablaHistorico);
}
