#pragma once
// Label sheets: where printing starts on a partly used sheet, the sheet's layout from the
// settings file ([Etiquetas] of Lentora.ini) and the label record every label template prints.
//
// The layout is worked in report units of 3.6 per millimetre (a length of m mm is round(m × 18 / 5)
// units, halves to even), as the shop's sheets were measured; the units become millimetres only
// when the template is laid out.
#include <QString>
#include <array>

#include "frame/data/Lentora_Ini.h"

class TClientDataSet;
class TfrxReport;
class TfrxTemplate;

// Positions left empty before the first label: columns × (row − 1) + (column − 1). A column
// beyond the sheet's reaches into the next row, as the formula gives.
int SaltoEtiquetas(int columnas, int fila, int columna);

// num / den rounded to the nearest whole number, a half to the even neighbour (den > 0).
long long DividirRedondeoPar(long long num, long long den);
// Millimetres to report units.
int UnidadesInforme(int milimetros);
// Report units to millimetres.
double MilimetrosDeUnidades(int unidades);

// A sheet laid out in report units. Margins are as written to the page: −1 for none (a margin
// of 0); the left one also −1 when 0.
struct TDisposicionEtiquetas {
  int filas = 0, columnas = 0;
  int anchoPapel = 0, altoPapel = 0;
  int margenSuperior = 0, margenInferior = 0, margenIzquierdo = 0, margenDerecho = 0;
  int altoFila = 0, anchoColumna = 0;
  bool operator==(const TDisposicionEtiquetas&) const = default;
};
TDisposicionEtiquetas CalcularDisposicion(const THojaEtiquetas& hoja);

// Lays the template out: page size and margins, the data band "MasterData1" (columns, column
// width, height), and a band "MargeAddicional", when there is one, gets no height.
void AplicarDisposicion(TfrxTemplate& plantilla, const TDisposicionEtiquetas& d);

// Loads "<Reports>/<template of the size>" into the report and lays it out from the settings
// file (Lentora.ini of the session, or `ini`). Throws EfrxError when the template is missing.
TDisposicionEtiquetas PrepararEtiquetes(TamanoEtiqueta tamano, QString& plantilla, TfrxReport& informe);
TDisposicionEtiquetas PrepararEtiquetes(TamanoEtiqueta tamano, QString& plantilla, TfrxReport& informe,
                                        const TLentoraIni& ini);

// ---- The label record ----------------------------------------------------------------------

// The columns of a label row, in order, as every label procedure returns them and every label
// template may print them. CODIGO is the product's key, printed as its barcode; 0 is an empty
// position of the sheet.
struct TColumnaEtiqueta {
  const char* nombre;
  const char* tipo;  // the procedure's output type, as declared in SQL
};
inline constexpr std::array<TColumnaEtiqueta, 15> ColumnasEtiqueta{{
    {"PROVEEDOR", "VARCHAR(100)"}, {"MARCA", "VARCHAR(100)"}, {"MODELO", "VARCHAR(50)"},
    {"PUENTE", "INTEGER"}, {"FRENTE", "INTEGER"}, {"COLOR", "VARCHAR(50)"}, {"CODIGO", "BIGINT"},
    {"PRODUCTO", "VARCHAR(100)"}, {"REF_FABRICANTE", "VARCHAR(50)"}, {"PVP", "NUMERIC(15,2)"},
    {"COSTE", "NUMERIC(15,2)"}, {"OFERTA_PVP", "NUMERIC(15,2)"}, {"OFERTA_DESDE", "TIMESTAMP"},
    {"OFERTA_HASTA", "TIMESTAMP"}, {"FECHA_ENTRADA", "TIMESTAMP"}}};

// "SELECT <the label columns> FROM <procedimiento>": the select list of a label query. Without
// `verCoste` COSTE comes empty (the column stays, so every template still loads).
// `procedimiento` is program text (a procedure call with its parameters), never user input.
QString SelectEtiquetas(const QString& procedimiento, bool verCoste);
// Whether the session's employee sees cost prices (CFG_PRECIOS_COSTE_NIV_ID_ACCES).
bool VerCostesEtiquetas();

// Puts `vacias` empty positions (rows with CODIGO 0 and nothing else) ahead of the first
// label of an open label dataset and leaves the cursor on the first row.
void AnteponerEtiquetasVacias(TClientDataSet& etiquetas, int vacias);
