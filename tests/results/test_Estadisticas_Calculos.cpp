// The statistics' arithmetic on Money: whole numbers and cents halves to even, the percentage
// rules with an empty total, the year's percentage from the two totals, the year-to-date end on
// 29 February and the colours of a figure.
#include <gtest/gtest.h>

#include "results/core/Estadisticas_Calculos.h"

using namespace Estadisticas;

namespace {
Money M(const char* t) { return Money::FromString(QString::fromLatin1(t)); }
}  // namespace

TEST(EstadisticasCalculos, EnteroRedondeaMitadesAlPar) {
  const struct {
    const char* valor;
    qint64 entero;
  } casos[] = {{"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"-3.5", -4}, {"0.5", 0}, {"1.5", 2}, {"2.4999", 2}, {"2.5001", 3}, {"0", 0}};
  for (const auto& c : casos) EXPECT_EQ(Entero(M(c.valor)), c.entero) << c.valor;
}

TEST(EstadisticasCalculos, BeneficioYDiferencia) {
  EXPECT_EQ(Beneficio(M("130.50"), M("60.50"), M("0")), M("70.00"));
  EXPECT_EQ(Beneficio(M("100"), M("80"), M("5")), M("25"));
  // Each year rounded before the difference: 200.50 -> 200 and 100.50 -> 100.
  EXPECT_EQ(Diferencia(M("100.50"), M("200.50")), 100);
  EXPECT_EQ(Diferencia(M("0.50"), M("1.50")), 2);
  EXPECT_EQ(Diferencia(M("90.50"), M("30")), -60);
}

TEST(EstadisticasCalculos, ReglasDePorcentaje) {
  const struct {
    const char *parte, *total;
    qint64 entero;
    const char* centesimas;
  } casos[] = {
      {"1", "8", 12, "12.50"},        // 12.5: the even neighbour
      {"3", "8", 38, "37.50"},        // 37.5: the even neighbour
      {"-1", "8", -12, "-12.50"},
      {"1", "3", 33, "33.33"},
      {"2", "3", 67, "66.67"},
      {"130.50", "190.50", 69, "68.50"},
      {"70", "150", 47, "46.67"},
      {"5", "0", 0, "0"},             // an empty total gives 0, not an error
      {"0", "0", 0, "0"},
      {"40.50", "40.50", 100, "100"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(Porcentaje(M(c.parte), M(c.total)), c.entero) << c.parte << " / " << c.total;
    EXPECT_EQ(PorcentajeCentesimas(M(c.parte), M(c.total)), M(c.centesimas)) << c.parte << " / " << c.total;
  }
}

TEST(EstadisticasCalculos, DiferenciaPorcentajeDelMes) {
  const struct {
    const char *pvp1, *pvp2;
    qint64 pje;
  } casos[] = {{"200", "250", 25}, {"400", "410", 2}, {"400", "414", 4}, {"100", "50", -50}, {"0", "100", 0}, {"0", "0", 0},
               {"30", "90.50", 202}};
  for (const auto& c : casos) EXPECT_EQ(DiferenciaPorcentaje(M(c.pvp1), M(c.pvp2)), c.pje) << c.pvp1 << " -> " << c.pvp2;
}

TEST(EstadisticasCalculos, PorcentajeAnualDeLosTotales) {
  // Twelve months of 100 and 110: 10 % for the year.
  std::vector<TMesVentas> doce(12, TMesVentas{M("100"), M("110")});
  EXPECT_EQ(PorcentajeAnual(doce), M("10.00"));
  // Five months: still 10 % (a twelfth of each month's percentage would add up to 4.17).
  std::vector<TMesVentas> cinco(5, TMesVentas{M("100"), M("110")});
  EXPECT_EQ(PorcentajeAnual(cinco), M("10.00"));
  // Months that differ: the totals 90.50 against 30 give 201.67, not the mean of the months.
  EXPECT_EQ(PorcentajeAnual({{M("0"), M("30.50")}, {M("30"), M("60")}}), M("201.67"));
  EXPECT_EQ(PorcentajeAnual({{M("300"), M("301")}}), M("0.33"));
  // Either total empty: 0.
  EXPECT_EQ(PorcentajeAnual({{M("0"), M("100")}}), Money());
  EXPECT_EQ(PorcentajeAnual({{M("100"), M("0")}}), Money());
  EXPECT_EQ(PorcentajeAnual({}), Money());
}

TEST(EstadisticasCalculos, FinDelAnoAFecha) {
  const struct {
    int ano;
    QDate hoy, fin;
  } casos[] = {
      {2025, QDate(2028, 2, 29), QDate(2025, 2, 28)},  // no 29 February: the day before
      {2024, QDate(2028, 2, 29), QDate(2024, 2, 29)},
      {2028, QDate(2028, 2, 29), QDate(2028, 2, 29)},
      {2027, QDate(2028, 3, 15), QDate(2027, 3, 15)},
      {2024, QDate(2025, 2, 28), QDate(2024, 2, 28)},
      {2023, QDate(2024, 12, 31), QDate(2023, 12, 31)},
  };
  for (const auto& c : casos) EXPECT_EQ(FinAFecha(c.ano, c.hoy), c.fin) << c.ano << " " << c.hoy.toString().toStdString();
}

TEST(EstadisticasCalculos, TextoYColoresDelPorcentajeAFecha) {
  const struct {
    const char *t1, *t2, *texto;
    bool rojo;
  } casos[] = {{"30", "90.50", "201,67", false}, {"90.50", "30", "-66,85", true}, {"100", "100", "0,00", false},
               {"0", "100", "", false},  // no sales to date in year 1: empty
               {"200", "0", "-100,00", true}};
  for (const auto& c : casos) {
    const QString t = TextoPorcentajeAFecha(M(c.t1), M(c.t2));
    EXPECT_EQ(t, QString::fromLatin1(c.texto)) << c.t1 << " " << c.t2;
    const TColores col = ColoresCifra(t);
    EXPECT_EQ(col.fondo, c.rojo ? QColor(255, 0, 0) : QColor(0, 255, 0)) << c.texto;
    EXPECT_EQ(col.texto, c.rojo ? QColor(255, 255, 255) : QColor(0, 0, 0)) << c.texto;
  }
}

TEST(EstadisticasCalculos, ImporteMedio) {
  const struct {
    const char *importe, *unidades, *medio;
  } casos[] = {{"100", "3", "33.33"}, {"0.05", "2", "0.02"}, {"0.15", "2", "0.08"}, {"40.50", "2", "20.25"},
               {"-10", "0", "0"}, {"10", "0", "0"}};
  for (const auto& c : casos) EXPECT_EQ(ImporteMedio(M(c.importe), M(c.unidades)), M(c.medio)) << c.importe << " / " << c.unidades;
}

TEST(EstadisticasCalculos, AnosDeLosSelectores) {
  EXPECT_EQ(AnoDeIndice(0), 2100);
  EXPECT_EQ(AnoDeIndice(200), 1900);
  EXPECT_EQ(IndiceDeAno(2026), 74);
  EXPECT_EQ(TextoAno(2100), QStringLiteral("2.100"));
  EXPECT_EQ(TextoAno(1900), QStringLiteral("1.900"));
  EXPECT_EQ(TextoAno(2026), QStringLiteral("2.026"));
  EXPECT_EQ(TextoAno(2005), QStringLiteral("2.005"));
}
