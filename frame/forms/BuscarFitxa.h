#pragma once
// The search-and-pick component: dropped next to any dataset, it opens a search window over
// the dataset's rows and hands back the key of the row the user chooses, modally (the key, or
// null when cancelled) or beside the other windows (an event per choice).
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

#include "dataset/ClientDataSet.h"

class QPushButton;
class TGridDatos;
class QAction;
class TfrmBuscarFitxa;
class QMenu;

class TWzBuscarFitxa : public QObject {
  Q_OBJECT
 public:
  explicit TWzBuscarFitxa(QObject* owner = nullptr);

  QString Titol;
  TClientDataSet* Dades = nullptr;
  QString CampID = QStringLiteral("ID");
  bool MostrarCampID = false;
  std::function<void(QObject* sender, const QVariant& valor)> OnSeleccionarRegistre;

  // Opens the search window without waiting; each chosen row fires OnSeleccionarRegistre.
  // Returns the window, which deletes itself when closed.
  TfrmBuscarFitxa* Buscar();
  // Modal; valor receives the chosen key, or null when the user cancels or closes the window.
  void BuscarModal(QVariant& valor);
  // Modal, after narrowing: with a text, only the rows whose column `camp` contains it (as it
  // stands, letter case ignored); with no text and a value to locate, the cursor starts on the
  // first row whose `camp` begins with it.
  void BuscarModalCamp(const QString& camp, const QString& text, const QString& valorLocalitzar, QVariant& valor);
  virtual void SeleccionarRegistre(const QVariant& valor);

 private:
  QWidget* Propietario() const;
};

class TfrmBuscarFitxa : public QDialog {
  Q_OBJECT
 public:
  // The one routine behind the component's calls. A dataset that cannot be opened throws
  // before any window is shown. Returns the window when it stays open (non-modal).
  static TfrmBuscarFitxa* Obrir(QWidget* owner, TClientDataSet* dades, const QString& campId, bool mostrarCampId,
                                const QString& titol, const QString& camp, const QString& text,
                                const QString& valorLocalitzar, std::function<void(const QVariant&)> alSeleccionar,
                                bool modal, QVariant* valor);

  // Settings group: "gridsBuscar/" + the dataset's component name, under the program's name.
  static QString ClauRegistre(const TClientDataSet* dades);
  // A readable caption for a column nobody labelled.
  static QString EtiquetaDeColumna(const QString& columna);
  static QString NombrePrograma();

  void SeleccionarFila();
  void Tancar();
  bool Cerrada() const { return tancat_; }

  TGridDatos* gridDatos;
  QPushButton* btnAceptar;
  QPushButton* btnCancelar;
  QMenu* mnuDret;
  QAction *mnuSeleccionar, *mnuPersonalizar;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  TfrmBuscarFitxa(QWidget* owner, TClientDataSet* dades);
  void Estrechar(const QString& camp, const QString& text);
  void Localizar(const QString& camp, const QString& valor);
  void RestaurarDataSet();

  QPointer<TClientDataSet> dades_;
  QPointer<QWidget> owner_;
  // The window that asked for the pick, brought back to the front with its focus when it ends.
  QPointer<QWidget> origen_;
  QPointer<QWidget> focoOrigen_;
  QString campId_;
  bool modal_ = false;
  bool tancat_ = false;
  QVariant valor_;
  std::function<void(const QVariant&)> alSeleccionar_;
  // The dataset as the window found it.
  QString FiltreAnterior;
  bool FiltratAnterior = false;
  QString indiceAnterior_;
  std::function<bool(TClientDataSet&)> predicadoAnterior_;
  bool estrechado_ = false;
};
