#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QTextFormat>

class QTextDocument;

// Reading and writing RTF to and from a QTextDocument, for what the shop's stored texts and the
// word processors they come from use: character and paragraph formats, font and colour tables
// (with each font's code page), bullet and numbered lists, tables, page breaks, JPEG and PNG
// pictures (in-line or anchored to a shape) and hyperlink fields. Page headers and footers are
// kept as written and written back, not shown. Everything else is skipped; a table inside a
// table cell reads as paragraphs of the outer cell.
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
// Columns of a table (Word's own limit); further cells go on in the last one.
inline constexpr int kColumnasMaximas = 63;
// List levels read (\ilvl 0 to 8).
inline constexpr int kNivelesLista = 9;

// Properties of a read document: its page headers and footers (their RTF groups as written) and the font and colour tables they refer to by number.
inline constexpr char kPropiedadCabeceras[] = "rtfCabeceras";
inline constexpr char kPropiedadFuentes[] = "rtfFuentes";
inline constexpr char kPropiedadColores[] = "rtfColores";
// On a QTextListFormat: the first number (Qt 6.4 numbers every list from 1) and the RTF level.
inline constexpr int kPropiedadInicioLista = QTextFormat::UserProperty + 0x5201;
inline constexpr int kPropiedadNivelLista = QTextFormat::UserProperty + 0x5202;

// True when the bytes start with the RTF header "{\rtf" (after blanks or a UTF-8 BOM).
bool EsRtf(const QByteArray& bytes);

// Replaces the document's content. Bytes that are not RTF load as plain text (UTF-8 when valid,
// otherwise Windows-1252). A damaged RTF text (truncated, unbalanced, nested too deep) keeps what
// was read up to the fault and returns false with the reason in *error.
bool Leer(const QByteArray& bytes, QTextDocument& doc, QString* error = nullptr);

// The whole document as RTF (Windows-1252, with \uN for the characters outside it), with the
// page headers and footers it was read with.
QByteArray Escribir(const QTextDocument& doc);

// The page headers and footers the document was read with, each RTF group as written (none
// when it had none).
QByteArrayList Cabeceras(const QTextDocument& doc);

}  // namespace Rtf
