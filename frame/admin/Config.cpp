/*
 * Shows and changes the program's settings, with one page per subject. The Crear functions build
 * the controls and register a loader for most of them in cargas_; CargarValores runs those loaders
 * once the window is painted, with Cargando set so that filling a control writes nothing. After
 * that a change is written at once to the AX_CONFIG row, the ini file or the supplier's row, and
 * text fields and check boxes go back to their old value when the write is refused. The grids
 * differ: their datasets collect edits until a save button or Cerrar applies them.
 */
#include "frame/admin/Config.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/ClientDataSet.h"
#include "frame/admin/Config_Reglas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"

namespace {

// For names of controls, columns and keys, which are plain ASCII; captions with accents go through
// fromUtf8 instead.
QString L1(const char* s) { return QString::fromLatin1(s); }


// The lens makers: supplier key, page caption and which account fields their page has.
struct TFabricante {
  TfrmConfig::Fabricante id;
  const char* sufijo;  // of the control names and the query's aliases
  const char* titulo;
  // ID of the maker's row in PR_PROVEEDORES, where its account data is read and updated.
  qint64 proveedor;
  // Which optional fields the page has. Cargar selects columns by the same flags that
  // CrearPedidoElectronico builds fields by, so each loader finds its alias.
  bool cuenta, email, password;
};
const TFabricante kFabricantes[] = {
    {TfrmConfig::Fabricante::Indo, "Indo", "Indo", 100, true, true, false},
    {TfrmConfig::Fabricante::Prats, "Prats", "Prats", 300, true, false, false},
    {TfrmConfig::Fabricante::Essilor, "Essilor", "Essilor", 200, true, false, false},
    {TfrmConfig::Fabricante::Hoya, "Hoya", "Hoya", 1000, true, false, false},
    {TfrmConfig::Fabricante::Hispano, "Hispano", "Hispano", 800, false, false, false},
    {TfrmConfig::Fabricante::Cooper, "Cooper", "CooperVision", 1200, true, true, false},
    {TfrmConfig::Fabricante::Ciba, "Ciba", "Ciba Visión", 3500, true, true, true},
};

// These texts are captions and also the keys of paginas_ and botones_. The Crear functions and
// MostrarPagina look pages up by the exact untranslated text, so a change here has to be repeated
// there.
const char* const kPaginas[] = {"General",     "Mailings",          "Productos",   "Tarifas",    "Pedido electrónico",
                                "Facturación", "Tipos Facturacion", "Periféricos", "Maquinaria", "SMS",
                                "Parentescos", "Etiquetas",         "Empleados",   "Varios"};

// These two are compared with what the ini file returns for the drawer's port and queue, so they
// are not passed through the translation.
QString Ninguno() { return QStringLiteral("(ninguno)"); }
QString Ninguna() { return QStringLiteral("(ninguna)"); }

}  // namespace

// --- creation -------------------------------------------------------------------------------------

TfrmConfig::TfrmConfig(QWidget* owner) : TfrmFicha(owner) {
  // Throwing from the constructor stops the window from being created at all. The level is not
  // asked for when IdEmpleado is -1.
  if (NivelSeguridad != 5 && IdEmpleado != -1) throw EFicha(_("No tiene Derechos para acceder a esta Opción"));
  setWindowTitle(_("Configuración de Brivo Mirandel"));
  PanelTienda->show();

  auto* raiz = new QVBoxLayout(Cuerpo());
  auto* filas = new QGridLayout;
  raiz->addLayout(filas);
  pagConfiguracio = new QStackedWidget(Cuerpo());
  pagConfiguracio->setObjectName(QStringLiteral("pagConfiguracio"));
  raiz->addWidget(pagConfiguracio, 1);
  // One exclusive group of their own keeps a single page button drawn pressed, however the
  // page is shown (a click, the arrow keys, MostrarPagina).
  auto* grupoPaginas = new QButtonGroup(this);
  grupoPaginas->setExclusive(true);
  int i = 0;
  for (const char* titulo : kPaginas) {
    const QString t = QString::fromUtf8(titulo);
    auto* pagina = new QWidget(pagConfiguracio);
    // Spaces are dropped from the object name: "Tipos Facturacion" becomes "tsTiposFacturacion".
    pagina->setObjectName(QStringLiteral("ts") + QString(t).remove(QLatin1Char(' ')));
    pagConfiguracio->addWidget(pagina);
    paginas_[t] = pagina;
    auto* b = new QToolButton(Cuerpo());
    b->setObjectName(QStringLiteral("btnPagina_%1").arg(i));
    b->setText(_(t));
    b->setCheckable(true);
    b->setFocusPolicy(Qt::StrongFocus);  // reached by Tab, then the arrow keys move between pages
    grupoPaginas->addButton(b);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(b, &QToolButton::clicked, this, [this, t] { MostrarPagina(t); });
    botones_[t] = b;
    // Seven buttons to a row: button 6 ends row 0, and button 7 starts row 1, since 7 / 7 is 1 and
    // 7 % 7 is 0.
    filas->addWidget(b, i / 7, i % 7);
    ++i;
  }

  // The datasets are only defined here. AbrirTablas opens them later, after the settings have been
  // read, because the series depend on a value of the configuration.
  cdsSeries = NuevaTabla("cdsSeries",
                         QStringLiteral("select * from VT_FAC_SERIES where FSE_RUB_ID = :RUB_ID and coalesce(FSE_OCULTO, 0) = 0"),
                         "VT_FAC_SERIES", "FSE_ID");
  cdsTiposFacturacion = NuevaTabla("cdsTiposFacturacion",
                                   QStringLiteral("select * from AX_TIPO_FACTURACION order by FTP_TIPO_FACTURACION"),
                                   "AX_TIPO_FACTURACION", "FTP_ID");
  cdsTarifas = NuevaTabla("cdsTarifas", QStringLiteral("select * from PR_TARIFAS order by TAR_TARIFA"), "PR_TARIFAS", "TAR_ID");
  // TAR_Borrar removes a price list from the database at once while its row is still held in this
  // dataset. tarifasBorradas_ remembers those keys, and this filter keeps their rows out of sight.
  cdsTarifas->OnFilterRecord = [this](TClientDataSet& d) {
    return !tarifasBorradas_.contains(d.FieldByName(QStringLiteral("TAR_ID"))->AsLargeInt());
  };
  cdsEmpresas = NuevaTabla("cdsEmpresas",
                           QStringLiteral("select ID, EMP_NOMBRE_COMERCIAL, EMP_TAR_ID from AX_EMPRESAS "
                                          "where coalesce(EMP_OCULTO, 0) = 0 order by EMP_NOMBRE_COMERCIAL"),
                           "AX_EMPRESAS", "ID");
  cdsIVA_Grupos = NuevaTabla("cdsIVA_Grupos",
                             QStringLiteral("select ID, PRG_GRUPO, PRG_IVA, PRG_REC_EQ from PR_GRUPOS "
                                            "where coalesce(PRG_OCULTO, 0) = 0 order by ID"),
                             "PR_GRUPOS", "ID");
  // Holds the categories of one group at a time: AbrirCategorias sets PRG_ID and reopens it
  // whenever the selected group changes.
  cdsIVA_Subgrupos = NuevaTabla("cdsIVA_Subgrupos",
                                QStringLiteral("select ID, ID_EMPRESA, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA, PRS_REC_EQ, "
                                               "PRS_LENT_TORICA, PRS_LENT_MULTIFOCAL from PR_SUBGRUPOS "
                                               "where PRS_PRG_ID = :PRG_ID and coalesce(PRS_OCULTO, 0) = 0 order by PRS_SUBGRUPO"),
                                "PR_SUBGRUPOS", "ID");
  cdsIntervalMailOptometria = NuevaTabla("cdsIntervalMailOptometria",
                                         QStringLiteral("select * from MA_INTERVALOS order by MIN_ANO_DESDE"),
                                         "MA_INTERVALOS", "MIN_ID");
  cdsParentescos = NuevaTabla("cdsParentescos",
                              QStringLiteral("select * from AX_TIPOS_PARENTESCOS where coalesce(PTP_OCULTO, 0) = 0 "
                                             "order by PTP_PARENTESCO"),
                              "AX_TIPOS_PARENTESCOS", "PTP_ID");

  // New rows: the key is the sequence value times 100 plus the site.
  auto clave = [](const char* procedimiento) {
    // The procedure is run when the row is started, so a new row has its key before it is saved.
    // IdUbicacion goes into the key together with the value obtained.
    TProcedimientoClave p{L1(procedimiento)};
    return ReglasConfig::ClaveConUbicacion(p.Ejecutar(QString::fromLatin1(TdmData::NombreConexion)), IdUbicacion);
  };
  cdsSeries->OnNewRecord = [clave](TClientDataSet& d) {
    d.FieldByName(QStringLiteral("FSE_ID"))->SetValue(clave("VT_FAC_SERIES_AutoInc"));
    d.FieldByName(QStringLiteral("FSE_RUB_ID"))->SetValue(IdUbicacion);
    d.FieldByName(QStringLiteral("FSE_NUMERACION"))->SetValue(ReglasConfig::PrefijoSerie(IdOptica, IdUbicacion, MaxUbicaciones));
    // Set to 0 so that the new row passes the FSE_OCULTO filter that AbrirTablas switches on;
    // otherwise it would vanish from the grid.
    d.FieldByName(QStringLiteral("FSE_OCULTO"))->SetValue(0);
  };
  cdsTiposFacturacion->OnNewRecord = [clave](TClientDataSet& d) {
    d.FieldByName(QStringLiteral("FTP_ID"))->SetValue(clave("AX_TIPO_FACTURACION_AutoInc"));
  };
  cdsTarifas->OnNewRecord = [clave](TClientDataSet& d) {
    d.FieldByName(QStringLiteral("TAR_ID"))->SetValue(clave("PR_TARIFAS_AutoInc"));
  };
  cdsIVA_Subgrupos->OnNewRecord = [this, clave](TClientDataSet& d) {
    d.FieldByName(QStringLiteral("ID"))->SetValue(clave("PR_SUBGRUPOS_AutoInc"));
    d.FieldByName(QStringLiteral("ID_EMPRESA"))->SetValue(IdOptica);
    // grupoCategorias_ is the group whose categories are open now, so the new row belongs with
    // those it is shown among.
    d.FieldByName(QStringLiteral("PRS_PRG_ID"))->SetValue(grupoCategorias_);
    for (const char* c : {"PRS_IVA", "PRS_REC_EQ", "PRS_LENT_TORICA", "PRS_LENT_MULTIFOCAL"})
      d.FieldByName(L1(c))->SetValue(0);
  };
  cdsIntervalMailOptometria->OnNewRecord = [clave](TClientDataSet& d) {
    d.FieldByName(QStringLiteral("MIN_ID"))->SetValue(clave("MA_INTERVALOS_AutoInc"));
  };
  cdsParentescos->OnNewRecord = [](TClientDataSet& d) {
    // Unlike the other tables, the key comes straight from NuevoId and is not combined with the
    // site here.
    d.FieldByName(QStringLiteral("PTP_ID"))->SetValue(dmData->NuevoId(QStringLiteral("AX_TIPOS_PARENTESCOS_GEN")));
    d.FieldByName(QStringLiteral("PTP_OCULTO"))->SetValue(0);
  };
  // Moving through the groups reloads their categories. The handler can fire without a change of
  // group, and AbrirCategorias returns at once in that case.
  cdsIVA_Grupos->AfterScroll = [this](TClientDataSet&) { AbrirCategorias(); };

  // The pages only build controls and register loaders; no setting is read yet. The order of these
  // calls is also the order in which Cargar runs the loaders.
  CrearGeneral();
  CrearMailings();
  CrearProductos();
  CrearTarifas();
  CrearPedidoElectronico();
  CrearFacturacion();
  CrearTiposFacturacion();
  CrearPerifericos();
  CrearMaquinaria();
  CrearSMS();
  CrearParentescos();
  CrearEtiquetas();
  CrearEmpleados();
  CrearVarios();
  resize(900, 640);
}

TfrmConfig::~TfrmConfig() = default;

// Returns null when the window cannot be created, for instance because the constructor refuses the
// user. The message has been shown by then, so a caller only has to test the pointer.
TfrmConfig* TfrmConfig::MostrarPedido(Fabricante fabricante) {
  try {
    TfrmConfig* f = TfrmFicha::Create<TfrmConfig>(nullptr);
    f->MostrarPaginaFabricante(fabricante);
    return f;
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return nullptr;
  }
}

void TfrmConfig::MostrarPagina(const QString& titulo) {
  QWidget* p = paginas_.value(titulo);
  // An unknown title changes nothing.
  if (!p) return;
  pagConfiguracio->setCurrentWidget(p);
  // setChecked emits toggled but not clicked, so marking the button does not call this function
  // again.
  if (QToolButton* b = botones_.value(titulo)) b->setChecked(true);
}

void TfrmConfig::MostrarPaginaFabricante(Fabricante fabricante) {
  MostrarPagina(QStringLiteral("Pedido electrónico"));
  // A maker without a tab leaves the current one as it is, on the ordering page already shown.
  if (QWidget* p = paginasFabricante_.value(fabricante)) pagPedidoElectronico->setCurrentWidget(p);
}

void TfrmConfig::FormCreate() {
  TfrmFicha::FormCreate();
  // Stays set until CargarValores ends, one turn of the event loop later. Whatever the controls
  // signal in between is ignored by their handlers.
  Cargando = true;
  MostrarPagina(QStringLiteral("General"));
  // Indo is the maker shown once "Pedido electrónico" is chosen; the window opens on "General".
  if (QWidget* indo = paginasFabricante_.value(Fabricante::Indo)) pagPedidoElectronico->setCurrentWidget(indo);
  // The window is shown and painted first; the values are read on the next turn of the event
  // loop, and until then no control writes anything.
  QTimer::singleShot(0, this, [this] { EjecutarProtegido([this] { CargarValores(); }); });
}

void TfrmConfig::CargarValores() {
  // The flag is cleared by a destructor, so it is cleared on an exception from Cargar or
  // AbrirTablas too. If it stayed set, the window would silently ignore later changes.
  struct TFin {
    bool& cargando;
    ~TFin() { cargando = false; }
  } fin{Cargando};
  TRelojEspera espera;
  Cargar();
  // The time just loaded counts as unchanged, so closing the window does not write it back.
  HoraSalidaModificada = false;
  MostrarTiposFacturacion();
  AbrirTablas();
  // Reached only when the settings and the tables were both read; an exception before this line
  // leaves cargado_ untouched.
  cargado_ = true;
}

void TfrmConfig::Cargar() {
  // Printers as the system lists them, after the entries for none and the default.
  const QStringList impresoras = QPrinterInfo::availablePrinterNames();
  // Both printer combos are filled before the loaders and MostrarEstadoCajon run, because those
  // look for the stored name among the items.
  cmbCajon_Cola->clear();
  cmbCajon_Cola->addItem(Ninguna());
  cmbCajon_Cola->addItems(impresoras);
  cmbTickets_Impresora->clear();
  cmbTickets_Impresora->addItem(QStringLiteral("(Predeterminada)"));
  cmbTickets_Impresora->addItems(impresoras);

  QSqlQuery q(dmData->Cn());
  QStringList columnas;
  // Each supplier value becomes a scalar subquery with its own alias, so one statement reads the
  // data of all the makers. A supplier that does not exist gives a null column rather than a
  // missing row. The columns and keys put into the text are constants of this code, never typed
  // text.
  auto sub = [&](const char* alias, const char* columna, qint64 proveedor) {
    columnas << QStringLiteral("(select %1 from PR_PROVEEDORES where ID = %2) as %3").arg(L1(columna)).arg(proveedor).arg(L1(alias));
  };
  for (const TFabricante& f : kFabricantes) {
    // The alias ends in the maker's suffix in upper case. CrearPedidoElectronico builds the same
    // alias on its own, so both must keep to this form.
    const QByteArray s = QByteArray(f.sufijo).toUpper();
    if (f.cuenta) sub(QByteArray("CUENTA_" + s).constData(), "PRV_CUENTA", f.proveedor);
    sub(QByteArray("PEDIR_DESDE_ASISTENTE_" + s).constData(), "PRV_PEDIR_DESDE_ASISTENTE", f.proveedor);
    if (f.email) sub(QByteArray("EMAIL_" + s).constData(), "PRV_E_MAIL_PEDIDOS", f.proveedor);
    if (f.password) sub(QByteArray("PASSWORD_" + s).constData(), "PRV_LIBRE_1", f.proveedor);
  }
  // The subqueries need one outer row to hang on: if AX_CONFIG is empty, next fails and loading
  // stops with the exception.
  if (!q.exec(QStringLiteral("select first 1 %1 from AX_CONFIG").arg(columnas.join(QStringLiteral(", ")))) || !q.next())
    throw EDatabaseError(MensajeServidor(q.lastError()));
  // pedido_ is a copy of the row, so the query can be finished before the loaders run.
  // TxtProveedor and ChkProveedor read it only from their loaders, which is why it is emptied
  // right after them.
  pedido_ = q.record();
  q.finish();
  for (const auto& cargar : cargas_) cargar();
  pedido_ = QSqlRecord();
  // The drawer's port and queue have no loader of their own, so they are shown by this call, once
  // the list of printers is in place.
  MostrarEstadoCajon();
}

// --- writing --------------------------------------------------------------------------------------

bool TfrmConfig::EscribirFila(const QString& columna, const QVariant& valor) { return EscribirFilas({{columna, valor}}); }

// The changes go to Escribir in a single call, so columns that must agree, such as those behind a
// group of radio buttons, are not written one by one. On false the error has already been shown.
bool TfrmConfig::EscribirFilas(const QList<QPair<QString, QVariant>>& cambios) {
  QString error;
  if (dmData->Config().Escribir(cambios, &error)) return true;
  MostrarError(error);
  return false;
}

// The write comes as a function so that a failure is reported in one place, with the path of the
// ini file. Callers only have to deal with their control.
bool TfrmConfig::EscribirIni(const std::function<bool()>& escritura) {
  if (escritura()) return true;
  MostrarError(_("No se ha podido guardar la configuración en %1.").arg(TLentoraIni().Ruta()));
  return false;
}

// Single-line edits and memos share the writing path through this function and the two below;
// another kind of widget reads as empty.
QString TfrmConfig::TextoControl(QWidget* w) const {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
  return QString();
}

void TfrmConfig::PonerTextoControl(QWidget* w, const QString& texto) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(texto);
    // Cleared so that a text placed by the program is not taken for a typed one when the field
    // loses the focus.
    e->setModified(false);
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
    m->setPlainText(texto);
    m->document()->setModified(false);
  }
}

// Qt keeps this flag: typing sets it, and QLineEdit::setText clears it.
bool TfrmConfig::Modificado(QWidget* w) const {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->isModified();
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->document()->isModified();
  return false;
}

TfrmConfig::TCampoTexto* TfrmConfig::Campo(QWidget* w) {
  for (auto& c : campos_)
    if (c->control == w) return c.get();
  return nullptr;
}

// A text field writes when the user leaves it or presses Enter; what it refuses puts the old text back.
void TfrmConfig::Confirmar(TCampoTexto& campo) {
  // An edit emits editingFinished for Enter and again when the focus leaves. The second time the
  // flag is already clear and nothing is written.
  if (Cargando || !Modificado(campo.control)) return;
  const QString texto = TextoControl(campo.control);
  // Cleared before the write, because a message shown while writing takes the focus from the
  // field, and that would start the same write again.
  if (auto* e = qobject_cast<QLineEdit*>(campo.control)) e->setModified(false);
  if (auto* m = qobject_cast<QPlainTextEdit*>(campo.control)) m->document()->setModified(false);
  // Starts as false, so a write that never comes to a result counts as refused and the old text
  // returns.
  bool ok = false;
  EjecutarProtegido([&] { ok = campo.escribir(texto); });
  // Marks the text being put back as a change made by the program, not by the user. The rollback
  // restores the former value of Cargando on leaving.
  QScopedValueRollback<bool> cargando(Cargando, true);
  if (ok)
    campo.anterior = TextoControl(campo.control);
  else
    PonerTextoControl(campo.control, campo.anterior);
}

// Writes what is still being typed. Closing a window need not move the focus out of the field, so
// Cerrar cannot count on the usual signals.
void TfrmConfig::ConfirmarTextos() {
  for (auto& c : campos_) Confirmar(*c);
}

// MemoFila installs this filter because QPlainTextEdit has no editingFinished signal. The event is
// only observed: it goes on to the base class in either case.
bool TfrmConfig::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() == QEvent::FocusOut)
    if (TCampoTexto* c = Campo(qobject_cast<QWidget*>(objeto))) Confirmar(*c);
  return TfrmFicha::eventFilter(objeto, evento);
}

// The common base of the single-line fields: leer gives the stored text when the window loads, and
// escribir stores a typed one or returns false to refuse it. Neither is called here; they are kept
// for the loader and for Confirmar.
QLineEdit* TfrmConfig::NuevoTexto(QWidget* padre, const char* nombre, std::function<QString()> leer,
                                  std::function<bool(const QString&)> escribir) {
  auto* e = new QLineEdit(padre);
  e->setObjectName(L1(nombre));
  // campos_ owns the entry through a pointer, so the raw pointer captured below stays valid when
  // campos_ grows and moves its elements.
  auto campo = std::make_unique<TCampoTexto>(TCampoTexto{e, std::move(escribir), QString()});
  TCampoTexto* c = campo.get();
  campos_.push_back(std::move(campo));
  connect(e, &QLineEdit::editingFinished, this, [this, c] { Confirmar(*c); });
  cargas_.push_back([this, c, leer = std::move(leer)] {
    PonerTextoControl(c->control, leer());
    // Read back from the control rather than taken from leer, since the control may have changed
    // the text, for instance by cutting it to its maximum length.
    c->anterior = TextoControl(c->control);
  });
  return e;
}

QLineEdit* TfrmConfig::TxtFila(QWidget* padre, const char* nombre, const char* columna) {
  const QString col = L1(columna);
  auto* e = NuevoTexto(
      padre, nombre, [col] { return dmData->Config().Valor(col).toString(); },
      [this, col](const QString& t) { return EscribirFila(col, t); });
  // The column decides about hiding the text, so callers need not know which columns are secret.
  if (EsColumnaSecreta(col)) e->setEchoMode(QLineEdit::Password);
  // The edit stops at the length of the column, so a longer text cannot be typed. A column that is
  // not found, or has length 0, sets no limit.
  if (auto c = BuscarColumnaConfig(col); c && DatosColumna(*c).longitud > 0) e->setMaxLength(DatosColumna(*c).longitud);
  return e;
}

QLineEdit* TfrmConfig::TxtFilaEntero(QWidget* padre, const char* nombre, const char* columna) {
  const QString col = L1(columna);
  // This column has its own way of being shown, through TextoMargenDiario. Other columns show null
  // as an empty text and a number in plain digits.
  const bool margen = col == QLatin1String("CFG_INFORMES_DIARIO_MARGEN");
  return NuevoTexto(
      padre, nombre,
      [col, margen] {
        const QVariant v = dmData->Config().Valor(col);
        return margen ? ReglasConfig::TextoMargenDiario(v) : (v.isNull() ? QString() : QString::number(v.toLongLong()));
      },
      [this, col](const QString& t) {
        // A text that LeerEntero does not accept is reported and refused; Confirmar then puts the
        // previous number back, so no half-typed number stays in the field.
        const auto n = ReglasConfig::LeerEntero(t);
        if (!n) {
          MostrarAviso(_("'%1' no es un número entero válido.").arg(t.trimmed()));
          return false;
        }
        return EscribirFila(col, *n);
      });
}

QPlainTextEdit* TfrmConfig::MemoFila(QWidget* padre, const char* nombre, const char* columna) {
  const QString col = L1(columna);
  auto* m = new QPlainTextEdit(padre);
  m->setObjectName(L1(nombre));
  m->setMaximumHeight(70);
  m->setTabChangesFocus(true);  // a message takes no tabs: Tab goes on to the next control
  auto campo = std::make_unique<TCampoTexto>(
      TCampoTexto{m, [this, col](const QString& t) { return EscribirFila(col, t); }, QString()});
  TCampoTexto* c = campo.get();
  campos_.push_back(std::move(campo));
  // Losing the focus is the moment a memo is written. Enter cannot serve for that, because in a
  // memo it starts a new line.
  m->installEventFilter(this);
  cargas_.push_back([this, c, col] {
    PonerTextoControl(c->control, dmData->Config().Valor(col).toString());
    c->anterior = TextoControl(c->control);
  });
  return m;
}

QCheckBox* TfrmConfig::ChkFila(QWidget* padre, const char* nombre, const QString& texto, const char* columna) {
  const QString col = L1(columna);
  auto* c = new QCheckBox(texto, padre);
  c->setObjectName(L1(nombre));
  // Ticked only when the column is exactly 1; null, 0 and other numbers show an empty box.
  cargas_.push_back([c, col] { c->setChecked(dmData->Config().Valor(col).toInt() == 1); });
  // toggled is also emitted when the code calls setChecked. Cargando is what keeps loading, and
  // the undoing of a refused change below, from being written.
  connect(c, &QCheckBox::toggled, this, [this, c, col](bool on) {
    if (Cargando) return;
    bool ok = false;
    EjecutarProtegido([&] { ok = EscribirFila(col, on ? 1 : 0); });
    if (!ok) {
      QScopedValueRollback<bool> cargando(Cargando, true);
      c->setChecked(!on);
    }
  });
  return c;
}

// The first entry is the empty one and carries no data; the others carry their key as a 64-bit
// number. If the lookup is missing or closed, or lacks one of the two fields, the combo is left
// with the empty entry alone.
void TfrmConfig::LlenarLista(QComboBox* combo, const QString& lista, const char* clave, const char* texto,
                             const QString& vacio) {
  combo->clear();
  combo->addItem(vacio, QVariant());
  TClientDataSet* ds = dmData->Lookup(lista);
  if (!ds || !ds->Active()) return;
  TField* k = ds->FindField(L1(clave));
  TField* t = ds->FindField(L1(texto));
  if (!k || !t) return;
  for (int i = 0; i < ds->RecordCount(); ++i)
    combo->addItem(ds->ValueAt(i, t->Index()).toString(), QVariant(ds->ValueAt(i, k->Index()).toLongLong()));
}

QComboBox* TfrmConfig::CmbLista(QWidget* padre, const char* nombre, const char* columna, const QString& lista,
                                const char* clave, const char* texto, const QString& vacio, const QVariant& valorVacio) {
  // valorVacio is what the empty entry writes. Callers pass a null value, or 0 for the columns
  // that keep a shop or an employee.
  const QString col = L1(columna);
  auto* c = new QComboBox(padre);
  c->setObjectName(L1(nombre));
  cargas_.push_back([this, c, col, lista, clave, texto, vacio] {
    LlenarLista(c, lista, clave, texto, vacio);
    const QVariant v = dmData->Config().Valor(col);
    // An empty level, or no shop or employee (0), shows the empty entry.
    int i = 0;
    // findData gives -1 for a stored key that is no longer in the list, and max turns it into 0,
    // the empty entry. Only the display changes; the stored key remains until the user chooses
    // something.
    if (!v.isNull() && v.toLongLong() != 0) i = std::max(0, c->findData(v.toLongLong()));
    c->setCurrentIndex(i);
    // The last accepted position is kept on the combo itself, so a refused choice can go back to
    // it. activated reports the new index but not the former one.
    c->setProperty("anterior", i);
  });
  connect(c, qOverload<int>(&QComboBox::activated), this, [this, c, col, valorVacio](int i) {
    if (Cargando) return;
    const QVariant dato = c->itemData(i);
    // The empty entry has no valid data, which is how it is told apart from a real key.
    const QVariant valor = dato.isValid() && !dato.isNull() ? QVariant(dato.toLongLong()) : valorVacio;
    bool ok = false;
    EjecutarProtegido([&] { ok = EscribirFila(col, valor); });
    QScopedValueRollback<bool> cargando(Cargando, true);
    if (!ok) {
      c->setCurrentIndex(c->property("anterior").toInt());
      return;
    }
    c->setProperty("anterior", i);
    // This setting also lives in the global IdDepositoLentes, so that is recalculated as soon as
    // the write has succeeded. For the other columns the configuration alone is enough here.
    if (col == QLatin1String("CFG_STOCK_LENTES_DEPOSITO_ID"))
      IdDepositoLentes = ReglasConfig::DepositoLentes(valor.toLongLong(), IdOptica);
  });
  return c;
}

QLineEdit* TfrmConfig::TxtIni(QWidget* padre, const char* nombre, const TClaveIni& clave) {
  // The lambdas outlive this call, so they keep a copy of the key description rather than the
  // reference.
  const TClaveIni k = clave;
  return NuevoTexto(
      padre, nombre,
      [k] {
        TLentoraIni ini;
        // A number missing from the file shows as an empty field, so the user can tell that
        // nothing is stored.
        if (k.forma == FormaIni::Entero && !ini.Ini().ValueExists(L1(k.seccion), L1(k.clave))) return QString();
        return ini.Texto(k);
      },
      [this, k](const QString& t) {
        TLentoraIni ini;
        // Keys of integer form are checked before writing, and a wrong number is refused like one
        // of the configuration row. Other forms are passed on as typed.
        if (k.forma == FormaIni::Entero) {
          const auto n = ReglasConfig::LeerEntero(t, 0);
          if (!n) {
            MostrarAviso(_("'%1' no es un número entero válido.").arg(t.trimmed()));
            return false;
          }
          return EscribirIni([&] { return ini.SetEntero(k, n->toInt()); });
        }
        return EscribirIni([&] { return ini.SetTexto(k, t); });
      });
}

// filtro decides what the button asks for: empty opens a folder dialog, anything else a file
// dialog with that filter. The path can be typed as well. The widget returned is the whole row,
// not the edit.
QWidget* TfrmConfig::CarpetaIni(QWidget* padre, const char* nombre, const TClaveIni& clave, const QString& filtro) {
  const TClaveIni k = clave;
  auto* caja = new QWidget(padre);
  auto* h = new QHBoxLayout(caja);
  h->setContentsMargins(0, 0, 0, 0);
  // One key has a reader of its own in TLentoraIni; the rest are read as they stand in the file.
  const bool zizaDuvo = QLatin1String(k.seccion) == QLatin1String("Otros") && QLatin1String(k.clave) == QLatin1String("ZizaDuvo");
  QLineEdit* e = nullptr;
  e = NuevoTexto(
      caja, nombre,
      [k, zizaDuvo] {
        TLentoraIni ini;
        return zizaDuvo ? ini.ZizaDuvo() : ini.Ini().ReadString(L1(k.seccion), L1(k.clave));
      },
      [this, k](const QString& t) {
        TLentoraIni ini;
        return EscribirIni([&] { return ini.SetCarpeta(k, t); });
      });
  // The stored form is shown: a quoted path loses its quotes.
  QLineEdit* campo = e;
  // Qt calls slots in the order they were connected, so Confirmar, connected inside NuevoTexto,
  // has finished by now. A flag that is still set means the text was not handled, and then it is
  // left alone. For example, a folder typed between quotes is written first and then shown without
  // them.
  connect(e, &QLineEdit::editingFinished, this, [campo] {
    const QString sin = TLentoraIni::SinComillas(campo->text());
    if (sin != campo->text() && !campo->isModified()) campo->setText(sin);
  });
  auto* b = new QToolButton(caja);
  b->setObjectName(L1(nombre) + QStringLiteral("_Buscar"));
  b->setText(QStringLiteral("..."));
  connect(b, &QToolButton::clicked, this, [this, campo, filtro] {
    const QString elegido = filtro.isEmpty()
                                ? QFileDialog::getExistingDirectory(this, _("Seleccione la Carpeta"), campo->text())
                                : QFileDialog::getOpenFileName(this, QString(), campo->text(), filtro);
    // A cancelled dialog returns an empty text and changes nothing.
    if (elegido.isEmpty()) return;
    // The Qt dialogs return paths with forward slashes; they are turned into the platform's own
    // form before being stored.
    campo->setText(QDir::toNativeSeparators(elegido));
    // setText clears the flag, so it is set by hand. Otherwise Confirmar would take the chosen
    // path for an unchanged text and not write it.
    campo->setModified(true);
    if (TCampoTexto* c = Campo(campo)) Confirmar(*c);
  });
  h->addWidget(e, 1);
  h->addWidget(b);
  return caja;
}

QCheckBox* TfrmConfig::ChkIni(QWidget* padre, const char* nombre, const QString& texto, const TClaveIni& clave) {
  const TClaveIni k = clave;
  auto* c = new QCheckBox(texto, padre);
  c->setObjectName(L1(nombre));
  // Each read and each write builds its own TLentoraIni, so no control holds on to an ini object
  // between two uses.
  cargas_.push_back([c, k] { c->setChecked(TLentoraIni().Flag(k)); });
  connect(c, &QCheckBox::toggled, this, [this, c, k](bool on) {
    if (Cargando) return;
    TLentoraIni ini;
    // EscribirIni has already reported the failure. What remains is to put the tick back, under
    // Cargando, so that this does not cause another write.
    if (!EscribirIni([&] { return ini.SetFlag(k, on); })) {
      QScopedValueRollback<bool> cargando(Cargando, true);
      c->setChecked(!on);
    }
  });
  return c;
}

QComboBox* TfrmConfig::CmbIni(QWidget* padre, const char* nombre, const TClaveIni& clave, const QStringList& items,
                              bool editable) {
  const TClaveIni k = clave;
  auto* c = new QComboBox(padre);
  c->setObjectName(L1(nombre));
  c->setEditable(editable);
  if (editable) c->setInsertPolicy(QComboBox::NoInsert);
  c->addItems(items);
  cargas_.push_back([c, k] {
    TLentoraIni ini;
    QString v = ini.Texto(k);
    // For the ticket printer a stored "-" is shown as the entry for the default printer, which
    // Cargar puts first in that combo.
    if (QLatin1String(k.seccion) == QLatin1String("Tickets") && QLatin1String(k.clave) == QLatin1String("Cola Impresora Windows") &&
        v == QLatin1String("-"))
      v = QStringLiteral("(Predeterminada)");
    const int i = c->findText(v, Qt::MatchFixedString);  // "COM1" is the item "com1"
    // A value that is none of the items appears as text in an editable combo and leaves a fixed
    // one blank. In both cases the file keeps it until the user chooses another.
    if (i >= 0) c->setCurrentIndex(i);
    else if (c->isEditable()) c->setEditText(v);
    else c->setCurrentIndex(-1);
  });
  connect(c, &QComboBox::textActivated, this, [this, k](const QString& t) {
    if (Cargando) return;
    TLentoraIni ini;
    // What the file already holds, in whatever case, is not written again.
    if (t.compare(ini.Texto(k), Qt::CaseInsensitive) == 0) return;
    EscribirIni([&] { return ini.SetTexto(k, t); });
  });
  return c;
}

QPushButton* TfrmConfig::BotonCarta(QWidget* padre, const char* nombre, const char* columna, const QString& texto) {
  const QString col = L1(columna);
  auto* b = new QPushButton(texto, padre);
  b->setObjectName(L1(nombre));
  // The letter editor belongs to marketing: usable once it is registered.
  b->setEnabled(bool(Servicios().Marketing.CreateCarta));
  connect(b, &QPushButton::clicked, this, [this, col] { EjecutarProtegido([this, col] { AbrirCarta(col); }); });
  return b;
}

void TfrmConfig::AbrirCarta(const QString& columna) {
  if (!Servicios().Marketing.CreateCarta) return;
  // A reference into the map, so the dataset created below is stored for the next time. Each
  // letter column gets one dataset, created at its first use and owned by the window.
  TClientDataSet*& ds = cartas_[columna];
  if (!ds) {
    ds = new TClientDataSet(this);
    ds->setObjectName(QStringLiteral("cdsCarta_") + columna);
    ds->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
    // Only the key and this one letter are read, so saving it does not touch the other settings of
    // the row. columna comes from the constants given to BotonCarta, which is why it can be part
    // of the statement.
    ds->SetCommandText(QStringLiteral("select ID, %1 from AX_CONFIG").arg(columna));
    ds->SetUpdateTableName(QStringLiteral("AX_CONFIG"));
    ds->SetKeyFields(QStringLiteral("ID"));
  }
  // Left open afterwards, because the letter editor is given a field of this dataset to work on.
  if (!ds->Active()) ds->Open();
  Servicios().Marketing.CreateCarta(ds->FieldByName(columna), true);
}

// --- the counter devices and the radios --------------------------------------------------------

// A port or queue already in use, in whatever case, is not written again: an editable combo
// offers its item again when it is left ("COM2" becomes "com2").
void TfrmConfig::ElegirPuertoCajon(const QString& puerto) {
  TLentoraIni ini;
  // The same port counts as in use only while the queue reads "(ninguna)". With a queue set,
  // choosing that port again is a real change, since the port has to replace the queue.
  const bool enUso = puerto.compare(ini.Texto(ClaveIni::PuertoCajon), Qt::CaseInsensitive) == 0 &&
                     ini.Texto(ClaveIni::ColaCajon) == Ninguna();
  if (!enUso) EscribirIni([&] { return ini.SetPuertoCajon(puerto); });
  // Read again from the file even when nothing was written or the write failed, so the controls
  // show what is stored and not what was clicked.
  MostrarEstadoCajon();
}

void TfrmConfig::ElegirColaCajon(const QString& cola) {
  TLentoraIni ini;
  // The same test the other way round: the queue is in use only while the port reads "(ninguno)".
  const bool enUso = cola.compare(ini.Texto(ClaveIni::ColaCajon), Qt::CaseInsensitive) == 0 &&
                     ini.Texto(ClaveIni::PuertoCajon) == Ninguno();
  if (!enUso) EscribirIni([&] { return ini.SetColaCajon(cola); });
  MostrarEstadoCajon();
}

// Port and queue exclude each other; the two check boxes only show which one is in use.
void TfrmConfig::MostrarEstadoCajon() {
  QScopedValueRollback<bool> cargando(Cargando, true);
  TLentoraIni ini;
  const QString puerto = ini.Texto(ClaveIni::PuertoCajon);
  const QString cola = ini.Texto(ClaveIni::ColaCajon);
  // MatchFixedString ignores case, so a stored "COM2" selects the item "com2". A port outside the
  // list is shown as text.
  const int ip = cmbCajon_Puerto->findText(puerto, Qt::MatchFixedString);
  if (ip >= 0) cmbCajon_Puerto->setCurrentIndex(ip);
  else cmbCajon_Puerto->setEditText(puerto);
  const int ic = cmbCajon_Cola->findText(cola, Qt::MatchFixedString);
  // A stored queue that the system does not list now is shown as the first entry; the file is not
  // changed.
  cmbCajon_Cola->setCurrentIndex(ic >= 0 ? ic : 0);
  // "(ninguno)", "(cap)" and an empty value all count as no port. If a port and a queue were both
  // stored, the port would win, as the queue box needs hayPuerto to be false.
  const bool hayPuerto = puerto != Ninguno() && puerto != QLatin1String("(cap)") && !puerto.isEmpty();
  chkCajon_UtilizarPuerto->setChecked(hayPuerto);
  chkCajon_UtilizarCola->setChecked(!hayPuerto && cola != Ninguna() && cola != QLatin1String("(cap)") && !cola.isEmpty());
}

void TfrmConfig::ElegirTicketDirecta(bool directa) {
  {
    // The two boxes work as a pair: whichever is clicked, exactly one ends up ticked. The block is
    // closed before the test of Cargando below, which therefore sees the value from the time of
    // the call.
    QScopedValueRollback<bool> cargando(Cargando, true);
    chkTickets_Directa->setChecked(directa);
    chkTickets_Windows->setChecked(!directa);
  }
  // Only the controls of the chosen way of printing can be used. The others keep their values
  // while disabled.
  for (QWidget* w : std::initializer_list<QWidget*>{cmbTickets_Puerto, txtTickets_Columnas, txtTickets_Inicializacion,
                                                   txtTickets_Finalizacion, chkImpresora_ComPorHardware})
    w->setEnabled(directa);
  cmbTickets_Impresora->setEnabled(!directa);
  // While loading, the calls serve to set the controls; writing would replace the values that are
  // just being read.
  if (Cargando) return;
  // The sale prints through the report on the Windows printer when Generica is 1, raw on the
  // port otherwise: both keys say the Windows printer, so direct printing clears both.
  TLentoraIni ini;
  EscribirIni([&] {
    // The second key is written only if the first one was, and a failure of either gives one
    // message. For direct printing both become false.
    return ini.SetFlag(ClaveIni::TicketGenerica, !directa) && ini.SetFlag(ClaveIni::TicketImpresoraWindows, !directa);
  });
}

void TfrmConfig::ElegirAperturaCajon(int elegido) {
  if (Cargando) return;
  // elegido is the position of the radio button, 0 to 2. AperturaCajon turns it into the column
  // values, which are written in one call.
  EscribirFilas(ReglasConfig::AperturaCajon(elegido));
}

void TfrmConfig::ElegirModoIva(bool porTipoCliente) {
  if (Cargando) return;
  {
    QScopedValueRollback<bool> cargando(Cargando, true);
    EscribirFilas(ReglasConfig::ModoIva(porTipoCliente));  // the session's IvaPorTipoCliente keeps its start value
  }
  // The configuration is asked again instead of using porTipoCliente, so the page button follows
  // what was really stored, even after a failed write.
  MostrarTiposFacturacion();
}

void TfrmConfig::MostrarTiposFacturacion() {
  const bool visible = dmData->Config().Valor(QStringLiteral("CFG_FACTURAR_IVA_X_TIPO_CLIENT")).toInt() == 1;
  botones_.value(QStringLiteral("Tipos Facturacion"))->setVisible(visible);
  // The page may be open when its button disappears. The window then moves to the page that holds
  // the setting, so that the current page has a visible button.
  if (!visible && pagConfiguracio->currentWidget() == Pagina(QStringLiteral("Tipos Facturacion")))
    MostrarPagina(QStringLiteral("Facturación"));
}

// Also true when nothing was typed. The mark is cleared only after a successful write, so a time
// that was wrong or refused is tried again at the next call, at the latest when the window closes.
bool TfrmConfig::EscribirHoraSalida() {
  if (!HoraSalidaModificada) return true;
  const auto hora = ReglasConfig::LeerHora(idHoraSalidaAutomatico->text());
  if (!hora) {
    MostrarAviso(_("El formato de la hora es incorrecto."));
    return false;
  }
  if (!EscribirFila(QStringLiteral("CFG_EMP_HORA_SALIDA_AUTO"), *hora)) return false;
  HoraSalidaModificada = false;
  return true;
}

// --- ordering accounts ------------------------------------------------------------------------

bool TfrmConfig::ActualizarProveedor(qint64 proveedor, const char* columna, const QVariant& valor) {
  // One of four fixed statements; the value and the key are parameters.
  static const QMap<QString, QString> sentencias{
      {QStringLiteral("PRV_CUENTA"), QStringLiteral("update PR_PROVEEDORES set PRV_CUENTA = :CUENTA where ID = :PRV_ID")},
      {QStringLiteral("PRV_E_MAIL_PEDIDOS"),
       QStringLiteral("update PR_PROVEEDORES set PRV_E_MAIL_PEDIDOS = :EMAIL where ID = :PRV_ID")},
      {QStringLiteral("PRV_LIBRE_1"), QStringLiteral("update PR_PROVEEDORES set PRV_LIBRE_1 = :LIBRE_1 where ID = :PRV_ID")},
      {QStringLiteral("PRV_PEDIR_DESDE_ASISTENTE"),
       QStringLiteral("update PR_PROVEEDORES set PRV_PEDIR_DESDE_ASISTENTE = :PEDIR_DESDE_ASISTENTE where ID = :PRV_ID")}};
  QSqlQuery q(dmData->Cn());
  q.prepare(sentencias.value(L1(columna)));
  // Bound by position: in each of the four statements the value is the first placeholder and the
  // key the second. A new statement has to keep that order.
  q.bindValue(0, valor);
  q.bindValue(1, proveedor);
  if (!q.exec()) {
    MostrarError(MensajeServidor(q.lastError()));
    return false;
  }
  // An update that matches no row is no error for the database. It is told apart here, so that the
  // user learns the supplier is missing and the control returns to its former value.
  if (q.numRowsAffected() == 0) {
    MostrarAviso(_("No existe el Proveedor %1: no se ha guardado el dato.").arg(proveedor));
    return false;
  }
  return true;
}

QLineEdit* TfrmConfig::TxtProveedor(QWidget* padre, const char* nombre, qint64 proveedor, const char* columna,
                                    const char* alias) {
  // alias is copied because callers build it in a local QByteArray that is gone when the loader
  // runs. columna is captured as a bare pointer below, so it has to be a string literal.
  const QString a = L1(alias);
  auto* e = NuevoTexto(
      padre, nombre, [this, a] { return pedido_.value(a).toString(); },
      [this, proveedor, columna](const QString& t) { return ActualizarProveedor(proveedor, columna, t); });
  // On these pages this column serves as the password field, so its text is not shown.
  if (QLatin1String(columna) == QLatin1String("PRV_LIBRE_1")) e->setEchoMode(QLineEdit::Password);
  return e;
}

QCheckBox* TfrmConfig::ChkProveedor(QWidget* padre, const char* nombre, qint64 proveedor, const char* alias) {
  const QString a = L1(alias);
  auto* c = new QCheckBox(_("Lanzar Pedido electrónico desde el Asistente de Ventas"), padre);
  c->setObjectName(L1(nombre));
  // pedido_ is filled only while the loaders run. The null of a supplier that does not exist
  // converts to 0 and shows an empty box.
  cargas_.push_back([this, c, a] { c->setChecked(pedido_.value(a).toInt() == 1); });
  connect(c, &QCheckBox::toggled, this, [this, c, proveedor](bool on) {
    if (Cargando) return;
    bool ok = false;
    EjecutarProtegido([&] { ok = ActualizarProveedor(proveedor, "PRV_PEDIR_DESDE_ASISTENTE", on ? 1 : 0); });
    if (!ok) {
      QScopedValueRollback<bool> cargando(Cargando, true);
      c->setChecked(!on);
    }
  });
  return c;
}

// --- pages -----------------------------------------------------------------------------------------

QWidget* TfrmConfig::NuevaPagina(const QString& titulo) { return paginas_.value(titulo); }

namespace {
QFormLayout* Formulario(QWidget* w) {
  auto* f = new QFormLayout(w);
  // Qt's default growth policy depends on the platform style; this one lets the fields use the
  // full width everywhere.
  f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  return f;
}
}  // namespace

void TfrmConfig::CrearGeneral() {
  QWidget* p = NuevaPagina(QStringLiteral("General"));
  auto* f = Formulario(p);
  f->addRow(_("Idioma por defecto"),
            CmbLista(p, "cmbIdioma", "CFG_IDI_ID", QStringLiteral("cdsIdiomas"), "IDI_ID", "IDI_IDIOMA", QString(), QVariant()));
  cmbClientes_Pestanya = new QComboBox(p);
  cmbClientes_Pestanya->setObjectName(QStringLiteral("cmbClientes_Pestanya"));
  for (const char* t : {"Ventas", "Optometrías", "Queratometrías", "Audiometrías", "Encargos", "Seguimientos de Clientes",
                        "Datos Secundarios", "Comentarios", "Reparaciones", "Promociones", "Reposiciones"})
    cmbClientes_Pestanya->addItem(_(QString::fromUtf8(t)));
  cargas_.push_back([this] {
    // The page to open is stored by its caption, not by a number. The first entry is set
    // beforehand, so a stored text that matches none of the items leaves that one chosen.
    cmbClientes_Pestanya->setCurrentIndex(0);
    const int i = cmbClientes_Pestanya->findText(dmData->Config().Valor(QStringLiteral("CFG_CLIENTES_PESTANYA")).toString(),
                                                 Qt::MatchFixedString);
    if (i >= 0) cmbClientes_Pestanya->setCurrentIndex(i);
  });
  connect(cmbClientes_Pestanya, &QComboBox::textActivated, this, [this](const QString& t) {
    if (!Cargando) EscribirFila(QStringLiteral("CFG_CLIENTES_PESTANYA"), t);
  });
  f->addRow(_("Al abrir una Ficha mostrar"), cmbClientes_Pestanya);
  f->addRow(ChkFila(p, "chkPedirNoStock", _("Pedir los Productos que no estén en Stock"), "CFG_PEDIR_PRODUCTOS_NO_STOCK"));
  f->addRow(ChkFila(p, "chkTallerAutomatico", _("Marcar los Encargos automáticamente como procesados en Taller"),
                    "CFG_ENCARGO_TALLER_AUTOMATICO"));
  auto* caja = new QGroupBox(_("Abrir el Cajón Portamonedas"), p);
  auto* v = new QVBoxLayout(caja);
  rbCajaACuenta = new QRadioButton(_("Al modificar el Importe A Cuenta"), caja);
  rbCajaACuenta->setObjectName(QStringLiteral("rbCajaACuenta"));
  rbCajaGuardar = new QRadioButton(_("Al guardar la Venta"), caja);
  rbCajaGuardar->setObjectName(QStringLiteral("rbCajaGuardar"));
  rbCajaTicket = new QRadioButton(_("Al imprimir un Ticket de Venta"), caja);
  rbCajaTicket->setObjectName(QStringLiteral("rbCajaTicket"));
  int i = 0;
  for (QRadioButton* r : {rbCajaACuenta, rbCajaGuardar, rbCajaTicket}) {
    v->addWidget(r);
    // i is captured by value, so each button keeps its own position: 0 for the amount on account,
    // 1 for saving, 2 for the ticket. AperturaCajon and the loader below count in the same order.
    connect(r, &QRadioButton::clicked, this, [this, i] { EjecutarProtegido([this, i] { ElegirAperturaCajon(i); }); });
    ++i;
  }
  cargas_.push_back([this] {
    auto& c = dmData->Config();
    // The choice is stored in three separate columns; AperturaCajonElegida reduces them to one
    // position, so the buttons never have to show a combination.
    const int elegido = ReglasConfig::AperturaCajonElegida(c.CFG_VTA_ABRIR_CAJA_AL_A_CTA(), c.CFG_VTA_ABRIR_CAJA_AL_GUARDAR(),
                                                           c.CFG_VTA_ABRIR_CAJA_AL_TICKET());
    QRadioButton* radios[] = {rbCajaACuenta, rbCajaGuardar, rbCajaTicket};
    for (int j = 0; j < 3; ++j) radios[j]->setChecked(j == elegido);
  });
  f->addRow(caja);
  f->addRow(ChkFila(p, "chkDescontarStockAlaEntrega", _("Descontar Stock solo a la Entrega del Producto"),
                    "CFG_VTA_RESTAR_STOCK_A_ENTREGA"));
  f->addRow(_("Nivel de Seguridad para modificar el Empleado de la Venta"),
            CmbLista(p, "cmbVTA_Empleado_Nivel", "CFG_VTA_EMPLEADO_MOD_NIV_ID", QStringLiteral("cdsNivelesSeguridad"), "ID",
                     "NIV_NIVEL", _("(Todos los Usuarios)"), QVariant()));
  f->addRow(ChkFila(p, "chkVentasDesdeOptometrias",
                    _("Desde Optometrías y Queratometrías generar Ventas de Gafas y Lentes de Contacto en lugar de Presupuestos"),
                    "CFG_VTA_OPTOMETRIA_ALTA_VENTA"));
  f->addRow(ChkFila(p, "chkInf_Diarios_Intervalo",
                    _("Permitir seleccionar un intervalo de fechas para los Informes de Diarios"),
                    "CFG_INFORMES_DIARIO_INTERVALO"));
  txtInformesDiarios_MargenDias = TxtFilaEntero(p, "txtInformesDiarios_MargenDias", "CFG_INFORMES_DIARIO_MARGEN");
  f->addRow(_("Margen de días que pueden visualizar los Empleados sin nivel Total (-1 para cualquier Margen)"),
            txtInformesDiarios_MargenDias);
  f->addRow(ChkFila(p, "chkImputarVentasAlCobro",
                    _("Imputar Ventas a la Fecha del último cobro (en Estadísticas, Facturación, Informe IVA Repercutido, ...)"),
                    "CFG_VTA_IMPUTAR_X_ULTIMO_COBRO"));
  // Radio buttons exclude each other within the same parent, so this pair gets a container of its
  // own.
  auto* formato = new QWidget(p);
  auto* h = new QHBoxLayout(formato);
  rbFormatoEjeCilEsf = new QRadioButton(_("Utilizar Formato Eje-Cilindro-Esfera"), formato);
  rbFormatoEjeCilEsf->setObjectName(QStringLiteral("rbFormatoEjeCilEsf"));
  rbFormatoEsfCilEje = new QRadioButton(_("Utilizar Formato Esfera-Cilindro-Eje"), formato);
  rbFormatoEsfCilEje->setObjectName(QStringLiteral("rbFormatoEsfCilEje"));
  h->addWidget(rbFormatoEjeCilEsf);
  h->addWidget(rbFormatoEsfCilEje);
  // The number is what gets stored: 0 for axis, cylinder, sphere and 1 for sphere, cylinder, axis.
  for (auto [r, valor] : {std::pair{rbFormatoEjeCilEsf, 0}, std::pair{rbFormatoEsfCilEje, 1}})
    connect(r, &QRadioButton::clicked, this, [this, valor] {
      if (!Cargando) EjecutarProtegido([&] { EscribirFila(QStringLiteral("CFG_FORMATO_ESF_CIL_EJE"), valor); });
    });
  cargas_.push_back([this] {
    // Only a stored 1 selects the second format; any other value shows the first, so one of the
    // two is ticked after loading.
    const bool esf = dmData->Config().CFG_FORMATO_ESF_CIL_EJE() == 1;
    rbFormatoEsfCilEje->setChecked(esf);
    rbFormatoEjeCilEsf->setChecked(!esf);
  });
  f->addRow(formato);
}

void TfrmConfig::CrearMailings() {
  QWidget* p = NuevaPagina(QStringLiteral("Mailings"));
  auto* v = new QVBoxLayout(p);
  auto* opt = new QGroupBox(_("Controles Optométricos "), p);
  auto* vo = new QVBoxLayout(opt);
  // The grid is empty at this point: NuevaGrid only notes the dataset, and AbrirTablas connects it
  // once it is open.
  grdIntervalos = NuevaGrid(opt, "grdIntervalos", cdsIntervalMailOptometria);
  vo->addWidget(grdIntervalos);
  vo->addWidget(Botonera(opt, {Boton(opt, "btnIntervalos_Nuevo", _("Añadir"), _("Añadir"), [this] { grdIntervalos->AnadirFila(); }),
                               Boton(opt, "btnIntervalos_Borrar", _("Eliminar"), _("Eliminar"),
                                     [this] {
                                       // The row is deleted in the dataset only. It leaves the
                                       // database when the changes are saved, and comes back if
                                       // they are discarded on closing.
                                       if (!cdsIntervalMailOptometria->IsEmpty()) cdsIntervalMailOptometria->Delete();
                                     }),
                               Boton(opt, "btnIntervalos_Guardar", _("Guardar Cambios"), _("Guardar Cambios"), [this] {
                                 // After a save the lookup of the same name in dmData is read
                                 // again, so the rest of the program works with the new intervals.
                                 // The other tables follow the same pattern with their own
                                 // lookups.
                                 GuardarTabla(cdsIntervalMailOptometria, [this] { RefrescarCache("cdsIntervalMailOptometria"); });
                               })}));
  auto* carta = BotonCarta(opt, "btnCarta_ControlOptometrico", "CFG_CARTA_CONTROL_OPTOMETRICO", _("Carta por defecto"));
  vo->addWidget(carta);
  v->addWidget(opt);
  auto* lc = new QGroupBox(_("Controles Lentes de Contacto "), p);
  auto* f = Formulario(lc);
  f->addRow(_("Intervalo entre controles"), TxtFilaEntero(lc, "txtIntervaloQueratometrias", "CFG_INTERVALO_QUERATOMETRIAS"));
  f->addRow(BotonCarta(lc, "btnCarta_ControlLC", "CFG_CARTA_CONTROL_LC", _("Carta por defecto")));
  v->addWidget(lc);
}

void TfrmConfig::CrearProductos() {
  QWidget* p = NuevaPagina(QStringLiteral("Productos"));
  auto* v = new QVBoxLayout(p);
  auto* tablas = new QHBoxLayout;
  auto* grupos = new QGroupBox(_("Tipos de Producto"), p);
  auto* vg = new QVBoxLayout(grupos);
  grdIVA_Grupos = NuevaGrid(grupos, "grdIVA_Grupos", cdsIVA_Grupos);
  grdIVA_Grupos->SetPermiteAnadirFilas(false);  // the groups come with the database
  vg->addWidget(grdIVA_Grupos);
  vg->addWidget(Botonera(grupos, {Boton(grupos, "btnIVA_Grupos_Guardar", _("Guardar Cambios"), _("Guardar Cambios"), [this] {
                          // The lookup that mirrors the groups has another name than the dataset
                          // of this window, so it must be given explicitly.
                          GuardarTabla(cdsIVA_Grupos, [this] { RefrescarCache("cdsProductosGrupos"); });
                        })}));
  auto* categorias = new QGroupBox(_("Categorías"), p);
  auto* vc = new QVBoxLayout(categorias);
  grdIVA_Subgrupos = NuevaGrid(categorias, "grdIVA_Subgrupos", cdsIVA_Subgrupos);
  // Both columns are shown as boxes to tick. AbrirCategorias decides for each group whether they
  // are visible at all.
  grdIVA_Subgrupos->SetCasilla(QStringLiteral("PRS_LENT_TORICA"));
  grdIVA_Subgrupos->SetCasilla(QStringLiteral("PRS_LENT_MULTIFOCAL"));
  vc->addWidget(grdIVA_Subgrupos);
  vc->addWidget(Botonera(categorias, {Boton(categorias, "btnIVA_Subgrupos_Nuevo", _("Añadir"), _("Añadir nueva Categoría"),
                                            [this] { grdIVA_Subgrupos->AnadirFila(); }),
                                      Boton(categorias, "btnIVA_Subgrupos_Borrar", _("Eliminar"), _("Eliminar Categoría"),
                                            [this] { BorrarCategoria(); }),
                                      Boton(categorias, "btnIVA_Subgrupos_Guardar", _("Guardar Cambios"), _("Guardar Cambios"),
                                            [this] {
                                              GuardarTabla(cdsIVA_Subgrupos, [this] { RefrescarCache("cdsProductosSubgrupos"); });
                                            })}));
  tablas->addWidget(grupos);
  tablas->addWidget(categorias);
  v->addLayout(tablas);
  auto* f = new QFormLayout;
  const QString niveles = QStringLiteral("cdsNivelesSeguridad");
  f->addRow(_("Nivel de Seguridad para dar de Alta Productos"),
            CmbLista(p, "cmbPrd_Alta_Nivel", "CFG_PRODUCTOS_ALTA_NIV_ID", niveles, "ID", "NIV_NIVEL", QString(), QVariant()));
  f->addRow(_("Nivel de Seguridad para Modificar Productos"),
            CmbLista(p, "cmbPrd_Modificar_Nivel", "CFG_PRODUCTOS_MODIFICAR_NIV_ID", niveles, "ID", "NIV_NIVEL", QString(), QVariant()));
  f->addRow(_("Nivel de Seguridad para Modificar Stocks (Pedidos, Albaranes, Entradas, Salidas, ...)"),
            CmbLista(p, "cmbStock_Modificar_Nivel", "CFG_STOCK_MODIFICAR_NIV_ID", niveles, "ID", "NIV_NIVEL", QString(), QVariant()));
  // "(Ninguno)" is written as 0. A choice made here also changes IdDepositoLentes for the running
  // session, as CmbLista does for this one column.
  cmbAlmacen_LentesEnStock = CmbLista(p, "cmbAlmacen_LentesEnStock", "CFG_STOCK_LENTES_DEPOSITO_ID",
                                      QStringLiteral("cdsEmpresas_Activas"), "ID", "EMP_NOMBRE_COMERCIAL", _("(Ninguno)"), 0);
  f->addRow(_("Almacén Centralizado para las Lentes en Stock"), cmbAlmacen_LentesEnStock);
  f->addRow(ChkFila(p, "chkImputarCristalesEnStock",
                    _("Buscar e imputar automáticamente a las Ventas Lentes en Stock de la graduación del Cliente"),
                    "CFG_VTA_ANOTAR_CRISTALES_STOCK"));
  v->addLayout(f);
}

void TfrmConfig::CrearTarifas() {
  QWidget* p = NuevaPagina(QStringLiteral("Tarifas"));
  auto* v = new QVBoxLayout(p);
  auto* f = new QFormLayout;
  f->addRow(ChkFila(p, "chkNoTarifas_Fabricante", _("Utilizar Tarifas de los Fabricantes"), "CFG_TARIFICAR_FABRICANTE"));
  f->addRow(ChkFila(p, "chkNoTarifas_Propias", _("Utilizar Tarifas propias"), "CFG_TARIFICAR_PROPIAS"));
  f->addRow(_("Margen Comercial por defecto"), TxtFilaEntero(p, "txtMargen", "CFG_MARGEN_POR_DEFECTO"));
  f->addRow(QString(), new QLabel(_("Valor predeterminado : 100"), p));
  // The entries come from the lookup cdsTarifas in dmData, not from the member of the same name,
  // which feeds the grid further down.
  cmbTarifa_VentasCorporativo = CmbLista(p, "cmbTarifa_VentasCorporativo", "CFG_TARIFA_CLIENTE_CORPORATIVO",
                                         QStringLiteral("cdsTarifas"), "TAR_ID", "TAR_TARIFA", QString(), QVariant());
  f->addRow(_("Ventas a Cliente Corporativo"), cmbTarifa_VentasCorporativo);
  f->addRow(ChkFila(p, "chkPreciosCoste_Imprimir", _("Imprimir Precios de Coste"), "CFG_PRECIOS_COSTE_IMPRIMIR"));
  f->addRow(_("Nivel de Seguridad para ver/modificar Precios de Coste"),
            CmbLista(p, "cmbPreciosCoste_Acceso", "CFG_PRECIOS_COSTE_NIV_ID_ACCES", QStringLiteral("cdsNivelesSeguridad"), "ID",
                     "NIV_NIVEL", QString(), QVariant()));
  v->addLayout(f);
  auto* tablas = new QHBoxLayout;
  auto* existentes = new QGroupBox(_("Tarifas existentes"), p);
  auto* ve = new QVBoxLayout(existentes);
  grdTarifas = NuevaGrid(existentes, "grdTarifas", cdsTarifas);
  ve->addWidget(grdTarifas);
  ve->addWidget(Botonera(existentes, {Boton(existentes, "btnTarifas_Nueva", _("Añadir"), _("Añadir nuevo Contador"),
                                            [this] { grdTarifas->AnadirFila(); }),
                                      Boton(existentes, "btnTarifas_Borrar", _("Eliminar"), _("Eliminar"), [this] { BorrarTarifa(); }),
                                      Boton(existentes, "btnTarifas_Guardar", _("Guardar Cambios"), _("Guardar Cambios"), [this] {
                                        GuardarTabla(cdsTarifas, [this] { RefrescarCache("cdsTarifas"); });
                                      })}));
  auto* opticas = new QGroupBox(_("Tarifas a usar por Clientes finales de cada Óptica"), p);
  auto* vo = new QVBoxLayout(opticas);
  grdEmpresas = NuevaGrid(opticas, "grdEmpresas", cdsEmpresas);
  grdEmpresas->SetPermiteAnadirFilas(false);  // one row per shop; shops are not created here
  // The names come from this window's own cdsTarifas, the dataset edited in the grid beside it.
  // The column stores TAR_ID.
  grdEmpresas->SetLookup(QStringLiteral("EMP_TAR_ID"), cdsTarifas, QStringLiteral("TAR_ID"), QStringLiteral("TAR_TARIFA"));
  vo->addWidget(grdEmpresas);
  vo->addWidget(Botonera(opticas, {Boton(opticas, "btnEmpresas_Guardar", _("Guardar Cambios"), _("Guardar Cambios"), [this] {
                           GuardarTabla(cdsEmpresas, [] {
                             // Refreshed only when it has no pending changes, so edits made
                             // elsewhere in the program are not lost.
                             if (dmData->cdsEmpresas && dmData->cdsEmpresas->ChangeCount() == 0) dmData->cdsEmpresas->Refresh();
                           });
                         })}));
  tablas->addWidget(existentes);
  tablas->addWidget(opticas);
  v->addLayout(tablas);
}

void TfrmConfig::CrearPedidoElectronico() {
  QWidget* p = NuevaPagina(QStringLiteral("Pedido electrónico"));
  auto* v = new QVBoxLayout(p);
  pagPedidoElectronico = new QTabWidget(p);
  pagPedidoElectronico->setObjectName(QStringLiteral("pagPedidoElectronico"));
  v->addWidget(pagPedidoElectronico);
  for (const TFabricante& fab : kFabricantes) {
    auto* pagina = new QWidget(pagPedidoElectronico);
    pagina->setObjectName(QStringLiteral("tsPedido") + L1(fab.sufijo));
    auto* f = Formulario(pagina);
    const QByteArray s(fab.sufijo);
    // Has to give the same alias as Cargar, which also joins a prefix to the suffix in upper case.
    // If they differed, pedido_ would return an invalid value and the field would stay empty.
    const QByteArray S = s.toUpper();
    // Object names follow one pattern, "txtPedido", the suffix, an underscore and the field. The
    // byte arrays only have to live until the control is created, since the name is copied.
    auto nombre = [&](const char* que) { return QByteArray("txtPedido" + s + "_" + que); };
    if (fab.cuenta) {
      const QByteArray n = nombre("Cuenta"), a = "CUENTA_" + S;
      f->addRow(_("Código Cliente"), TxtProveedor(pagina, n.constData(), fab.proveedor, "PRV_CUENTA", a.constData()));
    }
    if (fab.email) {
      const QByteArray n = nombre("EMail"), a = "EMAIL_" + S;
      f->addRow(_("e-Mail Pedidos"), TxtProveedor(pagina, n.constData(), fab.proveedor, "PRV_E_MAIL_PEDIDOS", a.constData()));
    }
    if (fab.password) {
      const QByteArray n = nombre("Password"), a = "PASSWORD_" + S;
      f->addRow(_("Contraseña"), TxtProveedor(pagina, n.constData(), fab.proveedor, "PRV_LIBRE_1", a.constData()));
    }
    {
      const QByteArray n = "chkPedido" + s + "_Asistente", a = "PEDIR_DESDE_ASISTENTE_" + S;
      f->addRow(ChkProveedor(pagina, n.constData(), fab.proveedor, a.constData()));
    }
    // Folders and files depend on the machine, so they go to the ini file, while the account
    // fields above are kept in the supplier's row and shared through the database.
    switch (fab.id) {
      case Fabricante::Essilor:
        f->addRow(_("Carpeta OPSYS"), CarpetaIni(pagina, "txtPedidoEssilor_Carpeta", ClaveIni::OpsysDirectorio, QString()));
        break;
      case Fabricante::Prats:
        f->addRow(_("Carpeta Prats Online"), CarpetaIni(pagina, "txtPedidoPrats_Carpeta", ClaveIni::PratsDirectorio, QString()));
        f->addRow(_("Archivo de Importación"),
                  CarpetaIni(pagina, "txtPedidoPrats_Importacion", ClaveIni::PratsFicheroImportacion,
                             _("Archivos de Importación (import.imp);;Todos los ficheros (*.*)")));
        f->addRow(_("Archivo de Exportación"),
                  CarpetaIni(pagina, "txtPedidoPrats_Exportacion", ClaveIni::PratsFicheroExportacion,
                             _("Archivos de Exportación (export.imp);;Todos los ficheros (*.*)")));
        break;
      case Fabricante::Hoya:
        f->addRow(_("Carpeta HOYALOG"), CarpetaIni(pagina, "txtPedidoHoya_Carpeta", ClaveIni::HoyalogDirectorio, QString()));
        break;
      case Fabricante::Hispano:
        f->addRow(_("Carpeta HispanoLab"),
                  CarpetaIni(pagina, "txtPedidoHispano_Carpeta", ClaveIni::HispanolabDirectorio, QString()));
        break;
      default:
        break;
    }
    pagPedidoElectronico->addTab(pagina, _(QString::fromUtf8(fab.titulo)));
    // MostrarPaginaFabricante and FormCreate find the tab through this map, so they do not depend
    // on the order of the tabs.
    paginasFabricante_[fab.id] = pagina;
  }
  // The mail account is not tied to one maker: its fields are columns of AX_CONFIG, written like
  // the settings of the other pages.
  auto* correo = new QWidget(pagPedidoElectronico);
  correo->setObjectName(QStringLiteral("tsCuentaCorreo"));
  auto* f = Formulario(correo);
  f->addRow(_("Servidor de Correo electrónico"), TxtFila(correo, "txtEMailPedidos_Servidor", "CFG_E_MAIL_PEDIDOS_SERVIDOR"));
  f->addRow(_("Cuenta de Correo electrónico"), TxtFila(correo, "txtEMailPedidos", "CFG_E_MAIL_PEDIDOS"));
  f->addRow(ChkFila(correo, "chkEMailPedidos_Autentifica", _("Autentificación requerida"), "CFG_E_MAIL_PEDIDOS_AUTENTIFICA"));
  f->addRow(_("Login"), TxtFila(correo, "txtEMailPedidos_Login", "CFG_E_MAIL_PEDIDOS_LOGIN"));
  auto* password = TxtFila(correo, "txtEMailPedidos_Password", "CFG_E_MAIL_PEDIDOS_PASSWORD");
  password->setEchoMode(QLineEdit::Password);
  f->addRow(_("Password"), password);
  pagPedidoElectronico->addTab(correo, _("Cuenta de Correo"));
}

void TfrmConfig::CrearFacturacion() {
  QWidget* p = NuevaPagina(QStringLiteral("Facturación"));
  auto* v = new QVBoxLayout(p);
  grdSeries = NuevaGrid(p, "grdSeries", cdsSeries);
  // The lookup may be missing, as may dmData itself; the column then simply gets no list of
  // formats.
  if (TClientDataSet* tipos = dmData ? dmData->Lookup(QStringLiteral("cdsFac_Series_Tipos")) : nullptr)
    grdSeries->SetLookup(QStringLiteral("FSE_FST_ID"), tipos, QStringLiteral("FST_ID"), QStringLiteral("FST_FORMATO_FECHA"));
  v->addWidget(grdSeries);
  v->addWidget(Botonera(p, {Boton(p, "btnSeries_Nueva", _("Añadir"), _("Añadir nueva Serie"), [this] { grdSeries->AnadirFila(); }),
                            Boton(p, "btnSeries_Borrar", _("Eliminar"), _("Eliminar Serie seleccionada"), [this] { BorrarSerie(); }),
                            Boton(p, "btnSeries_Guardar", _("Guardar Cambios"), _("Guardar Cambios"), [this] {
                              GuardarTabla(cdsSeries, [this] {
                                RefrescarCache("cdsFac_Series");
                                QScopedValueRollback<bool> cargando(Cargando, true);
                                // The three combos below offer the same series, so they are
                                // refilled after a save. Each one looks for the key it had; a
                                // series that is gone leaves the empty entry selected, and nothing
                                // is written.
                                for (QComboBox* c : {cmbSerie_Facturacion, cmbSerie_VentasDirectas, cmbSerie_Abonos}) {
                                  const QVariant actual = c->currentData();
                                  LlenarLista(c, QStringLiteral("cdsFac_Series"), "FSE_ID", "FSE_DESCRIPCION", QString());
                                  c->setCurrentIndex(std::max(0, c->findData(actual)));
                                  // The position kept for undoing is renewed too, because the
                                  // refill may have moved the entries. With the old one, a refused
                                  // choice could return to a different series.
                                  c->setProperty("anterior", c->currentIndex());
                                }
                              });
                            })}));
  auto* f = new QFormLayout;
  const QString series = QStringLiteral("cdsFac_Series");
  cmbSerie_Facturacion = CmbLista(p, "cmbSerie_Facturacion", "CFG_FSE_ID_FACTURACION", series, "FSE_ID", "FSE_DESCRIPCION",
                                  QString(), QVariant());
  cmbSerie_VentasDirectas = CmbLista(p, "cmbSerie_VentasDirectas", "CFG_FSE_ID_VENTAS_DIRECTAS", series, "FSE_ID",
                                     "FSE_DESCRIPCION", QString(), QVariant());
  cmbSerie_Abonos = CmbLista(p, "cmbSerie_Abonos", "CFG_FSE_ID_ABONOS", series, "FSE_ID", "FSE_DESCRIPCION", QString(), QVariant());
  f->addRow(_("Serie predeterminada de Facturación"), cmbSerie_Facturacion);
  f->addRow(_("Serie predeterminada para Ventas Directas"), cmbSerie_VentasDirectas);
  f->addRow(_("Serie predeterminada para Abonos"), cmbSerie_Abonos);
  f->addRow(ChkFila(p, "chkContabilizarTicketsAlImprimir", _("Facturar Tickets al imprimirlos"), "CFG_TICKETS_CONTABILIZAR"));
  f->addRow(ChkFila(p, "chkPermitirFacturarOtrasOpticas", _("Permitir Facturar Ventas de las otras Ópticas con estas Series"),
                    "CFG_FACTURAR_OTRAS_EMPRESAS"));
  auto* fecha = new QGroupBox(_("Fecha de Factura :"), p);
  auto* vf = new QVBoxLayout(fecha);
  rbFechaVenta = new QRadioButton(_("Usar Fecha de Venta (no recomendamos utilizar esta opción)"), fecha);
  rbFechaVenta->setObjectName(QStringLiteral("rbFechaVenta"));
  rbFechaEmision = new QRadioButton(_("Usar Fecha de Emisión de Factura"), fecha);
  rbFechaEmision->setObjectName(QStringLiteral("rbFechaEmision"));
  vf->addWidget(rbFechaVenta);
  vf->addWidget(rbFechaEmision);
  // A stored 0 means the date of the sale and 1 the date of issue. The loader below treats any
  // value other than 1 as the date of the sale.
  for (auto [r, valor] : {std::pair{rbFechaVenta, 0}, std::pair{rbFechaEmision, 1}})
    connect(r, &QRadioButton::clicked, this, [this, valor] {
      if (!Cargando) EjecutarProtegido([&] { EscribirFila(QStringLiteral("CFG_FACTURAR_FECHA_EMISION"), valor); });
    });
  cargas_.push_back([this] {
    const bool emision = dmData->Config().CFG_FACTURAR_FECHA_EMISION() == 1;
    rbFechaEmision->setChecked(emision);
    rbFechaVenta->setChecked(!emision);
  });
  f->addRow(fecha);
  // A group box of its own also separates these two radio buttons from the pair for the invoice
  // date.
  auto* iva = new QGroupBox(p);
  auto* vi = new QVBoxLayout(iva);
  rbIvaTipoProducto = new QRadioButton(_("Definir IVA de Venta en función del Tipo de Producto"), iva);
  rbIvaTipoProducto->setObjectName(QStringLiteral("rbIvaTipoProducto"));
  rbIvaTipoCliente = new QRadioButton(_("Definir IVA de Venta en función del Tipo de Cliente"), iva);
  rbIvaTipoCliente->setObjectName(QStringLiteral("rbIvaTipoCliente"));
  vi->addWidget(rbIvaTipoProducto);
  vi->addWidget(rbIvaTipoCliente);
  // ElegirModoIva writes the setting and then shows or hides the page of billing types, so its
  // effect is visible at once.
  connect(rbIvaTipoProducto, &QRadioButton::clicked, this, [this] { EjecutarProtegido([this] { ElegirModoIva(false); }); });
  connect(rbIvaTipoCliente, &QRadioButton::clicked, this, [this] { EjecutarProtegido([this] { ElegirModoIva(true); }); });
  cargas_.push_back([this] {
    const bool cliente = dmData->Config().CFG_FACTURAR_IVA_X_TIPO_CLIENT() == 1;
    rbIvaTipoCliente->setChecked(cliente);
    rbIvaTipoProducto->setChecked(!cliente);
  });
  f->addRow(iva);
  v->addLayout(f);
}

void TfrmConfig::CrearTiposFacturacion() {
  QWidget* p = NuevaPagina(QStringLiteral("Tipos Facturacion"));
  auto* v = new QVBoxLayout(p);
  grdTiposFacturacion = NuevaGrid(p, "grdTiposFacturacion", cdsTiposFacturacion);
  if (TClientDataSet* series = dmData ? dmData->Lookup(QStringLiteral("cdsFac_Series")) : nullptr)
    grdTiposFacturacion->SetLookup(QStringLiteral("FTP_FSE_ID"), series, QStringLiteral("FSE_ID"), QStringLiteral("FSE_DESCRIPCION"));
  v->addWidget(grdTiposFacturacion);
  v->addWidget(Botonera(p, {Boton(p, "btnTiposFacturacion_Nuevo", _("Añadir"), _("Añadir nueva Serie"),
                                  [this] { grdTiposFacturacion->AnadirFila(); }),
                            Boton(p, "btnTiposFacturacion_Borrar", _("Eliminar"), _("Eliminar"), [this] { BorrarTipoFacturacion(); }),
                            Boton(p, "btnTiposFacturacion_Guardar", _("Guardar Cambios"), _("Guardar Cambios"), [this] {
                              GuardarTabla(cdsTiposFacturacion, [] {
                                if (TClientDataSet* c = dmData->Lookup(QStringLiteral("cdsTiposFacturacion"))) c->Refresh();
                                // This save goes further than the others: besides its lookup it
                                // has the configuration row read again, and tbConfig as well when
                                // it has no pending changes.
                                dmData->Config().Refrescar();
                                if (dmData->tbConfig && dmData->tbConfig->ChangeCount() == 0) dmData->tbConfig->Refresh();
                              });
                            })}));
}

void TfrmConfig::CrearPerifericos() {
  QWidget* p = NuevaPagina(QStringLiteral("Periféricos"));
  auto* v = new QVBoxLayout(p);
  auto* cajon = new QGroupBox(_("Cajón Portamonedas"), p);
  auto* fc = Formulario(cajon);
  cmbCajon_Puerto = new QComboBox(cajon);
  cmbCajon_Puerto->setObjectName(QStringLiteral("cmbCajon_Puerto"));
  cmbCajon_Puerto->setEditable(true);
  cmbCajon_Puerto->setInsertPolicy(QComboBox::NoInsert);
  cmbCajon_Puerto->addItems({Ninguno(), QStringLiteral("com1"), QStringLiteral("com2"), QStringLiteral("com3"),
                             QStringLiteral("com4"), QStringLiteral("lpt1"), QStringLiteral("lpt2")});
  // Port and queue go through functions of their own rather than CmbIni, because choosing one has
  // to take the other out of use.
  connect(cmbCajon_Puerto, &QComboBox::textActivated, this, [this](const QString& t) {
    if (!Cargando) EjecutarProtegido([this, t] { ElegirPuertoCajon(t); });
  });
  // A port typed that is none of the items (the combo only offers its items) is written when
  // the field is left; leaving it untouched writes nothing.
  connect(cmbCajon_Puerto->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    QLineEdit* e = cmbCajon_Puerto->lineEdit();
    if (Cargando || !e->isModified()) return;
    // Cleared before the write, so that Enter followed by leaving the field does not write the
    // same port twice.
    e->setModified(false);
    const QString t = e->text().trimmed();
    // A text that matches an item is left to textActivated, which the combo emits for its own
    // items. An emptied field is ignored, and the stored port stays.
    if (t.isEmpty() || cmbCajon_Puerto->findText(t, Qt::MatchFixedString) >= 0) return;
    EjecutarProtegido([this, t] { ElegirPuertoCajon(t); });
  });
  cmbCajon_Cola = new QComboBox(cajon);
  cmbCajon_Cola->setObjectName(QStringLiteral("cmbCajon_Cola"));
  connect(cmbCajon_Cola, &QComboBox::textActivated, this, [this](const QString& t) {
    if (!Cargando) EjecutarProtegido([this, t] { ElegirColaCajon(t); });
  });
  chkCajon_UtilizarPuerto = new QCheckBox(_("Utilizar Puerto"), cajon);
  chkCajon_UtilizarPuerto->setObjectName(QStringLiteral("chkCajon_UtilizarPuerto"));
  chkCajon_UtilizarCola = new QCheckBox(_("Utilizar Impresora de Windows"), cajon);
  chkCajon_UtilizarCola->setObjectName(QStringLiteral("chkCajon_UtilizarCola"));
  for (QCheckBox* c : {chkCajon_UtilizarPuerto, chkCajon_UtilizarCola}) c->setEnabled(false);  // they only show the state
  fc->addRow(chkCajon_UtilizarPuerto);
  fc->addRow(_("Puerto"), cmbCajon_Puerto);
  fc->addRow(chkCajon_UtilizarCola);
  fc->addRow(_("Impresora"), cmbCajon_Cola);
  txtCajon_Caracteres = NuevoTexto(
      cajon, "txtCajon_Caracteres", [] { return ReglasConfig::ListaBytesCajon(TLentoraIni()); },
      [this](const QString& t) {
        TLentoraIni ini;
        // Checked before writing, so a refused list never reaches the ini file. By the rule in the
        // message, 27,112,48 is accepted while 27,300 is not, as 300 is above 255.
        if (!TLentoraIni::ListaBytes(t)) {
          MostrarAviso(_("Los Caracteres deben ser números del 0 al 255 separados por comas."));
          return false;
        }
        return EscribirIni([&] { return ini.SetBytesCajon(t); });
      });
  fc->addRow(_("Caracteres"), txtCajon_Caracteres);
  fc->addRow(QString(), new QLabel(_("Valor predeterminado : 27,112,48,27,112,48"), cajon));
  fc->addRow(ChkIni(cajon, "chkCajon_ComPorHardware", _("Acceso por Hardware a los puertos Serie"), ClaveIni::ComHardwareCajon));
  v->addWidget(cajon);

  auto* tickets = new QGroupBox(_("Impresora de Tickets"), p);
  auto* ft = Formulario(tickets);
  chkTickets_Directa = new QCheckBox(_("Utilizar Impresión Directa"), tickets);
  chkTickets_Directa->setObjectName(QStringLiteral("chkTickets_Directa"));
  chkTickets_Windows = new QCheckBox(_("Utilizar Impresora de Windows"), tickets);
  chkTickets_Windows->setObjectName(QStringLiteral("chkTickets_Windows"));
  // clicked is used and not toggled, because ElegirTicketDirecta sets both boxes itself and
  // setChecked emits no clicked. The second box passes the opposite value: ticking it means no
  // direct printing.
  connect(chkTickets_Directa, &QCheckBox::clicked, this, [this](bool on) { EjecutarProtegido([this, on] { ElegirTicketDirecta(on); }); });
  connect(chkTickets_Windows, &QCheckBox::clicked, this, [this](bool on) { EjecutarProtegido([this, on] { ElegirTicketDirecta(!on); }); });
  cmbTickets_Puerto = CmbIni(tickets, "cmbTickets_Puerto", ClaveIni::PuertoTickets,
                             {QStringLiteral("com1"), QStringLiteral("com2"), QStringLiteral("com3"), QStringLiteral("com4"),
                              QStringLiteral("lpt1"), QStringLiteral("lpt2")},
                             false);
  txtTickets_Columnas = TxtIni(tickets, "txtTickets_Columnas", ClaveIni::TicketNumColumnas);
  txtTickets_Inicializacion = TxtIni(tickets, "txtTickets_Inicializacion", ClaveIni::TicketInicializacion);
  txtTickets_Finalizacion = TxtIni(tickets, "txtTickets_Finalizacion", ClaveIni::TicketFinalizacion);
  chkImpresora_ComPorHardware =
      ChkIni(tickets, "chkImpresora_ComPorHardware", _("Acceso por Hardware a los puertos Serie"), ClaveIni::ComHardwareTickets);
  // Created without entries. Cargar adds the printers before it runs the loaders, so the stored
  // name can be found among them.
  cmbTickets_Impresora = CmbIni(tickets, "cmbTickets_Impresora", ClaveIni::TicketColaImpresoraWindows, {}, false);
  ft->addRow(chkTickets_Directa);
  ft->addRow(_("Puerto"), cmbTickets_Puerto);
  ft->addRow(_("nº de Columnas"), txtTickets_Columnas);
  ft->addRow(QString(), new QLabel(_("Valor predeterminado : 40"), tickets));
  ft->addRow(_("Inicialización"), txtTickets_Inicializacion);
  ft->addRow(QString(), new QLabel(_("Valor predeterminado : 27,64"), tickets));
  ft->addRow(_("Finalización"), txtTickets_Finalizacion);
  ft->addRow(QString(), new QLabel(_("Valor predeterminado : 10,10,10,10,10,10,27,109"), tickets));
  ft->addRow(chkImpresora_ComPorHardware);
  ft->addRow(chkTickets_Windows);
  ft->addRow(_("Impresora"), cmbTickets_Impresora);
  // Set from "Impresora Windows" first and then from Generica, so Generica decides (as the sale does).
  cargas_.push_back([this] {
    TLentoraIni ini;
    // Cargando is set while the loaders run, so these two calls only set the controls. A flag that
    // is set means the Windows printer, hence the negation.
    ElegirTicketDirecta(!ini.Flag(ClaveIni::TicketImpresoraWindows));
    ElegirTicketDirecta(!ini.Flag(ClaveIni::TicketGenerica));
  });
  v->addWidget(tickets);

  auto* visor = new QGroupBox(_("Visor"), p);
  auto* fv = Formulario(visor);
  fv->addRow(_("Puerto"), CmbIni(visor, "cmbVisor_Puerto", ClaveIni::PuertoVisor,
                                 {Ninguno(), QStringLiteral("com1"), QStringLiteral("com2"), QStringLiteral("com3"),
                                  QStringLiteral("com4")},
                                 false));
  fv->addRow(_("Inicialización"), TxtIni(visor, "txtVisor_Inicializacion", ClaveIni::InicializacionVisor));
  fv->addRow(QString(), new QLabel(_("Valor predeterminado : 4,1,74,49,55"), visor));
  v->addWidget(visor);
  v->addWidget(new QLabel(_("Los valores predeterminados son válidos") + QLatin1Char(' ') +
                              _("para impresoras EPSON TM o compatibles "),
                          p));
}

void TfrmConfig::CrearMaquinaria() {
  QWidget* p = NuevaPagina(QStringLiteral("Maquinaria"));
  auto* v = new QVBoxLayout(p);
  // The keys are held as pointers to entries that outlive this function; CarpetaIni makes its own
  // copy.
  const std::pair<const char*, const TClaveIni*> grupos[] = {
      {"Biomicroscopía", &ClaveIni::Biomicroscopia}, {"Fondo Ocular", &ClaveIni::FondoOcular}, {"Topografía Corneal", &ClaveIni::Topografia}};
  // In the same order as grupos: i takes the next name on each turn, so a new group needs a name
  // at the same place.
  const char* nombres[] = {"txtBiomicroscopia_Carpeta", "txtFondoOcular_Carpeta", "txtTopografia_Carpeta"};
  int i = 0;
  for (const auto& [titulo, clave] : grupos) {
    auto* g = new QGroupBox(_(QString::fromUtf8(titulo)), p);
    auto* f = Formulario(g);
    f->addRow(_("Carpeta de Importación"), CarpetaIni(g, nombres[i++], *clave, QString()));
    v->addWidget(g);
  }
  v->addStretch();
}

void TfrmConfig::CrearSMS() {
  QWidget* p = NuevaPagina(QStringLiteral("SMS"));
  auto* f = Formulario(p);
  f->addRow(_("Remitente"), TxtFila(p, "txtSMS_Remitente", "CFG_SMS_REMITENTE"));
  auto* m = new QGroupBox(_(" Mensario "), p);
  auto* fm = Formulario(m);
  fm->addRow(_("Usuario"), TxtFila(m, "txtSMS_MENSARIO_Usuario", "CFG_SMS_MENSARIO_USUARIO"));
  // No echo mode is set here: TxtFila hides the text if EsColumnaSecreta names the column.
  fm->addRow(_("Contraseña"), TxtFila(m, "txtSMS_MENSARIO_Contrasena", "CFG_SMS_MENSARIO_CONTRASENA"));
  fm->addRow(_("Licencia"), TxtFila(m, "txtSMS_MENSARIO_Licencia", "CFG_SMS_MENSARIO_LICENCIA"));
  f->addRow(m);
  f->addRow(_("Mensaje") + QLatin1Char(' ') + _("Encargo para entregar:"), MemoFila(p, "txtSMS_Texto_01", "CFG_SMS_TEXTO_01"));
  auto* t2 = MemoFila(p, "txtSMS_Texto_02", "CFG_SMS_TEXTO_02");
  auto* t3 = MemoFila(p, "txtSMS_Texto_03", "CFG_SMS_TEXTO_03");
  // The user cannot modify these two, so Confirmar finds them unchanged and their columns are
  // never written from this window.
  t2->setReadOnly(true);
  t3->setReadOnly(true);
  f->addRow(_("Mensaje") + QLatin1Char(' ') + _("Promociones:"), t2);
  f->addRow(_("Mensaje") + QLatin1Char(' ') + _("Revisiones:"), t3);
}

void TfrmConfig::CrearParentescos() {
  QWidget* p = NuevaPagina(QStringLiteral("Parentescos"));
  auto* v = new QVBoxLayout(p);
  auto* g = new QGroupBox(_("Tipos de Parentescos"), p);
  auto* vg = new QVBoxLayout(g);
  grdParentescos = NuevaGrid(g, "grdParentescos", cdsParentescos);
  vg->addWidget(grdParentescos);
  vg->addWidget(Botonera(g, {Boton(g, "btnParentescos_Nuevo", _("Añadir"), _("Añadir"), [this] { grdParentescos->AnadirFila(); }),
                             Boton(g, "btnParentescos_Borrar", _("Eliminar"), _("Eliminar"), [this] { BorrarParentesco(); }),
                             Boton(g, "btnParentescos_Guardar", _("Guardar Cambios"), _("Guardar Cambios"), [this] {
                               GuardarTabla(cdsParentescos, [this] { RefrescarCache("cdsTiposParentescos"); });
                             })}));
  v->addWidget(g);
}

void TfrmConfig::CrearEtiquetas() {
  QWidget* p = NuevaPagina(QStringLiteral("Etiquetas"));
  auto* v = new QVBoxLayout(p);
  QStringList tamanos;
  // The entries are the descriptions from Etiquetas as they stand, untranslated, because the
  // chosen text itself is what CmbIni writes to the file.
  for (const auto& e : Etiquetas) tamanos << QString::fromUtf8(e.descripcion);
  auto* f = new QFormLayout;
  f->addRow(_("Por defecto"), CmbIni(p, "cmbEtiquetas_PorDefecto", ClaveIni::EtiquetaPorDefecto, tamanos, false));
  v->addLayout(f);
  // One title for each element of Etiquetas, matched by position: a size added there needs a title
  // here, or the loop below would read past the end.
  const char* titulos[] = {"Etiqueta Mini-A (25x10)  --- Referencia APLI 10198 ", " Etiqueta Mini-B (16x6)  --- Referencia SINEL 20256 ",
                           " Etiqueta Pequeña (38x21)  --- Referencia APLI 1283 ", " Etiqueta Grande (52x21) --- Referencia APLI 1284 "};
  // Captions, name suffixes, the values in the loader and the defaults all share one order with
  // DatoHoja: 0 rows, 1 columns, 2 to 5 the margins, 6 width, 7 height. Changing it in one place
  // would put numbers under the wrong caption.
  const char* etiquetas[] = {"nº Filas", "nº Columnas", "Superior", "Inferior", "Izquierdo", "Derecho", "Ancho", "Alto"};
  const char* sufijos[] = {"Filas", "Columnas", "MargenSuperior", "MargenInferior", "MargenIzquierdo", "MargenDerecho", "Ancho", "Alto"};
  auto* rejilla = new QGridLayout;
  for (size_t t = 0; t < Etiquetas.size(); ++t) {
    const TDefinicionEtiqueta& def = Etiquetas[t];
    auto* g = new QGroupBox(_(QString::fromUtf8(titulos[t])), p);
    auto* fg = Formulario(g);
    for (int d = 0; d < 8; ++d) {
      const QString clave = TLentoraIni::ClaveHoja(def.tamano, DatoHoja(d));
      // The hyphen of a prefix is dropped for the object name, so a prefix like "X-Y" would give
      // "XY". The ini key keeps its own form.
      const QByteArray nombre = QByteArray("txtEtiqueta_") + QByteArray(def.prefijo).replace('-', "") + "_" + sufijos[d];
      // Every sheet field writes under the key its hint names.
      auto* e = NuevoTexto(
          g, nombre.constData(),
          [tam = def.tamano, d] {
            // The sheet is read as a whole and one of its eight values is picked, in the order of
            // the captions. Each field has its own copies of the size and of d.
            const THojaEtiquetas h = TLentoraIni().HojaEtiquetas(tam);
            const int valores[] = {h.filas, h.columnas, h.margenSuperior, h.margenInferior, h.margenIzquierdo,
                                   h.margenDerecho, h.anchoPapel, h.altoPapel};
            return QString::number(valores[d]);
          },
          [this](const QString&) { return true; });
      e->setToolTip(clave);
      // The writer needs the edit, whose hint holds the key, but NuevoTexto asks for a writer
      // before the edit exists. So it gets one that does nothing, and the real one takes its place
      // here, before any text can be typed.
      Campo(e)->escribir = [this, e](const QString& texto) {
        TLentoraIni ini;
        return EscribirIni([&] { return ini.Ini().WriteString(QStringLiteral("Etiquetas"), e->toolTip(), texto); });
      };
      // The first two values are counts and the other six are millimetres. The number put in is
      // the default of this sheet, not the stored value.
      const QString usual = d == 0 ? _("(%1 filas)") : d == 1 ? _("(%1 col.)") : _("(%1 mm)");
      auto* fila = new QWidget(g);
      auto* h = new QHBoxLayout(fila);
      h->setContentsMargins(0, 0, 0, 0);
      h->addWidget(e);
      h->addWidget(new QLabel(usual.arg(def.defectos[size_t(d)]), fila));
      fg->addRow(_(QString::fromUtf8(etiquetas[d])), fila);
    }
    // Two sheets to a row: sheet 2 goes to row 1, column 0, and sheet 3 to row 1, column 1.
    rejilla->addWidget(g, int(t / 2), int(t % 2));
  }
  v->addLayout(rejilla);
}

void TfrmConfig::CrearEmpleados() {
  QWidget* p = NuevaPagina(QStringLiteral("Empleados"));
  auto* f = Formulario(p);
  f->addRow(_("Nivel de Seguridad mínimo para visulalizar totales en Gestión de Ventas"),
            CmbLista(p, "cmbVent_Modificar_Nivel", "CFG_VER_TOTALES_VENTAS_NIV_ID", QStringLiteral("cdsNivelesSeguridad"), "ID",
                     "NIV_NIVEL", _("(Todos los Niveles)"), QVariant()));
  f->addRow(ChkFila(p, "chkSugerirFichar", _("Sugerir fichar la entrada al abrir el programa"), "CFG_EMP_SUGERIR_FICHAR"));
  auto* automatico =
      ChkFila(p, "chkFicharAutomatico", _("Fichar automáticamente la salida si no se hizo"), "CFG_EMP_FICHAR_SALIDA_AUTO");
  automatico->setEnabled(false);  // shown only
  f->addRow(automatico);
  idHoraSalidaAutomatico = new QLineEdit(p);
  idHoraSalidaAutomatico->setObjectName(QStringLiteral("idHoraSalidaAutomatico"));
  idHoraSalidaAutomatico->setEnabled(false);  // shown only
  // textEdited is emitted for typing but not for setText, so loading the time does not mark it as
  // changed.
  connect(idHoraSalidaAutomatico, &QLineEdit::textEdited, this, [this] {
    if (!Cargando) HoraSalidaModificada = true;
  });
  // EscribirHoraSalida returns at once when nothing was typed, so merely leaving the field writes
  // nothing.
  connect(idHoraSalidaAutomatico, &QLineEdit::editingFinished, this, [this] { EjecutarProtegido([this] { EscribirHoraSalida(); }); });
  cargas_.push_back([this] {
    idHoraSalidaAutomatico->setText(ReglasConfig::TextoHora(dmData->Config().Valor(QStringLiteral("CFG_EMP_HORA_SALIDA_AUTO"))));
  });
  f->addRow(_("Hora de salida para el fichado automático"), idHoraSalidaAutomatico);
}

void TfrmConfig::CrearVarios() {
  QWidget* p = NuevaPagina(QStringLiteral("Varios"));
  auto* f = Formulario(p);
  f->addRow(_("Tiempo (minutos) en el que se bloqueará una sesión de usuario inactiva"),
            TxtIni(p, "txtIntervaloBloqueoAplicacion", ClaveIni::IntervaloBloqueoAplicacion));
  f->addRow(_("Factor de compresión JPEG"), TxtIni(p, "txtJpeg_Compresion", ClaveIni::JpegQualitat));
  f->addRow(QString(), new QLabel(_("Valor predeterminado : 25"), p));
  // The filter makes the button ask for a file instead of a folder. This is the key that
  // CarpetaIni reads through its own function.
  f->addRow(_("Ubicación"), CarpetaIni(p, "txtVisualizador", ClaveIni::ZizaDuvo,
                                       _("Ejecutable ZizaDuvo (ZizaDuvo.exe);;Archivos ejecutables (*.exe);;Todos los archivos (*.*)")));
  f->addRow(BotonCarta(p, "btnUsoLentesContacto", "CFG_CARTA_ADAPTACIONES", _("Editar el Informe Uso de Lentes de Contacto")));
  f->addRow(ChkIni(p, "chkVerNoticias", _("Ver nuevas Noticias al cargar el Programa"), ClaveIni::VerNoticias));
  f->addRow(ChkIni(p, "chkOcultarMenu", _("Ocultar las opciones de Menús que no estén disponibles para el Usuario activo"),
                   ClaveIni::OcultarMenu));
  f->addRow(ChkIni(p, "chkNoCopiaSeguridad", _("No preguntar por hacer Copia de Seguridad al cerrar el programa"),
                   ClaveIni::NoCopiaSeguridad));
  auto* simplificada = ChkFila(p, "chkAdpatcionSimplificada",
                               _("Mostrar de forma reducida la Ficha de Adaptaciones de Lentes de Contacto"),
                               "CFG_ADAPTACION_SIMPLIFICADA");
  // Not offered to the user, although the box is created and loaded like the others.
  simplificada->hide();
  f->addRow(simplificada);
  // The empty entry writes 0, which stands for the employee validated in the application.
  f->addRow(_("Óptico Titulado que realiza por defecto las Graduaciones"),
            CmbLista(p, "cmbOpticoTitular", "CFG_OPTICO_TITULAR_EPL_ID", QStringLiteral("cdsEmpleados_Activos"), "ID",
                     "EPL_NOMBRE_COMPLETO", _("(Empleado validado en la Aplicación)"), 0));
  f->addRow(ChkFila(p, "chkMostrarMensajesOpt", _("Mostrar mensajes de advertencias de las optometrías."), "CFG_MENSAJES_OPT"));
  f->addRow(ChkFila(p, "chkIncluirConformidadLOPD",
                    _("Adjuntar formulario confirmación LOPD a la ficha optométrica si está pendiente"),
                    "CFG_LOPD_CONFORMIDAD_EN_OPT"));
  f->addRow(_("Edad mínima para solicitar asignación de un representante legal"),
            TxtFilaEntero(p, "txtEdadMinimaLOPD", "CFG_LOPD_EDAD_MINIMA"));
  auto* cierre = new QGroupBox(_(" Documentos con CIERRE Automático "), p);
  auto* vc = new QVBoxLayout(cierre);
  const std::pair<const char*, const char*> documentos[] = {
      {"Pedidos de Venta", "CFG_CIERRE_PEDIDOS_VENTA"},        {"Documentos de Venta", "CFG_CIERRE_ALBARANES_VENTA"},
      {"Facturas de Venta", "CFG_CIERRE_FACTURAS_VENTA"},      {"Pedidos de Compra", "CFG_CIERRE_PEDIDOS_COMPRA"},
      {"Albaranes de Compra", "CFG_CIERRE_ALBARANES_COMPRA"},  {"Facturas de Compra", "CFG_CIERRE_FACTURAS_COMPRA"},
      {"Transferencias de Productos", "CFG_CIERRE_TRANSFERENCIA_PROD"}};
  for (const auto& [texto, columna] : documentos) {
    // mid(4) drops "CFG_", so CFG_CIERRE_PEDIDOS_VENTA gives the control name
    // chkCIERRE_PEDIDOS_VENTA.
    const QByteArray nombre = QByteArray("chk") + QByteArray(columna).mid(4);
    vc->addWidget(ChkFila(cierre, nombre.constData(), _(QString::fromUtf8(texto)), columna));
  }
  f->addRow(cierre);
}

// --- side tables -----------------------------------------------------------------------------------

TClientDataSet* TfrmConfig::NuevaTabla(const char* nombre, const QString& sql, const char* tabla, const char* clave) {
  // The window is the parent and destroys the dataset. It is returned closed; the table and the
  // key field set below identify the row that a saved change goes to.
  auto* ds = new TClientDataSet(this);
  ds->setObjectName(L1(nombre));
  ds->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
  ds->SetCommandText(sql);
  ds->SetUpdateTableName(L1(tabla));
  ds->SetKeyFields(L1(clave));
  return ds;
}

TGridDatos* TfrmConfig::NuevaGrid(QWidget* padre, const char* nombre, TClientDataSet* ds) {
  auto* g = new TGridDatos(padre);
  g->setObjectName(L1(nombre));
  g->SetEditable(true);
  // Stored as QObject*, so the property can be read without knowing the dataset class. It only
  // records the relation: the rows appear once SetDataSet is called.
  g->setProperty("dataset", QVariant::fromValue(static_cast<QObject*>(ds)));
  return g;
}

QPushButton* TfrmConfig::Boton(QWidget* padre, const char* nombre, const QString& texto, const QString& hint,
                               std::function<void()> accion) {
  auto* b = new QPushButton(texto, padre);
  b->setObjectName(L1(nombre));
  b->setToolTip(hint);
  // In a dialog Enter presses an auto-default button. Here Enter is what writes a text field, so
  // it must not set off a button as well.
  b->setAutoDefault(false);
  // Every action runs inside EjecutarProtegido, so the functions passed in need no error handling
  // of their own.
  connect(b, &QPushButton::clicked, this, [accion = std::move(accion)] { EjecutarProtegido(accion); });
  return b;
}

QWidget* TfrmConfig::Botonera(QWidget* padre, std::initializer_list<QPushButton*> botones) {
  auto* w = new QWidget(padre);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  for (QPushButton* b : botones) h->addWidget(b);
  h->addStretch();
  return w;
}

void TfrmConfig::AbrirTablas() {
  // The series query depends on this key, so it is set before the opening below.
  cdsSeries->ParamByName(QStringLiteral("RUB_ID")).SetValue(dmData->Config().CFG_RUB_ID());
  // The two datasets for groups and categories are left out: they depend on each other and are
  // opened at the end.
  for (TClientDataSet* ds : {cdsSeries, cdsTiposFacturacion, cdsTarifas, cdsEmpresas, cdsIntervalMailOptometria, cdsParentescos})
    ds->Open();
  // A row deleted here (hidden, or removed by TAR_Borrar) leaves the grid at once.
  cdsTarifas->SetFiltered(true);
  cdsSeries->SetFilter(QStringLiteral("FSE_OCULTO = 0"));
  cdsSeries->SetFiltered(true);
  cdsParentescos->SetFilter(QStringLiteral("PTP_OCULTO = 0"));
  cdsParentescos->SetFiltered(true);
  // Fields exist only while a dataset is open, so captions come after Open. They are set before
  // SetDataSet, and the grids start with the right columns.
  auto etiquetar = [](TClientDataSet* ds, std::initializer_list<std::pair<const char*, const char*>> etiquetas,
                      std::initializer_list<const char*> ocultos) {
    for (const auto& [campo, texto] : etiquetas) ds->FieldByName(L1(campo))->SetDisplayLabel(_(QString::fromUtf8(texto)));
    for (const char* campo : ocultos) ds->FieldByName(L1(campo))->SetVisible(false);
  };
  etiquetar(cdsSeries,
            {{"FSE_FST_ID", "Fecha"}, {"FSE_NUMERACION", "Numeración"}, {"FSE_SERIE", "Serie"}, {"FSE_SERIE_DIGITOS", "nº Dígitos"},
             {"FSE_DESCRIPCION", "Descripción"}},
            {"FSE_ID", "FSE_RUB_ID", "FSE_OCULTO"});
  etiquetar(cdsTiposFacturacion,
            {{"FTP_TIPO_FACTURACION", "Descripción"}, {"FTP_IVA", "IVA"}, {"FTP_REC_EQ", "Rec.Eq."},
             {"FTP_FSE_ID", "Serie Facturación"}, {"FTP_TIPO_DOCUMENTO", "Documento"}},
            {"FTP_ID"});
  etiquetar(cdsTarifas, {{"TAR_TARIFA", "Tarifa"}}, {"TAR_ID"});
  etiquetar(cdsEmpresas, {{"EMP_NOMBRE_COMERCIAL", "Óptica"}, {"EMP_TAR_ID", "Tarifa"}}, {"ID"});
  // In this grid a shop can only be given another price list; its name is there for orientation.
  cdsEmpresas->FieldByName(QStringLiteral("EMP_NOMBRE_COMERCIAL"))->SetReadOnly(true);
  etiquetar(cdsIntervalMailOptometria,
            {{"MIN_ANO_DESDE", "Edad Desde"}, {"MIN_ANO_HASTA", "Edad Hasta"}, {"MIN_INTERVALO", "Intervalo de meses entre controles"}},
            {"MIN_ID"});
  etiquetar(cdsParentescos, {{"PTP_PARENTESCO", "Tipo de Parentesco"}}, {"PTP_ID", "PTP_OCULTO"});
  grdSeries->SetDataSet(cdsSeries);
  grdTiposFacturacion->SetDataSet(cdsTiposFacturacion);
  grdTarifas->SetDataSet(cdsTarifas);
  grdEmpresas->SetDataSet(cdsEmpresas);
  grdIntervalos->SetDataSet(cdsIntervalMailOptometria);
  grdParentescos->SetDataSet(cdsParentescos);
  // Opening may already fire AfterScroll and load the categories. The call at the end of this
  // function covers the case where it does not, and otherwise returns at once because the group is
  // the same.
  cdsIVA_Grupos->Open();
  etiquetar(cdsIVA_Grupos, {{"PRG_GRUPO", "Grupo"}, {"PRG_IVA", "IVA"}, {"PRG_REC_EQ", "Rec. Equivalencia"}}, {"ID"});
  grdIVA_Grupos->SetDataSet(cdsIVA_Grupos);
  AbrirCategorias();
}

// The categories follow the selected group; unsaved changes of the previous group are offered first.
void TfrmConfig::AbrirCategorias() {
  if (!cdsIVA_Grupos->Active()) return;
  // -1 stands for having no group at all, and the query then runs with that key.
  const qint64 grupo = cdsIVA_Grupos->IsEmpty() ? -1 : cdsIVA_Grupos->FieldByName(QStringLiteral("ID"))->AsLargeInt();
  // The test for Active matters at the first call, when grupoCategorias_ could equal the group
  // although nothing has been opened.
  if (grupo == grupoCategorias_ && cdsIVA_Subgrupos->Active()) return;
  // The leading :: is needed: without it the name would mean the member Confirmar, which writes a
  // text field, and not the global question.
  if (cdsIVA_Subgrupos->Active() && (cdsIVA_Subgrupos->Editing() || cdsIVA_Subgrupos->ChangeCount() > 0) &&
      ::Confirmar(_("¿ Desea guardar los cambios ?")))
    GuardarTabla(cdsIVA_Subgrupos, [this] { RefrescarCache("cdsProductosSubgrupos"); });
  // The grid is detached while the dataset is closed and reopened, and gets it back at the end,
  // once captions and visibility are set.
  grdIVA_Subgrupos->SetDataSet(nullptr);
  if (cdsIVA_Subgrupos->Active()) {
    // What is still pending is dropped before closing. A row being edited has to be cancelled
    // first, and CancelUpdates then takes back the changes already posted.
    if (cdsIVA_Subgrupos->Editing()) cdsIVA_Subgrupos->Cancel();
    cdsIVA_Subgrupos->CancelUpdates();
    cdsIVA_Subgrupos->Close();
  }
  // Updated before Open, so that rows added from now on get this group, and so that a repeated
  // call for the same group stops at the test above.
  grupoCategorias_ = grupo;
  cdsIVA_Subgrupos->ParamByName(QStringLiteral("PRG_ID")).SetValue(grupo);
  cdsIVA_Subgrupos->Open();
  for (const auto& [campo, texto] : {std::pair{"PRS_SUBGRUPO", "Categoría"}, std::pair{"PRS_IVA", "IVA"},
                                     std::pair{"PRS_REC_EQ", "Rec. Eq."}, std::pair{"PRS_LENT_TORICA", "Tórica"},
                                     std::pair{"PRS_LENT_MULTIFOCAL", "Multifocal"}})
    cdsIVA_Subgrupos->FieldByName(L1(campo))->SetDisplayLabel(_(QString::fromUtf8(texto)));
  for (const char* c : {"ID", "ID_EMPRESA", "PRS_PRG_ID"}) cdsIVA_Subgrupos->FieldByName(L1(c))->SetVisible(false);
  // Toric and multifocal only mean something for contact lenses.
  for (const char* c : {"PRS_LENT_TORICA", "PRS_LENT_MULTIFOCAL"}) cdsIVA_Subgrupos->FieldByName(L1(c))->SetVisible(grupo == 3);
  grdIVA_Subgrupos->SetDataSet(cdsIVA_Subgrupos);
}

// Saves the pending changes of one dataset and then calls despues, which usually refreshes the
// matching lookup. With nothing to save it returns true without calling it. An exception is shown
// here and becomes false, so callers only test the result.
bool TfrmConfig::GuardarTabla(TClientDataSet* ds, const std::function<void()>& despues) {
  try {
    // Posted first, so that the row still being edited is among the changes counted and applied.
    if (ds->Editing()) ds->Post();
    if (ds->ChangeCount() == 0) return true;
    ds->ApplyUpdates(0);
    despues();
    return true;
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return false;
  }
}

void TfrmConfig::RefrescarCache(const char* nombre) {
  // A lookup that is closed, or has changes of its own, is left as it is: refreshing must neither
  // open it nor endanger those changes.
  if (TClientDataSet* c = dmData->Lookup(L1(nombre)); c && c->Active() && c->ChangeCount() == 0) c->Refresh();
}

// The one list that HayCambiosTablas and DescartarTablas go through. A new editable table has to
// be added here and also in GuardarTablas, which pairs each dataset with its lookup.
static QList<TClientDataSet*> TablasConfig(const TfrmConfig* f) {
  return {f->cdsSeries,     f->cdsTiposFacturacion, f->cdsTarifas,       f->cdsEmpresas,
          f->cdsIVA_Grupos, f->cdsIVA_Subgrupos,    f->cdsIntervalMailOptometria, f->cdsParentescos};
}

bool TfrmConfig::HayCambiosTablas() const {
  for (TClientDataSet* ds : TablasConfig(this))
    if (ds->Active() && (ds->Editing() || ds->ChangeCount() > 0)) return true;
  return false;
}

bool TfrmConfig::GuardarTablas() {
  // The order matters where rows refer to each other: series come before the billing types that
  // name them, price lists before the shops, and groups before their categories.
  const std::pair<TClientDataSet*, std::function<void()>> tablas[] = {
      {cdsSeries, [this] { RefrescarCache("cdsFac_Series"); }},
      {cdsTiposFacturacion, [this] { RefrescarCache("cdsTiposFacturacion"); }},
      {cdsTarifas, [this] { RefrescarCache("cdsTarifas"); }},
      {cdsEmpresas, [] {}},
      {cdsIVA_Grupos, [this] { RefrescarCache("cdsProductosGrupos"); }},
      {cdsIVA_Subgrupos, [this] { RefrescarCache("cdsProductosSubgrupos"); }},
      {cdsIntervalMailOptometria, [this] { RefrescarCache("cdsIntervalMailOptometria"); }},
      {cdsParentescos, [this] { RefrescarCache("cdsTiposParentescos"); }}};
  // Stops at the first table that fails. The ones before it stay saved, and the failed one keeps
  // its changes, so the user can correct them and try again.
  for (const auto& [ds, despues] : tablas)
    if (ds->Active() && !GuardarTabla(ds, despues)) return false;
  return true;
}

void TfrmConfig::DescartarTablas() {
  for (TClientDataSet* ds : TablasConfig(this)) {
    if (!ds->Active()) continue;
    // The row being edited is cancelled first; CancelUpdates then takes back what was already
    // posted.
    if (ds->Editing()) ds->Cancel();
    ds->CancelUpdates();
  }
}

bool TfrmConfig::Cerrar() {
  // Comes first, because the last text typed may not have been written yet when the window is
  // asked to close.
  ConfirmarTextos();
  EscribirHoraSalida();  // a text that is no time is reported and not written; there is no cancel
  // The question concerns the grids alone, since the other controls write as they are changed.
  // Cancelling, or a save that fails, keeps the window open with its edits.
  if (HayCambiosTablas()) {
    const Respuesta r = ConfirmarCancelar(_("¿ Desea guardar los cambios ?"));
    if (r == Respuesta::Cancelar) return false;
    if (r == Respuesta::Si && !GuardarTablas()) return false;
    if (r == Respuesta::No) DescartarTablas();
  }
  return CerrarConfirmando(false, false);
}

void TfrmConfig::BorrarSerie() {
  if (cdsSeries->IsEmpty() || cdsSeries->FieldByName(QStringLiteral("FSE_ID"))->IsNull()) return;
  if (!::Confirmar(_("¿ Está seguro que desea eliminar la Serie seleccionada ?"))) return;
  // Invoices name their series: it is hidden, never removed.
  if (!cdsSeries->Editing()) cdsSeries->Edit();
  // Once posted with 1, the row no longer passes the filter and leaves the grid. Like an edit, the
  // change reaches the database when the series are saved.
  cdsSeries->FieldByName(QStringLiteral("FSE_OCULTO"))->SetValue(1);
  cdsSeries->Post();
}

void TfrmConfig::BorrarTipoFacturacion() {
  if (cdsTiposFacturacion->IsEmpty() || cdsTiposFacturacion->FieldByName(QStringLiteral("FTP_ID"))->IsNull()) return;
  if (!::Confirmar(_("¿ Está seguro que desea eliminar este Tipo de Facturación ?"))) return;
  // A billing type is really deleted, unlike a series. Until the table is saved this only affects
  // the dataset.
  cdsTiposFacturacion->Delete();
}

void TfrmConfig::BorrarTarifa() {
  if (cdsTarifas->IsEmpty()) return;
  // Posted first, so that the key, the name and the status read below belong to a finished row.
  if (cdsTarifas->Editing()) cdsTarifas->Post();
  const qint64 id = cdsTarifas->FieldByName(QStringLiteral("TAR_ID"))->AsLargeInt();
  if (id == 0) return;
  const QString nombre = cdsTarifas->FieldByName(QStringLiteral("TAR_TARIFA"))->AsString();
  if (!::Confirmar(_("¿ Desea Eliminar la Tarifa ") + nombre + QStringLiteral(" ?"))) return;
  if (cdsTarifas->UpdateStatus() == TUpdateStatus::usInserted) {  // never saved: nothing to remove there
    cdsTarifas->Delete();
    return;
  }
  {
    // The driver commits the removal when the statement is freed: freed before the lists are read again.
    QSqlQuery q(dmData->Cn());
    // The procedure gets only the key and does the removal in the database. If it fails, the
    // server's message is shown and the row stays in the list with its edits.
    q.prepare(QStringLiteral("execute procedure TAR_Borrar(:TAR_ID)"));
    q.bindValue(0, id);
    if (!q.exec()) {
      MostrarAviso(MensajeServidor(q.lastError()));
      return;
    }
  }
  // Removed at once; the other unsaved edits of the list stay.
  cdsTarifas->RevertRecord();
  // The key is noted before the filter is switched off and on again, since OnFilterRecord hides
  // the row by looking it up in this set.
  tarifasBorradas_.insert(id);
  cdsTarifas->SetFiltered(false);
  // A row deleted here (hidden, or removed by TAR_Borrar) leaves the grid at once.
  cdsTarifas->SetFiltered(true);
  cdsSeries->SetFilter(QStringLiteral("FSE_OCULTO = 0"));
  cdsSeries->SetFiltered(true);
  cdsParentescos->SetFilter(QStringLiteral("PTP_OCULTO = 0"));
  cdsParentescos->SetFiltered(true);
  // The removal did not pass through GuardarTabla, which would have had the lookup refreshed, so
  // it is done here.
  RefrescarCache("cdsTarifas");
}

void TfrmConfig::BorrarCategoria() {
  if (cdsIVA_Subgrupos->IsEmpty()) return;
  // A saved category with ID_EMPRESA 0 is predefined and stays. One just added has never been
  // saved, so it can be taken out whatever its ID_EMPRESA says.
  if (cdsIVA_Subgrupos->FieldByName(QStringLiteral("ID_EMPRESA"))->AsLargeInt() == 0 &&
      cdsIVA_Subgrupos->UpdateStatus() != TUpdateStatus::usInserted) {
    MostrarAviso(_("No se pueden borrar las Categorías predeterminadas"));
    return;
  }
  // Deleted without a question, but only in the dataset: until the categories are saved,
  // discarding the changes brings the row back.
  cdsIVA_Subgrupos->Delete();
}

void TfrmConfig::BorrarParentesco() {
  if (cdsParentescos->IsEmpty() || cdsParentescos->FieldByName(QStringLiteral("PTP_ID"))->IsNull()) return;
  if (!::Confirmar(_("¿ Está seguro que desea eliminar el Parentesco seleccionado ?"))) return;
  // Edit would be out of place on a row already being edited, so it is called only when needed;
  // what was typed before is posted together with the mark.
  if (!cdsParentescos->Editing()) cdsParentescos->Edit();
  // The row is hidden, not deleted. The PTP_OCULTO filter takes it out of the grid once it is
  // posted, and the change is stored with the next save.
  cdsParentescos->FieldByName(QStringLiteral("PTP_OCULTO"))->SetValue(1);
  cdsParentescos->Post();
}
