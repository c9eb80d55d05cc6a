/*
 * Edits the price list of one lens brand: the brand's record heads the card, with its tariff rows
 * and its supplements as two detail sets opened by the brand's id. A change to a tariff column
 * goes through rules that may set other columns of the row, worked out on a TFilaTarifa copy and
 * then written back in one go. The flag aplicando_ keeps that writing back from starting the rules
 * again. Any insert, edit or deletion in a detail set also puts the brand's record into edit.
 * Changes stay in the window until a save, which writes brand, tariffs and supplements in one
 * transaction.
 */
#include "purchasing/Tarifas_EditarTarifa.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "purchasing/Compras_Partes.h"

namespace {

// For ASCII names and SQL only; accented text goes through _(), as Latin-1 decoding would garble
// its UTF-8 bytes.
QString S(const char* t) { return QString::fromLatin1(t); }

// The tariff columns subject to the rules. LeerFila, EscribirFila and the OnChange hooks all walk
// this list, so a column left out would be neither carried in the row copy nor trigger any rule.
constexpr TCampoTarifa kCampos[] = {TCampoTarifa::DiaDesde, TCampoTarifa::DiaHasta, TCampoTarifa::Rango,
                                    TCampoTarifa::CilDesde, TCampoTarifa::CilHasta, TCampoTarifa::EsfDesde,
                                    TCampoTarifa::EsfHasta, TCampoTarifa::Pvo,      TCampoTarifa::Pvp};

}  // namespace

TfrmTarifas_EditarTarifa::TfrmTarifas_EditarTarifa(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmTarifas_EditarTarifa"));
  setWindowTitle(_("Tarifa"));
  TituloFicha = _("Tarifa");
  cdsDatos->SetCommandText(S("SELECT M.*, P.PRV_NOMBRE_COMERCIAL FROM PR_MARCAS M "
                             "LEFT JOIN PR_PROVEEDORES P ON P.ID = M.MAR_PRV_ID WHERE M.ID = :ID"));
  // The query joins the supplier for its name, so the one table to be written has to be named.
  cdsDatos->SetUpdateTableName(S("PR_MARCAS"));
  for (QToolButton* b : {btnNou, btnBorrar, btnPrimer, btnAnterior, btnSeguent, btnUltim}) b->hide();

  // TAR_ID comes last in the order, so rows with equal ranges keep a fixed sequence.
  cdsTarifas = NuevoDataSetFicha(
      "cdsTarifas", S("SELECT * FROM PR_CRIS_TARIFA WHERE TAR_MAR_ID = :MAR ORDER BY TAR_DIA_DESDE, TAR_RAN_ID, "
                      "TAR_CIL_DESDE, TAR_CIL_HASTA, TAR_ESF_DESDE, TAR_ESF_HASTA, TAR_ID"));
  cdsTarifas->SetUpdateTableName(S("PR_CRIS_TARIFA"));
  cdsTarifas->SetKeyFields(S("TAR_ID"));
  cdsSuplementos = NuevoDataSetFicha(
      "cdsSuplementos",
      S("SELECT X.*, S.SUP_SUPLEMENTO, S.SUP_DESCRIPCION, T.SUT_TIPO FROM PR_CRIS_SUP_X_MAR X "
        "LEFT JOIN PR_CRIS_SUPLEMENTOS S ON S.SUP_ID = X.SXP_SUP_ID LEFT JOIN PR_CRIS_SUP_TIPOS T ON T.SUT_ID = S.SUP_SUT_ID "
        "WHERE X.SXP_MAR_ID = :MAR ORDER BY T.SUT_TIPO, S.SUP_SUPLEMENTO, X.SXP_ID"));
  cdsSuplementos->SetUpdateTableName(S("PR_CRIS_SUP_X_MAR"));
  cdsSuplementos->SetKeyFields(S("SXP_ID"));
  // The choices offered when adding a supplement: those of the brand's supplier. No update table
  // is set, as rows are only read from here.
  cdsSuplementosProveedor = NuevoDataSetFicha(
      "cdsSuplementosProveedor",
      S("SELECT S.SUP_ID, S.SUP_SUPLEMENTO, T.SUT_TIPO, S.SUP_PVO, S.SUP_PVP, S.SUP_DESCRIPCION FROM PR_CRIS_SUPLEMENTOS S "
        "LEFT JOIN PR_CRIS_SUP_TIPOS T ON T.SUT_ID = S.SUP_SUT_ID WHERE S.SUP_PRV_ID = :PRV "
        "ORDER BY T.SUT_TIPO, S.SUP_SUPLEMENTO"));

  auto* l = new QVBoxLayout(Cuerpo());
  auto* cab = new QHBoxLayout;
  l->addLayout(cab);
  txtMarca = CrearControl<TWzEditAvancat>(Cuerpo(), "txtMarca", dsDatos, S("MAR_MARCA"));
  txtProveedor = CrearControl<TWzEditAvancat>(Cuerpo(), "txtProveedor", dsDatos, S("PRV_NOMBRE_COMERCIAL"));
  for (TWzEditAvancat* e : {txtMarca, txtProveedor}) e->setReadOnly(true);
  cab->addWidget(new QLabel(_("Marca"), Cuerpo()));
  cab->addWidget(txtMarca, 1);
  cab->addWidget(new QLabel(_("Proveedor"), Cuerpo()));
  cab->addWidget(txtProveedor, 1);

  // Wraps a button's action so that an exception ends in a message, since Qt does not support
  // exceptions leaving a slot. The inner lambda copies accion because the outer parameter is gone
  // by the time of the click.
  auto protegido = [this](void (TfrmTarifas_EditarTarifa::*accion)()) {
    return [this, accion] {
      try {
        (this->*accion)();
      } catch (const std::exception& e) {
        MostrarExcepcion(e);
      }
    };
  };
  auto* tar = new QGroupBox(_("Tarifa"), Cuerpo());
  tar->setObjectName(S("grpTarifas"));
  l->addWidget(tar, 2);
  auto* vt = new QVBoxLayout(tar);
  auto* bt = new QHBoxLayout;
  vt->addLayout(bt);
  btnTarifa_Nueva = ComprasPartes::Boton(tar, bt, "btnTarifa_Nueva", _("Nueva Ficha"));
  btnTarifa_Eliminar = ComprasPartes::Boton(tar, bt, "btnTarifa_Eliminar", _("Eliminar Ficha"));
  bt->addStretch();
  gridTarifas = new TGridDatos(tar);
  gridTarifas->setObjectName(S("gridTarifas"));
  gridTarifas->SetEditable(true);
  if (TClientDataSet* r = dmData ? dmData->Lookup(S("cdsCristales_Rango")) : nullptr)
    gridTarifas->SetLookup(S("TAR_RAN_ID"), r, S("RAN_ID"), S("RAN_RANGO"));
  vt->addWidget(gridTarifas, 1);
  connect(btnTarifa_Nueva, &QToolButton::clicked, this, protegido(&TfrmTarifas_EditarTarifa::btnTarifa_NuevaClick));
  connect(btnTarifa_Eliminar, &QToolButton::clicked, this,
          protegido(&TfrmTarifas_EditarTarifa::btnTarifa_EliminarClick));

  auto* sup = new QGroupBox(_("Suplementos"), Cuerpo());
  sup->setObjectName(S("grpSuplementos"));
  l->addWidget(sup, 1);
  auto* vs = new QVBoxLayout(sup);
  auto* bs = new QHBoxLayout;
  vs->addLayout(bs);
  btnSuplemento_Nuevo = ComprasPartes::Boton(sup, bs, "btnSuplemento_Nuevo", _("Añadir Suplemento"));
  btnSuplemento_Nuevo->setToolTip(_("Editar Ficha"));
  btnSuplemento_Eliminar = ComprasPartes::Boton(sup, bs, "btnSuplemento_Eliminar", _("Eliminar Suplemento"));
  bs->addStretch();
  gridSuplementos = new TGridDatos(sup);
  gridSuplementos->setObjectName(S("gridSuplementos"));
  gridSuplementos->SetEditable(true);
  // A supplement row needs its key, brand and supplement id, which only the search path fills in,
  // so the grid may not add rows itself. The tariff grid has no such limit, as AfterInsert
  // completes its rows.
  gridSuplementos->SetPermiteAnadirFilas(false);
  vs->addWidget(gridSuplementos, 1);
  connect(btnSuplemento_Nuevo, &QToolButton::clicked, this,
          protegido(&TfrmTarifas_EditarTarifa::btnSuplemento_NuevoClick));
  connect(btnSuplemento_Eliminar, &QToolButton::clicked, this,
          protegido(&TfrmTarifas_EditarTarifa::btnSuplemento_EliminarClick));
  buscarSuplemento_ = new TWzBuscarFitxa(this);
  buscarSuplemento_->Titol = _("Seleccionar Suplemento");
  buscarSuplemento_->Dades = cdsSuplementosProveedor;
  buscarSuplemento_->CampID = S("SUP_ID");
  buscarSuplemento_->OnSeleccionarRegistre = [this](QObject*, const QVariant& v) {
    try {
      buscarSuplementoSeleccionarRegistre(v);
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  };

  // Takes a copy of the current row while the cursor is still on it; by AfterInsert the current
  // row is the new one. An empty set gives a blank copy.
  cdsTarifas->BeforeInsert = [this](TClientDataSet& ds) {
    anterior_ = ds.IsEmpty() ? TFilaTarifa{} : LeerFila();
  };
  cdsTarifas->AfterInsert = [this](TClientDataSet& ds) {
    {
      QScopedValueRollback<bool> guarda(aplicando_, true);
      TProcedimientoClave p{S("PR_CRIS_TARIFA_AutoInc")};
      // Interleaves the keys of the locations: with MaxUbicaciones at 100 and IdUbicacion at 3,
      // counter value 57 would give 5703. Locations with different ids below MaxUbicaciones
      // therefore cannot produce the same key from their own counters.
      ds.FieldByName(S("TAR_ID"))->SetValue(p.Ejecutar(ds.ConnectionName()) * MaxUbicaciones + IdUbicacion);
      ds.FieldByName(S("TAR_MAR_ID"))->SetValue(cdsDatos->FieldByName(S("ID"))->Value());
    }
    // The new row's columns are assigned in order, each through its rules.
    TFilaTarifa f;
    // Order matters: each assignment works on what the earlier ones left in f.
    for (const auto& [c, v] : AsignacionesFilaNueva(anterior_)) AsignarTarifa(f, c, v);
    // The rules have already run on f, so the hooks must stay quiet while it is written to the
    // fields.
    QScopedValueRollback<bool> guarda(aplicando_, true);
    EscribirFila(f);
    ActivarEdicio();
  };
  // Inserts are hooked separately, because the tariff set's AfterInsert has more to do and calls
  // ActivarEdicio itself.
  for (TClientDataSet* ds : {cdsTarifas, cdsSuplementos}) {
    ds->AfterEdit = [this](TClientDataSet&) { ActivarEdicio(); };
    ds->AfterDelete = [this](TClientDataSet&) { ActivarEdicio(); };
  }
  cdsSuplementos->AfterInsert = [this](TClientDataSet&) { ActivarEdicio(); };
}

TFilaTarifa TfrmTarifas_EditarTarifa::LeerFila() const {
  TFilaTarifa f;
  for (TCampoTarifa c : kCampos) {
    const TField* campo = cdsTarifas->FieldByName(NombreCampoTarifa(c));
    // A null field becomes an invalid QVariant, so the rules meet a single form of empty.
    f.Campo(c) = campo->IsNull() ? QVariant() : campo->Value();
  }
  return f;
}

// Touches only the fields that differ, so unchanged columns raise no change. The set must already
// be in edit or insert.
void TfrmTarifas_EditarTarifa::EscribirFila(const TFilaTarifa& f) {
  for (TCampoTarifa c : kCampos) {
    TField* campo = cdsTarifas->FieldByName(NombreCampoTarifa(c));
    const QVariant& v = f.Campo(c);
    if (!v.isValid() || v.isNull()) {
      if (!campo->IsNull()) campo->Clear();
    } else if (campo->IsNull() || campo->Value() != v) {
      campo->SetValue(v);
    }
  }
}

void TfrmTarifas_EditarTarifa::CampoTarifaCambiado(TCampoTarifa campo) {
  // EscribirFila below sets fields whose OnChange leads back here; without the flag the rules
  // would run again for every column they touch.
  if (aplicando_ || !cdsTarifas->Editing()) return;
  QScopedValueRollback<bool> guarda(aplicando_, true);
  // The field already holds the new value at this point, so the copy includes it and the effects
  // are computed from it.
  TFilaTarifa f = LeerFila();
  for (const auto& [c, v] : EfectosAsignarTarifa(campo, f.Campo(campo))) AsignarTarifa(f, c, v);
  EscribirFila(f);
}

// Reopens the details for the brand now shown, then sets up their fields. The base class goes
// first, and with the brand closed there is no id to open them by.
void TfrmTarifas_EditarTarifa::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  const QVariant marca = cdsDatos->FieldByName(S("ID"))->Value();
  for (TClientDataSet* ds : {cdsTarifas, cdsSuplementos}) ComprasPartes::Reabrir(ds, {{"MAR", marca}});
  // Depends on the brand's supplier, not on the brand, so brands of one supplier are offered the
  // same supplements.
  ComprasPartes::Reabrir(cdsSuplementosProveedor, {{"PRV", cdsDatos->FieldByName(S("MAR_PRV_ID"))->Value()}});
  // Each hook captures its own column by value, which tells CampoTarifaCambiado where the change
  // began.
  for (TCampoTarifa c : kCampos)
    cdsTarifas->FieldByName(NombreCampoTarifa(c))->OnChange = [this, c](TField&) { CampoTarifaCambiado(c); };

  // DiaHasta is not among these columns, yet it is still read, ruled and written along with the
  // rest of the row.
  ComprasPartes::Columnas(cdsTarifas, {{"TAR_DIA_DESDE", "Diámetro"}, {"TAR_RAN_ID", "Rango"},
                                       {"TAR_CIL_DESDE", "Cilindro Desde"}, {"TAR_CIL_HASTA", "Cilindro Hasta"},
                                       {"TAR_ESF_DESDE", "Esfera Desde"}, {"TAR_ESF_HASTA", "Esfera Hasta"},
                                       {"TAR_PVO", "Coste"}, {"TAR_PVP", "PVP"}});
  // Amounts and dioptres with two decimals and thousands separators.
  for (const char* c : {"TAR_CIL_DESDE", "TAR_CIL_HASTA", "TAR_ESF_DESDE", "TAR_ESF_HASTA", "TAR_PVO", "TAR_PVP"})
    cdsTarifas->FieldByName(S(c))->SetDisplayFormat(S(",0.00"));
  for (const char* c : {"SXP_PVO", "SXP_PVP"}) cdsSuplementos->FieldByName(S(c))->SetDisplayFormat(S(",0.00"));
  // The name the saved rows show is the one a new row shows.
  ComprasPartes::Columnas(cdsSuplementos,
                          {{"SUT_TIPO", "Tipo"}, {"SUP_SUPLEMENTO", "Suplemento"}, {"SXP_PVO", "Coste"}, {"SXP_PVP", "PVP"}});
  // These names come from joined tables, so typing over them would change nothing stored; adding a
  // supplement lifts the lock briefly to fill them in.
  for (const char* c : {"SUT_TIPO", "SUP_SUPLEMENTO"}) cdsSuplementos->FieldByName(S(c))->SetReadOnly(true);
  // A grid already attached is left alone on later refreshes.
  if (gridTarifas->DataSet() != cdsTarifas) gridTarifas->SetDataSet(cdsTarifas);
  if (gridSuplementos->DataSet() != cdsSuplementos) gridSuplementos->SetDataSet(cdsSuplementos);
}

// Changes in a detail set do not alter the state of the brand's record, so it is put into edit
// here. Only the browse state is acted on, which makes repeated calls harmless.
void TfrmTarifas_EditarTarifa::ActivarEdicio() {
  if (cdsDatos->Active() && cdsDatos->State() == TDataSetState::dsBrowse && !cdsDatos->IsEmpty()) cdsDatos->Edit();
}

void TfrmTarifas_EditarTarifa::btnTarifa_NuevaClick() {
  // The row being typed is posted first; if that throws, no new row is added and the message comes
  // from the button's wrapper.
  if (cdsTarifas->Editing()) cdsTarifas->Post();
  cdsTarifas->Append();
}

void TfrmTarifas_EditarTarifa::btnTarifa_EliminarClick() {
  if (!cdsTarifas->Active() || cdsTarifas->IsEmpty() || cdsTarifas->FieldByName(S("TAR_ID"))->IsNull()) return;
  if (!Confirmar(_("¿ Está seguro que desea eliminar la Tarifa seleccionada ?"))) return;
  // Removes the row from the window's set only; the database follows when GrabarDatos applies the
  // changes.
  cdsTarifas->Delete();
}

// The choice comes back through OnSeleccionarRegistre, not as a result here.
void TfrmTarifas_EditarTarifa::btnSuplemento_NuevoClick() { buscarSuplemento_->Buscar(); }

void TfrmTarifas_EditarTarifa::btnSuplemento_EliminarClick() {
  if (!cdsSuplementos->Active() || cdsSuplementos->IsEmpty() || cdsSuplementos->FieldByName(S("SXP_ID"))->IsNull())
    return;
  if (!Confirmar(_("¿ Está seguro que desea eliminar el Suplemento seleccionado ?"))) return;
  cdsSuplementos->Delete();
}

bool TfrmTarifas_EditarTarifa::buscarSuplementoSeleccionarRegistre(const QVariant& supId) {
  // Locate also leaves the supplier's list on the chosen supplement, and the values copied below
  // are read from that row.
  if (supId.isNull() || !cdsSuplementosProveedor->Locate(S("SUP_ID"), supId)) return false;
  // Must precede the search for a duplicate, which moves the cursor away from a row still being
  // edited.
  if (cdsSuplementos->Editing()) cdsSuplementos->Post();
  // A brand holds each supplement once. When it is already there, the cursor stays on the existing
  // row.
  if (cdsSuplementos->Locate(S("SXP_SUP_ID"), supId)) {
    MostrarAviso(_("El suplemento ya está en la tarifa de esta marca"));
    return false;
  }
  TClientDataSet* p = cdsSuplementosProveedor;
  cdsSuplementos->Append();
  TProcedimientoClave k{S("PR_CRIS_SUP_X_MAR_AutoInc")};
  // Same key scheme as the tariff rows, with this table's own counter.
  cdsSuplementos->FieldByName(S("SXP_ID"))->SetValue(k.Ejecutar(cdsSuplementos->ConnectionName()) * MaxUbicaciones +
                                                      IdUbicacion);
  cdsSuplementos->FieldByName(S("SXP_MAR_ID"))->SetValue(cdsDatos->FieldByName(S("ID"))->Value());
  cdsSuplementos->FieldByName(S("SXP_SUP_ID"))->SetValue(supId);
  // The supplier's prices are copied as a starting point; the brand's row can then be edited
  // without touching the supplier's list.
  cdsSuplementos->FieldByName(S("SXP_PVO"))->SetValue(p->FieldByName(S("SUP_PVO"))->Value());
  cdsSuplementos->FieldByName(S("SXP_PVP"))->SetValue(p->FieldByName(S("SUP_PVP"))->Value());
  cdsSuplementos->FieldByName(S("SXP_PORCENTAJE"))->SetValue(0);
  for (const char* c : {"SUP_SUPLEMENTO", "SUP_DESCRIPCION", "SUT_TIPO"}) {
    TField* f = cdsSuplementos->FieldByName(S(c));
    f->SetReadOnly(false);  // shown at once; not written
    f->SetValue(p->FieldByName(S(c))->Value());
    f->SetReadOnly(true);
  }
  cdsSuplementos->Post();
  return true;
}

bool TfrmTarifas_EditarTarifa::GrabarDatos() {
  // Values still being typed join the pending changes only once posted, so both sets are posted
  // before anything is applied.
  if (cdsTarifas->Editing()) cdsTarifas->Post();
  if (cdsSuplementos->Editing()) cdsSuplementos->Post();
  // One transaction: a refused row leaves every change pending in the window.
  TTransaccion t(cdsDatos->ConnectionName());
  if (!TfrmFicha::GrabarDatos()) return false;
  // Zero errors are tolerated: one refused row ends the save before Commit. A set without changes
  // is skipped.
  for (TClientDataSet* ds : {cdsTarifas, cdsSuplementos})
    if (ds->ChangeCount() > 0 && ds->ApplyUpdates(0) != 0) return false;
  // Reached only when the brand and both detail sets have been written.
  t.Commit();
  return true;
}
