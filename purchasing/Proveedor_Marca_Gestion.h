#pragma once
// "Marcas": the brands of one product group at a time, narrowed by supplier, category and a
// part of the name; it opens the base brand card (lens brands too) and serves as the brand picker (the supplier card
// associates existing brands with it, several at once).
//
//   auto* l = TfrmGestion::CreateSeleccionMultiple<TfrmProveedor_Marca_Gestion>(card, [](qint64 marca) {});
//   l->SeleccionarGrupo(2);
#include "frame/forms/Gestion.h"

class QComboBox;
class QLineEdit;
class QToolButton;

class TfrmProveedor_Marca_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmProveedor_Marca_Gestion(QWidget* owner = nullptr);

  // Presses the group's button (1 frames .. 5 others) and reloads.
  void SeleccionarGrupo(int grupo);
  int Grupo() const;

  void FormCreate() override;
  // Reads the brands again with the filters as they stand.
  void Recargar();

  QToolButton *btnMonturas, *btnCristales, *btnLentillas, *btnAudifonos, *btnOtros;
  QComboBox *cmbProveedor, *cmbCategoria;
  QLineEdit* txtMarca;

 private:
  // Fills both combos with the group's suppliers and categories, each set to "(Todos)".
  void LlenarCombos();
  void GrupoPulsado();
  bool creando_ = true;
  bool llenando_ = false;
  QString textoLeido_;  // the name part the rows were read with
};
