#pragma once
// The main window as the base forms see it, without depending on it: the main window announces
// itself while it lives, and cards, lists and pickers become children of its MDI area.
class QMdiArea;
class QWidget;

// The main window and its MDI area; nullptr without a main window (tests, tools).
QWidget* VentanaPrincipal();
QMdiArea* AreaMDIPrincipal();
// Called by the main window when it is created (its MDI area) and when it goes (nullptr, nullptr).
void EstablecerVentanaPrincipal(QWidget* ventana, QMdiArea* area);

// First size and place of a card or list: the size its fields ask for (within the MDI area or
// the screen), centred, not Qt's default size in the top-left corner. `ventana` is the MDI
// child's widget or a window of its own.
void ColocarVentanaInicial(QWidget* ventana);
