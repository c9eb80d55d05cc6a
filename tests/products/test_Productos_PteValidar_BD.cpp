// The movements waiting for a shop's validation, as the list shows them for the shop chosen in
// its filter: a transfer for its origin until the exit is validated, then for its destination
// until the arrival is; a delivery note's waiting entries summed in one row; nothing for all.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Globales.h"
#include "frame/forms/Ficha.h"
#include "products/Productos_PteValidar.h"
#include "products/Productos_Transferencias_Reglas.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/SesionPrueba.h"

namespace {

class PteValidar : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    otra = optica + 9000;
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Otra')", {otra});
    s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_NOMBRE, PRD_OCULTO) VALUES (101, 5, 'Estuche', 0)");
    s.bd.Ejecutar("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO, TRA_CONCEPTO) "
                  "VALUES (10, '2026-03-02', ?, ?, 'Reposición')",
                  {optica, otra});
    s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                  "TLI_VALIDAR_STOCK_DESTINO) VALUES (1, 10, 101, 2, 1, 1)");
    s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                  "TLI_VALIDAR_STOCK_DESTINO) VALUES (2, 10, 101, 1, 0, 1)");
    ASSERT_TRUE(s.Iniciar());
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The rows the list holds, as "Tipo:Concepto:Unidades".
  static QStringList Filas(TfrmProductos_PteValidar* l) {
    QStringList r;
    TClientDataSet* d = l->cdsDatos;
    if (!d->Active()) return r;
    for (d->First(); !d->Eof(); d->Next())
      r << d->FieldByName("TIPO_DESCRIPCION")->AsString() + ":" + d->FieldByName("CONCEPTO")->AsString() + ":" +
               d->FieldByName("UNIDADES")->AsString();
    return r;
  }
  // Picks the shop in the filter with the keyboard, as a person does.
  static void Elegir(QComboBox* c, const QVariant& optica) {
    ASSERT_ALCANZABLE(c);
    c->setFocus();
    const int destino = c->findData(optica);
    ASSERT_GE(destino, 0);
    while (c->currentIndex() < destino) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > destino) QTest::keyClick(c, Qt::Key_Up);
  }

  TSesionPrueba s;
  qint64 optica = 0, otra = 0;
};

TEST_F(PteValidar, ATransferWaitsAtItsOriginThenAtItsDestinationAndAllShopsListNothing) {
  NivelSeguridad = 5;  // a user who may look at other shops
  auto* l = TfrmGestion::MostrarGestion<TfrmProductos_PteValidar>(nullptr);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->cmbOptica->currentData().toLongLong(), IdOptica);
  EXPECT_FALSE(l->btnAlta->isVisible());
  EXPECT_FALSE(l->btnEliminar->isVisible());
  // The origin sees the line whose exit waits; the destination nothing while an exit waits.
  EXPECT_EQ(Filas(l), QStringList{"Transferencia:Reposición:2"});
  Elegir(l->cmbOptica, otra);
  EXPECT_EQ(Filas(l), QStringList{});

  Transferencias::ValidarSalida(s.bd.NombreConexion(), 10);
  l->Recargar();
  EXPECT_EQ(Filas(l), QStringList{"Transferencia:Reposición:3"});
  Elegir(l->cmbOptica, optica);
  EXPECT_EQ(Filas(l), QStringList{});
  Elegir(l->cmbOptica, QVariant());
  EXPECT_EQ(Filas(l), QStringList{});

  Transferencias::ValidarLlegada(s.bd.NombreConexion(), 10);
  Elegir(l->cmbOptica, otra);
  EXPECT_EQ(Filas(l), QStringList{});
}

}  // namespace
