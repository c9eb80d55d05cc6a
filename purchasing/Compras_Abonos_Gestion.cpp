/*
 * Lists the purchase delivery notes whose total units are below zero and opens them in the
 * delivery note card. The constructor fixes the query, the card class and the supplier filter;
 * FormCreate then opens the data and sets its columns before the base class takes over. Choosing a
 * supplier rewrites the extra conditions and applies the filters again.
 */
#include "purchasing/Compras_Abonos_Gestion.h"

#include <QComboBox>
#include <QPointer>
#include <QToolButton>

#include "frame/data/Globales.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Ficha.h"
#include "purchasing/Compras_Albaran.h"
#include "purchasing/Compras_Albaranes_Gestion.h"
#include "purchasing/Compras_Pedidos_Gestion.h"

namespace {
QString S(const char* s) { return QString::fromLatin1(s); }
}  // namespace

TfrmCompras_Abonos_Gestion::TfrmCompras_Abonos_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(S("frmCompras_Abonos_Gestion"));
  setWindowTitle(_("Gestión de Abonos-Devoluciones"));
  // "PendientesFacturar" counts the lines with no invoice line: 5 lines of which 3 are invoiced
  // give 2. With MODO_CONFIDENCIAL at 1, a note needs at least one invoiced line to be listed.
  cdsDatos->SetCommandText(S(
      "SELECT A.ALB_ID, A.ALB_EMP_ID, A.ALB_FECHA, A.ALB_NUMERO, A.ALB_CONCEPTO, G.PRG_GRUPO, V.PRV_NOMBRE_COMERCIAL, "
      "A.ALB_TOTAL_UNIDADES, A.ALB_PRV_ID, "
      "(SELECT COUNT(*) FROM CO_ALB_LINEAS L WHERE L.ALI_ALB_ID = A.ALB_ID "
      "AND NOT EXISTS (SELECT 1 FROM CO_FAC_LINEAS F WHERE F.FLI_ALI_ID = L.ALI_ID)) AS \"PendientesFacturar\" "
      "FROM CO_ALBARANES A LEFT JOIN PR_GRUPOS G ON G.ID = A.ALB_PRG_ID "
      "LEFT JOIN PR_PROVEEDORES V ON V.ID = A.ALB_PRV_ID "
      "WHERE A.ALB_TOTAL_UNIDADES < 0 "
      "AND (CAST(:MODO_CONFIDENCIAL AS SMALLINT) = 0 OR EXISTS (SELECT 1 FROM CO_ALB_LINEAS L "
      "JOIN CO_FAC_LINEAS F ON F.FLI_ALI_ID = L.ALI_ID WHERE L.ALI_ALB_ID = A.ALB_ID)) "
      "ORDER BY A.ALB_FECHA, A.ALB_ID"));
  cdsDatos->ParamByName(S("MODO_CONFIDENCIAL")).SetValue(ModoConfidencial ? 1 : 0);
  cdsDatos->SetUpdateTableName(S("CO_ALBARANES"));
  ClaseFicha = TfrmFicha::Apertura<TfrmCompras_Albaran>();
  CampoDescripcion = S("ALB_NUMERO");

  cmbProveedor = ListasCompra::FiltroProveedor(this);
  connect(cmbProveedor, &QComboBox::currentIndexChanged, this, [this] { CambioProveedor(); });
}

void TfrmCompras_Abonos_Gestion::FormCreate() {
  if (!cdsDatos->Active()) cdsDatos->Open();
  ColumnasAlbaranes(cdsDatos);
  TfrmGestion::FormCreate();
}

void TfrmCompras_Abonos_Gestion::CambioProveedor() {
  // Emptied first so that conditions do not pile up; a null choice then means no supplier
  // condition.
  CondicionesExtra.clear();
  if (const QVariant prv = cmbProveedor->currentData(); !prv.isNull())
    CondicionesExtra.push_back({"ALB_PRV_ID", TOperadorLista::Igual, prv.toLongLong()});
  AplicarFiltros();
}

void TfrmCompras_Abonos_Gestion::AltaFicha() {
  if (!btnAlta->isVisibleTo(this)) return;
  QPointer<TfrmCompras_Abonos_Gestion> yo(this);
  auto* f = TfrmFicha::CreateNuevaAlGuardar<TfrmCompras_Albaran>(this, [yo] { if (yo) yo->FichaGuardada(QVariant()); },
                                                                 nullptr);
  // Setting it after creation is in time: AnadirProducto reads it when a product is added.
  f->ModoDevolucion = true;
}
