#pragma once
// The two SMS services reached by SOAP 1.1 over HTTP(S): BySMS (one service, its address taken
// from the WSDL address of the settings without its query) and PushSMS (a user service and a
// send service on the host of the settings). Requests are RPC style with SOAP encoding, written
// in ISO-8859-1; the SOAP action of an operation is the service's address, "/" and its name.
// Certificates of HTTPS addresses are checked as the platform does.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include "marketing/SMS.h"

class QNetworkAccessManager;

// One parameter of a call, in order. Absent values go as xsi:nil; arrays as SOAP-ENC arrays.
struct TParametroSoap {
  enum class Tipo { Texto, Entero, Booleano, Textos, Nulo };
  QString nombre;
  Tipo tipo = Tipo::Texto;
  QString valor;
  QStringList valores;  // Textos
  static TParametroSoap Texto(const QString& n, const QString& v) { return {n, Tipo::Texto, v, {}}; }
  static TParametroSoap Entero(const QString& n, qint64 v) { return {n, Tipo::Entero, QString::number(v), {}}; }
  static TParametroSoap Booleano(const QString& n, bool v) {
    return {n, Tipo::Booleano, v ? QStringLiteral("true") : QStringLiteral("false"), {}};
  }
  static TParametroSoap Textos(const QString& n, const QStringList& v) { return {n, Tipo::Textos, {}, v}; }
  static TParametroSoap Nulo(const QString& n) { return {n, Tipo::Nulo, {}, {}}; }
};

// The request body of operation `operacion` of namespace `espacio`, in ISO-8859-1 (characters it
// cannot carry as character references).
QByteArray SobreSoap(const QString& espacio, const QString& operacion, const QVector<TParametroSoap>& parametros);
// The text of the result of a reply body: the first element inside the operation's response.
// Throws EMensajeUsuario (a failure) for a SOAP fault or a body that is no SOAP reply.
QString ResultadoSoap(const QByteArray& respuesta, const QString& operacion);

// Posts one call and returns its result text. Throws EMensajeUsuario (a failure) on a transport
// error, an HTTP error without a fault, a fault, or when the time limit passes.
QString LlamarSoap(QNetworkAccessManager* red, const QUrl& direccion, const QString& espacio,
                   const QString& operacion, const QVector<TParametroSoap>& parametros);

class TdmSMS_BySMS : public TdmSMS {
  Q_OBJECT
 public:
  explicit TdmSMS_BySMS(QObject* owner = nullptr);
  // The credit divided by 14; 0 (and a warning) when the service refuses the account.
  int ConsultarSaldo() override;
  bool EnviarMensaje(const QString& prefijo, const QString& movil, const QString& mensaje,
                     const QString& extra) override;
  // The service's address: the WSDL address without its query; also its namespace.
  static QUrl Direccion(const QString& wsdl);

 private:
  QNetworkAccessManager* red_;
};

class TdmSMS_PushSMS : public TdmSMS {
  Q_OBJECT
 public:
  explicit TdmSMS_PushSMS(QObject* owner = nullptr);
  int ConsultarSaldo() override;
  // A send whose result is 0 or below is a refusal (a warning), not a sent message.
  bool EnviarMensaje(const QString& prefijo, const QString& movil, const QString& mensaje,
                     const QString& extra) override;
  // host + "/ws/UserService.php" and "/ws/SendService.php".
  static QUrl DireccionUsuarios(const QString& host);
  static QUrl DireccionEnvios(const QString& host);

 private:
  // authenticate, then `trabajo` with the token, then destroySession also when `trabajo` throws.
  template <class F>
  auto EnSesion(const TAjustesSMS& a, F&& trabajo);
  QNetworkAccessManager* red_;
};
