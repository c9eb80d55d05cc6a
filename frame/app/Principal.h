#pragma once
// The main window: the MDI frame from which every window of the program is opened.
#include <QHash>
#include <QMainWindow>
#include <functional>

#include "frame/data/Seguridad.h"

class QMdiArea;
class QAction;
class QMenu;
class QToolBar;
class TBloqueo;
struct TDefAccion;

class TfrmPrincipal : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmPrincipal(QWidget* parent = nullptr);
  ~TfrmPrincipal() override;

  QMdiArea* MDIArea() const { return mdi_; }
  bool LoginCorrecto = true;

  // Second phase of the creation: the login. On failure LoginCorrecto is false and the caller
  // ends the program without a question.
  void FormCreate();

  // Top-level entries of the main menu and the main toolbar, for hiding by rights.
  QList<QAction*> MenuPrincipal() const;
  QToolBar* BarraPrincipal() const { return barra_; }
  QToolBar* BarraBotons() const { return barra_; }
  // Hides the menu entries and buttons the logged employee may not consult.
  void OcultarMenu();

  // The action of the action list with this name, nullptr when there is none.
  QAction* Accion(const QString& nombre) const { return acciones_.value(nombre); }
  // An action is enabled while what it opens is there: its registered opener or service;
  // own actions always, actions without a handler never.
  bool AccionDisponible(const TDefAccion& def) const;
  void ActualizarAcciones();
  // The submenu "Ver": the window arrangement and the list of open windows.
  QMenu* MenuVentanas() const { return menuVer_; }
  void ActualizarMenuVentanas();

  // The program's locale, Spanish (Spain), process-wide: "." thousands, "," decimals.
  static void AplicarFormatosNumero();
  // A blank form of the "Reports" folder, previewed without data. False when it did not load
  // (`avisar` shows the error).
  bool ImprimirPlantillaBlanco(const QString& fichero, bool avisar);
  // An outside program started from its own folder; warns `aviso` when the file is missing.
  static bool IniciarExterno(const QString& ruta, bool maximizado, const QString& aviso);
  // The lens viewer's path: "ZizaDuvo" of section "Otros", else the default install folder.
  static QString RutaVisorLentes();
  // The administrator level or the technical-service account.
  static bool EsAdministradorOTecnico();

  // Rights of the last executed action, handed once to the next card or list that asks.
  // Every action of the window is connected through ConectarAccion, so the capture runs first.
  void AppEventsActionExecute(QAction* accion);
  void ConectarAccion(QAction* accion, std::function<void()> manejador);
  void ObtenerDerechos(bool& Consultar, bool& Modificar, bool& Alta, bool& Eliminar, bool& Imprimir, bool& CambioOptica);
  void ForzarDerechos(bool Consultar, bool Modificar, bool Alta, bool Eliminar, bool Imprimir, bool CambioOptica);
  const QString& AccionEjecutada() const { return derechos_.AccionEjecutada; }
  const TDerechos& DerechosAccion() const { return derechos_.DerechosAccion; }

  // The inactivity lock and the change of user ("Cambiar de Usuario", F8).
  TBloqueo* Bloqueo() const { return bloqueo_; }
  void mnuCambiarUsuarioClick();
  // After a login that may have changed the employee (change of user, unlock): windows opened
  // under the earlier employee's rights are brought to the new employee's.
  struct TEmpleadoSesion {
    qint64 id;
    int nivel;
    bool operator==(const TEmpleadoSesion&) const = default;
  };
  static TEmpleadoSesion EmpleadoActual();
  void TrasCambioEmpleado(const TEmpleadoSesion& antes);
  // The agenda check after a login and a change of user; set by the program body
  // (TModulosPrograma::AbrirAgendaSiHayCitas, which the agenda fills).
  std::function<void()> AbrirAgendaSiHayCitas;
  void AvisarCitasHoy() { if (AbrirAgendaSiHayCitas) AbrirAgendaSiHayCitas(); }
  // After the first login: the agenda check, then the news page unless "Ver" of [Noticias] is 0.
  void TrasLogin();

  // Ends the program: asks first when `preguntar`, closes and frees every MDI child, closes the
  // connections and, when asked, offers the backup. True when the program is ending.
  // `forzar` (a failed login): windows that refuse to close are released all the same.
  bool CerrarAplicacion(bool preguntar, bool forzar = false);
  bool Salir();
  // "Salir" of the menu and the toolbar: offers the pending supplier orders first.
  void actSalirExecute();
  void CambiarIdioma(const QString& codigo);
  bool TraduirBBDD(const QString& codigo);

  // Lines of the current shop's sales still to be ordered from a supplier.
  static int ContarPedidosPendientes(qint64 idOptica);

  // Opens the job board from the exit; unset, the registered opener of
  // "actVentas_SeguimientoEncargos" runs, and without one the offer is skipped.
  std::function<void()> AbrirSeguimientoEncargos;
  // Services of other subsystems, set when those are built; while unset the step is skipped.
  std::function<bool()> RecordatorioCopia;   // the backup reminder; true = make the backup
  std::function<void()> EjecutarCopia;       // runs the backup with every right granted
  // Starts the program again after a change of language (tests replace it).
  std::function<void()> Reiniciar;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void CrearMenus();
  void CrearMenuIdioma(QMenu* utiles);
  void CrearBarra();
  void PrepararAcciones();
  QMenu* Submenu(const QStringList& ruta);
  QMdiArea* mdi_ = nullptr;
  QMenu* menuVer_ = nullptr;
  QHash<QString, QAction*> acciones_;
  QHash<QString, QMenu*> menus_;
  // Own and service handlers by action name; the service ones with their availability.
  QHash<QString, std::function<void()>> propias_;
  QHash<QString, std::function<bool()>> servicioDisponible_;
  // Own entries that are enabled only while this holds (none: always).
  QHash<QString, std::function<bool()>> propiaDisponible_;
  // Openers run only when the check passes (silently otherwise).
  QHash<QString, std::function<bool()>> condicion_;
  int avisoAperturas_ = 0;
  QToolBar* barra_ = nullptr;
  TBloqueo* bloqueo_ = nullptr;
  TDerechosCapturados derechos_;
  bool cerrando_ = false;
};

extern TfrmPrincipal* frmPrincipal;
