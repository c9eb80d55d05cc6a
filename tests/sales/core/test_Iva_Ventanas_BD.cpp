// Every window that makes a line gives one product the same VAT and price: the sale and the
// invoice, with VAT by product and with VAT by the customer's invoicing type (the price then
// moved to the type's rate).
#include <QApplication>
#include <QMdiArea>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/forms/Ficha.h"
#include "products/Productos_Rutinas.h"
#include "sales/Factura.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "tests/sales/core/VentaPrueba.h"
#include "tests/support/Control.h"

namespace {

// The parameter is the value given to IvaPorTipoCliente: false takes VAT from the product, true
// from the customer's invoicing type.
class IvaVentanas : public TVentaPrueba, public ::testing::WithParamInterface<bool> {
 protected:
  void AntesDeIniciar() override {
    s.bd.Ejecutar("INSERT INTO AX_TIPO_FACTURACION (FTP_ID, FTP_TIPO_FACTURACION, FTP_IVA, FTP_REC_EQ) "
                  "VALUES (3, 'Reducido', 10, 1.4)");
    // The customer has this type in both runs, so only the flag decides which rates a line gets.
    s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_FACTURACION_TIPO_FTP_ID = 3 WHERE ID = ?", {kCliente});
    // 121 is 100 plus 21 %, so moving it to 10 % gives exactly 110.00 and no rounding can blur the
    // comparison.
    Producto(1001, Ventas::kGrupoOtros, kCategoriaOtros, "Estuche piel", "121");
    // Differs from the type's 1.4, so the surcharge on a line shows which source it came from.
    s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_REC_EQ = 5.2 WHERE ID = 1001");
  }
  void SetUp() override {
    TVentaPrueba::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasVentas();
    CrearModuloProductosRutinas(nullptr);
    IvaPorTipoCliente = GetParam();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Deferred deletions otherwise wait for the event loop; this destroys the closed windows
    // before the base fixture is torn down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    // The flag outlives the fixture, so a true left here would change the VAT of later tests in
    // the same process.
    IvaPorTipoCliente = false;
    TVentaPrueba::TearDown();
  }
  // Reads the dataset's current row. The field names are parameters because sale and invoice lines
  // name them differently; two decimals turn 1.4 into "1.40".
  static QString Linea(TClientDataSet* l, const char* iva, const char* rec, const char* pvp, const char* total) {
    auto t = [l](const char* c) { return l->FieldByName(QString::fromLatin1(c))->AsMoney().ToString(2); };
    return t(iva) + " " + t(rec) + " " + t(pvp) + " " + t(total);
  }
};

// The surcharge stays out of the price: by type it is 110.00, not 111.40. With one unit and no
// discount, the total equals the price.
TEST_P(IvaVentanas, TheSaleAndTheInvoiceGiveAProductTheSameVatAndPrice) {
  // By product: 21 % and its surcharge, 121.00. By the customer's type: 10 % and 1.4, the price
  // 121.00 × 110 / 121 = 110.00.
  const QString esperado = GetParam() ? "10.00 1.40 110.00 110.00" : "21.00 5.20 121.00 121.00";

  TfrmVentas* v = TfrmVentas::CreateVenta(nullptr, Ventas::kTipoOtros, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(v, nullptr);
  ASSERT_NE(v->AnadirProducto(1001, 1), nullptr) << r.Textos().join("|").toStdString();
  v->Documento().Lineas()->Post();
  EXPECT_EQ(Linea(v->Documento().Lineas(), "VPR_IVA", "VPR_REC_EQ", "VPR_PVP", "VPR_IMPORTE_TOTAL"), esperado);

  TfrmFactura* f = TfrmFactura::CreateFacturaCliente(nullptr, kCliente, nullptr, nullptr);
  ASSERT_NE(f, nullptr);
  f->AnadirProducto(1001);
  EXPECT_EQ(Linea(f->cdsLineas, "FLI_IVA", "FLI_REC_EQ", "FLI_PVP_CON_IMPUESTOS", "FLI_IMPORTE_TOTAL"), esperado)
      << r.Textos().join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(PorProductoYPorTipo, IvaVentanas, ::testing::Values(false, true));

}  // namespace
