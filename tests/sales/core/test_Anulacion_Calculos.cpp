// The amounts of a cancellation, each case worked by hand from the rules:
//   TOTAL = (100 − sale dto) × Σ returned totals / 100, NO_DEVUELTO = the sale's total − TOTAL,
//   A = paid − NO_DEVUELTO within 0 .. TOTAL, D = typed within 0 .. exchange total,
//   X = exchange total − D, R = A − (V + X) ≥ 0, PAGO = min(X, A − V), DESCUENTO = D × 100 / (X + D).
#include <gtest/gtest.h>

#include "sales/core/Anulacion.h"

namespace {

using Ventas::TDatosAnulacion;
using Ventas::TImportesAnulacion;

Money M(const char* t) { return Money::FromString(QString::fromLatin1(t)); }

struct Caso {
  const char* nombre;
  const char* pagado;
  const char* dtoVenta;
  std::vector<std::pair<const char*, bool>> lineas;  // total, given back
  std::vector<const char*> aCambio;
  const char* dtoACambio;
  bool vale;
  const char* importeVale;
  // TOTAL, NO_DEVUELTO, A, exchange total, D, X, V, R, PAGO, DESCUENTO
  std::array<const char*, 10> esperado;
};

TEST(AnulacionCalculos, AmountsOfEachCase) {
  const std::vector<Caso> casos = {
      // 150 paid, both lines back: all of it is refunded in cash.
      {"todo devuelto y pagado", "150", "0", {{"100", true}, {"50", true}}, {}, "0", false, "0",
       {"150", "0", "150", "0", "0", "0", "0", "150", "0", "0"}},
      // 10 % off: 150 -> 135; the 100 line back is worth 90, the kept 50 is worth 45.
      {"una linea se queda", "135", "10", {{"100", true}, {"50", false}}, {}, "0", false, "0",
       {"90", "45", "90", "0", "0", "0", "0", "90", "0", "0"}},
      // Only 30 paid: 30 − 45 is below 0, nothing goes back.
      {"pagado menos que lo que se queda", "30", "10", {{"100", true}, {"50", false}}, {}, "0", false, "0",
       {"90", "45", "0", "0", "0", "0", "0", "0", "0", "0"}},
      // Paid more than the sale (never happens, but A stays within TOTAL).
      {"A no pasa de TOTAL", "200", "0", {{"100", true}, {"50", false}}, {}, "0", false, "0",
       {"100", "50", "100", "0", "0", "0", "0", "100", "0", "0"}},
      // Exchange of 60 + 70 against A = 90: the credit pays 90, no cash back.
      {"cambio mayor que A", "135", "10", {{"100", true}, {"50", false}}, {"60", "70"}, "0", false, "0",
       {"90", "45", "90", "130", "0", "130", "0", "0", "90", "0"}},
      // R = 40 becomes the voucher: R 0.
      {"vale con R = 40", "40", "0", {{"40", true}}, {}, "0", true, "40",
       {"40", "0", "40", "0", "0", "0", "40", "0", "0", "0"}},
      // Voucher 50 and exchange 30 out of A = 100: 20 in cash, the credit pays the 30.
      {"vale y cambio", "100", "0", {{"100", true}}, {"30"}, "0", true, "50",
       {"100", "0", "100", "30", "0", "30", "50", "20", "30", "0"}},
      // Voucher 80 and exchange 30 out of A = 100: the credit pays what the voucher leaves, 20.
      {"vale y cambio por encima de A", "100", "0", {{"100", true}}, {"30"}, "0", true, "80",
       {"100", "0", "100", "30", "0", "30", "80", "0", "20", "0"}},
      // A typed discount of 30 on an exchange of 25,50 stops at 25,50: X = 0, DESCUENTO 100 %.
      {"descuento por encima del cambio", "100", "0", {{"100", true}}, {"25.50"}, "30", false, "0",
       {"100", "0", "100", "25.50", "25.50", "0", "0", "100", "0", "100"}},
      // 10 off an exchange of 30: X = 20, DESCUENTO = 1000 / 30 = 33,3333 %.
      {"descuento en el cambio", "100", "0", {{"100", true}}, {"30"}, "10", false, "0",
       {"100", "0", "100", "30", "10", "20", "0", "80", "20", "33.3333"}},
      // A negative discount typed counts as none.
      {"descuento negativo", "100", "0", {{"100", true}}, {"30"}, "-5", false, "0",
       {"100", "0", "100", "30", "0", "30", "0", "70", "30", "0"}},
      // No exchange rows: a typed discount counts for nothing.
      {"sin cambio", "100", "0", {{"100", true}}, {}, "10", false, "0",
       {"100", "0", "100", "0", "0", "0", "0", "100", "0", "0"}},
      // Sale discount 12,5 %: all = 43,34 × 0,875 = 37,9225 -> 37,92; back 33,33 × 0,875 = 29,16375
      // -> 29,16; kept 37,92 − 29,16 = 8,76.
      {"descuento de venta con centimos", "37.92", "12.5", {{"33.33", true}, {"10.01", false}}, {}, "0", false, "0",
       {"29.16", "8.76", "29.16", "0", "0", "0", "0", "29.16", "0", "0"}},
      // Three lines of 10 under 33,3333 %: the sale 30 -> 20,00001 -> 20,00; one back 6,666667 -> 6,67;
      // kept 20,00 − 6,67 = 13,33 (not 2 × 6,67).
      {"lo no devuelto cuadra con el total", "20", "33.3333", {{"10", true}, {"10", false}, {"10", false}}, {}, "0",
       false, "0", {"6.67", "13.33", "6.67", "0", "0", "0", "0", "6.67", "0", "0"}},
  };
  for (const Caso& c : casos) {
    TDatosAnulacion d;
    d.pagado = M(c.pagado);
    d.dtoVenta = M(c.dtoVenta);
    for (const auto& [total, devolver] : c.lineas) d.lineas.push_back({M(total), devolver});
    for (const char* t : c.aCambio) d.aCambio.push_back(M(t));
    d.dtoACambio = M(c.dtoACambio);
    d.vale = c.vale;
    d.importeVale = M(c.importeVale);
    const TImportesAnulacion i = Ventas::CalcularAnulacion(d);
    const std::array<Money, 10> obtenido = {i.devuelto, i.noDevuelto, i.aAbonar, i.totalACambio, i.dtoACambio,
                                            i.aCambio,  i.vale,       i.efectivo, i.pago,        i.descuento};
    const char* nombres[] = {"TOTAL", "NO_DEVUELTO", "A", "total cambio", "D", "X", "V", "R", "PAGO", "DESCUENTO"};
    for (size_t k = 0; k < obtenido.size(); ++k)
      EXPECT_EQ(obtenido[k], M(c.esperado[k])) << c.nombre << ": " << nombres[k] << " = "
                                               << obtenido[k].ToString(4).toStdString();
  }
}

TEST(AnulacionCalculos, RefusesVouchersThatAreNotPartOfTheCredit) {
  struct Refuso {
    bool vale;
    const char* importe;
    bool devolver;
    bool rechazado;
  };
  for (const Refuso& c : {Refuso{true, "100", true, false}, Refuso{true, "100.01", true, true},
                          Refuso{true, "0", true, true}, Refuso{true, "-5", true, true},
                          Refuso{false, "500", true, false}, Refuso{false, "0", false, true}}) {
    TDatosAnulacion d;
    d.pagado = M("100");
    d.lineas = {{M("100"), c.devolver}};
    d.vale = c.vale;
    d.importeVale = M(c.importe);
    EXPECT_EQ(Ventas::MotivoNoAnular(d, Ventas::CalcularAnulacion(d)).has_value(), c.rechazado)
        << c.vale << " " << c.importe << " " << c.devolver;
  }
}

TEST(AnulacionCalculos, MinusStopsAtOneUnit) {
  EXPECT_EQ(Ventas::UnidadesACambio(1, 1), 2);
  EXPECT_EQ(Ventas::UnidadesACambio(2, -1), 1);
  EXPECT_EQ(Ventas::UnidadesACambio(1, -1), 1);
}

}  // namespace
