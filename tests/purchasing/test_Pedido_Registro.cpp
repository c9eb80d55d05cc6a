// The fixed-width record writer shared by the makers' order files.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "LocaleComa.h"
#include "purchasing/fabricantes/Pedido_Registro.h"

namespace {

struct CasoPicture {
  std::optional<double> valor;
  const char16_t* picture;
  std::optional<QString> esperado;  // none: the value does not fit
};

// GoogleTest finds this overload through the argument's namespace and uses it to name the row in a
// failure; without it the struct would be shown as raw bytes.
void PrintTo(const CasoPicture& c, std::ostream* os) {
  *os << (c.valor ? QString::number(*c.valor).toStdString() : "unset") << " in "
      << QString::fromUtf16(c.picture).toStdString();
}

// LocaleComa is already a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class PictureTabla : public LocaleComa, public ::testing::WithParamInterface<CasoPicture> {};

TEST_P(PictureTabla, EscribeLaAnchuraONombraElCampo) {
  const CasoPicture& c = GetParam();
  if (c.esperado) {
    EXPECT_EQ(Picture(QStringLiteral("Cilindro"), c.valor, c.picture), *c.esperado);
  } else {
    try {
      Picture(QStringLiteral("Cilindro"), c.valor, c.picture);
      // Reached only when Picture returns. FAIL records the failure and leaves the test, so the
      // handler below runs for the expected exception alone.
      FAIL() << "written although it does not fit";
    } catch (const EFicheroPedido& e) {
      EXPECT_EQ(e.Campo(), QStringLiteral("Cilindro"));
      // Only the start is compared, because the rest of the message changes with the value and the
      // picture.
      EXPECT_TRUE(e.Mensaje().startsWith(QStringLiteral("Cilindro: Error !!! "))) << e.Mensaje().toStdString();
    }
  }
}

// Unset values give blanks over the full width, not zeros. Rounding comes before the width check:
// 0.06 in 99v9 becomes 0.1 and is written "001", while 9.996 in S9v99 becomes 10.00, which needs a
// second integer digit and is refused.
INSTANTIATE_TEST_SUITE_P(
    Casos, PictureTabla,
    ::testing::Values(
        CasoPicture{-0.75, u"S9v99", QStringLiteral("-075")}, CasoPicture{2.5, u"S99v99", QStringLiteral("+0250")},
        CasoPicture{1.75, u"9v99", QStringLiteral("175")}, CasoPicture{std::nullopt, u"99v9", QStringLiteral("   ")},
        CasoPicture{std::nullopt, u"S9v99", QStringLiteral("    ")}, CasoPicture{0.0, u"S9v99", QStringLiteral("+000")},
        CasoPicture{10.0, u"S99v99", QStringLiteral("+1000")}, CasoPicture{-2.25, u"S99v99", QStringLiteral("-0225")},
        CasoPicture{0.06, u"99v9", QStringLiteral("001")}, CasoPicture{-5.0, u"S99", QStringLiteral("-05")},
        // Rounds to zero: the zero's sign, as the display format would show it.
        CasoPicture{-0.004, u"S9v99", QStringLiteral("+000")}, CasoPicture{-10.0, u"S9v99", std::nullopt},
        CasoPicture{9.996, u"S9v99", std::nullopt},  // rounding carries a digit
        CasoPicture{100.0, u"S99v99", std::nullopt}, CasoPicture{-0.5, u"9v99", std::nullopt}));  // no sign position

TEST_F(LocaleComa, ElAvisoDelPictureLlevaElValorYElFormato) {
  try {
    Picture(QStringLiteral("Cilindro"), -10.5, u"S9v99");
    FAIL();
  } catch (const EFicheroPedido& e) {
    // The picture is reported as a display format with a positive and a negative section: S9v99
    // turns into +0.00;-0.00. The value is shown as given, not rounded or padded.
    EXPECT_EQ(e.Mensaje(), QStringLiteral("Cilindro: Error !!! -10.5 - +0.00;-0.00"));
  }
}

// The minus sign counts towards ancho: -5 in three gives "-5 ", while -10 does not fit in two. An
// unset value fills the width with blanks.
struct CasoEntero {
  std::optional<qint64> valor;
  int ancho;
  std::optional<QByteArray> esperado;
};

class EnteroTabla : public ::testing::TestWithParam<CasoEntero> {};

TEST_P(EnteroTabla, AlineadoALaIzquierdaONombraElCampo) {
  const CasoEntero& c = GetParam();
  TPaginaCodigos cp("WINDOWS-1252");
  // The record is built on cp, which is declared first and so is destroyed after it.
  TRegistro r(cp);
  if (c.esperado) {
    r.Entero(QStringLiteral("Eje"), c.valor, c.ancho);
    EXPECT_EQ(r.Bytes(), *c.esperado);
  } else {
    try {
      r.Entero(QStringLiteral("Eje"), c.valor, c.ancho);
      FAIL() << "written although it does not fit";
    } catch (const EFicheroPedido& e) {
      EXPECT_EQ(e.Campo(), QStringLiteral("Eje"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Casos, EnteroTabla,
                         ::testing::Values(CasoEntero{7, 2, QByteArray("7 ")}, CasoEntero{180, 3, QByteArray("180")},
                                           CasoEntero{-5, 3, QByteArray("-5 ")},
                                           CasoEntero{std::nullopt, 3, QByteArray("   ")},
                                           CasoEntero{100, 2, std::nullopt}, CasoEntero{-10, 2, std::nullopt}));

TEST(Registro, TextoCortadoRellenoYEnLaPaginaDeCodigos) {
  TPaginaCodigos cp("WINDOWS-1252");
  TRegistro r(cp);
  // The second text has ten characters and gets two blanks to reach 12; the third is cut after
  // four. Accented letters and the euro sign take one byte each in this code page, so the widths
  // hold in bytes too.
  r.Literal("X")
      .Texto(QStringLiteral("A"), QStringLiteral("Coloración"), 12)
      .Texto(QStringLiteral("B"), QStringLiteral("€uro-largo"), 4)
      .Marca(true)
      .Marca(false);
  EXPECT_EQ(r.Bytes(), QByteArray("XColoraci\xF3n  \x80uroSN"));
}

TEST(Registro, UnCaracterFueraDeLaPaginaNombraElCampo) {
  TPaginaCodigos cp("WINDOWS-1252");
  TRegistro r(cp);
  try {
    // The omega has no place in the code page. The writer must throw and name the field, not put a
    // substitute character in the record.
    r.Texto(QStringLiteral("Código de Lente"), QStringLiteral("Lente Ω"), 20);
    FAIL();
  } catch (const EFicheroPedido& e) {
    EXPECT_EQ(e.Campo(), QStringLiteral("Código de Lente"));
  }
}

TEST(Registro, PaginaDesconocida) { EXPECT_THROW(TPaginaCodigos("NO-SUCH-PAGE"), EFicheroPedido); }

TEST(Registro, GuardarTerminaCadaRegistroYReemplaza) {
  QTemporaryDir dir;
  const QString f = dir.filePath(QStringLiteral("p.txt"));
  // The first save is the longer one, so any bytes left over from it would show up after the
  // second.
  GuardarRegistros(f, {QByteArray("uno"), QByteArray("dos"), QByteArray("tres")});
  GuardarRegistros(f, {QByteArray("A"), QByteArray("B")});
  QFile in(f);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_EQ(in.readAll(), QByteArray("A\r\nB\r\n"));
  // A missing folder is not created; the save throws instead.
  EXPECT_THROW(GuardarRegistros(dir.filePath(QStringLiteral("no/existe/p.txt")), {QByteArray("A")}), EFicheroPedido);
}

}  // namespace
