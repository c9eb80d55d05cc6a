/*
 * Lists the stored mailings of type 1 and deletes them through a stored procedure. The list opens
 * its dataset in FormCreate and names the card class for the base to open. It is refilled after a
 * new card is saved and after a deletion. EliminarMailing reports failure by throwing, so callers
 * run it inside EjecutarProtegido.
 */
#include "marketing/ventanas/Mailings_Gestion.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "marketing/ventanas/Mailings.h"
#include "platform/Errores.h"

namespace Mailings {
void EliminarMailing(const QString& conexion, qint64 idMailing) {
  if (idMailing <= 0) return;
  QSqlDatabase db = QSqlDatabase::database(conexion, false);
  if (!db.transaction()) throw EDatabaseError(MensajeServidor(db.lastError()));
  QSqlQuery q(db);
  // The comma binds the key and then runs the procedure, and only if prepare succeeded, so both
  // failures share one way out.
  if (!q.prepare(QStringLiteral("EXECUTE PROCEDURE MAI_Eliminar(?)")) || (q.addBindValue(idMailing), !q.exec())) {
    const QString error = MensajeServidor(q.lastError());
    db.rollback();
    throw EDatabaseError(error);
  }
  if (!db.commit()) {
    // The text is taken before the rollback, which works on the same connection and may replace
    // its last error.
    const QString error = MensajeServidor(db.lastError());
    db.rollback();
    throw EDatabaseError(error);
  }
}
}  // namespace Mailings

TfrmMailings_Gestion::TfrmMailings_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setWindowTitle(_("Gestión de Mailings"));
  setObjectName(QStringLiteral("frmMailings_Gestion"));
  cdsDatos->SetCommandText(QStringLiteral(
      "SELECT MAI_ID, MAI_EMP_ID, MAI_FECHA, MAI_DESCRIPCION FROM MA_MAILINGS WHERE MAI_MTI_ID = 1 "
      "ORDER BY MAI_FECHA DESC, MAI_ID DESC"));
  cdsDatos->SetUpdateTableName(QStringLiteral("MA_MAILINGS"));
  ClaseFicha = TfrmFicha::Apertura<TfrmMailings>();
  CampoDescripcion = QStringLiteral("MAI_DESCRIPCION");
  TablaHistorico = 13;
}

void TfrmMailings_Gestion::FormCreate() {
  // Opened first: the labels and visibility below need the fields to exist.
  cdsDatos->Open();
  // The keys are hidden but stay in the query.
  cdsDatos->FieldByName(QStringLiteral("MAI_ID"))->SetVisible(false);
  cdsDatos->FieldByName(QStringLiteral("MAI_EMP_ID"))->SetVisible(false);
  cdsDatos->FieldByName(QStringLiteral("MAI_FECHA"))->SetDisplayLabel(_("Fecha"));
  cdsDatos->FieldByName(QStringLiteral("MAI_FECHA"))->SetDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  cdsDatos->FieldByName(QStringLiteral("MAI_DESCRIPCION"))->SetDisplayLabel(_("Descripción"));
  TfrmGestion::FormCreate();
}

void TfrmMailings_Gestion::btnAltaClick() {
  if (!Disponible(btnAlta)) return;
  // The card may outlive the list. The pointer turns null with the list, and the save callback
  // then does nothing.
  QPointer<TfrmMailings_Gestion> yo(this);
  EjecutarProtegido([&] {
    TfrmMailings::CreateGeneral(this, [yo] { if (yo) yo->FichaGuardada(QVariant()); }, cdsDatos);
  });
}

void TfrmMailings_Gestion::btnEliminarClick() {
  if (!Disponible(btnEliminar)) return;
  const QVariant id = ClaveActual();
  if (id.isNull()) return;
  if (!Confirmar(_("¿ Desea eliminar el Mailing y su seguimiento de Clientes ?."))) return;
  EjecutarProtegido([&] {
    Mailings::EliminarMailing(cdsDatos->ConnectionName(), id.toLongLong());
    // The procedure has already deleted the row in the database, so local changes are dropped and
    // the list is read again instead of being applied.
    cdsDatos->CancelUpdates();
    cdsDatos->Refresh();
    AplicarFiltros();
  });
}
