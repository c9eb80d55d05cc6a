/*
 * Declares one card class per product group, each deriving from TfrmProductos and adding public
 * pointers to its own controls. The constructors are protected and TfrmFicha is a friend, so cards
 * are created through that class and not directly. The base class reaches the group's naming rules
 * through the virtual CamposNombre and ComposarNom.
 */
#pragma once
// The product card of each group: the group's own fields and the name made from them.
#include "products/Productos.h"

class QLabel;

class TfrmProductos_T_Monturas : public TfrmProductos {
  Q_OBJECT
 public:
  // Also brings the lens colour's visibility in line with the refreshed record.
  void RefrescarRelacionats() override;
  // The lens colour is a field of sunglasses only (category 2).
  void MostrarColorLente();
  TWzEditAvancat *txtColor, *txtCalibre, *txtPuente, *txtVarilla, *txtColorLente;
  TWzLookupComboAvancat *cmbMaterial, *cmbSexo;
  // Points at the label that the layout already holds, kept so that it can be hidden together with
  // txtColorLente.
  QLabel* lblColorLente;

 protected:
  explicit TfrmProductos_T_Monturas(QWidget* owner);
  friend class TfrmFicha;
  QStringList CamposNombre() const override;
  QString ComposarNom() const override;
  // A change of category can turn the frame into sunglasses or back, so visibility is worked out
  // again.
  void SubgrupoCambiado() override { MostrarColorLente(); }
};

class TfrmProductos_T_Lentes : public TfrmProductos {
  Q_OBJECT
 public:
  TWzLookupComboAvancat* cmbMaterial;
  TWzEditAvancat *txtColor, *txtCilindro, *txtEsfera, *txtAdicion, *txtDiametro, *txtAbbe, *txtIndice, *txtEje,
      *txtDensidad;
  TWzCheckAvancat *chkDerecho, *chkIzquierdo;

 protected:
  explicit TfrmProductos_T_Lentes(QWidget* owner);
  friend class TfrmFicha;
  // Sets the dioptre format, which needs the open dataset.
  void cdsDatosAfterOpen() override;
  QStringList CamposNombre() const override;
  QString ComposarNom() const override;
};

class TfrmProductos_T_Lentillas : public TfrmProductos {
  Q_OBJECT
 public:
  TWzEditAvancat *txtColor, *txtDiametro, *txtEspesorCentral, *txtHidratacion, *txtEje, *txtCilindro, *txtEsfera,
      *txtAdicion, *txtZonaOptica, *txtCurvaBase, *txtReposicionCantidad, *txtUnidades;
  TWzLookupComboAvancat* cmbReposicionIntervalo;
  // The two sides enter the name; chkDesechable does not.
  TWzCheckAvancat *chkDerecho, *chkIzquierdo, *chkDesechable;

 protected:
  explicit TfrmProductos_T_Lentillas(QWidget* owner);
  friend class TfrmFicha;
  void cdsDatosAfterOpen() override;
  QStringList CamposNombre() const override;
  QString ComposarNom() const override;
};

class TfrmProductos_T_Audifonos : public TfrmProductos {
  Q_OBJECT
 public:
  TWzEditAvancat *txtGananciaMaxima, *txtPotenciaMaxima, *txtTipoPila;
  TWzCheckAvancat *chkDerecho, *chkIzquierdo;

 protected:
  explicit TfrmProductos_T_Audifonos(QWidget* owner);
  friend class TfrmFicha;
  QStringList CamposNombre() const override;
  QString ComposarNom() const override;
};

// Has no controls of its own and keeps the inherited naming.
class TfrmProductos_T_Otros : public TfrmProductos {
  Q_OBJECT

 protected:
  explicit TfrmProductos_T_Otros(QWidget* owner);
  friend class TfrmFicha;
};
