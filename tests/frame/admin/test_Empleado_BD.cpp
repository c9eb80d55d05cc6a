// The employee card over the real employee table: the password kept as a hash of what is
// typed, and the shop rule as three choices over two flags.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

#include "dataset/ClientDataSet.h"
#include "frame/admin/Empleado.h"
#include "frame/app/Empleado_Validar.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Globales.h"
#include "frame/forms/WzControles.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

class Empleado : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida());
    ASSERT_TRUE(s.Iniciar());
    NivelSeguridad = 5;
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static void Escribir(QWidget* w, const QString& texto) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, texto);
    QTest::keyClick(w, Qt::Key_Tab);
  }
  // On the round mark: a wide row's middle may lie past the caption, where a click does nothing.
  static void Pulsar(QRadioButton* rb) { QTest::mouseClick(rb, Qt::LeftButton, {}, QPoint(8, rb->height() / 2)); }
  TfrmEmpleado* Nueva() {
    auto* f = TfrmFicha::CreateNueva<TfrmEmpleado>(nullptr);
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
    f->pcDatos->setCurrentWidget(f->tsSeguridad);
    return f;
  }
  QVariant Columna(const QString& columna, qint64 id) {
    return s.bd.Valor("SELECT " + columna + " FROM AX_EMPLEADOS WHERE ID = ?", {id});
  }
  TSesionPrueba s;
};

TEST_F(Empleado, ANewEmployeeWithAPasswordLogsInAndSavingAgainKeepsTheHash) {
  TRespondedorPrueba r;
  TfrmEmpleado* f = Nueva();
  EXPECT_EQ(f->txtPassword->echoMode(), QLineEdit::Password);
  Escribir(f->txtNombre, "Lidia");
  Escribir(f->txtApellidos, "Soler");
  Escribir(f->txtLogin, "lidia");
  Escribir(f->txtPassword, "secreta-1");
  Pulsar(f->rbTodasOpticas);
  ASSERT_TRUE(f->Guardar(false)) << r.Textos().join('|').toStdString();
  const qint64 id = f->Clave();
  const QString hash = Columna("EPL_PASSWORD", id).toString();
  EXPECT_NE(hash, "secreta-1");
  EXPECT_TRUE(VerificarContrasena(hash, "secreta-1"));
  EXPECT_TRUE(f->txtPassword->text().isEmpty());
  // The login's own path accepts it.
  EXPECT_EQ(HashVerificado("lidia", "secreta-1"), hash);
  QSqlQuery q(dmData->Cn());
  q.prepare("execute procedure EPS_Validar('test', 'lidia', :PASSWD, 101, 0)");
  q.bindValue(":PASSWD", hash);
  ASSERT_TRUE(q.exec() && q.next());
  EXPECT_EQ(q.value(0).toLongLong(), id);
  EXPECT_GT(q.value(1).toInt(), 1);
  q.finish();

  // Saved again without retyping: the stored hash stays, never a hash of the hash.
  Escribir(f->txtApellidos, "Soler Vidal");
  ASSERT_TRUE(f->Guardar(false));
  EXPECT_EQ(Columna("EPL_APELLIDOS", id).toString(), "Soler Vidal");
  EXPECT_EQ(Columna("EPL_PASSWORD", id).toString(), hash);
  // A new password typed replaces it.
  Escribir(f->txtPassword, "secreta-2");
  ASSERT_TRUE(f->Guardar(false));
  EXPECT_TRUE(VerificarContrasena(Columna("EPL_PASSWORD", id).toString(), "secreta-2"));
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(Empleado, TheShopRuleIsOneOfThreeChoicesOverTwoFlags) {
  struct Caso {
    const char* radio;
    int cambiar, fisica;
  };
  TRespondedorPrueba r;
  TfrmEmpleado* f = Nueva();
  Escribir(f->txtNombre, "Ana");
  ASSERT_TRUE(f->Guardar(false));
  const qint64 id = f->Clave();
  EXPECT_TRUE(f->rbSoloEstaOptica->isChecked());
  for (const Caso& c : {Caso{"rbTodasOpticas", 1, 0}, Caso{"rbOpticaFisica", 0, 1}, Caso{"rbSoloEstaOptica", 0, 0},
                        Caso{"rbOpticaFisica", 0, 1}}) {
    auto* rb = f->findChild<QRadioButton*>(c.radio);
    ASSERT_NE(rb, nullptr);
    Pulsar(rb);
    ASSERT_TRUE(f->Guardar(false));
    EXPECT_EQ(Columna("EPL_CAMBIAR_OPTICA", id).toInt(), c.cambiar) << c.radio;
    EXPECT_EQ(Columna("EPL_SOLO_LOGIN_OPTICA_FISICA", id).toInt(), c.fisica) << c.radio;
  }
  // Shown again from the database, the ticked choice follows the flags.
  auto* otra = TfrmFicha::CreateConId<TfrmEmpleado>(nullptr, id);
  EXPECT_TRUE(otra->rbOpticaFisica->isChecked());
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(Empleado, TheSecurityTabIsForLevelFiveOnly) {
  for (int nivel : {4, 5}) {
    NivelSeguridad = nivel;
    auto* f = TfrmFicha::CreateNueva<TfrmEmpleado>(nullptr);
    EXPECT_EQ(f->pcDatos->isTabEnabled(f->pcDatos->indexOf(f->tsSeguridad)), nivel == 5) << nivel;
    f->CerrarConfirmando(false, false);
  }
}

}  // namespace
