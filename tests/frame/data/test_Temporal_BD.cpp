// Working copies on Firebird: a real table and its scratch table made by the fixture, filled,
// changed as the window and the procedures would (straight SQL on the scratch rows), and saved
// inside committed and rolled-back scopes; two copies of one session; two connections.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "dataset/ClientDataSet.h"
#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Temporal.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"

namespace {

// The connection that saves, scopes and clones refer to by name; the fixture reads the results
// through bd, which is a different connection.
const QString kCn = QString::fromLatin1(TdmData::NombreConexion);

// Gives each test a real table, its scratch table and a second such pair, plus a counter of writes
// to TR_LINEAS. Tests fill a copy with Omplir, alter the scratch rows through bd as a window
// would, save with Desar and compare the real rows before and after.
class Temporal : public ::testing::Test {
 protected:
  // The order matters: tables and rows exist first, then the ini file is written, then the data
  // module starts from that folder, and the scratch module is created once dmData points to it.
  void SetUp() override {
    ReiniciarGlobales();
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    // The default on RL_PRIVADO makes an omitted column visible: an insert that leaves it out
    // stores 'defecto' instead of NULL.
    bd.Definir("CREATE TABLE TR_LINEAS (RL_ID BIGINT NOT NULL PRIMARY KEY, RL_DOC_ID BIGINT NOT NULL, "
                "RL_TEXTO VARCHAR(40), RL_CANTIDAD INTEGER, RL_PRIVADO VARCHAR(20) DEFAULT 'defecto')");
    // The scratch table holds three TMP_ columns followed by those of the real table. The inserts
    // below give values by position, so this column order must be kept.
    bd.Definir("CREATE TABLE TM_TR_LINEAS (TMP_ID BIGINT NOT NULL PRIMARY KEY, TMP_SESION BIGINT NOT NULL, "
                "TMP_MODIFICADO SMALLINT, RL_ID BIGINT, RL_DOC_ID BIGINT, RL_TEXTO VARCHAR(40), RL_CANTIDAD INTEGER, "
                "RL_PRIVADO VARCHAR(20))");
    bd.Definir("CREATE GENERATOR TM_TR_LINEAS_GEN");
    bd.Definir("CREATE TABLE TR_ENTRADAS (RE_ID BIGINT NOT NULL PRIMARY KEY, RE_DOC_ID BIGINT NOT NULL, RE_UNIDADES INTEGER)");
    bd.Definir("CREATE TABLE TM_TR_ENTRADAS (TMP_ID BIGINT NOT NULL PRIMARY KEY, TMP_SESION BIGINT NOT NULL, "
                "TMP_MODIFICADO SMALLINT, RE_ID BIGINT, RE_DOC_ID BIGINT, RE_UNIDADES INTEGER)");
    bd.Definir("CREATE GENERATOR TM_TR_ENTRADAS_GEN");
    // Every write to the real table is counted.
    bd.Definir("CREATE TABLE TR_ESCRITURAS (N INTEGER)");
    // The trigger updates this row and never inserts one, so without it the count would stay
    // empty.
    bd.Ejecutar("INSERT INTO TR_ESCRITURAS VALUES (0)");
    bd.Definir("CREATE TRIGGER TR_LINEAS_CUENTA FOR TR_LINEAS AFTER INSERT OR UPDATE OR DELETE AS "
                "BEGIN UPDATE TR_ESCRITURAS SET N = N + 1; END");
    // Together these two rows declare RL_PRIVADO of TR_LINEAS as not replicated, which keeps it
    // out of fills and saves.
    bd.Ejecutar("INSERT INTO RE_TAULES VALUES (1, 'TR_LINEAS')");
    bd.Ejecutar("INSERT INTO RE_CAMPS_NO_REPLICABLES VALUES (1, 1, 'RL_PRIVADO')");
    bd.Ejecutar("INSERT INTO TR_LINEAS VALUES (1, 5, 'Uno', 1, 'secreto')");
    bd.Ejecutar("INSERT INTO TR_LINEAS VALUES (2, 5, 'Dos', 2, 'secreto')");
    bd.Ejecutar("INSERT INTO TR_LINEAS VALUES (3, 5, 'Tres', 3, 'secreto')");
    // A line of another document, present so that a save reaching beyond its filter would show.
    bd.Ejecutar("INSERT INTO TR_LINEAS VALUES (9, 6, 'Otro documento', 9, 'secreto')");
    bd.Ejecutar("INSERT INTO TR_ENTRADAS VALUES (11, 5, 10)");
    // The four inserts above fired the trigger, so the count goes back to zero before the test
    // begins.
    bd.Ejecutar("UPDATE TR_ESCRITURAS SET N = 0");
    bd.EscribirIni();
    datos = std::make_unique<TdmData>();
    datos->SetCarpetaPrograma(bd.Carpeta());
    ASSERT_TRUE(datos->DataModuleCreate({"Lentora"}));
    dmData = datos.get();
    modulo = std::make_unique<TdmTMP>(nullptr);
  }
  // The scratch module goes while the data module is still alive, and the global pointer is
  // cleared only if it still points to this fixture's object.
  void TearDown() override {
    modulo.reset();
    if (dmData == datos.get()) dmData = nullptr;
  }
  // Builds a copy of the lines of document 5. A session of 0 asks for a new one, any other value
  // joins an existing session; nothing is read until Omplir.
  std::unique_ptr<TTemporal> Lineas(TdmTMP* m = nullptr, qint64 sesion = 0) {
    auto t = sesion ? TTemporal::CreateAmbSessio(sesion, m) : TTemporal::Create(m);
    t->Taula = "TR_LINEAS";
    t->TaulaTemporal = "TM_TR_LINEAS";
    t->CampClau = "RL_ID";
    t->CampFiltre = "RL_DOC_ID";
    t->ValorFiltre = 5;
    return t;
  }
  // The window's changes: one line changed, one added, one removed.
  void Cambiar(const TTemporal& t) {
    // A changed row must carry the mark 1, since the save takes it from there.
    bd.Ejecutar("UPDATE TM_TR_LINEAS SET RL_TEXTO = 'Dos cambiado', TMP_MODIFICADO = 1 WHERE RL_ID = 2 AND TMP_SESION = ?",
                {t.Sessio()});
    // The key is a generator value times 100 plus 1, the same shape a fill gives. 'intento' sits
    // in the column that is not replicated and must not reach the real table.
    bd.Ejecutar("INSERT INTO TM_TR_LINEAS VALUES (GEN_ID(TM_TR_LINEAS_GEN, 1) * 100 + 1, ?, 1, 4, 5, 'Cuatro', 4, 'intento')",
                {t.Sessio()});
    // A removed row leaves no mark behind; the save has to notice that it is missing.
    bd.Ejecutar("DELETE FROM TM_TR_LINEAS WHERE RL_ID = 3 AND TMP_SESION = ?", {t.Sessio()});
  }
  // Puts all real lines into one string ordered by key, for comparison with a constant. COALESCE
  // is needed because a NULL would turn the whole concatenation into NULL and LIST would skip that
  // row.
  QString Reales() {
    return bd.Valor("SELECT LIST(R, '|') FROM (SELECT RL_ID || ':' || RL_TEXTO || ':' || COALESCE(RL_PRIVADO, '-') AS R "
                    "FROM TR_LINEAS ORDER BY RL_ID)").toString();
  }
  int Escrituras() { return bd.Valor("SELECT N FROM TR_ESCRITURAS").toInt(); }
  int Marcadas(const TTemporal& t) {
    return bd.Valor("SELECT COUNT(*) FROM TM_TR_LINEAS WHERE TMP_SESION = ? AND TMP_MODIFICADO = 1", {t.Sessio()}).toInt();
  }

  // Members are destroyed in reverse order, so the database outlives both modules.
  TBaseDatosPrueba bd;
  std::unique_ptr<TdmData> datos;
  std::unique_ptr<TdmTMP> modulo;
  TRespondedorPrueba r;
};

const char* kAntes = "1:Uno:secreto|2:Dos:secreto|3:Tres:secreto|9:Otro documento:secreto";
const char* kDespues = "1:Uno:secreto|2:Dos cambiado:secreto|4:Cuatro:defecto|9:Otro documento:secreto";

TEST_F(Temporal, FillCopiesTheDocumentWithTheSiteKeyAndNoMarksLeavingOutTheColumnsNotReplicated) {
  auto t = Lineas();
  t->Omplir();
  EXPECT_EQ(bd.Valor("SELECT LIST(RL_ID, ',') FROM (SELECT RL_ID FROM TM_TR_LINEAS WHERE TMP_SESION = ? ORDER BY RL_ID)",
                     {t->Sessio()}).toString(), "1,2,3");
  EXPECT_EQ(Marcadas(*t), 0);
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TM_TR_LINEAS WHERE RL_PRIVADO IS NOT NULL").toInt(), 0);
  // The last two digits of each scratch key are the site's, here 01.
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TM_TR_LINEAS WHERE MOD(TMP_ID, 100) <> 1").toInt(), 0);
  EXPECT_EQ(bd.Valor("SELECT COUNT(DISTINCT TMP_ID) FROM TM_TR_LINEAS").toInt(), 3);
  // A fill again replaces the copy; an empty document gives an empty copy.
  t->Omplir();
  // Counted without a session filter, so rows left over from the first fill would make it 6.
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TM_TR_LINEAS").toInt(), 3);
  t->ValorFiltre = 77;
  t->Omplir();
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TM_TR_LINEAS").toInt(), 0);
  t->Buidar();
}

TEST_F(Temporal, SaveInACommittedScopeWritesBackOnceAndKeepsWhatIsNotReplicated) {
  auto t = Lineas();
  t->Omplir();
  Cambiar(*t);
  {
    TTransaccion tr(kCn);
    t->Desar();
    EXPECT_EQ(Reales(), kAntes);  // not committed yet: another connection sees nothing
    tr.Commit();
  }
  EXPECT_EQ(Reales(), kDespues);
  EXPECT_EQ(Marcadas(*t), 0);
  EXPECT_EQ(Escrituras(), 3);  // one update, one insert, one delete
  // Saving again without changes writes nothing.
  t->Desar();
  EXPECT_EQ(Escrituras(), 3);
  EXPECT_EQ(Reales(), kDespues);
  t->Buidar();
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TM_TR_LINEAS").toInt(), 0);
}

TEST_F(Temporal, ARolledBackSaveLeavesTheRealTableAndTheMarksAndTheNextSaveWritesOnce) {
  auto t = Lineas();
  t->Omplir();
  Cambiar(*t);
  {
    TTransaccion tr(kCn);
    t->Desar();
    tr.Rollback();
  }
  EXPECT_EQ(Reales(), kAntes);
  EXPECT_EQ(Escrituras(), 0);
  // The changed and the added line; the removed one has no row to carry a mark.
  EXPECT_EQ(Marcadas(*t), 2);
  {
    TTransaccion tr(kCn);  // left without a commit: an exception on the way out
    t->Desar();
  }
  EXPECT_EQ(Reales(), kAntes);
  EXPECT_EQ(Marcadas(*t), 2);
  {
    TTransaccion tr(kCn);
    t->Desar();
    tr.Commit();
  }
  EXPECT_EQ(Reales(), kDespues);
  // Three attempts but three writes: the counter is updated inside the same transaction, so a
  // rollback takes its increments back too.
  EXPECT_EQ(Escrituras(), 3);
}

TEST_F(Temporal, AFailedWriteBackRollsTheWholeScopeBack) {
  bd.Definir("ALTER TABLE TR_LINEAS ADD CONSTRAINT TR_LINEAS_CANTIDAD CHECK (RL_CANTIDAD < 100)");
  auto t = Lineas();
  t->Omplir();
  Cambiar(*t);
  bd.Ejecutar("UPDATE TM_TR_LINEAS SET RL_CANTIDAD = 500, TMP_MODIFICADO = 1 WHERE RL_ID = 1");
  TTransaccion tr(kCn);
  // Runs on the scope's own connection, so it belongs to the same transaction and must disappear
  // with the failed save.
  QSqlQuery(QSqlDatabase::database(kCn)).exec("UPDATE TR_ENTRADAS SET RE_UNIDADES = 99");  // the document's own write
  EXPECT_THROW(t->Desar(), EDatabaseError);
  EXPECT_THROW(tr.Commit(), EDatabaseError);  // the scope can only roll back
  EXPECT_EQ(Reales(), kAntes);
  EXPECT_EQ(bd.Valor("SELECT RE_UNIDADES FROM TR_ENTRADAS").toInt(), 10);
  EXPECT_EQ(Marcadas(*t), 3);
}

TEST_F(Temporal, TwoCopiesOfOneSessionAreFilledSavedAndClearedApart) {
  auto lineas = Lineas();
  // Joins the session of the first copy; from here on only the table names tell the two copies
  // apart.
  auto entradas = TTemporal::CreateAmbSessio(lineas->Sessio(), modulo.get());
  entradas->Taula = "TR_ENTRADAS";
  entradas->TaulaTemporal = "TM_TR_ENTRADAS";
  entradas->CampClau = "RE_ID";
  entradas->CampFiltre = "RE_DOC_ID";
  entradas->ValorFiltre = 5;
  lineas->Omplir();
  entradas->Omplir();
  EXPECT_EQ(entradas->Sessio(), lineas->Sessio());
  bd.Ejecutar("UPDATE TM_TR_ENTRADAS SET RE_UNIDADES = 12, TMP_MODIFICADO = 1");
  entradas->Desar();
  EXPECT_EQ(bd.Valor("SELECT RE_UNIDADES FROM TR_ENTRADAS WHERE RE_ID = 11").toInt(), 12);
  // Saving the entries must not write back the lines of the same session.
  EXPECT_EQ(Reales(), kAntes);
  entradas->Buidar();
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TM_TR_ENTRADAS").toInt(), 0);
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TM_TR_LINEAS WHERE TMP_SESION = ?", {lineas->Sessio()}).toInt(), 3);
}

TEST_F(Temporal, ARowAnotherWorkstationAddedAfterTheFillSurvivesTheSave) {
  {
    // The clone acts as a second workstation. It lives in an inner block because Qt requires every
    // handle to a connection to be gone before removeDatabase is called.
    QSqlDatabase otra = QSqlDatabase::cloneDatabase(kCn, "Otra");
    ASSERT_TRUE(otra.open());
    TdmTMP moduloOtra(nullptr, "Otra");
    auto a = Lineas();
    auto b = Lineas(&moduloOtra);
    EXPECT_NE(a->Sessio(), b->Sessio());
    a->Omplir();
    b->Omplir();
    bd.Ejecutar("INSERT INTO TM_TR_LINEAS VALUES (GEN_ID(TM_TR_LINEAS_GEN, 1) * 100 + 1, ?, 1, 7, 5, 'Siete', 7, NULL)",
                {b->Sessio()});
    b->Desar();
    // A removes line 1 from its copy; it never held line 7.
    bd.Ejecutar("DELETE FROM TM_TR_LINEAS WHERE RL_ID = 1 AND TMP_SESION = ?", {a->Sessio()});
    a->Desar();
    EXPECT_EQ(bd.Valor("SELECT LIST(RL_ID, ',') FROM (SELECT RL_ID FROM TR_LINEAS WHERE RL_DOC_ID = 5 ORDER BY RL_ID)")
                  .toString(), "2,3,7");
    otra.close();
  }
  QSqlDatabase::removeDatabase("Otra");
}

TEST_F(Temporal, RowsOfSessionsWhoseConnectionIsGoneAreRemovedAndSuchACopyIsNeverSaved) {
  {
    QSqlDatabase otra = QSqlDatabase::cloneDatabase(kCn, "Otra");
    ASSERT_TRUE(otra.open());
    TdmTMP moduloOtra(nullptr, "Otra");
    auto b = Lineas(&moduloOtra);
    b->Omplir();
    // A row placed by hand in another scratch table under the same session, to show that the
    // clearing is not limited to the table b uses.
    bd.Ejecutar("INSERT INTO TM_TR_ENTRADAS VALUES (1, ?, 0, 11, 5, 10)", {b->Sessio()});
    // A table name cannot be a bound parameter, so it is put into the text, while the session is
    // bound.
    auto Filas = [&](const char* tabla, qint64 sesion) {
      return bd.Valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TMP_SESION = ?").arg(tabla), {sesion}).toInt();
    };
    otra.close();  // the workstation went away without clearing its copies

    // At start every TM_ table is cleared of its rows and the session is forgotten.
    { TdmTMP alArrancar(nullptr); }
    EXPECT_EQ(Filas("TM_TR_LINEAS", b->Sessio()), 0);
    EXPECT_EQ(Filas("TM_TR_ENTRADAS", b->Sessio()), 0);
    EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TM_TMP_SESIONES WHERE TSE_ID = ?", {b->Sessio()}).toInt(), 0);

    // The connection comes back: the emptied copy is refused, the document's rows stay.
    ASSERT_TRUE(otra.open());
    EXPECT_THROW(b->Desar(), EDatabaseError);
    EXPECT_EQ(Reales(), kAntes);
    // A fill takes the session up again, on the new connection.
    b->Omplir();
    EXPECT_EQ(Filas("TM_TR_LINEAS", b->Sessio()), 3);
    // A fresh copy without changes saves without error and leaves the real lines as they were.
    EXPECT_NO_THROW(b->Desar());
    EXPECT_EQ(Reales(), kAntes);

    // Another copy lost with its connection goes at the next fill of any workstation; a live
    // copy of the same table stays.
    auto c = Lineas(&moduloOtra);
    c->Omplir();
    otra.close();
    // Reopening gives a new connection, so the session c had registered on the old one is no
    // longer alive even though the name is the same.
    ASSERT_TRUE(otra.open());
    b->Omplir();  // b lives on; c was left behind
    auto viva = Lineas();
    viva->Omplir();
    // The abandoned copy is gone while the two live ones keep their three lines each, so clearing
    // goes by session and not by table.
    EXPECT_EQ(Filas("TM_TR_LINEAS", c->Sessio()), 0);
    EXPECT_EQ(Filas("TM_TR_LINEAS", b->Sessio()), 3);
    EXPECT_EQ(Filas("TM_TR_LINEAS", viva->Sessio()), 3);
    otra.close();
  }
  QSqlDatabase::removeDatabase("Otra");
}

// Table and column names become part of the SQL text, so both filling and saving have to reject
// anything beyond a plain name.
TEST_F(Temporal, NamesThatAreNotPlainIdentifiersAreRefused) {
  auto t = Lineas();
  t->Taula = "TR_LINEAS WHERE 1=1; --";
  EXPECT_THROW(t->Omplir(), EDatabaseError);
  // Made valid again so that the filter column is the sole bad name in the next check.
  t->Taula = "TR_LINEAS";
  t->CampFiltre = "RL_DOC_ID OR 1=1";
  EXPECT_THROW(t->Desar(), EDatabaseError);
  EXPECT_EQ(Reales(), kAntes);
}

}  // namespace
