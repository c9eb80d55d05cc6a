// The raw ticket's bytes against tickets written out by hand from its layout: N columns, the
// product lines of exactly N characters, CR LF line ends, the printer's start and end bytes.
#include <gtest/gtest.h>

#include <QStringList>

#include "sales/Ventas_Impresion.h"

namespace {

// Amounts are written with a decimal point here, while the tickets print a comma: "120.00" goes in
// and 120,00 comes out.
Money M(const char* s) { return Money::FromString(QString::fromLatin1(s)); }

// The expected ticket: the lines (bytes as the printer gets them) joined by CR LF.
QByteArray Ticket(const QByteArray& inicio, std::initializer_list<const char*> lineas, const QByteArray& fin) {
  // The end bytes also get a CR LF, so even with an empty fin the ticket closes with one more CR
  // LF after the last line. Lines are C strings and would stop at a zero byte; bytes that may hold
  // one go in inicio or fin.
  QByteArray b = inicio;
  for (const char* l : lineas) b += QByteArray(l) + "\r\n";
  return b + fin + "\r\n";
}

// Shop data shared by the tests, with no invoice number, product lines or total, which each test
// sets itself. The time has 31 seconds so that the expected 10:07 shows they are dropped.
Ventas::TDatosTicket Tienda() {
  Ventas::TDatosTicket d;
  d.nombreComercial = QString::fromUtf8("Óptica Peña");
  d.direccion = "Calle Mayor 5";
  d.poblacion = QString::fromUtf8("León");
  d.codigoPostal = "24001";
  d.provincia = QString::fromUtf8("León");
  d.telefono = "987000111";
  d.fax = "987000112";
  d.razonSocial = QString::fromUtf8("Peña Visión SL");
  d.cif = "B999";
  d.id = 1234;
  d.fecha = QDate(2026, 3, 5);
  d.hora = QTime(10, 7, 31);
  d.empleado = QString::fromUtf8("José");
  return d;
}

// Casos() fills this by position, so the order of the fields matters.
struct Caso {
  const char* nombre;
  Ventas::TDatosTicket datos;
  int columnas;
  QByteArray inicio, fin;
  QByteArray esperado;
};

// Some expected literals are split after a hex escape because the next letter is itself a hex
// digit: "\xA4a" would be read as one escape, not as the byte A4 followed by an a.
std::vector<Caso> Casos() {
  std::vector<Caso> c;
  {
    // Not invoiced, 40 columns, accented names kept in code page 850 on the marked lines only.
    Ventas::TDatosTicket d = Tienda();
    // The amount belongs to the whole line, not to one unit: 120.00 + 11.00 gives the 131.00 total
    // although the second quantity is 2. No discount line is due.
    d.lineas = {{1, "Montura Rayo", M("120.00")}, {2, QString::fromUtf8("Líquido"), M("11.00")}};
    d.total = M("131.00");
    c.push_back({"sin_facturar_40", d, 40, {}, {},
                 Ticket({},
                        {"\xE0ptica Pe\xA4"
                         "a",
                         "Calle Mayor 5", "Le\xA2n", "24001 - Leon", "Tel. 987000111 - Fax 987000112", "",
                         "VENTA n.    : 1234", "      Fecha : 05/03/2026", "       Hora : 10:07",
                         "   Empleado : Jose", "", "Productos", "----------------------------------------",
                         "  1 Montura Rayo                  120,00",
                         "  2 L\xA1quido                        11,00",
                         "----------------------------------------",
                         "                      TOTAL :     131,00", "", ""},
                        {})});
  }
  {
    // Invoiced, 32 columns (21 for the description), a discount line, start bytes 27,64.
    Ventas::TDatosTicket d = Tienda();
    d.facturaNumero = "F-2026/7";
    d.facturaNombre = QString::fromUtf8("Núñez S.L.");
    d.facturaNif = "B123";
    // 32 columns are 3 for the quantity, a blank, 21 of description, a blank and 6 for 100,00, so
    // the text is cut at "polarizad". The total of 90.00 leaves the 10,00 discount.
    d.lineas = {{1, "Gafa de sol polarizada azul", M("100.00")}};
    d.total = M("90.00");
    // The length 3 is explicit because the last end byte is zero, and a plain C string would lose
    // it.
    c.push_back({"facturada_32_descuento", d, 32, QByteArray("\x1b\x40"), QByteArray("\x1d\x56\x00", 3),
                 Ticket(QByteArray("\x1b\x40"),
                        {"\xE0ptica Pe\xA4"
                         "a",
                         "Calle Mayor 5", "Le\xA2n", "24001 - Leon", "Tel. 987000111 - Fax 987000112",
                         "Pe\xA4"
                         "a Visi\xA2n SL",
                         "Cif : B999", "", "FACTURA n.  : F-2026/7", "          a : N\xA3\xA4"
                                                                     "ez S.L.",
                         "    DNI/CIF : B123", "      Fecha : 05/03/2026", "       Hora : 10:07",
                         "   Empleado : Jose", "", "Productos", "--------------------------------",
                         "  1 Gafa de sol polarizad 100,00", "--------------------------------",
                         "              Descuento    10,00", "              TOTAL :      90,00", "", ""},
                        QByteArray("\x1d\x56\x00", 3))});
  }
  {
    // Invoiced direct sale; amounts wider than their columns push the description and the blanks.
    Ventas::TDatosTicket d = Tienda();
    d.facturaNumero = "F-9";
    // The expected ticket has "Venta Directa" where the previous case has the customer's name and
    // DNI/CIF.
    d.ventaDirecta = true;
    // 123456,00 takes 9 characters instead of 6, so the description drops from 29 to 26 and loses
    // its final e: 3 + 1 + 26 + 1 + 9 = 40. Product lines carry no thousands separator, but the
    // total does.
    d.lineas = {{1, QString::fromUtf8("Audífono premium recargable"), M("123456.00")}};
    d.total = M("123456.00");
    c.push_back({"directa_importe_ancho", d, 40, {}, {},
                 Ticket({},
                        {"\xE0ptica Pe\xA4"
                         "a",
                         "Calle Mayor 5", "Le\xA2n", "24001 - Leon", "Tel. 987000111 - Fax 987000112",
                         "Pe\xA4"
                         "a Visi\xA2n SL",
                         "Cif : B999", "", "FACTURA n.  : F-9", "              Venta Directa",
                         "      Fecha : 05/03/2026", "       Hora : 10:07", "   Empleado : Jose", "", "Productos",
                         "----------------------------------------",
                         "  1 Aud\xA1"
                         "fono premium recargabl 123456,00",
                         "----------------------------------------",
                         "                     TOTAL :  123.456,00", "", ""},
                        {})});
  }
  return c;
}

}  // namespace

TEST(TicketRaw, TicketsEscritosAMano) {
  for (const Caso& c : Casos()) {
    const QByteArray b = Ventas::TicketRaw(c.datos, c.columnas, c.inicio, c.fin, '.', ',');
    EXPECT_EQ(b, c.esperado) << c.nombre << "\n" << b.toStdString() << "\n---\n" << c.esperado.toStdString();
  }
}

TEST(TicketRaw, LineasDeProductoYRayasMidenNColumnas) {
  for (const Caso& c : Casos()) {
    // Start and end bytes are left empty so that the pieces hold only text. Splitting at LF leaves
    // the CR on each piece, and an empty piece after the last LF.
    const QList<QByteArray> lineas = Ventas::TicketRaw(c.datos, c.columnas, {}, {}, '.', ',').split('\n');
    int enProductos = 0;
    for (const QByteArray& l : lineas) {
      ASSERT_TRUE(l.isEmpty() || l.endsWith('\r')) << c.nombre;  // every line ends CR LF
      if (l.startsWith("---")) ++enProductos;
      // The first rule opens the product block and the second closes it. The second raises the
      // count to 2, so it needs the startsWith test to be measured too.
      if (enProductos == 1 || l.startsWith("---")) {
        // One is taken off for the CR. Bytes can be compared with columns because code page 850
        // uses one byte per character.
        EXPECT_EQ(l.size() - 1, c.columnas) << c.nombre << ": " << l.toStdString();
      }
    }
  }
}

// The lines add up to 100.00: a discount line only when they pass the total by more than 0.10.
TEST(TicketRaw, DescuentoSoloCuandoLineasPasanDelTotalEnMasDeDiezCentimos) {
  Ventas::TDatosTicket d = Tienda();
  d.lineas = {{1, "A", M("60.00")}, {1, "B", M("40.00")}};
  // 99.90 is the boundary: a difference of exactly 0.10 prints nothing, while 99.89 prints 0,11. A
  // total above the lines, 100.50, prints nothing either. An empty second value means no discount
  // line is expected.
  for (const auto& [total, descuento] : {std::pair{"100.00", ""}, std::pair{"99.95", ""}, std::pair{"99.90", ""},
                                         std::pair{"99.89", "0,11"}, std::pair{"90.00", "10,00"},
                                         std::pair{"100.50", ""}}) {
    d.total = M(total);
    const QByteArray b = Ventas::TicketRaw(d, 40, {}, {}, '.', ',');
    if (*descuento) {
      // The amount is right-aligned in 9 characters straight after the word, so 10,00 has four
      // blanks before it.
      EXPECT_TRUE(b.contains(QByteArray("Descuento") + QByteArray(descuento).rightJustified(9, ' '))) << total;
    } else {
      EXPECT_FALSE(b.contains("Descuento")) << total;
    }
  }
}

TEST(TicketRaw, NombreDeFicheroSinCaracteresProhibidos) {
  // Only the slash and the colon change; blanks and the non-ASCII º stay.
  EXPECT_EQ(Ventas::NombreFicheroValido(QString::fromUtf8("Factura nº A/2026:7")), QString::fromUtf8("Factura nº A_2026_7"));
  // Each forbidden character becomes one underscore, so the name keeps its length.
  EXPECT_EQ(Ventas::NombreFicheroValido("a<b>c|d?e*f\"g\\h"), "a_b_c_d_e_f_g_h");
}
