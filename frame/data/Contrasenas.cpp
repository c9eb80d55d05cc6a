#include "frame/data/Contrasenas.h"

#include <sodium.h>

#include <QFile>
#include <QFileInfo>

#include "platform/Procesos.h"

namespace {
bool IniciarSodium() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}
}  // namespace

QString HashContrasena(const QString& contrasena) {
  if (!IniciarSodium()) return {};
  const QByteArray clave = contrasena.toUtf8();
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, clave.constData(), static_cast<unsigned long long>(clave.size()),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return {};
  return QString::fromLatin1(hash);
}

bool VerificarContrasena(const QString& hash, const QString& contrasena) {
  if (!IniciarSodium() || hash.isEmpty()) return false;
  const QByteArray h = hash.toLatin1();
  const QByteArray clave = contrasena.toUtf8();
  return crypto_pwhash_str_verify(h.constData(), clave.constData(), static_cast<unsigned long long>(clave.size())) == 0;
}

namespace {

QString ContrasenaAjuste(const char* variable, const QString& fichero) {
  const QByteArray env = qgetenv(variable);
  if (!env.isEmpty()) return QString::fromUtf8(env);
  const QString ruta = Plataforma::CarpetaPrograma() + fichero;
  QFileInfo fi(ruta);
  if (fi.exists()) {
    const auto otros = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    QFile f(ruta);
    if (!(fi.permissions() & otros) && f.open(QIODevice::ReadOnly))
      return QString::fromUtf8(f.readLine()).trimmed();
  }
  return QStringLiteral("plumbvoid");
}

}  // namespace

QString ContrasenaAdministradorBD() { return ContrasenaAjuste("LENTORA_SYSDBA_PASSWORD", QStringLiteral("Administrador.cfg")); }

QString ContrasenaAplicacionBD() { return ContrasenaAjuste("LENTORA_APP_PASSWORD", QStringLiteral("Aplicacion.cfg")); }
