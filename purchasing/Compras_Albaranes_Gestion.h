#pragma once
// The purchase delivery-note list: by shop (the notes of the shop and those with an entry in
// it), supplier and what is still to invoice; deleting and merging two notes. It is also the
// picker of notes to invoice that the supplier invoice opens:
//
//   auto* l = TfrmGestion::CreateSeleccionMultiple<TfrmCompras_Albaranes_Gestion>(factura, [](qint64 albaran) {});
//   l->PrepararSeleccion();
//   l->FijarProveedor(proveedor, false);
#include <QVariant>

#include "frame/forms/Gestion.h"

class QCheckBox;
class QComboBox;
class TWzBuscarFitxa;

// The columns of the delivery-note and the return lists.
void ColumnasAlbaranes(TClientDataSet* ds);

class TfrmCompras_Albaranes_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmCompras_Albaranes_Gestion(QWidget* owner = nullptr);

  // Only the notes with lines no supplier invoice holds; the check box stays ticked.
  void PrepararSeleccion();
  // The supplier combo on that supplier (every supplier when null, 0 or not offered), and the
  // list read again; disabled when Bloquear.
  void FijarProveedor(const QVariant& PRV_ID, bool Bloquear);
  // Reads the notes again with the shop, the supplier, the check box and the confidential mode
  // as they stand.
  void Recargar();

  void FormCreate() override;
  void cmbOpticaChange() override;
  // ALB_Borrar for the current note, after the question.
  void btnEliminarClick() override;
  // The current note (the destination) takes the goods of another one the user picks (the
  // origin), which goes. Needs the list's delete right.
  void btnFusionarAlbaranesClick();

  QComboBox* cmbProveedor;
  QCheckBox* chkPendienteFacturar;
  QToolButton* btnFusionarAlbaranes;
  TWzBuscarFitxa* buscarOtroAlbran;

 private:
  bool creado_ = false;
};
