// The sales statistics over a small fixture of two years: the months of "CX_Estadistica", the
// seller's days and the collections' months reconciled with bare sums of the same rows under
// both date rules, by hand figures; the windows driven by keys; the print with its chart.
#include <QChartView>
#include <QLabel>
#include <QPushButton>
#include <QSqlRecord>
#include <QToolButton>

#include "frame/forms/Gestion.h"
#include "purchasing/Proveedor_Marca_Gestion.h"
#include "report/Report.h"
#include "results/Estadisticas.h"
#include "tests/results/EstadisticasPrueba.h"

namespace {

// Checks the same few sales along three paths: the stored procedure read directly, the windows
// that show the figures, and the printed reports. Meses reads the procedure's months and Bare sums
// the underlying lines without it, so an error in the procedure's grouping shows as a difference
// between the two. The date rule is a shared setting changed by PorUltimoCobro, not an argument of
// either helper's query, so it has to be set before the figures are read. In results the suffix _1
// is the first year or period and _2 the second, and the windows do not all put the same year
// first.
class Estadisticas : public TEstadisticasPrueba {
 protected:
  // The months of the procedure for 2024 and 2025 with the filters given (SQL literals or null).
  std::unique_ptr<TClientDataSet> Meses(const QString& filtros) {
    // The filters are pasted in as SQL text because each may be a number or the word null. The
    // string must hold seven values in the procedure's order, of which the first five are used
    // here: shop, seller, group, category and supplier.
    auto ds = std::make_unique<TClientDataSet>();
    ds->SetConnectionName(s.bd.NombreConexion());
    ds->SetCommandText(QStringLiteral("select * from \"CX_Estadistica\"('2024-01-01', '2024-12-31', '2025-01-01', '2025-12-31', %1)")
                           .arg(filtros));
    ds->Open();
    return ds;
  }
  // The same lines summed bare: sales (not quotations) of the year by the rule's date column.
  QString Bare(const char* expresion, const QString& fecha, int ano, const QString& filtro) {
    // The two-string arg fills %1 and %2 in one pass; the chained calls then take the lowest
    // marker left, the year for %3 and the filter for %4. The filter must be empty or begin with
    // AND, as it is appended to the WHERE clause.
    return Valor(QStringLiteral("SELECT SUM(%1) FROM VT_VENTAS V JOIN VT_PRODUCTOS P ON P.VPR_VTA_ID = V.ID "
                                "WHERE V.VTA_VENTA = 1 AND EXTRACT(YEAR FROM V.%2) = %3 %4")
                     .arg(QString::fromLatin1(expresion), fecha)
                     .arg(ano)
                     .arg(filtro));
  }
};

// Takes the sale's percentage off each line and rounds to cents before SUM adds them up. In sale
// 1, with 10 %, the lines of 100 and 45 give 90.00 + 40.50 = 130.50. Rounding only the final sum
// could differ by cents.
const char* kPvpLinea = "CAST(P.VPR_IMPORTE_TOTAL * (100 - V.VTA_DTO) / 100 AS NUMERIC(18,2))";

// January by sale date is 130.50 of sale 1 less the return of 100, hence 30.50. By last payment
// the return stays alone in January, −100.00, and February takes 60 + 130.50 = 190.50.
TEST_F(Estadisticas, LosMesesDelProcedimientoCuadranConLasLineasBajoAmbasReglas) {
  const QString a = QString::number(optica);
  const struct {
    bool porCobro;
    QString filtros, sqlFiltro;
    QStringList pvp2, uds2, pvp1;  // months 1..3
  } casos[] = {
      // By sale date: January holds sale 1 and the return, February sale 2; 2024 has sale 3 in February.
      {false, a + ", null, null, null, null, null, null", "AND V.ID_EMPRESA = " + a,
       {"30.50", "60.00", "0.00"}, {"2.00", "1.00", "0.00"}, {"0.00", "30.00", "0.00"}},
      // Every shop: sale 4 of the other shop joins January.
      {false, "null, null, null, null, null, null, null", "", {"230.50", "60.00", "0.00"}, {"3.00", "1.00", "0.00"},
       {"0.00", "30.00", "0.00"}},
      // By last payment: sale 1 moves to February, sale 3 to March.
      {true, a + ", null, null, null, null, null, null", "AND V.ID_EMPRESA = " + a,
       {"-100.00", "190.50", "0.00"}, {"-1.00", "4.00", "0.00"}, {"0.00", "0.00", "30.00"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.filtros.toStdString() + (c.porCobro ? " por cobro" : " por fecha"));
    // Meses does not receive the rule, so the setting must be in place before it runs; Bare is
    // given the matching date column instead.
    PorUltimoCobro(c.porCobro);
    auto m = Meses(c.filtros);
    // Months without sales must come as rows too, or the positions taken by mid(0, 3) would no
    // longer be January to March.
    ASSERT_EQ(m->RecordCount(), 12);
    EXPECT_EQ(m->FieldByName("MES_DESCRIPCION")->AsString(), QStringLiteral("Enero"));
    EXPECT_EQ(Columna(m.get(), "PVP_2").mid(0, 3), c.pvp2);
    EXPECT_EQ(Columna(m.get(), "UNIDADES_2").mid(0, 3), c.uds2);
    EXPECT_EQ(Columna(m.get(), "PVP_1").mid(0, 3), c.pvp1);
    const QString fecha = c.porCobro ? QStringLiteral("VTA_FECHA_COBRO") : QStringLiteral("VTA_FECHA");
    // These sums cover all twelve months, so an amount that wrongly fell after March, which the
    // three-month lists cannot show, is caught here.
    EXPECT_EQ(Suma(m.get(), "PVP_2"), Bare(kPvpLinea, fecha, 2025, c.sqlFiltro));
    EXPECT_EQ(Suma(m.get(), "UNIDADES_2"), Bare("P.VPR_UNIDADES", fecha, 2025, c.sqlFiltro));
    EXPECT_EQ(Suma(m.get(), "PVP_1"), Bare(kPvpLinea, fecha, 2024, c.sqlFiltro));
    EXPECT_EQ(Suma(m.get(), "TOTAL_2"), Bare("P.VPR_IMPORTE_TOTAL", fecha, 2025, c.sqlFiltro));
  }
}

TEST_F(Estadisticas, CostesDescuentosYFiltrosDelProcedimiento) {
  auto m = Meses(QString::number(optica) + ", null, null, null, null, null, null");
  // January: cost 48.40 + 12.10 − 48.40, discounts 10 + 9.50, list total 100 + 45 − 100.
  EXPECT_EQ(Columna(m.get(), "PVO_2")[0], QStringLiteral("12.10"));
  EXPECT_EQ(Columna(m.get(), "DTO_PVP_2")[0], QStringLiteral("19.50"));
  EXPECT_EQ(Columna(m.get(), "TOTAL_2")[0], QStringLiteral("45.00"));
  EXPECT_EQ(Suma(m.get(), "DTO_PVO_2"), QStringLiteral("0.00"));
  // Every row sets one filter and leaves the shop null, which is why the other shop's sale of
  // 200.00 can appear. The amounts compared are sums of the whole of 2025.
  const struct {
    QString filtros, pvp2;
  } casos[] = {
      {QStringLiteral("null, %1, null, null, null, null, null").arg(kBea), "60.00"},   // the seller
      {QStringLiteral("null, null, 5, null, null, null, null"), "40.50"},              // the group Otros (L12)
      {QStringLiteral("null, null, null, 2, null, null, null"), "60.00"},              // the category of sunglasses
      {QStringLiteral("null, null, 2, null, null, null, null"), "200.00"},             // Cristales, other shop
      {QStringLiteral("null, null, null, null, 999, null, null"), "0.00"},             // a supplier with nothing
  };
  // The temporary data set returned by Meses lives until Suma has read it; keeping only the
  // pointer from get() for a later statement would leave it dangling.
  for (const auto& c : casos) EXPECT_EQ(Suma(Meses(c.filtros).get(), "PVP_2"), c.pvp2) << c.filtros.toStdString();
}

TEST_F(Estadisticas, ComparacionAnualConElTecladoYSuPorcentaje) {
  ASSERT_TRUE(AbrirVentana("actResEstadisticas_Ventas"));
  auto* f = Abierta<TfrmEstadistica_Ventas>();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Estadística de las Ventas (anuales)"));
  // Today 10 March 2025: last year against this one.
  EXPECT_EQ(f->cmbAno1->currentText(), QStringLiteral("2.024"));
  EXPECT_EQ(f->cmbAno2->currentText(), QStringLiteral("2.025"));
  // The list runs over the years 2100 to 1900 with both ends included, 201 entries.
  EXPECT_EQ(f->cmbAno1->count(), 201);
  EXPECT_EQ(f->gridEstadistica->TextoPie("PVP_1"), QStringLiteral("30,00"));
  EXPECT_EQ(f->gridEstadistica->TextoPie("PVP_2"), QStringLiteral("90,50"));
  // The year's percentage from the totals: (90.50 − 30) × 100 / 30.
  EXPECT_EQ(f->gridEstadistica->TextoPie("DiferenciaPorcentaje"), QStringLiteral("201,67"));
  // The to-date box matches the whole year's percentage only because the fixture's sales in both
  // years fall before 10 March.
  EXPECT_EQ(f->txtPorcentaje->text(), QStringLiteral("201,67"));
  EXPECT_EQ(f->txtPorcentaje->palette().color(QPalette::Base), QColor(0, 255, 0));
  EXPECT_EQ(f->txtPorcentaje->palette().color(QPalette::Text), QColor(0, 0, 0));
  EXPECT_EQ(f->lblAFecha->text(), QStringLiteral("Total ventas a 10/03"));
  EXPECT_EQ(f->txtVentasAFecha_1->toolTip(), QStringLiteral("Ventas hasta 10/03/2024"));
  // A month without sales in year 1 shows 0 % and the difference cell of January is lime.
  auto* modelo = f->gridEstadistica->Modelo();
  // The column positions are looked up by field name once and used again after the model has been
  // replaced; only the model pointer has to be fetched anew.
  const int pje = f->gridEstadistica->Columna("DiferenciaPorcentaje"), dif = f->gridEstadistica->Columna("Diferencia");
  EXPECT_EQ(modelo->data(modelo->index(0, pje), Qt::DisplayRole).toString(), QStringLiteral("0"));
  // 30.50 goes to the even neighbour 30, not to 31, before year 1's 0 is subtracted.
  EXPECT_EQ(modelo->data(modelo->index(0, dif), Qt::DisplayRole).toString(), QStringLiteral("30"));
  EXPECT_EQ(modelo->data(modelo->index(0, dif), Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 0));

  // The years swapped from the keyboard: each change reads again.
  Elegir(f->cmbAno1, QStringLiteral("2.025"));
  Elegir(f->cmbAno2, QStringLiteral("2.024"));
  EXPECT_EQ(f->gridEstadistica->TextoPie("PVP_1"), QStringLiteral("90,50"));
  EXPECT_EQ(f->gridEstadistica->TextoPie("PVP_2"), QStringLiteral("30,00"));
  // The base is now the larger year: (30 − 90.50) × 100 / 90.50 = −66.85, not the earlier figure
  // with its sign changed.
  EXPECT_EQ(f->gridEstadistica->TextoPie("DiferenciaPorcentaje"), QStringLiteral("-66,85"));
  EXPECT_EQ(f->txtPorcentaje->text(), QStringLiteral("-66,85"));
  EXPECT_EQ(f->txtPorcentaje->palette().color(QPalette::Base), QColor(255, 0, 0));
  EXPECT_EQ(f->txtPorcentaje->palette().color(QPalette::Text), QColor(255, 255, 255));
  // January: 0 − 30 (30.50 rounds to 30): white on red. (Each read gives the grid a new model.)
  modelo = f->gridEstadistica->Modelo();
  EXPECT_EQ(modelo->data(modelo->index(0, dif), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_EQ(modelo->data(modelo->index(0, dif), Qt::ForegroundRole).value<QColor>(), QColor(255, 255, 255));

  // A year without sales to date: the box is empty.
  Elegir(f->cmbAno1, QStringLiteral("2.023"));
  EXPECT_EQ(f->txtPorcentaje->text(), QString());
  // With nothing in year 1 the grid's footer shows 0,00 while the box above it stays empty; the
  // two follow different rules for an empty base.
  EXPECT_EQ(f->gridEstadistica->TextoPie("DiferenciaPorcentaje"), QStringLiteral("0,00"));
}

TEST_F(Estadisticas, El29DeFebreroLosTotalesAFechaDeUnAnoNoBisiesto) {
  // The date is set before the window opens, so that its year-to-date limits are worked out from a
  // 29 February.
  hoy = QDate(2028, 2, 29);
  ASSERT_TRUE(AbrirVentana("actResEstadisticas_Ventas"));
  auto* f = Abierta<TfrmEstadistica_Ventas>();
  ASSERT_TRUE(f);
  Elegir(f->cmbAno1, QStringLiteral("2.024"));
  Elegir(f->cmbAno2, QStringLiteral("2.025"));
  EXPECT_EQ(f->txtVentasAFecha_1->toolTip(), QStringLiteral("Ventas hasta 29/02/2024"));
  // 2025 has no 29 February, so its limit falls back to the 28th, whereas 2024 keeps the 29th.
  EXPECT_EQ(f->txtVentasAFecha_2->toolTip(), QStringLiteral("Ventas hasta 28/02/2025"));
  EXPECT_EQ(f->txtVentasAFecha_1->text(), QStringLiteral("30,00"));
  // Sale 2 of 20 February is still inside the shortened limit, so the total is the full 30.50 +
  // 60.00.
  EXPECT_EQ(f->txtVentasAFecha_2->text(), QStringLiteral("90,50"));
}

TEST_F(Estadisticas, DosImpresionesSeguidasDejanLaConfiguracionYLlevanElGrafico) {
  // Flattens every row and column of the configuration table into one list of texts, so that a
  // change in any field, whichever it is, makes the later comparison fail.
  auto fila = [this] {
    QSqlQuery q = s.bd.Ejecutar(QStringLiteral("SELECT * FROM AX_CONFIG"));
    QStringList t;
    while (q.next())
      for (int i = 0; i < q.record().count(); ++i) t << q.value(i).toString();
    return t;
  };
  const QStringList antes = fila();
  ASSERT_TRUE(AbrirVentana("actResEstadisticas_Ventas_Cobros"));
  auto* f = Abierta<TfrmEstadistica_Ventas_Cobros>();
  ASSERT_TRUE(f);
  // The second lap shows that the first print left the window able to print again, with one chart
  // in the report and not two.
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    ASSERT_ALCANZABLE(f->btnImprimir);
    QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(f->Vista) << r.Textos().join('|').toStdString();
    const TfrxPreparedReport& inf = f->Vista->Informe();
    std::vector<const TfrxElemento*> graficos;
    // The chart is gathered from all the pages, as one drawn again on a later page would be missed
    // by looking at the first alone.
    for (int p = 0; p < inf.NumPaginas(); ++p)
      for (const TfrxElemento* e : inf.Elementos(p, "Grafic")) graficos.push_back(e);
    ASSERT_EQ(graficos.size(), 1u);
    EXPECT_EQ(graficos[0]->imagen.size(), QSize(640, 360));
    EXPECT_TRUE(inf.Textos(0).join('\n').contains(QStringLiteral("2.024"))) << inf.Textos(0).join('|').toStdString();
    // The preview is closed and the pending events handled before the button is clicked again for
    // the next lap.
    f->Vista->close();
    QApplication::processEvents();
  }
  EXPECT_EQ(fila(), antes);
  // Equal rows in the table are not enough: an edit begun and never posted would leave the
  // database unchanged, so the data set's state is checked as well.
  EXPECT_FALSE(dmData->tbConfig->Editing());
  // The chart is back in the window at its own size.
  EXPECT_NE(f->chrtGrafic->size(), QSize(640, 360));
}

TEST_F(Estadisticas, VentasContraCobrosPorMesBajoAmbasReglas) {
  // 2025, shop A. Collected by payment date: February 50 + 40 + 30; on account 30 with sale 1.
  const struct {
    bool porCobro;
    // The benefit is sales less cost. By sale date January gives 30.50 − 12.10 = 18.40; by last
    // payment only the return is left there, −100 + 48.40 = −51.60.
    QStringList cobros, ventas, beneficios;  // January, February
  } casos[] = {
      {false, {"30.00", "120.00"}, {"30.50", "60.00"}, {"18.40", "35.80"}},
      // Sale 1 counts in February by its last payment, with its amount on account.
      {true, {"0.00", "150.00"}, {"-100.00", "190.50"}, {"-51.60", "105.80"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porCobro);
    PorUltimoCobro(c.porCobro);
    ASSERT_TRUE(AbrirVentana("actResEstadisticas_Ventas_Cobros"));
    auto* f = Abierta<TfrmEstadistica_Ventas_Cobros>();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->cmbAno2->currentText(), QStringLiteral("2.025"));
    EXPECT_EQ(Columna(f->cdsEstadistica, "TotalCobros_2").mid(0, 2), c.cobros);
    EXPECT_EQ(Columna(f->cdsEstadistica, "Ventas_2").mid(0, 2), c.ventas);
    EXPECT_EQ(Columna(f->cdsEstadistica, "Beneficios_2").mid(0, 2), c.beneficios);
    // The year's collections are every payment of the shop plus the amounts on account.
    const QString a = QString::number(optica);
    // Payments are taken by their own date under both rules, and only the amount on account
    // follows the sale's date or that of its last payment. The upper limit is exclusive, so the
    // whole of 31 December counts even if the column holds a time.
    const Money bare = VariantAMoneda(s.bd.Valor("SELECT SUM(VPA_IMPORTE) FROM VT_PAGOS WHERE ID_EMPRESA = " + a +
                                                 " AND VPA_FECHA >= '2025-01-01' AND VPA_FECHA < '2026-01-01'")) +
                       VariantAMoneda(s.bd.Valor(QStringLiteral("SELECT SUM(VTA_A_CTA_IMPORTE) FROM VT_VENTAS WHERE VTA_VENTA = 1 "
                                                                "AND ID_EMPRESA = %1 AND EXTRACT(YEAR FROM %2) = 2025")
                                                     .arg(a, c.porCobro ? "VTA_FECHA_COBRO" : "VTA_FECHA")));
    EXPECT_EQ(Suma(f->cdsEstadistica, "TotalCobros_2"), bare.ToString(2));
    // The rule moves the 30 on account from January to February, inside the same year: 30 + 120
    // and 0 + 150 both make 150,00.
    EXPECT_EQ(f->gridEstadistica->TextoPie("TotalCobros_2"), c.porCobro ? QStringLiteral("150,00") : QStringLiteral("150,00"));
    // Sale 3 likewise only moves from February to March of 2024.
    EXPECT_EQ(Suma(f->cdsEstadistica, "Ventas_1"), c.porCobro ? QStringLiteral("30.00") : QStringLiteral("30.00"));
    f->CerrarConfirmando(false, false);
    // Deferred deletions wait for the event loop, so they are forced here; the old window is then
    // gone when the next case opens its own and looks for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(Estadisticas, ElVendedorPorDiasConLasFechasTecleadas) {
  ASSERT_TRUE(AbrirVentana("actResEstadisticas_Ventas_Mensuales"));
  auto* f = Abierta<TfrmEsadisticas_Ventas_Mensuales>();
  ASSERT_TRUE(f);
  // The previous month of 10 March 2025, everybody: sale 2 on the 20th.
  EXPECT_EQ(f->datDesde->Fecha(), QDate(2025, 2, 1));
  EXPECT_EQ(f->datHasta->Fecha(), QDate(2025, 2, 28));
  ASSERT_EQ(f->cdsEstadistica->RecordCount(), 1);
  EXPECT_EQ(f->cdsEstadistica->FieldByName("VTA_FECHA")->AsDate(), QDate(2025, 2, 20));

  // The start is typed first, so the range never runs backwards: 1 January to 28 February, then to
  // 31 January. Typing the end first would leave 1 February to 31 January for a moment.
  TeclearFecha(f->datDesde, QStringLiteral("01/01/2025"));
  TeclearFecha(f->datHasta, QStringLiteral("31/01/2025"));
  Elegir(f->cmbEmpleado, QStringLiteral("Ana Arce"));
  ASSERT_EQ(f->cdsEstadistica->RecordCount(), 2);
  EXPECT_EQ(Columna(f->cdsEstadistica, "PVP"), (QStringList{"130.50", "-100.00"}));
  EXPECT_EQ(Columna(f->cdsEstadistica, "DESCUENTOS"), (QStringList{"19.50", "0.00"}));
  // Each day's sales less its cost: 130.50 − 60.50 = 70.00 for sale 1, and −100 + 48.40 = −51.60
  // for the return.
  EXPECT_EQ(Columna(f->cdsEstadistica, "Beneficios"), (QStringList{"70.00", "-51.60"}));
  EXPECT_EQ(Columna(f->cdsEstadistica, "UNIDADES"), (QStringList{"3.00", "-1.00"}));
  EXPECT_EQ(f->gridEstadistica->TextoPie("PVP"), QStringLiteral("30,50"));

  // By last payment the days are those of the payments, and the period's days add up to the lines.
  PorUltimoCobro(true);
  Elegir(f->cmbEmpleado, QStringLiteral("(Todos)"));
  TeclearFecha(f->datHasta, QStringLiteral("28/02/2025"));
  // The return comes first now, since sale 1 has moved from January to its payment day in
  // February.
  EXPECT_EQ(Columna(f->cdsEstadistica, "PVP"), (QStringList{"-100.00", "130.50", "60.00"}));
  EXPECT_EQ(f->cdsEstadistica->FieldByName("VTA_FECHA")->AsDate(), QDate(2025, 1, 20));
  // BETWEEN includes both ends, as the window's two dates do; the total is −100 + 130.50 + 60 =
  // 90.50.
  EXPECT_EQ(Suma(f->cdsEstadistica, "PVP"),
            Valor(QStringLiteral("SELECT SUM(%1) FROM VT_VENTAS V JOIN VT_PRODUCTOS P ON P.VPR_VTA_ID = V.ID WHERE V.VTA_VENTA = 1 "
                                 "AND V.ID_EMPRESA = %2 AND V.VTA_FECHA_COBRO BETWEEN '2025-01-01' AND '2025-02-28'")
                      .arg(QString::fromLatin1(kPvpLinea))
                      .arg(optica)));
}

TEST_F(Estadisticas, EstadisticaPorLineaYCategoriaSoloAlBuscar) {
  ASSERT_TRUE(AbrirVentana("actResEstadisticas"));
  auto* f = Abierta<TfrmEstadistica>();
  ASSERT_TRUE(f);
  // This year first; nothing read until asked.
  EXPECT_EQ(f->cmbAno1->currentText(), QStringLiteral("2.025"));
  EXPECT_EQ(f->cmbAno2->currentText(), QStringLiteral("2.024"));
  EXPECT_FALSE(f->cdsEstadistica->Active());
  // Until a line is chosen the category list holds just its entry for all; choosing Otros fills it
  // with that line's categories.
  EXPECT_EQ(f->cmbCategoria->count(), 1);
  Elegir(f->cmbAreaComercio, QStringLiteral("Otros"));
  QStringList categorias;
  for (int i = 0; i < f->cmbCategoria->count(); ++i) categorias << f->cmbCategoria->itemText(i);
  EXPECT_EQ(categorias, (QStringList{"(Todos)", "Estuches", "Líquidos"}));
  Elegir(f->cmbCategoria, QStringLiteral("Líquidos"));
  ASSERT_ALCANZABLE(f->btnResultados);
  QTest::mouseClick(f->btnResultados, Qt::LeftButton);
  ASSERT_TRUE(f->cdsEstadistica->Active());
  // This window puts 2025 first, so PVP_1 is the current year here, unlike in the yearly
  // comparison.
  EXPECT_EQ(f->gridEstadistica->TextoPie("PVP_1"), QStringLiteral("40,50"));
  EXPECT_EQ(f->gridEstadistica->TextoPie("PVP_2"), QStringLiteral("0,00"));
  // The line alone: Otros holds L12 in 2025 and L31 in 2024.
  Elegir(f->cmbCategoria, QStringLiteral("(Todos)"));
  // Changing the category does not read by itself, so the button has to be pressed again before
  // the footers are checked.
  QTest::mouseClick(f->btnResultados, Qt::LeftButton);
  EXPECT_EQ(f->gridEstadistica->TextoPie("PVP_1"), QStringLiteral("40,50"));
  EXPECT_EQ(f->gridEstadistica->TextoPie("PVP_2"), QStringLiteral("30,00"));
}

}  // namespace

namespace {

TEST_F(Estadisticas, LaMarcaElegidaEnSuListaFiltraLaEstadistica) {
  s.bd.Ejecutar(QStringLiteral("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (61, 100, 1, 'Sol Mar')"));
  s.bd.Ejecutar(QStringLiteral("UPDATE VT_PRODUCTOS SET VPR_MAR_ID = 61 WHERE ID_LINEA = 21"));
  ASSERT_TRUE(AbrirVentana("actResEstadisticas"));
  auto* f = Abierta<TfrmEstadistica>();
  ASSERT_TRUE(f);
  // The line is chosen before the brand list is opened, because the list takes it over: its
  // Monturas button must come up already checked.
  Elegir(f->cmbAreaComercio, QStringLiteral("Monturas"));
  ASSERT_ALCANZABLE(f->btnBuscarMarca);
  QTest::mouseClick(f->btnBuscarMarca, Qt::LeftButton);
  QApplication::processEvents();
  TfrmProveedor_Marca_Gestion* l = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmProveedor_Marca_Gestion*>(w); x && x->isVisible()) l = x;
  ASSERT_TRUE(l);
  EXPECT_TRUE(l->btnMonturas->isChecked());
  TGridDatos* g = l->gridResultats;
  auto* m = g->Modelo();
  // Stays −1 when the brand is not listed, so the assertion below stops the test before a click is
  // aimed at a row that does not exist.
  int fila = -1;
  for (int i = 0; i < m->rowCount(); ++i)
    if (m->data(m->index(i, g->Columna("MAR_MARCA"))).toString() == QLatin1String("Sol Mar")) fila = i;
  ASSERT_GE(fila, 0);
  const QRect rect = g->Vista()->visualRect(m->index(fila, g->Columna("MAR_MARCA")));
  // The view's cells receive the mouse through its viewport, and visualRect gives its rectangle in
  // those same coordinates, so its centre lands on the brand's cell.
  QTest::mouseDClick(g->Vista()->viewport(), Qt::LeftButton, {}, rect.center());
  QApplication::processEvents();
  EXPECT_EQ(f->txtMarca->text(), QStringLiteral("Sol Mar"));
  // The name is only what the user sees; the id is checked too, as two brands could share a name.
  EXPECT_EQ(f->TagMarca, 61);
  QTest::mouseClick(f->btnResultados, Qt::LeftButton);
  // Only sale 2's line (February 2025) is of that brand.
  EXPECT_EQ(f->gridEstadistica->TextoPie("PVP_1"), QStringLiteral("60,00"));
  EXPECT_EQ(f->gridEstadistica->TextoPie("PVP_2"), QStringLiteral("0,00"));
}

}  // namespace

namespace {

TEST_F(Estadisticas, CadaEstadisticaImprimeSuPlantillaConElGrafico) {
  const struct {
    const char* accion;
    const char* texto;  // a text the page must carry
  } casos[] = {{"actResEstadisticas_Ventas", "Primer Año: 2.024"},
               {"actResEstadisticas", "Primer Año: 2.025"},
               {"actResEstadisticas_Ventas_Mensuales", "Desde 01/02/2025 hasta 28/02/2025"},
               {"actResEstadisticas_Ventas_Cobros", "Estadísticas de Ventas y Cobros"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.accion);
    ASSERT_TRUE(AbrirVentana(QString::fromLatin1(c.accion)));
    TfrmEstadisticaBase* f = nullptr;
    // The windows are of different classes, so the open one is found through their common base.
    // Hidden windows are passed over.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* x = dynamic_cast<TfrmEstadisticaBase*>(w); x && x->isVisible()) f = x;
    ASSERT_TRUE(f);
    // This window reads nothing until asked, so its results are requested before printing; the
    // other three have their data on opening.
    if (auto* e = dynamic_cast<TfrmEstadistica*>(f)) QTest::mouseClick(e->btnResultados, Qt::LeftButton);
    ASSERT_ALCANZABLE(f->btnImprimir);
    QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(f->Vista) << r.Textos().join('|').toStdString();
    const TfrxPreparedReport& inf = f->Vista->Informe();
    int graficos = 0;
    for (int p = 0; p < inf.NumPaginas(); ++p) graficos += int(inf.Elementos(p, "Grafic").size());
    EXPECT_EQ(graficos, 1);
    EXPECT_TRUE(inf.Textos(0).join('\n').contains(QString::fromUtf8(c.texto))) << inf.Textos(0).join('|').toStdString();
    f->Vista->close();
    f->CerrarConfirmando(false, false);
    // Without this the closed window could still exist during the next lap, when the top-level
    // windows are searched again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Checked after all four prints, so a message shown during any of them fails the test even if
  // its report came out.
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

}  // namespace
