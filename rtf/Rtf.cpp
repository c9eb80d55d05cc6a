/*
 * Converts RTF bytes into a QTextDocument and a QTextDocument back into RTF. Reading is one pass
 * over the bytes: a stack of groups carries the character format and the current destination, raw
 * bytes gather until a control word or brace forces their decoding, and ended paragraphs, cells
 * and rows stay pending until something follows them. Writing builds the body first, collecting
 * fonts, colours and lists as it meets them, and then places the tables in front of it. Both
 * directions share document properties: the reader keeps page headers and footers verbatim with
 * their font and colour tables, and the writer numbers its own entries after those.
 */
#include "rtf/Rtf.h"

#include <iconv.h>

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QMap>
#include <QVariant>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Rtf {

namespace {

// A code page number of our own for the Symbol font's character set.
constexpr int kPaginaSimbolo = -2;

// One code page through glibc iconv. An unknown page falls back to Windows-1252, the default of
// RTF's \ansi; a byte the page does not map becomes U+FFFD.
class CodePage {
 public:
  explicit CodePage(int pagina = 1252) { Abrir(pagina); }
  ~CodePage() { Cerrar(); }
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  // Closing first lets one object change page. If Windows-1252 cannot be opened either, the
  // descriptor stays at -1 and Decodificar reads the bytes as Latin-1.
  void Abrir(int pagina) {
    Cerrar();
    cd_ = iconv_open("UTF-8", Nombre(pagina).constData());
    if (cd_ == iconv_t(-1)) cd_ = iconv_open("UTF-8", "CP1252");
  }

  QString Decodificar(const QByteArray& bytes) {
    if (cd_ == iconv_t(-1)) return QString::fromLatin1(bytes);
    // The descriptor is reused between calls, so any shift state left by the previous text is
    // reset before this one starts.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    QByteArray salida;
    QByteArray trozo(4 * bytes.size() + 16, Qt::Uninitialized);
    char* entrada = const_cast<char*>(bytes.constData());
    size_t quedan = size_t(bytes.size());
    while (quedan > 0) {
      char* out = trozo.data();
      size_t libre = size_t(trozo.size());
      const size_t r = iconv(cd_, &entrada, &quedan, &out, &libre);
      salida.append(trozo.constData(), trozo.size() - qsizetype(libre));
      // E2BIG only means the piece buffer is full, and the loop goes on with the rest. Any other
      // error, a character cut off at the end included, gives up one byte, so the loop always
      // ends: 41 81 42 in Windows-1252 becomes "A", U+FFFD, "B".
      if (r == size_t(-1) && errno != E2BIG) {
        salida.append("\xEF\xBF\xBD");  // U+FFFD
        ++entrada;
        --quedan;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return QString::fromUtf8(salida);
  }

 private:
  static QByteArray Nombre(int pagina) {
    switch (pagina) {
      case 65001: return "UTF-8";
      case 10000: return "MACINTOSH";
      case 20127: return "ASCII";
      // A name iconv does not know makes iconv_open fail, which is what leads Abrir to its
      // fallback.
      default: return "CP" + QByteArray::number(pagina);
    }
  }
  void Cerrar() {
    if (cd_ != iconv_t(-1)) iconv_close(cd_);
    cd_ = iconv_t(-1);
  }
  iconv_t cd_ = iconv_t(-1);
};

// ---------------------------------------------------------------------------------------------
// Reader

enum class Destino : quint8 {
  // The destination decides where decoded text goes and which control words count. Subgroups
  // inherit it, and leaving it is what triggers the work in CerrarGrupo.
  Texto, Saltar, Fuentes, Colores, Imagen, Instruccion,
  MarcaLista,   // \listtext, \pntext: the number or bullet a reader without lists shows
  Pn,           // \pn: the older list definition of the paragraph
  PnTexto,      // \pntxta, \pntxtb
  Listas,       // \listtable
  NivelTexto,   // \leveltext
  Sustituciones,  // \listoverridetable
  Forma,        // \shpinst: only the picture property is read
  NombreForma,  // \sn
  ValorImagen,  // \sv of the "pib" property
};

// Formats of a list level as Qt shows it; start is the first number.
struct NivelLista {
  QTextListFormat::Style estilo = QTextListFormat::ListDecimal;
  bool sinMarca = false;  // \levelnfc255: no number at all
  int inicio = 1;
  QString prefijo, sufijo = QStringLiteral(".");
};

// Fonts and colours stay as table numbers until Formato resolves them on insertion. The equality
// lets Texto notice where a run of equal formatting ends.
struct Caracter {
  bool negrita = false;
  bool cursiva = false;
  bool subrayado = false;
  bool tachado = false;
  quint8 vertical = 0;  // 0 normal, 1 superscript, 2 subscript
  int medios = 24;      // half-points
  int fuente = -1;      // -1: the default font (\deff)
  int color = 0;        // colour-table indices; 0 is the automatic colour
  int fondo = 0;
  bool operator==(const Caracter&) const = default;
};

// A '{' pushes a copy of the enclosing group and a '}' drops it, which is how formatting,
// destination and link come back to their earlier values by themselves.
struct Grupo {
  Destino destino = Destino::Texto;
  Caracter c;
  int uc = 1;
  QString enlace;  // target of the hyperlink field whose result this group is in
  qsizetype inicio = 0;  // offset of its '{'
  bool cabecera = false;  // a page header or footer, kept as written
  bool antes = false;     // \pntxtb (text before the number) rather than \pntxta
};

// Kept once in the reader and not per group, so a closing brace does not undo paragraph settings;
// \pard does. CerrarParrafo clears the marker fields after each paragraph, while the rest carries
// over to the next one.
struct Parrafo {
  Qt::Alignment alineacion = Qt::AlignLeft;
  int primera = 0;  // \fi, twips
  int izquierda = 0;
  int derecha = 0;
  int antes = 0;     // \sb, twips
  int despues = 0;   // \sa
  int linea = 0;     // \sl: 0 single, > 0 at least, < 0 exactly (twips; 240ths of a line with \slmult1)
  bool multiple = false;  // \slmult1
  bool vineta = false;  // a list marker (\listtext, \pntext, \pn) was seen
  bool pn = false;      // \pn gave the list's kind
  NivelLista nivelPn;
  int ls = 0;  // \lsN of the newer list form
  int nivel = 0;
  QString marca;
  bool enTabla = false;
  bool paginaAntes = false;  // \pagebb
};

int Limitar(int v, int minimo, int maximo) { return std::clamp(v, minimo, maximo); }
qreal APixeles(int twips) { return qreal(twips) / kTwipsPorPixel; }

// \levelnfc numbers.
NivelLista NivelDeNfc(int nfc) {
  // The start and suffix keep their defaults here. A number format without a case of its own is
  // shown as decimal.
  NivelLista n;
  switch (nfc) {
    case 1: n.estilo = QTextListFormat::ListUpperRoman; break;
    case 2: n.estilo = QTextListFormat::ListLowerRoman; break;
    case 3: n.estilo = QTextListFormat::ListUpperAlpha; break;
    case 4: n.estilo = QTextListFormat::ListLowerAlpha; break;
    case 23: n.estilo = QTextListFormat::ListDisc; break;
    case 255: n.sinMarca = true; break;
    default: n.estilo = QTextListFormat::ListDecimal; break;
  }
  return n;
}

bool EsVineta(QTextListFormat::Style s) {
  return s == QTextListFormat::ListDisc || s == QTextListFormat::ListCircle || s == QTextListFormat::ListSquare;
}

// What a marker written for readers without lists says: "3." starts a decimal list at 3.
NivelLista NivelDeMarca(const QString& marca) {
  // An optional "(", a number or one letter, and an optional ".", ")" or "-". "(b)" gives prefix
  // "(", lower-case letters, start 2 and suffix ")". Whatever does not match, an empty marker too,
  // counts as a bullet.
  static const QRegularExpression re(QStringLiteral(R"(^\s*(\(?)(\d+|[a-zA-Z])([.)\-]?)\s*$)"));
  NivelLista n;
  const auto m = re.match(marca);
  if (!m.hasMatch()) {
    n.estilo = QTextListFormat::ListDisc;
    return n;
  }
  const QString num = m.captured(2);
  n.prefijo = m.captured(1);
  n.sufijo = m.captured(3);
  if (num[0].isDigit()) {
    // A number too long for an int converts to 0 and passes the limits as 0.
    n.inicio = Limitar(num.toInt(), 0, 32767);
  } else {
    n.estilo = num[0].isUpper() ? QTextListFormat::ListUpperAlpha : QTextListFormat::ListLowerAlpha;
    n.inicio = num[0].toLower().unicode() - u'a' + 1;
  }
  return n;
}

// The code page of a \fcharset.
int PaginaDeJuego(int juego) {
  switch (juego) {
    case 0: return 1252;
    // Not a page iconv knows: Decodificador opens 1252 for it, and VolcarBytes uses the value to
    // recognise bullets.
    case 2: return kPaginaSimbolo;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;  // \fcharset1 and unknown ones: the document's page
  }
}

// One object reads one text, since Leer relies on the members' initial values and does not reset
// them. The byte array is held by reference and must outlive the reader.
class Lector {
 public:
  Lector(const QByteArray& b, QTextDocument& doc) : b_(b), doc_(doc), cursor_(&doc) {}

  // Reading starts at the first '{' and ignores what precedes it; Rtf::Leer calls EsRtf first, so
  // there is one. A failure is reported through the result and `error`, yet the document keeps the
  // part already read.
  bool Leer(QString* error) {
    qsizetype i = b_.indexOf('{');
    const qsizetype n = b_.size();
    bool terminado = false;
    QString fallo;
    while (i < n && !terminado && fallo.isEmpty()) {
      const char ch = b_[i];
      if (ch == '{') {
        // The gathered bytes belong to the enclosing group's font and destination, so they are
        // decoded before the stack changes. The same holds for '}'.
        VolcarBytes();
        if (int(pila_.size()) >= kProfundidadMaxima) {
          fallo = QStringLiteral("RTF groups nested too deep");
          break;
        }
        pila_.push_back(pila_.empty() ? Grupo{} : pila_.back());
        pila_.back().inicio = i;
        // Without this, each subgroup of a page header would be kept as a header of its own,
        // besides being part of the outer one.
        pila_.back().cabecera = false;
        saltar_ = 0;
        estrella_ = false;
        ++i;
      } else if (ch == '}') {
        VolcarBytes();
        CerrarGrupo(i);
        saltar_ = 0;
        estrella_ = false;
        ++i;
        if (pila_.empty()) terminado = true;
      } else if (ch == '\\') {
        i = Control(i + 1);
      } else if (ch == '\r' || ch == '\n') {
        // Raw line breaks in the source are layout, not text, and do not use up a fallback
        // character either.
        ++i;
      } else {
        if (saltar_ > 0) --saltar_;
        else Byte(ch);
        ++i;
      }
    }
    VolcarBytes();
    if (fallo.isEmpty() && !terminado) fallo = QStringLiteral("RTF text truncated: unbalanced braces");
    // What was read stays: the open paragraph and its text are kept.
    while (!pila_.empty()) CerrarGrupo(-1);
    // The text goes in before its block is formatted and added to a list. If the last \par is
    // still pending, CerrarParrafo has nothing left to do.
    Volcar();
    CerrarParrafo();
    // The tables are stored only when some header was kept, because only those raw bytes still
    // refer to them by number.
    if (!cabeceras_.isEmpty()) {
      doc_.setProperty(kPropiedadCabeceras, QVariant::fromValue(cabeceras_));
      QVariantMap fuentes;
      // A QVariantMap has text keys, so font numbers are stored as decimal text and turned back by
      // the writer.
      for (auto it = fuentes_.cbegin(); it != fuentes_.cend(); ++it) fuentes.insert(QString::number(it.key()), it.value());
      doc_.setProperty(kPropiedadFuentes, fuentes);
      QVariantList colores;
      for (const QColor& c : colores_) colores << c;
      doc_.setProperty(kPropiedadColores, colores);
    }
    if (error) *error = fallo;
    return fallo.isEmpty();
  }

 private:
  Grupo& G() { return pila_.back(); }
  Destino D() const { return pila_.empty() ? Destino::Saltar : pila_.back().destino; }

  // A control word or symbol after the backslash at i; returns the index after it.
  qsizetype Control(qsizetype i) {
    const qsizetype n = b_.size();
    if (i >= n) return i;
    const char ch = b_[i];
    if (!std::isalpha(static_cast<unsigned char>(ch))) {
      // A \'hh goes on with the bytes already gathered: \'82\'a0 in page 932 has to be decoded
      // together to give one character. Any other symbol ends the sequence.
      VolcarBytesSi(ch != '\'');
      if (ch == '\'') {
        const QByteArray hex = b_.mid(i + 1, 2);
        bool ok = false;
        const int v = hex.toInt(&ok, 16);
        if (saltar_ > 0) --saltar_;
        else if (ok && hex.size() == 2) Byte(char(v));
        return i + 1 + hex.size();
      }
      if (saltar_ > 0 && ch != '*') {
        --saltar_;
        return i + 1;
      }
      switch (ch) {
        // Only remembered here; the next control word decides in Palabra whether the group is read
        // or skipped.
        case '*': estrella_ = true; break;
        case '\\': case '{': case '}': Byte(ch); break;
        case '~': Texto(QString(QChar(0x00A0))); break;
        case '_': Texto(QString(QChar(0x2011))); break;
        // A backslash before a line break means the same as \par.
        case '\r': case '\n': if (D() == Destino::Texto) FinParrafo(); break;
        default: break;  // \- and the rest carry no text
      }
      return i + 1;
    }
    qsizetype j = i;
    while (j < n && std::isalpha(static_cast<unsigned char>(b_[j]))) ++j;
    // Only the first 32 letters are kept for comparison, but j has passed the whole word, so the
    // tail of a longer one does not turn into text.
    const QByteArray palabra = b_.mid(i, std::min<qsizetype>(j - i, 32));
    bool tieneNumero = false;
    qint64 numero = 0;
    bool negativo = false;
    if (j < n && b_[j] == '-') {
      negativo = true;
      ++j;
    }
    int digitos = 0;
    while (j < n && std::isdigit(static_cast<unsigned char>(b_[j]))) {
      // Digits past the tenth are read but not added, which keeps the sum within 64 bits.
      // 99999999999 gives 9999999999, and the clamp below turns that into INT_MAX.
      if (digitos++ < 10) numero = numero * 10 + (b_[j] - '0');
      tieneNumero = true;
      ++j;
    }
    // A single space belongs to the control word; a second one is text.
    if (j < n && b_[j] == ' ') ++j;
    numero = std::clamp<qint64>(negativo ? -numero : numero, INT_MIN, INT_MAX);
    // The word may change font or destination, so earlier bytes are decoded under the old ones
    // first.
    VolcarBytes();
    // Comes before the fallback test and is handled even in skipped groups: the raw bytes may hold
    // braces or backslashes that must not be parsed.
    if (palabra == "bin") return Binario(j, tieneNumero ? int(numero) : 0);
    if (saltar_ > 0) {
      --saltar_;
      return j;
    }
    Palabra(palabra, tieneNumero, int(numero));
    return j;
  }

  // \binN: N raw bytes, picture data inside a picture, skipped elsewhere.
  qsizetype Binario(qsizetype j, int cuantos) {
    // A negative count or one past the end is cut to what is there, so the returned index stays
    // within the text.
    const qsizetype n = std::clamp<qsizetype>(cuantos, 0, b_.size() - j);
    if (D() == Destino::Imagen) {
      binario_ = true;
      // Past the limit the data stop growing and the flag makes InsertarImagen leave the picture
      // out.
      if (datos_.size() + n > kBytesMaximosImagen) imagenGrande_ = true;
      else datos_.append(b_.constData() + j, n);
    }
    return j + n;
  }

  // The typographic symbols that have a word of their own.
  static char16_t Simbolo(const QByteArray& w) {
    static const QHash<QByteArray, char16_t> kSimbolos = {
        {"rquote", 0x2019}, {"lquote", 0x2018}, {"rdblquote", 0x201D}, {"ldblquote", 0x201C},
        {"endash", 0x2013}, {"emdash", 0x2014}, {"bullet", 0x2022},   {"emspace", 0x2003},
        {"enspace", 0x2002}, {"qmspace", 0x2005}};
    // Zero means the word is not a symbol; callers use it as false.
    return kSimbolos.value(w, 0);
  }

  // The order of the tests matters: words that open a destination come first, then the rule for
  // groups to skip, then the words of the current destination, and last those of body text. A new
  // destination is set on the top group alone, so its '}' ends it.
  void Palabra(const QByteArray& w, bool tieneNumero, int v) {
    if (pila_.empty()) return;
    // The star applies to one control word, so it is cleared as it is read.
    const bool estrella = std::exchange(estrella_, false);
    const int n1 = tieneNumero ? v : 1;  // \b is \b1, \b0 turns it off
    const Destino d = D();

    // Destinations are recognised anywhere; inside a skipped group they stay skipped.
    if (d == Destino::Saltar) return;
    if (w == "fonttbl") { G().destino = Destino::Fuentes; return; }
    if (w == "colortbl") { G().destino = Destino::Colores; colorPendiente_ = false; return; }
    if (w == "pict") {
      // Only the picture of a shape's "pib" property shows; its fill and the rest do not.
      const bool visible = d == Destino::Texto || d == Destino::ValorImagen || d == Destino::Imagen;
      G().destino = visible ? Destino::Imagen : Destino::Saltar;
      // A fresh start for each picture, so that size, scale or data of the previous one do not
      // carry over.
      datos_.clear();
      binario_ = false;
      tipoImagen_ = 0;
      imagenGrande_ = false;
      anchoMeta_ = altoMeta_ = 0;
      escalaX_ = escalaY_ = 100;
      return;
    }
    if (d == Destino::Forma || d == Destino::NombreForma || d == Destino::ValorImagen) {
      // The name in \sn has to come before its \sv, since that name decides whether the value is
      // read as a picture or skipped.
      if (w == "sn") { G().destino = Destino::NombreForma; nombreForma_.clear(); }
      else if (w == "sv") G().destino = nombreForma_.trimmed() == u"pib" ? Destino::ValorImagen : Destino::Saltar;
      else if (w == "shptxt" || w == "shprslt" || estrella) G().destino = Destino::Saltar;
      return;
    }
    // Drops a link inherited from an outer field. The closing \fldinst sets the new one on this
    // group, and the \fldrslt group opened afterwards copies it.
    if (w == "field") { G().enlace.clear(); return; }
    if (w == "fldinst") { G().destino = Destino::Instruccion; instruccion_.clear(); return; }
    // These leave the destination as it is, so their content is read like the text around them.
    // Being tested ahead of the star rule, they are also read when written with \*.
    if (w == "fldrslt" || w == "shppict" || w == "shp") return;
    if (w == "shpinst") { G().destino = Destino::Forma; nombreForma_.clear(); return; }
    if (w == "shprslt") { G().destino = Destino::Saltar; return; }
    if (w == "listtext" || w == "pntext") {
      parrafo_.vineta = true;
      G().destino = Destino::MarcaLista;
      marca_.clear();
      return;
    }
    if (w == "pn" && d == Destino::Texto) {
      parrafo_.vineta = true;
      parrafo_.pn = true;
      parrafo_.nivelPn = NivelLista{};
      G().destino = Destino::Pn;
      return;
    }
    if ((w == "pntxta" || w == "pntxtb") && d == Destino::Pn) {
      G().destino = Destino::PnTexto;
      // The text given replaces the default rather than adding to it; without a \pntxta the suffix
      // stays ".".
      G().antes = w == "pntxtb";
      (G().antes ? parrafo_.nivelPn.prefijo : parrafo_.nivelPn.sufijo).clear();
      return;
    }
    // Tested before the general rule, which would skip this group for its star or its name.
    // Outside body text that rule does apply.
    if (w == "listtable" && d == Destino::Texto) { G().destino = Destino::Listas; return; }
    if (w == "listoverridetable" && d == Destino::Texto) { G().destino = Destino::Sustituciones; return; }
    if (w == "leveltext" && d == Destino::Listas) {
      G().destino = Destino::NivelTexto;
      textoNivel_.clear();
      return;
    }
    static const QList<QByteArray> kCabeceras = {"header", "headerl", "headerr", "headerf",
                                                 "footer", "footerl", "footerr", "footerf"};
    if (d == Destino::Texto && kCabeceras.contains(w)) {
      // The text stays out of the document, while the mark makes CerrarGrupo keep the group's
      // source bytes.
      G().destino = Destino::Saltar;
      G().cabecera = true;
      return;
    }
    static const QList<QByteArray> kSaltados = {
        "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl",
        "footerr", "footerf", "footnote", "annotation", "object", "nonshppict", "filetbl", "revtbl",
        "listtable", "listoverridetable", "pnseclvl", "pntxta", "pntxtb", "xe", "tc", "txe", "rxe",
        "listname", "levelnumbers"};
    // An unknown group marked \* is left out whole, as RTF asks of its readers.
    if (estrella || kSaltados.contains(w)) {
      G().destino = Destino::Saltar;
      return;
    }

    switch (d) {
      case Destino::Fuentes:
        // \fN selects the entry that the following charset, code page and name belong to. The same
        // number also chooses the page for decoding that name.
        if (w == "f") fuenteActual_ = v;
        else if (w == "fcharset") juegoFuente_[fuenteActual_] = v;
        else if (w == "cpg") paginaFuente_[fuenteActual_] = v;
        else if (w == "u") Unicode(v);
        return;
      case Destino::Colores:
        // The flag tells an entry with components from a bare ';', which becomes an invalid colour
        // and stands for the automatic one. "\red0" therefore gives real black.
        if (w == "red") { rojo_ = Limitar(v, 0, 255); colorPendiente_ = true; }
        else if (w == "green") { verde_ = Limitar(v, 0, 255); colorPendiente_ = true; }
        else if (w == "blue") { azul_ = Limitar(v, 0, 255); colorPendiente_ = true; }
        return;
      case Destino::Imagen:
        // Other picture kinds leave the type at 0 and are not inserted. Goal sizes are in twips
        // and limited to 31680, that is 22 inches at 1440 per inch.
        if (w == "jpegblip") tipoImagen_ = 1;
        else if (w == "pngblip") tipoImagen_ = 2;
        else if (w == "picwgoal") anchoMeta_ = Limitar(v, 0, 31680);
        else if (w == "pichgoal") altoMeta_ = Limitar(v, 0, 31680);
        else if (w == "picscalex") escalaX_ = Limitar(v, 1, 1000);
        else if (w == "picscaley") escalaY_ = Limitar(v, 1, 1000);
        else if (w == "u") Unicode(v);
        return;
      case Destino::Instruccion:
      case Destino::PnTexto:
      case Destino::NivelTexto:
        if (w == "u") Unicode(v);
        else if (const char16_t s = Simbolo(w)) Texto(QString(QChar(s)));
        return;
      case Destino::MarcaLista:
        if (w == "u") Unicode(v);
        else if (const char16_t s = Simbolo(w)) Texto(QString(QChar(s)));
        else if (w == "par") RescatarMarca();
        return;
      case Destino::Pn: {
        // These words fill the paragraph's own definition, which ListaDelParrafo reads when the
        // paragraph closes.
        NivelLista& n = parrafo_.nivelPn;
        if (w == "pnlvlblt") n.estilo = QTextListFormat::ListDisc;
        else if (w == "pndec") n.estilo = QTextListFormat::ListDecimal;
        else if (w == "pnucltr") n.estilo = QTextListFormat::ListUpperAlpha;
        else if (w == "pnlcltr") n.estilo = QTextListFormat::ListLowerAlpha;
        else if (w == "pnucrm") n.estilo = QTextListFormat::ListUpperRoman;
        else if (w == "pnlcrm") n.estilo = QTextListFormat::ListLowerRoman;
        else if (w == "pnstart") n.inicio = Limitar(v, 0, 32767);
        else if (w == "pnlvl") parrafo_.nivel = Limitar(v - 1, 0, kNivelesLista - 1);
        return;
      }
      case Destino::Listas:
        if (w == "list") {
          listaLeida_ = {};
        } else if (w == "listlevel") {
          // The level words that follow change the last level added, so they need a \listlevel
          // before them and are ignored without one.
          listaLeida_.push_back(NivelLista{});
        } else if (w == "levelnfc" || w == "levelnfcn") {
          if (!listaLeida_.empty()) {
            // Only the style and the no-number mark are taken over; copying the whole level would
            // lose a start or a text already read.
            const NivelLista n = NivelDeNfc(v);
            listaLeida_.back().estilo = n.estilo;
            listaLeida_.back().sinMarca = n.sinMarca;
          }
        } else if (w == "levelstartat") {
          if (!listaLeida_.empty()) listaLeida_.back().inicio = Limitar(v, 0, 32767);
        } else if (w == "listid") {
          // The identifier stores the levels gathered so far, so it has to come after them in the
          // list's group.
          listasDefinidas_.insert(v, listaLeida_);
        }
        return;
      case Destino::Sustituciones:
        // An override may restart a level's numbering: {\lfolevel\listoverridestartat\levelstartatN}.
        if (w == "listoverride") {
          idSustitucion_ = 0;
          nivelSustitucion_ = -1;
          iniciosSustitucion_.clear();
        } else if (w == "listid") {
          idSustitucion_ = v;
        } else if (w == "lfolevel") {
          // Counting starts at -1, so the first \lfolevel of an override is level 0.
          ++nivelSustitucion_;
        } else if (w == "levelstartat" && nivelSustitucion_ >= 0 && nivelSustitucion_ < kNivelesLista) {
          iniciosSustitucion_[nivelSustitucion_] = Limitar(v, 0, 32767);
        } else if (w == "ls") {
          // \lsN files the entry under its number, using the list identifier and the restarts read
          // before it.
          sustituciones_.insert(v, idSustitucion_);
          if (!iniciosSustitucion_.isEmpty()) iniciosLs_.insert(v, iniciosSustitucion_);
        }
        return;
      default:
        break;
    }
    if (d != Destino::Texto) return;

    // A reference into the top group: changes last until its '}' and do not touch the enclosing
    // format.
    Caracter& c = G().c;
    static const QList<QByteArray> kSubrayados = {
        "ul", "uld", "uldb", "ulw", "ulth", "ulwave", "uldash", "uldashd", "uldashdd", "ulhwave",
        "ulldash", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave"};
    // Document
    if (w == "ansicpg") paginaDoc_ = v;
    else if (w == "ansi") paginaDoc_ = 1252;
    else if (w == "mac") paginaDoc_ = 10000;
    else if (w == "pc") paginaDoc_ = 437;
    else if (w == "pca") paginaDoc_ = 850;
    else if (w == "deff") fuenteDefecto_ = v;
    else if (w == "uc") G().uc = Limitar(v, 0, 10);
    else if (w == "u") Unicode(v);
    else if (const char16_t s = Simbolo(w)) Texto(QString(QChar(s)));
    // Characters
    else if (w == "plain") c = Caracter{};
    else if (w == "b") c.negrita = n1 != 0;
    else if (w == "i") c.cursiva = n1 != 0;
    else if (kSubrayados.contains(w)) c.subrayado = n1 != 0;
    else if (w == "ulnone") c.subrayado = false;
    else if (w == "strike" || w == "striked") c.tachado = n1 != 0;
    else if (w == "super") c.vertical = 1;
    else if (w == "sub") c.vertical = 2;
    else if (w == "nosupersub") c.vertical = 0;
    else if (w == "fs") c.medios = Limitar(tieneNumero ? v : 24, 1, 3276);
    else if (w == "f") c.fuente = v;
    else if (w == "cf") c.color = v;
    else if (w == "highlight" || w == "cb") c.fondo = v;
    // Paragraphs
    else if (w == "pard") parrafo_ = Parrafo{};
    else if (w == "par") FinParrafo();
    else if (w == "line") Texto(QString(QChar::LineSeparator));
    else if (w == "tab") Texto(QStringLiteral("\t"));
    else if (w == "page") SaltoPagina();
    else if (w == "sect") { SaltoPagina(); saltoDeSeccion_ = true; }
    else if (w == "sbknone" || w == "sbkcol") { if (std::exchange(saltoDeSeccion_, false)) saltoPendiente_ = false; }
    else if (w == "pagebb") parrafo_.paginaAntes = n1 != 0;
    else if (w == "ql") parrafo_.alineacion = Qt::AlignLeft;
    else if (w == "qc") parrafo_.alineacion = Qt::AlignHCenter;
    else if (w == "qr") parrafo_.alineacion = Qt::AlignRight;
    else if (w == "qj") parrafo_.alineacion = Qt::AlignJustify;
    else if (w == "fi") parrafo_.primera = Limitar(v, -31680, 31680);
    else if (w == "li") parrafo_.izquierda = Limitar(v, -31680, 31680);
    else if (w == "ri") parrafo_.derecha = Limitar(v, -31680, 31680);
    else if (w == "sb") parrafo_.antes = Limitar(v, 0, 31680);
    else if (w == "sa") parrafo_.despues = Limitar(v, 0, 31680);
    else if (w == "sl") parrafo_.linea = tieneNumero ? Limitar(v, -31680, 31680) : 0;
    else if (w == "slmult") parrafo_.multiple = n1 != 0;
    else if (w == "ls") parrafo_.ls = v;
    else if (w == "ilvl") parrafo_.nivel = Limitar(v, 0, kNivelesLista - 1);
    // Tables
    else if (w == "intbl") parrafo_.enTabla = true;
    else if (w == "itap") parrafo_.enTabla = v > 0;
    else if (w == "trowd") { anchosFila_.clear(); fondosFila_.clear(); fondoCelda_ = 0; }
    else if (w == "clcbpat") fondoCelda_ = v;
    else if (w == "cellx") {
      // Edges past the column limit are dropped. \clcbpat precedes the \cellx of its cell, so the
      // pending shading is taken here and reset for the next one.
      if (int(anchosFila_.size()) < kColumnasMaximas) {
        anchosFila_.push_back(Limitar(v, -31680, 31680));
        fondosFila_.push_back(std::exchange(fondoCelda_, 0));
      }
    } else if (w.startsWith("clbrdr") || w.startsWith("trbrdr")) {
      bordes_ = true;
    } else if (w == "cell") FinCelda();
    else if (w == "row") FinFila();
    else if (w == "nestcell") FinParrafo();  // a nested table's cells become paragraphs of the outer cell
  }

  void Unicode(int v) {
    const char16_t u = char16_t(v < 0 ? v + 65536 : v);
    Texto(QString(QChar(u)));
    saltar_ = pila_.empty() ? 1 : G().uc;
  }

  // A byte of text in the document's code page; decoded with its neighbours so that double-byte
  // pages read correctly.
  void Byte(char ch) {
    switch (D()) {
      case Destino::Saltar: return;
      case Destino::Imagen:
        // Blanks and line breaks between hex digits are passed over. The limit is doubled because
        // two digits make one byte.
        if (std::isxdigit(static_cast<unsigned char>(ch))) {
          if (datos_.size() >= 2 * qsizetype(kBytesMaximosImagen)) imagenGrande_ = true;
          else datos_.append(ch);
        }
        return;
      case Destino::Colores:
        if (ch == ';') {
          colores_.push_back(colorPendiente_ ? QColor(rojo_, verde_, azul_) : QColor());
          // A component left out of the next entry counts as 0, not as the value of the previous
          // one.
          rojo_ = verde_ = azul_ = 0;
          colorPendiente_ = false;
        }
        return;
      default:
        bytes_.append(ch);
    }
  }

  // The code page of the text at hand: its font's when the font table names one.
  int Pagina() const {
    // Inside the font table the entry being read decides, elsewhere the run's font or the default
    // one. An explicit \cpg goes before the charset, and a font with neither uses the document's
    // page.
    int fuente = fuenteActual_;
    if (D() != Destino::Fuentes) fuente = pila_.empty() || G0().c.fuente < 0 ? fuenteDefecto_ : G0().c.fuente;
    if (const auto it = paginaFuente_.constFind(fuente); it != paginaFuente_.cend() && it.value() > 0) return it.value();
    if (const auto it = juegoFuente_.constFind(fuente); it != juegoFuente_.cend()) {
      const int p = PaginaDeJuego(it.value());
      if (p != 0) return p;
    }
    return paginaDoc_;
  }
  const Grupo& G0() const { return pila_.back(); }

  // Each page is opened at its first use and kept for the reader's lifetime, so switching between
  // fonts does not reopen iconv.
  CodePage& Decodificador(int pagina) {
    auto& cp = paginas_[pagina];
    if (!cp) cp = std::make_unique<CodePage>(pagina == kPaginaSimbolo ? 1252 : pagina);
    return *cp;
  }

  void VolcarBytesSi(bool si) {
    if (si) VolcarBytes();
  }
  // Has to run before anything that changes the font, the destination or the group stack, because
  // Pagina and Texto both look at the current state.
  void VolcarBytes() {
    if (bytes_.isEmpty()) return;
    const int pagina = Pagina();
    QString s = Decodificador(pagina).Decodificar(bytes_);
    // The Symbol font's bullet, as older list markers write it.
    if (pagina == kPaginaSimbolo) s.replace(QChar(0x00B7), QChar(0x2022));
    bytes_.clear();
    Texto(s);
  }

  // Decoded text passes through here and is shared out by destination; the fields filled are used
  // when their group closes. Destinations without a case drop it.
  void Texto(const QString& s) {
    switch (D()) {
      case Destino::Texto: {
        // The order counts: Situar may move into another cell and cancel a pending paragraph, and
        // only then is it known whether a block still has to be opened.
        Situar();
        AbrirParrafoPendiente();
        const Grupo& g = G();
        // Equal neighbouring text is gathered into one insertion. When format or link changes, the
        // old run goes in with its own format before the new one is noted.
        if (!(g.c == carTexto_) || g.enlace != enlaceTexto_) {
          Volcar();
          carTexto_ = g.c;
          enlaceTexto_ = g.enlace;
        }
        texto_ += s;
        contenido_ = true;
        break;
      }
      case Destino::Fuentes:
        for (QChar ch : s) {
          if (ch == u';') {
            // Font names end at ';' and are filed under the last \fN; the name is then emptied for
            // the next entry.
            fuentes_.insert(fuenteActual_, nombreFuente_.trimmed());
            nombreFuente_.clear();
          } else {
            nombreFuente_ += ch;
          }
        }
        break;
      case Destino::Instruccion:
        instruccion_ += s;
        break;
      case Destino::MarcaLista:
        marca_ += s;
        break;
      case Destino::PnTexto:
        (G().antes ? parrafo_.nivelPn.prefijo : parrafo_.nivelPn.sufijo) += s;
        break;
      case Destino::NivelTexto:
        textoNivel_ += s;
        break;
      case Destino::NombreForma:
        nombreForma_ += s;
        break;
      default:
        break;
    }
  }

  // A list marker group that holds a paragraph end holds the paragraph itself (as some writers
  // put it): its text is the paragraph's, not a marker.
  void RescatarMarca() {
    // Turning all the enclosing marker groups into body text sends the rest of them to the
    // paragraph and stops CerrarGrupo from storing a marker when they close.
    for (auto it = pila_.rbegin(); it != pila_.rend() && it->destino == Destino::MarcaLista; ++it)
      it->destino = Destino::Texto;
    parrafo_.vineta = false;
    const QString texto = std::exchange(marca_, QString());
    if (!texto.trimmed().isEmpty()) Texto(texto);
    FinParrafo();
  }

  // Sizes are half-points, so 21 becomes 10.5 points. A colour number that is 0, out of range or
  // an automatic entry sets no brush, which leaves the choice to whoever shows the text.
  QTextCharFormat Formato(const Caracter& c, const QString& enlace) const {
    QTextCharFormat f;
    f.setFontWeight(c.negrita ? QFont::Bold : QFont::Normal);
    f.setFontItalic(c.cursiva);
    f.setFontUnderline(c.subrayado);
    f.setFontStrikeOut(c.tachado);
    f.setVerticalAlignment(c.vertical == 1   ? QTextCharFormat::AlignSuperScript
                           : c.vertical == 2 ? QTextCharFormat::AlignSubScript
                                             : QTextCharFormat::AlignNormal);
    f.setFontPointSize(c.medios / 2.0);
    const QString familia = fuentes_.value(c.fuente < 0 ? fuenteDefecto_ : c.fuente);
    if (!familia.isEmpty()) f.setFontFamilies({familia});
    if (c.color > 0 && c.color < colores_.size() && colores_[c.color].isValid())
      f.setForeground(colores_[c.color]);
    if (c.fondo > 0 && c.fondo < colores_.size() && colores_[c.fondo].isValid())
      f.setBackground(colores_[c.fondo]);
    if (!enlace.isEmpty()) {
      f.setAnchor(true);
      f.setAnchorHref(enlace);
    }
    return f;
  }

  // Uses the format noted when the run began, not the group's current one, so it gives the same
  // result after the group has changed or closed.
  void Volcar() {
    if (texto_.isEmpty()) return;
    cursor_.insertText(texto_, Formato(carTexto_, enlaceTexto_));
    texto_.clear();
  }

  // A new block is opened only when something follows the \par, so the usual closing "\par}"
  // leaves no empty paragraph behind.
  void AbrirParrafoPendiente() {
    // The new block starts with empty formats; CerrarParrafo gives it its own once its text is
    // complete.
    if (!bloquePendiente_) return;
    bloquePendiente_ = false;
    cursor_.insertBlock(QTextBlockFormat(), QTextCharFormat());
  }

  void FinParrafo() {
    // A paragraph end right after a row's end is the paragraph after the table.
    if (tabla_ && filaPendiente_) parrafo_.enTabla = false;
    Situar();
    // A second \par in a row opens the block left pending by the first, so blank lines between
    // paragraphs are kept.
    AbrirParrafoPendiente();
    Volcar();
    CerrarParrafo();
    bloquePendiente_ = true;
  }

  // \page and \sect: the paragraph ends (unless nothing is in it yet) and the next one starts a page.
  void SaltoPagina() {
    if (contenido_) FinParrafo();
    // The break is only noted; the next paragraph to close takes it as "page break before".
    saltoPendiente_ = true;
  }

  // --- tables: the cursor follows the cells as \cell and \row go by; a cell or row is only
  // opened when something comes into it, so the closing \cell\row leaves no empty one.

  void Situar() {
    // Brings the cursor to where the next content belongs and is called before each insertion. At
    // most one step is taken: start the table, add a row, go to the next cell, or leave the table.
    if (parrafo_.enTabla) {
      if (!tabla_) EmpezarTabla();
      else if (filaPendiente_) NuevaFila();
      else if (celdaPendiente_) IrACelda(fila_, columna_ + 1);
    } else if (tabla_) {
      SalirDeTabla();
    }
  }

  // \cellx gives right edges, not widths: edges 1000 and 2500 make columns of 1000 and 1500 twips.
  // A missing edge, or one not beyond the last used, leaves that column's width to the layout.
  QList<QTextLength> Anchos(int columnas) const {
    QList<QTextLength> r;
    int anterior = 0;
    for (int i = 0; i < columnas; ++i) {
      if (i < int(anchosFila_.size()) && anchosFila_[i] > anterior) {
        r << QTextLength(QTextLength::FixedLength, APixeles(anchosFila_[i] - anterior));
        anterior = anchosFila_[i];
      } else {
        r << QTextLength();
      }
    }
    return r;
  }

  void EmpezarTabla() {
    // Content of an open paragraph is written out before the table goes in. An empty or still
    // pending one gives up its place, so no blank line appears above the table.
    if (!bloquePendiente_ && contenido_) {
      Volcar();
      CerrarParrafo();
    }
    bloquePendiente_ = false;
    lista_ = nullptr;
    // Text marked \intbl without any \cellx still needs one column.
    const int columnas = std::max<int>(1, int(anchosFila_.size()));
    QTextTableFormat tf;
    tf.setBorder(bordes_ ? 1 : 0);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(2);
    tf.setColumnWidthConstraints(Anchos(columnas));
    tabla_ = cursor_.insertTable(1, columnas, tf);
    fila_ = 0;
    filaPendiente_ = celdaPendiente_ = false;
    // Besides placing the cursor, this gives the first cell its shading and a clean state.
    IrACelda(0, 0);
  }

  void NuevaFila() {
    tabla_->appendRows(1);
    IrACelda(fila_ + 1, 0);
  }

  void IrACelda(int fila, int columna) {
    // Cells past the last column a table can have go on in the last one.
    if (columna >= kColumnasMaximas) {
      columna_ = kColumnasMaximas - 1;
      celdaPendiente_ = false;
      // Text already in the last column stays, and the extra cell's text goes on in a paragraph
      // below it.
      if (!cursor_.atBlockStart() || contenido_) {
        cursor_.insertBlock();
        contenido_ = false;
      }
      return;
    }
    // A row with more cells than the table adds the columns it lacks. The width list must match
    // the new count, so it is rebuilt from the current row's edges.
    if (columna >= tabla_->columns()) {
      tabla_->appendColumns(columna + 1 - tabla_->columns());
      QTextTableFormat tf = tabla_->format();
      tf.setColumnWidthConstraints(Anchos(tabla_->columns()));
      tabla_->setFormat(tf);
    }
    fila_ = fila;
    columna_ = columna;
    filaPendiente_ = celdaPendiente_ = false;
    bloquePendiente_ = false;
    contenido_ = false;
    // Lists do not run from one cell into the next, so both ways of finding one again are
    // forgotten here.
    lista_ = nullptr;
    listasLs_.clear();
    QTextTableCell celda = tabla_->cellAt(fila, columna);
    // Shading comes from the row definition by column; colour 0, an unknown number or an automatic
    // entry leaves the cell without a background.
    if (columna < int(fondosFila_.size())) {
      const int fondo = fondosFila_[columna];
      if (fondo > 0 && fondo < colores_.size() && colores_[fondo].isValid()) {
        QTextTableCellFormat cf = celda.format().toTableCellFormat();
        cf.setBackground(colores_[fondo]);
        celda.setFormat(cf);
      }
    }
    cursor_ = celda.firstCursorPosition();
  }

  void SalirDeTabla() {
    // When no end is pending, the last cell still has an open paragraph, which has to be closed
    // while the cursor is in it.
    if (!bloquePendiente_ && !celdaPendiente_ && !filaPendiente_) {
      Volcar();
      CerrarParrafo();
    }
    // Qt keeps a block after a table, and the position after the table's last one is its start.
    cursor_.setPosition(tabla_->lastPosition() + 1);
    tabla_ = nullptr;
    bloquePendiente_ = false;
    contenido_ = false;
    lista_ = nullptr;
    listasLs_.clear();
  }

  void FinCelda() {
    // \cell counts as table content even without \intbl. Situar first enters the cell this one
    // closes, so in \cell\cell the second gets a cell of its own although it is empty.
    parrafo_.enTabla = true;
    Situar();
    // A \par right before \cell has already closed the paragraph; closing again would format the
    // same block twice.
    if (!bloquePendiente_) {
      Volcar();
      CerrarParrafo();
    }
    celdaPendiente_ = true;
  }

  void FinFila() {
    if (!tabla_) return;
    // A row may end without a \cell; its open cell is then closed here so that its text is kept.
    if (!celdaPendiente_ && !filaPendiente_) FinCelda();
    celdaPendiente_ = false;
    filaPendiente_ = true;
  }

  // The list a paragraph belongs to, or none. Lists of the newer form (\lsN) continue over
  // other paragraphs; a run of older markers makes one list.
  QTextList* ListaDelParrafo() {
    // Tells CerrarParrafo which kind of list came back, since only older runs continue through
    // lista_.
    porLs_ = false;
    if (!parrafo_.vineta && parrafo_.ls <= 0) return nullptr;
    NivelLista nivel;
    qint64 clave = -1;
    // Two steps lead to the levels: \lsN gives a list identifier, and that gives the definition. A
    // number without an override looks for -1 and normally finds nothing.
    const auto def = listasDefinidas_.constFind(sustituciones_.value(parrafo_.ls, -1));
    if (parrafo_.ls > 0 && def != listasDefinidas_.cend()) {
      // A level deeper than the definition takes its last level.
      if (parrafo_.nivel < int(def->size())) nivel = (*def)[parrafo_.nivel];
      else if (!def->empty()) nivel = def->back();
      // A restart given by the override goes before the start in the list's definition.
      nivel.inicio = iniciosLs_.value(parrafo_.ls).value(parrafo_.nivel, nivel.inicio);
      // The level is smaller than kNivelesLista, so two different pairs of list and level cannot
      // share a key.
      clave = qint64(parrafo_.ls) * kNivelesLista + parrafo_.nivel;
      porLs_ = true;
      // The prefix and suffix come from the marker written beside it.
      if (!EsVineta(nivel.estilo) && !nivel.sinMarca) {
        const NivelLista m = NivelDeMarca(parrafo_.marca);
        if (!EsVineta(m.estilo)) {
          nivel.prefijo = m.prefijo;
          nivel.sufijo = m.sufijo;
        }
      }
    } else if (parrafo_.pn) {
      nivel = parrafo_.nivelPn;
    } else if (lista_) {
      // A marker without \pn joins the running list whatever it says: after "1." the text "2." is
      // its next item, not a new list starting at 2.
      return lista_;
    } else {
      nivel = NivelDeMarca(parrafo_.marca);
    }
    if (nivel.sinMarca) return nullptr;
    if (clave >= 0) {
      if (QTextList* l = listasLs_.value(clave)) return l;
    } else if (lista_ && lista_->format().style() == nivel.estilo) {
      // Unlike a plain marker, \pn states its kind, so the run goes on only while the style is the
      // same.
      return lista_;
    }
    QTextListFormat lf;
    lf.setStyle(nivel.estilo);
    lf.setIndent(0);  // the paragraph's own \li places the text
    if (!EsVineta(nivel.estilo)) {
      lf.setNumberPrefix(nivel.prefijo);
      lf.setNumberSuffix(nivel.sufijo);
    }
    // Start and level are kept as properties of our own; the writer reads them back for
    // \levelstartat and \ilvl.
    lf.setProperty(kPropiedadInicioLista, nivel.inicio);
    lf.setProperty(kPropiedadNivelLista, parrafo_.nivel);
    QTextList* l = cursor_.createList(lf);
    if (clave >= 0) listasLs_.insert(clave, l);
    // createList has already put the current block into the list, and this keeps CerrarParrafo
    // from adding it again.
    nuevaLista_ = true;
    return l;
  }

  // Formats the block at the cursor, so Volcar has to come first. A pending block means the
  // paragraph was closed before and the call does nothing.
  void CerrarParrafo() {
    if (bloquePendiente_) return;
    QTextBlockFormat bf;
    bf.setAlignment(parrafo_.alineacion);
    bf.setTextIndent(APixeles(parrafo_.primera));
    bf.setLeftMargin(APixeles(parrafo_.izquierda));
    bf.setRightMargin(APixeles(parrafo_.derecha));
    if (parrafo_.antes > 0) bf.setTopMargin(APixeles(parrafo_.antes));
    if (parrafo_.despues > 0) bf.setBottomMargin(APixeles(parrafo_.despues));
    // With \slmult1 the value counts 240ths of a line: 360 gives 150 per cent. Otherwise it is a
    // height in twips, a minimum when positive and an exact one when negative.
    if (parrafo_.linea != 0) {
      if (parrafo_.multiple) bf.setLineHeight(qAbs(parrafo_.linea) * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
      else if (parrafo_.linea > 0) bf.setLineHeight(APixeles(parrafo_.linea), QTextBlockFormat::MinimumHeight);
      else bf.setLineHeight(APixeles(-parrafo_.linea), QTextBlockFormat::FixedHeight);
    }
    // Once a paragraph has closed, a later \sbknone no longer concerns this section break and
    // cannot cancel it.
    saltoDeSeccion_ = false;
    if (parrafo_.paginaAntes || std::exchange(saltoPendiente_, false))
      bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // Replaces the whole block format. Qt keeps list membership in that format, so the list has to
    // be assigned afterwards.
    cursor_.setBlockFormat(bf);
    nuevaLista_ = false;
    QTextList* l = ListaDelParrafo();
    if (l && !nuevaLista_) l->add(cursor_.block());
    // A paragraph outside any list sets this to null and so ends a run of older markers. Lists of
    // the \lsN kind are found again through listasLs_.
    lista_ = porLs_ ? nullptr : l;
    // The marker belongs to this paragraph alone.
    parrafo_.vineta = false;
    parrafo_.pn = false;
    parrafo_.marca.clear();
    contenido_ = false;
  }

  // Work is done when a destination is left, which is when the parent's differs; a subgroup with
  // the same destination just closes. The group is popped first, so D() and G() below speak of the
  // parent.
  void CerrarGrupo(qsizetype fin) {
    if (pila_.empty()) return;
    const Grupo g = pila_.back();
    const Destino d = g.destino;
    pila_.pop_back();
    // Both braces are included, so the piece can be written back as it is. A group that was never
    // closed arrives with -1 and is left out, since it would unbalance the output.
    if (g.cabecera && fin >= 0) cabeceras_ << b_.mid(g.inicio, fin - g.inicio + 1);
    const Destino padre = D();
    if (d == Destino::Texto && padre == Destino::Texto) return;
    if (d == Destino::Imagen && padre != Destino::Imagen) InsertarImagen();
    // The link goes to the group around the instruction, where the result group that follows will
    // inherit it.
    if (d == Destino::Instruccion && padre != Destino::Instruccion && !pila_.empty())
      G().enlace = Enlace(instruccion_);
    if (d == Destino::MarcaLista && padre != Destino::MarcaLista) parrafo_.marca = marca_.trimmed();
    if (d == Destino::NivelTexto && padre != Destino::NivelTexto && !listaLeida_.empty()) NivelTexto();
    if (d == Destino::Fuentes && !nombreFuente_.trimmed().isEmpty()) {
      // The last entry's ';' may be missing.
      if (!fuentes_.contains(fuenteActual_)) fuentes_.insert(fuenteActual_, nombreFuente_.trimmed());
      nombreFuente_.clear();
    }
  }

  // \leveltext: its length, then the text with \'0N where level N's number goes.
  void NivelTexto() {
    NivelLista& n = listaLeida_.back();
    QString t = textoNivel_;
    if (t.isEmpty()) return;
    const int largo = t[0].unicode();
    // The first character is the length, which also cuts off the closing ';'. \'03(\'00); leaves
    // "(", the level mark and ")", hence prefix "(" and suffix ")".
    t = t.mid(1, largo);
    if (EsVineta(n.estilo) || n.sinMarca) return;
    // Several levels may appear in one text. What precedes the first mark becomes the prefix and
    // what follows the last one the suffix; the text between them is not kept.
    qsizetype primero = -1, ultimo = -1;
    for (qsizetype i = 0; i < t.size(); ++i)
      if (t[i].unicode() < kNivelesLista) {
        if (primero < 0) primero = i;
        ultimo = i;
      }
    if (primero < 0) return;
    n.prefijo = t.left(primero);
    n.sufijo = t.mid(ultimo + 1);
  }

  // HYPERLINK "x" gives x, and with \l it gives "#x", a place inside the document. Other field
  // instructions give an empty text, so their result is shown without a link.
  static QString Enlace(const QString& instruccion) {
    static const QRegularExpression re(QString::fromLatin1(R"re(^\s*HYPERLINK\s+(\\l\s+)?(?:"([^"]*)"|(\S+)))re"));
    const auto m = re.match(instruccion);
    if (!m.hasMatch()) return {};
    const QString destino = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
    return m.capturedLength(1) ? QLatin1Char('#') + destino : destino;
  }

  void InsertarImagen() {
    if (tipoImagen_ == 0 || imagenGrande_ || pila_.empty()) return;
    if (D() != Destino::Texto && D() != Destino::ValorImagen) return;
    // \bin data are the picture itself; otherwise the gathered hex digits are turned into bytes.
    QByteArray datos = binario_ ? datos_ : QByteArray::fromHex(datos_);
    datos_.clear();
    QBuffer buffer(&datos);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lector(&buffer, tipoImagen_ == 1 ? "jpeg" : "png");
    // The size comes from the picture's header, so one with sides over the limit is turned away
    // before its pixels are decoded.
    const QSize tam = lector.size();
    if (!tam.isValid() || tam.width() > kLadoMaximoImagen || tam.height() > kLadoMaximoImagen) return;
    const QImage imagen = lector.read();
    if (imagen.isNull()) return;
    // A random name keeps pictures from replacing each other among the document's resources. The
    // encoded bytes are stored as they came, and the writer can put them out without compressing
    // again.
    const QString nombre = QStringLiteral("rtf-imagen:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    doc_.addResource(QTextDocument::ImageResource, QUrl(nombre), datos);
    QTextImageFormat f;
    f.setName(nombre);
    // Goal size in twips times the scale in per cent: 1440 at 50 shows as half an inch. Without a
    // goal the picture's own pixels are used and the scale does not count.
    f.setWidth(anchoMeta_ > 0 ? APixeles(anchoMeta_) * escalaX_ / 100 : imagen.width());
    f.setHeight(altoMeta_ > 0 ? APixeles(altoMeta_) * escalaY_ / 100 : imagen.height());
    // The same order as for text: find the cell, open the block, write the text that precedes the
    // picture.
    Situar();
    AbrirParrafoPendiente();
    Volcar();
    cursor_.insertImage(f);
    contenido_ = true;
  }

  const QByteArray& b_;
  QTextDocument& doc_;
  QTextCursor cursor_;
  std::vector<Grupo> pila_;
  int paginaDoc_ = 1252;
  std::map<int, std::unique_ptr<CodePage>> paginas_;
  // Text bytes not yet decoded; VolcarBytes empties it.
  QByteArray bytes_;
  int saltar_ = 0;  // fallback characters still to skip after \uN
  bool estrella_ = false;

  // Decoded text not yet in the document, all of one format and link, the two held below.
  QString texto_;
  Caracter carTexto_;
  QString enlaceTexto_;
  Parrafo parrafo_;
  // A \par was read but the next block is not open yet; the cursor is still in the finished
  // paragraph.
  bool bloquePendiente_ = false;
  bool contenido_ = false;      // the open paragraph has text or a picture
  bool saltoPendiente_ = false;  // a \page waits for the next paragraph
  bool saltoDeSeccion_ = false;  // it came from \sect, whose next section may say it runs on
  QTextList* lista_ = nullptr;  // the run of older list markers going on
  bool nuevaLista_ = false;
  bool porLs_ = false;  // the paragraph's list is one of the list table's
  QString marca_;

  QHash<int, std::vector<NivelLista>> listasDefinidas_;  // \listid -> levels
  std::vector<NivelLista> listaLeida_;
  QString textoNivel_;
  QHash<int, int> sustituciones_;  // \ls -> \listid
  int idSustitucion_ = 0;
  int nivelSustitucion_ = -1;
  QHash<int, int> iniciosSustitucion_;        // level -> first number, of the override being read
  QHash<int, QHash<int, int>> iniciosLs_;     // \ls -> level -> first number
  QHash<qint64, QTextList*> listasLs_;

  QTextTable* tabla_ = nullptr;
  int fila_ = 0, columna_ = 0;
  // The row or cell has ended and the next is not open yet; Situar opens it when content comes.
  bool filaPendiente_ = false, celdaPendiente_ = false;
  // Right edges and shading from the last \trowd. They hold for the following rows until another
  // \trowd clears them.
  std::vector<int> anchosFila_, fondosFila_;
  int fondoCelda_ = 0;
  bool bordes_ = false;

  QString nombreForma_;
  QByteArrayList cabeceras_;

  QHash<int, QString> fuentes_;
  QHash<int, int> juegoFuente_, paginaFuente_;
  int fuenteDefecto_ = 0;
  int fuenteActual_ = 0;
  QString nombreFuente_;
  QList<QColor> colores_;
  int rojo_ = 0, verde_ = 0, azul_ = 0;
  bool colorPendiente_ = false;

  // Hex digits as characters or raw bytes, as binario_ says.
  QByteArray datos_;
  int tipoImagen_ = 0;  // 1 JPEG, 2 PNG, 0 a kind that is skipped
  bool imagenGrande_ = false;
  bool binario_ = false;  // data came through \bin, not as hex
  int anchoMeta_ = 0, altoMeta_ = 0, escalaX_ = 100, escalaY_ = 100;

  QString instruccion_;
};

QString TextoPlano(const QByteArray& bytes) {
  // Valid UTF-8 is taken as such, and anything else is read as Windows-1252: a lone E9 byte is an
  // error in UTF-8 and becomes "é". Stateless makes a sequence cut off at the end an error too.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = utf8.decode(bytes);
  if (!utf8.hasError()) return s;
  return CodePage(1252).Decodificar(bytes);
}

// ---------------------------------------------------------------------------------------------
// Writer

// A list item's number as its style shows it.
QString Numero(QTextListFormat::Style estilo, int n) {
  switch (estilo) {
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha: {
      QString r;
      // Letters count without a zero: 26 is "z", 27 is "aa", and 28 gives "b" and then "a" in
      // front, "ab". Numbers below 1 are shown as "a".
      for (int v = std::max(n, 1); v > 0; v = (v - 1) / 26) r.prepend(QChar(u'a' + (v - 1) % 26));
      return estilo == QTextListFormat::ListUpperAlpha ? r.toUpper() : r;
    }
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman: {
      static const std::pair<int, const char*> kRomanos[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                               {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                               {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                               {1, "i"}};
      QString r;
      // Roman numerals are limited to 1 to 3999. The loop takes the largest value that fits each
      // time, so 14 becomes "x" and "iv".
      int v = std::clamp(n, 1, 3999);
      for (const auto& [valor, letras] : kRomanos)
        for (; v >= valor; v -= valor) r += QLatin1String(letras);
      return estilo == QTextListFormat::ListUpperRoman ? r.toUpper() : r;
    }
    default:
      return QString::number(n);
  }
}

// The way back from NivelDeNfc. Circles and squares have no number of their own and are written as
// the plain bullet.
int Nfc(QTextListFormat::Style estilo) {
  switch (estilo) {
    case QTextListFormat::ListUpperRoman: return 1;
    case QTextListFormat::ListLowerRoman: return 2;
    case QTextListFormat::ListUpperAlpha: return 3;
    case QTextListFormat::ListLowerAlpha: return 4;
    case QTextListFormat::ListDecimal: return 0;
    default: return 23;
  }
}

int InicioLista(const QTextListFormat& f) {
  // Lists not made by the reader lack the property and start at 1.
  return f.hasProperty(kPropiedadInicioLista) ? f.intProperty(kPropiedadInicioLista) : 1;
}
QString SufijoLista(const QTextListFormat& f) {
  // An absent suffix means the "." Qt shows, while one set to an empty text stays empty.
  return f.hasProperty(QTextFormat::ListNumberSuffix) ? f.numberSuffix() : QStringLiteral(".");
}

// Serves for one call of Escribir: the tables grow while the body is written, so they must not be
// reused for a second output.
class Escritor {
 public:
  explicit Escritor(const QTextDocument& doc) : doc_(doc) {
    // The Windows-1252 byte of each character it holds, for the \uN fallback.
    CodePage cp(1252);
    for (int b = 0x80; b <= 0xFF; ++b) {
      const QString s = cp.Decodificar(QByteArray(1, char(b)));
      if (s.size() == 1 && s[0] != QChar(0xFFFD)) ansi_.insert(s[0].unicode(), char(b));
    }
    // A kept page header names fonts and colours by the numbers of the text it came from.
    cabeceras_ = Cabeceras(doc);
    // The kept tables come in before any font or colour of the body, so their numbers are taken
    // first and new entries follow them.
    if (!cabeceras_.isEmpty()) {
      const QVariantMap fuentes = doc.property(kPropiedadFuentes).toMap();
      for (auto it = fuentes.cbegin(); it != fuentes.cend(); ++it) {
        bool ok = false;
        const int n = it.key().toInt(&ok);
        if (ok && n >= 0 && n < 32768) fuentes_.insert(n, it.value().toString());
      }
      for (const QVariant& c : doc.property(kPropiedadColores).toList()) colores_ << c.value<QColor>();
      // Entry 0 is dropped because the table below starts with its own ';'. From here on, index i
      // of the list is colour number i + 1.
      if (!colores_.isEmpty()) colores_.removeFirst();  // entry 0, the automatic colour, is written apart
    }
    familiaDefecto_ = doc.defaultFont().family();
    puntosDefecto_ = doc.defaultFont().pointSizeF() > 0 ? doc.defaultFont().pointSizeF() : 12;
    fuenteDefecto_ = Fuente(familiaDefecto_);
  }

  QByteArray Escribir() {
    QByteArray cuerpo;
    // The body has to come first: only after it are the fonts, colours and lists to declare known.
    Marco(doc_.rootFrame(), cuerpo);
    QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff" + QByteArray::number(fuenteDefecto_) + "\\uc1\n{\\fonttbl";
    for (auto it = fuentes_.cbegin(); it != fuentes_.cend(); ++it) {
      QString nombre = it.value();
      // A ';' would end the name early in the font table.
      nombre.remove(u';');
      r += "{\\f" + QByteArray::number(it.key()) + "\\fnil ";
      Escapar(nombre, r);
      r += ";}";
    }
    r += "}\n{\\colortbl;";
    for (const QColor& c : colores_) {
      // An invalid colour writes its ';' alone; leaving the entry out would shift all the numbers
      // after it.
      if (c.isValid())
        r += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
             QByteArray::number(c.blue());
      r += ';';
    }
    r += "}\n";
    TablaListas(r);
    for (const QByteArray& g : cabeceras_) r += g + '\n';
    r += cuerpo;
    r += "}\n";
    return r;
  }

 private:
  // A new family takes the highest number plus one: with 0 and 5 kept, the next is 6. Gaps are not
  // filled.
  int Fuente(const QString& familia) {
    for (auto it = fuentes_.cbegin(); it != fuentes_.cend(); ++it)
      if (it.value() == familia) return it.key();
    const int n = fuentes_.isEmpty() ? 0 : fuentes_.lastKey() + 1;
    fuentes_.insert(n, familia);
    return n;
  }
  // Only red, green and blue are compared. Automatic entries are passed over, so that black does
  // not match one of them.
  int Color(const QColor& c) {
    const QRgb rgb = c.rgb();
    for (int i = 0; i < colores_.size(); ++i)
      if (colores_[i].isValid() && colores_[i].rgb() == rgb) return i + 1;
    colores_.push_back(c);
    return int(colores_.size());
  }

  // The lists in the newer form, which every current reader takes: one list of nine equal
  // levels per QTextList, each one its own \lsN.
  void TablaListas(QByteArray& r) {
    // listas_ is filled by Bloque, so this runs after the body has been written.
    if (listas_.isEmpty()) return;
    r += "{\\*\\listtable\n";
    for (qsizetype i = 0; i < listas_.size(); ++i) {
      const QTextListFormat f = listas_[i]->format();
      const int nfc = Nfc(f.style());
      // One number serves as template, list identifier and \ls, and Bloque writes the same
      // position plus one.
      const QByteArray id = QByteArray::number(i + 1);
      r += "{\\list\\listtemplateid" + id + "\\listhybrid\n";
      for (int nivel = 0; nivel < kNivelesLista; ++nivel) {
        const QByteArray nfcs = QByteArray::number(nfc);
        r += "{\\listlevel\\levelnfc" + nfcs + "\\levelnfcn" + nfcs + "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat" +
             QByteArray::number(InicioLista(f)) + "{\\leveltext";
        if (nfc == 23) {
          r += "\\'01";
          Escapar(QString(QChar(0x2022)), r);
          r += ";}{\\levelnumbers;}";
        } else {
          const QString prefijo = f.numberPrefix(), sufijo = SufijoLista(f);
          // The length counts the level mark as one character: "(" and ")" give \'03(\'00), and
          // \levelnumbers then says \'02, the mark's place counted from 1.
          const int largo = std::min<int>(int(prefijo.size() + 1 + sufijo.size()), 255);
          r += "\\'" + QByteArray::number(largo, 16).rightJustified(2, '0');
          Escapar(prefijo, r);
          r += "\\'0" + QByteArray::number(nivel);
          Escapar(sufijo, r);
          r += ";}{\\levelnumbers\\'" + QByteArray::number(prefijo.size() + 1, 16).rightJustified(2, '0') + ";}";
        }
        r += "\\fi-360\\li" + QByteArray::number(360 * (nivel + 1)) + "}\n";
      }
      r += "{\\listname ;}\\listid" + id + "}\n";
    }
    r += "}\n{\\*\\listoverridetable";
    for (qsizetype i = 0; i < listas_.size(); ++i) {
      const QByteArray id = QByteArray::number(i + 1);
      r += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + '}';
    }
    r += "}\n";
  }

  // A frame's blocks and tables in order; a table inside a table cell is written as the
  // paragraphs of its cells.
  void Marco(const QTextFrame* marco, QByteArray& r) {
    for (auto it = marco->begin(); !it.atEnd(); ++it) {
      if (const QTextFrame* f = it.currentFrame()) {
        if (const auto* t = qobject_cast<const QTextTable*>(f)) Tabla(t, r);
        else Marco(f, r);
      } else {
        Bloque(it.currentBlock(), r, false, "\\par\n");
      }
    }
  }

  static void BloquesDe(const QTextFrame::iterator& desde, std::vector<QTextBlock>& bloques) {
    for (auto it = desde; !it.atEnd(); ++it) {
      if (const QTextFrame* f = it.currentFrame()) {
        if (const auto* t = qobject_cast<const QTextTable*>(f)) {
          for (int fila = 0; fila < t->rows(); ++fila)
            for (int col = 0; col < t->columns(); ++col) {
              const QTextTableCell c = t->cellAt(fila, col);
              // A merged cell comes back for each position it covers; taking it only at its first
              // row and column keeps its text from being repeated.
              if (c.row() == fila && c.column() == col) BloquesDe(c.begin(), bloques);
            }
        } else {
          BloquesDe(f->begin(), bloques);
        }
      } else {
        bloques.push_back(it.currentBlock());
      }
    }
  }

  void Tabla(const QTextTable* t, QByteArray& r) {
    const QTextTableFormat tf = t->format();
    const QList<QTextLength> restricciones = tf.columnWidthConstraints();
    // Widths in twips: fixed ones as given, the rest share what is left of a 17 cm text width.
    constexpr int kAnchoTexto = 9638;
    // A column of fixed 3638 twips and two free ones leave 6000, so 3000 for each. Free columns
    // get at least 600 even when the fixed ones fill the width, and a column set to zero width
    // also gets one.
    std::vector<int> anchos(size_t(t->columns()), 0);
    int fijo = 0, libres = 0;
    for (int c = 0; c < t->columns(); ++c) {
      const QTextLength l = c < restricciones.size() ? restricciones[c] : QTextLength();
      if (l.type() == QTextLength::FixedLength) anchos[size_t(c)] = qRound(l.rawValue() * kTwipsPorPixel);
      else if (l.type() == QTextLength::PercentageLength) anchos[size_t(c)] = qRound(l.rawValue() * kAnchoTexto / 100);
      else ++libres;
      fijo += anchos[size_t(c)];
    }
    for (int& a : anchos)
      if (a <= 0) a = libres > 0 ? std::max(kAnchoTexto - fijo, 600 * libres) / libres : 600;
    const QByteArray borde = tf.border() > 0 ? "\\brdrs\\brdrw10" : "";
    for (int fila = 0; fila < t->rows(); ++fila) {
      QByteArray def = "\\trowd\\trgaph108\\trleft0";
      int x = 0;
      for (int col = 0; col < t->columns(); ++col) {
        const QTextTableCell c = t->cellAt(fila, col);
        // The first position of a merged area is marked as its start and the others as joined to
        // it. Covered positions keep their own \cellx, so the rows hold the same number of cells.
        if (c.columnSpan() > 1) def += c.column() == col ? "\\clmgf" : "\\clmrg";
        if (c.rowSpan() > 1) def += c.row() == fila ? "\\clvmgf" : "\\clvmrg";
        if (!borde.isEmpty()) def += "\\clbrdrt" + borde + "\\clbrdrl" + borde + "\\clbrdrb" + borde + "\\clbrdrr" + borde;
        const QBrush fondo = c.format().background();
        if (fondo.style() != Qt::NoBrush) def += "\\clcbpat" + QByteArray::number(Color(fondo.color()));
        // RTF wants the right edge of each cell, so the widths are added up.
        x += anchos[size_t(col)];
        def += "\\cellx" + QByteArray::number(x);
      }
      r += def + '\n';
      for (int col = 0; col < t->columns(); ++col) {
        const QTextTableCell c = t->cellAt(fila, col);
        std::vector<QTextBlock> bloques;
        // Positions covered by a merge have no text of their own, but their \cell must be written
        // to match the \cellx count.
        if (c.row() == fila && c.column() == col) BloquesDe(c.begin(), bloques);
        if (bloques.empty()) r += "\\pard\\intbl\\cell\n";
        for (size_t i = 0; i < bloques.size(); ++i)
          Bloque(bloques[i], r, true, i + 1 == bloques.size() ? "\\cell\n" : "\\par\n");
      }
      // The definition stands at both ends of the row, so a reader that takes it from either finds
      // it.
      r += def + "\\row\n";
    }
    // Ends the \intbl state before the text after the table.
    r += "\\pard\n";
  }

  // `fin` closes the block: \par in the body, \cell for a cell's last one. A \par there too would
  // leave an empty paragraph in the cell.
  void Bloque(const QTextBlock& b, QByteArray& r, bool enTabla, const char* fin) {
    const QTextBlockFormat bf = b.blockFormat();
    r += "\\pard";
    if (enTabla) r += "\\intbl";
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) r += "\\pagebb";
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    if (a & (Qt::AlignHCenter)) r += "\\qc";
    else if (a & Qt::AlignRight) r += "\\qr";
    else if (a & Qt::AlignJustify) r += "\\qj";
    else r += "\\ql";
    // A list's or block's indent level counts in the left indent, as the layout places it.
    QTextList* lista = b.textList();
    int nivel = bf.indent();
    if (lista) nivel += lista->format().indent();
    const qreal izquierda = bf.leftMargin() + nivel * doc_.indentWidth();
    if (bf.textIndent() != 0) r += "\\fi" + QByteArray::number(qRound(bf.textIndent() * kTwipsPorPixel));
    if (izquierda != 0) r += "\\li" + QByteArray::number(qRound(izquierda * kTwipsPorPixel));
    if (bf.rightMargin() != 0) r += "\\ri" + QByteArray::number(qRound(bf.rightMargin() * kTwipsPorPixel));
    if (bf.topMargin() > 0) r += "\\sb" + QByteArray::number(qRound(bf.topMargin() * kTwipsPorPixel));
    if (bf.bottomMargin() > 0) r += "\\sa" + QByteArray::number(qRound(bf.bottomMargin() * kTwipsPorPixel));
    // Inverse of the reading: 150 per cent gives \sl360\slmult1, a minimum height is positive and
    // an exact one negative. A plain 100 per cent is the default and is left out.
    if (bf.hasProperty(QTextFormat::LineHeight) && bf.lineHeight() > 0) {
      switch (bf.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
          if (qRound(bf.lineHeight()) != 100) r += "\\sl" + QByteArray::number(qRound(bf.lineHeight() * 240 / 100)) + "\\slmult1";
          break;
        case QTextBlockFormat::MinimumHeight:
          r += "\\sl" + QByteArray::number(qRound(bf.lineHeight() * kTwipsPorPixel)) + "\\slmult0";
          break;
        case QTextBlockFormat::FixedHeight:
          r += "\\sl-" + QByteArray::number(qRound(bf.lineHeight() * kTwipsPorPixel)) + "\\slmult0";
          break;
        default:
          break;
      }
    }
    if (lista) {
      const QTextListFormat lf = lista->format();
      // Lists are numbered in the order they first appear; later blocks of the same list find it
      // here and get the same \ls.
      qsizetype n = listas_.indexOf(lista);
      if (n < 0) {
        listas_.push_back(lista);
        n = listas_.size() - 1;
      }
      const int nivelLista = std::clamp(lf.intProperty(kPropiedadNivelLista), 0, kNivelesLista - 1);
      r += "\\ls" + QByteArray::number(n + 1) + "\\ilvl" + QByteArray::number(nivelLista);
      // What a reader without lists shows.
      r += " {\\listtext ";
      if (EsVineta(lf.style()))
        Escapar(QString(QChar(0x2022)), r);
      else
        Escapar(lf.numberPrefix() + Numero(lf.style(), InicioLista(lf) + lista->itemNumber(b)) + SufijoLista(lf), r);
      r += "\\tab}";
    } else {
      // Ends the last control word, so that the text is not read as part of it.
      r += ' ';
    }

    QString enlace;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      const QTextCharFormat f = fr.charFormat();
      const QString href = f.isAnchor() ? f.anchorHref() : QString();
      // Neighbouring fragments with the same target share one field. A change closes the result
      // group and the field, hence two braces, before another field may open.
      if (href != enlace) {
        if (!enlace.isEmpty()) r += "}}";
        enlace = href;
        if (!enlace.isEmpty()) {
          QString destino = enlace;
          // A quotation mark would end the address inside the instruction.
          destino.replace(u'"', QStringLiteral("%22"));
          r += "{\\field{\\*\\fldinst{HYPERLINK \"";
          Escapar(destino, r);
          r += "\"}}{\\fldrslt";
        }
      }
      if (f.isImageFormat()) Imagen(f.toImageFormat(), r);
      else Trozo(fr.text(), f, r);
    }
    if (!enlace.isEmpty()) r += "}}";
    r += fin;
  }

  // Each fragment is a group of its own, so its formatting ends at the brace and nothing has to be
  // switched off.
  void Trozo(const QString& texto, const QTextCharFormat& f, QByteArray& r) {
    const QStringList familias = f.fontFamilies().toStringList();
    const QString familia = familias.isEmpty() ? familiaDefecto_ : familias.first();
    // The size the text shows: a relative size (a pasted heading) resolved against the default.
    qreal puntos = f.fontPointSize();
    if (puntos <= 0) puntos = f.font().pointSizeF();
    if (puntos <= 0) puntos = puntosDefecto_;
    // \fs is in half-points, so 10.5 points become 21. Fuente and Color may add an entry while the
    // body is being written.
    r += "{\\f" + QByteArray::number(Fuente(familia)) + "\\fs" + QByteArray::number(qRound(puntos * 2));
    if (f.fontWeight() > QFont::Medium) r += "\\b";
    if (f.fontItalic()) r += "\\i";
    if (f.fontUnderline()) r += "\\ul";
    if (f.fontStrikeOut()) r += "\\strike";
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) r += "\\super";
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) r += "\\sub";
    if (f.foreground().style() != Qt::NoBrush) r += "\\cf" + QByteArray::number(Color(f.foreground().color()));
    if (f.background().style() != Qt::NoBrush) r += "\\highlight" + QByteArray::number(Color(f.background().color()));
    r += ' ';
    Escapar(texto, r);
    r += '}';
  }

  void Imagen(const QTextImageFormat& f, QByteArray& r) {
    const QVariant recurso = doc_.resource(QTextDocument::ImageResource, QUrl(f.name()));
    QByteArray datos;
    QImage imagen;
    if (recurso.typeId() == QMetaType::QByteArray) datos = recurso.toByteArray();
    else if (recurso.typeId() == QMetaType::QImage) imagen = recurso.value<QImage>();
    else if (recurso.typeId() == QMetaType::QPixmap) imagen = recurso.value<QPixmap>().toImage();
    // JPEG and PNG bytes are recognised by their signature and written unchanged. Other formats
    // and decoded images are saved as PNG, and what cannot be read is left out.
    const bool jpeg = datos.startsWith("\xFF\xD8\xFF");
    const bool png = datos.startsWith("\x89PNG");
    if (!jpeg && !png) {
      if (imagen.isNull() && !datos.isEmpty()) imagen.loadFromData(datos);
      if (imagen.isNull()) return;
      datos.clear();
      QBuffer buffer(&datos);
      buffer.open(QIODevice::WriteOnly);
      imagen.save(&buffer, "PNG");
    }
    QSize pixeles = imagen.size();
    // Bytes passed on unchanged were not decoded, so their size is read from the header.
    if (imagen.isNull()) {
      QBuffer buffer(&datos);
      buffer.open(QIODevice::ReadOnly);
      pixeles = QImageReader(&buffer).size();
    }
    // \picwgoal carries the size shown in the document, while \picw holds the pixels; without a
    // set size both come from the picture.
    const qreal ancho = f.width() > 0 ? f.width() : pixeles.width();
    const qreal alto = f.height() > 0 ? f.height() : pixeles.height();
    r += jpeg ? "{\\pict\\jpegblip" : "{\\pict\\pngblip";
    r += "\\picw" + QByteArray::number(pixeles.width()) + "\\pich" + QByteArray::number(pixeles.height());
    r += "\\picwgoal" + QByteArray::number(qRound(ancho * kTwipsPorPixel));
    r += "\\pichgoal" + QByteArray::number(qRound(alto * kTwipsPorPixel)) + '\n';
    const QByteArray hex = datos.toHex();
    // Lines of 128 digits hold 64 bytes each; readers pass over the breaks.
    for (qsizetype i = 0; i < hex.size(); i += 128) r += hex.mid(i, 128) + '\n';
    r += '}';
  }

  void Escapar(const QString& s, QByteArray& r) const {
    for (qsizetype i = 0; i < s.size(); ++i) {
      const char16_t u = s[i].unicode();
      if (u == '\\' || u == '{' || u == '}') {
        r += '\\';
        r += char(u);
      } else if (u >= 0x20 && u < 0x7F) {
        r += char(u);
      } else if (u == '\t') {
        r += "\\tab ";
      } else if (u == QChar::LineSeparator || u == '\n') {
        r += "\\line ";
      } else if (u == 0x00A0) {
        r += "\\~";
      } else if (u == QChar::ObjectReplacementCharacter || u < 0x20) {
        // an image's place holder or a control character: nothing to write
      } else {
        r += "\\u" + QByteArray::number(int(qint16(u)));
        const char b = ansi_.value(u, '?');
        if (b == '?') {
          r += '?';
        } else {
          r += "\\'" + QByteArray(1, b).toHex();
        }
      }
    }
  }

  const QTextDocument& doc_;
  QHash<ushort, char> ansi_;
  QString familiaDefecto_;
  qreal puntosDefecto_ = 12;
  int fuenteDefecto_ = 0;
  // Ordered by number, which Fuente needs to find the highest one.
  QMap<int, QString> fuentes_;
  QList<QColor> colores_;  // from entry 1; an invalid one is an automatic entry kept in its place
  QList<QTextList*> listas_;
  QByteArrayList cabeceras_;
};

}  // namespace

bool EsRtf(const QByteArray& bytes) {
  // A UTF-8 byte order mark and leading blanks are allowed before the signature.
  qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
  return bytes.mid(i, 5) == "{\\rtf";
}

bool Leer(const QByteArray& bytes, QTextDocument& doc, QString* error) {
  // Loading is not an edit to be undone: undo is off meanwhile, the earlier setting returns at the
  // end, and the document is left unmodified.
  const bool deshacer = doc.isUndoRedoEnabled();
  doc.setUndoRedoEnabled(false);
  // Headers and tables of the previous text would otherwise be written into the new one, and a
  // plain text brings none to replace them.
  doc.setProperty(kPropiedadCabeceras, QVariant());
  doc.setProperty(kPropiedadFuentes, QVariant());
  doc.setProperty(kPropiedadColores, QVariant());
  bool ok = true;
  if (EsRtf(bytes)) {
    // One edit block, the emptying in it too: a shown editor then takes the text as a new one,
    // laid out once and lazily past what it shows, not again after every insertion.
    QTextCursor bloque(&doc);
    bloque.beginEditBlock();
    doc.clear();
    // The reader edits through its own cursor, yet on the same document, so its changes fall into
    // the block opened here. On failure the result is false and the part read stays.
    ok = Lector(bytes, doc).Leer(error);
    bloque.endEditBlock();
  } else {
    doc.setPlainText(TextoPlano(bytes));
    if (error) error->clear();
  }
  doc.setUndoRedoEnabled(deshacer);
  doc.setModified(false);
  return ok;
}

QByteArray Escribir(const QTextDocument& doc) { return Escritor(doc).Escribir(); }

QByteArrayList Cabeceras(const QTextDocument& doc) { return doc.property(kPropiedadCabeceras).value<QByteArrayList>(); }

}  // namespace Rtf
