// Other entries, exits and transfers of tills and bank accounts driven as the staff do: the
// cards from each of their openers (caption, mode, accounts offered), amounts typed and saved
// into the day ledgers, the refusals that keep what was typed, a closed day, the cash drawer on
// a pseudo-terminal, and the two lists switched between their modes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/data/Rutines.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "results/CajaEntidades_DiarioMayor.h"
#include "results/CajaEntidades_Transferencias.h"
#include "results/CajaEntidades_Transferencias_Gestion.h"
#include "results/CajasEntidades_ES.h"
#include "results/CajasEntidades_ES_Gestion.h"
#include "results/Caja_Cuadre.h"
#include "results/Caja_Diario.h"
#include "results/Caja_DiarioMayor.h"
#include "results/core/Caja_Diario_Cierre.h"
#include "results/Cuentas.h"
#include "results/Ventanas_Resultados.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"
#include "tests/support/Terminal.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in the namespace where
// QString is declared, which these macros open when Qt is built with one. With it a failed
// EXPECT_EQ prints the text in quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Fixed keys let a test name an account without looking it up: 601 to 603 are tills and 801 to 803
// banks. Some SQL below writes 601 and 2001 out as literals, so changing a value here means
// changing those statements too.
constexpr qint64 kCaja = 601, kCajaVieja = 602, kCajaOtra = 603, kBanco = 801, kBancoViejo = 802, kBancoSur = 803;
constexpr qint64 kEmpleado = 2001, kOtra = 902;

class Movimientos : public ::testing::Test {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body but still run TearDown. The order
  // matters: rows first, then the session, then the globals and the registered windows that the
  // tests open.
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The default locale is global to the process, so the previous one is kept for TearDown. The
    // tests type and expect Spanish amounts such as "1.234,56", with a point for thousands and a
    // comma for decimals.
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));  // as the program starts
    // The company already in the database acts as the shop of these tests. The second one, 902,
    // exists so that they can tell which accounts and rows stay within a shop and which cross
    // over.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Otra')", {kOtra});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (2001, ?, 'Ana', 'Cuadra', 0)",
                  {optica});
    // The accounts of these cases, instead of the till a new database comes with.
    s.bd.Ejecutar("UPDATE CX_CUENTAS SET CUE_OCULTO = 1");
    // These come after the UPDATE above, which has no WHERE and would hide them as well. The third
    // argument is 1 for a till and 0 for a bank, and the last is CUE_OCULTO, so Caja Vieja and
    // Banco Viejo are the hidden pair.
    Cuenta(kCaja, optica, 1, "Caja A", 0);
    Cuenta(kCajaVieja, optica, 1, "Caja Vieja", 1);
    Cuenta(kCajaOtra, kOtra, 1, "Caja Otra", 0);
    Cuenta(kBanco, optica, 0, "Banco Norte", 0);
    Cuenta(kBancoViejo, optica, 0, "Banco Viejo", 1);
    Cuenta(kBancoSur, kOtra, 0, "Banco Sur", 0);
    // An entry of the cancelled till, an exit of the bank, an entry of the other shop's till,
    // and the entry that fills Caja A on 5 March.
    Fila(1, optica, kCajaVieja, "2026-02-10", "Fondo antiguo", "20", true);
    // The row numbers are part of the tests: 1, 2 and 3 are opened by key through the ConId
    // openers, and the regularising test leaves 4 out of its query. Renumber them only together
    // with those uses.
    Fila(2, optica, kBanco, "2026-02-11", "Comisión", "3", false);
    Fila(3, kOtra, kCajaOtra, "2026-02-12", "Fondo de la otra", "7", true);
    Fila(4, optica, kCaja, "2026-03-05", "Fondo", "100", true);
    ASSERT_TRUE(s.Iniciar());
    // New cards take their employee from these globals: one test expects "Ana Cuadra" in the card
    // and 2001 in ESA_EPL_ID.
    IdEmpleado = kEmpleado;
    NombreEmpleado = QStringLiteral("Ana Cuadra");
    // With no MDI area to hold them, the windows have to be top-level widgets, which is the only
    // place where Abierta, Abiertas and TearDown look.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    // The registry of openers is global too. It is emptied before registering so that a test sees
    // just what RegistrarVentanasResultados adds, and emptied again in TearDown.
    VaciarAperturas();
    RegistrarVentanasResultados();
    // Takes the place of the main window's drawer hook. A failure that gives a reason becomes a
    // message, which the tests would see among the recorded ones; a failure without a reason, or
    // no data module, stays silent.
    Servicios().Marco.AbrirCajon = [] {
      QString motivo;
      if (dmData && !dmData->AbrirCajon(&motivo) && !motivo.isEmpty()) MostrarError(motivo);
    };
  }
  // Lists go first, then whatever cards are still top-level, and the locale is put back last, so
  // no window closes under a different locale from the one it was opened with.
  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Objects released with deleteLater wait for an event loop, and none runs between tests.
    // Sending the DeferredDelete events by hand destroys them now, before the next test searches
    // the top-level widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    QLocale::setDefault(previo_);
  }
  void Cuenta(qint64 id, qint64 emp, int caja, const char* alias, int oculto) {
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS, CUE_OCULTO) VALUES (?, ?, ?, ?, ?)",
                  {id, emp, caja, QString::fromUtf8(alias), oculto});
  }
  // The single flag fills both columns with opposite values, so a row made here meets the rule
  // that the last test checks, exactly one of entry and exit. The time column is left unset.
  void Fila(qint64 id, qint64 emp, qint64 cuenta, const char* fecha, const char* concepto, const char* importe, bool entrada) {
    s.bd.Ejecutar("INSERT INTO CX_ENTRADAS_SALIDAS (ESA_ID, ESA_EMP_ID, ESA_CUE_ID, ESA_EPL_ID, ESA_FECHA, ESA_CONCEPTO, "
                  "ESA_IMPORTE, ESA_ENTRADA, ESA_SALIDA) VALUES (?, ?, ?, 2001, ?, ?, ?, ?, ?)",
                  {id, emp, cuenta, fecha, QString::fromUtf8(concepto), importe, entrada ? 1 : 0, entrada ? 0 : 1});
  }
  // The company is the main shop whatever the accounts, even when the destination belongs to the
  // other one. The date is bound last, in the order of the column list and not of the first
  // arguments.
  void Transferencia(qint64 id, qint64 origen, qint64 destino, const char* fecha, const char* concepto, const char* importe) {
    s.bd.Ejecutar("INSERT INTO CX_TRANSFERENCIAS (TRA_ID, TRA_EMP_ID, TRA_EPL_ID, TRA_CUE_ID_ORIGEN, TRA_CUE_ID_DESTINO, "
                  "TRA_CONCEPTO, TRA_IMPORTE, TRA_FECHA) VALUES (?, ?, 2001, ?, ?, ?, ?, ?)",
                  {id, optica, origen, destino, QString::fromUtf8(concepto), importe, fecha});
  }
  int Cuantas(const char* sql) { return s.bd.Valor(sql).toInt(); }

  // Looks for a visible window of type T and gives null if there is none. With several the last
  // one found wins, and Qt promises no order for topLevelWidgets, so a test closes one card before
  // looking for the next of the same type. Windows closed but not yet destroyed are skipped
  // because they are not visible.
  template <class T>
  static T* Abierta() {
    T* encontrada = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = dynamic_cast<T*>(w); v && v->isVisible()) encontrada = v;
    return encontrada;
  }
  // Counts with the same test as Abierta. It serves to prove that a second action switched the
  // open list and did not add another window.
  template <class T>
  static int Abiertas() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = dynamic_cast<T*>(w); v && v->isVisible()) ++n;
    return n;
  }
  // Moves through the box with the arrow keys, so the change arrives as a user's would. From no
  // selection (-1) to item 2 it takes three Downs: 0, 1, 2. The ASSERTs leave only this helper,
  // not the calling test, and each key has to move the index for the loops to end.
  static void Elegir(QComboBox* c, const QString& texto) {
    ASSERT_ALCANZABLE(c);
    QApplication::setActiveWindow(c->window());
    c->setFocus();
    const int destino = c->findText(texto);
    ASSERT_GE(destino, 0) << texto.toStdString();
    if (c->currentIndex() < 0) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() < destino) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > destino) QTest::keyClick(c, Qt::Key_Up);
    QApplication::processEvents();
    ASSERT_EQ(c->currentText(), texto);
  }
  // Key events need an active window and focus, hence the first steps. Ctrl+A selects the old
  // text, so that typing replaces it: "8,40" over "0,00" leaves "8,40". The caret stays in the
  // box; a test that needs to leave it sends Tab itself.
  static void Teclear(QWidget* w, const QString& texto) {
    ASSERT_ALCANZABLE(w);
    QApplication::setActiveWindow(w->window());
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, texto);
    QApplication::processEvents();
  }
  // A date typed and confirmed with Enter; an empty text empties the box.
  static void TeclearFecha(TWzDataAvancat* d, const QString& texto) {
    ASSERT_ALCANZABLE(d);
    QApplication::setActiveWindow(d->window());
    d->setFocus();
    // The editable text belongs to a QLineEdit inside the date box. Selecting all of it makes the
    // first key, a digit or Delete, replace the whole date and not just one part of it.
    if (auto* e = d->findChild<QLineEdit*>()) e->selectAll();
    if (texto.isEmpty()) {
      QTest::keyClick(d, Qt::Key_Delete);
    } else {
      QTest::keyClicks(d, texto);
      QTest::keyClick(d, Qt::Key_Return);
    }
    QApplication::processEvents();
  }
  static void Clic(QAbstractButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Keeps the order of the box, so comparing with a list checks the sorting as well as the
  // accounts offered.
  static QStringList Items(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
  }
  // Selects a row as a user would, by clicking its first column. The first row whose field
  // compares equal is taken, so a repeated value picks the topmost one. A missing value is
  // reported as a failure, but the test goes on.
  static void ClicFila(TGridDatos* g, const char* campo, const QVariant& valor) {
    TClientDataSet* ds = g->DataSet();
    const int c = ds->FieldByName(campo)->Index();
    for (int r = 0; r < ds->RecordCount(); ++r)
      if (DataSetValues::Compare(ds->ValueAt(r, c), valor) == 0) {
        const QModelIndex i = g->Modelo()->IndiceDeFila(r, 0);
        // The row has to be scrolled into view first: visualRect gives a usable rectangle only for
        // an item on screen, and the click goes to its centre in viewport coordinates.
        g->Vista()->scrollTo(i);
        QTest::mouseClick(g->Vista()->viewport(), Qt::LeftButton, {}, g->Vista()->visualRect(i).center());
        return;
      }
    ADD_FAILURE() << "no row " << campo << " = " << valor.toString().toStdString();
  }
  // A column of the rows a grid shows, as text.
  static QStringList Columna(TGridDatos* g, const char* campo) {
    QStringList out;
    TClientDataSet* ds = g->DataSet();
    // Asks the model for its display text and not the dataset for the raw value, so the checks
    // cover what the user reads, in the order of the rows.
    for (int r = 0; r < ds->RecordCount(); ++r)
      out << g->Modelo()->data(g->Modelo()->IndiceDeFila(r, g->Columna(campo))).toString();
    return out;
  }
  // The till ledger of a month for a till, opened from its main action.
  TfrmCaja_DiarioMayor* Mayor(QDate mes, const QString& caja = QStringLiteral("Caja A")) {
    // A function that returns a value cannot use ASSERT, so failures here are EXPECTs and a null
    // return. Callers check the pointer before going on.
    EXPECT_TRUE(AbrirVentana("actResCajas_Diario"));
    auto* m = Abierta<TfrmCaja_DiarioMayor>();
    if (!m) return nullptr;
    static const char* const meses[] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio", "Agosto",
                                        "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    // The array counts from 0 and QDate months from 1, so March, month 3, is meses[2], "Marzo".
    Elegir(m->cmbMes, QString::fromLatin1(meses[mes.month() - 1]));
    // The year box shows its years with a thousands point. For 2026, 2026 / 1000 is 2 and 2026 %
    // 1000 is 26, padded to three digits as "026", which gives "2.026".
    Elegir(m->cmbAno, QStringLiteral("%1.%2").arg(mes.year() / 1000).arg(mes.year() % 1000, 3, 10, QLatin1Char('0')));
    Elegir(m->cmbCuentas, caja);
    return m;
  }
  // The day's row of a ledger: collections and payments as shown.
  static QString Dia(TfrmDiarioMayorBase* m, QDate dia) {
    // The day is matched on the raw date, but the two amounts are read as the grid shows them,
    // giving for example "12,50 / 0,00". A day without a row gives "(sin fila)", so the comparison
    // fails with a readable text.
    TClientDataSet* d = m->spDiarioMayor;
    for (int r = 0; r < d->RecordCount(); ++r)
      if (d->ValueAt(r, d->FieldByName("FECHA")->Index()).toDate() == dia) {
        auto texto = [&](const char* c) {
          return m->gridDatos->Modelo()->data(m->gridDatos->Modelo()->IndiceDeFila(r, m->gridDatos->Columna(c))).toString();
        };
        return texto("COBROS") + " / " + texto("PAGOS");
      }
    return QStringLiteral("(sin fila)");
  }
  void Ini(const char* seccion, const char* clave, const QString& valor) {
    ASSERT_TRUE(TIniFile(TLentoraIni().Ruta()).WriteString(seccion, clave, valor));
  }
  // The drawer of this workstation on a pseudo-terminal: four bytes for each opening.
  void CajonEn(const TTerminalPrueba& t) {
    // The drawer names its port as COM2, and the entry for COM2 under Dispositivos holds the path
    // of the pseudo-terminal, so what is sent to the drawer can be read back by the test.
    ASSERT_FALSE(t.Ruta().isEmpty());
    Ini("Dispositivos", "COM2", t.Ruta());
    Ini("Calaix", "Port", "COM2");
    Ini("Calaix", "Puertos COM por Hardware", "1");
    // These decimal values are the bytes Aperturas expects in hexadecimal: 27 is 1b, 112 is 70, 0
    // is 00 and 25 is 19. The slots holding -1 add nothing to the output, so each opening is
    // exactly four bytes.
    const char* bytes[10] = {"27", "112", "0", "25", "-1", "-1", "-1", "-1", "-1", "-1"};
    for (int i = 0; i < 10; ++i) Ini("Calaix", QStringLiteral("Caracter_%1").arg(i).toLatin1().constData(), bytes[i]);
  }
  // Counts the openings since the last call, because reading takes the bytes out of the terminal:
  // eight bytes are two openings, none is zero. The length 4 is given explicitly since the
  // sequence contains a zero byte, where a plain C string would end.
  static int Aperturas(TTerminalPrueba& t) {
    const QByteArray b = t.Leer(200);
    EXPECT_EQ(b.size() % 4, 0) << b.toHex().toStdString();
    EXPECT_EQ(b, QByteArray("\x1b\x70\x00\x19", 4).repeated(b.size() / 4));
    return int(b.size() / 4);
  }

  TSesionPrueba s;
  qint64 optica = 0;
  QLocale previo_;
};

// --- the cards ------------------------------------------------------------------------------------

TEST_F(Movimientos, EachOpenerGivesItsCaptionModeKindAndAccounts) {
  using ES = TfrmCajasEntidades_ES;
  using M = TModoCuentas;
  // One row for each opener: how to call it and what the card must then show. An empty cuenta
  // means that no account is chosen.
  struct Caso {
    const char* opener;
    std::function<ES*()> abrir;
    const char* titulo;
    M modo;
    bool entrada;
    QStringList ofrecidas;
    const char* cuenta;
  };
  // The card in no mode offers everything, including the hidden accounts and the till the database
  // came with. Tills come before banks, each group in alphabetical order.
  const QStringList todas = {"Caja A", "Caja Otra", "Caja Principal", "Caja Vieja", "Banco Norte", "Banco Sur", "Banco Viejo"};
  // Till mode offers the visible tills of one shop and adds a hidden one only when the opened row
  // uses it, as with entry 1. Bank mode offers the visible banks of both shops. For a
  // regularisation the sign decides the direction: -12.50 is an entry and 12.50 an exit.
  const Caso casos[] = {
      {"CreateEntradaCaja without preset", [] { return ES::CreateEntradaCaja(nullptr, QVariant(), {}, nullptr); },
       "Caja - Entradas", M::Caja, true, {"Caja A"}, ""},
      {"CreateSalidaCaja with Caja A", [] { return ES::CreateSalidaCaja(nullptr, kCaja, {}, nullptr); }, "Caja - Salidas",
       M::Caja, false, {"Caja A"}, "Caja A"},
      {"CreateEntradaEntidad", [] { return ES::CreateEntradaEntidad(nullptr, QVariant(), {}, nullptr); },
       "Entidades - Entradas", M::Entidad, true, {"Banco Norte", "Banco Sur"}, ""},
      {"CreateSalidaEntidad with the bank", [] { return ES::CreateSalidaEntidad(nullptr, kBanco, {}, nullptr); },
       "Entidades - Salidas", M::Entidad, false, {"Banco Norte", "Banco Sur"}, "Banco Norte"},
      {"CreateCajaConId of an entry of a cancelled till",
       [] { return ES::CreateCajaConId(nullptr, QVariant(), {}, nullptr, 1); }, "Caja - Entradas", M::Caja, true,
       {"Caja A", "Caja Vieja"}, "Caja Vieja"},
      {"CreateCajaConId of the other shop's entry: its own shop's tills",
       [] { return ES::CreateCajaConId(nullptr, QVariant(), {}, nullptr, 3); }, "Caja - Entradas", M::Caja, true,
       {"Caja Otra"}, "Caja Otra"},
      {"CreateEntidadConId of a bank exit", [] { return ES::CreateEntidadConId(nullptr, QVariant(), {}, nullptr, 2); },
       "Entidades - Salidas", M::Entidad, false, {"Banco Norte", "Banco Sur"}, "Banco Norte"},
      {"CreateRegularizacion of -12.50",
       [] { return ES::CreateRegularizacion(nullptr, kCaja, QDate(2026, 3, 5), Money::FromString("-12.50"), {}); },
       "Caja/Entidad - Entradas", M::Regularizacion, true, {"Caja A", "Banco Norte", "Banco Sur"}, "Caja A"},
      {"CreateRegularizacion of 12.50",
       [] { return ES::CreateRegularizacion(nullptr, kCaja, QDate(2026, 3, 5), Money::FromString("12.50"), {}); },
       "Caja/Entidad - Salidas", M::Regularizacion, false, {"Caja A", "Banco Norte", "Banco Sur"}, "Caja A"},
      {"the day views' card by key",
       [] { return qobject_cast<ES*>(AbrirFicha("TfrmCajasEntidades_ES", {nullptr, 1, {}, {}, nullptr})); },
       "Caja - Entidades Entradas / Salidas", M::Ninguno, false, todas, "Caja Vieja"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.opener);
    ES* f = c.abrir();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->TituloFicha, QString::fromUtf8(c.titulo));
    EXPECT_TRUE(f->windowTitle().startsWith(QString::fromUtf8(c.titulo)));
    EXPECT_EQ(f->Modo(), c.modo);
    EXPECT_EQ(f->Entrada(), c.entrada);
    EXPECT_EQ(Items(f->cmbBancoCuenta), c.ofrecidas);
    EXPECT_EQ(f->cmbBancoCuenta->currentText(), QString::fromUtf8(c.cuenta));
    // The card is closed and destroyed before the next case, so that every opener starts without
    // one left from the previous.
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Saves an exit with only a concept and an amount typed, then reads the row back. Everything else
// in it comes from the opener's preset, the session globals and the clock.
TEST_F(Movimientos, ANewRowOfEachKindCarriesItsFlagsDayTimeAndEmployee) {
  // It records the messages shown while it lives, so it is declared before the card. An empty list
  // after the save proves that no message came up.
  TRespondedorPrueba r;
  auto* f = TfrmCajasEntidades_ES::CreateSalidaCaja(nullptr, kCaja, {}, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->txtEmpleado->text(), "Ana Cuadra");
  EXPECT_EQ(f->dtpFecha->date(), QDate::currentDate());
  EXPECT_FALSE(f->txtHora->text().isEmpty());
  Teclear(f->txtConcepto, "Mensajero");
  Teclear(f->txtImporte, "8,40");
  Clic(f->btnGuardar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  QSqlQuery q = s.bd.Ejecutar(
      "SELECT ESA_ID, ESA_EMP_ID, ESA_CUE_ID, ESA_EPL_ID, ESA_FECHA, ESA_HORA, ESA_IMPORTE, ESA_ENTRADA, ESA_SALIDA "
      "FROM CX_ENTRADAS_SALIDAS WHERE ESA_CONCEPTO = 'Mensajero'");
  ASSERT_TRUE(q.next());
  // The remainder of a key gives the workstation's location, so two locations cannot draw the same
  // key. With a modulus of 100, for instance, key 1203 would come from location 3.
  EXPECT_EQ(q.value(0).toLongLong() % MaxUbicaciones, IdUbicacion);
  EXPECT_EQ(q.value(1).toLongLong(), optica);
  EXPECT_EQ(q.value(2).toLongLong(), kCaja);
  EXPECT_EQ(q.value(3).toLongLong(), kEmpleado);
  // The day alone: the time is in its own column.
  EXPECT_EQ(q.value(4).toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
  EXPECT_FALSE(q.value(5).isNull());
  // The amount is compared as a number, so "8.4" and "8.40" from the driver are equally good: both
  // texts convert to the same double as the literal.
  EXPECT_EQ(q.value(6).toString().toDouble(), 8.40);
  EXPECT_EQ(q.value(7).toInt(), 0);
  EXPECT_EQ(q.value(8).toInt(), 1);
}

// Follows one amount along the whole path: the list's new button, the card, the table, the list
// again, the month ledger and the day view. The second amount checks that "1.234,56" is stored as
// 1234.56 and not cut at the point.
TEST_F(Movimientos, AnEntryTypedAndSavedIsInTheTillLedgerOfItsDay) {
  struct Caso {
    const char* tecleado;
    const char* guardado;
    const char* enElMayor;
  };
  const Caso casos[] = {{"12,50", "12.5", "12,50"}, {"1.234,56", "1234.56", "1.234,56"}};
  const QDate hoy = QDate::currentDate();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tecleado);
    TRespondedorPrueba r;
    ASSERT_TRUE(AbrirVentana("actResCajas_OtrasEntradas"));
    auto* l = Abierta<TfrmCajaEntidades_ES_Gestion>();
    ASSERT_NE(l, nullptr);
    Clic(l->btnAlta);
    auto* f = Abierta<TfrmCajasEntidades_ES>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->TituloFicha, "Caja - Entradas");
    Elegir(f->cmbBancoCuenta, "Caja A");
    // The concept repeats the amount's text, which gives each case its own concept to find the row
    // by in the table, the list and the day view.
    Teclear(f->txtConcepto, c.tecleado);
    Teclear(f->txtImporte, c.tecleado);
    Clic(f->btnGuardar);
    EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
    EXPECT_EQ(s.bd.Valor("SELECT ESA_IMPORTE FROM CX_ENTRADAS_SALIDAS WHERE ESA_CONCEPTO = ?", {c.tecleado}).toString().toDouble(),
              QString(c.guardado).toDouble());
    // The list followed the save.
    EXPECT_TRUE(Columna(l->gridResultats, "ESA_CONCEPTO").contains(c.tecleado));
    f->CerrarConfirmando(false, false);

    TfrmCaja_DiarioMayor* m = Mayor(hoy);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Dia(m, hoy), QString::fromUtf8(c.enElMayor) + " / 0,00");
    // The day button works on the selected row of the ledger, so today's row is clicked first.
    ClicFila(m->gridDatos, "FECHA", hoy);
    Clic(m->btnDiario);
    auto* d = Abierta<TfrmCaja_Diario>();
    ASSERT_NE(d, nullptr);
    TClientDataSet* mov = d->spDiario;
    ASSERT_EQ(mov->RecordCount(), 1);
    // Type 1 marks these entries in the day view. The test of the day views further down finds its
    // rows by the same field, with 1 for an entry and 7 for a transfer.
    EXPECT_EQ(mov->FieldByName("MTP_ID")->AsInteger(), 1);
    EXPECT_EQ(mov->FieldByName("CONCEPTO")->AsString(), c.tecleado);
    EXPECT_EQ(mov->FieldByName("COBRO")->AsMoney(), Money::FromString(c.guardado));
    // Each case starts from an empty day again.
    m->CerrarConfirmando(false, false);
    // Without this the second case would find two movements in the day, and its ledger row would
    // show their sum, 1.247,06, in place of 1.234,56.
    s.bd.Ejecutar("DELETE FROM CX_ENTRADAS_SALIDAS WHERE ESA_FECHA >= ?", {QDateTime(hoy, QTime(0, 0))});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Starts from the 100 that the fixture puts in Caja A on 5 March, and goes from the ledger to the
// cash count and on to the card that the count opens for the difference.
TEST_F(Movimientos, RegularisingTheCashCountsDifferenceBothWays) {
  const QDate dia(2026, 3, 5);
  TRespondedorPrueba r;
  TfrmCaja_DiarioMayor* m = Mayor(dia);
  ASSERT_NE(m, nullptr);
  ClicFila(m->gridDatos, "FECHA", dia);
  Clic(m->btnCuadrar);
  auto* c = Abierta<TfrmCaja_Cuadre>();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->txtCajaEstimada->text(), "100,00");
  struct Caso {
    const char* efectivo;
    const char* diferencia;
    const char* titulo;
    int entrada;
    const char* estimadaDespues;
  };
  // Difference = estimated − counted: 100 − 112.50 = −12.50 enters 12.50; 112.50 − 100 = 12.50 leaves.
  const Caso casos[] = {{"112,50", "-12,50", "Caja/Entidad - Entradas", 1, "112,50"},
                        {"100", "12,50", "Caja/Entidad - Salidas", 0, "100,00"}};
  // The cases are steps of one sequence: the first save raises the estimate from 100 to 112,50,
  // and the second needs that figure to reach its difference of 12,50 when 100 is counted. They
  // cannot be reordered.
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.efectivo);
    Teclear(c->txt_Efectivo, k.efectivo);
    ASSERT_EQ(c->txtDiferencia->text(), k.diferencia);
    Clic(c->btnRegularizar);
    auto* f = Abierta<TfrmCajasEntidades_ES>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->TituloFicha, QString::fromUtf8(k.titulo));
    // The card shows the amount without its sign in both cases, since the direction is already
    // given by the entry or exit kind: a difference of -12,50 also appears as 12,50.
    EXPECT_EQ(f->txtImporte->text(), "12,50");
    EXPECT_EQ(f->dtpFecha->date(), dia);
    EXPECT_EQ(f->cmbBancoCuenta->currentText(), "Caja A");
    Clic(f->btnGuardar);
    EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
    // Row 4 is the fixture's own entry and is left out. The entry flag separates the rows saved by
    // the two cases, so exactly one must remain, which the second next() confirms by finding no
    // more.
    QSqlQuery q = s.bd.Ejecutar(
        "SELECT ESA_IMPORTE, ESA_ENTRADA, ESA_SALIDA, ESA_FECHA, ESA_HORA, ESA_CONCEPTO FROM CX_ENTRADAS_SALIDAS "
        "WHERE ESA_CUE_ID = 601 AND ESA_ENTRADA = ? AND ESA_ID <> 4",
        {k.entrada});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString().toDouble(), 12.5);
    EXPECT_EQ(q.value(1).toInt() + q.value(2).toInt(), 1);
    EXPECT_EQ(q.value(3).toDateTime(), QDateTime(dia, QTime(0, 0)));
    EXPECT_FALSE(q.value(4).isNull());
    EXPECT_EQ(q.value(5).toString(), QString::fromUtf8("Regularización de Caja/Entidad"));
    EXPECT_FALSE(q.next());
    // The count read its figures again: the estimate follows and the difference is gone.
    EXPECT_EQ(c->txtCajaEstimada->text(), k.estimadaDespues);
    EXPECT_EQ(c->txtDiferencia->text(), "0,00");
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Each case breaks a single rule, a missing account or an amount not above zero, so that just one
// message is expected and its cause is clear.
TEST_F(Movimientos, WithoutAnAccountOrWithoutAPositiveAmountNothingIsWritten) {
  struct Caso {
    QVariant cuenta;
    const char* importe;
    const char* aviso;
    const char* mostrado;
  };
  // The last column is what the box shows after the refusal: the typed amount is formatted, "12,5"
  // as "12,50", but a negative one is neither cleared nor turned positive.
  const Caso casos[] = {
      {QVariant(), "12,5", "Tiene que especificar la Cuenta donde imputar la Operación", "12,50"},
      {kCaja, "0", "El Importe tiene que ser mayor que 0", "0,00"},
      {kCaja, "-5", "El Importe tiene que ser mayor que 0", "-5,00"},
  };
  // Taken once for all the cases: none of them may write a row, so the same count has to hold
  // after each one.
  const int antes = Cuantas("SELECT COUNT(*) FROM CX_ENTRADAS_SALIDAS");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.importe);
    TRespondedorPrueba r;
    auto* f = TfrmCajasEntidades_ES::CreateEntradaCaja(nullptr, c.cuenta, {}, nullptr);
    ASSERT_NE(f, nullptr);
    Teclear(f->txtConcepto, "Cambio");
    Teclear(f->txtImporte, c.importe);
    Clic(f->btnGuardar);
    // Comparing the whole list checks the text and also that there was no second message.
    EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8(c.aviso)});
    EXPECT_EQ(Cuantas("SELECT COUNT(*) FROM CX_ENTRADAS_SALIDAS"), antes);
    // The card keeps what was typed.
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->txtImporte->text(), c.mostrado);
    EXPECT_EQ(f->txtConcepto->text(), "Cambio");
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The day is closed straight through the core function, without a deposit, and then a card tries
// to write on it. The same card stays open through the refusal and the reopening.
TEST_F(Movimientos, AClosedDayRefusesTheMovementWithOneMessageAndKeepsItForLater) {
  const QDate dia(2026, 3, 5);
  ASSERT_EQ(CerrarDiaCuenta(QString::fromLatin1(TdmData::NombreConexion), kCaja, dia, kEmpleado, optica, std::nullopt),
            TResultadoCierre::Cerrado);
  TRespondedorPrueba r;
  auto* f = TfrmCajasEntidades_ES::CreateSalidaCaja(nullptr, kCaja, {}, nullptr);
  ASSERT_NE(f, nullptr);
  // A new card carries today's date, so the closed day has to be typed.
  TeclearFecha(f->dtpFecha, "05/03/2026");
  Teclear(f->txtConcepto, "Tarde");
  Teclear(f->txtImporte, "5");
  Clic(f->btnGuardar);
  // With exactly one message recorded, the two texts looked for below, the general refusal and its
  // cause, must both be in that same message.
  ASSERT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(r.Contiene("No se han podido guardar los Datos.")) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(r.Contiene("Cerrado")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Cuantas("SELECT COUNT(*) FROM CX_ENTRADAS_SALIDAS WHERE ESA_CONCEPTO = 'Tarde'"), 0);
  EXPECT_EQ(f->txtImporte->text(), "5,00");
  EXPECT_EQ(f->dtpFecha->date(), dia);
  // Once the day is reopened the same card writes it, once.
  ASSERT_TRUE(AbrirDiaCuenta(QString::fromLatin1(TdmData::NombreConexion), kCaja, dia));
  // The count of messages is still 1, the one from the refusal, so this save raised none. The
  // single row shows that the failed attempt left nothing behind to be written twice.
  Clic(f->btnGuardar);
  EXPECT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Cuantas("SELECT COUNT(*) FROM CX_ENTRADAS_SALIDAS WHERE ESA_CONCEPTO = 'Tarde'"), 1);
}

TEST_F(Movimientos, TheDrawerOpensOnceWhenATillMovementIsSaved) {
  TTerminalPrueba t;
  CajonEn(t);
  TRespondedorPrueba r;
  auto* f = TfrmCajasEntidades_ES::CreateEntradaCaja(nullptr, kCaja, {}, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Aperturas(t), 0);  // not for the 0 of a new row
  Teclear(f->txtImporte, "20");
  // Tab leaves the box, which ends the edit of the amount. The drawer must still stay shut, as it
  // is the save that opens it.
  QTest::keyClick(f->txtImporte, Qt::Key_Tab);
  EXPECT_EQ(Aperturas(t), 0);  // nor while the amount is typed
  Clic(f->btnGuardar);
  EXPECT_EQ(Aperturas(t), 1);
  // Saving the row again without a new amount moves no money.
  Teclear(f->txtConcepto, "Cambio");
  Clic(f->btnGuardar);
  EXPECT_EQ(Aperturas(t), 0);
  f->CerrarConfirmando(false, false);

  // A bank's movement never opens it, nor does a refused save.
  auto* b = TfrmCajasEntidades_ES::CreateEntradaEntidad(nullptr, kBanco, {}, nullptr);
  ASSERT_NE(b, nullptr);
  Teclear(b->txtImporte, "20");
  Clic(b->btnGuardar);
  EXPECT_EQ(Aperturas(t), 0);
  // Opened with no account, so the save is refused even though the amount is valid. Its message is
  // the only one of the whole test, as the last check shows.
  auto* n = TfrmCajasEntidades_ES::CreateSalidaCaja(nullptr, QVariant(), {}, nullptr);
  ASSERT_NE(n, nullptr);
  Teclear(n->txtImporte, "20");
  Clic(n->btnGuardar);
  EXPECT_EQ(Aperturas(t), 0);
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("Tiene que especificar la Cuenta donde imputar la Operación")});
}

// --- transfers ------------------------------------------------------------------------------------

TEST_F(Movimientos, ATransferFromTheTillLedgerLeavesTheTillAndEntersTheBank) {
  // Goes through a transfer from both sides: the till ledger shows it as a payment and the bank
  // ledger as a collection of the same amount.
  const QDate hoy = QDate::currentDate();
  TRespondedorPrueba r;
  TfrmCaja_DiarioMayor* m = Mayor(hoy);
  ASSERT_NE(m, nullptr);
  Clic(m->btnTransferencia);
  auto* f = Abierta<TfrmCajaEntidades_Transferencias>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Modo(), TModoCuentas::Caja);
  EXPECT_EQ(f->cmbCuenta_Desde_Cajas->currentText(), "Caja A");
  EXPECT_EQ(Items(f->cmbCuenta_Desde_Cajas), (QStringList{"Caja A"}));
  // The destination box includes the origin till itself, so the card has to refuse that choice
  // when saving. The hidden accounts and the other shop's till are not offered.
  EXPECT_EQ(Items(f->cmbCuenta_Hasta), (QStringList{"Caja A", "Banco Norte", "Banco Sur"}));
  Teclear(f->txtConcepto, "Al banco");
  Teclear(f->txtImporte, "1.060,00");
  // To the same till: refused, nothing written, the card keeps it.
  Elegir(f->cmbCuenta_Hasta, "Caja A");
  Clic(f->btnGuardar);
  EXPECT_EQ(r.Textos(), QStringList{"La Cuenta Destino tiene que ser otra que la Cuenta Origen"});
  EXPECT_EQ(Cuantas("SELECT COUNT(*) FROM CX_TRANSFERENCIAS"), 0);
  EXPECT_EQ(f->txtImporte->text(), "1.060,00");
  Elegir(f->cmbCuenta_Hasta, "Banco Norte");
  Clic(f->btnGuardar);
  // One message in total is the earlier refusal; the successful save added none.
  EXPECT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  EXPECT_EQ(s.bd.Valor("SELECT TRA_FECHA FROM CX_TRANSFERENCIAS").toDateTime(), QDateTime(hoy, QTime(0, 0)));
  // The ledger followed the save: out of the till ...
  EXPECT_EQ(Dia(m, hoy), "0,00 / 1.060,00");
  // ... and into the bank.
  ASSERT_TRUE(AbrirVentana("actResEntidades_Movimientos"));
  auto* b = Abierta<TfrmCajaEntidades_DiarioMayor>();
  ASSERT_NE(b, nullptr);
  Elegir(b->cmbCuentas, "Banco Norte");
  // No month is chosen here, unlike in Mayor: today's row is found because the bank ledger opens
  // on the current month.
  EXPECT_EQ(Dia(b, hoy), "1.060,00 / 0,00");
  // The bank ledger's own transfer starts from its account, in bank mode.
  f->CerrarConfirmando(false, false);
  // The first transfer card is destroyed before the second is opened, so that Abierta can only
  // find the one started from the bank ledger.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Clic(b->btnTransferencia);
  auto* e = Abierta<TfrmCajaEntidades_Transferencias>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Modo(), TModoCuentas::Entidad);
  EXPECT_EQ(e->cmbCuenta_Desde_Cajas->currentText(), "Banco Norte");
  EXPECT_EQ(Items(e->cmbCuenta_Desde_Cajas), (QStringList{"Banco Norte", "Banco Sur"}));
  EXPECT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
}

// Two transfers from cards surround one made by closing a day. If the closing took its keys from
// elsewhere, they could repeat or fall out of order with those of the cards.
TEST_F(Movimientos, TheCardsAndTheClosingDepositDrawKeysFromOneGeneratorWithoutColliding) {
  TRespondedorPrueba r;
  // The ASSERT inside leaves only the lambda, so a card that failed to open shows up again in the
  // checks at the end, as a missing row.
  auto transferir = [&](const char* importe) {
    auto* f = TfrmCajaEntidades_Transferencias::CreateCaja(nullptr, kCaja, kBanco, {}, nullptr);
    ASSERT_NE(f, nullptr);
    Teclear(f->txtImporte, importe);
    Clic(f->btnGuardar);
    f->CerrarConfirmando(false, false);
  };
  transferir("10");
  // The deposit of a closing in between, on the counted day.
  ASSERT_EQ(CerrarDiaCuenta(QString::fromLatin1(TdmData::NombreConexion), kCaja, QDate(2026, 3, 5), kEmpleado, optica,
                            TIngresoCierre{kBanco, Money::FromString("30")}),
            TResultadoCierre::Cerrado);
  transferir("20");
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  // Ordering by key and not by date gives the order in which the keys were drawn: 10, then the
  // deposit of 30, then 20, although the deposit belongs to an earlier day than the other two.
  QSqlQuery q = s.bd.Ejecutar("SELECT TRA_ID, TRA_IMPORTE FROM CX_TRANSFERENCIAS ORDER BY TRA_ID");
  QList<qint64> claves;
  QStringList importes;
  while (q.next()) {
    claves << q.value(0).toLongLong();
    importes << QString::number(q.value(1).toString().toDouble());
    EXPECT_EQ(q.value(0).toLongLong() % 100, IdUbicacion);
  }
  EXPECT_EQ(importes, (QStringList{"10", "30", "20"}));
  ASSERT_EQ(claves.size(), 3);
  EXPECT_LT(claves[0], claves[1]);
  EXPECT_LT(claves[1], claves[2]);
}

// --- the lists ------------------------------------------------------------------------------------

TEST_F(Movimientos, TheEntryExitListIsOneWindowThatTheActionsSwitch) {
  TRespondedorPrueba r;
  ASSERT_TRUE(AbrirVentana("actResCajas_OtrasEntradas"));
  auto* l = Abierta<TfrmCajaEntidades_ES_Gestion>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->windowTitle(), "Gestión de Entradas de Caja");
  // The entry of the hidden till is still listed although the box below does not offer that till.
  // The other shop's entry, row 3, is absent although its till is offered.
  EXPECT_EQ(Columna(l->gridResultats, "ESA_CONCEPTO"), (QStringList{"Fondo antiguo", "Fondo"}));
  EXPECT_EQ(Items(l->cmbCuenta), (QStringList{"(Todas)", "Caja A", "Caja Otra"}));
  Elegir(l->cmbCuenta, "Caja A");
  EXPECT_EQ(Columna(l->gridResultats, "ESA_CONCEPTO"), (QStringList{"Fondo"}));

  ASSERT_TRUE(AbrirVentana("actResEntidades_OtrasSalidas"));
  EXPECT_EQ(Abiertas<TfrmCajaEntidades_ES_Gestion>(), 1);
  // The same pointer shows that the second action reused the open window. Its caption, its
  // accounts and its rows must all have changed, and the earlier choice of Caja A no longer
  // restricts them.
  EXPECT_EQ(Abierta<TfrmCajaEntidades_ES_Gestion>(), l);
  EXPECT_EQ(l->windowTitle(), QString::fromUtf8("Gestión de Salidas de Entidades"));
  EXPECT_EQ(Items(l->cmbCuenta), (QStringList{"(Todas)", "Banco Norte", "Banco Sur"}));
  EXPECT_EQ(Columna(l->gridResultats, "ESA_CONCEPTO"), (QStringList{QString::fromUtf8("Comisión")}));
  // The server sent only the mode's rows: none is hidden on the client.
  l->cdsDatos->SetFiltered(false);
  // With the client filter off, rows of other modes held by the dataset would raise this count
  // above 1. The filters are applied again afterwards, so the steps that follow see the list as
  // usual.
  EXPECT_EQ(l->cdsDatos->RecordCount(), 1);
  l->AplicarFiltros();
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();

  // Its cards open in its mode.
  ClicFila(l->gridResultats, "ESA_ID", 2);
  Clic(l->btnEditar);
  auto* f = Abierta<TfrmCajasEntidades_ES>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Modo(), TModoCuentas::Entidad);
  EXPECT_EQ(f->TituloFicha, "Entidades - Salidas");
  f->CerrarConfirmando(false, false);
  Clic(l->btnAlta);
  // The card closed just before may not be destroyed yet, but it is no longer visible, so Abierta
  // finds the new one.
  f = Abierta<TfrmCajasEntidades_ES>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->TituloFicha, "Entidades - Salidas");
  EXPECT_FALSE(f->Entrada());
}

// The three transfers are chosen to tell the filters apart: 11 goes from till to bank on 3 March,
// 12 from bank to bank on 10 March, and 13 between tills on 2 April.
TEST_F(Movimientos, TheTransferListByModeDatesAndAccounts) {
  Transferencia(11, kCaja, kBanco, "2026-03-03", "Caja al banco", "60");
  Transferencia(12, kBanco, kBancoSur, "2026-03-10", "Entre bancos", "500");
  Transferencia(13, kCaja, kCajaVieja, "2026-04-02", "Entre cajas", "15");
  TRespondedorPrueba r;
  ASSERT_TRUE(AbrirVentana("actResCajas_Transferencias"));
  auto* l = Abierta<TfrmCajaEntidades_Transferencias_Gestion>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->windowTitle(), "Caja - Transferencias");
  // The current month at first.
  const QDate hoy = QDate::currentDate();
  EXPECT_EQ(l->datDesde->date(), QDate(hoy.year(), hoy.month(), 1));
  EXPECT_EQ(l->datHasta->date(), QDate(hoy.year(), hoy.month(), hoy.daysInMonth()));
  TeclearFecha(l->datDesde, "01/03/2026");
  TeclearFecha(l->datHasta, "31/03/2026");
  // Only 11 is left: 12 touches no till, so the till mode leaves it out, and 13 falls after 31
  // March.
  EXPECT_EQ(Columna(l->gridResultats, "TRA_CONCEPTO"), (QStringList{"Caja al banco"}));
  EXPECT_EQ(Columna(l->gridResultats, "ORIGEN"), (QStringList{"Caja A"}));
  EXPECT_EQ(Columna(l->gridResultats, "DESTINO"), (QStringList{"Banco Norte"}));
  // An emptied "Hasta" bounds nothing above.
  TeclearFecha(l->datHasta, "");
  EXPECT_EQ(Columna(l->gridResultats, "TRA_CONCEPTO"), (QStringList{"Caja al banco", "Entre cajas"}));
  // An emptied "Desde" bounds nothing below; the last day is included.
  TeclearFecha(l->datDesde, "");
  TeclearFecha(l->datHasta, "03/03/2026");
  // 11 is dated on the very day of the limit and must stay, while 13 drops out again.
  EXPECT_EQ(Columna(l->gridResultats, "TRA_CONCEPTO"), (QStringList{"Caja al banco"}));

  ASSERT_TRUE(AbrirVentana("actRestEntidades_Transferencias"));
  EXPECT_EQ(Abiertas<TfrmCajaEntidades_Transferencias_Gestion>(), 1);
  EXPECT_EQ(l->windowTitle(), "Entidades - Transferencias");
  EXPECT_EQ(Items(l->cmbCuenta_Origen), (QStringList{"(Todas)", "Banco Norte", "Banco Sur"}));
  // The range is typed again after the switch, so the rows expected here do not depend on what the
  // switch leaves in the dates.
  TeclearFecha(l->datDesde, "01/03/2026");
  TeclearFecha(l->datHasta, "31/03/2026");
  // The till-to-bank transfer is in both modes.
  EXPECT_EQ(Columna(l->gridResultats, "TRA_CONCEPTO"), (QStringList{"Caja al banco", "Entre bancos"}));
  // The footer adds up the rows shown: 60 + 500 = 560.
  EXPECT_EQ(l->gridResultats->TextoPie("TRA_IMPORTE"), "560,00");
  Elegir(l->cmbCuenta_Origen, "Banco Norte");
  EXPECT_EQ(Columna(l->gridResultats, "TRA_CONCEPTO"), (QStringList{"Entre bancos"}));
  // The origin goes back to all accounts before a destination is chosen, because the two filters
  // act together and no transfer here goes from Banco Norte to itself.
  Elegir(l->cmbCuenta_Origen, "(Todas)");
  Elegir(l->cmbCuenta_Destino, "Banco Norte");
  EXPECT_EQ(Columna(l->gridResultats, "TRA_CONCEPTO"), (QStringList{"Caja al banco"}));
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();

  // Its cards open in its mode with its accounts as presets.
  Clic(l->btnAlta);
  auto* f = Abierta<TfrmCajaEntidades_Transferencias>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Modo(), TModoCuentas::Entidad);
  EXPECT_EQ(f->cmbCuenta_Hasta->currentText(), "Banco Norte");
  f->CerrarConfirmando(false, false);
  ClicFila(l->gridResultats, "TRA_ID", 11);
  Clic(l->btnEditar);
  f = Abierta<TfrmCajaEntidades_Transferencias>();
  ASSERT_NE(f, nullptr);
  // The list is in bank mode, yet this transfer starts from a till: the card must still show the
  // origin stored in the row.
  EXPECT_EQ(f->cmbCuenta_Desde_Cajas->currentText(), "Caja A");
  EXPECT_EQ(f->txtImporte->text(), "60,00");
}

// Checks the ways into the cards from outside the lists: the service hooks, the registered actions
// and the buttons of the day view.
TEST_F(Movimientos, TheMainActionsAndTheDayViewsReachTheCards) {
  // "Ingreso" and "Gasto" of the main window.
  ASSERT_TRUE(Servicios().Resultados.CreateEntradaCaja);
  ASSERT_TRUE(Servicios().Resultados.CreateSalidaCaja);
  // The hook gives back a more general type, so the cast also checks that the window really is
  // this card: another class would give null.
  auto* e = qobject_cast<TfrmCajasEntidades_ES*>(Servicios().Resultados.CreateEntradaCaja(nullptr, QVariant(), {}, nullptr));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->TituloFicha, "Caja - Entradas");
  auto* g = qobject_cast<TfrmCajasEntidades_ES*>(Servicios().Resultados.CreateSalidaCaja(nullptr, QVariant(), {}, nullptr));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->TituloFicha, "Caja - Salidas");
  e->CerrarConfirmando(false, false);
  g->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The last key is spelled "actRest", unlike the others, and has to match the registered name
  // exactly. The transfer list test opens its window with the same spelling.
  for (const char* a : {"actResCajas_OtrasEntradas", "actResCajas_OtrasSalidas", "actResEntidades_OtrasEntradas",
                        "actResEntidades_OtrasSalidas", "actResCajas_Transferencias", "actRestEntidades_Transferencias"})
    EXPECT_TRUE(HayApertura(a)) << a;
  // The day view opens a transfer by key, in no mode; its new button makes an exit.
  Transferencia(11, kCaja, kBanco, "2026-03-05", "Caja al banco", "60");
  TRespondedorPrueba r;
  TfrmCaja_DiarioMayor* m = Mayor(QDate(2026, 3, 5));
  ASSERT_NE(m, nullptr);
  ClicFila(m->gridDatos, "FECHA", QDate(2026, 3, 5));
  Clic(m->btnDiario);
  auto* d = Abierta<TfrmCaja_Diario>();
  ASSERT_NE(d, nullptr);
  // The day holds two movements, the fixture's entry of 100 and the transfer added above, so the
  // type is enough to pick each row.
  ClicFila(d->gridDiario, "MTP_ID", 7);
  Clic(d->btnVerMovimiento);
  auto* t = Abierta<TfrmCajaEntidades_Transferencias>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Modo(), TModoCuentas::Ninguno);
  EXPECT_EQ(t->txtConcepto->text(), "Caja al banco");
  ClicFila(d->gridDiario, "MTP_ID", 1);
  Clic(d->btnVerMovimiento);
  auto* f = Abierta<TfrmCajasEntidades_ES>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Modo(), TModoCuentas::Ninguno);
  EXPECT_EQ(f->txtConcepto->text(), "Fondo");
  Clic(f->btnNou);
  // The row on screen was an entry, so an exit here shows that the new row takes its direction
  // from the card's default and not from the row before it.
  EXPECT_FALSE(f->Entrada());
  EXPECT_EQ(f->cdsDatos->FieldByName("ESA_SALIDA")->AsInteger(), 1);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

// The inserts go straight to the table, without a card, so it is the database itself that must
// accept or refuse each of the four combinations.
TEST_F(Movimientos, TheDatabaseTakesExactlyOneOfEntryAndExit) {
  struct Caso {
    int entrada, salida;
    bool admitida;
  };
  const Caso casos[] = {{1, 0, true}, {0, 1, true}, {1, 1, false}, {0, 0, false}};
  int id = 100;
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.entrada << c.salida);
    // A query of its own is used because the result of exec is what the test compares: for two of
    // the cases a failure is the right outcome.
    QSqlQuery q(s.bd.Conexion());
    q.prepare("INSERT INTO CX_ENTRADAS_SALIDAS (ESA_ID, ESA_EMP_ID, ESA_CUE_ID, ESA_FECHA, ESA_IMPORTE, ESA_ENTRADA, ESA_SALIDA) "
              "VALUES (?, ?, 601, '2026-03-20', 5, ?, ?)");
    q.addBindValue(++id);
    q.addBindValue(optica);
    q.addBindValue(c.entrada);
    q.addBindValue(c.salida);
    EXPECT_EQ(q.exec(), c.admitida);
  }
  // The keys run from 101 to 104, above those of the fixture, and rise for refused rows too. Only
  // 101 and 102 may be stored, hence 2.
  EXPECT_EQ(Cuantas("SELECT COUNT(*) FROM CX_ENTRADAS_SALIDAS WHERE ESA_ID > 100"), 2);
  EXPECT_GT(s.bd.Valor("EXECUTE PROCEDURE CX_ENTRADAS_SALIDAS_AutoInc").toLongLong(), 0);
}

}  // namespace
