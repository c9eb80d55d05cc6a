/*
 * Works out where labels fall on a sheet and makes a report template match it. PrepararEtiquetes
 * reads the sheet of a size from the settings, computes the layout in whole report units, loads
 * the template and writes the measures into it as millimetres. The select list and the empty rows
 * serve the dataset that such a template prints.
 */
#include "products/Imprimir_Etiquetas_Hoja.h"

#include <QDir>
#include <QStringList>
#include <algorithm>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Niveles.h"
#include "report/Report.h"

// Row and column count from 1: with 3 columns, row 2 and column 3 give 3 × 1 + 2 = 5 skipped
// positions, and row 1, column 1 gives 0.
int SaltoEtiquetas(int columnas, int fila, int columna) { return columnas * (fila - 1) + (columna - 1); }

// Works from the quotient and a remainder made non-negative, so one half test serves both signs. 5
// / 2 leaves a half on the even 2 and stays; 7 / 2 leaves a half on the odd 3 and becomes 4.
long long DividirRedondeoPar(long long num, long long den) {
  long long q = num / den;
  long long r = num % den;
  // C++ division truncates towards zero: −7 / 2 gives q = −3, r = −1, which becomes q = −4, r = 1
  // here. The half then sits on an even number and stays.
  if (r < 0) {  // floor division
    r += den;
    --q;
  }
  if (2 * r > den || (2 * r == den && (q % 2 != 0))) ++q;
  return q;
}

// 210 mm give 3780 / 5 = 756 units. The long long factor keeps the product from overflowing int.
int UnidadesInforme(int milimetros) { return int(DividirRedondeoPar(18LL * milimetros, 5)); }

double MilimetrosDeUnidades(int unidades) { return unidades * 5.0 / 18.0; }

// The cell size is rounded first and the outer margins take what is left. A 297 mm page without
// margins is 1069 units: 7 rows round to 153 each, 1071 in all, so the height falls back to 152
// and the bottom margin becomes 5.
TDisposicionEtiquetas CalcularDisposicion(const THojaEtiquetas& hoja) {
  TDisposicionEtiquetas d;
  // At least one row and one column, since both are divisors below.
  d.filas = std::max(1, hoja.filas);
  d.columnas = std::max(1, hoja.columnas);
  const int H = UnidadesInforme(hoja.altoPapel), T = UnidadesInforme(hoja.margenSuperior);
  const int W = UnidadesInforme(hoja.anchoPapel), L = UnidadesInforme(hoja.margenIzquierdo);
  const int B = UnidadesInforme(hoja.margenInferior), R = UnidadesInforme(hoja.margenDerecho);
  d.anchoPapel = W;
  d.altoPapel = H;
  d.altoFila = int(DividirRedondeoPar(H - T - B, d.filas));
  d.anchoColumna = int(DividirRedondeoPar(W - R - L, d.columnas));
  // A rounding up that would carry the last row or column off the paper takes the unit back:
  // that row would otherwise go to a page of its own.
  if (T + d.altoFila * d.filas > H) d.altoFila = (H - T) / d.filas;
  if (L + d.anchoColumna * d.columnas > W) d.anchoColumna = (W - L) / d.columnas;
  // The configured right and bottom margins only shape the cell size; the ones written are the
  // remainder, so margins and cells add up to the paper.
  const int derecho = std::max(0, W - L - d.anchoColumna * d.columnas);
  const int inferior = std::max(0, H - T - d.altoFila * d.filas);
  auto escrito = [](int m) { return m == 0 ? -1 : m; };  // the engine reads −1 as no margin
  d.margenSuperior = escrito(T);
  d.margenInferior = escrito(inferior);
  d.margenDerecho = escrito(derecho);
  d.margenIzquierdo = escrito(L);
  return d;
}

void AplicarDisposicion(TfrxTemplate& plantilla, const TDisposicionEtiquetas& d) {
  // The −1 mark must pass unconverted: as a length it would become about −0.28 mm.
  auto mm = [](int u) { return u < 0 ? -1.0 : MilimetrosDeUnidades(u); };
  plantilla.pagina.ancho = MilimetrosDeUnidades(d.anchoPapel);
  plantilla.pagina.alto = MilimetrosDeUnidades(d.altoPapel);
  plantilla.pagina.margenSup = mm(d.margenSuperior);
  plantilla.pagina.margenInf = mm(d.margenInferior);
  plantilla.pagina.margenIzq = mm(d.margenIzquierdo);
  plantilla.pagina.margenDer = mm(d.margenDerecho);
  // Objects lie inside their band, which starts at the page's left margin: they follow the
  // margin without being moved.
  if (TfrxBand* b = plantilla.Banda(QStringLiteral("MasterData1"))) {
    b->columnas = d.columnas;
    b->anchoColumna = MilimetrosDeUnidades(d.anchoColumna);
    b->alto = MilimetrosDeUnidades(d.altoFila);
  }
  if (TfrxBand* b = plantilla.Banda(QStringLiteral("MargeAddicional"))) b->alto = 0;
}

TDisposicionEtiquetas PrepararEtiquetes(TamanoEtiqueta tamano, QString& plantilla, TfrxReport& informe) {
  return PrepararEtiquetes(tamano, plantilla, informe, TLentoraIni());
}

TDisposicionEtiquetas PrepararEtiquetes(TamanoEtiqueta tamano, QString& plantilla, TfrxReport& informe,
                                        const TLentoraIni& ini) {
  const TDisposicionEtiquetas d = CalcularDisposicion(ini.HojaEtiquetas(tamano));
  plantilla = QString::fromUtf8(TLentoraIni::Etiqueta(tamano).plantilla);
  // Loaded before the layout is applied, because the layout overwrites the page and band of the
  // template in the report.
  informe.CargarPlantilla(QDir(CarpetaInformes()).filePath(plantilla));
  AplicarDisposicion(informe.plantilla, d);
  return d;
}

QString SelectEtiquetas(const QString& procedimiento, bool verCoste) {
  QStringList columnas;
  for (const auto& c : ColumnasEtiqueta) {
    const QString nombre = QString::fromLatin1(c.nombre);
    if (!verCoste && nombre == QLatin1String("COSTE"))
      columnas << QStringLiteral("CAST(NULL AS %1) AS COSTE").arg(QString::fromLatin1(c.tipo));
    else
      columnas << nombre;
  }
  return QStringLiteral("SELECT ") + columnas.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + procedimiento;
}

bool VerCostesEtiquetas() { return NivelConfig("CFG_PRECIOS_COSTE_NIV_ID_ACCES"); }

// With 0 or fewer positions nothing is inserted and only the cursor moves. Going to the first row
// before each insert keeps the empty rows ahead of the labels.
void AnteponerEtiquetasVacias(TClientDataSet& etiquetas, int vacias) {
  for (int i = 0; i < vacias; ++i) {
    etiquetas.First();
    etiquetas.Insert();
    etiquetas.FieldByName(QStringLiteral("CODIGO"))->SetValue(0);
    etiquetas.Post();
  }
  etiquetas.First();
}
