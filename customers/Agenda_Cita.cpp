/*
 * Edits one appointment: the base form loads and saves the row, and this class adds the visibility
 * filter, the defaults of a new row and the checks before saving. The starting day travels from
 * the static creator to the constructor through a pending date, and waits in a field until the row
 * is inserted. The customer is not typed but chosen in another window, which answers later through
 * AsignarCliente. That choice is remembered too, so it reaches the row whether it comes before or
 * after the insert.
 */
#include "customers/Agenda_Cita.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

#include "customers/Agenda_Reglas.h"
#include "customers/Clientes.h"
#include "customers/Clientes_Gestion.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Gestion.h"

namespace {

QString S(const char* c) { return QString::fromLatin1(c); }

// The date kept by CreateNuevaConFecha for the card being built.
QDate& FechaPendiente() {
  // One value for the whole process, invalid except while CreateNuevaConFecha is building a card.
  static QDate d;
  return d;
}

// An edit that shows and takes a time of day ("HH:MM") in a timestamp column.
void ComoHora(TWzEditAvancat* e) {
  auto hora = [](const TField& f) { return f.Value().toDateTime().toString(S("HH:mm")); };
  e->SetFormato(hora, hora);
  // The way back from text to field: when HoraDeTexto finds no time in the text, the field becomes
  // null and does not keep its earlier hour.
  e->Enlace()->Volcar = [e](TField& f) {
    const QDateTime h = HoraDeTexto(e->text());
    if (h.isNull()) f.Clear();
    else f.SetValue(h);
  };
}

}  // namespace

TfrmAgenda_Cita* TfrmAgenda_Cita::CreateNuevaConFecha(QWidget* owner, TClientDataSet* navegacion, TAlGuardar alGuardar,
                                                      const QDate& fecha) {
  FechaPendiente() = fecha;
  // The creation template hands the constructor nothing but the owner, hence the pending date. The
  // guard clears it even if creation fails before the constructor takes it, so the next card
  // cannot inherit the day.
  const auto limpiar = qScopeGuard([] { FechaPendiente() = QDate(); });
  return CreateNuevaAlGuardar<TfrmAgenda_Cita>(owner, std::move(alGuardar), navegacion);
}

TfrmAgenda_Cita::TfrmAgenda_Cita(QWidget* owner) : TfrmFicha(owner), fecha_(FechaPendiente()) {
  // Cleared as soon as it is copied, so another card built during this creation does not pick it
  // up.
  FechaPendiente() = QDate();
  setWindowTitle(_("Cita - Sin Titulo"));
  setObjectName(S("frmAgenda_Cita"));
  cdsDatos->SetCommandText(S("SELECT A.*, C.CLI_NOMBRE_COMPLETO FROM AX_AGENDA_CITAS A "
                             "LEFT JOIN CL_CLIENTES C ON C.ID = A.AGC_CLI_ID WHERE A.ID = :ID AND ") +
                           CondicionVisibleAgenda(TTablaAgenda::Citas, S("A")));
  // The customer's name comes from the join, so changes are directed to the appointments table by
  // name.
  cdsDatos->SetUpdateTableName(S("AX_AGENDA_CITAS"));
  cdsDatos->SetKeyFields(S("ID"));
  FijarVisibilidadAgenda(cdsDatos, IdEmpleado, IdOptica);
  spGeneraID.StoredProcName = S("AX_AGENDA_CITAS_AutoInc");
  TablaHistorico = 1;

  auto* l = new QGridLayout(Cuerpo());
  auto etiqueta = [this](const QString& texto) { return new QLabel(texto, Cuerpo()); };
  txtAsunto = CrearControl<TWzEditAvancat>(Cuerpo(), "txtAsunto", dsDatos, S("AGC_ASUNTO"));
  dtpComienzo = CrearControl<TWzDataAvancat>(Cuerpo(), "dtpComienzo", dsDatos, S("AGC_COMIENZO"));
  txtDesde = CrearControl<TWzEditAvancat>(Cuerpo(), "txtDesde", dsDatos, S("AGC_HORA_COMIENZO"));
  txtHasta = CrearControl<TWzEditAvancat>(Cuerpo(), "txtHasta", dsDatos, S("AGC_HORA_FIN"));
  for (TWzEditAvancat* e : {txtDesde, txtHasta}) {
    ComoHora(e);
    e->setMaximumWidth(70);
  }
  txtUbicacion = CrearControl<TWzEditAvancat>(Cuerpo(), "txtUbicacion", dsDatos, S("AGC_UBICACION"));
  txtContactos = CrearControl<TWzEditAvancat>(Cuerpo(), "txtContactos", dsDatos, S("AGC_CONTACTOS"));
  cmbEmpleado = CrearControl<TWzLookupComboAvancat>(Cuerpo(), "cmbEmpleado", dsDatos, S("AGC_EPL_ID"));
  if (dmData && dmData->cdsEmpleados) cmbEmpleado->SetLista(dmData->cdsEmpleados, S("ID"), S("EPL_NOMBRE_COMPLETO"));
  chkPrivado = TWzCheckAvancat::Crear(Cuerpo(), "chkPrivado", _("Privado"), dsDatos, S("AGC_PRIVADO"));
  txtCodigoCliente = CrearControl<TWzEditAvancat>(Cuerpo(), "txtCodigoCliente", dsDatos, S("AGC_CLI_ID"));
  txtCliente = CrearControl<TWzEditAvancat>(Cuerpo(), "txtCliente", dsDatos, S("CLI_NOMBRE_COMPLETO"));
  // Chosen through the customer list, never typed.
  for (TWzEditAvancat* e : {txtCodigoCliente, txtCliente}) {
    // The data link calls this whenever it changes the edit's read-only state; ignoring its
    // argument keeps the edit locked even while the row is being edited.
    e->Enlace()->SoloLectura = [e](bool) { e->setReadOnly(true); };
    e->setReadOnly(true);
    e->installEventFilter(this);
  }
  txtCodigoCliente->setMaximumWidth(110);
  btnVerCliente = new QPushButton(_("Ver Cliente"), Cuerpo());
  btnVerCliente->setObjectName(S("btnVerCliente"));
  memCita = CrearControl<TWzMemoAvancat>(Cuerpo(), "memCita", dsDatos, S("AGC_CITA"));

  // The counter advances with the last widget of each row. It ends at 7, so fila - 1 is row 6, the
  // notes, which takes the spare height.
  int fila = 0;
  l->addWidget(etiqueta(_("Asunto")), fila, 0);
  l->addWidget(txtAsunto, fila++, 1, 1, 5);
  l->addWidget(etiqueta(_("Día")), fila, 0);
  l->addWidget(dtpComienzo, fila, 1);
  l->addWidget(etiqueta(_("Desde")), fila, 2);
  l->addWidget(txtDesde, fila, 3);
  l->addWidget(etiqueta(_("Hasta")), fila, 4);
  l->addWidget(txtHasta, fila++, 5);
  l->addWidget(etiqueta(_("Ubicación")), fila, 0);
  l->addWidget(txtUbicacion, fila++, 1, 1, 5);
  l->addWidget(etiqueta(_("Contactos")), fila, 0);
  l->addWidget(txtContactos, fila++, 1, 1, 5);
  l->addWidget(etiqueta(_("Empleado")), fila, 0);
  l->addWidget(cmbEmpleado, fila, 1, 1, 3);
  l->addWidget(chkPrivado, fila++, 4, 1, 2);
  l->addWidget(etiqueta(_("Cliente")), fila, 0);
  l->addWidget(txtCodigoCliente, fila, 1);
  l->addWidget(txtCliente, fila, 2, 1, 3);
  l->addWidget(btnVerCliente, fila++, 5);
  l->addWidget(etiqueta(_("Notas")), fila, 0, Qt::AlignTop);
  l->addWidget(memCita, fila++, 1, 1, 5);
  l->setRowStretch(fila - 1, 1);
  l->setColumnStretch(2, 1);

  connect(btnVerCliente, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnVerClienteClick(); }); });
}

void TfrmAgenda_Cita::cdsDatosAfterOpen() {
  TfrmFicha::cdsDatosAfterOpen();
  const QVariant id = cdsDatos->ParamByName(S("ID")).Value();
  // A null ID or -1 stands for a card without an existing row, where an empty result is normal.
  if (id.isNull() || id.toLongLong() == -1) return;
  // Another employee's private appointment reads as no row: the card does not open on it.
  if (cdsDatos->IsEmpty()) throw EFicha(_("La Cita no existe o es privada de otro empleado."));
  // A day given at creation wins; otherwise the opened appointment's day is kept, and a row
  // inserted later from this card starts on it.
  if (!fecha_.isValid()) fecha_ = cdsDatos->FieldByName(S("AGC_COMIENZO"))->Value().toDate();
}

void TfrmAgenda_Cita::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  cdsDatos->FieldByName(S("AGC_EPL_ID"))->SetValue(IdEmpleado);
  cdsDatos->FieldByName(S("AGC_PRIVADO"))->SetValue(0);
  if (fecha_.isValid()) cdsDatos->FieldByName(S("AGC_COMIENZO"))->SetValue(QDateTime(fecha_, QTime(0, 0)));
  // Zero means no customer was assigned. The name is set with the ID because the join does not run
  // for a row that is not yet saved.
  if (idCliente_ != 0) {
    cdsDatos->FieldByName(S("AGC_CLI_ID"))->SetValue(idCliente_);
    cdsDatos->FieldByName(S("CLI_NOMBRE_COMPLETO"))->SetValue(nombreCliente_);
  }
}

bool TfrmAgenda_Cita::Validar() {
  if (!TfrmFicha::Validar()) return false;
  // Outside editing and inserting there are no pending changes to check.
  if (cdsDatos->State() != TDataSetState::dsEdit && cdsDatos->State() != TDataSetState::dsInsert) return true;
  TField* dia = cdsDatos->FieldByName(S("AGC_COMIENZO"));
  // The null date counts as empty too, not only a null field.
  if (dia->IsNull() || dia->Value().toDate() == FechaNula()) {
    MostrarAviso(_("Indique el día de la Cita."));
    dtpComienzo->setFocus();
    return false;
  }
  if (cdsDatos->FieldByName(S("AGC_EPL_ID"))->IsNull()) {
    MostrarAviso(_("Indique el Empleado de la Cita."));
    cmbEmpleado->setFocus();
    return false;
  }
  // The day is kept without its time of day.
  const QDateTime d = dia->Value().toDateTime();
  // 10 March 17:45 becomes 10 March 00:00; a value already at midnight is not set again.
  if (d.time() != QTime(0, 0)) dia->SetValue(QDateTime(d.date(), QTime(0, 0)));
  return true;
}

void TfrmAgenda_Cita::AsignarCliente(qint64 id, const QString& nombre) {
  // Stored before anything else, so a call made while the dataset is closed is not lost:
  // cdsDatosAfterInsert applies it.
  idCliente_ = id;
  nombreCliente_ = nombre;
  if (!cdsDatos->Active()) return;
  TField* cliente = cdsDatos->FieldByName(S("AGC_CLI_ID"));
  // Choosing the same customer again leaves the row alone and does not put it into editing.
  if (!cliente->IsNull() && cliente->AsLargeInt() == id) return;
  // A row being browsed must enter editing before its fields can be set; with no row there is
  // nothing to edit.
  if (cdsDatos->State() == TDataSetState::dsBrowse) {
    if (cdsDatos->IsEmpty()) return;
    cdsDatos->Edit();
  }
  cliente->SetValue(id);
  cdsDatos->FieldByName(S("CLI_NOMBRE_COMPLETO"))->SetValue(nombre);
}

void TfrmAgenda_Cita::ElegirCliente() {
  // The answer can arrive after this card has been closed. QPointer is null by then, and the
  // choice is dropped.
  QPointer<TfrmAgenda_Cita> yo(this);
  TfrmGestion::CreateSeleccionTexto<TfrmClientes_Gestion>(this, [yo](qint64 id, const QString& nombre) {
    if (yo) EjecutarProtegido([&] { yo->AsignarCliente(id, nombre); });
  });
}

void TfrmAgenda_Cita::btnVerClienteClick() {
  // One button serves both cases: without a customer it starts the choice, with one it opens that
  // customer's card.
  TField* cliente = cdsDatos->Active() ? cdsDatos->FindField(S("AGC_CLI_ID")) : nullptr;
  if (!cliente || cliente->IsNull()) {
    ElegirCliente();
    return;
  }
  TfrmFicha::CreateConId<TfrmClientes>(this, cliente->AsLargeInt());
}

bool TfrmAgenda_Cita::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == txtCodigoCliente || objeto == txtCliente) {
    if (evento->type() == QEvent::MouseButtonDblClick) {
      EjecutarProtegido([this] { ElegirCliente(); });
      return true;
    }
    if (objeto == txtCodigoCliente && evento->type() == QEvent::KeyPress) {
      const int tecla = static_cast<QKeyEvent*>(evento)->key();
      const QString t = txtCodigoCliente->text();
      // Enter starts the choice only while the code is empty, and a single space counts as empty.
      // With a customer present the key goes on to the base form.
      if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && (t.isEmpty() || t == QLatin1String(" "))) {
        EjecutarProtegido([this] { ElegirCliente(); });
        return true;
      }
    }
  }
  return TfrmFicha::eventFilter(objeto, evento);
}
