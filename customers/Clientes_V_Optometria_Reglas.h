#pragma once
// Rules of the optometry examination card that need no window: the next visit, the colours of
// the eye pressure and of the test results, the anamnesis checkbox groups, what a new
// examination takes from the previous one, the pupillary-distance cascade and the toolbar per
// page. Rows are maps of column name to value; an empty value is a null or blank QVariant.
#include <QColor>
#include <QDate>
#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

using TFilaOptometria = QMap<QString, QVariant>;
// Column assignments in the order they are to be made (each one runs that field's rules).
using TAsignaciones = std::vector<std::pair<QString, QVariant>>;

// --- next visit ------------------------------------------------------------------------------
// One row of MA_INTERVALOS: ages MIN_ANO_DESDE to MIN_ANO_HASTA (both included) are recalled
// after MIN_INTERVALO months. An empty value leaves the row out.
struct TIntervaloRevision {
  std::optional<int> desde, hasta, meses;
};
// OPT_PROXIMA_VISITA for an examination on `fecha` of a customer of `edad` years: the date plus
// the months of the matching row, the day clipped to the month's end (31 January + 1 month is
// the last day of February). Rows are taken in MIN_ANO_DESDE order (equal starts keep the
// given order) and, where several match, the last one wins. No proposal without date, without
// age or without a matching row.
std::optional<QDate> ProximaVisita(const QDate& fecha, std::optional<int> edad,
                                   std::vector<TIntervaloRevision> intervalos);

// --- colours ---------------------------------------------------------------------------------
inline const QColor kVerdeSemaforo{128, 255, 128};
inline const QColor kAmarilloSemaforo{255, 255, 128};
inline const QColor kRojoSemaforo{255, 128, 128};

// A pressure in mm Hg by its absolute value: below 18 green, below 20 yellow, else red; no
// colour for an empty value.
std::optional<QColor> ColorTonometria(const QVariant& valor);
// The traffic light of a test-result edit (OPT_PPC_ROTURA, OPT_PPC_RECOBRO, OPT_FA_FL_OD/OI/AO,
// OPT_FV_CICLOS, OPT_ES_MINUTOS_ARO, OPT_VC_FALLOS_OD/OI): the value rounded to a whole number,
// empty as 0, red outside the norm and green inside. OPT_OD_TONO and OPT_OI_TONO take the
// pressure colours. No colour for any other column.
std::optional<QColor> ColorPrueba(const QString& columna, const QVariant& valor);
// The columns ColorPrueba colours, for the card to colour them all after a load.
const std::vector<QString>& ColumnasColoreadas();

// --- anamnesis -------------------------------------------------------------------------------
// A group of checkboxes of which at most one is checked, written to the group's columns.
struct TCasillaAnamnesis {
  QString texto;    // the caption
  QString columna;  // the column that holds its value when it is checked
  int valor;
};
struct TGrupoAnamnesis {
  std::vector<QString> columnas;
  std::vector<TCasillaAnamnesis> casillas;
};
// Diabetes ("Diabetes  NO", "Tipo 1", "Tipo 2"), hypertension and allergy ("NO", "SI").
const std::vector<TGrupoAnamnesis>& GruposAnamnesis();
// The boxes after a click on box `pulsada`: checking it unchecks the others, unchecking it
// leaves the group empty.
std::vector<bool> PulsarCasilla(const TGrupoAnamnesis& g, int pulsada, bool marcada);
// The group's columns for its boxes: the checked box's column holds its value and the
// group's other columns 0; all empty when no box is checked.
TAsignaciones ValoresAnamnesis(const TGrupoAnamnesis& g, const std::vector<bool>& marcadas);
// The boxes for stored values: each checked exactly when its column holds its value.
std::vector<bool> CasillasAnamnesis(const TGrupoAnamnesis& g, const TFilaOptometria& fila);

// --- new examination -------------------------------------------------------------------------
// What a new examination takes from the customer's latest one: its prescription as the
// lensometry (OPT_LENSO_FECHA its date), the distances, the dominant eye, the tropias and the
// anamnesis, empty values too. Nothing without a previous examination.
TAsignaciones ArrastreOptometria(const std::optional<TFilaOptometria>& anterior);

// --- pupillary distances ---------------------------------------------------------------------
// What follows from setting `columna` (OPT_OD_NP_LEJOS, OPT_OI_NP_LEJOS, OPT_OD_NP_CERCA,
// OPT_OI_NP_CERCA, OPT_IP_LEJOS, OPT_IP_CERCA) to `valor` on `fila`: the other distances the
// card then assigns, in order, with its own distance handlers muted. An empty far monocular
// distance becomes the other eye's, an empty near one far − 2 or the other eye's near; the
// interpupillary distances become the sums of two set monocular ones; an interpupillary
// distance above 0 that the user typed (`tecleada`) is halved into the two monocular ones.
// The changed column itself is not in the result.
TAsignaciones CascadaDistancias(const TFilaOptometria& fila, const QString& columna, const QVariant& valor,
                                bool tecleada);
// The sums alone (also run when the examination changes customer).
TAsignaciones SumasDistancias(const TFilaOptometria& fila);

// --- toolbar ---------------------------------------------------------------------------------
// The pages in the card's order; the index is the page's place.
enum class TPaginaOptometria {
  General, Anamnesis, Preliminares, Acomodativas, Binoculares, Sensoriales, TerapiaVisual,
  Biomicroscopia, FondoOcular, TopografiaCorneal, Comentarios
};
struct TBarraOptometria {
  bool imprimir = false;      // print and designer buttons enabled
  bool menusGenerales = false;  // with the drop-down menus of the general reports
  bool hintLargo = false;     // hints shown for kHintLargoMs instead of the saved time
};
inline constexpr int kHintLargoMs = 20000;
TBarraOptometria BarraOptometria(TPaginaOptometria pagina);

// The colour-vision totals of an examination from its answers (one pair per plate: the option
// answered with the right and with the left eye, null when that eye was not asked): plates
// answered and failures (any option but 1) per eye.
struct TRespuestaIshihara {
  QVariant od, oi;
};
struct TRecuentoIshihara {
  int testOD = 0, fallosOD = 0, testOI = 0, fallosOI = 0;
};
TRecuentoIshihara ContarIshihara(const std::vector<TRespuestaIshihara>& respuestas);
