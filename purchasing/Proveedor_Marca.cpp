/*
 * Edits a brand with its prices and alternative suppliers, and adds the optical data and stock
 * range when the brand is of lenses. ConfigurarGrupo sets the product group that filters the
 * category and supplier lists, and RefrescarRelacionats reloads what depends on the current brand.
 * A change of cost, margin or price runs CalculaImports; calculando_ keeps its own writes from
 * starting it again, and cargando_ does the same for the cylinder sign. GrabarDatos saves the
 * brand and then its suppliers in one transaction. Duplicating, or opening the stock or tariff
 * card, saves first.
 */
#include "purchasing/Proveedor_Marca.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "dataset/Transaccion.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Gestion.h"
#include "frame/forms/Grid.h"
#include "purchasing/Compras_Partes.h"
#include "purchasing/core/Proveedor_Marca_Reglas.h"
#include "purchasing/Proveedores.h"
#include "purchasing/Proveedores_Gestion.h"
#include "purchasing/Proveedor_Marca_Stock.h"
#include "purchasing/Tarifas_EditarTarifa.h"

namespace {

QString S(const char* t) { return QString::fromLatin1(t); }

// Both arrays are indexed by the group number less one and must keep the same order: group 2 takes
// "Cristales" here and PRV_CRIS below.
const char* const kGrupos[] = {"Monturas", "Cristales", "Lentillas", "Audífonos", "Otros"};
const char* const kBanderas[] = {"PRV_MONT", "PRV_CRIS", "PRV_LENT", "PRV_AUDI", "PRV_OTRO"};

// Keeps an empty field apart from a zero, which are different inputs for the price and sign rules.
std::optional<Money> Importe(const TField* f) {
  return f->IsNull() ? std::nullopt : std::optional<Money>(f->AsMoney());
}

// Gives no value when the key is null, the row does not exist or its VAT is null; only a failed
// query throws.
std::optional<Money> IvaDe(const QString& conexion, const char* sql, const QVariant& id) {
  if (id.isNull()) return std::nullopt;
  QSqlQuery q(QSqlDatabase::database(conexion));
  q.prepare(S(sql));
  q.addBindValue(id);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  if (!q.next() || q.value(0).isNull()) return std::nullopt;
  return VariantAMoneda(q.value(0));
}

// "+ 1,25", "- 2,00", "0,00" shown; "1,25", "-2", "0,5" while typing.
QString TextoRango(const TField& f, bool editando) {
  if (f.IsNull()) return {};
  const Money v = f.AsMoney();
  const QLocale l;
  if (editando) {
    // The text has two decimals at this point, so the zeros removed are decimals only: 10 becomes
    // "10,00", then "10," and, with the separator dropped, "10". The separator comes from the
    // locale.
    QString t = l.toString(v.ToDouble(), 'f', 2);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(l.decimalPoint())) t.chop(l.decimalPoint().size());
    return t;
  }
  // The sign is written apart from the digits, so the amount is formatted without it.
  const QString abs = l.toString((v < Money() ? -v : v).ToDouble(), 'f', 2);
  if (v > Money()) return S("+ ") + abs;
  if (v < Money()) return S("- ") + abs;
  return abs;
}

}  // namespace

// --- brand card --------------------------------------------------------------------------------

TfrmProveedor_Marca::TfrmProveedor_Marca(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmProveedor_Marca"));
  setWindowTitle(_("Marcas"));
  TituloFicha = _("Marcas");
  cdsDatos->SetCommandText(S("SELECT * FROM PR_MARCAS WHERE ID = :ID"));
  cdsDatos->SetUpdateTableName(S("PR_MARCAS"));
  spGeneraID.StoredProcName = S("PR_MARCAS_AutoInc");

  // The join brings the supplier's name for the grid, while updates go to PR_MAR_PRV_ALTERNATIVO
  // alone, found by MPA_ID.
  cdsAlternativos = NuevoDataSetFicha(
      "cdsAlternativos",
      S("SELECT A.*, P.PRV_NOMBRE_COMERCIAL FROM PR_MAR_PRV_ALTERNATIVO A "
        "LEFT JOIN PR_PROVEEDORES P ON P.ID = A.MPA_PRV_ID WHERE A.MPA_MAR_ID = :MAR ORDER BY A.MPA_ID"));
  cdsAlternativos->SetUpdateTableName(S("PR_MAR_PRV_ALTERNATIVO"));
  cdsAlternativos->SetKeyFields(S("MPA_ID"));

  // These are cursors of the card's own over the shared lists, so the filters set on them do not
  // change what other users of those lists see. A list that is not open leaves its clone closed.
  cdsProveedoresGrupo = new TClientDataSet(this);
  cdsProveedoresGrupo->setObjectName(S("cdsProveedoresGrupo"));
  cdsCategorias = new TClientDataSet(this);
  cdsCategorias->setObjectName(S("cdsCategorias"));
  if (TClientDataSet* p = dmData ? dmData->Lookup(S("cdsProveedores")) : nullptr; p && p->Active())
    cdsProveedoresGrupo->CloneCursor(p);
  if (TClientDataSet* s = dmData ? dmData->Lookup(S("cdsProductosSubgrupos")) : nullptr; s && s->Active())
    cdsCategorias->CloneCursor(s);

  auto* l = new QVBoxLayout(Cuerpo());
  grpGrupo = new QGroupBox(Cuerpo());
  grpGrupo->setObjectName(S("grpGrupo"));
  l->addWidget(grpGrupo);
  auto* g = new QGridLayout(grpGrupo);
  auto edit = [this](const char* nombre, const char* campo) {
    return CrearControl<TWzEditAvancat>(grpGrupo, nombre, dsDatos, S(campo));
  };
  int fila = 0, col = 0;
  // Places label and control pairs two to a row. The fourth call, for instance, lands on row 1
  // with its label in column 2 and its control in column 3.
  auto poner = [&](const char* etiqueta, QWidget* w) {
    g->addWidget(new QLabel(_(etiqueta), grpGrupo), fila, col * 2);
    g->addWidget(w, fila, col * 2 + 1);
    if (++col == 2) {
      col = 0;
      ++fila;
    }
  };
  txtMarca = edit("txtMarca", "MAR_MARCA");
  // Bound to the same field as cmbProveedor; it is read-only and gets hidden further down, so the
  // supplier is chosen in the combo.
  txtProveedor = edit("txtProveedor", "MAR_PRV_ID");
  txtProveedor->setReadOnly(true);
  cmbProveedor = CrearControl<TWzLookupComboAvancat>(grpGrupo, "cmbProveedor", dsDatos, S("MAR_PRV_ID"));
  cmbProveedor->SetLista(cdsProveedoresGrupo, S("ID"), S("PRV_NOMBRE_COMERCIAL"));
  cmbCategoria = CrearControl<TWzLookupComboAvancat>(grpGrupo, "cmbCategoria", dsDatos, S("MAR_PRS_ID"));
  cmbCategoria->SetLista(cdsCategorias, S("ID"), S("PRS_SUBGRUPO"));
  txtDtoCompra = edit("txtDtoCompra", "MAR_DTO_COMPRA");
  txtPVC = edit("txtPVC", "MAR_PVC_FIJO");
  txtMargen = edit("txtMargen", "MAR_MARGEN_COMERCIAL");
  txtPVP = edit("txtPVP", "MAR_PVP_FIJO");
  txtComision = edit("txtComision", "MAR_COMISION");
  txtDtoVta1 = edit("txtDtoVta1", "MAR_DTO_VTA_1");
  txtDtoVta2 = edit("txtDtoVta2", "MAR_DTO_VTA_2");
  txtDtoVta3 = edit("txtDtoVta3", "MAR_DTO_VTA_3");
  txtRefFabricante = edit("txtRefFabricante", "MAR_REF_FABRICANTE");
  for (TWzEditAvancat* e : {txtDtoCompra, txtPVC, txtMargen, txtPVP, txtComision, txtDtoVta1, txtDtoVta2, txtDtoVta3})
    e->SetCanviarPuntsPerComes(true);
  poner("Marca", txtMarca);
  poner("Proveedor", cmbProveedor);
  poner("Tipo", cmbCategoria);
  poner("Ref. Fabricante", txtRefFabricante);
  poner("Dto. Compra (%)", txtDtoCompra);
  poner("Precio FIJO de Compra", txtPVC);
  poner("Margen (%)", txtMargen);
  poner("Precio FIJO de Venta", txtPVP);
  poner("Comisión Especial", txtComision);
  poner("Dto. Venta 1", txtDtoVta1);
  poner("Dto. Venta 2", txtDtoVta2);
  poner("Dto. Venta 3", txtDtoVta3);
  txtProveedor->hide();
  chkOculto = TWzCheckAvancat::Crear(grpGrupo, "chkOculto", _("Oculto"), dsDatos, S("MAR_OCULTO"));
  // Twelve pairs fill rows 0 to 5 and leave fila at 6, so the check box goes to row 7, in the
  // column of the controls.
  g->addWidget(chkOculto, ++fila, 1);
  memComentarios = CrearControl<TWzMemoAvancat>(Cuerpo(), "memComentarios", dsDatos, S("MAR_COMENTARIOS"));
  l->addWidget(new QLabel(_("Comentarios"), Cuerpo()));
  l->addWidget(memComentarios);

  // Stays empty in the plain card; the lens card lays out its extra controls through Ampliacion().
  ampliacion_ = new QWidget(Cuerpo());
  ampliacion_->setObjectName(S("wgtAmpliacion"));
  l->addWidget(ampliacion_);

  auto* alt = new QGroupBox(_("Proveedores Alternativos"), Cuerpo());
  alt->setObjectName(S("grpAlternativos"));
  l->addWidget(alt, 1);
  auto* va = new QVBoxLayout(alt);
  auto* botones = new QHBoxLayout;
  va->addLayout(botones);
  // Turns a method into a click handler that shows what it throws, since an exception must not
  // leave the slot for Qt's event loop.
  auto conectar = [this](QToolButton* b, void (TfrmProveedor_Marca::*accion)()) {
    connect(b, &QToolButton::clicked, this, [this, accion] {
      try {
        (this->*accion)();
      } catch (const std::exception& e) {
        MostrarExcepcion(e);
      }
    });
  };
  btnDuplicar = ComprasPartes::Boton(ToolBar1, ToolBar1->layout(), "btnDuplicar", _("Duplicar Marca"));
  conectar(btnDuplicar, &TfrmProveedor_Marca::Duplicar);
  btnAlternativo_Nuevo =
      ComprasPartes::Boton(alt, botones, "btnAlternativo_Nuevo", _("Añadir Proveedor alternativo"));
  btnAlternativo_Editar =
      ComprasPartes::Boton(alt, botones, "btnAlternativo_Editar", _("Editar Proveedor Seleccionado"));
  btnAlternativo_Eliminar =
      ComprasPartes::Boton(alt, botones, "btnAlternativo_Eliminar", _("Eliminar Proveedor Seleccionado"));
  botones->addStretch();
  // The chosen supplier goes through AnadirProveedorAlternativo, which refuses the brand's own
  // supplier and repeats.
  connect(btnAlternativo_Nuevo, &QToolButton::clicked, this, [this] {
    try {
      TfrmGestion::CreateSeleccionTexto<TfrmProveedor_Gestion>(
          this, [this](qint64 id, const QString& nombre) { AnadirProveedorAlternativo(id, nombre); });
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  });
  conectar(btnAlternativo_Editar, &TfrmProveedor_Marca::EditarProveedorAlternativo);
  conectar(btnAlternativo_Eliminar, &TfrmProveedor_Marca::EliminarProveedorAlternativo);
  gridAlternativos = new TGridDatos(alt);
  gridAlternativos->setObjectName(S("gridAlternativos"));
  va->addWidget(gridAlternativos, 1);

  // Editing a detail row is an edit of the brand: the save runs and closing asks.
  cdsAlternativos->AfterEdit = [this](TClientDataSet&) { PonerEnEdicion(); };
}

// Group 2, the lenses, opens the card with the optical data; any other number opens the plain one.
TfrmProveedor_Marca* TfrmProveedor_Marca::CreateNuevaDelGrupo(QWidget* owner, TClientDataSet* navegacion,
                                                            TAlGuardar alGuardar, int grupo, qint64 proveedor) {
  if (grupo == 2)
    return CreateNueva<TfrmProveedor_Marca_Lentes>(owner, navegacion, std::move(alGuardar), grupo, proveedor);
  return CreateNueva<TfrmProveedor_Marca>(owner, navegacion, std::move(alGuardar), grupo, proveedor);
}

void TfrmProveedor_Marca::cdsDatosAfterOpen() {
  TfrmFicha::cdsDatosAfterOpen();
  // The handlers are set once the dataset is open because they hang on its fields. The three
  // fields share one handler, which works out by itself which amount to derive.
  for (const char* c : {"MAR_MARGEN_COMERCIAL", "MAR_PVC_FIJO", "MAR_PVP_FIJO"})
    cdsDatos->FieldByName(S(c))->OnChange = [this](TField&) { CalculaImports(); };
}

// Acts only on an existing row that is being browsed; a brand already in insert or edit keeps its
// state.
void TfrmProveedor_Marca::PonerEnEdicion() {
  if (cdsDatos->Active() && cdsDatos->State() == TDataSetState::dsBrowse && !cdsDatos->IsEmpty()) cdsDatos->Edit();
}

void TfrmProveedor_Marca::ConfigurarGrupo(int grupo, qint64 proveedor) {
  grupo_ = grupo;
  proveedor_ = proveedor;
  // The old filter is turned off while its text is replaced and then turned on with the new group.
  cdsCategorias->SetFiltered(false);
  cdsCategorias->SetFilter(QStringLiteral("PRS_PRG_ID = %1").arg(grupo));
  cdsCategorias->SetFiltered(true);
  grpGrupo->setTitle(grupo >= 1 && grupo <= 5 ? _(kGrupos[grupo - 1]) : QString());
  // Serves a row that was inserted before the group was known. Rows inserted later take the same
  // two values in cdsDatosAfterInsert.
  if (cdsDatos->State() == TDataSetState::dsInsert) {
    if (proveedor > 0) cdsDatos->FieldByName(S("MAR_PRV_ID"))->SetValue(proveedor);
    if (grupo > 0) cdsDatos->FieldByName(S("MAR_PRG_ID"))->SetValue(grupo);
  }
  RefrescarRelacionats();
}

void TfrmProveedor_Marca::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  TField* prg = cdsDatos->FieldByName(S("MAR_PRG_ID"));
  // The row's own group wins over the one set before. If the card holds group 1 and the row says
  // 3, ConfigurarGrupo(3) stores it and calls back here; the groups now agree, so the second pass
  // goes on to the reload and the two methods do not loop.
  if (!prg->IsNull() && prg->AsInteger() != grupo_) {
    ConfigurarGrupo(prg->AsInteger(), cdsDatos->FieldByName(S("MAR_PRV_ID"))->AsLargeInt());
    return;
  }
  if (cdsProveedoresGrupo->Active()) {
    cdsProveedoresGrupo->SetFiltered(false);
    // Group 3 gives "PRV_LENT > 0 and PRV_OCULTO = 0". Outside 1 to 5 the filter stays off and the
    // whole supplier list shows.
    if (grupo_ >= 1 && grupo_ <= 5) {
      cdsProveedoresGrupo->SetFilter(S(kBanderas[grupo_ - 1]) + S(" > 0 and PRV_OCULTO = 0"));
      cdsProveedoresGrupo->SetFiltered(true);
    }
  }
  ComprasPartes::Reabrir(cdsAlternativos, {{"MAR", cdsDatos->FieldByName(S("ID"))->Value()}});
  ComprasPartes::Columnas(cdsAlternativos, {{"PRV_NOMBRE_COMERCIAL", "Proveedor"}, {"MPA_DTO_COMPRA", "Dto (%)"},
                                            {"MPA_PVC_FIJO", "Precio Fijo"}});
  // The name belongs to the joined supplier and not to this table, so the grid must not let it be
  // typed over.
  cdsAlternativos->FieldByName(S("PRV_NOMBRE_COMERCIAL"))->SetReadOnly(true);
  if (gridAlternativos->DataSet() != cdsAlternativos) gridAlternativos->SetDataSet(cdsAlternativos);
}

void TfrmProveedor_Marca::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  for (const char* c : {"MAR_DTO_COMPRA", "MAR_PVC_FIJO", "MAR_MARGEN_COMERCIAL", "MAR_PVP_FIJO", "MAR_COMISION",
                        "MAR_DTO_VTA_1", "MAR_DTO_VTA_2", "MAR_DTO_VTA_3", "MAR_OCULTO"}) {
    // Zeroing the price fields fires their OnChange; the flag keeps CalculaImports from working on
    // a row that is only half filled.
    QScopedValueRollback<bool> sin(calculando_, true);
    cdsDatos->FieldByName(S(c))->SetValue(0);
  }
  if (proveedor_ > 0) cdsDatos->FieldByName(S("MAR_PRV_ID"))->SetValue(proveedor_);
  if (grupo_ > 0) cdsDatos->FieldByName(S("MAR_PRG_ID"))->SetValue(grupo_);
  // The copied values go in last so that they replace the zeros and the supplier and group set
  // above. They are written with the calculation off, so cost, margin and price arrive exactly as
  // they were in the source brand. Clearing them keeps the next ordinary insert from inheriting
  // them.
  if (!duplicado_.isEmpty()) {
    QScopedValueRollback<bool> sin(calculando_, true);
    for (auto it = duplicado_.cbegin(); it != duplicado_.cend(); ++it) cdsDatos->FieldByName(it.key())->SetValue(*it);
    duplicado_.clear();
  }
}

void TfrmProveedor_Marca::CalculaImports() {
  // Stops the calls caused by this method's own writes, and those that come while the row is not
  // being edited.
  if (calculando_ || !cdsDatos->Editing()) return;
  QScopedValueRollback<bool> guarda(calculando_, true);
  TField* pvcF = cdsDatos->FieldByName(S("MAR_PVC_FIJO"));
  TField* pvpF = cdsDatos->FieldByName(S("MAR_PVP_FIJO"));
  TField* margenF = cdsDatos->FieldByName(S("MAR_MARGEN_COMERCIAL"));
  const QVariant categoria = cdsDatos->FieldByName(S("MAR_PRS_ID"))->Value();
  const QString cn = cdsDatos->ConnectionName();
  // The category's VAT applies when the brand has a category, even if that VAT is empty; the
  // group's is read only without one. The rule is told which case it is, so a missing VAT is not
  // mistaken for a missing category.
  const bool conCategoria = !categoria.isNull();
  const auto ivaCat = conCategoria ? IvaDe(cn, "SELECT PRS_IVA FROM PR_SUBGRUPOS WHERE ID = ?", categoria) : std::nullopt;
  const auto ivaGrp =
      conCategoria ? std::nullopt
                   : IvaDe(cn, "SELECT PRG_IVA FROM PR_GRUPOS WHERE ID = ?", cdsDatos->FieldByName(S("MAR_PRG_ID"))->Value());
  std::optional<Money> pvc = Importe(pvcF), pvp = Importe(pvpF);
  std::optional<double> margen = margenF->IsNull() ? std::nullopt : std::optional<double>(margenF->AsFloat());
  // The three amounts go in as they stand on the row, and r.calculado tells which of them the rule
  // derived. Only that one is written back below, so the amounts the user typed stay as they are.
  const TResultadoImportes r = CalculaImportsMarca(conCategoria, ivaCat, ivaGrp, pvc, pvp, margen);
  // A refused calculation only warns; the fields keep what was typed.
  if (r.calculado == TImporteCalculado::Rechazado) {
    MostrarAviso(r.error);
    return;
  }
  if (r.calculado == TImporteCalculado::Coste && pvc) pvcF->SetAsMoney(*pvc);
  if (r.calculado == TImporteCalculado::Venta && pvp) pvpF->SetAsMoney(*pvp);
  if (r.calculado == TImporteCalculado::Margen && margen) margenF->SetAsFloat(*margen);
}

bool TfrmProveedor_Marca::Validar() {
  if (!TfrmFicha::Validar()) return false;
  // A name made only of spaces counts as empty.
  if (cdsDatos->FieldByName(S("MAR_MARCA"))->AsString().trimmed().isEmpty()) {
    MostrarAviso(_("Debe especificar el Nombre de la Marca"));
    txtMarca->setFocus();
    return false;
  }
  return true;
}

bool TfrmProveedor_Marca::GrabarDatos() {
  // A supplier row still being typed is posted first; otherwise its values would not be among the
  // changes applied below.
  if (cdsAlternativos->Editing()) cdsAlternativos->Post();
  // Spans both saves, so every return before Commit leaves without confirming the brand or its
  // suppliers.
  TTransaccion t(cdsDatos->ConnectionName());
  // The brand first: a new brand's alternative suppliers name it.
  if (!TfrmFicha::GrabarDatos()) return false;
  if (cdsAlternativos->ChangeCount() > 0) {
    try {
      // Zero is the number of errors tolerated: one row that fails is enough to give up the save.
      if (cdsAlternativos->ApplyUpdates(0) != 0) return false;
    } catch (const EReconcileError& e) {
      MostrarAviso(_("No se han podido guardar los Datos.") + SaltosLinea(2) + _("Error: ") +
                   QString::fromStdString(e.what()));
      return false;
    }
  }
  t.Commit();
  return true;
}

bool TfrmProveedor_Marca::AnadirProveedorAlternativo(qint64 prv, const QString& nombre) {
  if (prv <= 0 || !cdsDatos->Active()) return false;
  if (prv == cdsDatos->FieldByName(S("MAR_PRV_ID"))->AsLargeInt()) {
    MostrarAviso(_("El proveedor de la marca no puede ser también su proveedor alternativo"));
    return false;
  }
  // Posting the row being edited first lets the search below see it as it will be saved.
  if (cdsAlternativos->Editing()) cdsAlternativos->Post();
  if (cdsAlternativos->Locate(S("MPA_PRV_ID"), prv)) {
    MostrarAviso(_("El proveedor ya es proveedor alternativo de esta marca"));
    return false;
  }
  // Appending does not fire AfterEdit, so the brand is put in edit by hand; without this, a card
  // with no other change would not know it has something to save.
  PonerEnEdicion();
  cdsAlternativos->Append();
  // The key is taken from the generator now, so the row is identified before it is saved.
  cdsAlternativos->FieldByName(S("MPA_ID"))->SetValue(dmData->NuevoId(S("PR_MAR_PRV_ALTERNATIVO_GEN")));
  cdsAlternativos->FieldByName(S("MPA_MAR_ID"))->SetValue(cdsDatos->FieldByName(S("ID"))->Value());
  cdsAlternativos->FieldByName(S("MPA_PRV_ID"))->SetValue(prv);
  cdsAlternativos->FieldByName(S("MPA_DTO_COMPRA"))->SetValue(0);
  cdsAlternativos->FieldByName(S("MPA_PVC_FIJO"))->SetValue(0);
  TField* nombreF = cdsAlternativos->FieldByName(S("PRV_NOMBRE_COMERCIAL"));
  nombreF->SetReadOnly(false);  // shown at once, as the saved rows show it; never written
  nombreF->SetValue(nombre);
  nombreF->SetReadOnly(true);
  cdsAlternativos->Post();
  return true;
}

void TfrmProveedor_Marca::EditarProveedorAlternativo() {
  if (!cdsAlternativos->Active() || cdsAlternativos->IsEmpty()) return;
  TAperturaFicha a;
  a.propietario = this;
  // The card opened is the supplier's own, found by its key; the discount and fixed price of this
  // brand are edited in the grid.
  a.id = cdsAlternativos->FieldByName(S("MPA_PRV_ID"))->Value();
  ::AbrirFicha(QStringLiteral("TfrmProveedor"), a);
}

void TfrmProveedor_Marca::EliminarProveedorAlternativo() {
  if (!cdsAlternativos->Active() || cdsAlternativos->IsEmpty()) return;
  if (!Confirmar(_("¿ Está seguro que desea eliminar este proveedor alternativo ?"))) return;
  // As with an append, deleting fires no AfterEdit, so the brand enters edit first. The row leaves
  // the table only when GrabarDatos applies the changes.
  PonerEnEdicion();
  cdsAlternativos->Delete();
}

// The brand's name is left out, so the copy starts without one and Validar asks for it. The
// alternative suppliers are not copied either, nor are the comments.
QStringList TfrmProveedor_Marca::CamposDuplicados() const {
  return {S("MAR_PRV_ID"),    S("MAR_PRG_ID"),    S("MAR_PRS_ID"),         S("MAR_DTO_COMPRA"), S("MAR_MARGEN_COMERCIAL"),
          S("MAR_COMISION"),  S("MAR_DTO_VTA_1"), S("MAR_DTO_VTA_2"),      S("MAR_DTO_VTA_3"),  S("MAR_REF_FABRICANTE"),
          S("MAR_CRIS_PCM_ID"), S("MAR_PVC_FIJO"), S("MAR_PVP_FIJO")};
}

void TfrmProveedor_Marca::Duplicar() {
  // The source is saved first, and nothing is copied if that fails, if the row is still being
  // edited or if there is no row.
  if (!Guardar(true) || cdsDatos->Editing() || cdsDatos->IsEmpty()) return;
  QVariantMap valores;
  for (const QString& c : CamposDuplicados()) valores.insert(c, cdsDatos->FieldByName(c)->Value());
  // The values are read before Append because it moves off the source row. Append then runs
  // cdsDatosAfterInsert, which takes them from duplicado_, so this assignment must come before it.
  duplicado_ = valores;
  cdsDatos->Append();
  // Reloads the lists and the supplier rows for the new brand, so those of the source do not stay
  // on screen.
  RefrescarRelacionats();
  txtMarca->setFocus();
}

// --- lens brand card ---------------------------------------------------------------------------

TfrmProveedor_Marca_Lentes::TfrmProveedor_Marca_Lentes(QWidget* owner) : TfrmProveedor_Marca(owner) {
  setObjectName(S("frmProveedor_Marca_Lentes"));
  setWindowTitle(_("Marca Lentes"));
  TituloFicha = _("Marca Lentes");
  QWidget* p = Ampliacion();
  auto* g = new QGridLayout(p);
  g->setContentsMargins(0, 0, 0, 0);
  // Creates a combo bound to a brand field and fed by a shared list. Without the data module or
  // that list, the combo is still created, but with no entries to choose from.
  auto lista = [this, p](const char* nombre, const char* campo, const char* lista, const char* clave,
                         const char* texto) {
    auto* c = CrearControl<TWzLookupComboAvancat>(p, nombre, dsDatos, S(campo));
    if (TClientDataSet* ds = dmData ? dmData->Lookup(S(lista)) : nullptr) c->SetLista(ds, S(clave), S(texto));
    return c;
  };
  cmbMaterial = lista("cmbMaterial", "MAR_CRIS_PCM_ID", "cdsProd_Cristales_Materiales", "ID", "PCM_MATERIAL");
  cmbGeometria = lista("cmbGeometria", "MAR_CRIS_PGE_ID", "cdsCristales_Geometria", "PGE_ID", "PGE_GEOMETRIA");
  cmbMasa = lista("cmbMasa", "MAR_CRIS_PMA_ID", "cdsCristales_Masa", "PMA_ID", "PMA_MASA");
  auto edit = [this, p](const char* nombre, const char* campo) {
    auto* e = CrearControl<TWzEditAvancat>(p, nombre, dsDatos, S(campo));
    e->SetCanviarPuntsPerComes(true);
    return e;
  };
  txtIndice = edit("txtIndice", "MAR_CRIS_INDICE");
  txtAbbe = edit("txtAbbe", "MAR_CRIS_ABBE");
  txtDensidad = edit("txtDensidad", "MAR_CRIS_DENSIDAD");
  txtCilDesde = edit("txtCilDesde", "MAR_CRIS_CIL_DESDE");
  txtCilHasta = edit("txtCilHasta", "MAR_CRIS_CIL_HASTA");
  txtEsfDesde = edit("txtEsfDesde", "MAR_CRIS_ESF_DESDE");
  txtEsfHasta = edit("txtEsfHasta", "MAR_CRIS_ESF_HASTA");
  for (TWzEditAvancat* e : {txtCilDesde, txtCilHasta, txtEsfDesde, txtEsfHasta}) {
    // The first formatter serves the field at rest, with its sign set apart, and the second serves
    // it while being typed.
    e->SetFormato([](const TField& f) { return TextoRango(f, false); }, [](const TField& f) { return TextoRango(f, true); });
    e->SetIgnorarSimbolMes(true);
  }
  int fila = 0;
  auto poner = [&](const char* etiqueta, QWidget* w, int col) {
    g->addWidget(new QLabel(_(etiqueta), p), fila, col * 2);
    g->addWidget(w, fila, col * 2 + 1);
  };
  poner("Material", cmbMaterial, 0);
  poner("Geometría", cmbGeometria, 1);
  poner("Masa", cmbMasa, 2);
  ++fila;
  poner("Índice", txtIndice, 0);
  poner("Abbe", txtAbbe, 1);
  poner("Densidad", txtDensidad, 2);
  ++fila;
  auto* stock = new QGroupBox(_("Lentes con Stock"), p);
  stock->setObjectName(S("grpStock"));
  // Spans the six columns, that is, the three label and control pairs of the rows above.
  g->addWidget(stock, ++fila, 0, 1, 6);
  auto* gs = new QGridLayout(stock);
  rbCilindroPositivo = new QRadioButton(_("Cilindro Positivo"), stock);
  rbCilindroPositivo->setObjectName(S("rbCilindroPositivo"));
  rbCilindroNegativo = new QRadioButton(_("Cilindro Negativo"), stock);
  rbCilindroNegativo->setObjectName(S("rbCilindroNegativo"));
  // A starting choice only; RefrescarRelacionats replaces it with the sign worked out from the
  // brand's limits.
  rbCilindroNegativo->setChecked(true);
  gs->addWidget(new QLabel(_("Cilindro desde"), stock), 0, 0);
  gs->addWidget(txtCilDesde, 0, 1);
  gs->addWidget(new QLabel(_("hasta"), stock), 0, 2);
  gs->addWidget(txtCilHasta, 0, 3);
  gs->addWidget(rbCilindroPositivo, 0, 4);
  gs->addWidget(rbCilindroNegativo, 0, 5);
  gs->addWidget(new QLabel(_("Esfera desde"), stock), 1, 0);
  gs->addWidget(txtEsfDesde, 1, 1);
  gs->addWidget(new QLabel(_("hasta"), stock), 1, 2);
  gs->addWidget(txtEsfHasta, 1, 3);
  // Connected to clicked and not to toggled, so only the user's click changes the limits. The
  // setChecked calls in RefrescarRelacionats must not rewrite the data they have just read.
  for (QRadioButton* r : {rbCilindroPositivo, rbCilindroNegativo})
    connect(r, &QRadioButton::clicked, this, [this] {
      try {
        CambiarSignoCilindro();
      } catch (const std::exception& e) {
        MostrarExcepcion(e);
      }
    });
  auto* botones = new QHBoxLayout;
  g->addLayout(botones, ++fila, 0, 1, 6);
  btnTarifa = ComprasPartes::Boton(p, botones, "btnTarifa", _("Tarifa  "));
  btnStock = ComprasPartes::Boton(p, botones, "btnStock", _("Stock"));
  btnStock->setToolTip(_("Ver Más datos del Stock del Producto"));
  botones->addStretch();
  connect(btnTarifa, &QToolButton::clicked, this, [this] {
    try {
      AbrirTarifa();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  });
  connect(btnStock, &QToolButton::clicked, this, [this] {
    try {
      AbrirStock();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  });
}

void TfrmProveedor_Marca_Lentes::AbrirStock() {
  // The stock card receives just the brand's key, so the brand must be saved, out of edit and with
  // a valid key before it opens.
  if (!Guardar(true) || cdsDatos->Editing() || Clave() <= 0) return;
  // All four limits are needed; the first empty one ends the method with the warning. A limit of 0
  // is a valid value and passes.
  for (const char* c : {"MAR_CRIS_CIL_DESDE", "MAR_CRIS_CIL_HASTA", "MAR_CRIS_ESF_DESDE", "MAR_CRIS_ESF_HASTA"})
    if (cdsDatos->FieldByName(S(c))->IsNull()) {
      MostrarAviso(_("Antes de crear los productos en Stock hay que definir su Rango de potencias"));
      return;
    }
  TfrmProveedor_Marca_Stock::CreateMarca(this, Clave());
}

void TfrmProveedor_Marca_Lentes::AbrirTarifa() {
  // The tariff is opened by key too, so it has the same conditions as the stock card.
  if (!Guardar(true) || cdsDatos->Editing() || Clave() <= 0) return;
  TfrmFicha::CreateConId<TfrmTarifas_EditarTarifa>(this, Clave());
}

void TfrmProveedor_Marca_Lentes::cdsDatosAfterOpen() {
  TfrmProveedor_Marca::cdsDatosAfterOpen();
  // Only the cylinder limits follow the radio buttons; the sphere limits keep the sign they were
  // typed with.
  for (const char* c : {"MAR_CRIS_CIL_DESDE", "MAR_CRIS_CIL_HASTA"})
    cdsDatos->FieldByName(S(c))->OnChange = [this](TField& f) { SignoLimite(f); };
}

// Adds the optical data to the base list, which already carries the material. The stock range is
// not copied, so the new brand must be given its own before AbrirStock lets it through.
QStringList TfrmProveedor_Marca_Lentes::CamposDuplicados() const {
  return TfrmProveedor_Marca::CamposDuplicados() + QStringList{S("MAR_CRIS_PGE_ID"), S("MAR_CRIS_PMA_ID"),
                                                               S("MAR_CRIS_INDICE"), S("MAR_CRIS_ABBE"),
                                                               S("MAR_CRIS_DENSIDAD")};
}

void TfrmProveedor_Marca_Lentes::RefrescarRelacionats() {
  TfrmProveedor_Marca::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  QScopedValueRollback<bool> guarda(cargando_, true);
  // The sign shown is worked out from the two limits each time a brand is loaded, so the buttons
  // match the row and not the brand seen before.
  const bool positivo = CilindroPositivo(Importe(cdsDatos->FieldByName(S("MAR_CRIS_CIL_DESDE"))),
                                         Importe(cdsDatos->FieldByName(S("MAR_CRIS_CIL_HASTA"))));
  (positivo ? rbCilindroPositivo : rbCilindroNegativo)->setChecked(true);
}

void TfrmProveedor_Marca_Lentes::SignoLimite(TField& f) {
  if (cargando_) return;
  const std::optional<Money> v = Importe(&f);
  // An empty limit must come back empty: the result is dereferenced whenever it differs from what
  // was typed.
  const std::optional<Money> s = SignoCilindro(v, rbCilindroPositivo->isChecked());
  if (s != v) f.SetAsMoney(*s);  // runs once more and then agrees
}

void TfrmProveedor_Marca_Lentes::CambiarSignoCilindro() {
  if (!cdsDatos->Active()) return;
  TField* d = cdsDatos->FieldByName(S("MAR_CRIS_CIL_DESDE"));
  TField* h = cdsDatos->FieldByName(S("MAR_CRIS_CIL_HASTA"));
  std::optional<Money> desde = Importe(d), hasta = Importe(h);
  AplicarSignoCilindro(desde, hasta, rbCilindroPositivo->isChecked());
  // When the click changes neither limit, for instance because both are empty, the brand is not
  // put in edit and closing has nothing to ask.
  if (desde == Importe(d) && hasta == Importe(h)) return;
  PonerEnEdicion();
  // Both limits already carry the right sign, so SignoLimite is kept out while they are written.
  QScopedValueRollback<bool> guarda(cargando_, true);
  // An empty limit is cleared, not turned into 0, so AbrirStock can still tell that it is missing.
  desde ? d->SetAsMoney(*desde) : d->Clear();
  hasta ? h->SetAsMoney(*hasta) : h->Clear();
}

bool TfrmProveedor_Marca_Lentes::Validar() {
  if (!TfrmProveedor_Marca::Validar()) return false;
  // Keeps SignoLimite from acting between the two writes, when one limit is already exchanged and
  // the other is not.
  QScopedValueRollback<bool> guarda(cargando_, true);
  for (auto [a, b] : {std::pair{"MAR_CRIS_CIL_DESDE", "MAR_CRIS_CIL_HASTA"}, {"MAR_CRIS_ESF_DESDE", "MAR_CRIS_ESF_HASTA"}}) {
    TField* d = cdsDatos->FieldByName(S(a));
    TField* h = cdsDatos->FieldByName(S(b));
    std::optional<Money> desde = Importe(d), hasta = Importe(h);
    OrdenarLimites(desde, hasta);
    // Reordering exchanges the two limits, so a changed first one means that both have to be
    // written, and that both hold a value. A pair already in order is not touched.
    if (desde != Importe(d)) {
      d->SetAsMoney(*desde);
      h->SetAsMoney(*hasta);
    }
  }
  return true;
}
