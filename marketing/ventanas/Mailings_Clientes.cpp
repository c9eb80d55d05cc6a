/*
 * Lists the customers who receive one mailing, lets the user tick three follow-up flags, and
 * filters, prints or shortens that list. Everything works on the one dataset cdsDatos: the
 * constructor gives it its query, cdsDatosAfterOpen decides what the grid shows and lets edit, and
 * Filtrar narrows the rows that the report then prints. Since the grid may hold a half-edited row,
 * the actions post or save it before they filter, print, open a customer or delete. Excluding a
 * recipient goes straight to the database, followed by a refresh and a notice to the card.
 */
#include "marketing/ventanas/Mailings_Clientes.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDir>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Informe_Ganchos.h"
#include "platform/Errores.h"
#include "report/ClientDataSetSource.h"
#include "report/Ganchos.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {
// Reads Latin-1, so it serves the plain ASCII names, SQL and filters; the accented texts go
// through _().
QString S(const char* t) { return QString::fromLatin1(t); }

// The filters of the four buttons, in their order; the first shows every recipient.
const char* const kFiltros[] = {"", "MCL_RESPUESTA = 1", "MCL_VENTA = 1", "MCL_DEVUELTO = 1"};
}  // namespace

TfrmMailings_Clientes* TfrmMailings_Clientes::CreateMailing(QWidget* card, qint64 idMailing,
                                                           std::function<void()> alActualizar) {
  return CreateCompletoCon<TfrmMailings_Clientes>(card, idMailing, std::move(alActualizar), nullptr, nullptr, idMailing);
}

TfrmMailings_Clientes::TfrmMailings_Clientes(QWidget* owner, qint64 idMailing) : TfrmFicha(owner), idMailing_(idMailing) {
  TablaHistorico = 13;
  setObjectName(S("frmMailings_Clientes"));
  {
    // The false stops Qt from opening a closed connection by itself; the query would then fail and
    // the constructor throw.
    QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
    q.prepare(S("SELECT MAI_FECHA, MAI_DESCRIPCION FROM MA_MAILINGS WHERE MAI_ID = ?"));
    q.addBindValue(idMailing);
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
    if (q.next()) descripcion_ = q.value(1).toString();
  }
  setWindowTitle(_("Clientes del Mailing: ") + descripcion_);
  // The inner join leaves out recipients whose customer row does not exist. MCL_ID settles the
  // order among equal surnames, so a refresh keeps their rows in place.
  cdsDatos->SetCommandText(S(
      "SELECT CL_MAILINGS.*, CL_CLIENTES.ID, CL_CLIENTES.CLI_NOMBRE_COMPLETO, CL_CLIENTES.CLI_POBLACION, "
      "CL_CLIENTES.CLI_TELF1, CL_CLIENTES.CLI_TELF2, CL_CLIENTES.CLI_MOVIL "
      "FROM CL_MAILINGS JOIN CL_CLIENTES ON CL_CLIENTES.ID = CL_MAILINGS.MCL_CLI_ID "
      "WHERE CL_MAILINGS.MCL_MAI_ID = :ID ORDER BY CL_CLIENTES.CLI_APELLIDOS, CL_MAILINGS.MCL_ID"));
  // Written by the recipient's key alone: the customer's columns are only shown.
  cdsDatos->SetUpdateTableName(S("CL_MAILINGS"));
  cdsDatos->SetKeyFields(S("MCL_ID"));
  // A follow-up window: save, print and exit.
  for (QToolButton* b : {btnNou, btnBorrar, btnPrimer, btnAnterior, btnSeguent, btnUltim}) b->hide();
  btnImprimir->show();
  btnDisenador->show();

  auto* capas = new QVBoxLayout(Cuerpo());
  auto* arriba = new QHBoxLayout;
  auto boton = [this](const char* nombre, const QString& texto) {
    auto* b = new QToolButton(Cuerpo());
    b->setObjectName(S(nombre));
    b->setText(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
  };
  filtros_ = new QButtonGroup(this);
  filtros_->setExclusive(true);
  btnVerTodos = boton("btnVerTodos", _("Ver Todos"));
  btnConRespuesta = boton("btnConRespuesta", _("Con Respuesta"));
  btnConVenta = boton("btnConVenta", _("Con Venta"));
  btnDevueltos = boton("btnDevueltos", _("Devueltos"));
  int n = 0;
  for (QToolButton* b : {btnVerTodos, btnConRespuesta, btnConVenta, btnDevueltos}) {
    b->setCheckable(true);
    // The ids 0 to 3 are indexes into kFiltros, so buttons and filters must keep the same order:
    // id 2 is btnConVenta and "MCL_VENTA = 1".
    filtros_->addButton(b, n++);
    arriba->addWidget(b);
  }
  btnVerTodos->setChecked(true);
  arriba->addSpacing(20);
  btnVerCliente = boton("btnVerCliente", _("Ver Cliente"));
  btnExcluir = boton("btnExcluir", _("Excluir Cliente"));
  arriba->addWidget(btnVerCliente);
  arriba->addWidget(btnExcluir);
  arriba->addStretch();
  capas->addLayout(arriba);
  grdClientes = new TGridDatos(Cuerpo());
  grdClientes->setObjectName(S("grdClientes"));
  capas->addWidget(grdClientes, 1);

  // Qt does not support exceptions leaving a slot, and btnExcluirClick throws EDatabaseError when
  // the delete fails, hence EjecutarProtegido around the handlers.
  connect(filtros_, &QButtonGroup::idClicked, this, [this](int id) { EjecutarProtegido([this, id] { Filtrar(id); }); });
  connect(btnVerCliente, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnVerClienteClick(); }); });
  connect(btnExcluir, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnExcluirClick(); }); });
  connect(grdClientes, &TGridDatos::Activada, this, [this] { EjecutarProtegido([this] { btnVerClienteClick(); }); });
}

void TfrmMailings_Clientes::FormCreate() {
  TfrmFicha::FormCreate();
  TituloFicha = windowTitle();
}

void TfrmMailings_Clientes::cdsDatosAfterOpen() {
  TfrmFicha::cdsDatosAfterOpen();
  // All fields start hidden and read-only, because CL_MAILINGS.* brings the whole table: a column
  // added there later stays out of sight until it is named below.
  for (int i = 0; i < cdsDatos->FieldCount(); ++i) {
    cdsDatos->Fields(i)->SetVisible(false);
    cdsDatos->Fields(i)->SetReadOnly(true);
  }
  auto columna = [this](const char* campo, const QString& titulo, bool editable = false) {
    TField* f = cdsDatos->FieldByName(S(campo));
    f->SetVisible(true);
    f->SetDisplayLabel(titulo);
    f->SetReadOnly(!editable);
  };
  columna("CLI_NOMBRE_COMPLETO", _("Cliente"));
  columna("CLI_POBLACION", _("Población"));
  columna("CLI_TELF1", _("Teléfono"));
  columna("CLI_MOVIL", _("Móvil"));
  columna("MCL_RESPUESTA", _("Respuesta"), true);
  columna("MCL_VENTA", _("Venta"), true);
  columna("MCL_DEVUELTO", _("Devuelto"), true);
  for (const char* c : {"MCL_RESPUESTA", "MCL_VENTA", "MCL_DEVUELTO"}) grdClientes->SetCasilla(S(c));
  grdClientes->SetEditable(true);
  grdClientes->SetPermiteAnadirFilas(false);
  grdClientes->SetDataSet(cdsDatos);
  // The query returns the CL_MAILINGS columns first, so the customer's columns are moved to
  // positions 0 to 3, ahead of the flags.
  int posicion = 0;
  for (const char* c : {"CLI_NOMBRE_COMPLETO", "CLI_POBLACION", "CLI_TELF1", "CLI_MOVIL"})
    grdClientes->MoverColumna(S(c), posicion++);
  grdClientes->AnadirCuenta(S("CLI_NOMBRE_COMPLETO"), _("nº Clientes %1"));
}

// Passed by btnVerClienteClick to the customer's card as its callback, to bring a changed name or
// telephone into the list.
void TfrmMailings_Clientes::Releer() {
  if (!cdsDatos->Active()) return;
  // What has been ticked and not saved stays: the list is read again at the next save.
  if (HayCambios()) return;
  cdsDatos->Refresh();
}

void TfrmMailings_Clientes::Filtrar(int filtro) {
  if (filtro < 0 || filtro >= int(std::size(kFiltros))) return;
  // A tick still being edited is posted before the filter changes the rows in view; the post may
  // itself take the row out of the new filter.
  if (cdsDatos->Editing()) cdsDatos->Post();
  const QString f = S(kFiltros[filtro]);
  cdsDatos->SetFiltered(false);
  cdsDatos->SetFilter(f);
  cdsDatos->SetFiltered(!f.isEmpty());
  // Keeps the button in step when Filtrar is called from code. setChecked does not emit idClicked,
  // so this does not call Filtrar again.
  if (QAbstractButton* b = filtros_->button(filtro); b && !b->isChecked()) b->setChecked(true);
}

void TfrmMailings_Clientes::btnVerClienteClick() {
  if (!cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  TField* cliente = cdsDatos->FieldByName(S("MCL_CLI_ID"));
  if (cliente->IsNull()) return;
  if (cdsDatos->Editing()) cdsDatos->Post();
  // The callback may run after this window has closed; the QPointer is then null and nothing is
  // read.
  QPointer<TfrmMailings_Clientes> yo(this);
  ::AbrirFicha(S("TfrmClientes"), {this, cliente->Value(), [yo] { if (yo) yo->Releer(); }, {}, cdsDatos});
}

void TfrmMailings_Clientes::btnExcluirClick() {
  if (!cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  // Taken before the question and the save, so the delete hits the recipient the user chose even
  // if the current row changes meanwhile.
  const QVariant id = cdsDatos->FieldByName(S("MCL_ID"))->Value();
  if (id.isNull()) return;
  if (!Confirmar(_("¿ Desea excluir este Cliente del Mailing ?"))) return;
  // The flags ticked so far are written first; a refused write keeps the recipient.
  if (!Guardar(false)) return;
  QSqlDatabase db = QSqlDatabase::database(cdsDatos->ConnectionName(), false);
  if (!db.transaction()) throw EDatabaseError(MensajeServidor(db.lastError()));
  QSqlQuery q(db);
  // Each step runs only if the one before succeeded: a failed prepare skips exec, a failed exec
  // skips commit. The comma is there because addBindValue returns nothing to test.
  if (!q.prepare(S("DELETE FROM CL_MAILINGS WHERE MCL_ID = ?")) || (q.addBindValue(id), !q.exec()) || !db.commit()) {
    // The text is read before the rollback, which could replace the connection's error. When only
    // the commit failed, the query has no error and the connection's is used.
    const QString error = MensajeServidor(q.lastError().isValid() ? q.lastError() : db.lastError());
    db.rollback();
    throw EDatabaseError(error);
  }
  cdsDatos->Refresh();
  // The card's counts and costs follow the shorter list.
  AvisarGuardado(AlGuardar, nullptr, -1);
}

TfrxPreparedReport TfrmMailings_Clientes::PrepararInforme() {
  if (cdsDatos->Editing()) cdsDatos->Post();
  TfrxReport informe;
  // The program installs the translation of report texts for every report at start.
  if (!GanchosInforme().antesDeImprimir) informe.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
  informe.CargarPlantilla(QDir(CarpetaInformes()).filePath(S("Mailings_Clientes.frf")));
  informe.SetVariable(S("MAILING"), descripcion_);
  // Registered by address, so it must stay alive until Preparar has returned.
  TfrxClientDataSetSource fuente(S("cdsClientes"), cdsDatos);
  informe.RegistrarDatos(&fuente);
  // Preparing the report walks the same dataset the grid shows: the bookmark brings the user's row
  // back, and the disabled controls hide the walk.
  const TBookmark actual = cdsDatos->GetBookmark();
  cdsDatos->DisableControls();
  TfrxPreparedReport paginas;
  try {
    paginas = informe.Preparar();
  } catch (...) {
    // Without this a failed report would leave the grid cut off from its dataset.
    cdsDatos->EnableControls();
    throw;
  }
  if (!actual.IsNull() && cdsDatos->BookmarkValid(actual)) cdsDatos->GotoBookmark(actual);
  cdsDatos->EnableControls();
  return paginas;
}

void TfrmMailings_Clientes::btnDisenadorClick() {
  // isHidden tells whether the button itself was hidden, not whether the window is on screen, so
  // the call also works before the window is shown.
  if (btnDisenador->isHidden() || !btnDisenador->isEnabled()) return;
  MostrarDisenador(QDir(CarpetaInformes()).filePath(S("Mailings_Clientes.frf")));
}

void TfrmMailings_Clientes::btnImprimirClick() {
  if (btnImprimir->isHidden() || !btnImprimir->isEnabled()) return;
  EjecutarProtegido([this] {
    // Declared outside the block so that the pages outlive the wait clock, which ends before the
    // preview opens.
    TfrxPreparedReport paginas;
    {
      TRelojEspera reloj;
      paginas = PrepararInforme();
    }
    TfrxPreview::Mostrar(std::move(paginas), windowTitle(), this);
  });
}
