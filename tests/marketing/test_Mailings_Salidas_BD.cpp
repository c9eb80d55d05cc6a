// The mailing card's labels, cards and vouchers driven from its buttons: the position asked, the
// blank positions first and each customer's own shop on the pages; a list not frozen yet selected
// first; two fixed promotions offered in the menu, the vouchers created once and printed again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/Ficha.h"
#include "marketing/ventanas/Mailings.h"
#include "marketing/ventanas/Ventanas_Marketing.h"
#include "products/Ventanas_Productos.h"
#include "report/Preview.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

constexpr qint64 kMailing = 4701;

// The two customers belong to different shops while the mailing belongs to one of them, so a page
// that printed the mailing's shop for everyone would fail. Tests queue the dialog's answer, click
// a button and then read the visible preview.
class MailingsSalidas : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    otra = s.bd.Valor("SELECT MAX(ID) FROM AX_EMPRESAS").toLongLong();
    // Equal lowest and highest keys mean the database has a single shop, so a second is added
    // under the next key.
    if (otra == optica) {
      otra = optica + 1;
      s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Óptica Norte')", {otra});
    }
    // Both names are set whether or not the second shop was just created, so the expected texts do
    // not depend on the database's own data.
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Óptica Centro' WHERE ID = ?", {optica});
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Óptica Norte' WHERE ID = ?", {otra});
    // Alba belongs to the other shop, Boix to the mailing's.
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_DIRECCION, CLI_CP, CLI_POBLACION) "
                  "VALUES (7300, ?, 'Ana', 'Alba', 'Calle Mayor 1', '27001', 'Lugo')", {otra});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_DIRECCION, CLI_CP, CLI_POBLACION) "
                  "VALUES (7301, ?, 'Bruno', 'Boix', 'Plaza Nueva 2', '48001', 'Bilbao')", {optica});
    // Inserted as frozen, with its two recipients added by hand below. The test of an unfrozen
    // list undoes both.
    s.bd.Ejecutar("INSERT INTO MA_MAILINGS (MAI_ID, MAI_EMP_ID, MAI_MTI_ID, MAI_DESCRIPCION, MAI_FECHA, MAI_IMPRESO) "
                  "VALUES (?, ?, 1, 'Primavera', CURRENT_DATE, 1)", {kMailing, optica});
    for (qint64 c : {7300, 7301}) s.bd.Ejecutar("INSERT INTO CL_MAILINGS (MCL_MAI_ID, MCL_CLI_ID) VALUES (?, ?)", {kMailing, c});
    ASSERT_TRUE(s.Iniciar());
    // Cards become top-level windows, so TearDown can find them in the application's list.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasMarketing();
    RegistrarVentanasProductos();
  }
  void TearDown() override {
    // Previews are separate top-level windows and not cards, so the loop over TfrmFicha would miss
    // them.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrxPreview*>(w)) w->close();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Closing only schedules the deletion of these windows; delivering the deferred deletions here
    // finishes it before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
  }
  TfrmMailings* Abrir(qint64 id) {
    auto* f = qobject_cast<TfrmMailings*>(AbrirFicha("TfrmMailings", {nullptr, id, {}, {}, nullptr}));
    if (f) {
      f->show();
      QApplication::setActiveWindow(f);
      QApplication::processEvents();
    }
    return f;
  }
  // Searches all the card's children by object name and gives null when there is none.
  static QToolButton* Boton(TfrmMailings* f, const char* nombre) { return f->findChild<QToolButton*>(nombre); }
  static void Clic(QWidget* w) {
    ASSERT_ALCANZABLE(w);
    QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
  }
  static void Teclear(QLineEdit* e, const QString& texto) {
    ASSERT_NE(e, nullptr);
    e->setFocus();
    // Selects what the field already holds, so the typed text replaces it. Without this, typing 3
    // into a field showing 1 would leave both digits.
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e, texto);
  }
  // The position dialog answered as a person: row, column, then its print button.
  void Posicion(const char* fila, const char* columna) {
    // The handler runs later, when the dialog opens and this method has already returned, so the
    // pointers are captured by value. They must point to text that is still alive then, as the
    // callers' literals are.
    r.AlDialogo([fila, columna](QDialog* d) {
      // Shown and activated first, because the typing and the reachability check need a visible
      // window.
      d->show();
      QApplication::setActiveWindow(d);
      Teclear(d->findChild<QLineEdit*>("txtFila"), QString::fromLatin1(fila));
      Teclear(d->findChild<QLineEdit*>("txtColumna"), QString::fromLatin1(columna));
      auto* imprimir = d->findChild<QToolButton*>("btnImprimir");
      EXPECT_TRUE(Alcanzable(imprimir));
      QTest::mouseClick(imprimir, Qt::LeftButton);
      // Hands back the result the dialog itself reached. If its print button did not accept the
      // position, the caller would see that and not a forced acceptance.
      return d->result();
    });
  }
  static TfrxPreview* Vista() {
    TfrxPreview* v = nullptr;
    // Hidden previews are skipped, since a closed one can stay in the list until it is deleted.
    // With several visible the last one found is returned, with none null, so tests close each
    // preview before asking for the next.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TfrxPreview*>(w); p && p->isVisible()) v = p;
    return v;
  }
  // Gives the text of each report object with that name, in report order, so the position of a
  // text in the list is its position on the labels.
  static QStringList Textos(TfrxPreview* v, const char* objeto) {
    QStringList t;
    for (const TfrxElemento* e : v->Informe().Elementos(0, QString::fromLatin1(objeto))) t << e->texto;
    return t;
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }

  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0, otra = 0;
};

TEST_F(MailingsSalidas, LabelsAndCardsStartAtTheChosenPositionWithEachCustomersShop) {
  TfrmMailings* f = Abrir(kMailing);
  ASSERT_NE(f, nullptr);
  struct Caso {
    const char* boton;
    const char* fila;
    const char* columna;
    const char* objetoNombre;
    const char* objetoOptica;
    // Labels go two across: row 3, column 2 leaves (3-1)*2 + (2-1) = 5 blanks. Cards go three
    // across: row 2, column 3 leaves (2-1)*3 + (3-1) = 5. Row 1, column 1 leaves none.
    int blancas;
  };
  const Caso casos[] = {{"btnImprimirEtiquetas", "3", "2", "NombreCliente", "Remite", 5},
                        {"btnCarnets", "2", "3", "NombreCliente", "Memo1", 5},
                        {"btnFotos", "1", "1", "NombreCliente", "Memo1", 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.boton);
    // Queued before the click, because the position is asked while the click is handled.
    Posicion(c.fila, c.columna);
    Clic(Boton(f, c.boton));
    TfrxPreview* v = Vista();
    ASSERT_NE(v, nullptr) << r.Textos().join('|').toStdString();
    QStringList nombres, opticas;
    // The blank positions are real entries in the report, so they are expected at the head of both
    // lists.
    for (int i = 0; i < c.blancas; ++i) {
      nombres << " ";
      opticas << "";
    }
    nombres << "Ana Alba" << "Bruno Boix";
    // Alba's shop is Óptica Norte although the mailing belongs to Óptica Centro: the shop printed
    // follows the customer.
    opticas << "Óptica Norte" << "Óptica Centro";
    QStringList vistos = Textos(v, c.objetoNombre);
    // A blank name may hold any amount of white space, so all such texts are brought to one space
    // before comparing.
    for (QString& t : vistos)
      if (t.trimmed().isEmpty()) t = " ";
    EXPECT_EQ(vistos, nombres);
    EXPECT_EQ(Textos(v, c.objetoOptica), opticas);
    // Closed and deleted here, so that Vista cannot return this preview for the next button.
    v->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Text on record would mean a notice or question appeared; these three outputs should finish
  // with the position dialog alone.
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_MAILINGS WHERE MCL_MAI_ID = ?", {kMailing}).toInt(), 2) << "nothing written";
}

TEST_F(MailingsSalidas, AListNotFrozenIsSelectedBeforeTheLabels) {
  s.bd.Ejecutar("UPDATE MA_MAILINGS SET MAI_IMPRESO = 0 WHERE MAI_ID = ?", {kMailing});
  // With no recipients stored, any label printed has to come from a selection made by the button
  // itself.
  s.bd.Ejecutar("DELETE FROM CL_MAILINGS");
  TfrmMailings* f = Abrir(kMailing);
  ASSERT_NE(f, nullptr);
  Posicion("1", "1");
  Clic(Boton(f, "btnImprimirEtiquetas"));
  TfrxPreview* v = Vista();
  ASSERT_NE(v, nullptr) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Valor("SELECT MAI_IMPRESO FROM MA_MAILINGS WHERE MAI_ID = ?", {kMailing}).toInt(), 1);
  // The mailing has no criteria, so it takes every customer not hidden. The number is read from
  // the database because it may hold customers besides the two inserted.
  const int clientes = Valor("SELECT COUNT(*) FROM CL_CLIENTES WHERE CLI_OCULTO = 0").toInt();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_MAILINGS WHERE MCL_MAI_ID = ?", {kMailing}).toInt(), clientes);
  // Starting at row 1, column 1 adds no blank entries, so the number of names equals the number of
  // customers.
  EXPECT_EQ(Textos(v, "NombreCliente").size(), clientes);
}

TEST_F(MailingsSalidas, TwoFixedPromotionsAreOfferedAndTheVouchersCreatedOnceThenPrintedAgain) {
  s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (62, 8, 'Vale de Cliente')");
  s.bd.Ejecutar("INSERT INTO AX_PROMOCIONES (PRM_ID, PRM_CONCEPTO, PRM_VALIDEZ, PRM_PER_IMPORTE_FIJO) VALUES (6, 'Primavera', 1, 20)");
  s.bd.Ejecutar("INSERT INTO AX_PROMOCIONES (PRM_ID, PRM_CONCEPTO, PRM_VALIDEZ, PRM_PER_PORCENTAJE_FIJO) VALUES (7, 'Otoño', 1, 10)");
  // This promotion is a percentage of the sale, neither a fixed amount nor a fixed percentage, so
  // it must stay out of the menu.
  s.bd.Ejecutar("INSERT INTO AX_PROMOCIONES (PRM_ID, PRM_CONCEPTO, PRM_VALIDEZ, PRM_PER_PORCENTAJE_VENTA) VALUES (8, 'Ventas', 1, 5)");
  TfrmMailings* f = Abrir(kMailing);
  ASSERT_NE(f, nullptr);
  // The click returns with the menu still open, which is what lets the test read its entries and
  // pick one afterwards.
  Clic(Boton(f, "btnPromociones"));
  auto* menu = f->findChild<QMenu*>("mnuPromociones");
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->isVisible());
  QStringList conceptos;
  for (QAction* a : menu->actions()) conceptos << a->text();
  // Otoño has the higher key, 7 against 6, but comes first, which shows that the order is by name.
  EXPECT_EQ(conceptos, (QStringList{"Otoño", "Primavera"})) << "the fixed ones, by name";
  QAction* primavera = menu->actions().at(1);
  ASSERT_ALCANZABLE(menu);
  // Accepts the dialog as it stands, without typing a position.
  r.AlDialogo([](QDialog*) { return int(QDialog::Accepted); });
  // The click falls on the centre of the entry's rectangle, in the menu's own coordinates, as a
  // person would choose it.
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(primavera).center());
  QApplication::processEvents();
  // One voucher for each of the two customers, tied to both the mailing and the chosen promotion.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE PRD_PROM_MAI_ID = ? AND PRD_PROM_PRM_ID = 6", {kMailing}).toInt(), 2);
  // This flag records that the vouchers exist; the second press below finds it set.
  EXPECT_EQ(Valor("SELECT MAI_PROMOCION_CREADA FROM MA_MAILINGS WHERE MAI_ID = ?", {kMailing}).toInt(), 1);
  TfrxPreview* v = Vista();
  ASSERT_NE(v, nullptr) << r.Textos().join('|').toStdString();
  // The first preview has to be gone, or the check after the second press could find it and pass
  // without a new one.
  v->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Again: no menu, the same vouchers printed.
  r.AlDialogo([](QDialog*) { return int(QDialog::Accepted); });
  Clic(Boton(f, "btnPromociones"));
  EXPECT_FALSE(menu->isVisible());
  EXPECT_NE(Vista(), nullptr) << r.Textos().join('|').toStdString();
  // Counted over all promotions of the mailing, so vouchers created again under another promotion
  // would show up too.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE PRD_PROM_MAI_ID = ?", {kMailing}).toInt(), 2);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

}  // namespace
