/*
 * Shows and edits one proforma invoice to a corporate client, with its lines, tax breakdown and
 * due dates as details of the invoice row. Lines are typed in the line editor or copied from
 * delivery notes by AnadirAlbaran; either way CalcularTotales follows, and when Reglas reports a
 * change it leads on to CalcularVencimientos, which a new payment term calls directly. The flags
 * cargando_ and calculando_ keep field handlers from setting off that chain while a new row is
 * filled or totals are being worked. Edits stay in the datasets until the card is saved, but
 * deleting a saved invoice runs a stored procedure in its own transaction.
 */
#include "customers/CC_Factura.h"

#include <QDate>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "customers/Clientes_V_Comun.h"
#include "dataset/Field.h"
#include "dataset/Money.h"
#include "dataset/TextoNumero.h"
#include "dataset/Transaccion.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Mensaje.h"
#include "frame/forms/WzControles.h"
#include "platform/Errores.h"
#include "sales/core/FacturaIva.h"

using namespace FacturasCC;

namespace {

// Reads the bytes as Latin-1, which suits the plain ASCII names and SQL passed here. Titles with
// accents go through _ or fromUtf8 instead, since a UTF-8 "á" would come out of this as two
// characters.
QString S(const char* s) { return QString::fromLatin1(s); }

// Midnight of the current day, so the dates proposed for new rows carry no time of day.
QDateTime Hoy() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }

// One statement on the card's connection; throws with the server's text.
QSqlQuery Ejecutar(const QString& cn, const QString& sql, const QVariantList& valores = {}) {
  // With false, Qt hands back the named connection without trying to open it; a closed one then
  // shows up as a failed prepare, thrown below.
  QSqlQuery q(QSqlDatabase::database(cn, false));
  // Must be set before the query is prepared. It holds callers to next(): they cannot go back over
  // the rows or jump among them.
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  // Values are bound by position, so the list must follow the order of the question marks in the
  // statement.
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q;
}

// A missing field and a null one both count as zero, so the arithmetic and comparisons that use it
// need no null checks of their own.
Money Importe(const TField* f) { return !f || f->IsNull() ? Money() : f->AsMoney(); }

using FacturaIva::PonerCalculado;

QString AvisoPeriodoCerrado() {
  return _("No se ha podido eliminar esta Factura de Compra,") + QStringLiteral("\n") +
         _("alguno de sus Pagos pertenece a un período cerrado");
}

// Hides every field first, so a column added to a SELECT * stays out of the grid until it is
// listed here. A listed field the dataset lacks is passed over. The fields must exist already,
// which is why the callers are AfterOpen handlers.
void Etiquetar(TClientDataSet* ds, std::initializer_list<std::pair<const char*, const char*>> columnas) {
  for (int i = 0; i < ds->FieldCount(); ++i) ds->Fields(i)->SetVisible(false);
  for (const auto& [campo, titulo] : columnas)
    if (TField* f = ds->FindField(S(campo))) {
      f->SetVisible(true);
      f->SetDisplayLabel(_(QString::fromUtf8(titulo)));
    }
}

// Changes only how the amount is shown, with grouped thousands and two decimals; the field keeps
// its value. Names that are not found are skipped.
void FormatoImporte(TClientDataSet* ds, std::initializer_list<const char*> campos) {
  for (const char* c : campos)
    if (TField* f = ds->FindField(S(c))) f->SetDisplayFormat(S("#,##0.00"));
}

// Worked by the card, never typed, whatever the row's state.
void SoloCalculado(TWzEditAvancat* e) {
  // The hook ignores the flag it is handed and sets read-only again, so a row going into edit does
  // not open the box for typing. The direct call below covers the time before the hook first runs.
  e->Enlace()->SoloLectura = [e](bool) { e->setReadOnly(true); };
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
}

}  // namespace

// --- the invoice card ----------------------------------------------------------------------------

TfrmCC_Factura::TfrmCC_Factura(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmCC_Factura"));
  setWindowTitle(_("Factura Proforma"));
  cdsDatos->SetCommandText(S("SELECT * FROM CC_FACTURA WHERE CCF_ID = :ID"));
  cdsDatos->SetUpdateTableName(S("CC_FACTURA"));
  spGeneraID.StoredProcName = S("CC_FACTURA_AutoInc");

  // Null when there is no data module or it lacks the list. The lookup field FormaPago is then not
  // added, and the search list further down stays closed.
  TClientDataSet* formas = dmData ? dmData->Lookup(S("cdsCompras_FormasPago")) : nullptr;
  if (formas)
    cdsDatos->AddLookupField(S("FormaPago"), TFieldType::ftString, S("CCF_CFP_ID"), formas, S("CFP_ID"),
                             S("CFP_FORMA_PAGO"), 50);

  cdsLineas = NuevoDataSetFicha("cdsLineas", S("SELECT * FROM CC_FAC_LINEAS WHERE CFL_CCF_ID = :ID ORDER BY CFL_ID"));
  cdsLineas->SetUpdateTableName(S("CC_FAC_LINEAS"));
  cdsLineas->SetKeyFields(S("CFL_ID"));
  cdsLineas->AddAggregate(S("Suma_Total"), S("SUM(CFL_IMPORTE_TOTAL)"));
  cdsLineas->AddAggregate(S("Suma_Base"), S("SUM(CFL_IMPORTE_BASE)"));
  // Rows get their key and starting values in this handler, so code that appends a line, such as
  // AnadirAlbaran, sets only what differs from them.
  cdsLineas->AfterInsert = [this](TClientDataSet& l) { NuevaLinea(l); };
  cdsLineas->AfterOpen = [this](TClientDataSet&) { PrepararLineas(); };
  cdsDatos->AddDetail(cdsLineas, S("CCF_ID"), S("CFL_CCF_ID"));

  cdsDesglose = NuevoDataSetFicha("cdsDesglose", S("SELECT * FROM CC_FAC_DESGLOSE WHERE CFD_CCF_ID = :ID ORDER BY CFD_ID"));
  cdsDesglose->SetUpdateTableName(S("CC_FAC_DESGLOSE"));
  cdsDesglose->SetKeyFields(S("CFD_ID"));
  cdsDesglose->AddAggregate(S("Suma_IVA"), S("SUM(CFD_IMPORTE_IVA)"));
  cdsDesglose->AddAggregate(S("Suma_RecEq"), S("SUM(CFD_IMPORTE_REC_EQ)"));
  cdsDesglose->AfterOpen = [](TClientDataSet& d) {
    Etiquetar(&d, {{"CFD_IVA", "IVA %"},
                   {"CFD_REC_EQ", "R.Eq %"},
                   {"CFD_IMPORTE_BASE", "Base Imponible"},
                   {"CFD_IMPORTE_IVA", "IVA"},
                   {"CFD_IMPORTE_REC_EQ", "R.Eq."}});
    FormatoImporte(&d, {"CFD_IMPORTE_BASE", "CFD_IMPORTE_IVA", "CFD_IMPORTE_REC_EQ"});
  };
  cdsDatos->AddDetail(cdsDesglose, S("CCF_ID"), S("CFD_CCF_ID"));

  cdsVencimientos = NuevoDataSetFicha("cdsVencimientos", S(
      "SELECT * FROM CC_FAC_VENCIMIENTOS WHERE CFV_CCF_ID = :ID ORDER BY CFV_FECHA_VENCIMIENTO, CFV_ID"));
  cdsVencimientos->SetUpdateTableName(S("CC_FAC_VENCIMIENTOS"));
  cdsVencimientos->SetKeyFields(S("CFV_ID"));
  cdsVencimientos->AddAggregate(S("Suma_Vencimientos"), S("SUM(CFV_IMPORTE)"));
  // Two lookup fields are called FormaPago. The header's comes from cdsCompras_FormasPago and is
  // the term that decides the instalments; this one comes from cdsFormasPago and tells how a
  // single due date is paid.
  if (TClientDataSet* fp = dmData ? dmData->Lookup(S("cdsFormasPago")) : nullptr)
    cdsVencimientos->AddLookupField(S("FormaPago"), TFieldType::ftString, S("CFV_FPA_ID"), fp, S("ID"),
                                    S("FPA_FORMA_PAGO"), 50);
  // A hidden account still names the payments it received.
  if (TClientDataSet* c = dmData ? dmData->Lookup(S("cdsCuentas")) : nullptr)
    cdsVencimientos->AddLookupField(S("Cuenta"), TFieldType::ftString, S("CFV_CUE_ID"), c, S("CUE_ID"), S("CUE_ALIAS"), 50);
  cdsVencimientos->AfterInsert = [this](TClientDataSet& v) { NuevoVencimiento(v); };
  cdsVencimientos->AfterOpen = [this](TClientDataSet&) { PrepararVencimientos(); };
  cdsDatos->AddDetail(cdsVencimientos, S("CCF_ID"), S("CFV_CCF_ID"));
  // Deleting the invoice row in the dataset takes its detail rows along. The delete button does
  // not rely on this: for a saved invoice it calls BorrarFacturaCC.
  cdsDatos->SetCascadeDeletes(true);

  // Reglas gets the card's own datasets, not copies, so what it writes appears in the grids and
  // joins the card's pending changes. It asks the card for keys through NuevaClave, because those
  // depend on the card's connection.
  Reglas.factura = cdsDatos;
  Reglas.lineas = cdsLineas;
  Reglas.desglose = cdsDesglose;
  Reglas.vencimientos = cdsVencimientos;
  Reglas.NuevaClave = [this](const char* tabla) { return NuevaClave(tabla); };

  // --- payment terms and delivery notes to pick from
  cdsFormasPago = new TClientDataSet(this);
  cdsFormasPago->setObjectName(S("cdsFormasPagoFactura"));
  // A cloned cursor shares the rows but has its own position and filter, so searching here does
  // not move the list that other forms and the lookup field use.
  if (formas && formas->Active()) cdsFormasPago->CloneCursor(formas);
  buscarFormaPago = new TWzBuscarFitxa(this);
  buscarFormaPago->Titol = _("Buscar Forma Pago");
  buscarFormaPago->Dades = cdsFormasPago;
  buscarFormaPago->CampID = S("CFP_ID");
  buscarFormaPago->MostrarCampID = true;
  // A null value means that nothing was chosen. Otherwise the row must be in edit before the value
  // is set, and setting it fires the CCF_CFP_ID handler, which works the due dates again.
  buscarFormaPago->OnSeleccionarRegistre = [this](QObject*, const QVariant& v) {
    if (v.isNull()) return;
    Seguro([&] {
      PonerEnEdicion();
      cdsDatos->FieldByName(S("CCF_CFP_ID"))->SetValue(v);
    });
  };

  // One row per delivery note of the client, adding up only the lines that no other invoice holds;
  // a note with none left gives no row. Lines held by this invoice still count here and are dealt
  // with by the filter in btnAnadirAlbaranClick. The note's discount comes off the sum, null
  // counting as 0: lines of 200.00 with a CCA_DTO of 10 give 200 * (100 - 10) / 100 = 180.00.
  cdsAlbaranes = NuevoDataSetFicha("cdsAlbaranesPendientes", S(
      "SELECT A.CCA_ID, A.CCA_FECHA, A.CCA_CONCEPTO, A.CCA_NUMERO, SUM(L.CAL_UNIDADES) AS UNIDADES, "
      "CAST(SUM(L.CAL_IMPORTE_TOTAL) * (100 - COALESCE(A.CCA_DTO, 0)) / 100 AS NUMERIC(15, 2)) AS IMPORTE "
      "FROM CC_ALBARAN A JOIN CC_ALB_LINEAS L ON L.CAL_CCA_ID = A.CCA_ID "
      "WHERE A.CCA_CCC_ID = :CCC_ID AND NOT EXISTS (SELECT 1 FROM CC_FAC_LINEAS F WHERE F.CFL_CAL_ID = L.CAL_ID "
      "AND F.CFL_CCF_ID <> :CCF_ID) "
      "GROUP BY A.CCA_ID, A.CCA_FECHA, A.CCA_CONCEPTO, A.CCA_NUMERO, A.CCA_DTO ORDER BY A.CCA_FECHA, A.CCA_ID"));
  cdsAlbaranes->AfterOpen = [](TClientDataSet& d) {
    Etiquetar(&d, {{"CCA_FECHA", "Fecha"},
                   {"CCA_CONCEPTO", "Concepto"},
                   {"CCA_NUMERO", "nº Albarán"},
                   {"UNIDADES", "Unidades"},
                   {"IMPORTE", "Importe"}});
    FormatoImporte(&d, {"IMPORTE"});
  };
  buscarAlbaran = new TWzBuscarFitxa(this);
  buscarAlbaran->Titol = _("Añadir Albarán");
  buscarAlbaran->Dades = cdsAlbaranes;
  buscarAlbaran->CampID = S("CCA_ID");
  buscarAlbaran->OnSeleccionarRegistre = [this](QObject*, const QVariant& v) {
    if (v.isNull()) return;
    Seguro([&] { AnadirAlbaran(v.toLongLong()); });
  };

  dsLineas = new TDataSource(cdsLineas, this);
  dsVencimientos = new TDataSource(cdsVencimientos, this);

  // --- header
  auto* raiz = new QVBoxLayout(Cuerpo());
  raiz->setContentsMargins(4, 4, 4, 4);
  auto* titulo = new QLabel(_("Factura Proforma de Venta"), Cuerpo());
  titulo->setObjectName(S("lblTitulo"));
  QFont grande = titulo->font();
  // Half as large again in whole points: a 9 point font gives 27 / 2 = 13.
  grande.setPointSize(grande.pointSize() * 3 / 2);
  grande.setBold(true);
  titulo->setFont(grande);
  raiz->addWidget(titulo);

  auto* arriba = new QHBoxLayout;
  auto* grp = new QGroupBox(Cuerpo());
  grp->setObjectName(S("grpCabecera"));
  auto* g = new QGridLayout(grp);
  auto edit = [this, grp](const char* nombre, const char* campo) {
    return CrearControl<TWzEditAvancat>(grp, nombre, dsDatos, S(campo));
  };
  auto etiqueta = [grp, g](const QString& t, QWidget* buddy, int f, int c) {
    auto* l = new QLabel(t, grp);
    l->setBuddy(buddy);
    g->addWidget(l, f, c);
  };
  txtNumero = edit("txtNumero", "CCF_NUMERO");
  datFecha = CrearControl<TWzDataAvancat>(grp, "datFecha", dsDatos, S("CCF_FECHA"));
  txtConcepto = edit("txtConcepto", "CCF_CONCEPTO");
  txtFormaPago = edit("txtFormaPago", "CCF_CFP_ID");
  txtFormaPagoNombre = edit("txtFormaPagoNombre", "FormaPago");
  // Kept read-only like the worked amounts, but it takes focus on a click, so the name can be
  // selected and copied while Tab passes it by. A double click on it opens the search, through
  // eventFilter.
  txtFormaPagoNombre->Enlace()->SoloLectura = [e = txtFormaPagoNombre](bool) { e->setReadOnly(true); };
  txtFormaPagoNombre->setReadOnly(true);
  txtFormaPagoNombre->setFocusPolicy(Qt::ClickFocus);
  txtDto = edit("txtDto", "CCF_DTO");
  txtImporteDto = edit("txtImporteDto", "CCF_IMPORTE_DTO");
  txtImporteBase = edit("txtImporteBase", "CCF_IMPORTE_BASE");
  txtImporteIva = edit("txtImporteIva", "CCF_IMPORTE_IVA");
  txtImporteRecEq = edit("txtImporteRecEq", "CCF_IMPORTE_REC_EQ");
  txtImporteTotal = edit("txtImporteTotal", "CCF_IMPORTE_TOTAL");
  for (TWzEditAvancat* e : {txtImporteDto, txtImporteBase, txtImporteIva, txtImporteRecEq, txtImporteTotal}) SoloCalculado(e);

  etiqueta(_("Num. Factura"), txtNumero, 0, 0);
  g->addWidget(txtNumero, 0, 1);
  etiqueta(_("Fecha"), datFecha, 0, 2);
  g->addWidget(datFecha, 0, 3);
  etiqueta(_("Concepto"), txtConcepto, 1, 0);
  g->addWidget(txtConcepto, 1, 1, 1, 3);
  etiqueta(_("Forma Pago"), txtFormaPago, 2, 0);
  g->addWidget(txtFormaPago, 2, 1);
  g->addWidget(txtFormaPagoNombre, 2, 2, 1, 2);
  etiqueta(_("Descuento"), txtDto, 3, 0);
  g->addWidget(txtDto, 3, 1);
  etiqueta(_("Importe Dto."), txtImporteDto, 3, 2);
  g->addWidget(txtImporteDto, 3, 3);
  etiqueta(_("Base Imponible"), txtImporteBase, 4, 0);
  g->addWidget(txtImporteBase, 4, 1);
  etiqueta(_("IVA"), txtImporteIva, 4, 2);
  g->addWidget(txtImporteIva, 4, 3);
  etiqueta(_("R. Eq."), txtImporteRecEq, 5, 0);
  g->addWidget(txtImporteRecEq, 5, 1);
  etiqueta(_("Total"), txtImporteTotal, 5, 2);
  g->addWidget(txtImporteTotal, 5, 3);
  arriba->addWidget(grp, 1);

  auto* cli = new QGroupBox(_("Cliente"), Cuerpo());
  cli->setObjectName(S("grpCliente"));
  auto* gc = new QFormLayout(cli);
  // These boxes are plain edits with no data link, since the client is not part of the invoice
  // row. LeerCliente fills them and has to be called when the client changes.
  auto soloLectura = [cli, gc](QLineEdit*& e, const char* nombre, const QString& texto) {
    e = new QLineEdit(cli);
    e->setObjectName(S(nombre));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
    gc->addRow(texto, e);
  };
  soloLectura(txtClienteComercial, "txtClienteComercial", _("N. Comercial"));
  soloLectura(txtClienteContacto, "txtClienteContacto", _("Contacto"));
  soloLectura(txtClienteCIF, "txtClienteCIF", _("CIF/NIF"));
  soloLectura(txtClienteDireccion, "txtClienteDireccion", _("Dirección"));
  soloLectura(txtClientePoblacion, "txtClientePoblacion", _("Población"));
  soloLectura(txtClienteCP, "txtClienteCP", _("Código Postal"));
  btnVerCliente = new QPushButton(_("Ver Cliente"), cli);
  btnVerCliente->setObjectName(S("btnVerCliente"));
  gc->addRow(QString(), btnVerCliente);
  arriba->addWidget(cli, 1);
  raiz->addLayout(arriba);

  // --- lines, due dates, breakdown, comments
  pgcFactura = new QTabWidget(Cuerpo());
  pgcFactura->setObjectName(S("pgcFactura"));
  // Each call points the caller's variable at the new page's button row. The buttons of one tab
  // must therefore be added before the next tab is made, or they land on the wrong page.
  auto pagina = [this](const QString& t, QHBoxLayout*& botones) {
    auto* p = new QWidget(pgcFactura);
    auto* l = new QVBoxLayout(p);
    botones = new QHBoxLayout;
    l->addLayout(botones);
    pgcFactura->addTab(p, t);
    return p;
  };
  auto boton = [](QWidget* p, QHBoxLayout* bl, const char* nombre, const QString& texto) {
    auto* b = new QPushButton(texto, p);
    b->setObjectName(S(nombre));
    bl->addWidget(b);
    return b;
  };
  QHBoxLayout* bl = nullptr;
  QWidget* pLineas = pagina(_("Líneas de Factura"), bl);
  btnAnadirAlbaran = boton(pLineas, bl, "btnAnadirAlbaran", _("Añadir Albarán"));
  btnLineas_Nueva = boton(pLineas, bl, "btnLineas_Nueva", _("Añadir Línea de Factura"));
  btnLineas_Editar = boton(pLineas, bl, "btnLineas_Editar", _("Editar Línea de Factura"));
  btnLineas_Eliminar = boton(pLineas, bl, "btnLineas_Eliminar", _("Eliminar Línea de Factura"));
  bl->addStretch(1);
  gridLineas = new TGridDatos(pLineas);
  gridLineas->setObjectName(S("gridLineas"));
  pLineas->layout()->addWidget(gridLineas);

  QWidget* pVtos = pagina(_("Vencimientos"), bl);
  btnVtos_Nuevo = boton(pVtos, bl, "btnVtos_Nuevo", _("Añadir Vencimiento"));
  btnVtos_Editar = boton(pVtos, bl, "btnVtos_Editar", _("Editar Vencimiento"));
  btnVtos_Eliminar = boton(pVtos, bl, "btnVtos_Eliminar", _("Eliminar Vencimiento"));
  bl->addStretch(1);
  gridVencimientos = new TGridDatos(pVtos);
  gridVencimientos->setObjectName(S("gridVencimientos"));
  pVtos->layout()->addWidget(gridVencimientos);

  QWidget* pDesglose = pagina(_("Desglose"), bl);
  gridDesglose = new TGridDatos(pDesglose);
  gridDesglose->setObjectName(S("gridDesglose"));
  pDesglose->layout()->addWidget(gridDesglose);

  QWidget* pComentarios = pagina(_("Comentarios"), bl);
  memComentarios = CrearControl<TWzMemoAvancat>(pComentarios, "memComentarios", dsDatos, S("CCF_COMENTARIOS"));
  pComentarios->layout()->addWidget(memComentarios);
  raiz->addWidget(pgcFactura, 1);

  // Qt does not support exceptions leaving a slot, and the statements run by these actions can
  // throw, so each click goes through Seguro. A new button should be connected this way too.
  auto al = [this](QPushButton* b, void (TfrmCC_Factura::*accion)()) {
    connect(b, &QPushButton::clicked, this, [this, accion] { Seguro([&] { (this->*accion)(); }); });
  };
  al(btnAnadirAlbaran, &TfrmCC_Factura::btnAnadirAlbaranClick);
  al(btnLineas_Nueva, &TfrmCC_Factura::btnLineas_NuevaClick);
  al(btnLineas_Editar, &TfrmCC_Factura::btnLineas_EditarClick);
  al(btnLineas_Eliminar, &TfrmCC_Factura::btnLineas_EliminarClick);
  al(btnVtos_Nuevo, &TfrmCC_Factura::btnVtos_NuevoClick);
  al(btnVtos_Editar, &TfrmCC_Factura::btnVtos_EditarClick);
  al(btnVtos_Eliminar, &TfrmCC_Factura::btnVtos_EliminarClick);
  al(btnVerCliente, &TfrmCC_Factura::btnVerClienteClick);
  connect(gridLineas, &TGridDatos::Activada, this, [this] { Seguro([this] { btnLineas_EditarClick(); }); });
  connect(gridVencimientos, &TGridDatos::Activada, this, [this] { Seguro([this] { btnVtos_EditarClick(); }); });
  txtFormaPago->installEventFilter(this);
  txtFormaPagoNombre->installEventFilter(this);
  resize(1000, 700);
}

void TfrmCC_Factura::FormCreate() {
  TfrmFicha::FormCreate();
  // The button depends on a client card being registered under that name; btnVerClienteClick makes
  // the same check before it opens one.
  btnVerCliente->setEnabled(HayFicha(S("TfrmCC_Cliente")));
  gridLineas->SetDataSet(cdsLineas);
  // Only units and amounts get a sum. Unit prices and percentages are left without one, as adding
  // them up would mean nothing.
  gridLineas->AnadirResumen(S("CFL_UNIDADES"), TTipoResumen::Suma);
  gridLineas->AnadirResumen(S("CFL_IMPORTE_BASE"), TTipoResumen::Suma);
  gridLineas->AnadirResumen(S("CFL_IMPORTE_TOTAL"), TTipoResumen::Suma);
  gridVencimientos->SetDataSet(cdsVencimientos);
  gridVencimientos->AnadirResumen(S("CFV_IMPORTE"), TTipoResumen::Suma);
  gridDesglose->SetDataSet(cdsDesglose);
}

void TfrmCC_Factura::PrepararLineas() {
  Etiquetar(cdsLineas, {{"CFL_CONCEPTO", "Concepto"},
                        {"CFL_ALBARAN", "Albarán"},
                        {"CFL_UNIDADES", "Unidades"},
                        {"CFL_IMPORTE_PVP", "P.V.C."},
                        {"CFL_DTO", "Dto. %"},
                        {"CFL_IMPORTE_BASE", "Base Imponible"},
                        {"CFL_IVA", "IVA %"},
                        {"CFL_REC_EQ", "R.Eq %"},
                        {"CFL_IMPORTE_TOTAL", "Total"}});
  FormatoImporte(cdsLineas, {"CFL_IMPORTE_PVP", "CFL_IMPORTE_BASE", "CFL_IMPORTE_TOTAL"});
}

// FormaPago and Cuenta are lookup fields that exist only if the data module supplied their lists;
// Etiquetar passes over them when they are absent.
void TfrmCC_Factura::PrepararVencimientos() {
  Etiquetar(cdsVencimientos, {{"CFV_IMPORTE", "Importe"},
                              {"CFV_FECHA_VENCIMIENTO", "Fecha Vto."},
                              {"CFV_FECHA_PAGO", "Fecha Pago"},
                              {"FormaPago", "Forma de Pago"},
                              {"Cuenta", "Cuenta"}});
  FormatoImporte(cdsVencimientos, {"CFV_IMPORTE"});
}

// Returns 0 for a closed dataset, an unknown field and a null alike. Callers read a 0 in
// CCF_CCC_ID as "no client yet".
qint64 TfrmCC_Factura::Entero(const char* campo) const {
  TField* f = cdsDatos->Active() ? cdsDatos->FindField(S(campo)) : nullptr;
  return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// Joins the number from the table's _AutoInc procedure with the location, so two locations drawing
// the same number still get different keys, provided IdUbicacion stays below MaxUbicaciones. For
// example, with a MaxUbicaciones of 100, number 1234 at location 7 gives 123407.
qint64 TfrmCC_Factura::NuevaClave(const char* tabla) const {
  TProcedimientoClave p;
  p.StoredProcName = S(tabla) + S("_AutoInc");
  return p.Ejecutar(Conexion()) * MaxUbicaciones + IdUbicacion;
}

// Does nothing when the row is already in edit or insert, or when there is no row, so it can be
// called before any change without checking the state first.
void TfrmCC_Factura::PonerEnEdicion() {
  if (cdsDatos->Active() && cdsDatos->State() == TDataSetState::dsBrowse && !cdsDatos->IsEmpty()) cdsDatos->Edit();
}

// Handlers are attached here because the field objects are taken from the open dataset. Each is an
// assignment, so a repeated call replaces the handler and does not add a second one.
void TfrmCC_Factura::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  // Shared by both discounts. While cargando_ is set the change comes from the card filling a new
  // row, and working totals then would act on a half-filled invoice.
  auto calcular = [this](TField&) {
    if (!cargando_) Seguro([this] { CalcularTotales(); });
  };
  cdsDatos->FieldByName(S("CCF_DTO"))->OnChange = calcular;
  cdsDatos->FieldByName(S("CCF_DTO_COMERCIAL"))->OnChange = calcular;
  cdsDatos->FieldByName(S("CCF_CFP_ID"))->OnChange = [this](TField&) {
    if (!cargando_) Seguro([this] { CalcularVencimientos(); });
  };
  // Not held back by cargando_: it only reads the client into the display boxes and writes no
  // field.
  cdsDatos->FieldByName(S("CCF_CCC_ID"))->OnChange = [this](TField&) { Seguro([this] { LeerCliente(); }); };
  FormatoImporte(cdsDatos, {"CCF_IMPORTE_BASE", "CCF_IMPORTE_DTO", "CCF_IMPORTE_IVA", "CCF_IMPORTE_REC_EQ", "CCF_IMPORTE_TOTAL"});
  LeerCliente();
}

void TfrmCC_Factura::LeerCliente() {
  // Cleared before anything else, so an invoice without a client, or with one that is not found,
  // shows blank boxes and not the previous client's data.
  for (QLineEdit* e : {txtClienteComercial, txtClienteContacto, txtClienteCIF, txtClienteDireccion, txtClientePoblacion,
                       txtClienteCP})
    e->clear();
  const qint64 cliente = Entero("CCF_CCC_ID");
  if (cliente == 0) return;
  QSqlQuery q = Ejecutar(Conexion(),
                         S("SELECT CCC_NOMBRE_COMERCIAL, CCC_CONTACTO, CCC_CIF, CCC_DIRECCION, CCC_POBLACION, CCC_CP "
                           "FROM CC_CLIENTE WHERE CCC_ID = ?"),
                         {cliente});
  if (!q.next()) return;
  int i = 0;
  // The boxes are filled by position, so this list must keep the order of the columns in the
  // SELECT above.
  for (QLineEdit* e : {txtClienteComercial, txtClienteContacto, txtClienteCIF, txtClienteDireccion, txtClientePoblacion,
                       txtClienteCP})
    e->setText(q.value(i++).toString());
}

void TfrmCC_Factura::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  // Without the flag, setting the discounts below would fire their handler and start a
  // recalculation in the middle of the insert. The rollback restores it even if a statement
  // throws.
  QScopedValueRollback<bool> c(cargando_, true);
  // The number starts out as the row's own key. The box is an ordinary edit, so the user can put
  // another number in its place.
  cdsDatos->FieldByName(S("CCF_NUMERO"))->SetAsString(QString::number(Clave()));
  cdsDatos->FieldByName(S("CCF_FECHA"))->SetValue(Hoy());
  for (const char* campo : {"CCF_DTO_COMERCIAL", "CCF_DTO"}) cdsDatos->FieldByName(S(campo))->SetAsMoney(Money());
  for (const char* campo : {"CCF_IMPORTE_BASE", "CCF_IMPORTE_DTO", "CCF_IMPORTE_IVA", "CCF_IMPORTE_REC_EQ", "CCF_IMPORTE_TOTAL"})
    PonerCalculado(cdsDatos->FieldByName(S(campo)), Money());
}

// Setting the field is enough to fill the client boxes, because its OnChange calls LeerCliente. On
// a closed dataset the call is ignored without notice.
void TfrmCC_Factura::AsignarCliente(qint64 CCC_ID) {
  if (!cdsDatos->Active()) return;
  PonerEnEdicion();
  cdsDatos->FieldByName(S("CCF_CCC_ID"))->SetValue(CCC_ID);
}

void TfrmCC_Factura::NuevaLinea(TClientDataSet& l) {
  // A row that already has its key has been filled by whoever inserted it, and is left as it is.
  if (!l.FieldByName(S("CFL_ID"))->IsNull()) return;
  l.FieldByName(S("CFL_ID"))->SetValue(NuevaClave("CC_FAC_LINEAS"));
  l.FieldByName(S("CFL_CCF_ID"))->SetValue(cdsDatos->FieldByName(S("CCF_ID"))->Value());
  l.FieldByName(S("CFL_UNIDADES"))->SetValue(1);
  // Zeros instead of nulls, so a line posted as it stands already has an amount in each of these
  // columns.
  for (const char* c : {"CFL_IMPORTE_PVP", "CFL_DTO", "CFL_IVA", "CFL_REC_EQ"}) l.FieldByName(S(c))->SetAsMoney(Money());
  for (const char* c : {"CFL_IMPORTE_BASE", "CFL_IMPORTE_TOTAL"}) PonerCalculado(l.FieldByName(S(c)), Money());
}

void TfrmCC_Factura::NuevoVencimiento(TClientDataSet& v) {
  if (!v.FieldByName(S("CFV_ID"))->IsNull()) return;
  v.FieldByName(S("CFV_ID"))->SetValue(NuevaClave("CC_FAC_VENCIMIENTOS"));
  v.FieldByName(S("CFV_CCF_ID"))->SetValue(cdsDatos->FieldByName(S("CCF_ID"))->Value());
  // With no employee known, that is an IdEmpleado of 0 or less, the column is left null so that it
  // does not hold a key of no employee.
  v.FieldByName(S("CFV_EPL_ID"))->SetValue(IdEmpleado > 0 ? QVariant(IdEmpleado) : QVariant());
  v.FieldByName(S("CFV_FECHA_VENCIMIENTO"))->SetValue(Hoy());
  v.FieldByName(S("CFV_IMPORTE"))->SetAsMoney(Reglas.ImporteRestante());
}

// --- totals and due dates --------------------------------------------------------------------------

void TfrmCC_Factura::CalcularTotales() {
  // The guard stops re-entry: header fields written during the calculation may have a handler that
  // calls this method again.
  if (calculando_ || !cdsDatos->Active()) return;
  QScopedValueRollback<bool> enCalculo(calculando_, true);
  PonerEnEdicion();
  // A line still being edited is posted first, so that its figures are in the dataset when the
  // totals are worked.
  if (cdsLineas->Editing()) cdsLineas->Post();
  // The calculation may move the cursor through the lines, so the current line's key is kept and
  // found again afterwards; otherwise the grid's selection could jump.
  const QVariant actual = cdsLineas->IsEmpty() ? QVariant() : cdsLineas->FieldByName(S("CFL_ID"))->Value();
  const bool cambio = Reglas.CalcularTotales();
  if (!actual.isNull()) cdsLineas->Locate(S("CFL_ID"), actual);
  if (cambio) {
    // Cleared before the due dates, which may ask the user a question: a recalculation requested
    // from then on should run and not be dropped by the guard. The rollback then puts back the
    // same false at the end.
    calculando_ = false;
    CalcularVencimientos();
  }
}

void TfrmCC_Factura::CalcularVencimientos() {
  if (!cdsDatos->Active()) return;
  TField* forma = cdsDatos->FieldByName(S("CCF_CFP_ID"));
  // Without a payment term there is nothing to split by, so due dates entered by hand stay as they
  // are.
  if (forma->IsNull()) return;
  // The question appears only if there are due dates to lose. Answering no keeps them even though
  // the total may have changed; Validar reports the difference on saving.
  if (!cdsVencimientos->IsEmpty() && !Confirmar(_("¿ Desea volver a calcular los Vencimientos de la Factura ?")))
    return;
  PonerEnEdicion();
  std::optional<qint64> clave;
  int plazos = 0;
  if (TClientDataSet* fp = dmData ? dmData->Lookup(S("cdsCompras_FormasPago")) : nullptr) {
    // Looks up the key by itself to learn whether the term exists, apart from how many instalments
    // it has. A term with a CFP_PLAZOS of 3 passes its key and 3; one that is not in the list
    // passes no key and 0.
    if (!fp->Lookup(S("CFP_ID"), forma->Value(), S("CFP_ID")).isNull()) {
      clave = forma->AsLargeInt();
      plazos = fp->Lookup(S("CFP_ID"), forma->Value(), S("CFP_PLAZOS")).toInt();
    }
  }
  // A term that no longer exists leaves no due dates.
  Reglas.RehacerVencimientos(clave, plazos, IdEmpleado);
}

// --- lines -------------------------------------------------------------------------------------

QSet<qint64> TfrmCC_Factura::LineasAlbaranEnFactura() const {
  // Reads the column by row index, so the current line does not move. Lines typed by hand have no
  // CFL_CAL_ID and are left out, while lines added but not yet saved are included.
  QSet<qint64> r;
  if (!cdsLineas->Active()) return r;
  const int col = cdsLineas->FieldByName(S("CFL_CAL_ID"))->Index();
  for (int i = 0; i < cdsLineas->RecordCount(); ++i) {
    const QVariant v = cdsLineas->ValueAt(i, col);
    if (!v.isNull()) r.insert(v.toLongLong());
  }
  return r;
}

void TfrmCC_Factura::AnadirAlbaran(qint64 CCA_ID) {
  if (!cdsDatos->Active()) return;
  // Lines another invoice names are not offered; the ones this invoice holds, saved or not,
  // are skipped below (a line deleted here and not saved yet may come back).
  QSqlQuery q = Ejecutar(Conexion(), S(
      "SELECT L.CAL_ID, A.CCA_NUMERO, A.CCA_CCC_ID, P.PRD_NOMBRE, L.CAL_UNIDADES, L.CAL_PVP, L.CAL_DTO, L.CAL_IVA, "
      "L.CAL_REC_EQ FROM CC_ALB_LINEAS L JOIN CC_ALBARAN A ON A.CCA_ID = L.CAL_CCA_ID "
      "LEFT JOIN PR_PRODUCTOS P ON P.ID = L.CAL_PRD_ID WHERE L.CAL_CCA_ID = ? AND NOT EXISTS "
      "(SELECT 1 FROM CC_FAC_LINEAS F WHERE F.CFL_CAL_ID = L.CAL_ID AND F.CFL_CCF_ID <> ?) ORDER BY L.CAL_ID"),
      {CCA_ID, Clave()});
  // Taken once before the loop. The query returns each CAL_ID a single time, so lines appended
  // below need not be added to the set.
  const QSet<qint64> enFactura = LineasAlbaranEnFactura();
  bool primera = true;
  int anadidas = 0;
  while (q.next()) {
    const QSqlRecord r = q.record();
    // Done once, with the first row, even if all its lines turn out to be on the invoice already.
    // Client and concept are filled only when empty, so what the user chose or an earlier note set
    // is kept; a client set here also fills the client boxes.
    if (primera) {
      primera = false;
      PonerEnEdicion();
      if (Entero("CCF_CCC_ID") == 0) cdsDatos->FieldByName(S("CCF_CCC_ID"))->SetValue(r.value(S("CCA_CCC_ID")));
      TField* concepto = cdsDatos->FieldByName(S("CCF_CONCEPTO"));
      if (concepto->AsString().isEmpty()) concepto->SetAsString(r.value(S("CCA_NUMERO")).toString().left(50));
    }
    if (enFactura.contains(r.value(S("CAL_ID")).toLongLong())) continue;
    const Money pvp = VariantAMoneda(r.value(S("CAL_PVP"))), dto = VariantAMoneda(r.value(S("CAL_DTO")));
    const Money iva = VariantAMoneda(r.value(S("CAL_IVA"))), re = VariantAMoneda(r.value(S("CAL_REC_EQ")));
    const qint64 unidades = r.value(S("CAL_UNIDADES")).toLongLong();
    // The invoice line keeps its own copy of name, price, discount and rates, and its amounts are
    // worked from those. A later change to the delivery note or the product does not reach it.
    const TImportesLinea imp = ImportesLinea(unidades, pvp, dto, iva, re);
    cdsLineas->Append();
    cdsLineas->FieldByName(S("CFL_CONCEPTO"))->SetAsString(r.value(S("PRD_NOMBRE")).toString().left(100));
    cdsLineas->FieldByName(S("CFL_CAL_ID"))->SetValue(r.value(S("CAL_ID")));
    cdsLineas->FieldByName(S("CFL_ALBARAN"))->SetAsString(r.value(S("CCA_NUMERO")).toString().left(50));
    cdsLineas->FieldByName(S("CFL_UNIDADES"))->SetValue(int(unidades));
    cdsLineas->FieldByName(S("CFL_IMPORTE_PVP"))->SetAsMoney(pvp);
    cdsLineas->FieldByName(S("CFL_DTO"))->SetAsMoney(dto);
    cdsLineas->FieldByName(S("CFL_IVA"))->SetAsMoney(iva);
    cdsLineas->FieldByName(S("CFL_REC_EQ"))->SetAsMoney(re);
    PonerCalculado(cdsLineas->FieldByName(S("CFL_IMPORTE_BASE")), imp.base);
    PonerCalculado(cdsLineas->FieldByName(S("CFL_IMPORTE_TOTAL")), imp.total);
    cdsLineas->Post();
    ++anadidas;
  }
  // Once for the whole note and not per line, so the user is asked about the due dates at most
  // once. With no line added the totals are left alone.
  if (anadidas > 0) CalcularTotales();
}

void TfrmCC_Factura::btnAnadirAlbaranClick() {
  if (!cdsDatos->Active() || !dsDatos->PuedeEditar()) return;
  // Posts the open line so that it is in the dataset when LineasAlbaranEnFactura collects the
  // lines held.
  if (cdsLineas->Editing()) cdsLineas->Post();
  cdsAlbaranes->Close();
  cdsAlbaranes->ParamByName(S("CCC_ID")).SetValue(Entero("CCF_CCC_ID"));
  cdsAlbaranes->ParamByName(S("CCF_ID")).SetValue(Clave());
  // A note whose pending lines this invoice already holds is not offered.
  QHash<qint64, QSet<qint64>> pendientes;
  // Repeats the NOT EXISTS condition of the cdsAlbaranes query, this time listing the single lines
  // behind each note. The two conditions must change together, or the filter would judge notes by
  // other lines than those the list adds up.
  QSqlQuery q = Ejecutar(Conexion(), S(
      "SELECT L.CAL_CCA_ID, L.CAL_ID FROM CC_ALB_LINEAS L JOIN CC_ALBARAN A ON A.CCA_ID = L.CAL_CCA_ID "
      "WHERE A.CCA_CCC_ID = ? AND NOT EXISTS (SELECT 1 FROM CC_FAC_LINEAS F WHERE F.CFL_CAL_ID = L.CAL_ID "
      "AND F.CFL_CCF_ID <> ?)"),
      {Entero("CCF_CCC_ID"), Clave()});
  while (q.next()) pendientes[q.value(0).toLongLong()].insert(q.value(1).toLongLong());
  const QSet<qint64> enFactura = LineasAlbaranEnFactura();
  cdsAlbaranes->OnFilterRecord = [pendientes, enFactura](TClientDataSet& ds) {
    const QSet<qint64> lineas = pendientes.value(ds.FieldByName(S("CCA_ID"))->AsLargeInt());
    for (qint64 l : lineas)
      if (!enFactura.contains(l)) return true;
    return false;
  };
  cdsAlbaranes->SetFiltered(true);
  cdsAlbaranes->Open();
  buscarAlbaran->Buscar();
}

void TfrmCC_Factura::btnLineas_NuevaClick() {
  if (!cdsDatos->Active() || !dsDatos->PuedeEditar()) return;
  PonerEnEdicion();
  // The callback runs when the line editor saves, and the card may be gone by then; the pointer is
  // null in that case and the totals are skipped.
  QPointer<TfrmCC_Factura> yo(this);
  TfrmFichaDetalle::CreateNuevaAlGuardar<TfrmCC_Factura_Linea>(this, cdsLineas, cdsDatos, [yo] {
    if (yo) yo->CalcularTotales();
  });
}

void TfrmCC_Factura::btnLineas_EditarClick() {
  if (!cdsLineas->Active() || cdsLineas->IsEmpty()) return;
  PonerEnEdicion();
  QPointer<TfrmCC_Factura> yo(this);
  TfrmFichaDetalle::CreateEditarAlGuardar<TfrmCC_Factura_Linea>(this, cdsLineas, cdsDatos, [yo] {
    if (yo) yo->CalcularTotales();
  });
}

void TfrmCC_Factura::btnLineas_EliminarClick() {
  if (!cdsLineas->Active() || cdsLineas->IsEmpty() || !dsDatos->PuedeEditar()) return;
  if (cdsLineas->Editing()) cdsLineas->Cancel();
  // Cancelling a line that was still being inserted removes it, so the list can be empty now even
  // though it was not a moment ago.
  if (cdsLineas->IsEmpty()) return;
  PonerEnEdicion();
  cdsLineas->Delete();
  CalcularTotales();
}

void TfrmCC_Factura::btnVtos_NuevoClick() {
  if (!cdsDatos->Active() || !dsDatos->PuedeEditar()) return;
  PonerEnEdicion();
  auto* f = TfrmFichaDetalle::CreateNueva<TfrmCC_Factura_Vencimiento>(this, cdsVencimientos, cdsDatos);
  // The editor's account filter depends on the invoice's shop, which can be set only once the
  // editor exists. The filter is therefore worked again right after, or it would use the wrong
  // shop.
  f->OpticaFactura = Entero("CCF_EMP_ID");
  f->RefrescarRelacionats();
}

void TfrmCC_Factura::btnVtos_EditarClick() {
  if (!cdsVencimientos->Active() || cdsVencimientos->IsEmpty()) return;
  PonerEnEdicion();
  auto* f = TfrmFichaDetalle::CreateEditar<TfrmCC_Factura_Vencimiento>(this, cdsVencimientos, cdsDatos);
  f->OpticaFactura = Entero("CCF_EMP_ID");
  f->RefrescarRelacionats();
}

void TfrmCC_Factura::btnVtos_EliminarClick() {
  if (!cdsVencimientos->Active() || cdsVencimientos->IsEmpty() || !dsDatos->PuedeEditar()) return;
  if (cdsVencimientos->Editing()) cdsVencimientos->Cancel();
  if (cdsVencimientos->IsEmpty()) return;
  PonerEnEdicion();
  // No recalculation follows, as due dates do not enter the invoice's total. If they no longer add
  // up to it, Validar says so on saving.
  cdsVencimientos->Delete();
}

// --- client and payment term ---------------------------------------------------------------------

void TfrmCC_Factura::btnVerClienteClick() {
  const qint64 cliente = Entero("CCF_CCC_ID");
  if (cliente == 0 || !HayFicha(S("TfrmCC_Cliente"))) return;
  ::AbrirFicha(S("TfrmCC_Cliente"), {this, cliente, {}, {}, nullptr});
}

void TfrmCC_Factura::BuscarFormaPago() {
  if (!cdsDatos->Active() || !dsDatos->PuedeEditar()) return;
  buscarFormaPago->Buscar();
}

void TfrmCC_Factura::txtFormaPagoExit() {
  if (!cdsDatos->Active() || !dsDatos->PuedeEditar()) return;
  // The name is blank both when the typed code matches no term and when the code is empty, so
  // leaving the box in either case opens the search.
  if (cdsDatos->FieldByName(S("FormaPago"))->AsString().isEmpty()) BuscarFormaPago();
}

bool TfrmCC_Factura::eventFilter(QObject* o, QEvent* e) {
  if (o == txtFormaPago || o == txtFormaPagoNombre) {
    if (e->type() == QEvent::MouseButtonDblClick) {
      Seguro([this] { BuscarFormaPago(); });
      // Swallows the double click, so the edit does not also select the word under the pointer.
      return true;
    }
    // A filter sees the event before the edit does, so the check is queued to run once the edit
    // has finished with it. The guarded pointer covers a card destroyed in between.
    if (e->type() == QEvent::FocusOut && o == txtFormaPago) {
      // After the edit wrote what was typed.
      QMetaObject::invokeMethod(this, [p = QPointer<TfrmCC_Factura>(this)] {
        if (p) Seguro([&] { p->txtFormaPagoExit(); });
      }, Qt::QueuedConnection);
    }
  }
  return TfrmFicha::eventFilter(o, e);
}

// --- saving and deleting -----------------------------------------------------------------------------

bool TfrmCC_Factura::Validar() {
  if (!TfrmFicha::Validar()) return false;
  // Posts the due date being edited, so the checks below see its payment date, account and amount.
  if (cdsVencimientos->Editing()) cdsVencimientos->Post();
  if (Reglas.HayPagoSinCuenta()) {
    MostrarAviso(_("Tiene que especificar la Cuenta por la que se ha realizado el Pago"));
    return false;
  }
  // Due dates kept when a recompute was declined may no longer add up: said, not refused.
  const Money suma = Reglas.SumaVencimientos();
  const Money total = Importe(cdsDatos->FieldByName(S("CCF_IMPORTE_TOTAL")));
  // For example, a total of 121.00 with due dates of 60.00 and 60.00 gives the notice with 120.00
  // and 121.00, and saving goes on. An invoice without due dates gets no notice.
  if (!cdsVencimientos->IsEmpty() && suma != total)
    MostrarAviso(_("Los Vencimientos suman %1 y el Total de la Factura es %2.")
                     .arg(TextoNumero(suma.ToDouble(), 'f', 2), TextoNumero(total.ToDouble(), 'f', 2)));
  return true;
}

// The case is recognised by the constraint's name in the server's message, so the name here must
// match the one in the database. Filtering the notes on offer cannot prevent it, since two cards
// can both read a line as pending before either is saved. Any other error goes to the base card.
void TfrmCC_Factura::cdsDatosReconcileError(const EReconcileError& error) {
  // Another invoice saved a delivery-note line of this one first (another workstation).
  if (error.Message().contains(S("UQ_CFL_CAL"), Qt::CaseInsensitive)) {
    MostrarAviso(_("No se han podido guardar los Datos.") + QStringLiteral("\n\n") +
                 _("Alguna línea de Albarán de esta Factura ya está en otra Factura Proforma.") + QStringLiteral("\n") +
                 _("Elimine esa línea o vuelva a añadir el Albarán.") + QStringLiteral("\n\n") + _("Error: ") +
                 error.Message());
    return;
  }
  TfrmFicha::cdsDatosReconcileError(error);
}

// Returns false only when the server refuses because of a payment in a closed period, after
// telling the user. Any other database error is thrown on to the caller, and in both cases Commit
// is not reached.
bool BorrarFacturaCC(const QString& conexion, qint64 CCF_ID) {
  try {
    TTransaccion t(conexion);
    Ejecutar(conexion, S("EXECUTE PROCEDURE CCF_Borrar(?)"), {CCF_ID});
    t.Commit();
    return true;
  } catch (const EDatabaseError& e) {
    // The refusal may be known by the exception's name or by its text, so either is accepted. The
    // text must stay the same as the one the server sends.
    if (QString::fromUtf8(e.what()).contains(S("CC_FAC_PERIODO_CERRADO"), Qt::CaseInsensitive) ||
        QString::fromUtf8(e.what()).contains(QStringLiteral("alguno de sus Pagos pertenece a un período cerrado"))) {
      MostrarAviso(AvisoPeriodoCerrado());
      return false;
    }
    throw;
  }
}

void TfrmCC_Factura::btnBorrarClick() {
  if (btnBorrar->isHidden() || !btnBorrar->isEnabled() || !cdsDatos->Active()) return;
  if (!Confirmar(_("¿ Está seguro que desea eliminar esta Ficha ?"))) return;
  // True only if the row exists in the database. A new invoice can be posted in the dataset and
  // yet not saved, which the state alone does not show; UpdateStatus still says usInserted then,
  // and there is nothing to delete on the server.
  const bool guardada = cdsDatos->State() != TDataSetState::dsInsert && Clave() > 0 &&
                        cdsDatos->UpdateStatus() != TUpdateStatus::usInserted;
  try {
    if (guardada && !BorrarFacturaCC(Conexion(), Clave())) return;
  } catch (const std::exception& e) {
    // The card stays as it was, with what was typed.
    MostrarExcepcion(e);
    return;
  }
  // Comes after the server's deletion, so a refusal or an error leaves the edits in place. From
  // here on the pending changes belong to an invoice that no longer exists, or never did, and are
  // dropped before closing.
  if (cdsDatos->Editing()) cdsDatos->Cancel();
  cdsDatos->CancelUpdates();
  if (AlGuardar) {
    try {
      // Lets the list that opened the card refresh. The deletion is already done, so an error in
      // that refresh is not allowed to keep the card open.
      AlGuardar();
    } catch (...) {
    }
  }
  CerrarConfirmando(false, false);
}

// The client goes first, so that AnadirAlbaran finds one set and does not take the note's. Nothing
// is saved here: the card is returned with the new invoice and its lines still pending.
TfrmCC_Factura* FacturarAlbaranCC(QWidget* owner, qint64 CCC_ID, qint64 CCA_ID) {
  auto* f = TfrmFicha::CreateNueva<TfrmCC_Factura>(owner);
  f->AsignarCliente(CCC_ID);
  f->AnadirAlbaran(CCA_ID);
  return f;
}

// --- the line editor ------------------------------------------------------------------------------

TfrmCC_Factura_Linea::TfrmCC_Factura_Linea(QWidget* owner) : TfrmFichaDetalle(owner) {
  setObjectName(S("frmCC_Factura_Linea"));
  setWindowTitle(_("Línea de Factura"));
  auto* g = new QGridLayout(Cuerpo());
  int fila = 0;
  // Each call takes the next grid row, since fila goes up after the edit is placed. The order of
  // the calls below is the order on screen.
  auto edit = [&](const char* nombre, const char* campo, const QString& titulo) {
    auto* e = CrearControl<TWzEditAvancat>(Cuerpo(), nombre, dsDatos, S(campo));
    auto* l = new QLabel(titulo, Cuerpo());
    l->setBuddy(e);
    g->addWidget(l, fila, 0);
    g->addWidget(e, fila++, 1);
    return e;
  };
  txtConcepto = edit("txtConcepto", "CFL_CONCEPTO", _("Concepto"));
  txtAlbaran = edit("txtAlbaran", "CFL_ALBARAN", _("Albarán nº"));
  txtUnidades = edit("txtUnidades", "CFL_UNIDADES", _("Unidades"));
  txtPVC = edit("txtPVC", "CFL_IMPORTE_PVP", _("P.V.C."));
  txtDto = edit("txtDto", "CFL_DTO", _("Dto. (%)"));
  txtIva = edit("txtIva", "CFL_IVA", _("IVA (%)"));
  txtRecEq = edit("txtRecEq", "CFL_REC_EQ", _("R. Eq. (%)"));
  txtBase = edit("txtBase", "CFL_IMPORTE_BASE", _("Base Imponible"));
  txtTotal = edit("txtTotal", "CFL_IMPORTE_TOTAL", _("Total"));
  for (TWzEditAvancat* e : {txtBase, txtTotal}) SoloCalculado(e);
}

void TfrmCC_Factura_Linea::FormCreate() {
  FormatoImporte(cdsDatos, {"CFL_IMPORTE_BASE", "CFL_IMPORTE_TOTAL"});
  // Changes run in a chain: units, price or discount lead to CalculaBase, which writes the base,
  // and the base's own handler leads to CalculaTotal. The tax rates do not affect the base, so
  // they go straight to the total.
  for (const char* c : {"CFL_UNIDADES", "CFL_IMPORTE_PVP", "CFL_DTO"})
    cdsDatos->FieldByName(S(c))->OnChange = [this](TField&) { CalculaBase(); };
  for (const char* c : {"CFL_IVA", "CFL_REC_EQ", "CFL_IMPORTE_BASE"})
    cdsDatos->FieldByName(S(c))->OnChange = [this](TField&) { CalculaTotal(); };
}

void TfrmCC_Factura_Linea::CalculaBase() {
  if (!cdsDatos->Editing()) return;
  const TField* u = cdsDatos->FieldByName(S("CFL_UNIDADES"));
  // The rates are passed as zero because only the base is taken from the result; CalculaTotal
  // applies them later.
  const Money base = ImportesLinea(u->IsNull() ? 0 : u->AsLargeInt(), Importe(cdsDatos->FieldByName(S("CFL_IMPORTE_PVP"))),
                                   Importe(cdsDatos->FieldByName(S("CFL_DTO"))), Money(), Money())
                         .base;
  TField* b = cdsDatos->FieldByName(S("CFL_IMPORTE_BASE"));
  // Writing a different base reaches CalculaTotal through the field's OnChange. If the base comes
  // out the same, for example on changing the units while the price is still 0.00, nothing is
  // written and the total is worked by a direct call.
  if (b->IsNull() || b->AsMoney() != base) PonerCalculado(b, base);
  else CalculaTotal();
}

void TfrmCC_Factura_Linea::CalculaTotal() {
  // Starts from the base stored in the row, not from units and price, so the base must be up to
  // date first. Null rates count as zero through Importe.
  if (!cdsDatos->Editing()) return;
  PonerCalculado(cdsDatos->FieldByName(S("CFL_IMPORTE_TOTAL")),
                 TotalLinea(Importe(cdsDatos->FieldByName(S("CFL_IMPORTE_BASE"))),
                            Importe(cdsDatos->FieldByName(S("CFL_IVA"))), Importe(cdsDatos->FieldByName(S("CFL_REC_EQ")))));
}

// --- the due-date editor ---------------------------------------------------------------------------

TfrmCC_Factura_Vencimiento::TfrmCC_Factura_Vencimiento(QWidget* owner) : TfrmFichaDetalle(owner) {
  setObjectName(S("frmCC_Factura_Vencimiento"));
  setWindowTitle(_("Vencimiento de Factura"));
  // The editor has its own cursor on the accounts because RefrescarRelacionats filters it.
  // Filtering the shared list would hide accounts from everything else that uses it, such as the
  // account names in the card's grid.
  cdsCuentas = new TClientDataSet(this);
  cdsCuentas->setObjectName(S("cdsCuentas"));
  if (TClientDataSet* c = dmData ? dmData->Lookup(S("cdsCuentas")) : nullptr)
    if (c->Active()) cdsCuentas->CloneCursor(c);
  auto* v = new QVBoxLayout(Cuerpo());
  auto* g = new QGridLayout;
  v->addLayout(g);
  txtImporte = CrearControl<TWzEditAvancat>(Cuerpo(), "txtImporte", dsDatos, S("CFV_IMPORTE"));
  datVencimiento = CrearControl<TWzDataAvancat>(Cuerpo(), "datVencimiento", dsDatos, S("CFV_FECHA_VENCIMIENTO"));
  g->addWidget(new QLabel(_("Importe"), Cuerpo()), 0, 0);
  g->addWidget(txtImporte, 0, 1);
  g->addWidget(new QLabel(_("Fecha Vto."), Cuerpo()), 1, 0);
  g->addWidget(datVencimiento, 1, 1);
  auto* pago = new QGroupBox(_("Pago"), Cuerpo());
  auto* pg = new QGridLayout(pago);
  datPago = CrearControl<TWzDataAvancat>(pago, "datPago", dsDatos, S("CFV_FECHA_PAGO"));
  cmbFormaPago = new TWzLookupComboAvancat(pago);
  cmbFormaPago->setObjectName(S("cmbFormaPago"));
  if (TClientDataSet* fp = dmData ? dmData->Lookup(S("cdsFormasPago")) : nullptr)
    cmbFormaPago->SetLista(fp, S("ID"), S("FPA_FORMA_PAGO"));
  cmbFormaPago->SetDataSource(dsDatos, S("CFV_FPA_ID"));
  cmbCuenta = new TWzLookupComboAvancat(pago);
  cmbCuenta->setObjectName(S("cmbCuenta"));
  cmbCuenta->SetLista(cdsCuentas, S("CUE_ID"), S("CUE_ALIAS"));
  cmbCuenta->SetDataSource(dsDatos, S("CFV_CUE_ID"));
  pg->addWidget(new QLabel(_("Fecha Pago"), pago), 0, 0);
  pg->addWidget(datPago, 0, 1);
  pg->addWidget(new QLabel(_("Forma de Pago"), pago), 1, 0);
  pg->addWidget(cmbFormaPago, 1, 1);
  pg->addWidget(new QLabel(_("Cuenta"), pago), 2, 0);
  pg->addWidget(cmbCuenta, 2, 1);
  v->addWidget(pago);
}

void TfrmCC_Factura_Vencimiento::RefrescarRelacionats() {
  if (!cdsCuentas->Active() || !cdsDatos->Active()) return;
  const TField* c = cdsDatos->FieldByName(S("CFV_CUE_ID"));
  const qint64 cuenta = c->IsNull() ? 0 : c->AsLargeInt();
  // The due date's own account stays offered when hidden; tills only of the invoice's shop.
  cdsCuentas->SetFiltered(false);
  // With account 12 and shop 3, a visible till of shop 4 is left out, while account 12, if hidden
  // and not a till, is still offered. When the due date has no account, 0 is put in, so the first
  // half admits visible accounts.
  cdsCuentas->SetFilter(S("(CUE_OCULTO = 0 or CUE_ID = %1) and (CUE_CAJA = 0 or CUE_EMP_ID = %2)")
                            .arg(cuenta)
                            .arg(OpticaFactura));
  cdsCuentas->SetFiltered(true);
}

bool TfrmCC_Factura_Vencimiento::Validar() {
  if (!TfrmFichaDetalle::Validar()) return false;
  // Only a payment date calls for an account; an unpaid due date may have one or not. The card's
  // Validar checks the same rule over all due dates, which also covers those that never went
  // through this editor.
  if (!cdsDatos->FieldByName(S("CFV_FECHA_PAGO"))->IsNull() && cdsDatos->FieldByName(S("CFV_CUE_ID"))->IsNull()) {
    MostrarAviso(_("Debe especificar la Cuenta donde imputar el Pago"));
    return false;
  }
  return true;
}
