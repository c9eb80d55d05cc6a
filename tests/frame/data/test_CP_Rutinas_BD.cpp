/*
 * Checks the postcode lookups on a test session's database: one province, four towns and one
 * street are inserted, then looked up by code through PoblacionesPorCP and CallesPorCP.
 */
#include <gtest/gtest.h>

#include "frame/data/CP_Rutinas.h"
#include "tests/support/SesionPrueba.h"

TEST(CPRutinas, TownsByCodeThenStreetsAndNothingForAnUnknownCode) {
  TSesionPrueba s;
  ASSERT_TRUE(s.Iniciar());
  auto& bd = s.bd;
  bd.Ejecutar("insert into AX_PROVINCIAS (ID, PVN_PROVINCIA, PVN_PAIS, PVN_CP) values (1, 'Girona', 'España', '17')");
  bd.Ejecutar("insert into AX_CP_POBLACIONES (ID, CPP_POBLACION, CPP_CP, CPP_PVN_ID, CPP_CALLEJERO) values (1, 'Olot', '17800', 1, 0)");
  bd.Ejecutar("insert into AX_CP_POBLACIONES (ID, CPP_POBLACION, CPP_CP, CPP_PVN_ID, CPP_CALLEJERO) values (2, 'Les Preses', '17178', 1, 0)");
  bd.Ejecutar("insert into AX_CP_POBLACIONES (ID, CPP_POBLACION, CPP_CP, CPP_PVN_ID, CPP_CALLEJERO) values (3, 'La Vall', '17178', 1, 0)");
  // Girona is the only town here with CPP_CALLEJERO at 1. Its own row carries 17000 and its street
  // carries 17002, so 17002 must find no town but one street, tied to Girona by CPC_CPP_ID 4.
  bd.Ejecutar("insert into AX_CP_POBLACIONES (ID, CPP_POBLACION, CPP_CP, CPP_PVN_ID, CPP_CALLEJERO) values (4, 'Girona', '17000', 1, 1)");
  bd.Ejecutar("insert into AX_CP_CALLEJERO (ID, CPC_CALLE, CPC_CP, CPC_CPP_ID) values (1, 'Carrer Nou', '17002', 4)");

  const auto una = PoblacionesPorCP("17800");
  ASSERT_EQ(una.size(), 1);
  EXPECT_EQ(una[0].poblacion, "Olot");
  EXPECT_EQ(una[0].provincia, "Girona");
  EXPECT_EQ(una[0].pais, "España");
  // The blanks around the code must not stop it from matching both rows stored under 17178.
  const auto dos = PoblacionesPorCP(" 17178 ");
  ASSERT_EQ(dos.size(), 2);
  // Les Preses went in first with the lower ID, so insertion order would fail here.
  EXPECT_EQ(dos[0].poblacion, "La Vall") << "ordered by town";
  EXPECT_TRUE(PoblacionesPorCP("17002").isEmpty());
  const auto calle = CallesPorCP("17002");
  ASSERT_EQ(calle.size(), 1);
  EXPECT_EQ(calle[0].calle, "Carrer Nou");
  EXPECT_EQ(calle[0].poblacion, "Girona");
  EXPECT_TRUE(CallesPorCP("99999").isEmpty());
  EXPECT_TRUE(PoblacionesPorCP("").isEmpty());
}
