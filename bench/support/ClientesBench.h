#pragma once
// Many customers for the benchmarks, spread as in a shop's file: first names and two surnames
// from short lists (accents included), a dozen shops, update dates over five years back from
// today, a landline and a mobile each, one corporate customer in every thousand.
#include <QSqlDatabase>

struct TClientesBench {
  static const char* const Nombres[];
  static const char* const Apellidos[];
  static const int NumNombres;
  static const int NumApellidos;
  static constexpr int Tiendas = 12;
  static constexpr int DiasFechas = 5 * 365;
  static constexpr int CorporativoCada = 1000;

  // The shop of the i-th customer: `optica` for every Tiendas-th, others elsewhere.
  static qint64 Tienda(int i, qint64 optica) { return i % Tiendas == 0 ? optica : optica + 1000 * (i % Tiendas); }
  static QString Telefono(int i);  // "93" and 7 digits, written "93 123 45 67"
  // Inserts `filas` customers in one transaction; false (with the reason on stderr) on failure.
  static bool Rellenar(QSqlDatabase cn, int filas, qint64 optica);
  // LENTORA_BENCH_CLIENTES, default 200,000.
  static int FilasPedidas();
};
