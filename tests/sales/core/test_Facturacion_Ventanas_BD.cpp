// A discounted sale with two VAT rates made at the counter and invoiced both ways a person
// does: "Facturar" in the sale (VTA_Facturar) and the invoice window's "Añadir Venta". Both
// invoices equal the sale line by line, by rate and in total, and the windows show the same.
// By hand: 150.00 at 21 % and 81.00 at 10 %, 10 % off: total 231.00 × 0.9 = 207.90; the lines
// bill 135.00 (base 135 / 1.21 = 111.570… -> 111.57, VAT 23.43) and 72.90 (base 72.90 / 1.1 =
// 66.272… -> 66.27, VAT 6.63): base 177.84, VAT 30.06.
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QTest>
#include <QToolButton>
#include <ostream>

#include "frame/data/Aperturas.h"
#include "frame/forms/WzControles.h"
#include "products/Productos_Rutinas.h"
#include "sales/Factura.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "tests/sales/VentanaVentaPrueba.h"
#include "tests/sales/core/VentaPrueba.h"
#include "tests/support/Control.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

class FacturacionVentanas : public TVentaPrueba {
 protected:
  void AntesDeIniciar() override {
    Producto(1001, Ventas::kGrupoOtros, kCategoriaOtros, "Estuche piel", "150");
    Producto(1002, Ventas::kGrupoOtros, kCategoriaOtros, "Bolsa", "81", "10");
  }
  void SetUp() override {
    TVentaPrueba::SetUp();
    if (HasFatalFailure()) return;
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));  // as the program starts
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasVentas();
    CrearModuloProductosRutinas(nullptr);
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    QLocale::setDefault(previo_);
    TVentaPrueba::TearDown();
  }
  QLocale previo_;
  // A saved sale of the two products with 10 % off.
  TfrmVentas* Venta() {
    TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, Ventas::kTipoOtros, kCliente, {}, nullptr, -1, -1);
    if (!f) return nullptr;
    f->show();
    f->AnadirProducto(1001, 1);
    f->AnadirProducto(1002, 1);
    f->Documento().Lineas()->Post();
    Teclear(Control<TWzEditAvancat>(f, "txtDescuentoPorcentaje"), "10");
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    QApplication::processEvents();
    return f;
  }
  // Each invoice line as "VAT: total base VAT", by sale line.
  QString Lineas(qint64 factura) {
    QStringList l;
    QSqlQuery q = s.bd.Ejecutar("SELECT CAST(FLI_IVA AS VARCHAR(10)) || ': ' || CAST(FLI_IMPORTE_TOTAL AS VARCHAR(20)) || ' ' || "
                                "CAST(FLI_IMPORTE_BASE AS VARCHAR(20)) || ' ' || CAST(FLI_IMPORTE_IVA AS VARCHAR(20)) "
                                "FROM VT_FAC_LINEA WHERE FLI_FAC_ID = ? ORDER BY FLI_VPR_ID",
                                {factura});
    while (q.next()) l << q.value(0).toString();
    return l.join(" | ");
  }
  QString Totales(qint64 factura) {
    return Valor("SELECT CAST(FAC_IMPORTE_TOTAL AS VARCHAR(20)) || ' ' || CAST(CAST(FAC_IMPORTE_BASE AS NUMERIC(15,2)) "
                 "AS VARCHAR(20)) || ' ' || CAST(CAST(FAC_IMPORTE_IVA AS NUMERIC(15,2)) AS VARCHAR(20)) FROM VT_FACTURA "
                 "WHERE FAC_ID = ?", {factura}).toString();
  }
};

TEST_F(FacturacionVentanas, BothWaysOfInvoicingASaleBillWhatTheSaleCharges) {
  const QString lineas = "21.00: 135.00 111.57 23.43 | 10.00: 72.90 66.27 6.63";
  TfrmVentas* a = Venta();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Control<TWzEditAvancat>(a, "txtImporteTotal")->text(), "207,90");
  EXPECT_EQ(Control<TWzEditAvancat>(a, "txtImporteBase")->text(), "177,84");
  EXPECT_EQ(Control<TWzEditAvancat>(a, "txtImporteIva")->text(), "30,06");
  const qint64 ventaA = a->Clave();
  ASSERT_EQ(Valor("SELECT CAST(VTA_IMPORTE_TOTAL AS VARCHAR(20)) || ' ' || CAST(VTA_IMPORTE_BASE AS VARCHAR(20)) || ' ' || "
                  "CAST(VTA_IMPORTE_IVA AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = ?", {ventaA}).toString(),
            "207.90 177.84 30.06")
      << r.Textos().join("|").toStdString();

  // "Factura" in the sale's print menu.
  r.Respuestas({Respuesta::Si});
  FacturarEnLaVenta(a);
  const qint64 facturaA = Valor("SELECT COALESCE(MAX(FAC_ID), -1) FROM VT_FACTURA").toLongLong();
  ASSERT_GT(facturaA, 0) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Lineas(facturaA), lineas);
  EXPECT_EQ(Totales(facturaA), "207.90 177.84 30.06");

  // The invoice window, adding another such sale.
  TfrmVentas* b = Venta();
  ASSERT_NE(b, nullptr);
  const qint64 ventaB = b->Clave();
  TfrmFactura* f = TfrmFactura::CreateFacturaCliente(nullptr, kCliente, nullptr, nullptr);
  ASSERT_NE(f, nullptr);
  f->show();
  f->AnadirVenta(ventaB);
  EXPECT_EQ(f->txtImporteTotal->text(), "207,90");
  EXPECT_EQ(f->txtImporteBase->text(), "177,84");
  EXPECT_EQ(f->txtImporteIva->text(), "30,06");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  QApplication::processEvents();
  const qint64 facturaB = f->Clave();
  EXPECT_EQ(Lineas(facturaB), lineas) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Totales(facturaB), "207.90 177.84 30.06");
}

}  // namespace
