// The five job-board lists (AX_Encargos_*) of one shop over 100,000 sales spread over four
// shops, each with two lines to order and the orders, delivery notes and marks of its step,
// against bare indexed queries of the same rows. Prints the ratio.
#include <benchmark/benchmark.h>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "frame/data/Data.h"

namespace {
constexpr int kVentas = 100000;
constexpr int kOpticas = 4;

void Fallo(const QSqlQuery& q) { std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text())); }

// Step of sale i: 0 to order, 1 ordered, 2 received, 3 processed, 4..9 delivered (a third of
// them with an amount pending).
void Llenar(QSqlDatabase db) {
  db.transaction();
  QSqlQuery venta(db), linea(db), pedido(db), pli(db), albaran(db), ali(db);
  venta.prepare("insert into VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL, VTA_A_CTA_IMPORTE, "
                "VTA_ENCARGO_FECHA_PROCESADO, VTA_ENCARGO_FECHA_ENTREGA) values (?, ?, 1, 1, ?, 100, ?, ?, ?)");
  linea.prepare("insert into VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PEDIR, VPR_PRV_ID, VPR_PRG_ID) "
                "values (?, ?, ?, 1, ?, ?)");
  pedido.prepare("insert into CO_PEDIDOS (PED_ID, PED_EMP_ID, PED_PRV_ID, PED_PRG_ID, PED_NUMERO) values (?, ?, 100, 1, ?)");
  pli.prepare("insert into CO_PED_LINEAS (PLI_ID, PLI_EMP_ID, PLI_PED_ID, PLI_VPR_ID, PLI_PRG_ID) values (?, ?, ?, ?, 1)");
  albaran.prepare("insert into CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID) values (?, ?, 100, 1)");
  ali.prepare("insert into CO_ALB_LINEAS (ALI_ID, ALI_EMP_ID, ALI_ALB_ID, ALI_PLI_ID, ALI_UNIDADES) values (?, ?, ?, ?, 1)");
  const QDate inicio(2025, 1, 1);
  for (int i = 1; i <= kVentas; ++i) {
    const int paso = i % 10, optica = 1 + i % kOpticas;
    const QDate fecha = inicio.addDays(i % 365);
    venta.bindValue(0, i);
    venta.bindValue(1, optica);
    venta.bindValue(2, fecha);
    venta.bindValue(3, paso >= 4 && paso % 3 == 0 ? 40 : 100);
    venta.bindValue(4, paso >= 3 ? QVariant(fecha) : QVariant());
    venta.bindValue(5, paso >= 4 ? QVariant(fecha) : QVariant());
    if (!venta.exec()) return Fallo(venta);
    for (int l = 0; l < 2; ++l) {
      const qint64 id = qint64(i) * 2 + l;
      linea.bindValue(0, id);
      linea.bindValue(1, optica);
      linea.bindValue(2, i);
      linea.bindValue(3, l == 0 ? 100 : 200);
      linea.bindValue(4, l + 1);
      if (!linea.exec()) return Fallo(linea);
      if (paso == 0) continue;
      if (l == 0) {
        pedido.bindValue(0, i);
        pedido.bindValue(1, optica);
        pedido.bindValue(2, QString("P-%1").arg(i));
        if (!pedido.exec()) return Fallo(pedido);
      }
      pli.bindValue(0, id);
      pli.bindValue(1, optica);
      pli.bindValue(2, i);
      pli.bindValue(3, id);
      if (!pli.exec()) return Fallo(pli);
      if (paso == 1) continue;
      if (l == 0) {
        albaran.bindValue(0, i);
        albaran.bindValue(1, optica);
        if (!albaran.exec()) return Fallo(albaran);
      }
      ali.bindValue(0, id);
      ali.bindValue(1, optica);
      ali.bindValue(2, i);
      ali.bindValue(3, id);
      if (!ali.exec()) return Fallo(ali);
    }
  }
  db.commit();
  QSqlQuery q(db);
  q.exec("SET STATISTICS INDEX IX_VPR_VTA");
}

int Leer(QSqlQuery& q) {
  if (!q.exec()) Fallo(q);
  int filas = 0;
  while (q.next()) ++filas;
  q.finish();
  return filas;
}

void BM_Procedimientos(benchmark::State& state) {
  const char* const procs[] = {"AX_Encargos_PtePedir", "AX_Encargos_PteRecibir", "AX_Encargos_PteTaller",
                               "AX_Encargos_PteEntrega", "AX_Encargos_PteCobrar"};
  for (auto _ : state) {
    int filas = 0;
    for (const char* p : procs) {
      QSqlQuery q(dmData->Cn());
      q.setForwardOnly(true);
      q.prepare(QString("select * from %1(1)").arg(p));
      filas += Leer(q);
    }
    benchmark::DoNotOptimize(filas);
  }
}

// The same rows of shop 1 straight from the tables, through the same indexes.
void BM_Consultas(benchmark::State& state) {
  const char* const sql[] = {
      "select V.ID, P.VPR_PRV_ID, P.VPR_PRG_ID, V.VTA_IMPORTE_PENDIENTE from VT_VENTAS V "
      " join VT_PRODUCTOS P on P.VPR_VTA_ID = V.ID left join CO_PED_LINEAS L on L.PLI_VPR_ID = P.ID_LINEA "
      " where V.ID_EMPRESA = 1 and V.VTA_VENTA = 1 and V.VTA_ENCARGO_FECHA_PROCESADO is null "
      " and V.VTA_ENCARGO_FECHA_ENTREGA is null and P.VPR_PEDIR = 1 and L.PLI_ID is null",
      "select V.ID, L.PLI_PED_ID, V.VTA_IMPORTE_PENDIENTE from VT_VENTAS V "
      " join VT_PRODUCTOS P on P.VPR_VTA_ID = V.ID join CO_PED_LINEAS L on L.PLI_VPR_ID = P.ID_LINEA "
      " left join CO_ALB_LINEAS A on A.ALI_PLI_ID = L.PLI_ID "
      " where V.ID_EMPRESA = 1 and V.VTA_VENTA = 1 and V.VTA_ENCARGO_FECHA_PROCESADO is null "
      " and V.VTA_ENCARGO_FECHA_ENTREGA is null and P.VPR_PEDIR = 1 and A.ALI_ID is null",
      "select V.ID, V.VTA_IMPORTE_PENDIENTE from VT_VENTAS V where V.ID_EMPRESA = 1 and V.VTA_VENTA = 1 "
      " and V.VTA_ENCARGO_FECHA_PROCESADO is null and V.VTA_ENCARGO_FECHA_ENTREGA is null",
      "select V.ID, V.VTA_IMPORTE_PENDIENTE from VT_VENTAS V where V.ID_EMPRESA = 1 and V.VTA_VENTA = 1 "
      " and V.VTA_ENCARGO_FECHA_PROCESADO is not null and V.VTA_ENCARGO_FECHA_ENTREGA is null",
      "select V.ID, V.VTA_IMPORTE_PENDIENTE from VT_VENTAS V where V.ID_EMPRESA = 1 and V.VTA_VENTA = 1 "
      " and V.VTA_ENCARGO_FECHA_ENTREGA is not null and V.VTA_IMPORTE_PENDIENTE > 0",
  };
  for (auto _ : state) {
    int filas = 0;
    for (const char* s : sql) {
      QSqlQuery q(dmData->Cn());
      q.setForwardOnly(true);
      q.prepare(QString::fromLatin1(s));
      filas += Leer(q);
    }
    benchmark::DoNotOptimize(filas);
  }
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
  Llenar(sesion.Data().Cn());
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("Encargos_Procedimientos", BM_Procedimientos)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("Encargos_Consultas", BM_Consultas)->Unit(benchmark::kMillisecond)->Iterations(3);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  ImprimirRatio("The five AX_Encargos_ lists of one shop over 100,000 sales / bare indexed queries of the same rows",
                rep.Ratio("Encargos_Procedimientos", "Encargos_Consultas"), 3);
  return 0;
}
