#pragma once
// What a corporate customer was invoiced in a period: one row per invoice and sale, with the
// employee who bought and the invoice lines' base, VAT and total summed, by invoice date.
//
//   TfrmClientes_Corporativos_InformeFacturacion::Crear(card, nombre, id);
#include "frame/forms/Informe.h"

class TfrmClientes_Corporativos_InformeFacturacion : public TfrmInforme {
  Q_OBJECT
 public:
  explicit TfrmClientes_Corporativos_InformeFacturacion(QWidget* owner);
  // The corporate customer reported on: its name (title and the variable CLIENTE_CORPORATIVO)
  // and key (the parameter CC_ID).
  void Asignar(const QString& nombre, qint64 idCorporativo);
  static TfrmClientes_Corporativos_InformeFacturacion* Crear(QWidget* owner, const QString& nombre, qint64 idCorporativo);

  void AbrirDatos() override;

  TClientDataSet* cdsFacturas;

 private:
  QString nombre_;
  qint64 id_ = 0;
};
