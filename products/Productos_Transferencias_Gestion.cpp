/*
 * Lists the transfers between shops through one parameterised query and deletes the selected one
 * through a stored procedure. The query's shop is set before the base class prepares the window. A
 * change of the shop filter and a successful deletion both end in Recargar, which reads the list
 * again and tries to keep the cursor on the same transfer.
 */
#include "products/Productos_Transferencias_Gestion.h"

#include <QComboBox>
#include <QSqlError>
#include <QSqlQuery>

#include "dataset/Field.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Ficha.h"
#include "products/Productos_Transferencias.h"

TfrmProductos_Transferencias_Gestion::TfrmProductos_Transferencias_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(QStringLiteral("frmProductos_Transferencias_Gestion"));
  setWindowTitle(_("Transferencias de Productos entre Ópticas"));
  // The shop is a parameter of the query: one value for both conditions, -1 for all.
  cdsDatos->SetCommandText(QStringLiteral(
      "SELECT T.TRA_ID, T.TRA_FECHA, T.TRA_CONCEPTO, O.EMP_NOMBRE_COMERCIAL AS ORIGEN, D.EMP_NOMBRE_COMERCIAL AS DESTINO, "
      "(SELECT SUM(L.TLI_UNIDADES) FROM PR_TRA_LINEAS L WHERE L.TLI_TRA_ID = T.TRA_ID) AS UNIDADES "
      "FROM PR_TRANSFERENCIAS T LEFT JOIN AX_EMPRESAS O ON O.ID = T.TRA_EMP_ID_ORIGEN "
      "LEFT JOIN AX_EMPRESAS D ON D.ID = T.TRA_EMP_ID_DESTINO "
      "WHERE :EMP_ID = -1 OR T.TRA_EMP_ID_ORIGEN = :EMP_ID OR T.TRA_EMP_ID_DESTINO = :EMP_ID "
      "ORDER BY T.TRA_FECHA, T.TRA_ID"));
  ClaseFicha = TfrmFicha::Apertura<TfrmProductos_Transferencias>();
  CampoDescripcion = QStringLiteral("TRA_CONCEPTO");
  TablaHistorico = 52;
}

void TfrmProductos_Transferencias_Gestion::FormCreate() {
  // Set before the base FormCreate, so that whatever it does with the data set already finds the
  // shop in place.
  cdsDatos->ParamByName(QStringLiteral("EMP_ID")).SetValue(IdOptica);
  TfrmGestion::FormCreate();
  const std::pair<const char*, const char*> titulos[] = {{"TRA_FECHA", "Fecha"},   {"TRA_CONCEPTO", "Concepto"},
                                                         {"ORIGEN", "Origen"},     {"DESTINO", "Destino"},
                                                         {"UNIDADES", "Unidades"}};
  for (const auto& [c, t] : titulos)
    if (TField* f = cdsDatos->FindField(QString::fromLatin1(c))) f->SetDisplayLabel(_(t));
  if (TField* f = cdsDatos->FindField(QStringLiteral("TRA_ID"))) f->SetVisible(false);
  // The key is hidden in both the field and the grid but stays in the query, because Recargar
  // locates by it.
  gridResultats->MostrarColumna(QStringLiteral("TRA_ID"), false);
}

void TfrmProductos_Transferencias_Gestion::cmbOpticaChange() { Recargar(); }

void TfrmProductos_Transferencias_Gestion::Recargar() {
  TRelojEspera reloj;
  // Taken before Close, while there is still a current row. After a deletion the key is no longer
  // in the list and Locate finds nothing.
  const QVariant clave = ClaveActual();
  cdsDatos->Close();
  const QVariant optica = cmbOptica->currentData();
  // A filter entry without data becomes -1, which makes the WHERE true for every transfer.
  cdsDatos->ParamByName(QStringLiteral("EMP_ID")).SetValue(optica.isNull() ? QVariant(-1) : optica);
  cdsDatos->Open();
  if (!clave.isNull()) cdsDatos->Locate(QStringLiteral("TRA_ID"), clave);
  ActualizarBotones();
}

void TfrmProductos_Transferencias_Gestion::btnEliminarClick() {
  if (!Disponible(btnEliminar)) return;
  const QVariant id = ClaveActual();
  if (id.isNull()) return;
  if (!Confirmar(_("¿ Desea borrar esta transferencia ?"))) return;
  {
    // The inner block destroys the query before Recargar reopens the list on the same connection.
    QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
    if (!q.prepare(QStringLiteral("EXECUTE PROCEDURE TRA_Borrar(?)"))) throw EDatabaseError(MensajeServidor(q.lastError()));
    q.addBindValue(id);
    if (!q.exec()) {
      MostrarError(MensajeServidor(q.lastError()));
      return;
    }
  }
  Recargar();
}
