#pragma once
// Pieces the supplier and the creditor cards build alike: their lists' columns and reads, the
// tool buttons and grids of their tabs, the month, year and invoice-state selectors, and the
// deletion of a contact or an address.
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>

class QComboBox;
class QLayout;
class QToolButton;
class QWidget;
class TClientDataSet;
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
// "(Todos)", then the years 1900 to `ultimo`: index i is the year 1899 + i.
QComboBox* SelectorAnyo(QWidget* padre, const char* nombre, int ultimo);
// "(Cualquier Estado)" (no key), then the invoice states of the data module with their keys.
QComboBox* SelectorEstadoFactura(QWidget* padre, const char* nombre);
// Keeps the invoices of the state `estado` (a key from the selector; null: every one).
void FiltrarPorEstado(TClientDataSet& facturas, const QVariant& estado);
// Deletes the current row of `lista` by its key column `clave` with `sqlBorrar` (one "?" for the
// key), after `pregunta`, then rereads the list. A user who may not modify is told so and
// nothing is deleted; a failure throws.
void EliminarFila(TClientDataSet& lista, bool puedeModificar, const QString& pregunta, const QString& sqlBorrar,
                  const char* clave, const QString& conexion);

}  // namespace ComprasPartes
