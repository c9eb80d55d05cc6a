#pragma once
// Whether a person could act on a widget: it is shown, on the page shown of every tab or stack
// it sits in, in a shown window, and enabled. Tests assert it before they click, type into or
// trigger a widget, so that a hidden or disabled control is never driven behind the user's back.
#include <QString>
#include <gtest/gtest.h>

class QAction;
class QWidget;

// True when `w` is reachable; otherwise false with the reason in `motivo` (when given).
bool Alcanzable(const QWidget* w, QString* motivo = nullptr);
// An action is reachable through a visible, enabled widget that shows it (a menu of a reachable
// button, a toolbar), and is itself visible and enabled.
bool Alcanzable(const QAction* a, QString* motivo = nullptr);

namespace alcanzable_detalle {
template <class T>
::testing::AssertionResult Comprobar(const char* expr, const T* w) {
  QString motivo;
  if (Alcanzable(w, &motivo)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << expr << " no está al alcance: " << motivo.toStdString();
}
}  // namespace alcanzable_detalle

#define ASSERT_ALCANZABLE(w) ASSERT_PRED_FORMAT1(alcanzable_detalle::Comprobar, (w))
#define EXPECT_ALCANZABLE(w) EXPECT_PRED_FORMAT1(alcanzable_detalle::Comprobar, (w))
