// The report procedures over the sales invoices (the sales behind an invoice, the invoicing
// journal and its VAT) read as many rows of a period with 300 invoiced sales of an earlier
// year behind it as on a new database, whose index statistics a shop's database keeps until
// it is restored; and give the same texts and figures.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <iterator>
#include <utility>
#include <vector>

#include "tests/support/BaseDatosPrueba.h"

namespace {

class InformesLecturas : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    for (const auto& [venta, fecha] : {std::pair{7, "2026-04-02"}, std::pair{8, "2026-04-03"}}) {
      bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL) VALUES (?, 1, 1, ?, 121)",
                  {venta, QString(fecha)});
      bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, VPR_DTO, "
                  "VPR_IMPORTE_TOTAL) VALUES (?, ?, 'Montura', 1, 121, 21, 0, 121)", {venta * 10 + 1, venta});
    }
    // Invoice 70: the lines of sales 8 and 7 and a free line at 10 %; credit note 71.
    bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO, FAC_IMPORTE_TOTAL) "
                "VALUES (70, 1, '2026-04-05', 'F-70', 192.50)");
    bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO, FAC_IMPORTE_TOTAL) "
                "VALUES (71, 1, '2026-04-06', 'R-71', -24.20)");
    struct {
      qint64 id, factura;
      QVariant linea;
      const char *iva, *base, *cuota, *total;
    } const lineas[] = {
        {700, 70, 81, "21", "100.00", "21.00", "121.00"},
        {701, 70, 71, "21", "50.00", "10.50", "60.50"},
        {702, 70, {}, "10", "10.00", "1.00", "11.00"},
        {710, 71, {}, "21", "-20.00", "-4.20", "-24.20"},
    };
    for (const auto& l : lineas)
      bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IVA, FLI_IMPORTE_BASE, FLI_IMPORTE_IVA, "
                  "FLI_IMPORTE_TOTAL) VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {l.id, l.factura, l.linea, QString(l.iva), QString(l.base), QString(l.cuota), QString(l.total)});
  }

  // 300 sales of March 2025, each invoiced whole in an invoice of its own.
  void Historia() {
    bd.Ejecutar("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                "  WHILE (I <= 300) DO BEGIN "
                "    INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL) "
                "    VALUES (1000 + :I, 1, 1, '2025-03-01', 121); "
                "    INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, VPR_DTO, "
                "      VPR_IMPORTE_TOTAL) VALUES ((1000 + :I) * 10 + 1, 1000 + :I, 'Montura', 1, 121, 21, 0, 121); "
                "    INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO, FAC_IMPORTE_TOTAL) "
                "      VALUES (5000 + :I, 1, '2025-03-01', 'H-' || :I, 121); "
                "    INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IVA, FLI_IMPORTE_BASE, FLI_IMPORTE_IVA, "
                "      FLI_IMPORTE_TOTAL) VALUES (900000 + :I, 5000 + :I, (1000 + :I) * 10 + 1, 21, 100, 21, 121); "
                "    I = I + 1; "
                "  END "
                "END");
  }

  // The rows of `sql` joined by " | " and the rows its transaction read (by index and in full).
  std::pair<QString, qint64> Leer(const QString& sql) {
    QSqlDatabase cn = bd.Conexion();
    EXPECT_TRUE(cn.transaction());
    QStringList filas;
    qint64 n = -1;
    {
      QSqlQuery q(cn);
      EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
      while (q.next()) {
        QStringList campos;
        for (int i = 0; i < q.record().count(); ++i) campos << q.value(i).toString();
        filas << campos.join(' ');
      }
      n = TBaseDatosPrueba::FilasLeidas(cn);
    }
    EXPECT_TRUE(cn.rollback());
    return {filas.join(QStringLiteral(" | ")), n};
  }

  TBaseDatosPrueba bd;
};

TEST_F(InformesLecturas, TheInvoiceReportsReadTheSameRowsWhateverTheHistory) {
  struct Caso {
    const char* sql;
    const char* esperado;
  };
  const Caso casos[] = {
      {"SELECT FECHAS FROM \"FAC_FechasVenta\"(70)", "02/04/2026, 03/04/2026"},
      {"SELECT NUMEROS FROM \"FAC_NumerosVenta\"(70)", "7, 8"},
      // 70: 100 + 50 + 10, 21 + 10.50 + 1, 121 + 60.50 + 11 to HABER; the credit note to DEBE.
      {"SELECT FECHA, FAC_ID, FAC_NUMERO, CAST(HABER_BASE AS VARCHAR(20)), CAST(HABER_IVA AS VARCHAR(20)), "
       "CAST(HABER_TOTAL AS VARCHAR(20)), CAST(DEBE_BASE AS VARCHAR(20)), CAST(DEBE_IVA AS VARCHAR(20)), "
       "CAST(DEBE_TOTAL AS VARCHAR(20)) FROM \"CX_DiarioFacturacion\"(1, '2026-04-01', '2026-04-30')",
       "2026-04-05 70 F-70 160.00 32.50 192.50 0.00 0.00 0.00 | 2026-04-06 71 R-71 0.00 0.00 0.00 20.00 4.20 24.20"},
      // 10 %: 1.00 of invoice 70; 21 %: 21 + 10.50 of it, and 4.20 of the credit note.
      {"SELECT CAST(IVA AS VARCHAR(20)), CAST(DEBE AS VARCHAR(20)), CAST(HABER AS VARCHAR(20)) "
       "FROM \"CX_DiarioFacturacion_IVA\"(NULL, '2026-04-01', '2026-04-30')",
       "10.00 0.00 1.00 | 21.00 4.20 31.50"},
  };
  std::vector<qint64> nuevas;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    const auto [filas, n] = Leer(c.sql);
    EXPECT_EQ(filas.toStdString(), c.esperado);
    ASSERT_GT(n, 0);
    nuevas.push_back(n);
  }
  Historia();
  for (size_t i = 0; i < std::size(casos); ++i) {
    SCOPED_TRACE(casos[i].sql);
    const auto [filas, n] = Leer(casos[i].sql);
    EXPECT_EQ(filas.toStdString(), casos[i].esperado);
    EXPECT_LE(n, nuevas[i] + 5) << "on a new database " << nuevas[i];
  }
}

}  // namespace
