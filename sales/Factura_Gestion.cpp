/*
 * Lists the sales invoices of a period and lets one be deleted unless it is locked. The
 * constructor sets the query, the card opened for a row and the filter controls; FormCreate then
 * sets captions and totals and makes the first read. Parametros carries the filter controls into
 * the query's parameters, where null switches a filter off. The lock is read from the row already
 * listed, so the query has to keep selecting FAC_CERRADA even though the grid hides it.
 */
#include "sales/Factura_Gestion.h"

#include <QComboBox>
#include <QLineEdit>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

namespace {
QString S(const char* t) { return QString::fromLatin1(t); }
// Blank text, spaces included, becomes null, which the query takes as "no filter"; " 15 " becomes
// "15". An empty string would instead look for invoices whose number is empty.
QVariant TextoONulo(const QString& t) { return t.trimmed().isEmpty() ? QVariant() : QVariant(t.trimmed()); }
}  // namespace

QList<int> AnosListaFacturas() {
  QList<int> anos;
  for (int a = 2100; a >= 1900; --a) anos << a;
  return anos;
}

TfrmFactura_Gestion::TfrmFactura_Gestion(QWidget* owner) : TfrmListaPeriodo(owner) {
  setWindowTitle(_("Gestión de Facturas"));
  // Each condition passes when its parameter is null, and the casts give the parameter a type in
  // the "is null" test. The left joins keep invoices without a customer, employee or shop. The
  // number must match exactly, while the customer's name may contain the text anywhere.
  cdsDatos->SetCommandText(S(
      "select F.FAC_ID, F.FAC_NUMERO, F.FAC_FECHA, F.FAC_CONCEPTO, F.FAC_NOMBRE, C.CLI_NOMBRE_COMPLETO, "
      "E.EPL_NOMBRE_COMPLETO, O.EMP_NOMBRE_COMERCIAL, F.FAC_IMPORTE_TOTAL, F.FAC_CERRADA "
      "from VT_FACTURA F left join CL_CLIENTES C on C.ID = F.FAC_CLI_ID "
      "left join AX_EMPLEADOS E on E.ID = F.FAC_EPL_ID left join AX_EMPRESAS O on O.ID = F.FAC_EMP_ID "
      "where (cast(:EMP_ID as bigint) is null or F.FAC_EMP_ID = :EMP_ID) "
      "and (cast(:EPL_ID as bigint) is null or F.FAC_EPL_ID = :EPL_ID) "
      "and (cast(:DESDE as timestamp) is null or F.FAC_FECHA >= :DESDE) "
      "and (cast(:HASTA as timestamp) is null or F.FAC_FECHA < :HASTA) "
      "and (cast(:FACTURA as varchar(20)) is null or F.FAC_NUMERO = :FACTURA) "
      "and (cast(:CLIENTE as varchar(151)) is null or C.CLI_NOMBRE_COMPLETO containing :CLIENTE) "
      "order by F.FAC_FECHA desc, F.FAC_NUMERO desc"));
  cdsDatos->SetUpdateTableName(S("VT_FACTURA"));
  ClaseFicha = FichaRegistrada(S("TfrmFactura"));
  CampoDescripcion = S("FAC_NOMBRE");
  CrearFiltros("txtFactura", _("Núm. Factura"), AnosListaFacturas(), false, true);
  for (QLineEdit* e : {txtFactura, txtCliente}) LeerAl(e, &QLineEdit::editingFinished);
}

void TfrmFactura_Gestion::FormCreate() {
  TfrmGestion::FormCreate();
  CampoOptica.clear();
  Rotular({{"FAC_NUMERO", _("Núm. Factura")},
           {"FAC_FECHA", _("Fecha")},
           {"FAC_CONCEPTO", _("Concepto")},
           {"FAC_NOMBRE", _("Nombre Factura")},
           {"CLI_NOMBRE_COMPLETO", _("Cliente")},
           {"EPL_NOMBRE_COMPLETO", _("Empleado")},
           {"EMP_NOMBRE_COMERCIAL", _("Óptica")},
           {"FAC_IMPORTE_TOTAL", _("Total")}},
          {"FAC_ID", "FAC_CERRADA"});
  // Every invoice listed counts, also one not numbered yet (the grid's count skips empty cells).
  gridResultats->AnadirResumenPropio(S("FAC_NUMERO"), [this] {
    // Without an open dataset the total shows 0.
    return _("%1 Facturas").arg(cdsDatos->Active() ? cdsDatos->RecordCount() : 0);
  });
  gridResultats->AnadirResumen(S("FAC_IMPORTE_TOTAL"), TTipoResumen::Suma, QString(), QString());
  PrimeraLectura();
}

void TfrmFactura_Gestion::Parametros() {
  const Ventas::TPeriodoLista p = filtros.Periodo();
  cdsDatos->ParamByName(S("EMP_ID")).SetValue(cmbOptica->currentData());
  cdsDatos->ParamByName(S("EPL_ID")).SetValue(cmbEmpleado->currentData());
  // For a period of 1 to 31 March, DESDE is 1 March 00:00 and HASTA 1 April 00:00; as the query
  // compares HASTA with <, an invoice of 31 March 23:59 is listed.
  cdsDatos->ParamByName(S("DESDE")).SetValue(QDateTime(p.desde, QTime(0, 0)));
  // The whole last day: up to the start of the next.
  cdsDatos->ParamByName(S("HASTA")).SetValue(QDateTime(p.hasta.addDays(1), QTime(0, 0)));
  cdsDatos->ParamByName(S("FACTURA")).SetValue(TextoONulo(txtFactura->text()));
  cdsDatos->ParamByName(S("CLIENTE")).SetValue(TextoONulo(txtCliente->text()));
}

void TfrmFactura_Gestion::btnEliminarClick() {
  if (!Disponible(btnEliminar) || ClaveActual().isNull()) return;
  // This must come before the base class's deletion, which is not reached for a locked invoice.
  if (cdsDatos->FieldByName(S("FAC_CERRADA"))->AsInteger() == 1) {
    MostrarAviso(_("Esta factura se encuentra bloqueada. Debe desbloquearla para poder borrarla."));
    return;
  }
  TfrmGestion::btnEliminarClick();
}
