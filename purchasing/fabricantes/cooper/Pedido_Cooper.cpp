/*
 * Builds the name and the records of the COOPERVISION file without touching the disk.
 * RegistrosCooper makes one record per line, and both public builders report bad data as
 * EFicheroPedido, so the channel needs a single handler.
 */
#include "purchasing/fabricantes/cooper/Pedido_Cooper.h"

#include <QLocale>

namespace {

// The sale named in front of the field's own complaint.
[[noreturn]] void FalloVenta(qint64 venta, const EFicheroPedido& e) {
  // Keeps the original field, so a caller can still ask the exception which one failed.
  throw EFicheroPedido(TextoPedido("Venta %1").arg(venta) + QStringLiteral(": ") + e.Mensaje(), e.Campo());
}

QString Fecha(const QDateTime& ahora) { return QLocale::c().toString(ahora, QStringLiteral("yyyyMMdd-HHmm")); }

}  // namespace

// 3 units with 6 per box give 18; with the box size unset or 0 they stay 3.
qint64 UnidadesCooper(const TLineaPedidoCooper& l) {
  return l.unidadesCaja && *l.unidadesCaja >= 1 ? l.unidades * *l.unidadesCaja : l.unidades;
}

std::vector<QByteArray> RegistrosCooper(const QString& cuenta, const std::vector<TLineaPedidoCooper>& lineas,
                                        const TPaginaCodigos& pagina) {
  std::vector<QByteArray> registros;
  std::optional<qint64> ventaAnterior;
  qint64 posicion = 0;
  for (const TLineaPedidoCooper& l : lineas) {
    // Sales 7, 7, 9 get positions 1, 2, 1. A sale that came back after another would start at 1
    // again, hence the need for grouped input.
    posicion = ventaAnterior && *ventaAnterior == l.venta ? posicion + 1 : 1;
    ventaAnterior = l.venta;
    try {
      TRegistro r(pagina);
      // The order of the calls is the order of the fields, and the widths add up to 155 positions.
      r.Texto(TextoPedido("Cuenta"), cuenta, 10)
          .Texto(TextoPedido("Referencia"), l.referencia, 26)
          .Entero(TextoPedido("Nº de Venta"), l.venta, 20)
          .Entero(TextoPedido("Línea"), posicion, 4)
          .Entero(TextoPedido("Unidades"), UnidadesCooper(l), 5)
          .Entero(TextoPedido("Cliente"), l.cliente, 40)
          .Texto(TextoPedido("Modelo"), l.modelo, 50);
      registros.push_back(r.Bytes());
    } catch (const EFicheroPedido& e) {
      FalloVenta(l.venta, e);
    }
  }
  return registros;
}

QString NombreFicheroCooper(const QDateTime& ahora, const QString& cuenta, qint64 pedId) {
  // The caller joins this name to a folder, so a separator in the account could place the file
  // elsewhere.
  if (cuenta.contains(u'/') || cuenta.contains(u'\\') || cuenta.contains(u':') || cuenta.contains(QLatin1String("..")))
    throw EFicheroPedido(TextoPedido("El nº de Cuenta \"%1\" no puede formar parte del nombre de un fichero "
                                     "(lleva \"/\", \"\\\", \":\" o \"..\")")
                             .arg(cuenta),
                         TextoPedido("Cuenta"));
  return QStringLiteral("P") + Fecha(ahora) + QStringLiteral("-") + cuenta + QStringLiteral("(%1).txt").arg(pedId);
}
