// The ways out of the program and the change of language.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include "frame/app/Principal.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"
#include "Version.h"

namespace {

// Every test gets a started session and a fresh main window. If Iniciar fails, SetUp returns
// before the window exists; gtest then skips the test body but still runs TearDown, where deleting
// the null pointer does nothing.
class Principal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sesion.Iniciar());
    principal = new TfrmPrincipal();
    // Counting replaces the real restart, so a test can check that one was requested and still
    // carry on in the same process.
    principal->Reiniciar = [this] { ++reinicios; };
  }
  void TearDown() override {
    // The window goes first, while the session it works with is still alive; the fixture's members
    // are destroyed only after TearDown.
    delete principal.data();
    // A test that ends the program calls QCoreApplication::exit outside any loop, which leaves
    // every later local event loop (the tool's wait among them) returning at once until the
    // application loop has run: run it once so the next test starts clean.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
  }
  // Puts a translation script at locale/<codigo>/bbdd.sql under the test database folder. The file
  // is closed, and so flushed, when f goes out of scope, before any test starts the tool. A failed
  // ASSERT leaves only this helper, not the calling test.
  void Script(const QString& codigo, const QString& sql) {
    QDir().mkpath(bd.Carpeta() + "locale/" + codigo);
    QFile f(bd.Carpeta() + "locale/" + codigo + "/bbdd.sql");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sql.toUtf8());
  }
  // QFile::copy does not overwrite, so a second call within the same folder would fail the
  // assertion.
  void CopiarHerramienta() {
    ASSERT_TRUE(QFile::copy(LENTORA_BIN_DIR "/ibescript", bd.Carpeta() + "ibescript"));
  }
  TSesionPrueba sesion;
  // These references bind to members of sesion, so sesion has to stay declared above them. Since
  // data refers to the unique_ptr itself, it also sees an object assigned later.
  TBaseDatosPrueba& bd = sesion.bd;
  const QString& ini = sesion.ini;
  std::unique_ptr<TdmData>& data = sesion.data;
  // QPointer turns null when the window is destroyed, so TearDown cannot delete it twice and a
  // test can check whether it still exists.
  QPointer<TfrmPrincipal> principal;
  int reinicios = 0;
};

TEST_F(Principal, LeavingAsksAndNoKeepsEverything) {
  TRespondedorPrueba r;
  r.Respuestas({Respuesta::No});
  principal->MDIArea()->addSubWindow(new QWidget)->show();
  EXPECT_FALSE(principal->Salir());
  EXPECT_EQ(r.Textos(), QStringList{"\n¿ Desea salir de la Aplicación ?"});
  EXPECT_EQ(principal->MDIArea()->subWindowList().size(), 1);
  EXPECT_TRUE(data->Cn().isOpen());
}

TEST_F(Principal, LeavingClosesChildrenConnectionAndOffersBackup) {
  TRespondedorPrueba r;
  r.Respuestas({Respuesta::Si});
  int copias = 0;
  principal->RecordatorioCopia = [] { return true; };
  principal->EjecutarCopia = [&] { ++copias; };
  QPointer<QMdiSubWindow> hijo = principal->MDIArea()->addSubWindow(new QWidget);
  EXPECT_TRUE(principal->Salir());
  // No event loop is running here, so the pending deletions have to be delivered by hand; a null
  // receiver means those of all objects.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // released after Salir returned
  EXPECT_TRUE(hijo.isNull());
  EXPECT_FALSE(data->Cn().isOpen());
  EXPECT_EQ(copias, 1);
}

TEST_F(Principal, AfterTheFirstLoginTheAgendaAndTheNewsPageFollowTheIni) {
  struct Caso {
    const char* ver;  // nullptr: the key is missing
    int noticias;
  };
  // The missing key has to come first: the ini is shared by the three turns, and once "Ver" is
  // written it stays. No key counts as "1", so the news page opens once; "0" suppresses it, while
  // the agenda is checked in every turn.
  for (const Caso c : {Caso{nullptr, 1}, Caso{"1", 1}, Caso{"0", 0}}) {
    SCOPED_TRACE(c.ver ? c.ver : "(sin clave)");
    if (c.ver) TIniFile(ini).WriteString("Noticias", "Ver", c.ver);
    int agendas = 0, noticias = 0;
    principal->AbrirAgendaSiHayCitas = [&] { ++agendas; };
    // The counters are new in each turn, so both callbacks are set again to capture the current
    // ones.
    RegistrarApertura("actAyuda_VerNoticias", [&] { ++noticias; });
    principal->TrasLogin();
    EXPECT_EQ(agendas, 1);
    EXPECT_EQ(noticias, c.noticias);
  }
  // The registered callback refers to a counter that no longer exists, and the registration is not
  // part of the fixture, so it is removed here.
  QuitarApertura("actAyuda_VerNoticias");
}

TEST_F(Principal, NoBackupReminderWhenTheIniSaysSo) {
  TIniFile(ini).WriteString("Varios", "No Copia Seguridad", "1");
  TRespondedorPrueba r;
  r.Respuestas({Respuesta::Si});
  bool preguntado = false;
  // The hook would agree to a backup if asked; the flag staying false shows that Salir never
  // consulted it.
  principal->RecordatorioCopia = [&] { preguntado = true; return true; };
  EXPECT_TRUE(principal->Salir());
  EXPECT_FALSE(preguntado);
}

TEST_F(Principal, PendingOrdersCountFollowsTheRules) {
  // One supplier, two sales of this shop with lines to order; one line already ordered.
  bd.Ejecutar("insert into PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) values (900, 'Prov', 'Prov')");
  auto venta = [&](qint64 id, qint64 empresa, int anulada) {
    bd.Ejecutar("insert into VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_ANULADA, VTA_OCULTO, VTA_ENCARGO_NO_SEGUIMIENTO) "
                "values (?, ?, 1, ?, 0, 0)", {id, empresa, anulada});
  };
  auto linea = [&](qint64 id, qint64 vta, int pedir) {
    bd.Ejecutar("insert into VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_PRV_ID, VPR_PEDIR) values (?, ?, 900, ?)", {id, vta, pedir});
  };
  venta(1, IdOptica, 0);
  venta(2, IdOptica, 1);   // cancelled
  venta(3, 999, 0);        // another shop
  linea(10, 1, 1);
  linea(11, 1, 1);
  linea(12, 1, 0);         // not to be ordered
  linea(13, 2, 1);
  linea(14, 3, 1);
  bd.Ejecutar("insert into CO_PED_LINEAS (PLI_ID, PLI_VPR_ID) values (1, 11)");
  EXPECT_EQ(TfrmPrincipal::ContarPedidosPendientes(IdOptica), 1);

  TRespondedorPrueba r;
  r.Respuestas({Respuesta::Si});
  int tablero = 0;
  principal->AbrirSeguimientoEncargos = [&] { ++tablero; };
  principal->actSalirExecute();
  // The whole list is compared, so this also proves that the question about leaving was not asked
  // after the yes.
  EXPECT_EQ(r.Textos(), QStringList{"Hay Pedidos pendientes de realizar, ¿ desea hacerlo ahora ?"});
  EXPECT_EQ(tablero, 1);
  EXPECT_FALSE(principal.isNull()) << "the program stays open";
}

TEST_F(Principal, LanguageWithoutDatabaseScriptChangesTheInterfaceOnly) {
  TRespondedorPrueba r;
  r.Respuestas({Respuesta::Si});
  // No script was written for "fr", so the restart question is the only one and the single yes
  // answers it.
  principal->CambiarIdioma("fr");
  EXPECT_EQ(TIniFile(ini).ReadString("Varios", "Idioma"), "fr");
  EXPECT_EQ(r.Textos(), QStringList{"Cambio realizado.\nPara ver los cambios debe reiniciar el programa, ¿ desea hacerlo ahora ?"});
  EXPECT_EQ(reinicios, 1);
}

TEST_F(Principal, TranslatingTheDatabaseRunsTheScriptTool) {
  CopiarHerramienta();
  Script("ca", "UPDATE AX_NIVELES_SEGURIDAD SET NIV_NIVEL = 'Administrador (ca)' WHERE ID = 5;\nCOMMIT;\n");
  bd.Conexion().close();  // an embedded file is used by one process at a time
  TRespondedorPrueba r;
  // Yes lets the database be translated, no declines the restart, hence reinicios stays 0 below.
  r.Respuestas({Respuesta::Si, Respuesta::No});
  principal->CambiarIdioma("ca");
  EXPECT_TRUE(r.Contiene("Se ha cambiado el idioma de la Base de Datos")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(reinicios, 0);
  EXPECT_TRUE(data->Cn().isOpen()) << "connection opened again after the tool";
  // The program's connection is closed before the test reopens its own, which then reads what the
  // tool committed.
  data->CerrarCn();
  ASSERT_TRUE(bd.Conexion().open());
  EXPECT_EQ(bd.Valor("select NIV_NIVEL from AX_NIVELES_SEGURIDAD where ID = 5").toString(), "Administrador (ca)");
  EXPECT_TRUE(QFile::exists(bd.Carpeta() + "Script.log"));
}

TEST_F(Principal, FailedScriptAndMissingScriptAreReported) {
  TRespondedorPrueba r;
  // The tool has not been copied yet, so this result depends only on the missing script. The exact
  // text comparison has to precede the second call, which adds more messages.
  EXPECT_FALSE(principal->TraduirBBDD("eu"));
  EXPECT_EQ(r.Textos(), QStringList{"No existe la definición de la Base de Datos para el idioma seleccionado"});
  CopiarHerramienta();
  bd.Conexion().close();
  // The table does not exist, so the tool does run but its statement fails, unlike the first case.
  Script("gl", "UPDATE TABLA_QUE_NO_EXISTE SET X = 1;\n");
  EXPECT_FALSE(principal->TraduirBBDD("gl"));
  EXPECT_TRUE(r.Contiene("No se ha podido cambiar el idioma de la Base de Datos"));
}

}  // namespace
