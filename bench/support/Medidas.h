#pragma once
// Best times per measurement and the ratios between them, measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

class TMedidas {
 public:
  // Keeps the best (smallest) time of a measurement.
  void Registrar(const std::string& nombre, double segundos);
  template <class F>
  double Tiempo(const std::string& nombre, F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Registrar(nombre, s);
    return s;
  }
  // The same in CPU time of the calling thread, which is where the embedded engine runs a
  // statement: the work itself, without the waits for the disk at each commit nor for other
  // processes of a busy machine.
  template <class F>
  double TiempoCpu(const std::string& nombre, F&& f) {
    const double t0 = CpuHilo();
    f();
    const double s = CpuHilo() - t0;
    Registrar(nombre, s);
    return s;
  }
  static double CpuHilo();
  // The best time of a measurement, 0 when it has none.
  double Mejor(const std::string& nombre) const;
  // a / b, or 0 when either is missing.
  double Ratio(const std::string& a, const std::string& b) const;

 private:
  std::map<std::string, double> mejores_;
};

// Prints "<what> ratio: N (goal <= G)", and says so when N misses the goal.
void ImprimirRatio(const std::string& que, double ratio, double meta);

// The console reporter, also keeping each benchmark's time under the name it was registered
// with (before any "/" argument suffix).
class TReporterRatios : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  double Ratio(const std::string& a, const std::string& b) const { return medidas_.Ratio(a, b); }

 private:
  TMedidas medidas_;
};
