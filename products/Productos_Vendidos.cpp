/*
 * Builds the report of products sold from the stored procedure PRD_RelacionVendidos, with one
 * query for the grid and another for the printed sheet. Both are composed in the constructor
 * according to verCostes_, which must therefore already be set by the base class. FormCreate then
 * titles, formats and totals the columns that the grid query really has, so the code there looks
 * up each field before using it.
 */
#include "products/Productos_Vendidos.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"

namespace {
QString S(const char* s) { return QString::fromLatin1(s); }
}  // namespace

TfrmProductos_Vendidos::TfrmProductos_Vendidos(QWidget* owner) : TfrmProductos_Relacion(owner) {
  setObjectName(S("frmProductos_Vendidos"));
  setWindowTitle(_("Relación de Productos Vendidos"));
  // Below the cost level the cost columns are not read at all: no layout, column chooser or
  // export can bring them back. The totals are each row's units × its price, unrounded.
  QString columnas = S("PROVEEDOR, PRODUCTO, STOCK, VENDIDOS, OTRAS_SALIDAS, ");
  if (verCostes_) columnas += S("PVO, PVO_REAL, ");
  columnas += S("PVP, PVP_REAL, ULTIMA_VENTA, ULTIMA_ENTRADA, ");
  if (verCostes_) columnas += S("BENEFICIO, VENDIDOS * PVO AS TOTAL_COSTE, ");
  // The hidden columns go last: a reread leaves hidden fields out of the grid's columns, which
  // would move every later column away from its footer.
  columnas += S("VENDIDOS * PVP AS TOTAL_PVP, VENDIDOS * PVP_REAL AS TOTAL_PVP_REAL, ID");
  cdsDatos->SetCommandText(S("SELECT ") + columnas +
                           S(" FROM \"PRD_RelacionVendidos\"(:PRG_ID, :EMP_ID, :PRS_ID, :PRV_ID, :MAR_ID, :DESDE, :HASTA, "
                             ":INCLUIR_STOCK)"));
  // The printed query keeps the same column names at either level. With costs %1PVO becomes plain
  // PVO; without them it becomes CAST(NULL AS NUMERIC(15,2)) AS PVO, so the sheet still finds the
  // field, but empty.
  const QString coste = verCostes_ ? QString() : S("CAST(NULL AS NUMERIC(15,2)) AS ");
  consultaImpresion_ =
      S("SELECT PROVEEDOR, PRODUCTO, STOCK, VENDIDOS, OTRAS_SALIDAS, %1PVO, %1PVO_REAL, PVP, PVP_REAL, ULTIMA_VENTA, "
        "ULTIMA_ENTRADA, %1BENEFICIO, %2 AS TOTAL_COSTE, VENDIDOS * PVP AS TOTAL_PVP, VENDIDOS * PVP_REAL AS TOTAL_PVP_REAL "
        "FROM \"PRD_RelacionVendidos\"(:PRG_ID, :EMP_ID, :PRS_ID, :PRV_ID, :MAR_ID, :DESDE, :HASTA, :INCLUIR_STOCK)")
          .arg(coste, verCostes_ ? S("VENDIDOS * PVO") : S("CAST(NULL AS NUMERIC(15,2))"));
  chkIncluirStock = new QCheckBox(_("Incluir Relación de Productos con Stock"), pnlFiltros);
  chkIncluirStock->setObjectName(S("chkIncluirStock"));
  // The cast is not checked at run time: the layout of pnlFiltros has to be a QBoxLayout.
  static_cast<QBoxLayout*>(pnlFiltros->layout())->addWidget(chkIncluirStock);
  connect(chkIncluirStock, &QCheckBox::toggled, this, [this] { EjecutarProtegido([this] { FiltrarDades(); }); });
}

// Passes the check box as 1 or 0. The other seven parameters of the query are not set in this
// class.
void TfrmProductos_Vendidos::ParametrosPropios() {
  cdsDatos->ParamByName(S("INCLUIR_STOCK")).SetValue(chkIncluirStock->isChecked() ? 1 : 0);
}

void TfrmProductos_Vendidos::FormCreate() {
  TfrmProductos_Relacion::FormCreate();
  const std::pair<const char*, const char*> titulos[] = {
      {"PROVEEDOR", "Proveedor"},   {"PRODUCTO", "Producto"},  {"STOCK", "Stock"},       {"VENDIDOS", "Ventas"},
      {"OTRAS_SALIDAS", "Salidas"}, {"PVO", "PVC"},            {"PVO_REAL", "PVC Real"}, {"PVP", "PVP"},
      {"PVP_REAL", "PVP Venta"},    {"ULTIMA_VENTA", "Última Venta"}, {"ULTIMA_ENTRADA", "Última Entrada"},
      {"BENEFICIO", "Beneficio"}};
  for (const auto& [c, t] : titulos)
    if (TField* f = cdsDatos->FindField(S(c))) f->SetDisplayLabel(_(t));
  // These columns are hidden but must stay in the query: the footers below add up the TOTAL_ ones.
  for (const char* c : {"ID", "TOTAL_COSTE", "TOTAL_PVP", "TOTAL_PVP_REAL"}) {
    if (TField* f = cdsDatos->FindField(S(c))) f->SetVisible(false);
    gridResultats->MostrarColumna(S(c), false);
  }
  for (const char* c : {"PVO", "PVO_REAL", "PVP", "PVP_REAL", "BENEFICIO"})
    if (TField* f = cdsDatos->FindField(S(c))) f->SetDisplayFormat(S(",0.00"));
  for (const char* c : {"ULTIMA_VENTA", "ULTIMA_ENTRADA"})
    if (TField* f = cdsDatos->FindField(S(c))) f->SetDisplayFormat(S("dd/MM/yyyy"));
  gridResultats->AnadirCuenta(S("PRODUCTO"), _("%1 Productos"));
  for (const char* c : {"STOCK", "VENDIDOS", "OTRAS_SALIDAS"}) gridResultats->AnadirResumen(S(c), TTipoResumen::Suma);
  // Tested because BENEFICIO is only read with access to costs; the columns totalled above are
  // read at both levels.
  if (cdsDatos->FindField(S("BENEFICIO"))) gridResultats->AnadirResumen(S("BENEFICIO"), TTipoResumen::Suma);
  // A price column shows the sum of its hidden total, not of its unit prices: 2 units at 10.00 and
  // 3 at 20.00 give 80.00 under PVP, not 30.00.
  const std::pair<const char*, const char*> pies[] = {{"PVO", "TOTAL_COSTE"}, {"PVP", "TOTAL_PVP"}, {"PVP_REAL", "TOTAL_PVP_REAL"}};
  for (const auto& [columna, total] : pies)
    if (cdsDatos->FindField(S(columna))) {
      const QString t = S(total);
      // The name is captured by value because the lambda is called after this loop has ended.
      gridResultats->AnadirResumenPropio(S(columna), [this, t] { return SumaColumna(t); });
    }
}

// Prints from consultaImpresion_ and not from the grid's query, which may lack the cost columns.
void TfrmProductos_Vendidos::btnImprimirClick() {
  if (Disponible(btnImprimir)) ImprimirRelacion(S("Productos_Vendidos.frf"), consultaImpresion_);
}
