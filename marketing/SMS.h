#pragma once
// Text messages to customers: the module every caller sends through (TdmSMS), the choice of
// the SMS service from the settings row, and what every service shares: the number and prefix
// clean-up, the text clean-up and cut to one SMS, and the log CL_SMS.
//
//   TdmSMS* sms = CrearModuloSMS(ventana);   // nullptr (and a warning) when no account is set
//   if (sms && sms->Enviar("", movil, texto, idCliente, QString())) ...
#include <QObject>
#include <QString>
#include <functional>

class TConfiguracion;

// The SMS settings of the configuration row, trimmed, read at every call.
struct TAjustesSMS {
  QString remitente;
  QString mensarioUsuario, mensarioContrasena, mensarioLicencia, mensarioServidor, mensarioZona;
  int mensarioPuerto = 0;
  QString lleidaUsuario, lleidaContrasena, lleidaHost;
  int lleidaPuerto = 0;
  QString bySmsUsuario, bySmsContrasena, bySmsWsdl;
  QString pushUsuario, pushContrasena, pushHost;
};
TAjustesSMS LeerAjustesSMS(const TConfiguracion& config);

enum class TProveedorSMS { Ninguno, Mensario, Lleida, BySMS, PushSMS };
// The first account filled, in the order Mensario (licence), Lleida, BySMS, PushSMS (user and
// password each).
TProveedorSMS ElegirProveedorSMS(const TAjustesSMS& ajustes);

// Time limits of the services (tests shorten them): connecting over TCP, and waiting for a
// TCP reply or a whole web-service call.
struct TLimitesSMS {
  int conexionMs = 2000;
  int respuestaMs = 30000;
};
TLimitesSMS& LimitesSMS();

// The text as it goes out: every "ª" and "º" becomes ".", every "€" "E" (the services'
// character sets cannot carry them), then cut to one SMS (RecortarSMS).
QString TextoParaSMS(const QString& texto);

// Number and prefix as they go out: digits only; with no prefix a number of more than 9
// digits gives all but its last 9 as prefix, a shorter one takes `paisConfigurado`.
struct TDestinoSMS {
  QString prefijo, movil;
};
TDestinoSMS DestinoSMS(const QString& prefijo, const QString& movil, const QString& paisConfigurado);
// The digits of PaisConfigurado: the prefix a provider takes when it is given none.
QString PrefijoConfigurado();

class TdmSMS : public QObject {
  Q_OBJECT
 public:
  explicit TdmSMS(QObject* owner = nullptr);
  ~TdmSMS() override;

  // How many messages the account can still send (the provider's failure value on failure).
  virtual int ConsultarSaldo() = 0;
  // Sends one message; true when the service accepted it. Prefijo and Movil hold digits only,
  // Mensaje at most 160 GSM units. The provider shows its own refusals.
  virtual bool EnviarMensaje(const QString& prefijo, const QString& movil, const QString& mensaje,
                             const QString& extra) = 0;

  int Saldo() { return ConsultarSaldo(); }
  // Cleans number, prefix and text, sends, and logs an accepted message in CL_SMS. A number or
  // prefix with no digit is refused with a warning before anything goes out.
  // idCliente -1: no customer. A message that went out but could not be logged is said so
  // (an error box) and still counts as sent, so that nobody sends it again.
  bool Enviar(const QString& prefijo, const QString& movil, const QString& mensaje, qint64 idCliente,
              const QString& extra);

  // Where the settings come from; by default the data module's settings row. Tests set it.
  std::function<TAjustesSMS()> Ajustes;
  // The connection of the log; by default the data module's.
  QString NombreConexion;

 protected:
  TAjustesSMS LeerAjustes() const;
  // The log row: one insert, committed on its own. Throws EDatabaseError.
  void qrySMS_Guardar(qint64 idCliente, const QString& movil, const QString& mensaje);
};

// The provider module the settings choose, owned by `owner`; nullptr and the warning "No se ha
// configurado ninguna cuenta para enviar SMS" when no account is set.
TdmSMS* CrearModuloSMS(QObject* owner);
// The same choice for given settings (tests), with no warning.
TdmSMS* CrearModuloSMS(TProveedorSMS proveedor, QObject* owner);
