// The transfer card as the staff of three shops use it, each at its own workstation (the
// session's shop and site switched between them): a transfer created at its origin, at its
// destination and at a third shop, walked through both validations with the button, the
// pending rows of each shop, the line colours and the stock at both shops after every step;
// the amounts on the printed sheet; what may and may not be changed; filling from a job; an
// arrival validation that fails; and what another workstation does meanwhile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <set>
#include <tuple>

#include "dataset/Transaccion.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "products/Entrada_CodiBarres_AmbUnitats.h"
#include "products/Productos_Transferencias.h"
#include "products/Productos_Transferencias_Gestion.h"
#include "products/Productos_Transferencias_Reglas.h"
#include "products/Ventanas_Productos.h"
#include "report/Preview.h"
#include "tests/products/ProductosPrueba.h"
#include "tests/support/Alcanzable.h"

namespace {

class TransferenciasFicha : public TProductosPrueba {
 protected:
  void SetUp() override {
    TProductosPrueba::SetUp();
    if (HasFatalFailure()) return;
    a = optica;
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Centro', EMP_RUB_ID = 1 WHERE ID = ?", {a});
    for (const auto& [id, nombre, rub] : {std::tuple{b, "Norte", 2}, {c, "Sur", 3}, {almacen, "Almacén", 4}})
      s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL, EMP_RUB_ID, EMP_DIRECCION) VALUES (?, ?, ?, 'Mayor 1')",
                    {id, nombre, rub});
    Producto(101, 5, {10, 21}, "PRD_PVC, PRD_IVA");
    Producto(102, 5, {7.35, 21}, "PRD_PVC, PRD_IVA");
    Producto(103, 5, {100, 21}, "PRD_PVC, PRD_IVA");
    // Five units of 101 reached Centro from the warehouse earlier.
    Transferencia(1, almacen, a);
    s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                  "TLI_VALIDAR_STOCK_DESTINO) VALUES (1, 1, 101, 5, 0, 0)");
    Arrancar();
    NivelSeguridad = 5;
    VaciarAperturas();
    RegistrarVentanasProductos();
  }
  void TearDown() override {
    TProductosPrueba::TearDown();
    VaciarAperturas();
    Servicios() = TServicios{};
  }
  void Transferencia(qint64 id, qint64 origen, qint64 destino, const QVariant& dto = {}) {
    s.bd.Ejecutar("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO, TRA_CONCEPTO, "
                  "TRA_DTO) VALUES (?, '2026-03-02', ?, ?, ?, ?)",
                  {id, origen, destino, QStringLiteral("T%1").arg(id), dto});
  }
  // The workstation of a shop: that shop current, on the shop's own site.
  void Puesto(qint64 optica) {
    IdOptica = optica;
    IdRubOptica = IdUbicacion = optica == a ? 1 : optica == b ? 2 : optica == c ? 3 : 4;
  }
  TfrmProductos_Transferencias* Nueva() {
    auto* f = TfrmFicha::CreateNueva<TfrmProductos_Transferencias>(nullptr);
    QApplication::setActiveWindow(f);
    return f;
  }
  TfrmProductos_Transferencias* Abrir(qint64 id) {
    auto* f = TfrmFicha::CreateConId<TfrmProductos_Transferencias>(nullptr, id);
    QApplication::setActiveWindow(f);
    return f;
  }
  static void Cerrar(TfrmFicha* f) {
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The barcode reader as a person answers it: the units, the code and Enter; then cancelled.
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
    r.AlDialogo([](QDialog*) { return int(QDialog::Rejected); });
    QTest::keyClick(f, Qt::Key_F5);
  }
  void Fila(TfrmProductos_Transferencias* f, int fila) {
    f->gridLineas->Vista()->setFocus();
    f->gridLineas->Vista()->setCurrentIndex(f->gridLineas->Modelo()->index(fila, 0));
    QApplication::processEvents();
  }
  // Types a shop's name into a combo that may refuse it.
  static void Teclear(QComboBox* c, const QString& texto) {
    QApplication::setActiveWindow(c->window());
    c->setFocus();
    QTest::qWait(QApplication::keyboardInputInterval() + 20);
    QTest::keyClicks(c, texto);
    QTest::keyClick(c, Qt::Key_Tab);
    QApplication::processEvents();
  }
  static void Click(QToolButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
  }
  int Stock(qint64 producto, qint64 en) {
    return Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)", {producto, en}).toInt();
  }
  // A bare sum over the validated lines, written apart from the procedure.
  int SumaValidada(qint64 producto, qint64 en) {
    return Valor("SELECT COALESCE(SUM(CASE WHEN T.TRA_EMP_ID_DESTINO = ? AND L.TLI_VALIDAR_STOCK_DESTINO = 0 THEN L.TLI_UNIDADES "
                 "ELSE 0 END), 0) - COALESCE(SUM(CASE WHEN T.TRA_EMP_ID_ORIGEN = ? AND L.TLI_VALIDAR_STOCK_ORIGEN = 0 "
                 "THEN L.TLI_UNIDADES ELSE 0 END), 0) FROM PR_TRA_LINEAS L JOIN PR_TRANSFERENCIAS T ON T.TRA_ID = L.TLI_TRA_ID "
                 "WHERE L.TLI_PRD_ID = ? AND L.TLI_OCULTO = 0",
                 {en, en, producto})
        .toInt();
  }
  QString Flags(qint64 tra) {
    return Valor("SELECT LIST(TLI_VALIDAR_STOCK_ORIGEN || '' || TLI_VALIDAR_STOCK_DESTINO || '' || TLI_OCULTO, ' ') "
                 "FROM (SELECT * FROM PR_TRA_LINEAS WHERE TLI_TRA_ID = ? ORDER BY TLI_ID)",
                 {tra})
        .toString();
  }
  std::set<qint64> Pendientes(qint64 en) {
    QSqlQuery q(s.bd.Conexion());
    EXPECT_TRUE(q.prepare(Transferencias::ConsultaPteValidar()));
    q.bindValue(":EMP_ID", en);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    std::set<qint64> r;
    while (q.next())
      if (q.value("TIPO").toInt() == 1) r.insert(q.value("ID").toLongLong());
    return r;
  }

  const qint64 b = 9501, c = 9502, almacen = 9503;
  qint64 a = 0;
};

// Each row: where the transfer is made, then after each step whether the button is enabled at
// the origin and at the destination, who lists it as pending, the line's colour at the origin,
// and the stock of 101 at both shops (Centro had 5; 2 units go to Norte).
TEST_F(TransferenciasFicha, CreatedAtOriginDestinationOrAThirdShopWalksThroughBothValidations) {
  struct Estado {
    bool botonOrigen, botonDestino;
    bool pteOrigen, pteDestino;
    int color;
    int stockOrigen, stockDestino;
    const char* flags;
  };
  struct Caso {
    const char* nombre;
    qint64 creada;
    Estado guardada, trasSalida;  // trasSalida unused when created at the origin
    Estado cerrada;
  };
  const Estado cerrada{false, false, false, false, 0, 3, 2, "000"};
  const Caso casos[] = {
      {"at the origin", 0, {false, true, false, true, 3, 3, 0, "010"}, {}, cerrada},
      {"at the destination", b, {true, false, true, false, 3, 5, 0, "110"}, {false, true, false, true, 3, 3, 0, "010"}, cerrada},
      {"at a third shop", c, {true, false, true, false, 3, 5, 0, "110"}, {false, true, false, true, 3, 3, 0, "010"}, cerrada},
  };
  qint64 anterior = 0;
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    // Each case starts from Centro's 5 units: the previous case's transfer is deleted first.
    if (anterior) s.bd.EjecutarAdministrador("DELETE FROM PR_TRANSFERENCIAS WHERE TRA_ID = ?", {anterior});
    Puesto(k.creada ? k.creada : a);
    auto* f = Nueva();
    Escribir(f->txtConcepto, "Reparto");
    Elegir(f->cmbOrigen, "Centro");
    Elegir(f->cmbDestino, "Norte");
    LeerCodigo(f, 101, 2);
    ASSERT_EQ(f->cdsLineas->RecordCount(), 1) << r.Textos().join('|').toStdString();
    Guardar(f);
    ASSERT_FALSE(f->HayCambios()) << r.Textos().join('|').toStdString();
    const qint64 id = f->Clave();
    anterior = id;
    Cerrar(f);

    auto comprobar = [&](const Estado& e, const char* paso) {
      SCOPED_TRACE(paso);
      EXPECT_EQ(Flags(id), e.flags);
      Puesto(a);
      auto* o = Abrir(id);
      EXPECT_EQ(o->btnValidar->isEnabled(), e.botonOrigen);
      EXPECT_EQ(o->ColorLinea(0), e.color);
      Cerrar(o);
      Puesto(b);
      auto* d = Abrir(id);
      EXPECT_EQ(d->btnValidar->isEnabled(), e.botonDestino);
      Cerrar(d);
      EXPECT_EQ(Pendientes(a).count(id), e.pteOrigen ? 1u : 0u);
      EXPECT_EQ(Pendientes(b).count(id), e.pteDestino ? 1u : 0u);
      EXPECT_EQ(Stock(101, a), e.stockOrigen);
      EXPECT_EQ(Stock(101, b), e.stockDestino);
      EXPECT_EQ(Stock(101, a), SumaValidada(101, a));
      EXPECT_EQ(Stock(101, b), SumaValidada(101, b));
    };
    comprobar(k.guardada, "saved");
    if (k.creada) {
      Puesto(a);
      auto* o = Abrir(id);
      r.Respuestas({Respuesta::Si});
      Click(o->btnValidar);
      EXPECT_TRUE(r.Contiene("¿ Desea validar la Salida de estos Productos ?"));
      Cerrar(o);
      comprobar(k.trasSalida, "exit validated");
    }
    Puesto(b);
    auto* d = Abrir(id);
    r.Respuestas({Respuesta::Si});
    Click(d->btnValidar);
    EXPECT_TRUE(r.Contiene("¿ Desea validar la Llegada de estos Productos ?"));
    Cerrar(d);
    comprobar(k.cerrada, "arrival validated");

    // Units changed after both validations reopen it at the side that must validate.
    Puesto(b);
    d = Abrir(id);
    Fila(d, 0);
    Click(d->btnMas);
    Guardar(d);
    EXPECT_FALSE(d->HayCambios()) << r.Textos().join('|').toStdString();
    Cerrar(d);
    EXPECT_EQ(Flags(id), "110");
    Puesto(a);
    auto* o = Abrir(id);
    EXPECT_TRUE(o->btnValidar->isEnabled());
    Cerrar(o);
  }
}

// Line amounts and the header's, TRA_DTO 0 and 12.5, as the printed sheet shows them; the
// withdrawn line is left out of both. Worked by hand:
//   3 x 10.00, VAT 21: base 30.00, VAT 6.30, total 36.30;
//   2 x 7.35 less 10 %, VAT 21: base 13.23, VAT 2.78, total 16.01;
//   header d = 0: subtotal 52.31, discount 0.00, base 43.23, total 52.31, VAT 9.08;
//   d = 12.5: discount 6.54 (6.53875), base 37.83 (37.82625), total 45.77, VAT 7.94.
TEST_F(TransferenciasFicha, AmountsOnThePrintedSheetLeaveTheWithdrawnLineOut) {
  struct Caso {
    QVariant dto;
    QStringList importes;  // subtotal, discount, base, VAT, total
  };
  const Caso casos[] = {{0, {"52,31", "0,00", "43,23", "9,08", "52,31"}},
                        {12.5, {"52,31", "6,54", "37,83", "7,94", "45,77"}}};
  qint64 id = 50;
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.dto.toString().toStdString());
    Puesto(a);
    Transferencia(++id, a, b, k.dto);
    auto* f = Abrir(id);
    LeerCodigo(f, 101, 3);
    LeerCodigo(f, 102, 2);
    LeerCodigo(f, 103, 1);
    ASSERT_EQ(f->cdsLineas->RecordCount(), 3) << r.Textos().join('|').toStdString();
    // The discount typed into the second line's cell.
    Fila(f, 1);
    f->cdsLineas->Edit();
    f->cdsLineas->FieldByName("TLI_DTO")->SetValue(10);
    f->cdsLineas->Post();
    Fila(f, 2);
    r.Respuestas({Respuesta::Si});
    Click(f->btnProducto_Eliminar);
    EXPECT_EQ(f->ColorLinea(2), 1);
    Guardar(f);
    ASSERT_FALSE(f->HayCambios()) << r.Textos().join('|').toStdString();
    QSqlQuery q = s.bd.Ejecutar("SELECT CAST(TLI_IMPORTE_BASE AS VARCHAR(20)), CAST(TLI_IMPORTE_IVA AS VARCHAR(20)), "
                                "CAST(TLI_IMPORTE_TOTAL AS VARCHAR(20)), CAST(TLI_IMPORTE_DTO AS VARCHAR(20)) FROM PR_TRA_LINEAS "
                                "WHERE TLI_TRA_ID = ? ORDER BY TLI_ID", {id});
    QStringList lineas;
    while (q.next())
      lineas << QStringLiteral("%1/%2/%3/%4").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                  q.value(3).toString());
    EXPECT_EQ(lineas, QStringList({"30.00/6.30/36.30/0.00", "13.23/2.78/16.01/1.78", "100.00/21.00/121.00/0.00"}));
    EXPECT_EQ(f->txtTotal->text(), k.importes[4]);
    Click(f->btnImprimir);
    ASSERT_NE(f->Vista, nullptr) << r.Textos().join('|').toStdString();
    const QStringList textos = f->Vista->Informe().Textos(0);
    const QString todo = textos.join('|');
    for (const QString& importe : k.importes) EXPECT_TRUE(textos.contains(importe)) << importe.toStdString() << " in " << todo.toStdString();
    EXPECT_TRUE(textos.contains("36,30")) << todo.toStdString();
    EXPECT_TRUE(textos.contains("16,01")) << todo.toStdString();
    EXPECT_FALSE(textos.contains("121,00")) << "the withdrawn line is not printed";
    EXPECT_TRUE(todo.contains("Origen: Centro")) << todo.toStdString();
    EXPECT_TRUE(todo.contains("Destino: Norte")) << todo.toStdString();
    // The filter of the print is gone: the card shows all three lines again.
    EXPECT_EQ(f->cdsLineas->RecordCount(), 3);
    Cerrar(f);
  }
}

TEST_F(TransferenciasFicha, OriginAndDestinationAreCheckedBeforeAddingAndLockedByLines) {
  Puesto(a);
  auto* f = Nueva();
  // No destination yet: nothing is added (the reader does not open: an unexpected dialog fails).
  QTest::keyClick(f, Qt::Key_F5);
  EXPECT_TRUE(r.Contiene("Debe especificar el Destino de la Transferencia"));
  Elegir(f->cmbDestino, "Centro");
  QTest::keyClick(f, Qt::Key_F5);
  EXPECT_TRUE(r.Contiene("Debe especificar dos Ópticas distintas"));
  EXPECT_EQ(f->cdsLineas->RecordCount(), 0);
  Elegir(f->cmbDestino, "Norte");
  LeerCodigo(f, 101, 1);
  ASSERT_EQ(f->cdsLineas->RecordCount(), 1);
  // With a line, neither shop can change.
  Teclear(f->cmbDestino, "Sur");
  EXPECT_EQ(f->cdsDatos->FieldByName("TRA_EMP_ID_DESTINO")->AsLargeInt(), b);
  EXPECT_TRUE(r.Contiene(" No puede cambiar el Destino con productos introducidos, debe eliminarlos antes"));
  Teclear(f->cmbOrigen, "Sur");
  EXPECT_EQ(f->cdsDatos->FieldByName("TRA_EMP_ID_ORIGEN")->AsLargeInt(), a);
  EXPECT_TRUE(r.Contiene("No puede cambiar el Origen con productos introducidos, debe eliminarlos antes"));
  // "Disminuir  Unidades" on one unit leaves it.
  Fila(f, 0);
  Click(f->btnMenos);
  EXPECT_EQ(f->cdsLineas->FieldByName("TLI_UNIDADES")->AsInteger(), 1);
}

TEST_F(TransferenciasFicha, ADestinationChangeAfterTheExitIsSavedAndTheArrivalWaitsForANewExit) {
  // The exit is validated; the destination adds a unit, then presses "Validar Transferencia".
  Transferencia(60, a, b);
  s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_PVP, TLI_VALIDAR_STOCK_ORIGEN, "
                "TLI_VALIDAR_STOCK_DESTINO) VALUES (60, 60, 101, 1, 10, 0, 1)");
  Puesto(b);
  auto* f = Abrir(60);
  ASSERT_TRUE(f->btnValidar->isEnabled());
  Fila(f, 0);
  Click(f->btnMas);
  r.Respuestas({Respuesta::Si});
  Click(f->btnValidar);
  EXPECT_TRUE(r.Contiene("¿ Desea guardar los cambios ?"));
  EXPECT_TRUE(r.Contiene("Aún no se ha validado la Salida de estos Productos de su Óptica de Origen")) << r.Textos().join('|').toStdString();
  EXPECT_FALSE(f->HayCambios());
  EXPECT_EQ(Valor("SELECT TLI_UNIDADES FROM PR_TRA_LINEAS WHERE TLI_ID = 60").toInt(), 2);
  EXPECT_EQ(Flags(60), "110");
  EXPECT_EQ(Stock(101, a), 5) << "the new units have not left Centro";
  EXPECT_EQ(Pendientes(a).count(60), 1u);
  EXPECT_EQ(Pendientes(b).count(60), 0u);
}

TEST_F(TransferenciasFicha, FillingFromAJobAddsEachLineOnceAndNothingWhenAllAreTransferred) {
  s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_FECHA) VALUES (700, ?, 1, '2026-03-02')", {b});
  s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_PRD_ID, VPR_UNIDADES, VPR_PEDIR, VPR_NOMBRE) "
                "VALUES (701, 700, 101, 2, 1, 'a')");
  s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_PRD_ID, VPR_UNIDADES, VPR_PEDIR, VPR_NOMBRE) "
                "VALUES (702, 700, 102, 1, 1, 'b')");
  s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_PRD_ID, VPR_UNIDADES, VPR_PEDIR, VPR_NOMBRE) "
                "VALUES (703, 700, 103, 1, 0, 'c')");
  Puesto(a);
  ASSERT_TRUE(Servicios().Productos.TransferirEncargo);
  int guardadas = 0;
  auto* f = qobject_cast<TfrmProductos_Transferencias*>(
      Servicios().Productos.TransferirEncargo(nullptr, 700, [&guardadas] { ++guardadas; }));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->cdsDatos->FieldByName("TRA_EMP_ID_ORIGEN")->AsLargeInt(), a);
  EXPECT_EQ(f->cdsDatos->FieldByName("TRA_EMP_ID_DESTINO")->AsLargeInt(), b);
  EXPECT_EQ(f->cdsLineas->RecordCount(), 2);
  f->AnadirProductosEncargo(700);
  EXPECT_EQ(f->cdsLineas->RecordCount(), 2) << "each sale line once";
  Guardar(f);
  ASSERT_FALSE(f->HayCambios()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(guardadas, 1);
  EXPECT_EQ(Valor("SELECT LIST(TLI_VPR_ID || ':' || TLI_UNIDADES || ':' || TLI_VALIDAR_STOCK_ORIGEN || TLI_VALIDAR_STOCK_DESTINO, ' ') "
                  "FROM (SELECT * FROM PR_TRA_LINEAS WHERE TLI_TRA_ID = ? ORDER BY TLI_ID)", {f->Clave()}).toString(),
            "701:2:01 702:1:01");
  Cerrar(f);
  auto* g = qobject_cast<TfrmProductos_Transferencias*>(Servicios().Productos.TransferirEncargo(nullptr, 700, {}));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->cdsLineas->RecordCount(), 0);
  EXPECT_TRUE(g->cdsDatos->FieldByName("TRA_EMP_ID_DESTINO")->IsNull());
  // A job of the current shop itself is no transfer.
  s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_FECHA) VALUES (710, ?, 1, '2026-03-02')", {a});
  s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_PRD_ID, VPR_UNIDADES, VPR_PEDIR, VPR_NOMBRE) "
                "VALUES (711, 710, 101, 1, 1, 'a')");
  g->AnadirProductosEncargo(710);
  EXPECT_EQ(g->cdsLineas->RecordCount(), 0);
  EXPECT_TRUE(r.Contiene("Debe especificar dos Ópticas distintas"));
}

TEST_F(TransferenciasFicha, AFailedArrivalValidationShowsTheServerAndLeavesEveryFlag) {
  Transferencia(70, a, b);
  s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                "TLI_VALIDAR_STOCK_DESTINO, TLI_OCULTO) VALUES (70, 70, 101, 2, 0, 1, 0)");
  s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                "TLI_VALIDAR_STOCK_DESTINO, TLI_OCULTO) VALUES (71, 70, 102, 1, 0, 1, 1)");
  s.bd.Definir("CREATE EXCEPTION PRUEBA_FALLO 'Fallo de prueba al borrar'");
  s.bd.Definir("CREATE TRIGGER PRUEBA_TLI_BD FOR PR_TRA_LINEAS BEFORE DELETE AS BEGIN EXCEPTION PRUEBA_FALLO; END");
  Puesto(b);
  auto* f = Abrir(70);
  ASSERT_TRUE(f->btnValidar->isEnabled());
  r.Respuestas({Respuesta::Si});
  Click(f->btnValidar);
  EXPECT_TRUE(r.Contiene("Fallo de prueba al borrar")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(TTransaccion::Abierta(s.bd.NombreConexion()), nullptr);
  EXPECT_EQ(Flags(70), "010 011");
  EXPECT_EQ(Stock(101, b), 0);
  // The card shows the database again, still waiting.
  EXPECT_TRUE(f->btnValidar->isEnabled());
  EXPECT_EQ(f->PteValidar_Destino(), 2);
}

// Another workstation acts between this card's read and its save.
TEST_F(TransferenciasFicha, WhatAnotherWorkstationValidatedMeanwhileDoesNotCoverThisCardsChange) {
  const QString otro = QStringLiteral("otro_puesto");
  {
    QSqlDatabase db = QSqlDatabase::cloneDatabase(s.bd.NombreConexion(), otro);
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
  }
  // Made at a third shop, 1 unit; the destination adds one while the origin validates the exit.
  Transferencia(80, a, b);
  s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                "TLI_VALIDAR_STOCK_DESTINO) VALUES (80, 80, 101, 1, 1, 1)");
  Puesto(b);
  auto* f = Abrir(80);
  Fila(f, 0);
  Click(f->btnMas);
  Transferencias::ValidarSalida(otro, 80);
  EXPECT_EQ(Stock(101, a), 4);
  Guardar(f);
  ASSERT_FALSE(f->HayCambios()) << r.Textos().join('|').toStdString();
  // The exit of the new units waits for the origin again: nothing leaves Centro unseen.
  EXPECT_EQ(Flags(80), "110");
  EXPECT_EQ(Stock(101, a), 5);
  EXPECT_EQ(Stock(101, a), SumaValidada(101, a));
  Cerrar(f);

  // Two destination workstations validating one arrival: the second is told and reloaded.
  Transferencias::ValidarSalida(otro, 80);
  Puesto(b);
  f = Abrir(80);
  ASSERT_TRUE(f->btnValidar->isEnabled());
  Transferencias::ValidarLlegada(otro, 80);
  r.Respuestas({Respuesta::Si});
  Click(f->btnValidar);
  EXPECT_TRUE(r.Contiene("La Llegada de estos Productos ya estaba validada")) << r.Textos().join('|').toStdString();
  EXPECT_FALSE(f->btnValidar->isEnabled());
  EXPECT_EQ(Stock(101, b), 2);
  EXPECT_EQ(Stock(101, b), SumaValidada(101, b));
  Cerrar(f);

  // Two workstations each send Centro's last unit: both exits stand, the book goes below zero
  // and the second card shows its line short of stock.
  s.bd.EjecutarAdministrador("UPDATE PR_TRA_LINEAS SET TLI_UNIDADES = 3 WHERE TLI_ID = 1");  // Centro: 3 - 2 = 1 left
  ASSERT_EQ(Stock(101, a), 1);
  Transferencia(81, a, b);
  Transferencia(82, a, c);
  for (qint64 t : {81, 82})
    s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                  "TLI_VALIDAR_STOCK_DESTINO) VALUES (?, ?, 101, 1, 1, 1)", {t, t});
  Puesto(a);
  f = Abrir(82);
  EXPECT_EQ(f->ColorLinea(0), 3);
  Transferencias::ValidarSalida(otro, 81);
  r.Respuestas({Respuesta::Si});
  Click(f->btnValidar);
  EXPECT_EQ(Flags(82), "010");
  EXPECT_EQ(Stock(101, a), -1);
  EXPECT_EQ(Stock(101, a), SumaValidada(101, a));
  EXPECT_EQ(f->ColorLinea(0), 2);
  Cerrar(f);
  QSqlDatabase::database(otro, false).close();
  QSqlDatabase::removeDatabase(otro);
}

TEST_F(TransferenciasFicha, TheListShowsTheShopsTransfersAndDeletesOnlyBeforeAnArrival) {
  Transferencia(90, a, b);
  s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                "TLI_VALIDAR_STOCK_DESTINO, TLI_OCULTO) VALUES (90, 90, 101, 2, 0, 1, 0)");
  s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                "TLI_VALIDAR_STOCK_DESTINO, TLI_OCULTO) VALUES (91, 90, 102, 3, 0, 1, 1)");
  Transferencia(91, b, c);
  Puesto(a);
  auto* l = TfrmGestion::MostrarGestion<TfrmProductos_Transferencias_Gestion>(nullptr);
  ASSERT_NE(l, nullptr);
  auto filas = [&] {
    QStringList r;
    for (l->cdsDatos->First(); !l->cdsDatos->Eof(); l->cdsDatos->Next())
      r << l->cdsDatos->FieldByName("TRA_CONCEPTO")->AsString() + ":" + l->cdsDatos->FieldByName("UNIDADES")->AsString();
    return r;
  };
  // Centro: the earlier arrival and T90, whose units count the withdrawn line too.
  EXPECT_EQ(filas(), QStringList({"T1:5", "T90:5"}));
  l->cmbOptica->setCurrentIndex(l->cmbOptica->findData(c));
  EXPECT_EQ(filas(), QStringList({"T91:"}));
  l->cmbOptica->setCurrentIndex(l->cmbOptica->findData(a));
  ASSERT_TRUE(l->cdsDatos->Locate("TRA_ID", 1));
  r.Respuestas({Respuesta::Si});
  Click(l->btnEliminar);
  EXPECT_TRUE(r.Contiene("llegada ya se ha validado")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_TRA_LINEAS WHERE TLI_TRA_ID = 1").toInt(), 1);
  ASSERT_TRUE(l->cdsDatos->Locate("TRA_ID", 90));
  r.Respuestas({Respuesta::Si});
  Click(l->btnEliminar);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_TRANSFERENCIAS WHERE TRA_ID = 90").toInt(), 0);
  EXPECT_EQ(filas(), QStringList({"T1:5"}));
}

}  // namespace
