// The stock query's filters as the procedure takes them: the shown page gives the group and only
// its controls count; empty and "-" are no limit; a point is a decimal comma; each price box
// chooses a sale or a cost range for its own page.
#include <gtest/gtest.h>

#include <QMap>

#include "products/Productos_GestionStock_Parametros.h"

namespace {

using namespace StockConsulta;

// The parameters that carry a value, by name.
QMap<QString, QVariant> ConValor(const TParametros& p) {
  // The parameters arrive as an ordered list of name and value pairs. Copying them into a map
  // sorts them by name, so order is lost here and is checked by a test of its own. Null values are
  // dropped, which leaves exactly the filters that limit the query.
  QMap<QString, QVariant> r;
  for (const auto& [n, v] : p)
    if (!v.isNull()) r.insert(n, v);
  return r;
}

// One row of the table: preparar changes a default filter, and esperado names every parameter that
// must end up with a value. A parameter filled by mistake therefore fails the row just as a
// missing one does.
struct Caso {
  const char* nombre;
  std::function<void(TFiltroStock&)> preparar;
  QMap<QString, QVariant> esperado;
};

TEST(ProductosParametrosStock, EachPageGivesItsGroupAndOnlyItsOwnControls) {
  // Every page's controls hold something; only the shown page's reach the procedure.
  const auto todo = [](TFiltroStock& f) {
    // Each category slot gets a different number, so PRS_ID tells which slot was read: page 3 must
    // give 103.
    for (int p = 0; p < 5; ++p) f.categoria[size_t(p)] = 100 + p;
    f.sexo = 7;
    f.materialMontura = 8;
    f.materialCristal = 9;
    // Every range gets a text its kind can read, "12" for whole numbers and "1,5" for the rest. A
    // decimal text in a whole-number field would stop the mapping, as the last test here shows,
    // and no parameters would come back.
    for (const TCampoRango& c : CamposRango())
      f.rangos.insert(QString::fromLatin1(c.campo), c.tipo == TTipoRango::Entero ? QStringLiteral("12") : QStringLiteral("1,5"));
  };
  // The chosen day reaches the procedure as a date and time at midnight, so the expected value is
  // built the same way.
  const QDateTime dia(QDate(2026, 3, 14), QTime(0, 0));
  // Pages count from 0 and groups from 1, so PRG_ID is the page plus one. It is the one parameter
  // filled even when nothing is chosen.
  const Caso casos[] = {
      {"nothing chosen, frames", [](TFiltroStock&) {}, {{"PRG_ID", 1}}},
      {"date and shop",
       [](TFiltroStock& f) {
         f.fecha = QDate(2026, 3, 14);
         f.optica = 3;
       },
       {{"PRG_ID", 1}, {"A_FECHA", dia}, {"EMP_ID", 3}}},
      {"frames page",
       [&](TFiltroStock& f) { todo(f); },
       {{"PRG_ID", 1}, {"PRS_ID", 100}, {"MONT_SEX_ID", 7}, {"MONT_MAT_ID", 8}, {"MONT_FRENTE_DESDE", 12},
        {"MONT_FRENTE_HASTA", 12}, {"MONT_PUENTE_DESDE", 12}, {"MONT_PUENTE_HASTA", 12}, {"PVP_DESDE", 1.5},
        {"PVP_HASTA", 1.5}}},
      {"lenses page",
       [&](TFiltroStock& f) {
         todo(f);
         // Lenses have no price range here. The price texts filled in for frames and others must
         // not appear as PVP or PVC.
         f.pagina = 1;
       },
       {{"PRG_ID", 2}, {"PRS_ID", 101}, {"CRIS_MAT_ID", 9}, {"CRIS_CILINDRO_DESDE", 1.5}, {"CRIS_CILINDRO_HASTA", 1.5},
        {"CRIS_ESFERA_DESDE", 1.5}, {"CRIS_ESFERA_HASTA", 1.5}, {"CRIS_INDICE_DESDE", 1.5}, {"CRIS_INDICE_HASTA", 1.5},
        {"CRIS_DIAMETRO_DESDE", 12}, {"CRIS_DIAMETRO_HASTA", 12}}},
      {"contact lenses page",
       [&](TFiltroStock& f) {
         todo(f);
         f.pagina = 2;
       },
       {{"PRG_ID", 3}, {"PRS_ID", 102}, {"LENT_ESFERA_DESDE", 1.5}, {"LENT_ESFERA_HASTA", 1.5},
        {"LENT_CURVA_BASE_DESDE", 1.5}, {"LENT_CURVA_BASE_HASTA", 1.5}, {"LENT_HIDRATACION_DESDE", 12},
        {"LENT_HIDRATACION_HASTA", 12}}},
      {"hearing aids page",
       [&](TFiltroStock& f) {
         todo(f);
         f.pagina = 3;
       },
       {{"PRG_ID", 4}, {"PRS_ID", 103}, {"AUDI_GAN_DESDE", 12}, {"AUDI_GAN_HASTA", 12}, {"AUDI_POT_DESDE", 12},
        {"AUDI_POT_HASTA", 12}}},
      {"others page",
       [&](TFiltroStock& f) {
         todo(f);
         f.pagina = 4;
       },
       {{"PRG_ID", 5}, {"PRS_ID", 104}, {"PVP_DESDE", 1.5}, {"PVP_HASTA", 1.5}}},
      {"empty and dash are no limit",
       [](TFiltroStock& f) {
         f.pagina = 1;
         // A comma with a sign but no digit, and blanks alone, also count as no limit. They leave
         // the parameter null and do not fail the mapping.
         f.rangos = {{"CRIS_ESFERA_DESDE", "-"}, {"CRIS_ESFERA_HASTA", ""}, {"CRIS_CILINDRO_DESDE", "-,"},
                     {"CRIS_DIAMETRO_DESDE", "  "}};
       },
       {{"PRG_ID", 2}}},
      {"a point typed is the decimal comma, signs kept",
       [](TFiltroStock& f) {
         f.pagina = 1;
         // Digits may be missing on one side of the comma: "1," reads as 1.0 and ",75" as 0.75.
         f.rangos = {{"CRIS_ESFERA_DESDE", "1.5"}, {"CRIS_ESFERA_HASTA", "-0.25"}, {"CRIS_INDICE_DESDE", "1,"},
                     {"CRIS_CILINDRO_HASTA", ",75"}};
       },
       {{"PRG_ID", 2}, {"CRIS_ESFERA_DESDE", 1.5}, {"CRIS_ESFERA_HASTA", -0.25}, {"CRIS_INDICE_DESDE", 1.0},
        {"CRIS_CILINDRO_HASTA", 0.75}}},
      {"others' box cleared: a cost range there",
       [](TFiltroStock& f) {
         f.pagina = 4;
         f.precioVentaOtros = false;
         // The frames price is filled too but must not leak in: on this page only the OTRO_PRECIO
         // texts count, and with the box cleared they go to PVC instead of PVP.
         f.rangos = {{"OTRO_PRECIO_DESDE", "10"}, {"OTRO_PRECIO_HASTA", "20,5"}, {"MONT_PRECIO_DESDE", "1"}};
       },
       {{"PRG_ID", 5}, {"PVC_DESDE", 10.0}, {"PVC_HASTA", 20.5}}},
      {"others' box cleared leaves frames a sale range",
       [](TFiltroStock& f) {
         // The page stays at 0, frames, so clearing the others' box has no effect and the range
         // remains a sale range.
         f.precioVentaOtros = false;
         f.rangos = {{"MONT_PRECIO_DESDE", "10"}, {"OTRO_PRECIO_DESDE", "1"}};
       },
       {{"PRG_ID", 1}, {"PVP_DESDE", 10.0}}},
      {"frames' box cleared: a cost range there",
       [](TFiltroStock& f) {
         f.precioVentaMonturas = false;
         f.rangos = {{"MONT_PRECIO_HASTA", "99,99"}};
       },
       {{"PRG_ID", 1}, {"PVC_HASTA", 99.99}}},
      {"below the cost level a cleared box still gives a sale range",
       [](TFiltroStock& f) {
         f.precioVentaMonturas = false;
         // This flag outranks the cleared box: without cost permission "50" limits PVP_HASTA and
         // PVC_HASTA stays null.
         f.costesPermitidos = false;
         f.rangos = {{"MONT_PRECIO_HASTA", "50"}};
       },
       {{"PRG_ID", 1}, {"PVP_HASTA", 50.0}}},
  };
  for (const Caso& c : casos) {
    TFiltroStock f;
    c.preparar(f);
    const auto p = ParametrosStock(f);
    ASSERT_TRUE(p) << c.nombre;
    // The number of parameters is fixed whatever is filled in. An unused filter is passed as null,
    // not left out.
    ASSERT_EQ(p->size(), 33u) << c.nombre;
    const QMap<QString, QVariant> obtenido = ConValor(*p);
    // Names are compared before values. Both maps sort their keys, so equal key lists mean that
    // exactly the expected parameters were filled.
    EXPECT_EQ(obtenido.keys(), c.esperado.keys()) << c.nombre;
    // Decimals are compared with the small tolerance of EXPECT_DOUBLE_EQ, and other values by
    // QVariant equality.
    for (auto it = c.esperado.begin(); it != c.esperado.end(); ++it)
      if (it.value().typeId() == QMetaType::Double)
        EXPECT_DOUBLE_EQ(obtenido.value(it.key()).toDouble(), it.value().toDouble()) << c.nombre << " " << it.key().toStdString();
      else
        EXPECT_EQ(obtenido.value(it.key()), it.value()) << c.nombre << " " << it.key().toStdString();
  }
}

TEST(ProductosParametrosStock, TheParametersComeInTheProcedureOrder) {
  // A default filter still yields every name, with nulls, so the positions can be checked without
  // filling anything.
  const auto p = ParametrosStock({});
  ASSERT_TRUE(p);
  QStringList nombres;
  for (const auto& [n, v] : *p) nombres << n;
  EXPECT_EQ(nombres.first(), "A_FECHA");
  // Positions 1 to 3 follow the date, and positions 8 and 9 below hold the two frames lists.
  // Moving a parameter breaks this test even when its value is right.
  EXPECT_EQ(nombres.mid(1, 3), QStringList({"PRG_ID", "PRS_ID", "EMP_ID"}));
  EXPECT_EQ(nombres.mid(8, 2), QStringList({"MONT_SEX_ID", "MONT_MAT_ID"}));
  EXPECT_EQ(nombres.last(), "AUDI_POT_HASTA");
}

TEST(ProductosParametrosStock, ATextNoKindReadsStopsTheMapping) {
  // Whole numbers refuse a letter, a sign and a comma. Decimals accept one leading minus and one
  // comma, so a second of either, or a minus at the end, is refused.
  const std::pair<const char*, const char*> casos[] = {
      {"MONT_FRENTE_DESDE", "4a"}, {"MONT_FRENTE_DESDE", "-3"}, {"MONT_FRENTE_DESDE", "1,5"},
      {"MONT_PRECIO_DESDE", "1,2,3"}, {"MONT_PRECIO_DESDE", "--1"}, {"MONT_PRECIO_DESDE", "1-"}};
  for (const auto& [campo, texto] : casos) {
    // The page stays at 0, where both fields belong, so the text is really read. The result is
    // then empty as a whole; the bad limit is not just dropped, which would widen the query.
    TFiltroStock f;
    f.rangos.insert(QString::fromLatin1(campo), QString::fromUtf8(texto));
    EXPECT_FALSE(ParametrosStock(f)) << campo << " " << texto;
  }
}

}  // namespace
