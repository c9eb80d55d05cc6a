#include "tests/support/SesionPrueba.h"

#include <gtest/gtest.h>

#include "frame/data/Globales.h"
#include "tests/support/Respondedor.h"
#include "Version.h"

TSesionPrueba::TSesionPrueba() {
  ReiniciarGlobales();
  VersionMayor = LENTORA_VERSION_MAJOR;
  VersionMenor = LENTORA_VERSION_MINOR;
  VersionRevision = LENTORA_VERSION_PATCH;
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
  TRespondedorPrueba r;
  const bool ok = data->DataModuleCreate(argumentos);
  if (!permitirMensajes && !r.Mensajes().empty())
    ADD_FAILURE() << "unexpected messages at start: " << r.Textos().join(" | ").toStdString();
  return ok;
}
