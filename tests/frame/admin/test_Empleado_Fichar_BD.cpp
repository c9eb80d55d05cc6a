// The clock-in dialog over the real clock-in table, driven by keys, and the login's suggestion
// opening it for the logged employee.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include "frame/admin/Empleado_Fichar.h"
#include "frame/admin/Ventanas_Marco.h"
#include "frame/app/Empleado_Validar.h"
#include "frame/app/Principal.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Globales.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Bound into the insert in SetUp and then copied to IdEmpleado, so the stored row and the logged
// employee are the same person.
constexpr qint64 Eva = 301;
// Expected Base colour of mMensaje: yellow for a refusal, a failure or a pending question, blue
// for a recorded clocking.
const QColor Amarillo(242, 242, 168);
const QColor Azul(157, 215, 242);

// GoogleTest builds a new fixture object, and with it a new session, for each test; the tests
// count on the clock-in table starting empty.
class Fichar : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida());
    // The password is stored through HashContrasena, while the tests type the plain text
    // "clave-eva" into the dialog.
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_LOGIN, EPL_PASSWORD, EPL_NIV_ID, "
                  "EPL_OCULTO) VALUES (?, 101, 'Eva', 'Prueba', 'eva', ?, 3, 0)",
                  {Eva, HashContrasena("clave-eva")});
    ASSERT_TRUE(s.Iniciar());
    // SugerirFichaje takes no employee as argument, so the logged one has to be set here before a
    // test calls it.
    IdEmpleado = Eva;
    VaciarAperturas();
    RegistrarVentanasMarco();
  }
  void TearDown() override {
    VaciarAperturas();
    // HoraServidor is static and would keep a test's replacement after that test ends, so the real
    // reader is put back. It looks at dmData when it is called, not now, and gives an invalid time
    // if there is no data module.
    TfrmFichar::HoraServidor = [] { return dmData ? dmData->FechaHoraServidor() : QDateTime(); };
  }
  // The responder does not show the dialog: shown and active, keys and clicks reach it as a person's.
  static TfrmFichar* Mostrar(QDialog* d) {
    // The cast is unchecked: a handler that uses this must be answering a TfrmFichar and no other
    // dialog.
    auto* f = static_cast<TfrmFichar*>(d);
    f->show();
    f->activateWindow();
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a pointer.
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
    return f;
  }
  // Return is what makes the dialog react: in the login field it moves the focus to the password,
  // in the password field it submits. An empty text sends just the Return, which is how the empty
  // password case is tried.
  static void Teclear(QWidget* w, const QString& texto) {
    w->setFocus();
    QTest::keyClicks(w, texto);
    QTest::keyClick(w, Qt::Key_Return);
  }
  // Types the credentials and presses Enter in the password field; returns the dialog's state.
  struct Estado {
    // A copy of what the dialog shows at one moment, so it can be checked after the dialog is
    // gone. The message is empty both when the box is hidden and when it is blank.
    bool entrada = false, salida = false;
    QString mensaje;
    QColor color;
    bool credencialesVisibles = false;
  };
  static Estado Leer(TfrmFichar* f) {
    // The values follow the declaration order of Estado. isHidden tells whether the widget itself
    // was hidden, whatever the state of its parents.
    return {f->btnEntrada->isEnabled(), f->btnSalida->isEnabled(), !f->mMensaje->isHidden() ? f->mMensaje->toPlainText() : QString(),
            f->mMensaje->palette().color(QPalette::Base), !f->txtLogin->isHidden()};
  }
  // Builds the handler and runs nothing yet. The pointers are copied into it, so the Estado
  // variables must still exist when the dialog opens; a null pointer skips that reading.
  static std::function<int(QDialog*)> Credenciales(const QString& login, const QString& password, Estado* antes,
                                                   Estado* despues, int esperaMs = 0) {
    return [=](QDialog* d) {
      auto* f = Mostrar(d);
      if (antes) *antes = Leer(f);
      // msleep stops the whole thread, so no timer of the dialog fires meanwhile; a QTest::qWait
      // would let them run.
      if (esperaMs) QThread::msleep(esperaMs);  // the interface busy before the employee types
      Teclear(f->txtLogin, login);
      EXPECT_TRUE(f->txtPassword->hasFocus());
      Teclear(f->txtPassword, password);
      if (despues) *despues = Leer(f);
      // The Return in the password field has already done the clocking, so ending the dialog as
      // Rejected does not undo the row.
      return int(QDialog::Rejected);
    };
  }
  // One text per row with type, full name and company, such as "E Eva Prueba 101", in the order of
  // EPF_ID.
  QStringList Registros() {
    QStringList out;
    QSqlQuery q = s.bd.Ejecutar("SELECT EPF_TIPO, EPF_EPL_NOMBRE_COMPLETO, EPF_EMP_ID FROM AX_EMPLEADOS_FICHAR ORDER BY EPF_ID");
    while (q.next()) out << q.value(0).toString() + " " + q.value(1).toString() + " " + q.value(2).toString();
    return out;
  }
  TSesionPrueba s;
};

// Three openings in a row, each depending on the rows the earlier ones left: no row offers the
// entry, an E of today the exit, and the S after it the entry again.
TEST_F(Fichar, AfterAnEntryTodayOnlyTheExitIsOfferedAndAfterTheExitTheEntry) {
  TRespondedorPrueba r;
  Estado antes, despues;
  // The handler is handed over before the opening, since AbrirVentana returns when the dialog has
  // been answered.
  r.AlDialogo(Credenciales("eva", "clave-eva", &antes, &despues));
  ASSERT_TRUE(AbrirVentana("actAux_Fichar"));
  EXPECT_TRUE(antes.entrada);
  EXPECT_FALSE(antes.salida);
  EXPECT_EQ(despues.mensaje, "Fichado OK.");
  EXPECT_EQ(despues.color, Azul);
  EXPECT_FALSE(despues.entrada);
  EXPECT_EQ(Registros(), QStringList{"E Eva Prueba 101"});

  r.AlDialogo(Credenciales("eva", "clave-eva", &antes, &despues));
  ASSERT_TRUE(AbrirVentana("actAux_Fichar"));
  EXPECT_FALSE(antes.entrada);
  EXPECT_TRUE(antes.salida);
  EXPECT_EQ(despues.mensaje, "Fichado OK.");
  EXPECT_EQ(Registros(), (QStringList{"E Eva Prueba 101", "S Eva Prueba 101"}));

  // Just the state on opening matters in this pass, so the password does not match and the later
  // state is not kept.
  r.AlDialogo(Credenciales("eva", "x", &antes, nullptr));
  ASSERT_TRUE(AbrirVentana("actAux_Fichar"));
  EXPECT_TRUE(antes.entrada);
  EXPECT_FALSE(antes.salida);
  // The outcome is told inside the dialog, in mMensaje; no separate message box may appear.
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(Fichar, WrongCredentialsAreRefusedWithTheirMessageAndNothingIsRecorded) {
  struct Caso {
    const char* login;
    const char* password;
    const char* mensaje;
  };
  // With both login and password wrong the message is about the login, so the login is judged
  // first. An empty password gets the same answer as a wrong one.
  for (const Caso& c : {Caso{"admin", "clave-eva", "El nombre de usuario no corresponde al empleado seleccionado."},
                        Caso{"nadie", "x", "El nombre de usuario no corresponde al empleado seleccionado."},
                        Caso{"eva", "admin", "La contraseña no es correcta."}, Caso{"eva", "", "La contraseña no es correcta."}}) {
    TRespondedorPrueba r;
    Estado despues;
    r.AlDialogo(Credenciales(c.login, c.password, nullptr, &despues));
    TfrmFichar::MostrarFichar();
    EXPECT_EQ(despues.mensaje, c.mensaje) << c.login << " " << c.password;
    EXPECT_EQ(despues.color, Amarillo);
    // A refusal leaves the entry button enabled.
    EXPECT_TRUE(despues.entrada);
  }
  EXPECT_TRUE(Registros().isEmpty());
}

TEST_F(Fichar, TheLoginSuggestionOpensTheFixedEmployeeDialogThatClocksInWithoutCredentials) {
  ASSERT_TRUE(dmData->Config().Escribir("CFG_EMP_SUGERIR_FICHAR", 1, nullptr));
  // Yesterday's entry was never closed.
  s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS_FICHAR (EPF_ID, EPF_EPL_ID, EPF_FECHA_HORA, EPF_TIPO) VALUES (1, ?, ?, 'E')",
                {Eva, QDateTime(QDate::currentDate().addDays(-1), QTime(9, 0))});
  TRespondedorPrueba r;
  Estado antes, despues;
  // Starts as true so that the check for false below fails if the handler never ran;
  // credencialesVisibles already starts as false and could not show that.
  bool combo = true;
  r.AlDialogo([&](QDialog* d) {
    auto* f = Mostrar(d);
    antes = Leer(f);
    combo = f->cmbEmpleado->isEnabled();
    f->btnEntrada->setFocus();
    // Space on a focused button is Qt's keyboard click.
    QTest::keyClick(f->btnEntrada, Qt::Key_Space);
    despues = Leer(f);
    return int(QDialog::Rejected);
  });
  TfrmEmpleadoValidar::SugerirFichaje();
  EXPECT_FALSE(antes.credencialesVisibles);
  EXPECT_FALSE(combo);
  // An entry left open on an earlier day leads to a warning and a new entry, not to a late exit.
  EXPECT_EQ(antes.mensaje, "Atención: la jornada anterior Vd. no fichó la salida\n¿Desea fichar la entrada ahora?");
  EXPECT_EQ(antes.color, Amarillo);
  EXPECT_TRUE(antes.entrada);
  EXPECT_FALSE(antes.salida);
  EXPECT_EQ(despues.mensaje, "Fichado OK.") << r.Textos().join('|').toStdString();
  // Yesterday's row was inserted without a full name, so the condition on the name leaves it out
  // and the count of 1 is the new entry alone.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM AX_EMPLEADOS_FICHAR WHERE EPF_TIPO = 'E' AND EPF_EPL_NOMBRE_COMPLETO = 'Eva Prueba'").toInt(), 1);
  // With today's entry made, the next login offers nothing.
  TfrmEmpleadoValidar::SugerirFichaje();
}

TEST_F(Fichar, TheExitInTheFixedEmployeeDialogAsksForTheCredentialsFirst) {
  TRespondedorPrueba r;
  Estado tras, fin;
  r.AlDialogo([&](QDialog* d) {
    auto* f = Mostrar(d);
    // The click brings up the credentials with no message; the clocking follows once they are
    // typed.
    QTest::mouseClick(f->btnSalida, Qt::LeftButton);
    tras = Leer(f);
    Teclear(f->txtLogin, "eva");
    Teclear(f->txtPassword, "clave-eva");
    fin = Leer(f);
    return int(QDialog::Rejected);
  });
  TfrmFichar::FicharEmpleado(Eva, TfrmFichar::ModoSalida);
  EXPECT_TRUE(tras.credencialesVisibles);
  EXPECT_TRUE(tras.mensaje.isEmpty());
  EXPECT_EQ(fin.mensaje, "Fichado OK.");
  // The table was empty, so an exit is accepted in this mode without an entry before it.
  EXPECT_EQ(Registros(), QStringList{"S Eva Prueba 101"});
}

TEST_F(Fichar, TheRowCarriesTheServerTimePlusTheElapsedTimeEvenWithTheInterfaceBlocked) {
  // The workstation's clock is today; the server says otherwise.
  const QDateTime servidor(QDate(2021, 3, 14), QTime(23, 59, 58));
  // The source returns the same instant each time, so whatever the stored time has advanced was
  // measured by the dialog. Two seconds before midnight, a wait of 2.5 seconds also carries the
  // row into 15 March.
  TfrmFichar::HoraServidor = [=] { return servidor; };
  TRespondedorPrueba r;
  Estado despues;
  r.AlDialogo(Credenciales("eva", "clave-eva", nullptr, &despues, 2500));
  TfrmFichar::MostrarFichar();
  EXPECT_EQ(despues.mensaje, "Fichado OK.");
  const QDateTime guardado = s.bd.Valor("SELECT EPF_FECHA_HORA FROM AX_EMPLEADOS_FICHAR").toDateTime();
  const qint64 ms = servidor.msecsTo(guardado);
  // Storing the time as first read would give 0 ms, and counting timer ticks would lose the
  // blocked 2500. The upper limit leaves room for the typing and rules out the workstation's
  // clock, which is years away.
  EXPECT_GE(ms, 2500) << guardado.toString().toStdString();
  EXPECT_LT(ms, 6000) << guardado.toString().toStdString();
}

TEST_F(Fichar, WithoutTheServerTimeClockingIsRefused) {
  // An invalid QDateTime stands for a failed reading. The credentials typed are right, so the
  // refusal comes from the missing time.
  TfrmFichar::HoraServidor = [] { return QDateTime(); };
  TRespondedorPrueba r;
  Estado despues;
  r.AlDialogo(Credenciales("eva", "clave-eva", nullptr, &despues));
  TfrmFichar::MostrarFichar();
  EXPECT_EQ(despues.mensaje, "No se ha podido leer la hora del servidor: no se puede fichar.");
  EXPECT_TRUE(Registros().isEmpty());
}

TEST_F(Fichar, AnInsertRefusedByTheDatabaseIsReportedAndTheButtonsStayAndARetryTakesItsOwnTime) {
  s.bd.Definir("CREATE EXCEPTION PRUEBA_FICHAR 'fichaje rechazado'");
  // The trigger rejects the insert until CFG_EMP_SUGERIR_FICHAR is 1 in AX_CONFIG, which lets the
  // handler open the way with an update while the dialog is still up.
  s.bd.Definir("CREATE TRIGGER PRUEBA_FICHAR FOR AX_EMPLEADOS_FICHAR BEFORE INSERT AS BEGIN "
                "IF (NOT EXISTS (SELECT 1 FROM AX_CONFIG WHERE CFG_EMP_SUGERIR_FICHAR = 1)) THEN EXCEPTION PRUEBA_FICHAR; END");
  TRespondedorPrueba r;
  Estado despues, reintento;
  r.AlDialogo([&](QDialog* d) {
    auto* f = Mostrar(d);
    Teclear(f->txtLogin, "eva");
    Teclear(f->txtPassword, "clave-eva");
    despues = Leer(f);
    // Read after the failed attempt, so a retry that reused the first attempt's time would give a
    // difference of zero or less below.
    const QDateTime fallo = f->Reloj();
    QThread::msleep(1500);
    // Allowed now: the retry is recorded at the time it is made.
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_EMP_SUGERIR_FICHAR = 1");
    // The retry is a plain click: the credentials accepted before the failure are not typed again.
    QTest::mouseClick(f->btnEntrada, Qt::LeftButton);
    reintento = Leer(f);
    const QDateTime guardado = s.bd.Valor("SELECT EPF_FECHA_HORA FROM AX_EMPLEADOS_FICHAR").toDateTime();
    // 100 ms under the sleep, as a margin between the two readings.
    EXPECT_GE(fallo.msecsTo(guardado), 1400);
    return int(QDialog::Rejected);
  });
  TfrmFichar::MostrarFichar();
  EXPECT_EQ(despues.mensaje, "Problema al fichar.");
  EXPECT_EQ(despues.color, Amarillo);
  EXPECT_TRUE(despues.entrada);
  EXPECT_FALSE(despues.salida);
  // ASSERT, because the checks below index the first message. One message in total also means that
  // the successful retry added none.
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_TRUE(r.Textos()[0].startsWith("Problema al fichar: ")) << r.Textos()[0].toStdString();
  EXPECT_TRUE(r.Textos()[0].contains("fichaje rechazado"));
  EXPECT_EQ(reintento.mensaje, "Fichado OK.");
  EXPECT_EQ(Registros(), QStringList{"E Eva Prueba 101"});
}

TEST_F(Fichar, TheClockShowsTheServersTimeInSpanishWithoutAZone) {
  TfrmPrincipal::AplicarFormatosNumero();  // the program's locale, as at its start
  // The default locale belongs to the whole process; the guard restores it even when an ASSERT
  // leaves the test early.
  const auto restaurar = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
  TfrmFichar::HoraServidor = [] { return QDateTime(QDate(2026, 12, 27), QTime(9, 5, 7)); };
  TRespondedorPrueba r;
  QString hora, fecha;
  r.AlDialogo([&](QDialog* d) {
    auto* f = Mostrar(d);
    hora = f->lblHora->text();
    fecha = f->lblFecha->text();
    return int(QDialog::Rejected);
  });
  ASSERT_TRUE(AbrirVentana("actAux_Fichar"));
  EXPECT_EQ(hora, "9:05:07") << "no zone: the clock is the server's, not this machine's";
  // A zone abbreviation or an AM/PM mark would bring letters into the text.
  EXPECT_FALSE(hora.contains(QRegularExpression("[A-Za-z]"))) << hora.toStdString();
  EXPECT_EQ(fecha, "27-12-2026");
}

}  // namespace
