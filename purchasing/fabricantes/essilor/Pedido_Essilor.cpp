/*
 * Turns the lenses of one pair of glasses into the tagged text lines that OPSYS reads. Rellenar
 * copies the order into the header and the two lenses, Registros renders and encodes them, and
 * GuardarFichero writes the result. Rellenar must run first, and on a new object, because it does
 * not clear supplements left by an earlier call. Problems with the make-up of the order show up in
 * Rellenar, values that do not fit only in Registros; both arrive as EFicheroPedido.
 */
#include "purchasing/fabricantes/essilor/Pedido_Essilor.h"

#include <QStringList>

namespace {

[[noreturn]] void NoCabe(const QString& campo, const QString& motivo) {
  throw EFicheroPedido(campo + QStringLiteral(": ") + motivo, campo);
}

// A free text: a "|" or a line break would shift every tag after it.
QString Libre(const QString& campo, const QString& valor) {
  // The value is refused, not repaired: line breaks become spaces only in the copy shown in the
  // message.
  if (valor.contains(u'|') || valor.contains(u'\n') || valor.contains(u'\r'))
    NoCabe(campo, TextoPedido("el texto \"%1\" lleva \"|\" o un salto de línea")
                      .arg(QString(valor).replace(u'\r', u' ').replace(u'\n', u' ')));
  return valor;
}

// Cuts or pads with spaces to the exact width: at width 3, "ABCD" gives "ABC" and "AB" gives "AB"
// plus a space. The whole text is checked before the cut, so a "|" beyond the width still stops
// the file.
QString Ancho(const QString& campo, const QString& valor, int ancho) {
  return Libre(campo, valor).left(ancho).leftJustified(ancho, u' ');
}

// Zero-padded to `ancho` digits; unset as zeros.
QString Digitos(const QString& campo, std::optional<qint64> valor, int ancho) {
  // At width 4, 65 gives "0065", an unset value "0000", and 12345 throws instead of losing a
  // digit.
  const qint64 v = valor.value_or(0);
  // Padding a negative number would leave its sign among the zeros, -5 becoming "00-5".
  if (v < 0) NoCabe(campo, TextoPedido("el valor %1 no puede ser negativo").arg(v));
  const QString t = QString::number(v).rightJustified(ancho, u'0');
  if (t.size() > ancho) NoCabe(campo, TextoPedido("el valor %1 no cabe en %2 posiciones").arg(v).arg(ancho));
  return t;
}

QString Etiqueta(int n) { return QStringLiteral("|%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

// Tags have two digits with the value straight after them, so "|06ES" is tag 06 with "ES". The
// shop's name, address and town have no fixed width; only the next "|" ends them.
QString TPedidoEssilor_Cabecera::Registro00() const {
  return QStringLiteral("00") + QStringLiteral("|05") + Ancho(TextoPedido("Identificador"), Identificador1, 14) +
         QStringLiteral("|06ES|082") + QStringLiteral("|09") + Ancho(TextoPedido("Identificador"), Identificador2, 14) +
         QStringLiteral("|12") + Digitos(TextoPedido("Nº de Venta"), Venta, 15) + QStringLiteral("|22") +
         Ancho(TextoPedido("Cuenta"), Cuenta, 14) + QStringLiteral("|23") + Libre(TextoPedido("Nombre de la Óptica"), Nombre) +
         QStringLiteral("|24") + Libre(TextoPedido("Dirección"), Direccion) + QStringLiteral("|25") +
         Ancho(TextoPedido("Código Postal"), CodigoPostal, 9) + QStringLiteral("|26") +
         Libre(TextoPedido("Población"), Poblacion);
}

// Repeats the shop's data from Registro00 under other tag numbers, so a change to one of these
// fields usually concerns both methods.
QString TPedidoEssilor_Cabecera::Registro11() const {
  return QStringLiteral("11") + QStringLiteral("|01") + Ancho(TextoPedido("Identificador"), Identificador1, 14) +
         QStringLiteral("|02ES") + QStringLiteral("|03") + Ancho(TextoPedido("Cuenta"), Cuenta, 14) +
         QStringLiteral("|04") + Libre(TextoPedido("Nombre de la Óptica"), Nombre) + QStringLiteral("|05") +
         Libre(TextoPedido("Dirección"), Direccion) + QStringLiteral("|06") +
         Ancho(TextoPedido("Código Postal"), CodigoPostal, 9) + QStringLiteral("|07") +
         Libre(TextoPedido("Población"), Poblacion);
}

bool TPedidoEssilor_Cristal::AnadirSuplemento(qint64 tipo, const QString& codigo, const QString& nombre) {
  // Generic because the arrays differ in size, 3 slots or 5. An empty code marks a slot as free,
  // so the code passed in must not be empty, or the next supplement would overwrite it.
  auto anadir = [&](auto& huecos) {
    for (TSuplemento& h : huecos)
      if (h.first.isEmpty()) {
        h = {codigo, nombre};
        return true;
      }
    return false;
  };
  if (tipo == 1) return anadir(Tratamientos);
  if (tipo == 2) return anadir(Tintes);
  return anadir(Otros);
}

QString TPedidoEssilor_Cristal::Registro() const {
  QString r = Derecho ? QStringLiteral("01") : Izquierdo ? QStringLiteral("02") : QStringLiteral("03");
  r += QStringLiteral("|010001|021");
  r += QStringLiteral("|05") + Ancho(TextoPedido("Código de Lente"), Codigo, 6);
  r += QStringLiteral("|06") + Ancho(TextoPedido("Marca"), Marca, 3);
  if (Diametro) r += QStringLiteral("|07") + Digitos(TextoPedido("Diámetro"), Diametro, 4);
  // Monofocal gives 0; otherwise the digit is 1 for the right lens and 2 for the left. Registros
  // sets the flag when the other side has no code, so it means a lens ordered alone.
  r += Monofocal ? QStringLiteral("|090") : Derecho ? QStringLiteral("|091") : QStringLiteral("|092");
  // From here on an unset value leaves its whole tag out, whereas the header writes an unset sale
  // as zeros.
  if (Esfera) r += QStringLiteral("|10") + Picture(TextoPedido("Esfera"), Esfera, u"S99v99");
  if (Cilindro) r += QStringLiteral("|11") + Picture(TextoPedido("Cilindro"), Cilindro, u"S99v99");
  if (Eje) r += QStringLiteral("|12") + Digitos(TextoPedido("Eje"), Eje, 3);
  if (Adicion) r += QStringLiteral("|13") + Picture(TextoPedido("Adición"), Adicion, u"99v99");
  if (Tipo) r += QStringLiteral("|30") + QString::number(*Tipo);
  if (Material) r += QStringLiteral("|31") + QString::number(*Material);
  // Stops at the first free slot, which works because AnadirSuplemento fills from the front
  // without gaps. The second treatment goes to tags 38 and 41.
  auto huecos = [&](const auto& lista, int codigo, int nombre, const QString& campo) {
    for (size_t i = 0; i < lista.size() && !lista[i].first.isEmpty(); ++i)
      r += Etiqueta(codigo + int(i)) + Ancho(campo, lista[i].first, 3) + Etiqueta(nombre + int(i)) +
           Libre(campo, lista[i].second);
  };
  // Codes take tags 37 to 39 and names 40 to 42; tints use 55 to 60 and the others 70 to 79. A
  // longer array would run its code tags into its name tags.
  huecos(Tratamientos, 37, 40, TextoPedido("Tratamiento"));
  huecos(Tintes, 55, 58, TextoPedido("Coloración"));
  huecos(Otros, 70, 75, TextoPedido("Suplemento"));
  return r;
}

void TPedidoEssilor::Rellenar(const TDatosPedidoEssilor& datos) {
  QStringList ventas;
  // Collects each sale number once; lenses without a sale are not counted.
  for (const TLineaPedidoEssilor& l : datos.lineas)
    if (l.venta && !ventas.contains(QString::number(*l.venta))) ventas << QString::number(*l.venta);
  // The file carries one glasses job: lenses of several sales would overwrite each other.
  if (ventas.size() > 1)
    throw EFicheroPedido(TextoPedido("El Pedido lleva lentes de varias Ventas (%1): OPSYS recibe una sola gafa por "
                                     "envío. Haga un Pedido por Venta.")
                             .arg(ventas.join(QStringLiteral(", "))));
  bool derecho = false, izquierdo = false;
  for (const TLineaPedidoEssilor& l : datos.lineas) {
    const QString venta = TextoPedido("Venta %1").arg(l.venta.value_or(0));
    Cabecera.Cuenta = datos.cuenta;
    Cabecera.Venta = l.venta;
    Cabecera.Nombre = datos.nombre;
    Cabecera.Direccion = datos.direccion;
    Cabecera.CodigoPostal = datos.codigoPostal;
    Cabecera.Poblacion = datos.poblacion;
    // A reference, so that setting it below marks the side of this lens and a second lens on that
    // side is caught.
    bool& visto = l.derecho ? derecho : izquierdo;
    if (visto)
      throw EFicheroPedido(venta + QStringLiteral(": ") +
                           (l.derecho ? TextoPedido("lleva más de una Lente del lado derecho")
                                      : TextoPedido("lleva más de una Lente del lado izquierdo")));
    visto = true;
    TPedidoEssilor_Cristal& c = l.derecho ? Derecho : Izquierdo;
    c.Codigo = l.codigo.value_or(QString());
    c.Modelo = l.modelo;
    // 65 becomes 6500. Registro allows four digits, so a diameter of 100 becomes 10000 and stops
    // the file.
    c.Diametro = l.diametro.value_or(0) * 100;
    if (l.eje) c.Eje = l.eje;
    if (l.cilindro) c.Cilindro = l.cilindro;
    if (l.esfera) c.Esfera = l.esfera;
    if (l.adicion) c.Adicion = l.adicion;
    // Subgroup 5 is written as 1 and subgroup 6 as 2.
    if (l.subgrupo) c.Tipo = *l.subgrupo - 4;
    // Only material 3 is changed, to 4; other values pass as they are, so 3 and 4 look the same in
    // the file.
    if (l.material) c.Material = *l.material == 3 ? 4 : *l.material;
    for (const auto& s : l.suplementos) {
      // A blank code must not reach the slots, where an empty one means free.
      if (s.codigo.trimmed().isEmpty()) continue;
      if (!c.AnadirSuplemento(s.tipo, s.codigo, s.nombre))
        throw EFicheroPedido(venta + QStringLiteral(": ") +
                             (s.tipo == 1   ? TextoPedido("una lente lleva más de 3 tratamientos")
                              : s.tipo == 2 ? TextoPedido("una lente lleva más de 3 coloraciones")
                                            : TextoPedido("una lente lleva más de 5 suplementos")));
    }
  }
}

std::vector<QByteArray> TPedidoEssilor::Registros(const TPaginaCodigos& pagina) const {
  // Works on copies because the method is const: the Monofocal flags set below belong to this
  // rendering only and the stored lenses keep theirs.
  TPedidoEssilor_Cristal d = Derecho, i = Izquierdo;
  if (d.Codigo.isEmpty()) i.Monofocal = true;
  if (i.Codigo.isEmpty()) d.Monofocal = true;
  QStringList lineas{Cabecera.Registro00()};
  if (!d.Codigo.isEmpty()) lineas << d.Registro();
  if (!i.Codigo.isEmpty()) lineas << i.Registro();
  lineas << Cabecera.Registro11() << QStringLiteral("99|01FIN");
  std::vector<QByteArray> registros;
  for (const QString& l : lineas) {
    // Each line is encoded whole, so the message shows the full line and not the single field with
    // the character at fault.
    const std::optional<QByteArray> b = pagina.Codificar(l);
    if (!b)
      throw EFicheroPedido(TextoPedido("el texto \"%1\" lleva caracteres que la página de códigos %2 no admite")
                               .arg(l, QString::fromLatin1(pagina.Nombre())));
    registros.push_back(*b);
  }
  return registros;
}

void TPedidoEssilor::GuardarFichero(const QString& fichero, const TPaginaCodigos& pagina) const {
  // The records are complete before the write begins, so a value that does not fit leaves an
  // existing file as it was.
  GuardarRegistros(fichero, Registros(pagina));
}
