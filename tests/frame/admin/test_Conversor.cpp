// The converter typed into like a person: keys into either field, the other field follows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "frame/admin/Conversor.h"
#include "frame/admin/Ventanas_Marco.h"
#include "frame/data/Aperturas.h"
#include "frame/forms/WzControles.h"
#include "tests/support/Respondedor.h"

namespace {

void Teclear(TWzEdit* campo, const QString& texto) {
  campo->setFocus();
  QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(campo, Qt::Key_Backspace);
  QTest::keyClicks(campo, texto);
}

class Conversor_ : public ::testing::Test {
 protected:
  void SetUp() override {
    VaciarAperturas();
    RegistrarVentanasMarco();
    ASSERT_TRUE(AbrirVentana("actUtiles_Euroconversor"));
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c = qobject_cast<TfrmConversor*>(w)) f = c;
    ASSERT_TRUE(f);
    f->activateWindow();
  }
  void TearDown() override {
    if (f) f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
  }
  TRespondedorPrueba r;
  QPointer<TfrmConversor> f;
};

TEST_F(Conversor_, OpensWithBothFieldsAtZero) {
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Conversor € -- Ptas."));
  EXPECT_EQ(f->txtEuros->text(), QStringLiteral("0,00"));
  EXPECT_EQ(f->txtPtas->text(), QStringLiteral("0,00"));
}

TEST_F(Conversor_, TypedAmountsConvertBothWays) {
  struct Caso {
    bool euros;  // typed into the euro field, else into the peseta field
    const char* tecleado;
    const char* visto;  // what the typed field shows afterwards
    const char* otro;
  };
  const Caso casos[] = {
      {true, "1", "1", "166"},
      {true, "100", "100", "16639"},
      {true, "1.5", "1,5", "250"},  // 249,579 -> 249,58 -> 250
      {true, "0,5", "0,5", "83"},   // 83,193 -> 83,19 -> 83
      {false, "1000", "1000", "6,01"},
      {false, "166386", "166386", "1000"},
      {false, "83", "83", "0,5"},
      {true, "", "", "0"},
      {false, "", "", "0"},
  };
  for (const Caso& c : casos) {
    TWzEdit* campo = c.euros ? f->txtEuros : f->txtPtas;
    TWzEdit* otro = c.euros ? f->txtPtas : f->txtEuros;
    Teclear(campo, QString::fromUtf8(c.tecleado));
    EXPECT_EQ(campo->text(), QString::fromUtf8(c.visto)) << c.tecleado;
    EXPECT_EQ(otro->text(), QString::fromUtf8(c.otro)) << c.tecleado;
    EXPECT_TRUE(f->lblAviso->isHidden()) << c.tecleado;
  }
  EXPECT_TRUE(r.Mensajes().empty());
}

TEST_F(Conversor_, BadAmountsAreRefusedAtTheirFieldAndTheOtherKeepsItsValue) {
  struct Caso {
    bool euros;
    const char* antes;  // a good amount typed first
    const char* otroAntes;
    const char* anadido;  // then typed after it
  };
  const Caso casos[] = {
      {true, "2", "333", "x"},
      {true, "2", "333", "abc"},
      {true, "2,2", "366", ",3"},
      {false, "1000", "6,01", ".5"},  // pesetas have no decimals
      {false, "1000", "6,01", "mil"},
  };
  for (const Caso& c : casos) {
    TWzEdit* campo = c.euros ? f->txtEuros : f->txtPtas;
    TWzEdit* otro = c.euros ? f->txtPtas : f->txtEuros;
    Teclear(campo, QString::fromUtf8(c.antes));
    ASSERT_EQ(otro->text(), QString::fromUtf8(c.otroAntes));
    QTest::keyClicks(campo, QString::fromUtf8(c.anadido));
    EXPECT_EQ(otro->text(), QString::fromUtf8(c.otroAntes)) << c.anadido;
    EXPECT_FALSE(f->lblAviso->isHidden()) << c.anadido;
    EXPECT_FALSE(f->lblAviso->text().isEmpty()) << c.anadido;
    // What was typed stays, to be corrected; the corrected text converts again.
    EXPECT_TRUE(campo->text().endsWith(QString::fromUtf8(c.anadido).replace('.', ','))) << c.anadido;
    for (int i = 0; i < int(qstrlen(c.anadido)); ++i) QTest::keyClick(campo, Qt::Key_Backspace);
    EXPECT_EQ(otro->text(), QString::fromUtf8(c.otroAntes)) << c.anadido;
    EXPECT_TRUE(f->lblAviso->isHidden()) << c.anadido;
  }
  // Refused at the field, not by a message box.
  EXPECT_TRUE(r.Mensajes().empty());
}

TEST_F(Conversor_, ARefusalLeavesBothFieldsAndTheWholeNoticeReadable) {
  struct Caso {
    bool euros;
    const char* tecleado;
  };
  for (const Caso& c : {Caso{true, "2x"}, Caso{false, "1000.5"}, Caso{true, "12,5 euros a cuenta"}}) {
    SCOPED_TRACE(c.tecleado);
    Teclear(c.euros ? f->txtEuros : f->txtPtas, QString::fromUtf8(c.tecleado));
    QApplication::processEvents();
    ASSERT_FALSE(f->lblAviso->isHidden());
    for (TWzEdit* campo : {f->txtEuros, f->txtPtas}) {
      SCOPED_TRACE(campo->objectName().toStdString());
      EXPECT_GE(campo->height(), campo->sizeHint().height()) << "not squeezed";
      EXPECT_TRUE(f->rect().contains(QRect(campo->mapTo(f.data(), QPoint()), campo->size())));
    }
    // Every line of the notice inside the window.
    EXPECT_GE(f->lblAviso->height(), f->lblAviso->heightForWidth(f->lblAviso->width()));
    EXPECT_TRUE(f->rect().contains(QRect(f->lblAviso->mapTo(f.data(), QPoint()), f->lblAviso->size())));
  }
  Teclear(f->txtEuros, "1");
  EXPECT_EQ(f->txtPtas->text(), "166");
  EXPECT_GE(f->txtEuros->height(), f->txtEuros->sizeHint().height());
}

TEST(ConversorCalculo, RoundsToCentsThenToWholePesetas) {
  // 0,03 € = 4,99158 -> 4,99 -> 5; amounts too large for the money type are refused.
  EXPECT_EQ(Conversor::EurosAPesetas(QStringLiteral("0,03")), 5);
  EXPECT_EQ(Conversor::EurosAPesetas(QStringLiteral("-1")), -166);
  EXPECT_FALSE(Conversor::EurosAPesetas(QStringLiteral("99999999999999")));
  EXPECT_FALSE(Conversor::PesetasAEuros(QStringLiteral("99999999999999999")));
  EXPECT_EQ(Conversor::TextoEuros(*Conversor::PesetasAEuros(QStringLiteral("166386"))), QStringLiteral("1000"));
}

}  // namespace
