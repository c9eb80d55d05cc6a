/*
 * Answers the program's message boxes and dialogs from queues that the test fills beforehand.
 * Construction installs the object as the current responder and destruction puts the previous one
 * back, so nested responders must go in reverse order of creation.
 */
#include "tests/support/Respondedor.h"

#include <gtest/gtest.h>

#include <QDialog>

TRespondedorPrueba::TRespondedorPrueba() : anterior_(RespondedorActual()) { InstalarRespondedor(this); }
TRespondedorPrueba::~TRespondedorPrueba() { InstalarRespondedor(anterior_); }

void TRespondedorPrueba::Respuestas(std::initializer_list<Respuesta> respuestas) {
  for (Respuesta r : respuestas) respuestas_.push_back(r);
}

void TRespondedorPrueba::AlDialogo(std::function<int(QDialog*)> manejador) {
  dialogos_.push_back(std::move(manejador));
}

QStringList TRespondedorPrueba::Textos() const {
  QStringList t;
  for (const auto& m : mensajes_) t << m.texto;
  return t;
}

bool TRespondedorPrueba::Contiene(const QString& fragmento) const {
  for (const auto& m : mensajes_)
    if (m.texto.contains(fragmento)) return true;
  return false;
}

Respuesta TRespondedorPrueba::Responder(TipoMensaje tipo, const QString& texto) {
  mensajes_.push_back({tipo, texto});
  // Notices use up no queued answer.
  if (tipo == TipoMensaje::Aviso || tipo == TipoMensaje::Error || tipo == TipoMensaje::Informacion) return Respuesta::Si;
  if (respuestas_.empty()) {
    ADD_FAILURE() << "Unexpected question: " << texto.toStdString();
    // The refusing answer lets the code under test continue after the failure is recorded.
    return tipo == TipoMensaje::ConfirmarCancelar ? Respuesta::Cancelar : Respuesta::No;
  }
  Respuesta r = respuestas_.front();
  respuestas_.pop_front();
  return r;
}

int TRespondedorPrueba::Dialogo(QDialog* dialogo) {
  if (dialogos_.empty()) {
    ADD_FAILURE() << "Unexpected dialog: " << dialogo->objectName().toStdString();
    return QDialog::Rejected;
  }
  // The handler leaves the queue before it runs, so a dialog opened from inside it gets the next
  // one.
  auto manejador = std::move(dialogos_.front());
  dialogos_.pop_front();
  return manejador(dialogo);
}
