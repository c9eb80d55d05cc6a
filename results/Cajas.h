#pragma once
// The shop's tills: their card and their list.
#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"

class TCheckActiva;

class TfrmCaja : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmCaja(QWidget* owner);
  // The employees offered: the active ones and the till's own responsible.
  void RefrescarRelacionats() override;
  void cdsDatosAfterInsert() override;
  bool GrabarDatos() override;

  TWzEditAvancat* txtAlias;
  TWzLookupComboAvancat* cmbResponsable;
  TCheckActiva* chkActiva;
  TWzMemoAvancat* memComentarios;
  TClientDataSet* cdsEmpleados;
};

class TfrmCaja_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmCaja_Gestion(QWidget* owner);
  void FormCreate() override;
  void cdsDatosAfterRefresh() override;
  virtual void btnActivarClick();

  QToolButton* btnActivar;
};

// Sets the soft-delete flag of a list's current row back to 0 and writes it at once; needs
// the list's modify right. True when written.
bool ReactivarFilaLista(TfrmGestion* lista);
// The list's "Reactivar" tool button, after its delete button.
QToolButton* BotonActivar(TfrmGestion* lista, const QString& consejo);
