// The settings file written by two processes at once, and by one while the file is locked.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include "frame/data/IniFile.h"

namespace {
// Opens with a comment and uses CRLF, so the test can tell whether many rewrites by two processes
// keep both. It has no [Etiquetas] section, which the writers have to add.
const char* const kInicial =
    "; puesto de la tienda\r\n[Conexion]\r\nDatabase=srv:/datos/optica.fdb\r\nUser_Name=SYSDBA\r\n\r\n"
    "[Varios]\r\nIdioma=ca\r\n";

// The writer is a program of its own, found in the build directory, because the test needs
// separate processes competing for the file.
QString Escritor() { return QStringLiteral(LENTORA_BIN_DIR "/escritor_ini"); }
}  // namespace

TEST(IniFileProcesos, TwoWritersKeepEveryKeyAndTheFileIsNeverEmpty) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("Lentora.ini");
  {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kInicial);
  }
  // The final check expects this many keys from each writer, 600 in all.
  constexpr int kVeces = 300;
  QProcess a, b;
  a.start(Escritor(), {ruta, "A", QString::number(kVeces)});
  b.start(Escritor(), {ruta, "B", QString::number(kVeces)});
  ASSERT_TRUE(a.waitForStarted(10000)) << a.errorString().toStdString();
  ASSERT_TRUE(b.waitForStarted(10000)) << b.errorString().toStdString();

  // Meanwhile this process reads it, as a third workstation would.
  int lecturas = 0, vacias = 0, sinConexion = 0;
  QElapsedTimer reloj;
  reloj.start();
  // The two-minute limit keeps a stuck writer from hanging the test; the assertion after the loop
  // then reports it.
  while ((a.state() != QProcess::NotRunning || b.state() != QProcess::NotRunning) && reloj.elapsed() < 120000) {
    QFile f(ruta);
    // A writer that emptied the file and filled it again in place would be caught here, between
    // the two steps. The next line makes the same check through TIniFile, on a key that no writer
    // should disturb.
    if (!f.open(QIODevice::ReadOnly) || f.readAll().isEmpty()) ++vacias;
    if (TIniFile(ruta).ReadString("Conexion", "Database").isEmpty()) ++sinConexion;
    ++lecturas;
    // Besides pausing for up to a millisecond, this lets QProcess notice that its program has
    // ended. No event loop runs here, so without it state() would not change.
    a.waitForFinished(1);
    b.waitForFinished(1);
  }
  ASSERT_TRUE(a.state() == QProcess::NotRunning && b.state() == QProcess::NotRunning) << "the writers did not end in time";
  EXPECT_EQ(a.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(b.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(a.exitCode(), 0);
  EXPECT_EQ(b.exitCode(), 0);
  EXPECT_GT(lecturas, 0);
  EXPECT_EQ(vacias, 0);
  EXPECT_EQ(sinConexion, 0);

  TIniFile ini(ruta);
  EXPECT_EQ(ini.ReadString("Conexion", "Database"), "srv:/datos/optica.fdb");
  EXPECT_EQ(ini.ReadString("Varios", "Idioma"), "ca");
  int perdidas = 0;
  for (int i = 0; i < kVeces; ++i) {
    // Odd numbers are looked up in [Varios] and even ones in [Etiquetas]: A_7 must be 7 in the
    // first, B_8 must be 8 in the second. A write based on a stale copy of the file would drop the
    // other process's keys and count as lost.
    const QString seccion = i % 2 ? QStringLiteral("Varios") : QStringLiteral("Etiquetas");
    for (const char* p : {"A", "B"})
      if (ini.ReadString(seccion, QStringLiteral("%1_%2").arg(p).arg(i)) != QString::number(i)) ++perdidas;
  }
  EXPECT_EQ(perdidas, 0);
  QFile f(ruta);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith("; puesto de la tienda\r\n[Conexion]\r\n"));  // comment and line ends kept
  EXPECT_FALSE(QFile::exists(ruta + ".lock"));
}

TEST(IniFileProcesos, AWriteThatCannotTakeTheLockFailsAndChangesNothing) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("Lentora.ini");
  {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kInicial);
  }
  // This is the name TIniFile locks under while it writes; with any other the writes below would
  // go through.
  QLockFile otro(ruta + ".lock");  // another writer that does not finish
  ASSERT_TRUE(otro.tryLock(0));
  TIniFile ini(ruta);
  EXPECT_FALSE(ini.WriteString("Varios", "Idioma", "eu"));
  EXPECT_FALSE(ini.DeleteKey("Varios", "Idioma"));
  // Reading does not need the lock, so a stuck writer does not stop others from reading their
  // settings.
  EXPECT_EQ(ini.ReadString("Varios", "Idioma"), "ca");
  otro.unlock();
  EXPECT_TRUE(ini.WriteString("Varios", "Idioma", "eu"));
  EXPECT_EQ(ini.ReadString("Varios", "Idioma"), "eu");
}

// The creation command, writing the file of a workstation: owner-only exactly when it holds a password.
TEST(IniFileProcesos, CreationCommandKeepsAFileWithAPasswordFromOthers) {
  struct Caso {
    const char* contenido;
    bool protegido;
  };
  // A Password key with an empty value does not count as a password: that file stays readable by
  // others, like the one without the key.
  const Caso casos[] = {
      {"[Conexion]\r\nPassword=secreto\r\n[Varios]\r\nIdioma=gl\r\n", true},
      {"[Conexion]\r\nPassword=\r\n[Varios]\r\nIdioma=gl\r\n", false},
      {"[Varios]\r\nIdioma=gl\r\n", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.contenido);
    QTemporaryDir dir;
    const QString ruta = dir.filePath("Lentora.ini");
    {
      QFile f(ruta);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.contenido);
    }
    const auto abierto = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                         QFile::ReadGroup | QFile::ReadOther;
    // Starts readable by group and others, so an owner-only result must be the command's own
    // doing.
    ASSERT_TRUE(QFile::setPermissions(ruta, abierto));
    QProcess p;
    p.start(QStringLiteral(LENTORA_BIN_DIR "/CrearBBDD"), {"--solo-ini", "srv:/datos/optica.fdb", "--ini", ruta});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const auto permisos = QFile::permissions(ruta);
    EXPECT_EQ(bool(permisos & (QFile::ReadGroup | QFile::ReadOther)), !c.protegido);
    EXPECT_TRUE(permisos & QFile::ReadOwner);
    TIniFile ini(ruta);
    // None of the starting texts has a Database, so the command must add it and still keep the
    // sections already there.
    EXPECT_EQ(ini.ReadString("Conexion", "Database"), "srv:/datos/optica.fdb");
    EXPECT_EQ(ini.ReadString("Varios", "Idioma"), "gl");
  }
}
