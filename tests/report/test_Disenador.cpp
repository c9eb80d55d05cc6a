// The designer edits a template and saves the same file, only with the rights to do so.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "Datos.h"
#include "dataset/Money.h"
#include "report/Designer.h"
#include "report/Export.h"

namespace {

// Drives a TfrxDesigner through direct calls and through simulated mouse and keyboard input, then
// reads the saved file back with TfrxTemplate, TfrxReport or a second designer to see what was
// kept. Tests that save work in a temporary directory, so the example template itself is only
// copied. Mensajes swaps the global notice and error hooks for lambdas that collect the texts,
// Persona turns menu picks and table edits into events, and TextoPdf gives the printed result as
// text. Where a test has both, Mensajes is declared before the designer, so the hooks still work
// while the designer is destroyed.
struct Mensajes {
  QStringList textos;
  Mensajes() {
    // The lambdas hold a pointer to this object and the hooks are global, so it must stay in place
    // and only one can be active at a time. Notices and errors land in the same list.
    GanchosInforme().mostrarAviso = [this](const QString& s) { textos << s; };
    GanchosInforme().mostrarError = [this](const QString& s) { textos << s; };
  }
  ~Mensajes() {
    // The hooks must not outlive the list they write to. They are emptied, not set back to an
    // earlier value.
    GanchosInforme().mostrarAviso = nullptr;
    GanchosInforme().mostrarError = nullptr;
  }
};

// Gives empty bytes for an empty file and also for one that cannot be opened.
QByteArray Leer(const QString& f) {
  QFile x(f);
  return x.open(QIODevice::ReadOnly) ? x.readAll() : QByteArray();
}

// Typing, accented letters and the euro sign included.
void Teclear(QWidget* w, const QString& texto) {
  // ASCII characters go as real key clicks. Others, such as é (U+00E9), have no plain key here, so
  // the event carries an unknown key and the character travels as its text.
  for (const QChar c : texto) {
    if (c.unicode() < 128) QTest::keyClick(w, char(c.unicode()));
    else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// A person at the designer: picks from the toolbar menus, clicks on the canvas and types into
// the editors of the property table.
class Persona {
 public:
  // Keeps a reference to the designer and a pointer to its table, both not owned, so the designer
  // must outlive this object. The window has to be on screen before any input, since Editor()
  // accepts only visible widgets.
  explicit Persona(TfrxDesigner& d) : d_(d), tabla_(d.findChild<QTableWidget*>("tblPropiedades")) {
    d_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d_));
  }
  // Triggers the first action whose text equals the entry exactly. With no match it records a
  // failure and the test goes on.
  void Menu(const char* boton, const QString& entrada) {
    auto* b = d_.findChild<QToolButton*>(boton);
    for (QAction* a : b->menu()->actions())
      if (a->text() == entrada) return a->trigger();
    ADD_FAILURE() << "sin entrada " << entrada.toStdString();
  }
  // The menu entries must read exactly as NombreTipoBanda and NombreTipoObjeto name the kinds.
  void NuevaBanda(TfrxTipoBanda t) { Menu("btnAgregarBanda", NombreTipoBanda(t)); }
  void NuevoObjeto(TfrxTipoObjeto t) { Menu("btnAgregarObjeto", NombreTipoObjeto(t)); }
  // A click on the canvas outside every band shows the page setup.
  void Pagina() {
    QWidget* lienzo = d_.findChild<QWidget*>("Lienzo");
    // Three pixels in from the left and up from the bottom edge: on a canvas 500 high the click
    // lands at (3, 497).
    QTest::mouseClick(lienzo, Qt::LeftButton, {}, QPoint(3, lienzo->height() - 3));
  }
  // Column 0 of the table holds the names and column 1 the values. A property that is not listed
  // gives an empty string, the same as one with an empty value.
  QString Valor(const QString& propiedad) const {
    const int f = Fila(propiedad);
    return f < 0 ? QString() : tabla_->item(f, 1)->text();
  }
  // Double click on the value, then type it (a list is walked with the arrow keys) and Enter.
  void Escribir(const QString& propiedad, const QString& valor) {
    const int f = Fila(propiedad);
    // A failed ASSERT leaves only this method, so the calling test continues with its next step.
    ASSERT_GE(f, 0) << "sin propiedad " << propiedad.toStdString();
    QTableWidgetItem* item = tabla_->item(f, 1);
    // The row must be in view first, because the rectangle below is in viewport coordinates and a
    // row scrolled out could not be clicked.
    tabla_->scrollToItem(item);
    const QPoint centro = tabla_->visualItemRect(item).center();
    // The clicks go to the viewport, not to the table, as it is the widget that receives the mouse
    // and that the point refers to.
    QTest::mouseClick(tabla_->viewport(), Qt::LeftButton, {}, centro);
    QTest::mouseDClick(tabla_->viewport(), Qt::LeftButton, {}, centro);
    // The kind of editor that opened decides how the value is entered: a combo box for a fixed
    // list, otherwise a line edit.
    if (auto* c = Editor<QComboBox>()) {
      // Checked before walking the list, so a missing choice is reported by name instead of ending
      // on a wrong entry.
      ASSERT_NE(c->findText(valor), -1) << propiedad.toStdString() << " no ofrece " << valor.toStdString();
      QTest::keyClick(c, Qt::Key_Home);
      // Starts from the first entry and presses Down until the text matches, so the third entry
      // takes two presses. The count bounds the loop if the selection never gets there.
      for (int i = 0; i < c->count() && c->currentText() != valor; ++i) QTest::keyClick(c, Qt::Key_Down);
      QTest::keyClick(c, Qt::Key_Return);
    } else {
      auto* e = Editor<QLineEdit>();
      ASSERT_NE(e, nullptr) << "sin editor para " << propiedad.toStdString();
      // Selecting everything makes the first typed character replace the old value. An empty value
      // types nothing, so Delete has to clear the selection.
      QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
      if (valor.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
      else Teclear(e, valor);
      QTest::keyClick(e, Qt::Key_Return);
    }
    // Lets work queued by closing the editor run before the table is read again, with a second
    // round for anything the first one queued.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  // The property names in table order, for whatever is selected at the moment.
  QStringList Filas() const {
    QStringList r;
    for (int f = 0; f < tabla_->rowCount(); ++f) r << tabla_->item(f, 0)->text();
    return r;
  }

 private:
  // The editor open in the table (closed ones linger until deleted).
  template <class T>
  T* Editor() const {
    // Item views create their editors as children of the viewport, so the search starts there.
    for (T* e : tabla_->viewport()->findChildren<T*>())
      if (e->isVisible()) return e;
    return nullptr;
  }
  // Looked up afresh on each use, because the rows change with the selection. Gives -1 when the
  // name is not listed.
  int Fila(const QString& propiedad) const {
    for (int f = 0; f < tabla_->rowCount(); ++f)
      if (tabla_->item(f, 0)->text() == propiedad) return f;
    return -1;
  }
  TfrxDesigner& d_;
  QTableWidget* tabla_;
};

// Exports to a fixed name in the test's directory, so a second call there would replace the first
// PDF. Failures are recorded without stopping, and the text returned may then be empty.
QString TextoPdf(const TfrxPreparedReport& p, const QTemporaryDir& dir) {
  const QString pdf = dir.filePath("impreso.pdf");
  QString error;
  EXPECT_TRUE(ExportarPDFInforme(p, pdf, &error)) << error.toStdString();
  QProcess x;
  // The layout option keeps texts printed at the same height on one line, which the row checks
  // depend on. The final dash sends the result to standard output.
  x.start("pdftotext", {"-layout", pdf, "-"});
  EXPECT_TRUE(x.waitForFinished(20000)) << "pdftotext (poppler-utils) no responde";
  return QString::fromUtf8(x.readAllStandardOutput());
}

}  // namespace

TEST(Disenador, CargarYGuardarSinCambiosConservaLaPlantilla) {
  QTemporaryDir dir;
  const QString f = dir.filePath("Ejemplo.frf");
  ASSERT_TRUE(QFile::copy(PlantillaEjemplo(), f));
  TfrxTemplate original;
  // Loaded from the copy before the designer touches it, as the reference for the comparison.
  original.Cargar(f);
  {
    TfrxDesigner d(f, true);
    ASSERT_TRUE(d.Guardar());
  }
  TfrxTemplate guardada;
  guardada.Cargar(f);
  // Compares what both templates serialize to, not the raw bytes of the files.
  EXPECT_EQ(guardada.ATexto(), original.ATexto());
  EXPECT_EQ(guardada.bandas.size(), original.bandas.size());
}

TEST(Disenador, EdicionesSeGuardanEnElMismoFichero) {
  QTemporaryDir dir;
  const QString f = dir.filePath("Ejemplo.frf");
  ASSERT_TRUE(QFile::copy(PlantillaEjemplo(), f));
  // A copy takes over the permissions of its source, so a read-only source tree would otherwise
  // give a file that cannot be saved.
  QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
  Mensajes m;
  TfrxDesigner d(f, true);
  const QString memo = d.AgregarObjeto(TfrxTipoObjeto::Text, "MasterData1", 120, 0);
  d.SetPropiedad(memo, "text", "[CLIENTE] - [IMPORTE]");
  d.SetPropiedad(memo, "format", "#,##0.00");
  d.SetPropiedad(memo, "halign", "right");
  // Mover takes offsets and Redimensionar final sizes: from (120, 0) the object ends at 120 + 5 =
  // 125 and 0 + 2 = 2, with a plain size of 25 by 6.
  d.Mover(memo, 5, 2);
  d.Redimensionar(memo, 25, 6);
  const QString banda = d.AgregarBanda(TfrxTipoBanda::GroupHeader);
  d.SetPropiedad(banda, "condition", "[CLIENTE]");
  d.SetPropiedad(banda, "height", "9");
  ASSERT_TRUE(d.Eliminar("Logo"));
  ASSERT_TRUE(d.Eliminar("Child1"));
  // Child1 has just been removed, so the master band must not be saved with a link to it.
  d.SetPropiedad("MasterData1", "child", "");
  // A value the format refuses changes nothing.
  EXPECT_THROW(d.SetPropiedad(memo, "halign", "arriba"), EfrxError);
  EXPECT_THROW(d.SetPropiedad(memo, "name", "Cliente"), EfrxError);  // already taken
  ASSERT_TRUE(d.Guardar());
  EXPECT_FALSE(d.Modificado());

  TfrxTemplate t;
  t.Cargar(f);
  TfrxBand* b = nullptr;
  // The second argument receives the band that holds the object.
  const TfrxObject* o = t.Objeto(memo, &b);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(b->nombre, "MasterData1");
  EXPECT_EQ(o->texto, "[CLIENTE] - [IMPORTE]");
  EXPECT_EQ(o->formato, "#,##0.00");
  // The alignment also carries vertical flags, so the mask leaves just the horizontal part to
  // compare.
  EXPECT_EQ(o->alineacion & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_DOUBLE_EQ(o->x, 125);
  EXPECT_DOUBLE_EQ(o->y, 2);
  EXPECT_DOUBLE_EQ(o->ancho, 25);
  EXPECT_DOUBLE_EQ(o->alto, 6);
  EXPECT_EQ(t.Objeto("Logo"), nullptr);
  EXPECT_EQ(t.Banda("Child1"), nullptr);
  // The new group header sits among the group headers, before the master band, so it nests.
  const TfrxBand* gh = t.Banda(banda);
  ASSERT_NE(gh, nullptr);
  EXPECT_EQ(gh->condicion, "[CLIENTE]");
  EXPECT_DOUBLE_EQ(gh->alto, 9);
  // Subtracting the address of the first band turns both pointers into positions in the list.
  EXPECT_LT(gh - &t.bandas.front(), t.Banda("MasterData1") - &t.bandas.front());
  EXPECT_TRUE(m.textos.isEmpty()) << m.textos.join("; ").toStdString();

  // The saved file still prints.
  TfrxReport r;
  r.CargarPlantilla(f);
  TDatosEjemplo datos(4, 2);
  datos.Registrar(r);
  const auto p = r.Preparar();
  ASSERT_GE(p.NumPaginas(), 1);
  // The first copy on page 0 belongs to sale 1, whose amount 1.0 comes out as 1,00: the point in
  // the format stands for the decimal separator, printed as a comma.
  EXPECT_EQ(p.Elementos(0, memo).front()->texto, "Cliente 1 - 1,00");
}

TEST(Disenador, SinLosDosPermisosNoGuarda) {
  QTemporaryDir dir;
  const QString f = dir.filePath("Ejemplo.frf");
  ASSERT_TRUE(QFile::copy(PlantillaEjemplo(), f));
  // Taken before the designer opens the file, so opening it is covered by the comparison as well.
  const QByteArray antes = Leer(f);
  Mensajes m;
  TfrxDesigner d(f, false);
  d.Eliminar("Titulo");
  EXPECT_FALSE(d.Guardar());
  EXPECT_EQ(Leer(f), antes);
  // The refusal must be told exactly once, whether as a notice or as an error.
  EXPECT_EQ(m.textos.size(), 1);
}

TEST(Disenador, PlantillaQueFaltaSeNotifica) {
  Mensajes m;
  // A missing file gives no designer at all, and the single message has to name the file.
  EXPECT_EQ(TfrxDesigner::Abrir("/no/existe/Factura.frf", true), nullptr);
  ASSERT_EQ(m.textos.size(), 1);
  EXPECT_TRUE(m.textos.first().contains("Factura.frf"));
}

// From an empty file to a printed invoice-like form, only through the canvas, the menus and
// the property table.
TEST(Disenador, UnaPersonaConstruyeUnaFacturaDesdeUnFicheroVacio) {
  QTemporaryDir dir;
  const QString f = dir.filePath("Nueva.frf");
  {
    // Opening for writing creates the file, and the end of the block closes it before the designer
    // reads it.
    QFile vacio(f);
    ASSERT_TRUE(vacio.open(QIODevice::WriteOnly));
  }
  Mensajes m;
  TfrxDesigner d(f, true);
  Persona p(d);

  p.Pagina();
  EXPECT_EQ(p.Valor("paper"), "A4");
  EXPECT_EQ(p.Valor("orientation"), "portrait");
  p.Escribir("dataset", "fdsVentas");
  p.Escribir("paper", "A5");
  p.Escribir("orientation", "landscape");
  p.Escribir("marginLeft", "15");
  // Width and height follow from the paper and orientation: A5 is 148 by 210 upright, so landscape
  // swaps the sides.
  EXPECT_EQ(p.Valor("width"), "210");
  EXPECT_EQ(p.Valor("height"), "148");

  // The bands are added out of printing order, footer first and group header after the master, so
  // the order checks on the PDF also cover where each new band is placed.
  p.NuevaBanda(TfrxTipoBanda::PageFooter);
  // A newly added band or object is expected to be selected, which is why the edits after each
  // menu pick need no click on it.
  p.NuevoObjeto(TfrxTipoObjeto::Text);
  p.Escribir("width", "60");
  p.Escribir("text", "Página [PAGE#] de [TOTALPAGES#]");

  p.NuevaBanda(TfrxTipoBanda::MasterData);
  const QStringList filasMaestro = p.Filas();
  for (const char* attr : {"dataset", "columns", "columnWidth", "stretch", "startNewPage", "child"})
    EXPECT_TRUE(filasMaestro.contains(attr)) << attr;
  p.Escribir("height", "20");
  p.NuevoObjeto(TfrxTipoObjeto::Text);
  p.Escribir("text", "Venta [NUMERO] de [CLIENTE]");
  p.Escribir("width", "80");
  p.NuevoObjeto(TfrxTipoObjeto::Barcode);
  EXPECT_EQ(p.Valor("symbology"), "CODE128");
  p.Escribir("text", "V[NUMERO]");
  p.Escribir("symbology", "CODE39");
  p.Escribir("x", "100");
  p.Escribir("width", "60");
  p.Escribir("height", "15");

  p.NuevaBanda(TfrxTipoBanda::GroupHeader);
  p.Escribir("condition", "[CLIENTE]");
  p.NuevoObjeto(TfrxTipoObjeto::Text);
  p.Escribir("text", "Cliente: [CLIENTE]");
  p.Escribir("bold", "true");
  p.Escribir("frame", "bottom");
  p.Escribir("fill", "#e0e0e0");
  p.Escribir("width", "100");

  p.NuevaBanda(TfrxTipoBanda::DetailData);
  p.Escribir("dataset", "fdsLineas");
  // Ties the two sources together: a line prints under the sale whose NUMERO equals its VENTA, so
  // a line with VENTA 7 belongs to sale 7.
  p.Escribir("masterField", "NUMERO");
  p.Escribir("detailField", "VENTA");
  p.Escribir("height", "6");
  p.NuevoObjeto(TfrxTipoObjeto::Text);
  p.Escribir("text", "[PRODUCTO]");
  p.Escribir("width", "60");
  p.NuevoObjeto(TfrxTipoObjeto::Text);
  p.Escribir("text", "[IMPORTE]");
  p.Escribir("format", "#,##0.00 €");
  p.Escribir("halign", "right");
  p.Escribir("x", "70");
  // A value the file format refuses is told and changes nothing.
  p.Escribir("fontSize", "grande");
  EXPECT_EQ(p.Valor("fontSize"), "10");
  ASSERT_EQ(m.textos.size(), 1);
  EXPECT_TRUE(m.textos.first().contains("fontSize")) << m.textos.first().toStdString();
  // Emptied so that the check after saving sees only messages from the save.
  m.textos.clear();

  d.findChild<QAction*>("actGuardar")->trigger();
  EXPECT_TRUE(m.textos.isEmpty()) << m.textos.join("; ").toStdString();
  EXPECT_FALSE(d.Modificado());

  TfrxReport r;
  r.CargarPlantilla(f);
  EXPECT_DOUBLE_EQ(r.plantilla.pagina.ancho, 210);
  EXPECT_DOUBLE_EQ(r.plantilla.pagina.alto, 148);
  EXPECT_DOUBLE_EQ(r.plantilla.pagina.margenIzq, 15);
  TfrxMemoryDataSource ventas("fdsVentas", {"NUMERO", "CLIENTE"});
  ventas.Agregar({7, "Ana Ruiz"});
  ventas.Agregar({8, "Ana Ruiz"});
  ventas.Agregar({9, "Luis Gil"});
  TfrxMemoryDataSource lineas("fdsLineas", {"VENTA", "PRODUCTO", "IMPORTE"});
  // The lines come out of sale order (9, 7, 9) and sale 8 has none, so they can only be paired by
  // VENTA, not by position.
  lineas.Agregar({9, "Audífono", QVariant::fromValue(Money::FromString("1234.5"))});
  lineas.Agregar({7, "Montura", QVariant::fromValue(Money::FromString("89.9"))});
  lineas.Agregar({9, "Pilas", QVariant::fromValue(Money(3))});
  r.RegistrarDatos(&ventas);
  r.RegistrarDatos(&lineas);
  const TfrxPreparedReport preparado = r.Preparar();
  const QString texto = TextoPdf(preparado, dir);
  const QStringList lineasPdf = texto.split('\n', Qt::SkipEmptyParts);
  // Position of the first non-blank line with the text. When absent it records a failure and
  // returns -1, for which value() gives an empty string instead of reading out of range.
  auto indice = [&](const QString& t) {
    for (int i = 0; i < lineasPdf.size(); ++i)
      if (lineasPdf[i].contains(t)) return i;
    ADD_FAILURE() << "no aparece " << t.toStdString() << " en\n" << texto.toStdString();
    return -1;
  };
  // One group caption per customer, each sale with only its own lines, money formatted.
  EXPECT_EQ(texto.count("Cliente: Ana Ruiz"), 1) << texto.toStdString();
  // The chain of comparisons fixes the whole order: caption, sale 7, its line, sale 8 with nothing
  // under it, then the next caption and its line.
  EXPECT_LT(indice("Cliente: Ana Ruiz"), indice("Venta 7 de Ana Ruiz"));
  EXPECT_LT(indice("Venta 7 de Ana Ruiz"), indice("Montura"));
  EXPECT_LT(indice("Montura"), indice("Venta 8 de Ana Ruiz"));
  EXPECT_LT(indice("Venta 8 de Ana Ruiz"), indice("Cliente: Luis Gil"));
  EXPECT_LT(indice("Cliente: Luis Gil"), indice("Audífono"));
  EXPECT_EQ(texto.count("Montura"), 1) << "only under its own sale";
  EXPECT_EQ(texto.count("Pilas"), 1) << "only under its own sale";
  EXPECT_TRUE(lineasPdf.value(indice("Montura")).contains("89,90 €")) << texto.toStdString();
  // The format groups thousands and fills two decimals: 1234.5 becomes 1.234,50 € and 89.9 becomes
  // 89,90 €.
  EXPECT_TRUE(lineasPdf.value(indice("Audífono")).contains("1.234,50 €")) << texto.toStdString();
  EXPECT_TRUE(lineasPdf.value(indice("Pilas")).contains("3,00 €")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("Página 1 de 1")) << texto.toStdString();
  // The barcode was encoded as CODE39 (its caption is printed under the bars).
  const auto barras = preparado.Elementos(0, "Barcode1");
  // One barcode for each of the three sales. The object got the name Barcode1 when it was added.
  ASSERT_EQ(barras.size(), 3u);
  EXPECT_FALSE(barras[0]->barras.empty()) << barras[0]->error.toStdString();
  EXPECT_TRUE(texto.contains("V7")) << texto.toStdString();
}

// The saving rule holds for a new file too: without the rights nothing is written.
TEST(Disenador, UnFicheroVacioSinPermisosSigueVacio) {
  QTemporaryDir dir;
  const QString f = dir.filePath("Nueva.frf");
  {
    QFile vacio(f);
    ASSERT_TRUE(vacio.open(QIODevice::WriteOnly));
  }
  Mensajes m;
  TfrxDesigner d(f, false);
  d.AgregarBanda(TfrxTipoBanda::ReportTitle);
  // The rule is kept twice: the action is disabled, and a direct call to Guardar, which does not
  // pass through the action, refuses too.
  EXPECT_FALSE(d.findChild<QAction*>("actGuardar")->isEnabled());
  EXPECT_FALSE(d.Guardar());
  EXPECT_EQ(QFileInfo(f).size(), 0);
}

// A data band without a dataset would not load again: saving says so and keeps the file.
TEST(Disenador, UnaPlantillaQueNoSeLeeriaNoSeGuarda) {
  QTemporaryDir dir;
  const QString f = dir.filePath("Nueva.frf");
  {
    QFile vacio(f);
    ASSERT_TRUE(vacio.open(QIODevice::WriteOnly));
  }
  Mensajes m;
  TfrxDesigner d(f, true);
  d.AgregarBanda(TfrxTipoBanda::MasterData);
  EXPECT_FALSE(d.Guardar());
  ASSERT_EQ(m.textos.size(), 1);
  // The message has to name the missing attribute.
  EXPECT_TRUE(m.textos.first().contains("dataset")) << m.textos.first().toStdString();
  EXPECT_EQ(QFileInfo(f).size(), 0);
  // A refused save must leave the designer marked as modified, since the band exists only in
  // memory.
  EXPECT_TRUE(d.Modificado());
}

// A label sheet from an empty file: no margins, three labels across, each with a name, a price
// and an EAN-13 code.
TEST(Disenador, UnaPersonaConstruyeUnaHojaDeEtiquetas) {
  QTemporaryDir dir;
  const QString f = dir.filePath("Etiquetas.frf");
  {
    QFile vacio(f);
    ASSERT_TRUE(vacio.open(QIODevice::WriteOnly));
  }
  Mensajes m;
  TfrxDesigner d(f, true);
  Persona p(d);
  p.Pagina();
  p.Escribir("dataset", "fdsEtiquetas");
  // With -1 the label starts at the very edge of the sheet, which the last check confirms with a
  // left position of 0.
  for (const char* margen : {"marginLeft", "marginTop", "marginRight", "marginBottom"}) p.Escribir(margen, "-1");
  p.NuevaBanda(TfrxTipoBanda::MasterData);
  // Three columns of 70 fill the 210 width of the default A4 page exactly.
  p.Escribir("columns", "3");
  p.Escribir("columnWidth", "70");
  p.Escribir("height", "37");
  p.NuevoObjeto(TfrxTipoObjeto::Text);
  p.Escribir("text", "[NOMBRE]");
  p.Escribir("width", "60");
  p.NuevoObjeto(TfrxTipoObjeto::Text);
  p.Escribir("text", "[PVP]");
  p.Escribir("format", "#,##0.00");
  p.Escribir("y", "6");
  p.Escribir("fontSize", "14");
  p.NuevoObjeto(TfrxTipoObjeto::Barcode);
  p.Escribir("text", "[EAN]");
  p.Escribir("symbology", "EAN13");
  p.Escribir("y", "14");
  p.Escribir("width", "50");
  // The code runs from 14 to 14 + 20 = 34, inside the band height of 37.
  p.Escribir("height", "20");
  d.findChild<QAction*>("actGuardar")->trigger();
  EXPECT_TRUE(m.textos.isEmpty()) << m.textos.join("; ").toStdString();

  TfrxReport r;
  r.CargarPlantilla(f);
  TfrxMemoryDataSource etiquetas("fdsEtiquetas", {"NOMBRE", "PVP", "EAN"});
  // Each code ends in its EAN-13 check digit. In the first, the odd places add up to 33 and the
  // even ones to 24, so 33 + 3 × 24 = 105 and 5 completes 110.
  const char* eans[] = {"8412345678905", "8412345678912", "8412345678929", "8412345678936"};
  for (int i = 0; i < 4; ++i)
    etiquetas.Agregar({QString("Gafa %1").arg(i + 1), QVariant::fromValue(Money(100 + i)), eans[i]});
  r.RegistrarDatos(&etiquetas);
  const TfrxPreparedReport preparado = r.Preparar();
  ASSERT_EQ(preparado.NumPaginas(), 1);
  const QString texto = TextoPdf(preparado, dir);
  // Three across on the first row, the fourth below the first.
  const QStringList filas = texto.split('\n');
  // Blank lines are kept here, as only the relative position of two texts matters. Two absent
  // texts would both give -1, but each has already recorded a failure.
  auto fila = [&](const QString& t) {
    for (int i = 0; i < filas.size(); ++i)
      if (filas[i].contains(t)) return i;
    ADD_FAILURE() << "no aparece " << t.toStdString() << " en\n" << texto.toStdString();
    return -1;
  };
  EXPECT_EQ(fila("Gafa 1"), fila("Gafa 2"));
  EXPECT_EQ(fila("Gafa 1"), fila("Gafa 3"));
  EXPECT_GT(fila("Gafa 4"), fila("Gafa 1"));
  EXPECT_TRUE(filas.value(fila("101,00")).contains("102,00")) << texto.toStdString();
  const auto barras = preparado.Elementos(0, "Barcode1");
  ASSERT_EQ(barras.size(), 4u);
  for (const TfrxElemento* b : barras) EXPECT_FALSE(b->barras.empty()) << b->error.toStdString();
  // Neighbouring labels lie one column width apart.
  EXPECT_NEAR(barras[1]->rect.left() - barras[0]->rect.left(), 70, 1e-6);
  EXPECT_NEAR(barras[0]->rect.left(), 0, 1e-6) << "no margin";
}

// Whatever the table offers for a kind is kept by the file: each attribute set to a value
// other than its default survives saving and loading again.
TEST(Disenador, CadaAtributoDeLaTablaSeGuardaEnElFichero) {
  QTemporaryDir dir;
  const QString f = dir.filePath("Todo.frf");
  {
    QFile vacio(f);
    ASSERT_TRUE(vacio.open(QIODevice::WriteOnly));
  }
  Mensajes m;
  // Picks a test value for a property from its definition: an option of its list, a color, frame
  // sides, a number, or a field name such as [CAMPO_TEXT].
  auto muestra = [](const TfrxDefPropiedad& p) -> QString {
    // Takes the last option unless that is the default: from a, b, c with default b it gives c,
    // and with default c it gives a.
    if (!p.opciones.isEmpty()) return p.opciones.contains(p.defecto) && p.opciones.last() == p.defecto ? p.opciones.first()
                                                                                                       : p.opciones.last();
    if (p.nombre == "color" || p.nombre == "fill") return "#123456";
    if (p.nombre == "frame") return "left,bottom";
    static const QStringList numeros{"x", "y", "width", "height", "fontSize", "lineWidth", "columns", "columnWidth"};
    if (numeros.contains(p.nombre)) return "3";
    return "[CAMPO_" + p.nombre.toUpper() + "]";
  };
  // Expected values by band or object name, then by property name.
  QMap<QString, QMap<QString, QString>> esperado;
  {
    TfrxDesigner d(f, true);
    // An empty name addresses the page itself.
    d.SetPropiedad(QString(), "dataset", "fdsReport");
    // Counts on the enum values being consecutive with Child last, as the loop below does with
    // Chart. A kind placed after them would not be covered.
    for (int tb = 0; tb <= int(TfrxTipoBanda::Child); ++tb) {
      const QString banda = d.AgregarBanda(TfrxTipoBanda(tb));
      // The name is left alone because it is the key under which the expected values are stored.
      for (const auto& p : d.Definicion(banda))
        if (p.nombre != "name" && p.nombre != "type" && p.nombre != "child") {
          d.SetPropiedad(banda, p.nombre, muestra(p));
          esperado[banda][p.nombre] = muestra(p);
        }
    }
    for (int to = 0; to <= int(TfrxTipoObjeto::Chart); ++to) {
      // Needs the band loop to have run first, since that is what creates MasterData1.
      const QString objeto = d.AgregarObjeto(TfrxTipoObjeto(to), "MasterData1");
      for (const auto& p : d.Definicion(objeto))
        if (p.nombre != "name" && !(TfrxTipoObjeto(to) == TfrxTipoObjeto::Picture &&
                                    (p.nombre == "file" || p.nombre == "variable"))) {  // one source
          d.SetPropiedad(objeto, p.nombre, muestra(p));
          esperado[objeto][p.nombre] = muestra(p);
        }
    }
    ASSERT_TRUE(d.Guardar()) << m.textos.join("; ").toStdString();
  }
  // A second designer reads the file, so nothing held in memory by the first can make the check
  // pass.
  TfrxDesigner otra(f, true);
  for (auto it = esperado.begin(); it != esperado.end(); ++it) {
    // An attribute lost on the way reads as an empty string and fails, because the samples are not
    // empty.
    const auto leidas = otra.Propiedades(it.key());
    for (auto p = it->begin(); p != it->end(); ++p)
      EXPECT_EQ(leidas.value(p.key()), p.value()) << it.key().toStdString() << "." << p.key().toStdString();
  }
  // A picture has one source: naming another drops the first.
  otra.SetPropiedad("Picture1", "file", "logo.png");
  EXPECT_EQ(otra.Propiedades("Picture1").value("field"), "");
  EXPECT_EQ(otra.Propiedades("Picture1").value("file"), "logo.png");
}
