// The cancellation dialog on a real database, driven as the staff drive it: ticks, a bar code,
// "+" and "-", the voucher tick and amounts typed with ".", then "Anular Venta"; afterwards
// what the database holds and what the till ledger shows. Also a failure midway, the right
// checked at the click and the voucher's ticket. Amounts worked by hand in each test.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "frame/data/Aperturas.h"
#include "customers/Clientes.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Grid.h"
#include "products/Entrada_CodiBarres_AmbUnitats.h"
#include "products/Productos_Rutinas.h"
#include "report/Prepared.h"
#include "report/Preview.h"
#include "sales/Vale_Data.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "sales/Ventas_Anular.h"
#include "tests/sales/core/VentaPrueba.h"
#include "tests/support/Alcanzable.h"
#include "sales/core/Servicios.h"
#include "tests/support/Control.h"

namespace {

class VentasAnular : public TVentaPrueba {
 protected:
  static constexpr qint64 kVenta = 9000;
  static constexpr qint64 kCaja = 11;
  static constexpr qint64 kEstuche = 7001;

  void SetUp() override {
    TVentaPrueba::SetUp();
    if (HasFatalFailure()) return;
    Producto(kEstuche, Ventas::kGrupoOtros, int(kCategoriaOtros), "Estuche", "40");
    // 1 × 100 and 2 × 25 at 21 %, 150 paid in cash at the till.
    VentaGuardada(kVenta, {{1, "100", "0", "21"}, {2, "25", "0", "21"}}, "0");
    s.bd.Ejecutar("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_FPA_ID, VPA_FECHA, VPA_IMPORTE) "
                  "VALUES (1, ?, ?, ?, 1, CURRENT_DATE, 150)",
                  {optica, kVenta, kCaja});
    IdOptica = optica;
    CrearModuloProductosRutinas(nullptr);
    RegistrarVentanasVentas();
    // The voucher's ticket is asked for after the commit: noted here instead of shown.
    Ventas::Servicios().ImprimirVale = [this](const QVariant& id, bool disenar) {
      valesImpresos << QStringLiteral("%1 %2").arg(id.toLongLong()).arg(disenar);
    };
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrmVentas_Anular*>(w)) delete w;
    Ventas::Servicios().ImprimirVale = nullptr;
    Ventas::Servicios().CreateAnulacion = nullptr;
    TVentaPrueba::TearDown();
  }
  TfrmVentas_Anular* Abrir(TfrmVentas_Anular::TDerecho derecho = {}) {
    return TfrmVentas_Anular::CreateAnulacion(QVariant(kVenta), [this] { ++terminadas; }, std::move(derecho));
  }
  static void Pulsar(QAbstractButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Space on a line's tick.
  static void Marcar(TfrmVentas_Anular* f, int fila) {
    ASSERT_ALCANZABLE(f->gridDevolver);
    f->gridDevolver->Vista()->setFocus();
    f->gridDevolver->Vista()->setCurrentIndex(f->gridDevolver->Modelo()->index(fila, f->gridDevolver->Columna("DEVOLVER")));
    QTest::keyClick(f->gridDevolver->Vista(), Qt::Key_Space);
  }
  static void Teclear(QLineEdit* e, const char* texto) {
    ASSERT_ALCANZABLE(e);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, QString::fromLatin1(texto));
  }
  // The product typed at the bar code dialog, with its units.
  void CodigoBarras(TfrmVentas_Anular* f, const char* codigo, const char* unidades) {
    r.AlDialogo([=](QDialog* d) {
      auto* e = static_cast<TfrmEntrada_CodiBarres_AmbUnitats*>(d);
      e->txtUnitats->setText(QString::fromLatin1(unidades));
      e->txtDada->setFocus();
      QTest::keyClicks(e->txtDada, QString::fromLatin1(codigo));
      QTest::keyClick(e->txtDada, Qt::Key_Return);
      return d->result();
    });
    Pulsar(f->btnCodigoBarras);
  }
  QString Texto(const QString& sql, const QVariantList& v = {}) { return Valor(sql, v).toString(); }
  // Brings forward the page of every tab holding `w`, as a click on its tab would.
  static void MostrarPagina(QWidget* w) {
    for (QWidget* h = w; h && h->parentWidget(); h = h->parentWidget())
      if (auto* pila = qobject_cast<QStackedWidget*>(h->parentWidget())) {
        if (auto* pestanas = qobject_cast<QTabWidget*>(pila->parentWidget())) pestanas->setCurrentWidget(h);
        else pila->setCurrentWidget(h);
      }
  }
  static void Elegir(TGridDatos* g, TClientDataSet* ds, qint64 id) {
    for (int i = 0; i < ds->RecordCount(); ++i)
      if (ds->ValueAt(i, ds->FieldByName("ID")->Index()).toLongLong() == id) g->SeleccionarFila(i);
    ASSERT_EQ(ds->FieldByName("ID")->AsLargeInt(), id);
  }
  template <class T> static T* Ventana() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
  }
  QString Caja() {
    return Texto("SELECT LIST(M, ' ') FROM (SELECT MTP_ID || ':' || COBRO || ':' || PAGO AS M FROM "
                 "CX_MOVIMIENTOS_BASE(NULL, ?, NULL, CURRENT_DATE, CURRENT_DATE) ORDER BY MTP_ID)",
                 {kCaja});
  }
  qint64 Abono() { return Valor("SELECT VTA_ABONO_VTA_ID FROM VT_VENTAS WHERE ID = ?", {kVenta}).toLongLong(); }
  qint64 Cambio() {
    return Valor("SELECT ID FROM VT_VENTAS WHERE VTA_ANULA_VTA_ID = ? AND VTA_VTP_ID <> 7", {kVenta}).toLongLong();
  }
  // The boxes as the user reads them: A, X, V, R.
  static QString Cajas(TfrmVentas_Anular* f) {
    return QStringList{f->txtAAbonar->text(), f->txtACambio_Total->text(), f->txtVale_Importe->text(),
                       f->txtDevolucionEfectivo->text()}
        .join(" | ");
  }
  // The choices of the main test, up to the confirmation (by hand below).
  void Elegir(TfrmVentas_Anular* f) {
    // Line 2 (2 × 25 = 50) stays: A = 150 − 50 = 100, all of it cash.
    Marcar(f, 1);
    EXPECT_EQ(f->txtTotalDevuelto->text(), "100,00");
    EXPECT_EQ(f->txtNoDevuelto->text(), "50,00");
    EXPECT_EQ(Cajas(f), "100,00 | 0,00 | 0,00 | 100,00");
    // A case of 40 by its code: R = 100 − 40 = 60.
    CodigoBarras(f, "7001", "1");
    ASSERT_EQ(f->cdsACambio->RecordCount(), 1) << r.Textos().join("|").toStdString();
    EXPECT_EQ(Cajas(f), "100,00 | 40,00 | 0,00 | 60,00");
    // "+": 2 × 40 = 80, R = 20; "-" twice stops at one unit: back to 40 and 60.
    Pulsar(f->btnMas);
    EXPECT_EQ(f->cdsACambio->FieldByName("VPR_UNIDADES")->AsInteger(), 2);
    EXPECT_EQ(Cajas(f), "100,00 | 80,00 | 0,00 | 20,00");
    Pulsar(f->btnMenos);
    Pulsar(f->btnMenos);
    EXPECT_EQ(f->cdsACambio->FieldByName("VPR_UNIDADES")->AsInteger(), 1);
    EXPECT_EQ(Cajas(f), "100,00 | 40,00 | 0,00 | 60,00");
    // The voucher takes the whole cash refund: V = 60, R = 0.
    EXPECT_FALSE(f->txtVale_Importe->isEnabled());
    Pulsar(f->chkCrearVale);
    EXPECT_TRUE(f->txtVale_Importe->isEnabled());
    EXPECT_EQ(Cajas(f), "100,00 | 40,00 | 60,00 | 0,00");
    // 30.5 typed with the point: V = 30,50, R = 100 − 30,50 − 40 = 29,50.
    Teclear(f->txtVale_Importe, "30.5");
    EXPECT_EQ(f->txtVale_Importe->text(), "30,5");
    EXPECT_EQ(Cajas(f), "100,00 | 40,00 | 30,5 | 29,50");
    // 10 off the exchange: X = 30, R = 100 − 30,50 − 30 = 39,50.
    Teclear(f->txtACambio_Dto, "10");
    EXPECT_EQ(Cajas(f), "100,00 | 30,00 | 30,5 | 39,50");
  }

  TfrmVentas_Anular::TDerecho Permitido() {
    return [this] {
      ++derechos;
      return true;
    };
  }

  int terminadas = 0;
  int derechos = 0;
  QStringList valesImpresos;
};

// The whole flow: the database holds one credit sale with exactly the ticked line, the exchange
// sale with its line and what the credit paid of it, the voucher, the original marked, and the
// till shows the 39,50 given back.
TEST_F(VentasAnular, ACancellationWithExchangeAndVoucherIsWrittenAsChosen) {
  QPointer<TfrmVentas_Anular> f = Abrir(Permitido());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Anular Venta"));
  EXPECT_EQ(f->txtAnulada_Pagos->text(), "150,00");
  Elegir(f);
  Pulsar(f->btnConfirmar);
  QApplication::processEvents();
  EXPECT_TRUE(f.isNull()) << r.Textos().join("|").toStdString();
  EXPECT_EQ(terminadas, 1);
  EXPECT_EQ(derechos, 1);
  const qint64 abono = Abono();
  ASSERT_GT(abono, 0);
  EXPECT_EQ(Texto("SELECT VTA_VTP_ID || ' ' || VTA_IMPORTE_TOTAL || ' ' || VTA_IMPORTE_PENDIENTE FROM VT_VENTAS WHERE ID = ?",
                  {abono}),
            "7 -100.00 0.00");
  EXPECT_EQ(Texto("SELECT LIST(VPR_UNIDADES || '/' || VPR_IMPORTE_TOTAL, ' ') FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {abono}),
            "-1/-100.00");
  EXPECT_EQ(Texto("SELECT VTA_ANULADA FROM VT_VENTAS WHERE ID = ?", {kVenta}), "1");
  EXPECT_EQ(Texto("SELECT LIST(VPR_DEVUELTO, ' ') FROM (SELECT * FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? ORDER BY ID_LINEA)",
                  {kVenta}),
            "1 0");
  // Exchange: 1 × 40 with 25 % off the sale (10 of 40) = 30, all paid from the credit.
  const qint64 cambio = Cambio();
  ASSERT_GT(cambio, 0);
  EXPECT_EQ(Texto("SELECT VTA_DTO || ' ' || VTA_IMPORTE_TOTAL || ' ' || VTA_IMPORTE_PENDIENTE FROM VT_VENTAS WHERE ID = ?",
                  {cambio}),
            "25.00000000 30.00 0.00");
  EXPECT_EQ(Texto("SELECT LIST(VPR_PRD_ID || '/' || VPR_UNIDADES || '/' || VPR_IMPORTE_TOTAL, ' ') FROM VT_PRODUCTOS "
                  "WHERE VPR_VTA_ID = ?",
                  {cambio}),
            QStringLiteral("%1/1/40.00").arg(kEstuche));
  EXPECT_EQ(Texto("SELECT LIST(VPA_IMPORTE, ' ') FROM VT_PAGOS WHERE VPA_VTA_ID = ?", {cambio}), "30.00");
  // The voucher of 30,50, printed once the cancellation was committed.
  const qint64 vale = Valor("SELECT ID FROM PR_PRODUCTOS WHERE PRD_PRS_ID = 64 AND PRD_PROM_VTA_ID = ?", {kVenta}).toLongLong();
  ASSERT_GT(vale, 0);
  EXPECT_EQ(Texto("SELECT PRD_PVP FROM PR_PRODUCTOS WHERE ID = ?", {vale}), "-30.5");
  EXPECT_EQ(valesImpresos, QStringList{QStringLiteral("%1 0").arg(vale)});
  EXPECT_EQ(Caja(), "4:150.00:0.00 8:0.00:39.50");
}

// An invoiced sale is credited by an invoice of the credit sale: −150, its two lines.
TEST_F(VentasAnular, AnInvoicedSaleGetsAnInvoicedCreditSale) {
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FSE_ID_ABONOS = ?", {kSerie});
  ASSERT_GT(Valor("SELECT FAC_ID FROM \"VTA_Facturar\"(?, NULL, NULL)", {kVenta}).toLongLong(), 0);
  QPointer<TfrmVentas_Anular> f = Abrir();
  ASSERT_NE(f, nullptr);
  Pulsar(f->btnConfirmar);
  QApplication::processEvents();
  ASSERT_TRUE(f.isNull()) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Texto("SELECT LIST(F.FAC_IMPORTE_TOTAL || '/' || (SELECT COUNT(*) FROM VT_FAC_LINEA L WHERE L.FLI_FAC_ID = F.FAC_ID)) "
                  "FROM VT_FACTURA F WHERE EXISTS (SELECT 1 FROM VT_FAC_LINEA L JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.FLI_VPR_ID "
                  "WHERE L.FLI_FAC_ID = F.FAC_ID AND P.VPR_VTA_ID = ?)",
                  {Abono()}),
            "-150.00/2");
  EXPECT_EQ(Caja(), "4:150.00:0.00 8:0.00:150.00");
}

// A failure at the exchange sale, the third step, leaves nothing written and the dialog open
// with what was chosen; "Anular Venta" again then goes through, once.
TEST_F(VentasAnular, AFailureMidwayKeepsTheDialogAndItsChoices) {
  s.bd.Definir("CREATE EXCEPTION PRUEBA_FALLO 'Fallo de prueba'");
  s.bd.Definir("CREATE TABLE PRUEBA_FALLO (ACTIVO INTEGER)");
  s.bd.Definir("CREATE TRIGGER PRUEBA_FALLO_ACAMBIO FOR VT_VENTAS ACTIVE BEFORE INSERT POSITION 20 AS BEGIN "
               "IF (NEW.VTA_ANULA_VTA_ID IS NOT NULL AND NEW.VTA_VTP_ID <> 7 AND EXISTS (SELECT 1 FROM PRUEBA_FALLO)) "
               "THEN EXCEPTION PRUEBA_FALLO; END");
  s.bd.Ejecutar("INSERT INTO PRUEBA_FALLO (ACTIVO) VALUES (1)");
  QPointer<TfrmVentas_Anular> f = Abrir();
  ASSERT_NE(f, nullptr);
  Elegir(f);
  Pulsar(f->btnConfirmar);
  QApplication::processEvents();
  ASSERT_FALSE(f.isNull());
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(r.Contiene(QStringLiteral("Fallo de prueba"))) << r.Textos().join("|").toStdString();
  EXPECT_EQ(terminadas, 0);
  EXPECT_TRUE(valesImpresos.isEmpty());
  EXPECT_EQ(Texto("SELECT VTA_ANULADA || ' ' || COALESCE(VTA_ABONO_VTA_ID, 0) FROM VT_VENTAS WHERE ID = ?", {kVenta}), "0 0");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_VENTAS").toInt(), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE PRD_PRG_ID = 8").toInt(), 0);
  EXPECT_EQ(Caja(), "4:150.00:0.00");
  // The choices are all there.
  EXPECT_EQ(Cajas(f), "100,00 | 30,00 | 30,5 | 39,50");
  EXPECT_EQ(f->cdsACambio->RecordCount(), 1);
  EXPECT_TRUE(f->chkCrearVale->isChecked());

  s.bd.Ejecutar("DELETE FROM PRUEBA_FALLO");
  Pulsar(f->btnConfirmar);
  QApplication::processEvents();
  EXPECT_TRUE(f.isNull()) << r.Textos().join("|").toStdString();
  EXPECT_EQ(terminadas, 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM VT_VENTAS WHERE VTA_ANULA_VTA_ID = ?", {kVenta}).toInt(), 2);
  EXPECT_EQ(Caja(), "4:150.00:0.00 8:0.00:39.50");
}

// The sales document's "Anular" opens the dialog; its confirmation asks the document's delete
// right at the click: taken away meanwhile, nothing is written and the dialog stays.
TEST_F(VentasAnular, TheRightIsCheckedAtTheClick) {
  QPointer<TfrmVentas> v = qobject_cast<TfrmVentas*>(AbrirFicha("TfrmVentas", {nullptr, kVenta, {}, {}, nullptr}));
  ASSERT_NE(v, nullptr);
  Pulsar(Control<QToolButton>(v, "btnAnular"));
  TfrmVentas_Anular* f = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* a = qobject_cast<TfrmVentas_Anular*>(w)) f = a;
  ASSERT_NE(f, nullptr) << r.Textos().join("|").toStdString();
  v->Derechos.Eliminar = false;
  Pulsar(f->btnConfirmar);
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("No tiene Derechos para acceder a esta Opción"))) << r.Textos().join("|").toStdString();
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(Abono(), 0);
  // Given back, the cancellation goes through and the document shows its sale cancelled.
  v->Derechos.Eliminar = true;
  Pulsar(f->btnConfirmar);
  QApplication::processEvents();
  EXPECT_GT(Abono(), 0);
  EXPECT_EQ(Caja(), "4:150.00:0.00 8:0.00:150.00");
  EXPECT_FALSE(Control<QToolButton>(v, "btnAnular")->isVisible());
  v->CerrarConfirmando(false, false);
}

// Nothing to give back, or a voucher above the credit, is refused at the click with the reason.
TEST_F(VentasAnular, ImpossibleChoicesAreRefusedAndKept) {
  QPointer<TfrmVentas_Anular> f = Abrir();
  ASSERT_NE(f, nullptr);
  Pulsar(f->chkCrearVale);
  Teclear(f->txtVale_Importe, "150.01");
  Pulsar(f->btnConfirmar);
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("El importe del Vale no puede superar el Importe a Abonar."))) << r.Textos().join("|").toStdString();
  Teclear(f->txtVale_Importe, "12,,3");
  Pulsar(f->btnConfirmar);
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("'12,,3' no es un importe válido."))) << r.Textos().join("|").toStdString();
  EXPECT_EQ(f->txtVale_Importe->text(), "12,,3");
  Pulsar(f->chkCrearVale);
  Marcar(f, 0);
  Marcar(f, 1);
  Pulsar(f->btnConfirmar);
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("Marque los productos que el Cliente devuelve."))) << r.Textos().join("|").toStdString();
  EXPECT_FALSE(f.isNull());
  EXPECT_EQ(Abono(), 0);
  // Escape closes it with nothing written.
  QTest::keyClick(f, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(f.isNull());
  EXPECT_EQ(Abono(), 0);
}

// The voucher's ticket: customer, the sale it comes from with its date, validity and the amount
// shown positive.
TEST_F(VentasAnular, TheVoucherTicketShowsItsCustomerOriginValidityAndAmount) {
  QPointer<TfrmVentas_Anular> f = Abrir();
  ASSERT_NE(f, nullptr);
  Pulsar(f->chkCrearVale);  // V = R = 150
  Pulsar(f->btnConfirmar);
  QApplication::processEvents();
  ASSERT_EQ(valesImpresos.size(), 1) << r.Textos().join("|").toStdString();
  const qint64 vale = valesImpresos[0].section(' ', 0, 0).toLongLong();
  const TfrxPreparedReport p = dmVale_Data().PrepararVale(vale);
  ASSERT_EQ(p.NumPaginas(), 1);
  const QStringList textos = p.Textos(0);
  const QString hoy = QDate::currentDate().toString("dd/MM/yyyy");
  for (const QString& t : {QStringLiteral("Cliente: Marta Soler"), QStringLiteral("Venta de origen: %1 del %2").arg(kVenta).arg(hoy),
                           QStringLiteral("Válido hasta: %1").arg(QDate::currentDate().addYears(1).toString("dd/MM/yyyy")),
                           QString::fromUtf8("150,00 €"), QStringLiteral("Vale Nº %1").arg(vale)})
    EXPECT_TRUE(textos.contains(t)) << t.toStdString() << " in " << textos.join('|').toStdString();
  // Only credit vouchers print as such.
  EXPECT_EQ(dmVale_Data().PrepararVale(kEstuche).NumPaginas(), 0);
}

// The customer card cancels the selected sale through the sales room's service and reprints
// the credit voucher from its list; both previews show the same ticket.
TEST_F(VentasAnular, TheCustomerCardCancelsASaleAndReprintsItsVoucher) {
  RegistrarVentanasVentas();  // the real ticket this time
  QPointer<TfrmClientes> c = TfrmFicha::CreateConId<TfrmClientes>(nullptr, kCliente);
  ASSERT_NE(c, nullptr);
  MostrarPagina(c->btnAnularVenta);
  Elegir(c->grdVentas, c->cdsVentas, kVenta);
  Pulsar(c->btnAnularVenta);
  TfrmVentas_Anular* f = Ventana<TfrmVentas_Anular>();
  ASSERT_NE(f, nullptr) << r.Textos().join("|").toStdString();
  Pulsar(f->chkCrearVale);  // the whole 150 as a voucher
  Pulsar(f->btnConfirmar);
  QApplication::processEvents();
  EXPECT_GT(Abono(), 0) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Caja(), "4:150.00:0.00");
  TfrxPreview* previa = Ventana<TfrxPreview>();
  ASSERT_NE(previa, nullptr) << r.Textos().join("|").toStdString();
  EXPECT_TRUE(previa->Informe().Textos(0).contains(QString::fromUtf8("150,00 €"))) << previa->Informe().Textos(0).join('|').toStdString();
  delete previa;
  // The card's sales list was refreshed by the dialog: the cancelled sale and its credit sale.
  EXPECT_EQ(c->cdsVentas->RecordCount(), 2);

  const qint64 vale = Valor("SELECT ID FROM PR_PRODUCTOS WHERE PRD_PRS_ID = 64").toLongLong();
  delete c;
  c = TfrmFicha::CreateConId<TfrmClientes>(nullptr, kCliente);
  ASSERT_NE(c, nullptr);
  MostrarPagina(c->btnImprimirPromocion);
  Elegir(c->grdPromociones, c->cdsPromociones, vale);
  Pulsar(c->btnImprimirPromocion);
  previa = Ventana<TfrxPreview>();
  ASSERT_NE(previa, nullptr) << r.Textos().join("|").toStdString();
  const QStringList textos = previa->Informe().Textos(0);
  EXPECT_TRUE(textos.contains(QStringLiteral("Cliente: Marta Soler"))) << textos.join('|').toStdString();
  EXPECT_TRUE(textos.contains(QString::fromUtf8("150,00 €"))) << textos.join('|').toStdString();
  delete previa;
  delete c;
}

}  // namespace
