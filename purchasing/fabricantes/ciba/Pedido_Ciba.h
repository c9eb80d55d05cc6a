#pragma once
// Ciba Vision's order file: ";"-separated lines ending in carriage return and line feed, in a
// single-byte code page. A plain writer: the mail around it is the order channel's.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "purchasing/fabricantes/Pedido_Registro.h"

// A Ciba Vision line: an ordered lens of a sale, with its brand.
struct TLineaPedidoCiba {
  qint64 id = 0;                        // PLI_ID
  qint64 venta = 0;                     // VPR_VTA_ID
  std::optional<qint64> unidades;       // PLI_UNIDADES
  QString refFabricante;                // MAR_REF_FABRICANTE
  QString modelo;                       // PLI_MODELO
  std::optional<double> curvaBase, esfera, diametro;  // PLI_LENT_CURVA_BASE, _ESFERA, _DIAMETRO
  QString color;                        // PLI_LENT_COLOR
  std::optional<double> cilindro;       // PLI_LENT_CILINDRO
  std::optional<qint64> eje;            // PLI_LENT_EJE
};

// A decimal as Ciba Vision reads it: its shortest form (no trailing zeros, no separator when
// whole) with "," whatever the regional settings; empty when unset.
QString DecimalCiba(std::optional<double> valor);

// The ten fields of each line joined by ";", none after the last. Throws EFicheroPedido naming
// the sale and the field when a text holds ";" or a line break, or a character the code page
// lacks.
std::vector<QByteArray> RegistrosCiba(const std::vector<TLineaPedidoCiba>& lineas, const TPaginaCodigos& pagina);

// "P" + now as "yyyymmdd-HHmm" + " (" + PED_ID + ").txt".
QString NombreFicheroCiba(const QDateTime& ahora, qint64 pedId);
