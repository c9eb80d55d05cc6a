#pragma once
// The list of transfers that touch a till, or that touch a bank account: one window that the
// two main actions switch between their modes, bounded by dates and accounts.
#include "frame/forms/Gestion.h"

class QComboBox;
class TWzDataAvancat;

class TfrmCajaEntidades_Transferencias_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  // Till mode until a creator says otherwise.
  explicit TfrmCajaEntidades_Transferencias_Gestion(QWidget* owner);

  // Each opens the list, or brings the open one to the front in its mode.
  static TfrmCajaEntidades_Transferencias_Gestion* CreateTransferenciasCaja();
  static TfrmCajaEntidades_Transferencias_Gestion* CreateTransferenciasEntidades();

  void FormCreate() override;
  // Reads the transfers of the mode between the dates (an empty date: no bound) and of the
  // chosen accounts.
  virtual void AplicarFiltre();
  void btnAltaClick() override;
  void btnEditarClick() override;
  void gridResultatsDblClick() override;

  bool Caja() const { return caja_; }

  QComboBox* cmbCuenta_Origen;
  QComboBox* cmbCuenta_Destino;
  TWzDataAvancat* datDesde;
  TWzDataAvancat* datHasta;

 private:
  static TfrmCajaEntidades_Transferencias_Gestion* Abrir(bool caja);
  void FijarModo(bool caja);
  bool caja_ = true;
  bool creado_ = false;
};
