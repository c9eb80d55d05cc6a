/*
 * Hashes and checks employee passwords with libsodium, and finds, generates and stores database
 * account passwords. ContrasenaIndicada tries the environment variable and then the owner-only
 * file, and ContrasenaAjuste adds the installation default. GuardarContrasenaAplicacion writes the
 * one-line file that this lookup later reads. The functions that call libsodium go through
 * IniciarSodium first and give an empty or false result when it fails.
 */
#include "frame/data/Contrasenas.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Ficheros.h"
#include "platform/Procesos.h"

namespace {
bool IniciarSodium() {
  // sodium_init gives 0 the first time, 1 when already done and -1 on failure, so both 0 and 1
  // count as ready. The static keeps the first answer for the rest of the run.
  static const bool ok = sodium_init() >= 0;
  return ok;
}
}  // namespace

QString HashContrasena(const QString& contrasena) {
  if (!IniciarSodium()) return {};
  const QByteArray clave = contrasena.toUtf8();
  char hash[crypto_pwhash_STRBYTES];
  // The text produced carries its own random salt and cost limits, so one password gives a
  // different hash each time. Two hashes can't be compared; VerificarContrasena has to do the
  // check.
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

constexpr auto PermisosOtros =
    QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
constexpr auto PermisosDueno = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

// Empty when neither the variable nor an owner-only file gives a password.
QString ContrasenaIndicada(const char* variable, const QString& ruta) {
  const QByteArray env = qgetenv(variable);
  // An empty variable counts as unset. Its value is taken as it is, while the file's line is
  // trimmed: "abc \n" reads as "abc".
  if (!env.isEmpty()) return QString::fromUtf8(env);
  QFileInfo fi(ruta);
  if (fi.exists()) {
    QFile f(ruta);
    if (!(fi.permissions() & PermisosOtros) && f.open(QIODevice::ReadOnly))
      return QString::fromUtf8(f.readLine()).trimmed();
  }
  return {};
}

QString ContrasenaAjuste(const char* variable, const QString& fichero) {
  const QString clave = ContrasenaIndicada(variable, Plataforma::CarpetaPrograma() + fichero);
  return clave.isEmpty() ? ContrasenaInstalacionBD() : clave;
}

}  // namespace

QString ContrasenaInstalacionBD() { return QStringLiteral("plumbvoid"); }

bool EsContrasenaInstalacionBD(const QString& clave) { return clave == ContrasenaInstalacionBD(); }

QString ContrasenaAdministradorBD() { return ContrasenaAjuste("LENTORA_SYSDBA_PASSWORD", QStringLiteral("Administrador.cfg")); }

QString ContrasenaAplicacionBD() {
  return ContrasenaAjuste("LENTORA_APP_PASSWORD", QLatin1String(FicheroContrasenaAplicacion));
}

QString ContrasenaAplicacionIndicada(const QString& carpeta) {
  return ContrasenaIndicada("LENTORA_APP_PASSWORD", carpeta + QLatin1String(FicheroContrasenaAplicacion));
}

QString ContrasenaAleatoria() {
  if (!IniciarSodium()) return {};
  unsigned char bytes[18];
  randombytes_buf(bytes, sizeof bytes);
  // 18 bytes make 18 / 3 * 4 = 24 characters without padding, and the macro adds one for the
  // closing NUL.
  char texto[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(texto, sizeof texto, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  sodium_memzero(bytes, sizeof bytes);
  const QString clave = QString::fromLatin1(texto);
  sodium_memzero(texto, sizeof texto);
  return clave;
}

bool GuardarContrasenaAplicacion(const QString& carpeta, const QString& clave, QString* ruta, QString* error) {
  const QString fichero = QDir::cleanPath(carpeta + QLatin1Char('/') + QLatin1String(FicheroContrasenaAplicacion));
  if (ruta) *ruta = fichero;
  if (clave.isEmpty()) {
    if (error) *error = QStringLiteral("No se ha podido generar la contraseña de la cuenta de la aplicación");
    return false;
  }
  if (QFileInfo::exists(fichero)) {
    // Only a file that could not be read as a setting gets here: it is left for its owner.
    if (error)
      *error = QStringLiteral("Ya existe %1 y no se puede usar: debe tener la contraseña en su primera línea y solo su "
                              "dueño puede poder leerlo (chmod 600). Corríjalo o bórrelo.")
                   .arg(fichero);
    return false;
  }
  // Created empty with owner-only permissions first, so the password is never in a file others may read.
  QFile nuevo(fichero);
  // NewOnly makes the open fail if the file has appeared since the check above, so nothing is
  // overwritten.
  if (!nuevo.open(QIODevice::WriteOnly | QIODevice::NewOnly, PermisosDueno)) {
    if (error) *error = QStringLiteral("No se ha podido crear %1: %2").arg(fichero, nuevo.errorString());
    return false;
  }
  nuevo.close();
  QString motivo;
  // Read back from the disk, because a file system without Unix modes can ignore the permissions
  // asked for.
  const bool abierto = QFileInfo(fichero).permissions() & PermisosOtros;
  if (abierto) motivo = QStringLiteral("el sistema no lo deja legible solo por su dueño");
  if (abierto || !Plataforma::GuardarBytes(fichero, clave.toUtf8() + '\n', &motivo)) {
    // This call created the file. Left behind, it would stop the next attempt at the check for an
    // existing file.
    QFile::remove(fichero);
    if (error) *error = QStringLiteral("No se ha podido escribir %1: %2").arg(fichero, motivo);
    return false;
  }
  return true;
}
