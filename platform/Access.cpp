/*
 * Wraps one ODBC connection per object, registered with Qt under a name of its own. The methods
 * look the connection up by that name instead of keeping a QSqlDatabase member, because Qt wants
 * no handles left when a connection is removed. Ejecutar is the base of Valor and Insertar, and
 * turns driver errors into EAccess. transaccion_ records whether a rollback is still owed, which
 * Deshacer and the destructor rely on.
 */
#include "platform/Access.h"

#include <QAtomicInt>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>

namespace Plataforma {

EAccess::~EAccess() = default;

namespace {
QString Motivo(const QSqlError& e) {
  const QString t = e.text().trimmed();
  return t.isEmpty() ? QStringLiteral("?") : t;
}
}  // namespace

TBaseAccess::TBaseAccess(const QString& fichero, const TConexionAccess& conexion)
    : fichero_(fichero), conexion_(conexion) {
  static QAtomicInt contador;
  // The atomic counter gives each object a different name, even when two open the same file.
  nombre_ = QStringLiteral("access-%1").arg(contador.fetchAndAddRelaxed(1));
  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), nombre_);
  db.setDatabaseName(conexion.plantilla.arg(QDir::toNativeSeparators(fichero)));
  if (!db.open()) {
    const QString motivo = Motivo(db.lastError());
    // The handle is released before the connection is removed. This must be done here, since the
    // destructor does not run when the constructor throws.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(nombre_);
    throw EAccess(QStringLiteral("No se ha podido abrir la base de datos %1: %2")
                      .arg(QDir::toNativeSeparators(fichero), motivo));
  }
}

TBaseAccess::~TBaseAccess() {
  {
    QSqlDatabase db = QSqlDatabase::database(nombre_, false);
    if (transaccion_) db.rollback();
    db.close();
  }
  QSqlDatabase::removeDatabase(nombre_);
}

void TBaseAccess::Empezar() {
  QSqlDatabase db = QSqlDatabase::database(nombre_, false);
  if (!db.transaction())
    throw EAccess(QStringLiteral("No se ha podido empezar la transacción en %1: %2")
                      .arg(QDir::toNativeSeparators(fichero_), Motivo(db.lastError())));
  transaccion_ = true;
}

void TBaseAccess::Confirmar() {
  QSqlDatabase db = QSqlDatabase::database(nombre_, false);
  if (!db.commit())
    throw EAccess(QStringLiteral("No se han podido guardar los cambios en %1: %2")
                      .arg(QDir::toNativeSeparators(fichero_), Motivo(db.lastError())));
  // Reached only after a successful commit; if it fails the flag stays set, so Deshacer or the
  // destructor still rolls back.
  transaccion_ = false;
}

void TBaseAccess::Deshacer() {
  if (!transaccion_) return;
  QSqlDatabase::database(nombre_, false).rollback();
  transaccion_ = false;
}

QSqlQuery TBaseAccess::Ejecutar(const QString& sql, const QVariantList& valores) {
  QSqlQuery q(QSqlDatabase::database(nombre_, false));
  if (!q.prepare(sql)) throw EAccess(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fichero_), Motivo(q.lastError())));
  // Values are bound by position, so their order must follow the placeholders in the statement.
  for (int i = 0; i < valores.size(); ++i) q.bindValue(i, valores[i]);
  if (!q.exec()) throw EAccess(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fichero_), Motivo(q.lastError())));
  return q;
}

QVariant TBaseAccess::Valor(const QString& sql, const QVariantList& valores) {
  QSqlQuery q = Ejecutar(sql, valores);
  // No row gives an invalid QVariant.
  return q.next() ? q.value(0) : QVariant();
}

qint64 TBaseAccess::Insertar(const QString& sql, const QVariantList& valores) {
  // Finished first, so the insert's statement is no longer active when the identity query runs.
  Ejecutar(sql, valores).finish();
  bool ok = false;
  const qint64 id = Valor(conexion_.identidad).toLongLong(&ok);
  // The row is already inserted at this point; only a surrounding transaction can take it back.
  if (!ok || id <= 0)
    throw EAccess(QStringLiteral("%1: no se ha podido leer la clave de la fila añadida")
                      .arg(QDir::toNativeSeparators(fichero_)));
  return id;
}

}  // namespace Plataforma
