// The backup dialog as the user runs it: the dated file it proposes, a backup through the button
// that gbak can restore with the same rows, embedded and on a real server, and the failures that
// must leave an earlier file of the same name whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "frame/admin/AX_Backup.h"
#include "frame/data/Conexion.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/data/Traduccion.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Drives the backup dialog with key presses and clicks, then checks the files and messages it
// leaves. RealizarCopia returns only when its dialog closes, so ConDialogo queues the user's steps
// before calling it, and Copiar builds on that to type a name and press the button. A good copy is
// proved by restoring it with gbak and reading back a marker row, Girona. One fixture works on an
// embedded database and the other on a server shared by its tests; both fix the clock to Idus and
// release it in TearDown.
const QDate Idus(2024, 3, 15);

// RealizarCopia gives out no pointer to its dialog, so it is searched for among the application's
// windows. Hidden ones are passed over, since a closed dialog can live on until its deferred
// deletion.
TfrmAX_Backup* Dialogo() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TfrmAX_Backup*>(w); f && f->isVisible()) return f;
  return nullptr;
}

// Runs RealizarCopia; while its dialog waits, `usuario` acts on it (through the event loop).
bool ConDialogo(const std::function<void(TfrmAX_Backup*)>& usuario) {
  bool visto = false;
  // The zero timer fires once the dialog's event loop runs inside RealizarCopia, when the window
  // exists. It has to be set before the call, which does not return until the dialog is closed.
  QTimer::singleShot(0, [&] {
    TfrmAX_Backup* f = Dialogo();
    visto = f != nullptr;
    if (f) usuario(f);
  });
  const bool hecha = TfrmAX_Backup::RealizarCopia();
  // Without this check, a run in which no dialog appeared would look the same as a cancelled
  // backup.
  EXPECT_TRUE(visto);
  return hecha;
}

// Types the file name and presses "Realizar Copia".
bool Copiar(const QString& archivo, QString* propuesto = nullptr) {
  return ConDialogo([&](TfrmAX_Backup* f) {
    // The proposed name is taken before any typing, which would replace it.
    if (propuesto) *propuesto = f->txtArchivo->text();
    // An empty archivo keeps the proposed name. Otherwise the whole text is selected first, so
    // that the keystrokes replace it instead of adding to it.
    if (!archivo.isEmpty()) {
      f->txtArchivo->setFocus();
      f->txtArchivo->selectAll();
      QTest::keyClicks(f->txtArchivo, archivo);
    }
    QTest::mouseClick(f->btnCopia, Qt::LeftButton);
  });
}

QVariant ValorEn(const TParametrosConexion& p, const QString& sql) {
  const QString nombre = QStringLiteral("lectura_copia");
  QVariant v;
  {
    QString error;
    EXPECT_TRUE(AbrirConexion(nombre, p, &error)) << error.toStdString();
    QSqlQuery q(QSqlDatabase::database(nombre, false));
    // A query that fails or finds no row leaves v invalid; its text is empty and cannot match the
    // expected value.
    if (q.exec(sql) && q.next()) v = q.value(0);
  }
  // The query went out of scope with the block above: Qt expects no query to be using a connection
  // when removeDatabase is called.
  QSqlDatabase::database(nombre, false).close();
  QSqlDatabase::removeDatabase(nombre);
  return v;
}

// The backup restored by gbak into a scratch file, read embedded.
QVariant ValorEnCopia(const QString& copia, const QString& sql) {
  // The folder and the restored database in it are deleted on return, by which time ValorEn has
  // read the value and closed its connection.
  QTemporaryDir dir;
  const QString destino = dir.filePath("restaurada.fdb");
  QProcess gbak;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // gbak takes the user name from this variable when none is given on its command line.
  env.insert("ISC_USER", "SYSDBA");
  gbak.setProcessEnvironment(env);
  // The -c switch creates a new database from the backup, so destino must not exist beforehand;
  // the fresh temporary folder ensures that.
  gbak.start("/usr/bin/gbak", {"-c", copia, destino});
  EXPECT_TRUE(gbak.waitForFinished(120000));
  EXPECT_EQ(gbak.exitCode(), 0) << gbak.readAllStandardError().toStdString();
  TParametrosConexion p;
  p.database = destino;
  return ValorEn(p, sql);
}

void EscribirFichero(const QString& ruta, const QByteArray& texto, bool ejecutable = false) {
  QFile f(ruta);
  // A fatal assertion leaves only this function, and compiles only because it returns void; the
  // calling test goes on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(texto);
  f.close();
  if (ejecutable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

QByteArray Contenido(const QString& ruta) {
  QFile f(ruta);
  // A missing file and an empty one both give an empty array, so callers compare with known text
  // or check for emptiness first.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// --- embedded ---------------------------------------------------------------------------------

class CopiaEmbebida : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida());
    // The marker row that the restored copy is searched for.
    s.bd.Ejecutar("INSERT INTO AX_PROVINCIAS (ID, PVN_PROVINCIA) VALUES (9001, 'Girona')");
    ASSERT_TRUE(s.Iniciar());
    // gbak opens the file in a process of its own: the test's connection lets it go.
    s.bd.Conexion().close();
    // With a fixed date the proposed file name can be written out in the tests, as Copia
    // 2024-03-15 (marzo).bak.
    HerramientasBD::Reloj() = [] { return Idus; };
  }
  void TearDown() override {
    HerramientasBD::Reloj() = nullptr;
    // The language outlasts a test, and one of them changes it to Catalan, so Spanish is put back
    // for the next.
    Traduccion::CambiarIdioma("es-ES", LENTORA_SOURCE_DIR "/locale");
    // Objects released with deleteLater wait for an event loop, and none runs between tests.
    // Delivering these events here destroys them while s still exists, since members go after
    // TearDown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  TSesionPrueba s;
};

TEST_F(CopiaEmbebida, ElNombrePropuestoLlevaElMesEnElIdiomaDelPrograma) {
  const struct {
    const char* idioma;
    const char* mes;
  } casos[] = {{"es-ES", "marzo"}, {"ca", "març"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.idioma);
    Traduccion::CambiarIdioma(c.idioma, LENTORA_SOURCE_DIR "/locale");
    TRespondedorPrueba r;
    QString propuesto;
    // Esc closes the dialog: no backup.
    EXPECT_FALSE(ConDialogo([&](TfrmAX_Backup* f) {
      propuesto = f->txtArchivo->text();
      QTest::keyClick(f, Qt::Key_Escape);
    }));
    EXPECT_EQ(propuesto, s.bd.Carpeta() + "Copias de seguridad/Copia 2024-03-15 (" + QString::fromUtf8(c.mes) + ").bak");
    EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
  }
}

TEST_F(CopiaEmbebida, ElDialogoSaleCentradoYMuestraElNombreEntero) {
  TRespondedorPrueba r;
  QString propuesto;
  QRect marco, pantalla;
  int ancho = 0, visible = 0;
  EXPECT_FALSE(ConDialogo([&](TfrmAX_Backup* f) {
    // Lets pending layout and placement events finish, so that the geometry measured below is the
    // final one.
    QApplication::processEvents();
    propuesto = f->txtArchivo->text();
    // The measurements are copied into locals while the dialog is open; f is not to be used once
    // ConDialogo has returned.
    marco = f->frameGeometry();
    pantalla = f->screen()->availableGeometry();
    ancho = f->txtArchivo->fontMetrics().horizontalAdvance(propuesto);
    // The room for text inside the field's frame and margins.
    QStyleOptionFrame o;
    o.initFrom(f->txtArchivo);
    o.rect = f->txtArchivo->rect();
    o.lineWidth = f->txtArchivo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, f->txtArchivo);
    const QMargins m = f->txtArchivo->textMargins();
    visible = f->txtArchivo->style()->subElementRect(QStyle::SE_LineEditContents, &o, f->txtArchivo).width() - m.left() -
              m.right() - 4;  // QLineEdit's own horizontal margin, two pixels a side
    QTest::keyClick(f, Qt::Key_Escape);
  }));
  ASSERT_FALSE(propuesto.isEmpty());
  EXPECT_LE(ancho, visible) << "the whole file name is seen";
  // QRect::center works in whole pixels, so a centred frame whose size is odd where the screen's
  // is even can be one pixel off.
  EXPECT_LE(std::abs(marco.center().x() - pantalla.center().x()), 1) << marco.x() << "," << marco.y() << " " << marco.width()
                                                                     << "x" << marco.height();
  EXPECT_LE(std::abs(marco.center().y() - pantalla.center().y()), 1);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

TEST_F(CopiaEmbebida, LaCopiaConElNombrePropuestoSeRestauraConLasMismasFilas) {
  TRespondedorPrueba r;
  // The single prepared answer is for the confirmation question.
  r.Respuestas({Respuesta::Si});
  ASSERT_TRUE(Copiar({}));
  EXPECT_EQ(r.Textos(), (QStringList{"¿ Está seguro que desea generar un Copia de Seguridad ?",
                                     "La generación de la Copia de Seguridad ha finalizado"}));
  const QString copia = s.bd.Carpeta() + "Copias de seguridad/Copia 2024-03-15 (marzo).bak";
  ASSERT_TRUE(QFile::exists(copia));
  // No leftover of the temporary name.
  EXPECT_EQ(QDir(s.bd.Carpeta() + "Copias de seguridad").entryList(QDir::Files | QDir::Hidden).size(), 1);
  EXPECT_EQ(ValorEnCopia(copia, "SELECT PVN_PROVINCIA FROM AX_PROVINCIAS WHERE ID = 9001").toString(), "Girona");
  // The program works on.
  ASSERT_TRUE(dmData->Cn().isOpen());
  QSqlQuery q(dmData->Cn());
  EXPECT_TRUE(q.exec("SELECT COUNT(*) FROM AX_PROVINCIAS") && q.next());
}

TEST_F(CopiaEmbebida, ResponderNoNoHaceNada) {
  TRespondedorPrueba r;
  r.Respuestas({Respuesta::No});
  bool abierto = false;
  EXPECT_FALSE(ConDialogo([&](TfrmAX_Backup* f) {
    QTest::mouseClick(f->btnCopia, Qt::LeftButton);
    // Dialogo finds only visible dialogs, so a result here shows that answering No left the window
    // open. The button pressed next is what ends the wait.
    abierto = Dialogo() != nullptr;  // still waiting for the user
    f->btnSortir->click();
  }));
  EXPECT_TRUE(abierto);
  // Not even the destination folder may be created before the user has said yes.
  EXPECT_FALSE(QDir(s.bd.Carpeta() + "Copias de seguridad").exists());
}

// --- on the loopback server -------------------------------------------------------------------

class CopiaServidor : public ::testing::Test {
 protected:
  // The server is started once and serves all the tests of this fixture; each test gets its own
  // database file in SetUp.
  static void SetUpTestSuite() {
    servidor_ = new TServidorFirebird;
    QString error;
    ASSERT_TRUE(servidor_->Iniciar(&error)) << error.toStdString();
  }
  static void TearDownTestSuite() {
    delete servidor_;
    servidor_ = nullptr;
  }
  void SetUp() override {
    // Stops the test here if the shared server did not start, before anything below relies on it.
    ASSERT_TRUE(servidor_ && servidor_->EnMarcha());
    carpeta_ = dir_.path() + '/';
    const QString ruta = carpeta_ + "Optica.fdb";
    ASSERT_TRUE(QFile::copy(TBaseDatosPrueba::RutaPlantilla(), ruta));
    // QFile::copy carries the template's permissions over to the copy, so write access is granted
    // explicitly.
    QFile(ruta).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    admin_ = servidor_->Administrador(ruta);
    // The workstation account the program reaches a server with.
    QString error;
    TParametrosConexion puesto;
    ASSERT_TRUE(servidor_->PrepararPuesto(ruta, &puesto, &error)) << error.toStdString();
    const QString nombre = "preparar_servidor";
    {
      ASSERT_TRUE(AbrirConexion(nombre, admin_, &error)) << error.toStdString();
      QSqlQuery q(QSqlDatabase::database(nombre, false));
      ASSERT_TRUE(q.exec("INSERT INTO AX_PROVINCIAS (ID, PVN_PROVINCIA) VALUES (9001, 'Girona')"));
    }
    QSqlDatabase::database(nombre, false).close();
    QSqlDatabase::removeDatabase(nombre);
    // The ini file and the environment variables are what lead the program to this server, so they
    // are set before DataModuleCreate starts the data module.
    TIniFile(carpeta_ + "Lentora.ini").WriteString("Conexion", "Database", admin_.database);
    qputenv("LENTORA_APP_PASSWORD", puesto.password.toUtf8());
    qputenv("LENTORA_SYSDBA_PASSWORD", servidor_->Password().toUtf8());
    ReiniciarGlobales();
    // Gathers the messages raised during the start, so that a failed assertion below can print
    // them.
    TRespondedorPrueba r;
    data_ = std::make_unique<TdmData>();
    data_->SetCarpetaPrograma(carpeta_);
    ASSERT_TRUE(data_->DataModuleCreate({"Lentora"})) << r.Textos().join("|").toStdString();
    HerramientasBD::Reloj() = [] { return Idus; };
  }
  void TearDown() override {
    HerramientasBD::Reloj() = nullptr;
    // The failure test replaces this list, which outlasts the fixture, so the usual folders are
    // put back even if that test stopped halfway.
    HerramientasBD::CarpetasInstalacion() = {"/opt/firebird/bin", "/usr/bin"};
    qunsetenv("LENTORA_SYSDBA_PASSWORD");
    qunsetenv("LENTORA_APP_PASSWORD");
    data_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static TServidorFirebird* servidor_;
  QTemporaryDir dir_;
  QString carpeta_;
  TParametrosConexion admin_;
  std::unique_ptr<TdmData> data_;
};
TServidorFirebird* CopiaServidor::servidor_ = nullptr;

TEST_F(CopiaServidor, UnNombreTecleadoDaUnaCopiaConLasMismasFilasYGbakNoVeLaContrasena) {
  // gbak beside the program: it writes down its own command line from the process table and
  // goes on as the real one.
  EscribirFichero(carpeta_ + "gbak",
                  "#!/bin/sh\ntr '\\0' '\\n' < /proc/$$/cmdline > \"" + carpeta_.toUtf8() +
                      "argumentos.txt\"\nsleep 1\nexec /usr/bin/gbak \"$@\"\n",
                  true);
  TRespondedorPrueba r;
  r.Respuestas({Respuesta::Si});
  // The name has a space and quotes, so it reaches gbak whole only if it is passed as one
  // argument, and its folder does not exist yet, so the backup has to create it.
  const QString copia = carpeta_ + "otra carpeta/mi \"copia\".bak";
  // The program's events go on while gbak runs (the busy notice keeps painting).
  int latidos = 0;
  QTimer latido;
  QObject::connect(&latido, &QTimer::timeout, [&] { ++latidos; });
  latido.start(50);
  ASSERT_TRUE(Copiar(copia)) << r.Textos().join("|").toStdString();
  latido.stop();
  // The gbak script sleeps for one second, time for about 20 ticks of 50 ms. Asking for 10 allows
  // for a slow machine, while a blocked event loop would give almost none.
  EXPECT_GE(latidos, 10);
  EXPECT_TRUE(r.Contiene("La generación de la Copia de Seguridad ha finalizado"));
  EXPECT_EQ(ValorEnCopia(copia, "SELECT PVN_PROVINCIA FROM AX_PROVINCIAS WHERE ID = 9001").toString(), "Girona");
  const QString argumentos = QString::fromUtf8(Contenido(carpeta_ + "argumentos.txt"));
  // Text in this file proves that the gbak beside the program was the one run. Without this check,
  // the tests for an absent password would also pass on an empty string.
  ASSERT_FALSE(argumentos.isEmpty());
  EXPECT_TRUE(argumentos.contains(admin_.database)) << argumentos.toStdString();
  EXPECT_TRUE(argumentos.contains("-V")) << argumentos.toStdString();
  EXPECT_FALSE(argumentos.contains(servidor_->Password())) << argumentos.toStdString();
  EXPECT_FALSE(argumentos.contains("-PAS", Qt::CaseInsensitive)) << argumentos.toStdString();
  // A server database stays open meanwhile; the program works on.
  QSqlQuery q(data_->Cn());
  EXPECT_TRUE(q.exec("SELECT COUNT(*) FROM AX_PROVINCIAS") && q.next());
}

TEST_F(CopiaServidor, UnFalloNoCuentaComoCopiaYDejaEnteraLaAnterior) {
  const QString anterior = "copia de ayer";
  const QString vacia = carpeta_ + "vacia";
  ASSERT_TRUE(QDir().mkpath(vacia));
  // In each case preparar spoils one thing: the password, the destination folder, the places where
  // gbak is looked for, or gbak itself.
  const struct {
    const char* caso;
    std::function<void()> preparar;
    QString archivo;
    QString error;
  } casos[] = {
      {"contraseña equivocada", [] { qputenv("LENTORA_SYSDBA_PASSWORD", "no-es-esta"); }, carpeta_ + "a.bak",
       "!!! ERROR !!! No se ha generado la Copia de Seguridad"},
      {"carpeta inaccesible", [&] { EscribirFichero(carpeta_ + "fichero", "x"); }, carpeta_ + "fichero/sub/b.bak",
       "!!! ERROR !!! No es posible crear la Copia de Seguridad. No se puede acceder a la carpeta de destino."},
      {"sin gbak", [&] { HerramientasBD::CarpetasInstalacion() = {vacia}; }, carpeta_ + "c.bak",
       "!!! ERROR !!! No se ha generado la Copia de Seguridad"},
      {"media copia y código 1",
       [&] { EscribirFichero(carpeta_ + "gbak", "#!/bin/sh\nprintf 'media' > \"$2\"\nexit 1\n", true); },
       carpeta_ + "d.bak", "!!! ERROR !!! No se ha generado la Copia de Seguridad"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    // This must come before mkpath: it puts a plain file named fichero where the path needs a
    // folder. In the other order mkpath would create that folder and the case would no longer
    // fail.
    c.preparar();
    // Where the folder can be made, an earlier copy with known text is put in place; for the
    // unreachable folder there is none to protect.
    if (QDir().mkpath(QFileInfo(c.archivo).absolutePath())) EscribirFichero(c.archivo, anterior.toUtf8());
    TRespondedorPrueba r;
    r.Respuestas({Respuesta::Si});
    EXPECT_FALSE(Copiar(c.archivo));
    // Two messages are expected, the confirmation first and the error second, which is why index 1
    // is examined below.
    ASSERT_EQ(r.Mensajes().size(), 2u) << r.Textos().join("|").toStdString();
    EXPECT_EQ(r.Mensajes()[1].tipo, TipoMensaje::Error);
    EXPECT_EQ(r.Textos()[1], c.error);
    if (QFileInfo(c.archivo).absoluteDir().exists()) {
      EXPECT_EQ(Contenido(c.archivo), anterior.toUtf8());
      // Leftovers of an unfinished copy are sought by .bak. inside the name, hidden files
      // included.
      EXPECT_EQ(QFileInfo(c.archivo).absoluteDir().entryList(QDir::Files | QDir::Hidden).filter(".bak.").size(), 0);
    }
    // Undoes the three kinds of change a case may have made, so that the next one fails for its
    // own reason. Removing gbak does nothing where no script was written.
    qputenv("LENTORA_SYSDBA_PASSWORD", servidor_->Password().toUtf8());
    HerramientasBD::CarpetasInstalacion() = {"/opt/firebird/bin", "/usr/bin"};
    QFile::remove(carpeta_ + "gbak");
  }
}

}  // namespace
