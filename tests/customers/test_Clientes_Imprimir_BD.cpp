// The customer print dialog on a real database: opened from the customer card and from the
// customer list, the label sheet's start position, the full sheet with every list, the listing
// in the list's order read back from the PDF, the consent form's questions and the date stamped
// once it reached paper, and the promotion vouchers through the promotions' slot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "customers/Clientes.h"
#include "customers/Clientes_Gestion.h"
#include "customers/Clientes_Imprimir.h"
#include "customers/Ventanas_Clientes.h"
#include "frame/data/Aperturas.h"
#include "frame/forms/Informe_Ganchos.h"
#include "report/Designer.h"
#include "report/Export.h"
#include "report/Preview.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"

// Drives the customer print dialog through its real widgets and judges the outcome from the
// preview's prepared pages, from text extracted out of an exported PDF, or from the database. The
// fixture stores one customer and replaces the openings into other modules with recorders; a
// derived fixture does the same for promotions. A typical test opens the dialog, picks a radio
// button, presses print and then searches the visible top-level windows for the preview. The
// string printer sits in Qt's namespace because googletest finds it by argument-dependent lookup.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kCliente = 701;

// The hooks set here are process-wide and some capture the fixture or a test's locals, so whatever
// a test installs must also be cleared in TearDown.
class ClientesImprimir : public TClientesPrueba {
 protected:
  void SetUp() override {
    // Comes first because the statements below already use the database and the optica key.
    TClientesPrueba::SetUp();
    InstalarGanchosInforme();
    Cliente(kCliente, "Marta", "Soler");
    Nacimiento(kCliente, 40);
    // The commercial name is what the full sheet's header is searched for. The consent tests use a
    // different holder name, ending in SL, so the two cannot be confused.
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Ópticas Soler' WHERE ID = ?", {optica});
    // Records which optica card was asked for and returns no window, so the consent test can check
    // the request without a second card on screen.
    RegistrarFicha("TfrmDatosOptica", [this](const TAperturaFicha& a) -> QWidget* {
      opticasAbiertas << a.id.toLongLong();
      return nullptr;
    });
    RegistrarFicha("TfrmClientes", TfrmFicha::Apertura<TfrmClientes>());
  }
  void TearDown() override {
    // A failed ASSERT leaves a test before its own close calls, so previews and designers still
    // open are closed here, ahead of the base class's teardown.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* p = qobject_cast<TfrxPreview*>(w)) p->close();
      if (auto* d = qobject_cast<TfrxDesigner*>(w)) d->close();
    }
    Liberados();
    TClientesPrueba::TearDown();
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    Liberados();
    // The registered opening captures this fixture, and the label and promotion hooks capture the
    // fixture or a finished test's locals. Left in place, they would be called with dangling
    // references by a later test.
    RegistrarFicha("TfrmDatosOptica", nullptr);
    RegistrarFicha("TfrmClientes", nullptr);
    Servicios().Productos.DemanarPosicioEtiqueta = nullptr;
    Servicios().Marketing.CrearPromocionCliente = nullptr;
    TfrmClientes_Gestion::ImprimirCliente() = nullptr;
  }
  // Makes the customer exactly the given age: for 40, the birth date is 40 years and 3 days ago,
  // so the birthday has already passed. The three days keep the age away from the birthday itself.
  void Nacimiento(qint64 id, int anos) {
    s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_FECHA_NAC = ? WHERE ID = ?",
                  {QDateTime(QDate::currentDate().addYears(-anos).addDays(-3), QTime(0, 0)), id});
  }
  // Returns the visible print dialog, or null when there is none. Hidden ones are skipped because
  // a closed dialog can remain a top-level widget until it is deleted. With several visible, the
  // last one found wins.
  static TfrmClientes_Imprimir* Dialogo() {
    TfrmClientes_Imprimir* d = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmClientes_Imprimir*>(w); f && f->isVisible()) d = f;
    return d;
  }
  // Same search for the preview. Tests that loop over cases close their preview at the end of each
  // round, otherwise the next round could pick up the old one.
  static TfrxPreview* Vista() {
    TfrxPreview* v = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TfrxPreview*>(w); p && p->isVisible()) v = p;
    return v;
  }
  static TfrxDesigner* Disenador() {
    TfrxDesigner* v = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TfrxDesigner*>(w); p && p->isVisible()) v = p;
    return v;
  }
  // The dialog as the customer card opens it: its print button.
  TfrmClientes_Imprimir* DesdeFicha(TfrmClientes* f) {
    EXPECT_ALCANZABLE(f->btnImprimir);
    QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
    return Dialogo();
  }
  // Opens the dialog directly, with neither a customer card nor a list behind it. The null third
  // argument is the place where the unsorted listing test passes the list's dataset.
  TfrmClientes_Imprimir* Abrir() {
    return TfrmClientes_Imprimir::CreateCliente(nullptr, kCliente, nullptr, QString(), QString());
  }
  // Clicks 8 pixels from the left edge, at mid-height, because a radio button reacts only over its
  // indicator and text; the centre of a wide one may be empty. The ASSERT macros need a void
  // function, and a failure here leaves this helper but not the calling test.
  static void Elegir(QRadioButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    ASSERT_TRUE(b->isChecked());
  }
  // The dialog may close and be deleted during this call, so callers that look at it afterwards
  // hold it in a QPointer and test for null.
  static void Imprimir(TfrmClientes_Imprimir* d) {
    ASSERT_ALCANZABLE(d->btnImprimir);
    QTest::mouseClick(d->btnImprimir, Qt::LeftButton);
    Liberados();
  }
  // Exports the prepared report and converts it with the external pdftotext program, which must be
  // on the path. The layout option keeps columns side by side, so the order of the text follows
  // the order on the page. If the program cannot start, the wait fails the test and the returned
  // text is empty.
  QString TextoPdf(TfrxPreview* v) {
    const QString pdf = dir.filePath("informe.pdf");
    // Several tests may reuse this file name; removing it first means a failed export cannot be
    // mistaken for a good one by reading older contents.
    QFile::remove(pdf);
    EXPECT_TRUE(ExportarPDFInforme(v->Informe(), pdf));
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(20000));
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  // The preview's print button, the print dialog answered with a PDF file.
  void ImprimirEnPdf(TfrxPreview* v) {
    // The answer has to be in place before the action is triggered, since the print dialog opens
    // during that call. Writing to a PDF file lets the print finish without a physical printer.
    r.AlDialogo([this](QDialog* d) {
      auto* p = qobject_cast<QPrintDialog*>(d);
      EXPECT_NE(p, nullptr);
      if (!p) return int(QDialog::Rejected);
      p->printer()->setOutputFormat(QPrinter::PdfFormat);
      p->printer()->setOutputFileName(dir.filePath("impreso.pdf"));
      return int(QDialog::Accepted);
    });
    // The action is looked up by its object name, so renaming it in the preview breaks this
    // helper.
    v->findChild<QAction*>("actImprimir")->trigger();
  }
  // A null column converts to an invalid QDateTime, which equals a default-constructed one; the
  // consent tests rely on this to check that no date was stored.
  QVariant FechaConformidad() {
    return Valor("SELECT CLI_LOPD_FECHA_CONFORMIDAD FROM CL_CLIENTES WHERE ID = ?", {kCliente});
  }
  // Keys passed to the optica card's opening, in call order. The consent test empties it before
  // each case.
  QList<qint64> opticasAbiertas;
  QTemporaryDir dir;
};

// Rows and columns count from 1 and the sheet fills row by row, so the labels left blank are (row
// - 1) * 3 + (column - 1). Row 2, column 3 gives 3 + 2 = 5; row 8, column 3 gives 21 + 2 = 23.
TEST(EtiquetasCliente, BlankLabelsAheadOnASheetOfThreeARow) {
  struct Caso {
    int fila, columna, blancas;
  };
  for (const Caso& c : {Caso{1, 1, 0}, Caso{1, 3, 2}, Caso{2, 1, 3}, Caso{2, 3, 5}, Caso{3, 1, 6}, Caso{8, 3, 23}})
    EXPECT_EQ(EtiquetasEnBlancoCliente(c.fila, c.columna), c.blancas) << c.fila << "," << c.columna;
}

TEST_F(ClientesImprimir, CardPrintSavesFirstAndOpensTheDialogWithoutTheListing) {
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, kCliente);
  ASSERT_NE(f, nullptr);
  Teclear(f->txtPoblacion, "Girona");
  // Answers are queued before the click because the question comes up while the click is being
  // handled.
  r.Respuestas({Respuesta::Si});
  TfrmClientes_Imprimir* d = DesdeFicha(f);
  EXPECT_TRUE(r.Contiene("¿ Desea guardar los cambios ?")) << r.Textos().join('|').toStdString();
  // Reads the column back from the database, not from the card's field, which would show Girona
  // even if nothing had been saved.
  EXPECT_EQ(Valor("SELECT CLI_POBLACION FROM CL_CLIENTES WHERE ID = ?", {kCliente}).toString(), "Girona");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle(), "Imprimir Cliente");
  EXPECT_TRUE(d->rbCompleta->isChecked());
  EXPECT_FALSE(d->rbListado->isEnabled()) << "opened without a list";
  // The label choices wait for the label-position dialog, the voucher for the promotions.
  EXPECT_FALSE(d->rbCarnet->isEnabled());
  EXPECT_FALSE(d->rbPromocion->isEnabled());
  // Of the toolbar only print, design and exit.
  for (QToolButton* b : d->findChildren<QToolButton*>())
    if (b->isVisibleTo(d) && b->parentWidget() == d->ToolBar1) {
      EXPECT_TRUE(b == d->btnImprimir || b == d->btnDisenador || b == d->btnSortir) << b->objectName().toStdString();
    }
  EXPECT_EQ(d->btnDisenador->toolTip(), "Personalizar la Impresión");
  EXPECT_FALSE(d->PanelTienda->isVisibleTo(d));

  // Answering No to the save opens nothing.
  d->CerrarConfirmando(false, false);
  // The first dialog has to be gone before the second attempt; otherwise the later check for no
  // dialog could find this one.
  Liberados();
  Teclear(f->txtPoblacion, "Figueres");
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
  EXPECT_EQ(Dialogo(), nullptr);
}

TEST_F(ClientesImprimir, LabelStartPositionPutsTheCardAtThatLabelAndCancelPrintsNothing) {
  struct Caso {
    int fila, columna;
    bool aceptar;
  };
  int fila = 0, columna = 0;
  bool aceptar = true;
  int preguntas = 0;
  // Captures the locals above by reference, so each round changes the answer just by assigning
  // them. The position goes back through the reference parameters, and the return value says
  // whether the user accepted.
  Servicios().Productos.DemanarPosicioEtiqueta = [&](QWidget*, int& f, int& c, bool& disenar) {
    ++preguntas;
    f = fila;
    c = columna;
    disenar = false;
    return aceptar;
  };
  for (const Caso& c : {Caso{1, 1, true}, Caso{2, 3, true}, Caso{3, 1, true}, Caso{2, 2, false}}) {
    SCOPED_TRACE(testing::Message() << c.fila << "," << c.columna << (c.aceptar ? "" : " cancelled"));
    fila = c.fila;
    columna = c.columna;
    aceptar = c.aceptar;
    preguntas = 0;
    // Held in a QPointer because an accepted print closes the dialog, which may delete it, while a
    // cancelled one leaves it for the test to close.
    QPointer<TfrmClientes_Imprimir> d = Abrir();
    Elegir(d->rbCarnet);
    Imprimir(d);
    EXPECT_EQ(preguntas, 1);
    TfrxPreview* v = Vista();
    if (!c.aceptar) {
      EXPECT_EQ(v, nullptr);
      ASSERT_FALSE(d.isNull()) << "the dialog stays";
      d->CerrarConfirmando(false, false);
      Liberados();
      continue;
    }
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(d.isNull() || !d->isVisible()) << "the dialog closes";
    // One label per row of the report: the blank ones first, the card last.
    const auto etiquetas = v->Informe().Elementos(0, "NombreCliente");
    // For row 2, column 3 this is 3 + 2 = 5, so six entries are expected and the card is the
    // sixth, at index 5.
    const int blancas = (c.fila - 1) * 3 + (c.columna - 1);
    ASSERT_EQ(int(etiquetas.size()), blancas + 1);
    for (int i = 0; i < blancas; ++i) EXPECT_EQ(etiquetas[i]->texto.trimmed(), "") << i;
    const TfrxElemento* tarjeta = etiquetas.back();
    EXPECT_EQ(tarjeta->texto, "Marta Soler");
    // Labels of 70 mm across and 37.1 mm down, from the sheet's corner.
    EXPECT_NEAR(tarjeta->rect.left(), (c.columna - 1) * 70 + 3, 0.01);
    // Inside its label the card's name is 3 mm from the left and 6.5 mm from the top. Row 2,
    // column 3 therefore gives left 2 * 70 + 3 = 143 and top 37.1 + 6.5 = 43.6.
    EXPECT_NEAR(tarjeta->rect.top(), (c.fila - 1) * 37.1 + 6.5, 0.01);
    // The barcode prints on the card alone.
    const auto barras = v->Informe().Elementos(0, "CodigoCliente");
    // Blank labels may still carry a barcode element with no text, so the check counts those with
    // text instead of the elements themselves.
    int conDatos = 0;
    for (const TfrxElemento* b : barras) conDatos += b->texto.isEmpty() ? 0 : 1;
    EXPECT_EQ(conDatos, 1);
    v->close();
    Liberados();
  }
}

// Stores rows whose keys and dates disagree, prints the full sheet from the card and reads it back
// twice: as PDF text for content and order, and as prepared elements for values that must stay
// empty.
TEST_F(ClientesImprimir, FullSheetListsEverythingNewestFirstWithSignedDioptresAndEmptyNulls) {
  // Sales: the latest is the greatest date, then the greatest key; quotations and hidden sales
  // are not the customer's sales.
  struct V {
    qint64 id;
    QDate fecha;
    double total;
    int venta, oculto;
  };
  // Three rows count: 100.5 + 200 + 300.25 = 600.75. Sales 9001 and 9002 share a date, so the
  // greater key makes 9002 the latest, with total 300,25. Sale 9003 has the greatest key of the
  // three but the oldest date, so ordering by key alone would fail. The amounts 999 and 888 mark
  // rows that must not appear.
  for (const V& v : {V{9003, QDate(2026, 10, 1), 100.5, 1, 0}, V{9001, QDate(2026, 11, 5), 200, 1, 0},
                     V{9002, QDate(2026, 11, 5), 300.25, 1, 0}, V{9004, QDate(2026, 12, 1), 999, 0, 0},
                     V{9005, QDate(2026, 12, 2), 888, 1, 1}})
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_VTP_ID, VTA_FECHA, VTA_IMPORTE_TOTAL, "
                  "VTA_VENTA, VTA_PRESUPUESTO, VTA_OCULTO) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?)",
                  {v.id, optica, kCliente, QDateTime(v.fecha, QTime(0, 0)), v.total, v.venta, 1 - v.venta, v.oculto});
  // Stores three signed values, 2, -1.25 and a real zero, and leaves the other dioptre columns
  // null. That separates a stored zero, printed with a sign, from a missing value, printed as
  // nothing.
  s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA, OPT_OD_LEJOS, OPT_OD_CILINDRO, "
                "OPT_OD_EJE, OPT_OI_LEJOS) VALUES (8801, ?, ?, ?, 2, -1.25, 90, 0)",
                {optica, kCliente, QDateTime(QDate(2026, 11, 3), QTime(0, 0))});
  // An older examination with nothing but its date.
  s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA) VALUES (8802, ?, ?, ?)",
                {optica, kCliente, QDateTime(QDate(2025, 6, 2), QTime(0, 0))});
  s.bd.Ejecutar("INSERT INTO CL_QUERATOMETRIAS (ID, ID_EMPRESA, QUE_CLI_ID, QUE_FECHA, QUE_OD_RADIO_H, QUE_OD_POT_H, "
                "QUE_OPT_OD_ESFERA, QUE_OPT_OI_CILINDRO) VALUES (7701, ?, ?, ?, 7.8, 43.27, -3.5, -0.75)",
                {optica, kCliente, QDateTime(QDate(2026, 9, 14), QTime(0, 0))});
  // This older row has the greater key, as with the examinations above, so a list sorted by key
  // would print 2024 before 2026 and fail the order check.
  s.bd.Ejecutar("INSERT INTO CL_QUERATOMETRIAS (ID, ID_EMPRESA, QUE_CLI_ID, QUE_FECHA) VALUES (7702, ?, ?, ?)",
                {optica, kCliente, QDateTime(QDate(2024, 1, 20), QTime(0, 0))});
  s.bd.Ejecutar("INSERT INTO CL_AUDIOMETRIAS (ID, ID_EMPRESA, AUD_CLI_ID, AUD_FECHA, AUD_OD_TIPO_HIPOACUSIA, "
                "AUD_OI_TIPO_HIPOACUSIA) VALUES (6601, ?, ?, ?, 'Conductiva', 'Mixta')",
                {optica, kCliente, QDateTime(QDate(2026, 8, 8), QTime(0, 0))});
  s.bd.Ejecutar("INSERT INTO CL_AUDIOMETRIAS (ID, ID_EMPRESA, AUD_CLI_ID, AUD_FECHA, AUD_OD_TIPO_HIPOACUSIA) "
                "VALUES (6602, ?, ?, ?, 'Neurosensorial')",
                {optica, kCliente, QDateTime(QDate(2026, 8, 9), QTime(0, 0))});

  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, kCliente);
  TfrmClientes_Imprimir* d = DesdeFicha(f);
  ASSERT_NE(d, nullptr);
  Imprimir(d);
  TfrxPreview* v = Vista();
  ASSERT_NE(v, nullptr) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  const QString pdf = TextoPdf(v);
  // Looks for each text only after the end of the previous match, so a date listed twice must be
  // present twice. Returns an empty string when all are found in order, otherwise the first one
  // that failed.
  auto orden = [&pdf](const QStringList& textos) {
    int desde = 0;
    for (const QString& t : textos) {
      const int i = pdf.indexOf(t, desde);
      if (i < 0) return t + " missing or out of order";
      desde = i + t.size();
    }
    return QString();
  };
  // The header: the customer, the latest examination and the sales' summary (3 sales, 600,75).
  EXPECT_EQ(orden({"Ópticas Soler", "Marta Soler", "Última Graduación", "03/11/2026"}), "") << pdf.toStdString();
  EXPECT_TRUE(pdf.contains("Ventas: 3")) << pdf.toStdString();
  EXPECT_TRUE(pdf.contains("Importe total: 600,75")) << pdf.toStdString();
  EXPECT_TRUE(pdf.contains("Última venta: 05/11/2026")) << pdf.toStdString();
  EXPECT_TRUE(pdf.contains("Total: 300,25")) << pdf.toStdString();
  // Every list, newest first.
  EXPECT_EQ(orden({"Núm. Venta", "05/11/2026", "9002", "05/11/2026", "9001", "01/10/2026", "9003", "Optometrías",
                   "03/11/2026", "02/06/2025", "Queratometrías", "14/09/2026", "20/01/2024", "Audiometrías",
                   "09/08/2026", "Neurosensorial", "08/08/2026", "Conductiva", "Mixta"}),
            "")
      << pdf.toStdString();
  EXPECT_FALSE(pdf.contains("999")) << "a quotation";
  EXPECT_FALSE(pdf.contains("888")) << "a hidden sale";
  // Dioptres signed, with a comma; a zero sphere signed too; the axis and radius as numbers.
  for (const char* t : {"+ 2,00", "- 1,25", "+ 0,00", "+ 43,27", "- 3,50", "- 0,75", "7,80"})
    EXPECT_TRUE(pdf.contains(QString::fromUtf8(t))) << t << "\n" << pdf.toStdString();
  // The older examination's empty values print nothing (no "+ 0,00" made of a null).
  int vacias = 0, firmadas = 0;
  // Goes through the prepared elements because an empty cell leaves no trace in the PDF text.
  for (const TfrxPaginaPreparada& p : v->Informe().paginas)
    for (const TfrxElemento& e : p.elementos)
      if (e.banda == "Optometrias") {
        if (e.texto.isEmpty()) ++vacias;
        if (e.texto.startsWith("+ ") || e.texto.startsWith("- ")) ++firmadas;
      }
  // Two examinations of 2 eyes × 5 dioptre columns: three values were stored, the rest is empty.
  EXPECT_EQ(firmadas, 3);
  // Two examinations with 10 dioptre cells each make 20, and 20 - 3 signed leaves 17 empty. The
  // check is a minimum because other cells of the band, such as the axis, can be empty too.
  EXPECT_GE(vacias, 17);
}

// Sorts the customer list by surname downwards, prints it from the list's own button and expects
// the same order on paper, with the list's current row left where it was.
TEST_F(ClientesImprimir, ListingFromTheCustomerListComesInItsSortOrder) {
  Cliente(702, "Ana", "Abad");
  Cliente(703, "Luis", "Zamora");
  Cliente(704, "Eva", "Martín");
  RegistrarVentanasClientes();
  auto* l = TfrmGestion::MostrarGestion<TfrmClientes_Gestion>(nullptr);
  // These settings widen the list's filter so that it loads all four customers; the record count
  // is asserted below before anything depends on it.
  l->cmbOptica->setEnabled(true);
  l->cmbOptica->setCurrentIndex(0);
  l->dtpFecha->setDate(l->dtpFecha->minimumDate());
  l->AplicarFiltro();
  ASSERT_GE(l->cdsDatos->RecordCount(), 4);
  l->OrdenarPor("CLI_APELLIDOS", true);
  // Puts the cursor on the third row of the sorted list. A listing that began at the current row
  // would lose Zamora and Soler, and one that moved the list's cursor would fail the last check.
  ASSERT_TRUE(l->cdsDatos->Locate("ID", 704));
  ASSERT_ALCANZABLE(l->btnImprimir);
  QTest::mouseClick(l->btnImprimir, Qt::LeftButton);
  TfrmClientes_Imprimir* d = Dialogo();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->rbListado->isEnabled());
  Elegir(d->rbListado);
  Imprimir(d);
  TfrxPreview* v = Vista();
  ASSERT_NE(v, nullptr) << r.Textos().join('|').toStdString();
  const QString pdf = TextoPdf(v);
  const int zamora = pdf.indexOf("Zamora"), soler = pdf.indexOf("Soler"), martin = pdf.indexOf("Martín"),
            abad = pdf.indexOf("Abad");
  // A missing name has index -1. Since the first index must be at least 0 and each next one
  // greater, this chain also proves that all four names were found.
  EXPECT_TRUE(zamora >= 0 && zamora < soler && soler < martin && martin < abad) << pdf.toStdString();
  EXPECT_TRUE(pdf.contains("Total clientes: 4")) << pdf.toStdString();
  // The list itself keeps its own order and row.
  EXPECT_EQ(l->cdsDatos->FieldByName("ID")->AsLargeInt(), 704);
}

// The two Abad customers are stored with Pau before Ana, so key order would give Pau first; only
// the name as second criterion puts Ana ahead.
TEST_F(ClientesImprimir, ListingWithoutASortGoesBySurnameThenName) {
  Cliente(702, "Pau", "Abad");
  Cliente(703, "Ana", "Abad");
  RegistrarVentanasClientes();
  auto* l = TfrmGestion::MostrarGestion<TfrmClientes_Gestion>(nullptr);
  l->cmbOptica->setEnabled(true);
  l->cmbOptica->setCurrentIndex(0);
  l->dtpFecha->setDate(l->dtpFecha->minimumDate());
  l->AplicarFiltro();
  auto* d = TfrmClientes_Imprimir::CreateCliente(nullptr, kCliente, l->cdsDatos, QString(), QString());
  Elegir(d->rbListado);
  Imprimir(d);
  TfrxPreview* v = Vista();
  ASSERT_NE(v, nullptr);
  QStringList apellidos;
  for (const TfrxElemento* e : v->Informe().Elementos(0, "ColCLI_APELLIDOS")) apellidos << e->texto;
  QStringList nombres;
  // First names are collected by their text in page and element order, so the test does not depend
  // on the name of that column's element.
  for (const TfrxPaginaPreparada& p : v->Informe().paginas)
    for (const TfrxElemento& e : p.elementos)
      if (e.banda == "Clientes" && (e.texto == "Ana" || e.texto == "Pau" || e.texto == "Marta")) nombres << e.texto;
  EXPECT_EQ(apellidos, (QStringList{"Abad", "Abad", "Soler"}));
  EXPECT_EQ(nombres, (QStringList{"Ana", "Pau", "Marta"}));
}

// Each row sets up the customer and the data holder, presses print with the consent form chosen,
// and checks in turn the first question, what opened, whether the dialog stayed, the form's text
// and finally the stored date.
TEST_F(ClientesImprimir, ConsentFormAsksWhatIsMissingAndStampsTheDateOnlyOnceItWasPrinted) {
  // Where the user is sent instead of the form: the optica card to fill in the holder, or the
  // customer card's secondary data page to fill in the representative.
  enum class Abre { Nada, Optica, Representante };
  struct Caso {
    const char* nombre;
    bool yaRecogida;  // a consent date from before
    const char* titular;
    // Zero stands for an unknown age and is stored as a null birth date. An empty holder or
    // representative is stored as null in the same way.
    int edad;
    const char* representante;
    std::vector<Respuesta> respuestas;
    const char* pregunta;  // the first question asked ("" none)
    bool vista;            // the form is previewed
    bool imprimir;         // the user prints it from the preview
    bool sellada;          // the consent date becomes today
    Abre abre;
  };
  const QString otraVez = "La conformidad LOPD para este cliente ya fue recogida. ¿ Desea volver a recogerla ?";
  const QString titular = "No se ha especificado el Titular del Archivo de Datos, ¿ quiere hacerlo ahora ?";
  const QString menor = "¿ Desea especificar un Representante Legal para este menor de edad ?";
  // Only the first question of a row is compared. In the row with neither holder nor adult age,
  // that is the holder's question, and the single No is enough to reach the preview.
  const std::vector<Caso> casos = {
      {"adult, printed", false, "Ópticas Soler SL", 40, "", {}, "", true, true, true, Abre::Nada},
      {"adult, preview closed unprinted", false, "Ópticas Soler SL", 40, "", {}, "", true, false, false, Abre::Nada},
      {"given before, not again", true, "Ópticas Soler SL", 40, "", {Respuesta::No}, "otra", false, false, false,
       Abre::Nada},
      {"given before, again and printed", true, "Ópticas Soler SL", 40, "", {Respuesta::Si}, "otra", true, true, true,
       Abre::Nada},
      {"no holder, go set it", false, "", 40, "", {Respuesta::Si}, "titular", false, false, false, Abre::Optica},
      {"no holder, print anyway", false, "", 10, "", {Respuesta::No}, "titular", true, true, true, Abre::Nada},
      {"minor, representative wanted", false, "Ópticas Soler SL", 10, "", {Respuesta::Si}, "menor", false, false,
       false, Abre::Representante},
      {"minor, not now", false, "Ópticas Soler SL", 10, "", {Respuesta::No}, "menor", true, true, true, Abre::Nada},
      {"minor with representative", false, "Ópticas Soler SL", 10, "Joan Soler", {}, "", true, true, true,
       Abre::Nada},
      {"age unknown is no minor", false, "Ópticas Soler SL", 0, "", {}, "", true, true, true, Abre::Nada},
  };
  // With the limit at 14, the customers aged 10 count as minors and those aged 40 do not.
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_LOPD_EDAD_MINIMA = 14");
  const QDateTime antes(QDate(2020, 2, 3), QTime(0, 0));
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Every column that a case depends on is rewritten, nulls included, so a date stamped by one
    // case does not make the next one look like consent given before.
    s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_LOPD_FECHA_CONFORMIDAD = ?, CLI_LOPD_REPRESENTANTE_LEGAL = ?, "
                  "CLI_FECHA_NAC = ? WHERE ID = ?",
                  {c.yaRecogida ? QVariant(antes) : QVariant(), *c.representante ? QVariant(c.representante) : QVariant(),
                   c.edad ? QVariant(QDateTime(QDate::currentDate().addYears(-c.edad).addDays(-3), QTime(0, 0)))
                          : QVariant(),
                   kCliente});
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_LOPD_TITULAR = ?, EMP_LOPD_NIF = 'B12345678' WHERE ID = ?",
                  {*c.titular ? QVariant(QString::fromUtf8(c.titular)) : QVariant(), optica});
    opticasAbiertas.clear();
    QPointer<TfrmClientes> f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, kCliente);
    // Messages accumulate over the cases. The count taken just before printing is therefore also
    // the index of the first message this case produces.
    const int mensajes = int(r.Mensajes().size());
    QPointer<TfrmClientes_Imprimir> d = DesdeFicha(f);
    ASSERT_FALSE(d.isNull());
    Elegir(d->rbConformidad);
    for (Respuesta x : c.respuestas) r.Respuestas({x});
    Imprimir(d);
    const QString pregunta = QString::fromLatin1(c.pregunta);
    const QString esperada = pregunta == "otra" ? otraVez : pregunta == "titular" ? titular : pregunta == "menor" ? menor : "";
    if (esperada.isEmpty())
      EXPECT_EQ(int(r.Mensajes().size()), mensajes) << r.Textos().join('|').toStdString();
    else
      EXPECT_EQ(r.Mensajes().at(mensajes).texto, esperada) << r.Textos().join('|').toStdString();
    TfrxPreview* v = Vista();
    ASSERT_EQ(v != nullptr, c.vista);
    EXPECT_EQ(opticasAbiertas, c.abre == Abre::Optica ? QList<qint64>{optica} : QList<qint64>{});
    if (c.abre == Abre::Representante) {
      ASSERT_FALSE(f.isNull());
      EXPECT_EQ(f->pgcClientes->currentWidget(), f->Pagina("Datos Secundarios"));
    }
    // The dialog closes when the form is previewed or the user is sent elsewhere to complete data.
    // It stays only when the user declines to collect the consent again.
    if (c.abre != Abre::Nada || c.vista)
      EXPECT_TRUE(d.isNull() || !d->isVisible()) << "the dialog closes";
    else
      EXPECT_TRUE(!d.isNull() && d->isVisible()) << "the dialog stays";
    if (v) {
      const auto cuerpo = v->Informe().Elementos(0, "TextoConformidad");
      ASSERT_EQ(cuerpo.size(), 1u);
      const QString t = cuerpo[0]->texto;
      EXPECT_TRUE(t.contains("Marta Soler")) << t.toStdString();
      // The holder must appear exactly when one is set; the commercial name lacks the SL ending
      // and so cannot satisfy this by accident.
      EXPECT_EQ(t.contains("Ópticas Soler SL"), *c.titular != 0) << t.toStdString();
      // Nothing is stamped while the form is only shown.
      EXPECT_EQ(FechaConformidad().toDateTime(), c.yaRecogida ? antes : QDateTime());
      if (c.imprimir) ImprimirEnPdf(v);
      v->close();
      Liberados();
    }
    // Checked after the preview has closed, so closing it unprinted is covered as well. A new
    // stamp is compared by day only, leaving its time of day free.
    if (c.sellada)
      EXPECT_EQ(FechaConformidad().toDate(), QDate::currentDate());
    else
      EXPECT_EQ(FechaConformidad().toDateTime(), c.yaRecogida ? antes : QDateTime());
    if (d) d->CerrarConfirmando(false, false);
    // The customer card is closed too, so the next case opens a new one that reads the values just
    // written to the database.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* x = qobject_cast<TfrmFicha*>(w)) x->CerrarConfirmando(false, false);
    Liberados();
  }
}

// Opens the form in the designer instead of printing it. The stored date must be the same before
// and after, and a customer who already consented gets one informative message with nothing to
// answer.
TEST_F(ClientesImprimir, ConsentDesignerRemindsAGivenConsentAndStampsNothing) {
  s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_LOPD_TITULAR = 'Ópticas Soler SL' WHERE ID = ?", {optica});
  const QDateTime antes(QDate(2020, 2, 3), QTime(0, 0));
  for (bool recogida : {false, true}) {
    SCOPED_TRACE(recogida ? "given before" : "never given");
    s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_LOPD_FECHA_CONFORMIDAD = ? WHERE ID = ?",
                  {recogida ? QVariant(antes) : QVariant(), kCliente});
    const int mensajes = int(r.Mensajes().size());
    QPointer<TfrmClientes_Imprimir> d = Abrir();
    Elegir(d->rbConformidad);
    ASSERT_ALCANZABLE(d->btnDisenador);
    QTest::mouseClick(d->btnDisenador, Qt::LeftButton);
    Liberados();
    if (recogida) {
      ASSERT_EQ(int(r.Mensajes().size()), mensajes + 1);
      EXPECT_EQ(r.Mensajes().back().tipo, TipoMensaje::Informacion);
      EXPECT_EQ(r.Mensajes().back().texto, "Recuerde que ya se encuentra recogida la conformidad para este cliente.");
    } else {
      EXPECT_EQ(int(r.Mensajes().size()), mensajes) << r.Textos().join('|').toStdString();
    }
    TfrxDesigner* dis = Disenador();
    ASSERT_NE(dis, nullptr);
    EXPECT_EQ(Vista(), nullptr);
    dis->close();
    Liberados();
    // Read after the designer has closed, so a date written on closing would be noticed too.
    EXPECT_EQ(FechaConformidad().toDateTime(), recogida ? antes : QDateTime());
    if (d) d->CerrarConfirmando(false, false);
    Liberados();
  }
}

class ClientesPromociones : public ClientesImprimir {
 protected:
  // Looks up each column in Firebird's system table first, because adding one that exists is an
  // error. Names there are padded with blanks, hence the TRIM.
  void SetUp() override {
    ClientesImprimir::SetUp();
    // The voucher's amount and percentage belong to the promotions; a database without them
    // gets them here.
    for (const char* c : {"PRM_PER_IMPORTE_FIJO", "PRM_PER_PORCENTAJE_FIJO"})
      if (Valor("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'AX_PROMOCIONES' AND "
                "TRIM(RDB$FIELD_NAME) = ?",
                {QString::fromLatin1(c)})
              .toInt() == 0)
        s.bd.Definir(QStringLiteral("ALTER TABLE AX_PROMOCIONES ADD %1 NUMERIC(15,2)").arg(QString::fromLatin1(c)));
    // Only records the call, so no promotion is created and nothing prints. The base fixture's
    // TearDown clears this hook, which captures the fixture.
    Servicios().Marketing.CrearPromocionCliente = [this](qint64 cliente, qint64 promocion, bool imprimir) {
      llamadas.push_back({cliente, promocion, imprimir});
    };
  }
  // A null amount or percentage means the promotion does not have that kind of benefit; the tests
  // set one of the two and leave the other null.
  void Promocion(qint64 id, const char* concepto, QVariant importe, QVariant porcentaje) {
    s.bd.Ejecutar("INSERT INTO AX_PROMOCIONES (PRM_ID, PRM_CONCEPTO, PRM_PER_IMPORTE_FIJO, PRM_PER_PORCENTAJE_FIJO) "
                  "VALUES (?, ?, ?, ?)",
                  {id, QString::fromUtf8(concepto), importe, porcentaje});
  }
  struct Llamada {
    qint64 cliente, promocion;
    bool imprimir;
    // Needed to compare the recorded calls with an expected vector in a single check.
    bool operator==(const Llamada& o) const {
      return cliente == o.cliente && promocion == o.promocion && imprimir == o.imprimir;
    }
  };
  std::vector<Llamada> llamadas;
};

// Works through three stages on one growing table: no usable promotion, then one, then two. The
// sales promotion remains throughout, so it must not turn the second stage into a menu or appear
// in the third.
TEST_F(ClientesPromociones, NoneWarnsOneIsMadeAtOnceSeveralOfferAMenu) {
  // A promotion of sales (no fixed amount nor percentage) is never offered here.
  s.bd.Ejecutar("INSERT INTO AX_PROMOCIONES (PRM_ID, PRM_CONCEPTO, PRM_PER_PORCENTAJE_VENTA) VALUES (50, 'Por ventas', 10)");
  QPointer<TfrmClientes_Imprimir> d = Abrir();
  Elegir(d->rbPromocion);
  Imprimir(d);
  EXPECT_TRUE(r.Contiene("No hay ninguna Promoción definida")) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(llamadas.empty());
  ASSERT_FALSE(d.isNull());
  d->CerrarConfirmando(false, false);
  Liberados();

  Promocion(51, "Vale 10 euros", 10, QVariant());
  d = Abrir();
  Elegir(d->rbPromocion);
  Imprimir(d);
  EXPECT_EQ(llamadas, (std::vector<Llamada>{{kCliente, 51, true}}));
  EXPECT_TRUE(d->mnuPromociones.isNull()) << "no menu for one";
  EXPECT_TRUE(!d.isNull() && d->isVisible()) << "the dialog stays";
  d->CerrarConfirmando(false, false);
  Liberados();

  // Drops the call recorded in the previous stage, so the emptiness check below speaks only of
  // this one.
  llamadas.clear();
  Promocion(52, "Descuento 15 %", QVariant(), 15);
  d = Abrir();
  Elegir(d->rbPromocion);
  Imprimir(d);
  EXPECT_TRUE(llamadas.empty()) << "nothing before a choice";
  ASSERT_FALSE(d->mnuPromociones.isNull());
  QStringList entradas;
  for (QAction* a : d->mnuPromociones->actions()) entradas << a->text();
  // The entries follow the concept's alphabetical order, not the key: 52, the discount, comes
  // before 51. The action at index 1 is therefore promotion 51, as the call recorded next
  // confirms.
  EXPECT_EQ(entradas, (QStringList{"Descuento 15 %", "Vale 10 euros"}));
  d->mnuPromociones->actions().at(1)->trigger();
  EXPECT_EQ(llamadas, (std::vector<Llamada>{{kCliente, 51, true}}));
  EXPECT_TRUE(!d.isNull() && d->isVisible());
}

}  // namespace
