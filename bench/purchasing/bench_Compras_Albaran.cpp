// Saving a delivery note of many lines (LENTORA_BENCH_LINEAS, default 1,000), each with its
// entry: the card's transactional save (product creation, header apply, write-back of both
// working copies) against the same rows written raw from the same working copies (the header,
// then one server-side copy of the lines and one of the entries) in one transaction. Each
// round checks that the note's lines and entries arrived. Prints the ratio.
#include <benchmark/benchmark.h>

#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cstdio>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Temporal.h"
#include "purchasing/Compras_Albaran.h"

namespace {

constexpr qint64 kProveedor = 1, kProducto = 101;
int lineas = 1000;

void Borrar(QSqlDatabase cn) {
  QSqlQuery q(cn);
  q.exec("DELETE FROM CO_ALI_ENTRADAS");
  q.exec("DELETE FROM CO_ALB_LINEAS");
  q.exec("DELETE FROM CO_ALBARANES");
}

// The working copies of a new note with `lineas` lines and their entries, as the card holds
// them before a save.
TfrmCompras_Albaran* NotaConCopias(QSqlDatabase cn) {
  auto* f = TfrmFicha::CreateNueva<TfrmCompras_Albaran>(nullptr);
  f->cdsDatos->FieldByName("ALB_PRV_ID")->SetValue(kProveedor);
  f->cdsDatos->FieldByName("ALB_PRG_ID")->SetValue(2);
  QSqlQuery a(cn);
  a.prepare("EXECUTE PROCEDURE TM_ALI_Anadir(?, 1, ?, NULL, ?, 1, 10, 30, 21, 0, 0, 50, 0, 0, 0)");
  for (int i = 0; i < lineas; ++i) {
    a.bindValue(0, f->tmpLineas->Sessio());
    a.bindValue(1, f->Clave());
    a.bindValue(2, kProducto);
    if (!a.exec()) std::fprintf(stderr, "%s\n", qPrintable(a.lastError().text()));
    a.finish();
  }
  return f;
}

void Cerrar(TfrmCompras_Albaran* f) {
  f->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int Contar(QSqlDatabase cn, const char* tabla) {
  QSqlQuery q(cn);
  q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabla)));
  return q.next() ? q.value(0).toInt() : -1;
}

// What each round stored: the lines and entries of one note, checked before they are cleared.
bool Llegaron(QSqlDatabase cn, benchmark::State& state) {
  const int l = Contar(cn, "CO_ALB_LINEAS"), e = Contar(cn, "CO_ALI_ENTRADAS");
  if (Contar(cn, "CO_ALBARANES") == 1 && l == lineas && e == lineas) return true;
  state.SkipWithError("the note's rows did not arrive");
  std::fprintf(stderr, "stored %d lines and %d entries of %d\n", l, e, lineas);
  return false;
}

void BM_Guardar(benchmark::State& state) {
  QSqlDatabase cn = dmData->Cn();
  for (auto _ : state) {
    state.PauseTiming();
    auto* f = NotaConCopias(cn);
    state.ResumeTiming();
    if (!f->Guardar(false)) std::fprintf(stderr, "the save failed\n");
    state.PauseTiming();
    Cerrar(f);
    const bool ok = Llegaron(cn, state);
    Borrar(cn);
    state.ResumeTiming();
    if (!ok) break;
  }
}

// Column list shared by a table and its working copy, from the catalogue.
QString Columnas(QSqlDatabase cn, const char* tabla, const char* copia) {
  QSqlQuery q(cn);
  q.prepare("SELECT TRIM(A.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS A JOIN RDB$RELATION_FIELDS B "
            "ON B.RDB$FIELD_NAME = A.RDB$FIELD_NAME AND B.RDB$RELATION_NAME = ? WHERE A.RDB$RELATION_NAME = ? "
            "ORDER BY A.RDB$FIELD_POSITION");
  q.addBindValue(QString::fromLatin1(copia));
  q.addBindValue(QString::fromLatin1(tabla));
  q.exec();
  QStringList c;
  while (q.next()) c << q.value(0).toString();
  return c.join(QStringLiteral(", "));
}

// The same rows written raw from the same working copies, as the save writes them: the header,
// then the lines and the entries copied on the server in one statement each, in one transaction.
void BM_Crudo(benchmark::State& state) {
  QSqlDatabase cn = dmData->Cn();
  const QString lineasCol = Columnas(cn, "CO_ALB_LINEAS", "TM_ALB_LINEAS");
  const QString entradasCol = Columnas(cn, "CO_ALI_ENTRADAS", "TM_ALI_ENTRADAS");
  for (auto _ : state) {
    state.PauseTiming();
    auto* f = NotaConCopias(cn);
    const qint64 sesionLineas = f->tmpLineas->Sessio();
    const qint64 alb = f->Clave();
    state.ResumeTiming();
    cn.transaction();
    QSqlQuery c(cn), l(cn), e(cn);
    c.prepare("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_FECHA, ALB_CERRADO) "
              "VALUES (?, 1, ?, 2, CURRENT_DATE, 0)");
    c.bindValue(0, alb);
    c.bindValue(1, kProveedor);
    if (!c.exec()) std::fprintf(stderr, "%s\n", qPrintable(c.lastError().text()));
    l.prepare(QStringLiteral("INSERT INTO CO_ALB_LINEAS (%1) SELECT %1 FROM TM_ALB_LINEAS WHERE TMP_SESION = ?").arg(lineasCol));
    l.bindValue(0, sesionLineas);
    if (!l.exec()) std::fprintf(stderr, "%s\n", qPrintable(l.lastError().text()));
    e.prepare(QStringLiteral("INSERT INTO CO_ALI_ENTRADAS (%1) SELECT %1 FROM TM_ALI_ENTRADAS WHERE ALE_ALB_ID = ? "
                             "AND TMP_MODIFICADO = 1").arg(entradasCol));
    e.bindValue(0, alb);
    if (!e.exec()) std::fprintf(stderr, "%s\n", qPrintable(e.lastError().text()));
    cn.commit();
    state.PauseTiming();
    Cerrar(f);
    const bool ok = Llegaron(cn, state);
    Borrar(cn);
    state.ResumeTiming();
    if (!ok) break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("LENTORA_BENCH_LINEAS", &ok);
  if (ok && n > 0) lineas = n;
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  {
    QSqlQuery q(sesion.Data().Cn());
    q.exec("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) VALUES (1, 'Proveedor', 'P SA')");
    q.exec("INSERT INTO PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE, PRD_MODELO, PRD_OCULTO) "
           "VALUES (101, 2, 1, 'Lente', 'L', 0)");
  }
  TdmTMP modulo(&app);
  AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };

  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("Guardar", BM_Guardar)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("Crudo", BM_Crudo)->Unit(benchmark::kMillisecond)->Iterations(5);
  TReporterRatios rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("lines: %d\n", lineas);
  ImprimirRatio("delivery note save / the same rows copied raw from the working copies in one transaction",
                rep.Ratio("Guardar", "Crudo"), 3.0);
  return 0;
}
