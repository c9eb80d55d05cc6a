#pragma once
// The staff of all shops: the employee card and the list of employees.
#include <QPointer>

#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TfrxPreview;
class TGridDatos;
class TWzCheckAvancat;
class TWzComboAvancat;
class TWzEditAvancat;
class TWzLookupComboAvancat;
class TWzMemoAvancat;

class TfrmEmpleado : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  explicit TfrmEmpleado(QWidget* owner);
  ~TfrmEmpleado() override;

  void RefrescarRelacionats() override;
  bool GrabarDatos() override;
  void cdsDatosAfterOpen() override;
  void cdsDatosAfterInsert() override;
  // Writes the two shop-rule flags from the ticked choice.
  void Asignar_TipoValidacionOptica();
  // Reads the paid sales again for the chosen month, year and commission.
  void Ventas_Filtrar();
  void btnVenta_EditarClick();
  void btnVentas_ImprimirClick();

  QTabWidget* pcDatos = nullptr;
  QWidget *tsProfesionales, *tsVentas, *tsComentarios, *tsSeguridad;
  TWzComboAvancat* cmbTratamiento;
  TWzEditAvancat *txtNombre, *txtApellidos, *txtNIF, *txtTelefono, *txtMovil, *txtDireccion, *txtCodigoPostal,
      *txtPoblacion, *txtProvincia, *txtPais, *txtEMail;
  TWzEditAvancat *txtCargo, *txtTitulacionAno, *txtTitulacion2Ano, *txtNumColegiado, *txtComision;
  TWzComboAvancat *cmbTitulacion, *cmbTitulacion2;
  TWzMemoAvancat *memExperiencia, *memComentarios;
  TWzCheckAvancat* chkMostrarNumColFactura;
  TWzEditAvancat* txtLogin;
  // Not bound to the column: the column holds the hash, the field only what is typed now.
  QLineEdit* txtPassword = nullptr;
  TWzLookupComboAvancat *cmbNivel, *cmbEmpresa;
  QRadioButton *rbSoloEstaOptica, *rbOpticaFisica, *rbTodasOpticas;

  // Paid sales.
  TClientDataSet* cdsVentas;
  TGridDatos* grdVentas;
  QComboBox *cmbVentasAno, *cmbVentasMes;
  QPushButton *btnVenta_Editar, *btnVentas_Imprimir;
  QPointer<TfrxPreview> VistaVentas;

 private:
  void ActualizarBotonesVentas();
  void CompletarProvincia();
  int avisoAperturas_ = -1;
  bool filtrando_ = false;
};

class TfrmEmpleado_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmEmpleado_Gestion(QWidget* owner);
  void FormCreate() override;
};
