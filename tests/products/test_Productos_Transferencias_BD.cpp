// What the database does for transfers between shops: the stock at both shops through the two
// validations (withdrawn lines move nothing), the refused delete once an arrival is validated,
// the labels, the movements each shop must validate, and an arrival validation that fails.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <set>
#include <tuple>

#include "dataset/DataSetTypes.h"
#include "dataset/Transaccion.h"
#include "platform/Errores.h"
#include "products/Productos_Transferencias_Reglas.h"
#include "tests/support/BaseDatosPrueba.h"

namespace {

// Runs the transfer rules against a test database and reads the results back with SQL. SetUp adds
// two products; each test then writes transfers and lines with Transferencia and Linea, setting
// the validation flags directly so that it can start at any stage. The functions in Transferencias
// or the stored procedures then act on those rows, and Stock, Flags and Pendientes read the
// outcome from three sides: units held, raw flags, and what a shop still has to validate. In both
// flag columns 1 means waiting and 0 validated.
class Transferencias_BD : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a database
    // that did not open.
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_NOMBRE, PRD_PVP, PRD_PVC, PRD_OCULTO) "
                "VALUES (101, 5, 'Estuche', 10, 4, 0)");
    bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_NOMBRE, PRD_PVP, PRD_PVC, PRD_OCULTO) "
                "VALUES (102, 5, 'Cordón', 3, 1, 0)");
  }
  void Transferencia(qint64 id, qint64 origen, qint64 destino) {
    bd.Ejecutar("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO, TRA_CONCEPTO) "
                "VALUES (?, ?, ?, ?, ?)",
                {id, QDateTime(QDate(2026, 3, 2), QTime(0, 0)), origen, destino, "T" + QString::number(id)});
  }
  // The flags are stored as passed: salida 0 with llegada 1 is a line that has left its origin and
  // waits at the destination. An oculto of 1 marks it withdrawn.
  void Linea(qint64 id, qint64 tra, qint64 producto, int unidades, int salida, int llegada, int oculto = 0) {
    bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                "TLI_VALIDAR_STOCK_DESTINO, TLI_OCULTO) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {id, tra, producto, unidades, salida, llegada, oculto});
  }
  int Stock(qint64 producto, qint64 optica) {
    return bd.Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)", {producto, optica}).toInt();
  }
  QString Flags(qint64 tra) {
    return bd.Valor("SELECT LIST(TLI_ID || ':' || TLI_VALIDAR_STOCK_ORIGEN || TLI_VALIDAR_STOCK_DESTINO || TLI_OCULTO, ' ') "
                    "FROM (SELECT * FROM PR_TRA_LINEAS WHERE TLI_TRA_ID = ? ORDER BY TLI_ID)",
                    {tra})
        .toString();
  }
  // The rows shop `optica` must validate, as "type:key:units".
  std::set<QString> Pendientes(qint64 optica) {
    QSqlQuery q(bd.Conexion());
    // EXPECT is used rather than ASSERT because ASSERT returns without a value, which does not
    // compile in a function that returns a set.
    EXPECT_TRUE(q.prepare(Transferencias::ConsultaPteValidar())) << q.lastError().text().toStdString();
    q.bindValue(":EMP_ID", optica);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    std::set<QString> r;
    while (q.next())
      r.insert(QStringLiteral("%1:%2:%3").arg(q.value("TIPO").toInt()).arg(q.value("ID").toLongLong()).arg(
          q.value("UNIDADES").toInt()));
    return r;
  }

  TBaseDatosPrueba bd;
};

TEST_F(Transferencias_BD, StockAndPendingRowsFollowBothValidationsAndWithdrawnLinesMoveNothing) {
  // From shop 1 to shop 2, made at a third shop: both validations wait. Line 3 is withdrawn.
  Transferencia(10, 1, 2);
  Linea(1, 10, 101, 3, 1, 1);
  Linea(2, 10, 102, 2, 1, 1);
  Linea(3, 10, 101, 5, 1, 1, 1);
  const QString con = bd.NombreConexion();
  // One expected state after a step: the stock of both products at both shops, then the pending
  // rows of each shop. The name is printed with a failure, since every step goes through the same
  // lambda.
  struct Paso {
    const char* nombre;
    int stock101en1, stock101en2, stock102en1, stock102en2;
    std::set<QString> en1, en2;
  };
  auto comprobar = [&](const Paso& p) {
    EXPECT_EQ(Stock(101, 1), p.stock101en1) << p.nombre;
    EXPECT_EQ(Stock(101, 2), p.stock101en2) << p.nombre;
    EXPECT_EQ(Stock(102, 1), p.stock102en1) << p.nombre;
    EXPECT_EQ(Stock(102, 2), p.stock102en2) << p.nombre;
    EXPECT_EQ(Pendientes(1), p.en1) << p.nombre;
    EXPECT_EQ(Pendientes(2), p.en2) << p.nombre;
  };
  // Units of the pending rows count the withdrawn line too (3 + 2 + 5).
  comprobar({"created", 0, 0, 0, 0, {"1:10:10"}, {}});
  // The arrival is refused while the exit still waits, and the flags read next show that the
  // refusal changed nothing.
  EXPECT_THROW(Transferencias::ValidarLlegada(con, 10), ERechazo);
  EXPECT_EQ(Flags(10), "1:110 2:110 3:111");

  Transferencias::ValidarSalida(con, 10);
  // Stock starts at 0 and may go negative: shop 1 drops by 3 and 2. Had the withdrawn line
  // counted, product 101 would stand at -8. The pending row passes from shop 1 to shop 2.
  comprobar({"exit validated", -3, 0, -2, 0, {}, {"1:10:10"}});
  EXPECT_THROW(Transferencias::ValidarSalida(con, 10), ERechazo);

  Transferencias::ValidarLlegada(con, 10);
  comprobar({"arrival validated", -3, 3, -2, 2, {}, {}});
  EXPECT_EQ(Flags(10), "1:000 2:000");
  EXPECT_THROW(Transferencias::ValidarLlegada(con, 10), ERechazo);
  EXPECT_EQ(TTransaccion::Abierta(con), nullptr);

  // The stock equals a bare sum over the validated lines.
  EXPECT_EQ(bd.Valor("SELECT SUM(TLI_UNIDADES) FROM PR_TRA_LINEAS WHERE TLI_PRD_ID = 101 AND TLI_VALIDAR_STOCK_DESTINO = 0 "
                     "AND TLI_OCULTO = 0")
                .toInt(),
            Stock(101, 2));
}

TEST_F(Transferencias_BD, ADeliveryNoteWaitsAtItsShopAsOneRowWithTheUnitsOfItsWaitingEntries) {
  bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) VALUES (9, 'Visiona', 'Visiona SA')");
  bd.Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_FECHA, ALB_NUMERO, ALB_CONCEPTO) "
              "VALUES (30, 1, 9, 5, '2026-03-02', 'A7', 'Marzo')");
  bd.Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_ALB_ID, ALI_PRD_ID) VALUES (31, 30, 101)");
  // Entries 41 and 42 wait at shop 1 and give 3 + 2 = 5; entry 43 is already validated and adds
  // nothing; entry 44 waits at shop 2 with 6. The context variable belongs to the transaction, so
  // it is set in the same block as the insert that depends on it.
  for (const auto& [id, optica, unidades, pendiente] : {std::tuple{41, 1, 3, 1}, {42, 1, 2, 1}, {43, 1, 4, 0}, {44, 2, 6, 1}})
    // Written as the validation writes them: the flag as given.
    bd.Ejecutar(QStringLiteral("EXECUTE BLOCK AS BEGIN RDB$SET_CONTEXT('USER_TRANSACTION', 'ALB_VALIDANDO', '1'); "
                               "INSERT INTO CO_ALI_ENTRADAS (ALE_ID, ALE_EMP_ID, ALE_ALB_ID, ALE_ALI_ID, ALE_UNIDADES, "
                               "ALE_VALIDAR_STOCK) VALUES (%1, %2, 30, 31, %3, %4); END")
                    .arg(id)
                    .arg(optica)
                    .arg(unidades)
                    .arg(pendiente));
  EXPECT_EQ(Pendientes(1), std::set<QString>{"2:30:5"});
  // The note itself belongs to shop 1, yet shop 2 gets a row for it: the shop of the entry decides
  // who must validate.
  EXPECT_EQ(Pendientes(2), std::set<QString>{"2:30:6"});
  QSqlQuery q(bd.Conexion());
  ASSERT_TRUE(q.prepare(Transferencias::ConsultaPteValidar()));
  q.bindValue(":EMP_ID", 1);
  ASSERT_TRUE(q.exec() && q.next());
  EXPECT_EQ(q.value("TIPO_DESCRIPCION").toString(), "Albarán Entrada");
  EXPECT_EQ(q.value("CONCEPTO").toString(), "Visiona - Alb nº A7(Marzo)");
}

TEST_F(Transferencias_BD, TwoDestinationWorkstationsValidateOneArrivalOnce) {
  Transferencia(10, 1, 2);
  Linea(1, 10, 101, 3, 0, 1);
  const QString otro = QStringLiteral("otro_puesto");
  {
    // The clone is a second connection to the same database, standing for the other workstation.
    // It lives in an inner block because Qt needs every QSqlDatabase copy gone before
    // removeDatabase is called.
    QSqlDatabase db = QSqlDatabase::cloneDatabase(bd.NombreConexion(), otro);
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    Transferencias::ValidarLlegada(otro, 10);
    try {
      Transferencias::ValidarLlegada(bd.NombreConexion(), 10);
      ADD_FAILURE() << "validated twice";
    } catch (const ERechazo& e) {
      EXPECT_EQ(e.Mensaje(), "La Llegada de estos Productos ya estaba validada");
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(otro);
  // 3 and not 6: the refused second validation added no units.
  EXPECT_EQ(Stock(101, 2), 3);
  EXPECT_EQ(TTransaccion::Abierta(bd.NombreConexion()), nullptr);
}

TEST_F(Transferencias_BD, ATransferIsDeletedOnlyBeforeAnyArrivalIsValidated) {
  Transferencia(10, 1, 2);
  Linea(1, 10, 101, 1, 0, 1);
  Transferencia(20, 1, 2);
  // Transfer 20 differs from transfer 10 only in its arrival flag, already 0, and that alone makes
  // the delete fail.
  Linea(2, 20, 101, 1, 0, 0);
  bd.Ejecutar("EXECUTE PROCEDURE TRA_Borrar(10)");
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM PR_TRANSFERENCIAS WHERE TRA_ID = 10").toInt(), 0);
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM PR_TRA_LINEAS WHERE TLI_TRA_ID = 10").toInt(), 0);

  QSqlQuery q(bd.Conexion());
  // Run on a plain QSqlQuery because the error is the expected result and its text is checked
  // next.
  EXPECT_FALSE(q.exec("EXECUTE PROCEDURE TRA_Borrar(20)"));
  EXPECT_TRUE(MensajeServidor(q.lastError()).contains("llegada ya se ha validado")) << MensajeServidor(q.lastError()).toStdString();
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM PR_TRA_LINEAS WHERE TLI_TRA_ID = 20").toInt(), 1);
  EXPECT_EQ(Stock(101, 2), 1);
}

TEST_F(Transferencias_BD, LabelsAreOnePerUnitOfTheLinesNotWithdrawnOrOnePerProduct) {
  Transferencia(10, 1, 2);
  Linea(1, 10, 101, 2, 1, 1);
  Linea(2, 10, 101, 1, 1, 1);
  Linea(3, 10, 102, 4, 1, 1, 1);
  // With soloUna 0 the lines of 101 give 2 + 1 = 3 labels; with 1 they collapse into one, although
  // they are two lines. The four units of 102 are withdrawn and give none in either case.
  auto codigos = [&](int soloUna) {
    QSqlQuery q = bd.Ejecutar("SELECT CODIGO FROM TRA_Etiquetas(10, ?) ORDER BY CODIGO", {soloUna});
    QStringList c;
    while (q.next()) c << q.value(0).toString();
    return c.join(' ');
  };
  EXPECT_EQ(codigos(0), "101 101 101");
  EXPECT_EQ(codigos(1), "101");
}

TEST_F(Transferencias_BD, AFailedArrivalValidationLeavesEveryFlagAndNoTransactionOpen) {
  Transferencia(10, 1, 2);
  Linea(1, 10, 101, 3, 0, 1);
  // This withdrawn line is what makes the validation fail: its deletion fires the trigger defined
  // below. Without it nothing would be deleted and the arrival would go through.
  Linea(2, 10, 102, 1, 0, 1, 1);
  // The exception has to exist before the trigger that names it.
  bd.Definir("CREATE EXCEPTION PRUEBA_FALLO 'Fallo de prueba al borrar'");
  bd.Definir("CREATE TRIGGER PRUEBA_TLI_BD FOR PR_TRA_LINEAS BEFORE DELETE AS BEGIN EXCEPTION PRUEBA_FALLO; END");
  const QString con = bd.NombreConexion();
  try {
    Transferencias::ValidarLlegada(con, 10);
    ADD_FAILURE() << "validated despite the failure";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Mensaje().contains("Fallo de prueba al borrar")) << e.Mensaje().toStdString();
  }
  EXPECT_EQ(TTransaccion::Abierta(con), nullptr);
  EXPECT_EQ(Flags(10), "1:010 2:011");
  EXPECT_EQ(Stock(101, 2), 0);
  // Another workstation sees the same and can write the lines: nothing holds them.
  QSqlQuery q = bd.EjecutarAdministrador("UPDATE PR_TRA_LINEAS SET TLI_UNIDADES = 4 WHERE TLI_ID = 1");
  EXPECT_FALSE(q.lastError().isValid()) << q.lastError().text().toStdString();
}

}  // namespace
