// The colour-vision test driven like a person: the plates in the order of their number with
// their GIF pictures and options, each answer stored at once and counted into the examination
// card, a changed answer counted again, stored answers shown without storing them again, a
// failing procedure, a new examination saved first and a database without plates.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "customers/Clientes_V_Opt_Ishihara.h"
#include "customers/Clientes_V_Optometria.h"
#include "customers/Clientes_V_Optometria_Reglas.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"

// The overload sits in the namespace of QString, so googletest finds it by argument-dependent
// lookup and a failed comparison prints readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kOptometria = 50;

// A plate picture that cannot be opened fails the test through EXPECT, yet the function still
// returns, then with an empty array. LAMINAS_PRUEBA is joined to the file name by literal
// concatenation, so it must be defined as a string literal.
QByteArray Lamina(int n) {
  QFile f(QStringLiteral(LAMINAS_PRUEBA "/lamina_%1.gif").arg(n));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << n;
  return f.readAll();
}

void Clic(QAbstractButton* b) {
  // An ASSERT in a helper leaves only the helper. When the button cannot be reached, the test that
  // called goes on and its own checks fail afterwards.
  ASSERT_ALCANZABLE(b);
  QTest::mouseClick(b, Qt::LeftButton);
  QApplication::processEvents();
}

// A click on the option with that text in a list.
void Responder(QListWidget* l, const QString& texto) {
  ASSERT_ALCANZABLE(l);
  // The whole text must match and exactly one item may carry it, so on plate 3 a search for "2"
  // would not settle for "29".
  const auto items = l->findItems(texto, Qt::MatchExactly);
  ASSERT_EQ(items.size(), 1) << texto.toStdString();
  // A list view takes its mouse events through its viewport, and visualItemRect gives coordinates
  // of that viewport. Sending the click to the list itself would miss the item.
  QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(items[0]).center());
  QApplication::processEvents();
}

QStringList Opciones(const QListWidget* l) {
  QStringList t;
  for (int i = 0; i < l->count(); ++i) t << l->item(i)->text();
  return t;
}

// Fixture with customer 101, one examination and three plates. The tests open the window through
// the examination card or straight from CreateIshihara, and compare what it shows with the rows in
// CL_OPT_ISHIHARA.
class Ishihara : public TClientesPrueba {
 protected:
  void SetUp() override {
    TClientesPrueba::SetUp();
    Cliente(101, "Pere", "Roca");
    s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA) VALUES (?, ?, 101, '2026-11-20')",
                  {kOptometria, optica});
    // Keys apart from the numbers: the plates come in the order of their number.
    Placa(30, 1, "Todos leen 12.", 1, {"12", "", "Nada", "", ""});
    // Keys and numbers run in different orders: key 30 is plate 1, key 10 plate 2 and key 20 plate
    // 3. Sorting by key would put plate 2 first, and the answers below are looked up by key, not
    // by number.
    Placa(10, 2, "Normal 8, rojo-verde 3.", 2, {"8", "3", "Nada", "", ""});
    Placa(20, 3, "Normal 29, rojo-verde 70.", 3, {"29", "70", "", "", "Nada"});
  }
  // Stores one plate. The list must hold five options, as all five are read by index, and gif only
  // picks the picture file, so several plates can share one picture.
  void Placa(qint64 id, int numero, const char* texto, int gif, const QStringList& opciones) {
    s.bd.Ejecutar("INSERT INTO AX_ISHIHARA (ISI_ID, ISI_NUMERO, ISI_TEXTO, ISI_IMAGEN, ISI_OPCION_1, ISI_OPCION_2, "
                  "ISI_OPCION_3, ISI_OPCION_4, ISI_OPCION_5) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {id, numero, QString::fromUtf8(texto), Lamina(gif), opciones[0], opciones[1], opciones[2], opciones[3],
                   opciones[4]});
  }
  // The examination card on "Pruebas Sensoriales", its "Test ISHIHARA" clicked.
  TfrmClientes_V_Opt_Ishihara* Test(TfrmClientes_Optometria* c) {
    c->resize(1500, 900);
    QApplication::setActiveWindow(c);
    QTabBar* t = c->pgcOptometria->tabBar();
    // The tab is clicked at the centre of its rectangle, with the enum value used as the tab's
    // index. The order of the tabs must therefore agree with TPaginaOptometria.
    QTest::mouseClick(t, Qt::LeftButton, {}, t->tabRect(int(TPaginaOptometria::Sensoriales)).center());
    Clic(c->btnTestIshihara);
    // The click returns nothing, so the window is looked for among the visible top-level widgets.
    // A null result means that no test window opened, which the test of a new examination expects
    // after a No.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmClientes_V_Opt_Ishihara*>(w); f && f->isVisible()) return f;
    return nullptr;
  }
  // The stored answers of a plate, right and left eye ("-": not asked, "no": no row).
  QStringList Respuesta(qint64 isi) {
    const char* donde = " FROM CL_OPT_ISHIHARA WHERE OIS_OPT_ID = ? AND OIS_ISI_ID = ?";
    // The row is counted first, because a missing row and a row with a null answer must read
    // differently: "no" for the first, "-" for the single eye not asked in the second.
    if (Valor(QStringLiteral("SELECT COUNT(*)") + donde, {kOptometria, isi}).toInt() == 0) return {"no"};
    const auto t = [](const QVariant& v) { return v.isNull() ? QStringLiteral("-") : v.toString(); };
    return {t(Valor(QStringLiteral("SELECT OIS_OD_OPCION") + donde, {kOptometria, isi})),
            t(Valor(QStringLiteral("SELECT OIS_OI_OPCION") + donde, {kOptometria, isi}))};
  }
  // Reads the card's dataset and not the table, so totals that were counted but not yet saved can
  // be checked.
  static QString Total(TfrmClientes_Optometria* c, const char* campo) { return c->cdsDatos->FieldByName(campo)->AsString(); }
};

TEST_F(Ishihara, PlatesComeInTheirOrderWithPictureOptionsAndDescription) {
  auto* c = TfrmClientes_Optometria::CreateOptometria(nullptr, kOptometria, nullptr, nullptr);
  auto* t = Test(c);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->windowTitle(), "Test ISHIHARA");
  EXPECT_EQ(t->lblNumero->text(), QString::fromUtf8("Lámina nº 1"));
  ASSERT_FALSE(t->ImagenLamina().isNull());
  EXPECT_EQ(t->ImagenLamina().size(), QSize(12, 12));
  // One pixel tells the pictures apart: (1, 0) is red on plate 1 and green on plate 2, which shows
  // that the picture changes with the plate.
  EXPECT_EQ(t->ImagenLamina().pixelColor(1, 0), QColor(220, 60, 40));
  EXPECT_EQ(Opciones(t->lstOD), (QStringList{"12", "Nada"}));  // empty options left out
  EXPECT_FALSE(t->lstOD->isVisible());
  EXPECT_FALSE(t->memTexto->isVisible());
  // Description and answer lists exclude each other: this click shows the text while the left list
  // stays hidden, and btnResultado then hides the text and shows the lists.
  Clic(t->btnDescripcion);
  EXPECT_TRUE(t->memTexto->isVisible());
  EXPECT_EQ(t->memTexto->toPlainText(), "Todos leen 12.");
  EXPECT_FALSE(t->lstOI->isVisible());
  Clic(t->btnResultado);
  EXPECT_FALSE(t->memTexto->isVisible());
  EXPECT_TRUE(t->lstOI->isVisible());
  Clic(t->btnSeguent);
  EXPECT_EQ(t->lblNumero->text(), QString::fromUtf8("Lámina nº 2"));
  EXPECT_EQ(t->ImagenLamina().pixelColor(1, 0), QColor(40, 160, 60));
  EXPECT_FALSE(t->lstOD->isVisible());  // hidden again on every plate
  Clic(t->btnUltim);
  EXPECT_EQ(t->lblNumero->text(), QString::fromUtf8("Lámina nº 3"));
  EXPECT_EQ(Opciones(t->lstOD), (QStringList{"29", "70", "Nada"}));
  // The options keep their numbers: "Nada" is option 5 here.
  Clic(t->btnResultado);
  Responder(t->lstOD, "Nada");
  // Plate 3 has options 1, 2 and 5 filled, so "Nada" is the third row of the list but is stored as
  // 5. Storing the row position would give 3.
  EXPECT_EQ(Respuesta(20), (QStringList{"5", "-"}));
  // isHidden asks about the button's own state. A negative isVisible would also hold if only a
  // parent were hidden.
  for (QToolButton* b : {t->btnNou, t->btnGuardar, t->btnBorrar}) EXPECT_TRUE(b->isHidden());
  Clic(t->btnDescripcionTest);
  TfrmClientes_V_Opt_IshiharaDescripcion* d = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmClientes_V_Opt_IshiharaDescripcion*>(w); x && x->isVisible()) d = x;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Descripción Test Ishihara"));
  EXPECT_TRUE(d->memGenetica->isReadOnly());
}

TEST_F(Ishihara, AnswersAreStoredAtOnceAndCountedIntoTheExamination) {
  auto* c = TfrmClientes_Optometria::CreateOptometria(nullptr, kOptometria, nullptr, nullptr);
  auto* t = Test(c);
  ASSERT_NE(t, nullptr);
  Clic(t->btnResultado);
  Responder(t->lstOD, "12");  // plate 1, right eye only, right answer
  EXPECT_EQ(Respuesta(30), (QStringList{"1", "-"}));
  EXPECT_EQ(Total(c, "OPT_VC_TEST_OD"), "1");
  EXPECT_EQ(Total(c, "OPT_VC_FALLOS_OD"), "0");
  EXPECT_EQ(Total(c, "OPT_VC_TEST_OI"), "0");
  EXPECT_EQ(Total(c, "OPT_VC_FALLOS_OI"), "0");
  // The recount has put the card's dataset in edit mode: the answer is already in the database,
  // while the totals wait for the card's own save.
  EXPECT_TRUE(c->cdsDatos->Editing());
  Clic(t->btnSeguent);
  Clic(t->btnResultado);
  Responder(t->lstOD, "3");   // wrong with the right eye
  Responder(t->lstOI, "8");   // right with the left one, the right eye's answer kept
  EXPECT_EQ(Respuesta(10), (QStringList{"2", "1"}));
  EXPECT_EQ(Total(c, "OPT_VC_TEST_OD"), "2");
  EXPECT_EQ(Total(c, "OPT_VC_FALLOS_OD"), "1");
  EXPECT_EQ(Total(c, "OPT_VC_TEST_OI"), "1");
  EXPECT_EQ(Total(c, "OPT_VC_FALLOS_OI"), "0");
  // Totals are counted afresh from the stored answers, not added up. Going from "3" to "8" on
  // plate 2 takes the failures from 1 back to 0 and leaves the plates tested at 2.
  Responder(t->lstOD, "8");   // the wrong answer changed to the right one
  EXPECT_EQ(Respuesta(10), (QStringList{"1", "1"}));
  EXPECT_EQ(Total(c, "OPT_VC_FALLOS_OD"), "0");
  EXPECT_EQ(Total(c, "OPT_VC_TEST_OD"), "2");
  // The card shows the totals and its save writes them.
  auto* caja = c->findChild<QLineEdit*>("txtOPT_VC_TEST_OD");
  ASSERT_NE(caja, nullptr);
  EXPECT_EQ(caja->text(), "2");
  ASSERT_TRUE(c->Guardar(false));
  // The left eye answered only plate 2, so 1 is the figure that must reach the table after the
  // save.
  EXPECT_EQ(Valor("SELECT OPT_VC_TEST_OI FROM CL_OPTOMETRIAS WHERE ID = ?", {kOptometria}).toInt(), 1);
}

TEST_F(Ishihara, SevenFailuresColourTheCountRedSixGreen) {
  // Seven more plates, numbers 4 to 10 with keys 104 to 110, all with "2" as their second option.
  // Any option other than the first counts as a failure, so "2" fails on each of them.
  for (int n = 4; n <= 10; ++n) Placa(100 + n, n, "Normal 5, rojo-verde 2.", 1, {"5", "2", "", "", ""});
  auto* c = TfrmClientes_Optometria::CreateOptometria(nullptr, kOptometria, nullptr, nullptr);
  auto* t = Test(c);
  ASSERT_NE(t, nullptr);
  auto* caja = c->findChild<QLineEdit*>("txtOPT_VC_FALLOS_OD");
  ASSERT_NE(caja, nullptr);
  Clic(t->btnUltim);
  for (int i = 0; i < 6; ++i) {  // plates 10 down to 5
    // Needed on every round, since moving to another plate hides the lists and a hidden list
    // cannot be clicked.
    Clic(t->btnResultado);
    Responder(t->lstOD, "2");
    Clic(t->btnAnterior);
  }
  EXPECT_EQ(Total(c, "OPT_VC_FALLOS_OD"), "6");
  // Six and seven are tested on both sides of the limit: the sixth failure leaves the box green,
  // the seventh on plate 4 turns it red.
  EXPECT_EQ(caja->palette().color(QPalette::Base), QColor(128, 255, 128));
  ASSERT_EQ(t->lblNumero->text(), QString::fromUtf8("Lámina nº 4"));
  Clic(t->btnResultado);
  Responder(t->lstOD, "2");
  EXPECT_EQ(Total(c, "OPT_VC_FALLOS_OD"), "7");
  EXPECT_EQ(caja->palette().color(QPalette::Base), QColor(255, 128, 128));
}

TEST_F(Ishihara, MovingBackShowsTheStoredAnswersWithoutStoringThemAgain) {
  int llamadas = 0;
  // Opened without a card. The callback, which would make the card recount, only counts its calls
  // here, one for each answer stored.
  auto* t = TfrmClientes_V_Opt_Ishihara::CreateIshihara(nullptr, kOptometria, [&] { ++llamadas; });
  ASSERT_NE(t, nullptr);
  Clic(t->btnResultado);
  Responder(t->lstOD, "Nada");
  Responder(t->lstOI, "12");
  ASSERT_EQ(llamadas, 2);
  Clic(t->btnSeguent);
  EXPECT_EQ(t->lstOD->currentRow(), -1);  // nothing answered on plate 2
  // A change made behind the window's back shows that the answers are read, not stored again.
  s.bd.Ejecutar("UPDATE CL_OPT_ISHIHARA SET OIS_OI_OPCION = 3 WHERE OIS_ISI_ID = 30");
  Clic(t->btnAnterior);
  // Going back selects the stored options in the lists, and that selection must not pass for an
  // answer. If it did, the callback would have been called more than twice.
  EXPECT_EQ(llamadas, 2);
  Clic(t->btnResultado);
  ASSERT_NE(t->lstOD->currentItem(), nullptr);
  EXPECT_EQ(t->lstOD->currentItem()->text(), "Nada");
  ASSERT_NE(t->lstOI->currentItem(), nullptr);
  EXPECT_EQ(t->lstOI->currentItem()->text(), "Nada");  // option 3
  // The right eye keeps its 3 and the left one has the 3 written by the UPDATE. A window that
  // stored its old selection again would have put option 1 back.
  EXPECT_EQ(Respuesta(30), (QStringList{"3", "3"}));
}

TEST_F(Ishihara, AFailingProcedureShowsItsErrorAndCountsNothing) {
  int llamadas = 0;
  auto* t = TfrmClientes_V_Opt_Ishihara::CreateIshihara(nullptr, kOptometria, [&] { ++llamadas; });
  ASSERT_NE(t, nullptr);
  // The procedure keeps its parameters but now raises the exception at once, so the window's call
  // still fits and fails inside the database.
  s.bd.Definir("ALTER PROCEDURE OIS_ISHIHARA_Resultado (OPT_ID BIGINT, ISI_ID BIGINT, OD SMALLINT, OI SMALLINT, "
               "OPCION INTEGER) AS BEGIN EXCEPTION CL_OPCION_ISHIHARA; END");
  Clic(t->btnResultado);
  Responder(t->lstOD, "12");
  QApplication::processEvents();
  EXPECT_EQ(llamadas, 0);
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Error);
  EXPECT_TRUE(r.Mensajes()[0].texto.contains(QString::fromUtf8("debe ser una de sus opciones"))) << r.Mensajes()[0].texto.toStdString();
  EXPECT_EQ(t->lstOD->currentRow(), -1);  // the list shows what is stored: nothing
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_OPT_ISHIHARA").toInt(), 0);
}

TEST_F(Ishihara, AnErrorOfTheRecountIsShown) {
  // The callback throws after the answer has been stored. The window must show the message and may
  // not undo the row, as the last check reads option 1 for the right eye.
  auto* t = TfrmClientes_V_Opt_Ishihara::CreateIshihara(nullptr, kOptometria, [] { throw EMensajeUsuario("Recuento fallido"); });
  Clic(t->btnResultado);
  Responder(t->lstOD, "12");
  EXPECT_TRUE(r.Contiene("Recuento fallido")) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Respuesta(30), (QStringList{"1", "-"}));  // the answer itself stays stored
}

TEST_F(Ishihara, ANewExaminationIsSavedBeforeTheTest) {
  // A new examination is made by the employee in session.
  s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (9201, ?, 'Pau', 'Prueba', 0)",
                {optica});
  // The employees are held in a dataset already read, so the inserted row is unknown to the
  // program until the refresh.
  dmData->cdsEmpleados->Refresh();
  IdEmpleado = 9201;
  // The employee in session is a global, and the destructor resets it even when an ASSERT leaves
  // the test early.
  struct TRestaurar {
    ~TRestaurar() { IdEmpleado = 0; }
  } restaurar;
  auto* c = TfrmClientes_Optometria::CreateNuevaOptometria(nullptr, 101, nullptr, nullptr);
  const qint64 id = c->Clave();
  r.Respuestas({Respuesta::No});
  EXPECT_EQ(Test(c), nullptr) << r.Textos().join("|").toStdString();  // No: no test
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("¿ Desea guardar los cambios ?")});
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_OPTOMETRIAS WHERE ID = ?", {id}).toInt(), 0);
  r.Respuestas({Respuesta::Si});
  // The card is still on the right tab from the first attempt, so the button alone is clicked.
  // This time the queued answer is Si and the save goes ahead.
  Clic(c->btnTestIshihara);
  TfrmClientes_V_Opt_Ishihara* t = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TfrmClientes_V_Opt_Ishihara*>(w); f && f->isVisible()) t = f;
  ASSERT_NE(t, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_EQ(t->IdOptometria, c->Clave());
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_OPTOMETRIAS WHERE ID = ?", {c->Clave()}).toInt(), 1);
  Clic(t->btnResultado);
  Responder(t->lstOI, "Nada");
  EXPECT_EQ(Valor("SELECT OIS_OI_OPCION FROM CL_OPT_ISHIHARA WHERE OIS_OPT_ID = ?", {c->Clave()}).toInt(), 3);
  // "Nada" is option 3 of plate 1 and so a failure of the left eye.
  EXPECT_EQ(Total(c, "OPT_VC_FALLOS_OI"), "1");
  // The answers go with their examination.
  s.bd.Ejecutar("DELETE FROM CL_OPTOMETRIAS WHERE ID = ?", {c->Clave()});
  // No other examination has answers here, so a count over the whole table shows that the delete
  // took them along.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_OPT_ISHIHARA").toInt(), 0);
}

TEST_F(Ishihara, WithoutPlatesTheWindowSaysSo) {
  s.bd.Ejecutar("DELETE FROM AX_ISHIHARA");
  auto* t = TfrmClientes_V_Opt_Ishihara::CreateIshihara(nullptr, kOptometria, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->lblNumero->text(), QString::fromUtf8("No hay láminas del Test ISHIHARA en la base de datos"));
  EXPECT_FALSE(t->btnResultado->isEnabled());
  EXPECT_FALSE(t->btnSeguent->isEnabled());
}

// Checks the counting alone, without window or database. Each pair is the right and left answer to
// one plate: null is not asked, 1 is right, any other number is a failure.
TEST(IshiharaRecuento, PlatesAndFailuresPerEye) {
  struct Caso {
    std::vector<TRespuestaIshihara> respuestas;
    int testOD, fallosOD, testOI, fallosOI;
  };
  const QVariant nulo;
  // In the third case the right eye has 2 and 1, which makes two plates and one failure, and the
  // left has 1 and 5, again two and one. The pair of nulls in the last case adds nothing to either
  // eye.
  const Caso casos[] = {
      {{}, 0, 0, 0, 0},
      {{{1, nulo}}, 1, 0, 0, 0},
      {{{2, nulo}, {1, 1}, {nulo, 5}}, 2, 1, 2, 1},
      {{{3, 4}, {5, 2}, {1, 1}, {nulo, nulo}}, 3, 2, 3, 2},
  };
  for (const Caso& c : casos) {
    const TRecuentoIshihara r = ContarIshihara(c.respuestas);
    EXPECT_EQ(r.testOD, c.testOD);
    EXPECT_EQ(r.fallosOD, c.fallosOD);
    EXPECT_EQ(r.testOI, c.testOI);
    EXPECT_EQ(r.fallosOI, c.fallosOI);
  }
}

}  // namespace
