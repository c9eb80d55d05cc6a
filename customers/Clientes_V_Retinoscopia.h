#pragma once
// The retinoscopy result shown after the computation, from which the optometrist takes it over
// as the prescription. A record card used as a modal dialog: its own dataset stays closed and
// its six edits show the examination's result fields.
#include "frame/forms/Ficha.h"

class QDialog;
class TWzEditAvancat;

class TfrmClientes_V_Retinoscopia : public TfrmFicha {
  Q_OBJECT

 public:
  // Shows the result of the examination bound to `datos` modally; frees the window when it
  // closes. True when the result was taken over as the prescription.
  static bool Mostrar(TfrmFicha* propietario, TDataSource* datos);

  // Copies the result into the prescription (each assignment runs the prescription's rules)
  // and closes with OK.
  void btnGuardarClick() override;
  // Closes with cancel unless already OK; there is nothing of its own to save.
  bool Cerrar() override;

  TWzEditAvancat* txtOD_EJE = nullptr;
  TWzEditAvancat* txtOD_CILINDRO = nullptr;
  TWzEditAvancat* txtOD_LEJOS = nullptr;
  TWzEditAvancat* txtOI_EJE = nullptr;
  TWzEditAvancat* txtOI_CILINDRO = nullptr;
  TWzEditAvancat* txtOI_LEJOS = nullptr;

 protected:
  TfrmClientes_V_Retinoscopia(TfrmFicha* propietario, TDataSource* datos, QDialog* dialogo);

 private:
  TDataSource* datos_;
  QDialog* dialogo_;
};
