// An inventory counted as the staff do it: codes scanned with F5 (a second scan of a product
// asks once, "no" keeps the first count), "Disminuir  Unidades" stopping at 1; then
// "Calcular Regularización": the corrections shown, printed and declined (stock unchanged),
// refused without the stock level, accepted (both windows close) so that the stock at the
// inventory's date equals the count. A label batch is never listed.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>

#include "frame/data/Aperturas.h"
#include "frame/forms/Grid.h"
#include "products/Entrada_CodiBarres_AmbUnitats.h"
#include "products/Productos_Inventario.h"
#include "products/Ventanas_Productos.h"
#include "report/Preview.h"
#include "tests/products/ProductosPrueba.h"
#include "tests/support/Alcanzable.h"

namespace {

// Prepares a shop with known stock and offers the steps the staff take: scanning, clicking, and
// finding the window that opened.
class InventarioBD : public TProductosPrueba {
 protected:
  void SetUp() override {
    TProductosPrueba::SetUp();
    // A fatal failure in the base set-up only leaves that function, so it is checked here before
    // its database is used.
    if (HasFatalFailure()) return;
    for (qint64 p : {101, 102, 103}) Producto(p, 5, {0}, "PRD_OCULTO");
    // Stock at the shop: 101 has 3 (counted 1 -> exit 2), 102 has -2 (counted 5 -> entry 7),
    // 103 has 4 and is not counted (exit 4).
    for (const auto& [id, p, u] : {std::tuple{1, 101, 3}, {2, 103, 4}})
      s.bd.Ejecutar("INSERT INTO PR_ENTRADAS (PEN_ID, ID_EMPRESA, PEN_PRD_ID, PEN_FECHA, PEN_UNIDADES) "
                    "VALUES (?, ?, ?, '2026-03-01', ?)", {id, optica, p, u});
    // An exit with no entry before it leaves 102 at -2, so the correction has to make up for the
    // negative stock too.
    s.bd.Ejecutar("INSERT INTO PR_SALIDAS (PSA_ID, ID_EMPRESA, PSA_PRD_ID, PSA_FECHA, PSA_UNIDADES) "
                  "VALUES (1, ?, 102, '2026-03-01', 2)", {optica});
    // Changing stock now needs level 4. The session works at 5, and the test drops below 4 to see
    // the refusal.
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_STOCK_MODIFICAR_NIV_ID = 4");
    Arrancar();
    NivelSeguridad = 5;
    // The table of windows that can be opened is shared by the program. It is emptied before the
    // product windows are registered and again after each test.
    VaciarAperturas();
    RegistrarVentanasProductos();
  }
  void TearDown() override {
    TProductosPrueba::TearDown();
    VaciarAperturas();
  }
  // Scans one product. What happens in the dialogs is set up first, because the F5 key does not
  // return until they are closed.
  void Escanear(TfrmProductos_Inventario* f, qint64 producto, int unidades) {
    r.AlDialogo([=](QDialog* d) {
      auto* dlg = qobject_cast<TfrmEntrada_CodiBarres_AmbUnitats*>(d);
      EXPECT_NE(dlg, nullptr);
      if (!dlg) return int(QDialog::Rejected);
      dlg->show();
      // The units are typed before the code, so the count is already there when Return in the code
      // box ends the entry.
      for (auto [e, t] : {std::pair{dlg->txtUnitats, QString::number(unidades)}, {dlg->txtDada, QString::number(producto)}}) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, t);
        QTest::keyClick(e, Qt::Key_Return);
      }
      return dlg->result();
    });
    // The dialog that follows an accepted scan is cancelled, which ends the round of scanning.
    r.AlDialogo([](QDialog*) { return int(QDialog::Rejected); });
    QTest::keyClick(f, Qt::Key_F5);
  }
  // Gives the lines as "product:units", for example "101:1 102:3". Record numbers start at 1, and
  // the last line is left as the current one.
  QString Lineas(TfrmProductos_Inventario* f) {
    QStringList l;
    for (int i = 0; i < f->cdsLineas->RecordCount(); ++i) {
      f->cdsLineas->SetRecNo(i + 1);
      l << f->cdsLineas->FieldByName("ILI_PRD_ID")->AsString() + ":" + f->cdsLineas->FieldByName("ILI_UNIDADES")->AsString();
    }
    return l.join(' ');
  }
  static void Click(QAbstractButton* b) {
    // If the button cannot be reached, the assertion leaves this function and no click is sent.
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  template <class T>
  static T* Abierta() {
    // Pending events run first so that a window just requested is really open. The first visible
    // window of the type is returned, or null, which callers must check.
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
  }
  // The stock is asked for at the date of the latest inventory, the moment at which it has to
  // equal the count.
  int Stock(qint64 p) {
    return Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, (SELECT MAX(INV_FECHA) FROM PR_INVENTARIO))", {p, optica}).toInt();
  }
};

TEST_F(InventarioBD, CountedByScannerThenRegularisedSoTheStockEqualsTheCount) {
  auto* f = TfrmFicha::CreateNueva<TfrmProductos_Inventario>(nullptr);
  QApplication::setActiveWindow(f);
  // Chooses the others group, to which the three products of the set-up belong.
  Click(f->btnOtros);
  Escribir(f->txtConcepto, "Marzo");
  Escanear(f, 101, 1);
  ASSERT_GT(f->Clave(), 0) << "saved before its first line" << r.Textos().join('|').toStdString();
  Escanear(f, 102, 3);
  // 102 again: asked once; "no" keeps the first count, "yes" adds.
  r.Respuestas({Respuesta::No});
  Escanear(f, 102, 2);
  EXPECT_EQ(r.Textos().filter("Este Producto ya aparece en el Inventario").size(), 1);
  EXPECT_EQ(Lineas(f), "101:1 102:3");
  r.Respuestas({Respuesta::Si});
  Escanear(f, 102, 2);
  EXPECT_TRUE(r.Contiene("Desea incrementarlo a 5 Unidades"));
  EXPECT_EQ(Lineas(f), "101:1 102:5");
  // "Disminuir  Unidades" on one unit leaves it.
  f->cdsLineas->Locate("ILI_PRD_ID", 101);
  Click(f->btnMenos);
  EXPECT_EQ(Lineas(f), "101:1 102:5");
  // 1 + 5 = 6 is read from the table itself: the lines are stored as they are counted, without a
  // separate save.
  EXPECT_EQ(Valor("SELECT SUM(ILI_UNIDADES) FROM PR_INV_LINEAS").toInt(), 6);
  // The key is kept because the card will be gone when the inventory is looked up at the end.
  const qint64 id = f->Clave();
  QPointer<TfrmProductos_Inventario> ficha(f);

  ASSERT_FALSE(f->HayCambios()) << "saved with its first line";
  Click(f->btnRegularizar);
  auto* g = Abierta<TfrmProductos_Inventario_Regularizar>();
  ASSERT_NE(g, nullptr) << r.Textos().join('|').toStdString();
  QStringList filas;
  for (int i = 0; i < g->cdsCorrecciones->RecordCount(); ++i) {
    g->cdsCorrecciones->SetRecNo(i + 1);
    filas << g->cdsCorrecciones->FieldByName("PRD_ID")->AsString() + ":" + g->cdsCorrecciones->FieldByName("CORRECCION")->AsString() +
                 ":" + g->cdsCorrecciones->FieldByName("UNIDADES")->AsString();
  }
  // Each correction is the count less the stock: 5 - (-2) is an entry of 7, 0 - 4 an exit of 4,
  // and 1 - 3 an exit of 2. A product that was not counted is taken as 0.
  EXPECT_EQ(filas, QStringList({"102:Entrada:7", "103:Salida:4", "101:Salida:2"}));
  EXPECT_EQ(g->gridCorrecciones->TextoPie("PRD_NOMBRE"), "3 Correcciones");
  EXPECT_EQ(g->Subgrupo, "Todos");

  // Printed, then declined: nothing written.
  Click(g->btnImprimir);
  ASSERT_NE(g->Vista, nullptr) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(g->Vista->Informe().Textos(0).join('|').contains("Salida")) << g->Vista->Informe().Textos(0).join('|').toStdString();
  // The answer is set before the preview closes, because closing it is what brings up the
  // question.
  r.Respuestas({Respuesta::No});
  g->Vista->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(r.Contiene("¿ Desea regularizar el Stock con las correcciones detectadas por el Inventario ?"));
  EXPECT_EQ(Stock(101), 3);
  // The one exit is the row inserted by the set-up.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_SALIDAS").toInt(), 1);

  // Without the stock level the click is refused.
  NivelSeguridad = 2;
  Click(g->btnRegularizar);
  EXPECT_TRUE(r.Contiene("No tiene permisos para modificar el Stock"));
  NivelSeguridad = 5;

  // This pointer and the one to the card turn null when their windows are destroyed, which is how
  // the test sees that both closed.
  QPointer<TfrmProductos_Inventario_Regularizar> ventana(g);
  r.Respuestas({Respuesta::Si});
  Click(g->btnRegularizar);
  // Closed windows are deleted later, by an event. It is delivered here so that the pointers can
  // be checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(r.Contiene("Se ha realizado la Regularización de Stocks")) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(ventana.isNull());
  EXPECT_TRUE(ficha.isNull()) << "the inventory card closes too";
  // The product nobody counted ends at 0, and 102 rises from -2 to 5.
  for (const auto& [p, contado] : {std::pair{101, 1}, {102, 5}, {103, 0}}) EXPECT_EQ(Stock(p), contado) << p;
  EXPECT_EQ(Valor("SELECT INV_CONCEPTO FROM PR_INVENTARIO WHERE INV_ID = ?", {id}).toString(), "Marzo");
}

TEST_F(InventarioBD, ALabelBatchIsNeverListed) {
  // The label window is the same class as the inventory card, opened by another action, with its
  // own title and no regularise button.
  ASSERT_TRUE(AbrirVentana("actProductos_ImpresionEtiquetas"));
  auto* f = Abierta<TfrmProductos_Inventario>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->windowTitle(), "Impresión de Etiquetas");
  EXPECT_FALSE(f->btnRegularizar->isVisible());
  Click(f->btnOtros);
  Escanear(f, 101, 2);
  ASSERT_GT(f->Clave(), 0) << r.Textos().join('|').toStdString();
  // The batch is stored as an inventory marked hidden, with its lines in the same table as any
  // other.
  EXPECT_EQ(Valor("SELECT INV_OCULTO FROM PR_INVENTARIO WHERE INV_ID = ?", {f->Clave()}).toInt(), 1);
  EXPECT_EQ(Valor("SELECT SUM(ILI_UNIDADES) FROM PR_INV_LINEAS WHERE ILI_INV_ID = ?", {f->Clave()}).toInt(), 2);
  // The label query gives one row for each unit, so 2 units of one product make 2 labels.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM INV_Etiquetas(?, 0)", {f->Clave()}).toInt(), 2);
  ASSERT_TRUE(AbrirVentana("actProductos_Inventario"));
  auto* l = qobject_cast<TfrmProductos_Inventario_Gestion*>(TfrmGestion::ListasAbiertas().value(0));
  ASSERT_NE(l, nullptr);
  // The inventory table does hold a row, the batch, yet the list stays empty because hidden
  // inventories are left out.
  EXPECT_EQ(l->cdsDatos->RecordCount(), 0);
}

}  // namespace
