/*
 * Asks for a product code and a quantity in one modal dialog driven by the Enter key. An event
 * filter on both boxes decides what Enter does, Aceptar checks the units before closing, and
 * DemanarCodiBarres reads the boxes once the dialog has ended. An empty code can close the dialog
 * as accepted, but the caller then gets false.
 */
#include "products/Entrada_CodiBarres_AmbUnitats.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Marco.h"

TfrmEntrada_CodiBarres_AmbUnitats::TfrmEntrada_CodiBarres_AmbUnitats(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmEntrada_CodiBarres_AmbUnitats"));
  setWindowTitle(_("Introduzca Código de Barras"));
  txtDada = new QLineEdit(this);
  txtDada->setObjectName(QStringLiteral("txtDada"));
  QFont f = txtDada->font();
  f.setPointSize(f.pointSize() * 2);
  f.setBold(true);
  txtDada->setFont(f);
  // Measured after the larger font is set, so that sixteen digits fit at the size really shown.
  txtDada->setMinimumWidth(txtDada->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 16);
  txtUnitats = new QLineEdit(QStringLiteral("1"), this);
  txtUnitats->setObjectName(QStringLiteral("txtUnitats"));
  txtUnitats->setToolTip(_("Número de Unidades"));
  txtUnitats->setFont(f);
  txtUnitats->setAlignment(Qt::AlignRight);
  txtUnitats->setMaximumWidth(txtUnitats->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 6);
  // Whole numbers only; a sign is let through so that 0 or less is told, not swallowed.
  txtUnitats->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,6}")), txtUnitats));
  auto* l = new QHBoxLayout(this);
  l->addWidget(txtDada, 1);
  l->addWidget(txtUnitats);
  txtDada->installEventFilter(this);
  txtUnitats->installEventFilter(this);
  setTabOrder(txtDada, txtUnitats);
  txtDada->setFocus();
}

int TfrmEntrada_CodiBarres_AmbUnitats::Unidades() const {
  bool ok = false;
  // An empty box or a lone "-" passes the validator while typing; both fail the conversion and
  // count as 0, which Aceptar refuses.
  const int n = txtUnitats->text().trimmed().toInt(&ok);
  return ok ? n : 0;
}

bool TfrmEntrada_CodiBarres_AmbUnitats::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      // Enter in the units goes back to the code instead of accepting, so the quantity can be
      // typed first and the scan then closes the dialog.
      if (o == txtDada) Aceptar();
      else if (o == txtUnitats) txtDada->setFocus();
      // Consumed here, or QDialog would handle the same Enter as well.
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void TfrmEntrada_CodiBarres_AmbUnitats::Aceptar() {
  // A line with no units, or with units taken away, is no line: the code stays for a retry.
  if (Unidades() < 1) {
    MostrarAviso(_("El número de unidades debe ser un número entero mayor que 0"));
    txtUnitats->setFocus();
    txtUnitats->selectAll();
    return;
  }
  accept();
}

bool TfrmEntrada_CodiBarres_AmbUnitats::DemanarCodiBarres(QString& codigo, int& unidades) {
  // Centred on the main window.
  TfrmEntrada_CodiBarres_AmbUnitats dlg(VentanaPrincipal());
  const bool aceptado = EjecutarModal(&dlg) == QDialog::Accepted;
  // The dialog object is still alive after closing, so its boxes can be read, also when it was
  // cancelled.
  codigo = dlg.txtDada->text().trimmed().toUpper();
  unidades = dlg.Unidades();
  return aceptado && !codigo.isEmpty();
}
