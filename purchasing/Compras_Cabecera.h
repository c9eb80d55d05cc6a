#pragma once
// What the purchase order and the purchase delivery note share: the header block over the
// columns of one prefix (PED, ALB), the rows of tool buttons under it, the supplier filter and
// the check that a supplier and a group are chosen.
#include <QString>
#include <QToolButton>
#include <exception>

#include "frame/data/Rutines.h"

class QGridLayout;
class QHBoxLayout;
class QObject;
class QWidget;
class TClientDataSet;
class TDataSource;
class TWzDataAvancat;
class TWzEditAvancat;
class TWzLookupComboAvancat;

struct TCabeceraCompra {
  QGridLayout* rejilla = nullptr;
  TWzEditAvancat *txtID = nullptr, *txtProveedor_Codigo = nullptr, *txtProveedor = nullptr, *txtConcepto = nullptr,
                 *txtNumero = nullptr;
  TWzDataAvancat* datFecha = nullptr;
  TWzLookupComboAvancat *cmbProductos = nullptr, *cmbEmpleado = nullptr;
};

// Rows 0-5, columns 0-3 of a new grid in `cuerpo`: code, date, supplier (code and the lookup
// "Proveedor"), product group (from `grupos`), responsible, concept and number, bound to
// <prefijo>_ID, _FECHA, _PRV_ID, _PRG_ID, _EPL_ID, _CONCEPTO and _NUMERO. Column 4 is the
// caller's. `filtro` watches both supplier edits (the double click and leaving the code search).
TCabeceraCompra CrearCabeceraCompra(QWidget* cuerpo, TDataSource* ds, const QString& prefijo,
                                    const QString& tituloNumero, TClientDataSet* grupos, QObject* filtro);

// The same in the card's body over its dsDatos, into the card's members of the same names; the
// card filters the supplier edits' events.
template <class T>
TCabeceraCompra CrearCabeceraCompra(T* ficha, const QString& prefijo, const QString& tituloNumero,
                                    TClientDataSet* grupos) {
  const TCabeceraCompra c =
      CrearCabeceraCompra(ficha->Cuerpo(), ficha->dsDatos, prefijo, tituloNumero, grupos, ficha);
  ficha->txtID = c.txtID;
  ficha->datFecha = c.datFecha;
  ficha->txtProveedor_Codigo = c.txtProveedor_Codigo;
  ficha->txtProveedor = c.txtProveedor;
  ficha->cmbProductos = c.cmbProductos;
  ficha->cmbEmpleado = c.cmbEmpleado;
  ficha->txtConcepto = c.txtConcepto;
  ficha->txtNumero = c.txtNumero;
  return c;
}

// A text-only tool button at the end of `fila`.
QToolButton* BotonCompra(QWidget* cuerpo, QHBoxLayout* fila, const char* nombre, const QString& texto);

// The button's click runs `accion` on the card; what it throws is shown there, so nothing
// leaves the event loop.
template <class T>
void ConectarBotonCompra(T* ficha, QToolButton* b, void (T::*accion)()) {
  QObject::connect(b, &QToolButton::clicked, ficha, [ficha, accion] {
    try {
      (ficha->*accion)();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  });
}

// The suppliers not hidden, and the document's own even when it is.
void FiltrarProveedoresCompra(TClientDataSet* proveedores, qint64 proveedor);

// False, with the warning, while the supplier or the product group is missing.
bool HayProveedorYGrupoCompra(qint64 proveedor, qint64 grupo);
