/*
 * Builds the task card over one row of AX_AGENDA_TAREAS and ties its controls to the columns. The
 * constructor adds the agenda's visibility condition to the card's own SELECT, so a row the
 * employee may not see comes back as an empty dataset, which cdsDatosAfterOpen turns into an
 * EFicha error. A new row starts with the logged employee as its responsible one and not private.
 */
#include "customers/Agenda_Tarea.h"

#include <QGridLayout>
#include <QLabel>

#include "customers/Agenda_Reglas.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Traduccion.h"

namespace {
QString S(const char* c) { return QString::fromLatin1(c); }
}  // namespace

TfrmAgenda_Tarea::TfrmAgenda_Tarea(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Tarea - Sin Titulo"));
  setObjectName(S("frmAgenda_Tarea"));
  // The condition brings its own outer parentheses, so its OR cannot loosen the test on T.ID.
  cdsDatos->SetCommandText(S("SELECT T.* FROM AX_AGENDA_TAREAS T WHERE T.ID = :ID AND ") +
                           CondicionVisibleAgenda(TTablaAgenda::Tareas, S("T")));
  cdsDatos->SetUpdateTableName(S("AX_AGENDA_TAREAS"));
  cdsDatos->SetKeyFields(S("ID"));
  FijarVisibilidadAgenda(cdsDatos, IdEmpleado, IdOptica);
  spGeneraID.StoredProcName = S("AX_AGENDA_TAREAS_AutoInc");
  TablaHistorico = 2;

  auto* l = new QGridLayout(Cuerpo());
  auto etiqueta = [this](const QString& texto) { return new QLabel(texto, Cuerpo()); };
  txtAsunto = CrearControl<TWzEditAvancat>(Cuerpo(), "txtAsunto", dsDatos, S("AGT_ASUNTO"));
  dtpInicio = CrearControl<TWzDataAvancat>(Cuerpo(), "dtpInicio", dsDatos, S("AGT_INICIO"));
  dtpVencimiento = CrearControl<TWzDataAvancat>(Cuerpo(), "dtpVencimiento", dsDatos, S("AGT_VENCIMIENTO"));
  cmbResponsable = CrearControl<TWzLookupComboAvancat>(Cuerpo(), "cmbResponsable", dsDatos, S("AGT_EPL_ID"));
  // The combo stores the employee's ID in AGT_EPL_ID and shows the full name.
  if (dmData && dmData->cdsEmpleados) cmbResponsable->SetLista(dmData->cdsEmpleados, S("ID"), S("EPL_NOMBRE_COMPLETO"));
  chkPrivado = TWzCheckAvancat::Crear(Cuerpo(), "chkPrivado", _("Privado"), dsDatos, S("AGT_PRIVADO"));
  memTarea = CrearControl<TWzMemoAvancat>(Cuerpo(), "memTarea", dsDatos, S("AGT_TAREA"));

  // fila goes up only with the last widget of each row. It ends at 4, so the stretch below goes to
  // row 3, the notes, which take the spare height.
  int fila = 0;
  l->addWidget(etiqueta(_("Asunto")), fila, 0);
  l->addWidget(txtAsunto, fila++, 1, 1, 3);
  l->addWidget(etiqueta(_("Inicio")), fila, 0);
  l->addWidget(dtpInicio, fila, 1);
  l->addWidget(etiqueta(_("Vencimiento")), fila, 2);
  l->addWidget(dtpVencimiento, fila++, 3);
  l->addWidget(etiqueta(_("Responsable ")), fila, 0);
  l->addWidget(cmbResponsable, fila, 1, 1, 2);
  l->addWidget(chkPrivado, fila++, 3);
  l->addWidget(etiqueta(_("Notas")), fila, 0, Qt::AlignTop);
  l->addWidget(memTarea, fila++, 1, 1, 3);
  l->setRowStretch(fila - 1, 1);
  l->setColumnStretch(1, 1);
  l->setColumnStretch(3, 1);
}

void TfrmAgenda_Tarea::cdsDatosAfterOpen() {
  TfrmFicha::cdsDatosAfterOpen();
  const QVariant id = cdsDatos->ParamByName(S("ID")).Value();
  // A null or -1 key asks for no stored task, so an empty result is no error there.
  if (id.isNull() || id.toLongLong() == -1) return;
  // Another employee's private task reads as no row: the card does not open on it.
  if (cdsDatos->IsEmpty()) throw EFicha(_("La Tarea no existe o es privada de otro empleado."));
}

void TfrmAgenda_Tarea::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  // With this value the new row meets the first half of the visibility condition, so its creator
  // can open it again.
  cdsDatos->FieldByName(S("AGT_EPL_ID"))->SetValue(IdEmpleado);
  cdsDatos->FieldByName(S("AGT_PRIVADO"))->SetValue(0);
}
