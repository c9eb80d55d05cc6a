/*
 * Takes one mailing campaign from its selection criteria to the counts and costs of its
 * recipients. The constructor builds the controls and ties the criteria rows to the campaign row.
 * A new row gets its defaults and then the template criteria of its kind, while an opened row can
 * supply the kind itself. MAI_IMPRESO steers the rest: at 0 the criteria can be changed and asking
 * for the clients runs the selection first; at 1 the list is frozen until it is redone. The
 * follow-up counts are read from CL_MAILINGS into members, and the costs are worked out from those
 * members.
 */
#include "marketing/ventanas/Mailings.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"
#include "dataset/TextoNumero.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/FichaDetalle.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Mensaje.h"
#include "marketing/Mailings_Seleccion.h"
#include "marketing/ventanas/Mailings_Carta.h"
#include "marketing/ventanas/Mailings_Clientes.h"
#include "marketing/ventanas/Mailings_Criterio.h"
#include "marketing/ventanas/Mailings_Salidas.h"
#include "marketing/ventanas/Mailings_SalidasCarta.h"

using namespace Mailings;

namespace {
QString S(const char* t) { return QString::fromLatin1(t); }

// The server's date is preferred, so that workstations with differing clocks date a mailing alike;
// the local date serves when there is no data module or its answer is not valid.
QDate Hoy() {
  if (dmData) {
    const QDateTime d = dmData->FechaHoraServidor();
    if (d.isValid()) return d.date();
  }
  return QDate::currentDate();
}

// ",0.00 €" under the Spanish separators, whatever the process's locale.
QString Euros(Money m) {
  return TextoNumero(m.ToDouble(), 'f', 2, QLocale(QLocale::Spanish, QLocale::Spain)) + QStringLiteral(" €");
}
}  // namespace

// Month and year are corrected independently: month 0 with year 2020 becomes the current month of
// 2020, and month 5 with year 0 becomes May of this year. The kind is kept as given, because 0 has
// a meaning of its own in cdsDatosAfterOpen and cdsDatosAfterInsert.
TfrmMailings::TfrmMailings(QWidget* owner, int tipo, int mes, int ano)
    : TfrmFicha(owner), tipo_(tipo), mes_(mes), ano_(ano) {
  const QDate hoy = QDate::currentDate();
  if (mes_ < 1 || mes_ > 12) mes_ = hoy.month();
  if (ano_ <= 0) ano_ = hoy.year();
  TablaHistorico = 13;
  setWindowTitle(_("Mailings"));
  setObjectName(S("frmMailings"));
  cdsDatos->SetCommandText(S("SELECT * FROM MA_MAILINGS WHERE MAI_ID = :ID"));
  spGeneraID.StoredProcName = S("MA_MAILINGS_AutoInc");
  cdsLineas = NuevoDataSetFicha("cdsLineas", S("SELECT * FROM MA_MAI_LINEAS WHERE MLI_MAI_ID = :ID ORDER BY MLI_ID"));
  cdsLineas->SetUpdateTableName(S("MA_MAI_LINEAS"));
  cdsLineas->SetKeyFields(S("MLI_ID"));
  // Links the criteria to the campaign by MLI_MAI_ID = MAI_ID; CopiarPlantilla fills that same
  // column when it adds rows.
  cdsDatos->AddDetail(cdsLineas, S("MAI_ID"), S("MLI_MAI_ID"));

  auto* capas = new QVBoxLayout(Cuerpo());
  auto* arriba = new QHBoxLayout;
  auto boton = [this](const char* nombre, const QString& texto) {
    auto* b = new QToolButton(Cuerpo());
    b->setObjectName(S(nombre));
    b->setText(texto);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
  };
  btnCarta = boton("btnCarta", _("Carta"));
  btnClientes = boton("btnClientes", _("Clientes"));
  btnRehacer = boton("btnRehacer", _("Rehacer"));
  // Stays disabled until HabilitarCriterios finds a frozen list, as there is nothing to redo
  // before that.
  btnRehacer->setEnabled(false);
  arriba->addWidget(btnCarta);
  arriba->addWidget(btnClientes);
  arriba->addWidget(btnRehacer);
  for (const auto& [nombre, texto] : {std::pair{"btnImprimirEtiquetas", "Etiquetas"}, std::pair{"btnCarnets", "Carnets"},
                                      std::pair{"btnFotos", "Carnets Fotos"}, std::pair{"btnImprimirCarta", "Carta"},
                                      std::pair{"btn_eMail", " e-Mail"},
                                      std::pair{"btnSMS", " SMS"}, std::pair{"btnPromociones", "Promociones"},
                                      std::pair{"btnExportar", "Exportar"}}) {
    QToolButton* b = boton(nombre, _(texto));
    // The output buttons start disabled and are gathered in botonesSalida, so that they can be
    // reached as a group.
    b->setEnabled(false);
    botonesSalida << b;
    arriba->addWidget(b);
  }
  arriba->addStretch();
  capas->addLayout(arriba);

  auto* datos = new QFormLayout;
  txtFecha = CrearControl<TWzDataAvancat>(Cuerpo(), "txtFecha", dsDatos, S("MAI_FECHA"));
  txtDescripcion = CrearControl<TWzEditAvancat>(Cuerpo(), "txtDescripcion", dsDatos, S("MAI_DESCRIPCION"));
  txtCosteUnitario = CrearControl<TWzEditAvancat>(Cuerpo(), "txtCosteUnitario", dsDatos, S("MAI_COSTE_UNITARIO"));
  txtComentarios = CrearControl<TWzMemoAvancat>(Cuerpo(), "txtComentarios", dsDatos, S("MAI_COMENTARIOS"));
  txtComentarios->setMaximumHeight(70);
  datos->addRow(_("Fecha"), txtFecha);
  datos->addRow(_("Descripción"), txtDescripcion);
  datos->addRow(_("Comentarios"), txtComentarios);
  datos->addRow(_("Coste Unitario"), txtCosteUnitario);
  capas->addLayout(datos);

  auto* grpCriterios = new QGroupBox(_("Criterios de Selección"), Cuerpo());
  auto* lc = new QVBoxLayout(grpCriterios);
  auto* botones = new QHBoxLayout;
  btnCriterio_Nuevo = boton("btnCriterio_Nuevo", _("Añadir Criterio"));
  btnCriterio_Editar = boton("btnCriterio_Editar", _("Editar Criterio"));
  btnCriterio_Eliminar = boton("btnCriterio_Eliminar", _("Eliminar Criterio"));
  for (QToolButton* b : {btnCriterio_Nuevo, btnCriterio_Editar, btnCriterio_Eliminar}) {
    // The helper creates its buttons as children of Cuerpo(); these three belong to the group box
    // that shows them.
    b->setParent(grpCriterios);
    botones->addWidget(b);
  }
  botones->addStretch();
  lc->addLayout(botones);
  grdCriterios = new TGridDatos(grpCriterios);
  grdCriterios->setObjectName(S("grdCriterios"));
  lc->addWidget(grdCriterios);
  // The stretch factor gives the spare height of the window to the criteria grid.
  capas->addWidget(grpCriterios, 1);

  auto* seguimiento = new QGridLayout;
  auto numero = [this](const char* nombre) {
    auto* e = new QLineEdit(Cuerpo());
    e->setObjectName(S(nombre));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    return e;
  };
  txtNumClientes = numero("txtNumClientes");
  txtNumRespuestas = numero("txtNumRespuestas");
  txtNumVentas = numero("txtNumVentas");
  txtNumDevoluciones = numero("txtNumDevoluciones");
  txtCosteTotal = numero("txtCosteTotal");
  txtCosteEfectivo = numero("txtCosteEfectivo");
  int columna = 0;
  for (const auto& [texto, edit] : {std::pair{"Clientes", txtNumClientes}, std::pair{"Respuestas", txtNumRespuestas},
                                    std::pair{"Ventas", txtNumVentas}, std::pair{"Devoluciones", txtNumDevoluciones},
                                    std::pair{"Coste Total", txtCosteTotal}, std::pair{"Coste Efectivo", txtCosteEfectivo}}) {
    seguimiento->addWidget(new QLabel(_(texto), Cuerpo()), 0, columna);
    // The column advances here and not at the label, so a caption in row 0 and its box in row 1
    // share a column.
    seguimiento->addWidget(edit, 1, columna++);
  }
  capas->addLayout(seguimiento);

  // Turns a member function into a slot that runs it inside EjecutarProtegido, which saves writing
  // the nested lambda for every button. A new button handler should be connected through it too.
  auto protegido = [this](void (TfrmMailings::*f)()) { return [this, f] { EjecutarProtegido([this, f] { (this->*f)(); }); }; };
  connect(btnCarta, &QToolButton::clicked, this, protegido(&TfrmMailings::btnCartaClick));
  connect(btnClientes, &QToolButton::clicked, this, protegido(&TfrmMailings::btnClientesClick));
  connect(btnRehacer, &QToolButton::clicked, this, protegido(&TfrmMailings::btnRehacerClick));
  connect(btnCriterio_Nuevo, &QToolButton::clicked, this, protegido(&TfrmMailings::btnCriterio_NuevoClick));
  connect(btnCriterio_Editar, &QToolButton::clicked, this, protegido(&TfrmMailings::btnCriterio_EditarClick));
  connect(btnCriterio_Eliminar, &QToolButton::clicked, this, protegido(&TfrmMailings::btnCriterio_EliminarClick));
  // Activating a row of the grid does the same as the edit button.
  connect(grdCriterios, &TGridDatos::Activada, this, protegido(&TfrmMailings::btnCriterio_EditarClick));
  // A changed value, the unit cost among them, refreshes the costs from the counts already held,
  // without querying the database again.
  connect(dsDatos, &TDataSource::ValoresCambiados, this, [this] { EjecutarProtegido([this] { CalcularCostes(); }); });
  // These come last because they receive the finished card, with its buttons and fields already
  // created.
  Mailings::ConectarSalidasCarta(this);
  Mailings::ConectarSalidas(this);
}

TfrmMailings* TfrmMailings::CreateGeneral(QWidget* owner, TAlGuardar alGuardar, TClientDataSet* navegacion) {
  const QDate hoy = QDate::currentDate();
  // The -1 takes the place of the id that CreateConIdAlGuardar passes for an existing mailing;
  // EjecutarMailing also treats -1 as having no key.
  return CreateCompletoCon<TfrmMailings>(owner, -1, std::move(alGuardar), nullptr, navegacion, kGeneral, hoy.month(),
                                         hoy.year());
}

TfrmMailings* TfrmMailings::CreateControlOptometrico(QWidget* owner, int mes, int ano, TAlGuardar alGuardar,
                                                     TClientDataSet* navegacion) {
  return CreateCompletoCon<TfrmMailings>(owner, -1, std::move(alGuardar), nullptr, navegacion, kControlOptometrico, mes,
                                         ano);
}

TfrmMailings* TfrmMailings::CreateControlLC(QWidget* owner, int mes, int ano, TAlGuardar alGuardar,
                                            TClientDataSet* navegacion) {
  return CreateCompletoCon<TfrmMailings>(owner, -1, std::move(alGuardar), nullptr, navegacion, kControlLC, mes, ano);
}

TfrmMailings* TfrmMailings::CreateConIdAlGuardar(QWidget* owner, qint64 id, TAlGuardar alGuardar,
                                                 TClientDataSet* navegacion) {
  // The three zeros make the constructor fall back to today's month and year, and make
  // cdsDatosAfterOpen read the kind from the row.
  return CreateCompletoCon<TfrmMailings>(owner, id, std::move(alGuardar), nullptr, navegacion, 0, 0, 0);
}

// With kind 0 no branch applies and the general title from the constructor stays. TituloFicha is
// copied after the choice so that it holds the final title.
void TfrmMailings::FormCreate() {
  TfrmFicha::FormCreate();
  if (tipo_ == kControlOptometrico) setWindowTitle(_("Control Optométrico"));
  else if (tipo_ == kControlLC) setWindowTitle(_("Control de Lentes de Contacto"));
  else if (tipo_ == kGeneral) setWindowTitle(_("Mailing"));
  TituloFicha = windowTitle();
  grdCriterios->SetDataSet(cdsLineas);
}

void TfrmMailings::cdsDatosAfterOpen() {
  TfrmFicha::cdsDatosAfterOpen();
  // An opened mailing gives its kind; month and year stay today's.
  if (tipo_ == 0 && !cdsDatos->IsEmpty() && cdsDatos->State() != TDataSetState::dsInsert) {
    const int tipo = cdsDatos->FieldByName(S("MAI_MTI_ID"))->AsInteger();
    // The range test relies on the kinds being numbered without gaps from kGeneral to kControlLC.
    // A value outside it leaves tipo_ at 0, and a later new row then becomes a general mailing.
    if (tipo >= kGeneral && tipo <= kControlLC) tipo_ = tipo;
  }
  if (cdsLineas->Active()) {
    // The key and internal columns are hidden but remain in the dataset, where CopiarPlantilla and
    // the criterion buttons use them. FindField is tested for null, so a column that is absent is
    // passed over.
    if (TField* f = cdsLineas->FindField(S("MLI_ID"))) f->SetVisible(false);
    for (const char* c : {"MLI_MAI_ID", "MLI_MCT_ID", "MLI_MTP_ID", "MLI_PARAMETRO_VALOR"})
      if (TField* f = cdsLineas->FindField(S(c))) f->SetVisible(false);
    if (TField* f = cdsLineas->FindField(S("MLI_MCA_ID"))) f->SetDisplayLabel(_("Campo"));
    if (TField* f = cdsLineas->FindField(S("MLI_MOP_ID"))) f->SetDisplayLabel(_("Operador"));
    if (TField* f = cdsLineas->FindField(S("MLI_PARAMETRO"))) f->SetDisplayLabel(_("Valor"));
    if (dmData) {
      // The rows store ids; the lookups let the grid show the field name and the operator in their
      // place. If a lookup is not available, the grid simply goes without it.
      if (TClientDataSet* c = dmData->Lookup(S("cdsMailings_Campos")))
        grdCriterios->SetLookup(S("MLI_MCA_ID"), c, S("MCA_ID"), S("MCA_CAMPO"));
      if (TClientDataSet* o = dmData->Lookup(S("cdsMailings_Operadores")))
        grdCriterios->SetLookup(S("MLI_MOP_ID"), o, S("MOP_ID"), S("MOP_OPERADOR"));
    }
  }
}

// Fills a new campaign in a fixed order: the kind is settled first because MAI_MTI_ID, the
// description, the letter and the template all depend on it, and the template rows come last
// because they copy the MAI_ID of this row.
void TfrmMailings::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  if (tipo_ == 0) tipo_ = kGeneral;
  auto poner = [this](const char* campo, const QVariant& v) { cdsDatos->FieldByName(S(campo))->SetValue(v); };
  poner("MAI_FECHA", QDateTime(Hoy(), QTime(0, 0)));
  poner("MAI_IMPRESO", 0);
  poner("MAI_PROMOCION_CREADA", 0);
  poner("MAI_MTI_ID", tipo_);
  poner("MAI_COSTE_UNITARIO", 0);
  // The description is cut to 50 characters before it goes into the field.
  poner("MAI_DESCRIPCION", DescripcionMailing(tipo_, mes_, ano_).left(50));
  // A company already set by the base class is respected; otherwise the current IdOptica is used.
  if (cdsDatos->FieldByName(S("MAI_EMP_ID"))->IsNull()) poner("MAI_EMP_ID", IdOptica);
  if (tipo_ == kControlOptometrico || tipo_ == kControlLC) {
    QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
    // A column name cannot be a bound parameter, so it is put into the text of the query; it is
    // one of two fixed names, never user input. A general mailing skips this and starts without a
    // letter.
    const QString columna = tipo_ == kControlOptometrico ? S("CFG_CARTA_CONTROL_OPTOMETRICO") : S("CFG_CARTA_CONTROL_LC");
    if (!q.exec(QStringLiteral("SELECT FIRST 1 %1 FROM AX_CONFIG").arg(columna)))
      throw EDatabaseError(MensajeServidor(q.lastError()));
    // With no configuration row, MAI_CARTA is left as it was.
    if (q.next()) poner("MAI_CARTA", q.value(0));
  }
  CopiarPlantilla();
}

// Copies the template criteria of the kind into cdsLineas, in template order. The inner joins drop
// a template row whose operator or field no longer exists. A kind without template adds no rows,
// and a failing query throws before any row is added.
void TfrmMailings::CopiarPlantilla() {
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  q.prepare(S("SELECT C.MCA_MCT_ID, O.MOC_MCA_ID, O.MOC_MOP_ID, O.MOC_MTP_ID, P.MPL_PARAMETRO FROM MA_PLANTILLA P "
              "JOIN MA_OPERADORES_X_CAMPO O ON O.MOC_ID = P.MPL_MOC_ID JOIN MA_CAMPOS C ON C.MCA_ID = O.MOC_MCA_ID "
              "WHERE P.MPL_MTI_ID = :MTI_ID ORDER BY P.MPL_ID"));
  q.bindValue(S(":MTI_ID"), tipo_);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  const QVariant mailing = cdsDatos->FieldByName(S("MAI_ID"))->Value();
  TProcedimientoClave clave{S("MA_MAI_LINEAS_AutoInc")};
  bool alguna = false;
  while (q.next()) {
    alguna = true;
    cdsLineas->Append();
    auto poner = [this](const char* campo, const QVariant& v) { cdsLineas->FieldByName(S(campo))->SetValue(v); };
    // Builds keys that do not collide between locations: the sequence is multiplied by
    // MaxUbicaciones and the location number added. If MaxUbicaciones were 100 and IdUbicacion 3,
    // sequence 57 would give 5703, and location 4 would get 5704. This holds while IdUbicacion
    // stays below MaxUbicaciones.
    poner("MLI_ID", clave.Ejecutar(cdsDatos->ConnectionName()) * MaxUbicaciones + IdUbicacion);
    poner("MLI_MAI_ID", mailing);
    poner("MLI_MCT_ID", q.value(0));
    poner("MLI_MCA_ID", q.value(1));
    poner("MLI_MOP_ID", q.value(2));
    poner("MLI_MTP_ID", q.value(3));
    // The template's parameter is resolved here for this campaign's month, year and shop name, so
    // the row stores the result and later changes to the template do not reach it.
    poner("MLI_PARAMETRO", ValorPlantilla(q.value(4).toString(), mes_, ano_, NombreOptica));
    cdsLineas->Post();
  }
  // Appending leaves the cursor on the last row; the grid should open on the first.
  if (alguna) cdsLineas->First();
}

// The letter is written with the card's next save.
void TfrmMailings::btnCartaClick() { TfrmMailings_Carta::CreateCarta(cdsDatos->FieldByName(S("MAI_CARTA")), false); }

// Brings the buttons and the figures into line with the row the card now shows.
void TfrmMailings::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  HabilitarCriterios();
  CalcularSeguimiento();
}

// A closed or empty dataset counts as not frozen. The criterion buttons and btnRehacer are always
// opposites: with MAI_IMPRESO at 1, the three go off and btnRehacer comes on.
void TfrmMailings::HabilitarCriterios() {
  const bool impreso = cdsDatos->Active() && !cdsDatos->IsEmpty() && cdsDatos->FieldByName(S("MAI_IMPRESO"))->AsInteger() == 1;
  for (QToolButton* b : {btnCriterio_Nuevo, btnCriterio_Editar, btnCriterio_Eliminar}) b->setEnabled(!impreso);
  btnRehacer->setEnabled(impreso);
}

void TfrmMailings::CalcularSeguimiento() {
  // Zeroed first, so that an empty card does not keep the figures of the previous row.
  NumClientes = NumRespuestas = NumVentas = NumDevoluciones = 0;
  if (cdsDatos->Active() && !cdsDatos->IsEmpty()) {
    QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
    q.prepare(S("SELECT COUNT(MCL_ID), SUM(MCL_RESPUESTA), SUM(MCL_VENTA), SUM(MCL_DEVUELTO) FROM CL_MAILINGS "
                "WHERE MCL_MAI_ID = :MAI_ID"));
    q.bindValue(S(":MAI_ID"), cdsDatos->FieldByName(S("MAI_ID"))->Value());
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
    // The sums are NULL when the mailing has no recipients, and toInt() turns that into 0. Three
    // recipients with MCL_RESPUESTA 1, 0 and 1 give 3 clients and 2 responses.
    if (q.next()) {
      NumClientes = q.value(0).toInt();
      NumRespuestas = q.value(1).toInt();
      NumVentas = q.value(2).toInt();
      NumDevoluciones = q.value(3).toInt();
    }
  }
  txtNumClientes->setText(QString::number(NumClientes));
  txtNumRespuestas->setText(QString::number(NumRespuestas));
  txtNumVentas->setText(QString::number(NumVentas));
  txtNumDevoluciones->setText(QString::number(NumDevoluciones));
  // The costs depend on the counts, so they must follow them.
  CalcularCostes();
}

// Uses the unit cost as it stands in the row, saved or not, with the counts left by the last
// CalcularSeguimiento. It runs no query, which makes it cheap enough to call on each change of
// value.
void TfrmMailings::CalcularCostes() {
  Money unitario;
  if (cdsDatos->Active() && !cdsDatos->IsEmpty()) unitario = VariantAMoneda(cdsDatos->FieldByName(S("MAI_COSTE_UNITARIO"))->Value());
  CosteTotalMailing = CosteTotal(unitario, NumClientes);
  CosteEfectivoMailing = CosteEfectivo(unitario, NumClientes, NumRespuestas);
  txtCosteTotal->setText(Euros(CosteTotalMailing));
  txtCosteEfectivo->setText(Euros(CosteEfectivoMailing));
}

bool TfrmMailings::EjecutarMailing() {
  // The selection receives just the connection and the key, so the campaign and its criteria have
  // to be in the database before it runs. A save that does not complete, or a card without key,
  // stops here.
  if (!Guardar(true) || Clave() == -1) return false;
  QStringList sentencia;
  try {
    TMensajeEspera espera(_("Calculando Seguimiento de Clientes"));
    EjecutarSeleccion(cdsDatos->ConnectionName(), Clave(), &sentencia);
  } catch (const std::exception& e) {
    MostrarAviso(_("No se ha podido ejecutar el Mailing !!!") + SaltosLinea(2) + QString::fromUtf8(e.what()));
    return false;
  }
  // The run froze the list in the database: the card takes it as read.
  cdsDatos->TomarValoresGuardados({{S("MAI_IMPRESO"), 1}, {S("MAI_PROMOCION_CREADA"), 0}});
  // The flag has just changed, so the buttons must follow it, and the counts must be read again
  // for the new list.
  HabilitarCriterios();
  CalcularSeguimiento();
  return true;
}

void TfrmMailings::MarcarImpreso() {
  if (!cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  // Edit() is called just when needed, so changes already pending in the card go out in the same
  // save.
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  cdsDatos->FieldByName(S("MAI_IMPRESO"))->SetValue(1);
  Guardar(false);
  HabilitarCriterios();
}

void TfrmMailings::btnClientesClick() {
  if (!cdsDatos->Active()) return;
  // A list not yet frozen is made first, and if that fails the client window does not open. A
  // frozen list is opened as it is, which keeps the follow-up recorded in it.
  if (cdsDatos->FieldByName(S("MAI_IMPRESO"))->AsInteger() == 0 && !EjecutarMailing()) return;
  // The client window may call back after this card has been closed; the guarded pointer then
  // reads null and the recount is skipped.
  QPointer<TfrmMailings> yo(this);
  TfrmMailings_Clientes::CreateMailing(this, Clave(), [yo] { if (yo) yo->CalcularSeguimiento(); });
}

void TfrmMailings::btnRehacerClick() {
  if (Confirmar(_("¿Desea cambiar este Mailing?") + QLatin1Char('\r') +
                _("Perderá el Seguimiento de Clientes realizado hasta ahora"))) {
    if (!cdsDatos->Editing()) cdsDatos->Edit();
    // Resetting the flag is what unlocks the criteria. The recipients are not touched in this
    // method: the next btnClientesClick finds 0 and runs the selection again.
    cdsDatos->FieldByName(S("MAI_IMPRESO"))->SetValue(0);
    Guardar(false);
  }
  HabilitarCriterios();
}

void TfrmMailings::btnCriterio_NuevoClick() {
  // The handler can be called without a click, so it checks the button's state itself, which
  // reflects the frozen list.
  if (!btnCriterio_Nuevo->isEnabled()) return;
  TfrmFichaDetalle::CreateNueva<TfrmMailings_Criterio>(this, cdsLineas, cdsDatos);
}

void TfrmMailings::btnCriterio_EditarClick() {
  // Activating the grid also leads here, so there may be no row to edit; a row whose key reads 0
  // is ignored too.
  if (cdsLineas->IsEmpty() || cdsLineas->FieldByName(S("MLI_ID"))->AsLargeInt() == 0) return;
  TfrmFichaDetalle::CreateEditar<TfrmMailings_Criterio>(this, cdsLineas, cdsDatos);
}

void TfrmMailings::btnCriterio_EliminarClick() {
  if (!btnCriterio_Eliminar->isEnabled() || cdsLineas->IsEmpty() || cdsLineas->FieldByName(S("MLI_ID"))->AsLargeInt() == 0)
    return;
  if (!Confirmar(_("¿ Desea eliminar este Criterio ?"))) return;
  // The campaign is put in edit mode before the row goes, so that the deletion belongs to a
  // pending change of the card and is written with its next save.
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  cdsLineas->Delete();
}
