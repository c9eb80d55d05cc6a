#pragma once
// A window's control found by its object name, as a person finds a box by its label: tests
// reach a window's boxes, buttons, menus and data through it instead of the window's members,
// and type into a box as a person does.
// Controls of a dialog or window that the window owns are not its own and are not found.
#include <QAction>
#include <QApplication>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace control_detalle {
// Whether `o` sits on `ventana` itself, not inside another window it owns (its menus are its
// own: a menu is a window only while it pops up).
inline bool EnLaVentana(const QObject* o, const QObject* ventana) {
  for (const QObject* p = o->parent(); p && p != ventana; p = p->parent())
    if (p->isWidgetType() && static_cast<const QWidget*>(p)->isWindow() && !qobject_cast<const QMenu*>(p)) return false;
  return true;
}
}  // namespace control_detalle

// The one control of type T named `nombre` on `ventana`; null, failing the test, when there is
// none or more than one.
template <class T>
T* Control(const QObject* ventana, const char* nombre) {
  if (!ventana) {
    ADD_FAILURE() << "No hay ventana en la que buscar " << nombre;
    return nullptr;
  }
  QList<T*> propios;
  for (T* c : ventana->findChildren<T*>(QString::fromLatin1(nombre)))
    if (control_detalle::EnLaVentana(c, ventana)) propios << c;
  if (propios.size() != 1) {
    ADD_FAILURE() << (propios.isEmpty() ? "No hay ningún control " : "Hay más de un control ") << nombre << " en "
                  << ventana->metaObject()->className();
    return propios.value(0);
  }
  return propios.front();
}

// The entry of a menu that reads `texto`; null when it has none.
inline QAction* Entrada(const QMenu* menu, const QString& texto) {
  if (!menu) return nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == texto) return a;
  return nullptr;
}

// The box's text replaced by typing, as a person does (select all, type, Tab), in its window
// made active.
inline void Teclear(QWidget* w, const QString& texto) {
  QApplication::setActiveWindow(w->window());
  w->setFocus();
  QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(w, texto);
  QTest::keyClick(w, Qt::Key_Tab);
  QApplication::processEvents();
}
