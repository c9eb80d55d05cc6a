/*
 * Builds and runs the window that cancels a stored sale: the user unticks the lines not given
 * back, lists products taken in exchange and sets a discount and a voucher. CreateAnulacion makes
 * the window, and Cargar refuses a sale that cannot be cancelled or fills the in-memory data sets.
 * Edits in the grids and boxes then lead to Recalcular, which gathers the state through Datos and
 * rewrites the figures; calculando_ keeps those runs from nesting. AnularVenta posts pending
 * edits, computes the amounts afresh and hands one TAnulacion to ConfirmarAnulacion. Ticket
 * printing and the opener's callback follow only once that call has returned.
 */
#include "sales/Ventas_Anular.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Marco.h"
#include "products/Productos_Rutinas.h"
#include "sales/core/Constantes.h"
#include "sales/core/Ventas_Calculos.h"
#include "sales/core/Servicios.h"

namespace {

// Source literals are read as UTF-8, so accented captions such as "Línea" come out whole.
QString S(const char* t) { return QString::fromUtf8(t); }

// ValeMarcado and Cargar put this text into a box that Leer reads back, so the format written here
// must stay one that LeerImporte accepts.
QString Importe(Money m) { return Ventas::FormatoMiles(m, QLatin1Char('.'), QLatin1Char(',')); }

// An amount typed in a box; empty is 0.
std::optional<Money> Leer(const QLineEdit* e) {
  // Three outcomes matter to callers: blank or only spaces is a valid zero, a readable text is its
  // amount, and anything else is an empty optional, which Datos and AnularVenta treat as
  // unreadable.
  const QString t = e->text().trimmed();
  if (t.isEmpty()) return Money();
  return Ventas::LeerImporte(t);
}

// A box is written only when its figure changes, so the boxes' own signals do not loop.
void Poner(QLineEdit* e, const QString& texto) {
  if (e->text() != texto) e->setText(texto);
}

// Values are bound by position, so their order must follow the question marks in the SQL. A failed
// prepare or execution throws with the server's message. The query comes back standing before its
// first row: callers must call next() before reading a value.
QSqlQuery Consulta(const QString& sql, const QVariantList& v) {
  QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion), false));
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  for (const QVariant& x : v) q.addBindValue(x);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q;
}

// A figure the dialog works out and the user never types.
void Escribir(TField* f, const QVariant& v) {
  // The field ends read-only whatever it was before, so this suits only fields meant to stay
  // closed to the user; the exchange grid's open columns are set directly instead.
  f->SetReadOnly(false);
  f->SetValue(v);
  f->SetReadOnly(true);
}

}  // namespace

// Lays out the widgets, defines the columns of both data sets and connects the signals, without
// touching the database. The window holds no sale until Cargar has run, which is why the
// constructor is private and CreateAnulacion is the way in.
TfrmVentas_Anular::TfrmVentas_Anular(qint64 idVenta) : QWidget(nullptr, Qt::Window), idVenta_(idVenta) {
  setObjectName(S("frmVentas_Anular"));
  // Closing frees the object, so whatever may call back later holds a QPointer and tests it first.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(_("Anular Venta"));
  auto* raiz = new QVBoxLayout(this);

  // --- lines given back --------------------------------------------------------------------------
  cdsProductos = new TClientDataSet(this);
  cdsProductos->setObjectName(S("cdsProductos"));
  struct TCampo {
    const char* nombre;
    TFieldType tipo;
    int tamano;
    const char* titulo;
  };
  // The table feeds two loops, one adding the fields and one setting their captions. Its names
  // after DEVOLVER must also match the list in Cargar, which fills the columns by name.
  const TCampo lineas[] = {{"DEVOLVER", TFieldType::ftSmallint, 0, "Devolver"},
                           {"ID_LINEA", TFieldType::ftLargeint, 0, "Línea"},
                           {"VPR_PRD_ID", TFieldType::ftLargeint, 0, "Código"},
                           {"VPR_NOMBRE", TFieldType::ftString, 100, "Descripción"},
                           {"VPR_UNIDADES", TFieldType::ftInteger, 0, "Uds. "},
                           {"VPR_PVP", TFieldType::ftMoney, 0, "Importe "},
                           {"VPR_DTO", TFieldType::ftMoney, 0, "Dto. "},
                           {"VPR_IVA", TFieldType::ftMoney, 0, "IVA"},
                           {"VPR_IMPORTE_BASE", TFieldType::ftMoney, 0, "Base"},
                           {"VPR_IMPORTE_TOTAL", TFieldType::ftMoney, 0, "Total "}};
  for (const TCampo& c : lineas) cdsProductos->AddField(S(c.nombre), c.tipo, c.tamano);
  cdsProductos->CreateDataSet();
  for (const TCampo& c : lineas) cdsProductos->FieldByName(S(c.nombre))->SetDisplayLabel(_(S(c.titulo)));
  auto* grpDevolver = new QGroupBox(_("Productos de la Venta"), this);
  auto* ld = new QVBoxLayout(grpDevolver);
  gridDevolver = new TGridDatos(grpDevolver);
  gridDevolver->setObjectName(S("gridDevolver"));
  ld->addWidget(gridDevolver, 1);
  auto* sumas = new QFormLayout;
  // The event filter on each box is what lets eventFilter turn a typed point into a comma; a box
  // made without this helper would miss it.
  auto caja = [this](QWidget* padre, const char* nombre, bool tecleada) {
    auto* e = new QLineEdit(padre);
    e->setObjectName(S(nombre));
    e->setAlignment(Qt::AlignRight);
    e->setReadOnly(!tecleada);
    e->installEventFilter(this);
    return e;
  };
  txtTotalDevuelto = caja(grpDevolver, "txtTotalDevuelto", false);
  txtNoDevuelto = caja(grpDevolver, "txtNoDevuelto", false);
  txtDescuentoVenta = caja(grpDevolver, "txtDescuentoVenta", false);
  sumas->addRow(_("TOTAL Productos Devueltos"), txtTotalDevuelto);
  sumas->addRow(_("Importe Productos no Devueltos"), txtNoDevuelto);
  sumas->addRow(_("Descuento General de Venta"), txtDescuentoVenta);
  ld->addLayout(sumas);
  raiz->addWidget(grpDevolver, 1);

  // --- products taken in exchange ------------------------------------------------------------------
  cdsACambio = new TClientDataSet(this);
  cdsACambio->setObjectName(S("cdsACambio"));
  const TCampo cambio[] = {{"VPR_PRD_ID", TFieldType::ftLargeint, 0, "Código"},
                           {"VPR_NOMBRE", TFieldType::ftString, 100, "Descripción"},
                           {"VPR_UNIDADES", TFieldType::ftInteger, 0, "Uds. "},
                           {"VPR_PVO", TFieldType::ftMoney, 0, "Coste"},
                           {"VPR_PVP", TFieldType::ftMoney, 0, "Importe "},
                           {"VPR_IVA", TFieldType::ftMoney, 0, "IVA"},
                           {"VPR_REC_EQ", TFieldType::ftMoney, 0, "R.E."},
                           {"VPR_DTO", TFieldType::ftMoney, 0, "Dto. "},
                           {"VPR_IMPORTE_BASE", TFieldType::ftMoney, 0, "Base"},
                           {"VPR_IMPORTE_TOTAL", TFieldType::ftMoney, 0, "Total "}};
  for (const TCampo& c : cambio) cdsACambio->AddField(S(c.nombre), c.tipo, c.tamano);
  cdsACambio->CreateDataSet();
  for (const TCampo& c : cambio) cdsACambio->FieldByName(S(c.nombre))->SetDisplayLabel(_(S(c.titulo)));
  // The user cannot type in these: the product's identity and cost come from AnadirProducto, the
  // two amounts from FiguraACambio, and both write them through Escribir.
  for (const char* c : {"VPR_PRD_ID", "VPR_NOMBRE", "VPR_PVO", "VPR_IMPORTE_BASE", "VPR_IMPORTE_TOTAL"})
    cdsACambio->FieldByName(S(c))->SetReadOnly(true);
  // A row's bounds, refused as typed: at least one unit, a discount within 0..100 %.
  cdsACambio->FieldByName(S("VPR_UNIDADES"))->OnValidate = [](TField& f) {
    if (f.IsNull() || f.AsLargeInt() < 1) throw ERechazo(_("Las unidades deben ser al menos 1."));
  };
  cdsACambio->FieldByName(S("VPR_DTO"))->OnValidate = [](TField& f) {
    const Money m = f.AsMoney();
    if (m < Money() || m > Money(100)) throw ERechazo(_("El descuento debe estar entre 0 y 100 %."));
  };
  // Price and IVA share one range, from 0 up to kImporteMaximo, both ends accepted.
  for (const char* c : {"VPR_PVP", "VPR_IVA"})
    cdsACambio->FieldByName(S(c))->OnValidate = [](TField& f) {
      const Money m = f.AsMoney();
      if (m < Money() || m > Money::FromLargeInt(Ventas::kImporteMaximo))
        throw ERechazo(_("El importe no es válido."));
    };
  // A change in one of these figures refreshes the row's base and total. Those two are not in this
  // list, so writing them from FiguraACambio does not set it off again.
  for (const char* c : {"VPR_UNIDADES", "VPR_PVP", "VPR_IVA", "VPR_REC_EQ", "VPR_DTO"})
    cdsACambio->FieldByName(S(c))->OnChange = [this](TField& f) { FiguraACambio(f); };

  auto* grpCambio = new QGroupBox(_("Productos que se lleva a cambio"), this);
  auto* lc = new QVBoxLayout(grpCambio);
  auto* botones = new QHBoxLayout;
  // An empty hint falls back to the button's own text, so a tooltip is present either way.
  auto boton = [&](const char* nombre, const QString& texto, const QString& consejo) {
    auto* b = new QToolButton(grpCambio);
    b->setObjectName(S(nombre));
    b->setText(texto);
    b->setToolTip(consejo.isEmpty() ? texto : consejo);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    botones->addWidget(b);
    return b;
  };
  btnProd_Nuevo = boton("btnProd_Nuevo", _("Añadir Nuevo Producto"), {});
  btnProd_Seleccionar = boton("btnProd_Seleccionar", _("Añadir Producto Existente"), {});
  btnCodigoBarras = boton("btnCodigoBarras", _("Código de Barras"), _("F12 - Añadir Producto por Código de Barras"));
  btnProd_Editar = boton("btnProd_Editar", _("Editar Ficha"), {});
  btnProd_Excluir = boton("btnProd_Excluir", _("Excluir Producto"), {});
  btnMas = boton("btnMas", S("+"), _("Aumentar Unidades"));
  btnMenos = boton("btnMenos", S("-"), _("Disminuir  Unidades"));
  botones->addStretch();
  lc->addLayout(botones);
  gridACambio = new TGridDatos(grpCambio);
  gridACambio->setObjectName(S("gridACambio"));
  lc->addWidget(gridACambio, 1);
  raiz->addWidget(grpCambio, 1);

  // --- amounts -------------------------------------------------------------------------------------
  auto* grpImportes = new QGroupBox(_("Importes"), this);
  auto* li = new QFormLayout(grpImportes);
  txtAnulada_Pagos = caja(grpImportes, "txtAnulada_Pagos", false);
  txtAnulada_Pagos->setToolTip(_("Importe Pagado en la Venta original"));
  txtAAbonar = caja(grpImportes, "txtAAbonar", false);
  txtAAbonar->setToolTip(_("Importe Pagado menos Productos no Devueltos"));
  txtACambio_Dto = caja(grpImportes, "txtACambio_Dto", true);
  txtACambio_Dto->setToolTip(_("Descuento General a realizar en los Productos que se lleva a cambio"));
  txtACambio_Total = caja(grpImportes, "txtACambio_Total", false);
  chkCrearVale = new QCheckBox(_("Crear un Vale para consumo posterior"), grpImportes);
  chkCrearVale->setObjectName(S("chkCrearVale"));
  txtVale_Importe = caja(grpImportes, "txtVale_Importe", true);
  // Stays disabled until the voucher is ticked; ValeMarcado switches it.
  txtVale_Importe->setEnabled(false);
  const QString consejoVale = _(
      "Los Vales se emiten para proporcionar un tiquet al Cliente con el que posteriormente pueda venir a consumira el "
      "importe anulado");
  chkCrearVale->setToolTip(consejoVale);
  txtVale_Importe->setToolTip(consejoVale);
  txtDevolucionEfectivo = caja(grpImportes, "txtDevolucionEfectivo", false);
  li->addRow(_("Importe Pagado"), txtAnulada_Pagos);
  li->addRow(_("Importe a Abonar"), txtAAbonar);
  li->addRow(_("Descuento General"), txtACambio_Dto);
  li->addRow(_("TOTAL"), txtACambio_Total);
  li->addRow(chkCrearVale, txtVale_Importe);
  li->addRow(_("Devolución en Efectivo"), txtDevolucionEfectivo);
  raiz->addWidget(grpImportes);

  auto* pie = new QHBoxLayout;
  pie->addStretch();
  btnConfirmar = new QPushButton(_("Anular Venta"), this);
  btnConfirmar->setObjectName(S("btnConfirmar"));
  btnCancelar = new QPushButton(_("Cancelar"), this);
  btnCancelar->setObjectName(S("btnCancelar"));
  pie->addWidget(btnConfirmar);
  pie->addWidget(btnCancelar);
  raiz->addLayout(pie);

  // The handlers can throw, from Consulta or from a field's validator, and Qt does not support
  // exceptions leaving a slot; hence the EjecutarProtegido wrapper around each call.
  auto protegido = [this](QAbstractButton* b, std::function<void()> f) {
    connect(b, &QAbstractButton::clicked, this, [f = std::move(f)] { EjecutarProtegido(f); });
  };
  protegido(btnConfirmar, [this] { AnularVenta(); });
  connect(btnCancelar, &QPushButton::clicked, this, &QWidget::close);
  protegido(btnProd_Nuevo, [this] { MenuNuevoProducto(); });
  protegido(btnProd_Seleccionar, [this] {
    if (!Servicios().Productos.ElegirProducto) return;
    // The picker may answer after this window has closed and been freed; the QPointer is then null
    // and the choice is dropped.
    Servicios().Productos.ElegirProducto(this, [w = QPointer<TfrmVentas_Anular>(this)](qint64 id, const QString&) {
      if (w) EjecutarProtegido([&] { w->AnadirProducto(id, 1); });
    });
  });
  // Tested once, while the window is built: a picker registered later does not enable the button
  // of a window already open.
  btnProd_Seleccionar->setEnabled(bool(Servicios().Productos.ElegirProducto));
  btnProd_Nuevo->setEnabled(HayFicha(S("TfrmProductos_T_Monturas")));
  protegido(btnCodigoBarras, [this] { LeerCodigoBarras(); });
  protegido(btnProd_Editar, [this] { EditarFicha(); });
  protegido(btnProd_Excluir, [this] { Excluir(); });
  protegido(btnMas, [this] { CambiarUnidades(1); });
  protegido(btnMenos, [this] { CambiarUnidades(-1); });
  auto* f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
  connect(f12, &QShortcut::activated, this, [this] { EjecutarProtegido([this] { LeerCodigoBarras(); }); });
  connect(chkCrearVale, &QCheckBox::toggled, this, [this](bool si) { EjecutarProtegido([&] { ValeMarcado(si); }); });
  // textChanged also fires for text set by the program, so filling the voucher box in ValeMarcado
  // recalculates just as typing does.
  for (QLineEdit* e : {txtACambio_Dto, txtVale_Importe})
    connect(e, &QLineEdit::textChanged, this, [this] { Recalcular(); });
  cdsProductos->FieldByName(S("DEVOLVER"))->OnChange = [this](TField&) { Recalcular(); };
  // Excluir and AnadirProducto do not call Recalcular themselves; they count on this signal to
  // bring the totals up to date after a row is deleted or posted.
  connect(cdsACambio, &TClientDataSet::DataSetChanged, this, [this] { Recalcular(); });
}

// Returns null when Cargar has refused the sale and told the user why; a database error is passed
// on to the caller. The window returned frees itself on closing, so a caller that keeps the
// pointer should keep it in a QPointer.
TfrmVentas_Anular* TfrmVentas_Anular::CreateAnulacion(const QVariant& idVenta, std::function<void()> alTerminar,
                                                      TDerecho derecho) {
  QPointer<TfrmVentas_Anular> f = new TfrmVentas_Anular(idVenta.toLongLong());
  f->alTerminar_ = std::move(alTerminar);
  f->derecho_ = std::move(derecho);
  // Delete-on-close does not help a window that was never shown or closed, so both failure paths
  // delete it by hand.
  try {
    if (!f->Cargar()) {
      delete f;
      return nullptr;
    }
  } catch (...) {
    delete f;
    throw;
  }
  f->resize(820, 640);
  ColocarVentanaInicial(f);
  f->show();
  return f;
}

// Checks run from the broadest to the narrowest: the sale exists, it is a sale and not a quote or
// a refund, and it is not cancelled yet. Each refusal shows its own message and returns false
// before a row is loaded.
bool TfrmVentas_Anular::Cargar() {
  // Columns are read by position below. The last one is what has been paid, total less pending
  // with null taken as 0: a total of 100 with 30 pending gives 70.
  QSqlQuery v = Consulta(S("SELECT VTA_VENTA, VTA_ANULADA, VTA_VTP_ID, VTA_DTO, VTA_DTO_IMPORTE, "
                           "COALESCE(VTA_IMPORTE_TOTAL, 0) - COALESCE(VTA_IMPORTE_PENDIENTE, 0) FROM VT_VENTAS WHERE ID = ?"),
                         {idVenta_});
  if (!v.next()) {
    MostrarAviso(_("La Venta no existe."));
    return false;
  }
  // A null VTA_VENTA reads as 0 and is refused along with the quotes.
  if (v.value(0).toInt() != 1 || v.value(2).toInt() == Ventas::kTipoDevolucion) {
    MostrarAviso(_("Sólo se puede anular una Venta: un Presupuesto o un Abono no se anulan."));
    return false;
  }
  if (v.value(1).toInt() != 0) {
    MostrarAviso(_("Esta Venta ya está Anulada: no se puede anular otra vez."));
    return false;
  }
  dtoVenta_ = VariantAMoneda(v.value(3));
  pagado_ = VariantAMoneda(v.value(5));
  txtDescuentoVenta->setText(Importe(VariantAMoneda(v.value(4))));
  QSqlQuery l = Consulta(S("SELECT ID_LINEA, VPR_PRD_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_DTO, VPR_IVA, "
                           "VPR_IMPORTE_BASE, VPR_IMPORTE_TOTAL FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? ORDER BY ID_LINEA"),
                         {idVenta_});
  // Same order and same count as the SELECT list: value i of the query goes to name i, and the
  // loop's 9 is the length of this list. A column added to one must be added to all three.
  const char* columnas[] = {"ID_LINEA", "VPR_PRD_ID", "VPR_NOMBRE", "VPR_UNIDADES", "VPR_PVP",
                            "VPR_DTO", "VPR_IVA", "VPR_IMPORTE_BASE", "VPR_IMPORTE_TOTAL"};
  {
    // Setting DEVOLVER fires its OnChange, which would recalculate for each row while the list is
    // half loaded. The flag silences that, and it is restored at the end of the block so that the
    // Recalcular below does its work.
    QScopedValueRollback<bool> r(calculando_, true);
    while (l.next()) {
      cdsProductos->Append();
      // Lines start ticked, so a whole cancellation is the default and the user unticks what the
      // customer keeps.
      cdsProductos->FieldByName(S("DEVOLVER"))->SetValue(1);
      for (int i = 0; i < 9; ++i) cdsProductos->FieldByName(S(columnas[i]))->SetValue(l.value(i));
      cdsProductos->Post();
    }
  }
  // Must come after the loading loop, which writes these same fields. From here on DEVOLVER is the
  // one column of this grid open to the user.
  for (const char* c : columnas) cdsProductos->FieldByName(S(c))->SetReadOnly(true);
  cdsProductos->First();
  gridDevolver->SetDataSet(cdsProductos);
  gridDevolver->MostrarColumna(S("ID_LINEA"), false);
  gridDevolver->SetCasilla(S("DEVOLVER"));
  gridDevolver->SetEditable(true);
  gridDevolver->SetPermiteAnadirFilas(false);
  gridACambio->SetDataSet(cdsACambio);
  gridACambio->MostrarColumna(S("VPR_PVO"), false);
  gridACambio->SetEditable(true);
  gridACambio->SetPermiteAnadirFilas(false);
  txtAnulada_Pagos->setText(Importe(pagado_));
  txtVale_Importe->setText(Importe(Money()));
  Recalcular();
  return true;
}

// Collects what CalcularAnulacion needs from the loaded sale, both lists and the typed boxes. An
// unreadable amount enters as 0 and is reported only through legible, which may be null; a caller
// that passes null must have checked the boxes beforehand.
Ventas::TDatosAnulacion TfrmVentas_Anular::Datos(bool* legible) const {
  Ventas::TDatosAnulacion d;
  d.pagado = pagado_;
  d.dtoVenta = dtoVenta_;
  const int devolver = cdsProductos->FieldByName(S("DEVOLVER"))->Index();
  const int totalLinea = cdsProductos->FieldByName(S("VPR_IMPORTE_TOTAL"))->Index();
  // Rows are read by index instead of moving the current record, so the user's place in the grid
  // is not disturbed while figures refresh.
  for (int i = 0; i < cdsProductos->RecordCount(); ++i)
    d.lineas.push_back({VariantAMoneda(cdsProductos->StoredValueAt(i, totalLinea)),
                        cdsProductos->StoredValueAt(i, devolver).toInt() != 0});
  const int totalCambio = cdsACambio->FieldByName(S("VPR_IMPORTE_TOTAL"))->Index();
  for (int i = 0; i < cdsACambio->RecordCount(); ++i)
    d.aCambio.push_back(VariantAMoneda(cdsACambio->StoredValueAt(i, totalCambio)));
  const std::optional<Money> dto = Leer(txtACambio_Dto), vale = Leer(txtVale_Importe);
  if (legible) *legible = dto && vale;
  d.dtoACambio = dto.value_or(Money());
  d.vale = chkCrearVale->isChecked();
  d.importeVale = vale.value_or(Money());
  return d;
}

// Unlike Recalcular, which carries on with zeros to show the figures that do not depend on typed
// text, this gives nothing at all when either box is unreadable.
std::optional<Ventas::TImportesAnulacion> TfrmVentas_Anular::Importes() const {
  bool legible = false;
  const Ventas::TDatosAnulacion d = Datos(&legible);
  if (!legible) return std::nullopt;
  return Ventas::CalcularAnulacion(d);
}

// Runs on each edit, so it must tolerate bad text and must not nest. It returns at once when
// calculando_ is set, be it by Cargar while loading or by an outer run of this method.
void TfrmVentas_Anular::Recalcular() {
  if (calculando_) return;
  QScopedValueRollback<bool> r(calculando_, true);
  bool legible = false;
  const Ventas::TImportesAnulacion i = Ventas::CalcularAnulacion(Datos(&legible));
  Poner(txtTotalDevuelto, Importe(i.devuelto));
  Poner(txtNoDevuelto, Importe(i.noDevuelto));
  Poner(txtAAbonar, Importe(i.aAbonar));
  // A typed amount that is no amount leaves the figures that depend on it empty, not wrong.
  Poner(txtACambio_Total, legible ? Importe(i.aCambio) : QString());
  Poner(txtDevolucionEfectivo, legible ? Importe(i.efectivo) : QString());
}

void TfrmVentas_Anular::ValeMarcado(bool marcado) {
  // Ticked, the whole cash refund becomes the voucher; unticked, there is none.
  const std::optional<Ventas::TImportesAnulacion> i = Importes();
  txtVale_Importe->setEnabled(marcado);
  txtVale_Importe->setText(Importe(marcado && i ? i->efectivo : Money()));
  // Needed when the text did not change, for instance ticking with a refund of zero: no
  // textChanged comes then, yet the tick itself is part of the calculation.
  Recalcular();
}

// Reads the row's figures as they stand and rewrites its total and base. While AnadirProducto
// fills a new row this runs with some figures still unset; the units go in last, so the final pass
// sees the complete row.
void TfrmVentas_Anular::FiguraACambio(TField& f) {
  TClientDataSet* d = f.DataSet();
  const Ventas::TImportesLinea l =
      Ventas::CalcularLinea(d->FieldByName(S("VPR_UNIDADES"))->AsInteger(), d->FieldByName(S("VPR_PVP"))->AsMoney(),
                            d->FieldByName(S("VPR_DTO"))->AsMoney(), d->FieldByName(S("VPR_IVA"))->AsMoney());
  Escribir(d->FieldByName(S("VPR_IMPORTE_TOTAL")), QVariant::fromValue(l.total));
  Escribir(d->FieldByName(S("VPR_IMPORTE_BASE")), QVariant::fromValue(l.base));
  Recalcular();
}

// Keeps one row per product. The database is consulted only for a product not yet listed, and a
// product that is hidden, missing or of the voucher group is refused with a message and leaves the
// list unchanged.
void TfrmVentas_Anular::AnadirProducto(qint64 idProducto, int unidades) {
  if (unidades < 1) {
    MostrarAviso(_("Las unidades deben ser al menos 1."));
    return;
  }
  // A row still being edited is posted before Locate moves to another; if it is rejected, nothing
  // is added.
  if (!Publicar()) return;
  // A repeated product adds to its row, which keeps the price and discount already typed there: 2
  // units plus 1 more make 3.
  if (cdsACambio->Locate(S("VPR_PRD_ID"), idProducto)) {
    cdsACambio->Edit();
    cdsACambio->FieldByName(S("VPR_UNIDADES"))->SetAsInteger(cdsACambio->FieldByName(S("VPR_UNIDADES"))->AsInteger() + unidades);
    cdsACambio->Post();
    return;
  }
  QSqlQuery q = Consulta(S("SELECT PRD_NOMBRE, PRD_PVC, PRD_PVP, PRD_IVA, PRD_REC_EQ, PRD_PRG_ID FROM PR_PRODUCTOS "
                           "WHERE ID = ? AND PRD_OCULTO = 0"),
                         {idProducto});
  if (!q.next()) {
    MostrarAviso(_("El producto no existe."));
    return;
  }
  // A voucher is money, not a product to take away: the credit itself is the voucher.
  if (q.value(5).toInt() == Ventas::kGrupoVales) {
    MostrarAviso(_("Un Vale no se puede llevar a cambio."));
    return;
  }
  // Read-only columns go through Escribir; the open ones are set directly, which lets their
  // validators and FiguraACambio act. An out-of-range price therefore throws here and ends in the
  // catch.
  cdsACambio->Append();
  try {
    Escribir(cdsACambio->FieldByName(S("VPR_PRD_ID")), idProducto);
    Escribir(cdsACambio->FieldByName(S("VPR_NOMBRE")), q.value(0));
    Escribir(cdsACambio->FieldByName(S("VPR_PVO")), QVariant::fromValue(VariantAMoneda(q.value(1))));
    cdsACambio->FieldByName(S("VPR_PVP"))->SetAsMoney(VariantAMoneda(q.value(2)));
    cdsACambio->FieldByName(S("VPR_IVA"))->SetAsMoney(VariantAMoneda(q.value(3)));
    cdsACambio->FieldByName(S("VPR_REC_EQ"))->SetAsMoney(VariantAMoneda(q.value(4)));
    cdsACambio->FieldByName(S("VPR_DTO"))->SetAsMoney(Money());
    cdsACambio->FieldByName(S("VPR_UNIDADES"))->SetAsInteger(unidades);
    cdsACambio->Post();
  } catch (...) {
    // Drops the half-filled row, so a rejected product leaves no incomplete line to be counted in
    // the exchange; the caller still gets the error.
    cdsACambio->Cancel();
    throw;
  }
}

// Posts whatever row is open in either grid. A rejected row is shown to the user and stays as it
// is, and callers must stop on false, since going on would act on a list that lacks the pending
// edit.
bool TfrmVentas_Anular::Publicar() {
  for (TClientDataSet* d : {cdsProductos, cdsACambio}) {
    if (!d->Editing()) continue;
    try {
      d->Post();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
      return false;
    }
  }
  return true;
}

void TfrmVentas_Anular::CambiarUnidades(int paso) {
  if (!Publicar() || cdsACambio->IsEmpty() || cdsACambio->FieldByName(S("VPR_PRD_ID"))->IsNull()) return;
  const int unidades = cdsACambio->FieldByName(S("VPR_UNIDADES"))->AsInteger();
  // UnidadesACambio sets the limits for the step; getting the same number back means the step is
  // not allowed or changes nothing, and the row is not opened for editing.
  const int nuevas = Ventas::UnidadesACambio(unidades, paso);
  if (nuevas == unidades) return;
  cdsACambio->Edit();
  cdsACambio->FieldByName(S("VPR_UNIDADES"))->SetAsInteger(nuevas);
  cdsACambio->Post();
}

void TfrmVentas_Anular::Excluir() {
  // Posting first settles an unfinished edit, so the question and the deletion concern a stored
  // row.
  if (!Publicar() || cdsACambio->IsEmpty()) return;
  if (!Confirmar(_("¿ Está seguro que desea excluir este Producto de la Venta ?"))) return;
  cdsACambio->Delete();
}

void TfrmVentas_Anular::EditarFicha() {
  if (!Publicar() || cdsACambio->IsEmpty()) return;
  AbrirFicha(S("TfrmProductos"), {nullptr, cdsACambio->FieldByName(S("VPR_PRD_ID"))->Value(), {}, {}, nullptr});
}

void TfrmVentas_Anular::LeerCodigoBarras() {
  // F12 and the button do nothing while the products module is not loaded.
  if (!dmProductos_Rutinas) return;
  qint64 producto = 0;
  // One unit unless the reader supplies another number; a false result leaves the list untouched.
  int unidades = 1;
  if (dmProductos_Rutinas->LlegirProducteCodiBarres(IdOptica, {}, {}, {}, {}, producto, unidades))
    AnadirProducto(producto, unidades);
}

// The menu blocks until a choice is made, but a card may be saved long after that. The callback
// therefore owns a copy of the QPointer and adds the new product, one unit, only if this window
// still exists.
void TfrmVentas_Anular::MenuNuevoProducto() {
  QMenu menu(this);
  menu.setObjectName(S("mnuNuevoProducto"));
  QPointer<TfrmVentas_Anular> w(this);
  auto alGuardar = [w](qint64 id) {
    if (w) EjecutarProtegido([&] { w->AnadirProducto(id, 1); });
  };
  // A new product of the group chosen, through the products' cards; its key once saved.
  for (const auto& [texto, clase] : {std::pair{"Montura", "TfrmProductos_T_Monturas"}, std::pair{"Lente", "TfrmProductos_T_Lentes"},
                                     std::pair{"Lente de Contacto", "TfrmProductos_T_Lentillas"},
                                     std::pair{"Audífono", "TfrmProductos_T_Audifonos"},
                                     std::pair{"Otros", "TfrmProductos_T_Otros"}}) {
    const QString c = QString::fromLatin1(clase);
    QAction* a = menu.addAction(_(texto), this, [alGuardar, c] {
      TAperturaFicha f;
      f.alGuardarClave = [alGuardar](const QVariant& id) { alGuardar(id.toLongLong()); };
      AbrirFicha(c, f);
    });
    // Each kind depends on its own card being registered, whereas the button that opens the menu
    // is enabled by the Montura card alone.
    a->setEnabled(HayFicha(c));
  }
  menu.exec(QCursor::pos());
}

// Goes from checks to writing in a fixed order: right, pending edits, typed amounts, business
// rules, then the transaction. A false return means the cancellation was not written and the
// window stays open with the user's choices.
bool TfrmVentas_Anular::AnularVenta() {
  // The opener's right, as it stands now: the dialog may have been open a while.
  if (derecho_ && !derecho_()) return false;
  if (!Publicar()) return false;
  // Datos would turn an unreadable box into 0 and cancel with no discount or an empty voucher, so
  // both are verified here; that is also why Datos can be called with null below.
  for (QLineEdit* e : {txtACambio_Dto, txtVale_Importe}) {
    if (!Leer(e)) {
      MostrarAviso(_("'%1' no es un importe válido.").arg(e->text().trimmed()));
      e->setFocus();
      return false;
    }
  }
  const Ventas::TDatosAnulacion d = Datos(nullptr);
  Ventas::TAnulacion a;
  a.venta = idVenta_;
  a.optica = IdOptica;
  a.empleado = IdEmpleado;
  // Calculated again from the data instead of read from the boxes, which hold formatted text for
  // display.
  a.importes = Ventas::CalcularAnulacion(d);
  if (const std::optional<QString> motivo = Ventas::MotivoNoAnular(d, a.importes)) {
    MostrarAviso(*motivo);
    return false;
  }
  const int devolver = cdsProductos->FieldByName(S("DEVOLVER"))->Index();
  const int linea = cdsProductos->FieldByName(S("ID_LINEA"))->Index();
  // Only the ticked lines travel, identified by ID_LINEA; the unticked ones are already reflected
  // in the amounts.
  for (int i = 0; i < cdsProductos->RecordCount(); ++i)
    if (cdsProductos->StoredValueAt(i, devolver).toInt() != 0)
      a.lineas.push_back(cdsProductos->StoredValueAt(i, linea).toLongLong());
  auto valor = [this](int fila, const char* campo) {
    return cdsACambio->StoredValueAt(fila, cdsACambio->FieldByName(S(campo))->Index());
  };
  // The values fill the structure by position, so this order must follow its declaration in
  // Anulacion.h.
  for (int i = 0; i < cdsACambio->RecordCount(); ++i)
    a.aCambio.push_back({valor(i, "VPR_PRD_ID").toLongLong(), valor(i, "VPR_UNIDADES").toInt(),
                         VariantAMoneda(valor(i, "VPR_PVP")), VariantAMoneda(valor(i, "VPR_DTO")),
                         VariantAMoneda(valor(i, "VPR_IVA")), VariantAMoneda(valor(i, "VPR_IMPORTE_BASE")),
                         VariantAMoneda(valor(i, "VPR_IMPORTE_TOTAL"))});
  Ventas::TResultadoAnulacion r;
  {
    // The inner block ends the wait clock before printing and the callback, which may show windows
    // of their own.
    TRelojEspera reloj;
    try {
      r = Ventas::ConfirmarAnulacion(QString::fromLatin1(TdmData::NombreConexion), a);
    } catch (const std::exception& e) {
      // Nothing was written: the choices stay for another try.
      reloj.Soltar();
      MostrarExcepcion(e);
      return false;
    }
  }
  // Committed: the voucher's ticket and the opener's refresh come after it.
  if (r.vale != 0 && Ventas::Servicios().ImprimirVale) {
    try {
      Ventas::Servicios().ImprimirVale(QVariant(r.vale), false);
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  }
  // Handled like the ticket: an error in the opener's refresh is reported, and the window still
  // closes with true.
  if (alTerminar_) {
    try {
      alTerminar_();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  }
  // Qt defers the deletion asked for by delete-on-close until control is back in the event loop,
  // so returning from this method is still valid.
  close();
  return true;
}

bool TfrmVentas_Anular::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    auto* caja = qobject_cast<QLineEdit*>(o);
    // The keypad's point is the decimal comma.
    if (caja && !caja->isReadOnly() && k->text() == QStringLiteral(".")) {
      caja->insert(QStringLiteral(","));
      // Swallows the key, or the point would be inserted after the comma.
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

// A plain QWidget has no Escape handling of its own, unlike QDialog. Closing this way asks nothing
// and discards the choices, which live in memory only.
void TfrmVentas_Anular::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}
