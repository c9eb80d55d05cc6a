#pragma once
// The program body: start-up in its fixed order, then the message loop.
#include <QStringList>
#include <functional>

class QApplication;
class TdmData;

// Data modules of later subsystems join the start-up through these hooks, in this order
// around the data module: before it (price lists), after it (product routines, promotions,
// vouchers, working copies).
struct TModulosPrograma {
  std::function<void()> CrearAntesDeData;
  // Called with the data module before its start runs (the price-list check installs here).
  std::function<void(TdmData*)> AlCrearData;
  std::function<void()> CrearDespuesDeData;
};

int EjecutarPrograma(QApplication& app, const TModulosPrograma& modulos = {});
