#pragma once
// Stand-ins of the makers' Access databases for the tests: SQLite files reached through the
// SQLite ODBC driver, with the tables and columns the ordering channels write and read
// (Hoyalog's "NHTran.mdb" and "NHMast.mdb", HispanoLab's "MultiLab.mdb").
#include <QString>
#include <QStringList>

#include "platform/Access.h"

// The connection settings that reach a stand-in.
Plataforma::TConexionAccess ConexionAccessPrueba();

// Create the file with its tables (empty) and return its path.
QString CrearNHTran(const QString& carpeta);
QString CrearNHMast(const QString& carpeta);
QString CrearMultiLab(const QString& carpeta);

// The rows of a query as lines of "|"-joined values (null as "NULL"), for comparisons with rows
// written by hand.
QStringList FilasAccess(const QString& fichero, const QString& sql);
