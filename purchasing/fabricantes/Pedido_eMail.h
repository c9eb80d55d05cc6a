#pragma once
// Electronic ordering: a purchase order addressed to a lens maker goes out through that maker's
// own channel (each in its folder below this one, registered by Fabricantes.cpp). Channels
// register by supplier key; the order window looks its supplier up and refuses any other.
// `TfrmPedido_eMail` is the small status window every channel shows while it reads the order,
// writes the maker's file and sends it.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "frame/data/Aperturas.h"
#include "frame/forms/Ficha.h"
#include "purchasing/fabricantes/Pedido_Registro.h"

class QLabel;
class TClientDataSet;

// One maker's channel.
struct TCanalPedido {
  QString nombre;  // as the refusal of other suppliers lists it ("INDO")
  TFabricantePedido fabricante = TFabricantePedido::Indo;  // its settings page and its program
  // Checks the order window's lines before anything is sent; empty: none.
  std::function<bool(TClientDataSet& lineas)> comprobarLineas;
  // Sends the saved order PED_ID; the window is the status window's owner. True when it went.
  std::function<bool(QWidget* propietario, qint64 pedId)> enviar;
  // Starts the maker's ordering program on this workstation without waiting; empty: it has none.
  std::function<void()> abrirPrograma;
};
void RegistrarCanalPedido(qint64 proveedor, TCanalPedido canal);
// A file of a maker's folder as the installation names it, whatever its letter case (the
// makers' programs were installed under Windows).
QString EnCarpeta(const QString& carpeta, const QString& nombre);
// The channel of a supplier key; nullptr when it has none.
const TCanalPedido* CanalPedido(qint64 proveedor);
// The refusal shown for a supplier without a channel, naming the channels there are.
QString TextoSinCanalPedido();
// Starts the ordering program of the maker's channel; nothing when it has none.
void AbrirProgramaFabricante(TFabricantePedido fabricante);
// When the order last went out electronically (invalid: never), and the note that it just did.
QDateTime FechaEnvioPedido(qint64 pedId);
void AnotarEnvioPedido(qint64 pedId);
// Lines go out with their sale: those sent are marked (PLI_ENVIADO) and never sent again; the
// rest stay pending for the next send.
int LineasSinEnviar(qint64 pedId);
void AnotarLineasEnviadas(const std::vector<qint64>& lineas);
// What the channels take from outside: the clock (file names, record dates, mail copies), the
// program's folder (where the copies go), the SMTP port and wait, and the pause after "ENVIADO".
struct TEntornoPedidoElectronico {
  TReloj reloj;             // empty: the current time
  QString carpetaPrograma;  // empty: the program's folder
  QString carpetaTemporal;  // where the private folders of the order files go; empty: the system's
  int puertoSmtp = 25;
  int segundosEspera = 60;
  int pausaEnviadoMs = 200;
};
TEntornoPedidoElectronico& EntornoPedidoElectronico();

// The maker's row and the installation's shop and order mailbox (the configuration query).
struct TConfigPedido {
  QString cuenta, emailPedidos, libre1;         // PRV_CUENTA, PRV_E_MAIL_PEDIDOS, PRV_LIBRE_1
  QString emailOptica, nombreOptica;            // EMP_E_MAIL, EMP_NOMBRE_COMERCIAL
  QString remitente, servidor, login, password; // CFG_E_MAIL_PEDIDOS[_SERVIDOR/_LOGIN/_PASSWORD]
  bool autentifica = false;                     // CFG_E_MAIL_PEDIDOS_AUTENTIFICA <> 0
};

class TfrmPedido_eMail : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  // Created and shown at once, without its record buttons; the channel releases it (TVentanaCanal).
  static TfrmPedido_eMail* Crear(QWidget* propietario);
  void MostrarEstado(const QString& texto, bool terminado = false);

  // Reads the configuration query for a maker's supplier key into Config.
  void LeerConfiguracion(qint64 proveedor);
  // The maker's missing settings (and the shop's e-mail when the order is mailed) in one warning,
  // then the maker's settings page and, for the shop's e-mail, the shop card; true when nothing
  // is missing.
  bool FaltanAjustes(const QStringList& delFabricante, TFabricantePedido fabricante, bool conEmailOptica = true);
  // The shop whose address the mail carries (CFG_EMP_ID), 0 when none is set.
  qint64 Optica() const { return optica_; }

  // Mails `fichero`, keeps its copy under Logs/Pedidos On-Line/<carpetaCopia>; false (after
  // the error box) when it could not be sent.
  struct TEnvio {
    QString carpetaCopia;       // "Indo", "Cooper", "Ciba"
    bool cabecerasIndo = false;
    bool copiaOculta = false;   // the shop's copy as Bcc instead of Cc
    QStringList lineasCuerpo;   // after the first line
    QString secreto;            // in the body: only over STARTTLS, masked in the kept copy
  };
  bool EnviarFichero(qint64 pedId, const QString& fichero, const TEnvio& envio);

  QLabel* lblEstado;
  TConfigPedido Config;

 protected:
  explicit TfrmPedido_eMail(QWidget* owner);
  void keyPressEvent(QKeyEvent*) override {}

 private:
  void AbrirDatosOptica();
  qint64 optica_ = 0;  // CFG_EMP_ID: the shop whose address the mail carries
};
