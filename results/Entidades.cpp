/*
 * Shows one bank with its accounts, and the list of banks from which such cards open. The bank
 * goes through the card's own dataset, while its accounts live in a second one, cdsCuentas,
 * reloaded for each bank and written separately. Accounts are added and edited in another window
 * that calls CuentaGuardada back; cancelling and reactivating are done here by flipping a flag, so
 * no row is deleted. Each of these paths ends in RefrescarCuentas, because other windows work from
 * the data module's shared account list and not from this card's.
 */
#include "results/Entidades.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "results/Cajas.h"
#include "results/Cuentas.h"
#include "results/Entidades_Cuentas.h"

namespace {
// Adds a text column worked out on the client from the flag column, which the dataset's query must
// therefore return. The name is captured by value because the handler runs long after this call
// has ended.
void CampoEstado(TClientDataSet* ds, const QString& oculto) {
  ds->AddCalcField(QStringLiteral("ESTADO"), TFieldType::ftString, 10);
  ds->OnCalcFields = [oculto](TClientDataSet& d) {
    d.FieldByName(QStringLiteral("ESTADO"))->SetAsString(TextoEstado(d.FieldByName(oculto)->Value()));
  };
}
}  // namespace

TfrmEntidades::TfrmEntidades(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Bancos"));
  cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM CX_ENTIDADES WHERE ENT_ID = :ID"));
  spGeneraID.StoredProcName = QStringLiteral("CX_ENTIDADES_AutoInc");

  // The bank's accounts, written on their own.
  cdsCuentas = new TClientDataSet(this);
  // Same name as the data module's list but a different dataset: this one holds the accounts of a
  // single bank, and refreshing it does not refresh the shared one.
  cdsCuentas->setObjectName(QStringLiteral("cdsCuentas"));
  cdsCuentas->SetConnectionName(cdsDatos->ConnectionName());
  cdsCuentas->SetCommandText(QStringLiteral(
      "SELECT CUE_ID, CUE_ALIAS, CUE_OCULTO, CUE_ENTIDAD, CUE_OFICINA, CUE_DC, CUE_NUMERO FROM CX_CUENTAS "
      "WHERE CUE_ENT_ID = :ENT_ID ORDER BY CUE_ALIAS"));
  // Changes to an account go to this table and find their row by CUE_ID, so that column has to
  // stay in the query even though the grid hides it.
  cdsCuentas->SetUpdateTableName(QStringLiteral("CX_CUENTAS"));
  cdsCuentas->SetKeyFields(QStringLiteral("CUE_ID"));
  CampoEstado(cdsCuentas, QStringLiteral("CUE_OCULTO"));
  // Done in the handler because the dataset is closed and opened again for each bank; the labels
  // and hidden columns are set at every opening.
  cdsCuentas->AfterOpen = [](TClientDataSet& ds) {
    ds.FieldByName(QStringLiteral("CUE_ID"))->SetVisible(false);
    ds.FieldByName(QStringLiteral("CUE_OCULTO"))->SetVisible(false);
    const char* etiquetas[][2] = {{"CUE_ALIAS", "Alias"},     {"ESTADO", "Estado"}, {"CUE_ENTIDAD", "Entidad"},
                                  {"CUE_OFICINA", "Oficina"}, {"CUE_DC", "D.C."},   {"CUE_NUMERO", "nº Cuenta"}};
    for (const auto& e : etiquetas) ds.FieldByName(QString::fromLatin1(e[0]))->SetDisplayLabel(_(e[1]));
  };

  auto* raiz = new QVBoxLayout(Cuerpo());
  auto* grpBanco = new QGroupBox(_("Banco "), Cuerpo());
  grpBanco->setObjectName(QStringLiteral("grpBanco"));
  auto* l = new QFormLayout(grpBanco);
  auto edit = [this, grpBanco](const char* nombre, const char* campo) {
    return CrearControl<TWzEditAvancat>(grpBanco, nombre, dsDatos, QString::fromLatin1(campo));
  };
  txtEntidad = edit("txtEntidad", "ENT_ENTIDAD");
  txtCodigo = edit("txtCodigo", "ENT_CODIGO");
  txtTelefono = edit("txtTelefono", "ENT_TELEFONO");
  txtFax = edit("txtFax", "ENT_FAX");
  txtURL = edit("txtURL", "ENT_URL");
  txtMail = edit("txtMail", "ENT_MAIL");
  txtDireccion = edit("txtDireccion", "ENT_DIRECCION");
  txtPoblacion = edit("txtPoblacion", "ENT_POBLACION");
  txtCP = edit("txtCP", "ENT_CP");
  txtProvincia = edit("txtProvincia", "ENT_PROVINCIA");
  l->addRow(_("Entidad"), txtEntidad);
  l->addRow(_("Código Entidad"), txtCodigo);
  l->addRow(_("Teléfono"), txtTelefono);
  l->addRow(_("FAX "), txtFax);
  l->addRow(_("URL"), txtURL);
  l->addRow(_("E-mail"), txtMail);
  l->addRow(_("Dirección"), txtDireccion);
  l->addRow(_("Población"), txtPoblacion);
  l->addRow(_("Código Postal"), txtCP);
  l->addRow(_("Provincia"), txtProvincia);
  raiz->addWidget(grpBanco);

  pgcEntidad = new QTabWidget(Cuerpo());
  pgcEntidad->setObjectName(QStringLiteral("pgcEntidad"));
  auto* tabCuentas = new QWidget(pgcEntidad);
  auto* lc = new QVBoxLayout(tabCuentas);
  auto* barra = new QHBoxLayout;
  auto boton = [tabCuentas, barra](const char* nombre, const QString& texto) {
    auto* b = new QToolButton(tabCuentas);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setText(texto);
    b->setToolTip(texto);
    barra->addWidget(b);
    return b;
  };
  btnCuenta_Nueva = boton("btnCuenta_Nueva", _("Añadir una nueva Cuenta"));
  btnCuenta_Editar = boton("btnCuenta_Editar", _("Editar Cuenta"));
  btnCuenta_Eliminar = boton("btnCuenta_Eliminar", _("Anular Cuenta"));
  btnCuenta_Reactivar = boton("btnCuenta_Reactivar", _("Reactivar Cuenta"));
  barra->addStretch(1);
  lc->addLayout(barra);
  gridCuentas = new TGridDatos(tabCuentas);
  gridCuentas->setObjectName(QStringLiteral("gridCuentas"));
  lc->addWidget(gridCuentas, 1);
  pgcEntidad->addTab(tabCuentas, _("Cuentas "));
  memComentarios = new TWzMemoAvancat(pgcEntidad);
  memComentarios->setObjectName(QStringLiteral("memComentarios"));
  memComentarios->SetDataSource(dsDatos, QStringLiteral("ENT_COMENTARIOS"));
  pgcEntidad->addTab(memComentarios, _("Comentarios"));
  raiz->addWidget(pgcEntidad, 1);

  connect(btnCuenta_Nueva, &QToolButton::clicked, this, [this] { btnCuenta_NuevaClick(); });
  connect(btnCuenta_Editar, &QToolButton::clicked, this, [this] { btnCuenta_EditarClick(); });
  connect(btnCuenta_Eliminar, &QToolButton::clicked, this, [this] { btnCuenta_EliminarClick(); });
  connect(btnCuenta_Reactivar, &QToolButton::clicked, this, [this] { btnCuenta_ReactivarClick(); });
  // Activating a row edits it just like the button does, so btnCuenta_EditarClick has to cope with
  // an empty grid.
  connect(gridCuentas, &TGridDatos::Activada, this, [this] { btnCuenta_EditarClick(); });
  resize(640, 620);
}

// Loads the accounts of the bank now on the card. The key is taken after the base call and becomes
// the query's only parameter.
void TfrmEntidades::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  const qint64 id = Clave();
  try {
    // The grid lets go of the dataset before it closes and gets it back once it is open. If the
    // read fails in between, the error is shown and the grid stays without data, while the account
    // buttons stop at their own Active test.
    gridCuentas->SetDataSet(nullptr);
    cdsCuentas->Close();
    cdsCuentas->ParamByName(QStringLiteral("ENT_ID")).SetValue(id);
    cdsCuentas->Open();
    gridCuentas->SetDataSet(cdsCuentas);
    // Comes after the grid has its dataset again, since PintarAnuladas does nothing on a grid
    // without a model.
    PintarAnuladas(gridCuentas, QStringLiteral("CUE_OCULTO"));
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

// Called by the account window after a save. The card's list has its own try block, so a failure
// there is shown and the shared list is still refreshed.
void TfrmEntidades::CuentaGuardada() {
  try {
    if (cdsCuentas->Active()) cdsCuentas->Refresh();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
  RefrescarCuentas();
}

void TfrmEntidades::btnCuenta_NuevaClick() {
  // An account needs its bank in the database first.
  if (cdsDatos->State() == TDataSetState::dsInsert || cdsDatos->UpdateStatus() == TUpdateStatus::usInserted) {
    if (!Guardar(true)) return;
  }
  const qint64 id = Clave();
  if (id <= 0) return;
  // The callback can arrive after this card has been closed. The QPointer turns null then and the
  // call does nothing, where a plain this would point to a destroyed window.
  QPointer<TfrmEntidades> yo(this);
  try {
    TfrmEntidades_Cuentas::CreateNuevaCuenta(this, id, [yo] { if (yo) yo->CuentaGuardada(); }, cdsCuentas);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void TfrmEntidades::btnCuenta_EditarClick() {
  if (!cdsCuentas->Active() || cdsCuentas->IsEmpty()) return;
  TField* f = cdsCuentas->FieldByName(QStringLiteral("CUE_ID"));
  // Without a key there is no account to open.
  if (f->IsNull()) return;
  QPointer<TfrmEntidades> yo(this);
  try {
    TfrmEntidades_Cuentas::CreateCuenta(this, f->AsLargeInt(), [yo] { if (yo) yo->CuentaGuardada(); }, cdsCuentas);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void TfrmEntidades::btnCuenta_EliminarClick() { MarcarCuenta(1); }
void TfrmEntidades::btnCuenta_ReactivarClick() { MarcarCuenta(0); }

// Writes the flag of the current row: 1 cancels the account and 0 brings it back. The change goes
// straight to the server and does not wait for the card to be saved.
void TfrmEntidades::MarcarCuenta(int oculto) {
  if (!cdsCuentas->Active() || cdsCuentas->IsEmpty()) return;
  // Written at once, so it takes the right to change the card, whatever the controls allow.
  if (!Derechos.Modificar) {
    MostrarAviso(_("No tiene permisos para Modificar"));
    return;
  }
  try {
    cdsCuentas->Edit();
    cdsCuentas->FieldByName(QStringLiteral("CUE_OCULTO"))->SetAsInteger(oculto);
    cdsCuentas->Post();
    cdsCuentas->ApplyUpdates(0);
  } catch (const std::exception& e) {
    // A failure before or during Post leaves the row in edit state, which Cancel undoes. One while
    // sending leaves a posted change pending, which CancelUpdates drops; otherwise the grid would
    // show a state the server never took, and the next ApplyUpdates would send it again.
    if (cdsCuentas->State() != TDataSetState::dsBrowse) cdsCuentas->Cancel();
    cdsCuentas->CancelUpdates();
    MostrarFalloGuardar(e);
    return;
  }
  // Reached only after a successful write. The card's own row already holds the new flag, so just
  // the shared list is read again.
  RefrescarCuentas();
}

// --- list -----------------------------------------------------------------------------------------

TfrmEntidades_Gestion::TfrmEntidades_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setWindowTitle(_("Entidades"));
  // The left join keeps banks whose ENT_EMP_ID matches no company; they appear with an empty
  // company name.
  cdsDatos->SetCommandText(QStringLiteral(
      "select E.ENT_ID, E.ENT_EMP_ID, E.ENT_ENTIDAD, E.ENT_CODIGO, E.ENT_TELEFONO, E.ENT_FAX, E.ENT_DIRECCION, "
      "E.ENT_POBLACION, O.EMP_NOMBRE_COMERCIAL, E.ENT_OCULTO from CX_ENTIDADES E "
      "left join AX_EMPRESAS O on O.ID = E.ENT_EMP_ID order by E.ENT_ENTIDAD"));
  // The query joins two tables, so the one that receives changes has to be named.
  cdsDatos->SetUpdateTableName(QStringLiteral("CX_ENTIDADES"));
  CampoEstado(cdsDatos, QStringLiteral("ENT_OCULTO"));
  ClaseFicha = TfrmFicha::Apertura<TfrmEntidades>();
  CampoDescripcion = QStringLiteral("ENT_ENTIDAD");
  btnActivar = BotonActivar(this, _("Reactivar la Entidad"));
  connect(btnActivar, &QToolButton::clicked, this, [this] { btnActivarClick(); });
}

void TfrmEntidades_Gestion::FormCreate() {
  // Opened before the base FormCreate because the lines below need the fields to exist. Moving the
  // column and colouring the rows wait until the base has run, as they act on the grid itself.
  cdsDatos->Open();
  for (const char* oculto : {"ENT_ID", "ENT_EMP_ID", "ENT_OCULTO"}) cdsDatos->FieldByName(QString::fromLatin1(oculto))->SetVisible(false);
  const char* etiquetas[][2] = {{"ENT_ENTIDAD", "Entidad"},     {"ESTADO", "Estado"},          {"ENT_CODIGO", "Código"},
                                {"ENT_TELEFONO", "Teléfono"},   {"ENT_FAX", "Fax"},            {"ENT_DIRECCION", "Dirección"},
                                {"ENT_POBLACION", "Población"}, {"EMP_NOMBRE_COMERCIAL", "Empresa"}};
  for (const auto& e : etiquetas) cdsDatos->FieldByName(QString::fromLatin1(e[0]))->SetDisplayLabel(_(e[1]));
  TfrmGestion::FormCreate();
  gridResultats->MoverColumna(QStringLiteral("ESTADO"), 1);
  PintarAnuladas(gridResultats, QStringLiteral("ENT_OCULTO"));
}

// Refreshing the list of banks also re-reads the shared accounts, so the windows that use them
// keep up.
void TfrmEntidades_Gestion::cdsDatosAfterRefresh() {
  TfrmGestion::cdsDatosAfterRefresh();
  RefrescarCuentas();
}

void TfrmEntidades_Gestion::btnActivarClick() { ReactivarFilaLista(this); }
