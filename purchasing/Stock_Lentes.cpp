/*
 * Edits the lenses of one brand as a grid of sphere by cylinder that shows one attribute at a
 * time: price, cost, offer or stock. LeerMarca turns the brand's power range into limits, and the
 * first selected attribute makes ObrirMatriu build Matriz and load it. Typed cells and bulk fills
 * change Matriz in memory and put the brand's dataset in edit state as the mark of unsaved work.
 * Guardar then writes the changed cells in one transaction and reads the matrix back. Powers
 * travel as whole hundredths of a dioptre, and an empty optional means no value, which is not the
 * same as zero.
 */
#include "purchasing/Stock_Lentes.h"

#include <QAbstractItemDelegate>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "dataset/Transaccion.h"
#include "frame/data/Niveles.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "report/DataSource.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "products/Productos_Rutinas.h"
#include "purchasing/Compras_Partes.h"

using namespace StockLentes;

namespace {

// Keeps a database null apart from a zero amount: null gives an empty optional, 0 gives an
// optional that holds zero.
std::optional<Money> Importe(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return VariantAMoneda(v);
}

// The way back from Importe: an empty amount is bound as null, and the others as plain decimal
// text, which avoids the rounding of a double.
QVariant Enlace(const std::optional<Money>& v) { return v ? QVariant(v->ToPlainString()) : QVariant(); }

QToolButton* Boton(QWidget* p, QHBoxLayout* fila, const char* nombre, const QString& texto, bool conmutable = false) {
  QToolButton* b = ComprasPartes::Boton(p, fila, nombre, texto);
  b->setCheckable(conmutable);
  return b;
}

}  // namespace

// The order of construction matters: AnadirSeleccion uses filaSelecciones and grupo_, so both
// exist before the first call. Modelo starts null because the buttons are created before it.
TfrmStock_Lentes::TfrmStock_Lentes(QWidget* owner, qint64 marca) : TfrmFicha(owner), MarcaId(marca), Modelo(nullptr) {
  setObjectName(QStringLiteral("frmStock_Lentes"));
  cdsDatos->SetCommandText(QStringLiteral(
      "SELECT ID, MAR_MARCA, MAR_PRV_ID, MAR_CRIS_ESF_DESDE, MAR_CRIS_ESF_HASTA, MAR_CRIS_CIL_DESDE, MAR_CRIS_CIL_HASTA, "
      "MAR_PVP_FIJO, MAR_PVC_FIJO FROM PR_MARCAS WHERE ID = :ID"));
  // The window stays on the brand it was opened for, so the card's buttons for new, delete and
  // moving between records are hidden.
  for (QToolButton* b : {btnNou, btnBorrar, btnPrimer, btnAnterior, btnSeguent, btnUltim}) b->hide();
  btnImprimir->show();

  auto* l = new QVBoxLayout(Cuerpo());
  lblMarca = new QLabel(Cuerpo());
  lblMarca->setObjectName(QStringLiteral("lblMarca"));
  l->addWidget(lblMarca);
  filaSelecciones = new QHBoxLayout;
  l->addLayout(filaSelecciones);
  filaAcciones = new QHBoxLayout;
  l->addLayout(filaAcciones);
  grupo_ = new QButtonGroup(this);
  // At most one attribute button is checked at a time, which Seleccion relies on when it returns
  // the first checked one.
  grupo_->setExclusive(true);
  // The last argument says whether the attribute may be edited at all. CanviarSeleccio still
  // combines it with the user's right to modify.
  AnadirSeleccion("btnPVP", _("PVP"), TAtributoStock::Pvp, _("PVP"), true);
  AnadirSeleccion("btnCoste", _("Coste"), TAtributoStock::Pvc, _("Coste"), true);
  AnadirSeleccion("btnOferta", _("Oferta"), TAtributoStock::Oferta, _("Oferta"), true);
  // Stock is corrected with the level that manual movements need.
  AnadirSeleccion("btnStock", _("Stock"), TAtributoStock::Stock, _("Stock"),
                  NivelConfig("CFG_STOCK_MODIFICAR_NIV_ID"));

  filaAcciones->addWidget(new QLabel(_("Valor"), Cuerpo()));
  txtValor = new QLineEdit(QStringLiteral("0"), Cuerpo());
  txtValor->setObjectName(QStringLiteral("txtValor"));
  // The validator limits what can be typed, but unfinished input can remain in the box, so
  // LeerValorCaja parses the text again.
  txtValor->setValidator(CrearValidadorValor(txtValor));
  txtValor->setMaximumWidth(90);
  filaAcciones->addWidget(txtValor);
  btnAplicarColumna = Boton(Cuerpo(), filaAcciones, "btnAplicarColumna", _("Col"));
  btnAplicarFila = Boton(Cuerpo(), filaAcciones, "btnAplicarFila", _("Fila"));
  btnAplicarTabla = Boton(Cuerpo(), filaAcciones, "btnAplicarTabla", _("Tabla"));
  btnTrasponer = Boton(Cuerpo(), filaAcciones, "btnTrasponer", _("Trasponer"), true);
  filaAcciones->addStretch(1);

  lblBanda = new QLabel(Cuerpo());
  lblBanda->setObjectName(QStringLiteral("lblBanda"));
  lblBanda->setAlignment(Qt::AlignCenter);
  lblBanda->setFrameShape(QFrame::StyledPanel);
  l->addWidget(lblBanda);
  Modelo = new TModeloStockLentes(Matriz, this);
  gridStock = new QTableView(Cuerpo());
  gridStock->setObjectName(QStringLiteral("gridStock"));
  gridStock->setModel(Modelo);
  gridStock->setItemDelegate(new TDelegadoStockLentes(gridStock));
  // Grid positions are converted to matrix positions by index, so rows and columns must stay in
  // the matrix's order.
  gridStock->setSortingEnabled(false);
  gridStock->horizontalHeader()->setSectionsClickable(false);
  gridStock->verticalHeader()->hide();
  // The column and row fills work from the current cell, so just one cell can be selected.
  gridStock->setSelectionMode(QAbstractItemView::SingleSelection);
  gridStock->setSelectionBehavior(QAbstractItemView::SelectItems);
  l->addWidget(gridStock, 1);
  // Cells typed in the grid do not pass through PonerValor, so the model's signal marks the change
  // for them.
  connect(Modelo, &TModeloStockLentes::Editada, this, [this](int, int) { MarcarCambio(); });
  // Enter on a cell opens its editor.
  connect(gridStock, &QAbstractItemView::activated, gridStock, [this](const QModelIndex& i) { gridStock->edit(i); });

  // Wraps a button's action so that an exception is shown here. Qt does not support exceptions
  // that leave a slot and cross its event loop.
  auto proteger = [this](QToolButton* b, void (TfrmStock_Lentes::*accion)()) {
    connect(b, &QToolButton::clicked, this, [this, b, accion] {
      if (!b->isEnabled()) return;
      try {
        (this->*accion)();
      } catch (const std::exception& e) {
        MostrarExcepcion(e);
      }
    });
  };
  proteger(btnAplicarColumna, &TfrmStock_Lentes::btnAplicarColumnaClick);
  proteger(btnAplicarFila, &TfrmStock_Lentes::btnAplicarFilaClick);
  proteger(btnAplicarTabla, &TfrmStock_Lentes::btnAplicarTablaClick);
  proteger(btnTrasponer, &TfrmStock_Lentes::btnTrasponerClick);
  resize(900, 600);
}

// Defined here, where the types held by the smart pointers are complete and can be destroyed.
TfrmStock_Lentes::~TfrmStock_Lentes() = default;

// Creates the button and stores its attribute, label and edit permission together. The reference
// returned is to the copy inside Selecciones, not to the local one.
TfrmStock_Lentes::TSeleccion& TfrmStock_Lentes::AnadirSeleccion(const char* nombre, const QString& texto,
                                                                 TAtributoStock a, const QString& etiqueta,
                                                                 bool editable) {
  TSeleccion s;
  s.boton = Boton(Cuerpo(), filaSelecciones, nombre, texto, true);
  s.atributo = a;
  s.etiqueta = etiqueta;
  s.editable = editable;
  grupo_->addButton(s.boton);
  // The handler need not know its own button: Qt updates the checked state before clicked is
  // emitted, so CanviarSeleccio finds the new choice through Seleccion.
  connect(s.boton, &QToolButton::clicked, this, [this] {
    try {
      CanviarSeleccio();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  });
  Selecciones.push_back(s);
  return Selecciones.back();
}

// The save takes its transaction and its statements from this one name. On different connections
// the writes would fall outside the transaction.
QString TfrmStock_Lentes::Conexion() const { return cdsDatos->ConnectionName(); }

void TfrmStock_Lentes::RefrescarRelacionats() {
  // The base class goes first; the brand's values are read from the dataset afterwards.
  TfrmFicha::RefrescarRelacionats();
  LeerMarca();
}

void TfrmStock_Lentes::LeerMarca() {
  // Refused until proven valid: each early return leaves the range invalid, and ObrirMatriu and
  // CanviarSeleccio then do nothing.
  rangoValido_ = false;
  if (!cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  auto valor = [this](const char* c) { return cdsDatos->FieldByName(QString::fromLatin1(c))->Value(); };
  marca_ = valor("MAR_MARCA").toString();
  proveedor_ = valor("MAR_PRV_ID").toLongLong();
  // A null fixed price stays empty, so "no fixed price" is not taken for a fixed price of zero.
  pvcFijo_ = Importe(valor("MAR_PVC_FIJO"));
  pvpFijo_ = Importe(valor("MAR_PVP_FIJO"));
  lblMarca->setText(marca_);
  const std::optional<Money> ed = Importe(valor("MAR_CRIS_ESF_DESDE")), eh = Importe(valor("MAR_CRIS_ESF_HASTA")),
                             cd = Importe(valor("MAR_CRIS_CIL_DESDE")), ch = Importe(valor("MAR_CRIS_CIL_HASTA"));
  // One missing bound is enough to refuse the brand, since limits cannot be computed from a
  // partial range.
  if (!ed || !eh || !cd || !ch) {
    motivo_ = _("Antes de crear los productos en Stock hay que definir su Rango de potencias");
    return;
  }
  limites_ = CalcularLimites(Centesimas(*ed), Centesimas(*eh), Centesimas(*cd), Centesimas(*ch));
  // Both orientations must fit, because btnTrasponer can switch between them later without
  // checking the range again.
  rangoValido_ = CilindroRepresentable(limites_.directos.cilindro) && CilindroRepresentable(limites_.traspuestos.cilindro);
  if (!rangoValido_)
    motivo_ = _("El rango de cilindros de la marca (de %1 a %2) no cabe en la matriz de stock, que muestra "
                "cilindros de -5,00 a +5,00. Corrija el rango en la ficha de la marca.")
                  .arg(TituloCilindro(Centesimas(*cd)), TituloCilindro(Centesimas(*ch)));
}

// Tells the user why the matrix cannot be shown, from the reason LeerMarca left in motivo_, and
// closes the window. deleteLater postpones the destruction until control is back in the event
// loop, so code still running in this object can finish.
void TfrmStock_Lentes::Descartar() {
  MostrarAviso(motivo_);
  CerrarConfirmando(false, false);
  deleteLater();
}

// The pointer leads into Selecciones and is null while no button is checked, so callers must test
// it.
const TfrmStock_Lentes::TSeleccion* TfrmStock_Lentes::Seleccion() const {
  for (const TSeleccion& s : Selecciones)
    if (s.boton->isChecked()) return &s;
  return nullptr;
}

// Builds the matrix for the orientation of btnTrasponer and loads it from the database.
// btnTrasponerClick calls it only once no change is pending, and Guardar only after a successful
// save.
void TfrmStock_Lentes::ObrirMatriu() {
  if (!rangoValido_) return;
  TRelojEspera espera;
  const bool traspuesta = btnTrasponer->isChecked();
  const TRangos& r = traspuesta ? limites_.traspuestos : limites_.directos;
  // The sphere range passed is the direct one even for a transposed matrix, the same range
  // DinsDeLimits tests against.
  Matriz.Preparar(r, traspuesta, limites_.directos.esfera, pvcFijo_, pvpFijo_);
  LeerCeldas(traspuesta);
  // The model is reset only after the cells are loaded, so the view reads the new matrix complete.
  Modelo->Reiniciar();
  // Old spans belong to the previous row layout. Left in place, they could cover ordinary cells of
  // the new one.
  gridStock->clearSpans();
  for (int f = 0; f < Modelo->rowCount(); ++f)
    if (Modelo->EsTitulo(f)) gridStock->setSpan(f, 0, 1, Modelo->columnCount());
  // Starts at 1 because column 0 holds the spheres and keeps its own width.
  for (int c = 1; c < Modelo->columnCount(); ++c) gridStock->setColumnWidth(c, 35);
  lblBanda->setText(r.positivo ? _("Cilindro Positivo") : _("Cilindro Negativo"));
}

// Puts one row of the query into the matrix cell for its sphere and cylinder. The query need not
// bring every attribute: one without a column stays empty.
void TfrmStock_Lentes::CargarFila(const QSqlQuery& q) {
  std::array<std::optional<Money>, NumAtributosStock> v;
  // The loop index is cast to the enumeration and also used as the array position, so the
  // attributes must be numbered from 0 without gaps.
  for (int a = 0; a < NumAtributosStock; ++a) {
    const QString campo = NombreAtributo(TAtributoStock(a));
    // indexOf gives -1 for a column the query does not have.
    const int i = q.record().indexOf(campo);
    if (i >= 0) v[size_t(a)] = Importe(q.value(i));
  }
  Matriz.Cargar(Centesimas(VariantAMoneda(q.value(QStringLiteral("ESFERA")))),
                Centesimas(VariantAMoneda(q.value(QStringLiteral("CILINDRO")))), q.value(QStringLiteral("PRD_ID")), v);
}

void TfrmStock_Lentes::CanviarSeleccio() {
  if (!rangoValido_) return;
  // The matrix is loaded on the first selection, not when the window is built. Later selections
  // only change which attribute of the loaded cells is shown.
  if (Matriz.Filas() == 0) ObrirMatriu();
  // A cell being typed is kept before the attribute changes.
  CerrarEditor();
  const TSeleccion* s = Seleccion();
  if (!s) return;
  const bool editable = s->editable && Derechos.Modificar;
  Modelo->PonerAtributo(s->atributo, editable);
  gridStock->setEditTriggers(editable ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
  // Bulk fills are for prices only. Stock is corrected cell by cell, even by a user who may edit
  // it.
  const bool enMasa = editable && s->atributo != TAtributoStock::Stock;
  for (QWidget* w : std::initializer_list<QWidget*>{txtValor, btnAplicarColumna, btnAplicarFila, btnAplicarTabla})
    w->setEnabled(enMasa);
  SeleccioCanviada();
}

// Takes powers, not grid positions. A pair without a cell gives null and counts as not available.
// The const_cast is there because Buscar is not const; the cell is only read.
bool TfrmStock_Lentes::EsDisponible(int esfera, int cilindro) const {
  const TCeldaStock* c = const_cast<TMatrizStock&>(Matriz).Buscar(esfera, cilindro);
  return c && c->Disponible();
}

bool TfrmStock_Lentes::DinsDeLimits(int esfera, int cilindro) const {
  return StockLentes::DinsDeLimits(btnTrasponer->isChecked(), limites_.directos.esfera, esfera, cilindro);
}

// The edit state is just a mark that the matrix has unsaved cells: no field of the brand is
// changed, and GrabarDatos cancels it after the commit. A dataset already in edit state is left as
// it is.
void TfrmStock_Lentes::MarcarCambio() {
  if (cdsDatos->Active() && cdsDatos->State() == TDataSetState::dsBrowse && !cdsDatos->IsEmpty()) cdsDatos->Edit();
}

void TfrmStock_Lentes::PonerValor(int fila, int columna, const std::optional<Money>& v) {
  TCeldaStock& c = Matriz.Celda(fila, columna);
  // An equal value changes nothing, so filling a column with the price it already has does not
  // mark the card. Empty and zero compare as different.
  if (c[Modelo->Atributo()] == v) return;
  c[Modelo->Atributo()] = v;
  // The matrix is changed before the model is told, since the view reads the cell again on that
  // signal.
  Modelo->CeldaCambiada(fila, columna);
  MarcarCambio();
}

void TfrmStock_Lentes::CerrarEditor() {
  // An editor already closed waits for its deletion: only the open one holds typed text.
  for (QLineEdit* e : gridStock->findChildren<QLineEdit*>(QStringLiteral("txtCelda")))
    if (e->isVisible()) {
      // The commit must come before the close: it moves the typed text into the model, and closing
      // first would lose it.
      emit gridStock->itemDelegate()->commitData(e);
      emit gridStock->itemDelegate()->closeEditor(e);
    }
}

// Returns true with v filled, or warns and returns false. An empty box is valid and gives an empty
// v, which clears the cells it is applied to.
bool TfrmStock_Lentes::LeerValorCaja(std::optional<Money>& v) {
  // A cell still open is committed first; otherwise its text could be written later over the value
  // of the fill.
  CerrarEditor();
  if (LeerValor(txtValor->text(), AtributoEntero(Modelo->Atributo()), v)) return true;
  MostrarAviso(AtributoEntero(Modelo->Atributo()) ? _("El valor debe ser un número entero, o quedar vacío para borrar.")
                                                  : _("El valor debe ser un número, o quedar vacío para borrar."));
  txtValor->setFocus();
  return false;
}

void TfrmStock_Lentes::btnAplicarColumnaClick() {
  // Grid column 0 is the sphere, so grid column 3 is matrix column 2. With no current cell the
  // index is -1 and this gives -2, which the next test refuses.
  const int columna = gridStock->currentIndex().column() - 1;
  if (columna < 0 || columna >= Matriz.Columnas()) {
    MostrarAviso(_("Seleccione una columna de cilindro."));
    return;
  }
  std::optional<Money> v;
  if (!LeerValorCaja(v)) return;
  TRelojEspera espera;
  const int cil = Matriz.Cilindros()[size_t(columna)];
  for (int f = 0; f < Matriz.Filas(); ++f)
    if (EsDisponible(Matriz.Esferas()[size_t(f)], cil)) PonerValor(f, columna, v);
  // Grid rows include title rows, so matrix row 0 is converted to its grid row before it is made
  // current.
  gridStock->setCurrentIndex(Modelo->index(Modelo->FilaModelo(0), columna + 1));
}

// Expects a row of the matrix, not of the grid; btnAplicarFilaClick does the conversion and
// refuses negative results.
void TfrmStock_Lentes::AplicarFila(int fila) {
  std::optional<Money> v;
  if (!LeerValorCaja(v)) return;
  for (int c = 0; c < Matriz.Columnas(); ++c)
    if (EsDisponible(Matriz.Esferas()[size_t(fila)], Matriz.Cilindros()[size_t(c)])) PonerValor(fila, c, v);
}

void TfrmStock_Lentes::btnAplicarFilaClick() {
  const int fila = Modelo->FilaMatriz(gridStock->currentIndex().row());
  // A negative row means that the current grid row holds no sphere, so there is nothing to fill.
  if (fila < 0) {
    MostrarAviso(_("Seleccione una fila de esfera."));
    return;
  }
  AplicarFila(fila);
}

void TfrmStock_Lentes::btnAplicarTablaClick() {
  std::optional<Money> v;
  // The value is parsed once before the loops, so a wrong one gives a single warning and leaves
  // all cells untouched.
  if (!LeerValorCaja(v)) return;
  TRelojEspera espera;
  for (int f = 0; f < Matriz.Filas(); ++f)
    for (int c = 0; c < Matriz.Columnas(); ++c)
      if (EsDisponible(Matriz.Esferas()[size_t(f)], Matriz.Cilindros()[size_t(c)])) PonerValor(f, c, v);
  if (Matriz.Filas() > 0) gridStock->setCurrentIndex(Modelo->index(Modelo->FilaModelo(0), 1));
}

// Qt has already toggled the button when this runs, so isChecked gives the orientation asked for,
// and giving up means toggling it back.
void TfrmStock_Lentes::btnTrasponerClick() {
  // The save's result and the pending changes are both tested, because the rebuild below would
  // replace cells not yet written.
  if (!TfrmStock_Lentes::Guardar(true) || HayCambios()) {
    // Refused or failed: the matrix stays as it was shown.
    QSignalBlocker b(btnTrasponer);
    btnTrasponer->setChecked(!btnTrasponer->isChecked());
    return;
  }
  ObrirMatriu();
  // Applies the selected attribute and its edit rights again to the rebuilt matrix.
  CanviarSeleccio();
}

// Keeps the last prepared statement: forty cells in a row with the same SQL prepare it once.
// Another text replaces it, so a returned reference must not be kept across a call with different
// SQL.
QSqlQuery& TfrmStock_Lentes::Sentencia(const QString& sql) {
  if (!sentencia_ || sqlSentencia_ != sql) {
    sentencia_ = std::make_unique<QSqlQuery>(QSqlDatabase::database(Conexion()));
    sqlSentencia_ = sql;
    if (!sentencia_->prepare(sql)) {
      // The error text is taken before the reset destroys the query. Without the reset, the next
      // call with the same SQL would return the statement that failed to prepare.
      const QString error = MensajeServidor(sentencia_->lastError());
      sentencia_.reset();
      throw EDatabaseError(error);
    }
  }
  return *sentencia_;
}

// Values are bound by position, so the calls to this method and to EnlazarPrecios must follow the
// order of the placeholders in the statement.
void TfrmStock_Lentes::EnlazarProducto(QSqlQuery& q, const TCeldaStock& celda) const {
  q.addBindValue(celda.prd.isNull() ? QVariant() : celda.prd);
}

void TfrmStock_Lentes::EnlazarPrecios(QSqlQuery& q, const TCeldaStock& celda) const {
  // Cost, price and offer, in this order; the statement has to list them the same way.
  q.addBindValue(Enlace(celda[TAtributoStock::Pvc]));
  q.addBindValue(Enlace(celda[TAtributoStock::Pvp]));
  q.addBindValue(Enlace(celda[TAtributoStock::Oferta]));
}

// Uses the shared product routines if they exist. Otherwise it creates an instance on first use
// and keeps it for the following lenses.
QString TfrmStock_Lentes::NombreLente(int esfera, int cilindro) {
  const TdmProductos_Rutinas* r = dmProductos_Rutinas;
  if (!r) {
    if (!rutinas_) rutinas_ = std::make_unique<TdmProductos_Rutinas>();
    r = rutinas_.get();
  }
  // A supplier of 0 is passed as null. Powers go from hundredths to dioptres, so -125 becomes
  // -1.25, and the cylinder comes before the sphere.
  return r->ComposarNomLent(proveedor_ ? QVariant(proveedor_) : QVariant(), marca_, 0, 0, QVariant(), QVariant(),
                            QVariant(Dioptrias(cilindro).ToDouble()), QVariant(Dioptrias(esfera).ToDouble()), QVariant());
}

// Writes the changed cells, all or none. On failure it returns false and the edits stay in the
// matrix, so the user can try again.
bool TfrmStock_Lentes::GrabarDatos() {
  CerrarEditor();
  // Product keys obtained during the save wait here. The pointers lead into Matriz, which must not
  // be rebuilt before they are used.
  std::vector<std::pair<TCeldaStock*, QVariant>> productos;
  try {
    TRelojEspera espera;
    TTransaccion t(Conexion());
    for (int f = 0; f < Matriz.Filas(); ++f)
      for (int c = 0; c < Matriz.Columnas(); ++c) {
        TCeldaStock& celda = Matriz.Celda(f, c);
        if (!celda.Cambiada()) continue;
        const int esf = Matriz.Esferas()[size_t(f)], cil = Matriz.Cilindros()[size_t(c)];
        if (!DinsDeLimits(esf, cil)) continue;
        const TCeldaStock antes = celda;
        ActualitzarCella(CodigoCilindro(cil) + QLatin1Char('_'), esf, cil, celda);
        if (celda.prd != antes.prd) {
          productos.emplace_back(&celda, celda.prd);
          // If one cell gets key 501 and a later cell fails, nothing is committed. Restoring the
          // old key keeps the first cell from pointing to a product that does not exist.
          celda.prd = antes.prd;  // taken only once committed
        }
      }
    // The prepared statement is released before the commit, so that no query stays open on the
    // connection.
    sentencia_.reset();
    t.Commit();
  } catch (const std::exception& e) {
    sentencia_.reset();
    MostrarError(_("No se han podido guardar los cambios de la matriz; no se ha guardado ninguna celda.") +
                 SaltosLinea(2) + QString::fromUtf8(e.what()));
    return false;
  }
  // Reached only after the commit, when the new products exist for good.
  for (auto& [celda, prd] : productos) celda->prd = prd;
  Matriz.MarcarGuardada();
  // Ends the edit state set by MarcarCambio; the brand's own row has nothing to write.
  if (cdsDatos->Editing()) cdsDatos->Cancel();
  return true;
}

bool TfrmStock_Lentes::Guardar(bool preguntar) {
  // Asked before the save, because a successful save clears the pending changes.
  const bool habia = HayCambios();
  if (!TfrmFicha::Guardar(preguntar)) return false;
  // What the save wrote is read back: stock others moved meanwhile, new products.
  if (habia && Matriz.Filas() > 0) {
    ObrirMatriu();
    // The matrix may have been reloaded with other values, so every cell is announced as changed.
    Modelo->TodoCambiado();
  }
  return true;
}

void TfrmStock_Lentes::btnGuardarClick() {
  // A failed save keeps the window open with its edits.
  if (Guardar(false)) close();
}

QString TfrmStock_Lentes::TituloImpresion() const {
  const TSeleccion* s = Seleccion();
  // The two closing breaks give two empty lines when the title is split, which PrepararImpresion
  // turns into 2 x 2.5 = 5 of space above the grid.
  return windowTitle() + QLatin1Char('\n') + marca_ + QLatin1Char('\n') + (s ? s->etiqueta : QString()) +
         QStringLiteral("\n\n");
}

// Builds the report in code from the grid as shown: a page header with titles and column captions,
// and one detail line per grid row. It prints the attribute currently selected.
TfrxPreparedReport TfrmStock_Lentes::PrepararImpresion() {
  const int columnas = Modelo->columnCount();
  QStringList campos;
  for (int c = 0; c < columnas; ++c) campos << QStringLiteral("C%1").arg(c);
  TfrxMemoryDataSource datos(QStringLiteral("fdsMatriz"), campos);
  for (int f = 0; f < Modelo->rowCount(); ++f) {
    QVariantList fila;
    // The display text is copied, not the stored amount, so numbers are printed with the format of
    // the screen.
    for (int c = 0; c < columnas; ++c) fila << Modelo->index(f, c).data(Qt::DisplayRole).toString();
    datos.Agregar(fila);
  }
  TfrxReport informe;
  TfrxTemplate& t = informe.plantilla;
  t.nombre = QStringLiteral("Stock_Lentes");
  t.pagina = TfrxPage{};
  t.pagina.margenIzq = t.pagina.margenDer = t.pagina.margenSup = t.pagina.margenInf = 10;
  // The sphere column, then the cylinders sharing the rest; landscape past a dozen cylinders.
  if (columnas > 13) std::swap(t.pagina.ancho, t.pagina.alto);
  const double ancho = t.pagina.ancho - t.pagina.margenIzq - t.pagina.margenDer;
  // With a usable width of 277 and 31 columns, each cylinder gets (277 - 18) / 30 = 8.6, which is
  // under 9 and selects font size 6. The test for more than one column avoids a division by zero.
  const double anchoEsfera = 18, anchoCelda = columnas > 1 ? (ancho - anchoEsfera) / (columnas - 1) : 0;
  const double tamano = anchoCelda < 9 ? 6 : 8;
  // A bracket opens an expression in a report text, as in the detail cells below, so fixed texts
  // double it to print it as it is.
  auto literal = [](QString s) { return s.replace(QLatin1Char('['), QStringLiteral("[[")); };
  auto texto = [&](const QString& nombre, const QString& contenido, double x, double y, double w) {
    TfrxObject o;
    o.nombre = nombre;
    o.texto = contenido;
    o.fuente = QStringLiteral("Arial");
    o.tamanoFuente = tamano;
    o.x = x;
    o.y = y;
    o.ancho = w;
    o.alto = 4.5;
    o.ajusteLinea = false;
    o.alineacion = Qt::AlignRight | Qt::AlignVCenter;
    return o;
  };
  TfrxBand cabecera;
  cabecera.tipo = TfrxTipoBanda::PageHeader;
  cabecera.nombre = QStringLiteral("Cabecera");
  const QStringList lineas = TituloImpresion().split(QLatin1Char('\n'));
  double y = 0;
  for (int i = 0; i < lineas.size(); ++i) {
    if (lineas[i].isEmpty()) {  // the closing line breaks: space before the grid
      y += 2.5;
      continue;
    }
    TfrxObject o = texto(QStringLiteral("Titulo%1").arg(i), literal(lineas[i]), 0, y, ancho);
    o.alineacion = Qt::AlignLeft | Qt::AlignVCenter;
    o.negrita = i == 0;
    o.tamanoFuente = i == 0 ? 14 : 10;
    o.alto = i == 0 ? 7 : 5;
    y += o.alto;
    cabecera.objetos.push_back(o);
  }
  // Starts after the sphere column, so the band's caption is centred over the cylinders only.
  TfrxObject banda = texto(QStringLiteral("Banda"), literal(lblBanda->text()), anchoEsfera, y, ancho - anchoEsfera);
  banda.alineacion = Qt::AlignCenter;
  banda.negrita = true;
  banda.marcoInf = true;
  cabecera.objetos.push_back(banda);
  y += 5;
  TfrxBand detalle;
  detalle.tipo = TfrxTipoBanda::MasterData;
  detalle.nombre = QStringLiteral("Filas");
  detalle.dataset = QStringLiteral("fdsMatriz");
  detalle.alto = 4.5;
  for (int c = 0; c < columnas; ++c) {
    // Column 0 starts at 0 and is 18 wide. With cells 17.2 wide, column 3 starts at 18 + 2 x 17.2
    // = 52.4.
    const double x = c == 0 ? 0 : anchoEsfera + (c - 1) * anchoCelda, w = c == 0 ? anchoEsfera : anchoCelda;
    TfrxObject h = texto(QStringLiteral("Cab%1").arg(c),
                         literal(Modelo->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()), x, y, w);
    h.negrita = true;
    h.alineacion = Qt::AlignCenter;
    h.marcoInf = true;
    cabecera.objetos.push_back(h);
    TfrxObject d = texto(QStringLiteral("Col%1").arg(c), QStringLiteral("[fdsMatriz.C%1]").arg(c), x, 0, w);
    // The assignment runs through all four sides: the cylinder cells get a full frame and the
    // sphere column gets none.
    d.marcoIzq = d.marcoSup = d.marcoDer = d.marcoInf = c > 0;
    detalle.objetos.push_back(d);
  }
  // With three titles, y is 7 + 5 + 5 + 2 x 2.5 = 22 at the band and 27 at the captions, so the
  // header is 33 high: the 4.5 of a caption plus a small gap.
  cabecera.alto = y + 6;
  t.bandas.push_back(cabecera);
  t.bandas.push_back(detalle);
  // The report receives the address of datos, so it must live until Preparar has run.
  informe.RegistrarDatos(&datos);
  return informe.Preparar();
}

void TfrmStock_Lentes::btnImprimirClick() {
  if (!btnImprimir->isVisible() || !btnImprimir->isEnabled() || Matriz.Filas() == 0) return;
  // A value still being typed is committed first, so the printout includes it.
  CerrarEditor();
  try {
    TfrxPreparedReport r;
    {
      // The wait cursor covers only the preparation; the block ends before the preview opens.
      TRelojEspera reloj;
      r = PrepararImpresion();
    }
    TfrxPreview::Mostrar(std::move(r), windowTitle());
  } catch (const EfrxError& e) {
    MostrarError(e.Mensaje());
  }
}

