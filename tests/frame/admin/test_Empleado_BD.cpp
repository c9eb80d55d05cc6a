// The employee card over the real employee table: the password kept as a hash of what is
// typed, and the shop rule as three choices over two flags.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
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
  // Key by key; letters outside ASCII come as the text of a key, as a keyboard layout sends them.
  static void Teclear(QWidget* w, const QString& texto) {
    for (QChar c : texto) {
      if (c.unicode() < 128) QTest::keyClick(w, c.toLatin1());
      else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
  static void Escribir(QWidget* w, const QString& texto) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    Teclear(w, texto);
    QTest::keyClick(w, Qt::Key_Tab);
  }
  // Tab is a character in a memo: the person goes on by clicking elsewhere.
  static void EscribirMemo(QWidget* w, const QString& texto) {
    w->setFocus();
    Teclear(w, texto);
  }
  static void Elegir(QComboBox* c, const QString& inicio) {
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    c->setFocus();
    Teclear(c, inicio);
    QTest::keyClick(c, Qt::Key_Tab);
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

TEST_F(Empleado, EveryFieldTypedOnTheCardIsSavedInItsColumn) {
  struct Caso {
    const char* control;
    const char* texto;
    const char* columna;
    const char* guardado;
  };
  const Caso casos[] = {
      {"txtNombre", "Lidia", "EPL_NOMBRE", "Lidia"},
      {"txtApellidos", "Soler Vidal", "EPL_APELLIDOS", "Soler Vidal"},
      {"txtNIF", "12345678Z", "EPL_NIF", "12345678Z"},
      {"txtTelefono", "965123456", "EPL_TELEFONO", "965123456"},
      {"txtMovil", "600111222", "EPL_MOVIL", "600111222"},
      {"txtDireccion", "Calle Mayor 3", "EPL_DIRECCION", "Calle Mayor 3"},
      {"txtCodigoPostal", "03001", "EPL_CODIGO_POSTAL", "03001"},
      {"txtPoblacion", "Alicante", "EPL_POBLACION", "Alicante"},
      {"txtEMail", "lidia@example.com", "EPL_E_MAIL", "lidia@example.com"},
      {"txtCargo", "Óptico", "EPL_CARGO", "Óptico"},
      {"cmbTitulacion", "Grado en Óptica", "EPL_TITULACION", "Grado en Óptica"},
      {"txtTitulacionAno", "2009", "EPL_TITULACION_ANO", "2009"},
      {"txtTitulacion2Ano", "2012", "EPL_TITULACION_2_ANO", "2012"},
      {"txtNumColegiado", "C-4411", "EPL_NUM_COLEGIADO", "C-4411"},
      {"txtComision", "7,5", "EPL_COMISION", "7.5"},
      {"txtLogin", "lsoler", "EPL_LOGIN", "lsoler"},
  };
  TRespondedorPrueba r;
  TfrmEmpleado* f = Nueva();
  for (const Caso& c : casos) {
    auto* w = f->findChild<QWidget*>(c.control);
    ASSERT_NE(w, nullptr) << c.control;
    f->pcDatos->setCurrentWidget(f->tsProfesionales->isAncestorOf(w) ? f->tsProfesionales : f->tsSeguridad);
    Escribir(w, QString::fromUtf8(c.texto));
  }
  // Chosen from the lists as a person does: typing the first letters on the closed list.
  f->pcDatos->setCurrentWidget(f->tsProfesionales);
  Elegir(f->cmbTitulacion2, "Diplomatura en Óptica y");
  EscribirMemo(f->memExperiencia, "Diez años en gabinete");
  QTest::mouseClick(f->chkMostrarNumColFactura, Qt::LeftButton, {}, QPoint(8, f->chkMostrarNumColFactura->height() / 2));
  f->pcDatos->setCurrentWidget(f->tsComentarios);
  EscribirMemo(f->memComentarios, "Turno de tarde");
  f->pcDatos->setCurrentWidget(f->tsSeguridad);
  Elegir(f->cmbNivel, "Enc");
  Elegir(f->cmbTratamiento, "Sra");
  // The province and country follow the postal code and are not typed.
  EXPECT_EQ(f->txtProvincia->text(), "Alicante");
  EXPECT_EQ(f->txtPais->text(), "España");
  EXPECT_TRUE(f->txtProvincia->isReadOnly());
  EXPECT_TRUE(f->txtPais->isReadOnly());
  ASSERT_TRUE(f->Guardar(false)) << r.Textos().join('|').toStdString();
  const qint64 id = f->Clave();
  for (const Caso& c : casos) {
    const QVariant v = Columna(c.columna, id);
    const QString guardado = v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString();
    EXPECT_EQ(guardado, QString::fromUtf8(c.guardado)) << c.columna;
  }
  EXPECT_EQ(Columna("EPL_TITULACION_2", id).toString(), "Diplomatura en Óptica y Optometría");
  EXPECT_EQ(Columna("EPL_EXPERIENCIA", id).toString(), "Diez años en gabinete");
  EXPECT_EQ(Columna("EPL_COMENTARIOS", id).toString(), "Turno de tarde");
  EXPECT_EQ(Columna("EPL_MOSTRAR_NUM_COL_FACTURA", id).toInt(), 1);
  EXPECT_EQ(Columna("EPL_NIV_ID", id).toInt(), 4);
  EXPECT_EQ(Columna("EPL_TRATAMIENTO", id).toString(), "Sra.");
  EXPECT_EQ(Columna("EPL_PROVINCIA", id).toString(), "Alicante");
  EXPECT_EQ(Columna("EPL_PAIS", id).toString(), "España");
  EXPECT_EQ(Columna("EPL_NOMBRE_COMPLETO", id).toString(), "Lidia Soler Vidal");
  EXPECT_EQ(Columna("EPL_FECHA_ACT", id).toDate(), QDate::currentDate());
  EXPECT_EQ(f->cmbEmpresa->currentText(),
            s.bd.Valor("SELECT EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = ?",
                       {Columna("ID_EMPRESA", id)}).toString());
  // Shown again from the database, the card reads the same.
  auto* otra = TfrmFicha::CreateConId<TfrmEmpleado>(nullptr, id);
  EXPECT_EQ(otra->txtNIF->text(), "12345678Z");
  EXPECT_EQ(otra->cmbTitulacion->currentText(), "Grado en Óptica");
  EXPECT_EQ(otra->cmbNivel->currentText(), "Encargado");
  EXPECT_EQ(otra->cmbTratamiento->currentText(), "Sra.");
  EXPECT_TRUE(otra->chkMostrarNumColFactura->isChecked());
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
