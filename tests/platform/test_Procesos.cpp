// Running an outside program and waiting for it: its exit code, the extra environment that
// reaches it (and not its command line), the event loop running meanwhile, and a wait cut
// short by the program terminating.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "platform/Procesos.h"

namespace {

TEST(EjecutarYEsperar, DevuelveElCodigoDeSalida) {
  const struct {
    const char* caso;
    QString programa;
    QStringList argumentos;
    int codigo;
  } casos[] = {
      {"correcto", "/bin/sh", {"-c", "exit 0"}, 0},
      {"con error", "/bin/sh", {"-c", "exit 3"}, 3},
      {"muerto por una señal", "/bin/sh", {"-c", "kill -9 $$"}, -1},
      {"no existe", "/no/existe/programa", {}, -1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    EXPECT_EQ(Plataforma::EjecutarYEsperar(c.programa, c.argumentos, "/tmp"), c.codigo);
  }
}

TEST(EjecutarYEsperar, ElEntornoExtraLlegaAlHijo) {
  EXPECT_EQ(Plataforma::EjecutarYEsperar("/bin/sh", {"-c", "test \"$ISC_PASSWORD\" = 'se creto'"}, "/tmp",
                                         {{"ISC_PASSWORD", "se creto"}}),
            0);
  EXPECT_EQ(Plataforma::EjecutarYEsperar("/bin/sh", {"-c", "test -z \"$ISC_PASSWORD\""}, "/tmp"), 0);
}

TEST(EjecutarYEsperar, ElBucleDeEventosSigueMientrasEspera) {
  int latidos = 0;
  QTimer t;
  QObject::connect(&t, &QTimer::timeout, [&] { ++latidos; });
  t.start(20);
  EXPECT_EQ(Plataforma::EjecutarYEsperar("/bin/sh", {"-c", "sleep 0.5"}, "/tmp"), 0);
  EXPECT_GE(latidos, 10);
}

TEST(EjecutarYEsperar, SiElProgramaTerminaNoCuentaComoHechoYParaAlHijo) {
  QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
  QElapsedTimer reloj;
  reloj.start();
  EXPECT_EQ(Plataforma::EjecutarYEsperar("/bin/sh", {"-c", "sleep 20"}, "/tmp"), -1);
  EXPECT_LT(reloj.elapsed(), 10000);
}

}  // namespace
