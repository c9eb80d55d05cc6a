// A shop's day on a real Firebird server on loopback, the program started as a workstation
// (Lentora.ini naming the server, the application account under its role) and driven through
// its own windows: a glasses sale with a case from the barcode reader and an amount on
// account, its payment, the ticket that invoices it, the order and the delivery note from the
// job board, the job processed and delivered, the till's day viewed, counted and closed. Then
// every row is read back as the administrator. Any message the road did not expect fails it:
// that is how a grant the role lacks shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Data.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/data/Temporal.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "products/Entrada_CodiBarres_AmbUnitats.h"
#include "products/Productos_Gestion.h"
#include "products/Productos_Rutinas.h"
#include "products/Ventanas_Productos.h"
#include "purchasing/Compras_Albaran.h"
#include "purchasing/Compras_Pedidos.h"
#include "purchasing/Ventanas_Compras.h"
#include "results/Caja_Cuadre.h"
#include "results/Caja_Diario.h"
#include "results/Caja_DiarioMayor.h"
#include "results/Ventanas_Resultados.h"
#include "sales/Encargos_Gestion.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "sales/Ventas_As_Gafas.h"
#include "sales/Ventas_Cobro.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Control.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorFirebird.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kCliente = 501, kEmpleado = 9001, kProveedor = 900, kMontura = 2001, kEstuche = 2002, kMarca = 9002;
constexpr qint64 kCaja = 11, kBanco = 12;

class JornadaServidor : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));  // as the program starts
    QString error;
    TParametrosConexion puesto;
    const QString fichero = TBaseDatosPrueba::EnServidor(servidor_, carpeta_, kAdmin, &puesto, &error);
    ASSERT_FALSE(fichero.isEmpty()) << error.toStdString();
    Rellenar();
    if (!Revocar().isEmpty()) Admin(Revocar());
    if (HasFatalFailure()) return;

    // The workstation: its settings name the server and nobody, its password is the installation's.
    TBaseDatosPrueba::PrepararPuesto(servidor_, carpeta_, fichero, puesto);
    data_ = std::make_unique<TdmData>();
    data_->SetCarpetaPrograma(carpeta_.path() + QLatin1Char('/'));
    ASSERT_TRUE(data_->DataModuleCreate({"Lentora"})) << r.Textos().join(" | ").toStdString();
    EXPECT_EQ(r.Textos(), QStringList{}) << "messages at the start";
    vistos_ = r.Textos().size();
    ASSERT_TRUE(Ini("Tickets", "Port", carpeta_.filePath(QStringLiteral("ticket.prn"))));
    ASSERT_TRUE(Ini("Tickets", "Num_Columnas", "32"));

    tmp_ = std::make_unique<TdmTMP>(nullptr);
    rutinas_ = std::make_unique<TdmProductos_Rutinas>(nullptr);
    dmProductos_Rutinas = rutinas_.get();
    IdEmpleado = kEmpleado;
    NombreEmpleado = QStringLiteral("Pau Prueba");
    NivelSeguridad = 5;
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    VaciarAperturas();
    RegistrarVentanasVentas();
    RegistrarVentanasCompras();
    RegistrarVentanasResultados();
    RegistrarVentanasProductos();
    Servicios().Marco.AbrirCajon = [this] { ++cajon_; };
  }

  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    Servicios() = TServicios{};
    dmProductos_Rutinas = nullptr;
    rutinas_.reset();
    tmp_.reset();
    data_.reset();
    QSqlDatabase::database(kAdmin, false).close();
    QSqlDatabase::removeDatabase(kAdmin);
    qunsetenv("LENTORA_APP_PASSWORD");
    IdEmpleado = 0;
    QLocale::setDefault(previo_);
  }

  // The shop's catalogue and settings, as the administrator fills a new database.
  void Rellenar() {
    optica = Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    Admin("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Óptica Peña', EMP_CIF = 'B999' WHERE ID = ?", {optica});
    Admin("UPDATE AX_CONFIG SET CFG_VTA_OPTOMETRIA_ALTA_VENTA = 0, CFG_TARIFICAR_PROPIAS = 1, CFG_TARIFICAR_FABRICANTE = 1, "
          "CFG_PEDIR_PRODUCTOS_NO_STOCK = 1, CFG_TICKETS_CONTABILIZAR = 1, CFG_VTA_ABRIR_CAJA_AL_TICKET = 1, "
          "CFG_STOCK_MODIFICAR_NIV_ID = 4");
    Admin("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Pau', 'Prueba', 0)",
          {kEmpleado, optica});
    Admin("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (?, ?, 1, 'Caja')", {kCaja, optica});
    Admin("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (?, ?, 0, 'Banco Norte')", {kBanco, optica});
    Admin("INSERT INTO AX_FORMAS_PAGO (ID, FPA_FORMA_PAGO) VALUES (3, 'Tarjeta de crédito')");
    Admin("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA, FST_ANUAL, FST_MENSUAL) VALUES (1, '', 0, 0)");
    Admin("INSERT INTO VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE, FSE_SERIE_DIGITOS, "
          "FSE_DESCRIPCION) VALUES (11, (SELECT CFG_RUB_ID FROM AX_CONFIG), 1, 'F-', '', 3, 'Facturas')");
    Admin("UPDATE AX_CONFIG SET CFG_FSE_ID_FACTURACION = 11");
    Admin("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_FECHA_ACT) "
          "VALUES (?, ?, 'Marta', 'Soler', CURRENT_DATE)", {kCliente, optica});
    // Her examination of today: right cylinder -1.00, left -0.50.
    Admin("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA, OPT_OD_EJE, OPT_OD_CILINDRO, OPT_OD_LEJOS, "
          "OPT_OI_EJE, OPT_OI_CILINDRO, OPT_OI_LEJOS, OPT_IP_LEJOS, OPT_IP_CERCA) "
          "VALUES (601, ?, ?, CURRENT_TIMESTAMP, 90, -1, 0.5, 80, -0.5, 1, 62, 58)", {optica, kCliente});
    Admin("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS, PRV_MONT) "
          "VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL', 1, 1)", {kProveedor});
    Admin("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA) VALUES (20, 2, 'Monofocal', 21)");
    Admin("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA) VALUES (50, 5, 'Estuches', 21)");
    Admin("INSERT INTO PR_CRIS_TARIFA_RANGO (RAN_ID, RAN_RANGO) VALUES (1, 'Stock')");
    // The maker's list: 45.00 a lens for cylinders 0 to -2.
    Admin("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA, MAR_PVC_FIJO, MAR_PVP_FIJO) "
          "VALUES (?, ?, 2, 20, 'Fabricante', 0, 0)", {kMarca, kProveedor});
    Admin("INSERT INTO PR_CRIS_TARIFA (TAR_ID, TAR_MAR_ID, TAR_RAN_ID, TAR_CIL_DESDE, TAR_CIL_HASTA, TAR_ESF_DESDE, "
          "TAR_ESF_HASTA, TAR_DIA_DESDE, TAR_DIA_HASTA, TAR_PVO, TAR_PVP) VALUES (1, ?, 1, 0, -2, -6, 6, '65', '65', 18, 45)",
          {kMarca});
    Admin("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_MODELO, PRD_PVP, PRD_IVA, "
          "PRD_MONT_PUENTE, PRD_MONT_FRENTE) VALUES (?, ?, 1, ?, 'Montura Sol', 'M-1', 80, 21, 18, 52)",
          {kMontura, optica, kProveedor});
    Admin("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRS_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_MODELO, PRD_PVP, PRD_IVA) "
          "VALUES (?, ?, 5, 50, ?, 'Estuche', 'EST-1', 15, 21)", {kEstuche, optica, kProveedor});
    // Five cases in stock, arrived from another shop: the case is not ordered.
    Admin("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO) "
          "VALUES (1, CURRENT_TIMESTAMP - 1, ?, ?)", {optica + 9000, optica});
    Admin("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
          "TLI_VALIDAR_STOCK_DESTINO) VALUES (1, 1, ?, 5, 0, 0)", {kEstuche});
  }

  QSqlQuery Admin(const QString& sql, const QVariantList& valores = {}) {
    return TBaseDatosPrueba::EjecutarEn(QSqlDatabase::database(kAdmin, false), sql, valores);
  }
  QVariant Valor(const QString& sql, const QVariantList& valores = {}) {
    QSqlQuery q = Admin(sql, valores);
    return q.next() ? q.value(0) : QVariant();
  }
  QString Texto(const QString& sql, const QVariantList& valores = {}) { return Valor(sql, valores).toString(); }
  bool Ini(const char* seccion, const char* clave, const QString& valor) {
    return TIniFile(TLentoraIni().Ruta()).WriteString(seccion, clave, valor);
  }

  // The messages shown since the last step must be exactly these; otherwise the road stops
  // there. A road run without a grant only notes where and why.
  bool Esperados(const char* paso, const QStringList& textos) {
    const QStringList nuevos = r.Textos().mid(vistos_);
    vistos_ = r.Textos().size();
    if (nuevos == textos) return true;
    if (Revocar().isEmpty()) {
      EXPECT_EQ(nuevos, textos) << "messages at " << paso;
    } else {
      pasoDetenido_ = QString::fromUtf8(paso);
      mensajesDetenido_ = nuevos;
    }
    return false;
  }
  // The whole road through the windows; it stops at the first step that goes otherwise.
  void Jornada();
  // A grant taken from the role before the workstation starts; none for the real day.
  virtual QString Revocar() const { return {}; }

  template <class T>
  static T* Abierta() {
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
  }
  template <class T>
  static std::vector<T*> Abiertas() {
    QApplication::processEvents();
    std::vector<T*> v;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) v.push_back(t);
    return v;
  }
  static void Activar(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w->window());
    w->activateWindow();
  }
  static void Teclear(QWidget* w, const QString& texto, Qt::Key fin = Qt::Key_Tab) {
    QApplication::setActiveWindow(w->window());
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, texto);
    QTest::keyClick(w, fin);
    QApplication::processEvents();
  }
  static void Pulsar(QAbstractButton* b) {
    ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  static void Pestana(QTabWidget* t, int i) {
    QTabBar* bar = t->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    QApplication::processEvents();
  }
  // Moves a combo to the entry by the arrow keys.
  static void Elegir(QComboBox* c, const QString& texto) {
    const int destino = c->findText(texto);
    ASSERT_GE(destino, 0) << texto.toStdString();
    QApplication::setActiveWindow(c->window());
    c->setFocus();
    while (c->currentIndex() < destino) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > destino) QTest::keyClick(c, Qt::Key_Up);
    QTest::keyClick(c, Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_EQ(c->currentText(), texto);
  }
  // A click on the grid's row whose `campo` holds `valor`.
  static void ClicFila(TGridDatos* g, const char* campo, const QVariant& valor) {
    TClientDataSet* ds = g->DataSet();
    const int c = ds->FieldByName(campo)->Index();
    for (int f = 0; f < ds->RecordCount(); ++f)
      if (ds->ValueAt(f, c) == valor) {
        const QModelIndex i = g->Modelo()->IndiceDeFila(f, 0);
        g->Vista()->scrollTo(i);
        QTest::mouseClick(g->Vista()->viewport(), Qt::LeftButton, {}, g->Vista()->visualRect(i).center());
        QApplication::processEvents();
        return;
      }
    ADD_FAILURE() << "no row " << campo << " = " << valor.toString().toStdString();
  }
  // The next search window chooses the row whose key is `id`, with its OK button.
  void ElegirEnBusqueda(TClientDataSet* datos, const char* clave, qint64 id) {
    r.AlDialogo([datos, clave, id](QDialog* d) {
      auto* b = static_cast<TfrmBuscarFitxa*>(d);
      for (int i = 0; i < datos->RecordCount(); ++i)
        if (datos->ValueAt(i, datos->FieldByName(clave)->Index()).toLongLong() == id) b->gridDatos->SeleccionarFila(i);
      QTest::mouseClick(b->btnAceptar, Qt::LeftButton);
      return d->result();
    });
  }
  // The lens maker and its brand chosen in a lens panel by double clicks, as the optician does.
  void Lente(TfrmVentas_As_Gafas::TPanelLente& p, TfrmVentas_As_Gafas* a) {
    ElegirEnBusqueda(a->cdsProveedores_Cristales, "ID", kProveedor);
    QTest::mouseDClick(p.txtIdProveedor, Qt::LeftButton);
    ElegirEnBusqueda(a->cdsMarcas, "ID", kMarca);
    QTest::mouseDClick(p.txtMarca, Qt::LeftButton);
  }

  static inline const QString kAdmin = QStringLiteral("jornada_administrador");
  TServidorFirebird servidor_;
  QTemporaryDir carpeta_, ajustes_;
  QLocale previo_;
  TRespondedorPrueba r;
  qsizetype vistos_ = 0;
  std::unique_ptr<TdmData> data_;
  std::unique_ptr<TdmTMP> tmp_;
  std::unique_ptr<TdmProductos_Rutinas> rutinas_;
  qint64 optica = 0;
  int cajon_ = 0;
  qint64 venta_ = 0, pago_ = 0;
  bool terminada_ = false;
  QString pasoDetenido_;
  QStringList mensajesDetenido_;
};

void JornadaServidor::Jornada() {
  // The program is on the server as the application account under its role.
  {
    QSqlQuery q(data_->Cn());
    ASSERT_TRUE(q.exec("SELECT CURRENT_USER, CURRENT_ROLE, MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS "
                       "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION") && q.next())
        << q.lastError().text().toStdString();
    ASSERT_EQ(q.value(0).toString().trimmed(), QLatin1String(UsuarioAplicacionBD));
    ASSERT_EQ(q.value(1).toString().trimmed(), "APLICACION");
    ASSERT_EQ(q.value(2).toString().trimmed(), "TCPv4");
  }

  // --- the sale: a pair of glasses from the assistant ----------------------------------------
  TfrmVentas* v = TfrmVentas::CreateVenta(nullptr, 1, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(v, nullptr);
  auto* a = Abierta<TfrmVentas_As_Gafas>();
  ASSERT_NE(a, nullptr) << r.Textos().join("|").toStdString();
  Pulsar(a->btnMontura_Anadir);
  {
    auto* l = Abierta<TfrmProductos_Gestion>();
    ASSERT_NE(l, nullptr);
    Pulsar(l->chkStock);  // the frame has no stock
    QApplication::setActiveWindow(l);
    l->txtModelo->setFocus();
    QTest::keyClicks(l->txtModelo, "M-1");
    QTest::keyClick(l->txtModelo, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(l->cdsDatos->RecordCount(), 1);
    ClicFila(l->gridResultats, "PRD_ID", kMontura);
    Pulsar(l->btnSeleccionar);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ASSERT_EQ(a->cdsMonturas->RecordCount(), 1);
  Lente(a->OD, a);
  Lente(a->OI, a);
  // Frame 80.00 + right lens 45.00 (cylinder -1.00) + left lens 45.00 (cylinder -0.50) = 170.00.
  EXPECT_EQ(a->cdsGafas->FieldByName("GAF_PVP")->AsMoney(), Money(170));
  Pulsar(a->btnGuardarGafas);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Abierta<TfrmVentas_As_Gafas>(), nullptr);
  if (!Esperados("the glasses", {})) return;

  // Two cases by the barcode reader: 2 × 15.00 = 30.00; the sale 170.00 + 30.00 = 200.00.
  Activar(v);
  r.AlDialogo([](QDialog* d) {
    auto* e = static_cast<TfrmEntrada_CodiBarres_AmbUnitats*>(d);
    e->txtUnitats->setFocus();
    QTest::keyClick(e->txtUnitats, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e->txtUnitats, "2");
    e->txtDada->setFocus();
    QTest::keyClicks(e->txtDada, QString::number(kEstuche));
    QTest::keyClick(e->txtDada, Qt::Key_Return);
    return d->result();
  });
  Pulsar(Control<QToolButton>(v, "btnCodigoBarras"));
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_IMPORTE_TOTAL")->AsMoney(), Money(200));
  // 50.00 on account, in cash into the till.
  Teclear(Control<TWzEditAvancat>(v, "txtACuenta"), "50");
  Pulsar(v->btnGuardar);
  if (!Esperados("the sale's save", {})) return;
  venta_ = v->Clave();
  const qint64 venta = venta_;
  ASSERT_GT(venta, 0);
  EXPECT_FALSE(v->HayCambios());

  // --- the payment of what is left: 200.00 - 50.00 = 150.00 by card -------------------------
  Pestana(Control<QTabWidget>(v, "pgcInferior"), Control<QTabWidget>(v, "pgcInferior")->indexOf(Control<QWidget>(v, "tabPagosVenta")));
  Pulsar(Control<QToolButton>(v, "btnCobro_Nuevo"));
  auto* c = Abierta<TfrmVentas_Cobro>();
  ASSERT_NE(c, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_EQ(c->txtImporte->text(), "150,00");
  Teclear(c->txtImporte, "150", Qt::Key_Return);
  Elegir(c->cmbFormaPago, QString::fromUtf8("Tarjeta de crédito"));
  Elegir(c->cmbBancoCuenta, "Caja");
  Pulsar(c->btnGuardar);
  if (!Esperados("the payment", {})) return;
  pago_ = c->Clave();
  c->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Control<QLineEdit>(v, "txtImportePendiente")->text(), QString::fromUtf8("0,00 €"));

  // --- the ticket, which offers to invoice the sale first ------------------------------------
  QFile(carpeta_.filePath(QStringLiteral("ticket.prn"))).open(QIODevice::WriteOnly | QIODevice::Truncate);
  Activar(v);
  v->setFocus();
  r.Respuestas({Respuesta::Si});
  QTest::keyClick(v, Qt::Key_F9);
  if (!Esperados("the ticket", {QString::fromUtf8("¿ Desea Facturar esta Venta ?")})) return;
  {
    QFile t(carpeta_.filePath(QStringLiteral("ticket.prn")));
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const QByteArray b = t.readAll();
    EXPECT_TRUE(b.contains("FACTURA n.  : F-001\r\n")) << b.toStdString();
    EXPECT_TRUE(b.contains("TOTAL :     200,00\r\n")) << b.toStdString();
  }
  EXPECT_EQ(cajon_, 1) << "the drawer opens with the ticket";
  EXPECT_TRUE(Control<QLabel>(v, "panelMissatges")->text().endsWith(" Número F-001")) << Control<QLabel>(v, "panelMissatges")->text().toStdString();
  v->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // --- the job board: ordered, received, processed, delivered ---------------------------------
  ASSERT_TRUE(AbrirVentana("actVentas_SeguimientoEncargos"));
  TfrmEncargos_Gestion* e = nullptr;
  for (TfrmGestion* l : TfrmGestion::ListasAbiertas())
    if (auto* x = dynamic_cast<TfrmEncargos_Gestion*>(l)) e = x;
  ASSERT_NE(e, nullptr);
  auto fila = [&](qint64 id) {
    TClientDataSet* ds = e->DatosActivos();
    ASSERT_TRUE(ds->Active());
    ClicFila(e->Grid(e->PestanaActiva()), "VTA_ID", id);
  };
  auto filas = [&] { return e->DatosActivos()->Active() ? e->DatosActivos()->RecordCount() : 0; };
  Pestana(e->tabEncargos, TfrmEncargos_Gestion::Pedir);
  ASSERT_GT(filas(), 0);
  fila(venta);
  // One order a supplier and product group: the frame's and the lenses'.
  Pulsar(e->btnPedir);
  std::vector<TfrmCompras_Pedidos*> pedidos = Abiertas<TfrmCompras_Pedidos>();
  ASSERT_EQ(pedidos.size(), 2u) << r.Textos().join("|").toStdString();
  for (TfrmCompras_Pedidos* p : pedidos) {
    Activar(p);
    Pulsar(p->btnGuardar);
  }
  if (!Esperados("the orders", {})) return;
  for (TfrmCompras_Pedidos* p : pedidos) p->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(filas(), 0) << "nothing left to order";

  Pestana(e->tabEncargos, TfrmEncargos_Gestion::Recibir);
  for (int n = 1; filas() > 0 && n <= 2; ++n) {
    fila(venta);
    Pulsar(e->btnRecibir);
    auto* albaran = Abierta<TfrmCompras_Albaran>();
    ASSERT_NE(albaran, nullptr) << r.Textos().join("|").toStdString();
    Activar(albaran);
    albaran->txtNumero->setFocus();
    QTest::keyClicks(albaran->txtNumero, QStringLiteral("A-%1").arg(n));
    Pulsar(albaran->btnGuardar);
    albaran->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  if (!Esperados("the delivery notes", {})) return;
  EXPECT_EQ(filas(), 0) << "everything received";

  Pestana(e->tabEncargos, TfrmEncargos_Gestion::Taller);
  fila(venta);
  r.Respuestas({Respuesta::Si});
  Pulsar(e->btnProcesar);
  Pestana(e->tabEncargos, TfrmEncargos_Gestion::Entregar);
  fila(venta);
  Pulsar(e->btnEntregar);
  if (!Esperados("the workshop and the delivery", {QString::fromUtf8("¿ Desea anotar esta/s Gafas como Procesadas ?")})) return;
  {
    auto* entregada = Abierta<TfrmVentas>();
    ASSERT_NE(entregada, nullptr) << "delivering opens the sale";
    EXPECT_EQ(entregada->Clave(), venta);
  }
  Pestana(e->tabEncargos, TfrmEncargos_Gestion::Cobrar);
  EXPECT_EQ(filas(), 0) << "paid in full: nothing to collect";
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
  e->Cerrar();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // --- the till: the day's movements, the count and the closing ------------------------------
  ASSERT_TRUE(AbrirVentana("actResCajas_Diario"));
  auto* m = Abierta<TfrmCaja_DiarioMayor>();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->cmbCuentas->currentText(), "Caja");
  const QDate hoy = QDate::currentDate();
  ClicFila(m->gridDatos, "FECHA", hoy);
  Pulsar(m->btnDiario);
  {
    auto* d = Abierta<TfrmCaja_Diario>();
    ASSERT_NE(d, nullptr);
    // The amount on account and the payment: 0.00 + 50.00 + 150.00 = 200.00.
    EXPECT_EQ(d->spDiario->RecordCount(), 2);
    EXPECT_EQ(d->txtSaldoFinal->text(), QString::fromUtf8("200,00 €"));
    d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  Activar(m);
  ClicFila(m->gridDatos, "FECHA", hoy);
  Pulsar(m->btnCuadrar);
  auto* cuadre = Abierta<TfrmCaja_Cuadre>();
  ASSERT_NE(cuadre, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_EQ(cuadre->txtCajaEstimada->text(), "200,00");
  EXPECT_EQ(cuadre->txtEntradasTarjetas->text(), "150,00");
  // Two notes of 20 and one of 10 (50.00 in cash) and 150.00 of card slips: 200.00, no difference.
  Teclear(cuadre->Cantidades[10], "2");
  Teclear(cuadre->Cantidades[9], "1");
  EXPECT_EQ(cuadre->txt_Efectivo->text(), "50,00");
  Teclear(cuadre->txt_Tarjeta, "150");
  EXPECT_EQ(cuadre->txtTotalCaja->text(), "200,00");
  EXPECT_EQ(cuadre->txtDiferencia->text(), "0,00");
  // 150.00 goes to the bank; the till closes with 200.00 - 150.00 = 50.00.
  Teclear(cuadre->txtImporteIngresar, "150");
  EXPECT_EQ(cuadre->txtImporteCierre->text(), "50,00");
  Elegir(cuadre->cmbCuentaIngreso, "Banco Norte");
  r.Respuestas({Respuesta::Si});
  Pulsar(cuadre->btnGuardar);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (!Esperados("the count and the closing", {QString::fromUtf8("¿ Desea Cerrar la Caja ?")})) return;
  EXPECT_EQ(Abierta<TfrmCaja_Cuadre>(), nullptr);
  // The ledger shows the day closed; closing it again is refused.
  {
    TClientDataSet* d = m->spDiarioMayor;
    QString cerrado;
    for (int f = 0; f < d->RecordCount(); ++f)
      if (d->ValueAt(f, d->FieldByName("FECHA")->Index()).toDate() == hoy)
        cerrado = d->ValueAt(f, d->FieldByName("Cerrado")->Index()).toString();
    EXPECT_EQ(cerrado, "Si");
  }
  ClicFila(m->gridDatos, "FECHA", hoy);
  Pulsar(m->btnCerrar);
  if (!Esperados("closing a closed day", {QString::fromUtf8("Esta fecha ya está Cerrada")})) return;
  terminada_ = true;
}

TEST_F(JornadaServidor, UnDiaDeTiendaDeLaVentaAlCierreDeCaja) {
  Jornada();
  ASSERT_TRUE(terminada_) << "the road stopped";
  const qint64 venta = venta_, pago = pago_;
  const QDate hoy = QDate::currentDate();

  // --- every row, read back -------------------------------------------------------------------
  // The sale: 200.00, 50.00 on account in cash (form 1) into the till, nothing pending
  // (200.00 - 50.00 - 150.00), processed and delivered.
  EXPECT_EQ(Texto("SELECT VTA_CLI_ID || ' ' || VTA_VTP_ID || ' ' || CAST(VTA_IMPORTE_TOTAL AS VARCHAR(20)) || ' ' || "
                  "CAST(VTA_A_CTA_IMPORTE AS VARCHAR(20)) || ' ' || VTA_A_CTA_CUE_ID || ' ' || VTA_A_CTA_FPA_ID || ' ' || "
                  "CAST(VTA_IMPORTE_PENDIENTE AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = ?", {venta}),
            QStringLiteral("%1 1 200.00 50.00 %2 1 0.00").arg(kCliente).arg(kCaja));
  EXPECT_FALSE(Valor("SELECT VTA_ENCARGO_FECHA_PROCESADO FROM VT_VENTAS WHERE ID = ?", {venta}).isNull());
  EXPECT_EQ(Valor("SELECT CAST(VTA_ENCARGO_FECHA_ENTREGA AS DATE) FROM VT_VENTAS WHERE ID = ?", {venta}).toDate(), hoy);
  // Its lines: frame 80.00, two lenses 45.00, two cases 30.00; the pair 170.00.
  {
    QSqlQuery q = Admin("SELECT VPR_PRD_ID, VPR_MAR_ID, VPR_UNIDADES, CAST(VPR_IMPORTE_TOTAL AS VARCHAR(20)), VPR_PEDIR "
                        "FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? ORDER BY VPR_IMPORTE_TOTAL DESC, ID_LINEA", {venta});
    QStringList lineas;
    while (q.next())
      lineas << QStringLiteral("%1/%2 x%3 %4 pedir=%5")
                    .arg(q.value(0).toLongLong())
                    .arg(q.value(1).toLongLong())
                    .arg(q.value(2).toInt())
                    .arg(q.value(3).toString())
                    .arg(q.value(4).toInt());
    EXPECT_EQ(lineas, (QStringList{QStringLiteral("%1/0 x1 80.00 pedir=1").arg(kMontura),
                                   QStringLiteral("0/%1 x1 45.00 pedir=1").arg(kMarca),
                                   QStringLiteral("0/%1 x1 45.00 pedir=1").arg(kMarca),
                                   QStringLiteral("%1/0 x2 30.00 pedir=0").arg(kEstuche)}));
  }
  EXPECT_EQ(Texto("SELECT CAST(GAF_PVP AS VARCHAR(20)) FROM VT_GAFAS WHERE GAF_VTA_ID = ?", {venta}), "170.00");
  // The payment.
  EXPECT_EQ(Texto("SELECT VPA_VTA_ID || ' ' || CAST(VPA_IMPORTE AS VARCHAR(20)) || ' ' || VPA_FPA_ID || ' ' || VPA_CUE_ID || "
                  "' ' || VPA_EPL_ID || ' ' || CAST(VPA_FECHA AS DATE) FROM VT_PAGOS WHERE ID = ?", {pago}),
            QStringLiteral("%1 150.00 3 %2 %3 %4").arg(venta).arg(kCaja).arg(kEmpleado).arg(hoy.toString(Qt::ISODate)));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_PAGOS").toInt(), 1);
  // The invoice: number F-001 of the series, 200.00, base 165.29 (200.00 / 1.21 = 165.289...),
  // one line per line of the sale.
  {
    QSqlQuery q = Admin("SELECT FAC_ID, FAC_NUMERO, FAC_NUMERO_CONTADOR, FAC_CLI_ID, CAST(FAC_IMPORTE_TOTAL AS VARCHAR(20)), "
                        "CAST(CAST(FAC_IMPORTE_BASE AS NUMERIC(15,2)) AS VARCHAR(20)) FROM VT_FACTURA");
    ASSERT_TRUE(q.next()) << "no invoice";
    EXPECT_EQ(q.value(1).toString(), "F-001");
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_EQ(q.value(3).toLongLong(), kCliente);
    EXPECT_EQ(q.value(4).toString(), "200.00");
    EXPECT_EQ(q.value(5).toString(), "165.29");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_FAC_LINEA L JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.FLI_VPR_ID "
                    "WHERE L.FLI_FAC_ID = ? AND P.VPR_VTA_ID = ?", {q.value(0), venta}).toInt(), 4);
    EXPECT_FALSE(q.next()) << "one invoice";
  }
  // The orders: the frame's (group 1) and the lenses' (group 2) from the supplier, each line
  // of the sale once; each received by its delivery note, one unit a line.
  EXPECT_EQ(Texto("SELECT LIST(PED_PRG_ID || ':' || (SELECT COUNT(*) FROM CO_PED_LINEAS L WHERE L.PLI_PED_ID = P.PED_ID), ' ') "
                  "FROM (SELECT * FROM CO_PEDIDOS WHERE PED_PRV_ID = ? AND PED_EMP_ID = ? ORDER BY PED_PRG_ID) P",
                  {kProveedor, optica}),
            "1:1 2:2");
  EXPECT_EQ(Valor("SELECT COUNT(DISTINCT L.PLI_VPR_ID) FROM CO_PED_LINEAS L JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.PLI_VPR_ID "
                  "WHERE P.VPR_VTA_ID = ? AND P.VPR_PEDIR = 1", {venta}).toInt(), 3);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CO_PED_LINEAS").toInt(), 3);
  // Received in the order the board lists them: one note a group, each with its typed number.
  EXPECT_EQ(Texto("SELECT LIST(ALB_PRG_ID || ':' || ALB_PRV_ID, ' ') FROM (SELECT * FROM CO_ALBARANES ORDER BY ALB_PRG_ID)"),
            QStringLiteral("1:%1 2:%1").arg(kProveedor));
  EXPECT_EQ(Texto("SELECT LIST(ALB_NUMERO, ' ') FROM (SELECT * FROM CO_ALBARANES ORDER BY ALB_NUMERO)"), "A-1 A-2");
  EXPECT_EQ(Texto("SELECT COUNT(*) || ' ' || SUM(A.ALI_UNIDADES) FROM CO_ALB_LINEAS A JOIN CO_PED_LINEAS L "
                  "ON L.PLI_ID = A.ALI_PLI_ID JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.PLI_VPR_ID WHERE P.VPR_VTA_ID = ?",
                  {venta}),
            "3 3");
  // The till's closing of today at 50.00 by the employee, and the deposit of 150.00 to the bank.
  EXPECT_EQ(Texto("SELECT CIE_CUE_ID || ' ' || CAST(CIE_SALDO AS VARCHAR(20)) || ' ' || CIE_EPL_ID FROM CX_CIERRES "
                  "WHERE CIE_FECHA = CURRENT_DATE"),
            QStringLiteral("%1 50.00 %2").arg(kCaja).arg(kEmpleado));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CX_CIERRES").toInt(), 1);
  EXPECT_EQ(Texto("SELECT TRA_CUE_ID_ORIGEN || ' ' || TRA_CUE_ID_DESTINO || ' ' || CAST(TRA_IMPORTE AS VARCHAR(20)) || ' ' || "
                  "TRA_CONCEPTO || ' ' || CAST(TRA_FECHA AS DATE) FROM CX_TRANSFERENCIAS"),
            QStringLiteral("%1 %2 150.00 Ingreso a Cierre de Caja %3").arg(kCaja).arg(kBanco).arg(hoy.toString(Qt::ISODate)));
}

// The same road with one grant taken from the role: it stops at the first step that needs it,
// with the server's refusal shown, as a workstation meets a database created without it.
struct SinPermiso {
  const char* nombre;
  const char* revocar;
  const char* paso;
  const char* objeto;
};

void PrintTo(const SinPermiso& s, std::ostream* os) { *os << s.nombre; }

class JornadaSinPermiso : public JornadaServidor, public ::testing::WithParamInterface<SinPermiso> {
 protected:
  QString Revocar() const override { return QString::fromLatin1(GetParam().revocar); }
};

TEST_P(JornadaSinPermiso, ElCaminoSeDetieneDondeHaceFalta) {
  Jornada();
  EXPECT_FALSE(terminada_);
  EXPECT_EQ(pasoDetenido_, QString::fromLatin1(GetParam().paso));
  EXPECT_TRUE(mensajesDetenido_.join('|').contains(QString::fromLatin1(GetParam().objeto)))
      << mensajesDetenido_.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Permisos, JornadaSinPermiso,
    ::testing::Values(
        // The amount on account is a till movement: its save checks the till's day is open.
        SinPermiso{"SinExcepcionDiaCerrado", "REVOKE USAGE ON EXCEPTION CX_DIA_CERRADO FROM APLICACION", "the sale's save", "CX_DIA_CERRADO"},
        // Invoicing rounds the invoice's amounts to cents through the function, and a payment of a
        // sale recomputes what the sale's invoices still owe with it: the payment is the first step.
        SinPermiso{"SinFuncionCentimos", "REVOKE EXECUTE ON FUNCTION FAC_DIVCENTIMOS FROM APLICACION", "the payment",
                   "FAC_DIVCENTIMOS"}),
    [](const ::testing::TestParamInfo<SinPermiso>& i) { return std::string(i.param.nombre); });

}  // namespace
