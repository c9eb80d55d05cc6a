// The sales document driven like a person on a real database: every way a new document is
// opened, the type dialog cancelled, the state panel of stored documents, the amount on
// account without an account, one save with its nested rows (or none of them), the delete,
// and the customer display cleared at every close request.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <map>

#include "customers/Clientes.h"
#include "customers/Clientes_V_Optometria.h"
#include "frame/forms/Grid.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/forms/WzControles.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kCliente = 501;
constexpr qint64 kEmpleado = 9001;

class Ventas : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (11, ?, 1, 'Caja')", {optica});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, 'Marta', 'Soler')",
                  {kCliente, optica});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Pau', 'Prueba', 0)",
                  {kEmpleado, optica});
    ASSERT_TRUE(s.Iniciar());
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    IdEmpleado = kEmpleado;
    NivelSeguridad = 5;
    RegistrarVentanasVentas();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };
    IdEmpleado = 0;
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }
  int Cuenta(const QString& sql, const QVariantList& v = {}) { return Valor(sql, v).toInt(); }
  static int Abiertas() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrmVentas*>(w) && w->isVisible()) ++n;
    return n;
  }
  static void Teclear(QWidget* w, const QString& texto) {
    QApplication::setActiveWindow(w->window());
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    for (QChar c : texto) {  // key by key, accented letters too
      if (c.unicode() < 128) QTest::keyClick(w, char(c.unicode()));
      else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(w, Qt::Key_Tab);
    QApplication::processEvents();
  }
  // The type dialog answered by a click on one of its buttons.
  void ElegirTipo(const char* boton) {
    r.AlDialogo([boton](QDialog* d) {
      QTest::mouseClick(d->findChild<QPushButton*>(boton), Qt::LeftButton);
      return d->result();
    });
  }
  TfrmVentas* AbrirPorClave(qint64 id) { return qobject_cast<TfrmVentas*>(AbrirFicha("TfrmVentas", {nullptr, id, {}, {}, nullptr})); }
  // A stored document with one line per entry of `lineas` (keys id*10 + 1...).
  void Documento(qint64 id, int tipo, int venta, int presupuesto, int anulada, int lineas) {
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, VTA_ANULADA, VTA_FECHA, "
                  "VTA_CLI_ID, VTA_IMPORTE_TOTAL) VALUES (?, ?, ?, ?, ?, ?, CURRENT_DATE, ?, 100)",
                  {id, optica, tipo, venta, presupuesto, anulada, kCliente});
    for (int i = 1; i <= lineas; ++i)
      s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_IMPORTE_TOTAL) "
                    "VALUES (?, ?, ?, 'Línea', 50)",
                    {id * 10 + i, optica, id});
  }
  void Factura(qint64 fac, const QString& numero, const QDate& fecha, const QList<qint64>& lineas) {
    s.bd.Ejecutar("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO) VALUES (?, ?, ?, ?)",
                  {fac, optica, QDateTime(fecha, QTime(0, 0)), numero});
    int n = 0;
    for (qint64 l : lineas)
      s.bd.Ejecutar("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (?, ?, ?, 50)",
                    {fac * 10 + ++n, fac, l});
  }

  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
};

// Every way a new document is opened: what it holds on screen and, once saved, in the table.
TEST_F(Ventas, EachCallerOpensItsDocumentAndTheSaveKeepsIt) {
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_VTA_OPTOMETRIA_ALTA_VENTA = 0");
  dmData->Config().Refrescar();
  const auto& sv = Servicios().Ventas;
  ASSERT_TRUE(sv.CreateVenta && sv.CreatePresupuesto) << "the main window's sale actions and the customer's buttons follow them";
  ASSERT_TRUE(HayFicha("TfrmVentas"));
  struct Caso {
    const char* camino;
    std::function<QWidget*()> abrir;
    const char* botonTipo;  // answer to the type dialog, or none
    int tipo;
    QVariant cliente, optometria, queratometria;
    int presupuesto;
    QString concepto, estado;
    int generica, optico;
    bool entregada;
    TAsistenteVenta asistente;
  };
  const QVariant nada;
  const std::vector<Caso> casos = {
      {"actVentas_Venta", [&] { return sv.CreateVenta(nullptr, 4, -1, {}, nullptr, -1, -1); }, nullptr, 4, nada, nada, nada,
       0, "Venta de Otros Productos", "Pendiente de Facturar", 0, 0, false, {}},
      {"actVentas_VentaDirecta", [&] { return sv.CreateVenta(nullptr, 6, -1, {}, nullptr, -1, -1); }, nullptr, 6, nada, nada,
       nada, 0, "Venta Directa", "Venta Directa", 0, 0, true, {}},
      {"actVentas_Gafas", [&] { return sv.CreateVenta(nullptr, 1, -1, {}, nullptr, -1, -1); }, nullptr, 1, nada, nada, nada, 0,
       "Venta de Gafas", "Pendiente de Facturar", 1, 0, false, {TAsistenteVenta::Gafas, -1}},
      {"actVentas_Lentillas", [&] { return sv.CreateVenta(nullptr, 2, -1, {}, nullptr, -1, -1); }, nullptr, 2, nada, nada,
       nada, 0, "Venta de Lentillas", "Pendiente de Facturar", 1, 0, false, {TAsistenteVenta::Lentillas, -1}},
      {"quotation list Alta", [&] { return sv.CreatePresupuesto(nullptr, 4, -1, {}, nullptr, -1, -1); }, nullptr, 4, nada,
       nada, nada, 1, "Venta de Otros Productos", "Presupuesto", 0, 0, false, {}},
      {"customer card, new sale", [&] { return sv.CreateVenta(nullptr, -1, kCliente, {}, nullptr, -1, -1); }, "btnOtros", 4,
       kCliente, nada, nada, 0, "Venta de Otros Productos", "Pendiente de Facturar", 0, 0, false, {}},
      {"customer card, new quotation", [&] { return sv.CreatePresupuesto(nullptr, -1, kCliente, {}, nullptr, -1, -1); },
       "btnLentillas", 2, kCliente, nada, nada, 1, "Venta de Lentillas", "Presupuesto", 1, 0, false,
       {TAsistenteVenta::Lentillas, -1}},
      {"optometry, make a sale", [&] { return AbrirVentaGafas(nullptr, kCliente, 7001, {}, {}); }, nullptr, 1, kCliente, 7001,
       nada, 1, "Venta de Gafas", "Presupuesto", 1, 0, false, {TAsistenteVenta::Gafas, -1}},
      {"keratometry, make a sale", [&] { return sv.CreatePresupuesto(nullptr, 2, kCliente, {}, nullptr, -1, 7002); }, nullptr,
       2, kCliente, nada, 7002, 1, "Venta de Lentillas", "Presupuesto", 1, 0, false, {TAsistenteVenta::Lentillas, -1}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.camino);
    if (c.botonTipo) ElegirTipo(c.botonTipo);
    auto* f = qobject_cast<TfrmVentas*>(c.abrir());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->txtConcepto->text(), c.concepto);
    EXPECT_EQ(f->panelMissatges->text(), c.estado);
    EXPECT_EQ(f->lblTipo->text(), c.presupuesto ? "Hoja de Presupuesto" : "Documento de Venta");
    EXPECT_EQ(f->chkGenerica->isChecked(), c.generica == 1);
    EXPECT_EQ(f->chkDetallada->isChecked(), c.generica == 0 && c.optico == 0);
    const bool directa = c.tipo == 6;
    EXPECT_EQ(f->txtVtaDirecta->isVisible(), directa);
    EXPECT_EQ(f->txtCliente_Nombre->isVisible(), !directa);
    EXPECT_EQ(f->txtCliente_Nombre->text(), c.cliente.isNull() ? QString() : QString("Marta Soler"));
    if (directa) {
      EXPECT_FALSE(f->btnCliente->isEnabled());
    }
    EXPECT_EQ(f->grpACuenta->isVisible(), !c.presupuesto);
    EXPECT_EQ(f->AsistenteVenta(), c.asistente);
    const qint64 id = f->Clave();
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    QSqlQuery q = s.bd.Ejecutar(
        "SELECT VTA_VTP_ID, VTA_CLI_ID, VTA_OPT_ID, VTA_QUE_ID, VTA_PRESUPUESTO, VTA_VENTA, VTA_CONCEPTO, VTA_DESC_GENERICA, "
        "VTA_DESC_OPTICO, VTA_ENCARGO_FECHA_ENTREGA, VTA_FAC_NOMBRE, VTA_EPL_ID, VTA_A_CTA_CUE_ID, ID_EMPRESA "
        "FROM VT_VENTAS WHERE ID = ?",
        {id});
    ASSERT_TRUE(q.next()) << "saved";
    EXPECT_EQ(q.value(0).toInt(), c.tipo);
    EXPECT_EQ(q.value(1).isNull() ? -1 : q.value(1).toLongLong(), c.cliente.isNull() ? -1 : c.cliente.toLongLong());
    EXPECT_EQ(q.value(2).isNull() ? -1 : q.value(2).toLongLong(), c.optometria.isNull() ? -1 : c.optometria.toLongLong());
    EXPECT_EQ(q.value(3).isNull() ? -1 : q.value(3).toLongLong(),
              c.queratometria.isNull() ? -1 : c.queratometria.toLongLong());
    EXPECT_EQ(q.value(4).toInt(), c.presupuesto);
    EXPECT_EQ(q.value(5).toInt(), 1 - c.presupuesto);
    EXPECT_EQ(q.value(6).toString(), c.concepto);
    EXPECT_EQ(q.value(7).toInt(), c.generica);
    EXPECT_EQ(q.value(8).toInt(), c.optico);
    EXPECT_EQ(q.value(9).toDate(), c.entregada ? QDate::currentDate() : QDate());
    EXPECT_EQ(q.value(10).toString(), directa ? "Venta Directa" : "");
    EXPECT_EQ(q.value(11).toLongLong(), kEmpleado);
    EXPECT_EQ(q.value(12).toLongLong(), 11) << "the shop's till";
    EXPECT_EQ(q.value(13).toLongLong(), optica);
    f->CerrarConfirmando(false, false);
  }
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

// The customer card's sale and quotation buttons and its examination's "Realizar Venta de
// Gafas" come alive with the sales document and open it for that customer.
TEST_F(Ventas, TheCustomerWindowsOpenTheDocumentOfTheirCustomer) {
  s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_EPL_ID, OPT_FECHA) VALUES (7001, ?, ?, ?, ?)",
                {optica, kCliente, kEmpleado, QDateTime(QDate::currentDate(), QTime(10, 0))});
  auto* c = TfrmFicha::CreateConId<TfrmClientes>(nullptr, kCliente);
  auto* venta = c->findChild<QPushButton*>("btnNuevaVenta");
  auto* presupuesto = c->findChild<QPushButton*>("btnNuevoPresupuesto");
  ASSERT_TRUE(venta && presupuesto);
  EXPECT_TRUE(venta->isEnabled());
  EXPECT_TRUE(presupuesto->isEnabled());
  auto abierta = [] {
    TfrmVentas* v = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* x = qobject_cast<TfrmVentas*>(w); x && x->isVisible()) v = x;
    return v;
  };
  for (auto [boton, tipo, esPresupuesto] : {std::tuple{venta, "btnGafas", 0}, std::tuple{presupuesto, "btnOtros", 1}}) {
    SCOPED_TRACE(boton->objectName().toStdString());
    ElegirTipo(tipo);
    QTest::mouseClick(boton, Qt::LeftButton);
    TfrmVentas* v = abierta();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->txtCliente_Nombre->text(), "Marta Soler");
    const qint64 id = v->Clave();
    QTest::mouseClick(v->btnGuardar, Qt::LeftButton);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS WHERE ID = ? AND VTA_CLI_ID = ? AND VTA_PRESUPUESTO = ?",
                     {id, kCliente, esPresupuesto}), 1);
    TClientDataSet* lista = esPresupuesto ? c->cdsPresupuestos : c->cdsVentas;
    EXPECT_TRUE(lista->Locate("ID", id)) << "the customer's list is read again after the save";
    v->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // From the customer's examination: a quotation of glasses with the examination's key.
  c->grdOptometrias->SeleccionarFila(0);
  QTest::keyClick(c->grdOptometrias->Vista(), Qt::Key_Return);
  TfrmClientes_Optometria* o = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmClientes_Optometria*>(w); x && x->isVisible()) o = x;
  ASSERT_NE(o, nullptr);
  QTest::mouseClick(o->btnVentaGafas, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  TfrmVentas* v = abierta();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_OPT_ID")->AsLargeInt(), 7001);
  EXPECT_EQ(v->cdsDatos->FieldByName("VTA_CLI_ID")->AsLargeInt(), kCliente);
  EXPECT_EQ(v->panelMissatges->text(), "Presupuesto");
  EXPECT_EQ(v->AsistenteVenta(), (TAsistenteVenta{TAsistenteVenta::Gafas, -1}));
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

TEST_F(Ventas, ACancelledTypeDialogLeavesNoRowAndNoWindow) {
  const int antes = Cuenta("SELECT COUNT(*) FROM VT_VENTAS");
  for (const char* camino : {"service", "registry"}) {
    SCOPED_TRACE(camino);
    QString titulo;
    bool audifonosOculto = false;
    r.AlDialogo([&](QDialog* d) {
      titulo = d->windowTitle();
      audifonosOculto = d->findChild<QPushButton*>("btnAudifonos")->isHidden();
      d->reject();  // closed by the window's own close
      return int(QDialog::Rejected);
    });
    QWidget* w = std::string(camino) == "service"
                     ? Servicios().Ventas.CreateVenta(nullptr, -1, kCliente, {}, nullptr, -1, -1)
                     : AbrirFicha("TfrmVentas", {nullptr, QVariant(), {}, {}, nullptr});
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(titulo, "Seleccione el Tipo Venta a Realizar ");
    EXPECT_TRUE(audifonosOculto);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Abiertas(), 0);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS"), antes);
  }
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

TEST_F(Ventas, TheStatePanelSaysWhereEachStoredDocumentStands) {
  Documento(100, 4, 0, 1, 0, 1);  // quotation
  Documento(200, 6, 1, 0, 0, 1);  // direct sale
  Documento(300, 4, 1, 0, 0, 2);  // not invoiced
  Documento(400, 4, 1, 0, 0, 3);  // two invoices, one line left
  Factura(41, "F-1", QDate(2026, 3, 5), {4001});
  Factura(42, "F-2", QDate(2026, 4, 7), {4002});
  Documento(500, 4, 1, 0, 1, 1);  // cancelled
  Documento(600, 4, 1, 0, 0, 1);  // invoiced whole
  Factura(61, "F-3", QDate(2026, 5, 1), {6001});
  struct Caso {
    qint64 id;
    QString texto;
    bool anular, rojo, mano;
  };
  for (const Caso& c : std::vector<Caso>{
           {100, "Presupuesto", false, false, false},
           {200, "Venta Directa", true, false, false},
           {300, "Pendiente de Facturar", true, false, false},
           {400, "", true, false, true},
           {500, "A N U L A D A", false, true, false},
           {600, "", true, false, true},
       }) {
    SCOPED_TRACE(c.id);
    TfrmVentas* f = AbrirPorClave(c.id);
    ASSERT_NE(f, nullptr);
    const QString texto = f->panelMissatges->text();
    if (c.id == 400) {
      EXPECT_TRUE(texto.startsWith("Facturada Parcialmente con Fecha ")) << texto.toStdString();
      EXPECT_TRUE(texto.contains(" Número F-1, Fecha ")) << texto.toStdString();
      EXPECT_TRUE(texto.endsWith(" Número F-2")) << "no final comma: " << texto.toStdString();
      EXPECT_EQ(texto.count(','), 1);
      EXPECT_TRUE(f->panelMissatges->toolTip().startsWith("Factura Nº F-1 del "));
      EXPECT_TRUE(f->panelMissatges->toolTip().endsWith("\n\n(Haga un doble-click para abrir la/s Factura/s"));
    } else if (c.id == 600) {
      EXPECT_TRUE(texto.startsWith("Facturada con Fecha ")) << texto.toStdString();
      EXPECT_TRUE(texto.endsWith(" Número F-3")) << texto.toStdString();
    } else {
      EXPECT_EQ(texto, c.texto);
    }
    EXPECT_EQ(f->btnAnular->isVisible(), c.anular);
    EXPECT_EQ(f->panelMissatges->palette().color(QPalette::Window) == QColor(Qt::red), c.rojo);
    EXPECT_EQ(f->panelMissatges->cursor().shape() == Qt::PointingHandCursor, c.mano);
    EXPECT_EQ(f->txtVtaDirecta->isVisible(), c.id == 200);
    f->CerrarConfirmando(false, false);
  }
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
}

TEST_F(Ventas, AnAmountOnAccountWithoutAnAccountIsRefusedAndNothingIsWritten) {
  // The shop's only till withdrawn: the new sale takes no account.
  s.bd.Ejecutar("UPDATE CX_CUENTAS SET CUE_OCULTO = 1");
  dmData->Lookup("cdsCuentas")->Refresh();
  const int antes = Cuenta("SELECT COUNT(*) FROM VT_VENTAS");
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, -1, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  Teclear(f->txtACuenta, "50");
  Teclear(f->txtConcepto, "Reparación de gafas");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(r.Textos(), QStringList{"Debe especificar la Cuenta donde ingresar la cantidad A Cuenta"});
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS"), antes);
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsInsert) << "still being typed";
  EXPECT_EQ(f->txtConcepto->text(), "Reparación de gafas");
  EXPECT_EQ(f->cdsDatos->FieldByName("VTA_A_CTA_IMPORTE")->AsMoney(), Money(50));
  EXPECT_TRUE(f->cdsDatos->FieldByName("VTA_A_CTA_CUE_ID")->IsNull());
}

class VentasAnidadas : public Ventas {
 protected:
  // A pair of glasses with its frame and lens lines (the lens with a supplement) and a
  // contact-lens order with its line, as the assistants leave them in the document.
  void Rellenar(TfrmVentas* f, const QString& suplemento) {
    f->cdsGafas->Append();
    f->cdsGafas->FieldByName("GAF_GTP_ID")->SetValue(1);
    f->cdsGafas->FieldByName("GAF_PVP")->SetValue(250);
    f->cdsGafas->Post();
    const qint64 gafas = f->cdsGafas->FieldByName("GAF_ID")->AsLargeInt();
    f->cdsLentillas->Append();
    f->cdsLentillas->FieldByName("LEN_PVP")->SetValue(50);
    f->cdsLentillas->Post();
    const qint64 lentillas = f->cdsLentillas->FieldByName("LEN_ID")->AsLargeInt();
    for (const auto& [nombre, pvp, gaf, len] : {std::tuple{"Montura", 100, gafas, qint64(0)},
                                                std::tuple{"Cristal", 150, gafas, qint64(0)},
                                                std::tuple{"Lentilla", 50, qint64(0), lentillas}}) {
      f->cdsProductos->Append();
      f->cdsProductos->FieldByName("VPR_NOMBRE")->SetValue(QString(nombre));
      f->cdsProductos->FieldByName("VPR_PVP")->SetValue(pvp);
      f->cdsProductos->FieldByName("VPR_IMPORTE_TOTAL")->SetValue(pvp);
      if (gaf) f->cdsProductos->FieldByName("VPR_GAF_ID")->SetValue(gaf);
      if (len) f->cdsProductos->FieldByName("VPR_LEN_ID")->SetValue(len);
      f->cdsProductos->Post();
      if (QString(nombre) == "Cristal") {
        f->cdsSuplementos->Append();
        f->cdsSuplementos->FieldByName("VSP_SUPLEMENTO")->SetValue(suplemento);
        f->cdsSuplementos->FieldByName("VSP_PVP")->SetValue(20);
        f->cdsSuplementos->Post();
      }
    }
  }
  std::map<QString, int> Anidadas(qint64 v) {
    return {{"VT_PRODUCTOS", Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {v})},
            {"VT_SUPLEMENTOS", Cuenta("SELECT COUNT(*) FROM VT_SUPLEMENTOS S JOIN VT_PRODUCTOS P ON P.ID_LINEA = S.VSP_VPR_ID "
                                      "WHERE P.VPR_VTA_ID = ?", {v})},
            {"VT_GAFAS", Cuenta("SELECT COUNT(*) FROM VT_GAFAS WHERE GAF_VTA_ID = ?", {v})},
            {"VT_LENTILLAS", Cuenta("SELECT COUNT(*) FROM VT_LENTILLAS WHERE LEN_VTA_ID = ?", {v})}};
  }
};

TEST_F(VentasAnidadas, OneSaveWritesTheSaleWithAllItsNestedRowsAndTheDeleteTakesThemAway) {
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  const qint64 id = f->Clave();
  Teclear(f->txtConcepto, "Gafas y lentillas");
  Rellenar(f, "Antirreflejante");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Valor("SELECT VTA_CONCEPTO FROM VT_VENTAS WHERE ID = ?", {id}).toString(), "Gafas y lentillas");
  EXPECT_EQ(Anidadas(id), (std::map<QString, int>{{"VT_PRODUCTOS", 3}, {"VT_SUPLEMENTOS", 1}, {"VT_GAFAS", 1}, {"VT_LENTILLAS", 1}}));
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS P JOIN VT_GAFAS G ON G.GAF_ID = P.VPR_GAF_ID WHERE P.VPR_VTA_ID = ?", {id}), 2)
      << "the frame and lens lines name their pair";
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS P JOIN VT_LENTILLAS L ON L.LEN_ID = P.VPR_LEN_ID WHERE P.VPR_VTA_ID = ?", {id}), 1);
  EXPECT_EQ(Valor("SELECT P.VPR_NOMBRE FROM VT_SUPLEMENTOS S JOIN VT_PRODUCTOS P ON P.ID_LINEA = S.VSP_VPR_ID "
                  "WHERE P.VPR_VTA_ID = ?", {id}).toString(), "Cristal");
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? AND ID_EMPRESA = ?", {id, optica}), 3);

  // Reopened, the card reads them all back; deleting it leaves none behind.
  f->CerrarConfirmando(false, false);
  f = AbrirPorClave(id);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->cdsProductos->RecordCount(), 3);
  EXPECT_EQ(f->cdsGafas->RecordCount(), 1);
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnBorrar, Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), "¿ Está seguro que desea Eliminar la Venta seleccionada ?");
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS WHERE ID = ?", {id}), 0);
  EXPECT_EQ(Anidadas(id), (std::map<QString, int>{{"VT_PRODUCTOS", 0}, {"VT_SUPLEMENTOS", 0}, {"VT_GAFAS", 0}, {"VT_LENTILLAS", 0}}));
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_SUPLEMENTOS"), 0);
}

TEST_F(VentasAnidadas, ARowRefusedByTheServerWritesNothingAndKeepsWhatWasTyped) {
  s.bd.Ejecutar("CREATE EXCEPTION SUPLEMENTO_RECHAZADO 'Suplemento no admitido'");
  s.bd.Ejecutar("CREATE TRIGGER PRUEBA_RECHAZO FOR VT_SUPLEMENTOS ACTIVE BEFORE INSERT AS BEGIN "
                "IF (NEW.VSP_SUPLEMENTO = 'Rechazo') THEN EXCEPTION SUPLEMENTO_RECHAZADO; END");
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  const qint64 id = f->Clave();
  Teclear(f->txtConcepto, "Gafas de sol");
  Rellenar(f, "Rechazo");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  ASSERT_FALSE(r.Textos().isEmpty());
  EXPECT_TRUE(r.Textos().first().startsWith("No se han podido guardar los Datos.")) << r.Textos().join("|").toStdString();
  EXPECT_TRUE(r.Contiene("Suplemento no admitido"));
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_VENTAS WHERE ID = ?", {id}), 0);
  EXPECT_EQ(Anidadas(id), (std::map<QString, int>{{"VT_PRODUCTOS", 0}, {"VT_SUPLEMENTOS", 0}, {"VT_GAFAS", 0}, {"VT_LENTILLAS", 0}}));
  EXPECT_EQ(f->txtConcepto->text(), "Gafas de sol");
  EXPECT_EQ(f->cdsProductos->RecordCount(), 3);
  EXPECT_EQ(f->cdsGafas->RecordCount(), 1);
  EXPECT_EQ(f->cdsLentillas->RecordCount(), 1);
  EXPECT_TRUE(f->HayCambios());
  // Mended, the same card saves everything.
  f->cdsProductos->Locate("VPR_NOMBRE", QString("Cristal"));
  f->cdsSuplementos->Edit();
  f->cdsSuplementos->FieldByName("VSP_SUPLEMENTO")->SetValue(QString("Fotocromático"));
  f->cdsSuplementos->Post();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT VTA_CONCEPTO FROM VT_VENTAS WHERE ID = ?", {id}).toString(), "Gafas de sol");
  EXPECT_EQ(Anidadas(id), (std::map<QString, int>{{"VT_PRODUCTOS", 3}, {"VT_SUPLEMENTOS", 1}, {"VT_GAFAS", 1}, {"VT_LENTILLAS", 1}}));
}

TEST_F(Ventas, EveryCloseRequestClearsTheCustomerDisplay) {
  ASSERT_TRUE(TLentoraIni().SetTexto(ClaveIni::PuertoVisor, "COM2"));
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, -1, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  QList<QByteArray> enviados;
  f->PuertoVisor = [&](const QByteArray& b) { enviados << b; };
  r.Respuestas({Respuesta::Cancelar});
  QTest::mouseClick(f->btnSortir, Qt::LeftButton);
  EXPECT_EQ(enviados, QList<QByteArray>{QByteArray(1, '\x0c')}) << "also when the close is cancelled";
  EXPECT_TRUE(f->isVisible());
  r.Respuestas({Respuesta::No});
  f->close();
  EXPECT_EQ(enviados.size(), 2);
  EXPECT_EQ(enviados.last(), QByteArray(1, '\x0c'));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Abiertas(), 0);

  // No display configured: nothing is sent.
  ASSERT_TRUE(TLentoraIni().SetTexto(ClaveIni::PuertoVisor, "(ninguno)"));
  f = TfrmVentas::CreateVenta(nullptr, 4, -1, {}, nullptr, -1, -1);
  enviados.clear();
  f->PuertoVisor = [&](const QByteArray& b) { enviados << b; };
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(f->btnSortir, Qt::LeftButton);
  EXPECT_TRUE(enviados.isEmpty());
}

// The padlock never grants more than the user holds, and a locked sale grants none.
TEST_F(Ventas, ThePadlockKeepsTheUsersOwnModifyRight) {
  Documento(700, 4, 1, 0, 0, 1);
  Documento(800, 4, 1, 0, 0, 1);
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_CERRADA = 1 WHERE ID = 800");
  struct Caso {
    qint64 id;
    bool modificar;  // the user's right
    bool guardarVisible, candadoActivo;
  };
  for (const Caso& c : std::vector<Caso>{{700, true, true, true},
                                        {700, false, false, true},
                                        {800, true, false, true},
                                        {800, false, false, false}}) {
    SCOPED_TRACE(QString("%1 %2").arg(c.id).arg(c.modificar).toStdString());
    ProveedorDerechosFicha() = [m = c.modificar] { return TDerechos{true, m, true, true, true, true}; };
    TfrmVentas* f = AbrirPorClave(c.id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Derechos.Modificar, c.guardarVisible);
    EXPECT_EQ(!f->btnGuardar->isHidden(), c.guardarVisible);
    EXPECT_EQ(f->btnCerrarVenta->isEnabled(), c.candadoActivo);
    f->CerrarConfirmando(false, false);
  }
  // Unlocking with the right: the question, then the stored flag and an editable card.
  ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };
  TfrmVentas* f = AbrirPorClave(800);
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnCerrarVenta, Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), "¿ Desea desbloquear esta Venta ?");
  EXPECT_EQ(Cuenta("SELECT VTA_CERRADA FROM VT_VENTAS WHERE ID = 800"), 0);
  EXPECT_TRUE(f->Derechos.Modificar);
}

}  // namespace
