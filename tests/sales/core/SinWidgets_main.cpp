// sales/core works without Qt Widgets: this program links only it (CMake refuses to configure
// if it pulls Qt Widgets in), runs its rules on a QCoreApplication, and then checks that no
// Widgets library is mapped into the process.
#include <QCoreApplication>

#include "sales/core/Iva.h"
#include "sales/core/Precio.h"
#include "sales/core/Servicios.h"
#include "sales/core/Ventas_Calculos.h"
#include "tests/support/SinWidgets.h"

namespace {
using sin_widgets::Comprobar;
Money M(const char* t) { return Money::FromString(QString::fromLatin1(t)); }
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const Ventas::TDesgloseVenta d = Ventas::DesglosarVenta(
      {{1, M("150"), {}, M("21"), M("150"), M("123.97"), 1}, {1, M("81"), {}, M("10"), M("81"), M("73.64"), 2}}, M("10"));
  Comprobar(d.total == M("207.90") && d.base == M("177.84"), "the sale's totals");
  Comprobar(Ventas::IvaLinea(false, {.producto = Ventas::TIva{M("10"), {}}})->iva == M("10"), "the VAT rule");
  Ventas::TProductoVenta p;
  p.pvp = M("100");
  p.pvpOferta = M("80");
  Ventas::TContextoPrecio c;
  c.hoy = QDate(2026, 1, 1);
  Comprobar(Ventas::PrecioProducto(p, c, 1).dto == M("20"), "the offer as a discount");
  Ventas::Servicios().ImprimirTicketVenta = [](qint64) {};
  VaciarAperturas();
  Comprobar(!Ventas::Servicios().ImprimirTicketVenta, "the sale's slots are emptied with the frame's openers");

  return sin_widgets::Terminar("sales/core runs without Qt Widgets");
}
