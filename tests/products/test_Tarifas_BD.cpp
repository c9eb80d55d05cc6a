// Lens pricing: the brand's own price, the lens maker's range price and the supplier's
// surcharge, for each combination of the two pricing settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QSqlQuery>
#include <QTableView>

#include "dataset/ClientDataSet.h"
#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "frame/data/Config_Row.h"
#include "products/Tarifas.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {
Money M(const char* s) { return Money::FromString(QString::fromLatin1(s)); }

class TarifasPrecio : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.Iniciar());
    auto& bd = s.bd;
    bd.Ejecutar("insert into PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) values (20, 2, 'Monofocal')");
    bd.Ejecutar("update PR_PROVEEDORES set PRV_TARIFA_EN_POSITIVO = 1 where ID = 200");
    bd.Ejecutar("insert into PR_CRIS_TARIFA_RANGO (RAN_ID, RAN_RANGO) values (1, 'Stock')");
    bd.Ejecutar("insert into PR_CRIS_TARIFA_RANGO (RAN_ID, RAN_RANGO) values (2, 'Fabricación')");
    // 9001 has its own prices, 9002 only the maker's list, 9003 a maker listing positive cylinders.
    const char* marca =
        "insert into PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA, MAR_PVC_FIJO, MAR_PVP_FIJO) "
        "values (?, ?, 2, 20, ?, ?, ?)";
    bd.Ejecutar(marca, {9001, 100, "Propia", 20, 60});
    bd.Ejecutar(marca, {9002, 100, "Fabricante", 0, 0});
    bd.Ejecutar(marca, {9003, 200, "Positiva", 0, 0});
    const char* fila =
        "insert into PR_CRIS_TARIFA (TAR_ID, TAR_MAR_ID, TAR_RAN_ID, TAR_CIL_DESDE, TAR_CIL_HASTA, TAR_ESF_DESDE, "
        "TAR_ESF_HASTA, TAR_DIA_DESDE, TAR_DIA_HASTA, TAR_PVO, TAR_PVP) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    bd.Ejecutar(fila, {1, 9002, 1, 0, -2, -6, 6, "65", "65", 18, 45});
    bd.Ejecutar(fila, {2, 9002, 2, -2.25, -4, -6, 6, "65", "65", 30, 80});
    bd.Ejecutar(fila, {3, 9002, 1, 0, -2, -6, 6, "70", "70", 20, 50});
    bd.Ejecutar(fila, {4, 9002, 2, 0, -2, 6.25, 10, "55", "70", 40, "99.99"});
    bd.Ejecutar(fila, {5, 9001, 1, 0, -2, -6, 6, "65", "65", 10, 30});
    bd.Ejecutar(fila, {6, 9002, 2, -4.25, -6, -6, 6, "65", "65", 5, 0});
    bd.Ejecutar(fila, {7, 9003, 1, 0, 2, -6, 6, "65", "65", 25, 70});
    // Supplier 100's lenses of category 20: 10 % and 2.50; supplier 200 has none.
    bd.Ejecutar("insert into PR_PROVEEDORES_REC_DTOS (RDT_ID, RDT_PRV_ID, RDT_PRG_ID, RDT_PRS_ID, RDT_REC_PORCENTAJE, "
                "RDT_REC_FIJO) values (1, 100, 2, 20, 10, 2.5)");
  }
  void Ajustes(int propias, int fabricante) {
    s.bd.Ejecutar("update AX_CONFIG set CFG_TARIFICAR_PROPIAS = ?, CFG_TARIFICAR_FABRICANTE = ?", {propias, fabricante});
    ASSERT_TRUE(s.data->Config().Refrescar());
  }
  TSesionPrueba s;
};

constexpr int kSinLista = -1;   // no pick list expected
constexpr int kCancelar = -2;   // pick list shown and cancelled
const char* const kIntacto = "<intacto>";

struct CasoPrecio {
  int propias, fabricante;
  qint64 marca;
  const char* diametro;
  double cilindro, esfera;
  int eleccion;  // row chosen in the pick list, or kSinLista / kCancelar
  const char *coste, *pvp;
  QVariant rango;
  const char* diametroTarifa;  // nullptr = empty, kIntacto = left as it was
};

TEST_F(TarifasPrecio, TablaDeCasos) {
  const QVariant nulo;
  const CasoPrecio casos[] = {
      // Maker's list only: the example price, another range, a diameter range, nothing fitting.
      {0, 1, 9002, "65", -1, 0, kSinLista, "18", "52", 1, "65"},
      {0, 1, 9002, "65", -3, 0, kSinLista, "30", "90.5", 2, "65"},
      {0, 1, 9002, "65", -1, 8, kSinLista, "40", "112.49", 2, "55-70"},
      {0, 1, 9002, "55-70", -1, 8, kSinLista, "40", "112.49", 2, "55-70"},
      {0, 1, 9002, "80", -1, 8, kSinLista, "0", "0", nulo, nullptr},
      {0, 1, 9002, "65", -1.5, 12, kSinLista, "0", "0", nulo, nullptr},
      // Several diameters fit: the user picks one, or cancels.
      {0, 1, 9002, "", -1, 0, 1, "20", "57.5", 1, "70"},
      {0, 1, 9002, "", -1, 0, 0, "18", "52", 1, "65"},
      {0, 1, 9002, "", -1, 0, kCancelar, "0", "0", nulo, nullptr},
      // A zero sale price from the list gets no surcharge, not even the fixed part.
      {0, 1, 9002, "65", -5, 0, kSinLista, "5", "0", 2, "65"},
      // Negative cylinder transposed for a maker listing positive ones; no surcharge row.
      {0, 1, 9003, "65", -1, 2, kSinLista, "25", "70", 1, "65"},
      {0, 1, 9003, "65", 1, 1, kSinLista, "25", "70", 1, "65"},
      // Own prices: taken only when enabled and present.
      {1, 1, 9001, "65", -1, 0, kSinLista, "20", "68.5", 7, kIntacto},
      {0, 1, 9001, "65", -1, 0, kSinLista, "10", "35.5", 1, "65"},
      {1, 1, 9002, "65", -1, 0, kSinLista, "18", "52", 1, "65"},
      {1, 0, 9001, "65", -1, 0, kSinLista, "20", "68.5", 7, kIntacto},
      {1, 0, 9002, "65", -1, 0, kSinLista, "0", "0", 7, kIntacto},
      // Both off: zero, untouched range and diameter, no surcharge.
      {0, 0, 9001, "65", -1, 0, kSinLista, "0", "0", 7, kIntacto},
      {0, 0, 9002, "65", -1, 0, kSinLista, "0", "0", 7, kIntacto},
  };
  TdmTarifas tarifas;
  for (const CasoPrecio& c : casos) {
    SCOPED_TRACE(testing::Message() << "propias " << c.propias << " fabricante " << c.fabricante << " marca "
                                    << c.marca << " diametro '" << c.diametro << "' cil " << c.cilindro << " esf "
                                    << c.esfera);
    Ajustes(c.propias, c.fabricante);
    TRespondedorPrueba r;
    int ventanas = 0, consultas = 0;
    r.AlDialogo([&](QDialog*) { ++ventanas; return int(QDialog::Rejected); });
    // The caller's choice, as an assistant or a batch would make it: no window involved.
    auto elegir = [&](TClientDataSet& filas) -> std::optional<int> {
      ++consultas;
      EXPECT_EQ(filas.RecordCount(), 2);
      EXPECT_EQ(filas.RecNo(), 1);
      if (c.eleccion == kCancelar) return std::nullopt;
      return c.eleccion;
    };
    Money coste = M("99"), pvp = M("99");
    QVariant rango = 7, diametro = QString::fromLatin1(kIntacto);
    tarifas.TarificarLent(c.marca, QString::fromLatin1(c.diametro), c.cilindro, c.esfera, coste, pvp, rango, diametro,
                          elegir);
    EXPECT_EQ(coste, M(c.coste)) << coste.ToString().toStdString();
    EXPECT_EQ(pvp, M(c.pvp)) << pvp.ToString().toStdString();
    EXPECT_EQ(rango.isNull(), c.rango.isNull());
    if (!c.rango.isNull()) { EXPECT_EQ(rango.toLongLong(), c.rango.toLongLong()); }
    if (c.diametroTarifa)
      EXPECT_EQ(diametro.toString(), QString::fromLatin1(c.diametroTarifa));
    else
      EXPECT_TRUE(diametro.isNull() || diametro.toString().isEmpty()) << diametro.toString().toStdString();
    EXPECT_EQ(consultas, c.eleccion == kSinLista ? 0 : 1);
    EXPECT_EQ(ventanas, 0);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join(" | ").toStdString();
  }
}

TEST_F(TarifasPrecio, VariosRangosSinQuienElijaNoDanPrecio) {
  Ajustes(0, 1);
  TdmTarifas tarifas;
  Money coste = M("99"), pvp = M("99");
  QVariant rango = 7, diametro = "x";
  tarifas.TarificarLent(9002, "", -1, 0, coste, pvp, rango, diametro, {});
  EXPECT_EQ(coste, M("0"));
  EXPECT_EQ(pvp, M("0"));
  EXPECT_TRUE(rango.isNull());
  // A choice outside the rows is no choice either.
  tarifas.TarificarLent(9002, "", -1, 0, coste, pvp, rango, diametro, [](TClientDataSet&) { return 2; });
  EXPECT_EQ(pvp, M("0"));
  EXPECT_TRUE(rango.isNull());
}

TEST_F(TarifasPrecio, LaVentanaMuestraLaListaYDaLaFilaElegida) {
  Ajustes(0, 1);
  TdmTarifas tarifas;
  TRespondedorPrueba r;
  int mostradas = 0;
  r.AlDialogo([&](QDialog* d) {
    ++mostradas;
    EXPECT_EQ(d->objectName(), "buscarRang");
    EXPECT_EQ(d->windowTitle(), "Seleccione Tarifa");
    auto* grid = d->findChild<QTableView*>("grdTarifas");
    EXPECT_EQ(grid->model()->rowCount(), 2);
    grid->setCurrentIndex(grid->model()->index(1, 0));
    return int(QDialog::Accepted);
  });
  Money coste, pvp;
  QVariant rango, diametro;
  tarifas.TarificarLent(9002, "", -1, 0, coste, pvp, rango, diametro, ElegirRangoEnVentana(nullptr));
  EXPECT_EQ(mostradas, 1);
  EXPECT_EQ(coste, M("20"));
  EXPECT_EQ(pvp, M("57.5"));
  EXPECT_EQ(diametro.toString(), "70");
}

TEST_F(TarifasPrecio, RecargoConDecimalesSeAplicaConSusDecimales) {
  s.bd.Ejecutar("update PR_PROVEEDORES_REC_DTOS set RDT_REC_PORCENTAJE = 12.5, RDT_REC_FIJO = 0");
  Ajustes(0, 1);
  TdmTarifas tarifas;
  Money coste, pvp;
  QVariant rango, diametro;
  tarifas.TarificarLent(9002, "65", -1, 0, coste, pvp, rango, diametro, {});
  // 45 * 112.5 / 100 = 50.625: half to even gives 50.62 (a whole 12 % would give 50.40).
  EXPECT_EQ(pvp, M("50.62"));
  EXPECT_EQ(coste, M("18"));
}

// The module keeps its reads between lenses: a price list row, a surcharge or a brand's own price
// changed and committed after the first pricing is what the next one charges.
TEST_F(TarifasPrecio, LoCambiadoTrasElPrimerPrecioSeVeEnElSiguiente) {
  Ajustes(1, 1);
  TdmTarifas tarifas;
  Money coste, pvp;
  QVariant rango, diametro;
  tarifas.TarificarLent(9002, "65", -1, 0, coste, pvp, rango, diametro, {});
  EXPECT_EQ(pvp, M("52"));  // 45 + 10 % + 2.50
  tarifas.TarificarLent(9001, "65", -1, 0, coste, pvp, rango, diametro, {});
  EXPECT_EQ(pvp, M("68.5"));  // its own 60 + 10 % + 2.50
  s.bd.Ejecutar("update PR_CRIS_TARIFA set TAR_PVP = 50 where TAR_ID = 1");
  s.bd.Ejecutar("update PR_PROVEEDORES_REC_DTOS set RDT_REC_PORCENTAJE = 20, RDT_REC_FIJO = 0");
  s.bd.Ejecutar("update PR_MARCAS set MAR_PVP_FIJO = 70 where ID = 9001");
  tarifas.TarificarLent(9002, "65", -1, 0, coste, pvp, rango, diametro, {});
  EXPECT_EQ(pvp, M("60"));  // 50 + 20 %
  tarifas.TarificarLent(9001, "65", -1, 0, coste, pvp, rango, diametro, {});
  EXPECT_EQ(pvp, M("84"));  // 70 + 20 %
}

// A lens priced while a save is under way on the program's connection (a transaction scope open)
// is priced from what that save has written so far; once it rolls back, from what stands again.
TEST_F(TarifasPrecio, DentroDeUnaTransaccionSeVenSusPropiosCambios) {
  Ajustes(1, 1);
  TdmTarifas tarifas;
  Money coste, pvp;
  QVariant rango, diametro;
  auto precio = [&](qint64 marca) {
    tarifas.TarificarLent(marca, "65", -1, 0, coste, pvp, rango, diametro, {});
    return pvp;
  };
  EXPECT_EQ(precio(9002), M("52"));    // 45 + 10 % + 2.50
  EXPECT_EQ(precio(9001), M("68.5"));  // its own 60 + 10 % + 2.50
  {
    TTransaccion t(QString::fromLatin1(TdmData::NombreConexion));
    QSqlQuery q(s.data->Cn());
    ASSERT_TRUE(q.exec("update PR_CRIS_TARIFA set TAR_PVP = 50, TAR_PVO = 21 where TAR_ID = 1"));
    ASSERT_TRUE(q.exec("update PR_PROVEEDORES_REC_DTOS set RDT_REC_PORCENTAJE = 20, RDT_REC_FIJO = 0"));
    ASSERT_TRUE(q.exec("update PR_MARCAS set MAR_PVP_FIJO = 70 where ID = 9001"));
    EXPECT_EQ(precio(9002), M("60"));  // 50 + 20 %
    EXPECT_EQ(coste, M("21"));
    EXPECT_EQ(precio(9001), M("84"));  // 70 + 20 %
    t.Rollback();
  }
  EXPECT_EQ(precio(9002), M("52"));
  EXPECT_EQ(coste, M("18"));
  EXPECT_EQ(precio(9001), M("68.5"));
}

TEST(TarifasRecargo, RedondeoUnicoACentimos) {
  struct { const char *pvp, *porcentaje, *fijo, *esperado; } casos[] = {
      {"45", "10", "2.5", "52"},        {"10.35", "10", "0", "11.38"},  // 11.385: half to even
      {"10.25", "10", "0", "11.28"},    {"33.33", "7.75", "1", "36.91"},
      {"100", "0", "0", "100"},         {"80", "-12.5", "0", "70"},
      {"0.05", "10", "0", "0.06"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(TdmTarifas::AplicarRecargo(M(c.pvp), M(c.porcentaje), M(c.fijo)), M(c.esperado))
        << c.pvp << " " << c.porcentaje << " " << c.fijo;
}

TEST_F(TarifasPrecio, ErrorDeBaseDeDatosLlegaAlLlamanteConLoYaCalculado) {
  Ajustes(0, 1);
  // The surcharge query can no longer run: the error reaches the caller, the price found stays.
  s.bd.Definir("drop table PR_PROVEEDORES_REC_DTOS");
  TdmTarifas tarifas;
  Money coste, pvp;
  QVariant rango, diametro;
  EXPECT_THROW(tarifas.TarificarLent(9002, "65", -1, 0, coste, pvp, rango, diametro, {}), std::runtime_error);
  EXPECT_EQ(coste, M("18"));
  EXPECT_EQ(pvp, M("45"));
  EXPECT_EQ(rango.toLongLong(), 1);
}
}  // namespace
