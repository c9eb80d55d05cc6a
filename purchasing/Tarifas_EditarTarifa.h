#pragma once
// A lens range's price table and its supplements, edited in place for one brand. The brand row
// is shown read-only; editing either list puts it into editing, so that saving writes the lists.
//
//   TfrmFicha::CreateConId<TfrmTarifas_EditarTarifa>(owner, brandKey);
#include "frame/forms/Ficha.h"
#include "purchasing/core/Proveedor_Marca_Reglas.h"

class QToolButton;
class TGridDatos;
class TWzBuscarFitxa;

class TfrmTarifas_EditarTarifa : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmTarifas_EditarTarifa(QWidget* owner);
  void RefrescarRelacionats() override;
  bool GrabarDatos() override;

  void btnTarifa_NuevaClick();
  void btnTarifa_EliminarClick();
  void btnSuplemento_NuevoClick();
  void btnSuplemento_EliminarClick();
  // The supplement picker's answer: a row of the brand with the supplement's default amounts.
  // False when the supplement is already on the brand (refused with a message).
  bool buscarSuplementoSeleccionarRegistre(const QVariant& supId);
  void ActivarEdicio();

  TClientDataSet *cdsTarifas, *cdsSuplementos, *cdsSuplementosProveedor;
  TWzEditAvancat *txtMarca, *txtProveedor;
  QToolButton *btnTarifa_Nueva, *btnTarifa_Eliminar, *btnSuplemento_Nuevo, *btnSuplemento_Eliminar;
  TGridDatos *gridTarifas, *gridSuplementos;

 private:
  // A price row's rules: a column assigned, by the user or by code, cascades through the row.
  void CampoTarifaCambiado(TCampoTarifa campo);
  TFilaTarifa LeerFila() const;
  void EscribirFila(const TFilaTarifa& f);
  bool aplicando_ = false;
  TFilaTarifa anterior_;  // the row a new one is added from
  TWzBuscarFitxa* buscarSuplemento_;
};
