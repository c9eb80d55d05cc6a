#pragma once
// The program's roles and what they may use. Every object of the schema is granted to both roles
// from the catalogue, once every script has run, so an object a later script adds needs no grant
// of its own; the check lists what a role still cannot use.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

inline constexpr const char* RolesPrograma[] = {"APLICACION", "ACTUALIZACION"};

// Grants both roles every right on the tables, views, procedures, functions, packages,
// exceptions and sequences of the database (names from the catalogue), and both roles to the
// database administrator and to the application account; roles the scripts did not make are
// made here. False with the server's message.
bool ConcederPrivilegiosRoles(QSqlDatabase cn, QString* error);

// One line per object the role lacks a right on: "EXCEPTION CX_DIA_CERRADO (USAGE)",
// "TABLE AX_CONFIG (SELECT, DELETE)". Empty when the role may use everything. On a read failure
// returns a single line with the server's message and sets `error`.
QStringList ObjetosSinPrivilegio(QSqlDatabase cn, const QString& rol, QString* error = nullptr);
