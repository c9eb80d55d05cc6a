#pragma once
// Translation of the program's texts. Source texts are Spanish; `_` turns one into the
// current interface language through the gettext catalogue "lentora".
#include <QString>

QString _(const char* texto);
QString _(const QString& texto);

namespace Traduccion {
// The interface languages the program offers.
inline constexpr const char* Idiomas[] = {"es-ES", "es-EC", "ca", "eu", "gl", "pt", "fr", "en"};

// Switches the catalogue to a language code ("es-ES", "ca", ...). The catalogues are looked for
// in `carpetaLocale` (<code>/LC_MESSAGES/lentora.mo). Returns the gettext locale name used.
QString CambiarIdioma(const QString& codigo, const QString& carpetaLocale);
QString IdiomaActual();
}  // namespace Traduccion
