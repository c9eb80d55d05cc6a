// The sales journal and the sales by employee over the two-year fixture: the journal's sales,
// collections and breakdowns reconciled with their sources under both date rules, opened by the
// dates typed; a double click opens the sale; the employee's share by the percentage rule.
#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

#include "results/Ventas_Diario.h"
#include "tests/results/EstadisticasPrueba.h"

namespace {

class VentasDiario : public TEstadisticasPrueba {
 protected:
  // name -> "units amount average percentage" of a breakdown
  static QMap<QString, QString> Desglose(TClientDataSet* ds, const char* nombre, const char* importe, bool medio) {
    QMap<QString, QString> out;
    for (int r = 0; r < ds->RecordCount(); ++r) {
      auto v = [&](const char* c) { return ds->ValueAt(r, ds->FieldByName(QString::fromLatin1(c))->Index()); };
      QString t = medio ? QString::number(v("UNIDADES").toInt()) + ' ' : QString();
      t += VariantAMoneda(v(importe)).ToString(2);
      if (medio) t += ' ' + VariantAMoneda(v("ImporteMedio")).ToString(2);
      t += ' ' + VariantAMoneda(v("Porcentaje")).ToString(2);
      out[v(nombre).toString()] = t;
    }
    return out;
  }
  static QStringList Textos(std::initializer_list<QLineEdit*> cajas) {
    QStringList t;
    for (QLineEdit* e : cajas) t << e->text();
    return t;
  }
};

TEST_F(VentasDiario, AbreEnLasVentasDeAyerDeLaOpticaYLasFechasTecleadas) {
  hoy = QDate(2025, 2, 21);
  ASSERT_TRUE(AbrirVentana("actResultados_DiarioVentas"));
  auto* f = Abierta<TfrmVentas_Diario>();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Diario de Ventas"));
  EXPECT_EQ(f->datDesde->Fecha(), QDate(2025, 2, 20));
  EXPECT_EQ(Columna(f->cdsDiario, "ID"), QStringList{"2.00"});

  TeclearFecha(f->datDesde, QStringLiteral("01/01/2025"));
  TeclearFecha(f->datHasta, QStringLiteral("28/02/2025"));
  // The other shop's sale and the quotation are left out.
  EXPECT_EQ(Columna(f->cdsDiario, "ID"), (QStringList{"1.00", "6.00", "2.00"}));
  EXPECT_EQ(Columna(f->cdsDiario, "VTA_IMPORTE_TOTAL"), (QStringList{"130.50", "-100.00", "60.00"}));
  // Sale 1: 30 on account, 50 paid and 18 of the invoice's 30; sale 2: 40 and the other 12.
  EXPECT_EQ(Columna(f->cdsDiario, "PAGOS"), (QStringList{"68.00", "0.00", "52.00"}));
  EXPECT_EQ(Columna(f->cdsDiario, "Cobros"), (QStringList{"98.00", "0.00", "52.00"}));
  EXPECT_EQ(Columna(f->cdsDiario, "VTA_IMPORTE_PENDIENTE"), (QStringList{"32.50", "-100.00", "8.00"}));
  EXPECT_EQ(f->gridDiario->TextoPie("VTA_CONCEPTO"), QStringLiteral("3 Ventas"));
  EXPECT_EQ(f->gridDiario->TextoPie("Cobros"), QStringLiteral("150,00"));
  // The collections are the payments, the amounts on account and the invoices' shares.
  const QString ventas = QStringLiteral("1, 6, 2");
  const Money bare = VariantAMoneda(s.bd.Valor("SELECT SUM(VPA_IMPORTE) FROM VT_PAGOS WHERE VPA_VTA_ID IN (" + ventas + ")")) +
                     VariantAMoneda(s.bd.Valor("SELECT SUM(VTA_A_CTA_IMPORTE) FROM VT_VENTAS WHERE ID IN (" + ventas + ")")) +
                     VariantAMoneda(s.bd.Valor("SELECT SUM(S.IMPORTE_SOBRE_VENTA) FROM VT_VENTAS V LEFT JOIN \"VTA_PagosEnFactura\"(V.ID) S "
                                               "ON 1 = 1 WHERE V.ID IN (" + ventas + ")"));
  EXPECT_EQ(Suma(f->cdsDiario, "Cobros"), bare.ToString(2));

  // Types and families: shares of 90.50; the frames' units cancel (the return), so their average is 0.
  EXPECT_EQ(Desglose(f->cdsTipos, "VTP_TIPO", "IMPORTE", true),
            (QMap<QString, QString>{{"Devoluciones", "1 -100.00 -100.00 -110.50"},
                                    {"Gafas", "1 130.50 130.50 144.20"},
                                    {"Venta", "1 60.00 60.00 66.30"}}));
  EXPECT_EQ(Desglose(f->cdsFamilias, "PRG_GRUPO", "IMPORTE", true),
            (QMap<QString, QString>{{"Líquidos de Lentillas", "2 40.50 20.25 44.75"},
                                    {"Monturas", "0 -10.00 0.00 -11.05"},
                                    {"Monturas Gafa de Sol", "1 60.00 60.00 66.30"}}));
  // Payment forms: cash 30 on account + 40; card 50 + 18 + 12; shares of 150.
  EXPECT_EQ(Desglose(f->cdsFormasPago, "FPA_FORMA_PAGO", "Importe", false),
            (QMap<QString, QString>{{"Efectivo", "70.00 46.67"}, {"Talón", "0.00 0.00"}, {"Tarjeta", "80.00 53.33"}}));
  EXPECT_EQ(Suma(f->cdsFormasPago, "Importe"), bare.ToString(2));

  // By last payment sale 1 (paid 3 February) stays and a period of February loses the return.
  PorUltimoCobro(true);
  TeclearFecha(f->datDesde, QStringLiteral("01/02/2025"));
  EXPECT_EQ(Columna(f->cdsDiario, "ID"), (QStringList{"1.00", "2.00"}));
  EXPECT_EQ(Desglose(f->cdsTipos, "VTP_TIPO", "IMPORTE", true),
            (QMap<QString, QString>{{"Gafas", "1 130.50 130.50 68.50"}, {"Venta", "1 60.00 60.00 31.50"}}));
  EXPECT_EQ(Suma(f->cdsFormasPago, "Importe"), QStringLiteral("150.00"));

  // A period without sales: every percentage 0, no error.
  TeclearFecha(f->datDesde, QStringLiteral("01/01/2030"));
  TeclearFecha(f->datHasta, QStringLiteral("31/01/2030"));
  EXPECT_EQ(f->cdsDiario->RecordCount(), 0);
  EXPECT_EQ(Desglose(f->cdsFormasPago, "FPA_FORMA_PAGO", "Importe", false).value("Efectivo"), QStringLiteral("0.00 0.00"));
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(VentasDiario, UnDobleClicAbreLaVentaYUnDiarioVacioNada) {
  std::vector<TAperturaFicha> abiertas;
  RegistrarFicha(QStringLiteral("TfrmVentas"), [&](const TAperturaFicha& a) -> QWidget* {
    abiertas.push_back(a);
    return nullptr;
  });
  hoy = QDate(2030, 1, 1);
  ASSERT_TRUE(AbrirVentana("actResultados_DiarioVentas"));
  auto* f = Abierta<TfrmVentas_Diario>();
  ASSERT_TRUE(f);
  auto* vista = f->gridDiario->Vista();
  QTest::mouseDClick(vista->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
  EXPECT_TRUE(abiertas.empty());

  TeclearFecha(f->datDesde, QStringLiteral("01/01/2025"));
  TeclearFecha(f->datHasta, QStringLiteral("28/02/2025"));
  const QModelIndex segunda = f->gridDiario->Modelo()->index(1, f->gridDiario->Columna("VTA_CONCEPTO"));
  ASSERT_ALCANZABLE(vista);
  vista->scrollTo(segunda);
  QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(segunda).center());
  QTest::mouseDClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(segunda).center());
  ASSERT_EQ(abiertas.size(), 1u);
  EXPECT_EQ(abiertas[0].id.toLongLong(), 6);
  EXPECT_EQ(abiertas[0].navegacion, f->cdsDiario);
  EXPECT_EQ(abiertas[0].propietario, f);
  // Its save reads the journal again.
  s.bd.Ejecutar(QStringLiteral("UPDATE VT_VENTAS SET VTA_CONCEPTO = 'Devolución' WHERE ID = 6"));
  ASSERT_TRUE(abiertas[0].alGuardar);
  abiertas[0].alGuardar();
  EXPECT_EQ(f->cdsDiario->ValueAt(1, f->cdsDiario->FieldByName("VTA_CONCEPTO")->Index()).toString(), QStringLiteral("Devolución"));

  // The print holds the four parts.
  ASSERT_ALCANZABLE(f->btnImprimir);
  QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
  ASSERT_TRUE(f->Vista) << r.Textos().join('|').toStdString();
  const QString texto = f->Vista->Informe().Textos(0).join('\n');
  for (const char* t : {"Diario de Ventas", "Desde 01/01/2025 hasta 28/02/2025", "Devolución", "Gafas", "Líquidos de Lentillas",
                        "Tarjeta", "80,00", "150,00"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
}

TEST_F(VentasDiario, VentasPorEmpleadoContraLasDeTodos) {
  ASSERT_TRUE(AbrirVentana("actResEstadisticas_Ventas_Vendedor"));
  auto* f = Abierta<TfrmEmpleado_Ventas>();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Ventas por Empleado"));
  EXPECT_EQ(f->datDesde->Fecha(), hoy);
  // Nothing read until a filter changes.
  EXPECT_FALSE(f->cdsVentas_Empleado->Active());
  TeclearFecha(f->datDesde, QStringLiteral("01/01/2025"));
  TeclearFecha(f->datHasta, QStringLiteral("28/02/2025"));
  Elegir(f->cmbEmpleado, QStringLiteral("Ana Arce"));

  // Ana: sale 1 (130.50) of sales 1 and 2 (190.50): 68.50 % -> 69; 1 of 2; averages 130.50 and 95.25.
  EXPECT_EQ(Textos({f->txtVtas_Empleado_Importe, f->txtVtas_Empleado_Cantidad, f->txtVtas_Empleado_Medio}),
            (QStringList{"130,50", "1", "130,50"}));
  EXPECT_EQ(Textos({f->txtVtas_Totales_Importe, f->txtVtas_Totales_Cantidad, f->txtVtas_Totales_Medio}),
            (QStringList{"190,50", "2", "95,25"}));
  EXPECT_EQ(Textos({f->txtPje_Vtas_Importe, f->txtPje_Vtas_Cantidad, f->txtPje_Vtas_Medio}), (QStringList{"69", "50", "137"}));
  EXPECT_EQ(Textos({f->txtPje_Dev_Importe, f->txtPje_Dev_Cantidad, f->txtPje_Dev_Medio}), (QStringList{"100", "100", "100"}));
  // Families: Ana's against her 130.50; everybody's against Ana's share of the same family.
  EXPECT_EQ(Columna(f->cdsFamilias_Empleado, "IMPORTE"), (QStringList{"90.00", "40.50"}));
  EXPECT_EQ(Columna(f->cdsFamilias_Empleado, "Porcentaje"), (QStringList{"69.00", "31.00"}));
  EXPECT_EQ(Columna(f->cdsFamilias_Totales, "IMPORTE"), (QStringList{"150.00", "40.50"}));
  EXPECT_EQ(Columna(f->cdsFamilias_Totales, "Porcentaje"), (QStringList{"60.00", "100.00"}));
  // Subfamilies of the frames: Ana sold the metal ones only.
  EXPECT_EQ(Columna(f->cdsSubFamilias_Empleado, "Porcentaje"), QStringList{"100.00"});
  EXPECT_EQ(Columna(f->cdsSubFamilias_Totales, "IMPORTE"), (QStringList{"60.00", "90.00"}));
  EXPECT_EQ(Columna(f->cdsSubFamilias_Totales, "Porcentaje"), (QStringList{"0.00", "100.00"}));

  // Bea sold no "Otros": 0 % there.
  Elegir(f->cmbEmpleado, QStringLiteral("Bea Bosch"));
  EXPECT_EQ(Columna(f->cdsFamilias_Totales, "Porcentaje"), (QStringList{"40.00", "0.00"}));
  EXPECT_EQ(Textos({f->txtPje_Dev_Importe, f->txtPje_Dev_Cantidad, f->txtPje_Dev_Medio}), (QStringList{"0", "0", "0"}));
  // A family row of the totals chosen with the mouse: Bea's share of its subfamilies.
  auto* vista = f->gridFamilias_Totales->Vista();
  const QModelIndex otros = f->gridFamilias_Totales->Modelo()->index(1, 0);
  ASSERT_ALCANZABLE(vista);
  QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(otros).center());
  EXPECT_EQ(Columna(f->cdsSubFamilias_Totales, "IMPORTE"), QStringList{"40.50"});
  EXPECT_EQ(Columna(f->cdsSubFamilias_Totales, "Porcentaje"), QStringList{"0.00"});

  // Everybody: the employee rows are the totals, 100 % each; no returns in February: 0.
  Elegir(f->cmbEmpleado, QStringLiteral("(Todos)"));
  TeclearFecha(f->datDesde, QStringLiteral("01/02/2025"));
  EXPECT_EQ(Textos({f->txtPje_Vtas_Importe, f->txtPje_Vtas_Cantidad, f->txtPje_Vtas_Medio}), (QStringList{"100", "100", "100"}));
  EXPECT_EQ(Textos({f->txtPje_Dev_Importe, f->txtPje_Dev_Cantidad, f->txtPje_Dev_Medio}), (QStringList{"0", "0", "0"}));
  EXPECT_EQ(Columna(f->cdsFamilias_Totales, "Porcentaje"), QStringList{"100.00"});
  EXPECT_EQ(Columna(f->cdsSubFamilias_Totales, "Porcentaje"), QStringList{"100.00"});
  // By last payment sale 1 is February's too.
  PorUltimoCobro(true);
  ASSERT_ALCANZABLE(f->chkConDirectas);
  QTest::mouseClick(f->chkConDirectas, Qt::LeftButton);
  EXPECT_EQ(f->txtVtas_Totales_Importe->text(), QStringLiteral("190,50"));
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

}  // namespace
