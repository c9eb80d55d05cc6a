/*
 * Sends texts and asks for the balance through functions looked up at run time in a native
 * library. Each call builds its own TSemapi, loads it, logs in with the current settings, and only
 * then makes its request; a failed step ends the call with 0 or false. Strings cross the border as
 * ISO-8859-1 bytes or as 16-bit units made from those bytes, and answers come back as C strings
 * compared with "OK". The library path is the one piece of state kept here between calls.
 */
#include "marketing/SMS_Mensario.h"

#include <QLibrary>

#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

std::u16string AnsiAWide(const QByteArray& ansi) {
  std::u16string r(size_t(ansi.size()), u'\0');
  // The cast to unsigned char matters where char is signed: "ñ" is byte 0xF1 and must give 0x00F1,
  // while sign extension would give 0xFFF1.
  for (qsizetype i = 0; i < ansi.size(); ++i) r[size_t(i)] = char16_t(static_cast<unsigned char>(ansi[i]));
  return r;
}

// Hands out a reference to one static for the whole process: assigning to it changes the library
// that the next Cargar asks for.
QString& TdmSMS_Mensario::Biblioteca() {
  static QString ruta = QStringLiteral("semapi");
  return ruta;
}

namespace {
#if defined(_WIN32)
// The calling convention is part of each pointer type below; on 32-bit Windows a mismatch with the
// library would upset the stack.
#define LENTORA_SEMAPI __stdcall
#else
#define LENTORA_SEMAPI
#endif
using TSetLoginParamsAPI = bool(LENTORA_SEMAPI*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*, int);
using TTexto = const char*(LENTORA_SEMAPI*)();
using TAddRequestMessage = int(LENTORA_SEMAPI*)(const char16_t*, const char16_t*, const char*);
using TAddMessageRecipient = void(LENTORA_SEMAPI*)(int, const char*, const char*);
using TSetTimeZoneSending = void(LENTORA_SEMAPI*)(const char*);

// The library's functions; empty (and the error shown) when it or one of them is missing.
struct TSemapi {
  QLibrary biblioteca;
  // These pointers stay null until resolved, so none may be called unless Cargar has returned
  // true.
  TSetLoginParamsAPI SetLoginParamsAPI = nullptr;
  TTexto ExecuteBalanceEnquiry = nullptr;
  TTexto GetBalance = nullptr;
  TAddRequestMessage AddRequestMessage = nullptr;
  TAddMessageRecipient AddMessageRecipient = nullptr;
  TSetTimeZoneSending SetTimeZoneSending = nullptr;
  TTexto ExecuteSending = nullptr;

  bool Cargar() {
    biblioteca.setFileName(TdmSMS_Mensario::Biblioteca());
    if (!biblioteca.load()) {
      MostrarError(SaltosLinea({_("No se ha podido cargar la biblioteca del servicio de SMS (semapi)."),
                                biblioteca.errorString()}));
      return false;
    }
    // Takes the pointer type from the member passed in, so each symbol is cast to its own
    // signature. The compiler cannot check that signature against the library.
    auto f = [this](auto& destino, const char* nombre) {
      destino = reinterpret_cast<std::remove_reference_t<decltype(destino)>>(biblioteca.resolve(nombre));
      return destino != nullptr;
    };
    // The chain stops at the first name not found, so errorString below speaks of that one.
    if (f(SetLoginParamsAPI, "SetLoginParamsAPI") && f(ExecuteBalanceEnquiry, "ExecuteBalanceEnquiry") &&
        f(GetBalance, "GetBalance") && f(AddRequestMessage, "AddRequestMessage") &&
        f(AddMessageRecipient, "AddMessageRecipient") && f(SetTimeZoneSending, "SetTimeZoneSending") &&
        f(ExecuteSending, "ExecuteSending"))
      return true;
    MostrarError(SaltosLinea({_("La biblioteca del servicio de SMS (semapi) no es válida."), biblioteca.errorString()}));
    return false;
  }
};

// The library's single-byte strings are ISO-8859-1.
QByteArray Ansi(const QString& s) { return s.toLatin1(); }
// A null answer becomes an empty string, which is not "OK" and so follows the failure path of the
// callers.
QString DeAnsi(const char* s) { return s ? QString::fromLatin1(s) : QString(); }

bool Login(TSemapi& api, const TAjustesSMS& a) {
  // Named locals keep the buffers alive until SetLoginParamsAPI returns; c_str() of a temporary
  // kept in a pointer would dangle.
  const std::u16string usuario = AnsiAWide(Ansi(a.mensarioUsuario));
  const std::u16string contrasena = AnsiAWide(Ansi(a.mensarioContrasena));
  const std::u16string licencia = AnsiAWide(Ansi(a.mensarioLicencia));
  const std::u16string servidor = AnsiAWide(Ansi(a.mensarioServidor));
  return api.SetLoginParamsAPI(usuario.c_str(), contrasena.c_str(), licencia.c_str(), servidor.c_str(),
                               a.mensarioPuerto);
}
}  // namespace

TdmSMS_Mensario::TdmSMS_Mensario(QObject* owner) : TdmSMS(owner) {}

int TdmSMS_Mensario::ConsultarSaldo() {
  TSemapi api;
  if (!api.Cargar()) return 0;
  if (!Login(api, LeerAjustes())) return 0;
  const QString consulta = DeAnsi(api.ExecuteBalanceEnquiry());
  if (consulta != QLatin1String("OK")) {
    MostrarError(consulta);
    return 0;
  }
  bool ok = false;
  // GetBalance is read only after the enquiry has answered "OK". Text that is no whole number
  // gives 0 with no message.
  const int saldo = DeAnsi(api.GetBalance()).trimmed().toInt(&ok);
  return ok ? saldo : 0;
}

bool TdmSMS_Mensario::EnviarMensaje(const QString& prefijo, const QString& movil, const QString& mensaje,
                                    const QString& extra) {
  TSemapi api;
  if (!api.Cargar()) return false;
  const TAjustesSMS a = LeerAjustes();
  if (!Login(api, a)) return false;
  // The sender is cut to 11 characters: "TIENDA CENTRAL" goes out as "TIENDA CENT".
  const std::u16string remitente = AnsiAWide(Ansi(a.remitente.left(11)));
  const std::u16string texto = AnsiAWide(Ansi(mensaje));
  // The returned id ties the recipient added next to this message, so the request must be added
  // first and ExecuteSending must come last.
  const int mensajeId = api.AddRequestMessage(remitente.c_str(), texto.c_str(), "00000000000000");
  api.AddMessageRecipient(mensajeId, Ansi(prefijo).constData(), Ansi(movil).constData());
  api.SetTimeZoneSending(Ansi(a.mensarioZona).constData());
  const QString respuesta = DeAnsi(api.ExecuteSending());
  if (respuesta == QLatin1String("OK")) return true;
  // `extra` serves only to head the error boxes here; it is not sent to the service.
  const QString cabecera = _("Error Envío SMS") + QLatin1Char('\n') + extra + QStringLiteral("\n\n");
  const QString numero = _("nº ") + prefijo + QStringLiteral(" - ") + movil;
  // Searched for inside the answer, not compared with all of it, so a code with text around it is
  // still recognised. Other answers are shown as they came.
  if (respuesta.contains(QLatin1String("KO-INV-SINT")))
    MostrarError(cabecera + _("El texto enviado (o el remitente) no son válidos") + QLatin1Char('\n') +
                 _("Por favor compruebe su longitud y que no contenga carácteres extraños") + QStringLiteral("\n\n") +
                 mensaje);
  else if (respuesta.contains(QLatin1String("KO-INV-PHN")))
    MostrarError(cabecera + _("El teléfono no es válido") + QLatin1Char('\n') + numero);
  else
    MostrarError(cabecera + _("Código de error: ") + respuesta + QLatin1Char('\n') + numero + QLatin1Char('\n') +
                 mensaje);
  return false;
}
