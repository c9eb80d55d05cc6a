/*
 * Builds the agenda window around one selected day: the arrows and the calendar change that day,
 * and CalendarioCambiado then brings the page, the marks, the appointment list and the labels into
 * line with it. Separate datasets serve the day's appointments, the tasks and the month's report,
 * bound to the employee and shop that were current at construction. Cards opened from the lists
 * call back after saving, and the callback refreshes what they may have changed. FormCreate has to
 * follow the constructor, because it opens the tasks and makes the first load of the appointments.
 */
#include "customers/Agenda.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "customers/Agenda_Cita.h"
#include "customers/Agenda_Reglas.h"
#include "customers/Agenda_Tarea.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Informe_Ganchos.h"
#include "report/ClientDataSetSource.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {

QString S(const char* c) { return QString::fromLatin1(c); }

constexpr const char* kAccionAgenda = "actUtiles_Agenda";
constexpr const char* kPlantilla = "Agenda.frf";

QToolButton* Boton(QWidget* padre, const char* nombre, const QString& texto) {
  auto* b = new QToolButton(padre);
  b->setObjectName(S(nombre));
  b->setText(texto);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

// The columns a list shows, in order, with their captions; the rest stay hidden.
void Columnas(TClientDataSet* ds, std::initializer_list<std::pair<const char*, QString>> mostradas) {
  // Everything is hidden first, so a column added to the query stays out of the list until it is
  // named here. Both callers run this after opening the dataset.
  for (int i = 0; i < ds->FieldCount(); ++i) ds->Fields(i)->SetVisible(false);
  for (const auto& [campo, etiqueta] : mostradas) {
    TField* f = ds->FieldByName(S(campo));
    f->SetVisible(true);
    f->SetDisplayLabel(etiqueta);
  }
}

}  // namespace

TfrmAgenda* TfrmAgenda::CreateAgendaUsuario() { return TfrmFicha::Create<TfrmAgenda>(nullptr); }

// Employee and shop are copied from the session globals, so a window left open keeps filtering for
// the employee who opened it even if those globals change.
TfrmAgenda::TfrmAgenda(QWidget* owner) : TfrmFicha(owner), empleado_(IdEmpleado), optica_(IdOptica) {
  setWindowTitle(_("Agenda - ") + NombreEmpleado);
  setObjectName(S("frmAgenda"));
  // A window of lists: it prints the month and opens the designer on its template.
  btnImprimir->show();
  btnDisenador->show();

  // The range is half open: HASTA itself is excluded. The customer's name follows the subject in
  // brackets; the COALESCE calls are needed because joining a null in SQL would make the whole
  // text null. The order uses only the time part of the hour column, whatever date it carries, and
  // the ID settles equal hours.
  cdsCitas = NuevoDataSetFicha("cdsCitas",
                               S("SELECT A.ID, A.AGC_HORA_COMIENZO AS HORA, "
                                 "COALESCE(A.AGC_ASUNTO, '') || CASE WHEN A.AGC_CLI_ID IS NULL THEN '' "
                                 "ELSE ' (' || COALESCE(C.CLI_NOMBRE_COMPLETO, '') || ')' END AS ASUNTO, "
                                 "A.AGC_CLI_ID, A.AGC_EPL_ID, A.AGC_PRIVADO "
                                 "FROM AX_AGENDA_CITAS A LEFT JOIN CL_CLIENTES C ON C.ID = A.AGC_CLI_ID "
                                 "WHERE A.AGC_COMIENZO >= :DESDE AND A.AGC_COMIENZO < :HASTA AND ") +
                                   CondicionVisibleAgenda(TTablaAgenda::Citas, S("A")) +
                                   S(" ORDER BY CAST(A.AGC_HORA_COMIENZO AS TIME), A.ID"));
  // The query joins the customers, so the table and key that deletions apply to are named
  // explicitly.
  cdsCitas->SetUpdateTableName(S("AX_AGENDA_CITAS"));
  cdsCitas->SetKeyFields(S("ID"));
  cdsTareas = NuevoDataSetFicha("cdsTareas",
                                S("SELECT T.ID, T.AGT_VENCIMIENTO, T.AGT_ASUNTO, T.AGT_INICIO, T.AGT_EPL_ID, T.AGT_PRIVADO "
                                  "FROM AX_AGENDA_TAREAS T WHERE ") +
                                    CondicionVisibleAgenda(TTablaAgenda::Tareas, S("T")) +
                                    S(" ORDER BY T.AGT_INICIO DESC, T.ID DESC"));
  cdsTareas->SetUpdateTableName(S("AX_AGENDA_TAREAS"));
  cdsTareas->SetKeyFields(S("ID"));
  // The report has its own visibility condition, with the VIS_TODOS parameter that PrepararInforme
  // sets. The outer joins keep appointments that have no customer or no matching employee.
  cdsInforme = NuevoDataSetFicha(
      "cdsInforme",
      S("SELECT E.EPL_NOMBRE_COMPLETO, C.CLI_NOMBRE_COMPLETO, A.AGC_COMIENZO, A.AGC_HORA_COMIENZO, A.AGC_HORA_FIN, "
        "A.AGC_ASUNTO, A.AGC_UBICACION, A.AGC_CONTACTOS, A.AGC_CITA "
        "FROM AX_AGENDA_CITAS A LEFT JOIN AX_EMPLEADOS E ON E.ID = A.AGC_EPL_ID "
        "LEFT JOIN CL_CLIENTES C ON C.ID = A.AGC_CLI_ID "
        "WHERE A.AGC_COMIENZO >= :DESDE AND A.AGC_COMIENZO < :HASTA AND ") +
          CondicionImpresionAgenda(S("A")) +
          S(" ORDER BY CAST(A.AGC_COMIENZO AS DATE), CAST(A.AGC_HORA_COMIENZO AS TIME), A.ID"));
  // The visibility values are bound once here; later openings set the date range again and, for
  // the report, VIS_TODOS.
  for (TClientDataSet* ds : {cdsCitas, cdsTareas, cdsInforme}) FijarVisibilidadAgenda(ds, empleado_, optica_);

  auto* principal = new QHBoxLayout(Cuerpo());
  auto* izquierda = new QVBoxLayout();
  auto* navegacion = new QHBoxLayout();
  btnAnoAnterior = Boton(Cuerpo(), "btnAnoAnterior", S("<<"));
  btnAnoAnterior->setToolTip(_("Año anterior"));
  btnMesAnterior = Boton(Cuerpo(), "btnMesAnterior", S("<"));
  btnMesAnterior->setToolTip(_("Mes anterior"));
  btnMesSiguiente = Boton(Cuerpo(), "btnMesSiguiente", S(">"));
  btnMesSiguiente->setToolTip(_("Mes siguiente"));
  btnAnoSiguiente = Boton(Cuerpo(), "btnAnoSiguiente", S(">>"));
  btnAnoSiguiente->setToolTip(_("Año siguiente"));
  lblMes = new QLabel(Cuerpo());
  lblMes->setObjectName(S("lblMes"));
  lblMes->setAlignment(Qt::AlignCenter);
  lblMes->setStyleSheet(S("font-weight: bold;"));
  lblMes->setCursor(Qt::PointingHandCursor);
  lblMes->setToolTip(_("Volver a hoy"));
  // A label has no click signal, so eventFilter turns a mouse release on it into IrAHoy.
  lblMes->installEventFilter(this);
  navegacion->addWidget(btnAnoAnterior);
  navegacion->addWidget(btnMesAnterior);
  navegacion->addWidget(lblMes, 1);
  navegacion->addWidget(btnMesSiguiente);
  navegacion->addWidget(btnAnoSiguiente);
  calAgenda = new TWzCalendari(Cuerpo());
  calAgenda->setObjectName(S("calAgenda"));
  // The calendar's own bar is hidden because the four arrows and lblMes take its place.
  calAgenda->setNavigationBarVisible(false);
  calAgenda->setFirstDayOfWeek(Qt::Monday);
  lblFecha = new QLabel(Cuerpo());
  lblFecha->setObjectName(S("lblFecha"));
  lblFecha->setAlignment(Qt::AlignCenter);
  izquierda->addLayout(navegacion);
  izquierda->addWidget(calAgenda);
  izquierda->addWidget(lblFecha);
  izquierda->addStretch(1);
  principal->addLayout(izquierda);

  // Builds one titled list and hands its grid and buttons back through the reference parameters.
  // It must run before the connections below, which use those members.
  auto lista = [this](const QString& titulo, const char* nombreGrid, TGridDatos*& grid, QToolButton*& nueva,
                      QToolButton*& editar, QToolButton*& eliminar, const char* nNueva, const char* nEditar,
                      const char* nEliminar) {
    auto* caja = new QGroupBox(titulo, Cuerpo());
    auto* v = new QVBoxLayout(caja);
    auto* botones = new QHBoxLayout();
    nueva = Boton(caja, nNueva, _("Nueva Ficha"));
    editar = Boton(caja, nEditar, _("Editar Ficha"));
    eliminar = Boton(caja, nEliminar, _("Eliminar Ficha"));
    for (QToolButton* b : {nueva, editar, eliminar}) botones->addWidget(b);
    botones->addStretch(1);
    grid = new TGridDatos(caja);
    grid->setObjectName(S(nombreGrid));
    v->addLayout(botones);
    v->addWidget(grid, 1);
    return caja;
  };
  auto* derecha = new QVBoxLayout();
  // The stretch factors 3 and 2 give the appointments three fifths of the spare height and the
  // tasks two fifths.
  derecha->addWidget(lista(_("Citas"), "gridCitas", gridCitas, btnCitaNueva, btnCitaEditar, btnCitaEliminar,
                           "btnCitaNueva", "btnCitaEditar", "btnCitaEliminar"),
                     3);
  derecha->addWidget(lista(_("Tareas"), "gridTareas", gridTareas, btnTareaNueva, btnTareaEditar, btnTareaEliminar,
                           "btnTareaNueva", "btnTareaEditar", "btnTareaEliminar"),
                     2);
  principal->addLayout(derecha, 1);

  // Turns a method without arguments into a slot that runs under EjecutarProtegido. The methods
  // can throw: MarcarDias does when its query fails.
  auto protegido = [this](void (TfrmAgenda::*accion)()) {
    return [this, accion] { EjecutarProtegido([this, accion] { (this->*accion)(); }); };
  };
  connect(btnAnoAnterior, &QToolButton::clicked, this,
          [this] { calAgenda->setSelectedDate(calAgenda->selectedDate().addYears(-1)); });
  // The arrows move the selected day, not just the page, so selectionChanged does the rest. Qt
  // shortens the day when the target month lacks it: one month back from 31 March 2026 is 28
  // February.
  connect(btnMesAnterior, &QToolButton::clicked, this,
          [this] { calAgenda->setSelectedDate(calAgenda->selectedDate().addMonths(-1)); });
  connect(btnMesSiguiente, &QToolButton::clicked, this,
          [this] { calAgenda->setSelectedDate(calAgenda->selectedDate().addMonths(1)); });
  connect(btnAnoSiguiente, &QToolButton::clicked, this,
          [this] { calAgenda->setSelectedDate(calAgenda->selectedDate().addYears(1)); });
  connect(calAgenda, &QCalendarWidget::selectionChanged, this, protegido(&TfrmAgenda::CalendarioCambiado));
  // A page can change without a new selected day, and then only the marks have to follow. When
  // CalendarioCambiado turns the page itself, this slot may mark first; the call made there then
  // finds the month already done.
  connect(calAgenda, &QCalendarWidget::currentPageChanged, this,
          [this] { EjecutarProtegido([this] { MarcarDias(false); }); });
  connect(btnCitaNueva, &QToolButton::clicked, this, protegido(&TfrmAgenda::CitaNueva));
  connect(btnCitaEditar, &QToolButton::clicked, this, protegido(&TfrmAgenda::CitaEditar));
  connect(gridCitas, &TGridDatos::Activada, this, protegido(&TfrmAgenda::CitaEditar));
  connect(btnCitaEliminar, &QToolButton::clicked, this, protegido(&TfrmAgenda::CitaEliminar));
  connect(btnTareaNueva, &QToolButton::clicked, this, protegido(&TfrmAgenda::TareaNueva));
  connect(btnTareaEditar, &QToolButton::clicked, this, protegido(&TfrmAgenda::TareaEditar));
  connect(gridTareas, &TGridDatos::Activada, this, protegido(&TfrmAgenda::TareaEditar));
  connect(btnTareaEliminar, &QToolButton::clicked, this, protegido(&TfrmAgenda::TareaEliminar));
}

void TfrmAgenda::FormCreate() {
  TfrmFicha::FormCreate();
  // The buttons are only hidden here; CitaNueva, TareaNueva and EliminarSeleccionada check the
  // same rights again, since they can be called without a button.
  btnCitaNueva->setVisible(Derechos.Alta);
  btnTareaNueva->setVisible(Derechos.Alta);
  btnCitaEliminar->setVisible(Derechos.Eliminar);
  btnTareaEliminar->setVisible(Derechos.Eliminar);

  // The tasks do not depend on the selected day, so they are opened once and later only refreshed.
  cdsTareas->Open();
  Columnas(cdsTareas, {{"AGT_VENCIMIENTO", _("Vencimiento")}, {"AGT_ASUNTO", _("Asunto")}});
  cdsTareas->FieldByName(S("AGT_VENCIMIENTO"))->SetDisplayFormat(S("dd/MM/yyyy"));
  // The list is sorted by due date, which takes the place of the query's order by start.
  cdsTareas->SetIndexFieldNames(S("AGT_VENCIMIENTO"));
  gridTareas->SetDataSet(cdsTareas);
  // Comes last because it makes the first load of the appointments and attaches their grid.
  IrAHoy();
}

bool TfrmAgenda::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == lblMes && evento->type() == QEvent::MouseButtonRelease) {
    EjecutarProtegido([this] { IrAHoy(); });
    return true;
  }
  return TfrmFicha::eventFilter(objeto, evento);
}

void TfrmAgenda::IrAHoy() {
  const QDate hoy = HoyAgenda()();
  // With the signals blocked, setting the day and the page does not start CalendarioCambiado; it
  // is called once by hand below. That call is also needed when today is already selected, as Qt
  // then reports no change and the lists would stay unread.
  const QSignalBlocker sin(calAgenda);
  calAgenda->setSelectedDate(hoy);
  calAgenda->setCurrentPage(hoy.year(), hoy.month());
  CalendarioCambiado();
}

QString TfrmAgenda::TextoMes() const {
  return NombreMes(calAgenda->monthShown()) + _(" de ") + QString::number(calAgenda->yearShown());
}

void TfrmAgenda::MarcarDias(bool forzar) {
  const int ano = calAgenda->yearShown(), mes = calAgenda->monthShown();
  // The remembered month starts as 0/0, which matches no real month, so the first call always
  // queries.
  if (!forzar && ano == anoMarcado_ && mes == mesMarcado_) return;
  QSqlQuery q(QSqlDatabase::database(cdsCitas->ConnectionName(), false));
  // The condition is the one the day list uses, so a day is not marked on account of an
  // appointment the employee cannot see there.
  q.prepare(S("SELECT DISTINCT CAST(A.AGC_COMIENZO AS DATE) FROM AX_AGENDA_CITAS A "
              "WHERE A.AGC_COMIENZO >= :DESDE AND A.AGC_COMIENZO < :HASTA AND ") +
            CondicionVisibleAgenda(TTablaAgenda::Citas, S("A")));
  const TRangoDias r = RangoMes(ano, mes);
  q.bindValue(S(":DESDE"), r.desde);
  q.bindValue(S(":HASTA"), r.hasta);
  FijarVisibilidadAgenda(q, empleado_, optica_);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // The old marks are cleared only once the query has succeeded. A failure above leaves them, and
  // the remembered month, as they were, so the next call for the new month tries again.
  calAgenda->Inicialitzar();
  while (q.next()) calAgenda->AfegirData(q.value(0).toDate());
  anoMarcado_ = ano;
  mesMarcado_ = mes;
  // Inicialitzar asked for a repaint; the days added since are painted with it.
  if (auto* vista = calAgenda->findChild<QAbstractItemView*>()) vista->viewport()->update();
}

void TfrmAgenda::CalendarioCambiado() {
  const QDate dia = calAgenda->selectedDate();
  // The page must be right before the next steps, because MarcarDias and TextoMes read the month
  // shown and not the selected day.
  if (calAgenda->yearShown() != dia.year() || calAgenda->monthShown() != dia.month())
    calAgenda->setCurrentPage(dia.year(), dia.month());
  MarcarDias(false);
  LeerCitas();
  lblMes->setText(TextoMes());
  lblFecha->setText(QLocale().toString(dia, QLocale::LongFormat));
}

void TfrmAgenda::LeerCitas() {
  const TRangoDias r = RangoDia(calAgenda->selectedDate());
  // The grid is attached only at the first opening. Later days close the dataset, bind the new
  // range and open it again, and the columns and the hour format are set after every opening.
  const bool primera = !cdsCitas->Active();
  if (!primera) cdsCitas->Close();
  cdsCitas->ParamByName(S("DESDE")).SetValue(r.desde);
  cdsCitas->ParamByName(S("HASTA")).SetValue(r.hasta);
  cdsCitas->Open();
  Columnas(cdsCitas, {{"HORA", _("Hora")}, {"ASUNTO", _("Asunto")}});
  cdsCitas->FieldByName(S("HORA"))->SetDisplayFormat(S("HH:mm"));
  if (primera) gridCitas->SetDataSet(cdsCitas);
}

void TfrmAgenda::RefrescarCitas() {
  // Forced, because saving a card can add or move an appointment within the month already marked,
  // which the unforced call would skip.
  MarcarDias(true);
  LeerCitas();
}

void TfrmAgenda::RefrescarTareas() { cdsTareas->Refresh(); }

QVariant TfrmAgenda::ClaveSeleccionada(TGridDatos* grid, TClientDataSet* ds) const {
  const int fila = grid->FilaActual();
  // A null value means there is nothing to act on: no current row, a closed dataset or an empty
  // one. The grid's row number is used as the position in the dataset, so the two must share the
  // same order.
  if (fila < 0 || !ds->Active() || ds->IsEmpty()) return {};
  return ds->ValueAt(fila, ds->FieldByName(S("ID"))->Index());
}

void TfrmAgenda::CitaNueva() {
  if (!Derechos.Alta) return;
  // The selected day goes along, so the new appointment starts on the day being looked at.
  TfrmAgenda_Cita::CreateNuevaConFecha(this, cdsCitas, [this] { RefrescarCitas(); }, calAgenda->selectedDate());
}

void TfrmAgenda::CitaEditar() {
  const QVariant id = ClaveSeleccionada(gridCitas, cdsCitas);
  if (id.isNull()) return;
  TfrmFicha::CreateConIdAlGuardar<TfrmAgenda_Cita>(this, id.toLongLong(), [this] { RefrescarCitas(); }, cdsCitas);
}

void TfrmAgenda::CitaEliminar() {
  // The deleted row has already left the list, so only the marks are read again: the day may have
  // lost its last appointment.
  if (EliminarSeleccionada(gridCitas, cdsCitas, _("¿ Desea eliminar esta Cita ?"))) MarcarDias(true);
}

void TfrmAgenda::TareaNueva() {
  if (!Derechos.Alta) return;
  TfrmFicha::CreateNuevaAlGuardar<TfrmAgenda_Tarea>(this, [this] { RefrescarTareas(); }, cdsTareas);
}

void TfrmAgenda::TareaEditar() {
  const QVariant id = ClaveSeleccionada(gridTareas, cdsTareas);
  if (id.isNull()) return;
  TfrmFicha::CreateConIdAlGuardar<TfrmAgenda_Tarea>(this, id.toLongLong(), [this] { RefrescarTareas(); }, cdsTareas);
}

void TfrmAgenda::TareaEliminar() { EliminarSeleccionada(gridTareas, cdsTareas, _("¿ Desea eliminar esta Tarea ?")); }

bool TfrmAgenda::EliminarSeleccionada(TGridDatos* grid, TClientDataSet* ds, const QString& pregunta) {
  if (!Derechos.Eliminar) return false;
  const QVariant id = ClaveSeleccionada(grid, ds);
  if (id.isNull() || !Confirmar(pregunta)) return false;
  // Delete acts on the current record, so the dataset is first moved to the key read from the
  // grid. A key that is no longer found counts as nothing deleted.
  if (!ds->Locate(S("ID"), id)) return false;
  ds->Delete();
  bool ok = false;
  QString motivo;
  try {
    // Delete removed the row only from the local copy; this sends the change to the database and
    // accepts no errors. A failure can show up as a nonzero count or as an exception, and only the
    // exception brings a reason for the message.
    ok = ds->ApplyUpdates(0) == 0;
  } catch (const EReconcileError& e) {
    motivo = e.Message();
  }
  if (!ok) {
    // The row stays as the database has it.
    ds->CancelUpdates();
    MostrarError(SaltosLinea({_("No se ha podido eliminar la Ficha."), motivo}));
    return false;
  }
  return true;
}

void TfrmAgenda::PrepararInforme() {
  // The range is the month on show, which is also the one TextoMes puts in the report's heading
  // variable.
  const TRangoDias r = RangoMes(calAgenda->yearShown(), calAgenda->monthShown());
  if (cdsInforme->Active()) cdsInforme->Close();
  cdsInforme->ParamByName(S("DESDE")).SetValue(r.desde);
  cdsInforme->ParamByName(S("HASTA")).SetValue(r.hasta);
  // An administrator prints the shop's private appointments too.
  cdsInforme->ParamByName(S("VIS_TODOS")).SetValue(NivelSeguridad == 5 ? 1 : 0);
  cdsInforme->Open();
}

void TfrmAgenda::btnImprimirClick() {
  // isHidden is true only for a button hidden explicitly, while isVisible would also be false when
  // its window is not on screen.
  if (btnImprimir->isHidden() || !btnImprimir->isEnabled()) return;
  EjecutarProtegido([this] {
    TRelojEspera reloj;
    PrepararInforme();
    TfrxClientDataSetSource fuente(S("fdsAgenda"), cdsInforme);
    TfrxReport informe;
    // The translation is set on this report only when no general hook for printing is installed.
    if (!GanchosInforme().antesDeImprimir) informe.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
    informe.RegistrarDatos(&fuente);
    informe.CargarPlantilla(CarpetaInformes() + QLatin1Char('/') + S(kPlantilla));
    informe.SetVariable(S("Periodo"), TextoMes());
    informe.SetVariable(S("Empleado"), NombreEmpleado);
    // Preparing reads the rows through the source, so the dataset stays open until it has
    // finished. The finished pages are then moved into the preview.
    TfrxPreparedReport paginas = informe.Preparar();
    cdsInforme->Close();
    TfrxPreview::Mostrar(std::move(paginas), windowTitle(), this);
  });
}

void TfrmAgenda::btnDisenadorClick() {
  if (btnDisenador->isHidden() || !btnDisenador->isEnabled()) return;
  EjecutarProtegido([this] { MostrarDisenador(CarpetaInformes() + QLatin1Char('/') + S(kPlantilla)); });
}

void AbrirAgendaSiHayCitas() {
  // Does nothing without a data module, without appointments today for the employee, or without
  // the right to consult. The count comes first, so the right is looked up only when there is
  // something to show.
  if (!dmData) return;
  const QDate hoy = HoyAgenda()();
  if (ContarCitasEmpleado(QString::fromLatin1(TdmData::NombreConexion), IdEmpleado, hoy) <= 0) return;
  if (!TieneDerechoConsultar(S(kAccionAgenda), false)) return;
  ForzarDerechosAccion(S(kAccionAgenda));
  TfrmAgenda::CreateAgendaUsuario();
}
