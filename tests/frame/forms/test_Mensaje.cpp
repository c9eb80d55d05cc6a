// The busy notice around long work, and the files of a drop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMovie>
#include <QPointer>
#include <stdexcept>

#include "frame/forms/Mensaje.h"

namespace {

// Counts the notices on screen: each top-level widget adds 1 if it is a visible TfrmMensaje and 0
// otherwise.
int NoticiasVisibles() {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<TfrmMensaje*>(w) && w->isVisible();
  return n;
}

TEST(Mensaje, IsOnScreenWithTheHourglassWhileTheWorkRuns) {
  // Declared outside the block so that it outlives the notice; it turns null when the window is
  // destroyed.
  QPointer<TfrmMensaje> visto;
  {
    // The notice lasts as long as this object. Leaving the block must both destroy the window and
    // remove the wait cursor.
    TMensajeEspera espera(QStringLiteral("Realizando la copia..."));
    visto = espera.Ventana();
    ASSERT_TRUE(visto);
    EXPECT_TRUE(visto->isVisible());
    EXPECT_EQ(visto->lblMensaje->text(), QStringLiteral("Realizando la copia..."));
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Its picture moves.
    auto* animacion = visto->findChild<QLabel*>(QStringLiteral("imgAnimacion"));
    ASSERT_TRUE(animacion && animacion->movie());
    EXPECT_TRUE(animacion->movie()->isValid());
    EXPECT_EQ(animacion->movie()->frameCount(), 12);
    EXPECT_EQ(animacion->movie()->state(), QMovie::Running);
  }
  EXPECT_FALSE(visto);
  EXPECT_FALSE(QApplication::overrideCursor());
}

TEST(Mensaje, WorkThatThrowsLeavesNoNoticeAndTheCursorRestored) {
  QPointer<TfrmMensaje> visto;
  EXPECT_THROW(
      {
        TMensajeEspera espera(QStringLiteral("Enviando correos..."));
        visto = espera.Ventana();
        throw std::runtime_error("el servidor no responde");
      },
      std::runtime_error);
  // Unwinding the stack destroys the guard, so an exception cleans up exactly as a normal exit
  // does.
  EXPECT_FALSE(visto);
  EXPECT_EQ(NoticiasVisibles(), 0);
  EXPECT_FALSE(QApplication::overrideCursor());
}

TEST(FileCatcher, GivesTheLocalFilesOfADropInOrder) {
  QMimeData datos;
  // The web address in the middle is not a local file. It is skipped without leaving a gap, so
  // foto.jpg gets index 1.
  datos.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/receta 1.pdf")), QUrl(QStringLiteral("https://example.com/x.pdf")),
                 QUrl::fromLocalFile(QStringLiteral("/tmp/foto.jpg"))});
  const QDropEvent soltar(QPointF(5, 5), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
  const TFileCatcher f(soltar.mimeData());
  ASSERT_EQ(f.NumeroFicheros(), 2);
  EXPECT_EQ(f.NombreFichero(0), QStringLiteral("/tmp/receta 1.pdf"));
  EXPECT_EQ(f.NombreFichero(1), QStringLiteral("/tmp/foto.jpg"));
  // An index past the end gives an empty name.
  EXPECT_TRUE(f.NombreFichero(2).isEmpty());

  // Null drop data counts as a drop without files.
  TFileCatcher vacio(nullptr);
  EXPECT_EQ(vacio.NumeroFicheros(), 0);
  EXPECT_TRUE(vacio.NombreFichero(0).isEmpty());
}

}  // namespace
