/*
 * Handles product requests between shops: a dialog that confirms and creates one, a list that
 * moves them through their states, and a card that edits one. In the list, two radio groups give
 * direction and state; with the shop in the combo they fill the query's parameters and decide,
 * through Solicitudes::Botones, which actions are offered. A step or deletion is sent with the
 * shop and state on display, and the list is read again whether or not it took effect. A timer
 * polls a stored procedure for newly arrived requests. On the card, changing one of the step dates
 * also records the current employee.
 */
#include "products/Productos_Solicitudes.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "products/Productos_Transferencias_Reglas.h"

namespace {
// Reads the bytes as Latin-1, so it suits plain ASCII names and SQL; texts with accents go through
// _() instead.
QString S(const char* t) { return QString::fromLatin1(t); }
QString Conexion() { return S(TdmData::NombreConexion); }
}  // namespace

// --- the request dialog ------------------------------------------------------------------------

TfrmSolicitud_Confirmar::TfrmSolicitud_Confirmar(QWidget* owner) : QDialog(owner) {
  setObjectName(S("frmSolicitud_Confirmar"));
  setWindowTitle(_("Confirmación"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(new QLabel(_("¿ Desea realizar esta Solicitud de Productos ?"), this));
  auto* f = new QFormLayout;
  l->addLayout(f);
  lblProducto = new QLabel(this);
  lblProducto->setObjectName(S("lblProducto"));
  lblOptica = new QLabel(this);
  lblOptica->setObjectName(S("lblOptica"));
  txtUnidades = new QLineEdit(QStringLiteral("1"), this);
  txtUnidades->setObjectName(S("txtUnidades"));
  // Lets 0 be typed, and an emptied box is possible while editing; the real limits are checked in
  // btnSiClick.
  txtUnidades->setValidator(new QIntValidator(0, 999999, txtUnidades));
  f->addRow(_("Producto"), lblProducto);
  f->addRow(_("Óptica"), lblOptica);
  f->addRow(_("Unidades"), txtUnidades);
  auto* b = new QHBoxLayout;
  l->addLayout(b);
  btnSi = new QPushButton(_("Si"), this);
  btnSi->setObjectName(S("btnSi"));
  btnSi->setDefault(true);
  btnNo = new QPushButton(_("No"), this);
  btnNo->setObjectName(S("btnNo"));
  b->addStretch(1);
  b->addWidget(btnSi);
  b->addWidget(btnNo);
  // Goes through btnSiClick rather than straight to accept, so this button closes the dialog only
  // with a valid number of units.
  connect(btnSi, &QPushButton::clicked, this, [this] { btnSiClick(); });
  connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);
}

// Empty or unreadable text gives 0, which btnSiClick refuses as less than one unit.
int TfrmSolicitud_Confirmar::Unidades() const { return txtUnidades->text().trimmed().toInt(); }

// With Disponibles at 3, an empty box or 0 is put back to 1, 5 is lowered to 3, and in both cases
// the dialog stays open for a new confirmation; 2 is accepted.
void TfrmSolicitud_Confirmar::btnSiClick() {
  if (Unidades() < 1) {
    MostrarAviso(_("Debe especificar al menos una Unidad"));
    txtUnidades->setText(QStringLiteral("1"));
    txtUnidades->setFocus();
    return;
  }
  if (Unidades() > Disponibles) {
    MostrarAviso(_("No puede especificar más Productos de los disponibles"));
    txtUnidades->setText(QString::number(Disponibles));
    txtUnidades->setFocus();
    return;
  }
  accept();
}

// Returns 0 when no request is made, otherwise what Solicitudes::Crear returns. disponibles is the
// caller's figure and is not read again here.
qint64 TfrmSolicitud_Confirmar::CreateSolicitud(QWidget* owner, qint64 producto, const QString& nombreProducto,
                                                qint64 optica, const QString& nombreOptica, int disponibles) {
  // A missing product or shop ends silently; the two refusals that follow tell the user why.
  if (producto == 0 || optica == 0) return 0;
  if (optica == IdOptica) {
    MostrarAviso(_("No puede solicitar Productos a su propia Óptica"));
    return 0;
  }
  if (disponibles < 1) {
    MostrarAviso(_("No hay unidades disponibles de este Producto en la Óptica ") + nombreOptica);
    return 0;
  }
  TfrmSolicitud_Confirmar d(owner);
  // Must be set before the dialog runs, because btnSiClick compares the units with it.
  d.Disponibles = disponibles;
  d.lblProducto->setText(nombreProducto);
  d.lblOptica->setText(nombreOptica);
  if (EjecutarModal(&d) != QDialog::Accepted) return 0;
  // The order of the shops matters: first the one asked for the product, then this workstation's
  // own, which is asking.
  return Solicitudes::Crear(Conexion(), producto, d.Unidades(), optica, IdOptica, IdEmpleado);
}

// --- the list ----------------------------------------------------------------------------------

TfrmSolicitudes_Gestion::TfrmSolicitudes_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(S("frmSolicitudes_Gestion"));
  setWindowTitle(_("Gestión de Solicitudes de Productos entre Ópticas"));
  cdsDatos->SetCommandText(Solicitudes::ConsultaLista());
  ClaseFicha = TfrmFicha::Apertura<TfrmSolicitudes>();
  CampoDescripcion = S("PRD_NOMBRE");
  TablaHistorico = 55;

  auto* fila = new QHBoxLayout;
  auto radio = [&](QRadioButton*& r, const char* nombre, const QString& texto, QButtonGroup* g) {
    r = new QRadioButton(texto, this);
    r->setObjectName(S(nombre));
    g->addButton(r);
    fila->addWidget(r);
  };
  // Two groups keep the choices independent. Radio buttons of one parent exclude each other by
  // default, so without them picking a state would clear the direction.
  auto* direccion = new QButtonGroup(this);
  auto* estado = new QButtonGroup(this);
  radio(rbPropias, "rbPropias", _("  Solicitudes Propias"), direccion);
  radio(rbExternas, "rbExternas", _("  Peticiones Externas"), direccion);
  fila->addSpacing(20);
  radio(rbSolicitado, "rbSolicitado", _("Solicitado"), estado);
  radio(rbAprobado, "rbAprobado", _("Aprobado"), estado);
  radio(rbEntregado, "rbEntregado", _("Entregado"), estado);
  radio(rbDenegado, "rbDenegado", _("Denegado"), estado);
  fila->addStretch(1);
  // Checked before the signals are connected, so the defaults do not trigger a read while the
  // window is still being built.
  rbExternas->setChecked(true);
  rbSolicitado->setChecked(true);
  if (auto* l = qobject_cast<QVBoxLayout*>(layout())) l->insertLayout(1, fila);
  for (QButtonGroup* g : {direccion, estado})
    connect(g, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
      // A change toggles two buttons, the one released and the one pressed; reacting to the
      // pressed one gives a single read.
      if (on) EjecutarProtegido([this] { ActualizarVista(); });
    });

  auto accion = [&](QToolButton*& b, const char* nombre, const QString& texto) {
    b = new QToolButton(ToolBar1);
    b->setObjectName(S(nombre));
    b->setText(texto);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto* l = static_cast<QHBoxLayout*>(ToolBar1->layout());
    // Each button goes in right after btnExcel and pushes the earlier ones along, so they are
    // created in reverse: the bar shows Aprobar, Entregar, Denegar.
    l->insertWidget(l->indexOf(btnExcel) + 1, b);
  };
  accion(btnDenegar, "btnDenegar", _("Denegar Solicitud"));
  accion(btnEntregar, "btnEntregar", _("Entregar Producto"));
  accion(btnAprobar, "btnAprobar", _("Aprobar Solicitud"));
  // An exception must not escape from a Qt slot, so each handler runs inside EjecutarProtegido.
  connect(btnAprobar, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnAprobarClick(); }); });
  connect(btnEntregar, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnEntregarClick(); }); });
  connect(btnDenegar, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnDenegarClick(); }); });

  buscarAvisos = new QTimer(this);
  buscarAvisos->setObjectName(S("buscarAvisos"));
  // Ten minutes in milliseconds. The timer is started at the end of FormCreate, not here.
  buscarAvisos->setInterval(600000);
  // What the poll throws is shown at this boundary; the timer goes on.
  connect(buscarAvisos, &QTimer::timeout, this, [this] { EjecutarProtegido([this] { BuscarAvisos(); }); });
}

void TfrmSolicitudes_Gestion::FormCreate() {
  // This list does not create requests, which come from CreateSolicitud, so the insert actions are
  // hidden together with selecting and printing.
  btnAlta->setVisible(false);
  mnuInsertar->setVisible(false);
  btnSeleccionar->setVisible(false);
  mnuSeleccionar->setVisible(false);
  btnImprimir->setVisible(false);
  // Set before the base FormCreate so the query already has values there. The workstation's own
  // shop serves until ActualizarVista puts in the combo's.
  cdsDatos->ParamByName(S("EMP_ID")).SetValue(IdOptica);
  cdsDatos->ParamByName(S("ESTADO")).SetValue(Estado());
  cdsDatos->ParamByName(S("DIR")).SetValue(Direccion() == Solicitudes::TDireccion::Propias ? 1 : 2);
  TfrmGestion::FormCreate();
  ActualizarVista();
  // What is there now is known; the timer tells what arrives afterwards.
  try {
    // The false keeps Qt from opening a closed connection. The row fetched is discarded, and any
    // exception is swallowed so that a failed notice check does not stop the window from opening.
    QSqlQuery q(QSqlDatabase::database(Conexion(), false));
    if (q.exec(S("EXECUTE PROCEDURE SOL_AvisoNuevas"))) q.next();
  } catch (...) {
  }
  buscarAvisos->start();
}

Solicitudes::TDireccion TfrmSolicitudes_Gestion::Direccion() const {
  return rbPropias->isChecked() ? Solicitudes::TDireccion::Propias : Solicitudes::TDireccion::Externas;
}

// Numbers the states 1 to 4 in the order of the buttons; 1, Solicitado, is also the answer when
// none of the other three is checked.
int TfrmSolicitudes_Gestion::Estado() const {
  return rbAprobado->isChecked() ? 2 : rbEntregado->isChecked() ? 3 : rbDenegado->isChecked() ? 4 : 1;
}

// A combo with no selection, or an entry without data, gives -1, kept distinct from a key of 0.
qint64 TfrmSolicitudes_Gestion::OpticaLista() const {
  const QVariant v = cmbOptica->currentData();
  return v.isNull() ? -1 : v.toLongLong();
}

// Tells whether this workstation may act for the shop chosen in the combo; Botones takes the
// answer as one of its conditions.
bool TfrmSolicitudes_Gestion::Actua() const {
  return Transferencias::Actua({IdOptica, IdUbicacion, IdRubOptica}, OpticaLista());
}

void TfrmSolicitudes_Gestion::cmbOpticaChange() { ActualizarVista(); }

// Reads the list again for the current direction, state and shop, then adapts columns, filters and
// buttons. The changes of radio or combo, the steps, the deletions and the notices all end here.
void TfrmSolicitudes_Gestion::ActualizarVista() {
  {
    // Lives for the inner block alone, so it ends once the rows are read and the cursor restored.
    TRelojEspera reloj;
    // Taken before Close, while there is still a current row. A request that has just changed
    // state is no longer in the new result, and Locate then simply does not find it.
    const QVariant clave = ClaveActual();
    cdsDatos->Close();
    cdsDatos->ParamByName(S("EMP_ID")).SetValue(OpticaLista());
    cdsDatos->ParamByName(S("ESTADO")).SetValue(Estado());
    // The query expects 1 for the shop's own requests and 2 for those received from others.
    cdsDatos->ParamByName(S("DIR")).SetValue(Direccion() == Solicitudes::TDireccion::Propias ? 1 : 2);
    cdsDatos->Open();
    if (!clave.isNull()) cdsDatos->Locate(S("SOL_ID"), clave);
  }
  static const std::pair<const char*, const char*> kTitulos[] = {
      {"PRD_NOMBRE", "Producto"},           {"SOL_UNIDADES", "Unidades"},       {"EMP_ORIGEN", "Óptica Origen"},
      {"EMP_DESTINO", "Óptica Destino"},    {"SOL_SOLICITADO_FECHA", "F. Solicitud"}, {"EPL_SOLICITADO", "E. Solicitud"},
      {"SOL_APROBADO_FECHA", "F. Aprobado"}, {"EPL_APROBADO", "E. Aprobado"},   {"SOL_ENTREGADO_FECHA", "F. Entregado"},
      {"EPL_ENTREGADO", "E. Entregado"},    {"SOL_DENEGADO_FECHA", "F. Denegado"}, {"EPL_DENEGADO", "E. Denegado"}};
  // The fields of every state stay columns of the grid; the state shows its own.
  const QStringList visibles = Solicitudes::Columnas(Direccion(), Estado());
  // Hidden from the user but still in the dataset, where Locate above needs SOL_ID.
  for (const char* c : {"SOL_ID", "SOL_ESTADO", "SOL_EMP_ID_ORIGEN", "SOL_EMP_ID_DESTINO"})
    if (TField* f = cdsDatos->FindField(S(c))) f->SetVisible(false);
  for (const auto& [c, t] : kTitulos)
    if (TField* f = cdsDatos->FindField(S(c))) {
      f->SetDisplayLabel(_(t));
      if (f->FieldName().endsWith(QLatin1String("_FECHA"))) f->SetDisplayFormat(S("dd/mm/yyyy"));
      // Decided for each titled column at every read, shown as well as hidden, because the
      // previous state may have hidden one that this state needs.
      gridResultats->MostrarColumna(f->FieldName(), visibles.contains(f->FieldName(), Qt::CaseInsensitive));
    }
  AplicarFiltros();
  // Comes last because the buttons depend on the number of rows just read.
  ActivarAcciones();
}

// Rights act in two ways: without the right to delete, the delete button and its menu entry
// disappear, whereas without the right to modify the step buttons stay visible but disabled.
void TfrmSolicitudes_Gestion::ActivarAcciones() {
  const bool filas = cdsDatos->Active() && cdsDatos->RecordCount() > 0;
  const Solicitudes::TBotones b = Solicitudes::Botones(Direccion(), Estado(), Actua(), filas);
  const TDerechos d = ObtenerDerechos();
  btnEliminar->setVisible(b.eliminar.visible && d.Eliminar);
  btnEliminar->setEnabled(b.eliminar.activo);
  mnuEliminar->setVisible(b.eliminar.visible && d.Eliminar);
  const std::pair<QToolButton*, Solicitudes::TBoton> pasos[] = {
      {btnAprobar, b.aprobar}, {btnEntregar, b.entregar}, {btnDenegar, b.denegar}};
  for (const auto& [boton, regla] : pasos) {
    boton->setVisible(regla.visible);
    boton->setEnabled(regla.activo && d.Modificar);
  }
}

// Common path of the three steps. The rule and the right are evaluated again here, so a step does
// not rely on the button's enabled look being up to date.
void TfrmSolicitudes_Gestion::Ejecutar(Solicitudes::TPaso paso) {
  const Solicitudes::TBotones b = Solicitudes::Botones(Direccion(), Estado(), Actua(), cdsDatos->RecordCount() > 0);
  // Any step other than Aprobar or Entregar is treated as a denial, here and in the question
  // below.
  const Solicitudes::TBoton regla = paso == Solicitudes::TPaso::Aprobar    ? b.aprobar
                                    : paso == Solicitudes::TPaso::Entregar ? b.entregar
                                                                           : b.denegar;
  if (!regla.activo || !ObtenerDerechos().Modificar) return;
  // Taken before the question, so the request acted on is the one asked about even if the list is
  // read again meanwhile.
  const QVariant id = ClaveActual();
  if (id.isNull() || id.toLongLong() == 0) return;
  const QString pregunta = paso == Solicitudes::TPaso::Aprobar    ? _("¿ Desea Aprobar esta Solicitud ?")
                           : paso == Solicitudes::TPaso::Entregar ? _("¿ Desea anotar esta Solicitud como Entregada ?")
                                                                  : _("¿ Desea denegar esta Solicitud ?");
  if (!Confirmar(pregunta)) return;
  // Sends the state shown along with the key. If another workstation has already denied a request
  // listed here as Solicitado, the step can be refused and hecho comes back false.
  const bool hecho = Solicitudes::Paso(Conexion(), paso, id.toLongLong(), OpticaLista(), Estado(), IdEmpleado);
  // The list is refreshed before the notice, whose text says the list is shown as it is now.
  ActualizarVista();
  if (!hecho) MostrarAviso(_("La Solicitud ha cambiado desde otro puesto: se muestra la lista como está ahora"));
}

// Follows the pattern of Ejecutar, with one more condition: the delete button itself must be
// available.
void TfrmSolicitudes_Gestion::btnEliminarClick() {
  const Solicitudes::TBotones b = Solicitudes::Botones(Direccion(), Estado(), Actua(), cdsDatos->RecordCount() > 0);
  if (!b.eliminar.activo || !Disponible(btnEliminar)) return;
  const QVariant id = ClaveActual();
  if (id.isNull()) return;
  if (!Confirmar(_("¿ Desea borrar esta Solicitud ?"))) return;
  const bool hecho = Solicitudes::Borrar(Conexion(), id.toLongLong(), OpticaLista(), Estado());
  ActualizarVista();
  if (!hecho) MostrarAviso(_("La Solicitud ha cambiado desde otro puesto: se muestra la lista como está ahora"));
}

// Run by the timer. An error is thrown and shown by the slot's wrapper, and the timer, not yet
// stopped at that point, keeps its rhythm.
void TfrmSolicitudes_Gestion::BuscarAvisos() {
  // Keeps a second call from entering while a notice is still waiting for its answer.
  if (avisando_) return;
  QSqlQuery q(QSqlDatabase::database(Conexion(), false));
  if (!q.exec(S("EXECUTE PROCEDURE SOL_AvisoNuevas")) || !q.next()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // A 0 from the procedure means something new has arrived; any other value ends the poll quietly.
  if (q.value(0).toInt() != 0) return;
  // The notice waits for its answer before the next poll: notices never stack.
  avisando_ = true;
  buscarAvisos->stop();
  // Restores the flag and the timer from its destructor, so polling resumes even if the notice or
  // the refresh throws. Since start() begins a full interval, the next poll comes ten minutes
  // after this call ends.
  struct TReanudar {
    TfrmSolicitudes_Gestion* l;
    ~TReanudar() {
      l->avisando_ = false;
      l->buscarAvisos->start();
    }
  } reanudar{this};
  MostrarAviso(_("ATENCIÓN !!! Se ha recibido una nueva Solicitud de Producto"));
  // A new request belongs among the external ones in state 1; with any other view on screen there
  // is nothing to refresh.
  if (Direccion() == Solicitudes::TDireccion::Externas && Estado() == 1) ActualizarVista();
}

// --- the card ----------------------------------------------------------------------------------

TfrmSolicitudes::TfrmSolicitudes(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmSolicitudes"));
  setWindowTitle(_("Solicitud de Producto entre Ópticas"));
  TablaHistorico = 55;
  cdsDatos->SetCommandText(S(
      "SELECT S.*, CAST(P.PRD_NOMBRE AS VARCHAR(100)) AS PRD_NOMBRE, O.EMP_NOMBRE_COMERCIAL AS EMP_ORIGEN, "
      "D.EMP_NOMBRE_COMERCIAL AS EMP_DESTINO FROM PR_SOLICITUDES S LEFT JOIN PR_PRODUCTOS P ON P.ID = S.SOL_PRD_ID "
      "LEFT JOIN AX_EMPRESAS O ON O.ID = S.SOL_EMP_ID_ORIGEN LEFT JOIN AX_EMPRESAS D ON D.ID = S.SOL_EMP_ID_DESTINO "
      "WHERE S.SOL_ID = :ID"));
  // The query joins product and shop names, so the table and key to write must be named: changes
  // go to PR_SOLICITUDES by SOL_ID.
  cdsDatos->SetUpdateTableName(S("PR_SOLICITUDES"));
  cdsDatos->SetKeyFields(S("SOL_ID"));
  auto* l = new QGridLayout(Cuerpo());
  int fila = 0;
  auto par = [&](const QString& t, QWidget* w) {
    l->addWidget(new QLabel(t, Cuerpo()), fila, 0);
    // The row advances here, after label and control have both used it, so the par calls below set
    // the order on screen.
    l->addWidget(w, fila++, 1);
  };
  txtProducto = CrearControl<TWzEditAvancat>(Cuerpo(), "txtProducto", dsDatos, S("PRD_NOMBRE"));
  txtOrigen = CrearControl<TWzEditAvancat>(Cuerpo(), "txtOrigen", dsDatos, S("EMP_ORIGEN"));
  txtDestino = CrearControl<TWzEditAvancat>(Cuerpo(), "txtDestino", dsDatos, S("EMP_DESTINO"));
  // These names come from joined tables, not from the request, so they are shown without being
  // editable or reachable with Tab.
  for (TWzEditAvancat* e : {txtProducto, txtOrigen, txtDestino}) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
  }
  txtUnidades = CrearControl<TWzEditAvancat>(Cuerpo(), "txtUnidades", dsDatos, S("SOL_UNIDADES"));
  datSolicitado = CrearControl<TWzDataAvancat>(Cuerpo(), "datSolicitado", dsDatos, S("SOL_SOLICITADO_FECHA"));
  datAprobado = CrearControl<TWzDataAvancat>(Cuerpo(), "datAprobado", dsDatos, S("SOL_APROBADO_FECHA"));
  datEntregado = CrearControl<TWzDataAvancat>(Cuerpo(), "datEntregado", dsDatos, S("SOL_ENTREGADO_FECHA"));
  datDenegado = CrearControl<TWzDataAvancat>(Cuerpo(), "datDenegado", dsDatos, S("SOL_DENEGADO_FECHA"));
  memObservaciones = CrearControl<TWzMemoAvancat>(Cuerpo(), "memObservaciones", dsDatos, S("SOL_OBSERVACIONES"));
  par(_("Producto"), txtProducto);
  par(_("Óptica Origen"), txtOrigen);
  par(_("Óptica Destino"), txtDestino);
  par(_("Unidades"), txtUnidades);
  par(_("F. Solicitud"), datSolicitado);
  par(_("F. Aprobado"), datAprobado);
  par(_("F. Entregado"), datEntregado);
  par(_("F. Denegado"), datDenegado);
  par(_("Observaciones"), memObservaciones);
  resize(520, 420);
}

void TfrmSolicitudes::FormCreate() {
  TfrmFicha::FormCreate();
  // Requests are created by CreateSolicitud and deleted from the list, so the card offers neither.
  btnNou->hide();
  btnBorrar->hide();
}

// Adjusts the controls to the rights and to the row shown, and links each date to its employee
// field.
void TfrmSolicitudes::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  // FieldByName below needs an open dataset.
  if (!cdsDatos->Active()) return;
  const bool modificar = Derechos.Modificar;
  // The steps of the asked shop are dated only at a workstation that acts for it.
  TField* origen = cdsDatos->FieldByName(S("SOL_EMP_ID_ORIGEN"));
  // A row without an origin shop is tested as shop 0.
  const bool pedida = Transferencias::Actua({IdOptica, IdUbicacion, IdRubOptica}, origen->IsNull() ? 0 : origen->AsLargeInt());
  txtUnidades->setReadOnly(!modificar);
  datSolicitado->setEnabled(modificar);
  // At the asking shop, a user allowed to modify can change the units, the request date and the
  // remarks, but not these three dates.
  for (TWzDataAvancat* d : {datAprobado, datEntregado, datDenegado}) d->setEnabled(modificar && pedida);
  memObservaciones->setReadOnly(!modificar);
  for (const char* p : {"SOLICITADO", "APROBADO", "ENTREGADO", "DENEGADO"}) {
    const QString empleado = QStringLiteral("SOL_%1_EPL_ID").arg(S(p));
    // Changing SOL_APROBADO_FECHA, for example, puts IdEmpleado in SOL_APROBADO_EPL_ID. The
    // handler is assigned, so repeated refreshes replace it instead of piling up, and it captures
    // the field's name and looks the field up when it fires.
    cdsDatos->FieldByName(QStringLiteral("SOL_%1_FECHA").arg(S(p)))->OnChange = [this, empleado](TField&) {
      cdsDatos->FieldByName(empleado)->SetValue(IdEmpleado);
    };
  }
}

bool TfrmSolicitudes::Guardar(bool preguntar) {
  // Asked before the base saves, since afterwards there would be no pending changes left to
  // detect.
  const bool habia = HayCambios();
  if (!TfrmFicha::Guardar(preguntar)) return false;
  // The state follows the dates in the database: the row is read again.
  if (habia && Clave() > 0) {
    // The key is kept in a local because it has to survive the Close that follows.
    const qint64 id = Clave();
    cdsDatos->Close();
    cdsDatos->ParamByName(S("ID")).SetValue(id);
    cdsDatos->Open();
  }
  return true;
}
