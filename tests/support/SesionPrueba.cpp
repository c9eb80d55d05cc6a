/*
 * Ties a test database, its INI file and a data module into one session; a database that isn't
 * valid makes Iniciar return false.
 */
#include "tests/support/SesionPrueba.h"

#include <gtest/gtest.h>

#include "tests/support/Respondedor.h"

TSesionPrueba::TSesionPrueba() {
  TBaseDatosPrueba::ReiniciarSesion();
  if (bd.Valida()) ini = bd.EscribirIni();
}

TSesionPrueba::~TSesionPrueba() { data.reset(); }

std::unique_ptr<TdmData> TSesionPrueba::NuevoDataModule() const {
  auto d = std::make_unique<TdmData>();
  d->SetCarpetaPrograma(bd.Carpeta());
  return d;
}

bool TSesionPrueba::Iniciar(const QStringList& argumentos, bool permitirMensajes) {
  if (!bd.Valida()) return false;
  data = NuevoDataModule();
  // Must exist before DataModuleCreate runs, as the messages shown during the start are read from
  // it afterwards.
  TRespondedorPrueba r;
  const bool ok = data->DataModuleCreate(argumentos);
  if (!permitirMensajes && !r.Mensajes().empty())
    ADD_FAILURE() << "unexpected messages at start: " << r.Textos().join(" | ").toStdString();
  return ok;
}
