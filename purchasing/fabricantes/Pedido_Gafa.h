#pragma once
// One ordered glasses lens as the glasses channels read it from the order (Essilor, Prats, Hoya,
// HispanoLab): the powers, the side, the brand's maker reference and its sale line's supplements.
#include <QString>
#include <optional>
#include <vector>

struct TLineaPedidoGafa {
  QString nombre;                     // PLI_NOMBRE, to name it
  std::optional<qint64> venta;        // VPR_VTA_ID
  std::optional<QString> codigo;      // MAR_REF_FABRICANTE; none without a brand
  QString modelo;                     // PLI_MODELO
  bool derecho = false;               // PLI_DERECHO = 1
  std::optional<qint64> diametro, eje, subgrupo, material;  // PLI_CRIS_DIAMETRO, _EJE, PLI_PRS_ID, PLI_CRIS_MAT_ID
  std::optional<double> cilindro, esfera, adicion;
  struct TSuplementoVenta {
    qint64 tipo = 0;                  // VSP_SUT_ID
    QString codigo, nombre;           // VSP_REF_FABRICANTE, VSP_SUPLEMENTO
  };
  std::vector<TSuplementoVenta> suplementos;
};
