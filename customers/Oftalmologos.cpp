/*
 * Edits one row of AX_OFTALMOLOGOS and lists the examinations, sales and payments tied to it, each
 * list on a tab with its own period. The constructor builds the tabs, FormCreate sets the periods,
 * and RefrescarRelacionats reloads the lists for the row on show. A date change or a saved record
 * reloads just one list through CargarLista, which queries, arranges the columns and updates the
 * buttons. The TLista value picks the page, columns, report template and title, so those tables
 * must keep the same order.
 */
#include "customers/Oftalmologos.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QVBoxLayout>

#include "customers/Clientes_V_Optometria.h"
#include "customers/Clientes_V_Optometria_Calculos.h"
#include "customers/Clientes_V_Queratometria.h"
#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Informe_Ganchos.h"
#include "frame/forms/WzControles.h"
#include "report/ClientDataSetSource.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {

// fromLatin1 makes one character of each byte, which suits the plain ASCII names and SQL passed
// here. Captions with accents go through _() instead.
QString S(const char* s) { return QString::fromLatin1(s); }

// Both ends of a period compare a timestamp: the last day counts whole.
#define OFT_PERIODO(col) col " >= :DESDE AND " col " < DATEADD(1 DAY TO CAST(:HASTA AS DATE))"

// The LEFT JOIN keeps an examination whose customer row is missing, with an empty name. The ID in
// the ordering settles examinations with the same date.
const char* const SqlOptometrias =
    "SELECT O.ID, O.OPT_FECHA, C.CLI_NOMBRE_COMPLETO, O.OPT_OD_EJE, O.OPT_OD_CILINDRO, O.OPT_OD_LEJOS, "
    "O.OPT_OD_CERCA, O.OPT_OI_EJE, O.OPT_OI_CILINDRO, O.OPT_OI_LEJOS, O.OPT_OI_CERCA "
    "FROM CL_OPTOMETRIAS O LEFT JOIN CL_CLIENTES C ON C.ID = O.OPT_CLI_ID "
    "WHERE O.OPT_OFT_ID = :OFT_ID AND " OFT_PERIODO("O.OPT_FECHA") " ORDER BY O.OPT_FECHA DESC, O.ID DESC";

const char* const SqlQueratometrias =
    "SELECT Q.ID, Q.QUE_FECHA, Q.QUE_OD_RADIO_H, Q.QUE_OD_POT_H, Q.QUE_OD_RADIO_V, Q.QUE_OD_POT_V, "
    "Q.QUE_OI_RADIO_H, Q.QUE_OI_POT_H, Q.QUE_OI_RADIO_V, Q.QUE_OI_POT_V, C.CLI_NOMBRE_COMPLETO "
    "FROM CL_QUERATOMETRIAS Q LEFT JOIN CL_CLIENTES C ON C.ID = Q.QUE_CLI_ID "
    "WHERE Q.QUE_OFT_ID = :OFT_ID AND " OFT_PERIODO("Q.QUE_FECHA") " ORDER BY Q.QUE_FECHA DESC, Q.ID DESC";

// Both sales queries share this filter, so a sale left out of the sales list is also left out of
// the payments list. It relies on the alias V for VT_VENTAS.
#define OFT_VENTAS_DE " V.VTA_OFT_ID = :OFT_ID AND V.VTA_VENTA = 1 AND V.VTA_OCULTO = 0 "
#define OFT_UNIONES                                                                                       \
  " LEFT JOIN VT_TIPOS T ON T.ID = V.VTA_VTP_ID LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID "          \
  "LEFT JOIN AX_EMPRESAS E ON E.ID = V.ID_EMPRESA "

// Ordering by sale type first keeps each type's rows together for the grouping that
// PrepararColumnas applies; within a type the newest sale comes first.
const char* const SqlVentas =
    "SELECT V.ID, V.VTA_VTP_ID, T.VTP_TIPO, V.VTA_FECHA, C.CLI_NOMBRE_COMPLETO, E.EMP_NOMBRE_COMERCIAL, "
    "V.VTA_FAC_FECHA, V.VTA_FAC_NUMERO, V.VTA_IMPORTE_TOTAL FROM VT_VENTAS V" OFT_UNIONES
    "WHERE" OFT_VENTAS_DE "AND " OFT_PERIODO("V.VTA_FECHA") " ORDER BY V.VTA_VTP_ID, V.VTA_FECHA DESC, V.ID DESC";

// Columns a list shows, in order, with their captions.
using TColumnas = std::vector<std::pair<const char*, const char*>>;

// Captions are kept untranslated in the static table and go through _() when PrepararColumnas uses
// them. Names such as OD_EJE are the calculated text fields added in the constructor, not columns
// of the query.
const TColumnas& Columnas(TfrmOftalmologo::TLista l) {
  static const TColumnas c[] = {
      {{"OPT_FECHA", "Fecha"}, {"CLI_NOMBRE_COMPLETO", "Cliente"},
       {"OD_EJE", "OD Eje"}, {"OD_CILINDRO", "OD Cilindro"}, {"OD_ESFERA", "OD Esfera"}, {"OD_CERCA", "OD Esf. Cerca"},
       {"OI_EJE", "OI Eje"}, {"OI_CILINDRO", "OI Cilindro"}, {"OI_ESFERA", "OI Esfera"}, {"OI_CERCA", "OI Esf. Cerca"}},
      {{"QUE_FECHA", "Fecha"},
       {"OD_RADIO_H", "OD Rad. H"}, {"OD_POT_H", "OD Pot. H"}, {"OD_RADIO_V", "OD Rad. V"}, {"OD_POT_V", "OD Pot. V"},
       {"OI_RADIO_H", "OI Rad. H"}, {"OI_POT_H", "OI Pot. H"}, {"OI_RADIO_V", "OI Rad. V"}, {"OI_POT_V", "OI Pot. V"},
       {"CLI_NOMBRE_COMPLETO", "Cliente"}},
      {{"VTP_TIPO", "Tipo"}, {"VTA_FECHA", "Fecha Venta"}, {"CLI_NOMBRE_COMPLETO", "Cliente"},
       {"EMP_NOMBRE_COMERCIAL", "Tienda"}, {"VTA_FAC_FECHA", "Fecha Factura"}, {"VTA_FAC_NUMERO", "Núm. Factura"},
       {"VTA_IMPORTE_TOTAL", "Importe"}},
      {{"VTP_TIPO", "Tipo"}, {"FECHA_COBRO", "Fecha Cobro"}, {"CLI_NOMBRE_COMPLETO", "Cliente"},
       {"EMP_NOMBRE_COMERCIAL", "Tienda"}, {"VTA_FAC_FECHA", "Fecha Factura"}, {"VTA_FAC_NUMERO", "Núm. Factura"},
       {"IMPORTE", "Importe"}, {"FPA_FORMA_PAGO", "F.Pago"}},
  };
  return c[l];
}

// The refraction columns shown as text: signed with two decimals, axes whole, empty when null.
struct TRefraccion {
  // Name of the calculated field that the grid shows.
  const char* texto;
  // Query column that the text is made from.
  const char* columna;
  bool eje;
};
// The vectors are static, so the returned reference stays valid. Lists without refraction columns
// get an empty vector, and loops over it do nothing.
const std::vector<TRefraccion>& Refracciones(TfrmOftalmologo::TLista l) {
  static const std::vector<TRefraccion> opt = {
      {"OD_EJE", "OPT_OD_EJE", true},          {"OD_CILINDRO", "OPT_OD_CILINDRO", false},
      {"OD_ESFERA", "OPT_OD_LEJOS", false},    {"OD_CERCA", "OPT_OD_CERCA", false},
      {"OI_EJE", "OPT_OI_EJE", true},          {"OI_CILINDRO", "OPT_OI_CILINDRO", false},
      {"OI_ESFERA", "OPT_OI_LEJOS", false},    {"OI_CERCA", "OPT_OI_CERCA", false}};
  static const std::vector<TRefraccion> que = {
      {"OD_RADIO_H", "QUE_OD_RADIO_H", false}, {"OD_POT_H", "QUE_OD_POT_H", false},
      {"OD_RADIO_V", "QUE_OD_RADIO_V", false}, {"OD_POT_V", "QUE_OD_POT_V", false},
      {"OI_RADIO_H", "QUE_OI_RADIO_H", false}, {"OI_POT_H", "QUE_OI_POT_H", false},
      {"OI_RADIO_V", "QUE_OI_RADIO_V", false}, {"OI_POT_V", "QUE_OI_POT_V", false}};
  static const std::vector<TRefraccion> ninguna;
  return l == TfrmOftalmologo::Optometrias ? opt : l == TfrmOftalmologo::Queratometrias ? que : ninguna;
}

// An axis is rounded to a whole number, so 89.6 gives "90". Other values go to Format_Dioptries
// with the decimal sign of the current locale, and null stays blank rather than becoming zero.
QString TextoRefraccion(const QVariant& v, bool eje) {
  if (v.isNull()) return {};
  if (eje) return QString::number(qRound(v.toDouble()));
  return Format_Dioptries(v, false, QLocale().decimalPoint().at(0));
}

const char* const Plantillas[] = {"Oftalmologo_Optometrias.frf", "Oftalmologo_Queratometrias.frf",
                                  "Oftalmologo_Ventas.frf", "Oftalmologo_Cobros.frf"};
const char* const Titulos[] = {"Optometrías", "Queratometrías", "Ventas", "Cobros"};

}  // namespace

// Joins two sources of payments: the amount held in the sale row itself, dated by the sale, and
// the rows of VT_PAGOS, dated by their own date. A sale with 50 in its row and payments of 30 and
// 20, all within the period, gives three rows. The casts give the first half the column types of
// the second, and UNION ALL keeps equal rows. ORDER BY uses positions: sale type, then date, sale
// and payment, newest first. Columns added to one half must be added to the other, and the
// positions checked.
const char* const SqlCobrosOftalmologo =
    "SELECT V.ID, CAST(NULL AS BIGINT) AS VPA_ID, V.VTA_VTP_ID, T.VTP_TIPO, CAST(V.VTA_FECHA AS TIMESTAMP) AS FECHA_COBRO, "
    "C.CLI_NOMBRE_COMPLETO, E.EMP_NOMBRE_COMERCIAL, V.VTA_FAC_FECHA, V.VTA_FAC_NUMERO, V.VTA_A_CTA_IMPORTE AS IMPORTE, "
    "F.FPA_FORMA_PAGO FROM VT_VENTAS V" OFT_UNIONES "LEFT JOIN AX_FORMAS_PAGO F ON F.ID = V.VTA_A_CTA_FPA_ID "
    "WHERE" OFT_VENTAS_DE "AND COALESCE(V.VTA_A_CTA_IMPORTE, 0) <> 0 AND " OFT_PERIODO("V.VTA_FECHA") " "
    "UNION ALL "
    "SELECT V.ID, P.ID, V.VTA_VTP_ID, T.VTP_TIPO, P.VPA_FECHA, C.CLI_NOMBRE_COMPLETO, E.EMP_NOMBRE_COMERCIAL, "
    "V.VTA_FAC_FECHA, V.VTA_FAC_NUMERO, P.VPA_IMPORTE, F.FPA_FORMA_PAGO "
    "FROM VT_PAGOS P JOIN VT_VENTAS V ON V.ID = P.VPA_VTA_ID" OFT_UNIONES "LEFT JOIN AX_FORMAS_PAGO F ON F.ID = P.VPA_FPA_ID "
    "WHERE" OFT_VENTAS_DE "AND " OFT_PERIODO("P.VPA_FECHA") " "
    "ORDER BY 3, 5 DESC, 1 DESC, 2 DESC";

// Returns the stored function by reference, so a caller can replace it and change the day from
// which FormCreate works out the periods.
std::function<QDate()>& HoyOftalmologos() {
  static std::function<QDate()> hoy = [] { return QDate::currentDate(); };
  return hoy;
}

// Builds the controls and datasets without choosing a period or loading a list; that waits for
// FormCreate, when the whole card exists.
TfrmOftalmologo::TfrmOftalmologo(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Oftalmólogo y Colaborador"));
  cdsDatos->SetCommandText(S("SELECT * FROM AX_OFTALMOLOGOS WHERE OFT_ID = :ID"));
  spGeneraID.StoredProcName = S("AX_OFTALMOLOGOS_AutoInc");
  TablaHistorico = 7;

  auto* v = new QVBoxLayout(Cuerpo());
  auto* g = new QGridLayout;
  auto edit = [this](const char* nombre, const char* campo) {
    return CrearControl<TWzEditAvancat>(Cuerpo(), nombre, dsDatos, S(campo));
  };
  // The label goes in column c and the control in c + 1. With c = 0 and ancho = 3 the control
  // covers columns 1 to 3, lining up with rows that hold two pairs.
  auto fila = [&](int f, int c, const QString& etiqueta, QWidget* w, int ancho = 1) {
    g->addWidget(new QLabel(etiqueta, Cuerpo()), f, c);
    g->addWidget(w, f, c + 1, 1, ancho);
  };
  txtCodigo = edit("txtCodigo", "OFT_ID");
  txtCodigo->setReadOnly(true);
  txtNombre = edit("txtNombre", "OFT_NOMBRE");
  txtDireccion = edit("txtDireccion", "OFT_DIRECCION");
  txtPoblacion = edit("txtPoblacion", "OFT_POBLACION");
  txtProvincia = edit("txtProvincia", "OFT_PROVINCIA");
  txtCodigoPostal = edit("txtCodigoPostal", "OFT_CODIGO_POSTAL");
  txtTelefono = edit("txtTelefono", "OFT_TELF");
  chkOftalmologo = TWzCheckAvancat::Crear(Cuerpo(), "chkOftalmologo", _("Oftalmólogo"), dsDatos, S("OFT_OFTALMOLOGO"));
  fila(0, 0, _("Código"), txtCodigo);
  g->addWidget(chkOftalmologo, 0, 3);
  fila(1, 0, _("Nombre"), txtNombre, 3);
  fila(2, 0, _("Dirección"), txtDireccion, 3);
  fila(3, 0, _("Población"), txtPoblacion);
  fila(3, 2, _("Provincia"), txtProvincia);
  fila(4, 0, _("Código Postal"), txtCodigoPostal);
  fila(4, 2, _("Teléfono"), txtTelefono);
  v->addLayout(g);

  pgcDatos = new QTabWidget(Cuerpo());
  pgcDatos->setObjectName(S("pgcDatos"));
  v->addWidget(pgcDatos, 1);
  // The lists use the card's own connection name, so they read from the same database as the row
  // being edited.
  auto lista = [this](const char* nombre, const char* sql) {
    auto* ds = new TClientDataSet(this);
    ds->setObjectName(S(nombre));
    ds->SetConnectionName(cdsDatos->ConnectionName());
    ds->SetCommandText(S(sql));
    return ds;
  };
  CrearPagina(Optometrias, _("Optometrías"), "Optometrias", lista("cdsOptometrias", SqlOptometrias),
              _("Editar Ficha Seleccionada"));
  CrearPagina(Queratometrias, _("Queratometrías"), "Queratometrias", lista("cdsQueratometrias", SqlQueratometrias),
              _("Editar Ficha Seleccionada"));
  CrearPagina(Ventas, _("Ventas"), "Ventas", lista("cdsVentas", SqlVentas), _("Editar Venta Seleccionada"));
  CrearPagina(Cobros, _("Cobros"), "Cobros", lista("cdsCobros", SqlCobrosOftalmologo), _("Editar Cobro Seleccionado"));
  // The examination lists need text versions of their numbers. The fields are added once here,
  // before a list is opened, and the handler fills them from the numeric columns of the row it is
  // given.
  for (TLista l : {Optometrias, Queratometrias}) {
    TClientDataSet* ds = paginas_[l].datos;
    for (const TRefraccion& r : Refracciones(l)) ds->AddCalcField(S(r.texto), TFieldType::ftString, 20);
    ds->OnCalcFields = [l](TClientDataSet& d) {
      for (const TRefraccion& r : Refracciones(l))
        d.FieldByName(S(r.texto))->SetAsString(TextoRefraccion(d.FieldByName(S(r.columna))->Value(), r.eje));
    };
  }

  tsComentarios = new QWidget(pgcDatos);
  tsComentarios->setObjectName(S("tsComentarios"));
  auto* vc = new QVBoxLayout(tsComentarios);
  memComentarios = CrearControl<TWzMemoAvancat>(tsComentarios, "memComentarios", dsDatos, S("OFT_COMENTARIOS"));
  vc->addWidget(memComentarios);
  pgcDatos->addTab(tsComentarios, _("Comentarios"));

  // The sale opens through the sales card once its subsystem has registered it.
  avisoAperturas_ = AvisarCambiosAperturas([this](const QString&) { ActualizarBotones(); });
}

// The registered notice calls a lambda that holds this card, so it must be removed before the card
// goes. A negative number means there is nothing to remove.
TfrmOftalmologo::~TfrmOftalmologo() {
  if (avisoAperturas_ >= 0) QuitarAvisoAperturas(avisoAperturas_);
}

// Builds one tab and connects it. Object names come from nombre: "Ventas" gives tsVentas,
// datVentas_Desde, btnVentas_Editar and grdVentas. The handlers capture l by value because they
// run long after this call ends.
void TfrmOftalmologo::CrearPagina(TLista l, const QString& titulo, const char* nombre, TClientDataSet* datos,
                                  const QString& editar) {
  TPagina& p = paginas_[l];
  p.datos = datos;
  p.pagina = new QWidget(pgcDatos);
  p.pagina->setObjectName(S("ts") + S(nombre));
  auto* v = new QVBoxLayout(p.pagina);
  auto* barra = new QHBoxLayout;
  p.desde = new TWzDataAvancat(p.pagina);
  p.desde->setObjectName(S("dat") + S(nombre) + S("_Desde"));
  p.hasta = new TWzDataAvancat(p.pagina);
  p.hasta->setObjectName(S("dat") + S(nombre) + S("_Hasta"));
  p.editar = new QPushButton(editar, p.pagina);
  p.editar->setObjectName(S("btn") + S(nombre) + S("_Editar"));
  p.imprimir = new QPushButton(_("Imprimir"), p.pagina);
  p.imprimir->setObjectName(S("btn") + S(nombre) + S("_Imprimir"));
  barra->addWidget(new QLabel(_("Desde"), p.pagina));
  barra->addWidget(p.desde);
  barra->addWidget(new QLabel(_("Hasta"), p.pagina));
  barra->addWidget(p.hasta);
  barra->addStretch();
  barra->addWidget(p.editar);
  barra->addWidget(p.imprimir);
  v->addLayout(barra);
  p.grid = new TGridDatos(p.pagina);
  p.grid->setObjectName(S("grd") + S(nombre));
  v->addWidget(p.grid, 1);
  pgcDatos->addTab(p.pagina, titulo);

  for (TWzDataAvancat* d : {p.desde, p.hasta})
    connect(d, &QDateEdit::dateChanged, this, [this, l] {
      // Dates set by FormCreate must not start a query; only later changes reload the list.
      if (!cargando_) EjecutarProtegido([this, l] { CargarLista(l); });
    });
  connect(p.editar, &QPushButton::clicked, this, [this, l] { EjecutarProtegido([this, l] { EditarFila(l); }); });
  connect(p.grid, &TGridDatos::Activada, this, [this, l] { EjecutarProtegido([this, l] { EditarFila(l); }); });
  connect(p.grid, &TGridDatos::FilaCambiada, this, [this] { ActualizarBotones(); });
  connect(p.imprimir, &QPushButton::clicked, this, [this, l] { EjecutarProtegido([this, l] { ImprimirLista(l); }); });
}

// Gives all lists the month of the current day as their period, then lets the base class go on.
// The dates must be in place first, since CargarLista reads them from the controls.
void TfrmOftalmologo::FormCreate() {
  {
    // The flag returns to its old value at the closing brace, before the base FormCreate runs.
    // Without it the date changes could query each list up to twice with a half-set period.
    const QScopedValueRollback<bool> sinCargar(cargando_, true);
    pgcDatos->setCurrentWidget(paginas_[Optometrias].pagina);
    const QDate hoy = HoyOftalmologos()();
    for (TPagina& p : paginas_) {
      p.desde->setDate(PrimerDiaMes(hoy));
      p.hasta->setDate(UltimoDiaMes(hoy));
    }
  }
  TablaHistorico = 7;
  TfrmFicha::FormCreate();
}

// Called when the lists must follow the card's row. All are closed and given the new key before
// the first is loaded, so rows of the previous person do not linger in lists still waiting their
// turn.
void TfrmOftalmologo::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  for (TPagina& p : paginas_) {
    p.datos->Close();
    p.datos->ParamByName(S("OFT_ID")).SetValue(Clave());
  }
  // Each load has its own EjecutarProtegido call, to keep an error in one list apart from the
  // others.
  for (TLista l : {Optometrias, Queratometrias, Ventas, Cobros}) EjecutarProtegido([this, l] { CargarLista(l); });
  ActualizarBotones();
}

// A new row starts with both flags at 0 instead of null.
void TfrmOftalmologo::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  for (const char* c : {"OFT_OFTALMOLOGO", "OFT_OCULTO"}) cdsDatos->FieldByName(S(c))->SetAsInteger(0);
}

// Reloads one list with the current key and the dates on its page. The dataset is closed first so
// that Open runs the query again with the new parameters.
void TfrmOftalmologo::CargarLista(TLista l) {
  TPagina& p = paginas_[l];
  TRelojEspera reloj;
  p.datos->Close();
  p.datos->ParamByName(S("OFT_ID")).SetValue(Clave());
  p.datos->ParamByName(S("DESDE")).SetValue(QDateTime(p.desde->Fecha(), QTime(0, 0)));
  // HASTA is passed as midnight of the last day and the SQL adds one day: with 31 March the limit
  // is before 1 April at 00:00, so a record of 31 March at 18:30 is included.
  p.datos->ParamByName(S("HASTA")).SetValue(QDateTime(p.hasta->Fecha(), QTime(0, 0)));
  try {
    p.datos->Open();
  } catch (...) {
    // When the query fails the grid lets go of the dataset, the buttons are updated to match, and
    // the error goes on to the caller.
    p.grid->SetDataSet(nullptr);
    ActualizarBotones();
    throw;
  }
  PrepararColumnas(l);
  ActualizarBotones();
}

// Runs after every load. It hides and locks all fields first, then shows those in Columnas, so a
// column added to a query stays hidden until it is listed there.
void TfrmOftalmologo::PrepararColumnas(TLista l) {
  TPagina& p = paginas_[l];
  TClientDataSet* ds = p.datos;
  for (int i = 0; i < ds->FieldCount(); ++i) {
    ds->Fields(i)->SetVisible(false);
    ds->Fields(i)->SetReadOnly(true);
  }
  // FindField passes over a name that the dataset lacks, which also lets the format loops below
  // use one set of names for all four lists.
  for (const auto& [campo, etiqueta] : Columnas(l))
    if (TField* f = ds->FindField(S(campo))) {
      f->SetVisible(true);
      f->SetDisplayLabel(_(etiqueta));
    }
  for (const char* fecha : {"OPT_FECHA", "QUE_FECHA", "VTA_FECHA", "FECHA_COBRO"})
    if (TField* f = ds->FindField(S(fecha))) f->SetDisplayFormat(S("dd/MM/yyyy"));
  for (const char* importe : {"VTA_IMPORTE_TOTAL", "IMPORTE"})
    if (TField* f = ds->FindField(S(importe))) f->SetDisplayFormat(S(",0.00"));
  p.grid->SetDataSet(ds);
  const TColumnas& columnas = Columnas(l);
  // Query order and display order differ, so each column is moved to its place in Columnas: in the
  // sales list VTP_TIPO goes to position 0 and VTA_FECHA to 1.
  for (int i = 0; i < int(columnas.size()); ++i) p.grid->MoverColumna(S(columnas[size_t(i)].first), i);
  if (l == Optometrias || l == Queratometrias) {
    // The footer is added only while it has no text, so reloading does not add a second count.
    if (p.grid->TextoPie(S(columnas.front().first)).isEmpty())
      p.grid->AnadirCuenta(S(columnas.front().first), _("%1 Graduaciones"));
    return;
  }
  // The two remaining lists share their layout but name their date and amount columns differently.
  const QString importe = l == Ventas ? S("VTA_IMPORTE_TOTAL") : S("IMPORTE");
  const QString fecha = l == Ventas ? S("VTA_FECHA") : S("FECHA_COBRO");
  if (p.grid->TextoPie(fecha).isEmpty()) {
    p.grid->AnadirCuenta(fecha, _("%1 Ventas"));
    p.grid->AnadirResumen(importe, TTipoResumen::Suma, _("%1 €"), _("Total: %1 €"));
  }
  // Grouping and expanding are repeated after each load, so groups the user had closed are open
  // again.
  p.grid->Agrupar({S("VTP_TIPO")});
  p.grid->ExpandirTodo();
}

// Called after loads, row changes and changes in the registered cards, so the buttons follow all
// three.
void TfrmOftalmologo::ActualizarBotones() {
  for (TLista l : {Optometrias, Queratometrias, Ventas, Cobros}) {
    const TPagina& p = paginas_[l];
    // The ID is read only once the dataset is known to be open and to have rows; the order of
    // these tests matters.
    const bool fila = p.datos->Active() && !p.datos->IsEmpty() && p.datos->FieldByName(S("ID"))->AsLargeInt() != 0;
    // Examinations open through classes used directly here, while a sale needs TfrmVentas to be
    // registered.
    const bool abre = l == Optometrias || l == Queratometrias || HayFicha(S("TfrmVentas"));
    p.editar->setEnabled(fila && abre);
    // Printing needs only an open list, so an empty period can be printed too.
    p.imprimir->setEnabled(p.datos->Active());
  }
}

// Opens the record behind the current row. Activating a grid row gets here without the button, so
// the conditions are tested again.
void TfrmOftalmologo::EditarFila(TLista l) {
  TPagina& p = paginas_[l];
  if (!p.datos->Active() || p.datos->IsEmpty()) return;
  const qint64 id = p.datos->FieldByName(S("ID"))->AsLargeInt();
  if (id == 0) return;
  // The callback may run after this card has been closed and freed. QPointer then reads as null
  // and the reload is skipped.
  QPointer<TfrmOftalmologo> yo(this);
  auto recargar = [yo, l] {
    if (yo) EjecutarProtegido([yo, l] { yo->CargarLista(l); });
  };
  switch (l) {
    case Optometrias:
      TfrmClientes_Optometria::CreateOptometria(this, id, recargar, p.datos);
      break;
    case Queratometrias:
      TfrmClientes_Queratometria::CreateExistente(this, id, recargar, p.datos);
      break;
    case Ventas:
    // In the payments list ID is the sale's, not the payment's, so editing a payment opens the
    // sale it belongs to.
    case Cobros: {
      if (!HayFicha(S("TfrmVentas"))) return;
      TAperturaFicha a;
      a.propietario = this;
      a.id = id;
      a.navegacion = p.datos;
      a.alGuardar = recargar;
      ::AbrirFicha(S("TfrmVentas"), a);
      break;
    }
    default:
      break;
  }
}

// Prints the list as loaded, with the name and period passed as report variables. The template is
// chosen by the list's position in Plantillas.
void TfrmOftalmologo::ImprimirLista(TLista l) {
  TPagina& p = paginas_[l];
  if (!p.datos->Active()) return;
  TfrxReport informe;
  informe.antesDeImprimir = [](TfrxVista& vista) { TraducirVistaInforme(vista); };
  informe.CargarPlantilla(CarpetaInformes() + QLatin1Char('/') + S(Plantillas[l]));
  TfrxClientDataSetSource datos(S("fdsDatos"), p.datos);
  informe.RegistrarDatos(&datos);
  informe.SetVariable(S("OFTALMOLOGO"), cdsDatos->FieldByName(S("OFT_NOMBRE"))->AsString());
  informe.SetVariable(S("DESDE"), p.desde->Fecha().toString(S("dd/MM/yyyy")));
  informe.SetVariable(S("HASTA"), p.hasta->Fecha().toString(S("dd/MM/yyyy")));
  // Preparing the report walks through the same dataset the grid shows, so the current row is
  // noted here and restored afterwards. A number of 0 or less means there is no row to return to.
  const int fila = p.datos->RecNo();
  TfrxPreparedReport paginas = informe.Preparar();
  if (fila > 0) p.datos->SetRecNo(fila);
  // The finished pages are moved into the preview, as informe and datos end with this method.
  TfrxPreview::Mostrar(std::move(paginas), _(Titulos[l]), this);
}
