#pragma once
// The reasons for a sale's discount (AX_MOTIVO_DESCUENTO), edited as one list in a grid.
#include "frame/forms/Ficha.h"

class QPushButton;
class TGridDatos;

class TfrmVentas_MotivosDescuento : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmVentas_MotivosDescuento(QWidget* owner);
  // Opens the list of every visible reason; `alGuardar` (may be empty) runs after each save.
  static TfrmVentas_MotivosDescuento* CreateLista(QWidget* owner, TAlGuardar alGuardar);

  void AnadirSerie();
  // The selected stored reason is hidden (the card's delete question, a save) and the card closes.
  void EliminarSerie();

  TGridDatos* grdMotivos;
  QPushButton *btnAnadirSerie, *btnEliminarSerie;
};
