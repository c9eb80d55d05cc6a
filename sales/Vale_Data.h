#pragma once
// The credit voucher's ticket: "Vale_Abono.frf" over the voucher row (a PR_PRODUCTOS row of
// group 8, category 64, written by the cancellation of a sale) with its customer, the sale it
// comes from and its date, its validity and its amount shown positive. The cancellation dialog
// prints it after its commit and the customer card reprints it, both through
// Ventas::Servicios().ImprimirVale.
#include <QObject>
#include <QString>
#include <QVariant>

#include "report/Prepared.h"

class QWidget;
class TClientDataSet;

namespace Ventas {
// The voucher's print data, bound as :ID (PRD_PVP with its sign turned).
QString SqlDatosVale();
}  // namespace Ventas

class TdmVale_Data : public QObject {
  Q_OBJECT
 public:
  explicit TdmVale_Data(QObject* owner = nullptr);

  // The ticket's pages for a voucher; nothing (no pages) when there is no such credit voucher.
  // Throws EfrxError when the template cannot be read.
  TfrxPreparedReport PrepararVale(const QVariant& idVale);
  // The preview of the ticket, or the template in the designer when `disenar`. The data are
  // closed again afterwards; a voucher that does not exist is told.
  void ImprimirVale(const QVariant& idVale, bool disenar, QWidget* owner = nullptr);

  QString NombreConexion;
};

// The program's one instance, made at its first use and living for the whole run.
TdmVale_Data& dmVale_Data();
