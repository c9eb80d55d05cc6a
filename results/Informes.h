#pragma once
// The report windows of the results: the till day, the invoicing till, the payment forms, the
// sales, tickets and invoice summaries, the invoicing journal, the VAT books and the register
// of prescriptions. Each is a TfrmInforme with its datasets and template; they read only.
#include <memory>
#include <vector>

#include "frame/forms/Informe.h"
#include "results/core/Informes_Calculos.h"

class QCheckBox;

// A report of one day (or a range when the setting offers it), whose dates an employee below
// level 5 may take back only as far as the setting's margin.
class TfrmInforme_Dia : public TfrmInforme {
  Q_OBJECT
 public:
  void FormCreate() override;
  void AbrirDatos() override;

 protected:
  explicit TfrmInforme_Dia(QWidget* owner);
  // A further dataset the template reads by `nombre` (owned by the window).
  void RegistrarFuente(const QString& nombre, TClientDataSet* ds);
  QDate Hoy() const;

 private:
  void AplicarMargen(TWzDataAvancat* edit);
  Informes::TConfigDiario config_;
  std::vector<std::unique_ptr<TfrxClientDataSetSource>> fuentes_;
};

// The till movements of the day, split by payment form, with the day's and month's totals.
class TfrmInforme_Diario_Caja : public TfrmInforme_Dia {
  Q_OBJECT
 public:
  explicit TfrmInforme_Diario_Caja(QWidget* owner);
  void AbrirDatos() override;
  void btnImprimirClick() override;
  void btnDisenadorClick() override;
  void btnExportarClick() override;
  TClientDataSet *cdsDiarioCaja, *cdsDiarioCajaTotales;

 private:
  bool HayOptica();
};

// The till movements that are invoiced, whatever the login's confidential mode.
class TfrmInforme_CajaFacturacion : public TfrmInforme_Dia {
  Q_OBJECT
 public:
  explicit TfrmInforme_CajaFacturacion(QWidget* owner);
  TClientDataSet* cdsCaja;
};

// Every account's movements of the day by payment form, and the tills' takings ("Zeta").
class TfrmInforme_Diario_FormasPago : public TfrmInforme_Dia {
  Q_OBJECT
 public:
  explicit TfrmInforme_Diario_FormasPago(QWidget* owner);
  void AbrirDatos() override;
  TClientDataSet *cdsFormasPago, *cdsZeta;
};

// A report with a second dataset (the VAT summary) printed as fdsIVA.
class TfrmInforme_ConIva : public TfrmInforme {
  Q_OBJECT
 protected:
  explicit TfrmInforme_ConIva(QWidget* owner);
  TClientDataSet* NuevoDataSet(const char* nombre, const QString& sql);
  // Opens `ds` with the period and shop the main dataset was opened with.
  void AbrirComoPrincipal(TClientDataSet* ds);
  void RegistrarIva(TClientDataSet* ds);

 private:
  std::unique_ptr<TfrxClientDataSetSource> fdsIVA_;
};

class TfrmInforme_Ventas : public TfrmInforme_ConIva {
  Q_OBJECT
 public:
  explicit TfrmInforme_Ventas(QWidget* owner);
  void FormCreate() override;
  void AbrirDatos() override;
  QCheckBox* chkIncluirTickets;
  TClientDataSet *cdsVentas, *cdsVentas_IVA;
};

class TfrmInforme_Tickets : public TfrmInforme_ConIva {
  Q_OBJECT
 public:
  explicit TfrmInforme_Tickets(QWidget* owner);
  void FormCreate() override;
  TClientDataSet* cdsTickets;
};

class TfrmInforme_FacturasVenta : public TfrmInforme_ConIva {
  Q_OBJECT
 public:
  explicit TfrmInforme_FacturasVenta(QWidget* owner);
  void AbrirDatos() override;
  TClientDataSet *cdsFacturasVenta, *cdsFacturasVenta_IVA;
};

class TfrmInforme_FacturasCompra : public TfrmInforme_ConIva {
  Q_OBJECT
 public:
  explicit TfrmInforme_FacturasCompra(QWidget* owner);
  TClientDataSet* cdsFacturasCompra;
};

class TfrmInforme_DiarioFacturacion : public TfrmInforme_ConIva {
  Q_OBJECT
 public:
  explicit TfrmInforme_DiarioFacturacion(QWidget* owner);
  void AbrirDatos() override;
  TClientDataSet *cdsDiaroFacturacion, *cdsDiaroFacturacion_IVA;
};

// Output VAT from the invoices, or (ticked) from every sale, invoiced or not.
class TfrmInforme_IVA_Repercutido : public TfrmInforme_ConIva {
  Q_OBJECT
 public:
  explicit TfrmInforme_IVA_Repercutido(QWidget* owner);
  void FormCreate() override;
  void AbrirDatos() override;
  QCheckBox* chkNoFacturado;
  TClientDataSet *cdsIVARepercutido_Facturacion, *cdsIVARepercutido_Ventas;
};

// Input VAT: each VAT slot of the expense invoices and each rate of the supplier invoices.
class TfrmInforme_IVA_Soportado : public TfrmInforme_ConIva {
  Q_OBJECT
 public:
  explicit TfrmInforme_IVA_Soportado(QWidget* owner);
  TClientDataSet* cdsIVASoportado;
};

class TfrmInforme_RegistroPrescripciones : public TfrmInforme_ConIva {
  Q_OBJECT
 public:
  explicit TfrmInforme_RegistroPrescripciones(QWidget* owner);
  void FormCreate() override;
  TClientDataSet* cdsPrescripciones;
};
