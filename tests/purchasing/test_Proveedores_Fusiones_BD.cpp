// Two workstations merging suppliers (and brands) at the same time, as a table of pairs and
// interleavings over two connections: whatever the order, no row is left on a hidden supplier or
// brand, a row is hidden only by a merge that committed (so never both of a crossed pair), and
// the later merge fails whole with a message instead of a raw lock error.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <future>
#include <thread>

#include "tests/support/BaseDatosPrueba.h"

namespace {

struct Entidad {
  const char* tabla;
  const char* oculto;
  const char* procedimiento;
  const char* hijos;  // a table made here whose rows name the supplier or brand
  const char* columna;
};
const Entidad kProveedores{"PR_PROVEEDORES", "PRV_OCULTO", "PRV_Fusionar", "TS_HIJOS_PRV", "HIJ_PRV_ID"};
const Entidad kMarcas{"PR_MARCAS", "MAR_OCULTO", "MAR_Fusionar", "TS_HIJOS_MAR", "HIJ_MAR_ID"};

// How the second workstation's merge meets the first one's.
enum class TOrden {
  EsperaAlPrimero,    // the first has merged and not committed when the second merges
  LeyoAntesDelPrimero,  // the second's transaction began before the first committed
  DespuesDelPrimero,  // the second begins after the first committed
};

enum class TEsperado { Hecha, Ocupada, Invalida };

constexpr qint64 X = 900001, Y = 900002, Z = 900003;

// The second workstation: its own connection on its own thread, begins when told, merges when
// told, commits if the merge went through.
class TOtroPuesto {
 public:
  TOtroPuesto(const QString& conexionOrigen, const QString& procedimiento, qint64 origen, qint64 destino) {
    hilo_ = std::thread([=, this] {
      const QString nombre = QStringLiteral("otro_puesto");
      {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(conexionOrigen, nombre);
        bool ok = db.open();
        empezar_.get_future().wait();
        ok = ok && db.transaction();
        empezado_.set_value();
        fusionar_.get_future().wait();
        if (ok) {
          QSqlQuery q(db);
          ok = q.prepare(QStringLiteral("EXECUTE PROCEDURE %1(?, ?)").arg(procedimiento));
          q.addBindValue(origen);
          q.addBindValue(destino);
          ok = ok && q.exec();
          if (!ok) error_ = q.lastError().databaseText() + q.lastError().driverText();
          q.finish();
          ok = ok ? db.commit() : (db.rollback(), false);
        } else {
          error_ = db.lastError().text();
        }
        hecha_ = ok;
        db.close();
      }
      QSqlDatabase::removeDatabase(nombre);
    });
  }
  ~TOtroPuesto() {
    Empezar();
    Fusionar();
    if (hilo_.joinable()) hilo_.join();
  }
  // Its transaction begins now.
  void Empezar() {
    if (empezado_ya_) return;
    empezado_ya_ = true;
    empezar_.set_value();
    empezado_.get_future().wait();
  }
  void Fusionar() {
    if (!lanzado_) fusionar_.set_value();
    lanzado_ = true;
  }
  void Terminar() {
    Empezar();
    Fusionar();
    if (hilo_.joinable()) hilo_.join();
  }
  bool Hecha() const { return hecha_; }
  QString Error() const { return error_; }

 private:
  std::promise<void> empezar_, empezado_, fusionar_;
  bool empezado_ya_ = false, lanzado_ = false;
  bool hecha_ = false;
  QString error_;
  std::thread hilo_;
};

class FusionesProveedores : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    bd.Definir("CREATE TABLE TS_HIJOS_PRV (ID BIGINT NOT NULL PRIMARY KEY, HIJ_PRV_ID BIGINT, "
               "CONSTRAINT FK_HIJ_PRV FOREIGN KEY (HIJ_PRV_ID) REFERENCES PR_PROVEEDORES (ID))");
    bd.Definir("CREATE TABLE TS_HIJOS_MAR (ID BIGINT NOT NULL PRIMARY KEY, HIJ_MAR_ID BIGINT, "
               "CONSTRAINT FK_HIJ_MAR FOREIGN KEY (HIJ_MAR_ID) REFERENCES PR_MARCAS (ID))");
    for (qint64 id : {X, Y, Z}) {
      bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) VALUES (?, 0, ?, ?)",
                  {id, QStringLiteral("P%1").arg(id), QStringLiteral("P%1").arg(id)});
      bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (?, ?, 1, ?)",
                  {id, X, QStringLiteral("M%1").arg(id)});
      for (int n = 1; n <= 2; ++n) {
        bd.Ejecutar("INSERT INTO TS_HIJOS_PRV VALUES (?, ?)", {id * 10 + n, id});
        bd.Ejecutar("INSERT INTO TS_HIJOS_MAR VALUES (?, ?)", {id * 10 + n, id});
      }
    }
  }

  bool Fusionar(QSqlDatabase db, const Entidad& e, qint64 origen, qint64 destino, QString* error) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("EXECUTE PROCEDURE %1(?, ?)").arg(e.procedimiento));
    q.addBindValue(origen);
    q.addBindValue(destino);
    const bool ok = q.exec();
    if (!ok) *error = q.lastError().databaseText();
    return ok;
  }
  int Ocultos(const Entidad& e) {
    return bd.Valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID IN (%2, %3, %4) AND %5 = 1")
                        .arg(e.tabla).arg(X).arg(Y).arg(Z).arg(e.oculto))
        .toInt();
  }
  int HijosDeOcultos(const Entidad& e) {
    return bd.Valor(QStringLiteral("SELECT COUNT(*) FROM %1 H JOIN %2 P ON P.ID = H.%3 WHERE P.%4 = 1")
                        .arg(e.hijos, e.tabla, e.columna, e.oculto))
        .toInt();
  }

  TBaseDatosPrueba bd;
};

struct Caso {
  const char* nombre;
  qint64 origenA, destinoA, origenB, destinoB;
  TOrden orden;
  TEsperado segunda;
};

const Caso kCasos[] = {
    {"X->Y and Y->X, the second waits", X, Y, Y, X, TOrden::EsperaAlPrimero, TEsperado::Ocupada},
    {"X->Y and Y->X, the second read first", X, Y, Y, X, TOrden::LeyoAntesDelPrimero, TEsperado::Ocupada},
    {"X->Y and Y->X, one after the other", X, Y, Y, X, TOrden::DespuesDelPrimero, TEsperado::Invalida},
    {"X->Y and Y->Z, the second waits", X, Y, Y, Z, TOrden::EsperaAlPrimero, TEsperado::Ocupada},
    {"X->Y and Y->Z, one after the other", X, Y, Y, Z, TOrden::DespuesDelPrimero, TEsperado::Hecha},
    {"X->Y and X->Z, the second read first", X, Y, X, Z, TOrden::LeyoAntesDelPrimero, TEsperado::Ocupada},
};

TEST_F(FusionesProveedores, NoInterleavingOfTwoMergesLeavesRowsOnAHiddenOneOrHidesBoth) {
  for (const Entidad* e : {&kProveedores, &kMarcas}) {
    for (const Caso& c : kCasos) {
      SCOPED_TRACE(std::string(e->tabla) + ": " + c.nombre);
      bd.Ejecutar(QStringLiteral("UPDATE %1 SET %2 = 0 WHERE ID IN (%3, %4, %5)").arg(e->tabla, e->oculto).arg(X).arg(Y).arg(Z));
      bd.Ejecutar(QStringLiteral("UPDATE %1 SET %2 = ID / 10").arg(e->hijos, e->columna));

      QSqlDatabase db = bd.Conexion();
      QString errorA;
      bool hechaA = false;
      {
        TOtroPuesto otro(bd.NombreConexion(), e->procedimiento, c.origenB, c.destinoB);
        if (c.orden == TOrden::LeyoAntesDelPrimero) otro.Empezar();
        ASSERT_TRUE(db.transaction());
        hechaA = Fusionar(db, *e, c.origenA, c.destinoA, &errorA);
        if (c.orden == TOrden::EsperaAlPrimero) {
          otro.Empezar();
          otro.Fusionar();
          std::this_thread::sleep_for(std::chrono::milliseconds(300));  // it waits on the first's lock
        }
        ASSERT_TRUE(hechaA ? db.commit() : db.rollback());
        if (c.orden == TOrden::DespuesDelPrimero) otro.Empezar();
        otro.Terminar();

        EXPECT_TRUE(hechaA) << errorA.toStdString();
        switch (c.segunda) {
          case TEsperado::Hecha:
            EXPECT_TRUE(otro.Hecha()) << otro.Error().toStdString();
            break;
          case TEsperado::Ocupada:
            EXPECT_FALSE(otro.Hecha());
            EXPECT_TRUE(otro.Error().contains("Otro puesto")) << otro.Error().toStdString();
            break;
          case TEsperado::Invalida:
            EXPECT_FALSE(otro.Hecha());
            EXPECT_TRUE(otro.Error().contains("No se pueden fusionar")) << otro.Error().toStdString();
            break;
        }
        EXPECT_EQ(Ocultos(*e), int(hechaA) + int(otro.Hecha()));
      }
      EXPECT_EQ(HijosDeOcultos(*e), 0);
    }
  }
}

}  // namespace
