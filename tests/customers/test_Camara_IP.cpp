// The camera window typed into like a person, against a local HTTP server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "customers/Camara_IP.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "tests/support/ServidorHttp.h"

namespace {

// The picture is encoded straight into the byte array through a buffer, so no file is needed.
// Tests pass different colours to get distinct frames of the same 64 × 48 size.
QByteArray Jpeg(QColor color) {
  QImage imagen(64, 48, QImage::Format_RGB32);
  imagen.fill(color);
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  imagen.save(&b, "JPG");
  return bytes;
}

class CamaraIP : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(carpeta.isValid());
    ASSERT_TRUE(http.Escuchando());
    // The settings path is a global, so it has to point into the temporary folder before Direccion
    // or Abrir runs; both the saved address and the typed one then live in a file that goes with
    // the test.
    FicheroIni = carpeta.filePath(QStringLiteral("Lentora.ini"));
  }
  void TearDown() override {
    // The guarded pointer becomes null when a test has already deleted the window, and deleting
    // null does nothing, so this also serves the test that deletes its windows itself.
    delete f.data();
    FicheroIni.clear();
  }
  // The window for the local server: its port in place of the camera's 80. An address saved
  // before is fetched once the loop runs.
  void Abrir() {
    f = new TfrmCamara_IP();
    f->Puerto = http.Puerto();
    // A wait of 800 ms keeps the silent-camera test well inside the 5000 ms it allows for the
    // message.
    f->EsperaMs = 800;
    f->show();
    QApplication::setActiveWindow(f);
  }
  // Call this before Abrir: the window takes its address from the file. Keys are numbered from 1,
  // so n[0] goes to "Direccion IP 1" and n[3] to "Direccion IP 4".
  void Direccion(int a, int b, int c, int d) {
    TIniFile ini(FicheroIni);
    const int n[] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) ini.WriteInteger("Camara IP", QStringLiteral("Direccion IP %1").arg(i + 1), n[i]);
  }
  QTemporaryDir carpeta;
  TServidorHttp http;
  QPointer<TfrmCamara_IP> f;
};

TEST_F(CamaraIP, ANewWorkstationShowsFourZerosAndFetchesNothing) {
  Abrir();
  for (QLineEdit* c : f->txtIP) EXPECT_EQ(c->text(), QStringLiteral("0"));
  // Gives the event loop time to send a request, if there were one; without the wait the empty
  // list would prove nothing.
  QTest::qWait(100);
  EXPECT_TRUE(http.Pedidas.isEmpty());
  EXPECT_EQ(f->Fotogramas(), 0);
}

TEST_F(CamaraIP, TypedAddressFillsTheBoxesAndTheFile) {
  Abrir();
  f->txtIP[0]->setFocus();
  QTest::qWait(10);  // the box selects its text once entered
  // Key by key into whichever box has the focus: a third digit and a "." both move on.
  for (QChar c : QStringLiteral("192.168.1.20")) {
    QTest::qWait(5);
    QTest::keyClicks(QApplication::focusWidget(), QString(c));
  }
  EXPECT_EQ(f->txtIP[0]->text(), QStringLiteral("192"));
  EXPECT_EQ(f->txtIP[1]->text(), QStringLiteral("168"));
  EXPECT_EQ(f->txtIP[2]->text(), QStringLiteral("1"));
  EXPECT_EQ(f->txtIP[3]->text(), QStringLiteral("20"));
  const TIniFile ini(FicheroIni);
  const int esperados[] = {192, 168, 1, 20};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(ini.ReadInteger("Camara IP", QStringLiteral("Direccion IP %1").arg(i + 1), -1), esperados[i]);
}

TEST_F(CamaraIP, ANumberAbove255IsRefusedAndNothingIsFetched) {
  Direccion(127, 0, 0, 1);
  Abrir();
  // The fetch of the saved address must be over before the list is cleared, or its request could
  // be taken for one caused by the click below.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !http.Pedidas.isEmpty() && !f->lblEstado->text().startsWith(QStringLiteral("Conectando")); }, 3000));
  http.Pedidas.clear();
  f->txtIP[2]->setFocus();
  QTest::qWait(10);
  QTest::keyClicks(f->txtIP[2], QStringLiteral("300"));
  QTest::mouseClick(f->btnAbrir, Qt::LeftButton);
  QTest::qWait(100);
  EXPECT_TRUE(http.Pedidas.isEmpty());
  EXPECT_TRUE(f->lblEstado->text().contains(QStringLiteral("0 a 255")));
}

TEST_F(CamaraIP, AReopenedWindowShowsWhatTheCameraServes) {
  struct Caso {
    QByteArray tipo, cuerpo;
    int fotogramas;
    bool pagina;
  };
  // Header of one part of the stream. The word after the two dashes must match the boundary named
  // in the content type, "marco", or the parts could not be told apart.
  const QByteArray frontera = "--marco\r\nContent-Type: image/jpeg\r\n\r\n";
  QByteArray flujo;
  for (QColor c : {Qt::red, Qt::green, Qt::blue}) flujo += frontera + Jpeg(c) + "\r\n";
  const Caso casos[] = {
      {"text/html", "<html><body><h2>Camara del taller</h2><img src=\"foto.jpg\"></body></html>", 0, true},
      {"image/jpeg", Jpeg(Qt::yellow), 1, false},
      {"multipart/x-mixed-replace; boundary=marco", flujo, 3, false},
  };
  http.Responder(QStringLiteral("/foto.jpg"), "image/jpeg", Jpeg(Qt::cyan));
  Direccion(127, 0, 0, 1);
  for (const Caso& c : casos) {
    http.Responder(QStringLiteral("/"), c.tipo, c.cuerpo);
    http.Pedidas.clear();
    Abrir();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !http.Pedidas.isEmpty() && f->lblEstado->text().isEmpty(); }, 3000)) << c.tipo.constData();
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->Fotogramas() >= c.fotogramas; }, 3000));
    // The wait above ends at "at least" the expected count; this exact comparison also catches a
    // frame counted twice. For the page the expected count is 0, so the wait passes at once.
    EXPECT_EQ(f->Fotogramas(), c.fotogramas) << c.tipo.constData();
    if (c.pagina) {
      EXPECT_TRUE(f->Navegador->toPlainText().contains(QStringLiteral("Camara del taller")));
      // Its picture fetched from the camera too.
      EXPECT_TRUE(QTest::qWaitFor([&] { return f->ImagenesPagina() == 1; }, 3000));
      EXPECT_TRUE(http.Pedidas.contains(QStringLiteral("/foto.jpg")));
    }
    else EXPECT_FALSE(f->imgVista->pixmap().isNull()) << c.tipo.constData();
    // The next case needs a new window that reads the saved address again, and the old one must
    // not go on fetching from the same server.
    delete f.data();
  }
}

TEST_F(CamaraIP, ACameraThatDoesNotAnswerGivesAMessageAfterTheTimeOut) {
  http.Mudo = true;
  Direccion(127, 0, 0, 1);
  Abrir();
  ASSERT_TRUE(QTest::qWaitFor([&] { return f->lblEstado->text().contains(QStringLiteral("no responde")); }, 5000))
      << f->lblEstado->text().toStdString();
}

}  // namespace
