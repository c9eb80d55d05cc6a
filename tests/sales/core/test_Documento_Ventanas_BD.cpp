// A new document's type is chosen before its row: "Añadir Ficha" on a sale opened by key asks
// it, a cancelled choice adds nothing and leaves the sale shown, a chosen one starts a
// document of that type.
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "frame/data/Aperturas.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "tests/sales/VentanaVentaPrueba.h"
#include "tests/sales/core/VentaPrueba.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Control.h"

namespace {

class DocumentoVentanas : public TVentaPrueba {
 protected:
  void SetUp() override {
    TVentaPrueba::SetUp();
    if (HasFatalFailure()) return;
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasVentas();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    TVentaPrueba::TearDown();
  }
  int Ventas() { return Valor("SELECT COUNT(*) FROM VT_VENTAS").toInt(); }
};

TEST_F(DocumentoVentanas, AddingOnASaleOpenedByKeyAsksTheTypeAndACancelAddsNothing) {
  VentaGuardada(9000, {{1, "150", "0", "21"}}, "0");
  auto* f = qobject_cast<TfrmVentas*>(AbrirFicha("TfrmVentas", {nullptr, 9000, {}, {}, nullptr}));
  ASSERT_NE(f, nullptr);
  ASSERT_ALCANZABLE(f->btnNou);

  r.AlDialogo([](QDialog*) { return int(QDialog::Rejected); });
  QTest::mouseClick(f->btnNou, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(f->Clave(), 9000) << "the sale stays shown";
  EXPECT_FALSE(f->HayCambios());
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();

  r.AlDialogo([](QDialog* d) {
    QTest::mouseClick(d->findChild<QPushButton*>("btnLentillas"), Qt::LeftButton);
    return d->result();
  });
  QTest::mouseClick(f->btnNou, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_NE(f->cdsDatos->FieldByName("ID")->AsLargeInt(), 9000);
  EXPECT_EQ(f->cdsDatos->FieldByName("VTA_VTP_ID")->AsInteger(), Ventas::kTipoLentillas);
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(Ventas(), 2) << r.Textos().join("|").toStdString();
}

// A new sale whose type choice is cancelled makes no row and no window.
TEST_F(DocumentoVentanas, ACancelledTypeMakesNoDocument) {
  r.AlDialogo([](QDialog*) { return int(QDialog::Rejected); });
  EXPECT_EQ(TfrmVentas::CreateVenta(nullptr, -1, kCliente, {}, nullptr, -1, -1), nullptr);
  QApplication::processEvents();
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<TfrmVentas*>(w) && w->isVisible());
  EXPECT_EQ(Ventas(), 0);
}

// Invoicing a sale the database refuses (a cancelled return has nothing to invoice) says why
// and gives no invoice.
TEST_F(DocumentoVentanas, InvoicingASaleWithNothingToInvoiceSaysWhy) {
  VentaGuardada(9000, {{1, "150", "0", "21"}}, "0");
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_VTP_ID = ?, VTA_ANULADA = 1 WHERE ID = 9000", {Ventas::kTipoDevolucion});
  auto* f = qobject_cast<TfrmVentas*>(AbrirFicha("TfrmVentas", {nullptr, 9000, {}, {}, nullptr}));
  ASSERT_NE(f, nullptr);
  r.Respuestas({Respuesta::Si});
  FacturarEnLaVenta(f);
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("La Venta no tiene líneas pendientes de facturar."))) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_FACTURA").toInt(), 0);
}

}  // namespace
