/*
 * Creates new Firebird databases: the program's own, with its first shop, employee and settings,
 * and an empty price list database. Both start with CrearFicheroBaseDatos, which uses the Firebird
 * API because the database must exist before Qt can connect, and then run the schema scripts in
 * order over a Qt connection with a unique name. CrearBaseDatos checks its options before creating
 * anything, and after the scripts grants and verifies the roles' privileges, sets up the
 * application account on a server and inserts the first rows in one transaction. A step runs only
 * if those before it succeeded, and a database left unfinished is deleted.
 */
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
#include "platform/Procesos.h"
#include "Version.h"

namespace {

// For statements that take no parameters, such as CREATE DATABASE and CREATE USER. Doubling the
// quotes keeps the value inside its literal: O'Brien becomes 'O''Brien'.
QString Entrecomillar(QString s) {
  s.replace('\'', QStringLiteral("''"));
  return '\'' + s + '\'';
}

QString MensajeIsc(const ISC_STATUS* status) {
  QString res;
  char buf[512];
  const ISC_STATUS* p = status;
  // Each call gives one message and moves p to the next, until it returns 0. The parts are joined
  // with spaces into one line.
  while (fb_interpret(buf, sizeof buf, &p)) {
    if (!res.isEmpty()) res += ' ';
    res += QString::fromLocal8Bit(buf);
  }
  return res;
}

// Values are bound by position, so their order must be that of the question marks. An empty list
// serves statements without any.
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
    // Stops at the first role with something missing. If e holds a text, it is reported in place
    // of the list.
    const QStringList faltan = ObjetosSinPrivilegio(cn, QLatin1String(rol), &e);
    if (!faltan.isEmpty()) {
      if (error)
        *error = e.isEmpty() ? QStringLiteral("El rol %1 no puede usar: %2").arg(QLatin1String(rol), faltan.join(QStringLiteral("; "))) : e;
      return false;
    }
  }
  return true;
}

// The account of the application is the server's, not the database's: one already there serves
// other databases.
bool CuentaAplicacionLibre(QSqlDatabase cn, QString* error) {
  QSqlQuery q(cn);
  // SEC$USERS shows the accounts of the server. Firebird keeps unquoted names in capitals, and the
  // constant is written that way, so the comparison finds it.
  q.prepare(QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = ?"));
  q.addBindValue(QLatin1String(UsuarioAplicacionBD));
  // COUNT gives one row even when nothing matches, so having no row is a failure and not a free
  // account.
  if (!q.exec() || !q.next()) {
    if (error) *error = QStringLiteral("No se han podido leer las cuentas del Servidor: ") + q.lastError().text();
    return false;
  }
  if (q.value(0).toInt() == 0) return true;
  if (error)
    *error = QStringLiteral("La cuenta %1 ya existe en el Servidor y la usan los puestos de otras Bases de Datos: indique su "
                            "contraseña en LENTORA_APP_PASSWORD o en %2 junto a CrearBBDD (cambiarla los dejaría sin acceso).")
                 .arg(QLatin1String(UsuarioAplicacionBD), QLatin1String(FicheroContrasenaAplicacion));
  return false;
}

// Drops a database this creation made on a server and could not finish.
void BorrarBaseDatosServidor(const QString& database, const QString& usuario, const QString& password) {
  // The parameter block is a version byte followed by items of tag, length and value: the user
  // SYSDBA goes as its tag, the byte 6 and six letters.
  QByteArray dpb(1, char(isc_dpb_version1));
  auto anadir = [&dpb](char clave, const QByteArray& valor) {
    // The length has a single byte, so a value over 255 bytes can't be written. An empty value is
    // left out instead of being sent with length 0.
    if (valor.isEmpty() || valor.size() > 255) return;
    dpb += clave;
    dpb += char(valor.size());
    dpb += valor;
  };
  anadir(char(isc_dpb_user_name), usuario.toUtf8());
  anadir(char(isc_dpb_password), password.toUtf8());
  ISC_STATUS_ARRAY status{};
  isc_db_handle db = 0;
  const QByteArray nombre = database.toUtf8();
  // A nonzero result means failure, and there is nothing to drop without a connection. The size
  // fits a short: at most 1 + 2 * (2 + 255) = 515 bytes.
  if (isc_attach_database(status, 0, nombre.constData(), &db, short(dpb.size()), dpb.constData())) return;
  // A successful drop also ends the connection; after a failed one it is still open and has to be
  // detached.
  if (isc_drop_database(status, &db)) isc_detach_database(status, &db);
}

}  // namespace

bool CrearFicheroBaseDatos(const QString& database, const QString& usuario, const QString& password, QString* error) {
  ISC_STATUS_ARRAY status{};
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  QString sql = QStringLiteral("CREATE DATABASE %1 USER %2").arg(Entrecomillar(database), Entrecomillar(usuario));
  // An empty password leaves the clause out, so the server or the embedded engine decides whether
  // the user alone is enough.
  if (!password.isEmpty()) sql += QStringLiteral(" PASSWORD %1").arg(Entrecomillar(password));
  sql += QStringLiteral(" PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8");
  const QByteArray utf8 = sql.toUtf8();
  // Both handles start at 0 because CREATE DATABASE makes its own connection and returns it in db.
  // The length 0 means that the text ends with a NUL, and 3 is the SQL dialect.
  if (isc_dsql_execute_immediate(status, &db, &tr, 0, utf8.constData(), 3, nullptr)) {
    if (error) *error = QStringLiteral("No se ha podido crear la Base de Datos: ") + MensajeIsc(status);
    return false;
  }
  // The creating connection is closed here; callers open their own through Qt.
  isc_detach_database(status, &db);
  return true;
}

bool CrearBaseDatos(const TOpcionesCreacion& o, QString* error) {
  // This and the checks that follow come before the creation, so they can return without cleaning
  // up.
  if (o.passwordAdministrador.isEmpty()) {
    if (error) *error = QStringLiteral("Falta la contraseña del administrador");
    return false;
  }
  TParametrosConexion p;
  p.database = o.database;
  p.usuario = o.usuario;
  p.password = o.password;
  const bool local = !p.EsRemota();
  // Also protects the file from the cleanup at the end, which deletes o.database when a later step
  // fails.
  if (local && QFile::exists(o.database)) {
    if (error) *error = QStringLiteral("La Base de Datos ya existe: %1").arg(o.database);
    return false;
  }
  QString claveAplicacion;
  if (!local) {
    // A password given in the options wins over the variable and the file.
    // ContrasenaAplicacionIndicada is used because it leaves out the installation default, so
    // finding none shows up as empty.
    claveAplicacion = o.passwordAplicacion.isEmpty() ? ContrasenaAplicacionIndicada(Plataforma::CarpetaPrograma()) : o.passwordAplicacion;
    if (claveAplicacion.isEmpty()) {
      if (error)
        *error = QStringLiteral("Falta la contraseña de la cuenta de la aplicación (%1): indíquela en LENTORA_APP_PASSWORD o en %2")
                     .arg(QLatin1String(UsuarioAplicacionBD), QLatin1String(FicheroContrasenaAplicacion));
      return false;
    }
    // Anyone who has an installation knows it.
    if (EsContrasenaInstalacionBD(claveAplicacion)) {
      if (error)
        *error = QStringLiteral("La cuenta de la aplicación (%1) no puede tener la contraseña de la instalación: indique otra en "
                                "LENTORA_APP_PASSWORD o en %2, o no indique ninguna y se generará una.")
                     .arg(QLatin1String(UsuarioAplicacionBD), QLatin1String(FicheroContrasenaAplicacion));
      return false;
    }
  }
  // A failed creation returns here and doesn't reach the cleanup, so a database that was already
  // on the server isn't dropped.
  if (!CrearFicheroBaseDatos(o.database, o.usuario, o.password, error)) return false;

  // Qt replaces a connection when another is added with the same name, so a random one keeps this
  // from touching connections in use.
  const QString nombre = QStringLiteral("CrearBBDD_") + QUuid::createUuid().toString(QUuid::Id128);
  bool ok = AbrirConexion(nombre, p, error);
  if (ok) {
    QSqlDatabase cn = QSqlDatabase::database(nombre, false);
    // Asked before the scripts run, since the CREATE OR ALTER USER below would change the password
    // of an account that other databases use.
    if (!local && o.cuentaAplicacionNueva) ok = CuentaAplicacionLibre(cn, error);
    const QStringList scripts = TScriptSQL::FicherosEnOrden(o.carpetaSchema);
    // Without this a wrong folder would leave an empty database, and the loop below would end
    // without an error.
    if (ok && scripts.isEmpty()) {
      ok = false;
      if (error) *error = QStringLiteral("No hay scripts en %1").arg(o.carpetaSchema);
    }
    for (const QString& s : scripts) {
      if (!ok) break;
      if (!(ok = TScriptSQL::EjecutarFichero(cn, s, error))) break;
    }
    // Privileges are granted on objects that exist, so this has to follow the last script. The
    // check after it reads back what the roles can really use.
    if (ok) ok = ConcederPrivilegiosRoles(cn, error);
    if (ok) ok = ComprobarPrivilegios(cn, error);
    if (ok && !local) {
      // Workstations reach the server through this account: it holds the role and nothing else.
      const QString usuario = QLatin1String(UsuarioAplicacionBD);
      // User statements take no parameters, so the password goes in as a quoted literal. An
      // account already there gets this password, which happens when cuentaAplicacionNueva is
      // false.
      ok = Ejecutar(cn, QStringLiteral("CREATE OR ALTER USER %1 PASSWORD %2").arg(usuario, Entrecomillar(claveAplicacion)), {}, error);
      if (!ok && error) *error = QStringLiteral("No se ha podido crear la cuenta de la aplicación: ") + *error;
    }
    // The first rows go in together: if one fails, the rollback below undoes them all.
    if (ok) ok = cn.transaction();
    if (ok) {
      // One shop and one employee, keyed as record windows key them: sequence × 100 + site 1.
      const qint64 idOptica = 101, idEmpleado = 101;
      const QString hash = HashContrasena(o.passwordAdministrador);
      // An empty hash is a failure of HashContrasena. Stored, it would lock the administrator out,
      // because VerificarContrasena refuses an empty hash.
      ok = !hash.isEmpty();
      if (!ok && error) *error = QStringLiteral("No se ha podido cifrar la contraseña");
      ok = ok && Ejecutar(cn, QStringLiteral("select gen_id(AX_EMPRESAS_GEN, 1), gen_id(AX_EMPLEADOS_GEN, 1) from rdb$database"), {}, error);
      // The shop goes in first, because the settings and the employee inserted next carry its ID.
      ok = ok && Ejecutar(cn,
                          QStringLiteral("INSERT INTO AX_EMPRESAS (ID, ID_EMPRESA, EMP_RUB_ID, EMP_NOMBRE_COMERCIAL, EMP_RAZON_SOCIAL, "
                                         "EMP_SMTP_AUTENTICACION, EMP_OCULTO) VALUES (?, ?, 1, ?, ?, 0, 0)"),
                          {idOptica, idOptica, o.nombreOptica, o.nombreOptica}, error);
      // The version stored is that of the program doing the creation, taken from its build
      // constants.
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
      // The shop's till, so that the first sale can take money on account, and the settings the
      // first sale meets: the first-day series (when the scripts brought them), a sale (not a
      // quotation) from an examination, and lines without stock marked to be ordered.
      const qint64 idCaja = 101;
      ok = ok && Ejecutar(cn, QStringLiteral("select gen_id(CX_CUENTAS_GEN, 1) from rdb$database"), {}, error);
      ok = ok && Ejecutar(cn,
                          QStringLiteral("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS, CUE_OCULTO) "
                                         "VALUES (?, ?, 1, 'Caja Principal', 0)"),
                          {idCaja, idOptica}, error);
      // A subquery that finds no row gives NULL: without series 5101, CFG_FSE_ID_ABONOS is left
      // empty and the statement doesn't fail.
      ok = ok && Ejecutar(cn,
                          QStringLiteral("UPDATE AX_CONFIG SET CFG_VTA_OPTOMETRIA_ALTA_VENTA = 1, CFG_PEDIR_PRODUCTOS_NO_STOCK = 1, "
                                         "CFG_FSE_ID_FACTURACION = (SELECT FSE_ID FROM VT_FAC_SERIES WHERE FSE_ID = 5001), "
                                         "CFG_FSE_ID_VENTAS_DIRECTAS = (SELECT FSE_ID FROM VT_FAC_SERIES WHERE FSE_ID = 5001), "
                                         "CFG_FSE_ID_ABONOS = (SELECT FSE_ID FROM VT_FAC_SERIES WHERE FSE_ID = 5101)"),
                          {}, error);
      // A commit that fails counts as a failed creation, so the database is deleted below.
      if (ok) ok = cn.commit();
      else cn.rollback();
    }
    // Closed before the cleanup, since a server refuses to drop a database that is in use.
    cn.close();
  }
  // Qt wants no QSqlDatabase copy alive when a connection is removed, so this stands outside the
  // block where cn lives.
  QSqlDatabase::removeDatabase(nombre);
  // The file is this call's own, since one that existed before was refused at the start.
  if (!ok && local) QFile::remove(o.database);
  if (!ok && !local) BorrarBaseDatosServidor(o.database, o.usuario, o.password);
  return ok;
}

bool CrearTarifasVacias(const QString& database, const QString& usuario, const QString& password,
                        const QString& carpetaSchema, QString* error) {
  TParametrosConexion p;
  p.database = database;
  p.usuario = usuario;
  p.password = password;
  // A local file already there counts as success and isn't opened or checked. For a server
  // database the creation itself is attempted.
  if (!p.EsRemota() && QFile::exists(database)) return true;  // a distributed file is never replaced
  if (!CrearFicheroBaseDatos(database, usuario, password, error)) return false;
  const QString nombre = QStringLiteral("CrearTarifas_") + QUuid::createUuid().toString(QUuid::Id128);
  bool ok = AbrirConexion(nombre, p, error);
  if (ok) {
    QSqlDatabase cn = QSqlDatabase::database(nombre, false);
    const QStringList scripts = TScriptSQL::FicherosEnOrden(carpetaSchema);
    // No scripts is a failure here too; the loop then has nothing to run and ok stays false.
    ok = !scripts.isEmpty();
    if (!ok && error) *error = QStringLiteral("No hay scripts en %1").arg(carpetaSchema);
    for (const QString& s : scripts)
      if (!(ok = TScriptSQL::EjecutarFichero(cn, s, error))) break;
    // Undated: it is no distribution, so the distributor's first file is taken whatever its date.
    ok = ok && Ejecutar(cn, QStringLiteral("INSERT INTO AX_CONFIG (CFG_ID, CFG_FECHA_DISTRIBUCION) VALUES (1, NULL)"), {}, error);
    cn.close();
  }
  QSqlDatabase::removeDatabase(nombre);
  // A half-built file left here would be taken by the next call for a distributed one, and that
  // call would return true.
  if (!ok && !p.EsRemota()) QFile::remove(database);
  return ok;
}
