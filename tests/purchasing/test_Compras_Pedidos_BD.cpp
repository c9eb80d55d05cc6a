// The purchase order driven like a person: lines typed into the grid and saved with the order,
// filled from the sales still to order, the grid's price rule, the printout and the e-mail to
// the supplier on the local SMTP server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <set>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "products/Ventanas_Productos.h"
#include "purchasing/Compras_Pedidos.h"
#include "purchasing/Ventanas_Compras.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorSmtp.h"
#include "tests/support/SesionPrueba.h"

namespace {

constexpr qint64 kSur = 900, kNorte = 901;  // suppliers: spectacle and contact lenses; frames

// Fixture for the real card on a test database. `s` holds the database and the session, `r`
// answers the message boxes and keeps their texts. Answers must be queued before the click that
// raises the question, since the click does not return until the box is closed.
class Pedidos : public ::testing::Test {
 protected:
  void SetUp() override {
    // The grid's layout is kept per user: each test starts from none.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    // Spanish format makes the grid show 15,73 with a comma, which is what the tests read. The
    // previous locale comes back in TearDown.
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The session works in the first shop of the database; `otra` is a second one, used to prove
    // that its sales and its mail account are kept apart.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    otra = optica + 9000;
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Otra')", {otra});
    // The port is missing on purpose: each mail test starts its own server and writes the port it
    // got. The phone, postcode and town reappear in the body of the e-mail.
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Óptica Sol', EMP_E_MAIL = 'tienda@sol.test', "
                  "EMP_SMTP_SERVIDOR = '127.0.0.1', EMP_SMTP_AUTENTICACION = 0, EMP_TELF_1 = '911222333', "
                  "EMP_DIRECCION = 'Calle Mayor 1', EMP_CODIGO_POSTAL = '28001', EMP_POBLACION = 'Madrid' WHERE ID = ?",
                  {optica});
    // The flags decide the product groups offered for a supplier: PRV_CRIS and PRV_LENT give 2 and
    // 3, PRV_MONT gives 1. This supplier has an e-mail address and the next one has none, which
    // the mail tests rely on.
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS, PRV_LENT, "
                  "PRV_E_MAIL) VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL', 1, 1, 'pedidos@sur.test')", {kSur});
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT) "
                  "VALUES (?, 0, 'Monturas Norte', 'Monturas Norte SA', 1)", {kNorte});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (500, ?, 'Ana', 'Ruiz')", {optica});
    // Costs are visible from level 3 and orders can be changed from level 4. The tests run at 5,
    // above both, except the one about levels.
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PRECIOS_COSTE_NIV_ID_ACCES = 3, CFG_STOCK_MODIFICAR_NIV_ID = 4");
    // The rows above go in before the session starts. Tests that later change a shop or supplier
    // the session already holds call Refresh on the dataset concerned.
    ASSERT_TRUE(s.Iniciar());
    nivelPrevio_ = NivelSeguridad;
    NivelSeguridad = 5;
    // Without an MDI area the cards open as top-level windows, which is where TearDown looks for
    // them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  // A failed ASSERT can leave cards open, so they are closed here while the session still exists.
  // Closing only schedules the deletion; the DeferredDelete events must be sent by hand, as no
  // event loop runs to do it.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLocale::setDefault(previo_);
    NivelSeguridad = nivelPrevio_;
    VaciarAperturas();
  }
  // VTA_PRESUPUESTO is the opposite of VTA_VENTA, so `venta` = 0 makes the row a quotation. Client
  // 500 is the "Ana Ruiz" that later shows in the line and on the printout.
  void Venta(qint64 id, qint64 empresa, int venta = 1, int oculto = 0, int noSeguimiento = 0) {
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_FECHA, VTA_VENTA, VTA_PRESUPUESTO, VTA_OCULTO, "
                  "VTA_ENCARGO_NO_SEGUIMIENTO) VALUES (?, ?, 500, CURRENT_DATE, ?, ?, ?, ?)",
                  {id, empresa, venta, 1 - venta, oculto, noSeguimiento});
  }
  void Linea(qint64 id, qint64 venta, qint64 prv, int grupo, int pedir, const QString& nombre = {}) {
    s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PEDIR, VPR_PRG_ID, VPR_PRV_ID, VPR_NOMBRE, "
                  "VPR_UNIDADES, VPR_PVO, VPR_PVP, VPR_IVA, VPR_CRIS_ESFERA) VALUES (?, ?, ?, ?, ?, ?, ?, 2, 12.5, 40, 21, -1.25)",
                  {id, optica, venta, pedir, grupo, prv, nombre.isEmpty() ? QStringLiteral("Lente %1").arg(id) : nombre});
  }
  // Two suppliers, two groups, a line already ordered, a quotation, a hidden sale, a sale
  // without follow-up and a sale of another shop.
  void VentasPendientes() {
    Venta(1, optica);
    Linea(11, 1, kSur, 2, 1);
    Linea(12, 1, kSur, 2, 0);    // not to order
    Linea(13, 1, kNorte, 2, 1);  // another supplier
    Linea(14, 1, kSur, 3, 1);    // another group
    Linea(15, 1, kSur, 2, 1);    // already ordered
    s.bd.Ejecutar("INSERT INTO CO_PEDIDOS (PED_ID, PED_EMP_ID, PED_PRV_ID, PED_PRG_ID) VALUES (77, ?, ?, 2)", {optica, kSur});
    s.bd.Ejecutar("INSERT INTO CO_PED_LINEAS (PLI_ID, PLI_PED_ID, PLI_VPR_ID, PLI_UNIDADES) VALUES (770, 77, 15, 1)");
    Venta(2, optica, 0);
    Linea(21, 2, kSur, 2, 1);  // quotation
    Venta(3, optica, 1, 1);
    Linea(31, 3, kSur, 2, 1);  // hidden
    Venta(4, optica, 1, 0, 1);
    Linea(41, 4, kSur, 2, 1);  // no follow-up
    Venta(5, otra);
    Linea(51, 5, kSur, 2, 1);  // another shop
    Venta(6, optica);
    Linea(61, 6, kSur, 2, 1);
  }
  // Qt gives keyboard focus only inside the active window, so the card is activated for the
  // keystrokes to find their widget.
  TfrmCompras_Pedidos* Nuevo() {
    auto* f = TfrmFicha::CreateNueva<TfrmCompras_Pedidos>(nullptr);
    QApplication::setActiveWindow(f);
    return f;
  }
  // Sale lines held by the card, saved or not. Being a set, it does not show a line that appears
  // twice; where that matters, the total of units tells.
  static std::set<qint64> LineasVenta(TfrmCompras_Pedidos* f) {
    std::set<qint64> out;
    const int i = f->cdsLineas->FieldByName("PLI_VPR_ID")->Index();
    for (int r = 0; r < f->cdsLineas->RecordCount(); ++r) out.insert(f->cdsLineas->ValueAt(r, i).toLongLong());
    return out;
  }
  // Once a cell is being edited the focus belongs to its editor and no longer to the grid. Asking
  // again for each key sends the first to the grid and the following ones to the editor.
  QWidget* Foco(TfrmCompras_Pedidos* f) {
    return QApplication::focusWidget() ? QApplication::focusWidget() : f->gridPedidos->Vista();
  }
  // Row and column are located through the grid's model, so the test does not depend on the order
  // of the columns.
  void Celda(TfrmCompras_Pedidos* f, int fila, const char* campo) {
    f->gridPedidos->Vista()->setFocus();
    f->gridPedidos->Vista()->setCurrentIndex(f->gridPedidos->Modelo()->index(fila, f->gridPedidos->Columna(campo)));
    QApplication::processEvents();
  }
  // Return ends the edit, and the extra rounds of events let whatever it queued finish before the
  // test reads the results. Characters go through Latin-1, so texts outside it cannot be typed
  // this way.
  void Teclear(TfrmCompras_Pedidos* f, const QString& texto) {
    for (QChar c : texto) {
      QTest::keyClick(Foco(f), c.toLatin1());
      QApplication::processEvents();
    }
    QTest::keyClick(Foco(f), Qt::Key_Return);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // Gives the text as the user sees it, formatted with the locale, and not the value in the
  // dataset.
  QString Mostrado(TfrmCompras_Pedidos* f, int fila, const char* campo) {
    return f->gridPedidos->Modelo()->data(f->gridPedidos->Modelo()->index(fila, f->gridPedidos->Columna(campo))).toString();
  }

  QTemporaryDir ajustes_;
  QLocale previo_;
  int nivelPrevio_ = 0;
  TRespondedorPrueba r;
  TSesionPrueba s;
  qint64 optica = 0, otra = 0;
};

TEST_F(Pedidos, LineasTecleadasSeGuardanConElPedidoYSuTotal) {
  auto* f = Nuevo();
  EXPECT_EQ(f->windowTitle(), "Pedidos (Añadiendo)");
  EXPECT_EQ(f->cdsDatos->FieldByName("PED_EMP_ID")->AsLargeInt(), optica);
  EXPECT_EQ(f->cdsDatos->FieldByName("PED_FECHA")->AsDateTime().date(), QDate::currentDate());
  // The supplier is entered by code, and Return is what makes the card look it up and show its
  // name.
  f->txtProveedor_Codigo->setFocus();
  QTest::keyClicks(f->txtProveedor_Codigo, QString::number(kSur));
  QTest::keyClick(f->txtProveedor_Codigo, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(f->txtProveedor->text(), "Lentes Sur SL");
  // The supplier's groups only: spectacle and contact lenses.
  EXPECT_EQ(f->cdsGrups->RecordCount(), 2);
  // The group comes after the supplier because choosing a supplier empties it.
  f->cdsDatos->FieldByName("PED_PRG_ID")->SetValue(2);

  // Two lines typed into the grid: units, then cost with a margin.
  f->gridPedidos->AnadirFila();
  QApplication::processEvents();
  // Margin and VAT are typed before the cost, so entering 10 completes the triangle: 10 x 1.30 x
  // 1.21 = 15.73. The second line has units alone, which is enough for it to be saved.
  Celda(f, 0, "PLI_UNIDADES");
  Teclear(f, "3");
  Celda(f, 0, "PLI_MARGEN_COMERCIAL");
  Teclear(f, "30");
  Celda(f, 0, "PLI_IVA");
  Teclear(f, "21");
  Celda(f, 0, "PLI_PVC");
  Teclear(f, "10");
  EXPECT_EQ(Mostrado(f, 0, "PLI_PVP"), "15,73");
  f->gridPedidos->AnadirFila();
  QApplication::processEvents();
  Celda(f, 1, "PLI_UNIDADES");
  Teclear(f, "4");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  // A save that goes well shows no message; if one appears, its text is printed with the failure.
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  const qint64 id = f->Clave();
  QSqlQuery q = s.bd.Ejecutar("SELECT PED_PRV_ID, PED_PRG_ID, PED_EPL_ID, PED_TOTAL_UNIDADES FROM CO_PEDIDOS WHERE PED_ID = ?", {id});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong(), kSur);
  EXPECT_EQ(q.value(1).toInt(), 2);
  EXPECT_EQ(q.value(2).toLongLong(), IdEmpleado);
  // The header total is the sum of the lines, 3 + 4 = 7.
  EXPECT_EQ(q.value(3).toInt(), 7);
  QSqlQuery l = s.bd.Ejecutar("SELECT PLI_UNIDADES, PLI_PVC, PLI_PVP, PLI_MARGEN_COMERCIAL, PLI_EMP_ID FROM CO_PED_LINEAS "
                              "WHERE PLI_PED_ID = ? ORDER BY PLI_ID", {id});
  ASSERT_TRUE(l.next());
  EXPECT_EQ(l.value(0).toInt(), 3);
  EXPECT_DOUBLE_EQ(l.value(1).toDouble(), 10.0);
  EXPECT_DOUBLE_EQ(l.value(2).toDouble(), 15.73);
  EXPECT_EQ(l.value(3).toInt(), 30);
  EXPECT_EQ(l.value(4).toLongLong(), optica);
  ASSERT_TRUE(l.next());
  EXPECT_EQ(l.value(0).toInt(), 4);
  EXPECT_FALSE(l.next());

  // A deleted line goes with the next save, and the total follows.
  Celda(f, 0, "PLI_NOMBRE");
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnProducto_Eliminar, Qt::LeftButton);
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(s.bd.Valor("SELECT PED_TOTAL_UNIDADES FROM CO_PEDIDOS WHERE PED_ID = ?", {id}).toInt(), 4);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_PED_LINEAS WHERE PLI_PED_ID = ?", {id}).toInt(), 1);
  // The whole order with its lines.
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnBorrar, Qt::LeftButton);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_PED_LINEAS WHERE PLI_PED_ID = ?", {id}).toInt(), 0);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_PEDIDOS WHERE PED_ID = ?", {id}).toInt(), 0);
}

// The rule as the grid applies it when a cost is typed. A margin sets the sale price, 10 x 1.30 x
// 1.21 = 15.73; without one, an existing price is kept and gives the margin, 100 x 24.2 / 12.1 -
// 100 = 100; without either, both stay empty.
TEST_F(Pedidos, PrecioDeLaLinea) {
  struct Caso { const char* caso; QVariant margen, pvp; const char* coste; QVariant pvpFinal, margenFinal; };
  const Caso casos[] = {
      {"ConMargen", 30, QVariant(), "10", 15.73, 30},
      {"SinMargenGuardaLaVentaYCalculaElMargen", QVariant(), 24.2, "10", 24.2, 100},
      {"SinMargenNiVenta", QVariant(), QVariant(), "10", QVariant(), QVariant()},
  };
  auto* f = Nuevo();
  f->cdsDatos->FieldByName("PED_PRV_ID")->SetValue(kSur);
  f->cdsDatos->FieldByName("PED_PRG_ID")->SetValue(2);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caso);
    // The cases share one card and each adds its own row, so the cost is typed in the last one.
    // The row is posted first to have a finished record to edit.
    f->cdsLineas->Append();
    f->cdsLineas->FieldByName("PLI_IVA")->SetValue(21);
    f->cdsLineas->FieldByName("PLI_MARGEN_COMERCIAL")->SetValue(c.margen);
    f->cdsLineas->FieldByName("PLI_PVP")->SetValue(c.pvp);
    f->cdsLineas->Post();
    Celda(f, f->cdsLineas->RecordCount() - 1, "PLI_PVC");
    Teclear(f, c.coste);
    TField* pvp = f->cdsLineas->FieldByName("PLI_PVP");
    TField* margen = f->cdsLineas->FieldByName("PLI_MARGEN_COMERCIAL");
    // The two field pointers read the current record, so the cursor is put back on the row just
    // typed.
    f->cdsLineas->Last();
    if (c.pvpFinal.isNull()) EXPECT_TRUE(pvp->IsNull()) << pvp->AsString().toStdString();
    else EXPECT_DOUBLE_EQ(pvp->AsFloat(), c.pvpFinal.toDouble());
    if (c.margenFinal.isNull()) EXPECT_TRUE(margen->IsNull() || margen->AsInteger() == 0);
    else EXPECT_EQ(margen->AsInteger(), c.margenFinal.toInt());
  }
}

// One row per way of asking. -1 stands for everything pending in the shop, which leaves concept
// and number blank; a sale number fills both, even for a quotation that brings no lines.
TEST_F(Pedidos, LlenarDesdeVentasPendientes) {
  VentasPendientes();
  struct Caso {
    const char* caso;
    qint64 venta, prvPrevio;
    std::set<qint64> lineas;
    const char *concepto, *numero;
  };
  const Caso casos[] = {
      {"UnaVenta", 1, 0, {11}, "Venta nº 1", "P-1"},
      {"TodasLasDeLaOptica", -1, 0, {11, 61}, "", ""},
      {"VentaDeOtraOptica", 5, 0, {51}, "Venta nº 5", "P-5"},
      {"Presupuesto", 2, 0, {}, "Venta nº 2", "P-2"},
      {"ProveedorYaPuestoSeQueda", 1, kNorte, {11}, "Venta nº 1", "P-1"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caso);
    auto* f = Nuevo();
    if (c.prvPrevio) f->cdsDatos->FieldByName("PED_PRV_ID")->SetValue(c.prvPrevio);
    if (c.venta == -1) f->PedirProductosPendientes(kSur, 2);
    else f->PedirProductosVenta(c.venta, kSur, 2);
    EXPECT_EQ(LineasVenta(f), c.lineas);
    EXPECT_EQ(f->cdsDatos->FieldByName("PED_CONCEPTO")->AsString(), QString::fromUtf8(c.concepto));
    EXPECT_EQ(f->cdsDatos->FieldByName("PED_NUMERO")->AsString(), QString::fromUtf8(c.numero));
    EXPECT_EQ(f->cdsDatos->FieldByName("PED_PRV_ID")->AsLargeInt(), c.prvPrevio ? c.prvPrevio : kSur);
    EXPECT_EQ(f->cdsDatos->FieldByName("PED_PRG_ID")->AsInteger(), 2);
    EXPECT_TRUE(f->HayCambios());
    // Closed unsaved and destroyed before the next case, so its lines do not count as ordered
    // there.
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The one order is number 77, from VentasPendientes.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_PEDIDOS").toInt(), 1) << "nothing saved";
}

TEST_F(Pedidos, UnaLineaDeVentaSePideUnaVez) {
  VentasPendientes();
  auto* f = Nuevo();
  f->PedirProductosVenta(1, kSur, 2);
  f->PedirProductosVenta(1, kSur, 2);  // before saving: the unsaved lines count too
  ASSERT_EQ(LineasVenta(f), std::set<qint64>({11}));
  // The sale number and the client's name are shown in the grid next to the line's own columns,
  // and must be there before the order is saved.
  EXPECT_EQ(f->cdsLineas->FieldByName("VTA_ID")->AsLargeInt(), 1);
  EXPECT_EQ(f->cdsLineas->FieldByName("CLI_NOMBRE_COMPLETO")->AsString(), "Ana Ruiz");
  EXPECT_EQ(f->cdsLineas->FieldByName("PLI_UNIDADES")->AsInteger(), 2);
  EXPECT_DOUBLE_EQ(f->cdsLineas->FieldByName("PLI_PVC")->AsFloat(), 12.5);
  EXPECT_DOUBLE_EQ(f->cdsLineas->FieldByName("PLI_PVP")->AsFloat(), 40.0);
  EXPECT_DOUBLE_EQ(f->cdsLineas->FieldByName("PLI_CRIS_ESFERA")->AsFloat(), -1.25);
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(s.bd.Valor("SELECT PLI_VPR_ID FROM CO_PED_LINEAS WHERE PLI_PED_ID = ?", {f->Clave()}).toLongLong(), 11);
  EXPECT_EQ(s.bd.Valor("SELECT PED_TOTAL_UNIDADES FROM CO_PEDIDOS WHERE PED_ID = ?", {f->Clave()}).toInt(), 2);
  auto* g = Nuevo();
  g->PedirProductosVenta(1, kSur, 2);
  EXPECT_TRUE(LineasVenta(g).empty()) << "a saved order holds the line";
}

TEST_F(Pedidos, UnaLineaQueLlegaPorTraspasoNoSePide) {
  VentasPendientes();
  // The line is coming from another shop: it is not still to order, as the job board says.
  s.bd.Ejecutar("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO) VALUES (1, ?, ?)",
                {optica, optica});
  s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_VPR_ID, TLI_UNIDADES) VALUES (1, 1, 11, 1)");
  auto* f = Nuevo();
  f->PedirProductosVenta(1, kSur, 2);
  EXPECT_TRUE(LineasVenta(f).empty());
}

TEST_F(Pedidos, ServicioDelTableroAbreElPedidoLleno) {
  VentasPendientes();
  // Emptied first, so that the card and the service found below can only come from
  // RegistrarVentanasCompras.
  VaciarAperturas();
  RegistrarVentanasCompras();
  ASSERT_TRUE(HayFicha("TfrmCompras_Pedidos"));
  ASSERT_TRUE(bool(Servicios().Compras.PedirProductosPendientes));
  int guardados = 0;
  // The job board opens orders through this service without knowing the card's class. The callback
  // lets it learn of the save; it must run once per save and not when the order is merely filled.
  auto* f = qobject_cast<TfrmCompras_Pedidos*>(Servicios().Compras.PedirProductosPendientes(nullptr, kSur, 2, [&] { ++guardados; }));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(LineasVenta(f), std::set<qint64>({11, 61}));
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(guardados, 1);
}

// Needs the pdftotext program on the path. If it is missing or takes over 20 seconds the text
// comes back empty or cut short, and the caller's checks fail showing what was read.
QString TextoPdf(const QString& ruta) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), ruta, QStringLiteral("-")});
  p.waitForFinished(20000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(Pedidos, ImprimirEnPdf) {
  VentasPendientes();
  auto* f = Nuevo();
  f->PedirProductosVenta(1, kSur, 2);
  // Lines just filled are unsaved changes, so printing asks about them first.
  r.Respuestas({Respuesta::Si});  // save first
  ASSERT_TRUE(f->Imprimir(false, true));
  ASSERT_FALSE(f->RutaPDF.isEmpty());
  // The PDF must not be written next to the program.
  EXPECT_FALSE(f->RutaPDF.startsWith(QDir(QCoreApplication::applicationDirPath()).absolutePath() + "/Pedido"));
  const QString texto = TextoPdf(f->RutaPDF);
  EXPECT_TRUE(texto.contains("Lentes Sur")) << texto.toStdString();
  EXPECT_TRUE(texto.contains(QString::fromUtf8("Óptica Sol"))) << texto.toStdString();
  EXPECT_TRUE(texto.contains("Lente 11")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("Ana Ruiz")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("P-1")) << texto.toStdString();
  // The path is copied because the card, and RutaPDF with it, is destroyed two lines below.
  const QString ruta = f->RutaPDF;
  f->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(QFile::exists(ruta)) << "the temporary PDF goes with the card";
}

TEST_F(Pedidos, EMailAlProveedor) {
  VentasPendientes();
  TServidorSmtp servidor;
  // The session loaded the shops before this server had a port, so the new value needs the Refresh
  // that follows.
  s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_SMTP_PUERTO = ? WHERE ID = ?", {servidor.Puerto(), optica});
  dmData->cdsEmpresas->Refresh();
  auto* f = Nuevo();
  f->PedirProductosVenta(1, kSur, 2);
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnEMail, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("Pedido Enviado")) << r.Textos().join('|').toStdString();
  const auto rec = servidor.Recibidos();
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].para, "pedidos@sur.test");
  // The shop gets a copy of its own order: sender and copy are the same address.
  EXPECT_EQ(rec[0].cc, "tienda@sol.test");
  EXPECT_EQ(rec[0].de, "tienda@sol.test");
  EXPECT_EQ(rec[0].asunto, QString::fromUtf8("Pedido Óptica Sol"));
  EXPECT_TRUE(rec[0].cuerpo.contains(QString::fromUtf8("Nos place adjuntarle el Pedido nº P-1"))) << rec[0].cuerpo.toStdString();
  EXPECT_TRUE(rec[0].cuerpo.contains(QString::fromUtf8("Teléfono : 911222333")));
  EXPECT_TRUE(rec[0].cuerpo.contains("28001 Madrid"));
  ASSERT_EQ(rec[0].adjuntos.size(), 1u);
  EXPECT_EQ(rec[0].adjuntos[0].nombre, "Pedido.pdf");
  // The attachment is written to disk because pdftotext reads a file. Finding "Lente 11" in it
  // proves that the PDF arrived whole and belongs to this order.
  QTemporaryDir d;
  const QString pdf = d.filePath("recibido.pdf");
  QFile out(pdf);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(rec[0].adjuntos[0].datos);
  out.close();
  EXPECT_TRUE(TextoPdf(pdf).contains("Lente 11"));
  // After sending, the card keeps no path to a temporary PDF.
  EXPECT_TRUE(f->RutaPDF.isEmpty());
}

TEST_F(Pedidos, EMailNoSaleSinGuardarNiConElServidorCaido) {
  VentasPendientes();
  {
    // The server lives just inside this block. With a working server at hand, zero connections
    // show that the "No" stopped the sending, and not a network failure.
    TServidorSmtp servidor;
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_SMTP_PUERTO = ? WHERE ID = ?", {servidor.Puerto(), optica});
    dmData->cdsEmpresas->Refresh();
    auto* f = Nuevo();
    f->PedirProductosVenta(1, kSur, 2);
    r.Respuestas({Respuesta::No});  // the user declines to save
    QTest::mouseClick(f->btnEMail, Qt::LeftButton);
    EXPECT_EQ(servidor.Conexiones(), 0);
    EXPECT_FALSE(r.Contiene("Pedido Enviado"));
    f->CerrarConfirmando(false, false);
  }
  // Nobody listens on this port, so the connection fails after the order has been saved and the
  // PDF made. The user must see the error, and the card must keep no PDF path.
  s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_SMTP_PUERTO = ? WHERE ID = ?", {TServidorSmtp::PuertoLibre(), optica});
  dmData->cdsEmpresas->Refresh();
  auto* f = Nuevo();
  f->PedirProductosVenta(6, kSur, 2);
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnEMail, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("No se ha podido enviar el e-Mail.")) << r.Textos().join('|').toStdString();
  EXPECT_FALSE(r.Contiene("Pedido Enviado"));
  EXPECT_TRUE(f->RutaPDF.isEmpty()) << "no file left behind";
}

TEST_F(Pedidos, GruposDelProveedorYAvisosSinProveedorNiGrupo) {
  RegistrarVentanasProductos();
  s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) "
                "VALUES (902, 0, 'Sin Marcar', 'Sin Marcar')");
  dmData->Lookup("cdsProveedores")->Refresh();
  auto* f = Nuevo();
  // The supplier is asked for before the group: with both empty, this is the warning that appears.
  QTest::mouseClick(f->btnAnadirVenta, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("Introduzca el Proveedor")) << r.Textos().join('|').toStdString();
  struct Caso { qint64 prv; std::set<int> grupos; };
  // Supplier 902 has no flag set, and that means no restriction: it is offered all six groups
  // instead of none.
  const Caso casos[] = {{kSur, {2, 3}}, {kNorte, {1}}, {902, {1, 2, 3, 4, 5, 8}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.prv);
    // A group is set before each change of supplier, otherwise finding it empty afterwards would
    // prove nothing.
    f->cdsDatos->FieldByName("PED_PRG_ID")->SetValue(2);
    f->cdsDatos->FieldByName("PED_PRV_ID")->SetValue(c.prv);
    EXPECT_TRUE(f->cdsDatos->FieldByName("PED_PRG_ID")->IsNull()) << "a new supplier empties the group";
    std::set<int> vistos;
    // Entries without data are skipped, so a blank choice in the combo does not count as a group.
    for (int i = 0; i < f->cmbProductos->count(); ++i)
      if (!f->cmbProductos->itemData(i).isNull()) vistos.insert(f->cmbProductos->itemData(i).toInt());
    EXPECT_EQ(vistos, c.grupos);
  }
  // The loop left a supplier but no group, so the card now asks for the kind of product and adds
  // no line.
  QTest::mouseClick(f->btnProducto_Existente, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("Introduzca el Tipo de Productos")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(f->cdsLineas->RecordCount(), 0);
}

// A catalogue product brings its own values to the line, and the header needs neither supplier nor
// group for it. The purchase discount of 8 comes from brand 300, as the product row has none.
TEST_F(Pedidos, ProductoDelCatalogo) {
  s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_MARCA, MAR_DTO_COMPRA) VALUES (300, 'Marca Uno', 8)");
  s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_NOMBRE, PRD_PRG_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_PVC, PRD_PVP, PRD_IVA, "
                "PRD_MARGEN_COMERCIAL, PRD_MODELO, PRD_REF_FABRICANTE, PRD_MONT_PUENTE, PRD_DTO1) "
                "VALUES (4000, 'Gafa Roja', 1, ?, 300, 20, 50, 21, 70, 'M-1', 'REF-9', 18, 5)", {kNorte});
  auto* f = Nuevo();
  f->AnadirProducto(4999, 1);  // no longer exists
  EXPECT_EQ(f->cdsLineas->RecordCount(), 0);
  f->AnadirProducto(4000, 3);
  ASSERT_EQ(f->cdsLineas->RecordCount(), 1);
  auto v = [&](const char* c) { return f->cdsLineas->FieldByName(c)->Value(); };
  EXPECT_EQ(v("PLI_PRD_ID").toLongLong(), 4000);
  EXPECT_EQ(v("PLI_UNIDADES").toInt(), 3);
  EXPECT_EQ(v("PLI_NOMBRE").toString(), "Gafa Roja");
  EXPECT_DOUBLE_EQ(v("PLI_PVC").toDouble(), 20.0);
  // Cost and margin would give 20 x 1.70 x 1.21 = 41.14, so 50 shows that filling the line does
  // not set off the price rule.
  EXPECT_DOUBLE_EQ(v("PLI_PVP").toDouble(), 50.0) << "the product's price stays as it is";
  EXPECT_EQ(v("PLI_MARGEN_COMERCIAL").toInt(), 70);
  EXPECT_DOUBLE_EQ(v("PLI_DTO_COMPRA").toDouble(), 8.0);
  EXPECT_DOUBLE_EQ(v("PLI_DTO1").toDouble(), 5.0);
  EXPECT_EQ(v("PLI_MONT_PUENTE").toInt(), 18);
  EXPECT_EQ(v("PLI_PRV_ID").toLongLong(), kNorte);
  // The product has 'REF-9', but the maker's reference is not carried over to the line.
  EXPECT_TRUE(v("PLI_REF_FABRICANTE").isNull());
  EXPECT_EQ(v("PLI_EMP_ID").toLongLong(), optica);
}

TEST_F(Pedidos, VentaElegidaEnLaListaDePendientes) {
  VentasPendientes();
  auto* f = Nuevo();
  f->cdsDatos->FieldByName("PED_PRV_ID")->SetValue(kSur);
  f->cdsDatos->FieldByName("PED_PRG_ID")->SetValue(2);
  QTest::mouseClick(f->btnAnadirVenta, Qt::LeftButton);
  // The list is a separate window that stays open after the click returns, so it is looked for
  // among the top-level ones.
  TfrmVentas_Sel_PtesPedir* lista = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* l = qobject_cast<TfrmVentas_Sel_PtesPedir*>(w)) lista = l;
  ASSERT_NE(lista, nullptr);
  EXPECT_EQ(lista->windowTitle(), QString::fromUtf8("Seleccione la Venta a añadir al Pedido"));
  EXPECT_EQ(lista->lblProveedor->text(), "Lentes Sur");
  EXPECT_EQ(lista->lblGrupo->text(), "Cristales");
  // Once per sale; no quotation, no hidden sale; the sale without follow-up is listed (the
  // filling leaves it out).
  std::vector<qint64> filas;
  for (int i = 0; i < lista->cdsDatos->RecordCount(); ++i)
    filas.push_back(lista->cdsDatos->ValueAt(i, lista->cdsDatos->FieldByName("ID")->Index()).toLongLong());
  const std::set<qint64> ventas(filas.begin(), filas.end());
  // Equal sizes mean that no sale is repeated, even though sale 1 has several lines.
  EXPECT_EQ(ventas.size(), filas.size());
  EXPECT_TRUE(ventas.count(1) && ventas.count(6) && ventas.count(4));
  EXPECT_FALSE(ventas.count(2) || ventas.count(3));
  // The row is looked up by its sale number, so the order of the list does not matter.
  int fila = -1;
  for (int i = 0; i < lista->cdsDatos->RecordCount(); ++i)
    if (lista->cdsDatos->ValueAt(i, lista->cdsDatos->FieldByName("ID")->Index()).toLongLong() == 6) fila = i;
  ASSERT_GE(fila, 0);
  lista->gridResultats->SeleccionarFila(fila);
  lista->btnSeleccionar->click();
  // Completes any deletion left pending by the choice before the card is checked. The sale picked
  // in the list fills the order just as PedirProductosVenta does.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(LineasVenta(f), std::set<qint64>({61}));
  EXPECT_EQ(f->cdsDatos->FieldByName("PED_CONCEPTO")->AsString(), QString::fromUtf8("Venta nº 6"));
}

// The account follows the shop of the order and not that of the session. The session's shop points
// to port 1, so using it by mistake would leave this server without a message.
TEST_F(Pedidos, EMailDeUnPedidoDeOtraOpticaSaleConSuCuenta) {
  VentasPendientes();
  TServidorSmtp servidor;
  s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_SMTP_PUERTO = 1 WHERE ID = ?", {optica});  // the session's shop: not used
  s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_E_MAIL = 'otra@sol.test', EMP_SMTP_SERVIDOR = '127.0.0.1', EMP_SMTP_PUERTO = ? "
                "WHERE ID = ?", {servidor.Puerto(), otra});
  s.bd.Ejecutar("INSERT INTO CO_PEDIDOS (PED_ID, PED_EMP_ID, PED_PRV_ID, PED_PRG_ID, PED_NUMERO) VALUES (88, ?, ?, 2, 'X-88')",
                {otra, kSur});
  // An order opened from the database has no changes, so no question about saving comes up and no
  // answer is queued.
  auto* f = TfrmFicha::CreateConId<TfrmCompras_Pedidos>(nullptr, 88);
  QTest::mouseClick(f->btnEMail, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("Pedido Enviado")) << r.Textos().join('|').toStdString();
  const auto rec = servidor.Recibidos();
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].de, "otra@sol.test");
  EXPECT_EQ(rec[0].asunto, "Pedido Otra");
  EXPECT_TRUE(rec[0].cuerpo.contains(QString::fromUtf8("Pedido nº X-88")));
}

TEST_F(Pedidos, EMailSinDireccionDelProveedorNoEnvia) {
  TServidorSmtp servidor;
  s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_SMTP_PUERTO = ? WHERE ID = ?", {servidor.Puerto(), optica});
  dmData->cdsEmpresas->Refresh();
  s.bd.Ejecutar("INSERT INTO CO_PEDIDOS (PED_ID, PED_EMP_ID, PED_PRV_ID, PED_PRG_ID) VALUES (89, ?, ?, 1)", {optica, kNorte});
  auto* f = TfrmFicha::CreateConId<TfrmCompras_Pedidos>(nullptr, 89);
  // Declines the question that comes with the missing address. Nothing may reach the server,
  // although it is running and configured.
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(f->btnEMail, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("No se ha especificado el e-Mail para Pedidos del Proveedor")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(servidor.Conexiones(), 0);
  // A supplier without an electronic channel is told so by the electronic order button.
  ASSERT_TRUE(f->btnEnviar_eMail->isEnabled());
  QTest::mouseClick(f->btnEnviar_eMail, Qt::LeftButton);
  // Only the start is compared, because the sentence goes on to list names. The last message is
  // taken since the earlier warning is still in the list.
  EXPECT_TRUE(r.Textos().last().startsWith(QString::fromUtf8("Actualmente solo está preparado el envío de Pedidos por Internet a ")))
      << r.Textos().join('|').toStdString();
  EXPECT_EQ(servidor.Conexiones(), 0);
}

TEST_F(Pedidos, NivelesOcultanElCosteYBloqueanElPedido) {
  // Inserted directly, because at levels 3 and 2 the card could not create the order itself.
  s.bd.Ejecutar("INSERT INTO CO_PEDIDOS (PED_ID, PED_EMP_ID, PED_PRV_ID, PED_PRG_ID) VALUES (90, ?, ?, 2)", {optica, kSur});
  s.bd.Ejecutar("INSERT INTO CO_PED_LINEAS (PLI_ID, PLI_PED_ID, PLI_UNIDADES, PLI_PVC) VALUES (900, 90, 1, 10)");
  const int nivel = NivelSeguridad;
  struct Caso { int nivel; bool coste, modifica; };
  // Highest first: the layout each card leaves shows the costs to the next.
  for (const Caso& c : {Caso{4, true, true}, Caso{3, true, false}, Caso{2, false, false}}) {
    SCOPED_TRACE(c.nivel);
    NivelSeguridad = c.nivel;
    auto* f = TfrmFicha::CreateConId<TfrmCompras_Pedidos>(nullptr, 90);
    const QStringList columnas = f->gridPedidos->ColumnasVisibles();
    for (const char* campo : {"PLI_PVC", "PLI_MARGEN_COMERCIAL", "PLI_IVA", "PLI_REC_EQ", "PLI_DTO_COMPRA"})
      EXPECT_EQ(columnas.contains(campo), c.coste) << campo;
    EXPECT_TRUE(columnas.contains("PLI_PVP"));
    // isVisibleTo tells whether the button would show together with the card, so the result does
    // not depend on the window being on screen.
    EXPECT_EQ(f->btnGuardar->isVisibleTo(f), c.modifica);
    EXPECT_EQ(f->btnBorrar->isVisibleTo(f), c.modifica);
    EXPECT_TRUE(f->btnImprimir->isVisibleTo(f)) << "the order prints at every level";
    EXPECT_EQ(f->gridPedidos->Editable(), c.modifica);
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  NivelSeguridad = nivel;
}

TEST_F(Pedidos, ImprimirMuestraLaVistaPrevia) {
  VentasPendientes();
  auto* f = Nuevo();
  f->PedirProductosVenta(1, kSur, 2);
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
  EXPECT_TRUE(r.Textos().join('|').contains(QString::fromUtf8("¿ Desea guardar los cambios ?"))) << r.Textos().join('|').toStdString();
  // The preview stays open after the click, and the lines counted below show that the order was
  // saved on the way.
  EXPECT_FALSE(f->Vista.isNull());
  EXPECT_GT(s.bd.Valor("SELECT COUNT(*) FROM CO_PED_LINEAS WHERE PLI_PED_ID = ?", {f->Clave()}).toInt(), 0);
}

TEST_F(Pedidos, ProveedorBuscadoConDobleClic) {
  auto* f = Nuevo();
  // A group set beforehand makes it visible that a supplier chosen by searching empties it, the
  // same as one typed by code.
  f->cdsDatos->FieldByName("PED_PRG_ID")->SetValue(1);
  QTest::mouseDClick(f->txtProveedor, Qt::LeftButton);
  TfrmBuscarFitxa* b = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmBuscarFitxa*>(w); x && x->isVisible()) b = x;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->windowTitle(), "Buscar Proveedor");
  auto* g = b->findChild<TGridDatos*>("gridDatos");
  ASSERT_NE(g, nullptr);
  int fila = -1;
  for (int i = 0; i < g->DataSet()->RecordCount(); ++i)
    if (g->DataSet()->ValueAt(i, g->DataSet()->FieldByName("ID")->Index()).toLongLong() == kSur) fila = i;
  ASSERT_GE(fila, 0);
  g->SeleccionarFila(fila);
  // Return on the selected row accepts it, and the supplier then reaches the order's dataset and
  // the name box.
  QTest::keyClick(g->Vista(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(f->cdsDatos->FieldByName("PED_PRV_ID")->AsLargeInt(), kSur);
  EXPECT_TRUE(f->cdsDatos->FieldByName("PED_PRG_ID")->IsNull());
  EXPECT_EQ(f->txtProveedor->text(), "Lentes Sur SL");
}

}  // namespace
