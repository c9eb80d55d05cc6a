// A purchase order made and changed through its own card leaves its history, which the change
// browser shows with the order's number and opens again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

#include "frame/admin/Historico.h"
#include "frame/admin/Ventanas_Marco.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "purchasing/Compras_Pedidos.h"
#include "purchasing/Ventanas_Compras.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Used both as the inserted supplier's ID and as the code typed into the card, so the two uses
// must stay the same number.
constexpr qint64 kSur = 900;

class PedidosHistorico : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS, PRV_LENT) "
                  "VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL', 1, 1)", {kSur});
    ASSERT_TRUE(s.Iniciar());
    nivelPrevio_ = NivelSeguridad;
    NivelSeguridad = 5;
    // No MDI area is offered. Abierta and TearDown look for windows among the application's
    // top-level widgets, and a window placed inside an area would not be one of them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    VaciarAperturas();
    RegistrarVentanasMarco();
    RegistrarVentanasCompras();
    // What a login leaves on the connection: the employee the log triggers name.
    QSqlQuery q(dmData->Cn());
    // A USER_SESSION variable lives as long as its Firebird connection and is seen only there, so
    // it is set on dmData's own connection.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'LENTORA_EPL_ID', %1) FROM RDB$DATABASE").arg(IdEmpleado)));
    // The row has to be fetched for the select's function call to be evaluated, so this step
    // belongs to setting the variable.
    ASSERT_TRUE(q.next());
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
      else if (dynamic_cast<TfrmHistorico_Gestion*>(w)) w->close();
    }
    // Delivers pending deleteLater() calls now, as no event loop is running to do it. The closed
    // windows are gone before the session member is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    NivelSeguridad = nivelPrevio_;
  }
  // Finds the visible top-level window of type T, or null when there is none. Hidden windows are
  // skipped, and with several visible the last in Qt's list wins.
  template <class T> static T* Abierta() {
    T* out = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = dynamic_cast<T*>(w); v && v->isVisible()) out = v;
    return out;
  }
  // Replaces a field's text as a user would: Ctrl+A selects the old value, so "P-101" overwrites
  // "P-100" instead of being added to it. Return ends the entry, and queued events run before the
  // caller looks at the result.
  static void Teclear(QWidget* w, const QString& texto) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, texto);
    QTest::keyClick(w, Qt::Key_Return);
    QApplication::processEvents();
  }
  int nivelPrevio_ = 0;
  // Declared before the session, so it is built first and destroyed after it.
  TRespondedorPrueba r;
  TSesionPrueba s;
};

TEST_F(PedidosHistorico, AnOrderMadeAndChangedThroughItsCardShowsInTheBrowserAndOpensAgain) {
  auto* f = TfrmFicha::CreateNueva<TfrmCompras_Pedidos>(nullptr);
  // setFocus() takes real effect only in the active window, so the card is activated before any
  // typing.
  QApplication::setActiveWindow(f);
  Teclear(f->txtProveedor_Codigo, QString::number(kSur));
  ASSERT_EQ(f->txtProveedor->text(), "Lentes Sur SL");
  f->cmbProductos->setFocus();
  QTest::keyClick(f->cmbProductos, Qt::Key_Down);
  Teclear(f->txtNumero, "P-100");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  ASSERT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  const qint64 id = f->Clave();
  ASSERT_NE(id, 0);
  // The first card is closed and destroyed before the order is opened again, so the change goes
  // through a second card created from the ID alone.
  f->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  auto* g = TfrmFicha::CreateConId<TfrmCompras_Pedidos>(nullptr, id);
  QApplication::setActiveWindow(g);
  Teclear(g->txtNumero, "P-101");
  QTest::mouseClick(g->btnGuardar, Qt::LeftButton);
  ASSERT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  ASSERT_EQ(s.bd.Valor("SELECT PED_NUMERO FROM CO_PEDIDOS WHERE PED_ID = ?", {id}).toString(), "P-101");
  g->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  ASSERT_TRUE(AbrirVentana("actAux_HistoricoAccesos"));
  auto* h = Abierta<TfrmHistorico_Gestion>();
  ASSERT_TRUE(h);
  h->cmbTabla->setCurrentIndex(h->cmbTabla->findText("Pedidos a Proveedor"));
  TGridDatos* grid = h->gridHistorico;
  const QString empleado = s.bd.Valor("SELECT EPL_NOMBRE_COMPLETO FROM AX_EMPLEADOS WHERE ID = ?", {IdEmpleado}).toString();
  QStringList vistas;
  for (int fila = 0; fila < grid->Modelo()->rowCount(); ++fila) {
    QStringList textos;
    // mid(1) leaves the first visible column out of the comparison; the other cells are joined
    // with bars, one string per row.
    for (const QString& campo : grid->ColumnasVisibles().mid(1))
      textos << grid->Modelo()->index(fila, grid->Columna(campo)).data().toString();
    vistas << textos.join('|');
  }
  // The change comes before the creation, and exactly two rows are expected. Both show P-101,
  // although the order was created as P-100: the browser gives the order's present number.
  EXPECT_EQ(vistas, (QStringList{"Modificar|Pedidos a Proveedor|" + empleado + "|P-101",
                                 "Alta|Pedidos a Proveedor|" + empleado + "|P-101"}));
  // The EXPECT above lets the test go on after a mismatch; this stops it before row 0 of an empty
  // grid is used.
  ASSERT_FALSE(vistas.isEmpty());

  // The line opens the order itself.
  const QModelIndex primera = grid->Modelo()->index(0, 0);
  // Item views receive their mouse events on the viewport, so the click goes there, at the centre
  // of the first cell.
  QTest::mouseClick(grid->Vista()->viewport(), Qt::LeftButton, {}, grid->Vista()->visualRect(primera).center());
  ASSERT_TRUE(h->bnVisualizar->isEnabled());
  QTest::mouseClick(h->bnVisualizar, Qt::LeftButton);
  auto* abierta = Abierta<TfrmCompras_Pedidos>();
  ASSERT_TRUE(abierta);
  EXPECT_EQ(abierta->Clave(), id);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

}  // namespace
