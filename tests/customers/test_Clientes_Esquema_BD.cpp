// What the database itself provides for customers: the full name, the age, names found
// without regard to case or accents, the duplicate search and the summary of the card.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

#include "tests/support/BaseDatosPrueba.h"

namespace {

// Rows go in through plain SQL and the tests read back what the schema made of them: the columns
// it works out, its comparison of texts and its procedures. SetUp must come first, since customers
// are inserted under the shop key it reads into optica. Cliente and Venta write the rows, and
// Existentes runs the duplicate search and keeps the order it answers in. Tests reuse keys such as
// 101, so each one needs a database without the rows of the others. The last two also create
// tables, to see how the schema check and the merge treat them.
class ClientesEsquema : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so no test runs its SQL on a database
  // that did not open.
  void SetUp() override {
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    // The shop is looked up instead of assumed, because inserted customers carry its key and the
    // duplicate search is later compared with its name.
    optica = bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
  }
  // Names are bound exactly as given, blanks included, so any trimming seen later is the
  // database's work. Without a birth date an empty QVariant is bound, which stores NULL.
  void Cliente(qint64 id, const QString& nombre, const QString& apellidos, const QVariant& nacimiento = {},
               int oculto = 0) {
    bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_FECHA_NAC, CLI_OCULTO) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {id, optica, nombre, apellidos, nacimiento, oculto});
  }
  // Nothing paid: the database makes the whole total pending.
  void Venta(qint64 id, qint64 cli, const char* pendiente, QVariant entrega, int anulada = 0, int noSeguir = 0) {
    // The bound values follow the column list, not the parameters: anulada goes before pendiente.
    // The amount travels as text, so the test itself never turns it into a double.
    bd.Ejecutar("INSERT INTO VT_VENTAS (ID, VTA_CLI_ID, VTA_FECHA, VTA_VTP_ID, VTA_VENTA, VTA_ANULADA, "
                "VTA_IMPORTE_TOTAL, VTA_ENCARGO_FECHA_ENTREGA, VTA_ENCARGO_NO_SEGUIMIENTO) "
                "VALUES (?, ?, CURRENT_DATE, 1, 1, ?, ?, ?, ?)",
                {id, cli, anulada, QString::fromLatin1(pendiente), entrega, noSeguir});
  }
  // The SELECT has no ORDER BY: the list shows the procedure's own order, which one test compares
  // as it comes and another sorts away.
  QStringList Existentes(const QString& nombre, const QString& apellidos) {
    QSqlQuery q = bd.Ejecutar("SELECT CLI_ID, CLI_NOMBRE, CLI_APELLIDOS FROM CLI_BuscarExistente(?, ?)",
                              {nombre, apellidos});
    QStringList r;
    while (q.next()) r << q.value(0).toString();
    return r;
  }
  TBaseDatosPrueba bd;
  qint64 optica = 0;
};

TEST_F(ClientesEsquema, FullNameIsKeptByTheDatabase) {
  Cliente(101, "  Ana ", "Pérez López ");
  Cliente(201, "Luis", {});
  // "  Ana " and "Pérez López " are each trimmed and joined with one blank.
  EXPECT_EQ(bd.Valor("SELECT CLI_NOMBRE_COMPLETO FROM CL_CLIENTES WHERE ID = 101").toString(),
            QString::fromUtf8("Ana Pérez López"));
  // Without a surname the joining blank must go too, or the result would be "Luis ".
  EXPECT_EQ(bd.Valor("SELECT CLI_NOMBRE_COMPLETO FROM CL_CLIENTES WHERE ID = 201").toString(), "Luis");
  // A writer's own value is replaced, a rename is followed.
  bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_NOMBRE = 'Ana María', CLI_NOMBRE_COMPLETO = 'otra cosa' WHERE ID = 101");
  // The UPDATE changed only the first name, so the surname in this result comes from the stored
  // row.
  EXPECT_EQ(bd.Valor("SELECT CLI_NOMBRE_COMPLETO FROM CL_CLIENTES WHERE ID = 101").toString(),
            QString::fromUtf8("Ana María Pérez López"));
}

TEST_F(ClientesEsquema, AgeCountsWholeYearsUpToToday) {
  // Birth dates are counted back from today, so the expected ages do not go stale as time passes.
  const QDate hoy = QDate::currentDate();
  // The tenth birthday was yesterday. The 10:00 time of day must not lower the age.
  Cliente(101, "A", "Uno", QDateTime(hoy.addYears(-10).addDays(-1), QTime(10, 0)));
  // The tenth birthday is tomorrow, so a plain difference of calendar years could give 10 where 9
  // is right.
  Cliente(201, "B", "Dos", QDateTime(hoy.addYears(-10).addDays(1), QTime()));
  Cliente(301, "C", "Tres", QDateTime(hoy.addYears(-40), QTime()));
  Cliente(401, "D", "Cuatro");
  EXPECT_EQ(bd.Valor("SELECT CLI_EDAD FROM CL_CLIENTES WHERE ID = 101").toInt(), 10);
  EXPECT_EQ(bd.Valor("SELECT CLI_EDAD FROM CL_CLIENTES WHERE ID = 201").toInt(), 9);
  EXPECT_EQ(bd.Valor("SELECT CLI_EDAD FROM CL_CLIENTES WHERE ID = 301").toInt(), 40);  // birthday today
  // An unknown birth date gives NULL, not an age of 0.
  EXPECT_TRUE(bd.Valor("SELECT CLI_EDAD FROM CL_CLIENTES WHERE ID = 401").isNull());
}

TEST_F(ClientesEsquema, NamesAreFoundIgnoringCaseAndAccents) {
  Cliente(101, "José", "Pérez Núñez");
  Cliente(201, "Jose", "Perales");
  struct Caso { const char* sql; const char* valor; int filas; };
  // One case for each operator, since each could treat accents differently. "perez" begins only
  // Pérez Núñez, while "jose per" lies in both José Pérez Núñez and Jose Perales. The last case
  // types an accent and must still respect the "n" that rules out Perales.
  const Caso casos[] = {
      {"SELECT COUNT(*) FROM CL_CLIENTES WHERE CLI_APELLIDOS STARTING WITH ?", "perez", 1},
      {"SELECT COUNT(*) FROM CL_CLIENTES WHERE CLI_APELLIDOS LIKE ?", "%NUNEZ%", 1},
      {"SELECT COUNT(*) FROM CL_CLIENTES WHERE CLI_NOMBRE = ?", "JOSE", 2},
      {"SELECT COUNT(*) FROM CL_CLIENTES WHERE CLI_NOMBRE_COMPLETO CONTAINING ?", "jose per", 2},
      {"SELECT COUNT(*) FROM CL_CLIENTES WHERE CLI_NOMBRE_COMPLETO LIKE ?", "%pérez n%", 1},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(bd.Valor(c.sql, {QString::fromUtf8(c.valor)}).toInt(), c.filas) << c.sql << " " << c.valor;
}

TEST_F(ClientesEsquema, DuplicateSearchMatchesNameAndSurnameStart) {
  Cliente(101, "María", "Gómez Ruiz");
  Cliente(201, "Maria", "Gomez");
  Cliente(301, "María", "Gómez Ruiz", {}, 1);  // hidden
  // Mario differs from María in its last letter only and shares the surname, so it shows that the
  // first name really narrows the search.
  Cliente(401, "Mario", "Gómez");
  struct Caso { const char* nombre; const char* apellidos; QStringList ids; };
  // " MARÍA " with "Gómez R" finds 101 but not 201, whose surname "Gomez" is shorter than the text
  // typed. An empty name or surname finds nobody instead of everybody.
  const Caso casos[] = {
      {"maria", "gomez", {"101", "201"}},
      {" MARÍA ", "Gómez R", {"101"}},
      {"María", "Ruiz", {}},  // the surname must begin with what was typed
      {"María", "", {}},
      {"", "Gómez", {}},
  };
  for (const Caso& c : casos) {
    QStringList ids = Existentes(QString::fromUtf8(c.nombre), QString::fromUtf8(c.apellidos));
    // Only which customers are found matters here; their order is checked in the next test.
    ids.sort();
    EXPECT_EQ(ids, c.ids) << c.nombre << " / " << c.apellidos;
  }
  // Only the first column is read below, but naming the others makes the query fail if the
  // procedure stops returning one of them. Customer 301 has the same names and is hidden, so the
  // row is that of 101.
  QSqlQuery q = bd.Ejecutar("SELECT EMP_NOMBRE_COMERCIAL, CLI_FECHA_ACT, CLI_NIF, CLI_TELF1, CLI_CP, CLI_POBLACION, "
                            "CLI_DIRECCION FROM CLI_BuscarExistente('María', 'Gómez Ruiz')");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0), bd.Valor("SELECT EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = ?", {optica}));
  // Two empty names would also pass the comparison above, so the shop's name must have text.
  EXPECT_FALSE(q.value(0).toString().isEmpty());  // the shop that created it
}

// The search leads on the full-name index; its rows must stay those of the rule on the trimmed
// names, in the same order, also where the full name alone would match or miss.
TEST_F(ClientesEsquema, DuplicateSearchGivesTheRowsOfTheTrimmedNameRule) {
  // The names are QVariant so that a row can hold a NULL surname, and a null fecha stands for a
  // customer without an update date.
  struct Fila { qint64 id; QVariant nombre, apellidos; const char* fecha; int oculto; };
  const Fila filas[] = {
      {101, "Juan", "García Pérez", "2026-03-01", 0},
      {201, "  juan ", "  Garcia ", "2026-05-01", 0},   // blanks around both names
      {301, "JUÁN", "García", nullptr, 0},              // no update date: last
      {401, "Juan", "Carlos García", "2026-06-01", 0},  // full name "Juan Carlos García"
      {501, "Juan Carlos", "García", "2026-04-01", 0},
      {601, "Juan", QVariant(), "2026-07-01", 0},       // no surname
      {701, "Juan", "García", "2026-08-01", 1},         // hidden
      {801, "Juana", "García", "2026-09-01", 0},
      {901, "Juan", "Garcés", "2026-02-01", 0},
      {1001, "Ana  María", "Gil", "2026-01-01", 0},     // two blanks inside the first name
      {1101, "Ana", "María Gil", "2026-01-02", 0},
  };
  // Cliente sets no update date and the order depends on it, so these rows are inserted directly,
  // with noon as the time.
  for (const Fila& f : filas)
    bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_FECHA_ACT, CLI_OCULTO) "
                "VALUES (?, ?, ?, ?, ?, ?)",
                {f.id, optica, f.nombre, f.apellidos,
                 f.fecha ? QVariant(QDateTime(QDate::fromString(f.fecha, Qt::ISODate), QTime(12, 0))) : QVariant(),
                 f.oculto});
  struct Caso { const char* nombre; const char* apellidos; QStringList ids; };  // newest update first
  // "juan" with "garcia" gives 201 (May), 101 (March) and 301 (no date). 401 is out because its
  // surname begins with Carlos, 501 because its first name is Juan Carlos, 701 because it is
  // hidden, and 901 because Garcés does not begin with Garcia. With only "G" typed, 901 (February)
  // enters between 101 and 301.
  const Caso casos[] = {
      {"juan", "garcia", {"201", "101", "301"}},
      {" Juan  ", "  García P", {"101"}},
      {"Juan", "G", {"201", "101", "901", "301"}},
      {"Juan Carlos", "García", {"501"}},  // not "Juan" + "Carlos García"
      {"Juan", "Carlos", {"401"}},
      {"Juana", "garcía", {"801"}},
      {"Jua", "García", {}},               // the first name is whole, not a beginning
      {"Ana María", "Gil", {}},            // neither "Ana" + "María Gil" nor two blanks
      {"Ana  María", "Gil", {"1001"}},
      {"Juan", " ", {}},
      {"   ", "García", {}},
  };
  // The rule as the search applied it before it used the index.
  const QString regla = QStringLiteral(
      "SELECT C.ID FROM CL_CLIENTES C WHERE COALESCE(C.CLI_OCULTO, 0) = 0 "
      "AND TRIM(C.CLI_NOMBRE) = TRIM(CAST(? AS VARCHAR(50) CHARACTER SET UTF8) COLLATE UNICODE_CI_AI) "
      "AND TRIM(C.CLI_APELLIDOS) STARTING WITH TRIM(CAST(? AS VARCHAR(100) CHARACTER SET UTF8) COLLATE UNICODE_CI_AI) "
      "AND TRIM(CAST(? AS VARCHAR(50))) <> '' AND TRIM(CAST(? AS VARCHAR(100))) <> '' "
      "ORDER BY C.CLI_FECHA_ACT DESC NULLS LAST, C.ID");
  for (const Caso& c : casos) {
    const QString n = QString::fromUtf8(c.nombre), a = QString::fromUtf8(c.apellidos);
    // Compared unsorted, so a wrong order fails as much as a wrong row.
    EXPECT_EQ(Existentes(n, a), c.ids) << c.nombre << " / " << c.apellidos;
    // Each ? takes one value, so both names are bound twice: once to compare and once to refuse
    // blanks. Without that refusal a blank surname would match widely, as any text begins with an
    // empty one.
    QSqlQuery q = bd.Ejecutar(regla, {n, a, n, a});
    QStringList antes;
    while (q.next()) antes << q.value(0).toString();
    // Both searches are held to the same written list instead of to each other, so a failure tells
    // which of them strayed.
    EXPECT_EQ(antes, c.ids) << "the old rule: " << c.nombre << " / " << c.apellidos;
  }
}

TEST_F(ClientesEsquema, SummaryCountsPendingJobsAndAmounts) {
  Cliente(101, "A", "Uno");
  Cliente(201, "B", "Dos");
  Venta(1, 101, "20.50", {});                               // job pending, amount pending
  Venta(2, 101, "10", QDate(2026, 1, 2));                   // delivered
  Venta(3, 101, "99", {}, 1);                               // cancelled: counts for nothing
  Venta(4, 101, "0", {}, 0, 1);                             // not followed
  // Another customer's debt, which must not reach the summary of 101.
  Venta(5, 201, "7", {});
  QSqlQuery q = bd.Ejecutar("SELECT PTESENTREGA, IMPORTEPTE, ULTIMAOPTOMETRIA FROM CLI_Resumen(101)");
  ASSERT_TRUE(q.next());
  // Only sale 1 counts: 2 has a delivery date, 3 is cancelled and 4 is marked as not followed.
  EXPECT_EQ(q.value(0).toInt(), 1);
  // 20.50 + 10: a delivered job still owes its amount. The cancelled 99 and the other customer's 7
  // stay out.
  EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 30.5);
  EXPECT_TRUE(q.value(2).isNull());
  // A customer that does not exist gets zeros, so a caller can read the row without first asking
  // whether there is one.
  q = bd.Ejecutar("SELECT PTESENTREGA, IMPORTEPTE FROM CLI_Resumen(999)");
  ASSERT_TRUE(q.next());  // always one row
  EXPECT_EQ(q.value(0).toInt(), 0);
  EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 0);
}

TEST_F(ClientesEsquema, LastPurchaseTakesTheNewestSaleOfEachKind) {
  Cliente(101, "A", "Uno");
  bd.Ejecutar("INSERT INTO VT_VENTAS (ID, VTA_CLI_ID, VTA_FECHA, VTA_VTP_ID, VTA_VENTA, VTA_IMPORTE_TOTAL) "
              "VALUES (1, 101, '2025-01-10', 1, 1, 100)");
  bd.Ejecutar("INSERT INTO VT_VENTAS (ID, VTA_CLI_ID, VTA_FECHA, VTA_VTP_ID, VTA_VENTA, VTA_IMPORTE_TOTAL) "
              "VALUES (2, 101, '2025-06-01', 1, 1, 250)");
  // The latest date of the three, but cancelled, so taking simply the newest sale would give 999.
  bd.Ejecutar("INSERT INTO VT_VENTAS (ID, VTA_CLI_ID, VTA_FECHA, VTA_VTP_ID, VTA_VENTA, VTA_ANULADA, VTA_IMPORTE_TOTAL) "
              "VALUES (3, 101, '2025-09-01', 1, 1, 1, 999)");
  // The lines belong to sale 2 and add up to its total: 120 + 65 + 65 = 250. The two lenses share
  // product group, price and units; apart from the name, only VPR_DERECHO or VPR_IZQUIERDO tells
  // which eye each is for.
  const char* lineas[] = {
      "INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_PRG_ID, VPR_NOMBRE, VPR_PVP, VPR_UNIDADES) "
      "VALUES (21, 2, 1, 'Montura Sol', 120, 1)",
      "INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_PRG_ID, VPR_NOMBRE, VPR_PVP, VPR_UNIDADES, VPR_DERECHO) "
      "VALUES (22, 2, 2, 'Lente D', 65, 1, 1)",
      "INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_PRG_ID, VPR_NOMBRE, VPR_PVP, VPR_UNIDADES, VPR_IZQUIERDO) "
      "VALUES (23, 2, 2, 'Lente I', 65, 1, 1)",
  };
  for (const char* l : lineas) bd.Ejecutar(l);
  QSqlQuery q = bd.Ejecutar("SELECT GAFA_FECHA, GAFA_IMPORTE, GAFA_MONTURA, GAFA_MONTURA_IMPORTE, GAFA_LENTE_OD, "
                            "GAFA_LENTE_OI_IMPORTE, LENTILLA_FECHA FROM CLI_UltimaCompra(101)");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toDate(), QDate(2025, 6, 1));
  EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 250);
  EXPECT_EQ(q.value(2).toString(), "Montura Sol");
  EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 120);
  EXPECT_EQ(q.value(4).toString(), "Lente D");
  EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 65);
  // No sale here fills the LENTILLA columns, so they stay NULL instead of repeating the GAFA date.
  EXPECT_TRUE(q.value(6).isNull());
}

}  // namespace

namespace {

// Customer columns of the schema without a foreign key to the customers' key.
QStringList ColumnasClienteSinClave(TBaseDatosPrueba& bd) {
  // Candidates are found by name in the tables, leaving out system tables and views. The
  // underscores are escaped because a bare _ in LIKE matches any character. A column passes only
  // if its foreign key leads to CL_CLIENTES; a key to another table does not count.
  QSqlQuery q = bd.Ejecutar(
      "SELECT TRIM(RF.RDB$RELATION_NAME) || '.' || TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF "
      "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
      "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL "
      "AND (TRIM(RF.RDB$FIELD_NAME) LIKE '%\\_CLI\\_ID' ESCAPE '\\' "
      "     OR TRIM(RF.RDB$FIELD_NAME) LIKE '%\\_CLI\\_ID\\_%' ESCAPE '\\' OR TRIM(RF.RDB$FIELD_NAME) = 'CLI_CC_ID') "
      "AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS FK "
      "  JOIN RDB$REF_CONSTRAINTS REF ON REF.RDB$CONSTRAINT_NAME = FK.RDB$CONSTRAINT_NAME "
      "  JOIN RDB$RELATION_CONSTRAINTS PK ON PK.RDB$CONSTRAINT_NAME = REF.RDB$CONST_NAME_UQ "
      "  JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = FK.RDB$INDEX_NAME "
      "  WHERE FK.RDB$RELATION_NAME = RF.RDB$RELATION_NAME AND S.RDB$FIELD_NAME = RF.RDB$FIELD_NAME "
      "  AND FK.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND PK.RDB$RELATION_NAME = 'CL_CLIENTES') "
      "ORDER BY 1");
  QStringList r;
  while (q.next()) r << q.value(0).toString();
  return r;
}

}  // namespace

TEST_F(ClientesEsquema, EveryCustomerColumnHasItsForeignKey) {
  EXPECT_EQ(ColumnasClienteSinClave(bd), QStringList{});
  // The empty list above would also come from a query that finds nothing at all. A table with an
  // unkeyed column proves that it can find one.
  bd.Definir("CREATE TABLE TS_SIN_CLAVE (ID BIGINT NOT NULL PRIMARY KEY, SIN_CLI_ID BIGINT)");
  EXPECT_EQ(ColumnasClienteSinClave(bd), QStringList{"TS_SIN_CLAVE.SIN_CLI_ID"}) << "the check sees a column without it";
}

TEST_F(ClientesEsquema, MergeMovesTheRowsOfATableAddedAfterTheProcedure) {
  Cliente(101, "Ana", "Mas");
  Cliente(102, "Ana", "Mas Puig");
  Cliente(103, "Otra", "Cliente");
  // The procedure cannot have this table's name written in it, so its rows move only if the merge
  // looks up what refers to customers.
  bd.Definir("CREATE TABLE TS_NUEVA (ID BIGINT NOT NULL PRIMARY KEY, NUE_CLI_ID BIGINT, "
              "CONSTRAINT FK_NUE_CLI FOREIGN KEY (NUE_CLI_ID) REFERENCES CL_CLIENTES (ID))");
  for (auto [id, cli] : {std::pair{1, 101}, std::pair{2, 101}, std::pair{3, 103}})
    bd.Ejecutar("INSERT INTO TS_NUEVA VALUES (?, ?)", {id, cli});
  Venta(10, 101, "5", QVariant());
  // After this no product points to a customer through this column, so the merge has none to move
  // there.
  bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_PROM_CLI_ID = NULL");
  bd.Ejecutar("EXECUTE PROCEDURE CLI_Fusionar(101, 102)");
  // Both rows of 101 pass to 102, and the row of 103, who takes no part, stays. The inner ORDER BY
  // fixes the order of the joined text.
  EXPECT_EQ(bd.Valor("SELECT LIST(ID || ':' || NUE_CLI_ID, ',') FROM (SELECT ID, NUE_CLI_ID FROM TS_NUEVA ORDER BY ID)").toString(),
            "1:102,2:102,3:103");
  EXPECT_EQ(bd.Valor("SELECT VTA_CLI_ID FROM VT_VENTAS WHERE ID = 10").toLongLong(), 102);
  // The merged customer is kept and hidden, not deleted; a deleted row could not give 1 here.
  EXPECT_EQ(bd.Valor("SELECT CLI_OCULTO FROM CL_CLIENTES WHERE ID = 101").toInt(), 1);
}
