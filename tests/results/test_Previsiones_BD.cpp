// The payment and collection forecasts driven like a person: the six lists on a fixture dated
// around the server's day, the shop, party and corporate-customer filters, the documents a row
// opens, the footers, the printed lists and the CSV export.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <set>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "report/ClientDataSetSource.h"
#include "report/Report.h"
#include "results/Previsiones.h"
#include "results/Ventanas_Resultados.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

using P = TfrmPrevisiones;
// Fixed keys, so that the tests can type them as codes and look for them in the rows.
constexpr qint64 kNorte = 700, kSur = 701, kSol = 710, kOculto = 711;  // suppliers, a creditor, a hidden supplier
constexpr qint64 kCaja = 601, kBanco = 602;
constexpr qint64 kEmpresa = 800;  // corporate customer

// What a double click asked to open: the card's class, the document's key and the dataset handed
// over for moving between records. The pointer is only compared, not owned.
struct TApertura {
  QString clase;
  qint64 id;
  TClientDataSet* navegacion;
};

class Previsiones : public ::testing::Test {
 protected:
  void SetUp() override {
    // Where native settings are files, they go to a temporary directory, so that stored user
    // settings neither affect the tests nor get changed by them.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // Today is asked of the server, since the forecast total is checked against CURRENT_DATE; the
    // client's clock could be on another day around midnight.
    hoy = s.bd.Valor("SELECT CURRENT_DATE FROM RDB$DATABASE").toDate();
    // The lowest existing shop serves as the current one, and the second shop gets a key well away
    // from it. Documents of the second shop show up only under "(Todas)".
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    otra = optica + 9000;
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Otra')", {otra});
    // One statement for the four parties. The last two values are the creditor and hidden marks,
    // which decide on which tabs a code is accepted.
    const char* prv = "INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_ACREEDOR, "
                      "PRV_OCULTO) VALUES (?, 0, ?, ?, ?, ?)";
    s.bd.Ejecutar(prv, {kNorte, "Lentes Norte", "Lentes Norte SL", 0, 0});
    s.bd.Ejecutar(prv, {kSur, "Monturas Sur", "Monturas Sur SL", 0, 0});
    s.bd.Ejecutar(prv, {kSol, "Alquileres Sol", "Alquileres Sol SA", 1, 0});
    s.bd.Ejecutar(prv, {kOculto, "Viejo Proveedor", "Viejo SL", 0, 1});
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (?, ?, 1, 'Caja A')", {kCaja, optica});
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (?, ?, 0, 'Banco B')", {kBanco, optica});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (500, ?, 'Ana', 'Ruiz')", {optica});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (501, ?, 'Luis', 'Gil')", {optica});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_CC_CLIENTE_CORPORATIVO, CLI_CC_NOMBRE_COMERCIAL, CLI_NOMBRE) "
                  "VALUES (?, ?, 1, 'Empresa Uno', 'Empresa Uno')", {kEmpresa, optica});
    // The documents refer to the parties and accounts inserted above, so they come last.
    Fixture();
    ASSERT_TRUE(s.Iniciar());
    nivelPrevio_ = NivelSeguridad;
    // The level is a global that outlives the test, so the former value is kept for TearDown. At 5
    // the export button is there; one test lowers it to 4 to see it go.
    NivelSeguridad = 5;
    VaciarAperturas();
    RegistrarVentanasResultados();
    for (const char* clase : {"TfrmCompras_Facturas", "TfrmCompras_Facturas_Gastos", "TfrmVentas"})
      RegistrarFicha(clase, [this, clase](const TAperturaFicha& a) -> QWidget* {
        aperturas.push_back({clase, a.id.toLongLong(), a.navegacion});
        // Kept so that a test can act as the card and report a save.
        alGuardar = a.alGuardar;
        return nullptr;
      });
  }
  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    // A deleteLater waits for an event loop, which will not run again before the fixture is
    // destroyed. Sending the pending deletions here ends those windows while the database and the
    // session still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    NivelSeguridad = nivelPrevio_;
    QLocale::setDefault(previo_);
  }

  // Midnight of a day counted from today; negative is past.
  QDateTime Dia(int dias) const { return QDateTime(hoy.addDays(dias), QTime(0, 0)); }
  void Factura(qint64 id, qint64 emp, qint64 prv, const char* numero) {
    // Every invoice is dated thirty days back, outside the twenty days the tests type in. It is
    // listed only because the tabs go by due date, not by invoice date.
    s.bd.Ejecutar("INSERT INTO CO_FACTURAS (FAC_ID, FAC_EMP_ID, FAC_PRV_ID, FAC_FECHA, FAC_NUMERO, FAC_CONCEPTO) "
                  "VALUES (?, ?, ?, ?, ?, 'Compra')", {id, emp, prv, Dia(-30), numero});
  }
  void Vencimiento(qint64 id, qint64 fac, int dias, const char* importe, QVariant cuenta = {}, bool pagado = false) {
    // An unpaid due date has a null payment date and a paid one yesterday's. Without an account
    // the column stays null and the lists show an empty name.
    s.bd.Ejecutar("INSERT INTO CO_FAC_VENCIMIENTOS (FVE_ID, FVE_FAC_ID, FVE_CUE_ID, FVE_IMPORTE, FVE_FECHA_VENCIMIENTO, "
                  "FVE_FECHA_PAGO) VALUES (?, ?, ?, ?, ?, ?)",
                  {id, fac, cuenta, importe, Dia(dias), pagado ? QVariant(Dia(-1)) : QVariant()});
  }
  void Gasto(qint64 id, qint64 emp, const char* numero, int dias, const char* total, QVariant cuenta = {},
             bool pagado = false) {
    // Unlike a supplier invoice, an expense carries its single due date, account and payment date
    // in its own row. The party is always the creditor.
    s.bd.Ejecutar("INSERT INTO GA_FACTURAS (GAF_ID, GAF_EMP_ID, GAF_PRV_ID, GAF_FECHA, GAF_NUMERO, GAF_CONCEPTO, "
                  "GAF_FECHA_VENCIMIENTO, GAF_TOTAL, GAF_CUE_ID, GAF_FECHA_PAGO) VALUES (?, ?, ?, ?, ?, 'Local', ?, ?, ?, ?)",
                  {id, emp, kSol, Dia(-20), numero, Dia(dias), total, cuenta, pagado ? QVariant(Dia(-1)) : QVariant()});
  }
  // Pending = total - on account (the sale's trigger works it out).
  void Venta(qint64 id, qint64 emp, qint64 cliente, const char* total, const char* aCuenta, const QString& extra = {}) {
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_VTP_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL, "
                  "VTA_A_CTA_IMPORTE) VALUES (?, ?, ?, 1, 1, ?, ?, ?)", {id, emp, cliente, Dia(-1), total, aCuenta});
    // The extra assignment goes into the statement as SQL text, so it can set any column; only the
    // key is bound.
    if (!extra.isEmpty()) s.bd.Ejecutar(QString("UPDATE VT_VENTAS SET %1 WHERE ID = ?").arg(extra), {id});
  }
  // Each document stands on one side of a limit: overdue, due today, to come, beyond the period,
  // paid, or of the other shop. A change here moves the rows, counts and sums expected in nearly
  // every test below.
  void Fixture() {
    Factura(1, optica, kNorte, "F-1");
    Vencimiento(11, 1, -5, "100.00", kCaja);          // overdue
    Vencimiento(12, 1, 5, "50.00", kBanco);           // to come, twice alike
    Vencimiento(13, 1, 5, "50.00", kBanco);
    Vencimiento(14, 1, -2, "30.00", kCaja, true);     // paid
    Vencimiento(15, 1, 0, "20.00");                   // due today: still to come
    Factura(2, otra, kSur, "F-2");
    Vencimiento(21, 2, 3, "70.00");
    Vencimiento(22, 2, 40, "99.00");                  // after the period
    Gasto(31, optica, "G-1", -3, "40.00");            // overdue
    Gasto(32, optica, "G-2", 7, "60.00", kCaja);      // to come
    Gasto(33, otra, "G-3", 1, "25.00", kCaja, true);  // paid
    // Sales 41 and 42 sit on either side of the smallest pending amount that is listed: 100.00 -
    // 99.90 = 0.10 stays out, 100.00 - 99.89 = 0.11 gets in.
    Venta(41, optica, 500, "100.00", "99.90");        // 0.10 pending: settled
    Venta(42, optica, 500, "100.00", "99.89");        // 0.11 pending
    // Belongs to customer 501 but is invoiced to the corporate customer, with 200.00 - 50.00 =
    // 150.00 pending.
    Venta(43, otra, 501, "200.00", "50.00", QString("VTA_FAC_CC_ID = %1").arg(kEmpresa));
    Venta(44, optica, 501, "80.00", "0", QString("VTA_FAC_CC_ID = %1").arg(kEmpresa));
    // This sale and the next have the full 100.00 pending and still must not be listed: one is
    // cancelled, the other has VTA_VENTA at 0.
    Venta(45, optica, 500, "100.00", "0", "VTA_ANULADA = 1");
    Venta(46, optica, 500, "100.00", "0", "VTA_VENTA = 0");
  }

  // Opens the window through its action and then looks for it among the open lists. The result is
  // null if it is not there, so callers check it before use. EXPECT is used because ASSERT cannot
  // return from a function with a result.
  P* Abrir() {
    EXPECT_TRUE(AbrirVentana("actResultados_Previsiones"));
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas())
      if (auto* e = dynamic_cast<P*>(l)) return e;
    return nullptr;
  }
  // Clicks the tab as a user would and lets the queued events run before checking it. A failed
  // ASSERT leaves only this helper, and the calling test goes on.
  void Pestana(P* w, int i) {
    QTabBar* bar = w->tabPrevision->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    QApplication::processEvents();
    ASSERT_EQ(w->PestanaActiva(), i);
  }
  static void TeclearFecha(TWzDataAvancat* d, const QDate& f) {
    ASSERT_ALCANZABLE(d);
    // Key events need a focused control, and focus needs an active window, which a test run may
    // not have by itself.
    QApplication::setActiveWindow(d->window());
    d->setFocus();
    if (auto* e = d->findChild<QLineEdit*>()) e->selectAll();
    // The date is typed as bare digits over the selected text, so 7 March 2025 would be 07032025;
    // Return then confirms it.
    QTest::keyClicks(d, f.toString("ddMMyyyy"));
    QTest::keyClick(d, Qt::Key_Return);
    QApplication::processEvents();
  }
  // The period of a tab typed in: twenty days either side of today.
  void Periodo(P* w, int t) {
    // The tab comes first, as its date boxes can be typed into only while it is showing. Each tab
    // has its own pair of dates.
    Pestana(w, t);
    TeclearFecha(w->Desde(t), hoy.addDays(-20));
    TeclearFecha(w->Hasta(t), hoy.addDays(20));
  }
  static void Teclear(QLineEdit* e, const QString& texto) {
    ASSERT_ALCANZABLE(e);
    QApplication::setActiveWindow(e->window());
    e->setFocus();
    e->selectAll();
    // Typing an empty text would send no key at all, so the selected text is deleted instead.
    if (texto.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
    else QTest::keyClicks(e, texto);
    QApplication::processEvents();
  }
  void TodasLasOpticas(P* w) {
    w->cmbOptica->setFocus();
    // Home goes to the first entry whichever shop is current; the check below confirms that it is
    // the one for all shops.
    QTest::keyClick(w->cmbOptica, Qt::Key_Home);
    QApplication::processEvents();
    ASSERT_EQ(w->cmbOptica->currentText(), "(Todas)");
  }
  // A tab's rows as "key|days from today|amount|account" (sales: "key|pending|paid").
  std::multiset<std::string> Filas(P* w, int t) const {
    // A multiset ignores the order of the grid but counts repeats, so the two due dates of 50.00
    // on the same day must both be there.
    std::multiset<std::string> r;
    TClientDataSet* ds = w->Datos(t);
    // A tab whose dataset is not open counts as having no rows.
    if (!ds->Active()) return r;
    auto v = [&](int fila, const char* c) { return ds->ValueAt(fila, ds->FieldByName(c)->Index()); };
    // QString::number writes a decimal point whatever the default locale, so the expected texts do
    // not depend on the Spanish one set in SetUp.
    auto dinero = [](const QVariant& x) { return QString::number(x.toDouble(), 'f', 2); };
    // The forecast, the two invoice tabs and the two expense tabs name the same four facts
    // differently; these flags pick the field names, and expenses are what remains.
    const bool prev = t == P::PrevPagos, fac = t == P::FacturasPtes || t == P::FacturasRetrasadas;
    for (int f = 0; f < ds->RecordCount(); ++f) {
      QString fila;
      if (t == P::VentasPtes) {
        fila = QString("%1|%2|%3").arg(v(f, "ID").toLongLong()).arg(dinero(v(f, "VTA_IMPORTE_PENDIENTE")), dinero(v(f, "ImportePagado")));
      } else {
        const QVariant clave = v(f, prev ? "Id" : fac ? "FAC_ID" : "GAF_ID");
        const QDate venc = v(f, prev ? "Vencimiento" : fac ? "FVE_FECHA_VENCIMIENTO" : "GAF_FECHA_VENCIMIENTO").toDate();
        const QVariant imp = v(f, prev ? "Importe" : fac ? "FVE_IMPORTE" : "GAF_TOTAL");
        const QString cuenta = v(f, prev ? "Cuenta" : "CUE_ALIAS").toString();
        fila = QString("%1|%2|%3|%4").arg(clave.toLongLong()).arg(hoy.daysTo(venc)).arg(dinero(imp), cuenta);
        // The forecast mixes both kinds of document, so its rows end in 1 for a supplier invoice
        // and 0 for an expense, as in "32|7|60.00|Caja A|0".
        if (prev) fila += QString("|%1").arg(v(f, "FacturaProveedor").toInt());
      }
      r.insert(fila.toStdString());
    }
    return r;
  }
  static void DobleClicFila(P* w, int t, int fila) {
    TGridDatos* g = w->Grid(t);
    ASSERT_ALCANZABLE(g);
    const QRect rect = g->Vista()->visualRect(g->Modelo()->IndiceDeFila(fila, 1));
    // A plain click goes first, as with a real mouse, so that the row is current when the double
    // click arrives.
    QTest::mouseClick(g->Vista()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(g->Vista()->viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
  }
  // Gives the first row with the key. Invoice 1 has several due dates, and any of them will do,
  // since they lead to the same document.
  int FilaDe(P* w, int t, const char* campo, qint64 clave) {
    TClientDataSet* ds = w->Datos(t);
    for (int f = 0; f < ds->RecordCount(); ++f)
      if (ds->ValueAt(f, ds->FieldByName(campo)->Index()).toLongLong() == clave) return f;
    // Records the failure without stopping, as a function with a result cannot use a fatal one.
    ADD_FAILURE() << campo << " " << clave << " not listed";
    return -1;
  }

  QTemporaryDir ajustes_;
  QLocale previo_;
  int nivelPrevio_ = 0;
  // Declared before the session, so it is built earlier and destroyed later than it.
  TRespondedorPrueba r;
  TSesionPrueba s;
  QDate hoy;
  qint64 optica = 0, otra = 0;
  std::vector<TApertura> aperturas;
  // The save callback of the last card asked for; a new opening replaces it.
  std::function<void()> alGuardar;
};

using TFilas = std::multiset<std::string>;

TEST_F(Previsiones, EachTabListsWhatIsStillToPayAndCollectForAllShopsAndForOne) {
  P* w = Abrir();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Gestión de Pagos y Cobros"));
  EXPECT_EQ(w->PestanaActiva(), P::PrevPagos);
  // The periods are typed for all the tabs beforehand, so the reads below need no change of tab.
  for (int t = 0; t < P::NumPestanas; ++t) Periodo(w, t);

  struct TCaso {
    int tab;
    TFilas una, todas;  // the current shop, then "(Todas)"
  };
  const TCaso casos[] = {
      // The forecast keeps the overdue due date and both alike; the overdue expense is out.
      {P::PrevPagos,
       {"11|-5|100.00|Caja A|1", "12|5|50.00|Banco B|1", "12|5|50.00|Banco B|1", "15|0|20.00||1", "32|7|60.00|Caja A|0"},
       {"11|-5|100.00|Caja A|1", "12|5|50.00|Banco B|1", "12|5|50.00|Banco B|1", "15|0|20.00||1", "32|7|60.00|Caja A|0",
        "21|3|70.00||1"}},
      {P::FacturasPtes,
       {"1|5|50.00|Banco B", "1|5|50.00|Banco B", "1|0|20.00|"},
       {"1|5|50.00|Banco B", "1|5|50.00|Banco B", "1|0|20.00|", "2|3|70.00|"}},
      {P::FacturasRetrasadas, {"1|-5|100.00|Caja A"}, {"1|-5|100.00|Caja A"}},
      {P::GastosPtes, {"32|7|60.00|Caja A"}, {"32|7|60.00|Caja A"}},
      {P::GastosRetrasados, {"31|-3|40.00|"}, {"31|-3|40.00|"}},
      {P::VentasPtes, {"42|0.11|99.89", "44|80.00|0.00"}, {"42|0.11|99.89", "43|150.00|50.00", "44|80.00|0.00"}},
  };
  // The forecast's Id is the invoice's key: FAC 1 twice for its two alike due dates.
  auto prevision = [](TFilas f) {
    TFilas r;
    for (std::string x : f) {
      // The expected rows name the due date, to tell them apart on reading, while the list shows
      // the invoice. So "12|5|50.00|Banco B|1" becomes "1|5|50.00|Banco B|1"; expense 32 keeps its
      // own key.
      if (x.rfind("11|", 0) == 0 || x.rfind("12|", 0) == 0 || x.rfind("15|", 0) == 0) x = "1" + x.substr(2);
      if (x.rfind("21|", 0) == 0) x = "2" + x.substr(2);
      r.insert(x);
    }
    return r;
  };
  for (const TCaso& c : casos) {
    const TFilas una = c.tab == P::PrevPagos ? prevision(c.una) : c.una;
    EXPECT_EQ(Filas(w, c.tab), una) << "tab " << c.tab << ", one shop";
  }
  // The lists are read straight after the change of shop, without visiting the tabs again, so the
  // change must reach those that are not showing too.
  TodasLasOpticas(w);
  for (const TCaso& c : casos) {
    const TFilas todas = c.tab == P::PrevPagos ? prevision(c.todas) : c.todas;
    EXPECT_EQ(Filas(w, c.tab), todas) << "tab " << c.tab << ", all shops";
  }
}

TEST_F(Previsiones, ForecastTotalEqualsTheUnpaidDueDatesAndExpensesOfThePeriod) {
  P* w = Abrir();
  ASSERT_NE(w, nullptr);
  TodasLasOpticas(w);
  Periodo(w, P::PrevPagos);
  // 100 + 50 + 50 + 20 + 70 + 60 by hand; the same as a bare sum over the tables.
  const double suma = s.bd.Valor(
      "SELECT (SELECT SUM(FVE_IMPORTE) FROM CO_FAC_VENCIMIENTOS WHERE FVE_FECHA_PAGO IS NULL "
      "AND CAST(FVE_FECHA_VENCIMIENTO AS DATE) BETWEEN CURRENT_DATE - 20 AND CURRENT_DATE + 20) + "
      "(SELECT SUM(GAF_TOTAL) FROM GA_FACTURAS WHERE GAF_FECHA_PAGO IS NULL "
      "AND CAST(GAF_FECHA_VENCIMIENTO AS DATE) BETWEEN CURRENT_DATE AND CURRENT_DATE + 20) FROM RDB$DATABASE").toDouble();
  // The two halves of the sum start on different days: due dates from twenty days back, expenses
  // only from today. That gives 290 + 60 and leaves out the overdue expense of 40.00, as the
  // forecast does.
  EXPECT_DOUBLE_EQ(suma, 350.00);
  EXPECT_EQ(w->Grid(P::PrevPagos)->TextoPie("Importe"), QString::fromUtf8("350,00 €"));
  // The footer counts rows, not documents: five due dates of two invoices and one expense make 6.
  EXPECT_EQ(w->Grid(P::PrevPagos)->TextoPie("Fecha"), QString::fromUtf8("nº Facturas 6"));
}

TEST_F(Previsiones, FootersCountAndSumEachTab) {
  P* w = Abrir();
  ASSERT_NE(w, nullptr);
  TodasLasOpticas(w);
  struct TCaso { int tab; const char* cuenta; const char* campoCuenta; const char* suma; const char* campoSuma; };
  // Sums of the fixture for both shops: 50 + 50 + 20 + 70 = 190 in invoices to come, and 0.11 +
  // 150 + 80 = 230.11 in sales.
  const TCaso casos[] = {
      {P::FacturasPtes, "nº Facturas 4", "FAC_FECHA", "190,00 €", "FVE_IMPORTE"},
      {P::FacturasRetrasadas, "nº Facturas 1", "FAC_FECHA", "100,00 €", "FVE_IMPORTE"},
      {P::GastosPtes, "nº Facturas 1", "GAF_FECHA", "60,00 €", "GAF_TOTAL"},
      {P::GastosRetrasados, "nº Facturas 1", "GAF_FECHA", "40,00 €", "GAF_TOTAL"},
      {P::VentasPtes, "nº Ventas 3", "VTA_FECHA", "230,11 €", "VTA_IMPORTE_PENDIENTE"},
  };
  for (const TCaso& c : casos) {
    Periodo(w, c.tab);
    EXPECT_EQ(w->Grid(c.tab)->TextoPie(c.campoCuenta), QString::fromUtf8(c.cuenta)) << c.tab;
    EXPECT_EQ(w->Grid(c.tab)->TextoPie(c.campoSuma), QString::fromUtf8(c.suma)) << c.tab;
  }
  // The sales tab has a second sum, of what was paid: 99.89 + 50 + 0.
  EXPECT_EQ(w->Grid(P::VentasPtes)->TextoPie("ImportePagado"), QString::fromUtf8("149,89 €"));
}

TEST_F(Previsiones, TypingAPartyCodeShowsItsNameAndRefreshesTheTab) {
  P* w = Abrir();
  ASSERT_NE(w, nullptr);
  TodasLasOpticas(w);
  struct TCaso { int tab; QString codigo; QString nombre; TFilas filas; };
  // Two outcomes must not be confused. A code the tab does not accept leaves the name blank and
  // the list whole; an accepted one with no documents, as 701 among the overdue invoices, shows
  // its name and an empty list.
  const TCaso casos[] = {
      {P::FacturasPtes, QString::number(kNorte), "Lentes Norte", {"1|5|50.00|Banco B", "1|5|50.00|Banco B", "1|0|20.00|"}},
      {P::FacturasPtes, QString::number(kSur), "Monturas Sur", {"2|3|70.00|"}},
      // A creditor is no supplier, a hidden supplier is offered no more: no name, no filter.
      {P::FacturasPtes, QString::number(kSol), "", {"1|5|50.00|Banco B", "1|5|50.00|Banco B", "1|0|20.00|", "2|3|70.00|"}},
      {P::FacturasPtes, QString::number(kOculto), "", {"1|5|50.00|Banco B", "1|5|50.00|Banco B", "1|0|20.00|", "2|3|70.00|"}},
      {P::PrevPagos, QString::number(kSol), "Alquileres Sol", {"32|7|60.00|Caja A|0"}},
      {P::GastosRetrasados, QString::number(kSol), "Alquileres Sol", {"31|-3|40.00|"}},
      {P::GastosRetrasados, QString::number(kNorte), "", {"31|-3|40.00|"}},
      {P::FacturasRetrasadas, QString::number(kSur), "Monturas Sur", {}},
  };
  // Closes any message that appears, so that it cannot block the run; the last check of the test
  // then demands that there was none.
  r.AlDialogo([](QDialog* d) { d->close(); return int(QDialog::Rejected); });
  for (const TCaso& c : casos) {
    Periodo(w, c.tab);
    Teclear(w->IdProveedor(c.tab), c.codigo);
    EXPECT_EQ(w->Proveedor(c.tab)->text(), c.nombre) << c.codigo.toStdString();
    EXPECT_EQ(Filas(w, c.tab), c.filas) << "tab " << c.tab << " code " << c.codigo.toStdString();
    // Several cases share a tab, so the code is cleared before the next one.
    Teclear(w->IdProveedor(c.tab), "");
    EXPECT_TRUE(w->Proveedor(c.tab)->text().isEmpty());
  }
  // Letters do not get into a code.
  Pestana(w, P::FacturasPtes);
  Teclear(w->IdProveedor(P::FacturasPtes), "7a0b0");
  EXPECT_EQ(w->IdProveedor(P::FacturasPtes)->text(), "700");
  EXPECT_EQ(w->Proveedor(P::FacturasPtes)->text(), "Lentes Norte");
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(Previsiones, ChoosingInThePartySearchFillsTheCodeAndFilters) {
  P* w = Abrir();
  ASSERT_NE(w, nullptr);
  TodasLasOpticas(w);
  Periodo(w, P::GastosPtes);
  TWzBuscarFitxa* b = w->BuscarProveedor(P::GastosPtes);
  ASSERT_NE(b, nullptr);
  // Only creditors on the expense tabs.
  std::set<qint64> ofrecidos;
  for (int f = 0; f < b->Dades->RecordCount(); ++f) ofrecidos.insert(b->Dades->ValueAt(f, b->Dades->FieldByName("ID")->Index()).toLongLong());
  // The fixture's suppliers, hidden or not, must be missing here; only the creditor is offered.
  EXPECT_EQ(ofrecidos, (std::set<qint64>{kSol}));
  // Picks the record as the search would on acceptance, and the tab must then fill in the code,
  // the name and the rows by itself.
  b->SeleccionarRegistre(QVariant(kSol));
  QApplication::processEvents();
  EXPECT_EQ(w->IdProveedor(P::GastosPtes)->text(), QString::number(kSol));
  EXPECT_EQ(w->Proveedor(P::GastosPtes)->text(), "Alquileres Sol");
  EXPECT_EQ(Filas(w, P::GastosPtes), (TFilas{"32|7|60.00|Caja A"}));
}

TEST_F(Previsiones, CorporateCustomerListsTheSalesInvoicedToIt) {
  P* w = Abrir();
  ASSERT_NE(w, nullptr);
  TodasLasOpticas(w);
  Periodo(w, P::VentasPtes);
  QComboBox* c = w->cmbClienteCorporativo;
  ASSERT_ALCANZABLE(c);
  c->setFocus();
  // The list starts on the entry for no customer, so one step down reaches the only corporate one.
  QTest::keyClick(c, Qt::Key_Down);
  QApplication::processEvents();
  ASSERT_EQ(c->currentText(), "Empresa Uno");
  // Both sales are customer 501's, so it is the corporate customer they are invoiced to that
  // selects them. Sale 42 has none and drops out.
  EXPECT_EQ(Filas(w, P::VentasPtes), (TFilas{"43|150.00|50.00", "44|80.00|0.00"}));
  QTest::keyClick(c, Qt::Key_Up);
  QApplication::processEvents();
  EXPECT_EQ(Filas(w, P::VentasPtes), (TFilas{"42|0.11|99.89", "43|150.00|50.00", "44|80.00|0.00"}));
}

TEST_F(Previsiones, DoubleClickOpensTheDocumentBehindTheRowAndItsSaveRefreshesTheTab) {
  P* w = Abrir();
  ASSERT_NE(w, nullptr);
  TodasLasOpticas(w);
  struct TCaso { int tab; const char* campo; qint64 clave; const char* clase; };
  // The forecast appears twice because its rows must open different cards: key 1 a supplier
  // invoice, key 32 an expense.
  const TCaso casos[] = {
      {P::PrevPagos, "Id", 1, "TfrmCompras_Facturas"},
      {P::PrevPagos, "Id", 32, "TfrmCompras_Facturas_Gastos"},
      {P::FacturasPtes, "FAC_ID", 2, "TfrmCompras_Facturas"},
      {P::FacturasRetrasadas, "FAC_ID", 1, "TfrmCompras_Facturas"},
      {P::GastosPtes, "GAF_ID", 32, "TfrmCompras_Facturas_Gastos"},
      {P::GastosRetrasados, "GAF_ID", 31, "TfrmCompras_Facturas_Gastos"},
      {P::VentasPtes, "ID", 43, "TfrmVentas"},
  };
  for (const TCaso& c : casos) {
    Periodo(w, c.tab);
    // Emptied each time, so that the size check proves one opening per double click and not two
    // from the click and the double click together.
    aperturas.clear();
    DobleClicFila(w, c.tab, FilaDe(w, c.tab, c.campo, c.clave));
    ASSERT_EQ(aperturas.size(), 1u) << c.clase;
    EXPECT_EQ(aperturas[0].clase, c.clase);
    EXPECT_EQ(aperturas[0].id, c.clave) << c.clase;
    // The card gets the tab's own dataset, not another one with the same rows.
    EXPECT_EQ(aperturas[0].navegacion, w->Datos(c.tab));
  }
  // The card's save reads the tab again.
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_A_CTA_IMPORTE = 200 WHERE ID = 43");
  ASSERT_TRUE(alGuardar);
  // The last case opened sale 43, so this is its callback and the sales tab is showing. With
  // 200.00 paid of 200.00 nothing is pending, and the sale must leave the list.
  alGuardar();
  EXPECT_EQ(Filas(w, P::VentasPtes), (TFilas{"42|0.11|99.89", "44|80.00|0.00"}));
}

TEST_F(Previsiones, DoubleClickOnAnEmptyGridOpensNothing) {
  P* w = Abrir();
  ASSERT_NE(w, nullptr);
  Pestana(w, P::FacturasRetrasadas);
  // This supplier has no overdue due date, its two being 3 and 40 days ahead, so the list is empty
  // whatever period the tab starts with.
  Teclear(w->IdProveedor(P::FacturasRetrasadas), QString::number(kSur));
  ASSERT_EQ(w->Datos(P::FacturasRetrasadas)->RecordCount(), 0);
  TGridDatos* g = w->Grid(P::FacturasRetrasadas);
  // With no row there is no cell to aim at, so the double click goes to a fixed point of the empty
  // view. The edit button below must find nothing to open either.
  QTest::mouseDClick(g->Vista()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  QApplication::processEvents();
  QTest::mouseClick(w->btnEditar, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(aperturas.empty());
}

TEST_F(Previsiones, EachTemplatePrintsTheTabInItsOrderWithItsVariables) {
  P* w = Abrir();
  ASSERT_NE(w, nullptr);
  TodasLasOpticas(w);
  r.AlDialogo([](QDialog* d) { d->close(); return int(QDialog::Rejected); });
  struct TCaso { int tab; QString codigo; QStringList textos; };
  const QString desde = hoy.addDays(-20).toString("dd/MM/yyyy"), hasta = hoy.addDays(20).toString("dd/MM/yyyy");
  // Amounts are the sums of the filtered rows: 50 + 50 + 20 = 120,00 for the supplier's three due
  // dates to come.
  const TCaso casos[] = {
      {P::PrevPagos, QString::number(kSol), {"Proveedor/Acreedor: Alquileres Sol", "G-2", "60,00", QString::fromUtf8("nº Facturas 1")}},
      {P::FacturasPtes, QString::number(kNorte), {"Proveedor: Lentes Norte", "F-1", "120,00", QString::fromUtf8("nº Facturas 3")}},
      {P::FacturasRetrasadas, "", {"F-1", "100,00", QString::fromUtf8("nº Facturas 1")}},
      {P::GastosPtes, QString::number(kSol), {"Acreedor: Alquileres Sol", "G-2", "60,00"}},
      {P::GastosRetrasados, "", {"G-1", "40,00"}},
      {P::VentasPtes, "", {"Ana Ruiz", "230,11", "149,89", QString::fromUtf8("nº Ventas 3")}},
  };
  for (const TCaso& c : casos) {
    Periodo(w, c.tab);
    if (!c.codigo.isEmpty()) Teclear(w->IdProveedor(c.tab), c.codigo);
    TfrxReport informe;
    TfrxClientDataSetSource fuente("fdsInforme", w->Datos(c.tab));
    // The tab's rows reach the report under the name fdsInforme, and are registered before the
    // window loads its template and variables.
    informe.RegistrarDatos(&fuente);
    w->PrepararInforme(informe);
    const TfrxPreparedReport paginas = informe.Preparar();
    ASSERT_GE(paginas.NumPaginas(), 1) << c.tab;
    // Only the first page is read; the few rows of the fixture are looked for there.
    const QString texto = paginas.Textos(0).join('\n');
    EXPECT_TRUE(texto.contains("Desde " + desde + " hasta " + hasta)) << texto.toStdString();
    for (const QString& t : c.textos) EXPECT_TRUE(texto.contains(t)) << c.tab << ": " << t.toStdString() << "\n" << texto.toStdString();
  }
  // The print order stays on the grid: the forecast by account, then due date.
  Pestana(w, P::PrevPagos);
  // The first case left the forecast filtered by the creditor, which would hide all but one row
  // from the order check.
  Teclear(w->IdProveedor(P::PrevPagos), "");
  TfrxReport informe;
  w->PrepararInforme(informe);
  TClientDataSet* ds = w->cdsPrevPagos;
  QStringList orden;
  for (int f = 0; f < ds->RecordCount(); ++f)
    orden << ds->ValueAt(f, ds->FieldByName("Cuenta")->Index()).toString() + "/" +
                 QString::number(hoy.daysTo(ds->ValueAt(f, ds->FieldByName("Vencimiento")->Index()).toDate()));
  // Rows without an account sort first, then Banco B and Caja A; within an account the overdue
  // date comes before the later one.
  EXPECT_EQ(orden, (QStringList{"/0", "/3", "Banco B/5", "Banco B/5", "Caja A/-5", "Caja A/7"}));
}

TEST_F(Previsiones, ExportWritesTheActiveTabAsCsvWithCommaDecimals) {
  P* w = Abrir();
  ASSERT_NE(w, nullptr);
  Periodo(w, P::VentasPtes);
  QTemporaryDir d;
  // Given without an extension: the export has to add .csv, as the file opened below shows.
  const QString fichero = d.filePath("cobros");
  r.AlDialogo([&](QDialog* dlg) {
    auto* f = qobject_cast<QFileDialog*>(dlg);
    // Only the file dialog is accepted; any other, such as a closing message, is turned down so
    // that the test can go on.
    if (!f) return int(QDialog::Rejected);
    f->selectFile(fichero);
    return int(QDialog::Accepted);
  });
  ASSERT_ALCANZABLE(w->btnExcel);
  QTest::mouseClick(w->btnExcel, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("Exportación finalizada"))) << r.Textos().join('|').toStdString();
  QFile f(fichero + ".csv");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lineas = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
  const QString ayer = hoy.addDays(-1).toString("dd/MM/yyyy");
  // Every field is quoted, numbers included, and semicolons part them, since the comma is the
  // decimal sign. The shop was not changed, so sale 43 of the other shop is absent.
  EXPECT_EQ(lineas, (QStringList{
                        "\"ID\";\"VTA_FECHA\";\"VTA_FAC_NUMERO\";\"CLI_NOMBRE_COMPLETO\";\"VTA_IMPORTE_PENDIENTE\";\"ImportePagado\"",
                        "\"42\";\"" + ayer + "\";\"\";\"Ana Ruiz\";\"0,11\";\"99,89\"",
                        "\"44\";\"" + ayer + "\";\"\";\"Luis Gil\";\"80,00\";\"0,00\""}))
      << lineas.join('\n').toStdString();
}

TEST_F(Previsiones, ExportStaysWithAdministrators) {
  // Lowered before the window is opened, so that it is built with this level; TearDown restores
  // the former one.
  NivelSeguridad = 4;
  P* w = Abrir();
  ASSERT_NE(w, nullptr);
  // isVisibleTo asks whether the button would show along with the window, so the check does not
  // pass merely because the window itself is not on screen.
  EXPECT_FALSE(w->btnExcel->isVisibleTo(w));
}

}  // namespace
