#pragma once
// The project's SQL script runner: splits a script into statements (understanding SET TERM,
// "--" and "/* */" comments, quoted strings and COMMIT) and runs them on a connection.
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

struct TSentenciaSQL {
  enum class Tipo { Sentencia, Commit, Rollback };
  Tipo tipo = Tipo::Sentencia;
  QString texto;
  int linea = 0;  // line of the script where the statement starts (1-based)
};

class TScriptSQL {
 public:
  // Splits a script. SET TERM, SET SQL DIALECT, SET NAMES, SET AUTODDL and CONNECT lines are
  // handled here and not returned. A "/*" never closed makes `error` (when given) name its
  // line; the statements before it are still returned.
  static QVector<TSentenciaSQL> Dividir(const QString& script, QString* error = nullptr);

  // The text of a script file's bytes in the character set it declares (a SET NAMES statement,
  // or a comment line with "charset:" or "coding:"), UTF-8 when it declares none. Nothing when
  // the set is unknown or a line is not valid in it; `error` then says which.
  static std::optional<QString> Decodificar(const QByteArray& bytes, QString* error, const QString& nombreScript = {});

  // Runs every statement on the open connection `cn`, inside a transaction that each COMMIT
  // closes (and the end of the script); a script that does not split (see Dividir) runs
  // nothing. Stops at the first failure: the open transaction is
  // rolled back, and `error` names the script, the line and the server's message.
  // `progreso` is told each statement before it runs.
  static bool Ejecutar(QSqlDatabase cn, const QString& script, QString* error,
                       const QString& nombreScript = {},
                       const std::function<void(const TSentenciaSQL&)>& progreso = {});

  static bool EjecutarFichero(QSqlDatabase cn, const QString& ruta, QString* error);

  // Every *.sql below `carpeta`, in name order of their paths relative to it.
  static QStringList FicherosEnOrden(const QString& carpeta);
};
