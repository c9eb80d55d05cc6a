#pragma once
// The reminder shown at the end of the program: make a backup before leaving?
#include <QDialog>

class QPushButton;
class QTextEdit;

class TfrmBackup_Recordatorio : public QDialog {
  Q_OBJECT
 public:
  // The text is "BackupRecordatorio.rtf" of CARPETA when it is there and readable, else the
  // built-in one.
  explicit TfrmBackup_Recordatorio(const QString& carpeta);

  QTextEdit* rtfMemo;
  QPushButton* btnSalir;
  QPushButton* btnCopia;  // enabled only while a backup is registered
};

// Shows the reminder modally; true only when the user chose "Hacer Copia de Seguridad".
bool MostrarRecordatorioCopia();
