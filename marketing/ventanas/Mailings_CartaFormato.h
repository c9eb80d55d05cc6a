#pragma once
// The paragraph dialog of the rich-text editors ("Formato"): indents, alignment, spacing before and
// after and line spacing of one paragraph, all in points.
#include <QDialog>
#include <QTextBlockFormat>

class QComboBox;
class QSpinBox;

class TfrmMailings_CartaFormato : public QDialog {
  Q_OBJECT
 public:
  TfrmMailings_CartaFormato(QWidget* owner, const QTextBlockFormat& parrafo);

  // Shows the dialog on the paragraph's attributes; on "Aceptar" writes them into `parrafo` and
  // returns true. "Cancelar" or Escape returns false and leaves `parrafo` as it was.
  static bool EditarParrafo(QWidget* owner, QTextBlockFormat& parrafo);

  // The attributes as the dialog holds them, applied over `parrafo`.
  QTextBlockFormat Aplicar(const QTextBlockFormat& parrafo) const;

  QSpinBox *txtIzquierda, *txtDerecha, *txtPrimeraLinea, *txtEspaciadoAnterior, *txtEspaciadoPosterior, *txtEspaciadoLinea;
  QComboBox* cmbAlineacion;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  int alineacionLeida_ = 0;
  int lineaLeida_ = 0;
};
