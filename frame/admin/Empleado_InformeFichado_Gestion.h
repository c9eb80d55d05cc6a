#pragma once
// The clock-in records by shop, employee, year and month.
#include <QDate>

#include "frame/forms/Gestion.h"

class QComboBox;

// The period the records list shows; ano and mes 0 stand for "(Todos)". A month without a year
// is refused: `avisar` is set and the period is empty (both ends the null date).
struct TPeriodoFichado {
  QDate desde, hasta;
  bool avisar = false;
};
TPeriodoFichado PeriodoFichado(int ano, int mes, const QDate& hoy);
// The years the list offers, newest first: from this year down to the first year with records;
// only this year when that first date is unknown or on or before 1 January 2000.
QList<int> AnosFichado(const QDateTime& primero, const QDate& hoy);

class TfrmInformeFichado : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmInformeFichado(QWidget* owner);
  void FormCreate() override;
  void cmbOpticaChange() override;

  QComboBox *cmbEmpleado = nullptr, *cmbMes = nullptr, *cmbAno = nullptr;
  // Re-reads the list with the chosen filters.
  void Filtrar();

 private:
  void Etiquetas();
  bool creando_ = true;
};
