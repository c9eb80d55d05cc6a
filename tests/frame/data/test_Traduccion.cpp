#include <gtest/gtest.h>

#include "frame/app/Splash.h"
#include "frame/data/Traduccion.h"

TEST(Traduccion, CatalogueFollowsTheLanguageCode) {
  const QString locale = QStringLiteral(LENTORA_BIN_DIR "/locale");
  Traduccion::CambiarIdioma("en", locale);
  EXPECT_EQ(_("Versión"), "Version");
  EXPECT_EQ(_("Un texto sin traducción"), "Un texto sin traducción");
  EXPECT_EQ(TfrmSplash::TextoVersion(2, 5, 7), "Version 2.5.07");
  Traduccion::CambiarIdioma("ca", locale);
  EXPECT_EQ(_(QStringLiteral("Versión")), "Versió");
  Traduccion::CambiarIdioma("es-ES", locale);
  EXPECT_EQ(_("Versión"), "Versión");
  EXPECT_EQ(TfrmSplash::TextoVersion(2, 5, 12), "Versión 2.5.12");
}
