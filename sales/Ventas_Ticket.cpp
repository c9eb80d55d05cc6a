/*
 * Builds the bytes of a sales ticket for a printer that takes raw text. TicketRaw first collects
 * the ticket as text lines measured in characters and only then turns them into bytes, so the
 * columns are settled before any encoding. Each line carries a flag that sends it through TextoOEM
 * (code page 850) or through plain ASCII. Both give one byte per character, which keeps the widths
 * worked out for the text true on paper. NombreFicheroValido stands apart and cleans a name for
 * use as a file name.
 */
#include "frame/data/Rutines.h"
#include "sales/core/Ventas_Calculos.h"
#include "sales/Ventas_Impresion.h"

namespace Ventas {

namespace {

// Code page 850, bytes 128 to 255.
constexpr char16_t OEM850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC,
    0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00F8,
    0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE,
    0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF,
    0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2,
    0x25A0, 0x00A0};

// One ticket line: its characters as they are counted and the bytes they become.
struct TLinea {
  // Its length is taken as the printed width, so it must be composed or plain ASCII before it gets
  // here; the two lambdas of TicketRaw see to that.
  QString texto;
  bool oem = false;
};

// Cutting comes before padding, so the result has exactly ancho characters: "abc" gives "abc  "
// for 5 and "ab" for 2. TicketRaw keeps ancho at 0 or more, because left() with a negative count
// returns the whole text.
QString Ajustar(const QString& s, int ancho) {  // padded with blanks or cut
  return s.left(ancho).leftJustified(ancho, QLatin1Char(' '));
}

// Texts the ticket counts in characters: the shop's and customer's as they are (one character
// per letter), the rest as plain ASCII.
QString Precompuesto(const QString& s) { return s.normalized(QString::NormalizationForm_C); }

}  // namespace

// Composing first matters: an e followed by a combining accent would otherwise come out as two
// bytes and push the rest of the line one column to the right.
QByteArray TextoOEM(const QString& texto) {
  QByteArray b;
  const QString s = Precompuesto(texto);
  b.reserve(s.size());
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
      b.append(char(u));
      continue;
    }
    // The position in the table is the byte less 0x80: U+00E9 stands at index 2 and becomes 0x82.
    int i = 0;
    while (i < 128 && OEM850[i] != u) ++i;
    if (i < 128) {
      b.append(char(0x80 + i));
    } else {
      // A character outside the code page keeps a single place: only the first character of its
      // ASCII form is used, or a question mark when it has none. Appending the whole form would
      // break the column count.
      const QString a = ConvertirAAscii(QString(c));
      b.append(a.isEmpty() ? '?' : a.at(0).toLatin1());
    }
  }
  return b;
}

QByteArray TicketRaw(const TDatosTicket& d, int n, const QByteArray& inicio, const QByteArray& fin, QChar miles,
                     QChar decimal) {
  // Twelve columns are the least that leave room for a product line: 3 for the units, 6 for the
  // amount and 2 blanks make 11, which leaves 1 for the description.
  n = std::max(n, 12);
  QList<TLinea> lineas;
  auto oem = [&](const QString& s) { lineas.append({Precompuesto(s), true}); };
  auto ascii = [&](const QString& s) { lineas.append({ConvertirAAscii(s), false}); };

  oem(d.nombreComercial);
  oem(d.direccion);
  oem(d.poblacion);
  ascii(d.codigoPostal + QStringLiteral(" - ") + d.provincia);
  ascii(QStringLiteral("Tel. ") + d.telefono + QStringLiteral(" - Fax ") + d.fax);
  // The invoice number alone decides between an invoice and a sale ticket. An invoice adds the
  // legal name and tax number above, then either the customer's data or the direct sale text;
  // without a number the sale's own key is printed.
  const bool facturada = !d.facturaNumero.isEmpty();
  if (facturada) {
    oem(d.razonSocial);
    ascii(QStringLiteral("Cif : ") + d.cif);
  }
  ascii(QString());
  if (facturada && !d.ventaDirecta) {
    ascii(QStringLiteral("FACTURA n.  : ") + d.facturaNumero);
    oem(QStringLiteral("          a : ") + d.facturaNombre);
    ascii(QStringLiteral("    DNI/CIF : ") + d.facturaNif);
  } else if (facturada) {
    ascii(QStringLiteral("FACTURA n.  : ") + d.facturaNumero);
    ascii(QStringLiteral("              Venta Directa"));
  } else {
    ascii(QStringLiteral("VENTA n.    : ") + QString::number(d.id));
  }
  ascii(QStringLiteral("      Fecha : ") + d.fecha.toString(QStringLiteral("dd/MM/yyyy")));
  ascii(QStringLiteral("       Hora : ") + d.hora.toString(QStringLiteral("HH:mm")));
  ascii(QStringLiteral("   Empleado : ") + d.empleado);
  ascii(QString());
  ascii(QStringLiteral("Productos"));
  const QString raya(n, QLatin1Char('-'));
  ascii(raya);
  Money suma;
  for (const TLineaTicket& l : d.lineas) {
    suma += l.importe;
    // Units in 3 and the amount in 6 characters at least; a wider one takes room from the description.
    const QString unidades = QString::number(l.unidades).rightJustified(3, QLatin1Char(' '));
    const QString importe = l.importe.Round2().ToString(2, decimal).rightJustified(6, QLatin1Char(' '));
    // With n = 40, units "  2" and amount "123.45" the description gets 40 - 2 - 3 - 6 = 29
    // characters; "1234.50" leaves it 28. If the figures fill the line it drops to 0 and the line
    // may run past n.
    const int ancho = std::max(0, n - 2 - int(unidades.size()) - int(importe.size()));
    oem(unidades + QLatin1Char(' ') + Ajustar(Precompuesto(l.descripcion), ancho) + QLatin1Char(' ') + importe);
  }
  ascii(raya);
  // Label and figure are pushed to the right edge. With n = 40, the 9 characters of the TOTAL
  // label and a figure padded to 9 leave 22 blanks in front.
  auto total = [&](const QString& rotulo, Money importe) {
    const QString cifra = FormatoMiles(importe, miles, decimal).rightJustified(9, QLatin1Char(' '));
    const int antes = std::max(0, n - int(rotulo.size()) - int(cifra.size()));
    ascii(QString(antes, QLatin1Char(' ')) + rotulo + cifra);
  };
  // Only a real discount is printed: a few cents of rounding between the lines and the total
  // are not one.
  if (suma - d.total > Money::FromString(QStringLiteral("0.10"))) total(QStringLiteral("Descuento"), suma - d.total);
  total(QStringLiteral("TOTAL :  "), d.total);
  ascii(QString());
  ascii(QString());

  // The printer's opening bytes go out untouched ahead of the text, and the closing ones are
  // followed by a line end of their own.
  QByteArray b = inicio;
  for (const TLinea& l : lineas) {
    b += l.oem ? TextoOEM(l.texto) : l.texto.toLatin1();
    b += "\r\n";
  }
  b += fin;
  b += "\r\n";
  return b;
}

// Replacement runs before the trim, so a leading tab turns into an underscore and stays, while
// blanks at the ends go. "A/B:1" becomes "A_B_1"; an empty name stays empty.
QString NombreFicheroValido(const QString& nombre) {
  QString s = nombre;
  for (QChar& c : s)
    if (c.unicode() < 32 || QStringLiteral("<>:\"/\\|?*").contains(c)) c = QLatin1Char('_');
  return s.trimmed();
}

}  // namespace Ventas
