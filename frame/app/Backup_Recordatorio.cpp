/*
 * Runs a fixed-size dialog with two ways out and hands the choice back as a bool. It does not make
 * the backup: accepting only makes MostrarRecordatorioCopia return true, and the caller has to act
 * on it. The memo starts with the built-in text, which a readable file in the given folder then
 * replaces.
 */
#include "frame/app/Backup_Recordatorio.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Marco.h"
#include "platform/Procesos.h"
#include "rtf/Rtf.h"

namespace {

QString TextoIncorporado() {
  return SaltosLinea({_("Le recomendamos que realice copias de seguridad de sus datos periódicamente."), QString(),
                      _("Con una copia de seguridad podrá recuperar sus datos rápidamente si el disco se estropea o "
                        "un virus los daña."),
                      QString(),
                      _("No hay una regla fija sobre cada cuánto tiempo hacerla: depende de cuántos datos tendría que "
                        "volver a escribir desde la última copia.")});
}

}  // namespace

// CustomizeWindowHint with only the title hint gives a title bar without a close button. Esc still
// works and counts as a reject, the same as btnSalir.
TfrmBackup_Recordatorio::TfrmBackup_Recordatorio(const QString& carpeta)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmBackup_Recordatorio"));
  setWindowTitle(_("¿ Ha realizado una Copia de Seguridad recientemente ?"));
  auto* capa = new QVBoxLayout(this);
  auto* recordatorio = new QLabel(_("Recordatorio:"), this);
  auto* copias = new QLabel(_("Copias de Seguridad"), this);
  QFont grande = copias->font();
  grande.setBold(true);
  grande.setPointSize(grande.pointSize() + 4);
  copias->setFont(grande);

  rtfMemo = new QTextEdit(this);
  rtfMemo->setObjectName(QStringLiteral("rtfMemo"));
  rtfMemo->setReadOnly(true);
  // A scroll bar that comes and goes narrows the page and lays a long text out twice.
  rtfMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette amarillo = rtfMemo->palette();
  amarillo.setColor(QPalette::Base, QColor(255, 255, 192));
  rtfMemo->setPalette(amarillo);
  // Filled before the file is tried, so a file that is missing or cannot be opened needs no branch
  // of its own.
  rtfMemo->setPlainText(TextoIncorporado());
  // The file name is appended as it is, so the folder must end in a separator.
  QFile fichero(carpeta + QStringLiteral("BackupRecordatorio.rtf"));
  if (fichero.open(QIODevice::ReadOnly)) {
    // A damaged file would show half a text; the built-in one says it all.
    if (!Rtf::Leer(fichero.readAll(), *rtfMemo->document()) || rtfMemo->document()->isEmpty())
      rtfMemo->setPlainText(TextoIncorporado());
  }

  btnSalir = new QPushButton(_("Salir de la Aplicación"), this);
  btnSalir->setObjectName(QStringLiteral("btnSalir"));
  btnCopia = new QPushButton(_("Hacer Copia de Seguridad"), this);
  btnCopia->setObjectName(QStringLiteral("btnCopia"));
  // An empty function converts to false. It is tested once, here, so a backup registered while the
  // dialog is open does not enable the button.
  btnCopia->setEnabled(bool(Servicios().Marco.CopiaSeguridad));
  // Enter therefore leaves without a backup unless the focus is on the other button.
  btnSalir->setDefault(true);
  connect(btnSalir, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnCopia, &QPushButton::clicked, this, &QDialog::accept);

  auto* botones = new QHBoxLayout;
  botones->addStretch();
  botones->addWidget(btnSalir);
  botones->addWidget(btnCopia);
  capa->addWidget(recordatorio);
  capa->addWidget(copias);
  capa->addWidget(rtfMemo);
  capa->addLayout(botones);
  // The fixed size also makes rect() right before the dialog is shown, which
  // MostrarRecordatorioCopia needs to centre it: the middle of 480 x 320 is (239, 159).
  setFixedSize(480, 320);
}

bool MostrarRecordatorioCopia() {
  // The platform's own answer for the program folder stands in when there is no data module.
  TfrmBackup_Recordatorio f(dmData ? dmData->CarpetaPrograma() : Plataforma::CarpetaPrograma());
  if (QWidget* principal = VentanaPrincipal()) f.move(principal->geometry().center() - f.rect().center());
  return EjecutarModal(&f) == QDialog::Accepted;
}
