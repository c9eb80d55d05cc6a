/*
 * Builds Indo's order file from the order lines in two stages. Rellenar groups the lines into one
 * item per sale and sets aside those that lack a sale or a brand; GuardarFichero then turns each
 * item into records and writes those that fit. A sale goes in whole or not at all, and its line
 * keys are returned with the file so that the caller can record exactly what was written. Both
 * stages gather their problems and report them in a single warning each.
 */
#include "purchasing/fabricantes/indo/Pedido_Indo.h"

#include <QDir>
#include <QLocale>
#include <QStringList>
#include <unordered_map>

QByteArray TPedidoIndo_Cabecera::Registro(const TPaginaCodigos& pagina) const {
  // The C locale keeps the text the same on every workstation: 5 March 2024 at 09:07 gives
  // "202403050907".
  const QString fecha = QLocale::c().toString(Fecha, QStringLiteral("yyyyMMddHHmm"));
  // An invalid date formats as an empty text, which would pull every later column to the left.
  if (fecha.size() != 12) {
    const QString campo = TextoPedido("Fecha");
    throw EFicheroPedido(campo + QStringLiteral(": ") + TextoPedido("no es una fecha válida"), campo);
  }
  TRegistro r(pagina);
  // The order and widths of these calls are the format itself: 3 + 14 + 15 + 20 + 12 + 10 + 10 + 1
  // + 30 + 4 = 119 columns. An unused field must still be written as blanks to hold its place.
  r.Literal("X01")
      .Blancos(14)
      .Blancos(15)
      .Texto(TextoPedido("Nº de Venta"), Referencia, 20)
      .Literal(fecha.toLatin1().constData())
      .Texto(TextoPedido("Cuenta"), Cuenta1, 10)
      .Texto(TextoPedido("Cuenta"), Cuenta2, 10)
      // One column in the format: ten lenses or more would move every later column.
      .Entero(TextoPedido("Nº de Lentes"), NumeroLentes, 1)
      .Texto(TextoPedido("Suplemento"), Suplemento, 30)
      .Texto(TextoPedido("Versión"), Version, 4);
  return r.Bytes();
}

QByteArray TPedidoIndo_Cristal::Registro(const TPaginaCodigos& pagina) const {
  TRegistro r(pagina);
  r.Literal("X02")
      .Blancos(6)
      .Blancos(10)
      .Texto(TextoPedido("Lado"), QString(Lado), 1)
      .Texto(TextoPedido("Código de Lente"), Codigo, 20)
      .Entero(TextoPedido("Diámetro"), Diametro, 2)
      .Entero({}, std::nullopt, 2)
      .Entero(TextoPedido("Eje"), Eje, 3)
      .Numero(TextoPedido("Cilindro"), Cilindro, u"S9v99")
      .Numero(TextoPedido("Esfera"), Esfera, u"S99v99")
      .Numero(TextoPedido("Adición"), Adicion, u"9v99")
      .Marca(false);
  // Fields Indo's format has and the system never fills: always written, at their widths.
  for (int i = 0; i < 8; ++i) r.Blancos(8);
  // Unset values keep each numeric field at its own width, so none of these calls can be dropped
  // even though they carry no data.
  r.Numero({}, std::nullopt, u"99v9")
      .Entero({}, std::nullopt, 3)
      .Blancos(4)
      .Numero({}, std::nullopt, u"99v99")
      .Entero({}, std::nullopt, 3)
      .Numero({}, std::nullopt, u"99v99")
      .Entero({}, std::nullopt, 3)
      .Entero({}, std::nullopt, 2)
      .Entero({}, std::nullopt, 2)
      .Entero({}, std::nullopt, 2)
      .Entero({}, std::nullopt, 2)
      .Numero({}, std::nullopt, u"9v9")
      .Numero({}, std::nullopt, u"99v9")
      .Numero({}, std::nullopt, u"99v9")
      .Numero({}, std::nullopt, u"S99")
      .Numero({}, std::nullopt, u"S9v99")
      .Entero({}, std::nullopt, 3);
  for (int i = 0; i < 11; ++i) r.Marca(false);
  return r.Bytes();
}

std::vector<QByteArray> TPedidoIndo::Registros(const TPaginaCodigos& pagina) const {
  std::vector<QByteArray> registros{Cabecera.Registro(pagina)};
  // Checked here and not in Rellenar, so that a repeated side rejects this sale alone and the
  // other sales still go.
  if (!LadoRepetido.isNull()) {
    const QString campo = TextoPedido("Lado");
    throw EFicheroPedido(campo + QStringLiteral(": ") +
                             (LadoRepetido == u'D' ? TextoPedido("lleva más de una Lente del lado derecho")
                                                   : TextoPedido("lleva más de una Lente del lado izquierdo")),
                         campo);
  }
  if (Derecho) registros.push_back(Derecho->Registro(pagina));
  if (Izquierdo) registros.push_back(Izquierdo->Registro(pagina));
  return registros;
}

void TPedidosIndo::Rellenar(const TDatosPedidoIndo& datos) {
  pedId_ = datos.pedId;
  items_.clear();
  std::unordered_map<qint64, size_t> porVenta;
  QStringList fuera;
  for (const TLineaPedidoIndo& l : datos.lineas) {
    // The sale is tested before the brand, so a line lacking both is named once. Lines left out
    // here never reach an item's Lineas and so are not reported as sent.
    if (!l.venta) {
      fuera << l.nombre + QStringLiteral(": ") + TextoPedido("no viene de una Venta");
      continue;
    }
    if (!l.refFabricante) {
      fuera << l.nombre + QStringLiteral(": ") + TextoPedido("no tiene Marca");
      continue;
    }
    // The map holds positions, not pointers, because items_ may move its elements as it grows.
    // Lines of one sale therefore need not be adjacent: sales 7, 9, 7 give two items.
    auto it = porVenta.find(*l.venta);
    if (it == porVenta.end()) {
      TPedidoIndo item(*l.venta, reloj_());
      item.Cabecera.Referencia = QString::number(*l.venta);
      item.Cabecera.Cuenta1 = datos.cuenta;
      item.Cabecera.Cuenta2 = datos.cuenta;
      // Taken from the sale's first line, as the whole header is; later lines add only their lens,
      // their key and the lens count.
      item.Cabecera.Suplemento = l.suplemento;
      items_.push_back(std::move(item));
      it = porVenta.emplace(*l.venta, items_.size() - 1).first;
    }
    TPedidoIndo& item = items_[it->second];
    item.Lineas.push_back(l.id);
    TPedidoIndo_Cristal c;
    c.Codigo = *l.refFabricante;
    c.Diametro = l.diametro;
    c.Eje = l.eje;
    c.Cilindro = l.cilindro;
    c.Esfera = l.esfera;
    c.Adicion = l.adicion;
    c.Lado = l.derecho ? u'D' : u'I';
    ++item.Cabecera.NumeroLentes;
    std::optional<TPedidoIndo_Cristal>& hueco = l.derecho ? item.Derecho : item.Izquierdo;
    // The later lens replaces the earlier one in the slot, so this mark is what keeps the loss
    // from going unnoticed: Registros refuses a sale that has it. The first repeated side is the
    // one kept.
    if (hueco && item.LadoRepetido.isNull()) item.LadoRepetido = c.Lado;
    hueco = std::move(c);
  }
  if (!fuera.isEmpty() && avisos_)
    avisos_(TextoPedido("Estas líneas del Pedido no se envían a INDO:") + u'\n' + fuera.join(u'\n'));
}

// Order 42 on 5 March 2024 at 09:07 gives "P20240305-0907(42).txt".
QString TPedidosIndo::NombreFichero(const QDateTime& ahora, qint64 pedId) {
  return QStringLiteral("P") + QLocale::c().toString(ahora, QStringLiteral("yyyyMMdd-HHmm")) + u'(' +
         QString::number(pedId) + QStringLiteral(").txt");
}

TFicheroIndo TPedidosIndo::GuardarFichero(const QString& carpeta, const TPaginaCodigos& pagina) const {
  TFicheroIndo resultado;
  std::vector<QByteArray> registros;
  QStringList fuera;
  for (const TPedidoIndo& item : items_) {
    try {
      // The sale's records are completed in a local list before being added. If one throws,
      // nothing of the sale has reached the file, the line keys or the count.
      const std::vector<QByteArray> suyos = item.Registros(pagina);
      registros.insert(registros.end(), suyos.begin(), suyos.end());
      resultado.lineasEnviadas.insert(resultado.lineasEnviadas.end(), item.Lineas.begin(), item.Lineas.end());
      ++resultado.ventas;
    } catch (const EFicheroPedido& e) {
      // Half a sale, or a record with its columns shifted, would be a wrong order at the maker.
      ++resultado.rechazadas;
      // A repeated side cannot be cured by correcting a value, so the advice is to use another
      // way; otherwise the message names the field that did not fit.
      const QString remedio = !item.LadoRepetido.isNull()
                                  ? TextoPedido("Envíe a INDO por otro medio las gafas de esta Venta.")
                                  : TextoPedido("Si el dato «%1» de la Venta está mal, corríjalo y vuelva a enviar el "
                                                "Pedido; si es correcto, envíe la Venta a INDO por otro medio.")
                                        .arg(e.Campo());
      fuera << TextoPedido("La Venta %1 no se envía a INDO.").arg(item.Venta) + u'\n' + e.Mensaje() + u'\n' + remedio;
    }
  }
  if (!fuera.isEmpty() && avisos_)
    avisos_(fuera.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n") +
            TextoPedido("Estas Ventas quedan pendientes de enviar en el Pedido; al enviarlo otra vez solo se "
                        "envía lo que falta."));
  // The clock is read again here, so the file name can be later than the dates in the headers.
  resultado.fichero = QDir(carpeta).filePath(NombreFichero(reloj_(), pedId_));
  GuardarRegistros(resultado.fichero, registros);
  return resultado;
}
