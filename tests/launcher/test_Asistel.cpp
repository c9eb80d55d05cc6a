// The remote-support launcher worked by keys and clicks: the company typed, the technician
// chosen, the confirmation answered; with the real VNC server on a private X display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "launcher/Asistel_Principal.h"
#include "platform/ServidorVnc.h"
#include "tests/support/PantallaX.h"
#include "tests/support/SoporteRemotoPrueba.h"

namespace {

class Asistel_ : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The dialogs are replaced by functions that record the text, so no box blocks the test;
    // questions are answered with respuesta_.
    Asistel::Dialogos().aviso = [this](QWidget*, const QString& t) { avisos_ << t; };
    Asistel::Dialogos().pregunta = [this](QWidget*, const QString& t) {
      preguntas_ << t;
      return respuesta_;
    };
    // The wait is recorded and also carried out, with events being processed, because a real
    // server needs that time to start.
    Plataforma::EntornoSoporteRemoto().esperar = [this](int ms) {
      esperas_ << ms;
      QTest::qWait(ms);
    };
    // Some tests point DISPLAY at a private screen; TearDown puts this value back.
    pantallaAnterior_ = qgetenv("DISPLAY");
  }
  void TearDown() override {
    Plataforma::EntornoSoporteRemoto() = {};
    // Stops the servers a test noted in arrancados_, which would otherwise outlive it.
    for (qint64 pid : arrancados_) DetenerProceso(pid);
    qputenv("DISPLAY", pantallaAnterior_);
  }
  void Escribir(const QByteArray& ini) {
    QFile f(dir_.filePath("ServicioTecnico.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ini);
  }
  std::unique_ptr<Asistel::TfrmPrincipal> Abrir() {
    auto w = std::make_unique<Asistel::TfrmPrincipal>(dir_.path());
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
  }
  static void Teclear(QLineEdit* e, const QString& texto) {
    e->setFocus();
    // Ctrl+A and Backspace clear the field first, so an empty text leaves it empty.
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, texto);
  }
  static void Pulsar(QPushButton* b) {
    ASSERT_TRUE(b->isVisible() && b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
  }

  QTemporaryDir dir_;
  QStringList avisos_, preguntas_;
  bool respuesta_ = true;
  QList<int> esperas_;
  QList<qint64> arrancados_;
  QByteArray pantallaAnterior_;
};

TEST_F(Asistel_, TheCompanyIsAskedForAndWhatIsTypedIsShownAtTheNextStart) {
  Escribir("[ServicioTecnico]\n00_Descripcion=Marta\n00_Conexion=127.0.0.1:5500\n");
  {
    auto w = Abrir();
    EXPECT_EQ(w->windowTitle(), "Brivo Servicio Técnico Remoto");
    EXPECT_EQ(w->txtEmpresa->text(), QString::fromUtf8(Asistel::TextoInicialEmpresa));
    EXPECT_FALSE(w->txtMemo->isEnabled());
    Pulsar(w->btnConnectar);  // still the prompt
    Teclear(w->txtEmpresa, "");
    Pulsar(w->btnConnectar);  // empty
    EXPECT_EQ(avisos_, QStringList(2, "Por favor, introduczca el nombre de su empresa"));
    EXPECT_TRUE(preguntas_.isEmpty());
    EXPECT_TRUE(w->txtEmpresa->hasFocus());
    Teclear(w->txtEmpresa, "Óptica Sol");
  }
  // The first window is already destroyed, so the name must come from what was stored and not from
  // memory.
  auto w = Abrir();
  EXPECT_EQ(w->txtEmpresa->text(), "Óptica Sol");
}

TEST_F(Asistel_, OnlyItsOwnSectionIsReadAndIncompleteTechniciansMoveUp) {
  // The entries before the section header are ignored. Demora=x is not a number and gives 1000.
  // Technician 00 lacks an address and 01 a name, so Luis, number 02, becomes item 0, and
  // ConexionTecnico must use that position and not the number in the file.
  Escribir("00_Descripcion=Fuera\n00_Conexion=fuera.example\n[ServicioTecnico]\nDemora=x\nTelefono=900 100 200\n"
           "00_Descripcion=Sin dirección\n01_Conexion=sin.nombre\n02_Descripcion=Luis\n02_Conexion=10.0.0.3\n");
  auto w = Abrir();
  ASSERT_EQ(w->cmbTecnic->count(), 1);
  EXPECT_EQ(w->cmbTecnic->itemText(0), "Luis");
  EXPECT_EQ(w->ConexionTecnico(0), "10.0.0.3");
  EXPECT_EQ(w->Demora(), 1000);
  EXPECT_EQ(w->Pregunta(), "¿Ha llamado al 900 100 200 para confirmar la disponibilidad del técnico seleccionado?");
}

TEST_F(Asistel_, NoToTheQuestionStartsNothing) {
  TPantallaX x;
  ASSERT_TRUE(x.Valida()) << x.Error().toStdString();
  // Set before connecting, so the server would attach to the private screen and not to the user's.
  qputenv("DISPLAY", x.Pantalla().toUtf8());
  Escribir("[ServicioTecnico]\n00_Descripcion=Marta\n00_Conexion=127.0.0.1:5500\n");
  auto w = Abrir();
  Teclear(w->txtEmpresa, "Óptica Sol");
  respuesta_ = false;
  Pulsar(w->btnConnectar);
  EXPECT_EQ(preguntas_.size(), 1);
  EXPECT_TRUE(avisos_.isEmpty());
  EXPECT_FALSE(w->txtMemo->isEnabled());
  // A process number of 0 means that no server runs on that screen.
  EXPECT_EQ(Plataforma::TServidorVnc("/usr/bin/x11vnc", x.Pantalla()).EnEjecucion(), 0);
  EXPECT_TRUE(esperas_.isEmpty());
}

TEST_F(Asistel_, ConnectReachesTheViewerAndOpensTheComments) {
  ASSERT_TRUE(QFile::exists("/usr/bin/x11vnc"));
  TPantallaX x;
  ASSERT_TRUE(x.Valida()) << x.Error().toStdString();
  qputenv("DISPLAY", x.Pantalla().toUtf8());
  TVisorInverso visor;
  Escribir("[ServicioTecnico]\nDemora=1200\n00_Descripcion=Marta\n00_Conexion=" + visor.Conexion().toUtf8() + "\n");
  auto w = Abrir();
  Teclear(w->txtEmpresa, "Óptica Sol");
  Pulsar(w->btnConnectar);
  EXPECT_TRUE(avisos_.isEmpty()) << avisos_.join(" | ").toStdString();
  const qint64 pid = Plataforma::TServidorVnc("/usr/bin/x11vnc", x.Pantalla()).EnEjecucion();
  ASSERT_GT(pid, 0);
  // Noted as soon as it is known, so TearDown stops the server even if a later check fails.
  arrancados_ << pid;
  // The Demora of the file reaches the wait unchanged, and there is a single wait.
  EXPECT_EQ(esperas_, QList<int>{1200});
  // The server calls the waiting viewer and greets it with its RFB protocol version, which proves
  // that the connection was made.
  EXPECT_TRUE(visor.EsperarSaludo().startsWith("RFB 003."));
  // The connection goes outwards, so the server must not keep a port open for others to connect
  // to.
  EXPECT_TRUE(SocketsEscuchando(pid).isEmpty());
  EXPECT_TRUE(w->txtMemo->isEnabled());
  EXPECT_TRUE(w->txtMemo->hasFocus());
}

TEST_F(Asistel_, AMissingServerProgramIsReportedAndTheCommentsStayClosed) {
  // Programa names a file that does not exist, so connecting ends in a notice before any server
  // starts.
  Escribir("[ServicioTecnico]\nPrograma=/no/existe/x11vnc\n00_Descripcion=Marta\n00_Conexion=127.0.0.1:5500\n");
  auto w = Abrir();
  Teclear(w->txtEmpresa, "Óptica Sol");
  Pulsar(w->btnConnectar);
  ASSERT_EQ(avisos_.size(), 1);
  EXPECT_EQ(avisos_[0], "No está instalada la aplicación WinVNC para el Servicio Técnico Remoto");
  EXPECT_FALSE(w->txtMemo->isEnabled());
}

}  // namespace

int main(int argc, char** argv) {
  // Qt chooses its platform while QApplication is constructed, so this must come first. The
  // launcher's own windows are drawn off screen; DISPLAY matters to the VNC server.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
