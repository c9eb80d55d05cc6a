// The supplier list and card driven like a person: a supplier typed and saved, the list's name
// filters (quotes and wildcards taken literally), the brand groups' captions, a brand associated
// twice, the discounts of an area handed to exactly the matching brands and products, the
// delivery notes and the monthly sales as shown, contacts and addresses, and the merge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QSettings>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Temporal.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "purchasing/Compras_Albaran.h"
#include "purchasing/Proveedores.h"
#include "purchasing/Proveedores_Gestion.h"
#include "purchasing/Ventanas_Compras.h"
#include "report/Preview.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// Readable failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) { *os << '"' << t.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Keys of the two suppliers that SetUp stores. The merge tests also write them out as plain
// numbers, in the expected "Monturas Norte(901)" and "Lentes Sur(900)" and in the IN (900, 901)
// count, so changing a key here means changing those texts as well.
constexpr qint64 kSur = 900, kNorte = 901;

// Key by key, letters beyond ASCII too (QTest's own text clicks only know ASCII).
void Teclear(QWidget* w, const QString& texto) {
  // The loop walks UTF-16 units, which is enough for the accented letters used here. An "Ó" goes
  // through sendKeyEvent with Qt::Key_unknown, because what the edit inserts is the event's text
  // and not its key code.
  for (QChar c : texto) {
    if (c.unicode() < 128)
      QTest::keyClick(w, char(c.unicode()));
    else
      QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// Fixture shared by the tests: a database session with two stored suppliers, one with PRV_CRIS and
// one with PRV_MONT set, scripted answers to the program's questions, and helpers that work the
// widgets with keys and mouse. Expectations are read either from the grids and labels as shown or
// straight from the database, so a test can tell a wrong display from a wrong save.
class Proveedores : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body, yet TearDown still runs. That is why the previous
  // locale is stored before the first ASSERT: TearDown can then put the right one back.
  void SetUp() override {
    // Has to come before the code under test creates its settings, since the path counts only for
    // QSettings objects made afterwards. Where the platform honours it, settings go to the
    // temporary folder and not to the user's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    previo_ = QLocale();
    // The tests type decimals with a comma ("5,5") and expect them shown so ("24,75"). Under
    // another default locale those texts would no longer match.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS) "
                  "VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL', 1)", {kSur});
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT) "
                  "VALUES (?, 0, 'Monturas Norte', 'Monturas Norte SA', 1)", {kNorte});
    ASSERT_TRUE(s.Iniciar());
    RegistrarVentanasCompras();
    modulo_ = std::make_unique<TdmTMP>(nullptr);  // the delivery note's working copies
    // With no MDI area to hand out, cards and lists are looked for among the application's
    // top-level windows, both in TearDown and in the tests that find a window opened by a button.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    // Closes whatever cards and lists the test left open, including those left by an ASSERT that
    // returned early, so that the next test does not find a stale window when it searches the
    // top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
      if (auto* g = qobject_cast<TfrmGestion*>(w)) g->Cerrar();
    }
    // No event loop is running that would carry out deferred deletions, so they are flushed by
    // hand. It is done before the data module goes and the locale changes back, so windows waiting
    // to be deleted do not outlive them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    modulo_.reset();
    QLocale::setDefault(previo_);
  }
  // Opens the card of a stored supplier and makes it the active window, which the key and focus
  // handling of the tests depends on. The caller does not delete it: TearDown closes the cards
  // still open.
  TfrmProveedor* Abrir(qint64 id) {
    auto* f = TfrmFicha::CreateConId<TfrmProveedor>(nullptr, id);
    QApplication::setActiveWindow(f);
    return f;
  }
  // Replaces the text of an edit as a person would, with End, Backspace until it is empty, and
  // then the new text. The edit must accept Backspace, since the loop ends only when the text is
  // gone. An empty text simply leaves the edit cleared, and focus stays in it, so nothing tied to
  // leaving the field has run yet.
  static void Teclas(QLineEdit* e, const QString& texto) {
    QApplication::setActiveWindow(e->window());
    e->setFocus();
    QTest::keyClick(e, Qt::Key_End);
    while (!e->text().isEmpty()) QTest::keyClick(e, Qt::Key_Backspace);
    Teclear(e, texto);
  }
  // Types and leaves the edit, as Tab does.
  static void TeclasYSalir(QLineEdit* e, const QString& texto) {
    Teclas(e, texto);
    // Moving the focus away is what sets off the checks made on leaving a field, such as filling
    // the legal name or warning of a short account.
    QTest::keyClick(e, Qt::Key_Tab);
    QApplication::processEvents();
  }
  static void Pulsar(QAbstractButton* b) {
    // The button is checked to be reachable before the click, so a hidden or covered one should
    // fail here and not pass as a click that did nothing.
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  static void MostrarPagina(QTabWidget* t, QWidget* pagina) {
    t->setCurrentWidget(pagina);
    QApplication::processEvents();
  }
  // Picks an entry of a combo box with the keyboard, as a person types in it.
  static void Elegir(QComboBox* c, const QString& texto) {
    QApplication::setActiveWindow(c->window());
    c->setFocus();
    // The entry is looked up by its shown text and then reached with arrow keys, one entry a key,
    // so the combo box also passes through the entries between. From entry 0 to entry 3 takes
    // three Downs, and the second loop then has nothing to do.
    const int i = c->findText(texto);
    // A missing entry fails the test but returns from this helper only. The caller goes on with
    // the old selection, so later mismatches may just be consequences of this one.
    ASSERT_GE(i, 0) << texto.toStdString();
    while (c->currentIndex() < i) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > i) QTest::keyClick(c, Qt::Key_Up);
    QApplication::processEvents();
  }
  // Reads the cell in the model's default display role, so the result is the text the user sees,
  // "24,75" for an amount, and not the stored number. The column is found by field name, which
  // keeps the tests independent of the column order.
  static QString Celda(TGridDatos* g, int fila, const char* campo) {
    auto* m = g->Modelo();
    return m->data(m->index(fila, g->Columna(QString::fromLatin1(campo)))).toString();
  }
  // Texts come in the model's row order. Comparing the list directly therefore checks the sorting
  // too; a test that does not care about the order has to sort both sides first.
  static QStringList Columna(TGridDatos* g, const char* campo) {
    QStringList out;
    for (int i = 0; i < g->Modelo()->rowCount(); ++i) out << Celda(g, i, campo);
    return out;
  }
  // Into the grid's cell, key by key: the first key opens the cell's editor.
  static void TeclearCelda(TGridDatos* g, int fila, const char* campo, const QString& texto) {
    QApplication::setActiveWindow(g->window());
    g->Vista()->setFocus();
    g->Vista()->setCurrentIndex(g->Modelo()->index(fila, g->Columna(QString::fromLatin1(campo))));
    QApplication::processEvents();
    // The focus widget is asked for again at each key because it changes on the way: the first key
    // goes to the view, and the editor it opens takes the rest. Sending them all to the view would
    // not fill the editor.
    for (QChar c : texto) Teclear(QApplication::focusWidget() ? QApplication::focusWidget() : g->Vista(), QString(c));
    // Return goes to the open editor and commits the value. The rounds of event processing after
    // it let queued work finish, including events posted while an earlier round ran.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : g->Vista(), Qt::Key_Return);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // Asks the database directly and not the card's data, so an expectation built on it proves that
  // the value was stored.
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }
  int Cuenta(const QString& sql, const QVariantList& v = {}) { return Valor(sql, v).toInt(); }

  // The order of these members matters, as they are destroyed from last to first: the working-copy
  // module goes before the session, the session before the responder, and the temporary settings
  // folder goes last.
  QTemporaryDir ajustes_;
  QLocale previo_;
  TRespondedorPrueba r;
  TSesionPrueba s;
  std::unique_ptr<TdmTMP> modulo_;
};

TEST_F(Proveedores, ATypedSupplierIsSavedAndReadBackAndTheTradeNameFillsTheLegalNameOnce) {
  auto* f = TfrmFicha::CreateNueva<TfrmProveedor>(nullptr);
  QApplication::setActiveWindow(f);
  EXPECT_EQ(f->txtURLPassword->echoMode(), QLineEdit::Password);
  // The first name has an accented letter and the second a quote as well as the first, so both the
  // typing and the saving are tried with characters that a badly built SQL text would break on.
  TeclasYSalir(f->txtNombreComercial, "Ópticas O'Neill");
  EXPECT_EQ(f->txtRazonSocial->text(), "Ópticas O'Neill") << "the empty legal name takes the trade name";
  TeclasYSalir(f->txtRazonSocial, "O'Neill e Hijos SL");
  // The trade name is changed again once the legal name has its own text. This separates "fill
  // when empty" from "copy each time", which the first step alone could not tell apart.
  TeclasYSalir(f->txtNombreComercial, "O'Neill");
  EXPECT_EQ(f->txtRazonSocial->text(), "O'Neill e Hijos SL") << "a legal name already there stays";
  TeclasYSalir(f->txtCIF, "B12345678");
  // Twelve digits, the length for which no warning appears. The check for an empty message list
  // further down depends on it.
  TeclasYSalir(f->txtCuentaContable, "400000000123");
  TeclasYSalir(f->txtURLPassword, "s3creta");
  TeclasYSalir(f->txtEMail, "pedidos@oneill.es");
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  Pulsar(f->btnGuardar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  // The card was opened without a stored row, so a key above zero shows that saving gave it one.
  // The same key is then used to read the row and to reopen the card.
  const qint64 id = f->Clave();
  ASSERT_GT(id, 0);
  QSqlQuery q = s.bd.Ejecutar("SELECT PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CIF, PRV_CUENTA_CONTABLE, PRV_URL_PASSWORD, "
                              "PRV_E_MAIL, PRV_ACREEDOR, PRV_OCULTO, PRV_FECHA_ALTA FROM PR_PROVEEDORES WHERE ID = ?", {id});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), "O'Neill");
  EXPECT_EQ(q.value(1).toString(), "O'Neill e Hijos SL");
  EXPECT_EQ(q.value(2).toString(), "B12345678");
  EXPECT_EQ(q.value(3).toString(), "400000000123");
  EXPECT_EQ(q.value(4).toString(), "s3creta");
  EXPECT_EQ(q.value(5).toString(), "pedidos@oneill.es");
  EXPECT_EQ(q.value(6).toInt(), 0);
  EXPECT_EQ(q.value(7).toInt(), 0);
  EXPECT_EQ(q.value(8).toDate(), QDate::currentDate());
  f->CerrarConfirmando(false, false);

  // A second card opened on the saved key shows that the values come back from the database and
  // are not left over from the card that typed them.
  auto* g = Abrir(id);
  EXPECT_EQ(g->txtNombreComercial->text(), "O'Neill");
  EXPECT_EQ(g->txtRazonSocial->text(), "O'Neill e Hijos SL");
  EXPECT_EQ(g->txtURLPassword->echoMode(), QLineEdit::Password);
  // The documents' supplier pickers show the data module's list: it holds no password.
  EXPECT_EQ(dmData->Lookup("cdsProveedores")->FindField("PRV_URL_PASSWORD"), nullptr);
}

TEST_F(Proveedores, TheCardRefusesAMissingNameAndOnlyWarnsOfAShortAccount) {
  struct Caso {
    const char* comercial;
    const char* razon;
    const char* aviso;
  };
  // One required name is blank in each case, with the exact message that Guardar must give for it.
  const Caso casos[] = {
      {"", "Razón", "Debe especificar el Nombre Comercial"},
      {"Comercial", "", "Debe especificar la Razón Social"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.aviso);
    auto* f = Abrir(kNorte);
    // The trade name is typed first and the legal name last. Leaving the trade name fills an empty
    // legal name, so in the reverse order the second case would have its blank legal name filled
    // and nothing to refuse.
    TeclasYSalir(f->txtNombreComercial, QString::fromUtf8(c.comercial));
    TeclasYSalir(f->txtRazonSocial, QString::fromUtf8(c.razon));
    // Counted after the typing and before the click, so the one message expected next is known to
    // come from saving.
    const size_t antes = r.Mensajes().size();
    Pulsar(f->btnGuardar);
    ASSERT_EQ(r.Mensajes().size(), antes + 1);
    EXPECT_EQ(r.Mensajes().back().texto, c.aviso);
    // Both names are joined into one text to check at once that the refused save left the stored
    // row as SetUp wrote it.
    EXPECT_EQ(Valor("SELECT PRV_NOMBRE_COMERCIAL || '|' || PRV_RAZON_SOCIAL FROM PR_PROVEEDORES WHERE ID = ?", {kNorte}).toString(),
              "Monturas Norte|Monturas Norte SA");
    // The refused card is closed and its deletion carried out before the next round, so that each
    // case starts from a card freshly opened on the stored supplier.
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  auto* f = Abrir(kNorte);
  const size_t antes = r.Mensajes().size();
  TeclasYSalir(f->txtCuentaContable, "4000");
  // The warning is already there on leaving the field, before Guardar is pressed. Unlike the
  // missing names it does not stop the save, as the stored "4000" shows below.
  ASSERT_EQ(r.Mensajes().size(), antes + 1);
  EXPECT_EQ(r.Mensajes().back().texto, "La Cuenta Contable debe ser de 12 dígitos");
  Pulsar(f->btnGuardar);
  EXPECT_EQ(Valor("SELECT PRV_CUENTA_CONTABLE FROM PR_PROVEEDORES WHERE ID = ?", {kNorte}).toString(), "4000")
      << "the value stays and saves";
}

TEST_F(Proveedores, TheListsNameFiltersMatchQuotesAndWildcardsLiterally) {
  // The names come in near pairs that only a literal match can separate. "100%" read as a wildcard
  // would also find "100 Visión", and "s_s" would also find "LentesXSol" and "Lentes Sur".
  const std::pair<qint64, const char*> filas[] = {
      {1001, "O'Brien Óptica"}, {1002, "100% Visión"}, {1003, "Lentes_Sol"}, {1004, "LentesXSol"}, {1005, "100 Visión"}};
  for (const auto& [id, nombre] : filas)
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) VALUES (?, 0, ?, ?)",
                  {id, QString::fromUtf8(nombre), QString::fromUtf8(nombre) + " SL"});
  // A hidden supplier, and a creditor after it, whose names fit the "lentes" and "s_s" filters.
  // Neither is in any expected list, so the list must leave them out whatever the filter says.
  s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_OCULTO) "
                "VALUES (1006, 0, 'Lentes_Sol Oculto', 'Lentes_Sol Oculto', 1)");
  s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_ACREEDOR) "
                "VALUES (1007, 0, 'Lentes_Sol Luz', 'Lentes_Sol Luz', 1)");
  auto* l = TfrmGestion::MostrarGestion<TfrmProveedor_Gestion>(nullptr);
  QApplication::setActiveWindow(l);
  struct Caso {
    const char* razon;
    const char* comercial;
    QStringList esperados;
  };
  // Both filters ignore case, match anywhere in the name and apply together. For "xsol" with "_",
  // the legal name "LentesXSol SL" fits the first filter, but the trade name holds no underscore,
  // so nothing is left; as a wildcard the underscore would have let it through. The last case
  // clears both filters and gets back every visible supplier of the fixture that is not a
  // creditor.
  const Caso casos[] = {
      {"", "o'b", {"O'Brien Óptica"}},
      {"", "100%", {"100% Visión"}},
      {"", "s_s", {"Lentes_Sol"}},
      {"", "lentes", {"Lentes_Sol", "LentesXSol", "Lentes Sur"}},
      {"sol sl", "", {"Lentes_Sol", "LentesXSol"}},
      {"xsol", "_", {}},
      {"", "", {"100 Visión", "100% Visión", "Lentes Sur", "Lentes_Sol", "LentesXSol", "Monturas Norte", "O'Brien Óptica"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.razon) + " / " + c.comercial);
    // The typing alone must refresh the list: no search button is pressed and the edit is not
    // left. Teclas empties each edit first, so nothing of the previous case remains in the
    // filters.
    Teclas(l->txtRazonSocial, QString::fromUtf8(c.razon));
    Teclas(l->txtNombreComercial, QString::fromUtf8(c.comercial));
    QStringList vistos = Columna(l->gridResultats, "PRV_NOMBRE_COMERCIAL");
    // Only the fixture's suppliers: the first-day ones are not asked about.
    const QStringList propios = {"O'Brien Óptica", "100% Visión", "Lentes_Sol", "LentesXSol", "100 Visión",
                                 "Lentes Sur", "Monturas Norte", "Lentes_Sol Oculto", "Lentes_Sol Luz"};
    vistos.removeIf([&](const QString& n) { return !propios.contains(n); });
    QStringList esperados = c.esperados;
    // Both sides are sorted because this test is about which suppliers are listed, not in what
    // order.
    std::sort(vistos.begin(), vistos.end());
    std::sort(esperados.begin(), esperados.end());
    EXPECT_EQ(vistos, esperados);
  }
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

TEST_F(Proveedores, GroupsWithoutBrandsAreCaptionedTealAndABrandAssociatedTwiceAddsOneRow) {
  // For kSur, the one visible brand is in group 2. Group 1 holds just a hidden brand of its own,
  // and brand 60 there belongs to the other supplier until it is associated.
  s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (50, ?, 2, 'Visio')", {kSur});
  s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_OCULTO) VALUES (51, ?, 1, 'Vieja', 1)", {kSur});
  s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (60, ?, 1, 'Norteña')", {kNorte});
  auto* f = Abrir(kSur);
  QToolButton* botones[] = {f->btnMonturas, f->btnCristales, f->btnLentillas, f->btnAudifonos, f->btnOtros};
  // The buttons stand in group order, so index 1 is group 2, the one with a visible brand. The
  // hidden brand 51 must not make group 1 count as having brands.
  for (int g = 0; g < 5; ++g) {
    SCOPED_TRACE(g + 1);
    EXPECT_EQ(botones[g]->palette().color(QPalette::ButtonText),
              g == 1 ? TfrmProveedor::ColorConMarcas() : TfrmProveedor::ColorSinMarcas());
  }
  EXPECT_TRUE(f->btnMonturas->isChecked());
  EXPECT_TRUE(Columna(f->gridMarcas, "MAR_MARCA").isEmpty()) << "the hidden brand is not listed";
  Pulsar(f->btnCristales);
  EXPECT_EQ(Columna(f->gridMarcas, "MAR_MARCA"), QStringList({"Visio"}));
  EXPECT_TRUE(f->btnVerSuplementos->isVisible());
  // The brand grid printed as shown, titled with the supplier and the group.
  Pulsar(f->btnMarca_Imprimir);
  // The preview opens as a window of its own, so it is searched for among the top-level widgets
  // once the click has been processed.
  TfrxPreview* vista = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrxPreview*>(w)) vista = x;
  ASSERT_NE(vista, nullptr);
  ASSERT_GE(vista->Informe().NumPaginas(), 1);
  const QStringList impresos = vista->Informe().Textos(0);
  EXPECT_TRUE(impresos.contains("Lentes Sur, Cristales")) << impresos.join('|').toStdString();
  EXPECT_TRUE(impresos.contains("Visio")) << impresos.join('|').toStdString();
  vista->close();

  // Another supplier's frame brand, associated twice: one row, and the caption turns black.
  f->AsociarMarca(60);
  // The repeated call has to find the existing pair and add nothing, which the count of 1 below
  // confirms.
  f->AsociarMarca(60);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM PR_MAR_PRV_ALTERNATIVO WHERE MPA_MAR_ID = 60 AND MPA_PRV_ID = ?", {kSur}), 1);
  const qint64 rub = Valor("SELECT FIRST 1 CFG_RUB_ID FROM AX_CONFIG").toLongLong();
  // The last two digits of the new row's key must equal the configured CFG_RUB_ID. With a value of
  // 7, for instance, a key such as 1207 would do and 1208 would not.
  EXPECT_EQ(Valor("SELECT MOD(MPA_ID, 100) FROM PR_MAR_PRV_ALTERNATIVO WHERE MPA_MAR_ID = 60").toLongLong(), rub);
  // The same open card is asked again, so associating a brand must also repaint the group's
  // caption without reopening the card.
  EXPECT_EQ(f->btnMonturas->palette().color(QPalette::ButtonText), TfrmProveedor::ColorConMarcas());
  // Its own brand is no alternative of it.
  f->AsociarMarca(50);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM PR_MAR_PRV_ALTERNATIVO WHERE MPA_MAR_ID = 50"), 0);

  // Deleting the associated brand here leaves it with its own supplier.
  Pulsar(f->btnMonturas);
  ASSERT_EQ(Columna(f->gridMarcas, "MAR_MARCA"), QStringList({"Norteña"}));
  // The answer is queued before the click, because the question is asked while the click is still
  // being handled.
  r.Respuestas({Respuesta::Si});
  Pulsar(f->btnMarca_Eliminar);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM PR_MAR_PRV_ALTERNATIVO WHERE MPA_MAR_ID = 60"), 0);
  // Deleting from this card took away the association alone. The brand itself stays visible, since
  // it belongs to the other supplier.
  EXPECT_EQ(Valor("SELECT MAR_OCULTO FROM PR_MARCAS WHERE ID = 60").toInt(), 0);
  // Its own brand is hidden.
  Pulsar(f->btnCristales);
  r.Respuestas({Respuesta::Si});
  Pulsar(f->btnMarca_Eliminar);
  // For a brand of the supplier's own, the same button marks the row as hidden and does not remove
  // it from the table.
  EXPECT_EQ(Valor("SELECT MAR_OCULTO FROM PR_MARCAS WHERE ID = 50").toInt(), 1);
  EXPECT_TRUE(Columna(f->gridMarcas, "MAR_MARCA").isEmpty());
}

TEST_F(Proveedores, AppliedDiscountsReachExactlyTheBrandsAndProductsOfTheRowsSupplierAreaAndCategory) {
  const qint64 catA = 9700;
  s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (9700, 2, 'Progresivas')");
  s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (9702, 2, 'Otra de lentes')");
  s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (9701, 1, 'De monturas')");
  // brand/product key, supplier, group, category, reached
  struct Fila {
    qint64 id, prv, prg, prs;
    bool alcanzada;
  };
  // Rows 70 and 74 match the discount row in supplier, group and category. The others each miss
  // for a reason: 71 has another category, 72 another group and category, and 73 another supplier.
  // A condition dropped from the update would change at least one row that must stay as it is,
  // except the group alone, because category 9701 already tells 72 apart.
  const Fila filas[] = {
      {70, kSur, 2, catA, true},     {71, kSur, 2, 9702, false}, {72, kSur, 1, 9701, false},
      {73, kNorte, 2, catA, false},  {74, kSur, 2, catA, true},
  };
  for (const Fila& x : filas) {
    // Brands start with 1 in the first sale discount and the purchase discount, a value that is
    // never applied here, so an untouched row can be told from one that was reset or updated.
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA, MAR_DTO_VTA_1, MAR_DTO_COMPRA) "
                  "VALUES (?, ?, ?, ?, ?, 1, 1)", {x.id, x.prv, x.prg, x.prs, QStringLiteral("M%1").arg(x.id)});
    // Each brand gets one product with the same supplier, group and category, under the brand's
    // key plus 1000: brand 70 has product 1070. The second and third product discounts are not
    // given.
    s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRS_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_NOMBRE, "
                  "PRD_MODELO, PRD_PVP, PRD_DTO1) VALUES (?, 0, ?, ?, ?, ?, 'P', 'M', 10, 1)",
                  {x.id + 1000, x.prg, x.prs, x.prv, x.id});
  }
  s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES_REC_DTOS (RDT_ID, RDT_PRV_ID, RDT_PRG_ID, RDT_PRS_ID) VALUES (5, ?, 2, ?)",
                {kSur, catA});
  auto* f = Abrir(kSur);
  MostrarPagina(f->pcDatos, f->tsRecDtos);
  ASSERT_EQ(f->gridRecDtos->Modelo()->rowCount(), 1);
  // The values are typed into the grid and not saved by the test. The button has to save the card
  // first, which is why two answers are queued below.
  TeclearCelda(f->gridRecDtos, 0, "RDT_DTO_VTA_1", "10");
  TeclearCelda(f->gridRecDtos, 0, "RDT_DTO_VTA_2", "5,5");
  TeclearCelda(f->gridRecDtos, 0, "RDT_DTO_VTA_3", "2");
  TeclearCelda(f->gridRecDtos, 0, "RDT_DTO_COMPRA", "7,25");
  r.Respuestas({Respuesta::Si, Respuesta::Si});  // save the card, then apply
  Pulsar(f->btnAplicarDescuentos);
  ASSERT_FALSE(r.Mensajes().empty());
  EXPECT_EQ(r.Mensajes().back().texto, "Descuentos actualizados") << r.Textos().join('|').toStdString();
  // The "5,5" typed with a comma must reach the table as 5.5, and not as 55 or as a cut-off 5.
  EXPECT_EQ(Valor("SELECT RDT_DTO_VTA_2 FROM PR_PROVEEDORES_REC_DTOS WHERE RDT_ID = 5").toString(), "5.5");
  for (const Fila& x : filas) {
    SCOPED_TRACE(x.id);
    const QString marca = Valor("SELECT MAR_DTO_VTA_1 || '|' || MAR_DTO_VTA_2 || '|' || MAR_DTO_VTA_3 || '|' || MAR_DTO_COMPRA "
                                "FROM PR_MARCAS WHERE ID = ?", {x.id}).toString();
    // COALESCE turns a missing discount into -1. Without it one null would make the whole joined
    // text null, and a discount never set could not be told from a zero.
    const QString producto = Valor("SELECT COALESCE(PRD_DTO1, -1) || '|' || COALESCE(PRD_DTO2, -1) || '|' || "
                                   "COALESCE(PRD_DTO3, -1) FROM PR_PRODUCTOS WHERE ID = ?", {x.id + 1000}).toString();
    // Row 70 must end as 10.00|5.50|2.00|7.25, while row 71 keeps 1.00|0.00|0.00|1.00. The product
    // check has no purchase discount, so it compares three values.
    EXPECT_EQ(marca, x.alcanzada ? "10.00|5.50|2.00|7.25" : "1.00|0.00|0.00|1.00");
    EXPECT_EQ(producto, x.alcanzada ? "10.00|5.50|2.00" : "1.00|-1.00|-1.00");
  }
}

TEST_F(Proveedores, DeliveryNotesAndMonthlySalesAreShownAsWorkedOutByHand) {
  const qint64 optica = Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
  // Notes: March 2025 2 x 10.50 + 3 x 1.25 = 24.75; April 2025 1 x 100; March 2024 1 x 7.
  const std::tuple<qint64, const char*, const char*, QList<std::pair<int, const char*>>> notas[] = {
      {801, "2025-03-10", "A-1", {{2, "10.50"}, {3, "1.25"}}},
      {802, "2025-04-02", "A-2", {{1, "100"}}},
      {803, "2024-03-15", "A-3", {{1, "7"}}},
  };
  // Runs on across the notes without being reset, so the line keys differ: 8011 and 8012 for the
  // first note, then 8023 and 8034. The scheme leaves room for nine lines in all before a key
  // could run into the next note's range.
  int linea = 0;
  for (const auto& [id, fecha, numero, lineas] : notas) {
    // The note's header carries its total of units, which is added up here from the lines: 2 + 3 =
    // 5 for A-1.
    int uds = 0;
    for (const auto& l : lineas) uds += l.first;
    s.bd.Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_FECHA, ALB_NUMERO, ALB_TOTAL_UNIDADES) "
                  "VALUES (?, ?, ?, 2, ?, ?, ?)", {id, optica, kSur, QString::fromLatin1(fecha), QString::fromLatin1(numero), uds});
    for (const auto& [u, pvc] : lineas)
      s.bd.Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_ALB_ID, ALI_PRV_ID, ALI_PRG_ID, ALI_NOMBRE, ALI_UNIDADES, ALI_PVC) "
                    "VALUES (?, ?, ?, 2, 'L', ?, ?)", {id * 10 + ++linea, id, kSur, u, QString::fromLatin1(pvc)});
  }
  // Sales: (sale key, date, sale discount, cancelled, quotation, lines of units, price, line discount, group, supplier)
  struct Linea {
    int unidades;
    const char *pvp, *dto;
    int grupo;
    qint64 prv;
  };
  struct Venta {
    qint64 id;
    const char* fecha;
    const char* dto;
    int anulada, presupuesto;
    QList<Linea> lineas;
  };
  // The first sale also has a line of the other supplier at 99, which must not be counted. The
  // March 2025 lines of kSur lie in two groups, so filtering by area has to split 46.26 into 17.10
  // and 29.16.
  const Venta ventas[] = {
      // March 2025: 2 x 10 x 0.90 x 0.95 = 17.10 and 1 x 33.33 x 0.875 = 29.16375 -> 46.26375
      {9001, "2025-03-05", "5", 0, 0, {{2, "10", "10", 2, kSur}, {1, "99", "0", 2, kNorte}}},
      {9002, "2025-03-20", "12.5", 0, 0, {{1, "33.33", "0", 1, kSur}}},
      {9003, "2025-03-21", "0", 1, 0, {{5, "100", "0", 2, kSur}}},  // cancelled
      {9004, "2025-03-22", "0", 0, 1, {{5, "100", "0", 2, kSur}}},  // quotation
      // May 2025: 1 x 0.25 x 0.50 = 0.125 -> 0.12 (a half cent goes to the even cent)
      {9005, "2025-05-02", "0", 0, 0, {{1, "0.25", "50", 2, kSur}}},
      // March 2024: 1 x 50
      {9006, "2024-03-01", "0", 0, 0, {{1, "50", "0", 2, kSur}}},
  };
  const qint64 cliente = 77;
  s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, 'Ana', 'Prueba')", {cliente, optica});
  int idLinea = 0;
  for (const Venta& v : ventas) {
    // A quotation is stored with VTA_VENTA at 0 and any other sale with 1, so the two flags are
    // always opposite in this data. The cancelled sale keeps VTA_VENTA at 1, so its VTA_ANULADA is
    // what must exclude it.
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_FECHA, VTA_DTO, VTA_ANULADA, VTA_PRESUPUESTO, VTA_VENTA) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  {v.id, optica, cliente, QString::fromLatin1(v.fecha), QString::fromLatin1(v.dto), v.anulada, v.presupuesto,
                   v.presupuesto ? 0 : 1});
    for (const Linea& l : v.lineas)
      s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_UNIDADES, VPR_PVP, VPR_DTO, VPR_PRG_ID, VPR_PRV_ID, VPR_NOMBRE) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, 'X')",
                    {v.id * 10 + ++idLinea, v.id, l.unidades, QString::fromLatin1(l.pvp), QString::fromLatin1(l.dto), l.grupo, l.prv});
  }

  auto* f = Abrir(kSur);
  MostrarPagina(f->pcDatos, f->tsAlbaranes);
  // The steps narrow and widen the filters one at a time. Year and month together leave A-1,
  // without the month A-2 joins it, and without the year A-3 of 2024 appears.
  Elegir(f->cmbAlbAnyo, "2025");
  Elegir(f->cmbAlbMes, "Marzo");
  EXPECT_EQ(Columna(f->gridAlbaranes, "ALB_NUMERO"), QStringList({"A-1"}));
  EXPECT_EQ(Columna(f->gridAlbaranes, "IMPORTE"), QStringList({"24,75"}));
  Elegir(f->cmbAlbMes, "(Todos)");
  EXPECT_EQ(Columna(f->gridAlbaranes, "ALB_NUMERO"), QStringList({"A-1", "A-2"}));
  Elegir(f->cmbAlbAnyo, "(Todos)");
  // Compared unsorted, so the order by date is checked as well: A-3 is from 2024 and comes first
  // although its key is the highest.
  EXPECT_EQ(Columna(f->gridAlbaranes, "ALB_NUMERO"), QStringList({"A-3", "A-1", "A-2"}));
  EXPECT_EQ(Columna(f->gridAlbaranes, "IMPORTE"), QStringList({"7,00", "24,75", "100,00"}));

  MostrarPagina(f->pcDatos, f->tsVentas);
  struct Caso {
    const char* anyo;
    const char* area;  // "(Todas)" or a group's name
    QStringList unidades, importes;  // by month, as shown
  };
  // The area combo box shows group names, which are read from the database so that the test does
  // not fix them. The table below uses "g1" and "g2" in their place.
  const QString grupo1 = Valor("SELECT PRG_GRUPO FROM PR_GRUPOS WHERE ID = 1").toString();
  const QString grupo2 = Valor("SELECT PRG_GRUPO FROM PR_GRUPOS WHERE ID = 2").toString();
  // Builds the twelve texts expected for a year: each month starts with the filler and the given
  // months are then overwritten. Month m goes to place m - 1, so {3, "46,26"} lands at index 2.
  auto meses = [](std::initializer_list<std::pair<int, const char*>> v, const char* resto) {
    QStringList out;
    for (int m = 1; m <= 12; ++m) out << QString::fromLatin1(resto);
    for (const auto& [m, t] : v) out[m - 1] = QString::fromUtf8(t);
    return out;
  };
  // Amounts are rounded after adding, not line by line. With no year chosen, the same month of
  // different years is summed: March has 3 units of 2025 and 1 of 2024, and 46.26375 + 50 =
  // 96.26375 is shown as 96,26.
  const Caso casos[] = {
      {"2025", "(Todas)", meses({{3, "3"}, {5, "1"}}, "0"), meses({{3, "46,26"}, {5, "0,12"}}, "0,00")},
      {"2025", "g2", meses({{3, "2"}, {5, "1"}}, "0"), meses({{3, "17,10"}, {5, "0,12"}}, "0,00")},
      {"2025", "g1", meses({{3, "1"}}, "0"), meses({{3, "29,16"}}, "0,00")},
      {"2024", "(Todas)", meses({{3, "1"}}, "0"), meses({{3, "50,00"}}, "0,00")},
      {"(Todos)", "(Todas)", meses({{3, "4"}, {5, "1"}}, "0"), meses({{3, "96,26"}, {5, "0,12"}}, "0,00")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.anyo) + " " + c.area);
    Elegir(f->cmbVentasAnyo, QString::fromLatin1(c.anyo));
    const QString area = QString::fromLatin1(c.area);
    Elegir(f->cmbVentasArea, area == "g1" ? grupo1 : area == "g2" ? grupo2 : area);
    QStringList u, i;
    // All twelve labels are read in each case, so a figure left over from the previous filter in a
    // month without sales would be caught.
    for (int m = 0; m < 12; ++m) {
      u << f->lblUnidades[m]->text();
      i << f->lblImportes[m]->text();
    }
    EXPECT_EQ(u, c.unidades);
    EXPECT_EQ(i, c.importes);
  }
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

TEST_F(Proveedores, ContactsAndAddressesAddedFromTheCardBelongToTheSupplierAndTheAddressLineIsComposed) {
  auto* f = Abrir(kSur);
  MostrarPagina(f->pcDatos, f->tsContactos);
  Pulsar(f->btnContacto_Nuevo);
  // The new contact's card is a window of its own that the click does not return, so it is found
  // by type among the top-level widgets.
  TfrmContacto* c = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmContacto*>(w)) c = x;
  ASSERT_NE(c, nullptr);
  QApplication::setActiveWindow(c);
  TeclasYSalir(c->txtNombre, "Marta");
  TeclasYSalir(c->txtApellidos, "Gil");
  TeclasYSalir(c->txtCargo, "Comercial");
  Pulsar(c->btnGuardar);
  // The test never enters a supplier in the contact card. The link must come from the supplier
  // card whose button opened it.
  EXPECT_EQ(Valor("SELECT CON_PRV_ID FROM AX_CONTACTOS WHERE CON_NOMBRE = 'Marta'").toLongLong(), kSur);
  // The supplier's card stays open behind the contact's, and its grid has to show the new row
  // without being reopened.
  EXPECT_EQ(Columna(f->gridContactos, "CON_APELLIDOS"), QStringList({"Gil"}));
  // A second one from the contact card's own new button belongs to the same supplier.
  Pulsar(c->btnNou);
  // The New button reuses the same window, so the pointer found earlier still serves for the
  // second contact.
  TeclasYSalir(c->txtNombre, "Luis");
  Pulsar(c->btnGuardar);
  EXPECT_EQ(Valor("SELECT CON_PRV_ID FROM AX_CONTACTOS WHERE CON_NOMBRE = 'Luis'").toLongLong(), kSur);
  c->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  MostrarPagina(f->pcDatos, f->tsDirecciones);
  QApplication::setActiveWindow(f);
  Pulsar(f->btnDireccion_Nueva);
  TfrmDireccion* d = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmDireccion*>(w)) d = x;
  ASSERT_NE(d, nullptr);
  QApplication::setActiveWindow(d);
  TeclasYSalir(d->txtNombre, "Almacén");
  TeclasYSalir(d->txtVia, "C/");
  TeclasYSalir(d->txtDireccion, "Mayor");
  TeclasYSalir(d->txtNumero, "12");
  TeclasYSalir(d->txtPiso, "2º");
  TeclasYSalir(d->txtPuerta, "B");
  TeclasYSalir(d->txtPoblacion, "Reus");
  Pulsar(d->btnGuardar);
  EXPECT_EQ(Valor("SELECT DIR_PRV_ID FROM AX_DIRECCIONES WHERE DIR_NOMBRE = 'Almacén'").toLongLong(), kSur);
  // The line is composed from street type, street, number, floor and door, with a comma after the
  // number: "C/", "Mayor", "12", "2º" and "B" give "C/ Mayor 12, 2º B". The name and the town are
  // not part of it.
  EXPECT_EQ(Columna(f->gridDirecciones, "DIR_DIR_COMPLETA"), QStringList({"C/ Mayor 12, 2º B"}));
  EXPECT_EQ(dmData->Lookup("cdsProveedores")->Lookup("ID", kSur, "DIR_POBLACION").toString(), "Reus")
      << "the documents' supplier list shows the first address";

  QApplication::setActiveWindow(f);
  MostrarPagina(f->pcDatos, f->tsContactos);
  // The delete button works on the grid's current row, so one is chosen first. Of the two contacts
  // added above one must remain, both in the table and in the grid.
  f->gridContactos->Vista()->setCurrentIndex(f->gridContactos->Modelo()->index(0, 0));
  r.Respuestas({Respuesta::Si});
  Pulsar(f->btnContacto_Eliminar);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM AX_CONTACTOS WHERE CON_PRV_ID = ?", {kSur}), 1);
  EXPECT_EQ(f->gridContactos->Modelo()->rowCount(), 1);
}

TEST_F(Proveedores, TheListMergesTheChosenSupplierIntoTheCurrentOneMovingEveryReference) {
  // A table made by this test, tied to the suppliers by a foreign key alone. Its row must follow
  // the merge too, so moving the references of the program's usual tables would not be enough.
  s.bd.Definir("CREATE TABLE TS_HIJOS_PRV (ID BIGINT NOT NULL PRIMARY KEY, HIJ_PRV_ID BIGINT, "
               "CONSTRAINT FK_HIJ_PRV FOREIGN KEY (HIJ_PRV_ID) REFERENCES PR_PROVEEDORES (ID))");
  s.bd.Ejecutar("INSERT INTO TS_HIJOS_PRV VALUES (1, ?)", {kNorte});
  s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (60, ?, 1, 'Norteña')", {kNorte});
  s.bd.Ejecutar("INSERT INTO AX_DIRECCIONES (DIR_ID, DIR_PRV_ID, DIR_NOMBRE) VALUES (5, ?, 'Sede')", {kNorte});
  // Both already sell brand 61: the origin's row would repeat the destination's.
  s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (61, 100, 1, 'Ajena')");
  // Both suppliers get an association with brand 61. Simply moving the origin's row to the
  // destination would leave the pair twice, so the merge must end with a single row, as the count
  // of 1 below requires.
  s.bd.Ejecutar("INSERT INTO PR_MAR_PRV_ALTERNATIVO (MPA_ID, MPA_MAR_ID, MPA_PRV_ID) VALUES (1, 61, ?)", {kNorte});
  s.bd.Ejecutar("INSERT INTO PR_MAR_PRV_ALTERNATIVO (MPA_ID, MPA_MAR_ID, MPA_PRV_ID) VALUES (2, 61, ?)", {kSur});

  auto* l = TfrmGestion::MostrarGestion<TfrmProveedor_Gestion>(nullptr);
  QApplication::setActiveWindow(l);
  // The current row of the list decides the destination of the merge. The supplier then picked in
  // the dialog is the origin, the one that ends up hidden.
  ASSERT_TRUE(l->cdsDatos->Locate("ID", kSur));
  // Registered before the click, because the click does not return until the dialog has been dealt
  // with. The handler finds the row by its key and not by its position, selects it and accepts
  // with Return.
  r.AlDialogo([](QDialog* d) {
    auto* g = d->findChild<TGridDatos*>("gridDatos");
    for (int f : g->Modelo()->FilasEnOrden())
      if (g->DataSet()->ValueAt(f, g->DataSet()->FieldByName("ID")->Index()).toLongLong() == kNorte) g->SeleccionarFila(f);
    QTest::keyClick(g->Vista(), Qt::Key_Return);
    return d->result();
  });
  r.Respuestas({Respuesta::Si});
  Pulsar(l->btnFusionarProveedor);
  ASSERT_FALSE(r.Mensajes().empty());
  EXPECT_TRUE(r.Mensajes().back().texto.contains("Origen: Monturas Norte(901)")) << r.Mensajes().back().texto.toStdString();
  EXPECT_TRUE(r.Mensajes().back().texto.contains("Destino: Lentes Sur(900)")) << r.Mensajes().back().texto.toStdString();
  // The origin is hidden, not deleted, and its row can still be read by key after its references
  // have moved.
  EXPECT_EQ(Valor("SELECT PRV_OCULTO FROM PR_PROVEEDORES WHERE ID = ?", {kNorte}).toInt(), 1);
  EXPECT_EQ(Valor("SELECT HIJ_PRV_ID FROM TS_HIJOS_PRV WHERE ID = 1").toLongLong(), kSur);
  EXPECT_EQ(Valor("SELECT MAR_PRV_ID FROM PR_MARCAS WHERE ID = 60").toLongLong(), kSur);
  EXPECT_EQ(Valor("SELECT DIR_PRV_ID FROM AX_DIRECCIONES WHERE DIR_ID = 5").toLongLong(), kSur);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM PR_MAR_PRV_ALTERNATIVO WHERE MPA_MAR_ID = 61"), 1);
  // The list must also refresh itself after the merge and drop the supplier that has just been
  // hidden.
  EXPECT_FALSE(Columna(l->gridResultats, "PRV_NOMBRE_COMERCIAL").contains("Monturas Norte"));
}

TEST_F(Proveedores, MergingRefusesItselfAHiddenSupplierOrACreditor) {
  s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_OCULTO) "
                "VALUES (902, 0, 'Oculto', 'Oculto', 1)");
  s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_ACREEDOR) "
                "VALUES (903, 0, 'Luz', 'Luz', 1)");
  // The same supplier on both sides, then the hidden one and the creditor each tried as origin and
  // as destination. A check made on one side alone would let two of these pairs through.
  const std::pair<qint64, qint64> casos[] = {{kSur, kSur}, {902, kSur}, {kSur, 902}, {903, kSur}, {kSur, 903}};
  for (const auto& [o, d] : casos) {
    SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(o).arg(d).toStdString());
    // The refusal comes as an exception, so getting past the call is itself a failure and is
    // reported as "merged".
    try {
      FusionarProveedores(o, d);
      ADD_FAILURE() << "merged";
    } catch (const EDatabaseError& e) {
      EXPECT_TRUE(e.Mensaje().contains("No se pueden fusionar estos proveedores")) << e.Mensaje().toStdString();
    }
    // Counted after each refusal: neither of the fixture's suppliers may have been hidden, so the
    // checks must take effect before a merge leaves any change behind.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM PR_PROVEEDORES WHERE ID IN (900, 901) AND PRV_OCULTO = 1"), 0);
  }
}

TEST_F(Proveedores, TheSupplierListOpensFromTheMainActionAndTheDeliveryNoteShowsItsSupplier) {
  ASSERT_TRUE(HayApertura("actProductos_Proveedores"));
  EXPECT_TRUE(HayFicha("TfrmProveedor"));
  EXPECT_TRUE(HayFicha("TfrmContacto"));
  EXPECT_TRUE(HayFicha("TfrmDireccion"));
  const qint64 optica = Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
  // The note names kSur as its supplier, and the button on the note's card has to open that
  // supplier's card, recognised below by its trade name.
  s.bd.Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_NUMERO) VALUES (801, ?, ?, 2, 'A-1')",
                {optica, kSur});
  auto* a = TfrmFicha::CreateConId<TfrmCompras_Albaran>(nullptr, 801);
  QApplication::setActiveWindow(a);
  Pulsar(a->btnVerProveedor);
  TfrmProveedor* f = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmProveedor*>(w)) f = x;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->txtNombreComercial->text(), "Lentes Sur");
}

}  // namespace

namespace {

TEST_F(Proveedores, WithoutTheRightsTheDiscountsAreNotAppliedAndBrandsAreNotMerged) {
  s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (9700, 2, 'Progresivas')");
  // Two visible brands of the same supplier, group and category, so that a merge would have
  // candidates and the refusal can be put down to the missing rights.
  s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA) VALUES (70, ?, 2, 9700, 'A')", {kSur});
  s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA) VALUES (71, ?, 2, 9700, 'B')", {kSur});
  s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES_REC_DTOS (RDT_ID, RDT_PRV_ID, RDT_PRG_ID, RDT_PRS_ID, RDT_DTO_VTA_1) "
                "VALUES (5, ?, 2, 9700, 10)", {kSur});
  auto* f = Abrir(kSur);
  // The rights are taken away on the open card, so the buttons have to check them when pressed and
  // not just when the card opens.
  f->Derechos.Modificar = false;
  f->Derechos.Eliminar = false;
  MostrarPagina(f->pcDatos, f->tsRecDtos);
  Pulsar(f->btnAplicarDescuentos);
  // Exactly one message and no queued answer: the refusal must come before any question about
  // saving or applying.
  ASSERT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  EXPECT_EQ(r.Mensajes().back().texto, "No tiene permisos para Modificar");
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM PR_MARCAS WHERE MAR_DTO_VTA_1 = 10"), 0);
  MostrarPagina(f->pcDatos, f->tsMarcas);
  Pulsar(f->btnCristales);
  Pulsar(f->btnMarca_Fusionar);
  ASSERT_EQ(r.Mensajes().size(), 2u) << r.Textos().join('|').toStdString();
  EXPECT_EQ(r.Mensajes().back().texto, "No tiene Derechos para acceder a esta Opción");
  // Merging would hide one of the two brands, so neither being hidden shows that nothing was done.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM PR_MARCAS WHERE ID IN (70, 71) AND MAR_OCULTO = 1"), 0);
}

// The supplier's contacts and addresses go only for a user who may modify and answers yes.
TEST_F(Proveedores, AContactOrAnAddressIsDeletedOnlyWithTheRightToModifyAndAYes) {
  // Each supplier gets one contact and one address. The rows of kNorte are there to show that a
  // deletion does not reach beyond the card's own supplier.
  s.bd.Ejecutar("INSERT INTO AX_CONTACTOS (CON_ID, CON_PRV_ID, CON_NOMBRE) VALUES (7, ?, 'Eva')", {kSur});
  s.bd.Ejecutar("INSERT INTO AX_CONTACTOS (CON_ID, CON_PRV_ID, CON_NOMBRE) VALUES (8, ?, 'Otro')", {kNorte});
  s.bd.Ejecutar("INSERT INTO AX_DIRECCIONES (DIR_ID, DIR_PRV_ID, DIR_NOMBRE) VALUES (7, ?, 'Sede')", {kSur});
  s.bd.Ejecutar("INSERT INTO AX_DIRECCIONES (DIR_ID, DIR_PRV_ID, DIR_NOMBRE) VALUES (8, ?, 'Otra')", {kNorte});
  auto* f = Abrir(kSur);
  struct Caso {
    QWidget* pagina;
    TGridDatos* grid;
    QToolButton* boton;
    const char* cuenta;
  };
  // Both pages go through the same steps: without the right, with the right and a No, and with the
  // right and a Yes. The stored row must survive the first two.
  for (const Caso& c : {Caso{f->tsContactos, f->gridContactos, f->btnContacto_Eliminar,
                             "SELECT COUNT(*) FROM AX_CONTACTOS WHERE CON_PRV_ID = ?"},
                        Caso{f->tsDirecciones, f->gridDirecciones, f->btnDireccion_Eliminar,
                             "SELECT COUNT(*) FROM AX_DIRECCIONES WHERE DIR_PRV_ID = ?"}}) {
    SCOPED_TRACE(c.boton->objectName().toStdString());
    MostrarPagina(f->pcDatos, c.pagina);
    c.grid->Vista()->setCurrentIndex(c.grid->Modelo()->index(0, 0));
    // Set again on each round, because the previous round ends with the right given back.
    f->Derechos.Modificar = false;
    const size_t avisos = r.Mensajes().size();
    Pulsar(c.boton);
    ASSERT_EQ(r.Mensajes().size(), avisos + 1) << r.Textos().join('|').toStdString();
    EXPECT_EQ(r.Mensajes().back().texto, "No tiene permisos para Modificar");
    EXPECT_EQ(Cuenta(c.cuenta, {kSur}), 1);

    f->Derechos.Modificar = true;
    // With the right restored, a No is queued first. The same row is still current afterwards, so
    // the Yes below acts on it without choosing it again.
    r.Respuestas({Respuesta::No});
    Pulsar(c.boton);
    EXPECT_EQ(Cuenta(c.cuenta, {kSur}), 1);
    r.Respuestas({Respuesta::Si});
    Pulsar(c.boton);
    EXPECT_EQ(Cuenta(c.cuenta, {kSur}), 0);
    EXPECT_EQ(Cuenta(c.cuenta, {kNorte}), 1) << "only the current row goes";
    EXPECT_EQ(c.grid->Modelo()->rowCount(), 0);
  }
}

}  // namespace
