#pragma once
// The colour-vision test "Test ISHIHARA": the plates of AX_ISHIHARA one by one in the order of
// their number, the answer given with each eye stored at once (OIS_ISHIHARA_Resultado) for the
// examination, and after each answer the examination card recounts its totals. The explanation
// of the test is TfrmClientes_V_Opt_IshiharaDescripcion.
#include <QImage>
#include <functional>

#include "frame/forms/Ficha.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TfrmClientes_V_Opt_Ishihara : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  static TfrmClientes_V_Opt_Ishihara* CreateIshihara(QWidget* owner, qint64 idOptometria, std::function<void()> alResponder);

  qint64 IdOptometria = 0;
  std::function<void()> AlResponder;

  // The plate at the cursor: picture, options, the stored answers (muted), lists hidden.
  void MostrarLamina();
  void MostrarDescripcion();
  void MostrarResultado();
  // Stores the option of list row `fila` for one eye; then AlResponder.
  void Responder(bool derecho, int fila);
  const QImage& ImagenLamina() const { return imagen_; }

  void btnPrimerClick() override;
  void btnAnteriorClick() override;
  void btnSeguentClick() override;
  void btnUltimClick() override;

  QLabel* lblNumero;
  QLabel* imgLamina;
  QPushButton* btnDescripcion;
  QPushButton* btnResultado;
  QPlainTextEdit* memTexto;
  QLabel* lblOD;
  QLabel* lblOI;
  QListWidget* lstOD;
  QListWidget* lstOI;
  QPushButton* btnDescripcionTest;

 protected:
  explicit TfrmClientes_V_Opt_Ishihara(QWidget* owner);

 private:
  void Abrir();
  void Mover(const std::function<void(TClientDataSet&)>& mover);
  void Preseleccionar(QListWidget* lista, const QVariant& opcion);
  QImage imagen_;
  bool silenciado_ = false;  // the lists are being set from the stored answers
};

class TfrmClientes_V_Opt_IshiharaDescripcion : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  QPlainTextEdit* memGenetica;
  QPlainTextEdit* memProceder;

 protected:
  explicit TfrmClientes_V_Opt_IshiharaDescripcion(QWidget* owner);
};
