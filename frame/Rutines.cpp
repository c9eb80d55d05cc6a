#include "frame/Rutines.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

#include "frame/Traduccion.h"

namespace {
TRespondedor* g_respondedor = nullptr;

QWidget* VentanaActiva() { return QApplication::activeWindow(); }

QString TituloAplicacion() {
  const QString t = QApplication::applicationDisplayName();
  return t.isEmpty() ? QStringLiteral("Brivo Ópticas") : t;
}
}  // namespace

void InstalarRespondedor(TRespondedor* respondedor) { g_respondedor = respondedor; }
TRespondedor* RespondedorActual() { return g_respondedor; }

void MostrarAviso(const QString& texto) {
  if (g_respondedor) { g_respondedor->Responder(TipoMensaje::Aviso, texto); return; }
  QMessageBox::warning(VentanaActiva(), TituloAplicacion(), texto);
}

void MostrarError(const QString& texto) {
  if (g_respondedor) { g_respondedor->Responder(TipoMensaje::Error, texto); return; }
  QMessageBox::critical(VentanaActiva(), TituloAplicacion(), texto);
}

bool Confirmar(const QString& texto) {
  if (g_respondedor) return g_respondedor->Responder(TipoMensaje::Confirmar, texto) == Respuesta::Si;
  QMessageBox caja(QMessageBox::Question, TituloAplicacion(), texto, QMessageBox::Yes | QMessageBox::No,
                   VentanaActiva());
  caja.setButtonText(QMessageBox::Yes, _("Sí"));
  caja.setButtonText(QMessageBox::No, _("No"));
  caja.setDefaultButton(QMessageBox::Yes);
  return caja.exec() == QMessageBox::Yes;
}

Respuesta ConfirmarCancelar(const QString& texto) {
  if (g_respondedor) return g_respondedor->Responder(TipoMensaje::ConfirmarCancelar, texto);
  QMessageBox caja(QMessageBox::Question, TituloAplicacion(), texto,
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, VentanaActiva());
  caja.setButtonText(QMessageBox::Yes, _("Sí"));
  caja.setButtonText(QMessageBox::No, _("No"));
  caja.setButtonText(QMessageBox::Cancel, _("Cancelar"));
  caja.setDefaultButton(QMessageBox::Yes);
  switch (caja.exec()) {
    case QMessageBox::Yes: return Respuesta::Si;
    case QMessageBox::No: return Respuesta::No;
    default: return Respuesta::Cancelar;
  }
}

int EjecutarModal(QDialog* dialogo) {
  if (g_respondedor) return g_respondedor->Dialogo(dialogo);
  return dialogo->exec();
}

QString SaltosLinea(const QStringList& frases) { return frases.join(QLatin1Char('\n')); }
