/*
 * Text work for a message being written: addresses, colours and the HTML body come in as strings
 * and go out as new strings, and the pictures are what brings in files. IncrustarImagenesHTML
 * walks the img tags and hands each file source to DatosImagen, which reads the picture or
 * converts it first. A failure there comes back as an empty string, so the tag stays as written
 * and the message can still go out.
 */
#include "marketing/EMails.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>

#include "frame/data/Rutines.h"

QString ColorHTML(const QColor& color) {
  // Each part is padded to two digits: (255, 0, 10) gives "#FF000A", where unpadded digits would
  // run together as "#FF0A". The alpha of the colour is not written.
  return QStringLiteral("#%1%2%3")
      .arg(color.red(), 2, 16, QLatin1Char('0'))
      .arg(color.green(), 2, 16, QLatin1Char('0'))
      .arg(color.blue(), 2, 16, QLatin1Char('0'))
      .toUpper();
}

QString AnadirDireccion(const QString& campo, const QString& direccion) {
  QString r = campo;
  while (!r.isEmpty() && (r.back().isSpace() || r.back() == QLatin1Char(';'))) r.chop(1);
  if (r.isEmpty()) return direccion.trimmed();
  return r + QStringLiteral("; ") + direccion.trimmed();
}

QStringList DireccionesCampo(const QString& campo) {
  QStringList r;
  for (const QString& d : campo.split(QRegularExpression(QStringLiteral("[;,]"))))
    if (!d.trimmed().isEmpty()) r << d.trimmed();
  return r;
}

namespace {

QString DesescaparAtributo(QString s) {
  s.replace(QLatin1String("&quot;"), QLatin1String("\""));
  s.replace(QLatin1String("&lt;"), QLatin1String("<"));
  s.replace(QLatin1String("&gt;"), QLatin1String(">"));
  // "&amp;" goes last: done first, the text "&amp;lt;" would turn into "&lt;" and then wrongly
  // into "<".
  s.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return s;
}

// The picture of a source as a data: URI; empty when it cannot be read.
QString DatosImagen(const QString& fuente, QTemporaryDir& temporal, int& n) {
  // The attribute is HTML text, so the file "a&b.jpg" arrives here as "a&amp;b.jpg".
  QString ruta = DesescaparAtributo(fuente);
  if (ruta.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) ruta = QUrl(ruta).toLocalFile();
  const QString minusculas = ruta.toLower();
  const bool gif = minusculas.contains(QLatin1String(".gif"));
  const bool jpeg = minusculas.contains(QLatin1String(".jpg")) || minusculas.contains(QLatin1String(".jpeg"));
  QString fichero = ruta;
  if (!gif && !jpeg) {
    if (!temporal.isValid()) return {};
    // The counter gives each conversion a new name: "a/logo.png" and "b/logo.png" become
    // "1_logo.jpg" and "2_logo.jpg".
    fichero = temporal.filePath(QString::number(++n) + QLatin1Char('_') + QFileInfo(ruta).completeBaseName() +
                                QStringLiteral(".jpg"));
    if (!ConvertirImagenAJpeg(ruta, fichero)) return {};
  }
  QFile f(fichero);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray datos = f.readAll();
  // Only a converted copy may be deleted; without a conversion, `fichero` is the user's own
  // picture.
  if (fichero != ruta) QFile::remove(fichero);
  return (gif ? QStringLiteral("data:image/gif;base64,") : QStringLiteral("data:image/jpeg;base64,")) +
         QString::fromLatin1(datos.toBase64());
}

}  // namespace

QString IncrustarImagenesHTML(const QString& html) {
  static const QRegularExpression etiqueta(QStringLiteral("<img\\s[^>]*>"), QRegularExpression::CaseInsensitiveOption);
  // Group 2 is the value with its quotes, groups 3 and 4 the text inside double or single ones. A
  // source without quotes does not match and stays as it is.
  static const QRegularExpression src(QStringLiteral("(\\bsrc\\s*=\\s*)(\"([^\"]*)\"|'([^']*)')"),
                                      QRegularExpression::CaseInsensitiveOption);
  // Made at the first picture to be read, so a message without file pictures creates no folder.
  std::optional<QTemporaryDir> temporal;
  int n = 0;
  QString r;
  qsizetype desde = 0;
  for (auto it = etiqueta.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    r += html.mid(desde, m.capturedStart() - desde);
    desde = m.capturedEnd();
    QString tag = m.captured();
    const auto s = src.match(tag);
    // Group 3 is null when the source is in single quotes; group 4 holds it then.
    const QString fuente = s.hasMatch() ? (s.captured(3).isNull() ? s.captured(4) : s.captured(3)) : QString();
    if (!fuente.isEmpty() && !fuente.trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
      if (!temporal) temporal.emplace();
      const QString datos = DatosImagen(fuente, *temporal, n);
      if (!datos.isEmpty())
        tag.replace(s.capturedStart(2), s.capturedLength(2), QLatin1Char('"') + datos + QLatin1Char('"'));
    }
    r += tag;
  }
  r += html.mid(desde);
  return r;
}

QString ColorFondoHTML(const QString& html, const QColor& color) {
  static const QRegularExpression body(QStringLiteral("<body(\\s[^>]*)?>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression bgcolor(QStringLiteral("\\s+bgcolor\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
  const auto m = body.match(html);
  if (!m.hasMatch()) return html;
  QString atributos = m.captured(1);
  // The old colour has to go: of two equal attributes a browser keeps the first.
  atributos.remove(bgcolor);
  // The first five characters keep "<body" in its own case: `<BODY bgcolor=red text="x">` becomes
  // `<BODY text="x" bgcolor="#FFFFFF">` for white.
  const QString tag = html.mid(m.capturedStart(), 5) + atributos + QStringLiteral(" bgcolor=\"") + ColorHTML(color) +
                      QStringLiteral("\">");
  QString r = html;
  r.replace(m.capturedStart(), m.capturedLength(), tag);
  return r;
}

TCuentaCorreo CuentaCorreoComposer(qint64 idOptica, QString* email, QString* nombre) {
  TCuentaCorreo c = CuentaCorreoOptica(idOptica, email, nombre);
  // A blank login leaves `autenticacion` as CuentaCorreoOptica returned it.
  if (!c.login.trimmed().isEmpty()) c.autenticacion = true;
  return c;
}
