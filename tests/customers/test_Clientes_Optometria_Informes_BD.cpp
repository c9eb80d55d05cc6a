// The examination card's prints on a real database: the three general reports from the print
// menu with the examination's values as the templates show them, the visual-therapy report, and the
// sheet with or without the consent form (what is asked, what opens instead, and the consent
// date stamped only after the sheet was printed).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "customers/Clientes.h"
#include "customers/Clientes_V_Optometria.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/forms/Informe_Ganchos.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "tests/support/Alcanzable.h"
#include "tests/customers/ClientesPrueba.h"

// gtest finds PrintTo through the namespace of its argument, so the overload has to stand where
// QString is declared. The macros open that namespace when Qt is built inside one and expand to
// nothing otherwise. Without the overload a failed comparison would not show the string as quoted
// text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Fixed keys let SetUp insert the rows with plain SQL and the tests query them by ID, with no need
// to read back a generated key.
constexpr qint64 kCliente = 601;
constexpr qint64 kOptico = 9101;
constexpr qint64 kOftalmologo = 77;

// Fixture for prints of a stored examination. SetUp writes the customer, the optician, the
// ophthalmologist and one examination straight into the database, and replaces the opener of the
// shop card by one that only notes the ID. The tests open the card with Abrir, trigger a print and
// read the resulting preview through Vista and Texto.
class OptometriaInformes : public TClientesPrueba {
 protected:
  void SetUp() override {
    TClientesPrueba::SetUp();
    InstalarGanchosInforme();
    Cliente(kCliente, "Marta", "Soler");
    // The birth date is counted back from today, so the customer is 40 whenever the test runs. The
    // three extra days keep the birthday clear of the current date. The consent tests compare this
    // age with the minimum age, 0 or 50.
    s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_FECHA_NAC = ? WHERE ID = ?",
                  {QDateTime(QDate::currentDate().addYears(-40).addDays(-3), QTime(0, 0)), kCliente});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO, EPL_NUM_COLEGIADO) "
                  "VALUES (?, ?, 'Pau', 'Vidal', 0, '12345')",
                  {kOptico, optica});
    s.bd.Ejecutar("INSERT INTO AX_OFTALMOLOGOS (OFT_ID, OFT_NOMBRE, OFT_OCULTO) VALUES (?, 'Dra. Roig', 0)", {kOftalmologo});
    // The employee was inserted behind the dataset's back; the refresh brings the new row into
    // cdsEmpleados before a card looks for it.
    dmData->cdsEmpleados->Refresh();
    IdEmpleado = kOptico;
    // A stored examination with a pressure row.
    s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_EPL_ID, OPT_OFT_ID, OPT_FECHA, "
                  "OPT_OD_LEJOS, OPT_OD_CILINDRO, OPT_OD_EJE, OPT_OI_LEJOS, OPT_OI_CILINDRO, OPT_OI_EJE, OPT_IP_LEJOS, "
                  "OPT_TV_AA_EXCESO, OPT_TV_OBSERVACIONES) "
                  "VALUES (?, ?, ?, ?, ?, ?, 2, -1.25, 90, -0.5, 0, 0, 63, 1, 'Ejercicios de lejos y cerca')",
                  {kExamen, optica, kCliente, kOptico, kOftalmologo, QDateTime(QDate(2026, 11, 3), QTime(0, 0))});
    // The two pressures differ, so the report test can tell the eyes apart: it looks for "O.D. 15"
    // and "O.I. 17".
    s.bd.Ejecutar("INSERT INTO CL_OPT_TONOMETRIA (OTO_ID, OTO_OPT_ID, OTO_FECHA, OTO_OD_TONOMETRIA, OTO_OI_TONOMETRIA) "
                  "VALUES (1, ?, ?, 15, 17)",
                  {kExamen, QDateTime(QDate(2026, 11, 3), QTime(10, 30))});
    // Stands in for the shop card: it records which shop was asked for and returns no window. The
    // lambda holds the fixture's address, so TearDown has to take it out again.
    RegistrarFicha("TfrmDatosOptica", [this](const TAperturaFicha& a) -> QWidget* {
      opticasAbiertas << a.id.toLongLong();
      return nullptr;
    });
    RegistrarFicha("TfrmClientes", TfrmFicha::Apertura<TfrmClientes>());
  }
  void TearDown() override {
    // A failed ASSERT leaves a test before it closes its preview, so any preview still open is
    // closed here, before the base class takes its own things down. topLevelWidgets returns a copy
    // of the list, which makes closing inside the loop harmless to the iteration.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TfrxPreview*>(w)) p->close();
    Liberados();
    TClientesPrueba::TearDown();
    // gtest builds a new fixture for each test. An opener left registered would point to a
    // destroyed one.
    RegistrarFicha("TfrmDatosOptica", nullptr);
    RegistrarFicha("TfrmClientes", nullptr);
    IdEmpleado = 0;
  }

  // The callback counts how often the card reports a save; the consent test expects exactly one
  // after a stamped print.
  TfrmClientes_Optometria* Abrir() {
    return TfrmClientes_Optometria::CreateOptometria(nullptr, kExamen, [this] { ++guardados; }, nullptr);
  }
  // Compares the whole text, blanks included. A missing entry is recorded as a failure with its
  // text and gives null.
  static QAction* Entrada(QMenu* m, const QString& texto) {
    for (QAction* a : m->actions())
      if (a->text() == texto) return a;
    ADD_FAILURE() << texto.toStdString();
    return nullptr;
  }
  static QStringList Entradas(QMenu* m) {
    QStringList t;
    for (QAction* a : m->actions()) t << a->text();
    return t;
  }
  // Only visible previews count, because a closed one may still be among the top-level widgets
  // until it is deleted. With several open the last in the list wins; with none the result is
  // null.
  static TfrxPreview* Vista() {
    TfrxPreview* v = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TfrxPreview*>(w); p && p->isVisible()) v = p;
    return v;
  }
  // The bar between texts also serves the searches: "|X|" matches only where a bar stands on
  // either side of the X.
  static QString Texto(TfrxPreview* v) {
    QStringList t;
    for (int i = 0; i < v->Informe().NumPaginas(); ++i) t << v->Informe().Textos(i);
    return t.join('|');
  }
  // The preview's print button, the print dialog answered with a PDF file.
  void ImprimirEnPdf(TfrxPreview* v) {
    // The answer to the dialog has to be in place before the action is triggered, since the dialog
    // comes up during trigger(). Output goes to a PDF in the temporary directory, so no real
    // printer is needed and the file shows that printing took place.
    r.AlDialogo([this](QDialog* d) {
      auto* p = qobject_cast<QPrintDialog*>(d);
      EXPECT_NE(p, nullptr);
      if (!p) return int(QDialog::Rejected);
      p->printer()->setOutputFormat(QPrinter::PdfFormat);
      p->printer()->setOutputFileName(dir.filePath("ficha.pdf"));
      return int(QDialog::Accepted);
    });
    v->findChild<QAction*>("actImprimir")->trigger();
  }
  // Sets everything the consent question depends on, so no case inherits values from the one
  // before. Empty titular or representante is stored as NULL. The ASSERT needs a void function,
  // and its failure leaves only this helper, not the calling test.
  void Conformidad(bool activa, const QString& titular, int edadMinima, const QString& representante = {}) {
    QString error;
    ASSERT_TRUE(dmData->Config().Escribir("CFG_LOPD_CONFORMIDAD_EN_OPT", activa ? 1 : 0, &error)) << error.toStdString();
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_LOPD_EDAD_MINIMA = ?", {edadMinima});
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_LOPD_TITULAR = ?, EMP_LOPD_NIF = 'B12345678' WHERE ID = ?",
                  {titular.isEmpty() ? QVariant() : QVariant(titular), optica});
    s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_LOPD_REPRESENTANTE_LEGAL = ? WHERE ID = ?",
                  {representante.isEmpty() ? QVariant() : QVariant(representante), kCliente});
  }
  QVariant FechaConformidad() { return Valor("SELECT CLI_LOPD_FECHA_CONFORMIDAD FROM CL_CLIENTES WHERE ID = ?", {kCliente}); }

  static constexpr qint64 kExamen = 8801;
  QList<qint64> opticasAbiertas;
  int guardados = 0;
  QTemporaryDir dir;
};

TEST_F(OptometriaInformes, GeneralMenusOfferTheThreeReportsAndTheReportShowsTheStoredExaminationWithSigns) {
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Entradas(f->mnuImprimir), (QStringList{"Informe Optométrico", "Nueva Ficha", "Receta - Graduación"}));
  EXPECT_EQ(Entradas(f->mnuDisenadores), (QStringList{"Diseñar Informe", "Diseñar Nueva Ficha ", "Diseñar Receta"}));
  EXPECT_EQ(f->btnImprimir->menu(), f->mnuImprimir);

  // A typed change is saved first (the question answered Yes), then printed from the database.
  r.Respuestas({Respuesta::Si});
  // The stored value is -0.5. Finding -0.75 in the table and "- 0,75" in the print shows that the
  // save came before the report read its data.
  Teclear(f->findChild<QLineEdit*>("txtOPT_OI_LEJOS"), "-0.75");
  ASSERT_ALCANZABLE(Entrada(f->mnuImprimir, "Informe Optométrico"));
  Entrada(f->mnuImprimir, "Informe Optométrico")->trigger();
  EXPECT_TRUE(r.Contiene("¿ Desea guardar los cambios ?")) << r.Textos().join('|').toStdString();
  EXPECT_DOUBLE_EQ(Valor("SELECT OPT_OI_LEJOS FROM CL_OPTOMETRIAS WHERE ID = ?", {kExamen}).toDouble(), -0.75);
  TfrxPreview* v = Vista();
  ASSERT_NE(v, nullptr);
  const QString t = Texto(v);
  for (const char* esperado : {"Informe Optométrico", "Marta Soler", "Pau Vidal", "12345", "+ 2,00", "- 1,25", "- 0,75",
                               "03/11/2026", "O.D. 15", "O.I. 17"})
    EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << " in " << t.toStdString();
  // The report's own dataset is closed again; the card's row stays.
  EXPECT_FALSE(f->fdsOptometria->Active());
  // Closed so that the next Vista() can only return the preview of the second report. No answer is
  // queued for that print: the change was already saved by the first.
  v->close();

  ASSERT_ALCANZABLE(Entrada(f->mnuImprimir, "Receta - Graduación"));
  Entrada(f->mnuImprimir, "Receta - Graduación")->trigger();
  v = Vista();
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(Texto(v).contains("Dra. Roig")) << Texto(v).toStdString();
  EXPECT_TRUE(Texto(v).contains("+ 2,00"));
}

TEST_F(OptometriaInformes, VisualTherapyPagePrintsItsReportAndBinocularPageNothing) {
  auto* f = Abrir();
  f->pgcOptometria->setCurrentIndex(int(TPaginaOptometria::Binoculares));
  EXPECT_FALSE(f->btnImprimir->isEnabled());
  EXPECT_FALSE(f->btnDisenador->isEnabled());
  f->pgcOptometria->setCurrentIndex(int(TPaginaOptometria::TerapiaVisual));
  ASSERT_TRUE(f->btnImprimir->isEnabled());
  // With a menu attached a click would open the menu; without one the click itself has to print.
  EXPECT_EQ(f->btnImprimir->menu(), nullptr);
  ASSERT_ALCANZABLE(f->btnImprimir);
  QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
  TfrxPreview* v = Vista();
  ASSERT_NE(v, nullptr);
  const QString t = Texto(v);
  EXPECT_TRUE(t.contains("Terapia Visual")) << t.toStdString();
  EXPECT_TRUE(t.contains("Ejercicios de lejos y cerca"));
  // The one dysfunction marked carries its cross.
  EXPECT_EQ(t.count("|X|"), 1) << t.toStdString();
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

TEST_F(OptometriaInformes, SheetAsksForTheConsentFormAndStampsTheDateOnlyAfterPrinting) {
  // One path through the questions. The answers are listed in the order the questions come up, and
  // the flags after them say what must be seen at the end.
  struct Caso {
    const char* nombre;
    bool activa;
    const char* titular;
    int edadMinima;
    std::vector<Respuesta> respuestas;
    bool vista;           // the sheet is shown
    bool formulario;      // with the consent text
    bool optica;          // the shop card was opened instead
    bool imprimir;        // the user prints from the preview
    bool sellada;         // the consent date is stamped
  };
  // Reading one row: "no holder, print anyway" answers Yes to the form and No to setting the
  // holder, so the sheet appears with the consent text and, once printed, is stamped. Printing
  // alone is not enough: the first two rows print without the form and leave the date empty. A
  // minimum age of 0 makes nobody a minor.
  const std::vector<Caso> casos = {
      {"setting off", false, "Ópticas Soler SL", 0, {}, true, false, false, true, false},
      {"form refused", true, "Ópticas Soler SL", 0, {Respuesta::No}, true, false, false, true, false},
      {"form, preview closed unprinted", true, "Ópticas Soler SL", 0, {Respuesta::Si}, true, true, false, false, false},
      {"form, printed", true, "Ópticas Soler SL", 0, {Respuesta::Si}, true, true, false, true, true},
      {"no holder, go set it", true, "", 0, {Respuesta::Si, Respuesta::Si}, false, false, true, false, false},
      {"no holder, print anyway", true, "", 0, {Respuesta::Si, Respuesta::No}, true, true, false, true, true},
      // 40 years against a minimum of 50: a minor without representative, who is not wanted now.
      {"minor, no representative wanted", true, "Ópticas Soler SL", 50, {Respuesta::Si, Respuesta::No}, true, true,
       false, true, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // An earlier case may have stamped the date; each case has to start from NULL for the last
    // check to mean anything.
    s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_LOPD_FECHA_CONFORMIDAD = NULL WHERE ID = ?", {kCliente});
    Conformidad(c.activa, QString::fromUtf8(c.titular), c.edadMinima);
    opticasAbiertas.clear();
    guardados = 0;
    // The card may close and be deleted during the print, as when the shop card opens instead.
    // QPointer then turns null, where a plain pointer would dangle.
    QPointer<TfrmClientes_Optometria> f = Abrir();
    for (Respuesta x : c.respuestas) r.Respuestas({x});
    ASSERT_ALCANZABLE(Entrada(f->mnuImprimir, "Nueva Ficha"));
    Entrada(f->mnuImprimir, "Nueva Ficha")->trigger();
    Liberados();
    TfrxPreview* v = Vista();
    ASSERT_EQ(v != nullptr, c.vista);
    EXPECT_EQ(!opticasAbiertas.isEmpty(), c.optica);
    if (c.optica) {
      EXPECT_EQ(opticasAbiertas, QList<qint64>{optica});
      EXPECT_TRUE(f.isNull() || !f->isVisible()) << "the examination card closes";
    }
    if (v) {
      const QString t = Texto(v);
      EXPECT_TRUE(t.contains("Ficha de Optometría")) << t.toStdString();
      EXPECT_EQ(t.contains("CONFORMIDAD DE DATOS"), c.formulario) << t.toStdString();
      if (c.imprimir) ImprimirEnPdf(v);
      // Nothing is stamped while the preview is open.
      EXPECT_TRUE(FechaConformidad().isNull());
      v->close();
      // The date is expected only from here on: it was still NULL after printing, with the preview
      // open, so the stamp comes with the closing.
      Liberados();
      if (c.imprimir) {
        EXPECT_TRUE(QFile::exists(dir.filePath("ficha.pdf")));
      }
    }
    EXPECT_EQ(!FechaConformidad().isNull(), c.sellada);
    if (c.sellada) {
      EXPECT_EQ(FechaConformidad().toDate(), QDate::currentDate());
      EXPECT_EQ(guardados, 1) << "the card's after-save callback";
    }
    // A file left from this case would satisfy the existence check of the next one.
    QFile::remove(dir.filePath("ficha.pdf"));
    if (f) f->CerrarConfirmando(false, false);
    Liberados();
  }
}

TEST_F(OptometriaInformes, MinorWithoutRepresentativeOpensTheCustomerCardOnItsRepresentative) {
  Conformidad(true, "Ópticas Soler SL", 50);
  QPointer<TfrmClientes_Optometria> f = Abrir();
  // The first Yes asks for the consent form, the second agrees to enter the missing
  // representative: 40 years against a minimum of 50, and Conformidad left the representative
  // NULL.
  r.Respuestas({Respuesta::Si, Respuesta::Si});
  ASSERT_ALCANZABLE(Entrada(f->mnuImprimir, "Nueva Ficha"));
  Entrada(f->mnuImprimir, "Nueva Ficha")->trigger();
  Liberados();
  EXPECT_EQ(Vista(), nullptr);
  TfrmClientes* cliente = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TfrmClientes*>(w); c && c->isVisible()) cliente = c;
  ASSERT_NE(cliente, nullptr);
  EXPECT_EQ(cliente->Clave(), kCliente);
  EXPECT_TRUE(f.isNull() || !f->isVisible());
  // No sheet was printed on this path, so no consent may be recorded.
  EXPECT_TRUE(FechaConformidad().isNull());
}

}  // namespace
