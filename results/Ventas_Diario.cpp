/*
 * Runs two sales windows over a period: a journal with three breakdowns, and a comparison of one
 * employee's sales with the totals. Both build SQL around a sale filter whose date column depends
 * on PorCobro, bind the filter values as parameters, open client datasets and show them in grids;
 * averages and shares are calculated fields. Filter changes end in Buscar or ObrirDades, which
 * reload the window, while suspendido_ holds back signals raised by the code's own changes. In the
 * employee window families must be loaded before subfamilies, because shares are worked out
 * against rows already loaded.
 */
#include "results/Ventas_Diario.h"

#include <array>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSqlDatabase>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "dataset/TextoNumero.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Informe_Ganchos.h"
#include "report/ClientDataSetSource.h"
#include "report/Designer.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "results/Estadisticas.h"
#include "results/core/Estadisticas_Calculos.h"
#include "results/core/Estadisticas_Consultas.h"

using namespace Estadisticas;

namespace {
const QString kConexion = QString::fromLatin1(TdmData::NombreConexion);
QString S(const char* t) { return QString::fromLatin1(t); }
Money M(TClientDataSet& ds, const char* campo) { return ds.FieldByName(S(campo))->AsMoney(); }
const QString kImporte = QStringLiteral(",0.00");

TClientDataSet* NuevoDataSet(QObject* padre, const char* nombre) {
  auto* ds = new TClientDataSet(padre);
  ds->setObjectName(S(nombre));
  ds->SetConnectionName(kConexion);
  return ds;
}

// The answer selects the date column through ColumnaFechaVenta, so both windows place a sale on a
// day by the same rule. The false argument makes Qt return the named connection without trying to
// open it.
bool PorCobro() { return ImputarPorUltimoCobro(QSqlDatabase::database(kConexion, false)); }

// The shop's sales of the period (V), by the day they count on.
QString VentasDiario(bool porCobro) {
  // The alias V and the parameters :EMP_ID, :DESDE and :HASTA are part of the contract: a query
  // that embeds this text must name VT_VENTAS as V and have the three values bound. BETWEEN takes
  // in both end dates.
  return QStringLiteral("V.VTA_VENTA = 1 AND V.ID_EMPRESA = :EMP_ID AND V.%1 BETWEEN :DESDE AND :HASTA")
      .arg(ColumnaFechaVenta(porCobro));
}

// A line's amount net of the sale discount, to cents.
const char* kImporteLinea = "CAST(COALESCE(P.VPR_IMPORTE_TOTAL, 0) * (100 - COALESCE(V.VTA_DTO, 0)) / 100 AS NUMERIC(18,2))";

// Average and share of the breakdowns; TOTAL is the whole breakdown's amount on each row.
void CamposDesglose(TClientDataSet* ds, const char* importe, bool medio) {
  if (medio) ds->AddCalcField(S("ImporteMedio"), TFieldType::ftMoney);
  ds->AddCalcField(S("Porcentaje"), TFieldType::ftMoney);
  // importe is captured as a bare pointer and read whenever a row is calculated, so callers must
  // pass a string literal, not the buffer of a temporary. The average divides by UNIDADES, which
  // is why medio is false for a query that lacks that column.
  ds->OnCalcFields = [importe, medio](TClientDataSet& d) {
    const Money parte = M(d, importe);
    if (medio) d.FieldByName(S("ImporteMedio"))->SetAsMoney(ImporteMedio(parte, M(d, "UNIDADES")));
    d.FieldByName(S("Porcentaje"))->SetAsMoney(PorcentajeCentesimas(parte, M(d, "TOTAL")));
  };
}
}  // namespace

// --- sales journal --------------------------------------------------------------------------------

TfrmVentas_Diario::TfrmVentas_Diario(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Diario de Ventas"));
  btnImprimir->show();
  btnDisenador->show();
  cdsDiario = NuevoDataSet(this, "cdsDiario");
  cdsDiario->SetCommandText(S("select * from \"VTA_Diario\"(:EMP_ID, :DESDE, :HASTA)"));
  cdsDiario->AddCalcField(S("Cobros"), TFieldType::ftMoney);
  cdsDiario->OnCalcFields = [](TClientDataSet& d) {
    // What was collected is the payments plus the deposit: PAGOS 30.00 and VTA_A_CTA_IMPORTE 20.00
    // give Cobros 50.00.
    d.FieldByName(S("Cobros"))->SetAsMoney(M(d, "PAGOS") + M(d, "VTA_A_CTA_IMPORTE"));
  };
  cdsTipos = NuevoDataSet(this, "cdsTipos");
  CamposDesglose(cdsTipos, "IMPORTE", true);
  cdsFamilias = NuevoDataSet(this, "cdsFamilias");
  CamposDesglose(cdsFamilias, "IMPORTE", true);
  cdsFormasPago = NuevoDataSet(this, "cdsFormasPago");
  CamposDesglose(cdsFormasPago, "Importe", false);
  cdsFormasPago->AddCalcField(S("Importe"), TFieldType::ftMoney);
  {
    // Importe is itself calculated, so it has to be filled before the share is taken from it. The
    // handler set by CamposDesglose is copied first, because the assignment replaces it, and is
    // then called last: A_CUENTA 20.00 and PAGOS 30.00 make Importe 50.00, a share of 25.00 % when
    // TOTAL is 200.00.
    auto porcentaje = cdsFormasPago->OnCalcFields;
    cdsFormasPago->OnCalcFields = [porcentaje](TClientDataSet& d) {
      d.FieldByName(S("Importe"))->SetAsMoney(M(d, "PAGOS") + M(d, "A_CUENTA"));
      porcentaje(d);
    };
  }

  auto* capas = new QVBoxLayout(Cuerpo());
  auto* filtros = new QHBoxLayout;
  filtros->addWidget(new QLabel(_("Desde"), Cuerpo()));
  datDesde = new TWzDataAvancat(Cuerpo());
  datDesde->setObjectName(S("datDesde"));
  filtros->addWidget(datDesde);
  filtros->addWidget(new QLabel(_("Hasta"), Cuerpo()));
  datHasta = new TWzDataAvancat(Cuerpo());
  datHasta->setObjectName(S("datHasta"));
  filtros->addWidget(datHasta);
  filtros->addStretch(1);
  capas->addLayout(filtros);
  auto rejilla = [this](const char* nombre) {
    auto* g = new TGridDatos(Cuerpo());
    g->setObjectName(S(nombre));
    return g;
  };
  gridDiario = rejilla("gridDiario");
  gridTipos = rejilla("gridTipos");
  gridFamilias = rejilla("gridFamilias");
  gridFormaPago = rejilla("gridFormaPago");
  capas->addWidget(gridDiario, 2);
  auto* abajo = new QHBoxLayout;
  abajo->addWidget(gridTipos);
  abajo->addWidget(gridFamilias);
  abajo->addWidget(gridFormaPago);
  capas->addLayout(abajo, 1);
  for (TWzDataAvancat* d : {datDesde, datHasta})
    connect(d, &QDateEdit::dateChanged, this, [this] {
      if (!suspendido_) EjecutarProtegido([this] { Buscar(); });
    });
  connect(gridDiario, &TGridDatos::Activada, this, [this] { EjecutarProtegido([this] { gridDiarioDblClick(); }); });
}

void TfrmVentas_Diario::FormCreate() {
  TfrmFicha::FormCreate();
  {
    // The inner block restores suspendido_ before Buscar, which returns at once while it is set.
    // The window thus opens on yesterday with a single load instead of one for each date changed.
    QScopedValueRollback<bool> suspender(suspendido_, true);
    const QDate ayer = HoyEstadisticas().addDays(-1);
    datDesde->setDate(ayer);
    datHasta->setDate(ayer);
  }
  Buscar();
}

// Reloads the journal and its breakdowns as one unit for the shop IdOptica. The datasets are
// closed first, since their parameters and most of their SQL are about to change, and are opened
// once the shop and both dates are bound in each.
void TfrmVentas_Diario::Buscar() {
  if (suspendido_) return;
  TRelojEspera reloj;
  for (TClientDataSet* d : {cdsDiario, cdsTipos, cdsFamilias, cdsFormasPago}) d->Close();
  const bool porCobro = PorCobro();
  const QString ventas = VentasDiario(porCobro);
  // The window function adds up the per-type sums, so TOTAL repeats the grand amount on each row
  // and the share needs no second query. With types of 300.00 and 100.00, both rows carry 400.00.
  // The LEFT JOIN keeps sales that have no type, gathered in one row with an empty name.
  cdsTipos->SetCommandText(QStringLiteral(
      "SELECT T.VTP_TIPO, COUNT(*) AS UNIDADES, SUM(COALESCE(V.VTA_IMPORTE_TOTAL, 0)) AS IMPORTE, "
      "SUM(SUM(COALESCE(V.VTA_IMPORTE_TOTAL, 0))) OVER () AS TOTAL "
      "FROM VT_VENTAS V LEFT JOIN VT_TIPOS T ON T.ID = V.VTA_VTP_ID WHERE %1 GROUP BY T.VTP_TIPO ORDER BY 1").arg(ventas));
  // Ends inside the WHERE clause so that further AND conditions can be appended. A join cannot
  // follow it there, which is why the families query cuts this text at " WHERE" and puts the LEFT
  // JOIN in between; the first " WHERE" must therefore remain the start of the filter.
  const QString lineas = QStringLiteral("FROM VT_VENTAS V JOIN VT_PRODUCTOS P ON P.VPR_VTA_ID = V.ID WHERE %1").arg(ventas);
  const QString cifras = QStringLiteral("SUM(COALESCE(P.VPR_UNIDADES, 0)) AS UNIDADES, SUM(%1) AS IMPORTE").arg(S(kImporteLinea));
  // Lines are split into separate parts: by product group, leaving out subgroups 2 and 20, and one
  // fixed row for each of those two. The IS NULL test is needed because NOT IN yields null for a
  // line without a subgroup and would drop it. An aggregate without GROUP BY returns a row even
  // for no lines, so HAVING COUNT(*) > 0 removes empty fixed rows. The casts give the name column
  // of the union one type.
  cdsFamilias->SetCommandText(QStringLiteral(
      "SELECT F.PRG_GRUPO, F.UNIDADES, F.IMPORTE, SUM(F.IMPORTE) OVER () AS TOTAL FROM ("
      "SELECT CAST(G.PRG_GRUPO AS VARCHAR(50)) AS PRG_GRUPO, %1 %2 "
      "AND (P.VPR_PRS_ID IS NULL OR P.VPR_PRS_ID NOT IN (2, 20)) GROUP BY G.PRG_GRUPO "
      "UNION ALL SELECT CAST('Monturas Gafa de Sol' AS VARCHAR(50)), %1 %3 AND P.VPR_PRS_ID = 2 HAVING COUNT(*) > 0 "
      "UNION ALL SELECT CAST('Líquidos de Lentillas' AS VARCHAR(50)), %1 %3 AND P.VPR_PRS_ID = 20 HAVING COUNT(*) > 0"
      ") F ORDER BY 1")
                                  .arg(cifras, lineas.left(lineas.indexOf(S(" WHERE"))) +
                                                   S(" LEFT JOIN PR_GRUPOS G ON G.ID = P.VPR_PRG_ID") +
                                                   lineas.mid(lineas.indexOf(S(" WHERE"))),
                                       lineas));
  // One row comes back for each payment method, even an unused one, because the sums are
  // subqueries; joining deposits and payments directly would multiply amounts. PAGOS adds direct
  // payments to the part of invoice payments that VTA_PagosEnFactura gives for a sale. COALESCE
  // turns the null sum of an unused method into 0; without it a row with deposits but no payments
  // would add up to null and be missing from TOTAL.
  cdsFormasPago->SetCommandText(QStringLiteral(
      "SELECT X.ID, X.FPA_FORMA_PAGO, X.A_CUENTA, X.PAGOS, SUM(X.A_CUENTA + X.PAGOS) OVER () AS TOTAL FROM ("
      "SELECT F.ID, F.FPA_FORMA_PAGO, "
      "CAST(COALESCE((SELECT SUM(V.VTA_A_CTA_IMPORTE) FROM VT_VENTAS V WHERE %1 AND V.VTA_A_CTA_FPA_ID = F.ID), 0) "
      "AS NUMERIC(18,2)) AS A_CUENTA, "
      "CAST(COALESCE((SELECT SUM(G.VPA_IMPORTE) FROM VT_VENTAS V JOIN VT_PAGOS G ON G.VPA_VTA_ID = V.ID "
      "WHERE %1 AND G.VPA_FPA_ID = F.ID), 0) "
      "+ COALESCE((SELECT SUM(S.IMPORTE_SOBRE_VENTA) FROM VT_VENTAS V LEFT JOIN \"VTA_PagosEnFactura\"(V.ID) S ON 1 = 1 "
      "JOIN VT_PAGOS G ON G.ID = S.VPA_ID WHERE %1 AND G.VPA_FPA_ID = F.ID), 0) AS NUMERIC(18,2)) AS PAGOS "
      "FROM AX_FORMAS_PAGO F) X ORDER BY X.FPA_FORMA_PAGO").arg(ventas));
  for (TClientDataSet* d : {cdsDiario, cdsTipos, cdsFamilias, cdsFormasPago}) {
    d->ParamByName(S("EMP_ID")).SetValue(QVariant(qlonglong(IdOptica)));
    d->ParamByName(S("DESDE")).SetValue(datDesde->Fecha());
    d->ParamByName(S("HASTA")).SetValue(datHasta->Fecha());
  }
  for (TClientDataSet* d : {cdsDiario, cdsFamilias, cdsFormasPago, cdsTipos}) d->Open();

  MostrarEnRejilla(gridDiario, cdsDiario,
                   {{"VTA_FECHA", _("Fecha"), {}},
                    {"VTA_HORA", _("Hora"), S("hh:mm")},
                    {"VTA_CONCEPTO", _("Concepto"), {}},
                    {"VTP_TIPO", _("Tipo"), {}},
                    {"VTA_IMPORTE_TOTAL", _("Importe"), kImporte},
                    {"VTA_A_CTA_IMPORTE", _("a Cuenta"), kImporte},
                    {"Cobros", _("Cobros"), kImporte},
                    {"VTA_IMPORTE_PENDIENTE", _("Pendiente"), kImporte}},
                   {"VTA_IMPORTE_TOTAL", "VTA_A_CTA_IMPORTE", "Cobros", "VTA_IMPORTE_PENDIENTE"});
  gridDiario->AnadirCuenta(S("VTA_CONCEPTO"), _("%1 Ventas"));
  const QString pje = S("0.00 %");
  MostrarEnRejilla(gridTipos, cdsTipos,
                   {{"VTP_TIPO", _("Tipo"), {}},
                    {"UNIDADES", _("Uds"), {}},
                    {"IMPORTE", _("Importe"), kImporte},
                    {"Porcentaje", S("%"), pje}},
                   {"IMPORTE"});
  MostrarEnRejilla(gridFamilias, cdsFamilias,
                   {{"PRG_GRUPO", _("Familia"), {}},
                    {"UNIDADES", _("Uds"), {}},
                    {"IMPORTE", _("Importe"), kImporte},
                    {"Porcentaje", S("%"), pje}},
                   {"IMPORTE"});
  MostrarEnRejilla(gridFormaPago, cdsFormasPago,
                   {{"FPA_FORMA_PAGO", _("Forma de Pago"), {}},
                    {"Importe", _("Importe"), kImporte},
                    {"Porcentaje", S("%"), pje}},
                   {"Importe"});
}

void TfrmVentas_Diario::gridDiarioDblClick() {
  const int fila = gridDiario->FilaActual();
  // A call can arrive with no current row or with the journal closed; both end without a message,
  // as does an ID that converts to 0.
  if (fila < 0 || !cdsDiario->Active()) return;
  const qint64 id = cdsDiario->ValueAt(fila, cdsDiario->FieldByName(S("ID"))->Index()).toLongLong();
  if (id == 0) return;
  if (!HayFicha(S("TfrmVentas"))) {
    MostrarAviso(_("La ventana de ventas no está disponible en esta instalación"));
    return;
  }
  TAperturaFicha a;
  a.propietario = this;
  a.id = id;
  // The card may still be open when this window has been destroyed. QPointer becomes null in that
  // case, so a late save skips the refresh instead of calling a deleted object.
  QPointer<TfrmVentas_Diario> yo(this);
  a.alGuardar = [yo] {
    if (yo) yo->Buscar();
  };
  a.navegacion = cdsDiario;
  ::AbrirFicha(S("TfrmVentas"), a);
}

void TfrmVentas_Diario::PrepararInforme(TfrxReport& informe) {
  informe.CargarPlantilla(CarpetaInformes() + S("/Ventas_Diario.frf"));
  informe.SetVariable(S("DESDE"), datDesde->Fecha().toString(S("dd/MM/yyyy")));
  informe.SetVariable(S("HASTA"), datHasta->Fecha().toString(S("dd/MM/yyyy")));
  if (!GanchosInforme().antesDeImprimir) informe.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
}

void TfrmVentas_Diario::btnImprimirClick() {
  // Testing the state of the button as well as the data means that a direct call does not print
  // where the button is hidden or disabled.
  if (!btnImprimir->isVisible() || !btnImprimir->isEnabled() || !cdsDiario->Active()) return;
  try {
    TRelojEspera reloj;
    TfrxReport informe;
    TfrxClientDataSetSource diario(S("fdsDiario"), cdsDiario), tipos(S("fdsTipos"), cdsTipos),
        familias(S("fdsFamilias"), cdsFamilias), formas(S("fdsFormasPago"), cdsFormasPago);
    // The sources must be registered before Preparar builds the pages from them. The finished
    // pages are then moved to the preview, because informe and the sources are destroyed at the
    // end of this block.
    for (TfrxDataSource* d : std::initializer_list<TfrxDataSource*>{&diario, &tipos, &familias, &formas}) informe.RegistrarDatos(d);
    PrepararInforme(informe);
    TfrxPreparedReport paginas = informe.Preparar();
    Vista = TfrxPreview::Mostrar(std::move(paginas), windowTitle(), this);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void TfrmVentas_Diario::btnDisenadorClick() {
  if (!btnDisenador->isVisible() || !btnDisenador->isEnabled() || !cdsDiario->Active()) return;
  try {
    // Saving replaces the template; it needs the print right, the one that shows the designer.
    auto* disenador = new TfrxDesigner(CarpetaInformes() + S("/Ventas_Diario.frf"), Derechos.PuedeGuardarPlantilla(), this);
    disenador->setAttribute(Qt::WA_DeleteOnClose);
    disenador->show();
    Disenador = disenador;
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

// --- sales by employee ----------------------------------------------------------------------------

namespace {
// The sales of the period the employee window counts; :EPL_ID -1 is everybody.
QString VentasEmpleado(bool porCobro, bool empleado) {
  // Each -1 test switches a filter off, so one SQL text serves a single shop or all of them. IS
  // DISTINCT FROM counts a sale with a null type as not being type 6; with <> the comparison would
  // be null and the sale would be lost.
  QString t = QStringLiteral(
                  "V.VTA_VENTA = 1 AND V.VTA_ANULADA = 0 AND V.%1 BETWEEN :DESDE AND :HASTA "
                  "AND (:EMP_ID = -1 OR V.ID_EMPRESA = :EMP_ID) AND (:CON_DIRECTAS = 1 OR V.VTA_VTP_ID IS DISTINCT FROM 6)")
                  .arg(ColumnaFechaVenta(porCobro));
  if (empleado) t += S(" AND (:EPL_ID = -1 OR V.VTA_EPL_ID = :EPL_ID)");
  return t;
}

QString Texto(Money m) { return TextoNumero(m.ToDouble(), 'f', 2); }

// The family and subfamily grids: the name, units, total, average and share in whole percent.
std::vector<TColumnaVentas> ColumnasFamilias(const char* nombre, const QString& titulo) {
  return {{nombre, titulo, {}},
          {"NUM", _("Uds."), {}},
          {"IMPORTE", _("Importe Total"), kImporte},
          {"ImporteMedio", _("Importe Medio"), kImporte},
          {"Porcentaje", S("%"), S("0")}};
}

// The amount of the row whose key column holds `clave`; 0 when none.
Money ImporteDe(TClientDataSet* ds, const QVariant& clave) {
  // Calculated fields call this, possibly while the other dataset is closed. A closed dataset, a
  // null key and a key that is not found all give 0 instead of an error.
  if (!ds->Active()) return Money();
  const int k = ds->FieldByName(S("ID"))->Index(), i = ds->FieldByName(S("IMPORTE"))->Index();
  for (int r = 0; r < ds->RecordCount(); ++r)
    if (!clave.isNull() && ds->ValueAt(r, k).toLongLong() == clave.toLongLong()) return VariantAMoneda(ds->ValueAt(r, i));
  return Money();
}
}  // namespace

TfrmEmpleado_Ventas::TfrmEmpleado_Ventas(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Ventas por Empleado"));
  CrearDataSets();
  auto* capas = new QVBoxLayout(Cuerpo());
  auto* filtros = new QHBoxLayout;
  cmbOptica = ComboOpticasVentas(Cuerpo());
  cmbEmpleado = ComboEmpleadosVentas(Cuerpo());
  datDesde = new TWzDataAvancat(Cuerpo());
  datDesde->setObjectName(S("datDesde"));
  datHasta = new TWzDataAvancat(Cuerpo());
  datHasta->setObjectName(S("datHasta"));
  chkConDirectas = new QCheckBox(_("Incluir Ventas Directas"), Cuerpo());
  chkConDirectas->setObjectName(S("chkConDirectas"));
  filtros->addWidget(new QLabel(_("Óptica"), Cuerpo()));
  filtros->addWidget(cmbOptica, 1);
  filtros->addWidget(new QLabel(_("Periodo : Desde"), Cuerpo()));
  filtros->addWidget(datDesde);
  filtros->addWidget(new QLabel(_("Hasta"), Cuerpo()));
  filtros->addWidget(datHasta);
  filtros->addWidget(new QLabel(_("Empleado"), Cuerpo()));
  filtros->addWidget(cmbEmpleado, 1);
  filtros->addWidget(chkConDirectas);
  capas->addLayout(filtros);

  auto caja = [this](const char* nombre) {
    auto* e = new QLineEdit(Cuerpo());
    e->setObjectName(S(nombre));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    return e;
  };
  // Arranges nine boxes as three rows of amount, quantity and average, so the order of cajas is
  // part of the contract: employee, totals, percentage. Row f and column c take entry f * 3 + c; f
  // = 1 and c = 2 give entry 5, the average of the totals, placed in grid cell (2, 3) because of
  // the headings.
  auto grupo = [&](const QString& titulo, const QString& filaEmpleado, const QString& filaTotales,
                   std::array<QLineEdit*, 9> cajas) {
    auto* g = new QGroupBox(titulo, Cuerpo());
    auto* r = new QGridLayout(g);
    r->addWidget(new QLabel(_("Importe"), g), 0, 1);
    r->addWidget(new QLabel(_("Cantidad"), g), 0, 2);
    r->addWidget(new QLabel(_("Importe Medio"), g), 0, 3);
    const QString filas[] = {filaEmpleado, filaTotales, _("Porcentaje")};
    for (int f = 0; f < 3; ++f) {
      r->addWidget(new QLabel(filas[f], g), f + 1, 0);
      for (int c = 0; c < 3; ++c) {
        cajas[size_t(f * 3 + c)]->setParent(g);
        r->addWidget(cajas[size_t(f * 3 + c)], f + 1, c + 1);
      }
    }
    return g;
  };
  txtVtas_Empleado_Importe = caja("txtVtas_Empleado_Importe");
  txtVtas_Empleado_Cantidad = caja("txtVtas_Empleado_Cantidad");
  txtVtas_Empleado_Medio = caja("txtVtas_Empleado_Medio");
  txtVtas_Totales_Importe = caja("txtVtas_Totales_Importe");
  txtVtas_Totales_Cantidad = caja("txtVtas_Totales_Cantidad");
  txtVtas_Totales_Medio = caja("txtVtas_Totales_Medio");
  txtPje_Vtas_Importe = caja("txtPje_Vtas_Importe");
  txtPje_Vtas_Cantidad = caja("txtPje_Vtas_Cantidad");
  txtPje_Vtas_Medio = caja("txtPje_Vtas_Medio");
  txtDev_Empleado_Importe = caja("txtDev_Empleado_Importe");
  txtDev_Empleado_Cantidad = caja("txtDev_Empleado_Cantidad");
  txtDev_Empleado_Medio = caja("txtDev_Empleado_Medio");
  txtDev_Totales_Importe = caja("txtDev_Totales_Importe");
  txtDev_Totales_Cantidad = caja("txtDev_Totales_Cantidad");
  txtDev_Totales_Medio = caja("txtDev_Totales_Medio");
  txtPje_Dev_Importe = caja("txtPje_Dev_Importe");
  txtPje_Dev_Cantidad = caja("txtPje_Dev_Cantidad");
  txtPje_Dev_Medio = caja("txtPje_Dev_Medio");
  auto* cabecera = new QHBoxLayout;
  cabecera->addWidget(grupo(_("Ventas"), _("Ventas Empleado"), _("Ventas Totales"),
                            {txtVtas_Empleado_Importe, txtVtas_Empleado_Cantidad, txtVtas_Empleado_Medio, txtVtas_Totales_Importe,
                             txtVtas_Totales_Cantidad, txtVtas_Totales_Medio, txtPje_Vtas_Importe, txtPje_Vtas_Cantidad,
                             txtPje_Vtas_Medio}));
  cabecera->addWidget(grupo(_("Devoluciones "), _("Devoluciones Empleado"), _("Devoluciones Totales"),
                            {txtDev_Empleado_Importe, txtDev_Empleado_Cantidad, txtDev_Empleado_Medio, txtDev_Totales_Importe,
                             txtDev_Totales_Cantidad, txtDev_Totales_Medio, txtPje_Dev_Importe, txtPje_Dev_Cantidad,
                             txtPje_Dev_Medio}));
  capas->addLayout(cabecera);

  auto rejilla = [this](const char* nombre) {
    auto* g = new TGridDatos(Cuerpo());
    g->setObjectName(S(nombre));
    return g;
  };
  gridFamilias_Empleado = rejilla("gridFamilias_Empleado");
  gridFamilias_Totales = rejilla("gridFamilias_Totales");
  gridSubFamilias_Empleado = rejilla("gridSubFamilias_Empleado");
  gridSubFamilias_Totales = rejilla("gridSubFamilias_Totales");
  auto* rejillas = new QGridLayout;
  rejillas->addWidget(new QLabel(_("Ventas Empleado"), Cuerpo()), 0, 0);
  rejillas->addWidget(new QLabel(_("Ventas Totales"), Cuerpo()), 0, 1);
  rejillas->addWidget(gridFamilias_Empleado, 1, 0);
  rejillas->addWidget(gridFamilias_Totales, 1, 1);
  rejillas->addWidget(gridSubFamilias_Empleado, 2, 0);
  rejillas->addWidget(gridSubFamilias_Totales, 2, 1);
  capas->addLayout(rejillas, 1);

  // One handler serves the five filters, so a change to one reloads the whole window.
  // currentIndexChanged and dateChanged also fire for changes made by code, which is what the
  // suspendido_ test is for.
  auto refrescar = [this] {
    if (!suspendido_) EjecutarProtegido([this] { ObrirDades(); });
  };
  connect(cmbOptica, &QComboBox::currentIndexChanged, this, refrescar);
  connect(cmbEmpleado, &QComboBox::currentIndexChanged, this, refrescar);
  connect(chkConDirectas, &QCheckBox::clicked, this, refrescar);
  for (TWzDataAvancat* d : {datDesde, datHasta}) connect(d, &QDateEdit::dateChanged, this, refrescar);
  // Moving to another family row reloads the subfamilies of that side. While ObrirDades refills
  // the grids these signals are ignored, and it makes the two calls itself at the end.
  connect(gridFamilias_Empleado, &TGridDatos::FilaCambiada, this, [this] {
    if (!suspendido_) EjecutarProtegido([this] { gridFamilias_EmpleadoClick(); });
  });
  connect(gridFamilias_Totales, &TGridDatos::FilaCambiada, this, [this] {
    if (!suspendido_) EjecutarProtegido([this] { gridFamilias_TotalesClick(); });
  });
}

void TfrmEmpleado_Ventas::CrearDataSets() {
  cdsVentas_Empleado = NuevoDataSet(this, "cdsVentas_Empleado");
  cdsVentas_Totales = NuevoDataSet(this, "cdsVentas_Totales");
  cdsDevoluciones_Empleado = NuevoDataSet(this, "cdsDevoluciones_Empleado");
  cdsDevoluciones_Totales = NuevoDataSet(this, "cdsDevoluciones_Totales");
  cdsFamilias_Empleado = NuevoDataSet(this, "cdsFamilias_Empleado");
  cdsFamilias_Totales = NuevoDataSet(this, "cdsFamilias_Totales");
  cdsSubFamilias_Empleado = NuevoDataSet(this, "cdsSubFamilias_Empleado");
  cdsSubFamilias_Totales = NuevoDataSet(this, "cdsSubFamilias_Totales");
  for (TClientDataSet* d : {cdsVentas_Empleado, cdsVentas_Totales, cdsDevoluciones_Empleado, cdsDevoluciones_Totales}) {
    d->AddCalcField(S("ImporteMedio"), TFieldType::ftMoney);
    d->AddCalcField(S("TotalNoNulo"), TFieldType::ftMoney);
    // These queries aggregate without GROUP BY, so they return one row even with no sales: NUM 0
    // and a null IMPORTE. TotalNoNulo passes that amount through Money, and the header and its
    // percentages read it instead of IMPORTE.
    d->OnCalcFields = [](TClientDataSet& x) {
      const Money importe = M(x, "IMPORTE");
      x.FieldByName(S("TotalNoNulo"))->SetAsMoney(importe);
      x.FieldByName(S("ImporteMedio"))->SetAsMoney(ImporteMedio(importe, M(x, "NUM")));
    };
  }
  for (TClientDataSet* d : {cdsFamilias_Empleado, cdsFamilias_Totales, cdsSubFamilias_Empleado, cdsSubFamilias_Totales}) {
    d->AddCalcField(S("ImporteMedio"), TFieldType::ftMoney);
    d->AddCalcField(S("Porcentaje"), TFieldType::ftLargeint);
  }
  auto medio = [](TClientDataSet& x) {
    x.FieldByName(S("ImporteMedio"))->SetAsMoney(ImporteMedio(M(x, "IMPORTE"), M(x, "NUM")));
  };
  // Each against what holds it: the employee's sales, the employee's family; the totals
  // against the employee's share of the same family or subfamily.
  cdsFamilias_Empleado->OnCalcFields = [this, medio](TClientDataSet& x) {
    // The base is the single row of cdsVentas_Empleado, so that dataset must be open first; if it
    // is closed or empty the total is 0. A family of 50.00 within sales of 200.00 gives 25.
    medio(x);
    const Money total = cdsVentas_Empleado->Active() && !cdsVentas_Empleado->IsEmpty()
                            ? VariantAMoneda(cdsVentas_Empleado->ValueAt(0, cdsVentas_Empleado->FieldByName(S("IMPORTE"))->Index()))
                            : Money();
    x.FieldByName(S("Porcentaje"))->SetValue(Porcentaje(M(x, "IMPORTE"), total));
  };
  // Here the row is the whole and the employee is the part: with 400.00 for a family and 100.00 of
  // it in cdsFamilias_Empleado under the same ID, the share is 25. A family the employee did not
  // sell comes back from ImporteDe as 0.
  cdsFamilias_Totales->OnCalcFields = [this, medio](TClientDataSet& x) {
    medio(x);
    x.FieldByName(S("Porcentaje"))->SetValue(Porcentaje(ImporteDe(cdsFamilias_Empleado, x.FieldByName(S("ID"))->Value()), M(x, "IMPORTE")));
  };
  cdsSubFamilias_Empleado->OnCalcFields = [this, medio](TClientDataSet& x) {
    medio(x);
    // The family is taken from the PRG_ID parameter, not from the current row of the grid, so the
    // base matches the family that was queried.
    const QVariant familia = cdsSubFamilias_Empleado->ParamByName(S("PRG_ID")).Value();
    x.FieldByName(S("Porcentaje"))->SetValue(Porcentaje(M(x, "IMPORTE"), ImporteDe(cdsFamilias_Empleado, familia)));
  };
  // subfamiliasEmpleado_ is used because cdsSubFamilias_Empleado may be showing a different
  // family. For a subfamily the employee did not sell, value() returns a default Money and adds no
  // entry.
  cdsSubFamilias_Totales->OnCalcFields = [this, medio](TClientDataSet& x) {
    medio(x);
    x.FieldByName(S("Porcentaje"))->SetValue(
        Porcentaje(subfamiliasEmpleado_.value(x.FieldByName(S("ID"))->Value().toLongLong()), M(x, "IMPORTE")));
  };
}

void TfrmEmpleado_Ventas::FormCreate() {
  TfrmFicha::FormCreate();
  {
    // Setting the dates and the shop would otherwise start a reload for each change. ObrirDades is
    // not called afterwards, so this method leaves the grids unfilled until a filter changes.
    QScopedValueRollback<bool> suspender(suspendido_, true);
    const QDate hoy = HoyEstadisticas();
    datDesde->setDate(hoy);
    datHasta->setDate(hoy);
    const int i = cmbOptica->findData(QVariant(IdOptica));
    // A shop that is not in the list falls back to entry 0, which Parametros turns into -1, the
    // value for no shop filter.
    cmbOptica->setCurrentIndex(i >= 0 ? i : 0);
    cmbOptica->setEnabled(NivelSeguridad == 5);
  }
  // Set outright because the rollback merely restores the earlier value; had that been true, the
  // filters would not respond.
  suspendido_ = false;
}

// Binds the values for a query built with the same empleado flag, since :EPL_ID is present only in
// the employee variant. familia is meant for the subfamily queries, the ones that contain :PRG_ID;
// an invalid familia leaves that parameter untouched.
void TfrmEmpleado_Ventas::Parametros(TClientDataSet* ds, bool empleado, const QVariant& familia) {
  ds->ParamByName(S("CON_DIRECTAS")).SetValue(chkConDirectas->isChecked() ? 1 : 0);
  // Index 0 stands for no particular shop and a negative index for no selection. Both become -1,
  // which makes the test :EMP_ID = -1 true for each sale. The employee combo is read in the same
  // way.
  const QVariant optica = cmbOptica->currentIndex() > 0 ? cmbOptica->currentData() : QVariant();
  ds->ParamByName(S("EMP_ID")).SetValue(optica.isNull() || !optica.isValid() ? qlonglong(-1) : optica.toLongLong());
  ds->ParamByName(S("DESDE")).SetValue(datDesde->Fecha());
  ds->ParamByName(S("HASTA")).SetValue(datHasta->Fecha());
  if (empleado) {
    const QVariant e = cmbEmpleado->currentIndex() > 0 ? cmbEmpleado->currentData() : QVariant();
    ds->ParamByName(S("EPL_ID")).SetValue(e.isNull() || !e.isValid() ? qlonglong(-1) : e.toLongLong());
  }
  if (familia.isValid()) ds->ParamByName(S("PRG_ID")).SetValue(familia);
}

void TfrmEmpleado_Ventas::ObrirDades() {
  if (suspendido_) return;
  TRelojEspera reloj;
  // Held until the method ends, so row signals raised while the grids are refilled do not load
  // subfamilies from half-updated data.
  QScopedValueRollback<bool> suspender(suspendido_, true);
  // Closing comes before anything is reopened because the calculated fields read one another's
  // datasets; an old one left open would mix the figures of two periods.
  for (TClientDataSet* d : {cdsVentas_Empleado, cdsVentas_Totales, cdsDevoluciones_Empleado, cdsDevoluciones_Totales,
                            cdsFamilias_Empleado, cdsFamilias_Totales, cdsSubFamilias_Empleado, cdsSubFamilias_Totales})
    d->Close();
  const bool porCobro = PorCobro();
  // Type 7 is counted as returns and kept out of the sales figures. IS DISTINCT FROM leaves sales
  // with a null type on the sales side.
  auto cabecera = [&](bool empleado, bool devoluciones) {
    return QStringLiteral("SELECT COUNT(*) AS NUM, CAST(SUM(V.VTA_IMPORTE_TOTAL) AS NUMERIC(18,2)) AS IMPORTE FROM VT_VENTAS V "
                          "WHERE %1 AND V.VTA_VTP_ID %2")
        .arg(VentasEmpleado(porCobro, empleado), devoluciones ? S("= 7") : S("IS DISTINCT FROM 7"));
  };
  // The inner join leaves out lines without a family, so the family rows need not add up to the
  // header amount, which comes from the sales themselves.
  auto familias = [&](bool empleado) {
    return QStringLiteral("SELECT G.ID, G.PRG_GRUPO, SUM(COALESCE(P.VPR_UNIDADES, 0)) AS NUM, SUM(%1) AS IMPORTE "
                          "FROM VT_VENTAS V JOIN VT_PRODUCTOS P ON P.VPR_VTA_ID = V.ID JOIN PR_GRUPOS G ON G.ID = P.VPR_PRG_ID "
                          "WHERE %2 AND V.VTA_VTP_ID IS DISTINCT FROM 7 GROUP BY G.ID, G.PRG_GRUPO ORDER BY G.PRG_GRUPO")
        .arg(S(kImporteLinea), VentasEmpleado(porCobro, empleado));
  };
  // Besides the shared parameters this text needs :PRG_ID, which is known once a family row is
  // current. That is why these two datasets get their SQL here but are not opened in the loop
  // below.
  auto subfamilias = [&](bool empleado) {
    return QStringLiteral("SELECT S.ID, S.PRS_SUBGRUPO, SUM(COALESCE(P.VPR_UNIDADES, 0)) AS NUM, SUM(%1) AS IMPORTE "
                          "FROM VT_VENTAS V JOIN VT_PRODUCTOS P ON P.VPR_VTA_ID = V.ID JOIN PR_SUBGRUPOS S ON S.ID = P.VPR_PRS_ID "
                          "WHERE %2 AND V.VTA_VTP_ID IS DISTINCT FROM 7 AND P.VPR_PRG_ID = :PRG_ID "
                          "GROUP BY S.ID, S.PRS_SUBGRUPO ORDER BY S.PRS_SUBGRUPO")
        .arg(S(kImporteLinea), VentasEmpleado(porCobro, empleado));
  };
  cdsVentas_Empleado->SetCommandText(cabecera(true, false));
  cdsVentas_Totales->SetCommandText(cabecera(false, false));
  cdsDevoluciones_Empleado->SetCommandText(cabecera(true, true));
  cdsDevoluciones_Totales->SetCommandText(cabecera(false, true));
  cdsFamilias_Empleado->SetCommandText(familias(true));
  cdsFamilias_Totales->SetCommandText(familias(false));
  cdsSubFamilias_Empleado->SetCommandText(subfamilias(true));
  cdsSubFamilias_Totales->SetCommandText(subfamilias(false));
  // The order matters: the shares in cdsFamilias_Empleado read cdsVentas_Empleado, and those in
  // cdsFamilias_Totales read cdsFamilias_Empleado. The flag passed to Parametros has to agree with
  // the one used to build each text.
  for (TClientDataSet* d : {cdsVentas_Empleado, cdsVentas_Totales, cdsDevoluciones_Empleado, cdsDevoluciones_Totales,
                            cdsFamilias_Empleado, cdsFamilias_Totales}) {
    Parametros(d, d == cdsVentas_Empleado || d == cdsDevoluciones_Empleado || d == cdsFamilias_Empleado);
    d->Open();
  }
  for (auto [grid, ds] : {std::pair{gridFamilias_Empleado, cdsFamilias_Empleado}, std::pair{gridFamilias_Totales, cdsFamilias_Totales}})
    MostrarEnRejilla(grid, ds, ColumnasFamilias("PRG_GRUPO", _("Familia")), {"IMPORTE"});

  // The header.
  auto fila = [](TClientDataSet* d, QLineEdit* importe, QLineEdit* cantidad, QLineEdit* medio) {
    // The fields are read without a test for data, which relies on the header queries returning
    // one row each.
    importe->setText(Texto(d->FieldByName(S("TotalNoNulo"))->AsMoney()));
    cantidad->setText(QString::number(d->FieldByName(S("NUM"))->AsInteger()));
    medio->setText(Texto(d->FieldByName(S("ImporteMedio"))->AsMoney()));
  };
  auto pjes = [](TClientDataSet* e, TClientDataSet* t, QLineEdit* importe, QLineEdit* cantidad, QLineEdit* medio) {
    importe->setText(QString::number(Porcentaje(e->FieldByName(S("TotalNoNulo"))->AsMoney(), t->FieldByName(S("TotalNoNulo"))->AsMoney())));
    cantidad->setText(QString::number(Porcentaje(Money(e->FieldByName(S("NUM"))->AsInteger()), Money(t->FieldByName(S("NUM"))->AsInteger()))));
    // This compares two averages, so unlike a share it can exceed 100: an employee average of
    // 60.00 against 40.00 overall gives 150.
    medio->setText(QString::number(Porcentaje(e->FieldByName(S("ImporteMedio"))->AsMoney(), t->FieldByName(S("ImporteMedio"))->AsMoney())));
  };
  fila(cdsVentas_Empleado, txtVtas_Empleado_Importe, txtVtas_Empleado_Cantidad, txtVtas_Empleado_Medio);
  fila(cdsVentas_Totales, txtVtas_Totales_Importe, txtVtas_Totales_Cantidad, txtVtas_Totales_Medio);
  pjes(cdsVentas_Empleado, cdsVentas_Totales, txtPje_Vtas_Importe, txtPje_Vtas_Cantidad, txtPje_Vtas_Medio);
  fila(cdsDevoluciones_Empleado, txtDev_Empleado_Importe, txtDev_Empleado_Cantidad, txtDev_Empleado_Medio);
  fila(cdsDevoluciones_Totales, txtDev_Totales_Importe, txtDev_Totales_Cantidad, txtDev_Totales_Medio);
  pjes(cdsDevoluciones_Empleado, cdsDevoluciones_Totales, txtPje_Dev_Importe, txtPje_Dev_Cantidad, txtPje_Dev_Medio);

  gridFamilias_EmpleadoClick();
  gridFamilias_TotalesClick();
}

void TfrmEmpleado_Ventas::gridFamilias_EmpleadoClick() {
  cdsSubFamilias_Empleado->Close();
  const int fila = gridFamilias_Empleado->FilaActual();
  if (!cdsFamilias_Empleado->Active() || fila < 0) return;
  Parametros(cdsSubFamilias_Empleado, true, cdsFamilias_Empleado->ValueAt(fila, cdsFamilias_Empleado->FieldByName(S("ID"))->Index()));
  cdsSubFamilias_Empleado->Open();
  MostrarEnRejilla(gridSubFamilias_Empleado, cdsSubFamilias_Empleado, ColumnasFamilias("PRS_SUBGRUPO", _("Suf-Familia")));
}

void TfrmEmpleado_Ventas::gridFamilias_TotalesClick() {
  cdsSubFamilias_Totales->Close();
  const int fila = gridFamilias_Totales->FilaActual();
  if (!cdsFamilias_Totales->Active() || fila < 0) return;
  const QVariant familia = cdsFamilias_Totales->ValueAt(fila, cdsFamilias_Totales->FieldByName(S("ID"))->Index());
  // The employee's subfamilies of this same family, whichever family the employee grid shows.
  subfamiliasEmpleado_.clear();
  {
    // A separate, short-lived dataset runs the employee's subfamily query for the family of the
    // totals grid, leaving cdsSubFamilias_Empleado as shown. It borrows the SQL of that dataset,
    // so ObrirDades must have set the text before.
    TClientDataSet empleado;
    empleado.SetConnectionName(kConexion);
    empleado.SetCommandText(cdsSubFamilias_Empleado->CommandText());
    Parametros(&empleado, true, familia);
    empleado.Open();
    const int k = empleado.FieldByName(S("ID"))->Index(), i = empleado.FieldByName(S("IMPORTE"))->Index();
    for (int r = 0; r < empleado.RecordCount(); ++r)
      subfamiliasEmpleado_[empleado.ValueAt(r, k).toLongLong()] = VariantAMoneda(empleado.ValueAt(r, i));
  }
  // The map has to be complete before this dataset opens, as its calculated shares look up each
  // subfamily there: 30.00 by the employee out of 120.00 gives 25.
  Parametros(cdsSubFamilias_Totales, false, familia);
  cdsSubFamilias_Totales->Open();
  MostrarEnRejilla(gridSubFamilias_Totales, cdsSubFamilias_Totales, ColumnasFamilias("PRS_SUBGRUPO", _("Suf-Familia")));
}
