#pragma once
// The selection of the surcharge window, without widgets: which shop, group, category, customer
// type, supplier, brand and product are chosen (0 = all), and what each control offers given
// the others.
#include <QString>
#include <QtGlobal>
#include <optional>

struct TSeleccionRecargos {
  qint64 optica = 0;
  int grupo = 1;
  qint64 categoria = 0;
  qint64 tipoCliente = 0;
  qint64 proveedor = 0;
  qint64 marca = 0;
  qint64 producto = 0;

  // The supplier column that says whether a supplier serves a group ("PRV_MONT" for 1 ... "PRV_OTRO"
  // for 5); empty for any other group.
  static QString ColumnaSuministro(int grupo);

  // Another group: the category chosen belonged to the old one.
  void CambiarGrupo(int nuevoGrupo);

  // Categories offered: those of the chosen group that are not hidden.
  bool CategoriaOfrecida(qint64 grupoCategoria, bool oculta) const;
  // Suppliers offered: not hidden and serving the chosen group (`suministro`: the value of its
  // ColumnaSuministro column).
  bool ProveedorOfrecido(bool oculto, int suministro) const;
  // Why the brand search cannot open yet; nothing when it can.
  std::optional<QString> MotivoSinMarcas() const;
  // Brands offered: not hidden, of the chosen supplier and group and, with a category chosen, of
  // that category or of none (`categoriaMarca` 0).
  bool MarcaOfrecida(bool oculta, qint64 proveedorMarca, qint64 grupoMarca, qint64 categoriaMarca) const;

  // A product chosen: it brings its own group, category, supplier and brand.
  void ElegirProducto(qint64 id, int grupoProducto, qint64 categoriaProducto, qint64 proveedorProducto,
                      qint64 marcaProducto);
};
