/*
 * Checks that texts follow the chosen language and that the splash screen's version line uses the
 * same catalogue. The language is state shared by the whole process, so each expectation depends
 * on the last call to CambiarIdioma before it.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "frame/app/Splash.h"
#include "frame/data/Traduccion.h"

TEST(Traduccion, CatalogueFollowsTheLanguageCode) {
  const QString locale = QStringLiteral(LENTORA_BIN_DIR "/locale");
  Traduccion::CambiarIdioma("en", locale);
  EXPECT_EQ(_("Versión"), "Version");
  // A text missing from the catalogue comes back unchanged.
  EXPECT_EQ(_("Un texto sin traducción"), "Un texto sin traducción");
  // The last number is padded to two digits: 7 gives "07", while 12 stays as it is.
  EXPECT_EQ(TfrmSplash::TextoVersion(2, 5, 7), "Version 2.5.07");
  Traduccion::CambiarIdioma("ca", locale);
  EXPECT_EQ(_(QStringLiteral("Versión")), "Versió");
  // The login labels, a colour and the change-of-user hint in both catalogues.
  const std::tuple<const char*, const char*, const char*> textos[] = {
      {"Usuario", "Usuari", "User"},
      {"Contraseña", "Contrasenya", "Password"},
      {"Óptica", "Òptica", "Optician's shop"},
      {"Blanco", "Blanc", "White"},
      {"Cambiar Usuario (F8)", "Canviar d'usuari (F8)", "Change user (F8)"}};
  for (const auto& [es, ca, en] : textos) {
    Traduccion::CambiarIdioma("ca", locale);
    EXPECT_EQ(_(es), QString::fromUtf8(ca));
    Traduccion::CambiarIdioma("en", locale);
    EXPECT_EQ(_(es), QString::fromUtf8(en));
  }
  // With a Spanish code the source texts are shown as written.
  Traduccion::CambiarIdioma("es-ES", locale);
  EXPECT_EQ(_("Versión"), "Versión");
  EXPECT_EQ(TfrmSplash::TextoVersion(2, 5, 12), "Versión 2.5.12");
}
