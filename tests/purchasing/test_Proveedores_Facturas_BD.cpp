// The supplier card's invoices as a person sees them: the month and year chosen ("(Todos)" for
// every one), a state narrowing the rows read, an invoice opened from its row, and the delivery
// notes naming the invoice that holds their lines.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLocale>
#include <QMdiArea>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Temporal.h"
#include "frame/forms/Grid.h"
#include "purchasing/Compras_Facturas.h"
#include "purchasing/Proveedores.h"
#include "purchasing/Ventanas_Compras.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// Drives the supplier card with mouse clicks and compares the text of its grids with rows that
// SetUp wrote to a test database. SetUp inserts the data first, then starts the session and
// registers the purchasing windows, so a card created by key has something to read. The tests set
// filters through ElegirConRaton and read the outcome through Filas. The default locale is shared
// by the whole process, so TearDown puts it back after the cards and the data module are gone.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) { *os << '"' << t.toStdString() << '"'; }
// PrintTo stands in QString's own namespace because gtest finds it by argument-dependent lookup,
// even when Qt is built inside a namespace.
QT_END_NAMESPACE

namespace {

constexpr qint64 kSur = 900, kNorte = 901;

class ProveedorFacturas : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    // Kept before the first assertion: TearDown also runs when SetUp fails, and it restores this
    // value.
    previo_ = QLocale();
    // Spanish format gives the decimal comma that the expected texts carry, as in "100,00".
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS) "
                  "VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL', 1)", {kSur});
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT) "
                  "VALUES (?, 0, 'Monturas Norte', 'Monturas Norte SA', 1)", {kNorte});
    const QDate hoy = QDate::currentDate();
    // This month pending and paid, last year's, and another supplier's.
    Factura(61, kSur, hoy, "F-61", 1, "100.00", "21.00", "121.00", {2, 3});
    Factura(62, kSur, hoy, "F-62", 2, "50.00", "5.00", "55.00", {1});
    // One year back in the same month, so the year alone keeps it out of the first list.
    Factura(63, kSur, hoy.addYears(-1), "F-63", 2, "10.00", "2.10", "12.10", {4});
    Factura(64, kNorte, hoy, "N-64", 1, "7.00", "0.70", "7.70", {1});
    s.bd.Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_FECHA, ALB_NUMERO) "
                  "VALUES (81, ?, ?, 2, CURRENT_DATE, 'A-81')", {optica, kSur});
    s.bd.Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_ALB_ID, ALI_NOMBRE, ALI_UNIDADES, ALI_PVC) VALUES (811, 81, 'Uno', 1, 5)");
    s.bd.Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_ALB_ID, ALI_NOMBRE, ALI_UNIDADES, ALI_PVC) VALUES (812, 81, 'Dos', 1, 5)");
    // Its lines in two invoices: the one of the lower key is named.
    s.bd.Ejecutar("UPDATE CO_FAC_LINEAS SET FLI_ALI_ID = 812 WHERE FLI_ID = 621");
    // Invoice lines are keyed invoice * 10 + n, so 611 is the first line of F-61 and 621 that of
    // F-62. Note A-81 is thus split between both.
    s.bd.Ejecutar("UPDATE CO_FAC_LINEAS SET FLI_ALI_ID = 811 WHERE FLI_ID = 611");
    ASSERT_TRUE(s.Iniciar());
    RegistrarVentanasCompras();
    modulo_ = std::make_unique<TdmTMP>(nullptr);
    // With no MDI area the cards open as top-level windows, which is where the tests and TearDown
    // look for them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Deferred deletes need this explicit push here. It destroys the closed cards before the data
    // module goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    modulo_.reset();
    QLocale::setDefault(previo_);
  }
  void Factura(qint64 id, qint64 prv, const QDate& fecha, const char* numero, int estado, const char* base,
               const char* iva, const char* total, std::initializer_list<int> unidades) {
    s.bd.Ejecutar("INSERT INTO CO_FACTURAS (FAC_ID, FAC_EMP_ID, FAC_PRV_ID, FAC_FES_ID, FAC_FECHA, FAC_NUMERO, FAC_CONCEPTO, "
                  "FAC_IMPORTE_BASE, FAC_IMPORTE_IVA, FAC_IMPORTE_TOTAL) VALUES (?, ?, ?, ?, ?, ?, 'Compra', ?, ?, ?)",
                  {id, optica, prv, estado, QDateTime(fecha, QTime(0, 0)), QString::fromLatin1(numero),
                   QString::fromLatin1(base), QString::fromLatin1(iva), QString::fromLatin1(total)});
    int n = 0;
    for (int u : unidades)
      s.bd.Ejecutar("INSERT INTO CO_FAC_LINEAS (FLI_ID, FLI_FAC_ID, FLI_CONCEPTO, FLI_UNIDADES) VALUES (?, ?, 'L', ?)",
                    {id * 10 + ++n, id, u});
  }
  // Returns void because gtest's fatal assertions require it; a failure leaves this helper, not
  // the calling test.
  static void ElegirConRaton(QComboBox* c, const QString& texto) {
    QApplication::setActiveWindow(c->window());
    ASSERT_ALCANZABLE(c);
    const int i = c->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    c->showPopup();
    QAbstractItemView* v = c->view();
    const QModelIndex ix = v->model()->index(i, c->modelColumn());
    // The row must be scrolled into view first, or the centre of its rectangle could lie outside
    // the viewport that gets the click.
    v->scrollTo(ix);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(ix).center());
    QApplication::processEvents();
    // Proves that the click made the choice, since nothing here sets the index directly.
    ASSERT_EQ(c->currentIndex(), i);
  }
  // What the grid shows, row by row: the columns asked, joined by "|".
  static QStringList Filas(TGridDatos* g, std::initializer_list<const char*> campos) {
    QStringList out;
    auto* m = g->Modelo();
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList celdas;
      // Columns are looked up by field name, so the grid's column order does not matter.
      for (const char* c : campos) celdas << m->data(m->index(r, g->Columna(QString::fromLatin1(c)))).toString();
      out << celdas.join('|');
    }
    return out;
  }

  QTemporaryDir ajustes_;
  QLocale previo_;
  TSesionPrueba s;
  std::unique_ptr<TdmTMP> modulo_;
  qint64 optica = 0;
};

TEST_F(ProveedorFacturas, LasFacturasDelMesYAnoElegidosYUnEstadoQueLasAcota) {
  TRespondedorPrueba r;
  auto* f = TfrmFicha::CreateConId<TfrmProveedor>(nullptr, kSur);
  QApplication::setActiveWindow(f);
  f->pcDatos->setCurrentWidget(f->tsFacturas);
  QApplication::processEvents();
  // UNIDADES adds up the invoice's lines: F-61 has 2 and 3, hence 5.
  const std::initializer_list<const char*> columnas = {"FAC_NUMERO", "UNIDADES", "FAC_IMPORTE_BASE", "FAC_IMPORTE_TOTAL",
                                                       "FES_ESTADO"};
  // This month's invoices of this supplier.
  EXPECT_EQ(Filas(f->gridFacturas, columnas),
            (QStringList{"F-61|5|100,00|121,00|Pendiente", "F-62|1|50,00|55,00|Pagada"}));
  ElegirConRaton(f->cmbFacMes, "(Todos)");
  ElegirConRaton(f->cmbFacAnyo, "(Todos)");
  // F-63 comes first for its older date, although its number and key are the highest.
  EXPECT_EQ(Filas(f->gridFacturas, {"FAC_NUMERO"}), (QStringList{"F-63", "F-61", "F-62"}));
  ElegirConRaton(f->cmbFacEstado, "Pagada");
  EXPECT_EQ(Filas(f->gridFacturas, {"FAC_NUMERO"}), (QStringList{"F-63", "F-62"}));
  // Last year alone, as a year, shown without a thousands point.
  const QString anterior = QString::number(QDate::currentDate().year() - 1);
  ElegirConRaton(f->cmbFacAnyo, anterior);
  EXPECT_EQ(Filas(f->gridFacturas, {"FAC_NUMERO"}), (QStringList{"F-63"}));
  // F-63 is still alone: lifting the state leaves the year filter in force.
  ElegirConRaton(f->cmbFacEstado, "(Cualquier Estado)");
  EXPECT_EQ(Filas(f->gridFacturas, {"FAC_NUMERO"}), (QStringList{"F-63"}));

  // The row opens its invoice.
  ASSERT_ALCANZABLE(f->btnFactura_Editar);
  QTest::mouseClick(f->btnFactura_Editar, Qt::LeftButton);
  TfrmCompras_Facturas* c = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmCompras_Facturas*>(w); x && x->isVisible()) c = x;
  ASSERT_NE(c, nullptr) << r.Textos().join('|').toStdString();
  // The grid held one row, so 63 is the key the button must pass on.
  EXPECT_EQ(c->Clave(), 63);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

TEST_F(ProveedorFacturas, ElAlbaranNombraLaFacturaDeMenorClaveQueTieneSusLineas) {
  auto* f = TfrmFicha::CreateConId<TfrmProveedor>(nullptr, kSur);
  QApplication::setActiveWindow(f);
  f->pcDatos->setCurrentWidget(f->tsAlbaranes);
  QApplication::processEvents();
  EXPECT_EQ(Filas(f->gridAlbaranes, {"ALB_NUMERO", "IMPORTE", "FAC_NUMERO"}), (QStringList{"A-81|10,00|F-61"}));
}

}  // namespace
