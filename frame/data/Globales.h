#pragma once
// Process-wide session values: where and by whom the program is being used.
// Set only at start (TdmData) and at each login; read directly by every window.
#include <QDate>
#include <QString>

extern qint64 IdOptica;           // current shop (AX_EMPRESAS.ID)
extern qint64 IdRubOptica;        // EMP_RUB_ID of the current shop
extern qint64 IdTarifaOptica;     // price list of the shop chosen at login
extern QString NombreOptica;
extern qint64 IdUbicacion;        // replication site number
extern QString NombreUbicacion;
extern qint64 MaxUbicaciones;     // key multiplier of record windows
extern qint64 IdDepositoLentes;
extern bool IvaPorTipoCliente;
extern QString PaisConfigurado;
extern QString FicheroIni;        // full path of Lentora.ini
extern int MinutosBloqueo;
extern qint64 IdEmpleado;         // -1 is the technical-service account
extern QString NombreEmpleado;
extern int NivelSeguridad;        // 1 = no access, 5 = administrator
extern bool ModoConfidencial;     // the login's confidential mode: reports hide what is not invoiced
extern int VersionMayor;
extern int VersionMenor;
extern int VersionRevision;

// The empty date of date fields and date parameters: 30 December 1899.
QDate FechaNula();

// Resets every value to its state before start-up (tests start several sessions in one process).
void ReiniciarGlobales();
