#pragma once
// The cash count's arithmetic, kept apart from its window.
#include <QString>
#include <array>

#include "dataset/Money.h"

// The fifteen euro coins and notes, in cents, in the order of the count's edits.
inline constexpr std::array<int, 15> CuadreValoresCentimos = {1,    2,    5,    10,   20,    50,    100,  200,
                                                              500,  1000, 2000, 5000, 10000, 20000, 50000};

// Σ count × face value.
Money CuadreEfectivoContado(const std::array<int, 15>& cantidades);
// What "Efectivo" holds: the counted cash when something was counted, else what was typed.
Money CuadreEfectivo(Money contado, Money tecleado);
Money CuadreTotalCaja(Money efectivo, Money tarjetas);
Money CuadreCajaEstimada(Money apertura, Money entradas, Money salidas);
Money CuadreDiferencia(Money estimada, Money total);
Money CuadreImporteCierre(Money estimada, Money ingresar);
// A deposit other than zero needs the account it goes to.
bool CuadreFaltaCuentaIngreso(Money ingresar, bool hayCuenta);
// Only a positive deposit is written; a negative one passes the check and writes nothing.
bool CuadreEscribeIngreso(Money ingresar);

// An amount as the count's editors hold it ("1234,5", "1.234,50", "-20"); empty is 0.
// False in *ok for text that is no amount.
Money CuadreLeerImporte(const QString& texto, bool* ok = nullptr);
// An amount as the count shows it: "1.234,50".
QString CuadreTextoImporte(Money m);
