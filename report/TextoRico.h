#pragma once
// The text of a rich-text object: HTML, or RTF (a memo column kept as RTF) when it starts with
// the RTF header.
#include <QString>

class QTextDocument;

void CargarTextoRico(QTextDocument& doc, const QString& texto);
