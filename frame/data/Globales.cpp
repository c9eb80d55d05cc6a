/*
 * Defines the process-wide session values and puts them back to zero, false or empty.
 * ReiniciarGlobales lists each variable by name, so a new global must be added there too or its
 * value would carry over into the next session.
 */
#include "frame/data/Globales.h"

qint64 IdOptica = 0;
qint64 IdRubOptica = 0;
qint64 IdTarifaOptica = 0;
QString NombreOptica;
qint64 IdUbicacion = 0;
QString NombreUbicacion;
qint64 MaxUbicaciones = 0;
qint64 IdDepositoLentes = 0;
bool IvaPorTipoCliente = false;
QString PaisConfigurado;
QString FicheroIni;
int MinutosBloqueo = 0;
qint64 IdEmpleado = 0;
QString NombreEmpleado;
int NivelSeguridad = 0;
bool ModoConfidencial = false;
int VersionMayor = 0;
int VersionMenor = 0;
int VersionRevision = 0;

QDate FechaNula() { return QDate(1899, 12, 30); }

void ReiniciarGlobales() {
  IdOptica = IdRubOptica = IdTarifaOptica = 0;
  NombreOptica.clear();
  IdUbicacion = 0;
  NombreUbicacion.clear();
  MaxUbicaciones = 0;
  IdDepositoLentes = 0;
  IvaPorTipoCliente = false;
  PaisConfigurado.clear();
  // With this empty, a default-constructed TLentoraIni goes back to the file in the program
  // folder.
  FicheroIni.clear();
  MinutosBloqueo = 0;
  IdEmpleado = 0;
  NombreEmpleado.clear();
  NivelSeguridad = 0;
  ModoConfidencial = false;
  VersionMayor = VersionMenor = VersionRevision = 0;
}
