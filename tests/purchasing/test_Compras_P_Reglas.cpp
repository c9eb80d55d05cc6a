// The rules of a purchase line typed by hand, on an in-memory line: the brand's defaults, the
// rates of group and category, the price triangle, the names and what a duplicate copies.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "dataset/Money.h"
#include "purchasing/core/Compras_P_Reglas.h"
#include "tests/products/FuentePrueba.h"

namespace {

// Margin handed to the rules as the fallback for a brand that brings none of its own: brand 31
// below has margin 0, and its lines must end with 80.
constexpr int kDefecto = 80;

// Builds the amount from its text, so 5.2 or 15.73 never passes through a double here and can be
// compared as Money without a tolerance.
QVariant V(const char* importe) { return QVariant::fromValue(Money::FromString(QString::fromLatin1(importe))); }

// The rules work on two things prepared here: `f`, which plays the lookup tables, and a dataset
// that Linea shapes under the prefix a test chooses. No database takes part, so a lookup finds
// just the rows entered in SetUp or in the test itself.
class ReglasLinea : public ::testing::Test {
 protected:
  void SetUp() override {
    // Group 1 and category 7 carry different rates, 21 and 5.2 against 10 and 1.4, so an assertion
    // can tell which of the two supplied the value.
    f.Fila("cdsProductosGrupos", 1, "PRG_IVA", V("21"));
    f.Fila("cdsProductosGrupos", 1, "PRG_REC_EQ", V("5.2"));
    f.Fila("cdsProductosSubgrupos", 7, "PRS_IVA", V("10"));
    f.Fila("cdsProductosSubgrupos", 7, "PRS_REC_EQ", V("1.4"));
    // Category 8 gets no PRS_REC_EQ at all. A line moving to it from category 7 must drop the 1.4
    // it had, and must not go back to the group's 5.2 either.
    f.Fila("cdsProductosSubgrupos", 8, "PRS_IVA", V("4"));
    // Brand 30: fixed prices and its own margin; brand 31: neither.
    f.Fila("cdsMarcas", 30, "MAR_MARCA", QStringLiteral("Visa"));
    f.Fila("cdsMarcas", 30, "MAR_PVC_FIJO", V("12.5"));
    f.Fila("cdsMarcas", 30, "MAR_PVP_FIJO", V("40"));
    f.Fila("cdsMarcas", 30, "MAR_MARGEN_COMERCIAL", 120);
    f.Fila("cdsMarcas", 30, "MAR_DTO_COMPRA", V("15"));
    // Category 7 and supplier 600 differ from what the tests put on the line, category 8 and
    // supplier 900. That is how they see whether the brand's value or the line's own one won.
    f.Fila("cdsMarcas", 30, "MAR_PRS_ID", 7);
    f.Fila("cdsMarcas", 30, "MAR_PRV_ID", 600);
    f.Fila("cdsMarcas", 30, "MAR_CRIS_PCM_ID", 3);
    f.Fila("cdsMarcas", 30, "MAR_CRIS_INDICE", 1.6);
    f.Fila("cdsMarcas", 31, "MAR_MARCA", QStringLiteral("Sola"));
    f.Fila("cdsMarcas", 31, "MAR_MARGEN_COMERCIAL", 0);
  }
  // A line with the columns the rules touch, under `prefijo`, in insert.
  void Linea(TClientDataSet& ds, const QString& prefijo) {
    auto campo = [&](const char* n, TFieldType t) { ds.AddField(prefijo + QString::fromLatin1(n), t, 50); };
    for (const char* n : {"ID", "PRD_ID", "PRG_ID", "PRS_ID", "PRV_ID", "MAR_ID", "CRIS_MAT_ID", "MONT_MAT_ID", "VPR_ID", "PLI_ID", "ALB_ID"})
      campo(n, TFieldType::ftLargeint);
    for (const char* n : {"PVC", "PVP", "IVA", "REC_EQ", "DTO_COMPRA", "DTO1", "DTO2", "DTO3", "OFERTA_PVP"})
      campo(n, TFieldType::ftMoney);
    for (const char* n : {"UNIDADES", "MARGEN_COMERCIAL", "DERECHO", "IZQUIERDO", "LENT_DESHECHABLE", "MONT_PUENTE",
                          "MONT_FRENTE"})
      campo(n, TFieldType::ftInteger);
    for (const char* n : {"CRIS_INDICE", "CRIS_ABBE", "CRIS_DENSIDAD", "CRIS_ESFERA"}) campo(n, TFieldType::ftFloat);
    for (const char* n : {"MODELO", "NOMBRE", "NOMBRE_GENERICO", "MONT_COLOR"}) campo(n, TFieldType::ftString);
    for (const char* n : {"OFERTA_HASTA", "CADUCIDAD"}) campo(n, TFieldType::ftDateTime);
    // This column has no prefix in either kind of line. The duplicate test checks that its value
    // stays behind too.
    ds.AddField(QStringLiteral("TMP_ID"), TFieldType::ftLargeint);
    ds.CreateDataSet();
    ds.Append();
  }
  TFuentePrueba f;
};

TEST_F(ReglasLinea, NuevaLineaLlevaElIvaDelGrupoYLaCategoriaElSuyo) {
  TClientDataSet ds;
  Linea(ds, "PLI_");
  TReglasLineaCompra r("PLI_", f, kDefecto);
  // Group 1 gives the rates and 900 becomes the supplier of the line.
  r.IniciarLinea(ds, 1, 900);
  EXPECT_EQ(ds.FieldByName("PLI_UNIDADES")->AsInteger(), 1);
  EXPECT_EQ(ds.FieldByName("PLI_PRV_ID")->AsLargeInt(), 900);
  EXPECT_EQ(ds.FieldByName("PLI_IVA")->AsMoney(), Money(21));
  EXPECT_EQ(ds.FieldByName("PLI_REC_EQ")->AsMoney(), Money::FromString("5.2"));
  // Zero and null are different starting points: CalcularImportes fills in an empty member of the
  // price triangle but respects a zero. AsFloat alone could hide a null, hence the separate IsNull
  // check.
  for (const char* c : {"PLI_PVC", "PLI_PVP", "PLI_MARGEN_COMERCIAL", "PLI_DTO_COMPRA", "PLI_DERECHO", "PLI_IZQUIERDO"}) {
    EXPECT_FALSE(ds.FieldByName(c)->IsNull()) << c;
    EXPECT_EQ(ds.FieldByName(c)->AsFloat(), 0.0) << c;
  }
  ds.FieldByName("PLI_PRS_ID")->SetValue(7);
  r.CambioCategoria(ds);
  EXPECT_EQ(ds.FieldByName("PLI_IVA")->AsMoney(), Money(10));
  EXPECT_EQ(ds.FieldByName("PLI_REC_EQ")->AsMoney(), Money::FromString("1.4"));
  // A category without a surcharge leaves none.
  ds.FieldByName("PLI_PRS_ID")->SetValue(8);
  r.CambioCategoria(ds);
  EXPECT_EQ(ds.FieldByName("PLI_IVA")->AsMoney(), Money(4));
  EXPECT_EQ(ds.FieldByName("PLI_REC_EQ")->AsMoney(), Money());
}

// Every case starts from a fresh line of group 1 and supplier 900, sets a brand and runs
// CambioMarca. The first option decides whether the supplier follows the brand: with it 900 turns
// into 600, or into 0 for brand 31, which has none.
TEST_F(ReglasLinea, DefectosDeLaMarca) {
  struct Caso {
    const char* caso;
    qint64 marca;
    QVariant categoria;
    TReglasLineaCompra::TOpcionesMarca opciones;
    const char *pvc, *pvp;
    int margen;
    const char* dto;
    qint64 categoriaFinal, proveedorFinal;
    QVariant modelo, material;
  };
  const Caso casos[] = {
      {"PreciosFijosYSuMargen", 30, QVariant(), {}, "12.5", "40", 120, "15", 7, 900, QVariant(), QVariant()},
      {"LaCategoriaDeLaLineaSeQueda", 30, 8, {}, "12.5", "40", 120, "15", 8, 900, QVariant(), QVariant()},
      {"SinPreciosNiMargen", 31, QVariant(), {}, "0", "0", kDefecto, "0", 0, 900, QVariant(), QVariant()},
      {"AlbaranConSuProveedorYDatosDeCristal", 30, QVariant(), {true, true, true}, "12.5", "40", 120, "15", 7, 600,
       QStringLiteral("Visa"), 3},
      {"MarcaSinProveedorDejaCero", 31, QVariant(), {true, false, false}, "0", "0", kDefecto, "0", 0, 0, QVariant(),
       QVariant()},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caso);
    TClientDataSet ds;
    Linea(ds, "ALI_");
    TReglasLineaCompra r("ALI_", f, kDefecto);
    r.IniciarLinea(ds, 1, 900);
    // The brand overrides a cost already typed, even when it has no fixed price: 99 becomes 12.5
    // with brand 30 and 0 with brand 31.
    ds.FieldByName("ALI_PVC")->SetAsMoney(Money(99));  // typed before the brand
    // A null category leaves room for the brand's category 7, while 8 has to survive. It must be
    // set before CambioMarca, which looks at what the line holds at that moment.
    ds.FieldByName("ALI_PRS_ID")->SetValue(c.categoria);
    ds.FieldByName("ALI_MAR_ID")->SetValue(c.marca);
    r.CambioMarca(ds, c.opciones);
    EXPECT_EQ(ds.FieldByName("ALI_PVC")->AsMoney(), Money::FromString(c.pvc));
    EXPECT_EQ(ds.FieldByName("ALI_PVP")->AsMoney(), Money::FromString(c.pvp));
    EXPECT_EQ(ds.FieldByName("ALI_MARGEN_COMERCIAL")->AsInteger(), c.margen);
    EXPECT_EQ(ds.FieldByName("ALI_DTO_COMPRA")->AsMoney(), Money::FromString(c.dto));
    EXPECT_EQ(ds.FieldByName("ALI_PRS_ID")->AsLargeInt(), c.categoriaFinal);
    EXPECT_EQ(ds.FieldByName("ALI_PRV_ID")->AsLargeInt(), c.proveedorFinal);
    // Compared as text, so a null model and an empty one count as equal. The material below is
    // compared by nullness first, because there an empty column has to stay null.
    EXPECT_EQ(ds.FieldByName("ALI_MODELO")->Value().toString(), c.modelo.toString());
    EXPECT_EQ(ds.FieldByName("ALI_CRIS_MAT_ID")->IsNull(), c.material.isNull());
    if (!c.material.isNull()) {
      EXPECT_EQ(ds.FieldByName("ALI_CRIS_MAT_ID")->AsLargeInt(), c.material.toLongLong());
    }
  }
}

TEST_F(ReglasLinea, ElMiembroVacioSeCalculaDeLosOtrosDos) {
  // Worked by hand with VAT 21: 10 x 130 x 121 / 10000 = 15.73; 15.73 x 10000 / (130 x 121) = 10;
  // 100 x 24.20 / (121 x 10 / 100) - 100 = 100.
  struct Caso { const char* caso; QVariant pvc, pvp, margen; const char *pvcFinal, *pvpFinal; QVariant margenFinal; };
  // An empty QVariant marks the member to be worked out. In the last case a margin of 0 counts as
  // no margin: the sale price stays null instead of becoming 10 x 100 x 121 / 10000 = 12.10.
  const Caso casos[] = {
      {"VentaVacia", V("10"), QVariant(), 30, "10", "15.73", 30},
      {"CosteVacio", QVariant(), V("15.73"), 30, "10", "15.73", 30},
      {"MargenVacio", V("10"), V("24.2"), QVariant(), "10", "24.2", 100},
      // A zero is a value: nothing is recomputed over it.
      {"VentaCeroSeQueda", V("10"), V("0"), 30, "10", "0", 30},
      {"SinMargenNoHayVenta", V("10"), QVariant(), 0, "10", nullptr, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caso);
    TClientDataSet ds;
    Linea(ds, "PLI_");
    TReglasLineaCompra r("PLI_", f, kDefecto);
    int llamadas = 0;
    // Wired as the editors wire it: each write-back comes in again and must not recompute.
    for (const char* n : {"PLI_PVC", "PLI_PVP", "PLI_MARGEN_COMERCIAL", "PLI_IVA"})
      ds.FieldByName(n)->OnChange = [&](TField&) {
        ++llamadas;
        r.CalcularImportes(ds);
      };
    // The cost goes in last because its change is the one measured. The earlier assignments fire
    // the handler as well, so the counter returns to zero just before it. With the cost empty,
    // 15.73 and 30 can already produce 10 here; clearing it then makes the rule produce it again.
    ds.FieldByName("PLI_IVA")->SetAsMoney(Money(21));
    ds.FieldByName("PLI_MARGEN_COMERCIAL")->SetValue(c.margen);
    ds.FieldByName("PLI_PVP")->SetValue(c.pvp);
    llamadas = 0;
    ds.FieldByName("PLI_PVC")->SetValue(c.pvc);
    // One call for the cost being set and at most one more for the member written back. A third
    // would mean that the write-back had set off another calculation.
    EXPECT_LE(llamadas, 2);
    EXPECT_EQ(ds.FieldByName("PLI_PVC")->AsMoney(), Money::FromString(c.pvcFinal));
    // A null pointer in the table asks for a null column. It needs its own branch, since AsMoney
    // on its own would not separate an empty price from a price of zero.
    if (c.pvpFinal) EXPECT_EQ(ds.FieldByName("PLI_PVP")->AsMoney(), Money::FromString(c.pvpFinal));
    else EXPECT_TRUE(ds.FieldByName("PLI_PVP")->IsNull());
    EXPECT_EQ(ds.FieldByName("PLI_MARGEN_COMERCIAL")->AsInteger(), c.margenFinal.toInt());
  }
}

// CambioMarca writes cost, price and margin one after another with the handler live. If the
// handler worked on 12.5 and 120 while the price was still empty, it would get 33.28; the brand's
// fixed 40 has to be what remains.
TEST_F(ReglasLinea, LaMarcaNoRecalculaConMedioTriangulo) {
  TClientDataSet ds;
  Linea(ds, "PLI_");
  TReglasLineaCompra r("PLI_", f, kDefecto);
  for (const char* n : {"PLI_PVC", "PLI_PVP", "PLI_MARGEN_COMERCIAL"})
    ds.FieldByName(n)->OnChange = [&](TField&) { r.CalcularImportes(ds); };
  r.IniciarLinea(ds, 1, 900);
  ds.FieldByName("PLI_PVP")->Clear();
  ds.FieldByName("PLI_MAR_ID")->SetValue(30);
  r.CambioMarca(ds, {});
  EXPECT_EQ(ds.FieldByName("PLI_PVP")->AsMoney(), Money(40));
  // Then the sale price cleared: recomputed from the brand's cost and margin, 12.5 x 220 x 121 / 10000.
  ds.FieldByName("PLI_PVP")->Clear();
  // The product is exactly 33.275, so this also pins the rounding to cents: half goes up, to
  // 33.28.
  EXPECT_EQ(ds.FieldByName("PLI_PVP")->AsMoney(), Money::FromString("33.28"));
}

TEST_F(ReglasLinea, NombresPorGrupo) {
  f.Fila("cdsProveedores", 900, "PRV_NOMBRE_COMERCIAL", QStringLiteral("Norte"));
  f.Fila("cdsProveedores", 900, "PRV_RAZON_SOCIAL", QStringLiteral("Norte SA"));
  TClientDataSet ds;
  Linea(ds, "PLI_");
  TReglasLineaCompra r("PLI_", f, kDefecto);
  r.IniciarLinea(ds, 1, 900);
  // Set without calling CambioMarca, so the category is still empty until the test fills it and
  // the name depends just on the values given here.
  ds.FieldByName("PLI_MAR_ID")->SetValue(30);
  ds.FieldByName("PLI_MODELO")->SetValue("Aviador");
  ds.FieldByName("PLI_MONT_PUENTE")->SetValue(18);
  ds.FieldByName("PLI_MONT_FRENTE")->SetValue(52);
  ds.FieldByName("PLI_MONT_COLOR")->SetValue("Oro");
  ds.FieldByName("PLI_PRS_ID")->SetValue(7);
  r.Renombrar(ds, 1);
  // The expected text comes from the same composing functions, so what is tested is which one
  // group 1 or 5 picks and with which columns. The check for "Aviador" guards against both sides
  // being empty.
  EXPECT_EQ(ds.FieldByName("PLI_NOMBRE")->AsString(),
            ComposarNomMontura(f, 900, 30, "Aviador", 18, 52, "Oro"));
  EXPECT_EQ(ds.FieldByName("PLI_NOMBRE_GENERICO")->AsString(), ComposarDescripcioMontura(f, 7, QVariant()));
  EXPECT_TRUE(ds.FieldByName("PLI_NOMBRE")->AsString().contains("Aviador"));
  r.Renombrar(ds, 5);
  EXPECT_EQ(ds.FieldByName("PLI_NOMBRE")->AsString(), ComposarNomAltres(f, 900, 30, "Aviador"));
  // Group 9 has no composer for its name: Nombres returns an empty first text.
  EXPECT_TRUE(r.Nombres(ds, 9).first.isEmpty());
}

TEST_F(ReglasLinea, QueCopiaUnDuplicado) {
  struct Caso { const char* prefijo; QStringList copiados, vacios; };
  // The two kinds of line differ in their links. An order line loses its sale line, PLI_VPR_ID; a
  // delivery line keeps its note, ALI_ALB_ID, but loses the order line it came from and the offer
  // columns.
  const Caso casos[] = {
      {"PLI_",
       {"PLI_MODELO", "PLI_PVC", "PLI_PVP", "PLI_MARGEN_COMERCIAL", "PLI_MAR_ID", "PLI_PRS_ID", "PLI_NOMBRE", "PLI_CRIS_ESFERA",
        "PLI_DERECHO", "PLI_UNIDADES"},
       {"PLI_ID", "PLI_PRD_ID", "PLI_VPR_ID", "TMP_ID"}},
      {"ALI_",
       {"ALI_MODELO", "ALI_ALB_ID", "ALI_CADUCIDAD", "ALI_CRIS_MAT_ID", "ALI_DTO3", "ALI_IZQUIERDO"},
       {"ALI_ID", "ALI_PRD_ID", "ALI_PLI_ID", "ALI_OFERTA_PVP", "ALI_OFERTA_HASTA", "TMP_ID"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.prefijo);
    TClientDataSet ds;
    Linea(ds, c.prefijo);
    // Every column gets a value first, so a null after the copy can only mean that the column was
    // left out, and not that it was empty in the source.
    for (int i = 0; i < ds.FieldCount(); ++i) {
      TField* campo = ds.Fields(i);
      if (campo->DataType() == TFieldType::ftString) campo->SetValue("x");
      else if (campo->DataType() == TFieldType::ftDateTime) campo->SetValue(QDateTime(QDate(2026, 5, 1), QTime(0, 0)));
      else campo->SetValue(5);
    }
    ds.Post();
    TReglasLineaCompra r(c.prefijo, f, kDefecto);
    // The values are read while the posted record is current and travel in the map, because Append
    // moves to a new empty record before they are written.
    const QVariantMap copia = r.LeerDuplicado(ds);
    ds.Append();
    TReglasLineaCompra::EscribirDuplicado(ds, copia);
    for (const QString& n : c.copiados) EXPECT_FALSE(ds.FieldByName(n)->IsNull()) << n.toStdString();
    for (const QString& n : c.vacios) EXPECT_TRUE(ds.FieldByName(n)->IsNull()) << n.toStdString();
  }
}

}  // namespace
