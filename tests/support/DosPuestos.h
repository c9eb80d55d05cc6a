#pragma once
// Two workstations writing the same rows at once, each on its own connection, in the orders
// their transactions can meet. The helpers assert what the set-up needs (a transaction that
// begins, a commit that goes through); call them inside ASSERT_NO_FATAL_FAILURE.
//
//   TFusionesDosPuestos r;
//   ASSERT_NO_FATAL_FAILURE(FusionarEnDosPuestos(db, "CLI_Fusionar", {x, y}, {y, x}, TOrdenDosPuestos::EsperaAlPrimero, &r));
//   EXPECT_TRUE(r.primera) << r.errorPrimera.toStdString();
#include <QSqlDatabase>
#include <QString>
#include <QList>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "frame/data/Conexion.h"

class TBaseDatosPrueba;

// How the second workstation's write meets the first one's (which writes, then commits).
enum class TOrdenDosPuestos {
  EsperaAlPrimero,         // the first has written and not committed when the second writes
  EmpiezaAntesDelPrimero,  // the second's transaction began before the first committed
  DespuesDelPrimero,       // the second begins after the first committed
};

// The second workstation of a merge: a clone of `conexionOrigen` on its own thread; it begins
// its transaction when told, runs `EXECUTE PROCEDURE procedimiento(origen, destino)` when told
// and commits if that went through, else rolls back.
class TOtroPuestoFusion {
 public:
  TOtroPuestoFusion(const QString& conexionOrigen, const QString& procedimiento, qint64 origen, qint64 destino);
  ~TOtroPuestoFusion() { Terminar(); }
  TOtroPuestoFusion(const TOtroPuestoFusion&) = delete;
  TOtroPuestoFusion& operator=(const TOtroPuestoFusion&) = delete;

  // Its transaction begins now (returns once it has).
  void Empezar();
  // It merges now (it may wait there on the first's locks).
  void Fusionar();
  // Begins and merges if not yet done, and waits until it has committed or rolled back.
  void Terminar();

  bool Hecha() const { return hecha_; }
  // The server's text followed by the driver's.
  QString Error() const { return errorServidor_ + errorDriver_; }
  // The server's text alone.
  QString ErrorServidor() const { return errorServidor_; }

 private:
  std::promise<void> empezar_, empezado_, fusionar_;
  bool empezadoYa_ = false, lanzado_ = false, hecha_ = false;
  QString errorServidor_, errorDriver_;
  std::thread hilo_;
};

struct TFusionDosPuestos {
  qint64 origen = 0, destino = 0;
};

struct TFusionesDosPuestos {
  bool primera = false;
  QString errorPrimera;  // the server's text
  bool segunda = false;
  QString errorSegunda;          // the server's text followed by the driver's
  QString errorServidorSegunda;  // the server's text alone
};

// What the second merge must come to: done, refused because the first holds the rows, or refused
// because the first's merge left nothing to merge.
enum class TSegundaFusion { Hecha, Ocupada, Invalida };
// Checks the second merge's outcome and the message it gave.
void ComprobarSegundaFusion(const TFusionesDosPuestos& r, TSegundaFusion esperada);

// The first workstation merges `a` on `db` in a transaction of its own, committed when the
// merge went through (rolled back otherwise), while a second one merges `b` on a clone of
// `db`, the two meeting in `orden`. Returns once both have ended.
void FusionarEnDosPuestos(QSqlDatabase db, const QString& procedimiento, TFusionDosPuestos a, TFusionDosPuestos b,
                          TOrdenDosPuestos orden, TFusionesDosPuestos* resultado);

// Rows a merge procedure hides (`oculto` = 1) and a table the test made whose rows name them in
// `columna`, each child's key being its row's key times ten plus one or two.
struct TEntidadFusion {
  const char* tabla;
  const char* oculto;
  const char* procedimiento;
  const char* hijos;
  const char* columna;
};
struct TCasoFusion {
  const char* nombre;
  qint64 origenA, destinoA, origenB, destinoB;
  TOrdenDosPuestos orden;
  TSegundaFusion segunda;
};
// For each case, from the rows `ids` all shown and every child on its own row: the two merges
// of `e` on `bd`'s connection, the first done, the second as the case says, then as many of
// `ids` hidden as merges went through and no child left on a hidden row.
void ProbarFusionesEnDosPuestos(const TBaseDatosPrueba& bd, const TEntidadFusion& e, const std::vector<TCasoFusion>& casos,
                                const QList<qint64>& ids);

// A save on the named connection: the server's text on failure, else empty.
using TGuardadoPuesto = std::function<QString(const QString& conexion)>;

// The first workstation saves on connection `a` in a transaction and commits; the second saves
// on `b`, the two meeting in `orden`. When the second must wait on the first's locks it saves
// on a connection of its own thread, opened with `puesto` and committed when its save went
// through (`b` is then not used). Otherwise the second's transaction on `b` is left open (the
// caller rolls it back). Returns the second's error text, empty when its save was taken.
void GuardarEnDosPuestos(const QString& a, const QString& b, const TParametrosConexion& puesto, TOrdenDosPuestos orden,
                         const TGuardadoPuesto& guardarA, const TGuardadoPuesto& guardarB, QString* errorB);

// Two workstations each saving the whole of one pending amount, in each order the two saves can
// meet: the second is always refused, with `rechazo` in its text when it began after the first
// committed and with the server's update conflict (or deadlock) while the two overlap, and the
// pending reads "0.00" after. Before each order `vaciar` (empty when it went through) brings the
// pending back to `inicial`.
struct TDosPagosDosPuestos {
  QString a, b;                // the two workstations' connections
  TParametrosConexion puesto;  // what the second opens a connection of its own thread with
  TGuardadoPuesto primero, segundo;
  std::function<QString()> vaciar;
  std::function<QString()> pendiente;
  QString inicial;
  QString rechazo;
};
void ComprobarDosPagosEnDosPuestos(const TDosPagosDosPuestos& p);
