/*
 * Decides what each choice allows next, as plain tests over the chosen keys, with 0 for no choice.
 * The form calls them for each row when it fills or filters a list, and updates the keys through
 * CambiarGrupo and ElegirProducto.
 */
#include "products/Recargos_Seleccion.h"

#include "frame/data/Traduccion.h"

QString TSeleccionRecargos::ColumnaSuministro(int grupo) {
  static const char* const kColumnas[] = {"PRV_MONT", "PRV_CRIS", "PRV_LENT", "PRV_AUDI", "PRV_OTRO"};
  if (grupo < 1 || grupo > 5) return {};
  return QString::fromLatin1(kColumnas[grupo - 1]);
}

void TSeleccionRecargos::CambiarGrupo(int nuevoGrupo) {
  grupo = nuevoGrupo;
  categoria = 0;
}

bool TSeleccionRecargos::CategoriaOfrecida(qint64 grupoCategoria, bool oculta) const {
  return !oculta && grupoCategoria == grupo;
}

bool TSeleccionRecargos::ProveedorOfrecido(bool oculto, int suministro) const {
  // A group outside 1 to 5 has no column and so gets no supplier, whatever suministro holds.
  return !oculto && !ColumnaSuministro(grupo).isEmpty() && suministro > 0;
}

std::optional<QString> TSeleccionRecargos::MotivoSinMarcas() const {
  if (proveedor == 0) return _("Debe indicar primero el Proveedor");
  return std::nullopt;
}

bool TSeleccionRecargos::MarcaOfrecida(bool oculta, qint64 proveedorMarca, qint64 grupoMarca,
                                       qint64 categoriaMarca) const {
  if (oculta || proveedor == 0 || proveedorMarca != proveedor || grupoMarca != grupo) return false;
  // With category 12 chosen, brands of category 12 or 0 pass and one of category 7 does not.
  return categoria == 0 || categoriaMarca == 0 || categoriaMarca == categoria;
}

void TSeleccionRecargos::ElegirProducto(qint64 id, int grupoProducto, qint64 categoriaProducto,
                                        qint64 proveedorProducto, qint64 marcaProducto) {
  producto = id;
  grupo = grupoProducto;
  categoria = categoriaProducto;
  proveedor = proveedorProducto;
  marca = marcaProducto;
}
