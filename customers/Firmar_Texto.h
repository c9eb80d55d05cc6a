#pragma once
// The consent text filled with the customer's and the shop's data: the merge fields replace
// their "[FIELD]" placeholders in a document read from the stored RTF.
#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <vector>

class QTextDocument;

// One placeholder: its name in the text (between square brackets) and the column that fills it.
struct TCampoConsentimiento {
  QString campo;
  QString columna;
};

// Lines for writing by hand when the customer has no legal representative.
inline constexpr int kGuionesNifRepresentante = 15;
inline constexpr int kGuionesNombreRepresentante = 34;

// A column's value as the text shows it: dates as dd/mm/yyyy, pictures and other binary data
// as nothing.
QString TextoValorConsentimiento(const QVariant& v);

// Fills the document. For each field in the given order whose column is in `valores` (keys in
// upper case; other fields are skipped and their placeholders stay), every "[FIELD]" becomes the
// column's text in the placeholder's character format, the search going on after the inserted
// value; an empty representative's name or tax id gives a line of underscores. Then the first
// "[DATE]" only becomes `fecha` as dd/mm/yyyy.
void ComponerConsentimiento(QTextDocument& doc, const std::vector<TCampoConsentimiento>& campos,
                            const QHash<QString, QVariant>& valores, const QDate& fecha);
