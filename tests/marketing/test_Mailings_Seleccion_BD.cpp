// The selection run of a mailing on a real database with a small customer file: which customers
// it takes, that values stay values, that a failed run keeps the previous list, the catalogue's
// rights and the deletion of a mailing.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include "dataset/DataSetTypes.h"
#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "marketing/Mailings_Seleccion.h"
#include "marketing/Promocion_Data.h"
#include "platform/Errores.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

using namespace Mailings;

namespace {

// Customers: Ana (3 sales of brand 9, optometries with next visit in April then June), Berta
// (hidden), Carles (one optometry, next visit in April; postcode 48990), Dora (quoted postcode).
constexpr qint64 kAna = 601, kBerta = 602, kCarles = 603, kDora = 604;
constexpr qint64 kMailing = 4501;

// Each test starts from the same rows. SetUp writes customers, sales, optometries and one mailing,
// and starts the session last. A test then adds criteria with Criterio, runs the selection with
// Ejecutar and compares the stored list from Destinatarios. The run reaches the data through the
// connection name while the checks go through s.bd, so what they compare is what the run left in
// the tables.
class MailingsSeleccionBD : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // database.
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The shop is one the database already has, and every row below that needs a shop hangs from
    // it.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Óptica Centro' WHERE ID = ?", {optica});
    auto cliente = [&](qint64 id, const char* nombre, int oculto, const QString& cp, const QVariant& nacimiento) {
      s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_OCULTO, CLI_CP, CLI_FECHA_NAC) "
                    "VALUES (?, ?, ?, 'Prueba', ?, ?, ?)",
                    {id, optica, QString::fromLatin1(nombre), oculto, cp, nacimiento});
    };
    cliente(kAna, "Ana", 0, "08001", QDate(1980, 3, 2));
    cliente(kBerta, "Berta", 1, "08001", QDate(1990, 3, 20));
    // A null variant that still has the date type stores NULL, so Carles is the one customer that
    // the criterion on a known birth date must leave out.
    cliente(kCarles, "Carles", 0, "48990", QVariant(QMetaType(QMetaType::QDate)));
    // The quote would end the literal if the run pasted the postcode into its SQL; bound as a
    // value it matches Dora alone.
    cliente(kDora, "Dora", 0, "x' OR", QDate(1975, 7, 1));
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_MARCA) VALUES (9, 'Marca Nueve')");
    // Sales 701 to 703, dated 10 January to 10 March 2024, each with one line of brand 9. A join
    // that did not remove duplicates would list Ana three times.
    for (int i = 1; i <= 3; ++i) {
      s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, VTA_ANULADA, VTA_FECHA, "
                    "VTA_CLI_ID) VALUES (?, ?, 4, 1, 0, 0, ?, ?)",
                    {700 + i, optica, QDate(2024, i, 10), kAna});
      s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_MAR_ID, "
                    "VPR_PRG_ID) VALUES (?, ?, ?, 'Montura', 1, 100, 9, 1)",
                    {7000 + i, optica, 700 + i});
    }
    // A cancelled sale of the brand does not count.
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, VTA_ANULADA, VTA_FECHA, "
                  "VTA_CLI_ID) VALUES (710, ?, 4, 1, 0, 1, CURRENT_DATE, ?)", {optica, kCarles});
    // Carles has brand 9 only here, so he would turn up in the brand case if cancelled sales were
    // counted.
    s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_MAR_ID) "
                  "VALUES (7101, ?, 710, 'Montura', 1, 100, 9)", {optica});
    auto optometria = [&](qint64 id, qint64 cliente, const QDate& fecha, const QDate& proxima) {
      s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA, OPT_PROXIMA_VISITA) VALUES (?, ?, ?, ?, ?)",
                    {id, optica, cliente, fecha, proxima});
    };
    optometria(801, kAna, QDate(2024, 4, 1), QDate(2025, 4, 15));
    // Ana's older optometry points to 15 April and this one to 1 June. A selection that looked at
    // all her optometries would take her for April.
    optometria(802, kAna, QDate(2024, 6, 1), QDate(2025, 6, 1));  // the latest one
    // The next visit is on the last day of April, so it also tests that the upper date is
    // included.
    optometria(803, kCarles, QDate(2024, 4, 20), QDate(2025, 4, 30));
    s.bd.Ejecutar("INSERT INTO MA_MAILINGS (MAI_ID, MAI_EMP_ID, MAI_MTI_ID, MAI_DESCRIPCION, MAI_FECHA) "
                  "VALUES (?, ?, 1, 'Prueba', CURRENT_DATE)", {kMailing, optica});
    // The session starts once the rows are in, so anything it reads at its start already finds
    // them.
    ASSERT_TRUE(s.Iniciar());
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }
  // A criterion of the mailing: the catalogue row's field, operator and kind with a value.
  void Criterio(qint64 moc, const QString& parametro, const QVariant& valor = {}, qint64 mailing = kMailing) {
    // Gives 1 on an empty table, so the numbering starts again after a test deletes the lines.
    const qint64 id = Valor("SELECT COALESCE(MAX(MLI_ID), 0) + 1 FROM MA_MAI_LINEAS").toLongLong();
    // Category, field, operator and kind are copied from the catalogue row, which keeps the four
    // consistent with each other. A moc that the catalogue lacks inserts no line and raises no
    // error. Without a key, valor is bound as a null of integer type.
    s.bd.Ejecutar("INSERT INTO MA_MAI_LINEAS (MLI_ID, MLI_MAI_ID, MLI_MCT_ID, MLI_MCA_ID, MLI_MOP_ID, MLI_MTP_ID, MLI_PARAMETRO, "
                  "MLI_PARAMETRO_VALOR) SELECT ?, ?, C.MCA_MCT_ID, O.MOC_MCA_ID, O.MOC_MOP_ID, O.MOC_MTP_ID, ?, ? "
                  "FROM MA_OPERADORES_X_CAMPO O JOIN MA_CAMPOS C ON C.MCA_ID = O.MOC_MCA_ID WHERE O.MOC_ID = ?",
                  {id, mailing, parametro, valor.isValid() ? valor : QVariant(QMetaType(QMetaType::LongLong)), moc});
  }
  QList<qint64> Destinatarios(qint64 mailing = kMailing) {
    QList<qint64> l;
    // The order by key lets the tests compare the result with a plain list written in ascending
    // order.
    QSqlQuery q = s.bd.Ejecutar("SELECT MCL_CLI_ID FROM CL_MAILINGS WHERE MCL_MAI_ID = ? ORDER BY MCL_CLI_ID", {mailing});
    while (q.next()) l << q.value(0).toLongLong();
    return l;
  }
  int Ejecutar(qint64 mailing = kMailing) { return EjecutarSeleccion(QString::fromLatin1(TdmData::NombreConexion), mailing); }

  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
};

TEST_F(MailingsSeleccionBD, WithoutCriteriaEveryCustomerNotHiddenOnceWithItsKeyAndFlagsFromTheDatabase) {
  // Counted before the run. With the fixture's four customers this is 3, all but Berta.
  const int visibles = Valor("SELECT COUNT(*) FROM CL_CLIENTES WHERE CLI_OCULTO = 0").toInt();
  EXPECT_EQ(Ejecutar(), visibles);
  const QList<qint64> d = Destinatarios();
  EXPECT_TRUE(d.contains(kAna) && d.contains(kCarles) && d.contains(kDora));
  EXPECT_FALSE(d.contains(kBerta));
  EXPECT_EQ(d.count(kAna), 1) << "three sales, one row";
  // The last two digits of each row's key must equal CFG_RUB_ID: if that were 7, keys such as 107
  // or 207 would pass. Rows that miss this or have a flag set drop out of the count, so equality
  // with visibles checks all of them.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_MAILINGS WHERE MCL_MAI_ID = ? AND MOD(MCL_ID, 100) = ? AND MCL_RESPUESTA = 0 "
                  "AND MCL_VENTA = 0 AND MCL_DEVUELTO = 0",
                  {kMailing, Valor("SELECT CFG_RUB_ID FROM AX_CONFIG")})
                .toInt(),
            visibles);
  // A finished run leaves the mailing marked, which is what freezes its criteria in the card.
  EXPECT_EQ(Valor("SELECT MAI_IMPRESO FROM MA_MAILINGS WHERE MAI_ID = ?", {kMailing}).toInt(), 1);
}

TEST_F(MailingsSeleccionBD, CriteriaOverSalesTheLatestOptometryAndTheCustomer) {
  struct Caso {
    const char* porque;
    // Catalogue key, text as shown, and the key to bind. An empty third part is stored as null,
    // for criteria that work from the text alone.
    std::vector<std::tuple<qint64, QString, QVariant>> criterios;
    // In ascending order, because the comparison with Destinatarios depends on order.
    QList<qint64> clientes;
  } casos[] = {
      {"a brand bought in three sales", {{21, "Marca Nueve", qint64(9)}}, {kAna}},
      {"the latest optometry's next visit in April",
       {{13, "01/04/2025", {}}, {14, "30/04/2025", {}}}, {kCarles}},
      {"born in March, shown at the shop", {{4, "15/03/2024", {}}, {8, "Óptica Centro", {}}}, {kAna}},
      {"a birth date known", {{5, "", {}}}, {kAna, kDora}},
      {"postcode with a quote is a value", {{6, "x' OR", {}}}, {kDora}},
      {"SQL in a value selects nothing", {{6, "x' OR 1=1 --", {}}}, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    // Criteria left from the case before would narrow this one.
    s.bd.Ejecutar("DELETE FROM MA_MAI_LINEAS");
    for (const auto& [moc, parametro, valor] : c.criterios) Criterio(moc, parametro, valor);
    EXPECT_EQ(Ejecutar(), c.clientes.size());
    // The same mailing runs again in each case, so this also shows that a run replaces the list:
    // the last case finds nobody and must remove Dora, taken by the case before it.
    EXPECT_EQ(Destinatarios(), c.clientes);
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_CLIENTES").toInt(), 4) << "nothing else touched";
}

// Every clause of the catalogue runs with a value of its kind.
TEST_F(MailingsSeleccionBD, EveryCatalogueClauseRuns) {
  // The catalogue itself drives the loop, so a clause added there is run without a change here; a
  // kind that the switch does not name gets the text 48990 and no key.
  QSqlQuery q = s.bd.Ejecutar("SELECT MOC_ID, MOC_MTP_ID FROM MA_OPERADORES_X_CAMPO ORDER BY MOC_ID");
  int n = 0;
  while (q.next()) {
    const qint64 moc = q.value(0).toLongLong();
    const int tipo = q.value(1).toInt();
    SCOPED_TRACE(moc);
    s.bd.Ejecutar("DELETE FROM MA_MAI_LINEAS");
    QString valor = QStringLiteral("48990");
    QVariant clave;
    switch (tipo) {
      case kTipoNumero: valor = QStringLiteral("40"); break;
      case kTipoFecha: valor = QStringLiteral("15/03/2024"); break;
      case kTipoBooleano: valor = QStringLiteral("Si"); clave = qint64(1); break;
      case kTipoEstadoCivil: valor = QStringLiteral("Casado/a"); break;
      // For the picker kinds the name is only shown and the key is what counts. The key need not
      // exist in each table, since the clause has to run, not to find anyone.
      case kTipoCategoria: case kTipoProveedor: case kTipoMarca: case kTipoProducto: valor = QStringLiteral("X"); clave = qint64(9); break;
      case 20: valor = QStringLiteral("Monturas"); break;
      case 21: valor = QStringLiteral("Óptica Centro"); break;
      default: break;
    }
    Criterio(moc, valor, clave);
    // The number of customers is not looked at, only that the server accepts the clause with its
    // value.
    EXPECT_NO_THROW(Ejecutar());
    ++n;
  }
  // An empty catalogue would skip the loop and pass without having checked a clause.
  EXPECT_GE(n, 20);
}

TEST_F(MailingsSeleccionBD, AFailedRunKeepsThePreviousListItsFlagsAndItsVouchers) {
  s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (62, 8, 'Vale de Cliente')");
  s.bd.Ejecutar("INSERT INTO AX_PROMOCIONES (PRM_ID, PRM_CONCEPTO, PRM_VALIDEZ, PRM_PER_IMPORTE_FIJO) VALUES (6, 'Primavera', 1, 20)");
  // Ana and Berta share this postcode and Berta is hidden, hence one recipient and one voucher.
  Criterio(6, QStringLiteral("08001"));
  ASSERT_EQ(Ejecutar(), 1);
  TdmPromocion_Data promociones;
  ASSERT_EQ(promociones.CrearPromocionMailing(kMailing, 6, QDate(), false), 1);
  // Both flags are set to the opposite of what a run leaves, and the reply below to 1, so that any
  // part of a failed run that stuck would change estado.
  s.bd.Ejecutar("UPDATE MA_MAILINGS SET MAI_PROMOCION_CREADA = 1, MAI_IMPRESO = 0 WHERE MAI_ID = ?", {kMailing});
  s.bd.Ejecutar("UPDATE CL_MAILINGS SET MCL_RESPUESTA = 1 WHERE MCL_MAI_ID = ?", {kMailing});
  // Puts list, vouchers and flags into one text, so a single comparison covers the three tables.
  auto estado = [&] {
    return Valor("SELECT LIST(MCL_CLI_ID || ':' || MCL_RESPUESTA) FROM CL_MAILINGS WHERE MCL_MAI_ID = ?", {kMailing}).toString() +
           QStringLiteral("|") +
           Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE PRD_PROM_MAI_ID = ?", {kMailing}).toString() + QStringLiteral("|") +
           Valor("SELECT MAI_IMPRESO || ',' || MAI_PROMOCION_CREADA FROM MA_MAILINGS WHERE MAI_ID = ?", {kMailing}).toString();
  };
  const QString antes = estado();
  // Customer 601 with reply 1, one voucher, not printed, vouchers created.
  ASSERT_EQ(antes, QStringLiteral("601:1|1|0,1"));

  // A value that does not convert, and a refusal by the server at the insert.
  Criterio(1, QStringLiteral("cuarenta"));
  // Clause 1 compares the age with the parameter, so this text has to become a number and cannot.
  EXPECT_THROW(Ejecutar(), ERechazo);
  EXPECT_EQ(estado(), antes);
  // Only the bad criterion goes; the postcode one stays for the runs below.
  s.bd.Ejecutar("DELETE FROM MA_MAI_LINEAS WHERE MLI_PARAMETRO = 'cuarenta'");
  s.bd.Definir("CREATE EXCEPTION PRUEBA_RECHAZO 'rechazado'");
  s.bd.Definir("CREATE TRIGGER PRUEBA_RECHAZA FOR CL_MAILINGS BEFORE INSERT AS BEGIN EXCEPTION PRUEBA_RECHAZO; END");
  // The trigger refuses the new rows themselves, so the unchanged estado shows that the steps
  // before the insert were rolled back as well.
  EXPECT_THROW(Ejecutar(), EDatabaseError);
  EXPECT_EQ(estado(), antes);
  s.bd.Definir("DROP TRIGGER PRUEBA_RECHAZA");

  // A run that works: vouchers undone first, a new list with fresh flags, frozen.
  EXPECT_EQ(Ejecutar(), 1);
  // The reply is back to 0, the voucher is gone, the mailing is printed and its voucher flag is
  // cleared.
  EXPECT_EQ(estado(), QStringLiteral("601:0|0|1,0"));
}

TEST_F(MailingsSeleccionBD, OnlyTheAdministratorWritesTheCatalogueOfClauses) {
  for (const char* sql : {"INSERT INTO MA_TIPOS_PARAMETRO (MTP_ID, MTP_SQL_VALORES) VALUES (99, 'SELECT 1 FROM RDB$DATABASE')",
                          "UPDATE MA_TIPOS_PARAMETRO SET MTP_SQL_VALORES = 'SELECT 1 FROM RDB$DATABASE'",
                          "UPDATE MA_OPERADORES_X_CAMPO SET MOC_CLAUSULA = '1 = 1'",
                          "DELETE FROM MA_OPERADORES_X_CAMPO WHERE MOC_ID = 1"}) {
    SCOPED_TRACE(sql);
    // A bare query returns the refusal as false with its text in lastError, which is what the
    // checks need.
    QSqlQuery q(s.bd.Conexion());
    EXPECT_FALSE(q.exec(QString::fromLatin1(sql)));
    // The exception's name tells this refusal from a syntax or key error, which would make exec
    // fail too.
    EXPECT_TRUE(q.lastError().text().contains(QLatin1String("MA_CATALOGO_SOLO_ADMINISTRADOR"))) << q.lastError().text().toStdString();
  }
  // Row 1 is the target of the DELETE and is among those of the clause UPDATE, so its old text
  // shows that neither took effect.
  EXPECT_EQ(Valor("SELECT MOC_CLAUSULA FROM MA_OPERADORES_X_CAMPO WHERE MOC_ID = 1").toString(), QStringLiteral("CLI_EDAD = :P"));
  // The program reads it.
  EXPECT_GE(Valor("SELECT COUNT(*) FROM MA_TIPOS_PARAMETRO").toInt(), 10);
}

TEST_F(MailingsSeleccionBD, DeletingAMailingTakesItsCriteriaRecipientsAndUnusedVouchers) {
  s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (62, 8, 'Vale de Cliente')");
  s.bd.Ejecutar("INSERT INTO AX_PROMOCIONES (PRM_ID, PRM_CONCEPTO, PRM_VALIDEZ, PRM_PER_IMPORTE_FIJO) VALUES (6, 'Primavera', 1, 20)");
  Criterio(5, QString());
  // Ana and Dora have a birth date and are not hidden.
  ASSERT_EQ(Ejecutar(), 2);
  TdmPromocion_Data promociones;
  ASSERT_EQ(promociones.CrearPromocionMailing(kMailing, 6, QDate(), false), 2);
  const qint64 usado = Valor("SELECT ID FROM PR_PRODUCTOS WHERE PRD_PROM_MAI_ID = ? AND PRD_PROM_CLI_ID = ?", {kMailing, kAna})
                           .toLongLong();
  // A line of sale 701 that refers to Ana's voucher is what makes it used; Dora's stays unused.
  s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP) "
                "VALUES (7201, ?, 701, ?, 'Vale', 1, -20)", {optica, usado});
  // A third voucher of promotion 6, given outside the mailing, which the deletion must leave
  // alone.
  const qint64 suelto = *promociones.CrearPromocionCliente(kAna, 6, false);
  // Pending rows of the recall lists carry negative keys: nothing happens.
  s.bd.Ejecutar("EXECUTE PROCEDURE MAI_Eliminar(-5)");
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM MA_MAILINGS").toInt(), 1);
  s.bd.Ejecutar("EXECUTE PROCEDURE MAI_Eliminar(?)", {kMailing});
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM MA_MAILINGS WHERE MAI_ID = ?", {kMailing}).toInt(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM MA_MAI_LINEAS").toInt(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_MAILINGS").toInt(), 0);
  // Of three vouchers, Ana's used one and the loose one remain.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE PRD_PROM_PRM_ID = 6").toInt(), 2) << "the unused voucher went";
  // The used voucher outlives its mailing but loses the link to it. COALESCE turns the null into
  // 0, and the count above shows that the row itself is still there.
  EXPECT_EQ(Valor("SELECT COALESCE(PRD_PROM_MAI_ID, 0) FROM PR_PRODUCTOS WHERE ID = ?", {usado}).toInt(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE ID = ?", {suelto}).toInt(), 1);
}

}  // namespace
