/*
 * Compares the rights a role holds in the Firebird catalogue with those each kind of object needs,
 * then reports or grants the difference. The list from Clases() drives both uses: Faltas walks it
 * for one role, ObjetosSinPrivilegio turns the result into text, and ConcederPrivilegiosRoles
 * turns it into GRANT statements. Granting has a fixed order: missing roles are created, the
 * statements are collected, and then they are run. The first failure ends the work with the
 * server's message.
 */
#include "frame/data/Privilegios.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include "frame/data/Contrasenas.h"

namespace {

// One kind of schema object: how the catalogue lists it, how a grant names it, and the rights
// (letters of RDB$USER_PRIVILEGES) the roles need on it.
struct TClaseObjeto {
  const char* nombre;         // as the check reports it
  const char* consulta;       // names of the user-defined objects of that kind
  const char* grant;          // "%1" the quoted object, "%2" the roles
  const char* privilegios;    // rights needed, one letter each
  QList<int> tiposObjeto;     // RDB$OBJECT_TYPE values a grant on it is stored under
};

// The list must stay static, because each TFalta keeps a pointer to one of its elements after
// Faltas has returned.
const QList<TClaseObjeto>& Clases() {
  static const QList<TClaseObjeto> clases = {
      {"TABLE",
       "select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null",
       "GRANT ALL ON TABLE %1 TO %2", "SIUDR", {0}},
      {"VIEW",
       "select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is not null",
       "GRANT ALL ON %1 TO %2", "SIUDR", {0, 1}},
      {"PROCEDURE",
       "select trim(rdb$procedure_name) from rdb$procedures where coalesce(rdb$system_flag, 0) = 0 and rdb$package_name is null",
       "GRANT EXECUTE ON PROCEDURE %1 TO %2", "X", {5}},
      {"FUNCTION",
       "select trim(rdb$function_name) from rdb$functions where coalesce(rdb$system_flag, 0) = 0 "
       "and rdb$package_name is null and coalesce(rdb$legacy_flag, 0) = 0",
       "GRANT EXECUTE ON FUNCTION %1 TO %2", "X", {15}},
      {"PACKAGE", "select trim(rdb$package_name) from rdb$packages where coalesce(rdb$system_flag, 0) = 0",
       "GRANT EXECUTE ON PACKAGE %1 TO %2", "X", {18}},
      {"EXCEPTION", "select trim(rdb$exception_name) from rdb$exceptions where coalesce(rdb$system_flag, 0) = 0",
       "GRANT USAGE ON EXCEPTION %1 TO %2", "G", {7}},
      {"SEQUENCE", "select trim(rdb$generator_name) from rdb$generators where coalesce(rdb$system_flag, 0) = 0",
       "GRANT USAGE ON SEQUENCE %1 TO %2", "G", {14}},
  };
  return clases;
}

// Quoting keeps the exact case, spaces and reserved words of a catalogue name. An inner quote is
// doubled, so a"b becomes "a""b".
QString Identificador(QString nombre) {
  nombre.replace('"', QStringLiteral("\"\""));
  return '"' + nombre + '"';
}

QString NombrePrivilegio(QChar c) {
  switch (c.toLatin1()) {
    case 'S': return QStringLiteral("SELECT");
    case 'I': return QStringLiteral("INSERT");
    case 'U': return QStringLiteral("UPDATE");
    case 'D': return QStringLiteral("DELETE");
    case 'R': return QStringLiteral("REFERENCES");
    case 'X': return QStringLiteral("EXECUTE");
    case 'G': return QStringLiteral("USAGE");
  }
  return QString(c);
}

// Appends to nombres without clearing it, so callers pass an empty list.
bool LeerNombres(QSqlDatabase cn, const char* consulta, QStringList* nombres, QString* error) {
  QSqlQuery q(cn);
  q.setForwardOnly(true);
  if (!q.exec(QString::fromLatin1(consulta))) {
    if (error) *error = q.lastError().text();
    return false;
  }
  while (q.next()) *nombres << q.value(0).toString();
  return true;
}

// What the role holds on whole objects: "type|name|right".
bool LeerConcedidos(QSqlDatabase cn, const QString& rol, QSet<QString>* concedidos, QString* error) {
  QSqlQuery q(cn);
  q.setForwardOnly(true);
  // User type 13 is a role, so a plain user of the same name is not counted. Rows with a field
  // name are grants on single columns and do not cover the whole object.
  q.prepare(QStringLiteral("select rdb$object_type, trim(rdb$relation_name), trim(rdb$privilege) from rdb$user_privileges "
                           "where rdb$user = ? and rdb$user_type = 13 and rdb$field_name is null"));
  // Firebird stores unquoted names in upper case, and the comparison is exact.
  q.addBindValue(rol.toUpper());
  if (!q.exec()) {
    if (error) *error = q.lastError().text();
    return false;
  }
  while (q.next())
    concedidos->insert(QStringLiteral("%1|%2|%3").arg(q.value(0).toInt()).arg(q.value(1).toString(), q.value(2).toString()));
  return true;
}

// privilegios holds full names for the report only; the grant text comes from clase and covers the
// whole set of rights.
struct TFalta {
  const TClaseObjeto* clase;
  QString nombre;
  QStringList privilegios;
};

// Reads the role's grants once into a set and tests every object against it, which avoids a query
// per object. After a failure faltas may be partly filled, so callers discard it.
bool Faltas(QSqlDatabase cn, const QString& rol, QList<TFalta>* faltas, QString* error) {
  QSet<QString> concedidos;
  if (!LeerConcedidos(cn, rol, &concedidos, error)) return false;
  for (const TClaseObjeto& c : Clases()) {
    QStringList nombres;
    if (!LeerNombres(cn, c.consulta, &nombres, error)) return false;
    for (const QString& n : nombres) {
      QStringList sin;
      for (const QChar p : QString::fromLatin1(c.privilegios)) {
        // One match among the stored types is enough: a view's SELECT counts whether it is found
        // as type 0 or type 1.
        bool tiene = false;
        for (int tipo : c.tiposObjeto)
          tiene = tiene || concedidos.contains(QStringLiteral("%1|%2|%3").arg(tipo).arg(n, QString(p)));
        if (!tiene) sin << NombrePrivilegio(p);
      }
      if (!sin.isEmpty()) faltas->append({&c, n, sin});
    }
  }
  return true;
}

}  // namespace

bool ConcederPrivilegiosRoles(QSqlDatabase cn, QString* error) {
  QStringList roles;
  // The word ROLE makes the grantee a role and not a user of the same name.
  for (const char* r : RolesPrograma) roles << QStringLiteral("ROLE ") + QLatin1String(r);
  const QString aRoles = roles.join(QStringLiteral(", "));
  QSqlQuery q(cn);
  auto ejecutar = [&](const QString& o) {
    if (q.exec(o)) return true;
    if (error) *error = o + QStringLiteral(": ") + q.lastError().text();
    return false;
  };
  {
    // A database whose scripts made no roles (the price-list file) gets them here.
    QStringList existentes;
    // Names are compared exactly while CREATE ROLE leaves them unquoted, so RolesPrograma must
    // stay in upper case or an existing role would look missing.
    if (!LeerNombres(cn, "select trim(rdb$role_name) from rdb$roles", &existentes, error)) return false;
    for (const char* r : RolesPrograma)
      if (!existentes.contains(QLatin1String(r)) && !ejecutar(QStringLiteral("CREATE ROLE ") + QLatin1String(r))) return false;
  }
  // Only what a role lacks is granted, so running it again after a script adds objects is cheap.
  QStringList ordenes;
  // Each statement names both roles, so an object that both lack yields the same text twice;
  // vistos lets it through once.
  QSet<QString> vistos;
  for (const char* r : RolesPrograma) {
    QList<TFalta> faltas;
    if (!Faltas(cn, QLatin1String(r), &faltas, error)) return false;
    for (const TFalta& f : faltas) {
      // Passing both values in one arg call fills the markers in a single pass, so a %2 inside an
      // object name is left alone.
      const QString orden = QString::fromLatin1(f.clase->grant).arg(Identificador(f.nombre), aRoles);
      if (!vistos.contains(orden)) {
        vistos.insert(orden);
        ordenes << orden;
      }
    }
  }
  // Both accounts may take both roles (the program reads and writes under APLICACION and imports
  // the price lists under ACTUALIZACION).
  QSet<QString> titulares;
  {
    // Privilege M records membership of a role, with the role's name in rdb$relation_name. The
    // entries read "user|role", the form concederRol looks up.
    QSqlQuery t(cn);
    t.setForwardOnly(true);
    if (!t.exec(QStringLiteral("select trim(rdb$user) || '|' || trim(rdb$relation_name) from rdb$user_privileges "
                               "where rdb$privilege = 'M' and rdb$object_type = 13"))) {
      if (error) *error = t.lastError().text();
      return false;
    }
    while (t.next()) titulares.insert(t.value(0).toString());
  }
  auto concederRol = [&](const char* rol, const char* usuario) {
    if (!titulares.contains(QLatin1String(usuario) + '|' + QLatin1String(rol)))
      ordenes << QStringLiteral("GRANT %1 TO %2").arg(QLatin1String(rol), QLatin1String(usuario));
  };
  for (const char* r : RolesPrograma) {
    concederRol(r, UsuarioAdministradorBD);
    concederRol(r, UsuarioAplicacionBD);
  }
  // Grants start only after the rights of both roles have been read, so the checks do not see a
  // half-granted state.
  for (const QString& o : ordenes)
    if (!ejecutar(o)) return false;
  return true;
}

QStringList ObjetosSinPrivilegio(QSqlDatabase cn, const QString& rol, QString* error) {
  QList<TFalta> faltas;
  // The message is needed for the returned line even when the caller passes no error pointer.
  QString e;
  if (!Faltas(cn, rol, &faltas, &e)) {
    if (error) *error = e;
    return {e};
  }
  QStringList res;
  for (const TFalta& f : faltas)
    res << QStringLiteral("%1 %2 (%3)").arg(QLatin1String(f.clase->nombre), f.nombre, f.privilegios.join(QStringLiteral(", ")));
  return res;
}
