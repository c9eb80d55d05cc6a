// An invoice made from a sale equals the sale, line by line, by VAT rate and in total,
// whichever way it is made: the database's VTA_Facturar (the sale's "Facturar" and batch
// invoicing) or the invoice window, which takes VTA_LineasAFacturar's lines and works each
// with the line formula.
#include <map>

#include "sales/core/Ventas_Calculos.h"
#include "tests/sales/core/VentaPrueba.h"

namespace {

class Facturacion : public TVentaPrueba {
 protected:
  struct TLineaFactura {
    qint64 vpr;
    qint64 unidades;
    Money pvp, iva;
    QString dto;
    Ventas::TImportes importes;
  };
  std::vector<TLineaFactura> LineasAFacturar(qint64 venta) {
    std::vector<TLineaFactura> v;
    QSqlQuery q = s.bd.Ejecutar("SELECT VPR_ID, UNIDADES, PVP_CON_IMPUESTOS, IVA, CAST(DTO AS VARCHAR(30)), IMPORTE_TOTAL, "
                                "IMPORTE_BASE, IMPORTE_IVA, IMPORTE_DTO FROM VTA_LineasAFacturar(?)",
                                {venta});
    while (q.next())
      v.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), VariantAMoneda(q.value(2)), VariantAMoneda(q.value(3)),
                   q.value(4).toString(),
                   {VariantAMoneda(q.value(5)), VariantAMoneda(q.value(6)), VariantAMoneda(q.value(7)), VariantAMoneda(q.value(8))}});
    return v;
  }
  qint64 Facturar(qint64 venta) {
    return Valor("SELECT FAC_ID FROM \"VTA_Facturar\"(?, NULL, NULL)", {venta}).toLongLong();
  }
  // Base and VAT by rate, as "rate: base VAT" sorted by rate.
  static QString PorTipo(const std::map<Money, std::pair<Money, Money>>& m) {
    QStringList r;
    for (const auto& [iva, bc] : m) r << iva.ToString(2) + ": " + bc.first.ToString(2) + " " + bc.second.ToString(2);
    return r.join(" | ");
  }
};

// Worked by hand for the first case: 150.00 at 21 % and 81.00 at 10 %, 10 % off the sale:
// total 231.00 × 0.9 = 207.90, the lines' shares 135.00 and 72.90, bases 135.00 / 1.21 =
// 111.570… -> 111.57 and 72.90 / 1.1 = 66.272… -> 66.27: base 177.84, VAT 30.06 (23.43 at 21 %,
// 6.63 at 10 %). The other cases: cents left to the largest fractions, a compensated voucher,
// four-decimal discounts on sale and line, no discount.
TEST_F(Facturacion, TheInvoiceOfASaleEqualsTheSaleWhicheverWayItIsMade) {
  struct Caso {
    const char* nombre;
    std::vector<TLinea> lineas;
    const char* dto;
    const char *total, *base, *porTipo;  // by hand where given
  };
  for (const Caso& c : std::vector<Caso>{
           {"two VAT rates", {{1, "150", "0", "21"}, {1, "81", "0", "10"}}, "10", "207.90", "177.84",
            "10.00: 66.27 6.63 | 21.00: 111.57 23.43"},
           {"cents left over", {{1, "0.05", "0", "21"}, {1, "0.05", "0", "21"}, {1, "0.05", "0", "21"}}, "10", "0.14", "0.11",
            "21.00: 0.11 0.03"},
           {"voucher", {{1, "100", "0", "21"}, {1, "-20", "-11.1111", "21"}}, "10", "70.00", "57.85", "21.00: 57.85 12.15"},
           {"four decimals", {{3, "33.33", "8.3333", "21"}, {2, "50.01", "0", "10"}, {1, "19.99", "5.2632", "4"}}, "16.6667",
            nullptr, nullptr, nullptr},
           {"many lines", {{1, "12.35", "0", "21"}, {2, "7.77", "0", "21"}, {1, "0.99", "0", "10"}, {5, "3.33", "0", "4"},
                           {1, "101.01", "12.5", "21"}}, "24.9962", nullptr, nullptr, nullptr},
           {"no discount", {{3, "33.33", "10", "21"}, {1, "81", "0", "10"}}, "0", "170.99", "148.01",
            "10.00: 73.64 7.36 | 21.00: 74.37 15.62"},
       }) {
    SCOPED_TRACE(c.nombre);
    static qint64 siguiente = 100;
    const qint64 venta = ++siguiente;
    const Ventas::TDesgloseVenta d = VentaGuardada(venta, c.lineas, c.dto);
    if (c.total) {
      EXPECT_EQ(T(d.total), c.total);
      EXPECT_EQ(T(d.base), c.base);
    }
    std::map<Money, std::pair<Money, Money>> porTipoVenta;
    for (size_t i = 0; i < c.lineas.size(); ++i) {
      auto& bc = porTipoVenta[M(c.lineas[i].iva)];
      bc.first += d.lineas[i].importes.base;
      bc.second += d.lineas[i].importes.iva;
    }
    if (c.porTipo) {
      EXPECT_EQ(PorTipo(porTipoVenta), c.porTipo);
    }

    // The invoice window's way: each line from VTA_LineasAFacturar through the line formula.
    const std::vector<TLineaFactura> lineas = LineasAFacturar(venta);
    ASSERT_EQ(lineas.size(), c.lineas.size());
    for (size_t i = 0; i < lineas.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(lineas[i].importes, d.lineas[i].importes);
      EXPECT_EQ(lineas[i].dto, d.lineas[i].dto.Texto());
      const qint64 m = std::llround(lineas[i].dto.toDouble() * 1e6);
      EXPECT_EQ(Ventas::ImportesLinea(lineas[i].unidades, lineas[i].pvp, Ventas::TDescuento{m}, lineas[i].iva),
                d.lineas[i].importes);
    }

    // The database's way: the stored invoice, its lines and totals.
    const qint64 factura = Facturar(venta);
    ASSERT_GT(factura, 0);
    EXPECT_EQ(Valor("SELECT CAST(FAC_IMPORTE_TOTAL AS VARCHAR(20)) || ' ' || CAST(CAST(FAC_IMPORTE_BASE AS NUMERIC(15,2)) "
                    "AS VARCHAR(20)) || ' ' || CAST(CAST(FAC_IMPORTE_IVA AS NUMERIC(15,2)) AS VARCHAR(20)) FROM VT_FACTURA "
                    "WHERE FAC_ID = ?", {factura}).toString(),
              T(d.total) + " " + T(d.base) + " " + T(d.iva));
    EXPECT_EQ(Valor("SELECT CAST(VTA_IMPORTE_TOTAL AS VARCHAR(20)) || ' ' || CAST(VTA_IMPORTE_BASE AS VARCHAR(20)) "
                    "FROM VT_VENTAS WHERE ID = ?", {venta}).toString(),
              T(d.total) + " " + T(d.base));
    std::map<Money, std::pair<Money, Money>> porTipoFactura;
    QSqlQuery q = s.bd.Ejecutar("SELECT FLI_IVA, FLI_IMPORTE_BASE, FLI_IMPORTE_IVA, FLI_IMPORTE_TOTAL FROM VT_FAC_LINEA "
                                "WHERE FLI_FAC_ID = ? ORDER BY FLI_VPR_ID", {factura});
    size_t i = 0;
    while (q.next()) {
      ASSERT_LT(i, d.lineas.size());
      EXPECT_EQ(VariantAMoneda(q.value(3)), d.lineas[i].importes.total) << i;
      EXPECT_EQ(VariantAMoneda(q.value(1)), d.lineas[i].importes.base) << i;
      auto& bc = porTipoFactura[VariantAMoneda(q.value(0))];
      bc.first += VariantAMoneda(q.value(1));
      bc.second += VariantAMoneda(q.value(2));
      ++i;
    }
    EXPECT_EQ(i, d.lineas.size());
    EXPECT_EQ(PorTipo(porTipoFactura), PorTipo(porTipoVenta));
  }
}

}  // namespace
