/*
 * Edits a transfer of products between two shops, from entering it to validating, printing and
 * deleting it. The header lives in cdsDatos and its lines in the detail cdsLineas; a change of
 * units flags the line for validation, recalculates its amounts and posts it, and the post in turn
 * recalculates the header totals. The flag cargando_ silences these handlers while code fills
 * fields, revirtiendo_ does so while a refused value is put back, and lineasCambiadas_ remembers
 * which lines must have their validations reopened on saving. Validating, printing and labels save
 * the card first, since they work from the stored transfer. Validations and deletion run directly
 * in the database, after which the card reloads or closes.
 */
#include "products/Productos_Transferencias.h"

#include <QDate>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Niveles.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Gestion.h"
#include "frame/forms/Grid.h"
#include "products/Imprimir_Etiquetas.h"
#include "products/Imprimir_Etiquetas_Hoja.h"
#include "products/Productos_Gestion.h"
#include "products/Productos_Rutinas.h"
#include "report/ClientDataSetSource.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {

// Turns each byte into one character, so it suits the plain ASCII names, SQL and styles passed
// here; an accented literal stored as UTF-8 would come out garbled.
QString S(const char* t) { return QString::fromLatin1(t); }

// A value put into a column the card fills itself (display columns are read-only to the user).
void Poner(TField* f, const QVariant& v) {
  // The flag is lifted just for the write and then put back as it was, so a column that was
  // already writable stays writable.
  const bool soloLectura = f->ReadOnly();
  f->SetReadOnly(false);
  // A null goes in through Clear, so a product without a group, for example, leaves GRUPO null
  // instead of holding a converted value.
  if (v.isNull()) f->Clear();
  else f->SetValue(v);
  f->SetReadOnly(soloLectura);
}

// Runs one statement with positional placeholders: the values are bound in list order, so they
// must follow the order of the question marks in the SQL. The query comes back standing before its
// first row, so a caller that reads data must call next() first. A failure to prepare or to
// execute becomes an EDatabaseError with the server's message.
QSqlQuery Consulta(const QString& conexion, const QString& sql, const QVariantList& valores) {
  // With false, a closed connection is not opened here; the prepare below then fails and is
  // reported as a database error.
  QSqlQuery q(QSqlDatabase::database(conexion, false));
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q;
}

// The product's columns a line shows, and its stock at the origin.
const char* const kProducto =
    "SELECT P.PRD_PVC, P.PRD_IVA, CAST(P.PRD_NOMBRE AS VARCHAR(100)) AS MODELO, G.PRG_GRUPO AS GRUPO, "
    "S.PRS_SUBGRUPO AS SUBGRUPO, V.PRV_NOMBRE_COMERCIAL AS PROVEEDOR, "
    "COALESCE((SELECT STOCK FROM \"PRD_Stock\"(P.ID, ?, NULL)), 0) AS STOCK "
    "FROM PR_PRODUCTOS P LEFT JOIN PR_GRUPOS G ON G.ID = P.PRD_PRG_ID LEFT JOIN PR_SUBGRUPOS S ON S.ID = P.PRD_PRS_ID "
    "LEFT JOIN PR_PROVEEDORES V ON V.ID = P.PRD_PRV_ID WHERE P.ID = ?";

}  // namespace

// Builds datasets, handlers and controls but opens no transfer. The line handlers are attached
// here, before any opening, because AfterOpen is what connects the grid and the fields' own
// handlers.
TfrmProductos_Transferencias::TfrmProductos_Transferencias(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmProductos_Transferencias"));
  setWindowTitle(_("Transferencia de Productos entre Ópticas"));
  TablaHistorico = 52;
  btnImprimir->show();
  btnDisenador->show();
  // The header and the lines query share the parameter name :ID, the key that Recargar sets again
  // before reopening.
  cdsDatos->SetCommandText(S("SELECT * FROM PR_TRANSFERENCIAS WHERE TRA_ID = :ID"));
  cdsDatos->SetUpdateTableName(S("PR_TRANSFERENCIAS"));
  spGeneraID.StoredProcName = S("PR_TRANSFERENCIAS_AutoInc");
  if (dmData && dmData->cdsEmpleados)
    cdsDatos->AddLookupField(S("Empleado"), TFieldType::ftString, S("TRA_EPL_ID"), dmData->cdsEmpleados, S("ID"),
                             S("EPL_NOMBRE_COMPLETO"), 100);
  // These lookups follow TRA_EMP_ID_DESTINO, so the address, town, province, postcode and
  // telephone of the destination are available as header fields without being stored in the
  // transfer.
  if (dmData && dmData->cdsEmpresas) {
    const std::pair<const char*, const char*> destino[] = {
        {"DestinoDireccion", "EMP_DIRECCION"}, {"DestinoPoblacion", "EMP_POBLACION"},
        {"DestinoProvincia", "EMP_PROVINCIA"}, {"DestinoCP", "EMP_CODIGO_POSTAL"}, {"DestinoTelefono", "EMP_TELF_1"}};
    for (const auto& [campo, columna] : destino)
      cdsDatos->AddLookupField(S(campo), TFieldType::ftString, S("TRA_EMP_ID_DESTINO"), dmData->cdsEmpresas, S("ID"),
                               S(columna), 100);
  }

  // STOCK: what the origin has for the line; a line whose exit is validated already left it,
  // so its own units are added back.
  cdsLineas = NuevoDataSetFicha("cdsLineas", S(
      "SELECT L.*, CAST(P.PRD_NOMBRE AS VARCHAR(100)) AS MODELO, G.PRG_GRUPO AS GRUPO, S.PRS_SUBGRUPO AS SUBGRUPO, "
      "V.PRV_NOMBRE_COMERCIAL AS PROVEEDOR, "
      "COALESCE((SELECT STOCK FROM \"PRD_Stock\"(L.TLI_PRD_ID, T.TRA_EMP_ID_ORIGEN, NULL)), 0) + "
      "CASE WHEN L.TLI_VALIDAR_STOCK_ORIGEN = 0 AND L.TLI_OCULTO = 0 THEN COALESCE(L.TLI_UNIDADES, 0) ELSE 0 END AS STOCK "
      "FROM PR_TRA_LINEAS L JOIN PR_TRANSFERENCIAS T ON T.TRA_ID = L.TLI_TRA_ID "
      "LEFT JOIN PR_PRODUCTOS P ON P.ID = L.TLI_PRD_ID LEFT JOIN PR_GRUPOS G ON G.ID = P.PRD_PRG_ID "
      "LEFT JOIN PR_SUBGRUPOS S ON S.ID = P.PRD_PRS_ID LEFT JOIN PR_PROVEEDORES V ON V.ID = P.PRD_PRV_ID "
      "WHERE L.TLI_TRA_ID = :ID ORDER BY L.TLI_ID"));
  // The query joins several tables and adds computed columns, so the table to update and its key
  // are named explicitly; the joined columns are for display.
  cdsLineas->SetUpdateTableName(S("PR_TRA_LINEAS"));
  cdsLineas->SetKeyFields(S("TLI_ID"));
  cdsLineas->AddCalcField(S("Color"), TFieldType::ftInteger);
  // The same colour rule as ColorLinea, here evaluated from the record being calculated instead of
  // from a row number. Both must pass the same four values to Transferencias::Color, or the field
  // and the grid would disagree.
  cdsLineas->OnCalcFields = [this](TClientDataSet& d) {
    const Transferencias::TFlags f{d.FieldByName(S("TLI_VALIDAR_STOCK_ORIGEN"))->AsInteger(),
                                   d.FieldByName(S("TLI_VALIDAR_STOCK_DESTINO"))->AsInteger()};
    d.FieldByName(S("Color"))->SetValue(Transferencias::Color(d.FieldByName(S("TLI_OCULTO"))->AsInteger() == 1,
                                                              d.FieldByName(S("STOCK"))->AsInteger(),
                                                              d.FieldByName(S("TLI_UNIDADES"))->AsInteger(), f));
  };
  cdsLineas->AddAggregate(S("SumTotal"), S("SUM(TLI_IMPORTE_TOTAL)"));
  cdsLineas->AddAggregate(S("SumBase"), S("SUM(TLI_IMPORTE_BASE)"));
  // The flags hold 1 while a validation is pending and 0 otherwise, so their sum is the number of
  // lines still waiting: flags 1, 0, 1 give 2, and 0 means nothing is pending on that side.
  cdsLineas->AddAggregate(S("PteValidar_Origen"), S("SUM(TLI_VALIDAR_STOCK_ORIGEN)"));
  cdsLineas->AddAggregate(S("PteValidar_Destino"), S("SUM(TLI_VALIDAR_STOCK_DESTINO)"));
  cdsDatos->AddDetail(cdsLineas, S("TRA_ID"), S("TLI_TRA_ID"));
  cdsDatos->SetCascadeDeletes(true);
  cdsLineas->AfterOpen = [this](TClientDataSet&) { ConectarLineas(); };
  cdsLineas->OnNewRecord = [this](TClientDataSet&) { NuevaLinea(); };
  // Each posted line brings the header totals up to date, except while code is filling fields
  // under cargando_. That is why code that wants new totals must release the flag before it posts.
  cdsLineas->AfterPost = [this](TClientDataSet&) {
    if (!cargando_) CalcularTotales();
  };
  cdsLineas->AfterScroll = [this](TClientDataSet&) { ActivarBotones(); };

  cdsOrigenes = new TClientDataSet(this);
  cdsOrigenes->setObjectName(S("cdsOrigenes"));
  cdsDestinos = new TClientDataSet(this);
  cdsDestinos->setObjectName(S("cdsDestinos"));
  // Each combo gets its own clone so that origin and destination can stand on different companies
  // at once. If the active companies are not loaded, both lists stay unopened.
  if (dmData && dmData->cdsEmpresas_Activas && dmData->cdsEmpresas_Activas->Active()) {
    cdsOrigenes->CloneCursor(dmData->cdsEmpresas_Activas);
    cdsDestinos->CloneCursor(dmData->cdsEmpresas_Activas);
  }

  // --- layout
  auto* l = new QVBoxLayout(Cuerpo());
  l->setContentsMargins(4, 4, 4, 4);
  auto* rejilla = new QGridLayout;
  l->addLayout(rejilla);
  auto etiqueta = [&](const QString& t, int fila, int col) { rejilla->addWidget(new QLabel(t, Cuerpo()), fila, col); };
  etiqueta(_("Concepto"), 0, 0);
  txtConcepto = CrearControl<TWzEditAvancat>(Cuerpo(), "txtConcepto", dsDatos, S("TRA_CONCEPTO"));
  rejilla->addWidget(txtConcepto, 0, 1, 1, 3);
  etiqueta(_("Fecha"), 0, 4);
  datFecha = CrearControl<TWzDataAvancat>(Cuerpo(), "datFecha", dsDatos, S("TRA_FECHA"));
  rejilla->addWidget(datFecha, 0, 5);
  etiqueta(_("Responsable"), 1, 0);
  // Shows the lookup name behind TRA_EPL_ID, so it takes neither typing nor focus.
  txtEmpleado = CrearControl<TWzEditAvancat>(Cuerpo(), "txtEmpleado", dsDatos, S("Empleado"));
  txtEmpleado->setReadOnly(true);
  txtEmpleado->setFocusPolicy(Qt::NoFocus);
  rejilla->addWidget(txtEmpleado, 1, 1, 1, 3);
  etiqueta(_("Origen"), 2, 0);
  cmbOrigen = CrearControl<TWzLookupComboAvancat>(Cuerpo(), "cmbOrigen", dsDatos, S("TRA_EMP_ID_ORIGEN"));
  cmbOrigen->SetLista(cdsOrigenes, S("ID"), S("EMP_NOMBRE_COMERCIAL"));
  cmbOrigen->SetColor(Qt::yellow);
  rejilla->addWidget(cmbOrigen, 2, 1);
  etiqueta(_("Destino"), 2, 2);
  cmbDestino = CrearControl<TWzLookupComboAvancat>(Cuerpo(), "cmbDestino", dsDatos, S("TRA_EMP_ID_DESTINO"));
  cmbDestino->SetLista(cdsDestinos, S("ID"), S("EMP_NOMBRE_COMERCIAL"));
  cmbDestino->SetColor(Qt::yellow);
  rejilla->addWidget(cmbDestino, 2, 3);
  // Creates a label and its amount side by side on row 3, in columns col and col + 1; the pointers
  // come by reference because FormCreate later shows or hides these members. The amounts are
  // read-only since CalcularTotales produces them.
  auto total = [&](QLabel*& lbl, const QString& texto, TWzEditAvancat*& txt, const char* nombre, const char* campo, int col) {
    lbl = new QLabel(texto, Cuerpo());
    rejilla->addWidget(lbl, 3, col);
    txt = CrearControl<TWzEditAvancat>(Cuerpo(), nombre, dsDatos, S(campo));
    txt->setReadOnly(true);
    txt->setFocusPolicy(Qt::NoFocus);
    txt->setAlignment(Qt::AlignRight);
    rejilla->addWidget(txt, 3, col + 1);
  };
  total(lblBase, _("BASE"), txtBase, "txtBase", "TRA_IMPORTE_BASE", 0);
  total(lblIva, _("I.V.A."), txtIva, "txtIva", "TRA_IMPORTE_IVA", 2);
  total(lblTotal, _("TOTAL"), txtTotal, "txtTotal", "TRA_IMPORTE_TOTAL", 4);

  auto* botones = new QHBoxLayout;
  l->addLayout(botones);
  auto boton = [&](QWidget* padre, const char* nombre, const QString& texto) {
    auto* b = new QToolButton(padre);
    b->setObjectName(S(nombre));
    b->setText(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
  };
  btnProducto_Existente = boton(Cuerpo(), "btnProducto_Existente", _("Añadir Producto Existente"));
  btnProducto_CodigoBarras = boton(Cuerpo(), "btnProducto_CodigoBarras", _("F5 - Añadir Producto por Código de Barras"));
  btnMas = boton(Cuerpo(), "btnMas", _("Aumentar Unidades"));
  btnMenos = boton(Cuerpo(), "btnMenos", _("Disminuir  Unidades"));
  btnVerProducto = boton(Cuerpo(), "btnVerProducto", _("Ver Producto"));
  btnProducto_Eliminar = boton(Cuerpo(), "btnProducto_Eliminar", _("Eliminar Producto"));
  for (QToolButton* b : {btnProducto_Existente, btnProducto_CodigoBarras, btnMas, btnMenos, btnVerProducto,
                         btnProducto_Eliminar})
    botones->addWidget(b);
  botones->addStretch(1);

  gridLineas = new TGridDatos(Cuerpo());
  gridLineas->setObjectName(S("gridLineas"));
  l->addWidget(gridLineas, 1);

  auto* leyenda = new QHBoxLayout;
  l->addLayout(leyenda);
  auto color = [&](QLabel*& lbl, const char* nombre, const QString& texto, const char* estilo) {
    lbl = new QLabel(texto, Cuerpo());
    lbl->setObjectName(S(nombre));
    lbl->setStyleSheet(S(estilo));
    leyenda->addWidget(lbl);
  };
  color(lblAnulacion, "lblAnulacion", _("Anulación Pendiente de Validar"), "background-color: red; color: white; padding: 2px;");
  color(lblPendienteValidar, "lblPendienteValidar", _("Movimiento Pendiente Validar"), "background-color: lime; padding: 2px;");
  color(lblSinStock, "lblSinStock", _("No hay suficiente Stock"), "background-color: navy; color: white; padding: 2px;");
  leyenda->addStretch(1);
  l->addWidget(new QLabel(_("Comentarios"), Cuerpo()));
  memComentarios = CrearControl<TWzMemoAvancat>(Cuerpo(), "memComentarios", dsDatos, S("TRA_COMENTARIOS"));
  memComentarios->setMaximumHeight(70);
  l->addWidget(memComentarios);

  // The toolbar's own buttons, after print and designer.
  if (auto* barra = qobject_cast<QHBoxLayout*>(ToolBar1->layout())) {
    btnEtiquetas = boton(ToolBar1, "btnEtiquetas", _("Imprimir Códigos de Barras"));
    btnValidar = boton(ToolBar1, "btnValidar", _("Validar Transferencia"));
    // Both buttons go in at the same position, the second pushing the first to the right, so the
    // order on screen is designer, labels, validate.
    const int pos = barra->indexOf(btnDisenador) + 1;
    barra->insertWidget(pos, btnValidar);
    barra->insertWidget(pos, btnEtiquetas);
  } else {
    btnEtiquetas = boton(ToolBar1, "btnEtiquetas", _("Imprimir Códigos de Barras"));
    btnValidar = boton(ToolBar1, "btnValidar", _("Validar Transferencia"));
  }

  // One table pairs each button with its method, so that all eight go through the same exception
  // handling below.
  const std::pair<QToolButton*, void (TfrmProductos_Transferencias::*)()> acciones[] = {
      {btnProducto_Existente, &TfrmProductos_Transferencias::btnProducto_ExistenteClick},
      {btnProducto_CodigoBarras, &TfrmProductos_Transferencias::btnProducto_CodigoBarrasClick},
      {btnMas, &TfrmProductos_Transferencias::btnMasClick},
      {btnMenos, &TfrmProductos_Transferencias::btnMenosClick},
      {btnVerProducto, &TfrmProductos_Transferencias::btnVerProductoClick},
      {btnProducto_Eliminar, &TfrmProductos_Transferencias::btnProducto_EliminarClick},
      {btnEtiquetas, &TfrmProductos_Transferencias::btnEtiquetasClick},
      {btnValidar, &TfrmProductos_Transferencias::btnValidarClick}};
  // An exception must not escape from a slot into Qt's event loop, so it is caught and shown here.
  // The init capture copies the method pointer out of the structured binding, so the handler does
  // not depend on this local table.
  for (const auto& [b, f] : acciones)
    connect(b, &QToolButton::clicked, this, [this, f = f] {
      try {
        (this->*f)();
      } catch (const std::exception& e) {
        MostrarExcepcion(e);
      }
    });
  resize(1000, 640);
}

TfrmProductos_Transferencias::~TfrmProductos_Transferencias() {
  // A grid that was never connected has no columns of its own to store, so the saved layout is
  // left alone. Otherwise the layout is written while the dataset is still attached, and only then
  // is the grid detached, before the members and child objects are destroyed.
  if (gridLineas && gridLineas->DataSet()) {
    QSettings s(S("Brivo"), S("Mirandel"));
    gridLineas->GuardarLayout(s, S("Transferencias"));
    gridLineas->SetDataSet(nullptr);
  }
}

void TfrmProductos_Transferencias::FormCreate() {
  // Read before the base step because ConectarLineas uses it to decide on the cost columns as soon
  // as the lines open.
  verCostes_ = NivelConfig("CFG_PRECIOS_COSTE_NIV_ID_ACCES");
  TfrmFicha::FormCreate();
  for (QWidget* w : std::initializer_list<QWidget*>{lblBase, txtBase, lblIva, txtIva, lblTotal, txtTotal})
    w->setVisible(verCostes_);
}

// --- state -----------------------------------------------------------------------------------

Transferencias::TPuesto TfrmProductos_Transferencias::Puesto() const { return {IdOptica, IdUbicacion, IdRubOptica}; }

// Reads a header field as a number and gives 0 when the dataset is closed, the field is missing or
// its value is null. Callers therefore treat 0 as no shop chosen.
qint64 TfrmProductos_Transferencias::Entero(const char* campo) const {
  TField* f = cdsDatos->Active() ? cdsDatos->FindField(S(campo)) : nullptr;
  return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// Worked out at each call from the current header, so changing the origin affects the buttons and
// the validation flags at once, without anything cached.
bool TfrmProductos_Transferencias::ActuaOrigen() const { return Transferencias::Actua(Puesto(), Entero("TRA_EMP_ID_ORIGEN")); }
bool TfrmProductos_Transferencias::ActuaDestino() const {
  return Transferencias::Actua(Puesto(), Entero("TRA_EMP_ID_DESTINO"));
}

// Withdrawn lines count as well, since they stay in the dataset with TLI_OCULTO = 1; this keeps
// the delete button available to recover them.
bool TfrmProductos_Transferencias::HayLineas() const { return cdsLineas->Active() && cdsLineas->RecordCount() > 0; }

// A card being inserted can be filled in without the right to modify; once stored, that right is
// required.
bool TfrmProductos_Transferencias::PuedeEditar() const {
  return cdsDatos->Active() && (Derechos.Modificar || cdsDatos->State() == TDataSetState::dsInsert);
}

// Acts only from browse state on an existing record: a card already in edit or insert is left as
// it is, so callers can use it before each header change without checking.
void TfrmProductos_Transferencias::PonerEnEdicion() {
  if (cdsDatos->Active() && cdsDatos->State() == TDataSetState::dsBrowse && !cdsDatos->IsEmpty()) cdsDatos->Edit();
}

namespace {
// A closed dataset or an unknown aggregate gives a zero amount, so the sums can be asked for
// before the lines are open.
Money Agregado(TClientDataSet* d, const char* nombre) {
  TAggregate* a = d->Active() ? d->FindAggregate(QString::fromLatin1(nombre)) : nullptr;
  return a ? VariantAMoneda(a->Value()) : Money();
}
// The same rule for counts; the null value of a sum over no rows also converts to 0, which reads
// as nothing pending.
int AgregadoEntero(TClientDataSet* d, const char* nombre) {
  TAggregate* a = d->Active() ? d->FindAggregate(QString::fromLatin1(nombre)) : nullptr;
  return a ? a->Value().toInt() : 0;
}
}  // namespace

Money TfrmProductos_Transferencias::SumTotal() const { return Agregado(cdsLineas, "SumTotal"); }
Money TfrmProductos_Transferencias::SumBase() const { return Agregado(cdsLineas, "SumBase"); }
int TfrmProductos_Transferencias::PteValidar_Origen() const { return AgregadoEntero(cdsLineas, "PteValidar_Origen"); }
int TfrmProductos_Transferencias::PteValidar_Destino() const { return AgregadoEntero(cdsLineas, "PteValidar_Destino"); }

int TfrmProductos_Transferencias::ColorLinea(int fila) const {
  // Called while the grid paints, when a row may no longer exist: with five lines, row 5 is out of
  // range and gets 0, the default colours.
  if (!cdsLineas->Active() || fila < 0 || fila >= cdsLineas->RecordCount()) return 0;
  // Values are read by row number without moving the current record, so painting does not set off
  // AfterScroll or disturb a line being edited.
  auto v = [&](const char* c) { return cdsLineas->ValueAt(fila, cdsLineas->FieldByName(S(c))->Index()).toInt(); };
  return Transferencias::Color(v("TLI_OCULTO") == 1, v("STOCK"), v("TLI_UNIDADES"),
                               {v("TLI_VALIDAR_STOCK_ORIGEN"), v("TLI_VALIDAR_STOCK_DESTINO")});
}

// --- header ----------------------------------------------------------------------------------

void TfrmProductos_Transferencias::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  cdsDatos->FieldByName(S("TRA_EPL_ID"))->SetValue(IdEmpleado);
  cdsDatos->FieldByName(S("TRA_EMP_ID_ORIGEN"))->SetValue(IdOptica);
  // The date is stored with midnight as its time, so it carries no hour of entry.
  cdsDatos->FieldByName(S("TRA_FECHA"))->SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
  // The amounts start at zero instead of null, so the first call to CalcularTotales on an empty
  // transfer finds nothing to change.
  for (const char* c : {"TRA_IMPORTE_SUBTOTAL", "TRA_IMPORTE_DTO", "TRA_IMPORTE_BASE", "TRA_IMPORTE_IVA", "TRA_IMPORTE_TOTAL"})
    cdsDatos->FieldByName(S(c))->SetAsMoney(Money());
  // The reference values for CambioOpticas must match what was just written, or the first change
  // would be compared with the previous card's shops.
  origenPrevio_ = IdOptica;
  destinoPrevio_ = QVariant();
}

void TfrmProductos_Transferencias::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  // Takes the shops as loaded before attaching the handlers, which get these two members by
  // reference and update them after each accepted change.
  origenPrevio_ = cdsDatos->FieldByName(S("TRA_EMP_ID_ORIGEN"))->Value();
  destinoPrevio_ = cdsDatos->FieldByName(S("TRA_EMP_ID_DESTINO"))->Value();
  cdsDatos->FieldByName(S("TRA_EMP_ID_ORIGEN"))->OnChange = [this](TField&) {
    CambioOpticas("TRA_EMP_ID_ORIGEN", origenPrevio_,
                  _("No puede cambiar el Origen con productos introducidos, debe eliminarlos antes"));
  };
  cdsDatos->FieldByName(S("TRA_EMP_ID_DESTINO"))->OnChange = [this](TField&) {
    CambioOpticas("TRA_EMP_ID_DESTINO", destinoPrevio_,
                  _(" No puede cambiar el Destino con productos introducidos, debe eliminarlos antes"));
  };
  // The discount entered in the header feeds the totals. CalcularTotales writes TRA_IMPORTE_DTO
  // but not TRA_DTO, so it does not call itself through this handler.
  cdsDatos->FieldByName(S("TRA_DTO"))->OnChange = [this](TField&) {
    if (!cargando_) CalcularTotales();
  };
  ActivarBotones();
}

// Runs after the field already holds the new shop, and either accepts it or restores the earlier
// one. With lines present and origin 3, choosing 5 puts 3 back and shows the notice; without
// lines, 5 stays and becomes the new previo.
void TfrmProductos_Transferencias::CambioOpticas(const char* campo, QVariant& previo, const QString& aviso) {
  if (revirtiendo_ || cargando_) return;
  TField* f = cdsDatos->FieldByName(S(campo));
  if (HayLineas() && previo != f->Value()) {
    {
      // Restoring the value fires the same OnChange again; the flag makes that nested call return
      // at once. The scope ends before the notice, so the flag is not held while the message is
      // up.
      QScopedValueRollback<bool> r(revirtiendo_, true);
      if (previo.isNull()) f->Clear();
      else f->SetValue(previo);
    }
    MostrarAviso(aviso);
    return;
  }
  previo = f->Value();
  // The lines' stock is the origin's.
  ActivarBotones();
}

// Writes through the field, so its OnChange applies the same refusal as a choice made by hand:
// with lines present, the origin does not change.
void TfrmProductos_Transferencias::AsignarOrigen(qint64 optica) {
  if (!cdsDatos->Active()) return;
  PonerEnEdicion();
  cdsDatos->FieldByName(S("TRA_EMP_ID_ORIGEN"))->SetValue(optica);
}

bool TfrmProductos_Transferencias::ComprobarOrigenDestino() {
  // The rule answers with an untranslated text, empty when the pair is acceptable, and the
  // translation is applied only when it is shown.
  const QString aviso = Transferencias::ComprobarOrigenDestino(Entero("TRA_EMP_ID_ORIGEN"), Entero("TRA_EMP_ID_DESTINO"));
  if (aviso.isEmpty()) return true;
  MostrarAviso(_(aviso));
  return false;
}

// Sums the lines held in memory, saved or not, and applies the header discount. Rows are read by
// index so the current line does not move, which matters because this runs straight after a post.
void TfrmProductos_Transferencias::CalcularTotales() {
  if (!cdsDatos->Active() || !cdsLineas->Active()) return;
  std::vector<std::pair<Transferencias::TLinea, Transferencias::TImportesLinea>> lineas;
  const auto indice = [&](const char* c) { return cdsLineas->FieldByName(S(c))->Index(); };
  const int iOculto = indice("TLI_OCULTO"), iTotal = indice("TLI_IMPORTE_TOTAL"), iBase = indice("TLI_IMPORTE_BASE");
  for (int i = 0; i < cdsLineas->RecordCount(); ++i) {
    Transferencias::TLinea l;
    // Withdrawn lines are passed along with their mark instead of being skipped here; the
    // treatment of hidden lines belongs to Transferencias::CalcularTotales.
    l.oculta = cdsLineas->ValueAt(i, iOculto).toInt() == 1;
    Transferencias::TImportesLinea im;
    im.total = VariantAMoneda(cdsLineas->ValueAt(i, iTotal));
    im.base = VariantAMoneda(cdsLineas->ValueAt(i, iBase));
    lineas.push_back({l, im});
  }
  TField* dto = cdsDatos->FieldByName(S("TRA_DTO"));
  const Money d = dto->IsNull() ? Money() : dto->AsMoney();
  const Transferencias::TImportesCabecera c = Transferencias::CalcularTotales(lineas, d);
  const std::pair<const char*, Money> valores[] = {{"TRA_IMPORTE_SUBTOTAL", c.subtotal}, {"TRA_IMPORTE_DTO", c.dto},
                                                   {"TRA_IMPORTE_BASE", c.base},         {"TRA_IMPORTE_IVA", c.iva},
                                                   {"TRA_IMPORTE_TOTAL", c.total}};
  // The header goes into edit only if some amount differs, so posting a line that leaves the
  // totals equal does not mark the header as changed. A null amount counts as different, even from
  // zero, and gets written.
  bool cambia = false;
  for (const auto& [campo, v] : valores) {
    TField* f = cdsDatos->FieldByName(S(campo));
    if (f->IsNull() || f->AsMoney() != v) cambia = true;
  }
  if (!cambia) return;
  PonerEnEdicion();
  for (const auto& [campo, v] : valores) cdsDatos->FieldByName(S(campo))->SetAsMoney(v);
}

// --- lines -----------------------------------------------------------------------------------

void TfrmProductos_Transferencias::ConectarLineas() {
  static const std::pair<const char*, const char*> kColumnas[] = {
      {"MODELO", "Modelo"}, {"GRUPO", "Grupo"},   {"SUBGRUPO", "Subgrupo"}, {"PROVEEDOR", "Proveedor"},
      {"STOCK", "Stock"},   {"TLI_UNIDADES", "Uds."}, {"TLI_DTO", "Dto."},   {"TLI_IVA", "IVA"},
      {"TLI_PVP", "PVC"}};
  // Everything is hidden first, so keys, flags and any column later added to L.* stay out of the
  // grid unless listed in kColumnas.
  for (int i = 0; i < cdsLineas->FieldCount(); ++i) cdsLineas->Fields(i)->SetVisible(false);
  for (const auto& [campo, titulo] : kColumnas) {
    TField* f = cdsLineas->FieldByName(S(campo));
    f->SetVisible(true);
    f->SetDisplayLabel(_(titulo));
  }
  // Display columns cannot be typed into; code that fills them, such as AnadirLinea, goes through
  // Poner to lift the flag.
  for (const char* c : {"MODELO", "GRUPO", "SUBGRUPO", "PROVEEDOR", "STOCK"}) cdsLineas->FieldByName(S(c))->SetReadOnly(true);
  // Cost columns only for who may see costs: a hidden field is no column of the grid, so no
  // stored layout shows it.
  for (const char* c : {"TLI_DTO", "TLI_IVA", "TLI_PVP"}) cdsLineas->FieldByName(S(c))->SetVisible(verCostes_);
  // Only units take this route, which reopens the validations. Price, discount and tax below
  // merely recalculate the amounts and leave the flags untouched.
  cdsLineas->FieldByName(S("TLI_UNIDADES"))->OnChange = [this](TField&) { CambioUnidades(); };
  for (const char* c : {"TLI_PVP", "TLI_DTO", "TLI_IVA", "TLI_REC_EQ"})
    cdsLineas->FieldByName(S(c))->OnChange = [this](TField&) {
      if (!cargando_) TotalesLinea();
    };
  // Done on the first opening only. Later openings by Recargar find the same dataset attached and
  // keep the columns as the user has arranged them.
  if (gridLineas->DataSet() != cdsLineas) {
    gridLineas->SetEditable(PuedeEditar());
    gridLineas->SetDataSet(cdsLineas);
    int pos = 0;
    for (const auto& [campo, titulo] : kColumnas) {
      Q_UNUSED(titulo);
      // The position advances only for columns that exist, so there are no gaps: without access to
      // costs, the six remaining columns take positions 0 to 5.
      if (gridLineas->Columna(S(campo)) >= 0) gridLineas->MoverColumna(S(campo), pos++);
    }
    gridLineas->AnadirResumen(S("TLI_UNIDADES"), TTipoResumen::Suma);
    // Loaded after the default order is set, so a stored layout has the last word and the default
    // serves when there is none. The key is the one the destructor writes.
    QSettings s(S("Brivo"), S("Mirandel"));
    gridLineas->CargarLayout(s, S("Transferencias"));
    // Lines keep their key order.
    gridLineas->AlOrdenar = [](const QString&, bool) {};
    // The numbers come from Transferencias::Color and the colours must match the legend under the
    // grid: 1 is a withdrawal awaiting validation, 2 insufficient stock, 3 a movement awaiting
    // validation.
    gridLineas->Modelo()->AlColorear = [this](int fila, int, QColor& fondo, QColor& texto) {
      switch (ColorLinea(fila)) {
        case 1: fondo = Qt::red; texto = Qt::white; break;
        case 2: fondo = QColor(0, 0, 128); texto = Qt::white; break;
        case 3: fondo = QColor(0, 255, 0); texto = Qt::black; break;
        default: fondo = Qt::white; texto = Qt::black;
      }
    };
  }
  ActivarBotones();
}

// Derives every button's state afresh from rights, dataset state and pending flags. It also runs
// on each scroll, so it must not move the cursor or change data.
void TfrmProductos_Transferencias::ActivarBotones() {
  const bool puede = PuedeEditar();
  const bool filas = HayLineas();
  btnProducto_Existente->setEnabled(puede);
  // The barcode button also needs the module that reads the codes; F5 checks this same enabled
  // state.
  btnProducto_CodigoBarras->setEnabled(puede && dmProductos_Rutinas != nullptr);
  btnMas->setEnabled(puede && filas);
  btnMenos->setEnabled(puede && filas);
  btnProducto_Eliminar->setEnabled(puede && filas);
  btnVerProducto->setEnabled(filas && HayFicha(S("TfrmProductos")));
  btnEtiquetas->setEnabled(cdsDatos->Active());
  gridLineas->SetEditable(puede);
  // Offered only when one of the two validations is open here, and to who may modify.
  btnValidar->setEnabled(Derechos.Modificar && cdsDatos->Active() &&
                         Transferencias::BotonValidarHabilitado(ActuaOrigen(), ActuaDestino(), PteValidar_Origen(),
                                                                PteValidar_Destino()));
}

void TfrmProductos_Transferencias::NuevaLinea() {
  // Writing the initial zero units would otherwise run CambioUnidades, which flags the line,
  // calculates it and posts it before it has a product.
  QScopedValueRollback<bool> cargando(cargando_, true);
  TProcedimientoClave clave;
  clave.StoredProcName = S("PR_TRA_LINEAS_AutoInc");
  // The generated number is spread out and the location added, so different locations produce
  // different keys while IdUbicacion stays below MaxUbicaciones. If that constant were 100, number
  // 120 at location 7 would give 12007.
  cdsLineas->FieldByName(S("TLI_ID"))->SetValue(clave.Ejecutar(cdsLineas->ConnectionName()) * MaxUbicaciones + IdUbicacion);
  cdsLineas->FieldByName(S("TLI_TRA_ID"))->SetValue(cdsDatos->FieldByName(S("TRA_ID"))->Value());
  cdsLineas->FieldByName(S("TLI_UNIDADES"))->SetValue(0);
  for (const char* c : {"TLI_PVP", "TLI_DTO", "TLI_IVA", "TLI_IMPORTE_DTO", "TLI_IMPORTE_BASE", "TLI_IMPORTE_IVA",
                        "TLI_IMPORTE_TOTAL"})
    cdsLineas->FieldByName(S(c))->SetAsMoney(Money());
  // A blank line awaits no validation; the flags are raised when its units are set, through
  // MarcarCambioLinea.
  for (const char* c : {"TLI_OCULTO", "TLI_VALIDAR_STOCK_ORIGEN", "TLI_VALIDAR_STOCK_DESTINO"})
    cdsLineas->FieldByName(S(c))->SetValue(0);
  Poner(cdsLineas->FieldByName(S("STOCK")), 0);
}

// Recalculates both validation flags of the current line after a change of units or a withdrawal,
// depending on whether this workstation acts for the origin. It writes fields, so the line must be
// in edit. The key is also noted, because GrabarDatos reopens the validations in the database for
// exactly these lines.
void TfrmProductos_Transferencias::MarcarCambioLinea() {
  const Transferencias::TFlags f = Transferencias::FlagsTrasCambio(
      {cdsLineas->FieldByName(S("TLI_VALIDAR_STOCK_ORIGEN"))->AsInteger(),
       cdsLineas->FieldByName(S("TLI_VALIDAR_STOCK_DESTINO"))->AsInteger()},
      ActuaOrigen());
  cdsLineas->FieldByName(S("TLI_VALIDAR_STOCK_ORIGEN"))->SetValue(f.validarOrigen);
  cdsLineas->FieldByName(S("TLI_VALIDAR_STOCK_DESTINO"))->SetValue(f.validarDestino);
  lineasCambiadas_.insert(cdsLineas->FieldByName(S("TLI_ID"))->AsLargeInt());
}

void TfrmProductos_Transferencias::CambioUnidades() {
  if (cargando_ || revirtiendo_) return;
  // Flags come first because TotalesLinea ends by posting: set afterwards, they would fall outside
  // the posted line.
  MarcarCambioLinea();
  const int unidades = cdsLineas->FieldByName(S("TLI_UNIDADES"))->AsInteger();
  // The warning does not block; the units stand. STOCK includes the line's own units if its exit
  // was validated: with 2 left and 3 already sent it is 5, so asking for 5 is accepted silently
  // and 6 warns. Zero units never warn.
  if (unidades != 0 && cdsLineas->FieldByName(S("STOCK"))->AsInteger() < unidades)
    MostrarAviso(_("No hay suficiente Stock de este Producto"));
  TotalesLinea();
}

// Calculates the current line's amounts and posts it. Callers that changed a field must therefore
// check Editing() before posting themselves, since the change handler may have done so already.
void TfrmProductos_Transferencias::TotalesLinea() {
  if (!cdsLineas->Active() || !cdsLineas->Editing()) return;
  Transferencias::TLinea l;
  l.unidades = cdsLineas->FieldByName(S("TLI_UNIDADES"))->AsInteger();
  auto dinero = [&](const char* c) {
    TField* f = cdsLineas->FieldByName(S(c));
    return f->IsNull() ? Money() : f->AsMoney();
  };
  l.pvp = dinero("TLI_PVP");
  l.dto = dinero("TLI_DTO");
  l.iva = dinero("TLI_IVA");
  const Transferencias::TImportesLinea im = Transferencias::TotalesLinea(l);
  {
    // The scope covers only the writing of the amounts. It has to close before Post, because
    // AfterPost skips the header totals while cargando_ is set.
    QScopedValueRollback<bool> cargando(cargando_, true);
    cdsLineas->FieldByName(S("TLI_IMPORTE_DTO"))->SetAsMoney(im.dto);
    cdsLineas->FieldByName(S("TLI_IMPORTE_BASE"))->SetAsMoney(im.base);
    cdsLineas->FieldByName(S("TLI_IMPORTE_IVA"))->SetAsMoney(im.iva);
    cdsLineas->FieldByName(S("TLI_IMPORTE_TOTAL"))->SetAsMoney(im.total);
  }
  cdsLineas->Post();
}

// Reads the product before touching the lines, so an unknown product or a failed query leaves no
// half-filled line behind. The stock comes from the header's current origin, and VPR_ID ties the
// line to the sale line it serves, if there is one.
void TfrmProductos_Transferencias::AnadirLinea(qint64 PRD_ID, int Unidades, const QVariant& VPR_ID) {
  QSqlQuery q = Consulta(cdsDatos->ConnectionName(), S(kProducto), {Entero("TRA_EMP_ID_ORIGEN"), PRD_ID});
  if (!q.next()) return;
  const QSqlRecord r = q.record();
  PonerEnEdicion();
  {
    // Price and tax have handlers that would calculate and post the line after the first field.
    // Under the flag they stay quiet until everything but the units is in place.
    QScopedValueRollback<bool> cargando(cargando_, true);
    cdsLineas->Append();
    cdsLineas->FieldByName(S("TLI_PRD_ID"))->SetValue(PRD_ID);
    if (!VPR_ID.isNull()) cdsLineas->FieldByName(S("TLI_VPR_ID"))->SetValue(VPR_ID);
    cdsLineas->FieldByName(S("TLI_PVP"))->SetAsMoney(VariantAMoneda(r.value(S("PRD_PVC"))));
    cdsLineas->FieldByName(S("TLI_DTO"))->SetAsMoney(Money());
    cdsLineas->FieldByName(S("TLI_IVA"))->SetAsMoney(VariantAMoneda(r.value(S("PRD_IVA"))));
    for (const char* c : {"MODELO", "GRUPO", "SUBGRUPO", "PROVEEDOR", "STOCK"}) Poner(cdsLineas->FieldByName(S(c)), r.value(S(c)));
  }
  // The units as a change: flags, the stock warning and the amounts (the line is posted).
  cdsLineas->FieldByName(S("TLI_UNIDADES"))->SetValue(Unidades);
  // The change of units normally posts the line from inside its handler; if the line is still open
  // here, it is calculated and posted now so that it does not stay pending.
  if (cdsLineas->Editing()) TotalesLinea();
  ActivarBotones();
}

void TfrmProductos_Transferencias::AnadirProducto(qint64 PRD_ID, int Unidades) { AnadirLinea(PRD_ID, Unidades, {}); }

// Adds the lines of one sale that still have to be ordered, sending them to the shop of that sale.
// Rows are gathered and the destination checked before any line is added, so a refused destination
// adds none.
void TfrmProductos_Transferencias::AnadirProductosEncargo(qint64 VTA_ID) {
  if (!cdsDatos->Active()) return;
  // Still to order and in no transfer yet; the lines this card holds count as in a transfer.
  QSqlQuery q = Consulta(cdsDatos->ConnectionName(), S(
      "SELECT P.ID_LINEA, P.VPR_PRD_ID, P.VPR_UNIDADES, V.ID_EMPRESA FROM VT_PRODUCTOS P "
      "JOIN VT_VENTAS V ON V.ID = P.VPR_VTA_ID WHERE P.VPR_VTA_ID = ? AND P.VPR_PEDIR = 1 AND P.VPR_PRD_ID IS NOT NULL "
      "AND NOT EXISTS (SELECT 1 FROM PR_TRA_LINEAS L WHERE L.TLI_VPR_ID = P.ID_LINEA) ORDER BY P.ID_LINEA"),
      {VTA_ID});
  QSet<qint64> enCard;
  const int iVpr = cdsLineas->FieldByName(S("TLI_VPR_ID"))->Index();
  for (int i = 0; i < cdsLineas->RecordCount(); ++i)
    if (const QVariant v = cdsLineas->ValueAt(i, iVpr); !v.isNull()) enCard.insert(v.toLongLong());
  struct TFila { qint64 linea, producto; int unidades; };
  std::vector<TFila> filas;
  QVariant optica;
  while (q.next()) {
    // The query covers a single sale, so every row carries the same company; it is taken before
    // the duplicate check and is known even if all rows are skipped.
    if (optica.isNull()) optica = q.value(3);
    const qint64 linea = q.value(0).toLongLong();
    if (enCard.contains(linea)) continue;
    // Noting the line at once also stops a repeated row of the query from being added twice.
    enCard.insert(linea);
    filas.push_back({linea, q.value(1).toLongLong(), q.value(2).toInt()});
  }
  PonerEnEdicion();
  if (filas.empty()) {
    // With nothing to add and no lines, the destination is emptied; if the card has lines, theirs
    // is kept.
    if (!HayLineas()) cdsDatos->FieldByName(S("TRA_EMP_ID_DESTINO"))->Clear();
    return;
  }
  const qint64 destino = optica.toLongLong();
  // Checked against the sale's shop before it is written, so a destination that does not go with
  // the origin never reaches the header.
  const QString aviso = Transferencias::ComprobarOrigenDestino(Entero("TRA_EMP_ID_ORIGEN"), destino);
  if (!aviso.isEmpty()) {
    MostrarAviso(_(aviso));
    return;
  }
  if (Entero("TRA_EMP_ID_DESTINO") != destino) {
    // CambioOpticas would also refuse this change, but it would only restore the value and the
    // loop below would go on adding lines for the wrong shop; hence the check and return here.
    if (HayLineas()) {
      MostrarAviso(_(" No puede cambiar el Destino con productos introducidos, debe eliminarlos antes"));
      return;
    }
    cdsDatos->FieldByName(S("TRA_EMP_ID_DESTINO"))->SetValue(destino);
  }
  for (const TFila& f : filas) AnadirLinea(f.producto, f.unidades, f.linea);
}

void TfrmProductos_Transferencias::CambiarUnidades(int delta) {
  if (!PuedeEditar() || !HayLineas()) return;
  if (cdsLineas->FieldByName(S("TLI_ID"))->IsNull()) return;
  const int unidades = cdsLineas->FieldByName(S("TLI_UNIDADES"))->AsInteger();
  // Decreasing stops at one unit: from 2 it goes down to 1, and from 1 it stays. Taking a product
  // out is done by withdrawing the line.
  if (delta < 0 && unidades <= 1) return;
  PonerEnEdicion();
  if (!cdsLineas->Editing()) cdsLineas->Edit();
  cdsLineas->FieldByName(S("TLI_UNIDADES"))->SetValue(unidades + delta);
  // The change of units usually posts the line through TotalesLinea, and posting again outside
  // edit state must be avoided.
  if (cdsLineas->Editing()) cdsLineas->Post();
}

// Toggles TLI_OCULTO instead of deleting the record, so a withdrawal can itself be validated and
// can also be undone: a second use on the same line asks to recover it.
void TfrmProductos_Transferencias::btnProducto_EliminarClick() {
  if (!PuedeEditar() || !HayLineas() || cdsLineas->FieldByName(S("TLI_ID"))->IsNull()) return;
  // An edit in progress is posted first, so its units are not mixed into the withdrawal that
  // follows.
  if (cdsLineas->Editing()) cdsLineas->Post();
  const bool oculta = cdsLineas->FieldByName(S("TLI_OCULTO"))->AsInteger() == 1;
  if (!Confirmar(oculta ? _("¿ Desea recuperar esta Línea marcada como borrada ?") : _("¿ Desea eliminar esta Línea ?")))
    return;
  PonerEnEdicion();
  cdsLineas->Edit();
  {
    QScopedValueRollback<bool> cargando(cargando_, true);
    cdsLineas->FieldByName(S("TLI_OCULTO"))->SetValue(oculta ? 0 : 1);
  }
  // Withdrawing or recovering moves stock just as a change of units does, so the line goes back to
  // waiting for validation. This comes before Post so that the flags are stored with the mark.
  MarcarCambioLinea();
  cdsLineas->Post();
}

void TfrmProductos_Transferencias::btnProducto_ExistenteClick() {
  if (!PuedeEditar() || !ComprobarOrigenDestino()) return;
  PredefinirOptica(Entero("TRA_EMP_ID_ORIGEN"));
  // The selection can outlive this card, so the callback holds a QPointer, which becomes null when
  // the card is destroyed, and then does nothing.
  QPointer<TfrmProductos_Transferencias> yo(this);
  TfrmGestion::CreateSeleccion<TfrmProductos_Gestion>(this, [yo](qint64 id) {
    // Each chosen product enters with one unit; more are set afterwards in the grid or with the
    // buttons.
    if (yo) yo->AnadirProducto(id, 1);
  });
}

void TfrmProductos_Transferencias::btnProducto_CodigoBarrasClick() {
  if (!dmProductos_Rutinas || !PuedeEditar() || !ComprobarOrigenDestino()) return;
  QPointer<TfrmProductos_Transferencias> yo(this);
  // Each code read adds its product; the reader opens again until cancelled.
  while (yo) {
    // Reset on every turn so that nothing from the previous reading carries over; a product still
    // at 0 means none was found, and the loop simply reads again.
    qint64 producto = 0;
    int unidades = 1;
    if (!dmProductos_Rutinas->LlegirProducteCodiBarres(Entero("TRA_EMP_ID_ORIGEN"), QVariant(), QVariant(), QVariant(),
                                                       QVariant(), producto, unidades))
      return;
    // The card may have been closed while the reader was open. This must be checked before any
    // member is used.
    if (!yo) return;
    if (producto != 0) AnadirProducto(producto, unidades);
  }
}

void TfrmProductos_Transferencias::btnVerProductoClick() {
  if (!HayLineas() || !NivelConfig("CFG_PRODUCTOS_ALTA_NIV_ID")) return;
  const QVariant producto = cdsLineas->FieldByName(S("TLI_PRD_ID"))->Value();
  if (producto.isNull()) return;
  TAperturaFicha a;
  a.propietario = this;
  a.id = producto;
  ::AbrirFicha(S("TfrmProductos"), a);
}

void TfrmProductos_Transferencias::keyPressEvent(QKeyEvent* e) {
  // F5 is consumed here even when the button is disabled, so the base form does not see it. The
  // call does not pass through the button's clicked signal, hence its own exception handling.
  if (e->key() == Qt::Key_F5) {
    if (btnProducto_CodigoBarras->isEnabled()) {
      try {
        btnProducto_CodigoBarrasClick();
      } catch (const std::exception& ex) {
        MostrarExcepcion(ex);
      }
    }
    return;
  }
  TfrmFicha::keyPressEvent(e);
}

// --- saving, validating, deleting ------------------------------------------------------------

bool TfrmProductos_Transferencias::GrabarDatos() {
  // A line still being edited is posted before the copy below, so its values are part of the save
  // and its key is among the changed ones.
  if (cdsLineas->Editing()) cdsLineas->Post();
  const QSet<qint64> cambiadas = lineasCambiadas_;
  // For a line changed here, the arrival is set to pending in any case. If this workstation acts
  // for the origin, the exit flag keeps what the row holds after the save; otherwise it returns to
  // 1.
  const bool origen = ActuaOrigen();
  // Opened around the base save as well, so that the card's data and the reopened validations are
  // committed together.
  TTransaccion t(cdsDatos->ConnectionName());
  if (!TfrmFicha::GrabarDatos()) return false;
  // A change of units or a withdrawal waits again for the validations, whatever another
  // workstation validated since this card read the lines.
  for (qint64 id : cambiadas)
    Consulta(cdsDatos->ConnectionName(),
             S("UPDATE PR_TRA_LINEAS SET TLI_VALIDAR_STOCK_DESTINO = 1, TLI_VALIDAR_STOCK_ORIGEN = "
               "CASE WHEN ? = 1 THEN TLI_VALIDAR_STOCK_ORIGEN ELSE 1 END WHERE TLI_ID = ?"),
             {origen ? 1 : 0, id});
  // Conflicts may only come to light at commit; they go to the same handler as the other reconcile
  // errors and the save counts as failed.
  try {
    t.Commit();
  } catch (const EReconcileError& e) {
    cdsDatosReconcileError(e);
    return false;
  }
  // Emptied only once the commit has succeeded, so after a failed save the next attempt still
  // reopens the validations of these lines.
  lineasCambiadas_.clear();
  ActivarBotones();
  return true;
}

// Reads the transfer again from the database, dropping whatever was unsaved, so it is meant for
// use after saving. A card without a stored key is left alone.
void TfrmProductos_Transferencias::Recargar() {
  if (!cdsDatos->Active() || Clave() <= 0) return;
  const qint64 id = Clave();
  const int fila = cdsLineas->Active() ? cdsLineas->RecNo() : 0;
  TRelojEspera espera;
  cdsDatos->Close();
  cdsDatos->ParamByName(S("ID")).SetValue(id);
  cdsDatos->Open();
  // The marks referred to the data just discarded; kept, they would reopen validations on the next
  // save without any change.
  lineasCambiadas_.clear();
  // The line is found again by position, counted from 1, so it is restored only if the reloaded
  // transfer still has that many lines.
  if (fila > 0 && fila <= cdsLineas->RecordCount()) cdsLineas->SetRecNo(fila);
  ActivarBotones();
}

void TfrmProductos_Transferencias::btnValidarClick() {
  if (!Derechos.Modificar) {
    MostrarAviso(_("No tiene permisos para Modificar"));
    return;
  }
  // The validation works on stored rows by key, so it goes ahead only with everything saved. This
  // must come before the choice below, because saving can change which validations are pending.
  if (!Guardar(true) || HayCambios() || Clave() <= 0) return;
  const QString conexion = cdsDatos->ConnectionName();
  const Transferencias::TValidacion v =
      Transferencias::ValidacionPosible(ActuaOrigen(), ActuaDestino(), PteValidar_Origen(), PteValidar_Destino());
  try {
    switch (v) {
      case Transferencias::TValidacion::Salida:
        if (!Confirmar(_("¿ Desea validar la Salida de estos Productos ?"))) return;
        Transferencias::ValidarSalida(conexion, Clave());
        break;
      // The arrival depends on the exit: while the origin has not validated, the destination only
      // gets this notice and nothing is written or reloaded.
      case Transferencias::TValidacion::SalidaPendiente:
        MostrarAviso(_("Aún no se ha validado la Salida de estos Productos de su Óptica de Origen"));
        return;
      case Transferencias::TValidacion::Llegada:
        if (!Confirmar(_("¿ Desea validar la Llegada de estos Productos ?"))) return;
        Transferencias::ValidarLlegada(conexion, Clave());
        break;
      case Transferencias::TValidacion::Ninguna:
        return;
    }
  } catch (const std::exception& e) {
    // Nothing was validated: the card shows what the database holds now.
    MostrarExcepcion(e);
    Recargar();
    return;
  }
  // The validation changed flags and stock in the database, not in the datasets, so the card is
  // reread before whoever opened it is told.
  Recargar();
  AvisarGuardado(AlGuardar, AlGuardarClave, Clave());
}

void TfrmProductos_Transferencias::btnBorrarClick() {
  if (!cdsDatos->Active() || !Derechos.Eliminar) return;
  // A card never stored has nothing for the procedure to delete, so the base form handles it.
  if (cdsDatos->State() == TDataSetState::dsInsert || Clave() <= 0) {
    TfrmFicha::btnBorrarClick();
    return;
  }
  if (!Confirmar(_("¿ Desea borrar esta Transferencia ?"))) return;
  const qint64 id = Clave();
  try {
    // The procedure takes the transfer's key and deletes directly in the database, without going
    // through the datasets. If it fails, the error is shown and the card stays open.
    Consulta(cdsDatos->ConnectionName(), S("EXECUTE PROCEDURE TRA_Borrar(?)"), {id});
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return;
  }
  // The key was kept beforehand, and the opener is notified while the card still exists; closing
  // comes last.
  AvisarGuardado(AlGuardar, AlGuardarClave, id);
  CerrarConfirmando(false, false);
}

// --- printing --------------------------------------------------------------------------------

bool TfrmProductos_Transferencias::Imprimir(bool Disenar) {
  // Printing uses the same condition as validating, so a page never shows figures that are not
  // stored yet.
  if (!Guardar(true) || HayCambios() || Clave() <= 0) return false;
  // Its destructor removes the filter on every way out, exceptions included. Left on, it would
  // hide the withdrawn lines from the grid and from the counts that rely on the rows.
  struct TSinFiltro {
    TClientDataSet* d;
    ~TSinFiltro() {
      d->SetFiltered(false);
      d->SetFilter(QString());
    }
  } sinFiltro{cdsLineas};
  cdsLineas->SetFilter(S("TLI_OCULTO = 0"));
  cdsLineas->SetFiltered(true);
  // The sources are members rather than locals so that they remain alive after this method
  // returns; each new printing replaces the previous pair.
  fuenteCabecera_ = std::make_unique<TfrxClientDataSetSource>(S("cdsDatos"), cdsDatos);
  fuenteLineas_ = std::make_unique<TfrxClientDataSetSource>(S("cdsLineas"), cdsLineas);
  const QString plantilla = QDir(CarpetaInformes()).filePath(S("Productos_Transferencia.frf"));
  if (Disenar) {
    MostrarDisenador(plantilla);
    return true;
  }
  TfrxReport informe;
  informe.RegistrarDatos(fuenteCabecera_.get());
  informe.RegistrarDatos(fuenteLineas_.get());
  // The header holds only the keys of the shops, so the names are taken as shown in the combos.
  informe.SetVariable(S("ORIGEN"), cmbOrigen->currentText());
  informe.SetVariable(S("DESTINO"), cmbDestino->currentText());
  informe.CargarPlantilla(plantilla);
  // The pages are prepared here, with the filter still on, and then handed over to the preview.
  TfrxPreparedReport paginas = informe.Preparar();
  Vista = TfrxPreview::Mostrar(std::move(paginas), windowTitle(), this);
  return true;
}

// Runs from a toolbar button, so a failure to save, load the template or prepare the pages is
// shown here instead of leaving the handler.
void TfrmProductos_Transferencias::btnImprimirClick() {
  try {
    Imprimir(false);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void TfrmProductos_Transferencias::btnDisenadorClick() {
  try {
    Imprimir(true);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void TfrmProductos_Transferencias::btnEtiquetasClick() {
  // The labels come from a stored procedure that receives only the transfer's key, so unsaved
  // lines would be missing from them.
  if (!Guardar(true) || HayCambios() || Clave() <= 0) return;
  const auto respuesta = TfrmImprimir_Etiquetas_AmbTamany::DemanarEtiquetes(this);
  // An empty answer means the label dialog was cancelled.
  if (!respuesta) return;
  TClientDataSet etiquetas;
  etiquetas.setObjectName(S("cdsEtiquetas"));
  etiquetas.SetConnectionName(cdsDatos->ConnectionName());
  etiquetas.SetCommandText(SelectEtiquetas(S("TRA_Etiquetas(:TRA_ID, :SOLO_UNA)"), VerCostesEtiquetas()) +
                           S(" ORDER BY CODIGO"));
  etiquetas.ParamByName(S("TRA_ID")).SetValue(Clave());
  etiquetas.ParamByName(S("SOLO_UNA")).SetValue(respuesta->soloUna ? 1 : 0);
  {
    // The inner scope ends the wait as soon as the labels are loaded, before the printing step
    // opens anything of its own.
    TRelojEspera espera;
    etiquetas.Open();
  }
  Vista = ImprimirEtiquetas(this, etiquetas, *respuesta, Derechos.PuedeGuardarPlantilla(), _("Imprimir Códigos de Barras"));
}
