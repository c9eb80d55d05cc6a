/*
 * Reads typed amounts for the sales windows and runs the modal change calculator.
 * LeerImporteEnCaja replaces the function that writes a bound box to its field. In the dialog,
 * Mostrar puts the amount in txtCobro, and each change of txtPago makes Calcular refresh
 * txtCambio.
 */
#include "sales/Ventas_Cambio.h"

#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <optional>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/WzControles.h"
#include "sales/core/Ventas_Calculos.h"

namespace {

// Empty text counts as zero here, so clearing txtPago with 50,00 to take shows -50,00.
std::optional<Money> LeerImporte(const QString& texto) {
  if (texto.trimmed().isEmpty()) return Money();
  return Ventas::LeerImporte(texto);
}

}  // namespace

void LeerImporteEnCaja(TWzEditAvancat* caja) {
  // The QPointer turns null if the box is destroyed, so the stored lambda never reads a dead
  // widget. Empty text stores null, not zero, and the throw comes before the field is written.
  caja->Enlace()->Volcar = [c = QPointer<TWzEditAvancat>(caja)](TField& f) {
    const QString t = c ? c->text().trimmed() : QString();
    if (t.isEmpty()) {
      f.SetValue(QVariant());
      return;
    }
    const std::optional<Money> m = Ventas::LeerImporte(t);
    if (!m) throw ERechazo(_("'%1' no es un importe válido.").arg(t));
    f.SetAsMoney(*m);
  };
}

TfrmCambio::TfrmCambio(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmCambio"));
  setWindowTitle(_("Cálculo de Cambio"));
  setModal(true);
  auto* l = new QFormLayout(this);
  auto caja = [&](const char* nombre, const QString& texto) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setAlignment(Qt::AlignRight);
    e->installEventFilter(this);
    l->addRow(texto, e);
    return e;
  };
  txtCobro = caja("txtCobro", _("Importe a Cobrar"));
  txtPago = caja("txtPago", _("Paga con"));
  txtCambio = caja("txtCambio", _("Cambio"));
  txtCambio->setReadOnly(true);
  connect(txtPago, &QLineEdit::textChanged, this, [this] { Calcular(); });
}

void TfrmCambio::Calcular() {
  const std::optional<Money> cobro = LeerImporte(txtCobro->text()), pago = LeerImporte(txtPago->text());
  // An amount that cannot be read leaves no change shown rather than a wrong one.
  txtCambio->setText(cobro && pago ? (*pago - *cobro).ToString(2, QLatin1Char(',')) : QString());
}

bool TfrmCambio::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress && (o == txtCobro || o == txtPago || o == txtCambio)) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      // Consumed here, so Enter moves through the boxes and does not reach the dialog's own key
      // handling.
      focusNextChild();
      return true;
    }
    if (k->key() == Qt::Key_Escape) {
      reject();
      return true;
    }
    // A typed point becomes the decimal comma. insert() edits from code even in a read-only box,
    // hence the test that spares txtCambio.
    if (k->text() == QStringLiteral(".") && !static_cast<QLineEdit*>(o)->isReadOnly()) {
      static_cast<QLineEdit*>(o)->insert(QStringLiteral(","));
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

void TfrmCambio::Mostrar(QWidget* owner, Money importe) {
  TfrmCambio d(owner);
  d.txtCobro->setText(importe.ToString(2, QLatin1Char(',')));
  d.txtPago->setFocus();
  EjecutarModal(&d);
}
