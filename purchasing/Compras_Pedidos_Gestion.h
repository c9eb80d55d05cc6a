#pragma once
// The purchase order list, and the picker of orders with lines still to receive that the
// delivery note opens for "Añadir Pedido":
//
//   auto* l = TfrmGestion::CreateSeleccion<TfrmCompras_Pedidos_Gestion>(nota, [](qint64 pedido) {});
//   l->PrepararSeleccion(grupo, proveedor);  // either may be null
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "frame/forms/Gestion.h"

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class TWzDataAvancat;

// What the purchasing lists share.
namespace ListasCompra {
// "(Seleccione un Proveedor)" (no key), then the data module's suppliers that are not hidden.
void LlenarProveedores(QComboBox* c);
// The filter bar under a list's tools: "Proveedor" and its combo, filled; the list connects it.
QComboBox* FiltroProveedor(QWidget* lista);
// Puts `w`, made a child of the combo's bar, after the supplier combo of that bar.
void AnadirAlFiltro(QComboBox* proveedor, QWidget* w);
// The invoice lists' bar: "Desde", "Hasta" and "Nº Factura" with their edits, added to `fl`, the
// layout of `barra`; the list connects them.
void CamposNumeroFecha(QWidget* barra, QHBoxLayout* fl, TWzDataAvancat*& desde, TWzDataAvancat*& hasta,
                       QLineEdit*& numero);
// The number and dates typed there, matched on an invoice list's rows (never put into the
// filter's text): a row stays when its number is the one typed (when one is) and its date lies
// between the dates given (a row without a date, only while none is given).
struct TFiltroNumeroFecha {
  QString numero;
  QDate desde, hasta;
  void Leer(const TWzDataAvancat* desdeEdit, const TWzDataAvancat* hastaEdit, const QLineEdit* numeroEdit);
  bool Cumple(TClientDataSet& ds, const char* campoNumero, const char* campoFecha) const;
};
// `todos` (no key), then the rows of the data module's list `lista` ordered by legal name,
// without the hidden ones when `sinOcultos`.
void LlenarPorRazonSocial(QComboBox* c, const QString& todos, const char* lista, bool sinOcultos);
// A button of the list's tools after "Excel", its text under the icon and `ayuda` as its tip when
// given; a click runs `accion` and shows what it throws.
QToolButton* BotonHerramienta(TfrmGestion* lista, const char* nombre, const QString& texto, const QString& ayuda,
                              std::function<void()> accion);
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
