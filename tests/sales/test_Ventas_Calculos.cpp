// The arithmetic of a sale over the cases the counter meets: rounding of lines and totals,
// offers, "N + 1", vouchers under a sale discount, the glasses adjustment, the VAT move and
// the customer display.
#include <gtest/gtest.h>

#include "sales/core/Ventas_Calculos.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE
inline void PrintTo(const Money& m, std::ostream* os) { *os << m.ToString(4).toStdString(); }
namespace Ventas {
inline void PrintTo(const TImportesLinea& l, std::ostream* os) {
  *os << l.total.ToString(4).toStdString() << " / " << l.base.ToString(4).toStdString();
}
inline void PrintTo(const TTotalesVenta& t, std::ostream* os) {
  *os << t.base.ToString(4).toStdString() << " / " << t.total.ToString(4).toStdString() << " / "
      << t.iva.ToString(4).toStdString() << " / " << t.dtoImporte.ToString(4).toStdString();
}
}  // namespace Ventas

namespace {

using namespace Ventas;

Money M(const char* s) { return Money::FromString(QString::fromLatin1(s)); }

TEST(VentasCalculos, LinesAndTotalsRoundToCents) {
  struct Caso {
    int unidades;
    const char *pvp, *dto, *iva, *total, *base;
  };
  for (const Caso& c : std::vector<Caso>{
           {3, "33.33", "10", "21", "89.99", "74.37"},     // 89.991 and 74.372…
           {1, "100", "20", "21", "80.00", "66.12"},        // an offer as a discount
           {1, "100", "33.3300", "21", "66.67", "55.10"},
           {1, "-20", "-11.1111", "21", "-22.22", "-18.36"},  // a voucher compensated under 10 %
           {2, "10.005", "0", "0", "20.01", "20.01"},
           {1, "50", "100", "21", "0.00", "0.00"},          // the gift of "N + 1"
       }) {
    SCOPED_TRACE(c.pvp);
    EXPECT_EQ(CalcularLinea(c.unidades, M(c.pvp), M(c.dto), M(c.iva)), (TImportesLinea{M(c.total), M(c.base)}));
  }
  struct CasoTotal {
    const char *sumaBase, *sumaTotal, *dto, *base, *total, *iva, *dtoImporte;
  };
  for (const CasoTotal& c : std::vector<CasoTotal>{
           {"82.64", "100", "10", "74.38", "90.00", "15.62", "10.00"},  // 74.376 to even
           {"82.64", "100", "100", "0", "0", "0", "100.00"},            // everything discounted
           {"82.64", "100", "0", "82.64", "100", "17.36", "0"},
           {"64.28", "77.78", "10", "57.85", "70.00", "12.15", "7.78"},  // 100.00 less a compensated 20.00 voucher
           {"57.85", "77.78", "10", "52.06", "70.00", "17.94", "7.78"},  // 52.065 to even
       }) {
    SCOPED_TRACE(c.dto);
    EXPECT_EQ(CalcularTotales(M(c.sumaBase), M(c.sumaTotal), M(c.dto)),
              (TTotalesVenta{M(c.base), M(c.total), M(c.iva), M(c.dtoImporte)}));
  }
  EXPECT_EQ(CalcularPagos(M("90"), M("20"), M("15.50"), M("10")), (TPagosVenta{M("45.50"), M("44.50")}));
}

TEST(VentasCalculos, OffersPromotionsAndVouchers) {
  EXPECT_EQ(DescuentoOferta(M("100"), M("80")), M("20"));
  EXPECT_EQ(DescuentoOferta(M("100"), M("66.67")), M("33.33"));
  EXPECT_EQ(DescuentoOferta(M("0"), M("66.67")), std::nullopt) << "no division by zero";
  const QDate hoy(2026, 6, 15);
  struct Periodo {
    QDate desde, hasta;
    bool vigente;
  };
  for (const Periodo& p : std::vector<Periodo>{{{}, {}, true},
                                              {QDate(2026, 6, 1), QDate(2026, 6, 15), true},
                                              {QDate(2026, 7, 1), {}, false},  // starting next month
                                              {{}, QDate(2026, 6, 14), false},
                                              {QDate(2026, 6, 15), {}, true}}) {
    SCOPED_TRACE(p.desde.toString().toStdString());
    EXPECT_EQ(OfertaVigente(p.desde, p.hasta, hoy), p.vigente);
  }
  // N = 2: a customer with nothing before is told 2, then 1, and the third unit is the gift;
  // units bought earlier in the period count too.
  EXPECT_EQ(PromocionN1(2, 0, 0), (TPromocionN1{false, 2}));
  EXPECT_EQ(PromocionN1(2, 0, 1), (TPromocionN1{false, 1}));
  EXPECT_EQ(PromocionN1(2, 0, 2), (TPromocionN1{true, 0}));
  EXPECT_EQ(PromocionN1(2, 2, 0), (TPromocionN1{true, 0}));
  EXPECT_EQ(PromocionN1(2, 1, 0), (TPromocionN1{false, 1}));
  EXPECT_EQ(MensajePromocionN1(2, {false, 2}), "Este producto esta en promoción, le faltan 2 para regalarle un producto.");
  EXPECT_EQ(MensajePromocionN1(2, {true, 0}), "Este producto está en promoción.\nPromoción: 2 + 1");

  EXPECT_EQ(PrecioValePorcentaje(M("10"), M("150")), M("-15.00"));
  EXPECT_EQ(DescuentoCompensadoVale(M("10")), M("-11.1111"));
  EXPECT_EQ(DescuentoCompensadoVale(M("100")), M("0"));
  EXPECT_EQ(DescuentoCompensadoVale(M("0")), M("0"));
  // The -20.00 voucher under 10 %: the sale comes to 70.00, not 72.00.
  const TImportesLinea producto = CalcularLinea(1, M("100"), M("0"), M("21"));
  const TImportesLinea vale = CalcularLinea(1, M("-20"), DescuentoCompensadoVale(M("10")), M("21"));
  EXPECT_EQ(CalcularTotales(producto.base + vale.base, producto.total + vale.total, M("10")).total, M("70.00"));
  const TImportesLinea sinCompensar = CalcularLinea(1, M("-20"), M("0"), M("21"));
  EXPECT_EQ(CalcularTotales(producto.base + sinCompensar.base, producto.total + sinCompensar.total, M("10")).total,
            M("72.00"));

  // 300 over 150 / 100 / 100: 128.571… and 85.714…; over 230 / 60 / 60: 197.142… and 51.428…
  EXPECT_EQ(RepartirPrecioGafas(M("300"), {M("150"), M("100"), M("100")}),
            (std::vector<Money>{M("128.57"), M("85.71"), M("85.71")}));
  EXPECT_EQ(RepartirPrecioGafas(M("300"), {M("230"), M("60"), M("60")}),
            (std::vector<Money>{M("197.14"), M("51.43"), M("51.43")}));
  // 0.05 over two equal lines: 0.025 each, halves to the even cent.
  EXPECT_EQ(RepartirPrecioGafas(M("0.05"), {M("10"), M("10")}), (std::vector<Money>{M("0.02"), M("0.02")}));
  EXPECT_EQ(RepartirPrecioGafas(M("300"), {M("0"), M("0")}), std::nullopt);
  EXPECT_EQ(MoverIva(M("121"), M("21"), M("10")), M("110.00"));
  EXPECT_EQ(MoverIva(M("99.99"), M("21"), M("10")), M("90.90"));  // 82.64 × 110 / 100
}

// Round half to even of num / den (den > 0), on plain integers: the reference the sweeps
// compare with, kept apart from the code under test.
__int128 Redondear(__int128 num, __int128 den) {
  const bool negativo = num < 0;
  if (negativo) num = -num;
  __int128 q = num / den;
  const __int128 r = num % den;
  if (2 * r > den || (2 * r == den && q % 2 == 1)) ++q;
  return negativo ? -q : q;
}

Money Centimos(__int128 c) { return Money::FromRaw(qint64(c) * 100); }

// Each figure rounds once, where its formula says so. Every expected figure is the exact
// value of the formula rounded to cents by hand; rounding each step to cents gave the figure
// in the comment.
TEST(VentasCalculos, EachFormulaRoundsOnce) {
  struct Linea {
    int unidades;
    const char *pvp, *dto, *iva, *total, *base;
  };
  for (const Linea& c : std::vector<Linea>{
           // 50.01 × 83.3333 / 100 = 41.674983…; 41.67 × 100 / 121 = 34.438… (steps: 41.68)
           {1, "50.01", "16.6667", "21", "41.67", "34.44"},
           // 0.18 × 91.6667 / 100 = 0.16500006; 0.17 / 1.21 = 0.1404… (steps: 0.16, 0.13)
           {1, "0.18", "8.3333", "21", "0.17", "0.14"},
           // 3 × 168.75 × 94.7368 / 100 = 479.60505; 479.61 / 1.21 = 396.371… (steps: 479.60)
           {3, "168.75", "5.2632", "21", "479.61", "396.37"},
       }) {
    SCOPED_TRACE(c.pvp);
    EXPECT_EQ(CalcularLinea(c.unidades, M(c.pvp), M(c.dto), M(c.iva)), (TImportesLinea{M(c.total), M(c.base)}));
  }
  struct Total {
    const char *sumaBase, *sumaTotal, *dto, *base, *total, *iva, *dtoImporte;
  };
  for (const Total& c : std::vector<Total>{
           // 83.3333 × 50.01 / 100 = 41.674983… (steps: 41.68); 83.3333 × 41.33 / 100 = 34.4416…
           {"41.33", "50.01", "16.6667", "34.44", "41.67", "7.23", "8.34"},
           // 91.6667 × 0.18 / 100 = 0.16500006 (steps: 0.16); 91.6667 × 0.15 / 100 = 0.1375…
           {"0.15", "0.18", "8.3333", "0.14", "0.17", "0.03", "0.01"},
           // 94.7368 × 506.25 / 100 = 479.60505 (steps: 479.60); 94.7368 × 418.39 / 100 = 396.369…
           {"418.39", "506.25", "5.2632", "396.37", "479.61", "83.24", "26.64"},
           // 75.0038 × 0.06 / 100 = 0.04500228 (steps: 0.04); 75.0038 × 0.05 / 100 = 0.0375…
           {"0.05", "0.06", "24.9962", "0.04", "0.05", "0.01", "0.01"},
       }) {
    SCOPED_TRACE(c.sumaTotal);
    EXPECT_EQ(CalcularTotales(M(c.sumaBase), M(c.sumaTotal), M(c.dto)),
              (TTotalesVenta{M(c.base), M(c.total), M(c.iva), M(c.dtoImporte)}));
  }
  struct Iva {
    const char *pvp, *desde, *hasta, *esperado;
  };
  for (const Iva& c : std::vector<Iva>{
           {"99.99", "21", "4", "85.94"},      // 99.99 × 104 / 121 = 85.9428… (steps: 85.95)
           {"1250", "21", "10", "1136.36"},    // 1250 × 110 / 121 = 1136.3636… (steps: 1136.37)
           {"1000", "21", "4", "859.50"},      // 859.5041… (steps: 859.51)
           {"10", "21", "10", "9.09"},         // 9.0909…
           {"55.55", "10", "21", "61.10"},     // 55.55 × 121 / 110 = 61.105 exactly: half to even
       }) {
    SCOPED_TRACE(c.pvp);
    EXPECT_EQ(MoverIva(M(c.pvp), M(c.desde), M(c.hasta)), M(c.esperado));
  }
}

// The VAT move 21 % -> 10 % and 21 % -> 4 % over every price from 0.01 to 1000.00: each is
// the price × (100 + to) / 121 rounded once to cents.
TEST(VentasCalculos, VatMoveSweepRoundsOnce) {
  for (int hasta : {10, 4}) {
    int distintos = 0;
    for (qint64 c = 1; c <= 100000; ++c) {
      const Money esperado = Centimos(Redondear(__int128(c) * (100 + hasta), 121));
      if (MoverIva(Centimos(c), Money(21), Money(hasta)) != esperado && ++distintos <= 5)
        ADD_FAILURE() << "21 -> " << hasta << " " << Centimos(c).ToString(2).toStdString() << ": "
                      << MoverIva(Centimos(c), Money(21), Money(hasta)).ToString(2).toStdString() << ", should be "
                      << esperado.ToString(2).toStdString();
    }
    EXPECT_EQ(distintos, 0) << "21 -> " << hasta;
  }
}

// The sale total and base under four-decimal discounts over every sum from 0.01 to 3000.00:
// (100 − discount) × sum / 100 rounded once to cents.
TEST(VentasCalculos, SaleDiscountSweepRoundsOnce) {
  for (const char* d : {"16.6667", "8.3333", "24.9962", "5.2632"}) {
    const qint64 dto = M(d).Raw();  // in 1/10000 of a percent point
    int distintos = 0;
    for (qint64 c = 1; c <= 300000; ++c) {
      const Money esperado = Centimos(Redondear(__int128(c) * (1000000 - dto), 1000000));
      const TTotalesVenta t = CalcularTotales(Centimos(c), Centimos(c), M(d));
      if ((t.total != esperado || t.base != esperado || t.dtoImporte != Centimos(c) - esperado) && ++distintos <= 5)
        ADD_FAILURE() << d << " % of " << Centimos(c).ToString(2).toStdString() << ": "
                      << t.total.ToString(2).toStdString() << ", should be " << esperado.ToString(2).toStdString();
    }
    EXPECT_EQ(distintos, 0) << d;
  }
  EXPECT_EQ(CalcularTotales(M("0"), M("50.01"), M("16.6667")).total, M("41.67"));
}

TEST(VentasCalculos, ConceptNamesAndDisplay) {
  EXPECT_EQ(ConceptoAutomatico(4, {"RB-2140", "Estuche"}), QString("Otros RB-2140, Estuche"));
  EXPECT_EQ(ConceptoAutomatico(6, {}), QString("Venta Directa"));
  EXPECT_EQ(ConceptoAutomatico(3, {"X"}), QString("Audífonos X"));
  EXPECT_EQ(ConceptoAutomatico(5, {"X"}), QString("Reparaciones X"));
  for (int t : {1, 2, 7}) EXPECT_EQ(ConceptoAutomatico(t, {"X"}), std::nullopt) << t;

  EXPECT_EQ(NombreProducto(2, "Orma 1.5", "Indo", "Marca", 0, 0, 0), "Orma 1.5 || Indo");
  EXPECT_EQ(NombreProducto(1, "Aviator", "Luxe", "Ray", 0, 22.5, 21), "Luxe || Ray || Aviator || H.LD : 22.5 mm. || H.LI : 21 mm.");
  EXPECT_EQ(NombreProducto(2, "Orma", "Indo", "", 18, 0, 0), "Orma || Indo || H : 18 mm.");
  EXPECT_EQ(LineaFactura(1, 0, "Gafa", "Texto", "Nombre"), "Gafa");
  EXPECT_EQ(LineaFactura(0, 1, "Gafa", "Texto", "Nombre"), "Texto");
  EXPECT_EQ(LineaFactura(0, 0, "Gafa", "Texto", "Nombre"), "Nombre");
  EXPECT_EQ(PvpTotal(3, M("33.33")), M("99.99"));

  EXPECT_EQ(FormatoMiles(M("1234.5"), '.', ','), "1.234,50");
  EXPECT_EQ(FormatoMiles(M("-1234567.125"), '.', ','), "-1.234.567,12");
  EXPECT_EQ(FormatoMiles(M("12"), ',', '.'), "12.00");
  const QByteArray esperado = QByteArray("\x0c") + "Optica del Centro Ma" + "\n\r" + "Importe: 1.234,50 Eu";
  EXPECT_EQ(TextoVisor("Optica del Centro Mayor", "Importe: ", M("1234.5"), '.', ','), esperado);
}

}  // namespace
