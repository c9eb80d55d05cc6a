/*
 * Lays out the toolbar over the body for record windows, prints a window as a picture of itself
 * and decides whether an Esc belongs to the focused control. CrearBarraFicha creates the widgets
 * as children of the window and returns plain pointers to them, so the window owns them and the
 * returned struct can be copied or dropped freely. No click is connected here; that is left to the
 * templates in the header.
 */
#include "frame/forms/BarraFicha.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>
#include <QVBoxLayout>

#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

// Needs `barra` set, since it is both parent and source of the icon style. The button is not
// placed in `fila`: whoever asks for one adds it.
QToolButton* TBarraFicha::Boton(const char* nombre, const QString& hint, int icono) const {
  auto* b = new QToolButton(barra);
  b->setObjectName(QString::fromLatin1(nombre));
  b->setToolTip(hint);
  b->setIcon(barra->style()->standardIcon(QStyle::StandardPixmap(icono)));
  b->setAutoRaise(true);
  return b;
}

TBarraFicha CrearBarraFicha(QWidget* ventana, const QString& hintNou, const QString& hintGuardar,
                            const QString& hintBorrar) {
  TBarraFicha t;
  // Installs itself as the window's layout, so the window must not have one yet.
  auto* raiz = new QVBoxLayout(ventana);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->setSpacing(0);
  t.barra = new QFrame(ventana);
  t.barra->setObjectName(QStringLiteral("ToolBar1"));
  t.barra->setFrameShape(QFrame::StyledPanel);
  t.fila = new QHBoxLayout(t.barra);
  t.fila->setContentsMargins(2, 2, 2, 2);
  t.fila->setSpacing(1);
  t.btnSortir = t.Boton("btnSortir", _("Salir"), QStyle::SP_DialogCloseButton);
  t.btnNou = t.Boton("btnNou", hintNou, QStyle::SP_FileIcon);
  t.btnGuardar = t.Boton("btnGuardar", hintGuardar, QStyle::SP_DialogSaveButton);
  t.btnBorrar = t.Boton("btnBorrar", hintBorrar, QStyle::SP_TrashIcon);
  t.btnPrimer = t.Boton("btnPrimer", _("Primero"), QStyle::SP_MediaSkipBackward);
  t.btnAnterior = t.Boton("btnAnterior", _("Anterior"), QStyle::SP_MediaSeekBackward);
  t.btnSeguent = t.Boton("btnSeguent", _("Siguiente"), QStyle::SP_MediaSeekForward);
  t.btnUltim = t.Boton("btnUltim", _("Último"), QStyle::SP_MediaSkipForward);
  t.btnImprimir = t.Boton("btnImprimir", _("Imprimir"), QStyle::SP_FileDialogDetailedView);
  for (QToolButton* b : {t.btnSortir, t.btnNou, t.btnGuardar, t.btnBorrar, t.btnPrimer, t.btnAnterior, t.btnSeguent,
                         t.btnUltim, t.btnImprimir})
    t.fila->addWidget(b);
  // Hidden after it was added, so it keeps the last of the nine places if a window shows it.
  t.btnImprimir->hide();
  raiz->addWidget(t.barra);
  t.cuerpo = new QWidget(ventana);
  t.cuerpo->setObjectName(QStringLiteral("Cuerpo"));
  // Stretch 1 against the toolbar's 0 gives the body all the spare height.
  raiz->addWidget(t.cuerpo, 1);
  return t;
}

void ImprimirVentana(QWidget* ventana) {
  QPrinter impresora;
  QPrintDialog dialogo(&impresora, ventana);
  if (EjecutarModal(&dialogo) != QDialog::Accepted) return;
  const QPixmap imagen = ventana->grab();
  QPainter p(&impresora);
  const QRect area = p.viewport();
  // Keeps the proportions from the top left corner: an 800x600 window on a 4000x6000 page area is
  // drawn at 4000x3000.
  p.drawPixmap(QRect(area.topLeft(), imagen.size().scaled(area.size(), Qt::KeepAspectRatio)), imagen);
}

bool EscapeDelControl(QWidget* foco) {
  auto* edit = qobject_cast<QLineEdit*>(foco);
  // A combo box typed into is a text edit too; its open list takes Esc for itself.
  if (auto* combo = qobject_cast<QComboBox*>(foco)) {
    if (combo->view() && combo->view()->isVisible()) return true;
    // Null for a combo box that cannot be typed into, which then does not hold Esc.
    edit = combo->lineEdit();
  }
  // isModified is set by typing and cleared by setText, so text loaded by the program does not
  // keep Esc. A null `foco` fails the casts and gives false.
  return (edit && edit->isModified()) || qobject_cast<QAbstractItemView*>(foco);
}
