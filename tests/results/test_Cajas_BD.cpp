// Tills, banks and bank accounts driven like a person: typed, saved, cancelled and reactivated
// from their lists and the bank's card, and what the payment windows' account lists then offer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "results/Cajas.h"
#include "results/Cuentas.h"
#include "results/Entidades.h"
#include "results/Entidades_Cuentas.h"
#include "results/Ventanas_Resultados.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in the namespace of
// QString; these macros open Qt's namespace when Qt is built with one. Failures then show the text
// itself.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

class Cajas : public ::testing::Test {
 protected:
  // The rows go in before s.Iniciar(), so that the session starts with them in the tables. There
  // are two tills and two banks because the test of the painted rows needs a second row to move
  // the cursor to.
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (2001, ?, 'Ana', 'Activa', 0)",
                  {optica});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (2101, ?, 'Luis', 'Baja', 1)",
                  {optica});
    s.bd.Ejecutar("INSERT INTO CX_ENTIDADES (ENT_ID, ENT_EMP_ID, ENT_ENTIDAD, ENT_CODIGO) VALUES (501, ?, 'Banco Norte', '2100')",
                  {optica});
    s.bd.Ejecutar("INSERT INTO CX_ENTIDADES (ENT_ID, ENT_EMP_ID, ENT_ENTIDAD, ENT_CODIGO) VALUES (511, ?, 'Banco Este', '0049')",
                  {optica});
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS, CUE_EPL_ID) VALUES (601, ?, 1, 'Caja A', 2001)",
                  {optica});
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS, CUE_EPL_ID) VALUES (701, ?, 1, 'Caja B', 2101)",
                  {optica});
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_ENT_ID, CUE_CAJA, CUE_ALIAS, CUE_ENTIDAD, CUE_OFICINA, "
                  "CUE_DC, CUE_NUMERO) VALUES (801, ?, 501, 0, 'Norte corriente', '2100', '0418', '45', '0200051332')",
                  {optica});
    // The generators are set to 50, away from the fixture's ids: with a step of one the next key
    // is 51, far from 501, 511, 601, 701 and 801.
    for (const char* g : {"CX_CUENTAS_GEN", "CX_ENTIDADES_GEN"}) s.bd.Definir(QStringLiteral("SET GENERATOR %1 TO 50").arg(QLatin1String(g)));
    ASSERT_TRUE(s.Iniciar());
    // With no MDI area, the windows are looked for among the application's top-level widgets,
    // which is where Abierta and TearDown search.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    VaciarAperturas();
    RegistrarVentanasResultados();
  }
  // Lists close first, then whatever cards are left. No event loop is running here, so deferred
  // deletions have to be sent by hand; otherwise closed windows could live on into the next test.
  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
  }
  // Types into an edit and leaves it with Enter, as the staff do.
  static void Teclear(QWidget* w, const QString& texto) {
    // Keyboard focus needs an active window, so that comes first. Ctrl+A selects the old text, so
    // the typing replaces it instead of adding to it. Pending events are processed before the
    // caller looks at the result.
    QApplication::setActiveWindow(w->window());
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, texto);
    QTest::keyClick(w, Qt::Key_Return);
    QApplication::processEvents();
  }
  // Gives the first visible top-level window of the type, or null. The visibility test skips cards
  // that are closed but not yet deleted.
  template <class T>
  static T* Abierta() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = dynamic_cast<T*>(w); v && v->isVisible()) return v;
    return nullptr;
  }
  template <class T>
  static T* Lista() {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas())
      if (auto* c = dynamic_cast<T*>(l)) return c;
    return nullptr;
  }
  // Clicks the grid row whose `campo` is `valor`; its dataset row.
  static int ClicFila(TGridDatos* g, const char* campo, const QVariant& valor) {
    TClientDataSet* ds = g->DataSet();
    const int c = ds->FieldByName(campo)->Index();
    for (int r = 0; r < ds->RecordCount(); ++r)
      if (ds->ValueAt(r, c) == valor) {
        const QModelIndex i = g->Modelo()->IndiceDeFila(r, 0);
        // The click needs a place inside the viewport, so the row is scrolled into view before the
        // centre of its rectangle is taken.
        g->Vista()->scrollTo(i);
        QTest::mouseClick(g->Vista()->viewport(), Qt::LeftButton, {}, g->Vista()->visualRect(i).center());
        return r;
      }
    // ADD_FAILURE marks the test as failed but does not stop it, so the caller goes on with -1 as
    // the row.
    ADD_FAILURE() << "no row " << campo << " = " << valor.toString().toStdString();
    return -1;
  }
  static QString Texto(TGridDatos* g, int fila, const char* campo) {
    return g->Modelo()->data(g->Modelo()->IndiceDeFila(fila, g->Columna(campo))).toString();
  }
  // A role the model leaves unset converts to an invalid QColor, which the tests read as a row
  // without colours of its own.
  static QColor Color(TGridDatos* g, int fila, int rol) {
    return g->Modelo()->data(g->Modelo()->IndiceDeFila(fila, 0), rol).value<QColor>();
  }
  static QStringList Alias(TClientDataSet* ds) {
    QStringList out;
    const int c = ds->FieldByName("CUE_ALIAS")->Index();
    for (int r = 0; r < ds->RecordCount(); ++r) out << ds->ValueAt(r, c).toString();
    return out;
  }
  // The account choice of a payment window: visible bank accounts of any shop, the visible
  // tills of the payment's shop, and the account already chosen.
  std::unique_ptr<TClientDataSet> ListaDePago(qint64 yaElegida = 0) {
    // The clone shares the rows of the session's account lookup but has its own filter, so changes
    // made there show here too. With nothing chosen, 0 matches no account of the fixture and only
    // visible ones pass. With 701 chosen, that till passes although cancelled, provided it also
    // meets the second half: a bank, or an account of this shop.
    auto c = std::make_unique<TClientDataSet>();
    c->CloneCursor(dmData->Lookup("cdsCuentas"));
    c->SetFilter(QStringLiteral("(CUE_OCULTO = 0 or CUE_ID = %1) and (CUE_CAJA = 0 or CUE_EMP_ID = %2)").arg(yaElegida).arg(optica));
    c->SetFiltered(true);
    return c;
  }
  // Asks the database itself, so a change held only in a dataset is not taken for a saved one.
  // Table and column names cannot be bound as parameters and go into the text; the id is bound. A
  // NULL reads as 0, that is, not cancelled.
  int Oculto(qint64 id, const char* tabla = "CX_CUENTAS", const char* clave = "CUE_ID", const char* oculto = "CUE_OCULTO") {
    return s.bd.Valor(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(oculto, tabla, clave), {id}).toInt();
  }
  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
};

TEST_F(Cajas, TheActionsAndTheHistoryViewersNameAreRegistered) {
  EXPECT_TRUE(HayApertura("actResCajas_Gestion"));
  EXPECT_TRUE(HayApertura("actResEntidades_Gestion"));
  auto* f = dynamic_cast<TfrmEntidades*>(AbrirFicha("TfrmEntidades", {nullptr, 501, nullptr, nullptr, nullptr}));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->txtEntidad->text(), "Banco Norte");
  EXPECT_EQ(Alias(f->cdsCuentas), QStringList{"Norte corriente"});
}

TEST_F(Cajas, NewTillIsActiveOfTheCurrentShopAndReachesThePaymentLists) {
  ASSERT_TRUE(AbrirVentana("actResCajas_Gestion"));
  auto* l = Lista<TfrmCaja_Gestion>();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->windowTitle(), QString::fromUtf8("Gestión de Cajas"));
  QTest::mouseClick(l->btnAlta, Qt::LeftButton);
  auto* f = Abierta<TfrmCaja>();
  ASSERT_NE(f, nullptr);
  Teclear(f->txtAlias, "Caja Nueva");
  // Down changes the choice without opening the list, and Tab leaves the combo before the card is
  // saved.
  f->cmbResponsable->setFocus();
  QTest::keyClick(f->cmbResponsable, Qt::Key_Down);  // the first employee offered
  QTest::keyClick(f->cmbResponsable, Qt::Key_Tab);
  EXPECT_TRUE(f->chkActiva->isChecked());
  const qint64 id = f->Clave();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();

  QSqlQuery q = s.bd.Ejecutar("SELECT CUE_CAJA, CUE_OCULTO, CUE_EMP_ID, CUE_ENT_ID, CUE_ALIAS FROM CX_CUENTAS WHERE CUE_ID = ?", {id});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), 1);
  EXPECT_EQ(q.value(1).toInt(), 0);
  EXPECT_EQ(q.value(2).toLongLong(), optica);
  EXPECT_TRUE(q.value(3).isNull());
  EXPECT_EQ(q.value(4).toString(), "Caja Nueva");
  EXPECT_FALSE(f->cdsDatos->FieldByName("CUE_EPL_ID")->IsNull());
  EXPECT_TRUE(ListaDePago()->Locate("CUE_ID", id));
  // RecNo counts from 1 and grid rows from 0. The position belongs to the new till only if saving
  // moved the list's cursor there, which the next check confirms.
  const int fila = l->cdsDatos->RecNo() - 1;
  EXPECT_EQ(l->ClaveActual().toLongLong(), id) << "the list is on the saved till";
  EXPECT_EQ(Texto(l->gridResultats, fila, "ACTIVA"), "Activa");
  EXPECT_EQ(Texto(l->gridResultats, fila, "RESPONSABLE"), f->cmbResponsable->currentText());

  // Clearing "Activa" in the card cancels the till.
  QApplication::setActiveWindow(f);
  // The same card is saved a second time, now as a change to an existing row. Space toggles the
  // focused check box, and unchecked is stored as CUE_OCULTO 1.
  f->chkActiva->setFocus();
  QTest::keyClick(f->chkActiva, Qt::Key_Space);
  EXPECT_FALSE(f->chkActiva->isChecked());
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Oculto(id), 1);
  EXPECT_FALSE(ListaDePago()->Locate("CUE_ID", id));
  ASSERT_TRUE(l->cdsDatos->Locate("CUE_ID", id));
  EXPECT_EQ(Texto(l->gridResultats, l->cdsDatos->RecNo() - 1, "ACTIVA"), "");
}

// Employee 2101 is hidden. On till 701 he is the stored choice and stays in the combo; on till 601
// he is left out and findText gives -1. The visible employee is offered on both.
TEST_F(Cajas, ATillKeepsItsHiddenResponsibleWhileOthersDoNotOfferHim) {
  struct Caso {
    qint64 caja;
    const char* responsable;
    bool ofreceBaja;
  };
  for (const Caso& c : {Caso{701, "Luis Baja", true}, Caso{601, "Ana Activa", false}}) {
    SCOPED_TRACE(c.caja);
    auto* f = TfrmFicha::CreateConId<TfrmCaja>(nullptr, c.caja);
    EXPECT_EQ(f->cmbResponsable->currentText(), c.responsable);
    EXPECT_EQ(f->cmbResponsable->findText("Luis Baja") >= 0, c.ofreceBaja);
    EXPECT_GE(f->cmbResponsable->findText("Ana Activa"), 0);
    f->CerrarConfirmando(false, false);
  }
}

TEST_F(Cajas, CancelledRowsLeaveTheChoiceListsButStayInTheirListPaintedRed) {
  struct Caso {
    const char* accion;
    const char* campoClave;
    qint64 clave;
    const char* tabla;
    const char* campoOculto;
    const char* columna;
    const char* activa;
    const char* anulada;
    qint64 cuentaEnPagos;  // the account whose presence in a payment list follows the row
  };
  // Tills and banks go through the same steps over different tables and columns. The bank has 0 as
  // its last value, which skips the payment-list checks. A cancelled till shows an empty ACTIVA,
  // while a cancelled bank shows Anulada.
  const Caso casos[] = {
      {"actResCajas_Gestion", "CUE_ID", 701, "CX_CUENTAS", "CUE_OCULTO", "ACTIVA", "Activa", "", 701},
      {"actResEntidades_Gestion", "ENT_ID", 501, "CX_ENTIDADES", "ENT_OCULTO", "ESTADO", "Activa", "Anulada", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.accion);
    ASSERT_TRUE(AbrirVentana(c.accion));
    TfrmGestion* l = TfrmGestion::ListasAbiertas().back();
    l->cmbOptica->setCurrentIndex(0);  // every shop
    TGridDatos* g = l->gridResultats;
    // Both clones are made once, before any change, so the later checks also prove that an account
    // list already open follows a cancellation without being rebuilt.
    auto pagos = ListaDePago();
    auto yaElegida = ListaDePago(701);
    const size_t mensajes = r.Mensajes().size();
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
      SCOPED_TRACE(vuelta);
      ClicFila(g, c.campoClave, c.clave);
      // The answer is queued before the click, because the question is asked while the click is
      // being handled.
      r.Respuestas({Respuesta::Si});
      QTest::mouseClick(l->btnEliminar, Qt::LeftButton);
      EXPECT_TRUE(r.Contiene(QString::fromUtf8("¿ Está seguro que desea eliminar esta Ficha ?")));
      EXPECT_EQ(Oculto(c.clave, c.tabla, c.campoClave, c.campoOculto), 1);
      if (c.cuentaEnPagos) {
        EXPECT_FALSE(pagos->Locate("CUE_ID", c.cuentaEnPagos)) << "a cancelled till is not offered";
        EXPECT_TRUE(yaElegida->Locate("CUE_ID", c.cuentaEnPagos)) << "but stays on the payment that names it";
      }
      // Still listed; red with white text once the cursor is elsewhere.
      const int fila = ClicFila(g, c.campoClave, c.clave);
      EXPECT_EQ(Texto(g, fila, c.columna), QString::fromUtf8(c.anulada));
      EXPECT_FALSE(Color(g, fila, Qt::BackgroundRole).isValid()) << "the current row keeps the selection colours";
      // The cursor has to leave the row for its own colours to show: from row 0 it goes to row 1,
      // from any other row to row 0.
      g->Vista()->setCurrentIndex(g->Modelo()->IndiceDeFila(fila == 0 ? 1 : 0, 0));
      EXPECT_EQ(Color(g, fila, Qt::BackgroundRole), QColor(Qt::red));
      EXPECT_EQ(Color(g, fila, Qt::ForegroundRole), QColor(Qt::white));

      ClicFila(g, c.campoClave, c.clave);
      QTest::mouseClick(l->findChild<QToolButton*>("btnActivar"), Qt::LeftButton);
      EXPECT_EQ(Oculto(c.clave, c.tabla, c.campoClave, c.campoOculto), 0);
      if (c.cuentaEnPagos) {
        EXPECT_TRUE(pagos->Locate("CUE_ID", c.cuentaEnPagos));
      }
      const int otra = ClicFila(g, c.campoClave, c.clave);
      EXPECT_EQ(Texto(g, otra, c.columna), QString::fromUtf8(c.activa));
      g->Vista()->setCurrentIndex(g->Modelo()->IndiceDeFila(otra == 0 ? 1 : 0, 0));
      EXPECT_FALSE(Color(g, otra, Qt::BackgroundRole).isValid());
    }
    // One question per cancellation over two rounds makes two; reactivating asks nothing.
    EXPECT_EQ(r.Mensajes().size(), mensajes + 2) << "only the two questions: " << r.Textos().join('|').toStdString();
    l->Cerrar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(Cajas, AnAccountOfAnUnsavedBankFirstSavesTheBankAndNoOpensNothing) {
  ASSERT_TRUE(AbrirVentana("actResEntidades_Gestion"));
  auto* l = Lista<TfrmEntidades_Gestion>();
  ASSERT_NE(l, nullptr);
  QTest::mouseClick(l->btnAlta, Qt::LeftButton);
  auto* f = Abierta<TfrmEntidades>();
  ASSERT_NE(f, nullptr);
  Teclear(f->txtEntidad, "Banco Sur");
  // The key exists before the bank is saved, which lets the checks below prove first that the row
  // is absent and then that it is there.
  const qint64 banco = f->Clave();

  r.Respuestas({Respuesta::No});
  QTest::mouseClick(f->btnCuenta_Nueva, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("¿ Desea guardar los cambios ?")));
  EXPECT_EQ(Abierta<TfrmEntidades_Cuentas>(), nullptr);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CX_ENTIDADES WHERE ENT_ID = ?", {banco}).toInt(), 0);

  // The account's CUE_ENT_ID points to the bank, so the bank has to be stored first. Yes saves it
  // and goes on to open the account card within the same click.
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnCuenta_Nueva, Qt::LeftButton);
  EXPECT_EQ(s.bd.Valor("SELECT ENT_ENTIDAD FROM CX_ENTIDADES WHERE ENT_ID = ?", {banco}).toString(), "Banco Sur");
  auto* c = Abierta<TfrmEntidades_Cuentas>();
  ASSERT_NE(c, nullptr);
  Teclear(c->txtAlias, "Sur ahorro");
  Teclear(c->txtEntidad, "0049");
  const qint64 cuenta = c->Clave();
  // Of the account number only the entity code is typed, so the control digits are not compared
  // and saving adds no message.
  const size_t antes = r.Mensajes().size();
  QTest::mouseClick(c->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(r.Mensajes().size(), antes) << r.Textos().join('|').toStdString();

  QSqlQuery q = s.bd.Ejecutar("SELECT CUE_CAJA, CUE_ENT_ID, CUE_OCULTO, CUE_EMP_ID, CUE_ENTIDAD FROM CX_CUENTAS WHERE CUE_ID = ?", {cuenta});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toInt(), 0);
  EXPECT_EQ(q.value(1).toLongLong(), banco);
  EXPECT_EQ(q.value(2).toInt(), 0);
  EXPECT_EQ(q.value(3).toLongLong(), optica);
  EXPECT_EQ(q.value(4).toString(), "0049");
  EXPECT_EQ(Alias(f->cdsCuentas), QStringList{"Sur ahorro"});
  EXPECT_TRUE(ListaDePago()->Locate("CUE_ID", cuenta));

  // A new account from the account card itself stays under the same bank.
  QTest::mouseClick(c->btnNou, Qt::LeftButton);
  EXPECT_EQ(c->cdsDatos->FieldByName("CUE_ENT_ID")->AsLargeInt(), banco);
  EXPECT_EQ(c->cdsDatos->FieldByName("CUE_CAJA")->AsInteger(), 0);
}

TEST_F(Cajas, ControlDigitsThatDoNotMatchWarnButTheAccountIsSaved) {
  struct Caso {
    const char* dc;
    bool aviso;
  };
  // Both passes work on account 801: the first retypes the right digits, 45, and the second puts
  // 00 over them. By the standard weights, 00 2100 0418 sums to 95, 95 mod 11 is 7 and 11 − 7 = 4;
  // 0200051332 sums to 105, 105 mod 11 is 6 and 11 − 6 = 5.
  for (const Caso& k : {Caso{"45", false}, Caso{"00", true}}) {
    SCOPED_TRACE(k.dc);
    auto* c = TfrmFicha::CreateConId<TfrmEntidades_Cuentas>(nullptr, 801);
    Teclear(c->txtDC, k.dc);
    const size_t antes = r.Mensajes().size();
    QTest::mouseClick(c->btnGuardar, Qt::LeftButton);
    const bool aviso = r.Mensajes().size() > antes;
    EXPECT_EQ(aviso, k.aviso) << r.Textos().join('|').toStdString();
    if (aviso) {
      EXPECT_TRUE(r.Mensajes().back().texto.contains("45"));
    }
    // Checked in both passes, since the warning informs but does not hold back the save.
    EXPECT_EQ(s.bd.Valor("SELECT CUE_DC FROM CX_CUENTAS WHERE CUE_ID = 801").toString(), k.dc);
    c->CerrarConfirmando(false, false);
  }
  // The number has nine digits where ten are needed, so the result is empty instead of digits
  // worked out from a short number.
  EXPECT_EQ(DigitosControl("2100", "0418", "020005133"), QString()) << "an incomplete number is not checked";
}

TEST_F(Cajas, CancelAndReactivateInTheBankCardAreWrittenAtOnceWithTheModifyRight) {
  auto* f = TfrmFicha::CreateConId<TfrmEntidades>(nullptr, 501);
  TGridDatos* g = f->gridCuentas;
  auto pagos = ListaDePago();
  for (int vuelta = 0; vuelta < 2; ++vuelta) {
    SCOPED_TRACE(vuelta);
    ClicFila(g, "CUE_ID", 801);
    // No save follows the click: the database, the grid and the payment list must already agree,
    // and reactivating has to restore all three. Row 0 is account 801, the only one of this bank.
    QTest::mouseClick(f->btnCuenta_Eliminar, Qt::LeftButton);
    EXPECT_EQ(Oculto(801), 1);
    EXPECT_EQ(Texto(g, 0, "ESTADO"), "Anulada");
    EXPECT_FALSE(pagos->Locate("CUE_ID", 801));
    QTest::mouseClick(f->btnCuenta_Reactivar, Qt::LeftButton);
    EXPECT_EQ(Oculto(801), 0);
    EXPECT_EQ(Texto(g, 0, "ESTADO"), "Activa");
    EXPECT_TRUE(pagos->Locate("CUE_ID", 801));
  }
  EXPECT_TRUE(r.Mensajes().empty()) << "no question is asked";
  EXPECT_FALSE(f->HayCambios()) << "the bank itself was not touched";

  // The right is taken away after the card opened: the click still checks it.
  f->Derechos.Modificar = false;
  // The refusal has to come before anything is written, so both the table and the grid still show
  // the account as active.
  QTest::mouseClick(f->btnCuenta_Eliminar, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("No tiene permisos para Modificar"));
  EXPECT_EQ(Oculto(801), 0);
  EXPECT_EQ(Texto(g, 0, "ESTADO"), "Activa");
}

}  // namespace
