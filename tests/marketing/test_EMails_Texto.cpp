// The composer's text work on plain strings: joining addresses, pictures held as data, the page
// colour.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include "marketing/EMails.h"

namespace {

TEST(EMailsTexto, AnAddressIsJoinedWithExactlyOneSeparator) {
  const struct {
    const char* campo;
    const char* esperado;
  } casos[] = {
      {"", "b@y.es"},
      {"   ", "b@y.es"},
      {"a@x.es", "a@x.es; b@y.es"},
      {"a@x.es; ", "a@x.es; b@y.es"},
      {"a@x.es;", "a@x.es; b@y.es"},
      {"a@x.es  ", "a@x.es; b@y.es"},
      {"a@x.es ;  ; ", "a@x.es; b@y.es"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.campo);
    EXPECT_EQ(AnadirDireccion(QString::fromUtf8(c.campo), QStringLiteral("b@y.es")), QString::fromUtf8(c.esperado));
  }
}

TEST(EMailsTexto, AFieldGivesItsAddressesWithoutEmptyOnes) {
  // Both the semicolon and the comma separate. This text splits into five pieces, two of them
  // blank, and the three addresses are left without their surrounding spaces.
  EXPECT_EQ(DireccionesCampo(QStringLiteral(" a@x.es; b@y.es;; c@z.es , ")),
            (QStringList{"a@x.es", "b@y.es", "c@z.es"}));
  EXPECT_TRUE(DireccionesCampo(QStringLiteral(" ; ")).isEmpty());
}

TEST(EMailsTexto, ColoursAreWrittenAsSixHexDigits) {
  EXPECT_EQ(ColorHTML(Qt::red), "#FF0000");
  // Each component takes two digits, padded with a zero: 1 gives 01, 171 gives AB and 16 gives 10.
  EXPECT_EQ(ColorHTML(QColor(1, 171, 16)), "#01AB10");
}

// A 1x1 GIF as a painter writes it (Qt reads GIF but does not write it).
QByteArray GifMinimo() {
  return QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=");
}

// One embedded picture: the media type named in its data URI and the bytes after base64 decoding.
struct TDatoImagen {
  QString tipo;
  QByteArray datos;
};

// The data URIs of the <img> tags of a text, in order.
std::vector<TDatoImagen> DatosImagenes(const QString& html) {
  std::vector<TDatoImagen> r;
  // [^>]* keeps the match within one tag, and the two groups capture the type and the base64 text.
  // Case is ignored because one of the cases writes IMG SRC in capitals.
  static const QRegularExpression re(QStringLiteral("<img[^>]*src=\"data:([^;]*);base64,([^\"]*)\""),
                                     QRegularExpression::CaseInsensitiveOption);
  for (auto it = re.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    r.push_back({m.captured(1), QByteArray::fromBase64(m.captured(2).toLatin1())});
  }
  return r;
}

TEST(EMailsTexto, PicturesOfFilesAreHeldAsDataAndDataIsLeftAlone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The space in the folder and the capitals in the extension are part of the test: neither may
  // keep the picture from being found or recognised.
  ASSERT_TRUE(QDir(dir.path()).mkpath("Fotos Tienda"));
  QImage foto(7, 5, QImage::Format_RGB32);
  foto.fill(Qt::blue);
  const QString bmp = dir.filePath("Fotos Tienda/Logo.BMP");
  ASSERT_TRUE(foto.save(bmp, "BMP"));
  const QString gif = dir.filePath("anim.gif");
  {
    // The inner block closes the file, so its bytes are on disk before the conversion reads it.
    QFile f(gif);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GifMinimo());
  }
  const QString jpg = dir.filePath("foto.jpg");
  ASSERT_TRUE(foto.save(jpg, "JPG"));
  QFile fj(jpg);
  ASSERT_TRUE(fj.open(QIODevice::ReadOnly));
  // Kept to show later that a JPEG is embedded byte for byte and not compressed a second time.
  const QByteArray bytesJpg = fj.readAll();
  const QString yaDatos = QStringLiteral("<img src=\"data:image/png;base64,iVBORw0KGgo=\" />");

  const struct {
    const char* nombre;
    QString html;
    QString tipo;
  } casos[] = {
      {"BMP by path with a space and capitals", "<img src=\"" + bmp + "\" width=\"70\" />", "image/jpeg"},
      {"BMP by file URL", "<IMG SRC=\"" + QUrl::fromLocalFile(bmp).toString() + "\">", "image/jpeg"},
      {"GIF", "<img src=\"" + gif + "\" />", "image/gif"},
      {"JPEG as it is", "<img src=\"" + jpg + "\" />", "image/jpeg"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The paragraphs on both sides show that only the tag is rewritten and that the text around
    // it, accent included, stays.
    const QString r = IncrustarImagenesHTML("<p>antes</p>" + c.html + "<p>después</p>");
    const auto datos = DatosImagenes(r);
    ASSERT_EQ(datos.size(), 1u) << r.left(300).toStdString();
    EXPECT_EQ(datos[0].tipo, c.tipo);
    EXPECT_FALSE(r.contains(dir.path())) << "a local path would reach the recipient";
    EXPECT_TRUE(r.startsWith("<p>antes</p><")) << r.left(60).toStdString();
    EXPECT_TRUE(r.endsWith("><p>después</p>"));
    const QImage leida = QImage::fromData(datos[0].datos);
    EXPECT_FALSE(leida.isNull());
    if (c.tipo == "image/gif") {
      // A GIF keeps its own bytes and type, where a BMP is converted to JPEG.
      EXPECT_EQ(datos[0].datos, GifMinimo());
    } else {
      // The pictures that end as JPEG are compared by size, since a BMP's pixels may change a
      // little in the conversion.
      EXPECT_EQ(leida.size(), QSize(7, 5));
    }
    if (QString(c.nombre) == "JPEG as it is") {
      EXPECT_EQ(datos[0].datos, bytesJpg);
    }
  }
  // The other attributes of the tag stay.
  EXPECT_TRUE(IncrustarImagenesHTML("<img src=\"" + bmp + "\" width=\"70\" />").contains("width=\"70\""));
  // A picture that is data already comes back with the text identical, so running the function
  // twice does no harm.
  EXPECT_EQ(IncrustarImagenesHTML("<p>x</p>" + yaDatos), "<p>x</p>" + yaDatos);
  // A picture that cannot be read is left as written rather than lost.
  const QString falta = "<img src=\"" + dir.filePath("no-existe.bmp") + "\" />";
  EXPECT_EQ(IncrustarImagenesHTML(falta), falta);
  // The converted copy lives only for the call.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 2);
}

// The colour goes at the end of the body tag. An earlier bgcolor is removed whatever its case, so
// #00FF00 does not remain beside #FF0000, and the other attributes keep their place. Without a
// body tag the text comes back unchanged.
TEST(EMailsTexto, ThePageColourKeepsTheBodysAttributesAndContent) {
  const struct {
    const char* nombre;
    const char* html;
    const char* esperado;
  } casos[] = {
      {"plain body", "<html><body><p>Hola</p></body></html>", "<html><body bgcolor=\"#FF0000\"><p>Hola</p></body></html>"},
      {"body with style",
       "<html><body style=\" font-family:'Verdana';\"><p>Hola</p></body></html>",
       "<html><body style=\" font-family:'Verdana';\" bgcolor=\"#FF0000\"><p>Hola</p></body></html>"},
      {"body with a colour already",
       "<HTML><BODY BGCOLOR=\"#00FF00\" text=\"#000000\">Hola</BODY></HTML>",
       "<HTML><BODY text=\"#000000\" bgcolor=\"#FF0000\">Hola</BODY></HTML>"},
      {"no body", "<p>Hola</p>", "<p>Hola</p>"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(ColorFondoHTML(QString::fromUtf8(c.html), Qt::red).toStdString(), c.esperado);
  }
}

}  // namespace
