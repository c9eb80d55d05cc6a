#pragma once
// The restore window: replaces the whole database by a backup file, on the machine that holds
// the database, once no replication, no other window and no other workstation uses it.
#include <QString>

#include "frame/forms/Ficha.h"

class QFileDialog;
class QPushButton;
class QToolButton;

class TfrmAX_Restore : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmAX_Restore(QWidget* owner);
  ~TfrmAX_Restore() override;

  // Opens the window when this machine holds the database and has gbak; else tells why not.
  static void Abrir();
  // The database is local (embedded, or its server part names this machine), its file is
  // there, and gbak is found.
  static bool EsServidor();

  TWzEdit* txtArchivo;
  QToolButton* btnArchivo;
  QFileDialog* dlgArchivo;
  QPushButton* btnCopia;
  // Name of the window's own connection, as the administrator, for the attachment check.
  const QString IBCn;

  void btnCopiaClick();

 private:
  // Steps with the program's connections closed. True when the live database was replaced.
  bool Restaurar(const QString& archivo, const QString& bd);
  // False when the user gives up while other workstations stay attached.
  bool EsperarOtrasSesiones(const QString& bd);
  void btnArchivoClick();
};
