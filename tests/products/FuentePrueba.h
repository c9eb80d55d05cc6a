/*
 * Holds rows in nested maps, by lookup, then id, then column; Fila fills them and Buscar reads
 * them back.
 */
#pragma once
// A small in-memory stand-in for the data module's lookups.
#include "products/core/Productos_Nombres.h"

#include <map>

class TFuentePrueba : public TFuenteProductos {
 public:
  void Fila(const QString& lookup, qlonglong id, const QString& columna, const QVariant& valor) {
    filas_[lookup][id]["ID"] = id;
    filas_[lookup][id][columna] = valor;
  }
  // No value at all means a null id or an unknown lookup or row; a null QVariant means the row
  // exists but lacks that column.
  std::optional<QVariant> Buscar(const QString& lookup, const QVariant& id, const QString& columna) const override {
    auto l = filas_.find(lookup);
    if (l == filas_.end() || id.isNull()) return std::nullopt;
    auto f = l->second.find(id.toLongLong());
    if (f == l->second.end()) return std::nullopt;
    auto c = f->second.find(columna);
    return c == f->second.end() ? QVariant() : c->second;
  }
  int FormatoEsfCilEje() const override { return formato; }
  int formato = 1;

 private:
  std::map<QString, std::map<qlonglong, std::map<QString, QVariant>>> filas_;
};
