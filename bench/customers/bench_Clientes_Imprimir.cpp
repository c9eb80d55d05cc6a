// "Listado de Clientes" of the customer print dialog over many customers (LENTORA_BENCH_CLIENTES,
// default 200,000), sorted descending on surname as the list hands them over: the dialog takes
// the list's rows, prepares the listing and it is exported to PDF; against the report engine fed
// the same rows, already in that order, from memory, prepared and exported the same way.
// Rounds alternate the two; the ratio is the median of the rounds'.
#include <QApplication>
#include <QDir>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/support/ClientesBench.h"
#include "bench/support/Medidas.h"
#include "bench/support/SesionBench.h"
#include "customers/Clientes_Imprimir.h"
#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/forms/Informe_Ganchos.h"
#include "report/DataSource.h"
#include "report/Export.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {

constexpr int kRondas = 3;

template <class F>
double Segundos(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int filas = TClientesBench::FilasPedidas();
  TSesionBench sesion;
  QString error;
  if (!sesion.Iniciar(&error)) { std::fprintf(stderr, "%s\n", qPrintable(error)); return 1; }
  TdmData& data = sesion.Data();
  if (!TClientesBench::Rellenar(data.Cn(), filas, IdOptica)) { std::fprintf(stderr, "filling the customers failed\n"); return 1; }
  InstalarGanchosInforme();
  ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };

  // The customer list's rows as the list holds them, sorted on its surname column.
  TClientDataSet lista;
  lista.SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
  lista.SetCommandText(QStringLiteral("SELECT ID, CLI_NOMBRE, CLI_APELLIDOS, CLI_DIRECCION, CLI_POBLACION, CLI_CP, "
                                      "CLI_TELF1, CLI_MOVIL, CLI_NOMBRE_COMPLETO FROM CL_CLIENTES"));
  lista.Open();
  lista.SetIndexFieldNames(QStringLiteral("CLI_APELLIDOS DESC"));
  const qint64 cliente = lista.FieldByName(QStringLiteral("ID"))->AsLargeInt();

  // The same rows in memory, in the same order, for the engine fed directly.
  QStringList campos;
  for (int c = 0; c < lista.FieldCount(); ++c) campos << lista.Fields(c)->FieldName();
  TfrxMemoryDataSource memoria(QStringLiteral("fdsListado"), campos);
  for (lista.First(); !lista.Eof(); lista.Next()) {
    QVariantList fila;
    for (int c = 0; c < lista.FieldCount(); ++c) fila << lista.Fields(c)->Value();
    memoria.Agregar(fila);
  }
  lista.First();

  QTemporaryDir dir;
  const QString plantilla = QDir(CarpetaInformes()).filePath(QStringLiteral("Cliente_Listado.frf"));
  std::vector<double> ratios;
  int paginasDialogo = 0, paginasMotor = 0;
  for (int r = 0; r < kRondas; ++r) {
    const double dialogo = Segundos([&] {
      auto* d = TfrmClientes_Imprimir::CreateCliente(nullptr, cliente, &lista, QStringLiteral("CLI_APELLIDOS"),
                                                     QStringLiteral("CLI_APELLIDOS"));
      d->rbListado->setChecked(true);
      if (!d->Imprimir(false) || !d->Vista) { std::fprintf(stderr, "the listing was not shown\n"); return; }
      paginasDialogo = d->Vista->Informe().NumPaginas();
      ExportarPDFInforme(d->Vista->Informe(), dir.filePath(QStringLiteral("dialogo.pdf")));
      d->Vista->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    const double motor = Segundos([&] {
      TfrxReport informe;
      if (!GanchosInforme().antesDeImprimir) informe.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
      informe.CargarPlantilla(plantilla);
      informe.RegistrarDatos(&memoria);
      const TfrxPreparedReport paginas = informe.Preparar();
      paginasMotor = paginas.NumPaginas();
      ExportarPDFInforme(paginas, dir.filePath(QStringLiteral("motor.pdf")));
    });
    if (motor > 0) ratios.push_back(dialogo / motor);
  }
  if (ratios.empty() || paginasDialogo != paginasMotor || paginasDialogo == 0) {
    std::fprintf(stderr, "pages differ: dialog %d, engine %d\n", paginasDialogo, paginasMotor);
    return 1;
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("%d customers, %d pages\n", filas, paginasDialogo);
  ImprimirRatio("customer listing through the print dialog / report engine fed the rows", ratios[ratios.size() / 2], 1.5);
  return 0;
}
