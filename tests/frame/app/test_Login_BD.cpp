// The login dialog and the login procedures: attempts, levels, shop rules, session log.
#include <gtest/gtest.h>

#include <QScopeGuard>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QMenuBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include "frame/app/Empleado_Validar.h"
#include "frame/data/Aperturas.h"
#include "frame/app/Principal.h"
#include "dataset/ClientDataSet.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "platform/Procesos.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"

namespace {

constexpr qint64 OpticaPrincipal = 101;
// This shop is not in the database until SetUp inserts it, with EMP_RUB_ID 2 and EMP_TAR_ID 7; the
// shop tests read those two numbers back from the session.
constexpr qint64 OtraOptica = 201;

// One filling of the dialog. A two-value initialiser such as {"ana", "mala"} leaves the shop at
// the head shop, so a test names the shop only where the choice matters.
struct Intento {
  QString login;
  QString password;
  qint64 optica = OpticaPrincipal;
};

// Each test runs against its own database, with the data module and the main window created on top
// of it. The login dialog blocks inside Validar(), so a test first hands its answer to the
// responder with AlDialogo and only then starts the login. Results are read in three places: the
// session globals, the messages the responder collected and the rows of LO_SESIONES.
class Login : public ::testing::Test {
 protected:
  // The globals belong to the process and would carry one test's session into the next, so they
  // are reset before anything else. The ini file and the second shop are written before the data
  // module starts. The responder here lives only as long as SetUp, so a message during the start
  // does not mix with those a test checks on its own responder.
  void SetUp() override {
    ReiniciarGlobales();
    UltimoUsuario.clear();
    ASSERT_TRUE(bd.Valida());
    ini = bd.EscribirIni();
    bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, ID_EMPRESA, EMP_RUB_ID, EMP_NOMBRE_COMERCIAL, EMP_TAR_ID, EMP_OCULTO) "
                "VALUES (?, ?, 2, 'Sucursal', 7, 0)", {OtraOptica, OtraOptica});
    data = std::make_unique<TdmData>();
    data->SetCarpetaPrograma(bd.Carpeta());
    TRespondedorPrueba r;
    ASSERT_TRUE(data->DataModuleCreate({"Lentora"}));
    principal = new TfrmPrincipal();
  }
  // Ending the program can already have destroyed the window; the QPointer is null then and the
  // delete does nothing.
  void TearDown() override { delete principal.data(); }

  // Puts an employee straight into the table, with the login doubling as the name and the password
  // stored only as its hash. By default the employee belongs to the head shop, may not change
  // shop, is not tied to the computer's shop and is not hidden. The caller chooses the id and must
  // not repeat one within a test.
  void Empleado(qint64 id, const QString& login, const QString& password, int nivel, qint64 optica = OpticaPrincipal,
                int cambiar = 0, int fisica = 0, int oculto = 0) {
    bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_LOGIN, EPL_PASSWORD, EPL_NIV_ID, "
                "EPL_CAMBIAR_OPTICA, EPL_SOLO_LOGIN_OPTICA_FISICA, EPL_OCULTO) VALUES (?, ?, ?, 'Prueba', ?, ?, ?, ?, ?, ?)",
                {id, optica, login, login, HashContrasena(password), nivel, cambiar, fisica, oculto});
  }

  // Types the attempts one after the other into the dialog while it stays open; the dialog's
  // result when it closed, "cancel" (Escape) when it is still open afterwards.
  static std::function<int(QDialog*)> Teclear(std::vector<Intento> intentos, QString* propuesto = nullptr,
                                              int* intentosAlAbrir = nullptr) {
    // The attempts are captured by value because the function runs later, when the caller's list
    // is gone. The two output pointers are kept as they are, so their targets must outlive the
    // call to Validar(). Both are filled before anything is typed and so show the dialog as it
    // opened.
    return [intentos, propuesto, intentosAlAbrir](QDialog* d) {
      auto* v = qobject_cast<TfrmEmpleadoValidar*>(d);
      EXPECT_NE(v, nullptr);
      if (!v) return int(QDialog::Rejected);
      EXPECT_TRUE(TfrmEmpleadoValidar::Abierto());
      if (propuesto) *propuesto = v->txtLogin->text();
      if (intentosAlAbrir) *intentosAlAbrir = v->Intentos;
      bool cerrado = false;
      QObject::connect(v, &QDialog::finished, [&cerrado] { cerrado = true; });
      for (const Intento& i : intentos) {
        // Attempts left over after the dialog closes are never typed. A test can therefore end its
        // list with a right login to prove that the dialog had really closed by then.
        if (cerrado) break;
        v->txtLogin->setText(i.login);
        v->txtPassword->setText(i.password);
        // The box is set by shop id, not by position; an id that is not offered gives -1 and
        // leaves no shop selected.
        v->cmbOptica->setCurrentIndex(v->cmbOptica->findData(i.optica));
        v->btnValidar->click();
        // A refused attempt must empty the password box; this is checked only while the dialog
        // remains open.
        if (!cerrado) { EXPECT_TRUE(v->txtPassword->text().isEmpty()); }
      }
      // An empty list types nothing and ends here as a cancel, which is how tests read the
      // proposed login without logging in.
      return cerrado ? v->result() : int(QDialog::Rejected);
    };
  }

  // Counts log rows by their two flags: (1, 0) is a successful login, (0, 1) a failed one.
  int Sesiones(int exito, int fallo) {
    return bd.Valor("SELECT COUNT(*) FROM LO_SESIONES WHERE LSE_EXITO = ? AND LSE_FALLO = ?", {exito, fallo}).toInt();
  }

  TBaseDatosPrueba bd;
  QString ini;
  std::unique_ptr<TdmData> data;
  QPointer<TfrmPrincipal> principal;
};

const QString Incorrecto = QStringLiteral("Nombre de Usuario o Contraseña incorrectos");
// Expected after the second miss, since the third one closes the dialog. The third adds no message
// of its own, so three misses leave two texts.
const QString UltimoAviso = Incorrecto + QStringLiteral("\r\nSi no los introduce correctamente el próximo intento, saldrá del programa.");

TEST_F(Login, CorrectLoginFillsTheSessionTitleAndLog) {
  TRespondedorPrueba r;
  QString propuesto;
  r.AlDialogo(Teclear({{"admin", "admin", OpticaPrincipal}}, &propuesto));
  ASSERT_TRUE(TfrmEmpleadoValidar::Validar());
  EXPECT_EQ(propuesto, "Administrador");  // nothing logged on this computer yet
  EXPECT_TRUE(r.Textos().isEmpty());
  EXPECT_FALSE(TfrmEmpleadoValidar::Abierto());
  EXPECT_EQ(NivelSeguridad, 5);
  EXPECT_GT(IdEmpleado, 0);
  EXPECT_FALSE(NombreEmpleado.isEmpty());
  EXPECT_EQ(IdOptica, OpticaPrincipal);
  EXPECT_EQ(UltimoUsuario, "admin");
  EXPECT_TRUE(principal->windowTitle().endsWith(" - " + NombreOptica + " (" + NombreEmpleado + ")"));
  EXPECT_EQ(Sesiones(1, 0), 1);
  EXPECT_EQ(bd.Valor("SELECT LSE_ESTACION FROM LO_SESIONES").toString(), Plataforma::NombreEquipo().left(50));

  // A new program start proposes the login last used on this computer.
  UltimoUsuario.clear();
  // With the global cleared, the proposal has to come from what the earlier login left behind, not
  // from memory.
  r.AlDialogo(Teclear({}, &propuesto));
  EXPECT_FALSE(TfrmEmpleadoValidar::Validar());
  EXPECT_EQ(propuesto, "admin");
}

TEST_F(Login, ThreeWrongAttemptsEndTheLoginAndRecordOneFailure) {
  Empleado(301, "ana", "clave-ana", 3);
  TRespondedorPrueba r;
  // A wrong password and an unknown login look the same.
  r.AlDialogo(Teclear({{"ana", "mala"}, {"nadie", "clave-ana"}, {"ana", "otra"}, {"ana", "clave-ana"}}));
  // "mala" brings the first message, the unknown login the last warning, and "otra" closes the
  // dialog. The fourth, correct attempt would make this true if the dialog were still open.
  EXPECT_FALSE(TfrmEmpleadoValidar::Validar());
  EXPECT_EQ(r.Textos(), (QStringList{Incorrecto, UltimoAviso}));
  EXPECT_EQ(Sesiones(0, 1), 3);  // every failed attempt, the first as much as the third
  EXPECT_EQ(Sesiones(1, 0), 0);
  // Two rows and not three: the attempt as "nadie" is logged too, but there is no employee to
  // attach it to.
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM LO_SESIONES WHERE LSE_EPL_ID = 301").toInt(), 2);
  EXPECT_EQ(NivelSeguridad, 0);  // nothing of the session is set
  EXPECT_EQ(IdEmpleado, 0);
  // A failed login is never proposed as the computer's last login.
  UltimoUsuario.clear();
  QString propuesto;
  r.AlDialogo(Teclear({}, &propuesto));
  TfrmEmpleadoValidar::Validar();
  EXPECT_EQ(propuesto, "Administrador");
}

TEST_F(Login, AFailedFirstAttemptIsInTheLog) {
  Empleado(302, "luis", "clave-luis", 3);
  TRespondedorPrueba r;
  r.AlDialogo(Teclear({{"luis", "mala"}}));
  EXPECT_FALSE(TfrmEmpleadoValidar::Validar());
  EXPECT_EQ(r.Textos(), QStringList{Incorrecto});
  // One row for the wrong password; cancelling the dialog afterwards adds none.
  EXPECT_EQ(Sesiones(0, 1), 1);
  EXPECT_EQ(bd.Valor("SELECT LSE_EPL_ID FROM LO_SESIONES").toLongLong(), 302);
  EXPECT_EQ(bd.Valor("SELECT LSE_LOGIN FROM LO_SESIONES").toString(), "luis");
}

TEST_F(Login, AComputerNameLongerThanTheLogColumnLogsIn) {
  // The ten characters replaced are as many as those put in, so the name stays at 60. Its first
  // 50, "MOSTRADOR-" and forty E's, are what the log must hold.
  const QString equipo = QString(60, u'E').replace(0, 10, QStringLiteral("MOSTRADOR-"));
  const auto antes = TfrmEmpleadoValidar::NombreEquipo;
  TfrmEmpleadoValidar::NombreEquipo = [equipo] { return equipo; };
  // The name source is static and shared by all tests; the guard puts it back even when an ASSERT
  // leaves the test early.
  const auto restaurar = qScopeGuard([antes] { TfrmEmpleadoValidar::NombreEquipo = antes; });
  TRespondedorPrueba r;
  r.AlDialogo(Teclear({{"admin", "admin"}}));
  ASSERT_TRUE(TfrmEmpleadoValidar::Validar());
  EXPECT_TRUE(r.Textos().isEmpty());
  EXPECT_EQ(bd.Valor("SELECT LSE_ESTACION FROM LO_SESIONES").toString(), equipo.left(50));
  // The computer is found again under its cut name.
  UltimoUsuario.clear();
  QString propuesto;
  r.AlDialogo(Teclear({}, &propuesto));
  TfrmEmpleadoValidar::Validar();
  EXPECT_EQ(propuesto, "admin");
}

TEST_F(Login, ASettingWrittenAfterTheStartIsWhatTheLoginReads) {
  // The clock-in offer follows CFG_EMP_SUGERIR_FICHAR, switched on once the program runs.
  ASSERT_TRUE(data->Config().Escribir("CFG_EMP_SUGERIR_FICHAR", 1, nullptr));
  QStringList ofrecidos;
  // Declared after the list, so it is destroyed first: the hook that writes into the list is gone
  // before the list is.
  const auto restaurar = qScopeGuard([] {
    Servicios().Marco.FicharEmpleado = nullptr;
    Servicios().Marco.TipoUltimoFichaje = nullptr;
  });
  // Answers 3 as the last clocking for any employee and day, which leads the login to offer the
  // entry.
  Servicios().Marco.TipoUltimoFichaje = [](qint64, const QDate&) { return 3; };
  Servicios().Marco.FicharEmpleado = [&](qint64, int, const QString& texto) { ofrecidos << texto; };
  Empleado(303, "eva", "clave-eva", 3);
  TRespondedorPrueba r;
  r.AlDialogo(Teclear({{"eva", "clave-eva"}}));
  ASSERT_TRUE(TfrmEmpleadoValidar::Validar());
  EXPECT_EQ(ofrecidos, QStringList{"¿Desea fichar la entrada ahora?"});
  EXPECT_EQ(data->tbConfig->FieldByName("CFG_EMP_SUGERIR_FICHAR")->AsInteger(), 1);
}

TEST_F(Login, TheRowLogNamesTheLoggedEmployee) {
  Empleado(304, "rosa", "clave-rosa", 4);
  TRespondedorPrueba r;
  r.AlDialogo(Teclear({{"rosa", "clave-rosa"}}));
  ASSERT_TRUE(TfrmEmpleadoValidar::Validar());
  // What the program writes on its connection after the login.
  QSqlQuery q(data->Cn());
  ASSERT_TRUE(q.exec("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_LOGIN, EPL_NIV_ID, EPL_OCULTO) "
                     "VALUES (905, 101, 'Nuevo', 'nuevo', 2, 0)")) << q.lastError().text().toStdString();
  ASSERT_TRUE(q.exec("UPDATE AX_EMPLEADOS SET EPL_NOMBRE = 'Otro' WHERE ID = 905"));
  ASSERT_TRUE(q.exec("UPDATE AX_EMPLEADOS SET EPL_OCULTO = 1 WHERE ID = 905"));
  ASSERT_TRUE(q.exec("DELETE FROM AX_EMPLEADOS WHERE ID = 905"));
  // Finishes the statement on the program's connection before the log is read through the test's
  // own.
  q.finish();
  // Ordered by log id, so the rows come in the order of the four statements.
  QSqlQuery log = bd.Ejecutar("SELECT LLO_LTA_ID, LLO_TIPUS, LLO_EPL_ID FROM LO_LOG WHERE LLO_FILA_ID = 905 ORDER BY LLO_ID");
  QStringList filas;
  while (log.next())
    filas << QStringLiteral("%1 %2 %3").arg(log.value(0).toInt()).arg(log.value(1).toString().trimmed()).arg(log.value(2).toLongLong());
  // Each entry is table, operation and employee. The update that sets EPL_OCULTO to 1 is logged as
  // H, while the plain change of name is U.
  EXPECT_EQ(filas, (QStringList{"5 I 304", "5 U 304", "5 H 304", "5 D 304"}));
  EXPECT_EQ(bd.Valor("SELECT LTA_DESCRIPCIO FROM LO_TAULES WHERE LTA_ID = 12").toString(), "Clientes");
}

TEST_F(Login, TwoWrongAttemptsThenRightOneLogsInAndTheNextDialogCountsFromZero) {
  TRespondedorPrueba r;
  r.AlDialogo(Teclear({{"admin", "x"}, {"admin", "y"}, {"admin", "admin"}}));
  ASSERT_TRUE(TfrmEmpleadoValidar::Validar());
  EXPECT_EQ(r.Textos(), (QStringList{Incorrecto, UltimoAviso}));
  EXPECT_EQ(Sesiones(0, 1), 2);  // a failed first attempt is in the log
  int intentos = -1;
  r.AlDialogo(Teclear({{"admin", "x"}, {"admin", "admin"}}, nullptr, &intentos));
  EXPECT_TRUE(TfrmEmpleadoValidar::Validar());
  // Zero at opening, although the previous dialog had counted two misses. Had they carried over,
  // the "x" typed here would have been the third and would have closed the dialog before the right
  // password.
  EXPECT_EQ(intentos, 0);
}

TEST_F(Login, LevelOneIsRefusedAtOnce) {
  Empleado(302, "sinacceso", "pw", 1);
  TRespondedorPrueba r;
  // The password is right, so only the level refuses. The admin attempt behind it would succeed if
  // the dialog stayed open, and Validar() would then return true.
  r.AlDialogo(Teclear({{"sinacceso", "pw"}, {"admin", "admin"}}));
  EXPECT_FALSE(TfrmEmpleadoValidar::Validar());
  EXPECT_EQ(r.Textos(), QStringList{"Usted no tiene acceso a la Aplicación"});
  EXPECT_EQ(r.Mensajes().front().tipo, TipoMensaje::Error);
  EXPECT_EQ(NivelSeguridad, 0);
}

TEST_F(Login, ShopRuleOfTheEmployee) {
  // The computer's shop is the head shop of the database's site (101).
  struct Caso {
    const char* login;
    qint64 suOptica;
    // With cambiar set any shop is allowed, even when fisica is set too (todas_b: own 101, chosen
    // 201, level 2). Without it, fisica allows only the computer's shop, whatever the employee's
    // own is. With neither, the chosen shop must be the employee's own.
    int cambiar, fisica, oculto;
    qint64 elegida;
    // The level the procedure must return: 0 when the employee is not accepted at all, 1 when the
    // shop is refused, otherwise the employee's own level.
    int nivel;
  } casos[] = {
      {"propia_si", OpticaPrincipal, 0, 0, 0, OpticaPrincipal, 2},
      {"propia_no", OtraOptica, 0, 0, 0, OpticaPrincipal, 1},
      {"propia_otra", OtraOptica, 0, 0, 0, OtraOptica, 4},
      {"fisica_si", OtraOptica, 0, 1, 0, OpticaPrincipal, 3},
      {"fisica_no", OpticaPrincipal, 0, 1, 0, OtraOptica, 1},
      {"todas_a", OtraOptica, 1, 0, 0, OpticaPrincipal, 4},
      {"todas_b", OpticaPrincipal, 1, 1, 0, OtraOptica, 2},
      {"oculto", OpticaPrincipal, 0, 0, 1, OpticaPrincipal, 0},
  };
  qint64 id = 400;
  for (const Caso& c : casos) {
    // Refused cases get an employee of level 3, so the 0 or 1 that comes back cannot be the
    // employee's own level.
    const int nivelEmpleado = c.nivel > 1 ? c.nivel : 3;
    Empleado(++id, c.login, "pw", nivelEmpleado, c.suOptica, c.cambiar, c.fisica, c.oculto);
    const QString hash = HashVerificado(c.login, "pw");
    QSqlQuery q = bd.Ejecutar("SELECT EPL_ID, EPL_NIV_ID FROM EPS_Validar('equipo', ?, ?, ?, 0)", {c.login, hash, c.elegida});
    ASSERT_TRUE(q.next()) << c.login;
    EXPECT_EQ(q.value(1).toInt(), c.nivel) << c.login;
    // The id is returned only with a usable level; for 0 and 1 it must be 0.
    EXPECT_EQ(q.value(0).toLongLong(), c.nivel > 1 ? id : 0) << c.login;
  }
  // Through the dialog a refused shop is the no-access message.
  TRespondedorPrueba r;
  // The dialog logs in with the employees the loop has just inserted.
  r.AlDialogo(Teclear({{"propia_no", "pw", OpticaPrincipal}}));
  EXPECT_FALSE(TfrmEmpleadoValidar::Validar());
  EXPECT_EQ(r.Textos(), QStringList{"Usted no tiene acceso a la Aplicación"});
  // Another allowed shop follows the choice.
  r.AlDialogo(Teclear({{"propia_otra", "pw", OtraOptica}}));
  ASSERT_TRUE(TfrmEmpleadoValidar::Validar());
  EXPECT_EQ(IdOptica, OtraOptica);
  EXPECT_EQ(NombreOptica, "Sucursal");
  // This and the next value come from the row of the chosen shop that SetUp inserted.
  EXPECT_EQ(IdRubOptica, 2);
  EXPECT_EQ(IdTarifaOptica, 7);
  EXPECT_EQ(NivelSeguridad, 4);
}

TEST_F(Login, TheProcedureNeverAcceptsWithoutTheMatchingHash) {
  Empleado(501, "eva", "pw-eva", 3);
  Empleado(502, "luis", "pw-luis", 3);
  const QString hashLuis = HashVerificado("luis", "pw-luis");
  ASSERT_FALSE(hashLuis.isEmpty());
  EXPECT_TRUE(HashVerificado("eva", "pw-luis").isEmpty());
  EXPECT_TRUE(HashVerificado("nadie", "pw-luis").isEmpty());
  // An empty value, the clear password and another employee's valid hash: each must still return a
  // row, with level 0.
  for (const QVariant& passwd : {QVariant(QString()), QVariant("pw-eva"), QVariant(hashLuis)}) {
    QSqlQuery q = bd.Ejecutar("SELECT EPL_NIV_ID FROM EPS_Validar('equipo', 'eva', ?, 101, 1)", {passwd});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0) << passwd.toString().toStdString();
  }
}

// Someone who has read the stored hash (a backup, a support query) types it as the password.
TEST_F(Login, TypingTheStoredHashIsRefused) {
  Empleado(511, "rosa", "pw-rosa", 3);
  const QString guardado = bd.Valor("SELECT EPL_PASSWORD FROM AX_EMPLEADOS WHERE ID = 511").toString();
  ASSERT_FALSE(guardado.isEmpty());
  TRespondedorPrueba r;
  // The dialog treats the text as any other password, so it does not match and counts as an
  // ordinary miss.
  r.AlDialogo(Teclear({{"rosa", guardado}}));
  EXPECT_FALSE(TfrmEmpleadoValidar::Validar());
  EXPECT_EQ(r.Textos(), QStringList{Incorrecto});
  EXPECT_EQ(NivelSeguridad, 0);
  EXPECT_EQ(Sesiones(1, 0), 0);
  EXPECT_EQ(Sesiones(0, 1), 1);
  for (const QString& t : r.Textos()) EXPECT_FALSE(t.contains(guardado));
}

TEST_F(Login, ThePasswordIsNeverStoredOrShownInClear) {
  const QString secreto = QStringLiteral("S3creto-Unico-77");
  Empleado(601, "marta", secreto, 3);
  TRespondedorPrueba r;
  // A near miss, an unrelated miss and then the right password, so that both the failure and the
  // success paths have handled the secret.
  r.AlDialogo(Teclear({{"marta", secreto + "x"}, {"marta", "a"}, {"marta", secreto}}));
  TfrmEmpleadoValidar::Validar();
  r.AlDialogo(Teclear({{"marta", secreto}}));
  ASSERT_TRUE(TfrmEmpleadoValidar::Validar());
  for (const QString& t : r.Textos()) EXPECT_FALSE(t.contains(secreto));
  EXPECT_FALSE(UltimoUsuario.contains(secreto));
  EXPECT_NE(bd.Valor("SELECT EPL_PASSWORD FROM AX_EMPLEADOS WHERE ID = 601").toString(), secreto);
  QSqlQuery q = bd.Ejecutar("SELECT * FROM LO_SESIONES");
  int filas = 0;
  while (q.next()) {
    ++filas;
    // Looks for the beginning of the secret in every column, so a value cut short would be found
    // as well.
    for (int i = 0; i < q.record().count(); ++i) EXPECT_FALSE(q.value(i).toString().contains("S3creto"));
  }
  EXPECT_EQ(filas, 4);  // two failed attempts, two logins
}

TEST_F(Login, MainWindowCreationAndChangeOfUser) {
  TRespondedorPrueba r;
  // FormCreate runs the login itself, so the answer has to be waiting before it is called.
  r.AlDialogo(Teclear({{"admin", "admin"}}));
  principal->FormCreate();
  EXPECT_TRUE(principal->LoginCorrecto);
  int agendas = 0;
  // Set only after FormCreate, so the counter sees just the changes of user: one for the accepted
  // change, and still one after the cancelled one.
  principal->AbrirAgendaSiHayCitas = [&] { ++agendas; };
  r.AlDialogo(Teclear({{"admin", "admin"}}));
  principal->mnuCambiarUsuarioClick();
  EXPECT_EQ(agendas, 1);
  EXPECT_TRUE(data->Cn().isOpen());
  // A cancelled change of user ends the program without any question.
  r.AlDialogo(Teclear({}));
  principal->mnuCambiarUsuarioClick();
  EXPECT_EQ(agendas, 1);
  EXPECT_FALSE(data->Cn().isOpen());
  EXPECT_TRUE(r.Textos().isEmpty());
}

TEST_F(Login, EnterMovesFromTheLoginAndValidatesFromThePasswordOnce) {
  TRespondedorPrueba r;
  int intentos = -1;
  r.AlDialogo([&](QDialog* d) {
    auto* v = qobject_cast<TfrmEmpleadoValidar*>(d);
    v->show();
    v->activateWindow();
    v->txtLogin->setFocus();
    v->txtLogin->setText("admin");
    // Enter in the login box must not press the validate button; the password is still empty and
    // an attempt would be counted.
    QTest::keyClick(v->txtLogin, Qt::Key_Return);
    EXPECT_EQ(v->result(), 0);  // still open
    v->txtPassword->setText("mala");
    QTest::keyClick(v->txtPassword, Qt::Key_Return);
    // Exactly 1 after one Enter. If both the password box and the dialog's default button reacted
    // to the key, it would be 2.
    intentos = v->Intentos;
    v->txtPassword->setText("admin");
    // Key_Enter is the numeric keypad's key; the attempt before used Key_Return, and both must
    // validate.
    QTest::keyClick(v->txtPassword, Qt::Key_Enter);
    return v->result();
  });
  EXPECT_TRUE(TfrmEmpleadoValidar::Validar());
  EXPECT_EQ(intentos, 1);
  EXPECT_EQ(r.Textos(), QStringList{Incorrecto});
}

TEST_F(Login, MenuEntriesAreHiddenByRightsOnlyWhenTheIniAsksForIt) {
  Empleado(701, "dep", "pw", 2);
  // Gives level 2 the consult right on actVisible and nothing else. actVetada gets no row at all,
  // which counts as no right.
  bd.Ejecutar("EXECUTE PROCEDURE SEG_Actualiza('actVisible', 2, 1, 0, 0, 0, 0, 0)");
  QMenu* menu = principal->menuBar()->addMenu("Clientes");
  QAction* visible = menu->addAction("Visible");
  // The object name is what ties a menu entry to its row of rights, so it must equal the action
  // name stored there.
  visible->setObjectName("actVisible");
  QAction* vetada = menu->addAction("Vetada");
  vetada->setObjectName("actVetada");
  TRespondedorPrueba r;
  r.AlDialogo(Teclear({{"dep", "pw"}}));
  ASSERT_TRUE(TfrmEmpleadoValidar::Validar());
  EXPECT_TRUE(vetada->isVisible());  // "OcultarMenu" 0: the windows check their rights themselves
  // Written while the program runs; the next login must pick it up without a restart.
  TIniFile(ini).WriteString("Varios", "OcultarMenu", "1");
  r.AlDialogo(Teclear({{"dep", "pw"}}));
  ASSERT_TRUE(TfrmEmpleadoValidar::Validar());
  EXPECT_TRUE(visible->isVisible());
  EXPECT_FALSE(vetada->isVisible());
  // A menu stays as long as one of its entries is visible. Further down, when the last one goes,
  // the menu goes with it.
  EXPECT_TRUE(menu->menuAction()->isVisible());
  // The rights are read again at each login.
  bd.Ejecutar("EXECUTE PROCEDURE SEG_Actualiza('actVisible', 2, 0, 0, 0, 0, 0, 0)");
  r.AlDialogo(Teclear({{"dep", "pw"}}));
  ASSERT_TRUE(TfrmEmpleadoValidar::Validar());
  EXPECT_FALSE(visible->isVisible());
  EXPECT_FALSE(menu->menuAction()->isVisible());
  // Entries without rights stay.
  QAction* cambiar = principal->findChild<QAction*>("mnuCambiarUsuario");
  ASSERT_NE(cambiar, nullptr);
  EXPECT_TRUE(cambiar->isVisible());
  EXPECT_EQ(cambiar->shortcut(), QKeySequence(Qt::Key_F8));
}

TEST_F(Login, ADatabaseErrorIsShownAndTheDialogStaysOpen) {
  TRespondedorPrueba r;
  r.AlDialogo([&](QDialog* d) {
    auto* v = qobject_cast<TfrmEmpleadoValidar*>(d);
    // Closes the connection under the open dialog, so the click meets a database error and not a
    // wrong password.
    data->CerrarCn();
    v->txtLogin->setText("admin");
    v->txtPassword->setText("admin");
    v->btnValidar->click();
    // Still 0, as in a dialog that has not finished: the error neither accepts nor closes it.
    EXPECT_EQ(v->result(), 0);
    EXPECT_EQ(r.Mensajes().size(), 1u);
    if (!r.Mensajes().empty()) { EXPECT_EQ(r.Mensajes().front().tipo, TipoMensaje::Error); }
    QString error;
    EXPECT_TRUE(data->AbrirCn(&error)) << error.toStdString();
    // The login is still in its box from before the error, so only the password is typed again.
    v->txtPassword->setText("admin");
    v->btnValidar->click();
    return v->result();
  });
  EXPECT_TRUE(TfrmEmpleadoValidar::Validar());
  EXPECT_EQ(NivelSeguridad, 5);
}

TEST_F(Login, FailedFirstLoginLeavesLoginCorrectoFalse) {
  TRespondedorPrueba r;
  // The dialog is cancelled without an attempt; FormCreate must return normally and leave the flag
  // for its caller to read.
  r.AlDialogo(Teclear({}));
  principal->FormCreate();
  EXPECT_FALSE(principal->LoginCorrecto);
}

}  // namespace
