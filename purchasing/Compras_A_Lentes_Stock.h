#pragma once
// The units of a lens brand's stock lenses that a delivery note receives, typed into the
// brand's matrix ("Entradas") and written into the note's working copies; the note's own save
// writes them. "Stock" is shown read-only.
//
//   TfrmCompras_A_Lentes_Stock::CreateAlbaran(note, alGuardar, brandKey, shop, noteKey, session);
#include "purchasing/Stock_Lentes.h"

// The supplier's spectacle-lens brands not hidden that have their stock range set: none is
// told (0), one is taken, several are offered in a pick list (0 when none is picked).
qint64 ElegirMarcaStockLentes(const QString& conexion, qint64 proveedor, QWidget* padre);

class TfrmCompras_A_Lentes_Stock : public TfrmStock_Lentes {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  // Nullptr, with the reason told, when the brand's range cannot be shown.
  static TfrmCompras_A_Lentes_Stock* CreateAlbaran(QWidget* owner, TAlGuardar alGuardar, qint64 marcaId, qint64 empId,
                                                   qint64 albId, qint64 sesion);

 protected:
  TfrmCompras_A_Lentes_Stock(QWidget* owner, qint64 marca, qint64 empId, qint64 albId, qint64 sesion);
  void LeerCeldas(bool traspuesta) override;
  void ActualitzarCella(const QString& prefijo, int esfera, int cilindro, TCeldaStock& celda) override;

 private:
  qint64 empId_, albId_, sesion_;
};
