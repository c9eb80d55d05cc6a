#pragma once
// The program body: start-up in its fixed order, then the message loop.
#include <QApplication>
#include <QStringList>
#include <functional>

class TdmData;

// The program's application object: an exception that a slot or an event handler lets out is
// shown where it happened and the event loop goes on.
class TAplicacion : public QApplication {
 public:
  TAplicacion(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receptor, QEvent* evento) override;
};

// Data modules of later subsystems join the start-up through these hooks, in this order
// around the data module: before it (price lists), after it (product routines, promotions,
// vouchers, working copies).
struct TModulosPrograma {
  std::function<void()> CrearAntesDeData;
  // Called with the data module before its start runs (the price-list check installs here).
  std::function<void(TdmData*)> AlCrearData;
  std::function<void()> CrearDespuesDeData;
  // The agenda's check after each login and change of user (the main window's hook).
  std::function<void()> AbrirAgendaSiHayCitas;
};

int EjecutarPrograma(QApplication& app, const TModulosPrograma& modulos = {});
