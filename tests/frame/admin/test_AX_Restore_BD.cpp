// The restore window on a real server on this machine: its refusals, waiting for another
// workstation to close, a corrupt backup that leaves the live database as it was, and a good
// one that brings its rows back, the program's two connections open again in every case.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "frame/admin/AX_Backup.h"
#include "frame/admin/AX_Restore.h"
#include "frame/data/Conexion.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/forms/Marco.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorFirebird.h"
#include "tests/support/SesionPrueba.h"

namespace {

// The three texts are compared whole with what the responder recorded, so one changed character in
// the window's messages fails the tests. A run that gets past the question records Pregunta first
// and ends with Fin or Error.
constexpr const char* Pregunta = "¿ Está seguro que desea restaurar esta Copia de Seguridad ?";
constexpr const char* Fin = "La restauración de la Copia de Seguridad ha finalizado";
constexpr const char* Error = "!!! ERROR !!! No se ha restaurado la Copia de Seguridad";

// A responder that does what another workstation does while a question is on screen.
class TRespondedorConAccion : public TRespondedorPrueba {
 public:
  // Called with the question's text before the answer is given. Left empty, the class behaves as
  // its base.
  std::function<void(const QString&)> AlPreguntar;
  Respuesta Responder(TipoMensaje tipo, const QString& texto) override {
    // The hook runs first, so whatever it changes is already in effect when the window receives
    // its answer. Messages of other types skip it.
    if (AlPreguntar && tipo == TipoMensaje::Confirmar) AlPreguntar(texto);
    return TRespondedorPrueba::Responder(tipo, texto);
  }
};

// The tests share one server, while each gets its own folder, database copy, connections and main
// window. Row 9001 tells which database is in place: the backup holds "Girona" and the live one
// "Cambiada", so reading "Girona" after a run means the backup was restored, and "Cambiada" means
// nothing was replaced.
class Restauracion : public ::testing::Test {
 protected:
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
    // Stops the test here if the suite's server did not start, before the pointer is used below.
    ASSERT_TRUE(servidor_ && servidor_->EnMarcha());
    carpeta_ = dir_.path() + '/';
    const QString ruta = carpeta_ + "Optica.fdb";
    ASSERT_TRUE(QFile::copy(TBaseDatosPrueba::RutaPlantilla(), ruta));
    // QFile::copy carries the permissions over, so a read-only template would otherwise give a
    // database that cannot be written.
    QFile(ruta).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The price-list file is a second copy of the same template, which makes it a real database
    // that can be connected to and queried.
    ASSERT_TRUE(QFile::copy(TBaseDatosPrueba::RutaPlantilla(), carpeta_ + "TARIFAS.DAT"));
    QFile(carpeta_ + "TARIFAS.DAT").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    admin_ = servidor_->Administrador(ruta);
    QString error;
    // The account every workstation connects with.
    ASSERT_TRUE(servidor_->PrepararPuesto(ruta, &puesto_, &error)) << error.toStdString();
    // Has to come before gbak runs below, since this is the value the backup must contain.
    Admin("INSERT INTO AX_PROVINCIAS (ID, PVN_PROVINCIA) VALUES (9001, 'Girona')");
    // The settings file and both password variables are in place before the data module is started
    // on this folder.
    TIniFile(carpeta_ + "Lentora.ini").WriteString("Conexion", "Database", admin_.database);
    qputenv("LENTORA_APP_PASSWORD", puesto_.password.toUtf8());
    qputenv("LENTORA_SYSDBA_PASSWORD", servidor_->Password().toUtf8());
    ReiniciarGlobales();
    // Set after the globals are reset, so the reset cannot undo it. At level 1 the window refuses
    // to open, as the last test shows.
    NivelSeguridad = 5;
    {
      // This responder lives only for the start-up, so its messages do not mix with those of the
      // responder each test creates.
      TRespondedorPrueba r;
      data_ = std::make_unique<TdmData>();
      data_->SetCarpetaPrograma(carpeta_);
      ASSERT_TRUE(data_->DataModuleCreate({"Lentora"})) << r.Textos().join("|").toStdString();
    }
    // The price-list module's connection, on its own file beside the database, as the program opens it.
    TParametrosConexion tarifas = puesto_.ConFicheroHermano("TARIFAS.DAT");
    // The name matters: the tests look this connection up as "CnTarifas" to see it closed during
    // the wait and open again afterwards.
    ASSERT_TRUE(AbrirConexion("CnTarifas", tarifas, &error)) << error.toStdString();

    // The backup of the database as it is now; the live row is changed afterwards.
    copia_ = carpeta_ + "Copias de seguridad/Copia buena.bak";
    ASSERT_TRUE(QDir().mkpath(carpeta_ + "Copias de seguridad"));
    QProcess gbak;
    // gbak takes its user and password from these variables, so neither appears among its
    // arguments. The rest of the environment is kept.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", "SYSDBA");
    env.insert("ISC_PASSWORD", servidor_->Password());
    gbak.setProcessEnvironment(env);
    // The arguments go as a list, so the spaces in the backup's path need no quoting.
    gbak.start("/usr/bin/gbak", {"-b", admin_.database, copia_});
    ASSERT_TRUE(gbak.waitForFinished(120000));
    ASSERT_EQ(gbak.exitCode(), 0) << gbak.readAllStandardError().toStdString();
    QSqlQuery q(data_->Cn());
    // Done only after gbak has finished. Any earlier, the backup could hold "Cambiada" too and a
    // restore could not be told from no restore.
    ASSERT_TRUE(q.exec("UPDATE AX_PROVINCIAS SET PVN_PROVINCIA = 'Cambiada' WHERE ID = 9001"));

    principal_ = std::make_unique<QMainWindow>();
    // The main window owns the area, so this raw pointer is valid only until principal_ is reset.
    area_ = new QMdiArea(principal_.get());
    principal_->setCentralWidget(area_);
    EstablecerVentanaPrincipal(principal_.get(), area_);
    AreaMDIFichas() = [a = area_] { return a; };
  }
  void TearDown() override {
    // Both references to the window and its area are cleared before the window is destroyed, so
    // nothing is left pointing at a deleted area.
    EstablecerVentanaPrincipal(nullptr, nullptr);
    AreaMDIFichas() = nullptr;
    principal_.reset();
    // No event loop runs between tests, so objects waiting in deleteLater are deleted only when
    // these events are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The list is shared by the whole process and one test replaces it, so it is put back here
    // even when that test fails midway.
    HerramientasBD::CarpetasInstalacion() = {"/opt/firebird/bin", "/usr/bin"};
    for (const char* n : {"CnTarifas", "otra"}) {
      // The false argument stops Qt from opening the connection just to close it. Most tests never
      // open "otra", and for them both calls have nothing to do.
      QSqlDatabase::database(n, false).close();
      QSqlDatabase::removeDatabase(n);
    }
    data_.reset();
    qunsetenv("LENTORA_SYSDBA_PASSWORD");
    qunsetenv("LENTORA_APP_PASSWORD");
  }
  // Runs one statement as administrator on a connection of its own. The inner block ends the query
  // before removeDatabase, because Qt warns and breaks queries that still use a removed
  // connection.
  void Admin(const QString& sql) {
    const QString nombre = "admin_restauracion";
    {
      QString error;
      ASSERT_TRUE(AbrirConexion(nombre, admin_, &error)) << error.toStdString();
      QSqlQuery q(QSqlDatabase::database(nombre, false));
      ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    QSqlDatabase::database(nombre, false).close();
    QSqlDatabase::removeDatabase(nombre);
  }
  // Finds the restore window by type among the area's subwindows. Null means it was never opened
  // or has already been destroyed, and the tests rely on both meanings.
  TfrmAX_Restore* Ventana() {
    for (QMdiSubWindow* s : area_->subWindowList())
      if (auto* f = qobject_cast<TfrmAX_Restore*>(s->widget())) return f;
    return nullptr;
  }
  // Opens the window, types the file and presses "Restaurar Copia".
  void Restaurar(const QString& archivo) {
    // The questions are answered by the test's responder, so the whole restore runs inside the
    // click and its result can be checked as soon as this returns.
    TfrmAX_Restore::Abrir();
    TfrmAX_Restore* f = Ventana();
    ASSERT_NE(f, nullptr);
    f->txtArchivo->setFocus();
    QTest::keyClicks(f->txtArchivo, archivo);
    QTest::mouseClick(f->btnCopia, Qt::LeftButton);
    // Completes the window's pending deletion, so that Ventana() returns null after a successful
    // restore.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // What the program reads now, on its own (reopened) connection.
  QString Provincia() {
    // A failed query or a missing row gives "<error>", which matches none of the expected names
    // and so shows up in the comparison.
    EXPECT_TRUE(data_->Cn().isOpen());
    QSqlQuery q(data_->Cn());
    return q.exec("SELECT PVN_PROVINCIA FROM AX_PROVINCIAS WHERE ID = 9001") && q.next() ? q.value(0).toString()
                                                                                           : QString("<error>");
  }
  void ConexionesAbiertas() {
    EXPECT_TRUE(data_->Cn().isOpen());
    QSqlDatabase t = QSqlDatabase::database("CnTarifas", false);
    EXPECT_TRUE(t.isOpen());
    QSqlQuery q(t);
    // An open flag alone could be out of date, so a query is sent as well. RDB$DATABASE exists in
    // every Firebird database and the count gives one row, whatever the file holds.
    EXPECT_TRUE(q.exec("SELECT COUNT(*) FROM RDB$DATABASE") && q.next());
  }
  void SinRestos() {
    // The final dot in the filter leaves out Optica.fdb itself and catches names that continue
    // after it, such as "Optica.fdb.x". Hidden files count too.
    const QStringList restos = QDir(carpeta_).entryList(QDir::Files | QDir::Hidden).filter("Optica.fdb.");
    EXPECT_TRUE(restos.isEmpty()) << restos.join("|").toStdString();
  }

  static TServidorFirebird* servidor_;
  QTemporaryDir dir_;
  QString carpeta_, copia_;
  // admin_ prepares the database and the backup; puesto_ is the ordinary account that the
  // price-list connection and the simulated second workstation use.
  TParametrosConexion admin_, puesto_;
  std::unique_ptr<TdmData> data_;
  std::unique_ptr<QMainWindow> principal_;
  QMdiArea* area_ = nullptr;
};
TServidorFirebird* Restauracion::servidor_ = nullptr;

TEST_F(Restauracion, UnaCopiaBuenaDevuelveSusFilasYElProgramaSigue) {
  TRespondedorPrueba r;
  r.Respuestas({Respuesta::Si});
  Restaurar(copia_);
  EXPECT_EQ(r.Textos(), (QStringList{Pregunta, Fin}));
  EXPECT_EQ(Provincia(), "Girona");
  ConexionesAbiertas();
  EXPECT_EQ(Ventana(), nullptr) << "the window is released";
  SinRestos();
  // Other workstations reach it again.
  const TParametrosConexion app = puesto_;
  QString error;
  // A new connection with the workstation account succeeds only if the restored database accepts
  // users again. The value written through it is then read on the program's own connection, which
  // shows that both are on the same database.
  ASSERT_TRUE(AbrirConexion("otra", app, &error)) << error.toStdString();
  QSqlQuery q(QSqlDatabase::database("otra", false));
  ASSERT_TRUE(q.exec("UPDATE AX_PROVINCIAS SET PVN_PROVINCIA = 'Nueva' WHERE ID = 9001"));
  EXPECT_EQ(Provincia(), "Nueva");
}

TEST_F(Restauracion, UnaCopiaCorruptaNoTocaLaBaseDeDatos) {
  QFile corrupta(carpeta_ + "corrupta.bak");
  ASSERT_TRUE(corrupta.open(QIODevice::WriteOnly));
  QFile buena(copia_);
  ASSERT_TRUE(buena.open(QIODevice::ReadOnly));
  // At most the first 20000 bytes are kept, so the file begins as a genuine backup and fails only
  // once its content runs out.
  corrupta.write(buena.read(20000));  // a backup cut short
  corrupta.close();
  TRespondedorPrueba r;
  r.Respuestas({Respuesta::Si});
  Restaurar(corrupta.fileName());
  EXPECT_EQ(r.Textos(), (QStringList{Pregunta, Error}));
  EXPECT_EQ(Provincia(), "Cambiada");
  ConexionesAbiertas();
  QSqlQuery q(data_->Cn());
  // Reading the old row is not enough: the write shows that the database was not left closed to
  // changes after the failed attempt.
  EXPECT_TRUE(q.exec("UPDATE AX_PROVINCIAS SET PVN_PROVINCIA = 'Sigue' WHERE ID = 9001"));
  EXPECT_EQ(Provincia(), "Sigue");
  SinRestos();
}

TEST_F(Restauracion, SiNoSePuedeCerrarElPasoALasEstacionesNoSeReemplazaNada) {
  // gfix refuses the shutdown (as it does while a workstation is attached).
  QFile gfix(carpeta_ + "gfix");
  ASSERT_TRUE(gfix.open(QIODevice::WriteOnly));
  // The script just exits with 1. It lies in the program's folder, and the expected error depends
  // on it being run in place of the installed gfix.
  gfix.write("#!/bin/sh\nexit 1\n");
  // Closed before it is run, since Linux refuses to execute a file that is still open for writing.
  gfix.close();
  gfix.setPermissions(gfix.permissions() | QFileDevice::ExeOwner);
  TRespondedorPrueba r;
  r.Respuestas({Respuesta::Si});
  Restaurar(copia_);
  EXPECT_EQ(r.Textos(), (QStringList{Pregunta, Error}));
  EXPECT_EQ(Provincia(), "Cambiada");
  ConexionesAbiertas();
  SinRestos();
}

TEST_F(Restauracion, OtraSesionHaceEsperarHastaQueSeCierra) {
  const TParametrosConexion app = puesto_;
  QString error;
  ASSERT_TRUE(AbrirConexion("otra", app, &error)) << error.toStdString();
  TRespondedorConAccion r;
  int avisos = 0;
  r.AlPreguntar = [&](const QString& texto) {
    // The first question asks for confirmation and does not start like this, so it is not counted.
    if (!texto.startsWith("Hay otra sesión del programa abierta")) return;
    // Meanwhile the program's own connections are closed.
    EXPECT_FALSE(data_->Cn().isOpen());
    EXPECT_FALSE(QSqlDatabase::database("CnTarifas", false).isOpen());
    // At the first notice "otra" stays open, so the window has to ask again. At the second it
    // closes before the answer is returned, and the next check finds nobody connected.
    if (++avisos == 2) QSqlDatabase::database("otra", false).close();  // the workstation closes
  };
  // One answer for the confirmation and one for each of the two notices.
  r.Respuestas({Respuesta::Si, Respuesta::Si, Respuesta::Si});
  Restaurar(copia_);
  EXPECT_EQ(avisos, 2);
  EXPECT_EQ(r.Textos().last(), Fin) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Provincia(), "Girona");
  ConexionesAbiertas();
}

TEST_F(Restauracion, QuienSeCansaDeEsperarLaDejaComoEstaba) {
  const TParametrosConexion app = puesto_;
  QString error;
  ASSERT_TRUE(AbrirConexion("otra", app, &error)) << error.toStdString();
  TRespondedorPrueba r;
  // Yes to the restore, then no to waiting. With the final error that makes the three texts
  // expected below.
  r.Respuestas({Respuesta::Si, Respuesta::No});
  Restaurar(copia_);
  ASSERT_EQ(r.Textos().size(), 3) << r.Textos().join("|").toStdString();
  EXPECT_TRUE(r.Textos()[1].startsWith("Hay otra sesión del programa abierta\nDebe cerrarlo en todos los Ordenadores"))
      << r.Textos()[1].toStdString();
  EXPECT_EQ(r.Textos()[2], Error);
  EXPECT_EQ(Provincia(), "Cambiada");
  // The program's connections were closed for the wait, so giving up must open them again even
  // though "otra" is still connected.
  ConexionesAbiertas();
}

// The cases run in order and share state: the third stops the process the second started, and the
// fourth removes the window the third opened. Moving one means moving its clean-up too.
TEST_F(Restauracion, SusComprobacionesLaRechazanSinTocarNada) {
  QProcess replicador;
  const struct {
    const char* caso;
    std::function<void()> preparar;
    QString archivo;
    std::vector<Respuesta> respuestas;
    QStringList textos;
  } casos[] = {
      {"sin archivo", [] {}, carpeta_ + "no-existe.bak", {},
       {"Por favor, seleccione un Archivo de Copia de Seguridad a restaurar"}},
      {"replicación en marcha",
       [&] {
         // A copy of sleep under this name gives a running process called Replicador in the
         // program's folder. Its 60 seconds outlast the case, and the next one kills it.
         QFile::copy("/bin/sleep", carpeta_ + "Replicador");
         replicador.start(carpeta_ + "Replicador", {"60"});
         replicador.waitForStarted();
       },
       copia_, {}, {"Debe detener la Aplicación de Replicación entre Ópticas antes de restaurar"}},
      {"otra ventana abierta",
       [&] {
         replicador.kill();
         replicador.waitForFinished();
         area_->addSubWindow(new QWidget)->show();
       },
       copia_, {},
       {"Por favor, cierre todas las ventas y asegúrese de que no hay\nmas usuarios trabajando con la aplicación antes "
        "de\niniciar el proceso de restauración"}},
      {"el usuario no confirma", [&] { qDeleteAll(area_->subWindowList()); }, copia_, {Respuesta::No}, {Pregunta}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    c.preparar();
    TRespondedorPrueba r;
    // Cases refused before the confirmation have no answers to give; only the last one reaches the
    // question.
    for (Respuesta x : c.respuestas) r.Respuestas({x});
    Restaurar(c.archivo);
    EXPECT_EQ(r.Textos(), c.textos);
    EXPECT_NE(Ventana(), nullptr) << "the window stays for another try";
    EXPECT_EQ(Provincia(), "Cambiada");
    ConexionesAbiertas();
    // The refused window is still open, so it is closed and deleted here; otherwise the next case
    // would start with it in the area.
    if (TfrmAX_Restore* f = Ventana()) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(Restauracion, FueraDelServidorNoSeAbre) {
  // This folder is never created, so no database tools can be found in it. The refusal comes on
  // opening, before any window exists.
  HerramientasBD::CarpetasInstalacion() = {carpeta_ + "vacia"};
  TRespondedorPrueba r;
  TfrmAX_Restore::Abrir();
  EXPECT_EQ(r.Textos(), QStringList{"Esta operación solo se puede realizar desde el Servidor"});
  EXPECT_EQ(Ventana(), nullptr);
}

// Covers the database opened inside the process, with no server. There is no MDI area either, so
// the window is looked for among the top-level widgets.
TEST(RestauracionEmbebida, UnaCopiaBuenaDevuelveSusFilasConLaBaseDeDatosEnEsteProceso) {
  TSesionPrueba s;
  ASSERT_TRUE(s.bd.Valida());
  s.bd.Ejecutar("INSERT INTO AX_PROVINCIAS (ID, PVN_PROVINCIA) VALUES (9001, 'Girona')");
  ASSERT_TRUE(s.Iniciar());
  // The tools open the file in processes of their own: the test's connection lets it go.
  s.bd.Conexion().close();
  const QString copia = s.bd.Carpeta() + "copia.bak";
  QProcess gbak;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ISC_USER", "SYSDBA");
  gbak.setProcessEnvironment(env);
  // The program's connection is released too before gbak opens the file, and is opened again once
  // the backup is complete.
  dmData->CerrarCn();
  gbak.start("/usr/bin/gbak", {"-b", s.bd.Ruta(), copia});
  ASSERT_TRUE(gbak.waitForFinished(120000));
  ASSERT_EQ(gbak.exitCode(), 0) << gbak.readAllStandardError().toStdString();
  QString error;
  ASSERT_TRUE(dmData->AbrirCn(&error)) << error.toStdString();
  QSqlQuery q(dmData->Cn());
  ASSERT_TRUE(q.exec("UPDATE AX_PROVINCIAS SET PVN_PROVINCIA = 'Cambiada' WHERE ID = 9001"));
  // Releases the statement, so that no active query remains on the connection when the restore has
  // to close it.
  q.finish();
  AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  NivelSeguridad = 5;

  TRespondedorPrueba r;
  r.Respuestas({Respuesta::Si});
  TfrmAX_Restore::Abrir();
  TfrmAX_Restore* f = nullptr;
  // Only a visible window counts, which passes over one that is closed but not yet deleted.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* v = qobject_cast<TfrmAX_Restore*>(w); v && v->isVisible()) f = v;
  ASSERT_NE(f, nullptr) << r.Textos().join("|").toStdString();
  f->txtArchivo->setFocus();
  QTest::keyClicks(f->txtArchivo, copia);
  QTest::mouseClick(f->btnCopia, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(r.Textos(), (QStringList{Pregunta, Fin}));
  ASSERT_TRUE(dmData->Cn().isOpen());
  // The query is created after the restore, on the reopened connection.
  QSqlQuery l(dmData->Cn());
  ASSERT_TRUE(l.exec("SELECT PVN_PROVINCIA FROM AX_PROVINCIAS WHERE ID = 9001") && l.next());
  EXPECT_EQ(l.value(0).toString(), "Girona");
  AreaMDIFichas() = nullptr;
}

TEST(RestauracionEmbebida, SinElDerechoDeRestaurarNoSeAbre) {
  TSesionPrueba s;
  ASSERT_TRUE(s.Iniciar());
  AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  NivelSeguridad = 1;
  TRespondedorPrueba r;
  TfrmAX_Restore::Abrir();
  EXPECT_EQ(r.Textos(), QStringList{"No tiene Derechos para acceder a esta Opción"});
  // Hidden windows count here as well: a refusal must not leave even an unshown one behind.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TfrmAX_Restore*>(w), nullptr);
  AreaMDIFichas() = nullptr;
  // The level is global to the process, so it is raised again for whatever test runs next.
  NivelSeguridad = 5;
}

}  // namespace
