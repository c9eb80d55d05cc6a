#pragma once
// The recall lists' common body: the stored recall mailings of one kind, oldest first, and after
// them five rows never written (keys -1 to -5) offering the five months after the current one
// as recalls still to be made. Editing a pending row opens a new recall of its month; every card
// the list opens refills it when saved.
#include "frame/forms/Gestion.h"

class TfrmMailings;

class TfrmMailings_Controles : public TfrmGestion {
  Q_OBJECT
 public:
  TfrmMailings_Controles(QWidget* owner, int tipo);

  // Re-reads the stored recalls and appends the pending months (the server's date decides them).
  void CargarLista();
  int Tipo() const { return tipo_; }
  // Whether the current row is a pending month.
  bool FilaPendiente() const;

  void FormCreate() override;
  void btnAltaClick() override;
  void btnEditarClick() override;
  void gridResultatsDblClick() override;
  void btnEliminarClick() override;
  void cmbOpticaChange() override;
  void cdsDatosAfterRefresh() override;

 private:
  TfrmMailings* NuevoControl(int mes, int ano);
  void Editar();
  // A pending row is no mailing: nothing to delete.
  void ActualizarEliminar();
  int tipo_;
  // The stored rows only: a card's navigation never lands on a month still to be made.
  TClientDataSet* cdsGuardados_;
};
