/*
 * Lists the sales of a period and cancels the chosen one through a database procedure. The
 * constructor sets up the query and the filters, Parametros adds the shop to the parameters of the
 * base list, and the cancelling reads the list again to show what the database now holds.
 */
#include "sales/Ventas_Gest_Ventas.h"

#include <QComboBox>
#include <QLineEdit>
#include <exception>

#include "dataset/Field.h"
#include "frame/data/Globales.h"
#include "frame/data/Niveles.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "sales/core/Procedimiento.h"

namespace {
QString S(const char* t) { return QString::fromLatin1(t); }
}  // namespace

TfrmVentas_Gest_Ventas::TfrmVentas_Gest_Ventas(QWidget* owner) : TfrmListaPeriodo(owner) {
  setWindowTitle(_("Gestión de Ventas"));
  // The query has two branches. With a VTA_ID such as 1234 only the key counts, so a hidden sale
  // or a quotation can also come back; with -1 the shop and period conditions apply.
  cdsDatos->SetCommandText(ConsultaListaVentas(
      "V.VTA_ANULADA, V.VTA_VENTA",
      S("(cast(:VTA_ID as bigint) <> -1 and V.ID = :VTA_ID) "
        "or (cast(:VTA_ID as bigint) = -1 and V.VTA_OCULTO = 0 and V.VTA_VENTA = 1 "
        "and (cast(:EMP_ID as bigint) = -1 or V.ID_EMPRESA = :EMP_ID) and ") +
          TBarraPeriodo::CondicionesVentas() + S(")")));
  ClaseFicha = FichaRegistrada(S("TfrmVentas"));
  CampoDescripcion = S("CLI_NOMBRE_COMPLETO");
  TablaHistorico = 51;
  CrearFiltros("txtVenta", _("Núm. Venta"), AnosListasVentas(), true, false);
  LeerAl(txtVenta, &QLineEdit::textChanged);
  // The customer filter waits until the editing ends, while the number reacts to each change of
  // its text.
  LeerAl(txtCliente, &QLineEdit::editingFinished);
}

void TfrmVentas_Gest_Ventas::FormCreate() {
  TfrmGestion::FormCreate();
  // The query filters by shop itself: a sale found by its number shows whatever the shop.
  CampoOptica.clear();
  // The amounts of the period only for the levels the settings allow.
  RotularVentas(_("Núm. Venta"), _("Ventas: %1"), {"VTA_ANULADA", "VTA_VENTA"},
                NivelConfig("CFG_VER_TOTALES_VENTAS_NIV_ID"));
  PrimeraLectura();
}

void TfrmVentas_Gest_Ventas::Parametros() {
  TfrmListaPeriodo::Parametros();
  const QVariant optica = cmbOptica->currentData();
  // An entry without data stands for all shops and is sent as -1, the value the query tests for.
  cdsDatos->ParamByName(S("EMP_ID")).SetValue(optica.isNull() ? qint64(-1) : optica.toLongLong());
}

void TfrmVentas_Gest_Ventas::btnEliminarClick() {
  if (!Disponible(btnEliminar)) return;
  const QVariant id = ClaveActual();
  if (id.isNull()) return;
  if (cdsDatos->FieldByName(S("VTA_ANULADA"))->AsInteger() != 0) {
    MostrarAviso(_("Esta Venta ya está anulada"));
    return;
  }
  // A quotation found by its number is shown, never cancelled.
  if (cdsDatos->FieldByName(S("VTA_VENTA"))->AsInteger() != 1) {
    MostrarAviso(_("Sólo se pueden anular Ventas: este documento es un Presupuesto."));
    return;
  }
  if (!Confirmar(_("¿ Está seguro que desea ANULAR esta Venta ?"))) return;
  try {
    TRelojEspera reloj;
    Ventas::ClaveProcedimiento(cdsDatos->ConnectionName(),
                               S("select VTA_ID_ABONO from VTA_Anular(:VTA_ID, :EMP_ID, :EPL_ID)"),
                               {id, QVariant(qint64(IdOptica)), QVariant(qint64(IdEmpleado))});
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
  // Runs after a failure as well, so the list follows the database; Locate then returns to the
  // same sale.
  Leer();
  cdsDatos->Locate(CampoClave, id);
}
