#pragma once
// "Gestión de Facturas": the sales invoices by month, year, shop, employee, customer and
// number, newest first. A locked invoice is not deleted.
#include "sales/Ventas_Listas.h"

class TfrmFactura_Gestion : public TfrmListaPeriodo {
  Q_OBJECT
 public:
  explicit TfrmFactura_Gestion(QWidget* owner = nullptr);

  void FormCreate() override;
  // The query filters by shop itself.
  void cmbOpticaChange() override { Leer(); }
  void btnEliminarClick() override;

  QLineEdit*& txtFactura = filtros.txtNumero;

 protected:
  // Its own: "any" is null, the dates are the period's first instant and the next day's.
  void Parametros() override;
};

// The years of the invoice list: 2100 down to 1900.
QList<int> AnosListaFacturas();
