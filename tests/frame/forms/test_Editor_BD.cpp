// The editor frame bound to a memo column of a real table: what is typed is stored as RTF and
// reads back with its formats, through the row's save and a fresh read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>

#include "dataset/ClientDataSet.h"
#include "frame/forms/Editor.h"
#include "frame/forms/WzControles.h"
#include "rtf/Rtf.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"

namespace {

class EditorBD : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bd_.Valida()) << bd_.Error().toStdString();
    bd_.Definir("CREATE TABLE TS_NOTAS (ID BIGINT NOT NULL PRIMARY KEY, NOT_TEXTO BLOB SUB_TYPE TEXT)");
    bd_.Ejecutar("INSERT INTO TS_NOTAS VALUES (1, NULL)");
    cds_.SetConnectionName(bd_.NombreConexion());
    cds_.SetCommandText("SELECT * FROM TS_NOTAS WHERE ID = 1");
    cds_.SetUpdateTableName("TS_NOTAS");
    cds_.SetKeyFields("ID");
    cds_.Open();
    frame_.resize(700, 400);
    frame_.show();
    QApplication::setActiveWindow(&frame_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame_));
    frame_.Inicializar(&ds_, "NOT_TEXTO");
    frame_.Editor()->setFocus();
  }
  void Pulsar(const char* accion) {
    auto* barra = frame_.findChild<QToolBar*>("SpeedBar1");
    QTest::mouseClick(barra->widgetForAction(frame_.findChild<QAction*>(accion)), Qt::LeftButton);
  }
  // Saved as a card saves: what the controls hold, then the row, then the database.
  void Guardar() {
    ds_.UpdateRecord();
    cds_.Post();
    ASSERT_EQ(cds_.ApplyUpdates(0), 0);
  }
  static bool Negrita(QTextDocument& d, int pos) {
    QTextCursor c(&d);
    c.setPosition(pos + 1);
    return c.charFormat().fontWeight() == QFont::Bold;
  }

  TRespondedorPrueba r_;
  TBaseDatosPrueba bd_;
  TClientDataSet cds_;
  TDataSource ds_{&cds_};
  TframEditor frame_;
};

TEST_F(EditorBD, TypedTextIsStoredAsRtfThatReadsBackWithItsFormats) {
  QTest::keyClicks(frame_.Editor(), "Miopia ");
  Pulsar("btnNegrita");
  QTest::keyClicks(frame_.Editor(), "leve");
  Pulsar("btnNegrita");
  QTest::keyClick(frame_.Editor(), Qt::Key_Return);
  QTest::sendKeyEvent(QTest::Click, frame_.Editor(), Qt::Key_unknown, QStringLiteral("Revisión €"), Qt::NoModifier);
  EXPECT_EQ(cds_.State(), TDataSetState::dsEdit);
  Guardar();

  const QByteArray guardado = bd_.Valor("SELECT NOT_TEXTO FROM TS_NOTAS WHERE ID = 1").toString().toLatin1();
  ASSERT_TRUE(Rtf::EsRtf(guardado)) << guardado.left(80).constData();
  QTextDocument leido;
  ASSERT_TRUE(Rtf::Leer(guardado, leido));
  EXPECT_EQ(leido.toPlainText(), QStringLiteral("Miopia leve\nRevisión €"));
  for (int i = 0; i < 11; ++i) EXPECT_EQ(Negrita(leido, i), i >= 7) << i;
  EXPECT_FALSE(Negrita(leido, 13));
  EXPECT_FALSE(frame_.Editor()->document()->isModified());

  // A fresh read of the row shows the same text and formats in the frame.
  cds_.Close();
  cds_.Open();
  EXPECT_EQ(frame_.Editor()->toPlainText(), QStringLiteral("Miopia leve\nRevisión €"));
  EXPECT_TRUE(Negrita(*frame_.Editor()->document(), 8));
  EXPECT_FALSE(Negrita(*frame_.Editor()->document(), 2));
  EXPECT_TRUE(r_.Mensajes().empty());
}

TEST_F(EditorBD, LeavingTheTextWritesItIntoTheRow) {
  QTest::keyClicks(frame_.Editor(), "Lentes de contacto");
  QWidget otro;
  otro.show();
  QApplication::setActiveWindow(&otro);
  frame_.Editor()->clearFocus();
  QTextDocument leido;
  ASSERT_TRUE(Rtf::Leer(cds_.FieldByName("NOT_TEXTO")->AsString().toLatin1(), leido));
  EXPECT_EQ(leido.toPlainText(), "Lentes de contacto");
  // The caret and the text stay where the user left them.
  EXPECT_EQ(frame_.Editor()->textCursor().position(), 18);
}

}  // namespace
