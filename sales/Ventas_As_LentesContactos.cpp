/*
 * Sells contact lenses inside an open sale: an order row and one line per eye, edited through
 * cursors cloned from the sale's own datasets. Preparar clones and photographs the rows, wires the
 * field reactions and shows an order, after which the customer's latest examinations can fill the
 * lines. Writing a brand or a sphere sets off a chain that ends in Tarificar, which takes model,
 * parameters and price from the maker's list unless the Tarificando flag holds it back. Guardar
 * posts or discards the work, and Terminar returns to the sale and may offer electronic orders.
 */
#include "sales/Ventas_As_LentesContactos.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "dataset/Field.h"
#include "dataset/TextoNumero.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Gestion.h"
#include "products/Productos_Rutinas.h"
#include "sales/Ventas.h"
#include "sales/Ventas_Asistente.h"
#include "sales/Ventas_As_Gafas_Calculos.h"
#include "sales/core/Constantes.h"
#include "sales/core/Iva.h"
#include "sales/core/Lentillas.h"
#include "sales/core/Ventas_Calculos.h"

using namespace Asistente;

namespace {

// Decoded as UTF-8 because some literals are not plain ASCII, such as the degree sign of the axis
// label.
QString S(const char* s) { return QString::fromUtf8(s); }

// Makers whose price list is expected to hold every lens they sell.
constexpr qint64 kProveedoresConTarifa[] = {1200, 3500};

// A row of one of the data module's lists by key; null when the list or the row is not there.
TClientDataSet* FilaLista(const char* lista, const QVariant& id) {
  TClientDataSet* l = dmData ? dmData->Lookup(S(lista)) : nullptr;
  // Locate moves the list's own cursor, so the fields of the returned row have to be read before
  // another row of the same list is looked up.
  if (!l || !l->Active() || id.isNull() || !l->Locate(S("ID"), id)) return nullptr;
  return l;
}

// Rounded before the sign is chosen: -0.004 becomes zero and reads "+ 0.00", not "- 0.00".
QString Dioptrias(Money m) { return VentasGafas::FormatoDioptrias(QVariant(m.Round2().ToDouble())); }

// Without the data module the answer is false and the axis comes first.
bool EsferaPrimero() { return dmData && dmData->Config().CFG_FORMATO_ESF_CIL_EJE() == 1; }

}  // namespace

// --- creation -------------------------------------------------------------------------------------

TfrmVentas_As_LentesContactos::TfrmVentas_As_LentesContactos(QWidget* owner) : TfrmFicha(owner) {
  // The datasets are created empty here and get their data in Preparar, once the sale is known.
  // The data sources must exist before CrearControles runs, since the edits are bound to them as
  // they are built.
  setWindowTitle(_("Asistente de Ventas de Lentes de Contacto"));
  auto nuevo = [this](const char* nombre) {
    auto* ds = new TClientDataSet(this);
    ds->setObjectName(S(nombre));
    return ds;
  };
  cdsLentillas = nuevo("cdsLentillas");
  cdsLentillasOD = nuevo("cdsLentillasOD");
  cdsLentillasOI = nuevo("cdsLentillasOI");
  qryOptometria = nuevo("qryOptometria");
  qryQueratometria = nuevo("qryQueratometria");
  qryUltimaQueratometria = nuevo("qryUltimaQueratometria");
  cdsCategorias = nuevo("cdsCategorias");
  cdsProveedores = nuevo("cdsProveedores");
  cdsMarcas = nuevo("cdsMarcas");
  cdsIntervalos = nuevo("cdsIntervalos");
  qryPedir_DesdeAsistente = nuevo("qryPedir_DesdeAsistente");
  cdsTarifa = nuevo("cdsTarifa");
  cdsLentilla_EnStock = nuevo("cdsLentilla_EnStock");
  dsLentillas = new TDataSource(cdsLentillas, this);
  dsLentillasOD = new TDataSource(cdsLentillasOD, this);
  dsLentillasOI = new TDataSource(cdsLentillasOI, this);
  // A lens is removed with the exclude button of its own panel instead.
  btnBorrar->hide();
  CrearControles();
}

TfrmVentas_As_LentesContactos* TfrmVentas_As_LentesContactos::CreateAsistente(TfrmVentas* venta, qint64 id) {
  return Asistente::Crear<TfrmVentas_As_LentesContactos>(venta, id);
}

qint64 TfrmVentas_As_LentesContactos::NuevaClave(const char* procedimiento) const {
  return Asistente::NuevaClave(cdsVenta, procedimiento);
}

// The order of the steps matters: the photograph comes before anything is added, the field
// reactions before the first row is appended, and the order has to be on screen before
// examinations are loaded, because the new lines take their order key from IdLentillas.
void TfrmVentas_As_LentesContactos::Preparar(TfrmVentas* venta, qint64 id) {
  Venta = venta;
  cdsVenta = venta->cdsDatos;
  qryCliente = venta->DatosCliente();
  const QString cn = cdsVenta->ConnectionName();
  // These run their own SQL and need the sale's connection; the remaining datasets are filled as
  // clones.
  for (TClientDataSet* ds :
       {qryOptometria, qryQueratometria, qryUltimaQueratometria, qryPedir_DesdeAsistente, cdsTarifa, cdsLentilla_EnStock})
    ds->SetConnectionName(cn);

  cdsLentillas->CloneCursor(venta->Documento().Lentillas(), true);
  // A further cursor over the sale's lines, left unfiltered: the photograph needs the lines of the
  // whole sale, and ProveedoresPedido walks the lines of all the orders, not just those on screen.
  cdsTodasLineas_ = new TClientDataSet(this);
  cdsTodasLineas_->CloneCursor(venta->Documento().Lineas(), true);
  // Taken before a new order is appended, so that discarding also removes that order. The four
  // sale columns are included because choosing a customer and loading examinations can change
  // them.
  foto_.Tomar({{cdsTodasLineas_, S("ID_LINEA")}, {cdsLentillas, S("LEN_ID")}}, cdsVenta,
              {"VTA_CLI_ID", "VTA_OPT_ID", "VTA_QUE_ID", "VTA_OFT_ID"});
  // Both eyes look at the same lines; the filters set in MostrarLentillas are what tell them
  // apart.
  for (TClientDataSet* ds : {cdsLentillasOD, cdsLentillasOI}) ds->CloneCursor(venta->Documento().Lineas(), true);

  Clonar(cdsCategorias, "cdsProductosSubgrupos", S("PRS_OCULTO = 0 and PRS_PRG_ID = 3"));
  Clonar(cdsProveedores, "cdsProveedores", S("PRV_OCULTO = 0 AND PRV_LENT > 0"));
  Clonar(cdsMarcas, "cdsMarcas", {});
  Clonar(cdsIntervalos, "cdsIntervalos", {});
  // A combo gets its list only if the clone opened; otherwise it stays without choices.
  for (TPanelLentilla* p : {&OD, &OI}) {
    if (cdsCategorias->Active()) p->cmbCategoria->SetLista(cdsCategorias, S("ID"), S("PRS_SUBGRUPO"));
    if (cdsIntervalos->Active()) p->cmbReposicion->SetLista(cdsIntervalos, S("INT_ID"), S("INT_INTERVALO"));
  }

  // The order and its lines are nested rows of the sale.
  AnidarEnVenta({cdsLentillas, cdsLentillasOD, cdsLentillasOI}, cdsVenta);
  cdsLentillas->AfterInsert = [this](TClientDataSet& ds) {
    // The key is needed at insertion and not at saving: the lines point to it and the eye filters
    // are built with it while the order is still unsaved.
    ds.FieldByName(S("LEN_ID"))->SetValue(NuevaClave("VT_LENTILLAS_AutoInc"));
    ds.FieldByName(S("LEN_VTA_ID"))->SetValue(V(cdsVenta, "ID"));
    ds.FieldByName(S("LEN_PVP"))->SetValue(0);
  };
  cdsLentillas->FieldByName(S("LEN_PVP"))->OnChange = [this](TField&) { PintarTotal(); };
  cdsLentillas->FieldByName(S("LEN_PVP"))->SetDisplayFormat(S(",0.00"));
  // Connected before an order is shown, because setting the filters moves the cursors and the
  // scroll reaction refreshes the names and power boxes.
  ConectarLineas(cdsLentillasOD, true);
  ConectarLineas(cdsLentillasOI, false);

  // The order: a new one, or the one asked for.
  if (id == -1) {
    // Posted while still empty, so that the order has a stored row and a key before its first lens
    // is added.
    cdsLentillas->Append();
    cdsLentillas->Post();
  } else {
    cdsLentillas->Locate(S("LEN_ID"), id);
  }
  MostrarLentillas();

  MinimizarVenta(Venta);
  // A sale that already carries an examination keeps it and just shows it; the latest ones are
  // fetched when it carries neither. Without a customer the panels are first drawn from keys that
  // read as 0, and choosing a customer then loads the latest examinations.
  if (V(cdsVenta, "VTA_CLI_ID").toLongLong() != 0) {
    txtClient->setText(V(qryCliente, "CLI_NOMBRE_COMPLETO").toString());
    if (V(cdsVenta, "VTA_OPT_ID").toLongLong() != 0 || V(cdsVenta, "VTA_QUE_ID").toLongLong() != 0) MostrarRevisiones();
    else CargarUltimasRevisiones();
  } else {
    MostrarRevisiones();
    ElegirCliente();
  }
}

// These reactions run for values written by code as well as for typed ones, and they feed one
// another: supplier clears brand, brand sets model and category, category sets VAT and clears
// powers. Code that fills a line has to write supplier, brand and powers in that order, or a later
// reaction undoes an earlier value.
void TfrmVentas_As_LentesContactos::ConectarLineas(TClientDataSet* ds, bool derecha) {
  ds->AfterInsert = [this](TClientDataSet& d) { InicializarLineaLentillas(d); };
  ds->FieldByName(S("VPR_PVP"))->OnChange = [this](TField&) { RefrescarTotal(); };
  // The group gives a first VAT rate; a category chosen later replaces it with the rate of its
  // subgroup.
  ds->FieldByName(S("VPR_PRG_ID"))->OnChange = [](TField& f) {
    if (const auto i = Ventas::IvaLinea(IvaPorTipoCliente, {.grupo = Ventas::IvaGrupo(f.Value())}))
      Ventas::AsignarIva(*f.DataSet(), *i);
  };
  ds->FieldByName(S("VPR_PRS_ID"))->OnChange = [this, derecha](TField& f) { CambioCategoria(f, derecha); };
  ds->FieldByName(S("VPR_PRV_ID"))->OnChange = [this, derecha](TField& f) {
    TField* m = f.DataSet()->FieldByName(S("VPR_MAR_ID"));
    // The brand was chosen under the former supplier. Emptying it also runs the brand's own
    // reaction, which empties the model. The null test avoids that round when there is no brand to
    // clear.
    if (!m->IsNull()) m->SetValue(QVariant());
    MostrarNombres(derecha);
  };
  ds->FieldByName(S("VPR_MAR_ID"))->OnChange = [this, derecha](TField& f) {
    CambioMarca(f);
    MostrarNombres(derecha);
  };
  // Of the powers, the sphere alone starts a price lookup. Axis and cylinder are read by it, so
  // they should be in place before the sphere is written.
  ds->FieldByName(S("VPR_LENT_ESFERA"))->OnChange = [this](TField& f) { Tarificar(f); };
  // Amounts and names are rebuilt at each post, so they match the final values whatever order the
  // fields were filled in.
  ds->BeforePost = [this](TClientDataSet& l) { CalcularLinea(l); };
  ds->AfterScroll = [this, derecha](TClientDataSet&) {
    MostrarNombres(derecha);
    MostrarEditsCategoria(derecha);
  };
}

// --- controls -------------------------------------------------------------------------------------

void TfrmVentas_As_LentesContactos::CrearControles() {
  auto* raiz = new QVBoxLayout(Cuerpo());
  raiz->setContentsMargins(2, 2, 2, 2);
  auto conectar = [](QToolButton* b, std::function<void()> f) { Conectar(b, std::move(f)); };

  auto* barra = new QHBoxLayout();
  btnAnadirLentillas = Boton(Cuerpo(), S("btnAnadirLentillas"), _("Añadir Ficha (F2)"));
  btnGuardarLentillas = Boton(Cuerpo(), S("btnGuardarLentillas"), _("Guardar Cambios (F3)"));
  btnPrimero = Boton(Cuerpo(), S("btnPrimero"), _("Primero"));
  btnAnteriorLentillas = Boton(Cuerpo(), S("btnAnteriorLentillas"), _("Anterior"));
  btnSiguienteLentillas = Boton(Cuerpo(), S("btnSiguienteLentillas"), _("Siguiente"));
  btnUltimo = Boton(Cuerpo(), S("btnUltimo"), _("Último"));
  conectar(btnAnadirLentillas, [this] { NuevasLentillas(); });
  conectar(btnGuardarLentillas, [this] { Guardar(false); });
  conectar(btnPrimero, [this] { MoverLentillas(0); });
  conectar(btnAnteriorLentillas, [this] { MoverLentillas(1); });
  conectar(btnSiguienteLentillas, [this] { MoverLentillas(2); });
  conectar(btnUltimo, [this] { MoverLentillas(3); });
  for (QToolButton* b : {btnAnadirLentillas, btnGuardarLentillas, btnPrimero, btnAnteriorLentillas, btnSiguienteLentillas,
                         btnUltimo})
    barra->addWidget(b);
  barra->addStretch();
  raiz->addLayout(barra);

  auto* cab = new QHBoxLayout();
  txtClient = CajaCliente(Cuerpo(), cab, [this] { ElegirCliente(); });
  cab->addWidget(new QLabel(_("TOTAL"), Cuerpo()));
  txtImporteTotal = CrearControl<TWzEditAvancat>(Cuerpo(), "txtImporteTotal", dsLentillas, S("LEN_PVP"));
  txtImporteTotal->setReadOnly(true);
  // The link's hook receives the state it should apply, and this one ignores it: the total stays
  // read-only even while the order is being edited, as RefrescarTotal is what computes it.
  txtImporteTotal->Enlace()->SoloLectura = [e = txtImporteTotal](bool) { e->setReadOnly(true); };
  cab->addWidget(txtImporteTotal);
  raiz->addLayout(cab);

  auto* examenes = new QHBoxLayout();
  grpOptometria = GrupoOptometria(Cuerpo(), lblOD_Optometria, lblOI_Optometria);
  examenes->addWidget(grpOptometria, 1);

  grpQueratometria = new QGroupBox(_("Última Queratometría - "), Cuerpo());
  grpQueratometria->setObjectName(S("grpQueratometria"));
  auto* gq = new QGridLayout(grpQueratometria);
  gq->addWidget(new QLabel(_("Radio H."), grpQueratometria), 0, 1);
  gq->addWidget(new QLabel(_("Radio V."), grpQueratometria), 0, 2);
  gq->addWidget(new QLabel(_("K Medio"), grpQueratometria), 0, 3);
  gq->addWidget(new QLabel(_("Ast. Córnea"), grpQueratometria), 0, 4);
  gq->addWidget(new QLabel(S("OD"), grpQueratometria), 1, 0);
  gq->addWidget(new QLabel(S("OI"), grpQueratometria), 2, 0);
  // The counter is both the grid column, starting at 1 because column 0 holds the eye's label, and
  // the index into the names, hence c - 1. Both lists have to keep the same order.
  int c = 1;
  for (QLineEdit** e : {&txtOD_RadioH, &txtOD_RadioV, &txtOD_KMedio, &txtOD_AstCornea}) {
    static const char* const nombres[] = {"txtOD_RadioH", "txtOD_RadioV", "txtOD_KMedio", "txtOD_AstCornea"};
    *e = Figura(grpQueratometria, nombres[c - 1]);
    gq->addWidget(*e, 1, c++);
  }
  c = 1;
  for (QLineEdit** e : {&txtOI_RadioH, &txtOI_RadioV, &txtOI_KMedio, &txtOI_AstCornea}) {
    static const char* const nombres[] = {"txtOI_RadioH", "txtOI_RadioV", "txtOI_KMedio", "txtOI_AstCornea"};
    *e = Figura(grpQueratometria, nombres[c - 1]);
    gq->addWidget(*e, 2, c++);
  }
  examenes->addWidget(grpQueratometria, 1);
  raiz->addLayout(examenes);

  auto* lentes = new QHBoxLayout();
  lentes->addWidget(CrearPanel(Cuerpo(), true, OD));
  lentes->addWidget(CrearPanel(Cuerpo(), false, OI));
  raiz->addLayout(lentes, 1);
}

// Builds either eye's panel with the same code: the %1 in each object name is replaced by OD or
// OI, and the side captured by the handlers decides which cursor they act on.
QWidget* TfrmVentas_As_LentesContactos::CrearPanel(QWidget* padre, bool derecha, TPanelLentilla& p) {
  TDataSource* ds = derecha ? dsLentillasOD : dsLentillasOI;
  const QString o = derecha ? S("OD") : S("OI");
  auto n = [&](const char* patron) { return QString::fromLatin1(patron).arg(o); };
  p.grp = new QGroupBox(derecha ? _("Lentilla Derecha") : _("Lentilla Izquierda"), padre);
  p.grp->setObjectName(n("grpLentilla%1"));
  auto* g = new QGridLayout(p.grp);
  auto conectar = [](QToolButton* b, std::function<void()> f) { Conectar(b, std::move(f)); };
  // Binds a new edit to a column of this eye's line, so typing in it changes the sale's line
  // directly.
  auto control = [&](const char* patron, const char* campo) {
    return CrearControl<TWzEditAvancat>(p.grp, n(patron).toLatin1().constData(), ds, S(campo));
  };
  p.btnAnadir = Boton(p.grp, n("btnLentilla%1_Anadir"), _("Añadir Producto Existente"));
  p.btnCodigoBarras = Boton(p.grp, n("btnLentilla%1_CodigoBarras"), _("Añadir por Código de Barras"));
  p.btnExcluir = Boton(p.grp, n("btnLentilla%1_Excluir"),
                       derecha ? _("Excluir Lentilla Derecha") : _("Excluir Lentilla Izquierda"));
  p.btnCopiar = Boton(p.grp, derecha ? S("btnCopiar_OD_OI") : S("btnCopiar_OI_OD"), _("Copiar datos de la Lentilla"));
  p.btnCopiarProducto = Boton(p.grp, derecha ? S("btnCopiar_OD_OI_Producto") : S("btnCopiar_OI_OD_Producto"),
                              _("Buscar la misma Lentilla en Stock"));
  conectar(p.btnAnadir, [this, derecha] { AnadirLentillaExistente(derecha); });
  // The product search is a service that may not be registered; without it the button is disabled.
  p.btnAnadir->setEnabled(bool(Servicios().Productos.ElegirProductoFiltrado));
  conectar(p.btnCodigoBarras, [this, derecha] { AnadirLentillaCodigoBarras(derecha); });
  conectar(p.btnExcluir, [this, derecha] { ExcluirLentilla(derecha); });
  conectar(p.btnCopiar, [this, derecha] { CopiarLentilla(derecha); });
  conectar(p.btnCopiarProducto, [this, derecha] { BuscarMismaLentillaEnStock(derecha); });
  auto* botones = new QHBoxLayout();
  for (QToolButton* b : {p.btnAnadir, p.btnCodigoBarras, p.btnExcluir, p.btnCopiar, p.btnCopiarProducto})
    botones->addWidget(b);
  g->addLayout(botones, 0, 0, 1, 4);
  int fila = 1;
  // Adds one labelled row and moves the row counter on, so the order of the calls is the order on
  // screen. A single control spans columns 1 to 3; with a second one, the first takes column 1 and
  // the second columns 2 and 3.
  auto campo = [&](const QString& etiqueta, QWidget* w, QWidget* w2 = nullptr) {
    g->addWidget(new QLabel(etiqueta, p.grp), fila, 0);
    if (w2) {
      g->addWidget(w, fila, 1);
      g->addWidget(w2, fila++, 2, 1, 2);
    } else {
      g->addWidget(w, fila++, 1, 1, 3);
    }
  };
  p.txtModelo = control("txtLentilla%1_Modelo", "VPR_MODELO");
  campo(_("Modelo"), p.txtModelo);
  p.txtIdProveedor = control("txtLentilla%1_IdProveedor", "VPR_PRV_ID");
  // The key is chosen through the search and not typed. The box beside it shows the name and is
  // bound to no column: MostrarNombres fills it.
  p.txtIdProveedor->setReadOnly(true);
  AlBuscar(p.txtIdProveedor, [this, derecha] { BuscarProveedor(derecha); });
  p.txtProveedor = Figura(p.grp, "");
  p.txtProveedor->setObjectName(n("txtLentilla%1_Proveedor"));
  campo(_("Proveedor"), p.txtIdProveedor, p.txtProveedor);
  p.txtMarca = control("txtLentilla%1_Marca", "VPR_MAR_ID");
  // Chosen through the search, like the supplier, so that the brand list can be narrowed to the
  // line first.
  p.txtMarca->setReadOnly(true);
  AlBuscar(p.txtMarca, [this, derecha] { BuscarMarca(derecha); });
  p.txtNombreMarca = Figura(p.grp, "");
  p.txtNombreMarca->setObjectName(n("txtLentilla%1_NombreMarca"));
  campo(_("Marca"), p.txtMarca, p.txtNombreMarca);

  p.txtEje = control("txtLentilla%1_Eje", "VPR_LENT_EJE");
  p.lblEje = new QLabel(S("º"), p.grp);
  p.lblEje->setObjectName(n("lblLentilla%1_Eje"));
  p.txtCilindro = control("txtLentilla%1_Cilindro", "VPR_LENT_CILINDRO");
  p.txtEsfera = control("txtLentilla%1_Esfera", "VPR_LENT_ESFERA");
  p.txtAdicion = control("txtLentilla%1_Adicion", "VPR_LENT_ADICION");
  for (TWzEditAvancat* e : {p.txtEje, p.txtCilindro, p.txtEsfera, p.txtAdicion}) e->SetIgnorarSimbolMes(true);
  // The axis is left out because it is an angle in degrees, not a power with a sign and two
  // decimals.
  for (auto [e, c] : {std::pair{p.txtCilindro, "VPR_LENT_CILINDRO"}, std::pair{p.txtEsfera, "VPR_LENT_ESFERA"},
                      std::pair{p.txtAdicion, "VPR_LENT_ADICION"}})
    MostrarDioptrias(e, ds, c);
  // Axis, cylinder, sphere, or sphere first when the setting says so.
  auto* potencias = new QHBoxLayout();
  if (EsferaPrimero()) {
    potencias->addWidget(p.txtEsfera);
    potencias->addWidget(p.txtCilindro);
    potencias->addWidget(p.txtEje);
    potencias->addWidget(p.lblEje);
  } else {
    potencias->addWidget(p.txtEje);
    potencias->addWidget(p.lblEje);
    potencias->addWidget(p.txtCilindro);
    potencias->addWidget(p.txtEsfera);
  }
  potencias->addWidget(p.txtAdicion);
  g->addWidget(new QLabel(_("Potencia"), p.grp), fila, 0);
  g->addLayout(potencias, fila++, 1, 1, 3);

  // Bound here but without choices until Preparar gives it the list of categories.
  p.cmbCategoria = CrearControl<TWzLookupComboAvancat>(p.grp, n("cmbLentilla%1_Categoria").toLatin1().constData(), ds, S("VPR_PRS_ID"));
  campo(_("Categoría"), p.cmbCategoria);
  p.txtHidratacion = control("txtLentilla%1_Hidratacion", "VPR_LENT_HIDRATACION");
  campo(_("Hidratación"), p.txtHidratacion);
  p.txtCurvaBase = control("txtLentilla%1_CurvaBase", "VPR_LENT_CURVA_BASE");
  campo(_("Radio Base"), p.txtCurvaBase);
  p.txtEspesor = control("txtLentilla%1_Espesor", "VPR_LENT_ESPESOR_CENTRAL");
  campo(_("Espesor Central"), p.txtEspesor);
  p.txtUnidades = control("txtLentilla%1_Unidades", "VPR_LENT_UNIDADES");
  campo(_("Uds."), p.txtUnidades);
  p.txtReposicionCantidad = control("txtLentilla%1_ReposicionCantidad", "VPR_LENT_REPOSICION_CANTIDAD");
  p.cmbReposicion =
      CrearControl<TWzLookupComboAvancat>(p.grp, n("cmbLentilla%1_Reposicion").toLatin1().constData(), ds, S("VPR_LENT_REPOSICION_INTERVALO"));
  campo(_("Reposición"), p.txtReposicionCantidad, p.cmbReposicion);
  p.txtDiametro = control("txtLentilla%1_Diametro", "VPR_LENT_DIAMETRO");
  campo(_("Diámetro"), p.txtDiametro);
  p.txtZonaOptica = control("txtLentilla%1_ZonaOptica", "VPR_LENT_ZONA_OPTICA");
  campo(_("Zona Opt."), p.txtZonaOptica);
  p.txtColor = control("txtLentilla%1_Color", "VPR_LENT_COLOR");
  campo(_("Color"), p.txtColor);
  p.txtDescripcion = control("txtLentilla%1_Descripcion", "VPR_DESCRIPCION");
  campo(_("Descripción"), p.txtDescripcion);
  p.txtPVP = control("txtLentilla%1_PVP", "VPR_PVP");
  campo(derecha ? _("Precio Lente Derecha") : _("Precio Lente Izquierda"), p.txtPVP);
  return p.grp;
}

// --- examinations ---------------------------------------------------------------------------------

QVariant TfrmVentas_As_LentesContactos::Opt(const QString& columna) const { return Valor(qryOptometria, columna); }

QVariant TfrmVentas_As_LentesContactos::Que(const QString& columna) const { return Valor(qryQueratometria, columna); }

// The callback replaces the examinations of the sale with the latest ones of the customer just
// chosen.
void TfrmVentas_As_LentesContactos::ElegirCliente() {
  Asistente::ElegirCliente(this, cdsVenta, qryCliente, txtClient, [this] { CargarUltimasRevisiones(); });
}

// Works in a fixed order: the examination keys go into the sale, MostrarRevisiones opens those
// examinations, and the lens lines are added after that, because a new line takes its first powers
// from the open queries.
void TfrmVentas_As_LentesContactos::CargarUltimasRevisiones() {
  const qint64 cliente = V(cdsVenta, "VTA_CLI_ID").toLongLong();
  AsignarUltimaOptometria(cdsVenta);

  // The latest keratometry, with the catalogue product of each eye's fitted lens: the visible
  // product of that supplier, brand, category and powers with most stock in this shop.
  auto producto = [](const char* o) {
    const QString p = S("Q.QUE_PRD_") + S(o) + S("_");
    // IS NOT DISTINCT FROM lets an empty power match an empty one: a fitted lens without axis
    // finds the product without axis, which a plain = would miss. Supplier and brand use =, so a
    // fitted lens lacking either finds no product. On equal stock the lowest key wins, so the
    // result is stable.
    return S("(SELECT FIRST 1 P.ID FROM PR_PRODUCTOS P LEFT JOIN \"PRD_Stock\"(P.ID, CAST(:EMP_ID AS BIGINT), NULL) S "
             "ON 1 = 1 WHERE ") +
           p + S("MAR_ID IS NOT NULL AND P.PRD_OCULTO = 0 AND P.PRD_PRV_ID = ") + p + S("PRV_ID AND P.PRD_MAR_ID = ") + p +
           S("MAR_ID AND P.PRD_PRS_ID IS NOT DISTINCT FROM ") + p + S("PRS_ID AND P.PRD_LENT_EJE IS NOT DISTINCT FROM ") + p +
           S("EJE AND P.PRD_LENT_CILINDRO IS NOT DISTINCT FROM ") + p +
           S("CILINDRO AND P.PRD_LENT_ESFERA IS NOT DISTINCT FROM ") + p +
           S("ESFERA AND P.PRD_LENT_ADICION IS NOT DISTINCT FROM ") + p +
           S("ADICION ORDER BY S.STOCK DESC NULLS LAST, P.ID) AS LENT_") + S(o) + S("_PRD_ID");
  };
  qryUltimaQueratometria->Close();
  qryUltimaQueratometria->SetCommandText(S("SELECT Q.*, ") + producto("OD") + S(", ") + producto("OI") +
                                         S(" FROM CL_QUERATOMETRIAS Q WHERE Q.ID = (SELECT U.ID FROM "
                                           "CLI_UltimaQueratometria(CAST(:CLI_ID AS BIGINT)) U)"));
  // Stock is counted for this shop; another shop's units do not affect which product is preferred.
  qryUltimaQueratometria->ParamByName(S("EMP_ID")).SetValue(IdOptica);
  qryUltimaQueratometria->ParamByName(S("CLI_ID")).SetValue(cliente);
  qryUltimaQueratometria->Open();
  const qint64 queratometria = V(qryUltimaQueratometria, "ID").toLongLong();
  // A customer without keratometry gives 0, which also replaces the key of a former customer. Null
  // and 0 compare as equal, so a sale that had none is left untouched.
  if (queratometria != V(cdsVenta, "VTA_QUE_ID").toLongLong()) Poner(cdsVenta, "VTA_QUE_ID", queratometria);
  // Has to come before the lines below: InicializarLineaLentillas reads the powers from the
  // queries opened here.
  MostrarRevisiones();

  // A fitted lens is brought in when its brand was recorded and the eye has no line yet, so a lens
  // already chosen is not replaced.
  for (bool derecha : {true, false})
    if (V(qryUltimaQueratometria, derecha ? "QUE_PRD_OD_MAR_ID" : "QUE_PRD_OI_MAR_ID").toLongLong() != 0 &&
        !HayFila(Lentillas(derecha)))
      RecibirLentillaAdaptada(derecha);

  const QVariant prescriptor = V(qryUltimaQueratometria, "QUE_OFT_ID");
  // A prescriber already set in the sale is kept over the one of the keratometry.
  if (V(cdsVenta, "VTA_OFT_ID").toLongLong() == 0 && !prescriptor.isNull()) Poner(cdsVenta, "VTA_OFT_ID", prescriptor);
}

// Fills a new line from the lens fitted in the latest keratometry. The order of the writes follows
// the field reactions, and the price list is consulted just once, at the sphere.
void TfrmVentas_As_LentesContactos::RecibirLentillaAdaptada(bool derecha) {
  TClientDataSet* l = Lentillas(derecha);
  // The insert reaction has already set order, side, VAT group and the examination's powers by the
  // time this returns; the fitted lens's values then go over them.
  l->Append();
  const QString o = derecha ? S("OD") : S("OI");
  auto k = [&](const char* columna) {
    return qryUltimaQueratometria->FieldByName(S("QUE_PRD_") + o + S("_") + S(columna))->Value();
  };
  auto poner = [&](const char* c, const QVariant& v) { l->FieldByName(S(c))->SetValue(v); };
  {
    // The brand's reactions run (model, category, brand prices); the price list is read once,
    // with the fitted powers, when the sphere is written.
    const QScopedValueRollback<bool> flag(Tarificando, true);
    // Null when the catalogue has no product with exactly these features; the line then describes
    // the lens without pointing to a product.
    poner("VPR_PRD_ID", qryUltimaQueratometria->FieldByName(S("LENT_") + o + S("_PRD_ID"))->Value());
    // Before the brand, since a change of supplier empties the brand.
    poner("VPR_PRV_ID", k("PRV_ID"));
    poner("VPR_PRS_ID", k("PRS_ID"));
    // Its reaction sets the model and then the category held in the brand's own row, over the
    // category written just above.
    poner("VPR_MAR_ID", k("MAR_ID"));
    poner("VPR_LENT_HIDRATACION", k("HIDRATACION"));
    poner("VPR_LENT_CURVA_BASE", k("CURVA_BASE"));
    poner("VPR_LENT_DIAMETRO", k("DIAMETRO"));
    poner("VPR_LENT_ZONA_OPTICA", k("ZONA_OPTICA"));
    poner("VPR_LENT_ESPESOR_CENTRAL", k("ESPESOR_CENTRAL"));
    // Axis and cylinder go after the brand, because the category it sets empties them when it is
    // not toric.
    poner("VPR_LENT_EJE", k("EJE"));
    poner("VPR_LENT_CILINDRO", k("CILINDRO"));
    // Written while the flag holds, so that an equal sphere is looked up all the same below.
    poner("VPR_LENT_ESFERA", QVariant());
  }
  // The flag is down again, so this write runs Tarificar with the axis and cylinder already in
  // place. The addition can follow later, as the list is not filtered by it.
  poner("VPR_LENT_ESFERA", k("ESFERA"));
  // The fitted lens's replacement is kept over the list's.
  poner("VPR_LENT_ADICION", k("ADICION"));
  // Tarificar may have written a quantity of 1 and the list's interval a moment ago, so these two
  // have to come after the sphere.
  poner("VPR_LENT_REPOSICION_CANTIDAD", k("REPOSICION_CANTIDAD"));
  poner("VPR_LENT_REPOSICION_INTERVALO", k("REPOSICION_TIPO"));
  // Posting computes the amounts and composes the lens's name from the values above.
  l->Post();
}

// Redraws both examination panels from the keys stored in the sale, so it has to be called again
// whenever one of those keys changes.
void TfrmVentas_As_LentesContactos::MostrarRevisiones() {
  MostrarOptometria(qryOptometria, cdsVenta, grpOptometria, lblOD_Optometria, lblOI_Optometria, true);

  qryQueratometria->Close();
  qryQueratometria->SetCommandText(S("SELECT * FROM CL_QUERATOMETRIAS WHERE ID = :ID"));
  // A sale without keratometry searches for key 0.
  qryQueratometria->ParamByName(S("ID")).SetValue(V(cdsVenta, "VTA_QUE_ID").toLongLong());
  qryQueratometria->Open();
  const QDate fQue = Que(S("QUE_FECHA")).toDate();
  grpQueratometria->setTitle(_("Ultima Queratometría - ") + (fQue.isValid() ? fQue.toString(S("dd/MMM/yyyy")) : QString()));
  auto figuras = [&](const char* o, QLineEdit* radioH, QLineEdit* radioV, QLineEdit* kMedio, QLineEdit* ast) {
    const QString p = S("QUE_") + S(o) + S("_");
    auto radio = [&](const char* c) {
      const QVariant r = Que(p + S(c));
      // A missing radius leaves the box blank instead of showing a zero that could be taken for a
      // measurement.
      return r.isNull() ? QString() : TextoNumero(VariantAMoneda(r).ToDouble());
    };
    radioH->setText(radio("RADIO_H"));
    radioV->setText(radio("RADIO_V"));
    // Mean K comes from the two radii, while the corneal astigmatism needs the power and the axis
    // of both meridians.
    kMedio->setText(Dioptrias(VentasLentillas::KMedio(Que(p + S("RADIO_H")), Que(p + S("RADIO_V")))));
    ast->setText(Dioptrias(VentasLentillas::AstigmatismoCornea(Que(p + S("POT_H")), Que(p + S("EJE_H")),
                                                               Que(p + S("POT_V")), Que(p + S("EJE_V")))));
  };
  figuras("OD", txtOD_RadioH, txtOD_RadioV, txtOD_KMedio, txtOD_AstCornea);
  figuras("OI", txtOI_RadioH, txtOI_RadioV, txtOI_KMedio, txtOI_AstCornea);
}

// --- orders ---------------------------------------------------------------------------------------

void TfrmVentas_As_LentesContactos::MostrarLentillas() {
  // The key of the order on screen. New lines are tied to it and both filters depend on it, so it
  // changes here together with them.
  IdLentillas = V(cdsLentillas, "LEN_ID").toLongLong();
  const QString id = QString::number(IdLentillas);
  // With order 57 the right eye sees just the lines of group 3 marked VPR_DERECHO = 1 and
  // VPR_LEN_ID = 57. A line without its side mark shows in neither panel.
  cdsLentillasOD->SetFilter(S("VPR_PRG_ID = 3 and VPR_DERECHO = 1 and VPR_LEN_ID = ") + id);
  cdsLentillasOI->SetFilter(S("VPR_PRG_ID = 3 and VPR_IZQUIERDO = 1 and VPR_LEN_ID = ") + id);
  for (TClientDataSet* ds : {cdsLentillasOD, cdsLentillasOI}) {
    ds->SetFiltered(true);
    ds->First();
  }
  // Repeated here although scrolling does the same, so that an eye without a line does not keep
  // the names of the order shown before.
  for (bool derecha : {true, false}) {
    MostrarNombres(derecha);
    MostrarEditsCategoria(derecha);
  }
  PintarTotal();
}

void TfrmVentas_As_LentesContactos::Venta_EnEdicio() { VentaEnEdicion(cdsVenta); }

void TfrmVentas_As_LentesContactos::InicializarLineaLentillas(TClientDataSet& ds) {
  // The powers written below would otherwise start a price lookup before a brand is chosen. The
  // guard puts back the former value, so a caller that had already raised the flag keeps it raised
  // after the insert.
  const QScopedValueRollback<bool> sinPrecio(Tarificando, true);
  auto set = [&](const char* c, const QVariant& v) { ds.FieldByName(S(c))->SetValue(v); };
  InicializarLinea(ds, cdsVenta, "VPR_LEN_ID", IdLentillas, "VPR_PVP");
  set("VPR_PRG_ID", Ventas::kGrupoLentillas);
  // The same handler serves both cursors; the dataset itself tells which eye is being filled.
  const bool derecha = Derecha(&ds);
  set(derecha ? "VPR_DERECHO" : "VPR_IZQUIERDO", 1);
  // With a keratometry in the sale its columns are preferred; otherwise the optometry's are used.
  // The returned names belong to one examination or the other, and the queratometria mark says
  // which query to read them from.
  const VentasLentillas::TColumnasPotencia c =
      VentasLentillas::ColumnasPotencia(V(cdsVenta, "VTA_QUE_ID").toLongLong() > 0, derecha);
  auto valor = [&](const QString& columna) { return c.queratometria ? Que(columna) : Opt(columna); };
  set("VPR_LENT_EJE", valor(c.eje));
  set("VPR_LENT_CILINDRO", valor(c.cilindro));
  set("VPR_LENT_ESFERA", valor(c.esfera));
  set("VPR_LENT_ADICION", valor(c.adicion));
}

void TfrmVentas_As_LentesContactos::RefrescarTotal() {
  // A line may change while there is no order row to hold the total.
  if (!HayFila(cdsLentillas)) return;
  const Money total = VentasLentillas::PrecioPedido(V(cdsLentillasOD, "VPR_PVP"), V(cdsLentillasOI, "VPR_PVP"));
  // Written only when it differs or is null, so a mere refresh does not put an untouched order
  // into edit. A null price is replaced even when the total is zero.
  if (cdsLentillas->FieldByName(S("LEN_PVP"))->IsNull() || VariantAMoneda(V(cdsLentillas, "LEN_PVP")) != total)
    Poner(cdsLentillas, "LEN_PVP", QVariant::fromValue(total));
  PintarTotal();
}

void TfrmVentas_As_LentesContactos::PintarTotal() {
  QPalette p = txtImporteTotal->palette();
  p.setColor(QPalette::Base, QColor(Qt::yellow));
  txtImporteTotal->setPalette(p);
}

void TfrmVentas_As_LentesContactos::GuardarLentillas() {
  GuardarPedido(cdsLentillas, {cdsLentillasOD, cdsLentillasOI});
}

void TfrmVentas_As_LentesContactos::NuevasLentillas() {
  if (!Confirmar(_("¿ Desea añadir otras Lentillas a la Venta ?"))) return;
  // Posted before the new row is appended, while the filters still show the lines of the order
  // being left.
  GuardarLentillas();
  cdsLentillas->Append();
  cdsLentillas->Post();
  // Moves IdLentillas and the filters to the new order, so both panels start empty.
  MostrarLentillas();
}

// The navigation buttons pass 0 for first, 1 for previous, 2 for next and 3 for last.
void TfrmVentas_As_LentesContactos::MoverLentillas(int como) {
  // Pending edits belong to the order on screen, so they are posted before the order cursor leaves
  // it.
  GuardarLentillas();
  if (!Mover(cdsLentillas, como)) return;
  // At either end of the list the cursor may stay where it was, and then nothing needs redrawing.
  if (V(cdsLentillas, "LEN_ID").toLongLong() != IdLentillas) MostrarLentillas();
}

// --- finishing ------------------------------------------------------------------------------------

std::vector<qint64> TfrmVentas_As_LentesContactos::ProveedoresPedido() const {
  std::vector<qint64> r;
  // With the sale's data closed there is no supplier to offer.
  if (!cdsLentillas->Active() || !cdsTodasLineas_->Active()) return r;
  const int clave = cdsLentillas->FieldByName(S("LEN_ID"))->Index();
  TClientDataSet* l = cdsTodasLineas_;
  const int len = l->FieldByName(S("VPR_LEN_ID"))->Index(), grupo = l->FieldByName(S("VPR_PRG_ID"))->Index(),
            prv = l->FieldByName(S("VPR_PRV_ID"))->Index(), der = l->FieldByName(S("VPR_DERECHO"))->Index(),
            izq = l->FieldByName(S("VPR_IZQUIERDO"))->Index();
  // Goes from the last order to the first and, within one, from the right eye to the left. Rows
  // are read by index, which moves no cursor and leaves the screen alone. With suppliers 10 and 20
  // in the first order and 10 in both eyes of the second, the result is 10, 10, 10, 20: repeats
  // are left for PedirDesdeAsistente to skip.
  for (int o = cdsLentillas->RecordCount() - 1; o >= 0; --o) {
    const qint64 id = cdsLentillas->ValueAt(o, clave).toLongLong();
    for (int lado : {der, izq})
      for (int i = 0; i < l->RecordCount(); ++i)
        if (l->ValueAt(i, len).toLongLong() == id && l->ValueAt(i, grupo).toInt() == Ventas::kGrupoLentillas &&
            l->ValueAt(i, lado).toInt() == 1 && l->ValueAt(i, prv).toLongLong() != 0) {
          r.push_back(l->ValueAt(i, prv).toLongLong());
          // One line per eye is enough; the search goes on with the other side.
          break;
        }
  }
  return r;
}

void TfrmVentas_As_LentesContactos::PedirDesdeAsistente(qint64 proveedor) {
  // The supplier enters the set before the question is put, so one that appears in several lines
  // is asked about once, and a No is not followed by the same question again.
  if (proveedor == 0 || !ProveedoresPreguntados.insert(proveedor).second) return;
  // Without the purchase order there is nothing to offer.
  if (!Venta || !Servicios().Compras.PedirProductosVenta) return;
  qryPedir_DesdeAsistente->Close();
  qryPedir_DesdeAsistente->SetCommandText(
      S("SELECT PRV_NOMBRE_COMERCIAL, PRV_PEDIR_DESDE_ASISTENTE FROM PR_PROVEEDORES WHERE ID = :ID"));
  qryPedir_DesdeAsistente->ParamByName(S("ID")).SetValue(proveedor);
  qryPedir_DesdeAsistente->Open();
  // Each supplier's row decides whether the offer is made: anything but 1 in this column, or a
  // supplier not found, ends here without a question.
  const bool pedir = V(qryPedir_DesdeAsistente, "PRV_PEDIR_DESDE_ASISTENTE").toInt() == 1;
  const QString nombre = V(qryPedir_DesdeAsistente, "PRV_NOMBRE_COMERCIAL").toString();
  qryPedir_DesdeAsistente->Close();
  if (!pedir) return;
  if (!Confirmar(_("¿ Desea enviar un pedido electrónico automáticamente a ") + nombre + S(" ?"))) return;
  // The order reads the sale's lines from the database: the sale is written first, and a save
  // it refuses orders nothing.
  if (cdsVenta->Editing() || Venta->HayCambios()) {
    // The two columns mark the document as a sale and no longer as a quote. They are written only
    // when different, and before the save, so that the stored document already has them.
    if (V(cdsVenta, "VTA_VENTA").toInt() != 1) Poner(cdsVenta, "VTA_VENTA", 1);
    if (V(cdsVenta, "VTA_PRESUPUESTO").toInt() != 0) Poner(cdsVenta, "VTA_PRESUPUESTO", 0);
    // The sale is tested again after the save, since its window may be gone by then. Changes still
    // pending mean that the database does not yet hold the lines to be ordered.
    if (!Venta->Guardar(false) || !Venta || Venta->HayCambios()) return;
  }
  // The filled order stays open, unsaved, for the optician to check and send; it belongs to no
  // window that closes before it.
  Servicios().Compras.PedirProductosVenta(nullptr, V(cdsVenta, "ID").toLongLong(), proveedor, Ventas::kGrupoLentillas, {});
}

// Common end of the assistant. The concept is taken to the sale only after changes were saved, and
// the orders are offered while the datasets are still open, because the suppliers are read from
// them.
void TfrmVentas_As_LentesContactos::Terminar(bool volverAVenta, bool ofrecerPedidos) {
  if (volverAVenta)
    DevolverAVenta(Venta, HayFila(cdsLentillas) ? std::optional(VentasLentillas::Concepto(
                                                       HayFila(cdsLentillasOD), V(cdsLentillasOD, "VPR_MODELO").toString(),
                                                       HayFila(cdsLentillasOI), V(cdsLentillasOI, "VPR_MODELO").toString()))
                                                 : std::nullopt);
  if (ofrecerPedidos)
    for (qint64 p : ProveedoresPedido()) PedirDesdeAsistente(p);
  MostrarVenta(Venta);
  // Set before closing, so that a Guardar reached through the close returns true at once instead
  // of asking again or offering the orders twice.
  terminado_ = true;
  CerrarConfirmando(false, false);
}

// Returns false only when the user chooses to go on working; on the other paths the assistant has
// finished and closes.
bool TfrmVentas_As_LentesContactos::Guardar(bool preguntar) {
  if (terminado_) return true;
  // The question depends on whether one of the three cursors is in edit. A line posted earlier
  // does not count here as a change.
  switch (Cierre(cdsLentillasOD->Editing() || cdsLentillasOI->Editing() || cdsLentillas->Editing(), preguntar)) {
    case TCierre::SinCambios:
      // Nothing typed: the lenses' suppliers are offered their electronic orders all the same.
      GuardarLentillas();
      Terminar(false, true);
      return true;
    case TCierre::Seguir: return false;
    case TCierre::Descartar:
      // Puts back the rows and the four sale columns from the photograph taken on opening, so
      // orders added meanwhile go as well. No electronic order is offered for lenses that were
      // given up.
      Descartar({cdsLentillasOD, cdsLentillasOI, cdsLentillas}, foto_, Venta);
      Terminar(false, false);
      return true;
    case TCierre::Guardar: break;
  }
  GuardarLentillas();
  // Posting may leave the cursor on another order. Terminar needs the one on screen, as the
  // concept is made from the lenses its panels show.
  if (cdsLentillas->Active() && !cdsLentillas->IsEmpty() && V(cdsLentillas, "LEN_ID").toLongLong() != IdLentillas)
    cdsLentillas->Locate(S("LEN_ID"), IdLentillas);
  Terminar(true, true);
  return true;
}

// Closing is a save that asks first, so the form stays open when that returns false.
bool TfrmVentas_As_LentesContactos::Cerrar() { return Guardar(true); }

// --- the lens line's rules ------------------------------------------------------------------------

void TfrmVentas_As_LentesContactos::CambioCategoria(TField& f, bool derecha) {
  // The reaction works on the line the field belongs to, which is already in edit because one of
  // its fields has just changed.
  TClientDataSet& l = *f.DataSet();
  TClientDataSet* c = FilaLista("cdsProductosSubgrupos", f.Value());
  if (!c) {
    // No category: the group's rates and every power edit.
    if (const auto i = Ventas::IvaLinea(IvaPorTipoCliente, {.grupo = Ventas::IvaGrupo(Ventas::kGrupoLentillas)}))
      Ventas::AsignarIva(l, *i);
    MostrarEditsCategoria(derecha);
    return;
  }
  const bool torica = c->FieldByName(S("PRS_LENT_TORICA"))->AsInteger() == 1;
  const bool multifocal = c->FieldByName(S("PRS_LENT_MULTIFOCAL"))->AsInteger() == 1;
  // The subgroup's rate replaces the one the group had set; when no rate is found the line keeps
  // what it had.
  if (const auto i = Ventas::IvaLinea(IvaPorTipoCliente, {.subgrupo = Ventas::IvaSubgrupo(f.Value())}))
    Ventas::AsignarIva(l, *i);
  // A lens that is not toric has no axis or cylinder, so values brought from an examination are
  // emptied. If they stayed, their boxes would be hidden while Tarificar still compared them with
  // the list.
  if (!torica) {
    for (const char* col : {"VPR_LENT_EJE", "VPR_LENT_CILINDRO"})
      if (!l.FieldByName(S(col))->IsNull()) l.FieldByName(S(col))->SetValue(QVariant());
  }
  // The addition belongs to multifocal lenses and goes in the same way.
  if (!multifocal && !l.FieldByName(S("VPR_LENT_ADICION"))->IsNull()) l.FieldByName(S("VPR_LENT_ADICION"))->SetValue(QVariant());
  MostrarEditsCategoria(derecha);
}

// Shows or hides boxes and changes no value; emptying the powers that do not apply is the work of
// CambioCategoria. It can therefore run on a mere scroll without putting the line into edit.
void TfrmVentas_As_LentesContactos::MostrarEditsCategoria(bool derecha) {
  TPanelLentilla& p = Panel(derecha);
  // Without a category nothing is known about the lens, so all the power boxes are shown.
  bool torica = true, multifocal = true;
  if (TClientDataSet* c = FilaLista("cdsProductosSubgrupos", V(Lentillas(derecha), "VPR_PRS_ID"))) {
    torica = c->FieldByName(S("PRS_LENT_TORICA"))->AsInteger() == 1;
    multifocal = c->FieldByName(S("PRS_LENT_MULTIFOCAL"))->AsInteger() == 1;
  }
  p.txtEje->setVisible(torica);
  p.lblEje->setVisible(torica);
  p.txtCilindro->setVisible(torica);
  p.txtAdicion->setVisible(multifocal);
}

void TfrmVentas_As_LentesContactos::MostrarNombres(bool derecha) {
  TPanelLentilla& p = Panel(derecha);
  TClientDataSet* l = Lentillas(derecha);
  TClientDataSet* prv = FilaLista("cdsProveedores", V(l, "VPR_PRV_ID"));
  // A key missing from the list gives an empty name, which also clears the name of the line shown
  // before.
  p.txtProveedor->setText(prv ? prv->FieldByName(S("PRV_NOMBRE_COMERCIAL"))->AsString() : QString());
  TClientDataSet* mar = FilaLista("cdsMarcas", V(l, "VPR_MAR_ID"));
  p.txtNombreMarca->setText(mar ? mar->FieldByName(S("MAR_MARCA"))->AsString() : QString());
}

void TfrmVentas_As_LentesContactos::CambioMarca(TField& f) {
  TClientDataSet& l = *f.DataSet();
  TClientDataSet* marca = f.IsNull() ? nullptr : FilaLista("cdsMarcas", f.Value());
  // The brand's name serves as the model until Tarificar finds a product in the maker's list and
  // writes its name. Clearing the brand clears the model too.
  l.FieldByName(S("VPR_MODELO"))->SetValue(marca ? marca->FieldByName(S("MAR_MARCA"))->Value() : QVariant());
  if (marca) {
    const QVariant categoria = marca->FieldByName(S("MAR_PRS_ID"))->Value();
    // Runs CambioCategoria at once, which sets the VAT. That is why it precedes the brand prices
    // below, which are worked out with the line's VAT.
    l.FieldByName(S("VPR_PRS_ID"))->SetValue(categoria);
  }
  if (dmProductos_Rutinas && !f.IsNull() && f.AsLargeInt() != 0) {
    Money pvc, pvp;
    int margen = 0;
    std::optional<Money> iva;
    // A missing rate is passed on as no value, which is not the same as a rate of 0.
    if (!l.FieldByName(S("VPR_IVA"))->IsNull()) iva = l.FieldByName(S("VPR_IVA"))->AsMoney();
    if (dmProductos_Rutinas->AplicarPreusMarca(f.AsLargeInt(), iva, pvc, pvp, margen)) {
      // The two prices are treated differently: a zero cost empties VPR_PVO, while a zero sale
      // price leaves the VPR_PVP already in the line.
      if (!pvc.IsZero()) l.FieldByName(S("VPR_PVO"))->SetAsMoney(pvc);
      else l.FieldByName(S("VPR_PVO"))->SetValue(QVariant());
      if (!pvp.IsZero()) l.FieldByName(S("VPR_PVP"))->SetAsMoney(pvp);
    }
  }
  // Tarificar uses the field just to reach its line, so the brand serves as well as the sphere.
  // Prices from the maker's list go over the brand's prices set above.
  Tarificar(f);
}

// Looks for the line's brand and powers in the maker's list and copies the product found into the
// line. It leaves the line as it is when the brand or the sphere is missing, when the user cancels
// the choice, or when the list has no match and the supplier is not one expected to have a full
// list.
void TfrmVentas_As_LentesContactos::Tarificar(TField& campo) {
  // Held back while code fills a line, so that half-written powers are not looked up and a choice
  // window does not open in the middle.
  if (Tarificando) return;
  TClientDataSet& l = *campo.DataSet();
  auto v = [&](const char* c) { return l.FieldByName(S(c))->Value(); };
  const QVariant marca = v("VPR_MAR_ID");
  // A sphere of 0 is a real power and goes on to the lookup; only a null one stops it. The brand
  // is different: 0 means none.
  if (marca.isNull() || marca.toLongLong() == 0 || v("VPR_LENT_ESFERA").isNull()) return;
  TClientDataSet* filaMarca = FilaLista("cdsMarcas", marca);
  const Money pvcFijo = filaMarca ? VariantAMoneda(filaMarca->FieldByName(S("MAR_PVC_FIJO"))->Value()) : Money();
  const Money pvpFijo = filaMarca ? VariantAMoneda(filaMarca->FieldByName(S("MAR_PVP_FIJO"))->Value()) : Money();
  const QVariant nombreMarca = filaMarca ? filaMarca->FieldByName(S("MAR_MARCA"))->Value() : QVariant();

  cdsTarifa->Close();
  // The former filter still holds the powers of the previous lookup, so it is removed before the
  // new rows are loaded.
  cdsTarifa->SetFiltered(false);
  cdsTarifa->OnFilterRecord = nullptr;
  cdsTarifa->SetCommandText(
      S("SELECT L.LEN_ID, L.LEN_NOMBRE, L.LEN_REF_FABRICANTE, L.LEN_CODIGO_BARRAS, L.LEN_FAMILIA, L.LEN_UNIDADES, "
        "L.LEN_COLOR, L.LEN_INT_ID, I.INT_INTERVALO, L.LEN_CURVA_BASE, L.LEN_ZONA_OPTICA, L.LEN_DIAMETRO, L.LEN_ESPESOR, "
        "L.LEN_HIDRATACION, L.LEN_DESHECHABLE, L.LEN_PVP, L.LEN_EJE, L.LEN_CILINDRO, L.LEN_ESFERA "
        "FROM PR_LENT_PRODUCTOS L LEFT JOIN AX_INTERVALOS I ON I.INT_ID = L.LEN_INT_ID "
        "WHERE L.LEN_PRV_ID = :PRV_ID AND L.LEN_MAR_ID = :MAR_ID ORDER BY L.LEN_NOMBRE, L.LEN_ID"));
  // A line without supplier searches with 0.
  cdsTarifa->ParamByName(S("PRV_ID")).SetValue(v("VPR_PRV_ID").toLongLong());
  cdsTarifa->ParamByName(S("MAR_ID")).SetValue(marca.toLongLong());
  cdsTarifa->Open();
  static const std::pair<const char*, const char*> kEtiquetas[] = {
      {"LEN_NOMBRE", "Modelo"},       {"LEN_UNIDADES", "Unidades"},   {"LEN_COLOR", "Color"},
      {"INT_INTERVALO", "Reposición"}, {"LEN_CURVA_BASE", "Curva Base"}, {"LEN_ZONA_OPTICA", "Zona Óptica"},
      {"LEN_DIAMETRO", "Diámetro"},   {"LEN_ESPESOR", "Espesor Central"}, {"LEN_HIDRATACION", "Hidratación"},
      {"LEN_PVP", "P.V.P."}};
  // The choice window would show each visible column, so they are all hidden first and the ten
  // listed above are then shown with a translated heading.
  for (int c = 0; c < cdsTarifa->FieldCount(); ++c) cdsTarifa->Fields(c)->SetVisible(false);
  for (const auto& [col, etiqueta] : kEtiquetas) {
    TField* f = cdsTarifa->FieldByName(S(col));
    f->SetVisible(true);
    f->SetDisplayLabel(_(etiqueta));
  }
  cdsTarifa->FieldByName(S("LEN_PVP"))->SetDisplayFormat(S(",0.00"));
  // The addition, base curve and diameter of the list are not asked here: any value fits.
  const VentasLentillas::TPotenciasTarifa linea{v("VPR_LENT_EJE"), v("VPR_LENT_CILINDRO"), v("VPR_LENT_ESFERA")};
  // The powers are captured by value because the filter stays assigned to the dataset after this
  // method has returned.
  cdsTarifa->OnFilterRecord = [linea](TClientDataSet& t) {
    return VentasLentillas::CoincideTarifa(
        linea, {t.FieldByName(S("LEN_EJE"))->Value(), t.FieldByName(S("LEN_CILINDRO"))->Value(),
                t.FieldByName(S("LEN_ESFERA"))->Value()});
  };
  cdsTarifa->SetFiltered(true);
  cdsTarifa->First();

  bool tomada = false;
  // The count is taken with the filter on: one fitting product is used without asking, several
  // open the choice window.
  if (cdsTarifa->RecordCount() == 1) {
    tomada = true;
  } else if (cdsTarifa->RecordCount() > 1) {
    TWzBuscarFitxa b(this);
    b.Titol = _("Seleccione Producto");
    b.Dades = cdsTarifa;
    b.CampID = S("LEN_ID");
    QVariant elegida;
    b.BuscarModal(elegida);
    // Cancelling leaves the value null. Otherwise the cursor is moved to the chosen row, because
    // the copy below reads the current one.
    tomada = !elegida.isNull() && cdsTarifa->Locate(S("LEN_ID"), elegida);
  } else {
    const qint64 prv = v("VPR_PRV_ID").toLongLong();
    // For other suppliers an empty result is normal and passes in silence. Here it is announced,
    // and the model goes back to the brand's name in place of that of an earlier product.
    if (std::find(std::begin(kProveedoresConTarifa), std::end(kProveedoresConTarifa), prv) != std::end(kProveedoresConTarifa)) {
      MostrarAviso(_("Producto no encontrado en la Tarifa del Fabricante"));
      if (!l.Editing()) l.Edit();
      l.FieldByName(S("VPR_MODELO"))->SetValue(nombreMarca);
    }
  }
  if (!tomada) {
    cdsTarifa->Close();
    return;
  }
  // From here on the line is filled by code, and no write below may start another lookup.
  const QScopedValueRollback<bool> flag(Tarificando, true);
  // The lookup may have been called on a posted line, whose fields cannot be written until it is
  // in edit.
  if (!l.Editing()) l.Edit();
  auto t = [&](const char* c) { return cdsTarifa->FieldByName(S(c))->Value(); };
  auto poner = [&](const char* c, const QVariant& valor) { l.FieldByName(S(c))->SetValue(valor); };
  poner("VPR_MODELO", t("LEN_NOMBRE"));
  // The makers' order files read the bar code and the maker's reference from these columns.
  poner("VPR_REF_FABRICANTE", t("LEN_CODIGO_BARRAS"));
  poner("VPR_LENT_REFERENCIA", t("LEN_REF_FABRICANTE"));
  poner("VPR_LENT_FAMILIA", t("LEN_FAMILIA"));
  poner("VPR_LENT_UNIDADES", t("LEN_UNIDADES"));
  poner("VPR_LENT_COLOR", t("LEN_COLOR"));
  poner("VPR_LENT_REPOSICION_INTERVALO", t("LEN_INT_ID"));
  // An interval in the list means one of it: with a monthly interval, 1 month. Without one, the
  // quantity in the line is left alone.
  if (!t("LEN_INT_ID").isNull()) poner("VPR_LENT_REPOSICION_CANTIDAD", 1);
  poner("VPR_LENT_CURVA_BASE", t("LEN_CURVA_BASE"));
  poner("VPR_LENT_ZONA_OPTICA", t("LEN_ZONA_OPTICA"));
  poner("VPR_LENT_DIAMETRO", t("LEN_DIAMETRO"));
  poner("VPR_LENT_ESPESOR_CENTRAL", t("LEN_ESPESOR"));
  poner("VPR_LENT_HIDRATACION", t("LEN_HIDRATACION"));
  poner("VPR_LENT_DESHECHABLE", t("LEN_DESHECHABLE").isNull() ? QVariant(0) : t("LEN_DESHECHABLE"));
  // The helper weighs the brand's fixed cost and price against the list price, and needs the
  // sale's invoicing type and the category for the VAT. It is called after the category is
  // settled, since the subgroup decides the rate.
  const VentasLentillas::TPrecioLentilla precio = VentasLentillas::PrecioLentilla(
      pvcFijo, pvpFijo, t("LEN_PVP"), IvaPorTipoCliente, Ventas::IvaTipoFacturacion(V(cdsVenta, "VTA_FAC_FTP_ID")),
      Ventas::IvaSubgrupo(v("VPR_PRS_ID")));
  // Absent when the calculation yields no rate of its own; the line then keeps the VAT of its
  // category.
  if (precio.iva) Ventas::AsignarIva(l, *precio.iva);
  // The price's own reaction refreshes the order's total, so no call is needed here.
  l.FieldByName(S("VPR_PVP"))->SetAsMoney(precio.pvp);
  cdsTarifa->Close();
}

// Runs just before the post, with the line still in edit, so its fields can be written directly.
// The amounts use VPR_UNIDADES, the units sold, and not VPR_LENT_UNIDADES, which Tarificar copies
// from the maker's list.
void TfrmVentas_As_LentesContactos::CalcularLinea(TClientDataSet& l) {
  auto v = [&](const char* c) { return l.FieldByName(S(c))->Value(); };
  const Ventas::TImportesLinea i = Ventas::CalcularLinea(v("VPR_UNIDADES").toInt(), VariantAMoneda(v("VPR_PVP")),
                                                         VariantAMoneda(v("VPR_DTO")), VariantAMoneda(v("VPR_IVA")));
  l.FieldByName(S("VPR_IMPORTE_TOTAL"))->SetAsMoney(i.total);
  l.FieldByName(S("VPR_IMPORTE_BASE"))->SetAsMoney(i.base);
  // The names need the product routines; without them the amounts are still computed and the names
  // stay as they were.
  if (!dmProductos_Rutinas) return;
  l.FieldByName(S("VPR_NOMBRE"))
      ->SetValue(dmProductos_Rutinas->ComposarNomLentilla(v("VPR_PRV_ID"), v("VPR_MODELO"), v("VPR_DERECHO"),
                                                          v("VPR_IZQUIERDO"), v("VPR_LENT_CURVA_BASE"),
                                                          v("VPR_LENT_DIAMETRO"), v("VPR_LENT_EJE"),
                                                          v("VPR_LENT_CILINDRO"), v("VPR_LENT_ESFERA"),
                                                          v("VPR_LENT_ADICION")));
  // The generic name is made from the category where the other uses supplier and model, and it
  // carries no side. Both include the powers, so they have to be composed again after a power
  // changes.
  l.FieldByName(S("VPR_NOMBRE_GENERICO"))
      ->SetValue(dmProductos_Rutinas->ComposarDescripcioLentilla(v("VPR_PRS_ID"), v("VPR_LENT_CURVA_BASE"),
                                                                 v("VPR_LENT_DIAMETRO"), v("VPR_LENT_EJE"),
                                                                 v("VPR_LENT_CILINDRO"), v("VPR_LENT_ESFERA"),
                                                                 v("VPR_LENT_ADICION")));
}

// --- choosing a lens ------------------------------------------------------------------------------

void TfrmVentas_As_LentesContactos::EliminarLinea(TClientDataSet* lineas) {
  if (!HayFila(lineas)) return;
  // Cancelling a line that was being inserted already removes it, which is why the dataset is
  // tested for emptiness again before deleting.
  if (lineas->Editing()) lineas->Cancel();
  if (!lineas->IsEmpty()) lineas->Delete();
}

namespace {
QString PreguntaEliminar(bool derecha) {
  return derecha ? _("¿ Desea eliminar la Lente de Contacto Derecha actual ?")
                 : _("¿ Desea eliminar la Lente de Contacto Izquierda actual ?");
}
}  // namespace

void TfrmVentas_As_LentesContactos::AnadirLentillaExistente(bool derecha) {
  TClientDataSet* l = Lentillas(derecha);
  // An eye has one line, so the present lens has to go before another comes in. A No leaves
  // everything as it was; after a Yes the line is already gone when the product window opens.
  if (HayFila(l)) {
    if (!Confirmar(PreguntaEliminar(derecha))) return;
    EliminarLinea(l);
    // The total drops the removed lens now, whatever happens next in the product window.
    RefrescarTotal();
  }
  TFiltroElegirProducto filtro;
  filtro.grupo = Ventas::kGrupoLentillas;
  ElegirProducto(this, filtro,
                 [this, derecha](qint64 id) { derecha ? LentillaODSeleccionada(id) : LentillaOISeleccionada(id); });
}

void TfrmVentas_As_LentesContactos::AnadirLentillaCodigoBarras(bool derecha) {
  if (!dmProductos_Rutinas) return;
  TClientDataSet* l = Lentillas(derecha);
  if (HayFila(l)) {
    if (!Confirmar(PreguntaEliminar(derecha))) return;
    EliminarLinea(l);
    RefrescarTotal();
  }
  qint64 producto = 0;
  int unidades = 1;
  // Both tests are needed: the reading has to succeed and to name a product. The units default to
  // 1 and may be changed by the reading.
  if (dmProductos_Rutinas->LlegirProducteCodiBarres(0, Ventas::kGrupoLentillas, 0, 0, 0, producto, unidades) && producto != 0)
    derecha ? LentillaODSeleccionada(producto, unidades) : LentillaOISeleccionada(producto, unidades);
}

// Adds a catalogue product to the sale as the lens of one eye of the order on screen; false when
// no line was created.
bool TfrmVentas_As_LentesContactos::AnadirLinea(qint64 idProducto, int unidades, bool derecha) {
  TClientDataSet* l = PasarLinea(Venta, idProducto, unidades, "VPR_LEN_ID", IdLentillas);
  if (!l) return false;
  // The line comes back still open. Both eye filters require a side mark, so without this value
  // the lens would be in the sale but in neither panel.
  l->FieldByName(S(derecha ? "VPR_DERECHO" : "VPR_IZQUIERDO"))->SetValue(1);
  l->Post();
  // The line was added through the sale's own dataset, so the two eye cursors have to be placed
  // again to stand on it.
  for (TClientDataSet* ds : {cdsLentillasOD, cdsLentillasOI}) ds->First();
  RefrescarTotal();
  return true;
}

void TfrmVentas_As_LentesContactos::LentillaODSeleccionada(qint64 idProducto, int unidades) {
  AnadirLinea(idProducto, unidades, true);
  // Refreshed even when no line was added, as an earlier lens may have been removed just before.
  MostrarNombres(true);
  MostrarEditsCategoria(true);
}

void TfrmVentas_As_LentesContactos::LentillaOISeleccionada(qint64 idProducto, int unidades) {
  AnadirLinea(idProducto, unidades, false);
  MostrarNombres(false);
  MostrarEditsCategoria(false);
}

// Looks in this shop's stock for the same supplier and brand as one eye's lens, but with the
// sphere that suits the other eye, and puts the product found in that other eye.
void TfrmVentas_As_LentesContactos::BuscarMismaLentillaEnStock(bool deDerechaAIzquierda) {
  TClientDataSet* origen = Lentillas(deDerechaAIzquierda);
  if (!HayFila(origen)) return;
  const bool destinoDerecha = !deDerechaAIzquierda;
  // The sphere of the lens fitted to the other eye in the sale's keratometry.
  const QVariant esfera = Que(destinoDerecha ? S("QUE_PRD_OD_ESFERA") : S("QUE_PRD_OI_ESFERA"));
  cdsLentilla_EnStock->Close();
  // Although the stock is joined with LEFT JOIN, asking for S.STOCK > 0 leaves out products
  // without a stock row. The axis, cylinder and addition take no part in the search.
  cdsLentilla_EnStock->SetCommandText(
      S("SELECT P.ID, P.PRD_NOMBRE, P.PRD_LENT_DIAMETRO, P.PRD_LENT_CURVA_BASE, P.PRD_LENT_ESFERA, S.STOCK, P.PRD_PVP "
        "FROM PR_PRODUCTOS P LEFT JOIN \"PRD_Stock\"(P.ID, CAST(:EMP_ID AS BIGINT), NULL) S ON 1 = 1 "
        "WHERE P.PRD_OCULTO = 0 AND P.PRD_PRG_ID = 3 AND P.PRD_PRV_ID = :PRV_ID AND P.PRD_MAR_ID = :MAR_ID "
        "AND P.PRD_LENT_ESFERA BETWEEN :DESDE AND :HASTA AND S.STOCK > 0 "
        "ORDER BY P.PRD_LENT_DIAMETRO, P.PRD_LENT_CURVA_BASE, P.PRD_LENT_ESFERA"));
  cdsLentilla_EnStock->ParamByName(S("EMP_ID")).SetValue(IdOptica);
  cdsLentilla_EnStock->ParamByName(S("PRV_ID")).SetValue(V(origen, "VPR_PRV_ID").toLongLong());
  cdsLentilla_EnStock->ParamByName(S("MAR_ID")).SetValue(V(origen, "VPR_MAR_ID").toLongLong());
  // Without a fitted sphere nothing is between the bounds.
  const Money e = VariantAMoneda(esfera), margen = Money::FromString(S("0.75"));
  // A fitted sphere of -2.00 searches from -2.75 to -1.25, both included.
  cdsLentilla_EnStock->ParamByName(S("DESDE")).SetValue(esfera.isNull() ? QVariant(1.0) : QVariant((e - margen).ToDouble()));
  cdsLentilla_EnStock->ParamByName(S("HASTA")).SetValue(esfera.isNull() ? QVariant(0.0) : QVariant((e + margen).ToDouble()));
  cdsLentilla_EnStock->Open();
  static const std::pair<const char*, const char*> kEtiquetas[] = {
      {"PRD_NOMBRE", "Producto"}, {"PRD_LENT_DIAMETRO", "Diámetro"}, {"PRD_LENT_CURVA_BASE", "Radio"},
      {"PRD_LENT_ESFERA", "Esfera"}, {"STOCK", "Stock"}, {"PRD_PVP", "PVP"}};
  for (const auto& [col, etiqueta] : kEtiquetas) cdsLentilla_EnStock->FieldByName(S(col))->SetDisplayLabel(_(etiqueta));

  QVariant producto;
  if (cdsLentilla_EnStock->IsEmpty()) {
    // The product stays null after this warning, and the test below ends the method.
    MostrarAviso(_("No existe este Producto en Stock"));
  } else if (cdsLentilla_EnStock->RecordCount() == 1) {
    producto = V(cdsLentilla_EnStock, "ID");
  } else {
    TWzBuscarFitxa b(this);
    b.Titol = _("Seleccione Producto");
    b.Dades = cdsLentilla_EnStock;
    b.BuscarModal(producto);
  }
  // Also null when the choice was cancelled. The target's lens has not been touched yet, so
  // leaving here changes nothing.
  if (producto.isNull()) return;
  // One line per eye: the target's present lens goes only when the optician says so.
  TClientDataSet* destino = Lentillas(destinoDerecha);
  if (HayFila(destino)) {
    if (!Confirmar(PreguntaEliminar(destinoDerecha))) return;
    EliminarLinea(destino);
  }
  // Adding the line refreshes the total, which covers the removal above as well.
  destinoDerecha ? LentillaODSeleccionada(producto.toLongLong()) : LentillaOISeleccionada(producto.toLongLong());
}

// Repeats one eye's lens in the other, keeping the powers of the eye that receives it. The new
// line is left in edit here, so it can still be adjusted before it is posted.
void TfrmVentas_As_LentesContactos::CopiarLentilla(bool deDerechaAIzquierda) {
  TClientDataSet* origen = Lentillas(deDerechaAIzquierda);
  TClientDataSet* destino = Lentillas(!deDerechaAIzquierda);
  if (!HayFila(origen)) return;
  // Both cursors work on the same lines, so what was being typed in the source is stored before
  // another line is inserted.
  if (origen->Editing()) origen->Post();
  if (HayFila(destino)) {
    if (!Confirmar(deDerechaAIzquierda ? _("¿ Desea sustituir la Lente de Contacto Izquierda actual, por la Derecha ?")
                                       : _("¿ Desea sustituir la Lente de Contacto Derecha actual, por la Izquierda ?")))
      return;
    EliminarLinea(destino);
  }
  {
    TRelojEspera reloj;
    // Held up during the copy: the brand's reaction would otherwise consult the list while the
    // remaining columns are still to be written.
    const QScopedValueRollback<bool> flag(Tarificando, true);
    // The insert reaction gives the line its side and the powers of its own eye from the
    // examination. That is why the powers are not in the list of copied columns.
    destino->Append();
    // The powers stay the target eye's own.
    for (const char* c : {"VPR_MODELO", "VPR_PRG_ID", "VPR_PRV_ID", "VPR_MAR_ID", "VPR_PRS_ID", "VPR_REF_FABRICANTE",
                          "VPR_LENT_REPOSICION_CANTIDAD", "VPR_LENT_REPOSICION_INTERVALO", "VPR_LENT_UNIDADES",
                          "VPR_LENT_CURVA_BASE", "VPR_LENT_ESPESOR_CENTRAL", "VPR_LENT_DIAMETRO", "VPR_LENT_HIDRATACION",
                          "VPR_LENT_ZONA_OPTICA", "VPR_LENT_COLOR", "VPR_LENT_REFERENCIA", "VPR_LENT_FAMILIA",
                          "VPR_DESCRIPCION"})
      destino->FieldByName(S(c))->SetValue(origen->FieldByName(S(c))->Value());
  }
  // With the flag down, the list is read once for the target's own sphere. The price is not copied
  // from the source because it can change with the powers.
  Tarificar(*destino->FieldByName(S("VPR_LENT_ESFERA")));
  RefrescarTotal();
  MostrarNombres(!deDerechaAIzquierda);
}

void TfrmVentas_As_LentesContactos::ExcluirLentilla(bool derecha) {
  if (!HayFila(Lentillas(derecha))) return;
  if (!Confirmar(_("¿ Está seguro que desea eliminar esta Lente de Contacto ?"))) return;
  EliminarLinea(Lentillas(derecha));
  // With the line gone, the order's price is worked out again from the remaining eye.
  RefrescarTotal();
  MostrarNombres(derecha);
  MostrarEditsCategoria(derecha);
}

void TfrmVentas_As_LentesContactos::BuscarProveedor(bool derecha) {
  if (!cdsProveedores->Active()) return;
  // Writing another supplier runs its reaction, which empties the brand, so the supplier should be
  // searched before the brand.
  ElegirDeLista(this, _("Buscar Proveedor"), cdsProveedores, Lentillas(derecha), "VPR_PRV_ID");
}

void TfrmVentas_As_LentesContactos::BuscarMarca(bool derecha) {
  if (!cdsMarcas->Active()) return;
  TClientDataSet* l = Lentillas(derecha);
  // Built again at each search, because the filter depends on the line, which may have changed
  // since the last one.
  cdsMarcas->SetFilter(FiltroMarcas(l, Ventas::kGrupoLentillas));
  cdsMarcas->SetFiltered(true);
  // The chosen brand goes into the line like a typed one and runs the whole chain: model,
  // category, VAT, brand prices and the maker's list.
  ElegirDeLista(this, _("Buscar Marca"), cdsMarcas, l, "VPR_MAR_ID");
}
