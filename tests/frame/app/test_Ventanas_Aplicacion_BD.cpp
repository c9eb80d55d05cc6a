// The about box opened from its action, on a database whose numbers differ from the program's.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "Version.h"
#include "frame/app/AcercaDe.h"
#include "frame/app/Ventanas_Aplicacion.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Opens the about box through its registered action and checks that its texts come from the
// configuration row. Version numbers and a price list date are written first, then a responder
// stands in for the modal dialog: it copies the labels, clicks OK and returns the result. The
// expectations run after AbrirVentana has returned, on those copies.
TEST(AcercaDe, ShowsTheDatabaseNumbersNotTheProgramOnes) {
  TSesionPrueba s;
  ASSERT_TRUE(s.Iniciar());
  VaciarAperturas();
  RegistrarVentanasAplicacion();
  QString error;
  ASSERT_TRUE(s.data->Config().Escribir({{QStringLiteral("CFG_VER_VERSION"), 0},
                                         {QStringLiteral("CFG_VER_SUBVERSION"), 9},
                                         {QStringLiteral("CFG_VER_REVISION"), 7},
                                         {QStringLiteral("CFG_TARIFAS_DISTRIBUCION"), QDateTime(QDate(2025, 3, 4), QTime(10, 30))}},
                                        &error))
      << error.toStdString();
  TRespondedorPrueba r;
  QString version, tarifas;
  bool modal = false, sinDueno = false;
  // Any other dialog is rejected and leaves modal false, so the test fails instead of waiting for
  // a user.
  r.AlDialogo([&](QDialog* d) {
    auto* f = qobject_cast<TfrmAcercaDe*>(d);
    if (!f) return int(QDialog::Rejected);
    version = f->lblVersion->text();
    tarifas = f->lblTarifas->text();
    sinDueno = f->parent() == nullptr;
    modal = true;
    auto* ok = f->findChild<QPushButton*>(QStringLiteral("btnOK"));
    f->show();
    if (ok) QTest::mouseClick(ok, Qt::LeftButton);
    return f->result();
  });
  ASSERT_TRUE(AbrirVentana("actAyuda_AcercaDe"));
  EXPECT_TRUE(modal);
  EXPECT_TRUE(sinDueno);
  // Built from 0, 9 and 7: the revision is padded to two digits, giving 0.9.07.
  EXPECT_EQ(version, QStringLiteral("Versión 0.9.07"));
  EXPECT_FALSE(version.contains(QStringLiteral(LENTORA_VERSION_STRING)));
  EXPECT_EQ(tarifas, QStringLiteral("Tarifas actualizadas el 04/03/2025"));
  VaciarAperturas();
}

}  // namespace
