/*
 * Prints the credit voucher's ticket by joining one voucher row to a report template. ImprimirVale
 * either opens the template in the designer or has PrepararVale build the pages, which it then
 * previews. A result without pages is how PrepararVale reports that no voucher matched.
 */
#include "sales/Vale_Data.h"

#include <QDir>
#include <memory>

#include "dataset/ClientDataSet.h"
#include "frame/data/Data.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "report/ClientDataSetSource.h"
#include "report/Designer.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "sales/core/Constantes.h"

namespace {
const QString kPlantilla = QStringLiteral("Vale_Abono.frf");

// The template is shared by every workstation: only who may print and change records saves it.
bool PuedeGuardarPlantilla() {
  // When a rights provider is installed its answer alone decides; the security level counts only
  // without one.
  if (ProveedorDerechosAccion()) return ProveedorDerechosAccion()().PuedeGuardarPlantilla();
  return NivelSeguridad >= 5;
}
}  // namespace

namespace Ventas {
QString SqlDatosVale() {
  // The group and subgroup conditions make the key of any other product return no row. A stored
  // price of -25 comes out as 25.
  return QStringLiteral(
             "SELECT P.ID, P.PRD_NOMBRE, P.PRD_PROM_VALIDEZ, P.PRD_PROM_VTA_ID, V.VTA_FECHA, C.CLI_NOMBRE_COMPLETO, "
             "-1 * P.PRD_PVP AS PRD_PVP FROM PR_PRODUCTOS P "
             "LEFT JOIN VT_VENTAS V ON V.ID = P.PRD_PROM_VTA_ID "
             "LEFT JOIN CL_CLIENTES C ON C.ID = P.PRD_PROM_CLI_ID "
             "WHERE P.ID = :ID AND P.PRD_PRG_ID = %1 AND P.PRD_PRS_ID = %2")
      .arg(kGrupoVales)
      .arg(kSubgrupoValeAbono);
}
}  // namespace Ventas

TdmVale_Data::TdmVale_Data(QObject* owner)
    : QObject(owner), NombreConexion(QString::fromLatin1(TdmData::NombreConexion)) {
  setObjectName(QStringLiteral("dmVale_Data"));
}

TfrxPreparedReport TdmVale_Data::PrepararVale(const QVariant& idVale) {
  TClientDataSet vale;
  vale.setObjectName(QStringLiteral("cdsVale"));
  vale.SetConnectionName(NombreConexion);
  vale.SetCommandText(Ventas::SqlDatosVale());
  // A null key converts to 0 here, so it is looked up as ID 0.
  vale.ParamByName(QStringLiteral("ID")).SetValue(idVale.toLongLong());
  vale.Open();
  if (vale.IsEmpty()) return {};
  TfrxReport informe;
  informe.CargarPlantilla(QDir(CarpetaInformes()).filePath(kPlantilla));
  TfrxClientDataSetSource fuente(QStringLiteral("cdsVale"), &vale);
  informe.RegistrarDatos(&fuente);
  // The pages are prepared while the dataset is still open, since the source reads its rows
  // through a pointer to it.
  TfrxPreparedReport paginas = informe.Preparar();
  vale.Close();
  return paginas;
}

void TdmVale_Data::ImprimirVale(const QVariant& idVale, bool disenar, QWidget* owner) {
  // Designing needs no voucher, so idVale is not used on this path.
  if (disenar) {
    TfrxDesigner::Abrir(QDir(CarpetaInformes()).filePath(kPlantilla), PuedeGuardarPlantilla(), owner);
    return;
  }
  TRelojEspera reloj;
  TfrxPreparedReport paginas = PrepararVale(idVale);
  reloj.Soltar();
  if (paginas.NumPaginas() == 0) {
    MostrarAviso(_("El Vale de Abono no existe."));
    return;
  }
  TfrxPreview::Mostrar(std::move(paginas), _("Vale de Abono"), owner);
}

TdmVale_Data& dmVale_Data() {
  // Created without an owner and never deleted, so its destructor does not run at program exit.
  static TdmVale_Data* modulo = new TdmVale_Data(nullptr);
  return *modulo;
}
