// Invoice numbering in the database: the printed number, the series an invoice without one
// takes, the restarts of yearly and monthly series, the date kept correlative, numbers given
// back by a rollback or by deleting the last invoice, and the invoices made from a sale, as
// a copy and as a credit note.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <vector>

#include "tests/support/BaseDatosPrueba.h"

namespace {

QDateTime Dia(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

class FacturaNumeracion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    bd.Ejecutar("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA, FST_ANUAL, FST_MENSUAL) VALUES (1, '', 0, 0)");
    bd.Ejecutar("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA, FST_ANUAL, FST_MENSUAL) VALUES (2, 'yyyy/', 1, 0)");
    bd.Ejecutar("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA, FST_ANUAL, FST_MENSUAL) VALUES (3, 'yymm-', 0, 1)");
  }

  void Serie(qint64 id, qint64 tipo, const QVariant& numeracion, const QString& serie, int digitos) {
    bd.Ejecutar("INSERT INTO VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE, FSE_SERIE_DIGITOS, "
                "FSE_DESCRIPCION) VALUES (?, 1, ?, ?, ?, ?, ?)",
                {id, tipo, numeracion, serie, digitos, QString("Serie %1").arg(id)});
  }
  // An open invoice without number.
  void Factura(qint64 id, const QVariant& serie, const QDateTime& fecha, const QVariant& cliente = QVariant(),
               double total = 100) {
    bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_CLI_ID, FAC_FECHA, FAC_NUMERO_FSE_ID, FAC_IMPORTE_TOTAL) "
                "VALUES (?, 1, ?, ?, ?, ?)",
                {id, cliente, fecha, serie, total});
  }
  // Runs FAC_AsignarNumero on this test's connection; the server's message on failure.
  QString Numerar(qint64 id) {
    QSqlQuery q(bd.Conexion());
    q.prepare("SELECT CONTADOR, NUMERO, FECHA FROM FAC_AsignarNumero(?)");
    q.addBindValue(id);
    if (!q.exec() || (!q.next() && q.lastError().isValid())) return q.lastError().text();
    return {};
  }
  struct Numero {
    int contador;
    QString texto;
    QDate fecha;
    qint64 serie;
  };
  Numero Leer(qint64 id) {
    QSqlQuery q = bd.Ejecutar("SELECT FAC_NUMERO_CONTADOR, FAC_NUMERO, FAC_FECHA, FAC_NUMERO_FSE_ID FROM VT_FACTURA "
                              "WHERE FAC_ID = ?", {id});
    if (!q.next()) return {-1, {}, {}, -1};
    return {q.value(0).isNull() ? 0 : q.value(0).toInt(), q.value(1).toString(), q.value(2).toDate(),
            q.value(3).isNull() ? 0 : q.value(3).toLongLong()};
  }
  QString Rechazo(const QString& sql, const QVariantList& v = {}) {
    QSqlQuery q(bd.Conexion());
    q.prepare(sql);
    for (const QVariant& x : v) q.addBindValue(x);
    // A selectable procedure raises its error when the row is fetched.
    if (q.exec() && (q.next() || !q.lastError().isValid())) return {};
    return q.lastError().text();
  }

  TBaseDatosPrueba bd;
};

TEST_F(FacturaNumeracion, NumberTextForSeriesFormatsAndDates) {
  struct Caso {
    QVariant numeracion;
    const char* serie;
    int digitos;
    const char* formato;
    QDateTime fecha;
    QVariant contador;
    QVariant esperado;  // null: no number
  };
  const QVariant nulo;
  const Caso casos[] = {
      {"A01-", "F", 4, "yyyy/", Dia(2026, 3, 5), 7, "A01-F2026/0007"},
      {"A01-", "", 6, "", Dia(2026, 3, 5), 7, "A01-000007"},
      {"B02-", "R", 3, "yymm-", Dia(2026, 3, 5), 12, "B02-R2603-012"},
      {nulo, "T", 0, "dd.MM.YY/", Dia(2009, 11, 30), 5, "T30.11.09/5"},
      {"A01-", "F", 2, "YYYY", Dia(2026, 1, 1), 1234, "A01-F20261234"},  // the counter is never cut
      {"A01-", "F", 4, "yyyy/", Dia(2026, 3, 5), nulo, nulo},
      {"A01-", "F", 4, "yyyy/", QDateTime(), 3, nulo},
  };
  qint64 id = 100;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.formato);
    bd.Ejecutar("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA) VALUES (?, ?)", {id, c.formato});
    Serie(id, id, c.numeracion, c.serie, c.digitos);
    const QVariant v = bd.Valor("SELECT NUMERO_FACTURA FROM FAC_PresentarNumero(?, ?, ?)", {id, c.fecha, c.contador});
    EXPECT_EQ(v.isNull(), c.esperado.isNull());
    EXPECT_EQ(v.toString().toStdString(), c.esperado.toString().toStdString());
    ++id;
  }
  // More than the column holds is refused, not cut.
  bd.Ejecutar("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA) VALUES (200, 'yyyy')");
  Serie(200, 200, "ABCDEFGHIJ", "KLMNOPQ", 4);
  EXPECT_TRUE(Rechazo("SELECT NUMERO_FACTURA FROM FAC_PresentarNumero(200, ?, 1)", {Dia(2026, 1, 1)})
                  .contains("FAC_NUMERO_LARGO"));
}

TEST_F(FacturaNumeracion, SeriesChosenForAnInvoiceWithout) {
  for (qint64 s = 11; s <= 17; ++s) Serie(s, 1, QString("S%1-").arg(s), "", 3);
  bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FSE_ID_FACTURACION = 11, CFG_FSE_ID_ABONOS = 12, CFG_FSE_ID_VENTAS_DIRECTAS = 13");
  bd.Ejecutar("INSERT INTO AX_TIPO_FACTURACION (FTP_ID, FTP_TIPO_FACTURACION, FTP_FSE_ID) VALUES (201, 'Con serie', 14)");
  bd.Ejecutar("INSERT INTO AX_TIPO_FACTURACION (FTP_ID, FTP_TIPO_FACTURACION) VALUES (202, 'Sin serie')");
  bd.Ejecutar("INSERT INTO AX_TIPO_FACTURACION (FTP_ID, FTP_TIPO_FACTURACION, FTP_FSE_ID) VALUES (205, 'Corp', 15)");
  bd.Ejecutar("INSERT INTO AX_TIPO_FACTURACION (FTP_ID, FTP_TIPO_FACTURACION, FTP_FSE_ID) VALUES (206, 'Cliente', 16)");
  bd.Ejecutar("INSERT INTO AX_TIPO_FACTURACION (FTP_ID, FTP_TIPO_FACTURACION, FTP_FSE_ID) VALUES (207, 'Directa', 17)");
  bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE) VALUES (1, 'Sin tipo')");
  bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE, CLI_FACTURACION_TIPO_FTP_ID) VALUES (2, 'Con tipo', 201)");
  bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE, CLI_CC_CLIENTE_CORPORATIVO) VALUES (3, 'Empresa', 1)");
  bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE, CLI_FACTURACION_TIPO_FTP_ID) VALUES (4, 'Tipo sin serie', 202)");

  struct Caso {
    int porTipo;         // CFG_FACTURAR_IVA_X_TIPO_CLIENT
    bool tiposDefecto;   // FAC_X_CLI_FSE_ID_VTA_* set (205, 206, 207) or empty
    qint64 cliente;      // 0: none
    double total;
    qint64 esperada;
  };
  const Caso casos[] = {
      {0, false, 1, 100, 11},  {0, false, 1, 0, 11},    {0, false, 1, -50, 12},
      {0, false, 0, -50, 13},  // no customer: direct sales, not credits
      {0, false, 0, 50, 13},   {0, false, 2, -50, 12},  // the type counts only with VAT by customer type
      {0, true, 3, 50, 11},    // nor do the default types
      {1, false, 2, -50, 14},  {1, false, 2, 50, 14},   // the type's series whatever the sign
      {1, false, 1, 50, 11},   {1, false, 1, -50, 12},  {1, false, 0, -50, 13},
      {1, false, 4, -50, 12},  // a type without series falls back
      {1, true, 1, 50, 16},    {1, true, 3, 50, 15},    {1, true, 0, -50, 17},
      {1, true, 2, 50, 14},    // the customer's own type comes first
      {1, true, 4, 50, 11},
  };
  qint64 id = 1000;
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << "type " << c.porTipo << " defaults " << c.tiposDefecto << " customer "
                                    << c.cliente << " total " << c.total);
    bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FACTURAR_IVA_X_TIPO_CLIENT = ?, FAC_X_CLI_FSE_ID_VTA_CLI_CORP = ?, "
                "FAC_X_CLI_FSE_ID_VTA_CLIENTE = ?, FAC_X_CLI_FSE_ID_VTA_DIRECTA = ?",
                {c.porTipo, c.tiposDefecto ? QVariant(205) : QVariant(), c.tiposDefecto ? QVariant(206) : QVariant(),
                 c.tiposDefecto ? QVariant(207) : QVariant()});
    Factura(id, QVariant(), Dia(2026, 2, 1), c.cliente ? QVariant(c.cliente) : QVariant(), c.total);
    EXPECT_EQ(Numerar(id).toStdString(), "");
    EXPECT_EQ(Leer(id).serie, c.esperada);
    ++id;
  }
  // No series at all: refused, nothing numbered.
  bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FACTURAR_IVA_X_TIPO_CLIENT = 0, CFG_FSE_ID_VENTAS_DIRECTAS = NULL");
  Factura(id, QVariant(), Dia(2026, 2, 1));
  EXPECT_TRUE(Numerar(id).contains("FAC_SIN_SERIE"));
  EXPECT_EQ(Leer(id).contador, 0);
}

TEST_F(FacturaNumeracion, YearlyAndMonthlySeriesRestartAndOthersDoNot) {
  Serie(1, 1, "N-", "", 3);
  Serie(2, 2, "Y-", "", 3);
  Serie(3, 3, "M-", "", 3);
  const QDateTime fechas[] = {Dia(2025, 12, 30), Dia(2025, 12, 31), Dia(2026, 1, 1), Dia(2026, 1, 31),
                              Dia(2026, 2, 1), Dia(2026, 2, 2), Dia(2027, 1, 1)};
  struct Esperado {
    qint64 serie;
    std::vector<int> contadores;
    std::vector<const char*> textos;
  };
  const Esperado esperados[] = {
      {1, {1, 2, 3, 4, 5, 6, 7}, {"N-001", "N-002", "N-003", "N-004", "N-005", "N-006", "N-007"}},
      {2, {1, 2, 1, 2, 3, 4, 1}, {"Y-2025/001", "Y-2025/002", "Y-2026/001", "Y-2026/002", "Y-2026/003", "Y-2026/004", "Y-2027/001"}},
      {3, {1, 2, 1, 2, 1, 2, 1}, {"M-2512-001", "M-2512-002", "M-2601-001", "M-2601-002", "M-2602-001", "M-2602-002", "M-2701-001"}},
  };
  for (const Esperado& e : esperados) {
    SCOPED_TRACE(e.serie);
    for (size_t i = 0; i < std::size(fechas); ++i) {
      const qint64 id = e.serie * 100 + i;
      Factura(id, e.serie, fechas[i]);
      ASSERT_EQ(Numerar(id).toStdString(), "");
      const Numero n = Leer(id);
      EXPECT_EQ(n.contador, e.contadores[i]) << i;
      EXPECT_EQ(n.texto.toStdString(), e.textos[i]);
      EXPECT_EQ(n.fecha, fechas[i].date());
    }
  }
}

TEST_F(FacturaNumeracion, AnEarlierDateMovesForwardWithinItsPeriodAndRenumberingChangesNothing) {
  Serie(1, 1, "N-", "", 3);
  Serie(2, 2, "Y-", "", 3);
  Factura(1, 1, Dia(2026, 3, 10));
  Factura(2, 1, Dia(2026, 3, 1));
  Factura(3, 2, Dia(2026, 3, 10));
  Factura(4, 2, Dia(2025, 6, 1));  // last year: that year's numbers, its own date
  Factura(5, 2, Dia(2026, 1, 2));
  for (qint64 id : {1, 2, 3, 4, 5}) ASSERT_EQ(Numerar(id).toStdString(), "") << id;
  EXPECT_EQ(Leer(2).fecha, QDate(2026, 3, 10));
  EXPECT_EQ(Leer(2).contador, 2);
  EXPECT_EQ(Leer(4).fecha, QDate(2025, 6, 1));
  EXPECT_EQ(Leer(4).texto, "Y-2025/001");
  EXPECT_EQ(Leer(5).fecha, QDate(2026, 3, 10));
  EXPECT_EQ(Leer(5).texto, "Y-2026/002");
  // Numbering a numbered invoice again keeps its number and takes none.
  ASSERT_EQ(Numerar(2).toStdString(), "");
  EXPECT_EQ(Leer(2).contador, 2);
  Factura(6, 1, Dia(2026, 3, 11));
  ASSERT_EQ(Numerar(6).toStdString(), "");
  EXPECT_EQ(Leer(6).contador, 3);
}

TEST_F(FacturaNumeracion, ARolledBackNumberingAndADeletedLastInvoiceLeaveNoGap) {
  Serie(1, 1, "N-", "", 3);
  for (qint64 id : {1, 2, 3, 4}) Factura(id, 1, Dia(2026, 3, id));
  ASSERT_EQ(Numerar(1).toStdString(), "");
  QSqlDatabase db = bd.Conexion();
  ASSERT_TRUE(db.transaction());
  ASSERT_EQ(Numerar(2).toStdString(), "");
  EXPECT_EQ(Leer(2).contador, 2);
  ASSERT_TRUE(db.rollback());
  EXPECT_EQ(Leer(2).contador, 0);
  ASSERT_EQ(Numerar(3).toStdString(), "");
  EXPECT_EQ(Leer(3).contador, 2);  // the number given back

  // Only the last invoice of the series goes, and its number is given again.
  ASSERT_EQ(Numerar(2).toStdString(), "");
  EXPECT_EQ(Leer(2).contador, 3);
  EXPECT_TRUE(Rechazo("DELETE FROM VT_FACTURA WHERE FAC_ID = 3").contains("FAC_BORRAR_NUMERADA"));
  EXPECT_EQ(Leer(3).contador, 2);
  EXPECT_EQ(Rechazo("DELETE FROM VT_FACTURA WHERE FAC_ID = 2").toStdString(), "");
  ASSERT_EQ(Numerar(4).toStdString(), "");
  EXPECT_EQ(Leer(4).contador, 3);
  EXPECT_EQ(Leer(4).texto, "N-003");
  // An unnumbered invoice is deleted freely.
  Factura(9, 1, Dia(2026, 3, 9));
  EXPECT_EQ(Rechazo("DELETE FROM VT_FACTURA WHERE FAC_ID = 9").toStdString(), "");
}

TEST_F(FacturaNumeracion, APrintedNumberIsNeverRepeatedAndATypedCounterIsPassedOver) {
  Serie(1, 1, "N-", "", 3);
  Serie(2, 1, "N-", "", 3);  // same letters as series 1
  for (qint64 id : {1, 2, 3, 4}) Factura(id, 1, Dia(2026, 3, 1));
  ASSERT_EQ(Numerar(1).toStdString(), "");
  // A typed counter filling ahead: numbering passes over it.
  bd.Ejecutar("UPDATE VT_FACTURA SET FAC_NUMERO_CONTADOR = 3, FAC_NUMERO = 'N-003' WHERE FAC_ID = 2");
  ASSERT_EQ(Numerar(3).toStdString(), "");
  ASSERT_EQ(Numerar(4).toStdString(), "");
  EXPECT_EQ(Leer(3).contador, 2);
  EXPECT_EQ(Leer(4).contador, 4);
  // A typed text already used is refused by the database.
  EXPECT_FALSE(Rechazo("UPDATE VT_FACTURA SET FAC_NUMERO_CONTADOR = 1, FAC_NUMERO = 'N-001' WHERE FAC_ID = 4").isEmpty());
  // Another series printing the same text is refused, and its counter does not move.
  Factura(5, 2, Dia(2026, 3, 1));
  EXPECT_TRUE(Numerar(5).contains("FAC_NUMERO_REPETIDO"));
  EXPECT_EQ(Leer(5).contador, 0);
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM VT_FAC_CONTADORES WHERE FCO_FSE_ID = 2 AND FCO_CONTADOR > 0").toInt(), 0);
}

// A sale with a customer and two lines, dated `fecha`; returns nothing.
void VentaConLineas(TBaseDatosPrueba& bd, qint64 v, const QDate& fecha, const QVariant& cliente, double signo = 1) {
  bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_EPL_ID, VTA_VENTA, VTA_FECHA, VTA_CONCEPTO, "
              "VTA_IMPORTE_TOTAL) VALUES (?, 1, ?, 1, 1, ?, 'Gafas', ?)",
              {v, cliente, fecha, 150 * signo});
  bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, VPR_DTO, "
              "VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE) VALUES (?, ?, 'Montura', 1, ?, 21, 0, ?, ?)",
              {v * 10 + 1, v, 121 * signo, 121 * signo, 100 * signo});
  bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, VPR_DTO, "
              "VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE) VALUES (?, ?, 'Funda', 2, ?, 21, 50, ?, ?)",
              {v * 10 + 2, v, 29 * signo, 29 * signo, 23.97 * signo});
}

TEST_F(FacturaNumeracion, ASaleIsInvoicedOnceNumberedInItsSeriesAndKeepsItsInvoiceTexts) {
  Serie(11, 2, "F-", "", 3);
  Serie(12, 2, "R-", "", 3);
  Serie(13, 2, "D-", "", 3);
  bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FSE_ID_FACTURACION = 11, CFG_FSE_ID_ABONOS = 12, CFG_FSE_ID_VENTAS_DIRECTAS = 13");
  bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE, CLI_APELLIDOS, CLI_NIF, CLI_CC_CLIENTE_CORPORATIVO, "
              "CLI_CC_RAZON_SOCIAL) VALUES (5, 'Ana', 'Ruiz', '12345678Z', 1, 'Ruiz SL')");
  VentaConLineas(bd, 7, QDate(2026, 4, 2), 5);
  VentaConLineas(bd, 8, QDate(2026, 4, 1), QVariant(), -1);  // a direct return
  // A later invoice already exists: the sale's date moves forward to it.
  Factura(99, 11, Dia(2026, 4, 20));
  ASSERT_EQ(Numerar(99).toStdString(), "");

  const qint64 f7 = bd.Valor("SELECT FAC_ID FROM \"VTA_Facturar\"(7, NULL, NULL)").toLongLong();
  const qint64 f8 = bd.Valor("SELECT FAC_ID FROM \"VTA_Facturar\"(8, NULL, NULL)").toLongLong();
  ASSERT_GT(f7, 0);
  ASSERT_GT(f8, 0);
  EXPECT_EQ(f7 % 100, 1);  // the site ends every key
  const Numero n7 = Leer(f7), n8 = Leer(f8);
  EXPECT_EQ(n7.texto, "F-2026/002");
  EXPECT_EQ(n7.fecha, QDate(2026, 4, 20));
  EXPECT_EQ(n8.texto, "D-2026/001");  // no customer: direct sales, even when negative
  EXPECT_EQ(n8.fecha, QDate(2026, 4, 1));
  QSqlQuery q = bd.Ejecutar("SELECT FAC_NOMBRE, FAC_NIF, FAC_CLI_ID, CAST(FAC_IMPORTE_TOTAL AS VARCHAR(20)), "
                            "CAST(FAC_IMPORTE_BASE AS NUMERIC(15,2)), CAST(FAC_IMPORTE_IVA AS NUMERIC(15,2)), "
                            "CAST(FAC_IMPORTE_PENDIENTE AS VARCHAR(20)), FAC_CONCEPTO FROM VT_FACTURA WHERE FAC_ID = ?", {f7});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), "Ruiz SL");
  EXPECT_EQ(q.value(1).toString(), "12345678Z");
  EXPECT_EQ(q.value(2).toLongLong(), 5);
  EXPECT_EQ(q.value(3).toString(), "150.00");
  EXPECT_EQ(q.value(4).toString(), "123.97");
  EXPECT_EQ(q.value(5).toString(), "26.03");
  EXPECT_EQ(q.value(6).toString(), "150.00");
  EXPECT_EQ(q.value(7).toString(), "Gafas");
  q = bd.Ejecutar("SELECT FLI_VPR_ID, FLI_CONCEPTO, FLI_UNIDADES, CAST(FLI_PVP_BASE AS VARCHAR(20)), "
                  "CAST(FLI_IMPORTE_DTO AS VARCHAR(20)), CAST(FLI_IMPORTE_IVA AS VARCHAR(20)) FROM VT_FAC_LINEA "
                  "WHERE FLI_FAC_ID = ? ORDER BY FLI_VPR_ID", {f7});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong(), 71);
  EXPECT_EQ(q.value(3).toString(), "100.00");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(1).toString(), "Funda");
  EXPECT_EQ(q.value(2).toInt(), 2);
  EXPECT_EQ(q.value(3).toString(), "23.97");
  EXPECT_EQ(q.value(4).toString(), "29.00");
  EXPECT_EQ(q.value(5).toString(), "5.03");
  EXPECT_FALSE(q.next());
  EXPECT_EQ(bd.Valor("SELECT VTA_FAC_NUMERO FROM VT_VENTAS WHERE ID = 7").toString(), "F-2026/002");
  EXPECT_EQ(bd.Valor("SELECT VTA_FAC_FECHA FROM VT_VENTAS WHERE ID = 7").toString(), "20/04/2026");

  // Nothing left to invoice: refused, no number taken.
  EXPECT_TRUE(Rechazo("SELECT FAC_ID FROM \"VTA_Facturar\"(7, NULL, NULL)").contains("VTA_NADA_QUE_FACTURAR"));
  EXPECT_EQ(bd.Valor("SELECT FCO_CONTADOR FROM VT_FAC_CONTADORES WHERE FCO_FSE_ID = 11").toInt(), 2);
  // A fixed date and series are taken as given (moved forward only when needed).
  VentaConLineas(bd, 9, QDate(2026, 4, 1), 5);
  const qint64 f9 = bd.Valor("SELECT FAC_ID FROM \"VTA_Facturar\"(9, 12, ?)", {Dia(2026, 5, 3)}).toLongLong();
  EXPECT_EQ(Leer(f9).texto, "R-2026/001");
  EXPECT_EQ(Leer(f9).fecha, QDate(2026, 5, 3));

  // Deleting the last invoice of its series clears the sale's texts, so the sale can be invoiced again.
  bd.Ejecutar("DELETE FROM VT_FACTURA WHERE FAC_ID = ?", {f7});
  EXPECT_TRUE(bd.Valor("SELECT VTA_FAC_NUMERO FROM VT_VENTAS WHERE ID = 7").isNull());
  EXPECT_TRUE(bd.Valor("SELECT VTA_FAC_FECHA FROM VT_VENTAS WHERE ID = 7").isNull());
  const qint64 otra = bd.Valor("SELECT FAC_ID FROM \"VTA_Facturar\"(7, NULL, NULL)").toLongLong();
  EXPECT_EQ(Leer(otra).texto, "F-2026/002");
}

// Invoicing a sale (its invoice, lines, number, the sale's texts and what the triggers work
// again) reads as many rows with 300 invoiced sales behind it as on a new database: on the
// statistics of a new file, which a shop's database keeps until it is restored, no step walks
// the invoices, the invoice lines or the sale lines.
TEST_F(FacturaNumeracion, InvoicingASaleReadsTheSameRowsWhateverTheHistory) {
  Serie(11, 2, "F-", "", 6);
  // The rows the invoicing of the sale reads in its transaction (by index and in full).
  auto lecturas = [&](qint64 venta) -> qint64 {
    QSqlDatabase cn = bd.Conexion();
    EXPECT_TRUE(cn.transaction());
    qint64 n = -1;
    {
      QSqlQuery q(cn);
      q.prepare("SELECT FAC_ID FROM \"VTA_Facturar\"(?, 11, NULL)");
      q.addBindValue(venta);
      EXPECT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
      n = TBaseDatosPrueba::FilasLeidas(cn);
    }
    EXPECT_TRUE(cn.commit());
    return n;
  };
  VentaConLineas(bd, 7, QDate(2025, 4, 2), QVariant());
  const qint64 nueva = lecturas(7);
  // 300 invoiced sales of this year, each invoice numbered with the sale's two lines.
  bd.Ejecutar("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
              "  WHILE (I <= 300) DO BEGIN "
              "    INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL, VTA_FAC_NUMERO, VTA_FAC_FECHA) "
              "    VALUES (1000 + :I, 1, 1, '2026-03-01', 150, 'F-2026/' || LPAD(:I, 6, '0'), '01/03/2026'); "
              "    INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, VPR_DTO, "
              "      VPR_IMPORTE_TOTAL) VALUES ((1000 + :I) * 10 + 1, 1000 + :I, 'Montura', 1, 100, 21, 0, 100); "
              "    INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, VPR_DTO, "
              "      VPR_IMPORTE_TOTAL) VALUES ((1000 + :I) * 10 + 2, 1000 + :I, 'Lente', 2, 25, 21, 0, 50); "
              "    INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO_FSE_ID, FAC_NUMERO_CONTADOR, FAC_NUMERO, "
              "      FAC_IMPORTE_TOTAL) VALUES (5000 + :I, 1, '2026-03-01', 11, :I, 'F-2026/' || LPAD(:I, 6, '0'), 150); "
              "    INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_UNIDADES, FLI_IMPORTE_TOTAL) "
              "      VALUES (900000 + :I * 2, 5000 + :I, (1000 + :I) * 10 + 1, 1, 100); "
              "    INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_UNIDADES, FLI_IMPORTE_TOTAL) "
              "      VALUES (900001 + :I * 2, 5000 + :I, (1000 + :I) * 10 + 2, 2, 50); "
              "    I = I + 1; "
              "  END "
              "  INSERT INTO VT_FAC_CONTADORES (FCO_FSE_ID, FCO_PERIODO, FCO_CONTADOR, FCO_FECHA) "
              "  VALUES (11, 2026, 300, '2026-03-01'); "
              "END");
  VentaConLineas(bd, 8, QDate(2026, 4, 2), QVariant());
  const qint64 llena = lecturas(8);
  EXPECT_EQ(bd.Valor("SELECT VTA_FAC_NUMERO FROM VT_VENTAS WHERE ID = 8").toString(), "F-2026/000301");
  ASSERT_GT(nueva, 0);
  // The counter row of this year is read and updated instead of inserted: a few rows more.
  EXPECT_LE(llena, nueva + 10) << "on a new database " << nueva;
}

TEST_F(FacturaNumeracion, ACopyIsAnOpenUnnumberedInvoiceAndACreditNoteGoesToTheCreditSeries) {
  Serie(11, 2, "F-", "", 3);
  Serie(12, 2, "R-", "", 3);
  bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FSE_ID_FACTURACION = 11, CFG_FSE_ID_ABONOS = 12");
  bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE) VALUES (5, 'Ana')");
  VentaConLineas(bd, 7, QDate(2026, 4, 2), 5);
  const qint64 f = bd.Valor("SELECT FAC_ID FROM \"VTA_Facturar\"(7, NULL, NULL)").toLongLong();
  bd.Ejecutar("UPDATE VT_FACTURA SET FAC_CERRADA = 1 WHERE FAC_ID = ?", {f});

  const qint64 copia = bd.Valor("SELECT FAC_ID_GEN FROM FAC_Duplicar(?, 1, 2)", {f}).toLongLong();
  const qint64 abono = bd.Valor("SELECT FAC_ID_GEN FROM FAC_Abonar(?, 1, 2)", {f}).toLongLong();
  ASSERT_GT(copia, 0);
  ASSERT_GT(abono, 0);
  QSqlQuery q = bd.Ejecutar("SELECT FAC_NUMERO, FAC_NUMERO_CONTADOR, FAC_CERRADA, FAC_EPL_ID, CAST(FAC_IMPORTE_TOTAL AS "
                            "VARCHAR(20)), FAC_CLI_ID, FAC_CONCEPTO FROM VT_FACTURA WHERE FAC_ID = ? ", {copia});
  ASSERT_TRUE(q.next());
  EXPECT_TRUE(q.value(0).isNull());
  EXPECT_TRUE(q.value(1).isNull());
  EXPECT_EQ(q.value(2).toInt(), 0);
  EXPECT_EQ(q.value(3).toLongLong(), 2);
  EXPECT_EQ(q.value(4).toString(), "150.00");
  EXPECT_EQ(q.value(5).toLongLong(), 5);
  // Copied lines are free lines: the sale is not invoiced twice.
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM VT_FAC_LINEA WHERE FLI_FAC_ID = ? AND FLI_VPR_ID IS NULL", {copia}).toInt(), 2);
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM VTA_LineasAFacturar(7)").toInt(), 0);

  EXPECT_EQ(bd.Valor("SELECT CAST(SUM(FLI_IMPORTE_TOTAL) AS VARCHAR(20)) FROM VT_FAC_LINEA WHERE FLI_FAC_ID = ?", {abono})
                .toString(), "-150.00");
  EXPECT_EQ(bd.Valor("SELECT FAC_CONCEPTO FROM VT_FACTURA WHERE FAC_ID = ?", {abono}).toString(),
            QString::fromUtf8("Abono Factura nº F-2026/001"));
  ASSERT_EQ(Numerar(abono).toStdString(), "");
  EXPECT_EQ(Leer(abono).serie, 12);
  // An unnumbered invoice is not credited.
  EXPECT_TRUE(Rechazo("SELECT FAC_ID_GEN FROM FAC_Abonar(?, 1, 2)", {copia}).contains("FAC_ABONO_SIN_NUMERO"));
}

// A fraction of whole cents rounded once, halves to even, as the invoice lines and the
// shares of payments are.
TEST_F(FacturaNumeracion, CentsOfAFractionRoundOnceHalfToEven) {
  struct Caso { qint64 n, d; const char* esperado; };
  const Caso casos[] = {
      {5, 2, "0.02"},    {7, 2, "0.04"},    {-5, 2, "-0.02"},  {-7, 2, "-0.04"},  {1, 3, "0.00"},
      {2, 3, "0.01"},    {12100, 121, "1.00"}, {5, -2, "-0.02"},
      // 625.03 x 79.166635 % in cents and millionths: 49481.9…
      {62503LL * 79166635LL, 100000000, "494.82"},
      // 20.00 x 121.00 / 150.00 in cents: 1613.33…
      {2000LL * 12100, 15000, "16.13"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(bd.Valor("SELECT CAST(FAC_DivCentimos(?, ?) AS VARCHAR(20)) FROM RDB$DATABASE", {c.n, c.d}).toString(),
              c.esperado) << c.n << " / " << c.d;
  EXPECT_TRUE(bd.Valor("SELECT FAC_DivCentimos(1, 0) FROM RDB$DATABASE").isNull());
}

TEST_F(FacturaNumeracion, PaymentsOfTheInvoiceAndOfItsSales) {
  bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (1, 1, 1, 'Caja')");
  VentaConLineas(bd, 7, QDate(2026, 4, 2), QVariant());
  bd.Ejecutar("UPDATE VT_VENTAS SET VTA_A_CTA_IMPORTE = 20 WHERE ID = 7");
  bd.Ejecutar("INSERT INTO VT_PAGOS (ID, VPA_VTA_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (1, 7, 1, 100)");
  // An invoice holding only the first line (121 of the sale's 150).
  Factura(50, QVariant(), Dia(2026, 4, 2), QVariant(), 121);
  bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (1, 50, 71, 121)");
  QSqlQuery q = bd.Ejecutar("SELECT VPA_ID, VTA_ID, CAST(IMPORTE_SOBRE_FACTURA AS VARCHAR(20)) FROM FAC_PagosEnVenta(50) "
                            "ORDER BY VPA_ID");
  std::vector<std::tuple<qint64, qint64, QString>> filas;
  while (q.next()) filas.emplace_back(q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString());
  // 20 x 121 / 150 = 16.1333 and 100 x 121 / 150 = 80.6666.
  const std::vector<std::tuple<qint64, qint64, QString>> esperadas = {{0, 7, "16.13"}, {1, 7, "80.67"}};
  EXPECT_EQ(filas, esperadas);
  // The rest of the sale: the whole amounts.
  bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (2, 50, 72, 29)");
  EXPECT_EQ(bd.Valor("SELECT CAST(SUM(IMPORTE_SOBRE_FACTURA) AS VARCHAR(20)) FROM FAC_PagosEnVenta(50)").toString(),
            "120.00");

  // The invoice's pending amount: its total (150.00, written as the window and VTA_Facturar
  // write the header after its lines) less what was paid on its sale and falls on it (the
  // 20.00 on account and the 100.00 payment: 30.00 left; it used to ignore them and show
  // 150.00 owed) less its own payments.
  bd.Ejecutar("UPDATE VT_FACTURA SET FAC_IMPORTE_TOTAL = 150 WHERE FAC_ID = 50");
  EXPECT_EQ(bd.Valor("SELECT CAST(FAC_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_FACTURA WHERE FAC_ID = 50").toString(), "30.00");
  bd.Ejecutar("INSERT INTO VT_PAGOS (ID, VPA_FAC_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (2, 50, 1, 21)");
  EXPECT_EQ(bd.Valor("SELECT CAST(FAC_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_FACTURA WHERE FAC_ID = 50").toString(), "9.00");
  bd.Ejecutar("DELETE FROM VT_PAGOS WHERE ID = 2");
  EXPECT_EQ(bd.Valor("SELECT CAST(FAC_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_FACTURA WHERE FAC_ID = 50").toString(), "30.00");
  // A payment on the sale, or its amount on account, changed: the invoice follows.
  bd.Ejecutar("UPDATE VT_PAGOS SET VPA_IMPORTE = 130 WHERE ID = 1");
  EXPECT_EQ(bd.Valor("SELECT CAST(FAC_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_FACTURA WHERE FAC_ID = 50").toString(), "0.00");
  bd.Ejecutar("UPDATE VT_VENTAS SET VTA_A_CTA_IMPORTE = 0 WHERE ID = 7");
  EXPECT_EQ(bd.Valor("SELECT CAST(FAC_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_FACTURA WHERE FAC_ID = 50").toString(), "20.00");
}

TEST_F(FacturaNumeracion, SalesOfferedToAnInvoiceByOptionCustomerAndDates) {
  bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE) VALUES (1, 'Ana')");
  bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE) VALUES (2, 'Hijo de Ana')");
  bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE, CLI_CC_CLIENTE_CORPORATIVO) VALUES (3, 'Empresa', 1)");
  bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE, CLI_CC_ID) VALUES (4, 'Empleado', 3)");
  struct Venta {
    qint64 id;
    QVariant cliente;
    QDate fecha;
    int venta;  // 0: a quotation
  };
  const Venta ventas[] = {{1, QVariant(), QDate(2026, 3, 1), 1}, {2, 1, QDate(2026, 3, 2), 1},
                          {3, 2, QDate(2026, 3, 3), 1},         {4, 4, QDate(2026, 3, 4), 1},
                          {5, 3, QDate(2026, 3, 5), 1},         {6, 1, QDate(2026, 3, 6), 0},
                          {7, 1, QDate(2026, 3, 7), 1},         {8, 1, QDate(2026, 1, 1), 1}};
  for (const Venta& v : ventas) {
    VentaConLineas(bd, v.id, v.fecha, v.cliente);
    bd.Ejecutar("UPDATE VT_VENTAS SET VTA_VENTA = ? WHERE ID = ?", {v.venta, v.id});
  }
  Factura(50, QVariant(), Dia(2026, 3, 9));
  Factura(51, QVariant(), Dia(2026, 3, 9));
  // Sale 7 wholly invoiced elsewhere, sale 2 in part (the first line, 121).
  bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (1, 51, 71, 121)");
  bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (2, 51, 72, 29)");
  bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (3, 51, 21, 121)");

  struct Caso {
    const char* nombre;
    int cliente, corporativo, directa;
    QVariant cli, pariente, empresa, desde;
    std::vector<qint64> esperadas;
  };
  const QVariant n;
  const Caso casos[] = {
      {"direct sales", 0, 0, 1, n, n, n, n, {1}},
      {"a customer", 1, 0, 0, 1, n, n, n, {8, 2}},
      {"a customer's relative", 1, 0, 0, 1, 2, n, n, {3}},
      {"any customer", 1, 0, 0, n, n, n, n, {8, 2, 3, 4, 5}},
      {"a company and its members", 0, 1, 0, n, n, 3, n, {4, 5}},
      {"one member of a company", 0, 1, 0, 4, n, 3, n, {4}},
      {"from a date", 1, 0, 0, 1, n, n, Dia(2026, 2, 1), {2}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    QSqlQuery q = bd.Ejecutar("SELECT VTA_ID, CAST(FACTURADO AS VARCHAR(20)) FROM FAC_VentasAAnadir(50, ?, NULL, ?, ?, ?, ?, ?, ?)",
                              {c.desde, c.cliente, c.corporativo, c.directa, c.cli, c.pariente, c.empresa});
    std::vector<qint64> vistas;
    while (q.next()) {
      vistas.push_back(q.value(0).toLongLong());
      EXPECT_EQ(q.value(1).toString(), q.value(0).toLongLong() == 2 ? "121.00" : "0.00");
    }
    EXPECT_EQ(vistas, c.esperadas);
  }
}

TEST_F(FacturaNumeracion, LinesToInvoiceTakeTheDescriptionTheSaleAsksFor) {
  struct Caso {
    int generica, optico;
    const char* esperado;
  };
  const Caso casos[] = {{0, 0, "Montura Marca 52"}, {1, 0, "Montura"}, {0, 1, "Montura de acetato"}, {1, 1, "Montura de acetato"}};
  qint64 v = 1;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.esperado);
    bd.Ejecutar("INSERT INTO VT_VENTAS (ID, VTA_VENTA, VTA_DESC_GENERICA, VTA_DESC_OPTICO) VALUES (?, 1, ?, ?)",
                {v, c.generica, c.optico});
    bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_NOMBRE, VPR_NOMBRE_GENERICO, VPR_DESCRIPCION) "
                "VALUES (?, ?, 'Montura Marca 52', 'Montura', 'Montura de acetato')", {v * 10, v});
    EXPECT_EQ(bd.Valor("SELECT CONCEPTO FROM VTA_LineasAFacturar(?)", {v}).toString().toStdString(), c.esperado);
    ++v;
  }
}

}  // namespace
