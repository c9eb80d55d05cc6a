/*
 * Shows the movements behind a product's stock and lets manual entries and exits be added, edited
 * or deleted. One shared card builds its query, key and field names from a table and a column
 * prefix, so entries and exits differ only in those, the expiry date and the exit's stock check.
 * The breakdown window reads its rows for one product and one shop, and the type number of the
 * current row decides which card opens or whether it may be deleted here. Cards opened from it get
 * a callback that reads the breakdown again, guarded because the window destroys itself on
 * closing. The stock level from the configuration is tested both when buttons are shown and when
 * an action runs.
 */
#include "products/Productos_Movimientos.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Niveles.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Marco.h"

namespace {
QString S(const char* t) { return QString::fromLatin1(t); }
QString Conexion() { return S(TdmData::NombreConexion); }

// Binds the values by position, so their order must follow the question marks in the SQL. A failed
// prepare or execute throws EDatabaseError with the server's message, and callers need no check of
// their own. The query comes back before its first row, so a reader must call next() first.
QSqlQuery Consulta(const QString& sql, const QVariantList& valores) {
  // The false keeps Qt from opening a closed connection here; the statement then fails and throws
  // instead.
  QSqlQuery q(QSqlDatabase::database(Conexion(), false));
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q;
}
}  // namespace

// --- the manual movement cards ---------------------------------------------------------------

TfrmProductos_MovimientoManual::TfrmProductos_MovimientoManual(QWidget* owner, const QString& prefijo, const QString& tabla,
                                                               bool entrada)
    : TfrmFicha(owner), prefijo_(prefijo), entrada_(entrada) {
  // %1 is the table and %2 the column prefix: "PR_ENTRADAS" and "PEN" give PEN_PRD_ID, PEN_EPL_ID
  // and PEN_ID. The left joins keep the movement readable when its product or employee is not
  // found. PRD_NOMBRE and EMPLEADO come from the joined tables and serve for display.
  cdsDatos->SetCommandText(QStringLiteral(
      "SELECT M.*, CAST(P.PRD_NOMBRE AS VARCHAR(100)) AS PRD_NOMBRE, E.EPL_NOMBRE_COMPLETO AS EMPLEADO FROM %1 M "
      "LEFT JOIN PR_PRODUCTOS P ON P.ID = M.%2_PRD_ID LEFT JOIN AX_EMPLEADOS E ON E.ID = M.%2_EPL_ID WHERE M.%2_ID = :ID")
                               .arg(tabla, prefijo));
  // The query joins three tables, so the one to write to and its key have to be named.
  cdsDatos->SetUpdateTableName(tabla);
  cdsDatos->SetKeyFields(prefijo + S("_ID"));
  spGeneraID.StoredProcName = tabla + S("_AutoInc");
  auto* l = new QGridLayout(Cuerpo());
  int fila = 0;
  // Label and control share a row: fila grows only once the control is placed. The order of the
  // calls below is therefore the order on screen.
  auto par = [&](const QString& t, QWidget* w) {
    l->addWidget(new QLabel(t, Cuerpo()), fila, 0);
    l->addWidget(w, fila++, 1);
  };
  auto campo = [&](const char* c) { return prefijo + S(c); };
  txtProducto = CrearControl<TWzEditAvancat>(Cuerpo(), "txtProducto", dsDatos, S("PRD_NOMBRE"));
  txtEmpleado = CrearControl<TWzEditAvancat>(Cuerpo(), "txtEmpleado", dsDatos, S("EMPLEADO"));
  // Both names belong to joined tables, so they can be neither typed in nor reached by tab or
  // click.
  for (TWzEditAvancat* e : {txtProducto, txtEmpleado}) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
  }
  datFecha = CrearControl<TWzDataAvancat>(Cuerpo(), "datFecha", dsDatos, campo("_FECHA"));
  txtUnidades = CrearControl<TWzEditAvancat>(Cuerpo(), "txtUnidades", dsDatos, campo("_UNIDADES"));
  txtDescripcion = CrearControl<TWzEditAvancat>(Cuerpo(), "txtDescripcion", dsDatos, campo("_DESCRIPCION"));
  // Only entries have an expiry column. For exits the pointer is null, and code that uses
  // datCaducidad must test it, as the layout below does.
  datCaducidad = entrada ? CrearControl<TWzDataAvancat>(Cuerpo(), "datCaducidad", dsDatos, S("PEN_CADUCIDAD")) : nullptr;
  memComentarios = CrearControl<TWzMemoAvancat>(Cuerpo(), "memComentarios", dsDatos, campo("_COMENTARIOS"));
  par(_("Producto"), txtProducto);
  par(_("Empleado"), txtEmpleado);
  par(_("Fecha"), datFecha);
  par(_("Unidades"), txtUnidades);
  par(_("Descripción"), txtDescripcion);
  if (datCaducidad) par(_("Caducidad"), datCaducidad);
  par(_("Comentarios"), memComentarios);
  resize(480, 360);
}

void TfrmProductos_MovimientoManual::FormCreate() {
  // Without the stock level the card can still be read, but the three rights are withdrawn before
  // the base sets itself up with them.
  const bool nivel = NivelConfig("CFG_STOCK_MODIFICAR_NIV_ID");
  if (!nivel) {
    Derechos.Modificar = false;
    Derechos.Alta = false;
    Derechos.Eliminar = false;
  }
  TfrmFicha::FormCreate();
  // Runs after the base so that it can only hide more: a button the base has hidden stays hidden.
  // isVisibleTo is used because isVisible is false for every child while the window itself is not
  // yet shown.
  for (QToolButton* b : {btnNou, btnGuardar, btnBorrar}) b->setVisible(nivel && b->isVisibleTo(this));
}

// Fills a new row with the current shop and employee, the product given on creation, today and one
// unit. The base goes first, so these values are set on top of what it does.
void TfrmProductos_MovimientoManual::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  cdsDatos->FieldByName(S("ID_EMPRESA"))->SetValue(IdOptica);
  cdsDatos->FieldByName(prefijo_ + S("_PRD_ID"))->SetValue(ProductoNuevo);
  cdsDatos->FieldByName(prefijo_ + S("_EPL_ID"))->SetValue(IdEmpleado);
  // The time is set to midnight, so the field holds the bare day.
  cdsDatos->FieldByName(prefijo_ + S("_FECHA"))->SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
  cdsDatos->FieldByName(prefijo_ + S("_UNIDADES"))->SetValue(1);
  // A new row has not been read through the joins, so the employee's and the product's names are
  // looked up here for the read-only boxes.
  if (dmData && dmData->cdsEmpleados)
    cdsDatos->FieldByName(S("EMPLEADO"))->SetValue(
        dmData->cdsEmpleados->Lookup(S("ID"), IdEmpleado, S("EPL_NOMBRE_COMPLETO")));
  // ProductoNuevo is 0 when no product was given; then there is no name to look for.
  if (ProductoNuevo) {
    QSqlQuery q = Consulta(S("SELECT PRD_NOMBRE FROM PR_PRODUCTOS WHERE ID = ?"), {ProductoNuevo});
    if (q.next()) cdsDatos->FieldByName(S("PRD_NOMBRE"))->SetValue(q.value(0));
  }
}

// The base's checks come first, and the first failure ends the test with the focus on the field to
// correct. Units must be a whole number of at least 1: null, 0 and -2 are refused, since the
// direction comes from the table and not from a sign.
bool TfrmProductos_MovimientoManual::Validar() {
  if (!TfrmFicha::Validar()) return false;
  TField* u = cdsDatos->FieldByName(prefijo_ + S("_UNIDADES"));
  if (u->IsNull() || u->AsInteger() <= 0) {
    MostrarAviso(_("Las Unidades deben ser mayores que 0"));
    txtUnidades->setFocus();
    return false;
  }
  if (cdsDatos->FieldByName(prefijo_ + S("_FECHA"))->IsNull()) {
    MostrarAviso(_("Debe especificar la Fecha"));
    datFecha->setFocus();
    return false;
  }
  return true;
}

TfrmProductos_Entradas::TfrmProductos_Entradas(QWidget* owner, qint64 producto)
    : TfrmProductos_MovimientoManual(owner, S("PEN"), S("PR_ENTRADAS"), true) {
  setObjectName(S("frmProductos_Entradas"));
  setWindowTitle(_("Otras Entradas"));
  TablaHistorico = 37;
  ProductoNuevo = producto;
}

TfrmProductos_Entradas* TfrmProductos_Entradas::CreateEntrada(QWidget* owner, qint64 PRD_ID, TAlGuardar alGuardar) {
  return TfrmFicha::CreateCompletoCon<TfrmProductos_Entradas>(owner, -1, std::move(alGuardar), nullptr, nullptr, PRD_ID);
}

TfrmProductos_Salidas::TfrmProductos_Salidas(QWidget* owner, qint64 producto)
    : TfrmProductos_MovimientoManual(owner, S("PSA"), S("PR_SALIDAS"), false) {
  setObjectName(S("frmProductos_Salidas"));
  setWindowTitle(_("Otras Salidas"));
  TablaHistorico = 43;
  ProductoNuevo = producto;
}

// Adds this exit's stored units back to the stock before comparing, or editing an exit would count
// it twice. With a stock of 3 and this exit stored with 2 units, 5 are available: changing it to 5
// passes, 6 asks. Units are added back only if the stored row has the same shop and product and is
// dated no later than the day on the card; for a new row nothing is found and 0 is added. The
// values are bound as shop then product in the subselect, but product then shop in the procedure.
bool TfrmProductos_Salidas::Validar() {
  if (!TfrmProductos_MovimientoManual::Validar()) return false;
  const int unidades = cdsDatos->FieldByName(S("PSA_UNIDADES"))->AsInteger();
  // The shop's stock at the exit's date, leaving this exit's stored units out.
  QSqlQuery q = Consulta(S("SELECT STOCK + COALESCE((SELECT PSA_UNIDADES FROM PR_SALIDAS WHERE PSA_ID = ? AND ID_EMPRESA = ? "
                           "AND PSA_PRD_ID = ? AND PSA_FECHA < DATEADD(1 DAY TO CAST(CAST(CAST(? AS TIMESTAMP) AS DATE) AS TIMESTAMP))), 0) "
                           "FROM \"PRD_Stock\"(?, ?, ?)"),
                         {cdsDatos->FieldByName(S("PSA_ID"))->Value(), cdsDatos->FieldByName(S("ID_EMPRESA"))->Value(),
                          cdsDatos->FieldByName(S("PSA_PRD_ID"))->Value(), cdsDatos->FieldByName(S("PSA_FECHA"))->Value(),
                          cdsDatos->FieldByName(S("PSA_PRD_ID"))->Value(), cdsDatos->FieldByName(S("ID_EMPRESA"))->Value(),
                          cdsDatos->FieldByName(S("PSA_FECHA"))->Value()});
  // No row counts as a stock of 0, so the exit then asks for confirmation.
  const int stock = q.next() ? q.value(0).toInt() : 0;
  // The question is put only when the units exceed the stock; an exit that empties it exactly is
  // saved without asking. A yes lets the stock go below zero.
  if (unidades > stock &&
      !Confirmar(_("La Salida supera el Stock de la Óptica en esa fecha (%1 Unidades).").arg(stock) + SaltosLinea(1) +
                 _("¿ Desea guardarla igualmente ?")))
    return false;
  return true;
}

TfrmProductos_Salidas* TfrmProductos_Salidas::CreateSalida(QWidget* owner, qint64 PRD_ID, TAlGuardar alGuardar) {
  return TfrmFicha::CreateCompletoCon<TfrmProductos_Salidas>(owner, -1, std::move(alGuardar), nullptr, nullptr, PRD_ID);
}

// --- the breakdown ---------------------------------------------------------------------------

TfrmProductos_DesgloseStocks::TfrmProductos_DesgloseStocks(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(S("frmProductos_DesgloseStocks"));
  setWindowTitle(_("Desglose de Stocks"));
  // Closing destroys the window, so callbacks that may run later hold it through a QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  cdsDesglose = new TClientDataSet(this);
  cdsDesglose->setObjectName(S("cdsDesglose"));
  cdsDesglose->SetConnectionName(Conexion());
  cdsDesglose->SetCommandText(S("SELECT * FROM \"PRD_DesgloseStocks\"(:PRD_ID, :EMP_ID)"));
  auto* l = new QVBoxLayout(this);
  auto* barra = new QHBoxLayout;
  l->addLayout(barra);
  // Takes the member pointer by reference, so one call both creates the button and stores it. The
  // calls fix the order on the bar.
  auto boton = [&](QToolButton*& b, const char* nombre, const QString& texto) {
    b = new QToolButton(this);
    b->setObjectName(S(nombre));
    b->setText(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    barra->addWidget(b);
  };
  boton(btnSalir, "btnSalir", _("Salir"));
  boton(btnEntrada, "btnEntrada", _("Alta de Entrada especial de Stock"));
  boton(btnSalida, "btnSalida", _("Alta de Salida especial de Stock"));
  boton(btnEditar, "btnEditar", _("Editar Ficha"));
  boton(btnEliminar, "btnEliminar", _("Eliminar Ficha"));
  boton(btnExcel, "btnExcel", _("Exportar a Excel"));
  barra->addSpacing(12);
  barra->addWidget(new QLabel(_("Óptica"), this));
  cmbOptica = new QComboBox(this);
  cmbOptica->setObjectName(S("cmbOptica"));
  // "(Todas)" carries a null value, which Recargar hands to the procedure as the shop. It must
  // stay at index 0, where the window falls back when the current shop is not in the list.
  cmbOptica->addItem(_("(Todas)"), QVariant());
  if (dmData && dmData->cdsEmpresas_Activas && dmData->cdsEmpresas_Activas->Active()) {
    TClientDataSet* e = dmData->cdsEmpresas_Activas;
    // The column positions are looked up once, before the loop over the shops.
    const int iId = e->FieldByName(S("ID"))->Index(), iN = e->FieldByName(S("EMP_NOMBRE_COMERCIAL"))->Index();
    for (int r = 0; r < e->RecordCount(); ++r) cmbOptica->addItem(e->ValueAt(r, iN).toString(), e->ValueAt(r, iId));
  }
  barra->addWidget(cmbOptica);
  barra->addStretch(1);
  gridDesglose = new TGridDatos(this);
  gridDesglose->setObjectName(S("gridDesglose"));
  l->addWidget(gridDesglose, 1);
  const std::pair<QToolButton*, void (TfrmProductos_DesgloseStocks::*)()> acciones[] = {
      {btnEntrada, &TfrmProductos_DesgloseStocks::btnEntradaClick}, {btnSalida, &TfrmProductos_DesgloseStocks::btnSalidaClick},
      {btnEditar, &TfrmProductos_DesgloseStocks::btnEditarClick},   {btnEliminar, &TfrmProductos_DesgloseStocks::btnEliminarClick},
      {btnExcel, &TfrmProductos_DesgloseStocks::btnExcelClick},     {btnSalir, &TfrmProductos_DesgloseStocks::btnSalirClick}};
  // Each click runs inside EjecutarProtegido, so an error thrown by a statement is shown and
  // doesn't escape into Qt's event loop. The capture f = f makes a copy because a structured
  // binding cannot be captured by name in C++17.
  for (const auto& [b, f] : acciones)
    connect(b, &QToolButton::clicked, this, [this, f = f] { EjecutarProtegido([this, f] { (this->*f)(); }); });
  // Activating a row does the same as the edit button.
  connect(gridDesglose, &TGridDatos::Activada, this, [this] { EjecutarProtegido([this] { btnEditarClick(); }); });
  resize(820, 480);
}

TfrmProductos_DesgloseStocks* TfrmProductos_DesgloseStocks::CreateDesglose(QWidget* owner, qint64 PRD_ID,
                                                                          std::function<void()> alCerrar) {
  // Product, callback and shop are set before the first read because Recargar takes its parameters
  // from them.
  return IniciarVentana(new TfrmProductos_DesgloseStocks(owner), [&](TfrmProductos_DesgloseStocks* d) {
    d->Producto = PRD_ID;
    d->AlCerrar = std::move(alCerrar);
    const bool nivel = d->NivelStock();
    d->btnEntrada->setVisible(nivel);
    d->btnSalida->setVisible(nivel);
    {
      const QSignalBlocker b(d->cmbOptica);
      // Starts on the current shop, or on "(Todas)" when that shop is not among the active ones.
      const int i = d->cmbOptica->findData(IdOptica);
      d->cmbOptica->setCurrentIndex(i >= 0 ? i : 0);
    }
    // Connected only after the starting shop is chosen, so that choice causes no read of its own
    // and the rows are read once by the call below.
    QObject::connect(d->cmbOptica, &QComboBox::currentIndexChanged, d, [d] { EjecutarProtegido([d] { d->Recargar(); }); });
    d->Recargar();
    ColocarVentanaInicial(d);
    d->show();
  });
}

bool TfrmProductos_DesgloseStocks::NivelStock() const { return NivelConfig("CFG_STOCK_MODIFICAR_NIV_ID"); }

// Reads the rows again for the product and the shop in the combo, then puts the cursor back where
// it was. The parameters are set while the dataset is closed, so the new values take effect on
// opening.
void TfrmProductos_DesgloseStocks::Recargar() {
  TRelojEspera reloj;
  // Must be taken before Close; 0 means there is no position to restore.
  const int fila = cdsDesglose->Active() ? cdsDesglose->RecNo() : 0;
  cdsDesglose->Close();
  cdsDesglose->ParamByName(S("PRD_ID")).SetValue(Producto);
  cdsDesglose->ParamByName(S("EMP_ID")).SetValue(cmbOptica->currentData());
  cdsDesglose->Open();
  const std::pair<const char*, const char*> titulos[] = {
      {"ENTRADA_SALIDA", "E/S"}, {"FECHA", "Fecha"}, {"TIPO_DESCRIPCION", "Tipo"}, {"CONCEPTO", "Concepto"},
      {"UNIDADES", "Uds."},      {"CADUCIDAD", "Caducidad"}};
  // Everything is hidden first and the wanted columns are shown by name, so columns such as ID and
  // TIPO stay available to the code without appearing in the grid.
  for (int i = 0; i < cdsDesglose->FieldCount(); ++i) cdsDesglose->Fields(i)->SetVisible(false);
  for (const auto& [c, t] : titulos) {
    TField* f = cdsDesglose->FieldByName(S(c));
    f->SetVisible(true);
    f->SetDisplayLabel(_(t));
  }
  // The footer under "Uds." is the stock: the sum of each row's contribution.
  cdsDesglose->FieldByName(S("STOCK"))->SetVisible(true);
  cdsDesglose->FieldByName(S("STOCK"))->SetDisplayLabel(_("Stock"));
  // Holds only on the first read. Later ones skip it, so the total is added to the grid once.
  if (gridDesglose->DataSet() != cdsDesglose) {
    gridDesglose->SetDataSet(cdsDesglose);
    gridDesglose->AnadirResumen(S("STOCK"), TTipoResumen::Suma);
  }
  // The position is kept by number, not by key. After deleting row 3 of 5 the cursor stands on the
  // former row 4; after deleting row 5 only four remain, and the position is not restored.
  if (fila > 0 && fila <= cdsDesglose->RecordCount()) cdsDesglose->SetRecNo(fila);
  const bool filas = cdsDesglose->RecordCount() > 0;
  // These three act on existing rows, so an empty list disables them.
  for (QToolButton* b : {btnEditar, btnEliminar, btnExcel}) b->setEnabled(filas);
}

// Tests the level again rather than relying on the hidden button, as the method is public. The
// card reloads the breakdown through yo, which turns null if the window is destroyed first.
void TfrmProductos_DesgloseStocks::btnEntradaClick() {
  if (!NivelStock()) return;
  QPointer<TfrmProductos_DesgloseStocks> yo(this);
  TfrmProductos_Entradas::CreateEntrada(this, Producto, [yo] { if (yo) yo->Recargar(); });
}

void TfrmProductos_DesgloseStocks::btnSalidaClick() {
  if (!NivelStock()) return;
  QPointer<TfrmProductos_DesgloseStocks> yo(this);
  TfrmProductos_Salidas::CreateSalida(this, Producto, [yo] { if (yo) yo->Recargar(); });
}

// Opens the document behind the current row. TIPO runs from 1 to 6 and kFichas is in that order,
// so type 4 takes index 3, "TfrmVentas". The order must agree with the cases in btnEliminarClick.
void TfrmProductos_DesgloseStocks::btnEditarClick() {
  if (!cdsDesglose->Active() || cdsDesglose->IsEmpty()) return;
  const QVariant id = cdsDesglose->FieldByName(S("ID"))->Value();
  if (id.isNull()) return;
  static const char* const kFichas[] = {"TfrmProductos_Entradas", "TfrmProductos_Salidas", "TfrmCompras_Albaran",
                                        "TfrmVentas", "TfrmProductos_Transferencias", "TfrmSolicitudes"};
  const int tipo = cdsDesglose->FieldByName(S("TIPO"))->AsInteger();
  // Keeps an unknown type from indexing outside kFichas.
  if (tipo < 1 || tipo > 6) return;
  TAperturaFicha a;
  a.propietario = this;
  a.id = id;
  QPointer<TfrmProductos_DesgloseStocks> yo(this);
  // Saving the document may change its units or date, so the breakdown is read again.
  a.alGuardar = [yo] { if (yo) yo->Recargar(); };
  ::AbrirFicha(S(kFichas[tipo - 1]), a);
}

// Deletes only manual entries (1) and exits (2). Types 3 to 6 are rows of larger documents, and
// the user is told which window deletes them.
void TfrmProductos_DesgloseStocks::btnEliminarClick() {
  if (!cdsDesglose->Active() || cdsDesglose->IsEmpty()) return;
  const QVariant id = cdsDesglose->FieldByName(S("ID"))->Value();
  if (id.isNull()) return;
  switch (cdsDesglose->FieldByName(S("TIPO"))->AsInteger()) {
    case 1:
    case 2: {
      // The stock level is needed for manual movements only; the notices for the other types
      // appear without it.
      if (!NivelStock()) return;
      const bool entrada = cdsDesglose->FieldByName(S("TIPO"))->AsInteger() == 1;
      if (!Confirmar(entrada ? _("¿ Desea eliminar esta entrada de Producto ?") : _("¿ Desea eliminar esta salida de Producto ?")))
        return;
      {
        // The block ends the transaction object before Recargar reads. If the delete throws,
        // Commit and the reload are both skipped.
        TTransaccion t(Conexion());
        Consulta(entrada ? S("DELETE FROM PR_ENTRADAS WHERE PEN_ID = ?") : S("DELETE FROM PR_SALIDAS WHERE PSA_ID = ?"), {id});
        t.Commit();
      }
      Recargar();
      return;
    }
    case 3: MostrarAviso(_("Debe eliminar el Albarán desde la Gestión de Albaranes")); return;
    case 4: MostrarAviso(_("Debe eliminar la Venta desde la Gestión de Ventas")); return;
    case 5: MostrarAviso(_("Debe eliminar la Transferencia desde la Gestión de Transferencias")); return;
    case 6: MostrarAviso(_("Debe eliminar la Solicitud desde la Gestión de Solicitudes entre Ópticas")); return;
    default: return;
  }
}

void TfrmProductos_DesgloseStocks::btnExcelClick() {
  if (!cdsDesglose->Active() || cdsDesglose->IsEmpty()) return;
  QFileDialog dlg(this, _("Exportar a Archivo"));
  dlg.setObjectName(S("dlgExcel"));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setDefaultSuffix(S("csv"));
  dlg.setNameFilters({_("Valores separados por coma (.csv)") + S(" (*.csv)"), _("Todos (*.*)") + S(" (*)")});
  // Cancelling, or accepting without a file, writes nothing.
  if (EjecutarModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  const auto tabla = gridDesglose->TablaMostrada(S("cdsDesglose"));
  // The closing message depends on the result of the export, so a false result doesn't announce
  // success.
  if (ExportarCSV(*tabla, dlg.selectedFiles().first())) MostrarInformacion(_("Exportación finalizada"));
}

void TfrmProductos_DesgloseStocks::btnSalirClick() { close(); }

// Runs AlCerrar at most once, though a window can receive more than one close event. The flag is
// set before the call, so a close triggered from within the callback doesn't run it again.
void TfrmProductos_DesgloseStocks::closeEvent(QCloseEvent* e) {
  if (!cerrado_) {
    cerrado_ = true;
    // What the callback throws is shown; the window closes all the same.
    if (AlCerrar) {
      TRelojEspera reloj;
      EjecutarProtegido(AlCerrar);
    }
  }
  QWidget::closeEvent(e);
}
