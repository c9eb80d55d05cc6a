#pragma once
// The SMS service reached through its provider's library "semapi", loaded at each call by the
// library's function names. Its wide strings are made byte by byte from single-byte ones.
#include <QString>
#include <string>
#include <type_traits>

#include "marketing/SMS.h"

// A single-byte string as the library's wide string: each byte the 16-bit unit of the same
// value (the bytes read as ISO-8859-1), same length.
std::u16string AnsiAWide(const QByteArray& ansi);

class TdmSMS_Mensario : public TdmSMS {
  Q_OBJECT
 public:
  explicit TdmSMS_Mensario(QObject* owner = nullptr);
  // 0 when the library refuses the login (no message) or the enquiry fails (an error box).
  int ConsultarSaldo() override;
  bool EnviarMensaje(const QString& prefijo, const QString& movil, const QString& mensaje,
                     const QString& extra) override;

  // The library loaded: "semapi" by default (found as the platform finds libraries); tests
  // point it at a stand-in.
  static QString& Biblioteca();
};
