// The cached corporate-customer list the customer cards offer, refreshed as the corporate list
// does after a card is saved, over many customers (LENTORA_BENCH_CLIENTES, default 200,000,
// one corporate in every thousand), against the bare indexed query of the same rows read raw
// through the driver. Rounds alternate the two reads; the ratio is the median of the rounds'.
#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/support/ClientesBench.h"
#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"
#include "customers/Clientes_Corporativos.h"
#include "dataset/ClientDataSet.h"
#include "frame/data/Data.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"

namespace {

constexpr int kRondas = 7;

template <class F>
double Segundos(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int filas = TClientesBench::FilasPedidas();
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) { std::fprintf(stderr, "%s\n", qPrintable(error)); return 1; }
  TdmData& data = sesion.Data();
  if (!TClientesBench::Rellenar(data.Cn(), filas, IdOptica)) { std::fprintf(stderr, "filling the customers failed\n"); return 1; }
  ProveedorDerechosAccion() = [] { return TDerechos::Todos(); };
  TClientDataSet* cc = data.Lookup(QStringLiteral("cdsClientesCorporativos"));
  if (!cc) { std::fprintf(stderr, "no cached corporate list\n"); return 1; }
  auto* lista = TfrmGestion::MostrarGestion<TfrmClientes_Corporativos_Gestion>(nullptr);
  if (!lista) return 1;
  const QString sql = cc->CommandText();
  int filasCache = 0, filasDesnuda = 0;
  std::vector<double> ratios;
  for (int r = 0; r < kRondas; ++r) {
    // What the list adds to its own refresh after a save: the cached list read again.
    const double cache = Segundos([&] {
      cc->Refresh();
      filasCache = cc->RecordCount();
    });
    const double desnuda = Segundos([&] {
      QSqlQuery q(data.Cn());
      q.setForwardOnly(true);
      if (!q.exec(sql)) { std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text())); return; }
      const int columnas = q.record().count();
      filasDesnuda = 0;
      while (q.next()) {
        for (int c = 0; c < columnas; ++c) (void)q.value(c);
        ++filasDesnuda;
      }
    });
    if (desnuda > 0) ratios.push_back(cache / desnuda);
  }
  if (filasCache != filasDesnuda || ratios.empty()) {
    std::fprintf(stderr, "rows differ: cached %d, bare %d\n", filasCache, filasDesnuda);
    return 1;
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("%d customers, %d corporate\n", filas, filasCache);
  ImprimirRatio("cached corporate list refreshed after a save / bare indexed query", ratios[ratios.size() / 2], 1.5);
  lista->close();
  return 0;
}
