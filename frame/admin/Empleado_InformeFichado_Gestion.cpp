/*
 * Shows the clock-in records in a list without adding, editing or deleting. The constructor
 * prepares the query and the choices, but while creando_ is set Filtrar only fills the parameters,
 * so the changes made during setup read nothing. FormCreate clears the flag after the base class
 * has finished and opens the list once; from then on each change of shop, employee, month or year
 * closes and reopens it.
 */
#include "frame/admin/Empleado_InformeFichado_Gestion.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSqlQuery>
#include <QToolButton>

#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

// Both ends are included in the period: 2024 with month 0 runs from 1 January to 31 December. With
// neither chosen it ends today.
TPeriodoFichado PeriodoFichado(int ano, int mes, const QDate& hoy) {
  if (ano == 0 && mes == 0) return {FechaNula(), hoy, false};
  if (ano == 0) return {FechaNula(), FechaNula(), true};
  if (mes == 0) return {QDate(ano, 1, 1), QDate(ano, 12, 31), false};
  const QDate primero(ano, mes, 1);
  // The last day is found by stepping back from the next month, which handles month lengths and
  // leap years: February 2024 goes to 1 March and back to the 29th.
  return {primero, primero.addMonths(1).addDays(-1), false};
}

// A first record in 2021 seen from 2024 gives 2024, 2023, 2022, 2021. The minimum keeps this year
// in the list even if the first record is dated later.
QList<int> AnosFichado(const QDateTime& primero, const QDate& hoy) {
  int desde = hoy.year();
  if (primero.isValid() && primero > QDateTime(QDate(2000, 1, 1), QTime(0, 0))) desde = qMin(desde, primero.date().year());
  QList<int> anos;
  for (int a = hoy.year(); a >= desde; --a) anos << a;
  return anos;
}

TfrmInformeFichado::TfrmInformeFichado(QWidget* owner) : TfrmGestion(owner) {
  setWindowTitle(_("Informe de Fichado de Empleados"));
  // A null shop or employee switches its condition off; the cast gives the parameter a type in the
  // null test. HASTA is exclusive.
  cdsDatos->SetCommandText(QStringLiteral(
      "select EPF_ID, EPF_FECHA_HORA, EPF_EPL_NOMBRE_COMPLETO, EPF_TIPO, EPF_UBICACION_REAL from AX_EMPLEADOS_FICHAR "
      "where (cast(:EMPRESA as bigint) is null or EPF_EMP_ID = :EMPRESA) "
      "and (cast(:EMPLEADO as bigint) is null or EPF_EPL_ID = :EMPLEADO) "
      "and EPF_FECHA_HORA >= :DESDE and EPF_FECHA_HORA < :HASTA order by EPF_FECHA_HORA desc"));

  auto* barra = static_cast<QHBoxLayout*>(ToolBar1->layout());
  cmbEmpleado = new QComboBox(ToolBar1);
  cmbEmpleado->setObjectName(QStringLiteral("cmbEmpleado"));
  cmbMes = new QComboBox(ToolBar1);
  cmbMes->setObjectName(QStringLiteral("cmbMes"));
  cmbAno = new QComboBox(ToolBar1);
  cmbAno->setObjectName(QStringLiteral("cmbAno"));
  barra->addWidget(new QLabel(_("Empleado"), ToolBar1));
  barra->addWidget(cmbEmpleado);
  barra->addWidget(new QLabel(_("Mes"), ToolBar1));
  barra->addWidget(cmbMes);
  barra->addWidget(new QLabel(_("Año"), ToolBar1));
  barra->addWidget(cmbAno);

  cmbEmpleado->addItem(_("(Todos)"), QVariant());
  QSqlQuery q(dmData ? dmData->Cn() : QSqlDatabase());
  if (q.exec(QStringLiteral("select ID, EPL_NOMBRE_COMPLETO from AX_EMPLEADOS where coalesce(EPL_OCULTO, 0) = 0 "
                            "order by EPL_NOMBRE_COMPLETO")))
    while (q.next()) cmbEmpleado->addItem(q.value(1).toString(), q.value(0).toLongLong());
  cmbMes->addItem(_("(Todos)"), 0);
  for (int m = 1; m <= 12; ++m) cmbMes->addItem(QLocale().standaloneMonthName(m), m);
  const QDate hoy = QDate::currentDate();
  // Stays invalid when there are no records, and AnosFichado then offers only this year.
  QDateTime primero;
  if (q.exec(QStringLiteral("select min(EPF_FECHA_HORA) from AX_EMPLEADOS_FICHAR")) && q.next()) primero = q.value(0).toDateTime();
  cmbAno->addItem(_("(Todos)"), 0);
  // Each item carries its year: the filter reads it, never the item's position.
  for (int a : AnosFichado(primero, hoy)) cmbAno->addItem(QString::number(a), a);
  cmbAno->setCurrentIndex(cmbAno->findData(hoy.year()));
  cmbMes->setCurrentIndex(hoy.month());
  // Only sets the parameters, as creando_ is still true. The signals are connected afterwards, so
  // the initial selections do not trigger it.
  Filtrar();
  for (QComboBox* c : {cmbEmpleado, cmbMes, cmbAno})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { EjecutarProtegido([this] { Filtrar(); }); });
}

void TfrmInformeFichado::FormCreate() {
  TfrmGestion::FormCreate();
  btnAlta->hide();
  btnEditar->hide();
  btnEliminar->hide();
  // Read once with the shop the base chose while it was being set up.
  creando_ = false;
  Filtrar();
}

// The fields are reached through the open dataset, so Filtrar calls this after each Open.
void TfrmInformeFichado::Etiquetas() {
  if (!cdsDatos->Active()) return;
  cdsDatos->FieldByName(QStringLiteral("EPF_ID"))->SetVisible(false);
  gridResultats->MostrarColumna(QStringLiteral("EPF_ID"), false);
  cdsDatos->FieldByName(QStringLiteral("EPF_FECHA_HORA"))->SetDisplayLabel(_("Fecha - Hora"));
  cdsDatos->FieldByName(QStringLiteral("EPF_EPL_NOMBRE_COMPLETO"))->SetDisplayLabel(_("Empleado"));
  cdsDatos->FieldByName(QStringLiteral("EPF_TIPO"))->SetDisplayLabel(_("Entrada/Salida"));
  cdsDatos->FieldByName(QStringLiteral("EPF_UBICACION_REAL"))->SetDisplayLabel(_("Ubicación Real"));
}

void TfrmInformeFichado::cmbOpticaChange() { Filtrar(); }

// For March 2024, DESDE is 1 March 00:00 and HASTA 1 April 00:00. A month without a year sets both
// to the same instant, which no record can satisfy.
void TfrmInformeFichado::Filtrar() {
  const TPeriodoFichado p = PeriodoFichado(cmbAno->currentData().toInt(), cmbMes->currentData().toInt(), QDate::currentDate());
  if (p.avisar && !creando_) MostrarAviso(_("Primero debe especificar el año"));
  cdsDatos->ParamByName(QStringLiteral("EMPRESA")).SetValue(cmbOptica ? cmbOptica->currentData() : QVariant());
  cdsDatos->ParamByName(QStringLiteral("EMPLEADO")).SetValue(cmbEmpleado->currentData());
  cdsDatos->ParamByName(QStringLiteral("DESDE")).SetValue(QDateTime(p.desde, QTime(0, 0)));
  // The whole last day: up to the start of the next.
  cdsDatos->ParamByName(QStringLiteral("HASTA")).SetValue(QDateTime(p.avisar ? p.hasta : p.hasta.addDays(1), QTime(0, 0)));
  if (creando_) return;
  if (cdsDatos->Active()) cdsDatos->Close();
  cdsDatos->Open();
  Etiquetas();
  AplicarFiltros();
}
