// The steps of invoicing a sale, each sale in a transaction of its own as the cards and the
// batch invoicing run them: adding a sale to an invoice (its lines to invoice), invoicing it
// whole ("VTA_Facturar": invoice, lines, number, the sale's texts), numbering an invoice that
// holds a sale's lines (FAC_AsignarNumero) and writing a sale's invoice texts
// (VTA_TextosFactura). Measured on a new database and on one with a history of 200,000
// invoiced sales in the same series (LENTORA_BENCH_FACTURAS), first as a shop's database that
// grew (the index statistics of the new file), then with its statistics recounted as after a
// restore; the rounds on the two databases alternate, so that both meet the same load of the
// machine. Times are the CPU time of the thread the embedded engine runs in: the wait for the
// disk at each commit, the same whatever the history, makes wall-clock rounds on a shared
// machine vary by several times (they are printed too). Prints, per step, the ratio of the
// cost at full history to the cost on the new database, and the numbering against inserting
// the same invoices already numbered.
#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <cstdio>
#include <tuple>

#include "frame/data/Conexion.h"
#include "frame/data/Data.h"
#include "frame/data/IniFile.h"

namespace {
constexpr int kVentas = 200;  // sales per round and step
constexpr int kRondas = 3;
// Keys the generators never reach: the history's and the measured rows'.
constexpr qint64 kVentaHistoria = 1000000000;
constexpr qint64 kFacturaHistoria = 3000000000;
constexpr qint64 kLineaFacturaHistoria = 5000000000;
qint64 siguienteVenta = 2000000000;
qint64 siguienteFactura = 4000000000;
qint64 siguienteLineaFactura = 6000000000;
const QDate kFechaNueva(2025, 5, 4);  // the new database invoices the year before the history's
const QDate kFecha(2026, 5, 4);

bool Fallo(const QSqlQuery& q) {
  std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
  return false;
}

int FacturasHistoria() {
  const int n = qEnvironmentVariableIntValue("LENTORA_BENCH_FACTURAS");
  return n > 0 ? n : 200000;
}

QString Fecha(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// One statement in a transaction of its own, committed.
bool Ejecutar(QSqlDatabase db, const QString& sql) {
  db.transaction();
  QSqlQuery q(db);
  if (!q.exec(sql)) {
    Fallo(q);
    q.finish();
    db.rollback();
    return false;
  }
  q.finish();
  if (db.commit()) return true;
  std::fprintf(stderr, "commit: %s\n", qPrintable(db.lastError().text()));
  return false;
}

// n sales of two lines each (a frame and two lenses, 21 % VAT), keys from `primera`, dated
// `fecha`. The block is built as text: the driver would take its ":" variables for named
// values.
bool Ventas(QSqlDatabase db, qint64 primera, qint64 n, const QDate& fecha) {
  return Ejecutar(db, QStringLiteral(
                          "execute block as declare I BIGINT = %1; begin "
                          "  while (I < %1 + %2) do begin "
                          "    insert into VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL) "
                          "    values (:I, 1, 1, 1, '%3', 150); "
                          "    insert into VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, "
                          "      VPR_IVA, VPR_DTO, VPR_VENTA, VPR_IMPORTE_TOTAL) values (:I * 2, 1, :I, 'Montura', 1, 100, 21, 0, 1, 100); "
                          "    insert into VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, "
                          "      VPR_IVA, VPR_DTO, VPR_VENTA, VPR_IMPORTE_TOTAL) values (:I * 2 + 1, 1, :I, 'Lente', 2, 25, 21, 0, 1, 50); "
                          "    I = I + 1; "
                          "  end "
                          "end")
                          .arg(primera)
                          .arg(n)
                          .arg(Fecha(fecha)));
}

// The history: invoices 1..n of series A this year, numbered, each holding the two lines of a
// sale that shows its number and date; the series' counter at n. In blocks of 20,000 sales,
// each committed.
bool Historia(QSqlDatabase db, qint64 n) {
  constexpr qint64 kBloque = 20000;
  for (qint64 desde = 1; desde <= n; desde += kBloque) {
    const qint64 hasta = std::min(n, desde + kBloque - 1);
    const bool ok = Ejecutar(
        db, QStringLiteral(
                "execute block as declare I BIGINT = %1; declare V BIGINT; declare F BIGINT; declare NUM VARCHAR(20); begin "
                "  while (I <= %2) do begin "
                "    V = %3 + I; F = %4 + I; NUM = 'A-2026/' || LPAD(I, 6, '0'); "
                "    insert into VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL, VTA_FAC_NUMERO, "
                "      VTA_FAC_FECHA) values (:V, 1, 1, 1, '%5', 150, :NUM, '%6'); "
                "    insert into VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, "
                "      VPR_DTO, VPR_VENTA, VPR_IMPORTE_TOTAL) values (:V * 2, 1, :V, 'Montura', 1, 100, 21, 0, 1, 100); "
                "    insert into VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, "
                "      VPR_DTO, VPR_VENTA, VPR_IMPORTE_TOTAL) values (:V * 2 + 1, 1, :V, 'Lente', 2, 25, 21, 0, 1, 50); "
                "    insert into VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO_FSE_ID, FAC_NUMERO_CONTADOR, FAC_NUMERO, "
                "      FAC_IMPORTE_TOTAL, FAC_IMPORTE_BASE) values (:F, 1, '%5', 1, :I, :NUM, 150, 123.97); "
                "    insert into VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_CONCEPTO, FLI_UNIDADES, FLI_IMPORTE_TOTAL) "
                "      values (%7 + :I * 2, :F, :V * 2, 'Montura', 1, 100); "
                "    insert into VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_CONCEPTO, FLI_UNIDADES, FLI_IMPORTE_TOTAL) "
                "      values (%7 + :I * 2 + 1, :F, :V * 2 + 1, 'Lente', 2, 50); "
                "    I = I + 1; "
                "  end "
                "end")
                .arg(desde)
                .arg(hasta)
                .arg(kVentaHistoria)
                .arg(kFacturaHistoria)
                .arg(Fecha(kFecha))
                .arg(kFecha.toString(QStringLiteral("dd/MM/yyyy")))
                .arg(kLineaFacturaHistoria));
    if (!ok) return false;
  }
  return Ejecutar(db, QStringLiteral("update or insert into VT_FAC_CONTADORES (FCO_FSE_ID, FCO_PERIODO, FCO_CONTADOR, FCO_FECHA) "
                                     "values (1, 2026, %1, '%2') matching (FCO_FSE_ID, FCO_PERIODO)")
                          .arg(n)
                          .arg(Fecha(kFecha)));
}

// Index statistics recomputed as after a restore, so that plans see the history (only the
// owner may; the program's connection keeps its own attachment).
bool Estadisticas(TSesionBench& sesion) {
  QSqlDatabase adm = sesion.Administrador();
  if (!adm.isOpen()) {
    std::fprintf(stderr, "no SYSDBA connection: %s\n", qPrintable(adm.lastError().text()));
    return false;
  }
  QStringList indices;
  {
    QSqlQuery q(adm);
    if (!q.exec(QStringLiteral("select trim(RDB$INDEX_NAME) from RDB$INDICES where RDB$RELATION_NAME in "
                               "('VT_VENTAS', 'VT_PRODUCTOS', 'VT_FACTURA', 'VT_FAC_LINEA', 'VT_FAC_CONTADORES')")))
      return Fallo(q);
    while (q.next()) indices << q.value(0).toString();
  }
  for (const QString& i : indices)
    if (!Ejecutar(adm, QStringLiteral("SET STATISTICS INDEX \"%1\"").arg(i))) return false;
  return true;
}

// Each step on kVentas new sales, one transaction per sale, kRondas rounds; the best round of
// each under `fase` + the step's name.
struct TFase {
  QSqlDatabase db;
  QDate fecha;
  TMedidas& m;
  std::string fase;

  // Runs `paso` for each key in [primera, primera + kVentas), a transaction each.
  template <class F>
  bool Medir(const std::string& nombre, qint64 primera, F&& paso) {
    bool ok = true;
    const auto t0 = std::chrono::steady_clock::now();
    m.TiempoCpu(fase + nombre, [&] {
      for (qint64 k = primera; k < primera + kVentas && ok; ++k) {
        db.transaction();
        ok = paso(k);
        if (ok && !db.commit()) {
          std::fprintf(stderr, "commit: %s\n", qPrintable(db.lastError().text()));
          ok = false;
        }
        if (!ok) db.rollback();
      }
    });
    m.Registrar(fase + nombre + "_reloj", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    return ok;
  }

  // Each step's statement is prepared in the sale's transaction, as the invoicing service does:
  // a statement the driver kept would stay in the transaction it was first run in.
  QSqlQuery Preparar(const char* sql) const {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QString::fromLatin1(sql));
    return q;
  }

  bool Ronda() {
    const QDateTime dia(fecha, QTime(0, 0));

    // Adding a sale to an invoice reads its lines to invoice; then the sale is invoiced whole
    // and its texts written again.
    const qint64 ventas = siguienteVenta;
    siguienteVenta += kVentas;
    if (!Ventas(db, ventas, kVentas, fecha)) return false;
    const bool ok =
        Medir("anadir", ventas,
              [&](qint64 v) {
                QSqlQuery lineas = Preparar("select VPR_ID, CONCEPTO, UNIDADES, IMPORTE_TOTAL from VTA_LineasAFacturar(?)");
                lineas.bindValue(0, v);
                if (!lineas.exec()) return Fallo(lineas);
                int n = 0;
                while (lineas.next()) ++n;
                if (n == 2) return true;
                std::fprintf(stderr, "sale %lld: %d lines to invoice (expected 2)\n", static_cast<long long>(v), n);
                return false;
              }) &&
        Medir("facturar", ventas,
              [&](qint64 v) {
                QSqlQuery facturar = Preparar("select FAC_ID from \"VTA_Facturar\"(?, 1, ?)");
                facturar.bindValue(0, v);
                facturar.bindValue(1, dia);
                return (facturar.exec() && facturar.next()) || Fallo(facturar);
              }) &&
        Medir("textos", ventas, [&](qint64 v) {
          QSqlQuery textos = Preparar("execute procedure VTA_TextosFactura(?)");
          textos.bindValue(0, v);
          return textos.exec() || Fallo(textos);
        });
    if (!ok) return false;

    // Numbering: invoices not numbered yet, each holding the two lines of a sale.
    const qint64 otras = siguienteVenta;
    siguienteVenta += kVentas;
    const qint64 facturas = siguienteFactura;
    siguienteFactura += kVentas;
    const qint64 lineasFactura = siguienteLineaFactura;
    siguienteLineaFactura += 2 * kVentas;
    if (!Ventas(db, otras, kVentas, fecha) ||
        !Ejecutar(db, QStringLiteral("execute block as declare I BIGINT = 0; begin "
                                     "  while (I < %1) do begin "
                                     "    insert into VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO_FSE_ID, FAC_IMPORTE_TOTAL) "
                                     "    values (%2 + :I, 1, '%3', 1, 150); "
                                     "    insert into VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_CONCEPTO, FLI_UNIDADES, "
                                     "      FLI_IMPORTE_TOTAL) values (%4 + :I * 2, %2 + :I, (%5 + :I) * 2, 'Montura', 1, 100); "
                                     "    insert into VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_CONCEPTO, FLI_UNIDADES, "
                                     "      FLI_IMPORTE_TOTAL) values (%4 + :I * 2 + 1, %2 + :I, (%5 + :I) * 2 + 1, 'Lente', 2, 50); "
                                     "    I = I + 1; "
                                     "  end "
                                     "end")
                                  .arg(kVentas)
                                  .arg(facturas)
                                  .arg(Fecha(fecha))
                                  .arg(lineasFactura)
                                  .arg(otras)))
      return false;
    return Medir("numerar", facturas, [&](qint64 f) {
      QSqlQuery numerar = Preparar("select CONTADOR, NUMERO from FAC_AsignarNumero(?)");
      numerar.bindValue(0, f);
      return (numerar.exec() && numerar.next()) || Fallo(numerar);
    });
  }
};

// The same invoices inserted already numbered (series B), their two lines and the sale's
// texts written, a transaction per invoice: the raw writes numbering adds up to.
bool Crudo(QSqlDatabase db, TMedidas& m) {
  static int contador = 0;
  for (int r = 0; r < kRondas; ++r) {
    const qint64 ventas = siguienteVenta;
    siguienteVenta += kVentas;
    if (!Ventas(db, ventas, kVentas, kFecha)) return false;
    bool ok = true;
    m.TiempoCpu("crudo", [&] {
      for (qint64 v = ventas; v < ventas + kVentas && ok; ++v) {
        db.transaction();
        {
          QSqlQuery fac(db), lin(db), txt(db);
          fac.prepare("insert into VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO_FSE_ID, FAC_NUMERO_CONTADOR, "
                      "FAC_NUMERO, FAC_IMPORTE_TOTAL) values (?, 1, ?, 2, ?, ?, 150)");
          lin.prepare("insert into VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_CONCEPTO, FLI_UNIDADES, FLI_IMPORTE_TOTAL) "
                      "values (?, ?, ?, ?, ?, ?)");
          txt.prepare("update VT_VENTAS set VTA_FAC_NUMERO = ?, VTA_FAC_FECHA = ? where ID = ?");
          const qint64 f = siguienteFactura++;
          const QString numero = QStringLiteral("B-2026/%1").arg(++contador, 6, 10, QLatin1Char('0'));
          fac.bindValue(0, f);
          fac.bindValue(1, QDateTime(kFecha, QTime(0, 0)));
          fac.bindValue(2, contador);
          fac.bindValue(3, numero);
          ok = fac.exec() || Fallo(fac);
          for (int l = 0; l < 2 && ok; ++l) {
            lin.bindValue(0, siguienteLineaFactura++);
            lin.bindValue(1, f);
            lin.bindValue(2, v * 2 + l);
            lin.bindValue(3, l == 0 ? QStringLiteral("Montura") : QStringLiteral("Lente"));
            lin.bindValue(4, l + 1);
            lin.bindValue(5, l == 0 ? 100 : 50);
            ok = lin.exec() || Fallo(lin);
          }
          txt.bindValue(0, numero);
          txt.bindValue(1, kFecha.toString(QStringLiteral("dd/MM/yyyy")));
          txt.bindValue(2, v);
          ok = ok && (txt.exec() || Fallo(txt));
        }
        ok = ok && db.commit();
        if (!ok) db.rollback();
      }
    });
    if (!ok) return false;
  }
  return true;
}

// Series A of a year: invoices, the last number, and numbers in order without gaps.
bool Comprobar(QSqlDatabase db, int anio, qint64 esperadas) {
  QSqlQuery c(db);
  c.exec(QStringLiteral("select count(*), max(FAC_NUMERO_CONTADOR), count(distinct FAC_NUMERO), "
                        "sum(iif(FAC_NUMERO = 'A-%1/' || lpad(FAC_NUMERO_CONTADOR, 6, '0'), 1, 0)) "
                        "from VT_FACTURA where FAC_NUMERO_FSE_ID = 1 and FAC_FECHA >= '%1-01-01' and FAC_FECHA < '%2-01-01'")
             .arg(anio)
             .arg(anio + 1));
  c.next();
  std::printf("series A %d: %lld invoices, last number %lld, %lld distinct texts, %lld in the series' format "
              "(expected %lld of each)\n",
              anio, c.value(0).toLongLong(), c.value(1).toLongLong(), c.value(2).toLongLong(), c.value(3).toLongLong(),
              static_cast<long long>(esperadas));
  for (int i = 0; i < 4; ++i)
    if (c.value(i).toLongLong() != esperadas) return false;
  // Every invoiced sale shows its invoice's number.
  QSqlQuery t(db);
  t.exec(QStringLiteral("select count(*) from VT_VENTAS V join VT_PRODUCTOS P on P.VPR_VTA_ID = V.ID and P.ID_LINEA = V.ID * 2 "
                        "join VT_FAC_LINEA L on L.FLI_VPR_ID = P.ID_LINEA join VT_FACTURA F on F.FAC_ID = L.FLI_FAC_ID "
                        "where F.FAC_NUMERO_FSE_ID = 1 and F.FAC_FECHA >= '%1-01-01' and F.FAC_FECHA < '%2-01-01' "
                        "and V.VTA_FAC_NUMERO is distinct from F.FAC_NUMERO")
             .arg(anio)
             .arg(anio + 1));
  t.next();
  if (t.value(0).toLongLong() != 0) {
    std::printf("%lld sales of %d do not show their invoice's number\n", t.value(0).toLongLong(), anio);
    return false;
  }
  return true;
}

bool Series(QSqlDatabase db) {
  return Ejecutar(db, "insert into VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA, FST_ANUAL) values (1, 'yyyy/', 1)") &&
         Ejecutar(db, "insert into VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE_DIGITOS) "
                      "values (1, 1, 1, 'A-', 6)") &&
         Ejecutar(db, "insert into VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE_DIGITOS) "
                      "values (2, 1, 1, 'B-', 6)");
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TSesionBench sesion, vacia;
  QString error;
  if (!sesion.Iniciar(&error) || !vacia.CrearBase(&error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  // The new database through a connection of its own, as the program connects.
  const QString conexionNueva = QStringLiteral("bench_nueva");
  if (!AbrirConexion(conexionNueva, ParametrosPrograma(TIniFile(vacia.Carpeta() + QStringLiteral("Lentora.ini"))), &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  QSqlDatabase nuevaBd = QSqlDatabase::database(conexionNueva);
  QSqlDatabase db = sesion.Data().Cn();
  if (!Series(db) || !Series(nuevaBd)) {
    std::fprintf(stderr, "the series were not written\n");
    return 1;
  }
  const qint64 historia = FacturasHistoria();
  if (!Historia(db, historia)) {
    std::fprintf(stderr, "the history was not written\n");
    return 1;
  }
  // Both databases' procedures loaded again, as at the start of a day.
  for (QSqlDatabase* b : {&db, &nuevaBd}) {
    b->close();
    if (!b->open()) {
      std::fprintf(stderr, "%s\n", qPrintable(b->lastError().text()));
      return 1;
    }
  }

  TMedidas m;
  // The rounds on the two databases alternate; each phase at full history against the rounds
  // on the new database run beside it.
  auto rondas = [&](TFase& nueva, TFase& llena) {
    for (int r = 0; r < kRondas; ++r) {
      if (!nueva.Ronda()) {
        std::fprintf(stderr, "a round on the new database failed\n");
        return false;
      }
      if (!llena.Ronda()) {
        std::fprintf(stderr, "a round at full history failed\n");
        return false;
      }
    }
    return true;
  };
  // First as the shop's own database grew: its index statistics are still those of the new
  // file, which the server keeps until a restore or an explicit recount.
  TFase nueva1{nuevaBd, kFechaNueva, m, "nueva1_"}, crecida{db, kFecha, m, "crecida_"};
  if (!rondas(nueva1, crecida)) return 1;
  // Then as after a restore: statistics recounted and the procedures loaded again with them.
  if (!Estadisticas(sesion)) {
    std::fprintf(stderr, "the statistics were not recounted\n");
    return 1;
  }
  QSqlDatabase::database(QStringLiteral("bench_administrador")).close();
  db.close();
  if (!db.open()) {
    std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
    return 1;
  }
  TFase nueva2{nuevaBd, kFechaNueva, m, "nueva2_"}, restaurada{db, kFecha, m, "restaurada_"};
  if (!rondas(nueva2, restaurada)) return 1;
  if (!Crudo(db, m)) {
    std::fprintf(stderr, "the raw writes failed\n");
    return 1;
  }

  const qint64 medidas = 2LL * 2 * kRondas * kVentas;  // invoiced plus numbered, two phases, per database
  const bool bien = Comprobar(nuevaBd, kFechaNueva.year(), medidas) && Comprobar(db, kFecha.year(), historia + medidas);
  auto ms = [&](const std::string& n) { return m.Mejor(n) * 1e3; };
  for (const char* reloj : {"", "_reloj"}) {
    std::printf("%d sales, %s (ms), new database / after %lld invoices as grown, new database / as restored:\n",
                kVentas, *reloj ? "wall clock" : "CPU of the engine's thread", static_cast<long long>(historia));
    for (const auto& [paso, texto] : {std::pair{"anadir", "add a sale"}, std::pair{"facturar", "invoice a sale"},
                                      std::pair{"numerar", "number an invoice"}, std::pair{"textos", "a sale's texts"}})
      std::printf("  %-18s %8.1f / %8.1f, %8.1f / %8.1f\n", texto, ms(std::string("nueva1_") + paso + reloj),
                  ms(std::string("crecida_") + paso + reloj), ms(std::string("nueva2_") + paso + reloj),
                  ms(std::string("restaurada_") + paso + reloj));
  }
  std::printf("the same invoices inserted numbered with their lines and texts (CPU): %.1f ms\n", ms("crudo"));
  nuevaBd.close();
  if (!bien) {
    std::printf("The invoices did not arrive numbered in order: MISSED\n");
    return 2;
  }
  for (const auto& [fase, nueva, como] :
       {std::tuple{"crecida_", "nueva1_", "as grown"}, std::tuple{"restaurada_", "nueva2_", "as restored"}}) {
    const std::string f = fase, n = nueva;
    ImprimirRatio(std::string("Adding a sale to an invoice (its lines to invoice) at full history ") + como +
                      " / on a new database",
                  m.Ratio(f + "anadir", n + "anadir"), 1.5);
    ImprimirRatio(std::string("Invoicing a sale (VTA_Facturar) at full history ") + como + " / on a new database",
                  m.Ratio(f + "facturar", n + "facturar"), 1.5);
    ImprimirRatio(std::string("Numbering an invoice (FAC_AsignarNumero) at full history ") + como + " / on a new database",
                  m.Ratio(f + "numerar", n + "numerar"), 1.5);
    ImprimirRatio(std::string("A sale's invoice texts (VTA_TextosFactura) at full history ") + como + " / on a new database",
                  m.Ratio(f + "textos", n + "textos"), 1.5);
  }
  ImprimirRatio("Numbering an invoice at full history / the same invoice inserted numbered with its lines and texts",
                m.Ratio("restaurada_numerar", "crudo"), 3);
  return 0;
}
