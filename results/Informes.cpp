/*
 * Defines the report windows for the till, sales, invoices, VAT and prescriptions. A constructor
 * builds the SQL, names the template and points DatosInforme at the main dataset; nothing is read
 * yet. Opening goes through AbrirDatos: the derived versions set the parameters the main dataset
 * needs, let the base class open it, and then open any secondary dataset over the same period.
 * Secondary datasets reach the template through sources registered in frReport and owned by the
 * form. The day reports also correct their dates against a margin before reading.
 */
#include "results/Informes.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSqlDatabase>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Errores.h"
#include "results/core/Estadisticas_Consultas.h"

using namespace Informes;

namespace {
QString S(const char* t) { return QString::fromUtf8(t); }

// The dataset belongs to `padre` and is returned closed; its parameters still have to be filled
// before it is opened.
TClientDataSet* CrearDataSet(QObject* padre, const QString& conexion, const char* nombre, const QString& sql) {
  auto* ds = new TClientDataSet(padre);
  ds->setObjectName(S(nombre));
  ds->SetConnectionName(conexion);
  ds->SetCommandText(sql);
  return ds;
}

void Titulo(TfrmInforme* f, const QString& titulo) {
  f->setWindowTitle(titulo);
  f->txtTitol->setText(titulo);
}

// The login's confidential mode, where the dataset takes it.
void ParametroConfidencial(TClientDataSet* ds, const QVariant& modo = QVariant(ModoConfidencial ? 1 : 0)) {
  // Datasets whose SQL lacks the parameter pass through unchanged. The default for `modo` is
  // evaluated at each call, so it follows the current value of ModoConfidencial.
  if (TParam* p = ds->FindParam(QStringLiteral("MODO_CONFIDENCIAL"))) p->SetValue(modo);
}

// Shop filter and inclusive period of a date or timestamp column.
QString Optica(const char* columna) {
  // A null EMP_ID lets every shop through. The CAST gives the parameter a type, which the server
  // cannot infer from a bare IS NULL test, and the outer parentheses keep the OR from swallowing
  // the conditions joined to it with AND.
  return QStringLiteral("(CAST(:EMP_ID AS BIGINT) IS NULL OR %1 = :EMP_ID)").arg(S(columna));
}
// The upper limit is the day after HASTA, excluded. With HASTA at 31 March 00:00, a row of 31
// March 18:30 is below 1 April 00:00 and counts; a plain BETWEEN would lose it.
QString Periodo(const char* columna) {
  return QStringLiteral("%1 >= :DESDE AND %1 < DATEADD(1 DAY TO CAST(:HASTA AS TIMESTAMP))").arg(S(columna));
}

// The till movements of the period; `modo` is the confidential-mode argument.
QString SqlMovimientosCaja(const char* modo) {
  // The condition on CUE_CAJA discards movements whose account has no match, so the LEFT JOIN
  // works as an inner one here. `modo` is spliced in as SQL text: either a parameter name or a
  // literal.
  return QStringLiteral(
             "SELECT M.* FROM \"CX_Movimientos\"(:EMP_ID, NULL, NULL, :DESDE, :HASTA, NULL, NULL, %1) M "
             "LEFT JOIN CX_CUENTAS C ON C.CUE_ID = M.CUE_ID WHERE C.CUE_CAJA = 1 ORDER BY M.FECHA, M.HORA, M.MTP_ID, M.ID")
      .arg(S(modo));
}

// The five amounts of a till movement by its payment form.
void CamposDesglose(TClientDataSet* ds) {
  // The SQL of `ds` must return FPA_ID, COBRO and PAGO, from which the handler below works out
  // these fields.
  for (const char* c : {"Efectivo", "Tarjetas", "Otros", "GastosEfectivo", "GastosOtros"})
    ds->AddCalcField(S(c), TFieldType::ftMoney);
  // The handler captures nothing and works on the dataset it is given. FPA_ID is passed as a raw
  // value, so a movement without payment form arrives as null and not as zero. This assignment
  // takes the dataset's OnCalcFields, so a further calculated field has to be filled in here.
  ds->OnCalcFields = [](TClientDataSet& d) {
    const TDesgloseCaja x = DesglosarMovimiento(d.FieldByName(S("FPA_ID"))->Value(), d.FieldByName(S("COBRO"))->AsMoney(),
                                                d.FieldByName(S("PAGO"))->AsMoney());
    d.FieldByName(S("Efectivo"))->SetAsMoney(x.Efectivo);
    d.FieldByName(S("Tarjetas"))->SetAsMoney(x.Tarjetas);
    d.FieldByName(S("Otros"))->SetAsMoney(x.Otros);
    d.FieldByName(S("GastosEfectivo"))->SetAsMoney(x.GastosEfectivo);
    d.FieldByName(S("GastosOtros"))->SetAsMoney(x.GastosOtros);
  };
}

// Period parameters that the SQL does not mention are skipped, so one set of values serves
// datasets with different parameters.
void Parametros(TClientDataSet* ds, const TDatosPeriodo& d) {
  for (auto it = d.parametros.cbegin(); it != d.parametros.cend(); ++it)
    if (TParam* p = ds->FindParam(it.key())) p->SetValue(it.value());
}

// Creates the row layout on first use and adds to it afterwards. The stretch after the box keeps
// it at its natural width on the left.
QCheckBox* Casilla(QWidget* opciones, const char* nombre, const QString& texto) {
  auto* l = qobject_cast<QHBoxLayout*>(opciones->layout());
  if (!l) {
    l = new QHBoxLayout(opciones);
    l->setContentsMargins(0, 0, 0, 0);
  }
  auto* c = new QCheckBox(texto, opciones);
  c->setObjectName(S(nombre));
  l->addWidget(c);
  l->addStretch(1);
  return c;
}

// A sale line's base, VAT and total net of the sale discount, to cents.
const char* kFactorVenta = "(100 - COALESCE(V.VTA_DTO, 0)) / 100";
}  // namespace

// --- day reports ----------------------------------------------------------------------------------

TfrmInforme_Dia::TfrmInforme_Dia(QWidget* owner) : TfrmInforme(owner) {
  for (TWzDataAvancat* d : {datDesde, datHasta}) {
    // A date typed is corrected once it is finished; one set from code at once.
    connect(d, &QDateEdit::editingFinished, this, [this, d] { AplicarMargen(d); });
    // While a date is being typed this signal also fires for half-finished values; the focus test
    // leaves those alone until editingFinished.
    connect(d, &QDateEdit::dateChanged, this, [this, d] {
      if (!d->hasFocus()) AplicarMargen(d);
    });
  }
}

// The hook in Servicios() takes precedence over the system date, so the margin and the initial
// dates count from the same day.
QDate TfrmInforme_Dia::Hoy() const {
  return Servicios().Marco.HoyInformes ? Servicios().Marco.HoyInformes() : QDate::currentDate();
}

// Setting the date fires dateChanged, which can lead back here. The comparison ends that loop once
// FechaConMargen returns the date it was given.
void TfrmInforme_Dia::AplicarMargen(TWzDataAvancat* edit) {
  const QDate fecha = edit->date();
  const QDate corregida = FechaConMargen(fecha, Hoy(), NivelSeguridad, config_.margen);
  if (corregida != fecha) edit->setDate(corregida);
}

void TfrmInforme_Dia::FormCreate() {
  // The configuration must be loaded before any date is set: the setDate calls fire dateChanged,
  // and AplicarMargen then reads config_.margen. The false argument asks for the connection
  // without opening it.
  config_ = LeerConfigDiario(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  TfrmInforme::FormCreate();
  // Without an interval the window shows a single date, so the first edit takes the plain caption.
  if (!config_.intervalo) {
    datHasta->hide();
    lblHasta->hide();
    lblDesde->setText(_("Fecha"));
  }
  datDesde->setDate(Hoy());
  datHasta->setDate(Hoy());
}

void TfrmInforme_Dia::AbrirDatos() {
  // The limit holds for the data read too, whatever the edits were given.
  AplicarMargen(datDesde);
  AplicarMargen(datHasta);
  // Has to come before the base class opens the dataset. DatosInforme must already be set, which
  // the constructors of the derived reports do.
  ParametroConfidencial(DatosInforme);
  TfrmInforme::AbrirDatos();
}

// The report receives a raw pointer while fuentes_ owns the source. Holding it through unique_ptr
// keeps its address valid when the vector grows with later registrations.
void TfrmInforme_Dia::RegistrarFuente(const QString& nombre, TClientDataSet* ds) {
  fuentes_.push_back(std::make_unique<TfrxClientDataSetSource>(nombre, ds));
  frReport.RegistrarDatos(fuentes_.back().get());
}

// Uses two datasets: the list of till movements, which is the main one, and a set of totals
// registered separately for the template.
TfrmInforme_Diario_Caja::TfrmInforme_Diario_Caja(QWidget* owner) : TfrmInforme_Dia(owner) {
  setObjectName(S("frmInforme_Diario_Caja"));
  Titulo(this, _("Diario de Caja (Ventas/Cobros)"));
  ArchivoInforme = S("Inf_Caja_Diario_Cobros.frf");
  const QString c = cdsDatos->ConnectionName();
  cdsDiarioCaja = CrearDataSet(this, c, "cdsDiarioCaja", SqlMovimientosCaja(":MODO_CONFIDENCIAL"));
  CamposDesglose(cdsDiarioCaja);
  DatosInforme = cdsDiarioCaja;
  // A null shop is every shop, here as in the movements.
  const QString ventas = S("FROM VT_VENTAS V WHERE V.VTA_VENTA = 1 AND ") + Optica("V.ID_EMPRESA");
  // The start date stays open as %1 so that the same text serves the period totals, from DESDE,
  // and the month totals, from INI_MES. Movements with MTP_ID 7 stay out of both.
  const QString movimientos =
      S("FROM \"CX_Movimientos\"(:EMP_ID, NULL, NULL, %1, :HASTA, NULL, NULL, :MODO_CONFIDENCIAL) M WHERE M.MTP_ID <> 7");
  // Each figure is a scalar subquery, so sales and movements never multiply one another; AX_CONFIG
  // merely supplies the row to hang them on. The test IS DISTINCT FROM 6 also takes sales with a
  // null type, so both groups add up to the whole: of 10 sales, 3 of type 6 and 1 without type,
  // the counts are 3 and 7. COALESCE turns the sum of no rows into 0.
  cdsDiarioCajaTotales = CrearDataSet(
      this, c, "cdsDiarioCajaTotales",
      QStringLiteral(
          "SELECT (SELECT MIN(CUE_ID) FROM CX_CUENTAS WHERE CUE_EMP_ID = :EMP_ID AND CUE_CAJA = 1) AS CUE_ID, "
          "(SELECT COUNT(*) %1 AND V.VTA_VTP_ID = 6 AND V.VTA_FECHA BETWEEN :DESDE AND :HASTA) AS VENTASDIRECTASNUMERO, "
          "(SELECT CAST(COALESCE(SUM(V.VTA_IMPORTE_TOTAL), 0) AS NUMERIC(18,2)) %1 AND V.VTA_VTP_ID = 6 "
          "AND V.VTA_FECHA BETWEEN :DESDE AND :HASTA) AS VENTASDIRECTASIMPORTE, "
          "(SELECT COUNT(*) %1 AND V.VTA_VTP_ID IS DISTINCT FROM 6 AND V.VTA_FECHA BETWEEN :DESDE AND :HASTA) "
          "AS VENTASENCARGONUMERO, "
          "(SELECT CAST(COALESCE(SUM(V.VTA_IMPORTE_TOTAL), 0) AS NUMERIC(18,2)) %1 AND V.VTA_VTP_ID IS DISTINCT FROM 6 "
          "AND V.VTA_FECHA BETWEEN :DESDE AND :HASTA) AS VENTASENCARGOIMPORTE, "
          "(SELECT CAST(COALESCE(SUM(V.VTA_IMPORTE_TOTAL), 0) AS NUMERIC(18,2)) %1 AND V.VTA_FECHA BETWEEN :INI_MES AND :HASTA) "
          "AS VENTASMES, "
          "(SELECT CAST(COALESCE(SUM(M.COBRO), 0) AS NUMERIC(18,2)) %2) AS COBROSDIA, "
          "(SELECT CAST(COALESCE(SUM(M.PAGO), 0) AS NUMERIC(18,2)) %2) AS PAGOSDIA, "
          "(SELECT CAST(COALESCE(SUM(M.COBRO), 0) AS NUMERIC(18,2)) %3) AS COBROSMES, "
          "(SELECT CAST(COALESCE(SUM(M.PAGO), 0) AS NUMERIC(18,2)) %3) AS PAGOSMES "
          "FROM AX_CONFIG")
          .arg(ventas, movimientos.arg(S(":DESDE")), movimientos.arg(S(":INI_MES"))));
  RegistrarFuente(S("cdsDiarioCajaTotales"), cdsDiarioCajaTotales);
}

// Answers the buttons with a warning and a false result; AbrirDatos makes the same test but
// throws.
bool TfrmInforme_Diario_Caja::HayOptica() {
  if (!EmpresaElegida().isNull()) return true;
  MostrarAviso(_("Por favor, seleccione una óptica"));
  return false;
}

void TfrmInforme_Diario_Caja::AbrirDatos() {
  // Covers an opening that does not come through the buttons, and stops it before either dataset
  // is touched.
  if (EmpresaElegida().isNull()) throw ERechazo(_("Por favor, seleccione una óptica"));
  TRelojEspera reloj;
  TfrmInforme_Dia::AbrirDatos();
  // Read after the base class has opened the main dataset, because the margin may have corrected
  // the dates there. Taken earlier, the totals could cover a different period from the list.
  const TDatosPeriodo d = DatosPeriodo();
  cdsDiarioCajaTotales->Close();
  Parametros(cdsDiarioCajaTotales, d);
  const QDate desde = d.periodo.desde;
  // The month totals start on the first day of the month of DESDE and end at HASTA. A period from
  // 17 to 20 March sums from 1 March; one from 20 February to 5 March sums from 1 February.
  cdsDiarioCajaTotales->ParamByName(S("INI_MES")).SetValue(QDateTime(QDate(desde.year(), desde.month(), 1), QTime(0, 0)));
  ParametroConfidencial(cdsDiarioCajaTotales);
  cdsDiarioCajaTotales->Open();
}

// Without a shop nothing is read nor shown: the warning is all.
void TfrmInforme_Diario_Caja::btnImprimirClick() {
  if (HayOptica()) TfrmInforme_Dia::btnImprimirClick();
}
void TfrmInforme_Diario_Caja::btnDisenadorClick() {
  if (HayOptica()) TfrmInforme_Dia::btnDisenadorClick();
}
void TfrmInforme_Diario_Caja::btnExportarClick() {
  if (HayOptica()) TfrmInforme_Dia::btnExportarClick();
}

// The mode is a literal in this SQL, so the confidential parameter set by
// TfrmInforme_Dia::AbrirDatos finds nothing to fill and the result is the same in both modes.
TfrmInforme_CajaFacturacion::TfrmInforme_CajaFacturacion(QWidget* owner) : TfrmInforme_Dia(owner) {
  setObjectName(S("frmInforme_CajaFacturacion"));
  Titulo(this, _("Caja Facturación"));
  ArchivoInforme = S("Inf_CajaFacturacion.frf");
  // Mode 1 keeps only the invoiced movements, so this report shows no more than anyone may see.
  cdsCaja = CrearDataSet(this, cdsDatos->ConnectionName(), "cdsCaja", SqlMovimientosCaja("1"));
  CamposDesglose(cdsCaja);
  DatosInforme = cdsCaja;
}

TfrmInforme_Diario_FormasPago::TfrmInforme_Diario_FormasPago(QWidget* owner) : TfrmInforme_Dia(owner) {
  setObjectName(S("frmInforme_Diario_FormasPago"));
  Titulo(this, _("Diario de Formas de Pago"));
  ArchivoInforme = S("Inf_FormasPago.frf");
  const QString c = cdsDatos->ConnectionName();
  // Shared by the list and by cdsZeta, so both read the same movements before their own joins and
  // conditions. The trailing space matters, since a join is appended directly.
  const QString movimientos =
      S("FROM \"CX_Movimientos\"(:EMP_ID, NULL, NULL, :DESDE, :HASTA, NULL, NULL, :MODO_CONFIDENCIAL) M ");
  // The LEFT JOIN keeps movements without a known payment form, with a null name. Sorting by form
  // first leaves the rows of one form together.
  cdsFormasPago = CrearDataSet(this, c, "cdsFormasPago",
                               S("SELECT F.FPA_FORMA_PAGO, M.FECHA, M.HORA, M.CONCEPTO, M.TIPO, M.EMPLEADO, M.COBRO, M.PAGO ") +
                                   movimientos +
                                   S("LEFT JOIN AX_FORMAS_PAGO F ON F.ID = M.FPA_ID WHERE M.MTP_ID <> 7 "
                                     "ORDER BY F.FPA_FORMA_PAGO, M.FECHA, M.HORA"));
  DatosInforme = cdsFormasPago;
  // Adds up the collections of till accounts only, while the list above takes movements of any
  // account. With 100 collected in a till and 40 in another account, the list holds 140 and ZETA
  // is 100.
  cdsZeta = CrearDataSet(this, c, "cdsZeta",
                         S("SELECT CAST(COALESCE(SUM(M.COBRO), 0) AS NUMERIC(18,2)) AS ZETA ") + movimientos +
                             S("JOIN CX_CUENTAS C ON C.CUE_ID = M.CUE_ID WHERE C.CUE_CAJA = 1 AND M.MTP_ID <> 7"));
  RegistrarFuente(S("cdsZeta"), cdsZeta);
}

// The base class goes first so that the dates are already corrected when DatosPeriodo is read for
// the second dataset.
void TfrmInforme_Diario_FormasPago::AbrirDatos() {
  TfrmInforme_Dia::AbrirDatos();
  cdsZeta->Close();
  Parametros(cdsZeta, DatosPeriodo());
  ParametroConfidencial(cdsZeta);
  cdsZeta->Open();
}

// --- summaries ------------------------------------------------------------------------------------

TfrmInforme_ConIva::TfrmInforme_ConIva(QWidget* owner) : TfrmInforme(owner) {}

TClientDataSet* TfrmInforme_ConIva::NuevoDataSet(const char* nombre, const QString& sql) {
  return CrearDataSet(this, cdsDatos->ConnectionName(), nombre, sql);
}

// Opens a secondary dataset with the period and mode of the main one. Closing first makes the
// query run again with the new values. Parameters outside the period, such as INCLUIR_TICKETS,
// must be set by the caller beforehand.
void TfrmInforme_ConIva::AbrirComoPrincipal(TClientDataSet* ds) {
  ds->Close();
  Parametros(ds, DatosPeriodo());
  ParametroConfidencial(ds);
  ds->Open();
}

// The source name is fixed, so the templates find the VAT breakdown under the same name whichever
// report fills it. fdsIVA_ owns the source and holds a single one, hence one call per form.
void TfrmInforme_ConIva::RegistrarIva(TClientDataSet* ds) {
  fdsIVA_ = std::make_unique<TfrxClientDataSetSource>(S("fdsIVA"), ds);
  frReport.RegistrarDatos(fdsIVA_.get());
}

TfrmInforme_Ventas::TfrmInforme_Ventas(QWidget* owner) : TfrmInforme_ConIva(owner) {
  setObjectName(S("frmInforme_Ventas"));
  Titulo(this, _("Ventas"));
  ArchivoInforme = S("Inf_ResumenVentas.frf");
  chkIncluirTickets = Casilla(Opciones(), "chkIncluirTickets", _("Incluir Tickets (Ventas Directas)"));
  // One filter for the list and for the VAT breakdown, so both describe the same sales. With
  // INCLUIR_TICKETS at 1 nothing is left out by type; at 0 type 6 is dropped, while sales with a
  // null type stay because of IS DISTINCT FROM.
  const QString filtro = S("V.VTA_VENTA = 1 AND (CAST(:INCLUIR_TICKETS AS INTEGER) = 1 OR V.VTA_VTP_ID IS DISTINCT FROM 6) AND ") +
                         Optica("V.ID_EMPRESA") + S(" AND V.VTA_FECHA BETWEEN :DESDE AND :HASTA");
  cdsVentas = NuevoDataSet(
      "cdsVentas",
      S("SELECT T.VTP_TIPO, V.VTA_FECHA, V.VTA_HORA, V.ID, V.VTA_CONCEPTO, "
        "CAST(CASE WHEN V.VTA_VTP_ID = 6 THEN 'Venta Directa' ELSE C.CLI_NOMBRE_COMPLETO END AS VARCHAR(151)) "
        "AS CLI_NOMBRE_COMPLETO, E.EPL_NOMBRE_COMPLETO, V.VTA_IMPORTE_PENDIENTE, V.VTA_IMPORTE_TOTAL "
        "FROM VT_VENTAS V LEFT JOIN VT_TIPOS T ON T.ID = V.VTA_VTP_ID LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID "
        "LEFT JOIN AX_EMPLEADOS E ON E.ID = V.VTA_EPL_ID WHERE ") +
          filtro + S(" ORDER BY V.VTA_VTP_ID, V.VTA_FECHA, V.VTA_HORA"));
  DatosInforme = cdsVentas;
  // Groups the lines by VAT rate after applying the sale discount. A line with base 100 and total
  // 121 in a sale with 10 % off gives a base of 90.00 and VAT of 18.90. The factor has no outer
  // parentheses, so the amount is multiplied first and divided by 100 afterwards.
  cdsVentas_IVA = NuevoDataSet(
      "cdsVentas_IVA",
      QStringLiteral("SELECT P.VPR_IVA, CAST(SUM(P.VPR_IMPORTE_BASE * %1) AS NUMERIC(18,2)) AS BASE, "
                     "CAST(SUM((P.VPR_IMPORTE_TOTAL - P.VPR_IMPORTE_BASE) * %1) AS NUMERIC(18,2)) AS IMPORTE "
                     "FROM VT_VENTAS V LEFT JOIN VT_PRODUCTOS P ON P.VPR_VTA_ID = V.ID WHERE %2 "
                     "GROUP BY P.VPR_IVA ORDER BY P.VPR_IVA")
          .arg(S(kFactorVenta), filtro));
  RegistrarIva(cdsVentas_IVA);
}

void TfrmInforme_Ventas::FormCreate() {
  // The base class runs first, so that today replaces whatever dates it leaves in the edits.
  TfrmInforme_ConIva::FormCreate();
  datDesde->setDate(Servicios().Marco.HoyInformes ? Servicios().Marco.HoyInformes() : QDate::currentDate());
  datHasta->setDate(datDesde->date());
}

void TfrmInforme_Ventas::AbrirDatos() {
  const int tickets = chkIncluirTickets->isChecked() ? 1 : 0;
  // This parameter must have its value before the base class opens the list. The box is read once,
  // so the VAT breakdown below gets the same answer.
  cdsVentas->ParamByName(S("INCLUIR_TICKETS")).SetValue(tickets);
  TfrmInforme_ConIva::AbrirDatos();
  cdsVentas_IVA->ParamByName(S("INCLUIR_TICKETS")).SetValue(tickets);
  AbrirComoPrincipal(cdsVentas_IVA);
}

TfrmInforme_Tickets::TfrmInforme_Tickets(QWidget* owner) : TfrmInforme_ConIva(owner) {
  setObjectName(S("frmInforme_Tickets"));
  Titulo(this, _("Tickets"));
  ArchivoInforme = S("Inf_Tickets.frf");
  // Takes type 6 sales alone and sorts them by payment form, so the rows of one form stay
  // together. There is no VAT breakdown here, and therefore no AbrirDatos of its own.
  cdsTickets = NuevoDataSet(
      "cdsTickets",
      S("SELECT V.VTA_A_CTA_FPA_ID, F.FPA_FORMA_PAGO, V.VTA_FECHA, V.VTA_HORA, V.ID, V.VTA_CONCEPTO, E.EPL_NOMBRE_COMPLETO, "
        "V.VTA_IMPORTE_PENDIENTE, V.VTA_IMPORTE_TOTAL FROM VT_VENTAS V "
        "LEFT JOIN AX_FORMAS_PAGO F ON F.ID = V.VTA_A_CTA_FPA_ID LEFT JOIN AX_EMPLEADOS E ON E.ID = V.VTA_EPL_ID "
        "WHERE V.VTA_VENTA = 1 AND V.VTA_VTP_ID = 6 AND ") +
          Optica("V.ID_EMPRESA") + S(" AND V.VTA_FECHA BETWEEN :DESDE AND :HASTA ORDER BY F.FPA_FORMA_PAGO, V.VTA_FECHA, V.VTA_HORA"));
  DatosInforme = cdsTickets;
}

void TfrmInforme_Tickets::FormCreate() {
  TfrmInforme_ConIva::FormCreate();
  datDesde->setDate(Servicios().Marco.HoyInformes ? Servicios().Marco.HoyInformes() : QDate::currentDate());
  datHasta->setDate(datDesde->date());
}

TfrmInforme_FacturasVenta::TfrmInforme_FacturasVenta(QWidget* owner) : TfrmInforme_ConIva(owner) {
  setObjectName(S("frmInforme_FacturasVenta"));
  Titulo(this, _("Facturas de Venta"));
  ArchivoInforme = S("Inf_FacturasVenta.frf");
  // Also used by the VAT breakdown. Invoice dates go through Periodo, so one with a time of day on
  // the last date is still included.
  const QString filtro = Optica("F.FAC_EMP_ID") + S(" AND ") + Periodo("F.FAC_FECHA");
  // The sale dates come from a scalar subquery on a procedure, which must return at most one row
  // per invoice or the server rejects the query.
  cdsFacturasVenta = NuevoDataSet(
      "cdsFacturasVenta",
      S("SELECT F.FAC_ID, F.FAC_FECHA, F.FAC_NUMERO, F.FAC_CONCEPTO, CAST(F.FAC_IMPORTE_BASE AS NUMERIC(18,2)) AS FAC_IMPORTE_BASE, "
        "CAST(F.FAC_IMPORTE_IVA AS NUMERIC(18,2)) AS FAC_IMPORTE_IVA, F.FAC_IMPORTE_TOTAL, F.FAC_IMPORTE_PENDIENTE, "
        "F.FAC_NOMBRE, F.FAC_NIF, C.CLI_NOMBRE_COMPLETO, E.EPL_NOMBRE_COMPLETO, "
        "(SELECT FECHAS FROM \"FAC_FechasVenta\"(F.FAC_ID)) AS VTA_FECHAS "
        "FROM VT_FACTURA F LEFT JOIN CL_CLIENTES C ON C.ID = F.FAC_CLI_ID LEFT JOIN AX_EMPLEADOS E ON E.ID = F.FAC_EPL_ID "
        "WHERE ") +
          filtro + S(" ORDER BY F.FAC_NUMERO"));
  DatosInforme = cdsFacturasVenta;
  // Sums the invoice lines by rate instead of using the invoice totals, since one invoice can hold
  // several rates.
  cdsFacturasVenta_IVA = NuevoDataSet(
      "cdsFacturasVenta_IVA",
      S("SELECT L.FLI_IVA, SUM(L.FLI_IMPORTE_BASE) AS BASE, SUM(L.FLI_IMPORTE_IVA) AS IMPORTE "
        "FROM VT_FACTURA F LEFT JOIN VT_FAC_LINEA L ON L.FLI_FAC_ID = F.FAC_ID WHERE ") +
          filtro + S(" GROUP BY L.FLI_IVA ORDER BY L.FLI_IVA"));
  RegistrarIva(cdsFacturasVenta_IVA);
}

void TfrmInforme_FacturasVenta::AbrirDatos() {
  TfrmInforme_ConIva::AbrirDatos();
  AbrirComoPrincipal(cdsFacturasVenta_IVA);
}

TfrmInforme_FacturasCompra::TfrmInforme_FacturasCompra(QWidget* owner) : TfrmInforme_ConIva(owner) {
  setObjectName(S("frmInforme_FacturasCompra"));
  Titulo(this, _("Facturas de Compra"));
  ArchivoInforme = S("Inf_FacturasCompra.frf");
  // Joins purchase and expense invoices. The column names come from the first SELECT, so the
  // second must keep the same order and compatible types; the numbers are cast to text on both
  // sides for that reason. UNION ALL keeps rows that happen to be equal, and ORDER BY uses
  // positions: type, then date.
  cdsFacturasCompra = NuevoDataSet(
      "cdsFacturasCompra",
      S("SELECT CAST('Factura de Compra' AS VARCHAR(20)) AS TIPO, F.FAC_FECHA, CAST(F.FAC_NUMERO AS VARCHAR(100)) AS FAC_NUMERO, "
        "P.PRV_NOMBRE_COMERCIAL, F.FAC_CONCEPTO, CAST(F.FAC_IMPORTE_BASE AS NUMERIC(18,2)) AS FAC_IMPORTE_BASE, "
        "CAST(F.FAC_IMPORTE_IVA AS NUMERIC(18,2)) AS FAC_IMPORTE_IVA, CAST(F.FAC_IMPORTE_TOTAL AS NUMERIC(18,2)) AS FAC_IMPORTE_TOTAL "
        "FROM CO_FACTURAS F LEFT JOIN PR_PROVEEDORES P ON P.ID = F.FAC_PRV_ID WHERE ") +
          Optica("F.FAC_EMP_ID") + S(" AND ") + Periodo("F.FAC_FECHA") +
          S(" UNION ALL SELECT CAST('Factura de Gastos' AS VARCHAR(20)), G.GAF_FECHA, CAST(G.GAF_NUMERO AS VARCHAR(100)), "
            "P.PRV_NOMBRE_COMERCIAL, G.GAF_CONCEPTO, CAST(G.GAF_BASE AS NUMERIC(18,2)), CAST(G.GAF_IVA AS NUMERIC(18,2)), "
            "CAST(G.GAF_TOTAL AS NUMERIC(18,2)) FROM GA_FACTURAS G LEFT JOIN PR_PROVEEDORES P ON P.ID = G.GAF_PRV_ID WHERE ") +
          Optica("G.GAF_EMP_ID") + S(" AND ") + Periodo("G.GAF_FECHA") + S(" ORDER BY 1, 2"));
  DatosInforme = cdsFacturasCompra;
}

TfrmInforme_DiarioFacturacion::TfrmInforme_DiarioFacturacion(QWidget* owner) : TfrmInforme_ConIva(owner) {
  setObjectName(S("frmInforme_DiarioFacturacion"));
  Titulo(this, _("Diario de Facturación"));
  ArchivoInforme = S("Inf_DiarioFacturacion.frf");
  // The procedure's rows are added up to one per date. The shop goes to it as an argument, so the
  // filter from Optica is not applied here.
  cdsDiaroFacturacion = NuevoDataSet(
      "cdsDiaroFacturacion",
      S("SELECT D.FECHA, SUM(D.HABER_BASE) AS HABER_BASE, SUM(D.HABER_IVA) AS HABER_IVA, SUM(D.HABER_TOTAL) AS HABER_TOTAL, "
        "SUM(D.DEBE_BASE) AS DEBE_BASE, SUM(D.DEBE_IVA) AS DEBE_IVA, SUM(D.DEBE_TOTAL) AS DEBE_TOTAL "
        "FROM \"CX_DiarioFacturacion\"(:EMP_ID, :DESDE, :HASTA) D GROUP BY D.FECHA ORDER BY D.FECHA"));
  DatosInforme = cdsDiaroFacturacion;
  cdsDiaroFacturacion_IVA =
      NuevoDataSet("cdsDiaroFacturacion_IVA", S("SELECT * FROM \"CX_DiarioFacturacion_IVA\"(:EMP_ID, :DESDE, :HASTA)"));
  RegistrarIva(cdsDiaroFacturacion_IVA);
}

void TfrmInforme_DiarioFacturacion::AbrirDatos() {
  // The captions below are set once the base class has opened the dataset, and set again at each
  // opening.
  TfrmInforme_ConIva::AbrirDatos();
  const std::pair<const char*, QString> etiquetas[] = {
      {"FECHA", _("Fecha")},          {"HABER_BASE", _("Base (Haber)")}, {"HABER_IVA", _("IVA (Haber)")},
      {"HABER_TOTAL", _("TOTAL (Haber)")}, {"DEBE_BASE", _("Base (Debe)")},   {"DEBE_IVA", _("IVA (Debe)")},
      {"DEBE_TOTAL", _("TOTAL (Debe)")}};
  for (const auto& [campo, etiqueta] : etiquetas) cdsDiaroFacturacion->FieldByName(S(campo))->SetDisplayLabel(etiqueta);
  AbrirComoPrincipal(cdsDiaroFacturacion_IVA);
}

TfrmInforme_IVA_Repercutido::TfrmInforme_IVA_Repercutido(QWidget* owner) : TfrmInforme_ConIva(owner) {
  setObjectName(S("frmInforme_IVA_Repercutido"));
  Titulo(this, _("IVA Repercutido"));
  ArchivoInforme = S("Inf_IVARepercutido_Facturacion.frf");
  chkNoFacturado = Casilla(Opciones(), "chkNoFacturado", _("Incluir Ventas no Facturadas y Tickets sin Contabilizar"));
  // Gives a row per invoice and VAT rate: an invoice with lines at 10 and 21 appears twice, each
  // time with the sums of its own rate. Sorting by rate first keeps each rate together.
  cdsIVARepercutido_Facturacion = NuevoDataSet(
      "cdsIVARepercutido_Facturacion",
      S("SELECT (SELECT NUMEROS FROM \"FAC_NumerosVenta\"(F.FAC_ID)) AS NUMEROS_VENTA, "
        "(SELECT FECHAS FROM \"FAC_FechasVenta\"(F.FAC_ID)) AS FECHAS_VENTA, F.FAC_FECHA, F.FAC_CONCEPTO, "
        "C.CLI_NOMBRE_COMPLETO, E.EPL_NOMBRE_COMPLETO, F.FAC_NUMERO, F.FAC_NIF, F.FAC_NOMBRE, L.FLI_IVA, "
        "SUM(L.FLI_IMPORTE_BASE) AS BASE, SUM(L.FLI_IMPORTE_IVA) AS IMPORTE_IVA, SUM(L.FLI_IMPORTE_TOTAL) AS TOTAL "
        "FROM VT_FACTURA F JOIN VT_FAC_LINEA L ON L.FLI_FAC_ID = F.FAC_ID "
        "LEFT JOIN CL_CLIENTES C ON C.ID = F.FAC_CLI_ID LEFT JOIN AX_EMPLEADOS E ON E.ID = F.FAC_EPL_ID WHERE ") +
          Optica("F.FAC_EMP_ID") + S(" AND ") + Periodo("F.FAC_FECHA") +
          S(" GROUP BY F.FAC_ID, F.FAC_FECHA, F.FAC_CONCEPTO, C.CLI_NOMBRE_COMPLETO, E.EPL_NOMBRE_COMPLETO, F.FAC_NUMERO, "
            "F.FAC_NIF, F.FAC_NOMBRE, L.FLI_IVA ORDER BY L.FLI_IVA, F.FAC_FECHA, F.FAC_NUMERO"));
  // Left without SQL because its date column depends on the configuration; AbrirDatos writes the
  // command before this dataset is used.
  cdsIVARepercutido_Ventas = NuevoDataSet("cdsIVARepercutido_Ventas", QString());
  DatosInforme = cdsIVARepercutido_Facturacion;
}

void TfrmInforme_IVA_Repercutido::FormCreate() {
  TfrmInforme_ConIva::FormCreate();
  chkNoFacturado->setVisible(!ModoConfidencial);
}

void TfrmInforme_IVA_Repercutido::AbrirDatos() {
  // A hidden box is never ticked: confidential mode reports the invoices only.
  const bool ventas = chkNoFacturado->isChecked() && !ModoConfidencial;
  if (ventas) {
    // The setting is read again at each opening, so a change takes effect without recreating the
    // window. The result is a fixed column name and can be spliced into the SQL.
    const QString fecha = Estadisticas::ColumnaFechaVenta(
        Estadisticas::ImputarPorUltimoCobro(QSqlDatabase::database(cdsDatos->ConnectionName(), false)));
    cdsIVARepercutido_Ventas->Close();
    // The chosen column decides which sales fall in the period, but the row still shows VTA_FECHA.
    // The sale discount is applied to the three amounts: base 200 and total 242 with 10 % off give
    // 180.00, 37.80 and 217.80. Each sum is rounded by itself after adding the lines.
    cdsIVARepercutido_Ventas->SetCommandText(
        QStringLiteral(
            "SELECT V.VTA_VTP_ID, V.ID, V.VTA_FECHA, V.VTA_CONCEPTO, C.CLI_NOMBRE_COMPLETO, E.EPL_NOMBRE_COMPLETO, "
            "V.VTA_FAC_NUMERO, V.VTA_FAC_NIF, V.VTA_FAC_NOMBRE, P.VPR_IVA, "
            "CAST(SUM(P.VPR_IMPORTE_BASE * %1) AS NUMERIC(18,2)) AS BASE, "
            "CAST(SUM((P.VPR_IMPORTE_TOTAL - P.VPR_IMPORTE_BASE) * %1) AS NUMERIC(18,2)) AS IMPORTE_IVA, "
            "CAST(SUM(P.VPR_IMPORTE_TOTAL * %1) AS NUMERIC(18,2)) AS TOTAL "
            "FROM VT_VENTAS V JOIN VT_PRODUCTOS P ON P.VPR_VTA_ID = V.ID LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID "
            "LEFT JOIN AX_EMPLEADOS E ON E.ID = V.VTA_EPL_ID WHERE V.VTA_VENTA = 1 AND %2 AND V.%3 BETWEEN :DESDE AND :HASTA "
            "GROUP BY V.VTA_VTP_ID, V.ID, V.VTA_FECHA, V.VTA_CONCEPTO, C.CLI_NOMBRE_COMPLETO, E.EPL_NOMBRE_COMPLETO, "
            "V.VTA_FAC_NUMERO, V.VTA_FAC_NIF, V.VTA_FAC_NOMBRE, P.VPR_IVA ORDER BY P.VPR_IVA, V.VTA_FECHA")
            .arg(S(kFactorVenta), Optica("V.ID_EMPRESA"), fecha));
  }
  // The dataset and its template change together, and before the base class opens DatosInforme.
  // Both are assigned in either case, so clearing the box returns the window to the invoices.
  DatosInforme = ventas ? cdsIVARepercutido_Ventas : cdsIVARepercutido_Facturacion;
  ArchivoInforme = ventas ? S("Inf_IVARepercutido_Ventas.frf") : S("Inf_IVARepercutido_Facturacion.frf");
  TfrmInforme_ConIva::AbrirDatos();
  // These fields belong to the sales dataset, which is open only in this case. VTA_VTP_ID is
  // hidden from view but remains in the data.
  if (ventas) {
    const std::pair<const char*, QString> etiquetas[] = {
        {"ID", _("nº Venta")},           {"VTA_FECHA", _("Fecha Venta")},    {"VTA_CONCEPTO", _("Concepto")},
        {"CLI_NOMBRE_COMPLETO", _("Cliente")}, {"EPL_NOMBRE_COMPLETO", _("Empleado")}, {"VTA_FAC_NUMERO", _("Factura nº")},
        {"VTA_FAC_NIF", _("Nif")},        {"VTA_FAC_NOMBRE", _("Facturado a")}, {"VPR_IVA", _("IVA")},
        {"BASE", _("Importe Base")},      {"IMPORTE_IVA", _("Importe IVA")},   {"TOTAL", _("Importe Total")}};
    for (const auto& [campo, etiqueta] : etiquetas) cdsIVARepercutido_Ventas->FieldByName(S(campo))->SetDisplayLabel(etiqueta);
    cdsIVARepercutido_Ventas->FieldByName(S("VTA_VTP_ID"))->SetVisible(false);
  }
}

TfrmInforme_IVA_Soportado::TfrmInforme_IVA_Soportado(QWidget* owner) : TfrmInforme_ConIva(owner) {
  setObjectName(S("frmInforme_IVA_Soportado"));
  Titulo(this, _("IVA Soportado"));
  ArchivoInforme = S("Inf_IVASoportado.frf");
  // Each of the four slots of an expense invoice is a row of its own, equal or not.
  QString gastos;
  // Builds four SELECTs, one per numbered group of columns, each ending in UNION ALL because the
  // purchase SELECT follows. A slot with a null rate gives no row. The first arg fills %1 with the
  // number throughout; the second then fills %2 and %3 with the shop and period filters.
  for (int n = 1; n <= 4; ++n)
    gastos += QStringLiteral(
                  "SELECT CAST('Factura de Gastos' AS VARCHAR(20)) AS TIPO, G.GAF_EMP_ID AS EMP_ID, G.GAF_FECHA AS FECHA, "
                  "CAST(G.GAF_NUMERO AS VARCHAR(100)) AS NUMERO, P.PRV_RAZON_SOCIAL, P.PRV_CIF, G.GAF_CONCEPTO AS CONCEPTO, "
                  "CAST(G.GAF_IVA_%1 AS NUMERIC(15,2)) AS IVA, CAST(COALESCE(G.GAF_BASE_%1, 0) AS NUMERIC(18,2)) AS BASE, "
                  "CAST(COALESCE(G.GAF_IMPORTE_IVA_%1, 0) AS NUMERIC(18,2)) AS IMPORTE_IVA, "
                  "CAST(COALESCE(G.GAF_BASE_%1, 0) + COALESCE(G.GAF_IMPORTE_IVA_%1, 0) AS NUMERIC(18,2)) AS TOTAL "
                  "FROM GA_FACTURAS G LEFT JOIN PR_PROVEEDORES P ON P.ID = G.GAF_PRV_ID "
                  "WHERE G.GAF_IVA_%1 IS NOT NULL AND %2 AND %3 UNION ALL ")
                  .arg(n)
                  .arg(Optica("G.GAF_EMP_ID"), Periodo("G.GAF_FECHA"));
  // The discounts carry eight decimals: the factor is cut to six and the VAT multiplies a
  // base held to six, or the products overflow the server's 64-bit numbers.
  const char* dto = "CAST(100 - (COALESCE(F.FAC_DTO_COMERCIAL, 0) + COALESCE(F.FAC_DTO_PP, 0)) AS NUMERIC(12,6))";
  // The two discounts are added, not chained: 5 and 2 leave a factor of 93. A line with base 100,
  // VAT 21 and total 121 gives 93.00, 19.53 and 112.53. Grouping by FAC_ID keeps apart invoices
  // that share a number. The positions in ORDER BY are the rate, 8, and the date, 3, so adding a
  // column before them means renumbering.
  cdsIVASoportado = NuevoDataSet(
      "cdsIVASoportado",
      gastos + QStringLiteral(
                   "SELECT CAST('Factura de Compra' AS VARCHAR(20)), F.FAC_EMP_ID, F.FAC_FECHA, CAST(F.FAC_NUMERO AS VARCHAR(100)), "
                   "P.PRV_RAZON_SOCIAL, P.PRV_CIF, F.FAC_CONCEPTO, CAST(L.FLI_IVA AS NUMERIC(15,2)), "
                   "CAST(SUM(L.FLI_IMPORTE_BASE * %1 / 100) AS NUMERIC(18,2)), "
                   "CAST(SUM(CAST(L.FLI_IMPORTE_BASE * %1 / 100 AS NUMERIC(18,6)) * L.FLI_IVA) / 100 AS NUMERIC(18,2)), "
                   "CAST(SUM(L.FLI_IMPORTE_TOTAL * %1 / 100) AS NUMERIC(18,2)) "
                   "FROM CO_FACTURAS F JOIN CO_FAC_LINEAS L ON L.FLI_FAC_ID = F.FAC_ID "
                   "LEFT JOIN PR_PROVEEDORES P ON P.ID = F.FAC_PRV_ID WHERE %2 AND %3 "
                   "GROUP BY F.FAC_ID, F.FAC_EMP_ID, F.FAC_FECHA, F.FAC_NUMERO, P.PRV_RAZON_SOCIAL, P.PRV_CIF, F.FAC_CONCEPTO, "
                   "L.FLI_IVA ORDER BY 8, 3")
                   .arg(S(dto), Optica("F.FAC_EMP_ID"), Periodo("F.FAC_FECHA")));
  DatosInforme = cdsIVASoportado;
}

TfrmInforme_RegistroPrescripciones::TfrmInforme_RegistroPrescripciones(QWidget* owner) : TfrmInforme_ConIva(owner) {
  setObjectName(S("frmInforme_RegistroPrescripciones"));
  Titulo(this, _("Registro Prescripciones"));
  ArchivoInforme = S("Registro_Prescripciones.frf");
  QString ojos;
  // Produces ten column names, such as O.OPT_OD_EJE, each followed by a comma because more columns
  // come after them in the SELECT.
  for (const char* ojo : {"OD", "OI"})
    for (const char* c : {"EJE", "CILINDRO", "LEJOS", "CERCA", "ADICION"}) ojos += QStringLiteral("O.OPT_%1_%2, ").arg(S(ojo), S(c));
  // An examination needs a matching client to appear; the employee and OFT_NOMBRE may be missing
  // and come out null.
  cdsPrescripciones = NuevoDataSet(
      "cdsPrescripciones",
      S("SELECT O.OPT_FECHA, CAST(C.CLI_NOMBRE_COMPLETO AS VARCHAR(151)) AS CLI_NOMBRE_COMPLETO, "
        "CAST(E.EPL_NOMBRE_COMPLETO AS VARCHAR(101)) AS EPL_NOMBRE_COMPLETO, "
        "CAST(F.OFT_NOMBRE AS VARCHAR(50)) AS OFT_NOMBRE, ") +
          ojos +
          S("O.OPT_OD_AV_SIN, O.OPT_OD_AV_CON, O.OPT_OI_AV_SIN, O.OPT_OI_AV_CON, O.OPT_AV_SIN_BINOCULAR, "
            "O.OPT_ANAMNESIS_MOTIVO FROM CL_OPTOMETRIAS O JOIN CL_CLIENTES C ON C.ID = O.OPT_CLI_ID "
            "LEFT JOIN AX_EMPLEADOS E ON E.ID = O.OPT_EPL_ID LEFT JOIN AX_OFTALMOLOGOS F ON F.OFT_ID = O.OPT_OFT_ID WHERE ") +
          Optica("O.ID_EMPRESA") + S(" AND ") + Periodo("O.OPT_FECHA") + S(" ORDER BY O.OPT_FECHA"));
  cdsPrescripciones->AddCalcField(S("GraduadoPor"), TFieldType::ftString, 50);
  // Creates a text field for each of the ten values read above. The names follow the pattern
  // Texto_ plus the rest of the column name, which the handler below rebuilds; both lists have to
  // change together.
  for (const char* ojo : {"OD", "OI"})
    for (const char* c : {"CILINDRO", "LEJOS", "CERCA", "ADICION", "EJE"})
      cdsPrescripciones->AddCalcField(QStringLiteral("Texto_%1_%2").arg(S(ojo), S(c)), TFieldType::ftString, 10);
  // Runs on the record being calculated and fills the text fields from the raw values, so the
  // formatting functions can tell a null from a zero. EJE has its own function and is handled
  // outside the inner loop.
  cdsPrescripciones->OnCalcFields = [](TClientDataSet& d) {
    d.FieldByName(S("GraduadoPor"))
        ->SetAsString(GraduadoPor(d.FieldByName(S("OFT_NOMBRE"))->AsString(), d.FieldByName(S("EPL_NOMBRE_COMPLETO"))->AsString()));
    for (const char* ojo : {"OD", "OI"}) {
      for (const char* c : {"CILINDRO", "LEJOS", "CERCA", "ADICION"})
        d.FieldByName(QStringLiteral("Texto_%1_%2").arg(S(ojo), S(c)))
            ->SetAsString(TextoDioptria(d.FieldByName(QStringLiteral("OPT_%1_%2").arg(S(ojo), S(c)))->Value()));
      d.FieldByName(QStringLiteral("Texto_%1_EJE").arg(S(ojo)))
          ->SetAsString(TextoEje(d.FieldByName(QStringLiteral("OPT_%1_EJE").arg(S(ojo)))->Value()));
    }
  };
  DatosInforme = cdsPrescripciones;
}

void TfrmInforme_RegistroPrescripciones::FormCreate() {
  // The period starts as today alone, set after the base class so that its own dates do not
  // prevail.
  TfrmInforme_ConIva::FormCreate();
  datDesde->setDate(Servicios().Marco.HoyInformes ? Servicios().Marco.HoyInformes() : QDate::currentDate());
  datHasta->setDate(datDesde->date());
}
