// results/core works without Qt Widgets: this program links only it (CMake refuses to configure
// if it pulls Qt Widgets in), runs the cash count's rules on a QCoreApplication, and then checks
// that no Widgets library is mapped into the process.
#include <QCoreApplication>
#include <array>

#include "results/core/Caja_Cuadre_Calculo.h"
#include "tests/support/SinWidgets.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  using sin_widgets::Comprobar;
  // Three 2-euro coins, one 50-euro note and seven 1-cent coins: 56.07.
  std::array<int, 15> cantidades{};
  cantidades[0] = 7;
  cantidades[7] = 3;
  cantidades[11] = 1;
  const Money contado = CuadreEfectivoContado(cantidades);
  Comprobar(contado == Money::FromString(QStringLiteral("56.07")), "the counted cash");
  Comprobar(CuadreDiferencia(CuadreCajaEstimada(Money(100), Money(20), Money(5)), CuadreTotalCaja(contado, Money(50))) ==
                Money::FromString(QStringLiteral("8.93")),
            "the till's difference");
  return sin_widgets::Terminar("results/core runs without Qt Widgets");
}
