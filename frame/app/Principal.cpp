/*
 * Runs the main window: it builds menus and toolbar from the action table, hosts the other windows
 * in an MDI area and ends the program. An action connected through ConectarAccion first has its
 * rights captured in derechos_, then runs its handler, and the windows it opens read those rights
 * through the provider functions set in the constructor. PrepararAcciones must fill the handler
 * maps before CrearMenus reads them, and CrearBarra reuses the QAction objects made there. After a
 * login by another employee, TrasCambioEmpleado goes through the windows left open.
 */
#include "frame/app/Principal.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QUrl>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QToolBar>

#include "frame/app/Acciones.h"
#include "frame/app/Apariencia.h"
#include "frame/app/Bloqueo.h"
#include "frame/app/Empleado_Validar.h"
#include "frame/app/Seguridad_Editor.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Conexion.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Informe_Ganchos.h"
#include "frame/forms/Marco.h"
#include "platform/Procesos.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "sales/core/Constantes.h"
#include "sales/core/Servicios.h"

// Set by the constructor and cleared by the destructor, so it is null whenever no main window
// exists.
TfrmPrincipal* frmPrincipal = nullptr;

// The order matters: the MDI area exists before it is announced with EstablecerVentanaPrincipal,
// CrearMenus makes the actions that CrearBarra looks up, and ActualizarAcciones comes last because
// it enables or disables what both have placed.
TfrmPrincipal::TfrmPrincipal(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmPrincipal"));
  frmPrincipal = this;
  // Cards take the rights pending for them, else those of the last executed action; lists and
  // line editors that no window owns take the action's.
  ProveedorDerechosFicha() = [this] {
    TDerechos d;
    // The pending rights are tried first; only when there are none does the card fall back on
    // those held in derechos_.
    if (TomarDerechosFicha(&d)) return d;
    return derechos_.Obtener();
  };
  ProveedorDerechosAccion() = [this] { return derechos_.Obtener(); };
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("MDIArea"));
  setCentralWidget(mdi_);
  EstablecerVentanaPrincipal(this, mdi_);
  // The way back: code without access to this window can set the rights that the next opened
  // windows will read.
  ReceptorDerechosAccion() = [this](const TDerechos& d) {
    ForzarDerechos(d.Consultar, d.Modificar, d.Alta, d.Eliminar, d.Imprimir, d.CambioOptica);
  };
  setWindowTitle(QStringLiteral("Brivo Mirandel %1.%2 - %3").arg(VersionMayor).arg(VersionMenor).arg(NombreOptica));
  barra_ = addToolBar(QStringLiteral("BarraBotons"));
  barra_->setObjectName(QStringLiteral("BarraBotons"));
  CrearMenus();
  CrearBarra();
  ActualizarAcciones();
  // Openers may be registered or withdrawn while the window lives, so each change recomputes which
  // actions are enabled. The handle is kept because the destructor must withdraw this callback,
  // which captures the window.
  avisoAperturas_ = AvisarCambiosAperturas([this](const QString&) { ActualizarAcciones(); });
  bloqueo_ = new TBloqueo(MinutosBloqueo, this);
  bloqueo_->Login = [this] {
    // Nobody at the counter reads the open windows while the program waits for a login.
    const TEmpleadoSesion antes = EmpleadoActual();
    {
      mdi_->hide();
      // The guard shows the area again on both outcomes, also if the dialog throws. Its block ends
      // before TrasCambioEmpleado, so the windows are visible again when the user is asked about
      // saving them.
      const auto mostrar = qScopeGuard([this] { mdi_->show(); });
      if (!TfrmEmpleadoValidar::Validar()) return false;
    }
    TrasCambioEmpleado(antes);
    return true;
  };
  bloqueo_->LoginAbierto = [] { return TfrmEmpleadoValidar::Abierto(); };
  // A failed login after the lock ends the program without a question and without letting a window
  // refuse.
  bloqueo_->AlFallar = [this] { CerrarAplicacion(false, true); };
  // Kept as a replaceable function; CambiarIdioma calls it only after CerrarAplicacion has
  // succeeded.
  Reiniciar = [] {
    Plataforma::IniciarPrograma(QCoreApplication::applicationFilePath(), {}, Plataforma::CarpetaPrograma(),
                                Plataforma::ModoVentana::Maximizada);
  };
}

// The functions installed by the constructor capture this window, so they are replaced here before
// it goes. The check on frmPrincipal leaves them alone if another main window has been created
// since, as they then belong to that one.
TfrmPrincipal::~TfrmPrincipal() {
  QuitarAvisoAperturas(avisoAperturas_);
  if (frmPrincipal == this) {
    frmPrincipal = nullptr;
    EstablecerVentanaPrincipal(nullptr, nullptr);
    ReceptorDerechosAccion() = nullptr;
    ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };
    ProveedorDerechosAccion() = [] { return TDerechos::Todos(); };
  }
}

// The outcome is left in LoginCorrecto, since nothing is returned. After a failed login neither
// the background nor the number formats are set.
void TfrmPrincipal::FormCreate() {
  LoginCorrecto = true;
  if (!TfrmEmpleadoValidar::Validar()) {
    LoginCorrecto = false;
    return;
  }
  const QString carpeta = dmData ? dmData->CarpetaPrograma() : Plataforma::CarpetaPrograma();
  const QPixmap fondo(carpeta + QStringLiteral("Fondo.bmp"));
  // A missing or unreadable picture gives a null pixmap, and the area keeps its default
  // background.
  if (!fondo.isNull()) mdi_->setBackground(QBrush(fondo));
  AplicarFormatosNumero();
}

void TfrmPrincipal::AplicarFormatosNumero() {
  // One Spanish locale for every QLocale() and Qt's own dialogs. Its data leave four-digit
  // groups unseparated, so amounts are shown through TextoNumero ("1.234,56").
  QLocale l(QLocale::Spanish, QLocale::Spain);
  l.setNumberOptions(QLocale::DefaultNumberOptions);
  QLocale::setDefault(l);
}

// Looks the rights up by the action's object name, so renaming an action changes which rights
// apply to it. A null action leaves the earlier rights in place.
void TfrmPrincipal::AppEventsActionExecute(QAction* accion) {
  if (accion) derechos_.Capturar(accion->objectName());
}

// Connects a handler so that the rights are captured before it runs; the other way round, a window
// opened by the handler would get the rights of the previous action. The handler is copied into
// the connection, so the map it came from may change later without effect.
void TfrmPrincipal::ConectarAccion(QAction* accion, std::function<void()> manejador) {
  connect(accion, &QAction::triggered, this, [this, accion, manejador] {
    AppEventsActionExecute(accion);
    EjecutarProtegido(manejador);
  });
}

// Copies the current rights into the caller's six flags; nothing in derechos_ is consumed or
// changed.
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

// Replaces the rights held for the current action until the next capture or forcing. The values
// are passed by position, so their order must match the fields of TDerechos.
void TfrmPrincipal::ForzarDerechos(bool Consultar, bool Modificar, bool Alta, bool Eliminar, bool Imprimir, bool CambioOptica) {
  derechos_.Forzar({Consultar, Modificar, Alta, Eliminar, Imprimir, CambioOptica});
}

// A failed or cancelled login here ends the program; there is no return to the earlier employee.
// The agenda is opened after TrasCambioEmpleado because that call closes the open windows and
// would take the agenda with them.
void TfrmPrincipal::mnuCambiarUsuarioClick() {
  const TEmpleadoSesion antes = EmpleadoActual();
  if (!TfrmEmpleadoValidar::Validar()) {
    CerrarAplicacion(false, true);
    return;
  }
  TrasCambioEmpleado(antes);
  if (AbrirAgendaSiHayCitas) AbrirAgendaSiHayCitas();
}

// Returns a copy of the session's id and level, to be taken before a login overwrites them and
// compared afterwards.
TfrmPrincipal::TEmpleadoSesion TfrmPrincipal::EmpleadoActual() { return {IdEmpleado, NivelSeguridad}; }

// Does nothing when id and level are both unchanged, so an employee who unlocks the program finds
// the windows as they were.
void TfrmPrincipal::TrasCambioEmpleado(const TEmpleadoSesion& antes) {
  if (antes == EmpleadoActual()) return;
  // The open windows were given the rights of the one who opened them. The rights editor reads
  // them again; every other window is closed, offering to save first, so nothing stays open
  // with rights the new employee lacks.
  QList<QPointer<QMdiSubWindow>> hijos;
  // Guarded pointers, because closing one window may destroy others in the list; a destroyed one
  // reads as null and is skipped.
  for (QMdiSubWindow* w : mdi_->subWindowList()) hijos << w;
  for (auto it = hijos.rbegin(); it != hijos.rend(); ++it) {
    QMdiSubWindow* sub = *it;
    if (!sub) continue;
    if (auto* editor = qobject_cast<TfrmSeguridad*>(sub->widget())) {
      // An editor whose new employee lacks this right does not reach the continue and is closed
      // below like the other windows.
      if (TieneDerechoConsultar(QLatin1String(TfrmSeguridad::Accion), false)) {
        editor->ActualizarDerechos();
        continue;
      }
    }
    // Stays true unless a card could not be closed; only then does the window survive the loop.
    bool liberar = true;
    EjecutarProtegido([&] {
      if (auto* ficha = qobject_cast<TfrmFicha*>(sub->widget())) {
        // Yes or No, no Cancel: a card must not stay behind under the earlier rights.
        if (ficha->CerrarConfirmando(true, false)) return;
        // Its save failed: it stays with the typing, but may no longer write.
        liberar = false;
        // Only Consultar remains true. AplicarDerechos is needed afterwards to bring the card's
        // controls in line with the new value.
        ficha->Derechos = TDerechos{true, false, false, false, false, false};
        ficha->AplicarDerechos();
        return;
      }
      sub->close();
    });
    // The pointer is tested again because the window may have been destroyed while closing.
    // Deletion is deferred, so events still on their way to it find a live object.
    if (liberar && *it) (*it)->deleteLater();
  }
}

// The news page opens unless the setting holds something other than 1; a missing entry counts as
// 1. With no news server the opener is not registered, the action is disabled and nothing is
// opened.
void TfrmPrincipal::TrasLogin() {
  EjecutarProtegido([this] { AvisarCitasHoy(); });
  if (TIniFile(FicheroIni).ReadInteger("Noticias", "Ver", 1) != 1) return;
  // Through the action, so the news page gets the rights the action gives it.
  if (QAction* a = Accion(QStringLiteral("actAyuda_VerNoticias")); a && a->isEnabled()) a->trigger();
}

namespace {

// A small glyph with the button's initials, where the icon theme is missing.
QIcon IconoTexto(const QString& texto, const QColor& color) {
  QPixmap p(24, 24);
  // A new pixmap has undefined contents, so it is cleared before drawing; otherwise the corners
  // outside the rounded square would show rubbish.
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(color);
  g.setPen(color.darker(140));
  g.drawRoundedRect(QRectF(1, 1, 22, 22), 4, 4);
  g.setPen(Qt::white);
  QFont f = g.font();
  f.setPixelSize(10);
  f.setBold(true);
  g.setFont(f);
  g.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, texto);
  return QIcon(p);
}

// Uses the data module's folder when there is one, else the platform's, so it also works without
// dmData.
QString CarpetaDelPrograma() { return dmData ? dmData->CarpetaPrograma() : Plataforma::CarpetaPrograma(); }

}  // namespace

// Walks the path from the menu bar down and creates just the missing levels, so repeated calls
// return the same menu. The cache key is the untranslated path: {"Útiles", "Ver"} gives
// ">Útiles>Ver", and the object name keeps only plain letters and digits, "mnutilesVer". The
// captions are translated, but the keys do not depend on the language. An empty path returns null.
QMenu* TfrmPrincipal::Submenu(const QStringList& ruta) {
  QString clave;
  QMenu* padre = nullptr;
  for (const QString& parte : ruta) {
    clave += QLatin1Char('>') + parte;
    QMenu* m = menus_.value(clave);
    if (!m) {
      m = padre ? padre->addMenu(_(parte)) : menuBar()->addMenu(_(parte));
      m->setObjectName(QStringLiteral("mnu") + QString(clave).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]"))));
      menus_.insert(clave, m);
    }
    padre = m;
  }
  return padre;
}

// Level 5 or the employee id -1. It decides who may have rights forced to the full set and who may
// open the configuration.
bool TfrmPrincipal::EsAdministradorOTecnico() { return NivelSeguridad == 5 || IdEmpleado == -1; }

// Fills four maps keyed by action name: propias_ with what runs, servicioDisponible_ and
// propiaDisponible_ with when it is enabled, and condicion_ with checks made before an opener. The
// services are captured by reference, so a function assigned to them after this call is still
// found; the action becomes enabled at the next ActualizarAcciones.
void TfrmPrincipal::PrepararAcciones() {
  auto& v = Ventas::Servicios();
  auto& r = Servicios().Resultados;
  auto& m = Servicios().Marketing;
  auto& c = Servicios().Compras;
  auto& marco = Servicios().Marco;
  // Service actions: what each calls and when it can.
  auto servicio = [this](const char* nombre, std::function<bool()> disponible, std::function<void()> ejecutar) {
    servicioDisponible_.insert(QLatin1String(nombre), std::move(disponible));
    propias_.insert(QLatin1String(nombre), std::move(ejecutar));
  };
  // The sales documents: application as owner, no customer, no examinations, no callbacks.
  auto venta = [&v](int tipo) {
    // CreateVenta is tested again at the click, because the enabled state dates from the last
    // ActualizarAcciones; calling an empty std::function would throw.
    return [&v, tipo] { if (v.CreateVenta) v.CreateVenta(nullptr, tipo, QVariant(-1), {}, nullptr, -1, -1); };
  };
  servicio("actVentas_Gafas", [&v] { return bool(v.CreateVenta); }, venta(Ventas::kTipoGafas));
  servicio("actVentas_Lentillas", [&v] { return bool(v.CreateVenta); }, venta(Ventas::kTipoLentillas));
  servicio("actVentas_Venta", [&v] { return bool(v.CreateVenta); }, venta(Ventas::kTipoOtros));
  servicio("actVentas_VentaDirecta", [&v] { return bool(v.CreateVenta); }, venta(Ventas::kTipoVentaDirecta));
  servicio("actVentas_Ingreso", [&r] { return bool(r.CreateEntradaCaja); },
           [this, &r] { if (r.CreateEntradaCaja) r.CreateEntradaCaja(this, QVariant(), {}, nullptr); });
  servicio("actCompras_Gasto", [&r] { return bool(r.CreateSalidaCaja); },
           [this, &r] { if (r.CreateSalidaCaja) r.CreateSalidaCaja(this, QVariant(), {}, nullptr); });
  // The discount reasons: one list of them all, a card of the sales room opened without a key.
  servicio("actAux_MotivosDescuentos", [] { return HayFicha(QStringLiteral("TfrmVentas_MotivosDescuento")); },
           [this] {
             TAperturaFicha a;
             a.propietario = this;
             AbrirFicha(QStringLiteral("TfrmVentas_MotivosDescuento"), a);
           });
  servicio("actUtiles_SMS", [&m] { return bool(m.SMS_CreateCliente); },
           [this, &m] { if (m.SMS_CreateCliente) m.SMS_CreateCliente(this, QVariant(), QString()); });
  // Actions that open no card or list check their own rights before they run.
  auto conDerecho = [](const char* nombre, std::function<void()> f) {
    const QString n = QLatin1String(nombre);
    // Wraps a handler so that it is skipped when the employee lacks the right of that name.
    return [n, f] { if (TieneDerechoConsultar(n, true)) f(); };
  };
  servicio("actResCajas_AbrirCajon", [&marco] { return bool(marco.AbrirCajon); },
           conDerecho("actResCajas_AbrirCajon", [&marco] { if (marco.AbrirCajon) marco.AbrirCajon(); }));
  // The makers' ordering programs: one service, told which maker.
  for (const auto& [accion, fabricante] : {std::pair{"actUtiles_PE_PratsOnLine", TFabricantePedido::Prats},
                                           std::pair{"actUtiles_PE_HOYALOG", TFabricantePedido::Hoya},
                                           std::pair{"actUtiles_PE_HispanoLab", TFabricantePedido::Hispano}})
    servicio(accion, [&c] { return bool(c.AbrirProgramaFabricante); },
             conDerecho(accion, [&c, f = fabricante] { if (c.AbrirProgramaFabricante) c.AbrirProgramaFabricante(f); }));
  // The steps run in this order: right, confirmation, forcing of rights, copy. Declining the
  // question therefore leaves the action's rights untouched.
  servicio("actUtilesSistema_Backup", [&marco] { return bool(marco.CopiaSeguridad); },
           conDerecho("actUtilesSistema_Backup", [this, &marco] {
             if (!Confirmar(SaltosLinea({_("Este proceso puede durar varios minutos."),
                                         _("¿Desea seguir realizando la Copia de seguridad?")})))
               return;
             // Every right only for the administrator or the technical service; others keep the
             // rights of the action.
             if (EsAdministradorOTecnico()) ForzarDerechos(true, true, true, true, true, true);
             if (marco.CopiaSeguridad) marco.CopiaSeguridad();
           }));
  // Same checks as the backup, but the rights are not widened for anyone.
  servicio("actUtilesSistema_Restore", [&marco] { return bool(marco.RestaurarCopia); },
           conDerecho("actUtilesSistema_Restore", [&marco] {
             if (!Confirmar(SaltosLinea({_("Este proceso puede durar varios minutos."),
                                         _("¿Desea inicializar la restauración de la Copia de seguridad?")})))
               return;
             if (marco.RestaurarCopia) marco.RestaurarCopia();
           }));

  // Own actions.
  propias_.insert(QStringLiteral("actUtilesVer_MinimizarTodos"), [this] {
    QMdiSubWindow* activa = mdi_->activeSubWindow();
    for (QMdiSubWindow* w : mdi_->subWindowList()) w->showMinimized();
    if (activa) activa->showMinimized();
  });
  propias_.insert(QStringLiteral("actUtilesVer_RestaurarTodos"), [this] {
    for (QMdiSubWindow* w : mdi_->subWindowList()) w->showNormal();
  });
  propias_.insert(QStringLiteral("actUtilesVer_ReOrganizar"), [this] { mdi_->tileSubWindows(); });
  propias_.insert(QStringLiteral("actUtilesVer_Cascada"), [this] { mdi_->cascadeSubWindows(); });
  // Every click makes a new editor. The MDI area takes it over, and the attribute has it destroyed
  // when it is closed.
  propias_.insert(QStringLiteral("actUtiles_ConfigSeguridad"), conDerecho("actUtiles_ConfigSeguridad", [this] {
    auto* w = new TfrmSeguridad();
    w->setAttribute(Qt::WA_DeleteOnClose);
    mdi_->addSubWindow(w)->show();
  }));
  // Started in a normal window; if the program is not found, the given text is shown.
  propias_.insert(QStringLiteral("actTraspaso_LARCU"), conDerecho("actTraspaso_LARCU", [] {
    IniciarExterno(Plataforma::BuscarPrograma(CarpetaDelPrograma(), QStringLiteral("ImportacionLARCU.exe")), false,
                   _("No se ha encontrado el programa de Importación de Datos LARCU"));
  }));
  propias_.insert(QStringLiteral("actUtiles_LentesOftalmicas"), conDerecho("actUtiles_LentesOftalmicas", [] {
    IniciarExterno(RutaVisorLentes(), true, _("No se ha encontrado la aplicación de visualización de Lentes ZizaDuvo"));
  }));
  // The empty text means that a missing presentation is passed over in silence.
  propias_.insert(QStringLiteral("actAyuda_Presentacion"), conDerecho("actAyuda_Presentacion", [] {
    IniciarExterno(Plataforma::BuscarPrograma(CarpetaDelPrograma(), QStringLiteral("Presentacion.exe")), true, QString());
  }));
  const std::pair<const char*, const char*> plantillas[] = {
      {"actUtils_Inf_Resguardo", "Venta_Resguardo_BL.frf"},
      {"actUtils_Inf_Optometria", "Cliente_Optometria_Ficha_BL.frf"},
      {"actUtils_Inf_Queratometria", "Cliente_Queratometria_Ficha_BL.frf"},
      {"actUtils_Inf_Audiometria", "Cliente_Audiometria_Ficha_BL.frf"},
      {"actUtils_Inf_LOPD", "Cliente_ConformidadLOPD_BL.frf"}};
  for (const auto& [nombre, fichero] : plantillas) {
    const QString f = QLatin1String(fichero);
    // Only this template reports a failure to load; for the other four the click simply has no
    // result.
    const bool avisar = QLatin1String(nombre) == QLatin1String("actUtils_Inf_LOPD");
    propias_.insert(QLatin1String(nombre), [this, f, avisar] { ImprimirPlantillaBlanco(f, avisar); });
    // Offered only while its template is in the reports folder.
    propiaDisponible_.insert(QLatin1String(nombre), [f] {
      return QFileInfo(CarpetaDelPrograma() + QStringLiteral("Reports/") + f).isFile();
    });
  }
  propias_.insert(QStringLiteral("actAyuda_Ayuda"), [] { MostrarAyuda(); });
  propias_.insert(QStringLiteral("actAyuda_Impresion"), [] {
    const QString manual = CarpetaDelPrograma() + QStringLiteral("Manual.pdf");
    if (!QFileInfo::exists(manual)) {
      MostrarAviso(_("No se ha encontrado el manual de ayuda."));
      return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(manual))) MostrarError(_("No se ha podido abrir el manual de ayuda."));
  });
  propias_.insert(QStringLiteral("actAyuda_Actualizaciones"), [] { if (dmData) dmData->ComprobarVersion(); });

  // Openers that run only for some employees.
  condicion_.insert(QStringLiteral("actUtiles_Configuracion"), [] { return EsAdministradorOTecnico(); });
  // Stricter than the configuration above: level 5 is not enough, only the id -1 passes.
  condicion_.insert(QStringLiteral("actUtiles_SAT_Consulta"), [] { return IdEmpleado == -1; });
  condicion_.insert(QStringLiteral("actUtiles_SAT_Scripts"), [] { return IdEmpleado == -1; });
  // Besides deciding, this check changes the rights. It runs after the action's capture and before
  // AbrirVentana, so the forced set is what the opened window receives.
  condicion_.insert(QStringLiteral("actUtiles_ServicioTecnico"), [this] {
    if (!TieneDerechoConsultar(QStringLiteral("actUtiles_ServicioTecnico"), true)) return false;
    if (EsAdministradorOTecnico()) ForzarDerechos(true, true, true, true, true, true);
    return true;
  });
  // Never refuses; it is here only to force the full rights before the page opens.
  condicion_.insert(QStringLiteral("actAyuda_VerNoticias"), [this] {
    if (EsAdministradorOTecnico()) ForzarDerechos(true, true, true, true, true, true);
    return true;
  });
}

// Makes one QAction for each row of the action table, places it in its menu and connects its
// handler. Rows marked as hidden still get an action in acciones_, so their shortcut and lookups
// by name have an object to refer to.
void TfrmPrincipal::CrearMenus() {
  PrepararAcciones();
  QMenu* archivo = Submenu({QStringLiteral("Archivo")});
  QAction* salir = archivo->addAction(_("Salir"));
  salir->setObjectName(QStringLiteral("mnuSalir"));
  salir->setProperty("SinDerechos", true);
  salir->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
  // Connected directly, not through ConectarAccion: leaving captures no rights, so those of the
  // last action stay in force.
  connect(salir, &QAction::triggered, this, [this] { EjecutarProtegido([this] { actSalirExecute(); }); });
  QAction* cambiar = archivo->addAction(_("Cambiar de Usuario"));
  cambiar->setObjectName(QStringLiteral("mnuCambiarUsuario"));
  cambiar->setProperty("SinDerechos", true);
  cambiar->setShortcut(QKeySequence(Qt::Key_F8));
  // Makes F8 work from any window of the program, not only while the main window is active.
  cambiar->setShortcutContext(Qt::ApplicationShortcut);
  connect(cambiar, &QAction::triggered, this, [this] { EjecutarProtegido([this] { mnuCambiarUsuarioClick(); }); });

  for (const TDefAccion& def : TablaAcciones()) {
    const QString nombre = QLatin1String(def.nombre);
    auto* a = new QAction(_(def.titulo), this);
    a->setObjectName(nombre);
    if (*def.atajo) a->setShortcut(QKeySequence(QString::fromLatin1(def.atajo)));
    acciones_.insert(nombre, a);
    // Done before the agenda's own entry is added, which fixes the position of the language menu.
    if (nombre == QLatin1String("actUtiles_Agenda")) CrearMenuIdioma(Submenu({QStringLiteral("Útiles")}));
    // Hidden entries are left out of the menus: hiding by rights never brings them back.
    if (!def.oculta && *def.menu) Submenu(def.RutaMenu())->addAction(a);
    if (nombre == QLatin1String("actProdPromo_Personalizada")) {
      // The entry beside it has no action.
      Submenu(def.RutaMenu())->addAction(_("Productos"))->setEnabled(false);
    }
    std::function<void()> manejador;
    switch (def.tipo) {
      case TTipoAccion::Apertura: {
        // Copied now, at construction: a condition added to the map later would not reach this
        // action.
        const auto condicion = condicion_.value(nombre);
        manejador = [nombre, condicion] {
          if (condicion && !condicion()) return;
          AbrirVentana(nombre);
        };
        break;
      }
      case TTipoAccion::Servicio:
      case TTipoAccion::Propia:
        manejador = propias_.value(nombre);
        break;
      case TTipoAccion::Ninguno:
        break;
    }
    // Rows of type Ninguno, and service or own rows without an entry in propias_, have an empty
    // handler and stay unconnected.
    if (manejador) ConectarAccion(a, manejador);
  }

  // A blank template put in the folder later is offered the next time the menu opens.
  for (const TDefAccion& def : TablaAcciones())
    if (QLatin1String(def.nombre) == QLatin1String("actUtils_Inf_Resguardo"))
      connect(Submenu(def.RutaMenu()), &QMenu::aboutToShow, this, &TfrmPrincipal::ActualizarAcciones);

  menuVer_ = Submenu({QStringLiteral("Útiles"), QStringLiteral("Ver")});
  connect(menuVer_, &QMenu::aboutToShow, this, &TfrmPrincipal::ActualizarMenuVentanas);
  // Keeps the check mark on the active window right, and drops closed windows from the list, even
  // if the menu is not opened in between.
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { ActualizarMenuVentanas(); });
}

// Adds the languages of the program, the two database translations and some fixed entries. Each
// language and translation has an object name ending in its code, such as "actIdioma_ca", and that
// name is what the rights check uses.
void TfrmPrincipal::CrearMenuIdioma(QMenu* utiles) {
  QMenu* idioma = utiles->addMenu(_("Idioma"));
  idioma->setObjectName(QStringLiteral("mnuIdioma"));
  // Runs parallel to Traduccion::Idiomas: the n-th caption belongs to the n-th code. A language
  // added there needs a caption at the same position here, or the index runs past the end.
  static const char* nombres[] = {"Español (España)", "Español (Ecuador)", "Catalán", "Euskera",
                                  "Gallego", "Portugués", "Francés", "Inglés"};
  int i = 0;
  for (const char* codigo : Traduccion::Idiomas) {
    QAction* a = idioma->addAction(_(nombres[i++]));
    const QString c = QString::fromLatin1(codigo);
    a->setObjectName(QStringLiteral("actIdioma_") + c);
    a->setCheckable(true);
    a->setChecked(Traduccion::IdiomaActual() == c);
    ConectarAccion(a, [this, a, c] {
      // Clicking a checkable action toggles its mark, so the mark is put back to the language in
      // use; the chosen one takes effect only after a restart.
      a->setChecked(Traduccion::IdiomaActual() == c);
      if (TieneDerechoConsultar(a->objectName(), true)) CambiarIdioma(c);
    });
  }
  QMenu* bd = idioma->addMenu(_("Idioma de la Base de Datos"));
  bd->setObjectName(QStringLiteral("mnuIdiomaBBDD"));
  const std::tuple<const char*, const char*, const char*> traducciones[] = {
      {"es", "Castellano", "¿ Desea traducir la Base de Datos al castellano ?"},
      {"ca", "Catalán", "¿ Desea traducir la Base de Datos al catalán ?"}};
  for (const auto& [codigo, titulo, pregunta] : traducciones) {
    QAction* a = bd->addAction(_(titulo));
    const QString c = QLatin1String(codigo);
    a->setObjectName(QStringLiteral("actIdiomaBBDD_") + c);
    const QString p = _(pregunta);
    // The right is checked first, then the user confirms, and only then does the script run, since
    // it changes the shared database.
    ConectarAccion(a, [this, a, c, p] {
      if (!TieneDerechoConsultar(a->objectName(), true)) return;
      if (Confirmar(SaltosLinea({p, _("Este cambio afecta a todos los equipos de la Red")}))) TraduirBBDD(c);
    });
  }
  // Kept for the layout of the menu; they change nothing.
  QMenu* pda = idioma->addMenu(_("Idioma del módulo PDA y Web"));
  pda->addAction(_("Castellano"))->setEnabled(false);
  pda->addAction(_("Catalán"))->setEnabled(false);
}

// Places the buttons in the order of the table. Most are the same QAction objects as in the menus,
// so enabling, hiding or renaming one shows in both places. It must run after CrearMenus; a name
// not found then is left out together with its separator.
void TfrmPrincipal::CrearBarra() {
  barra_->setIconSize(QSize(25, 25));
  barra_->setMovable(false);
  barra_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  struct TBoton {
    const char* accion;  // empty: a hidden button without action
    const char* glifo;  // shown when the icon theme lacks the icon
    QColor color;
    const char* icono;  // name in the icon theme
  };
  const TBoton botones[] = {
      {"mnuSalir", "X", QColor(170, 40, 40), "application-exit"},
      {"btnCambiarUsuario", "CU", QColor(90, 90, 90), "system-switch-user"},
      {"actClientes_Nuevo", "C+", QColor(30, 110, 170), "contact-new"},
      {"actClientes_Gestion", "Cl", QColor(30, 110, 170), "system-users"},
      {"actClientes_Corporativos_Gestion", "CC", QColor(30, 110, 170), "x-office-address-book"},
      {"actVentas_SeguimientoEncargos", "En", QColor(200, 120, 20), "view-calendar-tasks"},
      {"actCompras_Albaranes", "Al", QColor(110, 70, 150), "document-import"},
      {"actProductos_Gestion", "Pr", QColor(110, 70, 150), "view-barcode"},
      {"actVentas_Gafas", "Ga", QColor(40, 140, 70), "view-visible"},
      {"actVentas_Lentillas", "LC", QColor(40, 140, 70), "view-media-visualization"},
      {"", "Au", QColor(40, 140, 70), "audio-headset"},
      {"actVentas_VentaDirecta", "VD", QColor(40, 140, 70), "view-financial-account-cash"},
      {"", "Ca", QColor(40, 140, 70), "wallet-open"},
      {"actCompras_Gasto", "G-", QColor(160, 60, 60), "list-remove"},
      {"actVentas_Ingreso", "I+", QColor(40, 120, 120), "list-add"},
      {"actUtiles_Euroconversor", "€", QColor(120, 120, 40), "accessories-calculator"},
      {"actUtiles_Fotos", "EE", QColor(60, 60, 140), "camera-photo"},
      {"actUtiles_CorreoElectronico", "@", QColor(60, 60, 140), "mail-message-new"},
      {"actAyuda_Actualizaciones", "Ac", QColor(90, 90, 90), "system-software-update"}};
  const QString separarTras[] = {QStringLiteral("btnCambiarUsuario"), QStringLiteral("actVentas_SeguimientoEncargos"),
                                 QStringLiteral("actProductos_Gestion"), QStringLiteral("actVentas_Ingreso"),
                                 QStringLiteral("actUtiles_CorreoElectronico")};
  for (const TBoton& b : botones) {
    const QString nombre = QLatin1String(b.accion);
    QAction* a = nullptr;
    if (nombre == QLatin1String("btnCambiarUsuario")) {
      a = new QAction(_("Cambiar Usuario"), this);
      a->setObjectName(nombre);
      a->setProperty("SinDerechos", true);
      connect(a, &QAction::triggered, this, [this] { EjecutarProtegido([this] { mnuCambiarUsuarioClick(); }); });
    } else if (nombre.isEmpty()) {
      a = new QAction(this);
      // Without an object name these entries keep their visibility when rights are applied, so
      // they stay hidden.
      a->setVisible(false);
    } else {
      // The exit entry is not in acciones_, as it does not come from the action table; it is
      // searched among the window's children.
      a = nombre == QLatin1String("mnuSalir") ? findChild<QAction*>(nombre) : acciones_.value(nombre);
    }
    if (!a) continue;
    const QIcon tema = Apariencia::IconoTema(b.icono);
    // The icon theme is preferred; the drawn glyph is used only where it has no such icon.
    a->setIcon(tema.isNull() ? IconoTexto(QString::fromUtf8(b.glifo), b.color) : tema);
    barra_->addAction(a);
    // Icons alone say little: each button tells its caption.
    if (nombre == QLatin1String("btnCambiarUsuario")) a->setToolTip(_("Cambiar Usuario (F8)"));
    else a->setToolTip(a->text().remove(u'&'));
    for (const QString& s : separarTras)
      if (s == nombre) barra_->addSeparator();
  }
}

QList<QAction*> TfrmPrincipal::MenuPrincipal() const { return menuBar()->actions(); }

// Applies the employee's rights to visibility, while ActualizarAcciones governs whether an action
// is enabled; the two are independent.
void TfrmPrincipal::OcultarMenu() {
  for (QAction* a : MenuPrincipal()) TfrmEmpleadoValidar::OcultarMenuSinDerechos(a);
  TfrmEmpleadoValidar::OcultarBotonesSinDerechos(barra_);
}

// The defaults differ by type: a service action without a registered check is unavailable, while
// an own action without one is available. The desactivada mark overrides everything, and an opener
// counts only while it is registered.
bool TfrmPrincipal::AccionDisponible(const TDefAccion& def) const {
  if (def.desactivada) return false;
  const QString nombre = QLatin1String(def.nombre);
  switch (def.tipo) {
    case TTipoAccion::Apertura: return HayApertura(nombre);
    case TTipoAccion::Servicio: {
      const auto d = servicioDisponible_.value(nombre);
      return d && d();
    }
    case TTipoAccion::Propia: {
      const auto d = propiaDisponible_.value(nombre);
      return !d || d();
    }
    case TTipoAccion::Ninguno: return false;
  }
  return false;
}

void TfrmPrincipal::ActualizarAcciones() {
  for (const TDefAccion& def : TablaAcciones())
    if (QAction* a = acciones_.value(QLatin1String(def.nombre))) a->setEnabled(AccionDisponible(def));
}

// Rebuilds the list of open windows. The entries it adds carry the property "VentanaMDI", which is
// how the next call recognises them and leaves the arrangement entries alone.
void TfrmPrincipal::ActualizarMenuVentanas() {
  if (!menuVer_) return;
  // The arrangement entries stay; the window list after them is built again.
  for (QAction* a : menuVer_->actions())
    if (a->property("VentanaMDI").isValid()) {
      menuVer_->removeAction(a);
      // Not deleted at once: choosing a window activates it, which calls this method again while
      // that very action is still emitting its signal.
      a->deleteLater();
    }
  const auto hijos = mdi_->subWindowList();
  if (hijos.isEmpty()) return;
  QAction* sep = menuVer_->addSeparator();
  // The value 0 marks the separator too, since the test above asks whether the property exists and
  // not what it holds.
  sep->setProperty("VentanaMDI", 0);
  int i = 0;
  for (QMdiSubWindow* w : hijos) {
    ++i;
    // The number becomes the access key: a first window titled "Noticias" appears as "&1
    // Noticias".
    QAction* a = menuVer_->addAction(QStringLiteral("&%1 %2").arg(i).arg(w->windowTitle()));
    a->setProperty("VentanaMDI", i);
    a->setCheckable(true);
    a->setChecked(w == mdi_->activeSubWindow());
    // The window may be closed before its entry is chosen; the guarded pointer then makes the
    // click do nothing.
    QPointer<QMdiSubWindow> p(w);
    connect(a, &QAction::triggered, this, [this, p] {
      if (!p) return;
      if (p->isMinimized()) p->showNormal();
      mdi_->setActiveSubWindow(p);
    });
  }
}

// Prepares a template without assigning it any data and shows the result as a preview in the MDI
// area. Returns false when loading or preparing throws, with a message only if avisar is set.
bool TfrmPrincipal::ImprimirPlantillaBlanco(const QString& fichero, bool avisar) {
  TRelojEspera cursor;
  try {
    TfrxReport frCliente;
    // Set before Preparar, so that the hook is in place when the pages are made.
    frCliente.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
    // Only the file name is used, so a folder given in fichero is ignored and the template always
    // comes from Reports.
    frCliente.CargarPlantilla(CarpetaDelPrograma() + QStringLiteral("Reports/") + QFileInfo(fichero).fileName());
    auto* vista = new TfrxPreview(frCliente.Preparar());
    vista->setAttribute(Qt::WA_DeleteOnClose);
    vista->setWindowTitle(QFileInfo(fichero).completeBaseName());
    mdi_->addSubWindow(vista)->showMaximized();
    return true;
  } catch (const std::exception&) {
    if (avisar) MostrarError(_("error: no se puede cargar el report"));
    return false;
  }
}

// Starts a program with its own folder as working directory. False means that the path was empty,
// was no file or could not be started; the text in aviso covers only the first two cases.
bool TfrmPrincipal::IniciarExterno(const QString& ruta, bool maximizado, const QString& aviso) {
  if (ruta.isEmpty() || !QFileInfo(ruta).isFile()) {
    if (!aviso.isEmpty()) MostrarAviso(aviso);
    return false;
  }
  return Plataforma::IniciarPrograma(ruta, {}, QFileInfo(ruta).absolutePath(),
                                     maximizado ? Plataforma::ModoVentana::Maximizada : Plataforma::ModoVentana::Normal);
}

// The settings file may name another path; otherwise the default under the program files folder is
// used, with a fixed folder if the environment variable is missing.
QString TfrmPrincipal::RutaVisorLentes() {
  const QString programas = qEnvironmentVariable("ProgramFiles", QStringLiteral("C:\\Program Files"));
  const QString defecto = programas + QStringLiteral("\\Dezude Duved\\ZizaDuvo\\ZizaDuvo.exe");
  return QDir::fromNativeSeparators(TIniFile(FicheroIni).ReadString("Otros", "ZizaDuvo", defecto));
}
// Counts the sale lines of one shop that are marked for ordering and have no purchase order line
// pointing to them. The inner joins leave out lines without a supplier. If there is no connection
// or the query fails the count is 0, so a database problem does not hold up leaving the program.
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

// Asks about pending orders before leaving. If the user wants to deal with them, the board opens
// and the program goes on; otherwise Salir puts its own question. The count is not queried when
// there is no way to open the board.
void TfrmPrincipal::actSalirExecute() {
  // The job board is opened through its action, so its rights are captured as from the menu.
  const QString tablero = QStringLiteral("actVentas_SeguimientoEncargos");
  std::function<void()> abrir = AbrirSeguimientoEncargos;
  if (!abrir && HayApertura(tablero))
    abrir = [this, tablero] { if (QAction* a = Accion(tablero)) a->trigger(); };
  if (abrir && ContarPedidosPendientes(IdOptica) > 0 &&
      Confirmar(_("Hay Pedidos pendientes de realizar, ¿ desea hacerlo ahora ?"))) {
    abrir();
    return;
  }
  Salir();
}

bool TfrmPrincipal::Salir() { return CerrarAplicacion(true); }

// Salir passes preguntar, a failed login passes forzar and a language change passes neither, so
// there the windows may still refuse. False means that the program goes on; the connections are
// touched only once every window has agreed or the end is forced.
bool TfrmPrincipal::CerrarAplicacion(bool preguntar, bool forzar) {
  if (preguntar && !Confirmar(QStringLiteral("\n") + _("¿ Desea salir de la Aplicación ?"))) return false;
  // Close every child from the last to the first. A card whose user answers "Cancelar" (or
  // whose save fails) keeps the program open with its typing, unless the end is forced (a
  // failed login); then whatever is left is released all the same.
  QList<QPointer<QMdiSubWindow>> hijos;
  for (QMdiSubWindow* w : mdi_->subWindowList()) hijos << w;
  for (auto it = hijos.rbegin(); it != hijos.rend(); ++it) {
    bool cerrada = true;
    try {
      // Nobody logged in is asked to save someone else's typing.
      auto* ficha = *it && forzar ? qobject_cast<TfrmFicha*>((*it)->widget()) : nullptr;
      if (ficha) ficha->CerrarConfirmando(false, false);
      else if (*it) cerrada = (*it)->close();
    } catch (...) {}
    if (!cerrada && !forzar) {
      // Brings the window that refused to the front, so the user sees what keeps the program open.
      mdi_->setActiveSubWindow(*it);
      return false;
    }
  }
  // From here on closeEvent accepts without asking again.
  cerrando_ = true;
  // Released once the code that asked for the end has returned (it may be one of them).
  for (auto it = hijos.rbegin(); it != hijos.rend(); ++it)
    if (*it) (*it)->deleteLater();
  {
    TRelojEspera reloj;
    // The main connection and the price-list one (and any other still open).
    if (dmData) dmData->CerrarCn();
    for (const QString& nombre : QSqlDatabase::connectionNames()) {
      // The false keeps Qt from opening a closed connection just because it is looked up.
      QSqlDatabase cn = QSqlDatabase::database(nombre, false);
      if (cn.isOpen()) cn.close();
    }
  }
  // Comes after the connections are closed. The backup is offered only when the user chose to
  // leave, the setting holds "0" or is missing, and RecordatorioCopia agrees; unset functions skip
  // it.
  if (preguntar && TIniFile(FicheroIni).ReadString("Varios", "No Copia Seguridad", QStringLiteral("0")) == QLatin1String("0") &&
      RecordatorioCopia && RecordatorioCopia() && EjecutarCopia)
    EjecutarCopia();
  hide();
  // Deferred because the call often comes from this window's own events. exit() only tells the
  // event loop to stop, so the caller still gets its result and CambiarIdioma can restart the
  // program.
  deleteLater();
  QCoreApplication::exit(0);
  return true;
}

// Closing by the window frame goes straight to Salir, without the question about pending orders.
// Once cerrando_ is set the event is accepted directly.
void TfrmPrincipal::closeEvent(QCloseEvent* e) {
  if (cerrando_ || Salir()) e->accept();
  else e->ignore();
}

// The language is saved first, so it holds for the next start even if the user declines the
// restart. A new instance is launched only if CerrarAplicacion returned true; a card that refuses
// to close therefore also cancels the restart.
void TfrmPrincipal::CambiarIdioma(const QString& codigo) {
  TIniFile(FicheroIni).WriteString("Varios", "Idioma", codigo);
  const QString carpeta = dmData ? dmData->CarpetaPrograma() : Plataforma::CarpetaPrograma();
  // These two sentences are shown untranslated on purpose: the catalogue is about to change.
  if (QFile::exists(carpeta + QStringLiteral("locale/") + codigo + QStringLiteral("/bbdd.sql")) &&
      Confirmar(SaltosLinea({QStringLiteral("¿ Desea traducir también las cadenas en la base de datos ?"),
                             QStringLiteral("Esta traducción afectará a todos los equipos de la Red")})))
    TraduirBBDD(codigo);
  if (Confirmar(SaltosLinea({_("Cambio realizado."), _("Para ver los cambios debe reiniciar el programa, ¿ desea hacerlo ahora ?")})) &&
      CerrarAplicacion(false) && Reiniciar)
    Reiniciar();
}

// Runs the language's script, for "ca" locale/ca/bbdd.sql, with an external tool and waits for it.
// True only if the tool ended with code 0; the user is told the result in every case.
bool TfrmPrincipal::TraduirBBDD(const QString& codigo) {
  const QString carpeta = dmData ? dmData->CarpetaPrograma() : Plataforma::CarpetaPrograma();
  const QString script = carpeta + QStringLiteral("locale/") + codigo + QStringLiteral("/bbdd.sql");
  if (!QFile::exists(script)) {
    MostrarAviso(_("No existe la definición de la Base de Datos para el idioma seleccionado"));
    return false;
  }
  const QString database = TIniFile(carpeta + QStringLiteral("Lentora.ini")).ReadString("Conexion", "Database");
  const QString herramienta = Plataforma::BuscarPrograma(carpeta, QStringLiteral("ibescript.exe"));
  // Starts as a failure, so a missing tool ends in the same notice as a failed run.
  int codigoSalida = -1;
  if (!herramienta.isEmpty()) {
    // An embedded database file is opened by one process at a time: the tool gets it while it
    // runs, and the connection is opened again afterwards.
    TParametrosConexion p;
    p.database = database;
    // True only if the connection was open, so the reopening below restores what was closed here
    // and never opens one that was not in use.
    const bool embebida = !p.EsRemota() && dmData && dmData->Cn().isOpen();
    if (embebida) dmData->CerrarCn();
    // The password goes through the tool's environment, never its command line.
    codigoSalida = Plataforma::EjecutarYEsperar(
        herramienta,
        {script, QStringLiteral("-U") + UsuarioAdministradorBD, QStringLiteral("-RACTUALIZACION"), QStringLiteral("-L3"),
         QStringLiteral("-Ciso8859_1"), QStringLiteral("-D") + database, QStringLiteral("-V") + carpeta + QStringLiteral("Script.log")},
        carpeta, {{QStringLiteral("ISC_PASSWORD"), ContrasenaAdministradorBD()}});
    QString error;
    // Runs whatever the tool's result, because the program needs its connection back; a failure
    // here is reported apart from the outcome of the translation.
    if (embebida && !dmData->AbrirCn(&error)) MostrarError(SaltosLinea({_("No se ha podido conectar con la Base de Datos"), error}));
  }
  if (codigoSalida != 0) {
    MostrarAviso(_("No se ha podido cambiar el idioma de la Base de Datos"));
    return false;
  }
  MostrarAviso(SaltosLinea({_("Se ha cambiado el idioma de la Base de Datos"), _("Para ver los cambios debe reiniciar la Aplicación")}));
  return true;
}
