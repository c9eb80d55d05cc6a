#include <gtest/gtest.h>

#include <QCoreApplication>

#include "frame/admin/CP_Provincias.h"
#include "frame/admin/DatosOptica.h"
#include "frame/admin/Ventanas_Marco.h"
#include "frame/data/Aperturas.h"
#include "frame/forms/Gestion.h"
#include "tests/support/SesionPrueba.h"

TEST(VentanasMarco, TheFrameActionsOpenTheirLists) {
  TSesionPrueba s;
  ASSERT_TRUE(s.Iniciar());
  VaciarAperturas();
  RegistrarVentanasMarco();
  for (const char* accion : {"actAux_DatosOptica", "actAuxCP_Provincias", "actAuxCP_Poblaciones", "actAuxCP_Callejero"})
    EXPECT_TRUE(HayApertura(accion)) << accion;
  ASSERT_TRUE(AbrirVentana("actAux_DatosOptica"));
  ASSERT_TRUE(AbrirVentana("actAuxCP_Provincias"));
  int opticas = 0, provincias = 0;
  for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) {
    opticas += dynamic_cast<TfrmDatosOptica_Gestion*>(l) != nullptr;
    provincias += dynamic_cast<TfrmCP_Provincias_Gestion*>(l) != nullptr;
  }
  EXPECT_EQ(opticas, 1);
  EXPECT_EQ(provincias, 1);
  for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  VaciarAperturas();
}
