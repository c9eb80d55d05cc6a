/*
 * Stacks three centred texts over a default OK button, whose click closes the dialog and so frees
 * it.
 */
#include "launcher/Asistel_AcercaDe.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Asistel {

TfrmAcercaDe::TfrmAcercaDe(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAcercaDe"));
  setWindowTitle(QStringLiteral("Acerca de ..."));
  // Closing deletes the dialog, so it has to be created with new, and a pointer to it is dead once
  // it closes.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* capa = new QVBoxLayout(this);
  for (const char* t : {"Brivo", "Servicio Técnico Remoto", "Versión 1.0"}) {
    auto* l = new QLabel(QString::fromUtf8(t), this);
    l->setAlignment(Qt::AlignCenter);
    capa->addWidget(l);
  }
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &TfrmAcercaDe::OKButtonClick);
  capa->addWidget(ok, 0, Qt::AlignCenter);
}

void TfrmAcercaDe::OKButtonClick() { close(); }

}  // namespace Asistel
