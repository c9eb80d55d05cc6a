#pragma once
// What the examination cards (optometry, keratometry, audiometry) share: the guard around their
// handlers (the anomaly and corporate invoice cards take it too), their copies of the data
// module's lists, and their print menus and previews.
#include <QString>
#include <exception>
#include <functional>
#include <vector>

#include "frame/data/Rutines.h"

class QMenu;
class QObject;
class QToolButton;
class QWidget;
class TClientDataSet;
class TfrxDataSource;
class TfrxPreview;
class TfrxReport;

// Runs a handler of a click, a field change or a cell: nothing may leave the event loop. False
// when it threw (and was shown).
template <class F>
bool Seguro(F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return false;
  }
}

// A list of the card's own over a list of the data module (a cursor of the same rows, filtered
// apart); empty while the original is missing or closed.
TClientDataSet* ClonLista(QObject* duenyo, const char* nombre, TClientDataSet* origen);

// Closes the dataset when the scope ends.
struct TCerrarAlSalir {
  TClientDataSet* ds;
  ~TCerrarAlSalir();
};

// A print of the card: its print entry, its designer entry (both translated) and its template.
struct TInformeFicha {
  const char* imprimir;
  const char* disenar;
  const char* plantilla;
};

// One print entry and one designer entry for each template; a chosen entry runs
// `accion(plantilla, disenar)`, and what it throws is shown.
void LlenarMenusInformes(QObject* contexto, QMenu* imprimir, QMenu* disenar, const std::vector<TInformeFicha>& informes,
                         const std::function<void(const QString& plantilla, bool disenar)>& accion);
// The print and designer buttons whose menus are their only action: a click shows the menu at
// once. Shown by design; the rights hide them without Imprimir.
void BotonesMenuInformes(QToolButton* imprimir, QToolButton* disenar);

// Previews a template of the reports folder over the sources given (the first is the main
// one), with the window's title; `preparar` runs on the loaded template.
TfrxPreview* PrevisualizarInforme(QWidget* ficha, const QString& plantilla, const std::vector<TfrxDataSource*>& fuentes,
                                  const std::function<void(TfrxReport&)>& preparar = {});
