// What a reader sees on the printed page: the report is exported to PDF and its text read back
// with pdftotext (money formatted, whole lines in their boxes, point sizes, stretched rows).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

#include "tests/support/BaseDatosPrueba.h"
#include "Datos.h"
#include "dataset/ClientDataSet.h"
#include "report/ClientDataSetSource.h"
#include "report/Export.h"
#include "report/Painter.h"
#include "report/Report.h"

namespace {

struct Palabra {
  QString texto;
  QRectF caja;  // points, from the page's top-left corner
};

// Prepares the template over the sources, writes the PDF and reads it back.
class PdfLeido {
 public:
  PdfLeido(const QByteArray& plantilla, std::initializer_list<TfrxDataSource*> datos) {
    TfrxReport r;
    r.plantilla.CargarDeTexto(plantilla, "prueba.frf");
    for (TfrxDataSource* d : datos) r.RegistrarDatos(d);
    preparado = r.Preparar();
    fichero = dir_.filePath("informe.pdf");
    QString error;
    EXPECT_TRUE(ExportarPDFInforme(preparado, fichero, &error)) << error.toStdString();
  }
  QString Texto() const { return Ejecutar({"-layout", fichero, "-"}); }
  std::vector<Palabra> Palabras() const {
    std::vector<Palabra> r;
    static const QRegularExpression re(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = re.globalMatch(Ejecutar({"-bbox", fichero, "-"})); it.hasNext();) {
      const auto m = it.next();
      r.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                         QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return r;
  }
  Palabra Buscar(const QString& texto) const {
    for (const Palabra& p : Palabras())
      if (p.texto == texto) return p;
    ADD_FAILURE() << "no aparece " << texto.toStdString();
    return {};
  }
  TfrxPreparedReport preparado;
  QString fichero;

 private:
  static QString Ejecutar(const QStringList& args) {
    QProcess p;
    p.start("pdftotext", args);
    EXPECT_TRUE(p.waitForFinished(20000)) << "pdftotext (poppler-utils) no responde";
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  QTemporaryDir dir_;
};

// An A4 page without margins scale: the export fits the page to 595 points wide.
constexpr double kPuntosPorMm = 595.0 / 210.0;

QByteArray UnaBanda(const QString& objetos, const QString& datos = "fdsReport", const QString& bandaExtra = {}) {
  return QString(R"(<report version="1" name="Prueba" dataset="fdsReport">
  <page width="210" height="297" marginLeft="0" marginTop="0" marginRight="0" marginBottom="0"/>
  <band type="MasterData" name="Maestro" height="20" dataset="%1" %2>%3</band>
</report>)")
      .arg(datos, bandaExtra, objetos)
      .toUtf8();
}

}  // namespace

TEST(Impresion, ColumnaDeDineroDeFirebirdConFormatoTotalExactoYComparada) {
  TBaseDatosPrueba bd;
  ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
  bd.Definir("CREATE TABLE PRUEBA_IMPORTES (ID INTEGER NOT NULL PRIMARY KEY, IMPORTE NUMERIC(15,2))");
  bd.Ejecutar("INSERT INTO PRUEBA_IMPORTES VALUES (1, 1234.5)");
  for (int i = 2; i <= 11; ++i) bd.Ejecutar("INSERT INTO PRUEBA_IMPORTES VALUES (?, 0.1)", {i});
  TClientDataSet ds;
  ds.SetConnectionName(bd.NombreConexion());
  ds.SetCommandText("SELECT ID, IMPORTE FROM PRUEBA_IMPORTES ORDER BY ID");
  ds.Open();
  TfrxClientDataSetSource fuente("fdsReport", &ds);
  const PdfLeido pdf(QString(R"(<report version="1" name="Prueba" dataset="fdsReport">
  <page width="210" height="297" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <band type="MasterData" name="Maestro" height="5">
    <text name="Importe" x="0" y="0" width="40" height="5" halign="right" format="#,##0.00">[IMPORTE]</text>
    <text name="Sin" x="50" y="0" width="40" height="5">[[[IMPORTE]]</text>
    <text name="Caro" x="100" y="0" width="40" height="5">[IIF(IMPORTE &gt; 1000, 'caro', 'barato')]</text>
  </band>
  <band type="ReportSummary" name="Resumen" height="5">
    <text name="Total" x="0" y="0" width="120" height="5" format="#,##0.0000000000000000">Total [SUM(IMPORTE)]</text>
  </band>
</report>)").toUtf8(), {&fuente});
  const QString t = pdf.Texto();
  EXPECT_TRUE(t.contains(QRegularExpression(R"(1\.234,50\s+\[1234,50\]\s+caro)"))) << t.toStdString();
  EXPECT_TRUE(t.contains(QRegularExpression(R"(0,10\s+\[0,10\]\s+barato)"))) << t.toStdString();
  EXPECT_FALSE(t.contains("1234.5")) << t.toStdString();
  // Eleven rows summed as money: no binary fraction creeps into the sixteenth decimal.
  EXPECT_TRUE(t.contains("Total 1.235,5000000000000000")) << t.toStdString();
}

TEST(Impresion, UnaDireccionMuestraLasLineasEnterasQueCabenEnSuCaja) {
  struct Caso {
    double alto;
    QStringList vistas, ocultas;
  } casos[] = {
      {14, {"Mayor", "Madrid", "España"}, {}},
      {9.5, {"Mayor", "Madrid"}, {"España"}},  // the third line would be cut: it is left out whole
      {5, {"Mayor"}, {"Madrid", "España"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.alto);
    TfrxMemoryDataSource d("fdsReport", {"DIRECCION"});
    d.Agregar({"Calle Mayor 12\n28001 Madrid\nEspaña"});
    const PdfLeido pdf(UnaBanda(QString(R"(<text name="Dir" x="20" y="10" width="60" height="%1" fontSize="10" frame="all">[DIRECCION]</text>)")
                                    .arg(c.alto)),
                       {&d});
    for (const QString& w : c.vistas) {
      const Palabra p = pdf.Buscar(w);
      // Every line shown lies inside its box.
      EXPECT_GE(p.caja.top(), 10 * kPuntosPorMm - 0.5) << w.toStdString();
      EXPECT_LE(p.caja.bottom(), (10 + c.alto) * kPuntosPorMm + 0.5) << w.toStdString();
    }
    const QString t = pdf.Texto();
    for (const QString& w : c.ocultas) EXPECT_FALSE(t.contains(w)) << w.toStdString() << "\n" << t.toStdString();
  }
}

TEST(Impresion, CadaTamanoDeLetraTieneSuAltura) {
  TfrxMemoryDataSource d("fdsReport", {"X"});
  d.Agregar({1});
  QString objetos;
  const int tamanos[] = {8, 9, 10, 11, 12};
  for (int i = 0; i < 5; ++i)
    objetos += QString(R"(<text name="T%1" x="10" y="%2" width="80" height="8" fontSize="%1">Tam%1</text>)")
                   .arg(tamanos[i])
                   .arg(10 * i);
  const PdfLeido pdf(UnaBanda(objetos).replace("height=\"20\"", "height=\"60\""), {&d});
  double anterior = 0;
  for (int pt : tamanos) {
    const double alto = pdf.Buscar(QString("Tam%1").arg(pt)).caja.height();
    EXPECT_GT(alto, anterior + 0.3) << pt << " pt";
    // Height proportional to the size (within 3 %).
    EXPECT_NEAR(alto / pt, pdf.Buscar("Tam10").caja.height() / 10, 0.03 * pdf.Buscar("Tam10").caja.height() / 10)
        << pt << " pt";
    anterior = alto;
  }
  // A 5 mm box shows "1,00" whole at 10 pt.
  TfrxMemoryDataSource m("fdsReport", {"IMPORTE"});
  m.Agregar({QVariant::fromValue(Money(1))});
  const PdfLeido cifra(UnaBanda(R"(<text name="C" x="10" y="10" width="15" height="5" format="0.00">[IMPORTE]</text>)"), {&m});
  EXPECT_TRUE(cifra.Texto().contains("1,00")) << cifra.Texto().toStdString();
}

TEST(Impresion, UnaFilaQueCreceCierraLosMarcosDeSusVecinos) {
  TfrxMemoryDataSource d("fdsReport", {"DESCRIPCION", "PVP"});
  d.Agregar({"Montura de acetato con lentes progresivas antirreflejantes, estuche y gamuza de limpieza incluidos",
             QVariant::fromValue(Money::FromString("129.90"))});
  d.Agregar({"Gamuza", QVariant::fromValue(Money(3))});
  const PdfLeido pdf(QString(R"(<report version="1" name="Prueba" dataset="fdsReport">
  <page width="210" height="297" marginLeft="0" marginTop="0" marginRight="0" marginBottom="0"/>
  <band type="MasterData" name="Linea" height="5" stretch="true">
    <text name="Descripcion" x="10" y="0" width="40" height="5" frame="all" stretch="true">[DESCRIPCION]</text>
    <text name="Pvp" x="50" y="0" width="25" height="5" frame="all" halign="right" format="#,##0.00">[PVP]</text>
    <line name="Separador" x="75" y="0" width="0" height="5"/>
    <line name="Base" x="10" y="5" width="65" height="0"/>
  </band>
</report>)").toUtf8(), {&d});
  const TfrxPreparedReport& p = pdf.preparado;
  const auto desc = p.Elementos(0, "Descripcion"), pvp = p.Elementos(0, "Pvp"), sep = p.Elementos(0, "Separador"),
             base = p.Elementos(0, "Base");
  ASSERT_EQ(desc.size(), 2u);
  ASSERT_EQ(pvp.size(), 2u);
  EXPECT_GT(desc[0]->rect.height(), 12);  // several lines
  for (int i = 0; i < 2; ++i) {
    // The neighbour and the vertical line end where the grown text ends; the bottom line follows.
    EXPECT_NEAR(pvp[size_t(i)]->rect.bottom(), desc[size_t(i)]->rect.bottom(), 1e-6);
    EXPECT_NEAR(sep[size_t(i)]->rect.bottom(), desc[size_t(i)]->rect.bottom(), 1e-6);
    EXPECT_NEAR(base[size_t(i)]->rect.top(), desc[size_t(i)]->rect.bottom(), 1e-6);
  }
  EXPECT_NEAR(desc[1]->rect.top(), desc[0]->rect.bottom(), 1e-6);  // the next line starts below
  // On the page: the price's right frame line is drawn all the way down the grown row.
  QImage img(2100, 2970, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter pt(&img);
    DibujarPagina(pt, p.paginas[0], QRectF(0, 0, 2100, 2970));
  }
  const int x = qRound(75 * 10.0);
  for (double y = 1; y < desc[0]->rect.bottom() - 0.5; y += 1)
    EXPECT_LT(qGray(img.pixel(x, qRound(y * 10))), 160) << "hueco en el marco a " << y << " mm";
  const QString t = pdf.Texto();
  EXPECT_TRUE(t.contains("129,90")) << t.toStdString();
  EXPECT_TRUE(t.contains("limpieza")) << t.toStdString();  // the last words of the description
}

// A barcode's caption keeps the size Zint gives it for the bars' height, as texts do: captions
// a fraction of a millimetre apart print at different heights.
TEST(Impresion, ElTextoDeUnCodigoDeBarrasTieneSuTamanoExacto) {
  TfrxMemoryDataSource d("fdsReport", {"CODIGO"});
  d.Agregar({"LT0123"});
  QString objetos;
  const double altos[] = {12, 13, 14, 15, 16};
  for (size_t i = 0; i < std::size(altos); ++i)
    objetos += QString(R"(<barcode name="B%1" x="%2" y="0" width="38" height="%3" symbology="CODE39">[CODIGO]</barcode>)")
                   .arg(i).arg(i * 40).arg(altos[i]);
  const PdfLeido pdf(UnaBanda(objetos), {&d});
  std::vector<double> tamanos, alturas;
  for (const Palabra& w : pdf.Palabras())
    if (w.texto.contains("LT0123")) alturas.push_back(w.caja.height());
  for (size_t i = 0; i < std::size(altos); ++i) {
    const auto e = pdf.preparado.Elementos(0, QString("B%1").arg(i));
    ASSERT_EQ(e.size(), 1u);
    ASSERT_EQ(e.front()->textosBarras.size(), 1u) << e.front()->error.toStdString();
    tamanos.push_back(e.front()->textosBarras.front().tamano);
  }
  ASSERT_EQ(alturas.size(), std::size(altos)) << pdf.Texto().toStdString();
  // Words come back left to right, as the barcodes were placed.
  for (size_t i = 1; i < std::size(altos); ++i) {
    EXPECT_LT(tamanos[i] - tamanos[i - 1], 1.0) << "a step smaller than a millimetre";
    EXPECT_GT(alturas[i], alturas[i - 1]) << altos[i] << " mm";
    EXPECT_NEAR(alturas[i] / tamanos[i], alturas[0] / tamanos[0], 0.03 * alturas[0] / tamanos[0]) << altos[i] << " mm";
  }
}

// Text that does not fit its box stays inside it (a word wider than an unwrapped box, a line
// taller than its box, centred or right-aligned text wider than the box); text that fits is
// drawn whole up to its edges.
TEST(Impresion, ElTextoQueNoCabeNoSaleDeSuCaja) {
  struct Caso {
    const char* nombre;
    QString texto;
    double ancho, alto, puntos;
    Qt::Alignment alineacion;
    bool ajuste;
    bool cabe;
  };
  const Caso casos[] = {
      {"sin ajuste", "Palabraextremadamentelargasinespacios", 20, 5, 10, Qt::AlignLeft | Qt::AlignTop, false, false},
      {"centrado", "Palabraextremadamentelargasinespacios", 20, 5, 10, Qt::AlignHCenter | Qt::AlignTop, false, false},
      {"a la derecha", "Palabraextremadamentelargasinespacios", 20, 5, 10, Qt::AlignRight | Qt::AlignTop, false, false},
      {"caja baja", "Grande", 40, 3, 24, Qt::AlignLeft | Qt::AlignTop, true, false},
      {"cabe a la derecha", "1.234,56", 20, 5, 10, Qt::AlignRight | Qt::AlignTop, true, true},
      {"cabe en dos líneas", "Una nota en dos líneas", 25, 10, 10, Qt::AlignLeft | Qt::AlignTop, true, true},
  };
  constexpr double kPxMm = 10;
  for (const Caso& c : casos) {
    TfrxPaginaPreparada pagina;
    TfrxElemento e;
    e.rect = QRectF(50, 50, c.ancho, c.alto);
    e.texto = c.texto;
    e.tamanoFuente = c.puntos;
    e.alineacion = c.alineacion;
    e.ajusteLinea = c.ajuste;
    pagina.elementos.push_back(e);
    QImage img(2100, 2970, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter pt(&img);
      DibujarPagina(pt, pagina, QRectF(0, 0, 2100, 2970));
    }
    // The ink's extent, in millimetres.
    double izq = 1e9, der = -1e9, arriba = 1e9, abajo = -1e9;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 128) {
          izq = std::min(izq, x / kPxMm);
          der = std::max(der, (x + 1) / kPxMm);
          arriba = std::min(arriba, y / kPxMm);
          abajo = std::max(abajo, (y + 1) / kPxMm);
        }
    ASSERT_LT(izq, der) << c.nombre << ": nothing drawn";
    const double holgura = 0.3 + 0.1;  // the clip's margin and a pixel
    EXPECT_GE(izq, 50 - holgura) << c.nombre;
    EXPECT_LE(der, 50 + c.ancho + holgura) << c.nombre;
    EXPECT_GE(arriba, 50 - holgura) << c.nombre;
    EXPECT_LE(abajo, 50 + c.alto + holgura) << c.nombre;
    if (c.cabe) {
      // Nothing cut: the ink reaches the box's far edge for a right-aligned text, and the last
      // line's letters keep their feet.
      if (c.alineacion & Qt::AlignRight) {
        EXPECT_GT(der, 50 + c.ancho - 0.5) << c.nombre;
      }
      const TfrxTextoDispuesto d = DisponerTexto(e, e.rect.height());
      EXPECT_LE(d.alto, c.alto) << c.nombre;
    } else {
      // The ink reaches the box's edge where the text runs over it: the bottom of a box too low,
      // else the right edge, and the left one too when the text is centred or right-aligned.
      if (c.alto < 5) {
        EXPECT_GT(abajo, 50 + c.alto - 0.5) << c.nombre;
      } else {
        EXPECT_GT(der, 50 + c.ancho - 0.5) << c.nombre;
        if (c.alineacion & (Qt::AlignRight | Qt::AlignHCenter)) {
          EXPECT_LT(izq, 50 + 0.5) << c.nombre;
        }
      }
    }
  }
}
