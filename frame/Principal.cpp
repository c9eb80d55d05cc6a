/*
 * Runs the main MDI window: its menus, the employee login, the rights of the last executed action,
 * the database language and the shutdown. An action connected through ConectarAccion first stores
 * its rights in derechos_ and then runs its handler, so windows opened by that handler obtain them
 * from the two global providers. The ways out offered here, from the menu, the close button, a
 * failed login or a restart, lead to CerrarAplicacion. Work outside the window is reached through
 * function hooks such as AbrirSeguimientoEncargos, which are tested before use because they may be
 * empty.
 */
#include "frame/Principal.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QSqlQuery>
#include <QToolBar>

#include "frame/Bloqueo.h"
#include "frame/Conexion.h"
#include "frame/Empleado_Validar.h"
#include "frame/Contrasenas.h"
#include "frame/Data.h"
#include "frame/Globales.h"
#include "frame/IniFile.h"
#include "frame/Rutines.h"
#include "frame/Traduccion.h"
#include "platform/Procesos.h"

TfrmPrincipal* frmPrincipal = nullptr;

TfrmPrincipal::TfrmPrincipal(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmPrincipal"));
  frmPrincipal = this;
  // Cards take the rights pending for them, else those of the last executed action; lists and
  // line editors that no window owns take the action's.
  ProveedorDerechosFicha() = [this] {
    TDerechos d;
    if (TomarDerechosFicha(&d)) return d;
    return derechos_.Obtener();
  };
  // Unlike the card provider, this one does not consume the pending rights; it just reads those of
  // the last action.
  ProveedorDerechosAccion() = [this] { return derechos_.Obtener(); };
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("MDIArea"));
  setCentralWidget(mdi_);
  setWindowTitle(QStringLiteral("Brivo Mirandel %1.%2 - %3").arg(VersionMayor).arg(VersionMenor).arg(NombreOptica));
  barra_ = addToolBar(QStringLiteral("Principal"));
  barra_->setObjectName(QStringLiteral("ToolBarPrincipal"));
  CrearMenus();
  bloqueo_ = new TBloqueo(MinutosBloqueo, this);
  bloqueo_->Login = [] { return TfrmEmpleadoValidar::Validar(); };
  bloqueo_->LoginAbierto = [] { return TfrmEmpleadoValidar::Abierto(); };
  // Closes without the question that Salir asks, so the user cannot stay by declining it.
  bloqueo_->AlFallar = [this] { CerrarAplicacion(false); };
  // Starts the same executable as a separate process; CambiarIdioma calls it after the shutdown
  // has closed the connections.
  Reiniciar = [] {
    Plataforma::IniciarPrograma(QCoreApplication::applicationFilePath(), {}, Plataforma::CarpetaPrograma(),
                                Plataforma::ModoVentana::Maximizada);
  };
}

TfrmPrincipal::~TfrmPrincipal() {
  // A window created later takes over the global pointer and the providers; the older one must
  // then leave them alone when it is destroyed.
  if (frmPrincipal == this) {
    frmPrincipal = nullptr;
    ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };
    ProveedorDerechosAccion() = [] { return TDerechos::Todos(); };
  }
}

// The outcome is left in LoginCorrecto; a failed login does not close the window here, unlike in
// mnuCambiarUsuarioClick.
void TfrmPrincipal::FormCreate() {
  LoginCorrecto = true;
  if (!TfrmEmpleadoValidar::Validar()) LoginCorrecto = false;
}

QList<QAction*> TfrmPrincipal::MenuPrincipal() const { return menuBar()->actions(); }

void TfrmPrincipal::AppEventsActionExecute(QAction* accion) {
  // Rights are looked up by object name, so an action needs its name before it is triggered. A
  // null action keeps the rights captured earlier.
  if (accion) derechos_.Capturar(accion->objectName());
}

void TfrmPrincipal::ConectarAccion(QAction* accion, std::function<void()> manejador) {
  connect(accion, &QAction::triggered, this, [this, accion, manejador] {
    // Must come before the handler: the other way round, windows it opens would get the rights of
    // the previous action. It also runs when the handler is empty.
    AppEventsActionExecute(accion);
    if (manejador) manejador();
  });
}

void TfrmPrincipal::ObtenerDerechos(bool& Consultar, bool& Modificar, bool& Alta, bool& Eliminar, bool& Imprimir,
                                    bool& CambioOptica) {
  const TDerechos d = derechos_.Obtener();
  Consultar = d.Consultar;
  Modificar = d.Modificar;
  Alta = d.Alta;
  Eliminar = d.Eliminar;
  Imprimir = d.Imprimir;
  CambioOptica = d.CambioOptica;
}

void TfrmPrincipal::ForzarDerechos(bool Consultar, bool Modificar, bool Alta, bool Eliminar, bool Imprimir, bool CambioOptica) {
  derechos_.Forzar({Consultar, Modificar, Alta, Eliminar, Imprimir, CambioOptica});
}

void TfrmPrincipal::mnuCambiarUsuarioClick() {
  // A failed or cancelled validation ends the program instead of going back to the previous user.
  if (!TfrmEmpleadoValidar::Validar()) {
    CerrarAplicacion(false);
    return;
  }
  if (AbrirAgendaSiHayCitas) AbrirAgendaSiHayCitas();
}

void TfrmPrincipal::CrearMenus() {
  QMenu* archivo = menuBar()->addMenu(_("&Utilidades"));
  QAction* cambiar = archivo->addAction(_("Cambiar de Usuario"));
  cambiar->setObjectName(QStringLiteral("mnuCambiarUsuario"));
  cambiar->setProperty("SinDerechos", true);
  cambiar->setShortcut(QKeySequence(Qt::Key_F8));
  // With the application-wide context F8 also works while another window of the program is active.
  cambiar->setShortcutContext(Qt::ApplicationShortcut);
  // Connected directly rather than through ConectarAccion, so this action does not replace the
  // rights captured last.
  connect(cambiar, &QAction::triggered, this, &TfrmPrincipal::mnuCambiarUsuarioClick);
  QAction* boton = barra_->addAction(_("Cambiar Usuario"));
  boton->setObjectName(QStringLiteral("btnCambiarUsuario"));
  boton->setProperty("SinDerechos", true);
  connect(boton, &QAction::triggered, this, &TfrmPrincipal::mnuCambiarUsuarioClick);
  QAction* salir = archivo->addAction(_("Salir"));
  salir->setObjectName(QStringLiteral("actSalir"));
  salir->setProperty("SinDerechos", true);
  salir->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
  ConectarAccion(salir, [this] { actSalirExecute(); });

  QMenu* idioma = menuBar()->addMenu(_("Idioma"));
  idioma->setObjectName(QStringLiteral("mnuIdioma"));
  // Paired by position with Traduccion::Idiomas: both must keep the same order, and a code added
  // there needs a name here, or the index runs past the end.
  static const char* nombres[] = {"Castellano (España)", "Castellano (Ecuador)", "Catalán", "Euskera",
                                  "Gallego", "Portugués", "Francés", "Inglés"};
  int i = 0;
  for (const char* codigo : Traduccion::Idiomas) {
    QAction* a = idioma->addAction(_(nombres[i++]));
    a->setObjectName(QStringLiteral("actIdioma_") + QString::fromLatin1(codigo));
    a->setCheckable(true);
    a->setProperty("SinDerechos", true);
    a->setChecked(Traduccion::IdiomaActual() == QLatin1String(codigo));
    const QString c = QString::fromLatin1(codigo);
    connect(a, &QAction::triggered, this, [this, c] { CambiarIdioma(c); });
  }
  QMenu* bd = idioma->addMenu(_("Idioma de la Base de Datos"));
  connect(bd->addAction(_("Castellano")), &QAction::triggered, this, [this] {
    if (Confirmar(SaltosLinea({_("¿ Desea traducir la Base de Datos al castellano ?"), _("Este cambio afecta a todos los equipos de la Red")})))
      TraduirBBDD(QStringLiteral("es"));
  });
  connect(bd->addAction(_("Catalán")), &QAction::triggered, this, [this] {
    if (Confirmar(SaltosLinea({_("¿ Desea traducir la Base de Datos al catalán ?"), _("Este cambio afecta a todos los equipos de la Red")})))
      TraduirBBDD(QStringLiteral("ca"));
  });
  QMenu* pda = idioma->addMenu(_("Idioma del módulo PDA y Web"));
  pda->addAction(_("Castellano"));
  pda->addAction(_("Catalán"));
}

// Counts sale lines marked to be ordered that have no line in CO_PED_LINEAS yet, so one sale with
// three such products counts as 3. Hidden or cancelled sales and those without follow-up are
// excluded. A failed query counts as 0, which lets the exit go on.
int TfrmPrincipal::ContarPedidosPendientes(qint64 idOptica) {
  QSqlQuery q(dmData ? dmData->Cn() : QSqlDatabase());
  q.prepare(QStringLiteral(
      "select count(*) from VT_PRODUCTOS VP "
      "join VT_VENTAS V on V.ID = VP.VPR_VTA_ID "
      "join PR_PROVEEDORES P on P.ID = VP.VPR_PRV_ID "
      "where V.VTA_OCULTO = 0 and V.VTA_VENTA = 1 and V.VTA_ANULADA = 0 and V.ID_EMPRESA = :EMP_ID "
      "and V.VTA_ENCARGO_NO_SEGUIMIENTO = 0 and VP.VPR_PEDIR = 1 "
      "and not exists (select 1 from CO_PED_LINEAS PL where PL.PLI_VPR_ID = VP.ID_LINEA)"));
  q.bindValue(QStringLiteral(":EMP_ID"), idOptica);
  if (!q.exec() || !q.next()) return 0;
  return q.value(0).toInt();
}

void TfrmPrincipal::actSalirExecute() {
  // The hook is tested first, so the query is not run when there is nothing to open. Answering yes
  // cancels the exit; answering no goes on to Salir, which asks its own question.
  if (AbrirSeguimientoEncargos && ContarPedidosPendientes(IdOptica) > 0 &&
      Confirmar(_("Hay Pedidos pendientes de realizar, ¿ desea hacerlo ahora ?"))) {
    AbrirSeguimientoEncargos();
    return;
  }
  Salir();
}

bool TfrmPrincipal::Salir() { return CerrarAplicacion(true); }

// Returns false only when the user declines the question; past that point the shutdown runs to its
// end.
bool TfrmPrincipal::CerrarAplicacion(bool preguntar) {
  if (preguntar && !Confirmar(QStringLiteral("\n") + _("¿ Desea salir de la Aplicación ?"))) return false;
  // Set before the children close, so that a close event arriving from here on is accepted without
  // asking again.
  cerrando_ = true;
  // Close every child from the last to the first, then free whatever is left, even a child
  // that refused to close.
  QList<QPointer<QMdiSubWindow>> hijos;
  // Closing one child may destroy it or others; the QPointers turn null then, so the loops neither
  // call nor delete a window twice. Exceptions are swallowed one by one, so a failing child does
  // not stop the rest.
  for (QMdiSubWindow* w : mdi_->subWindowList()) hijos << w;
  for (auto it = hijos.rbegin(); it != hijos.rend(); ++it) {
    try { if (*it) (*it)->close(); } catch (...) {}
  }
  for (auto it = hijos.rbegin(); it != hijos.rend(); ++it) {
    try { delete it->data(); } catch (...) {}
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The main connection and the price-list one (and any other still open).
  if (dmData) dmData->CerrarCn();
  for (const QString& nombre : QSqlDatabase::connectionNames()) {
    // The false prevents the lookup from opening a connection that is closed.
    QSqlDatabase cn = QSqlDatabase::database(nombre, false);
    if (cn.isOpen()) cn.close();
  }
  QApplication::restoreOverrideCursor();
  // The backup comes after the connections are closed, and only on an exit the user was asked
  // about: restarts and failed logins skip it. A missing "No Copia Seguridad" entry counts as "0",
  // which leaves the reminder on. RecordatorioCopia must return true before the copy starts.
  if (preguntar && TIniFile(FicheroIni).ReadString("Varios", "No Copia Seguridad", QStringLiteral("0")) == QLatin1String("0") &&
      RecordatorioCopia && RecordatorioCopia() && EjecutarCopia)
    EjecutarCopia();
  hide();
  // Deletion is deferred because this call may come from one of the window's own slots or from
  // closeEvent, which still use the object when it returns.
  deleteLater();
  // This only asks the event loop to end; the call returns, which lets CambiarIdioma start the new
  // process afterwards.
  QCoreApplication::exit(0);
  return true;
}

void TfrmPrincipal::closeEvent(QCloseEvent* e) {
  // When the close comes from CerrarAplicacion itself, cerrando_ avoids a second question;
  // otherwise the user's answer in Salir decides.
  if (cerrando_ || Salir()) e->accept();
  else e->ignore();
}

void TfrmPrincipal::CambiarIdioma(const QString& codigo) {
  // Saved first, so the choice is kept even if the user declines both questions that follow.
  TIniFile(FicheroIni).WriteString("Varios", "Idioma", codigo);
  const QString carpeta = dmData ? dmData->CarpetaPrograma() : Plataforma::CarpetaPrograma();
  // These two sentences are shown untranslated on purpose: the catalogue is about to change.
  if (QFile::exists(carpeta + QStringLiteral("locale/") + codigo + QStringLiteral("/bbdd.sql")) &&
      Confirmar(SaltosLinea({QStringLiteral("¿ Desea traducir también las cadenas en la base de datos ?"),
                             QStringLiteral("Esta traducción afectará a todos los equipos de la Red")})))
    TraduirBBDD(codigo);
  // The order of the conditions matters: the old process closes its connections before the new one
  // starts, since an embedded database file admits one process at a time.
  if (Confirmar(SaltosLinea({_("Cambio realizado."), _("Para ver los cambios debe reiniciar el programa, ¿ desea hacerlo ahora ?")})) &&
      CerrarAplicacion(false) && Reiniciar)
    Reiniciar();
}

bool TfrmPrincipal::TraduirBBDD(const QString& codigo) {
  const QString carpeta = dmData ? dmData->CarpetaPrograma() : Plataforma::CarpetaPrograma();
  const QString script = carpeta + QStringLiteral("locale/") + codigo + QStringLiteral("/bbdd.sql");
  if (!QFile::exists(script)) {
    MostrarAviso(_("No existe la definición de la Base de Datos para el idioma seleccionado"));
    return false;
  }
  const QString database = TIniFile(carpeta + QStringLiteral("Lentora.ini")).ReadString("Conexion", "Database");
  const QString herramienta = Plataforma::BuscarPrograma(carpeta, QStringLiteral("ibescript.exe"));
  // Stays at -1 when the tool is not found, so that case ends in the same failure notice as a tool
  // that returns an error.
  int codigoSalida = -1;
  if (!herramienta.isEmpty()) {
    // An embedded database file is opened by one process at a time: the tool gets it while it
    // runs, and the connection is opened again afterwards.
    TParametrosConexion p;
    // Only the database text is filled in, so EsRemota has to judge by that alone. A remote
    // database, or a connection that is not open, is left as it is.
    p.database = database;
    const bool embebida = !p.EsRemota() && dmData && dmData->Cn().isOpen();
    if (embebida) dmData->CerrarCn();
    // The password goes through the tool's environment, never its command line.
    codigoSalida = Plataforma::EjecutarYEsperar(
        herramienta,
        {script, QStringLiteral("-U") + UsuarioAdministradorBD, QStringLiteral("-RACTUALIZACION"), QStringLiteral("-L3"),
         QStringLiteral("-Ciso8859_1"), QStringLiteral("-D") + database, QStringLiteral("-V") + carpeta + QStringLiteral("Script.log")},
        carpeta, {{QStringLiteral("ISC_PASSWORD"), ContrasenaAdministradorBD()}});
    QString error;
    // Reopened whatever the tool returned, since the program goes on using the connection. A
    // failure here shows its own error, and the result of the translation is still reported after
    // it.
    if (embebida && !dmData->AbrirCn(&error)) MostrarError(SaltosLinea({_("No se ha podido conectar con la Base de Datos"), error}));
  }
  if (codigoSalida != 0) {
    MostrarAviso(_("No se ha podido cambiar el idioma de la Base de Datos"));
    return false;
  }
  MostrarAviso(SaltosLinea({_("Se ha cambiado el idioma de la Base de Datos"), _("Para ver los cambios debe reiniciar la Aplicación")}));
  return true;
}
