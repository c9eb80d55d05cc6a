#pragma once
// The purchase returns: the delivery notes with negative units, by shop and supplier. A new
// one is a delivery note in return mode.
#include "frame/forms/Gestion.h"

class QComboBox;

class TfrmCompras_Abonos_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmCompras_Abonos_Gestion(QWidget* owner = nullptr);

  // A new delivery note whose products enter with negative units; its save refreshes the list.
  void AltaFicha() override;
  void FormCreate() override;

  QComboBox* cmbProveedor;

 private:
  void CambioProveedor();
};
