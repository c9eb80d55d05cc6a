/*
 * Runs the editor of one purchase order line: the base class holds the shared behaviour and each
 * subclass fixes a product group. Abrir picks the subclass, the constructor builds the controls,
 * and FormCreate prepares the key, supplier, rules, lists and change handlers. From then on column
 * changes go through CampoCambiado to the rules in reglas_, and Validar composes the name before a
 * save. Proveedor and Grupo decide which brands are offered, so FiltrarListas has to run again
 * after Proveedor changes. Duplicando, CambiosDuplicado and copiando_ tell an untouched copy from
 * a line the user has edited.
 */
#include "purchasing/Compras_P_Producto.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Niveles.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "purchasing/Compras_Linea_Controles.h"

namespace {
QString S(const char* s) { return QString::fromLatin1(s); }
// CampoCambiado cuts column names by this length, so the prefix and the names tested there belong
// together.
const QString kPrefijo = QStringLiteral("PLI_");
}  // namespace

// Carries the supplier past the constructors, which take only an owner. CreateNueva sets it and
// puts the previous value back on leaving, even by an exception, so outside a creation it reads 0.
qint64& ComprasLinea::ProveedorNuevo() {
  static qint64 proveedor = 0;
  return proveedor;
}

TfrmCompras_P_Producto::TfrmCompras_P_Producto(QWidget* owner, int grupo, const QString& titulo)
    : TfrmFichaDetalle(owner), Grupo(grupo) {
  setObjectName(S("frmCompras_P_Producto"));
  setWindowTitle(titulo);
  // Fuente points at a member of this same object, so it stays valid as long as the editor does.
  fuenteData_ = TFuenteDmData(dmData);
  Fuente = &fuenteData_;
  spGeneraID.StoredProcName = S("CO_PED_LINEAS_AutoInc");

  cdsMarcas = new TClientDataSet(this);
  cdsMarcas->setObjectName(S("cdsMarcas"));
  cdsCategorias = new TClientDataSet(this);
  cdsCategorias->setObjectName(S("cdsCategorias"));
  buscarMarca = new TWzBuscarFitxa(this);
  buscarMarca->setObjectName(S("buscarMarca"));
  buscarMarca->Titol = _("Buscar Marca");
  buscarMarca->Dades = cdsMarcas;

  auto* raiz = new QVBoxLayout(Cuerpo());
  TControlesLineaCompra c = CrearControlesLineaCompra(Cuerpo(), raiz, dsDatos, cdsDatos, kPrefijo, grupo, this);
  // Fills the inherited control members; the formatting below reads txtPvc and the others, so it
  // has to come after this.
  c.Asignar(*this);
  txtDto1 = c.AnadirPrecio(_("Dtos."), "txtDto1", "DTO1", &lblDtos);
  txtDto2 = c.AnadirPrecio(QString(), "txtDto2", "DTO2");
  txtDto3 = c.AnadirPrecio(QString(), "txtDto3", "DTO3");
  txtUnidades = c.AnadirPrecio(_("Cantidad"), "txtUnidades", "UNIDADES");
  FormatoDosDecimales({txtPvc, txtPvp, txtIva, txtDtoCompra, txtRecEq, txtDto1, txtDto2, txtDto3});

  CrearBotonesLineaCompra(Cuerpo(), raiz, _("Guardar y entrar nuevo Producto"), &btnGuardar_y_Seguir, &btnDuplicar);
  connect(btnGuardar_y_Seguir, &QPushButton::clicked, this, [this] { btnGuardar_y_SeguirClick(); });
  connect(btnDuplicar, &QPushButton::clicked, this, [this] { btnDuplicarClick(); });
  // Deleting is not offered here: the button is hidden and btnBorrarClick is overridden to do
  // nothing.
  btnBorrar->hide();
}

// Adds the prefix, so "MAR_ID" reads PLI_MAR_ID. Callers use the result without a null check; the
// suffix must name an existing column.
TField* TfrmCompras_P_Producto::Campo(const char* sufijo) const { return cdsDatos->FieldByName(kPrefijo + S(sufijo)); }

TfrmCompras_P_Producto* TfrmCompras_P_Producto::Abrir(QWidget* owner, int grupo, TClientDataSet* maestro,
                                                      TClientDataSet* lineas, bool nueva, qint64 proveedor) {
  // The pointer argument only carries the type T into the lambda; it is null and is not
  // dereferenced.
  auto crear = [&]<class T>(T*) -> TfrmCompras_P_Producto* {
    return nueva ? static_cast<TfrmCompras_P_Producto*>(CreateNueva<T>(owner, maestro, lineas, proveedor))
                 : CreateEditar<T>(owner, maestro, lineas);
  };
  switch (grupo) {
    case GrupoProducto::Monturas: return crear(static_cast<TfrmCompras_P_Monturas*>(nullptr));
    case GrupoProducto::Lentes: return crear(static_cast<TfrmCompras_P_Lentes*>(nullptr));
    case GrupoProducto::Lentillas: return crear(static_cast<TfrmCompras_P_Lentillas*>(nullptr));
    case GrupoProducto::Audifonos: return crear(static_cast<TfrmCompras_P_Audifonos*>(nullptr));
    case GrupoProducto::Otros: return crear(static_cast<TfrmCompras_P_Otros*>(nullptr));
    default: return nullptr;
  }
}

TfrmCompras_P_Producto* TfrmCompras_P_Producto::NuevaLinea(QWidget* pedido, int grupo, TClientDataSet* maestro,
                                                           TClientDataSet* lineas, qint64 proveedor) {
  return Abrir(pedido, grupo, maestro, lineas, true, proveedor);
}

TfrmCompras_P_Producto* TfrmCompras_P_Producto::EditarLinea(QWidget* pedido, TClientDataSet* lineas, TClientDataSet* maestro) {
  if (!lineas || !lineas->Active() || lineas->IsEmpty()) return nullptr;
  // A change still pending in the order's grid is posted first, so the editor starts from the line
  // as typed.
  if (lineas->Editing()) lineas->Post();
  const QVariant id = lineas->FieldByName(S("PLI_ID"))->Value();
  const int grupo = lineas->FieldByName(S("PLI_PRG_ID"))->AsInteger();
  TfrmCompras_P_Producto* e = Abrir(pedido, grupo, maestro, lineas, false, 0);
  if (!e) return nullptr;
  // The editor has its own cursor, so it is moved to the line by key. FormCreate has already run
  // with the order's supplier; the line's own supplier replaces it, and the refresh then filters
  // the brands again.
  e->cdsDatos->Locate(S("PLI_ID"), id);
  e->Proveedor = e->Campo("PRV_ID")->IsNull() ? 0 : e->Campo("PRV_ID")->AsLargeInt();
  e->RefrescarRelacionats();
  return e;
}

void TfrmCompras_P_Producto::FormCreate() {
  TfrmFichaDetalle::FormCreate();
  // The order's lines carry the sale's key beside their own: the line's key is PLI_ID.
  if (TField* venta = cdsDatos->FindField(S("VTA_ID"))) venta->SetIsKey(false);
  CampoClave = kPrefijo + S("ID");
  Campo("ID")->SetIsKey(true);
  // Readable only during the creation: CreateNueva restores the old value as soon as it returns.
  Proveedor = ComprasLinea::ProveedorNuevo();
  // Opened without a supplier: the order's.
  if (Proveedor == 0 && DatosMaestro)
    if (TField* prv = DatosMaestro->FindField(S("PED_PRV_ID")); prv && !prv->IsNull()) Proveedor = prv->AsLargeInt();
  const int margen = dmData ? dmData->Config().CFG_MARGEN_POR_DEFECTO() : 0;
  // Created before the handlers are attached; CampoCambiado and cdsDatosAfterInsert both do
  // without the rules while this is null.
  reglas_ = std::make_unique<TReglasLineaCompra>(kPrefijo, *Fuente, margen);

  // The lists are cloned so that the filters set here stay on the editor's own cursors and leave
  // the data module's shared lists alone. A lookup that is not open leaves its clone closed, and
  // the later steps test Active for that.
  auto clonar = [](TClientDataSet* ds, const char* lookup) {
    TClientDataSet* origen = dmData ? dmData->Lookup(S(lookup)) : nullptr;
    if (origen && origen->Active() && !ds->Active()) ds->CloneCursor(origen, true);
  };
  clonar(cdsMarcas, "cdsMarcas");
  clonar(cdsCategorias, "cdsProductosSubgrupos");
  FiltrarListas();
  if (cdsCategorias->Active()) cmbCategoria->SetLista(cdsCategorias, S("ID"), S("PRS_SUBGRUPO"));

  // The name is the editor's to compose, whatever the order's grid allows.
  for (const char* c : {"NOMBRE", "NOMBRE_GENERICO"}) Campo(c)->SetReadOnly(false);
  // One handler per column: a change after "Duplicar" is noted, then the column's own rule.
  for (int i = 0; i < cdsDatos->FieldCount(); ++i) {
    TField* f = cdsDatos->Fields(i);
    if (f->IsCalculated()) continue;
    f->OnChange = [this](TField& campo) { CampoCambiado(campo); };
  }

  // The sale price and the quantity are not in this list, so the access level for cost prices does
  // not affect them.
  MostrarCostes({txtPvc, txtDtoCompra, txtIva, txtRecEq, txtMargen, txtDto1, txtDto2, txtDto3},
                NivelConfig("CFG_PRECIOS_COSTE_NIV_ID_ACCES"));
}

// Runs on every change of a non-calculated column, including those made by code. While copiando_
// holds it does nothing, because a duplicate must keep the copied prices instead of having them
// worked out again.
void TfrmCompras_P_Producto::CampoCambiado(TField& f) {
  if (!reglas_ || !cdsDatos->Editing()) return;
  if (Duplicando && !copiando_) CambiosDuplicado = true;
  if (copiando_) return;
  // Cut by length: "PLI_MAR_ID" gives "MAR_ID".
  const QString n = f.FieldName().toUpper().mid(kPrefijo.size());
  try {
    // True means the shared rules dealt with the column; the brand is handled here because it also
    // changes what the window shows.
    if (CambioComunLinea(*reglas_, *cdsDatos, n, Pagina, kPrefijo)) return;
    if (n == QLatin1String("MAR_ID")) {
      reglas_->CambioMarca(*cdsDatos, {});
      RefrescarRelacionats();
    }
  } catch (const std::exception& e) {
    MostrarAviso(QString::fromUtf8(e.what()));
  }
}

void TfrmCompras_P_Producto::FiltrarListas() {
  // Copied so that the filter holds plain values; a later change of Proveedor has no effect until
  // this method runs again.
  const qint64 proveedor = Proveedor;
  const int grupo = Grupo;
  if (cdsMarcas->Active()) {
    // Typed values, never text joined into a filter.
    cdsMarcas->OnFilterRecord = [proveedor, grupo](TClientDataSet& ds) {
      TField* o = ds.FindField(S("MAR_OCULTO"));
      // A list without the MAR_OCULTO column counts all its brands as visible.
      return (!o || o->AsInteger() == 0) && ds.FieldByName(S("MAR_PRG_ID"))->AsInteger() == grupo &&
             ds.FieldByName(S("MAR_PRV_ID"))->AsLargeInt() == proveedor;
    };
    // Switched off and on so that the rows are tested again with the new function.
    cdsMarcas->SetFiltered(false);
    cdsMarcas->SetFiltered(true);
  }
  if (cdsCategorias->Active()) FiltrarCategoriasGrupo(*cdsCategorias, grupo);
}

void TfrmCompras_P_Producto::cdsDatosAfterInsert() {
  // Cleared before the writes below, which fire CampoCambiado and would otherwise count as edits
  // of a duplicate.
  Duplicando = false;
  // The order's own start of a line: key, shop, order.
  if (DatosMaestro) Campo("PED_ID")->SetValue(DatosMaestro->FieldByName(S("PED_ID"))->Value());
  Campo("EMP_ID")->SetValue(IdOptica);
  TfrmFichaDetalle::cdsDatosAfterInsert();
  // Multiplying leaves room for the location, so two locations do not produce the same key as long
  // as IdUbicacion is below MaxUbicaciones. With 100 and location 3, a generated 57 would give
  // 5703. A key already set by the base class is kept.
  if (Campo("ID")->IsNull()) Campo("ID")->SetValue(spGeneraID.Ejecutar(DatosDetalle->ConnectionName()) * MaxUbicaciones + IdUbicacion);
  if (reglas_) reglas_->IniciarLinea(*cdsDatos, Grupo, Proveedor);
  RefrescarRelacionats();
}

void TfrmCompras_P_Producto::cdsDatosAfterPost() {
  TfrmFichaDetalle::cdsDatosAfterPost();
  // Once stored, a duplicate is a line like any other.
  Duplicando = false;
  CambiosDuplicado = false;
}

void TfrmCompras_P_Producto::RefrescarRelacionats() {
  TfrmFichaDetalle::RefrescarRelacionats();
  if (!cdsDatos->Active() || !Fuente) return;
  FiltrarListas();
  // The name comes from Fuente and not from the filtered cdsMarcas, so a line whose brand is now
  // hidden can still show it. No match empties the box.
  const std::optional<QVariant> marca = Fuente->Buscar(S("cdsMarcas"), Campo("MAR_ID")->Value(), S("MAR_MARCA"));
  txtMarca->setText(marca ? marca->toString() : QString());
  MostrarLados(Pagina, *cdsDatos, kPrefijo);
  MostrarColorLente(Pagina, *cdsDatos, kPrefijo);
}

bool TfrmCompras_P_Producto::Validar() {
  if (!TfrmFichaDetalle::Validar()) return false;
  if (!cdsDatos->Editing()) return true;
  if (!ValidarLineaCompra(Campo("MODELO"), txtModelo, Duplicando, CambiosDuplicado)) return false;
  // Last, so that the name is composed from values that passed the checks, and while the dataset
  // still accepts writes.
  reglas_->Renombrar(*cdsDatos, Grupo);
  return true;
}

void TfrmCompras_P_Producto::btnNouClick() {
  // The base method is named explicitly; a plain btnNouClick() would call this override again
  // without end.
  NuevaConMarca(*cdsDatos, *cdsDatos, kPrefijo + S("MAR_ID"), [this] { TfrmFichaDetalle::btnNouClick(); });
}

void TfrmCompras_P_Producto::btnGuardar_y_SeguirClick() {
  // A failed save stops here and leaves the typed line in place.
  if (!Guardar(false)) return;
  btnNouClick();
  if (cdsDatos->State() == TDataSetState::dsInsert) txtModelo->setFocus();
}

// Saves the line, reads its values, appends a row and writes them into it. The values are read
// before Append, which moves the cursor off the source line.
void TfrmCompras_P_Producto::btnDuplicarClick() {
  if (!Guardar(false) || !cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  const QVariantMap copia = reglas_->LeerDuplicado(*cdsDatos);
  try {
    cdsDatos->Append();
    {
      // Silences CampoCambiado during the copy, and is undone on leaving the block even when a
      // write throws.
      QScopedValueRollback<bool> guarda(copiando_, true);
      // The line's own key, order and shop came with the insert.
      QVariantMap valores = copia;
      for (const char* c : {"PLI_PED_ID", "PLI_EMP_ID"}) valores.remove(S(c));
      TReglasLineaCompra::EscribirDuplicado(*cdsDatos, valores);
    }
  } catch (const std::exception& e) {
    // A half-copied row is dropped, not left open in the order.
    if (cdsDatos->State() == TDataSetState::dsInsert) cdsDatos->Cancel();
    MostrarExcepcion(e);
    return;
  }
  RefrescarRelacionats();
  // Set after Append, because cdsDatosAfterInsert clears it. From here the first edit raises
  // CambiosDuplicado, and Validar hands both flags to the line's check.
  Duplicando = true;
  CambiosDuplicado = false;
  txtModelo->setFocus();
}

bool TfrmCompras_P_Producto::eventFilter(QObject* o, QEvent* e) {
  // A code typed goes in first; Enter opens the search only when it names no brand.
  if (FiltroMarcaLinea(o, e, txtIdMarca, txtMarca, true, [this] { BuscarMarca(); })) return true;
  return TfrmFichaDetalle::eventFilter(o, e);
}

void TfrmCompras_P_Producto::BuscarMarca() {
  // The callback filters the brands again for the current supplier and group when the search asks
  // for it.
  ElegirMarcaLinea(this, buscarMarca, *cdsDatos, kPrefijo + S("MAR_ID"), cmbCategoria, [this] { FiltrarListas(); });
}

// --- the groups ------------------------------------------------------------------------------------

TfrmCompras_P_Monturas::TfrmCompras_P_Monturas(QWidget* owner)
    : TfrmCompras_P_Producto(owner, GrupoProducto::Monturas, _("Pedidos - Monturas")) {}
// These classes add no behaviour; they give CreateNueva and CreateEditar a type to build. The
// group passed here must match the case in Abrir that builds the class, since Grupo drives the
// page, the filters and the name.
TfrmCompras_P_Lentes::TfrmCompras_P_Lentes(QWidget* owner)
    : TfrmCompras_P_Producto(owner, GrupoProducto::Lentes, _("Pedidos - Lentes Oftálmicas")) {}
TfrmCompras_P_Lentillas::TfrmCompras_P_Lentillas(QWidget* owner)
    : TfrmCompras_P_Producto(owner, GrupoProducto::Lentillas, _("Pedidos - Lentes de Contacto")) {}
TfrmCompras_P_Audifonos::TfrmCompras_P_Audifonos(QWidget* owner)
    : TfrmCompras_P_Producto(owner, GrupoProducto::Audifonos, _("Pedidos - Audífonos")) {}
TfrmCompras_P_Otros::TfrmCompras_P_Otros(QWidget* owner)
    : TfrmCompras_P_Producto(owner, GrupoProducto::Otros, _("Pedidos - Otros Productos")) {}
