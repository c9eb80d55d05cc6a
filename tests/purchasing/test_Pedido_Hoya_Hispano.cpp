// Hoyalog's power texts with a fixed "," under any locale, its page numbers on an empty order
// table, and a lens code its master lacks stopping the send before any row.
#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include "purchasing/fabricantes/hoya/Pedido_Hoya.h"
#include "tests/support/BasesAccess.h"

namespace {

TEST(PedidoHoya, PowerTextsAsHoyalogShowsThem) {
  // Copies the current default locale, which is global to the process, so it can be put back for
  // later tests.
  const QLocale previo;
  for (auto idioma : {QLocale::Spanish, QLocale::English}) {
    QLocale::setDefault(QLocale(idioma));
    // The sphere pads to two integer places with a space after its sign: -2.5 gives "- 2,50" and
    // -12 gives "-12,00". The cylinder has a sign but no padding, the addition drops the plus, and
    // no value gives an empty text, unlike zero.
    const std::tuple<std::optional<double>, const char*, const char*, const char*> casos[] = {
        {-2.5, "- 2,50", "-2,50", "-2,50"}, {-12.0, "-12,00", "-12,00", "-12,00"}, {1.25, "+ 1,25", "+1,25", "1,25"},
        {0.0, "+ 0,00", "+0,00", "0,00"},   {10.0, "+10,00", "+10,00", "10,00"},   {std::nullopt, "", "", ""}};
    for (const auto& [v, esfera, cilindro, adicion] : casos) {
      SCOPED_TRACE(v ? *v : -999);
      EXPECT_EQ(EsferaHoya(v), QString::fromLatin1(esfera));
      EXPECT_EQ(CilindroHoya(v), QString::fromLatin1(cilindro));
      EXPECT_EQ(AdicionHoya(v), QString::fromLatin1(adicion));
    }
  }
  QLocale::setDefault(previo);
  EXPECT_EQ(DiametroHoya(70), "ED70");
  EXPECT_EQ(DiametroHoya(5), "ED05");
}

// Hoyalog's two databases with an empty order table and HILUX as the single known lens code.
class HoyaVacio : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir(dir.path()).mkpath("Hoyalog/DB"));
    tran = CrearNHTran(dir.filePath("Hoyalog/DB"));
    mast = CrearNHMast(dir.filePath("Hoyalog/DB"));
    // The connection is a temporary and is gone at the end of the statement, before the module
    // under test opens the same files.
    Plataforma::TBaseAccess(mast, ConexionAccessPrueba()).Ejecutar("INSERT INTO SLBASIC VALUES ('HILUX', 4, 7, 99)");
  }
  // One sale with one right lens and no powers set; just the code varies between tests.
  TPedidosHoya Pedidos(const char* codigo) {
    TPedidosHoya p;
    TLentePedidoHoya l;
    l.venta = 1501;
    l.cliente = 500;
    l.codigo = QString::fromLatin1(codigo);
    l.derecho = true;
    p.Rellenar("H777", {l});
    return p;
  }
  QTemporaryDir dir;
  QString tran, mast;
};

TEST_F(HoyaVacio, AnEmptyOrderTableStartsAtPageOne) {
  TdmPedido_Hoya m(dir.path(), ConexionAccessPrueba());
  EXPECT_EQ(m.EnviarPedidos(Pedidos("HILUX")), std::vector<qint64>({1}));
  EXPECT_EQ(FilasAccess(tran, "SELECT pageno, ref FROM ORD_CNTL"), QStringList({"1|1501"}));
}

TEST_F(HoyaVacio, ALensCodeTheMasterLacksStopsTheSendBeforeAnyRow) {
  TdmPedido_Hoya m(dir.path(), ConexionAccessPrueba());
  try {
    m.EnviarPedidos(Pedidos("NOEXISTE"));
    // Reached when nothing was thrown, which would mean the unknown code had been accepted.
    FAIL() << "sent";
  } catch (const EFicheroPedido& e) {
    EXPECT_TRUE(e.Mensaje().contains("Venta 1501: NOEXISTE")) << e.Mensaje().toStdString();
  }
  // Checks the four tables a page is spread over, so a partly written order would show up.
  for (const char* t : {"ORD_CNTL", "ORD_LENS", "ord_pow", "ord_spinst"})
    EXPECT_EQ(FilasAccess(tran, QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)), QStringList({"0"})) << t;
}

}  // namespace
