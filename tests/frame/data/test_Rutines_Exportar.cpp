/*
 * Exports small tables to CSV and XML in a temporary folder, reads the files back and compares
 * them with the source. Tables come either from a QStandardItemModel wrapped in TTablaModelo, or
 * from TTablaFija when a nested detail is needed. CSV goes through LeerCSV, a reader independent
 * of the exporter, and XML through QXmlStreamReader, so quoting and escaping are judged by what a
 * consumer would get. Some checks compare the raw text too, where the exact layout counts. An XML
 * export runs in order: Iniciar, ExportarDataSet, Finalizar, and the last one tells whether it
 * succeeded.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "dataset/Money.h"
#include "frame/data/Rutines.h"
#include "tests/support/Respondedor.h"

// Readable failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {
// A CSV reader of the usual kind: fields may be enclosed in `comillas`, doubled inside.
QList<QStringList> LeerCSV(const QString& texto, const QString& sep, QChar comillas) {
  QList<QStringList> filas;
  QStringList fila;
  QString campo;
  // True between an opening quote and its closing one; meanwhile separators and line ends are
  // ordinary characters.
  bool dentro = false;
  for (qsizetype i = 0; i < texto.size(); ++i) {
    const QChar c = texto[i];
    if (dentro) {
      // A doubled quote stands for one, and the extra ++i skips the second: "a""b" reads as a"b.
      // This test must come before the closing one, or the first of the pair would end the field.
      if (c == comillas && i + 1 < texto.size() && texto[i + 1] == comillas) { campo += c; ++i; }
      else if (c == comillas) dentro = false;
      else campo += c;
    } else if (c == comillas && campo.isEmpty()) {
      // A quote opens a field only at its start; later in an unquoted field it is plain text.
      dentro = true;
    } else if (texto.mid(i, sep.size()) == sep) {
      // The separator may be longer than one character; the loop's own ++i accounts for the last,
      // hence the -1.
      fila << campo; campo.clear(); i += sep.size() - 1;
    } else if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') {
      // Only the pair "\r\n" ends a record. A lone '\n' falls through to the field, which keeps
      // "dos\nlíneas" whole.
      fila << campo; filas << fila; fila.clear(); campo.clear(); ++i;
    } else {
      campo += c;
    }
  }
  // Takes in a last record with no line end. After a final "\r\n" both are empty, so no extra row
  // appears.
  if (!campo.isEmpty() || !fila.isEmpty()) { fila << campo; filas << fila; }
  return filas;
}

QString Leer(const QString& ruta) {
  QFile f(ruta);
  // A file that cannot be opened reads as empty. There is no Text flag, so "\r\n" reaches the
  // tests unchanged on any platform.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// Articles: code, name, price, and a hidden internal column.
void Llenar(QStandardItemModel& m) {
  m.setColumnCount(4);
  const char* etiquetas[] = {"Código", "Nombre \"corto\"", "Precio", "Interno"};
  const char* nombres[] = {"PRD_CODIGO", "PRD_NOMBRE", "PRD_PRECIO", "PRD_INTERNO"};
  for (int c = 0; c < 4; ++c) {
    // The two headers serve different exports: the display label becomes the CSV heading, the name
    // under UserRole becomes the XML element.
    m.setHeaderData(c, Qt::Horizontal, QString::fromUtf8(etiquetas[c]), Qt::DisplayRole);
    m.setHeaderData(c, Qt::Horizontal, QString::fromUtf8(nombres[c]), Qt::UserRole);
  }
  // Each row carries something awkward: quotes, a separator and markup in the first, a typed null
  // price and non-ASCII signs in the second, a line break and a negative number in the third.
  const QList<QList<QVariant>> filas = {
      {"A1", "Gafas \"Sol\"; modelo <X> & Co!", 12.5, "x"},
      {"B2", "Lentilla 10° ¡oferta! 5 €", QVariant(QMetaType::fromType<double>()), "y"},
      {"C3", "dos\nlíneas", -3.25, "z"},
  };
  for (const auto& f : filas) {
    QList<QStandardItem*> items;
    for (const QVariant& v : f) {
      auto* it = new QStandardItem;
      it->setData(v, Qt::EditRole);
      items << it;
    }
    // The model takes ownership of the items, so nothing here deletes them.
    m.appendRow(items);
  }
}

// A master table with a nested detail field, as the dataset layer offers one.
class TTablaFija : public TTablaExportable {
 public:
  // detalle is the index of the column that holds the nested table; the default -1 matches no
  // column.
  TTablaFija(QString nombre, QStringList campos, QList<QVariantList> filas, int detalle = -1)
      : nombre_(std::move(nombre)), campos_(std::move(campos)), filas_(std::move(filas)), detalle_(detalle) {}
  // One detail table per row, in row order, to be filled before exporting when there is a detail
  // column. The pointers are not owned: the tables must outlive the export.
  std::vector<const TTablaExportable*> detalles;
  QString Nombre() const override { return nombre_; }
  int NumCampos() const override { return int(campos_.size()); }
  QString NombreCampo(int c) const override { return campos_[c]; }
  QString EtiquetaCampo(int c) const override { return campos_[c]; }
  bool CampoVisible(int) const override { return true; }
  int NumFilas() const override { return int(filas_.size()); }
  QVariant Valor(int f, int c) const override { return filas_[f][c]; }
  bool EsDetalle(int c) const override { return c == detalle_; }
  // The column is ignored because a table has at most one detail column; the row alone picks the
  // nested table.
  const TTablaExportable* Detalle(int f, int) const override { return detalles[size_t(f)]; }

 private:
  QString nombre_;
  QStringList campos_;
  QList<QVariantList> filas_;
  int detalle_;
};
}  // namespace

TEST(ExportarCSV, RoundTripWithEachFormat) {
  QStandardItemModel modelo;
  Llenar(modelo);
  TTablaModelo tabla(&modelo, "cdsArticulos");
  // Column 3 is the internal one; it must be missing from both the header and the rows, so three
  // fields are expected.
  tabla.OcultarCampo(3);
  QTemporaryDir dir;
  struct Caso {
    QString comillas, separador;
    QChar decimal;
    QString precio;
  } casos[] = {
      {"\"", ";", ',', "12,5"},
      {"\"", ",", '.', "12.5"},  // the header follows the separator too
      {"'", "\t", ',', "12,5"},
  };
  for (const auto& c : casos) {
    const QString ruta = dir.filePath("articulos.csv");
    ASSERT_TRUE(ExportarCSVConFormato(tabla, ruta, c.comillas, c.separador, true, c.decimal));
    // The header is always quoted with '"'; the reader understands both quotes when they agree.
    const QString texto = Leer(ruta);
    // Splitting on "\r\n" is enough to isolate the header, as no label holds that pair. The data
    // rows are parsed from the full text instead.
    const QStringList lineas = texto.split("\r\n");
    const auto cabecera = LeerCSV(lineas[0] + "\r\n", c.separador, '"');
    ASSERT_EQ(cabecera.size(), 1);
    EXPECT_EQ(cabecera[0], (QStringList{"Código", "Nombre \"corto\"", "Precio"}));
    // Skips the header and the two characters of its line end, then reads the rows with the case's
    // own quote, which may differ from the header's.
    const auto filas = LeerCSV(texto.mid(lineas[0].size() + 2), c.separador, c.comillas[0]);
    ASSERT_EQ(filas.size(), 3) << texto.toStdString();
    EXPECT_EQ(filas[0], (QStringList{"A1", "Gafas \"Sol\"; modelo <X> & Co!", c.precio}));
    EXPECT_EQ(filas[1], (QStringList{"B2", "Lentilla 10° ¡oferta! 5 €", ""}));
    EXPECT_EQ(filas[2][1], "dos\nlíneas");
    // Takes the decimal sign of the case, so -3.25 reads "-3,25" or "-3.25".
    EXPECT_EQ(filas[2][2], QString("-3") + c.decimal + "25");
  }
}

TEST(ExportarCSV, UnquotedWithoutHeaderAndDefaults) {
  QStandardItemModel modelo;
  Llenar(modelo);
  TTablaModelo tabla(&modelo, "qryArticulos");
  QTemporaryDir dir;
  const QString ruta = dir.filePath("a.csv");
  // With an empty quote text the fields go out bare, and the inner quotes of "Sol" are not
  // doubled. No column is hidden here, so the internal "x" closes the row.
  ASSERT_TRUE(ExportarCSVConFormato(tabla, ruta, "", "|", false, '.'));
  EXPECT_TRUE(Leer(ruta).startsWith("A1|Gafas \"Sol\"; modelo <X> & Co!|12.5|x\r\nB2|"));

  // The short form is the same as quotes, ';' and a header; the quotes inside a label are doubled
  // like those in data.
  ASSERT_TRUE(ExportarCSV(tabla, ruta));
  EXPECT_TRUE(Leer(ruta).startsWith("\"Código\";\"Nombre \"\"corto\"\"\";\"Precio\";\"Interno\"\r\n\"A1\";"));
}

TEST(ExportarCSV, FailureIsReportedAndNotSuccess) {
  QStandardItemModel modelo;
  Llenar(modelo);
  TTablaModelo tabla(&modelo, "cdsArticulos");
  // Must exist before the export, since it collects the messages shown; the failure has to give
  // false and exactly one error.
  TRespondedorPrueba r;
  EXPECT_FALSE(ExportarCSV(tabla, "/nonexistent-folder/x/articulos.csv"));
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Error);
  EXPECT_EQ(r.Mensajes()[0].texto,
            "No se ha podido guardar el Archivo.\nAsegúrese de que el disco o el archivo no estén bloqueados.");
}

TEST(ExportarXML, WellFormedAndValuesRoundTrip) {
  QStandardItemModel modelo;
  Llenar(modelo);
  TTablaModelo tabla(&modelo, "cdsArticulos");
  tabla.OcultarCampo(3);
  QTemporaryDir dir;
  const QString ruta = dir.filePath("catalogo.xml");
  TXML_Exportar xml;
  // The address holds '&' and quotes on purpose, as both need escaping inside the href.
  xml.Iniciar(ruta, "catalogo.xsl?a=1&b=\"2\"");
  xml.ExportarDataSet(tabla);
  ASSERT_TRUE(xml.Finalizar());

  const QString texto = Leer(ruta);
  EXPECT_TRUE(texto.contains("&amp;")) << texto.toStdString();
  // The exclamation mark goes out as a character reference, which a parser turns back into '!'.
  EXPECT_TRUE(texto.contains("Co&#33;</PRD_NOMBRE>"));
  // Fixes the raw layout: three blanks per level, and the element named after the table without
  // its "cds" prefix.
  EXPECT_TRUE(texto.contains("\n   <Articulos>\r\n      <fila>\r\n         <PRD_CODIGO>A1</PRD_CODIGO>"));

  QXmlStreamReader rd(texto);
  QString stylesheet;
  QList<QMap<QString, QString>> filas;
  // Depth of the current element: Datos is 1, Articulos 2, fila 3 and a field 4. It tells fields
  // from their containers without knowing their names.
  int nivel = 0;
  while (!rd.atEnd()) {
    rd.readNext();
    if (rd.isProcessingInstruction() && rd.processingInstructionTarget() == QLatin1String("xml-stylesheet"))
      stylesheet = rd.processingInstructionData().toString();
    if (rd.isEndElement()) --nivel;
    if (!rd.isStartElement()) continue;
    ++nivel;
    if (rd.name() == QLatin1String("fila")) {
      filas.append(QMap<QString, QString>());
    } else if (nivel == 4) {  // Datos / Articulos / fila / field
      const QString campo = rd.name().toString();
      // readElementText also consumes the field's end tag, so the loop never sees it and the level
      // is lowered by hand below. Without that, the next field would count as level 5 and be
      // missed.
      filas.back()[campo] = rd.readElementText();
      --nivel;
    }
  }
  ASSERT_FALSE(rd.hasError()) << rd.errorString().toStdString() << "\n" << texto.toStdString();
  // A parser does not resolve entities inside a processing instruction, so the escaped form is
  // what comes back here, unlike in element text.
  EXPECT_EQ(stylesheet, "type=\"text/xsl\" href=\"catalogo.xsl?a=1&amp;b=&quot;2&quot;\"");
  ASSERT_EQ(filas.size(), 3);
  EXPECT_EQ(filas[0]["PRD_NOMBRE"], "Gafas \"Sol\"; modelo <X> & Co!");
  EXPECT_EQ(filas[1]["PRD_NOMBRE"], "Lentilla 10° ¡oferta! 5 €");
  EXPECT_EQ(filas[1]["PRD_PRECIO"], "");
  EXPECT_FALSE(filas[0].contains("PRD_INTERNO"));  // hidden fields stay out
  EXPECT_EQ(filas[2]["PRD_NOMBRE"], "dos\nlíneas");
}

TEST(ExportarXML, NestedDetailsAndOddNames) {
  TTablaFija lineasA("cdsLineas", {"LIN_ART"}, {{"A1"}, {"B2"}});
  // The second order has no lines: its Lineas element must still appear, with no fila inside.
  TTablaFija lineasB("cdsLineas", {"LIN_ART"}, {});
  // Column 1 is the detail, so its own value is left null. Two names are not valid in XML: "1 mal
  // nombre" becomes _1_mal_nombre, and the control character in the last turns into '_'. In a
  // value such a character is dropped. The literal with \x02 is split because the 'c' after it
  // would be read as another hex digit.
  TTablaFija pedidos("qryPedidos", {"PED_NUM", "cdsLineas", "1 mal nombre", "x\x01y"},
                     {{1, QVariant(), "a", "con\x02" "control"}, {2, QVariant(), "b", "ok"}}, 1);
  pedidos.detalles = {&lineasA, &lineasB};
  QTemporaryDir dir;
  TXML_Exportar xml;
  xml.Iniciar(dir.filePath("p.xml"));
  xml.ExportarDataSet(pedidos);
  ASSERT_TRUE(xml.Finalizar());
  // Iniciar was called without a stylesheet, so no instruction for one may be written.
  EXPECT_FALSE(xml.Lineas().join("\n").contains("xml-stylesheet"));

  QXmlStreamReader rd(Leer(dir.filePath("p.xml")));
  QStringList caminos;
  QStringList pila;
  while (!rd.atEnd()) {
    rd.readNext();
    if (rd.isStartElement()) { pila << rd.name().toString(); caminos << pila.join('/'); }
    // Flattens the document into a list of paths, with "path=text" for content, so one comparison
    // covers nesting, order and values. The blanks used for indentation are skipped.
    if (rd.isCharacters() && !rd.isWhitespace()) caminos << pila.join('/') + "=" + rd.text().toString();
    if (rd.isEndElement()) pila.removeLast();
  }
  ASSERT_FALSE(rd.hasError()) << rd.errorString().toStdString();
  EXPECT_EQ(caminos, (QStringList{
                         "Datos", "Datos/Pedidos", "Datos/Pedidos/fila", "Datos/Pedidos/fila/PED_NUM",
                         "Datos/Pedidos/fila/PED_NUM=1", "Datos/Pedidos/fila/Lineas", "Datos/Pedidos/fila/Lineas/fila",
                         "Datos/Pedidos/fila/Lineas/fila/LIN_ART", "Datos/Pedidos/fila/Lineas/fila/LIN_ART=A1",
                         "Datos/Pedidos/fila/Lineas/fila", "Datos/Pedidos/fila/Lineas/fila/LIN_ART",
                         "Datos/Pedidos/fila/Lineas/fila/LIN_ART=B2", "Datos/Pedidos/fila/_1_mal_nombre",
                         "Datos/Pedidos/fila/_1_mal_nombre=a", "Datos/Pedidos/fila/x_y", "Datos/Pedidos/fila/x_y=concontrol",
                         "Datos/Pedidos/fila", "Datos/Pedidos/fila/PED_NUM", "Datos/Pedidos/fila/PED_NUM=2",
                         "Datos/Pedidos/fila/Lineas", "Datos/Pedidos/fila/_1_mal_nombre",
                         "Datos/Pedidos/fila/_1_mal_nombre=b", "Datos/Pedidos/fila/x_y", "Datos/Pedidos/fila/x_y=ok"}));
}

TEST(ExportarXML, UnwritableFileIsAFailure) {
  TTablaFija t("cdsX", {"A"}, {{1}});
  TXML_Exportar xml;
  xml.Iniciar("/nonexistent-folder/x/p.xml");
  xml.ExportarDataSet(t);
  // Iniciar and ExportarDataSet are called with no result to check; the unwritable path comes out
  // as false from Finalizar.
  EXPECT_FALSE(xml.Finalizar());
}

// Money shows at least two decimals and keeps further ones: 1234.5 gives 1234,50 and 0.1234 stays
// whole. A plain double takes only what it needs, so 0.5 gives 0,5. The same file is written
// twice, and comparing its full content shows that the second export replaces the first.
TEST(ExportarCSV, MoneyAndDecimalsTakeTheSeparatorAskedFor) {
  QStandardItemModel modelo(1, 3);
  modelo.setHorizontalHeaderLabels({"Importe", "Dto", "Coste"});
  modelo.setData(modelo.index(0, 0), QVariant::fromValue(Money::FromString("1234.5")));
  modelo.setData(modelo.index(0, 1), 0.5);
  modelo.setData(modelo.index(0, 2), QVariant::fromValue(Money::FromString("0.1234")));
  TTablaModelo tabla(&modelo, "cdsImportes");
  QTemporaryDir dir;
  const QString ruta = dir.filePath("importes.csv");
  for (QChar decimal : {QChar(','), QChar('.')}) {
    ASSERT_TRUE(ExportarCSVConFormato(tabla, ruta, "\"", ";", false, decimal));
    const QString d(decimal);
    EXPECT_EQ(Leer(ruta), "\"1234" + d + "50\";\"0" + d + "5\";\"0" + d + "1234\"\r\n");
  }
}

// Texts starting with '=', '+', '-' or '@' get an apostrophe in front. The rule looks at type and
// position: the number -3.5 keeps its sign bare as "-3,5", and "a=b" is untouched because its '='
// is not first.
TEST(ExportarCSV, TextsASpreadsheetWouldRunAsFormulasGoOutAsPlainText) {
  QStandardItemModel modelo(1, 7);
  const QList<QVariant> valores = {"=HYPERLINK(\"http://x\")", "+34 600", "-Rebaja", "@SUM(A1)", "Normal", -3.5,
                                   "a=b"};
  for (int c = 0; c < valores.size(); ++c) modelo.setData(modelo.index(0, c), valores[c], Qt::EditRole);
  TTablaModelo tabla(&modelo, "cdsTextos");
  QTemporaryDir dir;
  const QString ruta = dir.filePath("textos.csv");
  ASSERT_TRUE(ExportarCSVConFormato(tabla, ruta, "\"", ";", false, ','));
  const QList<QStringList> filas = LeerCSV(Leer(ruta), ";", '"');
  ASSERT_EQ(filas.size(), 1);
  EXPECT_EQ(filas[0], QStringList({"'=HYPERLINK(\"http://x\")", "'+34 600", "'-Rebaja", "'@SUM(A1)", "Normal", "-3,5", "a=b"}));
}
