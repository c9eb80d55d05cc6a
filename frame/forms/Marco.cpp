#include "frame/forms/Marco.h"

#include <QMdiArea>
#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget> g_ventana;
QPointer<QMdiArea> g_area;
}  // namespace

QWidget* VentanaPrincipal() { return g_ventana; }
QMdiArea* AreaMDIPrincipal() { return g_area; }

void EstablecerVentanaPrincipal(QWidget* ventana, QMdiArea* area) {
  g_ventana = ventana;
  g_area = area;
}
