// The real program asked to end by the system (SIGTERM, or SIGHUP when the session that started
// it ends): it ends by its normal end, within a bounded wait, and leaves its database whole.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>

#include "tests/support/BaseDatosPrueba.h"

namespace {

class Senales : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    bd.EscribirIni();
    const QString tarifas = QFileInfo(TBaseDatosPrueba::RutaPlantilla()).dir().filePath("TARIFAS.DAT");
    if (QFile::exists(tarifas)) {
      ASSERT_TRUE(QFile::copy(tarifas, bd.Carpeta() + "TARIFAS.DAT"));
    }
    // The program's folder is its executable's: a copy beside the database and its INI.
    ASSERT_TRUE(QFile::copy(LENTORA_BIN_DIR "/Lentora", bd.Carpeta() + "Lentora"));
    QFile::setPermissions(bd.Carpeta() + "Lentora", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A price list already installed: the start has nothing to say.
    bd.Ejecutar("UPDATE AX_CONFIG SET CFG_TARIFAS_DISTRIBUCION = CURRENT_TIMESTAMP");
    estado = bd.Carpeta() + "estado.txt";
    // An embedded database is opened by one process at a time.
    bd.Conexion().close();
  }
  void TearDown() override {
    if (programa.state() != QProcess::NotRunning) {
      programa.kill();
      programa.waitForFinished(10000);
    }
  }

  void Arrancar(bool responderLogin) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LD_PRELOAD", LENTORA_BIN_DIR "/libentrada_programa.so");
    env.insert("LENTORA_PRUEBA_ESTADO", estado);
    if (responderLogin) {
      env.insert("LENTORA_PRUEBA_LOGIN", TBaseDatosPrueba::LoginAdministrador);
      env.insert("LENTORA_PRUEBA_PASSWORD", TBaseDatosPrueba::PasswordAdministrador);
    }
    programa.setProcessEnvironment(env);
    programa.setWorkingDirectory(bd.Carpeta());
    programa.start(bd.Carpeta() + "Lentora", {});
    ASSERT_TRUE(programa.waitForStarted(10000));
  }

  bool Esperar(const QByteArray& linea, int ms) {
    QDeadlineTimer limite(ms);
    while (!limite.hasExpired() && programa.state() == QProcess::Running) {
      QFile f(estado);
      if (f.open(QIODevice::ReadOnly) && f.readAll().split('\n').contains(linea)) return true;
      QThread::msleep(50);
    }
    return false;
  }

  TBaseDatosPrueba bd;
  QString estado;
  QProcess programa;
};

TEST_F(Senales, TheProgramEndsByItsNormalEndAndLeavesTheDatabaseWhole) {
  struct Caso { int senal; bool login; const char* espera; const char* nombre; };
  const Caso casos[] = {
      {SIGTERM, true, "principal", "SIGTERM with the main window shown"},
      {SIGHUP, true, "principal", "SIGHUP with the main window shown"},
      {SIGTERM, false, "login", "SIGTERM while the login window waits"},
  };
  int sesiones = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    QFile::remove(estado);
    Arrancar(c.login);
    ASSERT_TRUE(Esperar(c.espera, 60000)) << programa.readAllStandardError().toStdString();
    ASSERT_EQ(::kill(pid_t(programa.processId()), c.senal), 0);
    ASSERT_TRUE(programa.waitForFinished(30000)) << "still running after the signal";
    EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa.exitCode(), 0) << programa.readAllStandardError().toStdString();

    // The file is free again, opens, and holds no transaction in limbo.
    ASSERT_TRUE(bd.Conexion().open()) << bd.Conexion().lastError().text().toStdString();
    EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM RDB$TRANSACTIONS").toInt(), 0);
    // The session did use the database: its login was recorded.
    const int exitos = bd.Valor("SELECT COUNT(*) FROM LO_SESIONES WHERE LSE_EXITO = 1").toInt();
    EXPECT_EQ(exitos, sesiones + (c.login ? 1 : 0));
    sesiones = exitos;
    bd.Conexion().close();
  }
}

}  // namespace
