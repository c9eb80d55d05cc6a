// The cash count of a busy day: a till with a day of 10,000 movements (LENTORA_BENCH_MOVIMIENTOS_DIA)
// after a year of 300 a day, every earlier day closed. Measured: the count's figures
// (CX_CuadreCaja), its printed breakdown by product group (CX_CuadreInforme_Productos grouped as
// the window does) and the day ledger (CX_Movimientos), each against a bare query of the same
// rows, and each at full history against the same call on the new database that held only that
// day. Prints the ratios and the printed count's time.
#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>

#include "frame/data/Data.h"

namespace {
constexpr int kCaja = 9101;
constexpr int kPorDiaHistoria = 300;
constexpr int kRondas = 5;
const QDate kDia(2026, 6, 15);

bool Fallo(const QSqlQuery& q) {
  std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
  return false;
}

QString Fecha(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

int MovimientosDia() {
  const int n = qEnvironmentVariableIntValue("LENTORA_BENCH_MOVIMIENTOS_DIA");
  return n > 0 ? n : 10000;
}

// N movements on each day of [desde, hasta], keys from `primera`: per five movements, a sale of
// two lines (groups 1..4) with an amount on account, two payments of it (cash and card), one
// other entry and one exit.
bool Llenar(QSqlDatabase db, qint64 primera, const QDate& desde, const QDate& hasta, int n) {
  // No bound values: the driver would take the block's ":" variables for named ones.
  const QString bloque = QStringLiteral(
      "execute block as declare PRIMERA BIGINT = %2; declare DESDE DATE = '%3'; declare HASTA DATE = '%4'; "
      "declare N INTEGER = %5; "
      "declare D DATE; declare I INTEGER; declare K BIGINT; declare V BIGINT; declare H TIMESTAMP; "
      "begin "
      "  K = PRIMERA; D = DESDE; "
      "  while (D <= HASTA) do begin "
      "    I = 0; "
      "    while (I < N) do begin "
      "      H = DATEADD(SECOND, 32400 + MOD(I * 7, 36000), CAST(D AS TIMESTAMP)); "
      "      if (MOD(I, 5) = 0) then begin "
      "        V = K; "
      "        insert into VT_VENTAS (ID, ID_EMPRESA, VTA_FECHA, VTA_VENTA, VTA_IMPORTE_TOTAL, VTA_A_CTA_IMPORTE, "
      "                               VTA_A_CTA_CUE_ID, VTA_A_CTA_FPA_ID) values (:V, 1, :D, 1, 100, 40, %1, 1); "
      "        insert into VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRG_ID, VPR_IMPORTE_TOTAL) "
      "        values (:V * 2, 1, :V, 1 + MOD(:V, 4), 70); "
      "        insert into VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRG_ID, VPR_IMPORTE_TOTAL) "
      "        values (:V * 2 + 1, 1, :V, 1 + MOD(:V + 1, 4), 30); "
      "      end "
      "      else if (MOD(I, 5) IN (1, 2)) then "
      "        insert into VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_FPA_ID, VPA_FECHA, VPA_HORA, VPA_IMPORTE) "
      "        values (:K, 1, :V, %1, MOD(:I, 5), :H, :H, 30); "
      "      else "
      "        insert into CX_ENTRADAS_SALIDAS (ESA_ID, ESA_EMP_ID, ESA_CUE_ID, ESA_FECHA, ESA_HORA, ESA_IMPORTE, ESA_ENTRADA, ESA_SALIDA) "
      "        values (:K, 1, %1, :H, :H, 7 + MOD(:I, 13), CASE WHEN MOD(:I, 5) = 3 THEN 1 ELSE 0 END, "
      "                CASE WHEN MOD(:I, 5) = 3 THEN 0 ELSE 1 END); "
      "      K = K + 1; I = I + 1; "
      "    end "
      "    D = D + 1; "
      "  end "
      "end");
  QSqlQuery q(db);
  db.transaction();
  if (!q.exec(bloque.arg(kCaja).arg(primera).arg(Fecha(desde), Fecha(hasta)).arg(n))) {
    db.rollback();
    return Fallo(q);
  }
  db.commit();
  return true;
}

// Best time of kRondas; the rows read in *filas.
double Medir(QSqlDatabase db, const QString& sql, int* filas) {
  TMedidas m;
  for (int r = 0; r < kRondas; ++r) {
    m.Tiempo("x", [&] {
      QSqlQuery q(db);
      q.setForwardOnly(true);
      q.prepare(sql);
      if (!q.exec()) Fallo(q);
      *filas = 0;
      while (q.next()) ++*filas;
    });
  }
  return m.Mejor("x");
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
    q.exec("update or insert into AX_FORMAS_PAGO (ID, FPA_FORMA_PAGO) values (1, 'Efectivo') matching (ID)");
    q.exec("update or insert into AX_FORMAS_PAGO (ID, FPA_FORMA_PAGO) values (2, 'Tarjeta') matching (ID)");
    if (!q.exec(QStringLiteral("insert into CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) values (%1, 1, 1, 'Caja')").arg(kCaja)))
      return Fallo(q), 1;
  }
  const int dia = MovimientosDia();
  if (!Llenar(db, 1, kDia, kDia, dia)) return 1;

  const QString d = Fecha(kDia);
  const QString cuadre = QStringLiteral("select * from \"CX_CuadreCaja\"(%1, '%2')").arg(kCaja).arg(d);
  const QString productos =
      QStringLiteral("select G.PRG_GRUPO, sum(P.IMPORTE) from \"CX_CuadreInforme_Productos\"(%1, '%2', '%2') P "
                     "join PR_GRUPOS G on G.ID = P.PRG_ID group by G.PRG_GRUPO")
          .arg(kCaja)
          .arg(d);
  const QString diario =
      QStringLiteral("select * from \"CX_Movimientos\"(null, %1, null, '%2', '%2', null, null, 0)").arg(kCaja).arg(d);
  // The same rows read straight from the tables.
  const QString union_ = QStringLiteral(
      "select M.*, E.EPL_NOMBRE_COMPLETO from ("
      " select ESA_ID as ID, ESA_EMP_ID, ESA_CUE_ID, cast(null as bigint) as FPA, ESA_EPL_ID as EPL, cast(ESA_FECHA as date) as F, "
      "   ESA_HORA as H, ESA_CONCEPTO as C, case when ESA_ENTRADA = 1 then ESA_IMPORTE else 0 end as COBRO, "
      "   case when ESA_ENTRADA = 1 then 0 else ESA_IMPORTE end as PAGO, case when ESA_ENTRADA = 1 then 1 else 2 end as MTP "
      "   from CX_ENTRADAS_SALIDAS where ESA_CUE_ID = %1 and ESA_FECHA >= '%2' and ESA_FECHA < dateadd(day, 1, date '%2') "
      " union all select ID, ID_EMPRESA, VTA_A_CTA_CUE_ID, VTA_A_CTA_FPA_ID, VTA_EPL_ID, VTA_FECHA, VTA_FECHA + VTA_HORA, "
      "   VTA_CONCEPTO, VTA_A_CTA_IMPORTE, 0, 3 from VT_VENTAS where VTA_FECHA = '%2' and VTA_A_CTA_CUE_ID = %1 "
      "   and VTA_A_CTA_IMPORTE <> 0 and VTA_PRESUPUESTO = 0 "
      " union all select VPA_VTA_ID, ID_EMPRESA, VPA_CUE_ID, VPA_FPA_ID, VPA_EPL_ID, cast(VPA_FECHA as date), VPA_HORA, "
      "   VPA_CONCEPTO, VPA_IMPORTE, 0, 4 from VT_PAGOS where VPA_CUE_ID = %1 and VPA_FECHA >= '%2' "
      "   and VPA_FECHA < dateadd(day, 1, date '%2')"
      ") M left join AX_EMPLEADOS E on E.ID = M.EPL order by M.F, M.H, M.MTP, M.ID")
                              .arg(kCaja)
                              .arg(d);
  // The count's figures from the same rows: the opening from the last closing before the day,
  // the totals and the takings by kind and payment form.
  const QString sumas = QStringLiteral(
      "select (select first 1 CIE_SALDO from CX_CIERRES where CIE_CUE_ID = %1 and CIE_FECHA < '%2' "
      "        order by CIE_CUE_ID desc, CIE_FECHA desc), "
      " sum(M.COBRO), sum(M.PAGO), sum(case when M.MTP = 1 then M.COBRO end), "
      " sum(case when M.MTP <> 1 and M.FPA = 1 then M.COBRO end), "
      " sum(case when M.MTP <> 1 and M.FPA is distinct from 1 and upper(FP.FPA_FORMA_PAGO) starting with 'TARJETA' "
      "     then M.COBRO end), "
      " sum(case when M.MTP <> 1 and M.FPA is distinct from 1 "
      "     and upper(coalesce(FP.FPA_FORMA_PAGO, '')) not starting with 'TARJETA' then M.COBRO end) from ("
      " select ESA_ID as ID, cast(null as bigint) as FPA, case when ESA_ENTRADA = 1 then ESA_IMPORTE else 0 end as COBRO, "
      "   case when ESA_ENTRADA = 1 then 0 else ESA_IMPORTE end as PAGO, case when ESA_ENTRADA = 1 then 1 else 2 end as MTP "
      "   from CX_ENTRADAS_SALIDAS where ESA_CUE_ID = %1 and ESA_FECHA >= '%2' and ESA_FECHA < dateadd(day, 1, date '%2') "
      " union all select ID, VTA_A_CTA_FPA_ID, VTA_A_CTA_IMPORTE, 0, 3 from VT_VENTAS where VTA_FECHA = '%2' "
      "   and VTA_A_CTA_CUE_ID = %1 and VTA_A_CTA_IMPORTE <> 0 and VTA_PRESUPUESTO = 0 "
      " union all select VPA_VTA_ID, VPA_FPA_ID, VPA_IMPORTE, 0, 4 from VT_PAGOS where VPA_CUE_ID = %1 "
      "   and VPA_FECHA >= '%2' and VPA_FECHA < dateadd(day, 1, date '%2')"
      ") M left join AX_FORMAS_PAGO FP on FP.ID = M.FPA")
                            .arg(kCaja)
                            .arg(d);
  // The bare grouped join: each movement's lines summed by group, the sale's total over them,
  // the movement's amount shared in proportion (no per-row procedure, no rounding to cents).
  const QString agrupadaIndice = QStringLiteral(
      "select G.PRG_GRUPO, sum(X.IMP * X.LINEAS / X.TOTAL) from ("
      " select M.IMP, L.VPR_PRG_ID as PRG, sum(L.VPR_IMPORTE_TOTAL) as LINEAS, "
      "   sum(sum(L.VPR_IMPORTE_TOTAL)) over (partition by M.MOV) as TOTAL from ("
      "   select row_number() over () as MOV, U.VTA_ID, U.IMP from ("
      "     select ID as VTA_ID, VTA_A_CTA_IMPORTE as IMP from VT_VENTAS where VTA_FECHA = '%2' and VTA_A_CTA_CUE_ID = %1 "
      "       and VTA_A_CTA_IMPORTE <> 0 and VTA_PRESUPUESTO = 0 "
      "     union all select VPA_VTA_ID, VPA_IMPORTE from VT_PAGOS where VPA_CUE_ID = %1 and VPA_FECHA >= '%2' "
      "       and VPA_FECHA < dateadd(day, 1, date '%2') and VPA_VTA_ID is not null) U) M "
      "   join VT_PRODUCTOS L on L.VPR_VTA_ID = M.VTA_ID group by M.MOV, M.IMP, L.VPR_PRG_ID) X "
      "join PR_GRUPOS G on G.ID = X.PRG where X.TOTAL <> 0 group by G.PRG_GRUPO")
                                     .arg(kCaja)
                                     .arg(d);

  struct TMedida {
    const char* que;
    QString sql, bare;
    double meta;
    double nueva = 0, llena = 0, desnuda = 0;
    int filasNueva = 0, filas = 0, filasBare = 0;
  } medidas[] = {
      {"The cash count's figures (CX_CuadreCaja)", cuadre, sumas, 2},
      {"The printed count's breakdown by product group (CX_CuadreInforme_Productos)", productos, agrupadaIndice, 2},
      {"The day ledger (CX_Movimientos)", diario, union_, 2},
  };
  for (TMedida& m : medidas) m.nueva = Medir(db, m.sql, &m.filasNueva);

  // A year before it, each day closed as the shops do every evening.
  if (!Llenar(db, 10 * dia + 1, kDia.addDays(-365), kDia.addDays(-1), kPorDiaHistoria)) return 1;
  {
    QSqlQuery q(db);
    q.prepare("execute procedure \"CX_CerrarDia\"(?, ?, null)");
    for (QDate c = kDia.addDays(-365); c < kDia; c = c.addDays(1)) {
      q.bindValue(0, kCaja);
      q.bindValue(1, QDateTime(c, QTime(0, 0)));
      if (!q.exec()) return Fallo(q), 1;
    }
  }
  // Every index's statistics recomputed, as a restore does (the program's account may not).
  {
    QSqlQuery s(sesion.Administrador());
    s.exec("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME IN ('VT_VENTAS', 'VT_PRODUCTOS', "
           "'VT_PAGOS', 'CX_ENTRADAS_SALIDAS', 'CX_CIERRES')");
    QStringList indices;
    while (s.next()) indices << s.value(0).toString();
    for (const QString& i : indices)
      if (!s.exec(QStringLiteral("SET STATISTICS INDEX %1").arg(i))) return Fallo(s), 1;
  }
  bool iguales = true;
  for (TMedida& m : medidas) {
    m.llena = Medir(db, m.sql, &m.filas);
    m.desnuda = Medir(db, m.bare, &m.filasBare);
    std::printf("%s: new database %.1f ms (%d rows), full history %.1f ms (%d rows), bare query %.1f ms (%d rows)\n", m.que,
                m.nueva * 1e3, m.filasNueva, m.llena * 1e3, m.filas, m.desnuda * 1e3, m.filasBare);
    if (m.filas != m.filasNueva || m.filas != m.filasBare) iguales = false;
  }
  if (!iguales) {
    std::printf("A reading returned other rows than the bare query or the new database: MISSED\n");
    return 2;
  }
  for (const TMedida& m : medidas) {
    ImprimirRatio(std::string(m.que) + " at full history / bare query of the same rows", m.llena / m.desnuda, m.meta);
    ImprimirRatio(std::string(m.que) + " at full history / on a new database", m.llena / m.nueva, 1.5);
  }
  const double impreso = medidas[0].llena + medidas[1].llena;
  std::printf("printed count of a %d-movement day: %.0f ms (goal < 1000 ms)%s\n", dia, impreso * 1e3,
              impreso > 1 ? " MISSED" : "");
  return 0;
}
