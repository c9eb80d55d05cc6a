#pragma once
// The Access databases of the makers' ordering programs, reached through ODBC (Qt's QODBC
// driver). The connection string comes from the workstation's settings with "%1" for the
// file, so another ODBC driver can stand in (the tests use SQLite's); the key of a row just
// inserted is read on the same connection with the settings' identity query ("SELECT
// @@IDENTITY" for Access), never as the table's highest key, which another writer may have
// moved. Every statement takes bound parameters.
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "platform/Errores.h"

namespace Plataforma {

class EAccess : public EMensajeUsuario {
 public:
  explicit EAccess(const QString& mensaje) : EMensajeUsuario(mensaje, TTipo::Fallo) {}
  ~EAccess() override;
};

struct TConexionAccess {
  // "%1" is replaced by the file's native path.
  QString plantilla = QStringLiteral("DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=%1");
  QString identidad = QStringLiteral("SELECT @@IDENTITY");
};

class TBaseAccess {
 public:
  // Opens `fichero`; throws EAccess naming the file and the driver's reason.
  TBaseAccess(const QString& fichero, const TConexionAccess& conexion);
  ~TBaseAccess();
  TBaseAccess(const TBaseAccess&) = delete;
  TBaseAccess& operator=(const TBaseAccess&) = delete;

  void Empezar();
  void Confirmar();
  void Deshacer();  // no exception: used while unwinding
  bool EnTransaccion() const { return transaccion_; }

  // Throw EAccess with the statement's reason.
  QSqlQuery Ejecutar(const QString& sql, const QVariantList& valores = {});
  QVariant Valor(const QString& sql, const QVariantList& valores = {});
  // Inserts and returns the new row's key.
  qint64 Insertar(const QString& sql, const QVariantList& valores);

 private:
  QString nombre_, fichero_;
  TConexionAccess conexion_;
  bool transaccion_ = false;
};

// The transaction of a scope: rolled back unless Confirmar() was called.
class TTransaccionAccess {
 public:
  explicit TTransaccionAccess(TBaseAccess& bd) : bd_(bd) { bd_.Empezar(); }
  ~TTransaccionAccess() {
    if (!hecha_) bd_.Deshacer();
  }
  void Confirmar() {
    bd_.Confirmar();
    hecha_ = true;
  }

 private:
  TBaseAccess& bd_;
  bool hecha_ = false;
};

}  // namespace Plataforma
