/*
 * Keeps the main window and its MDI area for other forms, and gives a new window its first size
 * and position.
 */
#include "frame/forms/Marco.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {
// QPointer turns null when the window is destroyed, so the getters never return a dangling
// pointer.
QPointer<QWidget> g_ventana;
QPointer<QMdiArea> g_area;
}  // namespace

QWidget* VentanaPrincipal() { return g_ventana; }
QMdiArea* AreaMDIPrincipal() { return g_area; }

void EstablecerVentanaPrincipal(QWidget* ventana, QMdiArea* area) {
  g_ventana = ventana;
  g_area = area;
}

void ColocarVentanaInicial(QWidget* ventana) {
  if (!ventana) return;
  auto* sub = qobject_cast<QMdiSubWindow*>(ventana->parentWidget());
  // Inside the MDI area the subwindow, frame included, is what gets sized and moved.
  QWidget* marco = sub ? static_cast<QWidget*>(sub) : ventana;
  QRect disponible;
  if (sub && sub->mdiArea()) {
    disponible = sub->mdiArea()->viewport()->rect();
  } else if (QScreen* pantalla = ventana->screen() ? ventana->screen() : QGuiApplication::primaryScreen()) {
    disponible = pantalla->availableGeometry();
  }
  QSize tamano = marco->sizeHint().expandedTo(marco->minimumSizeHint());
  // A 1200x700 hint in a 1000x800 area becomes 1000x700, placed at (0, 50).
  if (disponible.isValid() && !disponible.isEmpty()) tamano = tamano.boundedTo(disponible.size());
  marco->resize(tamano);
  if (disponible.isValid() && !disponible.isEmpty()) {
    QRect r(QPoint(), tamano);
    r.moveCenter(disponible.center());
    marco->move(r.topLeft());
  }
}
