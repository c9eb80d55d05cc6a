/*
 * Turns order lines into the maker's semicolon-separated records and names the file that holds
 * them. Each field is formatted, checked and encoded by itself, so an error can name both sale and
 * field; the first one ends the whole build by exception. Nothing here touches the disk or the
 * database.
 */
#include "purchasing/fabricantes/ciba/Pedido_Ciba.h"

#include <QLocale>

namespace {

// The sale named in front of the field's own complaint.
[[noreturn]] void FalloVenta(qint64 venta, const EFicheroPedido& e) {
  // Campo() is carried over from the original error. The text reads like "Venta 12: Color: ...".
  throw EFicheroPedido(TextoPedido("Venta %1").arg(venta) + QStringLiteral(": ") + e.Mensaje(), e.Campo());
}

// In the pattern "MM" is the month and "mm" the minutes.
QString Fecha(const QDateTime& ahora) { return QLocale::c().toString(ahora, QStringLiteral("yyyyMMdd-HHmm")); }

}  // namespace

// For example, 14 goes from "14.00000000" to "14." and then "14", and -2.25 ends as "-2,25". The
// zeros of 100 are kept, because the trimming stops at the point.
QString DecimalCiba(std::optional<double> valor) {
  if (!valor) return {};
  // Eight decimals, as the columns keep them, then the zeros that say nothing are dropped.
  QString t = QString::number(*valor, 'f', 8);
  while (t.endsWith(u'0')) t.chop(1);
  if (t.endsWith(u'.')) t.chop(1);
  // A tiny negative value rounds to "-0.00000000", which would leave a signed zero.
  if (t == QLatin1String("-0")) t = QStringLiteral("0");
  t.replace(u'.', u',');
  return t;
}

std::vector<QByteArray> RegistrosCiba(const std::vector<TLineaPedidoCiba>& lineas, const TPaginaCodigos& pagina) {
  std::vector<QByteArray> registros;
  for (const TLineaPedidoCiba& l : lineas) {
    // The order here is the column order of the file. An unset value still takes its place as an
    // empty field: "2;AB;X;F;8,6;-2,25;14,2;;;" has no colour, cylinder or axis.
    const std::pair<QString, QString> campos[] = {
        {TextoPedido("Unidades"), l.unidades ? QString::number(*l.unidades) : QString()},
        {TextoPedido("Referencia de Fabricante"), l.refFabricante.trimmed()},
        {TextoPedido("Modelo"), l.modelo},
        {QString(), QStringLiteral("F")},
        {TextoPedido("Curva Base"), DecimalCiba(l.curvaBase)},
        {TextoPedido("Esfera"), DecimalCiba(l.esfera)},
        {TextoPedido("Diámetro"), DecimalCiba(l.diametro)},
        {TextoPedido("Color"), l.color},
        {TextoPedido("Cilindro"), DecimalCiba(l.cilindro)},
        {TextoPedido("Eje"), l.eje ? QString::number(*l.eje) : QString()},
    };
    QByteArray linea;
    // Testing `linea` for emptiness would not do: with no units the first field is empty, and the
    // separator after it is still needed.
    bool primero = true;
    for (const auto& [campo, valor] : campos) {
      // A separator or a line break inside a field would move every field after it.
      if (valor.contains(u';') || valor.contains(u'\n') || valor.contains(u'\r'))
        FalloVenta(l.venta, EFicheroPedido(campo + QStringLiteral(": ") +
                                               TextoPedido("el texto \"%1\" lleva \";\" o un salto de línea")
                                                   .arg(QString(valor).replace(u'\r', u' ').replace(u'\n', u' ')),
                                           campo));
      const std::optional<QByteArray> bytes = pagina.Codificar(valor);
      if (!bytes)
        FalloVenta(l.venta, EFicheroPedido(campo + QStringLiteral(": ") +
                                               TextoPedido("el texto \"%1\" lleva caracteres que la página de "
                                                           "códigos %2 no admite")
                                                   .arg(valor, QString::fromLatin1(pagina.Nombre())),
                                           campo));
      if (!primero) linea += ';';
      linea += *bytes;
      primero = false;
    }
    // Stored without a line ending, which GuardarRegistros adds.
    registros.push_back(linea);
  }
  return registros;
}

// The number is put into the last piece alone, before the pieces are joined: order 412 ends in "
// (412).txt".
QString NombreFicheroCiba(const QDateTime& ahora, qint64 pedId) {
  return QStringLiteral("P") + Fecha(ahora) + QStringLiteral(" (%1).txt").arg(pedId);
}
