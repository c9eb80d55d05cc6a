/*
 * Prints promotion vouchers on label sheets: it loads the matching vouchers, asks for the start
 * position and the copies, builds a second dataset with both applied, and hands the finished pages
 * to the preview. The same dialog can lead to the template designer instead, which ends the run
 * without printing.
 */
#include "marketing/ventanas/Promocion_Imprimir.h"

#include <QApplication>
#include <QDir>
#include <memory>

#include "dataset/ClientDataSet.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "marketing/Promocion_Data.h"
#include "report/ClientDataSetSource.h"
#include "report/Designer.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {
const QString kPlantilla = QStringLiteral("Promocion.frf");

// Zero counts as a given key; only an invalid or null value means no condition.
bool Dado(const QVariant& v) { return v.isValid() && !v.isNull(); }

// The template is shared by every workstation: only who may print and change records saves it.
bool PuedeGuardarPlantilla(QWidget* owner) {
  // The nearest object from owner upwards that has rights of its own decides. Failing that, the
  // action rights provider answers, and last the user level, where 5 is the lowest that may save.
  for (QObject* o = owner; o; o = o->parent())
    if (auto* d = dynamic_cast<TConDerechos*>(o)) return d->ObtenerDerechos().PuedeGuardarPlantilla();
  if (ProveedorDerechosAccion()) return ProveedorDerechosAccion()().PuedeGuardarPlantilla();
  return NivelSeguridad >= 5;
}
}  // namespace

TClientDataSet* AbrirDatosPromocion(QObject* owner, const QVariant& idVale, const QVariant& idMailing,
                                    const QVariant& idPromocion) {
  auto* cds = new TClientDataSet(owner);
  cds->setObjectName(QStringLiteral("cdsPromocion"));
  cds->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
  // The same three tests choose the conditions here and the parameters below, so both must change
  // together.
  cds->SetCommandText(Promociones::SqlDatosPromocion(Dado(idVale), Dado(idMailing), Dado(idPromocion)));
  if (Dado(idVale)) cds->ParamByName(QStringLiteral("PRD_ID")).SetValue(idVale.toLongLong());
  if (Dado(idMailing)) cds->ParamByName(QStringLiteral("MAI_ID")).SetValue(idMailing.toLongLong());
  if (Dado(idPromocion)) cds->ParamByName(QStringLiteral("PRM_ID")).SetValue(idPromocion.toLongLong());
  try {
    cds->Open();
  } catch (...) {
    // The caller never gets the pointer when opening fails, so the dataset is freed here even if
    // it has an owner.
    delete cds;
    throw;
  }
  return cds;
}

TfrxPreparedReport PrepararPromocion(TClientDataSet& hoja) {
  TfrxReport informe;
  informe.CargarPlantilla(QDir(CarpetaInformes()).filePath(kPlantilla));
  // Registered by address, so the source and hoja must live until Preparar has built the pages.
  TfrxClientDataSetSource fuente(QStringLiteral("cdsPromocion"), &hoja);
  informe.RegistrarDatos(&fuente);
  return informe.Preparar();
}

void ImprimirPromocion(QWidget* owner, const QVariant& idVale, const QVariant& idMailing, const QVariant& idPromocion) {
  TRelojEspera reloj;
  std::unique_ptr<TClientDataSet> vales(AbrirDatosPromocion(nullptr, idVale, idMailing, idPromocion));
  // Released before a notice or the dialog can appear, and taken up again to prepare the pages.
  reloj.Soltar();
  if (vales->IsEmpty()) {
    MostrarAviso(_("No hay ninguna Promoción que imprimir"));
    return;
  }
  int fila = 1, columna = 1, copias = 1;
  bool disenar = false;
  int vacias = 0;
  // Without the position dialog, or when it is cancelled, the sheet starts at the first label.
  if (Servicios().Productos.DemanarPosicioEtiquetaCopias &&
      Servicios().Productos.DemanarPosicioEtiquetaCopias(owner, fila, columna, copias, disenar)) {
    vacias = Promociones::EtiquetasEnBlanco(fila, columna);
  } else {
    // The dialog may have changed these before it was cancelled.
    copias = 1;
    disenar = false;
  }
  if (disenar) {
    TfrxDesigner::Abrir(QDir(CarpetaInformes()).filePath(kPlantilla), PuedeGuardarPlantilla(owner), owner);
    return;
  }
  reloj.Retomar();
  TClientDataSet hoja;
  Promociones::PrepararHojaPromocion(*vales, hoja, vacias, copias);
  TfrxPreparedReport paginas = PrepararPromocion(hoja);
  reloj.Soltar();
  TfrxPreview::Mostrar(std::move(paginas), _("Promoción"), owner);
}
