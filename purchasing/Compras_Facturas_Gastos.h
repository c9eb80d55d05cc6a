#pragma once
// Expense invoices of creditors: the card (four VAT slots, the due date and the payment, the
// state from the dates), the list of expense types edited in place, and the invoice list. The
// rules are FacturasGastos (Compras_Facturas_Gastos_Reglas.h).
#include <QDate>

#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"
#include "purchasing/Compras_Pedidos_Gestion.h"
#include "purchasing/core/Compras_Facturas_Gastos_Reglas.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TGridDatos;

class TfrmCompras_Facturas_Gastos : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmCompras_Facturas_Gastos(QWidget* owner);

  // The state from the three dates (today: FacturasGastos::HoyGastos()), and the panel.
  void CalcularEstado();
  void CalcularTotales();
  // A slot's rate changed (campo: GAF_IVA_n or GAF_REC_EQ_n).
  void TasaCambiada(int ranura, bool recargo);
  void btnTiposGastosClick();
  // Duplicates the stored invoice and opens the copy.
  void ToolButton3Click();
  void RefrescarTipos();

  void FormCreate() override;
  void RefrescarRelacionats() override;
  bool Validar() override;
  void cdsDatosAfterInsert() override;
  // Deletes the stored invoice; a refusal keeps the card as it was.
  void btnBorrarClick() override;

  TClientDataSet *cdsAcreedores, *cdsCuentas, *cdsTipos;
  TWzDataAvancat *datFecha, *datVencimiento, *datPago;
  TWzLookupComboAvancat *cmbAcreedor, *cmbTipo, *cmbFormaPago, *cmbCuenta;
  TWzEditAvancat *txtNumero, *txtConcepto, *txtBase, *txtIva, *txtTotal;
  TWzEditAvancat *txtBaseRanura[4], *txtIvaRanura[4], *txtImporteIvaRanura[4], *txtRecEqRanura[4],
      *txtImporteRecEqRanura[4];
  TWzMemoAvancat* memComentarios;
  QLabel* pnlEstado;
  QToolButton *btnTiposGastos, *ToolButton3;

 private:
  void PonerEstado(int estado);
  void MostrarEstado();
  bool calculando_ = false;
};

class TfrmCompras_Facturas_Gastos_Tipos : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmCompras_Facturas_Gastos_Tipos(QWidget* owner);
  // Every type in use, edited in place; `alGuardar` runs after each save.
  static TfrmCompras_Facturas_Gastos_Tipos* CreateLista(QWidget* owner, TAlGuardar alGuardar);
  void btnSeries_NuevaClick();
  // The current stored type is marked deleted and saved; the list stays open without it.
  void btnSeries_EliminarClick();
  TGridDatos* grdTipos;
  QPushButton *btnSeries_Nueva, *btnSeries_Eliminar;
};

class TfrmCompras_Facturas_Gastos_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmCompras_Facturas_Gastos_Gestion(QWidget* owner = nullptr);
  void FormCreate() override;
  // The filters as they stand; the typed number and the dates are matched on the rows, never
  // put into the filter's text.
  void RefrescarFiltro();
  void btnDuplicarClick();
  TWzDataAvancat *datDesde, *datHasta;
  QLineEdit* txtNumero;
  QComboBox *cmbAcreedor, *cmbEstado, *cmbTipo;
  QToolButton* btnDuplicar;
  TClientDataSet* cdsTipos;

 private:
  ListasCompra::TFiltroNumeroFecha filtro_;
};

// GA_FAC_Duplicar in a transaction of its own: the key of the copy.
qint64 DuplicarFacturaGastos(const QString& conexion, qint64 GAF_ID);
