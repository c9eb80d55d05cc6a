// The ophthalmologists and collaborators: the list without the hidden ones, and the card's four
// lists of a period (examinations, keratometries, sales, receipts) as the staff read, change,
// open and print them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLocale>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "customers/Clientes_V_Optometria.h"
#include "customers/Clientes_V_Queratometria.h"
#include "customers/Oftalmologos.h"
#include "customers/Oftalmologos_Gestion.h"
#include "customers/Ventanas_Clientes.h"
#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// The three collaborators cover a visible ophthalmologist, a hidden collaborator and a visible
// collaborator.
constexpr qint64 kVidal = 70, kOculto = 71, kOtro = 72;
constexpr qint64 kCliente = 800, kClienteB = 801;
// A fixed today in the middle of a month of 31 days, so the period offered by the card is known: 1
// to 31 May 2026.
const QDate kHoy(2026, 5, 15);

// All dates in these tests fall in 2026; without an hour the moment is midnight.
QDateTime Momento(int mes, int dia, int hora = 0) { return QDateTime(QDate(2026, mes, dia), QTime(hora, 0)); }

// Each test inserts its rows with the helpers below, opens the card with Abrir and reads its lists
// through Claves (the keys) or TextosFilas (the texts shown). The card reads its lists as it
// opens, so rows must be inserted before that or the list loaded again.
class Oftalmologos : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The default locale belongs to the whole process, so the earlier one is kept for TearDown.
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));  // as the program starts
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    // The last two values of each row are the ophthalmologist flag and the hidden flag.
    for (auto [id, nombre, oftalmologo, oculto] :
         {std::tuple{kVidal, "Dra. Vidal", 1, 0}, std::tuple{kOculto, "Dr. Oculto", 0, 1},
          std::tuple{kOtro, "Clínica Sur", 0, 0}})
      s.bd.Ejecutar("INSERT INTO AX_OFTALMOLOGOS (OFT_ID, OFT_NOMBRE, OFT_POBLACION, OFT_OFTALMOLOGO, OFT_OCULTO) "
                    "VALUES (?, ?, 'Girona', ?, ?)",
                    {id, QString::fromUtf8(nombre), oftalmologo, oculto});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, 'Núria', 'Puig')",
                  {kCliente, optica});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, 'Jordi', 'Mas')",
                  {kClienteB, optica});
    // The session starts once the rows are in, so whatever it reads at the start already includes
    // them.
    ASSERT_TRUE(s.Iniciar());
    NivelSeguridad = 5;
    // With no MDI area the cards open as windows of their own, and that is how the tests find them
    // among the top-level widgets.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    // Replaces the card's idea of today, so the default period does not depend on the day the
    // tests run.
    HoyOftalmologos() = [] { return kHoy; };
  }
  void TearDown() override {
    // The function registered by a test holds references to that test's local variables, so it
    // must not stay registered after the test ends.
    RegistrarFicha("TfrmVentas", {});
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
      else if (auto* v = qobject_cast<TfrxPreview*>(w)) v->close();
      else if (auto* l = qobject_cast<TfrmGestion*>(w)) l->Cerrar();
    }
    // Windows closed with deferred deletion are destroyed here, while the session is still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // This hook is shared by the whole process; without restoring it, later tests would go on
    // seeing May 2026.
    HoyOftalmologos() = [] { return QDate::currentDate(); };
    QLocale::setDefault(previo_);
  }

  // Inserts an examination of the first customer. Leaving out the sphere or the axis stores a
  // null, which the list must show as empty and not as zero.
  void Optometria(qint64 id, qint64 oft, const QDateTime& fecha, QVariant esfera = {}, QVariant eje = {}) {
    s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_OFT_ID, OPT_FECHA, OPT_OD_LEJOS, "
                  "OPT_OD_EJE) VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {id, optica, kCliente, oft, fecha, esfera.isNull() ? QVariant(QMetaType(QMetaType::Double)) : esfera,
                   eje.isNull() ? QVariant(QMetaType(QMetaType::Int)) : eje});
  }
  // Keratometries belong to the second customer, so a printed name tells them apart from
  // examinations. Only the horizontal values are given; the vertical ones stay null.
  void Queratometria(qint64 id, qint64 oft, const QDateTime& fecha) {
    s.bd.Ejecutar("INSERT INTO CL_QUERATOMETRIAS (ID, ID_EMPRESA, QUE_CLI_ID, QUE_OFT_ID, QUE_FECHA, QUE_OD_RADIO_H, "
                  "QUE_OD_POT_H) VALUES (?, ?, ?, ?, ?, 7.8, 43.25)",
                  {id, optica, kClienteB, oft, fecha});
  }
  // A sale and a quotation are opposites here: venta = 0 writes 1 into VTA_PRESUPUESTO. The down
  // payment always uses payment method 1, and the invoice number comes from the id, so sale 21
  // carries F-21.
  void Venta(qint64 id, qint64 oft, const QDate& fecha, int tipo, double total, double aCuenta = 0, int venta = 1,
             int oculto = 0) {
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_OFT_ID, VTA_VTP_ID, VTA_FECHA, "
                  "VTA_IMPORTE_BASE, VTA_IMPORTE_TOTAL, VTA_A_CTA_IMPORTE, VTA_A_CTA_FPA_ID, VTA_VENTA, VTA_PRESUPUESTO, "
                  "VTA_OCULTO, VTA_FAC_NUMERO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)",
                  {id, optica, kCliente, oft, tipo, fecha, total, total, aCuenta, venta, 1 - venta, oculto,
                   QStringLiteral("F-%1").arg(id)});
  }
  // A payment has its own date, which may fall in another month than its sale; the receipts list
  // goes by this one.
  void Pago(qint64 id, qint64 venta, const QDateTime& fecha, double importe, int forma = 1) {
    s.bd.Ejecutar("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_FECHA, VPA_IMPORTE, VPA_FPA_ID) "
                  "VALUES (?, ?, ?, ?, ?, ?)",
                  {id, optica, venta, fecha, importe, forma});
  }
  // Keys typed by a test reach the active window, so the card has to be active before it is
  // returned.
  TfrmOftalmologo* Abrir(qint64 id = kVidal) {
    auto* f = TfrmFicha::CreateConId<TfrmOftalmologo>(nullptr, id);
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
    return f;
  }
  // The keys of a list's rows, in its order.
  static std::vector<qint64> Claves(TClientDataSet* ds, const char* campo = "ID") {
    std::vector<qint64> c;
    // A data set that is not open gives an empty list, so the comparison fails with a clear
    // difference.
    if (!ds->Active()) return c;
    const int col = ds->FieldByName(campo)->Index();
    for (int r = 0; r < ds->RecordCount(); ++r) c.push_back(ds->ValueAt(r, col).toLongLong());
    return c;
  }
  static void Mostrar(TfrmOftalmologo* f, TfrmOftalmologo::TLista l) {
    f->pgcDatos->setCurrentWidget(f->Pagina(l).pagina);
    QApplication::processEvents();
  }
  // Types a date over the whole box, as a person does, and leaves it.
  static void TeclearFecha(TWzDataAvancat* d, const QString& texto) {
    ASSERT_ALCANZABLE(d);
    d->setFocus();
    // Selecting everything first makes the new date replace the old one instead of being inserted
    // into it.
    QTest::keyClick(d, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d, texto);
    // Leaving the box is what makes the card take the new date and read the list again.
    QTest::keyClick(d, Qt::Key_Tab);
    QApplication::processEvents();
  }
  // The texts of the grid's top rows (the group rows when it is grouped) in a column.
  static QStringList TextosFilas(TGridDatos* g, const char* campo, const QModelIndex& padre = {}) {
    QStringList t;
    TModeloGrid* m = g->Modelo();
    // Without a column name the first column is read, where a group row carries its caption and
    // count.
    const int c = campo ? g->Columna(campo) : 0;
    // With no parent this walks the top rows; passing the index of a group walks the rows inside
    // it.
    for (int r = 0; r < m->rowCount(padre); ++r) t << m->index(r, c, padre).data().toString();
    return t;
  }
  static TfrxPreview* Vista() {
    TfrxPreview* v = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TfrxPreview*>(w); p && p->isVisible()) v = p;
    return v;
  }
  // Exports the preview to a temporary PDF and returns its text as extracted by the pdftotext
  // program, which must be installed. If the export fails or the program gives nothing, the text
  // is empty and the checks on it fail.
  static QString TextoPdf(TfrxPreview* v) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("informe.pdf");
    if (!v->Guardar(pdf)) return QString();
    QProcess p;
    // The layout option keeps the columns side by side as printed, and the final dash sends the
    // text to the standard output.
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
  QLocale previo_;
};

TEST_F(Oftalmologos, OpenedOnThe15thEveryListHoldsTheWholeMonth) {
  // The month's first day at midnight and its last one late in the day count; the days around do not.
  Optometria(1, kVidal, Momento(5, 1));
  Optometria(2, kVidal, Momento(5, 31, 18));
  Optometria(3, kVidal, Momento(4, 30, 23));
  Optometria(4, kVidal, Momento(6, 1));
  Optometria(5, kOtro, Momento(5, 10));
  Queratometria(11, kVidal, Momento(5, 31, 19));
  Queratometria(12, kVidal, Momento(6, 1));
  Queratometria(13, kVidal, Momento(5, 2));
  Venta(21, kVidal, QDate(2026, 5, 1), 1, 100, 40);
  Venta(22, kVidal, QDate(2026, 5, 31), 1, 80);
  // This April sale stays off the sales list, and so does its down payment of 30 off the receipts,
  // as a down payment carries the date of its sale. Only the payment made in May is listed.
  Venta(23, kVidal, QDate(2026, 4, 30), 1, 90, 30);
  Venta(24, kVidal, QDate(2026, 5, 10), 1, 70, 0, 0);     // a quotation
  Venta(25, kVidal, QDate(2026, 5, 10), 1, 60, 0, 1, 1);  // deleted
  Pago(31, 22, Momento(5, 31, 20), 80);
  Pago(32, 23, Momento(5, 1, 9), 60);  // April's sale, paid in May
  // A June payment of a May sale: the sale shows up among the receipts once, for its down payment,
  // and not for this one.
  Pago(33, 21, Momento(6, 1, 9), 60);

  TfrmOftalmologo* f = Abrir();
  EXPECT_EQ(f->pgcDatos->currentWidget(), f->Pagina(TfrmOftalmologo::Optometrias).pagina);
  for (auto l : {TfrmOftalmologo::Optometrias, TfrmOftalmologo::Queratometrias, TfrmOftalmologo::Ventas,
                 TfrmOftalmologo::Cobros}) {
    SCOPED_TRACE(int(l));
    EXPECT_EQ(f->Pagina(l).desde->text(), "01/05/2026");
    EXPECT_EQ(f->Pagina(l).hasta->text(), "31/05/2026");
  }
  // Newest first, with the examination of the 31st at six in the evening included: an end date
  // compared as midnight would lose it.
  EXPECT_EQ(Claves(f->Pagina(TfrmOftalmologo::Optometrias).datos), (std::vector<qint64>{2, 1}));
  EXPECT_EQ(Claves(f->Pagina(TfrmOftalmologo::Queratometrias).datos), (std::vector<qint64>{11, 13}));
  EXPECT_EQ(Claves(f->Pagina(TfrmOftalmologo::Ventas).datos), (std::vector<qint64>{22, 21}));
  // Receipts, newest first: the payment of the 31st, April's sale paid on the 1st at nine, the
  // down payment of the sale of the 1st (dated by the sale).
  EXPECT_EQ(Claves(f->Pagina(TfrmOftalmologo::Cobros).datos), (std::vector<qint64>{22, 23, 21}));
  // The footer counts the rows of the period, so 2 here means that the three other examinations
  // were left out.
  EXPECT_EQ(f->Pagina(TfrmOftalmologo::Optometrias).grid->TextoPie("OPT_FECHA"), "2 Graduaciones");
  EXPECT_EQ(f->Pagina(TfrmOftalmologo::Queratometrias).grid->TextoPie("QUE_FECHA"), "2 Graduaciones");
}

// Each list has one record in April and one in May, so a list read again with the wrong dates
// would show a different number of rows.
TEST_F(Oftalmologos, ChangingTheKeratometryDatesRereadsThatListOnly) {
  Optometria(1, kVidal, Momento(4, 10));
  Optometria(2, kVidal, Momento(5, 10));
  Queratometria(11, kVidal, Momento(4, 10));
  Queratometria(12, kVidal, Momento(5, 10));
  // Both sales have a down payment, which gives the receipts list one row in each month as well.
  Venta(21, kVidal, QDate(2026, 4, 10), 1, 100, 50);
  Venta(22, kVidal, QDate(2026, 5, 10), 1, 100, 50);
  TfrmOftalmologo* f = Abrir();
  Mostrar(f, TfrmOftalmologo::Queratometrias);
  // Only digits are typed; the box puts in the separators, as the next check shows.
  TeclearFecha(f->Pagina(TfrmOftalmologo::Queratometrias).desde, "01042026");
  EXPECT_EQ(f->Pagina(TfrmOftalmologo::Queratometrias).desde->text(), "01/04/2026");
  EXPECT_EQ(Claves(f->Pagina(TfrmOftalmologo::Queratometrias).datos), (std::vector<qint64>{12, 11}));
  EXPECT_EQ(Claves(f->Pagina(TfrmOftalmologo::Optometrias).datos), (std::vector<qint64>{2}));
  EXPECT_EQ(Claves(f->Pagina(TfrmOftalmologo::Ventas).datos), (std::vector<qint64>{22}));
  EXPECT_EQ(Claves(f->Pagina(TfrmOftalmologo::Cobros).datos), (std::vector<qint64>{22}));
  for (auto l : {TfrmOftalmologo::Optometrias, TfrmOftalmologo::Ventas, TfrmOftalmologo::Cobros})
    EXPECT_EQ(f->Pagina(l).desde->text(), "01/05/2026");
  // The end of the range narrows it again.
  TeclearFecha(f->Pagina(TfrmOftalmologo::Queratometrias).hasta, "30042026");
  // With the start already on 1 April, ending on the 30th leaves only the April record.
  EXPECT_EQ(Claves(f->Pagina(TfrmOftalmologo::Queratometrias).datos), (std::vector<qint64>{11}));
}

TEST_F(Oftalmologos, TheRefractionShowsSignedWithTwoDecimalsAxesWholeAndEmptyWhenNull) {
  Optometria(1, kVidal, Momento(5, 3), -2.25, 170);
  Optometria(2, kVidal, Momento(5, 2), 1.5);
  Optometria(3, kVidal, Momento(5, 1));
  TfrmOftalmologo* f = Abrir();
  TGridDatos* g = f->Pagina(TfrmOftalmologo::Optometrias).grid;
  // The rows come newest first, so the values follow days 3, 2 and 1. The sign is set apart from
  // the number by a space, and a null sphere gives an empty cell.
  EXPECT_EQ(TextosFilas(g, "OD_ESFERA"), (QStringList{"- 2,25", "+ 1,50", ""}));
  EXPECT_EQ(TextosFilas(g, "OD_EJE"), (QStringList{"170", "", ""}));
  EXPECT_EQ(TextosFilas(g, "CLI_NOMBRE_COMPLETO"), (QStringList{QString::fromUtf8("Núria Puig"), QString::fromUtf8("Núria Puig"),
                                                                 QString::fromUtf8("Núria Puig")}));
  TGridDatos* q = f->Pagina(TfrmOftalmologo::Queratometrias).grid;
  // This keratometry is inserted after the card has opened, so its list must be loaded again below
  // to show it.
  Queratometria(11, kVidal, Momento(5, 3));
  Mostrar(f, TfrmOftalmologo::Queratometrias);
  f->CargarLista(TfrmOftalmologo::Queratometrias);
  EXPECT_EQ(TextosFilas(q, "OD_RADIO_H"), QStringList{"+ 7,80"});
  EXPECT_EQ(TextosFilas(q, "OD_POT_H"), QStringList{"+ 43,25"});
  EXPECT_EQ(TextosFilas(q, "OD_RADIO_V"), QStringList{""});
}

// Two sales of type 1 and one of type 2, with cents in the amounts, so that a total rounded too
// early would be noticed.
TEST_F(Oftalmologos, SalesAreGroupedByTypeWithTheirCountAndTotal) {
  Venta(21, kVidal, QDate(2026, 5, 3), 1, 120.50);
  Venta(22, kVidal, QDate(2026, 5, 4), 1, 79.50);
  Venta(23, kVidal, QDate(2026, 5, 5), 2, 1000.10);
  TfrmOftalmologo* f = Abrir();
  Mostrar(f, TfrmOftalmologo::Ventas);
  TGridDatos* g = f->Pagina(TfrmOftalmologo::Ventas).grid;
  // 120,50 + 79,50 = 200,00; the lenses 1.000,10; all 1.200,10.
  EXPECT_EQ(TextosFilas(g, nullptr), (QStringList{"Tipo: Gafas (2)", "Tipo: Lentillas (1)"}));
  // The totals belong to the group rows, each in the same column as the amounts it adds up.
  EXPECT_EQ(TextosFilas(g, "VTA_IMPORTE_TOTAL"), (QStringList{QString::fromUtf8("Total: 200,00 €"),
                                                               QString::fromUtf8("Total: 1.000,10 €")}));
  EXPECT_EQ(g->TextoPie("VTA_FECHA"), "3 Ventas");
  EXPECT_EQ(g->TextoPie("VTA_IMPORTE_TOTAL"), QString::fromUtf8("1.200,10 €"));
  // Within a type, newest first.
  const QModelIndex gafas = g->Modelo()->index(0, 0);
  // Passing the first group as the parent reads the sales inside it instead of the group captions.
  EXPECT_EQ(TextosFilas(g, "VTA_FECHA", gafas), (QStringList{"04/05/2026", "03/05/2026"}));
}

// Receipts of one sale: each case is the sale's down payment and payments, and what is listed.
TEST_F(Oftalmologos, ReceiptsKeepEveryPaymentInTheRange) {
  // One payment of a case: month, day and amount, always at ten in the morning.
  struct TPago {
    int mes, dia;
    double importe;
  };
  struct TCaso {
    const char* nombre;
    double aCuenta;
    std::vector<TPago> pagos;
    int filas;
    const char* total;  // worked by hand
  };
  // First case: 50 + 30 + 20 = 100 in three rows. Second: the 15 paid on 1 June falls outside,
  // leaving 50 + 30 = 80 in two. Third: no down payment, so no row for it, and two identical
  // payments must stay two rows adding up to 50 rather than merge into one.
  const TCaso casos[] = {
      {"down payment and two payments", 50, {{5, 10, 30}, {5, 20, 20}}, 3, "100,00 €"},
      {"a payment after the range", 50, {{5, 10, 30}, {6, 1, 15}}, 2, "80,00 €"},
      {"two equal payments on one day", 0, {{5, 12, 25}, {5, 12, 25}}, 2, "50,00 €"},
  };
  qint64 venta = 100, pago = 1000;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    ++venta;
    // Sales of earlier rounds are taken away from the collaborator, so that the lists hold only
    // the sale of this case.
    s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_OFT_ID = NULL WHERE VTA_OFT_ID = ?", {kVidal});
    Venta(venta, kVidal, QDate(2026, 5, 3), 1, 200, c.aCuenta);
    for (const TPago& p : c.pagos) Pago(++pago, venta, Momento(p.mes, p.dia, 10), p.importe);
    TfrmOftalmologo* f = Abrir();
    Mostrar(f, TfrmOftalmologo::Cobros);
    const TfrmOftalmologo::TPagina& p = f->Pagina(TfrmOftalmologo::Cobros);
    EXPECT_EQ(p.datos->RecordCount(), c.filas);
    EXPECT_EQ(Claves(f->Pagina(TfrmOftalmologo::Ventas).datos), std::vector<qint64>{venta}) << "the sale is listed";
    EXPECT_EQ(p.grid->TextoPie("FECHA_COBRO"), QStringLiteral("%1 Ventas").arg(c.filas));
    EXPECT_EQ(p.grid->TextoPie("IMPORTE"), QString::fromUtf8(c.total));
    // There is a single type of sale, hence one group whose total equals that of the footer.
    EXPECT_EQ(TextosFilas(p.grid, "IMPORTE"), QStringList{QString::fromUtf8("Total: ") + QString::fromUtf8(c.total)});
    f->CerrarConfirmando(false, false);
    // The closed card is destroyed before the next round opens its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The down payment uses payment method 1 and the later payment method 2, so the two receipts of
// the sale can be told apart by their method.
TEST_F(Oftalmologos, AReceiptOpensItsSaleWithTheListToWalk) {
  Venta(21, kVidal, QDate(2026, 5, 3), 1, 200, 50);
  Pago(31, 21, Momento(5, 10, 10), 30, 2);
  std::vector<qint64> abiertas;
  TClientDataSet* navegacion = nullptr;
  TfrmOftalmologo* f = Abrir();
  Mostrar(f, TfrmOftalmologo::Cobros);
  const TfrmOftalmologo::TPagina& p = f->Pagina(TfrmOftalmologo::Cobros);
  // The button depends on there being a sales card to open. Registering one below is enough to
  // enable it, without opening this card again.
  EXPECT_FALSE(p.editar->isEnabled()) << "no sales card registered yet";
  // Stands in for the sales card: it notes the sale asked for and the list handed over, and opens
  // nothing.
  RegistrarFicha("TfrmVentas", [&](const TAperturaFicha& a) -> QWidget* {
    abiertas.push_back(a.id.toLongLong());
    navegacion = a.navegacion;
    return nullptr;
  });
  ASSERT_ALCANZABLE(p.editar);
  EXPECT_EQ(TextosFilas(p.grid, "FPA_FORMA_PAGO", p.grid->Modelo()->index(0, 0)),
            (QStringList{QString::fromUtf8("Talón"), "Efectivo"}));
  QTest::mouseClick(p.editar, Qt::LeftButton);
  // The id passed is that of the sale, 21, and not that of the payment, 31.
  EXPECT_EQ(abiertas, std::vector<qint64>{21});
  // The list itself is passed, not a copy, so the sales card can step through the same rows.
  EXPECT_EQ(navegacion, p.datos);
}

TEST_F(Oftalmologos, AnExaminationOrKeratometryOpensBehindItsRowWithTheListToWalk) {
  Optometria(1, kVidal, Momento(5, 3));
  Optometria(2, kVidal, Momento(5, 4));
  Queratometria(11, kVidal, Momento(5, 5));
  TfrmOftalmologo* f = Abrir();
  const TfrmOftalmologo::TPagina& p = f->Pagina(TfrmOftalmologo::Optometrias);
  // Rows are counted from 0 and the newest comes first, so row 1 is the examination of 3 May,
  // whose id is 1. Choosing the second row shows that the button follows the selection.
  p.grid->SeleccionarFila(1);
  ASSERT_ALCANZABLE(p.editar);
  QTest::mouseClick(p.editar, Qt::LeftButton);
  TfrmClientes_Optometria* o = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TfrmClientes_Optometria*>(w)) o = c;
  ASSERT_NE(o, nullptr) << r.Textos().join('|').toStdString();
  // The card must be on the examination chosen, not on the first one of the list.
  EXPECT_EQ(o->Clave(), 1);
  EXPECT_EQ(o->DatosNavegacion, p.datos);

  Mostrar(f, TfrmOftalmologo::Queratometrias);
  const TfrmOftalmologo::TPagina& q = f->Pagina(TfrmOftalmologo::Queratometrias);
  ASSERT_ALCANZABLE(q.editar);
  QTest::mouseClick(q.editar, Qt::LeftButton);
  TfrmClientes_Queratometria* k = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TfrmClientes_Queratometria*>(w)) k = c;
  ASSERT_NE(k, nullptr) << r.Textos().join('|').toStdString();
  EXPECT_EQ(k->Clave(), 11);
  EXPECT_EQ(k->DatosNavegacion, q.datos);
}

TEST_F(Oftalmologos, AMissingTemplateIsToldByNameAndTheCardStays) {
  const QString plantilla = CarpetaInformes() + "/Oftalmologo_Cobros.frf";
  const QString aparte = plantilla + ".aparte";
  ASSERT_TRUE(QFile::rename(plantilla, aparte));
  // Gives the template its name back when the test ends, even through a failed ASSERT, so the
  // printing test still finds it.
  struct TDevolver {
    QString de, a;
    ~TDevolver() { QFile::rename(de, a); }
  } devolver{aparte, plantilla};
  TfrmOftalmologo* f = Abrir();
  Mostrar(f, TfrmOftalmologo::Cobros);
  ASSERT_ALCANZABLE(f->Pagina(TfrmOftalmologo::Cobros).imprimir);
  QTest::mouseClick(f->Pagina(TfrmOftalmologo::Cobros).imprimir, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("Oftalmologo_Cobros.frf")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Vista(), nullptr);
  EXPECT_TRUE(f->isVisible());
}

TEST_F(Oftalmologos, AHiddenCollaboratorLeavesTheListButStaysOnItsExamination) {
  Optometria(1, kOculto, Momento(5, 3));
  auto* l = TfrmGestion::MostrarGestion<TfrmOftalmologos_Gestion>(nullptr);
  QApplication::processEvents();
  // The hidden collaborator is left out and the others come in order of name.
  EXPECT_EQ(Claves(l->cdsDatos, "OFT_ID"), (std::vector<qint64>{kOtro, kVidal}));
  EXPECT_EQ(TextosFilas(l->gridResultats, "OFT_OFTALMOLOGO"),
            (QStringList{"Colaborador", QString::fromUtf8("Oftalmólogo")}));
  // The examination was made with the collaborator who is now hidden. Its card has to go on
  // showing the name, so its pick list cannot simply leave out the hidden ones.
  auto* o = TfrmClientes_Optometria::CreateOptometria(nullptr, 1, nullptr, nullptr);
  QComboBox* combo = nullptr;
  for (auto* c : o->findChildren<TWzLookupComboAvancat*>())
    if (c->currentText() == "Dr. Oculto") combo = c;
  EXPECT_NE(combo, nullptr) << "the examination still names its collaborator";
}

TEST_F(Oftalmologos, ANewCollaboratorSavedFromTheListIsListedAndOffered) {
  auto* l = TfrmGestion::MostrarGestion<TfrmOftalmologos_Gestion>(nullptr);
  QApplication::processEvents();
  ASSERT_ALCANZABLE(l->btnAlta);
  QTest::mouseClick(l->btnAlta, Qt::LeftButton);
  TfrmOftalmologo* f = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TfrmOftalmologo*>(w)) f = c;
  ASSERT_NE(f, nullptr);
  QApplication::setActiveWindow(f);
  f->txtNombre->setFocus();
  QTest::keyClicks(f->txtNombre, "Centro Norte");
  ASSERT_ALCANZABLE(f->chkOftalmologo);
  // The click goes near the left edge, on the box itself, because a check box may be wider than
  // the part that reacts to the mouse.
  QTest::mouseClick(f->chkOftalmologo, Qt::LeftButton, {}, QPoint(6, f->chkOftalmologo->height() / 2));
  ASSERT_ALCANZABLE(f->btnGuardar);
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  const qint64 id = s.bd.Valor("SELECT OFT_ID FROM AX_OFTALMOLOGOS WHERE OFT_NOMBRE = 'Centro Norte'").toLongLong();
  ASSERT_GT(id, 0) << r.Textos().join('|').toStdString();
  EXPECT_EQ(s.bd.Valor("SELECT OFT_OFTALMOLOGO FROM AX_OFTALMOLOGOS WHERE OFT_ID = ?", {id}).toInt(), 1);
  // The new row takes its place by name, ahead of the other two, without the list being opened
  // again.
  EXPECT_EQ(Claves(l->cdsDatos, "OFT_ID"), (std::vector<qint64>{id, kOtro, kVidal}));
  EXPECT_EQ(l->ClaveActual().toLongLong(), id);
  // The pick lists read the same cached rows.
  TClientDataSet* cache = s.data->Lookup("cdsOftalmologos");
  // The card's save must also reach this shared set, or the new collaborator would be missing from
  // the pick lists until the next start.
  EXPECT_TRUE(cache->Locate("OFT_ID", id));

  // Deleted from its card: hidden, and gone from the list.
  r.Respuestas({Respuesta::Si});
  // The reply to the question about deleting is queued before the button is pressed.
  ASSERT_ALCANZABLE(f->btnBorrar);
  QTest::mouseClick(f->btnBorrar, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(s.bd.Valor("SELECT OFT_OCULTO FROM AX_OFTALMOLOGOS WHERE OFT_ID = ?", {id}).toInt(), 1);
  EXPECT_EQ(Claves(l->cdsDatos, "OFT_ID"), (std::vector<qint64>{kOtro, kVidal}));
}

TEST_F(Oftalmologos, DeletingFromTheListHidesTheRow) {
  auto* l = TfrmGestion::MostrarGestion<TfrmOftalmologos_Gestion>(nullptr);
  QApplication::processEvents();
  // The delete button acts on the current row, so the list is first placed on the collaborator to
  // be hidden.
  ASSERT_TRUE(l->cdsDatos->Locate("OFT_ID", kOtro));
  r.Respuestas({Respuesta::Si});
  ASSERT_ALCANZABLE(l->btnEliminar);
  QTest::mouseClick(l->btnEliminar, Qt::LeftButton);
  EXPECT_EQ(s.bd.Valor("SELECT OFT_OCULTO FROM AX_OFTALMOLOGOS WHERE OFT_ID = ?", {kOtro}).toInt(), 1)
      << r.Textos().join('|').toStdString();
  EXPECT_EQ(Claves(l->cdsDatos, "OFT_ID"), std::vector<qint64>{kVidal});
  // All three rows remain in the table, so older records that point to the hidden one keep their
  // link.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM AX_OFTALMOLOGOS").toInt(), 3) << "hidden, not deleted";
}

// One record per list, with values chosen so that each can be found in the printed text. The sale
// of 321.40 is paid with 21.40 down and 300 later, which makes two receipts that add up to 321.40.
TEST_F(Oftalmologos, EachTabPrintsTheCollaboratorThePeriodAndItsRows) {
  Optometria(1, kVidal, Momento(5, 3), -2.25, 170);
  Queratometria(11, kVidal, Momento(5, 4));
  Venta(21, kVidal, QDate(2026, 5, 5), 2, 321.40, 21.40);
  Pago(31, 21, Momento(5, 6, 10), 300, 2);
  // A list to print and the texts that its report must contain.
  struct TCaso {
    TfrmOftalmologo::TLista lista;
    std::vector<const char*> vistos;
  };
  const TCaso casos[] = {
      {TfrmOftalmologo::Optometrias, {"03/05/2026", "Núria Puig", "- 2,25", "170", "1 Graduaciones"}},
      {TfrmOftalmologo::Queratometrias, {"04/05/2026", "Jordi Mas", "+ 7,80", "+ 43,25", "1 Graduaciones"}},
      {TfrmOftalmologo::Ventas, {"05/05/2026", "Lentillas", "F-21", "321,40", "1 Ventas"}},
      {TfrmOftalmologo::Cobros, {"05/05/2026", "06/05/2026", "21,40", "300,00", "Talón", "321,40", "2 Ventas"}},
  };
  TfrmOftalmologo* f = Abrir();
  for (const TCaso& c : casos) {
    SCOPED_TRACE(int(c.lista));
    Mostrar(f, c.lista);
    ASSERT_ALCANZABLE(f->Pagina(c.lista).imprimir);
    QTest::mouseClick(f->Pagina(c.lista).imprimir, Qt::LeftButton);
    TfrxPreview* v = Vista();
    ASSERT_NE(v, nullptr) << r.Textos().join('|').toStdString();
    const QString texto = TextoPdf(v);
    for (const char* visto : c.vistos)
      EXPECT_TRUE(texto.contains(QString::fromUtf8(visto))) << visto << "\n" << texto.toStdString();
    // Each of the four reports must also name the collaborator and both ends of the period.
    for (const char* visto : {"Dra. Vidal", "01/05/2026", "31/05/2026"})
      EXPECT_TRUE(texto.contains(QString::fromUtf8(visto))) << visto << "\n" << texto.toStdString();
    // The preview is closed and destroyed before the next list is printed, so that Vista cannot
    // return an earlier one.
    v->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // No message at all may have appeared over the four reports.
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

// The card is created through its registered function, given nothing but an id, as happens when it
// is opened from outside the list.
TEST_F(Oftalmologos, TheActionAndTheHistoryOpenTheListAndTheCard) {
  RegistrarVentanasClientes();
  EXPECT_TRUE(HayApertura("actAux_Oftalmologos"));
  ASSERT_TRUE(FichaRegistrada("TfrmOftalmologo"));
  TAperturaFicha a;
  a.id = kVidal;
  auto* f = qobject_cast<TfrmOftalmologo*>(FichaRegistrada("TfrmOftalmologo")(a));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->txtNombre->text(), "Dra. Vidal");
  EXPECT_EQ(f->TablaHistorico, 7);
}

}  // namespace
