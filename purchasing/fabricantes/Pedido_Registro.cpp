/*
 * Builds the fixed-width records of the makers' order files and writes them to disk. TRegistro
 * turns each field into text of its exact width, with Picture doing the decimal numbers, and
 * TPaginaCodigos encodes it at one byte per character so that the later positions do not shift.
 * GuardarRegistros then joins the finished records into a file. Data that cannot be written as
 * asked raises EFicheroPedido, while a malformed picture raises std::invalid_argument.
 */
#include "purchasing/fabricantes/Pedido_Registro.h"

#include <iconv.h>
#include <libintl.h>

#include <QSaveFile>
#include <cerrno>
#include <cmath>
#include <stdexcept>

QString TextoPedido(const char* texto) {
  // gettext answers an empty message with the catalogue's header, so empty text must not reach it.
  if (texto == nullptr || *texto == '\0') return QString::fromUtf8(texto);
  return QString::fromUtf8(dgettext("lentora", texto));
}

// ---------------------------------------------------------------------------------------------
// Code page

TPaginaCodigos::TPaginaCodigos(const QByteArray& nombre) : nombre_(nombre) {
  // iconv_open takes the target first and the source second. On failure the constructor throws, so
  // the destructor never closes an invalid descriptor.
  iconv_t cd = iconv_open(nombre.constData(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw EFicheroPedido(TextoPedido("No se conoce la página de códigos %1").arg(QString::fromLatin1(nombre)));
  iconv_ = cd;
}

TPaginaCodigos::~TPaginaCodigos() { iconv_close(static_cast<iconv_t>(iconv_)); }

std::optional<QByteArray> TPaginaCodigos::Codificar(const QString& texto) const {
  const QByteArray utf8 = texto.toUtf8();
  // Counts code points and not UTF-16 units, to compare with the bytes produced at the end.
  const qsizetype caracteres = texto.toUcs4().size();
  QByteArray salida(caracteres + 8, '\0');
  auto cd = static_cast<iconv_t>(iconv_);
  // Returns the shared descriptor to its initial state, as an earlier call that failed halfway may
  // have left it in another.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(utf8.constData());
  size_t inLeft = static_cast<size_t>(utf8.size());
  char* out = salida.data();
  size_t outLeft = static_cast<size_t>(salida.size());
  if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
  // Without input, iconv writes whatever closing sequence a stateful page needs; such extra bytes
  // then fail the size check below.
  if (iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
  salida.truncate(out - salida.data());
  // A page that needs more than one byte for a character would break the widths.
  if (salida.size() != caracteres) return std::nullopt;
  return salida;
}

// ---------------------------------------------------------------------------------------------
// Picture

namespace {

struct TFormatoPicture {
  bool signo = false;
  int enteros = 0;
  int decimales = 0;
  int Ancho() const { return (signo ? 1 : 0) + enteros + decimales; }
};

// Accepts an optional leading S, then nines with at most one lowercase v among them. "S9v99" gives
// a sign, one whole digit and two decimals, four positions in all: the v only marks where the
// decimals begin and takes no room.
TFormatoPicture LeerPicture(QStringView picture) {
  TFormatoPicture f;
  qsizetype i = 0;
  if (i < picture.size() && picture[i] == u'S') {
    f.signo = true;
    ++i;
  }
  bool punto = false;
  for (; i < picture.size(); ++i) {
    if (picture[i] == u'9') {
      (punto ? f.decimales : f.enteros)++;
    } else if (picture[i] == u'v' && !punto) {
      punto = true;
    } else {
      throw std::invalid_argument("invalid picture " + picture.toString().toStdString());
    }
  }
  if (f.enteros + f.decimales == 0) throw std::invalid_argument("picture without digits");
  return f;
}

// The display format the warning names: "S9v99" is "+0.00;-0.00".
QString FormatoMostrado(const TFormatoPicture& f) {
  QString cuerpo = QString(qMax(f.enteros, 1), u'0');
  if (f.decimales > 0) cuerpo += u'.' + QString(f.decimales, u'0');
  return f.signo ? QStringLiteral("+") + cuerpo + QStringLiteral(";-") + cuerpo : cuerpo;
}

EFicheroPedido NoCabe(const QString& campo, const QString& detalle) {
  return EFicheroPedido(campo + QStringLiteral(": ") + detalle, campo);
}

}  // namespace

// An empty value fills the field with blanks. With "S9v99", -1.25 becomes "-125" and 0.5 becomes
// "+050"; the point is implied and never written.
QString Picture(const QString& campo, std::optional<double> valor, QStringView picture) {
  const TFormatoPicture f = LeerPicture(picture);
  if (!valor) return QString(f.Ancho(), u' ');
  const double v = *valor;
  const QString error =
      QStringLiteral("Error !!! ") + QString::number(v, 'g', 15) + QStringLiteral(" - ") + FormatoMostrado(f);
  if (!std::isfinite(v)) throw NoCabe(campo, error);

  // QString::number always writes the C locale's ".", never the workstation's separator.
  const QString fijo = QString::number(std::abs(v), 'f', f.decimales);
  const qsizetype punto = fijo.indexOf(u'.');
  QString enteros = punto < 0 ? fijo : fijo.left(punto);
  const QString decimales = punto < 0 ? QString() : fijo.mid(punto + 1);
  while (!enteros.isEmpty() && enteros.front() == u'0') enteros.remove(0, 1);
  // A value that rounds to zero is written as zero, with the zero's sign.
  bool cero = true;
  // Looks at the rounded digits: -0.001 under "S9v99" gives "+000", and an unsigned picture
  // accepts it too.
  for (QChar c : enteros + decimales)
    if (c != u'0') cero = false;
  const bool menos = v < 0 && !cero;

  // Checked after rounding, which can add a digit: 9.999 under "9v99" becomes "10.00" and is
  // refused. Leading zeros are already gone, so 0.5 fits a picture with no whole digits.
  if (enteros.size() > f.enteros) throw NoCabe(campo, error);
  if (menos && !f.signo) throw NoCabe(campo, error);
  QString texto;
  if (f.signo) texto += menos ? u'-' : u'+';
  texto += QString(f.enteros - enteros.size(), u'0') + enteros + decimales;
  return texto;
}

// ---------------------------------------------------------------------------------------------
// Record

void TRegistro::Anadir(const QString& campo, const QString& texto) {
  // Encoding comes before the append, so a refused field leaves the record as it was.
  const auto bytes = pagina_.Codificar(texto);
  if (!bytes)
    throw NoCabe(campo, TextoPedido("el texto \"%1\" lleva caracteres que la página de códigos %2 no admite")
                            .arg(texto, QString::fromLatin1(pagina_.Nombre())));
  bytes_ += *bytes;
}

// The bytes go in as they are, without the code page or a width check, so the caller answers for
// both.
TRegistro& TRegistro::Literal(const char* texto) {
  bytes_ += texto;
  return *this;
}

TRegistro& TRegistro::Blancos(int ancho) {
  bytes_ += QByteArray(ancho, ' ');
  return *this;
}

// Longer text is cut without an error and shorter text is padded on the right: "ABC" in 5
// positions gets two blanks.
TRegistro& TRegistro::Texto(const QString& campo, const QString& valor, int ancho) {
  Anadir(campo, valor.left(ancho).leftJustified(ancho, u' '));
  return *this;
}

// Unlike text, a number is never cut, since losing digits would change its value. The minus sign
// takes a position: -12 needs 3.
TRegistro& TRegistro::Entero(const QString& campo, std::optional<qint64> valor, int ancho) {
  if (!valor) return Blancos(ancho);
  const QString digitos = QString::number(*valor);
  if (digitos.size() > ancho)
    throw NoCabe(campo, TextoPedido("el valor %1 no cabe en %2 posiciones").arg(digitos).arg(ancho));
  Anadir(campo, digitos.leftJustified(ancho, u' '));
  return *this;
}

TRegistro& TRegistro::Marca(bool valor) {
  bytes_ += valor ? 'S' : 'N';
  return *this;
}

TRegistro& TRegistro::Numero(const QString& campo, std::optional<double> valor, QStringView picture) {
  Anadir(campo, Picture(campo, valor, picture));
  return *this;
}

// ---------------------------------------------------------------------------------------------
// File

void GuardarRegistros(const QString& fichero, const std::vector<QByteArray>& registros) {
  // Every record ends with CR LF, the last one included; with no records the file is empty.
  QByteArray contenido;
  for (const QByteArray& r : registros) contenido += r + "\r\n";
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves an existing file untouched.
  QSaveFile f(fichero);
  if (!f.open(QIODevice::WriteOnly) || f.write(contenido) != contenido.size() || !f.commit())
    throw EFicheroPedido(TextoPedido("No se ha podido escribir el fichero %1: %2").arg(fichero, f.errorString()));
}
