#pragma once
// The street directory: the street card (its town found by key or through a search) and the
// list, narrowed by country, province and town.
#include <QPointer>
#include <QString>

#include "frame/admin/CP_Poblaciones.h"

class QComboBox;
class TWzBuscarFitxa;
class TfrmBuscarFitxa;

// The town key edit of the street card: leaving it or double-clicking it may open the search.
class TWzEditPoblacion : public TWzEditAvancat {
  Q_OBJECT
 public:
  using TWzEditAvancat::TWzEditAvancat;
  std::function<void()> AlSalir, AlDobleClic;

 protected:
  void focusOutEvent(QFocusEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class TfrmCP_Callejero : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmCP_Callejero(QWidget* owner);
  void FormCreate() override;
  virtual void txtIdPoblacionExit();
  virtual void txtIdPoblacionDblClick();
  virtual void buscarCiudadSeleccionarRegistre(QObject* sender, const QVariant& valor);

  // Towns that have a street directory, with their province.
  TClientDataSet* qryPoblaciones;
  TWzBuscarFitxa* buscarCiudad;
  TWzEditAvancat *txtCalle, *txtCP, *txtPoblacion, *txtParesDesde, *txtParesHasta, *txtImparesDesde, *txtImparesHasta;
  TWzEditPoblacion* txtIdPoblacion;

 private:
  // One town search at a time: asked again while it is open, it is brought to the front.
  void BuscarPoblacion();
  QPointer<TfrmBuscarFitxa> busquedaPoblacion_;
};

class TfrmCP_Callejero_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmCP_Callejero_Gestion(QWidget* owner);
  void FormCreate() override;
  virtual void cmbPaisClick();
  virtual void cmbProvinciaClick();
  virtual void cmbCiudadClick();

  TFiltroPaisProvincia Filtro;
  // Towns with a street directory.
  TClientDataSet* qryCiudades;
  qint64 ProvinciaActual = 0;
  QComboBox *cmbPais, *cmbProvincia, *cmbCiudad;
};
