// A stand-in of the SMS provider's library "semapi" (bin/libsemapi_prueba.so): the seven
// functions the program calls, answering as the test sets with SemapiPrueba_Configurar and
// writing every call to a log the test reads with SemapiPrueba_Registro. Wide strings are
// logged as their 16-bit units in hexadecimal, so that a wrong widening shows.
#include <cstdio>
#include <string>

namespace {
bool loginAceptado = true;
std::string consulta = "OK", saldo = "0", envio = "OK", registro;

std::string Hex(const char16_t* s) {
  std::string r;
  char b[8];
  for (; s && *s; ++s) {
    std::snprintf(b, sizeof b, "%s%04X", r.empty() ? "" : " ", unsigned(*s));
    r += b;
  }
  return r;
}
void Anotar(const std::string& linea) { registro += linea + "\n"; }
}  // namespace

extern "C" {
__attribute__((visibility("default"))) void SemapiPrueba_Configurar(bool login, const char* c, const char* s,
                                                                    const char* e) {
  loginAceptado = login;
  consulta = c;
  saldo = s;
  envio = e;
  registro.clear();
}
__attribute__((visibility("default"))) const char* SemapiPrueba_Registro() { return registro.c_str(); }

__attribute__((visibility("default"))) bool SetLoginParamsAPI(const char16_t* usuario, const char16_t* contrasena,
                                                              const char16_t* licencia, const char16_t* servidor,
                                                              int puerto) {
  Anotar("SetLoginParamsAPI " + Hex(usuario) + " | " + Hex(contrasena) + " | " + Hex(licencia) + " | " +
         Hex(servidor) + " | " + std::to_string(puerto));
  return loginAceptado;
}
__attribute__((visibility("default"))) const char* ExecuteBalanceEnquiry() {
  Anotar("ExecuteBalanceEnquiry");
  return consulta.c_str();
}
__attribute__((visibility("default"))) const char* GetBalance() {
  Anotar("GetBalance");
  return saldo.c_str();
}
__attribute__((visibility("default"))) int AddRequestMessage(const char16_t* remitente, const char16_t* texto,
                                                             const char* fecha) {
  Anotar("AddRequestMessage " + Hex(remitente) + " | " + Hex(texto) + " | " + fecha);
  return 42;
}
__attribute__((visibility("default"))) void AddMessageRecipient(int mensaje, const char* prefijo, const char* numero) {
  Anotar("AddMessageRecipient " + std::to_string(mensaje) + " | " + prefijo + " | " + numero);
}
__attribute__((visibility("default"))) void SetTimeZoneSending(const char* zona) { Anotar(std::string("SetTimeZoneSending ") + zona); }
__attribute__((visibility("default"))) const char* ExecuteSending() {
  Anotar("ExecuteSending");
  return envio.c_str();
}
}
