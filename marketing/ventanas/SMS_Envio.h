#pragma once
// The single-SMS dialog ("Envio de SMS's"): country prefix, number and text, the account's
// balance, and "Enviar" through the SMS service the settings choose.
#include <QVariant>

#include "frame/forms/Ficha.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TdmSMS;

class TfrmSMS : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmSMS(QWidget* owner);
  // The dialog for a customer (null: none, the number is typed) with a starting text. nullptr
  // when no SMS account is configured (after the warning).
  static TfrmSMS* CreateCliente(QWidget* owner, const QVariant& idCliente, const QString& texto);

  void FormCreate() override;
  // The text becomes the setting CFG_SMS_TEXTO_01.
  void CargarTextoPorDefecto();
  void txtMissatgeChange();
  void btnEnviar_TCPClick();

  QLineEdit* txtPais;
  QLineEdit* txtNumero;
  QPlainTextEdit* txtMissatge;
  QLineEdit* txtSaldo;
  QLabel* lblMax;
  QLabel* lblCaracteres;
  QPushButton* btnEnviar_TCP;
  // The provider module, owned by the dialog.
  TdmSMS* SMS = nullptr;

 private:
  void CargarCliente(const QVariant& idCliente);
  QVariant idCliente_;
};
