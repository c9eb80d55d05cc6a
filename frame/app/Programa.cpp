/*
 * Runs the program from start-up to the end of its message loop. The language and the window
 * registrations come first, then the data module with its optional hooks, then the main window,
 * whose login decides whether the loop is reached. A failed data start, a requested termination or
 * a refused login each return early with an exit code. The application object wraps event delivery
 * so that exceptions do not leave it.
 */
#include "frame/app/Programa.h"

#include <QApplication>

#include "frame/admin/Ventanas_Marco.h"
#include "frame/app/Apariencia.h"
#include "frame/app/Backup_Recordatorio.h"
#include "frame/app/Noticias.h"
#include "frame/app/Principal.h"
#include "frame/app/Senales.h"
#include "frame/app/Splash.h"
#include "frame/app/Ventanas_Aplicacion.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Informe_Ganchos.h"
#include "frame/forms/Rutines_Ventanas.h"
#include "platform/Procesos.h"

// The result stays false when a handler throws before returning, so Qt sees that event as not
// handled.
bool TAplicacion::notify(QObject* receptor, QEvent* evento) {
  bool resultado = false;
  EjecutarProtegido([&] { resultado = QApplication::notify(receptor, evento); });
  return resultado;
}

int EjecutarPrograma(QApplication& app, const TModulosPrograma& modulos) {
  const QString carpeta = Plataforma::CarpetaPrograma();
  // 1. Language, chosen before any window exists.
  const QString idioma = TIniFile(carpeta + QStringLiteral("Lentora.ini")).ReadString("Varios", "Idioma", QStringLiteral("es-ES"));
  Traduccion::CambiarIdioma(idioma, carpeta + QStringLiteral("locale"));
  TfrmPrincipal::AplicarFormatosNumero();
  Apariencia::CargarTraduccionesQt(idioma);
  Apariencia::InstalarLocaleVentanas(Apariencia::LocaleInterfaz(idioma));
  Apariencia::ConfigurarTemaIconos();
  app.setWindowIcon(Apariencia::IconoPrograma());
  app.setApplicationDisplayName(QStringLiteral("Brivo Ópticas"));
  app.setApplicationName(QStringLiteral("Lentora"));
  app.setOrganizationName(QStringLiteral("Brivo"));
  InstalarCajasMensaje();
  InstalarGanchosInforme();
  RegistrarVentanasMarco();
  RegistrarVentanasAplicacion();

  // 2. Splash with the version.
  auto* splash = new TfrmSplash();
  splash->show();
  // The message loop is not running yet, so pending events are handled here to let the splash
  // paint before the data start occupies the thread.
  QCoreApplication::processEvents();

  InstalarFinPorSenales();
  // 3-5. Data modules.
  if (modulos.CrearAntesDeData) modulos.CrearAntesDeData();
  auto* data = new TdmData(&app);
  if (modulos.AlCrearData) modulos.AlCrearData(data);
  const bool ok = data->DataModuleCreate(app.arguments());
  if (ok && !data->TerminarSolicitado() && modulos.CrearDespuesDeData) modulos.CrearDespuesDeData();
  // 6. Release the splash.
  delete splash;
  // A requested termination after a good start counts as success and returns 0; only a failed
  // start returns 1.
  if (!ok || data->TerminarSolicitado()) {
    delete data;
    return ok ? 0 : 1;
  }
  // The news server is a setting of this workstation's file, known from here on.
  RegistrarNoticias();
  // 7. Main window; the login is the second phase of its creation.
  auto* principal = new TfrmPrincipal();
  principal->AbrirAgendaSiHayCitas = modulos.AbrirAgendaSiHayCitas;
  principal->RecordatorioCopia = [] { return MostrarRecordatorioCopia(); };
  principal->EjecutarCopia = [principal] {
    // Checked before the rights are forced: they are handed to the next window that asks, so
    // without a backup service they would be left for an unrelated one.
    if (!Servicios().Marco.CopiaSeguridad) return;
    principal->ForzarDerechos(true, true, true, true, true, true);
    Servicios().Marco.CopiaSeguridad();
  };
  principal->FormCreate();
  if (!principal->LoginCorrecto) {
    principal->CerrarAplicacion(false);
    return 0;
  }
  Apariencia::MostrarVentanaPrincipal(principal);
  // 8. Today's appointments and the news page.
  principal->TrasLogin();
  // 9. Message loop.
  const int rc = app.exec();
  delete data;
  return rc;
}
