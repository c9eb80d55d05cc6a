#pragma once
// Hooks that the program body installs at start. The report engine sits below the frame, so it
// cannot call the frame's message boxes, modal helper or translation itself; it calls these.
// Defaults: QDialog::exec, plain QMessageBox boxes, no translation. Tests replace them so that
// nothing blocks.
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;

// What a before-print handler may change of one object just before it is printed: the raw
// text lines (before the [expressions] are filled in) and the display format.
struct TfrxVista {
  QString nombre;     // object name, for example "Memo12"
  QString banda;      // name of the band that holds it
  QString formato;    // display format ("#,##0.00 €"), may be empty
  QStringList lineas; // text lines of a text object; empty for other kinds
};

struct TfrxGanchos {
  // Runs a modal dialog and returns its result code (the frame installs EjecutarModal).
  std::function<int(QDialog*)> ejecutarModal;
  // Error and warning boxes (the frame installs MostrarError and MostrarAviso).
  std::function<void(const QString&)> mostrarError;
  std::function<void(const QString&)> mostrarAviso;
  // Translation of the engine's own texts (the frame installs `_`).
  std::function<QString(const QString&)> traducir;
  // Called for every object of every report before it is prepared (the frame installs
  // TraducirVistaInforme here); a report's own handler runs after it.
  std::function<void(TfrxVista&)> antesDeImprimir;
};

TfrxGanchos& GanchosInforme();

// Helpers that go through the hooks or their defaults.
int EjecutarModalInforme(QDialog* dialogo);
void MostrarErrorInforme(const QString& texto);
void MostrarAvisoInforme(const QString& texto);
QString TraducirInforme(const QString& texto);
