/*
 * Holds the purchase invoice card, the editors for one line and one due date, and the invoice
 * list. Lines, breakdown and due dates are details of the card's dataset, and Reglas computes
 * directly on those same datasets. A changed line or discount leads to CalcularTotales and, if
 * that reports a change, to CalcularVencimientos; Validar sets the state from the due dates at
 * saving. The flags cargando_ and calculando_ stop the card's own writes from starting that chain
 * again. Card and list both delete through BorrarFacturaCompra.
 */
#include "purchasing/Compras_Facturas.h"

#include <QDate>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "dataset/Field.h"
#include "dataset/Money.h"
#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Mensaje.h"
#include "purchasing/Compras_Cabecera.h"
#include "purchasing/Compras_Albaranes_Gestion.h"
#include "purchasing/Compras_Partes.h"
#include "purchasing/Compras_Pedidos_Gestion.h"

using namespace FacturasCompra;

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// Midnight of the current day, so dates proposed by the card carry no time of day.
QDateTime Hoy() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }

// One statement on the card's connection; throws with the server's text.
QSqlQuery Ejecutar(const QString& cn, const QString& sql, const QVariantList& valores = {}) {
  // The values fill the question marks in their order. The query comes back executed but before
  // its first row, so a caller that wants data must call next().
  QSqlQuery q(QSqlDatabase::database(cn));
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q;
}

// A missing field or a null one counts as zero, so a half-filled line can still be computed.
Money Importe(const TField* f) { return !f || f->IsNull() ? Money() : f->AsMoney(); }

// A computed column the user cannot type into, written by the editor.
void PonerCalculado(TField* f, Money v) {
  // An equal value is not written, which avoids a needless change of the row and its OnChange. A
  // null field is written even when the new value is zero.
  if (!f->IsNull() && f->AsMoney() == v) return;
  // The field is writable just for this assignment. SetAsMoney can run an OnChange handler that
  // throws, so the read-only mark is put back on that path too before the error goes on.
  f->SetReadOnly(false);
  try {
    f->SetAsMoney(v);
  } catch (...) {
    f->SetReadOnly(true);
    throw;
  }
  f->SetReadOnly(true);
}

QString AvisoPeriodoCerrado() {
  return _("No se ha podido eliminar esta Factura de Compra,") + QStringLiteral("\n") +
         _("alguno de sus Pagos pertenece a un período cerrado");
}

void FormatoImporte(TClientDataSet* ds, std::initializer_list<const char*> campos) {
  // Shows two decimals and up to four when there are more: 12.5 appears with 50 cents and 12.3456
  // in full. Columns the dataset lacks are skipped.
  for (const char* c : campos)
    if (TField* f = ds->FindField(S(c))) f->SetDisplayFormat(S("#,##0.00##"));
}

}  // namespace

// --- the invoice card ----------------------------------------------------------------------------

TfrmCompras_Facturas::TfrmCompras_Facturas(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmCompras_Facturas"));
  setWindowTitle(_("Factura de Compra"));
  TablaHistorico = 23;
  // Each detail query below takes the invoice's key under the same parameter name, :ID.
  cdsDatos->SetCommandText(S("SELECT * FROM CO_FACTURAS WHERE FAC_ID = :ID"));
  cdsDatos->SetUpdateTableName(S("CO_FACTURAS"));
  spGeneraID.StoredProcName = S("CO_FACTURAS_AutoInc");

  TClientDataSet* proveedores = dmData ? dmData->Lookup(S("cdsProveedores")) : nullptr;
  // The supplier's name, tax number and address are lookups over FAC_PRV_ID and are not stored in
  // the invoice. Writing that one key changes all five, and an empty "Proveedor" tells
  // txtIdProveedorExit that the code is not known.
  if (proveedores) {
    const std::pair<const char*, const char*> lookups[] = {
        {"Proveedor", "PRV_RAZON_SOCIAL"},  {"Proveedor_NIF", "PRV_CIF"},       {"Proveedor_Direccion", "DIR_DIRECCION"},
        {"Proveedor_Poblacion", "DIR_POBLACION"}, {"Proveedor_CP", "DIR_CP"}};
    for (const auto& [nombre, columna] : lookups)
      cdsDatos->AddLookupField(S(nombre), TFieldType::ftString, S("FAC_PRV_ID"), proveedores, S("ID"), S(columna), 100);
  }
  if (TClientDataSet* e = dmData ? dmData->Lookup(S("cdsFac_Estados")) : nullptr)
    cdsDatos->AddLookupField(S("Estado"), TFieldType::ftString, S("FAC_FES_ID"), e, S("FES_ID"), S("FES_ESTADO"), 50);

  cdsLineas = NuevoDataSetFicha("cdsLineas", S("SELECT * FROM CO_FAC_LINEAS WHERE FLI_FAC_ID = :ID ORDER BY FLI_ID"));
  cdsLineas->SetUpdateTableName(S("CO_FAC_LINEAS"));
  cdsLineas->SetKeyFields(S("FLI_ID"));
  // Runs for lines appended by AnadirAlbaran as well as for those of the editor, so both get their
  // key and defaults in one place.
  cdsLineas->AfterInsert = [this](TClientDataSet& l) { NuevaLinea(l); };
  // Titles and formats need existing fields, hence the work is done after opening and again at
  // each later open.
  cdsLineas->AfterOpen = [this](TClientDataSet&) { PrepararLineas(); };
  cdsDatos->AddDetail(cdsLineas, S("FAC_ID"), S("FLI_FAC_ID"));

  // Has no insert handler, unlike the other two details: its page offers no buttons and just shows
  // the rows.
  cdsDesglose = NuevoDataSetFicha("cdsDesglose", S("SELECT * FROM CO_FAC_DESGLOSE WHERE FDE_FAC_ID = :ID ORDER BY FDE_ID"));
  cdsDesglose->SetUpdateTableName(S("CO_FAC_DESGLOSE"));
  cdsDesglose->SetKeyFields(S("FDE_ID"));
  cdsDesglose->AfterOpen = [](TClientDataSet& d) {
    ComprasPartes::Columnas(&d, {{"FDE_IVA", "IVA %"},
                                 {"FDE_RE", "R.Eq %"},
                                 {"FDE_IMPORTE_BASE", "Base Imponible"},
                                 {"FDE_IMPORTE_IVA", "IVA"},
                                 {"FDE_IMPORTE_RE", "R.Eq."}});
  };
  cdsDatos->AddDetail(cdsDesglose, S("FAC_ID"), S("FDE_FAC_ID"));

  cdsVencimientos = NuevoDataSetFicha("cdsVencimientos", S(
      "SELECT * FROM CO_FAC_VENCIMIENTOS WHERE FVE_FAC_ID = :ID ORDER BY FVE_FECHA_VENCIMIENTO, FVE_ID"));
  cdsVencimientos->SetUpdateTableName(S("CO_FAC_VENCIMIENTOS"));
  cdsVencimientos->SetKeyFields(S("FVE_ID"));
  if (TClientDataSet* fp = dmData ? dmData->Lookup(S("cdsFormasPago")) : nullptr)
    cdsVencimientos->AddLookupField(S("FormaPago"), TFieldType::ftString, S("FVE_FPA_ID"), fp, S("ID"),
                                    S("FPA_FORMA_PAGO"), 50);
  // A hidden account still names the payments it made.
  if (TClientDataSet* c = dmData ? dmData->Lookup(S("cdsCuentas")) : nullptr)
    cdsVencimientos->AddLookupField(S("Cuenta"), TFieldType::ftString, S("FVE_CUE_ID"), c, S("CUE_ID"), S("CUE_ALIAS"), 50);
  cdsVencimientos->AfterInsert = [this](TClientDataSet& v) { NuevoVencimiento(v); };
  cdsVencimientos->AfterOpen = [this](TClientDataSet&) { PrepararVencimientos(); };
  cdsDatos->AddDetail(cdsVencimientos, S("FAC_ID"), S("FVE_FAC_ID"));
  cdsDatos->SetCascadeDeletes(true);

  // Reglas receives the card's own datasets, not copies, so what it computes appears in the grids
  // and is saved with the card.
  Reglas.factura = cdsDatos;
  Reglas.lineas = cdsLineas;
  Reglas.desglose = cdsDesglose;
  Reglas.vencimientos = cdsVencimientos;
  // Lets Reglas ask for keys of new rows without knowing the connection or the location.
  Reglas.NuevaClave = [this](const char* tabla) { return NuevaClave(tabla); };

  // A clone of the shared suppliers: RefrescarRelacionats filters it for this invoice, and the
  // filter must not reach the dataset that other forms use.
  cdsProveedores = new TClientDataSet(this);
  cdsProveedores->setObjectName(S("cdsProveedores"));
  if (proveedores && proveedores->Active()) cdsProveedores->CloneCursor(proveedores);
  buscarProveedor = new TWzBuscarFitxa(this);
  buscarProveedor->Titol = _("Buscar Proveedor");
  buscarProveedor->Dades = cdsProveedores;
  buscarProveedor->OnSeleccionarRegistre = [this](QObject*, const QVariant& v) {
    // A null key means that nothing was chosen, and the invoice keeps its supplier.
    if (v.isNull()) return;
    // A row in browse state cannot be written, so editing has to start before the assignment.
    PonerEnEdicion();
    cdsDatos->FieldByName(S("FAC_PRV_ID"))->SetValue(v);
    // The search is a window of its own; the card is brought back to the front once the choice is
    // made.
    activateWindow();
    raise();
  };

  dsLineas = new TDataSource(cdsLineas, this);
  dsVencimientos = new TDataSource(cdsVencimientos, this);

  // --- header
  auto* raiz = new QVBoxLayout(Cuerpo());
  raiz->setContentsMargins(4, 4, 4, 4);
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
  txtIdProveedor = edit("txtIdProveedor", "FAC_PRV_ID");
  txtProveedor = edit("txtProveedor", "Proveedor");
  txtNIF = edit("txtNIF", "Proveedor_NIF");
  txtDireccion = edit("txtDireccion", "Proveedor_Direccion");
  txtPoblacion = edit("txtPoblacion", "Proveedor_Poblacion");
  txtCP = edit("txtCP", "Proveedor_CP");
  for (TWzEditAvancat* e : {txtProveedor, txtNIF, txtDireccion, txtPoblacion, txtCP}) {
    // Replaces the link's read-only hook with one that ignores its argument, so a change of the
    // row's state cannot make these edits writable. The click focus leaves them out of the Tab
    // order but still lets text be selected and copied.
    e->Enlace()->SoloLectura = [e](bool) { e->setReadOnly(true); };
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
  }
  txtNumero = edit("txtNumero", "FAC_NUMERO");
  txtConcepto = edit("txtConcepto", "FAC_CONCEPTO");
  datFecha = CrearControl<TWzDataAvancat>(grp, "datFecha", dsDatos, S("FAC_FECHA"));
  cmbFormaPago = new TWzLookupComboAvancat(grp);
  cmbFormaPago->setObjectName(S("cmbFormaPago"));
  if (TClientDataSet* fp = dmData ? dmData->Lookup(S("cdsCompras_FormasPago")) : nullptr)
    cmbFormaPago->SetLista(fp, S("CFP_ID"), S("CFP_FORMA_PAGO"));
  cmbFormaPago->SetDataSource(dsDatos, S("FAC_CFP_ID"));
  txtDtoComercial = edit("txtDtoComercial", "FAC_DTO_COMERCIAL");
  txtDtoPP = edit("txtDtoPP", "FAC_DTO_PP");
  txtImporteDto = edit("txtImporteDto", "FAC_IMPORTE_DTO");
  txtImporteBase = edit("txtImporteBase", "FAC_IMPORTE_BASE");
  txtImporteIva = edit("txtImporteIva", "FAC_IMPORTE_IVA");
  txtImporteRecEq = edit("txtImporteRecEq", "FAC_IMPORTE_REC_EQ");
  txtImporteTotal = edit("txtImporteTotal", "FAC_IMPORTE_TOTAL");
  // Worked by the card, never typed, whatever the row's state.
  for (TWzEditAvancat* e : {txtImporteDto, txtImporteBase, txtImporteIva, txtImporteRecEq, txtImporteTotal}) {
    e->Enlace()->SoloLectura = [e](bool) { e->setReadOnly(true); };
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
  }
  btnVerProveedor = new QToolButton(grp);
  btnVerProveedor->setObjectName(S("btnVerProveedor"));
  btnVerProveedor->setText(_("Ver Proveedor"));
  lblEstado = new QLabel(grp);
  lblEstado->setObjectName(S("lblEstado"));
  QFont grande = lblEstado->font();
  // Doubles the size of the label's own font, so 9 points become 18 and the state stands out
  // whatever the base size.
  grande.setPointSize(grande.pointSize() * 2);
  grande.setBold(true);
  lblEstado->setFont(grande);

  etiqueta(_("Código"), txtIdProveedor, 0, 0);
  g->addWidget(txtIdProveedor, 0, 1);
  etiqueta(_("Proveedor"), txtProveedor, 0, 2);
  g->addWidget(txtProveedor, 0, 3, 1, 3);
  g->addWidget(btnVerProveedor, 0, 6);
  etiqueta(_("N.I.F."), txtNIF, 1, 0);
  g->addWidget(txtNIF, 1, 1);
  etiqueta(_("Dirección"), txtDireccion, 1, 2);
  g->addWidget(txtDireccion, 1, 3, 1, 4);
  etiqueta(_("Población"), txtPoblacion, 2, 0);
  g->addWidget(txtPoblacion, 2, 1, 1, 3);
  etiqueta(_("C.P."), txtCP, 2, 4);
  g->addWidget(txtCP, 2, 5);
  etiqueta(_("Num. Factura"), txtNumero, 3, 0);
  g->addWidget(txtNumero, 3, 1);
  etiqueta(_("Fecha"), datFecha, 3, 2);
  g->addWidget(datFecha, 3, 3);
  etiqueta(_("Forma Pago"), cmbFormaPago, 3, 4);
  g->addWidget(cmbFormaPago, 3, 5, 1, 2);
  etiqueta(_("Concepto"), txtConcepto, 4, 0);
  g->addWidget(txtConcepto, 4, 1, 1, 3);
  g->addWidget(lblEstado, 4, 4, 1, 3);
  etiqueta(_("Dto. Comercial (%)"), txtDtoComercial, 5, 0);
  g->addWidget(txtDtoComercial, 5, 1);
  etiqueta(_("Dto. P.P. (%)"), txtDtoPP, 5, 2);
  g->addWidget(txtDtoPP, 5, 3);
  etiqueta(_("Importe Dto."), txtImporteDto, 5, 4);
  g->addWidget(txtImporteDto, 5, 5);
  etiqueta(_("Base Imponible"), txtImporteBase, 6, 0);
  g->addWidget(txtImporteBase, 6, 1);
  etiqueta(_("IVA"), txtImporteIva, 6, 2);
  g->addWidget(txtImporteIva, 6, 3);
  etiqueta(_("R. Eq."), txtImporteRecEq, 6, 4);
  g->addWidget(txtImporteRecEq, 6, 5);
  etiqueta(_("Total"), txtImporteTotal, 7, 4);
  g->addWidget(txtImporteTotal, 7, 5);
  raiz->addWidget(grp);

  auto* acciones = new QHBoxLayout;
  raiz->addLayout(acciones);
  btnDevolverFactura = BotonCompra(Cuerpo(), acciones, "btnDevolverFactura", _("Devolver Factura"));
  btnDuplicar = BotonCompra(Cuerpo(), acciones, "btnDuplicar", _("Duplicar"));
  btnDuplicar->setToolTip(_("Crear duplicado de esta Factura"));
  acciones->addStretch(1);

  // --- lines, due dates, breakdown, comments
  pgcFactura = new QTabWidget(Cuerpo());
  pgcFactura->setObjectName(S("pgcFactura"));
  // botones is a reference to the caller's pointer, so each call turns bl to the new page's row.
  // The buttons of a page must therefore be created before the next call of pagina.
  auto pagina = [this](const QString& titulo, QHBoxLayout*& botones) {
    auto* p = new QWidget(pgcFactura);
    auto* l = new QVBoxLayout(p);
    botones = new QHBoxLayout;
    l->addLayout(botones);
    pgcFactura->addTab(p, titulo);
    return p;
  };
  QHBoxLayout* bl = nullptr;
  QWidget* pLineas = pagina(_("Líneas de Factura"), bl);
  btnAnadirAlbaran = BotonCompra(pLineas, bl, "btnAnadirAlbaran", _("Añadir Albarán"));
  btnLineas_Nueva = BotonCompra(pLineas, bl, "btnLineas_Nueva", _("Añadir Línea"));
  btnLineas_Editar = BotonCompra(pLineas, bl, "btnLineas_Editar", _("Editar Línea"));
  btnLineas_Eliminar = BotonCompra(pLineas, bl, "btnLineas_Eliminar", _("Eliminar Línea"));
  bl->addStretch(1);
  gridLineas = new TGridDatos(pLineas);
  gridLineas->setObjectName(S("gridLineas"));
  pLineas->layout()->addWidget(gridLineas);

  QWidget* pVtos = pagina(_("Vencimientos"), bl);
  btnVtos_Nuevo = BotonCompra(pVtos, bl, "btnVtos_Nuevo", _("Añadir Vencimiento"));
  btnVtos_Editar = BotonCompra(pVtos, bl, "btnVtos_Editar", _("Editar Vencimiento"));
  btnVtos_Eliminar = BotonCompra(pVtos, bl, "btnVtos_Eliminar", _("Eliminar Vencimiento"));
  bl->addStretch(1);
  gridVencimientos = new TGridDatos(pVtos);
  gridVencimientos->setObjectName(S("gridVencimientos"));
  pVtos->layout()->addWidget(gridVencimientos);

  QWidget* pDesglose = pagina(_("Desglose"), bl);
  gridDesglose = new TGridDatos(pDesglose);
  gridDesglose->setObjectName(S("gridDesglose"));
  pDesglose->layout()->addWidget(gridDesglose);

  QWidget* pComentarios = pagina(_("Comentarios"), bl);
  memComentarios = CrearControl<TWzMemoAvancat>(pComentarios, "memComentarios", dsDatos, S("FAC_COMENTARIOS"));
  pComentarios->layout()->addWidget(memComentarios);
  raiz->addWidget(pgcFactura, 1);

  // Goes through ConectarBotonCompra, which catches what the action throws, so the click handlers
  // can throw freely.
  auto conectar = [this](QToolButton* b, void (TfrmCompras_Facturas::*accion)()) { ConectarBotonCompra(this, b, accion); };
  conectar(btnAnadirAlbaran, &TfrmCompras_Facturas::btnAnadirAlbaranClick);
  conectar(btnLineas_Nueva, &TfrmCompras_Facturas::btnLineas_NuevaClick);
  conectar(btnLineas_Editar, &TfrmCompras_Facturas::btnLineas_EditarClick);
  conectar(btnLineas_Eliminar, &TfrmCompras_Facturas::btnLineas_EliminarClick);
  conectar(btnVtos_Nuevo, &TfrmCompras_Facturas::btnVtos_NuevoClick);
  conectar(btnVtos_Editar, &TfrmCompras_Facturas::btnVtos_EditarClick);
  conectar(btnVtos_Eliminar, &TfrmCompras_Facturas::btnVtos_EliminarClick);
  conectar(btnDevolverFactura, &TfrmCompras_Facturas::btnDevolverFacturaClick);
  conectar(btnDuplicar, &TfrmCompras_Facturas::btnDuplicarClick);
  conectar(btnVerProveedor, &TfrmCompras_Facturas::btnVerProveedorClick);
  // The button is usable when HayFicha knows the same form name that btnVerProveedorClick opens.
  btnVerProveedor->setEnabled(HayFicha(S("TfrmProveedor")));
  // This signal does not pass through ConectarBotonCompra, so it needs its own catch to keep
  // exceptions out of Qt's event loop.
  connect(gridVencimientos, &TGridDatos::Activada, this, [this] {
    try {
      btnVtos_EditarClick();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  });
  // The events of both edits arrive in eventFilter, which opens the supplier search.
  for (QWidget* w : {static_cast<QWidget*>(txtIdProveedor), static_cast<QWidget*>(txtProveedor)}) w->installEventFilter(this);
  resize(1000, 700);
}

void TfrmCompras_Facturas::FormCreate() {
  TfrmFicha::FormCreate();
  gridLineas->SetDataSet(cdsLineas);
  // Units and tax base are summed below the lines, over the rows of the grid.
  gridLineas->AnadirResumen(S("FLI_UNIDADES"), TTipoResumen::Suma);
  gridLineas->AnadirResumen(S("FLI_IMPORTE_BASE"), TTipoResumen::Suma);
  gridVencimientos->SetDataSet(cdsVencimientos);
  gridDesglose->SetDataSet(cdsDesglose);
}

void TfrmCompras_Facturas::PrepararLineas() {
  ComprasPartes::Columnas(cdsLineas, {{"FLI_CONCEPTO", "Concepto"},
                                      {"FLI_ALBARAN", "Albarán"},
                                      {"FLI_UNIDADES", "Unidades"},
                                      {"FLI_IMPORTE_PVP", "P.V.C."},
                                      {"FLI_DTO", "Dto. %"},
                                      {"FLI_IMPORTE_BASE", "Base Imponible"},
                                      {"FLI_IVA", "IVA %"},
                                      {"FLI_REC_EQ", "R.Eq %"},
                                      {"FLI_IMPORTE_TOTAL", "Total"}});
  FormatoImporte(cdsLineas, {"FLI_IMPORTE_PVP", "FLI_IMPORTE_BASE", "FLI_IMPORTE_TOTAL"});
}

void TfrmCompras_Facturas::PrepararVencimientos() {
  ComprasPartes::Columnas(cdsVencimientos, {{"FVE_IMPORTE", "Importe"},
                                            {"FVE_FECHA_VENCIMIENTO", "Fecha Vto."},
                                            {"FVE_FECHA_PAGO", "Fecha Pago"},
                                            {"FormaPago", "Forma de Pago"},
                                            {"Cuenta", "Cuenta"}});
}

// Gives 0 for a closed dataset, an unknown field and a null value alike; callers therefore read 0
// as "none", as with the supplier and the shop.
qint64 TfrmCompras_Facturas::Entero(const char* campo) const {
  TField* f = cdsDatos->Active() ? cdsDatos->FindField(S(campo)) : nullptr;
  return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// Takes a number from the table's own procedure, such as CO_FAC_LINEAS_AutoInc, and adds the
// location to it. With 100 locations at most, number 57 at location 3 gives 5703. Keys of two
// locations cannot meet while IdUbicacion lies between 0 and MaxUbicaciones - 1, and a row has its
// final key before it is saved.
qint64 TfrmCompras_Facturas::NuevaClave(const char* tabla) const {
  TProcedimientoClave p;
  p.StoredProcName = S(tabla) + S("_AutoInc");
  return p.Ejecutar(Conexion()) * MaxUbicaciones + IdUbicacion;
}

void TfrmCompras_Facturas::PonerEnEdicion() {
  // Acts from browse state alone: a row already in edit or insert stays as it is, and an empty
  // dataset has nothing to edit. Handlers can thus call it freely before writing.
  if (cdsDatos->Active() && cdsDatos->State() == TDataSetState::dsBrowse && !cdsDatos->IsEmpty()) cdsDatos->Edit();
}

void TfrmCompras_Facturas::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  // A hidden supplier still shows on an old invoice; creditors are no suppliers.
  if (cdsProveedores->Active()) {
    cdsProveedores->SetFiltered(false);
    cdsProveedores->SetFilter(S("(PRV_OCULTO = 0 and PRV_ACREEDOR = 0) or ID = %1").arg(Entero("FAC_PRV_ID")));
    cdsProveedores->SetFiltered(true);
  }
  // Shared by both discounts. The check of cargando_ lets the card write defaults without starting
  // a calculation.
  auto calcular = [this](TField&) {
    if (!cargando_) CalcularTotales();
  };
  cdsDatos->FieldByName(S("FAC_DTO_COMERCIAL"))->OnChange = calcular;
  cdsDatos->FieldByName(S("FAC_DTO_PP"))->OnChange = calcular;
  // Another payment method changes the due dates but not the amounts, so the totals are not worked
  // again.
  cdsDatos->FieldByName(S("FAC_CFP_ID"))->OnChange = [this](TField&) {
    if (!cargando_) CalcularVencimientos();
  };
  // Keeps the large label in step, whether the state comes from Validar or from returning the
  // invoice.
  cdsDatos->FieldByName(S("FAC_FES_ID"))->OnChange = [this](TField&) { MostrarEstado(); };
  MostrarEstado();
}

void TfrmCompras_Facturas::MostrarEstado() {
  // Reads the lookup's text and not the key; a state that is null or not in the list leaves the
  // label empty.
  const QVariant e = cdsDatos->Active() ? cdsDatos->FieldByName(S("Estado"))->Value() : QVariant();
  lblEstado->setText(e.toString());
}

void TfrmCompras_Facturas::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  // Keeps the OnChange handlers quiet while the defaults are written. The rollback restores the
  // flag at the end of the method, also when a write throws.
  QScopedValueRollback<bool> c(cargando_, true);
  cdsDatos->FieldByName(S("FAC_FECHA"))->SetValue(Hoy());
  for (const char* campo : {"FAC_DTO_COMERCIAL", "FAC_DTO_PP"}) cdsDatos->FieldByName(S(campo))->SetAsMoney(Money());
  for (const char* campo : {"FAC_IMPORTE_BASE", "FAC_IMPORTE_DTO", "FAC_IMPORTE_IVA", "FAC_IMPORTE_REC_EQ", "FAC_IMPORTE_TOTAL"})
    PonerCalculado(cdsDatos->FieldByName(S(campo)), Money());
  cdsDatos->FieldByName(S("FAC_FES_ID"))->SetValue(kEstadoPendiente);
  // Called directly as well, because the handler on FAC_FES_ID is set by RefrescarRelacionats and
  // may not be in place yet.
  MostrarEstado();
}

void TfrmCompras_Facturas::NuevaLinea(TClientDataSet& l) {
  // A row that already has its key is left alone, so its values are not overwritten with defaults.
  if (!l.FieldByName(S("FLI_ID"))->IsNull()) return;
  l.FieldByName(S("FLI_ID"))->SetValue(NuevaClave("CO_FAC_LINEAS"));
  // Ties the line to the invoice by key, which a new invoice needs to have by now.
  l.FieldByName(S("FLI_FAC_ID"))->SetValue(cdsDatos->FieldByName(S("FAC_ID"))->Value());
  l.FieldByName(S("FLI_UNIDADES"))->SetValue(1);
  for (const char* c : {"FLI_IMPORTE_PVP", "FLI_DTO", "FLI_IVA", "FLI_REC_EQ"}) l.FieldByName(S(c))->SetAsMoney(Money());
  // The line editor keeps these read-only.
  for (const char* c : {"FLI_IMPORTE_BASE", "FLI_IMPORTE_TOTAL"}) {
    TField* f = l.FieldByName(S(c));
    // Remembers the mark as found and puts that back, where PonerCalculado would leave the field
    // read-only in any case.
    const bool soloLectura = f->ReadOnly();
    f->SetReadOnly(false);
    f->SetAsMoney(Money());
    f->SetReadOnly(soloLectura);
  }
}

void TfrmCompras_Facturas::NuevoVencimiento(TClientDataSet& v) {
  // Same guard as in NuevaLinea: the defaults go to rows without a key.
  if (!v.FieldByName(S("FVE_ID"))->IsNull()) return;
  v.FieldByName(S("FVE_ID"))->SetValue(NuevaClave("CO_FAC_VENCIMIENTOS"));
  v.FieldByName(S("FVE_FAC_ID"))->SetValue(cdsDatos->FieldByName(S("FAC_ID"))->Value());
  v.FieldByName(S("FVE_EPL_ID"))->SetValue(IdEmpleado);
  v.FieldByName(S("FVE_FECHA_VENCIMIENTO"))->SetValue(Hoy());
  // Proposes today and the remaining amount as Reglas reckons it; the user can change both in the
  // editor.
  v.FieldByName(S("FVE_IMPORTE"))->SetAsMoney(Reglas.ImporteRestante());
}

// --- totals and due dates --------------------------------------------------------------------------

void TfrmCompras_Facturas::CalcularTotales() {
  // Writing results can set off the OnChange handlers that lead here; the flag turns such nested
  // calls away.
  if (calculando_ || !cdsDatos->Active()) return;
  QScopedValueRollback<bool> enCalculo(calculando_, true);
  PonerEnEdicion();
  // A line still being edited is posted first, so its latest values enter the sums.
  if (cdsLineas->Editing()) cdsLineas->Post();
  // Reglas may move the cursor of the lines, so the current one is remembered by key and found
  // again afterwards. An empty list has nothing to return to.
  const QVariant actual = cdsLineas->IsEmpty() ? QVariant() : cdsLineas->FieldByName(S("FLI_ID"))->Value();
  const bool cambio = Reglas.CalcularTotales();
  if (!actual.isNull()) cdsLineas->Locate(S("FLI_ID"), actual);
  if (cambio) {
    // Cleared by hand before the scope ends, because CalcularVencimientos can stop at a question
    // and a calculation started from there must not be turned away. The rollback later restores
    // the same false, since the method is not entered with the flag set.
    calculando_ = false;
    CalcularVencimientos();
  }
}

void TfrmCompras_Facturas::CalcularVencimientos() {
  if (!cdsDatos->Active()) return;
  TField* forma = cdsDatos->FieldByName(S("FAC_CFP_ID"));
  // Without a payment method there is no basis for due dates, so the existing ones stay.
  if (forma->IsNull()) return;
  // The user is asked just when there are due dates to lose. An invoice without them gets them
  // directly, and a refusal leaves them untouched.
  if (!cdsVencimientos->IsEmpty() && !Confirmar(_("¿ Desea volver a calcular los Vencimientos de la Factura ?")))
    return;
  PonerEnEdicion();
  std::optional<qint64> clave;
  std::optional<int> plazos;
  if (TClientDataSet* fp = dmData ? dmData->Lookup(S("cdsCompras_FormasPago")) : nullptr) {
    const QVariant p = fp->Lookup(S("CFP_ID"), forma->Value(), S("CFP_PLAZOS"));
    // Lookup gives null both for an unknown method and for a known one without CFP_PLAZOS; asking
    // for the key itself tells them apart. Method 3 without instalments gives clave 3 and empty
    // plazos, an unknown method leaves both empty.
    const QVariant existe = fp->Lookup(S("CFP_ID"), forma->Value(), S("CFP_ID"));
    if (!existe.isNull()) {
      clave = forma->AsLargeInt();
      if (!p.isNull()) plazos = p.toInt();
    }
  }
  Reglas.RehacerVencimientos(clave, plazos);
}

// --- lines -------------------------------------------------------------------------------------

void TfrmCompras_Facturas::AnadirAlbaran(qint64 ALB_ID) {
  if (!cdsDatos->Active()) return;
  // The left join with F.FLI_ID IS NULL keeps the lines that no saved invoice holds. Lines added
  // to this card and not yet saved are unknown to the server, hence the set below.
  QSqlQuery q = Ejecutar(Conexion(), S(
      "SELECT L.ALI_ID, A.ALB_NUMERO, A.ALB_PRV_ID, L.ALI_NOMBRE, L.ALI_UNIDADES, L.ALI_DTO_COMPRA, L.ALI_IVA, "
      "L.ALI_REC_EQ, L.ALI_PVC FROM CO_ALB_LINEAS L JOIN CO_ALBARANES A ON A.ALB_ID = L.ALI_ALB_ID "
      "LEFT JOIN CO_FAC_LINEAS F ON F.FLI_ALI_ID = L.ALI_ID WHERE L.ALI_ALB_ID = ? AND F.FLI_ID IS NULL "
      "ORDER BY L.ALI_ID"), {ALB_ID});
  // Lines this invoice holds already, saved or not: a delivery-note line is invoiced once.
  QSet<qint64> enFactura;
  // Reads the column by row number, which leaves the current line of the grid out of it.
  const int col = cdsLineas->FieldByName(S("FLI_ALI_ID"))->Index();
  for (int i = 0; i < cdsLineas->RecordCount(); ++i) {
    const QVariant v = cdsLineas->ValueAt(i, col);
    if (!v.isNull()) enFactura.insert(v.toLongLong());
  }
  bool primera = true;
  int anadidas = 0;
  while (q.next()) {
    const QSqlRecord r = q.record();
    // The header is touched at the first row found, so a note with nothing left to invoice does
    // not even put the card into edit.
    if (primera) {
      primera = false;
      PonerEnEdicion();
      QScopedValueRollback<bool> c(cargando_, true);
      // Supplier and concept are filled in just when empty: the first note added gives them, and a
      // second note does not replace them.
      if (Entero("FAC_PRV_ID") == 0) cdsDatos->FieldByName(S("FAC_PRV_ID"))->SetValue(r.value(S("ALB_PRV_ID")));
      TField* concepto = cdsDatos->FieldByName(S("FAC_CONCEPTO"));
      if (concepto->AsString().isEmpty()) concepto->SetAsString(r.value(S("ALB_NUMERO")).toString().left(50));
    }
    // Adding the same note twice before saving thus adds nothing the second time.
    if (enFactura.contains(r.value(S("ALI_ID")).toLongLong())) continue;
    const Money pvc = VariantAMoneda(r.value(S("ALI_PVC"))), dto = VariantAMoneda(r.value(S("ALI_DTO_COMPRA")));
    const Money iva = VariantAMoneda(r.value(S("ALI_IVA"))), re = VariantAMoneda(r.value(S("ALI_REC_EQ")));
    const qint64 unidades = r.value(S("ALI_UNIDADES")).toLongLong();
    // Amounts come from the same function the line editor uses, so a line from a note and a typed
    // one agree.
    const TImportesLinea imp = FacturasCompra::ImportesLinea(unidades, pvc, dto, iva, re);
    // Append runs NuevaLinea, which sets key, invoice and zero amounts; the assignments below then
    // replace the defaults with the note's values.
    cdsLineas->Append();
    cdsLineas->FieldByName(S("FLI_CONCEPTO"))->SetAsString(r.value(S("ALI_NOMBRE")).toString().left(50));
    cdsLineas->FieldByName(S("FLI_ALI_ID"))->SetValue(r.value(S("ALI_ID")));
    cdsLineas->FieldByName(S("FLI_ALBARAN"))->SetAsString(r.value(S("ALB_NUMERO")).toString().left(50));
    cdsLineas->FieldByName(S("FLI_UNIDADES"))->SetValue(int(unidades));
    cdsLineas->FieldByName(S("FLI_IMPORTE_PVP"))->SetAsMoney(pvc);
    cdsLineas->FieldByName(S("FLI_DTO"))->SetAsMoney(dto);
    cdsLineas->FieldByName(S("FLI_IVA"))->SetAsMoney(iva);
    cdsLineas->FieldByName(S("FLI_REC_EQ"))->SetAsMoney(re);
    cdsLineas->FieldByName(S("FLI_IMPORTE_BASE"))->SetAsMoney(imp.base);
    cdsLineas->FieldByName(S("FLI_IMPORTE_TOTAL"))->SetAsMoney(imp.total);
    cdsLineas->Post();
    ++anadidas;
  }
  // Calculated once after the last line and not per line, which also keeps the question about due
  // dates from coming up for each one. With no line added nothing is recalculated.
  if (anadidas > 0) CalcularTotales();
}

void TfrmCompras_Facturas::btnAnadirAlbaranClick() {
  if (!cdsDatos->Active()) return;
  // The picker stays open beside the card and calls back later for the chosen notes; the guarded
  // pointer makes those calls harmless once the card is gone.
  QPointer<TfrmCompras_Facturas> yo(this);
  auto* l = TfrmGestion::CreateSeleccionMultiple<TfrmCompras_Albaranes_Gestion>(this, [yo](qint64 id) {
    if (yo) yo->AnadirAlbaran(id);
  });
  l->PrepararSeleccion();
  // While the invoice has no supplier this passes 0, which shows the notes of every supplier. The
  // combo stays enabled.
  l->FijarProveedor(Entero("FAC_PRV_ID"), false);
}

void TfrmCompras_Facturas::btnLineas_NuevaClick() {
  // The editor reports back after its own save, when the card may already be destroyed, so it
  // holds a guarded pointer. The totals are worked at that moment and not while the user types.
  QPointer<TfrmCompras_Facturas> yo(this);
  TfrmFichaDetalle::CreateNuevaAlGuardar<TfrmCompras_Facturas_Lineas>(this, cdsLineas, cdsDatos, [yo] {
    if (yo) yo->CalcularTotales();
  });
}

void TfrmCompras_Facturas::btnLineas_EditarClick() {
  if (!cdsLineas->Active() || cdsLineas->IsEmpty()) return;
  QPointer<TfrmCompras_Facturas> yo(this);
  TfrmFichaDetalle::CreateEditarAlGuardar<TfrmCompras_Facturas_Lineas>(this, cdsLineas, cdsDatos, [yo] {
    if (yo) yo->CalcularTotales();
  });
}

void TfrmCompras_Facturas::btnLineas_EliminarClick() {
  if (!cdsLineas->Active() || cdsLineas->IsEmpty()) return;
  // Ends an edit in progress. Cancelling a line that was being inserted takes it out, so the list
  // can be empty afterwards and is checked again.
  if (cdsLineas->Editing()) cdsLineas->Cancel();
  if (cdsLineas->IsEmpty()) return;
  cdsLineas->Delete();
  PonerEnEdicion();
  CalcularTotales();
}

void TfrmCompras_Facturas::btnVtos_NuevoClick() {
  auto* f = TfrmFichaDetalle::CreateNueva<TfrmCompras_Facturas_Vencimientos>(this, cdsVencimientos, cdsDatos);
  // The shop is known to the editor just from here on, so its accounts are filtered again with it.
  f->OpticaFactura = Entero("FAC_EMP_ID");
  f->RefrescarRelacionats();
}

void TfrmCompras_Facturas::btnVtos_EditarClick() {
  if (!cdsVencimientos->Active() || cdsVencimientos->IsEmpty()) return;
  auto* f = TfrmFichaDetalle::CreateEditar<TfrmCompras_Facturas_Vencimientos>(this, cdsVencimientos, cdsDatos);
  f->OpticaFactura = Entero("FAC_EMP_ID");
  f->RefrescarRelacionats();
}

void TfrmCompras_Facturas::btnVtos_EliminarClick() {
  if (!cdsVencimientos->Active() || cdsVencimientos->IsEmpty()) return;
  if (cdsVencimientos->Editing()) cdsVencimientos->Cancel();
  if (cdsVencimientos->IsEmpty()) return;
  cdsVencimientos->Delete();
  // The amounts do not depend on the due dates, so no totals are worked; the invoice goes into
  // edit and its state is set again by Validar at saving.
  PonerEnEdicion();
}

// --- supplier ------------------------------------------------------------------------------------

void TfrmCompras_Facturas::BuscarProveedor() {
  // An invoice that cannot be edited does not open the search, since its choice could not be
  // written.
  if (!dsDatos->PuedeEditar()) return;
  buscarProveedor->Buscar();
}

void TfrmCompras_Facturas::txtIdProveedorExit() {
  if (!cdsDatos->Active() || !dsDatos->PuedeEditar()) return;
  // The name is a lookup over the code, so it is empty both for no code and for one that is not in
  // the list; the search opens in either case.
  if (cdsDatos->FieldByName(S("Proveedor"))->AsString().isEmpty()) BuscarProveedor();
}

bool TfrmCompras_Facturas::eventFilter(QObject* o, QEvent* e) {
  if (o == txtIdProveedor || o == txtProveedor) {
    // An exception must not pass through Qt's event delivery, so it is shown here.
    try {
      if (e->type() == QEvent::MouseButtonDblClick) {
        BuscarProveedor();
        // Ends the double click here, so the edit does not select a word behind the search window.
        return true;
      }
      // A filter sees the event before its widget does, so the typed code is not in the field yet.
      // The check is queued to run later, which is why it carries a guarded pointer and its own
      // catch: the surrounding one has ended by then.
      if (e->type() == QEvent::FocusOut && o == txtIdProveedor) {
        // After the edit wrote what was typed.
        QMetaObject::invokeMethod(this, [p = QPointer<TfrmCompras_Facturas>(this)] {
          if (!p) return;
          try {
            p->txtIdProveedorExit();
          } catch (const std::exception& ex) {
            MostrarExcepcion(ex);
          }
        }, Qt::QueuedConnection);
      }
    } catch (const std::exception& ex) {
      MostrarExcepcion(ex);
    }
  }
  return TfrmFicha::eventFilter(o, e);
}

void TfrmCompras_Facturas::btnVerProveedorClick() {
  const qint64 prv = Entero("FAC_PRV_ID");
  if (prv == 0) return;
  TAperturaFicha a;
  a.propietario = this;
  a.id = prv;
  // Reads the shared suppliers again after the supplier was saved, as the lookups of this card
  // draw on them. It captures nothing, so it may run after the card is gone.
  a.alGuardar = [] {
    if (dmData)
      if (TClientDataSet* p = dmData->Lookup(S("cdsProveedores"))) p->Refresh();
  };
  ::AbrirFicha(S("TfrmProveedor"), a);
}

// --- saving ----------------------------------------------------------------------------------------

bool TfrmCompras_Facturas::Validar() {
  if (!TfrmFicha::Validar()) return false;
  // A due date still in edit is posted first; otherwise the checks of Reglas would miss its
  // payment or account.
  if (cdsVencimientos->Editing()) cdsVencimientos->Post();
  if (Reglas.HayPagoSinCuenta()) {
    MostrarAviso(_("Tiene que especificar la Cuenta por la que se ha realizado el Pago"));
    return false;
  }
  // The state follows the due dates at every save (a returned invoice keeps its own).
  PonerEnEdicion();
  const int estado = Reglas.Estado();
  TField* f = cdsDatos->FieldByName(S("FAC_FES_ID"));
  // Written just when it differs or is null, so an unchanged state adds no change to the row and
  // does not fire its handler.
  if (f->IsNull() || f->AsInteger() != estado) f->SetValue(estado);
  return true;
}

// The case is recognised by the name of the unique constraint inside the server's message. If that
// constraint is renamed in the database, the user gets the base's general error instead.
void TfrmCompras_Facturas::cdsDatosReconcileError(const EReconcileError& error) {
  // Another invoice saved a delivery-note line of this one first (another workstation).
  if (error.Message().contains(S("UQ_CO_FLI_ALI"), Qt::CaseInsensitive)) {
    MostrarAviso(_("No se han podido guardar los Datos.") + QStringLiteral("\n\n") +
                 _("Alguna línea de Albarán de esta Factura ya está en otra Factura de Compra.") + QStringLiteral("\n") +
                 _("Elimine esa línea o vuelva a añadir el Albarán."));
    return;
  }
  TfrmFicha::cdsDatosReconcileError(error);
}

// --- other buttons ---------------------------------------------------------------------------------

void TfrmCompras_Facturas::btnDevolverFacturaClick() {
  if (!cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  if (!Confirmar(_("¿ Está seguro que desea anotar esta Factura como Devuelta ?"))) return;
  if (Reglas.HayPagos())
    MostrarAviso(_("Recuerde que esta Factura tiene Pagos realizados, deberá introducir los correspondientes Abonos"));
  PonerEnEdicion();
  // Changes the row in the card alone; the state reaches the database when the card is saved.
  // Payments bring a reminder but do not prevent the return.
  cdsDatos->FieldByName(S("FAC_FES_ID"))->SetValue(kEstadoDevuelta);
}

void TfrmCompras_Facturas::btnDuplicarClick() {
  // The server copies the stored invoice, so one that was never saved cannot be duplicated, and
  // changes not yet saved are not in the copy.
  if (Clave() <= 0 || cdsDatos->State() == TDataSetState::dsInsert) return;
  if (!Confirmar(_("¿ Desea crear un duplicado de esta Factura ?"))) return;
  qint64 copia = 0;
  {
    TRelojEspera reloj;
    TTransaccion t(Conexion());
    QSqlQuery q = Ejecutar(Conexion(), S("SELECT CO_FAC_ID_GEN FROM CO_FAC_Duplicar(?, ?, ?)"),
                           {Clave(), IdOptica, IdEmpleado});
    if (!q.next()) throw EDatabaseError(MensajeServidor(q.lastError()));
    copia = q.value(0).toLongLong();
    // Closes the result before the commit, so no open cursor hangs on the transaction that is
    // about to end.
    q.finish();
    t.Commit();
  }
  // Outside the block above, so the copy is already committed when its card reads it.
  TfrmFicha::CreateConId<TfrmCompras_Facturas>(this, copia);
}

// True means deleted, and false means refused for a payment in a closed period, with the warning
// already shown. Other failures are thrown on, so callers need to handle both a false result and
// an exception.
bool BorrarFacturaCompra(const QString& conexion, qint64 FAC_ID) {
  try {
    TTransaccion t(conexion);
    Ejecutar(conexion, S("EXECUTE PROCEDURE FAC_Borrar(?)"), {FAC_ID});
    t.Commit();
    return true;
  } catch (const EDatabaseError& e) {
    const QString m = QString::fromUtf8(e.what());
    // The refusal is known either by its code or by its text, whichever the server's message
    // carries. The text has to match the one raised in the database to the letter.
    if (m.contains(S("CO_FAC_PERIODO_CERRADO"), Qt::CaseInsensitive) ||
        m.contains(QStringLiteral("alguno de sus Pagos pertenece a un período cerrado"))) {
      MostrarAviso(AvisoPeriodoCerrado());
      return false;
    }
    throw;
  }
}

void TfrmCompras_Facturas::btnBorrarClick() {
  if (btnBorrar->isHidden() || !btnBorrar->isEnabled() || !cdsDatos->Active()) return;
  if (!Confirmar(_("¿ Está seguro que desea eliminar esta Ficha ?"))) return;
  // An invoice that exists just in this card needs no call to the server; dropping the local rows
  // is enough.
  const bool guardada = cdsDatos->State() != TDataSetState::dsInsert && Clave() > 0 &&
                        cdsDatos->UpdateStatus() != TUpdateStatus::usInserted;
  try {
    // A false result has already been explained to the user, so the card simply stays open.
    if (guardada && !BorrarFacturaCompra(Conexion(), Clave())) return;
  } catch (const std::exception& e) {
    // The card stays as it was, with what was typed.
    MostrarExcepcion(e);
    return;
  }
  // The row is gone from the server, so what was typed is dropped before closing; pending updates
  // would otherwise refer to a deleted invoice.
  if (cdsDatos->Editing()) cdsDatos->Cancel();
  cdsDatos->CancelUpdates();
  // Tells the opener that something changed. Its failure is swallowed because the deletion is done
  // and the card still has to close.
  if (AlGuardar) {
    try {
      AlGuardar();
    } catch (...) {
    }
  }
  CerrarConfirmando(false, false);
}

// --- the line editor ------------------------------------------------------------------------------

TfrmCompras_Facturas_Lineas::TfrmCompras_Facturas_Lineas(QWidget* owner) : TfrmFichaDetalle(owner) {
  setObjectName(S("frmCompras_Facturas_Lineas"));
  setWindowTitle(_("Línea de Factura"));
  auto* g = new QGridLayout(Cuerpo());
  int fila = 0;
  // Adds one labelled edit per call and moves fila down, so the order of the calls is the order on
  // screen.
  auto edit = [&](const char* nombre, const char* campo, const QString& titulo) {
    auto* e = CrearControl<TWzEditAvancat>(Cuerpo(), nombre, dsDatos, S(campo));
    auto* l = new QLabel(titulo, Cuerpo());
    l->setBuddy(e);
    g->addWidget(l, fila, 0);
    g->addWidget(e, fila++, 1);
    return e;
  };
  txtConcepto = edit("txtConcepto", "FLI_CONCEPTO", _("Concepto"));
  txtAlbaran = edit("txtAlbaran", "FLI_ALBARAN", _("Albarán"));
  txtUnidades = edit("txtUnidades", "FLI_UNIDADES", _("Unidades"));
  txtPVC = edit("txtPVC", "FLI_IMPORTE_PVP", _("P.V.C."));
  txtDto = edit("txtDto", "FLI_DTO", _("Dto. (%)"));
  txtIva = edit("txtIva", "FLI_IVA", _("IVA (%)"));
  txtRecEq = edit("txtRecEq", "FLI_REC_EQ", _("R. Eq. (%)"));
  txtBase = edit("txtBase", "FLI_IMPORTE_BASE", _("Base Imponible"));
  txtTotal = edit("txtTotal", "FLI_IMPORTE_TOTAL", _("Total"));
  // Computed from the others, never typed.
  for (TWzEditAvancat* e : {txtBase, txtTotal}) {
    // The hook ignores the row's state as in the card; these two fields are filled through
    // PonerCalculado.
    e->Enlace()->SoloLectura = [e](bool) { e->setReadOnly(true); };
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
  }
}


void TfrmCompras_Facturas_Lineas::FormCreate() {
  // Forms a chain: units, price and discount lead to the base, and the base, VAT and surcharge
  // lead to the total. A new discount thus reaches the total through the OnChange of
  // FLI_IMPORTE_BASE.
  for (const char* c : {"FLI_UNIDADES", "FLI_IMPORTE_PVP", "FLI_DTO"})
    cdsDatos->FieldByName(S(c))->OnChange = [this](TField&) { Lineas_CalculaBase(); };
  for (const char* c : {"FLI_IVA", "FLI_REC_EQ", "FLI_IMPORTE_BASE"})
    cdsDatos->FieldByName(S(c))->OnChange = [this](TField&) { Lineas_CalculaTotal(); };
}

void TfrmCompras_Facturas_Lineas::Lineas_CalculaBase() {
  // Outside an edit there is no row to write to, so a change of value is ignored.
  if (!cdsDatos->Editing()) return;
  const TField* u = cdsDatos->FieldByName(S("FLI_UNIDADES"));
  const qint64 unidades = u->IsNull() ? 0 : u->AsLargeInt();
  // VAT and surcharge go in as zero because just the base is taken from the result;
  // Lineas_CalculaTotal applies them.
  const Money base = FacturasCompra::ImportesLinea(unidades, Importe(cdsDatos->FieldByName(S("FLI_IMPORTE_PVP"))),
                                                   Importe(cdsDatos->FieldByName(S("FLI_DTO"))), Money(), Money())
                         .base;
  TField* b = cdsDatos->FieldByName(S("FLI_IMPORTE_BASE"));
  // A base that changes works the total through its own OnChange. An equal one is not written and
  // fires nothing, so the total is then worked directly.
  if (b->IsNull() || b->AsMoney() != base) PonerCalculado(b, base);
  else Lineas_CalculaTotal();
}

void TfrmCompras_Facturas_Lineas::Lineas_CalculaTotal() {
  if (!cdsDatos->Editing()) return;
  const Money total = FacturasCompra::TotalLinea(Importe(cdsDatos->FieldByName(S("FLI_IMPORTE_BASE"))),
                                                 Importe(cdsDatos->FieldByName(S("FLI_IVA"))),
                                                 Importe(cdsDatos->FieldByName(S("FLI_REC_EQ"))));
  // The total has no handler of its own, so the chain ends here.
  PonerCalculado(cdsDatos->FieldByName(S("FLI_IMPORTE_TOTAL")), total);
}

// --- the due-date editor ---------------------------------------------------------------------------

TfrmCompras_Facturas_Vencimientos::TfrmCompras_Facturas_Vencimientos(QWidget* owner) : TfrmFichaDetalle(owner) {
  setObjectName(S("frmCompras_Facturas_Vencimientos"));
  setWindowTitle(_("Vencimiento de Factura"));
  // A clone, so that the filter by shop and hidden accounts stays within this editor.
  cdsCuentas = new TClientDataSet(this);
  cdsCuentas->setObjectName(S("cdsCuentas"));
  if (TClientDataSet* c = dmData ? dmData->Lookup(S("cdsCuentas")) : nullptr)
    if (c->Active()) cdsCuentas->CloneCursor(c);
  auto* v = new QVBoxLayout(Cuerpo());
  auto* g = new QGridLayout;
  v->addLayout(g);
  txtImporte = CrearControl<TWzEditAvancat>(Cuerpo(), "txtImporte", dsDatos, S("FVE_IMPORTE"));
  datVencimiento = CrearControl<TWzDataAvancat>(Cuerpo(), "datVencimiento", dsDatos, S("FVE_FECHA_VENCIMIENTO"));
  g->addWidget(new QLabel(_("Importe"), Cuerpo()), 0, 0);
  g->addWidget(txtImporte, 0, 1);
  g->addWidget(new QLabel(_("Vencimiento"), Cuerpo()), 1, 0);
  g->addWidget(datVencimiento, 1, 1);
  auto* pago = new QGroupBox(_("Pago"), Cuerpo());
  auto* pg = new QGridLayout(pago);
  datPago = CrearControl<TWzDataAvancat>(pago, "datPago", dsDatos, S("FVE_FECHA_PAGO"));
  cmbFormaPago = new TWzLookupComboAvancat(pago);
  cmbFormaPago->setObjectName(S("cmbFormaPago"));
  if (TClientDataSet* fp = dmData ? dmData->Lookup(S("cdsFormasPago")) : nullptr)
    cmbFormaPago->SetLista(fp, S("ID"), S("FPA_FORMA_PAGO"));
  cmbFormaPago->SetDataSource(dsDatos, S("FVE_FPA_ID"));
  cmbCuenta = new TWzLookupComboAvancat(pago);
  cmbCuenta->setObjectName(S("cmbCuenta"));
  cmbCuenta->SetLista(cdsCuentas, S("CUE_ID"), S("CUE_ALIAS"));
  cmbCuenta->SetDataSource(dsDatos, S("FVE_CUE_ID"));
  pg->addWidget(new QLabel(_("Fecha Pago"), pago), 0, 0);
  pg->addWidget(datPago, 0, 1);
  pg->addWidget(new QLabel(_("Forma de Pago"), pago), 1, 0);
  pg->addWidget(cmbFormaPago, 1, 1);
  pg->addWidget(new QLabel(_("Cuenta"), pago), 2, 0);
  pg->addWidget(cmbCuenta, 2, 1);
  v->addWidget(pago);
}

// No field of a due date is computed from another, so there are no handlers to set.
void TfrmCompras_Facturas_Vencimientos::FormCreate() {}

void TfrmCompras_Facturas_Vencimientos::RefrescarRelacionats() {
  if (!cdsCuentas->Active() || !cdsDatos->Active()) return;
  const TField* c = cdsDatos->FieldByName(S("FVE_CUE_ID"));
  // A due date without an account gives 0, which lets no hidden account through unless one has
  // that key.
  const qint64 cuenta = c->IsNull() ? 0 : c->AsLargeInt();
  // The account's own stays offered when hidden; tills only of the invoice's shop.
  cdsCuentas->SetFiltered(false);
  // For account 4 and shop 2 this reads "(CUE_OCULTO = 0 or CUE_ID = 4) and (CUE_CAJA = 0 or
  // CUE_EMP_ID = 2)". The row's own account is exempt from the first condition alone.
  cdsCuentas->SetFilter(S("(CUE_OCULTO = 0 or CUE_ID = %1) and (CUE_CAJA = 0 or CUE_EMP_ID = %2)")
                            .arg(cuenta)
                            .arg(OpticaFactura));
  cdsCuentas->SetFiltered(true);
}

bool TfrmCompras_Facturas_Vencimientos::Validar() {
  if (!TfrmFichaDetalle::Validar()) return false;
  // A payment date makes the account compulsory; an unpaid due date may go without. The card asks
  // the same of its due dates through Reglas.HayPagoSinCuenta before saving.
  if (!cdsDatos->FieldByName(S("FVE_FECHA_PAGO"))->IsNull() && cdsDatos->FieldByName(S("FVE_CUE_ID"))->IsNull()) {
    MostrarAviso(_("Debe especificar la Cuenta donde imputar el Pago"));
    return false;
  }
  return true;
}

// --- the list ---------------------------------------------------------------------------------------

TfrmCompras_Facturas_Gestion::TfrmCompras_Facturas_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(S("frmCompras_Facturas_Gestion"));
  setWindowTitle(_("Gestión de Facturas de Compra"));
  // Has no parameters: the invoices are read in full, and the filters work on the loaded rows.
  cdsDatos->SetCommandText(S(
      "SELECT F.FAC_ID, F.FAC_EMP_ID, F.FAC_PRV_ID, F.FAC_FECHA, F.FAC_NUMERO, P.PRV_NOMBRE_COMERCIAL, "
      "P.PRV_RAZON_SOCIAL, F.FAC_CONCEPTO, E.FES_ESTADO, F.FAC_IMPORTE_TOTAL, F.FAC_FES_ID "
      "FROM CO_FACTURAS F LEFT JOIN PR_PROVEEDORES P ON P.ID = F.FAC_PRV_ID "
      "LEFT JOIN CO_FAC_ESTADOS E ON E.FES_ID = F.FAC_FES_ID ORDER BY F.FAC_FECHA, F.FAC_ID"));
  ClaseFicha = TfrmFicha::Apertura<TfrmCompras_Facturas>();
  CampoDescripcion = S("FAC_NUMERO");
  TablaHistorico = 23;
  // Number and dates are tested row by row here, while supplier and state go as conditions into
  // FiltrosExtra; a row shows when it passes both.
  cdsDatos->OnFilterRecord = [this](TClientDataSet& ds) { return filtro_.Cumple(ds, "FAC_NUMERO", "FAC_FECHA"); };

  auto* filtros = new QWidget(this);
  filtros->setObjectName(S("pnlFiltros"));
  auto* fl = new QHBoxLayout(filtros);
  fl->setContentsMargins(4, 2, 4, 2);
  ListasCompra::CamposNumeroFecha(filtros, fl, datDesde, datHasta, txtNumero);
  cmbProveedor = new QComboBox(filtros);
  cmbProveedor->setObjectName(S("cmbProveedor"));
  // Filled before the signals are connected below, so building the combo does not filter the list.
  ListasCompra::LlenarPorRazonSocial(cmbProveedor, _("(Todos los Proveedores)"), "cdsProveedores", true);
  cmbEstado = ComprasPartes::SelectorEstadoFactura(filtros, "cmbEstado");
  fl->addWidget(new QLabel(_("Proveedor"), filtros));
  fl->addWidget(cmbProveedor, 1);
  fl->addWidget(new QLabel(_("Estado"), filtros));
  fl->addWidget(cmbEstado);
  if (auto* v = qobject_cast<QVBoxLayout*>(layout())) v->insertWidget(1, filtros);
  connect(txtNumero, &QLineEdit::textChanged, this, [this] { FiltrarDades(); });
  for (QComboBox* c : {cmbProveedor, cmbEstado})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { FiltrarDades(); });
  for (TWzDataAvancat* d : {datDesde, datHasta})
    connect(d, &QDateEdit::dateChanged, this, [this] { FiltrarDades(); });
}

void TfrmCompras_Facturas_Gestion::FormCreate() {
  if (!cdsDatos->Active()) cdsDatos->Open();
  ComprasPartes::Columnas(cdsDatos, {{"FAC_FECHA", "Fecha"},
                                     {"FAC_NUMERO", "Nº Factura"},
                                     {"PRV_NOMBRE_COMERCIAL", "Proveedor"},
                                     {"PRV_RAZON_SOCIAL", "Razón Social"},
                                     {"FAC_CONCEPTO", "Concepto"},
                                     {"FES_ESTADO", "Estado"},
                                     {"FAC_IMPORTE_TOTAL", "Importe"}});
  cdsDatos->FieldByName(S("FAC_IMPORTE_TOTAL"))->SetDisplayFormat(S("#,##0.00 €"));
  TfrmGestion::FormCreate();
  // Summaries are added after the base's FormCreate: the number column counts the invoices and the
  // amount column sums them.
  gridResultats->AnadirResumen(S("FAC_NUMERO"), TTipoResumen::Cuenta, S("Facturas : %1"), S("Facturas : %1"));
  gridResultats->AnadirResumen(S("FAC_IMPORTE_TOTAL"), TTipoResumen::Suma, S("%1 €"), S("%1 €"));
  FiltrarDades();
}

void TfrmCompras_Facturas_Gestion::FiltrarDades() {
  // Copies the typed values into filtro_, which OnFilterRecord asks for each row, so it has to
  // come before the filter is applied again.
  filtro_.Leer(datDesde, datHasta, txtNumero);
  // Keys come from the combos' lists, never from typed text.
  FiltrosExtra.clear();
  const QVariant prv = cmbProveedor->currentData();
  // An entry without data means no condition. Supplier 12 with state 2 gives "FAC_PRV_ID = 12" and
  // "FAC_FES_ID = 2".
  if (!prv.isNull()) FiltrosExtra << S("FAC_PRV_ID = %1").arg(prv.toLongLong());
  const QVariant estado = cmbEstado->currentData();
  if (!estado.isNull()) FiltrosExtra << S("FAC_FES_ID = %1").arg(estado.toLongLong());
  // Before the first open the conditions are just stored; FormCreate calls this method again at
  // its end.
  if (!cdsDatos->Active()) return;
  AplicarFiltros();
  // The typed values are asked of the rows again, whatever the filter's text.
  cdsDatos->SetFiltered(false);
  cdsDatos->SetFiltered(true);
  // The current row may have been filtered out, so the buttons are set again for what is left.
  ActualizarBotones();
}

void TfrmCompras_Facturas_Gestion::btnEliminarClick() {
  const QVariant id = ClaveActual();
  if (id.isNull() || !btnEliminar->isVisibleTo(this) || !btnEliminar->isEnabled()) return;
  if (!Confirmar(_("¿ Está seguro que desea eliminar esta Ficha ?"))) return;
  // On false the reason has been shown and nothing was deleted, so the list is not read again.
  if (!BorrarFacturaCompra(cdsDatos->ConnectionName(), id.toLongLong())) return;
  cdsDatos->Refresh();
  FiltrarDades();
}

