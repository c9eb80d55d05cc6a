/*
 * Turns a pair of lenses into one fixed-width order line: LineaPrats lays out the header, Lente
 * each lens and NumeroPrats each number, padded so that every field starts at a fixed column. The
 * line is built as text and encoded to the code page only at the end. A value that does not fit
 * throws EFicheroPedido, and Lente adds the sale number before the error reaches the caller.
 */
#include "purchasing/fabricantes/prats/Pedido_Prats.h"

#include <QLocale>
#include <cmath>

namespace {

// Being [[noreturn]], it lets the lambda in Lente end its catch block without a return value.
[[noreturn]] void NoCabe(qint64 venta, const QString& campo, const QString& motivo) {
  throw EFicheroPedido(TextoPedido("Venta %1").arg(venta) + QStringLiteral(": ") + campo + QStringLiteral(": ") + motivo,
                       campo);
}

// Cuts as well as pads: an account longer than six characters loses its tail instead of shifting
// the fields behind it.
QString Texto(const QString& valor, int ancho) { return valor.left(ancho).leftJustified(ancho, u' '); }

QString Lente(const TLentePrats& l) {
  // The brand's reference as a whole number; Prats keeps its last ten digits.
  bool ok = false;
  const QString ref = l.refFabricante.trimmed();
  // Empty, negative or decimal text fails here. Leading zeros are dropped and come back as
  // padding: "00123" gives "0000000123".
  const qulonglong numero = ref.toULongLong(&ok);
  if (!ok)
    throw EFicheroPedido(TextoPedido("Venta %1: la Referencia de Fabricante \"%2\" de la Marca %3 no es un número entero")
                             .arg(l.venta)
                             .arg(ref, l.marca),
                         TextoPedido("Referencia de Fabricante"));
  QString digitos = QString::number(numero).rightJustified(10, u'0');
  digitos = digitos.right(10);
  auto numeroCampo = [&](const char* campo, std::optional<double> v, int ancho, int decimales) {
    try {
      return NumeroPrats(TextoPedido(campo), v, ancho, decimales);
    } catch (const EFicheroPedido& e) {
      // The message starts with the field name and ": ", which NoCabe writes again behind the
      // sale, so both are cut off here.
      NoCabe(l.venta, e.Campo(), e.Mensaje().mid(e.Campo().size() + 2));
    }
  };
  QString p = digitos + QStringLiteral("00001");
  p += numeroCampo("Diámetro", l.diametro ? std::optional<double>(double(*l.diametro)) : std::nullopt, 3, 0);
  p += QString(4, u' ');
  p += numeroCampo("Eje", double(l.eje.value_or(0)), 3, 0);
  p += SignoPrats(l.cilindro) + numeroCampo("Cilindro", l.cilindro, 3, 2);
  p += SignoPrats(l.esfera) + numeroCampo("Esfera", l.esfera, 4, 2);
  p += numeroCampo("Adición", l.adicion, 3, 2);
  p += QString(101, u' ');
  return p;
}

}  // namespace

QString NumeroPrats(const QString& campo, std::optional<double> valor, int ancho, int decimales) {
  if (!valor) return QString(ancho, u' ');
  // With two decimals -1.25 gives 125, while 10.00 gives 1000, too long for three positions.
  const qint64 n = std::llround(std::fabs(*valor) * std::pow(10.0, decimales));
  const QString t = QString::number(n).rightJustified(ancho, u'0');
  if (t.size() > ancho)
    throw EFicheroPedido(campo + QStringLiteral(": ") +
                             TextoPedido("el valor %1 no cabe en %2 posiciones").arg(*valor).arg(ancho),
                         campo);
  return t;
}

QChar SignoPrats(std::optional<double> valor) {
  if (!valor) return u' ';
  return *valor < 0 ? u'-' : u'+';
}

QByteArray LineaPrats(const QString& cuenta, const QDateTime& ahora, const TLentePrats& primera,
                      const TLentePrats& segunda, const TPaginaCodigos& pagina) {
  QString linea = Texto(cuenta, 6) + QStringLiteral("PR") + Texto(QStringLiteral("Vta.%1").arg(primera.venta), 14) +
                  QString(8, u' ') + QLocale::c().toString(ahora, QStringLiteral("yyMMdd")) +
                  QLocale::c().toString(ahora, QStringLiteral("HHmm")) + QString(51, u' ');
  linea += Lente(primera) + Lente(segunda) + QString(120, u' ');
  // The account is the one free text in the line, the rest being ASCII, so a failed encoding is
  // reported against it.
  const std::optional<QByteArray> b = pagina.Codificar(linea);
  if (!b)
    throw EFicheroPedido(TextoPedido("Cuenta") + QStringLiteral(": ") +
                             TextoPedido("el texto \"%1\" lleva caracteres que la página de códigos %2 no admite")
                                 .arg(cuenta, QString::fromLatin1(pagina.Nombre())),
                         TextoPedido("Cuenta"));
  return *b;
}
