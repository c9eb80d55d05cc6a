// RTF as word processors write it and read it: files written by LibreOffice Writer and AbiWord
// (tests/rtf/datos, each with the producer's own plain-text export beside it), read, written and
// read again, and what the writer makes opened by LibreOffice itself.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include "rtf/Rtf.h"

namespace {

QByteArray Datos(const QString& nombre) {
  QFile f(QStringLiteral(LENTORA_SOURCE_DIR "/tests/rtf/datos/") + nombre);
  if (!f.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "no se puede leer " << nombre.toStdString();
    return {};
  }
  return f.readAll();
}

// Lines with their blanks run together; empty lines and picture place holders left out.
QStringList Normalizar(QString texto) {
  texto.remove(QChar(0xFEFF));
  texto.remove(QChar::ObjectReplacementCharacter);
  QStringList r;
  for (QString linea : texto.split(QRegularExpression(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}]")))) {
    for (QChar& c : linea)
      if (c.isSpace()) c = u' ';
    linea = linea.simplified();
    if (!linea.isEmpty()) r << linea;
  }
  return r;
}

// The marker a list item shows: its number as the list counts it, or the bullet.
QString Marca(const QTextBlock& b) {
  const QTextList* l = b.textList();
  if (!l) return {};
  const QTextListFormat f = l->format();
  const auto s = f.style();
  if (s == QTextListFormat::ListDisc || s == QTextListFormat::ListCircle || s == QTextListFormat::ListSquare)
    return QStringLiteral("\u2022");
  const int inicio = f.hasProperty(Rtf::kPropiedadInicioLista) ? f.intProperty(Rtf::kPropiedadInicioLista) : 1;
  return f.numberPrefix() + QString::number(inicio + l->itemNumber(b)) + f.numberSuffix();
}

// What a person sees, paragraph by paragraph (the cells' paragraphs in their order), each list
// item with its marker.
QString Visto(const QTextDocument& doc) {
  QStringList r;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const QString marca = Marca(b);
    r << (marca.isEmpty() ? b.text() : marca + u' ' + b.text());
  }
  return r.join(u'\n');
}

std::vector<QTextTable*> Tablas(const QTextDocument& doc) {
  std::vector<QTextTable*> r;
  for (QTextFrame* f : doc.rootFrame()->childFrames())
    if (auto* t = qobject_cast<QTextTable*>(f)) r.push_back(t);
  return r;
}

QString TextoCelda(const QTextTableCell& c) {
  QStringList r;
  for (auto it = c.begin(); !it.atEnd(); ++it)
    if (it.currentBlock().isValid()) r << it.currentBlock().text();
  return r.join(u'\n');
}

std::vector<QSize> Imagenes(const QTextDocument& doc) {
  std::vector<QSize> r;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      if (!f.isImageFormat()) continue;
      QImage img;
      img.loadFromData(doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name())).toByteArray());
      r.push_back(img.size());
    }
  return r;
}

// The format of the first character of the first occurrence of a word.
QTextCharFormat FormatoDe(const QTextDocument& doc, const QString& palabra, int desplazamiento = 0) {
  const QTextCursor c = doc.find(palabra);
  if (c.isNull()) {
    ADD_FAILURE() << "no está " << palabra.toStdString();
    return {};
  }
  QTextCursor en(c);
  en.setPosition(c.selectionStart() + desplazamiento + 1);
  return en.charFormat();
}

bool SaltoAntes(const QTextDocument& doc, const QString& texto) {
  const QTextBlock b = doc.find(texto).block();
  return b.isValid() && (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
}

// Everything a round trip must keep: text as seen, table cells, list markers, page breaks,
// pictures, page headers.
QStringList Estructura(const QTextDocument& doc) {
  QStringList r = Normalizar(Visto(doc));
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) r << u"salto antes de: "_qs + b.text();
  for (QTextTable* t : Tablas(doc)) {
    r << QStringLiteral("tabla %1x%2").arg(t->rows()).arg(t->columns());
    for (int f = 0; f < t->rows(); ++f)
      for (int c = 0; c < t->columns(); ++c) r << QStringLiteral("[%1,%2] ").arg(f).arg(c) + TextoCelda(t->cellAt(f, c));
  }
  for (const QSize& s : Imagenes(doc)) r << QStringLiteral("imagen %1x%2").arg(s.width()).arg(s.height());
  return r;
}

QTextDocument* Leido(const QString& nombre, QTextDocument& doc) {
  QString error;
  EXPECT_TRUE(Rtf::Leer(Datos(nombre), doc, &error)) << error.toStdString();
  return &doc;
}

const QStringList kProductores = {"lo", "ab"};

}  // namespace

// Each producer's file reads as the producer shows it: the paragraphs and cells equal its own
// plain-text export.
TEST(RtfProcesadores, ElTextoEsElQueExportaElProcesador) {
  const QStringList casos = {"tabla", "numerada", "vinetas", "salto", "simbolos", "imagenes", "cabecera"};
  for (const QString& productor : kProductores)
    for (const QString& caso : casos) {
      const QString nombre = productor + u'_' + caso;
      SCOPED_TRACE(nombre.toStdString());
      QTextDocument doc;
      Leido(nombre + QStringLiteral(".rtf"), doc);
      QStringList esperado = Normalizar(QString::fromUtf8(Datos(nombre + QStringLiteral(".txt"))));
      // AbiWord's export adds the page header and footer after the body; they are not body text.
      if (caso == u"cabecera") {
        esperado.removeAll(u"Óptica Ejemplo · Calle Mayor 1"_qs);
        esperado.removeAll(u"Pie: datos registrales"_qs);
      }
      EXPECT_EQ(Normalizar(Visto(doc)), esperado);
    }
}

TEST(RtfProcesadores, TablaDeDosPorDosYElParrafoDeDespues) {
  for (const QString& productor : kProductores) {
    SCOPED_TRACE(productor.toStdString());
    QTextDocument doc;
    Leido(productor + QStringLiteral("_tabla.rtf"), doc);
    const auto tablas = Tablas(doc);
    ASSERT_EQ(tablas.size(), 1u);
    QTextTable* t = tablas[0];
    ASSERT_EQ(t->rows(), 2);
    ASSERT_EQ(t->columns(), 2);
    EXPECT_EQ(TextoCelda(t->cellAt(0, 0)), "Nombre: [NOMBRE]");
    EXPECT_EQ(TextoCelda(t->cellAt(0, 1)), "NIF: [NIF]");
    EXPECT_EQ(TextoCelda(t->cellAt(1, 0)), "Firma del cliente");
    EXPECT_EQ(TextoCelda(t->cellAt(1, 1)), "Fecha: [FECHA]");
    // Both writers give the two columns the same width (\cellx at half the text width).
    const auto anchos = t->format().columnWidthConstraints();
    ASSERT_EQ(anchos.size(), 2);
    EXPECT_EQ(anchos[0].type(), QTextLength::FixedLength);
    EXPECT_NEAR(anchos[0].rawValue(), anchos[1].rawValue(), 3);
    // The paragraph after the table is outside it, with its formats.
    const QTextCursor despues = doc.find(u"Después de la tabla"_qs);
    ASSERT_FALSE(despues.isNull());
    EXPECT_EQ(despues.currentTable(), nullptr);
    EXPECT_EQ(FormatoDe(doc, "negrita").fontWeight(), QFont::Bold);
    EXPECT_FALSE(FormatoDe(doc, "cursiva").fontWeight() == QFont::Bold);
    EXPECT_TRUE(FormatoDe(doc, "cursiva").fontItalic());
    EXPECT_TRUE(FormatoDe(doc, "tachado").fontStrikeOut());
    EXPECT_FALSE(FormatoDe(doc, "negrita").fontStrikeOut());
    EXPECT_FALSE(FormatoDe(doc, "Después").fontItalic());
    EXPECT_FALSE(FormatoDe(doc, "Después").fontStrikeOut());
  }
}

TEST(RtfProcesadores, ListasNumeradaYDeVinetas) {
  QTextDocument doc;
  Leido("lo_numerada.rtf", doc);
  const QTextBlock uno = doc.find(u"El cliente autoriza"_qs).block();
  ASSERT_NE(uno.textList(), nullptr);
  QTextList* l = uno.textList();
  EXPECT_EQ(l->format().style(), QTextListFormat::ListDecimal);
  ASSERT_EQ(l->count(), 3);
  EXPECT_EQ(Marca(l->item(0)), "1.");
  EXPECT_EQ(Marca(l->item(2)), "3.");
  EXPECT_EQ(l->item(2).text(), u"Puede revocarlo según la cláusula 2."_qs);
  EXPECT_EQ(doc.find(u"Fin de las"_qs).block().textList(), nullptr);
  EXPECT_EQ(doc.begin().textList(), nullptr);

  QTextDocument vinetas;
  Leido("lo_vinetas.rtf", vinetas);
  QTextList* v = vinetas.find("Montura").block().textList();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->format().style(), QTextListFormat::ListDisc);
  EXPECT_EQ(v->count(), 3);
  EXPECT_EQ(vinetas.find("Gracias").block().textList(), nullptr);

  // AbiWord writes each item inside its marker group; the items' text stays.
  QTextDocument abi;
  Leido("ab_numerada.rtf", abi);
  EXPECT_FALSE(abi.find(u"Los datos se guardan en la óptica."_qs).isNull());
}

TEST(RtfProcesadores, SaltoDePaginaImagenesYCabeceras) {
  for (const QString& productor : kProductores) {
    SCOPED_TRACE(productor.toStdString());
    {
      QTextDocument doc;
      Leido(productor + QStringLiteral("_salto.rtf"), doc);
      // The page starts at the paragraph after the break or at an empty one just before it.
      QTextBlock b = doc.find(u"Después del salto"_qs).block();
      ASSERT_TRUE(b.isValid());
      bool salto = false;
      for (; b.isValid() && !b.text().startsWith(u"Antes"); b = b.previous())
        salto = salto || (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
      EXPECT_TRUE(salto);
      EXPECT_FALSE(SaltoAntes(doc, u"Antes del salto"_qs));
    }
    {
      QTextDocument doc;
      Leido(productor + QStringLiteral("_imagenes.rtf"), doc);
      // One picture anchored to a character, one to the paragraph; the fill copy LibreOffice
      // adds to each shape is not a second picture.
      const std::vector<QSize> esperado = {QSize(8, 6), QSize(6, 8)};
      EXPECT_EQ(Imagenes(doc), esperado);
    }
    {
      QTextDocument doc;
      Leido(productor + QStringLiteral("_cabecera.rtf"), doc);
      EXPECT_EQ(doc.toPlainText().trimmed(), "Cuerpo de la carta.");
      const QByteArrayList cabeceras = Rtf::Cabeceras(doc);
      const QByteArray original = Datos(productor + QStringLiteral("_cabecera.rtf"));
      // Kept as written, each group whole.
      ASSERT_EQ(cabeceras.size(), 2);
      EXPECT_TRUE(cabeceras[0].startsWith("{\\header"));
      EXPECT_TRUE(cabeceras[1].startsWith("{\\footer"));
      for (const QByteArray& grupo : cabeceras) {
        EXPECT_TRUE(grupo.endsWith('}'));
        EXPECT_TRUE(original.contains(grupo));
      }
      // Read as the body of a text of its own, each says its part of the letterhead.
      const QString textos[] = {u"Óptica Ejemplo · Calle Mayor 1"_qs, u"Pie: datos registrales"_qs};
      for (int i = 0; i < 2; ++i) {
        QTextDocument parte;
        EXPECT_TRUE(Rtf::Leer("{\\rtf1\\ansi {" + cabeceras[i].mid(cabeceras[i].indexOf('\\', 2)) + "}", parte));
        EXPECT_EQ(parte.toPlainText().trimmed(), textos[i]);
      }
    }
  }
}

// Read, written and read again: the same paragraphs, cells, list numbers, page breaks and
// pictures; the page header and footer come back byte for byte.
TEST(RtfProcesadores, IdaYVueltaConservaLaEstructura) {
  const QStringList casos = {"tabla", "numerada", "vinetas", "salto", "simbolos", "imagenes", "cabecera"};
  for (const QString& productor : kProductores)
    for (const QString& caso : casos) {
      const QString nombre = productor + u'_' + caso + QStringLiteral(".rtf");
      SCOPED_TRACE(nombre.toStdString());
      QTextDocument original;
      Leido(nombre, original);
      const QByteArray escrito = Rtf::Escribir(original);
      QTextDocument leido;
      QString error;
      ASSERT_TRUE(Rtf::Leer(escrito, leido, &error)) << error.toStdString();
      EXPECT_EQ(Estructura(leido), Estructura(original)) << escrito.constData();
      const QByteArrayList cabeceras = Rtf::Cabeceras(original);
      EXPECT_EQ(cabeceras.isEmpty(), caso != u"cabecera");
      EXPECT_EQ(Rtf::Cabeceras(leido), cabeceras);
      for (const QByteArray& grupo : cabeceras) {
        EXPECT_TRUE(Datos(nombre).contains(grupo));
        EXPECT_TRUE(escrito.contains(grupo));
      }
    }
}

// Every prefix of a producer's file (cut in a table, a list, a picture, a header) reads without
// harm and keeps what it had.
TEST(RtfProcesadores, CadaPrefijoSeLeeSinDano) {
  for (const char* nombre : {"lo_tabla.rtf", "ab_tabla.rtf", "lo_numerada.rtf", "lo_imagenes.rtf", "ab_cabecera.rtf"}) {
    SCOPED_TRACE(nombre);
    const QByteArray rtf = Datos(QString::fromLatin1(nombre));
    const QByteArray cuerpo = Datos(QString::fromLatin1(nombre).replace(".rtf", ".txt"));
    for (qsizetype n = 6; n < rtf.size(); n += 3) {
      QTextDocument doc;
      Rtf::Leer(rtf.left(n), doc);
      // What was read so far is some of the text, never more.
      ASSERT_LE(doc.toPlainText().simplified().size(), QString::fromUtf8(cuerpo).simplified().size() + 2) << n;
    }
  }
}

namespace {

// A letter as the editor makes it: accents, a 2x2 table, a numbered list, a bullet and a second
// page.
void Carta(QTextDocument& doc) {
  QTextCursor c(&doc);
  c.insertText(u"Canción para la señora Núñez: 5 €, 1º y 2ª."_qs);
  QTextTable* t = c.insertTable(2, 2);
  const char* celdas[] = {"Nombre: Ana", "NIF: 1234", "Firma", "Fecha: hoy"};
  for (int i = 0; i < 4; ++i) t->cellAt(i / 2, i % 2).firstCursorPosition().insertText(celdas[i]);
  c = QTextCursor(doc.rootFrame()->lastCursorPosition());
  c.insertText(u"Cláusulas:"_qs);
  c.insertBlock();
  QTextListFormat numerada;
  numerada.setStyle(QTextListFormat::ListDecimal);
  c.createList(numerada);
  c.insertText("Primera");
  c.insertBlock();
  c.insertText("Segunda");
  c.insertBlock();
  c.insertText("Tercera");
  c.insertBlock();
  c.createList(QTextListFormat::ListDisc);
  c.insertText("Punto");
  QTextBlockFormat salto;
  salto.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  c.insertBlock(salto);
  c.setBlockFormat(salto);
  if (QTextList* l = c.block().textList()) l->remove(c.block());
  QTextBlockFormat sinSangria = c.blockFormat();
  sinSangria.setIndent(0);
  c.setBlockFormat(sinSangria);
  c.insertText(u"Segunda página."_qs);
}

bool Ejecutar(const QString& programa, const QStringList& argumentos, QByteArray* salida = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(programa, argumentos);
  if (!p.waitForFinished(180000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << programa.toStdString() << " no ha terminado a tiempo";
    return false;
  }
  const QByteArray todo = p.readAll();
  if (salida) *salida = todo;
  EXPECT_EQ(p.exitCode(), 0) << todo.constData();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

// What the writer makes, opened by LibreOffice: its text export shows the cells in order, the
// list numbers, the accents and the bullet; the table is one; the page break gives a second page.
TEST(RtfProcesadores, LibreOfficeAbreLoQueSeEscribe) {
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) no está instalado";
  const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
  ASSERT_FALSE(pdfinfo.isEmpty()) << "falta pdfinfo (poppler-utils)";

  QTextDocument doc;
  Carta(doc);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString rtf = dir.filePath("carta.rtf");
  {
    QFile f(rtf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Rtf::Escribir(doc));
  }
  const QString perfil = QUrl::fromLocalFile(dir.filePath("perfil")).toString();
  const QStringList comunes = {"-env:UserInstallation=" + perfil, "--headless", "--norestore", "--outdir", dir.path()};
  ASSERT_TRUE(Ejecutar(soffice, QStringList{"--convert-to", "txt:Text (encoded):UTF8"} + comunes + QStringList{rtf}));
  ASSERT_TRUE(Ejecutar(soffice, QStringList{"--convert-to", "pdf"} + comunes + QStringList{rtf}));
  ASSERT_TRUE(Ejecutar(soffice, QStringList{"--convert-to", "fodt"} + comunes + QStringList{rtf}));

  QFile txt(dir.filePath("carta.txt"));
  ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
  const QStringList esperado = {
      u"Canción para la señora Núñez: 5 €, 1º y 2ª."_qs,
      "Nombre: Ana", "NIF: 1234", "Firma", "Fecha: hoy",
      u"Cláusulas:"_qs, "1. Primera", "2. Segunda", "3. Tercera", u"\u2022 Punto"_qs,
      u"Segunda página."_qs};
  EXPECT_EQ(Normalizar(QString::fromUtf8(txt.readAll())), esperado);

  // The table is a table there, not four paragraphs.
  QFile fodt(dir.filePath("carta.fodt"));
  ASSERT_TRUE(fodt.open(QIODevice::ReadOnly));
  const QByteArray odt = fodt.readAll();
  EXPECT_EQ(odt.count("<table:table "), 1);
  EXPECT_EQ(odt.count("<table:table-cell "), 4);

  QByteArray info;
  ASSERT_TRUE(Ejecutar(pdfinfo, {dir.filePath("carta.pdf")}, &info));
  const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info));
  ASSERT_TRUE(m.hasMatch()) << info.constData();
  EXPECT_EQ(m.captured(1).toInt(), 2);
}
