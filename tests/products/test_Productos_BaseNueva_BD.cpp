// Products made on a database just made by the creation command, as the template is, with none of
// the group or category rates a shop sets later: a new product of any group prices and saves at
// the general VAT rate without a rate typed.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLocale>
#include <QMdiArea>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Derechos.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/WzControles.h"
#include "products/Productos.h"
#include "products/Productos_Gestion.h"
#include "products/Productos_Rutinas.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

class ProductosBaseNueva : public ::testing::Test {
 protected:
  void SetUp() override {
    // The number formats the main window sets at start (decimal comma).
    previo_ = QLocale();
    QLocale numeros(QLocale::German, QLocale::Germany);
    numeros.setNumberOptions(QLocale::DefaultNumberOptions);
    QLocale::setDefault(numeros);
    ASSERT_TRUE(s.Iniciar());
    CrearModuloProductosRutinas(&modulos_);
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLocale::setDefault(previo_);
  }
  static void Clic(QAbstractButton* b) {
    ASSERT_ALCANZABLE(b);
    QApplication::setActiveWindow(b->window());
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  static void Teclear(QWidget* w, const QString& texto) {
    ASSERT_ALCANZABLE(w);
    QApplication::setActiveWindow(w->window());
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    QTest::keyClicks(w, texto);
    QTest::keyClick(w, Qt::Key_Tab);
    QApplication::processEvents();
  }
  static TfrmProductos* CardShown() {
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TfrmProductos*>(w); f && f->isVisible() && f->cdsDatos->State() == TDataSetState::dsInsert)
        return f;
    return nullptr;
  }

  QLocale previo_;
  TSesionPrueba s;
  TRespondedorPrueba r;
  QObject modulos_;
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
