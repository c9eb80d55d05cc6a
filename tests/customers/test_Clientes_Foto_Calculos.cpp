// The pupillary-distance arithmetic: where a press lands in the 640 x 480 frame and the three
// distances from the marks' horizontal positions, worked by hand.
#include <gtest/gtest.h>

#include "customers/Clientes_Foto_Calculos.h"

using namespace DistanciasFoto;

namespace {
TPuntos Puntos(int refOD, int refOI, int pupOD, int pupOI, int nariz) {
  TPuntos p;
  p.referenciaOD = {refOD, 200};
  p.referenciaOI = {refOI, 205};
  p.pupilaOD = {pupOD, 210};
  p.pupilaOI = {pupOI, 212};
  p.nariz = {nariz, 230};
  return p;
}
}  // namespace

TEST(FotoDistancias, DistancesFromTheHorizontalPositions) {
  struct Caso {
    TPuntos puntos;
    double referencia;
    const char *ip, *npOD, *npOI;
  };
  // 140 mm over 400 units: 190 x 0,35 = 66,50; 96 x 0,35 = 33,60; 94 x 0,35 = 32,90.
  // 60 mm over 300 units (references given right to left): -200 x -0,2 = 40,00 ...
  const Caso casos[] = {
      {Puntos(100, 500, 220, 410, 316), 140, "66,50", "33,60", "32,90"},
      {Puntos(400, 100, 150, 350, 240), 60, "-40,00", "-18,00", "-22,00"},
      // 63,5 mm over 381 units: 1/6 mm each; 200 units = 33,333.. -> 33,33; 97 -> 16,166.. -> 16,17.
      {Puntos(0, 381, 10, 210, 107), 63.5, "33,33", "16,17", "17,17"},
      {Puntos(100, 500, 220, 410, 316), 0, "0,00", "0,00", "0,00"},
  };
  for (const Caso& c : casos) {
    const auto d = Calcular(c.puntos, c.referencia);
    ASSERT_TRUE(d.has_value()) << c.ip;
    EXPECT_EQ(Texto(d->interpupilar), c.ip);
    EXPECT_EQ(Texto(d->nasopupilarOD), c.npOD);
    EXPECT_EQ(Texto(d->nasopupilarOI), c.npOI);
  }
}

TEST(FotoDistancias, NothingWithoutFiveMarksOrWithBothReferencesOnOneX) {
  TPuntos cuatro = Puntos(100, 500, 220, 410, 316);
  cuatro.nariz = {-1, -1};
  TPuntos sinPupila = Puntos(100, 500, 220, 410, 316);
  sinPupila.pupilaOI = {-1, -1};
  const TPuntos mismaX = Puntos(300, 300, 220, 410, 316);
  for (const TPuntos& p : {cuatro, sinPupila, mismaX, TPuntos{}}) EXPECT_FALSE(Calcular(p, 140).has_value());
  // A mark at the frame's left edge is a mark.
  EXPECT_TRUE(Calcular(Puntos(0, 500, 220, 410, 316), 140).has_value());
}

TEST(FotoDistancias, PressesMapToTheFrameRoundingHalvesToEven) {
  struct Caso {
    QSize area;
    QPoint pulsacion, esperado;
  };
  const Caso casos[] = {
      // factor = max(480 / 471, 640 / 646) = 480 / 471: 323 x 1,0191 = 329,17; 235 x 1,0191 = 239,49.
      {{646, 471}, {323, 235}, {329, 239}},
      // factor 0,5: 1,5 -> 2 and 2,5 -> 2 (halves to the even neighbour).
      {{1280, 960}, {3, 5}, {2, 2}},
      {{1280, 960}, {7, 9}, {4, 4}},
      // factor = max(480 / 240, 640 / 640) = 2.
      {{640, 240}, {10, 20}, {20, 40}},
      {{640, 480}, {0, 479}, {0, 479}},
  };
  for (const Caso& c : casos) {
    const auto p = PuntoImagen(c.area, c.pulsacion);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(*p, c.esperado) << c.area.width() << "x" << c.area.height();
  }
  EXPECT_FALSE(PuntoImagen(QSize(0, 0), QPoint(1, 1)).has_value());
}

TEST(FotoDistancias, TypedWidthsAreNumbersOrNothing) {
  const std::pair<const char*, double> buenos[] = {{"140", 140}, {"63,5", 63.5}, {"63.5", 63.5}, {" 70 ", 70}, {",5", 0.5}};
  for (const auto& [t, v] : buenos) {
    const auto n = LeerNumero(QString::fromLatin1(t));
    ASSERT_TRUE(n.has_value()) << t;
    EXPECT_DOUBLE_EQ(*n, v) << t;
  }
  for (const char* t : {"", "abc", "14O", "1.400,5", "1e3", "inf", "nan", "12,5,1", "-"})
    EXPECT_FALSE(LeerNumero(QString::fromLatin1(t)).has_value()) << t;
}
