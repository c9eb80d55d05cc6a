#pragma once
// The rules of a purchase line typed by hand, on its row of a dataset: an order line (columns
// "PLI_") or a delivery-note line ("ALI_"). Both editors call them; no window here.
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class TClientDataSet;
class TFuenteProductos;

class TReglasLineaCompra {
 public:
  // `margenPorDefecto`: the margin a brand without its own margin gives.
  TReglasLineaCompra(QString prefijo, const TFuenteProductos& fuente, int margenPorDefecto);

  const QString& Prefijo() const { return prefijo_; }
  // True while the price triangle is being written back (its own changes must not recompute).
  bool Calculando() const { return calculando_; }

  // A new line of `grupo` and `proveedor`: 1 unit, the group's VAT and surcharge, zero prices,
  // discounts and margin, no side.
  void IniciarLinea(TClientDataSet& ds, int grupo, qint64 proveedor) const;
  // VAT and surcharge of the line's group, or of its category.
  void CambioGrupo(TClientDataSet& ds) const;
  void CambioCategoria(TClientDataSet& ds) const;

  struct TOpcionesMarca {
    bool proveedorDeLaMarca = false;  // the brand's own supplier goes on the line
    bool datosCristal = false;        // lens material, index, Abbe and density of the brand
    bool modeloEsMarca = false;       // the model takes the brand's name
  };
  // The brand's defaults: category when the line has none, purchase discount, fixed cost and
  // sale price (0 without them) and its margin, or the default margin.
  void CambioMarca(TClientDataSet& ds, const TOpcionesMarca& opciones);

  // Fills an empty cost, sale price or margin from the other two; guarded against re-entry.
  void CalcularImportes(TClientDataSet& ds);

  // The line's name and generic name for `grupo` (1 to 5), cut to their columns.
  QPair<QString, QString> Nombres(const TClientDataSet& ds, int grupo) const;
  void Renombrar(TClientDataSet& ds, int grupo) const;

  // The columns a duplicate copies: every column of the line except its key, working-copy
  // bookkeeping, catalogue product, sale or order link and offer.
  QStringList CamposDuplicables(const TClientDataSet& ds) const;
  QVariantMap LeerDuplicado(const TClientDataSet& ds) const;
  static void EscribirDuplicado(TClientDataSet& ds, const QVariantMap& valores);

 private:
  QString C(const char* sufijo) const { return prefijo_ + QString::fromLatin1(sufijo); }
  void Tasas(TClientDataSet& ds, const char* lista, const char* campo, const char* iva, const char* rec) const;

  QString prefijo_;
  const TFuenteProductos& fuente_;
  int margenPorDefecto_;
  bool calculando_ = false;
};
