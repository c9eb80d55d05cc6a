#pragma once
// The regularisation of an inventory without a window: the corrections that make the book
// stock equal the count, and writing them.
#include <QString>
#include <vector>

namespace Inventario {

struct TRecuento {
  qint64 producto = 0;
  int contado = 0;  // 0 when the product was not counted
  int stock = 0;    // "PRD_Stock" at the inventory's shop and date
  QString nombre, proveedor, marca;
};

struct TCorreccion {
  qint64 producto = 0;
  int unidades = 0;  // always positive
  bool entrada = false;
  QString nombre, proveedor, marca;
};

// One correction per product whose stock differs from its count: an entry of count - stock
// when below, an exit of stock - count when above. Entries before exits, each by units, largest
// first (then by product key).
std::vector<TCorreccion> Correcciones(const std::vector<TRecuento>& recuentos);

// What regularising inventory INV_ID would write now: every product not hidden of its group,
// category, supplier and brand (where set), counted or not, against its stock at INV_EMP_ID and
// INV_FECHA. Throws EDatabaseError.
std::vector<TCorreccion> CalcularCorrecciones(const QString& conexion, qint64 INV_ID);

// Regularises inventory INV_ID in one transaction: the corrections are worked out again inside
// it (so movements recorded meanwhile are taken into account) and written as manual entries and
// exits dated INV_FECHA, "Regularización de Stocks desde Inventario", keys from PR_ENTRADAS_GEN
// and PR_SALIDAS_GEN x CFG_MAX_UBICACIONS + CFG_RUB_ID. All or none: any failure rolls back and
// throws with the server's text; another workstation regularising it at the same moment is
// refused (ERechazo). Returns the corrections written (0: the stock already equals the count).
int Regularizar(const QString& conexion, qint64 INV_ID, qint64 empleado);

}  // namespace Inventario
