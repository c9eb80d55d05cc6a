// The first day on a new computer: the database made by the creation command, then the login
// with what the login window proposes and the password chosen at creation.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "frame/app/Empleado_Validar.h"
#include "frame/app/Principal.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "tests/support/Respondedor.h"
#include "Version.h"

namespace {

// Builds a new database for each test by running the CrearBBDD program as a separate process, then
// starts the data module and the main window on the result. The password reaches that process
// through its environment and is later typed into the login dialog, and its non-ASCII letter and
// space check that it survives both ways. One test follows the login; the other queries the rows
// the creation left behind.
const QString Clave = QString::fromUtf8("Año-nuevo 7");

class PrimerDia : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    QProcess crear;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LENTORA_ADMIN_PASSWORD", Clave);
    crear.setProcessEnvironment(env);
    // The program writes the database and the settings file into the folder that later serves as
    // the program folder, so the data module starts from what the command really produced.
    crear.start(LENTORA_BIN_DIR "/CrearBBDD", {dir.filePath("Optica.fdb"), "--ini", dir.filePath("Lentora.ini")});
    // Also false when the process could not be started, so the exit code is read only for a
    // process that ended.
    ASSERT_TRUE(crear.waitForFinished(120000));
    ASSERT_EQ(crear.exitCode(), 0) << crear.readAllStandardError().toStdString();
    ReiniciarGlobales();
    UltimoUsuario.clear();
    // Set after the globals are reset and before the data module starts, so that start already
    // sees this build's version.
    VersionMayor = LENTORA_VERSION_MAJOR;
    VersionMenor = LENTORA_VERSION_MINOR;
    VersionRevision = LENTORA_VERSION_PATCH;
    data = std::make_unique<TdmData>();
    data->SetCarpetaPrograma(dir.path() + '/');
    TRespondedorPrueba r;
    ASSERT_TRUE(data->DataModuleCreate({"Lentora"})) << r.Textos().join("|").toStdString();
    principal = new TfrmPrincipal();
  }
  void TearDown() override {
    delete principal.data();
    data.reset();
  }

  // Keeps the proposed name, types the password key by key and presses Enter.
  static std::function<int(QDialog*)> Entrar(const QString& password, QString* propuesto) {
    // The returned handler runs later, inside the dialog, and writes through propuesto, so that
    // string must outlive the login.
    return [password, propuesto](QDialog* d) {
      auto* v = qobject_cast<TfrmEmpleadoValidar*>(d);
      EXPECT_NE(v, nullptr);
      if (!v) return int(QDialog::Rejected);
      *propuesto = v->txtLogin->text();
      v->txtLogin->setFocus();
      QTest::keyClick(v->txtLogin, Qt::Key_Return);  // on to the password
      // Each character is sent as text with an unknown key, so a letter with no key code of its
      // own still reaches the field.
      for (QChar c : password) QTest::sendKeyEvent(QTest::Click, v->txtPassword, Qt::Key_unknown, QString(c), Qt::NoModifier);
      QTest::keyClick(v->txtPassword, Qt::Key_Return);
      // A dialog still visible after Enter has refused the login. Returning Rejected ends it, so
      // Validar() can return false instead of waiting.
      return v->isVisible() ? int(QDialog::Rejected) : v->result();
    };
  }

  QTemporaryDir dir;
  std::unique_ptr<TdmData> data;
  QPointer<TfrmPrincipal> principal;
};

TEST_F(PrimerDia, TheProposedLoginAndTheChosenPasswordLogIn) {
  TRespondedorPrueba r;
  QString propuesto;
  r.AlDialogo(Entrar(Clave, &propuesto));
  ASSERT_TRUE(TfrmEmpleadoValidar::Validar()) << r.Textos().join("|").toStdString();
  EXPECT_EQ(propuesto, "Administrador");
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
  EXPECT_EQ(NivelSeguridad, 5);

  // Another password with the same proposal is refused.
  UltimoUsuario.clear();
  TRespondedorPrueba mal;
  mal.AlDialogo(Entrar(QStringLiteral("otra"), &propuesto));
  EXPECT_FALSE(TfrmEmpleadoValidar::Validar());
  EXPECT_EQ(propuesto, "Administrador");  // the login that succeeded
}

TEST_F(PrimerDia, NewDatabaseHoldsTheFirstDayRows) {
  QSqlQuery q(data->Cn());
  ASSERT_TRUE(q.exec("select PVN_CP, PVN_PREFIJO, PVN_PAIS from AX_PROVINCIAS"));
  QSet<QString> codigos;
  while (q.next()) {
    const QString cp = q.value(0).toString();
    EXPECT_TRUE(cp.size() == 2 && cp.toInt() >= 1 && cp.toInt() <= 52) << cp.toStdString();
    EXPECT_GE(q.value(1).toString().size(), 2) << cp.toStdString();
    EXPECT_EQ(q.value(2).toString(), QString::fromUtf8("España"));
    codigos << cp;
  }
  // The set drops repeated codes, so 52 rows with a duplicate among them would give 51 and fail.
  EXPECT_EQ(codigos.size(), 52);
  for (const char* t : {"AX_TRATAMIENTOS", "AX_IDIOMAS", "AX_TIPOS_PARENTESCOS", "PR_TARIFAS", "AX_TIPO_FACTURACION"}) {
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from %1").arg(t)));
    ASSERT_TRUE(q.next());
    EXPECT_GT(q.value(0).toInt(), 0) << t;
  }
  // A row added by a card gets a key after the first-day rows.
  ASSERT_TRUE(q.exec("execute procedure AX_PROVINCIAS_AutoInc"));
  ASSERT_TRUE(q.next());
  // With keys 1 to 52 taken by the provinces, the next is 53. A counter still at its start would
  // give a key already in use.
  EXPECT_EQ(q.value(0).toLongLong(), 53);
  ASSERT_TRUE(q.exec("select EMP_TAR_ID, (select CFG_IDI_ID from AX_CONFIG) from AX_EMPRESAS"));
  ASSERT_TRUE(q.next());
  // The company's tariff and the configured language must already be chosen, not merely available
  // in their tables.
  EXPECT_FALSE(q.value(0).isNull());
  EXPECT_FALSE(q.value(1).isNull());
}

}  // namespace
