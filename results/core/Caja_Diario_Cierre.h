#pragma once
// Closing and reopening a day of a till or bank account: the only writes of the day ledgers.
#include <QDate>
#include <QString>
#include <optional>

#include "dataset/Money.h"

// The deposit of a till's closing into another account.
struct TIngresoCierre {
  qint64 cuentaDestino = 0;
  Money importe;
};

enum class TResultadoCierre { Cerrado, YaCerrado };

// Writes the deposit (when given and positive) and closes the day in one transaction on the
// connection: either both are written or neither. A day found closed (also by another
// workstation that closed it meanwhile) gives YaCerrado and writes nothing. Other failures
// (an exception of a trigger, a missing grant, a lock held past one retry) throw EDatabaseError
// with "No se ha podido cerrar el día." and the server's reason.
TResultadoCierre CerrarDiaCuenta(const QString& conexion, qint64 cuenta, QDate dia, qint64 empleado, qint64 optica,
                                 const std::optional<TIngresoCierre>& ingreso);
// Reopens the day and every later closed day. False when the day was not closed; a failure
// throws EDatabaseError with "No se ha podido abrir el día." and the server's reason.
bool AbrirDiaCuenta(const QString& conexion, qint64 cuenta, QDate dia);
