#pragma once
// The maker's price list of one spectacle-lens brand: the prices of every cylinder and sphere
// range for a diameter and a range, the same prices with a surcharge and a supplement, and the
// brand's optical data. Opened on its own it is the brand's card; opened by a sale with
// callbacks, a double click on a price hands it back and closes the window.
//
//   auto* t = TfrmFicha::CreateConId<TfrmTarifas_Tarifa>(owner, marca);
//   t->EstablirRetornPreu([](Money precio) { ... });
//   t->EstablirRetornSuplement([](qint64 sxpId, Money importe) { ... });
#include <functional>

#include "dataset/Money.h"
#include "frame/forms/Ficha.h"
#include "products/Tarifas_Tarifa_Importes.h"

class QComboBox;
class TGridDatos;

class TfrmTarifas_Tarifa : public TfrmFicha {
  Q_OBJECT
 public:
  using TRetornPreu = std::function<void(Money precio)>;
  using TRetornSuplement = std::function<void(qint64 sxpId, Money importe)>;

  explicit TfrmTarifas_Tarifa(QWidget* owner);

  // Setting either callback makes the brand's fields read only: a sale chooses a price, it does
  // not edit the brand.
  void EstablirRetornPreu(TRetornPreu retorno);
  void EstablirRetornSuplement(TRetornSuplement retorno);

  // Reloads the price rows for the diameter and range chosen in the combos.
  void ObrirTarifa();
  // Recomputes the surcharged prices from the surcharge boxes and the supplement chosen.
  void RefrescarRecarrecsSuplements();

  void RefrescarRelacionats() override;

  // The surcharge boxes and the supplement chosen, as the arithmetic takes them.
  TRecargoTarifa Recargo() const;
  TSuplementoTarifa SuplementoElegido() const;

  virtual void gridTarifaDblClick();
  virtual void gridTarifaRecargosDblClick();

  TClientDataSet *cdsDiametros, *cdsRangos, *cdsTarifa, *cdsSuplementos;
  TClientDataSet *cdsCategorias, *cdsMateriales, *cdsGeometrias, *cdsMasas;
  QComboBox *cmbDiametro, *cmbRango;
  TGridDatos *gridTarifa, *gridTarifaRecargos, *gridSuplementos;
  TWzEdit *txtRecargo, *txtImporteFijo;
  TWzEditAvancat *txtMarca, *txtProveedor, *txtIndice, *txtAbbe, *txtDensidad, *txtDtoCompra;
  TWzMemoAvancat* txtComentarios;
  TWzLookupComboAvancat *cmbCategoria, *cmbMaterial, *cmbGeometria, *cmbMasa;

 private:
  void SoloConsulta();
  void ColumnasTarifa();
  void ExpandirTarifas();
  // The price row under the grid's cursor, or none when there is no row.
  bool FilaTarifa(TGridDatos* grid, std::optional<Money>& pvp);

  TRetornPreu retornPreu_;
  TRetornSuplement retornSuplement_;
};
