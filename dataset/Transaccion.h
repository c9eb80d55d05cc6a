#pragma once
// A transaction scope on one named connection. The first scope opened on a connection starts
// the transaction; a scope opened while another is open joins it: only the outermost one
// commits. The datasets' ApplyUpdates and the working copies join an open scope instead of
// committing on their own, so a document and everything saved with it are written together or
// not at all.
//
//   TTransaccion t(conexion);   // starts, or joins the open one
//   cds->ApplyUpdates(0);       // writes, keeps its change log until the commit
//   copia.Desar();
//   t.Commit();                 // outermost: commits, then the change logs are merged
//
// Leaving the scope without Commit (an exception, an early return) rolls back; so does
// Rollback(). A rolled-back apply keeps its change log: the user's changes stay and the next
// save writes them again. A scope that joined another only marks the outer one to roll back.
// A dataset applied inside a scope is not changed again before the scope ends: the commit
// marks its whole change log as written.
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TClientDataSet;

class TTransaccion {
 public:
  // Throws EDatabaseError when the connection is unknown, cannot open or refuses to start.
  explicit TTransaccion(const QString& conexion);
  ~TTransaccion();
  TTransaccion(const TTransaccion&) = delete;
  TTransaccion& operator=(const TTransaccion&) = delete;

  // Outermost scope: commits and runs the work waiting for it (merging the change logs). A
  // joined scope: nothing yet, the outer one commits. Throws EDatabaseError, after rolling
  // back, when the server refuses the commit or a write inside the scope failed.
  void Commit();
  // Rolls back (a joined scope marks the outer one to roll back).
  void Rollback();
  // Whether this scope joined one opened before it.
  bool Unida() const { return unida_; }
  QString Conexion() const { return conexion_; }

  // The open scope of a connection, or null.
  static TTransaccion* Abierta(const QString& conexion);
  // Work to run once the outermost scope has committed (in the order given); dropped on
  // rollback. Runs at once when no scope is open on the connection.
  static void AlConfirmar(const QString& conexion, std::function<void()> f);
  // A write inside the open scope failed: the scope can only roll back.
  static void MarcarFallida(const QString& conexion);
  // Whether `ds` (a root dataset) applied in the open scope and waits for its commit.
  static bool Pendiente(const QString& conexion, const TClientDataSet* ds);
  static void AnotarPendiente(const QString& conexion, TClientDataSet* ds);

  struct Estado;  // internal: shared by the scopes of one connection

 private:
  void Terminar(bool confirmar);

  QString conexion_;
  bool unida_ = false;
  bool terminada_ = false;
  std::shared_ptr<Estado> estado_;
};
