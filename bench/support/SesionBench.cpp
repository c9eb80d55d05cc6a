/*
 * Gives a benchmark a working program session in a temporary folder: the database comes first,
 * then the ini file that points to it, then the data module that starts from that folder. The
 * silent responder is in place from construction to destruction, so no message box can stop an
 * unattended run.
 */
#include "bench/support/SesionBench.h"

#include "frame/data/CrearBBDD.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "Version.h"
#include "platform/ZonaHoraria.h"

namespace {
// Before main: before Qt or the database client start a thread or convert a time.
const bool zonaLeida = (Plataforma::LeerZonaHorariaUnaVez(), true);
}  // namespace

TSesionBench::TSesionBench() { InstalarRespondedor(&silencio_); }

TSesionBench::~TSesionBench() {
  if (QSqlDatabase::contains(QStringLiteral("bench_administrador"))) {
    // The handle is a temporary that dies with this statement, so this function holds none when
    // the connection is removed.
    QSqlDatabase::database(QStringLiteral("bench_administrador")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("bench_administrador"));
  }
  // The data module goes while the responder and the temporary folder still exist; the folder is a
  // member and is destroyed after this body.
  data_.reset();
  InstalarRespondedor(nullptr);
}

bool TSesionBench::CrearBase(QString* error) {
  TOpcionesCreacion o;
  o.database = dir_.filePath("Optica.fdb");
  o.carpetaSchema = LENTORA_SOURCE_DIR "/schema";
  o.passwordAdministrador = "bench";
  if (!CrearBaseDatos(o, error)) return false;
  TIniFile(dir_.filePath("Lentora.ini")).WriteString("Conexion", "Database", o.database);
  VersionMayor = LENTORA_VERSION_MAJOR;
  VersionMenor = LENTORA_VERSION_MINOR;
  VersionRevision = LENTORA_VERSION_PATCH;
  return true;
}

QSqlDatabase TSesionBench::Administrador() {
  const QString nombre = QStringLiteral("bench_administrador");
  // The connection name is global to the process, so later calls get the same connection back.
  if (QSqlDatabase::contains(nombre)) return QSqlDatabase::database(nombre);
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), nombre);
  db.setDatabaseName(dir_.filePath("Optica.fdb"));
  db.setUserName(QStringLiteral("SYSDBA"));
  db.setPassword(QStringLiteral("bench"));
  db.open();
  return db;
}

bool TSesionBench::Iniciar(QString* error) {
  if (!CrearBase(error)) return false;
  data_ = std::make_unique<TdmData>();
  data_->SetCarpetaPrograma(Carpeta());
  if (!data_->DataModuleCreate({"Lentora"})) {
    if (error) *error = QStringLiteral("the data module did not start");
    return false;
  }
  return true;
}
