#pragma once
// The journal as the two dBase tables ContaPlus imports: the templates "EnlaceContaPlus.dbf"
// and "EnlaceContaPlus_Cuentas.dbf" copied into the folder as ASIENTOS.DBF and CUENTAS.DBF and
// filled by column name, so a shop may ship the accounting program's own templates.
#include <QString>
#include <vector>

#include "results/core/TraspasoContable_Asientos.h"

namespace Contabilidad {

// SUBCTA: the account, or for a line with a shop number whose account ends in "0000", its first
// eight characters followed by the shop ("70000000" + "0003").
QString SubcuentaContaPlus(const TLinea& l);
// Throws EMensajeUsuario when a template is missing, a copy or a write fails, or a column is
// missing from a template.
void EscribirContaPlus(const std::vector<TLinea>& lineas, const QString& carpetaPlantillas, const QString& carpeta);

}  // namespace Contabilidad
