// The inactivity lock: fires after the set time without input, never while input arrives or a
// login dialog is open, and ends the program when the login fails.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "frame/app/Bloqueo.h"

namespace {

struct Contador {
  int logins = 0;
  int fallos = 0;
  bool abierto = false;
  bool resultado = true;
  void Conectar(TBloqueo& b) {
    b.Login = [this] { ++logins; return resultado; };
    b.LoginAbierto = [this] { return abierto; };
    b.AlFallar = [this] { ++fallos; };
  }
};

TEST(Bloqueo, IntervalComesFromTheMinutes) {
  TBloqueo tres(3);
  EXPECT_EQ(tres.Intervalo(), 180000);
  EXPECT_TRUE(tres.timerBloqueig()->isActive());
  TBloqueo nunca(0);
  EXPECT_EQ(nunca.Intervalo(), 0);
  EXPECT_FALSE(nunca.timerBloqueig()->isActive());
  QWidget w;
  QTest::keyClick(&w, Qt::Key_A);  // input does not wake a lock switched off
  EXPECT_FALSE(nunca.timerBloqueig()->isActive());
}

TEST(Bloqueo, FiresAfterTheTimeWithoutInput) {
  TBloqueo b(1);
  Contador c;
  c.Conectar(b);
  b.SetIntervalo(150);
  QTRY_COMPARE_WITH_TIMEOUT(c.logins, 1, 5000);
  EXPECT_EQ(c.fallos, 0);
  EXPECT_TRUE(b.timerBloqueig()->isActive());  // counting again after the login
}

TEST(Bloqueo, InputKeepsItFromFiring) {
  TBloqueo b(1);
  Contador c;
  c.Conectar(b);
  b.SetIntervalo(300);
  QWidget w;
  w.resize(50, 50);
  QElapsedTimer t;
  t.start();
  int i = 0;
  // Keyboard, mouse move, button and wheel input for well over the interval.
  while (t.elapsed() < 900) {
    switch (i++ % 4) {
      case 0: QTest::keyClick(&w, Qt::Key_B); break;
      case 1: QTest::mouseMove(&w, QPoint(i % 40, 5)); break;
      case 2: QTest::mouseClick(&w, Qt::RightButton); break;
      default: {
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&w, &e);
      }
    }
    QTest::qWait(20);
  }
  EXPECT_EQ(c.logins, 0);
  // Once the input stops, it fires.
  QTRY_COMPARE_WITH_TIMEOUT(c.logins, 1, 5000);
}

TEST(Bloqueo, NothingWhileALoginIsOpenAndAFailedLoginEndsTheProgram) {
  TBloqueo b(5);
  Contador c;
  c.Conectar(b);
  c.abierto = true;
  b.timerBloqueigTimer();
  EXPECT_EQ(c.logins, 0);
  c.abierto = false;
  c.resultado = false;
  b.timerBloqueigTimer();
  EXPECT_EQ(c.logins, 1);
  EXPECT_EQ(c.fallos, 1);
}

}  // namespace
