// The transfer rules without a window: who acts, the flags a change leaves, the amounts worked
// by hand from the formulas, the display state and when validating is offered.
#include <gtest/gtest.h>

#include "products/Productos_Transferencias_Reglas.h"

using namespace Transferencias;

namespace {
// Inputs and expected figures are written as decimal text and parsed by the same
// Money::FromString, so the tests never compare through a floating-point literal.
Money M(const char* s) { return Money::FromString(QString::fromLatin1(s)); }
}  // namespace

// Matching the transfer's shop is not enough. {1, 2, 1} is refused for shop 1 because its last two
// numbers differ, and a transfer with shop 0 matches nobody.
TEST(TransferenciasReglas, AShopActsOnlyAtAWorkstationOfItsOwnSite) {
  struct Caso {
    TPuesto puesto;
    qint64 optica;
    bool actua;
  } casos[] = {
      {{1, 1, 1}, 1, true},   // current shop, its own site
      {{1, 2, 1}, 1, false},  // current shop at another shop's workstation
      {{2, 2, 2}, 1, false},  // another shop
      {{1, 1, 1}, 0, false},  // no shop on the transfer
  };
  for (const auto& c : casos) EXPECT_EQ(Actua(c.puesto, c.optica), c.actua) << c.puesto.optica << "/" << c.optica;
}

// A flag of 1 means that side still has to validate. The arrival ends at 1 in every row. The exit
// is forced to 1 when someone other than the origin makes the change, and keeps its earlier value
// when the origin does: {0, 0} gives {0, 1}, {1, 0} gives {1, 1}.
TEST(TransferenciasReglas, AChangeReopensTheExitUnlessTheOriginActsAndAlwaysTheArrival) {
  struct Caso {
    TFlags antes;
    bool actuaOrigen;
    TFlags despues;
  } casos[] = {
      {{0, 0}, true, {0, 1}},
      {{1, 0}, true, {1, 1}},
      {{0, 0}, false, {1, 1}},
      {{0, 1}, false, {1, 1}},
  };
  for (const auto& c : casos) {
    const TFlags f = FlagsTrasCambio(c.antes, c.actuaOrigen);
    EXPECT_EQ(f.validarOrigen, c.despues.validarOrigen);
    EXPECT_EQ(f.validarDestino, c.despues.validarDestino);
  }
}

// The total is the rounded base plus the rounded tax, 33.34 + 7.00 = 40.34, and the discount is
// the undiscounted price with tax less that total, 44.83 - 40.34 = 4.49. So a line without
// discount can still show a cent, 0.06 - 0.05 = 0.01. The expected halves go to the even cent:
// 33.345 to 33.34, 0.055 to 0.06.
TEST(TransferenciasReglas, LineAmountsAreEachRoundedOnceToCents) {
  struct Caso {
    int unidades;
    const char *pvp, *dto, *iva;
    const char *base, *importeIva, *total, *importeDto;
  } casos[] = {
      {2, "10", "0", "21", "20.00", "4.20", "24.20", "0.00"},
      // 3 x 12,35 = 37,05; x 0,90 = 33,345 -> 33,34; 21 % = 7,0014 -> 7,00; 37,05 x 1,21 = 44,8305 -> 44,83
      {3, "12.35", "10", "21", "33.34", "7.00", "40.34", "4.49"},
      // 10 % of 0,05 = 0,005 -> 0,00; 0,05 x 1,10 = 0,055 -> 0,06
      {1, "0.05", "0", "10", "0.05", "0.00", "0.05", "0.01"},
      {0, "10", "0", "21", "0.00", "0.00", "0.00", "0.00"},
  };
  for (const auto& c : casos) {
    const TImportesLinea r = TotalesLinea({c.unidades, M(c.pvp), M(c.dto), M(c.iva), false});
    EXPECT_EQ(r.base, M(c.base)) << c.pvp;
    EXPECT_EQ(r.iva, M(c.importeIva)) << c.pvp;
    EXPECT_EQ(r.total, M(c.total)) << c.pvp;
    EXPECT_EQ(r.dto, M(c.importeDto)) << c.pvp;
  }
}

TEST(TransferenciasReglas, HeaderAmountsTakeTheDiscountAsADecimalAndLeaveWithdrawnLinesOut) {
  std::vector<std::pair<TLinea, TImportesLinea>> lineas;
  // The last line is withdrawn. Counted by mistake, its 5 x 100 plus 21 % would add 605.00 to the
  // subtotal.
  for (const TLinea& l : {TLinea{2, M("10"), M("0"), M("21"), false}, TLinea{3, M("12.35"), M("10"), M("21"), false},
                          TLinea{5, M("100"), M("0"), M("21"), true}})
    lineas.emplace_back(l, TotalesLinea(l));
  struct Caso {
    const char* d;
    const char *subtotal, *dto, *base, *total, *iva;
  } casos[] = {
      // lines: totals 24,20 + 40,34 = 64,54; bases 20,00 + 33,34 = 53,34
      {"0", "64.54", "0.00", "53.34", "64.54", "11.20"},
      // 12,5 % of 64,54 = 8,0675 -> 8,07; 87,5 % of 53,34 = 46,6725 -> 46,67
      {"12.5", "64.54", "8.07", "46.67", "56.47", "9.80"},
  };
  for (const auto& c : casos) {
    const TImportesCabecera h = CalcularTotales(lineas, M(c.d));
    EXPECT_EQ(h.subtotal, M(c.subtotal)) << c.d;
    EXPECT_EQ(h.dto, M(c.dto)) << c.d;
    EXPECT_EQ(h.base, M(c.base)) << c.d;
    EXPECT_EQ(h.total, M(c.total)) << c.d;
    EXPECT_EQ(h.iva, M(c.iva)) << c.d;
  }
}

// The first row meets all three conditions and must still give 1. Stock equal to the units, 2
// against 2, is not short, so only a flag left at 1 on either side turns the result into 3.
TEST(TransferenciasReglas, ColourTakesWithdrawnThenShortStockThenPending) {
  EXPECT_EQ(Color(true, 0, 5, {1, 1}), 1);
  EXPECT_EQ(Color(false, 1, 2, {0, 0}), 2);
  EXPECT_EQ(Color(false, 2, 2, {0, 1}), 3);
  EXPECT_EQ(Color(false, 2, 2, {1, 0}), 3);
  EXPECT_EQ(Color(false, 2, 2, {0, 0}), 0);
}

// The destination has to wait for the origin: with both counts at 1 it gets SalidaPendiente and no
// button, and Llegada only once the exit count is 0. A session on neither side is offered nothing,
// whatever is pending.
TEST(TransferenciasReglas, ValidatingIsOfferedOnlyToTheSideThatMustValidate) {
  struct Caso {
    bool origen, destino;
    int pteO, pteD;
    TValidacion v;
    bool boton;
  } casos[] = {
      {true, false, 1, 1, TValidacion::Salida, true},
      {true, false, 0, 1, TValidacion::Ninguna, false},
      {false, true, 1, 1, TValidacion::SalidaPendiente, false},
      {false, true, 0, 1, TValidacion::Llegada, true},
      {false, true, 0, 0, TValidacion::Ninguna, false},
      {false, false, 1, 1, TValidacion::Ninguna, false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(ValidacionPosible(c.origen, c.destino, c.pteO, c.pteD), c.v) << c.origen << c.destino << c.pteO << c.pteD;
    EXPECT_EQ(BotonValidarHabilitado(c.origen, c.destino, c.pteO, c.pteD), c.boton);
  }
}

// Zero stands for a shop not chosen. Each missing side has its own message, and a shop cannot send
// to itself.
TEST(TransferenciasReglas, OriginAndDestinationMustBeTwoShops) {
  EXPECT_EQ(ComprobarOrigenDestino(0, 2), "Debe especificar el Origen de la Transferencia");
  EXPECT_EQ(ComprobarOrigenDestino(1, 0), "Debe especificar el Destino de la Transferencia");
  EXPECT_EQ(ComprobarOrigenDestino(1, 1), "Debe especificar dos Ópticas distintas");
  EXPECT_EQ(ComprobarOrigenDestino(1, 2), "");
}
