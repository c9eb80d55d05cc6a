#pragma once
// A SELECT kept prepared on the connection's attachment between reads, each read in a
// transaction of its own, so that a list reread again and again pays the statement's prepare
// once and still reads what others committed since. The QIBASE driver cannot do this: a
// statement it keeps runs in the transaction it was prepared in (an old snapshot).
//
// Only what reads exactly as the driver reads goes this way (texts, integers, scaled numbers,
// floating point, dates, times and timestamps, bound by name); anything else, and any failure
// before the first row, is left to the caller's QSqlQuery, which then reports the error as it
// always has. Values come out as the driver gives them (same types, nulls typed the same).
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class TLecturaPreparada {
 public:
  TLecturaPreparada();
  ~TLecturaPreparada();
  TLecturaPreparada(const TLecturaPreparada&) = delete;
  TLecturaPreparada& operator=(const TLecturaPreparada&) = delete;

  // Runs `sql` on `db` with the named values `valor(name)` (names without the colon). False
  // when it cannot be read this way: nothing was read and no error stands (the caller reads it
  // through the driver).
  bool Ejecutar(QSqlDatabase db, const QString& sql, const std::function<QVariant(const QString&)>& valor);
  // The columns as the driver's QSqlQuery::record() describes them.
  const QSqlRecord& Registro() const;
  // The next row; false at the end or on an error (Error() then holds it).
  bool Siguiente();
  QVariant Valor(int columna) const;
  QSqlError Error() const;
  // Closes the cursor and ends the read's transaction (also when a read is stopped).
  void Terminar();
  // Frees the kept statement (a closed dataset holds nothing on the server).
  void Liberar();
  // Reads in a read-only, read-committed transaction (nothing the statement runs may write):
  // such a transaction ends without a write to the transaction pages, so a read costs no wait
  // for the disk. Off by default: each read runs as a statement the driver prepares runs.
  void SoloLectura(bool s);

  // A read-only, read-committed transaction that several kept reads of one attachment run in,
  // one after another (each read still sees what others committed before it): one start and
  // one end for the reads of one event instead of one each. Begun by the first read run in it,
  // ended by Terminar() or at destruction; a read on another attachment runs in its own.
  class TTransaccionComun {
   public:
    TTransaccionComun();
    ~TTransaccionComun();
    TTransaccionComun(const TTransaccionComun&) = delete;
    TTransaccionComun& operator=(const TTransaccionComun&) = delete;
    void Terminar();

   private:
    friend class TLecturaPreparada;
    struct TImpl;
    std::unique_ptr<TImpl> d_;
  };
  // Runs the reads of a read-only statement (SoloLectura) in `t` until called again (nullptr:
  // each in a transaction of its own again). `t` must outlive the reads run in it.
  void EnTransaccion(TTransaccionComun* t);

  // Frees every statement kept on the connection, for statements that change the tables or
  // procedures they name (the server refuses to drop what a prepared statement uses).
  static void LiberarTodas(const QString& conexion);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> d_;
};
