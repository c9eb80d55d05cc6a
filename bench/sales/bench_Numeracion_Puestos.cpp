// Eight workstations (processes) invoicing sales of one series at once through the invoicing
// service, on a private Firebird server on loopback, each connected as the program does (the
// application account under its role): 200 sales each. Printed: how many invoices were refused,
// whether the numbers are exactly 1..1600, and the ratio of the time per invoice with 50,000
// numbered invoices of the series already stored to the time with none.
//
// The program runs itself once per workstation ("--puesto N folder"); a workstation reads its
// connection from an owner-only file in that folder and starts when the file "go" appears.
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <vector>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"
#include "dataset/DataSetTypes.h"
#include "frame/data/Conexion.h"
#include "sales/core/Facturacion.h"
#include "tests/support/ServidorFirebird.h"

namespace {

constexpr int kPuestos = 8;
constexpr int kVentasPorPuesto = 200;
constexpr int kHistorial = 50000;
const QString kAdmin = QStringLiteral("admin");

// --- a workstation ---------------------------------------------------------------------------------

int Puesto(int n, const QString& carpeta, qint64 primeraVenta) {
  // Four lines are expected in the order main writes them: database, user, password, role. A
  // failure before the first sale returns 2, and Ronda turns any nonzero exit code into -1.
  QFile f(QDir(carpeta).filePath(QStringLiteral("puesto.cfg")));
  if (!f.open(QIODevice::ReadOnly)) return 2;
  const QStringList l = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  if (l.size() < 4) return 2;
  TParametrosConexion p;
  p.database = l[0];
  p.usuario = l[1];
  p.password = l[2];
  p.rol = l[3];
  const QString nombre = QStringLiteral("puesto");
  QString error;
  if (!AbrirConexion(nombre, p, &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 2;
  }
  while (!QFile::exists(QDir(carpeta).filePath(QStringLiteral("go")))) QThread::msleep(1);
  const Ventas::TFacturacion servicio(nombre);
  int rechazadas = 0;
  for (int i = 0; i < kVentasPorPuesto; ++i) {
    try {
      // The workstations take disjoint blocks of 200 keys, so no two invoice the same sale. With
      // first key 100000, workstation 3 takes 100600 to 100799.
      servicio.FacturarVenta(primeraVenta + qint64(n) * kVentasPorPuesto + i, {});
    } catch (const EDatabaseError& e) {
      // A refused sale is counted and not tried again. The process goes on to the next one and
      // still exits with 0, so Ronda learns of refusals through the printed count.
      ++rechazadas;
      std::fprintf(stderr, "%s\n", qPrintable(e.Mensaje()));
    }
  }
  // Standard output must hold just this number, because Ronda parses all of it as one integer.
  std::printf("%d\n", rechazadas);
  return 0;
}

// --- the coordinator ----------------------------------------------------------------------------------

bool Ejecutar(const QString& sql, const QVariantList& v = {}) {
  // No transaction is opened here, so the statement relies on the driver's autocommit to become
  // visible to the workstations' own connections. An update that matches no row also returns true.
  QSqlQuery q(QSqlDatabase::database(kAdmin, false));
  if (!q.prepare(sql)) {
    std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
    return false;
  }
  for (const QVariant& x : v) q.addBindValue(x);
  if (!q.exec()) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
    return false;
  }
  return true;
}

// First column of the first row, or a null variant when the query fails or finds nothing, which
// toInt() reads as 0. Each read has its own transaction so that it sees what the workstations have
// committed by then, and the query is finished before the commit ends that transaction.
QVariant Valor(const QString& sql) {
  QSqlDatabase db = QSqlDatabase::database(kAdmin, false);
  db.transaction();
  QSqlQuery q(db);
  const QVariant v = q.exec(sql) && q.next() ? q.value(0) : QVariant();
  q.finish();
  db.commit();
  return v;
}

// 1,600 sales of one line each from key `primera` on, in one transaction.
bool CrearVentas(qint64 primera) {
  QSqlDatabase db = QSqlDatabase::database(kAdmin, false);
  db.transaction();
  QSqlQuery v(db), l(db);
  v.prepare(QStringLiteral("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL, VTA_IMPORTE_BASE) "
                           "VALUES (?, 1, 1, ?, 10, 10)"));
  l.prepare(QStringLiteral("INSERT INTO VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, "
                           "VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE) VALUES (?, ?, 'Linea', 1, 10, 0, 10, 10)"));
  // The sale's key also serves as the key of its single line. A first key of 100000 gives 100000
  // to 101599, clear of the second batch, which starts at 200000.
  for (qint64 id = primera; id < primera + kPuestos * kVentasPorPuesto; ++id) {
    v.addBindValue(id);
    v.addBindValue(QDate(2026, 3, 2));
    l.addBindValue(id);
    l.addBindValue(id);
    if (!v.exec() || !l.exec()) {
      std::fprintf(stderr, "%s %s\n", qPrintable(v.lastError().text()), qPrintable(l.lastError().text()));
      db.rollback();
      return false;
    }
  }
  return db.commit();
}

// The eight workstations at once on the sales from `primera`: the seconds from the start to
// the last one done, and the invoices refused (-1 when a workstation failed).
double Ronda(const QString& programa, const QString& carpeta, qint64 primera, int* rechazadas) {
  // The signal left by an earlier round has to go before any process starts, or the workstations
  // would begin invoicing as soon as they connect, ahead of the clock.
  QFile::remove(QDir(carpeta).filePath(QStringLiteral("go")));
  std::vector<QProcess*> procesos;
  for (int n = 0; n < kPuestos; ++n) {
    auto* p = new QProcess;
    // Errors of the workstations go straight to this program's stderr, while their stdout stays
    // captured for the count.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(programa, {QStringLiteral("--puesto"), QString::number(n), carpeta, QString::number(primera)});
    procesos.push_back(p);
  }
  QThread::msleep(1500);  // every workstation connected and waiting
  QElapsedTimer reloj;
  reloj.start();
  // An empty file is enough, since the workstations poll for its existence every millisecond.
  QFile go(QDir(carpeta).filePath(QStringLiteral("go")));
  go.open(QIODevice::WriteOnly);
  go.close();
  *rechazadas = 0;
  for (QProcess* p : procesos) {
    // Each wait lasts up to ten minutes. Once a workstation has failed the result stays at -1,
    // because later counts are added only to a value of zero or more.
    if (!p->waitForFinished(600000) || p->exitCode() != 0) *rechazadas = -1;
    else if (*rechazadas >= 0) *rechazadas += QString::fromUtf8(p->readAllStandardOutput()).trimmed().toInt();
    delete p;
  }
  return reloj.elapsed() / 1000.0;
}

// The three counts catch different faults. For n = 4, the numbers 1, 2, 2, 4 have the right count
// and maximum but only three distinct values; 1, 2, 3, 5 have four distinct values but a maximum
// of 5.
bool NumerosCompletos(int n) {
  return Valor(QStringLiteral("SELECT COUNT(*) FROM VT_FACTURA WHERE FAC_NUMERO_FSE_ID = 1 AND FAC_NUMERO_CONTADOR > 0")).toInt() == n &&
         Valor(QStringLiteral("SELECT COUNT(DISTINCT FAC_NUMERO_CONTADOR) FROM VT_FACTURA WHERE FAC_NUMERO_FSE_ID = 1")).toInt() == n &&
         Valor(QStringLiteral("SELECT MAX(FAC_NUMERO_CONTADOR) FROM VT_FACTURA WHERE FAC_NUMERO_FSE_ID = 1")).toInt() == n;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  // The program name plus the four arguments passed by Ronda make five. This branch comes before
  // the session is created, so a workstation never builds a database of its own.
  if (a.size() == 5 && a[1] == QLatin1String("--puesto")) return Puesto(a[2].toInt(), a[3], a[4].toLongLong());

  TSesionBench sesion;
  QString error;
  if (!sesion.CrearBase(&error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  const QString fichero = sesion.Carpeta() + QStringLiteral("Optica.fdb");
  TServidorFirebird servidor;
  TParametrosConexion puesto;
  // The order matters: the server must run before the administrator connects, and `puesto` is
  // filled last with the connection data written to the file below.
  if (!servidor.Iniciar(&error) || !AbrirConexion(kAdmin, servidor.Administrador(fichero), &error) ||
      !servidor.PrepararPuesto(fichero, &puesto, &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  {
    // What a workstation connects with, for its eyes only.
    QFile f(sesion.Carpeta() + QStringLiteral("puesto.cfg"));
    f.open(QIODevice::WriteOnly);
    // The permissions are narrowed while the file is still empty, so the password is never in it
    // under wider ones.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write(QStringList{puesto.database, puesto.usuario, puesto.password, puesto.rol}.join(QLatin1Char('\n')).toUtf8());
  }
  // Each row refers by key to the one before it: the series to its type, the configuration to the
  // series.
  if (!Ejecutar("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA, FST_ANUAL, FST_MENSUAL) VALUES (1, '', 0, 0)") ||
      !Ejecutar("INSERT INTO VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE_DIGITOS) "
                "VALUES (1, 1, 1, 'C-', 6)") ||
      !Ejecutar("UPDATE AX_CONFIG SET CFG_FSE_ID_FACTURACION = 1, CFG_FSE_ID_ABONOS = 1, CFG_FSE_ID_VENTAS_DIRECTAS = 1") ||
      !CrearVentas(100000))
    return 1;
  const int n = kPuestos * kVentasPorPuesto;
  const QString programa = QCoreApplication::applicationFilePath();

  int rechazadasVacia = 0;
  const double vacia = Ronda(programa, sesion.Carpeta(), 100000, &rechazadasVacia);
  // Checked before the history goes in, as the highest number must still be 1600 here.
  const bool completos = NumerosCompletos(n);
  std::printf("empty history: %d invoices in %.2f s, refused %d, numbers 1..%d %s\n", n, vacia, rechazadasVacia, n,
              completos ? "complete" : "NOT complete");

  // 50,000 invoices numbered in the series after them, then the same work again.
  {
    QSqlDatabase db = QSqlDatabase::database(kAdmin, false);
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA, FAC_NUMERO_FSE_ID, FAC_NUMERO_CONTADOR, "
                             "FAC_NUMERO, FAC_IMPORTE_TOTAL) VALUES (?, 1, ?, 1, ?, ?, 10)"));
    // The history takes the numbers 1601 to 51600, directly after the first round's, with invoice
    // keys from 5000001 on.
    for (int i = 1; i <= kHistorial; ++i) {
      q.addBindValue(qint64(5000000 + i));
      q.addBindValue(QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
      q.addBindValue(n + i);
      // Padded to the six digits of the series, so 1601 becomes C-001601.
      q.addBindValue(QStringLiteral("C-%1").arg(n + i, 6, 10, QLatin1Char('0')));
      if (!q.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        return 1;
      }
    }
    q.finish();
    db.commit();
  }
  // The counter is moved to 51600, the last number of the history, so that the second round
  // continues from 51601 instead of running into stored numbers. It needs fresh sales because the
  // first batch is already invoiced.
  if (!Ejecutar("UPDATE VT_FAC_CONTADORES SET FCO_CONTADOR = ? WHERE FCO_FSE_ID = 1", {n + kHistorial}) || !CrearVentas(200000))
    return 1;
  int rechazadasLlena = 0;
  const double llena = Ronda(programa, sesion.Carpeta(), 200000, &rechazadasLlena);
  // Two rounds of 1600 plus the 50,000 in between: 1 to 53200.
  const bool completosLlena = NumerosCompletos(2 * n + kHistorial);
  std::printf("50,000 invoices in the history: %d invoices in %.2f s, refused %d, numbers 1..%d %s\n", n, llena,
              rechazadasLlena, 2 * n + kHistorial, completosLlena ? "complete" : "NOT complete");
  std::printf("refused: %d\n", rechazadasVacia + rechazadasLlena);
  // Both rounds invoice 1600 sales, so the ratio of their total times equals the ratio per
  // invoice.
  ImprimirRatio("time per invoice, 8 workstations at once, 50,000 invoices in the history / none", llena / vacia, 1.5);
  QSqlDatabase::database(kAdmin, false).close();
  // Qt wants no handle or query left on a connection when it is removed; the ones used above were
  // local to their functions and blocks.
  QSqlDatabase::removeDatabase(kAdmin);
  return rechazadasVacia == 0 && rechazadasLlena == 0 && completos && completosLlena ? 0 : 1;
}
