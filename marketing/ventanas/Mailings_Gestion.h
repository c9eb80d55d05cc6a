#pragma once
// The general mailings' list ("Gestión de Mailings"), newest first; its card is TfrmMailings.
#include "frame/forms/Gestion.h"

class TfrmMailings_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmMailings_Gestion(QWidget* owner);
  void FormCreate() override;
  void btnAltaClick() override;
  void btnEliminarClick() override;
};

namespace Mailings {
// Deletes a stored mailing with its criteria, recipients and the vouchers no sale took, in one
// transaction. A pending row's key (not above 0) is never passed on.
void EliminarMailing(const QString& conexion, qint64 idMailing);
}  // namespace Mailings
