/*
 * Edits one sales invoice with its lines and payments, and holds the picker that offers sales to
 * put on it. Posting or deleting a line adds the lines up into the header, and saving then writes
 * both and reads the row back, because the database computes the pending amount. Field handlers
 * copy customer data and rebuild the number, and the ajustando_ flag mutes them while the code
 * itself writes those fields. The lock mark lowers Derechos, while derechosIniciales_ keeps what
 * the user held at the start. The picker rereads its list on a filter change and hands chosen
 * sales back through a callback.
 */
#include "sales/Factura.h"
#include "sales/Ventas_Cobro.h"

#include <cmath>

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QComboBox>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "report/ClientDataSetSource.h"
#include "report/Format.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "sales/core/Constantes.h"
#include "sales/core/Facturacion.h"
#include "sales/core/Iva.h"
#include "sales/core/Ventas_Calculos.h"

namespace {
// Reads the literal as Latin-1, so it suits field names, object names and SQL in plain ASCII.
// Texts with accents go through _() in this code.
QString S(const char* s) { return QString::fromLatin1(s); }


// Two decimals even for whole amounts, with thousands grouped, so the figures in the totals bar
// line up.
QString Importe(const Money& m) { return FormatearValor(QVariant::fromValue(m), S("#,##0.00")); }

// Goes through VariantAMoneda so the header sums and the line calculation work in Money rather
// than in floating point.
Money Campo(const TClientDataSet& d, const char* nombre) { return VariantAMoneda(d.FieldByName(S(nombre))->Value()); }

// a * 100 / (vat + 100) in cents; a VAT of -100 leaves nothing to divide by.
QSqlDatabase Cn() { return QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion), false); }

// Gives the first column of the first row, with v bound to the question marks in order. No row and
// a NULL column both come back as a null QVariant, so a caller can't tell them apart. A statement
// that fails, at execution or at the first fetch, throws EDatabaseError with the server's message.
QVariant Valor(const QString& sql, const QVariantList& v = {}) {
  QSqlQuery q(Cn());
  q.prepare(sql);
  for (const QVariant& x : v) q.addBindValue(x);
  if (!q.exec() || (!q.next() && q.lastError().isValid())) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q.isValid() ? q.value(0) : QVariant();
}

// With barra null the button is created but not placed: the caller puts it in its own grid, as the
// header and the sales picker do. An empty hint falls back to the button's text.
QToolButton* Boton(QWidget* padre, QBoxLayout* barra, const char* nombre, const QString& texto, const QString& hint = {}) {
  auto* b = new QToolButton(padre);
  b->setObjectName(S(nombre));
  b->setText(texto);
  b->setToolTip(hint.isEmpty() ? texto : hint);
  if (barra) barra->addWidget(b);
  return b;
}

// A box for looking at a figure: it can't be typed in or reached with the Tab key. It isn't bound
// to a field, so it shows nothing new until MostrarCalculados sets its text.
QLineEdit* Mostrado(QWidget* padre, const char* nombre) {
  auto* e = new QLineEdit(padre);
  e->setObjectName(S(nombre));
  e->setReadOnly(true);
  e->setFocusPolicy(Qt::NoFocus);
  e->setAlignment(Qt::AlignRight);
  return e;
}

const char* const kAvisoRepetido = "Atención, el número de factura ya está asignado a otra factura.";
const char* const kAvisoSecuencia = "Modifique el número de secuecia para que no coincida.";
}  // namespace

// One row per invoice line, with the header, issuer and customer columns repeated on each. The
// inner join to the lines means an empty invoice gives no rows, while the left joins keep lines
// that come from no sale. NUM_VENTAS counts distinct sales: lines from sales 10, 10 and 12 give 2,
// and a line typed by hand adds nothing. The order keeps one customer's sales together, by date.
QString SqlInformeFactura() {
  return S(
      "SELECT F.*, L.*, E.EPL_NUM_COLEGIADO, E.EPL_MOSTRAR_NUM_COL_FACTURA, P.VPR_PRD_ID AS PRD_ID, "
      "O.EMP_NOMBRE_COMERCIAL, O.EMP_RAZON_SOCIAL, O.EMP_CIF, O.EMP_DIRECCION, O.EMP_POBLACION, O.EMP_PROVINCIA, "
      "O.EMP_CODIGO_POSTAL, O.EMP_TELF_1, O.EMP_TELF_2, O.EMP_FAX, O.EMP_PIE_FACTURA, "
      "V.ID AS VTA_ID, V.VTA_FECHA, V.VTA_NUM_TALON, CV.ID AS CLI_VTA_ID, CV.CLI_NOMBRE_COMPLETO AS CLI_VTA_NOMBRE, "
      "CV.CLI_NIF AS CLI_VTA_NIF, CF.ID AS CLI_FAC_ID, CF.CLI_NOMBRE_COMPLETO AS CLI_FAC_NOMBRE, "
      "CF.CLI_NIF AS CLI_FAC_NIF, COALESCE(CF.CLI_CC_CLIENTE_CORPORATIVO, 0) AS CORPORATIVO, "
      "(SELECT COUNT(DISTINCT P2.VPR_VTA_ID) FROM VT_FAC_LINEA L2 JOIN VT_PRODUCTOS P2 ON P2.ID_LINEA = L2.FLI_VPR_ID "
      " WHERE L2.FLI_FAC_ID = F.FAC_ID) AS NUM_VENTAS "
      "FROM VT_FACTURA F JOIN VT_FAC_LINEA L ON L.FLI_FAC_ID = F.FAC_ID "
      "LEFT JOIN AX_EMPLEADOS E ON E.ID = F.FAC_EPL_ID LEFT JOIN AX_EMPRESAS O ON O.ID = F.FAC_EMP_ID "
      "LEFT JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.FLI_VPR_ID LEFT JOIN VT_VENTAS V ON V.ID = P.VPR_VTA_ID "
      "LEFT JOIN CL_CLIENTES CV ON CV.ID = V.VTA_CLI_ID LEFT JOIN CL_CLIENTES CF ON CF.ID = F.FAC_CLI_ID "
      "WHERE F.FAC_ID = :FAC_ID ORDER BY CV.CLI_NOMBRE_COMPLETO, V.VTA_FECHA, L.FLI_ID");
}

// Builds datasets, controls and connections; idCliente is kept in clienteNuevo_ until
// cdsDatosAfterInsert uses it for a new invoice. The datasets come first because the controls and
// grids are bound to them further down.
TfrmFactura::TfrmFactura(QWidget* owner, qint64 idCliente) : TfrmFicha(owner), clienteNuevo_(idCliente) {
  setWindowTitle(_("Factura de Venta"));
  // Must be copied before EstadoCerrada runs for the first time, since that method overwrites
  // Derechos.Modificar. Unlocking and deleting payments are judged against this copy.
  derechosIniciales_ = Derechos;
  cdsDatos->SetCommandText(S("SELECT * FROM VT_FACTURA WHERE FAC_ID = :ID"));
  cdsDatos->SetUpdateTableName(S("VT_FACTURA"));
  cdsDatos->SetKeyFields(S("FAC_ID"));
  // btnBorrarClick deletes just the header row; this setting is what takes the nested lines along.
  cdsDatos->SetCascadeDeletes(true);
  spGeneraID.StoredProcName = S("VT_FACTURA_AutoInc");
  btnImprimir->show();
  btnDisenador->show();

  cdsSeries = new TClientDataSet(this);
  cdsSeries->setObjectName(S("cdsSeries"));
  cdsSeries->SetConnectionName(cdsDatos->ConnectionName());
  // The second condition keeps the invoice's own series in the list even when it is hidden or
  // belongs to another place. Without it the combo would have no text for the value stored in an
  // old invoice.
  cdsSeries->SetCommandText(S("SELECT FSE_ID, FSE_DESCRIPCION FROM VT_FAC_SERIES "
                              "WHERE (FSE_RUB_ID = :RUB AND COALESCE(FSE_OCULTO, 0) = 0) OR FSE_ID = :FSE "
                              "ORDER BY FSE_DESCRIPCION"));

  // The lines are nested under the invoice: the card's one apply writes both.
  cdsLineas = new TClientDataSet(this);
  cdsLineas->setObjectName(S("cdsLineas"));
  cdsLineas->SetConnectionName(cdsDatos->ConnectionName());
  // The left joins keep lines with no product of a sale behind them; their sale and customer
  // columns are then null. Those joined columns are there to show where a line comes from and
  // belong to other tables, which is why the table to update is named explicitly below.
  cdsLineas->SetCommandText(S(
      "SELECT L.*, P.VPR_VTA_ID AS VTA_ID, V.VTA_FECHA, V.VTA_CONCEPTO, V.VTA_CLI_ID AS CLI_ID, C.CLI_NOMBRE_COMPLETO "
      "FROM VT_FAC_LINEA L LEFT JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.FLI_VPR_ID "
      "LEFT JOIN VT_VENTAS V ON V.ID = P.VPR_VTA_ID LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID "
      "WHERE L.FLI_FAC_ID = :ID ORDER BY L.FLI_ID"));
  cdsLineas->SetUpdateTableName(S("VT_FAC_LINEA"));
  cdsLineas->SetKeyFields(S("FLI_ID"));
  cdsLineas->AddCalcField(S("PROCEDENCIA"), TFieldType::ftString, 250);
  // Builds the origin text as date, customer in brackets and concept of the sale. A line without a
  // sale gets an empty text.
  cdsLineas->OnCalcFields = [](TClientDataSet& d) {
    TField* venta = d.FieldByName(S("VTA_ID"));
    QString t;
    if (!venta->IsNull())
      t = d.FieldByName(S("VTA_FECHA"))->AsDate().toString(S("dd/MM/yyyy")) + S(" (") +
          d.FieldByName(S("CLI_NOMBRE_COMPLETO"))->AsString() + S(") ") + d.FieldByName(S("VTA_CONCEPTO"))->AsString();
    d.FieldByName(S("PROCEDENCIA"))->SetAsString(t);
  };
  // The order of these events matters. A new line gets its key and defaults, its amounts are
  // computed before it is posted, and the header is summed after the post, because SumarLineas
  // reads the stored rows.
  cdsLineas->OnNewRecord = [this](TClientDataSet& l) { NuevaLinea(l); };
  cdsLineas->BeforePost = [](TClientDataSet& l) { CalcularLinea(l); };
  cdsLineas->AfterPost = [this](TClientDataSet&) { SumarLineas(); };
  cdsLineas->AfterDelete = [this](TClientDataSet&) { SumarLineas(); };
  // Done on opening because ReabrirFila closes and opens the data again after a save; labels,
  // hidden columns and formats are then applied anew.
  cdsLineas->AfterOpen = [](TClientDataSet& d) {
    for (const char* oculto : {"FLI_ID", "FLI_FAC_ID", "FLI_VPR_ID", "FLI_REC_EQ", "VTA_ID", "VTA_FECHA", "VTA_CONCEPTO",
                               "CLI_ID", "CLI_NOMBRE_COMPLETO"})
      d.FieldByName(S(oculto))->SetVisible(false);
    const char* etiquetas[][2] = {{"FLI_CONCEPTO", "Concepto"},         {"FLI_UNIDADES", "Unid."},
                                  {"FLI_PVP_CON_IMPUESTOS", "P.V.P."},   {"FLI_PVP_BASE", "P. Base"},
                                  {"FLI_DTO", "Dto. "},                  {"FLI_IMPORTE_DTO", "Imp. Dto."},
                                  {"FLI_IMPORTE_BASE", "Base"},          {"FLI_IVA", "% IVA"},
                                  {"FLI_IMPORTE_IVA", "IVA"},            {"FLI_IMPORTE_TOTAL", "Total"},
                                  {"PROCEDENCIA", "Procedencia"}};
    for (const auto& e : etiquetas) d.FieldByName(S(e[0]))->SetDisplayLabel(_(e[1]));
    // Computed from units, price, discount and VAT.
    for (const char* c : {"FLI_PVP_BASE", "FLI_IMPORTE_DTO", "FLI_IMPORTE_BASE", "FLI_IMPORTE_IVA", "FLI_IMPORTE_TOTAL"}) {
      // Keeps these columns from being typed over in the grid. CalcularLinea has to lift the mark
      // for the moment in which it writes them.
      d.FieldByName(S(c))->SetReadOnly(true);
      d.FieldByName(S(c))->SetDisplayFormat(S("#,##0.00"));
    }
    d.FieldByName(S("FLI_PVP_CON_IMPUESTOS"))->SetDisplayFormat(S("#,##0.00"));
  };
  cdsDatos->AddDetail(cdsLineas, S("FAC_ID"), S("FLI_FAC_ID"));

  cdsPagos = new TClientDataSet(this);
  cdsPagos->setObjectName(S("cdsPagos"));
  cdsPagos->SetConnectionName(cdsDatos->ConnectionName());
  // Payments made against the invoice itself. They are the ones that can be added, edited and
  // deleted from this card.
  cdsPagos->SetCommandText(S(
      "SELECT P.ID, P.VPA_FECHA, E.EPL_NOMBRE_COMPLETO, F.FPA_FORMA_PAGO, C.CUE_ALIAS, P.VPA_IMPORTE "
      "FROM VT_PAGOS P LEFT JOIN AX_EMPLEADOS E ON E.ID = P.VPA_EPL_ID LEFT JOIN AX_FORMAS_PAGO F ON F.ID = P.VPA_FPA_ID "
      "LEFT JOIN CX_CUENTAS C ON C.CUE_ID = P.VPA_CUE_ID WHERE P.VPA_FAC_ID = :FAC_ID ORDER BY P.VPA_FECHA, P.VPA_HORA"));
  cdsPagosVenta = new TClientDataSet(this);
  cdsPagosVenta->setObjectName(S("cdsPagosVenta"));
  cdsPagosVenta->SetConnectionName(cdsDatos->ConnectionName());
  // Payments made on the sales behind the invoice, with the part that falls on it. The left joins
  // also keep rows that have no payment of their own, and a double click on such a row opens the
  // sale instead.
  cdsPagosVenta->SetCommandText(S(
      "SELECT X.VPA_ID, X.VTA_ID, V.VTA_FECHA, P.VPA_FECHA, E.EPL_NOMBRE_COMPLETO, F.FPA_FORMA_PAGO, C.CUE_ALIAS, "
      "P.VPA_IMPORTE, X.IMPORTE_SOBRE_FACTURA FROM FAC_PagosEnVenta(:FAC_ID) X "
      "LEFT JOIN VT_VENTAS V ON V.ID = X.VTA_ID LEFT JOIN VT_PAGOS P ON P.ID = X.VPA_ID "
      "LEFT JOIN AX_EMPLEADOS E ON E.ID = P.VPA_EPL_ID LEFT JOIN AX_FORMAS_PAGO F ON F.ID = P.VPA_FPA_ID "
      "LEFT JOIN CX_CUENTAS C ON C.CUE_ID = P.VPA_CUE_ID"));

  // --- header
  auto* raiz = new QVBoxLayout(Cuerpo());
  auto* grpCabecera = new QGroupBox(Cuerpo());
  grpCabecera->setObjectName(S("grpCabecera"));
  auto* g = new QGridLayout(grpCabecera);
  // Creates an edit already bound to its invoice column through dsDatos, so typing in it puts the
  // change straight into the row.
  auto edit = [this, grpCabecera](const char* nombre, const char* campo) {
    return CrearControl<TWzEditAvancat>(grpCabecera, nombre, dsDatos, S(campo));
  };
  auto etiqueta = [grpCabecera](const QString& t, QWidget* buddy) {
    auto* l = new QLabel(t, grpCabecera);
    l->setBuddy(buddy);
    return l;
  };
  txtNombre = edit("txtNombre", "FAC_NOMBRE");
  txtNIF = edit("txtNIF", "FAC_NIF");
  txtDireccion = edit("txtDireccion", "FAC_DIRECCION");
  txtPoblacion = edit("txtPoblacion", "FAC_POBLACION");
  txtProvincia = edit("txtProvincia", "FAC_PROVINCIA");
  txtCP = edit("txtCP", "FAC_CP");
  txtConcepto = edit("txtConcepto", "FAC_CONCEPTO");
  txtContador = edit("txtContador", "FAC_NUMERO_CONTADOR");
  txtFecha = new TWzDataAvancat(grpCabecera);
  txtFecha->setObjectName(S("txtFecha"));
  txtFecha->SetDataSource(dsDatos, S("FAC_FECHA"));
  cmbSerie = new TWzLookupComboAvancat(grpCabecera);
  cmbSerie->setObjectName(S("cmbSerie"));
  cmbSerie->SetLista(cdsSeries, S("FSE_ID"), S("FSE_DESCRIPCION"));
  cmbSerie->SetDataSource(dsDatos, S("FAC_NUMERO_FSE_ID"));
  // The full number can't be typed: it is worked out from series, date and counter, or assigned by
  // btnFacturarClick.
  txtNumero = Mostrado(grpCabecera, "txtNumero");
  txtNumero->setAlignment(Qt::AlignLeft);
  btnCliente = Boton(grpCabecera, nullptr, "btnCliente", _("Ver Cliente"));
  btnCliente_Factura = Boton(grpCabecera, nullptr, "btnCliente_Factura", _("Cliente"), _("Asignar la Factura a otro Cliente"));
  btnFacturar = Boton(grpCabecera, nullptr, "btnFacturar", _("Facturar"), _("Generar número de Factura"));
  btnCerrarFactura = Boton(grpCabecera, nullptr, "btnCerrarFactura", _("Bloquear Factura"));
  // f is the current grid row. The last widget of a row uses f++, so anything inserted must go
  // before that call to stay on the same row. In the first row the name covers columns 1 to 3 and
  // the two customer buttons take 4 and 5.
  int f = 0;
  g->addWidget(etiqueta(_("Nombre"), txtNombre), f, 0);
  g->addWidget(txtNombre, f, 1, 1, 3);
  g->addWidget(btnCliente_Factura, f, 4);
  g->addWidget(btnCliente, f++, 5);
  g->addWidget(etiqueta(_("N.I.F."), txtNIF), f, 0);
  g->addWidget(txtNIF, f, 1);
  g->addWidget(etiqueta(_("Dirección"), txtDireccion), f, 2);
  g->addWidget(txtDireccion, f++, 3, 1, 3);
  g->addWidget(etiqueta(_("Población"), txtPoblacion), f, 0);
  g->addWidget(txtPoblacion, f, 1);
  g->addWidget(etiqueta(_("Provincia"), txtProvincia), f, 2);
  g->addWidget(txtProvincia, f, 3);
  g->addWidget(etiqueta(_("C.P."), txtCP), f, 4);
  g->addWidget(txtCP, f++, 5);
  g->addWidget(etiqueta(_("Concepto"), txtConcepto), f, 0);
  g->addWidget(txtConcepto, f, 1, 1, 3);
  g->addWidget(etiqueta(_("Fecha"), txtFecha), f, 4);
  g->addWidget(txtFecha, f++, 5);
  g->addWidget(etiqueta(_("Serie"), cmbSerie), f, 0);
  g->addWidget(cmbSerie, f, 1);
  g->addWidget(etiqueta(_("Secuencia"), txtContador), f, 2);
  g->addWidget(txtContador, f, 3);
  g->addWidget(btnFacturar, f, 4);
  g->addWidget(btnCerrarFactura, f++, 5);
  g->addWidget(etiqueta(_("Número"), txtNumero), f, 0);
  g->addWidget(txtNumero, f++, 1, 1, 3);
  raiz->addWidget(grpCabecera);

  // --- lines, payments, remarks
  pgcFactura = new QTabWidget(Cuerpo());
  pgcFactura->setObjectName(S("pgcFactura"));
  auto* tabLineas = new QWidget(pgcFactura);
  auto* ll = new QVBoxLayout(tabLineas);
  auto* barra = new QHBoxLayout;
  btnAnadirVentas = Boton(tabLineas, barra, "btnAnadirVentas", _("Añadir Venta"));
  btnLineaFactura_Nueva = Boton(tabLineas, barra, "btnLineaFactura_Nueva", _("Añadir Línea de Factura"));
  btnLinFactura_Anadir = Boton(tabLineas, barra, "btnLinFactura_Anadir", _("Añadir Producto Existente"));
  btnLinFactura_Eliminar = Boton(tabLineas, barra, "btnLinFactura_Eliminar", _("Excluir Producto"));
  btnDescripcion_Generica = Boton(tabLineas, barra, "btnDescripcion_Generica", _("Genérica"));
  btnDescripcion_Detallada = Boton(tabLineas, barra, "btnDescripcion_Detallada", _("Detallada"));
  btnDescripcion_SegunOptico = Boton(tabLineas, barra, "btnDescripcion_SegunOptico", _("Según Óptico"));
  btnVenta = Boton(tabLineas, barra, "btnVenta", _("Venta"));
  btnCliente_Venta = Boton(tabLineas, barra, "btnCliente_Venta", _("Cliente"));
  // The discount from a wanted amount is the sales document's dialog, not built yet.
  btnDescuento = Boton(tabLineas, barra, "btnDescuento", _("Dto. "));
  btnDescuento->setEnabled(false);
  barra->addStretch(1);
  ll->addLayout(barra);
  gridLineas = new TGridDatos(tabLineas);
  gridLineas->setObjectName(S("gridLineas"));
  ll->addWidget(gridLineas, 1);
  pgcFactura->addTab(tabLineas, _("Líneas de Factura"));

  auto* tabPagos = new QWidget(pgcFactura);
  tabPagos->setObjectName(S("tabPagosFactura"));
  auto* lp = new QVBoxLayout(tabPagos);
  auto* barraPagos = new QHBoxLayout;
  btnCobro_Nuevo = Boton(tabPagos, barraPagos, "btnCobro_Nuevo", _("Añadir un Pago"));
  btnCobro_Editar = Boton(tabPagos, barraPagos, "btnCobro_Editar", _("Editar Pago"));
  btnCobro_Eliminar = Boton(tabPagos, barraPagos, "btnCobro_Eliminar", _("Eliminar Pago"));
  barraPagos->addStretch(1);
  lp->addLayout(barraPagos);
  gridPagos = new TGridDatos(tabPagos);
  gridPagos->setObjectName(S("gridPagos"));
  lp->addWidget(gridPagos, 1);
  pgcFactura->addTab(tabPagos, _("Pagos de la Factura"));

  gridPagosVenta = new TGridDatos(pgcFactura);
  gridPagosVenta->setObjectName(S("gridPagosVenta"));
  pgcFactura->addTab(gridPagosVenta, _("Pagos en Venta"));

  memObservaciones = new TWzMemoAvancat(pgcFactura);
  memObservaciones->setObjectName(S("memObservaciones"));
  memObservaciones->SetDataSource(dsDatos, S("FAC_OBSERVACIONES"));
  pgcFactura->addTab(memObservaciones, _("Observaciones"));
  raiz->addWidget(pgcFactura, 1);

  // --- sums
  auto* grpTotales = new QGroupBox(Cuerpo());
  grpTotales->setObjectName(S("grpTotales"));
  auto* t = new QHBoxLayout(grpTotales);
  txtImporteDto = Mostrado(grpTotales, "txtImporteDto");
  txtImporteBase = Mostrado(grpTotales, "txtImporteBase");
  txtImporteIva = Mostrado(grpTotales, "txtImporteIva");
  txtImporteTotal = Mostrado(grpTotales, "txtImporteTotal");
  txtImportePagado = Mostrado(grpTotales, "txtImportePagado");
  txtImportePendiente = Mostrado(grpTotales, "txtImportePendiente");
  // The pending amount is computed by the database, so both boxes catch up with edited lines after
  // the save, when the row is read again.
  for (QLineEdit* e : {txtImportePagado, txtImportePendiente}) e->setToolTip(_("Este valor se mostrará al guardar la Factura"));
  const std::pair<QString, QLineEdit*> totales[] = {
      {_("Descuento"), txtImporteDto},        {_("Base Imponible"), txtImporteBase},
      {_("I.V.A."), txtImporteIva},           {_("Total"), txtImporteTotal},
      {_("Importe Pagado"), txtImportePagado}, {_("Pendiente de Pago"), txtImportePendiente}};
  for (const auto& [texto, e] : totales) {
    t->addWidget(new QLabel(texto, grpTotales));
    t->addWidget(e);
  }
  raiz->addWidget(grpTotales);

  connect(btnFacturar, &QToolButton::clicked, this, [this] { btnFacturarClick(); });
  connect(btnCerrarFactura, &QToolButton::clicked, this, [this] { btnCerrarFacturaClick(); });
  connect(btnCliente, &QToolButton::clicked, this, [this] { btnClienteClick(); });
  connect(btnCliente_Factura, &QToolButton::clicked, this, [this] { btnCliente_FacturaClick(); });
  connect(btnAnadirVentas, &QToolButton::clicked, this, [this] { btnAnadirVentasClick(); });
  connect(btnLineaFactura_Nueva, &QToolButton::clicked, this, [this] { btnLineaFactura_NuevaClick(); });
  connect(btnLinFactura_Anadir, &QToolButton::clicked, this, [this] { btnLinFactura_AnadirClick(); });
  connect(btnLinFactura_Eliminar, &QToolButton::clicked, this, [this] { btnLinFactura_EliminarClick(); });
  connect(btnDescripcion_Generica, &QToolButton::clicked, this, [this] { Descripciones(0); });
  connect(btnDescripcion_Detallada, &QToolButton::clicked, this, [this] { Descripciones(1); });
  connect(btnDescripcion_SegunOptico, &QToolButton::clicked, this, [this] { Descripciones(2); });
  connect(btnVenta, &QToolButton::clicked, this, [this] { btnVentaClick(); });
  connect(gridLineas, &TGridDatos::Activada, this, [this] { btnVentaClick(); });
  connect(btnCliente_Venta, &QToolButton::clicked, this, [this] { btnCliente_VentaClick(); });
  connect(btnCobro_Nuevo, &QToolButton::clicked, this, [this] { NuevoCobro(); });
  connect(btnCobro_Editar, &QToolButton::clicked, this, [this] { btnCobro_EditarClick(); });
  connect(gridPagos, &TGridDatos::Activada, this, [this] { btnCobro_EditarClick(); });
  connect(btnCobro_Eliminar, &QToolButton::clicked, this, [this] { btnCobro_EliminarClick(); });
  // A row with a payment opens that payment; a row whose VPA_ID is zero or null opens the sale it
  // belongs to. Both cards get the same refresh, which reads the payment lists again.
  connect(gridPagosVenta, &TGridDatos::Activada, this, [this] {
    if (!cdsPagosVenta->Active() || cdsPagosVenta->IsEmpty()) return;
    const qint64 pago = cdsPagosVenta->FieldByName(S("VPA_ID"))->AsLargeInt();
    // The opened card may outlive this one. The QPointer turns null when this card is destroyed,
    // and the callback then does nothing.
    QPointer<TfrmFactura> yo(this);
    auto refrescar = [yo] { if (yo) yo->LeerPagos(); };
    if (pago != 0) ::AbrirFicha(S("TfrmVentas_Cobro"), {this, pago, refrescar, nullptr, nullptr});
    else ::AbrirFicha(S("TfrmVentas"), {this, cdsPagosVenta->FieldByName(S("VTA_ID"))->Value(), refrescar, nullptr, nullptr});
  });
  // The totals boxes aren't bound to fields, so they are refreshed both when a value changes and
  // when the current row does.
  connect(dsDatos, &TDataSource::ValoresCambiados, this, [this] { MostrarCalculados(); });
  connect(dsDatos, &TDataSource::FilaCambiada, this, [this] { MostrarCalculados(); });
  resize(900, 640);
}

// The lines dataset is a child object, destroyed by the base class after this destructor has
// finished. These three handlers capture this, so they are dropped first: a late event would
// otherwise reach a card that is half gone. The remaining line handlers capture nothing.
TfrmFactura::~TfrmFactura() {
  cdsLineas->OnNewRecord = nullptr;
  cdsLineas->AfterPost = nullptr;
  cdsLineas->AfterDelete = nullptr;
}

// Opens the card on a new invoice for the given customer. The id travels to the constructor, and
// cdsDatosAfterInsert copies the customer's data from it; with 0 the invoice starts without a
// customer.
TfrmFactura* TfrmFactura::CreateFacturaCliente(QWidget* owner, qint64 idCliente, TAlGuardar alGuardar,
                                               TClientDataSet* navegacion) {
  // Through the constructor: the new row is inserted while the card is built.
  return CreateCompletoCon<TfrmFactura>(owner, -1, std::move(alGuardar), nullptr, navegacion, idCliente);
}

// --- rows -----------------------------------------------------------------------------------------

void TfrmFactura::cdsDatosAfterOpen() {
  // The handlers are attached at each opening and before the base class goes on. A new customer
  // brings his data, a new series blanks the number, and a new date or counter works the number
  // out again. While ajustando_ is set they do nothing, so code can write these fields without
  // starting the chain.
  cdsDatos->FieldByName(S("FAC_CLI_ID"))->OnChange = [this](TField&) {
    if (!ajustando_) CopiarCliente();
  };
  cdsDatos->FieldByName(S("FAC_NUMERO_FSE_ID"))->OnChange = [this](TField&) {
    if (!ajustando_) CambioSerie();
  };
  for (const char* c : {"FAC_FECHA", "FAC_NUMERO_CONTADOR"})
    cdsDatos->FieldByName(S(c))->OnChange = [this](TField&) {
      if (!ajustando_) RecalcularNumero();
    };
  TfrmFicha::cdsDatosAfterOpen();
}

void TfrmFactura::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  // Mutes the field handlers while the defaults go in: setting the date would otherwise start a
  // number calculation on a half-filled row.
  QScopedValueRollback<bool> g(ajustando_, true);
  cdsDatos->FieldByName(S("FAC_EPL_ID"))->SetValue(IdEmpleado);
  // Midnight of today, so the field holds a date without a time of day.
  cdsDatos->FieldByName(S("FAC_FECHA"))->SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
  cdsDatos->FieldByName(S("FAC_CERRADA"))->SetValue(0);
  if (clienteNuevo_ != 0) {
    cdsDatos->FieldByName(S("FAC_CLI_ID"))->SetValue(clienteNuevo_);
    // The customer field was set with its handler muted, so the copy is called by hand. The guard
    // still restores the flag's earlier value at the end of the method.
    ajustando_ = false;
    CopiarCliente();
  }
  EstadoCerrada();
}

// Brings everything around the row in line with it: series list, grids, title, lock state and
// totals. A failure while reading lists is shown, and the rest is still refreshed.
void TfrmFactura::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  try {
    cdsSeries->Close();
    // Both parameters go in while the dataset is closed and take effect at Open. FSE is the series
    // stored in this invoice, which keeps it in the list.
    cdsSeries->ParamByName(S("RUB")).SetValue(IdUbicacion);
    cdsSeries->ParamByName(S("FSE")).SetValue(cdsDatos->FieldByName(S("FAC_NUMERO_FSE_ID"))->Value());
    cdsSeries->Open();
    gridLineas->SetDataSet(cdsLineas);
    LeerPagos();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
  const QString numero = cdsDatos->FieldByName(S("FAC_NUMERO"))->AsString();
  TituloFicha = _("Factura de Venta") + (numero.isEmpty() ? QString() : _(" nº ") + numero);
  setWindowTitle(TituloFicha);
  // The repeated mark belongs to a counter typed before this row was read, so a warning from an
  // earlier edit must not block the next save.
  numeroRepetido_ = false;
  txtContador->setStyleSheet(QString());
  EstadoCerrada();
  MostrarCalculados();
}

// Reads both payment lists again for the current invoice and then colours the tabs. It doesn't
// touch the invoice row, so it can run while the card has unsaved changes.
void TfrmFactura::LeerPagos() {
  const QVariant id = cdsDatos->FieldByName(S("FAC_ID"))->Value();
  for (auto [ds, grid] : {std::pair{cdsPagos, gridPagos}, std::pair{cdsPagosVenta, gridPagosVenta}}) {
    // The grid is detached while its dataset closes and opens, and attached again once labels and
    // hidden columns are set, so that it builds its columns from the finished fields.
    grid->SetDataSet(nullptr);
    ds->Close();
    ds->ParamByName(S("FAC_ID")).SetValue(id);
    ds->Open();
    // The two lists have different columns, so fields are looked up with FindField, which gives
    // null for a missing one. ID exists in the first list, VPA_ID and VTA_ID in the second.
    for (const char* c : {"ID", "VPA_ID", "VTA_ID"})
      if (TField* f = ds->FindField(S(c))) f->SetVisible(false);
    const char* etiquetas[][2] = {{"VPA_FECHA", "Fecha"},       {"EPL_NOMBRE_COMPLETO", "Empleado"},
                                  {"FPA_FORMA_PAGO", "Forma de Pago"}, {"CUE_ALIAS", "Cuenta"},
                                  {"VPA_IMPORTE", "Importe"},   {"VTA_FECHA", "Fecha Venta"},
                                  {"IMPORTE_SOBRE_FACTURA", "Importe sobre Factura"}};
    for (const auto& e : etiquetas)
      if (TField* f = ds->FindField(S(e[0]))) f->SetDisplayLabel(_(e[1]));
    grid->SetDataSet(ds);
  }
  ResaltarPestanas();
}

// Paints a tab's title red when there is something behind it, so that payments or remarks are
// noticed without opening the tab. The colour goes back to the normal text colour when the content
// is gone.
void TfrmFactura::ResaltarPestanas() {
  auto resaltar = [this](QWidget* w, bool si) {
    pgcFactura->tabBar()->setTabTextColor(pgcFactura->indexOf(w), si ? QColor(Qt::red) : palette().color(QPalette::WindowText));
  };
  // gridPagos sits inside a page with its own button bar, so the page is its parent. The other two
  // widgets are pages themselves.
  resaltar(gridPagos->parentWidget(), cdsPagos->Active() && !cdsPagos->IsEmpty());
  resaltar(gridPagosVenta, cdsPagosVenta->Active() && !cdsPagosVenta->IsEmpty());
  // Remarks count from three characters on: "ok" leaves the title plain, "ok." turns it red.
  resaltar(memObservaciones, cdsDatos->Active() && cdsDatos->FieldByName(S("FAC_OBSERVACIONES"))->AsString().size() > 2);
}

void TfrmFactura::MostrarCalculados() {
  // A row being inserted may still count as an empty dataset, hence the second test. Without it
  // the totals of a new invoice would stay blank until it was saved.
  if (!cdsDatos->Active() || (cdsDatos->IsEmpty() && !cdsDatos->Editing())) return;
  const Money total = Campo(*cdsDatos, "FAC_IMPORTE_TOTAL");
  const Money pendiente = Campo(*cdsDatos, "FAC_IMPORTE_PENDIENTE");
  txtImporteDto->setText(Importe(Campo(*cdsDatos, "FAC_IMPORTE_DTO")));
  txtImporteBase->setText(Importe(Campo(*cdsDatos, "FAC_IMPORTE_BASE")));
  txtImporteIva->setText(Importe(Campo(*cdsDatos, "FAC_IMPORTE_IVA")));
  txtImporteTotal->setText(Importe(total));
  // The paid amount isn't stored but derived: a total of 120.00 with 50.00 pending shows 70.00.
  // While lines are being edited the total moves and the pending amount doesn't, so the figure
  // settles after the save.
  txtImportePagado->setText(Importe(total - pendiente));
  txtImportePendiente->setText(Importe(pendiente));
  txtNumero->setText(cdsDatos->FieldByName(S("FAC_NUMERO"))->AsString());
}

// Copies the customer's billing data into the invoice, so that later changes to the customer leave
// the invoice as it was. With no customer, or one that isn't found, the six fields are blanked
// rather than left with the previous customer's data.
void TfrmFactura::CopiarCliente() {
  const QVariant id = cdsDatos->FieldByName(S("FAC_CLI_ID"))->Value();
  QString nombre, nif, direccion, poblacion, provincia, cp;
  if (!id.isNull() && id.toLongLong() != 0) {
    QSqlQuery q(Cn());
    // A corporate customer is invoiced under its company name, the others under their full name.
    q.prepare(S("SELECT CASE WHEN CLI_CC_CLIENTE_CORPORATIVO = 1 THEN CLI_CC_RAZON_SOCIAL ELSE CLI_NOMBRE_COMPLETO END, "
                "CLI_NIF, CLI_DIRECCION, CLI_POBLACION, CLI_PROVINCIA, CLI_CP FROM CL_CLIENTES WHERE ID = ?"));
    q.addBindValue(id);
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
    if (q.next()) {
      nombre = q.value(0).toString();
      nif = q.value(1).toString();
      direccion = q.value(2).toString();
      poblacion = q.value(3).toString();
      provincia = q.value(4).toString();
      cp = q.value(5).toString();
    }
  }
  // The columns are narrower than the customer's: cut to fit rather than refuse the change.
  auto poner = [this](const char* campo, const QString& v) {
    TField* f = cdsDatos->FieldByName(S(campo));
    // A text of 12 characters for a column of size 10 keeps its first 10. A size of 0 means no
    // limit is known and the text goes in whole; an empty text is stored as null.
    f->SetValue(v.isEmpty() ? QVariant() : QVariant(f->Size() > 0 ? v.left(f->Size()) : v));
  };
  poner("FAC_NOMBRE", nombre);
  poner("FAC_NIF", nif);
  poner("FAC_DIRECCION", direccion);
  poner("FAC_POBLACION", poblacion);
  poner("FAC_PROVINCIA", provincia);
  poner("FAC_CP", cp);
}

// A counter belongs to its series, so changing the series drops both counter and number. The user
// then types a new counter or has btnFacturarClick assign one.
void TfrmFactura::CambioSerie() {
  {
    // Clearing the counter with its handler active would start RecalcularNumero in the middle of
    // the change.
    QScopedValueRollback<bool> g(ajustando_, true);
    cdsDatos->FieldByName(S("FAC_NUMERO_CONTADOR"))->Clear();
    cdsDatos->FieldByName(S("FAC_NUMERO"))->Clear();
  }
  numeroRepetido_ = false;
  txtContador->setStyleSheet(QString());
}

// Builds the number from series, date and counter and checks whether another invoice has it. If
// one of the three is missing the number becomes null. The result is kept in numeroRepetido_,
// which Validar reads at saving, so the user is warned while typing and stopped later.
void TfrmFactura::RecalcularNumero() {
  const QVariant fecha = cdsDatos->FieldByName(S("FAC_FECHA"))->Value();
  const QVariant serie = cdsDatos->FieldByName(S("FAC_NUMERO_FSE_ID"))->Value();
  const QVariant contador = cdsDatos->FieldByName(S("FAC_NUMERO_CONTADOR"))->Value();
  QVariant numero;
  bool repetido = false;
  if (!fecha.isNull() && !serie.isNull() && serie.toLongLong() != 0 && !contador.isNull()) {
    try {
      numero = Valor(S("SELECT NUMERO_FACTURA FROM FAC_PresentarNumero(?, ?, ?)"), {serie, fecha, contador});
      // The invoice's own row is left out of the search; otherwise a stored invoice would report
      // its own number as repeated.
      if (!numero.isNull())
        repetido = !Valor(S("SELECT FIRST 1 FAC_ID FROM VT_FACTURA WHERE FAC_NUMERO = ? AND FAC_ID <> ?"),
                          {numero, cdsDatos->FieldByName(S("FAC_ID"))->Value()})
                        .isNull();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
      // When the database can't be asked, the number is left blank instead of keeping one that no
      // longer matches the typed values.
      numero = QVariant();
    }
  }
  {
    // The number is a result here, so it is written with the handlers muted.
    QScopedValueRollback<bool> g(ajustando_, true);
    cdsDatos->FieldByName(S("FAC_NUMERO"))->SetValue(numero);
  }
  numeroRepetido_ = repetido;
  txtContador->setStyleSheet(repetido ? S("background-color: red; color: white;") : QString());
  if (repetido) MostrarAviso(_(kAvisoRepetido) + SaltosLinea(1) + _(kAvisoSecuencia));
}

bool TfrmFactura::Validar() {
  if (!TfrmFicha::Validar()) return false;
  // A typed number already given to another invoice is never written: the number must not repeat.
  if (numeroRepetido_) {
    MostrarAviso(_(kAvisoRepetido) + SaltosLinea(1) + _(kAvisoSecuencia));
    return false;
  }
  return true;
}

// Saves header and lines and reads the row back. An error while reading back is shown, but the
// result is still true: the data are already written, and false would tell the caller that the
// save had failed.
bool TfrmFactura::GrabarDatos() {
  // A line still being edited has to be posted first: its AfterPost updates the header sums that
  // are about to be written.
  if (cdsLineas->Editing()) cdsLineas->Post();
  // The key is taken before the save because ReabrirFila needs it once the dataset has been
  // closed.
  const qint64 id = cdsDatos->FieldByName(S("FAC_ID"))->AsLargeInt();
  if (!TfrmFicha::GrabarDatos()) return false;
  // The database keeps the pending amount and the sales' invoice texts: show them.
  try {
    ReabrirFila(id);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
  return true;
}

// Closing throws away whatever is unsaved, so callers come here after a save or after checking
// that there are no changes. Opening again sets the field handlers and the line columns up anew.
void TfrmFactura::ReabrirFila(qint64 id) {
  cdsDatos->Close();
  cdsDatos->ParamByName(S("ID")).SetValue(id);
  cdsDatos->Open();
}

// --- lines ----------------------------------------------------------------------------------------

void TfrmFactura::NuevaLinea(TClientDataSet& l) {
  // The key comes from the generator before the line is saved, so the line can be identified while
  // it exists just in memory. The line starts with one unit and no discount, and is tied to the
  // current invoice.
  l.FieldByName(S("FLI_ID"))->SetValue(dmData->NuevoId(S("VT_FAC_LINEA_GEN")));
  l.FieldByName(S("FLI_FAC_ID"))->SetValue(cdsDatos->FieldByName(S("FAC_ID"))->Value());
  l.FieldByName(S("FLI_UNIDADES"))->SetValue(1);
  l.FieldByName(S("FLI_DTO"))->SetAsMoney(Money());
  // IvaLinea decides between the rate of the customer's invoicing type and that of the group
  // kGrupoOtros, according to IvaPorTipoCliente. If it finds none, the default TIva is assigned,
  // so the line isn't left with the VAT unset.
  Ventas::AsignarIva(l, Ventas::IvaLinea(IvaPorTipoCliente, {.tipoFacturacion = IvaCliente(), .grupo = IvaGrupoOtros()})
                            .value_or(Ventas::TIva{}),
                     "FLI_IVA", "FLI_REC_EQ");
}

// The VAT used for lines typed by hand, which have no product to take it from. An absent group
// gives nullopt, not an error; a failed query throws.
std::optional<Ventas::TIva> TfrmFactura::IvaGrupoOtros() const {
  QSqlQuery q(Cn());
  q.prepare(S("SELECT PRG_IVA, PRG_REC_EQ FROM PR_GRUPOS WHERE ID = ?"));
  q.addBindValue(Ventas::kGrupoOtros);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  if (!q.next()) return std::nullopt;
  return Ventas::TIva{VariantAMoneda(q.value(0)), VariantAMoneda(q.value(1))};
}

// The rate of the invoicing type of the invoice's customer. The inner join means that a customer
// without a type gives nullopt, and so does an invoice without a customer.
std::optional<Ventas::TIva> TfrmFactura::IvaCliente() const {
  QSqlQuery q(Cn());
  q.prepare(S("SELECT T.FTP_IVA, T.FTP_REC_EQ FROM CL_CLIENTES C JOIN AX_TIPO_FACTURACION T "
              "ON T.FTP_ID = C.CLI_FACTURACION_TIPO_FTP_ID WHERE C.ID = ?"));
  q.addBindValue(cdsDatos->FieldByName(S("FAC_CLI_ID"))->Value());
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  if (!q.next()) return std::nullopt;
  return Ventas::TIva{VariantAMoneda(q.value(0)), VariantAMoneda(q.value(1))};
}

// Runs before a line is posted and derives its amounts from units, price, discount and VAT.
// Whatever way the line was filled in (typed, from a product, from a sale) it passes through here,
// so the amounts needn't be set elsewhere. Null units count as 0.
void TfrmFactura::CalcularLinea(TClientDataSet& l) {
  const qint64 unidades = l.FieldByName(S("FLI_UNIDADES"))->IsNull() ? 0 : l.FieldByName(S("FLI_UNIDADES"))->AsLargeInt();
  const Money pvp = Campo(l, "FLI_PVP_CON_IMPUESTOS");
  // The discount keeps its six decimals: a sale's discount combined with the line's has them.
  const TField* fDto = l.FieldByName(S("FLI_DTO"));
  // The discount becomes a whole number of millionths: 12.5 gives 12500000 and 33.333333 gives
  // 33333333. It is rounded and not cut, because the floating-point product can fall just below
  // the whole number.
  const qint64 millonesimas = fDto->IsNull() ? 0 : std::llround(fDto->AsFloat() * 1e6);
  const Ventas::TImportes r = Ventas::ImportesLinea(unidades, pvp, Ventas::TDescuento{millonesimas}, Campo(l, "FLI_IVA"));
  auto poner = [&l](const char* campo, Money v) {
    TField* f = l.FieldByName(S(campo));
    // The amounts are read-only for the grid, so the mark is lifted for this one write and set
    // again at once.
    f->SetReadOnly(false);
    f->SetAsMoney(v);
    f->SetReadOnly(true);
  };
  poner("FLI_IMPORTE_TOTAL", r.total);
  poner("FLI_IMPORTE_BASE", r.base);
  poner("FLI_IMPORTE_IVA", r.iva);
  poner("FLI_IMPORTE_DTO", r.descuento);
  // The price of one unit without VAT, before units and discount. FLI_IMPORTE_BASE is the base of
  // the whole line.
  poner("FLI_PVP_BASE", Ventas::SinIva(pvp, Campo(l, "FLI_IVA")));
}

// Adds the posted lines into the header. It is called after each post or delete of a line, and
// puts the invoice in edit mode if it wasn't, so a change in the lines also counts as a change of
// the invoice.
void TfrmFactura::SumarLineas() {
  if (!cdsDatos->Active()) return;
  Money dto, base, total;
  // The column positions are looked up once, outside the loop. Rows are then read by position,
  // which leaves the current line where it is; moving through the dataset would shift the user's
  // place in the grid.
  const int iDto = cdsLineas->FieldByName(S("FLI_IMPORTE_DTO"))->Index();
  const int iBase = cdsLineas->FieldByName(S("FLI_IMPORTE_BASE"))->Index();
  const int iTotal = cdsLineas->FieldByName(S("FLI_IMPORTE_TOTAL"))->Index();
  for (int r = 0; r < cdsLineas->RecordCount(); ++r) {
    dto += VariantAMoneda(cdsLineas->StoredValueAt(r, iDto));
    base += VariantAMoneda(cdsLineas->StoredValueAt(r, iBase));
    total += VariantAMoneda(cdsLineas->StoredValueAt(r, iTotal));
  }
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  cdsDatos->FieldByName(S("FAC_IMPORTE_DTO"))->SetAsMoney(dto);
  cdsDatos->FieldByName(S("FAC_IMPORTE_BASE"))->SetAsMoney(base);
  cdsDatos->FieldByName(S("FAC_IMPORTE_TOTAL"))->SetAsMoney(total);
  // The header's VAT is the difference and not a sum of the lines' VAT, so base and VAT add up to
  // the total: 121.00 less 100.00 gives 21.00.
  cdsDatos->FieldByName(S("FAC_IMPORTE_IVA"))->SetAsMoney(total - base);
  MostrarCalculados();
}

void TfrmFactura::btnLineaFactura_NuevaClick() {
  if (!Derechos.Modificar) return;
  try {
    // Closes a line still being edited before another one is appended.
    cdsLineas->CheckBrowseMode();
    cdsLineas->Append();
    gridLineas->Vista()->setFocus();
    const int columna = gridLineas->Columna(S("FLI_CONCEPTO"));
    // Puts the cursor on the concept of the new line. Grid rows count from 0, so with three stored
    // lines the new one is row 3, which is the value of RecordCount.
    gridLineas->Vista()->setCurrentIndex(gridLineas->Modelo()->index(cdsLineas->RecordCount(), columna));
  } catch (const std::exception& e) {
    // Drops a half-created line, so that an error doesn't leave the grid stuck in an insertion.
    if (cdsLineas->Editing()) cdsLineas->Cancel();
    MostrarExcepcion(e);
  }
}

void TfrmFactura::btnLinFactura_EliminarClick() {
  if (!Derechos.Modificar || !cdsLineas->Active()) return;
  // A line not yet posted is simply cancelled, without a question: nothing was stored and it never
  // entered the sums.
  if (cdsLineas->State() == TDataSetState::dsInsert) {
    cdsLineas->Cancel();
    return;
  }
  if (cdsLineas->IsEmpty() || cdsLineas->FieldByName(S("FLI_ID"))->AsLargeInt() == 0) return;
  if (!Confirmar(_("¿ Desea eliminar esta línea de Factura ?"))) return;
  try {
    // Changes pending in the line are dropped first, since the line is going anyway. The deletion
    // then updates the header through AfterDelete, and reaches the database when the invoice is
    // saved.
    if (cdsLineas->Editing()) cdsLineas->Cancel();
    cdsLineas->Delete();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

// Adds a catalogue product as a line with no sale behind it. An id that isn't found adds nothing,
// and a failed query throws to the caller.
void TfrmFactura::AnadirProducto(qint64 idProducto) {
  QSqlQuery q(Cn());
  q.prepare(S("SELECT PRD_NOMBRE, PRD_PVP, PRD_IVA, PRD_REC_EQ FROM PR_PRODUCTOS WHERE ID = ?"));
  q.addBindValue(idProducto);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  if (!q.next()) return;
  // Posts the line the user was editing, so it isn't lost and its amounts enter the sums. The
  // Append that follows runs NuevaLinea, whose VAT serves as the default.
  if (cdsLineas->Editing()) cdsLineas->Post();
  cdsLineas->Append();
  try {
    // The name is cut to 100 characters, the same limit Descripciones uses for this column.
    cdsLineas->FieldByName(S("FLI_CONCEPTO"))->SetValue(q.value(0).toString().left(100));
    // The sale's rule: the product's VAT unless the customer's invoicing type rules, and then
    // the price moved to the line's.
    const Ventas::TIva producto{VariantAMoneda(q.value(2)), VariantAMoneda(q.value(3))};
    if (const auto i = Ventas::IvaLinea(IvaPorTipoCliente, {.producto = producto}))
      Ventas::AsignarIva(*cdsLineas, *i, "FLI_IVA", "FLI_REC_EQ");
    // The price is converted using FLI_IVA as it stands in the line, so the VAT has to be assigned
    // before this step. Swapping the two would convert it to the default rate from NuevaLinea.
    cdsLineas->FieldByName(S("FLI_PVP_CON_IMPUESTOS"))
        ->SetAsMoney(Ventas::PrecioEnIvaLinea(VariantAMoneda(q.value(1)), producto.iva, Campo(*cdsLineas, "FLI_IVA")));
    cdsLineas->Post();
  } catch (...) {
    // Removes the unfinished line before passing the error on; if it stayed in insertion, the next
    // Post would store it incomplete.
    cdsLineas->Cancel();
    throw;
  }
}

void TfrmFactura::btnLinFactura_AnadirClick() {
  // The picker is a service that may not be installed, so the function is tested before it is
  // called. EstadoCerrada disables the button for the same reason.
  if (!Derechos.Modificar || !Servicios().Productos.ElegirProductoFiltrado) return;
  QPointer<TfrmFactura> yo(this);
  try {
    TFiltroElegirProducto filtro;
    filtro.multiple = true;
    // With multiple selection the callback can come more than once, with one product at a time.
    // The invoice may be closed by then, hence the QPointer.
    Servicios().Productos.ElegirProductoFiltrado(this, filtro, [yo](qint64 id, const QString&) {
      if (yo) yo->AnadirProducto(id);
    });
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

// Turns the lines of a sale that can be invoiced into lines of this invoice, linked through
// FLI_VPR_ID. If one fails, it is cancelled and the error goes to the caller; the lines already
// posted stay.
void TfrmFactura::AnadirVenta(qint64 idVenta) {
  const std::vector<Ventas::TLineaAFacturar> lineas =
      Ventas::TFacturacion(QString::fromLatin1(TdmData::NombreConexion)).LineasAFacturar(idVenta);
  if (cdsLineas->Editing()) cdsLineas->Post();
  for (const Ventas::TLineaAFacturar& v : lineas) {
    // A line already in this invoice, still unsaved, is not taken twice.
    if (cdsLineas->Locate(S("FLI_VPR_ID"), v.idLinea)) continue;
    cdsLineas->Append();
    try {
      cdsLineas->FieldByName(S("FLI_VPR_ID"))->SetValue(v.idLinea);
      cdsLineas->FieldByName(S("FLI_CONCEPTO"))->SetValue(v.concepto);
      cdsLineas->FieldByName(S("FLI_UNIDADES"))->SetValue(v.unidades);
      // The sale's own VAT and price replace the defaults from NuevaLinea, so the line is invoiced
      // as it was sold even if the rates have changed since.
      cdsLineas->FieldByName(S("FLI_IVA"))->SetAsMoney(v.iva);
      cdsLineas->FieldByName(S("FLI_REC_EQ"))->SetAsMoney(v.recargo);
      cdsLineas->FieldByName(S("FLI_PVP_CON_IMPUESTOS"))->SetAsMoney(v.pvp);
      // Stored as a plain value and not as Money, because CalcularLinea reads the discount with
      // six decimals.
      cdsLineas->FieldByName(S("FLI_DTO"))->SetValue(v.dto);
      // Where the line comes from, shown before the invoice is read again.
      cdsLineas->FieldByName(S("VTA_ID"))->SetValue(idVenta);
      cdsLineas->FieldByName(S("VTA_FECHA"))->SetValue(v.fechaVenta);
      cdsLineas->FieldByName(S("VTA_CONCEPTO"))->SetValue(v.conceptoVenta);
      cdsLineas->FieldByName(S("CLI_ID"))->SetValue(v.cliente);
      cdsLineas->FieldByName(S("CLI_NOMBRE_COMPLETO"))->SetValue(v.nombreCliente);
      cdsLineas->Post();
    } catch (...) {
      cdsLineas->Cancel();
      throw;
    }
  }
  // The loop leaves the cursor on the last line added; the grid goes back to the top.
  cdsLineas->First();
}

void TfrmFactura::btnAnadirVentasClick() {
  if (!cdsDatos->Active()) return;
  // An invoice that already has lines is saved first, since the picker's query works from the
  // invoice stored in the database. The click stops here if the save fails and changes remain; an
  // empty invoice goes straight on.
  if (!cdsLineas->IsEmpty() && !Guardar(true) && HayCambios()) return;
  if (Cerrada()) {
    MostrarAviso(_("Esta Factura está cerrada, debe abrirla antes de poder modificarla."));
    return;
  }
  if (!Derechos.Modificar) return;
  QPointer<TfrmFactura> yo(this);
  try {
    // The picker calls back with a sale's id for AnadirVenta, and the QPointer covers this card
    // being closed meanwhile.
    auto* l = TfrmGestion::CreateSeleccionMultiple<TfrmFactura_AnadirVentas>(this, [yo](qint64 id) {
      if (yo) yo->AnadirVenta(id);
    });
    // The picker is told the invoice and then the customer, and rereads its list after each. A
    // customer of 0 is ignored, and its filters stay as they are.
    l->AsignarFactura(Clave());
    TField* cliente = cdsDatos->FieldByName(S("FAC_CLI_ID"));
    l->AsignarCliente(cliente->IsNull() ? 0 : cliente->AsLargeInt());
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

// Rewrites the concept of the lines that come from a sale, using one of three texts of the sold
// product. tipo is an index into columnas and must be 0, 1 or 2, as the three buttons pass it.
void TfrmFactura::Descripciones(int tipo) {
  if (!Derechos.Modificar || !cdsLineas->Active()) return;
  static const char* const columnas[] = {"VPR_NOMBRE_GENERICO", "VPR_NOMBRE", "SUBSTRING(VPR_DESCRIPCION FROM 1 FOR 100)"};
  try {
    if (cdsLineas->Editing()) cdsLineas->Post();
    // Keeps the grid from following the cursor through the loop. Both ways out call
    // EnableControls; an exit without it would leave the grid frozen.
    cdsLineas->DisableControls();
    QSqlQuery q(Cn());
    // A column name can't be a bound parameter, so it is put into the text from the fixed list
    // above. The product's id is bound, and the statement is prepared once for the whole loop.
    q.prepare(S("SELECT %1 FROM VT_PRODUCTOS WHERE ID_LINEA = ?").arg(S(columnas[tipo])));
    for (cdsLineas->First(); !cdsLineas->Eof(); cdsLineas->Next()) {
      TField* vpr = cdsLineas->FieldByName(S("FLI_VPR_ID"));
      // Lines typed by hand or taken from the catalogue have no sold product, so their concept
      // stays as written.
      if (vpr->IsNull()) continue;
      q.bindValue(0, vpr->Value());
      if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
      if (!q.next()) continue;
      const QString texto = q.value(0).toString().left(100);
      // An equal text is skipped: editing and posting it would mark the line as changed and sum
      // the invoice again for nothing.
      if (cdsLineas->FieldByName(S("FLI_CONCEPTO"))->AsString() == texto) continue;
      cdsLineas->Edit();
      cdsLineas->FieldByName(S("FLI_CONCEPTO"))->SetValue(texto);
      cdsLineas->Post();
    }
    cdsLineas->First();
    cdsLineas->EnableControls();
  } catch (const std::exception& e) {
    // Leaves the failed line as it was. The lines posted before it keep their new text, still
    // unsaved.
    if (cdsLineas->Editing()) cdsLineas->Cancel();
    cdsLineas->EnableControls();
    MostrarExcepcion(e);
  }
}

// Opens the sale behind the current line, from the button or from a double click in the grid. A
// line without a sale does nothing.
void TfrmFactura::btnVentaClick() {
  if (!cdsLineas->Active() || cdsLineas->IsEmpty()) return;
  const QVariant venta = cdsLineas->FieldByName(S("VTA_ID"))->Value();
  if (venta.isNull()) return;
  // The sale's card takes its rights from this action, so they are loaded just before it opens.
  CargarDerechosAccion(S("actClientes_Gestion#Ventas"));
  ::AbrirFicha(S("TfrmVentas"), {this, venta, nullptr, nullptr, nullptr});
}

void TfrmFactura::AbrirCliente(const QVariant& id) {
  if (id.isNull() || id.toLongLong() == 0) return;
  // The corporate mark decides which of the two customer cards opens. The query can throw, which
  // is why btnClienteClick has the catch.
  const bool corporativo = Valor(S("SELECT CLI_CC_CLIENTE_CORPORATIVO FROM CL_CLIENTES WHERE ID = ?"), {id}).toInt() == 1;
  CargarDerechosAccion(S("actClientes_Gestion"));
  ::AbrirFicha(corporativo ? S("TfrmClientes_Corporativos") : S("TfrmClientes"), {this, id, nullptr, nullptr, nullptr});
}

// Opens the customer of the sale the current line comes from, who may differ from the one the
// invoice is made out to.
void TfrmFactura::btnCliente_VentaClick() {
  if (!cdsLineas->Active() || cdsLineas->IsEmpty()) return;
  const QVariant id = cdsLineas->FieldByName(S("CLI_ID"))->Value();
  if (id.isNull()) return;
  CargarDerechosAccion(S("actClientes_Gestion"));
  ::AbrirFicha(S("TfrmClientes"), {this, id, nullptr, nullptr, nullptr});
}

void TfrmFactura::btnClienteClick() {
  try {
    AbrirCliente(cdsDatos->FieldByName(S("FAC_CLI_ID"))->Value());
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void TfrmFactura::btnCliente_FacturaClick() {
  if (!Derechos.Modificar || !Servicios().Clientes.ElegirCliente) return;
  if (!Confirmar(_("¿ Desea asignar esta Factura a otro Cliente ?"))) return;
  QPointer<TfrmFactura> yo(this);
  try {
    // The choice arrives later, when the row may no longer be in edit mode, so that is checked
    // inside the callback. Setting the customer field fires its handler, and CopiarCliente then
    // replaces the name and address.
    Servicios().Clientes.ElegirCliente(this, [yo](qint64 id, const QString&) {
      if (!yo) return;
      if (!yo->cdsDatos->Editing()) yo->cdsDatos->Edit();
      yo->cdsDatos->FieldByName(S("FAC_CLI_ID"))->SetValue(id);
    });
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

// --- lock -----------------------------------------------------------------------------------------

bool TfrmFactura::Cerrada() const {
  // A value of 1 means locked and other values mean open. With the dataset closed the invoice
  // counts as open, so callers that go on to use the row check Active themselves.
  return cdsDatos->Active() && cdsDatos->FieldByName(S("FAC_CERRADA"))->AsInteger() == 1;
}

// Works out what the user may do from the lock and the initial rights, and sets buttons and grid
// to match. It has to run after each change of row or of the lock mark. Adding or changing needs
// an open invoice and both the modify and the create right.
void TfrmFactura::EstadoCerrada() {
  const bool cerrada = Cerrada();
  // Never more than the user held when the window opened.
  Derechos.Modificar = !cerrada && derechosIniciales_.Modificar && derechosIniciales_.Alta;
  AplicarDerechos();
  btnCerrarFactura->setIcon(QIcon::fromTheme(cerrada ? S("object-locked") : S("object-unlocked")));
  // Follows the initial right and not the current one: on a locked invoice Derechos.Modificar is
  // false, and a button tied to it could no longer unlock.
  btnCerrarFactura->setEnabled(derechosIniciales_.Modificar);
  if (!derechosIniciales_.Modificar) btnCerrarFactura->setToolTip(QString());
  else if (cerrada) btnCerrarFactura->setToolTip(_("Factura cerrada") + SaltosLinea(1) + _("Pulse aquí para abrirla"));
  else btnCerrarFactura->setToolTip(_("Factura abierta") + SaltosLinea(1) + _("Pulse aquí para cerrarla"));
  const bool lineas = Derechos.Modificar;
  for (QToolButton* b : {btnAnadirVentas, btnLineaFactura_Nueva, btnLinFactura_Anadir, btnLinFactura_Eliminar,
                         btnDescripcion_Generica, btnDescripcion_Detallada, btnDescripcion_SegunOptico, btnCliente_Factura,
                         btnFacturar})
    b->setEnabled(lineas);
  // These two also need a service from another part of the program, so they are set again after
  // the loop.
  btnLinFactura_Anadir->setEnabled(lineas && bool(Servicios().Productos.ElegirProductoFiltrado));
  btnCliente_Factura->setEnabled(lineas && bool(Servicios().Clientes.ElegirCliente));
  gridLineas->SetEditable(lineas);
  // Payments don't depend on the lock: a locked invoice can still be paid. Adding one follows the
  // create right, deleting one the initial delete right.
  btnCobro_Nuevo->setEnabled(Derechos.Alta && cdsDatos->Active() && !cdsDatos->IsEmpty());
  btnCobro_Editar->setEnabled(HayFicha(S("TfrmVentas_Cobro")));
  btnCobro_Eliminar->setEnabled(derechosIniciales_.Eliminar);
  btnVenta->setEnabled(HayFicha(S("TfrmVentas")));
  btnCliente_Venta->setEnabled(HayFicha(S("TfrmClientes")));
  btnCliente->setEnabled(HayFicha(S("TfrmClientes")));
}

// Locks or unlocks the invoice after asking, and saves at once. It returns true when the new mark
// is stored; false covers a missing right, a refusal and a failed save.
bool TfrmFactura::CambiarCerrada() {
  if (!derechosIniciales_.Modificar || !cdsDatos->Active()) return false;
  const bool cerrada = Cerrada();
  if (!Confirmar(cerrada ? _("¿ Desea desbloquear esta Factura ?") : _("¿ Desea bloquear esta Factura ?"))) return false;
  const TDerechos antes = Derechos;
  // On a locked invoice the modify right is off, which would stop the save that unlocks it. It is
  // raised for this one save and put back afterwards, also when an exception was caught.
  Derechos.Modificar = true;
  bool ok = false;
  try {
    if (!cdsDatos->Editing()) cdsDatos->Edit();
    cdsDatos->FieldByName(S("FAC_CERRADA"))->SetValue(cerrada ? 0 : 1);
    ok = Guardar(false);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
  Derechos = antes;
  // If the save fails, the mark in the edited row goes back to its former value. Unlocking writes
  // 0 over 1, for example, and a failure writes the 1 again, so the screen doesn't show a state
  // that wasn't stored.
  if (!ok && cdsDatos->Active() && cdsDatos->Editing()) cdsDatos->FieldByName(S("FAC_CERRADA"))->SetValue(cerrada ? 1 : 0);
  EstadoCerrada();
  return ok;
}

void TfrmFactura::btnCerrarFacturaClick() { CambiarCerrada(); }

// --- numbering ------------------------------------------------------------------------------------

QString TfrmFactura::AsignarNumero(qint64 id) {
  // Gives an empty text on success and the server's message when the database refuses the number.
  // Other exceptions go through to btnFacturarClick.
  try {
    Ventas::TFacturacion(QString::fromLatin1(TdmData::NombreConexion)).NumerarFactura(id);
    return {};
  } catch (const EDatabaseError& e) {
    return e.Mensaje();
  }
}

// Assigns the invoice its number in steps that depend on their order: save, choose a series if
// there is none, save again, number in the database, read the row back. The numbering works on the
// stored row, so nothing may be pending when it starts.
void TfrmFactura::btnFacturarClick() {
  if (!cdsDatos->Active() || !Derechos.Modificar) return;
  if (!Guardar(true) && HayCambios()) return;
  if (!Confirmar(_("¿ Desea asignar Número a esta Factura ?"))) return;
  try {
    TField* serie = cdsDatos->FieldByName(S("FAC_NUMERO_FSE_ID"));
    if (serie->IsNull() || serie->AsLargeInt() == 0) {
      // The database proposes a series from the customer and the invoice total. A null answer
      // leaves the field empty.
      const QVariant elegida = Valor(S("SELECT FSE_ID FROM FAC_ElegirSerie(?, ?)"),
                                     {cdsDatos->FieldByName(S("FAC_CLI_ID"))->Value(),
                                      cdsDatos->FieldByName(S("FAC_IMPORTE_TOTAL"))->Value()});
      if (!elegida.isNull()) {
        if (!cdsDatos->Editing()) cdsDatos->Edit();
        // Sets the series without running CambioSerie, which would blank counter and number.
        QScopedValueRollback<bool> g(ajustando_, true);
        serie->SetValue(elegida);
        // The list is read again with this series as FSE, so the combo can show it even if it
        // wasn't among the visible ones.
        cdsSeries->Close();
        cdsSeries->ParamByName(S("FSE")).SetValue(elegida);
        cdsSeries->Open();
      }
      if (!Guardar(false)) return;
    }
    // Kept to compare with the row read back, since numbering may move the date. A null date is
    // compared as today.
    const QDate antes = cdsDatos->FieldByName(S("FAC_FECHA"))->IsNull() ? QDate::currentDate()
                                                                       : cdsDatos->FieldByName(S("FAC_FECHA"))->AsDate();
    const qint64 id = Clave();
    const QString error = AsignarNumero(id);
    // Reads the row back whether or not numbering worked, so the card shows what the database
    // holds before the message appears.
    ReabrirFila(id);
    if (!error.isEmpty()) {
      MostrarAviso(error);
      return;
    }
    if (cdsDatos->FieldByName(S("FAC_FECHA"))->AsDate() != antes)
      MostrarAviso(_("La Fecha de la Factura se ha debido cambiar para mantener la correlatividad entre Fechas y "
                     "Números de Factura"));
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

// --- payments -------------------------------------------------------------------------------------

void TfrmFactura::NuevoCobro() {
  // The payment needs the stored invoice and its pending amount as the database keeps it.
  if (HayCambios() && !Guardar(true)) return;
  // Tested after the save, because saving reads the row again and may leave none.
  if (!cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  const Money pendiente = VariantAMoneda(cdsDatos->FieldByName(S("FAC_IMPORTE_PENDIENTE"))->Value());
  const QString concepto = _("Cobro de Factura nº ") + cdsDatos->FieldByName(S("FAC_NUMERO"))->AsString() + S(" (") +
                           cdsDatos->FieldByName(S("FAC_NOMBRE"))->AsString() + S(")");
  QPointer<TfrmFactura> yo(this);
  TfrmVentas_Cobro::CreateCobroFactura(this, Clave(), pendiente, concepto, [yo] {
    if (!yo) return;
    yo->LeerPagos();
    // Reading the row again brings the new pending amount but would drop unsaved changes. If the
    // user has edited the invoice meanwhile, just the payment lists are refreshed.
    if (!yo->HayCambios()) yo->ReabrirFila(yo->Clave());
  }, nullptr);
}

void TfrmFactura::btnCobro_EditarClick() {
  if (!cdsPagos->Active() || cdsPagos->IsEmpty()) return;
  QPointer<TfrmFactura> yo(this);
  ::AbrirFicha(S("TfrmVentas_Cobro"), {this, cdsPagos->FieldByName(S("ID"))->Value(), [yo] {
                                       if (yo) yo->LeerPagos();
                                     }, nullptr, nullptr});
}

void TfrmFactura::btnCobro_EliminarClick() {
  if (!cdsPagos->Active() || cdsPagos->IsEmpty()) return;
  // Written at once: it takes the card's delete right, whatever the lock says.
  if (!derechosIniciales_.Eliminar) {
    MostrarAviso(_("No tiene permisos para Eliminar"));
    return;
  }
  if (!Confirmar(_("¿ Está seguro que desea eliminar este Cobro ?"))) return;
  // The payment is deleted in the database directly, not through the invoice's pending changes, so
  // cancelling the card doesn't bring it back.
  try {
    QSqlQuery q(Cn());
    q.prepare(S("DELETE FROM VT_PAGOS WHERE ID = ?"));
    q.addBindValue(cdsPagos->FieldByName(S("ID"))->Value());
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
    // The same care as after a new payment: the whole row if nothing is unsaved, otherwise just
    // the lists.
    if (!HayCambios()) ReabrirFila(Clave());
    else LeerPagos();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

// --- printing, deleting, leaving ------------------------------------------------------------------

bool TfrmFactura::Imprimir(bool disenar) {
  if (!cdsDatos->Active() || !Derechos.Imprimir) return false;
  if (!Guardar(true) && HayCambios()) return false;
  try {
    // If the configuration asks for it, an invoice has to be locked before it is printed. The mark
    // is tested again afterwards because the user can refuse or the save can fail; in both cases
    // nothing is printed.
    if (Valor(S("SELECT FIRST 1 CFG_CIERRE_FACTURAS_VENTA FROM AX_CONFIG")).toInt() != 0 && !Cerrada()) {
      CambiarCerrada();
      if (!Cerrada()) return false;
    }
    if (cdsLineas->IsEmpty()) {
      MostrarAviso(_("La factura está vacía."));
      return false;
    }
    // A separate dataset, so the report's wide query doesn't disturb the one being edited. Its
    // name and that of the source below are the same, fdsReport.
    TClientDataSet datos;
    datos.setObjectName(S("fdsReport"));
    datos.SetConnectionName(cdsDatos->ConnectionName());
    datos.SetCommandText(SqlInformeFactura());
    datos.ParamByName(S("FAC_ID")).SetValue(Clave());
    datos.Open();
    if (dmData && dmData->cdsEmpresas && dmData->cdsEmpresas->Active())
      dmData->cdsEmpresas->Locate(S("ID"), cdsDatos->FieldByName(S("FAC_EMP_ID"))->Value());
    const QString fichero = CarpetaInformes() + S("/Factura.frf");
    if (disenar) {
      MostrarDisenador(fichero);
      return true;
    }
    TfrxReport informe;
    informe.CargarPlantilla(fichero);
    // The source points to the local dataset, so the report is prepared while both still exist in
    // this block.
    TfrxClientDataSetSource fuente(S("fdsReport"), &datos);
    informe.RegistrarDatos(&fuente);
    TfrxPreview::Mostrar(informe.Preparar(), windowTitle(), nullptr);
    return true;
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return false;
  }
}

void TfrmFactura::btnImprimirClick() { Imprimir(false); }
void TfrmFactura::btnDisenadorClick() { Imprimir(true); }

// Deletes the invoice and closes the card. A new, unsaved invoice is left to the base class, a
// locked one is refused, and a numbered one must be the last of its series. If the deletion fails
// the card stays open.
void TfrmFactura::btnBorrarClick() {
  if (!cdsDatos->Active() || cdsDatos->IsEmpty() || !Derechos.Eliminar || btnBorrar->isHidden()) return;
  if (cdsDatos->State() == TDataSetState::dsInsert) {
    TfrmFicha::btnBorrarClick();
    return;
  }
  if (Cerrada()) {
    MostrarAviso(_("La Factura está Cerrada, debe abrirla antes de poder eliminarla"));
    return;
  }
  const bool numerada = !cdsDatos->FieldByName(S("FAC_NUMERO"))->IsNull();
  try {
    if (numerada) {
      // Only the last number of its series goes (its counter steps back); any other would
      // leave a gap: that one is undone with a credit note.
      QSqlQuery q(Cn());
      // Counts the invoices of the same series and period with a higher counter. With 41 and 42
      // issued, deleting 41 finds one and is refused; deleting 42 finds none and goes on. The
      // period runs from DESDE up to, but not including, HASTA.
      q.prepare(S("SELECT COUNT(*) FROM FAC_Periodo(?, ?) P JOIN VT_FACTURA G ON G.FAC_NUMERO_FSE_ID = ? "
                  "AND G.FAC_NUMERO_CONTADOR > ? AND G.FAC_FECHA >= P.DESDE AND G.FAC_FECHA < P.HASTA"));
      const QVariant serie = cdsDatos->FieldByName(S("FAC_NUMERO_FSE_ID"))->Value();
      // The series is bound twice, first for the period and then for the comparison. The order
      // must follow the question marks.
      q.addBindValue(serie);
      q.addBindValue(cdsDatos->FieldByName(S("FAC_FECHA"))->Value());
      q.addBindValue(serie);
      q.addBindValue(cdsDatos->FieldByName(S("FAC_NUMERO_CONTADOR"))->Value());
      if (!q.exec() || !q.next()) throw EDatabaseError(MensajeServidor(q.lastError()));
      const bool ultima = q.value(0).toInt() == 0;
      if (!ultima) {
        MostrarAviso(_("Sólo puede eliminarse la última Factura de su serie. Para anular esta Factura, haga un Abono."));
        return;
      }
      if (!Confirmar(SaltosLinea(QStringList{_("Si elimina la Factura pueden quedar vacíos en la lista"),
                                             _("correlativa por Fecha de Números de Factura y deberá"),
                                             _("corregirlo manualmente."), _("¿ Está seguro que desea eliminarla ?")})))
        return;
    } else if (!Confirmar(_("¿ Desea elimminar esta Factura ?"))) {
      return;
    }
    // Pending edits are dropped, first in the line, then in the header and then in the change log,
    // so that ApplyUpdates sends the deletion and nothing else.
    if (cdsLineas->Editing()) cdsLineas->Cancel();
    if (cdsDatos->Editing()) cdsDatos->Cancel();
    cdsDatos->CancelUpdates();
    cdsDatos->Delete();
    try {
      cdsDatos->ApplyUpdates(0);
    } catch (const EReconcileError& e) {
      // Undoes the deletion in memory, so the invoice is on screen again when the error is shown.
      cdsDatos->CancelUpdates();
      cdsDatosReconcileError(e);
      return;
    }
    // The invoice is already gone at this point, so an error from the caller's refresh is shown
    // and the card closes all the same.
    if (AlGuardar) {
      try {
        AlGuardar();
      } catch (const std::exception& e) {
        MostrarExcepcion(e);
      }
    }
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return;
  }
  CerrarConfirmando(false, false);
}

void TfrmFactura::btnSortirClick() {
  // Refreshes the list the card was opened from, so it shows the saved invoice. A list with
  // pending changes of its own is left alone, since a refresh would clash with them.
  if (DatosNavegacion && DatosNavegacion->Active() && DatosNavegacion->ChangeCount() == 0) {
    try {
      DatosNavegacion->Refresh();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  }
  TfrmFicha::btnSortirClick();
}

// --- the sales picker -----------------------------------------------------------------------------

TfrmFactura_AnadirVentas::TfrmFactura_AnadirVentas(QWidget* owner) : TfrmGestion(owner) {
  setWindowTitle(_("Selección Ventas a Incluir en Factura"));
  cdsDatos->SetCommandText(
      S("select * from FAC_VentasAAnadir(:FAC_ID, :DESDE, :HASTA, :OP_CLIENTE, :OP_CLIENTE_CORPORATIVO, "
        ":OP_VENTA_DIRECTA, :CLI_ID, :CLI_ID_PARIENTE, :CLI_ID_CORPORATIVO)"));
  CampoDescripcion = S("VTA_CONCEPTO");

  auto* pnl = new QWidget(this);
  pnl->setObjectName(S("pnlFiltros"));
  auto* g = new QGridLayout(pnl);
  txtDesde = new TWzDataAvancat(pnl);
  txtDesde->setObjectName(S("txtDesde"));
  txtHasta = new TWzDataAvancat(pnl);
  txtHasta->setObjectName(S("txtHasta"));
  optVentaDirecta = new QRadioButton(_("Venta Directa"), pnl);
  optVentaDirecta->setObjectName(S("optVentaDirecta"));
  optCliente = new QRadioButton(_("Cliente"), pnl);
  optCliente->setObjectName(S("optCliente"));
  optClienteCorporativo = new QRadioButton(_("Cliente Corporativo"), pnl);
  optClienteCorporativo->setObjectName(S("optClienteCorporativo"));
  txtCliente = new QLineEdit(pnl);
  txtCliente->setObjectName(S("txtCliente"));
  txtCliente->setReadOnly(true);
  txtCorporativo = new QLineEdit(pnl);
  txtCorporativo->setObjectName(S("txtCorporativo"));
  txtCorporativo->setReadOnly(true);
  btnCliente = Boton(pnl, nullptr, "btnCliente", S("..."), _("Cliente"));
  btnCorporativo = Boton(pnl, nullptr, "btnCorporativo", S("..."), _("Cliente Corporativo"));
  cmbFamiliares = new QComboBox(pnl);
  cmbFamiliares->setObjectName(S("cmbFamiliares"));
  cmbEmpleado = new QComboBox(pnl);
  cmbEmpleado->setObjectName(S("cmbEmpleado"));
  g->addWidget(new QLabel(_("Desde"), pnl), 0, 0);
  g->addWidget(txtDesde, 0, 1);
  g->addWidget(new QLabel(_("Hasta"), pnl), 0, 2);
  g->addWidget(txtHasta, 0, 3);
  g->addWidget(optVentaDirecta, 1, 0);
  g->addWidget(optCliente, 2, 0);
  g->addWidget(txtCliente, 2, 1);
  g->addWidget(btnCliente, 2, 2);
  g->addWidget(new QLabel(_("Familiares"), pnl), 2, 3);
  g->addWidget(cmbFamiliares, 2, 4);
  g->addWidget(optClienteCorporativo, 3, 0);
  g->addWidget(txtCorporativo, 3, 1);
  g->addWidget(btnCorporativo, 3, 2);
  g->addWidget(new QLabel(_("Empleado"), pnl), 3, 3);
  g->addWidget(cmbEmpleado, 3, 4);
  // Puts the filters in second place in the base window's layout. The cast relies on that layout
  // being a vertical box.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, pnl);
  // Checked before the signals are connected, so nothing is read yet. That is also why
  // ActivarOpcion is called by hand at the end.
  optCliente->setChecked(true);

  for (QRadioButton* o : {optVentaDirecta, optCliente, optClienteCorporativo})
    connect(o, &QRadioButton::toggled, this, [this](bool on) {
      // A change of option fires toggled twice, for the button that goes off and for the one that
      // goes on. Reacting to the second avoids reading the list twice.
      if (!on) return;
      ActivarOpcion();
      Leer();
    });
  for (TWzDataAvancat* d : {txtDesde, txtHasta}) connect(d, &QDateEdit::dateChanged, this, [this] { Leer(); });
  for (QComboBox* c : {cmbFamiliares, cmbEmpleado})
    connect(c, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { Leer(); });
  QPointer<TfrmFactura_AnadirVentas> yo(this);
  auto elegir = [yo](qint64 id) {
    if (yo) yo->AsignarCliente(id);
  };
  connect(btnCliente, &QToolButton::clicked, this, [this, elegir] {
    try {
      if (Servicios().Clientes.ElegirCliente)
        Servicios().Clientes.ElegirCliente(this, [elegir](qint64 id, const QString&) { elegir(id); });
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  });
  // The company button picks among the corporate customers, through the customers' room.
  connect(btnCorporativo, &QToolButton::clicked, this, [this, elegir] {
    // Without the corporate picker the general one serves. AsignarCliente looks at the customer's
    // mark itself, so either one leads to the right option.
    try {
      if (Servicios().Clientes.ElegirClienteCorporativo)
        Servicios().Clientes.ElegirClienteCorporativo(this, [elegir](qint64 id, const QString&) { elegir(id); });
      else if (Servicios().Clientes.ElegirCliente)
        Servicios().Clientes.ElegirCliente(this, [elegir](qint64 id, const QString&) { elegir(id); });
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  });
  ActivarOpcion();
}

void TfrmFactura_AnadirVentas::FormCreate() {
  Leer();
  TfrmGestion::FormCreate();
}

// Enables the controls of the chosen option and disables those of the other. The two buttons are
// set again after the loops because they also need a picker service.
void TfrmFactura_AnadirVentas::ActivarOpcion() {
  const bool cliente = optCliente->isChecked(), corporativo = optClienteCorporativo->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{txtCliente, btnCliente, cmbFamiliares}) w->setEnabled(cliente);
  for (QWidget* w : std::initializer_list<QWidget*>{txtCorporativo, btnCorporativo, cmbEmpleado}) w->setEnabled(corporativo);
  btnCliente->setEnabled(cliente && bool(Servicios().Clientes.ElegirCliente));
  btnCorporativo->setEnabled(corporativo && (Servicios().Clientes.ElegirClienteCorporativo || Servicios().Clientes.ElegirCliente));
}

void TfrmFactura_AnadirVentas::AsignarFactura(qint64 idFactura) {
  idFactura_ = idFactura;
  Leer();
}

// Sets the filters for a customer and fills the combo that goes with him: a company gets its
// employees, a person his relatives. The corporate mark decides which option is selected,
// whichever button was used. An id of 0 or one that isn't found changes nothing.
void TfrmFactura_AnadirVentas::AsignarCliente(qint64 idCliente) {
  if (idCliente == 0) return;
  {
    // Clearing and filling the combo and checking the option fire signals that call Leer. The flag
    // silences them, and the list is read once, after the block has released it.
    QScopedValueRollback<bool> g(suspendido_, true);
    QSqlQuery q(Cn());
    q.prepare(S("SELECT COALESCE(CLI_CC_CLIENTE_CORPORATIVO, 0), CASE WHEN CLI_CC_CLIENTE_CORPORATIVO = 1 "
                "THEN CLI_CC_RAZON_SOCIAL ELSE CLI_NOMBRE_COMPLETO END FROM CL_CLIENTES WHERE ID = ?"));
    q.addBindValue(idCliente);
    if (!q.exec() || !q.next()) return;
    const bool corporativo = q.value(0).toInt() == 1;
    QComboBox* lista = corporativo ? cmbEmpleado : cmbFamiliares;
    lista->clear();
    // The blank first entry carries a null value and stands for no relative or employee chosen.
    lista->addItem(QString(), QVariant());
    QSqlQuery m(Cn());
    if (corporativo) {
      idCorporativo_ = idCliente;
      txtCorporativo->setText(q.value(1).toString());
      optClienteCorporativo->setChecked(true);
      // Employees are the customers tied to this company, leaving out hidden ones and those that
      // are companies themselves.
      m.prepare(S("SELECT ID, CLI_NOMBRE_COMPLETO FROM CL_CLIENTES WHERE CLI_CC_ID = ? AND COALESCE(CLI_OCULTO, 0) = 0 "
                  "AND COALESCE(CLI_CC_CLIENTE_CORPORATIVO, 0) = 0 ORDER BY CLI_NOMBRE_COMPLETO"));
      m.addBindValue(idCliente);
    } else {
      idCliente_ = idCliente;
      txtCliente->setText(q.value(1).toString());
      optCliente->setChecked(true);
      // A relationship is stored once, with the two people in either order, and IIF picks the
      // other one. For the pair 5 and 9, looking up 5 gives 9 and looking up 9 gives 5. The id is
      // therefore bound three times.
      m.prepare(S("SELECT C.ID, C.CLI_NOMBRE_COMPLETO || COALESCE(' (' || T.PTP_PARENTESCO || ')', '') "
                  "FROM CL_RELACIONES_PARENTALES R JOIN CL_CLIENTES C "
                  "ON C.ID = IIF(R.PAR_CLI_ID_A = ?, R.PAR_CLI_ID_B, R.PAR_CLI_ID_A) "
                  "LEFT JOIN AX_TIPOS_PARENTESCOS T ON T.PTP_ID = R.PAR_TIPO_RELACION "
                  "WHERE R.PAR_CLI_ID_A = ? OR R.PAR_CLI_ID_B = ? ORDER BY 2"));
      m.addBindValue(idCliente);
      m.addBindValue(idCliente);
      m.addBindValue(idCliente);
    }
    if (!m.exec()) {
      MostrarAviso(MensajeServidor(m.lastError()));
    } else {
      while (m.next()) lista->addItem(m.value(1).toString(), m.value(0));
    }
    // Needed even though checking an option calls it too: if the option was already checked, no
    // signal was fired.
    ActivarOpcion();
  }
  Leer();
}

// Reads the sales that fit the filters. The grid is detached first and attached again when the
// columns are ready; on an error the message is shown and the grid stays empty.
void TfrmFactura_AnadirVentas::Leer() {
  if (suspendido_) return;
  auto fecha = [](TWzDataAvancat* d) {
    // An empty date box becomes null, not a default date. A filled one is sent as midnight of that
    // day.
    return d->Vacia() ? QVariant() : QVariant(QDateTime(d->Fecha(), QTime(0, 0)));
  };
  const bool cliente = optCliente->isChecked(), corporativo = optClienteCorporativo->isChecked();
  try {
    gridResultats->SetDataSet(nullptr);
    cdsDatos->Close();
    cdsDatos->ParamByName(S("FAC_ID")).SetValue(idFactura_);
    cdsDatos->ParamByName(S("DESDE")).SetValue(fecha(txtDesde));
    cdsDatos->ParamByName(S("HASTA")).SetValue(fecha(txtHasta));
    cdsDatos->ParamByName(S("OP_CLIENTE")).SetValue(cliente ? 1 : 0);
    cdsDatos->ParamByName(S("OP_CLIENTE_CORPORATIVO")).SetValue(corporativo ? 1 : 0);
    cdsDatos->ParamByName(S("OP_VENTA_DIRECTA")).SetValue(optVentaDirecta->isChecked() ? 1 : 0);
    // The three ids start as null and stay so for direct sales. In customer mode CLI_ID is the
    // customer and CLI_ID_PARIENTE the relative. In corporate mode CLI_ID is the chosen employee,
    // if there is one, and CLI_ID_CORPORATIVO the company.
    QVariant cli, pariente, corp;
    if (cliente) {
      if (!txtCliente->text().isEmpty() && idCliente_ != 0) cli = idCliente_;
      pariente = cmbFamiliares->currentData();
    } else if (corporativo) {
      if (idCorporativo_ != 0) corp = idCorporativo_;
      cli = cmbEmpleado->currentData();
    }
    cdsDatos->ParamByName(S("CLI_ID")).SetValue(cli);
    cdsDatos->ParamByName(S("CLI_ID_PARIENTE")).SetValue(pariente);
    cdsDatos->ParamByName(S("CLI_ID_CORPORATIVO")).SetValue(corp);
    cdsDatos->Open();
    cdsDatos->FieldByName(S("VTA_ID"))->SetVisible(false);
    const char* etiquetas[][2] = {{"VTA_FECHA", "Fecha"},           {"VTA_CONCEPTO", "Concepto"},
                                  {"CLI_NOMBRE_COMPLETO", "Cliente"}, {"VTA_IMPORTE_TOTAL", "Importe"},
                                  {"VTA_IMPORTE_PENDIENTE", "Pendiente"}, {"FACTURADO", "Facturado"}};
    for (const auto& e : etiquetas) cdsDatos->FieldByName(S(e[0]))->SetDisplayLabel(_(e[1]));
    gridResultats->SetDataSet(cdsDatos);
    // Comes last, when the new rows are in place, so the buttons match what the list holds now.
    ActualizarBotones();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}
