#pragma once
// Shared routines: message boxes and questions, and the one helper that runs modal dialogs.
// Every message and question of the program goes through these, so that tests can answer them.
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

enum class TipoMensaje { Aviso, Error, Confirmar, ConfirmarCancelar };
enum class Respuesta { Si, No, Cancelar };

// Test seam. While a responder is installed, no box is shown: the responder is told what would
// have been shown and gives the answer. Dialog runs get the dialog and return its result code.
class TRespondedor {
 public:
  virtual ~TRespondedor() = default;
  virtual Respuesta Responder(TipoMensaje tipo, const QString& texto) = 0;
  virtual int Dialogo(QDialog* dialogo) = 0;
};
void InstalarRespondedor(TRespondedor* respondedor);  // nullptr removes it
TRespondedor* RespondedorActual();

void MostrarAviso(const QString& texto);
void MostrarError(const QString& texto);
bool Confirmar(const QString& texto);
Respuesta ConfirmarCancelar(const QString& texto);

// Runs a modal dialog (QDialog::exec, or the responder in tests) and returns its result code.
int EjecutarModal(QDialog* dialogo);

// Joins sentences with one line break; an empty sentence makes a blank line.
QString SaltosLinea(const QStringList& frases);
