#pragma once
// Personalised promotions: the card of one promotion (fixed, or by sales) and their list.
#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"

class QCheckBox;
class QLabel;
class QToolButton;

class TfrmPromocion_Personalizada : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmPromocion_Personalizada(QWidget* owner);

  // The amount boxes for the kind ticked: none ticked locks them with their values; a kind
  // ticked clears the other kind's stored values when `limpiar`.
  void ConfigurarTipo(bool limpiar = true);

  TWzEditAvancat *txtConcepto, *txtValidez, *txtFijoImporte, *txtFijoPorcentaje, *txtVentas;
  TWzDataAvancat *txtDesde, *txtHasta;
  TWzMemoAvancat* txtDescripcion;
  TWzCheckAvancat* chkUnSoloUso;
  QCheckBox *chkFijo, *chkVenta;
  QLabel* imgEjemplo;

  void RefrescarRelacionats() override;
  bool Validar() override;
  bool GrabarDatos() override;
  void cdsDatosAfterInsert() override;

 private:
  void TipoCambiado(QCheckBox* marcado);
};

class TfrmPromocion_Personalizada_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmPromocion_Personalizada_Gestion(QWidget* owner);
  void FormCreate() override;

  QToolButton *btnFijas, *btnVentas;

 private:
  void FiltroCambiado(QToolButton* pulsado);
};
