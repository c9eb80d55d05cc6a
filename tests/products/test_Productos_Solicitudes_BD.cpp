// Product requests between two shops, each at its own workstation (the session's shop and site
// switched between them): Norte asks Centro for units through the request dialog, Centro
// approves and delivers from its list, each step stamped and shown in its state's columns;
// another workstation acting meanwhile; the poll for new requests; the card's dates.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "products/Productos_Gestion.h"
#include "products/Productos_Solicitudes.h"
#include "products/Ventanas_Productos.h"
#include "tests/products/ProductosPrueba.h"
#include "tests/support/Alcanzable.h"

namespace {

// Follows product requests through the real dialogs, lists and cards on a test database, and
// checks both the stored row and what the screen shows. One process plays both shops: Puesto
// switches the session globals, Pedir creates a request as Norte, and Lista reopens the request
// list as either shop. A second connection, kOtro, stands for another workstation and changes rows
// behind an open list. Prompts are answered by the shared responder, so answers and dialog
// handlers have to be queued before the click or call that raises them.
constexpr qint64 kEmpleadoCentro = 9101, kEmpleadoNorte = 9102;

class SolicitudesBD : public TProductosPrueba {
 protected:
  void SetUp() override {
    TProductosPrueba::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it is tested here
    // before the database is used.
    if (HasFatalFailure()) return;
    // Centro is the installation's own shop: the one the poll reports for.
    a = Valor("SELECT CFG_EMP_ID FROM AX_CONFIG").toLongLong();
    ASSERT_GT(a, 0);
    // The shops get EMP_RUB_ID 1 and 2, the same values Puesto gives the session for each.
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Centro', EMP_RUB_ID = 1 WHERE ID = ?", {a});
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL, EMP_RUB_ID) VALUES (?, 'Norte', 2)", {b});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Ana', 'Centro', 0)",
                  {kEmpleadoCentro, a});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Eva', 'Norte', 0)",
                  {kEmpleadoNorte, b});
    Producto(101, 5);
    // Centro holds 5 units.
    s.bd.Ejecutar("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO) "
                  "VALUES (1, '2026-03-01', 9999, ?)", {a});
    // Both validation flags are 0, so the transfer counts as arrived and gives Centro its 5 units.
    // The origin 9999 is neither of the two shops.
    s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                  "TLI_VALIDAR_STOCK_DESTINO) VALUES (1, 1, 101, 5, 0, 0)");
    Arrancar();
    NivelSeguridad = 5;
    VaciarAperturas();
    RegistrarVentanasProductos();
    // The clone copies the connection's settings but not its open state, so it is opened
    // explicitly. The local handle ends with SetUp, leaving the connection reachable by name only.
    QSqlDatabase db = QSqlDatabase::cloneDatabase(s.bd.NombreConexion(), kOtro);
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
  }
  void TearDown() override {
    TProductosPrueba::TearDown();
    VaciarAperturas();
    // Passing false fetches the connection without opening it again. The temporary handle is gone
    // by the end of the statement, as removeDatabase needs no handle left in use.
    QSqlDatabase::database(kOtro, false).close();
    QSqlDatabase::removeDatabase(kOtro);
  }
  // Switches the session's shop, site and employee together, so that steps are stamped with an
  // employee of the acting shop. An id other than Centro's is treated as Norte.
  void Puesto(qint64 optica) {
    IdOptica = optica;
    IdRubOptica = IdUbicacion = optica == a ? 1 : 2;
    IdEmpleado = optica == a ? kEmpleadoCentro : kEmpleadoNorte;
  }
  // Opens a fresh request list as the given shop. The session is switched first, so the new list
  // starts with that shop's globals. Lists already open are closed, so a pointer from an earlier
  // call must not be used afterwards.
  TfrmSolicitudes_Gestion* Lista(qint64 optica) {
    Puesto(optica);
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    // Deferred deletions normally wait for the event loop; delivering them here removes the closed
    // lists before the new one is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* l = TfrmGestion::MostrarGestion<TfrmSolicitudes_Gestion>(nullptr);
    QApplication::setActiveWindow(l);
    return l;
  }
  // Returns void because a fatal assertion needs that. If the button cannot be reached, the helper
  // returns without clicking and the test goes on.
  static void Click(QAbstractButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Norte's request through the dialog: the units typed, then "Si".
  qint64 Pedir(const QStringList& intentos) {
    // The handler is registered first because the dialog runs inside CreateSolicitud below. It
    // tries the given amounts in turn within the one dialog and returns the dialog's result.
    r.AlDialogo([this, intentos](QDialog* d) {
      auto* c = qobject_cast<TfrmSolicitud_Confirmar*>(d);
      EXPECT_NE(c, nullptr);
      // Rejecting ends the dialog when it is of another type, instead of leaving the call waiting.
      if (!c) return int(QDialog::Rejected);
      c->show();
      EXPECT_EQ(c->lblProducto->text(), "P101");
      EXPECT_EQ(c->lblOptica->text(), "Centro");
      for (const QString& u : intentos) {
        c->txtUnidades->setFocus();
        c->txtUnidades->selectAll();
        QTest::keyClick(c->txtUnidades, Qt::Key_Backspace);
        QTest::keyClicks(c->txtUnidades, u);
        QTest::mouseClick(c->btnSi, Qt::LeftButton);
        // An accepted amount ends the loop, so only refused ones are recorded. With "9" and "3"
        // against 5 units, vistos receives just the "5" shown after the first refusal.
        if (c->result() == QDialog::Accepted) break;
        vistos.push_back(c->txtUnidades->text());
      }
      return c->result();
    });
    // The request is made as Norte and the session stays there, so a test that continues as Centro
    // has to switch back.
    Puesto(b);
    return TfrmSolicitud_Confirmar::CreateSolicitud(nullptr, 101, "P101", a, "Centro", 5);
  }
  // Joins state, units, asked shop, asking shop and the employees who requested, approved,
  // delivered and denied. COALESCE turns a missing employee into 0, since one null would make the
  // whole concatenation null. A new request for 3 units reads 1:3:a:b:9102:0:0:0.
  QString Fila(qint64 id) {
    return Valor("SELECT SOL_ESTADO || ':' || SOL_UNIDADES || ':' || SOL_EMP_ID_ORIGEN || ':' || SOL_EMP_ID_DESTINO || ':' || "
                 "COALESCE(SOL_SOLICITADO_EPL_ID, 0) || ':' || COALESCE(SOL_APROBADO_EPL_ID, 0) || ':' || "
                 "COALESCE(SOL_ENTREGADO_EPL_ID, 0) || ':' || COALESCE(SOL_DENEGADO_EPL_ID, 0) FROM PR_SOLICITUDES WHERE SOL_ID = ?",
                 {id})
        .toString();
  }
  // Reads the displayed text of the first row only. A column that does not exist and an empty list
  // both give an empty string.
  QString Texto(TfrmSolicitudes_Gestion* l, const char* campo) {
    const int c = l->gridResultats->Columna(campo);
    if (c < 0 || l->cdsDatos->IsEmpty()) return {};
    return l->gridResultats->Modelo()->index(0, c).data().toString();
  }

  static inline const QString kOtro = QStringLiteral("otro_puesto");
  // The asking shop's id is fixed here, while Centro's is read from the configuration in SetUp.
  const qint64 b = 9601;
  qint64 a = 0;
  QStringList vistos;  // what the units showed after each refused "Si"
};

TEST_F(SolicitudesBD, NorteAsksCentroWhichApprovesAndDeliversEachStepStampedAndShown) {
  const qint64 id = Pedir({"9", "3"});
  ASSERT_GT(id, 0) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(r.Contiene("No puede especificar más Productos de los disponibles"));
  EXPECT_EQ(vistos, QStringList{"5"}) << "too many units are reset to the stock and the dialog stays open";
  EXPECT_EQ(Fila(id), QStringLiteral("1:3:%1:%2:%3:0:0:0").arg(a).arg(b).arg(kEmpleadoNorte));
  // The last two digits of the key equal the installation's CFG_RUB_ID; with a value of 1, keys
  // would look like 101 or 201.
  EXPECT_EQ(id % 100, Valor("SELECT CFG_RUB_ID FROM AX_CONFIG").toLongLong());
  // A request moves no stock.
  EXPECT_EQ(Valor("SELECT STOCK FROM \"PRD_Stock\"(101, ?, NULL)", {a}).toInt(), 5);

  auto* l = Lista(a);
  ASSERT_NE(l, nullptr);
  EXPECT_TRUE(l->rbExternas->isChecked());
  EXPECT_TRUE(l->rbSolicitado->isChecked());
  ASSERT_EQ(l->cdsDatos->RecordCount(), 1);
  EXPECT_TRUE(l->btnAprobar->isVisible() && l->btnAprobar->isEnabled());
  EXPECT_TRUE(l->btnDenegar->isVisible() && l->btnDenegar->isEnabled());
  EXPECT_FALSE(l->btnEntregar->isVisible());
  EXPECT_FALSE(l->btnEliminar->isVisible());
  EXPECT_EQ(Texto(l, "EMP_DESTINO"), "Norte");
  EXPECT_EQ(Texto(l, "EPL_SOLICITADO"), "Eva Norte");
  // Passes both when the column is absent and when it is present but hidden.
  EXPECT_EQ(l->gridResultats->Columna("EMP_ORIGEN") >= 0 && l->gridResultats->ColumnaVisible("EMP_ORIGEN"), false);
  r.Respuestas({Respuesta::Si});
  Click(l->btnAprobar);
  EXPECT_TRUE(r.Contiene("¿ Desea Aprobar esta Solicitud ?"));
  // Approval changes the state to 2 and fills the approver, leaving the requester and the units as
  // they were.
  EXPECT_EQ(Fila(id), QStringLiteral("2:3:%1:%2:%3:%4:0:0").arg(a).arg(b).arg(kEmpleadoNorte).arg(kEmpleadoCentro));
  EXPECT_FALSE(Valor("SELECT SOL_APROBADO_FECHA FROM PR_SOLICITUDES WHERE SOL_ID = ?", {id}).isNull());
  // Nothing left to approve: the empty list offers no step.
  EXPECT_EQ(l->cdsDatos->RecordCount(), 0);
  EXPECT_FALSE(l->btnAprobar->isEnabled());
  EXPECT_FALSE(l->btnDenegar->isEnabled());

  Click(l->rbAprobado);
  ASSERT_EQ(l->cdsDatos->RecordCount(), 1);
  EXPECT_TRUE(l->gridResultats->ColumnaVisible("SOL_APROBADO_FECHA"));
  EXPECT_FALSE(l->gridResultats->ColumnaVisible("SOL_SOLICITADO_FECHA"));
  EXPECT_EQ(Texto(l, "EPL_APROBADO"), "Ana Centro");
  EXPECT_FALSE(l->btnAprobar->isVisible());
  EXPECT_TRUE(l->btnEntregar->isVisible() && l->btnEntregar->isEnabled());
  r.Respuestas({Respuesta::Si});
  Click(l->btnEntregar);
  EXPECT_TRUE(r.Contiene("¿ Desea anotar esta Solicitud como Entregada ?"));
  // The fourth argument appears twice because the same Centro employee approved and delivered; the
  // approval stamp survives the delivery.
  EXPECT_EQ(Fila(id), QStringLiteral("3:3:%1:%2:%3:%4:%4:0").arg(a).arg(b).arg(kEmpleadoNorte).arg(kEmpleadoCentro));
  Click(l->rbEntregado);
  EXPECT_EQ(Texto(l, "EPL_ENTREGADO"), "Ana Centro");
  for (QToolButton* x : {l->btnAprobar, l->btnEntregar, l->btnDenegar}) EXPECT_FALSE(x->isVisible());

  // At Norte its own requests show the asked shop; a delivered one cannot be deleted.
  l = Lista(b);
  Click(l->rbPropias);
  Click(l->rbEntregado);
  ASSERT_EQ(l->cdsDatos->RecordCount(), 1);
  EXPECT_EQ(Texto(l, "EMP_ORIGEN"), "Centro");
  EXPECT_TRUE(l->btnEliminar->isVisible());
  EXPECT_FALSE(l->btnEliminar->isEnabled());
  // Norte's list set to Centro's shop offers Centro's steps to nobody here.
  Click(l->rbExternas);
  Click(l->rbSolicitado);
  // The first request is already delivered, so this new one is the only row in the requested
  // state.
  Pedir({"1"});
  l = Lista(b);
  // The filter now shows Centro's incoming requests, but the session still belongs to Norte, so
  // the buttons appear disabled.
  l->cmbOptica->setCurrentIndex(l->cmbOptica->findData(a));
  ASSERT_EQ(l->cdsDatos->RecordCount(), 1);
  EXPECT_TRUE(l->btnAprobar->isVisible());
  EXPECT_FALSE(l->btnAprobar->isEnabled());
  EXPECT_FALSE(l->btnDenegar->isEnabled());
}

TEST_F(SolicitudesBD, NothingAvailableMakesNoRequest) {
  Puesto(b);
  // With 0 units available the call returns 0 after a notice and writes no row.
  EXPECT_EQ(TfrmSolicitud_Confirmar::CreateSolicitud(nullptr, 101, "P101", a, "Centro", 0), 0);
  EXPECT_TRUE(r.Contiene("No hay unidades disponibles de este Producto en la Óptica Centro"));
  const qint64 id = Pedir({"0", "2"});
  EXPECT_EQ(id, Valor("SELECT MAX(SOL_ID) FROM PR_SOLICITUDES").toLongLong());
  EXPECT_EQ(Valor("SELECT SOL_UNIDADES FROM PR_SOLICITUDES WHERE SOL_ID = ?", {id}).toInt(), 2);
  EXPECT_TRUE(r.Contiene("Debe especificar al menos una Unidad"));
  // The refused call and the refused "0" left nothing behind; only the request for 2 units exists.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_SOLICITUDES").toInt(), 1);
  // The database refuses a request without units whoever writes it.
  QSqlQuery q(s.bd.Conexion());
  EXPECT_FALSE(q.exec("INSERT INTO PR_SOLICITUDES (SOL_ID, SOL_PRD_ID, SOL_UNIDADES) VALUES (5, 101, 0)"));
}

TEST_F(SolicitudesBD, AStepThatFindsTheRequestChangedSaysSoAndRefreshes) {
  const qint64 id = Pedir({"2"});
  ASSERT_GT(id, 0);
  // Centro approves at another workstation while this one is about to deny.
  auto* l = Lista(a);
  ASSERT_EQ(l->cdsDatos->RecordCount(), 1);
  // This has to come after the list has loaded. The list still shows the request in state 1 while
  // the database already holds state 2, which is the conflict the denial must detect.
  ASSERT_TRUE(Solicitudes::Paso(kOtro, Solicitudes::TPaso::Aprobar, id, a, 1, kEmpleadoCentro));
  r.Respuestas({Respuesta::Si});
  Click(l->btnDenegar);
  EXPECT_TRUE(r.Contiene("La Solicitud ha cambiado desde otro puesto")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Valor("SELECT SOL_ESTADO FROM PR_SOLICITUDES WHERE SOL_ID = ?", {id}).toInt(), 2);
  // The refresh reads the requested state again, and the approved request no longer belongs to it.
  EXPECT_EQ(l->cdsDatos->RecordCount(), 0);

  // Norte deletes its request while Centro approves another one.
  const qint64 otra = Pedir({"1"});
  l = Lista(b);
  Click(l->rbPropias);
  ASSERT_EQ(l->cdsDatos->RecordCount(), 1);
  ASSERT_TRUE(l->btnEliminar->isEnabled());
  ASSERT_TRUE(Solicitudes::Paso(kOtro, Solicitudes::TPaso::Aprobar, otra, a, 1, kEmpleadoCentro));
  r.Respuestas({Respuesta::Si});
  Click(l->btnEliminar);
  EXPECT_EQ(Valor("SELECT SOL_ESTADO FROM PR_SOLICITUDES WHERE SOL_ID = ?", {otra}).toInt(), 2) << "an approved request stays";
  EXPECT_EQ(l->cdsDatos->RecordCount(), 0);
  // The responder keeps its texts for the whole test, so the count covers the failed denial and
  // the failed deletion, one notice each.
  EXPECT_EQ(r.Textos().filter("La Solicitud ha cambiado desde otro puesto").size(), 2);
  // A requested one is deleted.
  const qint64 tercera = Pedir({"1"});
  l = Lista(b);
  Click(l->rbPropias);
  r.Respuestas({Respuesta::Si});
  Click(l->btnEliminar);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_SOLICITUDES WHERE SOL_ID = ?", {tercera}).toInt(), 0);
}

// Answers a notice only after a while, as a person does, with the list's timer running.
// `mientras` runs once while the first notice is open; `maximo` is the most notices open at once.
class TRespondedorLento : public TRespondedorPrueba {
 public:
  Respuesta Responder(TipoMensaje tipo, const QString& texto) override {
    // The base class records the text and picks the answer before the wait, so the notice is
    // already logged while it is open.
    const Respuesta r = TRespondedorPrueba::Responder(tipo, texto);
    // Counts this notice as open before taking the maximum; a second one raised during the wait
    // would bring it to 2.
    maximo = std::max(maximo, ++abiertos);
    // The callback is emptied before it is called, so a later or nested notice cannot run it
    // again.
    if (mientras) std::exchange(mientras, nullptr)();
    // The wait keeps processing events. With the timer at 20 ms, about 15 ticks fall within these
    // 300 ms, giving the poll every chance to open a second notice.
    QTest::qWait(300);
    --abiertos;
    return r;
  }
  std::function<void()> mientras;
  int abiertos = 0, maximo = 0;
};

TEST_F(SolicitudesBD, ThePollGivesOneNoticeAtATimeAndItsErrorsReachTheBoundary) {
  auto* l = Lista(a);
  ASSERT_TRUE(l->buscarAvisos->isActive());
  // The interval is in milliseconds, so the list normally polls every ten minutes; it is shortened
  // below for the test.
  EXPECT_EQ(l->buscarAvisos->interval(), 600000);
  TRespondedorLento lento;
  l->buscarAvisos->setInterval(20);
  QTest::qWait(200);
  EXPECT_TRUE(lento.Mensajes().empty()) << "nothing new";
  Puesto(b);
  // Created through the other connection, so the open list can learn of it only by polling.
  ASSERT_GT(Solicitudes::Crear(kOtro, 101, 1, a, b, kEmpleadoNorte), 0);
  Puesto(a);
  // Another request arrives while the first notice is still open: its notice waits its turn.
  lento.mientras = [this] { EXPECT_GT(Solicitudes::Crear(kOtro, 101, 2, a, b, kEmpleadoNorte), 0); };
  // Leaves room for two notices of 300 ms, one after the other, plus the ticks that raise them.
  QTest::qWait(1500);
  const QString aviso = QStringLiteral("ATENCIÓN !!! Se ha recibido una nueva Solicitud de Producto");
  EXPECT_EQ(lento.Textos(), QStringList({aviso, aviso}));
  EXPECT_EQ(lento.maximo, 1) << "notices never stack";
  EXPECT_EQ(l->cdsDatos->RecordCount(), 2) << "the list shows what arrived";
  // A request for another shop is no notice here.
  ASSERT_GT(Solicitudes::Crear(kOtro, 101, 1, b, a, kEmpleadoCentro), 0);
  QTest::qWait(200);
  EXPECT_EQ(lento.Mensajes().size(), 2u);

  s.bd.Definir("CREATE EXCEPTION PRUEBA_AVISO 'Fallo del aviso'");
  // The procedure is replaced by one that raises, so a later tick fails inside the timer's
  // handler, where no caller in the test could catch the error.
  s.bd.Definir("ALTER PROCEDURE SOL_AvisoNuevas RETURNS (AVISO SMALLINT) AS BEGIN EXCEPTION PRUEBA_AVISO; END");
  QTest::qWait(200);
  // Stopped before the check, as each further tick would raise the error again.
  l->buscarAvisos->stop();
  EXPECT_TRUE(lento.Contiene("Fallo del aviso")) << lento.Textos().join('|').toStdString();
}

TEST_F(SolicitudesBD, EditingADateOnTheCardStampsTheEmployeeAndMovesTheState) {
  const qint64 id = Pedir({"2"});
  ASSERT_GT(id, 0);
  Puesto(b);
  auto* n = TfrmFicha::CreateConId<TfrmSolicitudes>(nullptr, id);
  // Only the asked shop dates its steps.
  EXPECT_FALSE(n->datDenegado->isEnabled());
  EXPECT_TRUE(n->txtUnidades->isEnabled());
  // Norte's card is closed before the session changes shop, so the next card is opened entirely as
  // Centro.
  n->CerrarConfirmando(false, false);
  Puesto(a);
  auto* f = TfrmFicha::CreateConId<TfrmSolicitudes>(nullptr, id);
  QApplication::setActiveWindow(f);
  EXPECT_FALSE(f->btnNou->isVisible());
  EXPECT_FALSE(f->btnBorrar->isVisible());
  ASSERT_ALCANZABLE(f->datDenegado);
  Escribir(f->datDenegado, "04/03/2026");
  Guardar(f);
  EXPECT_FALSE(f->HayCambios()) << r.Textos().join('|').toStdString();
  // Typing the denial date alone gives state 4 and the session's employee in the last field;
  // approval and delivery stay at 0.
  EXPECT_EQ(Fila(id), QStringLiteral("4:2:%1:%2:%3:0:0:%4").arg(a).arg(b).arg(kEmpleadoNorte).arg(kEmpleadoCentro));
  EXPECT_EQ(f->cdsDatos->FieldByName("SOL_ESTADO")->AsInteger(), 4) << "the card reads the row again";
}

TEST_F(SolicitudesBD, TheProductListAsksTheShopOfItsFilterWithThatShopsStock) {
  Puesto(b);
  auto* l = TfrmGestion::MostrarGestion<TfrmProductos_Gestion>(nullptr);
  ASSERT_NE(l, nullptr);
  Click(l->btnOtros);
  EXPECT_FALSE(l->btnSolicitar->isVisible()) << "the own shop asks nobody";
  l->cmbOptica->setCurrentIndex(l->cmbOptica->findData(a));
  QApplication::processEvents();
  // Places the cursor on product 101, so that the request below is made for that row.
  ASSERT_TRUE(l->cdsDatos->Locate("PRD_ID", 101));
  ASSERT_EQ(l->cdsDatos->FieldByName("STOCK")->AsInteger(), 5);
  r.AlDialogo([](QDialog* d) {
    auto* c = qobject_cast<TfrmSolicitud_Confirmar*>(d);
    EXPECT_NE(c, nullptr);
    if (!c) return int(QDialog::Rejected);
    EXPECT_EQ(c->lblOptica->text(), "Centro");
    // The dialog's limit is the 5 units of the filtered shop, not the stock of Norte, which is
    // asking.
    EXPECT_EQ(c->Disponibles, 5);
    c->txtUnidades->selectAll();
    QTest::keyClicks(c->txtUnidades, "4");
    QTest::mouseClick(c->btnSi, Qt::LeftButton);
    return c->result();
  });
  Click(l->btnSolicitar);
  // The query needs no condition because this is the only request. The filtered shop is stored as
  // origin and the session's shop as destination.
  EXPECT_EQ(Valor("SELECT SOL_UNIDADES || ':' || SOL_EMP_ID_ORIGEN || ':' || SOL_EMP_ID_DESTINO FROM PR_SOLICITUDES").toString(),
            QStringLiteral("4:%1:%2").arg(a).arg(b));
}

}  // namespace
