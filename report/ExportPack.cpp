/*
 * Runs the PDF export of a report behind a small progress window. ExportarPDF disconnects the
 * preview if the call came from there, then calls ExportarPDFInforme, whose per-page callback
 * updates the label and the bar. The preview is connected again before the result is checked, so
 * this happens on failure too.
 */
#include "report/ExportPack.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "report/Export.h"
#include "report/Ganchos.h"
#include "report/Preview.h"

TFPrgrs::TFPrgrs(QWidget* padre) : QDialog(padre, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("FPrgrs");
  setWindowTitle(TraducirInforme("Exportando..."));
  auto* l = new QVBoxLayout(this);
  Accion = new QLabel(TraducirInforme("Página..."), this);
  Accion->setObjectName("Accion");
  PB = new QProgressBar(this);
  PB->setObjectName("PB");
  l->addWidget(Accion);
  l->addWidget(PB);
  resize(320, 80);
}

bool TExportFR::ExportarPDF(const QString& Fichero, bool Opcion, bool DesdeVistaPrevia) {
  (void)Opcion;
  const QString ruta = Fichero + ".PDF";
  if (!Informe) {
    MostrarErrorInforme(TraducirInforme("Error exportando informe"));
    return false;
  }
  if (DesdeVistaPrevia && VistaPrevia) VistaPrevia->Desconectar();
  const int n = Informe->NumPaginas();
  TFPrgrs progreso;
  // The callback sets the page number less one, so five pages run from 0 to 4.
  progreso.PB->setRange(0, std::max(0, n - 1));
  progreso.PB->setValue(0);
  auto texto = [&](int i) {
    return TraducirInforme("Página... ") + QString::number(i) + TraducirInforme(" de ") + QString::number(n);
  };
  progreso.Accion->setText(texto(1));
  progreso.show();
  QString error;
  const bool ok = ExportarPDFInforme(*Informe, ruta, &error, [&](int i) {
    progreso.Accion->setText(texto(i));
    progreso.PB->setValue(i - 1);
    if (alAvanzar) alAvanzar(&progreso);
    // The export blocks this thread, so pending events are handled here to repaint the window;
    // user input is held back so that no click acts in mid-export.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
  progreso.hide();
  if (DesdeVistaPrevia && VistaPrevia) VistaPrevia->Conectar();
  if (!ok) {
    MostrarErrorInforme(TraducirInforme("Error exportando informe"));
    return false;
  }
  return true;
}
