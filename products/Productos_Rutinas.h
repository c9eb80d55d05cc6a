#pragma once
// The product routines shared by the catalogue, sales and purchasing: names, generic names and
// the price triangle, read from the cached lookups and settings of the data module.
#include "products/core/Productos_Importes.h"
#include "products/core/Productos_Nombres.h"

#include <QObject>

class TdmData;
class TClientDataSet;
class TWzBuscarFitxa;

// The filters of a barcode lookup; 0 or null restricts nothing. `optica` is the shop whose
// stock is shown (0 or null: all shops together).
struct TFiltrosCodiBarres {
  QVariant optica, grupo, categoria, proveedorStock, proveedorCompra, marca;
};

// The data module's cached lookups and settings row as the routines read them.
class TFuenteDmData : public TFuenteProductos {
 public:
  explicit TFuenteDmData(const TdmData* data) : data_(data) {}
  std::optional<QVariant> Buscar(const QString& lookup, const QVariant& id, const QString& columna) const override;
  int FormatoEsfCilEje() const override;

 private:
  const TdmData* data_;
};

class TdmProductos_Rutinas : public QObject {
  Q_OBJECT
 public:
  // Reads from `fuente` when given (tests), otherwise from the global data module.
  explicit TdmProductos_Rutinas(QObject* owner = nullptr, const TFuenteProductos* fuente = nullptr);
  ~TdmProductos_Rutinas() override;

  // Names come back cut to the size of the name columns.
  QString ComposarNomMontura(const QVariant& proveedor, const QVariant& marca, const QVariant& modelo,
                             const QVariant& puente, const QVariant& frente, const QVariant& color) const;
  QString ComposarNomLent(const QVariant& proveedor, const QVariant& modelo, const QVariant& derecho,
                          const QVariant& izquierdo, const QVariant& diametro, const QVariant& eje,
                          const QVariant& cilindro, const QVariant& esfera, const QVariant& adicion) const;
  QString ComposarNomLentilla(const QVariant& proveedor, const QVariant& modelo, const QVariant& derecho,
                              const QVariant& izquierdo, const QVariant& curvaBase, const QVariant& diametro,
                              const QVariant& eje, const QVariant& cilindro, const QVariant& esfera,
                              const QVariant& adicion) const;
  QString ComposarNomAudifon(const QVariant& proveedor, const QVariant& marca, const QVariant& modelo,
                             const QVariant& derecho, const QVariant& izquierdo, const QVariant& gananciaMaxima,
                             const QVariant& potenciaMaxima) const;
  QString ComposarNomAltres(const QVariant& proveedor, const QVariant& marca, const QVariant& modelo) const;

  QString ComposarDescripcioMontura(const QVariant& categoria, const QVariant& material) const;
  QString ComposarDescripcioLent(const QVariant& categoria, const QVariant& material, const QVariant& diametro,
                                 const QVariant& eje, const QVariant& cilindro, const QVariant& esfera,
                                 const QVariant& adicion) const;
  QString ComposarDescripcioLentilla(const QVariant& categoria, const QVariant& curvaBase, const QVariant& diametro,
                                     const QVariant& eje, const QVariant& cilindro, const QVariant& esfera,
                                     const QVariant& adicion) const;
  QString ComposarDescripcioAudifon(const QVariant& categoria) const;
  QString ComposarDescripcioAltres(const QVariant& categoria) const;
  QString ComposarDescripcioProducte(const QVariant& grupo, const QVariant& categoria, const QVariant& materialMontura,
                                     const QVariant& materialCristal, const QVariant& crisDiametro,
                                     const QVariant& crisEje, const QVariant& crisCilindro,
                                     const QVariant& crisEsfera, const QVariant& crisAdicion,
                                     const QVariant& lentCurvaBase, const QVariant& lentDiametro,
                                     const QVariant& lentEje, const QVariant& lentCilindro,
                                     const QVariant& lentEsfera, const QVariant& lentAdicion) const;

  TResultadoImportes CalcularImportsProducte(const std::optional<Money>& iva, std::optional<Money>& pvc,
                                             std::optional<Money>& pvp, std::optional<double>& margen) const;
  bool AplicarPreusMarca(qint64 marca, const std::optional<Money>& iva, Money& pvc, Money& pvp, int& margen) const;

  const TFuenteProductos& Fuente() const;

  // Barcode lookup (Productos_Rutinas_CodiBarres.cpp): asks for a code and units, finds the
  // product by key or maker's reference within the filters, lets the user pick when several
  // match. True with the key when a product was determined (key 0 otherwise); the units typed
  // come back in every case.
  bool BuscarProducteCodiBarres(const QVariant& optica, const QVariant& grupo, const QVariant& categoria,
                                const QVariant& proveedorStock, const QVariant& proveedorCompra,
                                const QVariant& marca, qint64& producto, int& unidades);
  bool LlegirProducteCodiBarres(const QVariant& optica, const QVariant& grupo, const QVariant& categoria,
                                const QVariant& proveedorStock, const QVariant& marca, qint64& producto,
                                int& unidades);
  // Opens cdsProducto on the products a code stands for, within the filters.
  void AbrirProductosCodigo(const TFiltrosCodiBarres& filtros, const QString& codigo);

  TClientDataSet* cdsProducto;
  TWzBuscarFitxa* buscarProducto;

 private:
  void CrearComponentesCodiBarres();
  const TFuenteProductos* fuente_;
  TFuenteDmData fuenteData_;
};

extern TdmProductos_Rutinas* dmProductos_Rutinas;

// Created by the program body right after the data module; lives as long as `owner`.
void CrearModuloProductosRutinas(QObject* owner);

// Whether the supplier of row `fila` of a supplier list (with PRV_MONT ... PRV_OTRO) serves the
// product group `grupo` (1..5): its group's flag is set, or it sets none of the five.
bool ProveedorSuministraGrupo(const TClientDataSet& proveedores, int fila, int grupo);
// The same for the list's current row.
bool ProveedorSuministraGrupo(const TClientDataSet& proveedores, int grupo);
