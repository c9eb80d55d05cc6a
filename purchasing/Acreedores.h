#pragma once
// Creditors: the PR_PROVEEDORES rows with PRV_ACREEDOR = 1, who bill the shop's expenses. The
// card (contacts, addresses, comments and their expense invoices) and the list.
#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"
#include "purchasing/Proveedores_Gestion.h"

class QComboBox;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TGridDatos;
class TWzBuscarFitxa;

class TfrmAcreedores : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmAcreedores(QWidget* owner);

  void FormCreate() override;
  void RefrescarRelacionats() override;
  bool Validar() override;
  void cdsDatosAfterInsert() override;

  void btnContactos_AltaClick();
  void btnContactos_EditarClick();
  void btnContactos_EliminarClick();
  void btnDirecciones_AltaClick();
  void btnDirecciones_EditarClick();
  void btnDirecciones_EliminarClick();
  void txtIdFormaPagoExit();
  void BuscarFormaPago();
  // The creditor's expense invoices of the month and year chosen ("(Todos)": every one).
  void Facturas_Abrir();
  void btnFacturas_EditarClick();
  // Narrows the loaded invoices to the state chosen, without reading them again.
  void cmbEstadosChange();

  TClientDataSet *cdsContactos, *cdsDirecciones, *cdsFacturas;
  QTabWidget* pcDatos;
  QWidget *tsContactos, *tsDirecciones, *tsComentarios, *tsFacturas;
  TWzEditAvancat *txtNombreComercial, *txtRazonSocial, *txtCIF, *txtCuenta, *txtCuentaContable, *txtTelfPedidos1,
      *txtTelfPedidos2, *txtTelfSecretaria, *txtFax, *txtIdFormaPago, *txtFormaPago, *txtIVA, *txtRecEq,
      *txtDiaPago1, *txtDiaPago2, *txtMesNoPago, *txtDtoGral, *txtDtoPP, *txtFechaAlta;
  TWzMemoAvancat* memComentarios;
  QToolButton *btnContactos_Alta, *btnContactos_Editar, *btnContactos_Eliminar, *btnDirecciones_Alta,
      *btnDirecciones_Editar, *btnDirecciones_Eliminar, *btnFacturas_Editar;
  TGridDatos *gridContactos, *gridDirecciones, *gridFacturas;
  QComboBox *cmbMes, *cmbAno, *cmbEstados;
  TWzBuscarFitxa* buscarFormaPago;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  qint64 Acreedor() const;
  void MostrarFormaPago();
  bool cargando_ = false;
};

class TfrmAcreedores_Gestion : public TfrmGestion_NombresProveedor {
  Q_OBJECT
 public:
  explicit TfrmAcreedores_Gestion(QWidget* owner = nullptr);
  void FormCreate() override;
  // Also rereads the data module's creditor lists.
  void FichaGuardada(const QVariant& id) override;
};

// Rereads the data module's creditor lists (the expense windows choose from them).
void RefrescarAcreedoresDatos();
