/*
 * Shows a shop's pending jobs in tabs, one per stage from ordering to payment, and moves a job on
 * from the row selected. The constructor builds a dataset and a grid for each row of kPestanas,
 * all addressed by the same index, and Cargar closes the lists and reads again only the tab shown.
 * Button handlers take the sale from the current row through Valor, check permissions, then call a
 * purchase or product service, open a card, or write a mark with Marcar. Those changes come back
 * to the board through another Cargar, either directly or from a callback guarded by a QPointer.
 */
#include "sales/Encargos_Gestion.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Correo.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Niveles.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Informe_Ganchos.h"
#include "report/ClientDataSetSource.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {

// One tab as plain literals: the caption is translated only when the tab is added, procedimiento
// goes into the SELECT text, dataset and grid become object names, and layout is the key under
// which the grid's columns are stored. The template and sort fields are used only by
// btnImprimirClick.
struct TDefPestana {
  const char* caption;
  const char* procedimiento;
  const char* dataset;
  const char* grid;
  const char* layout;
  const char* plantilla;
  const char* orden;
};

// The row order is a contract: the constructor assigns the named pointers by position, and
// PestanaActiva, which is compared with Pedir, Recibir and the others, indexes this array as well
// as datos_ and grids_. Moving a row means changing all of those together.
const TDefPestana kPestanas[] = {
    {"Pedir", "AX_Encargos_PtePedir", "cdsPte_Pedir", "gridPte_Pedir", "Encargos/Pedir",
     "Encargos_Seguimiento_PtePedir.frf", "PRV_NOMBRE_COMERCIAL;VTA_FECHA"},
    {"Recepción", "AX_Encargos_PteRecibir", "cdsPte_Recibir", "gridPte_Recibir", "Encargos/Recepcion",
     "Encargos_Seguimiento_PteLlegar.frf", "PRV_NOMBRE_COMERCIAL;VTA_FECHA"},
    {"Taller", "AX_Encargos_PteTaller", "cdsPte_Taller", "gridPte_Taller", "Encargos/Taller",
     "Encargos_Seguimiento_PteMontar.frf", ""},
    {"Entregar", "AX_Encargos_PteEntrega", "cdsPte_Entregar", "gridPte_Entregar", "Encargos/Entregar",
     "Encargos_Seguimiento_PteEntregar.frf", ""},
    {"Cobrar", "AX_Encargos_PteCobrar", "cdsPte_Cobrar", "gridPte_Cobrar", "Encargos/Cobrar",
     "Encargos_Seguimiento_PteCobrar.frf", "VTA_FECHA"},
};

// The bar's layout must be a QHBoxLayout, because the cast is not checked at run time. The bar is
// the parent and so owns the button.
QToolButton* Boton(QWidget* barra, int posicion, const char* nombre, const QString& texto, const QString& consejo) {
  auto* b = new QToolButton(barra);
  b->setObjectName(QString::fromLatin1(nombre));
  b->setText(texto);
  b->setToolTip(consejo);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  static_cast<QHBoxLayout*>(barra->layout())->insertWidget(posicion, b);
  return b;
}

// The false argument stops Qt from opening the connection as a side effect of asking for it, so a
// closed connection shows up as an error in the query that uses it.
QSqlDatabase Conexion() { return QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion), false); }

// Lets the windows just opened paint before the next one opens.
void DejarPasarMensajes() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

}  // namespace

TfrmEncargos_Gestion::TfrmEncargos_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setWindowTitle(_("Gestión de Encargos"));
  setObjectName(QStringLiteral("frmEncargos_Gestion"));
  // The base window's single result grid and its record buttons have no role here: the tabs bring
  // their own grids, and jobs are changed through the buttons added below.
  gridResultats->hide();
  btnAlta->hide();
  btnEditar->hide();
  btnEliminar->hide();

  // Each insertion takes the next place, so the buttons stand in the order written here: btnPedir
  // at 7, btnPedirTodos at 8, and so on up to btnEditar_Encargo at 21. A button added to or
  // removed from the base's bar before this point shifts the starting number.
  int pos = 7;  // after the base's buttons, before the shop filter
  btnPedir = Boton(ToolBar1, pos++, "btnPedir", _("Pedir"), _("Pedir Encargo"));
  btnPedirTodos = Boton(ToolBar1, pos++, "btnPedirTodos", _("Pedir Todos"), _("Pedir todos los Encargos pendientes al Proveedor"));
  btnTransferencia = Boton(ToolBar1, pos++, "btnTransferencia", _("Transferencia"), _("Transferencia Almacén Propio"));
  btnRecibir = Boton(ToolBar1, pos++, "btnRecibir", _("Recibir"), _("Recepción de Pedidos"));
  btnRecibirTodos = Boton(ToolBar1, pos++, "btnRecibirTodos", _("Recibir Todos"),
                          _("Recepción de todos los Pedidos Pendientes del Proveedor"));
  btnValidar = Boton(ToolBar1, pos++, "btnValidar", _("Validar"), _("Validar"));
  btnEditar_Pedido = Boton(ToolBar1, pos++, "btnEditar_Pedido", _("Pedido"), _("Editar Pedido"));
  btnProcesar = Boton(ToolBar1, pos++, "btnProcesar", _("Procesar"), _("Procesar Encargo"));
  btnEditar_Albaran = Boton(ToolBar1, pos++, "btnEditar_Albaran", _("Albarán"), _("Editar Albarán"));
  btnDevolver = Boton(ToolBar1, pos++, "btnDevolver", _("Devolver"), _("Devolver Pedido"));
  btnEntregar = Boton(ToolBar1, pos++, "btnEntregar", _("Entregar"), _("Entregar Encargo"));
  btnCobrar = Boton(ToolBar1, pos++, "btnCobrar", _("Cobrar"), _("Cobrar"));
  btnImposibleCobrar = Boton(ToolBar1, pos++, "btnImposibleCobrar", _("Imposible"), _("Imposible de Cobrar"));
  btnNoSeguimiento = Boton(ToolBar1, pos++, "btnNoSeguimiento", _("Sin Seguimiento"), _("Pendiente de Entrega"));
  btnEditar_Encargo = Boton(ToolBar1, pos++, "btnEditar_Encargo", _("Encargo"), _("Editar Encargo"));

  auto* grupo = new QWidget(this);
  auto* capasGrupo = new QVBoxLayout(grupo);
  capasGrupo->setContentsMargins(0, 0, 0, 0);
  auto* titulo = new QLabel(_("Encargos Pendientes de ... "), grupo);
  capasGrupo->addWidget(titulo);
  tabEncargos = new QTabWidget(grupo);
  tabEncargos->setObjectName(QStringLiteral("tabEncargos"));
  capasGrupo->addWidget(tabEncargos, 1);
  layout()->addWidget(grupo);
  // Gives the tab group the spare height when the window grows. The cast relies on the base using
  // a QVBoxLayout for the window.
  static_cast<QVBoxLayout*>(layout())->setStretchFactor(grupo, 1);

  for (const TDefPestana& d : kPestanas) {
    auto* ds = new TClientDataSet(this);
    ds->setObjectName(QString::fromLatin1(d.dataset));
    ds->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
    // A procedure name cannot be bound as a parameter, so it is put into the text, giving for
    // example SELECT * FROM AX_Encargos_PtePedir(:EMP_ID). The shop stays a parameter, which
    // Cargar fills before opening.
    ds->SetCommandText(QStringLiteral("SELECT * FROM %1(:EMP_ID)").arg(QString::fromLatin1(d.procedimiento)));
    auto* pagina = new QWidget(tabEncargos);
    auto* capas = new QVBoxLayout(pagina);
    capas->setContentsMargins(2, 2, 2, 2);
    auto* grid = new TGridDatos(pagina);
    grid->setObjectName(QString::fromLatin1(d.grid));
    capas->addWidget(grid, 1);
    tabEncargos->addTab(pagina, _(d.caption));
    grid->SetDataSet(ds);
    // Activating a row does the same as the Encargo button. Consultar reports failure by throwing,
    // and Qt does not support exceptions that leave a slot, so the handlers connected here run
    // inside EjecutarProtegido.
    connect(grid, &TGridDatos::Activada, this, [this] { EjecutarProtegido([this] { btnEditar_EncargoClick(); }); });
    datos_.push_back(ds);
    grids_.push_back(grid);
    layoutCargado_.push_back(false);
  }
  // These are second names for the pointers in the vectors, not further objects; the positions
  // follow kPestanas.
  cdsPte_Pedir = datos_[0]; cdsPte_Recibir = datos_[1]; cdsPte_Taller = datos_[2];
  cdsPte_Entregar = datos_[3]; cdsPte_Cobrar = datos_[4];
  gridPte_Pedir = grids_[0]; gridPte_Recibir = grids_[1]; gridPte_Taller = grids_[2];
  gridPte_Entregar = grids_[3]; gridPte_Cobrar = grids_[4];
  // Only this grid is set to take several rows, since btnProcesarClick works on a whole selection
  // while the other handlers use the current row.
  gridPte_Taller->SetSeleccionMultiple(true);

  // Connected after the tabs are added because QTabWidget emits currentChanged when it receives
  // its first page, which would call Cargar on half-filled vectors. Later, cargando_ holds back
  // the changes made during FormCreate.
  connect(tabEncargos, &QTabWidget::currentChanged, this, [this] { if (!cargando_) EjecutarProtegido([this] { Cargar(); }); });
  const std::pair<QToolButton*, void (TfrmEncargos_Gestion::*)()> acciones[] = {
      {btnPedir, &TfrmEncargos_Gestion::btnPedirClick},
      {btnPedirTodos, &TfrmEncargos_Gestion::btnPedirTodosClick},
      {btnTransferencia, &TfrmEncargos_Gestion::btnTransferenciaClick},
      {btnValidar, &TfrmEncargos_Gestion::btnValidarClick},
      {btnRecibir, &TfrmEncargos_Gestion::btnRecibirClick},
      {btnRecibirTodos, &TfrmEncargos_Gestion::btnRecibirTodosClick},
      {btnEditar_Pedido, &TfrmEncargos_Gestion::btnEditar_PedidoClick},
      {btnProcesar, &TfrmEncargos_Gestion::btnProcesarClick},
      {btnEditar_Albaran, &TfrmEncargos_Gestion::btnEditar_AlbaranClick},
      {btnDevolver, &TfrmEncargos_Gestion::btnDevolverClick},
      {btnEntregar, &TfrmEncargos_Gestion::btnEntregarClick},
      {btnCobrar, &TfrmEncargos_Gestion::btnCobrarClick},
      {btnImposibleCobrar, &TfrmEncargos_Gestion::btnImposibleCobrarClick},
      {btnNoSeguimiento, &TfrmEncargos_Gestion::btnNoSeguimientoClick},
      {btnEditar_Encargo, &TfrmEncargos_Gestion::btnEditar_EncargoClick},
  };
  // The init-capture f = f is needed because C++17 does not let a lambda capture a structured
  // binding directly.
  for (const auto& [b, f] : acciones)
    connect(b, &QToolButton::clicked, this, [this, f = f] { EjecutarProtegido([this, f] { (this->*f)(); }); });
  // Windows that serve the board keep their buttons off while they are not installed.
  btnPedir->setEnabled(bool(Servicios().Compras.PedirProductosVenta));
  btnPedirTodos->setEnabled(bool(Servicios().Compras.PedirProductosPendientes));
  btnRecibir->setEnabled(bool(Servicios().Compras.RecibirPedido));
  btnRecibirTodos->setEnabled(bool(Servicios().Compras.RecibirPedidosPendientes));
  btnDevolver->setEnabled(bool(Servicios().Compras.DevolverAlbaran));
  btnTransferencia->setEnabled(bool(Servicios().Productos.TransferirEncargo));
  btnValidar->setEnabled(HayFicha(QStringLiteral("TfrmProductos_Transferencias")));
  btnEditar_Pedido->setEnabled(HayFicha(QStringLiteral("TfrmCompras_Pedidos")));
  btnEditar_Albaran->setEnabled(HayFicha(QStringLiteral("TfrmCompras_Albaran")));
  // These three end in AbrirVenta and so depend on the sales card. btnProcesar, btnImposibleCobrar
  // and btnNoSeguimiento have no such test, as they write their mark through Marcar and need no
  // other window.
  for (QToolButton* b : {btnEntregar, btnCobrar, btnEditar_Encargo}) b->setEnabled(HayFicha(QStringLiteral("TfrmVentas")));
}

// Grids and datasets are child objects that Qt destroys after this body has run, so the links
// between them are cut first and no grid still refers to a dataset while they go.
TfrmEncargos_Gestion::~TfrmEncargos_Gestion() {
  for (TGridDatos* g : grids_) g->SetDataSet(nullptr);
}

void TfrmEncargos_Gestion::FormCreate() {
  // The base sets the filter to the current shop; the lists are read once afterwards.
  cargando_ = true;
  // May emit currentChanged, and the base's FormCreate may change the shop filter; with cargando_
  // set, neither reads the lists, and the single Cargar at the end does it once both are settled.
  tabEncargos->setCurrentIndex(Pedir);
  TfrmGestion::FormCreate();
  cargando_ = false;
  Cargar();
}

void TfrmEncargos_Gestion::cmbOpticaChange() {
  if (cargando_) return;
  Cargar();
}

// QTabWidget gives -1 when it has no page; raising that to 0 keeps the result usable as an index.
int TfrmEncargos_Gestion::PestanaActiva() const { return std::max(0, tabEncargos->currentIndex()); }

// A filter entry that carries no data gives -1, which is sent to the procedures as EMP_ID and
// compared with IdOptica in MostrarBotones like any other shop number.
qint64 TfrmEncargos_Gestion::OpticaFiltro() const {
  const QVariant v = cmbOptica->currentData();
  return v.isNull() ? -1 : v.toLongLong();
}

// Rereads the board for the current tab and shop. Every list is closed but only the active one is
// opened again, so the other tabs hold no old rows; they are read when the user switches to them,
// because a tab change ends here too.
void TfrmEncargos_Gestion::Cargar() {
  const int activa = PestanaActiva();
  QSettings s(QStringLiteral("Brivo"), QStringLiteral("Mirandel"));
  for (size_t i = 0; i < datos_.size(); ++i) {
    if (datos_[i]->Active()) {
      // The columns are stored while the dataset is still open, so what the user has arranged
      // survives the reload: CargarLayout puts it back further down from the same key.
      grids_[i]->GuardarLayout(s, QString::fromLatin1(kPestanas[i].layout));
      datos_[i]->Close();
    }
    datos_[i]->ParamByName(QStringLiteral("EMP_ID")).SetValue(OpticaFiltro());
  }
  // Depends only on the tab and the filter, not on rows, so the toolbar can be set before the list
  // is read.
  MostrarBotones();
  TClientDataSet* ds = datos_[size_t(activa)];
  TGridDatos* grid = grids_[size_t(activa)];
  {
    // The inner block ends the life of reloj as soon as the read is over.
    TRelojEspera reloj;
    ds->Open();
  }
  // The columns by their captions.
  static const std::pair<const char*, const char*> rotulos[] = {
      {"VTA_ID", "Nº Venta"},          {"VTA_FECHA", "Fecha"},
      {"PRV_NOMBRE_COMERCIAL", "Proveedor"}, {"CLI_NOMBRE_COMPLETO", "Cliente"},
      {"EPL_NOMBRE_COMPLETO", "Empleado"},   {"VTA_IMPORTE_PENDIENTE", "Pendiente"},
      {"VTA_IMPORTE_TOTAL", "Total"},        {"PED_NUMERO", "Nº Pedido"},
      {"PED_FECHA", "Fecha Pedido"},         {"CLI_EMAIL", "e-Mail"},
      {"CLI_MOVIL", "Móvil"},                {"CLI_TELF1", "Teléfono"},
      {"VTA_NUM_TALON", "Nº Talón"},         {"VTA_ENCARGO_FECHA_PROCESADO", "Procesado"},
      {"VTA_ENTREGA", "Entrega"},            {"VTP_TIPO", "Tipo de Venta"}};
  for (const auto& [campo, rotulo] : rotulos)
    if (TField* f = ds->FindField(QString::fromLatin1(campo))) f->SetDisplayLabel(_(rotulo));
  // The keys are never shown, whatever layout was stored.
  for (const char* c : {"ID", "VPR_PRG_ID", "TRA_ID", "ID_EMPRESA", "VTA_CLI_ID", "VPR_PRV_ID", "PED_ID"})
    if (TField* f = ds->FindField(QString::fromLatin1(c))) f->SetVisible(false);
  // Cargar runs for each tab change and after most actions, so this flag keeps the footer calls to
  // one per grid. The dataset must already be open, since Columna is asked whether this tab's list
  // has the amount at all; a list without it gets no sum.
  if (!layoutCargado_[size_t(activa)]) {
    // Footer: the number of jobs (under the customer, wide enough for it) and the sums of the
    // amounts.
    grid->AnadirCuenta(QStringLiteral("CLI_NOMBRE_COMPLETO"), _("Encargos %1"));
    for (const char* c : {"VTA_IMPORTE_PENDIENTE", "VTA_IMPORTE_TOTAL"})
      if (grid->Columna(QString::fromLatin1(c)) >= 0) grid->AnadirResumen(QString::fromLatin1(c), TTipoResumen::Suma);
    layoutCargado_[size_t(activa)] = true;
  }
  // The stored layout comes after the labels and footer are in place. The widths are then fitted
  // to the contents, which overrides any width set before.
  grid->CargarLayout(s, QString::fromLatin1(kPestanas[activa].layout));
  for (int c = 0; c < grid->Vista()->header()->count(); ++c) grid->Vista()->resizeColumnToContents(c);
  ActualizarExportar();
}

// An open list with no rows leaves nothing to print or export, so both buttons need at least one
// record. Cargar calls this last, once the row count is known.
void TfrmEncargos_Gestion::ActualizarExportar() {
  const bool filas = DatosActivos()->Active() && DatosActivos()->RecordCount() > 0;
  btnImprimir->setEnabled(filas);
  btnExcel->setEnabled(filas);
}

// Sets only visibility; whether a button is enabled was decided in the constructor and is left
// alone. On Taller, for example, the user sees Procesar, Albarán, Devolver, Sin Seguimiento and
// Encargo.
void TfrmEncargos_Gestion::MostrarBotones() {
  const int t = PestanaActiva();
  // True for any filter value other than the current shop, including the -1 of an entry without
  // data. Sending goods and validating transfers are offered only then.
  const bool otraOptica = OpticaFiltro() != IdOptica;
  btnPedir->setVisible(t == Pedir);
  btnPedirTodos->setVisible(t == Pedir);
  btnTransferencia->setVisible(t == Pedir && otraOptica);
  btnRecibir->setVisible(t == Recibir);
  btnRecibirTodos->setVisible(t == Recibir);
  btnValidar->setVisible(t == Recibir && otraOptica);
  btnEditar_Pedido->setVisible(t == Recibir);
  btnProcesar->setVisible(t == Taller);
  btnEditar_Albaran->setVisible(t == Taller || t == Entregar);
  btnDevolver->setVisible(t == Taller || t == Entregar);
  btnEntregar->setVisible(t == Entregar);
  btnCobrar->setVisible(t == Cobrar);
  btnImposibleCobrar->setVisible(t == Cobrar);
  // Relies on the tab order: Pedir, Recibir and Taller are the stages before delivery, the ones
  // that this mark skips.
  btnNoSeguimiento->setVisible(t <= Taller);
  btnEditar_Encargo->setVisible(true);
}

// Reads the current row of the active tab. A closed list, an empty one and a field that this tab's
// procedure does not return all give an invalid QVariant, so the handlers' isNull test covers the
// three cases.
QVariant TfrmEncargos_Gestion::Valor(const char* campo) const {
  TClientDataSet* ds = DatosActivos();
  if (!ds->Active() || ds->IsEmpty()) return {};
  TField* f = ds->FindField(QString::fromLatin1(campo));
  return f ? f->Value() : QVariant();
}

// Shows the refusal itself, in the caller's words, so that callers just return on false. It guards
// ordering, receiving, transfers and returns; the marks written on a sale go by PuedeMarcar
// instead.
bool TfrmEncargos_Gestion::PuedeStock(const QString& rechazo) const {
  if (!dmData || NivelPermite(dmData->Config(), QStringLiteral("CFG_STOCK_MODIFICAR_NIV_ID"), NivelSeguridad)) return true;
  MostrarAviso(rechazo);
  return false;
}

bool TfrmEncargos_Gestion::PuedeMarcar() const {
  if (ObtenerDerechos().Modificar) return true;
  MostrarAviso(_("No tiene permisos para Modificar"));
  return false;
}

// The assignment goes straight into the SQL text, so it must be a literal from this code and never
// a typed value: "VTA_IMPOSIBLE_COBRAR = 1" gives UPDATE VT_VENTAS SET VTA_IMPOSIBLE_COBRAR = 1
// WHERE ID = ?. A failure is reported here and returned as false. True means that the statement
// ran, not that a row matched.
bool TfrmEncargos_Gestion::Marcar(const char* asignacion, const QVariant& venta) {
  TRelojEspera reloj;
  QSqlQuery q(Conexion());
  // The comma expression binds the value and yields the result of exec, and && skips both when
  // prepare fails, so lastError still describes the step that went wrong.
  const bool ok = q.prepare(QStringLiteral("UPDATE VT_VENTAS SET %1 WHERE ID = ?").arg(QString::fromLatin1(asignacion))) &&
                  (q.addBindValue(venta), q.exec());
  if (!ok) MostrarError(SaltosLinea({_("No se ha podido anotar el Encargo."), MensajeServidor(q.lastError())}));
  return ok;
}

// Values are bound by position, one for each question mark, and callers pick columns by their
// place in the SELECT. Rows are copied into the result, so the query is finished before a caller
// starts opening windows over it. No rows give an empty vector; a failed prepare or exec throws
// with the server's message.
std::vector<QVariantList> TfrmEncargos_Gestion::Consultar(const QString& sql, const QVariantList& valores) const {
  QSqlQuery q(Conexion());
  // Has to be set before the query is executed. The rows are read just once, in order, so the
  // driver need not keep them for moving back.
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw EMensajeUsuario(MensajeServidor(q.lastError()), EMensajeUsuario::TTipo::Fallo);
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EMensajeUsuario(MensajeServidor(q.lastError()), EMensajeUsuario::TTipo::Fallo);
  std::vector<QVariantList> filas;
  while (q.next()) {
    QVariantList f;
    for (int i = 0; i < q.record().count(); ++i) f << q.value(i);
    filas.push_back(f);
  }
  return filas;
}

// ---- ordering and receiving

void TfrmEncargos_Gestion::btnPedirClick() {
  // Both values are taken before any window opens, because a reload from a callback may move the
  // current row.
  const QVariant id = Valor("ID"), venta = Valor("VTA_ID");
  if (id.isNull() || venta.isNull() || !Servicios().Compras.PedirProductosVenta) return;
  if (!PuedeStock(_("No tiene permisos para hacer Pedidos"))) return;
  // One order per supplier and product group of the lines still to order.
  const auto pares = Consultar(QStringLiteral("SELECT DISTINCT VPR_PRV_ID, VPR_PRG_ID FROM AX_ENCARGOS_LINEAS "
                                              "WHERE VTA_ID = ? AND ESTADO = 0"),
                               {venta});
  // The window can be destroyed while DejarPasarMensajes handles events, or before a callback
  // arrives. The QPointer then turns null, and both the loop and the callback stop before touching
  // a member.
  QPointer<TfrmEncargos_Gestion> yo(this);
  for (const QVariantList& p : pares) {
    // A sale with two lines for supplier 7, group 2 and one for supplier 7, group 3 gives two
    // pairs, hence two calls. The callback reloads only while Pedir is still shown; on another tab
    // there is nothing to do, since coming back to Pedir reads it again.
    Servicios().Compras.PedirProductosVenta(this, venta.toLongLong(), p[0].toLongLong(), p[1].toLongLong(),
                                            [yo] { if (yo && yo->PestanaActiva() == Pedir) yo->Cargar(); });
    DejarPasarMensajes();
    if (!yo) return;
  }
}

void TfrmEncargos_Gestion::btnPedirTodosClick() {
  // Only the supplier is taken from the row: the sale it belongs to does not limit what is
  // ordered.
  const QVariant proveedor = Valor("VPR_PRV_ID");
  if (proveedor.isNull() || !Servicios().Compras.PedirProductosPendientes) return;
  if (!PuedeStock(_("No tiene permisos para hacer Pedidos"))) return;
  // Every shop's live followed sales, whatever the filter shows.
  const auto grupos = Consultar(
      QStringLiteral("SELECT DISTINCT E.VPR_PRG_ID FROM AX_ENCARGOS_LINEAS E JOIN VT_VENTAS V ON V.ID = E.VTA_ID "
                     "WHERE V.VTA_OCULTO = 0 AND V.VTA_VENTA = 1 AND COALESCE(V.VTA_ENCARGO_NO_SEGUIMIENTO, 0) = 0 "
                     "AND E.ESTADO = 0 AND E.VPR_PRV_ID = ?"),
      {proveedor});
  QPointer<TfrmEncargos_Gestion> yo(this);
  for (const QVariantList& g : grupos) {
    Servicios().Compras.PedirProductosPendientes(this, proveedor.toLongLong(), g[0].toLongLong(),
                                                 [yo] { if (yo && yo->PestanaActiva() == Pedir) yo->Cargar(); });
    DejarPasarMensajes();
    if (!yo) return;
  }
}

// The current shop sends the job's goods to the sale's shop.
void TfrmEncargos_Gestion::btnTransferenciaClick() {
  const QVariant venta = Valor("VTA_ID");
  if (venta.isNull() || !Servicios().Productos.TransferirEncargo) return;
  if (!PuedeStock(_("No tiene permisos para hacer Transferencias"))) return;
  QPointer<TfrmEncargos_Gestion> yo(this);
  Servicios().Productos.TransferirEncargo(this, venta.toLongLong(),
                                          [yo] { if (yo && yo->PestanaActiva() == Pedir) yo->Cargar(); });
}

// Every transfer that serves a line of the job's sale, one card after another.
void TfrmEncargos_Gestion::btnValidarClick() {
  const QVariant venta = Valor("VTA_ID");
  if (venta.isNull() || !HayFicha(QStringLiteral("TfrmProductos_Transferencias"))) return;
  const auto transferencias = Consultar(QStringLiteral("SELECT DISTINCT L.TLI_TRA_ID FROM PR_TRA_LINEAS L "
                                                       "JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.TLI_VPR_ID "
                                                       "WHERE P.VPR_VTA_ID = ?"),
                                        {venta});
  QPointer<TfrmEncargos_Gestion> yo(this);
  for (const QVariantList& t : transferencias) {
    TAperturaFicha f;
    f.propietario = this;
    f.id = t[0];
    // Unlike the callbacks of the order services, this one does not look at the tab: saving a
    // transfer rereads whichever list is on screen.
    f.alGuardar = [yo] { if (yo) yo->Cargar(); };
    AbrirFicha(QStringLiteral("TfrmProductos_Transferencias"), f);
    DejarPasarMensajes();
    if (!yo) return;
  }
}

void TfrmEncargos_Gestion::btnRecibirClick() {
  const QVariant venta = Valor("VTA_ID");
  if (venta.isNull() || !Servicios().Compras.RecibirPedido) return;
  if (!PuedeStock(_("No tiene permisos para hacer Albaranes"))) return;
  // The orders of the sale's lines that are still waiting: a received order gives an empty note.
  const auto pedidos = Consultar(QStringLiteral("SELECT DISTINCT PLI_PED_ID FROM AX_ENCARGOS_LINEAS "
                                                "WHERE VTA_ID = ? AND ESTADO = 1"),
                                 {venta});
  QPointer<TfrmEncargos_Gestion> yo(this);
  for (const QVariantList& p : pedidos) {
    Servicios().Compras.RecibirPedido(this, p[0].toLongLong(),
                                      [yo] { if (yo && yo->PestanaActiva() == Recibir) yo->Cargar(); });
    DejarPasarMensajes();
    if (!yo) return;
  }
}

void TfrmEncargos_Gestion::btnRecibirTodosClick() {
  const QVariant proveedor = Valor("VPR_PRV_ID");
  if (proveedor.isNull() || !Servicios().Compras.RecibirPedidosPendientes) return;
  if (!PuedeStock(_("No tiene permisos para hacer Albaranes"))) return;
  // The product group comes from the order line, not from the sale line as in btnPedirTodosClick,
  // so the pending lines are joined to their order lines through PLI_ID.
  const auto grupos = Consultar(QStringLiteral("SELECT DISTINCT L.PLI_PRG_ID FROM AX_ENCARGOS_LINEAS E "
                                               "JOIN CO_PED_LINEAS L ON L.PLI_ID = E.PLI_ID "
                                               "WHERE E.ESTADO = 1 AND E.VPR_PRV_ID = ?"),
                                {proveedor});
  QPointer<TfrmEncargos_Gestion> yo(this);
  for (const QVariantList& g : grupos) {
    Servicios().Compras.RecibirPedidosPendientes(this, proveedor.toLongLong(), g[0].toLongLong(),
                                                 [yo] { if (yo && yo->PestanaActiva() == Recibir) yo->Cargar(); });
    DejarPasarMensajes();
    if (!yo) return;
  }
}

void TfrmEncargos_Gestion::btnEditar_PedidoClick() {
  // The row itself carries the order's key, so one card opens without a query. A row with no order
  // gives null and nothing happens.
  const QVariant pedido = Valor("PED_ID");
  if (pedido.isNull()) return;
  TAperturaFicha a;
  a.propietario = this;
  a.id = pedido;
  QPointer<TfrmEncargos_Gestion> yo(this);
  a.alGuardar = [yo] { if (yo) yo->Cargar(); };
  AbrirFicha(QStringLiteral("TfrmCompras_Pedidos"), a);
}

// Serves both delivery note buttons. It goes from the sale's product lines to their order lines
// and from there to the note lines, and DISTINCT makes a note holding three of those lines count
// once. Only returning goods asks for the stock permission; opening the cards does not. Neither
// branch passes a callback, so the list is not reread from here.
void TfrmEncargos_Gestion::AbrirAlbaranes(bool devolver) {
  const QVariant venta = Valor("VTA_ID");
  if (venta.isNull()) return;
  if (devolver && !Servicios().Compras.DevolverAlbaran) return;
  if (devolver && !PuedeStock(_("No tiene permisos para hacer Albaranes"))) return;
  const auto albaranes = Consultar(QStringLiteral("SELECT DISTINCT A.ALI_ALB_ID FROM VT_PRODUCTOS P "
                                                  "JOIN CO_PED_LINEAS L ON L.PLI_VPR_ID = P.ID_LINEA "
                                                  "JOIN CO_ALB_LINEAS A ON A.ALI_PLI_ID = L.PLI_ID "
                                                  "WHERE P.VPR_VTA_ID = ?"),
                                   {venta});
  if (albaranes.empty()) {
    MostrarAviso(devolver ? _("No hay ningún Albarán de Entrada de Productos para Devolver")
                          : _("Esta Venta no tiene ningún Albarán de Entrada de Productos"));
    return;
  }
  QPointer<TfrmEncargos_Gestion> yo(this);
  for (const QVariantList& a : albaranes) {
    if (devolver) {
      Servicios().Compras.DevolverAlbaran(this, a[0].toLongLong());
    } else {
      TAperturaFicha f;
      f.propietario = this;
      f.id = a[0];
      AbrirFicha(QStringLiteral("TfrmCompras_Albaran"), f);
    }
    DejarPasarMensajes();
    if (!yo) return;
  }
}

void TfrmEncargos_Gestion::btnEditar_AlbaranClick() { AbrirAlbaranes(false); }
void TfrmEncargos_Gestion::btnDevolverClick() { AbrirAlbaranes(true); }

// ---- marks

void TfrmEncargos_Gestion::btnProcesarClick() {
  if (PestanaActiva() != Taller || !cdsPte_Taller->Active() || cdsPte_Taller->IsEmpty()) return;
  std::vector<int> filas = gridPte_Taller->FilasSeleccionadas();
  if (filas.empty()) return;
  if (!PuedeMarcar()) return;
  if (!Confirmar(_("¿ Desea anotar esta/s Gafas como Procesadas ?"))) return;
  // Everything needed is copied out of the selected rows first. The questions asked in the loop
  // below let events run, so row numbers could stop matching the list before the last customer is
  // reached.
  struct TTrabajo { QVariant venta; qint64 optica; QString nombre, email; };
  std::vector<TTrabajo> trabajos;
  // Reads by row number, whereas Valor knows only the current row, so a multiple selection can be
  // gathered in one pass.
  auto valor = [this](int fila, const char* campo) {
    return cdsPte_Taller->ValueAt(fila, cdsPte_Taller->FieldByName(QString::fromLatin1(campo))->Index());
  };
  for (int f : filas)
    trabajos.push_back({valor(f, "VTA_ID"), valor(f, "ID_EMPRESA").toLongLong(), valor(f, "CLI_NOMBRE_COMPLETO").toString(),
                        valor(f, "CLI_EMAIL").toString().trimmed()});
  // The date is written before any mail is considered, so a job counts as processed even if the
  // user declines the notice or the sending fails. A failed mark ends the loop: with three sales
  // selected and the second failing, the first stays marked, the third is untouched, and the list
  // is still reread.
  for (const TTrabajo& t : trabajos) {
    if (!Marcar("VTA_ENCARGO_FECHA_PROCESADO = CURRENT_DATE", t.venta)) break;
    if (t.email.isEmpty()) continue;
    // The mail goes out with the account of the sale's own shop, also with "all shops" shown.
    const auto emp = Consultar(QStringLiteral("SELECT EMP_SMTP_SERVIDOR FROM AX_EMPRESAS WHERE ID = ?"), {t.optica});
    // A shop with no mail server set up, like a customer with no address, skips the notice without
    // a message; the mark remains.
    if (emp.empty() || emp[0][0].toString().trimmed().isEmpty()) continue;
    if (!Confirmar(_("¿ Desea notificar por e-Mail a ") + t.nombre + _(" que tiene listo su encargo ?"))) continue;
    try {
      TRelojEspera reloj;
      EnviarAvisoListo(t.optica, t.email, t.venta);
    } catch (const std::exception& e) {
      // That customer is told about; the others still get theirs.
      MostrarExcepcion(e);
    }
  }
  Cargar();
}

// Sends one customer the notice that the job is ready. Failures leave as exceptions, which
// btnProcesarClick catches for each customer. The indexes into e follow the SELECT: trade name,
// telephone, address, postcode and town.
void TfrmEncargos_Gestion::EnviarAvisoListo(qint64 optica, const QString& email, const QVariant& venta) {
  QString remitente, nombre;
  const TCuentaCorreo cuenta = CuentaCorreoOptica(optica, &remitente, &nombre);
  const auto emp = Consultar(QStringLiteral("SELECT EMP_NOMBRE_COMERCIAL, EMP_TELF_1, EMP_DIRECCION, EMP_CODIGO_POSTAL, "
                                            "EMP_POBLACION FROM AX_EMPRESAS WHERE ID = ?"),
                             {optica});
  if (emp.empty()) throw ECorreo(_("No se ha podido enviar el e-Mail."));
  const QVariantList& e = emp[0];
  TMensajeCorreo m;
  m.remitente = remitente;
  m.nombreRemitente = e[0].toString();
  m.para << email;
  m.asunto = _("Encargo disponible");
  // Joined with CRLF, the line ending of mail text. Postcode and town share the last line, and the
  // blank entries separate the greeting, the notice and the shop's details.
  m.cuerpo = QStringList{_("Querido Cliente"), QString(),
                         _("En cuanto lo desee puede pasar a recoger su Encargo, con nº de Ticket : ") + venta.toString(),
                         QString(), e[0].toString(), _("Teléfono : ") + e[1].toString(), e[2].toString(),
                         e[3].toString() + QLatin1Char(' ') + e[4].toString()}
                 .join(QStringLiteral("\r\n"));
  EnviarCorreo(cuenta, m);
}

void TfrmEncargos_Gestion::btnEntregarClick() {
  const QVariant venta = Valor("VTA_ID");
  if (venta.isNull() || PestanaActiva() != Entregar) return;
  if (!PuedeMarcar()) return;
  // The mark comes before the card is opened, so that a sale read from the server at that point
  // already has its delivery date. If writing fails, no card opens.
  if (!Marcar("VTA_ENCARGO_FECHA_ENTREGA = CURRENT_DATE", venta)) return;
  // No save callback is asked for, because the list is reread right below. The cast gives null
  // when no card came back, and the QPointer covers a card closed in the meantime.
  const QPointer<TfrmFicha> f = qobject_cast<TfrmFicha*>(AbrirVenta(venta, false, false));
  Cargar();
  // A card already open on the sale shows the date too, keeping what is being typed in it; its
  // next save leaves the date as written here.
  if (f && f->MuestraFilaGuardada(venta.toLongLong())) {
    // CURRENT_DATE was worked out by the server, so the date is read back from there instead of
    // taken from this computer's clock.
    const auto fecha = Consultar(QStringLiteral("SELECT VTA_ENCARGO_FECHA_ENTREGA FROM VT_VENTAS WHERE ID = ?"), {venta});
    if (!fecha.empty()) f->cdsDatos->TomarValoresGuardados({{QStringLiteral("VTA_ENCARGO_FECHA_ENTREGA"), fecha[0][0]}});
  }
}

void TfrmEncargos_Gestion::btnCobrarClick() {
  const QVariant venta = Valor("VTA_ID");
  if (venta.isNull() || PestanaActiva() != Cobrar) return;
  // Nothing is marked here: the payment is entered in the sale's card, whose save rereads the list
  // through the callback.
  AbrirVenta(venta, true, true);
}

void TfrmEncargos_Gestion::btnImposibleCobrarClick() {
  const QVariant venta = Valor("VTA_ID");
  if (venta.isNull() || PestanaActiva() != Cobrar) return;
  if (!PuedeMarcar()) return;
  if (!Confirmar(_("¿ Desea anotar este Encargo como imposible de cobrar ?"))) return;
  if (Marcar("VTA_IMPOSIBLE_COBRAR = 1", venta)) Cargar();
}

void TfrmEncargos_Gestion::btnNoSeguimientoClick() {
  const QVariant venta = Valor("VTA_ID");
  // The same limit as the button's visibility in MostrarBotones; the two must change together.
  if (venta.isNull() || PestanaActiva() > Taller) return;
  if (!PuedeMarcar()) return;
  if (!Confirmar(_("¿ Desea saltarse el seguimiento de Encargos pasando este Encargo directamente a pendiente de Entrega ?")))
    return;
  if (Marcar("VTA_ENCARGO_NO_SEGUIMIENTO = 1", venta)) Cargar();
}

void TfrmEncargos_Gestion::btnEditar_EncargoClick() {
  const QVariant venta = Valor("VTA_ID");
  if (venta.isNull()) return;
  AbrirVenta(venta, true, false);
}

// Opens a sale's card and returns it, or null when none opened. With refrescar, each save of the
// card rereads the board, if it still exists. With cobrar, the card's own new payment button is
// clicked for the user, but only when the card has it enabled; it is found by object name, so
// renaming it there would quietly end this step.
QWidget* TfrmEncargos_Gestion::AbrirVenta(const QVariant& venta, bool refrescar, bool cobrar) {
  TAperturaFicha a;
  a.propietario = this;
  a.id = venta;
  if (refrescar) {
    QPointer<TfrmEncargos_Gestion> yo(this);
    a.alGuardar = [yo] { if (yo) yo->Cargar(); };
  }
  QWidget* w = AbrirFicha(QStringLiteral("TfrmVentas"), a);
  if (!w || !cobrar) return w;
  if (auto* b = w->findChild<QToolButton*>(QStringLiteral("btnCobro_Nuevo")); b && b->isEnabled()) b->click();
  return w;
}

// ---- printing and export

void TfrmEncargos_Gestion::btnImprimirClick() {
  if (!btnImprimir->isVisible() || !btnImprimir->isEnabled()) return;
  const int t = PestanaActiva();
  TClientDataSet* ds = DatosActivos();
  if (!ds->Active()) return;
  try {
    TRelojEspera reloj;
    // Sorts the very dataset that the grid shows, by the listed fields in turn:
    // PRV_NOMBRE_COMERCIAL;VTA_FECHA goes by supplier and, within one, by date. Tabs with no sort
    // fields keep the order they have.
    if (*kPestanas[t].orden) ds->SetIndexFieldNames(QString::fromLatin1(kPestanas[t].orden));
    TfrxReport informe;
    // The report is handed plain pointers, so this vector owns the sources and keeps them alive
    // while the report is prepared.
    std::vector<std::unique_ptr<TfrxClientDataSetSource>> fuentes;
    // Every list is offered to the templates; only the tab shown holds rows.
    for (TClientDataSet* d : datos_) {
      fuentes.push_back(std::make_unique<TfrxClientDataSetSource>(d->objectName(), d));
      informe.RegistrarDatos(fuentes.back().get());
    }
    informe.CargarPlantilla(CarpetaInformes() + QLatin1Char('/') + QString::fromLatin1(kPestanas[t].plantilla));
    informe.SetVariable(QStringLiteral("Empresa"), cmbOptica->currentText());
    // A hook already installed for all reports takes precedence; otherwise this report translates
    // its views itself. It has to be set before Preparar builds the pages.
    if (!GanchosInforme().antesDeImprimir) informe.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
    TfrxPreview::Mostrar(informe.Preparar(), windowTitle(), this);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void TfrmEncargos_Gestion::btnExcelClick() {
  if (!btnExcel->isEnabled()) return;
  QFileDialog dlg(this, _("Exportar a Archivo"));
  dlg.setObjectName(QStringLiteral("dlgExcel"));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setDefaultSuffix(QStringLiteral("csv"));
  dlg.setNameFilters({_("Valores separados por coma (.csv)") + QStringLiteral(" (*.csv)")});
  if (EjecutarModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  QString fichero = dlg.selectedFiles().first();
  // The dialog's default suffix is added only to a name that has none, so one typed as lista.txt
  // would keep its ending; here it becomes lista.txt.csv.
  if (!fichero.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) fichero += QStringLiteral(".csv");
  if (Grid(PestanaActiva())->Exportar(fichero, DatosActivos()->objectName())) MostrarInformacion(_("Exportación finalizada"));
}

// Runs once per window, however often a close is requested. Lists that are closed need nothing,
// since Cargar stored their columns when it closed them.
void TfrmEncargos_Gestion::GuardarLayouts() {
  if (layoutsGuardados_) return;
  layoutsGuardados_ = true;
  QSettings s(QStringLiteral("Brivo"), QStringLiteral("Mirandel"));
  for (size_t i = 0; i < datos_.size(); ++i)
    if (datos_[i]->Active()) grids_[i]->GuardarLayout(s, QString::fromLatin1(kPestanas[i].layout));
}

void TfrmEncargos_Gestion::closeEvent(QCloseEvent* e) {
  // Must come before the datasets are closed below, because GuardarLayouts passes over any that
  // are not active.
  GuardarLayouts();
  TfrmGestion::closeEvent(e);
  for (TClientDataSet* d : datos_) d->Close();
}
