#pragma once
// The contact-lens anomaly catalogue: the list (also the picker of the keratometry card's
// checks) and the card of one entry, with its kind, description and reference photo.
#include <QByteArray>
#include <QString>
#include <QVariant>

#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"

class QLabel;
class QPushButton;
class QRadioButton;

// The kind of a catalogue entry as lists and grids show it: "Polo Anterior", else "Lente de
// Contacto", else "Otros", else nothing.
QString TextoTipoAnomalia(const QVariant& poloAnterior, const QVariant& lente, const QVariant& otros);

// The three kind flags (ANO_POLO_ANT, ANO_LEN, ANO_OTROS) for the checked buttons: the anterior
// pole wins over the lens and the lens over the others; none checked gives none set.
struct TTipoAnomalia {
  int poloAnterior = 0, lente = 0, otros = 0;
  bool operator==(const TTipoAnomalia&) const = default;
};
TTipoAnomalia FlagsTipoAnomalia(bool poloAnterior, bool lente, bool otros);

class TfrmAnomalia : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  void RefrescarRelacionats() override;
  bool Validar() override;
  bool GrabarDatos() override;
  void btnImprimirClick() override;
  void btnDisenadorClick() override;
  // The kind of the checked button, written when it differs from the row's.
  void TipoPulsado();
  // Stores the file's bytes as they are and shows the picture; false when it cannot be read.
  bool CargarImagen(const QString& fichero);
  void QuitarImagen();
  // Previews Reports/Anomalia.frf over the stored row of `id`.
  static void Imprimir(QWidget* owner, qint64 id);

  QRadioButton* rbLentilla = nullptr;
  QRadioButton* rbPoloAnterior = nullptr;
  QRadioButton* rbOtros = nullptr;
  QLabel* imgAnomalia = nullptr;
  QPushButton* btnSeleccionarImagen = nullptr;
  QPushButton* btnQuitarImagen = nullptr;

 protected:
  explicit TfrmAnomalia(QWidget* owner);

 private:
  void MostrarImagen();
  bool cargando_ = false;
};

class TfrmAnomalia_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmAnomalia_Gestion(QWidget* owner);
  void FormCreate() override;
  void FichaGuardada(const QVariant& id) override;
  // Prints the current row's entry.
  void btnImprimirClick() override;
};
