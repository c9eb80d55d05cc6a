// A mailing's recipients window driven by mouse and keys from the card's "Clientes": the four
// filters, flags ticked in the grid and saved (the card's counts and costs following), a close
// answered "No", an exclusion, a second workstation's flags kept, the customer card, the printout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "customers/Ventanas_Clientes.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Grid.h"
#include "marketing/ventanas/Mailings.h"
#include "marketing/ventanas/Mailings_Clientes.h"
#include "marketing/ventanas/Ventanas_Marketing.h"
#include "report/Preview.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Key of the single mailing the fixture creates. The inserts, the card opening and the query in
// Flags() share it, so they all look at the same recipients.
constexpr qint64 kMailing = 4601;

// Each test starts with the recipients window already open, reached as a user reaches it: the card
// is opened on the mailing and its btnClientes is clicked. Tests then act on v and check both the
// database, through Flags(), and the totals on the card behind it.
class MailingsClientes : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion in SetUp makes gtest skip the test body, so the tests can use card and v
    // without checking them again.
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    // Listed by surname: Alba, Boix, Costa, Duran.
    struct C { qint64 id; const char* nombre; const char* apellidos; int respuesta, venta, devuelto; };
    // Inserted out of surname order, so a grid that merely followed insertion would show Dora
    // first. The flags give two sales (Ana, Dora), one return (Bruno) and no replies, the starting
    // figures the tests count from.
    const C clientes[] = {{7203, "Dora", "Duran", 0, 1, 0},
                          {7201, "Bruno", "Boix", 0, 0, 1},
                          {7200, "Ana", "Alba", 0, 1, 0},
                          {7202, "Carla", "Costa", 0, 0, 0}};
    // The unit cost of 1.50 with four recipients gives the 6,00 € total expected on the card.
    s.bd.Ejecutar("INSERT INTO MA_MAILINGS (MAI_ID, MAI_EMP_ID, MAI_MTI_ID, MAI_DESCRIPCION, MAI_FECHA, MAI_COSTE_UNITARIO, "
                  "MAI_IMPRESO) VALUES (?, ?, 1, 'Primavera', CURRENT_DATE, 1.50, 1)", {kMailing, optica});
    for (const C& c : clientes) {
      s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_POBLACION) VALUES (?, ?, ?, ?, 'Lugo')",
                    {c.id, optica, QString::fromLatin1(c.nombre), QString::fromLatin1(c.apellidos)});
      s.bd.Ejecutar("INSERT INTO CL_MAILINGS (MCL_MAI_ID, MCL_CLI_ID, MCL_RESPUESTA, MCL_VENTA, MCL_DEVUELTO) VALUES (?, ?, ?, ?, ?)",
                    {kMailing, c.id, c.respuesta, c.venta, c.devuelto});
    }
    // The rows are in place before the session starts and the card opens, so the card's first load
    // already finds them.
    ASSERT_TRUE(s.Iniciar());
    // No MDI area is offered to the cards. The searches below rely on this, since they look for
    // the windows among the top-level widgets.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasClientes();
    RegistrarVentanasMarketing();
    card = qobject_cast<TfrmMailings*>(AbrirFicha("TfrmMailings", {nullptr, kMailing, {}, {}, nullptr}));
    ASSERT_NE(card, nullptr);
    card->show();
    QApplication::processEvents();
    Clic(card->btnClientes);
    // The click hands back no pointer, so the window it opened is looked up by class among the
    // visible top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c = qobject_cast<TfrmMailings_Clientes*>(w); c && c->isVisible()) v = c;
    // If no window appeared, the texts collected by r are printed, which shows a message that may
    // have come up in its place.
    ASSERT_NE(v, nullptr) << r.Textos().join('|').toStdString();
    // Marcar() clicks by coordinates and sends its key to the focus widget, so the window needs a
    // workable size and must be the active one.
    v->resize(900, 500);
    QApplication::setActiveWindow(v);
    QApplication::processEvents();
  }
  // Windows must be gone before the fixture's members are destroyed, because the session s ends
  // with them.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<TfrxPreview*>(w)) w->close();
    }
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Without a running event loop, processEvents() does not carry out deleteLater(), so the
    // pending deletions are delivered explicitly here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
  }
  // A failed ASSERT inside this helper only leaves the helper and the calling test goes on. Events
  // are processed after the click so that its effects are visible to the next check.
  static void Clic(QWidget* w) {
    ASSERT_ALCANZABLE(w);
    QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
  }
  // The names the grid shows, in its order.
  QStringList Nombres() {
    QStringList n;
    TModeloGrid* m = v->grdClientes->Modelo();
    const int c = v->grdClientes->Columna("CLI_NOMBRE_COMPLETO");
    // Only the first word of the full name is kept: "Ana Alba" becomes "Ana". The rows come from
    // the model, so those scrolled out of view are included.
    for (int i = 0; i < m->rowCount(); ++i) n << m->data(m->index(i, c)).toString().section(' ', 0, 0);
    return n;
  }
  // Clicks a row's flag cell and ticks it with the space bar, as a person does.
  void Marcar(int fila, const char* campo) {
    // The helper toggles the flag rather than setting it, so the tests call it on flags that start
    // at 0. It also leaves the row current, which the exclusion and customer card tests depend on.
    QTreeView* t = v->grdClientes->Vista();
    const QModelIndex i = v->grdClientes->Modelo()->index(fila, v->grdClientes->Columna(campo));
    // visualRect() is not valid for a cell that is not laid out, for instance in a hidden column,
    // and a click at its centre would land elsewhere.
    const QRect r = t->visualRect(i);
    ASSERT_TRUE(r.isValid()) << campo;
    ASSERT_ALCANZABLE(t);
    const QVariant antes = v->grdClientes->Modelo()->data(i, Qt::CheckStateRole);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
    ASSERT_EQ(t->currentIndex(), i);
    // The click alone may already have toggled the box. Pressing space regardless would then
    // toggle it back, so the key is sent only when the state is still the old one.
    if (v->grdClientes->Modelo()->data(i, Qt::CheckStateRole) == antes) {
      // The key goes to whichever widget has the focus, as real typing would, which may be a cell
      // editor instead of the tree. The tree is the fallback when nothing has focus.
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : t, Qt::Key_Space);
      QApplication::processEvents();
    }
    ASSERT_NE(v->grdClientes->Modelo()->data(i, Qt::CheckStateRole), antes);
  }
  // Reads the stored rows, not the grid, so a test can tell a pending tick from a saved one. Each
  // recipient is shown as name, then reply, sale and return digits: "Bruno:001" is returned only.
  // The subquery sorts by surname before LIST joins the pieces.
  QString Flags() {
    return s.bd.Valor("SELECT LIST(F, ' ') FROM (SELECT C.CLI_NOMBRE || ':' || M.MCL_RESPUESTA || M.MCL_VENTA || M.MCL_DEVUELTO AS F "
                      "FROM CL_MAILINGS M JOIN CL_CLIENTES C ON C.ID = M.MCL_CLI_ID WHERE M.MCL_MAI_ID = ? ORDER BY C.CLI_APELLIDOS)",
                      {kMailing}).toString();
  }

  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
  TfrmMailings* card = nullptr;
  // Neither this nor card is owned here. TearDown closes the windows, and v must not be used once
  // a test has let its window be deleted.
  TfrmMailings_Clientes* v = nullptr;
};

TEST_F(MailingsClientes, TheFilterButtonsShowTheirRecipientsOneAtATime) {
  EXPECT_EQ(v->windowTitle(), QStringLiteral("Clientes del Mailing: Primavera"));
  EXPECT_TRUE(v->btnVerTodos->isChecked());
  EXPECT_EQ(Nombres(), (QStringList{"Ana", "Bruno", "Carla", "Dora"}));
  EXPECT_EQ(v->grdClientes->TextoPie("CLI_NOMBRE_COMPLETO"), QStringLiteral("nº Clientes 4"));
  struct Caso { QToolButton* boton; QStringList nombres; };
  const Caso casos[] = {{v->btnConVenta, {"Ana", "Dora"}},
                        {v->btnDevueltos, {"Bruno"}},
                        {v->btnConRespuesta, {}},
                        {v->btnVerTodos, {"Ana", "Bruno", "Carla", "Dora"}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.boton->text().toStdString());
    Clic(c.boton);
    EXPECT_TRUE(c.boton->isChecked());
    // The four buttons act as one group: pressing one must release the other three.
    for (QToolButton* b : {v->btnVerTodos, v->btnConRespuesta, v->btnConVenta, v->btnDevueltos}) {
      if (b != c.boton) { EXPECT_FALSE(b->isChecked()) << b->text().toStdString(); }
    }
    EXPECT_EQ(Nombres(), c.nombres);
  }
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(MailingsClientes, RepliesTickedAndSavedAreWrittenAndTheCardsCostsFollow) {
  EXPECT_EQ(card->txtNumRespuestas->text(), QStringLiteral("0"));
  EXPECT_EQ(card->txtCosteEfectivo->text(), QStringLiteral("6,00 €"));  // 1,50 × 4, nobody replied
  Marcar(0, "MCL_RESPUESTA");
  EXPECT_TRUE(v->windowTitle().endsWith(QStringLiteral(" (Modificando)"))) << v->windowTitle().toStdString();
  // Row 2 is Carla. Ticking her moves off Ana's row, and the Flags() check that follows shows that
  // changing rows writes nothing.
  Marcar(2, "MCL_RESPUESTA");
  EXPECT_EQ(Flags(), QStringLiteral("Ana:010 Bruno:001 Carla:000 Dora:010")) << "nothing written before the save";
  Clic(v->btnGuardar);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  // Ana goes from 010 to 110: her reply is added and her earlier sale is kept.
  EXPECT_EQ(Flags(), QStringLiteral("Ana:110 Bruno:001 Carla:100 Dora:010"));
  EXPECT_EQ(v->windowTitle(), QStringLiteral("Clientes del Mailing: Primavera"));
  // The card was never reopened, so saving in this window must have refreshed it.
  EXPECT_EQ(card->txtNumRespuestas->text(), QStringLiteral("2"));
  EXPECT_EQ(card->txtCosteTotal->text(), QStringLiteral("6,00 €"));
  EXPECT_EQ(card->txtCosteEfectivo->text(), QStringLiteral("3,00 €"));  // 1,50 × 4 / 2
}

TEST_F(MailingsClientes, ClosingWithTicksAnsweredNoLeavesTheDatabaseAsItWas) {
  const QString antes = Flags();
  Marcar(1, "MCL_VENTA");
  Marcar(3, "MCL_DEVUELTO");
  // The answer is queued before the click, because the question is asked and answered while the
  // click is being handled.
  r.Respuestas({Respuesta::No});
  // QPointer turns null when the window is deleted, so it can still be tested afterwards, when v
  // could be dangling.
  QPointer<TfrmMailings_Clientes> ventana(v);
  Clic(v->btnSortir);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(r.Textos().size(), 1);
  EXPECT_EQ(r.Textos().front(), QStringLiteral("¿ Desea guardar los cambios ?"));
  // Closing may delete the window or only hide it, and both are accepted.
  EXPECT_TRUE(ventana.isNull() || !ventana->isVisible());
  EXPECT_EQ(Flags(), antes);
  // Still the fixture's two sales, Ana and Dora. Bruno's discarded tick never reached the card.
  EXPECT_EQ(card->txtNumVentas->text(), QStringLiteral("2"));
}

TEST_F(MailingsClientes, ExcludingARecipientWritesTheTicksFirstAndTheCardRecounts) {
  Marcar(0, "MCL_RESPUESTA");  // Ana replied
  // Onto Bruno's row, then "Excluir Cliente".
  Marcar(1, "MCL_VENTA");
  // Answering "No" leaves everything as it was: Bruno stays, and the two pending ticks are not
  // written either.
  r.Respuestas({Respuesta::No});
  Clic(v->btnExcluir);
  EXPECT_EQ(r.Textos().last(), QStringLiteral("¿ Desea excluir este Cliente del Mailing ?"));
  EXPECT_EQ(Flags(), QStringLiteral("Ana:010 Bruno:001 Carla:000 Dora:010"));
  r.Respuestas({Respuesta::Si});
  Clic(v->btnExcluir);
  // One question per click, two in all. The pending ticks are saved without a question of their
  // own.
  EXPECT_EQ(r.Textos().size(), 2) << r.Textos().join('|').toStdString();
  // Ana's reply is stored although btnGuardar was never pressed, and Bruno's row has gone along
  // with his tick.
  EXPECT_EQ(Flags(), QStringLiteral("Ana:110 Carla:000 Dora:010"));
  EXPECT_EQ(Nombres(), (QStringList{"Ana", "Carla", "Dora"}));
  EXPECT_EQ(card->txtNumClientes->text(), QStringLiteral("3"));
  EXPECT_EQ(card->txtNumRespuestas->text(), QStringLiteral("1"));
  EXPECT_EQ(card->txtCosteTotal->text(), QStringLiteral("4,50 €"));
}

TEST_F(MailingsClientes, AnotherWorkstationsFlagsMeanwhileAreKept) {
  Marcar(0, "MCL_RESPUESTA");  // Ana replied, here
  // Meanwhile at another workstation: Ana's letter came back, Carla bought.
  s.bd.Ejecutar("UPDATE CL_MAILINGS SET MCL_DEVUELTO = 1 WHERE MCL_CLI_ID = 7200");
  s.bd.Ejecutar("UPDATE CL_MAILINGS SET MCL_VENTA = 1 WHERE MCL_CLI_ID = 7202");
  Clic(v->btnGuardar);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  // Ana's digits come from three places: the reply ticked here, the sale from the fixture, the
  // return from the other workstation. Carla was not touched here, and writing back her stale grid
  // values would have turned 010 into 000.
  EXPECT_EQ(Flags(), QStringLiteral("Ana:111 Bruno:001 Carla:010 Dora:010"));
  // Ana, Carla and Dora: the card counts the stored rows, so the other workstation's sale is
  // included.
  EXPECT_EQ(card->txtNumVentas->text(), QStringLiteral("3"));
}

TEST_F(MailingsClientes, VerClienteOpensTheRecipientsCustomerCard) {
  Marcar(2, "MCL_RESPUESTA");  // onto Carla's row
  Clic(v->btnVerCliente);
  TfrmFicha* cliente = nullptr;
  // The mailing card and the recipients window are cards too, so they are left out of the search
  // for the new one.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TfrmFicha*>(w); f && f->isVisible() && f != v && f != card) cliente = f;
  ASSERT_NE(cliente, nullptr) << r.Textos().join('|').toStdString();
  // 7202 is Carla's customer key, which differs from her row number in the grid.
  EXPECT_EQ(cliente->Clave(), 7202);
}

TEST_F(MailingsClientes, ThePrintoutListsTheFilteredRecipients) {
  Clic(v->btnConVenta);
  Clic(v->btnImprimir);
  TfrxPreview* p = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrxPreview*>(w); x && x->isVisible()) p = x;
  ASSERT_NE(p, nullptr) << r.Textos().join('|').toStdString();
  // The text checks read page 0 alone, so the report must fit on one page for the absence checks
  // to mean anything.
  ASSERT_EQ(p->Informe().NumPaginas(), 1);
  const QString texto = p->Informe().Textos(0).join('\n');
  // The footer must count the two filtered recipients, not the mailing's four.
  for (const char* t : {"Clientes del Mailing", "Primavera", "Ana Alba", "Dora Duran", "nº Clientes 2"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
  for (const char* t : {"Bruno", "Carla"}) EXPECT_FALSE(texto.contains(QString::fromUtf8(t))) << t;
  EXPECT_EQ(Nombres(), (QStringList{"Ana", "Dora"})) << "the window keeps its filter";
}

}  // namespace
