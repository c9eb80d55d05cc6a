#pragma once
// The supplier list: every supplier that is not a creditor, with its first address, filtered by
// legal and trade name as they are typed; the supplier card for new and edit, the merge of two
// suppliers, and the picker other windows choose a supplier with.
//
//   TfrmGestion::MostrarGestion<TfrmProveedor_Gestion>(owner);
//   TfrmGestion::CreateSeleccionTexto<TfrmProveedor_Gestion>(card, [](qint64 id, const QString& nombre) {});
#include <QString>

#include "frame/forms/Gestion.h"

class QLineEdit;
class QToolButton;

// Whether `texto` holds `buscado` as typed (letter case ignored, every character literal: a
// quote, "%" or "_" are no wildcards). An empty `buscado` holds in every text.
bool ContieneLiteral(const QString& texto, const QString& buscado);

// What the supplier and the creditor lists share: rows of PR_PROVEEDORES described by the trade
// name, with their history, the bar of the legal and the trade name (`tituloComercial` is the
// trade name's caption) and the rows filtered on both as they are typed, each matched literally
// in the dataset's record filter.
class TfrmGestion_NombresProveedor : public TfrmGestion {
  Q_OBJECT
 public:
  TfrmGestion_NombresProveedor(QWidget* owner, const QString& tituloComercial);

  // Filters the rows on both name edits as they stand.
  void AplicarFiltre();

  QLineEdit *txtRazonSocial, *txtNombreComercial;

 protected:
  // After the rows were filtered on names that changed.
  virtual void NombresFiltrados() {}

 private:
  QString razon_, comercial_;  // the texts the rows are filtered on
};

class TfrmProveedor_Gestion : public TfrmGestion_NombresProveedor {
  Q_OBJECT
 public:
  explicit TfrmProveedor_Gestion(QWidget* owner = nullptr);

  void FormCreate() override;
  void AltaFicha() override;
  void EditarFicha(const QVariant& id) override;
  // Also rereads the data module's supplier list, which the documents' lookups show.
  void FichaGuardada(const QVariant& id) override;
  // Merges a supplier the user picks into the current one.
  void btnFusionarProveedorClick();

  QToolButton* btnFusionarProveedor;

 protected:
  void NombresFiltrados() override;
};

// PRV_Fusionar in a transaction of its own: the origin's rows go to the destination and the
// origin is hidden. Throws EDatabaseError with the server's refusal.
void FusionarProveedores(qint64 origen, qint64 destino);

// Rereads the data module's supplier list (documents look their supplier up there).
void RefrescarProveedoresDatos();
