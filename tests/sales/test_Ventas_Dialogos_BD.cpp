// The small dialogs of the sales document: the discount from a wanted amount, the kind of a
// new line by the user's level, the change calculator and the list of discount reasons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <cmath>
#include <ostream>
#include <vector>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas_Cambio.h"
#include "sales/Ventas_Descuento.h"
#include "sales/Ventas_MotivosDescuento.h"
#include "sales/Ventas_TipoProducto.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"
#include "sales/core/Servicios.h"

// Drives the sales dialogs as a user would and checks what they return or store. For a modal
// dialog, a handler is queued with r.AlDialogo before the call that opens it; it finds the widgets
// by object name, types or clicks, and hands back the dialog's result. The list of reasons is
// instead created through Ventas::Servicios() and handled through its pointer, with its effects
// read from the table. PrintTo is declared in Qt's namespace so that GoogleTest finds it and shows
// a QString as quoted text in its failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

class VentasDialogos : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    ASSERT_TRUE(s.Iniciar());
    NivelSeguridad = 5;
  }
  // Closes the cards a test left open while the session s still exists, since the fixture's
  // members are destroyed only after TearDown.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Deferred deletions normally wait for an event loop; sending them here destroys the closed
    // windows before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    // NivelSeguridad is global and a test lowers it, so the value is put back for whatever runs
    // next.
    NivelSeguridad = 5;
  }
  TSesionPrueba s;
  TRespondedorPrueba r;
};

// The discount is current less wanted, and the percentage is taken on the current amount: 199.99 -
// 150.00 = 49.99, or 24.9962 %. A wanted amount above the current one gives a negative discount:
// 80 to 100 is -20, or -25 %.
TEST(VentasDescuento, TheWantedAmountAsADiscount) {
  struct Caso {
    const char* actual;
    const char* deseado;
    const char* importe;
    double porcentaje;  // rounded by the caller to 4 decimals
  };
  for (const Caso& c : std::vector<Caso>{{"200.00", "180.00", "20.00", 10.0},
                                        {"199.99", "150.00", "49.99", 24.9962},
                                        {"50.00", "50.00", "0.00", 0.0},
                                        {"80.00", "100.00", "-20.00", -25.0}}) {
    SCOPED_TRACE(c.actual);
    const auto d = DescuentoPorImporteDeseado(Money::FromString(c.actual), Money::FromString(c.deseado));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->importe, Money::FromString(c.importe));
    EXPECT_DOUBLE_EQ(std::round(d->porcentaje * 10000) / 10000, c.porcentaje);
  }
  // Not rounded: 4999 / 199.99.
  EXPECT_NEAR(DescuentoPorImporteDeseado(Money::FromString("199.99"), Money(150))->porcentaje, 24.99624981249, 1e-9);
  // With a current amount of zero there is nothing to take a percentage of, so no value comes
  // back.
  EXPECT_FALSE(DescuentoPorImporteDeseado(Money(), Money(10)).has_value());
}

TEST_F(VentasDialogos, TheDiscountWindowTakesTheTypedAmountAndZeroShowsNothing) {
  // The -1 is a marker no calculation here yields; finding it afterwards shows that the call left
  // the output alone.
  double porcentaje = -1;
  Money importe = Money(-1);
  // No dialog is queued: one shown would fail here.
  EXPECT_FALSE(TfrmVentas_Descuento::CalcularDescuento(nullptr, porcentaje, Money(), importe));
  EXPECT_EQ(porcentaje, -1);

  QString preset;
  r.AlDialogo([&](QDialog* d) {
    auto* e = d->findChild<QLineEdit*>("txtImporteDeseado");
    preset = e->text();
    // Selecting the preset makes the typed text replace it instead of being added to it.
    e->selectAll();
    QTest::keyClicks(e, "180.5");
    EXPECT_EQ(e->text(), "180,5") << "a typed point is the decimal comma";
    QTest::keyClick(e, Qt::Key_Return);
    return d->result();
  });
  ASSERT_TRUE(TfrmVentas_Descuento::CalcularDescuento(nullptr, porcentaje, Money(200), importe));
  EXPECT_EQ(preset, "200,00");
  // 200 - 180.50 = 19.50, which is 9.75 % of 200.
  EXPECT_EQ(importe, Money::FromString("19.50"));
  EXPECT_DOUBLE_EQ(porcentaje, 9.75);

  // Closed another way: cancelled, nothing returned.
  r.AlDialogo([](QDialog* d) {
    d->reject();
    return d->result();
  });
  // The accepted run left 9.75 here, so the marker is set again before the cancelled one.
  porcentaje = -1;
  EXPECT_FALSE(TfrmVentas_Descuento::CalcularDescuento(nullptr, porcentaje, Money(200), importe));
  EXPECT_EQ(porcentaje, -1);
}

TEST_F(VentasDialogos, ProductButtonsNeedTheSettingsLevelTheAssistantsDoNot) {
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PRODUCTOS_ALTA_NIV_ID = 4");
  // The level was written straight to the table, so the configuration is reloaded before a dialog
  // consults it.
  dmData->Config().Refrescar();
  struct Caso {
    int nivel;
    const char* boton;
    bool productos;
    int grupo, asistente;
  };
  // The limit is 4 and level 4 itself is enough. Each choice sets either a group or an assistant
  // and leaves the other at -1.
  for (const Caso& c : std::vector<Caso>{{3, "btnGafas", false, -1, 1},
                                        {3, "btnLentillas", false, -1, 2},
                                        {4, "btnCristal", true, 2, -1},
                                        {5, "btnOtros", true, 5, -1}}) {
    SCOPED_TRACE(c.boton);
    NivelSeguridad = c.nivel;
    // Starts as the opposite of the expected value, so the check below fails if the handler never
    // ran.
    bool productos = !c.productos;
    r.AlDialogo([&](QDialog* d) {
      productos = d->findChild<QPushButton*>("btnMontura")->isEnabled();
      EXPECT_TRUE(d->findChild<QPushButton*>("btnGafas")->isEnabled());
      QTest::mouseClick(d->findChild<QPushButton*>(c.boton), Qt::LeftButton);
      return d->result();
    });
    // Zero is not expected in any case, so both outputs must have been written by the call.
    int grupo = 0, asistente = 0;
    EXPECT_TRUE(TfrmVentas_TipoProducto::Seleccionar(nullptr, grupo, asistente));
    EXPECT_EQ(productos, c.productos);
    EXPECT_EQ(grupo, c.grupo);
    EXPECT_EQ(asistente, c.asistente);
  }
  r.AlDialogo([](QDialog* d) {
    d->reject();
    return d->result();
  });
  int grupo = 0, asistente = 0;
  EXPECT_FALSE(TfrmVentas_TipoProducto::Seleccionar(nullptr, grupo, asistente));
  // Cancelling sets both outputs to -1, unlike the discount window, which leaves the caller's
  // percentage as it was.
  EXPECT_EQ(grupo, -1);
  EXPECT_EQ(asistente, -1);
}

TEST_F(VentasDialogos, TheChangeCalculatorFollowsWhatIsPaid) {
  // Filled inside the handler and compared after Mostrar returns; a dialog that never opened
  // leaves it empty and fails the test.
  QStringList cambios;
  r.AlDialogo([&](QDialog* d) {
    auto* cobro = d->findChild<QLineEdit*>("txtCobro");
    auto* pago = d->findChild<QLineEdit*>("txtPago");
    auto* cambio = d->findChild<QLineEdit*>("txtCambio");
    EXPECT_EQ(cobro->text(), "32,40");
    EXPECT_TRUE(cambio->isReadOnly());
    QTest::keyClicks(pago, "50.00");
    cambios << cambio->text();
    // Without clearing, the new digits would be added to the 50.00 already typed.
    pago->clear();
    QTest::keyClicks(pago, "40");
    cambios << cambio->text();
    QTest::keyClick(pago, Qt::Key_Escape);
    return d->result();
  });
  TfrmCambio::Mostrar(nullptr, Money::FromString("32.40"));
  // 50.00 - 32.40 = 17.60 and 40 - 32.40 = 7.60, both read while the dialog was still open.
  EXPECT_EQ(cambios, QStringList({"17,60", "7,60"}));
}

TEST_F(VentasDialogos, TheReasonsListAddsSavesAndHidesReasons) {
  RegistrarVentanasVentas();
  // The window is created through this hook, so the test stops here if the registration did not
  // set it.
  ASSERT_TRUE(bool(Ventas::Servicios().MotivosDescuento_CreateLista));
  s.bd.Ejecutar("INSERT INTO AX_MOTIVO_DESCUENTO (MDE_ID, MDE_MOTIVO, MDE_OCULTO) VALUES (900001, 'Cliente habitual', 0)");
  s.bd.Ejecutar("INSERT INTO AX_MOTIVO_DESCUENTO (MDE_ID, MDE_MOTIVO, MDE_OCULTO) VALUES (900002, 'Oculto', 1)");
  int guardados = 0;
  auto* f = qobject_cast<TfrmVentas_MotivosDescuento*>(
      Ventas::Servicios().MotivosDescuento_CreateLista(nullptr, [&] { ++guardados; }));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->btnAnadirSerie->text(), "Añadir nueva Serie");
  EXPECT_EQ(f->btnEliminarSerie->text(), "Eliminar Serie seleccionada");
  // Counted from the table rather than fixed, so that reasons already stored there are included.
  const int visibles = s.bd.Valor("SELECT COUNT(*) FROM AX_MOTIVO_DESCUENTO WHERE MDE_OCULTO = 0").toInt();
  EXPECT_EQ(f->cdsDatos->RecordCount(), visibles) << "only the visible reasons";

  QTest::mouseClick(f->btnAnadirSerie, Qt::LeftButton);
  QApplication::processEvents();
  // The keys go to the widget with the focus, such as an open cell editor, or to the grid's view
  // if nothing has it.
  QWidget* foco = QApplication::focusWidget() ? QApplication::focusWidget() : f->grdMotivos->Vista();
  QTest::keyClicks(foco, "Familia");
  QTest::keyClick(foco, Qt::Key_Return);
  QApplication::processEvents();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  // Only the text was typed; the key and the visible flag must have been filled in on the way to
  // the table.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM AX_MOTIVO_DESCUENTO WHERE MDE_MOTIVO = 'Familia' AND MDE_OCULTO = 0 "
                       "AND MDE_ID IS NOT NULL").toInt(), 1);
  EXPECT_EQ(guardados, 1);

  // Hiding the selected reason: the card's question, the flag saved and the card closed.
  ASSERT_TRUE(f->cdsDatos->Locate("MDE_ID", 900001));
  // Closing may destroy the window, and f would then dangle; the QPointer turns null instead, and
  // the last check accepts a window that is either gone or hidden.
  QPointer<TfrmVentas_MotivosDescuento> p(f);
  // The answer is queued first because the question comes up while the click is being handled.
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnEliminarSerie, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(r.Textos().last(), "¿ Desea eliminar esta Ficha ?");
  // The row is still there with its flag set: the button hides a reason and does not delete it.
  EXPECT_EQ(s.bd.Valor("SELECT MDE_OCULTO FROM AX_MOTIVO_DESCUENTO WHERE MDE_ID = 900001").toInt(), 1);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM AX_MOTIVO_DESCUENTO WHERE MDE_MOTIVO = 'Familia'").toInt(), 1);
  EXPECT_TRUE(!p || !p->isVisible());
}

}  // namespace
