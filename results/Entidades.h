#pragma once
// Banks: their card, with the bank's accounts, and their list.
#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"

class QTabWidget;
class QToolButton;
class TGridDatos;

class TfrmEntidades : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmEntidades(QWidget* owner);
  // Reloads the bank's accounts.
  void RefrescarRelacionats() override;

  virtual void btnCuenta_NuevaClick();
  virtual void btnCuenta_EditarClick();
  virtual void btnCuenta_EliminarClick();
  virtual void btnCuenta_ReactivarClick();

  TWzEditAvancat *txtEntidad, *txtCodigo, *txtTelefono, *txtFax, *txtURL, *txtMail, *txtDireccion, *txtPoblacion,
      *txtCP, *txtProvincia;
  TWzMemoAvancat* memComentarios;
  QTabWidget* pgcEntidad;
  TClientDataSet* cdsCuentas;
  TGridDatos* gridCuentas;
  QToolButton *btnCuenta_Nueva, *btnCuenta_Editar, *btnCuenta_Eliminar, *btnCuenta_Reactivar;

 private:
  // Sets the current account's flag and writes it at once.
  void MarcarCuenta(int oculto);
  void CuentaGuardada();
};

class TfrmEntidades_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmEntidades_Gestion(QWidget* owner);
  void FormCreate() override;
  void cdsDatosAfterRefresh() override;
  virtual void btnActivarClick();

  QToolButton* btnActivar;
};
