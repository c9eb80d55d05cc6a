// Batch invoicing on a real database, as a person works it: the ticks clicked, the tick column's
// header, the series and date options, "Facturar Ventas Seleccionadas", the export, and a batch
// that fails half way.
//
// The fixture: five sales of this year in two months. By hand: 100.00 (10 January), -40.00
// (20 January, a return), 0.00 (5 February), 60.00 (10 February), 25.50 (20 February).
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <ostream>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "sales/Ventas_Facturar.h"
#include "tests/sales/core/VentaPrueba.h"
#include "tests/support/Alcanzable.h"

// Placed in QString's own namespace, where GoogleTest finds it by argument-dependent lookup.
// Failed comparisons then show the text in quotes instead of a list of characters.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// A CSV reader of the usual kind: fields may be enclosed in quotes, doubled inside.
QList<QStringList> LeerCSV(const QString& texto, QChar sep) {
  // One pass with two states: `dentro` tells whether the position is inside quotes, where
  // separators and line breaks are plain text. With ';' as separator, the line a;"b;c""d" gives
  // two fields, a and b;c"d.
  QList<QStringList> filas;
  QStringList fila;
  QString campo;
  bool dentro = false;
  for (qsizetype i = 0; i < texto.size(); ++i) {
    const QChar c = texto[i];
    if (dentro) {
      // A doubled quote stands for one, and the extra step skips its second half; otherwise that
      // half would be read as the closing quote.
      if (c == '"' && i + 1 < texto.size() && texto[i + 1] == '"') { campo += c; ++i; }
      else if (c == '"') dentro = false;
      else campo += c;
    } else if (c == '"' && campo.isEmpty()) {
      // A quote opens a quoted field only while the field is still empty; further on it is kept as
      // an ordinary character.
      dentro = true;
    } else if (c == sep) {
      fila << campo; campo.clear();
    } else if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') {
      // The two characters of the line end are taken together. A carriage return on its own stays
      // in the field.
      fila << campo; filas << fila; fila.clear(); campo.clear(); ++i;
    } else if (c == '\n') {
      fila << campo; filas << fila; fila.clear(); campo.clear();
    } else {
      campo += c;
    }
  }
  // Keeps a last line that has no line break. When the text does end in one, both are empty here
  // and no extra row appears.
  if (!campo.isEmpty() || !fila.isEmpty()) { fila << campo; filas << fila; }
  return filas;
}

// Drives the invoicing window with mouse and keyboard events and checks the outcome in two places:
// the window's list, through Filas, and the invoices in the database, through Facturas. A test
// calls Abrir, usually Preparar to choose dates and series, then clicks. Fatal assertions inside
// the helpers end just the helper, so the tests check the resulting rows themselves.
class Facturar : public TVentaPrueba {
 protected:
  // Key of the credit series that AntesDeIniciar inserts. Facturas sorts by series key, so the
  // tests expect these invoices after those of the other series.
  static constexpr qint64 kSerieAbonos = 12;

  void AntesDeIniciar() override {
    // The description is the text Preparar looks for in the list of credit series. The prefix 'A-'
    // and three digits lead to numbers such as A-001.
    s.bd.Ejecutar("INSERT INTO VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE, FSE_SERIE_DIGITOS, "
                  "FSE_DESCRIPCION) VALUES (?, (SELECT CFG_RUB_ID FROM AX_CONFIG), 1, 'A-', '', 3, 'Abonos')",
                  {kSerieAbonos});
    // Taken from today's date because the window lists from 1 January of the current year; with a
    // fixed year the sales would drop out of the list.
    ano = QDate::currentDate().year();
    Venta(901, QDate(ano, 1, 10), {{1, "100", "0", "21"}});
    // The quantity of -1 at 40 is what makes this sale a return, with a total of -40.00.
    Venta(902, QDate(ano, 1, 20), {{-1, "40", "0", "21"}});
    Venta(903, QDate(ano, 2, 5), {{1, "0", "0", "21"}});
    Venta(904, QDate(ano, 2, 10), {{1, "60", "0", "21"}});
    Venta(905, QDate(ano, 2, 20), {{1, "25.50", "0", "21"}});
  }
  void SetUp() override {
    // Comes before the base SetUp, so that settings stored in the native user scope are already
    // directed to the temporary directory when the base begins its work.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    TVentaPrueba::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the rest would run on a half-built fixture.
    if (HasFatalFailure()) return;
    // A default-constructed QLocale takes the current default, so it has to be read before the
    // next line changes it.
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));  // as the program starts
    VaciarAperturas();
    RegistrarVentanasVentas();
  }
  void TearDown() override {
    // Windows left open by a test are closed first, while the base fixture they were opened on is
    // still up.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Objects handed to deleteLater wait for a deferred-delete event, which processEvents does not
    // deliver here. Sending those events destroys the closed windows before the base TearDown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    // Also right when SetUp stopped early: `previo_` is built with the fixture and already held
    // the default locale of that moment.
    QLocale::setDefault(previo_);
    TVentaPrueba::TearDown();
  }

  // The sale is saved first, and its date and concept are then written straight to its row. The
  // concept, such as "Venta 901", is how the export test recognises each row.
  void Venta(qint64 id, const QDate& fecha, const std::vector<TLinea>& lineas) {
    VentaGuardada(id, lineas, "0");
    s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_FECHA = ?, VTA_CONCEPTO = ? WHERE ID = ?",
                  {fecha, QString("Venta %1").arg(id), id});
  }

  // The window as the main window's action opens it, with the sale's date and both series.
  TfrmVentas_Facturar* Abrir() {
    // A non-fatal check, since GoogleTest's fatal ones cannot be used in a function that returns a
    // value. Callers have to test the pointer, which is null when no such window is found.
    EXPECT_TRUE(AbrirVentana("act_Ventas_FacturarVentas"));
    TfrmVentas_Facturar* f = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = qobject_cast<TfrmVentas_Facturar*>(w)) f = v;
    if (!f) return nullptr;
    QApplication::setActiveWindow(f);
    QApplication::processEvents();
    return f;
  }
  static void Elegir(QComboBox* c, const QString& texto) {
    ASSERT_ALCANZABLE(c);
    // `findText` gives -1 when the text is missing, which the next check turns into a failure that
    // names the text.
    const int i = c->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    c->setFocus();
    // The keyboard is used so that the window reacts as it does to a person. From the first entry,
    // i presses of Down reach entry i; the last check catches a key that did not move the choice.
    QTest::keyClick(c, Qt::Key_Home);
    for (int k = 0; k < i; ++k) QTest::keyClick(c, Qt::Key_Down);
    QApplication::processEvents();
    ASSERT_EQ(c->currentIndex(), i);
  }
  // On its caption, where a person clicks a box or an option.
  static void Clic(QAbstractButton* b) {
    ASSERT_ALCANZABLE(b);
    // A check box can be laid out wider than its caption, and a click on the empty part does
    // nothing. With a caption 100 wide in a box 400 wide, the click goes to 50 and not to 200.
    const QSize t = b->sizeHint().boundedTo(b->size());
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(t.width() / 2, t.height() / 2));
    QApplication::processEvents();
  }
  // The tick of the row of sale `id`, clicked on its box.
  static void Marca(TfrmVentas_Facturar* f, qint64 id) {
    // The click toggles, so on a row already ticked it removes the tick. The row is found by the
    // sale's key in the data set, and its record number is then turned into a grid index.
    TClientDataSet* ds = f->cdsPendientes;
    const int clave = ds->FieldByName("ID")->Index();
    for (int r = 0; r < ds->RecordCount(); ++r)
      if (ds->ValueAt(r, clave).toLongLong() == id) {
        auto* v = f->gridDatos->Vista();
        const QModelIndex i = f->gridDatos->Modelo()->IndiceDeFila(r, f->gridDatos->Columna("FACTURAR"));
        // Needed before asking for the cell's rectangle: a row scrolled out of sight has no place
        // in the viewport to click on.
        v->scrollTo(i);
        // Rebuilds the options with which the style places the check box in the cell. Without
        // HasCheckIndicator the style would reserve no room for the box, and there would be no
        // centre to click.
        QStyleOptionViewItem o;
        o.initFrom(v->viewport());
        o.rect = v->visualRect(i);
        o.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect caja = v->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &o, v);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, caja.center());
        QApplication::processEvents();
        QApplication::processEvents();
        return;
      }
    // Reached when no row has that key. The failure is recorded, but the test goes on.
    ADD_FAILURE() << "no row " << id;
  }
  static void Cabecera(TfrmVentas_Facturar* f) {
    QHeaderView* h = f->gridDatos->Vista()->header();
    const int c = f->gridDatos->Columna("FACTURAR");
    ASSERT_FALSE(h->isSectionHidden(c));
    // The position already allows for horizontal scrolling. The middle of the section is clicked
    // because near its edges a header takes the mouse for a resize.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2));
    QApplication::processEvents();
  }
  // Returns the keys in the order of the data set, so comparing the list checks the order as well
  // as the content. An empty tick reads as 0 and counts as not ticked.
  static QList<qint64> Filas(TfrmVentas_Facturar* f, bool soloMarcadas = false) {
    QList<qint64> out;
    TClientDataSet* ds = f->cdsPendientes;
    for (int r = 0; r < ds->RecordCount(); ++r)
      if (!soloMarcadas || ds->ValueAt(r, ds->FieldByName("FACTURAR")->Index()).toInt() == 1)
        out << ds->ValueAt(r, ds->FieldByName("ID")->Index()).toLongLong();
    return out;
  }
  // Each sale's invoice: "sale number date total" in invoice number order.
  QStringList Facturas() {
    QStringList out;
    // The join yields one row per invoice line, so DISTINCT keeps a sale with several lines from
    // appearing more than once. An invoice without product lines does not appear. The total comes
    // as text from the server, hence "100.00" with a point whatever the locale.
    QSqlQuery q = s.bd.Ejecutar(
        "SELECT DISTINCT P.VPR_VTA_ID, F.FAC_NUMERO, F.FAC_FECHA, CAST(F.FAC_IMPORTE_TOTAL AS VARCHAR(20)), F.FAC_NUMERO_FSE_ID "
        "FROM VT_FACTURA F JOIN VT_FAC_LINEA L ON L.FLI_FAC_ID = F.FAC_ID "
        "JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.FLI_VPR_ID ORDER BY F.FAC_NUMERO_FSE_ID, F.FAC_NUMERO_CONTADOR");
    while (q.next())
      out << QString("%1 %2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(),
                                         q.value(2).toDateTime().date().toString("dd/MM"), q.value(3).toString());
    return out;
  }
  // Makes the invoices take the dates of their sales and picks both series, since a batch may hold
  // positive amounts and returns.
  void Preparar(TfrmVentas_Facturar* f) {
    Clic(f->chkFechaVenta);
    Elegir(f->cmbSerie_Facturacion, "Facturas");
    Elegir(f->cmbSerie_Abonos, "Abonos");
  }

  int ano = 0;
  // The directory is created with the fixture and removed with it, so settings do not pass from
  // one test to the next.
  QTemporaryDir ajustes_;
  QLocale previo_;
};

TEST_F(Facturar, TheTickedSalesGetOneInvoiceEachInTheirSeriesWithCorrelativeNumbersAndDates) {
  TfrmVentas_Facturar* f = Abrir();
  ASSERT_TRUE(f);
  // From 1 January, the amounts of 0 left out at first.
  EXPECT_EQ(f->txtDesde->date(), QDate(ano, 1, 1));
  EXPECT_EQ(Filas(f), QList<qint64>({901, 902, 904, 905}));
  Clic(f->chkDescartarImportesCero);
  EXPECT_EQ(Filas(f), QList<qint64>({901, 902, 903, 904, 905}));
  Preparar(f);
  Marca(f, 904);
  // The rows come ticked from the start, so this one click leaves 904 as the sale not to invoice.
  EXPECT_EQ(Filas(f, true), QList<qint64>({901, 902, 903, 905}));
  // 100 - 40 + 0 + 25.50 = 85.50 over the four ticked.
  EXPECT_EQ(f->gridDatos->TextoPie("CLIENTE"), "4 Ventas a Facturar");
  EXPECT_EQ(f->gridDatos->TextoPie("IMPORTE"), "85,50");
  EXPECT_EQ(f->gridDatos->TextoPie("PENDIENTE_FACTURAR"), "85,50");
  // The answer is set before the click because the question comes up while the click is being
  // handled.
  r.Respuestas({Respuesta::Si});
  Clic(f->btnFacturarTodas);
  EXPECT_TRUE(r.Contiene("¿ Está seguro que desea Facturar Todas estas Ventas ?"));
  // The return in the credit series; the zero amount in the invoice series; at the sales' dates.
  EXPECT_EQ(Facturas(), QStringList({"901 F-001 10/01 100.00", "903 F-002 05/02 0.00", "905 F-003 20/02 25.50",
                                     "902 A-001 20/01 -40.00"}));
  // The invoiced sales have left the list without the test asking for it; 904, which was not
  // ticked, is still pending.
  EXPECT_EQ(Filas(f), QList<qint64>({904}));
  // 100 + 0 + 25.50 - 40 invoiced this year.
  EXPECT_EQ(f->txtFacturado->text(), "85,50");
  // The question is the one message: a batch that goes well ends without a further notice.
  EXPECT_EQ(r.Mensajes().size(), 1u) << r.Textos().join("|").toStdString();
}

TEST_F(Facturar, TheTickHeaderUnticksAllWhenOneIsTickedElseTicksAll) {
  TfrmVentas_Facturar* f = Abrir();
  ASSERT_TRUE(f);
  const QList<qint64> todas = {901, 902, 904, 905};
  ASSERT_EQ(Filas(f, true), todas);
  Cabecera(f);
  EXPECT_EQ(Filas(f, true), QList<qint64>());
  EXPECT_EQ(f->gridDatos->TextoPie("CLIENTE"), "0 Ventas a Facturar");
  EXPECT_EQ(f->gridDatos->TextoPie("IMPORTE"), "0,00");
  // The header does not sort the list.
  EXPECT_EQ(Filas(f), todas);
  Cabecera(f);
  EXPECT_EQ(Filas(f, true), todas);
  // The second header click had ticked all four, so this removes the tick of 901 and leaves three.
  // The header must then clear them, not complete them.
  Marca(f, 901);
  Cabecera(f);
  EXPECT_EQ(Filas(f, true), QList<qint64>()) << "one ticked is enough to untick all";
  // None ticked: asked, nothing invoiced.
  Preparar(f);
  // The answer is yes, so it is the lack of ticked rows, not a refusal, that leaves VT_FACTURA
  // empty.
  r.Respuestas({Respuesta::Si});
  Clic(f->btnFacturarTodas);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_FACTURA").toInt(), 0);
  EXPECT_EQ(Filas(f), todas);
}

TEST_F(Facturar, AFixedDateWithLaterInvoicesIsWarned) {
  // An invoice of 1 March in the series that Preparar chooses, written straight to the table. It
  // has no lines, so it touches none of the five sales.
  s.bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO_FSE_ID, FAC_IMPORTE_TOTAL) "
                "VALUES (77, ?, ?, ?, 10)", {optica, QDateTime(QDate(ano, 3, 1), QTime(9, 0)), kSerie});
  TfrmVentas_Facturar* f = Abrir();
  ASSERT_TRUE(f);
  Preparar(f);
  ASSERT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
  // The fixed date starts as today. Before 1 March that is already too early and the warning comes
  // with this click; from 1 March on, the date has to be typed back to 28 February to bring it up.
  Clic(f->chkFechaFija);
  ASSERT_ALCANZABLE(f->txtFechaFija);
  // Today is after 1 March (or the same day): no later invoice.
  if (QDate::currentDate() >= QDate(ano, 3, 1)) {
    EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
    f->txtFechaFija->setFocus();
    // Selects the whole date so that the typed one replaces it; Return then makes the box take it.
    QTest::keyClick(f->txtFechaFija, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f->txtFechaFija, QDate(ano, 2, 28).toString("dd/MM/yyyy"));
    QTest::keyClick(f->txtFechaFija, Qt::Key_Return);
    QApplication::processEvents();
  }
  // Fatal, because `last` must not be called on an empty list.
  ASSERT_FALSE(r.Textos().isEmpty());
  EXPECT_TRUE(r.Textos().last().startsWith("Hay Facturas posteriores a la fecha seleccionada.\n\nLa fecha de factura se "
                                           "ajustará a la primera disponible"))
      << r.Textos().last().toStdString();
}

TEST_F(Facturar, TheListExportsToACsvWithDecimalCommas) {
  TfrmVentas_Facturar* f = Abrir();
  ASSERT_TRUE(f);
  QTemporaryDir dir;
  const QString ruta = dir.filePath("PendienteFacturar.csv");
  QString propuesto;
  // Set before the click because the file dialog opens during it. The proposed name is read before
  // it is replaced by the temporary path, and a dialog of another kind is rejected so that the
  // test does not hang.
  r.AlDialogo([&](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return int(QDialog::Rejected);
    propuesto = fd->selectedFiles().value(0);
    fd->selectFile(ruta);
    return int(QDialog::Accepted);
  });
  Clic(f->btnExcel);
  EXPECT_TRUE(propuesto.endsWith("/PendienteFacturar.csv")) << propuesto.toStdString();
  QFile fichero(ruta);
  ASSERT_TRUE(fichero.open(QIODevice::ReadOnly));
  // The separator is a semicolon because the comma is the decimal mark: "100,00" would otherwise
  // split into two fields.
  const QList<QStringList> filas = LeerCSV(QString::fromUtf8(fichero.readAll()), ';');
  ASSERT_EQ(filas.size(), 5);  // the header and four sales
  // Columns are found by their caption, so the test does not depend on their order or on how many
  // there are.
  const int importe = int(filas[0].indexOf("Importe"));
  const int concepto = int(filas[0].indexOf("Concepto"));
  ASSERT_GE(importe, 0) << filas[0].join("|").toStdString();
  ASSERT_GE(concepto, 0);
  QStringList leido;
  for (int i = 1; i < filas.size(); ++i) leido << filas[i][concepto] + "=" + filas[i][importe];
  EXPECT_EQ(leido, QStringList({"Venta 901=100,00", "Venta 902=-40,00", "Venta 904=60,00", "Venta 905=25,50"}));
}

TEST_F(Facturar, AFailureStopsTheBatchSaysWhatWasDoneAndTheListIsReadAgain) {
  // The third sale's invoice is refused by the server.
  s.bd.Definir("CREATE EXCEPTION PRUEBA_FALLO 'Fallo de prueba'");
  // 9031 is the line key of sale 903, so the server refuses that sale's invoice and accepts the
  // others.
  s.bd.Definir("CREATE TRIGGER PRUEBA_FALLO FOR VT_FAC_LINEA ACTIVE BEFORE INSERT POSITION 0 AS "
               "BEGIN IF (NEW.FLI_VPR_ID = 9031) THEN EXCEPTION PRUEBA_FALLO; END");
  TfrmVentas_Facturar* f = Abrir();
  ASSERT_TRUE(f);
  // Sale 903 has an amount of 0 and is left out at first. Without this click it would not be in
  // the batch and the trigger would never fire.
  Clic(f->chkDescartarImportesCero);
  ASSERT_EQ(Filas(f, true), QList<qint64>({901, 902, 903, 904, 905}));
  Preparar(f);
  r.Respuestas({Respuesta::Si});
  Clic(f->btnFacturarTodas);
  // Two messages: the question before the batch and the error that ends it.
  ASSERT_EQ(r.Mensajes().size(), 2u) << r.Textos().join("|").toStdString();
  EXPECT_EQ(r.Mensajes()[1].tipo, TipoMensaje::Error);
  const QString texto = r.Mensajes()[1].texto;
  EXPECT_TRUE(texto.contains("Se han facturado 2 Ventas.")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("Venta nº 903")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("Fallo de prueba")) << texto.toStdString();
  // The sales go in date order, so 901 and 902 were invoiced before the refusal and keep their
  // invoices. 903 leaves none behind, and 904 and 905 are not invoiced after it.
  EXPECT_EQ(Facturas(), QStringList({"901 F-001 10/01 100.00", "902 A-001 20/01 -40.00"}));
  EXPECT_EQ(Filas(f), QList<qint64>({903, 904, 905}));
}

TEST_F(Facturar, InvoicingNeedsTheRightToAddInvoicesAtTheClick) {
  TfrmVentas_Facturar* f = Abrir();
  ASSERT_TRUE(f);
  Preparar(f);
  // A level without the invoice card's rights.
  NivelSeguridad = 3;
  // Makes 901 the current sale, which is the one btnFacturarVenta invoices at the end.
  f->cdsPendientes->First();
  for (QPushButton* b : {f->btnFacturarVenta, f->btnFacturarTodas}) {
    Clic(b);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_FACTURA").toInt(), 0);
  }
  // Exactly one refusal per button: neither of them got as far as asking for confirmation.
  EXPECT_EQ(r.Textos(), QStringList({"No tiene Derechos para acceder a esta Opción",
                                     "No tiene Derechos para acceder a esta Opción"}));
  NivelSeguridad = 5;
  r.Respuestas({Respuesta::Si});
  Clic(f->btnFacturarVenta);
  EXPECT_TRUE(r.Contiene("¿ Está seguro que desea Facturar esta Venta ?"));
  EXPECT_EQ(Facturas(), QStringList({"901 F-001 10/01 100.00"}));
}

TEST_F(Facturar, EachFilterOfTheListSelectsItsSales) {
  // The first sale paid on account in cash (nothing left to collect); the others unpaid.
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_A_CTA_IMPORTE = 100, VTA_A_CTA_FPA_ID = 1, VTA_A_CTA_CUE_ID = 11 WHERE ID = 901");
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_CLI_ID = NULL WHERE ID = 905");  // a ticket
  TfrmVentas_Facturar* f = Abrir();
  ASSERT_TRUE(f);
  const QList<qint64> todas = {901, 902, 904, 905};
  ASSERT_EQ(Filas(f), todas);
  // All cases share one window, so `deshacer` has to bring back the full list; otherwise a filter
  // left on would spoil the cases after it.
  struct Caso {
    const char* paso;
    std::function<void()> hacer, deshacer;
    QList<qint64> filas;
  };
  // Returns the action instead of doing it, since the table is built before the first case runs.
  // The old text is selected and deleted first, so an empty `t` clears the box.
  auto importe = [f](const char* t, QAbstractButton* opcion) {
    return [f, t, opcion] {
      Clic(opcion);
      f->txtImporte->setFocus();
      QTest::keyClick(f->txtImporte, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(f->txtImporte, Qt::Key_Delete);
      QTest::keyClicks(f->txtImporte, t);
      QTest::keyClick(f->txtImporte, Qt::Key_Return);
      QApplication::processEvents();
    };
  };
  // `salida` is the key that ends the typing: Return stays in the box, Tab leaves it. The list
  // must be read again in both cases.
  auto nombre = [f](const char* t, Qt::Key salida) {
    return [f, t, salida] {
      f->txtCliente->setFocus();
      QTest::keyClick(f->txtCliente, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(f->txtCliente, Qt::Key_Delete);
      QTest::keyClicks(f->txtCliente, t);
      QTest::keyClick(f->txtCliente, salida);
      QApplication::processEvents();
    };
  };
  // The amount cases follow the running total by date: 100, 60, 120, 145.50. At 120 "por abajo", a
  // total that equals the limit still fits, so three sales stay. At 120.01 "por arriba", the 120
  // does not reach it, so the fourth sale is taken too and the list is complete. At 90 "por abajo"
  // the first sale is already too much, and the later drop to 60 does not bring any back.
  const Caso casos[] = {
      {"sin tickets", [f] { Clic(f->chkTickets); }, [f] { Clic(f->chkTickets); }, {901, 902, 904}},
      {"sin clientes", [f] { Clic(f->chkVentas); }, [f] { Clic(f->chkVentas); }, {905}},
      {"sin pendientes", [f] { Clic(f->chkDescartarPendientes); }, [f] { Clic(f->chkDescartarPendientes); }, {901}},
      {"forma de pago", [f] { Elegir(f->cmbFormaPago, "Efectivo"); }, [f] { Elegir(f->cmbFormaPago, "(Todas)"); }, {901}},
      // In date order: 100 passes 90 at once; "Por arriba" takes the sale that passes it.
      {"90 por abajo", importe("90", f->chkPorAbajo), importe("", f->chkPorAbajo), {}},
      {"90 por arriba", importe("90", f->chkPorArriba), importe("", f->chkPorAbajo), {901}},
      // 100, 60, 120: the fourth (145,50) would pass 120.
      {"120 por abajo", importe("120", f->chkPorAbajo), importe("", f->chkPorAbajo), {901, 902, 904}},
      {"120,01 por arriba", importe("120,01", f->chkPorArriba), importe("", f->chkPorAbajo), todas},
      // The name box reads on Enter and when it is left.
      {"nombre con Intro", nombre("soler", Qt::Key_Return), nombre("", Qt::Key_Return), {901, 902, 904}},
      {"nombre al salir", nombre("puig", Qt::Key_Tab), nombre("", Qt::Key_Tab), {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.paso);
    c.hacer();
    EXPECT_EQ(Filas(f), c.filas);
    c.deshacer();
    // Shows that undoing worked before the next case starts from the same list.
    EXPECT_EQ(Filas(f), todas);
  }
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

TEST_F(Facturar, VerVentaOpensTheCurrentSaleAndItsSaveReadsTheListAgain) {
  TfrmVentas_Facturar* f = Abrir();
  ASSERT_TRUE(f);
  // The button acts on the current record, so 904 is made current first; it is neither the first
  // nor the last row.
  ASSERT_TRUE(f->cdsPendientes->Locate("ID", 904));
  Clic(f->btnVerVenta);
  TfrmVentas* v = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TfrmVentas*>(w)) v = c;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->cdsDatos->FieldByName("ID")->Value().toLongLong(), 904);
  // Invoiced meanwhile elsewhere: the sale's save reads the list again.
  ASSERT_TRUE(Valor("SELECT FAC_ID FROM \"VTA_Facturar\"(904, NULL, NULL)").isValid());
  v->cdsDatos->Edit();
  v->cdsDatos->FieldByName("VTA_CONCEPTO")->SetValue("Revisada");
  ASSERT_TRUE(v->Guardar(false));
  QApplication::processEvents();
  // 904 is gone because saving the sale made the list read the database again; with its old
  // contents it would still be there.
  EXPECT_EQ(Filas(f), QList<qint64>({901, 902, 905}));
}

}  // namespace
