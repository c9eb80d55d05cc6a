#pragma once
// A mailing's recipients written to a copy of the export template, an Access database with the
// table "Clientes", for office software. No widgets.
#include <QString>

#include "platform/Access.h"

class TClientDataSet;

namespace Mailings {

// The template's name, beside the program.
inline constexpr const char* kPlantillaExportacion = "Exportacion.Mdb";

// Copies `plantilla` and fills its table "Clientes" with one row per row of `datos` (the letters'
// recipient data, in its order), then puts the copy at `destino`, replacing what was there. The
// file is filled beside its destination and moved there only once complete: a missing template,
// an ODBC driver that does not answer or a refused row throws (EMensajeUsuario, EAccess) and
// leaves `destino` as it was. The rows written.
int ExportarClientes(TClientDataSet& datos, const QString& plantilla, const QString& destino,
                     const Plataforma::TConexionAccess& conexion);

}  // namespace Mailings
