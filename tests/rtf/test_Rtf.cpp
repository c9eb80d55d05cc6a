// RTF reader and writer over QTextDocument.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <functional>

#include "rtf/Rtf.h"

namespace {

// Format of the character at pos.
QTextCharFormat En(QTextDocument& d, int pos) {
  // Fragment positions count from the start of the document, not of the block, so pos is compared
  // directly. The range is half open: a fragment at 2 with length 2 covers 2 and 3.
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (pos >= f.position() && pos < f.position() + f.length()) return f.charFormat();
    }
  // Reached for a position that no fragment covers, such as a paragraph separator. The failure is
  // not fatal, so the caller goes on with a default format.
  ADD_FAILURE() << "no character at " << pos;
  return {};
}

// Returns the bytes of an encoded image file, not raw pixels, so their hexadecimal form can go
// straight into a \pict group.
QByteArray Imagen(const char* formato, QSize tam, QColor color) {
  QImage img(tam, QImage::Format_RGB32);
  img.fill(color);
  QByteArray datos;
  QBuffer buf(&datos);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, formato);
  return datos;
}

// The 4x4 size and the red fill are relied on by the picture cases, which check the decoded size
// and the red channel.
QByteArray Jpeg() { return Imagen("JPG", QSize(4, 4), Qt::red); }

bool Negrita(QTextDocument& d, int pos) { return En(d, pos).fontWeight() == QFont::Bold; }

// Every visible property of the document, character by character, so two documents compare.
QStringList Firma(const QTextDocument& doc) {
  QStringList r;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat bf = b.blockFormat();
    // One entry per paragraph, written even when it has no text, so an empty paragraph still
    // counts in the comparison. The list field is 0 outside a list, which cannot be confused with
    // a real list style because Qt numbers those below zero.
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
        // A picture is described by its shown size and its decoded size in pixels. The resource
        // name stays out of the signature, so two documents may name the same picture differently.
        const QByteArray bytes = doc.resource(QTextDocument::ImageResource, QUrl(im.name())).toByteArray();
        QImage leida;
        leida.loadFromData(bytes);
        imagen = QStringLiteral("img %1x%2 px=%3x%4")
                     .arg(im.width()).arg(im.height()).arg(leida.width()).arg(leida.height());
      }
      // Going by character hides how the text is split into fragments: "ab" held as one fragment
      // or as two with equal formats gives the same two entries.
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

// Each case is read into a new document and must succeed with an empty error, even where a picture
// or an unknown destination is dropped. The optional function then checks what the plain text
// cannot show.
TEST(Rtf, LeeTextoYFormatos) {
  const QByteArray jpegHex = Jpeg().toHex();
  // One pixel wider than the limit and a single pixel high, so the width alone exceeds it, while
  // the one-bit format keeps the test data small.
  QImage grande(Rtf::kLadoMaximoImagen + 1, 1, QImage::Format_Mono);
  grande.fill(0);
  QByteArray grandePng;
  {
    // The scope ends the buffer's life before the bytes it wrote are used below.
    QBuffer buf(&grandePng);
    buf.open(QIODevice::WriteOnly);
    grande.save(&buf, "PNG");
  }

  // A row's text is compared with toPlainText, which shows a line separator as a newline and a
  // hard space as a plain one. The \line case therefore looks at the raw text as well.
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
         // In "Hello xy" the group covers positions 2 and 3, and its closing brace restores the
         // weight for the "o" at 4. Outside a group, \b0 does the same between "x" at 6 and "y" at
         // 7.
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
         // Positions in "abcx2yiz": the superscript is the "2" at 4 and the subscript the "i" at
         // 6. The "z" at 7 proves that \plain drops the subscript and that the \b after it still
         // applies.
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
         // RTF gives sizes in half points. With no \fs the default of 24 makes 12 points, and
         // \fs20 below makes 10.
         EXPECT_EQ(En(d, 0).fontPointSize(), 12);
         EXPECT_EQ(En(d, 1).fontFamilies().toStringList(), QStringList{"Courier New"});
         EXPECT_EQ(En(d, 1).fontPointSize(), 10);
       }},
      {"colores de texto y de fondo",
       R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}a{\cf1 b}{\highlight2 c}{\cb1 d}{\cf0 e}})", "abcde",
       [](QTextDocument& d) {
         // The colour table opens with a bare semicolon, which is entry 0; red is therefore 1 and
         // blue 2. That is why \highlight2 gives blue and \cb1 red.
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
         // The second paragraph has no \pard, so it inherits the first one's bullet and must join
         // the same list object. The \pard before "tres" ends the list.
         const QTextBlock b0 = d.begin(), b1 = b0.next(), b2 = b1.next();
         ASSERT_NE(b0.textList(), nullptr);
         EXPECT_EQ(b0.textList(), b1.textList());
         EXPECT_EQ(b0.textList()->format().style(), QTextListFormat::ListDisc);
         EXPECT_EQ(b2.textList(), nullptr);
         // Twips become pixels at 15 to 1 (1440 per inch over 96): \li720 gives 48 and \fi-360
         // gives -24.
         EXPECT_EQ(b0.blockFormat().leftMargin(), 48);
         EXPECT_EQ(b0.blockFormat().textIndent(), -24);
       }},
      {"viñetas con listtext", R"({\rtf1\pard\ls1\li720{\listtext\'b7\tab}a\par{\listtext\'b7\tab}b\par\pard c})", "a\nb\nc",
       [](QTextDocument& d) {
         // There is no list table here, so \ls1 has nothing to refer to; the paragraphs must still
         // come out as one list, and \pard must take "c" out of it.
         EXPECT_NE(d.begin().textList(), nullptr);
         EXPECT_EQ(d.begin().textList(), d.begin().next().textList());
         EXPECT_EQ(d.lastBlock().textList(), nullptr);
       }},
      {"sangría francesa, alineación y margen derecho",
       R"({\rtf1\pard\fi-720\li1440\ri300\qj a\par\pard\qc b\par\qr c\par})", "a\nb\nc",
       [](QTextDocument& d) {
         // At 15 twips to the pixel, -720 gives -48, 1440 gives 96 and 300 gives 20.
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
         // A picture occupies one character, U+FFFC, so it sits at position 1 between "a" and "b".
         const QTextCharFormat f = En(d, 1);
         ASSERT_TRUE(f.isImageFormat());
         const QTextImageFormat im = f.toImageFormat();
         // The shown size comes from the goal words in twips, 600 / 15 = 40 and 300 / 15 = 20,
         // while the stored picture keeps its own 4x4 pixels, as checked below.
         EXPECT_EQ(im.width(), 40);
         EXPECT_EQ(im.height(), 20);
         QImage img;
         img.loadFromData(d.resource(QTextDocument::ImageResource, QUrl(im.name())).toByteArray());
         EXPECT_EQ(img.size(), QSize(4, 4));
         // A threshold instead of an exact red, because JPEG is lossy.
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
         // In "ver web fin" the link covers positions 4 to 6. Position 8 is the "f" of "fin",
         // where the anchor must have ended along with the field.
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
    // Starts with text in it, so the emptiness check below shows that a successful read clears the
    // message instead of merely leaving it alone.
    QString error = "sin tocar";
    EXPECT_TRUE(Rtf::Leer(c.rtf, doc, &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(doc.toPlainText(), c.texto);
    // A row with {} holds an empty function, which tests false; calling it would throw.
    if (c.comprobar) c.comprobar(doc);
  }
}

// A byte order mark and white space may come before the signature, but other text may not, so RTF
// quoted inside HTML does not count. A signature cut short and an empty text are refused too.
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

// The round trip is judged by the signatures of both documents, not by comparing RTF, so the
// writer is free to choose other control words than the source used.
TEST(Rtf, EscribirYLeerConservaTextoYFormatos) {
  const QByteArray jpeg = Jpeg();
  const QByteArray png = Imagen("PNG", QSize(3, 2), Qt::green);
  QByteArray rtf = kRico;
  // Takes off the brace that closes the document, so that the paragraph with the two pictures
  // lands inside the same outer group; the appended text ends with a new closing brace.
  rtf.chop(1);
  rtf += "\\pard a{\\pict\\jpegblip\\picwgoal300\\pichgoal150 " + jpeg.toHex() + "}b{\\pict\\pngblip " +
         png.toHex() + "}\\par}";

  QTextDocument original;
  ASSERT_TRUE(Rtf::Leer(rtf, original));
  const QStringList firma = Firma(original);
  // Seven paragraphs come from the constant, the empty one included, and one from the appended
  // pictures. The last \par adds none. Checking this first keeps a poor first read from making the
  // comparison below pass too easily.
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
  // 64 hexadecimal digits are the first 32 bytes of the file. Looking for the start alone keeps
  // the check independent of how the writer might break longer runs of digits.
  EXPECT_TRUE(escrito.contains(jpeg.toHex().left(64)));
  // Only ASCII goes out: the rest as \uN with its Windows-1252 fallback.
  EXPECT_TRUE(escrito.contains("\\u8364\\'80"));
  // The cast matters where char is signed: there a byte such as 0xE9 is negative and would never
  // compare as 0x80 or more.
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
  // Turns the block just inserted into a list item; the first paragraph stays outside the list.
  c.createList(QTextListFormat::ListDisc);
  c.insertText("punto");
  QImage img(5, 7, QImage::Format_RGB32);
  img.fill(Qt::blue);
  doc.addResource(QTextDocument::ImageResource, QUrl("editor://imagen"), img);
  QTextImageFormat im;
  im.setName("editor://imagen");
  // The format carries a name but no width or height, so the 5 and 7 expected after reading can
  // come only from the picture's own pixels.
  c.insertImage(im);

  QTextDocument leido;
  ASSERT_TRUE(Rtf::Leer(Rtf::Escribir(doc), leido));
  EXPECT_EQ(leido.toPlainText(), doc.toPlainText());
  // "normal " fills positions 0 to 6, so 8 is the second letter of "negrita" and 1 lies in the
  // unformatted text.
  EXPECT_TRUE(Negrita(leido, 8));
  EXPECT_EQ(En(leido, 8).foreground().color(), QColor(10, 20, 30));
  EXPECT_FALSE(Negrita(leido, 1));
  const QTextBlock punto = leido.lastBlock();
  ASSERT_NE(punto.textList(), nullptr);
  EXPECT_EQ(punto.blockFormat().leftMargin(), doc.indentWidth());  // the list level as an indent
  // The five letters of "punto" come first in the block, so the picture is at offset 5.
  const QTextImageFormat leidaIm = En(leido, punto.position() + 5).toImageFormat();
  EXPECT_EQ(leidaIm.width(), 5);
  EXPECT_EQ(leidaIm.height(), 7);
}

// Damaged texts end in an error or in the text read so far, quickly, never in a crash.
TEST(Rtf, TextosDanados) {
  // Deep enough to exhaust the stack of a reader that called itself once per group. The nesting
  // has to end in an error, with the text before it kept.
  const QByteArray profundo = QByteArray(100000, '{') + "x" + QByteArray(100000, '}');
  // The same depth inside a destination that is being skipped: the limit has to hold there too,
  // although none of its content reaches the document.
  const QByteArray profundoOculto = "{\\rtf1 a{\\*\\x" + QByteArray(100000, '{') + QByteArray(100000, '}') + "}b}";
  struct Caso {
    const char* nombre;
    QByteArray rtf;
    bool ok;
    QString texto;
  };
  // Not all damage is an error. Closing braces beyond the outer group end the text and count as
  // success, as do numbers too large to hold, whereas a missing brace or a \bin longer than the
  // data fails.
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
    // Result and message go together: a failed read must explain itself, and a successful one must
    // leave the message empty.
    EXPECT_EQ(error.isEmpty(), c.ok);
    // What came before the damage stays in the document: "Hola {\b mun" cut short still gives
    // "Hola mun".
    EXPECT_EQ(doc.toPlainText(), c.texto);
    // The bound in milliseconds is generous for texts of this size; it is there to catch a read
    // whose time grows out of proportion to its input.
    EXPECT_LT(t.elapsed(), 2000);
  }

  // Every prefix of a real text reads without harm and keeps what it had.
  const QByteArray rico = kRico;
  // Six bytes are the length of "{\rtf1", the shortest prefix that holds the whole signature. The
  // result is not looked at: these reads have to return, whatever they make of a text cut in the
  // middle of a word, a group or an escape.
  for (qsizetype n = 6; n < rico.size(); ++n) {
    QTextDocument doc;
    Rtf::Leer(rico.left(n), doc);
  }
}

namespace {

// Looks among the direct children of the root frame, so a table inside another table's cell is not
// found. Gives null when there is none, which the callers assert on before using it.
QTextTable* PrimeraTabla(const QTextDocument& d) {
  for (QTextFrame* f : d.rootFrame()->childFrames())
    if (auto* t = qobject_cast<QTextTable*>(f)) return t;
  return nullptr;
}

// Selects from the first to the last position of the cell. selectedText separates paragraphs with
// U+2029, replaced here so that a cell of two paragraphs reads as "dos\ntres"; an empty cell gives
// an empty string.
QString Celda(QTextTable* t, int fila, int columna) {
  const QTextTableCell c = t->cellAt(fila, columna);
  QTextCursor cur(c.firstCursorPosition());
  cur.setPosition(c.lastCursorPosition().position(), QTextCursor::KeepAnchor);
  return cur.selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

// A list without the property starts at 1. The presence test is needed because intProperty answers
// 0 for a property that is not there.
int Inicio(const QTextList* l) {
  return l->format().hasProperty(Rtf::kPropiedadInicioLista) ? l->format().intProperty(Rtf::kPropiedadInicioLista) : 1;
}

}  // namespace

// What word processors write beyond the shop's own texts: tables, numbered lists in both
// forms, page breaks, the symbol words, pictures of shapes, strike and the underline kinds, a
// font's own code page.
TEST(Rtf, LeeLoQueEscribenLosProcesadores) {
  const QByteArray png = Imagen("PNG", QSize(3, 2), Qt::green).toHex();
  struct Caso {
    const char* nombre;
    QByteArray rtf;
    QString texto;
    std::function<void(QTextDocument&)> comprobar;
  };
  // A null text in a row, as opposed to an empty one, means that the plain text is not compared.
  const Caso casos[] = {
      {"las diez palabras de símbolos",
       R"({\rtf1 l\rquote orden \emdash  fin \lquote a\rquote  \ldblquote b\rdblquote  1\endash 2 \bullet  x\emspace y\enspace z\qmspace w})",
       u"l\u2019orden \u2014 fin \u2018a\u2019 \u201Cb\u201D 1\u20132 \u2022 x\u2003y\u2002z\u2005w"_qs, {}},
      {"\\page y \\sect cierran el párrafo y el siguiente empieza página",
       R"({\rtf1 antes del salto\page despues\sect otra\par\page\par ultima})", "antes del salto\ndespues\notra\n\nultima",
       [](QTextDocument& d) {
         QTextBlock b = d.begin();
         EXPECT_FALSE(b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
         // Blocks 1, 2 and 3 follow \page, \sect and \page. The last \page meets a paragraph that
         // is still empty and marks that one instead of closing it, so the text has a single empty
         // line there and "ultima" starts without a break.
         for (int i = 0; i < 3; ++i) {
           b = b.next();
           EXPECT_TRUE(b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) << i;
         }
         EXPECT_FALSE(d.lastBlock().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
       }},
      {"una sección que sigue en la misma página", R"({\rtf1 uno\sect\sectd\sbknone dos\sect\sectd\sbkpage tres})", "uno\ndos\ntres",
       [](QTextDocument& d) {
         // \sbknone makes the section go on without a new page, though \sect still closes the
         // paragraph; \sbkpage asks for the page again.
         EXPECT_FALSE(d.begin().next().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
         EXPECT_TRUE(d.lastBlock().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
       }},
      {"\\pagebb", R"({\rtf1\pard a\par\pard\pagebb b\par\pard c\par})", "a\nb\nc",
       [](QTextDocument& d) {
         // The break belongs to the paragraph's own format, so the next \pard removes it for "c".
         EXPECT_TRUE(d.begin().next().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
         EXPECT_FALSE(d.lastBlock().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
       }},
      {"tachado y clases de subrayado",
       R"({\rtf1 {\strike a}b{\striked1 c}{\uld d}{\uldb e}{\ulw f}{\ulth g}{\ulwave h}{\ulc2 i}{\ul j\ul0 k}})", "abcdefghijk",
       [](QTextDocument& d) {
         EXPECT_TRUE(En(d, 0).fontStrikeOut());
         EXPECT_FALSE(En(d, 1).fontStrikeOut());
         EXPECT_TRUE(En(d, 2).fontStrikeOut());
         // Positions 3 to 7 are the letters d to h, one for each kind of underline: dotted,
         // double, by words, thick and wavy. They are checked just as underlined, not by their
         // style.
         for (int i = 3; i <= 7; ++i) EXPECT_TRUE(En(d, i).fontUnderline()) << i;
         EXPECT_FALSE(En(d, 8).fontUnderline());  // \ulc is the underline's colour only
         EXPECT_TRUE(En(d, 9).fontUnderline());
         EXPECT_FALSE(En(d, 10).fontUnderline());
       }},
      {"página de códigos de la fuente",
       R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial Cyr;}{\f2\fcharset0\cpg1253 Greek;}{\f3\fcharset2 Symbol;}})"
       R"(\'e9 {\f1 \'e4\'e0} {\f2 \'e1} {\f3 \'b7} \'e9})",
       u"é да α • é"_qs, {}},
      {"tabla con anchos, sombreado y el párrafo de después",
       R"({\rtf1{\colortbl;\red255\green255\blue0;}\trowd\clcbpat1\cellx1500\cellx4500\pard\intbl uno\cell dos\par tres\cell\row)"
       R"(\trowd\cellx1500\cellx4500\pard\intbl cuatro\cell\cell\row\pard despues\par})",
       "\nuno\ndos\ntres\ncuatro\n\ndespues",
       [](QTextDocument& d) {
         // The expected text begins with a newline because Qt keeps an empty paragraph in front of
         // a table that opens the document.
         QTextTable* t = PrimeraTabla(d);
         ASSERT_NE(t, nullptr);
         ASSERT_EQ(t->rows(), 2);
         ASSERT_EQ(t->columns(), 2);
         EXPECT_EQ(Celda(t, 0, 0), "uno");
         EXPECT_EQ(Celda(t, 0, 1), "dos\ntres");
         EXPECT_EQ(Celda(t, 1, 0), "cuatro");
         // The second \cell of that row follows the first directly: the cell exists and is empty,
         // instead of being dropped.
         EXPECT_EQ(Celda(t, 1, 1), "");
         const auto anchos = t->format().columnWidthConstraints();
         ASSERT_EQ(anchos.size(), 2);
         // \cellx gives the right edge of a cell, not its width. The first is 1500 / 15 = 100
         // pixels and the second (4500 - 1500) / 15 = 200.
         EXPECT_EQ(anchos[0], QTextLength(QTextLength::FixedLength, 100));
         EXPECT_EQ(anchos[1], QTextLength(QTextLength::FixedLength, 200));
         // \clcbpat belongs to the cell that the next \cellx closes, so the second cell of the row
         // stays without a background.
         EXPECT_EQ(t->cellAt(0, 0).format().background().color(), QColor(Qt::yellow));
         EXPECT_EQ(t->cellAt(0, 1).format().background().style(), Qt::NoBrush);
         EXPECT_EQ(QTextCursor(d.lastBlock()).currentTable(), nullptr);
       }},
      {"tabla anidada aplanada en su celda",
       R"({\rtf1\trowd\cellx3000\cellx6000\pard\intbl\itap1 fuera\cell)"
       R"(\pard\intbl\itap2 n1\nestcell n2\nestcell{\*\nesttableprops\trowd\cellx1000\cellx2000\nestrow})"
       R"(\pard\intbl\itap1 detras\cell\row\pard fin\par})",
       "\nfuera\nn1\nn2\ndetras\nfin",
       [](QTextDocument& d) {
         QTextTable* t = PrimeraTabla(d);
         ASSERT_NE(t, nullptr);
         // The inner row and its two cell widths must not change the outer table, which keeps the
         // one row and two columns of its own definition. The inner cells turn into paragraphs,
         // ahead of the text that follows them in the same outer cell.
         EXPECT_EQ(t->rows(), 1);
         EXPECT_EQ(t->columns(), 2);
         EXPECT_EQ(Celda(t, 0, 1), "n1\nn2\ndetras");
       }},
      {"más celdas que columnas posibles", "{\\rtf1\\trowd\\cellx100\\pard\\intbl " + QByteArray("x\\cell ").repeated(100) + "\\row}",
       QString(), [](QTextDocument& d) {
         QTextTable* t = PrimeraTabla(d);
         ASSERT_NE(t, nullptr);
         // The row declares one edge but brings 100 cells. The column count stops at the limit,
         // and the cells beyond it still have to leave their text somewhere in the document, as
         // the count of "x" shows.
         EXPECT_EQ(t->columns(), Rtf::kColumnasMaximas);
         EXPECT_EQ(d.toPlainText().count(u'x'), 100);  // no cell's text is lost
       }},
      {"lista numerada antigua: \\pndec, \\pnstart y \\pntxta",
       R"({\rtf1\pard{\pntext 3.\tab}{\*\pn\pnlvlbody\pndec\pnstart3{\pntxta )}}\fi-360\li720 uno\par)"
       R"({\pntext 4.\tab}dos\par\pard fin\par})",
       "uno\ndos\nfin",
       [](QTextDocument& d) {
         // The description in \pn applies until \pard, so "dos", which has just its \pntext, is
         // the second item of the same list. The written marker "3." is not text of the paragraph.
         const QTextList* l = d.begin().textList();
         ASSERT_NE(l, nullptr);
         EXPECT_EQ(l->format().style(), QTextListFormat::ListDecimal);
         EXPECT_EQ(l->count(), 2);
         EXPECT_EQ(Inicio(l), 3);
         EXPECT_EQ(l->format().numberSuffix(), ")");
         EXPECT_EQ(d.lastBlock().textList(), nullptr);
       }},
      {"letras y romanos antiguos",
       R"({\rtf1\pard{\*\pn\pnlvlbody\pnucltr{\pntxtb (}{\pntxta )}}a\par\pard{\*\pn\pnlvlbody\pnlcltr}b\par)"
       R"(\pard{\*\pn\pnlvlbody\pnucrm}c\par\pard{\*\pn\pnlvlbody\pnlcrm}d\par\pard{\*\pn\pnlvlblt}e\par})",
       "a\nb\nc\nd\ne",
       [](QTextDocument& d) {
         // In the order of the paragraphs a to e. The \pard between them ends the previous list,
         // so the styles do not carry over.
         const QTextListFormat::Style esperado[] = {QTextListFormat::ListUpperAlpha, QTextListFormat::ListLowerAlpha,
                                                    QTextListFormat::ListUpperRoman, QTextListFormat::ListLowerRoman,
                                                    QTextListFormat::ListDisc};
         int i = 0;
         for (QTextBlock b = d.begin(); b.isValid(); b = b.next(), ++i) {
           ASSERT_NE(b.textList(), nullptr) << i;
           EXPECT_EQ(b.textList()->format().style(), esperado[i]) << i;
         }
         EXPECT_EQ(d.begin().textList()->format().numberPrefix(), "(");
       }},
      {"tabla de listas: \\levelnfc, \\levelstartat, niveles y continuación",
       R"({\rtf1{\*\listtable{\list\listtemplateid1{\listlevel\levelnfc4\levelstartat2{\leveltext\'02\'00);}{\levelnumbers\'01;}})"
       R"({\listlevel\levelnfc2\levelstartat1{\leveltext\'03\'00.\'01;}{\levelnumbers\'01\'03;}}\listid7})"
       R"({\list\listtemplateid2{\listlevel\levelnfc23{\leveltext\'01\u8226 ?;}{\levelnumbers;}}\listid8}})"
       R"({\*\listoverridetable{\listoverride\listid7\listoverridecount0\ls1}{\listoverride\listid8\listoverridecount0\ls2}})"
       R"(\pard\ls1\ilvl0{\listtext b)\tab}uno\par\pard\ls1\ilvl1{\listtext b.i\tab}sub\par)"
       R"(\pard suelto\par\pard\ls1\ilvl0{\listtext c)\tab}dos\par\pard\ls2 punto\par})",
       "uno\nsub\nsuelto\ndos\npunto",
       [](QTextDocument& d) {
         const QTextBlock uno = d.begin(), sub = uno.next(), suelto = sub.next(), dos = suelto.next(), punto = dos.next();
         ASSERT_NE(uno.textList(), nullptr);
         EXPECT_EQ(uno.textList()->format().style(), QTextListFormat::ListLowerAlpha);
         EXPECT_EQ(Inicio(uno.textList()), 2);
         EXPECT_EQ(uno.textList()->format().numberSuffix(), ")");
         ASSERT_NE(sub.textList(), nullptr);
         // Each level of a list becomes a list object of its own, since a QTextList has a single
         // style: letters starting at 2 for level 0 and lowercase roman for level 1.
         EXPECT_NE(sub.textList(), uno.textList());
         EXPECT_EQ(sub.textList()->format().style(), QTextListFormat::ListLowerRoman);
         EXPECT_EQ(suelto.textList(), nullptr);
         EXPECT_EQ(dos.textList(), uno.textList());  // the same list goes on after the paragraph
         // itemNumber counts from zero, so 1 is the second item. With a start of 2, that is the
         // "c)" that the source shows after the "b)" of the first.
         EXPECT_EQ(uno.textList()->itemNumber(dos), 1);
         ASSERT_NE(punto.textList(), nullptr);
         EXPECT_EQ(punto.textList()->format().style(), QTextListFormat::ListDisc);
       }},
      {"una sustitución de la lista vuelve a empezar la numeración",
       R"({\rtf1{\*\listtable{\list{\listlevel\levelnfc0\levelstartat1{\leveltext\'02\'00.;}}\listid1}})"
       R"({\*\listoverridetable{\listoverride\listid1\listoverridecount0\ls1})"
       R"({\listoverride\listid1\listoverridecount1{\lfolevel\listoverridestartat\levelstartat5}\ls2}})"
       R"(\pard\ls1 a\par\pard\ls2 b\par})",
       "a\nb",
       [](QTextDocument& d) {
         // Both overrides point at list 1, but the second brings its own start value. They must be
         // kept apart by override number, since one shared list could not start at 1 and at 5.
         ASSERT_NE(d.begin().textList(), nullptr);
         ASSERT_NE(d.lastBlock().textList(), nullptr);
         EXPECT_NE(d.begin().textList(), d.lastBlock().textList());
         EXPECT_EQ(Inicio(d.begin().textList()), 1);
         EXPECT_EQ(Inicio(d.lastBlock().textList()), 5);
       }},
      {"imagen de una forma: solo la de \"pib\"",
       "{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " + png +
           "}}}{\\sp{\\sn fillBlip}{\\sv {\\pict\\pngblip " + png + "}}}{\\shptxt texto oculto}}{\\shprslt{\\pict\\pngblip " + png +
           "}}}b}",
       u"a\uFFFCb"_qs, [](QTextDocument& d) { EXPECT_TRUE(En(d, 1).isImageFormat()); }},
      {"cabecera y pie fuera del cuerpo", R"({\rtf1{\header\pard cab\par}{\footerl pie}cuerpo})", "cuerpo",
       [](QTextDocument& d) {
         // The groups come back as they were written, in document order and with their braces,
         // while the body text holds nothing of them.
         EXPECT_EQ(Rtf::Cabeceras(d), (QByteArrayList{R"({\header\pard cab\par})", R"({\footerl pie})"}));
       }},
      {"marca de lista que encierra su párrafo", R"({\rtf1 antes\par{\listtext\pard{\tab }{texto del punto}{\par})" "\n" R"(}despues})",
       "antes\ntexto del punto\ndespues", {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    QTextDocument doc;
    QString error = "sin tocar";
    EXPECT_TRUE(Rtf::Leer(c.rtf, doc, &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // isNull and not isEmpty, so that a row expecting an empty text would still be compared.
    if (!c.texto.isNull()) {
      EXPECT_EQ(doc.toPlainText(), c.texto);
    }
    if (c.comprobar) c.comprobar(doc);
  }
}

// The writer keeps what the reader reads: a table as a table, list kinds and start numbers,
// page breaks, strike, the size a heading shows and a real bullet.
TEST(Rtf, EscribeTablasListasYSaltos) {
  QTextDocument doc;
  doc.setHtml(u"<h1>Título</h1><p>normal <s>tachado</s></p>"_qs);
  QTextCursor c(doc.rootFrame()->lastCursorPosition());
  QTextTableFormat tf;
  // Widths in pixels that must survive the conversion to cell edges in twips: 100 is written as an
  // edge at 1500 and 200 as the next at 4500, and reading takes the difference back.
  tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 200)});
  QTextTable* t = c.insertTable(2, 2, tf);
  t->cellAt(0, 0).firstCursorPosition().insertText("A1");
  QTextCursor b1 = t->cellAt(0, 1).firstCursorPosition();
  b1.insertText("B1");
  b1.insertBlock();
  b1.insertText("B1 bis");
  t->cellAt(1, 1).firstCursorPosition().insertText("B2");
  QTextTableCellFormat sombra;
  sombra.setBackground(QColor(200, 220, 240));
  // Shading goes to a cell that has no text, to show that the background is written for the cell
  // itself and does not depend on its contents.
  t->cellAt(1, 0).setFormat(sombra);
  // insertTable leaves the cursor inside the first cell, so a new one is taken at the end of the
  // root frame; otherwise the lists would be created within the table.
  c = QTextCursor(doc.rootFrame()->lastCursorPosition());
  QTextListFormat romanos;
  romanos.setStyle(QTextListFormat::ListUpperRoman);
  // The start number travels as a custom property of the list format; 4 in uppercase roman is the
  // "IV." looked for in the output.
  romanos.setProperty(Rtf::kPropiedadInicioLista, 4);
  c.createList(romanos);
  c.insertText("cuarto");
  // A block inserted without a format of its own copies the current one, so "quinto" joins the
  // same list and makes its count 2.
  c.insertBlock();
  c.insertText("quinto");
  QTextBlockFormat salto;
  salto.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  // With a block format of its own the paragraph leaves the roman list, and the page break is
  // attached to it. createList then puts it in a separate bulleted list.
  c.insertBlock(salto);
  c.createList(QTextListFormat::ListDisc);
  c.insertText("punto");

  const QByteArray rtf = Rtf::Escribir(doc);
  EXPECT_TRUE(rtf.contains("\\trowd")) << rtf.constData();
  EXPECT_TRUE(rtf.contains("\\row"));
  EXPECT_TRUE(rtf.contains("\\u8226\\'95"));  // the bullet, with its Windows-1252 byte
  EXPECT_FALSE(rtf.contains("\\'b7"));
  EXPECT_TRUE(rtf.contains("{\\listtext IV.\\tab}"));

  QTextDocument leido;
  ASSERT_TRUE(Rtf::Leer(rtf, leido));
  EXPECT_EQ(leido.toPlainText(), doc.toPlainText());
  // The heading's size as it showed, not the default.
  const QTextCursor titulo = doc.find(u"Título"_qs);
  QTextCursor en(leido.find(u"Título"_qs));
  EXPECT_GT(titulo.charFormat().font().pointSizeF(), doc.defaultFont().pointSizeF());
  // The original's size is the one its resolved font shows, while the document read back must
  // carry that size as an explicit value in points.
  EXPECT_EQ(en.charFormat().fontPointSize(), titulo.charFormat().font().pointSizeF());
  EXPECT_TRUE(leido.find("tachado").charFormat().fontStrikeOut());
  EXPECT_FALSE(leido.find("normal").charFormat().fontStrikeOut());

  QTextTable* lt = PrimeraTabla(leido);
  ASSERT_NE(lt, nullptr);
  EXPECT_EQ(lt->rows(), 2);
  EXPECT_EQ(lt->columns(), 2);
  EXPECT_EQ(Celda(lt, 0, 1), "B1\nB1 bis");
  // The cell without text must still be there, or "B2" would move into its column.
  EXPECT_EQ(Celda(lt, 1, 0), "");
  EXPECT_EQ(Celda(lt, 1, 1), "B2");
  EXPECT_EQ(lt->format().columnWidthConstraints(), tf.columnWidthConstraints());
  EXPECT_EQ(lt->cellAt(1, 0).format().background().color(), QColor(200, 220, 240));

  const QTextBlock cuarto = leido.find("cuarto").block();
  ASSERT_NE(cuarto.textList(), nullptr);
  EXPECT_EQ(cuarto.textList()->format().style(), QTextListFormat::ListUpperRoman);
  EXPECT_EQ(Inicio(cuarto.textList()), 4);
  EXPECT_EQ(cuarto.textList()->count(), 2);
  const QTextBlock punto = leido.find("punto").block();
  ASSERT_NE(punto.textList(), nullptr);
  EXPECT_EQ(punto.textList()->format().style(), QTextListFormat::ListDisc);
  EXPECT_TRUE(punto.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
  EXPECT_FALSE(cuarto.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
}

namespace {

// Spacing of each paragraph: before, after, line rule and height (pixels).
QStringList Espaciado(const QTextDocument& doc) {
  QStringList r;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat bf = b.blockFormat();
    // A line height that is unset and one set to single both print as 0:0, so the difference
    // between them cannot fail a comparison.
    const bool linea = bf.hasProperty(QTextFormat::LineHeight) && bf.lineHeightType() != QTextBlockFormat::SingleHeight;
    r << QStringLiteral("sb=%1 sa=%2 sl=%3:%4")
             .arg(bf.topMargin())
             .arg(bf.bottomMargin())
             .arg(linea ? bf.lineHeightType() : 0)
             .arg(linea ? bf.lineHeight() : 0);
  }
  return r;
}

}  // namespace

// A letter as a Windows word processor stores it: font and colour tables, a centred heading with
// spacing, a bulleted list of the older form, a picture, superscript and a highlighted word.
TEST(Rtf, UnaCartaDeProcesadorDeWindows) {
  const QByteArray png = Imagen("PNG", QSize(6, 4), Qt::blue).toHex();
  const QByteArray rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang3082{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
      "{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\froman\\fprq2\\fcharset0 Times New Roman;}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red255\\green255\\blue0;}\r\n"
      "\\viewkind4\\uc1\\pard\\qc\\sb120\\sa240\\cf1\\b\\f0\\fs28 Revisi\\'f3n anual\\cf0\\b0\\fs20\\par\r\n"
      "\\pard\\sl360\\slmult0 Estimada [Nombre]:\\par\r\n"
      "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}\\fi-360\\li720 graduaci\\'f3n\\par\r\n"
      "{\\pntext\\f1\\'b7\\tab}lentes de contacto\\par\r\n"
      "\\pard\\sl-300\\slmult0{\\pict\\pngblip\\picw6\\pich4\\picwgoal90\\pichgoal60 " + png +
      "}\\par\r\n"
      "\\pard\\sl480\\slmult1\\f2 m{\\super 2} y \\highlight2 hoy\\highlight0\\par\r\n}\r\n";

  QTextDocument leida;
  QString error;
  ASSERT_TRUE(Rtf::Leer(rtf, leida, &error)) << error.toStdString();
  // Paragraph by paragraph: the bullets leave no marker in the text and the picture stands alone
  // as U+FFFC.
  EXPECT_EQ(leida.toPlainText(), u"Revisión anual\nEstimada [Nombre]:\ngraduación\nlentes de contacto\n\uFFFC\nm2 y hoy"_qs);
  const QTextBlock titulo = leida.begin();
  EXPECT_TRUE(titulo.blockFormat().alignment() & Qt::AlignHCenter);
  EXPECT_TRUE(Negrita(leida, 0));
  EXPECT_EQ(En(leida, 0).foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(En(leida, 0).fontPointSize(), 14);
  EXPECT_EQ(En(leida, 0).fontFamilies().toStringList().value(0), "Arial");
  const QTextBlock punto = titulo.next().next();
  ASSERT_NE(punto.textList(), nullptr);
  EXPECT_EQ(punto.textList()->format().style(), QTextListFormat::ListDisc);
  // The second bullet has only its \pntext and inherits the rest, as there is no \pard before it.
  EXPECT_EQ(punto.next().textList(), punto.textList()) << "one list of two items";
  const QTextBlock imagen = punto.next().next();
  EXPECT_TRUE(imagen.begin().fragment().charFormat().isImageFormat());
  // With no table in the letter, an index in the plain text is also a document position. From "m"
  // onwards: the superscript 2 is at +1, the space before the highlight at +4 and the "h" of "hoy"
  // at +5.
  const int m = int(leida.toPlainText().indexOf("m2"));
  EXPECT_EQ(En(leida, m + 1).verticalAlignment(), QTextCharFormat::AlignSuperScript);
  EXPECT_EQ(En(leida, m + 5).background().color(), QColor(255, 255, 0));
  EXPECT_EQ(En(leida, m + 4).background().style(), Qt::NoBrush);
  EXPECT_EQ(En(leida, m).fontFamilies().toStringList().value(0), "Times New Roman");
  // Spacing in pixels (15 twips each): 120 before, 240 after; 360 at least; 300 exactly; double.
  const QStringList espaciado{
      "sb=8 sa=16 sl=0:0",
      QStringLiteral("sb=0 sa=0 sl=%1:24").arg(QTextBlockFormat::MinimumHeight),
      "sb=0 sa=0 sl=0:0",
      "sb=0 sa=0 sl=0:0",
      QStringLiteral("sb=0 sa=0 sl=%1:20").arg(QTextBlockFormat::FixedHeight),
      QStringLiteral("sb=0 sa=0 sl=%1:200").arg(QTextBlockFormat::ProportionalHeight),
  };
  // The sign and \slmult choose the rule. A positive 360 is a minimum of 24 pixels, -300 an exact
  // 20, and 480 with \slmult1 counts in 240ths of a line, so 480 / 240 = 2 gives 200 per cent.
  // Each \pard clears the spacing before it.
  EXPECT_EQ(Espaciado(leida), espaciado);

  // Written out and read back: the same document.
  const QByteArray escrito = Rtf::Escribir(leida);
  QTextDocument releida;
  ASSERT_TRUE(Rtf::Leer(escrito, releida, &error)) << error.toStdString();
  EXPECT_EQ(Firma(releida), Firma(leida)) << escrito.constData();
  // Compared separately because the signature holds alignment, indents and margins at the sides
  // but neither the space above and below nor the line height.
  EXPECT_EQ(Espaciado(releida), espaciado) << escrito.constData();
}
