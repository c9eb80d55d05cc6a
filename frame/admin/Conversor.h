#pragma once
// Euros to pesetas and back at the fixed rate, converted as the user types in either field.
#include <optional>

#include "dataset/Money.h"
#include "frame/forms/Ficha.h"

class QLabel;
class TWzEdit;

namespace Conversor {
// Pesetas per euro (166,386), fixed since 1999.
Money Tasa();
// Whole pesetas for a euro text ("1,5"): the product rounded to cents, then to a whole peseta
// (halves to even). Nothing when the text is not an amount or is too large.
std::optional<qint64> EurosAPesetas(const QString& euros);
// Euros rounded to cents for a text of whole pesetas. Nothing for letters, decimals or too large.
std::optional<Money> PesetasAEuros(const QString& pesetas);
// "6,01", "1000", "1,5": decimal comma, no trailing zeros.
QString TextoEuros(Money euros);
}  // namespace Conversor

class TfrmConversor : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmConversor(QWidget* owner);

  TWzEdit* txtEuros;
  TWzEdit* txtPtas;
  // Why the last text was refused; empty while both fields agree.
  QLabel* lblAviso;

  void txtEurosChange(TWzEdit* cambiado);

 private:
  void Rechazar(TWzEdit* campo, const QString& motivo);
  bool reescribiendo_ = false;  // one field is being rewritten from the other
};
