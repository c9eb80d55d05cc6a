#pragma once
// What the record card (TfrmFicha) and the line editor (TfrmFichaDetalle) share: the toolbar
// of exit, new, save, delete, the four moves and print over the window's body, its clicks, the
// print of the window as shown, and the Esc that belongs to the control being typed in.
#include <QString>
#include <QToolButton>

class QFrame;
class QHBoxLayout;
class QWidget;

struct TBarraFicha {
  QFrame* barra = nullptr;
  QHBoxLayout* fila = nullptr;  // the caller adds its own buttons, the stretch and panels
  QWidget* cuerpo = nullptr;
  QToolButton *btnSortir = nullptr, *btnNou = nullptr, *btnGuardar = nullptr, *btnBorrar = nullptr,
              *btnPrimer = nullptr, *btnAnterior = nullptr, *btnSeguent = nullptr, *btnUltim = nullptr,
              *btnImprimir = nullptr;
  // One more autoraised button with its hint and a standard icon (QStyle::StandardPixmap).
  QToolButton* Boton(const char* nombre, const QString& hint, int icono) const;
};

// Lays `ventana` out as the toolbar over the body and fills the toolbar's row with its nine
// buttons in order; print starts hidden. The hints of new, save and delete are the caller's
// (a record card names its keys F2-F4 in them).
TBarraFicha CrearBarraFicha(QWidget* ventana, const QString& hintNou, const QString& hintGuardar,
                            const QString& hintBorrar);

// Each of the nine buttons runs the window's handler of the same name.
template <class T>
void ConectarBarraFicha(T* f) {
  QObject::connect(f->btnSortir, &QToolButton::clicked, f, [f] { f->btnSortirClick(); });
  QObject::connect(f->btnNou, &QToolButton::clicked, f, [f] { f->btnNouClick(); });
  QObject::connect(f->btnGuardar, &QToolButton::clicked, f, [f] { f->btnGuardarClick(); });
  QObject::connect(f->btnBorrar, &QToolButton::clicked, f, [f] { f->btnBorrarClick(); });
  QObject::connect(f->btnPrimer, &QToolButton::clicked, f, [f] { f->btnPrimerClick(); });
  QObject::connect(f->btnAnterior, &QToolButton::clicked, f, [f] { f->btnAnteriorClick(); });
  QObject::connect(f->btnSeguent, &QToolButton::clicked, f, [f] { f->btnSeguentClick(); });
  QObject::connect(f->btnUltim, &QToolButton::clicked, f, [f] { f->btnUltimClick(); });
  QObject::connect(f->btnImprimir, &QToolButton::clicked, f, [f] { f->btnImprimirClick(); });
}

// The print dialog, then the window as it is shown, scaled to the page.
void ImprimirVentana(QWidget* ventana);

// Whether Esc stays with the focused control (an edit or combo box holding typed text, an open
// list, a grid) instead of closing the window.
bool EscapeDelControl(QWidget* foco);

// CrearBarraFicha on the window, its toolbar and buttons in the window's members of the same
// names, each connected to its handler.
template <class T>
TBarraFicha CrearBarraFichaDe(T* f, const QString& hintNou, const QString& hintGuardar, const QString& hintBorrar) {
  const TBarraFicha b = CrearBarraFicha(f, hintNou, hintGuardar, hintBorrar);
  f->ToolBar1 = b.barra;
  f->btnSortir = b.btnSortir;
  f->btnNou = b.btnNou;
  f->btnGuardar = b.btnGuardar;
  f->btnBorrar = b.btnBorrar;
  f->btnPrimer = b.btnPrimer;
  f->btnAnterior = b.btnAnterior;
  f->btnSeguent = b.btnSeguent;
  f->btnUltim = b.btnUltim;
  f->btnImprimir = b.btnImprimir;
  ConectarBarraFicha(f);
  return b;
}
