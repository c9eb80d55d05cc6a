#pragma once
// "Gestión de Recargos": the selection of shop, product group, category, customer type,
// supplier, brand and product that the shop's surcharge and discount rules apply to. The rules
// themselves have no storage yet: their grid and buttons and the other tabs are shown disabled.
//
//   TfrmFicha::Create<TfrmRecargos_Gestion>(nullptr);
#include <QPointer>

#include "frame/forms/Ficha.h"
#include "products/Recargos_Seleccion.h"

class QComboBox;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TGridDatos;
class TWzBuscarFitxa;
class TfrmProductos_Gestion;

class TfrmRecargos_Gestion : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmRecargos_Gestion(QWidget* owner);

  const TSeleccionRecargos& Seleccion() const { return seleccion_; }

  void FormCreate() override;

  // The searches (double click on a key or name, or Enter on an empty key).
  void BuscarProveedor();
  void BuscarMarca();
  // Opens the product list as a picker, preset with the selection; returns it (nullptr when it
  // could not open).
  TfrmProductos_Gestion* BuscarProducto();
  // "Añadir nuevo Recargo": the single-rule card, owned by this window.
  void btnNuevoRecargoClick();

  QComboBox *cmbOptica, *cmbGrupo, *cmbCategoria, *cmbClientes;
  QLineEdit *txtIdProveedor, *txtProveedor, *txtIdMarca, *txtMarca, *txtIdProducto, *txtProducto;
  QTabWidget* pgcReglas;
  TGridDatos* gridRecargos;
  QToolButton *btnNuevoRecargo, *btnEditarRecargo, *btnEliminarRecargo;
  // Copies of the data module's lists, filtered for the searches.
  TClientDataSet *cdsProveedores, *cdsMarcas;
  TWzBuscarFitxa *buscarProveedor, *buscarMarca;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  enum class TClave { Proveedor, Marca, Producto };
  void LlenarCategorias();
  void GrupoCambiado();
  void Buscar(TClave c);
  // A key typed and left (or Enter): found among what the search would offer, it is chosen;
  // emptied, every one; anything else is refused and the last choice shown again.
  void ClaveEscrita(TClave c);
  void ProductoElegido(qint64 id, const QString& nombre);
  void MostrarProveedor();
  void MostrarMarca();
  void MostrarProducto(const QString& nombre);
  void FiltrarProveedores();
  void FiltrarMarcas();
  static QString NombreEn(TClientDataSet* ds, qint64 id, const QString& campo);
  static void ElegirDato(QComboBox* c, qint64 id);

  TSeleccionRecargos seleccion_;
  QString nombreProducto_;
  bool llenando_ = false;
};
