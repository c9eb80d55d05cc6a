#pragma once
// TExportFR: writes a prepared report as a PDF file, one PDF page per report page, with a small
// progress window. The caller prepares the report and sets Informe first.
#include <QDialog>
#include <functional>

#include "report/Prepared.h"

class QLabel;
class QProgressBar;
class TfrxPreview;

// Progress window: caption "Exportando...", label Accion, progress bar PB.
class TFPrgrs : public QDialog {
  Q_OBJECT
 public:
  explicit TFPrgrs(QWidget* padre = nullptr);
  QLabel* Accion;
  QProgressBar* PB;
};

class TExportFR {
 public:
  int PixelFormat = 8;                     // kept for callers; the vector export does not read it
  const TfrxPreparedReport* Informe = nullptr;  // not owned
  TfrxPreview* VistaPrevia = nullptr;      // not owned; detached while exporting from it

  // Writes Fichero + ".PDF". Opcion (picture compression in the old writer) is accepted and has no
  // effect on vector output. Returns false, after the error box "Error exportando informe", when
  // the file could not be written; no partial or older file of that name is left behind.
  bool ExportarPDF(const QString& Fichero, bool Opcion, bool DesdeVistaPrevia);

  // Called after the progress window shows each page's text (tests read it).
  std::function<void(TFPrgrs*)> alAvanzar;
};
