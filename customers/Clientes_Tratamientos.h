#pragma once
// The forms of address (AX_TRATAMIENTOS) edited as one list; the cached list of the data
// module is read again after every write so the customer cards offer the new entries.
#include "frame/forms/Ficha.h"

class QPushButton;
class TGridDatos;

class TfrmClientes_Tratamientos : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmClientes_Tratamientos(QWidget* owner);
  // Opens the list of all forms of address; `alGuardar` runs after each write.
  static TfrmClientes_Tratamientos* Abrir(QWidget* owner, TAlGuardar alGuardar);

  bool GrabarDatos() override;
  void AnadirSerie();
  void EliminarSerie();

  TGridDatos* grdTratamientos;
  QPushButton *btnAnadirSerie, *btnEliminarSerie;

 private:
  void RefrescarCache();
};
