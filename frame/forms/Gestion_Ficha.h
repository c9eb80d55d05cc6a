#pragma once
// The factory a browse list opens its record card class through.
#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"

template <class T>
TFabricaFicha FabricaFicha() {
  return [](QWidget* owner, const QVariant& id, TClientDataSet* navegacion,
            std::function<void(const QVariant&)> alGuardar) -> QWidget* {
    const qint64 clave = id.isNull() ? -1 : id.toLongLong();
    return TfrmFicha::CreateConIdAlGuardarClave<T>(
        owner, clave, [alGuardar](qint64 k) { if (alGuardar) alGuardar(k); }, navegacion);
  };
}
