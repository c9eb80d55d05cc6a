// The letters' print dialog answered like a person: every recipient or a range, the copies, the
// printers of the system (a private CUPS queue), a range that makes no sense refused, exit declined.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "marketing/ventanas/Mailings_Imprimir.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorCups.h"

namespace {

void Clic(QWidget* w) {
  EXPECT_TRUE(Alcanzable(w));
  QTest::mouseClick(w, Qt::LeftButton);
  QApplication::processEvents();
}
// Selecting everything first makes a typed 3 replace the 1 already in the field; otherwise the
// result could be 13 or 31.
void Teclear(QWidget* w, const QString& texto) {
  EXPECT_TRUE(Alcanzable(w));
  w->setFocus();
  QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(w, texto);
}

// Holds what the caller of the dialog gets back. After an exit, the three numbers must still be
// those it passed in.
struct TRespuesta {
  bool ok;
  int desde, hasta, copias;
};

// Registers the person's actions first and then makes the call that opens the dialog, since that
// call returns only once the dialog has been answered.
TRespuesta Pedir(TRespondedorPrueba& r, std::function<void(TfrmMailings_Imprimir*)> persona) {
  r.AlDialogo([persona](QDialog* d) {
    d->show();
    QApplication::setActiveWindow(d);
    QApplication::processEvents();
    auto* f = qobject_cast<TfrmMailings_Imprimir*>(d);
    EXPECT_NE(f, nullptr);
    if (f) persona(f);
    if (d->isVisible()) Clic(f->btnSortir);  // a refused range left it open
    return d->result();
  });
  // The starting values are 1 to 7 and one copy, so a result of {3, 5, 2} can only have come from
  // the dialog, while {1, 7, 1} after an exit means nothing was written back.
  int impresora = -1, desde = 1, hasta = 7, copias = 1;
  const bool ok = TfrmMailings_Imprimir::PedirImpresion(nullptr, impresora, desde, hasta, copias);
  return {ok, desde, hasta, copias};
}

// First: the CUPS client keeps the server it met first for the whole process.
TEST(MailingsImprimir, ThePrintersAreTheSystemsAndTheChosenOneIsGivenBack) {
  TServidorCups cups;
  QString error;
  // Where no private print server can be started, the test is skipped rather than failed.
  if (!cups.Iniciar(QStringLiteral("Cartas"), &error)) GTEST_SKIP() << error.toStdString();
  TRespondedorPrueba r;
  QStringList vistas;
  // Capturing vistas by reference works because the dialog runs inside PedirImpresion, while the
  // list is still alive.
  r.AlDialogo([&vistas](QDialog* d) {
    auto* f = qobject_cast<TfrmMailings_Imprimir*>(d);
    d->show();
    for (int i = 0; i < f->cmbImpressores->count(); ++i) vistas << f->cmbImpressores->itemText(i);
    // A printer that is not listed gives index -1, which leaves the box without a choice; the
    // check for "Cartas" after the call then names the cause.
    f->cmbImpressores->setCurrentIndex(f->cmbImpressores->findText(QStringLiteral("Cartas")));
    Clic(f->btnImprimir);
    return d->result();
  });
  int impresora = -1, desde = 1, hasta = 2, copias = 1;
  ASSERT_TRUE(TfrmMailings_Imprimir::PedirImpresion(nullptr, impresora, desde, hasta, copias));
  EXPECT_TRUE(vistas.contains(QStringLiteral("Cartas"))) << vistas.join(',').toStdString();
  // The number given back is turned into a name again, so the test does not depend on the queue's
  // position among other printers.
  EXPECT_EQ(TfrmMailings_Imprimir::NombreImpresora(impresora), QStringLiteral("Cartas"));
}

// Each case plays one person at the dialog and states the values returned and the number of
// messages shown.
TEST(MailingsImprimir, TheRangeAndCopiesAreGivenBackOnlyWhenPrinting) {
  struct Caso {
    const char* porque;
    std::function<void(TfrmMailings_Imprimir*)> persona;
    TRespuesta esperado;
    int avisos;
  };
  const Caso casos[] = {
      {"every recipient, shown as 1 to 7",
       [](TfrmMailings_Imprimir* f) {
         EXPECT_TRUE(f->rbTodo->isChecked());
         EXPECT_EQ(f->txtHasta->text(), QStringLiteral("7"));
         // Desde cannot be edited while every recipient is chosen, so the cases that type a range
         // click rbClientes first.
         EXPECT_FALSE(f->txtDesde->isEnabled());
         Teclear(f->txtNumCopies, QStringLiteral("3"));
         Clic(f->btnImprimir);
       },
       {true, 1, 7, 3}, 0},
      {"positions 3 to 5, two copies",
       [](TfrmMailings_Imprimir* f) {
         Clic(f->rbClientes);
         Teclear(f->txtDesde, QStringLiteral("3"));
         Teclear(f->txtHasta, QStringLiteral("5"));
         Teclear(f->txtNumCopies, QStringLiteral("2"));
         Clic(f->btnImprimir);
       },
       {true, 3, 5, 2}, 0},
      {"a range typed, then exit",
       [](TfrmMailings_Imprimir* f) {
         // The 3 typed here must be lost: after the exit the caller still has 1 to 7.
         Clic(f->rbClientes);
         Teclear(f->txtDesde, QStringLiteral("3"));
         Clic(f->btnSortir);
       },
       {false, 1, 7, 1}, 0},
      {"Hasta below Desde is refused",
       [](TfrmMailings_Imprimir* f) {
         Clic(f->rbClientes);
         // From 6 to 2 is refused with one message and the dialog stays open. Pedir then leaves it
         // through the exit button, hence false with 1, 7 and 1 untouched.
         Teclear(f->txtDesde, QStringLiteral("6"));
         Teclear(f->txtHasta, QStringLiteral("2"));
         Clic(f->btnImprimir);
         EXPECT_TRUE(f->isVisible());
       },
       {false, 1, 7, 1}, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    // A new responder for each case starts the count of messages at zero.
    TRespondedorPrueba r;
    const TRespuesta t = Pedir(r, c.persona);
    EXPECT_EQ(t.ok, c.esperado.ok);
    EXPECT_EQ(t.desde, c.esperado.desde);
    EXPECT_EQ(t.hasta, c.esperado.hasta);
    EXPECT_EQ(t.copias, c.esperado.copias);
    EXPECT_EQ(int(r.Mensajes().size()), c.avisos) << r.Textos().join('|').toStdString();
  }
}

}  // namespace
