// Which tab of the job board each sale is on, as the database derives it from the links
// between sale lines, order lines, delivery-note lines and transfer lines.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <map>
#include <set>
#include <string>

#include "tests/support/BaseDatosPrueba.h"

namespace {

// This array and the one below are read with the same index, so a procedure and its tab name must
// keep the same position. Pestanas walks both with a fixed count of 5, which has to change with
// them.
const char* const kProcedimientos[] = {"AX_Encargos_PtePedir", "AX_Encargos_PteRecibir", "AX_Encargos_PteTaller",
                                       "AX_Encargos_PteEntrega", "AX_Encargos_PteCobrar"};
const char* const kPestanas[] = {"Pedir", "Recepcion", "Taller", "Entregar", "Cobrar"};

// The helpers write the linked rows that a sale leaves behind, and Pestanas reads back the tabs
// the stored procedures put it on; no tab is ever written directly. Sale ids repeat between tests
// (1, 2 and 7), so a test relies on starting without another test's rows.
class EncargosEsquema : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString(); }

  // A fatal assertion in a void helper returns from that helper alone: a refused statement fails
  // the test, but the caller's next inserts still run and may fail in turn, so read the first
  // message.
  void Sql(const QString& sql) {
    QSqlQuery q(bd.Conexion());
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
  }
  // A sale of shop `emp` of 100 with 40 pending; `extra` sets more columns ("COL = value, ...").
  void Venta(int id, int emp, const QString& extra = {}) {
    // The pending amount is left to the database: 100 - 60 gives the 40.00 that the rows test
    // reads back.
    Sql(QString("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL, "
                "VTA_A_CTA_IMPORTE) VALUES (%1, %2, 1, 1, DATE '2026-12-01', 100, 60)")
            .arg(id).arg(emp));
    // Runs after the insert, so it can replace a value just written: sale 16 raises the 60 already
    // paid to 100.
    if (!extra.isEmpty()) Sql(QString("UPDATE VT_VENTAS SET %1 WHERE ID = %2").arg(extra).arg(id));
  }
  // The line's shop is fixed at 1 whatever the sale's shop. Sale 12 is of shop 2 and is expected
  // under shop 2 and not under shop 1, so the filter must follow the sale.
  void Linea(int id, int venta, int proveedor, int grupo, int pedir = 1) {
    Sql(QString("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PEDIR, VPR_PRV_ID, VPR_PRG_ID) "
                "VALUES (%1, 1, %2, %3, %4, %5)")
            .arg(id).arg(venta).arg(pedir).arg(proveedor).arg(grupo));
  }
  void Pedido(int ped, int pli, int linea, int proveedor = 100, int grupo = 1) {
    // MATCHING updates an order that exists, so repeated calls can add lines to the same order.
    // The %1 inside the number takes the same value as the id: order 500 is numbered P-500.
    Sql(QString("UPDATE OR INSERT INTO CO_PEDIDOS (PED_ID, PED_EMP_ID, PED_PRV_ID, PED_PRG_ID, PED_NUMERO, PED_FECHA) "
                "VALUES (%1, 1, %2, %3, 'P-%1', TIMESTAMP '2026-12-02 10:00:00') MATCHING (PED_ID)")
            .arg(ped).arg(proveedor).arg(grupo));
    Sql(QString("INSERT INTO CO_PED_LINEAS (PLI_ID, PLI_EMP_ID, PLI_PED_ID, PLI_VPR_ID, PLI_PRG_ID, PLI_PRV_ID) "
                "VALUES (%1, 1, %2, %3, %4, %5)")
            .arg(pli).arg(ped).arg(linea).arg(grupo).arg(proveedor));
  }
  // The entry takes the id of its delivery-note line, so ali must be free in both tables.
  void Albaran(int alb, int ali, int pli) {
    Sql(QString("UPDATE OR INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID) VALUES (%1, 1, 100, 1) "
                "MATCHING (ALB_ID)").arg(alb));
    Sql(QString("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_EMP_ID, ALI_ALB_ID, ALI_PLI_ID, ALI_UNIDADES) VALUES (%1, 1, %2, %3, 1)")
            .arg(ali).arg(alb).arg(pli));
    // The line's unit enters through its entry: that is what receives the order line.
    Sql(QString("INSERT INTO CO_ALI_ENTRADAS (ALE_ID, ALE_EMP_ID, ALE_ALB_ID, ALE_ALI_ID, ALE_UNIDADES) VALUES (%1, 1, %2, %1, 1)")
            .arg(ali).arg(alb));
  }
  // Goods travel from shop 2 to shop 1. With validarDestino at 1 the sale is expected under
  // Recepcion (sale 14); with 0 it has moved on to Taller (sale 15).
  void Transferencia(int tra, int tli, int linea, int validarDestino) {
    Sql(QString("UPDATE OR INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO) VALUES (%1, 2, 1) "
                "MATCHING (TRA_ID)").arg(tra));
    Sql(QString("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_VPR_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_DESTINO) "
                "VALUES (%1, %2, %3, 1, %4)").arg(tli).arg(tra).arg(linea).arg(validarDestino));
  }

  // Sale -> the tabs it is listed on ("Pedir x2" when it has two rows there).
  std::map<int, std::string> Pestanas(int emp) {
    // A multiset keeps one name per row returned, which is what lets repeated rows of a sale be
    // counted below.
    std::map<int, std::multiset<std::string>> filas;
    for (int i = 0; i < 5; ++i) {
      QSqlQuery q(bd.Conexion());
      // EXPECT, because ASSERT cannot be used in a function that returns a value; after a failed
      // query the remaining tabs are still read.
      EXPECT_TRUE(q.exec(QString("SELECT VTA_ID FROM %1(%2)").arg(kProcedimientos[i]).arg(emp)))
          << q.lastError().text().toStdString();
      while (q.next()) filas[q.value(0).toInt()].insert(kPestanas[i]);
    }
    std::map<int, std::string> res;
    for (const auto& [venta, pestanas] : filas) {
      std::string texto;
      // upper_bound jumps over the repeats of a name, so two rows of Pedir give one "Pedir x2".
      // Names come out in alphabetical order, not in the order of the board.
      for (auto it = pestanas.begin(); it != pestanas.end(); it = pestanas.upper_bound(*it)) {
        if (!texto.empty()) texto += " ";
        texto += *it;
        if (pestanas.count(*it) > 1) texto += " x" + std::to_string(pestanas.count(*it));
      }
      res[venta] = texto;
    }
    return res;
  }

  TBaseDatosPrueba bd;
};

TEST_F(EncargosEsquema, EachSaleIsOnTheTabOfItsStep) {
  Venta(1, 1); Linea(11, 1, 100, 1);                                  // still to order
  Venta(2, 1); Linea(21, 2, 100, 1); Pedido(500, 5001, 21);           // ordered
  Venta(3, 1); Linea(31, 3, 100, 1); Pedido(501, 5011, 31); Albaran(700, 7001, 5011);  // received
  Venta(4, 1); Linea(41, 4, 100, 1, 0);                               // from stock: workshop at once
  Venta(5, 1, "VTA_ENCARGO_FECHA_PROCESADO = DATE '2026-12-03'"); Linea(51, 5, 100, 1);  // ready
  Venta(6, 1, "VTA_ENCARGO_FECHA_PROCESADO = DATE '2026-12-03', VTA_ENCARGO_FECHA_ENTREGA = DATE '2026-12-04'");
  Venta(7, 1); Linea(71, 7, 100, 1); Linea(72, 7, 200, 2);            // two suppliers
  Venta(8, 1); Linea(81, 8, 100, 1); Linea(82, 8, 100, 2); Linea(83, 8, 100, 1);  // two groups of one supplier
  Venta(9, 1, "VTA_ENCARGO_NO_SEGUIMIENTO = 1"); Linea(91, 9, 100, 1);  // skipped follow-up
  Venta(10, 1, "VTA_ENCARGO_FECHA_ENTREGA = DATE '2026-12-04', VTA_IMPOSIBLE_COBRAR = 1");  // uncollectable
  Venta(11, 1, "VTA_VENTA = 0, VTA_PRESUPUESTO = 1"); Linea(111, 11, 100, 1);  // quotation
  Venta(12, 2); Linea(121, 12, 100, 1);                               // another shop
  Venta(13, 1); Linea(131, 13, 100, 1); Linea(132, 13, 200, 1); Pedido(502, 5021, 131);  // half ordered
  Venta(14, 1); Linea(141, 14, 100, 1); Transferencia(900, 9001, 141, 1);  // in transit
  Venta(15, 1); Linea(151, 15, 100, 1); Transferencia(901, 9011, 151, 0);  // transfer arrived
  Venta(16, 1, "VTA_ENCARGO_FECHA_ENTREGA = DATE '2026-12-04', VTA_A_CTA_IMPORTE = 100");  // delivered, paid
  Venta(17, 1, "VTA_OCULTO = 1"); Linea(171, 17, 100, 1);             // hidden
  Venta(18, 1, "VTA_ENCARGO_FECHA_ENTREGA = DATE '2026-12-04'"); Linea(181, 18, 100, 1);  // delivered, not ordered

  // Sales 10, 11, 16 and 17 are missing because they belong on no tab, and a sale without rows
  // gets no entry in the map. Sale 12 is missing because of its shop.
  const std::map<int, std::string> unaOptica = {
      {1, "Pedir"}, {2, "Recepcion"}, {3, "Taller"}, {4, "Taller"}, {5, "Entregar"}, {6, "Cobrar"},
      {7, "Pedir x2"}, {8, "Pedir x2"}, {9, "Entregar"}, {13, "Pedir Recepcion"}, {14, "Recepcion"},
      {15, "Taller"}, {18, "Cobrar"}};
  EXPECT_EQ(Pestanas(1), unaOptica);
  std::map<int, std::string> todas = unaOptica;
  todas[12] = "Pedir";
  // -1 asks for every shop, so the result is the list of shop 1 plus sale 12.
  EXPECT_EQ(Pestanas(-1), todas);
  EXPECT_EQ(Pestanas(2), (std::map<int, std::string>{{12, "Pedir"}}));
}

TEST_F(EncargosEsquema, RowsCarryTheSupplierOrderAndAmounts) {
  Venta(7, 1); Linea(71, 7, 100, 1); Linea(72, 7, 200, 2); Linea(73, 7, 100, 1);
  Venta(2, 1); Linea(21, 2, 100, 1); Pedido(500, 5001, 21);
  QSqlQuery q(bd.Conexion());
  ASSERT_TRUE(q.exec("SELECT ID, VPR_PRV_ID, VPR_PRG_ID, PRV_NOMBRE_COMERCIAL, CAST(VTA_IMPORTE_PENDIENTE AS VARCHAR(20)) "
                     "FROM AX_Encargos_PtePedir(1) ORDER BY ID"));
  std::vector<std::string> filas;
  while (q.next())
    filas.push_back(QString("%1 %2 %3 %4 %5").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                  q.value(3).toString(), q.value(4).toString()).toStdString());
  EXPECT_EQ(filas, (std::vector<std::string>{"71 100 1 Indo 40.00", "72 200 2 Essilor 40.00"}));
  // On this tab ID is the order line's, 5001, not the sale line's. Sale 7 has nothing ordered and
  // must not add a second row.
  ASSERT_TRUE(q.exec("SELECT ID, VTA_ID, PED_ID, PED_NUMERO, VPR_PRV_ID FROM AX_Encargos_PteRecibir(-1)"));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(QString("%1 %2 %3 %4 %5").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                          q.value(3).toString(), q.value(4).toString()).toStdString(),
            "5001 2 500 P-500 100");
  EXPECT_FALSE(q.next());
}

TEST_F(EncargosEsquema, UncollectableDefaultsToZeroForNewSales) {
  Venta(1, 1);
  EXPECT_EQ(bd.Valor("SELECT VTA_IMPOSIBLE_COBRAR FROM VT_VENTAS WHERE ID = 1").toInt(), 0);
}

}  // namespace
