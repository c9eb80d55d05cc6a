#pragma once
// The shops of the installation: the shop card (names, address, mail account, data-protection
// holder, invoice footer, logo), the list of shops and the check that the current shop can send
// e-mail.
#include <QByteArray>
#include <QString>

#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"

class QCheckBox;
class QLabel;
class QToolButton;
class TWzMemoAvancat;

class TfrmDatosOptica : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  explicit TfrmDatosOptica(QWidget* owner);

  // Stores a picture file as the logo. False, with a message and nothing stored, when the file
  // cannot be read or is not a picture.
  bool CargarLogo(const QString& fichero);

  void FormCreate() override;
  void RefrescarRelacionats() override;
  bool GrabarDatos() override;
  void cdsDatosAfterInsert() override;
  virtual void cdsDatosEMP_NOMBRE_COMERCIALChange();
  virtual void btnFotoCarregarClick();
  virtual void btnFotoBorrarClick();
  // After a successful apply: the shared shop list is read again.
  virtual void cdsDatosAfterApplyUpdates();

  TWzEditAvancat *txtRazonSocial, *txtNombreComercial, *txtCIF, *txtDireccion, *txtCodigoPostal, *txtPoblacion,
      *txtProvincia, *txtPais, *txtTelefono1, *txtTelefono2, *txtFax, *txtURL, *txtEMail, *txtSmtpServidor,
      *txtSmtpLogin, *txtSmtpPassword, *txtSmtpPuerto, *txtLopdTitular, *txtLopdNif;
  QCheckBox *chkSucursal, *chkSmtpAutenticacion;
  TWzMemoAvancat *txtPieFactura, *txtObservaciones;
  QLabel* imgFoto;
  QToolButton *btnFotoCarregar, *btnFotoBorrar;

 private:
  void MostrarLogo(const QByteArray& datos);
  bool razonCopiada_ = false;  // the legal name is the trade name this card copied
  QString ultimaCopia_;
};

class TfrmDatosOptica_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmDatosOptica_Gestion(QWidget* owner);
  ~TfrmDatosOptica_Gestion() override;
  void FormCreate() override;
  // Shops come with the installation: a new row is refused silently.
  virtual void cdsDatosBeforeInsert();
};

// The mail settings of a shop as senders read them.
struct TDatosCorreoOptica {
  qint64 id = 0;
  QString email, servidor, login, password;
  bool autenticacion = false;
  int puerto = 25;  // 25 when the row holds 0 or nothing
};

// Whether the current shop has what sending e-mail in its name needs (server and address, and
// login and password when the server asks for them). When something is missing, offers to open
// the shop's card and returns false; the caller does not send. The shared shop list is left on
// the current shop; `datos` receives the settings when given and the answer is true.
bool ComprobarDatosCorreo(TDatosCorreoOptica* datos = nullptr);
