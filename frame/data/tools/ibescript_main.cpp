// ibescript: runs a SQL script against a database.
//   ibescript "<script>" -U<user> -R<role> -L<dialect> -C<charset> -D"<database>" -V"<log>"
// The password comes from the environment (ISC_PASSWORD), never the command line; a -P
// argument is still accepted for old callers. Exit code 0 when every statement ran.
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStringDecoder>
#include <QTextStream>

#include "frame/data/Conexion.h"
#include "frame/data/ScriptSQL.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  QString script, log;
  TParametrosConexion p;
  p.password = qEnvironmentVariable("ISC_PASSWORD");
  for (const QString& a : args) {
    if (a.startsWith("-U", Qt::CaseInsensitive)) p.usuario = a.mid(2);
    else if (a.startsWith("-P", Qt::CaseInsensitive)) p.password = a.mid(2);
    else if (a.startsWith("-R", Qt::CaseInsensitive)) p.rol = a.mid(2);
    else if (a.startsWith("-L", Qt::CaseInsensitive)) p.dialecto = a.mid(2).toInt();
    else if (a.startsWith("-C", Qt::CaseInsensitive)) { /* the connection always talks UTF8 */ }
    else if (a.startsWith("-D", Qt::CaseInsensitive)) p.database = a.mid(2);
    else if (a.startsWith("-V", Qt::CaseInsensitive)) log = a.mid(2);
    else if (!a.startsWith('-')) script = a;
  }
  auto unquote = [](QString s) { if (s.size() >= 2 && s.startsWith('"') && s.endsWith('"')) s = s.mid(1, s.size() - 2).replace("\"\"", "\""); return s; };
  script = unquote(script); p.database = unquote(p.database); log = unquote(log);

  QFile logFile(log);
  QTextStream out(stdout);
  if (!log.isEmpty() && logFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) out.setDevice(&logFile);
  out << QDateTime::currentDateTime().toString(Qt::ISODate) << " " << script << "\n";

  QFile f(script);
  if (script.isEmpty() || !f.open(QIODevice::ReadOnly)) { out << "No se puede leer el script\n"; return 2; }
  QString error;
  const auto texto = TScriptSQL::Decodificar(f.readAll(), &error, script);
  if (!texto) { out << error << "\n"; return 2; }

  if (!AbrirConexion(QStringLiteral("ibescript"), p, &error)) { out << error << "\n"; return 3; }
  QSqlDatabase cn = QSqlDatabase::database(QStringLiteral("ibescript"), false);
  int n = 0;
  const bool ok = TScriptSQL::Ejecutar(cn, *texto, &error, script, [&](const TSentenciaSQL&) { ++n; });
  out << (ok ? QStringLiteral("Correcto: %1 sentencias\n").arg(n) : error + "\n");
  return ok ? 0 : 1;
}
