#pragma once
// Towns: their card (with the province they belong to and whether a street directory exists)
// and their list, narrowed by country and province.
#include <QString>

#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"

class QCheckBox;
class QComboBox;
class TWzLookupComboAvancat;

class TfrmCP_Poblaciones : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmCP_Poblaciones(QWidget* owner);
  void FormCreate() override;
  void cdsDatosAfterInsert() override;

  TClientDataSet* qryProvincias;
  TWzEditAvancat *txtPoblacion, *txtCP;
  TWzLookupComboAvancat* cmbProvincia;
  QCheckBox* chkCallejero;
};

// The country and province combos shared by the town and street lists: the countries and the
// provinces of AX_PROVINCIAS, the provinces narrowed to the chosen country by comparing values
// (a name is never pasted into a filter text).
class TFiltroPaisProvincia {
 public:
  explicit TFiltroPaisProvincia(QObject* owner);
  // Opens the provinces and the countries and fills cmbPais with the countries, the first chosen.
  void Abrir(QComboBox* cmbPais);
  // Fills cmbProvincia with the provinces of the country shown in cmbPais.
  void ElegirPais(QComboBox* cmbPais, QComboBox* cmbProvincia);
  // Key of the province shown in the combo; 0 when none.
  static qint64 Clave(QComboBox* combo);

  TClientDataSet* qryProvincias;
  TClientDataSet* qryPaises;
  QString PaisActual;
};

// A combo in a list's toolbar, after its caption.
QComboBox* ComboBarra(TfrmGestion* lista, const char* nombre, const QString& etiqueta);
// Reads a list's rows again with a new key.
void ReabrirConClave(TClientDataSet* ds, const char* parametro, qint64 clave);

class TfrmCP_Poblaciones_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmCP_Poblaciones_Gestion(QWidget* owner);
  void FormCreate() override;
  virtual void cmbPaisClick();
  virtual void cmbProvinciaClick();
  // "Si" for a town with a street directory, nothing otherwise.
  static QString cdsDatosCPP_CALLEJEROGetText(const QVariant& valor);

  TFiltroPaisProvincia Filtro;
  QComboBox *cmbPais, *cmbProvincia;
};
