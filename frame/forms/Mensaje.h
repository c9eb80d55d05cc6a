#pragma once
// The busy notice shown while long work runs (backup, restore, mass mailing), and the files of a
// drop on a window.
#include <QDialog>
#include <QList>
#include <QString>
#include <QUrl>
#include <memory>

#include "frame/data/Rutines.h"

class QLabel;
class QMimeData;

class TfrmMensaje : public QDialog {
  Q_OBJECT
 public:
  // Shows the notice (not modal) with the hourglass cursor and lets it paint before returning,
  // so that it is on screen before the long work starts. Prefer TMensajeEspera, which pairs it
  // with Ocultar.
  static TfrmMensaje* CreateMensaje(const QString& texto);
  // Removes the notice at once and gives the cursor back.
  void Ocultar();

  QLabel* lblMensaje;

 private:
  TfrmMensaje();
  std::unique_ptr<TRelojEspera> reloj_;
};

// The notice for the length of a scope; gone, with the cursor restored, also when the work throws.
class TMensajeEspera {
 public:
  explicit TMensajeEspera(const QString& texto) : f_(TfrmMensaje::CreateMensaje(texto)) {}
  ~TMensajeEspera() { f_->Ocultar(); }
  TMensajeEspera(const TMensajeEspera&) = delete;
  TMensajeEspera& operator=(const TMensajeEspera&) = delete;
  TfrmMensaje* Ventana() const { return f_; }

 private:
  TfrmMensaje* f_;
};

// The local files of a drop (QDropEvent::mimeData()), in the order dropped; other URLs are left out.
class TFileCatcher {
 public:
  explicit TFileCatcher(const QMimeData* datos);
  int NumeroFicheros() const { return int(ficheros_.size()); }
  // Full path of the file at INDICE (from 0); empty out of range.
  QString NombreFichero(int indice) const;

 private:
  QStringList ficheros_;
};
