/*
 * Keeps working copies of a document's rows in the database: rows go from a real table to a
 * scratch one, are edited there and are written back. TdmTMP numbers the sessions that own the
 * copied rows and clears those whose connection is gone; a TTemporal works on one session. The
 * table, key and filter names must be set first; then Omplir fills the copy and Desar saves it,
 * both within a transaction. The keys in `copiadas_` link the two: Desar compares them with what
 * is left to find the removed rows.
 */
#include "frame/data/Temporal.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "dataset/DataSetTypes.h"
#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

// The default module, used by TTemporal when none is passed. The first TdmTMP created takes the
// place and gives it up in its destructor.
TdmTMP* dmTMP = nullptr;

namespace {

// True for names that Firebird reads the same without quotes: upper case, "$" and digits allowed
// after the first character. A lower-case letter, a blank or an accent makes it false.
bool Identificador(const QString& n) {
  static const QRegularExpression plano(QStringLiteral("^[A-Z_][A-Z0-9_$]*$"));
  return plano.match(n).hasMatch();
}

// Column names come from the system tables; one that is not plain is quoted, never pasted.
QString Ident(const QString& n) {
  if (Identificador(n)) return n;
  // An inner quote is doubled before the name is wrapped, so A"B becomes "A""B" and cannot end the
  // quoted name early.
  QString q = n;
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

// Prepares, binds the values to the "?" marks in order and runs. A failure in either step throws
// EDatabaseError, so callers go on only with a query that ran and need no check of their own.
QSqlQuery Ejecutar(const QSqlDatabase& db, const QString& sql, const QVariantList& valores = {}) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q;
}

// The bookkeeping columns of a scratch table. They are left out of the copied columns, since
// Omplir fills them itself and Desar must not carry them to the real table.
bool EsMarca(const QString& c) {
  return c == QLatin1String("TMP_ID") || c == QLatin1String("TMP_SESION") || c == QLatin1String("TMP_MODIFICADO");
}

// Rows of sessions of this database user whose connection is gone (a user sees its own
// connections in MON$ATTACHMENTS, so other users' sessions are never taken for lost).
const char* kSesionesPerdidas =
    "SELECT S.TSE_ID FROM TM_TMP_SESIONES S WHERE S.TSE_USUARIO = CURRENT_USER AND NOT EXISTS "
    "(SELECT 1 FROM MON$ATTACHMENTS A WHERE A.MON$ATTACHMENT_ID = S.TSE_CONEXION)";

}  // namespace

// --- module ---------------------------------------------------------------------------------

TdmTMP::TdmTMP(QObject* owner, const QString& conexion)
    : QObject(owner), conexion_(conexion.isEmpty() ? QString::fromLatin1(TdmData::NombreConexion) : conexion) {
  setObjectName(QStringLiteral("dmTMP"));
  if (!dmTMP) dmTMP = this;
  LimpiarSesionesPerdidas();
}

TdmTMP::~TdmTMP() {
  if (dmTMP == this) dmTMP = nullptr;
}

void CrearModuloTemporal(QObject* owner) {
  try {
    new TdmTMP(owner);
  } catch (const std::exception& e) {
    // Lost scratch rows only take room; the program starts without clearing them.
    MostrarError(QString::fromUtf8(e.what()));
  }
}

// Only obtains the number; the session is tied to a connection later, when Omplir calls
// RenovarSesion.
qint64 TdmTMP::NuevaSesion() const {
  QSqlQuery q = Ejecutar(QSqlDatabase::database(conexion_, false), QStringLiteral("EXECUTE PROCEDURE TM_TMP_AutoInc"));
  if (!q.next()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q.value(0).toLongLong();
}

QStringList TdmTMP::NoReplicables(const QString& taula) const {
  QSqlQuery q = Ejecutar(QSqlDatabase::database(conexion_, false),
                         QStringLiteral("SELECT C.RCM_CAMP FROM RE_CAMPS_NO_REPLICABLES C JOIN RE_TAULES T ON T.RTA_ID = "
                                        "C.RCM_RTA_ID WHERE T.RTA_TAULA = ?"),
                         {taula});
  QStringList out;
  while (q.next()) out << q.value(0).toString().trimmed().toUpper();
  // Trimmed and in upper case, to compare equal with the names Columnas reads from the system
  // tables.
  return out;
}

// Gives an empty list for a table that does not exist, which ColumnasCopiadas turns into an error.
QStringList TdmTMP::Columnas(const QString& taula) const {
  QSqlQuery q = Ejecutar(QSqlDatabase::database(conexion_, false),
                         QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? "
                                        "ORDER BY RDB$FIELD_POSITION"),
                         {taula});
  QStringList out;
  while (q.next()) out << q.value(0).toString();
  return out;
}

void TdmTMP::LimpiarSesionesPerdidas() const {
  QSqlDatabase db = QSqlDatabase::database(conexion_, false);
  try {
    // Only sessions of other connections can be lost; most fills find none and skip the
    // monitoring tables.
    QSqlQuery otras = Ejecutar(db, QStringLiteral("SELECT FIRST 1 1 FROM TM_TMP_SESIONES WHERE TSE_USUARIO = CURRENT_USER "
                                                  "AND TSE_CONEXION <> CURRENT_CONNECTION"));
    if (!otras.next()) return;
    // The probe query is released before the deletes start on the same connection.
    otras.finish();
    // The scratch tables are looked up once and remembered by the module: those whose name starts
    // with TM_ and that have a TMP_SESION column. A table created later is not cleared by this
    // module.
    if (tablas_.isEmpty()) {
      QSqlQuery q = Ejecutar(db, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME = "
                                                "'TMP_SESION' AND RDB$RELATION_NAME STARTING WITH 'TM_'"));
      while (q.next()) tablas_ << q.value(0).toString();
    }
    for (const QString& tm : tablas_)
      Ejecutar(db, QStringLiteral("DELETE FROM %1 WHERE TMP_SESION IN (%2)").arg(Ident(tm), QLatin1String(kSesionesPerdidas)));
    // The session rows go last because the deletes above find the lost rows through them. Removed
    // first, they would leave copied rows that no later clearing could recognise.
    Ejecutar(db, QStringLiteral("DELETE FROM TM_TMP_SESIONES WHERE TSE_ID IN (%1)").arg(QLatin1String(kSesionesPerdidas)));
  } catch (const EDatabaseError&) {
    // Another workstation clearing the same rows, say: they go next time.
  }
}

// Ties the session to the current connection, so that after a reconnection it no longer counts as
// lost. With `crear` false, a false result means that its row has been cleared, and the copied
// rows with it.
bool TdmTMP::RenovarSesion(qint64 sessio, bool crear) const {
  QSqlDatabase db = QSqlDatabase::database(conexion_, false);
  QSqlQuery q = Ejecutar(db, QStringLiteral("UPDATE TM_TMP_SESIONES SET TSE_CONEXION = CURRENT_CONNECTION WHERE TSE_ID = ?"),
                         {sessio});
  if (q.numRowsAffected() > 0) return true;
  if (!crear) return false;
  Ejecutar(db, QStringLiteral("INSERT INTO TM_TMP_SESIONES (TSE_ID, TSE_CONEXION, TSE_USUARIO) VALUES (?, CURRENT_CONNECTION, "
                              "CURRENT_USER)"),
           {sessio});
  return true;
}

// --- working copy ---------------------------------------------------------------------------

struct TTemporal::TCopiadas {
  // What the copy held at its last committed fill or save. The text serves to compare; the
  // QVariant keeps the key as it was read, to be bound in the DELETE of Desar.
  QHash<QString, QVariant> claves;  // text of the key -> the key
};

namespace {
QHash<QString, QVariant> LeerClaves(const QSqlDatabase& db, const QString& sql, const QVariantList& valores) {
  QSqlQuery q = Ejecutar(db, sql, valores);
  QHash<QString, QVariant> out;
  while (q.next()) out.insert(q.value(0).toString(), q.value(0));
  return out;
}
}  // namespace

TTemporal::TTemporal(qint64 sessio, TdmTMP* modulo)
    : sessio_(sessio), modulo_(modulo), copiadas_(std::make_shared<TCopiadas>()) {}

std::unique_ptr<TTemporal> TTemporal::Create(TdmTMP* modulo) {
  if (!modulo) modulo = dmTMP;
  if (!modulo) throw EDatabaseError(QStringLiteral("El módulo de copias de trabajo no está creado."));
  return CreateAmbSessio(modulo->NuevaSesion(), modulo);
}

// Works with a session number already given out, while Create asks for a new one. Neither copies
// rows: the names and the filter value are still to be set before Omplir.
std::unique_ptr<TTemporal> TTemporal::CreateAmbSessio(qint64 sessio, TdmTMP* modulo) {
  if (!modulo) modulo = dmTMP;
  if (!modulo) throw EDatabaseError(QStringLiteral("El módulo de copias de trabajo no está creado."));
  return std::unique_ptr<TTemporal>(new TTemporal(sessio, modulo));
}

// Table and column names cannot be bound as values and are pasted into the SQL, so the methods
// that build statements call this first. An empty name fails as well.
void TTemporal::ComprobarNombres() const {
  for (const QString& n : {TaulaTemporal, Taula, CampClau, CampFiltre})
    if (!Identificador(n)) throw EDatabaseError(QStringLiteral("Nombre de tabla o columna no válido: '%1'").arg(n));
}

QStringList TTemporal::ColumnasCopiadas() const {
  const QStringList reales = modulo_->Columnas(Taula);
  const QStringList temporales = modulo_->Columnas(TaulaTemporal);
  if (reales.isEmpty()) throw EDatabaseError(QStringLiteral("La tabla %1 no existe.").arg(Taula));
  if (temporales.isEmpty()) throw EDatabaseError(QStringLiteral("La tabla %1 no existe.").arg(TaulaTemporal));
  const QStringList excluidas = modulo_->NoReplicables(Taula);
  QStringList out;
  // A column is copied when both tables have it and the real table's exclusions do not name it.
  // With A, B, C in the real table, A and C in the scratch one and C excluded, only A is left.
  for (const QString& c : reales)
    if (!EsMarca(c) && temporales.contains(c) && !excluidas.contains(c)) out << c;
  // Desar matches scratch and real rows by this column, so a copy without it could not be saved.
  if (!out.contains(CampClau))
    throw EDatabaseError(QStringLiteral("La columna %1 no se copia en %2.").arg(CampClau, TaulaTemporal));
  return out;
}

// Empties the scratch rows but leaves the list of copied keys. A Desar right after it therefore
// deletes from the real table the rows that the last fill brought.
void TTemporal::Buidar() {
  ComprobarNombres();
  Ejecutar(QSqlDatabase::database(modulo_->Conexion(), false),
           QStringLiteral("DELETE FROM %1 WHERE TMP_SESION = ?").arg(TaulaTemporal), {sessio_});
}

void TTemporal::Omplir() {
  ComprobarNombres();
  TRelojEspera espera;
  const QString cn = modulo_->Conexion();
  QSqlDatabase db = QSqlDatabase::database(cn, false);
  TTransaccion t(cn);
  modulo_->RenovarSesion(sessio_, true);  // ours is alive before the lost ones are cleared
  // Earlier rows of this session go first, so that filling again replaces the copy instead of
  // adding to it.
  Buidar();
  modulo_->LimpiarSesionesPerdidas();
  QStringList cols;
  for (const QString& c : ColumnasCopiadas()) cols << Ident(c);
  // TMP_ID is the next generator value times CFG_MAX_UBICACIONS plus CFG_RUB_ID: with 7, 100 and 3
  // it is 703. The generator must be named after the scratch table plus "_GEN". TMP_MODIFICADO
  // starts at 0, so rows nobody marks are not written back. A null ValorFiltre equals no row and
  // leaves the copy empty.
  const QString lista = cols.join(QStringLiteral(", "));
  // One statement on the server; the scratch key keeps the installation's key formula.
  Ejecutar(db,
           QStringLiteral("INSERT INTO %1 (TMP_ID, TMP_SESION, TMP_MODIFICADO, %2) SELECT GEN_ID(%3_GEN, 1) * "
                          "(SELECT FIRST 1 CFG_MAX_UBICACIONS FROM AX_CONFIG) + (SELECT FIRST 1 CFG_RUB_ID FROM AX_CONFIG), "
                          "?, 0, %2 FROM %4 WHERE %5 = ?")
               .arg(TaulaTemporal, lista, TaulaTemporal, Taula, CampFiltre),
           {sessio_, ValorFiltre});
  // Read from the copy, not from the real table, so that the list names exactly the rows that were
  // copied even if others are being added meanwhile.
  auto claves = LeerClaves(db, QStringLiteral("SELECT %1 FROM %2 WHERE TMP_SESION = ?").arg(CampClau, TaulaTemporal), {sessio_});
  // The callback runs at the commit, when this object may already be gone; the weak pointer then
  // makes it do nothing.
  std::weak_ptr<TCopiadas> copiadas = copiadas_;
  TTransaccion::AlConfirmar(cn, [copiadas, claves] {
    if (auto c = copiadas.lock()) c->claves = claves;
  });
  t.Commit();
}

// Writes the marked rows with one MERGE, deletes the real rows whose copy was removed, and clears
// the marks. An exception on the way leaves before t.Commit() and before the new list of keys is
// taken.
void TTemporal::Desar() {
  ComprobarNombres();
  TRelojEspera espera;
  const QString cn = modulo_->Conexion();
  QSqlDatabase db = QSqlDatabase::database(cn, false);
  TTransaccion t(cn);
  // A copy cleared as lost holds nothing: saving it would delete the document's rows.
  if (!modulo_->RenovarSesion(sessio_, false))
    throw EDatabaseError(_("La copia de trabajo del documento se ha perdido al cortarse la conexión; "
                           "vuelva a abrir el documento."));
  // The module points to this copy while the save lasts. TSoltar resets the pointer on leaving,
  // also when a statement throws.
  modulo_->Actual = this;
  struct TSoltar {
    TdmTMP* m;
    ~TSoltar() { m->Actual = nullptr; }
  } soltar{modulo_};

  const QStringList cols = ColumnasCopiadas();
  QStringList destino, origen, sets;
  for (const QString& c : cols) {
    destino << Ident(c);
    origen << QStringLiteral("S.") + Ident(c);
    // The key is what the rows are matched by, so it needs no assignment.
    if (c != CampClau) sets << Ident(c) + QStringLiteral(" = S.") + Ident(c);
  }
  // Marked rows: the real row with the same key is updated, or one is inserted.
  QString merge = QStringLiteral("MERGE INTO %1 R USING (SELECT %2 FROM %3 WHERE TMP_SESION = ? AND TMP_MODIFICADO = 1) S "
                                 "ON R.%4 = S.%4 ")
                      .arg(Taula, destino.join(QStringLiteral(", ")), TaulaTemporal, CampClau);
  // When the key is the one column copied there is nothing to update, and an empty SET list would
  // not be valid SQL.
  if (!sets.isEmpty()) merge += QStringLiteral("WHEN MATCHED THEN UPDATE SET ") + sets.join(QStringLiteral(", ")) + QLatin1Char(' ');
  merge += QStringLiteral("WHEN NOT MATCHED THEN INSERT (%1) VALUES (%2)")
               .arg(destino.join(QStringLiteral(", ")), origen.join(QStringLiteral(", ")));
  Ejecutar(db, merge, {sessio_});

  // Removed rows: only those the copy held and no longer holds.
  const auto actuales =
      LeerClaves(db, QStringLiteral("SELECT %1 FROM %2 WHERE TMP_SESION = ?").arg(CampClau, TaulaTemporal), {sessio_});
  QSqlQuery borrar(db);
  bool preparada = false;
  // With keys 1, 2, 3 copied and 1, 3, 4 in the copy now, 2 is deleted. Rows that others added to
  // the document since the fill are not in the list and stay.
  for (auto it = copiadas_->claves.cbegin(); it != copiadas_->claves.cend(); ++it) {
    if (actuales.contains(it.key())) continue;
    if (!preparada) {
      // Prepared at the first removed row and reused for the rest. The filter is part of the
      // condition, so a row that has moved to another document in the meantime is not deleted.
      if (!borrar.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?").arg(Taula, CampClau, CampFiltre)))
        throw EDatabaseError(MensajeServidor(borrar.lastError()));
      preparada = true;
    }
    borrar.bindValue(0, it.value());
    borrar.bindValue(1, ValorFiltre);
    if (!borrar.exec()) throw EDatabaseError(MensajeServidor(borrar.lastError()));
  }
  borrar.finish();
  // With the marks cleared, a second save writes just what is marked after this one.
  Ejecutar(db, QStringLiteral("UPDATE %1 SET TMP_MODIFICADO = 0 WHERE TMP_MODIFICADO = 1 AND TMP_SESION = ?").arg(TaulaTemporal),
           {sessio_});
  // The copy holds what it holds now once that is committed; a rollback keeps the old list.
  std::weak_ptr<TCopiadas> copiadas = copiadas_;
  TTransaccion::AlConfirmar(cn, [copiadas, actuales] {
    if (auto c = copiadas.lock()) c->claves = actuales;
  });
  t.Commit();
}
