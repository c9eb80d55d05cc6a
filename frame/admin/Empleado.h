#pragma once
// The staff of all shops: the employee card and the list of employees.
#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"

class QLineEdit;
class QRadioButton;
class QTabWidget;
class TWzEditAvancat;

class TfrmEmpleado : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  explicit TfrmEmpleado(QWidget* owner);

  void RefrescarRelacionats() override;
  bool GrabarDatos() override;
  void cdsDatosAfterInsert() override;
  // Writes the two shop-rule flags from the ticked choice.
  void Asignar_TipoValidacionOptica();

  QTabWidget* pcDatos = nullptr;
  QWidget* tsSeguridad = nullptr;
  TWzEditAvancat *txtNombre, *txtApellidos, *txtComision, *txtLogin;
  // Not bound to the column: the column holds the hash, the field only what is typed now.
  QLineEdit* txtPassword = nullptr;
  QRadioButton *rbSoloEstaOptica, *rbOpticaFisica, *rbTodasOpticas;
};

class TfrmEmpleado_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmEmpleado_Gestion(QWidget* owner);
  void FormCreate() override;
};
