// The sales document's entry points to its line editors.
#include "frame/forms/Grid.h"
#include "sales/Ventas.h"
#include "sales/Ventas_Linea.h"

// The group decides first: asistente is read only when grupo falls outside 1 to 5, and a pair that
// matches neither opens nothing.
void TfrmVentas::AnadirNuevoProducto(int grupo, int asistente) {
  if (grupo >= 1 && grupo <= 5) {
    TfrmVentas_Prod::NuevaLinea(this, grupo);
  } else if (asistente == 1) {
    AbrirAsistenteGafas(-1);
  } else if (asistente == 2) {
    AbrirAsistenteLentillas(-1);
  }
}

void TfrmVentas::btnProd_EditarClick() {
  if (!cdsProductos->Active() || cdsProductos->IsEmpty()) return;
  TfrmVentas_Prod::EditarLinea(this);
}
