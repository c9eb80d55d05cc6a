#pragma once
#include <QDialog>

namespace Asistel {

// "Acerca de ...": shown without blocking the main window; "OK" closes and releases it.
class TfrmAcercaDe : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAcercaDe(QWidget* parent = nullptr);
  void OKButtonClick();
};

}  // namespace Asistel
