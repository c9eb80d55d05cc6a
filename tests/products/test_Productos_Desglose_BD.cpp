// The stock breakdown of a product and the manual entry and exit cards it opens: its rows and
// footer against "PRD_Stock" for a shop and for all; a new entry always for the current shop;
// only manual rows deleted, and only with the stock level; the exit that goes below the stock
// asks; units of 0 refused; the export; and a failing closing callback still closes it.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "frame/data/Aperturas.h"
#include "frame/forms/Grid.h"
#include "products/Productos_Movimientos.h"
#include "products/Ventanas_Productos.h"
#include "tests/products/ProductosPrueba.h"
#include "tests/support/Alcanzable.h"

namespace {

// Sets up product 101 with one movement of each kind between two shops, so that every figure can
// be worked out by hand. Centro has 6 in, 1 sold and 2 sent away, which leaves 3; Norte has 1 out
// and 2 received, which leaves 1. The transfer cancels out over both shops, so the total is 4, and
// the request moves no stock. The tests open the breakdown on this data, act through its buttons
// and check the result in the grid and in the database.
class Desglose : public TProductosPrueba {
 protected:
  void SetUp() override {
    TProductosPrueba::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this the
    // inserts would run on a session that never came up.
    if (HasFatalFailure()) return;
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Centro' WHERE ID = ?", {optica});
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Norte')", {b});
    Producto(101, 5);
    s.bd.Ejecutar("INSERT INTO PR_ENTRADAS (PEN_ID, ID_EMPRESA, PEN_PRD_ID, PEN_FECHA, PEN_UNIDADES, PEN_DESCRIPCION) "
                  "VALUES (1, ?, 101, '2026-03-01', 6, 'Inicial')", {optica});
    s.bd.Ejecutar("INSERT INTO PR_SALIDAS (PSA_ID, ID_EMPRESA, PSA_PRD_ID, PSA_FECHA, PSA_UNIDADES, PSA_DESCRIPCION) "
                  "VALUES (2, ?, 101, '2026-03-02', 1, 'Rotura')", {b});
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_FECHA) VALUES (40, ?, 1, '2026-03-03')", {optica});
    s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_UNIDADES, VPR_NOMBRE) "
                  "VALUES (40, ?, 40, 101, 1, 'Venta')", {optica});
    s.bd.Ejecutar("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO) "
                  "VALUES (50, '2026-03-04', ?, ?)", {optica, b});
    s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                  "TLI_VALIDAR_STOCK_DESTINO) VALUES (50, 50, 101, 2, 0, 0)");
    s.bd.Ejecutar("INSERT INTO PR_SOLICITUDES (SOL_ID, SOL_PRD_ID, SOL_UNIDADES, SOL_EMP_ID_ORIGEN, SOL_EMP_ID_DESTINO, "
                  "SOL_SOLICITADO_FECHA) VALUES (60, 101, 1, ?, ?, '2026-03-05')", {optica, b});
    // Level 4 is now needed to change stock. The 5 set below passes it, and the deletion test
    // drops to 2 to fall short.
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_STOCK_MODIFICAR_NIV_ID = 4");
    Arrancar();
    NivelSeguridad = 5;
    // Empties the register of openings before adding the product windows, and TearDown empties it
    // again, so nothing registered here reaches another test.
    VaciarAperturas();
    RegistrarVentanasProductos();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrmProductos_DesgloseStocks*>(w)) {
        // The callback is removed before closing, so that a window left open by a test that
        // stopped early does not run it, least of all the one that throws. The windows go before
        // the base fixture takes the session down.
        d->AlCerrar = nullptr;
        d->close();
      }
    TProductosPrueba::TearDown();
    VaciarAperturas();
  }
  // Asks the database's own procedure, which gives an independent figure to hold against the
  // grid's footer. A null shop means all of them.
  int Stock(const QVariant& en) { return Valor("SELECT STOCK FROM \"PRD_Stock\"(101, ?, NULL)", {en}).toInt(); }
  static void Click(QAbstractButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Moves the cursor to the row of a kind of movement.
  static bool Fila(TfrmProductos_DesgloseStocks* d, int tipo) {
    for (int i = 0; i < d->cdsDesglose->RecordCount(); ++i) {
      // Record numbers start at 1 while the loop counts from 0. The cursor stays on the row found,
      // which is the one the delete button then acts on.
      d->cdsDesglose->SetRecNo(i + 1);
      if (d->cdsDesglose->FieldByName("TIPO")->AsInteger() == tipo) return true;
    }
    return false;
  }
  static void Optica(TfrmProductos_DesgloseStocks* d, const QVariant& en) {
    d->cmbOptica->setCurrentIndex(d->cmbOptica->findData(en));
    QApplication::processEvents();
  }
  const qint64 b = 9601;
};

TEST_F(Desglose, RowsAndFooterAgreeWithTheStockForAShopAndForAll) {
  auto* d = TfrmProductos_DesgloseStocks::CreateDesglose(nullptr, 101, {});
  EXPECT_EQ(d->cmbOptica->currentData().toLongLong(), IdOptica);
  // Centro: entry 6, sale 1, transfer out 2, the request asked of it (0).
  EXPECT_EQ(d->cdsDesglose->RecordCount(), 4);
  EXPECT_EQ(d->gridDesglose->TextoPie("STOCK"), "3");
  EXPECT_EQ(Stock(optica), 3);
  Optica(d, b);
  EXPECT_EQ(d->gridDesglose->TextoPie("STOCK"), "1");  // exit 1, transfer in 2
  EXPECT_EQ(Stock(b), 1);
  Optica(d, QVariant());
  EXPECT_EQ(d->cdsDesglose->RecordCount(), 6);
  EXPECT_EQ(d->gridDesglose->TextoPie("STOCK"), "4");
  // A null that still carries its integer type, so the shop parameter is bound as a number without
  // a value.
  EXPECT_EQ(Stock(QVariant(QMetaType(QMetaType::LongLong))), 4);
}

TEST_F(Desglose, ANewEntryGoesToTheCurrentShopWhileAnotherIsShown) {
  auto* d = TfrmProductos_DesgloseStocks::CreateDesglose(nullptr, 101, {});
  Optica(d, b);
  Click(d->btnEntrada);
  TfrmProductos_Entradas* e = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmProductos_Entradas*>(w)) e = x;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->txtProducto->text(), "P101");
  Escribir(e->txtUnidades, "0");
  Guardar(e);
  EXPECT_TRUE(r.Contiene("Las Unidades deben ser mayores que 0"));
  // The refused card still has its changes, so the next lines correct the same entry instead of
  // opening a new one.
  EXPECT_TRUE(e->HayCambios());
  Escribir(e->txtUnidades, "4");
  Escribir(e->txtDescripcion, "Recuento");
  Guardar(e);
  ASSERT_FALSE(e->HayCambios()) << r.Textos().join('|').toStdString();
  // Joins shop, units and employee into one text, so a single comparison shows that the entry went
  // to the session's shop and not to the one on screen.
  EXPECT_EQ(Valor("SELECT ID_EMPRESA || ':' || PEN_UNIDADES || ':' || PEN_EPL_ID FROM PR_ENTRADAS WHERE PEN_DESCRIPCION = 'Recuento'")
                .toString(),
            QStringLiteral("%1:4:%2").arg(optica).arg(IdEmpleado));
  Optica(d, optica);
  // The 3 units there were plus the 4 just entered.
  EXPECT_EQ(d->gridDesglose->TextoPie("STOCK"), "7");
}

TEST_F(Desglose, AnExitAboveTheStockAsksFirst) {
  auto* d = TfrmProductos_DesgloseStocks::CreateDesglose(nullptr, 101, {});
  Click(d->btnSalida);
  TfrmProductos_Salidas* f = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmProductos_Salidas*>(w)) f = x;
  ASSERT_NE(f, nullptr);
  Escribir(f->txtUnidades, "5");
  r.Respuestas({Respuesta::No});
  Guardar(f);
  EXPECT_TRUE(r.Contiene("La Salida supera el Stock de la Óptica en esa fecha (3 Unidades).")) << r.Textos().join('|').toStdString();
  // The only exit is still the one from SetUp: answering No saves nothing and leaves the card open
  // for another figure.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_SALIDAS").toInt(), 1);
  // Exactly the stock is not above it, so this saves without a question and leaves 0.
  Escribir(f->txtUnidades, "3");
  Guardar(f);
  EXPECT_FALSE(f->HayCambios()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Stock(optica), 0);
}

TEST_F(Desglose, OnlyManualRowsAreDeletedAndOnlyWithTheStockLevel) {
  auto* d = TfrmProductos_DesgloseStocks::CreateDesglose(nullptr, 101, {});
  // All shops have to be shown, because the only manual exit belongs to Norte and would not be
  // among Centro's rows.
  Optica(d, QVariant());
  struct Caso {
    int tipo;
    const char* aviso;
  };
  // The kinds are the values of TIPO: 4 a sale, 5 a transfer and 6 a request, none of which can be
  // deleted from here. The manual ones used further down are 1, an entry, and 2, an exit.
  const Caso casos[] = {{4, "Debe eliminar la Venta desde la Gestión de Ventas"},
                        {5, "Debe eliminar la Transferencia desde la Gestión de Transferencias"},
                        {6, "Debe eliminar la Solicitud desde la Gestión de Solicitudes entre Ópticas"}};
  for (const Caso& c : casos) {
    ASSERT_TRUE(Fila(d, c.tipo)) << c.tipo;
    Click(d->btnEliminar);
    EXPECT_TRUE(r.Contiene(QString::fromUtf8(c.aviso))) << c.aviso;
  }
  EXPECT_EQ(d->cdsDesglose->RecordCount(), 6);
  // Below the stock level a manual row stays.
  NivelSeguridad = 2;
  ASSERT_TRUE(Fila(d, 1));
  Click(d->btnEliminar);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_ENTRADAS").toInt(), 1);
  NivelSeguridad = 5;
  ASSERT_TRUE(Fila(d, 2));
  r.Respuestas({Respuesta::Si});
  Click(d->btnEliminar);
  EXPECT_TRUE(r.Contiene("¿ Desea eliminar esta salida de Producto ?"));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_SALIDAS").toInt(), 0);
  EXPECT_EQ(d->cdsDesglose->RecordCount(), 5);
}

TEST_F(Desglose, TheExportAndAFailingClosingCallback) {
  s.bd.Ejecutar("UPDATE PR_ENTRADAS SET PEN_DESCRIPCION = '=1+2' WHERE PEN_ID = 1");
  auto* d = TfrmProductos_DesgloseStocks::CreateDesglose(nullptr, 101, [] { throw ERechazo("Fallo al cerrar"); });
  QTemporaryDir dir;
  const QString ruta = dir.filePath("desglose.csv");
  // Queued before the click, because the file dialog opens within it and needs its answer ready.
  r.AlDialogo([ruta](QDialog* dlg) {
    auto* f = qobject_cast<QFileDialog*>(dlg);
    EXPECT_NE(f, nullptr);
    if (!f) return int(QDialog::Rejected);
    f->selectFile(ruta);
    return int(QDialog::Accepted);
  });
  Click(d->btnExcel);
  EXPECT_TRUE(r.Contiene("Exportación finalizada"));
  QFile csv(ruta);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(csv.readAll());
  // A text that begins with an equals sign is written with an apostrophe in front, so a
  // spreadsheet shows it as text and does not work it out as a formula.
  EXPECT_TRUE(texto.contains("\"'=1+2\"")) << texto.toStdString();
  // The pointer turns null once the window is destroyed. The window must go even though its
  // callback throws, and the error must still reach the user as a message.
  QPointer<TfrmProductos_DesgloseStocks> yo(d);
  Click(d->btnSalir);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(r.Contiene("Fallo al cerrar"));
  EXPECT_TRUE(yo.isNull());
}

}  // namespace
