/*
 * Holds the smallest time seen for each measurement name in one map, filled by the timing
 * templates and by the console reporter. Ratios are read from that map, so both names must be
 * registered first.
 */
#include "bench/support/Medidas.h"

#include <time.h>

#include <cstdio>

void TMedidas::Registrar(const std::string& nombre, double segundos) {
  auto it = mejores_.find(nombre);
  if (it == mejores_.end() || segundos < it->second) mejores_[nombre] = segundos;
}

double TMedidas::CpuHilo() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double TMedidas::Mejor(const std::string& nombre) const {
  auto it = mejores_.find(nombre);
  return it == mejores_.end() ? 0 : it->second;
}

double TMedidas::Ratio(const std::string& a, const std::string& b) const {
  auto ia = mejores_.find(a), ib = mejores_.find(b);
  if (ia == mejores_.end() || ib == mejores_.end() || ib->second <= 0) return 0;
  return ia->second / ib->second;
}

void TReporterRatios::ReportRuns(const std::vector<Run>& runs) {
  for (const auto& r : runs) {
    const std::string n = r.benchmark_name();
    // A name like "BM_Leer/1000" is kept as "BM_Leer"; with no slash the whole name stays. Runs
    // that differ only in arguments therefore share one entry, and the times compared must be in
    // the same time unit.
    medidas_.Registrar(n.substr(0, n.find('/')), r.GetAdjustedRealTime());
  }
  ConsoleReporter::ReportRuns(runs);
}

void ImprimirRatio(const std::string& que, double ratio, double meta) {
  std::printf("%s ratio: %.2f (goal <= %.2g)%s\n", que.c_str(), ratio, meta, ratio > meta ? " MISSED" : "");
}
