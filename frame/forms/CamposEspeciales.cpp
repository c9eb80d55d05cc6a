/*
 * Scans the dataset's fields once, in order, and returns the names of its key, hidden and shop
 * columns. Names are compared without regard to letter case, and a column that is not found stays
 * an empty string. Two of the three variants also change the dataset as they go, by flagging key
 * fields.
 */
#include "frame/forms/CamposEspeciales.h"

#include "dataset/ClientDataSet.h"

namespace {
// Name of exactly `largo` characters whose tail from character `desde` (1-based) is `cola`.
bool NombreCon(const QString& nombre, int largo, int desde, const char* cola) {
  // desde counts from 1 and mid() from 0: "ARTIID" with largo 6, desde 5 leaves "ID" and matches.
  return nombre.size() == largo && nombre.mid(desde - 1).compare(QLatin1String(cola), Qt::CaseInsensitive) == 0;
}
bool Igual(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
}  // namespace

TCamposEspeciales BuscarCamposEspeciales(TClientDataSet& ds, TVarianteCampos variante) {
  TCamposEspeciales c;
  for (int i = 0; i < ds.FieldCount(); ++i) {
    TField* f = ds.Fields(i);
    const QString n = f->FieldName();
    const bool nombreClave = Igual(n, "ID") || NombreCon(n, 6, 5, "ID");
    switch (variante) {
      case TVarianteCampos::Ficha:
        if (f->IsKey()) {
          c.Clave = n;
        } else if (c.Clave.isEmpty() && nombreClave) {
          c.Clave = n;
          f->SetIsKey(true);
        }
        break;
      case TVarianteCampos::Gestion:
        if (nombreClave && !Igual(n, "EMP_ID")) c.Clave = n;
        break;
      case TVarianteCampos::Detalle:
        if (f->IsKey() || nombreClave) {
          c.Clave = n;
          f->SetIsKey(true);
        }
        break;
    }
    if (NombreCon(n, 10, 5, "OCULTO")) c.Oculto = n;
    if (Igual(n, "ID_EMPRESA") || NombreCon(n, 10, 5, "EMP_ID")) c.Optica = n;
  }
  return c;
}
