#pragma once
// The recall months the recall lists offer as campaigns still to be made: the five calendar
// months after the current one. No widgets.
#include <QDate>
#include <QString>
#include <vector>

namespace Mailings {

struct TMesPendiente {
  int ano = 0;
  int mes = 0;
  QString descripcion;  // "Control Optométrico Abril del 2.025"
  bool operator==(const TMesPendiente&) const = default;
};

inline constexpr int kMesesPendientes = 5;

// The five months after `hoy`'s, each with the description a new recall of `tipo` takes.
std::vector<TMesPendiente> MesesPendientes(const QDate& hoy, int tipo);

}  // namespace Mailings
