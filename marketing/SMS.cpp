/*
 * Picks the SMS provider from the configuration, builds its module and sends messages through it.
 * Enviar splits the number into prefix and mobile, adapts the text, passes both to EnviarMensaje
 * and, once that succeeds, records the message in CL_SMS. Sending comes before recording, so the
 * history holds only messages that EnviarMensaje reported as sent.
 */
#include "marketing/SMS.h"

#include <QSqlError>
#include <QSqlQuery>

#include "dataset/DataSetTypes.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "marketing/SMS_Lleida.h"
#include "marketing/SMS_Mensario.h"
#include "marketing/SMS_Soap.h"

// Text settings are trimmed so that one holding only blanks counts as empty when
// ElegirProveedorSMS tests it.
TAjustesSMS LeerAjustesSMS(const TConfiguracion& c) {
  TAjustesSMS a;
  a.remitente = c.CFG_SMS_REMITENTE().trimmed();
  a.mensarioUsuario = c.CFG_SMS_MENSARIO_USUARIO().trimmed();
  a.mensarioContrasena = c.CFG_SMS_MENSARIO_CONTRASENA().trimmed();
  a.mensarioLicencia = c.CFG_SMS_MENSARIO_LICENCIA().trimmed();
  a.mensarioServidor = c.CFG_SMS_MENSARIO_SERVIDOR().trimmed();
  a.mensarioZona = c.CFG_SMS_MENSARIO_ZONA().trimmed();
  a.mensarioPuerto = c.CFG_SMS_MENSARIO_PUERTO();
  a.lleidaUsuario = c.CFG_SMS_LLEIDA_USUARIO().trimmed();
  a.lleidaContrasena = c.CFG_SMS_LLEIDA_CONTRASENA().trimmed();
  a.lleidaHost = c.CFG_SMS_LLEIDA_HOST().trimmed();
  a.lleidaPuerto = c.CFG_SMS_LLEIDA_PORT();
  a.bySmsUsuario = c.CFG_SMS_BYSMS_USUARIO().trimmed();
  a.bySmsContrasena = c.CFG_SMS_BYSMS_CONTRASENA().trimmed();
  a.bySmsWsdl = c.CFG_SMS_BYSMS_WSDL().trimmed();
  a.pushUsuario = c.CFG_SMS_PUSH_USUARIO().trimmed();
  a.pushContrasena = c.CFG_SMS_PUSH_CONTRASENA().trimmed();
  a.pushHost = c.CFG_SMS_PUSH_HOST().trimmed();
  return a;
}

// The order is the precedence when several accounts are filled in. Mensario needs only its
// licence, the others both user and password: a Lleida user without password is passed over for a
// complete BySMS account.
TProveedorSMS ElegirProveedorSMS(const TAjustesSMS& a) {
  if (!a.mensarioLicencia.isEmpty()) return TProveedorSMS::Mensario;
  if (!a.lleidaUsuario.isEmpty() && !a.lleidaContrasena.isEmpty()) return TProveedorSMS::Lleida;
  if (!a.bySmsUsuario.isEmpty() && !a.bySmsContrasena.isEmpty()) return TProveedorSMS::BySMS;
  if (!a.pushUsuario.isEmpty() && !a.pushContrasena.isEmpty()) return TProveedorSMS::PushSMS;
  return TProveedorSMS::Ninguno;
}

// One shared object, returned by reference: a change made through it is seen by all later callers.
TLimitesSMS& LimitesSMS() {
  static TLimitesSMS limites;
  return limites;
}

namespace {
QString SoloDigitos(const QString& s) {
  QString r;
  for (QChar c : s)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) r += c;
  return r;
}
}  // namespace

// Each replacement is one character for one ("20 €" becomes "20 E"), made before RecortarSMS so
// that it receives the final text.
QString TextoParaSMS(const QString& texto) {
  QString t = texto;
  t.replace(QChar(0x00AA), QLatin1Char('.'));  // ª
  t.replace(QChar(0x00BA), QLatin1Char('.'));  // º
  t.replace(QChar(0x20AC), QLatin1Char('E'));  // €
  return RecortarSMS(t);
}

// A given prefix wins and the number is then not split. Otherwise the last 9 digits are the mobile
// and any before them the prefix, so 11 digits split into 2 and 9; with 9 or fewer the configured
// country is used.
TDestinoSMS DestinoSMS(const QString& prefijo, const QString& movil, const QString& paisConfigurado) {
  TDestinoSMS d;
  d.movil = SoloDigitos(movil);
  if (!prefijo.isEmpty()) {
    d.prefijo = prefijo;
  } else if (d.movil.size() > 9) {
    d.prefijo = d.movil.left(d.movil.size() - 9);
    d.movil = d.movil.right(9);
  } else {
    d.prefijo = paisConfigurado;
  }
  d.prefijo = SoloDigitos(d.prefijo);
  return d;
}

QString PrefijoConfigurado() { return SoloDigitos(PaisConfigurado); }

TdmSMS::TdmSMS(QObject* owner) : QObject(owner), NombreConexion(QString::fromLatin1(TdmData::NombreConexion)) {}

TdmSMS::~TdmSMS() = default;

// Ajustes, when set, takes the place of the configuration; with neither available the settings are
// empty.
TAjustesSMS TdmSMS::LeerAjustes() const {
  if (Ajustes) return Ajustes();
  if (!dmData) return {};
  return LeerAjustesSMS(dmData->Config());
}

bool TdmSMS::Enviar(const QString& prefijo, const QString& movil, const QString& mensaje, qint64 idCliente,
                    const QString& extra) {
  const TDestinoSMS destino = DestinoSMS(prefijo, movil, PaisConfigurado);
  if (destino.movil.isEmpty()) {
    MostrarAviso(_("El nº de teléfono no es válido"));
    return false;
  }
  // A country setting that is no dialling code ("España") gives no prefix.
  if (destino.prefijo.isEmpty()) {
    MostrarAviso(_("Falta el código de País del teléfono"));
    return false;
  }
  const QString texto = TextoParaSMS(mensaje);
  if (!EnviarMensaje(destino.prefijo, destino.movil, texto, extra)) return false;
  // A failed save still returns true, since the message has gone out and false would invite
  // sending it twice.
  try {
    qrySMS_Guardar(idCliente, destino.movil, texto);
  } catch (const std::exception& e) {
    MostrarError(SaltosLinea({_("El mensaje se ha enviado, pero no se ha podido guardar en el histórico."),
                              _("No lo vuelva a enviar."), QString(), QString::fromUtf8(e.what())}));
  }
  return true;
}

// The key is the generator times 100 plus the site from AX_CONFIG: 57 at site 3 gives 5703. That
// table must hold one row, as any other number of rows inserted throws. Longer texts are cut to 20
// and 512 characters.
void TdmSMS::qrySMS_Guardar(qint64 idCliente, const QString& movil, const QString& mensaje) {
  QSqlQuery q(QSqlDatabase::database(NombreConexion, false));
  q.prepare(QStringLiteral(
      "INSERT INTO CL_SMS (SMS_ID, SMS_EMP_ID, SMS_EPL_ID, SMS_CLI_ID, SMS_FECHA, SMS_MOVIL, SMS_MENSAJE) "
      "SELECT gen_id(CL_SMS_GEN, 1) * 100 + CFG_RUB_ID, :EMP_ID, :EPL_ID, :CLI_ID, current_timestamp, "
      "substring(CAST(:MOVIL AS VARCHAR(200)) from 1 for 20), substring(CAST(:MENSAJE AS VARCHAR(2000)) from 1 for 512) "
      "FROM AX_CONFIG"));
  q.bindValue(QStringLiteral(":EMP_ID"), IdOptica > 0 ? QVariant(IdOptica) : QVariant(QMetaType(QMetaType::LongLong)));
  // The technical-service account (-1) is no employee of the table.
  q.bindValue(QStringLiteral(":EPL_ID"), IdEmpleado > 0 ? QVariant(IdEmpleado) : QVariant(QMetaType(QMetaType::LongLong)));
  // -1 means no customer and is stored as NULL.
  q.bindValue(QStringLiteral(":CLI_ID"), idCliente != -1 ? QVariant(idCliente) : QVariant(QMetaType(QMetaType::LongLong)));
  q.bindValue(QStringLiteral(":MOVIL"), movil);
  q.bindValue(QStringLiteral(":MENSAJE"), mensaje);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  if (q.numRowsAffected() != 1)
    throw EDatabaseError(_("No se ha podido guardar el mensaje en el histórico de SMS"));
}

// Ninguno gives nullptr without a warning; the overload below shows it.
TdmSMS* CrearModuloSMS(TProveedorSMS proveedor, QObject* owner) {
  switch (proveedor) {
    case TProveedorSMS::Mensario: return new TdmSMS_Mensario(owner);
    case TProveedorSMS::Lleida: return new TdmSMS_Lleida(owner);
    case TProveedorSMS::BySMS: return new TdmSMS_BySMS(owner);
    case TProveedorSMS::PushSMS: return new TdmSMS_PushSMS(owner);
    case TProveedorSMS::Ninguno: break;
  }
  return nullptr;
}

// Without dmData it acts as if no account were configured. Callers must check for nullptr.
TdmSMS* CrearModuloSMS(QObject* owner) {
  const TProveedorSMS p = dmData ? ElegirProveedorSMS(LeerAjustesSMS(dmData->Config())) : TProveedorSMS::Ninguno;
  if (p == TProveedorSMS::Ninguno) {
    MostrarAviso(_("No se ha configurado ninguna cuenta para enviar SMS"));
    return nullptr;
  }
  return CrearModuloSMS(p, owner);
}
