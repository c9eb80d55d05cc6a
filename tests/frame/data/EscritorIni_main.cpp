// Helper of test_IniFile_Procesos: writes <count> keys "<prefix>_<n>" into the settings file
// given, one write each, as a second workstation would. Exit code 1 when a write failed.
#include <QCoreApplication>
#include <QStringList>

#include "frame/data/IniFile.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 4) return 2;
  TIniFile ini(args[1]);
  const int veces = args[3].toInt();
  int fallos = 0;
  for (int i = 0; i < veces; ++i) {
    // Alternate two sections so that writes both add lines and insert them between others.
    const QString seccion = i % 2 ? QStringLiteral("Varios") : QStringLiteral("Etiquetas");
    if (!ini.WriteString(seccion, args[2] + QLatin1Char('_') + QString::number(i), QString::number(i))) ++fallos;
  }
  return fallos ? 1 : 0;
}
