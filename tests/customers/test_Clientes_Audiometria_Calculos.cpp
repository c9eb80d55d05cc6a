// The audiometry's rules without a window: the type of hearing loss from the 1 kHz thresholds at
// each boundary of its table, the next visit with the day clamped, and the threshold columns.
#include <gtest/gtest.h>

#include "customers/Clientes_V_Audiometria_Calculos.h"

// QTest-free gtest output needs this overload: gtest finds it by argument-dependent lookup, so it
// must sit in the namespace that holds QString. Without it a failed comparison would not print the
// text readably.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

QVariant N(int v) { return QVariant(v); }
// A default QVariant holds no value, which is how a threshold that was not measured is passed in.
const QVariant kVacio;

TEST(TipoHipoacusia, EachCaseAndBoundaryOfTheTable) {
  struct Caso {
    QVariant osea, aerea;
    const char* texto;
  };
  // The rows stand on both sides of the limits 20, 30 and 50: 29 is Leve, 30 and 49 Moderada, 50
  // Severa. The dB in the text is the threshold that did the grading, so bone 30 with air 49
  // prints 49, while bone 40 with air 35 prints 40.
  const Caso casos[] = {
      // Bone under 20 and air under 20: nothing to report.
      {N(0), N(0), "Perdida dentro de los margenes"},
      {N(19), N(19), "Perdida dentro de los margenes"},
      {N(-10), N(-5), "Perdida dentro de los margenes"},
      {kVacio, kVacio, "Perdida dentro de los margenes"},
      // Bone under 20: conductive, graded by air.
      {N(19), N(20), "Transmisión Leve (a 1K 20 dB)"},
      {N(0), N(25), "Transmisión Leve (a 1K 25 dB)"},
      {N(0), N(29), "Transmisión Leve (a 1K 29 dB)"},
      {N(0), N(30), "Transmisión Moderada (a 1K 30 dB)"},
      {N(10), N(45), "Transmisión Moderada (a 1K 45 dB)"},
      {N(0), N(49), "Transmisión Moderada (a 1K 49 dB)"},
      {N(0), N(50), "Transmisión Severa (a 1K 50 dB)"},
      {N(19), N(95), "Transmisión Severa (a 1K 95 dB)"},
      // An empty bone threshold reads as 0.
      {kVacio, N(25), "Transmisión Leve (a 1K 25 dB)"},
      // Bone from 20 with air not under it (equal counts): mixed, graded by air.
      {N(20), N(20), "Mixta Leve (a 1K 20 dB)"},
      {N(25), N(25), "Mixta Leve (a 1K 25 dB)"},
      {N(20), N(29), "Mixta Leve (a 1K 29 dB)"},
      {N(20), N(30), "Mixta Moderada (a 1K 30 dB)"},
      {N(30), N(49), "Mixta Moderada (a 1K 49 dB)"},
      {N(20), N(50), "Mixta Severa (a 1K 50 dB)"},
      {N(50), N(50), "Mixta Severa (a 1K 50 dB)"},
      // Bone from 20 above air: perceptive, graded by bone.
      {N(20), N(19), "Percepción Leve (a 1K 20 dB)"},
      {N(29), N(0), "Percepción Leve (a 1K 29 dB)"},
      {N(30), N(29), "Percepción Moderada (a 1K 30 dB)"},
      {N(40), N(35), "Percepción Moderada (a 1K 40 dB)"},
      {N(49), kVacio, "Percepción Moderada (a 1K 49 dB)"},
      {N(50), N(49), "Percepción Severa (a 1K 50 dB)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(QStringLiteral("bone %1, air %2").arg(c.osea.toString(), c.aerea.toString()).toStdString());
    EXPECT_EQ(TipoHipoacusia(c.osea, c.aerea), QString::fromUtf8(c.texto));
  }
}

TEST(ProximaAudiometria, CalendarMonthsWithTheDayClampedToTheMonth) {
  struct Caso {
    QDate fecha;
    int meses;
    QDate proxima;
  };
  // The day is kept where the target month has it and otherwise falls to that month's last day: 31
  // October 2026 plus 13 months lands in November 2027, which gives the 30th. A null date must
  // come back null.
  const Caso casos[] = {
      {QDate(2026, 3, 15), 12, QDate(2027, 3, 15)},
      {QDate(2026, 1, 31), 1, QDate(2026, 2, 28)},
      {QDate(2028, 1, 31), 1, QDate(2028, 2, 29)},
      {QDate(2026, 8, 31), 6, QDate(2027, 2, 28)},
      {QDate(2026, 10, 31), 13, QDate(2027, 11, 30)},
      {QDate(), 12, QDate()},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.fecha.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(ProximaAudiometria(c.fecha, c.meses), c.proxima);
  }
}

TEST(ColumnasUmbral, NamedByEarConductionAndFrequencyAndReadBack) {
  EXPECT_EQ(ColumnaUmbral(TOido::Derecho, TVia::Aerea, 125), QStringLiteral("AUD_OD_VA_125"));
  EXPECT_EQ(ColumnaUmbral(TOido::Izquierdo, TVia::Osea, 8000), QStringLiteral("AUD_OI_VO_8000"));
  EXPECT_EQ(ColumnaTipoHipoacusia(TOido::Izquierdo), QStringLiteral("AUD_OI_TIPO_HIPOACUSIA"));
  int columnas = 0;
  for (TOido o : {TOido::Derecho, TOido::Izquierdo})
    for (TVia v : {TVia::Aerea, TVia::Osea})
      for (int f : FrecuenciasAudiometria()) {
        TOido oo;
        TVia vv;
        int ff = 0;
        // Fatal on purpose: if the name were not read back, oo and vv would be compared without
        // ever having been set.
        ASSERT_TRUE(LeerColumnaUmbral(ColumnaUmbral(o, v, f), &oo, &vv, &ff));
        EXPECT_TRUE(oo == o && vv == v && ff == f);
        ++columnas;
      }
  // Two ears by two conductions by eleven frequencies make 44 columns.
  EXPECT_EQ(columnas, 44);
  // In turn: a frequency outside the list, a column that holds no threshold, an unrelated column,
  // an unknown ear and a missing frequency.
  for (const char* otra : {"AUD_OD_VA_1001", "AUD_OD_TIPO_HIPOACUSIA", "AUD_FECHA", "AUD_OX_VA_1000", "AUD_OD_VA_"})
    EXPECT_FALSE(LeerColumnaUmbral(QString::fromLatin1(otra), nullptr, nullptr, nullptr)) << otra;
  // Labels and frequencies must stay equal in number, so adding a frequency means adding its label
  // too.
  EXPECT_EQ(EtiquetasFrecuencias().size(), kFrecuenciasAudiometria);
}

}  // namespace
