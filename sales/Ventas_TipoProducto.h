#pragma once
// The kind of a new line of a sale: a product group (frame, lens, contact lens, hearing aid,
// other) or one of the two assistants (glasses, contact lenses).
#include <QDialog>

class QPushButton;

class TfrmVentas_TipoProducto : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmVentas_TipoProducto(QWidget* owner = nullptr);
  // True when a button closed the window. grupo is the product group (1..5) or -1; asistente
  // 1 (glasses) or 2 (contact lenses) or -1. Any other close: false, both -1.
  static bool Seleccionar(QWidget* owner, int& grupo, int& asistente);

  QPushButton* btnMontura;
  QPushButton* btnCristal;
  QPushButton* btnLentilla;
  QPushButton* btnAudifono;
  QPushButton* btnOtros;
  QPushButton* btnGafas;
  QPushButton* btnLentillas;
  int Grupo = -1;
  int Asistente = -1;
};
