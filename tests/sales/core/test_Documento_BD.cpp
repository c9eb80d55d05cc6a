// The document's operations with no window: a quotation accepted as a sale, in the caller's
// transaction or its own, and refused in Spanish for a sale.
#include "dataset/DataSetTypes.h"
#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "sales/core/Documento.h"
#include "tests/sales/core/VentaPrueba.h"

namespace {

class Documento : public TVentaPrueba {
 protected:
  QString Cn() const { return QString::fromLatin1(TdmData::NombreConexion); }
  void Presupuesto(qint64 id) {
    VentaGuardada(id, {{1, "150", "0", "21"}, {1, "81", "0", "10"}}, "10");
    s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_VENTA = 0, VTA_PRESUPUESTO = 1 WHERE ID = ?", {id});
  }
  int Ventas() { return Valor("SELECT COUNT(*) FROM VT_VENTAS WHERE VTA_VENTA = 1").toInt(); }
};

TEST_F(Documento, AQuotationBecomesASaleWithItsLinesAndStaysLocked) {
  Presupuesto(9000);
  // Inside the caller's transaction: its rollback takes the sale back.
  {
    TTransaccion t(Cn());
    EXPECT_GT(Ventas::PasarAVenta(Cn(), 9000, optica, kEmpleado), 0);
    t.Rollback();
  }
  EXPECT_EQ(Ventas(), 0);
  EXPECT_EQ(Valor("SELECT VTA_CERRADA FROM VT_VENTAS WHERE ID = 9000").toInt(), 0);

  const qint64 venta = Ventas::PasarAVenta(Cn(), 9000, optica, kEmpleado);
  ASSERT_GT(venta, 0);
  EXPECT_EQ(Valor("SELECT CAST(VTA_IMPORTE_TOTAL AS VARCHAR(20)) || ' ' || CAST(VTA_IMPORTE_BASE AS VARCHAR(20)) || ' ' || "
                  "VTA_VENTA || VTA_PRESUPUESTO FROM VT_VENTAS WHERE ID = ?", {venta}).toString(),
            "207.90 177.84 10");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {venta}).toInt(), 2);
  EXPECT_EQ(Valor("SELECT VTA_CERRADA FROM VT_VENTAS WHERE ID = 9000").toInt(), 1) << "the quotation stays, locked";

  // A sale is no quotation: the server's reason, in Spanish.
  try {
    Ventas::PasarAVenta(Cn(), venta, optica, kEmpleado);
    ADD_FAILURE() << "a sale passed to sale";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Mensaje().contains(QStringLiteral("El documento no es un Presupuesto."))) << e.what();
  }
  EXPECT_EQ(Ventas(), 1);
}

}  // namespace
