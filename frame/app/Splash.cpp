/*
 * Builds the start-up window, whose constructor also fills the version numbers used outside the
 * class from the build's constants. ObtenerVersionFichero yields those constants for the running
 * program's own file, and TextoVersion turns them into the label text. Creating the window
 * therefore matters beyond what it shows: VersionMayor, VersionMenor and VersionRevision are
 * assigned here.
 */
#include "frame/app/Splash.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "frame/data/Globales.h"
#include "frame/data/Traduccion.h"
#include "Version.h"

bool ObtenerVersionFichero(const QString& fichero, int* mayor, int* menor, int* revision, int* build) {
  const QString propio = QCoreApplication::applicationFilePath();
  // Canonical paths resolve links and relative parts, so another spelling of the program's own
  // path still matches. A path that does not exist becomes an empty string and gives false, with
  // the four outputs left untouched.
  if (QFileInfo(fichero).canonicalFilePath() != QFileInfo(propio).canonicalFilePath()) return false;
  *mayor = LENTORA_VERSION_MAJOR;
  *menor = LENTORA_VERSION_MINOR;
  *revision = LENTORA_VERSION_PATCH;
  *build = 0;
  return true;
}

QString TfrmSplash::TextoVersion(int mayor, int menor, int revision) {
  // Width 2 is a minimum: revision 7 gives "07", 12 stays "12" and 123 stays "123".
  return QStringLiteral("%1 %2.%3.%4").arg(_("Versión")).arg(mayor).arg(menor).arg(revision, 2, 10, QLatin1Char('0'));
}

TfrmSplash::TfrmSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmSplash"));
  auto* lay = new QVBoxLayout(this);
  auto* producto = new QLabel(QStringLiteral("Mirandel"), this);
  QFont f = producto->font();
  f.setPointSize(28);
  f.setBold(true);
  producto->setFont(f);
  producto->setAlignment(Qt::AlignCenter);
  auto* inicializando = new QLabel(_("Inicializando Datos"), this);
  inicializando->setAlignment(Qt::AlignCenter);
  txtVersion = new QLabel(this);
  txtVersion->setObjectName(QStringLiteral("txtVersion"));
  txtVersion->setAlignment(Qt::AlignCenter);
  lay->addWidget(producto);
  lay->addWidget(inicializando);
  lay->addWidget(txtVersion);
  setMinimumSize(360, 180);

  int mayor = 0, menor = 0, revision = 0, build = 0;
  if (ObtenerVersionFichero(QCoreApplication::applicationFilePath(), &mayor, &menor, &revision, &build)) {
    VersionMayor = mayor;
    VersionMenor = menor;
    VersionRevision = revision;
  } else {
    VersionMayor = LENTORA_VERSION_MAJOR;
    VersionMenor = LENTORA_VERSION_MINOR;
    VersionRevision = LENTORA_VERSION_PATCH;
  }
  txtVersion->setText(TextoVersion(VersionMayor, VersionMenor, VersionRevision));
  // With no screen the window keeps its default position.
  if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
}
