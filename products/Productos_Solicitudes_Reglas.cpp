/*
 * Decides what the request list may show and do, and carries out each change as one short database
 * transaction. Botones and Columnas are pure functions of direction and state, and ConsultaLista
 * supplies the rows whose field names Columnas picks. Paso and Borrar check the shown state first,
 * then repeat it in the WHERE clause and go through Ejecutar, which turns a lost race into false
 * and other failures into EDatabaseError. Crear runs its own transaction because it needs two
 * statements.
 */
#include "products/Productos_Solicitudes_Reglas.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "dataset/DataSetTypes.h"
#include "dataset/Transaccion.h"
#include "platform/Errores.h"

namespace Solicitudes {

// Delete stays visible for own requests in every state but is enabled only in 1 and 4. The three
// steps are hidden when they do not apply: external with state 2 shows deliver and deny, not
// approve.
TBotones Botones(TDireccion d, int estado, bool actua, bool filas) {
  TBotones b;
  const bool propias = d == TDireccion::Propias;
  b.eliminar.visible = propias;
  b.eliminar.activo = propias && actua && filas && (estado == 1 || estado == 4);
  b.aprobar.visible = !propias && estado == 1;
  b.entregar.visible = !propias && estado == 2;
  b.denegar.visible = !propias && (estado == 1 || estado == 2);
  // Goes through pointers so that the flags are written into b itself. Enabling derives from
  // visibility, so a hidden step is never enabled.
  for (TBoton* x : {&b.aprobar, &b.entregar, &b.denegar}) x->activo = x->visible && actua && filas;
  return b;
}

QStringList Columnas(TDireccion d, int estado) {
  static const char* const kPasos[] = {"SOLICITADO", "APROBADO", "ENTREGADO", "DENEGADO"};
  // The asking shop is stored as DESTINO and the asked one as ORIGEN, so an own request names
  // ORIGEN as the other shop.
  QStringList c = {QStringLiteral("PRD_NOMBRE"), QStringLiteral("SOL_UNIDADES"),
                   d == TDireccion::Propias ? QStringLiteral("EMP_ORIGEN") : QStringLiteral("EMP_DESTINO")};
  // The check guards the array index. State 4 reads kPasos[3] and adds SOL_DENEGADO_FECHA and
  // EPL_DENEGADO; a state outside 1 to 4 leaves just the three common columns.
  if (estado >= 1 && estado <= 4) {
    const QString p = QString::fromLatin1(kPasos[estado - 1]);
    c << QStringLiteral("SOL_%1_FECHA").arg(p) << QStringLiteral("EPL_%1").arg(p);
  }
  return c;
}

QString ConsultaLista() {
  // The aliases must match the names built in Columnas. The LEFT JOINs keep a request listed when
  // its product, shop or a step's employee is absent, as for steps not yet taken. Oldest requests
  // come first, with SOL_ID settling equal dates.
  return QStringLiteral(
      "SELECT S.SOL_ID, CAST(P.PRD_NOMBRE AS VARCHAR(100)) AS PRD_NOMBRE, S.SOL_UNIDADES, S.SOL_ESTADO, "
      "S.SOL_EMP_ID_ORIGEN, S.SOL_EMP_ID_DESTINO, O.EMP_NOMBRE_COMERCIAL AS EMP_ORIGEN, D.EMP_NOMBRE_COMERCIAL AS EMP_DESTINO, "
      "S.SOL_SOLICITADO_FECHA, E1.EPL_NOMBRE_COMPLETO AS EPL_SOLICITADO, S.SOL_APROBADO_FECHA, "
      "E2.EPL_NOMBRE_COMPLETO AS EPL_APROBADO, S.SOL_ENTREGADO_FECHA, E3.EPL_NOMBRE_COMPLETO AS EPL_ENTREGADO, "
      "S.SOL_DENEGADO_FECHA, E4.EPL_NOMBRE_COMPLETO AS EPL_DENEGADO "
      "FROM PR_SOLICITUDES S LEFT JOIN PR_PRODUCTOS P ON P.ID = S.SOL_PRD_ID "
      "LEFT JOIN AX_EMPRESAS O ON O.ID = S.SOL_EMP_ID_ORIGEN LEFT JOIN AX_EMPRESAS D ON D.ID = S.SOL_EMP_ID_DESTINO "
      "LEFT JOIN AX_EMPLEADOS E1 ON E1.ID = S.SOL_SOLICITADO_EPL_ID LEFT JOIN AX_EMPLEADOS E2 ON E2.ID = S.SOL_APROBADO_EPL_ID "
      "LEFT JOIN AX_EMPLEADOS E3 ON E3.ID = S.SOL_ENTREGADO_EPL_ID LEFT JOIN AX_EMPLEADOS E4 ON E4.ID = S.SOL_DENEGADO_EPL_ID "
      "WHERE S.SOL_ESTADO = :ESTADO AND ((:DIR = 1 AND S.SOL_EMP_ID_DESTINO = :EMP_ID) "
      "OR (:DIR = 2 AND S.SOL_EMP_ID_ORIGEN = :EMP_ID)) ORDER BY S.SOL_SOLICITADO_FECHA, S.SOL_ID");
}

namespace {

// A lock held by another workstation, or a row it changed meanwhile: the request changed.
bool EsConflicto(const QString& texto) {
  // Recognised by the wording of the server message, without regard to case; a message in other
  // words is treated as a real error.
  return texto.contains(QLatin1String("update conflicts"), Qt::CaseInsensitive) ||
         texto.contains(QLatin1String("deadlock"), Qt::CaseInsensitive) ||
         texto.contains(QLatin1String("lock conflict"), Qt::CaseInsensitive) ||
         texto.contains(QLatin1String("lock time-out"), Qt::CaseInsensitive);
}

// Runs one statement with positional values, which must follow the order of its question marks.
// True means that at least one row changed; a statement that matches no row is still committed and
// gives false.
bool Ejecutar(const QString& conexion, const QString& sql, const QVariantList& valores) {
  TTransaccion t(conexion);
  QSqlQuery q(QSqlDatabase::database(conexion, false));
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) {
    const QString m = MensajeServidor(q.lastError());
    // Leaves before Commit, so the caller sees a conflict just like a row that no longer matches.
    if (EsConflicto(m)) return false;
    throw EDatabaseError(m);
  }
  const int n = q.numRowsAffected();
  t.Commit();
  return n > 0;
}

}  // namespace

bool Paso(const QString& conexion, TPaso paso, qint64 id, qint64 optica, int estadoMostrado, qint64 empleado) {
  const char* columna = paso == TPaso::Aprobar ? "APROBADO" : paso == TPaso::Entregar ? "ENTREGADO" : "DENEGADO";
  // Approving starts from state 1, delivering from 2, denying from either. An unsuitable state or
  // a zero key returns false without touching the database.
  const bool valido = paso == TPaso::Aprobar ? estadoMostrado == 1
                      : paso == TPaso::Entregar ? estadoMostrado == 2
                                                : (estadoMostrado == 1 || estadoMostrado == 2);
  if (!valido || id == 0) return false;
  // A column name cannot be a bound value, so it comes from the fixed words above; both %1 marks
  // take the same word, giving SOL_APROBADO_FECHA and SOL_APROBADO_EPL_ID for an approval.
  return Ejecutar(conexion,
                  QStringLiteral("UPDATE PR_SOLICITUDES SET SOL_%1_FECHA = CURRENT_TIMESTAMP, SOL_%1_EPL_ID = ? "
                                 "WHERE SOL_ID = ? AND SOL_EMP_ID_ORIGEN = ? AND SOL_ESTADO = ?")
                      .arg(QString::fromLatin1(columna)),
                  {empleado, id, optica, estadoMostrado});
}

bool Borrar(const QString& conexion, qint64 id, qint64 optica, int estadoMostrado) {
  if (id == 0 || (estadoMostrado != 1 && estadoMostrado != 4)) return false;
  // Matches the shop against DESTINO, the asking side, where Paso matches ORIGEN: only the shop
  // that asked can delete.
  return Ejecutar(conexion,
                  QStringLiteral("DELETE FROM PR_SOLICITUDES WHERE SOL_ID = ? AND SOL_EMP_ID_DESTINO = ? AND SOL_ESTADO = ?"),
                  {id, optica, estadoMostrado});
}

// `origen` is the asked shop and `destino` the asking one. Units are stored as given, without a
// range check here, and a lock conflict throws instead of returning false.
qint64 Crear(const QString& conexion, qint64 producto, int unidades, qint64 origen, qint64 destino, qint64 empleado) {
  TTransaccion t(conexion);
  QSqlDatabase db = QSqlDatabase::database(conexion, false);
  QSqlQuery q(db);
  // Generator value 7 with CFG_RUB_ID 3 gives key 703. The keys keep apart by their last two
  // digits as long as CFG_RUB_ID stays below 100. A generator is not rolled back, so a failed
  // insert leaves a gap.
  if (!q.exec(QStringLiteral("SELECT GEN_ID(PR_SOLICITUDES_GEN, 1) * 100 + CFG_RUB_ID FROM AX_CONFIG ROWS 1")) || !q.next())
    throw EDatabaseError(MensajeServidor(q.lastError()));
  const qint64 id = q.value(0).toLongLong();
  // Closes the key query before the insert runs in the same transaction.
  q.finish();
  QSqlQuery i(db);
  if (!i.prepare(QStringLiteral("INSERT INTO PR_SOLICITUDES (SOL_ID, SOL_PRD_ID, SOL_UNIDADES, SOL_ESTADO, SOL_EMP_ID_ORIGEN, "
                                "SOL_EMP_ID_DESTINO, SOL_SOLICITADO_FECHA, SOL_SOLICITADO_EPL_ID) "
                                "VALUES (?, ?, ?, 1, ?, ?, CURRENT_TIMESTAMP, ?)")))
    throw EDatabaseError(MensajeServidor(i.lastError()));
  for (const QVariant& v : QVariantList{id, producto, unidades, origen, destino, empleado}) i.addBindValue(v);
  if (!i.exec()) throw EDatabaseError(MensajeServidor(i.lastError()));
  t.Commit();
  return id;
}

}  // namespace Solicitudes
