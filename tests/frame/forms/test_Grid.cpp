// The data grid: exports read back, grouping with totals, search as the user types, column
// chooser, row colours, the order of a multiple selection and the rows' and header's sizes
// over reloads and font changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QFile>
#include <QLibrary>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <zlib.h>

#include "frame/forms/Grid.h"
#include "tests/support/Respondedor.h"

namespace {

// Exercises the data grid over an in-memory dataset of four articles, with no database behind it.
// The fixture fills the rows, clears their change log and binds the grid, so each test starts from
// the same shown grid. The tests then act through the grid, its model or its view, and compare
// what comes back: exported files, group totals, search hits, colours, selection and sizes. The
// names carry quotes, semicolons, wildcards, markup and accents so that escaping and matching have
// something to get wrong. Model rows count from 0, while the dataset's record numbers count from
// 1.
struct TFilaPrueba { qint64 id; QString nombre; int grupo; const char* importe; QDate alta; };

class Grid : public ::testing::Test {
 protected:
  void SetUp() override {
    ds_.setObjectName("cdsArticulos");
    ds_.AddField("ID", TFieldType::ftLargeint);
    ds_.AddField("ART_NOMBRE", TFieldType::ftString, 60);
    ds_.AddField("ART_GRUPO", TFieldType::ftInteger);
    ds_.AddField("ART_IMPORTE", TFieldType::ftMoney);
    ds_.AddField("ART_ALTA", TFieldType::ftDate);
    ds_.CreateDataSet();
    ds_.FieldByName("ART_NOMBRE")->SetDisplayLabel("Nombre");
    const TFilaPrueba filas[] = {
        {1, "Montura \"Oro\"; 50%", 1, "10.50", QDate(2024, 1, 2)},
        {2, "Lente_azul <b>", 2, "20.25", QDate(2024, 2, 3)},
        {3, "Líquido, 100 ml", 1, "3.00", QDate(2024, 3, 4)},
        {4, "Estuche O'Neill", 2, "1.25", QDate()},
    };
    for (const auto& f : filas) {
      ds_.Append();
      ds_.FieldByName("ID")->SetValue(f.id);
      ds_.FieldByName("ART_NOMBRE")->SetValue(f.nombre);
      ds_.FieldByName("ART_GRUPO")->SetValue(f.grupo);
      ds_.FieldByName("ART_IMPORTE")->SetValue(QVariant::fromValue(Money::FromString(f.importe)));
      // The fourth row has no valid date and keeps a null field, which later forms a group of its
      // own.
      if (f.alta.isValid()) ds_.FieldByName("ART_ALTA")->SetValue(f.alta);
      ds_.Post();
    }
    // Turns the appended rows into the base data, so the dataset starts without pending inserts.
    ds_.MergeChangeLog();
    grid_.SetDataSet(&ds_);
    grid_.resize(600, 300);
    grid_.show();
  }
  QString Ruta(const char* nombre) const { return dir_.filePath(nombre); }
  // A file that cannot be opened reads as empty, and the checks on its contents then fail.
  static QByteArray Leer(const QString& f) {
    QFile file(f);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
  TClientDataSet ds_;
  // Declared after the dataset and so destroyed before it: the grid holds a pointer to ds_.
  TGridDatos grid_;
};

// Reads one member of a zip archive (enough of the format to check the workbook).
QByteArray MiembroZip(const QByteArray& zip, const QString& nombre) {
  // Zip numbers are little-endian. The uchar casts keep bytes above 127 from being extended as
  // negative values: 0x34 0x92 gives 0x9234.
  auto u16 = [&](qsizetype p) { return quint16(uchar(zip[p]) | uchar(zip[p + 1]) << 8); };
  auto u32 = [&](qsizetype p) { return quint32(u16(p)) | quint32(u16(p + 2)) << 16; };
  // The end record closes the archive, so the search runs backwards. It gives the number of
  // entries and where the central directory starts.
  qsizetype fin = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
  if (fin < 0) return {};
  const int entradas = u16(fin + 10);
  qsizetype p = u32(fin + 16);
  for (int e = 0; e < entradas; ++e) {
    const int metodo = u16(p + 10);
    const quint32 comprimido = u32(p + 20), tamano = u32(p + 24);
    const int ln = u16(p + 28), lx = u16(p + 30), lc = u16(p + 32);
    const quint32 local = u32(p + 42);
    const QString n = QString::fromUtf8(zip.mid(p + 46, ln));
    // Moves to the next entry before the name is compared, so that the continue below already
    // stands on it. Everything needed from this entry has been read by now.
    p += 46 + ln + lx + lc;
    if (n != nombre) continue;
    // The local header has its own name and extra lengths, and the extra part may differ from the
    // one in the directory. With the header at 0, a 20-letter name and no extra, the data starts
    // at 50.
    const qsizetype datos = local + 30 + u16(local + 26) + u16(local + 28);
    const QByteArray c = zip.mid(datos, comprimido);
    if (metodo == 0) return c;
    // zlib is already loaded by Qt; the test takes its inflate from there.
    static QLibrary libz(QStringLiteral("z"), 1);
    using FInit = int (*)(z_streamp, int, const char*, int);
    using FInflate = int (*)(z_streamp, int);
    using FEnd = int (*)(z_streamp);
    auto init = reinterpret_cast<FInit>(libz.resolve("inflateInit2_"));
    auto inflar = reinterpret_cast<FInflate>(libz.resolve("inflate"));
    auto terminar = reinterpret_cast<FEnd>(libz.resolve("inflateEnd"));
    if (!init || !inflar || !terminar) return {};
    QByteArray out(int(tamano), '\0');
    z_stream z{};
    // Negative window bits ask for raw deflate, as zip members carry no zlib header. inflateInit2
    // is a macro over this function, so the version and the structure's size are passed by hand.
    init(&z, -MAX_WBITS, ZLIB_VERSION, int(sizeof(z_stream)));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(c.constData()));
    z.avail_in = uInt(c.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // The output buffer has the member's full unpacked size, so one call with Z_FINISH can do the
    // whole work.
    inflar(&z, Z_FINISH);
    terminar(&z);
    return out;
  }
  return {};
}

TEST_F(Grid, CadaExportacionSeLeeDeVueltaConLasColumnasYFilasMostradas) {
  grid_.MostrarColumna("ART_ALTA", false);
  grid_.MoverColumna("ART_NOMBRE", 0);
  // True sorts downwards, giving the keys 4, 3, 2, 1. The exports must follow this order, the
  // moved column and the hidden one, not the dataset's own layout.
  grid_.Ordenar("ID", true);
  const QStringList nombres{"Estuche O'Neill", "Líquido, 100 ml", "Lente_azul <b>", "Montura \"Oro\"; 50%"};

  // CSV: quoted values, ";" between them, header of display labels.
  ASSERT_TRUE(grid_.Exportar(Ruta("a.csv")));
  const QStringList lineas = QString::fromUtf8(Leer(Ruta("a.csv"))).split("\r\n", Qt::SkipEmptyParts);
  // One header and four rows; the empty piece after the last line break is skipped.
  ASSERT_EQ(lineas.size(), 5);
  // Only ART_NOMBRE was given a display label; the other headings fall back to the field names.
  EXPECT_EQ(lineas[0], "\"Nombre\";\"ID\";\"ART_GRUPO\";\"ART_IMPORTE\"");
  // The last line is key 1. Its inner quotes are doubled, and the semicolon inside the quotes does
  // not split the value.
  EXPECT_TRUE(lineas[4].startsWith("\"Montura \"\"Oro\"\"; 50%\";\"1\";")) << lineas[4].toStdString();

  // Text: tab separated, values as shown.
  ASSERT_TRUE(grid_.Exportar(Ruta("a.txt")));
  const QStringList texto = QString::fromUtf8(Leer(Ruta("a.txt"))).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(texto.size(), 5);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(texto[i + 1].split('\t').first(), nombres[i]);

  // HTML: a well-formed table whose cells hold the texts, escaped.
  ASSERT_TRUE(grid_.Exportar(Ruta("a.html")));
  QXmlStreamReader html(Leer(Ruta("a.html")));
  QStringList th, primeras;
  int columna = 0;
  while (!html.atEnd()) {
    html.readNext();
    if (html.isStartElement() && html.name() == u"th") th << html.readElementText();
    // Each table row restarts the count, so only its first cell, the name, is collected. The
    // heading row adds nothing to primeras because its cells are th.
    if (html.isStartElement() && html.name() == u"tr") columna = 0;
    if (html.isStartElement() && html.name() == u"td") {
      const QString t = html.readElementText();
      if (columna++ == 0) primeras << t;
    }
  }
  EXPECT_FALSE(html.hasError()) << html.errorString().toStdString();
  EXPECT_EQ(th, (QStringList{"Nombre", "ID", "ART_GRUPO", "ART_IMPORTE"}));
  EXPECT_EQ(primeras, nombres);

  // XML: one <fila> per row, one element per field.
  ASSERT_TRUE(grid_.Exportar(Ruta("a.xml"), "cdsArticulos"));
  QXmlStreamReader xml(Leer(Ruta("a.xml")));
  QStringList leidos;
  while (!xml.atEnd()) {
    xml.readNext();
    // Elements are named after the field, not after its label as in the HTML headings.
    if (xml.isStartElement() && xml.name() == u"ART_NOMBRE") leidos << xml.readElementText();
  }
  EXPECT_FALSE(xml.hasError());
  EXPECT_EQ(leidos, nombres);

  // Excel: shared strings hold the texts; amounts are numbers.
  ASSERT_TRUE(grid_.Exportar(Ruta("a.xlsx")));
  const QByteArray zip = Leer(Ruta("a.xlsx"));
  const QString cadenas = QString::fromUtf8(MiembroZip(zip, "xl/sharedStrings.xml"));
  const QString hoja = QString::fromUtf8(MiembroZip(zip, "xl/worksheets/sheet1.xml"));
  QXmlStreamReader ss(cadenas);
  QStringList compartidas;
  while (!ss.atEnd()) {
    ss.readNext();
    if (ss.isStartElement() && ss.name() == u"t") compartidas << ss.readElementText();
  }
  for (const QString& n : nombres) EXPECT_TRUE(compartidas.contains(n)) << n.toStdString();
  EXPECT_TRUE(compartidas.contains("Nombre"));
  // The amount stands in the sheet itself with a decimal point, not as a formatted text among the
  // shared strings.
  EXPECT_TRUE(hoja.contains("<v>20.25</v>")) << hoja.left(400).toStdString();
}

TEST_F(Grid, UnaExportacionQueNoSePuedeEscribirLoDiceYDevuelveFalso) {
  TRespondedorPrueba r;
  // The folder no/existe is never created, so each of the five formats fails to open its file and
  // must give exactly one error message.
  for (const char* ext : {"csv", "xlsx", "html", "xml", "txt"}) {
    const QString f = dir_.filePath(QString("no/existe/a.") + ext);
    EXPECT_FALSE(grid_.Exportar(f)) << ext;
  }
  EXPECT_EQ(r.Mensajes().size(), 5u);
  for (const auto& m : r.Mensajes()) EXPECT_EQ(m.tipo, TipoMensaje::Error);
}

TEST_F(Grid, AgruparPorColumnasMuestraGruposConSusTotalesYElPie) {
  grid_.AnadirResumen("ART_IMPORTE", TTipoResumen::Suma);
  grid_.AnadirResumen("ID", TTipoResumen::Cuenta);
  // 10.50 + 20.25 + 3.00 + 1.25 is 35.00. Removing commas and points leaves 3500 whatever
  // separators the locale uses.
  EXPECT_EQ(grid_.TextoPie("ART_IMPORTE").remove(',').remove('.'), "3500");
  grid_.Agrupar({"ART_GRUPO"});
  TModeloGrid* m = grid_.Modelo();
  ASSERT_EQ(m->rowCount(), 2);
  const QModelIndex g1 = m->index(0, 0);
  EXPECT_TRUE(m->EsGrupo(g1));
  EXPECT_TRUE(m->data(g1).toString().contains("(2)"));
  // Group 1 holds 10.50 and 3.00, so 13.50; group 2 holds 20.25 and 1.25, so 21.50.
  EXPECT_EQ(m->data(m->index(0, grid_.Columna("ART_IMPORTE"))).toString().remove(',').remove('.'), "1350");
  EXPECT_EQ(m->data(m->index(1, grid_.Columna("ART_IMPORTE"))).toString().remove(',').remove('.'), "2150");
  std::vector<int> orden = m->FilasEnOrden();
  // The order on screen is group by group: rows 0 and 2 belong to group 1, rows 1 and 3 to group
  // 2.
  EXPECT_EQ(orden, (std::vector<int>{0, 2, 1, 3}));
  // Two levels.
  grid_.Agrupar({"ART_GRUPO", "ART_ALTA"});
  // Within group 2 the row dated 3 February and the one without a date make two subgroups.
  EXPECT_EQ(m->rowCount(m->index(1, 0)), 2);
  EXPECT_EQ(grid_.Agrupacion(), (QStringList{"ART_GRUPO", "ART_ALTA"}));
  // Moving the cursor opens the group of the row.
  ds_.SetRecNo(4);
  // Record 4 is row 3, inside a nested group of the second group.
  EXPECT_EQ(grid_.FilaActual(), 3);
  grid_.Agrupar({});
  EXPECT_EQ(m->rowCount(), 4);
}

TEST_F(Grid, LaBusquedaTecleadaComparaElTextoTalCual) {
  grid_.MoverColumna("ART_NOMBRE", 0);
  // A hit starts with the typed text, whatever its case. "_" and "%" stand for themselves:
  // "Lente%" finds nothing, and "_" does not either, though a name has one in the middle. "L"
  // stops at the first match, row 1, and "Lí" goes on to row 2.
  struct { QString texto; int fila; } casos[] = {
      {"estuche o'", 3}, {"Lente_", 1}, {"Montura \"", 0}, {"L", 1}, {"Lí", 2},
      {"Lente%", -1}, {"_", -1}, {"%", -1}, {"Est'", -1},
  };
  for (const auto& c : casos) {
    // Clears the position left by the case before, so that an earlier hit cannot pass for this
    // one.
    grid_.Vista()->setCurrentIndex(QModelIndex());
    ds_.First();
    const bool hallado = grid_.BuscarIncremental(c.texto);
    EXPECT_EQ(hallado, c.fila >= 0) << c.texto.toStdString();
    if (c.fila >= 0) {
      EXPECT_EQ(grid_.FilaActual(), c.fila) << c.texto.toStdString();
      EXPECT_EQ(ds_.RecNo(), c.fila + 1);
    }
  }
}

TEST_F(Grid, ElSelectorDeColumnasOcultaLasDesmarcadas) {
  TRespondedorPrueba r;
  // The handler plays the user while PersonalizarColumnas is showing its dialog, so it must be set
  // before the call. Items are told apart by the field name in their user data.
  r.AlDialogo([](QDialog* d) {
    auto* lista = d->findChild<QListWidget*>("lstColumnas");
    for (int i = 0; i < lista->count(); ++i)
      if (lista->item(i)->data(Qt::UserRole).toString() == "ART_GRUPO") lista->item(i)->setCheckState(Qt::Unchecked);
    return int(QDialog::Accepted);
  });
  grid_.PersonalizarColumnas();
  EXPECT_EQ(grid_.ColumnasVisibles(), (QStringList{"ID", "ART_NOMBRE", "ART_IMPORTE", "ART_ALTA"}));
  r.AlDialogo([](QDialog* d) {
    auto* lista = d->findChild<QListWidget*>("lstColumnas");
    // Every column is unticked but the dialog is rejected, so the four columns shown before have
    // to remain.
    for (int i = 0; i < lista->count(); ++i) lista->item(i)->setCheckState(Qt::Unchecked);
    return int(QDialog::Rejected);
  });
  grid_.PersonalizarColumnas();
  EXPECT_EQ(grid_.ColumnasVisibles().size(), 4);
}

TEST_F(Grid, ElGanchoDeColorPintaLasFilasQueElige) {
  grid_.Modelo()->AlColorear = [this](int fila, int, QColor& fondo, QColor&) {
    // Column 2 of the dataset is ART_GRUPO. The hook colours only group 2; for other rows the
    // model must return an invalid value, which leaves the view its normal background.
    if (ds_.ValueAt(fila, 2).toInt() == 2) fondo = Qt::yellow;
  };
  TModeloGrid* m = grid_.Modelo();
  EXPECT_EQ(m->data(m->index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
  EXPECT_FALSE(m->data(m->index(0, 0), Qt::BackgroundRole).isValid());
}

TEST_F(Grid, LaSeleccionMultipleGuardaElOrdenYOlvidaLasDeseleccionadas) {
  grid_.SetSeleccionMultiple(true);
  grid_.SeleccionarFila(2);
  grid_.SeleccionarFila(0, true);
  grid_.SeleccionarFila(3, true);
  // The result follows the order of selecting, not the order of the rows.
  EXPECT_EQ(grid_.FilasSeleccionadas(), (std::vector<int>{2, 0, 3}));
  // Deselects through the view's own selection model, past the grid's methods. The grid has to
  // notice it, drop row 0 and keep 2 before 3.
  grid_.Vista()->selectionModel()->select(grid_.Modelo()->IndiceDeFila(0),
                                          QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  EXPECT_EQ(grid_.FilasSeleccionadas(), (std::vector<int>{2, 3}));
}

// The grid keeps the sizes it measured between reloads: at each font, after each reload, its
// rows, header and fitted columns are as high and wide as those of Qt's own tree view over the
// same rows, and a longer text still widens a fitted column.
TEST_F(Grid, LasFilasLaCabeceraYLasColumnasAjustadasMidenComoLasDeUnaVistaCorriente) {
  QTreeView ref;
  ref.setUniformRowHeights(true);
  ref.setRootIsDecorated(false);
  // Both views share one model, so a difference in size can only come from the views.
  ref.setModel(grid_.Modelo());
  ref.resize(600, 300);
  ref.show();
  QTreeView* vista = grid_.Vista();
  const int nombre = grid_.Columna("ART_NOMBRE");
  // The font grows, returns to a size already used and then takes a new one. A size wrongly kept
  // from 20 points would show at the second 9.
  const int tamanos[] = {9, 20, 9, 14};
  int anterior = 0;
  for (int k = 0; k < int(std::size(tamanos)); ++k) {
    QFont f = vista->font();
    f.setPointSize(tamanos[k]);
    vista->setFont(f);
    ref.setFont(f);
    // The index alternates between the name and none, so every pass really changes the order and
    // reloads the rows.
    ds_.SetIndexFieldNames(k % 2 ? QString() : QStringLiteral("ART_NOMBRE"));  // a reload of the rows
    if (k == 3) {
      ds_.First();
      ds_.Edit();
      ds_.FieldByName("ART_NOMBRE")->SetValue(QStringLiteral("Montura de titanio con bisagra flexible"));
      ds_.Post();
    }
    QApplication::processEvents();
    vista->resizeColumnToContents(nombre);
    ref.resizeColumnToContents(nombre);
    // The top of the fourth row adds up the heights of the three above it, so it also shows an
    // error too small to matter in one row.
    const QModelIndex a = grid_.Modelo()->index(0, nombre), b = grid_.Modelo()->index(3, nombre);
    EXPECT_EQ(vista->visualRect(a).height(), ref.visualRect(a).height()) << tamanos[k];
    EXPECT_EQ(vista->visualRect(b).top(), ref.visualRect(b).top()) << tamanos[k];
    EXPECT_EQ(vista->header()->sizeHint().height(), ref.header()->sizeHint().height()) << tamanos[k];
    EXPECT_EQ(vista->columnWidth(nombre), ref.columnWidth(nombre)) << tamanos[k];
    if (k == 1) {
      EXPECT_GT(vista->visualRect(a).height(), anterior) << "a larger font, taller rows";
    }
    if (k == 3) {
      // The reference view could be wrong in the same way, so the width is also held against part
      // of the new long text.
      EXPECT_GT(vista->columnWidth(nombre), ref.fontMetrics().horizontalAdvance("Montura de titanio"));
    }
    anterior = vista->visualRect(a).height();
  }
}

}  // namespace

namespace {

// A field the window makes invisible once the grid is on screen has no column, and a stored
// layout that showed it does not bring it back; a fitted column is as wide as its footer.
TEST_F(Grid, AnInvisibleFieldHasNoColumnWhateverTheStoredLayoutAndTheFooterFits) {
  QSettings s(Ruta("layout.ini"), QSettings::IniFormat);
  // The layout is stored while ID is still visible, which makes it disagree with the field once
  // that is hidden.
  grid_.GuardarLayout(s, "Articulos");  // every column shown
  ds_.FieldByName("ID")->SetVisible(false);
  QApplication::processEvents();
  EXPECT_FALSE(grid_.ColumnaVisible("ID"));
  grid_.CargarLayout(s, "Articulos");
  EXPECT_FALSE(grid_.ColumnaVisible("ID"));
  // Loading must leave the other columns alone and not hide them along with ID.
  EXPECT_TRUE(grid_.ColumnaVisible("ART_NOMBRE"));

  grid_.AnadirCuenta("ART_GRUPO", "Artículos contados %1");
  const int c = grid_.Columna("ART_GRUPO");
  grid_.Vista()->resizeColumnToContents(c);
  // The fitted section must exceed the footer text by at least 4 pixels.
  EXPECT_GE(grid_.Vista()->header()->sectionSize(c) - 4,
            grid_.fontMetrics().horizontalAdvance(grid_.TextoPie("ART_GRUPO")));
}

}  // namespace
