/*
 * Builds a frameless white dialog from one settings row and runs it modally. Mostrar is the way
 * in: it takes the row from the data module, sizes the dialog, centres it and then blocks until it
 * closes. The labels are filled once in the constructor, so they are a snapshot of the row.
 */
#include "frame/app/AcercaDe.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/app/Apariencia.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Marco.h"
#include "frame/forms/Rutines_Ventanas.h"

TfrmAcercaDe::TfrmAcercaDe(const TConfiguracion& config) : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmAcercaDe"));
  setWindowTitle(_("Acerca de ..."));
  setAutoFillBackground(true);
  QPalette blanco = palette();
  blanco.setColor(QPalette::Window, Qt::white);
  setPalette(blanco);

  auto* capa = new QVBoxLayout(this);
  auto* icono = new QLabel(this);
  icono->setPixmap(Apariencia::IconoPrograma().pixmap(64, 64));
  icono->setAlignment(Qt::AlignCenter);
  auto* producto = new QLabel(QStringLiteral("Brivo Mirandel"), this);
  QFont grande = producto->font();
  grande.setPointSize(grande.pointSize() * 2);
  grande.setBold(true);
  producto->setFont(grande);
  producto->setAlignment(Qt::AlignCenter);

  lblVersion = new QLabel(this);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  // The revision is padded to two digits: version 4, subversion 2 and revision 7 read "4.2.07".
  // The caption is trimmed because the pattern supplies the space after it.
  lblVersion->setText(QStringLiteral("%1 %2.%3.%4")
                          .arg(_("Versión").trimmed())
                          .arg(config.CFG_VER_VERSION())
                          .arg(config.CFG_VER_SUBVERSION())
                          .arg(config.CFG_VER_REVISION(), 2, 10, QLatin1Char('0')));
  lblTarifas = new QLabel(this);
  lblTarifas->setObjectName(QStringLiteral("lblTarifas"));
  // The pattern is fixed, so the day comes first whatever the locale: 5 March reads 05/03. An
  // invalid date leaves the caption alone.
  lblTarifas->setText(QStringLiteral("%1 %2").arg(_("Tarifas actualizadas el").trimmed(),
                                                  config.CFG_TARIFAS_DISTRIBUCION().date().toString(QStringLiteral("dd/MM/yyyy"))));
  auto* editor = new QLabel(QStringLiteral("Brivo Sistemas\nsoporte@brivo.example"), this);
  editor->setAlignment(Qt::AlignCenter);

  auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  botones->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
  connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);

  capa->addWidget(icono);
  capa->addWidget(producto);
  capa->addWidget(lblVersion);
  capa->addWidget(lblTarifas);
  capa->addSpacing(12);
  capa->addWidget(editor);
  capa->addWidget(botones);
}

void TfrmAcercaDe::Mostrar() {
  // Without the data module there is no settings row to show, so the call does nothing.
  if (!dmData) return;
  TfrmAcercaDe f(dmData->Config());
  // The size must be settled before the move, which subtracts half of it: a 300 x 200 dialog over
  // a window centred at (960, 540) goes to (811, 441).
  f.adjustSize();
  if (QWidget* principal = VentanaPrincipal()) f.move(principal->geometry().center() - f.rect().center());
  EjecutarModal(&f);
}
