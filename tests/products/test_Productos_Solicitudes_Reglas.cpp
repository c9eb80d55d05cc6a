// Which of the request list's buttons show and are enabled, by direction, state, whether this
// workstation acts for the list's shop and whether there are rows; and the columns per state.
#include <gtest/gtest.h>

#include "products/Productos_Solicitudes_Reglas.h"

namespace {

using Solicitudes::TBoton;
using Solicitudes::TDireccion;

struct Caso {
  TDireccion d;
  int estado;
  bool actua, filas;
  TBoton eliminar, aprobar, entregar, denegar;
};

constexpr TBoton kNo{false, false}, kVisto{true, false}, kSi{true, true};

TEST(SolicitudesReglas, ButtonsFollowDirectionStateActingShopAndRows) {
  const Caso casos[] = {
      // External requests at the asked shop's own workstation.
      {TDireccion::Externas, 1, true, true, kNo, kSi, kNo, kSi},
      {TDireccion::Externas, 2, true, true, kNo, kNo, kSi, kSi},
      {TDireccion::Externas, 3, true, true, kNo, kNo, kNo, kNo},
      {TDireccion::Externas, 4, true, true, kNo, kNo, kNo, kNo},
      // An empty list: shown, never enabled.
      {TDireccion::Externas, 1, true, false, kNo, kVisto, kNo, kVisto},
      // The filter shows a shop this workstation does not act for: nothing may be done for it.
      {TDireccion::Externas, 1, false, true, kNo, kVisto, kNo, kVisto},
      {TDireccion::Externas, 2, false, true, kNo, kNo, kVisto, kVisto},
      // Own requests: deleted while requested or denied, never once approved or delivered.
      {TDireccion::Propias, 1, true, true, kSi, kNo, kNo, kNo},
      {TDireccion::Propias, 2, true, true, kVisto, kNo, kNo, kNo},
      {TDireccion::Propias, 3, true, true, kVisto, kNo, kNo, kNo},
      {TDireccion::Propias, 4, true, true, kSi, kNo, kNo, kNo},
      {TDireccion::Propias, 1, false, true, kVisto, kNo, kNo, kNo},
      {TDireccion::Propias, 4, true, false, kVisto, kNo, kNo, kNo},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << (c.d == TDireccion::Propias ? "own" : "external") << " state " << c.estado
                                    << " acts " << c.actua << " rows " << c.filas);
    const Solicitudes::TBotones b = Solicitudes::Botones(c.d, c.estado, c.actua, c.filas);
    EXPECT_EQ(b.eliminar, c.eliminar);
    EXPECT_EQ(b.aprobar, c.aprobar);
    EXPECT_EQ(b.entregar, c.entregar);
    EXPECT_EQ(b.denegar, c.denegar);
  }
}

TEST(SolicitudesReglas, EachStateShowsItsDateAndEmployeeAndTheOtherShop) {
  EXPECT_EQ(Solicitudes::Columnas(TDireccion::Externas, 1),
            QStringList({"PRD_NOMBRE", "SOL_UNIDADES", "EMP_DESTINO", "SOL_SOLICITADO_FECHA", "EPL_SOLICITADO"}));
  EXPECT_EQ(Solicitudes::Columnas(TDireccion::Propias, 2),
            QStringList({"PRD_NOMBRE", "SOL_UNIDADES", "EMP_ORIGEN", "SOL_APROBADO_FECHA", "EPL_APROBADO"}));
  EXPECT_EQ(Solicitudes::Columnas(TDireccion::Externas, 3),
            QStringList({"PRD_NOMBRE", "SOL_UNIDADES", "EMP_DESTINO", "SOL_ENTREGADO_FECHA", "EPL_ENTREGADO"}));
  EXPECT_EQ(Solicitudes::Columnas(TDireccion::Propias, 4),
            QStringList({"PRD_NOMBRE", "SOL_UNIDADES", "EMP_ORIGEN", "SOL_DENEGADO_FECHA", "EPL_DENEGADO"}));
}

}  // namespace
