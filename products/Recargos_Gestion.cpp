/*
 * Lets the user narrow a selection with drop-downs, typed keys or search windows, and keeps the
 * boxes in step with seleccion_. The constructor only builds widgets; FormCreate fills the lists
 * from the data module and connects the drop-downs last. A drop-down writes into seleccion_
 * directly, while a typed key goes through ClaveEscrita and a search through the Buscar methods,
 * after which the Mostrar methods rewrite the boxes from seleccion_. Supplier and brand keys are
 * checked against the same filtered copies the searches list. A product is read from the database
 * and brings its group, category, supplier and brand with it.
 */
#include "products/Recargos_Gestion.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "platform/Errores.h"
#include "products/Productos_Gestion.h"
#include "products/Recargo.h"

namespace {

QString S(const char* t) { return QString::fromLatin1(t); }

// A null key reads as 0, the value the selection uses for "no choice", so a product without a
// brand leaves marca at 0.
qint64 Entero(const QVariant& v) { return v.isNull() ? 0 : v.toLongLong(); }

// The rows of a data module list, whatever filter another window left on it.
void CopiarLista(TClientDataSet* copia, const char* nombre) {
  // Does nothing when the data module, the list or its data is missing, so the copy may still be
  // closed afterwards and callers test Active() before reading it.
  TClientDataSet* origen = dmData ? dmData->Lookup(S(nombre)) : nullptr;
  if (origen && origen->Active() && !copia->Active()) copia->CloneCursor(origen, true);
}

// Name of the row `id` among the visible rows of `ds`; empty when not there.
std::optional<QString> Nombre(TClientDataSet* ds, qint64 id, const QString& campo) {
  // Key 0 is never searched for. A row found with an empty name still returns a value, which lets
  // ClaveEscrita tell a valid key from one that the filter leaves out.
  if (!ds || !ds->Active() || id == 0) return std::nullopt;
  TField* clave = ds->FindField(S("ID"));
  TField* texto = ds->FindField(campo);
  if (!clave || !texto) return std::nullopt;
  for (int r = 0; r < ds->RecordCount(); ++r)
    if (Entero(ds->ValueAt(r, clave->Index())) == id) return ds->ValueAt(r, texto->Index()).toString();
  return std::nullopt;
}

// A name from the whole data module list (a product's supplier may be one the search hides).
QString NombreEnLista(const char* lista, qint64 id, const char* campo) {
  // A fresh copy for each call, because the form's own cdsProveedores and cdsMarcas carry the
  // filter of the last search. A key that is not found gives an empty name.
  TClientDataSet copia;
  CopiarLista(&copia, lista);
  return Nombre(&copia, id, S(campo)).value_or(QString());
}

// Clears all the presets a product list may take, including Optica and Tarifa, which
// BuscarProducto does not set itself.
void ResetearPresetsProducto() {
  PredefinirGrup(0);
  PredefinirSubgrup(0);
  PredefinirProveidor(0);
  PredefinirMarca(0);
  PredefinirOptica(0);
  PredefinirTarifa(0);
}

QLineEdit* CajaClave(QWidget* padre, const char* nombre) {
  auto* e = new QLineEdit(padre);
  e->setObjectName(S(nombre));
  e->setMaximumWidth(90);
  // At most 18 digits, so the largest key, 999999999999999999, still fits a qint64 and toLongLong
  // cannot overflow. Zero digits are allowed as well: QLineEdit emits editingFinished only for
  // text its validator accepts, and emptying the box has to reach ClaveEscrita.
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(S("\\d{0,18}")), e));
  return e;
}

QLineEdit* CajaNombre(QWidget* padre, const char* nombre) {
  auto* e = new QLineEdit(padre);
  e->setObjectName(S(nombre));
  e->setReadOnly(true);
  // Keeps the name out of the tab order; the mouse still reaches it, and eventFilter turns a
  // double click on it into a search.
  e->setFocusPolicy(Qt::NoFocus);
  return e;
}

}  // namespace

TfrmRecargos_Gestion::TfrmRecargos_Gestion(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmRecargos_Gestion"));
  setWindowTitle(_("Gestión de Recargos"));

  cdsProveedores = new TClientDataSet(this);
  cdsProveedores->setObjectName(S("cdsProveedores"));
  cdsMarcas = new TClientDataSet(this);
  cdsMarcas->setObjectName(S("cdsMarcas"));
  buscarProveedor = new TWzBuscarFitxa(this);
  buscarProveedor->setObjectName(S("buscarProveedor"));
  buscarProveedor->Titol = _("Buscar Proveedor");
  buscarProveedor->Dades = cdsProveedores;
  buscarMarca = new TWzBuscarFitxa(this);
  buscarMarca->setObjectName(S("buscarMarca"));
  buscarMarca->Titol = _("Buscar Marca");
  buscarMarca->Dades = cdsMarcas;

  auto* raiz = new QVBoxLayout(Cuerpo());
  auto* g = new QGridLayout();
  raiz->addLayout(g);
  auto combo = [this](const char* nombre) {
    auto* c = new QComboBox(Cuerpo());
    c->setObjectName(S(nombre));
    c->setMinimumContentsLength(20);
    return c;
  };
  int fila = 0;
  // Adds one row to the grid. Without a name box the control spans columns 1 and 2, so the
  // drop-downs reach as far as the names beside the keys.
  auto poner = [&](const QString& etiqueta, QWidget* clave, QWidget* nombre = nullptr) {
    auto* l = new QLabel(etiqueta, Cuerpo());
    l->setBuddy(clave);
    g->addWidget(l, fila, 0);
    if (nombre) {
      g->addWidget(clave, fila, 1);
      g->addWidget(nombre, fila, 2);
    } else {
      g->addWidget(clave, fila, 1, 1, 2);
    }
    ++fila;
  };
  cmbOptica = combo("cmbOptica");
  cmbGrupo = combo("cmbGrupo");
  cmbCategoria = combo("cmbCategoria");
  cmbClientes = combo("cmbClientes");
  txtIdProveedor = CajaClave(Cuerpo(), "txtIdProveedor");
  txtProveedor = CajaNombre(Cuerpo(), "txtProveedor");
  txtIdMarca = CajaClave(Cuerpo(), "txtIdMarca");
  txtMarca = CajaNombre(Cuerpo(), "txtMarca");
  txtIdProducto = CajaClave(Cuerpo(), "txtIdProducto");
  txtProducto = CajaNombre(Cuerpo(), "txtProducto");
  poner(_("Óptica"), cmbOptica);
  poner(_("Productos"), cmbGrupo);
  poner(_("Categoría"), cmbCategoria);
  poner(_("Clientes"), cmbClientes);
  poner(_("Proveedor"), txtIdProveedor, txtProveedor);
  poner(_("Marca"), txtIdMarca, txtMarca);
  poner(_("Producto"), txtIdProducto, txtProducto);
  g->setColumnStretch(2, 1);
  for (QLineEdit* e : {txtIdProveedor, txtProveedor, txtIdMarca, txtMarca, txtIdProducto, txtProducto})
    e->installEventFilter(this);
  // editingFinished comes both on Enter and on leaving the box, so ClaveEscrita may run twice for
  // one key; the second time the key equals the current choice and nothing happens.
  connect(txtIdProveedor, &QLineEdit::editingFinished, this, [this] { ClaveEscrita(TClave::Proveedor); });
  connect(txtIdMarca, &QLineEdit::editingFinished, this, [this] { ClaveEscrita(TClave::Marca); });
  connect(txtIdProducto, &QLineEdit::editingFinished, this, [this] { ClaveEscrita(TClave::Producto); });

  // The rules have no table yet: their grid, buttons and tabs are shown, disabled.
  pgcReglas = new QTabWidget(Cuerpo());
  pgcReglas->setObjectName(S("pgcReglas"));
  auto* recargos = new QWidget(pgcReglas);
  recargos->setObjectName(S("tabRecargos"));
  auto* lr = new QVBoxLayout(recargos);
  auto* barra = new QHBoxLayout();
  auto boton = [&](const char* nombre, const QString& texto, const QString& pista) {
    auto* b = new QToolButton(recargos);
    b->setObjectName(S(nombre));
    b->setText(texto);
    b->setToolTip(pista);
    b->setEnabled(false);
    barra->addWidget(b);
    return b;
  };
  btnNuevoRecargo = boton("btnNuevoRecargo", _("Nuevo"), _("Añadir nuevo Recargo"));
  btnEditarRecargo = boton("btnEditarRecargo", _("Editar"), _("Editar Recargo Seleccionado"));
  btnEliminarRecargo = boton("btnEliminarRecargo", _("Eliminar"), _("Eliminar Recargo Seleccionado"));
  barra->addStretch();
  connect(btnNuevoRecargo, &QToolButton::clicked, this, [this] { btnNuevoRecargoClick(); });
  lr->addLayout(barra);
  gridRecargos = new TGridDatos(recargos);
  gridRecargos->setObjectName(S("gridRecargos"));
  gridRecargos->setEnabled(false);
  lr->addWidget(gridRecargos, 1);
  pgcReglas->addTab(recargos, _("Recargos"));
  const std::pair<const char*, const char*> otras[] = {{"tabDtoCompra", "Dto. Compra"},
                                                       {"tabPVPFijo", "PVP Fijo"},
                                                       {"tabDtosVenta", "Dtos. Venta"},
                                                       {"tabMargenComercial", "Margen Comercial"}};
  for (auto [nombre, texto] : otras) {
    auto* p = new QWidget(pgcReglas);
    p->setObjectName(S(nombre));
    // The page has to be added first: addTab returns the index that setTabEnabled needs.
    pgcReglas->setTabEnabled(pgcReglas->addTab(p, _(texto)), false);
  }
  raiz->addWidget(pgcReglas, 1);
}

void TfrmRecargos_Gestion::FormCreate() {
  TfrmFicha::FormCreate();
  // Restores the previous value instead of writing false, so the nested guard inside
  // LlenarCategorias leaves this one in force.
  QScopedValueRollback<bool> guarda(llenando_, true);
  // The "all" entry carries 0 and goes first, because ElegirDato falls back to index 0 when it
  // cannot find a key.
  cmbOptica->addItem(_("(Todas)"), QVariant(qint64(0)));
  if (TClientDataSet* e = dmData ? dmData->cdsEmpresas_Activas : nullptr; e && e->Active()) {
    const int iId = e->FieldByName(S("ID"))->Index();
    const int iN = e->FieldByName(S("EMP_NOMBRE_COMERCIAL"))->Index();
    for (int r = 0; r < e->RecordCount(); ++r)
      cmbOptica->addItem(e->ValueAt(r, iN).toString(), QVariant(Entero(e->ValueAt(r, iId))));
  }
  {
    TClientDataSet grupos;
    CopiarLista(&grupos, "cdsProductosGrupos");
    if (grupos.Active()) {
      const int iId = grupos.FieldByName(S("ID"))->Index();
      const int iN = grupos.FieldByName(S("PRG_GRUPO"))->Index();
      // The hidden flag is optional here: a group list without that column is offered whole.
      TField* oculto = grupos.FindField(S("PRG_OCULTO"));
      for (int r = 0; r < grupos.RecordCount(); ++r)
        if (!oculto || Entero(grupos.ValueAt(r, oculto->Index())) == 0)  // the vouchers' group is hidden
          cmbGrupo->addItem(grupos.ValueAt(r, iN).toString(), QVariant(Entero(grupos.ValueAt(r, iId))));
    }
  }
  // This drop-down has no "all" entry, so a group is chosen from the start. It must be set before
  // LlenarCategorias, which offers only the categories of the group in seleccion_.
  ElegirDato(cmbGrupo, 1);
  seleccion_.CambiarGrupo(1);
  LlenarCategorias();
  cmbClientes->addItem(_("(Todos)"), QVariant(qint64(0)));
  {
    // Customer types come from a query of their own, read once here, so the drop-down does not
    // follow later changes while the form is open.
    TClientDataSet* tipos = NuevoDataSetFicha("cdsTiposClientes", S("select TCL_ID, TCL_TIPO from AX_TIPO_CLIENTES order by TCL_TIPO"));
    tipos->Open();
    const int iId = tipos->FieldByName(S("TCL_ID"))->Index();
    const int iN = tipos->FieldByName(S("TCL_TIPO"))->Index();
    for (int r = 0; r < tipos->RecordCount(); ++r)
      cmbClientes->addItem(tipos->ValueAt(r, iN).toString(), QVariant(Entero(tipos->ValueAt(r, iId))));
    tipos->Close();
  }
  // Opened once, for the searches and for checking typed keys. If the source list is closed these
  // stay closed too, and then no typed supplier or brand key is found.
  CopiarLista(cdsProveedores, "cdsProveedores");
  CopiarLista(cdsMarcas, "cdsMarcas");
  MostrarProveedor();
  MostrarMarca();
  MostrarProducto(QString());

  // Only a new group affects another control, so it has a method of its own; the other three just
  // store the key.
  connect(cmbOptica, &QComboBox::currentIndexChanged, this, [this] {
    if (!llenando_) seleccion_.optica = Entero(cmbOptica->currentData());
  });
  connect(cmbGrupo, &QComboBox::currentIndexChanged, this, [this] {
    if (!llenando_) GrupoCambiado();
  });
  connect(cmbCategoria, &QComboBox::currentIndexChanged, this, [this] {
    if (!llenando_) seleccion_.categoria = Entero(cmbCategoria->currentData());
  });
  connect(cmbClientes, &QComboBox::currentIndexChanged, this, [this] {
    if (!llenando_) seleccion_.tipoCliente = Entero(cmbClientes->currentData());
  });
}

void TfrmRecargos_Gestion::ElegirDato(QComboBox* c, qint64 id) {
  // The key is wrapped as a qint64, the type every addItem here stores, so that findData compares
  // like with like.
  const int i = c->findData(QVariant(id));
  c->setCurrentIndex(i >= 0 ? i : 0);
}

void TfrmRecargos_Gestion::LlenarCategorias() {
  // clear() and the first addItem both move the current index. Without the guard the handler would
  // set seleccion_.categoria to 0 before ElegirDato could restore it.
  QScopedValueRollback<bool> guarda(llenando_, true);
  cmbCategoria->clear();
  cmbCategoria->addItem(_("(Todas)"), QVariant(qint64(0)));
  TClientDataSet categorias;
  CopiarLista(&categorias, "cdsProductosSubgrupos");
  if (categorias.Active()) {
    const int iId = categorias.FieldByName(S("ID"))->Index();
    const int iN = categorias.FieldByName(S("PRS_SUBGRUPO"))->Index();
    const int iG = categorias.FieldByName(S("PRS_PRG_ID"))->Index();
    const int iO = categorias.FieldByName(S("PRS_OCULTO"))->Index();
    for (int r = 0; r < categorias.RecordCount(); ++r)
      if (seleccion_.CategoriaOfrecida(Entero(categorias.ValueAt(r, iG)), Entero(categorias.ValueAt(r, iO)) != 0))
        cmbCategoria->addItem(categorias.ValueAt(r, iN).toString(), QVariant(Entero(categorias.ValueAt(r, iId))));
  }
  ElegirDato(cmbCategoria, seleccion_.categoria);
  // Read back because the category may not be on offer. If category 12 is hidden, the drop-down
  // falls to "(Todas)" and the selection becomes 0 as well, so the brand filter agrees with what
  // is shown.
  seleccion_.categoria = Entero(cmbCategoria->currentData());
}

void TfrmRecargos_Gestion::GrupoCambiado() {
  seleccion_.CambiarGrupo(int(Entero(cmbGrupo->currentData())));
  LlenarCategorias();
}

bool TfrmRecargos_Gestion::eventFilter(QObject* o, QEvent* e) {
  auto* caja = qobject_cast<QLineEdit*>(o);
  if (caja && caja->isEnabled()) {
    // Relies on the constructor watching just these six boxes: any other line edit arriving here
    // would be taken for the product's.
    const TClave c = caja == txtIdProveedor || caja == txtProveedor ? TClave::Proveedor
                     : caja == txtIdMarca || caja == txtMarca       ? TClave::Marca
                                                                    : TClave::Producto;
    const bool esClave = caja == txtIdProveedor || caja == txtIdMarca || caja == txtIdProducto;
    if (e->type() == QEvent::MouseButtonDblClick) {
      Buscar(c);
      // Taken here, so the box does not go on to select the word under the mouse.
      return true;
    }
    if (esClave && e->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(e)->key();
      // Returning true below keeps this Enter from the box, so editingFinished does not follow it.
      // ClaveEscrita is therefore called by hand: otherwise a cancelled search would leave the old
      // key chosen behind an empty box. Enter on a filled key passes on and is not a search.
      if ((k == Qt::Key_Return || k == Qt::Key_Enter) && caja->text().trimmed().isEmpty()) {
        ClaveEscrita(c);  // an emptied key is taken first
        Buscar(c);
        return true;
      }
    }
  }
  return TfrmFicha::eventFilter(o, e);
}

void TfrmRecargos_Gestion::Buscar(TClave c) {
  // The searches are started from an event handler, and an exception must not escape into Qt's
  // event loop.
  try {
    switch (c) {
      case TClave::Proveedor: BuscarProveedor(); break;
      case TClave::Marca: BuscarMarca(); break;
      case TClave::Producto: BuscarProducto(); break;
    }
  } catch (const std::exception& ex) {
    MostrarExcepcion(ex);
  }
}

void TfrmRecargos_Gestion::FiltrarProveedores() {
  if (!cdsProveedores->Active()) return;
  // The filter keeps its own copy of the selection as it is now. Later changes do not reach it, so
  // each search and each typed key calls this method again first. With group 2 the column is
  // PRV_CRIS and a supplier needs a value above 0 there.
  const TSeleccionRecargos s = seleccion_;
  const QString columna = TSeleccionRecargos::ColumnaSuministro(s.grupo);
  cdsProveedores->OnFilterRecord = [s, columna](TClientDataSet& ds) {
    TField* o = ds.FindField(S("PRV_OCULTO"));
    TField* sum = columna.isEmpty() ? nullptr : ds.FindField(columna);
    return s.ProveedorOfrecido(o && o->AsInteger() != 0, sum ? sum->AsInteger() : 0);
  };
  // Switched off first, so that switching on is a real change even when the last search left the
  // filter active.
  cdsProveedores->SetFiltered(false);
  cdsProveedores->SetFiltered(true);
}

void TfrmRecargos_Gestion::FiltrarMarcas() {
  if (!cdsMarcas->Active()) return;
  const TSeleccionRecargos s = seleccion_;
  cdsMarcas->OnFilterRecord = [s](TClientDataSet& ds) {
    TField* o = ds.FindField(S("MAR_OCULTO"));
    auto clave = [&ds](const char* campo) {
      TField* f = ds.FindField(S(campo));
      // A missing or null key counts as 0. For the category MarcaOfrecida accepts that as a brand
      // of no particular category; for the supplier it never matches, since a supplier must be
      // chosen.
      return f && !f->IsNull() ? f->AsLargeInt() : qint64(0);
    };
    return s.MarcaOfrecida(o && o->AsInteger() != 0, clave("MAR_PRV_ID"), clave("MAR_PRG_ID"), clave("MAR_PRS_ID"));
  };
  cdsMarcas->SetFiltered(false);
  cdsMarcas->SetFiltered(true);
}

void TfrmRecargos_Gestion::BuscarProveedor() {
  FiltrarProveedores();
  QVariant elegido;
  buscarProveedor->BuscarModal(elegido);
  // Still null when nothing was picked: the previous supplier stays.
  if (elegido.isNull()) return;
  seleccion_.proveedor = elegido.toLongLong();
  MostrarProveedor();
}

void TfrmRecargos_Gestion::BuscarMarca() {
  // Without a supplier MarcaOfrecida rejects every row, so the user gets the reason instead of an
  // empty list.
  if (const auto motivo = seleccion_.MotivoSinMarcas()) {
    MostrarAviso(*motivo);
    return;
  }
  FiltrarMarcas();
  QVariant elegido;
  buscarMarca->BuscarModal(elegido);
  if (elegido.isNull()) return;
  seleccion_.marca = elegido.toLongLong();
  MostrarMarca();
}

TfrmProductos_Gestion* TfrmRecargos_Gestion::BuscarProducto() {
  // Whatever another window left pending must not reach this list.
  ResetearPresetsProducto();
  // Set before the list is created, since it takes them while opening. A key of 0 equals the reset
  // value and adds no restriction.
  PredefinirGrup(seleccion_.grupo);
  PredefinirSubgrup(seleccion_.categoria);
  PredefinirProveidor(seleccion_.proveedor);
  PredefinirMarca(seleccion_.marca);
  // The list may still call back after this form is gone; the guarded pointer is then null and the
  // choice is dropped.
  QPointer<TfrmRecargos_Gestion> yo(this);
  try {
    return TfrmGestion::CreateSeleccionTexto<TfrmProductos_Gestion>(this, [yo](qint64 id, const QString& nombre) {
      if (yo) yo->ProductoElegido(id, nombre);
    });
  } catch (...) {
    // A list refused before taking them would hand them to the next one.
    ResetearPresetsProducto();
    throw;
  }
}

void TfrmRecargos_Gestion::ProductoElegido(qint64 id, const QString& nombre) {
  // Reached from the picker and from a typed key, both of which supply only the id and the name;
  // the four related keys are read here.
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName()));
  q.prepare(S("select PRD_PRG_ID, PRD_PRS_ID, PRD_PRV_ID, PRD_MAR_ID from PR_PRODUCTOS where ID = ?"));
  q.addBindValue(id);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  if (!q.next()) {
    MostrarAviso(_("No existe ningún Producto con el código %1").arg(id));
    return;
  }
  const int grupo = int(Entero(q.value(0)));
  // Tested before seleccion_ is touched. ElegirDato would show the first group for an unknown one,
  // and the drop-down and the selection would then disagree.
  if (cmbGrupo->findData(QVariant(qint64(grupo))) < 0) {
    // A voucher, say: its group is none of those a rule can select.
    MostrarProducto(nombreProducto_);
    MostrarAviso(_("El Producto %1 no es de ninguno de los tipos de producto de la lista").arg(id));
    return;
  }
  seleccion_.ElegirProducto(id, grupo, Entero(q.value(1)), Entero(q.value(2)), Entero(q.value(3)));
  {
    // Without the guard a change of group would run GrupoCambiado, whose CambiarGrupo clears the
    // category. A product of group 2 and category 12 would end up with category 0.
    QScopedValueRollback<bool> guarda(llenando_, true);
    ElegirDato(cmbGrupo, seleccion_.grupo);
  }
  LlenarCategorias();
  MostrarProveedor();
  MostrarMarca();
  MostrarProducto(nombre);
}

void TfrmRecargos_Gestion::ClaveEscrita(TClave c) {
  QLineEdit* caja = c == TClave::Proveedor ? txtIdProveedor : c == TClave::Marca ? txtIdMarca : txtIdProducto;
  // A reference into seleccion_, so the assignment of 0 below clears the matching choice itself.
  qint64& actual = c == TClave::Proveedor ? seleccion_.proveedor : c == TClave::Marca ? seleccion_.marca : seleccion_.producto;
  const QString texto = caja->text().trimmed();
  const qint64 id = texto.toLongLong();
  auto mostrar = [&] {
    if (c == TClave::Proveedor) MostrarProveedor();
    else if (c == TClave::Marca) MostrarMarca();
    else MostrarProducto(nombreProducto_);
  };
  // A typed 0 counts as an emptied box: both mean every one, and the box is rewritten as empty.
  if (texto.isEmpty() || id == 0) {
    actual = 0;
    if (c == TClave::Producto) nombreProducto_.clear();
    mostrar();
    return;
  }
  if (id == actual) return;
  // The last choice goes back before the warning, so the box never holds what was refused.
  mostrar();
  try {
    if (c == TClave::Proveedor) {
      FiltrarProveedores();
      // Searches the filtered copy, so a supplier that exists but is hidden or does not serve the
      // chosen group is refused like an unknown key.
      if (Nombre(cdsProveedores, id, S("PRV_NOMBRE_COMERCIAL"))) {
        seleccion_.proveedor = id;
        MostrarProveedor();
      } else {
        MostrarAviso(_("No hay ningún Proveedor con el código %1 para este tipo de producto").arg(id));
      }
    } else if (c == TClave::Marca) {
      if (const auto motivo = seleccion_.MotivoSinMarcas()) {
        MostrarAviso(*motivo);
        return;
      }
      FiltrarMarcas();
      if (Nombre(cdsMarcas, id, S("MAR_MARCA"))) {
        seleccion_.marca = id;
        MostrarMarca();
      } else {
        MostrarAviso(_("No hay ninguna Marca con el código %1 para este Proveedor").arg(id));
      }
    } else {
      // A typed product is looked up by key alone, whatever group or supplier is chosen;
      // ProductoElegido then moves the whole selection to that product.
      QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName()));
      q.prepare(S("select PRD_NOMBRE from PR_PRODUCTOS where ID = ?"));
      q.addBindValue(id);
      if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
      if (q.next()) ProductoElegido(id, q.value(0).toString());
      else MostrarAviso(_("No existe ningún Producto con el código %1").arg(id));
    }
  } catch (const std::exception& ex) {
    MostrarExcepcion(ex);
  }
}

void TfrmRecargos_Gestion::MostrarProveedor() {
  const qint64 id = seleccion_.proveedor;
  // setText does not emit editingFinished, so rewriting the box does not lead back into
  // ClaveEscrita.
  txtIdProveedor->setText(id ? QString::number(id) : QString());
  txtProveedor->setText(id ? NombreEnLista("cdsProveedores", id, "PRV_NOMBRE_COMERCIAL") : _("(Todos)"));
}

void TfrmRecargos_Gestion::MostrarMarca() {
  const qint64 id = seleccion_.marca;
  txtIdMarca->setText(id ? QString::number(id) : QString());
  txtMarca->setText(id ? NombreEnLista("cdsMarcas", id, "MAR_MARCA") : _("(Todas)"));
}

void TfrmRecargos_Gestion::MostrarProducto(const QString& nombre) {
  const qint64 id = seleccion_.producto;
  // The name is kept because no product list is loaded to look it up in; ClaveEscrita uses it to
  // restore the box. It passes nombreProducto_ itself as nombre, which works because nombre is not
  // read after this line when the key is 0.
  nombreProducto_ = id ? nombre : QString();
  txtIdProducto->setText(id ? QString::number(id) : QString());
  txtProducto->setText(id ? nombre : _("(Todos)"));
}

void TfrmRecargos_Gestion::btnNuevoRecargoClick() {
  // The method is public and can be called without a click, so it respects the button's state
  // itself.
  if (!btnNuevoRecargo->isEnabled()) return;
  TfrmRecargo* r = TfrmFicha::Create<TfrmRecargo>(this);
  r->MostrarSeleccion(*this);
}
