// The price of a product added to a sale, read from the database as the sale reads it and
// priced by each rule, with the notices and questions the window is to show and ask.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <ostream>

#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "sales/core/Precio.h"
#include "tests/sales/core/VentaPrueba.h"

// Prices products through the same steps as a sale: read the product from the database, build a
// context of customer, sale total and units, and apply the rule. The fixture enters one product
// for each situation, with ids 1001 to 1016, and dates its offers relative to today so that they
// do not go stale. One test runs a table over the pricing rules, another checks that a reader kept
// open sees later changes, and the last checks how earlier purchases count towards a gift. The two
// printers first defined make failed comparisons readable.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace Ventas {
// GoogleTest finds a PrintTo by the namespace of its argument, so this one must live beside
// TMensajePrecio, just as the one above must live in Qt's namespace.
inline void PrintTo(const TMensajePrecio& m, std::ostream* os) {
  *os << (m.tipo == TMensajePrecio::Aviso ? "aviso " : "pregunta ") << '"' << m.texto.toStdString() << '"';
}
}  // namespace Ventas

namespace {

using Ventas::TMensajePrecio;

class PrecioProducto : public TVentaPrueba {
 protected:
  void SetUp() override {
    TVentaPrueba::SetUp();
    // A fatal failure in the base's SetUp returns from that function alone; without this check the
    // inserts below would run against a database that may not be ready.
    if (HasFatalFailure()) return;
    const QDate hoy = QDate::currentDate();
    Producto(1001, Ventas::kGrupoOtros, kCategoriaOtros, "Estuche", "30");
    Producto(1002, Ventas::kGrupoOtros, kCategoriaOtros, "Funda en oferta", "100");
    // With neither a first nor a last day, the offer applies at once.
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_OFERTA_PVP = 80 WHERE ID = 1002");
    Producto(1003, Ventas::kGrupoOtros, kCategoriaOtros, "Funda a 66,67", "100");
    // Makes the discount need both decimals, where the offer of 80 gives a round 20.
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_OFERTA_PVP = 66.67 WHERE ID = 1003");
    // An offer from last month with no last day goes on; one from next month has not begun.
    Producto(1004, Ventas::kGrupoOtros, kCategoriaOtros, "Oferta abierta", "100");
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_OFERTA_PVP = 80, PRD_OFERTA_DESDE = ? WHERE ID = 1004", {hoy.addMonths(-1)});
    Producto(1008, Ventas::kGrupoOtros, kCategoriaOtros, "Oferta futura", "100");
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_OFERTA_PVP = 80, PRD_OFERTA_DESDE = ? WHERE ID = 1008", {hoy.addMonths(1)});
    // An offer that ended yesterday does not.
    Producto(1005, Ventas::kGrupoOtros, kCategoriaOtros, "Oferta pasada", "100");
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_OFERTA_PVP = 80, PRD_OFERTA_DESDE = ?, PRD_OFERTA_HASTA = ? WHERE ID = 1005",
                  {hoy.addMonths(-1), hoy.addDays(-1)});
    // "2 + 1" this month.
    Producto(1006, Ventas::kGrupoOtros, kCategoriaOtros, "Líquido 2 + 1", "12");
    // The 2 is how many units must be bought before the next is free. The test of earlier
    // purchases also relies on this period, as units are counted within it.
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_PROMOCION_GENERO = 2, PRD_OFERTA_DESDE = ?, PRD_OFERTA_HASTA = ? WHERE ID = 1006",
                  {hoy.addDays(-10), hoy.addDays(10)});
    // The customer's price list: its price, no offer.
    Producto(1007, Ventas::kGrupoOtros, kCategoriaOtros, "Funda de tarifa", "100");
    // The offer is there to be ignored: with price list 7 the product must cost 95 with no
    // discount, although 80 would be cheaper.
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_OFERTA_PVP = 80 WHERE ID = 1007");
    s.bd.Ejecutar("INSERT INTO PR_TARIFAS (TAR_ID, TAR_TARIFA) VALUES (7, 'Mayorista')");
    s.bd.Ejecutar("INSERT INTO PR_PRECIOS (PVP_ID, PVP_TAR_ID, PVP_PRD_ID, PVP_PVP) VALUES (1, 7, 1007, 95)");
    // Vouchers.
    Producto(1011, Ventas::kGrupoVales, Ventas::kSubgrupoValeVenta, "Vale usado", "-20");
    // The voucher belongs to the sale's own customer, so its earlier use is the one reason left to
    // reject it.
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_PROM_UN_SOLO_USO = 1, PRD_PROM_CLI_ID = ? WHERE ID = 1011", {kCliente});
    VentaGuardada(90, {}, "0");
    // This line in sale 90 is what makes the voucher count as used.
    s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_UNIDADES) VALUES (901, ?, 90, 1011, 1)",
                  {optica});
    Producto(1012, Ventas::kGrupoVales, Ventas::kSubgrupoValeVenta, "Vale caducado", "-20");
    // Expired yesterday but issued to the right customer, so the expiry question comes alone.
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_PROM_VALIDEZ = ?, PRD_PROM_CLI_ID = ? WHERE ID = 1012", {hoy.addDays(-1), kCliente});
    Producto(1013, Ventas::kGrupoVales, Ventas::kSubgrupoValeVenta, "Vale de Joan", "-20");
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_PROM_CLI_ID = ? WHERE ID = 1013", {kOtroCliente});
    // No customer is set, and the voucher is then treated as someone else's: the question names
    // "(Venta Directa)" in place of a person.
    Producto(1014, Ventas::kGrupoVales, Ventas::kSubgrupoValeVenta, "Vale sin cliente", "-20");
    Producto(1015, Ventas::kGrupoVales, Ventas::kSubgrupoValePorcentaje, "Vale 10 %", "0");
    // Its own price is 0; the amount comes from the sale's total when it is priced.
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_PROM_PORCENTAJE_FIJO = 10, PRD_PROM_CLI_ID = ? WHERE ID = 1015", {kCliente});
    Producto(1016, Ventas::kGrupoOtros, kCategoriaOtros, "Oculto", "10");
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_OCULTO = 1 WHERE ID = 1016");
  }
  // Looks the connection up by name at each call and, because of the false, does not open it if
  // closed.
  QSqlDatabase Cn() { return QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion), false); }
  // `enVenta` is the number of units already in the sale being made, and `total` is the sale's
  // amount, which the percentage voucher needs.
  Ventas::TContextoPrecio Contexto(int enVenta = 0, const char* total = "0") {
    Ventas::TContextoPrecio c;
    c.cliente = kCliente;
    c.totalVenta = M(total);
    c.unidadesEnVenta = enVenta;
    c.hoy = QDate::currentDate();
    // The pricing rule calls this with the period it wants counted. The product is fixed at 1006,
    // the fixture's one "N + 1" product, so another promotion of that kind would need its own id
    // here. The lambda holds the fixture's pointer and must not outlive the test.
    c.unidadesAnteriores = [this](const QDate& desde, const QDate& hasta) {
      return Ventas::UnidadesCompradas(Cn(), 1006, kCliente, desde, hasta, 0);
    };
    return c;
  }
};

// Both ways of reading a product are compared before it is priced, so a wrong price can be told
// from a wrong read. For the "2 + 1" product the notice counts down with the units already in the
// sale: 0 leaves 2 to go, 1 leaves 1, and 2 makes the next unit free through a discount of 100.
// The percentage voucher gives −(150 × 10 / 100) = −15.00.
TEST_F(PrecioProducto, EachRuleGivesItsPriceDiscountAndMessages) {
  // One reader serves the whole table, so it is also tested moving from one product to another and
  // from no price list to list 7.
  Ventas::TLectorProductoVenta lector(Cn().connectionName());
  // The start shared by the offer notices; each case adds its price, written as "80" and not
  // "80.00". Messages are compared letter for letter, accents and line breaks included.
  const QString oferta = QStringLiteral("Este producto está en promoción.\nPrecio Venta: 100\nPrecio Promoción: ");
  struct Caso {
    const char* nombre;
    qint64 producto, tarifa;
    int unidades, enVenta;
    const char *total, *pvp, *dto;
    // Units the line ends up with, which may differ from those asked for: the expired voucher is
    // requested 4 times and enters once.
    int unidadesLinea;
    // Messages that come before the product is added, in the order shown: for another customer's
    // voucher the notice precedes the question.
    std::vector<TMensajePrecio> antes;
    // True just for the used voucher; the expired one and those of other customers leave the
    // decision to the answer.
    bool rechazado;
    QStringList avisos;
  };
  const TMensajePrecio::Tipo A = TMensajePrecio::Aviso, P = TMensajePrecio::Pregunta;
  for (const Caso& c : std::vector<Caso>{
           {"retail price", 1001, 0, 3, 0, "0", "30.00", "0.00", 3, {}, false, {}},
           {"offer as a discount", 1002, 0, 1, 0, "0", "100.00", "20.00", 1, {}, false, {oferta + "80"}},
           // (100 − 66.67) × 100 / 100 = 33.33
           {"offer at 66.67", 1003, 0, 1, 0, "0", "100.00", "33.33", 1, {}, false, {oferta + "66.67"}},
           {"offer from last month, no end", 1004, 0, 1, 0, "0", "100.00", "20.00", 1, {}, false, {oferta + "80"}},
           {"offer from next month", 1008, 0, 1, 0, "0", "100.00", "0.00", 1, {}, false, {}},
           {"offer over", 1005, 0, 1, 0, "0", "100.00", "0.00", 1, {}, false, {}},
           {"price list, no offer", 1007, 7, 1, 0, "0", "95.00", "0.00", 1, {}, false, {}},
           {"N + 1, first unit", 1006, 0, 1, 0, "0", "12.00", "0.00", 1, {}, false,
            {"Este producto esta en promoción, le faltan 2 para regalarle un producto."}},
           {"N + 1, second unit", 1006, 0, 1, 1, "0", "12.00", "0.00", 1, {}, false,
            {"Este producto esta en promoción, le faltan 1 para regalarle un producto."}},
           {"N + 1, the gift", 1006, 0, 1, 2, "0", "12.00", "100.00", 1, {}, false,
            {"Este producto está en promoción.\nPromoción: 2 + 1"}},
           {"voucher used", 1011, 0, 1, 0, "0", "-20.00", "0.00", 1, {{A, "Esta Promoción ya ha sido consumida"}}, true, {}},
           {"voucher expired", 1012, 0, 4, 0, "0", "-20.00", "0.00", 1,
            {{P, "Esta Promoción ya ha caducado. ¿ Desea aplicarla igualmente ?"}}, false, {}},
           {"another customer's voucher", 1013, 0, 1, 0, "0", "-20.00", "0.00", 1,
            {{A, "Esta Promoción no es para el Cliente seleccionado"},
             {P, "¿ Desea aplicar igualmente a esta Venta una Promoción del Cliente Joan Puig ?"}},
            false, {}},
           {"a voucher of nobody's", 1014, 0, 1, 0, "0", "-20.00", "0.00", 1,
            {{A, "Esta Promoción no es para el Cliente seleccionado"},
             {P, "¿ Desea aplicar igualmente a esta Venta una Promoción del Cliente (Venta Directa) ?"}},
            false, {}},
           // 10 % of a sale of 150.00, negative
           {"percentage voucher", 1015, 0, 1, 0, "150", "-15.00", "0.00", 1, {}, false, {}},
       }) {
    SCOPED_TRACE(c.nombre);
    const std::optional<Ventas::TProductoVenta> p = Ventas::LeerProductoVenta(Cn(), c.producto, c.tarifa);
    ASSERT_TRUE(p);
    // A document's kept read gives the same product, column for column (the picture aside).
    const std::optional<Ventas::TProductoVenta> k = lector.Leer(c.producto, c.tarifa);
    ASSERT_TRUE(k);
    // Stops the column loop from passing on an empty or cut-down record.
    ASSERT_GT(k->registro.count(), 60);
    for (int i = 0; i < k->registro.count(); ++i) {
      // The kept record is walked by position and the other looked up by name, so the two reads
      // may order their columns differently.
      const QVariant a = k->registro.value(i), b = p->registro.value(k->registro.fieldName(i));
      // Nulls are compared apart because a null and an empty text both turn into an empty string.
      EXPECT_TRUE(a.isNull() == b.isNull() && a.toString() == b.toString())
          << k->registro.fieldName(i).toStdString() << ": " << a.toString().toStdString() << " / " << b.toString().toStdString();
    }
    const Ventas::TPrecioProducto r = Ventas::PrecioProducto(*p, Contexto(c.enVenta, c.total), c.unidades);
    EXPECT_EQ(T(r.pvpSinSuplementos), c.pvp);
    EXPECT_EQ(r.dto.ToString(2), c.dto);
    EXPECT_EQ(r.unidades, c.unidadesLinea);
    EXPECT_EQ(r.antes, c.antes);
    EXPECT_EQ(r.rechazado, c.rechazado);
    EXPECT_EQ(QStringList(r.avisos.begin(), r.avisos.end()), c.avisos);
  }
  // A hidden product and an unknown id look the same to the caller: both give an empty optional,
  // from either way of reading.
  EXPECT_FALSE(Ventas::LeerProductoVenta(Cn(), 1016, 0)) << "a hidden product is not sold";
  EXPECT_FALSE(Ventas::LeerProductoVenta(Cn(), 999999, 0));
  EXPECT_FALSE(lector.Leer(1016, 0));
  EXPECT_FALSE(lector.Leer(999999, 0));
}

// A document keeps its product read between scans: each scan still sees what was committed
// since, a description too long to read as text comes whole, and inside an open transaction
// scope the scope's own rows are seen.
TEST_F(PrecioProducto, AKeptProductReadSeesEveryChange) {
  Ventas::TLectorProductoVenta lector(Cn().connectionName());
  ASSERT_TRUE(lector.Leer(1001, 0));
  // Read again before the update, so that the reader has already been used when the price changes;
  // 31.50 below then proves it does not answer from an old result.
  EXPECT_EQ(T(lector.Leer(1001, 0)->pvp), "30.00");
  s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_PVP = 31.50 WHERE ID = 1001");
  EXPECT_EQ(T(lector.Leer(1001, 0)->pvp), "31.50");
  const QString larga(9000, QLatin1Char('x'));
  s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_DESCRIPCION = ? WHERE ID = 1001", {larga});
  EXPECT_EQ(lector.Leer(1001, 0)->registro.value(QStringLiteral("PRD_DESCRIPCION")).toString(), larga);
  EXPECT_EQ(lector.Stock(1001, optica), 0);
  {
    // The scope and the query below use the same connection, so the insert belongs to the open
    // transaction and the reader can see it uncommitted.
    TTransaccion t(Cn().connectionName());
    QSqlQuery q(Cn());
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRS_ID, PRD_NOMBRE, PRD_PVP, "
                                      "PRD_IVA, PRD_OCULTO) VALUES (1099, %1, %2, %3, 'Nuevo', 12, 21, 0)")
                           .arg(optica)
                           .arg(Ventas::kGrupoOtros)
                           .arg(kCategoriaOtros)));
    const std::optional<Ventas::TProductoVenta> nuevo = lector.Leer(1099, 0);
    ASSERT_TRUE(nuevo);
    EXPECT_EQ(T(nuevo->pvp), "12.00");
    t.Rollback();
  }
  // After the rollback the product must be gone, so the reader may not hold on to a row it found
  // inside the scope.
  EXPECT_FALSE(lector.Leer(1099, 0));
}

// "N + 1" counts what the customer bought in the offer's period in other sales.
TEST_F(PrecioProducto, NPlusOneCountsTheCustomersEarlierUnits) {
  VentaGuardada(91, {}, "0");
  s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_UNIDADES) VALUES (911, ?, 91, 1006, 2)",
                {optica});
  // The product is read once and priced twice. Earlier units are counted at pricing time through
  // the context, which is why changing the owner of sale 91 in between changes the result.
  const std::optional<Ventas::TProductoVenta> p = Ventas::LeerProductoVenta(Cn(), 1006, 0);
  ASSERT_TRUE(p);
  // Two bought before: this one is the gift.
  EXPECT_EQ(Ventas::PrecioProducto(*p, Contexto(), 1).dto, Money(100));
  // Another customer's sale does not count.
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_CLI_ID = ? WHERE ID = 91", {kOtroCliente});
  // With sale 91 moved to another customer the count falls from 2 to 0, and the discount from 100
  // to nothing.
  EXPECT_EQ(Ventas::PrecioProducto(*p, Contexto(), 1).dto, Money());
}

}  // namespace
