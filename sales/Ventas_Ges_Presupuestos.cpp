/*
 * Lists the sales flagged as quotations and not hidden, and opens the sales form for a new one.
 * The constructor sets the query, the record form and the filters; FormCreate runs the base
 * set-up, labels the list and only then asks for the first read, so the filters already exist by
 * that time.
 */
#include "sales/Ventas_Ges_Presupuestos.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

#include "frame/data/Aperturas.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Marco.h"
#include "sales/Ventas.h"
#include "sales/core/Constantes.h"

namespace {
QString S(const char* t) { return QString::fromLatin1(t); }
}  // namespace

// A VTA_ID of -1 lists the whole period; another value narrows it to that one sale, still within
// the period's conditions.
TfrmVentas_Ges_Presupuestos::TfrmVentas_Ges_Presupuestos(QWidget* owner) : TfrmListaPeriodo(owner) {
  setWindowTitle(_("Gestión de Presupuestos"));
  // The shop is filtered by the list on the rows read.
  cdsDatos->SetCommandText(ConsultaListaVentas(
      "V.VTA_OCULTO", S("V.VTA_OCULTO = 0 and V.VTA_PRESUPUESTO = 1 and ") + TBarraPeriodo::CondicionesVentas() +
                          S(" and (cast(:VTA_ID as bigint) = -1 or V.ID = :VTA_ID)")));
  cdsDatos->SetUpdateTableName(S("VT_VENTAS"));
  ClaseFicha = FichaRegistrada(S("TfrmVentas"));
  CampoDescripcion = S("CLI_NOMBRE_COMPLETO");
  TablaHistorico = 51;
  CrearFiltros("txtVenta", _("Núm. Presup."), AnosListasVentas(), true, false);
  for (QLineEdit* e : {txtVenta, txtCliente}) LeerAl(e, &QLineEdit::textChanged);
}

void TfrmVentas_Ges_Presupuestos::FormCreate() {
  TfrmGestion::FormCreate();
  // A new quotation comes from F2 only.
  btnAlta->hide();
  RotularVentas(_("Núm. Presup."), _("Presupuestos: %1"), {"VTA_OCULTO"}, true);
  PrimeraLectura();
}

void TfrmVentas_Ges_Presupuestos::btnAltaClick() {
  // Hiding the button does not stop this call, so the right is checked here.
  if (!ObtenerDerechos().Alta) return;
  TRelojEspera reloj;
  TfrmVentas::CreatePresupuesto(VentanaPrincipal(), Ventas::kTipoOtros, QVariant(-1), nullptr, nullptr, -1, -1);
}
