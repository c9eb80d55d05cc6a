// The frame, the reply reader and the status words, byte for byte.
#include <gtest/gtest.h>

#include "sales/fiscal/KqCF.h"

namespace {

// Takes ints and casts each one, so a case can list bytes such as 0x02 beside character literals
// such as 'T' without a narrowing error where char is signed.
QByteArray B(std::initializer_list<int> bytes) {
  QByteArray b;
  for (int x : bytes) b.append(char(x));
  return b;
}

// The sum runs over the bytes from STX up to and including ETX, and its hex digits follow ETX
// outside their own sum. The number 174 needs only two digits, so it is padded with zeros to 00AE:
// the reader on the other side counts four digits.
TEST(KqCFTrama, EstadoEpsonEnSecuencia32) {
  // 2 + 32 + 42 + 28 + 67 + 3 = 174 = 0xAE
  EXPECT_EQ(KqCF::ArmarTrama(32, 42, {"C"}), B({0x02, 0x20, 0x2A, 0x1C, 0x43, 0x03}) + "00AE");
}

TEST(KqCFTrama, VariosCamposYNinguno) {
  // 2 + 33 + 64 + 28 + 84 + 28 + 49 + 3 = 291 = 0x123
  EXPECT_EQ(KqCF::ArmarTrama(33, 64, {"T", "1"}), B({0x02, 0x21, 0x40, 0x1C, 'T', 0x1C, '1', 0x03}) + "0123");
  // 2 + 127 + 42 + 3 = 174
  EXPECT_EQ(KqCF::ArmarTrama(127, 42, {}), B({0x02, 0x7F, 0x2A, 0x03}) + "00AE");
  // an empty field still has its separator: 2 + 32 + 42 + 28 + 3 = 107 = 0x6B
  EXPECT_EQ(KqCF::ArmarTrama(32, 42, {""}), B({0x02, 0x20, 0x2A, 0x1C, 0x03}) + "006B");
}

// Four digits are the minimum width and not a limit. Once the sum passes 65535 the frame carries a
// fifth digit, where a 16-bit sum would have left 1E5B.
TEST(KqCFTrama, SumaGrandeNoSeCorta) {
  // 2 + 32 + 42 + 28 + 600 * 122 + 3 = 73307 = 0x11E5B
  const QByteArray t = KqCF::ArmarTrama(32, 42, {QByteArray(600, 'z')});
  // ETX is part of the expected ending so that the whole checksum is compared. The literal is
  // split because a hex escape takes in all hex digits after it, and "\x0311E5B" would be read as
  // one oversized character.
  EXPECT_TRUE(t.endsWith("\x03" "11E5B"));
}

// The sequence number travels as one byte of the frame. Starting over at 32 keeps it clear of the
// control codes below, among them STX (2), ETX (3) and FS (28), which would break the framing.
TEST(KqCFTrama, SecuenciaDe32A127) {
  EXPECT_EQ(KqCF::SiguienteSecuencia(32), 33);
  EXPECT_EQ(KqCF::SiguienteSecuencia(126), 127);
  EXPECT_EQ(KqCF::SiguienteSecuencia(127), 32);
}

// " *" FS "0000" FS "0000": 2 + 32 + 42 + 28 + 192 + 28 + 192 + 3 = 519 = 0x207
const QByteArray Texto = QByteArray(" *\x1c" "0000\x1c" "0000");
// A whole reply with its correct checksum, and the base of several cases below. Texto is what lies
// between STX and ETX: sequence 32 (a space), command 42 (an asterisk) and the two status words.
const QByteArray Buena = "\x02" + Texto + "\x03" "0207";

// One input and the state expected after it. The three results are separate: a reply can be
// complete with a wrong checksum and no protocol error, and one that stops early is neither
// complete nor an error.
struct TCasoLector {
  const char* nombre;
  bool hasar;
  QByteArray entrada;
  bool completa, errorProtocolo, checksumBien;
};

// Which bytes are skipped depends on the make. DC2 is dropped in both, even between checksum
// digits, but ACK only in Hasar mode. In Epson mode an ACK after STX is data and adds 6 to the
// sum: 519 + 6 = 525 = 0x20D, which no longer matches 0207. The "+207" case matters because a
// lenient number parser would read it as 0x207, the right sum, although it is not four hex digits.
TEST(KqCFLector, ReglasDeBytes) {
  const TCasoLector casos[] = {
      {"Epson buena", false, Buena, true, false, true},
      {"Hasar buena", true, Buena, true, false, true},
      {"ruido antes de STX", false, "xx\x06" + Buena, true, false, true},
      {"DC2 en medio (Epson)", false, "\x02 *\x12\x1c" "0000\x1c" "0000\x03" "02\x12" "07", true, false, true},
      {"DC2 en medio (Hasar)", true, "\x12\x02 *\x1c" "0000\x1c" "0000\x12\x03" "0207", true, false, true},
      {"ACK en medio (Hasar)", true, "\x02 *\x06\x1c" "0000\x1c" "0000\x03" "02\x06" "07", true, false, true},
      {"ACK en medio (Epson) es dato", false, "\x02 *\x06\x1c" "0000\x1c" "0000\x03" "0207", true, false, false},
      {"ENQ (Epson)", false, "\x02 *\x05", false, true, false},
      {"NAK (Hasar)", true, "\x15", false, true, false},
      {"STX repetido", false, "\x02 *\x02", false, true, false},
      {"ETX sin STX", true, "\x03", false, true, false},
      {"ETX en el checksum", false, "\x02 *\x1c" "0000\x1c" "0000\x03" "02\x03", false, true, false},
      {"checksum errado", false, "\x02" + Texto + "\x03" "0208", true, false, false},
      {"checksum no hexadecimal", true, "\x02" + Texto + "\x03" "02G7", true, false, false},
      {"checksum con signo", true, "\x02" + Texto + "\x03" "+207", true, false, false},
      {"sin checksum completo", false, "\x02" + Texto + "\x03" "020", false, false, false},
  };
  for (const TCasoLector& c : casos) {
    SCOPED_TRACE(c.nombre);
    // whole, and one byte per batch: the same result
    for (int porByte = 0; porByte < 2; ++porByte) {
      KqCF::TLectorRespuesta l(c.hasar);
      l.Empezar();
      // The reader must keep its place between calls, since a serial port may deliver a reply in
      // pieces of any size, even with the checksum split.
      if (porByte)
        for (char b : c.entrada) l.Alimentar(QByteArray(1, b));
      else
        l.Alimentar(c.entrada);
      EXPECT_EQ(l.Completa(), c.completa);
      EXPECT_EQ(l.ErrorProtocolo(), c.errorProtocolo);
      EXPECT_EQ(l.ChecksumCorrecto(), c.checksumBien);
      // Only a Hasar reply with a correct checksum is to be acknowledged. An Epson reply never is
      // in these cases, good or bad.
      EXPECT_EQ(l.DebeAck(), c.hasar && c.checksumBien);
      // In the cases with DC2 or ACK inside, this also shows that skipped bytes are left out of
      // the text and not just of the sum.
      if (c.checksumBien) {
        EXPECT_EQ(l.Texto(), Texto);
      }
    }
  }
}

// The fourth checksum digit ends the reply. The STX that follows would count as a repeated STX if
// the reader were still parsing, so the absence of an error shows that later bytes are ignored.
TEST(KqCFLector, NadaDespuesDeLaRespuesta) {
  KqCF::TLectorRespuesta l(false);
  l.Empezar();
  l.Alimentar(Buena + "\x02zz");
  EXPECT_TRUE(l.Completa());
  EXPECT_FALSE(l.ErrorProtocolo());
  EXPECT_EQ(l.Texto(), Texto);
}

TEST(KqCFCampos, SeDividenEnFS) {
  EXPECT_EQ(KqCF::DividirCampos(" *\x1c" "0600\x1c" "0000\x1c\x1c" "A"),
            (QList<QByteArray>{" *", "0600", "0000", "", "A"}));
  // An empty text gives no fields at all, where a plain split would give one empty field. Two
  // separators in a row, as above, do give an empty field, so positions are kept.
  EXPECT_TRUE(KqCF::DividirCampos("").isEmpty());
}

TEST(KqCFCampos, PalabraDeEstado) {
  EXPECT_EQ(KqCF::LeerPalabraEstado("C080"), 0xC080);
  EXPECT_EQ(KqCF::LeerPalabraEstado("00ff"), 0x00FF);
  // Four of these are exactly four characters long, so checking the length is not enough: blanks,
  // signs and the 0x prefix must be refused too. Failure is an empty optional, which can't be
  // confused with the valid word 0000.
  for (const char* mala : {"", "00G0", "12345", " 000", "-001", "0x10"}) {
    SCOPED_TRACE(mala);
    EXPECT_FALSE(KqCF::LeerPalabraEstado(mala).has_value());
  }
}

struct TCasoEstado {
  TKqCFMarca marca;
  uint16_t impresora, fiscal;
  bool error, pocoPapel, documentoAbierto;
};

// Apart from the zero and 0x8100 rows, each row sets a single bit, so a failure points at one
// rule. The same bit can differ by make: fiscal bit 11 is an error on Epson only, and an open
// document shows in bit 12 or 14 on Epson and in bit 13 on Hasar. Bit 15 is an error alone but not
// together with bit 8.
TEST(KqCFEstado, ReglaDeError) {
  const TCasoEstado casos[] = {
      {cfMarcaEpson, 0x0000, 0x0000, false, false, false},
      {cfMarcaEpson, 0x0000, 0x8100, false, false, false},  // bits 8 and 15: memory nearly full
      {cfMarcaHasar, 0x0000, 0x8100, false, false, false},
      {cfMarcaEpson, 0x0000, 0x8000, true, false, false},   // bit 15 alone
      {cfMarcaHasar, 0x0000, 0x8000, true, false, false},
      {cfMarcaEpson, 0x0000, 0x0001, true, false, false},
      {cfMarcaEpson, 0x0000, 0x0002, true, false, false},
      {cfMarcaHasar, 0x0000, 0x0008, true, false, false},
      {cfMarcaHasar, 0x0000, 0x0080, true, false, false},
      {cfMarcaEpson, 0x0000, 0x0004, false, false, false},  // battery low is no error
      {cfMarcaEpson, 0x0000, 0x0800, true, false, false},   // Epson bit 11: a Z closing is due
      {cfMarcaHasar, 0x0000, 0x0800, false, false, false},
      {cfMarcaHasar, 0x0000, 0x0040, true, false, false},   // Hasar bit 6: total overflow
      {cfMarcaEpson, 0x0000, 0x0040, false, false, false},
      {cfMarcaEpson, 0x4000, 0x0000, true, false, false},   // Epson printer bit 14 alone
      {cfMarcaHasar, 0x4000, 0x0000, false, false, false},
      {cfMarcaEpson, 0x0040, 0x0000, true, false, false},
      {cfMarcaHasar, 0x0040, 0x0000, true, false, false},
      {cfMarcaEpson, 0x0008, 0x0000, true, false, false},
      {cfMarcaHasar, 0x0008, 0x0000, true, false, false},
      {cfMarcaEpson, 0x0004, 0x0000, true, false, false},
      {cfMarcaHasar, 0x0004, 0x0000, true, false, false},
      {cfMarcaEpson, 0x0010, 0x0000, false, true, false},
      {cfMarcaHasar, 0x0020, 0x0000, false, true, false},
      {cfMarcaEpson, 0x0000, 0x1000, false, false, true},
      {cfMarcaHasar, 0x0000, 0x2000, false, false, true},
      {cfMarcaEpson, 0x0000, 0x4000, false, false, true},
  };
  for (const TCasoEstado& c : casos) {
    SCOPED_TRACE(testing::Message() << (c.marca == cfMarcaHasar ? "Hasar " : "Epson ") << std::hex << c.impresora
                                    << " " << c.fiscal);
    // The flags must come from the numeric words alone. The "p" and "f" given as their texts are
    // not even hexadecimal.
    const auto e = KqCF::DecodificarEstado(c.marca, "p", c.impresora, "f", c.fiscal);
    EXPECT_EQ(e.error, c.error);
    EXPECT_EQ(e.pocoPapel, c.pocoPapel);
    EXPECT_EQ(e.documentoAbierto, c.documentoAbierto);
  }
}

// The fiscal word comes first, then a blank line and the printer word, with bits in ascending
// order and no line break at the end. 0x1104 has bits 2, 8 and 12 set, and 0x0021 has bits 0 and
// 5.
TEST(KqCFEstado, TextoArmado) {
  const auto epson = KqCF::DecodificarEstado(cfMarcaEpson, "0021", 0x0021, "1104", 0x1104);
  EXPECT_EQ(epson.texto,
            "Status Fiscal:  [1104]\n"
            "Bit  2 Batera BAJA\n"
            "Bit  8 La memoria fiscal se esta por LLENAR\n"
            "Bit 12 Documento Fiscal Abierto\n"
            "\n"
            "Status Printer: [0021]\n"
            "Bit  0 Impresora Ocupada\n"
            "Bit  5 Poco papel");
  // Hasar has no words for printer bit 0, and its own for fiscal bit 14 and printer bit 14
  const auto hasar = KqCF::DecodificarEstado(cfMarcaHasar, "4181", 0x4181, "4000", 0x4000);
  EXPECT_EQ(hasar.texto, QString::fromUtf8("Status Fiscal:  [4000]\n"
                                           "Bit 14 Factura abierta\n"
                                           "\n"
                                           "Status Printer: [4181]\n"
                                           "Bit  7 Buffer impresora vacio\n"
                                           "Bit  8 Tapa de impresora abierta\n"
                                           "Bit 14 Cajón de dinero cerrado o ausente"));
  // With no bit set, the two headings remain.
  const auto vacio = KqCF::DecodificarEstado(cfMarcaEpson, "0000", 0, "0000", 0);
  EXPECT_EQ(vacio.texto, "Status Fiscal:  [0000]\n\nStatus Printer: [0000]");
}

// The same VAT condition has a different letter on each make, as 2 is R on Epson and N on Hasar.
// Numbers outside 1 to 6 give an empty text. The trace pads a byte to two places with a blank,
// unlike the checksum, which pads with zeros.
TEST(KqCFVarios, LetraIvaYTraza) {
  EXPECT_EQ(KqCF::LetraIva(cfMarcaEpson, 1), "I");
  EXPECT_EQ(KqCF::LetraIva(cfMarcaEpson, 2), "R");
  EXPECT_EQ(KqCF::LetraIva(cfMarcaEpson, 6), "F");
  EXPECT_EQ(KqCF::LetraIva(cfMarcaHasar, 2), "N");
  EXPECT_EQ(KqCF::LetraIva(cfMarcaHasar, 6), "C");
  EXPECT_EQ(KqCF::LetraIva(cfMarcaHasar, 0), "");
  EXPECT_EQ(KqCF::LetraIva(cfMarcaEpson, 7), "");
  EXPECT_EQ(KqCF::ByteTraza(2), " 2");
  EXPECT_EQ(KqCF::ByteTraza(0x2A), "2A");
  EXPECT_EQ(KqCF::ByteTraza(0xFF), "FF");
}

// Neither ini file exists, so these are the values an object has without configuration: no make,
// and a sequence that starts at the bottom of its range.
TEST(KqCFVarios, MarcaYDescripcion) {
  TKqCF cf(QStringLiteral("/nonexistent/kqcf.ini"), QStringLiteral("/nonexistent/Lentora.ini"));
  EXPECT_EQ(cf.Marca(), cfMarcaNinguna);
  EXPECT_EQ(cf.MarcaDesc(), "Sin CF");
  EXPECT_EQ(cf.Cuit, "99999999999");
  EXPECT_EQ(cf.PtoVta, 0);
  EXPECT_TRUE(cf.ErrorDisplay);
  EXPECT_EQ(cf.Secuencia(), 32);
  const std::pair<TKqCFMarca, const char*> tabla[] = {
      {cfMarcaLPT, "Impresora Epson LX"}, {cfMarcaEpson, "CF Epson"},     {cfMarcaHasar, "CF Hasar"},
      {cfMarcaOtros, "No definido"},      {cfMarcaCOM, "Epson Ext."},     {cfMarcaLx, "Impresora Serial"},
  };
  for (const auto& [m, d] : tabla) {
    cf.SetMarca(m);
    EXPECT_EQ(cf.MarcaDesc(), d);
  }
}

}  // namespace
