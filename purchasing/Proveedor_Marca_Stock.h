#pragma once
// A lens brand's stock lenses for the current shop: which cells of the range the shop keeps
// ("Disponibilidad": a click toggles a cell, "Activar Todo" / "Desactivar Todo" the whole
// range), their prices, minimum and stock. A stock typed is written as the manual entry or
// exit of the difference with the stock read, so a sale made meanwhile still counts.
//
//   TfrmProveedor_Marca_Stock::CreateMarca(brandCard, brandKey);
#include "purchasing/Stock_Lentes.h"

class TfrmProveedor_Marca_Stock : public TfrmStock_Lentes {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  // Nullptr, with the reason told, when the brand's range cannot be shown.
  static TfrmProveedor_Marca_Stock* CreateMarca(QWidget* owner, qint64 marcaId);

  void SeleccioCanviada() override;
  // Every cell of the range within the limits kept (1) or not (0).
  void CambiarDisponibilidad_Tabla(int valor);
  // A click on a cell while "Disponibilidad" is pressed.
  void CambiarDisponibilidad(int fila, int columna);

  QToolButton *btnActivarTodo, *btnDesactivarTodo;

 protected:
  TfrmProveedor_Marca_Stock(QWidget* owner, qint64 marca);
  void LeerCeldas(bool traspuesta) override;
  void ActualitzarCella(const QString& prefijo, int esfera, int cilindro, TCeldaStock& celda) override;
};
