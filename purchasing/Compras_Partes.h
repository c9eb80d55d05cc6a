#pragma once
// Pieces the purchasing windows build alike: their lists' columns and reads, text-only tool
// buttons; and for the supplier and the creditor cards the grids of their tabs, the month, year
// and invoice-state selectors, and the deletion of a contact or an address.
#include <QString>
#include <functional>
#include <QVariant>
#include <initializer_list>
#include <utility>

class QComboBox;
class QLayout;
class QToolButton;
class QWidget;
class TClientDataSet;
class TfrmFicha;
class TGridDatos;

namespace ComprasPartes {

// Captions of the shown columns; every other column is hidden.
void Columnas(TClientDataSet* ds, std::initializer_list<std::pair<const char*, const char*>> mostradas);
// Reads `ds` again with these parameters.
void Reabrir(TClientDataSet* ds, std::initializer_list<std::pair<const char*, QVariant>> params);
// A text-only tool button added to `l`.
QToolButton* Boton(QWidget* padre, QLayout* l, const char* nombre, const QString& texto);
TGridDatos* Rejilla(QWidget* padre, const char* nombre);
// "(Todos)", then the months: index 1 to 12 is the month.
QComboBox* SelectorMes(QWidget* padre, const char* nombre);
// "(Todos)", then the years 1900 to 2100: index i is the year 1899 + i.
QComboBox* SelectorAnyo(QWidget* padre, const char* nombre);
// The month and the year a selector's index stands for: 0 "(Todos)" is -1.
int MesSelector(int indice);
int AnyoSelector(int indice);
// The index of the year in a year selector.
int IndiceAnyo(int anyo);
// "(Cualquier Estado)" (no key), then the invoice states of the data module with their keys.
QComboBox* SelectorEstadoFactura(QWidget* padre, const char* nombre);
// Keeps the invoices of the state `estado` (a key from the selector; null: every one).
void FiltrarPorEstado(TClientDataSet& facturas, const QVariant& estado);
// A tab of documents by month and year: "Mes", "Año" (and "Estado" when `estado` names its combo),
// the edit button, the grid below. A change of month or year calls `cargar` unless `*cargando`
// holds; a change of state calls `filtrar`; the button and a row's activation call `editar`.
// What they throw is shown.
struct TNombresPeriodo {
  const char *mes, *anyo, *estado, *boton, *grid;
  QString textoBoton;
};
struct TPestanaPeriodo {
  QComboBox *mes = nullptr, *anyo = nullptr, *estado = nullptr;
  QToolButton* editar = nullptr;
  TGridDatos* grid = nullptr;
};
TPestanaPeriodo CrearPestanaPeriodo(QWidget* pagina, const TNombresPeriodo& n, const bool* cargando,
                                    std::function<void()> cargar, std::function<void()> filtrar,
                                    std::function<void()> editar);
// Deletes the current row of `lista` by its key column `clave` with `sqlBorrar` (one "?" for the
// key), after `pregunta`, then rereads the list. A user who may not modify is told so and
// nothing is deleted; a failure throws.
void EliminarFila(TClientDataSet& lista, bool puedeModificar, const QString& pregunta, const QString& sqlBorrar,
                  const char* clave, const QString& conexion);
// A supplier's or creditor's contacts and addresses (parameter :PRV), and the deletion of the
// current one of either list after the question.
extern const char* const kSqlContactos;
extern const char* const kSqlDirecciones;
void EliminarContacto(TClientDataSet& contactos, bool puedeModificar, const QString& conexion);
void EliminarDireccion(TClientDataSet& direcciones, bool puedeModificar, const QString& conexion);
// The contact and the address cards over a new row of the party `proveedor` or the current row
// of the list, which is read again after each save (then `despues` runs, when given).
void NuevoContacto(QWidget* ficha, TClientDataSet* contactos, qint64 proveedor);
void EditarContacto(QWidget* ficha, TClientDataSet* contactos);
void NuevaDireccion(QWidget* ficha, TClientDataSet* direcciones, qint64 proveedor, std::function<void()> despues = {});
void EditarDireccion(QWidget* ficha, TClientDataSet* direcciones, std::function<void()> despues = {});
// A card still being created is saved first (its contacts and addresses hang on its key); false
// when it stays unsaved.
bool GuardarSiNueva(TfrmFicha& ficha);

}  // namespace ComprasPartes
