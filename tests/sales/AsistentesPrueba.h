#pragma once
// What the glasses and contact-lens assistants' database tests share: the people of their
// examinations, the start of the program's windows, the clean-up after each test, and the
// optician's gestures on a sale and its assistant.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QTest>

#include "customers/Ventanas_Clientes.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Gestion.h"
#include "products/Productos_Rutinas.h"
#include "products/Ventanas_Productos.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "tests/support/Control.h"
#include "tests/support/SesionPrueba.h"

namespace AsistentesPrueba {

inline constexpr qint64 kEmpleado = 9001;

// The customer "Marta <apellidos>" of the shop.
inline void Cliente(TBaseDatosPrueba& bd, qint64 optica, qint64 id, const char* apellidos) {
  bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_FECHA_ACT) "
              "VALUES (?, ?, 'Marta', ?, CURRENT_DATE)",
              {id, optica, apellidos});
}

// The employee who sells and the prescriber 7 the examinations name.
inline void Personal(TBaseDatosPrueba& bd, qint64 optica) {
  bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Pau', 'Prueba', 0)",
              {kEmpleado, optica});
  bd.Ejecutar("INSERT INTO AX_OFTALMOLOGOS (OFT_ID, OFT_NOMBRE) VALUES (7, 'Dra. Vidal')");
}

// The data module started and the sale's, products' and customers' windows registered, the
// employee logged in with level 5.
inline ::testing::AssertionResult Iniciar(TSesionPrueba& s) {
  if (!s.Iniciar()) return ::testing::AssertionFailure() << "the session did not start";
  AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  IdEmpleado = kEmpleado;
  NivelSeguridad = 5;
  RegistrarVentanasVentas();
  RegistrarVentanasProductos();
  RegistrarVentanasClientes();
  CrearModuloProductosRutinas(nullptr);
  return ::testing::AssertionSuccess();
}

// Every window the test left open closes without questions, and the registries are emptied.
inline void Cerrar() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* b = dynamic_cast<TfrmBuscarFitxa*>(w)) b->Tancar();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* g = qobject_cast<TfrmGestion*>(w)) g->close();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  VaciarAperturas();
  ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };
  IdEmpleado = 0;
}

// The visible top-level window of class T, once the pending events ran.
template <class T>
T* Abierta() {
  QApplication::processEvents();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
  return nullptr;
}

// A sale of `tipo` (1 glasses, 2 contact lenses) of the customer, with its assistant open.
inline TfrmVentas* Venta(int tipo, const QVariant& cliente) {
  TfrmVentas* v = TfrmVentas::CreateVenta(nullptr, tipo, cliente, {}, nullptr, -1, -1);
  QApplication::processEvents();
  return v;
}

inline void Poner(TClientDataSet* ds, const char* c, const QVariant& v) {
  if (ds->State() == TDataSetState::dsBrowse) ds->Edit();
  ds->FieldByName(c)->SetValue(v);
}
inline QString Texto(TClientDataSet* ds, const char* c) { return ds->FieldByName(c)->AsString(); }
inline Money Dinero(TClientDataSet* ds, const char* c) { return ds->FieldByName(c)->AsMoney(); }

}  // namespace AsistentesPrueba
