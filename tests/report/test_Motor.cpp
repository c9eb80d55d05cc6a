// Preparation of reports into pages: bands over data, groups and totals, page breaks, labels,
// errors and the before-print hook.
#include <gtest/gtest.h>

#include <map>

#include "Datos.h"
#include "dataset/Money.h"
#include "report/Format.h"
#include "report/Report.h"

namespace {

QStringList TextosDe(const TfrxPreparedReport& p, const QString& objeto) {
  QStringList r;
  for (int i = 0; i < p.NumPaginas(); ++i)
    for (auto* e : p.Elementos(i, objeto)) r << e->texto;
  return r;
}

TfrxReport Ejemplo() {
  TfrxReport r;
  r.CargarPlantilla(PlantillaEjemplo());
  return r;
}

}  // namespace

TEST(Motor, MaestroDetalleConGruposYTotales) {
  TDatosEjemplo d(6, 3);  // groups A (1..3) and B (4..6)
  TfrxReport r = Ejemplo();
  d.Registrar(r);
  r.SetVariable("Empresa", "Óptica Centro");
  const TfrxPreparedReport p = r.Preparar();
  ASSERT_EQ(p.NumPaginas(), 2);  // the summary with its chart does not fit on page 1

  EXPECT_EQ(TextosDe(p, "Grupo"), QStringList({"Grupo A", "Grupo B"}));
  // Group footers show the group's own value and sum, not the next group's.
  EXPECT_EQ(TextosDe(p, "TotalGrupo"), QStringList({"Total A: 6,00", "Total B: 15,00"}));
  EXPECT_EQ(TextosDe(p, "TotalGeneral"), QStringList({"Total: 21,00  Ventas: 6  Media: 3,50"}));
  // Details only under their own sale; a sale without lines prints no detail footer.
  EXPECT_EQ(TextosDe(p, "Producto").size(), 8);
  EXPECT_EQ(TextosDe(p, "TotalLineas"),
            QStringList(4, "Líneas: 2  Unidades: 3"));
  EXPECT_EQ(TextosDe(p, "Empresa"), QStringList({"Óptica: Óptica Centro"}));
  EXPECT_EQ(TextosDe(p, "Fecha").first(), "02/03/2024");
  EXPECT_EQ(TextosDe(p, "Linea"), QStringList({"Fila 1", "Fila 2", "Fila 3", "Fila 4", "Fila 5", "Fila 6"}));

  // Bands follow each other down the page: the first sale sits under the title and header.
  const auto* titulo = p.Elementos(0, "Titulo").front();
  const auto* cliente = p.Elementos(0, "Cliente").front();
  EXPECT_DOUBLE_EQ(titulo->rect.top(), 10);
  EXPECT_DOUBLE_EQ(cliente->rect.top(), 10 + 30 + 8 + 7);
  EXPECT_EQ(cliente->texto, "1 Cliente 1");
  // Barcode bars came from Zint; the chart got one point per line.
  EXPECT_FALSE(p.Elementos(0, "Codigo").front()->barras.empty());
  const auto graf = p.Elementos(1, "Grafico");
  ASSERT_EQ(graf.size(), 1u);
  EXPECT_EQ(graf.front()->valores.size(), 8u);
  EXPECT_EQ(graf.front()->categorias.first(), "Montura 1");
}

TEST(Motor, SaltosDePaginaConNumeroYTotalDePaginas) {
  TDatosEjemplo d(120, 1000);
  TfrxReport r = Ejemplo();
  d.Registrar(r);
  const TfrxPreparedReport p = r.Preparar();
  ASSERT_GT(p.NumPaginas(), 5);
  const QString total = QString::number(p.NumPaginas());
  for (int i = 0; i < p.NumPaginas(); ++i) {
    const auto pie = p.Elementos(i, "Pagina");
    ASSERT_EQ(pie.size(), 1u) << "page " << i + 1;
    EXPECT_EQ(pie.front()->texto, QString("Página %1 de %2").arg(i + 1).arg(total));
    // The footer sits at the bottom margin; nothing of the body runs into it.
    EXPECT_DOUBLE_EQ(pie.front()->rect.top(), 297 - 10 - 6 + 1);
    for (const auto& e : p.paginas[i].elementos)
      if (e.banda != "PageFooter1") { EXPECT_LE(e.rect.top(), 297 - 10 - 6) << e.objeto.toStdString(); }
    // Every page but the first repeats the page header at its top.
    EXPECT_DOUBLE_EQ(p.Elementos(i, "CabCliente").front()->rect.top(), i == 0 ? 10 + 30 + 1 : 10 + 1);
  }
  // No sale is lost or printed twice across the breaks.
  EXPECT_EQ(TextosDe(p, "Cliente").size(), 120);
  EXPECT_EQ(TextosDe(p, "Cliente").last(), "120 Cliente 120");
}

// Detail rows come from a source in another order than their masters, with keys of other
// number types; each master of a long report gets exactly its own rows, in the source's order,
// read by their field names in any case, and its footer totals only those.
TEST(Motor, CadaMaestroTieneSusDetallesEnUnInformeLargo) {
  constexpr int kMaestros = 400;
  TfrxMemoryDataSource ventas("fdsReport", {"VTA_ID", "CLIENTE"});
  TfrxMemoryDataSource lineas("fdsLineas", {"VTA_ID", "PRODUCTO", "PVP"});
  for (int i = 1; i <= kMaestros; ++i) ventas.Agregar({i, QString("Cliente %1").arg(i)});
  // Sale i has i % 4 lines; they are added backwards and interleaved with other sales' lines.
  std::map<int, QStringList> esperadas;
  for (int j = 3; j >= 0; --j)
    for (int i = kMaestros; i >= 1; --i) {
      if (j >= i % 4) continue;
      const QVariant clave = j == 0 ? QVariant(qint64(i)) : j == 1 ? QVariant(double(i)) : QVariant::fromValue(Money(i));
      lineas.Agregar({clave, QString("P%1.%2").arg(i).arg(j), QVariant::fromValue(Money::FromRaw(j * 10000 + i))});
      esperadas[i] << QString("P%1.%2 de Cliente %1").arg(i).arg(j);
    }
  TfrxReport r;
  r.plantilla.CargarDeTexto(R"(<report version="1" name="Ventas" dataset="fdsReport">
  <page width="210" height="297" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <band type="MasterData" name="Venta" height="6" dataset="fdsReport">
    <text name="Cliente" x="0" y="0" width="120" height="5">[CLIENTE]</text>
  </band>
  <band type="DetailData" name="Linea" height="5" dataset="fdsLineas" masterField="VTA_ID" detailField="VTA_ID">
    <text name="Producto" x="10" y="0" width="110" height="5">[producto] de [Cliente]</text>
  </band>
  <band type="DetailFooter" name="PieLineas" height="5">
    <text name="Suma" x="150" y="0" width="40" height="5" format="0.00">[SUM([Pvp])]</text>
    <text name="Cuenta" x="120" y="0" width="20" height="5">[COUNT()]</text>
  </band>
</report>)", "Ventas.frf");
  r.RegistrarDatos(&ventas);
  r.RegistrarDatos(&lineas);
  const TfrxPreparedReport p = r.Preparar();
  ASSERT_GT(p.NumPaginas(), 20);
  // Walk the pages in print order: after each sale, its lines and then its footer.
  int maestro = 0;
  QStringList vistas, sumas;
  auto cerrar = [&] {
    if (maestro == 0) return;
    EXPECT_EQ(vistas, esperadas[maestro]) << "Cliente " << maestro;
    vistas.clear();
  };
  for (const TfrxPaginaPreparada& pag : p.paginas)
    for (const TfrxElemento& e : pag.elementos) {
      if (e.objeto == "Cliente") {
        cerrar();
        EXPECT_EQ(e.texto, QString("Cliente %1").arg(++maestro));
      } else if (e.objeto == "Producto") {
        vistas << e.texto;
      } else if (e.objeto == "Suma") {
        const int n = maestro % 4;
        // Hand sum: lines j = 0..n-1 of sale i cost (j * 10000 + i) ten-thousandths.
        const double suma = (10000.0 * n * (n - 1) / 2 + double(n) * maestro) / 10000;
        sumas << e.texto;
        EXPECT_EQ(e.texto, QString::number(suma, 'f', 2).replace('.', ',')) << "Cliente " << maestro;
      } else if (e.objeto == "Cuenta") {
        EXPECT_EQ(e.texto, QString::number(maestro % 4)) << "Cliente " << maestro;
      }
    }
  cerrar();
  EXPECT_EQ(maestro, kMaestros);
  EXPECT_EQ(sumas.size(), kMaestros - kMaestros / 4);  // sales without lines print no footer
}

TEST(Motor, CampoQueNoExisteDaUnErrorClaro) {
  struct Caso {
    QString texto;
    QString esperado;
  };
  const Caso casos[] = {
      {"[NO_EXISTE]", "\"NO_EXISTE\""},
      {"[fdsReport.\"CLI_NIF\"]", "\"CLI_NIF\" no existe en \"fdsReport\""},
      {"[fdsOtro.\"X\"]", "Dataset desconocido \"fdsOtro\""},
      {"[SUM([IMPORTE]) + ]", "Expresión no válida"},
  };
  for (const Caso& c : casos) {
    TDatosEjemplo d(3, 3);
    TfrxReport r = Ejemplo();
    d.Registrar(r);
    r.plantilla.Objeto("Cliente")->texto = c.texto;
    try {
      r.Preparar();
      ADD_FAILURE() << "no error for " << c.texto.toStdString();
    } catch (const EfrxError& e) {
      EXPECT_TRUE(e.Mensaje().contains(c.esperado)) << e.Mensaje().toStdString();
      EXPECT_TRUE(e.Mensaje().contains("Cliente")) << "names the object: " << e.Mensaje().toStdString();
    }
  }
}

TEST(Motor, DatasetDeBandaSinRegistrarDaError) {
  TfrxReport r = Ejemplo();
  TfrxMemoryDataSource ventas("fdsReport", {"VTA_ID"});
  r.RegistrarDatos(&ventas);
  EXPECT_THROW(r.Preparar(), EfrxError);
}

TEST(Motor, PlantillaQueFaltaONoValidaDaError) {
  TfrxReport r;
  EXPECT_THROW(r.CargarPlantilla("/no/existe/Factura.frf"), EfrxError);
  const QByteArray rotas[] = {
      "<report><band type=\"Nada\" name=\"B\"/></report>",
      "<report><band type=\"MasterData\" name=\"B\"/></report>",  // no dataset anywhere
      "<report><page width=\"abc\"/></report>",
      "<informe/>",
      "<report><band type=\"ReportTitle\" name=\"T\"><text name=\"a\" halign=\"arriba\"/></band></report>",
  };
  for (const QByteArray& x : rotas) EXPECT_THROW(r.plantilla.CargarDeTexto(x, "prueba"), EfrxError) << x.data();
}

// Label sheets: columns across, rows down, and the first positions left empty.
TEST(Motor, EtiquetasEmpiezanEnLaPosicionPedida) {
  TfrxTemplate t;
  t.pagina = {210, 297, 10, 12, 10, 11};
  TfrxBand b;
  b.tipo = TfrxTipoBanda::MasterData;
  b.nombre = "MasterData1";
  b.dataset = "fdsEtiquetas";
  b.alto = 21;
  b.columnas = 5;
  b.anchoColumna = 38;
  TfrxObject o;
  o.nombre = "Producto";
  o.texto = "[PRODUCTO]";
  o.ancho = 36;
  b.objetos.push_back(o);
  t.bandas.push_back(b);
  TfrxMemoryDataSource et("fdsEtiquetas", {"PRODUCTO"});
  for (int i = 1; i <= 60; ++i) et.Agregar({QString("P%1").arg(i)});

  struct Caso {
    int saltar;
    double x, y;  // where the first label lands
    int paginas;
  };
  // 13 rows of 5 fit a page: (297 - 12 - 11) / 21.
  const Caso casos[] = {{0, 10, 12, 1}, {11, 10 + 38, 12 + 2 * 21, 2}, {4, 10 + 4 * 38, 12, 1}, {64, 10 + 4 * 38, 12 + 12 * 21, 2}};
  for (const Caso& c : casos) {
    TfrxReport r;
    r.plantilla = t;
    r.RegistrarDatos(&et);
    r.posicionesVacias = c.saltar;
    const auto p = r.Preparar();
    ASSERT_EQ(p.NumPaginas(), c.paginas) << c.saltar;
    const auto e = p.Elementos(0, "Producto");
    ASSERT_FALSE(e.empty());
    EXPECT_EQ(e.front()->texto, "P1");
    EXPECT_DOUBLE_EQ(e.front()->rect.left(), c.x) << c.saltar;
    EXPECT_DOUBLE_EQ(e.front()->rect.top(), c.y) << c.saltar;
    int total = 0;
    for (int i = 0; i < p.NumPaginas(); ++i) total += int(p.Elementos(i, "Producto").size());
    EXPECT_EQ(total, 60);
    EXPECT_LE(int(p.Elementos(0, "Producto").size()) + c.saltar, 65 + (c.saltar / 65) * 65);
  }
}

TEST(Motor, GanchoAntesDeImprimirTraduceTextoYFormato) {
  TDatosEjemplo d(2, 5);
  TfrxReport r = Ejemplo();
  d.Registrar(r);
  GanchosInforme().antesDeImprimir = [](TfrxVista& v) {
    for (QString& l : v.lineas)
      if (!l.trimmed().isEmpty()) l.replace("Total", "Sum").replace("€", "$");
    v.formato.replace("€", "$");
  };
  r.antesDeImprimir = [](TfrxVista& v) {
    if (v.nombre == "Importe") v.formato = "#,##0.00 €";
  };
  const auto p = r.Preparar();
  GanchosInforme().antesDeImprimir = nullptr;
  EXPECT_EQ(TextosDe(p, "TotalGeneral"), QStringList({"Sum: 3,00  Ventas: 2  Media: 1,50"}));
  EXPECT_EQ(TextosDe(p, "CabImporte").first(), "Importe $");
  EXPECT_EQ(TextosDe(p, "Importe").first(), "1,00 €");  // the report's own handler runs last
  // The template itself is untouched.
  EXPECT_EQ(r.plantilla.Objeto("TotalGrupo")->texto, "Total [GRUPO]: [SUM([IMPORTE])]");
}

TEST(Formato, NumerosYFechas) {
  struct Caso {
    QVariant valor;
    QString formato, esperado;
  };
  const Caso casos[] = {
      {1234.5, "#,##0.00", "1.234,50"},
      {-1234.5, "#,##0.00", "-1.234,50"},
      {1.25, "+ #0.00;- #0.00", "+ 1,25"},
      {-0.5, "+ #0.00;- #0.00", "- 0,50"},
      {0.0, "#,##0.00;-#,##0.00;' '", " "},
      {2.005, "0.00", "2,01"},
      {-0.001, "0.00", "0,00"},
      {1234567, "#,##0", "1.234.567"},
      {7, "000", "007"},
      {3.5, "0.## €", "3,5 €"},
      {QVariant(), "#,##0.00", ""},
      {12.5, "", "12,5"},
      {QDate(2024, 2, 9), "", "09/02/2024"},
      {QDateTime(QDate(2024, 2, 9), QTime(8, 5, 0)), "dd/mm/yy hh:nn", "09/02/24 08:05"},
      {QDate(2024, 2, 9), "d 'de' mmmm", "9 de febrero"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(FormatearValor(c.valor, c.formato), c.esperado) << c.formato.toStdString();
}
