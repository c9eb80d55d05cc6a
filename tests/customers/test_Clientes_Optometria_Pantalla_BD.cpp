// The examination card as the optometrist sees it: the print and designer buttons the rights
// leave, the signed dioptres in the boxes, the captions, norms and reference texts of the pages
// and the visual-therapy page laid out in one view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "customers/Clientes_V_Optometria.h"
#include "report/Designer.h"
#include "report/Preview.h"
#include "dataset/Field.h"
#include "frame/data/Globales.h"
#include "frame/data/Seguridad.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"

// Placed in QString's own namespace, where gtest looks for it, so that failed comparisons show the
// text itself.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kCliente = 701;
constexpr qint64 kOptico = 9201;

// Fixture for a new, unsaved examination. It fixes the number format and the current employee, and
// its helpers work the card from outside: Nueva opens it, Pagina changes page by a real click, and
// Edit, Textos and Etiqueta find boxes and labels by name or by text.
class OptometriaPantalla : public TClientesPrueba {
 protected:
  void SetUp() override {
    TClientesPrueba::SetUp();
    // The program's number data (frame/app: decimal comma).
    localeAnterior_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Cliente(kCliente, "Marta", "Soler");
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Pau', 'Prueba', 0)",
                  {kOptico, optica});
    // Brings the employee just inserted by SQL into the dataset before a card is opened.
    dmData->cdsEmpleados->Refresh();
    IdEmpleado = kOptico;
  }
  void TearDown() override {
    TClientesPrueba::TearDown();
    IdEmpleado = 0;
    QLocale::setDefault(localeAnterior_);
  }
  QLocale localeAnterior_;
  // The window is made active because a widget reports focus only inside the active window, and
  // the sign of a number changes as its box gains and loses focus. Both trailing arguments are
  // null: these tests follow no callback.
  static TfrmClientes_Optometria* Nueva() {
    auto* f = TfrmClientes_Optometria::CreateNuevaOptometria(nullptr, kCliente, nullptr, nullptr);
    QApplication::setActiveWindow(f);
    return f;
  }
  // A wrong name is recorded as a failure and null comes back, so a caller that goes on to use the
  // box should check it first.
  static QLineEdit* Edit(TfrmClientes_Optometria* f, const QString& nombre) {
    auto* e = f->findChild<QLineEdit*>(nombre);
    EXPECT_NE(e, nullptr) << nombre.toStdString();
    return e;
  }
  // A click on the page's tab, as a person changes page.
  static void Pagina(TfrmClientes_Optometria* f, TPaginaOptometria p) {
    QTabBar* t = f->pgcOptometria->tabBar();
    // The enum value is used as the tab index, so the order of TPaginaOptometria has to match the
    // order of the tabs. The check after the click fails if the page did not change, but it leaves
    // only this helper.
    QTest::mouseClick(t, Qt::LeftButton, {}, t->tabRect(int(p)).center());
    ASSERT_EQ(f->pgcOptometria->currentIndex(), int(p));
  }
  // findChildren searches the whole tree below w, so labels inside group boxes are included.
  static QStringList Textos(const QWidget* w) {
    QStringList t;
    for (const QLabel* l : w->findChildren<QLabel*>()) t << l->text();
    return t;
  }
  // The match is exact, with leading, trailing and double blanks. The first label found is
  // returned, or null when there is none.
  static QLabel* Etiqueta(const QWidget* w, const QString& texto) {
    for (QLabel* l : w->findChildren<QLabel*>())
      if (l->text() == texto) return l;
    return nullptr;
  }
};

TEST_F(OptometriaPantalla, PrintAndDesignerButtonsFollowTheRightAndThePage) {
  struct Caso {
    bool imprimir;
  };
  for (const Caso c : {Caso{true}, Caso{false}}) {
    SCOPED_TRACE(c.imprimir ? "with the print right" : "without it");
    // The rights are forced before the card is created, and each round opens a card of its own.
    // Only the fifth argument varies between the rounds.
    ForzarDerechosFicha(true, true, true, true, c.imprimir, true);
    auto* f = Nueva();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Alcanzable(f->btnImprimir), c.imprimir);
    EXPECT_EQ(Alcanzable(f->btnDisenador), c.imprimir);
    if (c.imprimir) {
      // On "General" both open the menus of the three general reports.
      ASSERT_EQ(f->btnImprimir->menu(), f->mnuImprimir);
      ASSERT_EQ(f->btnDisenador->menu(), f->mnuDisenadores);
      for (QAction* a : f->mnuImprimir->actions()) EXPECT_ALCANZABLE(a);
      for (QAction* a : f->mnuDisenadores->actions()) EXPECT_ALCANZABLE(a);
      // The visual-therapy page prints its own report: the buttons lose the menus.
      Pagina(f, TPaginaOptometria::TerapiaVisual);
      EXPECT_ALCANZABLE(f->btnImprimir);
      EXPECT_ALCANZABLE(f->btnDisenador);
      EXPECT_EQ(f->btnImprimir->menu(), nullptr);
      // A page without report: shown, not usable.
      Pagina(f, TPaginaOptometria::Binoculares);
      // Two different states are told apart here. With the right, a page that has no report keeps
      // the button in view but unusable; without the right the button is hidden even on the
      // visual-therapy page, which does have a report.
      EXPECT_FALSE(f->btnImprimir->isHidden());
      EXPECT_FALSE(Alcanzable(f->btnImprimir));
    } else {
      Pagina(f, TPaginaOptometria::TerapiaVisual);
      EXPECT_TRUE(f->btnImprimir->isHidden());
      EXPECT_TRUE(f->btnDisenador->isHidden());
    }
    // The card is closed before the next round so that two cards with different rights are never
    // open together.
    f->CerrarConfirmando(false, false);
    Liberados();
  }
}

TEST_F(OptometriaPantalla, DioptresShowTheirSignAndAreTypedPlain) {
  // Follows one box through its three looks: as typed, as shown after leaving it, and as shown on
  // entering it again. valor is what the dataset must hold meanwhile.
  struct Caso {
    const char* edit;
    const char* tecleado;
    const char* mostrado;   // once left
    const char* editando;   // when entered again
    double valor;
  };
  // Both a point and a comma are accepted as typed decimals. For example "+1,25" is stored as
  // 1.25, shows "+ 1,25" when left and "1,25" when entered again: the plus sign and the blank
  // belong to the display only. A negative keeps its minus while edited but loses the blank, "-
  // 0,50" against "-0,50". Zero counts as positive, "+ 0,00".
  const Caso casos[] = {
      {"txtOPT_OD_LEJOS", "-0.5", "- 0,50", "-0,50", -0.5},
      {"txtOPT_OI_LEJOS", "2", "+ 2,00", "2,00", 2.0},
      {"txtOPT_OD_CILINDRO", "+1,25", "+ 1,25", "1,25", 1.25},
      {"txtOPT_SUBJ_OD_ESFERA", "0", "+ 0,00", "0,00", 0.0},
      {"txtOPT_LENSO_OI_ADICION", "1.75", "+ 1,75", "1,75", 1.75},
      {"txtOPT_FORIA_SC_LEJOS", "4", "+ 4,00", "4,00", 4.0},
      {"txtOPT_CON_CERCA_ROT", "-21", "- 21,00", "-21,00", -21.0},
      {"txtOPT_ARN", "2.5", "+ 2,50", "2,50", 2.5},
      // Axes and distances show their plain value.
      {"txtOPT_OD_EJE", "90", "90", "90", 90.0},
      {"txtOPT_OD_NP_LEJOS", "31.5", "31,5", "31,5", 31.5},
  };
  auto* f = Nueva();
  ASSERT_NE(f, nullptr);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.edit);
    QLineEdit* e = Edit(f, c.edit);
    // A box on a page that is not current cannot be typed into. The loop below climbs from the box
    // through its parents; indexOf gives -1 for anything that is not itself a page, so the tab is
    // clicked only for the page that contains the box.
    ASSERT_NE(e, nullptr);
    // The page that holds the box.
    for (QWidget* p = e; p; p = p->parentWidget())
      if (int i = f->pgcOptometria->indexOf(p); i >= 0) Pagina(f, TPaginaOptometria(i));
    ASSERT_ALCANZABLE(e);
    Teclear(e, QString::fromUtf8(c.tecleado));
    ASSERT_FALSE(e->hasFocus()) << "Enter moves on";
    EXPECT_EQ(e->text(), QString::fromUtf8(c.mostrado));
    // Dropping the three letters "txt" leaves the column name: "txtOPT_ARN" gives "OPT_ARN". The
    // naming of the boxes has to keep to this.
    const QString columna = QString::fromLatin1(c.edit).mid(3);
    EXPECT_DOUBLE_EQ(f->cdsDatos->FieldByName(columna)->Value().toDouble(), c.valor);
    // Entering the box must remove the display sign, and leaving it with Tab, nothing typed, must
    // bring it back. The events are processed in between so that the focus change has taken effect
    // before the text is read.
    e->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(e->text(), QString::fromUtf8(c.editando));
    QTest::keyClick(e, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(e->text(), QString::fromUtf8(c.mostrado)) << "left again unchanged";
  }
  // A value a rule writes shows signed too: far -1 and addition +2 give the near sphere.
  Pagina(f, TPaginaOptometria::General);
  Teclear(Edit(f, "txtOPT_OI_LEJOS"), "-1");
  Teclear(Edit(f, "txtOPT_OI_ADICION"), "2");
  EXPECT_EQ(Edit(f, "txtOPT_OI_CERCA")->text(), QString::fromUtf8("+ 1,00"));
  // An empty value shows nothing.
  QLineEdit* lejos = Edit(f, "txtOPT_OD_LEJOS");
  // The box still holds the -0,50 of the first case. Select all, Backspace and Return clear it the
  // way a person would.
  lejos->setFocus();
  QTest::keyClick(lejos, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(lejos, Qt::Key_Backspace);
  QTest::keyClick(lejos, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Edit(f, "txtOPT_OD_LEJOS")->text(), QString());
  // An empty box has to be stored as null and not as 0, which would come back as "+ 0,00".
  EXPECT_TRUE(f->cdsDatos->FieldByName("OPT_OD_LEJOS")->IsNull());
}

TEST_F(OptometriaPantalla, GeneralBinocularAndAccommodationPagesShowTheirCaptionsAndNorms) {
  auto* f = Nueva();
  ASSERT_NE(f, nullptr);
  // Each refraction row follows its axis with the degree sign.
  const QStringList general = Textos(f->findChild<QWidget*>("tabGeneral"));
  // Only a lower bound, so further rows with an axis do not break the test.
  EXPECT_GE(general.count(QString::fromUtf8("°")), 10) << general.join('|').toStdString();
  // U+00C2 is the first byte of the degree sign in UTF-8 (C2 B0) read as a character of its own.
  // It would appear as "Â°" if a caption were decoded as Latin-1.
  for (const QString& t : general) EXPECT_FALSE(t.contains(QChar(0x00C2))) << t.toStdString();
  // The copy buttons say what they copy.
  const std::pair<const char*, const char*> copias[] = {
      {"btnAutoAPrescripcion", "Autorrefractómetro → Prescripción"},
      {"btnPrescripcionASubjetiva", "Prescripción → R. Subjetiva"},
      {"btnSubjetivaAPrescripcion", "R. Subjetiva → Prescripción"},
      {"btnPrescripcionALenso", "Prescripción → Corrección actual"},
      {"btnLensoAPrescripcion", "Corrección actual → Prescripción"}};
  // The arrows and accents are not ASCII, so the expected texts are converted from UTF-8
  // explicitly before comparing.
  for (const auto& [nombre, texto] : copias) {
    auto* b = f->findChild<QPushButton*>(nombre);
    ASSERT_NE(b, nullptr) << nombre;
    EXPECT_EQ(b->text(), QString::fromUtf8(texto));
    EXPECT_ALCANZABLE(b);
  }
  // A copy through its visible button.
  Teclear(Edit(f, "txtOPT_OD_LEJOS_AUTO"), "-1.5");
  QTest::mouseClick(f->btnAutoAPrescripcion, Qt::LeftButton);
  // The value typed as -1.5 in the autorefractor box must arrive in the prescription box and show
  // with its sign there as well.
  EXPECT_EQ(Edit(f, "txtOPT_OD_LEJOS")->text(), QString::fromUtf8("- 1,50"));

  // The vergences by name, each with its norm beside it.
  Pagina(f, TPaginaOptometria::Binoculares);
  const QWidget* bino = f->findChild<QWidget*>("tabBinoculares");
  // No column names for captions.
  for (const QString& t : Textos(bino))
    for (const char* codigo : {"DIV_", "CON_", "SUP_", "INF_", "LEJOS", "CERCA", "VG ", "VM "})
      EXPECT_FALSE(t.contains(codigo)) << t.toStdString();
  // The blanks are part of the comparison, and they are not uniform: "13  +/-5" has none after the
  // sign. A change to a norm's text in the card has to be repeated here exactly.
  const std::pair<const char*, const char*> normas[] = {
      {"OPT_DIV_LEJOS_ROT", " 7  +/- 3"},  {"OPT_DIV_LEJOS_REC", " 4  +/- 2"},  {"OPT_CON_LEJOS_BORR", " 9  +/- 4"},
      {"OPT_CON_LEJOS_ROT", "19  +/- 8"},  {"OPT_CON_LEJOS_REC", "10  +/- 4"},  {"OPT_DIV_CERCA_BORR", "13  +/- 4"},
      {"OPT_DIV_CERCA_ROT", "21  +/- 4"},  {"OPT_DIV_CERCA_REC", "13  +/-5"},   {"OPT_CON_CERCA_BORR", "17  +/- 5"},
      {"OPT_CON_CERCA_ROT", "21  +/- 6"},  {"OPT_CON_CERCA_REC", "11  +/- 7"}};
  for (const auto& [columna, norma] : normas) {
    // Each norm label is named "lblNorma_" plus the column it belongs to, which ties the norm to
    // its measurement and not just to its place on the page.
    auto* l = bino->findChild<QLabel*>(QString("lblNorma_") + columna);
    ASSERT_NE(l, nullptr) << columna;
    EXPECT_EQ(l->text(), norma);
    EXPECT_ALCANZABLE(l);
  }
  for (const char* t : {"Von Graefe Horizontal Lejos", "Maddox Vertical Cerca", "Borrosidad", "Rotura", "Recobro",
                        "VFN Lejos (Base Interna - Divergencia)",
                        "VFP Cerca (Base Externa - Convergencia)", "Flexibilidad vergencial"})
    EXPECT_NE(Etiqueta(bino, t), nullptr) << t;

  // The accommodation tests with their reference texts.
  Pagina(f, TPaginaOptometria::Acomodativas);
  const QWidget* aco = f->findChild<QWidget*>("tabAcomodativas");
  const std::pair<const char*, const char*> referencias[] = {
      {"lblNormaAcercamiento", "(*) 18 - 1/3 edad"},
      {"lblNormaLentesNegativas", "(*) 2 d menos que en el acercamiento"},
      {"lblNormaFlippers", "(*) Binocular: 8 o más ciclos por minuto."},
      {"lblNormaARN_ARP", "(*) ARN / ARP: +2.50 / -3.00"}};
  for (const auto& [nombre, texto] : referencias) {
    auto* l = aco->findChild<QLabel*>(nombre);
    ASSERT_NE(l, nullptr) << nombre;
    EXPECT_EQ(l->text(), QString::fromUtf8(texto));
    EXPECT_ALCANZABLE(l);
  }
  for (const char* t : {"Por Acercamiento   (D)", "Lentes Negativas", "+ 2,50  =", "Flippers ( +2.00 /-2.00)  "})
    EXPECT_NE(Etiqueta(aco, QString::fromUtf8(t)), nullptr) << t;
  // The push-up power, computed, shows signed: 8 cm give 12.5 D.
  Teclear(Edit(f, "txtOPT_AA_PA_OD_DISTANCIA"), "8");
  // The distance is in centimetres and the power is its inverse in metres: 1 / 0.08 = 12.5. The
  // box was never typed into, so the sign has to come from the display of a computed value.
  EXPECT_EQ(Edit(f, "txtOPT_AA_PA_OD_POTENCIA")->text(), QString::fromUtf8("+ 12,50"));
}

TEST_F(OptometriaPantalla, VisualTherapyPageGathersTheValuesAndOffersTheDiagnoses) {
  auto* f = Nueva();
  ASSERT_NE(f, nullptr);
  Pagina(f, TPaginaOptometria::TerapiaVisual);
  const QWidget* tv = f->findChild<QWidget*>("tabTerapiaVisual");
  ASSERT_NE(tv, nullptr);
  // Titles are gathered with their leading and trailing blanks, and the expected ones carry the
  // same blanks. The test asks only that these groups exist; others may be added.
  QStringList grupos;
  for (const QGroupBox* g : tv->findChildren<QGroupBox*>()) grupos << g->title();
  for (const char* g : {" Vergencia ", "Acomodación ", "Posible Diagnóstico y Tratamiento ", " Anomalías acomodativas ",
                        "Alteraciones vergenciales ", "Alteraciones verticales", " Observaciones "})
    EXPECT_TRUE(grupos.contains(QString::fromUtf8(g))) << g << " in " << grupos.join('|').toStdString();
  // These captions are compared letter for letter, spelling and trailing blanks included, so
  // editing one on the page means editing it here too.
  for (const char* t : {" Lejos ", "Cerca ", "Foria", "Relación AC/A ",
                        "VFN (Vergencia Fucional Negativa - Prismas Base Interna -Div.)",
                        "VFP (Vergencia Fucional Positiva - Prismas Base Externa - Conv.)", "Flexibilidad vergencial",
                        "PPC (Punto Próximo de Convergencia)", "Edad", "Monocular ", "Binocular "}) {
    QLabel* l = Etiqueta(tv, QString::fromUtf8(t));
    ASSERT_NE(l, nullptr) << t;
    EXPECT_ALCANZABLE(l);
  }
  // Each diagnosis: its checkbox caption and the treatment beside it.
  const std::tuple<const char*, const char*, const char*> diagnosticos[] = {
      {"OPT_TV_AA_INSUFICIENCIA", "Insuficiencia", "(Adicionar + en VP)"},
      {"OPT_TV_AA_EXCESO", "Exceso", "(Terapia Visual)"},
      {"OPT_TV_AA_INFLEXIBILIDAD", "Inflexibilidad (dificultad)", "(Terapia Visual)"},
      {"OPT_TV_VG_INSUF_CONVER", "Insuficiencia de Conver.", "(Terapia Visual)"},
      {"OPT_TV_VG_INSUF_DIVER", "Insuficiencia de Diver.", "(Prisma B.T. en V.L.)"},
      {"OPT_TV_VG_EXCESO_CONVER", "Exceso de convergencia", "(Adición + en V.P.)"},
      {"OPT_TV_VG_EXCESO_DIVER", "Exceso de divergencia", "(Terapia Visual)"},
      {"OPT_TV_VG_ENDOFORIA_BASICA", "Endoforia Básica", "(Terapia V. / adición + V.P.)"},
      {"OPT_TV_VG_EXOFORIA_BASICA", "Exoforia Básica", "(Terapia Visual)"},
      {"OPT_TV_AV_FORIA_VERTICAL", "Foria Vertical", "(Prisma Vertical)"}};
  // The checkbox and its treatment label are both found from the column name, with "chk" and
  // "lblTratamiento_" in front. A diagnosis added to the page needs both names to be covered by
  // this table.
  for (const auto& [columna, caption, tratamiento] : diagnosticos) {
    auto* c = tv->findChild<QCheckBox*>(QString("chk") + columna);
    ASSERT_NE(c, nullptr) << columna;
    EXPECT_EQ(c->text(), QString::fromUtf8(caption));
    EXPECT_ALCANZABLE(c);
    auto* t = tv->findChild<QLabel*>(QString("lblTratamiento_") + columna);
    ASSERT_NE(t, nullptr) << columna;
    EXPECT_EQ(t->text(), QString::fromUtf8(tratamiento));
    EXPECT_ALCANZABLE(t);
  }
  for (const char* c : {"chkOPT_TV_ACO_FALLA_POSITIVO", "chkOPT_TV_ACO_FALLA_NEGATIVO"}) EXPECT_ALCANZABLE(tv->findChild<QCheckBox*>(c));
  EXPECT_EQ(tv->findChild<QCheckBox*>("chkOPT_TV_ACO_FALLA_POSITIVO")->text(), QString::fromUtf8("Falla con lentes (+) en monocular"));
  EXPECT_EQ(tv->findChild<QCheckBox*>("chkOPT_TV_ACO_FALLA_NEGATIVO")->text(), QString::fromUtf8("Falla con (-)"));

  // The far phoria typed here is the examination's, shown signed on its own page too.
  QLineEdit* aqui = nullptr;
  // The column has a box on this page and another on the page where it is measured. Searching
  // below tv by the end of the name finds the one here without depending on its prefix.
  for (QLineEdit* e : tv->findChildren<QLineEdit*>())
    if (e->objectName().endsWith("OPT_FORIA_SC_LEJOS")) aqui = e;
  ASSERT_NE(aqui, nullptr);
  ASSERT_ALCANZABLE(aqui);
  Teclear(aqui, "7");
  EXPECT_EQ(aqui->text(), QString::fromUtf8("+ 7,00"));
  EXPECT_DOUBLE_EQ(f->cdsDatos->FieldByName("OPT_FORIA_SC_LEJOS")->Value().toDouble(), 7.0);
  // Edit searches the whole card for the exact name. Typing on one page must change this box as
  // well, since both show the same field of cdsDatos.
  EXPECT_EQ(Edit(f, "txtOPT_FORIA_SC_LEJOS")->text(), QString::fromUtf8("+ 7,00"));
  // The customer's age, read only.
  auto* edad = tv->findChild<QLineEdit*>("txtCLI_EDAD");
  ASSERT_NE(edad, nullptr);
  EXPECT_TRUE(edad->isReadOnly());
}

TEST_F(OptometriaPantalla, EachReportIsDesignedAndPreviewedFromTheCard) {
  auto* f = Nueva();
  ASSERT_NE(f, nullptr);
  // A change has to be pending, otherwise the card would have no reason to ask about saving when
  // the designer is opened.
  Teclear(Edit(f, "txtOPT_OD_LEJOS"), "-2");
  // Lists the report files of the visible designers by name without folder, so the result does not
  // depend on where the reports are kept. Comparing the whole list also shows that exactly one
  // designer opened.
  auto disenadores = [] {
    QStringList t;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrxDesigner*>(w); d && d->isVisible()) t << QFileInfo(d->Fichero()).fileName();
    return t;
  };
  // "General": the designer menu of the three reports; the new examination is saved first.
  QAction* receta = nullptr;
  for (QAction* a : f->mnuDisenadores->actions())
    if (a->text() == QString::fromUtf8("Diseñar Receta")) receta = a;
  ASSERT_ALCANZABLE(receta);
  // Queued before the trigger because the question is asked while the action runs.
  r.Respuestas({Respuesta::Si});
  receta->trigger();
  EXPECT_TRUE(r.Contiene("¿ Desea guardar los cambios ?")) << r.Textos().join('|').toStdString();
  // The card was new, so one row under its key shows that the Yes really inserted the examination
  // before the designer opened.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_OPTOMETRIAS WHERE ID = ?", {f->Clave()}).toInt(), 1);
  EXPECT_EQ(disenadores(), QStringList{"Cliente_Optometria_Receta.frf"});
  // Without closing it, this designer would still be in the list when the visual-therapy one is
  // checked.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TfrxDesigner*>(w)) w->close();

  // "Terapia Visual": the buttons themselves design and preview its report.
  Pagina(f, TPaginaOptometria::TerapiaVisual);
  ASSERT_ALCANZABLE(f->btnDisenador);
  // On this page the click acts directly, with no menu in between.
  QTest::mouseClick(f->btnDisenador, Qt::LeftButton);
  EXPECT_EQ(disenadores(), QStringList{"Cliente_Optometria_TV.frf"});
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TfrxDesigner*>(w)) w->close();
  ASSERT_ALCANZABLE(f->btnImprimir);
  QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
  TfrxPreview* v = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TfrxPreview*>(w); p && p->isVisible()) v = p;
  ASSERT_NE(v, nullptr);
  QStringList textos;
  for (int i = 0; i < v->Informe().NumPaginas(); ++i) textos << v->Informe().Textos(i);
  EXPECT_TRUE(textos.join('|').contains("Terapia Visual")) << textos.join('|').toStdString();
  // The customer's name shows that the preview was filled with data and is not just the bare
  // template.
  EXPECT_TRUE(textos.join('|').contains("Marta Soler")) << textos.join('|').toStdString();
  v->close();
}

}  // namespace
