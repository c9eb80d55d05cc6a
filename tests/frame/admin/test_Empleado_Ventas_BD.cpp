// The employee card's paid sales: which sales count in a month, the commission on each, the
// sales card reached from the list and the printed list, all through the card's controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "dataset/ClientDataSet.h"
#include "frame/admin/Empleado.h"
#include "frame/admin/Empleado_Ventas.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "report/Preview.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

constexpr qint64 Empleado = 5001;

// The sales inserted in SetUp are the shared data of the tests: five that count for the employee,
// in different months and years, and four that must stay out. The expected figures below are
// worked out from them.
class EmpleadoVentas : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida());
    ASSERT_TRUE(s.Iniciar());
    NivelSeguridad = 5;
    // A QLocale built without arguments copies the current default, which TearDown puts back
    // because that default is shared by the whole process.
    previo_ = QLocale();
    // This gives the decimal comma and the dot in thousands, so amounts read as "12,50" and the
    // year as "2.026" in the texts compared below.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));  // as the program starts
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_COMISION) "
                  "VALUES (5001, 101, 'Marta', 'Ruiz', 5)");
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE) VALUES (5002, 101, 'Otro')");
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_MARCA, MAR_COMISION) VALUES (7001, 'Marca al diez', 10)");
    // A brand rate of 0 does not mean no commission: its line falls back to the employee's rate.
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_MARCA, MAR_COMISION) VALUES (7002, 'Marca sin comisión', 0)");
    // Paid on account the day of the sale: a brand at 10 % and a line at the employee's rate.
    Venta(9001, "2026-03-05", 150, 0, 150, 1, {{100, 7001}, {50, 7002}});
    // A sale discount of 10 % lowers the commission base.
    Venta(9002, "2026-03-12", 180, 10, 180, 2, {{200, 0}});
    // Paid in two months: it counts in the month of the last payment.
    Venta(9003, "2026-02-20", 100, 0, 0, 1, {{100, 7001}});
    // Nothing was paid on account, so the two payments of 50 cover the 100 between them. The
    // second is from March, and the sale counts there although it was made in February.
    Pago(9003, "2026-02-20", 50);
    Pago(9003, "2026-03-10", 50);
    Venta(9004, "2026-02-02", 40, 0, 40, 1, {{40, 0}});
    Venta(9005, "2025-03-15", 20, 0, 20, 1, {{20, 0}});
    // Left out: something pending, cancelled, another employee's, a quotation.
    Venta(9010, "2026-03-06", 100, 0, 60, 1, {{100, 0}});
    Venta(9011, "2026-03-07", 100, 0, 100, 1, {{100, 0}}, 1);
    Venta(9012, "2026-03-08", 100, 0, 100, 1, {{100, 0}}, 0, 5002);
    Venta(9013, "2026-03-09", 100, 0, 100, 1, {{100, 0}}, 0, Empleado, 0);
  }
  void TearDown() override {
    // An empty function withdraws the opener a test registered; that opener refers to a local
    // vector that no longer exists at this point.
    RegistrarFicha("TfrmVentas", {});
    // topLevelWidgets returns a list of its own, so closing windows inside the loop does not
    // disturb the iteration.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* f = dynamic_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
      else if (auto* v = dynamic_cast<TfrxPreview*>(w)) v->close();
    }
    // Widgets waiting on deleteLater go now, while the session and its database are still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLocale::setDefault(previo_);
  }
  struct Linea {
    double base;
    qint64 marca;  // 0: none
  };
  // The total is what remains after the discount, and the discount's amount is worked back from
  // it: 180 at 10 % gives 180 * 10 / 90 = 20. A dto of 100 would divide by zero. Sale and
  // quotation are opposites: venta 0 stores a quotation.
  void Venta(qint64 id, const char* fecha, double total, double dto, double aCuenta, int tipo, std::vector<Linea> lineas,
             int anulada = 0, qint64 empleado = Empleado, int venta = 1) {
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_EPL_ID, VTA_VTP_ID, VTA_CONCEPTO, VTA_FECHA, VTA_DTO, "
                  "VTA_DTO_IMPORTE, VTA_IMPORTE_BASE, VTA_IMPORTE_TOTAL, VTA_A_CTA_IMPORTE, VTA_VENTA, VTA_PRESUPUESTO, "
                  "VTA_ANULADA) VALUES (?, 101, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {id, empleado, tipo, QStringLiteral("Venta %1").arg(id), QDate::fromString(fecha, Qt::ISODate), dto,
                   total * dto / (100 - dto), total, total, aCuenta, venta, 1 - venta, anulada});
    // Line keys are the sale's key times ten plus a counter, 90011 and 90012 for sale 9001; more
    // than ten lines would run into the keys of the next sale. A brand of 0 is stored as null.
    int n = 0;
    for (const Linea& l : lineas)
      s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_MAR_ID, VPR_IMPORTE_BASE, "
                    "VPR_IMPORTE_TOTAL) VALUES (?, 101, ?, ?, ?, ?)",
                    {id * 10 + ++n, id, l.marca ? QVariant(l.marca) : QVariant(QMetaType(QMetaType::LongLong)), l.base,
                     l.base});
  }
  void Pago(qint64 venta, const char* fecha, double importe) {
    // Static, so keys keep growing through the whole run, from 1001 on, and no two payments share
    // one.
    static qint64 id = 1000;
    s.bd.Ejecutar("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_FECHA, VPA_IMPORTE) VALUES (?, 101, ?, ?, ?)",
                  {++id, venta, QDateTime(QDate::fromString(fecha, Qt::ISODate), QTime(11, 0)), importe});
  }
  // The card opens on another tab; the caller receives it already on the sales tab, with the
  // window active so that keys reach it.
  TfrmEmpleado* Abrir() {
    auto* f = TfrmFicha::CreateConId<TfrmEmpleado>(nullptr, Empleado);
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
    EXPECT_EQ(f->pcDatos->currentWidget(), f->tsProfesionales);
    f->pcDatos->setCurrentWidget(f->tsVentas);
    return f;
  }
  // Chooses an item as a person does: typing its first letters on the closed list.
  static void Elegir(QComboBox* c, const QString& texto) {
    // A closed combo joins keys typed within this interval into one search. Without the pause, the
    // text of a choice could be added to that of the one before and match nothing.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    c->setFocus();
    QTest::keyClicks(c, texto);
    ASSERT_EQ(c->currentText(), texto);
  }
  static void Escribir(QWidget* w, const QString& texto) {
    w->setFocus();
    // Selecting everything first makes the typed text replace the old one; an empty text would
    // leave the field as it was.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, texto);
  }
  // "Nº Venta=Comisión" of each row, as the grid shows them.
  static QStringList Filas(TfrmEmpleado* f) {
    // Reads the displayed text and not the stored value, so the number format is checked too, as
    // in "9001=12,50".
    TModeloGrid* m = f->grdVentas->Modelo();
    const int id = f->grdVentas->Columna("ID"), com = f->grdVentas->Columna("IMPORTE_COMISION");
    QStringList filas;
    for (int r = 0; r < m->rowCount(); ++r)
      filas << m->index(r, id).data().toString() + "=" + m->index(r, com).data().toString();
    return filas;
  }
  TSesionPrueba s;
  QLocale previo_;
};

TEST_F(EmpleadoVentas, TheMonthYearAndRateChosenOnTheCardGiveTheSalesAndTheirCommission) {
  struct Caso {
    const char* mes;
    const char* ano;
    const char* comision;  // typed into the commission field
    QStringList filas;
    const char* totalComision;
  };
  // At 5 %, sale 9001 gives 100 at the brand's 10 % plus 50 at 5 %, 12,50; sale 9002 gives 200
  // less its 10 % discount, 180 at 5 %, 9,00; sale 9003 gives 10,00 from its brand. At 2,5 % the
  // brand parts stay and the rest halves: 11,25 and 4,50.
  const Caso casos[] = {
      {"Marzo", "2.026", "5", {"9001=12,50", "9003=10,00", "9002=9,00"}, "31,50"},
      {"Marzo", "2.026", "2,5", {"9001=11,25", "9003=10,00", "9002=4,50"}, "25,75"},
      // Letters leave the rate at 0: only the brand's own commission counts.
      {"Marzo", "2.026", "cinco", {"9001=10,00", "9003=10,00", "9002=0,00"}, "20,00"},
      {"Febrero", "2.026", "5", {"9004=2,00"}, "2,00"},
      {"(Todos)", "2.026", "5", {"9004=2,00", "9001=12,50", "9003=10,00", "9002=9,00"}, "33,50"},
      {"Marzo", "(Todos)", "5", {"9005=1,00", "9001=12,50", "9003=10,00", "9002=9,00"}, "32,50"},
      {"Marzo", "2.025", "5", {"9005=1,00"}, "1,00"},
      {"Abril", "2.026", "5", {}, "0,00"},
  };
  TRespondedorPrueba r;
  TfrmEmpleado* f = Abrir();
  // It opens on this month and year.
  EXPECT_EQ(f->cmbVentasMes->currentIndex(), QDate::currentDate().month());
  // The year is shown with a thousands dot, which has to go before it reads as a number.
  EXPECT_EQ(f->cmbVentasAno->currentText().remove('.').toInt(), QDate::currentDate().year());
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.mes) + " " + c.ano + " " + c.comision);
    Elegir(f->cmbVentasMes, QString::fromUtf8(c.mes));
    Elegir(f->cmbVentasAno, QString::fromUtf8(c.ano));
    Escribir(f->txtComision, QString::fromUtf8(c.comision));
    QStringList filas = Filas(f);
    // Both lists are sorted before comparing, so this loop checks the contents of each choice; the
    // order of the rows is checked after it.
    filas.sort();
    QStringList esperadas = c.filas;
    esperadas.sort();
    EXPECT_EQ(filas, esperadas);
    EXPECT_EQ(f->grdVentas->TextoPie("IMPORTE_COMISION"), QString::fromUtf8(c.totalComision));
    // The footer of the ID column holds the number of sales, that of the commission column their
    // sum.
    EXPECT_EQ(f->grdVentas->TextoPie("ID"), QString::number(c.filas.size()));
    // Letters are no rate the record can keep: typed over before leaving the field.
    if (ComisionDeTexto(c.comision) == 0) Escribir(f->txtComision, "5");
  }
  // The payment date is the last payment's, the sale's own date otherwise.
  Elegir(f->cmbVentasMes, "Marzo");
  Elegir(f->cmbVentasAno, "2.026");
  TModeloGrid* m = f->grdVentas->Modelo();
  QStringList pagos;
  for (int fila = 0; fila < m->rowCount(); ++fila)
    pagos << m->index(fila, f->grdVentas->Columna("ID")).data().toString() + " " +
                 m->index(fila, f->grdVentas->Columna("ULTIMO_PAGO")).data().toString();
  // Rows come in order of payment date: 9003, sold on 20 February, stands between the other two
  // because its last payment is of 10 March.
  EXPECT_EQ(pagos, QStringList({"9001 05/03/2026", "9003 10/03/2026", "9002 12/03/2026"}));
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(EmpleadoVentas, TheCommissionRuleAsAFunction) {
  struct Caso {
    std::vector<TLineaComision> lineas;
    double dto, comision, esperado;
  };
  // A line without a brand rate and one with a rate of 0 give the same 12.5, since both take the
  // employee's rate. The sale's discount is applied before the rate: 200 becomes 180, and 5 % of
  // that is 9.
  const Caso casos[] = {
      {{{100, 10.0}, {50, std::nullopt}}, 0, 5, 12.5},
      {{{100, 10.0}, {50, 0.0}}, 0, 5, 12.5},
      {{{200, std::nullopt}}, 10, 5, 9},
      {{{100, 10.0}, {50, std::nullopt}}, 0, 0, 10},
      {{{33.33, std::nullopt}}, 0, 15, 5.0},  // 4,9995 rounds up
      {{}, 0, 5, 0},
  };
  // The comparison allows just the last bits of a double to differ, so the function itself must
  // round to cents; 4.9995 would not pass for 5.
  for (const Caso& c : casos) EXPECT_DOUBLE_EQ(ImporteComisionVenta(c.lineas, c.dto, c.comision), c.esperado);
  // Comma and point both work as decimal sign and outer spaces are ignored. Text that is not
  // wholly a number gives 0, and so does "inf", which Qt would otherwise read as infinity.
  for (const auto& [texto, valor] : std::vector<std::pair<QString, double>>{
           {"5", 5}, {"5,5", 5.5}, {" 7.25 ", 7.25}, {"", 0}, {"cinco", 0}, {"5%", 0}, {"inf", 0}})
    EXPECT_DOUBLE_EQ(ComisionDeTexto(texto), valor) << texto.toStdString();
  EXPECT_EQ(AnoDeTexto("2.026"), QVariant(2026));
  EXPECT_EQ(AnoDeTexto("1.900"), QVariant(1900));
  EXPECT_TRUE(AnoDeTexto("(Todos)").isNull());
  EXPECT_TRUE(MesDePosicion(0).isNull());
  EXPECT_EQ(MesDePosicion(12), QVariant(12));
}

TEST_F(EmpleadoVentas, TheEditButtonWaitsForTheSalesCardAndOpensTheChosenSale) {
  TRespondedorPrueba r;
  TfrmEmpleado* f = Abrir();
  Elegir(f->cmbVentasMes, "Marzo");
  Elegir(f->cmbVentasAno, "2.026");
  ASSERT_EQ(f->cdsVentas->RecordCount(), 3);
  // Three sales are listed, yet the button stays disabled because no opener for the sales card is
  // registered.
  EXPECT_FALSE(f->btnVenta_Editar->isEnabled());

  std::vector<TAperturaFicha> abiertas;
  // Stands in for the sales card: it notes each request and opens no window, so the test can look
  // at what was asked for.
  RegistrarFicha("TfrmVentas", [&abiertas](const TAperturaFicha& a) -> QWidget* {
    abiertas.push_back(a);
    return nullptr;
  });
  // The button follows the registration at once, with no change of row or filter in between.
  EXPECT_TRUE(f->btnVenta_Editar->isEnabled());
  // Row 1 is the second in order of payment date, sale 9003.
  f->grdVentas->SeleccionarFila(1);
  QTest::mouseClick(f->btnVenta_Editar, Qt::LeftButton);
  ASSERT_EQ(abiertas.size(), 1u);
  EXPECT_EQ(abiertas[0].id.toLongLong(), 9003);
  EXPECT_EQ(abiertas[0].propietario, f);
  // The request carries the list's own dataset for navigation and the employee card as owner.
  EXPECT_EQ(abiertas[0].navegacion, f->cdsVentas);
  // A double click on a row opens that sale too.
  TVistaGrid* vista = f->grdVentas->Vista();
  // visualRect gives viewport coordinates, which is why the double click goes to the viewport and
  // not to the view.
  const QPoint primera = vista->visualRect(f->grdVentas->Modelo()->index(0, 0)).center();
  QTest::mouseDClick(vista->viewport(), Qt::LeftButton, {}, primera);
  ASSERT_EQ(abiertas.size(), 2u);
  EXPECT_EQ(abiertas[1].id.toLongLong(), 9001);
  // The sale saved there is read again here: paid no longer, it leaves the list.
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_IMPORTE_TOTAL = VTA_IMPORTE_TOTAL + 10 WHERE ID = ?", {abiertas[0].id});
  // Calling an empty std::function throws, so its presence is checked first.
  ASSERT_TRUE(abiertas[0].alGuardar);
  abiertas[0].alGuardar();
  // Sale 9003 now totals 110 with 100 paid, so 10 are pending and the list goes from three sales
  // to two.
  EXPECT_EQ(f->cdsVentas->RecordCount(), 2);

  RegistrarFicha("TfrmVentas", {});
  EXPECT_FALSE(f->btnVenta_Editar->isEnabled());
  // A month without sales leaves nothing to open.
  RegistrarFicha("TfrmVentas", [&abiertas](const TAperturaFicha& a) -> QWidget* {
    abiertas.push_back(a);
    return nullptr;
  });
  Elegir(f->cmbVentasMes, "Abril");
  // The opener is registered again, so what disables the button here is the empty list.
  EXPECT_FALSE(f->btnVenta_Editar->isEnabled());
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(EmpleadoVentas, ThePrintedListShowsThePeriodTheRateTheSalesAndTheTotals) {
  TRespondedorPrueba r;
  TfrmEmpleado* f = Abrir();
  Elegir(f->cmbVentasMes, "Marzo");
  Elegir(f->cmbVentasAno, "2.026");
  Escribir(f->txtComision, "5");
  QTest::mouseClick(f->btnVentas_Imprimir, Qt::LeftButton);
  ASSERT_TRUE(f->VistaVentas) << r.Textos().join('|').toStdString();
  QStringList textos;
  // Gathers the texts of all the pages, so the checks do not depend on where a page breaks.
  for (int p = 0; p < f->VistaVentas->Informe().NumPaginas(); ++p) textos << f->VistaVentas->Informe().Textos(p);
  const QString todo = textos.join('|');
  // Each text must match a whole item of the report, not a part of one. The 430,00 is the sum of
  // the three sales, 150 + 180 + 100.
  for (const char* t : {"Empleado: Marta Ruiz", "Mes: Marzo   Año: 2.026", "Comisión: 5 %", "Venta 9001", "12,50",
                        "Venta 9003", "10/03/2026", "9,00", "3 Ventas", "31,50", "430,00", "Página 1 de 1"})
    EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t << " in " << todo.toStdString();
  // Sale 9010 is of March too, but just 60 of its 100 are paid.
  EXPECT_FALSE(todo.contains("Venta 9010")) << todo.toStdString();
  // A month without sales prints its heading and no rows.
  f->VistaVentas->close();
  Elegir(f->cmbVentasMes, "Abril");
  QTest::mouseClick(f->btnVentas_Imprimir, Qt::LeftButton);
  ASSERT_TRUE(f->VistaVentas) << r.Textos().join('|').toStdString();
  const QStringList vacio = f->VistaVentas->Informe().Textos(0);
  EXPECT_TRUE(vacio.contains("Mes: Abril   Año: 2.026")) << vacio.join('|').toStdString();
  EXPECT_TRUE(vacio.contains("0 Ventas")) << vacio.join('|').toStdString();
  // The concepts of the sales inserted in SetUp start with "Venta 9", so this finds a row of
  // whichever sale might slip in.
  EXPECT_FALSE(vacio.join('|').contains("Venta 9")) << vacio.join('|').toStdString();
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

}  // namespace
