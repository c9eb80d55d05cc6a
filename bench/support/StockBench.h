#pragma once
// What the stock benchmarks share: their sizes from the environment, the session filled in one
// transaction, and the manual movements they spread over the products.
#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "bench/support/SesionBench.h"

// LENTORA_BENCH_MOVIMIENTOS (default 1,000,000) and LENTORA_BENCH_PRODUCTOS (default
// `productos`), each taken only when it is a positive number.
struct TTamanoStock {
  int movimientos = 1000000;
  int productos = 0;
};
TTamanoStock LeerTamanoStock(int productos);

// Runs one statement; prints the server's text to stderr when it fails.
bool EjecutarBench(QSqlDatabase cn, const QString& sql);

// Starts the session and runs `rellenar` on its connection in one transaction, committed when
// it returns true and rolled back otherwise. False with the reason on stderr.
bool IniciarSesionStock(TSesionBench& sesion, const std::function<bool(QSqlDatabase)>& rellenar);

// `movimientos` manual movements over products 1..`productos` at shops 1 and 2 over 2025: the
// even keys entries of 2 units, the odd ones exits of 1.
bool RellenarMovimientosAlternos(QSqlDatabase cn, int movimientos, int productos);
