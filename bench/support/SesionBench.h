#pragma once
// A program session for benchmarks: a new database (the whole schema) in a temporary folder,
// its Lentora.ini, and the data module started on it, with every message box answered "no".
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "frame/data/Data.h"
#include "frame/data/Rutines.h"

class TSesionBench {
 public:
  TSesionBench();
  ~TSesionBench();
  // The database and its Lentora.ini only (the version numbers set as the program's).
  bool CrearBase(QString* error);
  // CrearBase, then the data module started on it. False with the reason on failure.
  bool Iniciar(QString* error);
  QString Carpeta() const { return dir_.path() + '/'; }
  // A SYSDBA connection to the same database, for what a fixture needs beyond the program's
  // rights (recomputing index statistics, as a restore does). Opened at the first call.
  QSqlDatabase Administrador();
  TdmData& Data() { return *data_; }

 private:
  struct TSilencio : TRespondedor {
    Respuesta Responder(TipoMensaje, const QString&) override { return Respuesta::No; }
    int Dialogo(QDialog*) override { return 0; }
  };
  QTemporaryDir dir_;
  TSilencio silencio_;
  std::unique_ptr<TdmData> data_;
};
