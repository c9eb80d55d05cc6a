// Working copies of a document of 5,000 rows: the fill against the raw insert-select of the
// same rows, and the save of every row changed against the raw updates of those rows in one
// transaction. Prints the ratios.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"
#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "frame/data/Temporal.h"

namespace {
constexpr int kFilas = 5000;
constexpr int kVueltas = 10;

// Runs one statement and prints it with its error if it fails. The schema loop stops the program
// on false.
bool Ejecutar(QSqlDatabase db, const QString& sql) {
  QSqlQuery q(db);
  if (q.exec(sql)) return true;
  std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) { std::fprintf(stderr, "%s\n", qPrintable(error)); return 1; }
  QSqlDatabase db = sesion.Data().Cn();
  const QString cn = db.connectionName();
  // The two TM_ tables have the columns of BT_LINEAS behind three of their own: key, session and
  // changed mark. The raw insert-select relies on that order, since it names no target columns.
  const char* esquema[] = {
      "CREATE TABLE BT_LINEAS (BL_ID BIGINT NOT NULL PRIMARY KEY, BL_DOC_ID BIGINT NOT NULL, BL_TEXTO VARCHAR(40), "
      "BL_CANTIDAD INTEGER, BL_PRECIO NUMERIC(15,2))",
      "CREATE INDEX BT_LINEAS_DOC ON BT_LINEAS (BL_DOC_ID)",
      "CREATE TABLE TM_BT_LINEAS (TMP_ID BIGINT NOT NULL PRIMARY KEY, TMP_SESION BIGINT NOT NULL, TMP_MODIFICADO SMALLINT, "
      "BL_ID BIGINT, BL_DOC_ID BIGINT, BL_TEXTO VARCHAR(40), BL_CANTIDAD INTEGER, BL_PRECIO NUMERIC(15,2))",
      "CREATE INDEX TM_BT_LINEAS_SESION ON TM_BT_LINEAS (TMP_SESION)",
      "CREATE TABLE TM_BT_CRUDA (TMP_ID BIGINT NOT NULL PRIMARY KEY, TMP_SESION BIGINT NOT NULL, TMP_MODIFICADO SMALLINT, "
      "BL_ID BIGINT, BL_DOC_ID BIGINT, BL_TEXTO VARCHAR(40), BL_CANTIDAD INTEGER, BL_PRECIO NUMERIC(15,2))",
      "CREATE GENERATOR TM_BT_LINEAS_GEN",
      "CREATE GENERATOR TM_BT_CRUDA_GEN",
  };
  for (const char* s : esquema)
    if (!Ejecutar(db, QString::fromLatin1(s))) return 1;
  {
    TTransaccion t(cn);
    QSqlQuery q(db);
    // Each row gets document 1 and price 10.5, so the filter on BL_DOC_ID = 1 further down takes
    // all 5,000.
    q.prepare("INSERT INTO BT_LINEAS VALUES (?, 1, ?, ?, 10.5)");
    for (int i = 1; i <= kFilas; ++i) {
      q.bindValue(0, i);
      q.bindValue(1, QStringLiteral("Línea %1").arg(i));
      q.bindValue(2, i % 7);
      if (!q.exec()) { std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text())); return 1; }
    }
    q.finish();
    t.Commit();
  }

  TdmTMP modulo(nullptr);
  auto copia = TTemporal::Create(&modulo);
  copia->Taula = "BT_LINEAS";
  copia->TaulaTemporal = "TM_BT_LINEAS";
  copia->CampClau = "BL_ID";
  copia->CampFiltre = "BL_DOC_ID";
  copia->ValorFiltre = 1;
  TMedidas m;
  // The order within a round matters: Desar saves the rows that Omplir brought in, and the raw
  // updates read the rows that the raw insert-select left in TM_BT_CRUDA.
  for (int v = 0; v < kVueltas; ++v) {
    m.Tiempo("Omplir", [&] { copia->Omplir(); });
    // The same clear and insert-select, scratch key formula included, in one transaction.
    m.Tiempo("InsertSelectCrudo", [&] {
      db.transaction();
      Ejecutar(db, "DELETE FROM TM_BT_CRUDA");
      // The key is the generator's number times one setting plus another: with 7, 100 and 3 it
      // would be 703. The 1 and 0 after it fill TMP_SESION and TMP_MODIFICADO.
      Ejecutar(db, "INSERT INTO TM_BT_CRUDA SELECT GEN_ID(TM_BT_CRUDA_GEN, 1) * (SELECT FIRST 1 CFG_MAX_UBICACIONS FROM "
                   "AX_CONFIG) + (SELECT FIRST 1 CFG_RUB_ID FROM AX_CONFIG), 1, 0, BL_ID, BL_DOC_ID, BL_TEXTO, "
                   "BL_CANTIDAD, BL_PRECIO FROM BT_LINEAS WHERE BL_DOC_ID = 1");
      db.commit();
    });
    // Changes and marks each row of this copy's session, outside the clock, so the save has all
    // 5,000 to write.
    Ejecutar(db, QStringLiteral("UPDATE TM_BT_LINEAS SET BL_CANTIDAD = BL_CANTIDAD + 1, TMP_MODIFICADO = 1 WHERE TMP_SESION = %1")
                     .arg(copia->Sessio()));
    m.Tiempo("Desar", [&] {
      // The transaction and its commit are inside the clock, as in the raw updates, so both sides
      // pay for one commit.
      TTransaccion t(cn);
      copia->Desar();
      t.Commit();
    });
    // TM_BT_CRUDA still has the quantities from before the change, so this also undoes the save:
    // row 3 starts at 3, is saved as 4 and goes back to 3. The next round starts from the same
    // data.
    m.Tiempo("UpdatesCrudos", [&] {
      TTransaccion t(cn);
      QSqlQuery q(db);
      q.prepare("UPDATE BT_LINEAS SET BL_TEXTO = ?, BL_CANTIDAD = ?, BL_PRECIO = ? WHERE BL_ID = ?");
      QSqlQuery s(db);
      s.setForwardOnly(true);
      s.exec("SELECT BL_ID, BL_TEXTO, BL_CANTIDAD, BL_PRECIO FROM TM_BT_CRUDA");
      while (s.next()) {
        // The key is column 0 of the read but the last placeholder of the update, hence the
        // shifted numbers.
        q.bindValue(0, s.value(1));
        q.bindValue(1, s.value(2));
        q.bindValue(2, s.value(3));
        q.bindValue(3, s.value(0));
        q.exec();
      }
      // Both statements are closed before the commit, so no cursor is open when the transaction
      // ends.
      s.finish();
      q.finish();
      t.Commit();
    });
  }
  copia->Buidar();
  std::printf("rows: %d\n", kFilas);
  ImprimirRatio("working copy fill / raw insert-select", m.Ratio("Omplir", "InsertSelectCrudo"), 1.5);
  ImprimirRatio("working copy save of every row / raw updates in one transaction", m.Ratio("Desar", "UpdatesCrudos"), 1.5);
  return 0;
}
