#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

// Reading and writing RTF to and from a QTextDocument, for the subset of RTF that the shop's
// stored texts use: character and paragraph formats, font and colour tables, bullets, JPEG and
// PNG pictures and hyperlink fields. Everything else is skipped.
//
// Units: 1 twip = 1/20 point. Font sizes are kept in points. Lengths of the document (indents,
// picture sizes) are pixels at 96 per inch, so 1 pixel = 15 twips.
namespace Rtf {

inline constexpr int kTwipsPorPixel = 15;
// Groups nested deeper than this stop the reading: no real text needs it.
inline constexpr int kProfundidadMaxima = 1000;
// A picture above either limit is left out; the text around it stays.
inline constexpr int kBytesMaximosImagen = 16 * 1024 * 1024;
inline constexpr int kLadoMaximoImagen = 10000;

// True when the bytes start with the RTF header "{\rtf" (after blanks or a UTF-8 BOM).
bool EsRtf(const QByteArray& bytes);

// Replaces the document's content. Bytes that are not RTF load as plain text (UTF-8 when valid,
// otherwise Windows-1252). A damaged RTF text (truncated, unbalanced, nested too deep) keeps what
// was read up to the fault and returns false with the reason in *error.
bool Leer(const QByteArray& bytes, QTextDocument& doc, QString* error = nullptr);

// The whole document as RTF (Windows-1252, with \uN for the characters outside it).
QByteArray Escribir(const QTextDocument& doc);

}  // namespace Rtf
