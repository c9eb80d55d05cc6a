// The payment card driven like a person at the counter: opened for a sale or an invoice, typed,
// saved, refused, printed; and what the database keeps of a payment.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Lentora_Ini.h"
#include "report/Export.h"
#include "report/Preview.h"
#include "sales/Ventas_Cobro.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// The printer must sit in QString's own namespace, because googletest finds PrintTo by
// argument-dependent lookup; the two macros open that namespace when Qt was built with one and
// expand to nothing otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The tests repeat these keys as literals, "7001" and "50" in the origin box and 7001 in a
// caption, so a change here has to be carried there too.
constexpr qint64 kVenta = 7001;
constexpr qint64 kFactura = 50;

// googletest builds a new fixture for each test. SetUp sows the shops, accounts, sale and invoice
// and then replaces process-wide state (locale, employee, registered openings); TearDown closes
// what the test left open and puts the locale and employee back. Several tests count the rows of
// VT_PAGOS from zero, so no payment may be sown here.
class Cobro : public ::testing::Test {
 protected:
  void SetUp() override {
    // Amounts are typed and read back with a decimal comma, as in "1234,50" and "1300,00".
    // setDefault only reaches QLocale objects made afterwards, so it comes before any card is
    // created.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));  // as the program starts
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The main shop is one the test database already holds, with a till "Caja Principal" of its
    // own; the two shops added below are known by fixed keys.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    for (auto [id, nombre] : {std::pair{otra, "Otra"}, std::pair{sinCajas, "Sin Cajas"}})
      s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, ID_EMPRESA, EMP_NOMBRE_COMERCIAL, EMP_SMTP_AUTENTICACION, EMP_OCULTO) "
                    "VALUES (?, ?, ?, 0, 0)", {id, id, nombre});
    struct Cuenta {
      // caja 1 marks a till and 0 a bank account; oculto 1 marks an account that is no longer
      // offered. The shop without tills gets no row with caja 1, which is what sends it to the
      // bank accounts.
      qint64 id, emp;
      int caja, oculto;
      const char* alias;
    };
    // "AAA" sorts first: the other shop's till and the hidden one would be the default if listed.
    for (const Cuenta& c : {Cuenta{601, optica, 1, 0, "Caja B"}, Cuenta{602, optica, 1, 0, "Caja A"},
                            Cuenta{603, otra, 1, 0, "AAA Caja Otra"}, Cuenta{604, optica, 1, 1, "AAA Caja Vieja"},
                            Cuenta{801, optica, 0, 0, "Banco Norte"}, Cuenta{802, otra, 0, 0, "Banco Este"},
                            Cuenta{803, optica, 0, 1, "AAA Banco Cerrado"}})
      s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_OCULTO, CUE_ALIAS) VALUES (?, ?, ?, ?, ?)",
                    {c.id, c.emp, c.caja, c.oculto, c.alias});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (901, ?, 'Marta', 'Ruiz Sola')", {optica});
    // 1500 in total less 200 on account leaves 1300 pending, the figure NuevoDeVenta proposes. The
    // pending amount is not inserted: the tests read it back from the database, so a change to
    // either figure moves the expected results of most tests below.
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_VTP_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL, "
                  "VTA_A_CTA_IMPORTE, VTA_A_CTA_CUE_ID) VALUES (?, ?, 901, 1, 1, CURRENT_DATE, 1500, 200, 602)",
                  {kVenta, optica});
    // The invoice has the same customer but a party name of its own and no link to the sale, so a
    // payment of one must leave the other's pending amount alone.
    s.bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_CLI_ID, FAC_FECHA, FAC_NUMERO, FAC_NOMBRE, FAC_IMPORTE_TOTAL) "
                  "VALUES (?, ?, 901, CURRENT_TIMESTAMP, 'F-2026/0007', 'Ruiz Sola Asociados', 2000)",
                  {kFactura, optica});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (2001, ?, 'Ana', 'Cobros', 0)",
                  {optica});
    // A fixed start for the generator, so that the keys of new payments do not depend on how far
    // it had counted before.
    s.bd.Definir("SET GENERATOR VT_PAGOS_GEN TO 100");
    ASSERT_TRUE(s.Iniciar());
    // Read after Iniciar, so the value kept for TearDown is the one in force once the session is
    // up.
    empleadoPrevio_ = IdEmpleado;
    IdEmpleado = 2001;  // the employee at the counter
    // Without an MDI area to live in, the cards are looked for among the top-level windows, which
    // is where TearDown walks to close them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    // The origin test first expects that no card is registered for sales, so registrations left by
    // earlier tests have to go.
    VaciarAperturas();
    // Counts the requests to open the drawer; the total runs through the whole test unless the
    // test sets it back to 0.
    Servicios().Marco.AbrirCajon = [this] { ++cajon; };
  }
  void TearDown() override {
    // Tests may end, or stop at a failed ASSERT, with cards still open. They are closed here
    // without asking, since nobody is there to answer a question about unsaved changes.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrxPreview*>(w)) w->close();
    // No event loop runs between tests, so pending deleteLater calls are carried out by hand. This
    // has to happen before the fixture's members, the database session among them, are destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Openers registered by a test may hold references to its local variables, which are gone by
    // now.
    VaciarAperturas();
    QLocale::setDefault(previo_);
    IdEmpleado = empleadoPrevio_;
  }
  // Replaces the whole content of a box: Ctrl+A selects the old text so that the typing overwrites
  // it, and Return ends the edit. Without the selection "40" would be mixed into the amount
  // already shown. An empty text deletes nothing, it only leaves the old one selected.
  static void Teclear(QWidget* w, const QString& texto) {
    // setFocus takes effect only in the active window, and the card's handling of a finished edit
    // may hang on focus changes.
    QApplication::setActiveWindow(w->window());
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, texto);
    QTest::keyClick(w, Qt::Key_Return);
    QApplication::processEvents();
  }
  // Moves a combo to the entry by the arrow keys, as a person does.
  static void Elegir(QComboBox* c, const QString& texto) {
    // findText gives -1 for an entry that is not listed. The ASSERT then leaves this helper only,
    // not the calling test, which goes on with the combo unchanged. Otherwise just one of the two
    // loops runs: from no selection (-1) to "Banco Norte" at index 4 it takes five Downs, from
    // "Caja B" to "Caja A" one Up.
    const int destino = c->findText(texto);
    ASSERT_GE(destino, 0) << texto.toStdString();
    QApplication::setActiveWindow(c->window());
    c->setFocus();
    while (c->currentIndex() < destino) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > destino) QTest::keyClick(c, Qt::Key_Up);
    QTest::keyClick(c, Qt::Key_Tab);
    QApplication::processEvents();
  }
  // Keeps the order of the list, so comparing the result checks the sorting as well as which
  // accounts are offered.
  static QStringList Entradas(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }
  // Opens a new payment of the sown sale with 1300 proposed. That amount is fixed and is not read
  // from the sale, so a test that has already booked payments must type its own before saving.
  // alGuardar is the opener's refresh; owner matters only where rights are tested.
  TfrmVentas_Cobro* NuevoDeVenta(std::function<void()> alGuardar = nullptr, QWidget* owner = nullptr) {
    return TfrmVentas_Cobro::CreateCobroVenta(owner, kVenta, Money(1300), "Cobro de Venta nº 7001 (Marta Ruiz Sola)",
                                              std::move(alGuardar), nullptr);
  }
  // Asks the database, not the card. The cast to text gives the exact decimals with a point
  // whatever the locale, so "65.50" can be compared without passing through a floating-point
  // number.
  QString Pendiente(qint64 venta = kVenta) {
    return s.bd.Valor("SELECT CAST(VTA_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = ?", {venta}).toString();
  }
  QString PendienteFactura() {
    return s.bd.Valor("SELECT CAST(FAC_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_FACTURA WHERE FAC_ID = ?", {kFactura}).toString();
  }
  // Exports the report to a PDF and reads its text through pdftotext, where "-" sends the output
  // to stdout and -layout keeps the columns. The checks are EXPECT because ASSERT needs a function
  // returning void. waitForFinished also fails if the program could not be started, so a missing
  // tool is reported here and the text comes back empty.
  QString TextoPdf(const TfrxPreparedReport& informe) {
    const QString pdf = dir.filePath("recibo.pdf");
    QString error;
    EXPECT_TRUE(ExportarPDFInforme(informe, pdf, &error)) << error.toStdString();
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(20000)) << "pdftotext (poppler-utils) no responde";
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  // Declared first and so destroyed last, after the message catcher and the temporary directory.
  TSesionPrueba s;
  // Takes the place of the user before the message boxes: it collects their texts over the whole
  // test and gives the answers queued with Respuestas. Sizes are therefore cumulative, and a
  // second refusal makes the list two long.
  TRespondedorPrueba r;
  QTemporaryDir dir;
  qint64 optica = 0;
  const qint64 otra = 201, sinCajas = 301;
  int cajon = 0;
  // A default-constructed QLocale copies the default of that moment. Members are built before
  // SetUp runs, so this holds the locale from before the change.
  QLocale previo_;
  qint64 empleadoPrevio_ = 0;
};

// The default account is the first till of the payment's shop by alias; a shop without tills
// takes the first visible bank account. Other shops' tills and hidden accounts are not offered.
TEST_F(Cobro, TheDefaultAccountIsTheShopsFirstTillAndOnlyItsTillsAreListed) {
  struct Caso {
    qint64 tienda;
    const char* defecto;
    QStringList lista;
  };
  const qint64 actual = IdOptica;
  // Tills come first, by alias, and only those of the current shop; bank accounts follow, by
  // alias, from all shops. That is why "Banco Este", which belongs to the second shop, is in the
  // three lists, while the hidden 604 and 803 are in none.
  for (const Caso& c : {Caso{optica, "Caja A", {"Caja A", "Caja B", "Caja Principal", "Banco Este", "Banco Norte"}},
                        Caso{otra, "AAA Caja Otra", {"AAA Caja Otra", "Banco Este", "Banco Norte"}},
                        Caso{sinCajas, "Banco Este", {"Banco Este", "Banco Norte"}}}) {
    SCOPED_TRACE(c.defecto);
    // Set before the card is opened, as the new payment takes its shop from here and not from the
    // sale, which stays with the main shop in the three cases.
    IdOptica = c.tienda;
    auto* f = NuevoDeVenta();
    EXPECT_EQ(f->cmbBancoCuenta->currentText(), c.defecto);
    EXPECT_EQ(Entradas(f->cmbBancoCuenta), c.lista);
    EXPECT_EQ(f->cdsDatos->FieldByName("ID_EMPRESA")->AsLargeInt(), c.tienda);
    f->CerrarConfirmando(false, false);
  }
  // IdOptica is global and TearDown does not restore it.
  IdOptica = actual;
}

// Typed as at the counter and saved: the row as stored, the sale's pending amount, and the
// opener's refresh running once the database holds the new figures.
TEST_F(Cobro, APaymentTypedAndSavedFromASaleReducesItsPendingAmount) {
  QString pendienteVisto;
  int refrescos = 0;
  // The refresh reads the pending amount while it runs: called before the payment was stored it
  // would see 1300.00, not 65.50.
  auto* f = NuevoDeVenta([&] {
    ++refrescos;
    pendienteVisto = Pendiente();
  });
  EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Cobro  (Añadiendo)"));
  EXPECT_EQ(f->lblOrigen->text(), "Venta");
  EXPECT_EQ(f->txtOrigen->text(), "7001");
  EXPECT_TRUE(f->txtOrigen->isVisibleTo(f));
  EXPECT_EQ(f->txtImporte->text(), "1300,00");
  EXPECT_EQ(f->cmbFormaPago->currentText(), "Efectivo");
  EXPECT_EQ(f->txtEmpleado->text(), "Ana Cobros");
  EXPECT_EQ(Pendiente(), "1300.00");
  Teclear(f->txtImporte, "1234,50");
  Teclear(f->txtConcepto, "Entrega gafas");
  Elegir(f->cmbFormaPago, QString::fromUtf8("Talón"));
  Elegir(f->cmbBancoCuenta, "Caja B");
  // The key exists before the save, so it can be taken now and used to look for the row
  // afterwards.
  const qint64 id = f->Clave();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();

  QSqlQuery q = s.bd.Ejecutar("SELECT VPA_VTA_ID, VPA_FAC_ID, CAST(VPA_IMPORTE AS VARCHAR(20)), VPA_CONCEPTO, VPA_FPA_ID, "
                              "VPA_CUE_ID, VPA_EPL_ID, ID_EMPRESA, VPA_FECHA FROM VT_PAGOS WHERE ID = ?", {id});
  ASSERT_TRUE(q.next()) << "not saved";
  EXPECT_EQ(q.value(0).toLongLong(), kVenta);
  EXPECT_TRUE(q.value(1).isNull());
  EXPECT_EQ(q.value(2).toString(), "1234.50");
  EXPECT_EQ(q.value(3).toString(), "Entrega gafas");
  EXPECT_EQ(q.value(4).toInt(), 2);
  EXPECT_EQ(q.value(5).toLongLong(), 601);
  EXPECT_EQ(q.value(6).toLongLong(), 2001);
  EXPECT_EQ(q.value(7).toLongLong(), optica);
  EXPECT_EQ(q.value(8).toDate(), QDate::currentDate());
  // The remainder of a key is the location that created it, so keys made at two locations cannot
  // coincide.
  EXPECT_EQ(id % MaxUbicaciones, IdUbicacion);
  // 1300.00 - 1234.50 = 65.50.
  EXPECT_EQ(Pendiente(), "65.50");
  EXPECT_EQ(refrescos, 1);
  EXPECT_EQ(pendienteVisto, "65.50");
  EXPECT_EQ(f->windowTitle(), "Cobro ");
}

// The drawer opens once the payment is booked with a positive amount (and the setting on),
// never while the window opens or an amount is typed.
TEST_F(Cobro, TheDrawerOpensOnceWhenAPositivePaymentIsSaved) {
  struct Caso {
    int ajuste;
    const char* importe;
    // Running totals of the drawer count at four moments, not increments: {0, 0, 1, 1} says that
    // the first save opens it and the second one, with the amount unchanged, does not.
    int alAbrir, alTeclear, alGuardar, alGuardarSinCambio;
  };
  // The four payments go to the same sale, 20 + 0 - 5 + 20 = 35 in all, well under its 1300
  // pending, so the limit on the amount does not interfere.
  for (const Caso& c : {Caso{1, "20", 0, 0, 1, 1}, Caso{1, "0", 0, 0, 0, 0}, Caso{1, "-5", 0, 0, 0, 0},
                        Caso{0, "20", 0, 0, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.ajuste) + " " + c.importe);
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_VTA_ABRIR_CAJA_AL_A_CTA = ?", {c.ajuste});
    // The settings are held in memory; the new value reaches the card only once the row is read
    // again.
    ASSERT_TRUE(dmData->Config().Refrescar());
    cajon = 0;
    auto* f = NuevoDeVenta();
    EXPECT_EQ(cajon, c.alAbrir);
    Teclear(f->txtImporte, c.importe);
    EXPECT_EQ(cajon, c.alTeclear);
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    EXPECT_EQ(cajon, c.alGuardar);
    Teclear(f->txtConcepto, "Otro texto");  // saved again, same amount
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    EXPECT_EQ(cajon, c.alGuardarSinCambio);
    f->CerrarConfirmando(false, false);
  }
}

// A new payment started inside the window keeps the sale, takes the employee, today and now,
// and leaves the account to the user: saving without one is refused and loses nothing.
TEST_F(Cobro, ANewRowInsideTheWindowNeedsAnAccount) {
  // Room for a second payment after the first takes the whole pending.
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_IMPORTE_TOTAL = 1540 WHERE ID = ?", {kVenta});
  // The sale now has 1540 - 200 = 1340 pending. The first save takes the proposed 1300 and leaves
  // exactly the 40 typed further down.
  auto* f = NuevoDeVenta();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  const int antes = s.bd.Valor("SELECT COUNT(*) FROM VT_PAGOS").toInt();
  QTest::mouseClick(f->btnNou, Qt::LeftButton);
  EXPECT_EQ(f->cdsDatos->FieldByName("VPA_VTA_ID")->AsLargeInt(), kVenta);
  EXPECT_TRUE(f->cdsDatos->FieldByName("VPA_FAC_ID")->IsNull());
  EXPECT_EQ(f->cdsDatos->FieldByName("VPA_EPL_ID")->AsLargeInt(), IdEmpleado);
  const QDateTime hora = f->cdsDatos->FieldByName("VPA_HORA")->AsDateTime();
  // secsTo is signed, hence the abs; two minutes leave room for a slow machine.
  EXPECT_LE(std::abs(hora.secsTo(QDateTime::currentDateTime())), 120);
  EXPECT_EQ(f->cdsDatos->FieldByName("VPA_FECHA")->AsDateTime().date(), QDate::currentDate());
  // Compared with the stored time and not with the clock, so a change of minute during the test
  // does no harm.
  EXPECT_EQ(f->txtHora->text(), hora.time().toString("HH:mm"));
  EXPECT_EQ(f->txtOrigen->text(), "7001");
  EXPECT_EQ(f->cmbBancoCuenta->currentIndex(), -1);
  Teclear(f->txtImporte, "40");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(r.Textos(), QStringList{"Debe especificar la cuenta donde imputar el Cobro"});
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_PAGOS").toInt(), antes);
  EXPECT_EQ(f->txtImporte->text(), "40,00");
  Elegir(f->cmbBancoCuenta, "Banco Norte");
  Teclear(f->txtHora, "9:05");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_PAGOS").toInt(), antes + 1);
  // Clave now gives the key of the second payment, the row the card moved to.
  QSqlQuery q = s.bd.Ejecutar("SELECT VPA_CUE_ID, VPA_HORA FROM VT_PAGOS WHERE ID = ?", {f->Clave()});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong(), 801);
  EXPECT_EQ(q.value(1).toDateTime().time(), QTime(9, 5));
  EXPECT_EQ(Pendiente(), "0.00");  // 1540 - 200 on account - 1300 - 40
}

// A payment with its date emptied, or of more than the sale has pending, is refused with a
// message; nothing is stored and what was typed stays in the boxes.
TEST_F(Cobro, AnUndatedPaymentOrOneAboveThePendingIsRefused) {
  auto* f = NuevoDeVenta();
  const int antes = s.bd.Valor("SELECT COUNT(*) FROM VT_PAGOS").toInt();
  Elegir(f->cmbBancoCuenta, "Banco Norte");
  // The date is emptied key by key because Teclear with an empty text would leave it in place.
  QApplication::setActiveWindow(f);
  f->dtpFecha->setFocus();
  QTest::keyClick(f->dtpFecha, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(f->dtpFecha, Qt::Key_Delete);
  QTest::keyClick(f->dtpFecha, Qt::Key_Tab);
  QApplication::processEvents();
  // Makes sure the date really is null; otherwise the refusal expected next would not be put to
  // the test.
  ASSERT_TRUE(f->cdsDatos->FieldByName("VPA_FECHA")->IsNull());
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(r.Textos(), QStringList{"Debe especificar la fecha del Cobro"});
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_PAGOS").toInt(), antes);

  Teclear(f->dtpFecha, QDate::currentDate().toString("dd/MM/yyyy"));
  Teclear(f->txtImporte, "1300,01");  // 1500 - 200 on account leaves 1300.00
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  // An ASSERT, because last() on an empty list is not allowed.
  ASSERT_EQ(r.Textos().size(), 2);
  EXPECT_TRUE(r.Textos().last().contains("supera lo que queda pendiente")) << r.Textos().last().toStdString();
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_PAGOS").toInt(), antes);
  EXPECT_EQ(f->txtImporte->text(), "1300,01");
  EXPECT_EQ(Pendiente(), "1300.00");

  // One cent over was refused and the exact amount goes through: a payment may equal what is
  // pending. The message count stays at 2.
  Teclear(f->txtImporte, "1300");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(r.Textos().size(), 2) << r.Textos().join('|').toStdString();
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_PAGOS").toInt(), antes + 1);
  EXPECT_EQ(Pendiente(), "0.00");
}

// A stored payment on an account since hidden still shows it and can go back to it; a new
// payment does not offer it.
TEST_F(Cobro, AHiddenAccountStoredOnAPaymentStaysShownAndSelectable) {
  // Written straight to the table, since the card would not offer the hidden account 604 for a new
  // payment.
  s.bd.Ejecutar("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_FPA_ID, VPA_IMPORTE, VPA_FECHA) "
                "VALUES (5001, ?, ?, 604, 1, 10, CURRENT_DATE)", {optica, kVenta});
  auto* f = TfrmFicha::CreateConIdAlGuardar<TfrmVentas_Cobro>(nullptr, 5001, nullptr, nullptr);
  EXPECT_EQ(f->cmbBancoCuenta->currentText(), "AAA Caja Vieja");
  EXPECT_EQ(f->IdVenta.toLongLong(), kVenta);
  Elegir(f->cmbBancoCuenta, "Caja A");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(s.bd.Valor("SELECT VPA_CUE_ID FROM VT_PAGOS WHERE ID = 5001").toLongLong(), 602);
  f->CerrarConfirmando(false, false);

  // The second round puts the hidden account back and opens the card again, then leaves the
  // account and returns to it before saving: the entry must stay in the list after another one has
  // been chosen.
  s.bd.Ejecutar("UPDATE VT_PAGOS SET VPA_CUE_ID = 604 WHERE ID = 5001");
  f = TfrmFicha::CreateConIdAlGuardar<TfrmVentas_Cobro>(nullptr, 5001, nullptr, nullptr);
  Elegir(f->cmbBancoCuenta, "Caja A");
  Elegir(f->cmbBancoCuenta, "AAA Caja Vieja");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(s.bd.Valor("SELECT VPA_CUE_ID FROM VT_PAGOS WHERE ID = 5001").toLongLong(), 604);
  f->CerrarConfirmando(false, false);

  auto* n = NuevoDeVenta();
  EXPECT_EQ(n->cmbBancoCuenta->findText("AAA Caja Vieja"), -1);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

// A refusal of the server is told with its message and the typed values stay to be put right.
TEST_F(Cobro, AfterADatabaseErrorTheTypedValuesStay) {
  auto* f = NuevoDeVenta();
  Teclear(f->txtImporte, "99,90");
  Teclear(f->txtConcepto, "Primer intento");
  Elegir(f->cmbBancoCuenta, "Caja B");
  // The sale goes away under the window (another workstation): the payment can no longer name it.
  s.bd.Ejecutar("DELETE FROM VT_VENTAS WHERE ID = ?", {kVenta});
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8(
                            "No se han podido guardar los Datos.\n\nError: El registro de Ventas indicado no existe (puede "
                            "que otro usuario lo haya eliminado). Elija otro o vuelva a abrir la ficha para ver los datos "
                            "actuales.")});
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_PAGOS").toInt(), 0);
  EXPECT_EQ(f->txtImporte->text(), "99,90");
  EXPECT_EQ(f->txtConcepto->text(), "Primer intento");
  // Put back, the same save goes through with what was typed.
  s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL) "
                "VALUES (?, ?, 1, 1, CURRENT_DATE, 100)", {kVenta, optica});
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  // Still the one message of the refused save; the second save adds none.
  EXPECT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  // The sale put back has 100 in total and nothing on account: 100 - 99.90 = 0.10.
  EXPECT_EQ(Pendiente(), "0.10");
  QSqlQuery q = s.bd.Ejecutar("SELECT CAST(VPA_IMPORTE AS VARCHAR(20)), VPA_CONCEPTO, VPA_CUE_ID FROM VT_PAGOS");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), "99.90");
  EXPECT_EQ(q.value(1).toString(), "Primer intento");
  EXPECT_EQ(q.value(2).toLongLong(), 601);
}

// Each refusal of the server is told once, as the user can read it, and nothing is written;
// once the cause is gone the same typed payment saves.
TEST_F(Cobro, ARefusalOfTheServerIsShownOnceAndTheTypedPaymentStays) {
  struct Caso {
    const char* nombre;
    // causa runs once the payment is typed and before the first save, arreglo between the two
    // saves, so the same card meets the refusal and then the success.
    std::function<void()> causa, arreglo;
    const char* motivo;
  };
  const Caso casos[] = {
      {"sale gone", [&] { s.bd.Ejecutar("DELETE FROM VT_VENTAS WHERE ID = ?", {kVenta}); },
       [&] { s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL) "
                           "VALUES (?, ?, 1, 1, CURRENT_DATE, 100)", {kVenta, optica}); },
       "El registro de Ventas indicado no existe (puede que otro usuario lo haya eliminado). Elija otro o vuelva a "
       "abrir la ficha para ver los datos actuales."},
      {"closed day", [&] { s.bd.Ejecutar("INSERT INTO CX_CIERRES (CIE_ID, CIE_CUE_ID, CIE_FECHA) VALUES (1, 601, CURRENT_DATE)"); },
       [&] { s.bd.Ejecutar("DELETE FROM CX_CIERRES"); },
       "El día de este movimiento está Cerrado en su Caja o Cuenta: ábralo antes de cambiarlo"},
  };
  // Payments stay stored from one case to the next, so the expected count is carried along. The
  // sale put back by the first case, of 100, has room for both payments of 10.
  int guardados = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto* f = NuevoDeVenta();
    Teclear(f->txtImporte, "10");
    // "Caja B" is account 601, the one the closed day is written for; on another account that case
    // would not be refused.
    Elegir(f->cmbBancoCuenta, "Caja B");
    c.causa();
    const size_t antes = r.Mensajes().size();
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    // An ASSERT, because back() on an empty vector is undefined. The count is relative to antes,
    // as the messages of earlier cases are still there.
    ASSERT_EQ(r.Mensajes().size(), antes + 1) << r.Textos().join('|').toStdString();
    const QString visto = r.Mensajes().back().texto;
    EXPECT_EQ(visto, "No se han podido guardar los Datos.\n\nError: " + QString::fromUtf8(c.motivo));
    EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_PAGOS").toInt(), guardados);
    EXPECT_EQ(f->txtImporte->text(), "10,00");
    c.arreglo();
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    EXPECT_EQ(r.Mensajes().size(), antes + 1) << r.Textos().join('|').toStdString();
    // The increment is sound inside the macro, which evaluates its arguments once.
    EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_PAGOS").toInt(), ++guardados);
    f->CerrarConfirmando(false, false);
  }
}

// Printing asks to save an unsaved payment first; No prints nothing.
TEST_F(Cobro, PrintingAnUnsavedPaymentAsksFirstAndNoPrintsNothing) {
  auto* f = NuevoDeVenta();
  ASSERT_TRUE(f->btnImprimir->isVisibleTo(f));
  Teclear(f->txtImporte, "1234,5");
  // The answer has to be queued before the click, as the question is asked while the click is
  // being handled.
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("¿ Desea guardar los cambios ?")});
  EXPECT_TRUE(f->Vista.isNull());
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_PAGOS").toInt(), 0);

  // The same card and the same button: after the No the payment is still unsaved, so the question
  // comes again, and Yes both saves and prints.
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_PAGOS").toInt(), 1);
  ASSERT_FALSE(f->Vista.isNull()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(f->Vista->Impresora(), "-");  // no printer has the default name: the current one stays
  const QString texto = TextoPdf(f->Vista->Informe());
  // The amounts are the payment (1.234,50), what the sale has pending after it (1300 - 1234.50 =
  // 65,50) and the sale's total (1.500,00).
  for (const char* visto : {"Recibo de Cobro", "Venta nº 7001", "Marta Ruiz Sola", "Ana Cobros", "Efectivo", "1.234,50", "65,50", "1.500,00"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(visto))) << visto << "\n" << texto.toStdString();
}

// The receipt of an invoice payment carries the invoice: its number, its party, its pending amount.
TEST_F(Cobro, TheReceiptOfAnInvoicePaymentCarriesTheInvoice) {
  int refrescos = 0;
  auto* f = TfrmVentas_Cobro::CreateCobroFactura(nullptr, kFactura, Money(2000), "Cobro de Factura nº F-2026/0007",
                                                 [&] { ++refrescos; }, nullptr);
  EXPECT_EQ(f->lblOrigen->text(), "Factura");
  // The origin box shows the key of the invoice; its number, F-2026/0007, is looked for on the
  // receipt.
  EXPECT_EQ(f->txtOrigen->text(), "50");
  Teclear(f->txtImporte, "1500");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(refrescos, 1);
  // 2000 - 1500 = 500, while the sale keeps its 1300.
  EXPECT_EQ(PendienteFactura(), "500.00");
  EXPECT_EQ(Pendiente(), "1300.00") << "an invoice payment is not the sale's";
  // The receipt printer is chosen by name; a saved payment prints without a question.
  ASSERT_TRUE(TLentoraIni().SetTexto(ClaveIni::TicketColaImpresoraWindows, "Recibos mostrador"));
  QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  ASSERT_FALSE(f->Vista.isNull());
  EXPECT_EQ(f->Vista->Impresora(), "Recibos mostrador");
  const QString texto = TextoPdf(f->Vista->Informe());
  // The party is the name written on the invoice, not that of the customer it points to.
  for (const char* visto : {"Factura nº F-2026/0007", "Ruiz Sola Asociados", "1.500,00", "2.000,00", "500,00"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(visto))) << visto << "\n" << texto.toStdString();
}

// The origin box opens the sale or the invoice by key, owned by the payment; without the card
// registered it says so.
TEST_F(Cobro, DoubleClickOnTheOriginOpensTheDocumentOrSaysItCannot) {
  // What the opener was handed, kept so that the owner and the key can be checked after the double
  // click.
  struct Abierta {
    QWidget* propietario;
    QVariant id;
  };
  std::vector<std::pair<QString, Abierta>> abiertas;
  auto* f = NuevoDeVenta();
  QTest::mouseDClick(f->txtOrigen, Qt::LeftButton);
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("No se puede abrir la Venta: la ficha de Ventas no está disponible.")});
  for (const char* clase : {"TfrmVentas", "TfrmFactura"})
    RegistrarFicha(clase, [&abiertas, clase](const TAperturaFicha& a) -> QWidget* {
      abiertas.push_back({clase, {a.propietario, a.id}});
      return nullptr;
    });
  QTest::mouseDClick(f->txtOrigen, Qt::LeftButton);
  auto* g = TfrmVentas_Cobro::CreateCobroFactura(nullptr, kFactura, Money(1), "x", nullptr, nullptr);
  QTest::mouseDClick(g->txtOrigen, Qt::LeftButton);
  // Stops here if an opening is missing, before the elements are indexed.
  ASSERT_EQ(abiertas.size(), 2u);
  EXPECT_EQ(abiertas[0].first, "TfrmVentas");
  EXPECT_EQ(abiertas[0].second.propietario, f);
  EXPECT_EQ(abiertas[0].second.id.toLongLong(), kVenta);
  EXPECT_EQ(abiertas[1].first, "TfrmFactura");
  EXPECT_EQ(abiertas[1].second.id.toLongLong(), kFactura);
}

// The card takes its opener's rights: nothing is forced.
class Opener : public QWidget, public TConDerechos {
 public:
  // A bare window that is also a TConDerechos, so a card it owns can ask it for the rights to
  // apply.
  explicit Opener(TDerechos d) : d_(d) {}
  TDerechos ObtenerDerechos() const override { return d_; }
  TDerechos d_;
};

TEST_F(Cobro, TheCardTakesItsOpenersRights) {
  Opener soloVer(TDerechos{true, false, false, false, false, false});
  // With only the first right granted a new payment is refused by an exception while the card is
  // being created, and no row is left behind.
  EXPECT_THROW(NuevoDeVenta(nullptr, &soloVer), EFicha);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_PAGOS").toInt(), 0);
  s.bd.Ejecutar("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_IMPORTE) VALUES (5001, ?, ?, 602, 10)",
                {optica, kVenta});
  // A stored payment does open under the same rights, but only to be looked at: saving and
  // printing are hidden and the amount cannot be edited.
  auto* f = TfrmFicha::CreateConIdAlGuardar<TfrmVentas_Cobro>(&soloVer, 5001, nullptr, nullptr);
  EXPECT_TRUE(f->btnGuardar->isHidden());
  EXPECT_TRUE(f->btnImprimir->isHidden());
  EXPECT_TRUE(f->txtImporte->isReadOnly());
  // Closed while its owner, a local variable of the test, is still alive.
  f->CerrarConfirmando(false, false);
}

}  // namespace
