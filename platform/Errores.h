#pragma once
// The one family of errors a user must read, their message already in the user's language:
// refusals (rights, validation: expected, shown as a warning) and failures (database, files,
// reports, devices: shown as an error). EDatabaseError, EfrxError and the card's EFicha are of
// this family. MostrarExcepcion (frame/data/Rutines.h) is the one place that turns any exception
// into a message; a caller that routinely checks a refusal gets a result instead (a bool, an
// optional), never an exception.
#include <QString>
#include <stdexcept>

class EMensajeUsuario : public std::runtime_error {
 public:
  enum class TTipo { Rechazo, Fallo };
  explicit EMensajeUsuario(const QString& mensaje, TTipo tipo = TTipo::Fallo)
      : std::runtime_error(mensaje.toStdString()), mensaje_(mensaje), tipo_(tipo) {}
  ~EMensajeUsuario() override;  // out of line: one type identity across the shared libraries
  const QString& Mensaje() const { return mensaje_; }
  TTipo Tipo() const { return tipo_; }
  bool EsRechazo() const { return tipo_ == TTipo::Rechazo; }

 private:
  QString mensaje_;
  TTipo tipo_;
};

// An expected refusal: no right, a value that does not validate.
class ERechazo : public EMensajeUsuario {
 public:
  explicit ERechazo(const QString& mensaje) : EMensajeUsuario(mensaje, TTipo::Rechazo) {}
  ~ERechazo() override;
};
