// What the sales statements that run at every payment, at a quotation's deletion and in the
// invoice's sale picker read, with 300 invoiced sales of other customers and an earlier year
// behind them: as many rows as on a new database. A shop's database keeps the index
// statistics of the new file until it is restored, so the statements must find their rows
// from the sale's, customer's or dates' keys whatever the statistics say.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <iterator>
#include <vector>

#include "tests/support/BaseDatosPrueba.h"

namespace {

class LecturasHistoria : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (1, 1, 1, 'Caja')");
    bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE) VALUES (5, 'Ana')");
    bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE) VALUES (6, 'Pau')");  // Ana's son
    bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE, CLI_CC_CLIENTE_CORPORATIVO) VALUES (30, 'Empresa', 1)");
    bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE, CLI_CC_ID) VALUES (31, 'Empleado', 30)");
    bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE) VALUES (40, 'Otro')");
    // Sales of April 2026 (two lines: 121 and 29) and a quotation of Ana's.
    struct {
      qint64 id;
      QVariant cliente, empresa;
      const char* fecha;
      int venta;
    } const ventas[] = {
        {7, 5, {}, "2026-04-02", 1},   {8, 31, {}, "2026-04-03", 1}, {9, 40, 30, "2026-04-04", 1},
        {10, {}, {}, "2026-04-05", 1}, {11, 30, {}, "2026-04-06", 1}, {13, 6, {}, "2026-04-07", 1},
        {12, 5, {}, "2026-04-08", 0},
    };
    for (const auto& v : ventas) {
      bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_CCC_ID, VTA_VENTA, VTA_PRESUPUESTO, VTA_FECHA, "
                  "VTA_IMPORTE_TOTAL) VALUES (?, 1, ?, ?, ?, ?, ?, 150)",
                  {v.id, v.cliente, v.empresa, v.venta, 1 - v.venta, QString(v.fecha)});
      bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, VPR_DTO, "
                  "VPR_IMPORTE_TOTAL) VALUES (?, ?, 'Montura', 1, 121, 21, 0, 121)", {v.id * 10 + 1, v.id});
      bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, VPR_DTO, "
                  "VPR_IMPORTE_TOTAL) VALUES (?, ?, 'Funda', 1, 29, 21, 0, 29)", {v.id * 10 + 2, v.id});
    }
    // Invoice 70 holds the frame of sale 7 (121 of its 150); sale 7 was paid 50.
    bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_CLI_ID, FAC_FECHA, FAC_IMPORTE_TOTAL) "
                "VALUES (70, 1, 5, '2026-04-02', 121)");
    bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_UNIDADES, FLI_IMPORTE_TOTAL) "
                "VALUES (700, 70, 71, 1, 121)");
    bd.Ejecutar("INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (1, 7, 1, 50)");
    // 121 - 50 x 121 / 150 (40.33).
    ASSERT_EQ(Pendiente().toStdString(), "80.67");
  }

  QString Pendiente() {
    return bd.Valor("SELECT CAST(FAC_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_FACTURA WHERE FAC_ID = 70").toString();
  }

  // 300 sales of March 2025, half of customer 40 and half without customer, each invoiced
  // whole in an invoice of its own.
  void Historia() {
    bd.Ejecutar("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                "  WHILE (I <= 300) DO BEGIN "
                "    INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL) "
                "    VALUES (1000 + :I, 1, IIF(MOD(:I, 2) = 0, 40, NULL), 1, '2025-03-01', 150); "
                "    INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, VPR_DTO, "
                "      VPR_IMPORTE_TOTAL) VALUES ((1000 + :I) * 10 + 1, 1000 + :I, 'Montura', 1, 121, 21, 0, 121); "
                "    INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, VPR_DTO, "
                "      VPR_IMPORTE_TOTAL) VALUES ((1000 + :I) * 10 + 2, 1000 + :I, 'Funda', 1, 29, 21, 0, 29); "
                "    INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_IMPORTE_TOTAL) "
                "      VALUES (5000 + :I, 1, '2025-03-01', 150); "
                "    INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_UNIDADES, FLI_IMPORTE_TOTAL) "
                "      VALUES (900000 + :I * 2, 5000 + :I, (1000 + :I) * 10 + 1, 1, 121); "
                "    INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_UNIDADES, FLI_IMPORTE_TOTAL) "
                "      VALUES (900001 + :I * 2, 5000 + :I, (1000 + :I) * 10 + 2, 1, 29); "
                "    I = I + 1; "
                "  END "
                "END");
  }

  // Runs `paso` in a transaction of the program's connection and rolls it back; the rows that
  // transaction read (by index and in full).
  qint64 Lecturas(const std::function<void(QSqlDatabase&)>& paso) {
    QSqlDatabase cn = bd.Conexion();
    EXPECT_TRUE(cn.transaction());
    paso(cn);
    const qint64 n = TBaseDatosPrueba::FilasLeidas(cn);
    EXPECT_TRUE(cn.rollback());
    return n;
  }

  TBaseDatosPrueba bd;
};

void Ejecutar(QSqlDatabase& cn, const QString& sql) {
  QSqlQuery q(cn);
  EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

// A payment of a sale, its change and its removal, and a change of the amount on account,
// make the sale's invoices work out what they have pending again.
TEST_F(LecturasHistoria, APaymentOfASaleReadsTheSameRowsWhateverTheHistory) {
  struct Caso {
    const char* nombre;
    const char* sql;
    const char* pendiente;  // invoice 70's, worked out in the transaction
  };
  const Caso casos[] = {
      // 121 - (50 + 30) x 121 / 150, each payment's share in cents: 40.33 + 24.20.
      {"a new payment", "INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (2, 7, 1, 30)", "56.47"},
      {"a payment moved to another sale", "UPDATE VT_PAGOS SET VPA_VTA_ID = 8 WHERE ID = 1", "121.00"},
      {"a payment removed", "DELETE FROM VT_PAGOS WHERE ID = 1", "121.00"},
      // 121 - (15 + 50) x 121 / 150: 12.10 + 40.33.
      {"an amount on account", "UPDATE VT_VENTAS SET VTA_A_CTA_IMPORTE = 15 WHERE ID = 7", "68.57"},
  };
  std::vector<qint64> nuevas;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    QString visto;
    nuevas.push_back(Lecturas([&](QSqlDatabase& cn) {
      Ejecutar(cn, c.sql);
      QSqlQuery q(cn);
      EXPECT_TRUE(q.exec("SELECT CAST(FAC_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_FACTURA WHERE FAC_ID = 70") && q.next());
      visto = q.value(0).toString();
    }));
    EXPECT_EQ(visto.toStdString(), c.pendiente);
    ASSERT_GT(nuevas.back(), 0);
  }
  Historia();
  for (size_t i = 0; i < std::size(casos); ++i) {
    SCOPED_TRACE(casos[i].nombre);
    const qint64 llena = Lecturas([&](QSqlDatabase& cn) { Ejecutar(cn, casos[i].sql); });
    EXPECT_LE(llena, nuevas[i] + 5) << "on a new database " << nuevas[i];
  }
  EXPECT_EQ(Pendiente().toStdString(), "80.67");
}

TEST_F(LecturasHistoria, DeletingAQuotationReadsTheSameRowsWhateverTheHistory) {
  auto borrar = [&](QSqlDatabase& cn) {
    Ejecutar(cn, "EXECUTE PROCEDURE VTA_Borrar(12)");
    QSqlQuery q(cn);
    EXPECT_TRUE(q.exec("SELECT COUNT(*) FROM VT_VENTAS WHERE ID = 12") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
  };
  const qint64 nueva = Lecturas(borrar);
  Historia();
  const qint64 llena = Lecturas(borrar);
  ASSERT_GT(nueva, 0);
  EXPECT_LE(llena, nueva + 5) << "on a new database " << nueva;
}

// The picker reads the sales of the customer, relative, member or company chosen, or those of
// the dates given, never the whole history; and lists the same sales either way.
TEST_F(LecturasHistoria, TheInvoicesSalePickerReadsTheSameRowsWhateverTheHistory) {
  struct Caso {
    const char* nombre;
    QVariant desde, hasta;
    int cliente, corporativo, directa;
    QVariant cli, pariente, empresa;
    std::vector<qint64> esperadas;
  };
  const QVariant n;
  const Caso casos[] = {
      {"a customer", n, n, 1, 0, 0, 5, n, n, {7}},
      {"a customer's relative", n, n, 1, 0, 0, 5, 6, n, {13}},
      {"a customer until a date", n, "2026-04-01", 1, 0, 0, 5, n, n, {}},
      {"a company, its members and the sales made for it", n, n, 0, 1, 0, n, n, 30, {8, 9, 11}},
      {"one member of a company", n, n, 0, 1, 0, 31, n, 30, {8}},
      {"a company not given", n, n, 0, 1, 0, n, n, n, {}},
      {"direct sales from a date", "2026-04-01", n, 0, 0, 1, n, n, n, {10}},
      {"direct sales of a month", "2026-04-01", "2026-04-30", 0, 0, 1, n, n, n, {10}},
      {"any customer within dates", "2026-04-03", "2026-04-06", 1, 0, 0, n, n, n, {8, 9, 11}},
  };
  auto leer = [&](const Caso& c, std::vector<qint64>* vistas) {
    return Lecturas([&](QSqlDatabase& cn) {
      QSqlQuery q(cn);
      q.prepare("SELECT VTA_ID, CAST(FACTURADO AS VARCHAR(20)) FROM FAC_VentasAAnadir(70, ?, ?, ?, ?, ?, ?, ?, ?)");
      for (const QVariant& v : {c.desde, c.hasta, QVariant(c.cliente), QVariant(c.corporativo), QVariant(c.directa), c.cli,
                                c.pariente, c.empresa})
        q.addBindValue(v);
      EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
      while (q.next()) {
        vistas->push_back(q.value(0).toLongLong());
        // Sale 7's frame is in invoice 70.
        EXPECT_EQ(q.value(1).toString().toStdString(), q.value(0).toLongLong() == 7 ? "121.00" : "0.00");
      }
    });
  };
  std::vector<qint64> nuevas;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::vector<qint64> vistas;
    nuevas.push_back(leer(c, &vistas));
    EXPECT_EQ(vistas, c.esperadas);
  }
  Historia();
  for (size_t i = 0; i < std::size(casos); ++i) {
    SCOPED_TRACE(casos[i].nombre);
    std::vector<qint64> vistas;
    const qint64 llena = leer(casos[i], &vistas);
    EXPECT_EQ(vistas, casos[i].esperadas);
    EXPECT_LE(llena, nuevas[i] + 5) << "on a new database " << nuevas[i];
  }
  // With neither party nor dates every sale is a candidate: the history's are read, and none of
  // them is listed, since each is invoiced whole.
  std::vector<qint64> todas;
  leer({"any customer", n, n, 1, 0, 0, n, n, n, {}}, &todas);
  EXPECT_EQ(todas, (std::vector<qint64>{7, 8, 9, 11, 13}));
}

}  // namespace
