// Connections through a real Firebird server on loopback, and how a "Database" value is read.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include "frame/data/Conexion.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/CrearBBDD.h"
#include "frame/data/Data.h"
#include "frame/data/IniFile.h"
#include "tests/support/ServidorFirebird.h"

namespace {

// One "Database" value with the parts that must be read out of it. For a local path servidor is
// empty and fichero is the whole value.
struct CasoDatabase {
  const char* database;
  bool remota;
  const char* servidor;
  const char* fichero;
  const char* hermano;  // ConFicheroHermano("TARIFAS.DAT")
};

TEST(ParametrosConexion, SeparaServidorYFicheroYCambiaDeFichero) {
  // A colon alone does not make a value remote: "C:\dir\x.fdb" has one after its drive letter and
  // is still a local file. In "tienda/3051:D:\Datos\LENTORA.FDB" the first colon ends the server
  // part and the second belongs to the path.
  const CasoDatabase casos[] = {
      {"tienda:/datos/LENTORA.FDB", true, "tienda", "/datos/LENTORA.FDB", "tienda:/datos/TARIFAS.DAT"},
      {"tienda/3051:/datos/LENTORA.FDB", true, "tienda/3051", "/datos/LENTORA.FDB", "tienda/3051:/datos/TARIFAS.DAT"},
      {"tienda/3051:D:\\Datos\\LENTORA.FDB", true, "tienda/3051", "D:\\Datos\\LENTORA.FDB",
       "tienda/3051:D:\\Datos\\TARIFAS.DAT"},
      {"C:\\dir\\x.fdb", false, "", "C:\\dir\\x.fdb", "C:\\dir\\TARIFAS.DAT"},
      {"C:/dir/x.fdb", false, "", "C:/dir/x.fdb", "C:/dir/TARIFAS.DAT"},
      {"/data/x.fdb", false, "", "/data/x.fdb", "/data/TARIFAS.DAT"},
      {"x.fdb", false, "", "x.fdb", "TARIFAS.DAT"},
  };
  for (const CasoDatabase& c : casos) {
    SCOPED_TRACE(c.database);
    TParametrosConexion p;
    p.database = QString::fromUtf8(c.database);
    p.usuario = QStringLiteral("OTRO");
    p.password = QStringLiteral("clave");
    p.rol = QStringLiteral("APLICACION");
    EXPECT_EQ(p.EsRemota(), c.remota);
    EXPECT_EQ(p.Servidor(), QString::fromUtf8(c.servidor));
    EXPECT_EQ(p.Fichero(), QString::fromUtf8(c.fichero));
    // The sibling keeps the server part and the folder and replaces the last path component, with
    // either kind of slash. "x.fdb" has no folder, so the result is just "TARIFAS.DAT".
    const TParametrosConexion h = p.ConFicheroHermano(QStringLiteral("TARIFAS.DAT"));
    EXPECT_EQ(h.database, QString::fromUtf8(c.hermano));
    // Only the file changes.
    EXPECT_EQ(h.usuario, p.usuario);
    EXPECT_EQ(h.password, p.password);
    EXPECT_EQ(h.rol, p.rol);
    EXPECT_EQ(h.EsRemota(), c.remota);
  }
}

// One server is shared by the whole suite, while each test gets its own temporary folder, because
// googletest builds a new fixture object per test. Database names therefore only have to be unique
// within a test.
class ConexionServidor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    servidor_ = new TServidorFirebird;
    // A failed start is stored instead of asserted, so that SetUp can stop each test with the
    // reason. The prefix keeps the text from being empty even if Iniciar gave none, since SetUp
    // takes an empty text as a successful start.
    if (!servidor_->Iniciar(&errorArranque_)) errorArranque_ = QStringLiteral("El servidor no arranca: ") + errorArranque_;
  }
  static void TearDownTestSuite() {
    // The connections are unregistered before the server is deleted, so none stays registered
    // towards a server that has gone.
    for (const QString& n : QSqlDatabase::connectionNames()) QSqlDatabase::removeDatabase(n);
    delete servidor_;
    servidor_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(errorArranque_.isEmpty()) << errorArranque_.toStdString();
    ASSERT_TRUE(carpeta_.isValid());
  }
  void TearDown() override {
    // Connections are closed here but stay registered until the suite ends; a later AbrirConexion
    // may reuse the name. The false argument stops database() from opening a closed connection
    // just to close it again.
    for (const QString& n : QSqlDatabase::connectionNames()) {
      QSqlDatabase::database(n, false).close();
    }
  }

  // A new empty database made by the server in this test's folder.
  QString CrearBD(const QString& nombre) {
    // The value carries the server part, so the file is created by the server and not by this
    // process.
    const QString db = servidor_->Database(carpeta_.filePath(nombre));
    QString error;
    // EXPECT is used because ASSERT can't return from a function that yields a value. The test
    // goes on after a failure here, so callers check HasFailure() before they rely on the
    // database.
    EXPECT_TRUE(CrearFicheroBaseDatos(db, servidor_->Usuario(), servidor_->Password(), &error)) << error.toStdString();
    return db;
  }
  // What a workstation connects with to the database `nombre` of this test's folder.
  TParametrosConexion Puesto(const QString& nombre) const {
    TParametrosConexion p;
    QString error;
    EXPECT_TRUE(servidor_->PrepararPuesto(carpeta_.filePath(nombre), &p, &error)) << error.toStdString();
    return p;
  }
  // The administrator's own statements on a database of this test's folder.
  void Administrar(const QString& nombre, const QStringList& sentencias) const {
    QString error;
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller has to
    // check HasFailure() afterwards.
    ASSERT_TRUE(AbrirConexion(QStringLiteral("administrador"), servidor_->Administrador(carpeta_.filePath(nombre)), &error))
        << error.toStdString();
    {
      // The query lives in its own block so that it is destroyed before the connection is closed
      // below.
      QSqlQuery q(QSqlDatabase::database(QStringLiteral("administrador"), false));
      for (const QString& s : sentencias) ASSERT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
    }
    QSqlDatabase::database(QStringLiteral("administrador"), false).close();
  }

  static TServidorFirebird* servidor_;
  static QString errorArranque_;
  QTemporaryDir carpeta_;
};

TServidorFirebird* ConexionServidor::servidor_ = nullptr;
QString ConexionServidor::errorArranque_;

// The administrator creates the table, the role and the grants; the workstation's account then
// does the writing and reading, so the test covers the rights as well as the transport.
TEST_F(ConexionServidor, CreaAbreEscribeYLeeAtravesDelServidor) {
  const QString db = CrearBD(QStringLiteral("LENTORA.FDB"));
  ASSERT_FALSE(HasFailure());
  // The server wrote the file, under the path the client named.
  EXPECT_TRUE(QFileInfo::exists(carpeta_.filePath(QStringLiteral("LENTORA.FDB"))));

  // The administrator makes the table and gives it to the role; a workstation writes and reads it.
  Administrar(QStringLiteral("LENTORA.FDB"),
              {QStringLiteral("CREATE TABLE PRUEBA (ID BIGINT NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40))"),
               QStringLiteral("CREATE ROLE APLICACION"), QStringLiteral("GRANT ALL ON PRUEBA TO ROLE APLICACION"),
               QStringLiteral("GRANT APLICACION TO LENTORA_APP")});
  // Without this check a failed statement in Administrar would only show up later, as a confusing
  // error in the workstation's part.
  ASSERT_FALSE(HasFailure());
  QString error;
  const TParametrosConexion puesto = Puesto(QStringLiteral("LENTORA.FDB"));
  // The workstation must arrive at the same server and path that the database was created with.
  ASSERT_EQ(puesto.database, db);
  ASSERT_TRUE(AbrirConexion(QStringLiteral("servidor"), puesto, &error)) << error.toStdString();
  QSqlDatabase cn = QSqlDatabase::database(QStringLiteral("servidor"), false);
  QSqlQuery q(cn);
  ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO PRUEBA (ID, NOMBRE) VALUES (?, ?)")));
  q.addBindValue(qint64(101));
  // The accented text has to survive the trip in both directions, which fails if client and
  // connection disagree on the character set.
  q.addBindValue(QStringLiteral("Óptica Núñez"));
  ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
  // MON$ATTACHMENTS is cut down to the current connection, one row, and PRUEBA holds the one row
  // just inserted, so the join without a condition between them gives a single row.
  ASSERT_TRUE(q.exec(QStringLiteral("SELECT ID, NOMBRE, MON$REMOTE_PROTOCOL, CURRENT_USER, CURRENT_ROLE FROM PRUEBA, "
                                    "MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")))
      << q.lastError().text().toStdString();
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong(), 101);
  EXPECT_EQ(q.value(1).toString(), QStringLiteral("Óptica Núñez"));
  // Really over the network, not an embedded attachment.
  EXPECT_EQ(q.value(2).toString().trimmed(), QStringLiteral("TCPv4"));
  EXPECT_EQ(q.value(3).toString().trimmed(), QLatin1String(UsuarioAplicacionBD));
  EXPECT_EQ(q.value(4).toString().trimmed(), QStringLiteral("APLICACION"));
}

TEST_F(ConexionServidor, PasswordErroneaSeRechazaSinMostrarla) {
  CrearBD(QStringLiteral("CLAVE.FDB"));
  ASSERT_FALSE(HasFailure());
  // The workstation's account and the administrator's, each with a wrong password.
  for (TParametrosConexion p : {Puesto(QStringLiteral("CLAVE.FDB")), servidor_->Administrador(carpeta_.filePath("CLAVE.FDB"))}) {
    SCOPED_TRACE(p.usuario.toStdString());
    // The loop takes each element by value because those of an initializer list are const and the
    // password has to be overwritten.
    p.password = QStringLiteral("NoEsLaClave_7331");
    QString error;
    EXPECT_FALSE(AbrirConexion(QStringLiteral("mala"), p, &error));
    EXPECT_FALSE(error.isEmpty());
    // Neither the password tried nor the two real ones may turn up in the message.
    EXPECT_FALSE(error.contains(p.password)) << error.toStdString();
    EXPECT_FALSE(error.contains(servidor_->Password())) << error.toStdString();
    EXPECT_FALSE(error.contains(servidor_->PasswordAplicacion())) << error.toStdString();
    // This holds whether or not the failed open left the name registered, because an unknown name
    // yields an invalid connection, which is not open either.
    EXPECT_FALSE(QSqlDatabase::database(QStringLiteral("mala"), false).isOpen());
  }
  const QString clave = QStringLiteral("NoEsLaClave_7331");
  QString error;

  // A database file made with a wrong server password is refused too, and nothing is left.
  const QString otro = carpeta_.filePath(QStringLiteral("NUEVA.FDB"));
  // The server works on this same machine, so the local path is enough to see whether it created a
  // file.
  EXPECT_FALSE(CrearFicheroBaseDatos(servidor_->Database(otro), servidor_->Usuario(), clave, &error));
  EXPECT_FALSE(error.contains(clave)) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(otro));
}

// A failed open says which of the three usual causes it is, and never shows the password.
TEST_F(ConexionServidor, UnaAperturaFallidaDiceElMotivo) {
  const QString db = CrearBD(QStringLiteral("MOTIVO.FDB"));
  ASSERT_FALSE(HasFailure());
  struct Caso {
    const char* nombre;
    TParametrosConexion p;
    QString motivo;
  };
  // A plain path with no server part, so the failure must be put down to the file and not to a
  // server.
  TParametrosConexion embebidaSinFichero;
  embebidaSinFichero.database = carpeta_.filePath(QStringLiteral("NO_EXISTE.FDB"));
  embebidaSinFichero.password = QStringLiteral("Clave-Embebida-1");
  TParametrosConexion claveMala = Puesto(QStringLiteral("MOTIVO.FDB"));
  ASSERT_EQ(claveMala.database, db);
  claveMala.password = QStringLiteral("NoEsLaClave_9182");
  // Nothing listens on port 1 of the loopback: the refusal is immediate.
  TParametrosConexion sinServidor = Puesto(QStringLiteral("MOTIVO.FDB"));
  sinServidor.database = QStringLiteral("127.0.0.1/1:") + carpeta_.filePath(QStringLiteral("MOTIVO.FDB"));
  const Caso casos[] = {
      {"fichero", embebidaSinFichero,
       QStringLiteral("No se encuentra el fichero de la Base de Datos \"%1\".").arg(embebidaSinFichero.database)},
      {"clave", claveMala,
       QStringLiteral("El usuario o la contraseña de la Base de Datos no son correctos (sección [Conexion] de Lentora.ini).")},
      {"servidor", sinServidor,
       QStringLiteral("No se puede contactar con el Servidor \"127.0.0.1/1\". Compruebe que el Servidor esté iniciado.")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    QString error;
    ASSERT_FALSE(AbrirConexion(QStringLiteral("motivo"), c.p, &error));
    // The reason is worked out from the parameters together with the error text of the failed
    // open, so both must come from the same attempt.
    const QString motivo = MotivoFalloConexion(c.p, error);
    EXPECT_EQ(motivo, c.motivo) << error.toStdString();
    EXPECT_FALSE(motivo.contains(c.p.password));
  }
}

// CrearBaseDatos builds the full database with the server's account, then TdmData opens it from a
// settings file as the program would. The last part logs in with the same account but no role, to
// show that the rights come from the role.
TEST_F(ConexionServidor, LaEstacionEntraConLaCuentaDeLaAplicacionYSoloConSuRol) {
  const QString db = servidor_->Database(carpeta_.filePath(QStringLiteral("APP.FDB")));
  const QString clave = QStringLiteral("ClaveApp-4411");
  TOpcionesCreacion o;
  o.database = db;
  o.usuario = servidor_->Usuario();
  o.password = servidor_->Password();
  o.carpetaSchema = LENTORA_SOURCE_DIR "/schema";
  o.passwordAdministrador = QStringLiteral("admin");
  // This becomes the password of the application's account, the one the workstation has to log in
  // with below.
  o.passwordAplicacion = clave;
  QString error;
  ASSERT_TRUE(CrearBaseDatos(o, &error)) << error.toStdString();

  // The workstation's file still names the administrator, as an installer may have left it.
  const QString carpeta = carpeta_.path() + QLatin1Char('/');
  TIniFile ini(carpeta + QStringLiteral("Lentora.ini"));
  ini.WriteString("Conexion", "Database", db);
  // The file says SYSDBA, yet CURRENT_USER must come back as UsuarioAplicacionBD: the name in the
  // file must not decide the account.
  ini.WriteString("Conexion", "User_Name", "SYSDBA");
  // No password is written to the file, so it has to come from this variable. It must be set
  // before AbrirCn, and it is removed at the end because it belongs to the whole process and later
  // tests would see it.
  qputenv("LENTORA_APP_PASSWORD", clave.toUtf8());
  TdmData data;
  data.SetCarpetaPrograma(carpeta);
  ASSERT_TRUE(data.AbrirCn(&error)) << error.toStdString();
  QSqlQuery q(data.Cn());
  ASSERT_TRUE(q.exec(QStringLiteral("SELECT CURRENT_USER, CURRENT_ROLE FROM RDB$DATABASE")));
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString().trimmed(), QLatin1String(UsuarioAplicacionBD));
  EXPECT_EQ(q.value(1).toString().trimmed(), QStringLiteral("APLICACION"));
  // The role's grants: the rows of the program.
  EXPECT_TRUE(q.exec(QStringLiteral("UPDATE AX_CONFIG SET CFG_ACTUALIZANDO = 0"))) << q.lastError().text().toStdString();
  // Outside them: the schema belongs to the administrator.
  EXPECT_FALSE(q.exec(QStringLiteral("DROP TABLE LO_SESIONES")));
  // Changing a table is refused too, even one whose rows the role has just updated.
  EXPECT_FALSE(q.exec(QStringLiteral("ALTER TABLE AX_CONFIG ADD INTRUSA INTEGER")));
  data.CerrarCn();

  // The account alone, without the role, may write nothing.
  TParametrosConexion p;
  p.database = db;
  p.usuario = QLatin1String(UsuarioAplicacionBD);
  p.password = clave;
  // The login itself must work, so that the refused UPDATE below can only be due to the missing
  // role: rol is left empty, and the same statement succeeded above with it.
  ASSERT_TRUE(AbrirConexion(QStringLiteral("sinrol"), p, &error)) << error.toStdString();
  QSqlQuery sinRol(QSqlDatabase::database(QStringLiteral("sinrol"), false));
  EXPECT_FALSE(sinRol.exec(QStringLiteral("UPDATE AX_CONFIG SET CFG_ACTUALIZANDO = 0")));
  // Another password is refused.
  p.password = QStringLiteral("NoEsLaClave");
  EXPECT_FALSE(AbrirConexion(QStringLiteral("otraclave"), p, &error));
  qunsetenv("LENTORA_APP_PASSWORD");
}

}  // namespace
