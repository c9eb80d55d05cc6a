// RTF reader and writer over QTextDocument.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <functional>

#include "rtf/Rtf.h"

namespace {

// Format of the character at pos.
QTextCharFormat En(QTextDocument& d, int pos) {
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (pos >= f.position() && pos < f.position() + f.length()) return f.charFormat();
    }
  ADD_FAILURE() << "no character at " << pos;
  return {};
}

QByteArray Imagen(const char* formato, QSize tam, QColor color) {
  QImage img(tam, QImage::Format_RGB32);
  img.fill(color);
  QByteArray datos;
  QBuffer buf(&datos);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, formato);
  return datos;
}

QByteArray Jpeg() { return Imagen("JPG", QSize(4, 4), Qt::red); }

bool Negrita(QTextDocument& d, int pos) { return En(d, pos).fontWeight() == QFont::Bold; }

// Every visible property of the document, character by character, so two documents compare.
QStringList Firma(const QTextDocument& doc) {
  QStringList r;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat bf = b.blockFormat();
    r << QStringLiteral("P al=%1 fi=%2 li=%3 ri=%4 lista=%5")
             .arg(int(bf.alignment() & Qt::AlignHorizontal_Mask))
             .arg(bf.textIndent())
             .arg(bf.leftMargin())
             .arg(bf.rightMargin())
             .arg(b.textList() ? int(b.textList()->format().style()) : 0);
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      const QTextCharFormat f = fr.charFormat();
      QString imagen;
      if (f.isImageFormat()) {
        const QTextImageFormat im = f.toImageFormat();
        const QByteArray bytes = doc.resource(QTextDocument::ImageResource, QUrl(im.name())).toByteArray();
        QImage leida;
        leida.loadFromData(bytes);
        imagen = QStringLiteral("img %1x%2 px=%3x%4")
                     .arg(im.width()).arg(im.height()).arg(leida.width()).arg(leida.height());
      }
      for (QChar ch : fr.text())
        r << QStringLiteral("%1 w=%2 i=%3 u=%4 v=%5 pt=%6 fam=%7 fg=%8 bg=%9 a=%10 %11")
                 .arg(ch)
                 .arg(f.fontWeight())
                 .arg(int(f.fontItalic()))
                 .arg(int(f.fontUnderline()))
                 .arg(int(f.verticalAlignment()))
                 .arg(f.fontPointSize())
                 .arg(f.fontFamilies().toStringList().join(','))
                 .arg(f.foreground().style() == Qt::NoBrush ? QString() : f.foreground().color().name())
                 .arg(f.background().style() == Qt::NoBrush ? QString() : f.background().color().name())
                 .arg(f.anchorHref())
                 .arg(imagen);
    }
  }
  return r;
}

}  // namespace

TEST(Rtf, LeeTextoYFormatos) {
  const QByteArray jpegHex = Jpeg().toHex();
  QImage grande(Rtf::kLadoMaximoImagen + 1, 1, QImage::Format_Mono);
  grande.fill(0);
  QByteArray grandePng;
  {
    QBuffer buf(&grandePng);
    buf.open(QIODevice::WriteOnly);
    grande.save(&buf, "PNG");
  }

  struct Caso {
    const char* nombre;
    QByteArray rtf;
    QString texto;
    std::function<void(QTextDocument&)> comprobar;
  };
  const Caso casos[] = {
      {"acentos en hexadecimal", R"({\rtf1\ansi\ansicpg1252 Canci\'f3n m\'e1s\par})", u"Canción más"_qs, {}},
      {"acentos en unicode con sustituto", R"({\rtf1\ansi\uc1 m\u225?s {\uc2 a\u8364 xyb} c})", u"más a€b c"_qs, {}},
      {"par sustituto y valor negativo", R"({\rtf1 \u-10179?\u-8704?})", QString::fromUtf8("\xF0\x9F\x98\x80"), {}},
      {"euro en Windows-1252 por defecto", R"({\rtf1 \'80 5})", u"€ 5"_qs, {}},
      {"otra página de códigos", R"({\rtf1\ansi\ansicpg1251 \'e4\'e0})", u"да"_qs, {}},
      {"negrita dentro de una palabra", R"({\rtf1 He{\b ll}o \b x\b0 y})", "Hello xy",
       [](QTextDocument& d) {
         EXPECT_FALSE(Negrita(d, 1));
         EXPECT_TRUE(Negrita(d, 2));
         EXPECT_TRUE(Negrita(d, 3));
         EXPECT_FALSE(Negrita(d, 4));
         EXPECT_TRUE(Negrita(d, 6));
         EXPECT_FALSE(Negrita(d, 7));
       }},
      {"cursiva, subrayado, índices y plain",
       R"({\rtf1 {\i a}{\ul b\ulnone c}x\super 2\nosupersub y\sub i\plain\b z})", "abcx2yiz",
       [](QTextDocument& d) {
         EXPECT_TRUE(En(d, 0).fontItalic());
         EXPECT_TRUE(En(d, 1).fontUnderline());
         EXPECT_FALSE(En(d, 2).fontUnderline());
         EXPECT_EQ(En(d, 4).verticalAlignment(), QTextCharFormat::AlignSuperScript);
         EXPECT_EQ(En(d, 5).verticalAlignment(), QTextCharFormat::AlignNormal);
         EXPECT_EQ(En(d, 6).verticalAlignment(), QTextCharFormat::AlignSubScript);
         EXPECT_EQ(En(d, 7).verticalAlignment(), QTextCharFormat::AlignNormal);
         EXPECT_TRUE(Negrita(d, 7));
       }},
      {"tabla de fuentes y tamaño", R"({\rtf1\deff0{\fonttbl{\f0\fswiss Arial;}{\f1\fmodern Courier New;}}a\f1\fs20 b})", "ab",
       [](QTextDocument& d) {
         EXPECT_EQ(En(d, 0).fontFamilies().toStringList(), QStringList{"Arial"});
         EXPECT_EQ(En(d, 0).fontPointSize(), 12);
         EXPECT_EQ(En(d, 1).fontFamilies().toStringList(), QStringList{"Courier New"});
         EXPECT_EQ(En(d, 1).fontPointSize(), 10);
       }},
      {"colores de texto y de fondo",
       R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}a{\cf1 b}{\highlight2 c}{\cb1 d}{\cf0 e}})", "abcde",
       [](QTextDocument& d) {
         EXPECT_EQ(En(d, 0).foreground().style(), Qt::NoBrush);
         EXPECT_EQ(En(d, 1).foreground().color(), QColor(Qt::red));
         EXPECT_EQ(En(d, 2).background().color(), QColor(Qt::blue));
         EXPECT_EQ(En(d, 3).background().color(), QColor(Qt::red));
         EXPECT_EQ(En(d, 4).foreground().style(), Qt::NoBrush);  // entry 0 is the automatic colour
       }},
      {"viñetas de WordPad",
       R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1 Symbol;}})"
       R"(\pard{\pntext\f1\'B7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'B7}}\fi-360\li720 uno\par)"
       R"({\pntext\f1\'B7\tab}dos\par\pard tres\par})",
       "uno\ndos\ntres",
       [](QTextDocument& d) {
         const QTextBlock b0 = d.begin(), b1 = b0.next(), b2 = b1.next();
         ASSERT_NE(b0.textList(), nullptr);
         EXPECT_EQ(b0.textList(), b1.textList());
         EXPECT_EQ(b0.textList()->format().style(), QTextListFormat::ListDisc);
         EXPECT_EQ(b2.textList(), nullptr);
         EXPECT_EQ(b0.blockFormat().leftMargin(), 48);
         EXPECT_EQ(b0.blockFormat().textIndent(), -24);
       }},
      {"viñetas con listtext", R"({\rtf1\pard\ls1\li720{\listtext\'b7\tab}a\par{\listtext\'b7\tab}b\par\pard c})", "a\nb\nc",
       [](QTextDocument& d) {
         EXPECT_NE(d.begin().textList(), nullptr);
         EXPECT_EQ(d.begin().textList(), d.begin().next().textList());
         EXPECT_EQ(d.lastBlock().textList(), nullptr);
       }},
      {"sangría francesa, alineación y margen derecho",
       R"({\rtf1\pard\fi-720\li1440\ri300\qj a\par\pard\qc b\par\qr c\par})", "a\nb\nc",
       [](QTextDocument& d) {
         const QTextBlockFormat a = d.begin().blockFormat();
         EXPECT_EQ(a.textIndent(), -48);
         EXPECT_EQ(a.leftMargin(), 96);
         EXPECT_EQ(a.rightMargin(), 20);
         EXPECT_EQ(a.alignment(), Qt::AlignJustify);
         EXPECT_EQ(d.begin().next().blockFormat().alignment(), Qt::AlignHCenter);
         EXPECT_EQ(d.begin().next().blockFormat().leftMargin(), 0);  // \pard reset it
         EXPECT_EQ(d.lastBlock().blockFormat().alignment(), Qt::AlignRight);  // kept over \par
       }},
      {"\\line, \\tab y espacio duro", R"({\rtf1 a\line b\tab c\~d})", "a\nb\tc d",
       [](QTextDocument& d) { EXPECT_EQ(d.toRawText(), u"a\u2028b\tc\u00A0d"_qs); }},
      {"imagen JPEG",
       "{\\rtf1 a{\\pict\\jpegblip\\picw4\\pich4\\picwgoal600\\pichgoal300\n" + jpegHex + "}b}",
       u"a\uFFFCb"_qs,
       [](QTextDocument& d) {
         const QTextCharFormat f = En(d, 1);
         ASSERT_TRUE(f.isImageFormat());
         const QTextImageFormat im = f.toImageFormat();
         EXPECT_EQ(im.width(), 40);
         EXPECT_EQ(im.height(), 20);
         QImage img;
         img.loadFromData(d.resource(QTextDocument::ImageResource, QUrl(im.name())).toByteArray());
         EXPECT_EQ(img.size(), QSize(4, 4));
         EXPECT_GT(qRed(img.pixel(1, 1)), 200);
       }},
      {"imagen dentro de shppict, la alternativa se salta",
       "{\\rtf1 a{\\*\\shppict{\\pict\\jpegblip " + jpegHex + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}b}",
       u"a\uFFFCb"_qs,
       [](QTextDocument& d) { EXPECT_EQ(En(d, 1).toImageFormat().width(), 4); }},
      {"imagen de otro tipo se salta", R"({\rtf1 a{\pict\wmetafile8\picw10 0102030405}b})", "ab", {}},
      {"imagen ilegible se deja fuera", R"({\rtf1 a{\pict\jpegblip ffd8ffe000104a46}b})", "ab", {}},
      {"imagen demasiado grande se deja fuera", "{\\rtf1 a{\\pict\\pngblip " + grandePng.toHex() + "}b}", "ab", {}},
      {"destinos desconocidos",
       R"({\rtf1{\stylesheet{\s0 Normal;}}{\info{\title T}{\author X}}a{\*\unknowndest oculto {\b más}}{\*\generator G;})" "{\\*\\x c\\\nd}{\\fonttbl\\\n}b}", "ab", {}},
      {"barra y salto de línea es un párrafo", "{\\rtf1 a\\\nb}", "a\nb", {}},
      {"hipervínculo",
       R"({\rtf1 ver {\field{\*\fldinst{HYPERLINK "https://example.org/a?b=1"}}{\fldrslt{\ul web}}} fin})",
       "ver web fin",
       [](QTextDocument& d) {
         EXPECT_TRUE(En(d, 4).isAnchor());
         EXPECT_EQ(En(d, 4).anchorHref(), "https://example.org/a?b=1");
         EXPECT_TRUE(En(d, 4).fontUnderline());
         EXPECT_FALSE(En(d, 8).isAnchor());
       }},
      {"campo que no es un enlace", R"({\rtf1 {\field{\*\fldinst PAGE}{\fldrslt 3}}})", "3",
       [](QTextDocument& d) { EXPECT_FALSE(En(d, 0).isAnchor()); }},
      {"el \\par final no deja un párrafo vacío", R"({\rtf1 a\par b\par
})",
       "a\nb", {}},
      {"texto que no es RTF", "hola\nmundo {\\b no}", "hola\nmundo {\\b no}", {}},
      {"texto plano en Windows-1252", "caf\xe9", u"café"_qs, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    QTextDocument doc;
    QString error = "sin tocar";
    EXPECT_TRUE(Rtf::Leer(c.rtf, doc, &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(doc.toPlainText(), c.texto);
    if (c.comprobar) c.comprobar(doc);
  }
}

TEST(Rtf, EsRtf) {
  EXPECT_TRUE(Rtf::EsRtf("{\\rtf1 a}"));
  EXPECT_TRUE(Rtf::EsRtf("\xEF\xBB\xBF\r\n {\\rtf1 a}"));
  EXPECT_FALSE(Rtf::EsRtf("<html>{\\rtf1</html>"));
  EXPECT_FALSE(Rtf::EsRtf("{\\rt"));
  EXPECT_FALSE(Rtf::EsRtf(""));
}

// Reading what was written gives the same text and formats.
const char* const kRico =
    R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0 Arial;}{\f1 Times New Roman;}})"
    R"({\colortbl;\red128\green0\blue0;\red0\green128\blue0;})"
    R"(\pard\qc\fs32 T\'edtulo {\b negr}{\b\i ita}\par)"
    R"(\pard\fi-360\li720\ri120 {\f1 sangr\u237?a} {\cf1 roja} {\highlight2 fondo} x{\super 2} H{\sub 2}O {\ul sub}\line rayado\tab t\par)"
    R"(\pard{\pntext\'b7\tab}{\*\pn\pnlvlblt{\pntxtb\'b7}}\li360 uno {\u8364?} \{llaves\} \\\par)"
    R"({\pntext\'b7\tab}dos\par)"
    R"(\pard\qj {\field{\*\fldinst{HYPERLINK "mailto:a@b.es"}}{\fldrslt{\ul\cf1 correo}}} \u-10179?\u-8704?\par)"
    R"(\par)"
    R"(\pard\qr final\par})";

TEST(Rtf, EscribirYLeerConservaTextoYFormatos) {
  const QByteArray jpeg = Jpeg();
  const QByteArray png = Imagen("PNG", QSize(3, 2), Qt::green);
  QByteArray rtf = kRico;
  rtf.chop(1);
  rtf += "\\pard a{\\pict\\jpegblip\\picwgoal300\\pichgoal150 " + jpeg.toHex() + "}b{\\pict\\pngblip " +
         png.toHex() + "}\\par}";

  QTextDocument original;
  ASSERT_TRUE(Rtf::Leer(rtf, original));
  const QStringList firma = Firma(original);
  ASSERT_EQ(original.blockCount(), 8);

  const QByteArray escrito = Rtf::Escribir(original);
  EXPECT_TRUE(Rtf::EsRtf(escrito));
  QTextDocument leido;
  QString error;
  ASSERT_TRUE(Rtf::Leer(escrito, leido, &error)) << error.toStdString() << escrito.toStdString();
  EXPECT_EQ(leido.toPlainText(), original.toPlainText());
  EXPECT_EQ(Firma(leido), firma);
  // The JPEG is written as it came, not re-encoded.
  EXPECT_TRUE(escrito.contains("\\jpegblip"));
  EXPECT_TRUE(escrito.contains(jpeg.toHex().left(64)));
  // Only ASCII goes out: the rest as \uN with its Windows-1252 fallback.
  EXPECT_TRUE(escrito.contains("\\u8364\\'80"));
  EXPECT_FALSE(std::any_of(escrito.begin(), escrito.end(), [](char ch) { return uchar(ch) >= 0x80; }));
}

// A document made through the editing API (lists with an indent level, images as QImage
// resources, formats left unset) is written so that it reads back the same way.
TEST(Rtf, EscribeDocumentoDelEditor) {
  QTextDocument doc;
  QTextCursor c(&doc);
  c.insertText("normal ");
  QTextCharFormat negrita;
  negrita.setFontWeight(QFont::Bold);
  negrita.setForeground(QColor(10, 20, 30));
  c.insertText("negrita", negrita);
  c.insertBlock();
  c.createList(QTextListFormat::ListDisc);
  c.insertText("punto");
  QImage img(5, 7, QImage::Format_RGB32);
  img.fill(Qt::blue);
  doc.addResource(QTextDocument::ImageResource, QUrl("editor://imagen"), img);
  QTextImageFormat im;
  im.setName("editor://imagen");
  c.insertImage(im);

  QTextDocument leido;
  ASSERT_TRUE(Rtf::Leer(Rtf::Escribir(doc), leido));
  EXPECT_EQ(leido.toPlainText(), doc.toPlainText());
  EXPECT_TRUE(Negrita(leido, 8));
  EXPECT_EQ(En(leido, 8).foreground().color(), QColor(10, 20, 30));
  EXPECT_FALSE(Negrita(leido, 1));
  const QTextBlock punto = leido.lastBlock();
  ASSERT_NE(punto.textList(), nullptr);
  EXPECT_EQ(punto.blockFormat().leftMargin(), doc.indentWidth());  // the list level as an indent
  const QTextImageFormat leidaIm = En(leido, punto.position() + 5).toImageFormat();
  EXPECT_EQ(leidaIm.width(), 5);
  EXPECT_EQ(leidaIm.height(), 7);
}

// Damaged texts end in an error or in the text read so far, quickly, never in a crash.
TEST(Rtf, TextosDanados) {
  const QByteArray profundo = QByteArray(100000, '{') + "x" + QByteArray(100000, '}');
  const QByteArray profundoOculto = "{\\rtf1 a{\\*\\x" + QByteArray(100000, '{') + QByteArray(100000, '}') + "}b}";
  struct Caso {
    const char* nombre;
    QByteArray rtf;
    bool ok;
    QString texto;
  };
  const Caso casos[] = {
      {"truncado", "{\\rtf1 Hola {\\b mun", false, "Hola mun"},
      {"truncado en un escape", "{\\rtf1 a\\'e", false, "a"},
      {"truncado en una imagen", "{\\rtf1 a{\\pict\\pngblip 89504e47", false, "a"},
      {"truncado tras \\u", "{\\rtf1 a\\u225", false, u"aá"_qs},
      {"llaves de más", "{\\rtf1 a}}} b{", true, "a"},
      {"llaves de menos", "{\\rtf1 {{{ a", false, " a"},
      {"100.000 grupos anidados", "{\\rtf1 a" + profundo + "}", false, "a"},
      {"100.000 grupos en un destino saltado", profundoOculto, false, "a"},
      {"\\bin mayor que el texto", "{\\rtf1 a\\bin999999999 xyz}", false, "a"},
      {"número enorme", "{\\rtf1\\fs99999999999999999999 a\\li-99999999999 b\\uc999 c}", true, "abc"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    QElapsedTimer t;
    t.start();
    QTextDocument doc;
    QString error;
    EXPECT_EQ(Rtf::Leer(c.rtf, doc, &error), c.ok);
    EXPECT_EQ(error.isEmpty(), c.ok);
    EXPECT_EQ(doc.toPlainText(), c.texto);
    EXPECT_LT(t.elapsed(), 2000);
  }

  // Every prefix of a real text reads without harm and keeps what it had.
  const QByteArray rico = kRico;
  for (qsizetype n = 6; n < rico.size(); ++n) {
    QTextDocument doc;
    Rtf::Leer(rico.left(n), doc);
  }
}
