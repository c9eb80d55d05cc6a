/*
 * Holds the fixed tables of the audiometry (frequencies, axis labels, reference bands) and the
 * rules that need no window. Frequencies, labels and band values are matched by position: index 4
 * is 1000 Hz in each of them, so a frequency added or moved in one table has to be changed in the
 * others too. ColumnaUmbral composes a column name from ear, conduction and frequency, and
 * LeerColumnaUmbral takes it apart again.
 */
#include "customers/Clientes_V_Audiometria_Calculos.h"

#include <QRegularExpression>

#include "frame/data/Rutines.h"

const std::array<int, kFrecuenciasAudiometria>& FrecuenciasAudiometria() {
  static const std::array<int, kFrecuenciasAudiometria> f = {125, 250, 500, 750, 1000, 1500, 2000, 3000, 4000, 6000, 8000};
  return f;
}

const QStringList& EtiquetasFrecuencias() {
  static const QStringList e = {QStringLiteral("125"), QStringLiteral("250"), QStringLiteral("500"),
                                QStringLiteral("750"), QStringLiteral("1k"),  QStringLiteral("1,5k"),
                                QStringLiteral("2k"),  QStringLiteral("3k"),  QStringLiteral("4k"),
                                QStringLiteral("6k"),  QStringLiteral("8k")};
  return e;
}

namespace {
QString Oido(TOido o) { return o == TOido::Derecho ? QStringLiteral("OD") : QStringLiteral("OI"); }
}  // namespace

QString ColumnaUmbral(TOido oido, TVia via, int frecuencia) {
  return QStringLiteral("AUD_%1_%2_%3").arg(Oido(oido), via == TVia::Aerea ? QStringLiteral("VA") : QStringLiteral("VO"))
      .arg(frecuencia);
}

QString ColumnaTipoHipoacusia(TOido oido) { return QStringLiteral("AUD_%1_TIPO_HIPOACUSIA").arg(Oido(oido)); }

// Undoes ColumnaUmbral: "AUD_OI_VO_500" gives Izquierdo, Osea and 500. The outputs are written
// only after the whole name is accepted, and a null pointer skips that output.
bool LeerColumnaUmbral(const QString& columna, TOido* oido, TVia* via, int* frecuencia) {
  static const QRegularExpression re(QStringLiteral("^AUD_(OD|OI)_(VA|VO)_(\\d+)$"),
                                     QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = re.match(columna);
  if (!m.hasMatch()) return false;
  // A number too long for an int reads as 0, which is no listed frequency, so the name is refused
  // below.
  const int f = m.captured(3).toInt();
  bool conocida = false;
  for (int x : FrecuenciasAudiometria()) conocida |= x == f;
  if (!conocida) return false;
  if (oido) *oido = m.captured(1).compare(QLatin1String("OD"), Qt::CaseInsensitive) == 0 ? TOido::Derecho : TOido::Izquierdo;
  if (via) *via = m.captured(2).compare(QLatin1String("VA"), Qt::CaseInsensitive) == 0 ? TVia::Aerea : TVia::Osea;
  if (frecuencia) *frecuencia = f;
  return true;
}

QString TipoHipoacusia(const QVariant& osea, const QVariant& aerea) {
  const qint64 b = VariantAEntero(osea, 0);
  const qint64 a = VariantAEntero(aerea, 0);
  auto texto = [](const char* tipo, qint64 db) {
    return QString::fromUtf8(tipo) + QStringLiteral(" (a 1K ") + QString::number(db) + QStringLiteral(" dB)");
  };
  // A limit belongs to the higher grade: 29 is Leve, 30 and 49 are Moderada, 50 is Severa.
  auto grado = [](qint64 db) { return db < 30 ? "Leve" : db < 50 ? "Moderada" : "Severa"; };
  // With bone below 20 the air threshold decides: bone 10 and air 45 give "Transmisión Moderada (a
  // 1K 45 dB)".
  if (b < 20) {
    if (a < 20) return QStringLiteral("Perdida dentro de los margenes");
    return texto((QByteArray("Transmisión ") + grado(a)).constData(), a);
  }
  // Air equal to bone counts as mixed.
  if (a >= b) return texto((QByteArray("Mixta ") + grado(a)).constData(), a);
  // Bone is at least 20 and above air here: bone 55 and air 40 give "Percepción Severa (a 1K 55
  // dB)".
  return texto((QByteArray("Percepción ") + grado(b)).constData(), b);
}

QDate ProximaAudiometria(const QDate& fecha, int meses) {
  // QDate::addMonths keeps the day where the month has it and takes the month's last otherwise.
  return fecha.isValid() ? fecha.addMonths(meses) : QDate();
}

const std::vector<TBandaAudiograma>& BandasAudiograma() {
  // The last entry sets escalonada and clears enLeyenda, so it is the stepped band and has no
  // legend entry.
  static const std::vector<TBandaAudiograma> b = {
      {QStringLiteral("20"), {0, 0, 0, 0, 0, 0, 0, 4.5, 9, 13.5, 18}, QColor(128, 255, 255), QColor(255, 128, 128)},
      {QStringLiteral("40"), {8, 8, 8, 8, 8, 9, 10, 15, 21, 24, 27}, QColor(0, 225, 225), QColor(255, 55, 55)},
      {QStringLiteral("60"), {17, 17, 17, 18, 20, 24, 28, 34, 40, 45, 50}, QColor(0, 174, 174), QColor(191, 0, 0)},
      {QStringLiteral("80"), {21, 23, 25.5, 28, 30.5, 33, 36, 48, 59, 63.5, 68}, QColor(0, 106, 106), QColor(91, 0, 0)},
      {QStringLiteral("Normal"), {120, 120, 40, 40, 40, 40, 120, 120, 120, 120, 120}, QColor(128, 255, 255),
       QColor(255, 128, 128), true, false},
  };
  return b;
}
