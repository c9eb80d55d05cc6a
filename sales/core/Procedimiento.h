#pragma once
// A selectable procedure that gives one key, run the one way the sale's services run them.
#include <QString>
#include <QVariantList>
#include <functional>

namespace Ventas {

// Runs `sql` with `valores` in a TTransaccion scope on `conexion` and gives the first column of
// its first row (0 when none). The procedure's exceptions, raised at the fetch too, come out as
// EDatabaseError. Inside an open scope it joins it and a failure marks it to roll back. In a
// scope of its own it commits; while `reintentar` says so of the server's message, it waits its
// turn: it runs the whole transaction again after a short random pause, for `esperaMs` in all,
// and only then gives the message.
qint64 ClaveProcedimiento(const QString& conexion, const QString& sql, const QVariantList& valores,
                          const std::function<bool(const QString&)>& reintentar = {}, int esperaMs = 0);

}  // namespace Ventas
