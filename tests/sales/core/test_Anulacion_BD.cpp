// The cancellation of a stored sale through the database's four procedures, as the dialog runs
// them: what the credit sale, the cancelled sale, the voucher, the exchange sale and the till
// hold afterwards, the credit invoice of an invoiced sale, a second cancellation refused, and a
// failure midway leaving nothing written. Amounts worked by hand in each test.
#include <QSqlError>

#include "dataset/DataSetTypes.h"
#include "sales/core/Anulacion.h"
#include "tests/sales/core/VentaPrueba.h"

namespace {

class Anulacion : public TVentaPrueba {
 protected:
  static constexpr qint64 kVenta = 9000;
  static constexpr qint64 kCaja = 11;
  static constexpr qint64 kProductoCambio = 7001;

  void SetUp() override {
    TVentaPrueba::SetUp();
    if (HasFatalFailure()) return;
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FSE_ID_ABONOS = ?", {kSerie});
    Producto(kProductoCambio, Ventas::kGrupoOtros, int(kCategoriaOtros), "Estuche", "40");
  }
  // The sale of the tests: 1 × 100 and 2 × 25 at 21 %, 150 in all, paid in cash at the till.
  void VentaPagada(const char* pagado = "150", qint64 venta = kVenta) {
    VentaGuardada(venta, {{1, "100", "0", "21"}, {2, "25", "0", "21"}}, "0");
    if (M(pagado) > Money())
      s.bd.Ejecutar("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_FPA_ID, VPA_FECHA, VPA_IMPORTE) "
                    "VALUES (?, ?, ?, ?, 1, CURRENT_DATE, ?)",
                    {venta, optica, venta, kCaja, QString(pagado)});
  }
  Ventas::TAnulacion Pedido(std::vector<bool> devolver, bool vale, const char* importeVale,
                            std::vector<Ventas::TProductoACambio> aCambio = {}, qint64 venta = kVenta) {
    Ventas::TDatosAnulacion d;
    d.pagado = VariantAMoneda(Valor("SELECT VTA_IMPORTE_TOTAL - VTA_IMPORTE_PENDIENTE FROM VT_VENTAS WHERE ID = ?", {venta}));
    d.dtoVenta = VariantAMoneda(Valor("SELECT VTA_DTO FROM VT_VENTAS WHERE ID = ?", {venta}));
    Ventas::TAnulacion a;
    a.venta = venta;
    a.optica = optica;
    a.empleado = kEmpleado;
    QSqlQuery q = s.bd.Ejecutar("SELECT ID_LINEA, VPR_IMPORTE_TOTAL FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? ORDER BY ID_LINEA",
                                {venta});
    for (size_t n = 0; q.next(); ++n) {
      const bool si = n < devolver.size() && devolver[n];
      d.lineas.push_back({VariantAMoneda(q.value(1)), si});
      if (si) a.lineas.push_back(q.value(0).toLongLong());
    }
    for (const auto& p : aCambio) d.aCambio.push_back(p.total);
    d.vale = vale;
    d.importeVale = M(importeVale);
    a.aCambio = std::move(aCambio);
    a.importes = Ventas::CalcularAnulacion(d);
    return a;
  }
  Ventas::TProductoACambio Cambio(int unidades) {
    const Ventas::TImportesLinea l = Ventas::CalcularLinea(unidades, M("40"), Money(), M("21"));
    return {kProductoCambio, unidades, M("40"), Money(), M("21"), l.base, l.total};
  }
  QString Texto(const QString& sql, const QVariantList& v = {}) { return Valor(sql, v).toString(); }
  // The till's day: "kind:cobro:pago" per movement, in kind order.
  QString Caja() {
    QStringList r;
    QSqlQuery q = s.bd.Ejecutar("SELECT MTP_ID, COBRO, PAGO FROM CX_MOVIMIENTOS_BASE(NULL, ?, NULL, CURRENT_DATE, CURRENT_DATE) "
                                "ORDER BY MTP_ID, COBRO, PAGO",
                                {kCaja});
    while (q.next())
      r << QStringLiteral("%1:%2:%3").arg(q.value(0).toInt()).arg(VariantAMoneda(q.value(1)).ToString(2))
               .arg(VariantAMoneda(q.value(2)).ToString(2));
    return r.join(" ");
  }
  int Filas(const char* tabla) { return Valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabla))).toInt(); }
};

// All back, 150 paid: A = 150, all of it in cash out of the till.
TEST_F(Anulacion, EveryLineBackOnAPaidSaleRefundsItAllFromTheTill) {
  VentaPagada();
  const Ventas::TResultadoAnulacion r = Ventas::ConfirmarAnulacion(s.bd.NombreConexion(), Pedido({true, true}, false, "0"));
  ASSERT_GT(r.abono, 0);
  EXPECT_EQ(r.vale, 0);
  EXPECT_EQ(r.aCambio, 0);
  EXPECT_EQ(r.factura, 0);
  EXPECT_EQ(Texto("SELECT VTA_VTP_ID || ' ' || VTA_VENTA || ' ' || VTA_ANULADA || ' ' || VTA_IMPORTE_TOTAL || ' ' || "
                  "VTA_IMPORTE_BASE || ' ' || VTA_IMPORTE_PENDIENTE || ' ' || VTA_CLI_ID || ' ' || VTA_ANULA_VTA_ID "
                  "FROM VT_VENTAS WHERE ID = ?",
                  {r.abono}),
            QStringLiteral("7 1 0 -150.00 -123.96 0.00 %1 %2").arg(kCliente).arg(kVenta));
  EXPECT_EQ(Texto("SELECT LIST(VPR_UNIDADES || '/' || VPR_IMPORTE_TOTAL || '/' || VPR_IMPORTE_BASE, ' ') FROM "
                  "(SELECT * FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? ORDER BY ID_LINEA)",
                  {r.abono}),
            "-1/-100.00/-82.64 -2/-50.00/-41.32");
  EXPECT_EQ(Texto("SELECT VTA_ANULADA || ' ' || VTA_ABONO_VTA_ID FROM VT_VENTAS WHERE ID = ?", {kVenta}),
            QStringLiteral("1 %1").arg(r.abono));
  EXPECT_EQ(Valor("SELECT SUM(VPR_DEVUELTO) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {kVenta}).toInt(), 2);
  EXPECT_EQ(Caja(), "4:150.00:0.00 8:0.00:150.00");
}

// Line 1 back (100), line 2 kept (50): A = 150 − 50 = 100. Voucher 30 and an exchange of
// 1 × 40 (base 40 / 1.21 = 33.06): R = 100 − 70 = 30, PAGO = min(40, 70) = 40.
TEST_F(Anulacion, VoucherExchangeAndCashShareTheCredit) {
  VentaPagada();
  const Ventas::TAnulacion a = Pedido({true, false}, true, "30", {Cambio(1)});
  ASSERT_EQ(a.importes.aAbonar, M("100"));
  ASSERT_EQ(a.importes.efectivo, M("30"));
  ASSERT_EQ(a.importes.pago, M("40"));
  const Ventas::TResultadoAnulacion r = Ventas::ConfirmarAnulacion(s.bd.NombreConexion(), a);
  ASSERT_GT(r.aCambio, 0);
  ASSERT_GT(r.vale, 0);
  EXPECT_EQ(Texto("SELECT VTA_IMPORTE_TOTAL || ' ' || VTA_IMPORTE_PENDIENTE FROM VT_VENTAS WHERE ID = ?", {r.abono}),
            "-100.00 0.00");
  EXPECT_EQ(Texto("SELECT LIST(VPR_DEVUELTO, ' ') FROM (SELECT * FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? ORDER BY ID_LINEA)",
                  {kVenta}),
            "1 0");
  // The voucher: group 8, category 64, price −30, valid a year, from the cancelled sale.
  EXPECT_EQ(Texto("SELECT PRD_PRG_ID || ' ' || PRD_PRS_ID || ' ' || PRD_PVP || ' ' || PRD_PROM_VTA_ID || ' ' || "
                  "PRD_PROM_CLI_ID || ' ' || PRD_PROM_UN_SOLO_USO || ' ' || "
                  "IIF(PRD_PROM_VALIDEZ = DATEADD(1 YEAR TO CURRENT_DATE), 'un año', PRD_PROM_VALIDEZ) "
                  "FROM PR_PRODUCTOS WHERE ID = ?",
                  {r.vale}),
            QStringLiteral("8 64 -30.00 %1 %2 1 un año").arg(kVenta).arg(kCliente));
  // The exchange sale: one line of 1 × 40, paid 40 from the credit.
  EXPECT_EQ(Texto("SELECT VTA_VTP_ID || ' ' || VTA_CLI_ID || ' ' || VTA_IMPORTE_TOTAL || ' ' || VTA_IMPORTE_BASE || ' ' || "
                  "VTA_IMPORTE_PENDIENTE FROM VT_VENTAS WHERE ID = ?",
                  {r.aCambio}),
            QStringLiteral("%1 %2 40.00 33.06 0.00").arg(Ventas::kTipoOtros).arg(kCliente));
  EXPECT_EQ(Texto("SELECT LIST(VPR_PRD_ID || '/' || VPR_NOMBRE || '/' || VPR_UNIDADES || '/' || VPR_IMPORTE_TOTAL, ' ') "
                  "FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?",
                  {r.aCambio}),
            QStringLiteral("%1/Estuche/1/40.00").arg(kProductoCambio));
  EXPECT_EQ(Texto("SELECT LIST(VPA_IMPORTE, ' ') FROM (SELECT * FROM VT_PAGOS WHERE VPA_VTA_ID = ? ORDER BY VPA_IMPORTE)",
                  {r.abono}),
            "-40.00 -30.00 -30.00");
  EXPECT_EQ(Texto("SELECT LIST(VPA_IMPORTE, ' ') FROM VT_PAGOS WHERE VPA_VTA_ID = ?", {r.aCambio}), "40.00");
  // Only the cash refund moves the till.
  EXPECT_EQ(Caja(), "4:150.00:0.00 8:0.00:30.00");
}

// An exchange worth more than A: 3 × 40 = 120 against A = 100: the credit pays 100, 20 stay
// pending on the exchange sale, no cash goes back.
TEST_F(Anulacion, AnExchangeAboveTheCreditLeavesTheRestPending) {
  VentaPagada();
  const Ventas::TResultadoAnulacion r =
      Ventas::ConfirmarAnulacion(s.bd.NombreConexion(), Pedido({true, false}, false, "0", {Cambio(3)}));
  EXPECT_EQ(Texto("SELECT VTA_IMPORTE_TOTAL || ' ' || VTA_IMPORTE_PENDIENTE FROM VT_VENTAS WHERE ID = ?", {r.aCambio}),
            "120.00 20.00");
  EXPECT_EQ(Texto("SELECT CAST(VTA_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = ?", {r.abono}), "0.00");
  EXPECT_EQ(Caja(), "4:150.00:0.00");
}

// Half paid (75): A = 75 − 50 = 25 of the 100 given back; the credit sale keeps −75 pending,
// which cancels the 75 still pending on the original.
TEST_F(Anulacion, APartlyPaidSaleGivesBackOnlyWhatWasPaid) {
  VentaPagada("75");
  const Ventas::TResultadoAnulacion r = Ventas::ConfirmarAnulacion(s.bd.NombreConexion(), Pedido({true, false}, false, "0"));
  EXPECT_EQ(Texto("SELECT CAST(VTA_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = ?", {r.abono}), "-75.00");
  EXPECT_EQ(Texto("SELECT CAST(VTA_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = ?", {kVenta}), "75.00");
  EXPECT_EQ(Caja(), "4:75.00:0.00 8:0.00:25.00");
}

// The credit sale is invoiced only when the original was, with a total other than 0.
TEST_F(Anulacion, OnlyAnInvoicedSaleWithATotalGivesACreditInvoice) {
  struct Caso {
    const char* nombre;
    bool facturada;
    bool totalCero;
    const char* facturaAbono;  // the credit invoice's total, or "" for none
  };
  qint64 venta = 9100;
  for (const Caso& c : {Caso{"facturada", true, false, "-150.00"}, Caso{"sin facturar", false, false, ""},
                        Caso{"facturada con total 0", true, true, ""}}) {
    SCOPED_TRACE(c.nombre);
    ++venta;
    if (c.totalCero) {
      VentaGuardada(venta, {{1, "0", "0", "21"}}, "0");
    } else {
      VentaPagada("150", venta);
    }
    if (c.facturada) {
      ASSERT_GT(Valor("SELECT FAC_ID FROM \"VTA_Facturar\"(?, NULL, NULL)", {venta}).toLongLong(), 0);
    }
    const Ventas::TResultadoAnulacion r =
        Ventas::ConfirmarAnulacion(s.bd.NombreConexion(), Pedido({true, true}, false, "0", {}, venta));
    EXPECT_EQ(Texto("SELECT LIST(F.FAC_IMPORTE_TOTAL) FROM VT_FACTURA F WHERE EXISTS (SELECT 1 FROM VT_FAC_LINEA L "
                    "JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.FLI_VPR_ID WHERE L.FLI_FAC_ID = F.FAC_ID AND P.VPR_VTA_ID = ?)",
                    {r.abono}),
              QString::fromLatin1(c.facturaAbono));
    EXPECT_EQ(r.factura > 0, *c.facturaAbono != 0);
  }
}

// A cancelled sale is refused the second time, and its one credit sale stays alone.
TEST_F(Anulacion, ASaleIsCancelledOnce) {
  VentaPagada();
  const Ventas::TAnulacion a = Pedido({true, true}, false, "0");
  Ventas::ConfirmarAnulacion(s.bd.NombreConexion(), a);
  try {
    Ventas::ConfirmarAnulacion(s.bd.NombreConexion(), a);
    ADD_FAILURE() << "cancelled twice";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Mensaje().contains(QString::fromUtf8("ya está Anulada"))) << e.Mensaje().toStdString();
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_VENTAS WHERE VTA_ANULA_VTA_ID = ?", {kVenta}).toInt(), 1);
  EXPECT_EQ(Caja(), "4:150.00:0.00 8:0.00:150.00");
}

// A failure in the third procedure (the exchange sale) leaves nothing of the first two; once it
// is gone the same confirmation goes through once.
TEST_F(Anulacion, AFailureMidwayLeavesNothingWritten) {
  VentaPagada();
  // The failure stays while PRUEBA_FALLO holds a row (a plain write turns it off: a dropped
  // trigger may live on in the program's attachment).
  s.bd.Definir("CREATE EXCEPTION PRUEBA_FALLO 'Fallo de prueba'");
  s.bd.Definir("CREATE TABLE PRUEBA_FALLO (ACTIVO INTEGER)");
  s.bd.Definir("CREATE TRIGGER PRUEBA_FALLO_ACAMBIO FOR VT_VENTAS ACTIVE BEFORE INSERT POSITION 20 AS BEGIN "
               "IF (NEW.VTA_ANULA_VTA_ID IS NOT NULL AND NEW.VTA_VTP_ID <> 7 AND EXISTS (SELECT 1 FROM PRUEBA_FALLO)) "
               "THEN EXCEPTION PRUEBA_FALLO; END");
  s.bd.Ejecutar("INSERT INTO PRUEBA_FALLO (ACTIVO) VALUES (1)");
  const Ventas::TAnulacion a = Pedido({true, false}, true, "30", {Cambio(1)});
  const int ventas = Filas("VT_VENTAS"), lineas = Filas("VT_PRODUCTOS"), pagos = Filas("VT_PAGOS"),
            productos = Filas("PR_PRODUCTOS");
  EXPECT_THROW(Ventas::ConfirmarAnulacion(s.bd.NombreConexion(), a), EDatabaseError);
  EXPECT_EQ(Filas("VT_VENTAS"), ventas);
  EXPECT_EQ(Filas("VT_PRODUCTOS"), lineas);
  EXPECT_EQ(Filas("VT_PAGOS"), pagos);
  EXPECT_EQ(Filas("PR_PRODUCTOS"), productos);
  EXPECT_EQ(Texto("SELECT VTA_ANULADA || ' ' || COALESCE(VTA_ABONO_VTA_ID, 0) FROM VT_VENTAS WHERE ID = ?", {kVenta}), "0 0");
  EXPECT_EQ(Valor("SELECT SUM(VPR_DEVUELTO) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {kVenta}).toInt(), 0);
  EXPECT_EQ(Caja(), "4:150.00:0.00");
  s.bd.Ejecutar("DELETE FROM PRUEBA_FALLO");
  const Ventas::TResultadoAnulacion r = Ventas::ConfirmarAnulacion(s.bd.NombreConexion(), a);
  EXPECT_GT(r.aCambio, 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_VENTAS WHERE VTA_ANULA_VTA_ID = ?", {kVenta}).toInt(), 2);
  EXPECT_EQ(Caja(), "4:150.00:0.00 8:0.00:30.00");
}

// The procedures refuse what would give back more than was paid or make an exchange row
// without units, whoever calls them.
TEST_F(Anulacion, TheProceduresRefuseAmountsOutOfBounds) {
  VentaPagada();
  struct Caso {
    const char* sql;
    const char* texto;
  };
  for (const Caso& c : {Caso{"EXECUTE PROCEDURE VTA_Anular_Abono(9000, 1, 9001, 150.01, 0)", "no puede superar lo pagado"},
                        Caso{"EXECUTE PROCEDURE VTA_Anular_Abono(9000, 1, 9001, 100, 100.01)", "no puede superar lo pagado"},
                        Caso{"EXECUTE PROCEDURE VTA_Anular_Abono(9000, 1, 9001, -1, 0)", "no puede superar lo pagado"},
                        Caso{"EXECUTE PROCEDURE VTA_Anular_ACambio(9000, 1, 9001, 0, 0)", "no está anulada"}}) {
    SCOPED_TRACE(c.sql);
    QSqlQuery q(s.bd.Conexion());
    EXPECT_FALSE(q.exec(QString::fromLatin1(c.sql).replace("(9000, 1,", QStringLiteral("(9000, %1,").arg(optica))));
    EXPECT_TRUE(q.lastError().text().contains(QString::fromUtf8(c.texto))) << q.lastError().text().toStdString();
  }
  QSqlQuery q(s.bd.Conexion());
  ASSERT_TRUE(q.exec(QStringLiteral("EXECUTE PROCEDURE VTA_Anular_Abono(9000, %1, 9001, 150, 0)").arg(optica))) << q.lastError().text().toStdString();
  ASSERT_TRUE(q.exec(QStringLiteral("EXECUTE PROCEDURE VTA_Anular_ACambio(9000, %1, 9001, 0, 0)").arg(optica))) << q.lastError().text().toStdString();
  ASSERT_TRUE(q.next());
  const qint64 cambio = q.value(0).toLongLong();
  for (int unidades : {0, -1}) {
    EXPECT_FALSE(q.exec(QStringLiteral("EXECUTE PROCEDURE VTA_Anular_ACambio_Producto(%1, %2, 1, %3, 40, 0, 33.06, 40)")
                            .arg(kProductoCambio).arg(cambio).arg(unidades)));
    EXPECT_TRUE(q.lastError().text().contains("unidades")) << q.lastError().text().toStdString();
  }
}

}  // namespace
