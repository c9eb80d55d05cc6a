#pragma once
// The arithmetic of a lens brand's stock matrix, without a window: sphere rows by cylinder
// columns in steps of 0.25 dioptres. Powers are kept in hundredths of a dioptre (ints), so that
// every step and comparison is exact.
#include <QString>
#include <optional>
#include <vector>

#include "dataset/Money.h"

namespace StockLentes {

inline constexpr int Paso = 25;              // 0.25 D
inline constexpr int CilindroMaximo = 500;   // the codes reach -5.00 .. +5.00

// A value in dioptres as hundredths, on the nearest quarter (bound x 4 rounded).
int Centesimas(double dioptrias);
int Centesimas(const Money& dioptrias);
Money Dioptrias(int centesimas);

// The cylinder code of the matrix's columns: "N" for negative, "P" for 0 and positive, then
// the absolute value in hundredths on three digits ("N500" .. "P000" .. "P500").
QString CodigoCilindro(int cilindro);
// Every code in order, from "N500" to "P500" (41).
std::vector<QString> CodigosCilindro();
// A column of an attribute: code + "_" + attribute ("N025_PVP").
QString NombreColumna(int cilindro, const QString& atributo);
// The grid column of a cylinder: "colP" / "colN" + the absolute value on three digits. A column
// of 0 shown among negative cylinders is "colN000" (its data are still "P000_").
QString NombreColumnaGrid(int cilindro, bool positivo);
// The caption of a cylinder column: "+0,00", "-0,25", "+1,50".
QString TituloCilindro(int cilindro);

struct TRango {
  int desde = 0, hasta = 0;  // desde <= hasta
  bool operator==(const TRango&) const = default;
};

struct TRangos {
  TRango esfera, cilindro;
  bool positivo = false;  // cylinders shown as positive ("Cilindro Positivo")
  bool operator==(const TRangos&) const = default;
};

// A brand's stock range as the matrix uses it.
struct TLimites {
  TRangos directos;    // the brand's own notation
  TRangos traspuestos; // sphere + cylinder by the opposite cylinder
};

// The cylinder sign: positive when the lower bound is 0 or more and the upper above 0.
bool CilindroPositivo(const TRango& cilindro);

// The ranges from the brand's four bounds (in any order): each pair ordered; with a negative
// sign an upper cylinder above 0 becomes 0; transposed, sphere from lower sphere + lower
// cylinder to upper sphere + upper cylinder and cylinder from -upper to -lower.
TLimites CalcularLimites(int esfDesde, int esfHasta, int cilDesde, int cilHasta);

// Whether the cylinders of a range have codes: within -5.00 .. +5.00.
bool CilindroRepresentable(const TRango& cilindro);

// The cylinder columns in the order shown: ascending when positive; from the upper bound (0 when
// not below 0) down to the lower one when negative.
std::vector<int> CilindrosMostrados(const TRangos& r);
// The sphere rows, ascending.
std::vector<int> Esferas(const TRango& esfera);
// Every cylinder of the range, ascending (the cells a save walks).
std::vector<int> Cilindros(const TRango& cilindro);

// Whether a cell names a lens of the brand's range: always when not transposed; transposed,
// only when sphere + cylinder lies within the untransposed sphere range.
bool DinsDeLimits(bool traspuesto, const TRango& esferaDirecta, int esfera, int cilindro);

// The row group of a sphere: "Positiva (+)" above 0, and for 0 when the range's lowest sphere
// is 0 or more; "Negativa (-)" otherwise.
QString SignoEsfera(int esfera, int esferaMinima);
// A sphere as its column shows it: "+ 1,25", "- 0,50"; 0 reads "+ 0,00" when the range's
// lowest sphere is 0 or more, "- 0,00" otherwise.
QString TextoEsfera(int esfera, int esferaMinima);

// White or light yellow by the parity of the whole dioptres of |cylinder| + |sphere|.
bool CeldaPar(int esfera, int cilindro);

// A value typed for a cell or the value box: a number with a decimal comma or point and an
// optional minus sign; empty means no value. False (value untouched) when it is not a number,
// or when `entero` and it has decimals.
bool LeerValor(const QString& texto, bool entero, std::optional<Money>& valor);

}  // namespace StockLentes
