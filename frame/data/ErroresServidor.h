#pragma once
// The server's own words for a foreign-key violation or a lock conflict, said for the user in
// Spanish: which records hold it and what to do. The data module's message watcher applies it
// to every warning and error shown (frame/data/Data.cpp); it needs no database itself.
#include <QString>
#include <functional>

struct TNombresTablas {
  // The table a foreign-key constraint points to, by the constraint's name; empty when unknown.
  std::function<QString(const QString& restriccion)> tablaReferida;
  // A table's name in words ("Ventas"); empty when unknown.
  std::function<QString(const QString& tabla)> descripcion;
};

// The text with each foreign-key violation ("violation of FOREIGN KEY constraint ... on table
// ...", its kind and its "Problematic key value is (...)") and each run of lock-conflict lines
// ("deadlock", "lock conflict on no wait transaction", "update conflicts with concurrent
// update", "concurrent transaction number is N"), with the place in a procedure or trigger that
// follows them, put in Spanish. Anything else stays as it was.
QString TraducirErrorServidor(const QString& texto, const TNombresTablas& nombres);

// A table's name as words when the catalogue has no description: "AX_PROVINCIAS" -> "Provincias".
QString NombreTablaLegible(const QString& tabla);
