// A signal asking the program to end while a card holds changes: the card is closed without
// saving (the question is answered no, nobody is there to answer it) and the program ends.
// The handling is installed once per process, so this binary holds this one test.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QMdiArea>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <unistd.h>

#include "frame/admin/CP_Provincias.h"
#include "frame/app/Principal.h"
#include "frame/app/Senales.h"
#include "frame/data/Data.h"
#include "frame/data/Derechos.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

TEST(SenalesFicha, AChangedCardIsNotSavedAndTheProgramEnds) {
  // As in the program: before the first connection, so the engine's threads block the signals.
  InstalarFinPorSenales();
  TSesionPrueba sesion;
  ASSERT_TRUE(sesion.Iniciar());
  sesion.bd.Ejecutar("INSERT INTO AX_PROVINCIAS (ID, PVN_PROVINCIA, PVN_PAIS, PVN_CP) VALUES (9001, 'Girona', 'España', '17')");

  QPointer<TfrmPrincipal> principal = new TfrmPrincipal();
  principal->show();
  ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };
  QPointer<TfrmCP_Provincias> ficha = TfrmFicha::CreateConId<TfrmCP_Provincias>(nullptr, 9001);
  ASSERT_TRUE(ficha);
  ASSERT_EQ(principal->MDIArea()->subWindowList().size(), 1);
  ficha->txtProvincia->setFocus();
  QTest::keyClicks(ficha->txtProvincia, "cambiada");

  // A user at the screen would be asked whether to save, and this one would say yes.
  TRespondedorPrueba usuario;
  usuario.Respuestas({Respuesta::Si, Respuesta::Si});
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  QEventLoop bucle;
  bool acabado = true;
  QTimer::singleShot(20000, &bucle, [&] { acabado = false; bucle.quit(); });
  bucle.exec();  // the program's end leaves the message loop
  EXPECT_TRUE(acabado) << "the end did not leave the message loop";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(ficha.isNull());
  EXPECT_TRUE(principal.isNull());
  EXPECT_FALSE(sesion.data->Cn().isOpen());
  EXPECT_TRUE(usuario.Textos().isEmpty()) << usuario.Textos().join(" | ").toStdString();

  // Every connection was closed; the test's own is opened again to look.
  ASSERT_TRUE(sesion.bd.Conexion().open());
  EXPECT_EQ(sesion.bd.Valor("SELECT PVN_PROVINCIA FROM AX_PROVINCIAS WHERE ID = 9001").toString(), "Girona");
}

}  // namespace
