// Transfers between shops on a real Firebird server on loopback, the program started as a
// workstation (Lentora.ini naming the server, the application account under its role): a
// transfer made at a third shop walked through the exit at its origin and the arrival at its
// destination through the card, the session moved from shop to shop as each shop's staff sit
// down; and a second workstation, connected as the program connects, acting meanwhile. After
// every step: the button at each side, each shop's pending rows, the line's colour and the
// stock at both shops against a hand-written table and a bare sum.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <set>

#include "dataset/Transaccion.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Grid.h"
#include "products/Entrada_CodiBarres_AmbUnitats.h"
#include "products/Productos_PteValidar.h"
#include "products/Productos_Rutinas.h"
#include "products/Productos_Transferencias.h"
#include "products/Productos_Transferencias_Reglas.h"
#include "products/Ventanas_Productos.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorFirebird.h"

namespace {

// Centro has no constant here: its key is the lowest shop already in the database, read in SetUp.
constexpr qint64 kEmpleado = 9001, kNorte = 9501, kSur = 9502, kAlmacen = 9503;

// Three connections meet here: the program's own, kAdmin for seeding and reading back, and kOtro
// for the second workstation. There is one program instance, so a test changes shop by calling
// Puesto before it opens a card.
class TransferenciasServidor : public ::testing::Test {
 protected:
  void SetUp() override {
    // User settings go to a temporary folder, so a run neither reads nor changes those of whoever
    // runs it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    QString error;
    // An empty name means failure, with the reason in error. The call also fills puesto_, which
    // both the program's setup and the second connection use below. When an assertion stops SetUp,
    // TearDown still runs, so it has to cope with modules that were never created.
    const QString fichero = TBaseDatosPrueba::EnServidor(servidor_, carpeta_, kAdmin, &puesto_, &error);
    ASSERT_FALSE(fichero.isEmpty()) << error.toStdString();
    centro = Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    Admin("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Centro', EMP_RUB_ID = 1 WHERE ID = ?", {centro});
    // The EMP_RUB_ID values 1 to 4 must agree with the numbers Puesto gives the session for the
    // same shops.
    for (const auto& [id, nombre, rub] : {std::tuple{kNorte, "Norte", 2}, {kSur, "Sur", 3}, {kAlmacen, "Almacen", 4}})
      Admin("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL, EMP_RUB_ID) VALUES (?, ?, ?)", {id, nombre, rub});
    Admin("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Pau', 'Prueba', 0)",
          {kEmpleado, centro});
    Admin("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_NOMBRE, PRD_PVC, PRD_IVA) VALUES (101, ?, 5, 'Estuche', 4, 21)",
          {centro});
    // Centro got 5 cases from the warehouse earlier.
    Admin("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO) "
          "VALUES (1, CURRENT_TIMESTAMP - 1, ?, ?)", {kAlmacen, centro});
    // Both flags are 0, so this line already counts in stock: Centro starts every test with 5
    // units of product 101.
    Admin("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
          "TLI_VALIDAR_STOCK_DESTINO) VALUES (1, 1, 101, 5, 0, 0)");

    // The workstation's folder must be ready before the data module starts, because the module is
    // pointed at that same folder.
    TBaseDatosPrueba::PrepararPuesto(servidor_, carpeta_, fichero, puesto_);
    data_ = std::make_unique<TdmData>();
    data_->SetCarpetaPrograma(carpeta_.path() + QLatin1Char('/'));
    ASSERT_TRUE(data_->DataModuleCreate({"Lentora"})) << r.Textos().join(" | ").toStdString();
    ASSERT_EQ(r.Textos(), QStringList{}) << "messages at the start";
    rutinas_ = std::make_unique<TdmProductos_Rutinas>(nullptr);
    // The global only borrows the module that rutinas_ owns, so TearDown clears it before
    // destroying the module.
    dmProductos_Rutinas = rutinas_.get();
    IdEmpleado = kEmpleado;
    NivelSeguridad = 5;
    // There is no main window here, so the MDI area is null. TearDown counts on finding the cards
    // among the top-level widgets.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    VaciarAperturas();
    RegistrarVentanasProductos();
    // The other workstation, connected as the program connects.
    ASSERT_TRUE(AbrirConexion(kOtro, puesto_, &error)) << error.toStdString();
  }
  // The order matters: windows first, then the modules they use, and the two named connections
  // last.
  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Qt postpones deletions made with deleteLater until an event loop handles them. Sending those
    // events now destroys the windows while the modules still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    Servicios() = TServicios{};
    dmProductos_Rutinas = nullptr;
    rutinas_.reset();
    data_.reset();
    for (const QString& n : {kAdmin, kOtro}) {
      // The temporary connection object is gone by the end of this statement, so removeDatabase
      // finds no copy of it in use here. Passing false keeps Qt from reopening a closed connection
      // just to close it.
      QSqlDatabase::database(n, false).close();
      QSqlDatabase::removeDatabase(n);
    }
    qunsetenv("LENTORA_APP_PASSWORD");
    IdEmpleado = 0;
    QLocale::setDefault(previo_);
  }
  // A failed statement is recorded as a test failure and the query is returned anyway, so callers
  // need no error path. This connection is apart from the program's, so it sees only what the
  // program has committed.
  QSqlQuery Admin(const QString& sql, const QVariantList& valores = {}) {
    QSqlQuery q(QSqlDatabase::database(kAdmin, false));
    if (!q.prepare(sql)) {
      ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
      return q;
    }
    for (const QVariant& v : valores) q.addBindValue(v);
    if (!q.exec()) ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q;
  }
  // No row gives an invalid QVariant, which toInt and toLongLong turn into 0.
  QVariant Valor(const QString& sql, const QVariantList& valores = {}) {
    QSqlQuery q = Admin(sql, valores);
    return q.next() ? q.value(0) : QVariant();
  }
  // The session of a shop's own workstation.
  void Puesto(qint64 optica) {
    IdOptica = optica;
    // Both numbers are set alike, which puts the session at its own shop's workstation. Any shop
    // other than the first three gets 4, the number given to Almacen.
    IdRubOptica = IdUbicacion = optica == centro ? 1 : optica == kNorte ? 2 : optica == kSur ? 3 : 4;
  }
  // A negative id asks for a new card. The window is made active because the simulated keys and
  // focus changes depend on it.
  TfrmProductos_Transferencias* Abrir(qint64 id) {
    auto* f = id < 0 ? TfrmFicha::CreateNueva<TfrmProductos_Transferencias>(nullptr)
                     : TfrmFicha::CreateConId<TfrmProductos_Transferencias>(nullptr, id);
    QApplication::setActiveWindow(f);
    return f;
  }
  // The card may be destroyed by the time this returns, so anything needed from it, such as its
  // key, must be read before.
  static void Cerrar(TfrmFicha* f) {
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static void Elegir(QComboBox* c, const QString& texto) {
    ASSERT_ALCANZABLE(c);
    c->setFocus();
    // A combo box joins keys typed within this interval into one search text. Waiting it out keeps
    // "Norte" from being added to letters typed just before.
    QTest::qWait(QApplication::keyboardInputInterval() + 20);
    QTest::keyClicks(c, texto);
    QTest::keyClick(c, Qt::Key_Tab);
    ASSERT_EQ(c->currentText(), texto);
  }
  static void Click(QToolButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // The answers are queued before F5 because the dialogs block while they are open. The first
  // dialog gets the units and then the product, each confirmed with Return.
  void LeerCodigo(TfrmProductos_Transferencias* f, qint64 producto, int unidades) {
    r.AlDialogo([=](QDialog* d) {
      auto* dlg = qobject_cast<TfrmEntrada_CodiBarres_AmbUnitats*>(d);
      EXPECT_NE(dlg, nullptr);
      if (!dlg) return int(QDialog::Rejected);
      dlg->show();
      for (auto [e, t] : {std::pair{dlg->txtUnitats, QString::number(unidades)}, {dlg->txtDada, QString::number(producto)}}) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, t);
        QTest::keyClick(e, Qt::Key_Return);
      }
      return dlg->result();
    });
    // The dialog that follows the reading is declined, so one call enters one product.
    r.AlDialogo([](QDialog*) { return int(QDialog::Rejected); });
    QTest::keyClick(f, Qt::Key_F5);
  }
  // This is the figure the database's own procedure gives. Suma works it out separately from the
  // lines, so an error in one does not hide in the other.
  int Stock(qint64 en) { return Valor("SELECT STOCK FROM \"PRD_Stock\"(101, ?, NULL)", {en}).toInt(); }
  // Arrivals count once the destination flag is 0 and exits once the origin flag is 0. For Centro
  // after the exit that is 5 - 2 = 3. COALESCE gives 0 for a shop without lines, where the sums
  // would be null.
  int Suma(qint64 en) {
    return Valor("SELECT COALESCE(SUM(IIF(T.TRA_EMP_ID_DESTINO = ? AND L.TLI_VALIDAR_STOCK_DESTINO = 0, L.TLI_UNIDADES, 0)) "
                 "- SUM(IIF(T.TRA_EMP_ID_ORIGEN = ? AND L.TLI_VALIDAR_STOCK_ORIGEN = 0, L.TLI_UNIDADES, 0)), 0) "
                 "FROM PR_TRA_LINEAS L JOIN PR_TRANSFERENCIAS T ON T.TRA_ID = L.TLI_TRA_ID "
                 "WHERE L.TLI_PRD_ID = 101 AND L.TLI_OCULTO = 0",
                 {en, en})
        .toInt();
  }
  // The rows "Movimientos Pendientes de Validar" shows at a shop's workstation.
  QStringList Pendientes(qint64 optica) {
    // The session stays at this shop afterwards, so a caller that goes on to act must call Puesto
    // again.
    Puesto(optica);
    auto* l = TfrmGestion::MostrarGestion<TfrmProductos_PteValidar>(nullptr);
    QStringList filas;
    if (!l) return filas;
    for (l->cdsDatos->First(); !l->cdsDatos->Eof(); l->cdsDatos->Next())
      filas << l->cdsDatos->FieldByName("CONCEPTO")->AsString() + ":" + l->cdsDatos->FieldByName("UNIDADES")->AsString();
    l->Cerrar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return filas;
  }
  // Each line gives two digits, exit then arrival, in key order with a space between lines. "01"
  // is one line whose exit is validated and whose arrival is not.
  QString Flags(qint64 id) {
    return Valor("SELECT LIST(TLI_VALIDAR_STOCK_ORIGEN || '' || TLI_VALIDAR_STOCK_DESTINO, ' ') FROM "
                 "(SELECT * FROM PR_TRA_LINEAS WHERE TLI_TRA_ID = ? ORDER BY TLI_ID)", {id})
        .toString();
  }

  static inline const QString kAdmin = QStringLiteral("transferencias_administrador");
  static inline const QString kOtro = QStringLiteral("transferencias_otro_puesto");
  // Members are destroyed in reverse order, so the modules would go before the server object, and
  // the temporary folders last.
  QTemporaryDir ajustes_, carpeta_;
  QLocale previo_;
  TServidorFirebird servidor_;
  TParametrosConexion puesto_;
  TRespondedorPrueba r;
  std::unique_ptr<TdmData> data_;
  std::unique_ptr<TdmProductos_Rutinas> rutinas_;
  qint64 centro = 0;
};

// Sur is neither origin nor destination, so nothing is validated by making the transfer, and both
// shops have to act in turn.
TEST_F(TransferenciasServidor, MadeAtAThirdShopThenExitAtTheOriginAndArrivalAtTheDestination) {
  // Sur sends for Centro's cases to go to Norte: 2 units.
  Puesto(kSur);
  auto* f = Abrir(-1);
  Elegir(f->cmbOrigen, "Centro");
  Elegir(f->cmbDestino, "Norte");
  f->txtConcepto->setFocus();
  QTest::keyClicks(f->txtConcepto, "Reparto");
  LeerCodigo(f, 101, 2);
  ASSERT_EQ(f->cdsLineas->RecordCount(), 1) << r.Textos().join('|').toStdString();
  // Centro holds 5 and 2 are asked for, so the line is not short. It shows 3 because it is
  // pending.
  EXPECT_EQ(f->ColorLinea(0), 3);
  Click(f->btnGuardar);
  ASSERT_FALSE(f->HayCambios()) << r.Textos().join('|').toStdString();
  // The key is taken after saving and before Cerrar, which destroys the card.
  const qint64 id = f->Clave();
  Cerrar(f);

  struct Paso {
    const char* nombre;
    bool botonCentro, botonNorte;
    QStringList enCentro, enNorte;
    int color, stockCentro, stockNorte;
    const char* flags;
  };
  // Each check opens the saved transfer afresh at both shops, so it tests what was stored and not
  // what a card remembers. It leaves the session at Norte, which is why each step below calls
  // Puesto first.
  auto comprobar = [&](const Paso& p) {
    SCOPED_TRACE(p.nombre);
    EXPECT_EQ(Flags(id), p.flags);
    Puesto(centro);
    auto* o = Abrir(id);
    EXPECT_EQ(o->btnValidar->isEnabled(), p.botonCentro);
    EXPECT_EQ(o->ColorLinea(0), p.color);
    Cerrar(o);
    Puesto(kNorte);
    auto* d = Abrir(id);
    EXPECT_EQ(d->btnValidar->isEnabled(), p.botonNorte);
    Cerrar(d);
    EXPECT_EQ(Pendientes(centro), p.enCentro);
    EXPECT_EQ(Pendientes(kNorte), p.enNorte);
    EXPECT_EQ(Stock(centro), p.stockCentro);
    EXPECT_EQ(Stock(kNorte), p.stockNorte);
    EXPECT_EQ(Stock(centro), Suma(centro));
    EXPECT_EQ(Stock(kNorte), Suma(kNorte));
  };
  // Nothing has moved yet: Centro still counts its 5. Norte has no pending row and no button,
  // because its arrival cannot come before the exit.
  comprobar({"made at Sur", true, false, {"Reparto:2"}, {}, 3, 5, 0, "11"});

  Puesto(centro);
  auto* o = Abrir(id);
  // The answer has to be waiting before the click, since the confirmation opens inside it.
  r.Respuestas({Respuesta::Si});
  Click(o->btnValidar);
  Cerrar(o);
  // Between the two validations the 2 units belong to neither stock: Centro has dropped to 5 - 2 =
  // 3 and Norte is still at 0.
  comprobar({"exit validated at Centro", false, true, {}, {"Reparto:2"}, 3, 3, 0, "01"});

  Puesto(kNorte);
  auto* d = Abrir(id);
  r.Respuestas({Respuesta::Si});
  Click(d->btnValidar);
  Cerrar(d);
  // With both flags at 0 the colour returns to 0 and the units count at Norte, 3 + 2 making up the
  // first 5.
  comprobar({"arrival validated at Norte", false, false, {}, {}, 0, 3, 2, "00"});
  EXPECT_TRUE(r.Contiene("¿ Desea validar la Salida de estos Productos ?"));
  EXPECT_TRUE(r.Contiene("¿ Desea validar la Llegada de estos Productos ?"));
  // A transaction left open on the program's connection would hold its changes back from the other
  // workstations.
  EXPECT_EQ(TTransaccion::Abierta(QString::fromLatin1(TdmData::NombreConexion)), nullptr);
}

TEST_F(TransferenciasServidor, AnotherWorkstationValidatingMeanwhileIsToldOrReopened) {
  // The keys are fixed at 20 so that the second connection can name the transfer without looking
  // it up.
  Admin("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO, TRA_CONCEPTO) "
        "VALUES (20, CURRENT_TIMESTAMP, ?, ?, 'Reparto')", {centro, kNorte});
  Admin("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
        "TLI_VALIDAR_STOCK_DESTINO) VALUES (20, 20, 101, 1, 1, 1)");
  // Norte adds a unit while Centro's other workstation validates the exit.
  Puesto(kNorte);
  auto* d = Abrir(20);
  // The row has to be current before the click, so that the plus button has a line to act on.
  d->gridLineas->Vista()->setCurrentIndex(d->gridLineas->Modelo()->index(0, 0));
  Click(d->btnMas);
  // The second workstation validates the stored single unit, 5 - 1 = 4, while the card holds 2
  // that are not saved yet.
  Transferencias::ValidarSalida(kOtro, 20);
  EXPECT_EQ(Stock(centro), 4);
  // Norte is not the origin, so saving its change sets the exit back to pending. The unit already
  // taken from Centro counts there again, 4 back to 5.
  Click(d->btnGuardar);
  ASSERT_FALSE(d->HayCambios()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Flags(20), "11") << "the two units wait for Centro again";
  EXPECT_EQ(Stock(centro), 5);
  Cerrar(d);

  // Two Norte workstations validating the arrival: one does it, the other is told.
  Transferencias::ValidarSalida(kOtro, 20);
  Puesto(kNorte);
  d = Abrir(20);
  // The card was loaded before the other workstation acted, so its button stays enabled and the
  // clash only shows when it is clicked.
  ASSERT_TRUE(d->btnValidar->isEnabled());
  Transferencias::ValidarLlegada(kOtro, 20);
  r.Respuestas({Respuesta::Si});
  Click(d->btnValidar);
  EXPECT_TRUE(r.Contiene("La Llegada de estos Productos ya estaba validada")) << r.Textos().join('|').toStdString();
  EXPECT_FALSE(d->btnValidar->isEnabled());
  // The arrival counts once: 2 units at Norte, not 4.
  EXPECT_EQ(Stock(kNorte), 2);
  EXPECT_EQ(Stock(kNorte), Suma(kNorte));
  EXPECT_EQ(Stock(centro), Suma(centro));
  EXPECT_EQ(TTransaccion::Abierta(QString::fromLatin1(TdmData::NombreConexion)), nullptr);
}

}  // namespace
