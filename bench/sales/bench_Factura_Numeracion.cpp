// Invoicing 1,000 sales of two lines one after another, each in its own transaction as the
// sale card does (VTA_Facturar: the invoice, its lines, its number in the series, the sale's
// invoice texts), on a new database and again after 200,000 invoiced sales of the same series
// (LENTORA_BENCH_FACTURAS). Against it, the same rows written raw: the invoice already
// numbered, its two lines and the sale's texts, one transaction per sale.
// Prints the ratio against the raw writes and the ratio of full history to the new database.
#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "frame/data/Data.h"

namespace {
constexpr int kVentas = 1000;
constexpr int kRondas = 3;
const QDate kFecha(2026, 5, 4);

bool Fallo(const QSqlQuery& q) {
  std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
  return false;
}

int FacturasHistoria() {
  const int n = qEnvironmentVariableIntValue("LENTORA_BENCH_FACTURAS");
  return n > 0 ? n : 200000;
}

// Sales primera .. primera + n - 1 of two lines each (21 % VAT), committed.
bool Ventas(QSqlDatabase db, qint64 primera, qint64 n) {
  // No bound values: the driver would take the block's ":" variables for named ones.
  const QString bloque = QStringLiteral(
      "execute block as declare PRIMERA BIGINT = %1; declare N BIGINT = %2; declare F DATE = '%3'; declare I BIGINT; begin "
      "  I = PRIMERA; "
      "  while (I < PRIMERA + N) do begin "
      "    insert into VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL) "
      "    values (:I, 1, 1, 1, :F, 150); "
      "    insert into VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, VPR_DTO, "
      "                              VPR_IMPORTE_TOTAL) values (:I * 2, 1, :I, 'Montura', 1, 100, 21, 0, 100); "
      "    insert into VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, VPR_DTO, "
      "                              VPR_IMPORTE_TOTAL) values (:I * 2 + 1, 1, :I, 'Lente', 2, 25, 21, 0, 50); "
      "    I = I + 1; "
      "  end "
      "end");
  QSqlQuery q(db);
  db.transaction();
  if (!q.exec(bloque.arg(primera).arg(n).arg(kFecha.toString(QStringLiteral("yyyy-MM-dd"))))) {
    db.rollback();
    return Fallo(q);
  }
  db.commit();
  return true;
}

// n invoiced sales of series 1 written directly (invoice numbered, its lines, the sale's
// texts), the series' counter left at the last number: the history.
bool Historia(QSqlDatabase db, qint64 n) {
  constexpr qint64 kPrimera = 1;
  if (!Ventas(db, kPrimera, n)) return false;
  const QString bloque = QStringLiteral(
      "execute block as declare N BIGINT = %1; declare F TIMESTAMP = '%2'; declare I BIGINT; declare NUM VARCHAR(20); begin "
      "  I = 1; "
      "  while (I <= N) do begin "
      "    NUM = 'A-2026/' || LPAD(I, 6, '0'); "
      "    insert into VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO_FSE_ID, FAC_NUMERO_CONTADOR, FAC_NUMERO, "
      "                            FAC_IMPORTE_TOTAL, FAC_IMPORTE_BASE) values (:I, 1, :F, 1, :I, :NUM, 150, 123.97); "
      "    insert into VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_CONCEPTO, FLI_UNIDADES, FLI_IMPORTE_TOTAL) "
      "    values (:I * 2, :I, :I * 2, 'Montura', 1, 100); "
      "    insert into VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_CONCEPTO, FLI_UNIDADES, FLI_IMPORTE_TOTAL) "
      "    values (:I * 2 + 1, :I, :I * 2 + 1, 'Lente', 2, 50); "
      "    update VT_VENTAS set VTA_FAC_NUMERO = :NUM, VTA_FAC_FECHA = '04/05/2026' where ID = :I; "
      "    I = I + 1; "
      "  end "
      "  update or insert into VT_FAC_CONTADORES (FCO_FSE_ID, FCO_PERIODO, FCO_CONTADOR, FCO_FECHA) "
      "  values (1, 2026, :N, :F) matching (FCO_FSE_ID, FCO_PERIODO); "
      "end");
  QSqlQuery q(db);
  db.transaction();
  if (!q.exec(bloque.arg(n).arg(kFecha.toString(QStringLiteral("yyyy-MM-dd"))))) {
    db.rollback();
    return Fallo(q);
  }
  db.commit();
  QSqlQuery s(db);
  for (const char* i : {"IX_FAC_SERIE_CONTADOR", "UQ_FAC_NUMERO", "IX_FAC_FECHA", "IX_VPR_VTA"})
    s.exec(QStringLiteral("SET STATISTICS INDEX %1").arg(QLatin1String(i)));
  return true;
}

qint64 siguienteVenta = 500000000;

// VTA_Facturar on kVentas new sales dated `fecha`, one transaction each; the best round.
double Facturar(QSqlDatabase db, const QDate& fecha) {
  TMedidas m;
  QSqlQuery q(db);
  q.setForwardOnly(true);
  q.prepare("select FAC_ID from \"VTA_Facturar\"(?, 1, ?)");
  for (int r = 0; r < kRondas; ++r) {
    const qint64 primera = siguienteVenta;
    siguienteVenta += kVentas;
    if (!Ventas(db, primera, kVentas)) return 0;
    m.Tiempo("facturar", [&] {
      for (qint64 v = primera; v < primera + kVentas; ++v) {
        db.transaction();
        q.bindValue(0, v);
        q.bindValue(1, QDateTime(fecha, QTime(0, 0)));
        if (!q.exec() || !q.next()) Fallo(q);
        q.finish();
        db.commit();
      }
    });
  }
  return m.Mejor("facturar");
}

qint64 siguienteCruda = 800000000;

// The same rows written raw, one transaction per sale.
double Crudo(QSqlDatabase db) {
  TMedidas m;
  QSqlQuery fac(db), lin(db), txt(db);
  fac.prepare("insert into VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO_FSE_ID, FAC_NUMERO_CONTADOR, FAC_NUMERO, "
              "FAC_IMPORTE_TOTAL, FAC_IMPORTE_BASE) values (?, 1, ?, 2, ?, ?, 150, 123.97)");
  lin.prepare("insert into VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_CONCEPTO, FLI_UNIDADES, FLI_IMPORTE_TOTAL) "
              "values (?, ?, ?, ?, ?, ?)");
  txt.prepare("update VT_VENTAS set VTA_FAC_NUMERO = ?, VTA_FAC_FECHA = '04/05/2026' where ID = ?");
  int contador = 1;
  for (int r = 0; r < kRondas; ++r) {
    const qint64 primera = siguienteVenta;
    siguienteVenta += kVentas;
    if (!Ventas(db, primera, kVentas)) return 0;
    m.Tiempo("crudo", [&] {
      for (qint64 v = primera; v < primera + kVentas; ++v, ++contador) {
        db.transaction();
        const qint64 f = siguienteCruda++;
        const QString numero = QStringLiteral("B-2026/%1").arg(contador, 6, 10, QLatin1Char('0'));
        fac.bindValue(0, f);
        fac.bindValue(1, QDateTime(kFecha, QTime(0, 0)));
        fac.bindValue(2, contador);
        fac.bindValue(3, numero);
        if (!fac.exec()) Fallo(fac);
        for (int l = 0; l < 2; ++l) {
          lin.bindValue(0, f * 2 + l);
          lin.bindValue(1, f);
          lin.bindValue(2, v * 2 + l);
          lin.bindValue(3, l == 0 ? QStringLiteral("Montura") : QStringLiteral("Lente"));
          lin.bindValue(4, l + 1);
          lin.bindValue(5, l == 0 ? 100 : 50);
          if (!lin.exec()) Fallo(lin);
        }
        txt.bindValue(0, numero);
        txt.bindValue(1, v);
        if (!txt.exec()) Fallo(txt);
        db.commit();
      }
    });
  }
  return m.Mejor("crudo");
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  QSqlDatabase db = sesion.Data().Cn();
  {
    QSqlQuery q(db);
    q.exec("insert into VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA, FST_ANUAL) values (1, 'yyyy/', 1)");
    q.exec("insert into VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE_DIGITOS) "
           "values (1, 1, 1, 'A-', 6)");
    q.exec("insert into VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE_DIGITOS) "
           "values (2, 1, 1, 'B-', 6)");
  }
  // The new database invoices in the year before the history's, so that both phases number
  // from 1 in the same series.
  const qint64 historia = FacturasHistoria();
  {
    QSqlQuery s(db);
    s.exec(QStringLiteral("SET GENERATOR VT_FACTURA_GEN TO %1").arg(historia + 1000000));
    s.exec(QStringLiteral("SET GENERATOR VT_FAC_LINEA_GEN TO %1").arg(2 * historia + 1000000));
  }
  const double nueva = Facturar(db, kFecha.addYears(-1));
  if (!Historia(db, historia)) return 1;
  {
    QSqlQuery s(db);
    s.exec(QStringLiteral("SET GENERATOR VT_FACTURA_GEN TO %1").arg(historia + 2000000));
    s.exec(QStringLiteral("SET GENERATOR VT_FAC_LINEA_GEN TO %1").arg(2 * historia + 2000000));
  }
  const double llena = Facturar(db, kFecha);
  const double crudo = Crudo(db);
  QSqlQuery c(db);
  c.exec("select count(*), max(FAC_NUMERO_CONTADOR) from VT_FACTURA where FAC_NUMERO_FSE_ID = 1 and FAC_FECHA >= '2026-01-01'");
  c.next();
  std::printf("1,000 sales invoiced: new database %.1f ms, after %lld invoices %.1f ms, raw writes %.1f ms\n", nueva * 1e3,
              static_cast<long long>(historia), llena * 1e3, crudo * 1e3);
  std::printf("series A this year: %d invoices, last number %d (expected %lld and %lld)\n", c.value(0).toInt(),
              c.value(1).toInt(), static_cast<long long>(historia + kRondas * kVentas),
              static_cast<long long>(historia + kRondas * kVentas));
  if (c.value(0).toLongLong() != historia + kRondas * kVentas || c.value(1).toLongLong() != historia + kRondas * kVentas) {
    std::printf("The invoices did not arrive numbered in order: MISSED\n");
    return 2;
  }
  ImprimirRatio("Invoicing a sale (VTA_Facturar) at full history / the same rows written raw", llena / crudo, 3);
  ImprimirRatio("Invoicing a sale at full history / on a new database", llena / nueva, 1.5);
  return 0;
}
