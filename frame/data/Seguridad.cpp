/*
 * Answers what the logged employee may do, from the rows of cdsSeguridad and the level in
 * NivelSeguridad. FilaDerechos reads the stored row, LeerDerechos puts the fixed rules for the
 * extreme levels before it, and the checks pick one flag of the result. Rights reach a window by
 * three routes: at once through the receptor, as a pending set that TomarDerechosFicha takes, or
 * held in a TDerechosCapturados until Obtener.
 */
#include "frame/data/Seguridad.h"

#include <QVariantList>

#include "dataset/ClientDataSet.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

namespace {

// `derecho` points to the flag to test, so the six checks share this body. `avisar` decides the
// message alone, not the answer.
bool Comprobar(bool TDerechos::*derecho, const QString& accion, bool avisar) {
  const bool ok = LeerDerechos(accion, NivelSeguridad).*derecho;
  if (!ok && avisar) MostrarAviso(_("No tiene Derechos para acceder a esta Opción"));
  return ok;
}

// Kept apart from the rights because a pending set may refuse everything, which is not the same as
// nothing pending.
bool fichaPendiente = false;
TDerechos derechosFicha;

}  // namespace

TDerechos FilaDerechos(const QString& accion, int nivel) {
  TDerechos d;
  TClientDataSet* ds = dmData ? dmData->cdsSeguridad : nullptr;
  // Locate leaves cdsSeguridad on the row it found, and the flags below are read from there.
  if (!ds || !ds->Locate(QStringLiteral("SEG_ACCION;SEG_NIV_ID"), QVariantList{accion, nivel})) return d;
  // Anything other than 1 is a refusal, a null included.
  auto si = [ds](const char* columna) { return ds->FieldByName(QString::fromLatin1(columna))->AsInteger() == 1; };
  d.Consultar = si("SEG_ACCESO_CONSULTAR");
  d.Modificar = si("SEG_ACCESO_MODIFICAR");
  d.Alta = si("SEG_ACCESO_ALTA");
  d.Eliminar = si("SEG_ACCESO_ELIMINAR");
  d.Imprimir = si("SEG_ACCESO_IMPRIMIR");
  d.CambioOptica = si("SEG_ACCESO_CAMBIO_OPTICA");
  return d;
}

TDerechos LeerDerechos(const QString& accion, int nivel) {
  // Decided before the table is touched, so these levels need no row. 0 and negative levels count
  // as 1; 6 or more is looked up like 2 to 4.
  if (nivel == 5) return TDerechos::Todos();
  if (nivel <= 1) return {};
  return FilaDerechos(accion, nivel);
}

bool TieneDerechoConsultar(const QString& Accion, bool Avisar) { return Comprobar(&TDerechos::Consultar, Accion, Avisar); }
bool TieneDerechoModificar(const QString& Accion, bool Avisar) { return Comprobar(&TDerechos::Modificar, Accion, Avisar); }
bool TieneDerechoAlta(const QString& Accion, bool Avisar) { return Comprobar(&TDerechos::Alta, Accion, Avisar); }
bool TieneDerechoEliminar(const QString& Accion, bool Avisar) { return Comprobar(&TDerechos::Eliminar, Accion, Avisar); }
bool TieneDerechoImprimir(const QString& Accion, bool Avisar) { return Comprobar(&TDerechos::Imprimir, Accion, Avisar); }
bool TieneDerechoCambioOptica(const QString& Accion, bool Avisar) { return Comprobar(&TDerechos::CambioOptica, Accion, Avisar); }

std::function<void(const TDerechos&)>& ReceptorDerechosAccion() {
  static std::function<void(const TDerechos&)> r;
  return r;
}

void ForzarDerechosAccion(const QString& Accion) {
  const TDerechos d = LeerDerechos(Accion, NivelSeguridad);
  if (ReceptorDerechosAccion()) ReceptorDerechosAccion()(d);
}

void CargarDerechosAccion(const QString& Accion) {
  derechosFicha = LeerDerechos(Accion, NivelSeguridad);
  fichaPendiente = true;
}

void ForzarDerechosFicha(bool Consultar, bool Modificar, bool Alta, bool Eliminar, bool Imprimir, bool CambioOptica) {
  // The flags fill TDerechos by position, so their order must stay that of its fields.
  derechosFicha = {Consultar, Modificar, Alta, Eliminar, Imprimir, CambioOptica};
  fichaPendiente = true;
}

bool TomarDerechosFicha(TDerechos* derechos) {
  const bool habia = fichaPendiente;
  if (habia && derechos) *derechos = derechosFicha;
  fichaPendiente = false;
  derechosFicha = {};
  return habia;
}

void TDerechosCapturados::Capturar(const QString& accion) {
  AccionEjecutada = accion;
  // The raw row is kept; the level rule waits for Obtener, which applies the level of that moment.
  DerechosAccion = FilaDerechos(accion, NivelSeguridad);
}

void TDerechosCapturados::Forzar(const TDerechos& derechos) {
  AccionEjecutada = QString::fromLatin1(Forzados);
  DerechosAccion = derechos;
}

TDerechos TDerechosCapturados::Obtener() {
  // Forced rights pass through here too: they neither limit level 5 nor grant anything to level 1.
  TDerechos d = NivelSeguridad == 5 ? TDerechos::Todos() : NivelSeguridad <= 1 ? TDerechos{} : DerechosAccion;
  AccionEjecutada.clear();
  DerechosAccion = {};
  return d;
}
