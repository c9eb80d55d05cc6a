// purchasing/core and products/core work without Qt Widgets: this program links only them
// (CMake refuses to configure if they pull Qt Widgets in), runs their rules on a
// QCoreApplication, and then checks that no Widgets library is mapped into the process.
#include <QCoreApplication>

#include "purchasing/core/Stock_Lentes_Matriz.h"
#include "tests/support/SinWidgets.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  using sin_widgets::Comprobar;
  Comprobar(StockLentes::Centesimas(Money::FromString(QStringLiteral("-1.25"))) == -125, "a power in hundredths");
  Comprobar(StockLentes::Dioptrias(-125) == Money::FromString(QStringLiteral("-1.25")), "hundredths as a power");
  return sin_widgets::Terminar("purchasing/core runs without Qt Widgets");
}
