/*
 * Edits corporate customers, which are CL_CLIENTES rows with a flag above zero, and lists them
 * with filters. The card's constructor builds datasets, pages and buttons; FormCreate then applies
 * the rights, and RefrescarRelacionats loads the related lists for the current key. Documents
 * travel with the record and are written when it is saved, while employees are linked by direct
 * updates and sales documents go through shared functions and services. Those actions end by
 * reloading their lists, which also marks again the pages that have content. Saving from the list
 * refreshes the shared lookup of companies.
 */
#include "customers/Clientes_Corporativos.h"

#include <QDate>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPointer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QVBoxLayout>

#include "customers/Clientes_Corporativos_InformeFacturacion.h"
#include "customers/Clientes_Documentos.h"
#include "customers/Clientes_Gestion.h"
#include "dataset/ClientDataSet.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "sales/core/Servicios.h"

// Null and 0 both mean an ordinary customer. CondicionCorporativo states the same rule in SQL, so
// a change in one has to be made in the other.
bool EsClienteCorporativo(const QVariant& marca) { return !marca.isNull() && marca.toLongLong() > 0; }

// With alias "C" this gives COALESCE(C.CLI_CC_CLIENTE_CORPORATIVO, 0) > 0; with an empty one the
// column goes without a dot. The COALESCE keeps the result from being null, which is what lets the
// employees' query put NOT in front of it.
QString CondicionCorporativo(const QString& alias) {
  return QStringLiteral("COALESCE(%1CLI_CC_CLIENTE_CORPORATIVO, 0) > 0").arg(alias.isEmpty() ? QString() : alias + QLatin1Char('.'));
}

// The lookup is shared through dmData, so whoever shows it needs it read again after a company is
// saved. It is opened if nobody had opened it yet. An error is shown and not thrown, as the save
// that led here is already done.
void RefrescarListaCorporativos() {
  TClientDataSet* cc = dmData ? dmData->Lookup(QStringLiteral("cdsClientesCorporativos")) : nullptr;
  if (!cc) return;
  try {
    if (cc->Active())
      cc->Refresh();
    else
      cc->Open();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

namespace {

using DocumentosCliente::Etiquetas;
using DocumentosCliente::OrdenarColumnas;
using DocumentosCliente::TEtiquetas;

// Each pair is a column of the query and its caption. The same list goes to Etiquetas for the
// captions and to OrdenarColumnas for the grid, so a column renamed in the SELECT has to be
// renamed here too.
const TEtiquetas kPresupuestos = {{"VTA_FECHA", "Fecha"},       {"CLI_NOMBRE_COMPLETO", "Titular del Presupuesto"},
                                  {"VTP_TIPO", "Tipo"},          {"VTA_CONCEPTO", "Concepto"},
                                  {"EMP_NOMBRE_COMERCIAL", "Óptica"}, {"VTA_IMPORTE_TOTAL", "Importe"}};
// Here ID is a captioned column, the sale's number; the quotations' list does not name it.
const TEtiquetas kVentas = {{"VTA_FECHA", "Fecha Venta"},
                            {"CLI_NOMBRE_COMPLETO", "Titular de la Venta"},
                            {"EMP_NOMBRE_COMERCIAL", "Óptica"},
                            {"ID", "Núm. Venta"},
                            {"VTA_IMPORTE_TOTAL", "Importe"}};
const TEtiquetas kFacturas = {{"FAC_FECHA", "Fecha"},
                              {"FAC_NUMERO", "Número"},
                              {"FAC_CONCEPTO", "Concepto"},
                              {"EMP_NOMBRE_COMERCIAL", "Óptica"},
                              {"FAC_IMPORTE_TOTAL", "Importe"}};
const TEtiquetas kEmpleados = {{"ID", "Código"}, {"CLI_NOMBRE", "Nombre"},   {"CLI_APELLIDOS", "Apellidos"},
                               {"CLI_NIF", "NIF"}, {"CLI_TELF1", "Teléfono"}, {"CLI_MOVIL", "Tlf. Móvil"}};

// One SELECT for quotations and sales, newest first and without the hidden ones. The condition is
// pasted after an AND and can use the aliases V, C, T and E; one that contains an OR at its top
// level must bring its own parentheses, or the hidden rows would come back through the second
// half.
QString Vistas(const QString& donde) {
  return QStringLiteral(
             "SELECT V.ID, V.VTA_FECHA, C.CLI_NOMBRE_COMPLETO, T.VTP_TIPO, V.VTA_CONCEPTO, E.EMP_NOMBRE_COMERCIAL, "
             "V.VTA_IMPORTE_TOTAL, V.VTA_CERRADA, V.VTA_FAC_NUMERO FROM VT_VENTAS V LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID "
             "LEFT JOIN VT_TIPOS T ON T.ID = V.VTA_VTP_ID LEFT JOIN AX_EMPRESAS E ON E.ID = V.ID_EMPRESA "
             "WHERE COALESCE(V.VTA_OCULTO, 0) = 0 AND ") +
         donde + QStringLiteral(" ORDER BY V.VTA_FECHA DESC, V.ID DESC");
}

}  // namespace

// --- the card ----------------------------------------------------------------------------------

TfrmClientes_Corporativos::TfrmClientes_Corporativos(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(QStringLiteral("frmClientes_Corporativos"));
  setWindowTitle(_("Clientes Corporativos"));
  // Same value as the list form sets in its constructor; the two are kept equal.
  TablaHistorico = 12;
  cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM CL_CLIENTES WHERE ID = :ID"));
  spGeneraID.StoredProcName = QStringLiteral("CL_CLIENTES_AutoInc");
  // Every post overwrites the update date with today's at midnight, which is why its box further
  // down is read-only.
  cdsDatos->BeforePost = [](TClientDataSet& ds) {
    ds.FieldByName(QStringLiteral("CLI_FECHA_ACT"))->SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
  };
  auto nuevo = [this](const char* nombre, const QString& sql) { return NuevoDataSetFicha(nombre, sql); };

  // Documents are nested under the record: written in its one apply.
  cdsDocumentos = nuevo("cdsDocumentos", QStringLiteral("SELECT DOC_ID, DOC_CLI_ID, DOC_NOMBRE, DOC_OBSERVACIONES, "
                                                        "DOC_DOCUMENTO FROM CL_DOCUMENTO WHERE DOC_CLI_ID = :ID "
                                                        "ORDER BY DOC_ID"));
  cdsDocumentos->SetKeyFields(QStringLiteral("DOC_ID"));
  // The same pair as in the query's WHERE: DOC_CLI_ID of the document against ID of the record.
  cdsDatos->AddDetail(cdsDocumentos, QStringLiteral("ID"), QStringLiteral("DOC_CLI_ID"));

  // The company's own quotations and those of its employees. For company 50 and an employee 71
  // whose CLI_CC_ID is 50, a quotation made out to 71 is listed as well.
  cdsPresupuestos = nuevo("cdsPresupuestos", Vistas(QStringLiteral(
      "V.VTA_PRESUPUESTO = 1 AND (V.VTA_CLI_ID = :CLI_ID OR C.CLI_CC_ID = :CLI_ID)")));
  // Sales follow another rule than quotations: being an employee is not enough. A sale to employee
  // 71 is listed for company 50 only if its VTA_FAC_CC_ID is 50.
  cdsVentas = nuevo("cdsVentas", Vistas(QStringLiteral(
      "V.VTA_VENTA = 1 AND (V.VTA_CLI_ID = :CLI_ID OR V.VTA_FAC_CC_ID = :CLI_ID)")));
  cdsFacturas = nuevo("cdsFacturas", QStringLiteral(
      "SELECT F.FAC_ID, F.FAC_FECHA, F.FAC_NUMERO, F.FAC_CONCEPTO, E.EMP_NOMBRE_COMERCIAL, F.FAC_IMPORTE_TOTAL, "
      "F.FAC_CERRADA FROM VT_FACTURA F LEFT JOIN AX_EMPRESAS E ON E.ID = F.FAC_EMP_ID WHERE F.FAC_CLI_ID = :CLI_ID "
      "ORDER BY F.FAC_FECHA DESC, F.FAC_ID DESC"));
  // Employees are customers whose CLI_CC_ID is this company. Hidden ones are left out, and so are
  // corporate customers, which AnadirEmpleado refuses for the same reason: a company is not an
  // employee of another.
  cdsEmpleados = nuevo("cdsEmpleados", QStringLiteral(
      "SELECT C.ID, C.CLI_NOMBRE, C.CLI_APELLIDOS, C.CLI_NIF, C.CLI_TELF1, C.CLI_MOVIL, E.EMP_NOMBRE_COMERCIAL "
      "FROM CL_CLIENTES C LEFT JOIN AX_EMPRESAS E ON E.ID = C.ID_EMPRESA "
      "WHERE C.CLI_CC_ID = :CLI_ID AND COALESCE(C.CLI_OCULTO, 0) = 0 AND NOT ") +
      CondicionCorporativo(QStringLiteral("C")) + QStringLiteral(" ORDER BY C.CLI_NOMBRE_COMPLETO"));

  auto* l = new QVBoxLayout(Cuerpo());
  l->setContentsMargins(4, 4, 4, 4);
  auto* grp = new QGroupBox(_("Datos de la Empresa"), Cuerpo());
  grp->setObjectName(QStringLiteral("grpEmpresa"));
  auto* g = new QGridLayout(grp);
  // Creates the box bound to its field, keeps it in the member and returns it, so that it can be
  // placed in the grid in the same expression.
  auto edit = [&](TWzEditAvancat*& e, const char* nombre, const char* campo) {
    return e = CrearControl<TWzEditAvancat>(grp, nombre, dsDatos, QString::fromLatin1(campo));
  };
  auto etiqueta = [&](const char* texto) { return new QLabel(_(texto), grp); };
  // If the lookup list is not there, the combo is still created and bound to its field, only
  // without a list to choose from. The card can therefore be built without dmData.
  auto lookup = [&](TWzLookupComboAvancat*& c, const char* nombre, const char* campo, const char* lista,
                    const char* clave, const char* texto) {
    c = new TWzLookupComboAvancat(grp);
    c->setObjectName(QString::fromLatin1(nombre));
    if (TClientDataSet* t = dmData ? dmData->Lookup(QString::fromLatin1(lista)) : nullptr)
      c->SetLista(t, QString::fromLatin1(clave), QString::fromLatin1(texto));
    c->SetDataSource(dsDatos, QString::fromLatin1(campo));
    return c;
  };
  g->addWidget(etiqueta("Nombre  Comercial "), 0, 0);
  g->addWidget(edit(txtNombreComercial, "txtNombreComercial", "CLI_CC_NOMBRE_COMERCIAL"), 0, 1, 1, 3);
  g->addWidget(etiqueta("Código"), 0, 4);
  g->addWidget(edit(txtCodigo, "txtCodigo", "ID"), 0, 5);
  // Employees, sales and documents refer to this key, so it is shown but not typed.
  txtCodigo->setReadOnly(true);
  g->addWidget(etiqueta("Razón Social"), 1, 0);
  g->addWidget(edit(txtRazonSocial, "txtRazonSocial", "CLI_CC_RAZON_SOCIAL"), 1, 1, 1, 3);
  g->addWidget(etiqueta("CIF/NIF"), 1, 4);
  g->addWidget(edit(txtNIF, "txtNIF", "CLI_NIF"), 1, 5);
  g->addWidget(etiqueta("Dirección"), 2, 0);
  g->addWidget(edit(txtDireccion, "txtDireccion", "CLI_DIRECCION"), 2, 1, 1, 3);
  g->addWidget(etiqueta("Código Postal"), 2, 4);
  g->addWidget(edit(txtCP, "txtCP", "CLI_CP"), 2, 5);
  g->addWidget(etiqueta("Población"), 3, 0);
  g->addWidget(edit(txtPoblacion, "txtPoblacion", "CLI_POBLACION"), 3, 1);
  g->addWidget(etiqueta("Provincia"), 3, 2);
  g->addWidget(edit(txtProvincia, "txtProvincia", "CLI_PROVINCIA"), 3, 3);
  g->addWidget(etiqueta("País"), 3, 4);
  g->addWidget(edit(txtPais, "txtPais", "CLI_PAIS"), 3, 5);
  g->addWidget(etiqueta("Teléfono 1"), 4, 0);
  g->addWidget(edit(txtTelf1, "txtTelf1", "CLI_TELF1"), 4, 1);
  g->addWidget(etiqueta("Teléfono 2"), 4, 2);
  g->addWidget(edit(txtTelf2, "txtTelf2", "CLI_MOVIL"), 4, 3);
  g->addWidget(etiqueta("e-Mail"), 4, 4);
  g->addWidget(edit(txtEmail, "txtEmail", "CLI_EMAIL"), 4, 5);
  g->addWidget(etiqueta("Tarifa Ventas"), 5, 0);
  g->addWidget(lookup(cmbTarifa, "cmbTarifa", "CLI_TAR_ID", "cdsTarifas", "TAR_ID", "TAR_TARIFA"), 5, 1);
  lblTipoFacturacion = etiqueta("Tipo Facturación");
  g->addWidget(lblTipoFacturacion, 5, 2);
  g->addWidget(lookup(cmbTipoFacturacion, "cmbTipoFacturacion", "CLI_FACTURACION_TIPO_FTP_ID", "cdsTiposFacturacion",
                      "FTP_ID", "FTP_TIPO_FACTURACION"),
               5, 3);
  g->addWidget(etiqueta("Fecha de Actualización"), 5, 4);
  g->addWidget(edit(txtFechaAct, "txtFechaAct", "CLI_FECHA_ACT"), 5, 5);
  txtFechaAct->setReadOnly(true);
  // Columns 1, 3 and 5 hold the boxes and share the spare width; the labels between them keep
  // their own.
  for (int c : {1, 3, 5}) g->setColumnStretch(c, 1);
  l->addWidget(grp);

  pgcPaginas = new QTabWidget(Cuerpo());
  pgcPaginas->setObjectName(QStringLiteral("pgcPaginas"));
  l->addWidget(pgcPaginas, 1);
  // From here on a page is found by its translated title: Pagina and ResaltarPaginas look for the
  // same text given here. A title changed in one place only would leave its page unfound.
  CrearPagina(_("Presupuestos"), grdPresupuestos);
  CrearPagina(_("Ventas"), grdVentas);
  QWidget* fac = CrearPagina(_("Facturas"), grdFacturas);
  {
    auto* b = new QHBoxLayout();
    btnImprimirFacturacion = new QPushButton(_("Imprimir Facturación"), fac);
    btnImprimirFacturacion->setObjectName(QStringLiteral("btnImprimirFacturacion"));
    b->addWidget(btnImprimirFacturacion);
    b->addStretch();
    // CrearPagina gives each page a QVBoxLayout, which is what makes the cast valid. Index 0 puts
    // the row of buttons above the grid.
    static_cast<QVBoxLayout*>(fac->layout())->insertLayout(0, b);
    connect(btnImprimirFacturacion, &QPushButton::clicked, this, [this] {
      // A company not saved yet has nothing to report on, so the button does nothing.
      if (Clave() <= 0 || cdsDatos->State() == TDataSetState::dsInsert) return;
      TfrmClientes_Corporativos_InformeFacturacion::Crear(
          this, cdsDatos->FieldByName(QStringLiteral("CLI_NOMBRE_COMPLETO"))->AsString(), Clave());
    });
  }
  QWidget* emp = CrearPagina(_("Empleados"), grdEmpleados);
  {
    auto* b = new QHBoxLayout();
    auto boton = [&](QPushButton*& p, const char* nombre, const char* texto) {
      p = new QPushButton(_(texto), emp);
      p->setObjectName(QString::fromLatin1(nombre));
      b->addWidget(p);
    };
    boton(btnAnadirEmpleado, "btnAnadirEmpleado", "Añadir Empleado");
    boton(btnEditarEmpleado, "btnEditarEmpleado", "Editar Empleado Seleccionado");
    boton(btnEliminarEmpleado, "btnEliminarEmpleado", "Eliminar Empleado Seleccionado");
    b->addStretch();
    static_cast<QVBoxLayout*>(emp->layout())->insertLayout(0, b);
    connect(btnAnadirEmpleado, &QPushButton::clicked, this, [this] { ElegirEmpleado(); });
    connect(btnEditarEmpleado, &QPushButton::clicked, this, [this] { EditarEmpleado(); });
    connect(btnEliminarEmpleado, &QPushButton::clicked, this, [this] { EliminarEmpleado(); });
    // No test of the edit button is needed here: EditarEmpleado makes its own checks before it
    // opens anything.
    connect(grdEmpleados, &TGridDatos::Activada, this, [this] { EditarEmpleado(); });
  }
  QWidget* docs = CrearPagina(_("Documentación"), grdDocumentos);
  // Set once here and again in RefrescarRelacionats, when the record's documents are there and
  // their columns can take captions.
  grdDocumentos->SetDataSet(cdsDocumentos);
  {
    auto* b = new QHBoxLayout();
    btnAdjuntarDocumento = new QPushButton(_("Adjuntar Documento"), docs);
    btnAdjuntarDocumento->setObjectName(QStringLiteral("btnAdjuntarDocumento"));
    btnVerDocumento = new QPushButton(_("Ver/Editar Documento Seleccionado"), docs);
    btnVerDocumento->setObjectName(QStringLiteral("btnVerDocumento"));
    btnEliminarDocumento = new QPushButton(_("Eliminar Documento Seleccionado"), docs);
    btnEliminarDocumento->setObjectName(QStringLiteral("btnEliminarDocumento"));
    b->addWidget(btnAdjuntarDocumento);
    b->addWidget(btnVerDocumento);
    b->addWidget(btnEliminarDocumento);
    b->addStretch();
    static_cast<QVBoxLayout*>(docs->layout())->insertLayout(0, b);
    connect(btnAdjuntarDocumento, &QPushButton::clicked, this, [this] {
      const QString fichero = QFileDialog::getOpenFileName(this, _("Adjuntar Documento"));
      // An empty name means the dialog was cancelled.
      if (!fichero.isEmpty()) AdjuntarDocumento(fichero);
    });
    connect(btnEliminarDocumento, &QPushButton::clicked, this, [this] { EliminarDocumento(); });
    connect(btnVerDocumento, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { VerDocumento(); }); });
  }
  // Has to follow the creation of the three sales pages, which it looks up by title, and of the
  // invoices' row of buttons, which it reuses.
  CrearBotonesVentas();
  auto* com = new QWidget(pgcPaginas);
  com->setObjectName(QStringLiteral("tabComentarios"));
  auto* lc = new QVBoxLayout(com);
  auto* memo = new TWzMemoAvancat(com);
  memo->setObjectName(QStringLiteral("memComentarios"));
  memo->SetDataSource(dsDatos, QStringLiteral("CLI_COMENTARIOS"));
  lc->addWidget(memo);
  pgcPaginas->addTab(com, _("Comentarios"));
  // Files can be dropped anywhere on the card, not just on the documents' page; dragEnterEvent
  // decides whether they are taken.
  setAcceptDrops(true);
  resize(1000, 680);
}

// Builds a page with its grid and returns the page so that the caller can add buttons; the grid
// goes out through the reference. Object names come from the title: for a key "Ventas" the page is
// tabVentas, and mid(3) drops the "tab" to name the grid grdVentas.
QWidget* TfrmClientes_Corporativos::CrearPagina(const QString& titulo, TGridDatos*& grid) {
  auto* p = new QWidget(pgcPaginas);
  p->setObjectName(QStringLiteral("tab") + TGridDatos::NombreClave(titulo).remove(QLatin1Char(' ')));
  auto* l = new QVBoxLayout(p);
  l->setContentsMargins(2, 2, 2, 2);
  grid = new TGridDatos(p);
  grid->setObjectName(QStringLiteral("grd") + p->objectName().mid(3));
  l->addWidget(grid, 1);
  pgcPaginas->addTab(p, titulo);
  return p;
}

QWidget* TfrmClientes_Corporativos::Pagina(const QString& titulo) const { return DocumentosCliente::Pagina(pgcPaginas, titulo); }

// The rights are applied here and not in the constructor, after the base class has done its own
// part. The billing type is shown only when VAT depends on the type of customer, the same
// condition under which Validar demands it.
void TfrmClientes_Corporativos::FormCreate() {
  TfrmFicha::FormCreate();
  if (QWidget* w = Pagina(_("Ventas"))) pgcPaginas->setCurrentWidget(w);
  lblTipoFacturacion->setVisible(IvaPorTipoCliente);
  cmbTipoFacturacion->setVisible(IvaPorTipoCliente);
  for (QPushButton* b : {btnAnadirEmpleado, btnEliminarEmpleado}) b->setEnabled(Derechos.Modificar);
  // Adding also needs a registered way to choose a customer, so this replaces the state the loop
  // above gave the button.
  btnAnadirEmpleado->setEnabled(Derechos.Modificar && bool(Servicios().Clientes.ElegirCliente));
  for (QPushButton* b : {btnAdjuntarDocumento, btnVerDocumento, btnEliminarDocumento}) b->setEnabled(Derechos.Modificar);
  grdDocumentos->SetEditable(Derechos.Modificar);
  ActualizarBotonesVentas();
  // Buttons whose window registers later come alive then.
  avisoAperturas_ = AvisarCambiosAperturas([c = QPointer<TfrmClientes_Corporativos>(this)](const QString&) {
    if (c) c->ActualizarBotonesVentas();
  });
}

TfrmClientes_Corporativos::~TfrmClientes_Corporativos() {
  // The notice is registered in FormCreate and has to be taken back with the card. A negative
  // number stands for none registered.
  if (avisoAperturas_ >= 0) QuitarAvisoAperturas(avisoAperturas_);
}

void TfrmClientes_Corporativos::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  // Without this mark the new record would be an ordinary customer to EsClienteCorporativo and to
  // the queries that use the same rule.
  cdsDatos->FieldByName(QStringLiteral("CLI_CC_CLIENTE_CORPORATIVO"))->SetAsInteger(1);
  // The default price list is proposed only when the settings name one; it can still be changed in
  // the combo before saving.
  if (dmData && dmData->Config().CFG_TARIFA_CLIENTE_CORPORATIVO() > 0)
    cdsDatos->FieldByName(QStringLiteral("CLI_TAR_ID"))->SetValue(dmData->Config().CFG_TARIFA_CLIENTE_CORPORATIVO());
}

bool TfrmClientes_Corporativos::GrabarDatos() {
  // A document being typed goes with the record in its one apply: a refused record leaves
  // no document written.
  if (cdsDocumentos->Editing()) cdsDocumentos->Post();
  return TfrmFicha::GrabarDatos();
}

bool TfrmClientes_Corporativos::Validar() {
  if (!TfrmFicha::Validar()) return false;
  // Asked only while the record is being edited and when the combo is visible: with it hidden, the
  // user could not answer the warning. A key of 0 counts as none chosen.
  if (IvaPorTipoCliente && cdsDatos->Editing() &&
      cdsDatos->FieldByName(QStringLiteral("CLI_FACTURACION_TIPO_FTP_ID"))->AsLargeInt() == 0) {
    MostrarAviso(_("Por favor, especifique su Tipo de Facturación por defecto"));
    cmbTipoFacturacion->setFocus();
    return false;
  }
  return true;
}

// Employees and sales are separate queries and are read again for the current key. Documents come
// nested in the record, so they are not reopened here: they only get their captions and are
// attached to the grid again.
void TfrmClientes_Corporativos::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  TRelojEspera reloj;
  RefrescarEmpleados();
  RefrescarVentas();
  Etiquetas(cdsDocumentos, DocumentosCliente::ColumnasDocumentos());
  grdDocumentos->SetDataSet(cdsDocumentos);
  ResaltarPaginas();
}

// Reloads quotations, sales and invoices together, whichever of them changed. It is also the
// callback of the document windows, so it relies on nothing but the current key.
void TfrmClientes_Corporativos::RefrescarVentas() {
  const qint64 id = Clave();
  const std::tuple<TGridDatos*, TClientDataSet*, const TEtiquetas*> vistas[] = {
      {grdPresupuestos, cdsPresupuestos, &kPresupuestos}, {grdVentas, cdsVentas, &kVentas},
      {grdFacturas, cdsFacturas, &kFacturas}};
  for (const auto& [g, ds, etiquetas] : vistas) {
    // Closed before the parameter changes, so that Open runs the query again with the new key.
    ds->Close();
    ds->ParamByName(QStringLiteral("CLI_ID")).SetValue(id);
    try {
      ds->Open();
    } catch (const std::exception& e) {
      // An error in one list is shown and the loop goes on, so the other two still load.
      MostrarExcepcion(e);
    }
    Etiquetas(ds, *etiquetas);
    g->SetDataSet(ds);
    // Comes after SetDataSet because it arranges columns of the grid, which are taken from the
    // dataset.
    OrdenarColumnas(g, *etiquetas);
  }
  ResaltarPaginas();
}

// Separate from RefrescarVentas so that a change of employees does not read the sales again. Same
// steps: close, set the key, open, captions, grid, order.
void TfrmClientes_Corporativos::RefrescarEmpleados() {
  cdsEmpleados->Close();
  cdsEmpleados->ParamByName(QStringLiteral("CLI_ID")).SetValue(Clave());
  try {
    cdsEmpleados->Open();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
  Etiquetas(cdsEmpleados, kEmpleados);
  grdEmpleados->SetDataSet(cdsEmpleados);
  OrdenarColumnas(grdEmpleados, kEmpleados);
  ResaltarPaginas();
}

// Marks the pages that have something in them. A list that could not be opened counts as empty,
// and so do comments made only of blanks.
void TfrmClientes_Corporativos::ResaltarPaginas() {
  auto marcar = [this](const QString& titulo, bool si) { DocumentosCliente::MarcarPagina(pgcPaginas, titulo, si); };
  auto filas = [](TClientDataSet* ds) { return ds->Active() && !ds->IsEmpty(); };
  marcar(_("Presupuestos"), filas(cdsPresupuestos));
  marcar(_("Ventas"), filas(cdsVentas));
  marcar(_("Facturas"), filas(cdsFacturas));
  marcar(_("Empleados"), filas(cdsEmpleados));
  marcar(_("Documentación"), filas(cdsDocumentos));
  marcar(_("Comentarios"), cdsDatos->Active() &&
                               !cdsDatos->FieldByName(QStringLiteral("CLI_COMENTARIOS"))->AsString().trimmed().isEmpty());
}

// --- documents -----------------------------------------------------------------------------------

void TfrmClientes_Corporativos::PonerEnEdicion() {
  // Only a record being browsed needs the change: in edit or insert it can be written already, and
  // a closed one is left alone. As errors are shown and not thrown, callers test Editing()
  // afterwards to learn whether it worked.
  if (cdsDatos->State() != TDataSetState::dsBrowse) return;
  try {
    cdsDatos->Edit();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

// True means the document was added to the record in memory; it reaches the database when the card
// is saved.
bool TfrmClientes_Corporativos::AdjuntarDocumento(const QString& fichero) {
  if (!Derechos.Modificar) return false;
  // Read before the record is put in edit, so that an unreadable file does not leave the card
  // waiting to be saved with no change in it.
  const std::optional<QByteArray> bytes = DocumentosCliente::LeerFichero(fichero);
  if (!bytes) return false;
  PonerEnEdicion();
  if (!cdsDatos->Editing()) return false;
  if (!DocumentosCliente::AnadirDocumento(cdsDocumentos, Clave(), fichero, *bytes)) return false;
  Etiquetas(cdsDocumentos, DocumentosCliente::ColumnasDocumentos());
  ResaltarPaginas();
  return true;
}

void TfrmClientes_Corporativos::EliminarDocumento() {
  if (!btnEliminarDocumento->isEnabled() || !cdsDocumentos->Active() || cdsDocumentos->IsEmpty()) return;
  if (!Confirmar(_("¿ Desea eliminar el Documento seleccionado?"))) return;
  // The record has to be in edit because the deletion is part of its changes: without that, there
  // would be nothing for the user to save.
  PonerEnEdicion();
  if (!cdsDatos->Editing()) return;
  cdsDocumentos->Delete();  // written with the record
  ResaltarPaginas();
}

void TfrmClientes_Corporativos::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls() && Derechos.Modificar) e->acceptProposedAction();
}

void TfrmClientes_Corporativos::dropEvent(QDropEvent* e) {
  const QStringList ficheros = DocumentosCliente::FicherosLocales(e->mimeData());
  e->acceptProposedAction();
  FicherosSoltados(ficheros);
}

// Separate from the drop event and based on plain paths only. The files are offered to the user
// first, and each one accepted goes through AdjuntarDocumento like one chosen from the dialog.
void TfrmClientes_Corporativos::FicherosSoltados(const QStringList& ficheros) {
  if (!Derechos.Modificar) return;
  DocumentosCliente::OfrecerFicheros(pgcPaginas, ficheros, [this](const QString& fichero) { AdjuntarDocumento(fichero); });
}

void TfrmClientes_Corporativos::VerDocumento() {
  if (!btnVerDocumento->isEnabled()) return;
  // The callback puts the record in edit and answers whether it is, since a changed document is
  // saved with the record.
  DocumentosCliente::VerDocumento(cdsDocumentos, [this] {
    PonerEnEdicion();
    return cdsDatos->Editing();
  });
}

// --- quotations, sales and invoices --------------------------------------------------------------

void TfrmClientes_Corporativos::CrearBotonesVentas() {
  auto fila = [this](const QString& pagina, std::initializer_list<std::pair<QPushButton**, std::pair<const char*, const char*>>> botones) {
    QWidget* p = Pagina(pagina);
    auto* l = static_cast<QVBoxLayout*>(p->layout());
    // The invoices' page has its row already (the invoicing report): the buttons go in front.
    QHBoxLayout* b = nullptr;
    // On a page whose first item is the grid, layout() gives null and a new row is made; on the
    // invoices' page it gives the row already there.
    if (l->count() > 0) b = qobject_cast<QHBoxLayout*>(l->itemAt(0)->layout());
    if (!b) {
      b = new QHBoxLayout();
      b->addStretch();
      l->insertLayout(0, b);
    }
    int i = 0;
    for (const auto& [boton, textos] : botones) {
      *boton = new QPushButton(_(textos.second), p);
      (*boton)->setObjectName(QString::fromLatin1(textos.first));
      // Inserting at 0, 1, 2 and so on keeps the order of the list and stays ahead of what the row
      // had. On the invoices' page the five new buttons take 0 to 4, which moves the report's
      // button to 5 and the stretch to 6.
      b->insertWidget(i++, *boton);
    }
  };
  fila(_("Presupuestos"), {{&btnNuevoPresupuesto, {"btnNuevoPresupuesto", "Añadir nuevo Presupuesto"}},
                           {&btnEditarPresupuesto, {"btnEditarPresupuesto", "Editar Presupuesto Seleccionado"}},
                           {&btnDuplicarPresupuesto, {"btnDuplicarPresupuesto", "Duplicar Presupuesto Seleccionado"}},
                           {&btnEliminarPresupuesto, {"btnEliminarPresupuesto", "Eliminar"}}});
  fila(_("Ventas"), {{&btnNuevaVenta, {"btnNuevaVenta", "Añadir nueva Venta"}},
                     {&btnEditarVenta, {"btnEditarVenta", "Editar Venta Seleccionada"}},
                     {&btnDuplicarVenta, {"btnDuplicarVenta", "Duplicar Venta Seleccionada"}},
                     {&btnEliminarVenta, {"btnEliminarVenta", "Eliminar"}}});
  fila(_("Facturas"), {{&btnNuevaFactura, {"btnNuevaFactura", "Añadir nueva Factura"}},
                       {&btnEditarFactura, {"btnEditarFactura", "Editar Factura Seleccionada"}},
                       {&btnDuplicarFactura, {"btnDuplicarFactura", "Duplicar Factura Seleccionada"}},
                       {&btnAbonarFactura, {"btnAbonarFactura", "Abonar Factura Seleccionada"}},
                       {&btnEliminarFactura, {"btnEliminarFactura", "Eliminar"}}});
  using DocumentosCliente::ClaveActual;
  // The action is copied into the connection, as the local objects here are gone by the time of
  // the click. EjecutarProtegido wraps it like the other actions of the card.
  auto al = [this](QPushButton* b, std::function<void()> accion) {
    connect(b, &QPushButton::clicked, this, [accion] { EjecutarProtegido(accion); });
  };
  // The selected key is looked up at each click. The first flag tells quotation from sale; the
  // second lets the window move through the list.
  auto editarPresupuesto = [this] { AbrirDocumentoVenta(ClaveActual(cdsPresupuestos, "ID"), true, true); };
  auto editarVenta = [this] { AbrirDocumentoVenta(ClaveActual(cdsVentas, "ID"), false, true); };
  auto editarFactura = [this] { AbrirFactura(ClaveActual(cdsFacturas, "FAC_ID")); };
  // Button and grid are connected together, so that the row and the button run the same action.
  DocumentosCliente::ConectarEditar(this, btnEditarPresupuesto, grdPresupuestos, editarPresupuesto);
  DocumentosCliente::ConectarEditar(this, btnEditarVenta, grdVentas, editarVenta);
  DocumentosCliente::ConectarEditar(this, btnEditarFactura, grdFacturas, editarFactura);
  al(btnNuevoPresupuesto, [this] { NuevoDocumentoVenta(true); });
  al(btnNuevaVenta, [this] { NuevoDocumentoVenta(false); });
  al(btnNuevaFactura, [this] { NuevaFactura(); });
  al(btnDuplicarPresupuesto, [this] { DuplicarVenta(true); });
  al(btnDuplicarVenta, [this] { DuplicarVenta(false); });
  al(btnEliminarPresupuesto, [this] { EliminarPresupuesto(); });
  al(btnEliminarVenta, [this] { EliminarVenta(); });
  al(btnDuplicarFactura, [this] { DuplicarFactura(false); });
  al(btnAbonarFactura, [this] { DuplicarFactura(true); });
  al(btnEliminarFactura, [this] { EliminarFactura(); });
}

// Called from FormCreate and again with each notice of a change in the registered windows, so a
// button can change state while the card is open.
void TfrmClientes_Corporativos::ActualizarBotonesVentas() {
  DocumentosCliente::ActualizarBotonesVentas({btnNuevoPresupuesto, btnEditarPresupuesto, btnDuplicarPresupuesto,
                                              btnEliminarPresupuesto, btnNuevaVenta, btnEditarVenta, btnDuplicarVenta,
                                              btnEliminarVenta, btnNuevaFactura, btnEditarFactura, btnDuplicarFactura,
                                              btnAbonarFactura, btnEliminarFactura});
}

void TfrmClientes_Corporativos::NuevoDocumentoVenta(bool presupuesto) {
  const auto& servicio = presupuesto ? Ventas::Servicios().CreatePresupuesto : Ventas::Servicios().CreateVenta;
  // Tested before the save below, so a company is not saved for a window that cannot open.
  if (!servicio) return;
  // Only a company not saved yet is saved first: the document names its key.
  if (cdsDatos->State() == TDataSetState::dsInsert && !Guardar(true)) return;
  if (Clave() <= 0) return;
  // Loaded before the window is created, for the action that matches the kind of document.
  CargarDerechosAccion(presupuesto ? DocumentosCliente::kPresupuestos : DocumentosCliente::kVentas);
  // The window works on its own and may still be open when this card is closed, hence the
  // QPointer. When the document is saved all three lists are reloaded, not just the one it belongs
  // to.
  servicio(nullptr, -1, QVariant(Clave()), [c = QPointer<TfrmClientes_Corporativos>(this)] { if (c) c->RefrescarVentas(); },
           presupuesto ? cdsPresupuestos : cdsVentas, -1, -1);
}

// Same order as NuevoDocumentoVenta: service, save of a new company, key, rights, window.
void TfrmClientes_Corporativos::NuevaFactura() {
  if (!Ventas::Servicios().CreateFacturaCliente) return;
  if (cdsDatos->State() == TDataSetState::dsInsert && !Guardar(true)) return;
  if (Clave() <= 0) return;
  CargarDerechosAccion(DocumentosCliente::kFacturas);
  Ventas::Servicios().CreateFacturaCliente(nullptr, Clave(), [c = QPointer<TfrmClientes_Corporativos>(this)] {
    if (c) c->RefrescarVentas();
  }, cdsFacturas);
}

// Without navegar no list is handed over, so the document opens on its own. DuplicarVenta uses it
// that way.
void TfrmClientes_Corporativos::AbrirDocumentoVenta(qint64 id, bool presupuesto, bool navegar) {
  DocumentosCliente::AbrirDocumentoVenta(id, presupuesto, navegar ? (presupuesto ? cdsPresupuestos : cdsVentas) : nullptr,
                                         [c = QPointer<TfrmClientes_Corporativos>(this)] { if (c) c->RefrescarVentas(); });
}

void TfrmClientes_Corporativos::AbrirFactura(qint64 id) {
  DocumentosCliente::AbrirFactura(id, cdsFacturas, [c = QPointer<TfrmClientes_Corporativos>(this)] {
    if (c) c->RefrescarVentas();
  });
}

// The list is read again only when the shared function reports a deletion; a refusal or a
// cancelled question leaves it as it was, with its selected row.
void TfrmClientes_Corporativos::EliminarVenta() {
  if (DocumentosCliente::EliminarVenta(cdsDatos->ConnectionName(), cdsVentas)) RefrescarVentas();
}

void TfrmClientes_Corporativos::EliminarPresupuesto() {
  if (DocumentosCliente::EliminarPresupuesto(cdsDatos->ConnectionName(), cdsPresupuestos)) RefrescarVentas();
}

// No value means nothing was duplicated. Otherwise the lists are reloaded first, so that the copy
// is already in its list when its window opens for editing.
void TfrmClientes_Corporativos::DuplicarVenta(bool presupuesto) {
  const std::optional<qint64> nuevo =
      DocumentosCliente::DuplicarVenta(cdsDatos->ConnectionName(), presupuesto ? cdsPresupuestos : cdsVentas, presupuesto);
  if (!nuevo) return;
  RefrescarVentas();
  AbrirDocumentoVenta(*nuevo, presupuesto, false);
}

void TfrmClientes_Corporativos::EliminarFactura() {
  if (DocumentosCliente::EliminarFactura(cdsDatos->ConnectionName(), cdsFacturas)) RefrescarVentas();
}

// Copies the selected invoice or, with abono, makes the refund of it; both buttons come here.
void TfrmClientes_Corporativos::DuplicarFactura(bool abono) {
  const std::optional<qint64> nuevo = DocumentosCliente::DuplicarFactura(
      cdsDatos->ConnectionName(), cdsFacturas, abono, _("¿ Desea Abonar la Factura seleccionada ?"));
  if (!nuevo) return;
  RefrescarVentas();
  // Unlike a duplicated sale, the invoice is opened with its list, so cdsFacturas has to have been
  // reloaded just before to contain it.
  AbrirFactura(*nuevo);
}

// --- employees -----------------------------------------------------------------------------------

void TfrmClientes_Corporativos::ElegirEmpleado() {
  // Checks the service too, because it is called a few lines below and an empty function would
  // throw.
  if (!btnAnadirEmpleado->isEnabled() || !Servicios().Clientes.ElegirCliente) return;
  // The employee names the company's key: a new company is saved first.
  if (cdsDatos->State() == TDataSetState::dsInsert && !Guardar(true)) return;
  if (Clave() <= 0) return;
  // The choice comes back through a callback, possibly after this card has been closed. The name
  // received is not needed: the reload brings it.
  Servicios().Clientes.ElegirCliente(this, [yo = QPointer<TfrmClientes_Corporativos>(this)](qint64 id, const QString&) {
    if (yo) yo->AnadirEmpleado(id);
  });
}

// Links an existing customer to this company with a direct update, so it takes effect at once and
// does not wait for the card to be saved. True only when the update ran without error.
bool TfrmClientes_Corporativos::AnadirEmpleado(qint64 idCliente) {
  const qint64 empresa = Clave();
  if (empresa <= 0 || idCliente <= 0) return false;
  if (idCliente == empresa) {
    MostrarAviso(_("Un cliente corporativo no puede ser empleado de sí mismo."));
    return false;
  }
  QSqlDatabase db = QSqlDatabase::database(cdsDatos->ConnectionName());
  {
    QSqlQuery q(db);
    // The flag is read from the database and not trusted to the chooser, which hands over only a
    // key. The block ends this query before the update starts.
    q.prepare(QStringLiteral("SELECT CLI_CC_CLIENTE_CORPORATIVO FROM CL_CLIENTES WHERE ID = :ID"));
    q.bindValue(QStringLiteral(":ID"), idCliente);
    if (!q.exec()) {
      MostrarError(MensajeServidor(q.lastError()));
      return false;
    }
    // The chosen customer has no row to link.
    if (!q.next()) return false;
    if (EsClienteCorporativo(q.value(0))) {
      MostrarAviso(_("El cliente elegido es un cliente corporativo y no puede ser empleado de otro."));
      return false;
    }
  }
  // Kept outside the block so that the query is already gone when the message waits for the user.
  QString error;
  {
    QSqlQuery q(db);
    // The former company is simply replaced: a customer who was an employee of 60 and is added to
    // 50 stops being listed under 60.
    if (!q.prepare(QStringLiteral("UPDATE CL_CLIENTES SET CLI_CC_ID = :CC WHERE ID = :ID"))) {
      error = MensajeServidor(q.lastError());
    } else {
      q.bindValue(QStringLiteral(":CC"), empresa);
      q.bindValue(QStringLiteral(":ID"), idCliente);
      if (!q.exec()) error = MensajeServidor(q.lastError());
    }
  }
  if (!error.isEmpty()) {
    MostrarError(SaltosLinea({_("Atención: no se ha podido asignar el empleado al cliente corporativo."), error}));
    RefrescarEmpleados();
    return false;
  }
  RefrescarEmpleados();
  return true;
}

void TfrmClientes_Corporativos::EliminarEmpleado() {
  if (!btnEliminarEmpleado->isEnabled() || !cdsEmpleados->Active() || cdsEmpleados->IsEmpty()) return;
  // Read before the question, so the answer applies to the row the user saw selected.
  const qint64 id = cdsEmpleados->FieldByName(QStringLiteral("ID"))->AsLargeInt();
  if (!Confirmar(_("¿ Desea eliminar el Empleado seleccionado?"))) return;
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName()));
  // Only the link is removed; the customer stays. The second condition protects a link changed
  // meanwhile: if 71 was moved from company 50 to 60 while this list was open, no row matches and
  // the new link remains.
  q.prepare(QStringLiteral("UPDATE CL_CLIENTES SET CLI_CC_ID = NULL WHERE ID = :ID AND CLI_CC_ID = :CC"));
  q.bindValue(QStringLiteral(":ID"), id);
  q.bindValue(QStringLiteral(":CC"), Clave());
  if (!q.exec()) MostrarError(MensajeServidor(q.lastError()));
  // Ends the statement before the same data is read again.
  q.finish();
  RefrescarEmpleados();
}

void TfrmClientes_Corporativos::EditarEmpleado() {
  // Does nothing when the customer's card is not registered, as it is opened by name and not by
  // its class.
  if (!cdsEmpleados->Active() || cdsEmpleados->IsEmpty() || !FichaRegistrada(QStringLiteral("TfrmClientes"))) return;
  const qint64 id = cdsEmpleados->FieldByName(QStringLiteral("ID"))->AsLargeInt();
  QPointer<TfrmClientes_Corporativos> yo(this);
  ::AbrirFicha(QStringLiteral("TfrmClientes"),
             {this, QVariant(id), [yo] { if (yo) yo->RefrescarEmpleados(); }, nullptr, cdsEmpleados});
}

// --- the list ------------------------------------------------------------------------------------

namespace {

// The twelve parameters are filled by position from ParametrosFiltro, so both lists must keep the
// same order. The quotes around the procedure's name make its upper and lower case count.
constexpr const char* kConsultaGestion =
    "SELECT ID, CLI_CC_NOMBRE_COMERCIAL, CLI_CC_RAZON_SOCIAL, CLI_DIRECCION, CLI_POBLACION, CLI_CP, CLI_TELF1, "
    "CLI_MOVIL, CLI_FECHA_ACT, CLI_NIF, CLI_CODIGO_EXTENDIDO, EMP_NOMBRE_COMERCIAL, ID_EMPRESA, CLI_NOMBRE_COMPLETO, "
    "CLI_OCULTO "
    "FROM \"CLI_Gestion\"(:EMP_ID, :CORPORATIVO, :NOMBRE, :APELLIDOS, :NOMBRE_COMERCIAL, :RAZON_SOCIAL, "
    ":FECHA, :CLI_ID, :CODIGO_EXTENDIDO, :TELEFONO, :POBLACION, :CP)";

// Runs from AfterOpen because the columns exist only then, and again at each reopening, so a new
// search keeps its captions. The list itself is built once.
void EtiquetasGestion(TClientDataSet& ds) {
  static const TEtiquetas cols = {
      {"ID", "Código"},           {"CLI_CC_NOMBRE_COMERCIAL", "Nombre Comercial"}, {"CLI_CC_RAZON_SOCIAL", "Razón Social"},
      {"CLI_DIRECCION", "Dirección"}, {"CLI_POBLACION", "Población"},              {"CLI_CP", "CP"},
      {"CLI_TELF1", "Teléfono"},      {"CLI_MOVIL", "Móvil"},                      {"CLI_FECHA_ACT", "Fecha Actualización"},
      {"CLI_NIF", "CIF"},             {"CLI_CODIGO_EXTENDIDO", "Ref. Óptica"},     {"EMP_NOMBRE_COMERCIAL", "Óptica"}};
  Etiquetas(&ds, cols);
}

}  // namespace

// lectura_ keeps the function and calls it when a search is made. It must not run before the boxes
// below exist, as ParametrosFiltro reads them all.
TfrmClientes_Corporativos_Gestion::TfrmClientes_Corporativos_Gestion(QWidget* owner)
    : TfrmGestion(owner), lectura_(this, [this] { return ParametrosFiltro(); }) {
  setObjectName(QStringLiteral("frmClientes_Corporativos_Gestion"));
  setWindowTitle(_("Clientes Corporativos"));
  cdsDatos->SetCommandText(QString::fromLatin1(kConsultaGestion));
  // The rows come from a procedure, so the table that changes are written to has to be named.
  cdsDatos->SetUpdateTableName(QStringLiteral("CL_CLIENTES"));
  cdsDatos->AfterOpen = [](TClientDataSet& ds) { EtiquetasGestion(ds); };
  // The card that the list opens for its rows.
  ClaseFicha = TfrmFicha::Apertura<TfrmClientes_Corporativos>();
  CampoDescripcion = QStringLiteral("CLI_NOMBRE_COMPLETO");
  TablaHistorico = 12;

  auto* pnl = new QWidget(this);
  pnl->setObjectName(QStringLiteral("pnlFiltros"));
  auto* g = new QGridLayout(pnl);
  g->setContentsMargins(4, 2, 4, 2);
  // Lets lectura_ create each box in this grid. Columns go 0, 2, 4 and 6, which leaves one free
  // after each for the second half of the label and box pair.
  auto caja = [&](const char* nombre, const QString& etiqueta, int fila, int columna) {
    return lectura_.Caja(g, nombre, etiqueta, fila, columna);
  };
  txtNombreComercial = caja("txtNombreComercial", _("Nombre Comercial"), 0, 0);
  txtRazonSocial = caja("txtRazonSocial", _("Razón Social"), 1, 0);
  txtCodigo = caja("txtCodigo", _("Código"), 0, 2);
  txtRefOptica = caja("txtRefOptica", _("Ref. Opt."), 1, 2);
  txtTelefono = caja("txtTelefono", _("Teléfono"), 0, 4);
  txtPoblacion = caja("txtPoblacion", _("Población"), 1, 4);
  txtCP = caja("txtCP", _("CP"), 0, 6);
  txtCP->setMaxLength(5);
  // Index 1 places the filters below the first item that the base form put in its layout.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, pnl);
}

// Values for kConsultaGestion, in its order. Null stands for a filter not used; the fixed 1 is
// CORPORATIVO, and first name, surname and date have no box here, so they go as null. With only
// the postal code typed, the list is the shop's key, 1, nine nulls and the text.
QVariantList TfrmClientes_Corporativos_Gestion::ParametrosFiltro() const {
  // An empty box goes as null and not as empty text, which would be a value to compare with.
  auto texto = [](const QLineEdit* e) { return e->text().isEmpty() ? QVariant() : QVariant(e->text()); };
  const QVariant optica = cmbOptica->currentData();
  // Text that does not give a code leaves this filter null, as if the box were empty.
  const std::optional<qint64> codigo = CodigoCliente(txtCodigo->text());
  return {optica.isNull() ? QVariant() : QVariant(optica.toLongLong()),
          QVariant(1),
          QVariant(),
          QVariant(),
          texto(txtNombreComercial),
          texto(txtRazonSocial),
          QVariant(),
          codigo ? QVariant(*codigo) : QVariant(),
          texto(txtRefOptica),
          texto(txtTelefono),
          texto(txtPoblacion),
          texto(txtCP)};
}

// Search, creation and change of shop are handed to lectura_, which asks ParametrosFiltro for the
// values.
void TfrmClientes_Corporativos_Gestion::AplicarFiltro() { lectura_.Aplicar(); }

void TfrmClientes_Corporativos_Gestion::FormCreate() { lectura_.FormCreate(); }

void TfrmClientes_Corporativos_Gestion::cmbOpticaChange() { lectura_.OpticaCambiada(); }

// The base class deals with the saved row first; then the shared lookup is read again, so a new or
// renamed company can be chosen elsewhere.
void TfrmClientes_Corporativos_Gestion::FichaGuardada(const QVariant& id) {
  TfrmGestion::FichaGuardada(id);
  RefrescarListaCorporativos();
}
