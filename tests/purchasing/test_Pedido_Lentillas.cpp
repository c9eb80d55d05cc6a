// The contact-lens makers' order files byte for byte against files written by hand from the
// column tables, under a Spanish and an English locale alike; the fields that cannot go, and the
// file names.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "purchasing/fabricantes/ciba/Pedido_Ciba.h"
#include "purchasing/fabricantes/cooper/Pedido_Cooper.h"

namespace {

// A file that can't be opened gives a marker text instead of an empty array, so it can't pass for
// an empty order.
QByteArray Leer(const QString& fichero) {
  QFile f(fichero);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot read>");
}

// Sends the records through GuardarRegistros to disk and back, so the golden comparison covers the
// bytes of a real file. The returned array is filled before d goes out of scope and removes its
// folder.
QByteArray Escrito(const std::vector<QByteArray>& registros) {
  QTemporaryDir d;
  const QString f = QDir(d.path()).filePath("p.txt");
  GuardarRegistros(f, registros);
  return Leer(f);
}

// Two lines in each of two sales. The first reference is 30 characters long, and the last name has
// an accent, which must go through the code page.
std::vector<TLineaPedidoCooper> DosVentas() {
  return {
      {1, 7001, 500, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", 2, 6, "Biofinity Toric"},  // 2 boxes of 6
      {2, 7001, 500, "PV-MENSUAL", 2, 0, "Proclear"},                             // box of 0: 2
      {3, 7002, 501, "MYDAY-30", 2, std::nullopt, "MyDay"},                       // no box: 2
      {4, 7002, 501, "AVAIRA", 1, 3, QString::fromUtf8("Avaira Visión")},
  };
}

// A spherical, a toric and a coloured lens, each leaving different fields null. The first code has
// spaces around it, and the database test gets the same golden file from a plain AB12, so the
// writer has to trim it.
std::vector<TLineaPedidoCiba> TresLentes() {
  TLineaPedidoCiba esferica{1, 7001, 2, "  AB12 ", "Lente mensual", 8.6, -2.25, 14.2, {}, std::nullopt, std::nullopt};
  TLineaPedidoCiba torica{2, 7001, 1, "TOR5", "Air Optix Toric", 8.7, -3.0, 14.5, {}, -1.25, 180};
  TLineaPedidoCiba color{3, 7002, 6, "COL1", "Colors Miel", 8.6, 0.0, 14.0, "Miel", std::nullopt, std::nullopt};
  return {esferica, torica, color};
}

class Locales : public ::testing::TestWithParam<QLocale::Language> {
 protected:
  // The default locale belongs to the whole process, so the previous one is kept for TearDown;
  // otherwise later tests would run under this one.
  void SetUp() override {
    previo_ = QLocale();
    QLocale::setDefault(QLocale(GetParam(), GetParam() == QLocale::Spanish ? QLocale::Spain : QLocale::UnitedStates));
  }
  void TearDown() override { QLocale::setDefault(previo_); }
  QLocale previo_;
};

// Both locales are compared with one and the same golden file, so any number formatted through the
// default locale would fail under one of them.
TEST_P(Locales, CooperVisionNumbersTheLinesOfEachSaleAndOrdersBoxesAsLenses) {
  const TPaginaCodigos pagina("WINDOWS-1252");
  EXPECT_EQ(Escrito(RegistrosCooper("C998877", DosVentas(), pagina)),
            Leer(PURCHASING_DATOS "/cooper_dos_ventas.txt"));
}

TEST_P(Locales, CibaVisionWritesShortDecimalsWithACommaAndEmptyFieldsForNulls) {
  const TPaginaCodigos pagina("WINDOWS-1252");
  EXPECT_EQ(Escrito(RegistrosCiba(TresLentes(), pagina)), Leer(PURCHASING_DATOS "/ciba_tres_lentes.txt"));
}

INSTANTIATE_TEST_SUITE_P(ComaYPunto, Locales, ::testing::Values(QLocale::Spanish, QLocale::English));

// Minus zero must lose its sign, whole values lose their decimals (14.0 gives 14), and null gives
// an empty text, unlike zero.
TEST(PedidoLentillas, DecimalsInTheirShortestForm) {
  const std::pair<std::optional<double>, const char*> casos[] = {
      {8.6, "8,6"}, {-3.0, "-3"}, {-2.25, "-2,25"}, {0.0, "0"}, {-0.0, "0"}, {14.0, "14"},
      {0.125, "0,125"}, {std::nullopt, ""}};
  for (const auto& [valor, texto] : casos) EXPECT_EQ(DecimalCiba(valor), QString::fromLatin1(texto));
}

TEST(PedidoLentillas, FieldsThatWouldBreakTheFileStopItNamingTheSaleAndTheField) {
  const TPaginaCodigos pagina("WINDOWS-1252");
  struct Caso {
    const char* nombre;
    std::function<void()> escribir;
    const char* campo;
    const char* venta;
  };
  // Each list starts out valid and gets one bad field, so the exception can only name that one.
  auto cooper = DosVentas();
  cooper[3].unidades = 100000;  // 300,000 lenses: six digits
  auto separador = TresLentes();
  separador[1].modelo = "Toric; 3 meses";
  auto salto = TresLentes();
  salto[2].color = "Miel\nclaro";
  auto pagina1252 = TresLentes();
  pagina1252[0].modelo = QString::fromUtf8("Lente ✓");
  // The lambdas delay each write until the try block below and hold their lists by reference, so
  // the lists must outlive the loop.
  const Caso casos[] = {
      {"units", [&] { RegistrosCooper("C998877", cooper, pagina); }, "Unidades", "Venta 7002"},
      {"separator", [&] { RegistrosCiba(separador, pagina); }, "Modelo", "Venta 7001"},
      {"line break", [&] { RegistrosCiba(salto, pagina); }, "Color", "Venta 7002"},
      {"code page", [&] { RegistrosCiba(pagina1252, pagina); }, "Modelo", "Venta 7001"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    try {
      c.escribir();
      // Reached only if nothing was thrown. The failure isn't fatal, so the remaining cases still
      // run.
      ADD_FAILURE() << "written";
    } catch (const EFicheroPedido& e) {
      EXPECT_EQ(e.Campo(), QString::fromUtf8(c.campo));
      EXPECT_TRUE(e.Mensaje().startsWith(QString::fromLatin1(c.venta))) << e.Mensaje().toStdString();
    }
  }
}

TEST(PedidoLentillas, FileNamesAndAccountsUnfitForThem) {
  const QDateTime ahora(QDate(2024, 3, 5), QTime(17, 42, 9));
  EXPECT_EQ(NombreFicheroCooper(ahora, "C998877", 4712), "P20240305-1742-C998877(4712).txt");
  EXPECT_EQ(NombreFicheroCiba(ahora, 4713), "P20240305-1742 (4713).txt");
  // CooperVision's file name contains the account, so path separators, a colon and two dots in a
  // row are refused, even inside a text such as a..b.
  for (const char* cuenta : {"A/1", "A\\1", "C:1", "..", "a..b"}) {
    SCOPED_TRACE(cuenta);
    EXPECT_THROW(NombreFicheroCooper(ahora, QString::fromLatin1(cuenta), 1), EFicheroPedido);
  }
}

}  // namespace
