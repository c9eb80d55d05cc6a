/*
 * Lists, prints and labels purchased products from one stored procedure call,
 * PRD_RelacionComprados. The constructor fixes the SQL of the list and of the report according to
 * the cost level, and FormCreate then sets titles, formats and footers on the fields that text
 * yields. Labels run the same call through a dataset of their own, taking their parameter values
 * from the list, so they follow the filters the list holds.
 */
#include "products/Productos_Comprados.h"

#include <QMenu>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "products/Imprimir_Etiquetas.h"
#include "products/Imprimir_Etiquetas_Hoja.h"
#include "report/Report.h"

namespace {
QString S(const char* s) { return QString::fromLatin1(s); }
// Shared by the list, the report and the labels. PrepararEtiquetas copies parameters by name, so a
// renamed one must keep matching in all three texts.
const char* const kLlamada = "\"PRD_RelacionComprados\"(:PRG_ID, :EMP_ID, :PRS_ID, :PRV_ID, :MAR_ID, :DESDE, :HASTA)";
}  // namespace

TfrmProductos_Comprados::TfrmProductos_Comprados(QWidget* owner) : TfrmProductos_Relacion(owner) {
  setObjectName(S("frmProductos_Comprados"));
  setWindowTitle(_("Relación de Productos Comprados"));
  // Below the cost level the cost columns are not read at all: no layout, column chooser or
  // export can bring them back.
  QString columnas = S("PROVEEDOR, PRODUCTO, COMPRADOS, ");
  if (verCostes_) columnas += S("PVO, PVO_REAL, ");
  columnas += S("PVP, PVP_REAL, STOCK, VENDIDOS, ULTIMA_COMPRA, ULTIMA_VENTA, ");
  if (verCostes_) columnas += S("TOTAL_PVO, TOTAL_PVO_REAL, ");
  // The hidden columns go last: a reread leaves hidden fields out of the grid's columns, which
  // would move every later column away from its footer.
  columnas += S("TOTAL_PVP, TOTAL_PVP_REAL, ID");
  cdsDatos->SetCommandText(S("SELECT ") + columnas + S(" FROM ") + S(kLlamada));
  // The report keeps the same columns at every level: below the cost level %1 turns PVO into
  // CAST(NULL AS NUMERIC(15,2)) AS PVO, so the template finds the field, but without an amount.
  const QString coste = verCostes_ ? QString() : S("CAST(NULL AS NUMERIC(15,2)) AS ");
  consultaImpresion_ = S("SELECT PROVEEDOR, PRODUCTO, COMPRADOS, %1PVO, %1PVO_REAL, PVP, PVP_REAL, STOCK, VENDIDOS, "
                         "ULTIMA_COMPRA, ULTIMA_VENTA, %1TOTAL_PVO, %1TOTAL_PVO_REAL, TOTAL_PVP, TOTAL_PVP_REAL FROM ")
                           .arg(coste) +
                       S(kLlamada);
  mnuImprimir = new QMenu(btnImprimir);
  mnuImprimir->setObjectName(S("mnuImprimir"));
  mnuImprimirRelacion = mnuImprimir->addAction(_("Relación de Productos Comprados"));
  mnuImprimirRelacion->setObjectName(S("mnuImprimirRelacion"));
  mnuEtiquetas = mnuImprimir->addAction(_("Etiquetas"));
  mnuEtiquetas->setObjectName(S("mnuEtiquetas"));
  btnImprimir->setMenu(mnuImprimir);
  btnImprimir->setPopupMode(QToolButton::InstantPopup);
  connect(mnuImprimirRelacion, &QAction::triggered, this,
          [this] { EjecutarProtegido([this] { ImprimirRelacion(S("Productos_Comprados.frf"), consultaImpresion_); }); });
  connect(mnuEtiquetas, &QAction::triggered, this, [this] { EjecutarProtegido([this] { Etiquetas(); }); });
}

void TfrmProductos_Comprados::FormCreate() {
  TfrmProductos_Relacion::FormCreate();
  const std::pair<const char*, const char*> titulos[] = {
      {"PROVEEDOR", "Proveedor"}, {"PRODUCTO", "Producto"},  {"COMPRADOS", "Compras"},          {"PVO", "PVC"},
      {"PVO_REAL", "PVC Real"},   {"PVP", "PVP"},            {"PVP_REAL", "PVP Venta"},         {"STOCK", "Stock"},
      {"VENDIDOS", "Ventas"},     {"ULTIMA_COMPRA", "Última Compra"}, {"ULTIMA_VENTA", "Última Venta"}};
  for (const auto& [c, t] : titulos)
    if (TField* f = cdsDatos->FindField(S(c))) f->SetDisplayLabel(_(t));
  // These fields stay in the dataset although hidden: the TOTAL_ ones feed the footers set below.
  for (const char* c : {"ID", "TOTAL_PVO", "TOTAL_PVO_REAL", "TOTAL_PVP", "TOTAL_PVP_REAL"}) {
    if (TField* f = cdsDatos->FindField(S(c))) f->SetVisible(false);
    gridResultats->MostrarColumna(S(c), false);
  }
  for (const char* c : {"PVO", "PVO_REAL", "PVP", "PVP_REAL"})
    if (TField* f = cdsDatos->FindField(S(c))) f->SetDisplayFormat(S(",0.00"));
  for (const char* c : {"ULTIMA_COMPRA", "ULTIMA_VENTA"})
    if (TField* f = cdsDatos->FindField(S(c))) f->SetDisplayFormat(S("dd/MM/yyyy"));
  gridResultats->AnadirCuenta(S("PRODUCTO"), _("%1 Productos"));
  for (const char* c : {"COMPRADOS", "STOCK", "VENDIDOS"}) gridResultats->AnadirResumen(S(c), TTipoResumen::Suma);
  const std::pair<const char*, const char*> pies[] = {
      {"PVO", "TOTAL_PVO"}, {"PVO_REAL", "TOTAL_PVO_REAL"}, {"PVP", "TOTAL_PVP"}, {"PVP_REAL", "TOTAL_PVP_REAL"}};
  // Adding up unit prices would say nothing, so the footer under PVP is taken from TOTAL_PVP.
  // Testing the price column is enough, because the constructor adds each cost column and its
  // total under the same condition.
  for (const auto& [columna, total] : pies)
    if (cdsDatos->FindField(S(columna))) {
      const QString t = S(total);
      gridResultats->AnadirResumenPropio(S(columna), [this, t] { return SumaColumna(t); });
    }
}

void TfrmProductos_Comprados::btnImprimirClick() {
  // The button only opens its menu.
  if (Disponible(btnImprimir)) btnImprimir->showMenu();
}

void TfrmProductos_Comprados::PrepararEtiquetas(TClientDataSet& etiquetas, bool soloUna) {
  etiquetas.Close();
  etiquetas.SetConnectionName(cdsDatos->ConnectionName());
  QString sql = SelectEtiquetas(S(kLlamada), verCostes_);
  // The units column goes right after the leading "SELECT ", so the text SelectEtiquetas returns
  // has to begin with exactly that word and one space.
  sql.insert(int(qstrlen("SELECT ")), S("COMPRADOS AS UNIDADES_ETIQUETA, "));
  etiquetas.SetCommandText(sql);
  for (int i = 0; i < cdsDatos->ParamCount(); ++i)
    etiquetas.ParamByName(cdsDatos->Params(i).Name()).SetValue(cdsDatos->Params(i).Value());
  etiquetas.Open();
  // Each product's row repeated in place for its units.
  for (etiquetas.First(); !etiquetas.Eof();) {
    const int unidades = soloUna ? 1 : etiquetas.FieldByName(S("UNIDADES_ETIQUETA"))->AsInteger();
    // Tested with soloUna too, where unidades is already 1. Delete leaves the cursor on the
    // following row, hence no Next before going on.
    if (etiquetas.FieldByName(S("UNIDADES_ETIQUETA"))->AsInteger() <= 0) {
      etiquetas.Delete();
      continue;
    }
    // The values are kept aside because Insert starts a new, blank row.
    std::vector<QVariant> valores;
    for (int c = 0; c < etiquetas.FieldCount(); ++c) valores.push_back(etiquetas.Fields(c)->Value());
    // The row read counts as the first label: with 3 units the loop runs for k = 1 and 2 and adds
    // two copies.
    for (int k = 1; k < unidades; ++k) {
      etiquetas.Insert();
      for (int c = 0; c < etiquetas.FieldCount(); ++c) etiquetas.Fields(c)->SetValue(valores[size_t(c)]);
      etiquetas.Post();
      etiquetas.Next();
    }
    etiquetas.Next();
  }
  etiquetas.First();
}

// With no rows, or when the label dialog gives no answer, nothing is read or printed.
void TfrmProductos_Comprados::Etiquetas() {
  if (!cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  const auto respuesta = TfrmImprimir_Etiquetas_AmbTamany::DemanarEtiquetes(this);
  if (!respuesta) return;
  TClientDataSet etiquetas;
  {
    // The block ends the wait cursor before the printing flow starts.
    TRelojEspera reloj;
    PrepararEtiquetas(etiquetas, respuesta->soloUna);
  }
  // The flow puts the skipped positions ahead.
  ImprimirEtiquetas(this, etiquetas, *respuesta, ObtenerDerechos().PuedeGuardarPlantilla(), _("Imprimir Etiquetas"));
}
