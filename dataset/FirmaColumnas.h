#pragma once
// The columns of an executed statement as the server describes them (names, tables, types,
// scales, lengths, nullability), in a few bytes asked of the statement itself. Two reads with
// the same signature have the same columns, so the second need not ask the driver for its
// record (which reads the catalogue once per NUMERIC/DECIMAL column every time).
#include <QByteArray>

class QSqlQuery;

// Empty when the driver is not Firebird's or the description does not fit.
QByteArray FirmaColumnas(const QSqlQuery& q);
