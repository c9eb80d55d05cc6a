#pragma once
// The label dialogs: where on the sheet to start (row and column), with copies, with the label
// size and "one label per product", and with the shop. Each asks modally and returns true when
// the user pressed print or the designer button (the designer flag tells which).
//
// The dialogs take the print right for themselves (their print and designer buttons): they
// leave the rights of the windows opened afterwards alone.
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QVariant>
#include <optional>

#include "frame/data/Lentora_Ini.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QVBoxLayout;
class TClientDataSet;
class TfrxPreview;

class TfrmImprimir_Etiquetas : public QDialog {
  Q_OBJECT
 public:
  // The designer button's result (print is QDialog::Accepted).
  static constexpr int ResultadoDisenador = 2;

  explicit TfrmImprimir_Etiquetas(QWidget* owner);
  static bool DemanarPosicioEtiqueta(QWidget* owner, int& fila, int& columna, bool& disenar);

  QFrame* ToolBar1;
  QToolButton* btnSortir;
  QToolButton* btnImprimir;
  QToolButton* btnDisenador;
  QGroupBox* grpPosicion;
  QLineEdit* txtFila;
  QLineEdit* txtColumna;

  // The typed row and column (valid once the dialog accepted).
  int Fila() const;
  int Columna() const;
  bool Disenar() const { return result() == ResultadoDisenador; }

 protected:
  // Checks what was typed before the dialog closes; false (the message shown) keeps it open.
  virtual bool Validar();
  // A whole number of at least 1 in `txt`; otherwise the warning naming `campo` and the focus
  // back in the field.
  static bool ValidarEntero(QLineEdit* txt, const QString& campo);
  static int Entero(const QLineEdit* txt);
  QLineEdit* NuevoEntero(const char* nombre, const QString& etiqueta, QWidget* padre);
  // Where derived dialogs add their controls, below the position group.
  QVBoxLayout* cuerpo_;

 private:
  void Terminar(int resultado);
};

class TfrmImprimir_Etiquetas_ConCopia : public TfrmImprimir_Etiquetas {
  Q_OBJECT
 public:
  explicit TfrmImprimir_Etiquetas_ConCopia(QWidget* owner);
  static bool DemanarPosicioEtiqueta(QWidget* owner, int& fila, int& columna, int& copias, bool& disenar);
  QLineEdit* txtCopias;
  int Copias() const;

 protected:
  bool Validar() override;
};

// What the size dialogs answer.
struct TRespuestaEtiquetas {
  TamanoEtiqueta tamano = TamanoEtiqueta::Pequena;
  int salto = 0;        // positions left empty before the first label
  bool disenar = false;
  bool soloUna = false;  // one label per product
  QVariant optica;       // the shop chosen (null: none), in the shop variant
};

class TfrmImprimir_Etiquetas_AmbTamany : public TfrmImprimir_Etiquetas {
  Q_OBJECT
 public:
  explicit TfrmImprimir_Etiquetas_AmbTamany(QWidget* owner);
  // Asks size, start position and the one-per-product flag; nothing when cancelled.
  static std::optional<TRespuestaEtiquetas> DemanarEtiquetes(QWidget* owner);
  static bool DemanarEtiquetes(QWidget* owner, TamanoEtiqueta& tamano, int& salto, bool& disenar, bool& soloUna);

  QRadioButton* rbGrande;
  QRadioButton* rbPequena;
  QRadioButton* rbMiniA;
  QRadioButton* rbMiniB;
  QCheckBox* chkSoloUna;

  TamanoEtiqueta Tamano() const;
  // The answer of an accepted dialog; a variant adds what it asks besides.
  virtual TRespuestaEtiquetas Respuesta() const;

 protected:
  // Runs a dialog of this class or a variant and reads its answer.
  static std::optional<TRespuestaEtiquetas> Ejecutar(TfrmImprimir_Etiquetas_AmbTamany& dialogo);
};

class TfrmImprimir_Etiquetas_x_Optica : public TfrmImprimir_Etiquetas_AmbTamany {
  Q_OBJECT
 public:
  explicit TfrmImprimir_Etiquetas_x_Optica(QWidget* owner);
  static std::optional<TRespuestaEtiquetas> DemanarEtiquetesOptica(QWidget* owner);
  QComboBox* cmbOptica;
  TRespuestaEtiquetas Respuesta() const override;
};

// The flow every label print shares: the sheet of the size laid out, the skipped positions put
// ahead of the open label dataset (`etiquetas`, printed as "cdsEtiquetas"), then the designer
// on the template (saved only with `puedeGuardar`) or the preview. Returns the preview shown
// (nullptr for the designer, and when there is no label: that is told and nothing is shown).
// Throws EfrxError (a missing or broken template).
// `variables` are set on the report before it is prepared.
TfrxPreview* ImprimirEtiquetas(QWidget* owner, TClientDataSet& etiquetas, const TRespuestaEtiquetas& respuesta,
                               bool puedeGuardar, const QString& titulo,
                               const QHash<QString, QVariant>& variables = {});

// The positions skipped on the sheet of a size for a start row and column.
int SaltoEtiquetasHoja(TamanoEtiqueta tamano, int fila, int columna);
