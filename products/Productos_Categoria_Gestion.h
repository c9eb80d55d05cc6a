#pragma once
// "Categorías por Tipo de Producto": the categories of one product group at a time, from the
// data module's list, without the hidden ones. It opens no card (categories are kept with the
// settings tables): it serves as a picker of a category's key and name.
//
//   TfrmGestion::CreateSeleccionTexto<TfrmProductos_Categoria_Gestion>(owner, [](qint64 id, const QString& nombre) {});
#include "frame/forms/Gestion.h"

class QToolButton;

class TfrmProductos_Categoria_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmProductos_Categoria_Gestion(QWidget* owner = nullptr);

  // The group shown, 1..5.
  int Grupo() const;

  void FormCreate() override;
  void cmbOpticaChange() override;

  QToolButton *btnMonturas, *btnCristales, *btnLentillas, *btnAudifonos, *btnOtros;

 private:
  void GrupoElegido();
};
