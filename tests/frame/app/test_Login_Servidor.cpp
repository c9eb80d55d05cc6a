// A login on a workstation of a real server whose application account may still have the
// installation's password: an administrator is told once per session, nobody else.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "frame/app/Empleado_Validar.h"
#include "frame/app/Principal.h"
#include "frame/data/Conexion.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/CrearBBDD.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorFirebird.h"

namespace {

// Runs the real login dialog against a live Firebird server and counts how often one exact warning
// text comes up. The server, a temporary folder and one database are made once for a suite and
// held in static members its tests share. Each test then sets the application account's password,
// starts the data module and the main window, and logs in through the dialog. Changes on the
// server go through a separate administrative connection. An error in the shared preparation is
// kept as text, and any such text stops the following tests before their bodies run.
const QString Aviso = QStringLiteral(
    "La cuenta de la aplicación (LENTORA_APP) del Servidor todavía tiene la contraseña de la instalación: cualquiera que la "
    "conozca puede entrar en la Base de Datos.\n\nCámbiela en el Servidor (como SYSDBA: ALTER USER LENTORA_APP PASSWORD "
    "'<nueva>') y ponga la nueva en la primera línea de Aplicacion.cfg junto al programa de cada puesto, legible solo por su "
    "dueño, o en la variable LENTORA_APP_PASSWORD.");

class LoginServidor : public ::testing::Test {
 protected:
  // Runs once for each suite built on this fixture, so the parameterised suite gets a server and a
  // folder of its own. A failure here only fills error_ and returns; SetUp turns it into a failed
  // assertion.
  static void SetUpTestSuite() {
    servidor_ = new TServidorFirebird;
    carpeta_ = new QTemporaryDir;
    if (!servidor_->Iniciar(&error_)) {
      error_ = QStringLiteral("El servidor no arranca: ") + error_;
      return;
    }
    TOpcionesCreacion o;
    o.database = servidor_->Database(carpeta_->filePath(QStringLiteral("LENTORA.FDB")));
    o.usuario = servidor_->Usuario();
    o.password = servidor_->Password();
    o.carpetaSchema = LENTORA_SOURCE_DIR "/schema";
    o.loginAdministrador = QStringLiteral("admin");
    o.passwordAdministrador = QStringLiteral("admin");
    o.passwordAplicacion = QStringLiteral("Inicial-Clave-1");
    if (!CrearBaseDatos(o, &error_)) return;
    database_ = o.database;
    // A shop assistant, and a workstation account of its own beside the application's.
    Administrador(QStringLiteral(
        "INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_LOGIN, EPL_PASSWORD, EPL_NIV_ID, "
        "EPL_CAMBIAR_OPTICA, EPL_SOLO_LOGIN_OPTICA_FISICA, EPL_OCULTO) VALUES (301, 101, 'Ana', 'Prueba', 'ana', '%1', 3, 0, 0, 0)")
                      .arg(HashContrasena(QStringLiteral("clave-ana"))));
    Administrador(QStringLiteral("CREATE USER CAJA PASSWORD 'Caja-Clave-5'"));
    // A role can only be granted once it exists, so this follows the creation of the database.
    // With it CAJA can work on the tables without being the application account.
    Administrador(QStringLiteral("GRANT APLICACION TO CAJA"));
  }
  static void TearDownTestSuite() {
    qunsetenv("LENTORA_APP_PASSWORD");
    // The administrative connection stays registered after it is closed, so the registered names
    // are removed here before the server behind them is deleted.
    for (const QString& n : QSqlDatabase::connectionNames()) QSqlDatabase::removeDatabase(n);
    delete servidor_;
    delete carpeta_;
    servidor_ = nullptr;
    carpeta_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(error_.isEmpty()) << error_.toStdString(); }
  void TearDown() override {
    // The window goes before the data module it was started on. The QPointer is null if the window
    // has already been destroyed, and deleting null does nothing.
    delete principal.data();
    data.reset();
    qunsetenv("LENTORA_APP_PASSWORD");
  }

  // Runs one statement on the server with the administrator's credentials. The outcome is left in
  // error_ rather than returned, so a caller has to look there.
  static void Administrador(const QString& sql) {
    TParametrosConexion p;
    p.database = servidor_->Database(carpeta_->filePath(QStringLiteral("LENTORA.FDB")));
    p.usuario = servidor_->Usuario();
    p.password = servidor_->Password();
    QString error;
    if (!AbrirConexion(QStringLiteral("sysdba"), p, &error)) {
      error_ = error;
      return;
    }
    {
      // The inner block destroys the query before the connection is closed. The false argument
      // takes the connection as it is, without letting Qt try to open it again.
      QSqlQuery q(QSqlDatabase::database(QStringLiteral("sysdba"), false));
      if (!q.exec(sql)) error_ = q.lastError().text();
    }
    QSqlDatabase::database(QStringLiteral("sysdba"), false).close();
  }

  // The application account's password on the server, and the one this workstation is given.
  static void ClaveCuentaAplicacion(const QString& clave) {
    // The server and the environment get the same value, so the program can connect whichever
    // password the case calls for.
    Administrador(QStringLiteral("ALTER USER LENTORA_APP PASSWORD '%1'").arg(clave));
    qputenv("LENTORA_APP_PASSWORD", clave.toUtf8());
  }

  // The program's start on the workstation, connecting as `usuario` (SYSDBA in the file: the
  // application account).
  void Arrancar(const QString& usuario = QStringLiteral("SYSDBA"), const QString& password = {}) {
    // An assertion in a helper leaves only the helper, so the tests ask HasFailure() after calling
    // this.
    ASSERT_TRUE(error_.isEmpty()) << error_.toStdString();
    ReiniciarGlobales();
    UltimoUsuario.clear();
    TIniFile ini(carpeta_->filePath(QStringLiteral("Lentora.ini")));
    // The settings must be on disk before DataModuleCreate, which is given this same folder as the
    // program folder.
    ini.WriteString("Conexion", "Database", database_);
    ini.WriteString("Conexion", "User_Name", usuario);
    ini.WriteString("Conexion", "Password", password);
    data = std::make_unique<TdmData>();
    data->SetCarpetaPrograma(carpeta_->path() + QLatin1Char('/'));
    TRespondedorPrueba r;  // a new database may warn about its version
    ASSERT_TRUE(data->DataModuleCreate({"Lentora"})) << r.Textos().join('|').toStdString();
    principal = new TfrmPrincipal();
  }

  // Types the login and the password into the login dialog and presses "Validar".
  static bool Entrar(TRespondedorPrueba& r, const QString& login, const QString& password) {
    // The handler is registered first because Validar() below does not return until the dialog has
    // been answered.
    r.AlDialogo([login, password](QDialog* d) {
      auto* v = qobject_cast<TfrmEmpleadoValidar*>(d);
      EXPECT_NE(v, nullptr);
      if (!v) return int(QDialog::Rejected);
      // The dialog may propose a login, and typed keys would be added to it instead of replacing
      // it.
      v->txtLogin->clear();
      QTest::keyClicks(v->txtLogin, login);
      QTest::keyClicks(v->txtPassword, password);
      v->btnValidar->click();
      return v->result();
    });
    return TfrmEmpleadoValidar::Validar();
  }

  // Counts whole messages equal to the text, so a reworded warning counts as 0.
  static int Avisos(const TRespondedorPrueba& r) { return int(r.Textos().count(Aviso)); }

  static TServidorFirebird* servidor_;
  static QTemporaryDir* carpeta_;
  static QString database_;
  static QString error_;
  std::unique_ptr<TdmData> data;
  QPointer<TfrmPrincipal> principal;
};

TServidorFirebird* LoginServidor::servidor_ = nullptr;
QTemporaryDir* LoginServidor::carpeta_ = nullptr;
QString LoginServidor::database_;
QString LoginServidor::error_;

struct TCasoCuenta {
  const char* nombre;
  bool cuentaPropia;       // the workstation's file names an account of its own
  bool claveInstalacion;   // the application account still has the installation's password
};

class LoginServidorCuenta : public LoginServidor, public ::testing::WithParamInterface<TCasoCuenta> {};

// The four cases cross the connecting account with the application account's password. The
// expected count follows claveInstalacion alone: with the installation's password it is 1 even
// when the workstation connects as CAJA.
TEST_P(LoginServidorCuenta, UnAdministradorEsAvisadoUnaVezPorSesionMientrasElServidorAcepteLaContrasenaDeLaInstalacion) {
  const TCasoCuenta& k = GetParam();
  ClaveCuentaAplicacion(k.claveInstalacion ? ContrasenaInstalacionBD() : QStringLiteral("Cambiada-Clave-88"));
  if (k.cuentaPropia) Arrancar(QStringLiteral("CAJA"), QStringLiteral("Caja-Clave-5"));
  else Arrancar();
  ASSERT_FALSE(HasFailure());
  {
    QSqlQuery q(data->Cn());
    // Asks the server who is connected, so that a case cannot pass while using the other account.
    // The value is trimmed because it may come padded with blanks.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")) && q.next());
    EXPECT_EQ(q.value(0).toString().trimmed(), k.cuentaPropia ? QStringLiteral("CAJA") : QStringLiteral("LENTORA_APP"));
  }
  TRespondedorPrueba r;
  ASSERT_TRUE(Entrar(r, QStringLiteral("admin"), QStringLiteral("admin"))) << r.Textos().join('|').toStdString();
  EXPECT_EQ(NivelSeguridad, 5);
  EXPECT_EQ(Avisos(r), k.claveInstalacion ? 1 : 0) << r.Textos().join('|').toStdString();
  for (const QString& t : r.Textos()) EXPECT_FALSE(t.contains(ContrasenaInstalacionBD())) << t.toStdString();
  // A change of user within the session says it no more.
  ASSERT_TRUE(Entrar(r, QStringLiteral("admin"), QStringLiteral("admin")));
  // The same responder collects both logins, so the count is a running total: still 1, not 2,
  // after the second.
  EXPECT_EQ(Avisos(r), k.claveInstalacion ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Casos, LoginServidorCuenta,
                         ::testing::Values(TCasoCuenta{"CuentaDeLaAplicacionConLaDeLaInstalacion", false, true},
                                           TCasoCuenta{"CuentaDeLaAplicacionCambiada", false, false},
                                           TCasoCuenta{"CuentaPropiaYLaDeLaAplicacionConLaDeLaInstalacion", true, true},
                                           TCasoCuenta{"CuentaPropiaYLaDeLaAplicacionCambiada", true, false}),
                         [](const auto& i) { return std::string(i.param.nombre); });

// One responder sees three logins in a row and the total goes 0, 1, 1. The employee's login must
// not use up the session's single warning, and the later change back to that employee must not add
// another.
TEST_F(LoginServidor, QuienNoEsAdministradorNoEsAvisadoYElPrimerAdministradorDeLaSesionSi) {
  ClaveCuentaAplicacion(ContrasenaInstalacionBD());
  Arrancar();
  ASSERT_FALSE(HasFailure());
  TRespondedorPrueba r;
  ASSERT_TRUE(Entrar(r, QStringLiteral("ana"), QStringLiteral("clave-ana"))) << r.Textos().join('|').toStdString();
  EXPECT_EQ(NivelSeguridad, 3);
  EXPECT_EQ(Avisos(r), 0) << r.Textos().join('|').toStdString();
  ASSERT_TRUE(Entrar(r, QStringLiteral("admin"), QStringLiteral("admin")));
  EXPECT_EQ(Avisos(r), 1) << r.Textos().join('|').toStdString();
  ASSERT_TRUE(Entrar(r, QStringLiteral("ana"), QStringLiteral("clave-ana")));
  EXPECT_EQ(Avisos(r), 1);
}

}  // namespace
