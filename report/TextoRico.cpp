#include "report/TextoRico.h"

#include <QTextDocument>

#include "rtf/Rtf.h"

namespace {

// A column's text is already Unicode: characters outside ASCII go back to RTF as \uN, so the
// reader does not take them for bytes of a code page.
QByteArray BytesRtf(const QString& texto) {
  QByteArray r;
  r.reserve(texto.size());
  for (QChar ch : texto) {
    if (ch.unicode() < 0x80) r += char(ch.unicode());
    else r += "\\u" + QByteArray::number(int(qint16(ch.unicode()))) + '?';
  }
  return r;
}

}  // namespace

void CargarTextoRico(QTextDocument& doc, const QString& texto) {
  if (texto.trimmed().startsWith(QLatin1String("{\\rtf"))) {
    // A damaged RTF text still shows what could be read.
    Rtf::Leer(BytesRtf(texto), doc);
  } else {
    doc.setHtml(texto);
  }
}
