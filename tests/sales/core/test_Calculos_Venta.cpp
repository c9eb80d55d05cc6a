// The sale's rules without a database: the line formula with a six-decimal discount, the
// sale's totals shared by its lines, the VAT of a line and the price of a product. Every
// expected figure is worked by hand from the formulas, rounded once.
#include <gtest/gtest.h>

#include <cstdlib>

#include "sales/core/Constantes.h"
#include "sales/core/Documento.h"
#include "sales/core/Iva.h"
#include "sales/core/Precio.h"
#include "sales/core/Ventas_Calculos.h"

namespace {

using namespace Ventas;

Money M(const char* s) { return Money::FromString(QString::fromLatin1(s)); }

TEST(CalculosVenta, ALineWithASixDecimalDiscountRoundsOnce) {
  struct Caso {
    qint64 unidades;
    const char* pvp;
    qint64 millonesimas;
    const char *iva, *total, *base, *cuota, *dto;
  };
  for (const Caso& c : std::vector<Caso>{
           // 134.44 × 81.0027 / 100 = 108.900030; 108.90 / 1.21 = 90.00
           {1, "134.44", 18997300, "21", "108.90", "90.00", "18.90", "25.54"},
           // 20.01 × 83.3333 / 100 = 16.674993…; 16.67 / 1.21 = 13.776… (the sale's 16.6667 % as
           // an invoice line keeps it)
           {1, "20.01", 16666700, "21", "16.67", "13.78", "2.89", "3.34"},
           // −20 × 99.99999 / 100 = −19.999998
           {1, "-20", 10, "21", "-20.00", "-16.53", "-3.47", "0.00"},
           // 2 × 0.05 × 55 / 100 = 0.055 -> 0.06 (halves to even); 0.06 / 1.1 = 0.0545…
           {2, "0.05", 45000000, "10", "0.06", "0.05", "0.01", "0.04"},
           // a VAT of −100 % leaves the base at the total
           {1, "10", 0, "-100", "10.00", "10.00", "0.00", "0.00"},
       }) {
    SCOPED_TRACE(c.pvp);
    EXPECT_EQ(ImportesLinea(c.unidades, M(c.pvp), TDescuento{c.millonesimas}, M(c.iva)),
              (TImportes{M(c.total), M(c.base), M(c.cuota), M(c.dto)}));
  }
  // 100 − 90.003 × 90 / 100 = 18.99730; 100 − 111.1111 × 90 / 100 = 0.000010
  EXPECT_EQ(TDescuento::Combinado(M("9.997"), M("10")).Texto(), "18.997300");
  EXPECT_EQ(TDescuento::Combinado(M("-11.1111"), M("10")).Texto(), "0.000010");
  // 100 − 83.3333 × 83.3333 / 100 = 30.55561111…
  EXPECT_EQ(TDescuento::Combinado(M("16.6667"), M("16.6667")).Texto(), "30.555611");
}

// A discounted sale shares its total out over its lines to the cent; the base is the sum of
// the shares' bases, so the invoice's base by rate adds up to the sale's.
TEST(CalculosVenta, ADiscountedSaleSharesItsTotalOutOverItsLines) {
  struct Linea {
    qint64 unidades;
    const char *pvp, *dto, *iva, *total, *base;
  };
  struct Esperado {
    const char *total, *base, *iva, *dtoImporte;
    std::vector<std::pair<const char*, const char*>> lineas;  // share and its base
    std::vector<const char*> descuentos;                       // of the invoice lines
  };
  struct Caso {
    const char* nombre;
    std::vector<Linea> lineas;
    const char* dto;
    Esperado e;
  };
  for (const Caso& c : std::vector<Caso>{
           // 231.00 × 0.9 = 207.90; shares 135.00 and 72.90; 135 / 1.21 = 111.570…, 72.90 / 1.1 =
           // 66.272…: base 177.84, VAT 23.43 at 21 % and 6.63 at 10 % (the base of the sum,
           // 197.61 × 0.9 = 177.849, would say 177.85 and no invoice line adds up to it).
           {"two VAT rates",
            {{1, "150", "0", "21", "150.00", "123.97"}, {1, "81", "0", "10", "81.00", "73.64"}},
            "10",
            {"207.90", "177.84", "30.06", "23.10", {{"135.00", "111.57"}, {"72.90", "66.27"}}, {"10.000000", "10.000000"}}},
           // 0.15 × 0.9 = 0.135 -> 0.14; shares of 0.045: 0.04 each and the two cents left to the
           // first two lines; bases 0.05 / 1.21 = 0.041… and 0.04 / 1.21 = 0.033…
           {"cents left over",
            {{1, "0.05", "0", "21", "0.05", "0.04"}, {1, "0.05", "0", "21", "0.05", "0.04"}, {1, "0.05", "0", "21", "0.05", "0.04"}},
            "10",
            {"0.14", "0.11", "0.03", "0.01", {{"0.05", "0.04"}, {"0.05", "0.04"}, {"0.04", "0.03"}},
             {"0.000000", "0.000000", "10.000000"}}},
           // A voucher compensated under the sale discount keeps its full value: 77.78 × 0.9 =
           // 70.002 -> 70.00; shares 90.00 and −19.998 -> −20.00; bases 74.38 and −16.53.
           {"voucher",
            {{1, "100", "0", "21", "100.00", "82.64"}, {1, "-20", "-11.1111", "21", "-22.22", "-18.36"}},
            "10",
            {"70.00", "57.85", "12.15", "7.78", {{"90.00", "74.38"}, {"-20.00", "-16.53"}}, {"10.000000", "0.000010"}}},
           // A line on offer under the sale discount: 121.00 × 0.9 = 108.90, its discount combined.
           {"offer",
            {{1, "134.44", "9.997", "21", "121.00", "100.00"}, {1, "110", "0", "10", "110.00", "100.00"}},
            "10",
            {"207.90", "180.00", "27.90", "23.10", {{"108.90", "90.00"}, {"99.00", "90.00"}}, {"18.997300", "10.000000"}}},
           // Without a sale discount each line keeps its own figures.
           {"no discount",
            {{3, "33.33", "10", "21", "89.99", "74.37"}, {1, "81", "0", "10", "81.00", "73.64"}},
            "0",
            {"170.99", "148.01", "22.98", "0.00", {{"89.99", "74.37"}, {"81.00", "73.64"}}, {"10.000000", "0.000000"}}},
       }) {
    SCOPED_TRACE(c.nombre);
    std::vector<TLineaVenta> v;
    qint64 id = 0;
    for (const Linea& l : c.lineas) {
      ASSERT_EQ(CalcularLinea(int(l.unidades), M(l.pvp), M(l.dto), M(l.iva)), (TImportesLinea{M(l.total), M(l.base)}));
      v.push_back({l.unidades, M(l.pvp), M(l.dto), M(l.iva), M(l.total), M(l.base), ++id});
    }
    const TDesgloseVenta d = DesglosarVenta(v, M(c.dto));
    EXPECT_EQ(d.total, M(c.e.total));
    EXPECT_EQ(d.base, M(c.e.base));
    EXPECT_EQ(d.iva, M(c.e.iva));
    EXPECT_EQ(d.dtoImporte, M(c.e.dtoImporte));
    ASSERT_EQ(d.lineas.size(), c.e.lineas.size());
    for (size_t i = 0; i < d.lineas.size(); ++i) {
      EXPECT_EQ(d.lineas[i].importes.total, M(c.e.lineas[i].first)) << i;
      EXPECT_EQ(d.lineas[i].importes.base, M(c.e.lineas[i].second)) << i;
      EXPECT_EQ(d.lineas[i].dto.Texto(), c.e.descuentos[i]) << i;
      // The invoice line's discount gives the share by the line formula.
      EXPECT_EQ(ImportesLinea(v[i].unidades, v[i].pvp, d.lineas[i].dto, v[i].iva), d.lineas[i].importes) << i;
    }
  }
}

// Over many sales the shares always add up to the total the customer pays, each within a
// cent of its exact value, and each invoice line's discount gives its share.
TEST(CalculosVenta, SharesAlwaysAddUpToTheSaleTotal) {
  const char* descuentos[] = {"10", "16.6667", "8.3333", "24.9962", "5.2632", "33.3333"};
  const char* ivas[] = {"21", "10", "4"};
  for (int n = 1; n <= 400; ++n) {
    std::vector<TLineaVenta> v;
    Money suma;
    for (int i = 0; i < 1 + n % 5; ++i) {
      const Money pvp = Money::FromRaw(qint64((n * 7919 + i * 104729) % 50000 + 1) * 100);
      const Money iva = M(ivas[(n + i) % 3]);
      const int unidades = 1 + (n + i) % 3;
      const TImportesLinea l = CalcularLinea(unidades, pvp, Money(), iva);
      v.push_back({unidades, pvp, Money(), iva, l.total, l.base, i + 1});
      suma += l.total;
    }
    const Money dto = M(descuentos[n % 6]);
    const TDesgloseVenta d = DesglosarVenta(v, dto);
    SCOPED_TRACE(n);
    Money total, base;
    for (size_t i = 0; i < v.size(); ++i) {
      const Money exacto = v[i].total * (Money(100) - dto) / 100;
      EXPECT_LE(std::llabs((d.lineas[i].importes.total - exacto).Raw()), 100) << "within a cent";
      EXPECT_EQ(ImportesLinea(v[i].unidades, v[i].pvp, d.lineas[i].dto, v[i].iva).total, d.lineas[i].importes.total);
      total += d.lineas[i].importes.total;
      base += d.lineas[i].importes.base;
    }
    EXPECT_EQ(total, Money::MulDiv(suma, Money(100) - dto, Money(100)));
    EXPECT_EQ(d.total, total);
    EXPECT_EQ(d.base, base);
  }
}

TEST(CalculosVenta, TheVatOfALineComesFromTheMostSpecificSourceOrTheInvoicingType) {
  const TIva tipo{M("10"), M("1.4")}, producto{M("4"), M("0.5")}, subgrupo{M("21"), M("5.2")}, grupo{M("0"), M("0")};
  struct Caso {
    const char* nombre;
    bool porTipo;
    TFuentesIva f;
    std::optional<TIva> esperado;
  };
  for (const Caso& c : std::vector<Caso>{
           {"product first", false, {tipo, producto, subgrupo, grupo}, producto},
           {"then its category", false, {tipo, {}, subgrupo, grupo}, subgrupo},
           {"then its group", false, {{}, {}, {}, grupo}, grupo},
           {"nothing known keeps the line's", false, {tipo, {}, {}, {}}, std::nullopt},
           {"the invoicing type rules", true, {tipo, producto, subgrupo, grupo}, tipo},
           {"and without one nothing changes", true, {{}, producto, subgrupo, grupo}, std::nullopt},
       }) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(IvaLinea(c.porTipo, c.f), c.esperado);
  }
  // A price at the product's 21 % moved to 10 %: 99.99 × 110 / 121 = 90.9 -> 90.90; unchanged
  // at the same rate.
  EXPECT_EQ(PrecioEnIvaLinea(M("99.99"), M("21"), M("10")), M("90.90"));
  EXPECT_EQ(PrecioEnIvaLinea(M("99.99"), M("21"), M("21")), M("99.99"));
}

// A closed, invoiced or paid sale is not deleted, and the first reason is the one given.
TEST(CalculosVenta, ASaleIsDeletedOnlyWhenOpenUninvoicedAndUnpaid) {
  const QString cerrada = QString::fromUtf8("La Venta está Cerrada, debe abrirla antes de poder eliminarla");
  const QString facturada = QString::fromUtf8("Esta Venta está Facturada, puede Anularla\n"
                                              "o bien debe eliminar su Factura para poder borrar la Venta.");
  const QString cobrada = QString::fromUtf8("Esta Venta tiene Cobros o un importe A Cuenta, puede Anularla\n"
                                            "para deshacerla, pero no eliminarla.");
  struct Caso {
    TEstadoBorrado e;
    std::optional<QString> motivo;
  };
  for (const Caso& c : std::vector<Caso>{
           {{false, {}, false}, std::nullopt},
           {{true, QStringLiteral("F-001"), true}, cerrada},
           {{false, QStringLiteral("F-001"), true}, facturada},
           {{false, {}, true}, cobrada},
       }) {
    EXPECT_EQ(MotivoNoBorrar(c.e), c.motivo);
  }
}

// An amount as typed in Spain: points group thousands, the comma is the decimal one, and a
// point typed as a comma (the keypad's) reads the same; nothing else passes for an amount.
TEST(CalculosVenta, AnAmountReadsAsTypedInSpain) {
  const struct {
    const char* texto;
    std::optional<const char*> importe;
  } casos[] = {
      {"1.234,56", "1234.56"}, {"1,234,56", "1234.56"}, {"1234,56", "1234.56"}, {"1234.5", "1234.5"},
      {"1.234", "1234"},       {"1,234", "1234"},       {"1.234.567,8", "1234567.8"}, {"-1.234,56", "-1234.56"},
      {"12", "12"},            {"12,", "12"},           {"0,05", "0.05"},         {" 99,90 €", "99.9"},
      {"", std::nullopt},      {",", std::nullopt},     {"1.2.3", std::nullopt},  {"12.34.5", std::nullopt},
      {"1.2345", std::nullopt}, {"1,234.5678", std::nullopt}, {"0.125", std::nullopt}, {"12a", std::nullopt},
      {"1..2", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    const std::optional<Money> m = LeerImporte(QString::fromUtf8(c.texto));
    ASSERT_EQ(m.has_value(), c.importe.has_value());
    if (m) {
      EXPECT_EQ(*m, M(*c.importe));
    }
  }
}

}  // namespace
