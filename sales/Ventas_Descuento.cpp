/*
 * Turns the final amount a customer should pay into a discount on the sale. CalcularDescuento runs
 * the dialog, reads the typed text and hands both amounts to DescuentoPorImporteDeseado; the
 * caller's two output arguments are written only on success. The dialog does no arithmetic: its
 * event filter closes it on Enter and types a comma for a point.
 */
#include "sales/Ventas_Descuento.h"

#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

std::optional<TDescuentoCalculado> DescuentoPorImporteDeseado(Money actual, Money deseado) {
  if (actual == Money()) return std::nullopt;
  TDescuentoCalculado d;
  d.importe = actual - deseado;
  // From 80.00 down to 60.00: (8000 - 6000) / 80 = 25 percent, with importe 20.00. A wanted amount
  // above the current one gives a negative discount.
  d.porcentaje = (actual.ToDouble() * 100 - deseado.ToDouble() * 100) / actual.ToDouble();
  return d;
}

namespace {

// An amount as typed at the counter: comma or point as decimal mark.
std::optional<Money> LeerImporte(const QString& texto) {
  bool ok = false;
  const Money m = Money::FromString(texto.trimmed().replace(QLatin1Char(','), QLatin1Char('.')), &ok);
  if (!ok) return std::nullopt;
  return m;
}

}  // namespace

TfrmVentas_Descuento::TfrmVentas_Descuento(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmVentas_Descuento"));
  setWindowTitle(_("Calculo de Descuento"));
  setModal(true);
  auto* l = new QFormLayout(this);
  txtImporteDeseado = new QLineEdit(this);
  txtImporteDeseado->setObjectName(QStringLiteral("txtImporteDeseado"));
  txtImporteDeseado->installEventFilter(this);
  l->addRow(_("Importe final deseado"), txtImporteDeseado);
  btnGuardar = new QPushButton(_("Guardar"), this);
  btnGuardar->setObjectName(QStringLiteral("btnGuardar"));
  btnGuardar->setDefault(true);
  connect(btnGuardar, &QPushButton::clicked, this, &QDialog::accept);
  l->addRow(btnGuardar);
}

bool TfrmVentas_Descuento::eventFilter(QObject* o, QEvent* e) {
  if (o == txtImporteDeseado && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      accept();
      return true;
    }
    if (k->text() == QStringLiteral(".")) {
      // insert() puts the comma at the cursor and replaces a selection, as the typed key would
      // have done. Returning true keeps the point itself out of the box.
      txtImporteDeseado->insert(QStringLiteral(","));
      return true;
    }
  }
  return QDialog::eventFilter(o, e);
}

bool TfrmVentas_Descuento::CalcularDescuento(QWidget* owner, double& porcentaje, Money importeActual,
                                             Money& importeDescuento) {
  if (importeActual == Money()) return false;
  TfrmVentas_Descuento d(owner);
  d.txtImporteDeseado->setText(importeActual.ToString(2, QLatin1Char(',')));
  // With the whole preset selected, the first key typed replaces it.
  d.txtImporteDeseado->selectAll();
  if (EjecutarModal(&d) != QDialog::Accepted) return false;
  const std::optional<Money> deseado = LeerImporte(d.txtImporteDeseado->text());
  if (!deseado) {
    // Text that is no amount ends the call with a notice; the dialog is not shown again.
    MostrarAviso(_("El importe indicado no es válido"));
    return false;
  }
  const std::optional<TDescuentoCalculado> r = DescuentoPorImporteDeseado(importeActual, *deseado);
  if (!r) return false;
  porcentaje = r->porcentaje;
  importeDescuento = r->importe;
  return true;
}
