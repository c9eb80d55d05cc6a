#pragma once
// The splash window shown while the data modules start.
#include <QWidget>

class QLabel;

// The version of a program file: for the running program, the version it was built with.
// False when the file carries no version the program knows.
bool ObtenerVersionFichero(const QString& fichero, int* mayor, int* menor, int* revision, int* build);

class TfrmSplash : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSplash(QWidget* parent = nullptr);
  QLabel* txtVersion = nullptr;
  // "Versión 2.5.07": the release with at least two digits.
  static QString TextoVersion(int mayor, int menor, int revision);
};
