#pragma once
// Manual stock movements and the stock breakdown: the cards "Otras Entradas" and "Otras
// Salidas" (one row of PR_ENTRADAS / PR_SALIDAS) and "Desglose de Stocks", every movement
// behind a product's stock ("PRD_DesgloseStocks", the same movements "PRD_Stock" sums).
#include <QDialog>
#include <functional>

#include "frame/forms/Ficha.h"

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class TGridDatos;

// What the two cards share: product, employee (read only), date, units, description, comments.
class TfrmProductos_MovimientoManual : public TfrmFicha {
  Q_OBJECT
 public:
  void FormCreate() override;
  void cdsDatosAfterInsert() override;
  bool Validar() override;
  // Set by the creators before the new row is made.
  qint64 ProductoNuevo = 0;

  TWzEditAvancat *txtProducto, *txtEmpleado, *txtUnidades, *txtDescripcion;
  TWzDataAvancat *datFecha, *datCaducidad;
  TWzMemoAvancat* memComentarios;

 protected:
  TfrmProductos_MovimientoManual(QWidget* owner, const QString& prefijo, const QString& tabla, bool entrada);
  QString prefijo_;
  bool entrada_;
};

class TfrmProductos_Entradas : public TfrmProductos_MovimientoManual {
  Q_OBJECT
 public:
  explicit TfrmProductos_Entradas(QWidget* owner, qint64 producto = 0);
  static TfrmProductos_Entradas* CreateEntrada(QWidget* owner, qint64 PRD_ID, TAlGuardar alGuardar);
};

class TfrmProductos_Salidas : public TfrmProductos_MovimientoManual {
  Q_OBJECT
 public:
  explicit TfrmProductos_Salidas(QWidget* owner, qint64 producto = 0);
  static TfrmProductos_Salidas* CreateSalida(QWidget* owner, qint64 PRD_ID, TAlGuardar alGuardar);
  // An exit above the shop's stock at its date asks first.
  bool Validar() override;
};

class TfrmProductos_DesgloseStocks : public QWidget {
  Q_OBJECT
 public:
  // The breakdown of a product, owned by `owner`; `alCerrar` runs when it is left.
  static TfrmProductos_DesgloseStocks* CreateDesglose(QWidget* owner, qint64 PRD_ID, std::function<void()> alCerrar);

  void Recargar();
  void btnEntradaClick();
  void btnSalidaClick();
  void btnEditarClick();
  void btnEliminarClick();
  void btnExcelClick();
  void btnSalirClick();

  qint64 Producto = 0;
  TClientDataSet* cdsDesglose;
  TGridDatos* gridDesglose;
  QComboBox* cmbOptica;
  QToolButton *btnEntrada, *btnSalida, *btnEditar, *btnEliminar, *btnExcel, *btnSalir;
  std::function<void()> AlCerrar;

 protected:
  explicit TfrmProductos_DesgloseStocks(QWidget* owner);
  void closeEvent(QCloseEvent* e) override;

 private:
  bool NivelStock() const;
  bool cerrado_ = false;
};
