// What the database provides for products: the stock from the movements, the product list's
// filters, the list's bulk price changes and the merge of two products.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <map>
#include <set>

#include "tests/support/BaseDatosPrueba.h"

namespace {

using Filtros = std::map<QString, QVariant>;
using Claves = std::set<qint64>;

// The inputs of "PRD_Gestion" in their order; the price procedures take the first 17.
const char* const kFiltros[] = {"EMP_ID",    "PRG_ID",       "PRS_ID",       "PRV_ID",    "PRV_ALTERNATIVO",
                                "MAR_ID",    "CODIGO",       "REF_FABRICANTE", "MODELO",  "CON_STOCK",
                                "A_FECHA",   "COMPRA_DESDE", "COMPRA_HASTA", "CIL_DESDE", "CIL_HASTA",
                                "ESF_DESDE", "ESF_HASTA",    "TAR_ID"};
// Must match the number of names in kFiltros, since it bounds the loop in Valores() and sets the
// count of placeholders. TAR_ID has to stay last: kNumFiltros - 1 then leaves it out for the price
// procedures.
constexpr int kNumFiltros = 18;

// Turns named filters into positional values in the order of kFiltros, with a null for a name
// missing from the map: {PRG_ID: 1} becomes null, 1 and sixteen nulls. A key that kFiltros lacks
// is dropped silently, so a misspelt filter would run as no filter.
QVariantList Valores(const Filtros& f, int cuantos) {
  QVariantList v;
  for (int i = 0; i < cuantos; ++i) {
    auto it = f.find(QString::fromLatin1(kFiltros[i]));
    v << (it == f.end() ? QVariant() : it->second);
  }
  return v;
}

// Marcas(3) gives "?, ?, ?". The count has to agree with the one given to Valores(), because the
// two are matched by position.
QString Marcas(int n) {
  QStringList m;
  for (int i = 0; i < n; ++i) m << "?";
  return m.join(", ");
}

QString Texto(const Filtros& f) {
  QStringList t;
  for (const auto& [k, v] : f) t << k + "=" + v.toString();
  return t.join(" ");
}

std::string Lista(const Claves& c) {
  std::string s;
  for (qint64 k : c) s += std::to_string(k) + " ";
  return s;
}

const QDate kD0(2024, 3, 1), kD1(2024, 3, 2), kD2(2024, 3, 3);

// Googletest builds a new fixture for each test, so each has its own bd. The tests count on that:
// they insert fixed keys, such as sale 2001, that would clash if rows stayed from one test to the
// next.
class ProductosEsquema : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString(); }

  // Inserts a product named "P" plus its key. The powers go to the contact lens columns for group
  // 3 and to the lens columns for other groups; left out, they are null, and a null power matches
  // no range.
  void Producto(qint64 id, int grupo, const QString& modelo, const QVariant& pvp = 100, const QVariant& cil = {},
                const QVariant& esf = {}, int oculto = 0) {
    const bool lentilla = grupo == 3;
    bd.Ejecutar(QString("INSERT INTO PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_NOMBRE, PRD_MODELO, PRD_PVP, %1, %2, PRD_OCULTO) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(lentilla ? "PRD_LENT_CILINDRO" : "PRD_CRIS_CILINDRO",
                         lentilla ? "PRD_LENT_ESFERA" : "PRD_CRIS_ESFERA"),
                {id, grupo, "P" + QString::number(id), modelo, pvp, cil, esf, oculto});
  }
  // A sale and a quotation are the same row with opposite flags: venta = 0 stores VTA_VENTA 0 and
  // VTA_PRESUPUESTO 1.
  void Venta(qint64 id, qint64 optica, const QDate& fecha, int venta = 1, int oculto = 0) {
    bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_FECHA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, VTA_OCULTO) "
                "VALUES (?, ?, ?, 4, ?, ?, ?)",
                {id, optica, fecha, venta, 1 - venta, oculto});
  }
  // Positive units leave the shop's stock and negative ones come back to it. The shop is stored on
  // the line too, so pass the one given to the sale.
  void LineaVenta(qint64 id, qint64 venta, qint64 optica, qint64 producto, int unidades) {
    bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_UNIDADES) "
                "VALUES (?, ?, ?, ?, ?)",
                {id, optica, venta, producto, unidades});
  }
  void Transferencia(qint64 id, const QDateTime& fecha, qint64 origen, qint64 destino) {
    bd.Ejecutar("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO) "
                "VALUES (?, ?, ?, ?)",
                {id, fecha, origen, destino});
  }
  // The two flags say what is still pending: 0 means that side is validated and counts in its
  // shop, 1 that it does not count yet. With 4 units, flags 0 and 1 take 4 from the origin and
  // give the destination nothing.
  void LineaTransferencia(qint64 id, qint64 tra, qint64 producto, int unidades, int salidaPendiente,
                          int llegadaPendiente) {
    bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                "TLI_VALIDAR_STOCK_DESTINO) VALUES (?, ?, ?, ?, ?, ?)",
                {id, tra, producto, unidades, salidaPendiente, llegadaPendiente});
  }
  // A null shop asks for the total of the shops, and a null date for the stock with no limit in
  // time.
  QVariant Stock(qint64 producto, const QVariant& optica, const QVariant& fecha) {
    return bd.Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, ?)", {producto, optica, fecha});
  }
  Claves Gestion(const Filtros& f) {
    QSqlQuery q = bd.Ejecutar("SELECT PRD_ID FROM \"PRD_Gestion\"(" + Marcas(kNumFiltros) + ")",
                              Valores(f, kNumFiltros));
    Claves r;
    while (q.next()) r.insert(q.value(0).toLongLong());
    return r;
  }
  // Reads the whole table, hidden products included, so a change outside the list is seen too. A
  // null becomes the word null to tell it from an empty text. The column name goes into the SQL
  // unbound and must be a literal.
  std::map<qint64, QString> Columna(const QString& columna) {
    QSqlQuery q = bd.Ejecutar("SELECT ID, " + columna + " FROM PR_PRODUCTOS");
    std::map<qint64, QString> r;
    while (q.next()) r[q.value(0).toLongLong()] = q.value(1).isNull() ? "null" : q.value(1).toString();
    return r;
  }
  // The keys whose value of the column differs between the two readings.
  static Claves Cambiados(const std::map<qint64, QString>& antes, const std::map<qint64, QString>& despues) {
    // at() throws if a product was not in the earlier reading, so no product may be added between
    // the two.
    Claves r;
    for (const auto& [k, v] : despues)
      if (antes.at(k) != v) r.insert(k);
    return r;
  }

  TBaseDatosPrueba bd;
};

// Product 101 in shops 1, 2 and 3 over three days; product 201 only sells.
TEST_F(ProductosEsquema, StockFollowsSalesAndValidatedTransfersUpToTheEndOfTheDay) {
  Producto(101, 1, "Uno");
  Producto(201, 1, "Dos");
  // Shop 3 never had the product, so it goes to -10 while shop 1 gets 10: stock may be negative,
  // and a transfer validated on both sides leaves the total at 0.
  Transferencia(1001, QDateTime(kD0, QTime(23, 59, 59)), 3, 1);  // 10 in, both validated
  LineaTransferencia(1101, 1001, 101, 10, 0, 0);
  Venta(2001, 1, kD1);
  LineaVenta(2101, 2001, 1, 101, 2);
  LineaVenta(2102, 2001, 1, 201, 9);
  // Neither the 5 units of this quotation nor the 7 of the hidden sale below may count: shop 1
  // ends the day at 10 - 2 - 3 = 5.
  Venta(2002, 1, kD1, /*venta=*/0);  // quotation
  LineaVenta(2201, 2002, 1, 101, 5);
  Venta(2003, 1, kD1, 1, /*oculto=*/1);
  LineaVenta(2301, 2003, 1, 101, 7);
  Transferencia(1002, QDateTime(kD1, QTime(14, 30)), 1, 2);  // 3 from 1 to 2, both validated
  LineaTransferencia(1201, 1002, 101, 3, 0, 0);
  Venta(2004, 2, kD2);
  LineaVenta(2401, 2004, 2, 101, 1);
  Venta(2005, 1, kD2);  // a returned unit
  LineaVenta(2501, 2005, 1, 101, -1);
  Transferencia(1003, QDateTime(kD2, QTime(10, 0)), 1, 3);  // 4 left 1, not arrived at 3
  LineaTransferencia(1301, 1003, 101, 4, 0, 1);
  Transferencia(1004, QDateTime(kD0, QTime(9, 0)), 2, 1);  // nothing validated
  LineaTransferencia(1401, 1004, 101, 6, 1, 1);

  struct Caso { qint64 producto; QVariant optica; QVariant fecha; int stock; };
  const QVariant todas;
  // The totals follow from the shops: on the second day 5 + 3 - 10 = -2, and at the end 2 + 2 - 10
  // = -6. Net sales are just 2 units; the other 4 are on their way and belong to no shop.
  const Caso casos[] = {
      {101, 1, QDateTime(kD0.addDays(-1), QTime()), 0},
      {101, 1, QDateTime(kD0, QTime()), 10},  // the 23:59:59 arrival counts on its day
      {101, 1, QDateTime(kD1, QTime(8, 0)), 5},  // a time of day still means the whole day
      {101, 1, QDateTime(kD1, QTime()), 5},
      {101, 1, QDateTime(kD2, QTime()), 2},
      {101, 1, todas, 2},
      {101, 2, QDateTime(kD0, QTime()), 0},
      {101, 2, QDateTime(kD1, QTime()), 3},
      {101, 2, QDateTime(kD2, QTime()), 2},
      {101, 2, todas, 2},
      {101, 3, QDateTime(kD0, QTime()), -10},
      {101, 3, todas, -10},  // the transfer not yet arrived is not in shop 3
      {101, todas, QDateTime(kD0, QTime()), 0},
      {101, todas, QDateTime(kD1, QTime()), -2},
      {101, todas, todas, -6},  // the sum of the three shops
      {201, todas, todas, -9},
      {201, 2, todas, 0},
      {301, todas, todas, 0},  // no movements
  };
  for (const Caso& c : casos)
    EXPECT_EQ(Stock(c.producto, c.optica, c.fecha).toInt(), c.stock)
        << "product " << c.producto << " shop " << c.optica.toString().toStdString() << " date "
        << c.fecha.toString().toStdString();
}

// Adds the catalogue for the list, price and merge tests: two suppliers, two brands and products
// of groups 1, 2 and 3, with near misses for the filters.
class ProductosLista : public ProductosEsquema {
 protected:
  void SetUp() override {
    ProductosEsquema::SetUp();
    bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) VALUES (901, 'A', 'A')");
    bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) VALUES (902, 'B', 'B')");
    bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_MARCA) VALUES (911, 901, 'M1')");
    bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_MARCA) VALUES (912, 901, 'M2')");
    // Brand 912 belongs to supplier 901 and can also be bought from 902. That makes product 201
    // appear for 902 under PRV_ALTERNATIVO but not under PRV_ID.
    bd.Ejecutar("INSERT INTO PR_MAR_PRV_ALTERNATIVO (MPA_ID, MPA_MAR_ID, MPA_PRV_ID) VALUES (1, 912, 902)");
    bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (921, 1, 'Sol')");
    bd.Ejecutar("INSERT INTO PR_TARIFAS (TAR_ID, TAR_TARIFA) VALUES (931, 'Mayorista')");

    // Frames
    Producto(101, 1, QString::fromUtf8("Ñandú Azul"), 33.33);
    // In capitals and without the tilde, yet it must match "nandu" as 101 does. 301 holds the same
    // letters after its first one and must not match, since the filter is a prefix.
    Producto(201, 1, "NANDU rojo");
    Producto(301, 1, "Anandu");
    // Its model would match the same prefix, so its absence from the results is due to PRD_OCULTO
    // alone.
    Producto(401, 1, QString::fromUtf8("Ñandú oculto"), 100, {}, {}, /*oculto=*/1);
    bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_PRS_ID = 921, PRD_PRV_ID = 901, PRD_MAR_ID = 911, "
                "PRD_REF_FABRICANTE = 'REF-7' WHERE ID = 101");
    bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_PRV_ID = 901, PRD_MAR_ID = 912 WHERE ID = 201");
    bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_PRV_ID = 902, PRD_REF_FABRICANTE = 'REF-7' WHERE ID = 301");
    // Lenses: cylinder, sphere
    Producto(501, 2, "Lente", 40, -1.00, 2.00);
    // 501 shares its cylinder with 701 and its sphere with 601, so it takes both ranges together
    // to single it out.
    Producto(601, 2, "Lente", 40, -2.00, 2.00);
    Producto(701, 2, "Lente", 40, -1.00, 3.25);
    // Contact lenses: the same powers in their own columns
    Producto(801, 3, "Lentilla", 20, -1.00, 2.00);
    Producto(901, 3, "Lentilla", 20, -0.50, 2.00);

    bd.Ejecutar("INSERT INTO PR_PRECIOS (PVP_ID, PVP_PRD_ID, PVP_TAR_ID, PVP_PVP) VALUES (1, 101, 931, 29.95)");
    // Stock: 101 two units in shop 1 from day 1, 201 one unit in shop 2 from day 2, both
    // from returned units (a transfer would leave the total unchanged).
    Venta(2001, 1, kD1);
    LineaVenta(2101, 2001, 1, 101, -2);
    Venta(2002, 2, kD2);
    LineaVenta(2201, 2002, 2, 201, -1);
  }
};

TEST_F(ProductosLista, EachGivenFilterNarrowsTheListAndAnEmptyOneDoesNot) {
  const Claves visibles = {101, 201, 301, 501, 601, 701, 801, 901};
  const QVariant cil(-1.00), cilLejos(-1.50), esf(2.00);
  struct Caso { Filtros f; Claves esperado; };
  // Blank text and a CON_STOCK of 0 count as no filter. Code and reference widen each other: no
  // product has the reference 501, yet the pair 501 and "501" finds product 501 by its code.
  // Ranges may be open at one end: from -1.50 up, group 2 gives 501 and 701 at -1.00 and leaves
  // out 601 at -2.00.
  const Caso casos[] = {
      {{}, visibles},
      {{{"MODELO", ""}, {"REF_FABRICANTE", " "}, {"CON_STOCK", 0}}, visibles},
      {{{"PRG_ID", 1}}, {101, 201, 301}},
      {{{"PRG_ID", 1}, {"MODELO", "nandu"}}, {101, 201}},  // a prefix, case and accents ignored
      {{{"MODELO", QString::fromUtf8("ÑAND")}}, {101, 201}},
      {{{"PRG_ID", 2}, {"MODELO", "nandu"}}, {}},
      {{{"PRS_ID", 921}}, {101}},
      {{{"PRV_ID", 902}}, {301}},
      {{{"PRV_ALTERNATIVO", 902}}, {201, 301}},  // own supplier, or alternative of the brand
      {{{"MAR_ID", 912}}, {201}},
      {{{"CODIGO", 201}}, {201}},
      {{{"REF_FABRICANTE", "REF-7"}}, {101, 301}},
      {{{"CODIGO", -999}, {"REF_FABRICANTE", "REF-7"}}, {101, 301}},  // letters: reference alone
      {{{"CODIGO", 501}, {"REF_FABRICANTE", "501"}}, {501}},
      {{{"CON_STOCK", 1}}, {101, 201}},
      {{{"CON_STOCK", 1}, {"EMP_ID", 2}}, {201}},
      {{{"CON_STOCK", 1}, {"A_FECHA", QDateTime(kD1, QTime(0, 0))}}, {101}},
      {{{"CON_STOCK", 1}, {"A_FECHA", QDateTime(kD0, QTime(0, 0))}}, {}},
      {{{"COMPRA_DESDE", QDateTime(kD0, QTime())}}, {}},  // no purchases are recorded yet
      {{{"COMPRA_HASTA", QDateTime(kD2, QTime())}}, {}},
      {{{"CIL_DESDE", cil}, {"CIL_HASTA", cil}}, {501, 701, 801}},  // bounds included
      {{{"PRG_ID", 2}, {"CIL_DESDE", cilLejos}}, {501, 701}},
      {{{"PRG_ID", 3}, {"CIL_HASTA", cil}}, {801}},
      {{{"ESF_DESDE", esf}, {"ESF_HASTA", esf}}, {501, 601, 801, 901}},
      {{{"PRG_ID", 2}, {"CIL_DESDE", cil}, {"CIL_HASTA", cil}, {"ESF_DESDE", esf}, {"ESF_HASTA", esf}}, {501}},
      {{{"TAR_ID", 931}}, visibles},  // the tariff changes the price, not the rows
  };
  for (const Caso& c : casos)
    EXPECT_EQ(Gestion(c.f), c.esperado) << Texto(c.f).toStdString() << " -> " << Lista(Gestion(c.f));
}

TEST_F(ProductosLista, ListShowsTheStockAskedForAndTheTariffPrice) {
  QSqlQuery q = bd.Ejecutar("SELECT PRD_ID, CAST(PRD_PVP AS VARCHAR(20)), STOCK FROM \"PRD_Gestion\"(" + Marcas(kNumFiltros) + ")",
                            Valores({{"PRG_ID", 1}, {"TAR_ID", 931}, {"EMP_ID", 1}}, kNumFiltros));
  std::map<qint64, std::pair<QString, int>> filas;
  while (q.next()) filas[q.value(0).toLongLong()] = {q.value(1).toString(), q.value(2).toInt()};
  ASSERT_EQ(filas.size(), 3u);
  EXPECT_EQ(filas[101], std::make_pair(QString("29.95"), 2));  // its price in the tariff
  EXPECT_EQ(filas[201], std::make_pair(QString("100.00"), 0));  // its own price without one; stock in shop 2
  EXPECT_EQ(filas[301].second, 0);
}

// The raise and the promotion receive the list's filters, power ranges included, and change
// the very rows the list shows for them.
TEST_F(ProductosLista, PriceRaiseAndPromotionChangeExactlyTheListedProducts) {
  struct Caso { Filtros f; Claves listados; };
  const Caso casos[] = {
      {{{"PRG_ID", 2}, {"CIL_DESDE", -1.0}, {"CIL_HASTA", -1.0}}, {501, 701}},
      {{{"PRG_ID", 2}, {"ESF_DESDE", 3.0}}, {701}},
      {{{"PRG_ID", 3}, {"CIL_HASTA", -1.0}, {"ESF_DESDE", 2.0}, {"ESF_HASTA", 2.0}}, {801}},
      {{{"PRG_ID", 1}, {"MODELO", "NAN"}, {"CON_STOCK", 1}}, {101, 201}},
      {{{"PRG_ID", 1}, {"CON_STOCK", 1}, {"EMP_ID", 2}}, {201}},
  };
  for (const Caso& c : casos) {
    const std::string donde = Texto(c.f).toStdString();
    ASSERT_EQ(Gestion(c.f), c.listados) << donde;

    // Read again for each case, since the earlier cases have already changed prices: 701 is raised
    // in the first two, from 40 to 44 and then to 48.40.
    auto antes = Columna("PRD_PVP");
    bd.Ejecutar("EXECUTE PROCEDURE PRD_Incrementar_PVP(?, ?, " + Marcas(kNumFiltros - 1) + ")",
                QVariantList{10, 0.01} + Valores(c.f, kNumFiltros - 1));
    EXPECT_EQ(Cambiados(antes, Columna("PRD_PVP")), c.listados) << "raise " << donde;

    antes = Columna("PRD_OFERTA_PVP");
    // The offer is taken from the price just raised, so a product listed twice gets a new one each
    // time: 701 goes to 35.20 and then to 38.72. Without the raise in between, the second offer
    // would equal the first and not count as changed.
    bd.Ejecutar("EXECUTE PROCEDURE PRD_EstablecerPromocion(?, ?, ?, ?, " + Marcas(kNumFiltros - 1) + ")",
                QVariantList{20, 0.01, QDateTime(kD1, QTime()), QVariant()} + Valores(c.f, kNumFiltros - 1));
    EXPECT_EQ(Cambiados(antes, Columna("PRD_OFERTA_PVP")), c.listados) << "promotion " << donde;
  }
}

TEST_F(ProductosLista, NewPricesAreRoundedToTheStep) {
  struct Caso { const char* pvp; double porcentaje; double paso; const char* subida; const char* oferta; };
  // The exact result goes to the nearest multiple of the step. 36.663 / 0.05 = 733.26, so 733
  // steps make 36.65; 36.663 / 0.25 = 146.652, so 147 steps make 36.75. A negative percentage
  // lowers the price: 19.90 - 10 % = 17.91, which becomes 17.90.
  const Caso casos[] = {
      // 33.33 + 10 % = 36.663; 33.33 - 20 % = 26.664
      {"33.33", 10, 0.01, "36.66", "26.66"}, {"33.33", 10, 0.05, "36.65", "26.65"},
      {"33.33", 10, 0.25, "36.75", "26.75"}, {"33.33", 10, 1.00, "37.00", "27.00"},
      {"100.00", 12.5, 0.50, "112.50", "80.00"}, {"19.90", -10, 0.10, "17.90", "15.90"},
  };
  for (const Caso& c : casos) {
    // Puts the starting price back, because the raise of the case before has overwritten it.
    bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_PVP = ? WHERE ID = 101", {QString::fromLatin1(c.pvp)});
    const Filtros f = {{"CODIGO", 101}};
    // The promotion has to run before the raise, while PRD_PVP is still the starting price. In the
    // other order the first case would offer 36.66 - 20 % = 29.33 and not 26.66.
    bd.Ejecutar("EXECUTE PROCEDURE PRD_EstablecerPromocion(?, ?, ?, ?, " + Marcas(kNumFiltros - 1) + ")",
                QVariantList{20, c.paso, QVariant(), QDateTime(kD2, QTime())} + Valores(f, kNumFiltros - 1));
    bd.Ejecutar("EXECUTE PROCEDURE PRD_Incrementar_PVP(?, ?, " + Marcas(kNumFiltros - 1) + ")",
                QVariantList{c.porcentaje, c.paso} + Valores(f, kNumFiltros - 1));
    QSqlQuery q = bd.Ejecutar("SELECT CAST(PRD_PVP AS VARCHAR(20)), CAST(PRD_OFERTA_PVP AS VARCHAR(20)), PRD_OFERTA_DESDE, PRD_OFERTA_HASTA, "
                              "PRD_FECHA_ACT_PRECIOS FROM PR_PRODUCTOS WHERE ID = 101");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), c.subida) << c.pvp << " " << c.porcentaje << " " << c.paso;
    EXPECT_EQ(q.value(1).toString(), c.oferta) << c.pvp << " " << c.paso;
    EXPECT_TRUE(q.value(2).isNull());  // only an end date was given
    EXPECT_EQ(q.value(3).toDateTime(), QDateTime(kD2, QTime()));
    EXPECT_EQ(q.value(4).toDate(), QDate::currentDate());
  }
}

// A percentage that is not a number never reaches the procedures (the dialog refuses it);
// an empty one changes nothing.
TEST_F(ProductosLista, AnEmptyPercentageChangesNothing) {
  // No filter is given below, so the procedures are aimed at the whole list and a change to any
  // product would show in the comparison.
  const auto pvp = Columna("PRD_PVP");
  const auto oferta = Columna("PRD_OFERTA_PVP");
  bd.Ejecutar("EXECUTE PROCEDURE PRD_Incrementar_PVP(?, ?, " + Marcas(kNumFiltros - 1) + ")",
              QVariantList{QVariant(), 0.25} + Valores({}, kNumFiltros - 1));
  bd.Ejecutar("EXECUTE PROCEDURE PRD_EstablecerPromocion(?, ?, ?, ?, " + Marcas(kNumFiltros - 1) + ")",
              QVariantList{QVariant(), 0.25, QVariant(), QVariant()} + Valores({}, kNumFiltros - 1));
  EXPECT_EQ(Columna("PRD_PVP"), pvp);
  EXPECT_EQ(Columna("PRD_OFERTA_PVP"), oferta);
}

TEST_F(ProductosLista, CardPriceWritersInsertUpdateAndForgetEmptyPrices) {
  auto precios = [&] {
    QSqlQuery q = bd.Ejecutar("SELECT PVP_TAR_ID, CAST(PVP_PVP AS VARCHAR(20)) FROM PR_PRECIOS WHERE PVP_PRD_ID = 201 ORDER BY 1");
    QStringList r;
    while (q.next()) r << q.value(0).toString() + "=" + q.value(1).toString();
    return r.join(" ");
  };
  bd.Ejecutar("INSERT INTO PR_TARIFAS (TAR_ID, TAR_TARIFA) VALUES (932, 'Web')");
  bd.Ejecutar("EXECUTE PROCEDURE PR_PRECIOS_Actualizar(NULL, 201, 931, 50)");
  bd.Ejecutar("EXECUTE PROCEDURE PR_PRECIOS_Actualizar(NULL, 201, 932, NULL)");  // left empty: no row
  EXPECT_EQ(precios(), "931=50.00");
  const QVariant id = bd.Valor("SELECT PVP_ID FROM PR_PRECIOS WHERE PVP_PRD_ID = 201");
  EXPECT_EQ(id.toLongLong() % 100, 1);  // key ends in the site
  // With its key the row is updated to 55. The next call has no key but finds the same product and
  // tariff, so it writes 56 over it and adds no second row.
  bd.Ejecutar("EXECUTE PROCEDURE PR_PRECIOS_Actualizar(?, 201, 931, 55)", {id});
  bd.Ejecutar("EXECUTE PROCEDURE PR_PRECIOS_Actualizar(NULL, 201, 931, 56)");  // same tariff again
  EXPECT_EQ(precios(), "931=56.00");
  // An emptied price removes the row, so a tariff whose price was cleared looks the same as one
  // never filled in.
  bd.Ejecutar("EXECUTE PROCEDURE PR_PRECIOS_Actualizar(?, 201, 931, NULL)", {id});
  EXPECT_EQ(precios(), "");

  // The costs follow the same rules: the call for 901 with nulls leaves no row, and the second
  // call for 902 replaces the first. The amounts fit a VAT of 21 %: 10 at a margin of 100 gives 20
  // * 1.21 = 24.20, and at 50 gives 15 * 1.21 = 18.15.
  bd.Ejecutar("EXECUTE PROCEDURE PR_PRD_PRV_ALTERNATIVO_Act(NULL, 201, 902, 100, 10, 24.20)");
  bd.Ejecutar("EXECUTE PROCEDURE PR_PRD_PRV_ALTERNATIVO_Act(NULL, 201, 901, NULL, NULL, NULL)");
  bd.Ejecutar("EXECUTE PROCEDURE PR_PRD_PRV_ALTERNATIVO_Act(NULL, 201, 902, 50, 10, 18.15)");
  EXPECT_EQ(bd.Valor("SELECT LIST(PPA_PRV_ID || ':' || PPA_MARGEN_COMERCIAL || ':' || PPA_PVC || ':' || PPA_PVP) "
                     "FROM PR_PRD_PRV_ALTERNATIVO WHERE PPA_PRD_ID = 201").toString(),
            "902:50:10.00:18.15");
}

TEST_F(ProductosLista, MergeMovesEveryReferenceToTheDestination) {
  // Tables made after the procedure: one by the naming rule, one by its foreign key only.
  bd.Definir("CREATE TABLE ZZ_NUEVA (ID BIGINT NOT NULL PRIMARY KEY, ZZN_PRD_ID BIGINT)");
  // ARTICULO does not end in PRD_ID, so its foreign key is the one sign that it holds a product. A
  // merge with a fixed list of tables would miss this table and the one above.
  bd.Definir("CREATE TABLE ZZ_CLAVE (ID BIGINT NOT NULL PRIMARY KEY, "
              "ARTICULO BIGINT REFERENCES PR_PRODUCTOS (ID))");
  bd.Ejecutar("INSERT INTO ZZ_NUEVA (ID, ZZN_PRD_ID) VALUES (1, 101)");
  bd.Ejecutar("INSERT INTO ZZ_NUEVA (ID, ZZN_PRD_ID) VALUES (2, 301)");
  bd.Ejecutar("INSERT INTO ZZ_CLAVE (ID, ARTICULO) VALUES (1, 101)");
  Venta(3001, 1, kD2);
  LineaVenta(3101, 3001, 1, 101, 1);
  Transferencia(1001, QDateTime(kD2, QTime()), 1, 2);
  LineaTransferencia(1101, 1001, 101, 1, 1, 1);
  bd.Ejecutar("INSERT INTO CO_PED_LINEAS (PLI_ID, PLI_PRD_ID) VALUES (1, 101)");
  bd.Ejecutar("INSERT INTO PR_TARIFAS (TAR_ID, TAR_TARIFA) VALUES (932, 'Web')");
  // Product 101 now has prices in two tariffs, 29.95 in 931 from the fixture and 31 in 932. The
  // row below gives 201 a price in 931, so one tariff collides and the other can simply move.
  bd.Ejecutar("INSERT INTO PR_PRECIOS (PVP_ID, PVP_PRD_ID, PVP_TAR_ID, PVP_PVP) VALUES (2, 101, 932, 31)");
  bd.Ejecutar("INSERT INTO PR_PRECIOS (PVP_ID, PVP_PRD_ID, PVP_TAR_ID, PVP_PVP) VALUES (3, 201, 931, 90)");
  bd.Ejecutar("INSERT INTO PR_PRD_PRV_ALTERNATIVO (PPA_ID, PPA_PRD_ID, PPA_PRV_ID, PPA_PVC) VALUES (1, 101, 902, 5)");
  bd.Ejecutar("INSERT INTO PR_PRD_PRV_ALTERNATIVO (PPA_ID, PPA_PRD_ID, PPA_PRV_ID, PPA_PVC) VALUES (2, 201, 902, 6)");
  bd.Ejecutar("INSERT INTO PR_PRD_PRV_ALTERNATIVO (PPA_ID, PPA_PRD_ID, PPA_PRV_ID, PPA_PVC) VALUES (3, 101, 901, 7)");
  // Read before the merge changes them: 101 has 2 - 1 = 1 and 201 has 1, so the destination should
  // end with 2.
  const int stockOrigen = Stock(101, {}, {}).toInt(), stockDestino = Stock(201, {}, {}).toInt();

  bd.Ejecutar("EXECUTE PROCEDURE PRD_Fusionar(101, 201)");

  struct Caso { const char* sql; const char* esperado; };
  // The inner ORDER BY fixes the order in which LIST joins the values. The last query has no
  // filter by product, so its two rows also prove that the origin keeps no cost.
  const Caso casos[] = {
      {"SELECT LIST(ZZN_PRD_ID) FROM (SELECT ZZN_PRD_ID FROM ZZ_NUEVA ORDER BY ID)", "201,301"},
      {"SELECT LIST(ARTICULO) FROM ZZ_CLAVE", "201"},
      {"SELECT LIST(DISTINCT VPR_PRD_ID) FROM VT_PRODUCTOS", "201"},
      {"SELECT LIST(PLI_PRD_ID) FROM CO_PED_LINEAS", "201"},
      {"SELECT LIST(TLI_PRD_ID) FROM PR_TRA_LINEAS", "201"},
      // the destination keeps its own price in a tariff and takes the origin's in another
      {"SELECT LIST(PVP_TAR_ID || '=' || PVP_PVP) FROM (SELECT * FROM PR_PRECIOS WHERE PVP_PRD_ID = 201 ORDER BY PVP_TAR_ID)",
       "931=90.00,932=31.00"},
      {"SELECT COUNT(*) FROM PR_PRECIOS WHERE PVP_PRD_ID = 101", "0"},
      {"SELECT LIST(PPA_PRV_ID || '=' || PPA_PVC) FROM (SELECT * FROM PR_PRD_PRV_ALTERNATIVO ORDER BY PPA_PRV_ID)",
       "901=7.00,902=6.00"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(bd.Valor(c.sql).toString(), c.esperado) << c.sql;
  EXPECT_EQ(bd.Valor("SELECT PRD_OCULTO FROM PR_PRODUCTOS WHERE ID = 101").toInt(), 1);
  EXPECT_EQ(bd.Valor("SELECT PRD_OCULTO FROM PR_PRODUCTOS WHERE ID = 201").toInt(), 0);
  EXPECT_EQ(Stock(201, {}, {}).toInt(), stockOrigen + stockDestino);
  EXPECT_EQ(Stock(101, {}, {}).toInt(), 0);
}

TEST_F(ProductosLista, MergeRefusesTheSameOrAHiddenOrAMissingProduct) {
  // In order: a product with itself, a hidden destination, a hidden origin, a destination that
  // does not exist and a null origin.
  const std::pair<QVariant, QVariant> casos[] = {{101, 101}, {101, 401}, {401, 101}, {101, 999}, {QVariant(), 101}};
  for (const auto& [origen, destino] : casos) {
    QSqlQuery q(bd.Conexion());
    q.prepare("EXECUTE PROCEDURE PRD_Fusionar(?, ?)");
    q.addBindValue(origen);
    q.addBindValue(destino);
    EXPECT_FALSE(q.exec()) << origen.toString().toStdString() << " -> " << destino.toString().toStdString();
    EXPECT_TRUE(q.lastError().text().contains("PRD_FUSION_INVALIDA") ||
                q.lastError().text().contains("No se pueden fusionar"))
        << q.lastError().text().toStdString();
  }
  // The one hidden product is 401 from the fixture, so the refused merges have hidden no origin.
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE PRD_OCULTO = 1").toInt(), 1);
}

}  // namespace
