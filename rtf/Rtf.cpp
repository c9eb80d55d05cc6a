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
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

namespace Rtf {

namespace {

// One code page through glibc iconv. An unknown page falls back to Windows-1252, the default of
// RTF's \ansi; a byte the page does not map becomes U+FFFD.
class CodePage {
 public:
  explicit CodePage(int pagina = 1252) { Abrir(pagina); }
  ~CodePage() { Cerrar(); }
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  void Abrir(int pagina) {
    Cerrar();
    cd_ = iconv_open("UTF-8", Nombre(pagina).constData());
    if (cd_ == iconv_t(-1)) cd_ = iconv_open("UTF-8", "CP1252");
  }

  QString Decodificar(const QByteArray& bytes) {
    if (cd_ == iconv_t(-1)) return QString::fromLatin1(bytes);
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

enum class Destino : quint8 { Texto, Saltar, Fuentes, Colores, Imagen, Instruccion };

struct Caracter {
  bool negrita = false;
  bool cursiva = false;
  bool subrayado = false;
  quint8 vertical = 0;  // 0 normal, 1 superscript, 2 subscript
  int medios = 24;      // half-points
  int fuente = -1;      // -1: the default font (\deff)
  int color = 0;        // colour-table indices; 0 is the automatic colour
  int fondo = 0;
  bool operator==(const Caracter&) const = default;
};

struct Grupo {
  Destino destino = Destino::Texto;
  Caracter c;
  int uc = 1;
  QString enlace;  // target of the hyperlink field whose result this group is in
};

struct Parrafo {
  Qt::Alignment alineacion = Qt::AlignLeft;
  int primera = 0;  // \fi, twips
  int izquierda = 0;
  int derecha = 0;
  bool vineta = false;
};

int Limitar(int v, int minimo, int maximo) { return std::clamp(v, minimo, maximo); }
qreal APixeles(int twips) { return qreal(twips) / kTwipsPorPixel; }

class Lector {
 public:
  Lector(const QByteArray& b, QTextDocument& doc) : b_(b), doc_(doc), cursor_(&doc) {}

  bool Leer(QString* error) {
    qsizetype i = b_.indexOf('{');
    const qsizetype n = b_.size();
    bool terminado = false;
    QString fallo;
    while (i < n && !terminado && fallo.isEmpty()) {
      const char ch = b_[i];
      if (ch == '{') {
        VolcarBytes();
        if (int(pila_.size()) >= kProfundidadMaxima) {
          fallo = QStringLiteral("RTF groups nested too deep");
          break;
        }
        pila_.push_back(pila_.empty() ? Grupo{} : pila_.back());
        saltar_ = 0;
        estrella_ = false;
        ++i;
      } else if (ch == '}') {
        VolcarBytes();
        CerrarGrupo();
        saltar_ = 0;
        estrella_ = false;
        ++i;
        if (pila_.empty()) terminado = true;
      } else if (ch == '\\') {
        i = Control(i + 1);
      } else if (ch == '\r' || ch == '\n') {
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
    while (!pila_.empty()) CerrarGrupo();
    Volcar();
    CerrarParrafo();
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
        case '*': estrella_ = true; break;
        case '\\': case '{': case '}': Byte(ch); break;
        case '~': Texto(QString(QChar(0x00A0))); break;
        case '_': Texto(QString(QChar(0x2011))); break;
        case '\r': case '\n': if (D() == Destino::Texto) FinParrafo(); break;
        default: break;  // \- and the rest carry no text
      }
      return i + 1;
    }
    qsizetype j = i;
    while (j < n && std::isalpha(static_cast<unsigned char>(b_[j]))) ++j;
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
      if (digitos++ < 10) numero = numero * 10 + (b_[j] - '0');
      tieneNumero = true;
      ++j;
    }
    if (j < n && b_[j] == ' ') ++j;
    numero = std::clamp<qint64>(negativo ? -numero : numero, INT_MIN, INT_MAX);
    VolcarBytes();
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
    const qsizetype n = std::clamp<qsizetype>(cuantos, 0, b_.size() - j);
    if (D() == Destino::Imagen) {
      binario_ = true;
      if (datos_.size() + n > kBytesMaximosImagen) imagenGrande_ = true;
      else datos_.append(b_.constData() + j, n);
    }
    return j + n;
  }

  void Palabra(const QByteArray& w, bool tieneNumero, int v) {
    if (pila_.empty()) return;
    const bool estrella = std::exchange(estrella_, false);
    const int n1 = tieneNumero ? v : 1;  // \b is \b1, \b0 turns it off
    const Destino d = D();

    // Destinations are recognised anywhere; inside a skipped group they stay skipped.
    if (d == Destino::Saltar) return;
    if (w == "fonttbl") { G().destino = Destino::Fuentes; return; }
    if (w == "colortbl") { G().destino = Destino::Colores; colorPendiente_ = false; return; }
    if (w == "pict") {
      G().destino = Destino::Imagen;
      datos_.clear();
      binario_ = false;
      tipoImagen_ = 0;
      imagenGrande_ = false;
      anchoMeta_ = altoMeta_ = 0;
      escalaX_ = escalaY_ = 100;
      return;
    }
    if (w == "field") { G().enlace.clear(); return; }
    if (w == "fldinst") { G().destino = Destino::Instruccion; instruccion_.clear(); return; }
    if (w == "fldrslt" || w == "shppict") return;
    if (w == "listtext" || w == "pntext" || w == "pn") {
      parrafo_.vineta = true;
      G().destino = Destino::Saltar;
      return;
    }
    static const QList<QByteArray> kSaltados = {
        "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl",
        "footerr", "footerf", "footnote", "annotation", "object", "nonshppict", "filetbl", "revtbl",
        "listtable", "listoverridetable", "pnseclvl", "pntxta", "pntxtb", "xe", "tc", "txe", "rxe"};
    if (estrella || kSaltados.contains(w)) {
      G().destino = Destino::Saltar;
      return;
    }

    switch (d) {
      case Destino::Fuentes:
        if (w == "f") fuenteActual_ = v;
        else if (w == "u") Unicode(v);
        return;
      case Destino::Colores:
        if (w == "red") { rojo_ = Limitar(v, 0, 255); colorPendiente_ = true; }
        else if (w == "green") { verde_ = Limitar(v, 0, 255); colorPendiente_ = true; }
        else if (w == "blue") { azul_ = Limitar(v, 0, 255); colorPendiente_ = true; }
        return;
      case Destino::Imagen:
        if (w == "jpegblip") tipoImagen_ = 1;
        else if (w == "pngblip") tipoImagen_ = 2;
        else if (w == "picwgoal") anchoMeta_ = Limitar(v, 0, 31680);
        else if (w == "pichgoal") altoMeta_ = Limitar(v, 0, 31680);
        else if (w == "picscalex") escalaX_ = Limitar(v, 1, 1000);
        else if (w == "picscaley") escalaY_ = Limitar(v, 1, 1000);
        else if (w == "u") Unicode(v);
        return;
      case Destino::Instruccion:
        if (w == "u") Unicode(v);
        return;
      default:
        break;
    }

    Caracter& c = G().c;
    // Document
    if (w == "ansicpg") pagina_.Abrir(v);
    else if (w == "ansi") pagina_.Abrir(1252);
    else if (w == "mac") pagina_.Abrir(10000);
    else if (w == "pc") pagina_.Abrir(437);
    else if (w == "pca") pagina_.Abrir(850);
    else if (w == "deff") fuenteDefecto_ = v;
    else if (w == "uc") G().uc = Limitar(v, 0, 10);
    else if (w == "u") Unicode(v);
    // Characters
    else if (w == "plain") c = Caracter{};
    else if (w == "b") c.negrita = n1 != 0;
    else if (w == "i") c.cursiva = n1 != 0;
    else if (w == "ul") c.subrayado = n1 != 0;
    else if (w == "ulnone") c.subrayado = false;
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
    else if (w == "ql") parrafo_.alineacion = Qt::AlignLeft;
    else if (w == "qc") parrafo_.alineacion = Qt::AlignHCenter;
    else if (w == "qr") parrafo_.alineacion = Qt::AlignRight;
    else if (w == "qj") parrafo_.alineacion = Qt::AlignJustify;
    else if (w == "fi") parrafo_.primera = Limitar(v, -31680, 31680);
    else if (w == "li") parrafo_.izquierda = Limitar(v, -31680, 31680);
    else if (w == "ri") parrafo_.derecha = Limitar(v, -31680, 31680);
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
        if (std::isxdigit(static_cast<unsigned char>(ch))) {
          if (datos_.size() >= 2 * qsizetype(kBytesMaximosImagen)) imagenGrande_ = true;
          else datos_.append(ch);
        }
        return;
      case Destino::Colores:
        if (ch == ';') {
          colores_.push_back(colorPendiente_ ? QColor(rojo_, verde_, azul_) : QColor());
          rojo_ = verde_ = azul_ = 0;
          colorPendiente_ = false;
        }
        return;
      default:
        bytes_.append(ch);
    }
  }

  void VolcarBytesSi(bool si) {
    if (si) VolcarBytes();
  }
  void VolcarBytes() {
    if (bytes_.isEmpty()) return;
    const QString s = pagina_.Decodificar(bytes_);
    bytes_.clear();
    Texto(s);
  }

  void Texto(const QString& s) {
    switch (D()) {
      case Destino::Texto: {
        AbrirParrafoPendiente();
        const Grupo& g = G();
        if (!(g.c == carTexto_) || g.enlace != enlaceTexto_) {
          Volcar();
          carTexto_ = g.c;
          enlaceTexto_ = g.enlace;
        }
        texto_ += s;
        break;
      }
      case Destino::Fuentes:
        for (QChar ch : s) {
          if (ch == u';') {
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
      default:
        break;
    }
  }

  QTextCharFormat Formato(const Caracter& c, const QString& enlace) const {
    QTextCharFormat f;
    f.setFontWeight(c.negrita ? QFont::Bold : QFont::Normal);
    f.setFontItalic(c.cursiva);
    f.setFontUnderline(c.subrayado);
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

  void Volcar() {
    if (texto_.isEmpty()) return;
    cursor_.insertText(texto_, Formato(carTexto_, enlaceTexto_));
    texto_.clear();
  }

  // A new block is opened only when something follows the \par, so the usual closing "\par}"
  // leaves no empty paragraph behind.
  void AbrirParrafoPendiente() {
    if (!bloquePendiente_) return;
    bloquePendiente_ = false;
    cursor_.insertBlock(QTextBlockFormat(), QTextCharFormat());
  }

  void FinParrafo() {
    AbrirParrafoPendiente();
    Volcar();
    CerrarParrafo();
    bloquePendiente_ = true;
  }

  void CerrarParrafo() {
    if (bloquePendiente_) return;
    QTextBlockFormat bf;
    bf.setAlignment(parrafo_.alineacion);
    bf.setTextIndent(APixeles(parrafo_.primera));
    bf.setLeftMargin(APixeles(parrafo_.izquierda));
    bf.setRightMargin(APixeles(parrafo_.derecha));
    cursor_.setBlockFormat(bf);
    if (!parrafo_.vineta) {
      lista_ = nullptr;
    } else if (lista_) {
      lista_->add(cursor_.block());
    } else {
      QTextListFormat lf;
      lf.setStyle(QTextListFormat::ListDisc);
      lf.setIndent(0);  // the paragraph's own \li places the text
      lista_ = cursor_.createList(lf);
    }
  }

  void CerrarGrupo() {
    if (pila_.empty()) return;
    const Destino d = pila_.back().destino;
    pila_.pop_back();
    const Destino padre = D();
    if (d == Destino::Texto && padre == Destino::Texto) return;
    if (d == Destino::Imagen && padre != Destino::Imagen) InsertarImagen();
    if (d == Destino::Instruccion && padre != Destino::Instruccion && !pila_.empty())
      G().enlace = Enlace(instruccion_);
    if (d == Destino::Fuentes && !nombreFuente_.trimmed().isEmpty()) {
      // The last entry's ';' may be missing.
      if (!fuentes_.contains(fuenteActual_)) fuentes_.insert(fuenteActual_, nombreFuente_.trimmed());
      nombreFuente_.clear();
    }
  }

  static QString Enlace(const QString& instruccion) {
    static const QRegularExpression re(QString::fromLatin1(R"re(^\s*HYPERLINK\s+(\\l\s+)?(?:"([^"]*)"|(\S+)))re"));
    const auto m = re.match(instruccion);
    if (!m.hasMatch()) return {};
    const QString destino = m.captured(2).isEmpty() ? m.captured(3) : m.captured(2);
    return m.capturedLength(1) ? QLatin1Char('#') + destino : destino;
  }

  void InsertarImagen() {
    if (tipoImagen_ == 0 || imagenGrande_ || pila_.empty() || D() != Destino::Texto) return;
    QByteArray datos = binario_ ? datos_ : QByteArray::fromHex(datos_);
    datos_.clear();
    QBuffer buffer(&datos);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lector(&buffer, tipoImagen_ == 1 ? "jpeg" : "png");
    const QSize tam = lector.size();
    if (!tam.isValid() || tam.width() > kLadoMaximoImagen || tam.height() > kLadoMaximoImagen) return;
    const QImage imagen = lector.read();
    if (imagen.isNull()) return;
    const QString nombre = QStringLiteral("rtf-imagen:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    doc_.addResource(QTextDocument::ImageResource, QUrl(nombre), datos);
    QTextImageFormat f;
    f.setName(nombre);
    f.setWidth(anchoMeta_ > 0 ? APixeles(anchoMeta_) * escalaX_ / 100 : imagen.width());
    f.setHeight(altoMeta_ > 0 ? APixeles(altoMeta_) * escalaY_ / 100 : imagen.height());
    AbrirParrafoPendiente();
    Volcar();
    cursor_.insertImage(f);
  }

  const QByteArray& b_;
  QTextDocument& doc_;
  QTextCursor cursor_;
  std::vector<Grupo> pila_;
  CodePage pagina_;
  QByteArray bytes_;
  int saltar_ = 0;  // fallback characters still to skip after \uN
  bool estrella_ = false;

  QString texto_;
  Caracter carTexto_;
  QString enlaceTexto_;
  Parrafo parrafo_;
  bool bloquePendiente_ = false;
  QTextList* lista_ = nullptr;

  QHash<int, QString> fuentes_;
  int fuenteDefecto_ = 0;
  int fuenteActual_ = 0;
  QString nombreFuente_;
  QList<QColor> colores_;
  int rojo_ = 0, verde_ = 0, azul_ = 0;
  bool colorPendiente_ = false;

  QByteArray datos_;
  int tipoImagen_ = 0;  // 1 JPEG, 2 PNG, 0 a kind that is skipped
  bool imagenGrande_ = false;
  bool binario_ = false;  // data came through \bin, not as hex
  int anchoMeta_ = 0, altoMeta_ = 0, escalaX_ = 100, escalaY_ = 100;

  QString instruccion_;
};

QString TextoPlano(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = utf8.decode(bytes);
  if (!utf8.hasError()) return s;
  return CodePage(1252).Decodificar(bytes);
}

// ---------------------------------------------------------------------------------------------
// Writer

class Escritor {
 public:
  explicit Escritor(const QTextDocument& doc) : doc_(doc) {
    // The Windows-1252 byte of each character it holds, for the \uN fallback.
    CodePage cp(1252);
    for (int b = 0x80; b <= 0xFF; ++b) {
      const QString s = cp.Decodificar(QByteArray(1, char(b)));
      if (s.size() == 1 && s[0] != QChar(0xFFFD)) ansi_.insert(s[0].unicode(), char(b));
    }
    familiaDefecto_ = doc.defaultFont().family();
    puntosDefecto_ = doc.defaultFont().pointSizeF() > 0 ? doc.defaultFont().pointSizeF() : 12;
    Fuente(familiaDefecto_);
  }

  QByteArray Escribir() {
    QByteArray cuerpo;
    for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) Bloque(b, cuerpo);
    QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < fuentes_.size(); ++i) {
      QString nombre = fuentes_[i];
      nombre.remove(u';');
      r += "{\\f" + QByteArray::number(i) + "\\fnil ";
      Escapar(nombre, r);
      r += ";}";
    }
    r += "}\n{\\colortbl;";
    for (const QColor& c : colores_)
      r += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) +
           "\\blue" + QByteArray::number(c.blue()) + ';';
    r += "}\n";
    r += cuerpo;
    r += "}\n";
    return r;
  }

 private:
  int Fuente(const QString& familia) {
    const int i = int(fuentes_.indexOf(familia));
    if (i >= 0) return i;
    fuentes_.push_back(familia);
    return int(fuentes_.size() - 1);
  }
  int Color(const QColor& c) {
    const QRgb rgb = c.rgb();
    for (int i = 0; i < colores_.size(); ++i)
      if (colores_[i].rgb() == rgb) return i + 1;
    colores_.push_back(c);
    return int(colores_.size());
  }

  void Bloque(const QTextBlock& b, QByteArray& r) {
    const QTextBlockFormat bf = b.blockFormat();
    r += "\\pard";
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    if (a & (Qt::AlignHCenter)) r += "\\qc";
    else if (a & Qt::AlignRight) r += "\\qr";
    else if (a & Qt::AlignJustify) r += "\\qj";
    else r += "\\ql";
    // A list's or block's indent level counts in the left indent, as the layout places it.
    int nivel = bf.indent();
    if (b.textList()) nivel += b.textList()->format().indent();
    const qreal izquierda = bf.leftMargin() + nivel * doc_.indentWidth();
    if (bf.textIndent() != 0) r += "\\fi" + QByteArray::number(qRound(bf.textIndent() * kTwipsPorPixel));
    if (izquierda != 0) r += "\\li" + QByteArray::number(qRound(izquierda * kTwipsPorPixel));
    if (bf.rightMargin() != 0) r += "\\ri" + QByteArray::number(qRound(bf.rightMargin() * kTwipsPorPixel));
    r += ' ';
    if (b.textList()) r += "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'b7}}";

    QString enlace;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      const QTextCharFormat f = fr.charFormat();
      const QString href = f.isAnchor() ? f.anchorHref() : QString();
      if (href != enlace) {
        if (!enlace.isEmpty()) r += "}}";
        enlace = href;
        if (!enlace.isEmpty()) {
          QString destino = enlace;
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
    r += "\\par\n";
  }

  void Trozo(const QString& texto, const QTextCharFormat& f, QByteArray& r) {
    const QStringList familias = f.fontFamilies().toStringList();
    const QString familia = familias.isEmpty() ? familiaDefecto_ : familias.first();
    const qreal puntos = f.fontPointSize() > 0 ? f.fontPointSize() : puntosDefecto_;
    r += "{\\f" + QByteArray::number(Fuente(familia)) + "\\fs" + QByteArray::number(qRound(puntos * 2));
    if (f.fontWeight() > QFont::Medium) r += "\\b";
    if (f.fontItalic()) r += "\\i";
    if (f.fontUnderline()) r += "\\ul";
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
    if (imagen.isNull()) {
      QBuffer buffer(&datos);
      buffer.open(QIODevice::ReadOnly);
      pixeles = QImageReader(&buffer).size();
    }
    const qreal ancho = f.width() > 0 ? f.width() : pixeles.width();
    const qreal alto = f.height() > 0 ? f.height() : pixeles.height();
    r += jpeg ? "{\\pict\\jpegblip" : "{\\pict\\pngblip";
    r += "\\picw" + QByteArray::number(pixeles.width()) + "\\pich" + QByteArray::number(pixeles.height());
    r += "\\picwgoal" + QByteArray::number(qRound(ancho * kTwipsPorPixel));
    r += "\\pichgoal" + QByteArray::number(qRound(alto * kTwipsPorPixel)) + '\n';
    const QByteArray hex = datos.toHex();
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
  QStringList fuentes_;
  QList<QColor> colores_;
};

}  // namespace

bool EsRtf(const QByteArray& bytes) {
  qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
  return bytes.mid(i, 5) == "{\\rtf";
}

bool Leer(const QByteArray& bytes, QTextDocument& doc, QString* error) {
  const bool deshacer = doc.isUndoRedoEnabled();
  doc.setUndoRedoEnabled(false);
  doc.clear();
  bool ok = true;
  if (EsRtf(bytes)) {
    ok = Lector(bytes, doc).Leer(error);
  } else {
    doc.setPlainText(TextoPlano(bytes));
    if (error) error->clear();
  }
  doc.setUndoRedoEnabled(deshacer);
  doc.setModified(false);
  return ok;
}

QByteArray Escribir(const QTextDocument& doc) { return Escritor(doc).Escribir(); }

}  // namespace Rtf
