#pragma once
// The employee's agenda: a month calendar with the days that have appointments marked, the
// appointments of the chosen day and the tasks. Every list shows the rows the logged employee
// may see: their own, and their shop's that are not private (Agenda_Reglas.h).
#include <QDate>

#include "frame/forms/Ficha.h"

class QLabel;
class QToolButton;
class TGridDatos;

class TfrmAgenda : public TfrmFicha {
  Q_OBJECT
 public:
  // The agenda of the logged employee; each call opens another window.
  static TfrmAgenda* CreateAgendaUsuario();

  // Marks the days of the shown month that have appointments, when the month is not the one
  // last marked or when `forzar`.
  void MarcarDias(bool forzar);
  // The calendar's day changed: marks, day list and labels follow.
  void CalendarioCambiado();
  // After an appointment was saved: marks again and reads the day list again.
  void RefrescarCitas();
  void RefrescarTareas();
  void IrAHoy();
  // The month shown as the month label writes it ("Marzo de 2026").
  QString TextoMes() const;

  void CitaNueva();
  void CitaEditar();
  void CitaEliminar();
  void TareaNueva();
  void TareaEditar();
  void TareaEliminar();

  void FormCreate() override;
  void btnImprimirClick() override;
  void btnDisenadorClick() override;

  TWzCalendari* calAgenda;
  QToolButton *btnAnoAnterior, *btnMesAnterior, *btnMesSiguiente, *btnAnoSiguiente;
  QLabel *lblMes, *lblFecha;
  TGridDatos *gridCitas, *gridTareas;
  QToolButton *btnCitaNueva, *btnCitaEditar, *btnCitaEliminar;
  QToolButton *btnTareaNueva, *btnTareaEditar, *btnTareaEliminar;
  TClientDataSet *cdsCitas, *cdsTareas, *cdsInforme;

 protected:
  explicit TfrmAgenda(QWidget* owner);
  friend class TfrmFicha;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void LeerCitas();
  void PrepararInforme();
  // Deletes the selected row of a list after the question; false when nothing was deleted.
  bool EliminarSeleccionada(TGridDatos* grid, TClientDataSet* ds, const QString& pregunta);
  QVariant ClaveSeleccionada(TGridDatos* grid, TClientDataSet* ds) const;

  qint64 empleado_, optica_;
  int anoMarcado_ = 0, mesMarcado_ = 0;
};

// After a login and after a change of user: opens the agenda when the logged employee has an
// appointment of their own on the server's date and may consult the agenda.
void AbrirAgendaSiHayCitas();
