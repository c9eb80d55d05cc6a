#pragma once
// The purchase order list, and the picker of orders with lines still to receive that the
// delivery note opens for "Añadir Pedido":
//
//   auto* l = TfrmGestion::CreateSeleccion<TfrmCompras_Pedidos_Gestion>(nota, [](qint64 pedido) {});
//   l->PrepararSeleccion(grupo, proveedor);  // either may be null
#include <QVariant>
#include <initializer_list>
#include <utility>
#include <vector>

#include "frame/forms/Gestion.h"

class QComboBox;

// What the purchasing lists share.
namespace ListasCompra {
// "(Seleccione un Proveedor)" (no key), then the data module's suppliers that are not hidden.
void LlenarProveedores(QComboBox* c);
// The filter bar under a list's tools: "Proveedor" and its combo, filled; the list connects it.
QComboBox* FiltroProveedor(QWidget* lista);
// Shows only these columns, with their titles (in the query's order).
void Columnas(TClientDataSet* ds, std::initializer_list<std::pair<const char*, const char*>> columnas);
// Selects the entry with that key without telling the combo's listeners; false when it has none.
bool SituarCombo(QComboBox* c, const QVariant& clave);
// One statement on the connection, in a transaction of its own; throws EDatabaseError with the
// server's words.
void Ejecutar(const QString& conexion, const QString& sql, const QVariantList& valores);
}  // namespace ListasCompra

class TfrmCompras_Pedidos_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmCompras_Pedidos_Gestion(QWidget* owner = nullptr);

  // Orders with lines still to receive, of that group and supplier when given. A given supplier
  // locks the supplier combo; otherwise a supplier chosen in it narrows the picker further,
  // keeping the pending lines and the group.
  void PrepararSeleccion(const QVariant& PRG_ID, const QVariant& PRV_ID);

  void FormCreate() override;
  // An order some of whose lines a delivery note received stays, with the reason.
  void btnEliminarClick() override;

  QComboBox* cmbProveedor;

 private:
  void CambioProveedor();
  std::vector<TCondicionLista> condicionesSeleccion_;
  QVariant proveedorFijo_;
};
