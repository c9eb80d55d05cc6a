// Start-up of the data module against a real (embedded) database.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QThread>

#include "dataset/ClientDataSet.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"
#include "Version.h"

namespace {

// Each test gets its own session, with a fresh database and settings file. A test first alters the
// database or the settings, then installs a responder to collect the messages, and last creates
// the data module, because start-up reads all of them.
class DataModulo : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bd.Valida()); }
  std::unique_ptr<TdmData> Crear() { return sesion.NuevoDataModule(); }
  // A small program that records that it ran (and its arguments) in <name>.log.
  QString Programa(const QString& nombre) {
    const QString ruta = bd.Carpeta() + nombre;
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The script appends, so a second start would add a line instead of hiding the first. The file
    // is named like the real program, and the log's existence is the proof that it ran.
    f.write(QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1.log'\n").arg(ruta).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Returns the path of the log, not of the program, ready for Esperar() or QFile::exists().
    return ruta + ".log";
  }
  // Polls every 20 ms, because a program that was started runs on its own and writes its log at
  // some later moment. False means the log had not appeared after `ms` milliseconds.
  static bool Esperar(const QString& fichero, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      if (QFile::exists(fichero)) return true;
      QThread::msleep(20);
    }
    return false;
  }
  // Must stay declared before bd and ini: both are references into it, and members are initialised
  // in the order of declaration.
  TSesionPrueba sesion;
  TBaseDatosPrueba& bd = sesion.bd;
  const QString& ini = sesion.ini;
};

TEST_F(DataModulo, StartsFillsSessionAndCachesLookups) {
  TRespondedorPrueba r;
  auto d = Crear();
  ASSERT_TRUE(d->DataModuleCreate({"Lentora"}));
  EXPECT_FALSE(d->TerminarSolicitado());
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(IdOptica, 101);
  EXPECT_EQ(IdUbicacion, 1);
  EXPECT_EQ(MaxUbicaciones, 100);
  EXPECT_EQ(IdDepositoLentes, IdOptica);
  EXPECT_EQ(NombreOptica, "Óptica");
  EXPECT_EQ(FicheroIni, bd.Carpeta() + "Lentora.ini");
  // Pins the number of lookups; adding or removing one means changing this figure.
  EXPECT_EQ(d->NombresLookups().size(), 46);
  ASSERT_NE(d->Lookup("cdsProductosGrupos"), nullptr);
  EXPECT_GE(d->Lookup("cdsProductosGrupos")->RecordCount(), 5);
  // The active-shop clone hides a shop marked hidden once the list is refreshed.
  EXPECT_EQ(d->cdsEmpresas_Activas->RecordCount(), 1);
  EXPECT_EQ(d->cdsNivelesSeguridad->RecordCount(), 5);
}

TEST_F(DataModulo, RoleIsAlwaysAplicacion) {
  // The settings file asks for another role, and the server itself is then asked which role the
  // connection has.
  TIniFile(ini).WriteString("Conexion", "RoleName", "OTRO");
  TRespondedorPrueba r;
  auto d = Crear();
  ASSERT_TRUE(d->DataModuleCreate({"Lentora"}));
  QSqlQuery q(d->Cn());
  ASSERT_TRUE(q.exec("select current_role from rdb$database") && q.next());
  EXPECT_EQ(q.value(0).toString().trimmed(), "APLICACION");
}

TEST_F(DataModulo, NoDatabaseWarnsAndEnds) {
  TIniFile(ini).WriteString("Conexion", "Database", bd.Carpeta() + "no_existe.fdb");
  TRespondedorPrueba r;
  auto d = Crear();
  EXPECT_FALSE(d->DataModuleCreate({"Lentora"}));
  // Fatal, because the next check indexes the first message.
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(r.Mensajes()[0].texto, "No se ha podido conectar con la Base de Datos\nNo se encuentra el fichero de la Base de Datos \"" +
                                       bd.Carpeta() + "no_existe.fdb\".");
  // The dataset pointer is still null, which shows that start-up stopped before creating it.
  EXPECT_EQ(d->cdsEmpresas, nullptr) << "nothing after the connection runs";
}

TEST_F(DataModulo, ConnectionKeysTheClientCannotGiveStopTheStartNamingTheKey) {
  const std::tuple<const char*, const char*, const char*> casos[] = {
      {"DriverName", "MySQL", "El valor \"MySQL\" de \"DriverName\" en la sección [Conexion] no es válido."},
      {"SQLDialect", "1", "El valor \"1\" de \"SQLDialect\" en la sección [Conexion] no es válido."},
  };
  for (const auto& [clave, valor, aviso] : casos) {
    SCOPED_TRACE(clave);
    TIniFile(ini).WriteString("Conexion", clave, valor);
    TRespondedorPrueba r;
    auto d = Crear();
    EXPECT_FALSE(d->DataModuleCreate({"Lentora"}));
    EXPECT_EQ(r.Textos(), QStringList{QStringLiteral("No se ha podido conectar con la Base de Datos\n") + QString::fromUtf8(aviso)});
    EXPECT_FALSE(d->Cn().isOpen());
    // The bad value is taken out so that the next row fails for its own key. With "MySQL" left in,
    // the SQLDialect row could stop at the driver instead.
    TIniFile(ini).DeleteKey("Conexion", clave);
  }
  // The values of the settings file's own description connect.
  TIniFile(ini).WriteString("Conexion", "DriverName", "Interbase");
  TIniFile(ini).WriteString("Conexion", "SQLDialect", "3");
  TRespondedorPrueba r;
  auto d = Crear();
  EXPECT_TRUE(d->DataModuleCreate({"Lentora"}));
}

TEST_F(DataModulo, UpdateInProgressWarnsClosesAndEnds) {
  bd.Ejecutar("update AX_CONFIG set CFG_ACTUALIZANDO = 1");
  TRespondedorPrueba r;
  auto d = Crear();
  EXPECT_FALSE(d->DataModuleCreate({"Lentora"}));
  EXPECT_EQ(r.Textos(), QStringList{"Se está pasando una Actualización, espere unos minutos antes de entrar al programa"});
  // The flag is stored in the database, so the connection had to be opened to read it; a refused
  // start must close it again.
  EXPECT_FALSE(d->Cn().isOpen());
}

TEST_F(DataModulo, RevisionDifferingByOneEndsAndStartsUpdater) {
  // Only the revision differs, and by just one, the smallest mismatch there can be.
  bd.Ejecutar("update AX_CONFIG set CFG_VER_REVISION = ?", {LENTORA_VERSION_PATCH + 1});
  const QString log = Programa("Sincronizar.exe");
  // Put in place so that the missing log at the end means the program was not started, rather than
  // that there was none to start.
  const QString logPresentacion = Programa("Presentacion.exe");
  TRespondedorPrueba r;  // no answer queued: any question would fail the test
  auto d = Crear();
  // Start-up returns true here although the program has to end. The request to end is a separate
  // signal, so a caller must check TerminarSolicitado() as well as the return value.
  EXPECT_TRUE(d->DataModuleCreate({"Lentora"}));
  EXPECT_TRUE(d->TerminarSolicitado());
  EXPECT_EQ(r.Textos(), QStringList{"La versión del programa no corresponde con la versión de la Base de Datos.\nEjecute la actualización."});
  EXPECT_TRUE(Esperar(log)) << "the updater was started";
  EXPECT_NE(d->Lookup("cdsMarcas"), nullptr) << "the datasets are still opened";
  EXPECT_EQ(TIniFile(ini).ReadString("Otros", "PrimeraEjecucion"), "0");
  EXPECT_FALSE(QFile::exists(logPresentacion));
}

TEST_F(DataModulo, EmptyRevisionComparesAsZero) {
  bd.Ejecutar("update AX_CONFIG set CFG_VER_REVISION = null");
  // The program's own revision is set to 0, so a null column matches it only if null is read as 0.
  // Any other reading would ask for the update, as in the test above.
  VersionRevision = 0;
  TRespondedorPrueba r;
  auto d = Crear();
  EXPECT_TRUE(d->DataModuleCreate({"Lentora"}));
  EXPECT_FALSE(d->TerminarSolicitado());
}

// Checks, at the moment of the question, that the key was already written.
class RespondedorPrimeraEjecucion : public TRespondedorPrueba {
 public:
  QString ini;
  QString valorAlPreguntar;
  // The settings file is read first, while the question is still open. The base class is called to
  // record the message, and its answer is dropped: the reply is No in every case.
  Respuesta Responder(TipoMensaje tipo, const QString& texto) override {
    // The "?" default tells a key that is not there yet from one already written.
    valorAlPreguntar = TIniFile(ini).ReadString("Otros", "PrimeraEjecucion", "?");
    TRespondedorPrueba::Responder(tipo, texto);
    return Respuesta::No;
  }
};

TEST_F(DataModulo, FirstRunKeyIsWrittenBeforeTheQuestion) {
  const QString log = Programa("Presentacion.exe");
  RespondedorPrimeraEjecucion r;
  r.ini = ini;
  // The base class takes its answers from this queue, so it needs one even though the override
  // replies by itself.
  r.Respuestas({Respuesta::No});
  {
    // The inner block destroys this module before the second start, which then finds the settings
    // file as the first run left it.
    auto d = Crear();
    ASSERT_TRUE(d->DataModuleCreate({"Lentora"}));
  }
  EXPECT_EQ(r.valorAlPreguntar, "0");
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_TRUE(r.Mensajes()[0].texto.startsWith("Esta es su primera ejecución de Brivo Mirandel\n"));
  EXPECT_FALSE(QFile::exists(log)) << "answered no";
  auto d2 = Crear();
  ASSERT_TRUE(d2->DataModuleCreate({"Lentora"}));
  // The responder is shared by both starts, so a count still at 1 means the second one asked
  // nothing.
  EXPECT_EQ(r.Mensajes().size(), 1u) << "never asked again";
}

TEST_F(DataModulo, ReplicationStartsOnlyWhenConfiguredAndNotRunning) {
  const QString log = Programa("Replicador.exe");
  {
    TRespondedorPrueba r;
    auto d = Crear();
    ASSERT_TRUE(d->DataModuleCreate({"Lentora"}));
    // Absence cannot be waited for with Esperar(), so the test gives a wrongly started program 300
    // ms to leave its log.
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(log)) << "no Login in [Replicacion]";
  }
  TIniFile(ini).WriteString("Replicacion", "Login", "tienda");
  // Another program already running under the same file name in other letter case.
  const QString falso = bd.Carpeta() + "sub/REPLICADOR.EXE";
  QDir().mkpath(bd.Carpeta() + "sub");
  // A copy of sleep gives a real process with that file name. It sits in a subfolder, so the
  // Replicador.exe script beside the database stays available for the last start.
  ASSERT_TRUE(QFile::copy("/bin/sleep", falso));
  QProcess corriendo;
  corriendo.start(falso, {"30"});
  ASSERT_TRUE(corriendo.waitForStarted());
  {
    TRespondedorPrueba r;
    auto d = Crear();
    ASSERT_TRUE(d->DataModuleCreate({"Lentora"}));
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(log)) << "already running";
  }
  corriendo.kill();
  // The process must be gone before the third start, or the replicator would again be taken as
  // running.
  corriendo.waitForFinished();
  {
    TRespondedorPrueba r;
    auto d = Crear();
    ASSERT_TRUE(d->DataModuleCreate({"Lentora"}));
    EXPECT_TRUE(Esperar(log));
  }
}

TEST_F(DataModulo, SwitchesReplaceShopAndSiteLastOneWins) {
  struct Caso { QStringList args; qint64 optica, ubicacion; };
  // In the fourth row shop 7 is replaced by the later 9, while site 4 stays. In the last one
  // "/EMP_ID" matches, the X is skipped and "12" is read as the shop.
  const Caso casos[] = {
      {{"Lentora"}, 101, 1},
      {{"Lentora", "/EMP_ID=7"}, 7, 1},
      {{"Lentora", "/rub_id=3"}, 101, 3},
      {{"Lentora", "/EMP_ID=7", "/RUB_ID=4", "/emp_id=9"}, 9, 4},
      {{"Lentora", "/EMP_IDX12"}, 12, 1},  // the character between switch and number is not checked
  };
  for (const Caso& c : casos) {
    TRespondedorPrueba r;
    // A new module for each row. The third row expects shop 101 again after the second one set 7,
    // so a switch must not carry over from an earlier start.
    auto d = Crear();
    ASSERT_TRUE(d->DataModuleCreate(c.args)) << c.args.join(' ').toStdString();
    EXPECT_EQ(IdOptica, c.optica) << c.args.join(' ').toStdString();
    EXPECT_EQ(IdUbicacion, c.ubicacion) << c.args.join(' ').toStdString();
  }
  TRespondedorPrueba r;
  auto d = Crear();
  EXPECT_FALSE(d->DataModuleCreate({"Lentora", "/EMP_ID=tienda"})) << "a switch without a number stops the start";
  EXPECT_TRUE(r.Contiene("/EMP_ID"));
}

TEST_F(DataModulo, NuevoIdUsesTheStoredSiteAndTimesHundred) {
  // Stored site 3 and switch /RUB_ID=9 differ on purpose, so the ending of the new id shows which
  // one was used.
  bd.Ejecutar("update AX_CONFIG set CFG_RUB_ID = 3");
  bd.Definir("alter sequence AX_TIPOS_PARENTESCOS_GEN restart with 40");
  TRespondedorPrueba r;
  auto d = Crear();
  ASSERT_TRUE(d->DataModuleCreate({"Lentora", "/RUB_ID=9"}));
  // The sequence goes from 40 to 41, and 41 * 100 + 3 gives 4103; the next call gives 42 * 100 + 3
  // = 4203. The last two digits are the site, which keeps ids made at different sites apart.
  EXPECT_EQ(d->NuevoId("AX_TIPOS_PARENTESCOS_GEN"), 4103);
  EXPECT_EQ(d->NuevoId("AX_TIPOS_PARENTESCOS_GEN"), 4203);
  EXPECT_THROW(d->NuevoId("NO_EXISTE_GEN"), std::runtime_error);
  // A name that carries more SQL must throw like an unknown one, not be run as part of the
  // statement.
  EXPECT_THROW(d->NuevoId("X_GEN, 1) from rdb$database --"), std::runtime_error);
  // Asked after the two failed calls, so it also shows that the connection still answers.
  EXPECT_TRUE(d->FechaHoraServidor().isValid());
}

}  // namespace
