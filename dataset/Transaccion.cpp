/*
 * Groups the work on one named connection into a single commit or rollback, with the open scopes
 * kept per thread. The constructor looks for an entry in Abiertas: if there is one it shares that
 * Estado, otherwise it begins the transaction and registers itself. Failures, waiting datasets and
 * queued callbacks all gather in the shared Estado. Terminar on the outermost scope ends the
 * transaction and then settles the datasets and callbacks.
 */
#include "dataset/Transaccion.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetTypes.h"

// The QPointer entries become null when a dataset is destroyed, so one freed before the scope ends
// is skipped instead of called.
struct TTransaccion::Estado {
  bool fallida = false;
  std::vector<std::function<void()>> alConfirmar;
  std::vector<QPointer<TClientDataSet>> pendientes;
};

namespace {
// The outermost open scope of each connection. A connection belongs to the thread that opened
// it, and so do its scopes: each thread keeps its own.
QHash<QString, std::shared_ptr<TTransaccion::Estado>>& Abiertas() {
  thread_local QHash<QString, std::shared_ptr<TTransaccion::Estado>> h;
  return h;
}
QHash<QString, TTransaccion*>& Externas() {
  thread_local QHash<QString, TTransaccion*> h;
  return h;
}

QSqlDatabase Conectar(const QString& conexion) {
  QSqlDatabase db = QSqlDatabase::database(conexion, false);
  if (!db.isValid()) throw EDatabaseError(QStringLiteral("Conexión '%1' no encontrada.").arg(conexion));
  if (!db.isOpen() && !db.open()) throw EDatabaseError(MensajeServidor(db.lastError()));
  return db;
}
}  // namespace

TTransaccion::TTransaccion(const QString& conexion) : conexion_(conexion) {
  auto it = Abiertas().find(conexion);
  if (it != Abiertas().end()) {
    unida_ = true;
    estado_ = *it;
    return;
  }
  QSqlDatabase db = Conectar(conexion);
  if (!db.transaction()) throw EDatabaseError(MensajeServidor(db.lastError()));
  estado_ = std::make_shared<Estado>();
  // Registered only once the transaction has begun: a constructor that throws runs no destructor,
  // so an earlier entry would stay behind.
  Abiertas().insert(conexion, estado_);
  Externas().insert(conexion, this);
}

TTransaccion::~TTransaccion() {
  if (!terminada_) Terminar(false);
}

TTransaccion* TTransaccion::Abierta(const QString& conexion) { return Externas().value(conexion, nullptr); }

void TTransaccion::Commit() {
  if (terminada_) throw EDatabaseError(QStringLiteral("La transacción ya había terminado."));
  if (estado_->fallida) {
    Terminar(false);
    throw EDatabaseError(QStringLiteral("La transacción se ha deshecho porque una de sus escrituras falló."));
  }
  Terminar(true);
}

void TTransaccion::Rollback() {
  if (!terminada_) Terminar(false);
}

void TTransaccion::Terminar(bool confirmar) {
  // Set before anything can throw, so the destructor does not end the scope a second time after a
  // refused commit.
  terminada_ = true;
  if (unida_) {
    if (!confirmar) estado_->fallida = true;
    return;
  }
  // Both entries go before datasets and callbacks run: a callback that opens a scope on this
  // connection starts a new transaction instead of joining the finished one.
  Abiertas().remove(conexion_);
  Externas().remove(conexion_);
  QSqlDatabase db = QSqlDatabase::database(conexion_, false);
  if (confirmar) {
    if (!db.commit()) {
      // The message is taken before the rollback, which may replace the last error.
      const QString m = MensajeServidor(db.lastError());
      db.rollback();
      for (auto& ds : estado_->pendientes)
        if (ds) ds->EndTransaction(false);
      throw EDatabaseError(m);
    }
    for (auto& ds : estado_->pendientes)
      if (ds) ds->EndTransaction(true);
    // Committed: what waits for it must not turn the save into a failure.
    for (auto& f : estado_->alConfirmar) {
      try {
        f();
      } catch (...) {
      }
    }
  } else {
    db.rollback();
    for (auto& ds : estado_->pendientes)
      if (ds) ds->EndTransaction(false);
  }
}

void TTransaccion::AlConfirmar(const QString& conexion, std::function<void()> f) {
  auto it = Abiertas().find(conexion);
  // Run at once, an exception from f reaches the caller; from the queue it is swallowed.
  if (it == Abiertas().end()) f();
  else (*it)->alConfirmar.push_back(std::move(f));
}

void TTransaccion::MarcarFallida(const QString& conexion) {
  auto it = Abiertas().find(conexion);
  if (it != Abiertas().end()) (*it)->fallida = true;
}

bool TTransaccion::Pendiente(const QString& conexion, const TClientDataSet* ds) {
  auto it = Abiertas().find(conexion);
  if (it == Abiertas().end()) return false;
  for (const auto& p : (*it)->pendientes)
    if (p == ds) return true;
  return false;
}

void TTransaccion::AnotarPendiente(const QString& conexion, TClientDataSet* ds) {
  auto it = Abiertas().find(conexion);
  if (it != Abiertas().end()) (*it)->pendientes.push_back(ds);
}
