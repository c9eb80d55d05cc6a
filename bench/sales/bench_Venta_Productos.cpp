// Fifty products scanned one after another into a new sale through the sale's document
// (product, price, stock, line, totals) and the sale saved, against the same two reads per
// product on statements prepared once plus the header and fifty lines inserted raw, in one
// transaction. Prints the ratio.
#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <memory>
#include <vector>

#include "dataset/DataSetTypes.h"
#include "frame/data/Data.h"
#include "sales/core/Constantes.h"
#include "sales/core/DocumentoVenta.h"

namespace {
constexpr int kProductos = 50;
constexpr int kRondas = 7;
constexpr qint64 kPrimerProducto = 70001;

bool Fallo(const QSqlQuery& q) {
  std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
  return false;
}

// The catalogue: 20,000 products, so that the reads find their rows among many.
bool Llenar(QSqlDatabase db) {
  QSqlQuery q(db);
  db.transaction();
  if (!q.exec("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA) VALUES (50, 5, 'Estuches', 21)")) return Fallo(q);
  if (!q.exec(QStringLiteral(
          "execute block as declare I INTEGER = 0; begin "
          "  while (I < 20000) do begin "
          "    insert into PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRS_ID, PRD_NOMBRE, PRD_MODELO, PRD_PVP, PRD_PVC, PRD_IVA, PRD_OCULTO) "
          "    values (%1 + :I, 1, 5, 50, 'Estuche ' || :I, 'M' || :I, 12.50 + MOD(:I, 40), 4.10, 21, 0); "
          "    I = I + 1; "
          "  end "
          "end")
                  .arg(kPrimerProducto)))
    return Fallo(q);
  db.commit();
  return true;
}

// The scans and the save; the document's opening (once per card) is measured apart.
double Documento(TMedidas& m) {
  std::unique_ptr<Ventas::TDocumentoVenta> d;
  m.Tiempo("documento_abrir", [&] {
    d = std::make_unique<Ventas::TDocumentoVenta>(QString::fromLatin1(TdmData::NombreConexion));
    d->Nuevo({false, Ventas::kTipoOtros, -1});
  });
  return m.Tiempo("documento", [&] {
    m.Tiempo("documento_anadir", [&] {
      for (int i = 0; i < kProductos; ++i)
        if (!d->AnadirProducto(kPrimerProducto + i * 37, 1)) std::fprintf(stderr, "product %d not added\n", i);
    });
    m.Tiempo("documento_guardar", [&] { d->Guardar(); });
  });
}

qint64 siguienteVenta = 900000000;

double Directo(TMedidas& m, QSqlDatabase db) {
  QSqlQuery producto(db), stock(db), venta(db), linea(db);
  for (QSqlQuery* q : {&producto, &stock}) q->setForwardOnly(true);
  // The document's own statements, prepared once.
  producto.prepare(
      "SELECT P.*, (SELECT COUNT(*) FROM VT_PRODUCTOS X WHERE X.VPR_PRD_ID = P.ID "
      "AND NOT (X.VPR_UNIDADES = -1 AND X.VPR_PRS_ID = ?)) AS NUM_VENTAS, "
      "(SELECT FIRST 1 R.PVP_PVP FROM PR_PRECIOS R WHERE R.PVP_PRD_ID = P.ID AND R.PVP_TAR_ID = ?) AS PVP_PERSONALIZADO, "
      "COALESCE((SELECT C.CLI_NOMBRE_COMPLETO FROM CL_CLIENTES C WHERE C.ID = P.PRD_PROM_CLI_ID), '(Venta Directa)') "
      "AS PROMOCION_CLIENTE FROM PR_PRODUCTOS P WHERE P.ID = ? AND P.PRD_OCULTO = 0");
  stock.prepare("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)");
  venta.prepare("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_FECHA, VTA_IMPORTE_TOTAL) "
                "VALUES (?, 1, 1, 1, CURRENT_DATE, 0)");
  linea.prepare("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, "
                "VPR_PVO, VPR_IVA, VPR_IMPORTE_TOTAL) VALUES (?, 1, ?, ?, ?, 1, ?, ?, ?, ?)");
  // The columns' positions read once (value(name) would read the driver's record each time).
  int cNombre = -1, cPvp = -1, cPvc = -1, cIva = -1, columnas = 0;
  return m.Tiempo("directo", [&] {
    // Each scan reads in a transaction of its own, as a counter scanning over minutes must to
    // see what others committed; the save writes the header and the lines in one.
    struct TLinea { qint64 id; QVariant nombre, pvp, pvc, iva; };
    std::vector<TLinea> lineas;
    for (int i = 0; i < kProductos; ++i) {
      const qint64 id = kPrimerProducto + i * 37;
      db.transaction();
      producto.bindValue(0, 3);
      producto.bindValue(1, 0);
      producto.bindValue(2, id);
      if (!producto.exec() || !producto.next()) Fallo(producto);
      if (cNombre < 0) {
        const QSqlRecord r = producto.record();
        cNombre = r.indexOf(QStringLiteral("PRD_NOMBRE"));
        cPvp = r.indexOf(QStringLiteral("PRD_PVP"));
        cPvc = r.indexOf(QStringLiteral("PRD_PVC"));
        cIva = r.indexOf(QStringLiteral("PRD_IVA"));
        columnas = r.count();
      }
      // Every column read, as the document keeps the whole row.
      for (int c = 0; c < columnas; ++c) (void)producto.value(c);
      lineas.push_back({id, producto.value(cNombre), producto.value(cPvp), producto.value(cPvc), producto.value(cIva)});
      producto.finish();
      stock.bindValue(0, id);
      stock.bindValue(1, 1);
      if (!stock.exec()) Fallo(stock);
      stock.next();
      stock.finish();
      db.commit();
    }
    db.transaction();
    const qint64 v = siguienteVenta++;
    venta.bindValue(0, v);
    if (!venta.exec()) Fallo(venta);
    int n = 0;
    for (const TLinea& l : lineas) {
      linea.bindValue(0, v * 100 + n++);
      linea.bindValue(1, v);
      linea.bindValue(2, l.id);
      linea.bindValue(3, l.nombre);
      linea.bindValue(4, l.pvp);
      linea.bindValue(5, l.pvc);
      linea.bindValue(6, l.iva);
      linea.bindValue(7, l.pvp);
      if (!linea.exec()) Fallo(linea);
    }
    db.commit();
  });
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  QSqlDatabase db = sesion.Data().Cn();
  if (!Llenar(db)) return 1;
  TMedidas m;
  try {
    for (int r = 0; r < kRondas; ++r) {
      Documento(m);
      Directo(m, db);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  QSqlQuery c(db);
  c.exec(QStringLiteral("select count(*) from VT_PRODUCTOS where VPR_VTA_ID < 900000000"));
  c.next();
  std::printf("lines stored by the document: %d (expected %d)\n", c.value(0).toInt(), kRondas * kProductos);
  std::printf("50 products: document %.1f ms (adding %.1f, saving %.1f; opening it %.1f), prepared reads and inserts "
              "%.1f ms\n",
              m.Mejor("documento") * 1e3, m.Mejor("documento_anadir") * 1e3, m.Mejor("documento_guardar") * 1e3,
              m.Mejor("documento_abrir") * 1e3, m.Mejor("directo") * 1e3);
  if (c.value(0).toInt() != kRondas * kProductos) {
    std::printf("The document did not store every line: MISSED\n");
    return 2;
  }
  ImprimirRatio("Fifty products scanned into a sale and saved / the same reads prepared once plus the inserts",
                m.Ratio("documento", "directo"), 1.5);
  return 0;
}
