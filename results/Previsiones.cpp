/*
 * Shows what is unpaid and uncollected in tabs, each with its own query, filters, grid and report
 * template. The constructor builds the widgets and datasets from a table of definitions,
 * FormCreate sets the shop and period and runs the first queries, and from then on a changed
 * filter goes through Refrescar, which closes the tab's dataset, binds the parameters, opens it
 * and dresses the columns. The tab number is the shared key: the definitions, the vector of tab
 * data and the tab widget must keep the same order. While suspendido_ is set, Refrescar returns at
 * once, so widgets can be filled without querying. Editing, printing and exporting work on the
 * dataset of the active tab.
 */
#include "results/Previsiones.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <memory>

#include "dataset/Field.h"
#include "export/Exportar.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Informe_Ganchos.h"
#include "frame/forms/WzControles.h"
#include "report/ClientDataSetSource.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {
// The literals hold accented text such as "Previsión", so they are decoded as UTF-8 and not as
// Latin-1.
QString S(const char* s) { return QString::fromUtf8(s); }

// Shop and period of every query; a due date is compared by its day.
const char* const kFacturas =
    "select F.FAC_ID, F.FAC_FECHA, F.FAC_NUMERO, F.FAC_CONCEPTO, P.PRV_NOMBRE_COMERCIAL, V.FVE_FECHA_VENCIMIENTO, "
    "V.FVE_IMPORTE, C.CUE_ALIAS "
    "from CO_FAC_VENCIMIENTOS V join CO_FACTURAS F on F.FAC_ID = V.FVE_FAC_ID "
    "left join PR_PROVEEDORES P on P.ID = F.FAC_PRV_ID left join CX_CUENTAS C on C.CUE_ID = V.FVE_CUE_ID "
    "where V.FVE_FECHA_PAGO is null and (:EMP_ID = -1 or F.FAC_EMP_ID = :EMP_ID) "
    "and (:PRV_ID = -1 or F.FAC_PRV_ID = :PRV_ID) "
    "and cast(V.FVE_FECHA_VENCIMIENTO as date) between cast(:DESDE as date) and cast(:HASTA as date) "
    "and cast(V.FVE_FECHA_VENCIMIENTO as date) %1 current_date "
    "order by V.FVE_FECHA_VENCIMIENTO, F.FAC_ID, V.FVE_ID";
// One row per expense invoice with its whole total, where the supplier query gives one row per due
// date. Consulta replaces %1 with the comparison against today: an invoice due on 15 March is
// still pending on the 15th (>=) and overdue from the 16th (<), so it is never in both tabs.
const char* const kGastos =
    "select G.GAF_ID, G.GAF_FECHA, G.GAF_NUMERO, G.GAF_CONCEPTO, P.PRV_NOMBRE_COMERCIAL, G.GAF_FECHA_VENCIMIENTO, "
    "G.GAF_TOTAL, C.CUE_ALIAS "
    "from GA_FACTURAS G left join PR_PROVEEDORES P on P.ID = G.GAF_PRV_ID left join CX_CUENTAS C on C.CUE_ID = G.GAF_CUE_ID "
    "where G.GAF_FECHA_PAGO is null and (:EMP_ID = -1 or G.GAF_EMP_ID = :EMP_ID) "
    "and (:PRV_ID = -1 or G.GAF_PRV_ID = :PRV_ID) "
    "and cast(G.GAF_FECHA_VENCIMIENTO as date) between cast(:DESDE as date) and cast(:HASTA as date) "
    "and cast(G.GAF_FECHA_VENCIMIENTO as date) %1 current_date "
    "order by G.GAF_FECHA_VENCIMIENTO, G.GAF_ID";
// Every unpaid due date of the period, overdue or not, and the expense invoices still to come.
// UNION ALL: two due dates of one invoice alike in every column are two payments.
const char* const kPrevision =
    "select F.FAC_ID as \"Id\", F.FAC_FECHA as \"Fecha\", F.FAC_NUMERO as \"Numero\", F.FAC_CONCEPTO as \"Concepto\", "
    "P.PRV_NOMBRE_COMERCIAL as \"Proveedor\", V.FVE_FECHA_VENCIMIENTO as \"Vencimiento\", V.FVE_IMPORTE as \"Importe\", "
    "C.CUE_ALIAS as \"Cuenta\", 1 as \"FacturaProveedor\" "
    "from CO_FAC_VENCIMIENTOS V join CO_FACTURAS F on F.FAC_ID = V.FVE_FAC_ID "
    "left join PR_PROVEEDORES P on P.ID = F.FAC_PRV_ID left join CX_CUENTAS C on C.CUE_ID = V.FVE_CUE_ID "
    "where V.FVE_FECHA_PAGO is null and (:EMP_ID = -1 or F.FAC_EMP_ID = :EMP_ID) "
    "and (:PRV_ID = -1 or F.FAC_PRV_ID = :PRV_ID) "
    "and cast(V.FVE_FECHA_VENCIMIENTO as date) between cast(:DESDE as date) and cast(:HASTA as date) "
    "union all "
    "select G.GAF_ID, G.GAF_FECHA, G.GAF_NUMERO, G.GAF_CONCEPTO, P.PRV_NOMBRE_COMERCIAL, G.GAF_FECHA_VENCIMIENTO, "
    "G.GAF_TOTAL, C.CUE_ALIAS, 0 "
    "from GA_FACTURAS G left join PR_PROVEEDORES P on P.ID = G.GAF_PRV_ID left join CX_CUENTAS C on C.CUE_ID = G.GAF_CUE_ID "
    "where G.GAF_FECHA_PAGO is null and (:EMP_ID = -1 or G.GAF_EMP_ID = :EMP_ID) "
    "and (:PRV_ID = -1 or G.GAF_PRV_ID = :PRV_ID) "
    "and cast(G.GAF_FECHA_VENCIMIENTO as date) between cast(:DESDE as date) and cast(:HASTA as date) "
    "and cast(G.GAF_FECHA_VENCIMIENTO as date) >= current_date "
    "order by 6, 1";
// Only amounts pending above 0.1 count: 0.05 left over from rounding stays out, 0.11 is listed.
// The paid amount is derived, so a sale of 100 with 30 pending shows 70. A null CLI_ID switches
// the client condition off, and the cast gives that null a type for the server; otherwise the
// value may match either of the sale's two client columns.
const char* const kVentas =
    "select V.ID, V.VTA_FECHA, V.VTA_FAC_NUMERO, C.CLI_NOMBRE_COMPLETO, V.VTA_IMPORTE_PENDIENTE, "
    "V.VTA_IMPORTE_TOTAL - V.VTA_IMPORTE_PENDIENTE as \"ImportePagado\" "
    "from VT_VENTAS V left join CL_CLIENTES C on C.ID = V.VTA_CLI_ID "
    "where (:EMP_ID = -1 or V.ID_EMPRESA = :EMP_ID) and coalesce(V.VTA_ANULADA, 0) = 0 and V.VTA_VENTA = 1 "
    "and V.VTA_IMPORTE_PENDIENTE > 0.1 "
    "and cast(V.VTA_FECHA as date) between cast(:DESDE as date) and cast(:HASTA as date) "
    "and (cast(:CLI_ID as bigint) is null or V.VTA_CLI_ID = :CLI_ID or V.VTA_FAC_CC_ID = :CLI_ID) "
    "order by V.VTA_FECHA, V.ID";

// What sets one tab apart from another. A null parte marks the sales tab: the constructor then
// builds the corporate client combo in place of the party fields, and buscar, vencimiento and
// importe are not read. The field names in orden, clave, vencimiento and importe must be spelled
// as the tab's query returns them.
struct TDefPestana {
  const char* nombre;   // part of the component names
  const char* titulo;
  const char* parte;    // label of the party filter; null on the sales tab
  const char* buscar;   // title of its search
  const char* plantilla;
  const char* orden;
  const char* clave;    // key of the document behind a row
  const char* vencimiento;
  const char* importe;
};

// Indexed by TPestana, so the rows must follow the order of that enum. A new tab needs its enum
// value before NumPestanas, a row at the same position here, and a look at each switch or
// condition on the tab number, since several end in a default. The first row uses the aliases of
// the forecast query, the others the plain column names.
const TDefPestana kPestanas[] = {
    {"PrevPagos", "Previsión de Pagos", "Proveedor/Acreedor", "Buscar Proveedor/Acreedor", "Prevision_Pagos.frf",
     "Cuenta;Vencimiento", "Id", "Vencimiento", "Importe"},
    {"FacturasPtes", "Facturas Proveedor Pendientes", "Proveedor", "Buscar Proveedor", "Prevision_FacturasPendientes.frf",
     "CUE_ALIAS;FVE_FECHA_VENCIMIENTO", "FAC_ID", "FVE_FECHA_VENCIMIENTO", "FVE_IMPORTE"},
    {"FacturasRetrasadas", "Facturas Proveedor Retrasadas", "Proveedor", "Buscar Proveedor",
     "Prevision_FacturasRetrasadas.frf", "CUE_ALIAS;FVE_FECHA_VENCIMIENTO", "FAC_ID", "FVE_FECHA_VENCIMIENTO",
     "FVE_IMPORTE"},
    {"GastosPtes", "Gastos Generales Pendientes", "Acreedor", "Buscar Acreedor", "Prevision_GastosPendientes.frf",
     "CUE_ALIAS;GAF_FECHA_VENCIMIENTO", "GAF_ID", "GAF_FECHA_VENCIMIENTO", "GAF_TOTAL"},
    {"GastosRetrasados", "Gastos Generales Retrasados", "Acreedor", "Buscar Acreedor", "Prevision_GastosRetrasados.frf",
     "CUE_ALIAS;GAF_FECHA_VENCIMIENTO", "GAF_ID", "GAF_FECHA_VENCIMIENTO", "GAF_TOTAL"},
    {"VentasPtes", "Ventas Pendientes de Cobrar", nullptr, nullptr, "Prevision_Cobros.frf", "VTA_FECHA", "ID",
     nullptr, nullptr},
};

// The report variable that names the party of a payment tab.
QString VariableParte(int pestana) {
  // Called for payment tabs only, so the default stands for the two expense tabs. The names must
  // match the variables the templates print.
  switch (pestana) {
    case TfrmPrevisiones::PrevPagos: return S("PROVEEDOR-ACREEDOR");
    case TfrmPrevisiones::FacturasPtes:
    case TfrmPrevisiones::FacturasRetrasadas: return S("PROVEEDOR");
    default: return S("ACREEDOR");
  }
}

// A field the dataset lacks is passed over without an error. Without formato the field keeps the
// display format it has.
void Etiquetar(TClientDataSet* ds, const char* campo, const QString& etiqueta, const char* formato = nullptr) {
  if (TField* f = ds->FindField(S(campo))) {
    f->SetDisplayLabel(etiqueta);
    if (formato) f->SetDisplayFormat(S(formato));
  }
}
}  // namespace

// The pending and overdue tabs share one text and differ only in the operator put in place of %1.
// The forecast and sales texts have no %1 and go out as they are.
QString TfrmPrevisiones::Consulta(int pestana) {
  switch (pestana) {
    case PrevPagos: return S(kPrevision);
    case FacturasPtes: return S(kFacturas).arg(S(">="));
    case FacturasRetrasadas: return S(kFacturas).arg(S("<"));
    case GastosPtes: return S(kGastos).arg(S(">="));
    case GastosRetrasados: return S(kGastos).arg(S("<"));
    default: return S(kVentas);
  }
}

// The tab number indexes the table directly, so it must lie between 0 and NumPestanas - 1; the
// same holds for Orden.
QString TfrmPrevisiones::Plantilla(int pestana) { return S(kPestanas[pestana].plantilla); }
QString TfrmPrevisiones::Orden(int pestana) { return S(kPestanas[pestana].orden); }

TfrmPrevisiones* TfrmPrevisiones::CreateAplicacion() {
  return TfrmGestion::Create<TfrmPrevisiones>(nullptr);
}

// Builds the window without querying the tabs: their datasets get only their text here, and
// suspendido_ starts as true, so a signal sent by a half-built tab ends in Refrescar without
// reading pestanas_. Only the party lists are opened.
TfrmPrevisiones::TfrmPrevisiones(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(S("frmPrevisiones"));
  setWindowTitle(_("Gestión de Pagos y Cobros"));
  // The tabs take the place of the base form's own list, so its dataset gets a small query and its
  // grid is hidden, along with the buttons and menu entries for selecting, adding and deleting.
  cdsDatos->SetCommandText(S("SELECT ID FROM AX_CONFIG"));
  gridResultats->hide();
  btnSeleccionar->hide();
  btnAlta->hide();
  btnEliminar->hide();
  mnuEliminar->setVisible(false);
  mnuInsertar->setVisible(false);

  // The party lists are read before the tabs so that a code typed finds its name.
  CrearListasPartes();

  tabPrevision = new QTabWidget(this);
  tabPrevision->setObjectName(S("tabPrevision"));
  tabPrevision->setDocumentMode(true);
  tabPrevision->tabBar()->setExpanding(false);
  layout()->addWidget(tabPrevision);
  // The cast relies on the base form having a vertical box layout, because a stretch factor can
  // only be set through a box layout. The tabs then take the spare height.
  static_cast<QVBoxLayout*>(layout())->setStretchFactor(tabPrevision, 1);

  // Eighteen digits at most, so that any code typed fits a 64-bit integer, whose largest value has
  // nineteen. An empty text is accepted and means no party.
  const QRegularExpression digitos(S("[0-9]{0,18}"));
  for (int i = 0; i < NumPestanas; ++i) {
    const TDefPestana& d = kPestanas[i];
    TPestanaDatos p;
    p.datos = new TClientDataSet(this);
    p.datos->setObjectName(S("cds") + S(d.nombre));
    p.datos->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
    p.datos->SetCommandText(Consulta(i));

    auto* pagina = new QWidget(tabPrevision);
    pagina->setObjectName(S("tab") + S(d.nombre));
    auto* capas = new QVBoxLayout(pagina);
    capas->setContentsMargins(2, 2, 2, 2);
    auto* filtros = new QWidget(pagina);
    auto* f = new QHBoxLayout(filtros);
    f->setContentsMargins(0, 0, 0, 0);
    p.desde = new TWzDataAvancat(filtros);
    p.desde->setObjectName(S("txtDesde_") + S(d.nombre));
    p.hasta = new TWzDataAvancat(filtros);
    p.hasta->setObjectName(S("txtHasta_") + S(d.nombre));
    auto* lDesde = new QLabel(_("Desde"), filtros);
    lDesde->setBuddy(p.desde);
    auto* lHasta = new QLabel(_("Hasta"), filtros);
    lHasta->setBuddy(p.hasta);
    f->addWidget(lDesde);
    f->addWidget(p.desde);
    f->addWidget(lHasta);
    f->addWidget(p.hasta);
    if (d.parte) {
      p.idProv = new QLineEdit(filtros);
      p.idProv->setObjectName(S("txtIdProv_") + S(d.nombre));
      p.idProv->setValidator(new QRegularExpressionValidator(digitos, p.idProv));
      p.idProv->setMaximumWidth(80);
      p.prov = new QLineEdit(filtros);
      p.prov->setObjectName(S("txtProv_") + S(d.nombre));
      // The name is never typed: txtIdProvChange writes it from the code, and Refrescar reads it
      // to know whether the code was found.
      p.prov->setReadOnly(true);
      auto* lProv = new QLabel(_(d.parte), filtros);
      lProv->setBuddy(p.idProv);
      f->addWidget(lProv);
      f->addWidget(p.idProv);
      f->addWidget(p.prov, 1);
      p.partes = ListaPartes(i);
      p.buscar = new TWzBuscarFitxa(this);
      p.buscar->setObjectName(S("buscarProveedor_") + S(d.nombre));
      p.buscar->Titol = _(d.buscar);
      // The search and the lookup of a typed code share the same list, so each tab offers the kind
      // of party it filters by.
      p.buscar->Dades = p.partes;
      p.buscar->CampID = S("ID");
      p.buscar->MostrarCampID = false;
      // The callback holds the field through a QPointer, so it does nothing once the field is
      // gone. Setting the text fires textChanged, which finds the name and refreshes the tab; the
      // search needs no refresh of its own.
      QPointer<QLineEdit> edit(p.idProv);
      p.buscar->OnSeleccionarRegistre = [edit](QObject*, const QVariant& v) {
        if (edit && !v.isNull()) edit->setText(QString::number(v.toLongLong()));
      };
      connect(p.idProv, &QLineEdit::textChanged, this, [this, i] { EjecutarProtegido([this, i] { txtIdProvChange(i); }); });
      // Both fields report to eventFilter: a double click on either opens the search, and leaving
      // the code field may offer it.
      p.idProv->installEventFilter(this);
      p.prov->installEventFilter(this);
    } else {
      cmbClienteCorporativo = new QComboBox(filtros);
      cmbClienteCorporativo->setObjectName(S("cmbClienteCorporativo"));
      // The blank first item carries a null value, which Refrescar turns into a null CLI_ID, that
      // is, no client filter.
      cmbClienteCorporativo->addItem(QString(), QVariant());
      // Without a data module, or with its list missing or closed, the combo keeps just the blank
      // item and the tab still works unfiltered.
      if (TClientDataSet* cc = dmData ? dmData->Lookup(S("cdsClientesCorporativos")) : nullptr; cc && cc->Active()) {
        const int k = cc->FieldByName(S("ID"))->Index(), t = cc->FieldByName(S("CLI_CC_NOMBRE_COMERCIAL"))->Index();
        for (int r = 0; r < cc->RecordCount(); ++r) cmbClienteCorporativo->addItem(cc->ValueAt(r, t).toString(), cc->ValueAt(r, k));
      }
      auto* lCli = new QLabel(_("Cliente Corporativo"), filtros);
      lCli->setBuddy(cmbClienteCorporativo);
      f->addWidget(lCli);
      f->addWidget(cmbClienteCorporativo, 1);
      connect(cmbClienteCorporativo, &QComboBox::currentIndexChanged, this,
              [this] { EjecutarProtegido([this] { Refrescar(VentasPtes); }); });
    }
    if (i == PrevPagos) {
      auto* nota = new QLabel(_("Incluye los vencimientos de proveedor ya vencidos del periodo; de los gastos generales, "
                                "sólo los que aún no han vencido."),
                              pagina);
      nota->setObjectName(S("lblNotaPrevPagos"));
      nota->setWordWrap(true);
      capas->addWidget(nota);
    }
    if (!d.parte) f->addStretch(0);
    capas->addWidget(filtros);
    p.grid = new TGridDatos(pagina);
    p.grid->setObjectName(S("grid") + S(d.nombre));
    capas->addWidget(p.grid, 1);
    p.grid->SetDataSet(p.datos);
    connect(p.grid, &TGridDatos::Activada, this, [this] { EjecutarProtegido([this] { btnEditarClick(); }); });
    for (TWzDataAvancat* e : {p.desde, p.hasta})
      connect(e, &QDateEdit::dateChanged, this, [this, i] { EjecutarProtegido([this, i] { Refrescar(i); }); });
    tabPrevision->addTab(pagina, _(d.titulo));
    // The struct is copied into the vector, so the lambdas above capture the index i and not a
    // reference to p, which is local to this turn of the loop. The push order makes that index
    // valid in pestanas_.
    pestanas_.push_back(p);
  }
  // These members are second names for the datasets held in pestanas_, so they can be set only
  // once the loop has filled it.
  cdsPrevPagos = Datos(PrevPagos);
  cdsFacturasPtes = Datos(FacturasPtes);
  cdsFacturasRetrasadas = Datos(FacturasRetrasadas);
  cdsGastosPtes = Datos(GastosPtes);
  cdsGastosRetrasados = Datos(GastosRetrasados);
  cdsVentasPtes = Datos(VentasPtes);
}

TfrmPrevisiones::~TfrmPrevisiones() {
  // Grids and datasets hang from different parents, and Qt deletes them later, when the base
  // destructors run. Detaching first means that neither is destroyed while still tied to the
  // other.
  for (const TPestanaDatos& p : pestanas_) p.grid->SetDataSet(nullptr);
}

void TfrmPrevisiones::CrearListasPartes() {
  // The data module's supplier list leaves the creditors out, and the forecast's party may be
  // either: one list of both, read once, and a filtered copy per kind.
  partes_ = new TClientDataSet(this);
  partes_->setObjectName(S("cdsPartes"));
  partes_->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
  // The coalesce matters for the filters further down: a null PRV_OCULTO would fail "PRV_OCULTO =
  // 0" and the party would vanish from the lists, whereas as 0 it is kept as a visible one.
  partes_->SetCommandText(S("select ID, PRV_FECHA_ACTUALIZACION, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CIF, "
                            "PRV_TELF_SECRETARIA, PRV_TELF_PEDIDOS_1, PRV_TELF_PEDIDOS_2, "
                            "coalesce(PRV_OCULTO, 0) as PRV_OCULTO, coalesce(PRV_ACREEDOR, 0) as PRV_ACREEDOR "
                            "from PR_PROVEEDORES order by PRV_NOMBRE_COMERCIAL"));
  // The list must be open before it is cloned, since the copies take their rows and fields from
  // it.
  partes_->Open();
  // These are the columns the search shows. The rest, such as ID and the two flags, are hidden but
  // stay in the copies, because the filters and the lookup by code need them.
  const std::pair<const char*, const char*> etiquetas[] = {
      {"PRV_FECHA_ACTUALIZACION", "Fecha Act."}, {"PRV_NOMBRE_COMERCIAL", "Nombre Comercial"},
      {"PRV_RAZON_SOCIAL", "Razón Social"},      {"PRV_CIF", "CIF"},
      {"PRV_TELF_SECRETARIA", "Tel. Secretaria"}, {"PRV_TELF_PEDIDOS_1", "Tel. Pedidos 1"},
      {"PRV_TELF_PEDIDOS_2", "Tel. Pedidos 2"}};
  auto clon = [this, &etiquetas](const char* nombre, const char* filtro) {
    auto* c = new TClientDataSet(this);
    c->setObjectName(S(nombre));
    c->CloneCursor(partes_);
    for (int i = 0; i < c->FieldCount(); ++i) c->Fields(i)->SetVisible(false);
    for (const auto& [campo, etiqueta] : etiquetas) {
      TField* f = c->FieldByName(S(campo));
      f->SetVisible(true);
      f->SetDisplayLabel(_(etiqueta));
    }
    c->SetFilter(S(filtro));
    c->SetFiltered(true);
    return c;
  };
  cdsProveedoresAcreedores = clon("cdsProveedoresAcreedores", "PRV_OCULTO = 0");
  cdsProveedores = clon("cdsProveedores", "PRV_OCULTO = 0 and PRV_ACREEDOR = 0");
  cdsAcreedores = clon("cdsAcreedores", "PRV_OCULTO = 0 and PRV_ACREEDOR = 1");
}

// Meant for the payment tabs; the last return serves both expense tabs.
TClientDataSet* TfrmPrevisiones::ListaPartes(int pestana) const {
  if (pestana == PrevPagos) return cdsProveedoresAcreedores;
  if (pestana == FacturasPtes || pestana == FacturasRetrasadas) return cdsProveedores;
  return cdsAcreedores;
}

void TfrmPrevisiones::FormCreate() {
  // Setting the shop and the dates below would otherwise run queries with half-set filters. The
  // flag must be cleared before the first Refrescar, which would return without doing anything.
  suspendido_ = true;
  TfrmGestion::FormCreate();
  tabPrevision->setCurrentIndex(PrevPagos);
  {
    // The blocker keeps the combo silent while the shop is picked. If no item matches IdOptica,
    // the current choice stays.
    const QSignalBlocker b(cmbOptica);
    for (int i = 0; i < cmbOptica->count(); ++i)
      if (!cmbOptica->itemData(i).isNull() && cmbOptica->itemData(i).toLongLong() == IdOptica) cmbOptica->setCurrentIndex(i);
  }
  const QDate hoy = QDate::currentDate();
  for (const TPestanaDatos& p : pestanas_) {
    // Each setDate may emit dateChanged, which is connected to Refrescar; the flag holds those
    // calls back until both ends of the period are in place.
    p.desde->setDate(PrimerDiaMes(hoy));
    p.hasta->setDate(UltimoDiaMes(hoy));
  }
  suspendido_ = false;
  // The visible tab is read first and pending events are processed, so the window can paint before
  // the other queries run. User input is left out of that pass, so no click or key is handled
  // while the remaining tabs are still unread.
  Refrescar(PrevPagos);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  for (int i = FacturasPtes; i < NumPestanas; ++i) Refrescar(i);
}

// currentIndex is -1 when there is no current tab; 0 is returned then, so that the result can
// index pestanas_.
int TfrmPrevisiones::PestanaActiva() const { return std::max(0, tabPrevision->currentIndex()); }

void TfrmPrevisiones::cmbOpticaChange() {
  if (suspendido_) return;
  // The shop applies to all the tabs, so each one is read again and not just the active one.
  for (int i = 0; i < NumPestanas; ++i) Refrescar(i);
}

void TfrmPrevisiones::Refrescar(int pestana) {
  if (suspendido_) return;
  const TPestanaDatos& p = pestanas_[size_t(pestana)];
  TRelojEspera reloj;
  // The dataset is closed first so that opening it below runs the query with the new parameters.
  p.datos->Close();
  const QVariant optica = cmbOptica->currentData();
  // A combo item without data becomes -1, which the queries read as any shop.
  p.datos->ParamByName(S("EMP_ID")).SetValue(optica.isNull() ? qint64(-1) : optica.toLongLong());
  p.datos->ParamByName(S("DESDE")).SetValue(p.desde->Fecha());
  p.datos->ParamByName(S("HASTA")).SetValue(p.hasta->Fecha());
  if (EsPago(pestana)) {
    qint64 prv = -1;
    // The name decides, not the code: a code typed halfway that names nobody leaves the name
    // empty, so -1 is bound and the tab shows every party instead of an empty list.
    if (!p.prov->text().isEmpty()) prv = p.idProv->text().toLongLong();
    p.datos->ParamByName(S("PRV_ID")).SetValue(prv);
  } else {
    const QVariant cli = cmbClienteCorporativo->currentData();
    // The null is given the type of a 64-bit integer, so the parameter has a type even when no
    // client is chosen.
    p.datos->ParamByName(S("CLI_ID")).SetValue(cli.isNull() ? QVariant(QMetaType(QMetaType::LongLong)) : cli);
  }
  p.datos->Open();
  // Labels and formats are applied again after each opening; the part that must be done once is
  // guarded by columnas.
  PrepararColumnas(pestana);
}

void TfrmPrevisiones::PrepararColumnas(int pestana) {
  TPestanaDatos& p = pestanas_[size_t(pestana)];
  TClientDataSet* ds = p.datos;
  if (EsPago(pestana)) {
    // The forecast query renames its columns because it joins two tables under common names; the
    // other tabs keep those of their own table. A renamed column must be changed here, in the
    // query and in kPestanas together.
    const bool prev = pestana == PrevPagos;
    const bool fac = pestana == FacturasPtes || pestana == FacturasRetrasadas;
    const char* fecha = prev ? "Fecha" : fac ? "FAC_FECHA" : "GAF_FECHA";
    const char* numero = prev ? "Numero" : fac ? "FAC_NUMERO" : "GAF_NUMERO";
    const char* concepto = prev ? "Concepto" : fac ? "FAC_CONCEPTO" : "GAF_CONCEPTO";
    const char* proveedor = prev ? "Proveedor" : "PRV_NOMBRE_COMERCIAL";
    const char* cuenta = prev ? "Cuenta" : "CUE_ALIAS";
    Etiquetar(ds, fecha, _("Fecha Factura"), "dd/MM/yyyy");
    Etiquetar(ds, numero, _("Núm. Factura"));
    Etiquetar(ds, concepto, _("Concepto"));
    Etiquetar(ds, kPestanas[pestana].vencimiento, _("Vencimiento"), "dd/MM/yyyy");
    Etiquetar(ds, proveedor, prev ? _("Proveedor/Acreedor") : fac ? _("Proveedor") : _("Acreedor"));
    Etiquetar(ds, cuenta, _("Cuenta"));
    Etiquetar(ds, kPestanas[pestana].importe, _("Importe"), ",0.00");
    // The summaries are added to the grid, so doing this on every refresh would repeat them.
    // Hiding only once also leaves alone any later change to a column's visibility. The test on
    // the column index is needed because FacturaProveedor exists in the forecast only.
    if (!p.columnas) {
      // Hidden in the grid only: the export writes every column.
      for (const char* oculto : {kPestanas[pestana].clave, concepto, "FacturaProveedor"})
        if (p.grid->Columna(S(oculto)) >= 0) p.grid->MostrarColumna(S(oculto), false);
      p.grid->AnadirCuenta(S(fecha), _("nº Facturas %1"));
      p.grid->AnadirResumen(S(kPestanas[pestana].importe), TTipoResumen::Suma, S("%1 €"), S("%1 €"));
    }
  } else {
    Etiquetar(ds, "VTA_FECHA", _("Fecha Venta"), "dd/MM/yyyy");
    Etiquetar(ds, "ID", _("Código"));
    Etiquetar(ds, "VTA_FAC_NUMERO", _("Núm. Factura"));
    Etiquetar(ds, "CLI_NOMBRE_COMPLETO", _("Cliente"));
    Etiquetar(ds, "VTA_IMPORTE_PENDIENTE", _("Importe Pendiente"), ",0.00");
    Etiquetar(ds, "ImportePagado", _("Importe Pagado"), ",0.00");
    if (!p.columnas) {
      p.grid->AnadirCuenta(S("VTA_FECHA"), _("nº Ventas %1"));
      for (const char* c : {"VTA_IMPORTE_PENDIENTE", "ImportePagado"})
        p.grid->AnadirResumen(S(c), TTipoResumen::Suma, S("%1 €"), S("%1 €"));
    }
  }
  // Set after the first opening, when the grid already has its columns; p must be a reference, or
  // the mark would be lost.
  p.columnas = true;
}

// ---- party filter

void TfrmPrevisiones::txtIdProvChange(int pestana) {
  const TPestanaDatos& p = pestanas_[size_t(pestana)];
  QString nombre;
  bool ok = false;
  // An empty code fails the conversion, so the name stays empty and the party filter goes off.
  const qint64 id = p.idProv->text().toLongLong(&ok);
  if (ok && p.partes->Active()) {
    const int k = p.partes->FieldByName(S("ID"))->Index(), n = p.partes->FieldByName(S("PRV_NOMBRE_COMERCIAL"))->Index();
    for (int r = 0; r < p.partes->RecordCount(); ++r)
      if (p.partes->ValueAt(r, k).toLongLong() == id) {
        nombre = p.partes->ValueAt(r, n).toString();
        break;
      }
  }
  const bool cambia = nombre != p.prov->text();
  // The name has to be written before the refresh, because Refrescar reads it to choose between
  // the code and -1.
  p.prov->setText(nombre);
  // The filter follows the party at once; a code not found filters nothing.
  if (cambia) Refrescar(pestana);
}

void TfrmPrevisiones::AbrirBusqueda(int pestana) {
  // On the sales tab the pointer is null and nothing opens.
  if (TWzBuscarFitxa* b = BuscarProveedor(pestana)) b->Buscar();
}

bool TfrmPrevisiones::eventFilter(QObject* o, QEvent* e) {
  // The tabs being built are not in the list yet.
  for (int i = 0; i < int(pestanas_.size()); ++i) {
    const TPestanaDatos& p = pestanas_[size_t(i)];
    // The sales tab has no party fields and is skipped, as are the tabs the widget does not belong
    // to.
    if (!p.idProv || (o != p.idProv && o != p.prov)) continue;
    if (e->type() == QEvent::MouseButtonDblClick) {
      EjecutarProtegido([this, i] { AbrirBusqueda(i); });
      // The double click is consumed here, so the line edit does not also select the word under
      // the mouse.
      return true;
    }
    // Leaving a code that names nobody offers the search; an empty code means every party.
    if (e->type() == QEvent::FocusOut && o == p.idProv && !p.idProv->text().isEmpty() && p.prov->text().isEmpty()) {
      // The search is queued rather than opened inside the focus event, so the focus change can
      // finish before another window takes over. The window may be closed in between, hence the
      // QPointer.
      QMetaObject::invokeMethod(this, [yo = QPointer<TfrmPrevisiones>(this), i] {
        if (yo) EjecutarProtegido([&] { yo->AbrirBusqueda(i); });
      }, Qt::QueuedConnection);
    }
    // A field belongs to a single tab, so the search ends here; events that were not consumed
    // still reach the base form.
    break;
  }
  return TfrmGestion::eventFilter(o, e);
}

// ---- the document behind a row

void TfrmPrevisiones::gridResultatsDblClick() { btnEditarClick(); }

void TfrmPrevisiones::btnEditarClick() {
  const int t = PestanaActiva();
  TClientDataSet* ds = Datos(t);
  // A closed or empty tab has no current row to open.
  if (!ds->Active() || ds->IsEmpty()) return;
  const QVariant id = ds->FieldByName(S(kPestanas[t].clave))->Value();
  if (id.isNull()) return;
  QString clase;
  // The forecast mixes two tables whose ids may coincide: 7 can be a supplier invoice and also an
  // expense invoice. The FacturaProveedor column, 1 or 0 in the two halves of the query, tells
  // which form to open.
  if (t == PrevPagos)
    clase = ds->FieldByName(S("FacturaProveedor"))->Value().toInt() == 1 ? S("TfrmCompras_Facturas")
                                                                           : S("TfrmCompras_Facturas_Gastos");
  else if (t == FacturasPtes || t == FacturasRetrasadas)
    clase = S("TfrmCompras_Facturas");
  else if (t == GastosPtes || t == GastosRetrasados)
    clase = S("TfrmCompras_Facturas_Gastos");
  else
    clase = S("TfrmVentas");
  TAperturaFicha a;
  a.propietario = this;
  a.id = id;
  a.navegacion = ds;
  QPointer<TfrmPrevisiones> yo(this);
  // Saving refreshes the tab the row came from, captured as t, even if another tab is active by
  // then. The QPointer covers a form that is saved after this window has closed.
  a.alGuardar = [yo, t] { if (yo) yo->Refrescar(t); };
  AbrirFicha(clase, a);
}

// ---- printing and export

void TfrmPrevisiones::PrepararInforme(TfrxReport& informe) {
  const int t = PestanaActiva();
  const TPestanaDatos& p = pestanas_[size_t(t)];
  informe.SetVariable(S("DESDE"), p.desde->Fecha().toString(S("dd/MM/yyyy")));
  informe.SetVariable(S("HASTA"), p.hasta->Fecha().toString(S("dd/MM/yyyy")));
  if (EsPago(t)) informe.SetVariable(VariableParte(t), p.prov->text());
  // This sorts the tab's own dataset, the one its grid is attached to, and not a copy. In the
  // supplier tabs the order is account and then due date, as the template expects its rows.
  p.datos->SetIndexFieldNames(Orden(t));
  informe.CargarPlantilla(CarpetaInformes() + QLatin1Char('/') + Plantilla(t));
  informe.antesDeImprimir = [this](TfrxVista& v) { frInformeBeforePrint(v); };
}

void TfrmPrevisiones::frInformeBeforePrint(TfrxVista& vista) { TraducirVistaInforme(vista); }

void TfrmPrevisiones::btnImprimirClick() {
  // The method is public and can be called without the button, so it checks for itself that
  // printing is on offer.
  if (!btnImprimir->isVisible() || !btnImprimir->isEnabled()) return;
  TClientDataSet* ds = Datos(PestanaActiva());
  if (!ds->Active()) return;
  try {
    TRelojEspera reloj;
    TfrxReport informe;
    TfrxClientDataSetSource fuente(S("fdsInforme"), ds);
    informe.RegistrarDatos(&fuente);
    PrepararInforme(informe);
    TfrxPreview::Mostrar(informe.Preparar(), windowTitle(), this);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

namespace {
// A tab's dataset as the CSV export writes it: every column, headed by its name.
class TTablaPestana : public TTablaExportable {
 public:
  // Holds the dataset without owning it, so it must not outlive it; btnExcelClick uses it only for
  // the length of one export call. Field names serve as headings too, not the translated labels of
  // the grid.
  explicit TTablaPestana(const TClientDataSet* ds) : ds_(ds) {}
  QString Nombre() const override { return ds_->objectName(); }
  int NumCampos() const override { return ds_->FieldCount(); }
  QString NombreCampo(int c) const override { return ds_->Fields(c)->FieldName(); }
  QString EtiquetaCampo(int c) const override { return ds_->Fields(c)->FieldName(); }
  bool CampoVisible(int) const override { return true; }
  int NumFilas() const override { return ds_->RecordCount(); }
  // c is a position in the field list; ValueAt takes the field's own index, so it is looked up
  // first.
  QVariant Valor(int f, int c) const override { return ds_->ValueAt(f, ds_->Fields(c)->Index()); }

 private:
  const TClientDataSet* ds_;
};
}  // namespace

void TfrmPrevisiones::btnExcelClick() {
  if (!btnExcel->isVisible() || !btnExcel->isEnabled()) return;
  // The dataset is fixed before the dialog opens, so the export is of the tab that was active at
  // the click.
  TClientDataSet* ds = Datos(PestanaActiva());
  if (!ds->Active()) return;
  QFileDialog dlg(this, _("Exportar a Archivo"));
  dlg.setObjectName(S("dlgExcel"));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setDefaultSuffix(S("csv"));
  dlg.setNameFilters({_("Valores separados por coma (.csv)") + S(" (*.csv)"), _("Todos (*.*)") + S(" (*)")});
  if (EjecutarModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  QString fichero = dlg.selectedFiles().first();
  // A name without an extension gets one, so "marzo" becomes "marzo.csv", while "marzo.txt" is
  // left as chosen.
  if (QFileInfo(fichero).suffix().isEmpty()) fichero += S(".csv");
  // A failed write is reported by the export itself.
  if (ExportarCSV(TTablaPestana(ds), fichero)) MostrarInformacion(_("Exportación finalizada"));
}
