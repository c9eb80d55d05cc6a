#pragma once
// The data module: the program's one database connection, the settings row, the shop,
// employee and rights datasets and the cached lookup datasets that windows clone.
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TClientDataSet;
class TConfiguracion;
class TPuertoSerie;

class TdmData : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* NombreConexion = "Conexion";
  static constexpr const char* RolAplicacion = "APLICACION";

  explicit TdmData(QObject* owner = nullptr);
  ~TdmData() override;

  // Folder of the program (Lentora.ini, outside programs); tests point it elsewhere.
  void SetCarpetaPrograma(const QString& carpeta) { carpeta_ = carpeta; }
  const QString& CarpetaPrograma() const { return carpeta_; }

  // The start-up steps of the module. False when the program must end (no connection,
  // update in progress, bad switch); a version mismatch returns true with TerminarSolicitado().
  bool DataModuleCreate(const QStringList& argumentos);
  bool TerminarSolicitado() const { return terminar_; }

  // Price-list check, set by the price-list module when it is created: receives
  // CFG_TARIFAS_DISTRIBUCION and returns true when it imported a newer price list.
  std::function<bool(const QVariant&)> ComprovarActualitzacioTarifes;

  QSqlDatabase Cn() const { return QSqlDatabase::database(NombreConexion, false); }
  bool AbrirCn(QString* error);
  void CerrarCn();
  // After the server restarted or the network dropped, every statement on Cn fails for ever.
  // When `errorDriver` shows such a loss, Cn is opened again with the parameters and role it
  // was opened with (and the logged employee is named to the row log again) so the caller's
  // retry works; returns the message for the user. Empty when the text shows no lost connection.
  QString ReabrirSiPerdida(const QString& errorDriver);
  // After a login: when the employee is an administrator and the server still lets the
  // application account in with the installation's password, says so and how to change it.
  // Once per session (the first administrator's login); nothing on an embedded database.
  void AvisarSiClaveInstalacion();
  // The server's words in `texto` for a foreign-key violation or a lock conflict, in Spanish
  // (TraducirErrorServidor), tables named by the row-log catalogue's descriptions.
  QString TraducirErrorServidor(const QString& texto);
  // A table's description in LO_TAULES, read once; empty when it has none.
  QString DescripcionTabla(const QString& tabla);
  // The table a foreign-key constraint points to (the catalogue, each constraint read once).
  QString TablaReferida(const QString& restriccion);

  // Key of a row added from code: gen_id(generator, 1) * 100 + CFG_RUB_ID. A database error
  // (unknown generator) is thrown as std::runtime_error.
  qint64 NuevoId(const QString& generador);
  // The server's date and time; an invalid value (the "0" of the callers) on any error.
  QDateTime FechaHoraServidor();
  void RefrescarSeguridad();
  // Compares the settings row's version with the program's; on a difference warns, asks the
  // application to end and starts the updater when present. True when equal.
  bool ComprobarVersion();

  // Version columns as last read by qryVersion.
  struct TVersionBD {
    int version = 0, subversion = 0, revision = 0;
    bool actualizando = false;
    QVariant tarifasDistribucion;
  };
  bool LeerVersion(TVersionBD* v, QString* error);
  const TVersionBD& Version() const { return version_; }

  // The settings row, typed; tbConfig holds the same row for data-aware controls.
  TConfiguracion& Config() const { return *config_; }

  // Datasets.
  TClientDataSet* tbConfig = nullptr;
  TClientDataSet* cdsEmpresas = nullptr;
  TClientDataSet* cdsEmpresas_Activas = nullptr;
  TClientDataSet* cdsEmpleados = nullptr;
  TClientDataSet* cdsEmpleados_Activos = nullptr;
  TClientDataSet* cdsSeguridad = nullptr;
  TClientDataSet* cdsNivelesSeguridad = nullptr;
  // A cached lookup by its component name ("cdsMarcas"); nullptr when unknown.
  TClientDataSet* Lookup(const QString& nombre) const;
  QStringList NombresLookups() const;

  // --- counter devices (Dispositivos.cpp) ---
  // The pole display's and the cash drawer's serial ports.
  TPuertoSerie& ComPortVisor();
  TPuertoSerie& ComPortCaixa();
  // Bytes to the pole display of [Visor] Port; false when none is set or they did not go out.
  bool EnviarVisor(const QByteArray& bytes);
  // The display's start-up bytes, and its clearing a second later without waiting for it.
  void IniciarVisor();
  // Sends the drawer's opening bytes of [Calaix]; true when they went out. False with `motivo`
  // empty when no drawer is set up, else with the cause.
  bool AbrirCajon(QString* motivo = nullptr);

 private:
  struct TDefinicionLookup { const char* nombre; const char* sql; };
  static const std::vector<TDefinicionLookup>& Lookups();
  TClientDataSet* NuevoDataSet(const QString& nombre, const QString& sql);
  void AbrirDataSets();
  void RellenarSesion(const QStringList& argumentos);
  void IniciarReplicacion();
  void OfrecerPresentacion();

  QString carpeta_;
  bool terminar_ = false;
  bool reabriendo_ = false;
  bool claveInstalacionComprobada_ = false;
  std::unique_ptr<struct TParametrosConexion> parametros_;  // of the last successful open
  TVersionBD version_;
  std::unique_ptr<TConfiguracion> config_;
  std::map<QString, TClientDataSet*> lookups_;
  std::optional<QHash<QString, QString>> descripciones_;  // LO_TAULES, by table
  QHash<QString, QString> tablasReferidas_;                // by constraint
  std::unique_ptr<TPuertoSerie> visor_, caixa_;
};

extern TdmData* dmData;
