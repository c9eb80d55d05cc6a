#include "frame/data/CrearBBDD.h"

#include <ibase.h>

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "frame/data/Conexion.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Privilegios.h"
#include "frame/data/ScriptSQL.h"
#include "Version.h"

namespace {

QString Entrecomillar(QString s) {
  s.replace('\'', QStringLiteral("''"));
  return '\'' + s + '\'';
}

QString MensajeIsc(const ISC_STATUS* status) {
  QString res;
  char buf[512];
  const ISC_STATUS* p = status;
  while (fb_interpret(buf, sizeof buf, &p)) {
    if (!res.isEmpty()) res += ' ';
    res += QString::fromLocal8Bit(buf);
  }
  return res;
}

bool Ejecutar(QSqlDatabase cn, const QString& sql, const QVariantList& valores, QString* error) {
  QSqlQuery q(cn);
  if (!q.prepare(sql)) { if (error) *error = q.lastError().text(); return false; }
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) { if (error) *error = q.lastError().text(); return false; }
  return true;
}

// Every object of the schema usable by both roles; otherwise names what is not.
bool ComprobarPrivilegios(QSqlDatabase cn, QString* error) {
  for (const char* rol : RolesPrograma) {
    QString e;
    const QStringList faltan = ObjetosSinPrivilegio(cn, QLatin1String(rol), &e);
    if (!faltan.isEmpty()) {
      if (error)
        *error = e.isEmpty() ? QStringLiteral("El rol %1 no puede usar: %2").arg(QLatin1String(rol), faltan.join(QStringLiteral("; "))) : e;
      return false;
    }
  }
  return true;
}

}  // namespace

bool CrearFicheroBaseDatos(const QString& database, const QString& usuario, const QString& password, QString* error) {
  ISC_STATUS_ARRAY status{};
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  QString sql = QStringLiteral("CREATE DATABASE %1 USER %2").arg(Entrecomillar(database), Entrecomillar(usuario));
  if (!password.isEmpty()) sql += QStringLiteral(" PASSWORD %1").arg(Entrecomillar(password));
  sql += QStringLiteral(" PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8");
  const QByteArray utf8 = sql.toUtf8();
  if (isc_dsql_execute_immediate(status, &db, &tr, 0, utf8.constData(), 3, nullptr)) {
    if (error) *error = QStringLiteral("No se ha podido crear la Base de Datos: ") + MensajeIsc(status);
    return false;
  }
  isc_detach_database(status, &db);
  return true;
}

bool CrearBaseDatos(const TOpcionesCreacion& o, QString* error) {
  if (o.passwordAdministrador.isEmpty()) {
    if (error) *error = QStringLiteral("Falta la contraseña del administrador");
    return false;
  }
  TParametrosConexion p;
  p.database = o.database;
  p.usuario = o.usuario;
  p.password = o.password;
  const bool local = !p.EsRemota();
  if (local && QFile::exists(o.database)) {
    if (error) *error = QStringLiteral("La Base de Datos ya existe: %1").arg(o.database);
    return false;
  }
  if (!CrearFicheroBaseDatos(o.database, o.usuario, o.password, error)) return false;

  const QString nombre = QStringLiteral("CrearBBDD_") + QUuid::createUuid().toString(QUuid::Id128);
  bool ok = AbrirConexion(nombre, p, error);
  if (ok) {
    QSqlDatabase cn = QSqlDatabase::database(nombre, false);
    const QStringList scripts = TScriptSQL::FicherosEnOrden(o.carpetaSchema);
    if (scripts.isEmpty()) {
      ok = false;
      if (error) *error = QStringLiteral("No hay scripts en %1").arg(o.carpetaSchema);
    }
    for (const QString& s : scripts) {
      if (!(ok = TScriptSQL::EjecutarFichero(cn, s, error))) break;
    }
    if (ok) ok = ConcederPrivilegiosRoles(cn, error);
    if (ok) ok = ComprobarPrivilegios(cn, error);
    if (ok && !local) {
      // Workstations reach the server through this account: it holds the role and nothing else.
      const QString clave = o.passwordAplicacion.isEmpty() ? ContrasenaAplicacionBD() : o.passwordAplicacion;
      const QString usuario = QLatin1String(UsuarioAplicacionBD);
      ok = Ejecutar(cn, QStringLiteral("CREATE OR ALTER USER %1 PASSWORD %2").arg(usuario, Entrecomillar(clave)), {}, error);
      if (!ok && error) *error = QStringLiteral("No se ha podido crear la cuenta de la aplicación: ") + *error;
    }
    if (ok) ok = cn.transaction();
    if (ok) {
      // One shop and one employee, keyed as record windows key them: sequence × 100 + site 1.
      const qint64 idOptica = 101, idEmpleado = 101;
      const QString hash = HashContrasena(o.passwordAdministrador);
      ok = !hash.isEmpty();
      if (!ok && error) *error = QStringLiteral("No se ha podido cifrar la contraseña");
      ok = ok && Ejecutar(cn, QStringLiteral("select gen_id(AX_EMPRESAS_GEN, 1), gen_id(AX_EMPLEADOS_GEN, 1) from rdb$database"), {}, error);
      ok = ok && Ejecutar(cn,
                          QStringLiteral("INSERT INTO AX_EMPRESAS (ID, ID_EMPRESA, EMP_RUB_ID, EMP_NOMBRE_COMERCIAL, EMP_RAZON_SOCIAL, "
                                         "EMP_SMTP_AUTENTICACION, EMP_OCULTO) VALUES (?, ?, 1, ?, ?, 0, 0)"),
                          {idOptica, idOptica, o.nombreOptica, o.nombreOptica}, error);
      ok = ok && Ejecutar(cn,
                          QStringLiteral("INSERT INTO AX_CONFIG (ID, CFG_VER_VERSION, CFG_VER_SUBVERSION, CFG_VER_REVISION, CFG_RUB_ID, "
                                         "CFG_MAX_UBICACIONS, CFG_ACTUALIZANDO, CFG_EMP_ID) VALUES (1, ?, ?, ?, 1, 100, 0, ?)"),
                          {LENTORA_VERSION_MAJOR, LENTORA_VERSION_MINOR, LENTORA_VERSION_PATCH, idOptica}, error);
      ok = ok && Ejecutar(cn,
                          QStringLiteral("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_LOGIN, EPL_PASSWORD, "
                                         "EPL_NIV_ID, EPL_CAMBIAR_OPTICA, EPL_SOLO_LOGIN_OPTICA_FISICA, EPL_OCULTO) "
                                         "VALUES (?, ?, ?, '', ?, ?, 5, 1, 0, 0)"),
                          {idEmpleado, idOptica, QStringLiteral("Administrador"), o.loginAdministrador, hash}, error);
      // New customers speak the first language, and the shop sells at the first price list,
      // of the first-day rows (none when the scripts brought none).
      ok = ok && Ejecutar(cn, QStringLiteral("UPDATE AX_CONFIG SET CFG_IDI_ID = (SELECT MIN(IDI_ID) FROM AX_IDIOMAS)"), {}, error);
      ok = ok && Ejecutar(cn, QStringLiteral("UPDATE AX_EMPRESAS SET EMP_TAR_ID = (SELECT MIN(TAR_ID) FROM PR_TARIFAS) WHERE ID = ?"),
                          {idOptica}, error);
      if (ok) ok = cn.commit();
      else cn.rollback();
    }
    cn.close();
  }
  QSqlDatabase::removeDatabase(nombre);
  if (!ok && local) QFile::remove(o.database);
  return ok;
}

bool CrearTarifasVacias(const QString& database, const QString& usuario, const QString& password,
                        const QString& carpetaSchema, QString* error) {
  TParametrosConexion p;
  p.database = database;
  p.usuario = usuario;
  p.password = password;
  if (!p.EsRemota() && QFile::exists(database)) return true;  // a distributed file is never replaced
  if (!CrearFicheroBaseDatos(database, usuario, password, error)) return false;
  const QString nombre = QStringLiteral("CrearTarifas_") + QUuid::createUuid().toString(QUuid::Id128);
  bool ok = AbrirConexion(nombre, p, error);
  if (ok) {
    QSqlDatabase cn = QSqlDatabase::database(nombre, false);
    const QStringList scripts = TScriptSQL::FicherosEnOrden(carpetaSchema);
    ok = !scripts.isEmpty();
    if (!ok && error) *error = QStringLiteral("No hay scripts en %1").arg(carpetaSchema);
    for (const QString& s : scripts)
      if (!(ok = TScriptSQL::EjecutarFichero(cn, s, error))) break;
    // Undated: it is no distribution, so the distributor's first file is taken whatever its date.
    ok = ok && Ejecutar(cn, QStringLiteral("INSERT INTO AX_CONFIG (CFG_ID, CFG_FECHA_DISTRIBUCION) VALUES (1, NULL)"), {}, error);
    cn.close();
  }
  QSqlDatabase::removeDatabase(nombre);
  if (!ok && !p.EsRemota()) QFile::remove(database);
  return ok;
}
