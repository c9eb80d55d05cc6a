// Saving a full lens stock matrix, 41 cylinders (-5.00 .. +5.00) by 81 spheres (-10.00 ..
// +10.00), every cell kept and priced, into an empty catalogue: the brand stock window's save
// against the same procedure calls executed raw in one transaction. Prints the ratio.
#include <benchmark/benchmark.h>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "purchasing/Proveedor_Marca_Stock.h"

namespace {

constexpr qint64 kProveedor = 1, kMarca = 1;
// Hundredths of a dioptre, spheres first and cylinders second. In steps of 25, 2000 / 25 + 1 = 81
// spheres and 1000 / 25 + 1 = 41 cylinders.
const StockLentes::TRangos kRangos{{-1000, 1000}, {-500, 500}, true};

// Removes the stock rows before the products. The literal 1 has to stay equal to kMarca.
void Borrar(QSqlDatabase cn) {
  QSqlQuery q(cn);
  q.exec("DELETE FROM PR_CRIS_STOCK_EMPRESA");
  q.exec("DELETE FROM PR_PRODUCTOS WHERE PRD_MAR_ID = 1");
}

// The whole grid kept and priced: every cell changed.
void Rellenar(TMatrizStock& m) {
  // The amounts 20 and 50 and the availability of 1 are repeated as literals in BM_Crudo's
  // procedure call; change them together, or the two sides stop storing the same data.
  m.Preparar(kRangos, false, kRangos.esfera, Money::FromLargeInt(20), Money::FromLargeInt(50));
  for (int f = 0; f < m.Filas(); ++f)
    for (int c = 0; c < m.Columnas(); ++c) m.Celda(f, c)[TAtributoStock::Disponibilidad] = Money::FromLargeInt(1);
}

void BM_Guardar(benchmark::State& state) {
  QSqlDatabase cn = dmData->Cn();
  for (auto _ : state) {
    state.PauseTiming();
    // Opening and filling the window are off the clock; GrabarDatos alone is timed.
    auto* f = TfrmProveedor_Marca_Stock::CreateMarca(nullptr, kMarca);
    if (!f) {
      state.SkipWithError("the window did not open");
      return;
    }
    Rellenar(f->Matriz);
    state.ResumeTiming();
    if (!f->GrabarDatos()) std::fprintf(stderr, "the save failed\n");
    state.PauseTiming();
    f->CerrarConfirmando(false, false);
    // No event loop runs between rounds, so pending deferred deletions are delivered by hand
    // instead of piling up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The next round must again save into an empty catalogue.
    Borrar(cn);
    state.ResumeTiming();
  }
}

// The same calls, prepared once, in one transaction.
void BM_Crudo(benchmark::State& state) {
  QSqlDatabase cn = dmData->Cn();
  for (auto _ : state) {
    cn.transaction();
    QSqlQuery q(cn);
    q.prepare("EXECUTE PROCEDURE MAR_Cris_Stock_Actualizar(0, ?, ?, ?, ?, 1, NULL, 20, 50, NULL, NULL, NULL, 0, ?, NULL)");
    // Both bounds are inclusive, so the end values of each range get their own cells.
    for (int e = kRangos.esfera.desde; e <= kRangos.esfera.hasta; e += StockLentes::Paso)
      for (int c = kRangos.cilindro.desde; c <= kRangos.cilindro.hasta; c += StockLentes::Paso) {
        q.bindValue(0, IdOptica);
        q.bindValue(1, kMarca);
        // Bound as text, so no binary floating-point value is involved.
        q.bindValue(2, StockLentes::Dioptrias(e).ToPlainString());
        q.bindValue(3, StockLentes::Dioptrias(c).ToPlainString());
        q.bindValue(4, QStringLiteral("Lente"));
        if (!q.exec()) std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
      }
    // The commit is part of the measured time; only the clean-up after it is not.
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
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  {
    QSqlQuery q(sesion.Data().Cn());
    q.exec("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS) VALUES (1, 'Proveedor', 'P SA', 1)");
    // The brand's own cylinders end at 0, but Rellenar prepares the matrix from kRangos, so the
    // saved grid still reaches +5.00.
    q.exec("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_CRIS_ESF_DESDE, MAR_CRIS_ESF_HASTA, "
           "MAR_CRIS_CIL_DESDE, MAR_CRIS_CIL_HASTA) VALUES (1, 1, 2, 'Gama', -10, 10, -5, 0)");
  }
  // Supplies a null MDI area, as this program has no main window to provide one.
  AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };

  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("Guardar", BM_Guardar)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("Crudo", BM_Crudo)->Unit(benchmark::kMillisecond)->Iterations(3);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // Written by hand, so it must follow any change to kRangos.
  std::printf("cells: %d\n", 41 * 81);
  ImprimirRatio("lens stock matrix save / raw procedure calls in one transaction", rep.Ratio("Guardar", "Crudo"), 1.25);
  return 0;
}
