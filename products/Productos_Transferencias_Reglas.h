#pragma once
// The rules of a transfer between shops, without a window: who acts at a workstation, how a
// change of a line moves its validation flags, the line and header amounts, a line's display
// state, what "Validar Transferencia" does, and the two validations in the database.
//
// Stock ("PRD_Stock"): a line's units leave the origin once TLI_VALIDAR_STOCK_ORIGEN is 0 and
// reach the destination once TLI_VALIDAR_STOCK_DESTINO is 0; a withdrawn line (TLI_OCULTO = 1)
// counts at neither shop until the arrival validation deletes it.
#include "dataset/Money.h"

#include <QString>
#include <vector>

namespace Transferencias {

// The session values that decide who acts at this workstation.
struct TPuesto {
  qint64 optica = 0;     // IdOptica
  qint64 ubicacion = 0;  // IdUbicacion
  qint64 rubOptica = 0;  // IdRubOptica
};

// A shop acts on a transfer here when it is the current shop and the workstation's site is
// that shop's own site.
bool Actua(const TPuesto& p, qint64 optica);

struct TFlags {
  int validarOrigen = 0;
  int validarDestino = 0;
};

// A change of units, a withdrawal or a recovery: the exit waits again unless the origin acts
// (its own exits need no validation), the arrival always waits again.
TFlags FlagsTrasCambio(TFlags actuales, bool actuaOrigen);

struct TLinea {
  int unidades = 0;
  Money pvp;      // unit cost
  Money dto;      // discount percentage
  Money iva;      // VAT percentage
  bool oculta = false;
};

struct TImportesLinea {
  Money dto, base, iva, total;
};

// Each amount as one fraction rounded once to cents:
//   base = units x price x (100 - dto) / 100; VAT = VAT% x base / 100; total = base + VAT;
//   discount = units x price x (100 + VAT%) / 100 - total (the discount with its VAT).
TImportesLinea TotalesLinea(const TLinea& l);

struct TImportesCabecera {
  Money subtotal, dto, base, iva, total;
};

// The header from the lines' amounts, withdrawn lines left out (as on the printed sheet);
// d = TRA_DTO (empty = 0): discount = d x subtotal / 100; base = (100 - d) x sum of bases / 100;
// total = subtotal - discount; VAT = total - base.
TImportesCabecera CalcularTotales(const std::vector<std::pair<TLinea, TImportesLinea>>& lineas, Money d);

// Display state: 1 withdrawn, 2 stock below the units, 3 a flag still set, 0 closed.
int Color(bool oculta, int stock, int unidades, TFlags f);

// What "Validar Transferencia" offers here, from the sums of the flags over all lines.
enum class TValidacion { Ninguna, Salida, SalidaPendiente, Llegada };
TValidacion ValidacionPosible(bool actuaOrigen, bool actuaDestino, int pteOrigen, int pteDestino);
// The button is enabled only when a validation is open for this workstation.
bool BotonValidarHabilitado(bool actuaOrigen, bool actuaDestino, int pteOrigen, int pteDestino);

// The refusal of step "origin and destination" (empty when both are set and different).
QString ComprobarOrigenDestino(qint64 origen, qint64 destino);

// The exit: the lines waiting for it are set to validated in one statement committed by
// itself. Throws ERechazo when no line was waiting any more (someone else validated it),
// EDatabaseError with the server's text when the statement fails.
void ValidarSalida(const QString& conexion, qint64 traId);

// The arrival, in one transaction: the lines waiting for it are set to validated and the
// withdrawn lines deleted. Refused (ERechazo) while an exit is pending or when nothing waits
// any more; any failure rolls everything back and throws with the server's text.
void ValidarLlegada(const QString& conexion, qint64 traId);

// The movements that wait for the validation of the shop :EMP_ID (the one parameter, used
// three times): TIPO 1 a transfer whose exit waits for that shop as origin, or whose arrival
// waits for it as destination once no line waits for the exit; TIPO 2 a delivery note whose
// entries wait for that shop. Columns TIPO, ID, TIPO_DESCRIPCION, FECHA, CONCEPTO, UNIDADES.
QString ConsultaPteValidar();

}  // namespace Transferencias
