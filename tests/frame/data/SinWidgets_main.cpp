// frame/data and export/ work without Qt Widgets: this program links only those two (CMake
// refuses to configure if either pulls Qt Widgets in), runs on a QCoreApplication, uses the
// message routines, the settings file, the script runner and the CSV writer, and then checks
// that no Widgets library is mapped into the process.
#include <QCoreApplication>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include "export/Exportar.h"
#include "frame/data/IniFile.h"
#include "frame/data/Rutines.h"
#include "frame/data/ScriptSQL.h"
#include "frame/data/Traduccion.h"
#include "tests/support/SinWidgets.h"

namespace {
using sin_widgets::Comprobar;

class TRespondedorNo : public TRespondedor {
 public:
  Respuesta Responder(TipoMensaje, const QString& texto) override { ultimo = texto; return Respuesta::No; }
  int Dialogo(QDialog*) override { return 0; }
  QString ultimo;
};
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;

  // Without a presenter a question answers No; with a responder, the responder answers.
  Comprobar(!Confirmar(QStringLiteral("¿Seguro?")), "a question without a presenter answers No");
  TRespondedorNo r;
  InstalarRespondedor(&r);
  MostrarAviso(_("Exportación finalizada"));
  Comprobar(r.ultimo == QStringLiteral("Exportación finalizada"), "the responder hears the message");
  InstalarRespondedor(nullptr);

  TIniFile ini(dir.filePath(QStringLiteral("x.ini")));
  ini.WriteString(QStringLiteral("Varios"), QStringLiteral("Idioma"), QStringLiteral("ca"));
  Comprobar(ini.ReadString(QStringLiteral("Varios"), QStringLiteral("Idioma"), {}) == QStringLiteral("ca"),
            "the settings file reads back");

  Comprobar(!TScriptSQL::Dividir(QStringLiteral("SELECT 1 FROM RDB$DATABASE;")).isEmpty(), "the script runner splits");

  QStandardItemModel modelo(1, 1);
  modelo.setData(modelo.index(0, 0), QStringLiteral("uno"));
  const QString csv = dir.filePath(QStringLiteral("t.csv"));
  Comprobar(EscribirCSV(TTablaModelo(&modelo, QStringLiteral("t")), csv, QStringLiteral("\""), QStringLiteral(";"),
                        false, QLatin1Char(',')),
            "the CSV writer writes");
  QFile f(csv);
  Comprobar(f.open(QIODevice::ReadOnly) && f.readAll() == "\"uno\"\r\n", "the CSV file holds the row");

  return sin_widgets::Terminar("frame/data and export/ run without Qt Widgets");
}
