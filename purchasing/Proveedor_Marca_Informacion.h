#pragma once
// The brand search: the brands not hidden whose name holds the typed text, with supplier, group
// and category; a double click opens the brand.
//
//   TfrmFicha::Create<TfrmProveedor_Marca_Informacion>(owner);
#include "frame/forms/Ficha.h"

class QPushButton;
class TGridDatos;

class TfrmProveedor_Marca_Informacion : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmProveedor_Marca_Informacion(QWidget* owner);
  // Lists the brands whose name contains the text (an empty text lists nothing new).
  void Buscar();
  void AbrirMarca();

  TWzEdit* txtBuscar;
  QPushButton* btnBuscar;
  TGridDatos* gridMarcas;
  TClientDataSet* cdsResultado;
};
