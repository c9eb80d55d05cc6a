#pragma once
// What tests of the sales card do as a person does on it, through its reachable controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>

#include "report/Preview.h"
#include "sales/Ventas.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Control.h"

// "Imprimir > Factura" on the card: it saves the sale (asking), invoices it when it has no
// invoice yet (asking) and previews the invoice; the preview is closed here. The answers to
// the questions are the caller's (Respondedor).
inline void FacturarEnLaVenta(TfrmVentas* venta) {
  QAction* factura = Entrada(Control<QMenu>(venta, "mnuImprimir"), "Factura");
  ASSERT_ALCANZABLE(factura);
  factura->trigger();
  for (QWidget* w : QApplication::allWidgets())
    if (auto* p = qobject_cast<TfrxPreview*>(w)) {
      p->close();
      p->deleteLater();
    }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
