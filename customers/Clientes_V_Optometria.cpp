/*
 * Builds and runs the optometry examination card: tabs of data-bound controls over one row of
 * CL_OPTOMETRIAS, with the eye pressure measurements as a detail dataset. Once the dataset is
 * open, each field change passes through CampoCambiado, which starts the distance cascade, the
 * colouring and the rules. These write further fields that come back the same way, so enCascada_
 * and enReglas_ keep them from running in circles. Loading or saving a row ends in
 * RefrescarRelacionats, which brings filters, tabs, boxes and pictures into line. List clones must
 * exist before the pages, and the pages before anything that looks up their controls.
 */
#include "customers/Clientes_V_Optometria.h"

#include "frame/forms/Editor.h"
#include "customers/Clientes_V_Retinoscopia.h"
#include "customers/Clientes_V_Opt_Imagenes.h"
#include "customers/Clientes_V_Opt_Ishihara.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Procesos.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "sales/core/Servicios.h"

namespace {

QString S(const char* c) { return QString::fromLatin1(c); }

// The six distance columns whose change starts the cascade in CampoCambiado. The two OPT_IP_
// columns are among them, so a change there starts it just as one in a single eye's distance does.
const QStringList& Distancias() {
  static const QStringList l = {S("OPT_OD_NP_LEJOS"), S("OPT_OI_NP_LEJOS"), S("OPT_OD_NP_CERCA"),
                                S("OPT_OI_NP_CERCA"), S("OPT_IP_LEJOS"),    S("OPT_IP_CERCA")};
  return l;
}

// The test flags a new examination starts with at 0 (they are never empty), and the page
// markers besides the anamnesis one.
const QStringList& BanderasNuevas() {
  static const QStringList l = [] {
    QStringList r = {S("OPT_PPC_HNL"),        S("OPT_PUP_IGUALES"),    S("OPT_PUP_REDONDAS"),  S("OPT_PUP_LUZ"),
                     S("OPT_PUP_MG_NEGATIVO"), S("OPT_PUP_MG_POSITIVO"), S("OPT_MO_SPEC"),       S("OPT_CC_OD_COMPLETO"),
                     S("OPT_CC_OI_COMPLETO"), S("OPT_RA_OD_NORMAL"),   S("OPT_RA_OI_NORMAL"),  S("OPT_ES_TITMUS"),
                     S("OPT_ES_LANG"),        S("OPT_ES_RANDOT"),      S("OPT_TV_ACO_FALLA_POSITIVO"),
                     S("OPT_TV_ACO_FALLA_NEGATIVO")};
    // Two distances crossed with five results give ten columns, from OPT_WO_CERCA_PLANA to
    // OPT_WO_LEJOS_EXO. A new result has to be added here as well as on the sensory page, or a new
    // examination would leave its column without the starting 0.
    for (const char* d : {"CERCA", "LEJOS"})
      for (const char* t : {"PLANA", "SUP_OI", "SUP_OD", "ENDO", "EXO"})
        r << QStringLiteral("OPT_WO_%1_%2").arg(S(d), S(t));
    for (const char* c : {"OPT_TV_AA_INSUFICIENCIA", "OPT_TV_AA_EXCESO", "OPT_TV_AA_INFLEXIBILIDAD",
                          "OPT_TV_AA_MAL_SOSTENIDA", "OPT_TV_AV_FORIA_VERTICAL", "OPT_TV_VG_EXCESO_DIVER",
                          "OPT_TV_VG_INSUF_CONVER", "OPT_TV_VG_INSUF_DIVER", "OPT_TV_VG_EXCESO_CONVER",
                          "OPT_TV_VG_ENDOFORIA_BASICA", "OPT_TV_VG_EXOFORIA_BASICA", "OPT_TV_VG_VISION_BIN_INEFICAZ",
                          "OPT_PRB_PRELIMINARES", "OPT_PRB_ACOMODATIVAS", "OPT_PRB_BINOCULARES", "OPT_PRB_SENSORIALES",
                          "OPT_PRB_TERAPIA_VISUAL", "OPT_PRB_BIOMICROSCOPIA", "OPT_PRB_FONDO_OCULAR",
                          "OPT_PRB_TOPOGRAFIA_CORNEAL"})
      r << S(c);
    return r;
  }();
  return l;
}

// Prescription <-> subjective and prescription <-> current glasses, right eye then left.
std::vector<std::pair<QString, QString>> ParesPrescripcion(const QString& destino, bool subjetiva) {
  // Each pair reads (from, to), the direction in which BotonCopia copies, with the prescription
  // first. The names do not match one to one: the prescription keeps its sphere in OPT_OD_LEJOS,
  // its counterpart in OPT_SUBJ_OD_ESFERA. Pairs are written in this order and each write runs
  // that field's rules, so changing the order can change what the rules see.
  std::vector<std::pair<QString, QString>> r;
  for (const char* ojo : {"OD", "OI"}) {
    const QString o = S(ojo);
    const QString pre = subjetiva ? QStringLiteral("OPT_SUBJ_%1_").arg(o) : QStringLiteral("OPT_LENSO_%1_").arg(o);
    const QString p = QStringLiteral("OPT_%1_").arg(o);
    r.push_back({p + "EJE", pre + "EJE"});
    r.push_back({p + "CILINDRO", pre + "CILINDRO"});
    r.push_back({p + "LEJOS", pre + "ESFERA"});
    r.push_back({p + "CERCA", pre + "CERCA"});
    r.push_back({p + "MEDIA", pre + "MEDIA"});
    r.push_back({p + "ADICION", pre + "ADICION"});
    r.push_back({p + "PRISMA", pre + "PRISMA"});
    r.push_back({p + "AV_CON", pre + "AV"});
    r.push_back({p + "AV_CON_CERCA", pre + "AV_CERCA"});
  }
  // These two distances have a counterpart in the subjective refraction alone, so copying to or
  // from the current glasses leaves them untouched.
  if (subjetiva) {
    r.push_back({S("OPT_ADICION_DISTANCIA"), S("OPT_SUBJ_ADICION_DISTANCIA")});
    r.push_back({S("OPT_MEDIA_DISTANCIA"), S("OPT_SUBJ_MEDIA_DISTANCIA")});
  }
  // The binocular columns are built from destino, those of the eyes from subjetiva, so both
  // arguments must name the same block: OPT_SUBJ_ with true, OPT_LENSO_ with false.
  r.push_back({S("OPT_AV_CON_BINOCULAR"), destino + "AV_BINOCULAR"});
  r.push_back({S("OPT_AV_CON_BINOCULAR_CERCA"), destino + "AV_BINOCULAR_CERCA"});
  return r;
}

// Works on its own copy of the list, so the caller's pairs stay as they were. The pair OPT_OD_EJE,
// OPT_SUBJ_OD_EJE becomes OPT_SUBJ_OD_EJE, OPT_OD_EJE, which gives the copy in the other
// direction.
std::vector<std::pair<QString, QString>> Invertidos(std::vector<std::pair<QString, QString>> p) {
  for (auto& [a, b] : p) std::swap(a, b);
  return p;
}

// Puts the eye's code in place of %O: with OD, OPT_%O_EJE_AUTO becomes OPT_OD_EJE_AUTO. Each
// template is copied first because QString::replace changes the string it is called on.
QStringList Ojo(const char* ojo, const QStringList& plantillas) {
  QStringList r;
  for (const QString& p : plantillas) r << QString(p).replace(S("%O"), S(ojo));
  return r;
}

}  // namespace

// --- creation -------------------------------------------------------------------------------------

TfrmClientes_Optometria* TfrmClientes_Optometria::CreateNuevaOptometria(QWidget* owner, qint64 idCliente,
                                                                        TAlGuardar alGuardar,
                                                                        TClientDataSet* datosNavegacion) {
  // The customer goes in through the constructor: the base form inserts the new row while it
  // is built, before the factory could set IdCliente.
  return CreateCompletoCon<TfrmClientes_Optometria>(owner, -1, std::move(alGuardar), nullptr, datosNavegacion,
                                                     idCliente);
}

TfrmClientes_Optometria* TfrmClientes_Optometria::CreateOptometria(QWidget* owner, qint64 id, TAlGuardar alGuardar,
                                                                   TClientDataSet* datosNavegacion) {
  // IdCliente is read from the row on every load (RefrescarRelacionats).
  return CreateConIdAlGuardar<TfrmClientes_Optometria>(owner, id, std::move(alGuardar), datosNavegacion);
}

TfrmClientes_Optometria::TfrmClientes_Optometria(QWidget* owner, qint64 idCliente) : TfrmFicha(owner) {
  setObjectName(S("frmClientes_Optometria"));
  IdCliente = idCliente;
  TituloFicha = _("Optometría");
  setWindowTitle(TituloFicha);
  TablaHistorico = 14;
  // The customer's age and shop are read with the row and never written.
  cdsDatos->SetCommandText(QStringLiteral(
      "SELECT O.*, C.CLI_EDAD, E.EMP_LOPD_TITULAR, E.EMP_LOPD_NIF, E.EMP_DIRECCION, E.EMP_CODIGO_POSTAL, "
      "E.EMP_POBLACION, E.EMP_PROVINCIA, E.EMP_TELF_1, E.EMP_TELF_2, E.EMP_E_MAIL "
      "FROM CL_OPTOMETRIAS O LEFT JOIN CL_CLIENTES C ON C.ID = O.OPT_CLI_ID "
      "LEFT JOIN AX_EMPRESAS E ON E.ID = C.ID_EMPRESA WHERE O.ID = :ID"));
  // The query joins three tables, so the one that receives the changes, and its key, are named
  // explicitly.
  cdsDatos->SetUpdateTableName(S("CL_OPTOMETRIAS"));
  cdsDatos->SetKeyFields(S("ID"));
  cdsDatos->SetCascadeDeletes(true);
  spGeneraID.StoredProcName = S("CL_OPTOMETRIAS_AutoInc");

  cdsTonometrias = new TClientDataSet(this);
  cdsTonometrias->setObjectName(S("cdsTonometrias"));
  cdsTonometrias->SetConnectionName(cdsDatos->ConnectionName());
  // Newest measurement first. OTO_ID settles those with the same time, which can happen because
  // AnadirTonometria cuts the time to whole minutes.
  cdsTonometrias->SetCommandText(S("SELECT OTO_ID, OTO_OPT_ID, OTO_FECHA, OTO_OD_TONOMETRIA, OTO_OI_TONOMETRIA "
                                   "FROM CL_OPT_TONOMETRIA WHERE OTO_OPT_ID = :ID ORDER BY OTO_FECHA DESC, OTO_ID DESC"));
  cdsTonometrias->SetKeyFields(S("OTO_ID"));
  cdsDatos->AddDetail(cdsTonometrias, S("ID"), S("OTO_OPT_ID"));
  dsTonometrias = new TDataSource(cdsTonometrias, this);

  // Read before PaginaCambiada first runs, since that method overwrites the duration. It returns
  // to this value on pages without long hints.
  hintInicial_ = toolTipDuration();
  // Has to come before the pages: the general and the binocular page hand these clones to their
  // lookup combos while they are being built.
  CrearClones();

  pgcOptometria = new QTabWidget(Cuerpo());
  pgcOptometria->setObjectName(S("pgcOptometria"));
  pgcOptometria->setDocumentMode(true);  // button-style tabs
  // The order of the tabs is a contract. ResaltarPaginas marks tabs by their position, and
  // FrameImagenesActual and PaginaCambiada turn the position into a TPaginaOptometria. The slit
  // lamp page, for example, has to stay at position 7.
  pgcOptometria->addTab(PaginaGeneral(), _("General"));
  pgcOptometria->addTab(PaginaAnamnesis(), _("Anamnesis"));
  pgcOptometria->addTab(PaginaPreliminares(), _("Pruebas Preliminares"));
  pgcOptometria->addTab(PaginaAcomodativas(), _("Pruebas Acomodativas"));
  pgcOptometria->addTab(PaginaBinoculares(), _("Pruebas Binoculares"));
  pgcOptometria->addTab(PaginaSensoriales(), _("Pruebas Sensoriales"));
  pgcOptometria->addTab(PaginaTerapiaVisual(), _("Terapia Visual"));
  // The three image pages are one frame each, over the columns of their device.
  pgcOptometria->addTab(PaginaImagenes(S("tabBiomicroscopia"), frBiomicroscopia), _("Biomicroscopía"));
  pgcOptometria->addTab(PaginaImagenes(S("tabFondoOcular"), frFondoOcular), _("Fondo Ocular"));
  pgcOptometria->addTab(PaginaImagenes(S("tabTopografiaCorneal"), frTopografia), _("Topografía Corneal"));
  // Works on the three frame pointers, which stay unset until PaginaImagenes has run for each of
  // them.
  ConfigurarImagenes();
  pgcOptometria->addTab(PaginaComentarios(), _("Comentarios"));
  pgcOptometria->setCurrentIndex(0);
  auto* l = new QVBoxLayout(Cuerpo());
  l->setContentsMargins(4, 4, 4, 4);
  l->addWidget(pgcOptometria);

  mnuImprimir = new QMenu(this);
  mnuImprimir->setObjectName(S("mnuImprimir"));
  mnuDisenadores = new QMenu(this);
  mnuDisenadores->setObjectName(S("mnuDisenadores"));
  CrearInformes();
  connect(pgcOptometria, &QTabWidget::currentChanged, this, [this](int i) { PaginaCambiada(i); });
  // The current tab was set before the signal was connected, so the first page gets its buttons
  // and hints from this direct call. It uses both menus and therefore has to follow their
  // creation.
  PaginaCambiada(0);

  auto* barra = static_cast<QBoxLayout*>(ToolBar1->layout());
  // Inserts each button directly after btnDisenador, so the one made last ends up nearest to it:
  // the glasses sale first, then the mirror. The position is looked up on each call, which keeps
  // this right if the toolbar gains buttons before it.
  auto boton = [&](const char* nombre, const QString& hint, QStyle::StandardPixmap icono) {
    auto* b = new QToolButton(ToolBar1);
    b->setObjectName(S(nombre));
    b->setToolTip(hint);
    b->setIcon(style()->standardIcon(icono));
    b->setAutoRaise(true);
    barra->insertWidget(barra->indexOf(btnDisenador) + 1, b);
    return b;
  };
  btnEspejoElectronico = boton("btnEspejoElectronico", _("Espejo Electrónico"), QStyle::SP_DesktopIcon);
  btnEspejoElectronico->setText(_("Cálculo distancias Interpupilares"));
  btnVentaGafas = boton("btnVentaGafas", _("Realizar Venta de Gafas"), QStyle::SP_DialogApplyButton);
  connect(btnVentaGafas, &QToolButton::clicked, this, [this] { Seguro([this] { btnVentaGafasClick(); }); });
  connect(btnEspejoElectronico, &QToolButton::clicked, this, [this] { Seguro([this] { btnEspejoElectronicoClick(); }); });

  // Watched for loss of focus, after which eventFilter restores the result colour. A column in the
  // list without a control on the card is passed over.
  for (const QString& c : ColumnasColoreadas())
    if (QWidget* w = Control(c)) w->installEventFilter(this);
  // With this setting the sphere stands before the axis. The rows are laid out in the default
  // order first and rearranged here, once all the blocks have recorded theirs in FilasRefraccion.
  if (dmData && dmData->Config().CFG_FORMATO_ESF_CIL_EJE() == 1)
    for (const TFilaRefraccion& f : FilasRefraccion) IntercambiarColumnas(f);
}

void TfrmClientes_Optometria::CrearClones() {
  // The filters of this card are set on these clones and not on dmData's own lists. Without dmData
  // the source is null, which is why the code that filters asks for Active first.
  auto clon = [this](const char* nombre, TClientDataSet* origen) { return ClonLista(this, nombre, origen); };
  cdsEmpleadosOpt = clon("cdsEmpleadosOpt", dmData ? dmData->cdsEmpleados : nullptr);
  cdsOftalmologosOpt = clon("cdsOftalmologosOpt", dmData ? dmData->Lookup(S("cdsOftalmologos")) : nullptr);
  TClientDataSet* forias = dmData ? dmData->Lookup(S("cdsForias")) : nullptr;
  cdsForiasH = clon("cdsForiasH", forias);
  cdsForiasV = clon("cdsForiasV", forias);
  // The filter language has no IN: the same sets, spelt out.
  if (cdsForiasH->Active()) {
    // ID 1 is in both filters, so that entry can be chosen in horizontal and vertical tests alike.
    cdsForiasH->SetFilter(S("ID = 1 or ID = 3 or ID = 5"));
    cdsForiasH->SetFiltered(true);
    cdsForiasV->SetFilter(S("ID = 1 or ID = 7 or ID = 9"));
    cdsForiasV->SetFiltered(true);
  }
  FiltrarClones();
}

// Hidden employees and ophthalmologists still show on the examinations they made.
void TfrmClientes_Optometria::FiltrarClones() {
  // Gives the key held by the current row as text, or 0 while the card is closed, the field is
  // missing or it is null, so the filter expression stays well formed. With employee 12 in the row
  // the filter ends in "ID = 12", and that employee remains listed even if hidden. The key changes
  // with the row, so the filters are rebuilt on each load and on a new row.
  auto clave = [this](const char* campo) {
    TField* f = cdsDatos->Active() ? cdsDatos->FindField(S(campo)) : nullptr;
    return QString::number(f ? VariantAEntero(f->Value(), 0) : 0);
  };
  if (cdsEmpleadosOpt->Active()) {
    cdsEmpleadosOpt->SetFilter(S("EPL_OCULTO = 0 or EPL_OCULTO is null or ID = ") + clave("OPT_EPL_ID"));
    cdsEmpleadosOpt->SetFiltered(true);
  }
  if (cdsOftalmologosOpt->Active()) {
    cdsOftalmologosOpt->SetFilter(S("OFT_OCULTO = 0 or OFT_ID = ") + clave("OPT_OFT_ID"));
    cdsOftalmologosOpt->SetFiltered(true);
  }
}

// --- layout helpers -------------------------------------------------------------------------------

void TfrmClientes_Optometria::Registrar(const QString& columna, QWidget* w) {
  // The first control made for a column stays the registered one. Columns may appear on several
  // pages, and later lookups by column reach this first control, so the order in which the pages
  // are built decides which one gets the colours, hints and event filters.
  if (!controles_.contains(columna)) controles_.insert(columna, w);
}

// The columns that Edit shows through Format_Dioptries. A pattern with %1 expands to both eyes:
// OPT_SUBJ_%1_ESFERA gives OPT_SUBJ_OD_ESFERA and OPT_SUBJ_OI_ESFERA. Axes, visual acuity and the
// prism text are left out and are edited without this format, so a new dioptre column has to be
// entered here as well as on its page.
const QSet<QString>& TfrmClientes_Optometria::ColumnasDioptriaFicha() {
  static const QSet<QString> columnas = [] {
    QSet<QString> c;
    auto ojos = [&c](std::initializer_list<const char*> patrones) {
      for (const char* p : patrones)
        for (const char* ojo : {"OD", "OI"}) c << QString::fromLatin1(p).arg(S(ojo));
    };
    // Prescription, subjective refraction and lensometry; prism, meridians, retinoscopy,
    // autorefractometer, keratometer; tropias; accommodation.
    ojos({"OPT_%1_LEJOS", "OPT_%1_CILINDRO", "OPT_%1_CERCA", "OPT_%1_MEDIA", "OPT_%1_ADICION", "OPT_SUBJ_%1_ESFERA",
          "OPT_SUBJ_%1_CILINDRO", "OPT_SUBJ_%1_CERCA", "OPT_SUBJ_%1_MEDIA", "OPT_SUBJ_%1_ADICION", "OPT_LENSO_%1_ESFERA",
          "OPT_LENSO_%1_CILINDRO", "OPT_LENSO_%1_CERCA", "OPT_LENSO_%1_MEDIA", "OPT_LENSO_%1_ADICION", "OPT_%1_POT_PRISMA",
          "OPT_%1_POTENCIA_H", "OPT_%1_POTENCIA_V", "OPT_%1_LEJOS_RETINO", "OPT_%1_CILINDRO_RETINO", "OPT_%1_LEJOS_AUTO",
          "OPT_%1_CILINDRO_AUTO", "OPT_QUERATO_%1_POTENCIA", "OPT_QUERATO_%1_CILINDRO", "OPT_%1_TROPIA",
          "OPT_AA_PA_%1_POTENCIA", "OPT_AA_LN_%1", "OPT_AA_LN_%1_TOTAL", "OPT_MEM_%1"});
    for (const char* f : {"OPT_FORIA_SC_LEJOS", "OPT_FORIA_SC_CERCA", "OPT_FORIA_CC_LEJOS", "OPT_FORIA_CC_CERCA", "OPT_ARN",
                          "OPT_ARP", "OPT_CCF", "OPT_TV_ACA_LEJOS", "OPT_TV_ACA_CERCA"})
      c << S(f);
    for (const char* m : {"VG", "VM"})
      for (const char* d : {"H", "V"})
        for (const char* dist : {"LEJOS", "CERCA"}) c << QStringLiteral("OPT_%1_%2_%3_POT").arg(S(m), S(d), S(dist));
    for (const char* v : {"DIV", "CON", "SUP", "INF"})
      for (const char* dist : {"LEJOS", "CERCA"})
        for (const char* p : {"BORR", "ROT", "REC"}) c << QStringLiteral("OPT_%1_%2_%3").arg(S(v), S(dist), S(p));
    return c;
  }();
  return columnas;
}

QWidget* TfrmClientes_Optometria::Edit(QWidget* padre, const QString& columna, int ancho) {
  auto* e = new TWzEditAvancat(padre);
  // A field shown on several pages: txtCOL, txt2COL, txt3COL...
  QString nombre = S("txt") + columna;
  // The search starts at the form and so finds edits on pages that have already been added as
  // tabs. A page under construction has no parent yet: placing one column twice on the same page
  // would give both edits the same name. OPT_ARP, for example, is txtOPT_ARP on the accommodation
  // page and txt2OPT_ARP on the therapy page.
  for (int n = 2; findChild<QWidget*>(nombre); ++n) nombre = S("txt") + QString::number(n) + columna;
  e->setObjectName(nombre);
  // The decimal point is read from the default locale on each call, so it is not frozen at the
  // moment the edit is built. Both formatters get the same value and differ in the flag they pass.
  if (ColumnasDioptriaFicha().contains(columna))
    e->SetFormato([](const TField& f) { return Format_Dioptries(f.Value(), false, QLocale().decimalPoint().at(0)); },
                  [](const TField& f) { return Format_Dioptries(f.Value(), true, QLocale().decimalPoint().at(0)); });
  e->SetDataSource(dsDatos, columna);
  e->setMinimumWidth(ancho);
  Registrar(columna, e);
  return e;
}

QWidget* TfrmClientes_Optometria::Check(QWidget* padre, const QString& columna, const QString& texto) {
  auto* c = TWzCheckAvancat::Crear(padre, ("chk" + columna).toLatin1().constData(), texto, dsDatos, columna);
  Registrar(columna, c);
  return c;
}

QWidget* TfrmClientes_Optometria::Lookup(QWidget* padre, const QString& columna, TClientDataSet* lista,
                                         const QString& clave, const QString& texto) {
  auto* c = new TWzLookupComboAvancat(padre);
  c->setObjectName((controles_.contains(columna) ? S("lkp2") : S("lkp")) + columna);
  // Without dmData there may be no list; the combo is then still created and bound to its column,
  // so the page can be built all the same.
  if (lista) c->SetLista(lista, clave, texto);
  c->SetDataSource(dsDatos, columna);
  Registrar(columna, c);
  return c;
}

QWidget* TfrmClientes_Optometria::Memo(QWidget* padre, const QString& columna) {
  auto* m = new TWzMemoAvancat(padre);
  m->setObjectName(S("mem") + columna);
  m->SetDataSource(dsDatos, columna);
  Registrar(columna, m);
  return m;
}

// A block of one row per eye under column headings. With `refraccion` the first three columns
// of each eye are axis, cylinder and sphere, laid out axis, "º", cylinder, sphere (the order the
// settings may turn round); one column is left free so that the "º" can follow the axis.
QWidget* TfrmClientes_Optometria::BloqueRefraccion(QWidget* padre, const QString& titulo, const QStringList& od,
                                                   const QStringList& oi, const QStringList& titulos,
                                                   const QStringList& comunes) {
  auto* g = new QGroupBox(titulo, padre);
  auto* l = new QGridLayout(g);
  l->setSpacing(2);
  // The block counts as a refraction when its first heading is the translated axis. The
  // keratometer, whose axis comes last, fails this test: it is laid out plainly and its rows take
  // no part in the column swap.
  const bool refraccion = titulos.size() >= 3 && titulos[0] == _("Eje");
  // Grid column of value i. In a refraction block 0, 1 and 2 go to columns 1, 3 and 4, and from 3
  // on to i + 3, so the near value stands in column 6. Column 2 takes the degree sign, and column
  // 5 stays empty to receive it when the axis moves to column 4. In other blocks it is i + 1,
  // because column 0 holds the eye.
  auto columna = [&](int i) { return refraccion ? (i == 0 ? 1 : i == 1 ? 3 : i == 2 ? 4 : i + 3) : i + 1; };
  std::vector<QLabel*> cabeceras;
  for (int i = 0; i < titulos.size(); ++i) {
    auto* c = new QLabel(titulos[i], g);
    cabeceras.push_back(c);
    l->addWidget(c, 0, columna(i));
  }
  int fila = 1;
  for (const auto& [ojo, cols] : {std::pair{_("OD"), od}, std::pair{_("OI"), oi}}) {
    l->addWidget(new QLabel(ojo, g), fila, 0);
    TFilaRefraccion f;
    for (int i = 0; i < cols.size(); ++i) {
      QWidget* e = Edit(g, cols[i]);
      l->addWidget(e, fila, columna(i));
      if (refraccion && i == 0) f.eje = e;
      if (refraccion && i == 1) f.cilindro = e;
      if (refraccion && i == 2) f.esfera = e;
    }
    if (refraccion) {
      f.grados = new QLabel(QStringLiteral("°"), g);
      l->addWidget(f.grados, fila, 2);
      // Both eyes share one line of headings, so it is recorded with the right eye's row alone. If
      // both rows carried it, IntercambiarColumnas would swap the headings twice and leave them
      // where they started.
      if (fila == 1) {
        f.tituloEje = cabeceras[0];
        f.tituloEsfera = cabeceras[2];
      }
      FilasRefraccion.push_back(f);
    }
    ++fila;
  }
  if (!comunes.isEmpty()) {
    l->addWidget(new QLabel(_("Binocular"), g), fila, 0);
    // The binocular columns stand under the last headings of the eyes.
    const int desde = columna(int(titulos.size()) - int(comunes.size()));
    for (int i = 0; i < comunes.size(); ++i) l->addWidget(Edit(g, comunes[i]), fila, desde + i);
  }
  return g;
}

QPushButton* TfrmClientes_Optometria::BotonCopia(QWidget* padre, const char* nombre, const QString& texto,
                                                 const QString& hint, std::vector<std::pair<QString, QString>> pares) {
  auto* b = new QPushButton(texto, padre);
  b->setObjectName(S(nombre));
  b->setToolTip(hint);
  // The pairs move into the handler and live as long as the connection. Each value is read just
  // before it is written, so a rule started by an earlier pair can already have changed what a
  // later pair reads. An empty source is copied too and overwrites the target.
  connect(b, &QPushButton::clicked, this, [this, pares = std::move(pares)] {
    Seguro([&] {
      PonerEnEdicion();
      if (!cdsDatos->Editing()) return;
      for (const auto& [de, a] : pares) Asignar(a, cdsDatos->FieldByName(de)->Value());
    });
  });
  return b;
}

// --- pages ----------------------------------------------------------------------------------------

QWidget* TfrmClientes_Optometria::PaginaGeneral() {
  auto* p = new QWidget();
  p->setObjectName(S("tabGeneral"));
  auto* l = new QGridLayout(p);
  const QStringList refr = {_("Eje"), _("Cilindro"), _("Esfera")};

  // Date, examiner, prescriber and next visit.
  auto* cab = new QHBoxLayout();
  auto fecha = [&](const QString& texto, const char* columna) {
    cab->addWidget(new QLabel(texto, p));
    auto* d = new TWzDataAvancat(p);
    d->setObjectName(S("dte") + S(columna));
    d->SetDataSource(dsDatos, S(columna));
    Registrar(S(columna), d);
    cab->addWidget(d);
  };
  fecha(_("Fecha"), "OPT_FECHA");
  cab->addWidget(new QLabel(_("Graduado Por ..."), p));
  cab->addWidget(Lookup(p, S("OPT_EPL_ID"), cdsEmpleadosOpt, S("ID"), S("EPL_NOMBRE_COMPLETO")));
  cab->addWidget(Lookup(p, S("OPT_OFT_ID"), cdsOftalmologosOpt, S("OFT_ID"), S("OFT_NOMBRE")));
  fecha(_("Próxima visita "), "OPT_PROXIMA_VISITA");
  cab->addStretch();
  l->addLayout(cab, 0, 0, 1, 2);

  const QStringList prescripcion = {"%O_EJE", "%O_CILINDRO", "%O_LEJOS", "%O_CERCA", "%O_MEDIA", "%O_ADICION",
                                    "%O_PRISMA", "%O_AV_CON", "%O_AV_CON_CERCA"};
  // Works in two steps: %O_EJE first becomes OPT_%O_EJE, then Ojo turns it into OPT_OD_EJE or
  // OPT_OI_EJE. The list is copied because replaceInStrings changes it in place.
  auto pre = [&](const char* ojo) { return Ojo(ojo, QStringList(prescripcion).replaceInStrings(S("%O"), S("OPT_%O"))); };
  const QStringList titulosPre = {_("Eje"), _("Cilindro"), _("Esfera"), _("Cerca"), _("Media"), _("Adición"),
                                  _("Prisma"), _("AV"), _("AV Cerca")};
  auto* bPre = BloqueRefraccion(p, _("Prescripción "), pre("OD"), pre("OI"), titulosPre,
                                {S("OPT_AV_CON_BINOCULAR"), S("OPT_AV_CON_BINOCULAR_CERCA")});
  auto* dis = new QHBoxLayout();
  dis->addWidget(new QLabel(_("Cerca"), bPre));
  dis->addWidget(Edit(bPre, S("OPT_ADICION_DISTANCIA")));
  dis->addWidget(new QLabel(_("Media"), bPre));
  dis->addWidget(Edit(bPre, S("OPT_MEDIA_DISTANCIA")));
  dis->addStretch();
  // Row 4 is the first free one in these blocks: headings in 0, the eyes in 1 and 2, the binocular
  // values in 3.
  static_cast<QGridLayout*>(bPre->layout())->addLayout(dis, 4, 0, 1, 12);
  btnFormaGraduacion = new QPushButton(_("F. Regular"), bPre);
  btnFormaGraduacion->setObjectName(S("btnFormaGraduacion"));
  btnFormaGraduacion->setToolTip(_("Calcular la Forma de presentar la graduación"));
  // Stays disabled until a row is loaded: RefrescarRelacionats then derives its state from the two
  // cylinders, and later the field rules update it.
  btnFormaGraduacion->setEnabled(false);
  dis->addWidget(btnFormaGraduacion);
  connect(btnFormaGraduacion, &QPushButton::clicked, this, [this] {
    Seguro([this] {
      // Comes before the calculation so that a value still being typed in a control is in the row
      // when Lector reads it.
      PonerEnEdicion();
      if (!cdsDatos->Editing()) return;
      for (const TAsignacion& a : ::btnFormaGraduacionClick(Lector())) Asignar(a.campo, a.valor);
    });
  });
  l->addWidget(bPre, 1, 0);

  auto* copias = new QVBoxLayout();
  // Copies axis, cylinder and sphere of both eyes. Near, intermediate, addition, prism and acuity
  // of the prescription are not in the list, so this button does not copy anything into them.
  btnAutoAPrescripcion = BotonCopia(p, "btnAutoAPrescripcion", _("Autorrefractómetro → Prescripción"), _("Copiar los datos del Autorrefractómetro a la Prescripción"),
                                    {{S("OPT_OD_EJE_AUTO"), S("OPT_OD_EJE")},
                                     {S("OPT_OD_CILINDRO_AUTO"), S("OPT_OD_CILINDRO")},
                                     {S("OPT_OD_LEJOS_AUTO"), S("OPT_OD_LEJOS")},
                                     {S("OPT_OI_EJE_AUTO"), S("OPT_OI_EJE")},
                                     {S("OPT_OI_CILINDRO_AUTO"), S("OPT_OI_CILINDRO")},
                                     {S("OPT_OI_LEJOS_AUTO"), S("OPT_OI_LEJOS")}});
  btnPrescripcionASubjetiva = BotonCopia(p, "btnPrescripcionASubjetiva", _("Prescripción → R. Subjetiva"), _("Copiar los datos de la Prescripción a la R. Subjetiva"),
                                         ParesPrescripcion(S("OPT_SUBJ_"), true));
  btnSubjetivaAPrescripcion = BotonCopia(p, "btnSubjetivaAPrescripcion", _("R. Subjetiva → Prescripción"), _("Copiar los datos de la R. Subjetiva a la Prescripción"),
                                         Invertidos(ParesPrescripcion(S("OPT_SUBJ_"), true)));
  btnPrescripcionALenso = BotonCopia(p, "btnPrescripcionALenso", _("Prescripción → Corrección actual"), _("Copiar los datos de la  Prescripción a la Corrección actual"),
                                     ParesPrescripcion(S("OPT_LENSO_"), false));
  btnLensoAPrescripcion = BotonCopia(p, "btnLensoAPrescripcion", _("Corrección actual → Prescripción"), _("Copiar los datos de la Corrección actual a la Prescripción"),
                                     Invertidos(ParesPrescripcion(S("OPT_LENSO_"), false)));
  for (QPushButton* b : {btnAutoAPrescripcion, btnPrescripcionASubjetiva, btnSubjetivaAPrescripcion, btnPrescripcionALenso,
                         btnLensoAPrescripcion})
    copias->addWidget(b);
  copias->addStretch();
  l->addLayout(copias, 1, 1);

  l->addWidget(BloqueRefraccion(p, _("Agudeza Visual Sin Corrección "), {S("OPT_OD_AV_SIN"), S("OPT_OD_AV_SIN_CERCA"), S("OPT_OD_AV_AE")},
                                {S("OPT_OI_AV_SIN"), S("OPT_OI_AV_SIN_CERCA"), S("OPT_OI_AV_AE")}, {_("Lejos"), _("Cerca"), _("AE")},
                                {S("OPT_AV_SIN_BINOCULAR"), S("OPT_AV_SIN_BINOCULAR_CERCA"), S("OPT_AV_AE_BINOCULAR")}),
               2, 0);

  const QStringList retino = {"OPT_%O_EJE_RETINO", "OPT_%O_CILINDRO_RETINO", "OPT_%O_LEJOS_RETINO", "OPT_%O_POTENCIA_H",
                              "OPT_%O_EJE_H", "OPT_%O_POTENCIA_V", "OPT_%O_EJE_V"};
  auto* bRetino = BloqueRefraccion(p, _("Retinoscopia "), Ojo("OD", retino), Ojo("OI", retino),
                                   {_("Eje"), _("Cilindro"), _("Esfera"), _("Potencia H"), _("Eje H"), _("Potencia V"), _("Eje V")});
  btnRefraccion = new QPushButton(_("Calcular Forma Regular"), bRetino);
  btnRefraccion->setObjectName(S("btnRefraccion"));
  btnRefraccion->setToolTip(_("Calcular Retinoscopia"));
  static_cast<QGridLayout*>(bRetino->layout())->addWidget(btnRefraccion, 4, 0, 1, 4);
  connect(btnRefraccion, &QPushButton::clicked, this, [this] { btnRefraccionClick(); });
  l->addWidget(bRetino, 3, 0);
  const QStringList autoref = {"OPT_%O_EJE_AUTO", "OPT_%O_CILINDRO_AUTO", "OPT_%O_LEJOS_AUTO"};
  l->addWidget(BloqueRefraccion(p, _("Autorrefractometro (AVG)  "), Ojo("OD", autoref), Ojo("OI", autoref), refr), 4, 0);
  const QStringList querato = {"OPT_QUERATO_%O_RADIO", "OPT_QUERATO_%O_POTENCIA", "OPT_QUERATO_%O_CILINDRO",
                               "OPT_QUERATO_%O_EJE"};
  l->addWidget(BloqueRefraccion(p, _("Queratometro (AVG)"), Ojo("OD", querato), Ojo("OI", querato),
                                {_("Radio"), _("Potencia"), _("Cilindro"), _("Eje")}),
               5, 0);
  const QStringList subj = {"OPT_SUBJ_%O_EJE",   "OPT_SUBJ_%O_CILINDRO", "OPT_SUBJ_%O_ESFERA", "OPT_SUBJ_%O_CERCA",
                            "OPT_SUBJ_%O_MEDIA", "OPT_SUBJ_%O_ADICION",  "OPT_SUBJ_%O_PRISMA", "OPT_SUBJ_%O_AV",
                            "OPT_SUBJ_%O_AV_CERCA"};
  auto* bSubj = BloqueRefraccion(p, _("Refracción Subjetiva "), Ojo("OD", subj), Ojo("OI", subj), titulosPre,
                                 {S("OPT_SUBJ_AV_BINOCULAR"), S("OPT_SUBJ_AV_BINOCULAR_CERCA")});
  auto* ds = new QHBoxLayout();
  ds->addWidget(new QLabel(_("Cerca"), bSubj));
  ds->addWidget(Edit(bSubj, S("OPT_SUBJ_ADICION_DISTANCIA")));
  ds->addWidget(new QLabel(_("Media"), bSubj));
  ds->addWidget(Edit(bSubj, S("OPT_SUBJ_MEDIA_DISTANCIA")));
  ds->addWidget(new QLabel(_("Dominante"), bSubj));
  auto* dom = new TWzComboAvancat(bSubj);
  dom->setObjectName(S("cboOPT_OJO_DOMINANTE"));
  dom->addItems({QString(), _("Derecho"), _("Izquierdo")});
  dom->SetDataSource(dsDatos, S("OPT_OJO_DOMINANTE"));
  Registrar(S("OPT_OJO_DOMINANTE"), dom);
  ds->addWidget(dom);
  ds->addStretch();
  static_cast<QGridLayout*>(bSubj->layout())->addLayout(ds, 4, 0, 1, 12);
  l->addWidget(bSubj, 6, 0);
  const QStringList lenso = {"OPT_LENSO_%O_EJE",   "OPT_LENSO_%O_CILINDRO", "OPT_LENSO_%O_ESFERA", "OPT_LENSO_%O_CERCA",
                             "OPT_LENSO_%O_MEDIA", "OPT_LENSO_%O_ADICION",  "OPT_LENSO_%O_PRISMA", "OPT_LENSO_%O_AV",
                             "OPT_LENSO_%O_AV_CERCA"};
  auto* bLenso = BloqueRefraccion(p, _("Lensometría (Graduación de sus Gafas)"), Ojo("OD", lenso), Ojo("OI", lenso),
                                  titulosPre, {S("OPT_LENSO_AV_BINOCULAR"), S("OPT_LENSO_AV_BINOCULAR_CERCA")});
  auto* lf = new QHBoxLayout();
  lf->addWidget(new QLabel(_("Fecha"), bLenso));
  auto* dl = new TWzDataAvancat(bLenso);
  dl->setObjectName(S("dteOPT_LENSO_FECHA"));
  dl->SetDataSource(dsDatos, S("OPT_LENSO_FECHA"));
  Registrar(S("OPT_LENSO_FECHA"), dl);
  lf->addWidget(dl);
  lf->addStretch();
  static_cast<QGridLayout*>(bLenso->layout())->addLayout(lf, 4, 0, 1, 12);
  l->addWidget(bLenso, 7, 0);

  // Distances: monocular per eye, far and near, and the interpupillary "DIP".
  auto* gd = new QGroupBox(_("Distancias "), p);
  auto* ld = new QGridLayout(gd);
  ld->addWidget(new QLabel(_("Lejos"), gd), 0, 1);
  ld->addWidget(new QLabel(_("Cerca"), gd), 0, 2);
  ld->addWidget(new QLabel(_("OD"), gd), 1, 0);
  ld->addWidget(Edit(gd, S("OPT_OD_NP_LEJOS")), 1, 1);
  ld->addWidget(Edit(gd, S("OPT_OD_NP_CERCA")), 1, 2);
  ld->addWidget(new QLabel(_("OI"), gd), 2, 0);
  ld->addWidget(Edit(gd, S("OPT_OI_NP_LEJOS")), 2, 1);
  ld->addWidget(Edit(gd, S("OPT_OI_NP_CERCA")), 2, 2);
  ld->addWidget(new QLabel(_("DIP"), gd), 3, 0);
  ld->addWidget(Edit(gd, S("OPT_IP_LEJOS")), 3, 1);
  ld->addWidget(Edit(gd, S("OPT_IP_CERCA")), 3, 2);
  // On these two edits eventFilter notes key presses, so that CampoCambiado can tell the cascade
  // whether the value was typed by hand or written by code. No earlier page holds these columns,
  // so Control returns the edits just built.
  Control(S("OPT_IP_LEJOS"))->installEventFilter(this);
  Control(S("OPT_IP_CERCA"))->installEventFilter(this);
  l->addWidget(gd, 2, 1, 2, 1);

  // Cover tests without and with correction.
  for (const auto& [titulo, sc] : {std::pair{_("Covert Test -  Sin Corrección  "), S("SC")},
                                   std::pair{_("Covert Test -  Con Corrección  "), S("CC")}}) {
    auto* g = new QGroupBox(titulo, p);
    auto* lg = new QGridLayout(g);
    int f = 0;
    for (const QString& d : {S("LEJOS"), S("CERCA")}) {
      lg->addWidget(new QLabel(d == S("LEJOS") ? _("Lejos") : _("Cerca"), g), f, 0);
      lg->addWidget(Edit(g, QStringLiteral("OPT_FORIA_%1_%2").arg(sc, d)), f, 1);
      lg->addWidget(Lookup(g, QStringLiteral("OPT_FORIA_ID_%1_%2").arg(sc, d), dmData ? dmData->Lookup(S("cdsForias")) : nullptr,
                           S("ID"), S("FOR_FORIA")),
                    f, 2);
      ++f;
    }
    l->addWidget(g, sc == S("SC") ? 4 : 5, 1);
  }

  // Eye pressure: the examination's values and the measurements.
  auto* gt = new QGroupBox(_("Tonometría (máx. 21 mm Hg) "), p);
  auto* lt = new QGridLayout(gt);
  lt->addWidget(new QLabel(_("OD"), gt), 0, 0);
  lt->addWidget(Edit(gt, S("OPT_OD_TONO")), 0, 1);
  lt->addWidget(new QLabel(_("OI"), gt), 0, 2);
  lt->addWidget(Edit(gt, S("OPT_OI_TONO")), 0, 3);
  // New pressures are entered as measurements in the grid below. These two edits display columns
  // that cdsDatosAfterOpen also makes read-only at field level.
  for (const char* c : {"OPT_OD_TONO", "OPT_OI_TONO"}) static_cast<QLineEdit*>(Control(S(c)))->setReadOnly(true);
  btnAnadirTonometria = new QPushButton(S("+"), gt);
  btnAnadirTonometria->setObjectName(S("btnAnadirTonometria"));
  btnAnadirTonometria->setToolTip(_("Añadir Tonometría"));
  btnEliminarTonometria = new QPushButton(S("-"), gt);
  btnEliminarTonometria->setObjectName(S("btnEliminarTonometria"));
  btnEliminarTonometria->setToolTip(_("Eliminar Tonometría"));
  lt->addWidget(btnAnadirTonometria, 0, 4);
  lt->addWidget(btnEliminarTonometria, 0, 5);
  grdTonometrias = new TGridDatos(gt);
  grdTonometrias->setObjectName(S("grdTonometrias"));
  lt->addWidget(grdTonometrias, 1, 0, 1, 6);
  connect(btnAnadirTonometria, &QPushButton::clicked, this, [this] { Seguro([this] { AnadirTonometria(); }); });
  connect(btnEliminarTonometria, &QPushButton::clicked, this, [this] { Seguro([this] { EliminarTonometria(); }); });
  l->addWidget(gt, 6, 1, 2, 1);

  auto* sa = new QScrollArea();
  // The tab holds the scroll area, so that widget takes over the page's object name. The inner
  // panel is renamed on the next line, which keeps tabGeneral unique for a search by name.
  sa->setObjectName(S("tabGeneral"));
  p->setObjectName(S("pnlGeneral"));
  sa->setWidget(p);
  sa->setWidgetResizable(true);
  return sa;
}

QWidget* TfrmClientes_Optometria::PaginaAnamnesis() {
  auto* p = new QWidget();
  p->setObjectName(S("tabAnamnesis"));
  auto* l = new QGridLayout(p);
  int f = 0;
  for (const auto& [texto, col] : {std::pair{_("Motivo de Consulta"), "OPT_ANAMNESIS_MOTIVO"},
                                   std::pair{_("Antecedentes Oculares del Paciente"), "OPT_ANAMNESIS_OCULAR"},
                                   std::pair{_("Antecedentes Médicos del Paciente"), "OPT_ANAMNESIS_MEDICO"},
                                   std::pair{_("Antecedentes Oculares de la Familia"), "OPT_ANAMNESIS_OCULAR_FAMILIAR"},
                                   std::pair{_("Antecedentes Médicos de la Familia"), "OPT_ANAMNESIS_MEDICO_FAMILIAR"}}) {
    l->addWidget(new QLabel(texto, p), f, 0);
    l->addWidget(Memo(p, S(col)), f++, 1, 1, 4);
  }
  l->addWidget(new QLabel(_("Tratamientos"), p), f, 0);
  l->addWidget(Edit(p, S("OPT_ANAMENSIS_TRATAMIENTOS"), 200), f++, 1, 1, 4);
  // The answers that may be empty: groups of unbound boxes, at most one checked.
  const auto& grupos = GruposAnamnesis();
  // chkAnamnesis[g][c] stands for grupos[g].casillas[c]. Clicking, saving and showing go by these
  // two indexes, so the boxes have to be appended in the order of GruposAnamnesis.
  chkAnamnesis.assign(grupos.size(), {});
  for (size_t g = 0; g < grupos.size(); ++g) {
    auto* h = new QHBoxLayout();
    for (size_t c = 0; c < grupos[g].casillas.size(); ++c) {
      const TCasillaAnamnesis& k = grupos[g].casillas[c];
      auto* b = new QCheckBox(_(k.texto), p);
      b->setObjectName(QStringLiteral("chkAnamnesis_%1_%2").arg(g).arg(c));
      // clicked is emitted for a user's click but not for setChecked, so MostrarAnamnesis can set
      // the boxes without starting a save. The indexes are captured by value because the loop
      // variables are gone when the click comes.
      connect(b, &QCheckBox::clicked, this, [this, g, c](bool m) { PulsarAnamnesis(g, c, m); });
      chkAnamnesis[g].push_back(b);
      h->addWidget(b);
    }
    // The allergy description is attached to whichever group comes last, so the order of
    // GruposAnamnesis decides which boxes it stands beside.
    if (g + 1 == grupos.size()) h->addWidget(Edit(p, S("OPT_ANAMNESIS_DESCR_ALERGIA"), 200));
    h->addStretch();
    l->addLayout(h, f++, 0, 1, 5);
  }
  l->setRowStretch(f, 1);
  return p;
}

QWidget* TfrmClientes_Optometria::PaginaPreliminares() {
  auto* p = new QWidget();
  p->setObjectName(S("tabPreliminares"));
  auto* l = new QGridLayout(p);
  TClientDataSet* tropias = dmData ? dmData->Lookup(S("cdsTropias")) : nullptr;
  TClientDataSet* forias = dmData ? dmData->Lookup(S("cdsForias")) : nullptr;
  auto* gc = new QGroupBox(_("Covert Test"), p);
  auto* lc = new QGridLayout(gc);
  for (int o = 0; o < 2; ++o) {
    const QString ojo = o == 0 ? S("OD") : S("OI");
    lc->addWidget(new QLabel(ojo == S("OD") ? _("OD") : _("OI"), gc), o, 0);
    lc->addWidget(Edit(gc, QStringLiteral("OPT_%1_TROPIA").arg(ojo)), o, 1);
    lc->addWidget(Lookup(gc, QStringLiteral("OPT_%1_TROPIA_ID").arg(ojo), tropias, S("TRO_ID"), S("TRO_TROPIA")), o, 2);
  }
  int f = 2;
  // These rows repeat the OPT_FORIA_ columns of the general page. The controls on both pages are
  // bound to the same dataset, so there is one value behind them; the general page is built first
  // and its controls remain the registered ones.
  for (const char* sc : {"SC", "CC"})
    for (const char* d : {"LEJOS", "CERCA"}) {
      lc->addWidget(new QLabel(QStringLiteral("%1 %2").arg(S(sc) == S("SC") ? _("Sin Corrección") : _("Con Corrección"),
                                                           S(d) == S("LEJOS") ? _("Lejos") : _("Cerca")),
                               gc),
                    f, 0);
      lc->addWidget(Edit(gc, QStringLiteral("OPT_FORIA_%1_%2").arg(S(sc), S(d))), f, 1);
      lc->addWidget(Lookup(gc, QStringLiteral("OPT_FORIA_ID_%1_%2").arg(S(sc), S(d)), forias, S("ID"), S("FOR_FORIA")), f, 2);
      ++f;
    }
  l->addWidget(gc, 0, 0, 2, 1);

  auto* gp = new QGroupBox(_("Punto Próximo de Convergencia PPC "), p);
  auto* lp = new QGridLayout(gp);
  lp->addWidget(new QLabel(_("Rotura"), gp), 0, 0);
  lp->addWidget(Edit(gp, S("OPT_PPC_ROTURA")), 0, 1);
  lp->addWidget(new QLabel(_("(Normal 6-10 cm)"), gp), 0, 2);
  lp->addWidget(new QLabel(_("Recobro"), gp), 1, 0);
  lp->addWidget(Edit(gp, S("OPT_PPC_RECOBRO")), 1, 1);
  lp->addWidget(new QLabel(_("(Normal 10-14 cm)"), gp), 1, 2);
  lp->addWidget(Check(gp, S("OPT_PPC_HNL"), _("HNL (Fusión hasta la Nariz)")), 2, 0, 1, 3);
  l->addWidget(gp, 0, 1);

  auto* gu = new QGroupBox(_("PUPILAS "), p);
  auto* lu = new QGridLayout(gu);
  int c = 0;
  for (const auto& [col, t] : {std::pair{"OPT_PUP_IGUALES", "Iguales"}, std::pair{"OPT_PUP_REDONDAS", "Redondas"},
                               std::pair{"OPT_PUP_LUZ", "Responden a la luz"}, std::pair{"OPT_PUP_MG_NEGATIVO", "MG -"},
                               std::pair{"OPT_PUP_MG_POSITIVO", "MG +"}})
    lu->addWidget(Check(gu, S(col), _(t)), c++, 0, 1, 2);
  lu->addWidget(new QLabel(_("OD"), gu), c, 0);
  lu->addWidget(Edit(gu, S("OPT_PUP_OD")), c++, 1);
  lu->addWidget(new QLabel(_("OI"), gu), c, 0);
  lu->addWidget(Edit(gu, S("OPT_PUP_OI")), c, 1);
  l->addWidget(gu, 1, 1);

  auto* gm = new QGroupBox(_("Motilidad Ocular "), p);
  auto* lm = new QVBoxLayout(gm);
  lm->addWidget(Check(gm, S("OPT_MO_SPEC"), _("SPEC")));
  lm->addWidget(Memo(gm, S("OPT_MO_PROBLEMAS")));
  l->addWidget(gm, 2, 0);
  auto* gcc = new QGroupBox(_("Confrontación de Campos "), p);
  auto* lcc = new QGridLayout(gcc);
  auto* gra = new QGroupBox(_("Rejilla de AMSLER "), p);
  auto* lra = new QGridLayout(gra);
  for (int o = 0; o < 2; ++o) {
    const QString ojo = o == 0 ? S("OD") : S("OI");
    lcc->addWidget(Check(gcc, QStringLiteral("OPT_CC_%1_COMPLETO").arg(ojo), ojo + " " + _("Completo")), o, 0);
    lcc->addWidget(Memo(gcc, QStringLiteral("OPT_CC_%1_RESTINGIDO").arg(ojo)), o, 1);
    lra->addWidget(Check(gra, QStringLiteral("OPT_RA_%1_NORMAL").arg(ojo), ojo + " " + _("Normal")), o, 0);
    lra->addWidget(Memo(gra, QStringLiteral("OPT_RA_%1_ANOMALIAS").arg(ojo)), o, 1);
  }
  l->addWidget(gcc, 2, 1);
  l->addWidget(gra, 3, 0, 1, 2);
  return p;
}

QWidget* TfrmClientes_Optometria::PaginaAcomodativas() {
  auto* p = new QWidget();
  p->setObjectName(S("tabAcomodativas"));
  auto* l = new QGridLayout(p);
  // Test, right eye, left eye, both eyes, then the norm beside it (grey reference texts).
  l->addWidget(new QLabel(_("OD"), p), 0, 1);
  l->addWidget(new QLabel(_("OI"), p), 0, 2);
  l->addWidget(new QLabel(_("AO"), p), 0, 3);
  l->addWidget(new QLabel(_("Norma"), p), 0, 4);
  int f = 1;
  auto norma = [&](const char* nombre, const QString& texto, int fila) {
    auto* n = new QLabel(texto, p);
    n->setObjectName(S(nombre));
    n->setStyleSheet(S("color: grey;"));
    l->addWidget(n, fila, 4);
  };
  // Returns the row it filled, from before f moves on, so that norma(..., fila(...)) sets the norm
  // beside the row it belongs to. An empty column name leaves its cell free: CCF passes two of
  // them, and its single value lands in column 3, under both eyes.
  auto fila = [&](const QString& texto, const QStringList& cols) {
    l->addWidget(new QLabel(texto, p), f, 0);
    for (int i = 0; i < cols.size(); ++i)
      if (!cols[i].isEmpty()) l->addWidget(Edit(p, cols[i]), f, i + 1);
    return f++;
  };
  auto* amplitud = new QLabel(_("Amplitud de Acomodación"), p);
  amplitud->setStyleSheet(S("font-weight: bold;"));
  l->addWidget(amplitud, f++, 0, 1, 5);
  fila(_("Por Acercamiento  ") + S(" (cm)"), {S("OPT_AA_PA_OD_DISTANCIA"), S("OPT_AA_PA_OI_DISTANCIA")});
  norma("lblNormaAcercamiento", _("(*) 18 - 1/3 edad"),
        fila(_("Por Acercamiento  ") + S(" (D)"), {S("OPT_AA_PA_OD_POTENCIA"), S("OPT_AA_PA_OI_POTENCIA")}));
  fila(_("Lentes Negativas"), {S("OPT_AA_LN_OD"), S("OPT_AA_LN_OI")});
  norma("lblNormaLentesNegativas", _("(*) 2 d menos que en el acercamiento"),
        fila(_("+ 2,50  ="), {S("OPT_AA_LN_OD_TOTAL"), S("OPT_AA_LN_OI_TOTAL")}));
  auto* flexibilidad = new QLabel(_("Flexibilidad de Acomodación"), p);
  flexibilidad->setStyleSheet(S("font-weight: bold;"));
  l->addWidget(flexibilidad, f++, 0, 1, 5);
  norma("lblNormaFlippers", _("(*) Binocular: 8 o más ciclos por minuto."),
        fila(_("Flippers ( +2.00 /-2.00)  "), {S("OPT_FA_FL_OD"), S("OPT_FA_FL_OI"), S("OPT_FA_FL_AO")}));
  fila(_("Lejos - Cerca"), {S("OPT_FA_LC_OD"), S("OPT_FA_LC_OI")});
  auto* relativa = new QLabel(_("Acomodación Relativa"), p);
  relativa->setStyleSheet(S("font-weight: bold;"));
  l->addWidget(relativa, f++, 0, 1, 5);
  l->addWidget(new QLabel(_("ARN"), p), f, 1);
  l->addWidget(new QLabel(_("ARP"), p), f++, 2);
  norma("lblNormaARN_ARP", _("(*) ARN / ARP: +2.50 / -3.00"), fila(_("ARN / ARP"), {S("OPT_ARN"), S("OPT_ARP")}));
  auto* postura = new QLabel(_("Postura Acomodativa"), p);
  postura->setStyleSheet(S("font-weight: bold;"));
  l->addWidget(postura, f++, 0, 1, 5);
  fila(_("MEM"), {S("OPT_MEM_OD"), S("OPT_MEM_OI")});
  fila(_("CCF"), {QString(), QString(), S("OPT_CCF")});
  // Control finds the edits of this page here, because no page built earlier shows these four
  // columns.
  for (const char* c : {"OPT_AA_PA_OD_POTENCIA", "OPT_AA_PA_OI_POTENCIA", "OPT_AA_LN_OD_TOTAL", "OPT_AA_LN_OI_TOTAL"})
    static_cast<QLineEdit*>(Control(S(c)))->setReadOnly(true);
  l->setRowStretch(f, 1);
  l->setColumnStretch(5, 1);
  return p;
}

// The fusional vergences of one distance under blur, break and recovery, each with its norm.
struct TVergencia {
  const char* fila;     // row caption
  const char* prefijo;  // OPT_DIV_LEJOS_ ...
  const char* norma[3];  // blur, break, recovery; null where the test has no value
};

static const std::vector<TVergencia>& Vergencias() {
  // The order of the entries is the order of the rows in the grid, and the prefix plus BORR, ROT
  // or REC gives the column of each edit.
  static const std::vector<TVergencia> v = {
      {"VFN Lejos (Base Interna - Divergencia)", "OPT_DIV_LEJOS_", {nullptr, " 7  +/- 3", " 4  +/- 2"}},
      {"VFP Lejos (Base Externa - Convergencia)", "OPT_CON_LEJOS_", {" 9  +/- 4", "19  +/- 8", "10  +/- 4"}},
      {"VFN Cerca (Base Interna - Divergencia)", "OPT_DIV_CERCA_", {"13  +/- 4", "21  +/- 4", "13  +/-5"}},
      {"VFP Cerca (Base Externa - Convergencia)", "OPT_CON_CERCA_", {"17  +/- 5", "21  +/- 6", "11  +/- 7"}},
      {"Supravergencia Lejos", "OPT_SUP_LEJOS_", {nullptr, nullptr, nullptr}},
      {"Supravergencia Cerca", "OPT_SUP_CERCA_", {nullptr, nullptr, nullptr}},
      {"Infravergencia Lejos", "OPT_INF_LEJOS_", {nullptr, nullptr, nullptr}},
      {"Infravergencia Cerca", "OPT_INF_CERCA_", {nullptr, nullptr, nullptr}},
  };
  return v;
}

QWidget* TfrmClientes_Optometria::PaginaBinoculares() {
  auto* p = new QWidget();
  p->setObjectName(S("tabBinoculares"));
  auto* l = new QGridLayout(p);
  int f = 0;
  for (const char* t : {"VG", "VM"})
    for (const char* dir : {"H", "V"})
      for (const char* d : {"LEJOS", "CERCA"}) {
        // Two methods, two directions and two distances make eight rows, with bases such as
        // OPT_VG_H_LEJOS_, to which POT and FOR_ID are added. The direction also picks the list:
        // horizontal rows use the clone filtered to IDs 1, 3 and 5, vertical rows the one with 1,
        // 7 and 9.
        const QString base = QStringLiteral("OPT_%1_%2_%3_").arg(S(t), S(dir), S(d));
        l->addWidget(new QLabel(QStringLiteral("%1 %2 %3")
                                    .arg(S(t) == S("VG") ? _("Von Graefe") : _("Maddox"),
                                         S(dir) == S("H") ? _("Horizontal") : _("Vertical"),
                                         S(d) == S("LEJOS") ? _("Lejos") : _("Cerca")),
                                p),
                     f, 0);
        l->addWidget(Edit(p, base + "POT"), f, 1);
        l->addWidget(Lookup(p, base + "FOR_ID", S(dir) == S("H") ? cdsForiasH : cdsForiasV, S("ID"), S("FOR_FORIA")), f, 2);
        ++f;
      }
  auto* gd = new QGroupBox(_("Diasporametro"), p);
  auto* ld = new QGridLayout(gd);
  const char* pasos[] = {"Borrosidad", "Rotura", "Recobro"};
  const char* sufijos[] = {"BORR", "ROT", "REC"};
  // Each step takes two grid columns, the edit and its norm, and the heading spans both. For the
  // break (i = 1) the edit goes to column 3 and the norm to column 4.
  for (int i = 0; i < 3; ++i) ld->addWidget(new QLabel(_(pasos[i]), gd), 0, 1 + 2 * i, 1, 2);
  int r = 1;
  for (const TVergencia& v : Vergencias()) {
    ld->addWidget(new QLabel(_(v.fila), gd), r, 0);
    for (int i = 0; i < 3; ++i) {
      // Far divergence has no blur; vertical vergences only break and recovery.
      const bool sinBorrosidad = i == 0 && (QByteArray(v.prefijo).startsWith("OPT_SUP") ||
                                            QByteArray(v.prefijo).startsWith("OPT_INF") ||
                                            QByteArray(v.prefijo) == "OPT_DIV_LEJOS_");
      if (sinBorrosidad) continue;
      const QString columna = S(v.prefijo) + S(sufijos[i]);
      ld->addWidget(Edit(gd, columna), r, 1 + 2 * i);
      // A null norm drops the grey label alone. The vertical vergences have no norms in the table
      // but still get their break and recovery edits.
      if (v.norma[i]) {
        auto* n = new QLabel(S(v.norma[i]), gd);
        n->setObjectName(S("lblNorma_") + columna);
        n->setStyleSheet(S("color: grey;"));
        ld->addWidget(n, r, 2 + 2 * i);
      }
    }
    ++r;
  }
  // f is 8 at this point, so the box spans all eight phoria rows beside it, and the flexibility
  // line starts below both.
  l->addWidget(gd, 0, 3, f, 1);
  l->addWidget(new QLabel(_("Flexibilidad vergencial"), p), f, 0);
  l->addWidget(Edit(p, S("OPT_FV_CICLOS")), f++, 1);
  l->setRowStretch(f, 1);
  return p;
}

QWidget* TfrmClientes_Optometria::PaginaSensoriales() {
  auto* p = new QWidget();
  p->setObjectName(S("tabSensoriales"));
  auto* l = new QGridLayout(p);
  int col = 0;
  for (const auto& [titulo, d] : {std::pair{_("Test Cerca a 40 cm."), "CERCA"}, std::pair{_("Test Lejos a 3 m."), "LEJOS"}}) {
    auto* g = new QGroupBox(titulo, p);
    auto* lg = new QVBoxLayout(g);
    for (const auto& [t, txt] : {std::pair{"PLANA", "Fusión plana"}, std::pair{"SUP_OI", "Supresión OI"},
                                 std::pair{"SUP_OD", "Supresión OD"}, std::pair{"ENDO", "Endo"}, std::pair{"EXO", "Exo"}})
      lg->addWidget(Check(g, QStringLiteral("OPT_WO_%1_%2").arg(S(d), S(t)), _(txt)));
    l->addWidget(g, 0, col++);
  }
  auto* ge = new QGroupBox(_("Estereopsis"), p);
  auto* le = new QGridLayout(ge);
  le->addWidget(Check(ge, S("OPT_ES_TITMUS"), _("Titmus")), 0, 0);
  le->addWidget(Check(ge, S("OPT_ES_RANDOT"), _("Randot")), 1, 0);
  le->addWidget(Check(ge, S("OPT_ES_LANG"), _("Lang")), 2, 0);
  le->addWidget(Edit(ge, S("OPT_ES_MINUTOS_ARO")), 3, 0);
  l->addWidget(ge, 0, col++);
  auto* gv = new QGroupBox(_("Visión del Color"), p);
  auto* lv = new QGridLayout(gv);
  for (int o = 0; o < 2; ++o) {
    const QString ojo = o == 0 ? S("OD") : S("OI");
    lv->addWidget(new QLabel(ojo, gv), o, 0);
    // Both columns of each eye can be typed here, and IshiharaActualizado overwrites them with its
    // recount after each stored answer of the plate test.
    lv->addWidget(Edit(gv, QStringLiteral("OPT_VC_TEST_%1").arg(ojo)), o, 1);
    lv->addWidget(Edit(gv, QStringLiteral("OPT_VC_FALLOS_%1").arg(ojo)), o, 2);
  }
  lv->addWidget(new QLabel(_("(*) Norma : En el test de Ishihara de 38 láminas se permiten hasta 7 fallos."), gv), 2, 0, 1, 3);
  btnTestIshihara = new QPushButton(_("Test ISHIHARA"), gv);
  btnTestIshihara->setObjectName(S("btnTestIshihara"));
  lv->addWidget(btnTestIshihara, 0, 3, 2, 1);
  connect(btnTestIshihara, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnTestIshiharaClick(); }); });
  l->addWidget(gv, 1, 0, 1, col);
  l->setRowStretch(2, 1);
  return p;
}

// The clinical picture and the order of treatment of each diagnosis, one line each.
static const std::vector<std::pair<const char*, std::vector<const char*>>>& PistasDiagnostico() {
  // The key is the column of the diagnosis box, the first line its name and the last the
  // treatment. OPT_TV_AV_FORIA_VERTICAL has no entry and so gets no hint.
  static const std::vector<std::pair<const char*, std::vector<const char*>>> p = {
      {"OPT_TV_AA_INSUFICIENCIA",
       {"INSUFICIENCIA ACOMODATIVA", "Pupilas más mióticas", "AC/A alto (desequilibrio vergencial)", "AA reducido",
        "FA mal en mono y en binocular en - pero bien en +", "ARP baja ARN normal o alta", "LAG retraso",
        "C. fusionados admite +", "MEM admite +", "Tratamiento : 1º Adición en VP; 2º TV"}},
      {"OPT_TV_AA_EXCESO",
       {"EXCESO ACOMODATIVO", "AV lejos reducida o variable", "Rx objetiva y subjetiva variable, tendencia a aceptar -",
        "Pupilas más mióticas", "FA lento retorno en VL. A veces no acepta +2,00 ni en mono ni en binocular",
        "Con espasmo: falla en + y en -", "MEM poco positivo", "AA normal o reducido",
        "Retraso corto, neutro o negativo (LEAD)", "Endoforia en VP y puede también en VL", "ARN reducido, ARP normal",
        "Tratamiento: 1º TV"}},
      {"OPT_TV_AA_INFLEXIBILIDAD",
       {"INFLEXIBILIDAD ACOMODATIVA", "FA dificultad en los cambios en mono y en binocular", "ARN/ARP disminuidos",
        "MEM y Cil fusionados valores bajos", "LAG disminuido", "No suele aceptar - antes de TV",
        "Puede haber una exodesviación", "Tratamiento: 1º TV"}},
      {"OPT_TV_VG_EXCESO_DIVER",
       {"EXCESO DE DIVERGENCIA", "AC/A alto", "Rx Error refractivo pequeño o nulo",
        "Exoforia o exotropía intermitente mayor en VL (puede aumentar el ángulo desviación en V o en A)",
        "Según el grado y el tiempo de la desviación habrá supresión o correspondencia sensoria anómala",
        "Estereopsis normal en VP", "PPC normal", "VFP reducida en VL y normal en VP",
        "Tratamiento: 1º TV; 2º a veces adiciones - en VL"}},
      {"OPT_TV_VG_INSUF_CONVER",
       {"INSUFICIENCIA DE CONVERGENCIA", "AC/A bajo", "PPC alejado (valor alto)", "FA falla en binocular en +2,00",
        "ARP normal, ARN falla", "LAG reducido", "Exoforia de moderada a elevada, incluso exotropía intermitente V.p.",
        "VFP reducida en VL", "A veces supresión intermitente en VP", "DF: Exo",
        "Tratamiento: 1º TV. 2º Prismas BN en V.p."}},
      {"OPT_TV_VG_INSUF_DIVER",
       {"INSUFICIENCIA DE DIVERGENCIA", "AC/A bajo", "Endoforia mayor en L que en VP (que puede ser orto)",
        "VFN reducido en VL, incluso invertida", "Puede haber endotropía intermitente en VL (cuando se rompe fusión)",
        "DF en VL endo", "Tratamiento: 1º Prismas BT en VL, 2º TV."}},
      {"OPT_TV_VG_EXCESO_CONVER",
       {"EXCESO CONVERGENCIA", "AC/A alto", "PPC muy cercano, sin diplopía", "FA falla en -2,00", "LAG elevado",
        "ARP baja", "VFN reducidas", "Endoforia VP", "Supresión intermitente posible con estéreo agudeza baja en VP",
        "RX posible hipermetropía latente", "Puede estar unido a otras enfermedades y darse en jóvenes nerviosos",
        "Tratamiento: 1º Adición + en VP, 2º TV"}},
      {"OPT_TV_VG_ENDOFORIA_BASICA",
       {"ENDOFORIA BASICA", "AC/A normal", "Endoforia igual en VL y en VP", "VFN reducida en VL y en VP",
        "ARP baja (no puede compensar la convergencia provocada)", "FA falla en binocular con -2,00",
        "MEM y cil fusionados elevados", "DF endo en lejos y cerca",
        "Tratamiento: 1º TV. y/o adición + en VP; 2º Prismas BT"}},
      {"OPT_TV_VG_EXOFORIA_BASICA",
       {"EXOFORIA BÁSICA", "AC/A normal", "Exoforia igual en VL que en VP", "VFP reducidas en VL y en VP",
        "ARN disminuida, ARP normal", "FA no tiene en binocular con +2,00", "PPC alejado", "MEM y cil fusionado bajo",
        "DF Exo en VL y en VP", "Tratamiento: 1º TV; 2º Prismas BN. En ocasiones Ad -"}},
  };
  return p;
}

// The visual-therapy manual beside the program: a web page, else a PDF; empty when neither is there.
QString ManualTerapiaVisual() {
  const QDir carpeta(Plataforma::CarpetaPrograma());
  for (const char* nombre : {"Terapia_Visual.html", "Terapia_Visual.htm", "Terapia_Visual.pdf"})
    if (QFileInfo(carpeta.filePath(S(nombre))).isFile()) return carpeta.filePath(S(nombre));
  return {};
}

void TfrmClientes_Optometria::btnDocumentacionClick() {
  const QString manual = ManualTerapiaVisual();
  if (manual.isEmpty()) {  // removed since the card opened
    btnDocumentacion->setEnabled(false);
    MostrarAviso(_("No se ha encontrado el manual de ayuda."));
    return;
  }
  if (!Confirmar(_("¿Desea abrir el manual de ayuda?"))) return;
  bool abierto = false;
  {
    // Lives in its own block so that it is destroyed before the error box below can appear.
    TRelojEspera reloj;
    abierto = QDesktopServices::openUrl(QUrl::fromLocalFile(manual));
  }
  if (!abierto) MostrarError(_("No se ha podido abrir el manual de ayuda."));
}

QWidget* TfrmClientes_Optometria::PaginaTerapiaVisual() {
  auto* p = new QWidget();
  p->setObjectName(S("tabTerapiaVisual"));
  auto* l = new QGridLayout(p);
  auto edad = [&](QWidget* padre, const char* nombre) {
    auto* e = new TWzEditAvancat(padre);
    e->setObjectName(S(nombre));
    // The customer's age is read with the row, never typed here.
    e->Enlace()->SoloLectura = [e](bool) { e->setReadOnly(true); };
    e->SetDataSource(dsDatos, S("CLI_EDAD"));
    e->setMaximumWidth(60);
    return e;
  };
  auto fila = [](QGridLayout* g, int f, int c, const QList<QWidget*>& ws) {
    auto* h = new QHBoxLayout();
    for (QWidget* w : ws) h->addWidget(w);
    h->addStretch();
    g->addLayout(h, f, c);
  };

  // One view of the binocular values: the captions of the rows, then far and near.
  auto* gv = new QGroupBox(_(" Vergencia "), p);
  gv->setObjectName(S("grpTV_Vergencia"));
  auto* lv = new QGridLayout(gv);
  auto* lejos = new QLabel(_(" Lejos "), gv);
  lejos->setObjectName(S("lblTV_Lejos"));
  auto* cerca = new QLabel(_("Cerca "), gv);
  cerca->setObjectName(S("lblTV_Cerca"));
  lv->addWidget(lejos, 0, 1);
  lv->addWidget(cerca, 0, 2);
  const char* filas[] = {"Foria", "Relación AC/A ", "VFN (Vergencia Fucional Negativa - Prismas Base Interna -Div.)",
                         "VFP (Vergencia Fucional Positiva - Prismas Base Externa - Conv.)", "Flexibilidad vergencial",
                         "PPC (Punto Próximo de Convergencia)", "Edad"};
  // Row 0 holds the far and near captions, so caption i stands in row i + 1. The calls to fila
  // below have to use the same numbers: 3 for VFN, 6 for PPC, 7 for the age.
  for (int i = 0; i < 7; ++i) {
    auto* t = new QLabel(_(QString::fromUtf8(filas[i])), gv);
    t->setObjectName(QStringLiteral("lblTV_Fila%1").arg(i));
    lv->addWidget(t, i + 1, 0);
  }
  TClientDataSet* forias = dmData ? dmData->Lookup(S("cdsForias")) : nullptr;
  auto foria = [&](const char* d) {
    return QList<QWidget*>{Lookup(gv, QStringLiteral("OPT_FORIA_ID_SC_%1").arg(S(d)), forias, S("ID"), S("FOR_FORIA")),
                           Edit(gv, QStringLiteral("OPT_FORIA_SC_%1").arg(S(d)))};
  };
  fila(lv, 1, 1, foria("LEJOS"));
  fila(lv, 1, 2, foria("CERCA"));
  // The ratio is kept in two columns: 4/1 is held as 4 in OPT_TV_ACA_LEJOS_RELACION and 1 in
  // OPT_TV_ACA_LEJOS. A new examination starts with 1 in the second.
  fila(lv, 2, 1, {Edit(gv, S("OPT_TV_ACA_LEJOS_RELACION")), new QLabel(S("/"), gv), Edit(gv, S("OPT_TV_ACA_LEJOS"))});
  auto edits = [&](std::initializer_list<const char*> cols) {
    QList<QWidget*> r;
    for (const char* c : cols) r << Edit(gv, S(c));
    return r;
  };
  fila(lv, 3, 1, edits({"OPT_DIV_LEJOS_ROT", "OPT_DIV_LEJOS_REC"}));
  fila(lv, 3, 2, edits({"OPT_DIV_CERCA_BORR", "OPT_DIV_CERCA_ROT", "OPT_DIV_CERCA_REC"}));
  fila(lv, 4, 1, edits({"OPT_CON_LEJOS_BORR", "OPT_CON_LEJOS_ROT", "OPT_CON_LEJOS_REC"}));
  fila(lv, 4, 2, edits({"OPT_CON_CERCA_BORR", "OPT_CON_CERCA_ROT", "OPT_CON_CERCA_REC"}));
  fila(lv, 5, 2, edits({"OPT_FV_CICLOS"}));
  fila(lv, 6, 2, edits({"OPT_PPC_ROTURA", "OPT_PPC_RECOBRO"}));
  fila(lv, 7, 1, {edad(gv, "txtCLI_EDAD")});
  l->addWidget(gv, 0, 0);

  // Accommodation: each eye, then both eyes, the two failures and the age again.
  auto* ga = new QGroupBox(_("Acomodación "), p);
  ga->setObjectName(S("grpTV_Acomodacion"));
  auto* la = new QGridLayout(ga);
  auto* mono = new QLabel(_("Monocular "), ga);
  mono->setObjectName(S("lblTV_Monocular"));
  auto* bino = new QLabel(_("Binocular "), ga);
  bino->setObjectName(S("lblTV_Binocular"));
  la->addWidget(mono, 0, 0, 1, 3);
  la->addWidget(new QLabel(_("AA"), ga), 1, 1);
  la->addWidget(new QLabel(_("Flippers"), ga), 1, 2);
  for (int o = 0; o < 2; ++o) {
    const QString ojo = o == 0 ? S("OD") : S("OI");
    la->addWidget(new QLabel(o == 0 ? _("OD") : _("OI"), ga), 2 + o, 0);
    la->addWidget(Edit(ga, QStringLiteral("OPT_AA_PA_%1_POTENCIA").arg(ojo)), 2 + o, 1);
    la->addWidget(Edit(ga, QStringLiteral("OPT_FA_FL_%1").arg(ojo)), 2 + o, 2);
  }
  la->addWidget(bino, 4, 0, 1, 3);
  int b = 5;
  for (const auto& [t, c] : {std::pair{"Flippers", "OPT_FA_FL_AO"}, std::pair{"CCF", "OPT_CCF"},
                             std::pair{"ARP", "OPT_ARP"}, std::pair{"ARN", "OPT_ARN"}}) {
    la->addWidget(new QLabel(_(t), ga), b, 0);
    la->addWidget(Edit(ga, S(c)), b++, 1);
  }
  for (const auto& [col, t] : {std::pair{"OPT_TV_ACO_FALLA_POSITIVO", "Falla con lentes (+) en monocular"},
                               std::pair{"OPT_TV_ACO_FALLA_NEGATIVO", "Falla con (-)"}}) {
    QWidget* c = Check(ga, S(col), _(t));
    // The value is posted at once, so the accommodative proposal runs without leaving the box.
    connect(static_cast<QCheckBox*>(c), &QCheckBox::clicked, this, [c] { FocoSiguiente(c); });
    la->addWidget(c, b++, 0, 1, 3);
  }
  la->addWidget(new QLabel(_("Edad"), ga), b, 0);
  la->addWidget(edad(ga, "txt2CLI_EDAD"), b, 1);
  l->addWidget(ga, 0, 1);

  // The proposed diagnosis the optometrist accepts, with the treatment beside each.
  auto* gd = new QGroupBox(_("Posible Diagnóstico y Tratamiento "), p);
  gd->setObjectName(S("grpTV_Diagnostico"));
  auto* ld = new QVBoxLayout(gd);
  // The three texts of one line: the column its box is bound to, the caption of the box and the
  // treatment shown beside it. The column also names the treatment label, so it has to be unique
  // on the page.
  struct TDiagnostico {
    const char* columna;
    const char* texto;
    const char* tratamiento;
  };
  const std::pair<const char*, std::vector<TDiagnostico>> grupos[] = {
      {" Anomalías acomodativas ",
       {{"OPT_TV_AA_INSUFICIENCIA", "Insuficiencia", "(Adicionar + en VP)"},
        {"OPT_TV_AA_EXCESO", "Exceso", "(Terapia Visual)"},
        {"OPT_TV_AA_INFLEXIBILIDAD", "Inflexibilidad (dificultad)", "(Terapia Visual)"}}},
      {"Alteraciones vergenciales ",
       {{"OPT_TV_VG_INSUF_CONVER", "Insuficiencia de Conver.", "(Terapia Visual)"},
        {"OPT_TV_VG_INSUF_DIVER", "Insuficiencia de Diver.", "(Prisma B.T. en V.L.)"},
        {"OPT_TV_VG_EXCESO_CONVER", "Exceso de convergencia", "(Adición + en V.P.)"},
        {"OPT_TV_VG_EXCESO_DIVER", "Exceso de divergencia", "(Terapia Visual)"},
        {"OPT_TV_VG_ENDOFORIA_BASICA", "Endoforia Básica", "(Terapia V. / adición + V.P.)"},
        {"OPT_TV_VG_EXOFORIA_BASICA", "Exoforia Básica", "(Terapia Visual)"}}},
      {"Alteraciones verticales", {{"OPT_TV_AV_FORIA_VERTICAL", "Foria Vertical", "(Prisma Vertical)"}}},
  };
  for (const auto& [titulo, diagnosticos] : grupos) {
    auto* g = new QGroupBox(_(QString::fromUtf8(titulo)), gd);
    auto* lg = new QGridLayout(g);
    int r = 0;
    for (const TDiagnostico& d : diagnosticos) {
      lg->addWidget(Check(g, S(d.columna), _(QString::fromUtf8(d.texto))), r, 0);
      auto* t = new QLabel(_(QString::fromUtf8(d.tratamiento)), g);
      t->setObjectName(S("lblTratamiento_") + S(d.columna));
      lg->addWidget(t, r++, 1);
    }
    lg->setColumnStretch(2, 1);
    ld->addWidget(g);
  }
  // Has to follow the loop above: for a column without a registered control the lookup gives null,
  // and the hint would be skipped without notice.
  for (const auto& [col, lineas] : PistasDiagnostico()) {
    QStringList traducidas;
    for (const char* linea : lineas) traducidas << _(QString::fromUtf8(linea));
    if (QWidget* c = Control(S(col))) c->setToolTip(SaltosLinea(traducidas));
  }
  l->addWidget(gd, 1, 0, 1, 2);

  auto* go = new QGroupBox(_(" Observaciones "), p);
  auto* lo = new QVBoxLayout(go);
  lo->addWidget(Memo(go, S("OPT_TV_OBSERVACIONES")));
  l->addWidget(go, 0, 2, 2, 1);
  btnDocumentacion = new QPushButton(_("Documentación"), p);
  btnDocumentacion->setObjectName(S("btnDocumentacion"));
  btnDocumentacion->setEnabled(!ManualTerapiaVisual().isEmpty());
  connect(btnDocumentacion, &QPushButton::clicked, this, [this] { Seguro([this] { btnDocumentacionClick(); }); });
  l->addWidget(btnDocumentacion, 2, 0);
  l->setRowStretch(3, 1);
  l->setColumnStretch(2, 1);
  p->setObjectName(S("pnlTerapiaVisual"));
  auto* sa = new QScrollArea();
  sa->setObjectName(S("tabTerapiaVisual"));
  sa->setWidget(p);
  sa->setWidgetResizable(true);
  return sa;
}

// The comments as rich text, kept in OPT_OBSERVACIONES as RTF and saved with the examination.
QWidget* TfrmClientes_Optometria::PaginaComentarios() {
  auto* p = new QWidget();
  p->setObjectName(S("tabComentarios"));
  frEditor = new TframEditor(p);
  frEditor->setObjectName(S("frEditor"));
  auto* l = new QVBoxLayout(p);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(frEditor);
  frEditor->Inicializar(dsDatos, S("OPT_OBSERVACIONES"));
  return p;
}

// Takes the frame pointer by reference and fills the card's own member, which the configuration
// and the refresh later use.
QWidget* TfrmClientes_Optometria::PaginaImagenes(const QString& nombre, TfrmClientes_V_Opt_Imagenes*& frame) {
  auto* p = new QWidget();
  p->setObjectName(nombre);
  auto* l = new QVBoxLayout(p);
  frame = new TfrmClientes_V_Opt_Imagenes(p);
  l->addWidget(frame);
  return p;
}

// Each page's columns, report and the folder its device drops pictures into ([Maquinaria]; no
// default: an empty key watches nothing). Only the examination card worked in last imports.
void TfrmClientes_Optometria::ConfigurarImagenes() {
  const TIniFile ini(FicheroIni);
  const struct {
    TfrmClientes_V_Opt_Imagenes* frame;
    const char *prefijo, *plantilla, *clave;
  } paginas[] = {{frBiomicroscopia, "OPT_BIOM_", "Cliente_Optometria_Biomicroscopia.frf", "Biomicroscopia"},
                 {frFondoOcular, "OPT_FONDO_", "Cliente_Optometria_FondoOcular.frf", "FondoOcular"},
                 {frTopografia, "OPT_TOPOGRAFIA_", "Cliente_Optometria_TopografiaCorneal.frf", "Topografia"}};
  for (const auto& p : paginas) {
    // One key serves twice, as the entry read from the settings and, with fr in front, as the
    // object name of the frame. Renaming it would change where the folder is looked up.
    p.frame->setObjectName(S("fr") + S(p.clave));
    p.frame->Configurar(dsDatos, CamposImagenes(S(p.prefijo), S(p.plantilla)),
                        ini.ReadString(S("Maquinaria"), S(p.clave), QString()));
    p.frame->PuedeImportar = [this] { return EsUltimaActiva(); };
    p.frame->AbrirDisenador = [this](const QString& plantilla) { MostrarDisenador(plantilla); };
  }
  // A new card takes over the folder import from the moment it is built, without waiting for its
  // first focus or activation event.
  MarcarActiva();
  // A second way to become the active card, besides changeEvent: focus can move into this card
  // without any window being activated. With this as context, Qt drops the connection when the
  // card is destroyed.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* ahora) {
    if (ahora && isAncestorOf(ahora)) MarcarActiva();
  });
}

namespace {
// A running count and not a clock, so two cards do not end up with the same value even if they are
// activated in the same instant.
quint64 ultimaActivacion = 0;
// A QPointer turns null by itself when its card is destroyed, so a card need not sign off from the
// list.
QList<QPointer<TfrmClientes_Optometria>>& CartasOptometria() {
  static QList<QPointer<TfrmClientes_Optometria>> l;
  return l;
}
}  // namespace

// Gives this card the highest number so far and drops the entries of destroyed cards. With two
// cards at 5 and 6, working in the first raises it to 7, and from then on EsUltimaActiva is false
// for the second.
void TfrmClientes_Optometria::MarcarActiva() {
  activada_ = ++ultimaActivacion;
  auto& l = CartasOptometria();
  l.removeAll(QPointer<TfrmClientes_Optometria>());
  if (!l.contains(this)) l << this;
}

void TfrmClientes_Optometria::changeEvent(QEvent* e) {
  TfrmFicha::changeEvent(e);
  // ActivationChange arrives when a window loses activation as well as when it gains it;
  // isActiveWindow keeps the loss from counting as work in this card.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) MarcarActiva();
}

// One living card with a higher number is enough to say no. Destroyed cards are null and are
// passed over, so when the last active card goes, the one worked in before it may import again.
bool TfrmClientes_Optometria::EsUltimaActiva() const {
  for (const QPointer<TfrmClientes_Optometria>& c : CartasOptometria())
    if (c && c != this && c->activada_ > activada_) return false;
  return true;
}

// Goes by the position of the current tab, and gives null on the pages that have no pictures.
TfrmClientes_V_Opt_Imagenes* TfrmClientes_Optometria::FrameImagenesActual() const {
  switch (static_cast<TPaginaOptometria>(pgcOptometria->currentIndex())) {
    case TPaginaOptometria::Biomicroscopia: return frBiomicroscopia;
    case TPaginaOptometria::FondoOcular: return frFondoOcular;
    case TPaginaOptometria::TopografiaCorneal: return frTopografia;
    default: return nullptr;
  }
}

QWidget* TfrmClientes_Optometria::PaginaVacia(const QString& nombre) {
  auto* p = new QWidget();
  p->setObjectName(nombre);
  return p;
}

// --- column order ---------------------------------------------------------------------------------

void TfrmClientes_Optometria::IntercambiarColumnas(const TFilaRefraccion& fila) {
  // The rows come from BloqueRefraccion, which sets eje, cilindro and esfera in that order, so a
  // row that has its sphere also has its cylinder, which the tab order below relies on.
  if (!fila.esfera || !fila.eje) return;
  auto* l = qobject_cast<QGridLayout*>(fila.esfera->parentWidget()->layout());
  if (!l) return;
  auto posicion = [l](QWidget* w) {
    int r = 0, c = 0, rs = 0, cs = 0;
    l->getItemPosition(l->indexOf(w), &r, &c, &rs, &cs);
    return std::pair{r, c};
  };
  // Both cells are read before anything is removed, because a widget taken out of the layout has
  // no position any more. Starting with the axis in column 1 and the sphere in column 4, the
  // sphere goes to 1 and the axis to 4; the cylinder stays in 3.
  const auto [fe, ce] = posicion(fila.esfera);
  const auto [fj, cj] = posicion(fila.eje);
  l->removeWidget(fila.esfera);
  l->removeWidget(fila.eje);
  l->addWidget(fila.esfera, fe, cj);
  l->addWidget(fila.eje, fj, ce);
  if (fila.grados) {
    // The sign moves by the same distance as the axis: 2 + (4 - 1) = 5, the column that
    // BloqueRefraccion left free. The near value starts in column 6, so nothing is covered.
    const auto [fg, cg] = posicion(fila.grados);
    l->removeWidget(fila.grados);
    l->addWidget(fila.grados, fg, cg + (ce - cj));
  }
  if (fila.tituloEsfera && fila.tituloEje) {
    const auto [ft, cte] = posicion(fila.tituloEsfera);
    const auto [fk, ctj] = posicion(fila.tituloEje);
    l->removeWidget(fila.tituloEsfera);
    l->removeWidget(fila.tituloEje);
    l->addWidget(fila.tituloEsfera, ft, ctj);
    l->addWidget(fila.tituloEje, fk, cte);
  }
  // Tab order: sphere, cylinder, axis, then what followed the sphere.
  QWidget* siguiente = fila.esfera->nextInFocusChain();
  QWidget* anterior = fila.eje->previousInFocusChain();
  setTabOrder(anterior, fila.esfera);
  setTabOrder(fila.esfera, fila.cilindro);
  setTabOrder(fila.cilindro, fila.eje);
  // The comparison avoids an order from the axis to itself, for the case where the sphere was
  // directly followed by the axis.
  if (siguiente && siguiente != fila.eje) setTabOrder(fila.eje, siguiente);
}

// --- record events --------------------------------------------------------------------------------

void TfrmClientes_Optometria::cdsDatosAfterOpen() {
  // All fields share one handler, so typed values and values written by code take the same way
  // through CampoCambiado. The rules count on this: they assign a field and leave it to the
  // handler to run what depends on it.
  for (int i = 0; i < cdsDatos->FieldCount(); ++i) cdsDatos->Fields(i)->OnChange = [this](TField& f) { CampoCambiado(f); };
  for (const char* c : {"OPT_OD_TONO", "OPT_OI_TONO", "OPT_PRB_ANAMNESIS", "OPT_PRB_PRELIMINARES", "OPT_PRB_ACOMODATIVAS",
                        "OPT_PRB_BINOCULARES", "OPT_PRB_SENSORIALES", "OPT_PRB_TERAPIA_VISUAL", "OPT_PRB_BIOMICROSCOPIA",
                        "OPT_PRB_FONDO_OCULAR", "OPT_PRB_TOPOGRAFIA_CORNEAL"})
    if (TField* f = cdsDatos->FindField(S(c))) {
      // The database keeps these: the markers are written by its trigger whatever the row says.
      f->SetRequired(false);
      // Just the two pressures are closed to writing. The page markers stay writable, because a
      // new examination sets those in BanderasNuevas to 0.
      if (QByteArray(c).contains("TONO")) f->SetReadOnly(true);
    }
  if (TField* f = cdsTonometrias->FindField(S("OTO_FECHA"))) f->SetDisplayFormat(S("dd/MM/yyyy HH:mm"));
  for (const auto& [c, t] : {std::pair{"OTO_FECHA", "Fecha"}, std::pair{"OTO_OD_TONOMETRIA", "OD"},
                             std::pair{"OTO_OI_TONOMETRIA", "OI"}})
    if (TField* f = cdsTonometrias->FindField(S(c))) f->SetDisplayLabel(_(t));
  for (const char* c : {"OTO_ID", "OTO_OPT_ID"})
    if (TField* f = cdsTonometrias->FindField(S(c))) f->SetVisible(false);
  // The grid gets the dataset after labels, date format and hidden keys have been set on its
  // fields.
  grdTonometrias->SetDataSet(cdsTonometrias);
  if (grdTonometrias->Modelo())
    grdTonometrias->Modelo()->AlColorear = [this](int fila, int columna, QColor& fondo, QColor&) {
      const QString campo = grdTonometrias->CampoDeColumna(columna);
      if (campo != S("OTO_OD_TONOMETRIA") && campo != S("OTO_OI_TONOMETRIA")) return;
      if (auto c = ColorTonometria(cdsTonometrias->ValueAt(fila, cdsTonometrias->FieldByName(campo)->Index()))) fondo = *c;
    };
  // The base handler runs last, so that anything it does to the row already meets the change
  // handlers and field settings made above.
  TfrmFicha::cdsDatosAfterOpen();
}

void TfrmClientes_Optometria::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  auto set = [this](const QString& c, const QVariant& v) { cdsDatos->FieldByName(c)->SetValue(v); };
  // Midnight of today, so that two examinations of the same day compare as equal in
  // btnVentaGafasClick.
  const QDateTime hoy(QDate::currentDate(), QTime(0, 0));
  set(S("OPT_CLI_ID"), IdCliente);
  set(S("OPT_EPL_ID"), IdEmpleado);
  set(S("OPT_FECHA"), hoy);
  for (const QString& c : BanderasNuevas()) set(c, 0);
  set(S("OPT_TV_ACA_LEJOS"), 1);
  set(S("OPT_TV_ACA_CERCA"), 1);
  // An optician named in the settings replaces the employee set above as the examiner; 0 means
  // that none is named.
  if (dmData && dmData->Config().CFG_OPTICO_TITULAR_EPL_ID() != 0)
    set(S("OPT_EPL_ID"), dmData->Config().CFG_OPTICO_TITULAR_EPL_ID());

  QSqlDatabase db = QSqlDatabase::database(cdsDatos->ConnectionName(), false);
  QSqlQuery q(db);
  // The age is the customer's own, so that a first examination gets its next visit too.
  q.prepare(S("SELECT CLI_EDAD FROM CL_CLIENTES WHERE ID = ?"));
  q.addBindValue(IdCliente);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // A customer without a row or without an age leaves this null. OPT_FECHA is then written a
  // second time, because its change handler works out the next visit from the age, and the age was
  // not in the row yet at the first write.
  cdsDatos->FieldByName(S("CLI_EDAD"))->SetValue(q.next() ? q.value(0) : QVariant());
  set(S("OPT_FECHA"), hoy);

  QSqlQuery u(db);
  u.prepare(S("SELECT O.* FROM CLI_UltimaOptometria(?) U JOIN CL_OPTOMETRIAS O ON O.ID = U.ID"));
  u.addBindValue(IdCliente);
  if (!u.exec()) throw EDatabaseError(MensajeServidor(u.lastError()));
  // Stays empty when the customer has no earlier examination; ArrastreOptometria is called in that
  // case too and gets the empty value.
  std::optional<TFilaOptometria> anterior;
  if (u.next()) {
    TFilaOptometria fila;
    const QSqlRecord r = u.record();
    // The names are stored in capitals, so that looking up a column does not depend on the case in
    // which the driver reports it.
    for (int i = 0; i < r.count(); ++i) fila.insert(r.fieldName(i).toUpper(), u.value(i));
    anterior = fila;
  }
  // Carried over after the defaults, so where both give a value for a column, the one from the
  // last examination stands.
  for (const auto& [c, v] : ArrastreOptometria(anterior)) set(c, v);
  FiltrarClones();
  ColorearTodo();
  MostrarAnamnesis();
}

void TfrmClientes_Optometria::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  // A card opened by its key learns its customer here. The null check keeps the customer passed to
  // the constructor while a row has no value in this column yet.
  if (TField* c = cdsDatos->FindField(S("OPT_CLI_ID")); c && !c->IsNull()) IdCliente = c->AsLargeInt();
  FiltrarClones();
  ResaltarPaginas();
  ColorearTodo();
  MostrarAnamnesis();
  // Derived anew from the cylinders of this row; otherwise the button would keep the state left by
  // the row shown before.
  MostrarBotonForma(ActualizarBotonForma(cdsDatos->FieldByName(S("OPT_OD_CILINDRO"))->Value(),
                                         cdsDatos->FieldByName(S("OPT_OI_CILINDRO"))->Value()));
  for (TfrmClientes_V_Opt_Imagenes* f : {frBiomicroscopia, frFondoOcular, frTopografia})
    if (f) f->Refrescar();
}

bool TfrmClientes_Optometria::GrabarDatos() {
  if (!TfrmFicha::GrabarDatos()) return false;
  const qint64 id = Clave();
  Seguro([&] {
    // A new examination was created with -1 as its key, so the parameter gets the saved key before
    // the row is read again. The re-read brings back what the database itself writes on saving,
    // such as the page markers that colour the tabs.
    cdsDatos->ParamByName(S("ID")).SetValue(id);
    cdsDatos->Refresh();
  });
  RefrescarRelacionats();
  return true;
}

// --- field rules ----------------------------------------------------------------------------------

void TfrmClientes_Optometria::PonerEnEdicion() {
  if (cdsDatos->Editing())
    dsDatos->UpdateRecord();
  else
    cdsDatos->Edit();
}

void TfrmClientes_Optometria::Asignar(const QString& columna, const QVariant& valor) {
  cdsDatos->FieldByName(columna)->SetValue(valor);
}

void TfrmClientes_Optometria::btnTestIshiharaClick() {
  if (!cdsDatos->Active()) return;
  // The test writes into the examination.
  if (!Derechos.Modificar) throw EFicha(_("No tiene permisos para Modificar"));
  // The answers name the examination: a new one is saved first (No: no test).
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  q.prepare(S("SELECT COUNT(*) FROM CL_OPTOMETRIAS WHERE ID = ?"));
  q.addBindValue(Clave());
  if (!q.exec() || !q.next()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // The count comes from the database because the card can show a row that has not been stored
  // yet. With 0, the test opens only if there are changes, saving them succeeds and the key is
  // then positive.
  if (q.value(0).toInt() == 0) {
    if (!HayCambios() || !Guardar(true) || Clave() <= 0) return;
  }
  // The callback is kept by the other window, so it holds a guarded pointer and does nothing once
  // this card is gone.
  TfrmClientes_V_Opt_Ishihara::CreateIshihara(this, Clave(), [c = QPointer<TfrmClientes_Optometria>(this)] {
    if (c) c->IshiharaActualizado();
  });
}

void TfrmClientes_Optometria::IshiharaActualizado() {
  // Reads all the answers of the examination afresh instead of adjusting the old totals, so
  // changing an answer does not count its plate twice. Null answers are passed on as they are, for
  // ContarIshihara to judge.
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  q.prepare(S("SELECT OIS_OD_OPCION, OIS_OI_OPCION FROM CL_OPT_ISHIHARA WHERE OIS_OPT_ID = ?"));
  q.addBindValue(Clave());
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  std::vector<TRespuestaIshihara> respuestas;
  while (q.next()) respuestas.push_back({q.value(0), q.value(1)});
  const TRecuentoIshihara r = ContarIshihara(respuestas);
  // The answers are already in the database, but the totals go into the row in edit and are stored
  // when the examination is saved.
  PonerEnEdicion();
  Asignar(S("OPT_VC_TEST_OD"), r.testOD);
  Asignar(S("OPT_VC_FALLOS_OD"), r.fallosOD);
  Asignar(S("OPT_VC_TEST_OI"), r.testOI);
  Asignar(S("OPT_VC_FALLOS_OI"), r.fallosOI);
}

void TfrmClientes_Optometria::btnVentaGafasClick() {
  // The sale receives nothing but the key, so the examination has to be stored first. With no
  // handler assigned the card is still saved, and then stays open.
  if (!Guardar(true) || !AlVenderGafas) return;
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  q.prepare(S("SELECT OPT_FECHA FROM CLI_UltimaOptometria(?)"));
  q.addBindValue(IdCliente);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  const QDateTime estaFecha = cdsDatos->FieldByName(S("OPT_FECHA"))->Value().toDateTime();
  // Asks only if the customer's last examination is strictly later than this one. An equal date, a
  // null date or no row goes on to the sale without a question; answering no leaves the card open.
  if (q.next() && !q.value(0).isNull() && q.value(0).toDateTime() > estaFecha &&
      !Confirmar(_(QString::fromUtf8("Esta no es la última Optometría.") + SaltosLinea(1) +
                   QString::fromUtf8("¿ Está seguro que desea hacer una Venta con estos datos ?"))))
    return;
  AlVenderGafas(Clave());
  Cerrar();
}

void TfrmClientes_Optometria::btnEspejoElectronicoClick() {
  // A save that fails or is refused keeps the card open and the distances are not calculated.
  // After a good save the card closes, whether or not a handler was assigned.
  if (!Guardar(true)) return;
  if (AlCalcularDistancias) AlCalcularDistancias();
  Cerrar();
}

QWidget* AbrirVentaGafas(QWidget* propietario, qint64 idCliente, qint64 idOptometria, const TListaVentasCliente& ventas,
                         const TListaVentasCliente& presupuestos) {
  // The setting chooses between a sale and a quotation. Service and list are chosen together, so
  // the list that gets refreshed is the one the new document belongs to. The result is null when
  // the chosen service has not been provided.
  const bool venta = dmData && dmData->Config().CFG_VTA_OPTOMETRIA_ALTA_VENTA() == 1;
  const auto& servicio = venta ? Ventas::Servicios().CreateVenta : Ventas::Servicios().CreatePresupuesto;
  const TListaVentasCliente& lista = venta ? ventas : presupuestos;
  if (!servicio) return nullptr;
  return servicio(propietario, 1, QVariant(idCliente), lista.refrescar, lista.datos, int(idOptometria), -1);
}

// The result is written (running the checks of the result fields) before the window shows it.
void TfrmClientes_Optometria::btnRefraccionClick() {
  Seguro([this] {
    PonerEnEdicion();
    if (!cdsDatos->Editing()) return;
    // The leading :: calls the free function that does the calculation; without it the name would
    // mean this method. It reads through Lector and returns assignments, and the writing is done
    // here.
    for (const TAsignacion& a : ::btnRefraccionClick(Lector())) Asignar(a.campo, a.valor);
    TfrmClientes_V_Retinoscopia::Mostrar(this, dsDatos);
  });
}

// A copy of the whole row by field name. Later writes do not reach it, so the distance cascade and
// the anamnesis boxes work on one consistent state.
TFilaOptometria TfrmClientes_Optometria::Fila() const {
  TFilaOptometria f;
  for (int i = 0; i < cdsDatos->FieldCount(); ++i) f.insert(cdsDatos->Fields(i)->FieldName(), cdsDatos->Fields(i)->Value());
  return f;
}

void TfrmClientes_Optometria::CampoCambiado(TField& f) {
  Seguro([&] {
    const QString c = f.FieldName();
    if (c == S("OPT_FECHA")) ProximaVisitaSegunFecha();
    // While AplicarDistancias writes its results, each of them comes back here as a change. The
    // flag keeps those changes from starting a cascade of their own, which could overwrite what
    // the first one is still writing.
    if (Distancias().contains(c) && !enCascada_) {
      bool tecleada = false;
      // The swap reads the mark and clears it in one step. It therefore counts for this one
      // change, and a later change made by code is not taken for typing.
      if (c == S("OPT_IP_LEJOS")) std::swap(tecleada, ipLejosTecleada_);
      if (c == S("OPT_IP_CERCA")) std::swap(tecleada, ipCercaTecleada_);
      AplicarDistancias(CascadaDistancias(Fila(), c, f.Value(), tecleada));
    }
    // cdsDatosAfterInsert writes this column on a new examination, which makes it a point at which
    // the sums are worked out from the distances in the row.
    if (c == S("OPT_CLI_ID") && !enCascada_) AplicarDistancias(SumasDistancias(Fila()));
    Colorear(c);
    ReglasCampo(c);
  });
}

// Unlike Fila, this reads the live row on each call and so sees what earlier assignments have
// written. A column that does not exist gives an invalid QVariant and no exception.
TLectorOptometria TfrmClientes_Optometria::Lector() const {
  return [this](const QString& c) {
    TField* f = cdsDatos->FindField(c);
    return f ? f->Value() : QVariant();
  };
}

void TfrmClientes_Optometria::ReglasCampo(const QString& columna) {
  // Blocks re-entry per column, not as a whole. If the rules of the cylinder write the sphere, the
  // rules of the sphere still run; if those write the cylinder again, its second run ends here.
  // Chains can therefore spread over the card but do not return to a column whose rules are still
  // running.
  if (enReglas_.contains(columna)) return;
  enReglas_.insert(columna);
  ++profundidad_;
  // The destructor undoes the entry on a normal return and on an exception alike; otherwise one
  // failing rule would leave its column locked. Leaving a nested call takes the depth from 2 to 1
  // and keeps the list of questions asked; leaving the outermost takes it to 0 and empties the
  // list, so the next change may ask again.
  struct TSalir {
    TfrmClientes_Optometria* f;
    QString c;
    ~TSalir() {
      f->enReglas_.remove(c);
      if (--f->profundidad_ == 0) f->preguntadas_.clear();
    }
  } salir{this, columna};
  const bool mensajes = dmData && dmData->Config().CFG_MENSAJES_OPT() == 1;
  // The refraction results are written before the binocular rules are evaluated, so the second set
  // reads the values left by the first.
  AplicarResultado(ReglasRefraccion(columna, Lector(), mensajes));
  AplicarResultado(ReglasBinoculares(columna, Lector(), mensajes));
}

void TfrmClientes_Optometria::AplicarResultado(const TResultadoReglas& r) {
  // Edit mode is entered when there is something to write, so evaluating rules without a result
  // does not by itself turn a row that is only being viewed into one being edited.
  if (!r.asignaciones.isEmpty() && !cdsDatos->Editing()) cdsDatos->Edit();
  // Each assignment runs its own field's rules through the field's change handler.
  for (const TAsignacion& a : r.asignaciones) Asignar(a.campo, a.valor);
  for (const QString& aviso : r.avisos) MostrarAviso(aviso);
  if (r.botonForma) MostrarBotonForma(*r.botonForma);
  if (!r.propuesta || preguntadas_.contains(r.propuesta->campo)) return;
  // One question per proposal and change, however many of its inputs the change touched.
  preguntadas_.insert(r.propuesta->campo);
  // The proposal is already marked as asked at this point, so a no counts as well, and the writes
  // after a yes cannot bring the same question back during this change.
  if (!Confirmar(r.propuesta->pregunta)) return;
  // Checked again because a result can carry a proposal without any assignments, and then nothing
  // above has put the row in edit.
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  for (const TAsignacion& a : r.propuesta->alAceptar) Asignar(a.campo, a.valor);
}

void TfrmClientes_Optometria::MostrarBotonForma(const TEstadoBotonForma& e) {
  btnFormaGraduacion->setEnabled(e.habilitado);
  // A state without a caption changes whether the button can be pressed and leaves the text it
  // shows.
  if (e.titulo) btnFormaGraduacion->setText(*e.titulo);
}

void TfrmClientes_Optometria::AplicarDistancias(const TAsignaciones& a) {
  if (a.empty()) return;
  // Set around the writes and cleared on the exception path too. If it stayed on after a failed
  // write, later changes to the distances would no longer start a cascade on this card.
  enCascada_ = true;
  try {
    if (!cdsDatos->Editing()) cdsDatos->Edit();
    for (const auto& [c, v] : a) Asignar(c, v);
  } catch (...) {
    enCascada_ = false;
    throw;
  }
  enCascada_ = false;
}

// An event filter sees FocusOut before the edit itself does. The recolouring is therefore queued
// until the edit has finished with the event; done at once, it would be painted over by the edit's
// own handling.
bool TfrmClientes_Optometria::eventFilter(QObject* o, QEvent* e) {
  // Leaving an edit puts back the colour it had on entry: the traffic light is set again after.
  if (e->type() == QEvent::FocusOut)
    for (const QString& c : ColumnasColoreadas())
      if (o == Control(c)) QMetaObject::invokeMethod(this, [this, c] { Colorear(c); }, Qt::QueuedConnection);
  // Keys that bring no text, such as the arrows, do not count as typing. The mark stays until the
  // column next changes, when CampoCambiado takes it back.
  if (e->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(e)->text().isEmpty()) {
    if (o == Control(S("OPT_IP_LEJOS"))) ipLejosTecleada_ = true;
    if (o == Control(S("OPT_IP_CERCA"))) ipCercaTecleada_ = true;
  }
  return TfrmFicha::eventFilter(o, e);
}

void TfrmClientes_Optometria::ProximaVisitaSegunFecha() {
  TClientDataSet* origen = dmData ? dmData->Lookup(S("cdsIntervalMailOptometria")) : nullptr;
  if (!origen || !origen->Active()) return;
  TClientDataSet c;
  // The loop below moves the cursor, so it runs on a clone and leaves the position of the shared
  // list alone.
  c.CloneCursor(origen);
  std::vector<TIntervaloRevision> intervalos;
  // A null limit stays empty and does not become 0, so a range left open can be told from one that
  // really ends at 0. The same is done with the customer's age further down.
  auto entero = [&c](const char* campo) -> std::optional<int> {
    TField* f = c.FieldByName(S(campo));
    return f->IsNull() ? std::nullopt : std::optional<int>(f->AsInteger());
  };
  for (c.First(); !c.Eof(); c.Next()) intervalos.push_back({entero("MIN_ANO_DESDE"), entero("MIN_ANO_HASTA"), entero("MIN_INTERVALO")});
  TField* edad = cdsDatos->FindField(S("CLI_EDAD"));
  const std::optional<int> anos =
      edad && !edad->IsNull() ? std::optional<int>(int(VariantAEntero(edad->Value(), 0))) : std::nullopt;
  const auto proxima = ProximaVisita(cdsDatos->FieldByName(S("OPT_FECHA"))->AsDate(), anos, std::move(intervalos));
  // If ProximaVisita finds no date, the column keeps what it holds. The time is set to midnight,
  // as for the examination date.
  if (proxima) cdsDatos->FieldByName(S("OPT_PROXIMA_VISITA"))->SetValue(QDateTime(*proxima, QTime(0, 0)));
}

void TfrmClientes_Optometria::Colorear(const QString& columna) {
  QWidget* w = Control(columna);
  if (!w) return;
  if (auto c = ColorPrueba(columna, cdsDatos->FieldByName(columna)->Value())) SetColorControl(w, *c);
}

void TfrmClientes_Optometria::ColorearTodo() {
  // Columns missing from the row are skipped here because Colorear goes through FieldByName, which
  // expects the field to exist.
  for (const QString& c : ColumnasColoreadas())
    if (cdsDatos->FindField(c)) Colorear(c);
}

void TfrmClientes_Optometria::ResaltarPaginas() {
  auto marcador = [this](const char* c) { return VariantAEntero(cdsDatos->FieldByName(S(c))->Value(), 0) == 1; };
  auto texto = [this](const char* c) { return !cdsDatos->FieldByName(S(c))->AsString().trimmed().isEmpty(); };
  // The numbers are tab positions; the general page, at 0, is not marked. Visual therapy is also
  // marked when it has notes but its marker is not 1, and the comments page has no marker and goes
  // by its text alone. Text made up of spaces counts as empty.
  const std::pair<int, bool> marcas[] = {
      {1, marcador("OPT_PRB_ANAMNESIS")},
      {2, marcador("OPT_PRB_PRELIMINARES")},
      {3, marcador("OPT_PRB_ACOMODATIVAS")},
      {4, marcador("OPT_PRB_BINOCULARES")},
      {5, marcador("OPT_PRB_SENSORIALES")},
      {6, marcador("OPT_PRB_TERAPIA_VISUAL") || texto("OPT_TV_OBSERVACIONES")},
      {7, marcador("OPT_PRB_BIOMICROSCOPIA")},
      {8, marcador("OPT_PRB_FONDO_OCULAR")},
      {9, marcador("OPT_PRB_TOPOGRAFIA_CORNEAL")},
      {10, texto("OPT_OBSERVACIONES")}};
  for (const auto& [i, si] : marcas)
    pgcOptometria->tabBar()->setTabTextColor(i, si ? QColor(Qt::red) : palette().color(QPalette::WindowText));
}

void TfrmClientes_Optometria::PaginaCambiada(int indice) {
  const TBarraOptometria b = BarraOptometria(static_cast<TPaginaOptometria>(indice));
  btnImprimir->setEnabled(b.imprimir);
  btnDisenador->setEnabled(b.imprimir);
  // Passing null takes the menu off the button. Enabling and menus are separate answers from
  // BarraOptometria, so a page can allow printing without offering the general menus.
  btnImprimir->setMenu(b.menusGenerales ? mnuImprimir : nullptr);
  btnDisenador->setMenu(b.menusGenerales ? mnuDisenadores : nullptr);
  const int duracion = b.hintLargo ? kHintLargoMs : hintInicial_;
  setToolTipDuration(duracion);
  // Qt takes the duration from the widget that shows the hint and not from its parent, so each
  // child has to be given it.
  for (QWidget* w : findChildren<QWidget*>()) w->setToolTipDuration(duracion);
}

// --- eye pressure ---------------------------------------------------------------------------------

void TfrmClientes_Optometria::AnadirTonometria() {
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  if (!q.exec(S("EXECUTE PROCEDURE CL_OPT_TONOMETRIA_AutoInc")) || !q.next())
    throw EDatabaseError(MensajeServidor(q.lastError()));
  // Combines the counter with the location, so that two locations drawing the same number get
  // different keys. If MaxUbicaciones were 100, counter 7 at location 3 would give 703. This holds
  // as long as IdUbicacion is smaller than MaxUbicaciones.
  const qint64 id = q.value(0).toLongLong() * MaxUbicaciones + IdUbicacion;
  // The examination goes into edit along with its detail, so that adding a measurement also counts
  // as work on the card.
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  QDateTime ahora = QDateTime::currentDateTime();
  // Seconds and milliseconds are dropped, which matches the hours and minutes shown in the grid.
  ahora.setTime(QTime(ahora.time().hour(), ahora.time().minute()));
  // A measurement still being typed is completed first, so its values are in place before a new
  // row is begun.
  if (cdsTonometrias->Editing()) cdsTonometrias->Post();
  cdsTonometrias->Append();
  cdsTonometrias->FieldByName(S("OTO_ID"))->SetValue(id);
  cdsTonometrias->FieldByName(S("OTO_OPT_ID"))->SetValue(cdsDatos->FieldByName(S("ID"))->Value());
  cdsTonometrias->FieldByName(S("OTO_FECHA"))->SetValue(ahora);
}

void TfrmClientes_Optometria::EliminarTonometria() {
  // A measurement just added and still in edit can be removed even while the dataset counts as
  // empty.
  if (!cdsTonometrias->Active() || (cdsTonometrias->IsEmpty() && !cdsTonometrias->Editing())) return;
  // A missing or zero key means that there is no measurement at the cursor to delete, so the
  // question is not asked.
  if (VariantAEntero(cdsTonometrias->FieldByName(S("OTO_ID"))->Value(), 0) == 0) return;
  if (!Confirmar(_("¿ Desea eliminar esta Tonometría ?"))) return;
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  cdsTonometrias->Delete();
}

// --- anamnesis ------------------------------------------------------------------------------------

void TfrmClientes_Optometria::PulsarAnamnesis(size_t grupo, size_t casilla, bool marcada) {
  if (cargando_) return;
  // The free function returns the state of the whole group, one value per box, because checking
  // one box can clear another. The values come in the order of the group's boxes, which is what
  // the index in the loop relies on.
  const std::vector<bool> m = ::PulsarCasilla(GruposAnamnesis()[grupo], int(casilla), marcada);
  for (size_t i = 0; i < m.size(); ++i) chkAnamnesis[grupo][i]->setChecked(m[i]);
  Seguro([this] { GuardarAnamnesis(); });
  // Sets the boxes again from the row, so they show what it holds even if a value could not be
  // written.
  MostrarAnamnesis();
}

void TfrmClientes_Optometria::GuardarAnamnesis() {
  const auto& grupos = GruposAnamnesis();
  for (size_t g = 0; g < grupos.size(); ++g) {
    std::vector<bool> m;
    for (QCheckBox* b : chkAnamnesis[g]) m.push_back(b->isChecked());
    for (const auto& [c, v] : ValoresAnamnesis(grupos[g], m)) {
      TField* f = cdsDatos->FieldByName(c);
      // All groups are gone through after each click, so equal values are skipped here. Without
      // this check a click in one group would also rewrite the columns of the others.
      if (!CampoDifiere(*f, v)) continue;
      if (!cdsDatos->Editing()) cdsDatos->Edit();
      AsignarCampoSiCambia(*f, v);
    }
  }
}

void TfrmClientes_Optometria::MostrarAnamnesis() {
  if (!cdsDatos->Active()) return;
  // The former value is put back at the end and not simply false, so a call made while the boxes
  // are already being loaded does not lift the outer call's guard.
  const bool antes = cargando_;
  cargando_ = true;
  const TFilaOptometria fila = Fila();
  const auto& grupos = GruposAnamnesis();
  // Limited by both sizes, so nothing is indexed when the boxes have not been created yet.
  for (size_t g = 0; g < grupos.size() && g < chkAnamnesis.size(); ++g) {
    const std::vector<bool> m = CasillasAnamnesis(grupos[g], fila);
    for (size_t i = 0; i < m.size(); ++i) chkAnamnesis[g][i]->setChecked(m[i]);
  }
  cargando_ = antes;
}
