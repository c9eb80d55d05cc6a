#pragma once
// What an employee earns on the sales paid in full: the list's query and the rules behind its
// filters and its commission column.
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

// Sales of :EPL_ID with nothing pending and not cancelled, dated by their latest payment
// (ULTIMO_PAGO, the sale's date when it has none); :MES and :ANO null take every month or year.
// IMPORTE_COMISION: per line, the base after the sale's discount at the brand's commission, or
// at :COMISION for a brand without one.
extern const char* const SqlVentasEmpleado;

struct TLineaComision {
  double base = 0;                       // VPR_IMPORTE_BASE
  std::optional<double> comisionMarca;   // MAR_COMISION; none or 0: the employee's rate
};
// The commission of one sale, rounded to cents as the list shows it.
double ImporteComisionVenta(const std::vector<TLineaComision>& lineas, double dtoVenta, double comision);

// The rate typed in the commission field: 0 when empty or not a number ("5", "5,5", "5.5").
double ComisionDeTexto(const QString& texto);
// The year of an item of the year list ("2.026"); null for "(Todos)".
QVariant AnoDeTexto(const QString& texto);
// The month of the month list's position: null for "(Todos)" (position 0), else 1 to 12.
QVariant MesDePosicion(int posicion);
