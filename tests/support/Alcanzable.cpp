/*
 * Decides whether a widget or an action can be reached on screen, and puts an obstacle into words
 * when it cannot. The widget overload climbs from the widget through its parents. The action
 * overload goes from the action to the controls that show it and hands those to the widget
 * overload, calling itself to climb from a submenu to the menu that holds it. On success the
 * caller's text is left as it was.
 */
#include "tests/support/Alcanzable.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

namespace {
QString Nombre(const QObject* o) {
  const QString n = o->objectName();
  return n.isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : n;
}
}  // namespace

bool Alcanzable(const QWidget* w, QString* motivo) {
  auto no = [motivo](const QString& m) {
    if (motivo) *motivo = m;
    return false;
  };
  if (!w) return no(QStringLiteral("no existe"));
  if (!w->isEnabled()) return no(Nombre(w) + QStringLiteral(" está deshabilitado"));
  // The climb does not stop at a window, so a dialog whose owner is hidden counts as unreachable
  // too.
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    if (p->isHidden()) return no(Nombre(p) + QStringLiteral(" está oculto"));
    const QWidget* padre = p->parentWidget();
    // A page of a stack (and so of a tab widget) is reachable only while it is the one shown.
    if (auto* pila = qobject_cast<const QStackedWidget*>(padre))
      if (pila->currentWidget() != p) {
        const QWidget* tabs = pila->parentWidget();
        // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is named
        // instead of that inner stack.
        const QString donde = qobject_cast<const QTabWidget*>(tabs) ? Nombre(tabs) : Nombre(pila);
        return no(QStringLiteral("la página ") + Nombre(p) + QStringLiteral(" no es la mostrada en ") + donde);
      }
    if (p->isWindow() && !p->isVisible()) return no(QStringLiteral("la ventana ") + Nombre(p) + QStringLiteral(" no se muestra"));
  }
  if (!w->isVisible()) return no(Nombre(w) + QStringLiteral(" no se ve"));
  return true;
}

bool Alcanzable(const QAction* a, QString* motivo) {
  auto no = [motivo](const QString& m) {
    if (motivo) *motivo = m;
    return false;
  };
  if (!a) return no(QStringLiteral("la acción no existe"));
  if (!a->isVisible()) return no(QStringLiteral("la acción ") + Nombre(a) + QStringLiteral(" está oculta"));
  if (!a->isEnabled()) return no(QStringLiteral("la acción ") + Nombre(a) + QStringLiteral(" está deshabilitada"));
  // Each candidate that fails overwrites this text, so the reason reported is that of the last one
  // tried.
  QString ultimo = QStringLiteral("ningún control muestra la acción ") + Nombre(a);
  for (const QObject* o : a->associatedObjects()) {
    // A QMenu is also a QWidget, and a closed one is hidden, so menus must be caught before the
    // general widget branch.
    if (auto* menu = qobject_cast<const QMenu*>(o)) {
      // A menu is reached through a reachable button that opens it, or as a submenu.
      for (QWidget* w : QApplication::allWidgets())
        if (auto* b = qobject_cast<QToolButton*>(w); b && b->menu() == menu && Alcanzable(b, &ultimo)) return true;
      for (const QObject* m : menu->menuAction()->associatedObjects())
        if (qobject_cast<const QMenu*>(m) && Alcanzable(menu->menuAction(), &ultimo)) return true;
    } else if (auto* w = qobject_cast<const QWidget*>(o)) {
      if (Alcanzable(w, &ultimo)) return true;
    }
  }
  return no(ultimo);
}
