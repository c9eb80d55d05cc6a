// Products made on a database just made by the creation command, as the template is, with none of
// the group or category rates a shop sets later: a new product of any group prices and saves at
// the general VAT rate without a rate typed.
#include "products/Productos.h"
#include "products/Productos_Gestion.h"
#include "tests/products/ProductosPrueba.h"
#include "tests/support/Alcanzable.h"

namespace {

class ProductosBaseNueva : public TProductosSesion {
 protected:
  void SetUp() override {
    TProductosSesion::SetUp();
    if (HasFatalFailure()) return;
    Arrancar();
  }
  static void Clic(QAbstractButton* b) {
    ASSERT_ALCANZABLE(b);
    QApplication::setActiveWindow(b->window());
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  static void Teclear(QWidget* w, const QString& texto) {
    ASSERT_ALCANZABLE(w);
    Escribir(w, texto, true);
  }
  static TfrmProductos* CardShown() {
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TfrmProductos*>(w); f && f->isVisible() && f->cdsDatos->State() == TDataSetState::dsInsert)
        return f;
    return nullptr;
  }
};

TEST_F(ProductosBaseNueva, ANewProductOfEveryGroupPricesAndSavesAtTheGeneralVat) {
  auto* l = TfrmGestion::Create<TfrmProductos_Gestion>(nullptr);
  l->show();
  struct Caso { QToolButton* grupo; int numero; };
  const Caso casos[] = {{l->btnMonturas, 1}, {l->btnCristales, 2}, {l->btnLentillas, 3}, {l->btnAudifonos, 4}, {l->btnOtros, 5}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.numero);
    Clic(c.grupo);
    Clic(l->btnAlta);
    TfrmProductos* f = CardShown();
    ASSERT_NE(f, nullptr) << r.Textos().join('|').toStdString();
    ASSERT_EQ(f->GrupoProducto, c.numero);
    EXPECT_EQ(f->txtIVA->text(), "21");
    const qint64 id = f->Clave();
    Teclear(f->txtModelo, QStringLiteral("Modelo %1").arg(c.numero));
    // Cost 10,00 and sale price 24,20 with the margin emptied: 24,20 is 20,00 before VAT
    // (24,20 / 1,21), twice the cost, so the margin is 100 (at 0 % it would be 142).
    Teclear(f->txtPVC, "10");
    Teclear(f->txtPVP, "24,20");
    Teclear(f->txtMargen, "");
    EXPECT_EQ(f->txtMargen->text(), "100");
    Clic(f->btnGuardar);
    EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
    QSqlQuery q = s.bd.Ejecutar("SELECT PRD_PRG_ID, CAST(PRD_IVA AS VARCHAR(20)), CAST(PRD_REC_EQ AS VARCHAR(20)), "
                                "CAST(PRD_PVP AS VARCHAR(20)), PRD_MARGEN_COMERCIAL FROM PR_PRODUCTOS WHERE ID = ?",
                                {id});
    ASSERT_TRUE(q.next()) << "not saved";
    EXPECT_EQ(q.value(0).toInt(), c.numero);
    EXPECT_EQ(q.value(1).toString(), "21.00");
    EXPECT_EQ(q.value(2).toString(), "0.00");
    EXPECT_EQ(q.value(3).toString(), "24.20");
    EXPECT_EQ(q.value(4).toInt(), 100);
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  l->Cerrar();
}

}  // namespace
