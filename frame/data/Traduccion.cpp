#include "frame/data/Traduccion.h"

#include <libintl.h>

#include <QByteArray>
#include <QFile>
#include <clocale>
#include <cstdlib>

// glibc's counter of loaded catalogues: raising it makes gettext drop what it cached for the
// previous language.
extern "C" int _nl_msg_cat_cntr;

namespace {
constexpr const char* kDominio = "lentora";
QString g_idioma = QStringLiteral("es-ES");
bool g_activo = false;
}  // namespace

QString _(const char* texto) {
  if (!g_activo || texto == nullptr || *texto == '\0') return QString::fromUtf8(texto);
  return QString::fromUtf8(dgettext(kDominio, texto));
}

QString _(const QString& texto) {
  if (!g_activo || texto.isEmpty()) return texto;
  const QByteArray utf8 = texto.toUtf8();
  const char* traducido = dgettext(kDominio, utf8.constData());
  if (traducido == utf8.constData()) return texto;
  return QString::fromUtf8(traducido);
}

namespace Traduccion {

QString CambiarIdioma(const QString& codigo, const QString& carpetaLocale) {
  g_idioma = codigo.isEmpty() ? QStringLiteral("es-ES") : codigo;
  // "es-ES" -> "es_ES"; the catalogue folder carries the program's own code.
  QString nombre = g_idioma;
  nombre.replace('-', '_');
  // gettext needs some locale other than "C" to translate; C.UTF-8 is always present.
  std::setlocale(LC_MESSAGES, "C.UTF-8");
  qputenv("LANGUAGE", nombre.toUtf8());
  bindtextdomain(kDominio, QFile::encodeName(carpetaLocale).constData());
  bind_textdomain_codeset(kDominio, "UTF-8");
  ++_nl_msg_cat_cntr;
  // Spanish is the source language: no catalogue is needed for it.
  g_activo = g_idioma != QLatin1String("es-ES");
  return nombre;
}

QString IdiomaActual() { return g_idioma; }

}  // namespace Traduccion
