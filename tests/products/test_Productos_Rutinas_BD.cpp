// The product routines read the data module's cached lookups and settings row.
#include <gtest/gtest.h>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "products/Productos_Rutinas.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"
#include "Version.h"

namespace {

// Drives the product routines against a real test database, checking the names they compose and
// the brand prices they hand back. SetUp resets the globals and inserts a supplier, two brands, a
// subgroup and a material. Each test then calls Arrancar, which writes the format setting, builds
// the data module on that database and creates the routines module owned by it. The rows and the
// setting have to be in place before the data module starts, because the routines answer from what
// it has loaded.
class RutinasProductos : public ::testing::Test {
 protected:
  void SetUp() override {
    ReiniciarGlobales();
    VersionMayor = LENTORA_VERSION_MAJOR;
    VersionMenor = LENTORA_VERSION_MINOR;
    VersionRevision = LENTORA_VERSION_PATCH;
    ASSERT_TRUE(bd.Valida());
    bd.EscribirIni();
    bd.Ejecutar("insert into PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) values (9001, 'Lentes Claras', 'LC SA')");
    bd.Ejecutar("insert into PR_MARCAS (ID, MAR_PRV_ID, MAR_MARCA, MAR_PVC_FIJO, MAR_PVP_FIJO, MAR_MARGEN_COMERCIAL) "
                "values (9101, 9001, 'Vista', 12.3456, 30.25, 40)");
    // This brand has null prices and margin, for the case where nothing is fixed; 9101 above has
    // all three.
    bd.Ejecutar("insert into PR_MARCAS (ID, MAR_PRV_ID, MAR_MARCA, MAR_PVC_FIJO, MAR_PVP_FIJO, MAR_MARGEN_COMERCIAL) "
                "values (9102, 9001, 'Sin precios', null, null, null)");
    bd.Ejecutar("insert into PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) values (9201, 1, 'Metálicas')");
    bd.Ejecutar("insert into PR_MONT_MATERIALES (ID, PMM_MATERIAL) values (9301, 'Titanio')");
  }
  void Arrancar(int formato) {
    bd.Ejecutar("update AX_CONFIG set CFG_FORMATO_ESF_CIL_EJE = ?", {formato});
    data = std::make_unique<TdmData>();
    data->SetCarpetaPrograma(bd.Carpeta());
    ASSERT_TRUE(data->DataModuleCreate({"Lentora"})) << r.Textos().join('|').toStdString();
    CrearModuloProductosRutinas(data.get());
    ASSERT_NE(dmProductos_Rutinas, nullptr);
  }
  // Members are destroyed in reverse order, so the data module goes first, while the database and
  // the responder still exist.
  TBaseDatosPrueba bd;
  TRespondedorPrueba r;
  std::unique_ptr<TdmData> data;
};

TEST_F(RutinasProductos, NamesFollowTheSettingAndTheLookups) {
  for (int formato : {0, 1}) {
    SCOPED_TRACE(formato);
    Arrancar(formato);
    // Format 0 puts the 90 first, then -0,50 and +1,25; format 1 reverses the three. The rest of
    // the name is the same in both.
    EXPECT_EQ(dmProductos_Rutinas->ComposarNomLent(9001, "Orma", 1, 0, 65, 90, -0.5, 1.25, 2.0),
              formato == 0 ? QString::fromUtf8(" 90º  -0,50  +1,25 Ad.  +2,00 ø: 65  D LEN Orma")
                           : QString::fromUtf8(" +1,25  -0,50  90º Ad.  +2,00 ø: 65  D LEN Orma"));
    EXPECT_EQ(dmProductos_Rutinas->ComposarNomMontura(9001, 9101, "M12", 18, 52, "Negro"),
              "LEN Vista M12 Cal. 52 X 18 Color Negro");
    EXPECT_EQ(dmProductos_Rutinas->ComposarDescripcioProducte(1, 9201, 9301, QVariant(), QVariant(), QVariant(),
                                                              QVariant(), QVariant(), QVariant(), QVariant(),
                                                              QVariant(), QVariant(), QVariant(), QVariant(),
                                                              QVariant()),
              QString::fromUtf8("Monturas Metálicas Titanio"));
    // The module is dropped inside the loop so that the next pass builds a new one that reads the
    // other format.
    data.reset();
    EXPECT_EQ(dmProductos_Rutinas, nullptr) << "the module goes with its owner";
  }
}

TEST_F(RutinasProductos, BrandPricesComeFromTheCachedBrands) {
  Arrancar(1);
  // The lookup's cursor is not moved by the routines.
  TClientDataSet* marcas = data->Lookup("cdsMarcas");
  ASSERT_NE(marcas, nullptr);
  const QVariant antes = marcas->FieldByName("ID")->Value();
  // Start values that match no expected result, so an output left unwritten would fail the checks.
  Money pvc(7), pvp(8);
  int margen = 9;
  ASSERT_TRUE(dmProductos_Rutinas->AplicarPreusMarca(9101, std::nullopt, pvc, pvp, margen));
  EXPECT_EQ(pvc, Money::FromString("12.3456"));
  EXPECT_EQ(pvp, Money::FromString("30.25"));
  EXPECT_EQ(margen, 40);
  // Null prices still count as success and overwrite the previous brand's 12.3456, 30.25 and 40
  // with zeros.
  ASSERT_TRUE(dmProductos_Rutinas->AplicarPreusMarca(9102, std::nullopt, pvc, pvp, margen));
  EXPECT_EQ(pvc, Money());
  EXPECT_EQ(pvp, Money());
  EXPECT_EQ(margen, 0);
  EXPECT_FALSE(dmProductos_Rutinas->AplicarPreusMarca(987654, std::nullopt, pvc, pvp, margen));
  EXPECT_EQ(marcas->FieldByName("ID")->Value(), antes);
}

}  // namespace
