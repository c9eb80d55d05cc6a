#pragma once
// The windowed side of Rutines: the message boxes and QDialog::exec behind MostrarAviso,
// MostrarError, Confirmar, ConfirmarCancelar and EjecutarModal, and the routines that need widgets.
#include "frame/data/Rutines.h"

class QPixmap;
class QWidget;

// Installs the message boxes as the presenter of the message routines. Done when this library
// is loaded and again by the program body; a test responder still goes first.
void InstalarCajasMensaje();

// The chart (any widget) painted into a new bitmap of its size.
QPixmap GraficoABitmap(QWidget* grafico);
