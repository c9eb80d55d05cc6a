// Reports measure with the faces the project installs, whatever else the machine has: the
// templates' Windows families resolve to the Liberation faces, and a text measures as it does
// with the Liberation file itself (this machine also has other faces fontconfig would take for
// "Arial", such as URW's).
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>

#include "report/Fuentes.h"

namespace {

TEST(FuentesInforme, WindowsFamiliesResolveToTheInstalledMetricCompatibleFaces) {
  const std::pair<const char*, const char*> casos[] = {
      {"Arial", "Liberation Sans"},       {"ARIAL", "Liberation Sans"},       {"", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}, {"Helvetica", "Liberation Sans"},
  };
  for (const auto& [plantilla, cara] : casos) {
    EXPECT_EQ(FamiliaInforme(plantilla), cara) << plantilla;
    EXPECT_EQ(QFontInfo(FuenteInforme(plantilla)).family(), cara) << plantilla;
  }
  EXPECT_EQ(FamiliaInforme("DejaVu Sans"), "DejaVu Sans");  // a face named as such is kept
}

TEST(FuentesInforme, ATextMeasuresAsWithTheInstalledFileItself) {
  const struct {
    const char* plantilla;
    const char* fichero;
  } casos[] = {{"Arial", "LiberationSans-Regular.ttf"},
               {"Times New Roman", "LiberationSerif-Regular.ttf"},
               {"Courier New", "LiberationMono-Regular.ttf"}};
  const QString texto = QStringLiteral("Calle Mayor 12, 28001 Madrid (España)");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.plantilla);
    QRawFont bruta(QStringLiteral("/usr/share/fonts/truetype/liberation/") + c.fichero, 1000, QFont::PreferNoHinting);
    ASSERT_TRUE(bruta.isValid());
    qreal ancho = 0;
    for (const QPointF& a : bruta.advancesForGlyphIndexes(bruta.glyphIndexesForString(texto))) ancho += a.x();
    QFont f = FuenteInforme(c.plantilla);
    f.setPixelSize(1000);
    QImage dispositivo(1, 1, QImage::Format_RGB32);
    EXPECT_NEAR(QFontMetricsF(f, &dispositivo).horizontalAdvance(texto), ancho, ancho * 0.002);
  }
}

}  // namespace
