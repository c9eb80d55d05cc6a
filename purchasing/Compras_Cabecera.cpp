/*
 * Builds the header that orders and delivery notes have in common and gives back its widgets in a
 * TCabeceraCompra. The column prefix makes one piece of code serve both documents, and the
 * template in the header copies the same pointers into the card's members. The remaining functions
 * are small helpers for the card: a button, the supplier filter and the check for missing data.
 */
#include "purchasing/Compras_Cabecera.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/WzControles.h"

TCabeceraCompra CrearCabeceraCompra(QWidget* cuerpo, TDataSource* ds, const QString& prefijo,
                                    const QString& tituloNumero, TClientDataSet* grupos, QObject* filtro) {
  TCabeceraCompra c;
  // The grid has no parent yet: the caller has to put c.rejilla into a layout of cuerpo, or the
  // controls are not arranged.
  auto* cab = new QGridLayout;
  c.rejilla = cab;
  // Joins prefix and suffix: "PED" with "_ID" gives PED_ID, and "ALB" gives ALB_ID.
  auto columna = [&](const char* sufijo) { return prefijo + QString::fromLatin1(sufijo); };
  auto etiqueta = [&](const QString& t, int f, int col) { cab->addWidget(new QLabel(t, cuerpo), f, col); };
  auto edit = [&](const char* nombre, const QString& campo) {
    return CrearControl<TWzEditAvancat>(cuerpo, nombre, ds, campo);
  };
  etiqueta(_("Código"), 0, 0);
  c.txtID = edit("txtID", columna("_ID"));
  c.txtID->setReadOnly(true);
  cab->addWidget(c.txtID, 0, 1);
  etiqueta(_("Fecha"), 0, 2);
  c.datFecha = CrearControl<TWzDataAvancat>(cuerpo, "datFecha", ds, columna("_FECHA"));
  cab->addWidget(c.datFecha, 0, 3);
  etiqueta(_("Proveedor"), 1, 0);
  c.txtProveedor_Codigo = edit("txtProveedor_Codigo", columna("_PRV_ID"));
  cab->addWidget(c.txtProveedor_Codigo, 1, 1);
  // Bound to the lookup "Proveedor", which carries no prefix, so the dataset of both documents
  // must have a field of exactly that name. It shows the name for the code beside it and cannot be
  // typed into.
  c.txtProveedor = edit("txtProveedor", QStringLiteral("Proveedor"));
  c.txtProveedor->setReadOnly(true);
  cab->addWidget(c.txtProveedor, 1, 2, 1, 2);
  etiqueta(_("Tipo de Productos"), 2, 0);
  c.cmbProductos = new TWzLookupComboAvancat(cuerpo);
  c.cmbProductos->setObjectName(QStringLiteral("cmbProductos"));
  c.cmbProductos->SetLista(grupos, QStringLiteral("ID"), QStringLiteral("PRG_GRUPO"));
  c.cmbProductos->SetDataSource(ds, columna("_PRG_ID"));
  cab->addWidget(c.cmbProductos, 2, 1, 1, 3);
  etiqueta(_("Responsable"), 3, 0);
  c.cmbEmpleado = new TWzLookupComboAvancat(cuerpo);
  c.cmbEmpleado->setObjectName(QStringLiteral("cmbEmpleado"));
  // Without the employees dataset the combo is still created and bound, but has no list to choose
  // from.
  if (dmData && dmData->cdsEmpleados)
    c.cmbEmpleado->SetLista(dmData->cdsEmpleados, QStringLiteral("ID"), QStringLiteral("EPL_NOMBRE_COMPLETO"));
  c.cmbEmpleado->SetDataSource(ds, columna("_EPL_ID"));
  cab->addWidget(c.cmbEmpleado, 3, 1, 1, 3);
  etiqueta(_("Concepto"), 4, 0);
  c.txtConcepto = edit("txtConcepto", columna("_CONCEPTO"));
  cab->addWidget(c.txtConcepto, 4, 1, 1, 3);
  etiqueta(tituloNumero, 5, 0);
  c.txtNumero = edit("txtNumero", columna("_NUMERO"));
  cab->addWidget(c.txtNumero, 5, 1, 1, 3);
  c.txtProveedor_Codigo->installEventFilter(filtro);
  c.txtProveedor->installEventFilter(filtro);
  return c;
}

QToolButton* BotonCompra(QWidget* cuerpo, QHBoxLayout* fila, const char* nombre, const QString& texto) {
  auto* b = new QToolButton(cuerpo);
  b->setObjectName(QString::fromLatin1(nombre));
  b->setText(texto);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  fila->addWidget(b);
  return b;
}

void FiltrarProveedoresCompra(TClientDataSet* proveedores, qint64 proveedor) {
  if (!proveedores->Active()) return;
  // The filter is taken off before its text changes and put on again after. For supplier 12 it
  // reads "PRV_OCULTO = 0 or ID = 12"; with 0, for a document without supplier, the second part
  // adds nothing unless a supplier has key 0.
  proveedores->SetFiltered(false);
  proveedores->SetFilter(QStringLiteral("PRV_OCULTO = 0 or ID = %1").arg(proveedor));
  proveedores->SetFiltered(true);
}

bool HayProveedorYGrupoCompra(qint64 proveedor, qint64 grupo) {
  // Stops at the first thing missing, so the user gets one warning at a time, the supplier's
  // first.
  if (proveedor == 0) {
    MostrarAviso(_("Introduzca el Proveedor"));
    return false;
  }
  if (grupo == 0) {
    MostrarAviso(_("Introduzca el Tipo de Productos"));
    return false;
  }
  return true;
}
