#pragma once
// CooperVision's order file: fixed-width lines ending in carriage return and line feed, in a
// single-byte code page. A plain writer: the mail around it is the order channel's.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "purchasing/fabricantes/Pedido_Registro.h"

// A CooperVision line: an ordered contact-lens line of a sale with a customer.
struct TLineaPedidoCooper {
  qint64 id = 0;                        // PLI_ID
  qint64 venta = 0;                     // VPR_VTA_ID
  qint64 cliente = 0;                   // VTA_CLI_ID: the customer's number goes, not the name
  QString referencia;                   // VPR_LENT_REFERENCIA
  qint64 unidades = 0;                  // PLI_UNIDADES
  std::optional<qint64> unidadesCaja;   // PLI_LENT_UNIDADES: lenses per box
  QString modelo;                       // VPR_MODELO
};

// Units ordered from the maker: boxes × lenses per box when a box holds one or more.
qint64 UnidadesCooper(const TLineaPedidoCooper& l);

// The lines of the file, in the given order (by sale, then sale line), the position restarting
// at 1 with every sale. Throws EFicheroPedido naming the sale and the field that does not fit.
std::vector<QByteArray> RegistrosCooper(const QString& cuenta, const std::vector<TLineaPedidoCooper>& lineas,
                                        const TPaginaCodigos& pagina);

// "P" + now as "yyyymmdd-HHmm" + "-" + account + "(" + PED_ID + ").txt". Throws EFicheroPedido
// when the account cannot be part of a file name ("/", "\", ":" or "..").
QString NombreFicheroCooper(const QDateTime& ahora, const QString& cuenta, qint64 pedId);
