/*
 * Gives the message routines their on-screen form and copies widgets into bitmaps. Caja picks the
 * QMessageBox for a message type and turns the button pressed into a Respuesta.
 * InstalarCajasMensaje hands Caja to the presenter, together with a lambda that runs a dialog's
 * exec; the constant g_instaladas makes that call during static initialization.
 */
#include "frame/forms/Rutines_Ventanas.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include "frame/data/Traduccion.h"

namespace {
// Null when no window of the program is active; the box then has no parent.
QWidget* VentanaActiva() { return QApplication::activeWindow(); }

QString TituloAplicacion() {
  const QString t = QApplication::applicationDisplayName();
  return t.isEmpty() ? QStringLiteral("Brivo Ópticas") : t;
}

// The three one-button kinds answer Si however they are closed. In Confirmar whatever is not Yes
// counts as No.
Respuesta Caja(TipoMensaje tipo, const QString& texto) {
  switch (tipo) {
    case TipoMensaje::Aviso: QMessageBox::warning(VentanaActiva(), TituloAplicacion(), texto); return Respuesta::Si;
    case TipoMensaje::Error: QMessageBox::critical(VentanaActiva(), TituloAplicacion(), texto); return Respuesta::Si;
    case TipoMensaje::Informacion: QMessageBox::information(VentanaActiva(), TituloAplicacion(), texto); return Respuesta::Si;
    case TipoMensaje::Confirmar: {
      QMessageBox caja(QMessageBox::Question, TituloAplicacion(), texto, QMessageBox::Yes | QMessageBox::No,
                       VentanaActiva());
      caja.button(QMessageBox::Yes)->setText(_("Sí"));
      caja.button(QMessageBox::No)->setText(_("No"));
      caja.setDefaultButton(QMessageBox::Yes);
      return caja.exec() == QMessageBox::Yes ? Respuesta::Si : Respuesta::No;
    }
    case TipoMensaje::ConfirmarCancelar: {
      QMessageBox caja(QMessageBox::Question, TituloAplicacion(), texto,
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, VentanaActiva());
      caja.button(QMessageBox::Yes)->setText(_("Sí"));
      caja.button(QMessageBox::No)->setText(_("No"));
      caja.button(QMessageBox::Cancel)->setText(_("Cancelar"));
      caja.setDefaultButton(QMessageBox::Yes);
      switch (caja.exec()) {
        case QMessageBox::Yes: return Respuesta::Si;
        case QMessageBox::No: return Respuesta::No;
        default: return Respuesta::Cancelar;
      }
    }
  }
  // Reached when tipo matches none of the cases above.
  return Respuesta::Cancelar;
}

// Loading the forms library is enough to have real boxes.
const bool g_instaladas = (InstalarCajasMensaje(), true);
}  // namespace

void InstalarCajasMensaje() {
  InstalarPresentadorMensajes({&Caja, [](QDialog* d) { return d->exec(); }});
}

// A null widget gives a null pixmap, so callers can test isNull().
QPixmap GraficoABitmap(QWidget* grafico) { return grafico ? grafico->grab() : QPixmap(); }
