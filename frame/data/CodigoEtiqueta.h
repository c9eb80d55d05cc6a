#pragma once
// Keys printed as barcodes on labels (customers, products) and read back by a scanner or typed.
#include <QString>
#include <optional>

// The key a code stands for, or none when the text is no whole number (or does not fit 64
// bits). A label is an EAN-13 (13 digits) or UPC-A (12 digits) code whose last digit is a
// check digit: such a text, when that digit checks, gives the number without it. Any other
// number, typed by hand, is the key with all its digits. Blanks around are ignored.
std::optional<qint64> ClaveCodigoEtiqueta(const QString& texto);
