#pragma once
// How the program looks and speaks beyond its own texts: Qt's own dialogs and buttons in the
// interface language, dates and month names of that language in every window, icons from the
// desktop's icon theme and the program's own window icon.
#include <QIcon>
#include <QLocale>
#include <QString>

class QAction;
class QApplication;
class QWidget;

namespace Apariencia {
// Loads Qt's catalogue (qtbase_<language>) for an interface code ("es-ES", "ca", ...);
// false when it is not installed (Qt then speaks English).
bool CargarTraduccionesQt(const QString& codigo);
// The locale of an interface code, for dates and names of months and days.
QLocale LocaleInterfaz(const QString& codigo);
// Every window gets `locale` when it is first shown, unless it was given one. The process's
// default locale is set before (TfrmPrincipal::AplicarFormatosNumero).
void InstalarLocaleVentanas(const QLocale& locale);
// Icon theme with a fallback search path; an icon missing from the theme gives a null icon.
void ConfigurarTemaIconos();
QIcon IconoTema(const char* nombre);
// The program's own window icon.
QIcon IconoPrograma();
// Shows the main window at its last placement, else maximised; the placement is kept
// whenever the window is hidden (also when the program ends).
void MostrarVentanaPrincipal(QWidget* ventana);
}  // namespace Apariencia
