// The five job-board lists (AX_Encargos_*) of one shop, as a shop ten years old holds them: a
// few hundred jobs in progress among 500,000 sales delivered and collected long ago
// (LENTORA_BENCH_VENTAS), each with two lines ordered and received.
// Prints two ratios: the lists at full history against bare indexed queries of the same rows
// (checked to return as many), and the lists at full history against the same lists on the
// new database that held only the jobs in progress.
#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "frame/data/Data.h"

namespace {
constexpr int kEnCurso = 400;  // jobs in progress, over four shops
constexpr int kOpticas = 4;
constexpr int kRondas = 20;  // a list takes about a millisecond: enough rounds for the best to be the list, not the machine

bool Fallo(const QSqlQuery& q) {
  std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
  return false;
}

int VentasHistoria() {
  const int n = qEnvironmentVariableIntValue("LENTORA_BENCH_VENTAS");
  return n > 0 ? n : 500000;
}

// Sales first .. first + n - 1 of four shops, each with two lines to order. Step of sale i
// (steps < 0: take i % 10): 0 to order, 1 ordered, 2 received, 3 processed, 4..9 delivered (a
// third of those with an amount pending); step 10: delivered and collected long ago.
bool Llenar(QSqlDatabase db, QSqlDatabase administrador, qint64 primera, qint64 n, int paso) {
  // No bound values: the driver would take the block's ":" variables for named ones.
  const QString bloque = QStringLiteral(
      "execute block as declare PRIMERA BIGINT = %1; declare N BIGINT = %2; declare PASO_FIJO INTEGER = %3; "
      "declare I BIGINT; declare PASO INTEGER; declare OPT INTEGER; declare F DATE; declare L INTEGER; declare ID BIGINT; "
      "begin "
      "  I = PRIMERA; "
      "  while (I < PRIMERA + N) do begin "
      "    PASO = CASE WHEN PASO_FIJO < 0 THEN MOD(I, 10) ELSE PASO_FIJO END; "
      "    OPT = 1 + MOD(I / 10, 4); "
      "    F = DATEADD(DAY, -MOD(I, 3650), DATE '2026-06-30'); "
      "    insert into VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL, VTA_A_CTA_IMPORTE, "
      "                           VTA_ENCARGO_FECHA_PROCESADO, VTA_ENCARGO_FECHA_ENTREGA) "
      "    values (:I, :OPT, 1, 1, :F, 100, CASE WHEN :PASO BETWEEN 4 AND 9 AND MOD(:PASO, 3) = 0 THEN 40 ELSE 100 END, "
      "            CASE WHEN :PASO >= 3 THEN :F END, CASE WHEN :PASO >= 4 THEN :F END); "
      "    L = 0; "
      "    while (L < 2) do begin "
      "      ID = I * 2 + L; "
      "      insert into VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PEDIR, VPR_PRV_ID, VPR_PRG_ID) "
      "      values (:ID, :OPT, :I, 1, CASE WHEN :L = 0 THEN 100 ELSE 200 END, :L + 1); "
      "      if (PASO > 0) then begin "
      "        if (L = 0) then insert into CO_PEDIDOS (PED_ID, PED_EMP_ID, PED_PRV_ID, PED_PRG_ID, PED_NUMERO) "
      "                        values (:I, :OPT, 100, 1, 'P-' || :I); "
      "        insert into CO_PED_LINEAS (PLI_ID, PLI_EMP_ID, PLI_PED_ID, PLI_VPR_ID, PLI_PRG_ID, PLI_UNIDADES) "
      "        values (:ID, :OPT, :I, :ID, 1, 1); "
      "        if (PASO > 1) then begin "
      "          if (L = 0) then insert into CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID) values (:I, :OPT, 100, 1); "
      "          insert into CO_ALB_LINEAS (ALI_ID, ALI_EMP_ID, ALI_ALB_ID, ALI_PLI_ID, ALI_UNIDADES) values (:ID, :OPT, :I, :ID, 1); "
      "          insert into CO_ALI_ENTRADAS (ALE_ID, ALE_EMP_ID, ALE_ALB_ID, ALE_ALI_ID, ALE_UNIDADES, ALE_OCULTO) "
      "          values (:ID, :OPT, :I, :ID, 1, 0); "
      "        end "
      "      end "
      "      L = L + 1; "
      "    end "
      "    I = I + 1; "
      "  end "
      "end");
  // In blocks, each committed, so that one transaction never holds half a million sales.
  constexpr qint64 kBloque = 20000;
  QSqlQuery q(db);
  for (qint64 desde = primera; desde < primera + n; desde += kBloque) {
    db.transaction();
    if (!q.exec(bloque.arg(desde).arg(std::min(kBloque, primera + n - desde)).arg(paso))) {
      db.rollback();
      return Fallo(q);
    }
    db.commit();
  }
  // Every index's statistics recomputed, as a restore does, so that the bare queries get the
  // server's best plan for the rows as they are.
  QSqlQuery s(administrador);
  s.exec("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME IN ('VT_VENTAS', 'VT_PRODUCTOS', "
         "'CO_PEDIDOS', 'CO_PED_LINEAS', 'CO_ALBARANES', 'CO_ALB_LINEAS', 'CO_ALI_ENTRADAS', 'PR_TRA_LINEAS')");
  QStringList indices;
  while (s.next()) indices << s.value(0).toString();
  for (const QString& i : indices)
    if (!s.exec(QStringLiteral("SET STATISTICS INDEX %1").arg(i))) return Fallo(s);
  return true;
}

int Filas(QSqlQuery& q) {
  if (!q.exec()) return Fallo(q), -1;
  int filas = 0;
  while (q.next()) ++filas;
  q.finish();
  return filas;
}

const char* const kProcedimientos[] = {"AX_Encargos_PtePedir", "AX_Encargos_PteRecibir", "AX_Encargos_PteTaller",
                                       "AX_Encargos_PteEntrega", "AX_Encargos_PteCobrar"};

// The same rows of shop 1 straight from the tables, one per list: the best plain query a
// person would write with the indexes the tables have ("Cobrar" from the first cent, as the
// list reads it: "> 0" would step over the zero of every collected sale).
const char* const kConsultas[] = {
    "select V.ID, P.VPR_PRV_ID, P.VPR_PRG_ID, min(P.ID_LINEA) from VT_VENTAS V "
    " join VT_PRODUCTOS P on P.VPR_VTA_ID = V.ID left join CO_PED_LINEAS L on L.PLI_VPR_ID = P.ID_LINEA "
    " where V.VTA_ENCARGO_FECHA_ENTREGA is null and V.ID_EMPRESA + 0 = 1 and V.VTA_VENTA = 1 "
    " and V.VTA_ENCARGO_FECHA_PROCESADO is null and P.VPR_PEDIR = 1 and L.PLI_ID is null "
    " group by V.ID, P.VPR_PRV_ID, P.VPR_PRG_ID",
    "select V.ID, L.PLI_PED_ID, min(L.PLI_ID) from VT_VENTAS V "
    " join VT_PRODUCTOS P on P.VPR_VTA_ID = V.ID join CO_PED_LINEAS L on L.PLI_VPR_ID = P.ID_LINEA "
    " left join CO_ALB_LINEAS A on A.ALI_PLI_ID = L.PLI_ID "
    " where V.VTA_ENCARGO_FECHA_ENTREGA is null and V.ID_EMPRESA + 0 = 1 and V.VTA_VENTA = 1 "
    " and V.VTA_ENCARGO_FECHA_PROCESADO is null and P.VPR_PEDIR = 1 and A.ALI_ID is null "
    " group by V.ID, L.PLI_PED_ID",
    "select V.ID, V.VTA_IMPORTE_PENDIENTE from VT_VENTAS V "
    " where V.VTA_ENCARGO_FECHA_ENTREGA is null and V.ID_EMPRESA + 0 = 1 and V.VTA_VENTA = 1 "
    " and V.VTA_ENCARGO_FECHA_PROCESADO is null and not exists (select 1 from VT_PRODUCTOS P "
    "   left join CO_ALB_LINEAS A on A.ALI_PLI_ID = (select L.PLI_ID from CO_PED_LINEAS L where L.PLI_VPR_ID = P.ID_LINEA) "
    "   where P.VPR_VTA_ID = V.ID and P.VPR_PEDIR = 1 and A.ALI_ID is null)",
    "select V.ID, V.VTA_IMPORTE_PENDIENTE from VT_VENTAS V "
    " where V.VTA_ENCARGO_FECHA_ENTREGA is null and V.ID_EMPRESA + 0 = 1 and V.VTA_VENTA = 1 "
    " and V.VTA_ENCARGO_FECHA_PROCESADO is not null",
    "select V.ID, V.VTA_IMPORTE_PENDIENTE from VT_VENTAS V "
    " where V.VTA_IMPORTE_PENDIENTE >= 0.01 and V.ID_EMPRESA + 0 = 1 and V.VTA_VENTA = 1 "
    " and V.VTA_ENCARGO_FECHA_ENTREGA is not null",
};

// Best time of kRondas of the five lists of shop 1; the rows of each in *filas.
double MedirListas(QSqlDatabase db, const char* const* sql, bool procedimiento, std::vector<int>* filas) {
  TMedidas m;
  for (int r = 0; r < kRondas; ++r) {
    filas->assign(5, 0);
    m.Tiempo("listas", [&] {
      for (int i = 0; i < 5; ++i) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(procedimiento ? QStringLiteral("select * from %1(1)").arg(QLatin1String(sql[i])) : QString::fromLatin1(sql[i]));
        (*filas)[i] = Filas(q);
      }
    });
  }
  return m.Mejor("listas");
}

QString Texto(const std::vector<int>& v) {
  QStringList l;
  for (int n : v) l << QString::number(n);
  return l.join(QLatin1Char(' '));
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
  // The jobs in progress on a new database, keys above the history's.
  const qint64 historia = VentasHistoria();
  if (!Llenar(db, sesion.Administrador(), historia + 1, kEnCurso, -1)) return 1;
  std::vector<int> filasNueva, filas, filasBare;
  const double nueva = MedirListas(db, kProcedimientos, true, &filasNueva);
  if (!Llenar(db, sesion.Administrador(), 1, historia, 10)) return 1;
  const double llena = MedirListas(db, kProcedimientos, true, &filas);
  const double bare = MedirListas(db, kConsultas, false, &filasBare);
  std::printf("rows of the five lists: new database %s, full history %s, bare queries %s\n", qPrintable(Texto(filasNueva)),
              qPrintable(Texto(filas)), qPrintable(Texto(filasBare)));
  std::printf("five lists: new database %.1f ms, %lld sales %.1f ms, bare queries %.1f ms\n", nueva * 1e3,
              static_cast<long long>(historia + kEnCurso), llena * 1e3, bare * 1e3);
  if (filas != filasNueva || filas != filasBare) {
    std::printf("The lists and the bare queries do not return the same rows: MISSED\n");
    return 2;
  }
  ImprimirRatio("The five AX_Encargos_ lists of one shop at full history / bare indexed queries of the same rows",
                llena / bare, 3);
  ImprimirRatio("The five AX_Encargos_ lists at full history / the same lists on a new database", llena / nueva, 1.5);
  return 0;
}
