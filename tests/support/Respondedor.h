#pragma once
// A scripted responder for the message boxes and modal dialogs: it records every text and
// gives the answers the test queued. An unexpected question fails the test instead of hanging.
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

#include "frame/data/Rutines.h"

class TRespondedorPrueba : public TRespondedor {
 public:
  TRespondedorPrueba();
  ~TRespondedorPrueba() override;

  struct Mensaje {
    TipoMensaje tipo;
    QString texto;
  };
  // Answers for the next questions (Confirmar, ConfirmarCancelar), in order.
  void Respuestas(std::initializer_list<Respuesta> respuestas);
  // Handlers for the next modal dialogs, in order; each returns the dialog's result code.
  void AlDialogo(std::function<int(QDialog*)> manejador);

  const std::vector<Mensaje>& Mensajes() const { return mensajes_; }
  QStringList Textos() const;
  bool Contiene(const QString& fragmento) const;

  Respuesta Responder(TipoMensaje tipo, const QString& texto) override;
  int Dialogo(QDialog* dialogo) override;

 private:
  std::vector<Mensaje> mensajes_;
  std::deque<Respuesta> respuestas_;
  std::deque<std::function<int(QDialog*)>> dialogos_;
  TRespondedor* anterior_;
};
