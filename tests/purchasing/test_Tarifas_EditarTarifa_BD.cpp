// A lens range's price table edited in place: a new row continues the sphere bands, the range,
// diameter and cylinder rules cascade as typed, supplements show their name at once and are not
// repeated, and a refused save keeps every pending row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QMdiArea>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/forms/Grid.h"
#include "purchasing/Proveedor_Marca.h"
#include "products/Tarifas.h"
#include "purchasing/Tarifas_EditarTarifa.h"
#include "purchasing/Ventanas_Compras.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// Drives the price editor through its window and then reads the tables to see what was stored.
// SetUp leaves one brand with one price row and one supplement it does not have yet, and the
// expected values follow from those. Typing goes through the grid's own editors, so the field
// rules run as they do for a user; edits stay in the form's datasets until the save button writes
// both the price rows and the supplements. The responder collects the messages shown, and its
// count runs on through a test.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) { *os << '"' << t.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kSur = 900, kMarca = 9600, kSuplemento = 9610;

class EditarTarifa : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    previo_ = QLocale();
    // Typed and displayed numbers use the decimal comma in these tests, which depends on this
    // locale.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS) "
                  "VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL', 1)", {kSur});
    s.bd.Ejecutar("INSERT INTO PR_CRIS_TARIFA_RANGO (RAN_ID, RAN_RANGO) VALUES (9701, 'Stock')");
    s.bd.Ejecutar("INSERT INTO PR_CRIS_TARIFA_RANGO (RAN_ID, RAN_RANGO) VALUES (9702, 'Fabricación')");
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (?, ?, 2, 'Gama 1.6')",
                  {kMarca, kSur});
    // The row the others continue from: diameter 65, cylinder 0.25 to 2, sphere 0 to 2. The cost
    // has four decimals on purpose, so that a copy taken from the rounded display would show up.
    s.bd.Ejecutar("INSERT INTO PR_CRIS_TARIFA (TAR_ID, TAR_MAR_ID, TAR_DIA_DESDE, TAR_RAN_ID, TAR_CIL_DESDE, "
                  "TAR_CIL_HASTA, TAR_ESF_DESDE, TAR_ESF_HASTA, TAR_PVO, TAR_PVP) "
                  "VALUES (9601, ?, '65', 9701, 0.25, 2, 0, 2, 10.1234, 45.9)", {kMarca});
    s.bd.Ejecutar("INSERT INTO PR_CRIS_SUPLEMENTOS (SUP_ID, SUP_PRV_ID, SUP_SUPLEMENTO, SUP_DESCRIPCION, SUP_PVO, SUP_PVP) "
                  "VALUES (?, ?, 'Antirreflejo', 'Capa doble', 5, 12)", {kSuplemento, kSur});
    // The rows above are inserted before the session starts, and the windows are registered after
    // it.
    ASSERT_TRUE(s.Iniciar());
    RegistrarVentanasCompras();
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Destroys the closed windows while the session is still alive, as it is a member and ends
    // only after TearDown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLocale::setDefault(previo_);
  }
  TfrmTarifas_EditarTarifa* Abrir() {
    auto* f = TfrmFicha::CreateConId<TfrmTarifas_EditarTarifa>(nullptr, kMarca);
    QApplication::setActiveWindow(f);
    return f;
  }
  static void Pulsar(QAbstractButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Enters a value as a user would: select the cell, type, confirm with Return. The row is the
  // grid's row and the column is found by field name, so the order of the columns does not matter.
  static void TeclearCelda(TGridDatos* g, int fila, const char* campo, const QString& texto) {
    ASSERT_ALCANZABLE(g);
    QApplication::setActiveWindow(g->window());
    g->Vista()->setFocus();
    g->Vista()->setCurrentIndex(g->Modelo()->index(fila, g->Columna(QString::fromLatin1(campo))));
    QApplication::processEvents();
    // The first key can open a cell editor that takes the focus, so the target is looked up again
    // for each character; a widget remembered from before would miss the rest. The view is the
    // fallback when nothing has the focus.
    for (QChar c : texto)
      QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : g->Vista(), QString(c));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : g->Vista(), Qt::Key_Return);
    // Several passes, because handling one event can queue others and the caller reads the dataset
    // straight afterwards.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // The row's bands as the dataset holds them: cylinder from, to, sphere from, to.
  static std::vector<Money> Bandas(TfrmTarifas_EditarTarifa* f) {
    std::vector<Money> r;
    for (const char* c : {"TAR_CIL_DESDE", "TAR_CIL_HASTA", "TAR_ESF_DESDE", "TAR_ESF_HASTA"})
      r.push_back(f->cdsTarifas->FieldByName(c)->AsMoney());
    return r;
  }
  static Money M(const char* t) { return Money::FromString(QString::fromLatin1(t)); }

  QTemporaryDir ajustes_;
  QLocale previo_;
  TRespondedorPrueba r;
  // Declared last, so the session is destroyed before the responder.
  TSesionPrueba s;
};

TEST_F(EditarTarifa, UnaFilaNuevaSigueLaEsferaYLasReglasSeEncadenanAlTeclear) {
  auto* f = Abrir();
  EXPECT_EQ(f->txtMarca->text(), "Gama 1.6");
  EXPECT_EQ(f->txtProveedor->text(), "Lentes Sur");
  {
    // As the grid shows the stored row: two decimals, Spanish separators.
    TGridDatos* g = f->gridTarifas;
    auto celda = [g](const char* campo) {
      return g->Modelo()->data(g->Modelo()->index(0, g->Columna(QString::fromLatin1(campo)))).toString();
    };
    EXPECT_EQ(celda("TAR_CIL_DESDE"), "0,25");
    EXPECT_EQ(celda("TAR_CIL_HASTA"), "2,00");
    // Only the display is rounded; the dataset keeps 10.1234, as the new row's cost shows below.
    EXPECT_EQ(celda("TAR_PVO"), "10,12");
    EXPECT_EQ(celda("TAR_PVP"), "45,90");
  }
  Pulsar(f->btnTarifa_Nueva);
  // The new row is still being inserted, so the values below are proposals and nothing is in the
  // table yet.
  ASSERT_EQ(f->cdsTarifas->State(), TDataSetState::dsInsert);
  EXPECT_EQ(f->cdsTarifas->FieldByName("TAR_DIA_DESDE")->AsString(), "65");
  EXPECT_EQ(f->cdsTarifas->FieldByName("TAR_RAN_ID")->AsLargeInt(), 9701);
  // The cylinder band is repeated and the sphere goes on one quarter above the last upper bound: 2
  // + 0.25 = 2.25, up to 4.
  EXPECT_EQ(Bandas(f), (std::vector<Money>{M("0.25"), M("2"), M("2.25"), M("4")}));
  // Raw units are ten-thousandths, so 101234 is 10.1234: the price is copied in full.
  EXPECT_EQ(f->cdsTarifas->FieldByName("TAR_PVO")->AsMoney(), Money::FromRaw(101234));
  EXPECT_EQ(f->cdsTarifas->FieldByName("TAR_PVP")->AsMoney(), M("45.9"));
  const int fila = f->gridTarifas->FilaActual();
  ASSERT_GE(fila, 0);

  struct Caso {
    const char* campo;
    const char* texto;
    std::vector<Money> bandas;
  };
  // Each case starts from the row the previous one left, so the order counts. The upper cylinders
  // fit the lower one plus 1.75, rounded half to even: 0.25 gives 2, 0.75 gives 2.5 and so 2, 2.25
  // gives 4. Changing either cylinder bound puts the sphere back to 0 to 2, the sphere's upper
  // bound changes nothing else, and the diameter resets both bands.
  const Caso casos[] = {
      {"TAR_CIL_DESDE", "0,75", {M("0.75"), M("2"), M("0"), M("2")}},  // 2.5 to even
      {"TAR_CIL_DESDE", "0,25", {M("0.25"), M("2"), M("0"), M("2")}},
      {"TAR_CIL_DESDE", "2,25", {M("2.25"), M("4"), M("0"), M("2")}},
      {"TAR_ESF_HASTA", "6", {M("2.25"), M("4"), M("0"), M("6")}},
      {"TAR_CIL_HASTA", "5", {M("2.25"), M("5"), M("0"), M("2")}},
      {"TAR_DIA_DESDE", "70", {M("0"), M("0"), M("0"), M("2")}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.campo) + " " + c.texto);
    TeclearCelda(f->gridTarifas, fila, c.campo, QString::fromUtf8(c.texto));
    EXPECT_EQ(Bandas(f), c.bandas);
  }
  // the range, set by code as the lookup sets it, runs its rule too
  TeclearCelda(f->gridTarifas, fila, "TAR_CIL_DESDE", "1");
  // The cylinder was typed as 1 just before because the diameter case had left it at 0; without
  // that, the zeros expected here would appear even if the range's rule did nothing.
  f->cdsTarifas->FieldByName("TAR_RAN_ID")->SetValue(9702);
  EXPECT_EQ(Bandas(f), (std::vector<Money>{M("0"), M("0"), M("0"), M("2")}));

  Pulsar(f->btnGuardar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  QSqlQuery q = s.bd.Ejecutar("SELECT TAR_DIA_DESDE, TAR_RAN_ID, TAR_CIL_DESDE, TAR_CIL_HASTA, TAR_ESF_DESDE, TAR_ESF_HASTA, "
                              "TAR_PVO, TAR_PVP FROM PR_CRIS_TARIFA WHERE TAR_MAR_ID = ? AND TAR_ID <> 9601", {kMarca});
  // The stored row is excluded by its id, so the first result is the new row and a second would
  // mean it was saved twice.
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), "70");
  EXPECT_EQ(q.value(1).toLongLong(), 9702);
  EXPECT_EQ(VariantAMoneda(q.value(5)), Money(2));
  EXPECT_EQ(VariantAMoneda(q.value(7)), M("45.9"));
  EXPECT_FALSE(q.next());
}

// Joins the editor to the pricing code: what is typed here must come out of TarificarLent, with
// the decimals intact.
TEST_F(EditarTarifa, LasFilasGuardadasDanElPrecioConQueSeTarificaLaLente) {
  auto* f = Abrir();
  Pulsar(f->btnTarifa_Nueva);  // continues the stored row: cylinder 0.25 to 2, sphere 2.25 to 4
  const int fila = f->gridTarifas->FilaActual();
  ASSERT_GE(fila, 0);
  TeclearCelda(f->gridTarifas, fila, "TAR_PVO", "12,5");
  TeclearCelda(f->gridTarifas, fila, "TAR_PVP", "60,75");
  Pulsar(f->btnGuardar);
  ASSERT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();

  // Priced as a sale prices the lens, from the maker's rows just saved.
  struct Caso {
    double cilindro, esfera;
    const char *coste, *pvp;
  };
  // Bounds are inclusive: cylinder 2 with sphere 4 still gets the typed price. One quarter beyond
  // either bound, sphere 4.25 or cylinder 2.25, no row matches and both amounts come back as 0.
  const Caso casos[] = {
      {1, 1, "10.1234", "45.9"},   // the stored row
      {1, 3, "12.5", "60.75"},     // the typed one
      {2, 4, "12.5", "60.75"},     // its upper bounds
      {1, 4.25, "0", "0"},         // beyond both: no price
      {2.25, 1, "0", "0"},
  };
  // Created after the save and given only the brand's id, so it knows nothing of the form's
  // pending rows.
  TdmTarifas tarifas;
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << "cil " << c.cilindro << " esf " << c.esfera);
    Money coste, pvp;
    QVariant rango, diametro;
    tarifas.TarificarLent(kMarca, "65", c.cilindro, c.esfera, coste, pvp, rango, diametro, {});
    EXPECT_EQ(coste, M(c.coste)) << coste.ToString().toStdString();
    EXPECT_EQ(pvp, M(c.pvp)) << pvp.ToString().toStdString();
  }
}

TEST_F(EditarTarifa, UnSuplementoAnadidoMuestraSuNombreYNoSeRepite) {
  auto* f = Abrir();
  // Called directly with the supplement's id, in place of choosing it in the search window. True
  // means it was added.
  EXPECT_TRUE(f->buscarSuplementoSeleccionarRegistre(kSuplemento));
  auto* m = f->gridSuplementos->Modelo();
  ASSERT_EQ(m->rowCount(), 1);
  EXPECT_EQ(m->data(m->index(0, f->gridSuplementos->Columna("SUP_SUPLEMENTO"))).toString(), "Antirreflejo");
  // The second attempt returns false, shows one message and leaves the single row as it was.
  EXPECT_FALSE(f->buscarSuplementoSeleccionarRegistre(kSuplemento));
  EXPECT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(m->rowCount(), 1);
  Pulsar(f->btnGuardar);
  // The count is still the one from the repeated supplement, so the save itself added no message.
  EXPECT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  QSqlQuery q = s.bd.Ejecutar("SELECT SXP_SUP_ID, SXP_PVO, SXP_PVP FROM PR_CRIS_SUP_X_MAR WHERE SXP_MAR_ID = ?", {kMarca});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong(), kSuplemento);
  // The amounts are the supplement's own 5 and 12, taken over without being typed.
  EXPECT_EQ(VariantAMoneda(q.value(1)), Money(5));
  EXPECT_EQ(VariantAMoneda(q.value(2)), Money(12));
  // Closed before reopening, so that the name checked next comes from a new form and not from the
  // pending row.
  f->CerrarConfirmando(false, false);
  // reopened, the saved row shows the same name
  auto* g = Abrir();
  EXPECT_EQ(g->gridSuplementos->Modelo()->data(g->gridSuplementos->Modelo()->index(
                0, g->gridSuplementos->Columna("SUP_SUPLEMENTO"))).toString(),
            "Antirreflejo");
}

TEST_F(EditarTarifa, UnGuardadoRechazadoConservaLasFilasPendientesYDiceElMotivo) {
  s.bd.Definir("CREATE EXCEPTION E_TARIFA_PRUEBA 'Precio no admitido'");
  // Refuses only a price of 999, so the same form can be saved once that price is corrected.
  s.bd.Definir("CREATE TRIGGER TR_TARIFA_PRUEBA FOR PR_CRIS_TARIFA BEFORE INSERT AS BEGIN "
               "IF (NEW.TAR_PVP = 999) THEN EXCEPTION E_TARIFA_PRUEBA; END");
  auto* f = Abrir();
  Pulsar(f->btnTarifa_Nueva);
  TeclearCelda(f->gridTarifas, f->gridTarifas->FilaActual(), "TAR_PVP", "999");
  EXPECT_TRUE(f->buscarSuplementoSeleccionarRegistre(kSuplemento));
  Pulsar(f->btnGuardar);
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_TRUE(r.Contiene("Precio no admitido")) << r.Textos().join('|').toStdString();
  // One row means just the stored one. The supplement was valid, yet it is not saved either: a
  // refusal in one table must undo the whole save.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM PR_CRIS_TARIFA WHERE TAR_MAR_ID = ?", {kMarca}).toInt(), 1);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM PR_CRIS_SUP_X_MAR WHERE SXP_MAR_ID = ?", {kMarca}).toInt(), 0);
  // The form still holds the stored row plus the refused one, and the supplement, so the user can
  // correct and save again without retyping.
  EXPECT_EQ(f->cdsTarifas->RecordCount(), 2);
  EXPECT_EQ(f->cdsSuplementos->RecordCount(), 1);

  // Goes back to the refused row by its price, since the correction must be typed in that row and
  // not in the stored one.
  f->cdsTarifas->Locate("TAR_PVP", 999);
  TeclearCelda(f->gridTarifas, f->gridTarifas->FilaActual(), "TAR_PVP", "99");
  Pulsar(f->btnGuardar);
  // Still the first refusal's message; the second save adds none, and both tables now gain their
  // row.
  EXPECT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM PR_CRIS_TARIFA WHERE TAR_MAR_ID = ?", {kMarca}).toInt(), 2);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM PR_CRIS_SUP_X_MAR WHERE SXP_MAR_ID = ?", {kMarca}).toInt(), 1);
}

TEST_F(EditarTarifa, ElBotonTarifaDeLaMarcaDeLentesAbreElEditor) {
  auto* m = TfrmFicha::CreateConId<TfrmProveedor_Marca_Lentes>(nullptr, kMarca);
  QApplication::setActiveWindow(m);
  Pulsar(m->btnTarifa);
  TfrmTarifas_EditarTarifa* f = nullptr;
  // The editor opens as a window of its own, so it is looked for among the top-level ones; the
  // visible check skips instances that are hidden.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* e = qobject_cast<TfrmTarifas_EditarTarifa*>(w); e && e->isVisible()) f = e;
  ASSERT_NE(f, nullptr);
  // The editor's key is the brand's id, not that of a price row, so it must match the form it was
  // opened from.
  EXPECT_EQ(f->Clave(), kMarca);
  EXPECT_FALSE(f->btnNou->isVisible());
  EXPECT_FALSE(f->btnBorrar->isVisible());
}

}  // namespace
