/*
 * Merges stored values into a consent document in two steps: the listed fields first, the signing
 * date last. TextoValorConsentimiento turns each value into text, and Sustituir writes it over the
 * found placeholder. A cursor carried from one match to the next keeps the search moving forward.
 */
#include "customers/Firmar_Texto.h"

#include <QDateTime>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The format the placeholder was written in: that of its first character.
QTextCharFormat FormatoMarcador(const QTextCursor& hallado) {
  QTextCursor c(hallado.document());
  // charFormat() describes the character before the cursor, so one past the selection start gives
  // the format of the opening bracket.
  c.setPosition(hallado.selectionStart() + 1);
  return c.charFormat();
}

// Replaces the selected placeholder; the cursor ends after the inserted text.
void Sustituir(QTextCursor& hallado, const QString& valor) {
  const QTextCharFormat formato = FormatoMarcador(hallado);
  hallado.insertText(valor, formato);
}

}  // namespace

QString TextoValorConsentimiento(const QVariant& v) {
  if (v.isNull()) return {};
  switch (v.typeId()) {
    case QMetaType::QDate:
      return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
      const QDateTime t = v.toDateTime();
      // Midnight stands for a date without a time: 5 March at 00:00 shows as 05/03 and the year,
      // at 09:30 with the hour added.
      return t.time() == QTime(0, 0) ? t.date().toString(QStringLiteral("dd/MM/yyyy"))
                                      : t.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    }
    case QMetaType::QByteArray:
      return {};
    default:
      return v.toString();
  }
}

void ComponerConsentimiento(QTextDocument& doc, const std::vector<TCampoConsentimiento>& campos,
                            const QHash<QString, QVariant>& valores, const QDate& fecha) {
  for (const TCampoConsentimiento& c : campos) {
    const QString columna = c.columna.trimmed().toUpper();
    // An empty name would search for "[]", so it is skipped.
    if (c.campo.isEmpty() || !valores.contains(columna)) continue;
    QString valor = TextoValorConsentimiento(valores.value(columna));
    // Only the two representative columns get underscores; any other empty value simply removes
    // its placeholder.
    if (valor.trimmed().isEmpty()) {
      if (columna == QLatin1String("CLI_LOPD_REPRESENTANTE_NIF")) valor = QString(kGuionesNifRepresentante, QLatin1Char('_'));
      else if (columna == QLatin1String("CLI_LOPD_REPRESENTANTE_LEGAL"))
        valor = QString(kGuionesNombreRepresentante, QLatin1Char('_'));
    }
    const QString marcador = QLatin1Char('[') + c.campo + QLatin1Char(']');
    QTextCursor cursor(&doc);
    for (;;) {
      QTextCursor hallado = doc.find(marcador, cursor, QTextDocument::FindCaseSensitively);
      if (hallado.isNull()) break;
      Sustituir(hallado, valor);
      cursor = hallado;  // after the value: a value holding the placeholder is not replaced again
    }
  }
  QTextCursor fechaHallada = doc.find(QStringLiteral("[DATE]"), QTextCursor(&doc), QTextDocument::FindCaseSensitively);
  if (!fechaHallada.isNull()) Sustituir(fechaHallada, fecha.toString(QStringLiteral("dd/MM/yyyy")));
}
