// The counter devices of the data module: the cash drawer's bytes on a serial port (a
// pseudo-terminal stands for it), on a device written as a file, and the pole display's start-up.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "frame/data/Data.h"
#include "frame/data/Dispositivos.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/data/Lentora_Ini.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorCups.h"
#include "tests/support/Terminal.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using TTerminal = TTerminalPrueba;

// Points the global FicheroIni at a file in a fresh temporary directory for the length of a test,
// so the settings written through Ini are the ones dm_ meets, and puts the former path back
// afterwards. Members are destroyed in reverse order: dm_ goes first, while respondedor_ and the
// directory still exist.
class Dispositivos : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    anterior_ = FicheroIni;
    FicheroIni = dir_.filePath("Lentora.ini");
  }
  void TearDown() override { FicheroIni = anterior_; }
  void Ini(const char* seccion, const char* clave, const QString& valor) {
    ASSERT_TRUE(TIniFile(FicheroIni).WriteString(seccion, clave, valor));
  }
  // Fills Caracter_0 to Caracter_9 whatever the length of the list: {"27", "112"} gives 27, 112
  // and then eight times "-1". Without that padding a shorter list would leave bytes of an earlier
  // case behind in the same settings file.
  void Bytes(std::initializer_list<const char*> valores) {
    int i = 0;
    for (const char* v : valores) Ini("Calaix", QString("Caracter_%1").arg(i++).toLatin1().constData(), v);
    for (; i < 10; ++i) Ini("Calaix", QString("Caracter_%1").arg(i).toLatin1().constData(), "-1");
  }
  // Truncate empties the file for the next case, so what is read back later is one drawer opening
  // and nothing older. The handle closes when f goes out of scope, before the drawer code opens
  // the path.
  QString Fichero() {  // an existing file standing for a device
    const QString ruta = dir_.filePath("lpt1");
    QFile f(ruta);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    return ruta;
  }
  static QByteArray Contenido(const QString& ruta) {
    QFile f(ruta);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }
  QTemporaryDir dir_;
  QString anterior_;
  TRespondedorPrueba respondedor_;
  TdmData dm_;
};

}  // namespace

TEST_F(Dispositivos, CajonEnUnFicheroEnviaLosBytesHastaElPrimeroSinUso) {
  struct Caso {
    std::initializer_list<const char*> valores;
    QByteArray esperado;
  };
  // In the second case the -1 ends the sequence, so the 7 after it is not sent. The expected
  // arrays carry an explicit length because a zero byte would otherwise end the literal: 27, 112,
  // 0 must arrive as three bytes.
  const Caso casos[] = {
      {{"27", "112", "0"}, QByteArray("\x1b\x70\x00", 3)},
      {{"27", "-1", "7"}, QByteArray("\x1b", 1)},
      {{"255", "7"}, QByteArray("\xff\x07", 2)},  // 255 is a byte like any other
  };
  for (const Caso& c : casos) {
    const QString ruta = Fichero();
    Ini("Calaix", "Port", ruta);
    Bytes(c.valores);
    QString motivo;
    EXPECT_TRUE(dm_.AbrirCajon(&motivo)) << motivo.toStdString();
    EXPECT_EQ(Contenido(ruta), c.esperado);
  }
}

TEST_F(Dispositivos, CajonSinDispositivoNoHaceNadaYUnFalloDiceSuCausa) {
  Bytes({"27", "112"});
  // These spellings mean that no device is set, whatever their case. The result is false with an
  // empty reason, which is how a caller tells "nothing configured" from a failure worth showing.
  for (const char* ninguno : {"(ninguno)", "(cap)", "", "(NINGUNO)"}) {
    Ini("Calaix", "Port", ninguno);
    Ini("Calaix", "Cola", "(cap)");
    QString motivo;
    EXPECT_FALSE(dm_.AbrirCajon(&motivo)) << ninguno;
    EXPECT_TRUE(motivo.isEmpty()) << ninguno;
  }
  // The parent directory is absent, so the device cannot be opened; the reason has to carry the
  // path.
  Ini("Calaix", "Port", dir_.filePath("no/existe"));
  QString motivo;
  EXPECT_FALSE(dm_.AbrirCajon(&motivo));
  EXPECT_TRUE(motivo.contains("no/existe")) << motivo.toStdString();

  Ini("Calaix", "Port", Fichero());
  Ini("Calaix", "Caracter_1", "x");
  // Cleared so that the text of the previous failure cannot satisfy the next check. The port now
  // works, and the fault lies in the second byte's value.
  motivo.clear();
  EXPECT_FALSE(dm_.AbrirCajon(&motivo));
  EXPECT_TRUE(motivo.contains("Caracter_1")) << motivo.toStdString();
}

TEST_F(Dispositivos, CajonEnPuertoSerieDeHardware) {
  // "com10" is port 10, not port 1.
  for (const char* puerto : {"COM2", "com10"}) {
    TTerminal t;
    ASSERT_FALSE(t.Ruta().isEmpty());
    const QString com = QString(puerto).toUpper();
    Ini("Dispositivos", com.toLatin1().constData(), t.Ruta());
    // The other port leads to a path where no file exists. Reading "com10" as port 1 would
    // therefore fail to open instead of passing by luck.
    Ini("Dispositivos", com == "COM2" ? "COM10" : "COM1", dir_.filePath("otro"));
    Ini("Calaix", "Port", puerto);
    Ini("Calaix", "Puertos COM por Hardware", "1");
    Bytes({"27", "112", "0", "25"});
    QString motivo;
    EXPECT_TRUE(dm_.AbrirCajon(&motivo)) << motivo.toStdString();
    EXPECT_EQ(t.Leer(), QByteArray("\x1b\x70\x00\x19", 4)) << puerto;
    // mid(3) drops "COM", so "COM10" must have been understood as 10.
    EXPECT_EQ(dm_.ComPortCaixa().Numero(), com.mid(3).toInt());
    EXPECT_FALSE(dm_.ComPortCaixa().Abierto());  // closed after the bytes
  }
}

TEST_F(Dispositivos, VisorAlArrancarSinBloquearLaInterfaz) {
  TTerminal t;
  Ini("Dispositivos", "COM3", t.Ruta());
  Ini("Visor", "Port", "COM3");
  Ini("Visor", "Inicializacion", "27,64,255");
  QElapsedTimer reloj;
  reloj.start();
  // The start-up bytes go out during the call, while the form feed comes about a second later. The
  // call itself must return well before that.
  dm_.IniciarVisor();
  EXPECT_LT(reloj.elapsed(), 500);  // the second's wait is not spent here
  EXPECT_EQ(t.Leer(100), QByteArray("\x1b\x40\xff", 3));
  QTest::qWait(300);
  EXPECT_EQ(t.Leer(50), QByteArray());  // no form feed yet
  // qWait keeps processing events, so deferred work can run. With the earlier 300 ms this passes
  // the one-second mark.
  QTest::qWait(900);
  EXPECT_EQ(t.Leer(100), QByteArray(1, char(12)));
  EXPECT_TRUE(respondedor_.Mensajes().empty());
}

TEST_F(Dispositivos, VisorMalConfiguradoAvisaNombrandoLaClaveYSigue) {
  struct Caso {
    const char* puerto;
    const char* inicializacion;
    const char* clave;
  };
  TTerminal t;
  Ini("Dispositivos", "COM3", t.Ruta());
  // The second list starts with a valid 27, yet nothing may reach the terminal: a bad item rejects
  // the list before its first byte is sent.
  const Caso casos[] = {{"comx", "", "[Visor] Port"}, {"COM3", "27,abc", "[Visor] Inicializacion"}};
  for (const Caso& c : casos) {
    // A new responder for each case, so the count of one message belongs to this case alone.
    TRespondedorPrueba r;
    Ini("Visor", "Port", c.puerto);
    Ini("Visor", "Inicializacion", c.inicializacion);
    dm_.IniciarVisor();
    ASSERT_EQ(r.Mensajes().size(), 1u) << c.puerto;
    EXPECT_TRUE(r.Mensajes()[0].texto.contains(c.clave)) << r.Mensajes()[0].texto.toStdString();
    EXPECT_EQ(t.Leer(100), QByteArray());
  }
  // None set: nothing at all.
  TRespondedorPrueba r;
  // Inicializacion still holds "27,abc" from the last case; with no port set, that bad list must
  // not raise a message.
  Ini("Visor", "Port", "(ninguno)");
  dm_.IniciarVisor();
  EXPECT_TRUE(r.Mensajes().empty());
}

// A queue receives every value in use, an unused one in the middle skipped.
TEST_F(Dispositivos, CajonEnUnaColaDeImpresion) {
  TServidorCups cups;
  QString error;
  ASSERT_TRUE(cups.Iniciar("Cajon", &error)) << error.toStdString();
  // With the port set to none, the drawer's bytes go to the queue.
  Ini("Calaix", "Port", "(ninguno)");
  Ini("Calaix", "Cola", "Cajon");
  Bytes({"27", "-1", "7"});
  QString motivo;
  EXPECT_TRUE(dm_.AbrirCajon(&motivo)) << motivo.toStdString();
  EXPECT_EQ(cups.Esperar(2), QByteArray("\x1b\x07")) << cups.Registro().right(3000).toStdString();

  // A queue that does not exist is a failure that says so.
  Ini("Calaix", "Cola", "NoExiste");
  motivo.clear();
  EXPECT_FALSE(dm_.AbrirCajon(&motivo));
  EXPECT_TRUE(motivo.contains("NoExiste")) << motivo.toStdString();
}
