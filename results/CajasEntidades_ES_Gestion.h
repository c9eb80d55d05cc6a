#pragma once
// The list of other entries or exits of tills or of bank accounts: one window that the four
// main actions switch between their modes.
#include "frame/forms/Gestion.h"

class QComboBox;
class QLabel;

class TfrmCajaEntidades_ES_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  // Till entries until a creator says otherwise.
  explicit TfrmCajaEntidades_ES_Gestion(QWidget* owner);

  // Each opens the list, or brings the open one to the front in its mode.
  static TfrmCajaEntidades_ES_Gestion* CreateEntradasCaja();
  static TfrmCajaEntidades_ES_Gestion* CreateSalidasCaja();
  static TfrmCajaEntidades_ES_Gestion* CreateEntradasEntidades();
  static TfrmCajaEntidades_ES_Gestion* CreateSalidasEntidades();

  void FormCreate() override;
  // Reads the mode's rows of the chosen account and shop from the server.
  virtual void AplicarFiltre();
  void btnAltaClick() override;
  void btnEditarClick() override;
  void gridResultatsDblClick() override;
  void cmbOpticaChange() override;

  bool Caja() const { return caja_; }
  bool Entrada() const { return entrada_; }

  QLabel* lblCuenta;
  QComboBox* cmbCuenta;

 private:
  static TfrmCajaEntidades_ES_Gestion* Abrir(bool caja, bool entrada);
  void FijarModo(bool caja, bool entrada);
  void Parametros();
  bool caja_ = true;
  bool entrada_ = true;
  bool creado_ = false;
};
