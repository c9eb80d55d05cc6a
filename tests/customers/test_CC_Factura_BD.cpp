// Corporate proforma invoices on a real database as the staff use them: invoiced from the
// delivery note's button and with "Añadir Albarán", typed lines, the discount and the payment
// term with their due dates, the payments with their account, the deletion refused in a closed
// day, and a delivery-note line that only one invoice can keep, also against another
// workstation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <future>
#include <thread>

#include "customers/CC_Albaran.h"
#include "customers/CC_Clientes.h"
#include "customers/CC_Factura.h"
#include "customers/Ventanas_Clientes.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"

// gtest finds PrintTo through the namespace of its argument, so the overload has to sit in the
// namespace Qt was built with. Without it a failed comparison would print a QString as a list of
// characters instead of quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Takes the amount as text with a decimal point, so "5.2" reaches Money without passing through a
// double.
Money M(const char* t) { return Money::FromString(QString::fromLatin1(t)); }

// kOptica is the key of a client, not of a shop. The shop that issues the invoices is tienda in
// SetUp and optica in the methods below.
constexpr qint64 kOptica = 71, kOtraOptica = 9999;
// The lines of a note take its key plus one digit: 811 and 812 belong to 81, and 821 to 82. The
// tests use those line keys as plain numbers.
constexpr qint64 kAlb1 = 81, kAlb2 = 82;
constexpr qint64 kCaja = 601, kBanco = 602, kCajaOtra = 603, kCajaOculta = 604;
// This is the key of the payment term, not a number of days: typing "30" in txtFormaPago looks up
// this row, whose three instalments come from CFP_PLAZOS.
constexpr qint64 kTresMeses = 30;

// Fixture that fills a database with two notes of one client, their products, four accounts and a
// payment term, and drives the real windows by mouse and keyboard. The expected amounts in the
// tests depend on these rows, so changing a price, rate or discount here means working those
// amounts out again.
class CCFactura : public TClientesPrueba {
 protected:
  void SetUp() override {
    // A default-built QLocale copies the current default, so it has to be read before setDefault
    // replaces it. The tests type and compare amounts with a decimal comma, as in "12,35", which
    // needs the Spanish locale.
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, ID_EMPRESA, EMP_NOMBRE_COMERCIAL) VALUES (?, ?, 'Otra')", {kOtraOptica, kOtraOptica});
    // The second shop is already in the table, so this gives the shop that was there before only
    // while its key is below 9999.
    const qint64 tienda = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("INSERT INTO CC_CLIENTE (CCC_ID, CCC_EMP_ID, CCC_NOMBRE_COMERCIAL, CCC_RAZON_SOCIAL, CCC_CIF, "
                  "CCC_CONTACTO, CCC_DIRECCION, CCC_POBLACION, CCC_CP, CCC_OPTICA) VALUES (?, ?, 'Óptica Sur', "
                  "'Sur Visión SL', 'B7654321', 'Marta Puig', 'C/ Mayor 1', 'Lleida', '25001', 1)",
                  {kOptica, tienda});
    // The products all cost 1, so an amount such as 99.10 on an invoice can only have come from
    // the note's line and not from the product.
    auto producto = [&](qint64 id, const char* nombre) {
      s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_NOMBRE, PRD_PVP, PRD_IVA, PRD_OCULTO) "
                    "VALUES (?, ?, ?, 1, 21, 0)", {id, tienda, QString::fromUtf8(nombre)});
    };
    producto(501, "Gafa Sol");
    producto(502, "Estuche");
    producto(503, "Líquido");
    // The concept is "Pedido ALB-1" while the number is "ALB-1". As the two differ, a test can
    // tell that the invoice takes its concept from the number.
    auto albaran = [&](qint64 id, const char* numero) {
      s.bd.Ejecutar("INSERT INTO CC_ALBARAN (CCA_ID, CCA_NUMERO, CCA_EMP_ID, CCA_CCC_ID, CCA_FECHA, CCA_CONCEPTO, CCA_DTO) "
                    "VALUES (?, ?, ?, ?, CURRENT_DATE, 'Pedido ' || ?, 0)",
                    {id, QString::fromLatin1(numero), tienda, kOptica, QString::fromLatin1(numero)});
    };
    albaran(kAlb1, "ALB-1");
    albaran(kAlb2, "ALB-2");
    // Base and total are stored as given and nothing here works them out, so a new line needs
    // figures that agree with its units, price, discount and rates.
    auto linea = [&](qint64 id, qint64 alb, qint64 prd, int uds, const char* pvp, const char* dto, const char* iva,
                     const char* re, const char* base, const char* total) {
      s.bd.Ejecutar("INSERT INTO CC_ALB_LINEAS (CAL_ID, CAL_CCA_ID, CAL_PRD_ID, CAL_UNIDADES, CAL_PVP, CAL_DTO, CAL_IVA, "
                    "CAL_REC_EQ, CAL_IMPORTE_BASE, CAL_IMPORTE_TOTAL) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {id, alb, prd, uds, QString::fromLatin1(pvp), QString::fromLatin1(dto), QString::fromLatin1(iva),
                     QString::fromLatin1(re), QString::fromLatin1(base), QString::fromLatin1(total)});
    };
    // 2 × 45.50 less 10 % = 81.90, × 1.21 = 99.099 -> 99.10
    linea(811, kAlb1, 501, 2, "45.50", "10", "21", "0", "81.90", "99.10");
    // 8.50 × 1.262 = 10.727 -> 10.73 (a surcharge with decimals)
    linea(812, kAlb1, 502, 1, "8.50", "0", "21", "5.2", "8.50", "10.73");
    // 3 × 12 = 36.00, × 1.21 = 43.56
    linea(821, kAlb2, 503, 3, "12", "0", "21", "0", "36.00", "43.56");
    // The four accounts differ in shop, till flag and hidden flag, so the list of the due-date
    // editor can go wrong in one respect at a time. "Banco Otra" is offered despite its shop
    // because it is not a till; "Caja Otra" is left out for its shop and "Caja Vieja" for being
    // hidden.
    auto cuenta = [&](qint64 id, qint64 emp, int caja, const char* alias, int oculto) {
      s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS, CUE_OCULTO) VALUES (?, ?, ?, ?, ?)",
                    {id, emp, caja, QString::fromLatin1(alias), oculto});
    };
    cuenta(kCaja, tienda, 1, "Caja A", 0);
    cuenta(kBanco, kOtraOptica, 0, "Banco Otra", 0);
    cuenta(kCajaOtra, kOtraOptica, 1, "Caja Otra", 0);
    cuenta(kCajaOculta, tienda, 1, "Caja Vieja", 1);
    s.bd.Ejecutar("INSERT INTO CO_FORMAS_PAGO (CFP_ID, CFP_FORMA_PAGO, CFP_PLAZOS) VALUES (?, '3 meses', 3)", {kTresMeses});
    TClientesPrueba::SetUp();
    RegistrarVentanasClientes();
  }
  // A test that stops at a failed assertion can leave a picker open, so the pickers are closed
  // before the base class clears up. The locale goes back last, for the tests that follow in the
  // same process.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<TfrmBuscarFitxa*>(w)) b->Tancar();
    TClientesPrueba::TearDown();
    VaciarAperturas();
    QLocale::setDefault(previo_);
  }
  QLocale previo_;
  // Returns a visible top-level window of type T, or null when there is none. With several it
  // keeps the last one listed, and Qt promises no order, so a test should have a single visible
  // window of the type it asks for.
  template <class T>
  static T* Ventana() {
    T* r = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = qobject_cast<T*>(w); v && v->isVisible()) r = v;
    return r;
  }
  // A gtest assertion that stops returns from this method alone: if the button can't be reached
  // the test is marked failed, yet the caller goes on to its next step.
  static void Clic(QPushButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Says nothing about the outcome, because it serves for refused saves too. The caller looks at
  // the messages, at HayCambios or at the database.
  static void Guardar(TfrmFicha* f) {
    QApplication::setActiveWindow(f);
    ASSERT_ALCANZABLE(f->btnGuardar);
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Real keys are used because setText would not emit textEdited or editingFinished. The window is
  // activated first so that the field can take the focus, the old text is selected and erased, and
  // Tab leaves the field, which is when lookups, sums and questions are expected to run.
  static void Teclas(QLineEdit* e, const QString& texto) {
    QApplication::setActiveWindow(e->window());
    ASSERT_ALCANZABLE(e);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, texto);
    QTest::keyClick(e, Qt::Key_Tab);
    QApplication::processEvents();
  }
  // The invoice of note ALB-1, from the note's "Facturar Albarán".
  TfrmCC_Factura* FacturarDesdeAlbaran(qint64 alb) {
    // The note opened is whichever key comes in alb. The result is null when no invoice window
    // appeared, for instance after a message, so callers assert it and print the texts gathered by
    // the responder.
    auto* a = TfrmFicha::CreateConId<TfrmCC_Albaran>(nullptr, alb);
    QApplication::setActiveWindow(a);
    Clic(a->btnFacturar);
    auto* f = Ventana<TfrmCC_Factura>();
    if (f) QApplication::setActiveWindow(f);
    return f;
  }
  TfrmCC_Factura* Nueva() {
    auto* f = TfrmFicha::CreateNueva<TfrmCC_Factura>(nullptr);
    // The client is set by code, which spares the tests the client search. The invoice has no
    // lines yet.
    f->AsignarCliente(kOptica);
    QApplication::setActiveWindow(f);
    return f;
  }
  TfrmCC_Factura* Abrir(qint64 id) {
    auto* f = TfrmFicha::CreateConId<TfrmCC_Factura>(nullptr, id);
    QApplication::setActiveWindow(f);
    return f;
  }
  // The notes "Añadir Albarán" offers, by number; the picker stays open.
  TfrmBuscarFitxa* AbrirAlbaranes(TfrmCC_Factura* f, QStringList& numeros) {
    QApplication::setActiveWindow(f);
    // The EXPECT form is needed here: gtest's ASSERT macros return without a value, which doesn't
    // compile in a method that returns a pointer.
    EXPECT_ALCANZABLE(f->btnAnadirAlbaran);
    QTest::mouseClick(f->btnAnadirAlbaran, Qt::LeftButton);
    auto* b = Ventana<TfrmBuscarFitxa>();
    if (!b) return nullptr;
    // The numbers are read from the invoice's own dataset, not from the picker's grid. SetRecNo
    // counts from 1 and the list from 0, so position i in numeros is record i + 1, and the
    // position is what AnadirAlbaran hands to Elegir as the row.
    TClientDataSet* d = f->cdsAlbaranes;
    for (int i = 0; i < d->RecordCount(); ++i) {
      d->SetRecNo(i + 1);
      numeros << d->FieldByName("CCA_NUMERO")->AsString();
    }
    return b;
  }
  void AnadirAlbaran(TfrmCC_Factura* f, const QString& numero) {
    QStringList numeros;
    TfrmBuscarFitxa* b = AbrirAlbaranes(f, numeros);
    ASSERT_NE(b, nullptr);
    // indexOf gives -1 for a note that is not offered; the assertion then fails and shows the
    // notes that were.
    const int fila = int(numeros.indexOf(numero));
    ASSERT_GE(fila, 0) << numeros.join(',').toStdString();
    QApplication::setActiveWindow(b);
    Elegir(b, fila);
    if (!b->Cerrada()) b->Tancar();
    // processEvents does not by itself deliver deferred deletions outside an event loop. Sending
    // them here destroys closed windows now, so that they don't linger among the top-level widgets
    // during later steps.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::setActiveWindow(f);
  }
  // Opens the picker, reads it and closes it without choosing. The list is also empty when no
  // picker appeared, so an expected empty list would not prove that one was shown.
  QStringList Ofrecidos(TfrmCC_Factura* f) {
    QStringList numeros;
    if (TfrmBuscarFitxa* b = AbrirAlbaranes(f, numeros)) b->Tancar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return numeros;
  }
  // An invoice stored as a save leaves it: one line of 100 at 0 % and its due dates.
  qint64 FacturaGuardada(qint64 id, std::vector<std::pair<QVariant, QVariant>> pagos) {
    s.bd.Ejecutar("INSERT INTO CC_FACTURA (CCF_ID, CCF_EMP_ID, CCF_CCC_ID, CCF_FECHA, CCF_NUMERO, CCF_IMPORTE_BASE, "
                  "CCF_IMPORTE_TOTAL) VALUES (?, ?, ?, CURRENT_DATE, 'P-' || ?, 100, 100)",
                  {id, optica, kOptica, id});
    s.bd.Ejecutar("INSERT INTO CC_FAC_LINEAS (CFL_ID, CFL_CCF_ID, CFL_CONCEPTO, CFL_UNIDADES, CFL_IMPORTE_PVP, CFL_IVA, "
                  "CFL_REC_EQ, CFL_IMPORTE_BASE, CFL_IMPORTE_TOTAL) VALUES (?, ?, 'Servicio', 1, 100, 0, 0, 100, 100)",
                  {id * 10, id});
    s.bd.Ejecutar("INSERT INTO CC_FAC_DESGLOSE (CFD_ID, CFD_CCF_ID, CFD_IVA, CFD_REC_EQ, CFD_IMPORTE_BASE) "
                  "VALUES (?, ?, 0, 0, 100)", {id * 10, id});
    int n = 0;
    // Each pair is the account and the payment date, and a null QVariant stores NULL. The amount
    // is an integer division: one due date gets 100 and two get 50 each, but three would get 33
    // and leave 1 uncovered. With an empty list the loop doesn't run, so nothing is divided by
    // zero.
    for (const auto& [cuenta, pago] : pagos)
      s.bd.Ejecutar("INSERT INTO CC_FAC_VENCIMIENTOS (CFV_ID, CFV_CCF_ID, CFV_CUE_ID, CFV_IMPORTE, CFV_FECHA_VENCIMIENTO, "
                    "CFV_FECHA_PAGO) VALUES (?, ?, ?, ?, CURRENT_DATE, ?)",
                    {id * 10 + n++, id, cuenta, 100 / int(pagos.size()), pago});
    return id;
  }
  // The date of this computer, while the invoices and the closing of the day use CURRENT_DATE from
  // the server. The closed-day test needs both to be the same day.
  static QString Hoy() { return QDate::currentDate().toString(Qt::ISODate); }
};

TEST_F(CCFactura, ElAlbaranSeFacturaConSusLineasYElDesgloseSumaLoQueDeclara) {
  // The responder gathers the texts of the dialogs and gives the prepared answers. Its texts are
  // added to most assertions because an unexpected dialog is the likeliest reason for a window
  // that did not open.
  TRespondedorPrueba r;
  TfrmCC_Factura* f = FacturarDesdeAlbaran(kAlb1);
  ASSERT_NE(f, nullptr) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(f->windowTitle().startsWith("Factura Proforma")) << f->windowTitle().toStdString();
  // The client, the concept from the note and its lines with the note's number.
  EXPECT_EQ(f->txtClienteComercial->text(), QString::fromUtf8("Óptica Sur"));
  EXPECT_EQ(f->txtClienteContacto->text(), "Marta Puig");
  EXPECT_EQ(f->txtConcepto->text(), "ALB-1");
  // An invoice made from a note shows its own key as its number.
  EXPECT_EQ(f->txtNumero->text(), QString::number(f->Clave()));
  ASSERT_EQ(f->cdsLineas->RecordCount(), 2);
  for (int i = 1; i <= 2; ++i) {
    f->cdsLineas->SetRecNo(i);
    EXPECT_EQ(f->cdsLineas->FieldByName("CFL_ALBARAN")->AsString(), "ALB-1");
  }
  // The line is found by the key of its note line, since the loop has left the cursor on the
  // second record and the order of the lines is not part of what is checked.
  ASSERT_TRUE(f->cdsLineas->Locate("CFL_CAL_ID", qint64(812)));
  EXPECT_EQ(f->cdsLineas->FieldByName("CFL_CONCEPTO")->AsString(), "Estuche");
  EXPECT_EQ(f->cdsLineas->FieldByName("CFL_REC_EQ")->AsMoney(), M("5.2"));
  EXPECT_EQ(f->cdsLineas->FieldByName("CFL_IMPORTE_TOTAL")->AsMoney(), M("10.73"));

  // The note's lines are held here already: only the other note is offered.
  EXPECT_EQ(Ofrecidos(f), QStringList{"ALB-2"});
  AnadirAlbaran(f, "ALB-2");
  ASSERT_EQ(f->cdsLineas->RecordCount(), 3) << r.Textos().join('|').toStdString();
  // The breakdown has one row for each pair of VAT and surcharge, not one per line: 811 and 821
  // share 21 % with no surcharge, and 812 stands alone with 5.2 %.
  EXPECT_EQ(f->cdsDesglose->RecordCount(), 2);
  // By hand: 21 %: 81.90 + 36.00 = 117.90, VAT 24.759 -> 24.76; 21 % + 5.2 %: 8.50, VAT 1.785 -> 1.78,
  // surcharge 0.442 -> 0.44. Base 126.40, VAT 26.54, total 153.38 (the lines' totals add 153.39).
  EXPECT_EQ(f->txtImporteBase->text(), "126,40");
  // 1.785 is exactly half a cent and has to go down to 1.78. Rounded up it would make the VAT
  // 26.55 and the total 153.39, which would hide the difference from the sum of the lines.
  EXPECT_EQ(f->txtImporteIva->text(), "26,54");
  EXPECT_EQ(f->txtImporteRecEq->text(), "0,44");
  EXPECT_EQ(f->txtImporteTotal->text(), "153,38");
  Guardar(f);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  const qint64 id = f->Clave();
  // The inner query sorts before LIST joins the rows, so the text can be compared whole. It also
  // proves that each line kept the number of its own note after the second one was added.
  EXPECT_EQ(Valor("SELECT LIST(CFL_CAL_ID || ':' || CFL_ALBARAN, ',') FROM (SELECT CFL_CAL_ID, CFL_ALBARAN FROM "
                  "CC_FAC_LINEAS WHERE CFL_CCF_ID = ? ORDER BY CFL_CAL_ID)", {id}).toString(),
            "811:ALB-1,812:ALB-1,821:ALB-2");
  // The server writes amounts with a point and two decimals, whatever the locale of the screen,
  // hence "24.76" here and "26,54" in the form.
  EXPECT_EQ(Valor("SELECT LIST(CFD_IVA || '/' || CFD_REC_EQ || '/' || CFD_IMPORTE_BASE || '/' || CFD_IMPORTE_IVA || '/' || "
                  "CFD_IMPORTE_REC_EQ, ',') FROM (SELECT * FROM CC_FAC_DESGLOSE WHERE CFD_CCF_ID = ? ORDER BY CFD_REC_EQ)",
                  {id}).toString(),
            "21.00/0.00/117.90/24.76/0.00,21.00/5.20/8.50/1.78/0.44");
  EXPECT_EQ(Valor("SELECT CCF_CCC_ID || '/' || CCF_IMPORTE_BASE || '/' || CCF_IMPORTE_IVA || '/' || CCF_IMPORTE_REC_EQ || "
                  "'/' || CCF_IMPORTE_TOTAL FROM CC_FACTURA WHERE CCF_ID = ?", {id}).toString(),
            "71/126.40/26.54/0.44/153.38");

  // Deleting the surcharged line takes its breakdown row away.
  ASSERT_TRUE(f->cdsLineas->Locate("CFL_CAL_ID", qint64(812)));
  // The button acts on the current record, so it depends on the Locate just above; with the cursor
  // elsewhere another line would go.
  Clic(f->btnLineas_Eliminar);
  EXPECT_EQ(f->cdsDesglose->RecordCount(), 1);
  EXPECT_EQ(f->txtImporteRecEq->text(), "0,00");
  Guardar(f);
  // The row was already gone from the form's dataset; this checks that the second save deleted it
  // from the table as well.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CC_FAC_DESGLOSE WHERE CFD_CCF_ID = ?", {id}).toInt(), 1);

  // Another invoice of the client is offered only the line given back.
  TfrmCC_Factura* g = Nueva();
  // One free line is enough for a note to be offered: 812 was given back while 811 is still held.
  // ALB-2 is missing because its only line, 821, is on the first invoice.
  EXPECT_EQ(Ofrecidos(g), QStringList{"ALB-1"});
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

TEST_F(CCFactura, UnaLineaTecleadaCalculaBaseYTotalYCambiarElDescuentoPreguntaPorLosVencimientos) {
  TRespondedorPrueba r;
  TfrmCC_Factura* f = Nueva();
  Clic(f->btnLineas_Nueva);
  auto* e = Ventana<TfrmCC_Factura_Linea>();
  ASSERT_NE(e, nullptr) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(e->windowTitle().startsWith(QString::fromUtf8("Línea de Factura"))) << e->windowTitle().toStdString();
  Teclas(e->txtConcepto, "Montaje");
  Teclas(e->txtUnidades, "3");
  Teclas(e->txtPVC, "12,35");
  Teclas(e->txtDto, "10");
  Teclas(e->txtIva, "21");
  Teclas(e->txtRecEq, "5,2");
  // 3 × 12.35 less 10 % = 33.345 -> 33.34; × 1.262 = 42.07508 -> 42.08
  EXPECT_EQ(e->txtBase->text(), "33,34");
  EXPECT_EQ(e->txtTotal->text(), "42,08");
  EXPECT_TRUE(e->txtBase->isReadOnly());
  QApplication::setActiveWindow(e);
  QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
  // Saving leaves the editor open, so it is closed with its own button and then destroyed before
  // the invoice's totals are read.
  QTest::mouseClick(e->btnSortir, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // 33.34: VAT 7.0014 -> 7.00, surcharge 1.73368 -> 1.73; total 42.07
  EXPECT_EQ(f->txtImporteTotal->text(), "42,07");

  // Three monthly instalments: 14.02, 14.02 and the rest, 14.03.
  Teclas(f->txtFormaPago, "30");
  // The 30 typed is kTresMeses, and the name appears because that key exists.
  EXPECT_EQ(f->txtFormaPagoNombre->text(), "3 meses");
  // 42.07 / 3 = 14.0233, so two instalments are 14.02 and the last takes 42.07 - 28.04 = 14.03,
  // which keeps their sum equal to the total.
  ASSERT_EQ(f->cdsVencimientos->RecordCount(), 3);
  QStringList vtos;
  for (int i = 1; i <= 3; ++i) {
    f->cdsVencimientos->SetRecNo(i);
    vtos << f->cdsVencimientos->FieldByName("CFV_IMPORTE")->AsMoney().ToString() + "@" +
                f->cdsVencimientos->FieldByName("CFV_FECHA_VENCIMIENTO")->AsDate().toString(Qt::ISODate);
  }
  const QDate hoy = QDate::currentDate();
  // Each date is counted from today and not from the previous instalment. From 31 January that
  // gives the end of February and then 31 March, where adding a month to the February date would
  // give the 28th or 29th.
  EXPECT_EQ(vtos, (QStringList{"14.02@" + hoy.addMonths(1).toString(Qt::ISODate), "14.02@" + hoy.addMonths(2).toString(Qt::ISODate),
                               "14.03@" + hoy.addMonths(3).toString(Qt::ISODate)}));
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();

  // 10 % off: the question, and No keeps the due dates; the save says they no longer add up.
  r.Respuestas({Respuesta::No});
  // The answer is prepared beforehand because the question comes up while Tab leaves the field,
  // inside this call.
  Teclas(f->txtDto, "10");
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("¿ Desea volver a calcular los Vencimientos de la Factura ?")});
  // 42.08 × 10 % = 4.208 -> 4.21; base 30.006 -> 30.01, VAT 6.3021 -> 6.30, surcharge 1.56052 -> 1.56
  EXPECT_EQ(f->txtImporteDto->text(), "4,21");
  // The total adds the rounded parts: 30.01 + 6.30 + 1.56 = 37.87. Taking 4.21 from the earlier
  // total of 42.07 would give 37.86.
  EXPECT_EQ(f->txtImporteTotal->text(), "37,87");
  EXPECT_EQ(f->cdsVencimientos->RecordCount(), 3);
  Guardar(f);
  // The first text is the question and the second the notice from the save. It names both sums but
  // does not stop the save: the table ends up with a total of 37.87 and due dates that add up to
  // 42.07.
  ASSERT_EQ(r.Textos().size(), 2) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(r.Textos()[1].contains("42,07")) << r.Textos()[1].toStdString();
  EXPECT_TRUE(r.Textos()[1].contains("37,87")) << r.Textos()[1].toStdString();
  const qint64 id = f->Clave();
  EXPECT_EQ(Valor("SELECT CCF_IMPORTE_TOTAL FROM CC_FACTURA WHERE CCF_ID = ?", {id}).toString(), "37.87");
  EXPECT_EQ(Valor("SELECT SUM(CFV_IMPORTE) FROM CC_FAC_VENCIMIENTOS WHERE CFV_CCF_ID = ?", {id}).toString(), "42.07");

  // Yes makes them again from the new total.
  r.Respuestas({Respuesta::Si});
  Teclas(f->txtDto, "0");
  EXPECT_EQ(f->txtImporteTotal->text(), "42,07");
  Guardar(f);
  // Only the new question was added. The due dates match the total again, so the save has nothing
  // to say.
  EXPECT_EQ(r.Textos().size(), 3) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Valor("SELECT COUNT(*) || '/' || SUM(CFV_IMPORTE) FROM CC_FAC_VENCIMIENTOS WHERE CFV_CCF_ID = ?", {id}).toString(),
            "3/42.07");
}

TEST_F(CCFactura, UnPagoSinCuentaSeRechazaEnElEditorYAlGuardar) {
  const qint64 id = FacturaGuardada(5001, {});
  TRespondedorPrueba r;
  TfrmCC_Factura* f = Abrir(id);
  // The due dates are on the second page, and Clic checks that the button can be reached before
  // pressing it, so the page has to be showing.
  f->pgcFactura->setCurrentIndex(1);
  QApplication::processEvents();
  Clic(f->btnVtos_Nuevo);
  auto* e = Ventana<TfrmCC_Factura_Vencimiento>();
  ASSERT_NE(e, nullptr) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(e->windowTitle().startsWith("Vencimiento de Factura")) << e->windowTitle().toStdString();
  // What is left to cover, due today.
  EXPECT_EQ(e->cdsDatos->FieldByName("CFV_IMPORTE")->AsMoney(), M("100"));
  EXPECT_EQ(e->cdsDatos->FieldByName("CFV_FECHA_VENCIMIENTO")->AsDate(), QDate::currentDate());
  // This shop's active tills and every shop's bank accounts.
  QStringList cuentas;
  // Blank entries are skipped, and the list is sorted afterwards so that the check doesn't depend
  // on the order of the combo box.
  for (int i = 0; i < e->cmbCuenta->count(); ++i)
    if (!e->cmbCuenta->itemText(i).isEmpty()) cuentas << e->cmbCuenta->itemText(i);
  cuentas.sort();
  EXPECT_EQ(cuentas, (QStringList{"Banco Otra", "Caja A", "Caja Principal"})) << "with the till of a new database";

  QApplication::setActiveWindow(e);
  e->datPago->setFocus();
  QTest::keyClicks(e->datPago, QDate::currentDate().toString("dd/MM/yyyy"));
  QTest::keyClick(e->datPago, Qt::Key_Tab);
  // The refusal being tested needs a payment date in the record. If the typed date had not
  // arrived, a due date without an account would be valid and the next check would fail for
  // another reason.
  ASSERT_EQ(e->cdsDatos->FieldByName("CFV_FECHA_PAGO")->AsDate(), QDate::currentDate());
  QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(r.Textos(), QStringList{"Debe especificar la Cuenta donde imputar el Pago"});
  // The refused record stays in edit mode, so the account can be chosen and the same record saved
  // again without retyping the date.
  EXPECT_TRUE(e->cdsDatos->Editing());
  e->cmbCuenta->setFocus();
  e->cmbCuenta->setCurrentIndex(e->cmbCuenta->findText("Caja A"));
  QTest::keyClick(e->cmbCuenta, Qt::Key_Tab);
  QApplication::setActiveWindow(e);
  QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
  QTest::mouseClick(e->btnSortir, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Guardar(f);
  // Still the one refusal from before: neither the editor's second save nor the invoice's gave a
  // message.
  EXPECT_EQ(r.Textos().size(), 1) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Valor("SELECT CFV_CUE_ID || '/' || CFV_IMPORTE FROM CC_FAC_VENCIMIENTOS WHERE CFV_CCF_ID = ?", {id}).toString(),
            "601/100.00");

  // A payment stored without its account stops the save, and nothing is written.
  const qint64 otra = FacturaGuardada(5002, {{QVariant(), Hoy()}});
  // A new responder starts with no texts, so the expected list holds just what this second invoice
  // says.
  TRespondedorPrueba r2;
  TfrmCC_Factura* g = Abrir(otra);
  Teclas(g->txtConcepto, "Cambiado");
  Guardar(g);
  EXPECT_EQ(r2.Textos(), QStringList{"Tiene que especificar la Cuenta por la que se ha realizado el Pago"});
  // The stored concept was left NULL by FacturaGuardada and reads back as an empty string, so
  // "Cambiado" did not reach the table.
  EXPECT_EQ(Valor("SELECT CCF_CONCEPTO FROM CC_FACTURA WHERE CCF_ID = ?", {otra}).toString(), "");
  EXPECT_TRUE(g->HayCambios());
}

TEST_F(CCFactura, UnPagoEnUnDiaCerradoImpideBorrarLaFacturaYLaFichaSigue) {
  // The two invoices differ in what blocks a deletion: the first has a payment made today through
  // the till that is about to be closed, the second a due date with neither account nor payment.
  const qint64 pagada = FacturaGuardada(5003, {{kCaja, Hoy()}});
  const qint64 libre = FacturaGuardada(5004, {{QVariant(), QVariant()}});
  // Gives the second invoice the line of ALB-2, so that its deletion has a note line to release.
  s.bd.Ejecutar("UPDATE CC_FAC_LINEAS SET CFL_CAL_ID = 821 WHERE CFL_CCF_ID = ?", {libre});
  s.bd.Ejecutar("EXECUTE PROCEDURE \"CX_CerrarDia\"(?, CURRENT_DATE, NULL)", {kCaja});

  TRespondedorPrueba r;
  TfrmCC_Factura* f = Abrir(pagada);
  r.Respuestas({Respuesta::Si});
  ASSERT_ALCANZABLE(f->btnBorrar);
  QTest::mouseClick(f->btnBorrar, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The order counts: the user confirms first, and the refusal comes when the deletion is tried.
  EXPECT_EQ(r.Textos(), (QStringList{QString::fromUtf8("¿ Está seguro que desea eliminar esta Ficha ?"),
                                     QString::fromUtf8("No se ha podido eliminar esta Factura de Compra,\n"
                                                       "alguno de sus Pagos pertenece a un período cerrado")}));
  EXPECT_TRUE(f->isVisible());
  // The due date and the invoice are both counted, to show that the refused deletion left neither
  // half done.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CC_FAC_VENCIMIENTOS WHERE CFV_CCF_ID = ?", {pagada}).toInt(), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CC_FACTURA WHERE CCF_ID = ?", {pagada}).toInt(), 1);

  // Without payments in a closed day it goes with its rows, and its note line waits again.
  TRespondedorPrueba r2;
  TfrmCC_Factura* g = Abrir(libre);
  int guardados = 0;
  // A deletion has to run this callback too, and just once.
  g->AlGuardar = [&] { ++guardados; };
  r2.Respuestas({Respuesta::Si});
  QTest::mouseClick(g->btnBorrar, Qt::LeftButton);
  // This may destroy the deleted invoice's window, so g is not used from here on.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(r2.Textos(), QStringList{QString::fromUtf8("¿ Está seguro que desea eliminar esta Ficha ?")});
  EXPECT_EQ(guardados, 1);
  // Each text is a table with its key column, completed with "= ?" in the query. The four together
  // cover the invoice and its three kinds of child rows.
  for (const char* t : {"CC_FACTURA WHERE CCF_ID", "CC_FAC_LINEAS WHERE CFL_CCF_ID", "CC_FAC_DESGLOSE WHERE CFD_CCF_ID",
                        "CC_FAC_VENCIMIENTOS WHERE CFV_CCF_ID"})
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM %1 = ?").arg(QString::fromLatin1(t)), {libre}).toInt(), 0) << t;
  EXPECT_EQ(Ofrecidos(Nueva()), (QStringList{"ALB-1", "ALB-2"}));
}

TEST_F(CCFactura, OtroPuestoGuardaAntesLaMismaLineaDeAlbaranYEsteSeEnteraSinPerderLoTecleado) {
  // The other workstation, on its own connection and thread, saves an invoice holding the note's
  // line; its transaction commits a moment after this workstation begins to save.
  std::promise<void> insertado, confirmar;
  QString errorOtro;
  // The connection name and the shop are copied when the thread is created, so it doesn't read the
  // fixture's members while the test runs. The rest is captured by reference and outlives the
  // thread, which is joined below.
  std::thread otro([&, nombre = s.bd.NombreConexion(), tienda = optica] {
    const QString n = QStringLiteral("otro_puesto");
    {
      // A Qt connection may only be used from the thread that created it, so this one is cloned
      // here by name. The inner block makes db and q disappear before removeDatabase, which would
      // otherwise find the connection still in use.
      QSqlDatabase db = QSqlDatabase::cloneDatabase(nombre, n);
      bool ok = db.open() && db.transaction();
      QSqlQuery q(db);
      ok = ok && q.exec(QStringLiteral("INSERT INTO CC_FACTURA (CCF_ID, CCF_EMP_ID, CCF_CCC_ID, CCF_NUMERO) "
                                       "VALUES (9901, %1, %2, 'OTRO')").arg(tienda).arg(kOptica));
      ok = ok && q.exec(QStringLiteral("INSERT INTO CC_FAC_LINEAS (CFL_ID, CFL_CCF_ID, CFL_CAL_ID, CFL_UNIDADES) "
                                       "VALUES (99011, 9901, 821, 3)"));
      if (!ok) errorOtro = q.lastError().text() + db.lastError().text();
      // Signalled even if an insert failed; otherwise the test would wait for it forever. The
      // failure is kept in errorOtro and checked after the join.
      insertado.set_value();
      confirmar.get_future().wait();
      // The signal arrives just before the form's save starts. The pause keeps the other invoice
      // uncommitted long enough for that save to run into it, which is the case being tested.
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      if (ok && !db.commit()) errorOtro = db.lastError().text();
      db.close();
    }
    QSqlDatabase::removeDatabase(n);
  });
  insertado.get_future().wait();
  TRespondedorPrueba r;
  TfrmCC_Factura* f = Nueva();
  // Not committed yet: the note is still offered here.
  AnadirAlbaran(f, "ALB-2");
  ASSERT_EQ(f->cdsLineas->RecordCount(), 1);
  Teclas(f->txtConcepto, "Mi concepto");
  confirmar.set_value();
  Guardar(f);
  otro.join();
  // errorOtro is read after the join, so the two threads don't touch it at once. Without this
  // check a failed insert on the other side would look like a fault in the form.
  ASSERT_TRUE(errorOtro.isEmpty()) << errorOtro.toStdString();
  EXPECT_EQ(Valor("SELECT LIST(CFL_CCF_ID) FROM CC_FAC_LINEAS WHERE CFL_CAL_ID = 821").toString(), "9901");
  ASSERT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(r.Contiene("No se han podido guardar los Datos.")) << r.Textos().join('|').toStdString();
  // UQ_CFL_CAL is named in the message, which shows that the database turned down the repeated
  // note line when the form could not yet see it.
  EXPECT_TRUE(r.Contiene("UQ_CFL_CAL")) << r.Textos().join('|').toStdString();
  // This one keeps what was typed and wrote nothing.
  EXPECT_TRUE(f->HayCambios());
  EXPECT_EQ(f->txtConcepto->text(), "Mi concepto");
  EXPECT_EQ(f->cdsLineas->RecordCount(), 1);
  // The collision is on the line, but the invoice's own row must be missing too: the save is kept
  // whole or not at all.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CC_FACTURA WHERE CCF_ID <> 9901").toInt(), 0);
  // Once saved there, the note is no longer offered.
  EXPECT_EQ(Ofrecidos(Nueva()), QStringList{"ALB-1"});
}

TEST_F(CCFactura, LaNotaConCambiosPreguntaAntesDeFacturarYElClienteAbreSusFacturas) {
  TRespondedorPrueba r;
  auto* a = TfrmFicha::CreateConId<TfrmCC_Albaran>(nullptr, kAlb2);
  QApplication::setActiveWindow(a);
  Teclas(a->txtConcepto, "Cambiado");
  // Not saving stops: no invoice.
  r.Respuestas({Respuesta::No});
  // Answering No leaves the note unsaved and ends the action, so the same window can be used for
  // the second try.
  Clic(a->btnFacturar);
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("¿ Desea guardar los cambios ?")});
  EXPECT_EQ(Ventana<TfrmCC_Factura>(), nullptr);
  r.Respuestas({Respuesta::Si});
  Clic(a->btnFacturar);
  EXPECT_EQ(Valor("SELECT CCA_CONCEPTO FROM CC_ALBARAN WHERE CCA_ID = ?", {kAlb2}).toString(), "Cambiado");
  TfrmCC_Factura* f = Ventana<TfrmCC_Factura>();
  ASSERT_NE(f, nullptr) << r.Textos().join('|').toStdString();
  ASSERT_EQ(f->cdsLineas->RecordCount(), 1);
  EXPECT_EQ(f->cdsLineas->FieldByName("CFL_CAL_ID")->AsLargeInt(), 821);
  Guardar(f);
  const qint64 id = f->Clave();
  // Closed before the client's window is used, so that the invoice Ventana finds later can only be
  // the one opened from there.
  f->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The client's "Facturación" tab opens it with "Editar".
  auto* c = TfrmFicha::CreateConId<TfrmCC_Cliente>(nullptr, kOptica);
  QApplication::setActiveWindow(c);
  c->pgcPaginas->setCurrentWidget(c->Pagina(QString::fromUtf8("Facturación")));
  QApplication::processEvents();
  // Besides checking that the client's list has the invoice, this leaves the cursor on it, and
  // that is the row the button opens.
  ASSERT_TRUE(c->cdsFacturas->Locate("CCF_ID", id));
  Clic(c->btnEditarFactura);
  TfrmCC_Factura* g = Ventana<TfrmCC_Factura>();
  ASSERT_NE(g, nullptr) << r.Textos().join('|').toStdString();
  EXPECT_EQ(g->Clave(), id);
  EXPECT_EQ(g->txtImporteTotal->text(), "43,56");
  // Only the two questions were said.
  EXPECT_EQ(r.Textos().size(), 2) << r.Textos().join('|').toStdString();
}

TEST_F(CCFactura, UnaFormaDePagoDesconocidaAbreSuBusquedaYLaElegidaHaceLosVencimientos) {
  TRespondedorPrueba r;
  TfrmCC_Factura* f = FacturarDesdeAlbaran(kAlb2);
  ASSERT_NE(f, nullptr) << r.Textos().join('|').toStdString();
  // No payment term has the key 77, so the field can't fill in a name and opens the search
  // instead.
  Teclas(f->txtFormaPago, "77");
  QApplication::processEvents();
  auto* b = Ventana<TfrmBuscarFitxa>();
  ASSERT_NE(b, nullptr) << r.Textos().join('|').toStdString();
  EXPECT_EQ(b->windowTitle(), "Buscar Forma Pago");
  EXPECT_EQ(f->cdsVencimientos->RecordCount(), 0);
  int fila = -1;
  // The row is looked up by name because the table may hold other terms. As with the notes, the
  // record number is one more than the row given to Elegir.
  for (int i = 0; i < f->cdsFormasPago->RecordCount(); ++i) {
    f->cdsFormasPago->SetRecNo(i + 1);
    if (f->cdsFormasPago->FieldByName("CFP_FORMA_PAGO")->AsString() == "3 meses") fila = i;
  }
  ASSERT_GE(fila, 0);
  QApplication::setActiveWindow(b);
  Elegir(b, fila);
  if (!b->Cerrada()) b->Tancar();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(f->cdsDatos->FieldByName("CCF_CFP_ID")->AsLargeInt(), kTresMeses);
  EXPECT_EQ(f->txtFormaPagoNombre->text(), "3 meses");
  // 43.56 in three: 14.52 each.
  ASSERT_EQ(f->cdsVencimientos->RecordCount(), 3);
  // 43.56 / 3 is exactly 14.52, so here the last instalment has no remainder to absorb and the
  // aggregate must equal the total.
  EXPECT_EQ(f->cdsVencimientos->AggregateByName("Suma_Vencimientos").Value().value<Money>(), M("43.56"));
  Guardar(f);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Valor("SELECT COUNT(*) || '/' || SUM(CFV_IMPORTE) FROM CC_FAC_VENCIMIENTOS WHERE CFV_CCF_ID = ?", {f->Clave()})
                .toString(), "3/43.56");
}

}  // namespace
