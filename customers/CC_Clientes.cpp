/*
 * Keeps corporate clients in two lists, opticians and companies, and edits one client in a card
 * with its invoices, delivery notes, patients and sales. A list opens the card through
 * CreateOptica or CreateEmpresa, which set the client's kind; the kind then decides which tabs
 * show. The card's constructor only builds controls and prepares queries; RefrescarRelacionats
 * fills them through Leer and Columnas once the client row is known. Other cards are opened with a
 * callback that reads the affected list again, held by a QPointer because either window may close
 * first. Actions that need the client's key save a new client before going on.
 */
#include "customers/CC_Clientes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "customers/CC_Albaran.h"
#include "customers/Clientes_Corporativos.h"
#include "customers/Clientes_Gestion.h"
#include "dataset/Field.h"
#include "dataset/TextoNumero.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "platform/Errores.h"

namespace {

// For ASCII text such as SQL, field and object names. Captions with accents are UTF-8 in this
// source and go through QString::fromUtf8 or _() instead, since Latin-1 would split an accented
// letter into two characters.
QString S(const char* c) { return QString::fromLatin1(c); }

// Both ends are included, so the year combo has 201 years after its "all" entry. ValorAnoCC and
// FormCreate work with 1899, one less than the first year, and must change together with
// kPrimerAno.
constexpr int kPrimerAno = 1900, kUltimoAno = 2100;

// Shows only the columns named, in that order, with their captions.
void Columnas(TClientDataSet* ds, TGridDatos* g, std::initializer_list<std::pair<const char*, const char*>> columnas) {
  // A closed dataset leaves the grid as it was, so callers open the dataset first.
  if (!ds->Active()) return;
  for (int i = 0; i < ds->FieldCount(); ++i) ds->Fields(i)->SetVisible(false);
  // A name the query doesn't return is skipped here and again when the columns are moved.
  for (const auto& [campo, titulo] : columnas)
    if (TField* f = ds->FindField(S(campo))) {
      f->SetVisible(true);
      f->SetDisplayLabel(_(QString::fromUtf8(titulo)));
    }
  // Visibility and captions are set before the grid gets the dataset; the moves come after because
  // they ask the grid for its columns.
  g->SetDataSet(ds);
  int pos = 0;
  // pos advances only for columns the grid has, so a missing one leaves no gap: with the second of
  // three absent, the third goes to position 1.
  for (const auto& c : columnas)
    if (g->Columna(S(c.first)) >= 0) g->MoverColumna(S(c.first), pos++);
}

// Runs one statement with its values bound by position, so their order must follow the "?" marks.
// Passing false to database() keeps it from opening a closed connection; a failure in prepare or
// exec is thrown as EDatabaseError with the server's message, so callers need no result check.
void Ejecutar(const QString& conexion, const QString& sql, const QVariantList& valores) {
  QSqlQuery q(QSqlDatabase::database(conexion, false));
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
}

// A period of a list: its year and month, -1 for all.
const char* kPeriodo = "(CAST(:ANO AS INTEGER) = -1 OR EXTRACT(YEAR FROM %1) = :ANO) AND "
                       "(CAST(:MES AS INTEGER) = -1 OR EXTRACT(MONTH FROM %1) = :MES)";

// One arg() call replaces both %1 marks with the column. The name goes straight into the SQL, so
// pass only fixed column names. A row with a null date is listed only when year and month are both
// -1, because EXTRACT then gives null and the comparison doesn't hold.
QString Periodo(const char* columna) { return S(kPeriodo).arg(S(columna)); }

}  // namespace

// Entry 0 is "all" and entry n is the year 1899 + n. ValorAnoCC turns the position back into a
// year, so the text is never parsed and its thousands point does no harm.
QStringList EntradasAnoCC() {
  QStringList l{_("(Todos)")};
  // Shown as the shop reads them, with the thousands point ("1.900").
  const QLocale espanol(QLocale::Spanish, QLocale::Spain);
  for (int a = kPrimerAno; a <= kUltimoAno; ++a) l << TextoNumero(qint64(a), espanol);
  return l;
}

// The position is the month number, with 0 for "all"; ValorMesCC relies on this order.
QStringList EntradasMesCC() {
  QStringList l{_("(Todos)")};
  for (const char* m : {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto", "Septiembre",
                        "Octubre", "Noviembre", "Diciembre"})
    l << _(S(m));
  return l;
}

// Entry 1 gives 1900, entry 125 gives 2024 and entry 201 gives 2100. Entry 0, a combo with nothing
// selected (-1) and anything past 201 give -1, which the queries read as no limit on the year.
int ValorAnoCC(int entrada) { return entrada > 0 && entrada <= kUltimoAno - kPrimerAno + 1 ? 1899 + entrada : -1; }
// Same rule for months: 1 to 12 pass through unchanged, anything else is -1.
int ValorMesCC(int entrada) { return entrada > 0 && entrada <= 12 ? entrada : -1; }

// --- the lists -------------------------------------------------------------------------------------

TfrmCC_Gestion::TfrmCC_Gestion(QWidget* owner, TTipo tipo) : TfrmGestion(owner), tipo_(tipo) {
  const bool optica = tipo == TTipo::Optica;
  setObjectName(optica ? S("frmCC_Optica_Gestion") : S("frmCC_Empresa_Gestion"));
  setWindowTitle(optica ? _("Gestión de Clientes Corporativos - Ópticas") : _("Gestión de Clientes Corporativos - Empresas"));
  // The two kinds are separate flags, not one code, so a client with both set would appear in both
  // lists. CCC_ID closes the sort so that equal trade names keep a fixed order.
  cdsDatos->SetCommandText(S("SELECT CCC_ID, CCC_NOMBRE_COMERCIAL, CCC_RAZON_SOCIAL, CCC_CONTACTO, CCC_TELF1, "
                             "CCC_POBLACION, CCC_OCULTO FROM CC_CLIENTE WHERE ") +
                           (optica ? S("CCC_OPTICA = 1") : S("CCC_EMPRESA = 1")) +
                           S(" ORDER BY CCC_NOMBRE_COMERCIAL, CCC_ID"));
  cdsDatos->SetUpdateTableName(S("CC_CLIENTE"));
  // Opening covers the first read and cdsDatosAfterRefresh the later ones, so the shared list of
  // corporate clients is renewed along with this one.
  cdsDatos->AfterOpen = [this](TClientDataSet&) { RefrescarCorporativos(); };
  ClaseFicha = TfrmFicha::Apertura<TfrmCC_Cliente>();
  CampoDescripcion = S("CCC_NOMBRE_COMERCIAL");
  // Hidden clients stay in the table but out of the list. New rows are given CCC_OCULTO = 0 in the
  // card's cdsDatosAfterInsert, which this condition needs, as a null would not equal 0.
  FiltrosExtra = {S("CCC_OCULTO = 0")};
  // Typed names are matched here, never put into the filter's text ("%", "_" and quotes literal).
  cdsDatos->OnFilterRecord = [this](TClientDataSet& ds) {
    // An empty box accepts any row, and a row must pass both boxes. Case is ignored but accents
    // are not: "ÓPT" finds "Óptica", "opt" does not. The handler reads razon_ and comercial_, not
    // the edits, so AplicarFiltroNombres must copy the text before it filters again.
    auto contiene = [](const QString& texto, const QString& buscado) {
      return buscado.isEmpty() || texto.contains(buscado, Qt::CaseInsensitive);
    };
    return contiene(ds.FieldByName(S("CCC_RAZON_SOCIAL"))->AsString(), razon_) &&
           contiene(ds.FieldByName(S("CCC_NOMBRE_COMERCIAL"))->AsString(), comercial_);
  };
  auto* filtros = new QWidget(this);
  filtros->setObjectName(S("pnlFiltros"));
  auto* fl = new QHBoxLayout(filtros);
  fl->setContentsMargins(4, 2, 4, 2);
  txtRazonSocial = new QLineEdit(filtros);
  txtRazonSocial->setObjectName(S("txtRazonSocial"));
  txtNombreComercial = new QLineEdit(filtros);
  txtNombreComercial->setObjectName(S("txtNombreComercial"));
  fl->addWidget(new QLabel(_("Razón Social"), filtros));
  fl->addWidget(txtRazonSocial, 1);
  fl->addWidget(new QLabel(_("N. Comercial"), filtros));
  fl->addWidget(txtNombreComercial, 1);
  if (auto* v = qobject_cast<QVBoxLayout*>(layout())) v->insertWidget(1, filtros);
  for (QLineEdit* e : {txtRazonSocial, txtNombreComercial})
    connect(e, &QLineEdit::textChanged, this, [this] { AplicarFiltroNombres(); });
}

// The dataset is opened first because its fields are needed to set captions and visibility, and
// the base FormCreate runs last, when those are ready. CCC_ID and CCC_OCULTO stay hidden yet are
// still read, the latter for the filter.
void TfrmCC_Gestion::FormCreate() {
  if (!cdsDatos->Active()) cdsDatos->Open();
  for (int i = 0; i < cdsDatos->FieldCount(); ++i) cdsDatos->Fields(i)->SetVisible(false);
  for (const auto& [campo, titulo] : {std::pair{"CCC_NOMBRE_COMERCIAL", "Nombre Comercial"},
                                      std::pair{"CCC_RAZON_SOCIAL", "Razón Social"}, std::pair{"CCC_CONTACTO", "Contacto"},
                                      std::pair{"CCC_TELF1", "Teléfono 1"}, std::pair{"CCC_POBLACION", "Población"}}) {
    TField* f = cdsDatos->FieldByName(S(campo));
    f->SetVisible(true);
    f->SetDisplayLabel(_(QString::fromUtf8(titulo)));
  }
  TfrmGestion::FormCreate();
}

void TfrmCC_Gestion::AltaFicha() {
  // The new button's visibility is the gate for this action, however it is called.
  // isVisibleTo(this) asks whether the button would show with the form, so it also answers
  // correctly while the form itself isn't on screen.
  if (!btnAlta->isVisibleTo(this)) return;
  QPointer<TfrmCC_Gestion> yo(this);
  // The card may outlive this list, so the callback checks the QPointer first. It passes an empty
  // QVariant because this kind of callback doesn't carry the saved key.
  auto alGuardar = [yo] { if (yo) yo->FichaGuardada(QVariant()); };
  if (tipo_ == TTipo::Optica)
    TfrmCC_Cliente::CreateOptica(this, alGuardar, cdsDatos);
  else
    TfrmCC_Cliente::CreateEmpresa(this, alGuardar, cdsDatos);
}

void TfrmCC_Gestion::cdsDatosAfterRefresh() {
  TfrmGestion::cdsDatosAfterRefresh();
  RefrescarCorporativos();
}

void TfrmCC_Gestion::RefrescarCorporativos() { RefrescarListaCorporativos(); }

void TfrmCC_Gestion::AplicarFiltroNombres() {
  const QString razon = txtRazonSocial->text(), comercial = txtNombreComercial->text();
  // Unchanged text ends here, so the rows aren't filtered again for nothing.
  if (razon == razon_ && comercial == comercial_) return;
  razon_ = razon;
  comercial_ = comercial;
  // The new text is already stored at this point, so a dataset opened later is filtered by what
  // the boxes show.
  if (!cdsDatos->Active()) return;
  TRelojEspera reloj;
  // The filter's text stays the same: the handler's rows are asked again.
  cdsDatos->SetFiltered(false);
  AplicarFiltros();
}

// --- the card --------------------------------------------------------------------------------------

TfrmCC_Cliente::TfrmCC_Cliente(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmCC_Cliente"));
  setWindowTitle(_("Cliente Corporativo"));
  // The card holds a single client, chosen by the :ID parameter.
  cdsDatos->SetCommandText(S("SELECT * FROM CC_CLIENTE WHERE CCC_ID = :ID"));
  spGeneraID.StoredProcName = S("CC_CLIENTE_AutoInc");

  auto* l = new QVBoxLayout(Cuerpo());
  l->setContentsMargins(4, 4, 4, 4);
  auto* grp = new QGroupBox(_("Datos del Cliente"), Cuerpo());
  grp->setObjectName(S("grpCliente"));
  auto* g = new QGridLayout(grp);
  // Fills the member pointer and also returns it, so a control can be created inside the call to
  // fila that places it.
  auto edit = [&](TWzEditAvancat*& e, const char* nombre, const char* campo, QWidget* padre) {
    return e = CrearControl<TWzEditAvancat>(padre, nombre, dsDatos, S(campo));
  };
  // The label takes column c and the control starts at c + 1, spanning ancho columns. The trade
  // name at column 0 with a span of 3 fills columns 0 to 3, so its neighbour starts at 4. The
  // label gets the control's own parent, which lets the same helper serve the client box and the
  // payment page.
  auto fila = [&](QGridLayout* rejilla, int f, int c, const char* etiqueta, QWidget* w, int ancho = 1) {
    rejilla->addWidget(new QLabel(_(QString::fromUtf8(etiqueta)), w->parentWidget()), f, c);
    rejilla->addWidget(w, f, c + 1, 1, ancho);
  };
  fila(g, 0, 0, "N. Comercial", edit(txtNombreComercial, "txtNombreComercial", "CCC_NOMBRE_COMERCIAL", grp), 3);
  fila(g, 0, 4, "CIF/NIF", edit(txtCIF, "txtCIF", "CCC_CIF", grp));
  fila(g, 1, 0, "Razón Social", edit(txtRazonSocial, "txtRazonSocial", "CCC_RAZON_SOCIAL", grp), 3);
  fila(g, 1, 4, "Contacto", edit(txtContacto, "txtContacto", "CCC_CONTACTO", grp));
  fila(g, 2, 0, "Dirección", edit(txtDireccion, "txtDireccion", "CCC_DIRECCION", grp), 3);
  fila(g, 2, 4, "Código Postal", edit(txtCP, "txtCP", "CCC_CP", grp));
  fila(g, 3, 0, "Población", edit(txtPoblacion, "txtPoblacion", "CCC_POBLACION", grp));
  fila(g, 3, 2, "Provincia", edit(txtProvincia, "txtProvincia", "CCC_PROVINCIA", grp));
  fila(g, 3, 4, "e-Mail", edit(txtEmail, "txtEmail", "CCC_E_MAIL", grp));
  fila(g, 4, 0, "Teléfono 1", edit(txtTelf1, "txtTelf1", "CCC_TELF1", grp));
  fila(g, 4, 2, "Teléfono 2", edit(txtTelf2, "txtTelf2", "CCC_TELF2", grp));
  fila(g, 4, 4, "Fax", edit(txtFax, "txtFax", "CCC_FAX", grp));
  // Columns 1, 3 and 5 hold the controls and share the spare width; the label columns keep their
  // size.
  for (int c : {1, 3, 5}) g->setColumnStretch(c, 1);
  l->addWidget(grp);
  // Leaving the trade name with no legal name gives it the trade name.
  connect(txtNombreComercial, &QLineEdit::editingFinished, this, [this] {
    // Focus can also leave the edit while the card is only being looked at; writing to the field
    // then would be wrong, so nothing happens unless the row is being edited.
    if (!cdsDatos->Active() || !cdsDatos->Editing()) return;
    TField* razon = cdsDatos->FieldByName(S("CCC_RAZON_SOCIAL"));
    const QString comercial = txtNombreComercial->text();
    // A legal name already typed is never overwritten, while one made only of spaces counts as
    // empty. The trade name comes from the edit itself, so this doesn't depend on the field having
    // received the text yet.
    if (razon->AsString().trimmed().isEmpty() && !comercial.trimmed().isEmpty()) razon->SetAsString(comercial);
  });

  pgcPaginas = new QTabWidget(Cuerpo());
  pgcPaginas->setObjectName(S("pgcPaginas"));
  l->addWidget(pgcPaginas, 1);

  // Creates the year, month and "pending only" controls of one page, with object names built from
  // the suffix, such as cmbAnoFacturas. The combos are filled before their signals are connected
  // further down, so adding the entries starts no query.
  auto periodo = [this](QWidget* p, QComboBox*& ano, QComboBox*& mes, QCheckBox*& pendientes, const char* nombre,
                        const QString& textoPendientes, QHBoxLayout* fila) {
    ano = new QComboBox(p);
    ano->setObjectName(S("cmbAno") + S(nombre));
    ano->addItems(EntradasAnoCC());
    mes = new QComboBox(p);
    mes->setObjectName(S("cmbMes") + S(nombre));
    mes->addItems(EntradasMesCC());
    pendientes = new QCheckBox(textoPendientes, p);
    pendientes->setObjectName(S("chkPendientes") + S(nombre));
    fila->addWidget(new QLabel(_("Año"), p));
    fila->addWidget(ano);
    fila->addWidget(new QLabel(_("Mes"), p));
    fila->addWidget(mes);
    fila->addWidget(pendientes);
  };
  auto boton = [](QPushButton*& b, const char* nombre, const char* texto, QWidget* p, QHBoxLayout* fila) {
    b = new QPushButton(_(QString::fromUtf8(texto)), p);
    b->setObjectName(S(nombre));
    fila->addWidget(b);
  };
  // Adds a tab with a row of controls above a grid and hands back both. The grid's name is the
  // page's with "tab" replaced by "grd", which is why three characters are cut. The cast relies on
  // CrearPagina giving its pages a QVBoxLayout.
  auto pagina = [this](const QString& titulo, TGridDatos*& grid, QHBoxLayout*& fila) {
    QWidget* p = CrearPagina(titulo);
    auto* v = static_cast<QVBoxLayout*>(p->layout());
    fila = new QHBoxLayout();
    v->addLayout(fila);
    grid = new TGridDatos(p);
    grid->setObjectName(S("grd") + p->objectName().mid(3));
    v->addWidget(grid, 1);
    return p;
  };
  // f and p are reused from page to page: pagina points f at the new row, and the controls that
  // follow go there. The order of these calls is the order of the tabs.
  QHBoxLayout* f = nullptr;
  QWidget* p = pagina(_("Facturación"), grdFacturas, f);
  periodo(p, cmbAnoFacturas, cmbMesFacturas, chkFacturasPendientes, "Facturas", _("Ver solo los pendientes de Cobro"), f);
  boton(btnEditarFactura, "btnEditarFactura", "Editar", p, f);
  f->addStretch();
  // Pages are found later by this title, so MostrarPaginas must use exactly the same text.
  p = pagina(_("Albaranes de Venda"), grdAlbaranes, f);
  periodo(p, cmbAnoAlbaranes, cmbMesAlbaranes, chkAlbaranesPendientes, "Albaranes",
          _("Ver solo los pendientes de Facturar"), f);
  boton(btnNuevoAlbaran, "btnNuevoAlbaran", "Nuevo", p, f);
  boton(btnEditarAlbaran, "btnEditarAlbaran", "Editar", p, f);
  f->addStretch();
  p = pagina(_("Pacientes"), grdPacientes, f);
  boton(btnBuscarPaciente, "btnBuscarPaciente", "Buscar nuevo Paciente", p, f);
  boton(btnNuevoPaciente, "btnNuevoPaciente", "Nueva Paciente", p, f);
  boton(btnEditarPaciente, "btnEditarPaciente", "Editar Paciente", p, f);
  boton(btnDesvincularPaciente, "btnDesvincularPaciente", "El Paciente ya no pertenece al Cliente Corporativo", p, f);
  boton(btnEliminarPaciente, "btnEliminarPaciente", "Eliminar Paciente", p, f);
  f->addStretch();
  p = pagina(_("Ventas"), grdVentas, f);
  periodo(p, cmbAnoVentas, cmbMesVentas, chkVentasPendientes, "Ventas", _("Ver solo los pendientes de Facturar"), f);
  boton(btnEditarVenta, "btnEditarVenta", "Editar", p, f);
  f->addStretch();

  // Payment and remarks.
  QWidget* adicional = CrearPagina(_("Datos Adicionales"));
  {
    auto* ga = new QGridLayout();
    static_cast<QVBoxLayout*>(adicional->layout())->addLayout(ga);
    cmbFormaPago = new TWzLookupComboAvancat(adicional);
    cmbFormaPago->setObjectName(S("cmbFormaPago"));
    // Without the data module or its list, the combo is still created and bound, but has no
    // entries to choose from.
    if (TClientDataSet* fp = dmData ? dmData->Lookup(S("cdsFormasPago")) : nullptr)
      cmbFormaPago->SetLista(fp, S("ID"), S("FPA_FORMA_PAGO"));
    cmbFormaPago->SetDataSource(dsDatos, S("CCC_FPA_ID"));
    fila(ga, 0, 0, "Forma de Pago", cmbFormaPago);
    fila(ga, 1, 0, "Días de Pago", edit(txtDiaPago, "txtDiaPago", "CCC_DIA_PAGO_1", adicional));
    fila(ga, 2, 0, "Mes de no Pago", edit(txtMesNoPago, "txtMesNoPago", "CCC_MES_NO_PAGO", adicional));
    ga->setColumnStretch(1, 1);
    static_cast<QVBoxLayout*>(adicional->layout())->addStretch(1);
  }
  QWidget* obs = CrearPagina(_("Observaciones"));
  auto* memo = new TWzMemoAvancat(obs);
  memo->setObjectName(S("memObservaciones"));
  memo->SetDataSource(dsDatos, S("CCC_OBSERVACIONES"));
  obs->layout()->addWidget(memo);

  auto nuevo = [this](const char* nombre, const QString& sql) { return NuevoDataSetFicha(nombre, sql); };
  // PTE_FACTURAR is 1 while at least one line of the note has no invoice line pointing to it: with
  // three lines and two invoiced it is 1, and a note without lines gives 0. UNIDADES is null, not
  // 0, for a note without lines, as SUM has no rows to add.
  cdsAlbaranes = nuevo("cdsAlbaranes",
                       S("SELECT A.CCA_ID, A.CCA_FECHA, A.CCA_CONCEPTO, A.CCA_NUMERO, "
                         "(SELECT SUM(L.CAL_UNIDADES) FROM CC_ALB_LINEAS L WHERE L.CAL_CCA_ID = A.CCA_ID) AS UNIDADES, "
                         "A.CCA_DTO, A.CCA_IMPORTE_DTO, A.CCA_IMPORTE_TOTAL, "
                         "IIF(EXISTS(SELECT 1 FROM CC_ALB_LINEAS L WHERE L.CAL_CCA_ID = A.CCA_ID AND NOT EXISTS("
                         "SELECT 1 FROM CC_FAC_LINEAS F WHERE F.CFL_CAL_ID = L.CAL_ID)), 1, 0) AS PTE_FACTURAR "
                         "FROM CC_ALBARAN A WHERE A.CCA_CCC_ID = :CCC_ID AND ") +
                           Periodo("A.CCA_FECHA") + S(" ORDER BY A.CCA_FECHA DESC, A.CCA_ID DESC"));
  // PTE_COBRO is 1 while at least one due date of the invoice has no payment date. An invoice paid
  // in part therefore still counts as pending, and one without due dates doesn't.
  cdsFacturas = nuevo("cdsFacturas",
                      S("SELECT F.CCF_ID, F.CCF_FECHA, F.CCF_NUMERO, F.CCF_CONCEPTO, "
                        "(SELECT SUM(L.CFL_UNIDADES) FROM CC_FAC_LINEAS L WHERE L.CFL_CCF_ID = F.CCF_ID) AS UNIDADES, "
                        "F.CCF_DTO, F.CCF_IMPORTE_DTO, F.CCF_IMPORTE_TOTAL, "
                        "IIF(EXISTS(SELECT 1 FROM CC_FAC_VENCIMIENTOS V WHERE V.CFV_CCF_ID = F.CCF_ID AND "
                        "V.CFV_FECHA_PAGO IS NULL), 1, 0) AS PTE_COBRO "
                        "FROM CC_FACTURA F WHERE F.CCF_CCC_ID = :CCC_ID AND ") +
                          Periodo("F.CCF_FECHA") + S(" ORDER BY F.CCF_FECHA DESC, F.CCF_ID DESC"));
  cdsPacientes = nuevo("cdsPacientes", S("SELECT ID, CLI_NOMBRE_COMPLETO, CLI_TELF1, CLI_OCULTO FROM CL_CLIENTES "
                                         "WHERE CLI_CCC_ID = :CCC_ID ORDER BY CLI_NOMBRE_COMPLETO, ID"));
  // EliminarPaciente edits this dataset and applies the change, so it needs the table and the key
  // to write to; the other lists are only read.
  cdsPacientes->SetUpdateTableName(S("CL_CLIENTES"));
  cdsPacientes->SetKeyFields(S("ID"));
  // The left join keeps sales whose customer is missing, with an empty name. Sales are chosen by
  // their own VTA_CCC_ID, not by the patient's present link.
  cdsVentas = nuevo("cdsVentas", S("SELECT V.ID, V.VTA_FECHA, C.CLI_NOMBRE_COMPLETO, V.VTA_DTO, V.VTA_DTO_IMPORTE, "
                                   "V.VTA_IMPORTE_TOTAL, V.VTA_FAC_NUMERO, V.VTA_FAC_FECHA FROM VT_VENTAS V "
                                   "LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID WHERE V.VTA_CCC_ID = :CCC_ID AND ") +
                                     Periodo("V.VTA_FECHA") + S(" ORDER BY V.VTA_FECHA DESC, V.ID DESC"));
  // "Only the pending ones" keeps the rows read; the period reads again.
  cdsAlbaranes->SetFilter(S("PTE_FACTURAR = 1"));
  cdsFacturas->SetFilter(S("PTE_COBRO = 1"));
  // This query has no computed pending column as the other two have, so a handler decides: a sale
  // without an invoice date is pending.
  cdsVentas->OnFilterRecord = [](TClientDataSet& ds) { return ds.FieldByName(S("VTA_FAC_FECHA"))->IsNull(); };
  const std::tuple<QCheckBox*, TClientDataSet*> pendientes[] = {
      {chkAlbaranesPendientes, cdsAlbaranes}, {chkFacturasPendientes, cdsFacturas}, {chkVentasPendientes, cdsVentas}};
  // The init-capture copies the dataset pointer out of the structured binding, which C++17 lambdas
  // cannot capture by name. A box ticked while its dataset is closed isn't lost, because Leer
  // reads the box again after opening.
  for (const auto& [chk, ds] : pendientes)
    connect(chk, &QCheckBox::toggled, this, [ds = ds](bool si) {
      if (ds->Active()) ds->SetFiltered(si);
    });
  // preparando_ holds these back while FormCreate sets the combos to today; otherwise changing
  // year and month would query the same list twice. The same guard serves the invoice and sale
  // combos below.
  for (QComboBox* c : {cmbAnoAlbaranes, cmbMesAlbaranes})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { if (!preparando_) EjecutarProtegido([this] { RefrescarAlbaranes(); }); });
  for (QComboBox* c : {cmbAnoFacturas, cmbMesFacturas})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { if (!preparando_) EjecutarProtegido([this] { RefrescarFacturas(); }); });
  for (QComboBox* c : {cmbAnoVentas, cmbMesVentas})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { if (!preparando_) EjecutarProtegido([this] { RefrescarVentas(); }); });

  // Connects a button to one of the card's methods inside EjecutarProtegido, so the methods can
  // let their exceptions out.
  auto al = [this](QPushButton* b, void (TfrmCC_Cliente::*accion)()) {
    connect(b, &QPushButton::clicked, this, [this, accion] { EjecutarProtegido([this, accion] { (this->*accion)(); }); });
  };
  al(btnNuevoAlbaran, &TfrmCC_Cliente::NuevoAlbaran);
  al(btnEditarAlbaran, &TfrmCC_Cliente::EditarAlbaran);
  al(btnBuscarPaciente, &TfrmCC_Cliente::BuscarPaciente);
  al(btnNuevoPaciente, &TfrmCC_Cliente::NuevoPaciente);
  al(btnEditarPaciente, &TfrmCC_Cliente::EditarPaciente);
  al(btnDesvincularPaciente, &TfrmCC_Cliente::DesvincularPaciente);
  al(btnEliminarPaciente, &TfrmCC_Cliente::EliminarPaciente);
  // Activating a row takes the same path as the edit button but passes by its enabled state, so
  // the methods check for themselves that there is a row and that the card exists.
  connect(grdAlbaranes, &TGridDatos::Activada, this, [this] { EjecutarProtegido([this] { EditarAlbaran(); }); });
  connect(grdPacientes, &TGridDatos::Activada, this, [this] { EjecutarProtegido([this] { EditarPaciente(); }); });
  // Opening a sale or an invoice of these lists waits for their cards.
  connect(btnEditarVenta, &QPushButton::clicked, this, [this] {
    EjecutarProtegido([this] {
      // The current row supplies both the key to open and, through cdsVentas, the list to browse,
      // so an empty list has nothing to open.
      if (!cdsVentas->Active() || cdsVentas->IsEmpty() || !HayFicha(S("TfrmVentas"))) return;
      ::AbrirFicha(S("TfrmVentas"), {nullptr, cdsVentas->FieldByName(S("ID"))->Value(),
                                     [c = QPointer<TfrmCC_Cliente>(this)] { if (c) c->RefrescarVentas(); }, {}, cdsVentas});
    });
  });
  connect(btnEditarFactura, &QPushButton::clicked, this, [this] {
    EjecutarProtegido([this] {
      if (!cdsFacturas->Active() || cdsFacturas->IsEmpty() || !HayFicha(S("TfrmCC_Factura"))) return;
      ::AbrirFicha(S("TfrmCC_Factura"), {this, cdsFacturas->FieldByName(S("CCF_ID"))->Value(),
                                         [c = QPointer<TfrmCC_Cliente>(this)] { if (c) c->RefrescarFacturas(); }, {},
                                         cdsFacturas});
    });
  });
  resize(1000, 680);
}

// The object name comes from the title with its spaces removed. Callers cast the layout to
// QVBoxLayout, so its type must not change.
QWidget* TfrmCC_Cliente::CrearPagina(const QString& titulo) {
  auto* p = new QWidget(pgcPaginas);
  p->setObjectName(S("tab") + TGridDatos::NombreClave(titulo).remove(QLatin1Char(' ')));
  auto* l = new QVBoxLayout(p);
  l->setContentsMargins(2, 2, 2, 2);
  pgcPaginas->addTab(p, titulo);
  return p;
}

// Compares against the title shown on the tab, so callers must pass the same translated text.
// Hidden tabs are still counted and found, which lets MostrarPaginas show them again. Null when no
// title matches.
QWidget* TfrmCC_Cliente::Pagina(const QString& titulo) const {
  for (int i = 0; i < pgcPaginas->count(); ++i)
    if (pgcPaginas->tabText(i) == titulo) return pgcPaginas->widget(i);
  return nullptr;
}

TfrmCC_Cliente* TfrmCC_Cliente::CrearNuevo(QWidget* owner, TAlGuardar alGuardar, TClientDataSet* navegacion, bool optica) {
  // The kind is set as the new row is made, before its lists are read.
  auto* f = TfrmFicha::CreateNuevaAlGuardar<TfrmCC_Cliente>(owner, std::move(alGuardar), navegacion);
  // With no new row being edited there is nothing to mark, and the card is returned as it stands.
  if (!f->cdsDatos->Active() || !f->cdsDatos->Editing()) return f;
  // Both flags are written, not just the chosen one, because cdsDatosAfterInsert fills them from
  // the client shown before. After this exactly one of them is 1.
  f->cdsDatos->FieldByName(optica ? S("CCC_OPTICA") : S("CCC_EMPRESA"))->SetAsInteger(1);
  f->cdsDatos->FieldByName(optica ? S("CCC_EMPRESA") : S("CCC_OPTICA"))->SetAsInteger(0);
  // Runs again so that optica_, empresa_ and the visible tabs follow the flags just written.
  f->RefrescarRelacionats();
  return f;
}

TfrmCC_Cliente* TfrmCC_Cliente::CreateEmpresa(QWidget* owner, TAlGuardar alGuardar, TClientDataSet* navegacion) {
  return CrearNuevo(owner, std::move(alGuardar), navegacion, false);
}

TfrmCC_Cliente* TfrmCC_Cliente::CreateOptica(QWidget* owner, TAlGuardar alGuardar, TClientDataSet* navegacion) {
  return CrearNuevo(owner, std::move(alGuardar), navegacion, true);
}

void TfrmCC_Cliente::FormCreate() {
  TfrmFicha::FormCreate();
  // Stays true while the combos are set, so their handlers don't query.
  preparando_ = true;
  const QDate hoy = QDate::currentDate();
  // The inverse of ValorAnoCC: 2024 gives entry 125. The month needs no shift, as entry 0 is "all"
  // and January is 1.
  for (QComboBox* c : {cmbAnoAlbaranes, cmbAnoFacturas, cmbAnoVentas}) c->setCurrentIndex(hoy.year() - 1899);
  for (QComboBox* c : {cmbMesAlbaranes, cmbMesFacturas, cmbMesVentas}) c->setCurrentIndex(hoy.month());
  preparando_ = false;
  // The invoices page is shown for both kinds of client, so it can be the first one whatever the
  // flags say.
  pgcPaginas->setCurrentWidget(Pagina(_("Facturación")));
  ActualizarBotones();
  // Cards can become available or go away while this one is open, so the buttons are checked again
  // on each notice.
  avisoAperturas_ = AvisarCambiosAperturas([c = QPointer<TfrmCC_Cliente>(this)](const QString&) {
    if (c) c->ActualizarBotones();
  });
  // The token is captured by value because destroyed is emitted from QObject's destructor, when
  // this class's members no longer exist.
  connect(this, &QObject::destroyed, [t = avisoAperturas_] { QuitarAvisoAperturas(t); });
}

// A button is enabled only if the card or service it opens is available. A new note is always
// possible since NuevoAlbaran creates its form directly, and unlinking or deleting a patient is
// left alone here because both work without another card.
void TfrmCC_Cliente::ActualizarBotones() {
  btnNuevoAlbaran->setEnabled(true);
  btnEditarAlbaran->setEnabled(HayFicha(S("TfrmCC_Albaran")));
  btnEditarFactura->setEnabled(HayFicha(S("TfrmCC_Factura")));
  btnEditarVenta->setEnabled(HayFicha(S("TfrmVentas")));
  btnBuscarPaciente->setEnabled(bool(Servicios().Clientes.ElegirCliente));
  btnNuevoPaciente->setEnabled(HayFicha(S("TfrmClientes")));
  btnEditarPaciente->setEnabled(HayFicha(S("TfrmClientes")));
}

void TfrmCC_Cliente::cdsDatosAfterInsert() {
  // A new row made with the card's own new button keeps the kind of the client shown before.
  const bool optica = optica_, empresa = empresa_;
  cdsDatos->FieldByName(S("CCC_OPTICA"))->SetAsInteger(optica ? 1 : 0);
  cdsDatos->FieldByName(S("CCC_EMPRESA"))->SetAsInteger(empresa ? 1 : 0);
  cdsDatos->FieldByName(S("CCC_OCULTO"))->SetAsInteger(0);
  TfrmFicha::cdsDatosAfterInsert();
}

void TfrmCC_Cliente::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  // Remembered for cdsDatosAfterInsert, which needs the kind of the previous client once the new
  // blank row has taken its place.
  optica_ = cdsDatos->FieldByName(S("CCC_OPTICA"))->AsInteger() == 1;
  empresa_ = cdsDatos->FieldByName(S("CCC_EMPRESA"))->AsInteger() == 1;
  MostrarPaginas();
  // The tabs already match the client at this point; only the queries are held back during
  // FormCreate.
  if (preparando_) return;
  TRelojEspera reloj;
  RefrescarAlbaranes();
  RefrescarFacturas();
  RefrescarPacientes();
  RefrescarVentas();
}

// Notes belong to opticians, patients and sales to companies; invoices, payment data and remarks
// stay visible for both. Only the tab is hidden: its lists are still read.
void TfrmCC_Cliente::MostrarPaginas() {
  auto mostrar = [this](const QString& titulo, bool si) {
    if (QWidget* w = Pagina(titulo)) pgcPaginas->setTabVisible(pgcPaginas->indexOf(w), si);
  };
  mostrar(_("Albaranes de Venda"), optica_);
  mostrar(_("Pacientes"), empresa_);
  mostrar(_("Ventas"), empresa_);
}

namespace {
// Closes the list, sets its parameters and opens it again for the client. ano is null for the
// patients, whose query has no period parameters; when ano is given, mes must be too.
void Leer(TClientDataSet* ds, qint64 cliente, QComboBox* ano, QComboBox* mes, QCheckBox* pendientes) {
  ds->Close();
  ds->ParamByName(S("CCC_ID")).SetValue(cliente);
  if (ano) {
    ds->ParamByName(S("ANO")).SetValue(ValorAnoCC(ano->currentIndex()));
    ds->ParamByName(S("MES")).SetValue(ValorMesCC(mes->currentIndex()));
  }
  ds->Open();
  // The filter follows the box after each opening, so changing the period keeps "only the pending
  // ones" in force.
  if (pendientes) ds->SetFiltered(pendientes->isChecked());
}
}  // namespace

void TfrmCC_Cliente::RefrescarAlbaranes() {
  // Leer comes first because Columnas does nothing on a closed dataset. CCA_ID is left out of the
  // columns but remains in the row for EditarAlbaran.
  Leer(cdsAlbaranes, Clave(), cmbAnoAlbaranes, cmbMesAlbaranes, chkAlbaranesPendientes);
  Columnas(cdsAlbaranes, grdAlbaranes,
           {{"CCA_FECHA", "Fecha"}, {"CCA_CONCEPTO", "Concepto"}, {"UNIDADES", "Unidades"}, {"CCA_DTO", "Dto."},
            {"CCA_IMPORTE_DTO", "Dto. Importe"}, {"CCA_IMPORTE_TOTAL", "Total"}, {"PTE_FACTURAR", "Pte. Facturar"}});
}

void TfrmCC_Cliente::RefrescarFacturas() {
  Leer(cdsFacturas, Clave(), cmbAnoFacturas, cmbMesFacturas, chkFacturasPendientes);
  Columnas(cdsFacturas, grdFacturas,
           {{"CCF_FECHA", "Fecha"}, {"CCF_NUMERO", "Número"}, {"CCF_CONCEPTO", "Concepto"}, {"UNIDADES", "Unidades"},
            {"CCF_DTO", "Dto."}, {"CCF_IMPORTE_DTO", "Dto. Importe"}, {"CCF_IMPORTE_TOTAL", "Total"},
            {"PTE_COBRO", "Pte. Cobro"}});
}

void TfrmCC_Cliente::RefrescarPacientes() {
  // Patients have neither a period nor a pending box, hence the three nulls.
  Leer(cdsPacientes, Clave(), nullptr, nullptr, nullptr);
  Columnas(cdsPacientes, grdPacientes, {{"CLI_NOMBRE_COMPLETO", "Nombre"}, {"CLI_TELF1", "Teléfono"}});
}

void TfrmCC_Cliente::RefrescarVentas() {
  Leer(cdsVentas, Clave(), cmbAnoVentas, cmbMesVentas, chkVentasPendientes);
  // VTA_FAC_FECHA isn't shown, though the pending filter still reads it from the row.
  Columnas(cdsVentas, grdVentas,
           {{"VTA_FECHA", "Fecha"}, {"CLI_NOMBRE_COMPLETO", "Paciente"}, {"VTA_DTO", "Dto."},
            {"VTA_DTO_IMPORTE", "Dto. Importe"}, {"VTA_IMPORTE_TOTAL", "Total"}, {"VTA_FAC_NUMERO", "nº Factura"}});
}

// --- delivery notes --------------------------------------------------------------------------------

void TfrmCC_Cliente::NuevoAlbaran() {
  // The note names the client's key: a client not stored yet is saved first.
  if (cdsDatos->State() == TDataSetState::dsInsert && !Guardar(true)) return;
  // Without a positive key the note would have no client to belong to.
  if (Clave() <= 0) return;
  TfrmCC_Albaran::CreateCliente(this, Clave(), [c = QPointer<TfrmCC_Cliente>(this)] { if (c) c->RefrescarAlbaranes(); },
                                cdsAlbaranes);
}

void TfrmCC_Cliente::EditarAlbaran() {
  if (!cdsAlbaranes->Active() || cdsAlbaranes->IsEmpty() || !HayFicha(S("TfrmCC_Albaran"))) return;
  ::AbrirFicha(S("TfrmCC_Albaran"), {this, cdsAlbaranes->FieldByName(S("CCA_ID"))->Value(),
                                     [c = QPointer<TfrmCC_Cliente>(this)] { if (c) c->RefrescarAlbaranes(); }, {},
                                     cdsAlbaranes});
}

// --- patients --------------------------------------------------------------------------------------

bool TfrmCC_Cliente::EnlazarPaciente(qint64 idCliente) {
  // Neither side may lack its key. A patient has a single CLI_CCC_ID, so linking one that belongs
  // to another corporate client moves it here.
  if (idCliente <= 0 || Clave() <= 0) return false;
  // One statement outside any open transaction: committed as it runs.
  Ejecutar(cdsDatos->ConnectionName(), S("UPDATE CL_CLIENTES SET CLI_CCC_ID = ? WHERE ID = ?"), {Clave(), idCliente});
  RefrescarPacientes();
  return true;
}

void TfrmCC_Cliente::BuscarPaciente() {
  if (!Servicios().Clientes.ElegirCliente) return;
  // The link is written with this client's key, so a new client must be stored before a patient is
  // chosen. If the save doesn't succeed, the action ends.
  if (cdsDatos->State() == TDataSetState::dsInsert && !Guardar(true)) return;
  if (Clave() <= 0) return;
  // The choice may arrive after the click has finished, outside its EjecutarProtegido, so the
  // callback has its own and checks that the card still exists.
  Servicios().Clientes.ElegirCliente(this, [c = QPointer<TfrmCC_Cliente>(this)](qint64 id, const QString&) {
    if (c) EjecutarProtegido([&] { c->EnlazarPaciente(id); });
  });
}

void TfrmCC_Cliente::NuevoPaciente() {
  if (!HayFicha(S("TfrmClientes"))) return;
  if (cdsDatos->State() == TDataSetState::dsInsert && !Guardar(true)) return;
  if (Clave() <= 0) return;
  TAperturaFicha a;
  // A new patient's id is known only once its card saves, so the link is made in the callback that
  // receives the key. Closing that card without saving links nothing.
  a.alGuardarClave = [c = QPointer<TfrmCC_Cliente>(this)](const QVariant& id) {
    if (c) EjecutarProtegido([&] { c->EnlazarPaciente(id.toLongLong()); });
  };
  a.navegacion = cdsPacientes;
  ::AbrirFicha(S("TfrmClientes"), a);
}

void TfrmCC_Cliente::EditarPaciente() {
  if (!cdsPacientes->Active() || cdsPacientes->IsEmpty() || !HayFicha(S("TfrmClientes"))) return;
  ::AbrirFicha(S("TfrmClientes"), {nullptr, cdsPacientes->FieldByName(S("ID"))->Value(),
                                   [c = QPointer<TfrmCC_Cliente>(this)] { if (c) c->RefrescarPacientes(); }, {},
                                   cdsPacientes});
}

void TfrmCC_Cliente::DesvincularPaciente() {
  if (!cdsPacientes->Active() || cdsPacientes->IsEmpty()) return;
  // Read before the question, so the answer applies to the patient that was current when it was
  // asked.
  const qint64 id = cdsPacientes->FieldByName(S("ID"))->AsLargeInt();
  if (!Confirmar(_("¿ Desea anotar que este Paciente ya no pertenece al Cliente Corporativo ?"))) return;
  // The second condition clears the link only if it still points to this client. If someone else
  // has moved the patient to another one meanwhile, no row matches and that link is kept.
  Ejecutar(cdsDatos->ConnectionName(), S("UPDATE CL_CLIENTES SET CLI_CCC_ID = NULL WHERE ID = ? AND CLI_CCC_ID = ?"),
           {id, Clave()});
  RefrescarPacientes();
}

void TfrmCC_Cliente::EliminarPaciente() {
  // The patient's row is not removed: only CLI_OCULTO is set to 1, and its link to the client
  // stays as it was.
  if (!cdsPacientes->Active() || cdsPacientes->IsEmpty()) return;
  // Hiding a customer is the customer cards' delete.
  if (!TieneDerechoEliminar(S("actClientes_Gestion"), true)) return;
  if (!Confirmar(_("¿ Desea eliminar este Paciente ?"))) return;
  try {
    // Post keeps the change in the dataset and ApplyUpdates sends it to the database; the 0 means
    // that no error is tolerated.
    cdsPacientes->Edit();
    cdsPacientes->FieldByName(S("CLI_OCULTO"))->SetAsInteger(1);
    cdsPacientes->Post();
    cdsPacientes->ApplyUpdates(0);
  } catch (...) {
    // A failure can come before or after Post. Cancel undoes an edit still open, and CancelUpdates
    // drops one posted but not stored; otherwise the row would look hidden here and the change
    // could go out with a later ApplyUpdates. The exception goes on to the caller's
    // EjecutarProtegido.
    if (cdsPacientes->Editing()) cdsPacientes->Cancel();
    cdsPacientes->CancelUpdates();
    throw;
  }
  RefrescarPacientes();
}
