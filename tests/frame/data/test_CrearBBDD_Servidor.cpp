// The creation command on a real server, run as an installer runs it: the application
// account's password, made at random when none is given and left beside the command.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "frame/data/Conexion.h"
#include "frame/data/Contrasenas.h"
#include "tests/support/ServidorFirebird.h"

namespace {

constexpr auto SoloDueno = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

struct TEjecucion {
  int codigo = -1;
  QString salida, errores;
};

class CrearBBDDServidor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    servidor_ = new TServidorFirebird;
    if (!servidor_->Iniciar(&errorArranque_)) errorArranque_ = QStringLiteral("El servidor no arranca: ") + errorArranque_;
  }
  static void TearDownTestSuite() {
    for (const QString& n : QSqlDatabase::connectionNames()) QSqlDatabase::removeDatabase(n);
    delete servidor_;
    servidor_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(errorArranque_.isEmpty()) << errorArranque_.toStdString(); }
  void TearDown() override {
    for (const QString& n : QSqlDatabase::connectionNames()) QSqlDatabase::database(n, false).close();
  }

  // A folder with a copy of the command (its program folder is its executable's) and the
  // price-list scripts it reads beside itself; the new database goes there too.
  static QString Instalacion(const QTemporaryDir& d) {
    const QString carpeta = d.path() + QLatin1Char('/');
    EXPECT_TRUE(QFile::copy(LENTORA_BIN_DIR "/CrearBBDD", carpeta + QStringLiteral("CrearBBDD")));
    QFile::setPermissions(carpeta + QStringLiteral("CrearBBDD"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(QFile::link(LENTORA_SOURCE_DIR "/schema_tarifas", carpeta + QStringLiteral("schema_tarifas")));
    return carpeta;
  }
  static QString Database(const QString& carpeta) { return servidor_->Database(carpeta + QStringLiteral("LENTORA.FDB")); }

  // `CrearBBDD <server database>` with the server's administrator password in ISC_PASSWORD and
  // no application password unless `claveEntorno`.
  static TEjecucion Crear(const QString& carpeta, const QString& claveEntorno = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LENTORA_APP_PASSWORD"));
    env.remove(QStringLiteral("ISC_USER"));
    if (!claveEntorno.isEmpty()) env.insert(QStringLiteral("LENTORA_APP_PASSWORD"), claveEntorno);
    env.insert(QStringLiteral("ISC_PASSWORD"), servidor_->Password());
    env.insert(QStringLiteral("LENTORA_ADMIN_PASSWORD"), QStringLiteral("admin"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(carpeta);
    p.start(carpeta + QStringLiteral("CrearBBDD"), {Database(carpeta), QStringLiteral("--schema"), LENTORA_SOURCE_DIR "/schema"});
    TEjecucion r;
    if (!p.waitForFinished(180000)) {
      p.kill();
      p.waitForFinished();
      return r;
    }
    r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.salida = QString::fromUtf8(p.readAllStandardOutput());
    r.errores = QString::fromUtf8(p.readAllStandardError());
    return r;
  }

  // True when the server lets `usuario` in with `clave`; as the application account, also that it is that account under its role.
  static bool Entra(const QString& database, const QString& usuario, const QString& clave) {
    TParametrosConexion p;
    p.database = database;
    p.usuario = usuario;
    p.password = clave;
    p.rol = QStringLiteral("APLICACION");
    const QString nombre = QStringLiteral("entra");
    if (!AbrirConexion(nombre, p, nullptr)) return false;
    bool ok = true;
    {
      QSqlQuery q(QSqlDatabase::database(nombre, false));
      ok = q.exec(QStringLiteral("SELECT CURRENT_USER, CURRENT_ROLE FROM RDB$DATABASE")) && q.next();
      EXPECT_TRUE(ok) << q.lastError().text().toStdString();
      if (ok && usuario == QLatin1String(UsuarioAplicacionBD)) {
        EXPECT_EQ(q.value(0).toString().trimmed(), QLatin1String(UsuarioAplicacionBD));
        EXPECT_EQ(q.value(1).toString().trimmed(), QStringLiteral("APLICACION"));
      }
    }
    QSqlDatabase::database(nombre, false).close();
    return ok;
  }

  static QString Leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  static void EjecutarAdministrador(const QString& database, const QString& sql) {
    TParametrosConexion p;
    p.database = database;
    p.usuario = servidor_->Usuario();
    p.password = servidor_->Password();
    QString error;
    ASSERT_TRUE(AbrirConexion(QStringLiteral("sysdba"), p, &error)) << error.toStdString();
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("sysdba"), false));
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    q.finish();
    QSqlDatabase::database(QStringLiteral("sysdba"), false).close();
  }

  static TServidorFirebird* servidor_;
  static QString errorArranque_;
};

TServidorFirebird* CrearBBDDServidor::servidor_ = nullptr;
QString CrearBBDDServidor::errorArranque_;

TEST_F(CrearBBDDServidor, SinContrasenaGeneraUnaAleatoriaSoloLegibleParaSuDuenoYLaCuentaNoAceptaLaDeLaInstalacion) {
  QTemporaryDir a;
  const QString carpetaA = Instalacion(a);
  ASSERT_FALSE(HasFailure());
  const TEjecucion r = Crear(carpetaA);
  ASSERT_EQ(r.codigo, 0) << r.errores.toStdString();

  const QString cfg = carpetaA + QLatin1String(FicheroContrasenaAplicacion);
  ASSERT_TRUE(QFileInfo::exists(cfg));
  EXPECT_EQ(QFileInfo(cfg).permissions(), SoloDueno);
  const QString contenido = Leer(cfg);
  ASSERT_TRUE(contenido.endsWith(QLatin1Char('\n')));
  const QString clave = contenido.trimmed();
  EXPECT_EQ(clave.size(), 24) << clave.toStdString();
  EXPECT_FALSE(contenido.trimmed().contains(QLatin1Char('\n')));
  EXPECT_NE(clave, ContrasenaInstalacionBD());
  // The command says where it is, never what it is.
  EXPECT_TRUE(r.salida.contains(QDir::cleanPath(cfg))) << r.salida.toStdString();
  EXPECT_FALSE(r.salida.contains(clave));
  EXPECT_FALSE(r.errores.contains(clave));

  EXPECT_TRUE(Entra(Database(carpetaA), QLatin1String(UsuarioAplicacionBD), clave));
  EXPECT_FALSE(Entra(Database(carpetaA), QLatin1String(UsuarioAplicacionBD), ContrasenaInstalacionBD()));

  // From another folder without a password the account already on the server is kept: its
  // password stays, nothing is left behind.
  QTemporaryDir b;
  const QString carpetaB = Instalacion(b);
  ASSERT_FALSE(HasFailure());
  const TEjecucion otra = Crear(carpetaB);
  EXPECT_EQ(otra.codigo, 1);
  EXPECT_TRUE(otra.errores.contains(QStringLiteral("La cuenta LENTORA_APP ya existe en el Servidor"))) << otra.errores.toStdString();
  EXPECT_FALSE(QFileInfo::exists(carpetaB + QLatin1String(FicheroContrasenaAplicacion)));
  EXPECT_FALSE(QFileInfo::exists(carpetaB + QStringLiteral("LENTORA.FDB"))) << "the half-made database is dropped";
  EXPECT_TRUE(Entra(Database(carpetaA), QLatin1String(UsuarioAplicacionBD), clave));

  // On a server without the account, a second creation makes a password of its own.
  EjecutarAdministrador(Database(carpetaA), QStringLiteral("DROP USER LENTORA_APP"));
  const TEjecucion segunda = Crear(carpetaB);
  ASSERT_EQ(segunda.codigo, 0) << segunda.errores.toStdString();
  const QString claveB = Leer(carpetaB + QLatin1String(FicheroContrasenaAplicacion)).trimmed();
  EXPECT_EQ(QFileInfo(carpetaB + QLatin1String(FicheroContrasenaAplicacion)).permissions(), SoloDueno);
  EXPECT_EQ(claveB.size(), 24);
  EXPECT_NE(claveB, clave);
  EXPECT_TRUE(Entra(Database(carpetaB), QLatin1String(UsuarioAplicacionBD), claveB));

  // A password given in an owner-only file beside the command is the one used, and the file is left as it was.
  QTemporaryDir c;
  const QString carpetaC = Instalacion(c);
  ASSERT_FALSE(HasFailure());
  const QString cfgC = carpetaC + QLatin1String(FicheroContrasenaAplicacion);
  {
    QFile f(cfgC);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::NewOnly, SoloDueno));
    f.write("Dada-En-El-Fichero-42\n");
  }
  const TEjecucion dada = Crear(carpetaC);
  ASSERT_EQ(dada.codigo, 0) << dada.errores.toStdString();
  EXPECT_EQ(Leer(cfgC), QStringLiteral("Dada-En-El-Fichero-42\n"));
  EXPECT_TRUE(dada.salida.isEmpty()) << dada.salida.toStdString();
  EXPECT_TRUE(Entra(Database(carpetaC), QLatin1String(UsuarioAplicacionBD), QStringLiteral("Dada-En-El-Fichero-42")));
}

// What cannot serve as the account's password stops the command before anything is made.
TEST_F(CrearBBDDServidor, LaContrasenaDeLaInstalacionOUnFicheroQueOtrosLeenSeRechazan) {
  struct Caso {
    const char* nombre;
    QString entorno;      // LENTORA_APP_PASSWORD
    QByteArray fichero;   // Aplicacion.cfg beside the command, readable by others; empty: none
    const char* mensaje;
  };
  const Caso casos[] = {
      {"LaDeLaInstalacion", ContrasenaInstalacionBD(), {}, "no puede tener la contraseña de la instalación"},
      {"FicheroLegiblePorOtros", {}, "Legible-Por-Todos-7\n", "no se puede usar"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    QTemporaryDir d;
    const QString carpeta = Instalacion(d);
    ASSERT_FALSE(HasFailure());
    const QString cfg = carpeta + QLatin1String(FicheroContrasenaAplicacion);
    if (!k.fichero.isEmpty()) {
      QFile f(cfg);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(k.fichero);
      f.close();
      ASSERT_TRUE(QFile::setPermissions(cfg, SoloDueno | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }
    const TEjecucion r = Crear(carpeta, k.entorno);
    EXPECT_EQ(r.codigo, 1);
    EXPECT_TRUE(r.errores.contains(QString::fromUtf8(k.mensaje))) << r.errores.toStdString();
    EXPECT_FALSE(QFileInfo::exists(carpeta + QStringLiteral("LENTORA.FDB")));
    EXPECT_EQ(Leer(cfg), QString::fromUtf8(k.fichero)) << "an existing file is left alone, none is written";
  }
}

}  // namespace
