/*
 * Turns the bytes of an SQL script into statements and runs them on the server. Decodificar makes
 * text of the bytes, Dividir cuts it into statements with their start lines, and Ejecutar sends
 * those; EjecutarFichero chains the three for a file. Decoding and splitting finish before the
 * first statement is sent, so a script that fails in either changes nothing in the database. No
 * result is kept between calls: failures come back through the return value and `error`.
 */
#include "frame/data/ScriptSQL.h"

#include "dataset/LecturaPreparada.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

namespace {

// Statement-level commands of interactive SQL tools that are not sent to the server.
bool EsOrdenDeHerramienta(const QString& s) {
  // The pattern is anchored at the start of the statement, so the same words further inside do not
  // count: "SET NAMES UTF8" is dropped, while "SET GENERATOR G TO 5" goes to the server.
  static const QRegularExpression re(
      QStringLiteral("^\\s*(SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO|STATS|PLAN|LIST|COUNT|BAIL|HEADING)|CONNECT\\s|INPUT\\s|OUTPUT\\s|QUIT|EXIT)"),
      QRegularExpression::CaseInsensitiveOption);
  return re.match(s).hasMatch();
}

}  // namespace

// One pass over the characters: comments, quoted text and the terminator are looked for in that
// order, and the rest gathers in `actual` until `cerrar` files it. Quoted text is consumed whole,
// so a ";" or "--" inside it neither ends the statement nor starts a comment.
QVector<TSentenciaSQL> TScriptSQL::Dividir(const QString& script, QString* error) {
  if (error) error->clear();
  QVector<TSentenciaSQL> res;
  QString terminador = QStringLiteral(";");
  QString actual;
  int linea = 1;
  // 0 means that no statement has begun. The first visible character outside a comment sets it, so
  // leading blanks and comments do not shift the line reported for an error.
  int lineaInicio = 0;
  const int n = script.size();
  int i = 0;

  auto cerrar = [&](void) {
    const QString texto = actual.trimmed();
    actual.clear();
    if (texto.isEmpty()) { lineaInicio = 0; return; }
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // "SET TERM ^ ;" arrives here as "SET TERM ^", because the old terminator has already ended
    // it, and makes "^" the new one. From then on the ";" inside a procedure body is ordinary
    // text, until "SET TERM ; ^" restores it.
    const auto m = setTerm.match(texto);
    if (m.hasMatch()) {
      terminador = m.captured(1);
    } else if (EsOrdenDeHerramienta(texto)) {
      // ignored
    } else {
      TSentenciaSQL s;
      s.texto = texto;
      s.linea = lineaInicio;
      static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"), QRegularExpression::CaseInsensitiveOption);
      static const QRegularExpression rollback(QStringLiteral("^ROLLBACK(\\s+WORK)?$"), QRegularExpression::CaseInsensitiveOption);
      if (commit.match(texto).hasMatch()) s.tipo = TSentenciaSQL::Tipo::Commit;
      else if (rollback.match(texto).hasMatch()) s.tipo = TSentenciaSQL::Tipo::Rollback;
      res.push_back(s);
    }
    lineaInicio = 0;
  };

  while (i < n) {
    const QChar c = script[i];
    // comments
    if (c == '-' && i + 1 < n && script[i + 1] == '-') {
      while (i < n && script[i] != '\n') ++i;
      // The line end stays unread, so the ordinary path below counts it and keeps it as the gap
      // between the words around the comment.
      continue;
    }
    if (c == '/' && i + 1 < n && script[i + 1] == '*') {
      const int lineaComentario = linea;
      i += 2;
      while (i < n && !(script[i] == '*' && i + 1 < n && script[i + 1] == '/')) {
        if (script[i] == '\n') ++linea;
        ++i;
      }
      if (i >= n) {
        // Everything after it would silently be a comment.
        if (error) *error = QStringLiteral("línea %1: el comentario \"/*\" no se cierra").arg(lineaComentario);
        // Without this the final `cerrar` would file the half-read statement as if it were
        // complete.
        actual.clear();
        break;
      }
      i += 2;
      // A blank takes the comment's place, so that two words separated by nothing else do not run
      // together.
      actual += ' ';
      continue;
    }
    // quoted strings and identifiers, with doubled quotes inside
    if (c == '\'' || c == '"') {
      if (lineaInicio == 0) lineaInicio = linea;
      const QChar q = c;
      actual += c;
      ++i;
      while (i < n) {
        if (script[i] == '\n') ++linea;
        if (script[i] == q) {
          // A doubled quote is one quote inside the text: both are copied and the string goes on,
          // so 'O''Hara' stays one string.
          if (i + 1 < n && script[i + 1] == q) { actual += q; actual += q; i += 2; continue; }
          break;
        }
        actual += script[i++];
      }
      if (i < n) { actual += q; ++i; }
      continue;
    }
    if (script.mid(i, terminador.size()) == terminador) {
      cerrar();
      i += terminador.size();
      continue;
    }
    if (c == '\n') ++linea;
    if (!c.isSpace() && lineaInicio == 0) lineaInicio = linea;
    actual += c;
    ++i;
  }
  // The last statement may come without a terminator; if just blanks are left, `cerrar` adds
  // nothing.
  cerrar();
  return res;
}

bool TScriptSQL::Ejecutar(QSqlDatabase cn, const QString& script, QString* error, const QString& nombreScript,
                          const std::function<void(const TSentenciaSQL&)>& progreso) {
  QString errorDivision;
  const QVector<TSentenciaSQL> sentencias = Dividir(script, &errorDivision);
  if (!errorDivision.isEmpty()) {
    if (error) *error = nombreScript.isEmpty() ? errorDivision : nombreScript + QStringLiteral(", ") + errorDivision;
    return false;
  }
  bool enTransaccion = false;
  // Common exit for a failed statement. The callers fetch the server's message before the call, so
  // the rollback here cannot replace it.
  auto fallo = [&](const TSentenciaSQL& s, const QString& mensaje) {
    if (enTransaccion) cn.rollback();
    if (error) {
      // One line of at most 120 characters is enough to recognise the statement without putting a
      // whole procedure body in the message.
      QString primera = s.texto.section('\n', 0, 0).left(120);
      *error = QStringLiteral("%1%2línea %3: %4\n%5")
                   .arg(nombreScript, nombreScript.isEmpty() ? QString() : QStringLiteral(", "))
                   .arg(s.linea).arg(primera, mensaje);
    }
    return false;
  };
  for (const TSentenciaSQL& s : sentencias) {
    if (progreso) progreso(s);
    if (s.tipo == TSentenciaSQL::Tipo::Commit) {
      // A COMMIT with no transaction open, such as one right after a DDL statement, is passed
      // over.
      if (enTransaccion && !cn.commit()) return fallo(s, cn.lastError().text());
      enTransaccion = false;
      continue;
    }
    if (s.tipo == TSentenciaSQL::Tipo::Rollback) {
      if (enTransaccion) cn.rollback();
      enTransaccion = false;
      continue;
    }
    // The transaction opens with the first statement that needs it, so none is left open after a
    // COMMIT, a ROLLBACK or a DDL statement.
    if (!enTransaccion) {
      if (!cn.transaction()) return fallo(s, cn.lastError().text());
      enTransaccion = true;
    }
    QSqlQuery q(cn);
    if (!q.exec(s.texto)) return fallo(s, q.lastError().text());
    // DDL must be committed before the next statement can use what it created.
    static const QRegularExpression ddl(QStringLiteral("^(CREATE|ALTER|RECREATE|DROP|DECLARE|GRANT|REVOKE|COMMENT)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    // The commit also takes in the data changes made before the DDL: in INSERT, CREATE, UPDATE, a
    // failing UPDATE leaves the inserted row and the new table in place. Testing the first word is
    // enough because Dividir has already removed leading comments and blanks.
    if (ddl.match(s.texto).hasMatch()) {
      q.finish();
      if (!cn.commit()) return fallo(s, cn.lastError().text());
      enTransaccion = false;
      // Lists open on this connection keep their statements prepared: they prepare again on
      // what changed at their next read.
      TLecturaPreparada::LiberarTodas(cn.connectionName());
    }
  }
  if (enTransaccion && !cn.commit()) {
    if (error) *error = cn.lastError().text();
    return false;
  }
  return true;
}

bool TScriptSQL::EjecutarFichero(QSqlDatabase cn, const QString& ruta, QString* error) {
  QFile f(ruta);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("No se puede leer %1: %2").arg(ruta, f.errorString());
    return false;
  }
  const QString nombre = QFileInfo(ruta).fileName();
  const auto texto = Decodificar(f.readAll(), error, nombre);
  // The decoded text is tested first: bytes that cannot be read never reach the server, and
  // `error` keeps the decoder's reason.
  return texto && Ejecutar(cn, *texto, error, nombre);
}

namespace {
// Character sets a script may declare, by Firebird's name or the usual ones, written upper case
// without "-" and "_"; each with the name the converter knows it by.
struct TJuego {
  const char* nombres[4];
  const char* conversor;
};
const TJuego kJuegos[] = {
    {{"UTF8", "UNICODEFSS", nullptr, nullptr}, "UTF-8"},
    {{"ISO88591", "LATIN1", nullptr, nullptr}, "ISO-8859-1"},
    {{"ISO885915", "LATIN9", nullptr, nullptr}, "ISO-8859-15"},
    {{"WIN1252", "WINDOWS1252", "CP1252", nullptr}, "windows-1252"},
    {{"ASCII", "USASCII", nullptr, nullptr}, "US-ASCII"},
};

const char* Conversor(QString nombre) {
  // Spelling variants meet in one form: "iso-8859-1" and "ISO_8859_1" both become "ISO88591",
  // which is how the table must write it.
  nombre = nombre.toUpper().remove(QLatin1Char('-')).remove(QLatin1Char('_'));
  for (const TJuego& j : kJuegos)
    for (const char* n : j.nombres)
      if (n && nombre == QLatin1String(n)) return j.conversor;
  return nullptr;
}
}  // namespace

std::optional<QString> TScriptSQL::Decodificar(const QByteArray& bytes, QString* error, const QString& nombreScript) {
  const QString prefijo = nombreScript.isEmpty() ? QString() : nombreScript + QStringLiteral(", ");
  QByteArray cuerpo = bytes;
  const bool bom = cuerpo.startsWith("\xEF\xBB\xBF");
  if (bom) cuerpo.remove(0, 3);
  // The declaration is plain ASCII in every set this reads, so it is found in the raw bytes.
  static const QRegularExpression declaracion(
      QStringLiteral("^\\s*(?:SET\\s+NAMES\\s+|--.*\\b(?:charset|coding)\\s*[:=]\\s*)([A-Za-z0-9_-]+)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
  // Latin-1 gives one character for each byte, so this search cannot fail on bytes of another set.
  // The first matching line decides, wherever it stands in the script.
  const auto m = declaracion.match(QString::fromLatin1(cuerpo));
  const QString declarado = m.hasMatch() ? m.captured(1) : QStringLiteral("UTF8");
  const char* conversor = Conversor(declarado);
  // A UTF-8 mark at the start contradicts a declaration of another set, so the script is refused
  // instead of choosing one of the two.
  if (!conversor || (bom && qstrcmp(conversor, "UTF-8") != 0)) {
    if (error) *error = prefijo + QStringLiteral("el script declara el juego de caracteres \"%1\", que no se puede leer").arg(declarado);
    return std::nullopt;
  }
  // Line by line, to name the first line that is not valid in it (every set read here keeps
  // the line end as one byte).
  QString texto;
  const QList<QByteArray> lineas = cuerpo.split('\n');
  for (int i = 0; i < lineas.size(); ++i) {
    // Stateless makes a character cut off at the end of a line an error of that line, instead of
    // waiting for bytes that belong to the next.
    QStringDecoder dec(conversor, QStringConverter::Flag::Stateless);
    // The sets a QStringDecoder knows depend on how Qt was built, so a name found in the table can
    // still be refused here.
    if (!dec.isValid()) {
      if (error) *error = prefijo + QStringLiteral("no se puede leer el juego de caracteres \"%1\"").arg(declarado);
      return std::nullopt;
    }
    // decode() returns a proxy that converts when it becomes a QString. With `auto` here,
    // hasError() would be asked before the work was done.
    const QString linea = dec.decode(lineas[i]);
    if (dec.hasError()) {
      if (error)
        *error = prefijo + QStringLiteral("línea %1: el texto no es %2 válido").arg(i + 1).arg(m.hasMatch() ? declarado : QStringLiteral("UTF-8"));
      return std::nullopt;
    }
    if (i > 0) texto += QLatin1Char('\n');
    texto += linea;
  }
  return texto;
}

QStringList TScriptSQL::FicherosEnOrden(const QString& carpeta) {
  QDir base(carpeta);
  QStringList rel;
  QDirIterator it(carpeta, {QStringLiteral("*.sql")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) rel << base.relativeFilePath(it.next());
  // The directory iterator promises no order, so this sort decides it. Paths compare as text, not
  // as numbers: "10.sql" comes before "2.sql", and numbered scripts need leading zeros.
  rel.sort();
  QStringList res;
  for (const QString& r : rel) res << base.filePath(r);
  return res;
}
