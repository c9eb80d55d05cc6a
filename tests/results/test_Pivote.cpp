// The pivot model over fixed rows: a table of layouts (shops × years by month, a filter on one
// brand, a collapsed group, the measures along the rows, two row levels) with the expected
// headers, cells, subtotals and grand totals worked out by hand.
#include <gtest/gtest.h>

#include <functional>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "results/core/Pivote.h"

namespace {

// One sale line of the source rows. The price is text so that it reaches Money as an exact
// decimal.
struct TFila {
  const char* empresa;
  int ano, mes;
  const char* marca;
  int unidades;
  const char* pvp;
};

// Holds the source rows and turns a calculated model into lines of text, so that a whole layout is
// compared as one list. The models belong to the tests; the fixture only lends them its dataset.
class Pivote : public ::testing::Test {
 protected:
  void SetUp() override {
    ds.AddField("EMPRESA", TFieldType::ftString, 50);
    ds.AddField("ANO", TFieldType::ftInteger);
    ds.AddField("MES", TFieldType::ftInteger);
    ds.AddField("MARCA", TFieldType::ftString, 50);
    ds.AddField("UNIDADES", TFieldType::ftInteger);
    ds.AddField("PVP_REAL", TFieldType::ftMoney);
    ds.CreateDataSet();
    // The gaps matter: Sur has nothing in 2024 and Centro nothing in February 2025. The first must
    // give no Sur/2024 column, the second a 0.00 cell. Over all six rows the units add up to 13
    // and the prices to 620.50.
    const TFila filas[] = {{"Centro", 2024, 1, "Ray", 2, "100"}, {"Centro", 2024, 2, "Oak", 1, "50"},
                           {"Centro", 2025, 1, "Ray", 3, "150"}, {"Sur", 2025, 1, "Oak", 1, "40"},
                           {"Sur", 2025, 2, "Ray", 4, "200"},    {"Sur", 2025, 2, "Oak", 2, "80.50"}};
    for (const TFila& f : filas) {
      ds.Append();
      ds.FieldByName("EMPRESA")->SetAsString(f.empresa);
      ds.FieldByName("ANO")->SetAsInteger(f.ano);
      ds.FieldByName("MES")->SetAsInteger(f.mes);
      ds.FieldByName("MARCA")->SetAsString(f.marca);
      ds.FieldByName("UNIDADES")->SetAsInteger(f.unidades);
      ds.FieldByName("PVP_REAL")->SetAsMoney(Money::FromString(f.pvp));
      ds.Post();
    }
  }
  // A header line as "Centro/2025 Total[/Uds.]".
  static QString Linea(const TModeloPivote& p, const TModeloPivote::TCabecera& c, int niveles) {
    QStringList t;
    // At least one level is read even when the area has no fields, because the grand total keeps
    // its label there; without it the last layout would show "Uds." instead of "Total
    // general/Uds.".
    for (int n = 0; n < std::max(niveles, 1); ++n)
      if (const QString x = p.TextoCabecera(c, n); !x.isEmpty()) t << x;
    // The measure is an index into the data fields, and negative on the axis that does not carry
    // the measures.
    if (c.medida >= 0) t << p.Titulo(p.Campos(TAreaPivote::Datos)[c.medida]);
    return t.join('/');
  }
  // Each row line: its header, then its cells.
  static QStringList Tabla(const TModeloPivote& p) {
    QStringList out;
    QStringList cab;
    for (const auto& c : p.CabecerasColumna()) cab << Linea(p, c, int(p.Campos(TAreaPivote::Columnas).size()));
    // The column headers are the first entry, so entry f + 1 is row line f.
    out << cab.join(" | ");
    for (int f = 0; f < int(p.CabecerasFila().size()); ++f) {
      QStringList celdas;
      // Both measures are written with two decimals, which is why 2 units read "2.00".
      for (int c = 0; c < int(p.CabecerasColumna().size()); ++c) celdas << p.Valor(f, c).ToString(2);
      out << Linea(p, p.CabecerasFila()[size_t(f)], int(p.Campos(TAreaPivote::Filas).size())) + ": " + celdas.join(' ');
    }
    return out;
  }
  TClientDataSet ds;
};

TEST_F(Pivote, DisposicionesConSusCeldasSubtotalesYTotales) {
  const struct {
    const char* nombre;
    // Places the fields on a fresh model. The order of the calls sets the order of the levels and
    // of the measures.
    std::function<void(TModeloPivote&)> disponer;
    QStringList esperado;
  } casos[] = {
      {"tiendas y años por mes",
       [](TModeloPivote& p) {
         p.SetCampo("EMPRESA", TAreaPivote::Columnas);
         p.SetCampo("ANO", TAreaPivote::Columnas);
         p.SetCampo("MES", TAreaPivote::Filas);
         p.SetCampo("UNIDADES", TAreaPivote::Datos);
         p.SetCampo("PVP_REAL", TAreaPivote::Datos);
         // A filter field with no values chosen leaves the rows of both brands in.
         p.SetCampo("MARCA", TAreaPivote::Filtros);
       },
       {"Centro/2024/Uds. | Centro/2024/PVP Real | Centro/2025/Uds. | Centro/2025/PVP Real | Centro Total/Uds. | "
        "Centro Total/PVP Real | Sur/2025/Uds. | Sur/2025/PVP Real | Sur Total/Uds. | Sur Total/PVP Real | "
        "Total general/Uds. | Total general/PVP Real",
        "1: 2.00 100.00 3.00 150.00 5.00 250.00 1.00 40.00 1.00 40.00 6.00 290.00",
        "2: 1.00 50.00 0.00 0.00 1.00 50.00 6.00 280.50 6.00 280.50 7.00 330.50",
        "Total general: 3.00 150.00 3.00 150.00 6.00 300.00 7.00 320.50 7.00 320.50 13.00 620.50"}},
      {"una marca del filtro",
       [](TModeloPivote& p) {
         p.SetCampo("EMPRESA", TAreaPivote::Columnas);
         p.SetCampo("ANO", TAreaPivote::Columnas);
         p.SetCampo("MES", TAreaPivote::Filas);
         p.SetCampo("UNIDADES", TAreaPivote::Datos);
         p.SetCampo("MARCA", TAreaPivote::Filtros);
         // Sur sold only Oak in January 2025, so its cell there falls to 0.00, but its column
         // stays because of the 4 Ray units in February.
         p.SetValoresFiltro("MARCA", {"Ray"});
       },
       {"Centro/2024/Uds. | Centro/2025/Uds. | Centro Total/Uds. | Sur/2025/Uds. | Sur Total/Uds. | Total general/Uds.",
        "1: 2.00 3.00 5.00 0.00 0.00 5.00", "2: 0.00 0.00 0.00 4.00 4.00 4.00", "Total general: 2.00 3.00 5.00 4.00 4.00 9.00"}},
      {"un grupo contraído",
       [](TModeloPivote& p) {
         p.SetCampo("EMPRESA", TAreaPivote::Columnas);
         p.SetCampo("ANO", TAreaPivote::Columnas);
         p.SetCampo("MES", TAreaPivote::Filas);
         p.SetCampo("UNIDADES", TAreaPivote::Datos);
         // The group is named by its path of values from the outer level. Centro shrinks to one
         // column without the Total mark, holding what its subtotal held: 2 + 3 = 5 in January.
         p.Contraer(TAreaPivote::Columnas, {"Centro"});
       },
       {"Centro/Uds. | Sur/2025/Uds. | Sur Total/Uds. | Total general/Uds.", "1: 5.00 1.00 1.00 6.00", "2: 1.00 6.00 6.00 7.00",
        "Total general: 6.00 7.00 7.00 13.00"}},
      {"las medidas en las filas",
       [](TModeloPivote& p) {
         p.SetCampo("EMPRESA", TAreaPivote::Columnas);
         p.SetCampo("MES", TAreaPivote::Filas);
         p.SetCampo("UNIDADES", TAreaPivote::Datos);
         p.SetCampo("PVP_REAL", TAreaPivote::Datos);
         // Each month, and the grand total too, becomes one line per measure, and the columns lose
         // the measure from their headers.
         p.SetMedidasEnFilas(true);
       },
       {"Centro | Sur | Total general", "1/Uds.: 5.00 1.00 6.00", "1/PVP Real: 250.00 40.00 290.00", "2/Uds.: 1.00 6.00 7.00",
        "2/PVP Real: 50.00 280.50 330.50", "Total general/Uds.: 6.00 7.00 13.00", "Total general/PVP Real: 300.00 320.50 620.50"}},
      {"dos niveles de filas y ninguna columna",
       [](TModeloPivote& p) {
         // With no column field the grand total is the only column, and each shop's subtotal
         // follows its years.
         p.SetCampo("EMPRESA", TAreaPivote::Filas);
         p.SetCampo("ANO", TAreaPivote::Filas);
         p.SetCampo("UNIDADES", TAreaPivote::Datos);
       },
       {"Total general/Uds.", "Centro/2024: 3.00", "Centro/2025: 3.00", "Centro Total: 6.00", "Sur/2025: 7.00", "Sur Total: 7.00",
        "Total general: 13.00"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // A new model for each layout, so that no field, filter or collapsed group passes to the next.
    TModeloPivote p;
    p.SetDataSet(&ds);
    p.SetTitulo("UNIDADES", "Uds.");
    p.SetTitulo("PVP_REAL", "PVP Real");
    c.disponer(p);
    // Headers and cells are read only after this call, once the layout is complete.
    p.Calcular();
    EXPECT_EQ(Tabla(p), c.esperado) << Tabla(p).join('\n').toStdString();
  }
}

TEST_F(Pivote, UnCampoQueCambiaDeAreaYLosValoresDelFiltro) {
  TModeloPivote p;
  p.SetDataSet(&ds);
  p.SetCampo("MARCA", TAreaPivote::Filtros);
  p.SetCampo("MES", TAreaPivote::Filas);
  p.SetCampo("UNIDADES", TAreaPivote::Datos);
  // The values come distinct, in order and as text, and are available before the first Calcular.
  EXPECT_EQ(p.ValoresCampo("MARCA"), (QStringList{"Oak", "Ray"}));
  EXPECT_EQ(p.ValoresCampo("MES"), (QStringList{"1", "2"}));
  // From the filters to the rows, first: brand, then month.
  p.SetCampo("MARCA", TAreaPivote::Filas, 0);
  EXPECT_EQ(p.Campos(TAreaPivote::Filas), (QStringList{"MARCA", "MES"}));
  EXPECT_TRUE(p.Campos(TAreaPivote::Filtros).isEmpty());
  EXPECT_EQ(p.Area("MARCA"), TAreaPivote::Filas);
  p.Calcular();
  QStringList filas;
  // A plus marks a total line: "Oak+" is the brand's subtotal, and the grand total, which has no
  // values, is a bare "+".
  for (const auto& c : p.CabecerasFila()) filas << QStringList(c.valores).join('/') + (c.total ? "+" : "");
  EXPECT_EQ(filas, (QStringList{"Oak/1", "Oak/2", "Oak+", "Ray/1", "Ray/2", "Ray+", "+"}));
  // Oak: 1 in January (Sur) and 1 + 2 in February; Ray: 2 + 3 and 4.
  QStringList v;
  // One measure and no column field leave a single column, 0.
  for (int f = 0; f < int(p.CabecerasFila().size()); ++f) v << p.Valor(f, 0).ToString(0);
  EXPECT_EQ(v, (QStringList{"1", "3", "4", "5", "4", "9", "13"}));
  // Expanding all brings a collapsed group back.
  p.Contraer(TAreaPivote::Filas, {"Oak"});
  p.Calcular();
  // Oak's two months and subtotal become one line, so 7 lines turn into 5.
  EXPECT_EQ(p.CabecerasFila().size(), 5u);
  p.ExpandirTodo();
  p.Calcular();
  EXPECT_EQ(p.CabecerasFila().size(), 7u);
  // No rows: the grand total alone, 0.
  TClientDataSet vacio;
  vacio.AddField("MES", TFieldType::ftInteger);
  vacio.AddField("UNIDADES", TFieldType::ftInteger);
  vacio.CreateDataSet();
  p.SetDataSet(&vacio);
  // The empty dataset has no MARCA field, so the field leaves the layout before the model is
  // calculated again.
  p.SetCampo("MARCA", TAreaPivote::Ninguna);
  p.Calcular();
  // Stops the test here if the line is absent, as the next check reads cell 0, 0.
  ASSERT_EQ(p.CabecerasFila().size(), 1u);
  EXPECT_EQ(p.Valor(0, 0), Money());
}

}  // namespace
