// Label sheets: the positions skipped, the layout in report units worked by hand from the
// sheet's millimetres (a length m is round(m × 3.6) units, halves to even), the size the
// dialogs preselect, and the template laid out in millimetres.
#include <gtest/gtest.h>

#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>

#include "frame/data/Globales.h"
#include "frame/data/Lentora_Ini.h"
#include "products/Imprimir_Etiquetas.h"
#include "products/Imprimir_Etiquetas_Hoja.h"
#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "report/ClientDataSetSource.h"
#include "report/Report.h"

namespace {

// Points the global FicheroIni at a Lentora.ini inside a temporary directory, so that each test
// decides the sheet settings by writing that file, and puts the earlier path back afterwards. The
// cases then run one way: Escribir writes the ini, a new TLentoraIni or a dialog reads it, and the
// result is compared with figures worked out by hand. The plain TEST cases need none of this, as
// they call the arithmetic functions directly.
class Hoja : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    previo = FicheroIni;
    FicheroIni = dir.filePath("Lentora.ini");
  }
  void TearDown() override { FicheroIni = previo; }
  // Truncates, so that a case in a loop sees only its own keys and nothing left by the case
  // before. An empty text leaves an empty file, and every setting then takes its default. The file
  // is closed when f goes out of scope, which gets the text to disk before it is read.
  void Escribir(const QByteArray& texto) {
    QFile f(FicheroIni);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto);
  }
  QTemporaryDir dir;
  QString previo;
};

TEST(HojaEtiquetas, RedondeoAlPar) {
  struct Caso { long long num, den, esperado; };
  // The exact halves are what tell this rounding from the usual one: 5/2 = 2.5 goes down to 2 but
  // 7/2 = 3.5 goes up to 4, and -5/2 goes to -2. 986/4 = 246.5 and 982/4 = 245.5 both meet at 246.
  // 1062/14 = 75.86 is an ordinary rounding up and 756/4 is exact.
  const Caso casos[] = {{5, 2, 2}, {7, 2, 4}, {-5, 2, -2}, {986, 4, 246}, {982, 4, 246}, {1, 3, 0}, {2, 3, 1},
                        {1062, 14, 76}, {756, 4, 189}};
  for (const Caso& c : casos) EXPECT_EQ(DividirRedondeoPar(c.num, c.den), c.esperado) << c.num << "/" << c.den;
  // 3.6 units a millimetre.
  EXPECT_EQ(UnidadesInforme(12), 43);   // 43.2
  EXPECT_EQ(UnidadesInforme(11), 40);   // 39.6
  EXPECT_EQ(UnidadesInforme(297), 1069);  // 1069.2
  EXPECT_EQ(UnidadesInforme(210), 756);
  EXPECT_EQ(UnidadesInforme(0), 0);
}

TEST(HojaEtiquetas, PosicionesSaltadas) {
  struct Caso { int columnas, fila, columna, esperado; const char* porque; };
  // Rows and columns count from 1 and each expected figure is (row - 1) × columns + (column - 1):
  // row 3, column 2 of five columns gives 2 × 5 + 1 = 11. The column is not cut to the sheet's
  // width, so column 7 of five gives 6, the same as row 2, column 2.
  const Caso casos[] = {{5, 1, 1, 0, "row 1, column 1: nothing skipped"},
                        {5, 3, 2, 11, "small labels, row 3 column 2: the twelfth position"},
                        {5, 1, 7, 6, "a column beyond the sheet's reaches into the next row"},
                        {4, 2, 1, 4, "large labels, second row"},
                        {7, 27, 7, 188, "the last Mini-A position"}};
  for (const Caso& c : casos) EXPECT_EQ(SaltoEtiquetas(c.columnas, c.fila, c.columna), c.esperado) << c.porque;
}

TEST_F(Hoja, DisposicionDeCadaHoja) {
  struct Caso {
    const char* porque; TamanoEtiqueta tamano; QByteArray ini; TDisposicionEtiquetas esperada;
  };
  // {rows, columns, paper width, paper height, top, bottom, left, right, row height, column width}
  const Caso casos[] = {
      {"large, defaults: 7 + 76 × 14 would pass the paper's 1069, so 75; no left or right margin", TamanoEtiqueta::Grande,
       "", {14, 4, 756, 1069, 7, 12, -1, -1, 75, 189}},
      {"small, defaults: (1069 - 43 - 40) / 13 = 75.8; (756 - 36 - 36) / 5 = 136.8", TamanoEtiqueta::Pequena, "",
       {13, 5, 756, 1069, 43, 38, 36, 35, 76, 137}},
      {"Mini-A, defaults: 968 / 27 = 35.9; 698 / 7 = 99.7", TamanoEtiqueta::MiniA, "",
       {27, 7, 756, 1069, 47, 50, 29, 27, 36, 100}},
      {"Mini-B, defaults: 939 / 16 = 58.7; 626 / 6 = 104.3", TamanoEtiqueta::MiniB, "",
       {16, 6, 756, 1069, 65, 60, 65, 67, 59, 104}},
      {"small with zero margins: each written as -1; 1069 / 13 = 82.2, 756 / 5 = 151.2", TamanoEtiqueta::Pequena,
       "[Etiquetas]\nPequena Margen Superior=0\nPequena Margen Inferior=0\nPequena Margen Izquierdo=0\n"
       "Pequena Margen Derecho=0\n",
       {13, 5, 756, 1069, -1, 3, -1, 1, 82, 151}},
      {"small, 4 rows: 986 / 4 = 246.5 goes to the even 246", TamanoEtiqueta::Pequena,
       "[Etiquetas]\nPequena Num Filas=4\n", {4, 5, 756, 1069, 43, 42, 36, 35, 246, 137}},
      {"small, 4 rows, top 13 mm (47 units): 982 / 4 = 245.5 goes to the even 246", TamanoEtiqueta::Pequena,
       "[Etiquetas]\nPequena Num Filas=4\nPequena Margen Superior=13\n", {4, 5, 756, 1069, 47, 38, 36, 35, 246, 137}},
      {"large on a letter sheet of 216 x 279 mm", TamanoEtiqueta::Grande,
       "[Etiquetas]\nGrande Ancho Papel=216\nGrande Alto Papel=279\n",
       // W 777.6 -> 778, H 1004.4 -> 1004; (1004 - 7) / 14 = 71.2; 778 / 4 = 194.5 -> 194
       {14, 4, 778, 1004, 7, 3, -1, 2, 71, 194}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    Escribir(c.ini);
    // The settings are read again for each case, after its ini has been written; an object kept
    // from outside the loop could still hold the values of an earlier case.
    const TDisposicionEtiquetas d = CalcularDisposicion(TLentoraIni().HojaEtiquetas(c.tamano));
    EXPECT_EQ(d.filas, c.esperada.filas);
    EXPECT_EQ(d.columnas, c.esperada.columnas);
    EXPECT_EQ(d.anchoPapel, c.esperada.anchoPapel);
    EXPECT_EQ(d.altoPapel, c.esperada.altoPapel);
    // A margin of no units is expected as -1, not 0, on whichever side it falls. The large label's
    // right margin shows it for a computed one: 756 - 4 × 189 = 0, so -1.
    EXPECT_EQ(d.margenSuperior, c.esperada.margenSuperior);
    // The bottom margin is what the rows leave over, not the configured figure. For the small
    // label, 1069 - 43 - 13 × 76 = 38, although its setting counts as 40 units when the row height
    // is worked out. The right margin follows the same rule: 756 - 36 - 5 × 137 = 35.
    EXPECT_EQ(d.margenInferior, c.esperada.margenInferior);
    EXPECT_EQ(d.margenIzquierdo, c.esperada.margenIzquierdo);
    EXPECT_EQ(d.margenDerecho, c.esperada.margenDerecho);
    EXPECT_EQ(d.altoFila, c.esperada.altoFila);
    EXPECT_EQ(d.anchoColumna, c.esperada.anchoColumna);
  }
}

// The expected millimetres are the whole units of the layout divided by 3.6, so the rounding done
// in units carries over: a small label is 137 / 3.6 = 38.06 mm wide, not 38. The -1 of an absent
// margin goes through as it is, without being divided.
TEST_F(Hoja, PlantillaEnMilimetros) {
  struct Caso { TamanoEtiqueta tamano; QByteArray ini; const char* plantilla; double sup, inf, izq, der, ancho, alto; int columnas; };
  const Caso casos[] = {
      {TamanoEtiqueta::Pequena, "", "Productos_Etiquetas_38x21.frf", 43 / 3.6, 38 / 3.6, 10, 35 / 3.6, 137 / 3.6,
       76 / 3.6, 5},
      {TamanoEtiqueta::Grande, "", "Productos_Etiquetas_52x21.frf", 7 / 3.6, 12 / 3.6, -1, -1, 52.5, 75 / 3.6, 4},
      {TamanoEtiqueta::MiniA, "", "Productos_Etiquetas_25x10.frf", 47 / 3.6, 50 / 3.6, 29 / 3.6, 27 / 3.6, 100 / 3.6,
       10, 7},
      {TamanoEtiqueta::MiniB, "", "Productos_Etiquetas_16x6.frf", 65 / 3.6, 60 / 3.6, 65 / 3.6, 67 / 3.6, 104 / 3.6,
       59 / 3.6, 6},
      {TamanoEtiqueta::Pequena, "[Etiquetas]\nPequena Margen Superior=0\n", "Productos_Etiquetas_38x21.frf", -1,
       42 / 3.6, 10, 35 / 3.6, 137 / 3.6, 79 / 3.6, 5},  // (1069 - 0 - 40) / 13 = 79.2
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.plantilla);
    Escribir(c.ini);
    TfrxReport informe;
    QString plantilla;
    // Fills both outputs from the ini in force at the call: the template's file name and the
    // report with that template already laid out.
    PrepararEtiquetes(c.tamano, plantilla, informe);
    EXPECT_EQ(plantilla, c.plantilla);
    const TfrxPage& p = informe.plantilla.pagina;
    EXPECT_NEAR(p.margenSup, c.sup, 1e-9);
    EXPECT_NEAR(p.margenInf, c.inf, 1e-9);
    EXPECT_NEAR(p.margenIzq, c.izq, 1e-9);
    EXPECT_NEAR(p.margenDer, c.der, 1e-9);
    EXPECT_NEAR(p.ancho, 756 / 3.6, 1e-9);
    // The paper height is also the rounded one: 1069 / 3.6 = 296.94 mm rather than 297. The width
    // comes out at exactly 210 because 210 × 3.6 is a whole 756.
    EXPECT_NEAR(p.alto, 1069 / 3.6, 1e-9);
    const TfrxBand* b = informe.plantilla.Banda("MasterData1");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->columnas, c.columnas);
    EXPECT_NEAR(b->anchoColumna, c.ancho, 1e-9);
    EXPECT_NEAR(b->alto, c.alto, 1e-9);
    const TfrxBand* m = informe.plantilla.Banda("MargeAddicional");
    ASSERT_NE(m, nullptr);
    // The band must still exist in the template but take up no height, since the sum below counts
    // only the top margin and the label rows.
    EXPECT_EQ(m->alto, 0);
      // The whole sheet fits the paper: the last row is not pushed to a page of its own.
    const int filas = TLentoraIni().HojaEtiquetas(c.tamano).filas;
    // A top margin of -1 counts as 0 here. With the small defaults the sum is (43 + 13 × 76) / 3.6
    // = 286.4 mm against 296.9 of paper; the 1e-9 only absorbs floating-point error.
    EXPECT_LE((p.margenSup < 0 ? 0 : p.margenSup) + b->alto * filas, p.alto + 1e-9);
  }
}

TEST_F(Hoja, TamanoPreseleccionado) {
  struct Caso { QByteArray ini; const char* radio; const char* porque; };
  const Caso casos[] = {
      {"", "rbPequena", "no Por_Defecto: the small label"},
      {"[Etiquetas]\nPor_Defecto=Etiqueta Grande (52x21)\n", "rbGrande", "the caption exactly"},
      {"[Etiquetas]\nPor_Defecto=Etiqueta Mini-B (16x6)\n", "rbMiniB", "the caption exactly"},
      {"[Etiquetas]\nPor_Defecto=etiqueta grande (52X21)\n", "rbPequena", "other letter case: the small label"},
      {"[Etiquetas]\nPor_Defecto=Grande\n", "rbPequena", "not a caption"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    Escribir(c.ini);
    TfrmImprimir_Etiquetas_AmbTamany d(nullptr);
    // The button is found by its object name, and the dialog is never shown, so the choice has to
    // be made by the time the constructor ends.
    auto* r = d.findChild<QRadioButton*>(c.radio);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isChecked());
  }
}

TEST_F(Hoja, EachTemplateDrawsTheKeyAsEan13OrALongerKeyAsCode128) {
  // Three label rows in memory: the skipped positions come ahead, then a key of four digits and
  // one of thirteen.
  for (const auto& def : Etiquetas) {
    SCOPED_TRACE(def.plantilla);
    TClientDataSet ds;
    for (const auto& c : ColumnasEtiqueta) {
      const QString tipo = QString::fromLatin1(c.tipo);
      // The field type follows from the start of the column's SQL type, and a type not named here
      // becomes a date and time. A column added to ColumnasEtiqueta with another kind of type
      // needs its own branch.
      ds.AddField(QString::fromLatin1(c.nombre),
                  tipo.startsWith("VARCHAR")     ? TFieldType::ftString
                  : tipo == "BIGINT"             ? TFieldType::ftLargeint
                  : tipo == "INTEGER"            ? TFieldType::ftInteger
                  : tipo.startsWith("NUMERIC")   ? TFieldType::ftMoney
                                                 : TFieldType::ftDateTime,
                  100);
    }
    ds.CreateDataSet();
    for (qint64 clave : {7001LL, 1234567890123LL}) {
      ds.Append();
      ds.FieldByName("CODIGO")->SetValue(clave);
      ds.FieldByName("PRODUCTO")->SetValue(QStringLiteral("P%1").arg(clave));
      ds.Post();
    }
    // Two blank rows go in ahead of the two products, hence four records, and the cursor is left
    // on the first blank one, whose CODIGO reads as 0.
    AnteponerEtiquetasVacias(ds, 2);
    ASSERT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.FieldByName("CODIGO")->Value().toLongLong(), 0);
    TfrxReport informe;
    QString plantilla;
    PrepararEtiquetes(def.tamano, plantilla, informe);
    TfrxClientDataSetSource fuente("cdsEtiquetas", &ds);
    informe.RegistrarDatos(&fuente);
    const TfrxPreparedReport p = informe.Preparar();
    QStringList ean, largo;
    // Both barcode objects are looked up on the page, but only those that really drew bars are
    // counted. That leaves out the blank rows and the object that does not suit the key's length.
    // 7001 is expected with eight zeros in front, to make twelve digits.
    for (const TfrxElemento* e : p.Elementos(0, "CodigoEAN"))
      if (!e->barras.empty()) ean << e->texto;
    for (const TfrxElemento* e : p.Elementos(0, "CodigoLargo"))
      if (!e->barras.empty()) largo << e->texto;
    // Errors are looked for in every barcode object, including those without bars, so a blank row
    // that failed to encode would show up here and not pass as merely empty.
    for (const char* o : {"CodigoEAN", "CodigoLargo"})
      for (const TfrxElemento* e : p.Elementos(0, o)) EXPECT_TRUE(e->error.isEmpty()) << e->error.toStdString();
    EXPECT_EQ(ean, QStringList({"000000007001"})) << "twelve digits: the symbol adds the check digit";
    EXPECT_EQ(largo, QStringList({"1234567890123"}));
  }
}

}  // namespace
