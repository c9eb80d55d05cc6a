// Saving a delivery note of many lines (LENTORA_BENCH_LINEAS, default 1,000), each with its
// entry: the card's transactional save (product creation, header apply, write-back of both
// working copies) against raw prepared inserts of the same rows in one transaction. Prints the
// ratio.
#include <benchmark/benchmark.h>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Temporal.h"
#include "purchasing/Compras_Albaran.h"

namespace {

constexpr qint64 kProveedor = 1, kProducto = 101;
int lineas = 1000;
qint64 siguiente = 1;  // keys of the raw rows

void Borrar(QSqlDatabase cn) {
  QSqlQuery q(cn);
  q.exec("DELETE FROM CO_ALI_ENTRADAS");
  q.exec("DELETE FROM CO_ALB_LINEAS");
  q.exec("DELETE FROM CO_ALBARANES");
}

void BM_Guardar(benchmark::State& state) {
  QSqlDatabase cn = dmData->Cn();
  for (auto _ : state) {
    state.PauseTiming();
    auto* f = TfrmFicha::CreateNueva<TfrmCompras_Albaran>(nullptr);
    f->cdsDatos->FieldByName("ALB_PRV_ID")->SetValue(kProveedor);
    f->cdsDatos->FieldByName("ALB_PRG_ID")->SetValue(2);
    QSqlQuery a(cn);
    a.prepare("EXECUTE PROCEDURE TM_ALI_Anadir(?, 1, ?, NULL, ?, 1, 10, 30, 21, 0, 0, 50, 0, 0, 0)");
    for (int i = 0; i < lineas; ++i) {
      a.bindValue(0, f->tmpLineas->Sessio());
      a.bindValue(1, f->Clave());
      a.bindValue(2, kProducto);
      if (!a.exec()) std::fprintf(stderr, "%s\n", qPrintable(a.lastError().text()));
      a.finish();
    }
    state.ResumeTiming();
    if (!f->Guardar(false)) std::fprintf(stderr, "the save failed\n");
    state.PauseTiming();
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Borrar(cn);
    state.ResumeTiming();
  }
}

// The same rows, inserted by prepared statements in one transaction.
void BM_Crudo(benchmark::State& state) {
  QSqlDatabase cn = dmData->Cn();
  for (auto _ : state) {
    cn.transaction();
    QSqlQuery c(cn), l(cn), e(cn);
    c.prepare("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_FECHA, ALB_CERRADO) "
              "VALUES (?, 1, ?, 2, CURRENT_DATE, 0)");
    const qint64 alb = siguiente++;
    c.bindValue(0, alb);
    c.bindValue(1, kProveedor);
    c.exec();
    l.prepare("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_EMP_ID, ALI_ALB_ID, ALI_PRD_ID, ALI_PRV_ID, ALI_PRG_ID, ALI_NOMBRE, "
              "ALI_MODELO, ALI_UNIDADES, ALI_PVC, ALI_PVP, ALI_IVA, ALI_MARGEN_COMERCIAL) "
              "VALUES (?, 1, ?, ?, ?, 2, 'Lente', 'L', 1, 10, 30, 21, 50)");
    e.prepare("INSERT INTO CO_ALI_ENTRADAS (ALE_ID, ALE_EMP_ID, ALE_ALB_ID, ALE_ALI_ID, ALE_UNIDADES) VALUES (?, 1, ?, ?, 1)");
    for (int i = 0; i < lineas; ++i) {
      const qint64 ali = siguiente++;
      l.bindValue(0, ali);
      l.bindValue(1, alb);
      l.bindValue(2, kProducto);
      l.bindValue(3, kProveedor);
      l.exec();
      e.bindValue(0, siguiente++);
      e.bindValue(1, alb);
      e.bindValue(2, ali);
      e.exec();
    }
    cn.commit();
    state.PauseTiming();
    Borrar(cn);
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("LENTORA_BENCH_LINEAS", &ok);
  if (ok && n > 0) lineas = n;
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  {
    QSqlQuery q(sesion.Data().Cn());
    q.exec("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) VALUES (1, 'Proveedor', 'P SA')");
    q.exec("INSERT INTO PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_MODELO, PRD_OCULTO) "
           "VALUES (101, 2, 1, 'Lente', 'L', 0)");
  }
  TdmTMP modulo(&app);
  AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };

  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("Guardar", BM_Guardar)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("Crudo", BM_Crudo)->Unit(benchmark::kMillisecond)->Iterations(5);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("lines: %d\n", lineas);
  ImprimirRatio("delivery note save / raw inserts in one transaction", rep.Ratio("Guardar", "Crudo"), 3.0);
  return 0;
}
