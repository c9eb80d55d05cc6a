// A long read in a list built on the base list (the towns of a province): whoever starts it,
// the window paints the rows read so far with "Detener", a stop keeps the rows read and says
// so, and closing the window during the read takes it away once the read has returned.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "frame/admin/CP_Poblaciones.h"
#include "frame/forms/Marco.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Checks what a list window does while a read of 100000 rows is still running. Moving the province
// box from Albacete, with one town, to Barcelona, with kMuchas towns, starts the read inside the
// key event. A 1 ms timer fires during that read and acts as the user, pressing either "Detener"
// or the close button. The lambdas only note what they saw; the assertions come after the read has
// returned. The row count must be large enough for the timer to fire before the read ends.
constexpr int kMuchas = 100000;

class GestionLecturaLarga : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida());
    s.bd.Ejecutar("DELETE FROM AX_PROVINCIAS");
    s.bd.Ejecutar("INSERT INTO AX_PROVINCIAS (ID, ID_EMPRESA, PVN_PROVINCIA, PVN_PAIS, PVN_CP) VALUES (201, 101, 'Albacete', 'España', '05')");
    s.bd.Ejecutar("INSERT INTO AX_PROVINCIAS (ID, ID_EMPRESA, PVN_PROVINCIA, PVN_PAIS, PVN_CP) VALUES (301, 101, 'Barcelona', 'España', '08')");
    s.bd.Ejecutar("INSERT INTO AX_CP_POBLACIONES (ID, ID_EMPRESA, CPP_POBLACION, CPP_CP, CPP_PVN_ID, CPP_CALLEJERO) "
                  "VALUES (1201, 101, 'Albacete', '05001', 201, 1)");
    // One block on the server inserts all the towns without a round trip for each. The keys run
    // from 10000 to 109999, clear of 1201 above, and the postcodes repeat every 1000 rows: I =
    // 1234 gives '08234'.
    s.bd.Ejecutar(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                 "INSERT INTO AX_CP_POBLACIONES (ID, ID_EMPRESA, CPP_POBLACION, CPP_CP, CPP_PVN_ID, CPP_CALLEJERO) "
                                 "VALUES (10000 + :I, 101, 'Pueblo ' || :I, '08' || LPAD(MOD(:I, 1000), 3, '0'), 301, 0); "
                                 "I = I + 1; END END")
                      .arg(kMuchas));
    ASSERT_TRUE(s.Iniciar());
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The list on Albacete, the first province of its country, and its one town.
  TfrmCP_Poblaciones_Gestion* Abrir() {
    auto* l = TfrmGestion::MostrarGestion<TfrmCP_Poblaciones_Gestion>(nullptr);
    QApplication::setActiveWindow(l->window());
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns the list.
    EXPECT_EQ(l->cmbProvincia->currentText(), "Albacete");
    EXPECT_EQ(l->cdsDatos->RecordCount(), 1);
    EXPECT_TRUE(l->pnlLectura->isHidden());
    return l;
  }
  // The user moves the province box with the keyboard: the rows are read again.
  static void Provincia(TfrmCP_Poblaciones_Gestion* l, Qt::Key tecla) {
    // The key changes the box's current item, so the result depends on the order of the provinces:
    // Down goes from Albacete to Barcelona and Up goes back.
    l->cmbProvincia->setFocus();
    QTest::keyClick(l->cmbProvincia, tecla);
    QApplication::processEvents();
  }

  TSesionPrueba s;
};

TEST_F(GestionLecturaLarga, DetenerStopsTheReadKeepingTheRowsReadAndSaysSo) {
  TRespondedorPrueba r;
  auto* l = Abrir();
  // The user presses "Detener" as soon as the progress shows.
  QStringList avisos;
  bool filtrosEnEspera = false, cerrarActivo = false, punteroNormal = false;
  QTimer vigia;
  vigia.setInterval(1);
  // Runs nested in the read, on the same thread, whenever the read lets events through. The test
  // on avisos makes it act once: later ticks find the text already noted and leave. The enabled
  // states and the pointer are copied here because they change back when the read ends.
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    if (l->pnlLectura->isHidden() || l->btnDetener->isHidden() || !avisos.isEmpty()) return;
    avisos << l->lblLectura->text();
    filtrosEnEspera = !l->cmbProvincia->isEnabled() && !l->cmbPais->isEnabled();
    cerrarActivo = l->btnCerrar->isEnabled();
    // overrideCursor returns null when no override is set, so it is tested before its shape is
    // asked for.
    punteroNormal = QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::ArrowCursor;
    QTest::mouseClick(l->btnDetener, Qt::LeftButton);
  });
  vigia.start();
  // Returns only after the read has been stopped, so the timer can be halted and the notes
  // examined.
  Provincia(l, Qt::Key_Down);
  vigia.stop();
  ASSERT_EQ(l->cmbProvincia->currentText(), "Barcelona");
  ASSERT_EQ(avisos.size(), 1) << "the progress was shown";
  EXPECT_TRUE(avisos[0].startsWith("Leyendo: ")) << avisos[0].toStdString();
  EXPECT_TRUE(filtrosEnEspera) << "the filters wait for the read";
  EXPECT_TRUE(cerrarActivo);
  EXPECT_TRUE(punteroNormal) << "the wait pointer gives way to \"Detener\"";
  EXPECT_TRUE(l->cdsDatos->FetchStopped());
  // The exact count depends on the machine's speed; it can only be bounded between 0 and kMuchas,
  // and the notice must then quote the same number, with the locale's digit grouping.
  const int mostradas = l->cdsDatos->RecordCount();
  EXPECT_GT(mostradas, 0) << "the rows read until the stop stay";
  EXPECT_LT(mostradas, kMuchas);
  EXPECT_FALSE(l->pnlLectura->isHidden());
  EXPECT_TRUE(l->btnDetener->isHidden());
  EXPECT_EQ(l->lblLectura->text(),
            QString::fromUtf8("Lectura detenida: se muestran las %1 primeras filas leídas.").arg(QLocale().toString(mostradas)));
  EXPECT_TRUE(l->cmbProvincia->isEnabled());
  EXPECT_TRUE(l->cmbPais->isEnabled());
  EXPECT_TRUE(l->btnEditar->isEnabled()) << "the rows shown can be opened";
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "no pointer left behind";

  // A short read takes the notice away; read to its end, every town is there.
  Provincia(l, Qt::Key_Up);
  EXPECT_EQ(l->cdsDatos->RecordCount(), 1);
  EXPECT_TRUE(l->pnlLectura->isHidden());
  // The timer is no longer running, so nobody presses "Detener" and the same read goes to its end.
  Provincia(l, Qt::Key_Down);
  EXPECT_FALSE(l->cdsDatos->FetchStopped());
  EXPECT_EQ(l->cdsDatos->RecordCount(), kMuchas);
  EXPECT_TRUE(l->pnlLectura->isHidden());
  EXPECT_TRUE(l->cmbProvincia->isEnabled());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join(" | ").toStdString();
}

TEST_F(GestionLecturaLarga, ClosingTheListWhileItReadsStopsTheReadAndTheWindowGoes) {
  TRespondedorPrueba r;
  // The QPointer turns null when the window is destroyed, which lets the test tell closed from
  // deleted.
  QPointer<TfrmCP_Poblaciones_Gestion> l = Abrir();
  bool cerrada = false;
  QTimer vigia;
  vigia.setInterval(1);
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    // The window is tested for null before its panel is touched, and cerrada keeps a later tick
    // from clicking the button again.
    if (cerrada || !l || l->pnlLectura->isHidden()) return;
    cerrada = true;
    QTest::mouseClick(l->btnCerrar, Qt::LeftButton);
  });
  vigia.start();
  // The key is sent directly and not through Provincia, whose extra processEvents would run before
  // the window's state could be checked.
  l->cmbProvincia->setFocus();
  QTest::keyClick(l->cmbProvincia, Qt::Key_Down);
  vigia.stop();
  ASSERT_TRUE(cerrada) << "closed while reading";
  ASSERT_FALSE(l.isNull()) << "not deleted while its read was on the stack";
  EXPECT_TRUE(l->cdsDatos->FetchStopped());
  // The closed window has already left the open lists although it still exists; its deletion waits
  // for the next line.
  EXPECT_TRUE(TfrmGestion::ListasAbiertas().empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(l.isNull());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join(" | ").toStdString();
}

}  // namespace
