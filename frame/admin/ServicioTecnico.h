#pragma once
// "Servicio Técnico Remoto": the user picks a support technician and has this computer's screen
// served to the technician's viewer through a VNC connection made outwards.
#include <QList>
#include <QString>

#include "frame/forms/Ficha.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;

class TfrmServicioTecnico : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmServicioTecnico(QWidget* owner);

  QPlainTextEdit* txtAviso;
  QComboBox* cmbTecnic;
  QPushButton* btnHabilitar;
  QPlainTextEdit* Memo1;  // for the user and the technician while connected; nothing is stored

  void FormCreate() override;
  // Lists the technician when both its description and its connection are given.
  void AnadirTecnico(const QString& descripcion, const QString& conexion);
  void btnHabilitarClick();

  int Demora() const { return demora_; }
  // The connection of the technician at a list position; empty out of range.
  QString ConexionTecnico(int posicion) const;

 private:
  int demora_ = 1000;
  QString programa_;  // configured path of the VNC server program, empty: its usual place
  QList<QString> conexiones_;
};
