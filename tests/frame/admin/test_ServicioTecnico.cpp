// "Servicio Técnico Remoto" worked as the user does: the technician chosen in the list and
// "CONECTAR" pressed; with the real VNC server on a private X display, the technician's viewer
// on loopback receives the connection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "frame/admin/ServicioTecnico.h"
#include "frame/admin/Ventanas_Marco.h"
#include "frame/data/Aperturas.h"
#include "platform/ServidorVnc.h"
#include "tests/support/PantallaX.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SoporteRemotoPrueba.h"

namespace {

// Each test gets its own empty folder as the support environment's folder and its own list of
// waits, so nothing depends on the machine's settings. The environment, the DISPLAY variable and
// the registry of openers are shared by the whole process, which is why TearDown puts each of them
// back.
class ServicioTecnico : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Plataforma::EntornoSoporteRemoto().carpeta = dir_.path();
    // The wait is recorded and still carried out: the tests can compare the delays asked for, and
    // a real server gets the time it needs while events go on being handled.
    Plataforma::EntornoSoporteRemoto().esperar = [this](int ms) {
      esperas_ << ms;
      QTest::qWait(ms);
    };
    pantallaAnterior_ = qgetenv("DISPLAY");
  }
  void TearDown() override {
    // The window goes first, because the wait function set in SetUp captures this fixture and is
    // dropped only afterwards. The pointer is null when the window has already been deleted.
    if (f_) f_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    Plataforma::EntornoSoporteRemoto() = {};
    for (qint64 pid : arrancados_) DetenerProceso(pid);
    qputenv("DISPLAY", pantallaAnterior_);
  }

  // Opening with WriteOnly empties the file, so each call replaces the previous settings. The file
  // is closed on return and must be written before Abrir.
  void Escribir(const QByteArray& ini) {
    QFile f(dir_.filePath("ServicioTecnico.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ini);
  }
  // Opens the window through its menu action, as the program does.
  void Abrir() {
    // A window left from an earlier call is closed and deleted first, so the search below cannot
    // pick it up again.
    if (f_) f_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f_ = nullptr;
    VaciarAperturas();
    RegistrarVentanasMarco();
    ASSERT_TRUE(AbrirVentana("actUtiles_ServicioTecnico"));
    // AbrirVentana only says whether something was opened, so the window is looked for among the
    // visible top-level ones.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = qobject_cast<TfrmServicioTecnico*>(w); v && v->isVisible()) f_ = v;
    ASSERT_TRUE(f_);
    ASSERT_TRUE(f_->isVisible());
  }
  // Chooses the technician by keyboard and presses "CONECTAR"; returns the messages shown.
  QStringList Conectar(int posicion) {
    // The responder must exist before the click, since it collects the messages shown while the
    // click is handled. A negative position leaves the list untouched, which is the case of no
    // technician chosen.
    TRespondedorPrueba r;
    if (posicion >= 0) {
      f_->cmbTecnic->setFocus();
      // Home makes the count start at the first entry whatever was chosen before: position 1 is
      // Home and one Down, also on a second call with the same window.
      QTest::keyClick(f_->cmbTecnic, Qt::Key_Home);
      for (int i = 0; i < posicion; ++i) QTest::keyClick(f_->cmbTecnic, Qt::Key_Down);
    }
    // A simulated click on a disabled button does nothing, and the empty list of messages would
    // then look like a success.
    EXPECT_TRUE(f_->btnHabilitar->isVisible() && f_->btnHabilitar->isEnabled());
    QTest::mouseClick(f_->btnHabilitar, Qt::LeftButton);
    return r.Textos();
  }
  QString ProgramaFalso(const QByteArray& guion) {
    const QString ruta = dir_.filePath("vnc-falso");
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + guion);
    // The script has to be closed before it is run: its bytes may still be buffered, and Linux
    // refuses to execute a file that is open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return ruta;
  }

  QTemporaryDir dir_;
  QPointer<TfrmServicioTecnico> f_;
  QList<int> esperas_;
  QList<qint64> arrancados_;
  QByteArray pantallaAnterior_;
};

TEST_F(ServicioTecnico, TheListShowsCompleteTechniciansInOrderEachWithItsOwnConnection) {
  // Number 02 has no connection and 04 has no description, so of five only 00, 01 and 03 are
  // listed. Position 2 is therefore number 03, which shows that list positions and file numbers
  // must not be mixed up. The entries are also found under a section with another name.
  Escribir("[Otra]\nDemora=rapido\n00_Descripcion=Marta\n00_Conexion=soporte.example:5500\n00_FTP_Password=secreto\n"
           "01_Descripcion=Jordi\n01_Conexion=10.0.0.2\n02_Descripcion=Sin conexión\n"
           "03_Descripcion=Luis\n03_Conexion=10.0.0.3::5600\n04_Conexion=10.0.0.4\n");
  Abrir();
  ASSERT_EQ(f_->cmbTecnic->count(), 3);
  EXPECT_EQ(f_->cmbTecnic->itemText(2), "Luis");
  EXPECT_EQ(f_->ConexionTecnico(2), "10.0.0.3::5600");  // the third listed connects as number 03
  // A delay that cannot be read as a number falls back to 1000 ms.
  EXPECT_EQ(f_->Demora(), 1000);                         // not a number
  EXPECT_FALSE(f_->txtAviso->toPlainText().isEmpty());
  EXPECT_TRUE(f_->txtAviso->isReadOnly());
}

// Each refusal has its own message, and nothing is started.
TEST_F(ServicioTecnico, EachFailureSaysWhatIsWrong) {
  // The display is missing in all the cases, so the first three messages also show that
  // technician, program and address are checked before the display.
  qunsetenv("DISPLAY");
  struct TCaso {
    const char* nombre;
    QByteArray ini;  // "%P" stands for a fake server program
    QByteArray guion;
    int posicion;
    const char* mensaje;
  };
  const TCaso casos[] = {
      {"no technician", "Programa=%P\n", "exit 0\n", -1, "Por favor, especifique el Técnico con el que quiere conectar"},
      {"no server program", "Programa=/no/existe/x11vnc\n00_Descripcion=Ana\n00_Conexion=127.0.0.1:5500\n", "", 0,
       "No está instalada la aplicación WinVNC para el Servicio Técnico Remoto"},
      {"not an address", "Programa=%P\n00_Descripcion=Ana\n00_Conexion=-o /tmp/x; rm -rf ~\n", "exit 0\n", 0,
       "no es una dirección válida"},
      {"no X display", "Programa=%P\n00_Descripcion=Ana\n00_Conexion=127.0.0.1:5500\n", "exit 0\n", 0, "sesión gráfica X11"},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    QByteArray ini = "[ServicioTecnico]\n" + c.ini;
    ini.replace("%P", ProgramaFalso(c.guion).toUtf8());
    Escribir(ini);
    Abrir();
    const QStringList textos = Conectar(c.posicion);
    // Exactly one message is required, which also protects the access to the first element below.
    ASSERT_EQ(textos.size(), 1) << textos.join(" | ").toStdString();
    EXPECT_TRUE(textos[0].contains(QString::fromUtf8(c.mensaje))) << textos[0].toStdString();
    // The list is not emptied between cases, so it proves that none of them so far got as far as
    // waiting for a server.
    EXPECT_TRUE(esperas_.isEmpty());
    f_->close();
  }
}

TEST_F(ServicioTecnico, AServerThatStopsAtOnceIsReported) {
  // With a working display the earlier checks pass, and the only thing left to fail is the server
  // itself.
  TPantallaX x;
  ASSERT_TRUE(x.Valida()) << x.Error().toStdString();
  qputenv("DISPLAY", x.Pantalla().toUtf8());
  // The fake server ends at once with code 1, so a delay of 50 ms is enough for the window to find
  // it gone.
  Escribir("[ServicioTecnico]\nDemora=50\nPrograma=" + ProgramaFalso("exit 1\n").toUtf8() +
           "\n00_Descripcion=Ana\n00_Conexion=127.0.0.1:5500\n");
  Abrir();
  const QStringList textos = Conectar(0);
  ASSERT_EQ(textos.size(), 1);
  EXPECT_TRUE(textos[0].contains("se ha detenido al iniciarse")) << textos[0].toStdString();
}

TEST_F(ServicioTecnico, ConnectReachesTheTechniciansViewerAndTheServerListensOnNoPort) {
  ASSERT_TRUE(QFile::exists("/usr/bin/x11vnc"));
  TPantallaX x;
  ASSERT_TRUE(x.Valida()) << x.Error().toStdString();
  qputenv("DISPLAY", x.Pantalla().toUtf8());
  TVisorInverso visor;
  ASSERT_GT(visor.Puerto(), 0);
  // Only the second technician has the viewer's address, so a greeting received there proves that
  // the chosen entry was used. No program is named, so the window uses its default one.
  Escribir("[ServicioTecnico]\nDemora=1500\n00_Descripcion=Otro\n00_Conexion=127.0.0.1:9\n01_Descripcion=Marta\n01_Conexion=" +
           visor.Conexion().toUtf8() + "\n");
  Abrir();
  EXPECT_TRUE(Conectar(1).isEmpty());
  // A second object for the same program and display finds the process the window started, without
  // access to the window's own.
  Plataforma::TServidorVnc servidor("/usr/bin/x11vnc", x.Pantalla());
  const qint64 pid = servidor.EnEjecucion();
  ASSERT_GT(pid, 0);
  // Noted as soon as it is known, so TearDown stops the server even if a later check ends the
  // test.
  arrancados_ << pid;
  EXPECT_EQ(esperas_, QList<int>{1500}) << "started, then the delay";
  EXPECT_TRUE(visor.EsperarSaludo().startsWith("RFB 003.")) << "the reverse connection reached the viewer";
  // Open sockets must be seen first; otherwise an empty list of listening ones could just mean
  // that none could be read.
  EXPECT_GT(SocketsAbiertos(pid), 0);
  EXPECT_TRUE(SocketsEscuchando(pid).isEmpty()) << "the server listens on no port";

  // Already running: only the connection is asked, without the delay.
  EXPECT_TRUE(Conectar(1).isEmpty());
  // Still one wait and the same process number: the second press started no other server.
  EXPECT_EQ(esperas_.size(), 1);
  EXPECT_EQ(servidor.EnEjecucion(), pid);
  EXPECT_TRUE(visor.EsperarSaludo().startsWith("RFB 003."));
}

TEST(ConexionSoporte, OnlyAHostOrAddressWithAnOptionalPortIsTaken) {
  const std::pair<const char*, const char*> casos[] = {
      {"soporte.example", "soporte.example"},
      {"soporte.example:5500", "soporte.example:5500"},
      {"10.0.0.3::5600", "10.0.0.3:5600"},
      {"10.0.0.3:1", "10.0.0.3:5501"},  // a viewer's display number
      {" 192.168.1.20 ", "192.168.1.20"},
      {"[::1]:5500", "[::1]:5500"},
      {"-connect", nullptr},
      {"host;rm -rf /", nullptr},
      {"host name", nullptr},
      {"999.1.1.1", nullptr},
      {"host:70000", nullptr},
      {"host::80", nullptr},  // below 200 the server takes it as a display number
      {"-bad-.example", nullptr},
      {"[zz::1]", nullptr},
      {"", nullptr},
  };
  for (const auto& [entrada, esperado] : casos) {
    const auto r = Plataforma::ConexionSoporteValida(QString::fromUtf8(entrada));
    if (esperado) {
      // The value may be read only if there is one, so a missing result ends the test here.
      ASSERT_TRUE(r.has_value()) << entrada;
      EXPECT_EQ(*r, QString::fromUtf8(esperado)) << entrada;
    } else {
      EXPECT_FALSE(r.has_value()) << entrada;
    }
  }
}

}  // namespace
