// What the sale's boxes take, typed key by key as at the counter in Spain: a discount outside
// 0..100 %, an amount past 10^9 either way, negative units where no return is meant are refused at the box with a message and keep the text typed, the stored values untouched;
// and "1.234,56" reads the same in the sale's amount on account, the payment card and the
// change dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/WzControles.h"
#include "products/Productos_Rutinas.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "sales/Ventas_Cambio.h"
#include "sales/Ventas_Cobro.h"
#include "sales/Ventas_Linea.h"
#include "sales/core/Constantes.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Control.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kCliente = 501;
constexpr qint64 kEmpleado = 9001;
constexpr qint64 kVenta = 80;
constexpr qint64 kDevolucion = 81;

class VentasLimites : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));  // as the program starts
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (11, ?, 1, 'Caja')", {optica});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, 'Marta', 'Soler')",
                  {kCliente, optica});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Pau', 'Prueba', 0)",
                  {kEmpleado, optica});
    // A sale of 59.25 (one line) and a return of -40.00, both with 10 on account.
    for (const auto& [id, tipo, pvp, unidades] :
         {std::tuple{kVenta, Ventas::kTipoOtros, "59.25", 1}, std::tuple{kDevolucion, Ventas::kTipoDevolucion, "40", -1}}) {
      const QString total = QString::number(QString::fromLatin1(pvp).toDouble() * unidades, 'f', 2);
      s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, VTA_ANULADA, VTA_FECHA, "
                    "VTA_CLI_ID, VTA_DTO, VTA_IMPORTE_TOTAL, VTA_A_CTA_IMPORTE, VTA_A_CTA_CUE_ID) "
                    "VALUES (?, ?, ?, 1, 0, 0, CURRENT_DATE, ?, 0, ?, 0, 11)",
                    {id, optica, tipo, kCliente, total});
      s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRG_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, "
                    "VPR_DTO, VPR_IVA, VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE, VPR_VENTA) VALUES (?, ?, ?, 5, 'Estuche', ?, ?, 0, 21, ?, 0, 1)",
                    {id * 10 + 1, optica, id, unidades, QString::fromLatin1(pvp), total});
    }
    ASSERT_TRUE(s.Iniciar());
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    IdEmpleado = kEmpleado;
    NivelSeguridad = 5;
    RegistrarVentanasVentas();
    CrearModuloProductosRutinas(nullptr);
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    QLocale::setDefault(previo_);
    IdEmpleado = 0;
  }
  TfrmVentas* Abrir(qint64 id) { return qobject_cast<TfrmVentas*>(AbrirFicha("TfrmVentas", {nullptr, id, {}, {}, nullptr})); }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }

  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
  QLocale previo_;
};

struct TCasoCaja {
  const char* caja;    // the box's object name
  qint64 venta;
  const char* texto;   // typed
  const char* valor;   // the field's value afterwards (as read before when refused)
  const char* aviso;   // a part of the message; empty: none
};

// Each bound typed into the sale card's boxes.
TEST_F(VentasLimites, TheSaleCardsBoxesRefuseWhatIsOutOfBoundsWithAMessage) {
  const TCasoCaja casos[] = {
      {"txtDescuentoPorcentaje", kVenta, "150", "0", "entre 0 y 100"},
      {"txtDescuentoPorcentaje", kVenta, "-5", "0", "entre 0 y 100"},
      {"txtDescuentoPorcentaje", kVenta, "100", "100", ""},
      {"txtDescuentoPorcentaje", kVenta, "12,5", "12.5", ""},
      {"txtACuenta", kVenta, "2000000000", "0", "no puede pasar de 1.000.000.000,00"},

      {"txtACuenta", kVenta, "1.234,56", "1234.56", ""},
      {"txtACuenta", kVenta, "1.234", "1234", ""},
      {"txtACuenta", kVenta, "12.5", "12.5", ""},
      {"txtACuenta", kVenta, "1,2,3", "0", "no es un importe"},
      {"txtACuenta", kVenta, "-1.000.000.001", "0", "no puede pasar de"},
      // Money given back on account.
      {"txtACuenta", kVenta, "-10", "-10", ""},
  };
  for (const TCasoCaja& c : casos) {
    SCOPED_TRACE(std::string(c.caja) + " " + c.texto);
    TfrmVentas* f = Abrir(c.venta);
    ASSERT_NE(f, nullptr);
    auto* caja = f->findChild<TWzEditAvancat*>(QString::fromLatin1(c.caja));
    ASSERT_NE(caja, nullptr);
    Control<QTabWidget>(f, "pgcInferior")->setCurrentWidget(Control<QWidget>(f, "tabTotales"));
    ASSERT_ALCANZABLE(caja);
    const std::size_t antes = r.Mensajes().size();
    Teclear(caja, QString::fromLatin1(c.texto));
    TField* campo = caja->Enlace()->Campo();
    EXPECT_EQ(campo->AsMoney(), Money::FromString(QString::fromLatin1(c.valor)));
    if (*c.aviso) {
      ASSERT_EQ(r.Mensajes().size(), antes + 1) << r.Textos().join('|').toStdString();
      EXPECT_TRUE(r.Mensajes().back().texto.contains(QString::fromUtf8(c.aviso))) << r.Mensajes().back().texto.toStdString();
      EXPECT_EQ(caja->text(), QString::fromLatin1(c.texto)) << "the text typed stays to be mended";
      EXPECT_TRUE(caja->Enlace()->Pendiente());
    } else {
      EXPECT_EQ(r.Mensajes().size(), antes) << r.Textos().join('|').toStdString();
    }
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Nothing refused reached the database.
  EXPECT_EQ(Valor("SELECT CAST(CAST(VTA_DTO AS NUMERIC(9,2)) AS VARCHAR(20)) || ' ' || CAST(VTA_A_CTA_IMPORTE AS VARCHAR(20)) "
                  "FROM VT_VENTAS WHERE ID = ?", {kVenta}).toString(),
            "0.00 0.00");
}

// Negative units in the line editor: refused on a sale, taken on a return.
TEST_F(VentasLimites, NegativeUnitsAreTakenOnlyOnAReturn) {
  for (const auto& [venta, valor, refusado] : {std::tuple{kVenta, 1, true}, std::tuple{kDevolucion, -2, false}}) {
    SCOPED_TRACE(venta);
    TfrmVentas* f = Abrir(venta);
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->Documento().Lineas()->Locate("ID_LINEA", venta * 10 + 1));
    QApplication::setActiveWindow(f);
    QTest::mouseClick(Control<QToolButton>(f, "btnProd_Editar"), Qt::LeftButton);
    QPointer<TfrmVentas_Prod> e;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* x = qobject_cast<TfrmVentas_Prod*>(w); x && x->isVisible()) e = x;
    ASSERT_TRUE(e);
    QApplication::processEvents();  // the editor's window is the active one before typing
    ASSERT_ALCANZABLE(e->txtUnidades);
    const std::size_t antes = r.Mensajes().size();
    Teclear(e->txtUnidades, "-2");
    EXPECT_EQ(e->cdsDatos->FieldByName("VPR_UNIDADES")->AsInteger(), valor);
    EXPECT_EQ(r.Mensajes().size(), antes + (refusado ? 1 : 0)) << r.Textos().join('|').toStdString();
    if (refusado) {
      EXPECT_TRUE(r.Mensajes().back().texto.contains(QString::fromUtf8("no pueden ser negativas")));
      EXPECT_EQ(e->txtUnidades->text(), "-2");
    }
    r.Respuestas({Respuesta::No});  // the line typed is dropped
    e->Cerrar();
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The payment card's amount, typed with the points of Spain (each typed point becomes a comma
// in this box, as the keypad's does).
TEST_F(VentasLimites, ThePaymentCardReadsAmountsAsTypedInSpain) {
  const struct {
    const char* texto;
    const char* valor;
    const char* aviso;
  } casos[] = {
      {"1.234,56", "1234.56", ""},
      {"1.234", "1234", ""},
      {"12.5", "12.5", ""},
      {"1234,5", "1234.5", ""},
      {"2.000.000.000", "1300", "no puede pasar de"},
      {"12.34.5", "1300", "no es un importe"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    auto* p = TfrmVentas_Cobro::CreateCobroVenta(nullptr, kVenta, Money(1300), QStringLiteral("Cobro"), nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_ALCANZABLE(p->txtImporte);
    const std::size_t antes = r.Mensajes().size();
    Teclear(p->txtImporte, QString::fromLatin1(c.texto));
    EXPECT_EQ(p->cdsDatos->FieldByName("VPA_IMPORTE")->AsMoney(), Money::FromString(QString::fromLatin1(c.valor)));
    if (*c.aviso) {
      ASSERT_EQ(r.Mensajes().size(), antes + 1);
      EXPECT_TRUE(r.Mensajes().back().texto.contains(QString::fromUtf8(c.aviso))) << r.Mensajes().back().texto.toStdString();
    } else {
      EXPECT_EQ(r.Mensajes().size(), antes) << r.Textos().join('|').toStdString();
    }
    p->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The change dialog reads what the customer pays with the same way.
TEST_F(VentasLimites, TheChangeDialogReadsAmountsAsTypedInSpain) {
  const struct {
    const char* paga;
    const char* cambio;
  } casos[] = {{"1.234,56", "234,56"}, {"1.500", "500,00"}, {"1000,5", "0,50"}, {"1.2.3", ""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.paga);
    TfrmCambio d;
    d.txtCobro->setText(QStringLiteral("1.000,00"));
    d.show();
    QApplication::setActiveWindow(&d);
    d.txtPago->setFocus();
    QTest::keyClicks(d.txtPago, QString::fromLatin1(c.paga));
    EXPECT_EQ(d.txtCambio->text(), QString::fromUtf8(c.cambio));
  }
}

}  // namespace
