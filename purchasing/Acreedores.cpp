/*
 * Builds the card that edits one creditor and the list that opens it. The card's constructor sets
 * up the queries, the child data sets and the controls; RefrescarRelacionats then fills what
 * depends on the loaded row: the payment method box, the contacts, the addresses and, through
 * Facturas_Abrir, the invoices. Month and year travel to the server as query parameters while the
 * invoice state is a filter on rows already loaded, so the filter is applied again after each
 * read. New contacts and addresses need the creditor's key, so an unsaved card is saved first.
 * After a save, the list also refreshes the creditor lists of the data module.
 */
#include "purchasing/Acreedores.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "purchasing/Compras_Facturas_Gastos.h"
#include "purchasing/Compras_Partes.h"
#include "purchasing/Proveedores.h"
#include "purchasing/Proveedores_Gestion.h"

namespace {

// For plain ASCII names and SQL only: each byte becomes one character, so an accented letter
// stored as two UTF-8 bytes would come out as two wrong characters. Visible texts with accents go
// through _() instead.
QString S(const char* s) { return QString::fromLatin1(s); }

// The creditor's columns the card edits; the web ordering password is no creditor's business and
// stays out of the card.
const char* const kColumnas =
    "SELECT ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CIF, PRV_CUENTA, PRV_CUENTA_CONTABLE, "
    "PRV_TELF_PEDIDOS_1, PRV_TELF_PEDIDOS_2, PRV_TELF_SECRETARIA, PRV_FAX_PEDIDOS, PRV_FPA_ID, PRV_IVA, PRV_REC_EQ, "
    "PRV_DIA_PAGO_1, PRV_DIA_PAGO_2, PRV_MES_NO_PAGO, PRV_DTO_GRAL_COMPRA, PRV_DTO_PP, PRV_COMENTARIOS, "
    "PRV_FECHA_ALTA, PRV_FECHA_ACTUALIZACION, PRV_OCULTO, PRV_ACREEDOR, PRV_MONT_DTO, PRV_CRIS_DTO, PRV_LENT_DTO, "
    "PRV_AUDI_DTO, PRV_OTRO_DTO, PRV_CONFIDENCIAL, PRV_PAGOS_PERIODICOS FROM PR_PROVEEDORES "
    "WHERE ID = :ID AND PRV_ACREEDOR = 1";

}  // namespace

using namespace ComprasPartes;

// Lists that are missing or still closed are passed over, so a save never opens a list that nobody
// is using.
void RefrescarAcreedoresDatos() {
  if (!dmData) return;
  for (const char* n : {"cdsAcreedores", "cdsAcreedor"})
    if (TClientDataSet* d = dmData->Lookup(S(n)); d && d->Active()) d->Refresh();
}

// --- the creditor card -------------------------------------------------------------------------------

TfrmAcreedores::TfrmAcreedores(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmAcreedores"));
  setWindowTitle(_("Acreedor "));
  TablaHistorico = 41;
  // The query also asks for PRV_ACREEDOR = 1, so the ID of a supplier that is not a creditor
  // brings no row into this card.
  cdsDatos->SetCommandText(S(kColumnas));
  cdsDatos->SetUpdateTableName(S("PR_PROVEEDORES"));
  spGeneraID.StoredProcName = S("PR_PROVEEDORES_AutoInc");
  // FormaPago is not a column of the query: it is looked up in cdsFormasPago with the key in
  // PRV_FPA_ID. txtIdFormaPagoExit relies on it to know whether the stored key has a description.
  if (TClientDataSet* fp = dmData ? dmData->Lookup(S("cdsFormasPago")) : nullptr)
    cdsDatos->AddLookupField(S("FormaPago"), TFieldType::ftString, S("PRV_FPA_ID"), fp, S("ID"), S("FPA_FORMA_PAGO"), 50);

  cdsContactos = NuevoDataSetFicha("cdsContactos", S(kSqlContactos));
  cdsDirecciones = NuevoDataSetFicha("cdsDirecciones", S(kSqlDirecciones));
  // A value of -1 switches a condition off: with MES = -1 the first half of the OR is true and the
  // date's month no longer matters. Each value goes in under two names, so March 2024 needs MES
  // and MES2 = 3, ANO and ANO2 = 2024. The left join keeps invoices that have no state.
  cdsFacturas = NuevoDataSetFicha("cdsFacturas", S(
      "SELECT G.GAF_ID, G.GAF_FECHA, G.GAF_NUMERO, G.GAF_CONCEPTO, E.FES_ESTADO, G.GAF_IVA, G.GAF_BASE, G.GAF_TOTAL, "
      "E.FES_ID FROM GA_FACTURAS G LEFT JOIN CO_FAC_ESTADOS E ON E.FES_ID = G.GAF_FES_ID "
      "WHERE G.GAF_PRV_ID = :PRV AND (:MES = -1 OR EXTRACT(MONTH FROM G.GAF_FECHA) = :MES2) "
      "AND (:ANO = -1 OR EXTRACT(YEAR FROM G.GAF_FECHA) = :ANO2) ORDER BY G.GAF_FECHA, G.GAF_ID"));

  buscarFormaPago = new TWzBuscarFitxa(this);
  buscarFormaPago->Titol = _("Buscar Forma de Pago");
  buscarFormaPago->Dades = dmData ? dmData->Lookup(S("cdsFormasPago")) : nullptr;
  // Receives the key picked in the search. A null key means nothing was chosen and leaves the
  // creditor as it was.
  buscarFormaPago->OnSeleccionarRegistre = [this](QObject*, const QVariant& v) {
    if (v.isNull() || !cdsDatos->Active()) return;
    // Only a card at rest has to be put into edit mode; one being inserted or edited already
    // accepts the value, and must stay in its present state.
    if (cdsDatos->State() == TDataSetState::dsBrowse) cdsDatos->Edit();
    cdsDatos->FieldByName(S("PRV_FPA_ID"))->SetValue(v);
    MostrarFormaPago();
  };

  auto* raiz = new QVBoxLayout(Cuerpo());
  raiz->setContentsMargins(4, 4, 4, 4);
  auto grupo = [this, raiz](const QString& titulo) {
    auto* g = new QGroupBox(titulo, Cuerpo());
    raiz->addWidget(g);
    return new QGridLayout(g);
  };
  // Adds a label at column c and its box at c + 1, so two pairs fill columns 0 to 3 of a row. A
  // null campo gives a box with no data source, whose text the form has to set itself.
  auto edit = [this](QGridLayout* g, const char* nombre, const char* campo, const QString& titulo, int f, int c) {
    auto* e = CrearControl<TWzEditAvancat>(g->parentWidget(), nombre, campo ? dsDatos : nullptr, campo ? S(campo) : QString());
    auto* l = new QLabel(titulo, g->parentWidget());
    l->setBuddy(e);
    g->addWidget(l, f, c);
    g->addWidget(e, f, c + 1);
    return e;
  };
  QGridLayout* g = grupo(_("Acreedor "));
  txtNombreComercial = edit(g, "txtNombreComercial", "PRV_NOMBRE_COMERCIAL", _("N. Comercial"), 0, 0);
  txtRazonSocial = edit(g, "txtRazonSocial", "PRV_RAZON_SOCIAL", _("Razón Social"), 0, 2);
  txtCIF = edit(g, "txtCIF", "PRV_CIF", _("CIF/NIF"), 1, 0);
  txtCuenta = edit(g, "txtCuenta", "PRV_CUENTA", _("nº Cliente"), 1, 2);
  txtCuentaContable = edit(g, "txtCuentaContable", "PRV_CUENTA_CONTABLE", _("Cta. Contable"), 2, 0);
  txtCuentaContable->setMaxLength(12);
  txtFechaAlta = edit(g, "txtFechaAlta", "PRV_FECHA_ALTA", _("Fecha Alta"), 2, 2);
  // The link's read-only hook is replaced by one that ignores its argument, so putting the card
  // into edit mode does not unlock the date. The direct call below covers the time before the hook
  // first runs.
  txtFechaAlta->Enlace()->SoloLectura = [e = txtFechaAlta](bool) { e->setReadOnly(true); };
  txtFechaAlta->setReadOnly(true);
  g = grupo(_(" Teléfonos "));
  txtTelfPedidos1 = edit(g, "txtTelfPedidos1", "PRV_TELF_PEDIDOS_1", _(" Pedidos"), 0, 0);
  txtTelfPedidos2 = CrearControl<TWzEditAvancat>(g->parentWidget(), "txtTelfPedidos2", dsDatos, S("PRV_TELF_PEDIDOS_2"));
  g->addWidget(txtTelfPedidos2, 0, 2);
  txtTelfSecretaria = edit(g, "txtTelfSecretaria", "PRV_TELF_SECRETARIA", _("Secre."), 1, 0);
  txtFax = edit(g, "txtFax", "PRV_FAX_PEDIDOS", _("FAX Pedidos"), 1, 2);
  g = grupo(_("Condiciones Económicas "));
  // The code box is not bound: it shows the key and opens the search.
  txtIdFormaPago = edit(g, "txtIdFormaPago", nullptr, _("Forma de Pago"), 0, 0);
  txtFormaPago = CrearControl<TWzEditAvancat>(g->parentWidget(), "txtFormaPago", dsDatos, S("FormaPago"));
  txtFormaPago->Enlace()->SoloLectura = [e = txtFormaPago](bool) { e->setReadOnly(true); };
  txtFormaPago->setReadOnly(true);
  // The description is skipped by the Tab key but can still be clicked, for instance to copy its
  // text.
  txtFormaPago->setFocusPolicy(Qt::ClickFocus);
  g->addWidget(txtFormaPago, 0, 2, 1, 2);
  txtIVA = edit(g, "txtIVA", "PRV_IVA", _("IVA"), 1, 0);
  txtRecEq = edit(g, "txtRecEq", "PRV_REC_EQ", _("Rec. Eq."), 1, 2);
  txtDiaPago1 = edit(g, "txtDiaPago1", "PRV_DIA_PAGO_1", _("Días de Pago"), 2, 0);
  txtDiaPago2 = CrearControl<TWzEditAvancat>(g->parentWidget(), "txtDiaPago2", dsDatos, S("PRV_DIA_PAGO_2"));
  g->addWidget(txtDiaPago2, 2, 2);
  txtMesNoPago = edit(g, "txtMesNoPago", "PRV_MES_NO_PAGO", _("Mes de no Pago"), 3, 0);
  txtDtoGral = edit(g, "txtDtoGral", "PRV_DTO_GRAL_COMPRA", _("Descuento  General de Compra"), 3, 2);
  txtDtoPP = edit(g, "txtDtoPP", "PRV_DTO_PP", _("Dto. PP"), 4, 0);
  // The code box has no binding, so its double click and its loss of focus are caught in
  // eventFilter.
  txtIdFormaPago->installEventFilter(this);

  pcDatos = new QTabWidget(Cuerpo());
  pcDatos->setObjectName(S("pcDatos"));
  raiz->addWidget(pcDatos, 1);
  auto pagina = [this](const char* nombre, const QString& titulo) {
    auto* w = new QWidget(pcDatos);
    w->setObjectName(S(nombre));
    pcDatos->addTab(w, titulo);
    return w;
  };
  // Wraps the button actions so that an exception from a data set or a query is shown to the user
  // and does not escape into Qt's event loop.
  auto conectar = [this](QToolButton* b, void (TfrmAcreedores::*accion)()) {
    connect(b, &QToolButton::clicked, this, [this, accion] {
      try {
        (this->*accion)();
      } catch (const std::exception& e) {
        MostrarExcepcion(e);
      }
    });
  };
  // Lays out a tab with three buttons above a grid. The pointers come in by reference because this
  // call is what fills the form's members; the prefix gives the object names, so "btnContactos"
  // yields "btnContactos_Alta".
  auto lista = [&](QWidget* p, const char* grid, TGridDatos*& rg, QToolButton*& alta, QToolButton*& editar,
                   QToolButton*& eliminar, const char* prefijo) {
    auto* v = new QVBoxLayout(p);
    auto* f = new QHBoxLayout;
    v->addLayout(f);
    alta = Boton(p, f, (S(prefijo) + S("_Alta")).toLatin1().constData(), _("Nueva Ficha"));
    editar = Boton(p, f, (S(prefijo) + S("_Editar")).toLatin1().constData(), _("Editar Ficha"));
    eliminar = Boton(p, f, (S(prefijo) + S("_Eliminar")).toLatin1().constData(), _("Eliminar Ficha"));
    f->addStretch(1);
    rg = Rejilla(p, grid);
    v->addWidget(rg, 1);
  };
  tsContactos = pagina("tsContactos", _("Contactos"));
  lista(tsContactos, "gridContactos", gridContactos, btnContactos_Alta, btnContactos_Editar, btnContactos_Eliminar,
        "btnContactos");
  tsDirecciones = pagina("tsDirecciones", _("Dirección"));
  lista(tsDirecciones, "gridDirecciones", gridDirecciones, btnDirecciones_Alta, btnDirecciones_Editar,
        btnDirecciones_Eliminar, "btnDirecciones");
  tsComentarios = pagina("tsComentarios", _("Comentarios"));
  {
    auto* v = new QVBoxLayout(tsComentarios);
    memComentarios = CrearControl<TWzMemoAvancat>(tsComentarios, "memComentarios", dsDatos, S("PRV_COMENTARIOS"));
    v->addWidget(memComentarios);
  }
  tsFacturas = pagina("tsFacturas", _("Facturas"));
  {
    // The tab gets the address of cargando_, not its value, so it sees the flag change later. The
    // three callbacks are, in order, reading the invoices again, filtering by state and opening
    // the selected invoice.
    const TPestanaPeriodo t = CrearPestanaPeriodo(
        tsFacturas, {"cmbMes", "cmbAno", "cmbEstados", "btnFacturas_Editar", "gridFacturas", _("Editar Ficha")},
        &cargando_, [this] { Facturas_Abrir(); }, [this] { cmbEstadosChange(); }, [this] { btnFacturas_EditarClick(); });
    cmbMes = t.mes;
    cmbAno = t.anyo;
    cmbEstados = t.estado;
    btnFacturas_Editar = t.editar;
    gridFacturas = t.grid;
  }
  conectar(btnContactos_Alta, &TfrmAcreedores::btnContactos_AltaClick);
  conectar(btnContactos_Editar, &TfrmAcreedores::btnContactos_EditarClick);
  conectar(btnContactos_Eliminar, &TfrmAcreedores::btnContactos_EliminarClick);
  conectar(btnDirecciones_Alta, &TfrmAcreedores::btnDirecciones_AltaClick);
  conectar(btnDirecciones_Editar, &TfrmAcreedores::btnDirecciones_EditarClick);
  conectar(btnDirecciones_Eliminar, &TfrmAcreedores::btnDirecciones_EliminarClick);
  resize(820, 680);
}

// Gives 0 when the card is closed or its row has no key yet; the child queries then run with PRV =
// 0.
qint64 TfrmAcreedores::Acreedor() const {
  if (!cdsDatos->Active()) return 0;
  const TField* f = cdsDatos->FieldByName(S("ID"));
  return f->IsNull() ? 0 : f->AsLargeInt();
}

void TfrmAcreedores::FormCreate() { TfrmFicha::FormCreate(); }

void TfrmAcreedores::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  const QDateTime hoy(QDate::currentDate(), QTime(0, 0));
  // Without this mark the saved row would match neither the card's query nor the list's, and would
  // vanish from both.
  cdsDatos->FieldByName(S("PRV_ACREEDOR"))->SetValue(1);
  // Rates, discounts and flags start at 0 and not null. PRV_OCULTO matters most: the list keeps
  // only rows where it equals 0, which a null would not satisfy.
  for (const char* c : {"PRV_IVA", "PRV_REC_EQ", "PRV_DTO_GRAL_COMPRA", "PRV_DTO_PP", "PRV_MONT_DTO", "PRV_CRIS_DTO",
                        "PRV_LENT_DTO", "PRV_AUDI_DTO", "PRV_OTRO_DTO", "PRV_CONFIDENCIAL", "PRV_PAGOS_PERIODICOS",
                        "PRV_OCULTO"})
    cdsDatos->FieldByName(S(c))->SetValue(0);
  for (const char* c : {"PRV_FECHA_ALTA", "PRV_FECHA_ACTUALIZACION"}) cdsDatos->FieldByName(S(c))->SetValue(hoy);
}

// The update date is stamped only after the base checks pass and only while the row is being
// edited, so a refused card keeps its old date and an untouched one is not modified.
bool TfrmAcreedores::Validar() {
  if (!TfrmFicha::Validar()) return false;
  if (cdsDatos->Editing()) cdsDatos->FieldByName(S("PRV_FECHA_ACTUALIZACION"))->SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
  return true;
}

// Has to be called whenever PRV_FPA_ID may have changed, here after loading and after a search. A
// null key shows as an empty box, not as 0.
void TfrmAcreedores::MostrarFormaPago() {
  const TField* f = cdsDatos->Active() ? cdsDatos->FieldByName(S("PRV_FPA_ID")) : nullptr;
  txtIdFormaPago->setText(f && !f->IsNull() ? QString::number(f->AsLargeInt()) : QString());
}

void TfrmAcreedores::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  // The legal name follows the trade name until one is typed.
  cdsDatos->FieldByName(S("PRV_NOMBRE_COMERCIAL"))->OnChange = [this](TField& f) {
    TField* razon = cdsDatos->FieldByName(S("PRV_RAZON_SOCIAL"));
    if (razon->IsNull() || razon->AsString().isEmpty()) razon->SetAsString(f.AsString());
  };
  MostrarFormaPago();
  const qint64 prv = Acreedor();
  Reabrir(cdsContactos, {{"PRV", prv}});
  Reabrir(cdsDirecciones, {{"PRV", prv}});
  Columnas(cdsContactos, {{"CON_NOMBRE", "Nombre"}, {"CON_APELLIDOS", "Apellidos"}, {"CON_CARGO", "Cargo"},
                          {"CON_MOVIL", "Telf. Móvil"}, {"CON_TELEFONO", "Teléfono (ext.)"}});
  Columnas(cdsDirecciones, {{"DIR_NOMBRE", "Titulo"}, {"DIR_DIR_COMPLETA", "Dirección"}, {"DIR_POBLACION", "Población"},
                            {"DIR_CP", "C. Postal"}, {"DIR_PROVINCIA", "Provincia"}});
  // This method runs again for later loads, so the grid is bound only the first time.
  if (gridContactos->DataSet() != cdsContactos) gridContactos->SetDataSet(cdsContactos);
  if (gridDirecciones->DataSet() != cdsDirecciones) gridDirecciones->SetDataSet(cdsDirecciones);
  {
    // Marks the two selector changes as the program's own and not the user's; the single call to
    // Facturas_Abrir below then reads the invoices once. The rollback object restores the flag
    // even if something throws.
    QScopedValueRollback<bool> c(cargando_, true);
    const QDate hoy = QDate::currentDate();
    // The month number serves directly as the index, so March selects entry 3 and entry 0 is not a
    // month.
    cmbMes->setCurrentIndex(hoy.month());
    cmbAno->setCurrentIndex(IndiceAnyo(hoy.year()));
  }
  Facturas_Abrir();
}

void TfrmAcreedores::Facturas_Abrir() {
  // Qt gives -1 for a combo box without a selection; there is no period to ask for then, and the
  // invoices stay as they are.
  if (cmbMes->currentIndex() < 0 || cmbAno->currentIndex() < 0) return;
  const int mes = MesSelector(cmbMes->currentIndex()), ano = AnyoSelector(cmbAno->currentIndex());
  Reabrir(cdsFacturas, {{"PRV", Acreedor()}, {"MES", mes}, {"MES2", mes}, {"ANO", ano}, {"ANO2", ano}});
  Columnas(cdsFacturas, {{"GAF_FECHA", "Fecha"}, {"GAF_NUMERO", "Núm Factura"}, {"GAF_CONCEPTO", "Descripción"},
                         {"FES_ESTADO", "Estado"}, {"GAF_IVA", "Importe IVA"}, {"GAF_BASE", "Importe Base"},
                         {"GAF_TOTAL", "Total"}});
  // The totals are added together with the first binding; doing it on every read would add the
  // same sums again.
  if (gridFacturas->DataSet() != cdsFacturas) {
    gridFacturas->SetDataSet(cdsFacturas);
    for (const char* c : {"GAF_IVA", "GAF_BASE", "GAF_TOTAL"}) gridFacturas->AnadirResumen(S(c), TTipoResumen::Suma);
  }
  // The rows have just been read anew, so the chosen state must be applied to them.
  cmbEstadosChange();
}

void TfrmAcreedores::cmbEstadosChange() {
  FiltrarPorEstado(*cdsFacturas, cmbEstados->currentData());
}

void TfrmAcreedores::btnFacturas_EditarClick() {
  if (!cdsFacturas->Active() || cdsFacturas->IsEmpty()) return;
  const QVariant id = cdsFacturas->FieldByName(S("GAF_ID"))->Value();
  if (id.isNull()) return;
  // The invoice window may still be open when this card is destroyed. The guarded pointer turns
  // null in that case and the callback does nothing; otherwise it rereads the invoices and filters
  // them again.
  QPointer<TfrmAcreedores> yo(this);
  TfrmFicha::CreateConIdAlGuardar<TfrmCompras_Facturas_Gastos>(this, id.toLongLong(), [yo] {
    if (!yo) return;
    yo->cdsFacturas->Refresh();
    yo->cmbEstadosChange();
  }, cdsFacturas);
}

void TfrmAcreedores::btnContactos_AltaClick() {
  // The order matters: GuardarSiNueva must succeed before Acreedor() is read, because a new
  // creditor has no key until it is saved and the contact would have no owner.
  if (GuardarSiNueva(*this)) NuevoContacto(this, cdsContactos, Acreedor());
}

void TfrmAcreedores::btnContactos_EditarClick() { EditarContacto(this, cdsContactos); }

void TfrmAcreedores::btnContactos_EliminarClick() {
  // Removing a contact counts as changing the creditor, so it depends on the right to modify, and
  // it runs on the card's own connection.
  EliminarContacto(*cdsContactos, Derechos.Modificar, cdsDatos->ConnectionName());
}

void TfrmAcreedores::btnDirecciones_AltaClick() {
  // As with contacts, the creditor must be stored first so that the address gets a real key.
  if (GuardarSiNueva(*this)) NuevaDireccion(this, cdsDirecciones, Acreedor());
}

void TfrmAcreedores::btnDirecciones_EditarClick() { EditarDireccion(this, cdsDirecciones); }

void TfrmAcreedores::btnDirecciones_EliminarClick() {
  EliminarDireccion(*cdsDirecciones, Derechos.Modificar, cdsDatos->ConnectionName());
}

void TfrmAcreedores::BuscarFormaPago() {
  // The code box is unbound, so its link cannot block it; this check keeps a double click from
  // changing a card that may not be edited. Dades is null when the data module has no payment
  // method list.
  if (!dsDatos->PuedeEditar() || !buscarFormaPago->Dades) return;
  buscarFormaPago->Buscar();
}

// The test is on the description of the stored key, not on the text in the box. A null key, or one
// without a description, opens the search when the user leaves the field.
void TfrmAcreedores::txtIdFormaPagoExit() {
  if (!cdsDatos->Active()) return;
  if (cdsDatos->FieldByName(S("FormaPago"))->AsString().isEmpty()) BuscarFormaPago();
}

bool TfrmAcreedores::eventFilter(QObject* o, QEvent* e) {
  if (o == txtIdFormaPago) {
    try {
      if (e->type() == QEvent::MouseButtonDblClick) {
        BuscarFormaPago();
        // The double click ends here, so the box does not also select a word.
        return true;
      }
      // Loss of focus is handled and then passed on, since the edit box still needs the event to
      // hide its cursor.
      if (e->type() == QEvent::FocusOut) txtIdFormaPagoExit();
    } catch (const std::exception& ex) {
      MostrarExcepcion(ex);
    }
  }
  return TfrmFicha::eventFilter(o, e);
}

// --- the creditor list -------------------------------------------------------------------------------

TfrmAcreedores_Gestion::TfrmAcreedores_Gestion(QWidget* owner)
    : TfrmGestion_NombresProveedor(owner, _("N. Comercial")) {
  setObjectName(S("frmAcreedores_Gestion"));
  setWindowTitle(_("Gestión de Acreedores"));
  cdsDatos->SetCommandText(S(
      "SELECT ID, PRV_ACREEDOR, PRV_FECHA_ACTUALIZACION, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CIF, PRV_OCULTO, "
      "PRV_TELF_SECRETARIA, PRV_TELF_PEDIDOS_1, PRV_TELF_PEDIDOS_2, PRV_MONT, PRV_CRIS, PRV_LENT, PRV_AUDI, PRV_OTRO "
      "FROM PR_PROVEEDORES WHERE PRV_ACREEDOR = 1 ORDER BY PRV_NOMBRE_COMERCIAL"));
  ClaseFicha = TfrmFicha::Apertura<TfrmAcreedores>();
  // The query reads hidden creditors too; this condition is what leaves them out of the list.
  FiltrosExtra = {S("PRV_OCULTO = 0")};
}

void TfrmAcreedores_Gestion::FormCreate() {
  // The data set is opened before the captions are set, because they are attached to its fields.
  if (!cdsDatos->Active()) cdsDatos->Open();
  Columnas(cdsDatos, {{"PRV_FECHA_ACTUALIZACION", "Fecha Act."},
                      {"PRV_NOMBRE_COMERCIAL", "Nombre Comercial"},
                      {"PRV_RAZON_SOCIAL", "Razón Social"},
                      {"PRV_CIF", "CIF"},
                      {"PRV_TELF_SECRETARIA", "Tel. Secretaria"},
                      {"PRV_TELF_PEDIDOS_1", "Tel. Pedidos 1"},
                      {"PRV_TELF_PEDIDOS_2", "Tel. Pedidos 2"}});
  cdsDatos->FieldByName(S("ID"))->SetDisplayLabel(_("Código"));
  TfrmGestion::FormCreate();
  gridResultats->AnadirResumen(S("PRV_NOMBRE_COMERCIAL"), TTipoResumen::Cuenta, S("Acreedores: %1"), S("Acreedores: %1"));
}

// The creditor is already stored at this point, so a failure while rereading the shared lists is
// only shown and does not reach the caller as a failed save.
void TfrmAcreedores_Gestion::FichaGuardada(const QVariant& id) {
  TfrmGestion::FichaGuardada(id);
  try {
    RefrescarAcreedoresDatos();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}
