// One definition of stock over every kind of movement, for two shops: delivery-note entries
// validated and not, a return, a sale, manual entries and exits, a transfer in each state, a
// request and a regularisation. For each shop, for all shops and at dates before and after some
// movements, "PRD_Stock", the breakdown's sum and a bare sum over the tables agree with a figure
// worked out by hand. Then the regularisation: all or none, once, and on the stock of the moment.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <tuple>

#include "dataset/DataSetTypes.h"
#include "dataset/Transaccion.h"
#include "platform/Errores.h"
#include "products/Productos_Inventario_Reglas.h"
#include "tests/support/BaseDatosPrueba.h"

namespace {

constexpr qint64 kProducto = 101;

class StockBD : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    a = bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Norte')", {b});
    bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) VALUES (9, 'Visiona', 'Visiona SA')");
    bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_OCULTO) VALUES (?, 5, 9, 'Estuche', 0)",
                {kProducto});
  }
  static QDateTime Dia(int d) { return QDateTime(QDate(2026, 3, d), QTime(10, 0)); }

  // Delivery note 30 at shop `en` on day `dia`: an entry of `unidades`, validated or waiting.
  void Entrada(qint64 id, qint64 en, int dia, int unidades, bool validada) {
    bd.Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_FECHA, ALB_NUMERO) "
                "VALUES (?, ?, 9, 5, ?, ?)", {id, en, Dia(dia), QStringLiteral("A%1").arg(id)});
    bd.Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_ALB_ID, ALI_PRD_ID) VALUES (?, ?, ?)", {id, id, kProducto});
    bd.Ejecutar(QStringLiteral("EXECUTE BLOCK AS BEGIN RDB$SET_CONTEXT('USER_TRANSACTION', 'ALB_VALIDANDO', '1'); "
                               "INSERT INTO CO_ALI_ENTRADAS (ALE_ID, ALE_EMP_ID, ALE_ALB_ID, ALE_ALI_ID, ALE_UNIDADES, "
                               "ALE_VALIDAR_STOCK) VALUES (%1, %2, %1, %1, %3, %4); END")
                    .arg(id).arg(en).arg(unidades).arg(validada ? 0 : 1));
  }
  void Venta(qint64 id, qint64 en, int dia, int unidades) {
    bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_FECHA) VALUES (?, ?, 1, ?)", {id, en, Dia(dia)});
    bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_UNIDADES, VPR_NOMBRE) "
                "VALUES (?, ?, ?, ?, ?, 'Estuche')", {id, en, id, kProducto, unidades});
  }
  void Manual(bool entrada, qint64 id, qint64 en, int dia, int unidades) {
    bd.Ejecutar(entrada ? "INSERT INTO PR_ENTRADAS (PEN_ID, ID_EMPRESA, PEN_PRD_ID, PEN_FECHA, PEN_UNIDADES) VALUES (?, ?, ?, ?, ?)"
                        : "INSERT INTO PR_SALIDAS (PSA_ID, ID_EMPRESA, PSA_PRD_ID, PSA_FECHA, PSA_UNIDADES) VALUES (?, ?, ?, ?, ?)",
                {id, en, kProducto, Dia(dia), unidades});
  }
  void Transferencia(qint64 id, qint64 origen, qint64 destino, int dia, int unidades, int salida, int llegada, int oculto = 0) {
    bd.Ejecutar("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO) VALUES (?, ?, ?, ?)",
                {id, Dia(dia), origen, destino});
    bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                "TLI_VALIDAR_STOCK_DESTINO, TLI_OCULTO) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {id, id, kProducto, unidades, salida, llegada, oculto});
  }
  // The three figures for a shop (null: all) up to a day (0: all): the procedure, the
  // breakdown's rows summed, and a bare sum over the tables.
  std::tuple<int, int, int> Cifras(const QVariant& en, int hasta) {
    const QVariant fecha = hasta ? QVariant(Dia(hasta)) : QVariant(QMetaType(QMetaType::QDateTime));
    const int stock = bd.Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, ?)", {kProducto, en, fecha}).toInt();
    const QDateTime tope = hasta ? QDateTime(QDate(2026, 3, hasta + 1), QTime(0, 0)) : QDateTime(QDate(2100, 1, 1), QTime(0, 0));
    const int desglose = bd.Valor("SELECT COALESCE(SUM(STOCK), 0) FROM \"PRD_DesgloseStocks\"(?, ?) WHERE FECHA < ?",
                                  {kProducto, en, tope}).toInt();
    auto s = [&](const QString& sql, const char* columna) {
      return bd.Valor(sql.arg(en.isNull() ? QStringLiteral("1 = 1") : QStringLiteral("%1 = %2").arg(QString::fromLatin1(columna)).arg(en.toLongLong())),
                      {kProducto, tope}).toInt();
    };
    const int bare =
        s("SELECT COALESCE(SUM(PEN_UNIDADES), 0) FROM PR_ENTRADAS WHERE PEN_PRD_ID = ? AND PEN_FECHA < ? AND %1", "ID_EMPRESA") -
        s("SELECT COALESCE(SUM(PSA_UNIDADES), 0) FROM PR_SALIDAS WHERE PSA_PRD_ID = ? AND PSA_FECHA < ? AND %1", "ID_EMPRESA") +
        s("SELECT COALESCE(SUM(E.ALE_UNIDADES), 0) FROM CO_ALI_ENTRADAS E JOIN CO_ALB_LINEAS L ON L.ALI_ID = E.ALE_ALI_ID "
          "JOIN CO_ALBARANES A ON A.ALB_ID = E.ALE_ALB_ID WHERE L.ALI_PRD_ID = ? AND A.ALB_FECHA < ? AND E.ALE_VALIDAR_STOCK = 0 "
          "AND E.ALE_OCULTO = 0 AND %1", "E.ALE_EMP_ID") -
        s("SELECT COALESCE(SUM(L.VPR_UNIDADES), 0) FROM VT_PRODUCTOS L JOIN VT_VENTAS V ON V.ID = L.VPR_VTA_ID "
          "WHERE L.VPR_PRD_ID = ? AND V.VTA_FECHA < ? AND %1", "L.ID_EMPRESA") -
        s("SELECT COALESCE(SUM(L.TLI_UNIDADES), 0) FROM PR_TRA_LINEAS L JOIN PR_TRANSFERENCIAS T ON T.TRA_ID = L.TLI_TRA_ID "
          "WHERE L.TLI_PRD_ID = ? AND T.TRA_FECHA < ? AND L.TLI_VALIDAR_STOCK_ORIGEN = 0 AND L.TLI_OCULTO = 0 AND %1",
          "T.TRA_EMP_ID_ORIGEN") +
        s("SELECT COALESCE(SUM(L.TLI_UNIDADES), 0) FROM PR_TRA_LINEAS L JOIN PR_TRANSFERENCIAS T ON T.TRA_ID = L.TLI_TRA_ID "
          "WHERE L.TLI_PRD_ID = ? AND T.TRA_FECHA < ? AND L.TLI_VALIDAR_STOCK_DESTINO = 0 AND L.TLI_OCULTO = 0 AND %1",
          "T.TRA_EMP_ID_DESTINO");
    return {stock, desglose, bare};
  }
  void Inventario(qint64 id, qint64 en, int dia) {
    bd.Ejecutar("INSERT INTO PR_INVENTARIO (INV_ID, INV_EMP_ID, INV_FECHA, INV_PRG_ID, INV_OCULTO) VALUES (?, ?, ?, 5, 0)",
                {id, en, Dia(dia)});
  }
  void Contar(qint64 inv, qint64 producto, int unidades) {
    bd.Ejecutar("INSERT INTO PR_INV_LINEAS (ILI_ID, ILI_INV_ID, ILI_PRD_ID, ILI_UNIDADES) "
                "VALUES (GEN_ID(PR_INV_LINEAS_GEN, 1) * 100 + 1, ?, ?, ?)", {inv, producto, unidades});
  }

  TBaseDatosPrueba bd;
  qint64 a = 0;
  const qint64 b = 9501;
};

TEST_F(StockBD, EveryKindOfMovementCountsOnceAtItsShopAndDate) {
  Entrada(30, a, 1, 10, true);   // day 1, Centro +10
  Entrada(31, a, 2, 4, false);   // waits for validation: nothing
  Entrada(32, a, 3, -2, true);   // a return: Centro -2
  Venta(40, a, 4, 1);            // Centro -1
  Manual(true, 50, b, 2, 3);     // Norte +3
  Manual(false, 51, a, 5, 2);    // Centro -2
  Transferencia(60, a, b, 6, 1, 1, 1);        // exit waiting: nothing
  Transferencia(61, a, b, 6, 2, 0, 1);        // exit validated: Centro -2
  Transferencia(62, a, b, 7, 3, 0, 0);        // closed: Centro -3, Norte +3
  Transferencia(63, a, b, 7, 5, 0, 0, 1);     // withdrawn: nothing
  bd.Ejecutar("INSERT INTO PR_SOLICITUDES (SOL_ID, SOL_PRD_ID, SOL_UNIDADES, SOL_EMP_ID_ORIGEN, SOL_EMP_ID_DESTINO, "
              "SOL_SOLICITADO_FECHA) VALUES (70, ?, 2, ?, ?, ?)", {kProducto, a, b, Dia(3)});
  // Centro counts 1 on day 8 against a book of 10 - 2 - 1 - 2 - 2 - 3 = 0: an entry of 1.
  Inventario(80, a, 8);
  Contar(80, kProducto, 1);
  EXPECT_EQ(Inventario::Regularizar(bd.NombreConexion(), 80, 0), 1);

  struct Caso {
    QVariant en;
    int hasta;
    int esperado;
  };
  const Caso casos[] = {
      {a, 0, 1},                    // 10 - 2 - 1 - 2 - 2 - 3 + 1
      {a, 3, 8},                    // 10 - 2
      {a, 5, 5},                    // 10 - 2 - 1 - 2
      {a, 6, 3},                    // ... - 2 (transfer 61)
      {b, 0, 6},                    // 3 + 3
      {b, 6, 3},                    // the closed transfer is dated day 7
      {QVariant(QMetaType(QMetaType::LongLong)), 0, 7},  // both shops
      {QVariant(QMetaType(QMetaType::LongLong)), 2, 13},  // 10 + 3
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << "shop " << c.en.toLongLong() << " to day " << c.hasta);
    const auto [stock, desglose, bare] = Cifras(c.en, c.hasta);
    EXPECT_EQ(stock, c.esperado);
    EXPECT_EQ(desglose, c.esperado);
    EXPECT_EQ(bare, c.esperado);
  }
  // The request is listed in the breakdown and moves nothing.
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM \"PRD_DesgloseStocks\"(?, ?) WHERE TIPO = 6 AND STOCK = 0", {kProducto, b}).toInt(), 1);
  EXPECT_EQ(bd.Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, ?)", {kProducto, a, Dia(8)}).toInt(), 1)
      << "at the inventory's date the stock is the count";
}

TEST_F(StockBD, TheRegularisationWritesAllOrNoneOnceOnTheStockOfTheMoment) {
  for (qint64 p : {102, 103, 104, 105})
    bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_NOMBRE, PRD_OCULTO) VALUES (?, 5, 'Otro', 0)", {p});
  bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_NOMBRE, PRD_OCULTO) VALUES (106, 5, 'Oculto', 1)");
  bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_NOMBRE, PRD_OCULTO) VALUES (107, 1, 'Montura', 0)");
  Manual(true, 1, a, 1, 3);  // 101: 3 in stock, not counted -> exit 3
  bd.Ejecutar("INSERT INTO PR_SALIDAS (PSA_ID, ID_EMPRESA, PSA_PRD_ID, PSA_FECHA, PSA_UNIDADES) VALUES (2, ?, 102, ?, 2)",
              {a, Dia(1)});  // 102: -2, counted 5 -> entry 7
  Inventario(80, a, 5);
  Contar(80, 102, 5);
  Contar(80, 103, 2);  // 103: 0 -> entry 2
  Contar(80, 106, 4);  // hidden: none
  Contar(80, 107, 4);  // another group: none
  const auto previstas = Inventario::CalcularCorrecciones(bd.NombreConexion(), 80);
  std::vector<std::tuple<qint64, int, bool>> v;
  for (const auto& k : previstas) v.push_back({k.producto, k.unidades, k.entrada});
  EXPECT_EQ(v, (std::vector<std::tuple<qint64, int, bool>>{{102, 7, true}, {103, 2, true}, {101, 3, false}}));

  // A failure at the third correction writes none.
  bd.Definir("CREATE EXCEPTION PRUEBA_FALLO 'Fallo de prueba en la correccion'");
  bd.Definir("CREATE TRIGGER PRUEBA_PSA_BI FOR PR_SALIDAS BEFORE INSERT AS BEGIN "
             "IF (NEW.PSA_PRD_ID = 101 AND NEW.PSA_DESCRIPCION IS NOT NULL) THEN EXCEPTION PRUEBA_FALLO; END");
  try {
    Inventario::Regularizar(bd.NombreConexion(), 80, 0);
    ADD_FAILURE() << "regularised despite the failure";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Mensaje().contains("Fallo de prueba en la correccion")) << e.Mensaje().toStdString();
  }
  EXPECT_EQ(TTransaccion::Abierta(bd.NombreConexion()), nullptr);
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM PR_ENTRADAS WHERE PEN_DESCRIPCION IS NOT NULL").toInt(), 0);
  bd.Definir("DROP TRIGGER PRUEBA_PSA_BI");

  // An exit recorded elsewhere after the corrections were shown is taken into account.
  bd.Ejecutar("INSERT INTO PR_SALIDAS (PSA_ID, ID_EMPRESA, PSA_PRD_ID, PSA_FECHA, PSA_UNIDADES) VALUES (3, ?, 104, ?, 1)",
              {a, Dia(2)});  // 104: -1, not counted -> entry 1
  const QString otro = QStringLiteral("otro_puesto");
  {
    QSqlDatabase db = QSqlDatabase::cloneDatabase(bd.NombreConexion(), otro);
    ASSERT_TRUE(db.open());
    EXPECT_EQ(Inventario::Regularizar(otro, 80, 0), 4);
    // The second workstation finds the stock already equal to the count.
    EXPECT_EQ(Inventario::Regularizar(bd.NombreConexion(), 80, 0), 0);
    db.close();
  }
  QSqlDatabase::removeDatabase(otro);
  for (const auto& [p, contado] : {std::pair{101, 0}, {102, 5}, {103, 2}, {104, 0}, {105, 0}})
    EXPECT_EQ(bd.Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, ?)", {p, a, Dia(5)}).toInt(), contado) << p;
  EXPECT_EQ(bd.Valor("SELECT STOCK FROM \"PRD_Stock\"(106, ?, ?)", {a, Dia(5)}).toInt(), 0);
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM PR_SALIDAS WHERE PSA_DESCRIPCION = 'Regularización de Stocks desde Inventario'").toInt(), 1);
  // The regularisation's keys come from the cards' generators: a card's next key is past them.
  const qint64 siguiente = bd.Valor("EXECUTE PROCEDURE PR_ENTRADAS_AutoInc").toLongLong();
  EXPECT_GT(siguiente * 100, bd.Valor("SELECT MAX(PEN_ID) FROM PR_ENTRADAS").toLongLong());
}

}  // namespace
