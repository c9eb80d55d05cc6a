/*
 * Lets the user compose one SMS and sends it through the provider module that FormCreate obtains.
 * CreateCliente is the way in for a customer: it builds the form, splits the stored mobile into
 * prefix and number, then puts in the starting text. When there is no account, FormCreate throws
 * TSinCuentaSMS and CreateCliente turns it into nullptr. Every change of the text passes through
 * txtMissatgeChange, which keeps the message within 160 and the counter current.
 */
#include "marketing/ventanas/SMS_Envio.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

#include "dataset/DataSetTypes.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "marketing/SMS.h"

namespace {
// Creation stops here when no account is configured; the warning has been shown.
struct TSinCuentaSMS {};

// Keeps ASCII digits only, so "600 12-34" gives "6001234" and a leading "+" is lost.
QString SoloDigitos(const QString& s) {
  QString r;
  for (QChar c : s)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) r += c;
  return r;
}
}  // namespace

TfrmSMS::TfrmSMS(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Envio de SMS's"));
  setObjectName(QStringLiteral("frmSMS"));
  auto* f = new QFormLayout(Cuerpo());
  txtPais = new QLineEdit(Cuerpo());
  txtPais->setObjectName(QStringLiteral("txtPais"));
  txtPais->setMaxLength(12);
  txtNumero = new QLineEdit(Cuerpo());
  txtNumero->setObjectName(QStringLiteral("txtNumero"));
  txtNumero->setMaxLength(12);
  txtMissatge = new QPlainTextEdit(Cuerpo());
  txtMissatge->setObjectName(QStringLiteral("txtMissatge"));
  txtMissatge->setTabChangesFocus(true);
  lblMax = new QLabel(Cuerpo());
  lblMax->setObjectName(QStringLiteral("lblMax"));
  lblCaracteres = new QLabel(Cuerpo());
  lblCaracteres->setObjectName(QStringLiteral("lblCaracteres"));
  txtSaldo = new QLineEdit(Cuerpo());
  txtSaldo->setObjectName(QStringLiteral("txtSaldo"));
  txtSaldo->setReadOnly(true);
  btnEnviar_TCP = new QPushButton(_("Enviar"), Cuerpo());
  btnEnviar_TCP->setObjectName(QStringLiteral("btnEnviar_TCP"));
  f->addRow(_("País"), txtPais);
  f->addRow(_("Número"), txtNumero);
  f->addRow(_("Mensaje"), txtMissatge);
  f->addRow(lblMax, lblCaracteres);
  f->addRow(_("Saldo"), txtSaldo);
  f->addRow(QString(), btnEnviar_TCP);
  // Connected before any text is loaded, so a starting or default text gets the same length check
  // as typed text.
  connect(txtMissatge, &QPlainTextEdit::textChanged, this, [this] { txtMissatgeChange(); });
  // btnEnviar_TCPClick rethrows what the provider throws, and an exception must not travel through
  // Qt's signal delivery.
  connect(btnEnviar_TCP, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnEnviar_TCPClick(); }); });
}

TfrmSMS* TfrmSMS::CreateCliente(QWidget* owner, const QVariant& idCliente, const QString& texto) {
  TfrmSMS* f = nullptr;
  try {
    f = TfrmFicha::Create<TfrmSMS>(owner);
  } catch (const TSinCuentaSMS&) {
    // Only the missing account ends as nullptr; any other exception goes on to the caller.
    return nullptr;
  }
  f->CargarCliente(idCliente);
  f->txtMissatge->setPlainText(texto);
  return f;
}

void TfrmSMS::FormCreate() {
  TfrmFicha::FormCreate();
  txtPais->setText(PaisConfigurado);
  lblMax->setText(QStringLiteral("(") + _("Máx.") + QStringLiteral(" 160)"));
  lblCaracteres->setText(_("Carácteres") + QStringLiteral(": 0"));
  SMS = CrearModuloSMS(this);
  if (!SMS) throw TSinCuentaSMS{};
  try {
    // Declared inside the try so that unwinding destroys it before the catch block shows its
    // message.
    TRelojEspera reloj;
    txtSaldo->setText(QString::number(SMS->Saldo()));
  } catch (const std::exception& e) {
    // The balance is news only: the dialog stays usable.
    MostrarExcepcion(e);
  }
}

void TfrmSMS::CargarCliente(const QVariant& idCliente) {
  // Stored even when null: btnEnviar_TCPClick later passes a missing customer as -1.
  idCliente_ = idCliente;
  if (idCliente.isNull() || !idCliente.isValid()) return;
  QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion), false));
  q.prepare(QStringLiteral("select CLI_MOVIL from CL_CLIENTES where ID = :CLI_ID"));
  q.bindValue(QStringLiteral(":CLI_ID"), idCliente);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // A customer that is not found counts as one without a mobile: the number stays empty and no
  // warning appears.
  const QString movil = q.next() ? SoloDigitos(q.value(0).toString()) : QString();
  QString prefijo = PaisConfigurado;
  QString numero = movil;
  // Nine digits are taken as a complete number and one to eight only raise a warning. With more,
  // the last nine are the number and the rest the prefix: "33123456789" gives "33" and
  // "123456789".
  if (movil.size() >= 1 && movil.size() <= 8) {
    MostrarAviso(_("El nº de teléfono parece incompleto"));
  } else if (movil.size() > 9) {
    prefijo = movil.left(movil.size() - 9);
    numero = movil.right(9);
    MostrarAviso(_("El teléfono parece un nº extranjero") + QLatin1Char('\n') +
                 _("Por favor compruebe que el código de País sea válido"));
  }
  txtPais->setText(prefijo);
  txtNumero->setText(numero);
}

void TfrmSMS::CargarTextoPorDefecto() {
  txtMissatge->setPlainText(dmData ? dmData->Config().CFG_SMS_TEXTO_01() : QString());
}

void TfrmSMS::txtMissatgeChange() {
  const QString texto = txtMissatge->toPlainText();
  const int longitud = LongitudSMS(texto);
  if (longitud > 160) {
    MostrarAviso(_("Ha sobrepasado el tamaño máximo de un SMS"));
    // setPlainText emits textChanged, so this method runs again inside the call and updates the
    // counter; hence the return below, which keeps the old length from being written. RecortarSMS
    // must give a text that LongitudSMS counts as 160 or less, or the calls would not end.
    txtMissatge->setPlainText(RecortarSMS(texto));
    txtMissatge->moveCursor(QTextCursor::End);
    return;
  }
  lblCaracteres->setText(_("Carácteres") + QStringLiteral(": ") + QString::number(longitud));
}

void TfrmSMS::btnEnviar_TCPClick() {
  if (!SMS) return;
  const qint64 cliente = idCliente_.isNull() || !idCliente_.isValid() ? -1 : idCliente_.toLongLong();
  const QString texto = txtMissatge->toPlainText();
  if (texto.trimmed().isEmpty() || txtNumero->text().trimmed().isEmpty()) return;
  // Disabled while the provider works, so a second click cannot send the message twice; both ways
  // out of the call enable it again.
  btnEnviar_TCP->setEnabled(false);
  bool enviado = false;
  try {
    enviado = SMS->Enviar(txtPais->text(), txtNumero->text(), texto, cliente, QString());
  } catch (...) {
    btnEnviar_TCP->setEnabled(true);
    throw;
  }
  btnEnviar_TCP->setEnabled(true);
  // A refused send leaves the dialog open with its text, ready for another try.
  if (!enviado) return;
  MostrarInformacion(_("Mensaje Enviado"));
  close();
}
