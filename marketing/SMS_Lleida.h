#pragma once
// The SMS service reached by a line protocol over TCP: "1 LOGIN user password" and
// "2 SUBMIT <prefix><number> <text>", each line ended by CR LF in ISO-8859-1; each reply one
// line up to LF, split into words at blanks (word 2: OK, NOOK, SUBMITOK).
#include <QStringList>
#include <optional>

#include "marketing/SMS.h"

class QTcpSocket;

class TdmSMS_Lleida : public TdmSMS {
  Q_OBJECT
 public:
  explicit TdmSMS_Lleida(QObject* owner = nullptr);
  ~TdmSMS_Lleida() override;
  // The credit; -1 (and a warning) on failure.
  int ConsultarSaldo() override;
  bool EnviarMensaje(const QString& prefijo, const QString& movil, const QString& mensaje,
                     const QString& extra) override;

  QTcpSocket* TCPClient;

 private:
  bool Conectar(const TAjustesSMS& a);
  void Desconectar();
  bool EnviarLinea(const QString& linea);
  // The next reply line without its line end; nullopt (and the error shown) when the service
  // closed the connection or did not answer in time.
  std::optional<QString> LeerLinea();
  static QStringList Palabras(const QString& linea);
};
