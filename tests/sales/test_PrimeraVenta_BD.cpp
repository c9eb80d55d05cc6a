// A database just made by the creation command sells on its first day: the examination's sale
// button opens a sale, the lens without stock waits to be ordered, the amount on account goes
// into the shop's till without choosing one, and the invoice takes the year's series.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include "customers/Clientes.h"
#include "customers/Clientes_V_Optometria.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "sales/Ventas_As_Gafas.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kCliente = 501;
constexpr qint64 kLente = 3101;

class PrimeraVenta : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    // What the shop types in before its first sale: a customer, the examination and a lens
    // of the catalogue made to order by a lens maker of the first-day rows (supplier 100).
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, 'Marta', 'Soler')",
                  {kCliente, optica});
    s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA, OPT_OD_CILINDRO, OPT_OD_LEJOS, "
                  "OPT_OI_CILINDRO, OPT_OI_LEJOS) VALUES (7001, ?, ?, ?, -1, 0.5, -0.5, 1)",
                  {optica, kCliente, QDateTime(QDate::currentDate(), QTime(10, 0))});
    s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_MODELO, PRD_PVP, PRD_PVC, "
                  "PRD_IVA) VALUES (?, ?, 2, 100, 'Lente Pedido', 'L-1', 55, 25, 21)",
                  {kLente, optica});
    ASSERT_TRUE(s.Iniciar());
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    IdEmpleado = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPLEADOS").toLongLong();
    NivelSeguridad = 5;
    RegistrarVentanasVentas();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };
    IdEmpleado = 0;
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }
  template <class T>
  static T* Abierta() {
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
  }
  static void Teclear(QWidget* w, const QString& texto) {
    QApplication::setActiveWindow(w->window());
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, texto);
    QTest::keyClick(w, Qt::Key_Tab);
    QApplication::processEvents();
  }

  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
};

TEST_F(PrimeraVenta, FromTheExaminationASaleIsMadeItsLensWaitsToBeOrderedAndItIsPaidAndInvoiced) {
  auto* c = TfrmFicha::CreateConId<TfrmClientes>(nullptr, kCliente);
  ASSERT_NE(c, nullptr);
  c->grdOptometrias->SeleccionarFila(0);
  QTest::keyClick(c->grdOptometrias->Vista(), Qt::Key_Return);
  auto* o = Abierta<TfrmClientes_Optometria>();
  ASSERT_NE(o, nullptr);
  ASSERT_TRUE(o->btnVentaGafas->isVisible() && o->btnVentaGafas->isEnabled());
  QTest::mouseClick(o->btnVentaGafas, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TfrmVentas* v = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmVentas*>(w)) v = x;
  ASSERT_NE(v, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_PRESUPUESTO")->AsInteger(), 0) << "a sale, not a quotation";
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_VENTA")->AsInteger(), 1);
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_OPT_ID")->AsLargeInt(), 7001);
  // The assistant opened for the pair is not needed for this lens alone.
  if (auto* a = Abierta<TfrmVentas_As_Gafas>()) {
    r.Respuestas({Respuesta::No});
    a->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  ASSERT_NE(v->AnadirProducto(kLente, 1), nullptr) << r.Textos().join("|").toStdString();
  v->cdsProductos->Post();
  v->show();
  Teclear(v->txtACuenta, "50");
  EXPECT_EQ(v->cmbCuenta->currentText(), "Caja Principal") << "the shop's till, nothing to choose";
  QTest::mouseClick(v->btnGuardar, Qt::LeftButton);
  const qint64 venta = v->Clave();
  ASSERT_GT(venta, 0) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Valor("SELECT C.CUE_ALIAS || ' ' || CAST(V.VTA_A_CTA_IMPORTE AS VARCHAR(20)) FROM VT_VENTAS V "
                  "JOIN CX_CUENTAS C ON C.CUE_ID = V.VTA_A_CTA_CUE_ID WHERE V.ID = ? AND C.CUE_EMP_ID = V.ID_EMPRESA",
                  {venta}).toString(),
            "Caja Principal 50.00")
      << r.Textos().join("|").toStdString();
  // Without stock the lens is to be ordered: the job board's "Pedir" holds it under its maker.
  EXPECT_EQ(Valor("SELECT VPR_PEDIR FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? AND VPR_PRD_ID = ?", {venta, kLente}).toInt(), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM AX_Encargos_PtePedir(?) WHERE VTA_ID = ? AND VPR_PRV_ID = 100 AND VPR_PRG_ID = 2",
                  {optica, venta}).toInt(),
            1);

  // The first invoice of the year in the year's series.
  r.Respuestas({Respuesta::Si});
  const qint64 factura = v->FacturarVentaActual();
  ASSERT_GT(factura, 0) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Valor("SELECT FAC_NUMERO FROM VT_FACTURA WHERE FAC_ID = ?", {factura}).toString(),
            QString("F%1/00001").arg(QDate::currentDate().year()));
  EXPECT_EQ(Valor("SELECT CAST(FAC_IMPORTE_TOTAL AS VARCHAR(20)) FROM VT_FACTURA WHERE FAC_ID = ?", {factura}).toString(),
            "55.00");
}

}  // namespace
