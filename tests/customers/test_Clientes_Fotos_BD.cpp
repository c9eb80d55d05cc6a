// Customer photos driven like a person, with the test camera: the webcam window, the four-slot
// photo window ("Espejo Electrónico" and a customer's), its prints, the image viewer, and the
// pupillary distances marked with the mouse on a photo and written into the latest examination.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "customers/Clientes.h"
#include "customers/Clientes_Foto.h"
#include "customers/Clientes_Fotos.h"
#include "customers/Clientes_V_Optometria.h"
#include "customers/Imagen.h"
#include "customers/Ventanas_Clientes.h"
#include "customers/WebCam.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "platform/camara/CamaraPrueba.h"
#include "report/Preview.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"

// The tests work real windows with mouse and keyboard events and then look at the widgets, the
// messages shown and the database. A picture goes from the test camera through the webcam window
// to whoever asked for it: a slot, the customer card or the photo window. There five marks and a
// typed width become distances that are saved in an examination. Windows are found among the
// application's top-level widgets, so those left open by one step can be met by the next. The
// camera factory is shared too, and the fixture sets it before each test and clears it afterwards.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using Plataforma::TCamaraPrueba;

namespace {

// Gives the first visible top-level window of the type, or null. A closed window that is not yet
// destroyed is hidden and so is passed over. With several open, which one comes first is not
// fixed, so tests close the others or count instead.
template <class T>
T* Abierta() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<T*>(w); f && f->isVisible()) return f;
  return nullptr;
}
// Counts where Abierta would stop at the first, to tell one window reused from a second one
// opened.
template <class T>
int Abiertas() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<T*>(w); f && f->isVisible()) ++n;
  return n;
}

// The reach check goes first because QTest hands the event straight to the widget, even when a
// person could not get at it. Pending events are then run, so the effects of the click can be
// checked on return.
void Clic(QAbstractButton* b) {
  ASSERT_ALCANZABLE(b);
  QTest::mouseClick(b, Qt::LeftButton);
  QApplication::processEvents();
}

// The colour at the middle of a picture, for pictures of one plain colour (JPEG keeps it close).
bool ColorCercano(const QImage& a, const QColor& c) {
  const QColor m = a.pixelColor(a.width() / 2, a.height() / 2);
  // Each channel may differ by up to 6: a red of 96 passes for 90, and 97 does not.
  return std::abs(m.red() - c.red()) <= 6 && std::abs(m.green() - c.green()) <= 6 && std::abs(m.blue() - c.blue()) <= 6;
}

// Adds the test camera and customer 101 to the customers' fixture, with helpers that repeat a
// person's steps in the photo window.
class Fotos : public TClientesPrueba {
 protected:
  // The base goes first, since Cliente needs its database. The camera is installed before any test
  // opens a window that would ask for one.
  void SetUp() override {
    TClientesPrueba::SetUp();
    // One frame per start: what a test reads before capturing is what is captured.
    Plataforma::InstalarCamaraPrueba({QString::fromUtf8("Cámara USB"), QString::fromUtf8("Cámara del portátil")}, 0);
    Cliente(101, "Pere", "Roca");
  }
  // Webcam and preview windows are closed before the base cleans up. The camera factory and the
  // registered openings outlive the fixture object, so they are emptied last and the next test
  // starts without them.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* c = qobject_cast<TfrmWebCam*>(w)) c->close();
      if (auto* p = qobject_cast<TfrxPreview*>(w)) p->close();
    }
    TClientesPrueba::TearDown();
    Liberados();
    Plataforma::FabricaCamara() = nullptr;
    VaciarAperturas();
  }
  // The examination belongs to customer 101 and its distances are not set, so a NULL read later
  // means that nobody wrote them.
  void Optometria(qint64 id, const char* fecha) {
    s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA) VALUES (?, ?, 101, ?)",
                  {id, optica, QString::fromLatin1(fecha)});
  }
  // The webcam window shown now, its capture clicked.
  static void CapturarWebCam() {
    // Takes whichever webcam window is visible, so only one should be open. Liberados then lets
    // the closed window go before the test continues.
    TfrmWebCam* w = Abierta<TfrmWebCam>();
    ASSERT_NE(w, nullptr);
    Clic(w->btnCapturar);
    Liberados();
  }
  // A photo window whose picture area is 640 x 480: a press lands on its own pixel.
  TfrmClientes_Foto* Foto(qint64 cliente) {
    // The picture is smaller than the area and of one colour that no mark uses, so a test can tell
    // picture, mark and empty background apart by a single pixel.
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(QColor(90, 120, 150));
    auto* f = TfrmClientes_Foto::CreateFoto(nullptr, img, cliente);
    // At 640 x 480 the scale is max(480 / 480, 640 / 640) = 1, which is what lets the tests write
    // frame positions as mouse positions.
    f->imgFoto->setFixedSize(640, 480);
    f->resize(1100, 620);
    QApplication::processEvents();
    return f;
  }
  // The button chooses which mark the presses set. The mode lasts, so several presses in one call
  // move the same mark and the last one stands.
  static void Marcar(TfrmClientes_Foto* f, QPushButton* modo, std::initializer_list<QPoint> pulsaciones) {
    Clic(modo);
    for (const QPoint& p : pulsaciones) QTest::mouseClick(f->imgFoto, Qt::LeftButton, {}, p);
  }
  // The references are 400 apart, so with 140 mm typed each unit is 0,35 mm. The pupils are 190
  // apart, and the nose is 96 from one and 94 from the other.
  static void CincoPuntos(TfrmClientes_Foto* f) {
    Marcar(f, f->btnReferenciaOD, {{100, 200}});
    Marcar(f, f->btnReferenciaOI, {{500, 200}});
    Marcar(f, f->btnPupilaOD, {{220, 210}});
    Marcar(f, f->btnPupilaOI, {{410, 212}});
    Marcar(f, f->btnNariz, {{316, 240}});
  }
  // Read from the table and not from an open card, in the order right, left, interpupillary; tests
  // use index 2 for the last.
  QVariantList Distancias(qint64 id) {
    return {Valor("SELECT OPT_OD_NP_LEJOS FROM CL_OPTOMETRIAS WHERE ID = ?", {id}),
            Valor("SELECT OPT_OI_NP_LEJOS FROM CL_OPTOMETRIAS WHERE ID = ?", {id}),
            Valor("SELECT OPT_IP_LEJOS FROM CL_OPTOMETRIAS WHERE ID = ?", {id})};
  }
};

// --- pupillary distances --------------------------------------------------------------------------

TEST_F(Fotos, FiveMarksGiveTheDistancesAndGuardarWritesTheLatestExamination) {
  Optometria(1, "2026-03-01");
  Optometria(2, "2026-11-20");
  Optometria(3, "2026-11-20");  // two on the latest date: the greater key
  Optometria(4, "2026-05-10");
  auto* f = Foto(101);
  // The width is typed before marking, so the results can appear with the fifth mark.
  Teclear(f->txtDistanciaReferencia, "140");
  CincoPuntos(f);
  EXPECT_EQ(f->Puntos().nariz, QPoint(316, 240));
  // 190 x 0,35 = 66,50; 96 x 0,35 = 33,60; 94 x 0,35 = 32,90.
  EXPECT_EQ(f->txtDistanciaInterpupilar->text(), "66,50");
  EXPECT_EQ(f->txtDistanciaNasopupilarOD->text(), "33,60");
  EXPECT_EQ(f->txtDistanciaNasopupilarOI->text(), "32,90");
  // The mode stays: a second press moves the nose, and the results follow.
  QTest::mouseClick(f->imgFoto, Qt::LeftButton, {}, QPoint(320, 241));
  EXPECT_EQ(f->Puntos().nariz, QPoint(320, 241));
  EXPECT_EQ(f->txtDistanciaNasopupilarOD->text(), "35,00");  // 100 x 0,35
  EXPECT_EQ(f->txtDistanciaNasopupilarOI->text(), "31,50");  // 90 x 0,35
  // The marks are drawn where they were set: red cross, yellow pupil, navy diamond.
  const QImage d = f->imgFoto->Dibujo();
  EXPECT_EQ(d.size(), QSize(640, 480));
  // Five pixels right of the reference at (100, 200), so it is an arm of the cross that is checked
  // and not its centre.
  EXPECT_EQ(d.pixelColor(105, 200), QColor(Qt::red));
  EXPECT_EQ(d.pixelColor(220, 210), QColor(Qt::yellow));
  // Just left of the nose at its second position, (320, 241).
  EXPECT_EQ(d.pixelColor(315, 241), QColor(0, 0, 128));
  EXPECT_EQ(d.pixelColor(600, 400), QColor(Qt::white));  // outside the 400 x 300 picture
  EXPECT_EQ(d.pixelColor(50, 50), QColor(90, 120, 150));

  Clic(f->btnGuardarDistancias);
  // The values after the nose was moved, not the first ones. They go to 3, which shares its date
  // with 2.
  EXPECT_EQ(Distancias(3), (QVariantList{35.0, 31.5, 66.5}));
  for (qint64 otra : {1, 2, 4}) EXPECT_TRUE(Distancias(otra)[2].isNull()) << otra;
  // Saving also brings up the card of the examination it wrote, already showing the new values.
  auto* card = Abierta<TfrmClientes_Optometria>();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->Clave(), 3);
  EXPECT_DOUBLE_EQ(card->cdsDatos->FieldByName("OPT_IP_LEJOS")->AsFloat(), 66.5);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

TEST_F(Fotos, AnOpenExaminationCardReceivesTheDistancesInsteadOfTheTable) {
  Optometria(7, "2026-11-20");
  // The card is open before the distances are saved, which is the condition that changes where
  // they go.
  auto* card = TfrmClientes_Optometria::CreateOptometria(nullptr, 7, nullptr, nullptr);
  ASSERT_NE(card, nullptr);
  auto* f = Foto(101);
  Teclear(f->txtDistanciaReferencia, "140");
  CincoPuntos(f);
  Clic(f->btnGuardarDistancias);
  EXPECT_TRUE(Distancias(7)[2].isNull());  // nothing written behind the card
  EXPECT_EQ(Abiertas<TfrmClientes_Optometria>(), 1);
  // The values wait in the card as an unsaved edit, so the user can still decide about them.
  EXPECT_TRUE(card->cdsDatos->Editing());
  EXPECT_DOUBLE_EQ(card->cdsDatos->FieldByName("OPT_OD_NP_LEJOS")->AsFloat(), 33.6);
  EXPECT_DOUBLE_EQ(card->cdsDatos->FieldByName("OPT_OI_NP_LEJOS")->AsFloat(), 32.9);
  EXPECT_DOUBLE_EQ(card->cdsDatos->FieldByName("OPT_IP_LEJOS")->AsFloat(), 66.5);
  // The card's save writes them.
  ASSERT_TRUE(card->Guardar(false));
  // Only the card's own save brings the three values to the table.
  EXPECT_EQ(Distancias(7), (QVariantList{33.6, 32.9, 66.5}));
}

TEST_F(Fotos, GuardarRefusesWithTheThreeWarningsAndWritesNothing) {
  Optometria(5, "2026-11-20");
  struct Caso {
    qint64 cliente;
    int puntos;        // marks set before "Guardar"
    bool eliminar;     // "Eliminar Puntos" after marking
    const char* aviso;
  };
  // Each case lacks one thing only: a customer, the fifth mark, the marks after deleting them, or
  // an examination. Customer 102 has all five marks, so the last warning can only come from having
  // no examination.
  const Caso casos[] = {
      {0, 5, false, "La imagen no está asociada a ningún Cliente"},
      {101, 4, false, "Debe calcular las distancias"},
      {101, 5, true, "Debe calcular las distancias"},
      {102, 5, false, "El Cliente no tiene ninguna Optometría donde asignar las distancias interpupilares"},
  };
  Cliente(102, "Marta", "Vila");
  for (const Caso& c : casos) {
    auto* f = Foto(c.cliente);
    Teclear(f->txtDistanciaReferencia, "140");
    Marcar(f, f->btnReferenciaOD, {{100, 200}});
    Marcar(f, f->btnReferenciaOI, {{500, 200}});
    Marcar(f, f->btnPupilaOD, {{220, 210}});
    Marcar(f, f->btnPupilaOI, {{410, 212}});
    if (c.puntos == 5) Marcar(f, f->btnNariz, {{316, 240}});
    // Four marks leave the results as they were: empty.
    if (c.puntos == 4) {
      EXPECT_TRUE(f->txtDistanciaInterpupilar->text().isEmpty());
    }
    if (c.eliminar) {
      // The results are there before the deletion, so the refusal that follows is due to the
      // button.
      EXPECT_EQ(f->txtDistanciaInterpupilar->text(), "66,50");
      Clic(f->btnEliminarPuntos);
      EXPECT_EQ(f->Modo(), TfrmClientes_Foto::TModo::Ninguno);
      QTest::mouseClick(f->imgFoto, Qt::LeftButton, {}, QPoint(10, 10));  // no mode: nothing
      // Shows two things: the deletion cleared the mark, and the press at (10, 10) did not set it
      // again.
      EXPECT_FALSE(DistanciasFoto::Marcado(f->Puntos().referenciaOD));
    }
    // Messages pile up over the four cases, so each one is measured from the count before its
    // click and must add exactly one.
    const size_t antes = r.Mensajes().size();
    Clic(f->btnGuardarDistancias);
    ASSERT_EQ(r.Mensajes().size(), antes + 1) << c.aviso;
    EXPECT_EQ(r.Mensajes().back().texto, QString::fromUtf8(c.aviso));
    EXPECT_EQ(r.Mensajes().back().tipo, TipoMensaje::Aviso);
    EXPECT_EQ(Abiertas<TfrmClientes_Optometria>(), 0) << c.aviso;
    // Closed and released before the next case opens its own photo window.
    f->close();
    Liberados();
  }
  // Checked once after all the cases: none of the refusals left a distance in the examination of
  // 101.
  EXPECT_TRUE(Distancias(5)[2].isNull());
}

TEST_F(Fotos, AReferenceThatIsNotANumberIsRefusedAndTheResultsStay) {
  auto* f = Foto(101);
  Teclear(f->txtDistanciaReferencia, "140");
  CincoPuntos(f);
  ASSERT_EQ(f->txtDistanciaInterpupilar->text(), "66,50");
  // The marks are still complete, so only the text can be the cause of the refusal.
  Teclear(f->txtDistanciaReferencia, "x14");
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("no es un valor numérico válido"))) << r.Textos().join("|").toStdString();
  EXPECT_EQ(f->txtDistanciaInterpupilar->text(), "66,50");
  // Nor is what was worked from the earlier width saved under the new text.
  Optometria(6, "2026-11-20");
  // The examination now exists, so the warning is about the distances and not about a customer
  // without examinations, though 66,50 is still on display.
  Clic(f->btnGuardarDistancias);
  EXPECT_EQ(r.Textos().last(), "Debe calcular las distancias");
  EXPECT_TRUE(Distancias(6)[2].isNull());
  // A width with the decimal comma.
  Teclear(f->txtDistanciaReferencia, "70,5");
  EXPECT_EQ(f->txtDistanciaInterpupilar->text(), "33,49");  // 190 x 70,5 / 400 = 33,4875
}

TEST_F(Fotos, CapturarImagenReplacesTheWorkingPictureAndKeepsTheMarks) {
  auto* f = Foto(101);
  // The mark is set on the first picture, to see whether it outlives the change of picture.
  Marcar(f, f->btnPupilaOD, {{220, 210}});
  Clic(f->btnCapturarImagen);
  auto* w = Abierta<TfrmWebCam>();
  ASSERT_NE(w, nullptr);
  // The fixture's camera gives one frame per start, so this is the frame that the capture will
  // deliver.
  const QImage vista = w->Camara()->FotogramaActual();
  CapturarWebCam();
  // The size changes from 400 x 300 to the camera's 320 x 240, which proves that the picture was
  // replaced and not just redrawn.
  EXPECT_EQ(f->ImagenTrabajo().size(), QSize(320, 240));
  EXPECT_EQ(f->ImagenTrabajo().pixelColor(10, 10), vista.pixelColor(10, 10));
  EXPECT_EQ(f->imgFoto->Dibujo().pixelColor(220, 210), QColor(Qt::yellow));
}

// --- webcam ---------------------------------------------------------------------------------------

TEST_F(Fotos, TheWebcamCapturesOnceStopsTheDeviceAndClosesAndSwitchesDevices) {
  // The receiver writes into this list by reference, so the list is declared before the window
  // that calls it.
  QList<QImage> recibidas;
  auto* w = TfrmWebCam::Create(nullptr, [&](const QImage& img) { recibidas << img; });
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Captura de Imagen");
  EXPECT_EQ(w->cmbCamara->count(), 2);
  EXPECT_EQ(w->Camara()->Dispositivo(), QString::fromUtf8("Cámara USB"));
  EXPECT_EQ(TCamaraPrueba::Activas(), 1);
  // Another camera chosen: the first one stops and the chosen one runs.
  ASSERT_ALCANZABLE(w->cmbCamara);
  w->cmbCamara->setFocus();
  QTest::keyClick(w->cmbCamara, Qt::Key_Down);
  EXPECT_EQ(w->Camara()->Dispositivo(), QString::fromUtf8("Cámara del portátil"));
  // Still one: had the first camera gone on running beside the chosen one, this would be 2.
  EXPECT_EQ(TCamaraPrueba::Activas(), 1);
  // Read after the change of camera, so the comparison below also shows that the capture came from
  // the second device.
  const QImage actual = w->Camara()->FotogramaActual();
  CapturarWebCam();
  ASSERT_EQ(recibidas.size(), 1);
  EXPECT_EQ(recibidas[0].pixelColor(5, 5), actual.pixelColor(5, 5));
  EXPECT_EQ(TCamaraPrueba::Activas(), 0);
  EXPECT_EQ(Abierta<TfrmWebCam>(), nullptr);
}

TEST_F(Fotos, TheWebcamShowsTheLiveFrames) {
  // Replaces the camera from SetUp. With 20 instead of 0, frames keep coming, which this test
  // needs.
  Plataforma::InstalarCamaraPrueba({QString::fromUtf8("Cámara USB")}, 20);
  auto* w = TfrmWebCam::Create(nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  const QColor primero = w->Camara()->FotogramaActual().pixelColor(0, 0);
  // qWait runs the event loop, without which no new frame could arrive.
  QTest::qWait(200);
  EXPECT_NE(w->Camara()->FotogramaActual().pixelColor(0, 0), primero);
  ASSERT_FALSE(w->imgVista->pixmap().isNull());
  // What is on screen is compared with the camera's latest frame. The middle of the picture is
  // used, away from its edges, and one pixel of the frame is enough because it has a single
  // colour.
  EXPECT_EQ(w->imgVista->pixmap().toImage().pixelColor(w->imgVista->pixmap().width() / 2, w->imgVista->pixmap().height() / 2),
            w->Camara()->FotogramaActual().pixelColor(0, 0));
}

TEST_F(Fotos, AReceiverThatThrowsIsToldAndTheWindowStillCloses) {
  // Stands in for a receiver that fails while storing the picture. The exception must end in a
  // message and not escape from the click.
  auto* w = TfrmWebCam::Create(nullptr, [](const QImage&) { throw std::runtime_error("disco lleno"); });
  ASSERT_NE(w, nullptr);
  CapturarWebCam();
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Error);
  EXPECT_TRUE(r.Mensajes()[0].texto.startsWith("No se ha podido guardar Imagen"));
  EXPECT_EQ(Abierta<TfrmWebCam>(), nullptr);
  // The failure must not leave the camera running behind a closed window.
  EXPECT_EQ(TCamaraPrueba::Activas(), 0);
}

TEST_F(Fotos, SalirAndClosingCallNobodyAndStopTheDevice) {
  int llamadas = 0;
  // Both windows share the counter, so one check at the end covers the button and the window's own
  // closing.
  auto* w = TfrmWebCam::Create(nullptr, [&](const QImage&) { ++llamadas; });
  ASSERT_NE(w, nullptr);
  Clic(w->btnSalir);
  Liberados();
  auto* w2 = TfrmWebCam::Create(nullptr, [&](const QImage&) { ++llamadas; });
  ASSERT_NE(w2, nullptr);
  w2->close();
  Liberados();
  EXPECT_EQ(llamadas, 0);
  EXPECT_EQ(TCamaraPrueba::Activas(), 0);
  EXPECT_EQ(Abierta<TfrmWebCam>(), nullptr);
}

TEST_F(Fotos, TheSettingsDialogsApplyWhatTheDeviceOffers) {
  auto* w = TfrmWebCam::Create(nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // The answer is prepared before the click, because a modal dialog holds the click until it is
  // closed. The function acts as the user and returns the button pressed.
  r.AlDialogo([](QDialog* d) {
    auto* cmb = d->findChild<QComboBox*>("cmbFormato");
    EXPECT_EQ(cmb->count(), 2);
    EXPECT_EQ(cmb->itemText(1), "640 x 480, 15 - 30 fps");
    cmb->setCurrentIndex(1);
    return int(QDialog::Accepted);
  });
  Clic(w->btnConfigurarCamara);
  // The second format was chosen in the dialog, and the camera itself must report it, not just the
  // list.
  EXPECT_EQ(w->Camara()->FormatoActual().resolucion, QSize(640, 480));
  r.AlDialogo([](QDialog* d) {
    auto* b = d->findChild<QComboBox*>("cmbBalanceBlancos");
    EXPECT_EQ(b->itemText(1), "Manual");
    b->setCurrentIndex(1);
    d->findChild<QDoubleSpinBox*>("spnZoom")->setValue(2);
    return int(QDialog::Accepted);
  });
  Clic(w->btnConfigurarImagen);
  EXPECT_EQ(w->Camara()->Ajustes().balanceBlancos, 1);
  EXPECT_FLOAT_EQ(w->Camara()->Ajustes().zoom, 2);
  // Cancelled: nothing changes.
  r.AlDialogo([](QDialog* d) {
    d->findChild<QDoubleSpinBox*>("spnZoom")->setValue(3);
    return int(QDialog::Rejected);
  });
  Clic(w->btnConfigurarImagen);
  // The dialog was left at 3 and rejected, so the camera keeps the accepted 2.
  EXPECT_FLOAT_EQ(w->Camara()->Ajustes().zoom, 2);
  // This camera sends no further frames by itself, so one is asked for. It comes in the size
  // chosen in the first dialog.
  static_cast<TCamaraPrueba*>(w->Camara())->Emitir();
  EXPECT_EQ(w->Camara()->FotogramaActual().size(), QSize(640, 480));
}

TEST_F(Fotos, WithoutACameraTheErrorIsShownAndNoWebcamWindow) {
  // The real Qt Multimedia side, as on a workstation without a camera.
  Plataforma::FabricaCamara() = nullptr;
  // The test needs a machine without cameras. Where there is one, the test is skipped, since the
  // error would not appear.
  if (!Plataforma::CrearCamaraQt()->Dispositivos().isEmpty()) GTEST_SKIP() << "this machine has a camera";
  bool llamado = false;
  EXPECT_EQ(TfrmWebCam::Create(nullptr, [&](const QImage&) { llamado = true; }), nullptr);
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("No se ha encontrado ninguna cámara disponible")});
  // The four-slot window still opens, without a webcam window.
  auto* f = TfrmClientes_Fotos::CreateConId(nullptr, 101);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(Abierta<TfrmWebCam>(), nullptr);
  // One message from the direct attempt and one from the four-slot window, which tries the webcam
  // by itself on opening.
  EXPECT_EQ(r.Textos().size(), 2);
  EXPECT_FALSE(llamado);
}

// --- four slots -----------------------------------------------------------------------------------

TEST_F(Fotos, EspejoElectronicoOpensTheWebcamForSlotOneAndWritesNothing) {
  // AbrirVentana looks a window up by name, so the customers' windows must be registered first.
  RegistrarVentanasClientes();
  const qint64 clientes = Valor("SELECT COUNT(*) FROM CL_CLIENTES").toLongLong();
  ASSERT_TRUE(AbrirVentana("actUtiles_Fotos"));
  auto* f = Abierta<TfrmClientes_Fotos>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->windowTitle().left(5), "Fotos");
  ASSERT_NE(Abierta<TfrmWebCam>(), nullptr);
  CapturarWebCam();
  EXPECT_FALSE(f->Foto(1).isNull());
  // Slot 1 has a picture by now, so its button is off because there is no customer to save it to.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(f->btnGuardarFoto[size_t(i)]->isEnabled()) << i;
  // Of the record buttons only Salir, Imprimir and the designer.
  for (QToolButton* b : {f->btnNou, f->btnGuardar, f->btnBorrar, f->btnPrimer, f->btnUltim}) EXPECT_TRUE(b->isHidden());
  EXPECT_FALSE(f->btnImprimir->isHidden());
  EXPECT_FALSE(f->btnDisenador->isHidden());
  Clic(f->btnSortir);
  Liberados();
  EXPECT_EQ(Abierta<TfrmClientes_Fotos>(), nullptr);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();  // not even a question
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_CLIENTES").toLongLong(), clientes);
}

TEST_F(Fotos, GuardarFotoOfSlotThreeStoresItsPictureAsJpegAtOnce) {
  // A known date and a photo that is no picture are stored first, so the test can see that the
  // photo changes and the date does not.
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_FECHA_ACT = '2025-01-02', CLI_FOTO = ? WHERE ID = 101", {QByteArray("antigua")});
  auto* f = TfrmClientes_Fotos::CreateConId(nullptr, 101);
  ASSERT_NE(f, nullptr);
  Clic(Abierta<TfrmWebCam>()->btnSalir);  // the one opened for slot 1
  Liberados();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(f->btnGuardarFoto[size_t(i)]->isEnabled()) << "an empty slot never saves";
  // Slot 3 is filled before slot 1, so its picture is neither the latest capture nor the first
  // slot's. Saving the wrong one would show in the colour.
  Clic(f->btnCapturarFoto[2]);
  CapturarWebCam();
  Clic(f->btnCapturarFoto[0]);
  CapturarWebCam();
  ASSERT_FALSE(f->Foto(3).isNull());
  EXPECT_NE(f->Foto(3).pixelColor(1, 1), f->Foto(1).pixelColor(1, 1));
  // Slot 2 is still empty and stays off while its neighbours have pictures: each button follows
  // its own slot.
  EXPECT_FALSE(f->btnGuardarFoto[1]->isEnabled());
  Clic(f->btnGuardarFoto[2]);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
  const QByteArray jpeg = Valor("SELECT CLI_FOTO FROM CL_CLIENTES WHERE ID = 101").toByteArray();
  // These three bytes open every JPEG file, so the column holds an encoded picture and not raw
  // pixels.
  EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
  QImage guardada;
  ASSERT_TRUE(guardada.loadFromData(jpeg, "JPG"));
  EXPECT_EQ(guardada.size(), f->Foto(3).size());
  EXPECT_TRUE(ColorCercano(guardada, f->Foto(3).pixelColor(1, 1)));
  // The check above would mean little if both slots looked alike, so the stored picture must also
  // differ from slot 1.
  EXPECT_FALSE(ColorCercano(guardada, f->Foto(1).pixelColor(1, 1)));
  EXPECT_EQ(Valor("SELECT CLI_FECHA_ACT FROM CL_CLIENTES WHERE ID = 101").toDate(), QDate(2025, 1, 2));
  // The photo went straight to the table and leaves nothing pending in the window.
  EXPECT_FALSE(f->HayCambios());
}

TEST_F(Fotos, TheFourSlotPrintCarriesEachSlotsPictureAndAnEmptySlotAnEmptyFrame) {
  auto* f = TfrmClientes_Fotos::CreateConId(nullptr, 101);
  ASSERT_NE(f, nullptr);
  // Opening the window already started the webcam for slot 1; slots 2 and 3 are asked for with
  // their own buttons.
  CapturarWebCam();
  for (size_t i = 1; i < 3; ++i) {
    Clic(f->btnCapturarFoto[i]);
    CapturarWebCam();
  }
  // Slot 4 stays empty.
  Clic(f->btnImprimir);
  auto* v = Abierta<TfrxPreview>();
  ASSERT_NE(v, nullptr) << r.Textos().join("|").toStdString();
  for (int n = 1; n <= 4; ++n) {
    const auto e = v->Informe().Elementos(0, QStringLiteral("Foto%1").arg(n));
    ASSERT_EQ(e.size(), 1u) << n;
    if (n == 4) {
      // The frame is still on the page, with no picture: an empty slot does not repeat a
      // neighbour's.
      EXPECT_TRUE(e[0]->imagen.isNull());
    } else {
      ASSERT_FALSE(e[0]->imagen.isNull()) << n;
      EXPECT_TRUE(ColorCercano(e[0]->imagen, f->Foto(n).pixelColor(1, 1))) << n;
    }
  }
  // Closed so that the next search for a preview finds the second print and not this one.
  v->close();
  Liberados();
  // One slot alone, into the one-picture template.
  Clic(f->btnImprimirFoto[1]);
  v = Abierta<TfrxPreview>();
  ASSERT_NE(v, nullptr);
  // The one-picture template names its only frame Foto1, whichever slot is printed; here it must
  // carry slot 2.
  const auto e = v->Informe().Elementos(0, QStringLiteral("Foto1"));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_TRUE(ColorCercano(e[0]->imagen, f->Foto(2).pixelColor(1, 1)));
  EXPECT_FALSE(f->HayCambios());
}

TEST_F(Fotos, ZoomOpensThePhotoWindowOnACopyOfTheSlot) {
  auto* f = TfrmClientes_Fotos::CreateConId(nullptr, 101);
  CapturarWebCam();
  Clic(f->btnZoomFoto[0]);
  auto* foto = Abierta<TfrmClientes_Foto>();
  ASSERT_NE(foto, nullptr);
  EXPECT_EQ(foto->IdCliente, 101);
  EXPECT_EQ(foto->ImagenTrabajo().pixelColor(3, 3), f->Foto(1).pixelColor(3, 3));
  // Opened with no customer, the photo belongs to nobody.
  auto* sin = TfrmClientes_Fotos::CreateConId(nullptr, -1);
  CapturarWebCam();
  Clic(sin->btnZoomFoto[0]);
  int conCero = 0;
  // The photo window of 101 is still open and Abierta might return it, so the windows with
  // customer 0 are counted.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmClientes_Foto*>(w); x && x->isVisible() && x->IdCliente == 0) ++conCero;
  EXPECT_EQ(conCero, 1);
}

// --- viewer and the customer card -----------------------------------------------------------------

TEST_F(Fotos, TheViewerShowsTheWholePictureAtItsOwnSize) {
  QImage img(300, 180, QImage::Format_RGB32);
  img.fill(QColor(10, 200, 30));
  auto* v = TfrmImagen::CreateConGrafico(nullptr, img);
  ASSERT_NE(v, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(v->windowTitle(), "Imagen");
  EXPECT_EQ(v->Imagen().pixelColor(0, 0), QColor(10, 200, 30));
  const QSize vista = v->scrImagen->viewport()->size();
  // The visible area must hold all 300 x 180 pixels, so nothing needs scrolling, and may exceed
  // them by 20 at most in each direction.
  EXPECT_GE(vista.width(), 300);
  EXPECT_GE(vista.height(), 180);
  EXPECT_LE(vista.width(), 300 + 20);
  EXPECT_LE(vista.height(), 180 + 20);
  for (QToolButton* b : {v->btnNou, v->btnGuardar, v->btnBorrar, v->btnImprimir}) EXPECT_TRUE(b->isHidden());
  EXPECT_TRUE(v->PanelTienda->isHidden());
}

TEST_F(Fotos, TheCustomerCardCapturesItsPhotoAndZoomsIt) {
  RegistrarVentanasClientes();
  auto* c = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  ASSERT_NE(c, nullptr);
  // The page that holds the photo, as a person would choose it.
  for (QWidget* p = c->btnCapturarFoto; p && p->parentWidget(); p = p->parentWidget())
    if (auto* t = qobject_cast<QTabWidget*>(p->parentWidget()->parentWidget()); t && t->indexOf(p) >= 0)
      t->setCurrentWidget(p);
  // The loop above brought the button's page to the front. A page sits in the inner stack of its
  // QTabWidget, so the tabs are two parents up.
  Clic(c->btnCapturarFoto);
  auto* w = Abierta<TfrmWebCam>();
  ASSERT_NE(w, nullptr);
  const QColor color = w->Camara()->FotogramaActual().pixelColor(2, 2);
  CapturarWebCam();
  QImage foto;
  // The capture goes into the card's field already encoded as JPEG; nothing has been saved to the
  // table at this point.
  ASSERT_TRUE(foto.loadFromData(c->cdsDatos->FieldByName("CLI_FOTO")->Value().toByteArray(), "JPG"));
  EXPECT_TRUE(ColorCercano(foto, color));
  Clic(c->btnZoomFoto);
  auto* z = Abierta<TfrmClientes_Foto>();
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->IdCliente, 101);
  // The zoom starts from the field's JPEG, so the colour is close and not equal.
  EXPECT_TRUE(ColorCercano(z->ImagenTrabajo(), color));
}

}  // namespace
