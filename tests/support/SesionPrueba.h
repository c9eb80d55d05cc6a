#pragma once
// A started program session for tests: a fresh copy of the template database, its
// Lentora.ini, and the data module created on it with the session values filled.
#include <QStringList>
#include <memory>

#include "frame/data/Data.h"
#include "tests/support/BaseDatosPrueba.h"

class TSesionPrueba {
 public:
  // Prepares the database and the INI; Iniciar() runs the data module's start.
  TSesionPrueba();
  ~TSesionPrueba();

  // Creates the data module (program folder = the database's folder) and runs its start.
  // Any message it shows fails the test unless `permitirMensajes`.
  bool Iniciar(const QStringList& argumentos = {"Lentora"}, bool permitirMensajes = false);
  std::unique_ptr<TdmData> NuevoDataModule() const;

  TBaseDatosPrueba bd;
  QString ini;
  std::unique_ptr<TdmData> data;
};
