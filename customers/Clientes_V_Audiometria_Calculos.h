#pragma once
// What the audiometry card computes without a window: the columns of the threshold grid, the
// type of hearing loss from the 1 kHz thresholds, the next visit, and the fixed reference bands
// drawn behind both audiograms.
#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <vector>

constexpr int kFrecuenciasAudiometria = 11;

// The frequencies in Hz, in the order of the grid and the audiograms.
const std::array<int, kFrecuenciasAudiometria>& FrecuenciasAudiometria();
// Their labels on the audiograms' horizontal axis ("125" ... "8k").
const QStringList& EtiquetasFrecuencias();

enum class TOido { Derecho, Izquierdo };
enum class TVia { Aerea, Osea };

// "AUD_OD_VA_1000" and so on.
QString ColumnaUmbral(TOido oido, TVia via, int frecuencia);
QString ColumnaTipoHipoacusia(TOido oido);
// The ear, conduction and frequency of a threshold column; false for any other column.
bool LeerColumnaUmbral(const QString& columna, TOido* oido, TVia* via, int* frecuencia);

// The type of hearing loss from the bone (B) and air (A) thresholds at 1 kHz, an empty one read
// as 0. The texts are stored as they are: the records keep them untranslated.
QString TipoHipoacusia(const QVariant& osea, const QVariant& aerea);

// The date plus `meses` calendar months, the day clamped to the end of a shorter month.
QDate ProximaAudiometria(const QDate& fecha, int meses);

// A reference band of the audiogram: its value at each frequency and its colour per ear. The
// stepped one holds each value up to the next frequency.
struct TBandaAudiograma {
  QString titulo;
  std::array<double, kFrecuenciasAudiometria> valores;
  QColor derecho, izquierdo;
  bool escalonada = false;
  bool enLeyenda = true;
};
const std::vector<TBandaAudiograma>& BandasAudiograma();
