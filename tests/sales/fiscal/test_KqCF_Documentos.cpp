// The driver's documents as the device receives them: the fields of each command per brand
// and model, the plain printer's bytes and the plain serial lines.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <clocale>

#include "platform/IniTexto.h"
#include "sales/fiscal/KqCF.h"
#include "tests/support/SimuladorCF.h"

namespace {

// Drives TKqCF through whole documents and compares what the other end receives. The fixture pairs
// a fresh driver with a simulated controller whose responder answers status, model and taxpayer
// requests; the frames it records are flattened to "command|field" text and compared as whole
// lists, so a missing, extra or reordered frame fails. The formatting tests need no device and run
// under a comma locale. The plain printers send no frames, so their tests compare raw bytes from a
// file or the serial line. Counters and settings live in ini files in a temporary directory, which
// each test seeds before the calls that read them.
TRespuestaCF Resp(QByteArray impresora, QByteArray fiscal, QList<QByteArray> campos = {}) {
  TRespuestaCF r;
  r.impresora = impresora;
  r.fiscal = fiscal;
  r.campos = campos;
  return r;
}

// A frame as "command|field|field...".
QString Texto(const TTramaCF& t) {
  // The command is written in decimal. Latin-1 maps each byte to one character, so a field holding
  // byte 127 or an accented letter compares exactly.
  QStringList l{QString::number(t.comando)};
  for (const QByteArray& c : t.campos) l << QString::fromLatin1(c);
  return l.join(QLatin1Char('|'));
}

// --- F and H ----------------------------------------------------------------------------------

class KqCFNumeros : public ::testing::Test {
 protected:
  // Both Qt and the C library are switched to a comma locale, so a formatter that followed either
  // one would give "150,50" and fail. The devices expect a point, or no separator at all.
  void SetUp() override {
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    std::setlocale(LC_NUMERIC, "es_ES.UTF-8");  // where the machine has it
  }
  // Locales are shared by the whole process, so they are put back here; otherwise later tests
  // would print and parse numbers with a comma.
  void TearDown() override {
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(previo_);
  }
  QLocale previo_;
};

TEST_F(KqCFNumeros, FormatosEpsonYHasar) {
  // Stops the test when the comma locale is not in force, because the cases below would then pass
  // without proving that the locale is ignored. Only the Qt half is checked: setlocale may fail on
  // a machine without that locale.
  ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
  struct TCaso {
    double valor;
    int ancho, decimales;
    const char* f;
  };
  // F writes the value with its decimals and drops the point: 12.5 with 2 decimals is 12.50, so
  // "1250". The width neither pads nor cuts, as 21 in width 2 gives "2100". A leading zero before
  // the point stays, so 0.30 is "030". Rounding works on the decimal as written: 2.675 is stored
  // slightly below the half, yet gives "268" because 7 is odd, while 2.665 stays at "266".
  const TCaso f[] = {
      {2, 5, 3, "2000"},
      {12.5, 7, 2, "1250"},
      {21, 2, 2, "2100"},
      {150.5, 7, 2, "15050"},
      {-12.5, 7, 2, "-1250"},
      {1234567.891, 7, 2, "123456789"},  // wider than the width: nothing is cut
      {0.1 + 0.2, 7, 2, "030"},
      {-0.001, 7, 2, "000"},             // zero carries no sign
      {0, 9, 8, "000000000"},
      // halves, from the decimal written: to even
      {2.675, 7, 2, "268"},
      {2.665, 7, 2, "266"},
      {1.005, 7, 2, "100"},
      {0.125, 4, 2, "012"},
      {0.135, 4, 2, "014"},
      {-2.675, 7, 2, "-268"},
      {99.995, 7, 2, "10000"},  // the carry adds a digit
  };
  for (const TCaso& c : f)
    EXPECT_EQ(KqCF::F(c.valor, c.ancho, c.decimales), QString::fromLatin1(c.f))
        << c.valor << " " << c.ancho << "." << c.decimales;

  struct TCasoH {
    const char* formato;
    double valor;
    const char* h;
  };
  // H takes a printf format but uses only its decimals: "%14.10f" of 2 gives twelve characters,
  // not fourteen padded. The point stays whatever the locale, and halves go to even as in F, so
  // 2.675 is "2.68" and 2.665 is "2.66".
  const TCasoH h[] = {
      {"%14.10f", 2, "2.0000000000"}, {"%9.2f", 150.5, "150.50"},   {"%5.2f", 21, "21.00"},
      {"%12.2f", -3.5, "-3.50"},      {"%9.2f", 2.675, "2.68"},     {"%9.2f", 2.665, "2.66"},
      {"%10.2f", 1e9, "1000000000.00"}, {"%10.7f", 0.5, "0.5000000"}, {"%12.2f", 0, "0.00"},
  };
  for (const TCasoH& c : h) EXPECT_EQ(KqCF::H(c.formato, c.valor), QString::fromLatin1(c.h)) << c.formato << " " << c.valor;

  // Unlike F and H, Formatear does pad on the left: 12.50 takes five characters, so width 7 adds
  // two spaces. Width 0 adds none.
  EXPECT_EQ(KqCF::Formatear(12.5, 7, 2), "  12.50");
  EXPECT_EQ(KqCF::Formatear(2, 0, 6), "2.000000");
}

// --- the device's fields --------------------------------------------------------------------------

class KqCFDocumentos : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order: the driver goes first, then the simulator whose port
  // it uses, and the directory with the ini files last.
  QTemporaryDir dir;
  std::unique_ptr<TSimuladorCF> sim;
  std::unique_ptr<TKqCF> cf;
  // Collects the texts the driver would show the user. Preparar does not empty it, so a test that
  // prepares several times must clear it between cases.
  QStringList mensajes;
  // The responder reads this member and tipoAbierto at the moment of each reply, so a test may
  // change them after Preparar.
  QByteArray fiscalEstado = "0000";  // the fiscal word of the status replies
  QByteArray tipoAbierto;            // the open document's type, Epson "*D"

  QString Ini() const { return dir.filePath("kqcf.ini"); }

  // An Epson of the model of `registro` or a Hasar answering 127 with `modelo`; counters at
  // ticket 123 and "A" invoice 45 (Epson), 321 and 654 (Hasar).
  void Preparar(TKqCFMarca marca, QByteArray modelo) {
    const bool hasar = marca == cfMarcaHasar;
    // Every kind other than Hasar gets the Epson personality. For the serial printer it serves
    // only as the far end of the line.
    sim = std::make_unique<TSimuladorCF>(hasar ? TSimuladorCF::Personalidad::Hasar : TSimuladorCF::Personalidad::Epson);
    ASSERT_FALSE(sim->Ruta().isEmpty());
    // A new driver for each call, so the sequence number, the detected model, the invoice letter
    // and the error state do not carry over from one case to the next.
    cf = std::make_unique<TKqCF>(Ini(), dir.filePath("Lentora.ini"));
    cf->SetMarca(marca);
    cf->ComPort = sim->Ruta();
    cf->MostrarMensaje = [this](const QString& m) { mensajes << m; };
    // The brand and model are captured by copy because they are locals of Preparar and the
    // responder outlives it. A request that no branch matches gets a clean status without fields,
    // which is enough for items, payments and closings.
    sim->SetResponder([this, hasar, modelo](const TTramaCF& t) {
      // value(0) gives an empty array when the frame has no fields, as with the bare Hasar status
      // request, so no length check is needed.
      const QByteArray campo = t.campos.value(0);
      // The driver counts fields from the sequence echo and the two status words, so the first one
      // listed here is its field 3 and the registration, seventh in the list, is field 9.
      if (!hasar && t.comando == 42 && campo == "N") return Resp("0000", "0000", {"a", "b", "c", "d", "e", "f", modelo});
      if (!hasar && t.comando == 42 && campo == "C") return Resp("0000", "0000", {"30712345679", "0004"});
      if (!hasar && t.comando == 42 && campo == "A")
        return Resp("0000", fiscalEstado, {"1", "2", "00000123", "4", "00000045"});
      if (!hasar && t.comando == 42 && campo == "D") return Resp("0000", fiscalEstado, {tipoAbierto});
      if (hasar && t.comando == 127) return Resp("0000", "0000", {modelo});
      if (hasar && t.comando == 115) return Resp("0000", "0000", {"20301234567", "I", "ABC0012345", "x", "0007"});
      // A single Hasar status reply carries both counters: tickets in field 3 and "A" invoices in
      // field 5.
      if (hasar && t.comando == 42) return Resp("0000", fiscalEstado, {"00000321", "x", "00000654"});
      return Resp("0000", "0000");
    });
  }
  // The frames after the initialisation: status, model and taxpayer requests left out.
  QStringList Documento() const {
    // Epson also uses command 42 to ask for counters and for the open document's type, so those
    // requests are dropped here too. Tests that care about them use Todas.
    QStringList l;
    for (const TTramaCF& t : sim->Tramas())
      if (t.comando != 42 && t.comando != 127 && t.comando != 115) l << Texto(t);
    return l;
  }
  QStringList Todas() const {
    QStringList l;
    for (const TTramaCF& t : sim->Tramas()) l << Texto(t);
    return l;
  }
};

TEST_F(KqCFDocumentos, ItemsFiscales) {
  struct TCaso {
    const char* nombre;
    TKqCFMarca marca;
    const char* descripcion;
    bool resta;
    double cantidad, precio, internos, iva;
    const char* trama;
  };
  // Internal taxes, 2 units at 100 with 5 each at VAT 21: total 200, taxes 10, net 190,
  // base 190 / 1.21 = 157.0247934; Epson (190 − 157.0247934) / 200 = 0.16487603;
  // Hasar 1 / (10 / 157.0247934 + 1) = 1 / 1.0636842 = 0.9401286.
  const TCaso casos[] = {
      {"Epson", cfMarcaEpson, "ANTEOJO", false, 2, 150.50, 0, 21, "66|ANTEOJO|2000|15050|2100|M|1|00000000|00000000"},
      {"Hasar", cfMarcaHasar, "ANTEOJO", false, 2, 150.50, 0, 21, "66|ANTEOJO|2.0000000000|150.50|21.00|M|0.00000000|0|T"},
      {"Epson resta", cfMarcaEpson, "Descuento", true, 1, 30.10, 0, 10.5, "66|Descuento|1000|3010|1050|m|1|00000000|00000000"},
      {"Hasar resta", cfMarcaHasar, "Descuento", true, 1, 30.10, 0, 10.5, "66|Descuento|1.0000000000|30.10|10.50|m|0.00000000|0|T"},
      {"Epson internos", cfMarcaEpson, "GAFAS SOL", false, 2, 100, 5, 21, "66|GAFAS SOL|2000|10000|2100|M|1|16487603|00000000"},
      {"Hasar internos", cfMarcaHasar, "GAFAS SOL", false, 2, 100, 5, 21, "66|GAFAS SOL|2.0000000000|100.00|21.00|M|0.9401286|0|T"},
      {"Epson 20 caracteres", cfMarcaEpson, "MONTURA ACETATO NEGRA 52", false, 1, 89.9, 0, 21,
       "66|MONTURA ACETATO NEGR|1000|8990|2100|M|1|00000000|00000000"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Preparar(c.marca, "");
    EXPECT_TRUE(cf->ImprimirItemFiscal(c.descripcion, c.resta, c.cantidad, c.precio, c.internos, 0, c.iva));
    // Todas rather than Documento: printing an item sends exactly one frame and does not start the
    // initialisation by itself.
    EXPECT_EQ(Todas(), QStringList{QString::fromLatin1(c.trama)});
  }
}

TEST_F(KqCFDocumentos, ItemsNoValidosNoLleganAlEquipo) {
  struct TCaso {
    double cantidad, precio;
  };
  // Quantity and price must both be above zero, for tickets and invoices alike. The check comes
  // before any traffic, so a bad line cannot leave half an item on the device.
  for (TKqCFMarca m : {cfMarcaEpson, cfMarcaHasar}) {
    for (const TCaso& c : {TCaso{0, 10}, TCaso{-1, 10}, TCaso{1, 0}, TCaso{2, -5}}) {
      SCOPED_TRACE(QString("%1: %2 x %3").arg(int(m)).arg(c.cantidad).arg(c.precio).toStdString());
      Preparar(m, "");
      cf->SetLetraFactura('B');
      EXPECT_FALSE(cf->ImprimirItemFiscal("X", false, c.cantidad, c.precio, 0, 0, 21));
      EXPECT_TRUE(cf->Error);
      EXPECT_EQ(cf->ErrorText, "Error en datos. Verifique cantidad y precio.");
      // Error is cleared by hand so that the next check proves the invoice call sets it again,
      // rather than seeing what the ticket call left.
      cf->Error = false;
      EXPECT_FALSE(cf->ImprimirItemFactura("X", "", c.cantidad, c.precio, 0, 21, 0, "", "", false));
      EXPECT_TRUE(cf->Error);
      // One message for each of the two refused calls.
      EXPECT_EQ(mensajes, QStringList(2, "Error en datos. Verifique cantidad y precio."));
      mensajes.clear();
      EXPECT_TRUE(sim->Tramas().isEmpty());
    }
  }
}

TEST_F(KqCFDocumentos, ItemsDeFactura) {
  struct TCaso {
    const char* nombre;
    TKqCFMarca marca;
    char letra;
    double cantidad, precio, internos, iva;
    const char *texto1, *texto2;
    QStringList tramas;
  };
  // The letter decides the price sent: "A" takes VAT off, "B" sends it as given, so 150.50 stays
  // 15050. Epson carries the extra text inside the item frame and the tax per unit as the last
  // field, 0.5 becoming 050000000. Hasar has no such field: each text goes as its own 65 line
  // before the item, which then uses the same command 66 as a ticket.
  const TCaso casos[] = {
      // an "A" invoice carries the price without VAT: 121 / 1.21 = 100.00
      {"Epson A", cfMarcaEpson, 'A', 1, 121, 0, 21, "", "", {"98|ANTEOJO|1000|10000|2100|M|1|00000000||||000|000000000"}},
      {"Epson B", cfMarcaEpson, 'B', 2, 150.50, 0, 21, "", "", {"98|ANTEOJO|2000|15050|2100|M|1|00000000||||000|000000000"}},
      // (121 − 0.5) / 1.21 = 99.5867… -> 99.59; the tax per unit to eight decimals
      {"Epson A internos", cfMarcaEpson, 'A', 1, 121, 0.5, 21, "Lote 4", "", {"98|ANTEOJO|1000|9959|2100|M|1|00000000|Lote 4|||000|050000000"}},
      {"Hasar con textos", cfMarcaHasar, 'B', 2, 150.50, 0, 21, "Lote 4", "Garantia",
       {"65|Lote 4|0", "65|Garantia|0", "66|ANTEOJO|2.0000000000|150.50|21.00|M|0.00000000|0|T"}},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Preparar(c.marca, "");
    // The letter is set directly because no invoice is opened here, and the item needs it to
    // choose between net and gross price.
    cf->SetLetraFactura(QLatin1Char(c.letra));
    EXPECT_TRUE(cf->ImprimirItemFactura("ANTEOJO", c.texto1, c.cantidad, c.precio, c.internos, c.iva, 0, c.texto2, "", false));
    EXPECT_EQ(Todas(), c.tramas);
  }
}

TEST_F(KqCFDocumentos, AbrirFactura) {
  struct TCaso {
    const char* nombre;
    TKqCFMarca marca;
    QByteArray modelo;  // Epson: registration; Hasar: the 127 text
    char letra;
    int categoriaCliente;
    const char *nombreCliente, *documento, *dom1, *dom2;
    QStringList tramas;
  };
  // Byte 127 is what the Hasar frames carry where an address line is empty.
  const QString del(QChar(127));
  // The customer's document is reduced to digits: " 20-123-456 " gives 20123456. For a final
  // consumer a Hasar gets only the DNI inside the CUIT, so 20-12345678-9 becomes 12345678 with
  // type 2, while a registered customer keeps all eleven digits with type C. The model decides the
  // layout: 322F and 715F take the address in frame 98, PR5F takes it there and in the 93 lines,
  // and an undetected model gets only the 93 lines. TM-U220AF gets "." or a space where the other
  // Epson rows send an empty field.
  const TCaso casos[] = {
      {"Epson B consumidor final sin documento", cfMarcaEpson, "PEJ0000001", 'B', 6, "Ana Ruiz", "", "San Martin 12", "Cordoba",
       {"96|T|C|B|1|P|10|I|F|Ana Ruiz||.|00000000000|N|San Martin 12|Cordoba|5000 Cordoba|||C"}},
      {"Epson B con DNI", cfMarcaEpson, "PEJ0000001", 'B', 6, "Ana Ruiz", " 20-123-456 ", "San Martin 12", "Cordoba",
       {"96|T|C|B|1|P|10|I|F|Ana Ruiz||DNI|20123456|N|San Martin 12|Cordoba|5000 Cordoba|||C"}},
      {"Epson A con CUIT", cfMarcaEpson, "PEJ0000001", 'A', 1, "Optica Sur SA", "30-71234567-9", "San Martin 12", "Cordoba",
       {"96|T|C|A|1|P|10|I|I|Optica Sur SA||CUIT|30712345679|N|San Martin 12|Cordoba|5000 Cordoba|||C"}},
      {"Epson TM-U220AF campos vacios", cfMarcaEpson, "PEL0000001", 'B', 6, "", "", "", "",
       {"96|T|C|B|1|P|10|I|F|.| |.|00000000000|N|.| |5000 Cordoba|.| |C"}},
      {"Epson LX-300F", cfMarcaEpson, "PEG0000001", 'A', 1, "Optica Sur SA", "30712345679", "San Martin 12", "Cordoba",
       {"96|F|C|A|1|F|10|I|I|Optica Sur SA||CUIT|30712345679|N|San Martin 12|Cordoba|5000 Cordoba|||C"}},
      {"Hasar sin modelo conocido", cfMarcaHasar, "HASAR SMH/P-32", 'B', 6, "Ana Ruiz", "20-12345678-9", "  San Martin 12",
       "Cordoba",
       {"93|0009|San Martin 12", "93|0010|Cordoba", "98|Ana Ruiz|12345678|C|2", "64|B|T"}},
      {"Hasar domicilios vacios", cfMarcaHasar, "HASAR SMH/P-32", 'B', 6, "Ana Ruiz", "", "", "",
       {"93|0009|" + del, "93|0010|" + del, "98|Ana Ruiz| |C| ", "64|B|T"}},
      {"Hasar A responsable inscripto", cfMarcaHasar, "HASAR SMH/P-32", 'A', 1, "Optica Sur SA", "30-71234567-9",
       "San Martin 12", "Cordoba",
       {"93|0009|San Martin 12", "93|0010|Cordoba", "98|Optica Sur SA|30712345679|I|C", "64|A|T"}},
      {"Hasar 322F", cfMarcaHasar, "HASAR SMH/P-322F", 'B', 6, "Ana Ruiz", "", "San Martin 12", "Cordoba",
       {"98|Ana Ruiz| |C| |San Martin 12", "64|B|T"}},
      {"Hasar 715F", cfMarcaHasar, "SMH/P-715F", 'B', 6, "Ana Ruiz", "", "", "Cordoba",
       {"98|Ana Ruiz| |C| |" + del, "64|B|T"}},
      {"Hasar PR5F", cfMarcaHasar, "HASAR SMH/P-PR5F", 'B', 6, "Ana Ruiz", "", "San Martin 12", "Cordoba",
       {"93|0009|San Martin 12", "93|0010|Cordoba", "98|Ana Ruiz| |C| |San Martin 12", "64|B|T"}},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Preparar(c.marca, c.modelo);
    // Nothing initialises the driver beforehand: opening the invoice does it, and the model learnt
    // there selects the frames compared below.
    const int n = cf->AbrirFactura(QLatin1Char(c.letra), 1, c.categoriaCliente, c.nombreCliente, "", c.documento, c.dom1,
                                   c.dom2, "5000 Cordoba", "", "");
    EXPECT_FALSE(cf->Error) << cf->ErrorText.toStdString();
    EXPECT_EQ(Documento(), c.tramas);
    const bool a = c.letra == 'A';
    // The result is the device's own counter for the letter. "A" invoices have theirs, while "B"
    // invoices share the ticket counter: 45 against 123 on the Epson, 654 against 321 on the
    // Hasar.
    EXPECT_EQ(n, c.marca == cfMarcaEpson ? (a ? 45 : 123) : (a ? 654 : 321));
    EXPECT_EQ(cf->LetraFactura(), QLatin1Char(c.letra));
  }
}

TEST_F(KqCFDocumentos, HasarRemitosComoTexto) {
  Preparar(cfMarcaHasar, "HASAR SMH/P-322F");
  // The delivery note number goes out as a text line after the 64 that opens the document, not
  // among the customer data sent before it.
  EXPECT_EQ(cf->AbrirFactura('B', 1, 6, "Ana", "", "", "Calle", "Pueblo", "", "R-0001", ""), 321);
  EXPECT_EQ(Documento(), (QStringList{"98|Ana| |C| |Calle", "64|B|T", "65|R-0001|0"}));
}

TEST_F(KqCFDocumentos, TicketCompletoEpson) {
  Preparar(cfMarcaEpson, "PEJ0000001");
  EXPECT_EQ(cf->AbrirTicket(), 123);
  EXPECT_TRUE(cf->ImprimirItemFiscal("ANTEOJO", false, 2, 150.50, 0, 0, 21));
  EXPECT_TRUE(cf->ComputarPago("PAGOS", false, 301));
  EXPECT_EQ(cf->CerrarTicket(), 123);
  // The closing returns the same number as the opening. The 301 paid travels as 30100, with two
  // implied decimals.
  EXPECT_EQ(Documento(), (QStringList{"64|C", "66|ANTEOJO|2000|15050|2100|M|1|00000000|00000000", "68|PAGOS|30100|T",
                                      "69|T"}));
  EXPECT_FALSE(cf->Error);
}

TEST_F(KqCFDocumentos, TicketCompletoHasar) {
  Preparar(cfMarcaHasar, "HASAR SMH/P-322F");
  EXPECT_EQ(cf->AbrirTicket(), 321);
  EXPECT_TRUE(cf->ImprimirItemFiscal("ANTEOJO", false, 2, 150.50, 0, 0, 21));
  EXPECT_TRUE(cf->ComputarPago("PAGOS RECIBIDOS EN EFECTIVO Y TARJETA", false, 301));
  EXPECT_EQ(cf->CerrarTicket(), 321);
  // Before opening a ticket the Hasar driver blanks two header lines with a space, so text left by
  // an earlier invoice is not printed. The payment text is cut to 30 characters, and the cut falls
  // right after "Y ", which is why the field ends in a space.
  EXPECT_EQ(Documento(), (QStringList{"93|009| ", "93|010| ", "64|T|T",
                                      "66|ANTEOJO|2.0000000000|150.50|21.00|M|0.00000000|0|T",
                                      "68|PAGOS RECIBIDOS EN EFECTIVO Y |301.00|T|0", "69"}));
}

TEST_F(KqCFDocumentos, FacturaCompletaEpsonYHasar) {
  Preparar(cfMarcaEpson, "PEJ0000001");
  EXPECT_EQ(cf->AbrirFactura('A', 1, 1, "Optica Sur SA", "", "30712345679", "Calle", "Pueblo", "", "", ""), 45);
  EXPECT_TRUE(cf->ComputarPagoFactura("PAGOS", false, 121));
  EXPECT_EQ(cf->CerrarFactura(), 45);
  // The first frame is the opening, already covered in AbrirFactura. Epson has separate invoice
  // commands, 100 and 101, and its closing repeats the letter.
  EXPECT_EQ(Documento().mid(1), (QStringList{"100|PAGOS|12100|T", "101|T|A|"}));

  Preparar(cfMarcaHasar, "HASAR SMH/P-322F");
  EXPECT_EQ(cf->AbrirFactura('A', 1, 1, "Optica Sur SA", "", "30712345679", "Calle", "Pueblo", "", "", ""), 654);
  EXPECT_TRUE(cf->ComputarPagoFactura("PAGOS", false, 121));
  EXPECT_EQ(cf->CerrarFactura(), 654);
  // This model opens with two frames, 98 and 64, so two are skipped. Payment and closing are the
  // ticket's own commands.
  EXPECT_EQ(Documento().mid(2), (QStringList{"68|PAGOS|121.00|T|0", "69"}));
}

TEST_F(KqCFDocumentos, UnCierreRechazadoNoDevuelveNumero) {
  Preparar(cfMarcaEpson, "PEJ0000001");
  cf->ErrorDisplay = false;
  // The model is set by hand, as no initialisation runs here.
  cf->Modelo = "TM-2002AF+";
  // A queued reply is used before the responder is asked, so it meets the closing frame itself.
  sim->Encolar(Resp("4000", "0000"));  // no paper: the close is refused
  EXPECT_EQ(cf->CerrarTicket(), 0);
  EXPECT_TRUE(cf->Error);
  EXPECT_TRUE(cf->ErrorText.contains("Bit 14 Impresora sin Papel"));
  EXPECT_EQ(Todas(), QStringList{"69|T"}) << "no counter is asked after a refused close";
}

TEST_F(KqCFDocumentos, AbortarComprobante) {
  struct TCaso {
    const char* nombre;
    TKqCFMarca marca;
    const char* modelo;
    QByteArray fiscal, tipo;
    char letra;
    QStringList tramas;
    int numero;
  };
  // On most Epson models the driver first asks for the open document's type, then cancels it with
  // the payment command of that kind: 68 for a ticket, 100 for an invoice, or 73 and 74 for a
  // non-fiscal one. TM-300 is cancelled without asking. Hasar 715F, PR5F and 330F get a fixed
  // series of commands whatever the state, while 322F goes by the status word: 1000 is an open
  // fiscal document, 2000 a non-fiscal one. The number is 0 where no counter is read.
  const TCaso casos[] = {
      {"Epson TM-300", cfMarcaEpson, "TM-300", "0000", "", 'B', {"68|CANCELADO!|0000000.00|C"}, 0},
      {"Epson nada abierto", cfMarcaEpson, "TM-2002AF+", "0000", "", 'B', {"42|D"}, 0},
      {"Epson TM-2002AF+ ticket", cfMarcaEpson, "TM-2002AF+", "1000", "K", 'B', {"42|D", "68|CANCELA|00000000|C", "42|A"}, 123},
      {"Epson TM-2000AF+ ticket", cfMarcaEpson, "TM-2000AF+", "1000", "T", 'B', {"42|D", "68|CANCELA|00000000|C", "42|A"}, 123},
      {"Epson TM-2000AF+ factura A", cfMarcaEpson, "TM-2000AF+", "2000", "I", 'A', {"42|D", "100|CANCELA|00000000|C", "42|A"}, 45},
      {"Epson TM-U220AF factura", cfMarcaEpson, "TM-U220AF", "1000", "T", 'B', {"42|D", "100|CANCELA|00000000|C", "42|A"}, 123},
      {"Epson LX-300F factura", cfMarcaEpson, "LX-300F", "1000", "F", 'A', {"42|D", "100|CANCELA|00000000|C"}, 0},
      {"Epson LX-300F+ N", cfMarcaEpson, "LX-300F+", "2000", "N", 'A', {"42|D", "100|CANCELA|00000000|C"}, 0},
      {"Epson no fiscal", cfMarcaEpson, "TM-2002AF+", "2000", "O", 'B', {"42|D", "73|**ABORTADO**", "74|T"}, 0},
      {"Hasar 715F", cfMarcaHasar, "SMH/P-715F", "0000", "", 'B',
       {"68|CANCELACION|0.00|C|0", "68|CANCELACION|0.00|C|0", "69", "42", "69", "42"}, 321},
      {"Hasar PR5F factura A", cfMarcaHasar, "SMH/P-PR5F", "0000", "", 'A',
       {"68|CANCELACION|0.00|C|0", "68|CANCELACION|0.00|C|0", "69", "42", "69", "42"}, 654},
      {"Hasar 330F", cfMarcaHasar, "SMH/P-330F", "0000", "", 'B', {"152", "69", "42", "69", "42"}, 321},
      {"Hasar fiscal abierto", cfMarcaHasar, "SMH/P-322F", "1000", "", 'B', {"42", "68|CANCELADO|000000000.00|C|0", "42"}, 321},
      {"Hasar factura A abierta", cfMarcaHasar, "SMH/P-322F", "1000", "", 'A', {"42", "68|CANCELADO|000000000.00|C|0", "42"}, 654},
      {"Hasar no fiscal abierto", cfMarcaHasar, "SMH/P-322F", "2000", "", 'B', {"42", "129|0"}, 0},
      {"Hasar nada abierto", cfMarcaHasar, "SMH/P-322F", "0000", "", 'B', {"42", "73|**ABORTADO**|0", "74"}, 0},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Preparar(c.marca, "");
    cf->Modelo = c.modelo;
    // The letter chooses which counter is returned after the cancel: 45 or 654 for "A", 123 or 321
    // for "B".
    cf->SetLetraFactura(QLatin1Char(c.letra));
    fiscalEstado = c.fiscal;
    tipoAbierto = c.tipo;
    EXPECT_EQ(cf->AbortarComprobante(), c.numero);
    EXPECT_EQ(Todas(), c.tramas);
  }
}

TEST_F(KqCFDocumentos, LaInicializacionCancelaUnDocumentoAbierto) {
  Preparar(cfMarcaEpson, "PEJ0000001");
  // Replaces the responder from Preparar, because here the status replies to "N" and "C" must also
  // report the open document (1000), and those are fixed at 0000 there.
  sim->SetResponder([](const TTramaCF& t) {
    const QByteArray campo = t.campos.value(0);
    if (t.comando == 42 && campo == "N") return Resp("0000", "1000", {"a", "b", "c", "d", "e", "f", "PEJ0000001"});
    if (t.comando == 42 && campo == "C") return Resp("0000", "1000", {"30712345679", "0004"});
    if (t.comando == 42 && campo == "D") return Resp("0000", "1000", {"K"});
    if (t.comando == 42 && campo == "A") return Resp("0000", "0000", {"1", "2", "00000123"});
    return Resp("0000", "0000");
  });
  EXPECT_TRUE(cf->InicializarControlador());
  // The open document is dealt with only after model and taxpayer are known, since the way to
  // cancel depends on the model. The last request reads the number of the cancelled ticket.
  EXPECT_EQ(Todas(), (QStringList{"42|C", "42|N", "42|C", "42|D", "68|CANCELA|00000000|C", "42|A"}));
}

TEST_F(KqCFDocumentos, CierreZ) {
  Preparar(cfMarcaEpson, "");
  sim->Encolar(Resp("0000", "0000", {"0012", "5", "6", "7", "8", "9", "10", "12345", "2100", "150", "13"}));
  TKqCFResultadoZ z;
  ASSERT_TRUE(cf->CierreZ(z));
  EXPECT_EQ(Todas(), QStringList{"57|Z|P"});
  EXPECT_TRUE(z.conCifras);
  // The two brands order the figures differently. Epson sends seven integers, three amounts and
  // the eighth integer last, so 13 moves up to index 7; Hasar sends all eight integers first.
  EXPECT_EQ(std::vector<int>(z.enteros, z.enteros + 8), (std::vector<int>{12, 5, 6, 7, 8, 9, 10, 13}));
  EXPECT_DOUBLE_EQ(z.importes[0], 123.45);  // the Epson sends cents
  EXPECT_DOUBLE_EQ(z.importes[1], 21.00);
  EXPECT_DOUBLE_EQ(z.importes[2], 1.50);

  Preparar(cfMarcaHasar, "");
  sim->Encolar(Resp("0000", "0000", {"31", "1", "2", "3", "4", "5", "6", "7", "123.45", "21.00", "1.50"}));
  ASSERT_TRUE(cf->CierreZ(z));
  EXPECT_EQ(Todas(), QStringList{"57|Z"});
  EXPECT_EQ(std::vector<int>(z.enteros, z.enteros + 8), (std::vector<int>{31, 1, 2, 3, 4, 5, 6, 7}));
  // Hasar amounts already carry a point, so they are not divided by 100 as the Epson ones are.
  EXPECT_DOUBLE_EQ(z.importes[0], 123.45);
  EXPECT_DOUBLE_EQ(z.importes[2], 1.50);

  // refused: no figures
  Preparar(cfMarcaEpson, "");
  cf->ErrorDisplay = false;
  sim->Encolar(Resp("0000", "0001", {"0012", "5"}));
  EXPECT_FALSE(cf->CierreZ(z));
  // The same z still held the Hasar figures from the call before, so these checks prove that a
  // refused closing clears it instead of leaving old totals.
  EXPECT_FALSE(z.conCifras);
  EXPECT_EQ(z.enteros[0], 0);

  // no device: nothing made up
  TKqCF ninguno(Ini(), dir.filePath("Lentora.ini"));
  // A value no closing produced, to show that the result is also cleared when there is no device
  // to ask.
  z.enteros[0] = 99;
  EXPECT_FALSE(ninguno.CierreZ(z));
  EXPECT_FALSE(z.conCifras);
  EXPECT_EQ(z.enteros[0], 0);
  EXPECT_EQ(z.importes[0], 0);
  EXPECT_TRUE(ninguno.Error);
  EXPECT_EQ(ninguno.ErrorText, "No hay controlador fiscal que cerrar: el tipo de impresora es \"Sin CF\".");
}

TEST_F(KqCFDocumentos, SinCFSoloMueveLosContadores) {
  TKqCF c(Ini(), dir.filePath("Lentora.ini"));
  ASSERT_TRUE(Plataforma::Ini::Escribir(Ini(), "numeradores", "ticket", "17"));
  // Closing returns the current number and stores the next one, 17 and then 18, although nothing
  // is printed.
  EXPECT_EQ(c.CerrarTicket(), 17);
  EXPECT_EQ(Plataforma::Ini::Leer(Ini(), "numeradores", "ticket"), "18");
  c.SetLetraFactura('A');
  // There is no "facturaa" entry yet, so counting starts at 1 and the file then holds 2.
  EXPECT_EQ(c.CerrarFactura(), 1);
  EXPECT_EQ(Plataforma::Ini::Leer(Ini(), "numeradores", "facturaa"), "2");
}

TEST_F(KqCFDocumentos, LeerConfiguracion) {
  TKqCF c(Ini(), dir.filePath("Lentora.ini"));
  // A missing file is not an error: it means no fiscal controller and no port.
  EXPECT_TRUE(c.LeerConfiguracion());
  EXPECT_EQ(c.Marca(), cfMarcaNinguna);
  EXPECT_EQ(c.ComPort, "");
  ASSERT_TRUE(Plataforma::Ini::Escribir(Ini(), "config", "marca", "3"));
  ASSERT_TRUE(Plataforma::Ini::Escribir(Ini(), "config", "puerto", "COM2"));
  EXPECT_TRUE(c.LeerConfiguracion());
  EXPECT_EQ(c.Marca(), cfMarcaHasar);
  EXPECT_EQ(c.MarcaDesc(), "CF Hasar");
  EXPECT_EQ(c.ComPort, "COM2");
  // Out of range, negative or not a number: each is refused and named in the error. The kind falls
  // back to none instead of keeping the Hasar read just before, so no document goes to a device
  // that is no longer configured.
  for (const char* malo : {"7", "-1", "Epson"}) {
    SCOPED_TRACE(malo);
    ASSERT_TRUE(Plataforma::Ini::Escribir(Ini(), "config", "marca", malo));
    EXPECT_FALSE(c.LeerConfiguracion());
    EXPECT_EQ(c.Marca(), cfMarcaNinguna);
    EXPECT_TRUE(c.ErrorText.contains(QString::fromLatin1(malo)));
  }
}

// --- the plain printers -----------------------------------------------------------------------------

TEST_F(KqCFDocumentos, ImpresoraLPT) {
  const QString destino = dir.filePath("lp0");
  // LPT1 is resolved through the devices file, which lets an ordinary file receive the bytes.
  ASSERT_TRUE(Plataforma::Ini::Escribir(dir.filePath("Lentora.ini"), "Dispositivos", "LPT1", destino));
  ASSERT_TRUE(Plataforma::Ini::Escribir(Ini(), "numeradores", "ticket", "41"));
  QFile f(destino);
  // The file must exist beforehand, because the driver writes to the device but does not create
  // it.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  TKqCF c(Ini(), dir.filePath("Lentora.ini"));
  c.SetMarca(cfMarcaLPT);
  c.PtoVta = 3;
  c.Enc1 = QString::fromUtf8("Óptica Sol");
  c.Pie2 = "Gracias";
  EXPECT_EQ(c.AbrirTicket(), 41);
  EXPECT_TRUE(c.ImprimirItemFiscal("ANTEOJO", false, 2, 150.50, 0, 0, 21));
  EXPECT_TRUE(c.ImprimirItemFiscal("ESTUCHE", false, 1, 12.35, 0, 0, 21));
  // The payment is accepted but leaves no trace on this printer: the expected bytes go from the
  // last item straight to the total.
  EXPECT_TRUE(c.ComputarPago("PAGOS", false, 320));
  EXPECT_EQ(c.CerrarTicket(), 41);
  EXPECT_EQ(Plataforma::Ini::Leer(Ini(), "numeradores", "ticket"), "42");
  // then a ticket cancelled half way
  EXPECT_EQ(c.AbrirTicket(), 42);
  EXPECT_TRUE(c.ImprimirItemFiscal("ANTEOJO", false, 1, 10, 0, 0, 21));
  EXPECT_EQ(c.AbortarComprobante(), 0);
  EXPECT_FALSE(c.DocumentoPlanoAbierto());
  EXPECT_EQ(c.AbortarComprobante(), 0);  // nothing open: nothing printed
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // 2 x 150.50 = 301.00; + 12.35 = 313.35
  const QByteArray esperado =
      "\x1b@\xd3ptica Sol\r\n"
      "\x1b@N\xb0:0003-00000041\r\n"
      "\x1b@Ticket a consumidor final\r\n"
      "\x1b@---------------------------\r\n"
      "\x1b@" "Cant:2.000000 Precio:150.5000\r\n"
      "\x1b@" "ANTEOJO              301.00\r\n"
      "\x1b@" "Cant:1.000000 Precio:12.3500\r\n"
      "\x1b@" "ESTUCHE               12.35\r\n"
      "\x1b@---------------------------\r\n"
      "\x1b@TOTAL................313.35\r\n"
      "\x1b@Gracias\r\n"
      "\x1b@ \r\n"
      "\x1b@ \r\n"
      "\x1b@\xd3ptica Sol\r\n"
      "\x1b@N\xb0:0003-00000042\r\n"
      "\x1b@Ticket a consumidor final\r\n"
      "\x1b@---------------------------\r\n"
      "\x1b@" "Cant:1.000000 Precio:10.0000\r\n"
      "\x1b@" "ANTEOJO               10.00\r\n"
      "\x1b@****************\r\n"
      "\x1b@*** ABORTADO ***\r\n"
      "\x1b@****************\r\n"
      "\x1b@\r\n"
      "\x1b@\r\n";
  // Each line starts with ESC @ and ends in CR LF, with text in Latin-1, so "Ó" is the single byte
  // d3. The second ticket already shows number 42, and its cancel is printed as a closing block of
  // its own.
  EXPECT_EQ(f.readAll(), esperado);
  EXPECT_EQ(Plataforma::Ini::Leer(Ini(), "numeradores", "ticket"), "42") << "a cancelled ticket takes no number";
}

TEST_F(KqCFDocumentos, ImpresoraSerie) {
  Preparar(cfMarcaCOM, "");
  ASSERT_TRUE(Plataforma::Ini::Escribir(Ini(), "numeradores", "ticket", "7"));
  // Two closing lines are asked for but only the first has a text, so the second comes out as a
  // single space.
  ASSERT_TRUE(Plataforma::Ini::Escribir(Ini(), "config", "endlines", "2"));
  ASSERT_TRUE(Plataforma::Ini::Escribir(Ini(), "config", "endline1", "Gracias por su compra"));
  // The header prints the time to the minute, which may change while the ticket opens. Taking the
  // clock before and after gives both headers that can be right.
  const QDateTime antes = QDateTime::currentDateTime();
  EXPECT_EQ(cf->AbrirTicket(), 7);
  const QDateTime despues = QDateTime::currentDateTime();
  EXPECT_TRUE(cf->ImprimirItemFiscal("ANTEOJO", false, 2, 150.50, 0, 0, 21));
  EXPECT_TRUE(cf->ImprimirItemFiscal("ESTUCHE", false, 1, 12.35, 0, 0, 21));
  EXPECT_TRUE(cf->ComputarPago("PAGOS", false, 320));
  EXPECT_EQ(cf->CerrarTicket(), 7);
  EXPECT_FALSE(cf->Error) << cf->ErrorText.toStdString();
  EXPECT_EQ(Plataforma::Ini::Leer(Ini(), "numeradores", "ticket"), "8");
  // 301.00 + 12.35 = 313.35; paid 320.00: change 6.65
  const QByteArray cuerpo =
      "Descripcion                      Importe\r\n"
      "----------------------------------------\r\n"
      "ANTEOJO                           301.00\r\n"
      "ESTUCHE                            12.35\r\n"
      "----------------------------------------\r\n"
      "PAGOS                             320.00\r\n"
      "SU VUELTO                           6.65\r\n"
      "----------------------------------------\r\n"
      "                         TOTAL    313.35\r\n"
      "Gracias por su compra\r\n"
      " \r\n";
  // The header takes 42 bytes: the date padded to 26, fourteen for the number and two for CR LF.
  // It is then split off, because only the body has a fixed text.
  const QByteArray recibido = sim->EsperarFuera(42 + cuerpo.size(), 1000);
  const QByteArray cabecera = recibido.left(recibido.indexOf("\r\n") + 2);
  QStringList posibles;
  for (const QDateTime& t : {antes, despues})
    posibles << t.toString("dd/MM/yy hh:mm").leftJustified(26) + "Nro:         7\r\n";
  EXPECT_TRUE(posibles.contains(QString::fromLatin1(cabecera))) << cabecera.toStdString();
  EXPECT_EQ(recibido.mid(cabecera.size()), cuerpo);
  EXPECT_TRUE(sim->Tramas().isEmpty());
}

TEST_F(KqCFDocumentos, ImpresoraSerieCancelada) {
  Preparar(cfMarcaCOM, "");
  EXPECT_EQ(cf->AbrirTicket(), 1);
  EXPECT_TRUE(cf->ImprimirItemFiscal("ANTEOJO", false, 1, 10, 0, 0, 21));
  cf->AbortarComprobante();
  EXPECT_FALSE(cf->DocumentoPlanoAbierto());
  const QByteArray recibido = sim->EsperarFuera(200, 600);
  // Only the end is compared, as the header depends on the clock.
  EXPECT_TRUE(recibido.endsWith("ANTEOJO                            10.00\r\n"
                                "***************************\r\n"
                                "** COMPROBANTE CANCELADO **\r\n"
                                "***************************\r\n"))
      << recibido.toStdString();
  // A missing entry counts as 1, so this passes whether the driver wrote nothing or left the
  // number alone. Either way the cancelled ticket used none.
  EXPECT_EQ(Plataforma::Ini::Leer(Ini(), "numeradores", "ticket").value_or("1"), "1");
}

}  // namespace
