// The examination's image pages driven like a person: the pictures of a stored examination,
// files loaded as they are or converted, the slots as they advance and are chosen by a click,
// webcam captures, the device folder taken once into the examination worked in last, and the
// page's print of the stored row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "customers/Clientes_V_Opt_Imagenes.h"
#include "customers/Clientes_V_Optometria.h"
#include "customers/Imagen.h"
#include "customers/WebCam.h"
#include "dataset/Field.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/forms/WzControles.h"
#include "platform/camara/CamaraPrueba.h"
#include "report/Preview.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"

// gtest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// QString, which these macros open when Qt was built with one. With it a failed comparison shows
// readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using TLado = TfrmClientes_V_Opt_Imagenes::TLado;
using TEstado = TPanelImagen::TEstado;

// Encodes a picture of one flat colour in memory. The same arguments give the same bytes, which
// lets tests compare a stored column with a second call. The flat colour also keeps JPEG loss
// small enough for Cercano.
QByteArray Jpeg(const QColor& c, QSize s = {64, 48}) {
  QImage img(s, QImage::Format_RGB32);
  img.fill(c);
  QByteArray b;
  QBuffer buf(&b);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPG", 95);
  return b;
}

// Compares the middle pixel and allows 8 per channel, because JPEG does not give colours back
// exactly: for a red of 20, values from 12 to 28 pass. A null image has no pixel to read and
// counts as different.
bool Cercano(const QImage& img, const QColor& c) {
  if (img.isNull()) return false;
  const QColor m = img.pixelColor(img.width() / 2, img.height() / 2);
  return std::abs(m.red() - c.red()) <= 8 && std::abs(m.green() - c.green()) <= 8 && std::abs(m.blue() - c.blue()) <= 8;
}

// Checks that a person could reach the widget before clicking its centre, then handles the events
// the click queued, so the caller sees its effects.
void Clic(QWidget* b) {
  ASSERT_ALCANZABLE(b);
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  QApplication::processEvents();
}

// Works on three examinations: 10 with pictures and 11 without, both of customer 101, and 20 of
// customer 102. Settings, device folder and test files live in a temporary directory that goes
// away with the fixture.
class Imagenes : public TClientesPrueba {
 protected:
  void SetUp() override {
    TClientesPrueba::SetUp();
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath("bio");
    // A global, so it must be set before a card is opened; TearDown clears it again.
    FicheroIni = dir.filePath("Lentora.ini");
    TIniFile ini(FicheroIni);
    ini.WriteString("Maquinaria", "Biomicroscopia", dir.filePath("bio"));
    // Blanks stand for a folder not configured, which the test of the empty folder key relies on.
    // The slit-lamp page above gets a real folder.
    ini.WriteString("Maquinaria", "FondoOcular", "   ");
    // Puts a test camera behind the webcam window, so captures need no hardware.
    Plataforma::InstalarCamaraPrueba({QString::fromUtf8("Cámara USB")}, 0);
    Cliente(101, "Pere", "Roca");
    Cliente(102, "Marta", "Vila");
    // OPT_BIOM_OI_2 is 30 by 20 while the others use 64 by 48, so its size alone tells it apart.
    // OPT_BIOM_OD_3 gets two bytes, too few for a picture.
    s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA, OPT_BIOM_OD_1, OPT_BIOM_OI_2, "
                  "OPT_BIOM_OD_3, OPT_BIOM_OBS_OD_1) VALUES (10, ?, 101, '2026-10-01', ?, ?, ?, 'Pinguécula')",
                  {optica, Jpeg(Qt::red), Jpeg(Qt::blue, {30, 20}), QByteArray("ab")});
    s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA) VALUES (11, ?, 101, '2026-11-01')", {optica});
    s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA) VALUES (20, ?, 102, '2026-11-02')", {optica});
  }
  void TearDown() override {
    // Webcam and preview windows are top-level windows of their own and are closed before the base
    // class tears down. topLevelWidgets returns a list by value, so closing windows inside the
    // loop does not disturb it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* c = qobject_cast<TfrmWebCam*>(w)) c->close();
      if (auto* p = qobject_cast<TfrxPreview*>(w)) p->close();
    }
    TClientesPrueba::TearDown();
    Liberados();
    // The factory is a global as well; resetting it keeps the test camera out of tests that run
    // later in the same process.
    Plataforma::FabricaCamara() = nullptr;
    FicheroIni.clear();
  }
  // The card on an examination, on the "Biomicroscopía" page as a person reaches it.
  TfrmClientes_Optometria* Abrir(qint64 id, TClientDataSet* navegacion = nullptr) {
    auto* f = TfrmClientes_Optometria::CreateOptometria(nullptr, id, nullptr, navegacion);
    f->resize(1500, 900);
    QApplication::setActiveWindow(f);
    QTabBar* t = f->pgcOptometria->tabBar();
    // Clicks the tab instead of setting the index. This takes the enum value as the tab's
    // position, and the check after it tells when the page did not change.
    QTest::mouseClick(t, Qt::LeftButton, {}, t->tabRect(int(TPaginaOptometria::Biomicroscopia)).center());
    EXPECT_EQ(f->pgcOptometria->currentIndex(), int(TPaginaOptometria::Biomicroscopia));
    return f;
  }
  // The name is relative to the temporary directory, so "bio/a.jpg" lands in the watched folder.
  // The file is closed when f goes out of scope, so its bytes are written out before a tick or a
  // dialog reads them.
  QString Fichero(const QString& nombre, const QByteArray& bytes) {
    const QString ruta = dir.filePath(nombre);
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return ruta;
  }
  // "Cargar Imagen" with the file chosen in the dialog.
  void Cargar(QPushButton* boton, const QString& ruta) {
    // The answer has to be in place before the click at the end, because it is that click which
    // opens the dialog.
    r.AlDialogo([ruta](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      EXPECT_NE(fd, nullptr);
      if (!fd) return int(QDialog::Rejected);
      EXPECT_EQ(fd->windowTitle(), QString::fromUtf8("Seleccione Fotografía"));
      EXPECT_EQ(fd->nameFilters().size(), 2);
      fd->setDirectory(QFileInfo(ruta).path());
      fd->selectFile(ruta);
      return int(QDialog::Accepted);
    });
    Clic(boton);
  }
  // Reads the database and not the card's dataset, so a change shows here once it is saved. A NULL
  // column comes back as an empty array.
  QByteArray Columna(qint64 id, const char* c) {
    return Valor(QStringLiteral("SELECT %1 FROM CL_OPTOMETRIAS WHERE ID = ?").arg(QString::fromLatin1(c)), {id}).toByteArray();
  }
  // Calls the timer's handler directly, so a test decides when a tick happens and need not wait
  // for the interval.
  static void Tic(TfrmClientes_V_Opt_Imagenes* f) { f->TimerImportacioTimer(); }
  QTemporaryDir dir;
};

TEST_F(Imagenes, TheStoredPicturesAreShownAndAnExaminationWithoutNoneIsEmpty) {
  // Gives the card the keys 10 and 11 in this order, so that btnSeguent leads from the one to the
  // other.
  TClientDataSet nav;
  nav.SetConnectionName(TdmData::NombreConexion);
  nav.SetCommandText("SELECT ID FROM CL_OPTOMETRIAS WHERE OPT_CLI_ID = 101 ORDER BY ID");
  nav.Open();
  auto* c = Abrir(10, &nav);
  auto* f = c->frBiomicroscopia;
  EXPECT_TRUE(Cercano(f->Imagen(TLado::OD, 1), Qt::red));
  EXPECT_EQ(f->Imagen(TLado::OI, 2).size(), QSize(30, 20));
  EXPECT_TRUE(f->Imagen(TLado::OD, 3).isNull());  // two bytes are no picture
  for (int n : {2, 4}) EXPECT_TRUE(f->Imagen(TLado::OD, n).isNull()) << n;
  EXPECT_EQ(f->lblOD->text(), "Ojo Derecho (Imagen 1)");
  EXPECT_EQ(f->lblOI->text(), "Ojo Izquierdo (Imagen 1)");
  // Both eyes have a current slot, but one side is active at a time: its slot is
  // SeleccionadoActivo, the other side's is Seleccionado, and the rest are Plano. A newly opened
  // card starts with slot 1 of the right eye active.
  EXPECT_EQ(f->Panel(TLado::OD, 1)->Estado(), TEstado::SeleccionadoActivo);
  EXPECT_EQ(f->Panel(TLado::OI, 1)->Estado(), TEstado::Seleccionado);
  EXPECT_EQ(f->Panel(TLado::OD, 2)->Estado(), TEstado::Plano);
  EXPECT_EQ(f->Panel(TLado::OD, 1)->palette().color(QPalette::Window), QColor(0, 0, 128));
  EXPECT_EQ(f->memOD->toPlainText(), QString::fromUtf8("Pinguécula"));
  // The other pages have their own columns: nothing of the slit lamp there.
  EXPECT_TRUE(c->frFondoOcular->Imagen(TLado::OD, 1).isNull());
  Clic(c->btnSeguent);
  ASSERT_EQ(c->Clave(), 11);
  // Examination 11 has no pictures, so the red and blue ones of examination 10 must be gone from
  // the slots after the move.
  for (TLado l : {TLado::OD, TLado::OI})
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(f->Imagen(l, n).isNull()) << n;
  EXPECT_TRUE(f->memOD->toPlainText().isEmpty());
}

TEST_F(Imagenes, ABitmapIsStoredAsAJpegAndAJpegFileUnchangedAndTheSlotAdvances) {
  auto* c = Abrir(11);
  auto* f = c->frBiomicroscopia;
  QImage bmp(40, 30, QImage::Format_RGB32);
  bmp.fill(QColor(20, 180, 40));
  QByteArray bytesBmp;
  QBuffer b(&bytesBmp);
  b.open(QIODevice::WriteOnly);
  bmp.save(&b, "BMP");
  const QByteArray jpeg = Jpeg(QColor(200, 100, 0));
  Cargar(f->btnCargarOD, Fichero("retina.bmp", bytesBmp));
  // No slot is chosen between the two loads: the bitmap goes to slot 1, this file to slot 2, and
  // slot 3 ends up current. The upper-case extension must still be taken as JPEG.
  Cargar(f->btnCargarOD, Fichero("retina2.JPEG", jpeg));
  EXPECT_EQ(f->ActualOD, 3);
  EXPECT_EQ(f->lblOD->text(), "Ojo Derecho (Imagen 3)");
  EXPECT_EQ(f->Panel(TLado::OD, 3)->Estado(), TEstado::SeleccionadoActivo);
  EXPECT_TRUE(Cercano(f->Imagen(TLado::OD, 1), QColor(20, 180, 40)));
  ASSERT_TRUE(c->Guardar(false));
  const QByteArray uno = Columna(11, "OPT_BIOM_OD_1");
  // FF D8 FF is how a JPEG begins, so the bitmap was converted before it was stored.
  EXPECT_TRUE(uno.startsWith("\xFF\xD8\xFF"));
  QImage leida;
  ASSERT_TRUE(leida.loadFromData(uno, "JPG"));
  EXPECT_EQ(leida.size(), QSize(40, 30));
  // Byte for byte the file: encoding it again would lose quality.
  EXPECT_EQ(Columna(11, "OPT_BIOM_OD_2"), jpeg);
  // The save read the row again: slot 1 current. A file that is no picture: told, nothing
  // stored, the slot stays.
  EXPECT_EQ(f->ActualOD, 1);
  Cargar(f->btnCargarOD, Fichero("nota.jpg", "no es una imagen"));
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("no es una imagen válida")));
  EXPECT_EQ(f->ActualOD, 1);
  EXPECT_TRUE(Cercano(f->Imagen(TLado::OD, 1), QColor(20, 180, 40)));
  // A refused file must not mark the examination as changed either.
  EXPECT_FALSE(c->HayCambios());
}

TEST_F(Imagenes, AFifthPictureReplacesPictureFour) {
  auto* c = Abrir(11);
  auto* f = c->frBiomicroscopia;
  // Makes the left side active; its current slot is already 1.
  Clic(f->Panel(TLado::OI, 1));
  const QColor colores[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};
  // Files 0 to 3 fill slots 1 to 4. The current slot stops at 4, so file 4, magenta, replaces
  // yellow there.
  for (int i = 0; i < 5; ++i) Cargar(f->btnCargarOI, Fichero(QStringLiteral("oi%1.jpg").arg(i), Jpeg(colores[i])));
  EXPECT_EQ(f->ActualOI, 4);
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(Cercano(f->Imagen(TLado::OI, n), colores[n - 1])) << n;
  EXPECT_TRUE(Cercano(f->Imagen(TLado::OI, 4), Qt::magenta));
  ASSERT_TRUE(c->Guardar(false));
  EXPECT_EQ(Columna(11, "OPT_BIOM_OI_4"), Jpeg(Qt::magenta));
  EXPECT_TRUE(Columna(11, "OPT_BIOM_OD_1").isEmpty());  // the right eye untouched
}

TEST_F(Imagenes, ASlotChosenByClickingReceivesTheNextCaptureAndItsComment) {
  auto* c = Abrir(10);
  auto* f = c->frBiomicroscopia;
  Clic(f->Panel(TLado::OI, 3));
  EXPECT_EQ(f->LadoActivo, TLado::OI);
  EXPECT_EQ(f->Panel(TLado::OI, 3)->Estado(), TEstado::SeleccionadoActivo);
  EXPECT_EQ(f->Panel(TLado::OD, 1)->Estado(), TEstado::Seleccionado);
  EXPECT_EQ(f->lblOI->text(), "Ojo Izquierdo (Imagen 3)");
  // The comment typed goes to slot 3's column, and is kept when another slot is chosen.
  TClientesPrueba::Escribir(f->memOI, "Catarata incipiente");
  Clic(f->Panel(TLado::OI, 1));
  // Choosing another slot is what moved the text into the column; it is read from the dataset
  // because nothing has been saved yet.
  EXPECT_EQ(c->cdsDatos->FieldByName("OPT_BIOM_OBS_OI_3")->AsString(), "Catarata incipiente");
  EXPECT_TRUE(f->memOI->toPlainText().isEmpty());
  Clic(f->Panel(TLado::OI, 3));
  EXPECT_EQ(f->memOI->toPlainText(), "Catarata incipiente");
  Clic(f->btnCapturarOI);
  TfrmWebCam* w = nullptr;
  for (QWidget* x : QApplication::topLevelWidgets())
    if (auto* y = qobject_cast<TfrmWebCam*>(x); y && y->isVisible()) w = y;
  ASSERT_NE(w, nullptr);
  // Taken before the click, as the frame the slot must hold afterwards.
  const QImage capturada = w->Camara()->FotogramaActual();
  Clic(w->btnCapturar);
  // Exact, since the slot still holds the captured picture. After the save the column holds a
  // JPEG, so the later check is for a close colour, and it compares the middle with pixel (3, 3),
  // which needs a frame of nearly one colour there.
  EXPECT_EQ(f->Imagen(TLado::OI, 3).pixelColor(3, 3), capturada.pixelColor(3, 3));
  EXPECT_EQ(f->ActualOI, 4);
  ASSERT_TRUE(c->Guardar(false));
  QImage guardada;
  ASSERT_TRUE(guardada.loadFromData(Columna(10, "OPT_BIOM_OI_3"), "JPG"));
  EXPECT_TRUE(Cercano(guardada, capturada.pixelColor(3, 3)));
  EXPECT_EQ(Valor("SELECT OPT_BIOM_OBS_OI_3 FROM CL_OPTOMETRIAS WHERE ID = 10").toString(), "Catarata incipiente");
  EXPECT_EQ(Columna(10, "OPT_BIOM_OI_2").size(), Jpeg(Qt::blue, {30, 20}).size());  // the others kept
}

TEST_F(Imagenes, DeleteEmptiesTheCurrentSlotAndZoomShowsACopy) {
  auto* c = Abrir(10);
  auto* f = c->frBiomicroscopia;
  Clic(f->btnZoomOD);
  TfrmImagen* v = nullptr;
  for (QWidget* x : QApplication::topLevelWidgets())
    if (auto* y = qobject_cast<TfrmImagen*>(x); y && y->isVisible()) v = y;
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(Cercano(v->Imagen(), Qt::red));
  // The viewer is still open, so it must not block the card.
  Clic(f->btnBorrarOD);
  EXPECT_TRUE(f->Imagen(TLado::OD, 1).isNull());
  EXPECT_TRUE(Cercano(v->Imagen(), Qt::red));  // the viewer kept its own copy
  ASSERT_TRUE(c->Guardar(false));
  // Deleting a picture stores NULL, not an empty value.
  EXPECT_TRUE(Valor("SELECT OPT_BIOM_OD_1 FROM CL_OPTOMETRIAS WHERE ID = 10").isNull());
}

TEST_F(Imagenes, TheDeviceFolderIsTakenOnceIntoTheActiveSlot) {
  auto* c = Abrir(11);
  auto* f = c->frBiomicroscopia;
  EXPECT_EQ(f->TimerImportacio->interval(), 1000);
  EXPECT_TRUE(f->TimerImportacio->isActive());
  const QString bio = dir.filePath("bio");
  const QByteArray a = Jpeg(QColor(10, 10, 200));
  Fichero("bio/a.jpg", a);
  // Six ticks and one file: the picture goes to slot 1 and slot 2 becomes current. The file is
  // moved to Importadas, out of the folder being watched, so later ticks do not find it again.
  for (int i = 0; i < 6; ++i) Tic(f);
  EXPECT_EQ(f->ActualOD, 2);
  EXPECT_TRUE(Cercano(f->Imagen(TLado::OD, 1), QColor(10, 10, 200)));
  EXPECT_TRUE(f->Imagen(TLado::OD, 2).isNull());  // once, whatever the number of ticks
  EXPECT_FALSE(QFile::exists(bio + "/a.jpg"));
  EXPECT_TRUE(QFile::exists(bio + "/Importadas/a.jpg"));
  // An upper-case name is found too, and stored as a conversion, into the side clicked last.
  Clic(f->Panel(TLado::OI, 2));
  const QByteArray b = Jpeg(QColor(200, 200, 10));
  Fichero("bio/B.JPG", b);
  Tic(f);
  Tic(f);
  EXPECT_TRUE(Cercano(f->Imagen(TLado::OI, 2), QColor(200, 200, 10)));
  // Two ticks for one file: a second import would have gone to slot 3 and made 4 current.
  EXPECT_EQ(f->ActualOI, 3);
  ASSERT_TRUE(c->Guardar(false));
  EXPECT_EQ(Columna(11, "OPT_BIOM_OD_1"), a);
  const QByteArray guardada = Columna(11, "OPT_BIOM_OI_2");
  // The lower-case a.jpg was stored unchanged, but B.JPG is encoded again, so its bytes differ
  // while the colour stays close.
  EXPECT_NE(guardada, b);
  EXPECT_TRUE(guardada.startsWith("\xFF\xD8\xFF"));
  EXPECT_TRUE(Columna(11, "OPT_BIOM_OD_2").isEmpty());
  // The import works in the background and must not put up messages while the optician is busy.
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

TEST_F(Imagenes, AnEmptyFolderKeyStopsItsTimerAtTheFirstTick) {
  auto* c = Abrir(11);
  for (TfrmClientes_V_Opt_Imagenes* f : {c->frFondoOcular, c->frTopografia}) {
    EXPECT_TRUE(f->TimerImportacio->isActive());
    // A timer is running when the card opens and finds out at its first tick that there is no
    // folder to look in.
    Tic(f);
    EXPECT_FALSE(f->TimerImportacio->isActive());
  }
  Tic(c->frBiomicroscopia);
  EXPECT_TRUE(c->frBiomicroscopia->TimerImportacio->isActive());  // a missing folder keeps looking
}

TEST_F(Imagenes, OnlyTheExaminationWorkedInLastTakesTheFolderPicture) {
  auto* pere = Abrir(11);
  auto* marta = Abrir(20);  // opened later: the one the optician works in
  marta->activateWindow();
  // The window system activates a window some time after the request. A tick before that could
  // still find the other card in charge of the folder.
  ASSERT_TRUE(QTest::qWaitForWindowActive(marta));
  Fichero("bio/c.jpg", Jpeg(Qt::green));
  Tic(pere->frBiomicroscopia);
  EXPECT_TRUE(pere->frBiomicroscopia->Imagen(TLado::OD, 1).isNull());
  EXPECT_TRUE(QFile::exists(dir.filePath("bio/c.jpg")));
  // The optician goes back to Pere's card and types a comment.
  pere->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(pere));
  TClientesPrueba::Escribir(pere->frBiomicroscopia->memOD, "Revisar");
  // Marta's card ticks first on purpose: the file is still there, and it would take it if the
  // folder had not passed to Pere's card.
  Tic(marta->frBiomicroscopia);
  EXPECT_TRUE(marta->frBiomicroscopia->Imagen(TLado::OD, 1).isNull());
  Tic(pere->frBiomicroscopia);
  EXPECT_TRUE(Cercano(pere->frBiomicroscopia->Imagen(TLado::OD, 1), Qt::green));
  EXPECT_FALSE(marta->HayCambios());
}

TEST_F(Imagenes, ThePagePrintsTheStoredRowAfterTheSave) {
  auto* c = Abrir(10);
  auto* f = c->frBiomicroscopia;
  Cargar(f->btnCargarOD, Fichero("nueva.jpg", Jpeg(Qt::darkCyan)));  // into slot 1, unsaved
  ASSERT_ALCANZABLE(c->btnImprimir);
  // Without a menu the click prints directly, with no choice of report in between.
  EXPECT_EQ(c->btnImprimir->menu(), nullptr);
  // Queued before the click, which brings up the question about saving.
  r.Respuestas({Respuesta::Si});
  Clic(c->btnImprimir);
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("¿ Desea guardar los cambios ?")));
  TfrxPreview* v = nullptr;
  for (QWidget* x : QApplication::topLevelWidgets())
    if (auto* y = qobject_cast<TfrxPreview*>(x); y && y->isVisible()) v = y;
  ASSERT_NE(v, nullptr) << r.Textos().join("|").toStdString();
  const auto od1 = v->Informe().Elementos(0, "ImagenOD1");
  ASSERT_EQ(od1.size(), 1u);
  // The row held a red picture when the card opened. Dark cyan in the report shows that the save
  // came before the row was read for printing.
  EXPECT_TRUE(Cercano(od1[0]->imagen, Qt::darkCyan));
  const auto oi2 = v->Informe().Elementos(0, "ImagenOI2");
  ASSERT_EQ(oi2.size(), 1u);
  EXPECT_EQ(oi2[0]->imagen.size(), QSize(30, 20));
  // An empty slot keeps its element in the report, with a null image.
  EXPECT_TRUE(v->Informe().Elementos(0, "ImagenOD2").at(0)->imagen.isNull());
  bool comentario = false;
  // The comment may come out as several elements of this name, so one that contains the text is
  // enough.
  for (const auto& e : v->Informe().Elementos(0, "ComentarioOD1")) comentario |= e->texto.contains(QString::fromUtf8("Pinguécula"));
  EXPECT_TRUE(comentario);
}

}  // namespace
