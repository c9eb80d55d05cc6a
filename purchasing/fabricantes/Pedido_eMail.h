#pragma once
// Electronic ordering: a purchase order addressed to a lens maker goes out through that maker's
// own channel. Channels register by supplier key; the order window looks its supplier up and
// refuses any other. `TfrmPedido_eMail` is the small status window every channel shows while it
// reads the order, writes the maker's file and sends it.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "frame/forms/Ficha.h"
#include "purchasing/fabricantes/Pedido_Registro.h"

class QLabel;
class TClientDataSet;

// One maker's channel.
struct TCanalPedido {
  QString nombre;  // as the refusal of other suppliers lists it ("INDO")
  // Checks the order window's lines before anything is sent; empty: none.
  std::function<bool(TClientDataSet& lineas)> comprobarLineas;
  // Sends the saved order PED_ID; the window is the status window's owner. True when it went.
  std::function<bool(QWidget* propietario, qint64 pedId)> enviar;
};
void RegistrarCanalPedido(qint64 proveedor, TCanalPedido canal);
// A file of a maker's folder as the installation names it, whatever its letter case (the
// makers' programs were installed under Windows).
QString EnCarpeta(const QString& carpeta, const QString& nombre);
// The channel of a supplier key; nullptr when it has none.
const TCanalPedido* CanalPedido(qint64 proveedor);
// The refusal shown for a supplier without a channel, naming the channels there are.
QString TextoSinCanalPedido();
// When the order last went out electronically (invalid: never), and the note that it just did.
QDateTime FechaEnvioPedido(qint64 pedId);
void AnotarEnvioPedido(qint64 pedId);
// Lines go out with their sale: those sent are marked (PLI_ENVIADO) and never sent again; the
// rest stay pending for the next send.
int LineasSinEnviar(qint64 pedId);
void AnotarLineasEnviadas(const std::vector<qint64>& lineas);
// Registers the channels built so far and the makers' program launchers (Servicios().Compras).
void RegistrarPedidoElectronico();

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
  // Indo's channel: settings check, the order file, the mail and its copy. The window is
  // created, shown and released inside. True when the mail went.
  static bool EnviarPedido_Indo(qint64 PED_ID, QWidget* propietario = nullptr);
  // The contact-lens makers' channels, alike: CooperVision's fixed-width file, Ciba Vision's
  // ";"-separated file with the account and ordering password in the body (sent only over an
  // encrypted connection). Lines already sent are never sent again.
  static bool EnviarPedido_Cooper(qint64 PED_ID, QWidget* propietario = nullptr);
  static bool EnviarPedido_Ciba(qint64 PED_ID, QWidget* propietario = nullptr);
  // The makers' programs on the workstation: Essilor's "Opsys.bus" written into the OPSYS folder
  // and "Opsys.exe" started with "/i"; Prats' import line written into its import file and
  // "OnLine.exe" started with "/IMPORTAR" (a running program cannot be told from here). True
  // when the file was written and the program started.
  static bool EnviarPedido_Essilor(qint64 PED_ID, QWidget* propietario = nullptr);
  static bool EnviarPedido_Prats(qint64 PED_ID, QWidget* propietario = nullptr);
  // The makers' Access databases: Hoyalog's new orders (one page per sale), then Hoyalog
  // started; HispanoLab's jobs (one per sale not passed before), then its client started.
  static bool EnviarPedido_Hoya(qint64 PED_ID, QWidget* propietario = nullptr);
  static bool EnviarPedido_Hispano(qint64 PED_ID, QWidget* propietario = nullptr);

  // The order window's checks before a maker's channel runs; each warns when it refuses.
  static bool ComprobarLentesPrats(TClientDataSet& lineas);
  // Every line must come from a sale line naming the contact lens (VPR_LENT_REFERENCIA, the
  // column the file writes).
  static bool ComprobarLentillasCooper(TClientDataSet& lineas);
  static bool ComprobarLentesEssilor() { return true; }

  // The makers' ordering programs, started without waiting when their file exists.
  static void AbrirPratsOnLine();
  static void AbrirHoyalog();

  // Reads the configuration query for Indo; warns, opens where to fix it and returns false
  // when an account or address is missing.
  bool ComprobarIndo();
  bool ComprobarCooper();
  bool ComprobarCiba();
  bool ComprobarEssilor();
  bool ComprobarPrats();
  bool ComprobarHoya();
  void MostrarEstado(const QString& texto, bool terminado = false);

  QLabel* lblEstado;
  TConfigPedido Config;

 protected:
  explicit TfrmPedido_eMail(QWidget* owner);
  void keyPressEvent(QKeyEvent*) override {}

 private:
  static TfrmPedido_eMail* Crear(QWidget* propietario);
  void LeerConfiguracion(qint64 proveedor);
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
  // The settings warnings: false after the warning and the maker's settings page.
  // The maker's missing settings (and the shop's e-mail when the order is mailed) in one warning;
  // false when any is missing.
  bool FaltanAjustes(const QStringList& delFabricante, const std::function<void()>& pagina, bool conEmailOptica = true);
  void AbrirDatosOptica();
  qint64 optica_ = 0;  // CFG_EMP_ID: the shop whose address the mail carries
};
