/*
 * Exercises the system helpers against real files, processes and widgets: the workstation's ini
 * file, the manual, raw printer bytes, image conversion and the process list. Where a helper would
 * ask the user or open the desktop's viewer, a responder and a URL handler stand in and record
 * what reached them. Globals and files outside the temporary folders are put back by the tests
 * that change them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryDir>
#include <QUrl>

#include "frame/data/Globales.h"
#include "frame/forms/Rutines_Ventanas.h"
#include "platform/Procesos.h"
#include "tests/support/Respondedor.h"

// Googletest finds this by argument-dependent lookup, so it must be in QString's own namespace,
// the global one, and not in the unnamed one below.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {
// Takes the place of the desktop's handler for local files.
class TAbridor : public QObject {
  Q_OBJECT
 public:
  // Qt calls the handler by its name, so Abrir must remain a slot taking a QUrl and the class
  // needs Q_OBJECT.
  TAbridor() { QDesktopServices::setUrlHandler("file", this, "Abrir"); }
  ~TAbridor() override { QDesktopServices::unsetUrlHandler("file"); }
  QList<QUrl> abiertos;
 public slots:
  void Abrir(const QUrl& url) { abiertos << url; }
};
}  // namespace

TEST(Sistema, LeerIniReadsTheWorkstationFile) {
  QTemporaryDir dir;
  const QString anterior = FicheroIni;
  FicheroIni = dir.filePath("Lentora.ini");
  QFile f(FicheroIni);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Tickets]\r\nPort=com2\r\n");
  f.close();
  // Section and key are found whatever their case; the next check shows that an absent key gives
  // the default.
  EXPECT_EQ(LeerIni("tickets", "port", "PRN"), "com2");
  EXPECT_EQ(LeerIni("Tickets", "Num_Columnas", "40"), "40");
  FicheroIni = anterior;
}

TEST(Sistema, ManualOpensOnlyAfterTheUserAgrees) {
  const QString carpeta = Plataforma::CarpetaPrograma() + "Ayuda";
  const bool creada = QDir().mkpath(carpeta);
  ASSERT_TRUE(creada);
  const QString pagina = carpeta + "/PruebaTemaAyuda.htm";
  QFile f(pagina);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<html></html>");
  f.close();

  TAbridor abridor;
  TRespondedorPrueba r;
  // The answers are used in order: the first call is refused and opens nothing, the second is
  // accepted.
  r.Respuestas({Respuesta::No, Respuesta::Si});
  EXPECT_FALSE(MostrarAyuda("PruebaTemaAyuda"));
  EXPECT_TRUE(abridor.abiertos.isEmpty());
  EXPECT_TRUE(MostrarAyuda("PruebaTemaAyuda"));
  ASSERT_EQ(abridor.abiertos.size(), 1);
  // Canonical paths are compared, so symbolic links or a different spelling of the folder do not
  // matter.
  EXPECT_EQ(QFileInfo(abridor.abiertos[0].toLocalFile()).canonicalFilePath(), QFileInfo(pagina).canonicalFilePath());
  EXPECT_EQ(r.Mensajes().size(), 2u);
  QFile::remove(pagina);
  // Removes the folder only if it is empty, so a manual already there stays.
  QDir().rmdir(carpeta);

  // A topic is a page name: a path in it does not leave the manual's folder.
  TRespondedorPrueba r2;
  EXPECT_FALSE(MostrarAyuda("../../../../etc/hostname"));
  EXPECT_TRUE(abridor.abiertos.size() == 1);
  ASSERT_EQ(r2.Mensajes().size(), 1u);
  EXPECT_EQ(r2.Mensajes()[0].tipo, TipoMensaje::Aviso);
}

TEST(Sistema, RawPrinterBytes) {
  // The explicit length 3 is needed because the expected bytes begin with a zero, which would end
  // the literal: 256 gives 0, 257 gives 1 and -1 gives 255. Empty items are skipped, while one
  // that is not a number voids the whole list.
  struct Caso {
    const char* lista;
    std::optional<QByteArray> bytes;
  } casos[] = {
      {"27,112,48,55,121", QByteArray("\x1B\x70\x30\x37\x79")},
      {"1,2,3,4,5,6,7,8,9,10,11,12", QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A")},  // ten at most
      {"256,257,-1", QByteArray("\x00\x01\xFF", 3)},  // the low eight bits
      {" 27 ,, 64", QByteArray("\x1B\x40")},
      {"27,p", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(BytesImpresoraRaw(c.lista), c.bytes) << c.lista;
  EXPECT_FALSE(EnviarImpresoraRaw("CajonPrueba", "27,p"));
}

TEST(Sistema, PictureToJpegAndChartToBitmap) {
  QTemporaryDir dir;
  QImage imagen(64, 48, QImage::Format_RGB32);
  imagen.fill(Qt::red);
  ASSERT_TRUE(imagen.save(dir.filePath("foto.png")));
  // JPEG support in Qt is a plugin that may be absent, so the conversion is checked only where it
  // can be read back.
  if (QImageReader::supportedImageFormats().contains("jpeg")) {
    ASSERT_TRUE(ConvertirImagenAJpeg(dir.filePath("foto.png"), dir.filePath("foto.jpg")));
    QImageReader lector(dir.filePath("foto.jpg"));
    EXPECT_EQ(lector.format(), "jpeg");
    EXPECT_EQ(lector.size(), QSize(64, 48));
  }
  EXPECT_FALSE(ConvertirImagenAJpeg(dir.filePath("no-existe.png"), dir.filePath("x.jpg")));

  QLabel grafico("ventas");
  grafico.resize(120, 80);
  const QPixmap bitmap = GraficoABitmap(&grafico);
  EXPECT_EQ(bitmap.size(), QSize(120, 80));
  EXPECT_TRUE(GraficoABitmap(nullptr).isNull());
}

TEST(Sistema, ProcessListAndComputerName) {
  const QString propio = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  // The name in capitals must still match the running test program.
  EXPECT_TRUE(ProcesoEnEjecucion(propio.toUpper()));
  EXPECT_FALSE(ProcesoEnEjecucion("NoEsUnProcesoDeVerdad.exe"));
  EXPECT_FALSE(NombreEquipo().isEmpty());
}

#include "test_Rutines_Sistema.moc"
