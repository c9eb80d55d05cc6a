// The optometry examination card driven like a person on a real database: a customer's first
// and second examination, the titular optician, the distance cascade, the copy buttons, the
// eye-pressure rows written in the card's one apply (or not at all), the page markers, the
// anamnesis boxes, the traffic lights, the toolbar per page and the column order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QLocale>
#include <QDesktopServices>
#include <QFile>
#include <QPlainTextEdit>
#include <QUrl>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include "rtf/Rtf.h"
#include <QToolBar>
#include <QToolButton>

#include "customers/Clientes.h"
#include "customers/Clientes_V_Optometria.h"
#include "customers/Clientes_V_Retinoscopia.h"
#include "dataset/Field.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Globales.h"
#include "frame/forms/Editor.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "platform/Procesos.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"
#include "sales/core/Servicios.h"

// gtest finds PrintTo by argument-dependent lookup, so the overload has to sit in QString's own
// namespace, which the two Qt macros reopen when Qt is built inside one. With it a failed
// EXPECT_EQ on a QString prints quoted, readable text instead of gtest's generic dump.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Takes the place of the desktop's handler for local files.
class TAbridor : public QObject {
  Q_OBJECT
 public:
  // QDesktopServices calls the handler by slot name through the meta-object. That is why the class
  // needs Q_OBJECT, why Abrir is a public slot, and why renaming the slot means changing this
  // string too.
  TAbridor() { QDesktopServices::setUrlHandler("file", this, "Abrir"); }
  // The handler table belongs to the whole process, so the redirection of "file" URLs ends with
  // this object and later tests reach the desktop's own handling again.
  ~TAbridor() override { QDesktopServices::unsetUrlHandler("file"); }
  QList<QUrl> abiertos;
 public slots:
  // Records the URL and starts nothing, so a test can count the openings and compare the path.
  void Abrir(const QUrl& url) { abiertos << url; }
};

constexpr qint64 kCliente = 501;
constexpr qint64 kOptico = 9001;    // logged in
constexpr qint64 kTitular = 9002;   // signs prescriptions when the settings say so

// Fixture on top of the customer fixture's database: one customer aged 40, two visible employees
// and one visit interval. The helpers let a test look at the same value in three places: the text
// in the widget (Edit), the value in the card's dataset (Campo) and the stored row (Valor). A rule
// can work in one of them and fail in another, so many tests check more than one.
class Optometria : public TClientesPrueba {
 protected:
  void SetUp() override {
    TClientesPrueba::SetUp();
    Cliente(kCliente, "Marta", "Soler");
    // Born 40 years and 3 days before the day of the run, so the birthday has just passed and the
    // age is 40 whenever the test runs. A fixed birth date would make the age checks drift with
    // the calendar.
    s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_FECHA_NAC = ? WHERE ID = ?",
                  {QDateTime(QDate::currentDate().addYears(-40).addDays(-3), QTime(0, 0)), kCliente});
    // EPL_OCULTO is 0 for both, so both start out offered in the examiner list; the tests about
    // hidden examiners set it to 1 themselves.
    for (const auto& [id, nombre] : {std::pair{kOptico, "Pau"}, std::pair{kTitular, "Laia"}})
      s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, ?, 'Prueba', 0)",
                    {id, optica, nombre});
    // One band from 0 to 120 years with an interval of 12 months: the 40-year-old customer falls
    // in it, so a new examination proposes its next visit 12 months after its date.
    s.bd.Ejecutar("INSERT INTO MA_INTERVALOS (MIN_ID, MIN_ANO_DESDE, MIN_ANO_HASTA, MIN_INTERVALO) VALUES (1, 0, 120, 12)");
    // The rows above went in by plain SQL, behind the back of the shared datasets, so these are
    // read again before a card uses them.
    dmData->cdsEmpleados->Refresh();
    dmData->Lookup("cdsIntervalMailOptometria")->Refresh();
    // The global login: a new examination takes this employee as its examiner unless the settings
    // name a titular optician.
    IdEmpleado = kOptico;
  }
  void TearDown() override {
    TClientesPrueba::TearDown();
    // IdEmpleado is a global and outlives the fixture, so it is put back to 0 lest the next test
    // start with this one's login.
    IdEmpleado = 0;
  }
  TfrmClientes_Optometria* Nueva() {
    return TfrmClientes_Optometria::CreateNuevaOptometria(nullptr, kCliente, nullptr, nullptr);
  }
  // The card names its edits "txt" plus the column name, and the lookup depends on that. A missing
  // edit records a failure with the column and gives null back; EXPECT does not end the test.
  static QLineEdit* Edit(TfrmClientes_Optometria* f, const QString& columna) {
    auto* e = f->findChild<QLineEdit*>("txt" + columna);
    EXPECT_NE(e, nullptr) << columna.toStdString();
    return e;
  }
  // Reads the dataset and not the text on screen. The QVariant keeps null apart from 0, which the
  // tests need to tell an untouched field from one a rule has filled in.
  static QVariant Campo(TfrmClientes_Optometria* f, const QString& columna) {
    return f->cdsDatos->FieldByName(columna)->Value();
  }
  // The whole value arrives in one key event (as a paste or a reader would type it), then
  // Enter: the distance rules see the value once, whether the edit writes per key or on leave.
  static void TeclearDeUnaVez(QWidget* w, const QString& texto) {
    // Focus goes to a widget only while its window is the active one, so the window is activated
    // before setFocus; the focus-dependent steps below rest on this.
    QApplication::setActiveWindow(w->window());
    w->setFocus();
    // Selects what the edit already holds, so that the new text replaces it instead of being added
    // to it.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    // One event carries the whole string. Typed key by key, "32" would pass through "3", and an
    // edit that writes per key would run the distance rules on 3 first and fill the neighbouring
    // fields from it.
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, texto, Qt::NoModifier);
    QTest::keyClick(w, Qt::Key_Return);
    QApplication::processEvents();
  }
  void Guardar(TfrmClientes_Optometria* f) { Clic(f->btnGuardar); }
  // A click a person could make: on a shown, enabled button of the page shown.
  static void Clic(QWidget* w) {
    // ASSERT_TRUE leaves this helper, not the test that called it: on an unreachable widget the
    // failure is recorded with its reason, the click is not sent, and the test goes on with its
    // next line.
    QString motivo;
    ASSERT_TRUE(Alcanzable(w, &motivo)) << motivo.toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
  }
  // A click on the box itself, as a person aims at it.
  static void Marcar(QCheckBox* b) {
    // The widget can be much wider than its box and text, so the click is aimed 6 pixels from the
    // left edge at half height, where the box is drawn, and not at the widget's centre.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    QApplication::processEvents();
  }
  // Goes through the groups in order and returns the first box whose text matches exactly, double
  // spaces included, as in "Diabetes  NO". Several groups can share a text such as "SI", so the
  // order of chkAnamnesis decides which one is found.
  QCheckBox* Casilla(TfrmClientes_Optometria* f, const QString& texto) {
    for (const auto& g : f->chkAnamnesis)
      for (QCheckBox* b : g)
        if (b->text() == texto) return b;
    ADD_FAILURE() << texto.toStdString();
    return nullptr;
  }
};

// A null becomes 0.0 here, so comparing with 0 does not prove that the field holds a value; where
// the difference matters the tests also ask isNull.
double Real(const QVariant& v) { return v.toDouble(); }

// Saves a first examination, then opens a second and follows the values across: the old
// prescription turns up in the OPT_LENSO_ fields, the distances and the anamnesis come over as
// they were, and the new prescription itself starts empty.
TEST_F(Optometria, FirstExaminationCarriesNothingAndTheSecondTakesTheFirst) {
  auto* f = Nueva();
  EXPECT_EQ(f->IdCliente, kCliente);
  EXPECT_EQ(f->TablaHistorico, 14);
  EXPECT_EQ(f->pgcOptometria->tabText(f->pgcOptometria->currentIndex()), "General");
  EXPECT_EQ(Campo(f, "OPT_CLI_ID").toLongLong(), kCliente);
  EXPECT_EQ(Campo(f, "OPT_EPL_ID").toLongLong(), kOptico);
  EXPECT_EQ(Campo(f, "OPT_FECHA").toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
  // The age is the customer's own: the first examination gets its next visit too.
  EXPECT_EQ(Campo(f, "CLI_EDAD").toInt(), 40);
  // 12 is the interval of the band inserted in SetUp.
  EXPECT_EQ(Campo(f, "OPT_PROXIMA_VISITA").toDate(), QDate::currentDate().addMonths(12));
  for (const char* c : {"OPT_LENSO_FECHA", "OPT_LENSO_OD_ESFERA", "OPT_LENSO_OD_EJE", "OPT_OD_NP_LEJOS", "OPT_IP_LEJOS",
                        "OPT_ANAMNESIS_MOTIVO", "OPT_ANAMNESIS_DIABETIS_NO", "OPT_OJO_DOMINANTE"})
    EXPECT_TRUE(Campo(f, c).isNull()) << c;
  // These two have starting values even on an empty examination, unlike the null fields checked
  // above.
  EXPECT_EQ(Campo(f, "OPT_PPC_HNL").toInt(), 0);
  EXPECT_EQ(Campo(f, "OPT_TV_ACA_LEJOS").toInt(), 1);

  // Far sphere 2 and near sphere 4 are typed so that the second examination can show the addition,
  // 4 - 2 = 2.
  Teclear(Edit(f, "OPT_OD_LEJOS"), "2");
  Teclear(Edit(f, "OPT_OD_EJE"), "90");
  Teclear(Edit(f, "OPT_OD_CERCA"), "4");
  Teclear(Edit(f, "OPT_OI_LEJOS"), "3");
  Teclear(Edit(f, "OPT_OD_AV_CON"), "0.8");
  Teclear(Edit(f, "OPT_AV_CON_BINOCULAR"), "1.0");
  // Typing the right far distance alone fills the rest: 32 for the other eye, 64 for both eyes far
  // and 60 near. The second examination is checked for 64 and 60 although nobody typed them.
  TeclearDeUnaVez(Edit(f, "OPT_OD_NP_LEJOS"), "32");
  auto* motivo = f->findChild<QPlainTextEdit*>("memOPT_ANAMNESIS_MOTIVO");
  ASSERT_NE(motivo, nullptr);
  motivo->setFocus();
  Pulsar(motivo, "Cefaleas");
  Marcar(Casilla(f, "Tipo 1"));
  // The key exists before the first save, so it can be read here and used afterwards to look for
  // the row.
  const qint64 primera = f->Clave();
  Guardar(f);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  f->Cerrar();
  Liberados();
  ASSERT_EQ(Valor("SELECT COUNT(*) FROM CL_OPTOMETRIAS WHERE ID = ?", {primera}).toInt(), 1);
  // The first examination is moved to a past date straight in the database. Left on today's date,
  // the check on OPT_LENSO_FECHA could not tell the earlier examination's date from that of the
  // new one.
  const QDateTime fechaPrimera(QDate(2025, 3, 10), QTime(0, 0));
  s.bd.Ejecutar("UPDATE CL_OPTOMETRIAS SET OPT_FECHA = ? WHERE ID = ?", {fechaPrimera, primera});

  auto* g = Nueva();
  EXPECT_EQ(Campo(g, "OPT_LENSO_FECHA").toDateTime(), fechaPrimera);
  EXPECT_EQ(Real(Campo(g, "OPT_LENSO_OD_ESFERA")), 2.0);
  EXPECT_EQ(Campo(g, "OPT_LENSO_OD_EJE").toInt(), 90);
  EXPECT_EQ(Real(Campo(g, "OPT_LENSO_OI_ESFERA")), 3.0);
  EXPECT_EQ(Campo(g, "OPT_LENSO_OD_AV").toString(), "0.8");
  EXPECT_EQ(Campo(g, "OPT_LENSO_AV_BINOCULAR").toString(), "1.0");
  // The near sphere is not carried; the carried far sphere and addition give the glasses' near.
  EXPECT_TRUE(Campo(g, "OPT_OD_CERCA").isNull());
  EXPECT_EQ(Real(Campo(g, "OPT_LENSO_OD_ADICION")), 2.0);
  EXPECT_EQ(Real(Campo(g, "OPT_LENSO_OD_CERCA")), 4.0);
  // The far sphere went to the OPT_LENSO_ fields; the prescription's own far sphere is left for
  // this examination to fill in.
  EXPECT_TRUE(Campo(g, "OPT_OD_LEJOS").isNull());
  EXPECT_EQ(Real(Campo(g, "OPT_OD_NP_LEJOS")), 32.0);
  EXPECT_EQ(Real(Campo(g, "OPT_IP_LEJOS")), 64.0);
  EXPECT_EQ(Real(Campo(g, "OPT_IP_CERCA")), 60.0);
  EXPECT_EQ(Campo(g, "OPT_ANAMNESIS_MOTIVO").toString(), "Cefaleas");
  EXPECT_EQ(Campo(g, "OPT_ANAMNESIS_DIABETIS_TIPO_1").toInt(), 1);
  EXPECT_TRUE(Casilla(g, "Tipo 1")->isChecked());
  EXPECT_FALSE(Casilla(g, "Diabetes  NO")->isChecked());
  EXPECT_EQ(Edit(g, "OPT_LENSO_OD_EJE")->text(), "90");
  const qint64 segunda = g->Clave();
  Guardar(g);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  // Saved without typing anything in the second card: the carried values are real field values and
  // reach the row, not just the screen.
  EXPECT_EQ(Valor("SELECT OPT_LENSO_FECHA FROM CL_OPTOMETRIAS WHERE ID = ?", {segunda}).toDateTime(), fechaPrimera);
  EXPECT_EQ(Valor("SELECT OPT_ANAMNESIS_MOTIVO FROM CL_OPTOMETRIAS WHERE ID = ?", {segunda}).toString(), "Cefaleas");
}

TEST_F(Optometria, TitularOpticianSignsNewExaminationsWhenSet) {
  struct Caso {
    qint64 titular;
    qint64 examinador;
  };
  // With 9002 in the setting the titular signs although 9001 is logged in; with 0 there is no
  // titular and the logged-in 9001 signs. The setting is written before the card is created, since
  // the examiner is checked on the fresh card.
  for (const Caso& c : {Caso{kTitular, kTitular}, Caso{0, kOptico}}) {
    QString error;
    ASSERT_TRUE(dmData->Config().Escribir("CFG_OPTICO_TITULAR_EPL_ID", c.titular, &error)) << error.toStdString();
    auto* f = Nueva();
    EXPECT_EQ(Campo(f, "OPT_EPL_ID").toLongLong(), c.examinador) << c.titular;
    auto* combo = qobject_cast<TWzLookupComboAvancat*>(f->Control("OPT_EPL_ID"));
    ASSERT_NE(combo, nullptr);
    // The combo is checked apart from the field: a list without the examiner could leave it
    // showing nothing while the field is right.
    EXPECT_EQ(combo->ValorClave().toLongLong(), c.examinador) << c.titular;
    Guardar(f);
    EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
    EXPECT_EQ(Valor("SELECT OPT_EPL_ID FROM CL_OPTOMETRIAS WHERE ID = ?", {f->Clave()}).toLongLong(), c.examinador);
    f->Cerrar();
    Liberados();
  }
}

// The examiner is hidden after the examination has been saved. The card must still list him for
// this examination, or opening it would show no examiner on a record that has one.
TEST_F(Optometria, HiddenExaminerStillShowsOnHisExamination) {
  auto* f = Nueva();
  Guardar(f);
  const qint64 id = f->Clave();
  f->Cerrar();
  Liberados();
  s.bd.Ejecutar("UPDATE AX_EMPLEADOS SET EPL_OCULTO = 1 WHERE ID = ?", {kOptico});
  dmData->cdsEmpleados->Refresh();
  auto* g = TfrmClientes_Optometria::CreateOptometria(nullptr, id, nullptr, nullptr);
  EXPECT_EQ(g->IdCliente, kCliente);
  EXPECT_TRUE(g->cdsEmpleadosOpt->Locate("ID", kOptico));
  auto* combo = qobject_cast<TWzLookupComboAvancat*>(g->Control("OPT_EPL_ID"));
  EXPECT_EQ(combo->ValorClave().toLongLong(), kOptico);
  // Adding the hidden examiner does not push out the others: the visible titular is still on
  // offer.
  EXPECT_EQ(combo->findData(kTitular) >= 0, true);
}

TEST_F(Optometria, MovingToAnotherExaminationRebuildsTheExaminerList) {
  std::vector<qint64> ids;
  // One examination per examiner, made by switching the global login; ids keeps them in that
  // order, so ids[1] is the one signed by kTitular.
  for (qint64 examinador : {kOptico, kTitular}) {
    IdEmpleado = examinador;
    auto* f = Nueva();
    Guardar(f);
    ids.push_back(f->Clave());
    f->Cerrar();
    Liberados();
  }
  IdEmpleado = kOptico;
  s.bd.Ejecutar("UPDATE AX_EMPLEADOS SET EPL_OCULTO = 1 WHERE ID = ?", {kTitular});
  dmData->cdsEmpleados->Refresh();
  // The list the card steps through with its navigation buttons; an ID column is all it is given
  // here. It is declared before the card is created and lives to the end of the test.
  TClientDataSet nav;
  nav.AddField("ID", TFieldType::ftLargeint);
  nav.CreateDataSet();
  for (qint64 id : ids) {
    nav.Append();
    nav.FieldByName("ID")->SetValue(id);
    nav.Post();
  }
  // Appending leaves the cursor on the last row. It has to stand on ids[0], the examination being
  // opened, for the next button to lead to ids[1].
  nav.First();
  int guardados = 0;
  auto* f = TfrmClientes_Optometria::CreateOptometria(nullptr, ids[0], [&] { ++guardados; }, &nav);
  EXPECT_FALSE(f->cdsEmpleadosOpt->Locate("ID", kTitular));  // hidden, and not this examination's
  // Moves to the second examination inside the same card. The examiner list depends on the
  // examination shown, so it has to be built again here, and the hidden titular now has to be in
  // it.
  Clic(f->btnSeguent);
  ASSERT_EQ(f->Clave(), ids[1]);
  EXPECT_EQ(f->IdCliente, kCliente);
  EXPECT_TRUE(f->cdsEmpleadosOpt->Locate("ID", kTitular));
  Teclear(Edit(f, "OPT_OD_AV_CON"), "0.7");
  Guardar(f);
  // One save, one call: opening the card and moving to the next examination did not run the
  // callback.
  EXPECT_EQ(guardados, 1);
  EXPECT_EQ(Valor("SELECT OPT_OD_AV_CON FROM CL_OPTOMETRIAS WHERE ID = ?", {ids[1]}).toString(), "0.7");
}

TEST_F(Optometria, PupillaryDistancesFillEachOther) {
  struct Caso {
    const char* edit;
    const char* texto;
    std::vector<std::pair<const char*, double>> esperado;
  };
  // A distance for both eyes is split in halves: 64 gives 32 and 32, 58 gives 29 and 29. The
  // distance of one eye is mirrored to the other and carried to near 2 less: 32 gives 32 for the
  // left, 30 and 30 near, and the sums 64 and 60.
  const Caso casos[] = {
      {"OPT_IP_LEJOS", "64", {{"OPT_OD_NP_LEJOS", 32}, {"OPT_OI_NP_LEJOS", 32}, {"OPT_IP_LEJOS", 64}}},
      {"OPT_OD_NP_LEJOS",
       "32",
       {{"OPT_OI_NP_LEJOS", 32}, {"OPT_OD_NP_CERCA", 30}, {"OPT_OI_NP_CERCA", 30}, {"OPT_IP_LEJOS", 64}, {"OPT_IP_CERCA", 60}}},
      {"OPT_IP_CERCA", "58", {{"OPT_OD_NP_CERCA", 29}, {"OPT_OI_NP_CERCA", 29}, {"OPT_IP_CERCA", 58}}},
  };
  for (const Caso& c : casos) {
    auto* f = Nueva();  // every case on an empty examination
    TeclearDeUnaVez(Edit(f, c.edit), c.texto);
    for (const auto& [col, v] : c.esperado) {
      // Field and edit are both compared, because a rule may set the field without the edit being
      // repainted, and the user would then see an old number.
      EXPECT_EQ(Real(Campo(f, col)), v) << c.edit << " -> " << col;
      EXPECT_EQ(Edit(f, col)->text().toDouble(), v) << c.edit << " -> " << col;
    }
    f->CerrarConfirmando(false, false);
    Liberados();
  }
}

TEST_F(Optometria, CopyButtonsCopyTheirBlocks) {
  struct Caso {
    const char* boton;
    const char* origen;
    const char* texto;
    const char* destino;
    const char* mostrado = nullptr;  // a dioptre box shows its sign; others what was typed
  };
  // Each row names a button, the field typed into, the text and the field that must receive it.
  // Sphere-like values come out with sign and two decimals, so "3" is shown as "+ 3,00"; axis,
  // acuity, prism and the like show what was typed.
  const Caso casos[] = {
      {"btnAutoAPrescripcion", "OPT_OI_LEJOS_AUTO", "3", "OPT_OI_LEJOS", "+ 3,00"},
      {"btnAutoAPrescripcion", "OPT_OD_EJE_AUTO", "170", "OPT_OD_EJE"},
      {"btnPrescripcionASubjetiva", "OPT_OD_AV_CON", "0.9", "OPT_SUBJ_OD_AV"},
      {"btnPrescripcionASubjetiva", "OPT_MEDIA_DISTANCIA", "60", "OPT_SUBJ_MEDIA_DISTANCIA"},
      {"btnSubjetivaAPrescripcion", "OPT_SUBJ_OI_EJE", "45", "OPT_OI_EJE"},
      {"btnSubjetivaAPrescripcion", "OPT_SUBJ_OD_ESFERA", "2", "OPT_OD_LEJOS", "+ 2,00"},
      {"btnPrescripcionALenso", "OPT_OD_PRISMA", "2 BN", "OPT_LENSO_OD_PRISMA"},
      {"btnPrescripcionALenso", "OPT_OI_LEJOS", "1", "OPT_LENSO_OI_ESFERA", "+ 1,00"},
      {"btnLensoAPrescripcion", "OPT_LENSO_AV_BINOCULAR_CERCA", "1", "OPT_AV_CON_BINOCULAR_CERCA"},
      {"btnLensoAPrescripcion", "OPT_LENSO_OD_MEDIA", "1", "OPT_OD_MEDIA", "+ 1,00"},
  };
  for (const Caso& c : casos) {
    auto* f = Nueva();
    // Typed and not left: the button posts what is being typed first.
    QApplication::setActiveWindow(f);
    Escribir(Edit(f, c.origen), c.texto);
    auto* b = f->findChild<QPushButton*>(c.boton);
    ASSERT_NE(b, nullptr) << c.boton;
    Clic(b);
    EXPECT_EQ(Campo(f, c.destino).toString(), Campo(f, c.origen).toString()) << c.boton << " " << c.destino;
    // Two null fields would both read as an empty string and pass the comparison above, so the
    // target is also required to hold something.
    EXPECT_FALSE(Campo(f, c.destino).isNull()) << c.boton << " " << c.destino;
    // The table is written with a decimal comma, while the edit formats with the locale of the
    // machine, so the comma is swapped for that locale's sign before comparing.
    const QString mostrado = c.mostrado ? QString(c.mostrado).replace(',', QLocale().decimalPoint()) : QString(c.texto);
    EXPECT_EQ(Edit(f, c.destino)->text(), mostrado) << c.boton << " " << c.destino;
    // Closes the card with its changes still pending. The empty message list checked after the
    // loop shows that no question is asked on this path.
    f->CerrarConfirmando(false, false);
    Liberados();
  }
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

// The database itself is made to refuse one of two pressure rows, which tests that the examination
// and its rows go in one transaction: after the refusal nothing is stored, and after the
// correction everything is.
TEST_F(Optometria, PressureRowsAreWrittenWithTheExaminationInOneApply) {
  // The exception and the trigger exist in the test database alone. The trigger lets every insert
  // through except a right-eye value of 99, so the first row (19) is acceptable and the second
  // makes the whole apply fail.
  s.bd.Definir("CREATE EXCEPTION E_TONO_PRUEBA 'Tonometría rechazada'");
  s.bd.Definir("CREATE TRIGGER TONO_PRUEBA FOR CL_OPT_TONOMETRIA BEFORE INSERT AS BEGIN "
                "IF (NEW.OTO_OD_TONOMETRIA = 99) THEN EXCEPTION E_TONO_PRUEBA; END");
  auto* f = Nueva();
  const qint64 id = f->Clave();
  Teclear(Edit(f, "OPT_OD_LEJOS"), "2");
  // The click appends a row and leaves it open for editing, which is why the values can be set
  // without calling Edit. The last row added is still not posted when the card is saved, so the
  // save has to post it too.
  auto anadir = [&](double od, double oi) {
    Clic(f->btnAnadirTonometria);
    f->cdsTonometrias->FieldByName("OTO_OD_TONOMETRIA")->SetValue(od);
    f->cdsTonometrias->FieldByName("OTO_OI_TONOMETRIA")->SetValue(oi);
  };
  anadir(19, 15);
  EXPECT_EQ(f->cdsTonometrias->FieldByName("OTO_OPT_ID")->AsLargeInt(), id);
  // The time of a new row is cut to whole minutes.
  EXPECT_EQ(f->cdsTonometrias->FieldByName("OTO_FECHA")->AsDateTime().time().second(), 0);
  anadir(99, 16);  // the test trigger refuses it

  Guardar(f);
  EXPECT_TRUE(r.Contiene("No se han podido guardar los Datos.")) << r.Textos().join('|').toStdString();
  // Zero examinations as well as zero pressure rows: the examination and the valid first row were
  // taken back together with the refused one.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_OPTOMETRIAS WHERE ID = ?", {id}).toInt(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_OPT_TONOMETRIA").toInt(), 0);
  // What was typed stays for correction, shown with its sign.
  EXPECT_EQ(Edit(f, "OPT_OD_LEJOS")->text(), QString("+ 2,00").replace(',', QLocale().decimalPoint()));
  EXPECT_EQ(Real(Campo(f, "OPT_OD_LEJOS")), 2.0);
  EXPECT_TRUE(f->HayCambios());
  EXPECT_EQ(f->cdsTonometrias->RecordCount(), 2);

  // The cursor goes to the refused row by its value, and since that row is no longer open, Edit
  // has to come before SetValue. 99 becomes 17, which the trigger accepts.
  f->cdsTonometrias->Locate("OTO_OD_TONOMETRIA", 99.0);
  f->cdsTonometrias->Edit();
  f->cdsTonometrias->FieldByName("OTO_OD_TONOMETRIA")->SetValue(17);
  Guardar(f);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_OPTOMETRIAS WHERE ID = ?", {id}).toInt(), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_OPT_TONOMETRIA WHERE OTO_OPT_ID = ?", {id}).toInt(), 2);
  // 19 from the first row plus the corrected 17 makes 36, so both rows arrived with their right
  // values.
  EXPECT_EQ(Valor("SELECT SUM(OTO_OD_TONOMETRIA) FROM CL_OPT_TONOMETRIA").toDouble(), 36.0);
  EXPECT_FALSE(Valor("SELECT OPT_OD_TONO FROM CL_OPTOMETRIAS WHERE ID = ?", {id}).isNull());
  EXPECT_FALSE(f->HayCambios());
  // The examination's pressure comes back from the database with its colour.
  EXPECT_EQ(Real(Campo(f, "OPT_OD_TONO")), Valor("SELECT OPT_OD_TONO FROM CL_OPTOMETRIAS WHERE ID = ?", {id}).toDouble());
  EXPECT_FALSE(Edit(f, "OPT_OD_TONO")->text().isEmpty());
  // Reading the examination back after the save must not load the rows a second time next to those
  // already there.
  EXPECT_EQ(f->cdsTonometrias->RecordCount(), 2);
}

TEST_F(Optometria, DeletingAnExaminationDeletesItsPressureRows) {
  auto* f = Nueva();
  Clic(f->btnAnadirTonometria);
  f->cdsTonometrias->FieldByName("OTO_OD_TONOMETRIA")->SetValue(15);
  Guardar(f);
  const qint64 id = f->Clave();
  // Without this the final count of 0 would also pass if the row had never been stored.
  ASSERT_EQ(Valor("SELECT COUNT(*) FROM CL_OPT_TONOMETRIA WHERE OTO_OPT_ID = ?", {id}).toInt(), 1);
  // Answers are queued before the click, because the question comes up and is answered while the
  // click is being handled.
  r.Respuestas({Respuesta::Si});
  Clic(f->btnBorrar);
  Liberados();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_OPTOMETRIAS WHERE ID = ?", {id}).toInt(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_OPT_TONOMETRIA WHERE OTO_OPT_ID = ?", {id}).toInt(), 0);
}

TEST_F(Optometria, PressureCellsAreColouredAndRowsDeletedOnConfirmation) {
  auto* f = Nueva();
  struct Caso {
    double od;
    QColor color;
  };
  // 17 is green, 19 yellow and 20 red. -18 is yellow like 19, so a negative reading is not simply
  // taken as a low one and painted green.
  const Caso casos[] = {{17, kVerdeSemaforo}, {19, kAmarilloSemaforo}, {20, kRojoSemaforo}, {-18, kAmarilloSemaforo}};
  for (const Caso& c : casos) {
    Clic(f->btnAnadirTonometria);
    f->cdsTonometrias->FieldByName("OTO_OD_TONOMETRIA")->SetValue(c.od);
  }
  // The loop leaves its last row open; it is posted so that the grid and the dataset agree on four
  // complete rows.
  f->cdsTonometrias->Post();
  TModeloGrid* m = f->grdTonometrias->Modelo();
  const int columna = f->grdTonometrias->Columna("OTO_OD_TONOMETRIA");
  const int vacia = f->grdTonometrias->Columna("OTO_OI_TONOMETRIA");
  ASSERT_EQ(m->rowCount(), 4);
  for (int i = 0; i < m->rowCount(); ++i) {
    // The grid may order its rows differently from the dataset, so the view row is translated with
    // FilaDatos and the expected colour is looked up by value, not by position in casos.
    const double od = f->cdsTonometrias->ValueAt(m->FilaDatos(m->index(i, columna)),
                                                  f->cdsTonometrias->FieldByName("OTO_OD_TONOMETRIA")->Index()).toDouble();
    QColor esperado;
    for (const Caso& c : casos)
      if (c.od == od) esperado = c.color;
    EXPECT_EQ(m->data(m->index(i, columna), Qt::BackgroundRole).value<QColor>(), esperado) << od;
    EXPECT_FALSE(m->data(m->index(i, vacia), Qt::BackgroundRole).isValid()) << od;  // no value, no colour
  }
  // One answer per click: the No leaves all four rows, the Si takes one away.
  r.Respuestas({Respuesta::No, Respuesta::Si});
  Clic(f->btnEliminarTonometria);
  EXPECT_EQ(f->cdsTonometrias->RecordCount(), 4);
  Clic(f->btnEliminarTonometria);
  EXPECT_EQ(f->cdsTonometrias->RecordCount(), 3);
  ASSERT_EQ(r.Mensajes().size(), 2u);
  EXPECT_EQ(r.Mensajes()[0].texto, QString::fromUtf8("¿ Desea eliminar esta Tonometría ?"));
  Guardar(f);
  // Four rows were added and one was removed before the first save, so three are written.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_OPT_TONOMETRIA WHERE OTO_OPT_ID = ?", {f->Clave()}).toInt(), 3);
}

TEST_F(Optometria, NextVisitFromTheLaterMatchingBandAndNoneWithoutAge) {
  // Both bands cover 40 years: the later one in MIN_ANO_DESDE order decides.
  s.bd.Ejecutar("INSERT INTO MA_INTERVALOS (MIN_ID, MIN_ANO_DESDE, MIN_ANO_HASTA, MIN_INTERVALO) VALUES (2, 30, 50, 6)");
  // The band was inserted behind the lookup's back; without reading it again the card would still
  // see the 12-month band alone.
  dmData->Lookup("cdsIntervalMailOptometria")->Refresh();
  auto* f = Nueva();
  EXPECT_EQ(Campo(f, "OPT_PROXIMA_VISITA").toDate(), QDate::currentDate().addMonths(6));
  auto* fecha = f->findChild<TWzDataAvancat*>("dteOPT_FECHA");
  ASSERT_NE(fecha, nullptr);
  // Changing the date works out the visit again, still with the 6-month band. Six months after 31
  // August 2027 would be 31 February 2028, which is cut to the last day of that month, the 29th in
  // a leap year.
  f->cdsDatos->FieldByName("OPT_FECHA")->SetValue(QDateTime(QDate(2027, 8, 31), QTime(0, 0)));
  EXPECT_EQ(Campo(f, "OPT_PROXIMA_VISITA").toDate(), QDate(2028, 2, 29));
  f->CerrarConfirmando(false, false);
  Liberados();

  // Without a birth date there is no age, and without an age no band can match, so the next visit
  // stays null instead of falling back to some default interval.
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_FECHA_NAC = NULL WHERE ID = ?", {kCliente});
  auto* g = Nueva();
  EXPECT_TRUE(Campo(g, "CLI_EDAD").isNull());
  EXPECT_TRUE(Campo(g, "OPT_PROXIMA_VISITA").isNull());
}

TEST_F(Optometria, DeviationTypesOfferTheirOwnPhorias) {
  // All nine ids are inserted so that the filters have something to leave out; with just the
  // wanted ones present the test could not fail.
  for (int i = 1; i <= 9; ++i)
    s.bd.Ejecutar("INSERT INTO AX_FORIAS (ID, FOR_FORIA) VALUES (?, ?)", {i, QString("Foria %1").arg(i)});
  dmData->Lookup("cdsForias")->Refresh();
  auto* f = Nueva();
  // Walks the dataset from the first row and leaves its cursor past the last one.
  auto ids = [](TClientDataSet* ds) {
    QList<qint64> r;
    for (ds->First(); !ds->Eof(); ds->Next()) r << ds->FieldByName("ID")->AsLargeInt();
    return r;
  };
  // The loop shows that nothing outside 1, 3 and 5 gets through and the size check below that
  // there are three rows; the two belong together, since an empty list would pass the loop.
  for (qint64 i : ids(f->cdsForiasH)) EXPECT_TRUE(i == 1 || i == 3 || i == 5) << i;
  for (qint64 i : ids(f->cdsForiasV)) EXPECT_TRUE(i == 1 || i == 7 || i == 9) << i;
  EXPECT_EQ(ids(f->cdsForiasH).size(), 3);
  EXPECT_EQ(ids(f->cdsForiasV).size(), 3);
  auto* horizontal = qobject_cast<QComboBox*>(f->Control("OPT_VG_H_LEJOS_FOR_ID"));
  auto* vertical = qobject_cast<QComboBox*>(f->Control("OPT_VM_V_CERCA_FOR_ID"));
  ASSERT_TRUE(horizontal && vertical);
  EXPECT_GE(horizontal->findData(5), 0);
  // findData gives -1 for an id the combo does not offer, so the filter is confirmed in the widget
  // and not just in its dataset.
  EXPECT_LT(horizontal->findData(7), 0);
  EXPECT_GE(vertical->findData(9), 0);
  EXPECT_LT(vertical->findData(3), 0);
}

// A page with something filled in gets a marker column set to 1, and its tab text turns red. The
// test looks at it right after the save, then in the row, then on a card opened afresh.
TEST_F(Optometria, PageMarkersAreReadBackAndHighlightTheirTabs) {
  auto* f = Nueva();
  auto* motivo = f->findChild<QPlainTextEdit*>("memOPT_ANAMNESIS_MOTIVO");
  motivo->setFocus();
  Pulsar(motivo, "Revisión");
  Guardar(f);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  const qint64 id = f->Clave();
  // Read back at once: the saved page is highlighted without reopening.
  EXPECT_EQ(Campo(f, "OPT_PRB_ANAMNESIS").toInt(), 1);
  EXPECT_EQ(f->pgcOptometria->tabBar()->tabTextColor(1), QColor(Qt::red));
  f->Cerrar();
  Liberados();
  EXPECT_EQ(Valor("SELECT OPT_PRB_ANAMNESIS FROM CL_OPTOMETRIAS WHERE ID = ?", {id}).toInt(), 1);
  // Nothing was typed on this page, so its marker stays off; the save does not mark all pages
  // alike.
  EXPECT_EQ(Valor("SELECT OPT_PRB_PRELIMINARES FROM CL_OPTOMETRIAS WHERE ID = ?", {id}).toInt(), 0);

  auto* g = TfrmClientes_Optometria::CreateOptometria(nullptr, id, nullptr, nullptr);
  const QColor rojo(Qt::red);
  EXPECT_EQ(Campo(g, "OPT_PRB_ANAMNESIS").toInt(), 1);
  EXPECT_EQ(g->pgcOptometria->tabBar()->tabTextColor(1), rojo);  // "Anamnesis"
  EXPECT_NE(g->pgcOptometria->tabBar()->tabTextColor(2), rojo);  // "Pruebas Preliminares"
  EXPECT_NE(g->pgcOptometria->tabBar()->tabTextColor(10), rojo);  // "Comentarios"
}

// The diabetes boxes behave as one answer held in three columns. Choosing one writes 1 to its
// column and 0 to the others; clicking the chosen one again takes the answer back and leaves all
// three null.
TEST_F(Optometria, AnamnesisBoxesCheckOneOfTheirGroup) {
  auto* f = Nueva();
  f->pgcOptometria->setCurrentIndex(1);
  Marcar(Casilla(f, "Diabetes  NO"));
  EXPECT_EQ(Campo(f, "OPT_ANAMNESIS_DIABETIS_NO").toInt(), 1);
  Marcar(Casilla(f, "Tipo 1"));
  EXPECT_FALSE(Casilla(f, "Diabetes  NO")->isChecked());
  EXPECT_TRUE(Casilla(f, "Tipo 1")->isChecked());
  // 0 and not null: the group has been answered, and this box is not the answer.
  EXPECT_EQ(Campo(f, "OPT_ANAMNESIS_DIABETIS_NO").toInt(), 0);
  EXPECT_EQ(Campo(f, "OPT_ANAMNESIS_DIABETIS_TIPO_1").toInt(), 1);
  EXPECT_EQ(Campo(f, "OPT_ANAMNESIS_DIABETIS_TIPO_2").toInt(), 0);
  // Clicks the box that is already checked. Null in the three columns means "not answered", which
  // is a different state from three zeros.
  Marcar(Casilla(f, "Tipo 1"));
  for (const char* c : {"OPT_ANAMNESIS_DIABETIS_NO", "OPT_ANAMNESIS_DIABETIS_TIPO_1", "OPT_ANAMNESIS_DIABETIS_TIPO_2"})
    EXPECT_TRUE(Campo(f, c).isNull()) << c;
  Marcar(Casilla(f, "SI"));  // the first "SI" is the hypertension's
  EXPECT_EQ(Campo(f, "OPT_ANAMNESIS_HIPERTENSION").toInt(), 1);
  EXPECT_TRUE(Campo(f, "OPT_ANAMNESIS_ALERGIA").isNull());
  Guardar(f);
  EXPECT_EQ(Valor("SELECT OPT_ANAMNESIS_HIPERTENSION FROM CL_OPTOMETRIAS WHERE ID = ?", {f->Clave()}).toInt(), 1);
  // The withdrawn answer is stored as null too, so the examination opens again with the group
  // unanswered.
  EXPECT_TRUE(Valor("SELECT OPT_ANAMNESIS_DIABETIS_NO FROM CL_OPTOMETRIAS WHERE ID = ?", {f->Clave()}).isNull());
}

TEST_F(Optometria, TestFieldsTakeTheirTrafficLight) {
  struct Caso {
    const char* columna;
    const char* texto;
    QColor color;
  };
  // The direction differs by field: more failures are worse (6 green, 7 red), while for the other
  // two a low value is the bad one (5 red and 8 green; 7 red and 8 green). One card is used for
  // all rows, so the colour must also change back when the value does.
  const Caso casos[] = {{"OPT_VC_FALLOS_OD", "7", kRojoSemaforo}, {"OPT_VC_FALLOS_OD", "6", kVerdeSemaforo},
                        {"OPT_PPC_ROTURA", "5", kRojoSemaforo},   {"OPT_PPC_ROTURA", "8", kVerdeSemaforo},
                        {"OPT_FA_FL_AO", "7", kRojoSemaforo},     {"OPT_FA_FL_AO", "8", kVerdeSemaforo}};
  auto* f = Nueva();
  for (const Caso& c : casos) {
    Teclear(Edit(f, c.columna), c.texto);
    QApplication::processEvents();
    // The colour is looked at once the edit has been left; Teclear moves the focus on, and this
    // makes sure it did.
    EXPECT_NE(QApplication::focusWidget(), Edit(f, c.columna));
    EXPECT_EQ(ColorControl(Edit(f, c.columna)), c.color) << c.columna << " " << c.texto;
  }
}

TEST_F(Optometria, ToolbarFollowsThePage) {
  auto* f = Nueva();
  const int inicial = f->toolTipDuration();
  auto* falla = f->findChild<QCheckBox*>("chkOPT_TV_ACO_FALLA_POSITIVO");
  ASSERT_NE(falla, nullptr);
  struct Caso {
    int pagina;
    bool imprimir, menus;
    int duracion;
  };
  // Printing is enabled on pages 0, 6 and 7, and its button has a menu on page 0 alone. Page 6
  // comes first and lengthens its hints to 20000 ms; the pages after it must get the initial
  // duration back, which another order would not show.
  for (const Caso& c : {Caso{6, true, false, 20000}, Caso{0, true, true, inicial}, Caso{1, false, false, inicial},
                        Caso{7, true, false, inicial}, Caso{10, false, false, inicial}}) {
    // A click on the tab itself, and not setCurrentIndex, so the change of page arrives the way a
    // user causes it.
    QTest::mouseClick(f->pgcOptometria->tabBar(), Qt::LeftButton, {},
                      f->pgcOptometria->tabBar()->tabRect(c.pagina).center());
    ASSERT_EQ(f->pgcOptometria->currentIndex(), c.pagina);
    EXPECT_EQ(f->btnImprimir->isEnabled(), c.imprimir) << c.pagina;
    EXPECT_EQ(f->btnDisenador->isEnabled(), c.imprimir) << c.pagina;
    EXPECT_EQ(Alcanzable(f->btnImprimir), c.imprimir) << c.pagina;
    EXPECT_EQ(Alcanzable(f->btnDisenador), c.imprimir) << c.pagina;
    EXPECT_EQ(f->btnImprimir->menu() != nullptr, c.menus) << c.pagina;
    EXPECT_EQ(falla->toolTipDuration(), c.duracion) << c.pagina;
  }
}

TEST_F(Optometria, FailureCheckboxesPostAtOnceAndMoveOn) {
  auto* f = Nueva();
  f->pgcOptometria->setCurrentIndex(6);
  QApplication::setActiveWindow(f);
  auto* falla = f->findChild<QCheckBox*>("chkOPT_TV_ACO_FALLA_NEGATIVO");
  falla->setFocus();
  // One answer for each of the two clicks below; both decline, so the proposal changes no other
  // field.
  r.Respuestas({Respuesta::No, Respuesta::No});
  Marcar(falla);
  // The value is in the dataset straight after the click, without the box being left by hand, and
  // the focus has already gone elsewhere.
  EXPECT_EQ(Campo(f, "OPT_TV_ACO_FALLA_NEGATIVO").toInt(), 1);
  EXPECT_NE(QApplication::focusWidget(), falla);
  // The accommodative proposal is asked once for the click, and again at the next change.
  ASSERT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Confirmar);
  Marcar(f->findChild<QCheckBox*>("chkOPT_TV_ACO_FALLA_POSITIVO"));
  EXPECT_EQ(r.Mensajes().size(), 2u) << r.Textos().join('|').toStdString();
}

TEST_F(Optometria, VergenceProposalIsAskedOncePerChange) {
  for (int i = 1; i <= 9; ++i)
    s.bd.Ejecutar("INSERT INTO AX_FORIAS (ID, FOR_FORIA) VALUES (?, ?)", {i, QString("Foria %1").arg(i)});
  dmData->Lookup("cdsForias")->Refresh();
  auto* f = Nueva();
  // The ratio goes in first and the type next, and neither is enough to propose anything; the
  // question can come up once the far magnitude is there as well.
  Teclear(Edit(f, "OPT_TV_ACA_LEJOS_RELACION"), "4");
  auto* tipo = qobject_cast<QComboBox*>(f->Control("OPT_FORIA_ID_SC_LEJOS"));
  ASSERT_NE(tipo, nullptr);
  QApplication::setActiveWindow(f);
  tipo->setFocus();
  // The type is picked with the arrow key as a user would, so the combo's own change handling
  // runs. The loop stops at id 5 and is limited to nine steps, the number of rows inserted above,
  // in case 5 is not on offer.
  for (int i = 0; i < 9 && tipo->currentData().toLongLong() != 5; ++i) QTest::keyClick(tipo, Qt::Key_Down);
  ASSERT_EQ(Campo(f, "OPT_FORIA_ID_SC_LEJOS").toLongLong(), 5);  // endophoria
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  // Far endophoria of 2 with an AC/A of 4: basic endophoria, asked once, declined.
  r.Respuestas({Respuesta::No, Respuesta::No, Respuesta::Si});
  TeclearDeUnaVez(Edit(f, "OPT_FORIA_SC_LEJOS"), "2");
  ASSERT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(r.Mensajes()[0].texto.contains("Endoforia Básica")) << r.Mensajes()[0].texto.toStdString();
  // A near magnitude of 0 also sets its type: one change, one question, however many rules ask.
  TeclearDeUnaVez(Edit(f, "OPT_FORIA_SC_CERCA"), "0");
  EXPECT_EQ(Campo(f, "OPT_FORIA_ID_SC_CERCA").toLongLong(), 1);
  ASSERT_EQ(r.Mensajes().size(), 2u) << r.Textos().join('|').toStdString();
  // Declining twice has left the flag off.
  EXPECT_EQ(Campo(f, "OPT_TV_VG_ENDOFORIA_BASICA").toInt(), 0);
  // Asked again at the next change; accepted, it ticks its flag alone.
  TeclearDeUnaVez(Edit(f, "OPT_FORIA_SC_LEJOS"), "3");
  ASSERT_EQ(r.Mensajes().size(), 3u) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Campo(f, "OPT_TV_VG_ENDOFORIA_BASICA").toInt(), 1);
  EXPECT_EQ(Campo(f, "OPT_TV_VG_EXOFORIA_BASICA").toInt(), 0);
}

TEST_F(Optometria, CopiedAndTypedValuesRunTheirFieldRules) {
  QString error;
  // The optometry warnings are switched off for the first half, so that an empty message list
  // there speaks for the field rules alone.
  ASSERT_TRUE(dmData->Config().Escribir("CFG_MENSAJES_OPT", 0, &error)) << error.toStdString();
  auto* f = Nueva();
  TeclearDeUnaVez(Edit(f, "OPT_OD_CILINDRO_AUTO"), "-1");
  // Typing a cylinder of -1 alone fills the missing parts of the reading with 0: axis 0 and sphere
  // 0. The transposition below starts from these values.
  EXPECT_EQ(Campo(f, "OPT_OD_EJE_AUTO").toInt(), 0);  // the reading is completed
  EXPECT_EQ(Real(Campo(f, "OPT_OD_LEJOS_AUTO")), 0.0);
  // The reading has a cylinder by now, the prescription does not; the button depends on the
  // prescription and stays off until the copy.
  EXPECT_FALSE(f->btnFormaGraduacion->isEnabled());
  Clic(f->btnAutoAPrescripcion);
  EXPECT_EQ(Real(Campo(f, "OPT_OD_CILINDRO")), -1.0);
  // The copied cylinder ran its rule: the transposition is offered.
  EXPECT_TRUE(f->btnFormaGraduacion->isEnabled());
  EXPECT_EQ(f->btnFormaGraduacion->text(), "Forma Transpuesta");
  // Sphere 0, cylinder -1 and axis 0 turn into the same lens written the other way: the sphere
  // takes in the cylinder (0 - 1 = -1), the cylinder changes sign (1) and the axis turns by 90.
  Clic(f->btnFormaGraduacion);
  EXPECT_EQ(Campo(f, "OPT_OD_EJE").toInt(), 90);
  EXPECT_EQ(Real(Campo(f, "OPT_OD_LEJOS")), -1.0);
  EXPECT_EQ(Real(Campo(f, "OPT_OD_CILINDRO")), 1.0);
  EXPECT_EQ(f->btnFormaGraduacion->text(), "Forma Regular");
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();

  // A value off the quarter is warned about and kept.
  TeclearDeUnaVez(Edit(f, "OPT_OI_LEJOS"), "1.30");
  ASSERT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  EXPECT_EQ(r.Mensajes()[0].texto, AvisoMultiploCuarto());
  EXPECT_EQ(Real(Campo(f, "OPT_OI_LEJOS")), 1.3);

  // With the optometry warnings on, the far sphere 1 D away from the reading warns.
  ASSERT_TRUE(dmData->Config().Escribir("CFG_MENSAJES_OPT", 1, &error)) << error.toStdString();
  // The reading's far sphere is 0 and the prescription becomes -1.5, so the two are 1.5 apart,
  // past the 1 D that triggers the warning.
  TeclearDeUnaVez(Edit(f, "OPT_OD_LEJOS"), "-1.5");
  ASSERT_EQ(r.Mensajes().size(), 2u) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(r.Mensajes()[1].texto.contains("miopización")) << r.Mensajes()[1].texto.toStdString();
  Guardar(f);
  EXPECT_EQ(Valor("SELECT OPT_OI_LEJOS FROM CL_OPTOMETRIAS WHERE ID = ?", {f->Clave()}).toDouble(), 1.3);
}

TEST_F(Optometria, SphereFirstWhenTheSettingsSaySo) {
  // 0 puts the axis first and the sphere last, 1 the sphere first and the axis last, with the
  // cylinder in the middle both times. The setting is read when a card is built, so each value
  // gets its own card.
  for (int formato : {0, 1}) {
    QString error;
    ASSERT_TRUE(dmData->Config().Escribir("CFG_FORMATO_ESF_CIL_EJE", formato, &error)) << error.toStdString();
    auto* f = Nueva();
    for (const char* ojo : {"OD", "OI"})
      for (const QString& pre : {QString("OPT_%1_"), QString("OPT_SUBJ_%1_"), QString("OPT_LENSO_%1_")}) {
        const QString p = pre.arg(ojo);
        // The prescription calls its sphere column LEJOS, while the OPT_SUBJ_ and OPT_LENSO_
        // blocks call it ESFERA; the axis and the cylinder have the same ending in all three.
        QWidget* esfera = Edit(f, p.startsWith("OPT_SUBJ") || p.startsWith("OPT_LENSO") ? p + "ESFERA" : p + "LEJOS");
        QWidget* eje = Edit(f, p + "EJE");
        auto* l = qobject_cast<QGridLayout*>(esfera->parentWidget()->layout());
        int r, ce, cj, s1, s2;
        // The position in the grid layout is compared instead of pixels, so the check does not
        // depend on the window having been laid out.
        l->getItemPosition(l->indexOf(esfera), &r, &ce, &s1, &s2);
        l->getItemPosition(l->indexOf(eje), &r, &cj, &s1, &s2);
        EXPECT_EQ(ce < cj, formato == 1) << p.toStdString();
        // Tab order: the first of the row leads to the cylinder, the cylinder to the last.
        QWidget* primero = formato == 1 ? esfera : eje;
        QWidget* ultimo = formato == 1 ? eje : esfera;
        QWidget* cilindro = Edit(f, p + "CILINDRO");
        EXPECT_EQ(primero->nextInFocusChain(), cilindro) << p.toStdString();
        EXPECT_EQ(cilindro->nextInFocusChain(), ultimo) << p.toStdString();
      }
    f->CerrarConfirmando(false, false);
    Liberados();
  }
}

}  // namespace

namespace {

// The comments page: what is typed into the editor, bold included, is stored as RTF with the
// examination and comes back when it is opened again; the tab is highlighted then.
TEST_F(Optometria, CommentsAreTypedIntoTheEditorAndSavedAsRichText) {
  auto* f = Nueva();
  f->pgcOptometria->setCurrentIndex(10);
  auto* ed = f->findChild<TframEditor*>("frEditor");
  ASSERT_NE(ed, nullptr);
  QApplication::setActiveWindow(f->window());
  ed->Editor()->setFocus();
  QTest::keyClicks(ed->Editor(), "Control en ");
  auto* barra = ed->findChild<QToolBar*>("SpeedBar1");
  ASSERT_NE(barra, nullptr);
  // The action's own toolbar button is fetched so that the mouse click goes through it, as a
  // user's would, rather than triggering the action directly.
  QWidget* negrita = barra->widgetForAction(ed->findChild<QAction*>("btnNegrita"));
  ASSERT_NE(negrita, nullptr);
  // Switched on between the two pieces of typing: "Control en " stays normal and "seis meses" is
  // bold.
  QTest::mouseClick(negrita, Qt::LeftButton);
  QTest::keyClicks(ed->Editor(), "seis meses");
  Guardar(f);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  const qint64 id = f->Clave();
  f->Cerrar();
  Liberados();

  const QByteArray rtf = Valor("SELECT OPT_OBSERVACIONES FROM CL_OPTOMETRIAS WHERE ID = ?", {id}).toByteArray();
  ASSERT_TRUE(Rtf::EsRtf(rtf)) << rtf.left(60).toStdString();
  QTextDocument doc;
  ASSERT_TRUE(Rtf::Leer(rtf, doc, nullptr));
  EXPECT_EQ(doc.toPlainText(), "Control en seis meses");
  QTextCursor c(&doc);
  // charFormat describes the character before the cursor. Two places past the start of "seis" is
  // well inside the bold part, and position 3 below is inside "Control", so neither check sits on
  // the border between the two formats.
  c.setPosition(doc.toPlainText().indexOf("seis") + 2);
  EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
  c.setPosition(3);
  EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);

  auto* g = TfrmClientes_Optometria::CreateOptometria(nullptr, id, nullptr, nullptr);
  EXPECT_EQ(g->findChild<TframEditor*>("frEditor")->Editor()->toPlainText(), "Control en seis meses");
  EXPECT_EQ(g->pgcOptometria->tabBar()->tabTextColor(10), QColor(Qt::red));  // "Comentarios"
}

}  // namespace

// The retinoscopy window: the meridians give the result at once; its save takes the result over
// as the prescription (and the prescription's rules run), its exit or Escape leaves the
// prescription as it was. The result is stored with the examination either way.
TEST_F(Optometria, RetinoscopyWindowSaveTakesTheResultOverAndCancelLeavesThePrescription) {
  QString error;
  // The warnings are off because this test expects an empty message list while the prescription's
  // rules run.
  ASSERT_TRUE(dmData->Config().Escribir("CFG_MENSAJES_OPT", 0, &error)) << error.toStdString();
  enum class Salida { Guardar, Salir, Escape };
  struct Caso {
    Salida salida;
    const char *odH, *odEjeH, *odV, *odEjeV;  // right eye; the left eye stays empty
    double esfera, cilindro;
    int eje;
  };
  // The larger of the two powers is the sphere, the smaller minus the larger is the cylinder, and
  // the axis is that of the larger. 1 at 180 with -0.5 at 90 gives 1, -1.5, 180; -2 at 10 with -1
  // at 100 gives -1, -1, 100. Equal powers give cylinder 0 and take the vertical axis, 90.
  const Caso casos[] = {
      {Salida::Guardar, "1", "180", "-0.5", "90", 1.0, -1.5, 180},
      {Salida::Guardar, "0.75", "0", "0.75", "90", 0.75, 0.0, 90},
      {Salida::Salir, "1", "180", "-0.5", "90", 1.0, -1.5, 180},
      {Salida::Escape, "-2", "10", "-1", "100", -1.0, -1.0, 100},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.odH) + " " + c.odV + " salida " + std::to_string(int(c.salida)));
    auto* f = Nueva();
    Teclear(Edit(f, "OPT_OD_LEJOS"), "2");
    // The left eye gets a full prescription but no meridians, which shows what happens to it when
    // the result is taken over: its 3, -0.5 and 45 are all replaced by 0.
    Teclear(Edit(f, "OPT_OI_LEJOS"), "3");
    Teclear(Edit(f, "OPT_OI_EJE"), "45");
    Teclear(Edit(f, "OPT_OI_CILINDRO"), "-0.5");
    Teclear(Edit(f, "OPT_OD_POTENCIA_H"), c.odH);
    Teclear(Edit(f, "OPT_OD_EJE_H"), c.odEjeH);
    Teclear(Edit(f, "OPT_OD_POTENCIA_V"), c.odV);
    Teclear(Edit(f, "OPT_OD_EJE_V"), c.odEjeV);
    // The window's texts are copied out while it is open, because the checks on them run after it
    // has closed.
    QStringList mostrado;
    bool visto = false;
    // Registered before the click that opens the window, since the handler runs inside that click.
    // It shows the dialog itself, works its buttons and returns the dialog's result to the code
    // that opened it.
    r.AlDialogo([&](QDialog* d) {
      visto = true;
      d->show();
      auto* v = d->findChild<TfrmClientes_V_Retinoscopia*>();
      EXPECT_NE(v, nullptr);
      if (!v) return int(QDialog::Rejected);
      EXPECT_EQ(d->windowTitle(), "Calculo Retinoscopia");
      EXPECT_TRUE(v->btnNou->isHidden());
      EXPECT_TRUE(v->btnBorrar->isHidden());
      EXPECT_TRUE(v->btnPrimer->isHidden());
      // This order fixes what the list holds: the right eye's axis comes first, so mostrado[0]
      // further down is compared with the expected axis.
      for (auto* e : {v->txtOD_EJE, v->txtOD_CILINDRO, v->txtOD_LEJOS, v->txtOI_EJE, v->txtOI_CILINDRO, v->txtOI_LEJOS}) {
        EXPECT_TRUE(e->isReadOnly());
        mostrado << e->text();
      }
      if (c.salida == Salida::Guardar) QTest::mouseClick(v->btnGuardar, Qt::LeftButton);
      else if (c.salida == Salida::Salir) QTest::mouseClick(v->btnSortir, Qt::LeftButton);
      else QTest::keyClick(v, Qt::Key_Escape);
      return d->result();
    });
    Clic(f->btnRefraccion);
    EXPECT_TRUE(visto);
    ASSERT_EQ(mostrado.size(), 6);
    EXPECT_EQ(mostrado[0].toInt(), c.eje);
    EXPECT_EQ(Real(Campo(f, "OPT_OD_LEJOS_RETINO")), c.esfera);
    EXPECT_EQ(Real(Campo(f, "OPT_OD_CILINDRO_RETINO")), c.cilindro);
    EXPECT_EQ(Campo(f, "OPT_OD_EJE_RETINO").toInt(), c.eje);
    EXPECT_EQ(Real(Campo(f, "OPT_OI_LEJOS_RETINO")), 0.0);  // empty meridians count as 0
    EXPECT_EQ(Campo(f, "OPT_OI_EJE_RETINO").toInt(), 0);
    const bool tomada = c.salida == Salida::Guardar;
    EXPECT_EQ(Real(Campo(f, "OPT_OD_LEJOS")), tomada ? c.esfera : 2.0);
    // No right cylinder was typed, so on the two ways out that leave the prescription alone it is
    // still empty and reads as 0.
    EXPECT_EQ(Real(Campo(f, "OPT_OD_CILINDRO")), tomada ? c.cilindro : 0.0);
    EXPECT_EQ(Campo(f, "OPT_OD_EJE").toInt(), tomada ? c.eje : 0);
    EXPECT_EQ(Real(Campo(f, "OPT_OI_LEJOS")), tomada ? 0.0 : 3.0);
    EXPECT_EQ(Campo(f, "OPT_OI_EJE").toInt(), tomada ? 0 : 45);
    EXPECT_TRUE(f->isVisible());  // the examination stays open, nothing asked
    EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
    Guardar(f);
    const qint64 id = f->Clave();
    // The result is in the row for all three ways out; what depends on the way out is the
    // prescription, checked next.
    EXPECT_EQ(Valor("SELECT OPT_OD_LEJOS_RETINO FROM CL_OPTOMETRIAS WHERE ID = ?", {id}).toDouble(), c.esfera);
    EXPECT_EQ(Valor("SELECT OPT_OD_LEJOS FROM CL_OPTOMETRIAS WHERE ID = ?", {id}).toDouble(), tomada ? c.esfera : 2.0);
    EXPECT_EQ(Valor("SELECT OPT_OI_CILINDRO FROM CL_OPTOMETRIAS WHERE ID = ?", {id}).toDouble(), tomada ? 0.0 : -0.5);
    f->CerrarConfirmando(false, false);
    Liberados();
  }
}

// The sale of glasses: the examination is saved, handed to a sale or a quotation by the settings
// row (sale type 1, the customer, the examination, no keratometry, the matching list), and the
// card closes. The sales document is a recording stand-in in its service slot.
class VentaGafas : public Optometria {
 protected:
  // One recorded call of a service slot. venta tells which slot was used, and refresca whether a
  // save callback came with the call.
  struct Llamada {
    bool venta;
    int tipo;
    QVariant cliente;
    TClientDataSet* navegacion;
    int optometria, queratometria;
    bool refresca;
  };
  void SetUp() override {
    Optometria::SetUp();
    auto grabar = [this](bool venta) {
      return [this, venta](QWidget*, int tipo, const QVariant& cliente, std::function<void()> alGuardar,
                           TClientDataSet* nav, int opt, int que) -> QWidget* {
        llamadas.push_back({venta, tipo, cliente, nav, opt, que, bool(alGuardar)});
        // Runs the callback at once, as if the document had been saved, so that refrescadas shows
        // which list the card asked to refresh.
        if (alGuardar) alGuardar();
        return nullptr;
      };
    };
    Ventas::Servicios().CreateVenta = grabar(true);
    Ventas::Servicios().CreatePresupuesto = grabar(false);
  }
  void TearDown() override {
    // The slots are global and their lambdas hold this fixture's pointer, so they are emptied
    // before the fixture goes away.
    Ventas::Servicios().CreateVenta = nullptr;
    Ventas::Servicios().CreatePresupuesto = nullptr;
    Optometria::TearDown();
  }
  // As the customer card opens it: with its lists and the hand-off.
  TfrmClientes_Optometria* Abrir(qint64 id, bool conGanchos = true) {
    auto* f = TfrmClientes_Optometria::CreateOptometria(nullptr, id, nullptr, nullptr);
    if (conGanchos) {
      // The hand-off offers both lists, each with its own refresh; the settings row decides which
      // one is used, and refrescadas records the choice.
      f->AlVenderGafas = [this, f](qint64 opt) {
        AbrirVentaGafas(f, f->IdCliente, opt, {&ventas, [this] { refrescadas << "ventas"; }},
                        {&presupuestos, [this] { refrescadas << "presupuestos"; }});
      };
      f->AlCalcularDistancias = [this] { ++distancias; };
    }
    return f;
  }
  // Saves an examination and then moves it by dias days from today through SQL, because a new card
  // is dated today. The card is closed first, so what is opened later is read from the changed
  // row.
  qint64 Guardada(int dias) {
    auto* f = Nueva();
    Teclear(Edit(f, "OPT_OD_LEJOS"), "1");
    Guardar(f);
    const qint64 id = f->Clave();
    f->CerrarConfirmando(false, false);
    Liberados();
    s.bd.Ejecutar("UPDATE CL_OPTOMETRIAS SET OPT_FECHA = ? WHERE ID = ?",
                  {QDateTime(QDate::currentDate().addDays(dias), QTime(0, 0)), id});
    return id;
  }
  // The texts shown since message `n`.
  QStringList Desde(size_t n) const { return r.Textos().mid(int(n)); }
  std::vector<Llamada> llamadas;
  QStringList refrescadas;
  int distancias = 0;
  TClientDataSet ventas, presupuestos;
};

TEST_F(VentaGafas, HandsTheSavedExaminationToASaleOrAQuotationAndCloses) {
  const qint64 id = Guardada(0);
  for (int alta : {1, 0}) {
    SCOPED_TRACE(alta);
    llamadas.clear();
    refrescadas.clear();
    QString error;
    ASSERT_TRUE(dmData->Config().Escribir("CFG_VTA_OPTOMETRIA_ALTA_VENTA", alta, &error)) << error.toStdString();
    // The button closes and deletes the card, so it is held in a QPointer, which turns null on
    // deletion; a plain pointer could not be asked afterwards whether the card is gone.
    QPointer<TfrmClientes_Optometria> f = Abrir(id);
    Teclear(Edit(f, "OPT_OD_LEJOS"), "1.5");  // pending: saved first, after the question
    // Messages pile up over the rounds of the loop, so the count is taken here and the later check
    // looks at what came after it.
    const size_t antes = r.Mensajes().size();
    r.Respuestas({Respuesta::Si});
    Clic(f->btnVentaGafas);
    Liberados();
    EXPECT_EQ(Desde(antes), QStringList{"¿ Desea guardar los cambios ?"});
    EXPECT_EQ(Valor("SELECT OPT_OD_LEJOS FROM CL_OPTOMETRIAS WHERE ID = ?", {id}).toDouble(), 1.5);
    ASSERT_EQ(llamadas.size(), 1u);
    const Llamada& l = llamadas[0];
    EXPECT_EQ(l.venta, alta == 1);
    EXPECT_EQ(l.tipo, 1);
    EXPECT_EQ(l.cliente.toLongLong(), kCliente);
    EXPECT_EQ(l.optometria, id);
    EXPECT_EQ(l.queratometria, -1);
    EXPECT_EQ(l.navegacion, alta == 1 ? &ventas : &presupuestos);
    EXPECT_EQ(refrescadas, QStringList{alta == 1 ? "ventas" : "presupuestos"});
    EXPECT_TRUE(f.isNull());  // closed
    // Puts the sphere back to 1. Otherwise the second round would type the 1.5 that is already
    // stored, and neither the save question nor the stored value would prove anything.
    s.bd.Ejecutar("UPDATE CL_OPTOMETRIAS SET OPT_OD_LEJOS = 1 WHERE ID = ?", {id});
  }
}

TEST_F(VentaGafas, AskedWhenALaterExaminationExistsAndDeclinedOrUnsavedHandsNothing) {
  // Days of this examination against the other one of today, the answers given → handed over.
  struct Caso {
    int dias;
    std::vector<Respuesta> respuestas;
    bool preguntaUltima, entregada;
  };
  const Caso casos[] = {
      {-30, {Respuesta::No}, true, false},
      {-30, {Respuesta::Si}, true, true},
      {0, {}, false, true},  // the same day is no later
  };
  const QString pregunta = "Esta no es la última Optometría.\n¿ Está seguro que desea hacer una Venta con estos datos ?";
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.dias);
    llamadas.clear();
    // The examination under test comes first and a second one is dated today. At -30 days a later
    // one exists and the question comes up; at 0 both share the date and it does not.
    const qint64 id = Guardada(c.dias);
    Guardada(0);
    QPointer<TfrmClientes_Optometria> f = Abrir(id);
    const size_t antes = r.Mensajes().size();
    for (Respuesta a : c.respuestas) r.Respuestas({a});
    Clic(f->btnVentaGafas);
    Liberados();
    EXPECT_EQ(Desde(antes), c.preguntaUltima ? QStringList{pregunta} : QStringList{});
    EXPECT_EQ(llamadas.size(), c.entregada ? 1u : 0u);
    // The card closes when the examination is handed over and stays open when the user declines,
    // so the pointer is null in exactly the handed-over cases.
    EXPECT_EQ(f.isNull(), c.entregada);
    if (f) f->CerrarConfirmando(false, false);
    Liberados();
  }
  // Declining to save hands nothing over and keeps the card and what was typed.
  llamadas.clear();
  const qint64 id = Guardada(0);
  QPointer<TfrmClientes_Optometria> f = Abrir(id);
  Teclear(Edit(f, "OPT_OD_LEJOS"), "2");
  r.Respuestas({Respuesta::No});
  Clic(f->btnVentaGafas);
  EXPECT_TRUE(llamadas.empty());
  ASSERT_FALSE(f.isNull());
  EXPECT_EQ(Real(Campo(f, "OPT_OD_LEJOS")), 2.0);
}

TEST_F(VentaGafas, WithoutTheCustomerCardsHooksTheButtonsSaveOnly) {
  const qint64 id = Guardada(0);
  // Opened without the customer card's callbacks. The click still saves the pending change after
  // its question, but with nobody to hand the examination to, no sale starts and the card stays
  // open.
  QPointer<TfrmClientes_Optometria> f = Abrir(id, false);
  Teclear(Edit(f, "OPT_OD_LEJOS"), "3");
  r.Respuestas({Respuesta::Si});
  Clic(f->btnVentaGafas);
  Liberados();
  EXPECT_EQ(Valor("SELECT OPT_OD_LEJOS FROM CL_OPTOMETRIAS WHERE ID = ?", {id}).toDouble(), 3.0);
  EXPECT_TRUE(llamadas.empty());
  ASSERT_FALSE(f.isNull());  // the sale button does nothing more
  EXPECT_EQ(f->btnEspejoElectronico->toolTip(), "Espejo Electrónico");
  EXPECT_EQ(f->btnVentaGafas->toolTip(), "Realizar Venta de Gafas");
  // The distance button saves and closes the card, with or without the photo window.
  Teclear(Edit(f, "OPT_OD_LEJOS"), "3.5");
  r.Respuestas({Respuesta::Si});
  Clic(f->btnEspejoElectronico);
  Liberados();
  EXPECT_EQ(Valor("SELECT OPT_OD_LEJOS FROM CL_OPTOMETRIAS WHERE ID = ?", {id}).toDouble(), 3.5);
  EXPECT_TRUE(f.isNull());
  EXPECT_EQ(distancias, 0);
  // The same button with the callback in place: nothing is pending, so no answer is queued, and
  // the callback runs once before the card is gone.
  QPointer<TfrmClientes_Optometria> g = Abrir(id);
  Clic(g->btnEspejoElectronico);
  Liberados();
  EXPECT_EQ(distancias, 1);
  EXPECT_TRUE(g.isNull());
}

// Each diagnosis box of the visual-therapy page carries its clinical picture as its hint, one
// line per sign; the vertical phoria has none.
TEST_F(Optometria, DiagnosisBoxesCarryTheirClinicalPicture) {
  auto* f = Nueva();
  const std::pair<const char*, std::pair<const char*, const char*>> esperadas[] = {
      {"OPT_TV_AA_INSUFICIENCIA", {"INSUFICIENCIA ACOMODATIVA", "Tratamiento : 1º Adición en VP; 2º TV"}},
      {"OPT_TV_AA_EXCESO", {"EXCESO ACOMODATIVO", "Tratamiento: 1º TV"}},
      {"OPT_TV_AA_INFLEXIBILIDAD", {"INFLEXIBILIDAD ACOMODATIVA", "Tratamiento: 1º TV"}},
      {"OPT_TV_VG_EXCESO_DIVER", {"EXCESO DE DIVERGENCIA", "Tratamiento: 1º TV; 2º a veces adiciones - en VL"}},
      {"OPT_TV_VG_INSUF_CONVER", {"INSUFICIENCIA DE CONVERGENCIA", "Tratamiento: 1º TV. 2º Prismas BN en V.p."}},
      {"OPT_TV_VG_INSUF_DIVER", {"INSUFICIENCIA DE DIVERGENCIA", "Tratamiento: 1º Prismas BT en VL, 2º TV."}},
      {"OPT_TV_VG_EXCESO_CONVER", {"EXCESO CONVERGENCIA", "Tratamiento: 1º Adición + en VP, 2º TV"}},
      {"OPT_TV_VG_ENDOFORIA_BASICA", {"ENDOFORIA BASICA", "Tratamiento: 1º TV. y/o adición + en VP; 2º Prismas BT"}},
      {"OPT_TV_VG_EXOFORIA_BASICA", {"EXOFORIA BÁSICA", "Tratamiento: 1º TV; 2º Prismas BN. En ocasiones Ad -"}},
  };
  for (const auto& [columna, lineas] : esperadas) {
    SCOPED_TRACE(columna);
    QWidget* c = f->Control(columna);
    ASSERT_NE(c, nullptr);
    const QStringList hint = c->toolTip().split('\n');
    // At least six lines, so a title and a treatment with nothing between them would not pass; the
    // loop then pins just the first and the last line.
    ASSERT_GT(hint.size(), 5);
    EXPECT_EQ(hint.first(), QString::fromUtf8(lineas.first));
    EXPECT_EQ(hint.last(), QString::fromUtf8(lineas.second));
  }
  // One hint is compared in full, which also fixes the order of the signs and the line breaks
  // between them.
  EXPECT_EQ(f->Control("OPT_TV_VG_INSUF_DIVER")->toolTip(),
            "INSUFICIENCIA DE DIVERGENCIA\nAC/A bajo\nEndoforia mayor en L que en VP (que puede ser orto)\n"
            "VFN reducido en VL, incluso invertida\nPuede haber endotropía intermitente en VL (cuando se rompe fusión)\n"
            "DF en VL endo\nTratamiento: 1º Prismas BT en VL, 2º TV.");
  EXPECT_TRUE(f->Control("OPT_TV_AV_FORIA_VERTICAL")->toolTip().isEmpty());
}

// "Documentación": disabled without the manual beside the program; with it, opened through the
// desktop's handler once the user agrees.
TEST_F(Optometria, VisualTherapyManualOpensAfterConfirmationAndIsDisabledWithoutIt) {
  const QString manual = Plataforma::CarpetaPrograma() + "Terapia_Visual.pdf";
  // A copy left by an earlier run would enable the button and spoil the check without the manual.
  QFile::remove(manual);
  auto* sin = Nueva();
  EXPECT_FALSE(sin->btnDocumentacion->isEnabled());
  sin->CerrarConfirmando(false, false);
  Liberados();

  QFile fichero(manual);
  ASSERT_TRUE(fichero.open(QIODevice::WriteOnly));
  fichero.write("%PDF-1.4\n");
  fichero.close();
  // Deletes the file in its destructor, so it also goes when an ASSERT below leaves the test
  // early.
  struct TBorrar {
    QString f;
    ~TBorrar() { QFile::remove(f); }
  } borrar{manual};
  // In place before the first click, so an agreed opening is recorded here instead of starting a
  // PDF viewer.
  TAbridor abridor;
  auto* f = Nueva();
  // The button sits on this page, and Clic refuses a widget that is not on the page shown.
  f->pgcOptometria->setCurrentWidget(f->findChild<QWidget*>("tabTerapiaVisual"));
  ASSERT_TRUE(f->btnDocumentacion->isEnabled());
  r.Respuestas({Respuesta::No});
  Clic(f->btnDocumentacion);
  EXPECT_TRUE(abridor.abiertos.isEmpty());
  r.Respuestas({Respuesta::Si});
  Clic(f->btnDocumentacion);
  ASSERT_EQ(abridor.abiertos.size(), 1);
  EXPECT_EQ(abridor.abiertos[0].toLocalFile(), manual);
  EXPECT_EQ(r.Textos(), QStringList({"¿Desea abrir el manual de ayuda?", "¿Desea abrir el manual de ayuda?"}));
}

#include "test_Clientes_Optometria_BD.moc"

namespace {

// From the customer card: a new customer is saved first, "Añadir nueva Optometría" opens the
// examination of that customer, its save shows it in the card's list, and the list's double
// click opens it again.
TEST_F(Optometria, TheCustomerCardOpensItsExaminationsAndListsThem) {
  auto* c = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
  Teclear(c->txtNombre, "Lluc");
  Teclear(c->txtApellidos, "Ferrer");
  // Queued before the button is pressed: the card is new and unsaved, and the examination needs a
  // customer row to refer to.
  r.Respuestas({Respuesta::Si});  // the new customer is saved first
  auto* nuevo = c->findChild<QPushButton*>("btnNuevaOptometria");
  ASSERT_NE(nuevo, nullptr);
  ASSERT_TRUE(nuevo->isEnabled());
  QTest::mouseClick(nuevo, Qt::LeftButton);
  const qint64 cliente = c->Clave();
  ASSERT_EQ(Valor("SELECT COUNT(*) FROM CL_CLIENTES WHERE ID = ?", {cliente}).toInt(), 1);
  TfrmClientes_Optometria* o = nullptr;
  // The examination opens as a window of its own and the button hands back no pointer, so it is
  // looked for among the top-level widgets.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmClientes_Optometria*>(w)) o = x;
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->IdCliente, cliente);
  auto* motivo = o->findChild<QPlainTextEdit*>("memOPT_ANAMNESIS_MOTIVO");
  motivo->setFocus();
  Pulsar(motivo, "Revisión anual");
  Guardar(o);
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("¿ Desea guardar los cambios ?")}) << "only the save-first question";
  const qint64 examen = o->Clave();
  EXPECT_EQ(Valor("SELECT OPT_CLI_ID FROM CL_OPTOMETRIAS WHERE ID = ?", {examen}).toLongLong(), cliente);
  o->Cerrar();
  // Carries out the pending deletion of the closed window now, so that the search further down
  // does not come across it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  ASSERT_EQ(c->cdsOptometrias->RecordCount(), 1) << "the list is read again after the save";
  TGridDatos* g = c->grdOptometrias;
  ASSERT_NE(g, nullptr);
  g->SeleccionarFila(0);
  // Here the selected row is opened with Return on the grid's view.
  QTest::keyClick(g->Vista(), Qt::Key_Return);
  TfrmClientes_Optometria* otra = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmClientes_Optometria*>(w); x && x->isVisible()) otra = x;
  ASSERT_NE(otra, nullptr);
  EXPECT_EQ(otra->Clave(), examen);
  otra->Cerrar();
  c->CerrarConfirmando(false, false);
}

}  // namespace
