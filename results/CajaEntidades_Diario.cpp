/*
 * Adapts the shared day view to a list narrowed by account, payment form and shop: it hides the
 * cash-report button and adds a read-only line naming the payment form. The static factory creates
 * the card, fills that line itself and leaves the keys, the other names, the day and the refresh
 * callback to the base's Iniciar.
 */
#include "results/CajaEntidades_Diario.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "frame/data/Traduccion.h"

TfrmCajaEntidades_Diario::TfrmCajaEntidades_Diario(QWidget* owner) : TfrmDiarioBase(owner) {
  ImprimirEnSilencio = true;
  btnInformeDiarioCaja->hide();
  // The cast is unchecked: the base has to keep giving its header a QFormLayout.
  auto* f = static_cast<QFormLayout*>(Cabecera()->layout());
  txtFormaPago = new QLineEdit(Cabecera());
  txtFormaPago->setObjectName(QStringLiteral("txtFormaPago"));
  txtFormaPago->setReadOnly(true);
  f->addRow(_("Forma de Pago"), txtFormaPago);
}

TfrmCajaEntidades_Diario* TfrmCajaEntidades_Diario::CreateDiario(QWidget* owner, const QVariant& cuenta,
                                                                 const QString& nombreCuenta, const QVariant& formaPago,
                                                                 const QString& nombreFormaPago, QDate dia,
                                                                 const QVariant& optica, const QString& nombreOptica,
                                                                 std::function<void()> alRefrescar) {
  auto* f = TfrmFicha::Create<TfrmCajaEntidades_Diario>(owner);
  f->txtFormaPago->setText(nombreFormaPago);
  f->Iniciar(cuenta, nombreCuenta, dia, formaPago, optica, nombreOptica, std::move(alRefrescar));
  return f;
}
