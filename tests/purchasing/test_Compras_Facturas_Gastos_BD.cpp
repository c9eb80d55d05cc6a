// Expense invoices and creditors driven like a person on a real database: the state from the
// dates typed (today fixed), the slots' amounts and totals, the payment that needs its account
// and shows in the till's ledger, a closed day that keeps it, the lists' filters with quotes and
// "%", deleted creditors, accounts and types still shown where used, the type list, and the
// creditor card's invoices.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "purchasing/Acreedores.h"
#include "purchasing/Compras_Facturas_Gastos.h"
#include "purchasing/Ventanas_Compras.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload must sit in the namespace
// of QString itself. The Qt macros open that namespace when Qt is built with one and expand to
// nothing otherwise. With it, a failed comparison shows the text in quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) { *os << '"' << t.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kSol = 950, kNorte = 951;      // creditors; kNorte is deleted
constexpr qint64 kAlquiler = 10, kLuz = 11, kAgua = 12;  // expense types; kLuz is deleted
constexpr qint64 kCaja = 601, kCajaVieja = 602;  // accounts; the old one is hidden
// What HoyGastos returns during a test. It does not move QDate::currentDate() or the database's
// CURRENT_DATE, so tests that go through the ledger, a day's closing or the creditor card's month
// filter use the real date instead.
const QDate kHoy(2026, 6, 15);

Money M(const char* s) { return Money::FromString(QString::fromLatin1(s)); }

// Fixture that gives each test its own session, seeded with one live and one deleted creditor,
// type and account, plus a plain supplier. The helpers act through focus, keys and clicks; results
// are read from the card's dataset, the grids' display text, or straight from the database through
// s.bd.
class Gastos : public ::testing::Test {
 protected:
  void SetUp() override {
    // setPath does not reach QSettings objects that already exist, so it comes before the session
    // starts.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    // The Spanish locale makes the comma the decimal sign: tests type "5,2" and expect "30,00" in
    // the grids. The previous default is kept because QLocale::setDefault is global to the
    // process.
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    // The legal name carries a quote and a "%" so that the list filters can be tried with both.
    // The password is filled in so that the creditor list's test can check that no dataset has the
    // field.
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_ACREEDOR, "
                  "PRV_URL_PASSWORD) VALUES (?, 0, 'Alquileres Sol', 'O''Hara 100% SL', 1, 'secreto')", {kSol});
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_ACREEDOR, "
                  "PRV_OCULTO) VALUES (?, 0, 'Luz Norte', 'Luz Norte SA', 1, 1)", {kNorte});
    // PRV_ACREEDOR is not set here: this row is a supplier, which must stay out of the creditor
    // combos and list and must not open as a creditor.
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) "
                  "VALUES (952, 0, 'Monturas Sur', 'Monturas Sur SL')");
    s.bd.Ejecutar("INSERT INTO GA_FAC_TIPOS (GTP_ID, GTP_TIPO, GTP_OCULTO) VALUES (?, 'Alquiler', 0)", {kAlquiler});
    s.bd.Ejecutar("INSERT INTO GA_FAC_TIPOS (GTP_ID, GTP_TIPO, GTP_OCULTO) VALUES (?, 'Luz', 1)", {kLuz});
    s.bd.Ejecutar("INSERT INTO GA_FAC_TIPOS (GTP_ID, GTP_TIPO, GTP_OCULTO) VALUES (?, 'Agua', 0)", {kAgua});
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (?, ?, 1, 'Caja A')",
                  {kCaja, optica});
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS, CUE_OCULTO) VALUES (?, ?, 1, 'Caja Vieja', 1)",
                  {kCajaVieja, optica});
    ASSERT_TRUE(s.Iniciar());
    RegistrarVentanasCompras();
    // With no MDI area the windows are top-level ones, which is where Ventana() and TearDown look
    // for them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    // HoyGastos() hands back a reference to shared state, so the earlier function is kept for
    // TearDown; otherwise the fixed date would leak into later tests.
    hoyPrevio_ = FacturasGastos::HoyGastos();
    FacturasGastos::HoyGastos() = [] { return kHoy; };
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
      if (auto* l = qobject_cast<TfrmGestion*>(w)) l->Cerrar();
    }
    // processEvents does not normally deliver deferred deletions when called outside an event
    // loop, so they are sent by type. Windows closed with deleteLater are then destroyed while the
    // session and its database still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FacturasGastos::HoyGastos() = hoyPrevio_;
    QLocale::setDefault(previo_);
  }
  template <class T>
  static T* Ventana() {
    // Null when no visible window has that type. With several, the last in Qt's list wins, and
    // that order is not fixed, so a test should have just one of the kind visible when it calls
    // this.
    T* r = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = qobject_cast<T*>(w); v && v->isVisible()) r = v;
    return r;
  }
  static void Teclas(QLineEdit* e, const QString& texto) {
    QApplication::setActiveWindow(e->window());
    e->setFocus();
    e->selectAll();
    // Clearing is a step of its own so that an empty text really empties the field. The Tab
    // afterwards takes the focus away, so the value is committed as when a person moves on.
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, texto);
    QTest::keyClick(e, Qt::Key_Tab);
    QApplication::processEvents();
  }
  // Types over the selection, for example 16/06/2026. An invalid QDate formats as an empty string
  // and nothing would be typed, so callers test isValid() first.
  static void Fecha(TWzDataAvancat* d, const QDate& f) {
    QApplication::setActiveWindow(d->window());
    d->setFocus();
    d->selectAll();
    QTest::keyClicks(d, f.toString("dd/MM/yyyy"));
    QTest::keyClick(d, Qt::Key_Tab);
    QApplication::processEvents();
  }
  static void ElegirConRaton(QComboBox* c, const QString& texto) {
    QApplication::setActiveWindow(c->window());
    const int i = c->findText(texto);
    // A failed ASSERT leaves only this helper; the calling test goes on. The match is on the exact
    // text, so "Luz" would not find "Luz Norte".
    ASSERT_GE(i, 0) << texto.toStdString();
    c->showPopup();
    QAbstractItemView* v = c->view();
    const QModelIndex ix = v->model()->index(i, c->modelColumn());
    // The row must be scrolled into view before its rectangle is asked for, or the click on its
    // centre could fall outside the viewport.
    v->scrollTo(ix);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(ix).center());
    QApplication::processEvents();
    ASSERT_EQ(c->currentIndex(), i);
  }
  static void Guardar(TfrmFicha* f) {
    QApplication::setActiveWindow(f);
    ASSERT_ALCANZABLE(f->btnGuardar);
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    QApplication::processEvents();
  }
  TfrmCompras_Facturas_Gastos* Nueva() {
    auto* f = TfrmFicha::CreateNueva<TfrmCompras_Facturas_Gastos>(nullptr);
    QApplication::setActiveWindow(f);
    return f;
  }
  // Writes the row directly, without the card, so the state is whatever the caller passes and is
  // not worked out from the dates. The total also goes into the first slot's base and the overall
  // base, with IVA 0. The defaults give an unpaid invoice, state 1, with no account.
  qint64 Gasto(qint64 id, qint64 prv, qint64 tipo, const QDate& fecha, const char* numero, const char* total,
               QVariant cuenta = QVariant(), QVariant pago = QVariant(), int estado = 1) {
    s.bd.Ejecutar("INSERT INTO GA_FACTURAS (GAF_ID, GAF_EMP_ID, GAF_PRV_ID, GAF_GTP_ID, GAF_FECHA, GAF_NUMERO, GAF_FES_ID, "
                  "GAF_BASE_1, GAF_BASE, GAF_IVA, GAF_TOTAL, GAF_CUE_ID, GAF_FECHA_PAGO, GAF_FPA_ID) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 1)",
                  {id, optica, prv, tipo, QDateTime(fecha, QTime(0, 0)), QString::fromUtf8(numero), estado,
                   QString::fromLatin1(total), QString::fromLatin1(total), QString::fromLatin1(total), cuenta, pago});
    return id;
  }
  // Into the grid's cell, key by key: the first key opens the cell's editor.
  static void TeclearCelda(TGridDatos* g, int fila, const char* campo, const QString& texto) {
    QApplication::setActiveWindow(g->window());
    g->Vista()->setFocus();
    g->Vista()->setCurrentIndex(g->Modelo()->index(fila, g->Columna(QString::fromLatin1(campo))));
    QApplication::processEvents();
    // The focus widget is looked up again for each character, because the editor opened by the
    // first key takes the focus from the grid. Characters travel as event text and not as key
    // codes, so an accented letter arrives unchanged.
    for (QChar c : texto)
      QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget() ? QApplication::focusWidget() : g->Vista(),
                          Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : g->Vista(), Qt::Key_Return);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // Reads the display text, not the stored value, so amounts come formatted by the locale, as in
  // "G-8|30,00". Rows keep the grid's order, so comparing the whole list also checks the sorting.
  static QStringList Filas(TGridDatos* g, std::initializer_list<const char*> campos) {
    QStringList out;
    auto* m = g->Modelo();
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList celdas;
      for (const char* c : campos) celdas << m->data(m->index(r, g->Columna(QString::fromLatin1(c)))).toString();
      out << celdas.join('|');
    }
    return out;
  }

  // Members are destroyed in reverse order: the session goes before the temporary settings
  // directory, which is still there while the session shuts down.
  QTemporaryDir ajustes_;
  QLocale previo_;
  TSesionPrueba s;
  qint64 optica = 0;
  std::function<QDate()> hoyPrevio_;
};

TEST_F(Gastos, ElEstadoSigueALasFechasTecleadasYSeRehaceAlGuardar) {
  struct Caso {
    const char* nombre;
    QDate vencimiento, pago;
    int estado;
    const char* texto;
    const char* color;
  };
  const Caso casos[] = {
      {"vence mañana", kHoy.addDays(1), QDate(), 4, "No Vencida", "red"},
      {"vence mañana y pagada", kHoy.addDays(1), kHoy, 2, "Pagada", "green"},
      {"vencida ayer", kHoy.addDays(-1), QDate(), 1, "Pendiente", ""},
      {"sin vencimiento", QDate(), QDate(), 1, "Pendiente", ""},
  };
  // Answers the dialogs in place of a person and records their texts, so a test can queue a reply
  // or assert that no message came up.
  TRespondedorPrueba r;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto* f = Nueva();
    if (c.vencimiento.isValid()) Fecha(f->datVencimiento, c.vencimiento);
    Fecha(f->datFecha, kHoy);
    if (c.pago.isValid()) Fecha(f->datPago, c.pago);
    EXPECT_EQ(f->cdsDatos->FieldByName("GAF_FES_ID")->AsInteger(), c.estado);
    EXPECT_EQ(f->pnlEstado->text(), QString::fromUtf8(c.texto));
    // An empty colour in the table stands for no style sheet at all, not for some default colour.
    if (*c.color) {
      EXPECT_TRUE(f->pnlEstado->styleSheet().contains(QString::fromLatin1(c.color))) << f->pnlEstado->styleSheet().toStdString();
    } else {
      EXPECT_TRUE(f->pnlEstado->styleSheet().isEmpty()) << f->pnlEstado->styleSheet().toStdString();
    }
    f->CerrarConfirmando(false, false);
  }
  // Due today: the state stays as it was.
  auto* f = Nueva();
  Fecha(f->datVencimiento, kHoy.addDays(1));
  ASSERT_EQ(f->cdsDatos->FieldByName("GAF_FES_ID")->AsInteger(), 4);
  Fecha(f->datVencimiento, kHoy);
  // Confirms that the new date reached the dataset; otherwise a state still at 4 could just mean
  // that the typing had failed.
  ASSERT_EQ(f->cdsDatos->FieldByName("GAF_FECHA_VENCIMIENTO")->AsDate(), kHoy);
  EXPECT_EQ(f->cdsDatos->FieldByName("GAF_FES_ID")->AsInteger(), 4);
  // Saved two days later: the due date has passed.
  FacturasGastos::HoyGastos() = [] { return kHoy.addDays(2); };
  ElegirConRaton(f->cmbAcreedor, "Alquileres Sol");
  Guardar(f);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(s.bd.Valor("SELECT GAF_FES_ID FROM GA_FACTURAS WHERE GAF_ID = ?", {f->Clave()}).toInt(), 1);
}

TEST_F(Gastos, LasRanurasCalculanSuImporteUnaVezYElPagoPideSuCuenta) {
  TRespondedorPrueba r;
  auto* f = Nueva();
  Fecha(f->datFecha, kHoy);
  ElegirConRaton(f->cmbAcreedor, "Alquileres Sol");
  Teclas(f->txtBaseRanura[0], "100");
  Teclas(f->txtIvaRanura[0], "21");
  // 100 × 21 / 100 = 21.00, filled in when the rate field is left because the amount was still
  // empty.
  EXPECT_EQ(f->cdsDatos->FieldByName("GAF_IMPORTE_IVA_1")->AsMoney(), M("21.00"));
  Teclas(f->txtIvaRanura[0], "10");
  // At 10 % the amount would be 10.00, but a slot that already has one keeps it, so an amount
  // corrected by hand is not overwritten.
  EXPECT_EQ(f->cdsDatos->FieldByName("GAF_IMPORTE_IVA_1")->AsMoney(), M("21.00"));
  // The amount cleared, the rate typed again.
  Teclas(f->txtImporteIvaRanura[0], "");
  EXPECT_TRUE(f->cdsDatos->FieldByName("GAF_IMPORTE_IVA_1")->IsNull());
  // The field already holds 10, so it is emptied first; that makes the 10 typed next a real change
  // of value.
  Teclas(f->txtIvaRanura[0], "");
  Teclas(f->txtIvaRanura[0], "10");
  EXPECT_EQ(f->cdsDatos->FieldByName("GAF_IMPORTE_IVA_1")->AsMoney(), M("10.00"));
  // Back to 21 % by hand, 5.2 % surcharge, and a second slot of 50 at 10 %.
  Teclas(f->txtImporteIvaRanura[0], "21");
  Teclas(f->txtRecEqRanura[0], "5,2");
  Teclas(f->txtBaseRanura[1], "50");
  Teclas(f->txtIvaRanura[1], "10");
  EXPECT_EQ(f->cdsDatos->FieldByName("GAF_IMPORTE_REC_EQ_1")->AsMoney(), M("5.20"));
  EXPECT_EQ(f->cdsDatos->FieldByName("GAF_BASE")->AsMoney(), M("150.00"));
  // GAF_IVA includes the surcharge: 21.00 + 5.00 + 5.20 = 31.20, and 150.00 + 31.20 = 181.20. The
  // first slot counts with its typed 21.00 although its rate still says 10, so the sums come from
  // the amounts and not from the rates.
  EXPECT_EQ(f->cdsDatos->FieldByName("GAF_IVA")->AsMoney(), M("31.20"));
  EXPECT_EQ(f->cdsDatos->FieldByName("GAF_TOTAL")->AsMoney(), M("181.20"));
  EXPECT_TRUE(f->txtTotal->text().startsWith("181,2")) << f->txtTotal->text().toStdString();
  EXPECT_TRUE(f->txtTotal->isReadOnly());

  // Paid today without an account: refused, nothing written.
  const QDate hoy = QDate::currentDate();
  Fecha(f->datPago, hoy);
  Guardar(f);
  EXPECT_EQ(r.Textos(), QStringList{"Debe especificar la Cuenta donde imputar el Gasto"});
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM GA_FACTURAS").toInt(), 0);
  // The refused save leaves the card with its changes pending, so choosing the account and saving
  // again is enough.
  EXPECT_TRUE(f->HayCambios());
  ElegirConRaton(f->cmbCuenta, "Caja A");
  Guardar(f);
  // The recorded texts accumulate: a size still at 1 means that the second save added no message.
  EXPECT_EQ(r.Textos().size(), 1) << r.Textos().join('|').toStdString();
  const qint64 id = f->Clave();
  EXPECT_EQ(s.bd.Valor("SELECT GAF_FES_ID || '/' || GAF_TOTAL FROM GA_FACTURAS WHERE GAF_ID = ?", {id}).toString(), "2/181.20");
  // The payment is the till's: kind 6 of its ledger.
  EXPECT_EQ(s.bd.Valor("SELECT MTP_ID || '/' || CAST(PAGO AS VARCHAR(20)) || '/' || TIPO FROM \"CX_Movimientos\"(NULL, ?, "
                       "NULL, CURRENT_DATE, CURRENT_DATE, NULL, NULL, 0) WHERE ID = ?", {kCaja, id}).toString(),
            "6/181.20/Factura de Gastos");
}

TEST_F(Gastos, UnGastoPagadoEnUnDiaCerradoNoSeBorraNiCambiaSuPago) {
  const qint64 id = Gasto(7001, kSol, kAlquiler, QDate::currentDate(), "G-1", "40", kCaja,
                          QDateTime(QDate::currentDate(), QTime(0, 0)), 2);
  // Must follow the insert: the payment has to be on the till before its day is closed.
  s.bd.Ejecutar("EXECUTE PROCEDURE \"CX_CerrarDia\"(?, CURRENT_DATE, NULL)", {kCaja});
  TRespondedorPrueba r;
  auto* f = TfrmFicha::CreateConId<TfrmCompras_Facturas_Gastos>(nullptr, id);
  QApplication::setActiveWindow(f);
  // Queued before the click, since the confirmation comes up while the click is being handled.
  r.Respuestas({Respuesta::Si});
  ASSERT_ALCANZABLE(f->btnBorrar);
  QTest::mouseClick(f->btnBorrar, Qt::LeftButton);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM GA_FACTURAS WHERE GAF_ID = ?", {id}).toInt(), 1);
  EXPECT_TRUE(r.Contiene("Cerrado")) << r.Textos().join('|').toStdString();
  // Its payment cannot be moved either; its comments can change.
  QSqlQuery q(s.bd.Conexion());
  EXPECT_FALSE(q.exec(QStringLiteral("UPDATE GA_FACTURAS SET GAF_FECHA_PAGO = NULL WHERE GAF_ID = %1").arg(id)));
  EXPECT_TRUE(q.exec(QStringLiteral("UPDATE GA_FACTURAS SET GAF_CONCEPTO = 'Junio' WHERE GAF_ID = %1").arg(id)))
      << q.lastError().text().toStdString();
}

TEST_F(Gastos, LaListaFiltraLiteralmenteYMuestraLoBorradoDondeSeUsa) {
  Gasto(7002, kSol, kAlquiler, kHoy, "O'Brien 50%", "10");
  Gasto(7003, kSol, kAlquiler, kHoy, "O'Brien 5", "20");
  Gasto(7004, kNorte, kLuz, kHoy, "L-7", "30", kCajaVieja, QDateTime(kHoy, QTime(0, 0)), 2);
  TRespondedorPrueba r;
  auto* l = TfrmGestion::MostrarGestion<TfrmCompras_Facturas_Gastos_Gestion>(nullptr);
  QApplication::setActiveWindow(l);
  auto numeros = [l] { return Filas(l->gridResultats, {"GAF_NUMERO"}); };
  EXPECT_EQ(numeros().size(), 3);
  // A deleted creditor and type still name the invoice that uses them.
  EXPECT_TRUE(Filas(l->gridResultats, {"GAF_NUMERO", "PRV_RAZON_SOCIAL", "GTP_TIPO"}).contains("L-7|Luz Norte SA|Luz"));
  Teclas(l->txtNumero, "O'Brien 50%");
  EXPECT_EQ(numeros(), QStringList{"O'Brien 50%"});
  // Read as a wildcard, the "%" would match both O'Brien invoices. Taken literally it matches
  // neither, as one has "50%" and the other ends in "5".
  Teclas(l->txtNumero, "O'Brien 5%");
  EXPECT_TRUE(numeros().isEmpty());
  Teclas(l->txtNumero, "");
  // The list's combo shows legal names, while the card's combo shows trade names: the same
  // creditor is "Alquileres Sol" there.
  ElegirConRaton(l->cmbAcreedor, "O'Hara 100% SL");
  EXPECT_EQ(numeros(), (QStringList{"O'Brien 50%", "O'Brien 5"}));
  // The filters add up, so the creditor is reset first; L-7 belongs to another creditor and would
  // otherwise stay hidden.
  ElegirConRaton(l->cmbAcreedor, "(Todos los Acreedores)");
  ElegirConRaton(l->cmbEstado, "Pagada");
  EXPECT_EQ(numeros(), QStringList{"L-7"});

  // The card of that invoice shows its deleted creditor, account and type.
  auto* f = TfrmFicha::CreateConId<TfrmCompras_Facturas_Gastos>(nullptr, 7004);
  EXPECT_EQ(f->cmbAcreedor->currentText(), "Luz Norte");
  EXPECT_EQ(f->cmbCuenta->currentText(), "Caja Vieja");
  EXPECT_EQ(f->cmbTipo->currentText(), "Luz");
  // A new one offers neither.
  auto* g = Nueva();
  EXPECT_EQ(g->cmbAcreedor->findText("Luz Norte"), -1);
  EXPECT_EQ(g->cmbCuenta->findText("Caja Vieja"), -1);
  EXPECT_EQ(g->cmbTipo->findText("Luz"), -1);
  EXPECT_EQ(g->cmbAcreedor->findText("Monturas Sur"), -1);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

TEST_F(Gastos, BorrarUnTipoLoQuitaDeLaListaQueSigueAbierta) {
  TRespondedorPrueba r;
  auto* f = Nueva();
  // Without this check, the -1 expected at the end would also pass if the type had never been
  // offered.
  ASSERT_GE(f->cmbTipo->findText("Agua"), 0);
  ASSERT_ALCANZABLE(f->btnTiposGastos);
  QTest::mouseClick(f->btnTiposGastos, Qt::LeftButton);
  auto* t = Ventana<TfrmCompras_Facturas_Gastos_Tipos>();
  ASSERT_NE(t, nullptr) << r.Textos().join('|').toStdString();
  QApplication::setActiveWindow(t);
  EXPECT_EQ(Filas(t->grdTipos, {"GTP_TIPO"}), (QStringList{"Agua", "Alquiler"}));
  // Row 0 is "Agua", as the list just checked is in alphabetical order and leaves out the hidden
  // "Luz".
  t->grdTipos->SeleccionarFila(0);
  r.Respuestas({Respuesta::Si});
  ASSERT_ALCANZABLE(t->btnSeries_Eliminar);
  QTest::mouseClick(t->btnSeries_Eliminar, Qt::LeftButton);
  // Had the deletion closed the type list with a deferred delete, the window would disappear here
  // and the check on the same pointer below would fail.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Deleting only marks the row as hidden; it stays in the table, so invoices that use the type
  // can still show its name.
  EXPECT_EQ(s.bd.Valor("SELECT GTP_OCULTO FROM GA_FAC_TIPOS WHERE GTP_ID = ?", {kAgua}).toInt(), 1);
  ASSERT_EQ(Ventana<TfrmCompras_Facturas_Gastos_Tipos>(), t);
  EXPECT_EQ(Filas(t->grdTipos, {"GTP_TIPO"}), QStringList{"Alquiler"});
  // The invoice card no longer offers it.
  EXPECT_EQ(f->cmbTipo->findText("Agua"), -1);
}

TEST_F(Gastos, ElDuplicadoNoCopiaElPago) {
  const qint64 id = Gasto(7005, kSol, kAlquiler, kHoy, "G-5", "40", kCaja, QDateTime(QDate::currentDate(), QTime(0, 0)), 2);
  s.bd.Ejecutar("UPDATE GA_FACTURAS SET GAF_FECHA_VENCIMIENTO = DATEADD(10 DAY TO CURRENT_DATE) WHERE GAF_ID = ?", {id});
  TRespondedorPrueba r;
  auto* f = TfrmFicha::CreateConId<TfrmCompras_Facturas_Gastos>(nullptr, id);
  QApplication::setActiveWindow(f);
  r.Respuestas({Respuesta::Si});
  ASSERT_ALCANZABLE(f->ToolButton3);
  QTest::mouseClick(f->ToolButton3, Qt::LeftButton);
  // The table held a single invoice, so any other key is the copy's. With no copy, MAX gives null,
  // which converts to 0 and stops the test at the next line.
  const qint64 copia = s.bd.Valor("SELECT MAX(GAF_ID) FROM GA_FACTURAS WHERE GAF_ID <> ?", {id}).toLongLong();
  ASSERT_GT(copia, 0) << r.Textos().join('|').toStdString();
  // Unpaid and due in ten days: not yet due.
  EXPECT_EQ(s.bd.Valor("SELECT COALESCE(CAST(GAF_FECHA_PAGO AS VARCHAR(30)), '-') || '/' || COALESCE(GAF_CUE_ID, 0) || "
                       "'/' || GAF_FES_ID || '/' || GAF_TOTAL || '/' || GAF_NUMERO FROM GA_FACTURAS WHERE GAF_ID = ?",
                       {copia}).toString(),
            "-/0/4/40.00/G-5");
  bool abierta = false;
  // Ventana() would not do here: the original's card has the same type and may still be visible,
  // so the copy is recognised by its key.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TfrmCompras_Facturas_Gastos*>(w); c && c->isVisible() && c->Clave() == copia) abierta = true;
  EXPECT_TRUE(abierta);
}

TEST_F(Gastos, LaFichaDelAcreedorMuestraSusFacturasPorMesAnoYEstado) {
  const QDate hoy = QDate::currentDate();
  Gasto(7006, kSol, kAlquiler, hoy, "G-6", "10");
  Gasto(7007, kSol, kAlquiler, hoy, "G-7", "20", kCaja, QDateTime(hoy, QTime(0, 0)), 2);
  Gasto(7008, kSol, kAlquiler, hoy.addYears(-1), "G-8", "30");
  Gasto(7009, kNorte, kLuz, hoy, "L-9", "40");
  TRespondedorPrueba r;
  auto* f = TfrmFicha::CreateConId<TfrmAcreedores>(nullptr, kSol);
  QApplication::setActiveWindow(f);
  f->pcDatos->setCurrentWidget(f->tsFacturas);
  QApplication::processEvents();
  EXPECT_EQ(f->cmbAno->itemText(1), "1900");
  // The tab starts filtered to the current month and year: G-8, dated a year ago, is left out. L-9
  // belongs to another creditor.
  EXPECT_EQ(Filas(f->gridFacturas, {"GAF_NUMERO"}), (QStringList{"G-6", "G-7"}));
  ElegirConRaton(f->cmbMes, "(Todos)");
  ElegirConRaton(f->cmbAno, "(Todos)");
  // Oldest first, so last year's G-8 leads once both filters are lifted.
  EXPECT_EQ(Filas(f->gridFacturas, {"GAF_NUMERO", "GAF_TOTAL"}), (QStringList{"G-8|30,00", "G-6|10,00", "G-7|20,00"}));
  ElegirConRaton(f->cmbEstados, "Pendiente");
  EXPECT_EQ(Filas(f->gridFacturas, {"GAF_NUMERO"}), (QStringList{"G-8", "G-6"}));
  ASSERT_ALCANZABLE(f->btnFacturas_Editar);
  QTest::mouseClick(f->btnFacturas_Editar, Qt::LeftButton);
  auto* c = Ventana<TfrmCompras_Facturas_Gastos>();
  ASSERT_NE(c, nullptr) << r.Textos().join('|').toStdString();
  // No row was picked, so the edit button acts on the first one left by the filter, G-8, whose key
  // is 7008.
  EXPECT_EQ(c->Clave(), 7008);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

TEST_F(Gastos, LaListaDeAcreedoresFiltraLiteralmenteYNoLeeLaContrasena) {
  TRespondedorPrueba r;
  auto* l = TfrmGestion::MostrarGestion<TfrmAcreedores_Gestion>(nullptr);
  QApplication::setActiveWindow(l);
  // Deleted creditors and suppliers are no rows of it.
  EXPECT_EQ(Filas(l->gridResultats, {"PRV_NOMBRE_COMERCIAL"}), QStringList{"Alquileres Sol"});
  // A piece from the middle of "O'Hara 100% SL": the filter looks for the text anywhere in the
  // name, with the "%" as a plain character.
  Teclas(l->txtRazonSocial, "a 100%");
  EXPECT_EQ(Filas(l->gridResultats, {"PRV_NOMBRE_COMERCIAL"}), QStringList{"Alquileres Sol"});
  // In a LIKE pattern "_" stands for any one character and would match the quote in "O'Hara";
  // finding nothing shows that it is taken literally.
  Teclas(l->txtRazonSocial, "O_Hara");
  EXPECT_TRUE(Filas(l->gridResultats, {"PRV_NOMBRE_COMERCIAL"}).isEmpty());
  for (const char* n : {"cdsAcreedor", "cdsAcreedores"}) {
    TClientDataSet* d = dmData->Lookup(QString::fromLatin1(n));
    ASSERT_NE(d, nullptr);
    // The field must be absent from the dataset, not merely empty: SetUp stored a password for
    // this creditor.
    EXPECT_EQ(d->FindField("PRV_URL_PASSWORD"), nullptr) << n;
  }
  auto* f = TfrmFicha::CreateConId<TfrmAcreedores>(nullptr, kSol);
  EXPECT_EQ(f->cdsDatos->FindField("PRV_URL_PASSWORD"), nullptr);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

TEST_F(Gastos, UnTipoNuevoTecleadoEnLaListaSeGuardaYLaFacturaLoOfrece) {
  TRespondedorPrueba r;
  auto* f = Nueva();
  QTest::mouseClick(f->btnTiposGastos, Qt::LeftButton);
  auto* t = Ventana<TfrmCompras_Facturas_Gastos_Tipos>();
  ASSERT_NE(t, nullptr) << r.Textos().join('|').toStdString();
  QApplication::setActiveWindow(t);
  ASSERT_ALCANZABLE(t->btnSeries_Nueva);
  QTest::mouseClick(t->btnSeries_Nueva, Qt::LeftButton);
  // The new row is appended, so it is the last one of the model.
  TeclearCelda(t->grdTipos, t->grdTipos->Modelo()->rowCount() - 1, "GTP_TIPO", QStringLiteral("Teléfono"));
  Guardar(t);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  // "1/0" means exactly one row with that name, and not hidden, although the hidden flag was never
  // typed.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) || '/' || MIN(GTP_OCULTO) FROM GA_FAC_TIPOS WHERE GTP_TIPO = 'Teléfono'").toString(),
            "1/0");
  // The invoice card was open all along, so its combo must have been refreshed by the save without
  // being reopened.
  EXPECT_GE(f->cmbTipo->findText(QStringLiteral("Teléfono")), 0);
}

TEST_F(Gastos, ElNombreComercialLlenaLaRazonSocialVaciaYElAcreedorSeGuardaComoTal) {
  TRespondedorPrueba r;
  auto* f = TfrmFicha::CreateNueva<TfrmAcreedores>(nullptr);
  QApplication::setActiveWindow(f);
  Teclas(f->txtNombreComercial, "Limpiezas Mar");
  EXPECT_EQ(f->txtRazonSocial->text(), "Limpiezas Mar");
  Guardar(f);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  // Only the trade name was typed; the creditor mark and the cleared hidden flag come from the
  // card, and without the mark the row would count as a supplier.
  EXPECT_EQ(s.bd.Valor("SELECT PRV_RAZON_SOCIAL || '/' || PRV_ACREEDOR || '/' || PRV_OCULTO FROM PR_PROVEEDORES "
                       "WHERE ID = ?", {f->Clave()}).toString(),
            "Limpiezas Mar/1/0");
  // A legal name typed first is kept.
  auto* g = TfrmFicha::CreateNueva<TfrmAcreedores>(nullptr);
  QApplication::setActiveWindow(g);
  Teclas(g->txtRazonSocial, "Seguros Ria SA");
  Teclas(g->txtNombreComercial, "Seguros Ria");
  EXPECT_EQ(g->txtRazonSocial->text(), "Seguros Ria SA");
  // A supplier's key opens no creditor.
  auto* h = TfrmFicha::CreateConId<TfrmAcreedores>(nullptr, 952);
  // The card is still created, but with no record loaded.
  EXPECT_TRUE(h->cdsDatos->IsEmpty());
}

}  // namespace
