#pragma once
// Readers of the logs the database keeps by itself: one record's changes, the change browser
// with its filters, and the login history. None of them writes a log.
#include <QString>
#include <QWidget>
#include <memory>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QToolButton;
class TClientDataSet;
class TGridDatos;

// The card that shows a logged row, by the catalogue's card number: the class registered for it
// and the main-window action whose rights the card takes.
struct TFichaHistorico {
  int numero;
  const char* clase;
  const char* accion;
};
// nullptr for 0 and for numbers without a card.
const TFichaHistorico* FichaHistorico(int numero);

// The key of the card that shows row `fila` of catalogued table `tabla`; 0 when none can be
// opened (no card, key 0, a failing key query, a card whose window is not registered).
qint64 ClaveFichaHistorico(int tabla, qint64 fila);
bool PuedeVisualizarHistorico(int tabla, qint64 fila);
// Opens it; false when nothing was opened.
bool VisualizarHistorico(QWidget* propietario, int tabla, qint64 fila);

class TfrmHistorico_Ficha : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmHistorico_Ficha(QWidget* owner = nullptr);
  void Mostrar(int Tabla, qint64 Fila);

  QLineEdit* txtTabla;
  QLineEdit* txtFicha;
  TClientDataSet* cdsHistorico;
  TGridDatos* gridHistorico;
};

class TfrmHistorico_Gestion : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmHistorico_Gestion(QWidget* owner = nullptr);
  ~TfrmHistorico_Gestion() override;
  void SeleccionarTabla(int Tabla);
  void Filtrar();
  // Columns kept per dataset row (0-based, in the order the grid shows without grouping).
  int TablaFila(int fila) const;
  qint64 ClaveFila(int fila) const;
  QString TipoFila(int fila) const;

  QComboBox* cmbTabla;
  QComboBox* cmbEmpleado;
  QComboBox* cmbTipus;
  QDateEdit* txtDesde;
  QDateEdit* txtHasta;
  TClientDataSet* cdsHistorico;
  TGridDatos* gridHistorico;
  QToolButton* bnVisualizar;
  QToolButton* btnReactivar;

  void bnVisualizarClick();
  void btnReactivarClick();

 private:
  struct TCatalogoVentana;
  void cdsHistoricoCalcFields();
  void cdsHistoricoAfterScroll();
  QString ConsultaHistorico(bool conDescripciones) const;
  bool filtrando_ = false;
  bool sinDescripcionesUnidas_ = false;
  std::unique_ptr<TCatalogoVentana> catalogo_;
};

class TfrmHistorico_Sesiones : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmHistorico_Sesiones(QWidget* owner = nullptr);
  void Filtrar();

  QComboBox* cmbOptica;
  QComboBox* cmbEmpleado;
  QComboBox* cmbTipus;
  QDateEdit* txtDesde;
  QDateEdit* txtHasta;
  TClientDataSet* cdsResultats;
  TGridDatos* gridResultats;

 private:
  bool filtrando_ = false;
};

// Shows a viewer as an MDI child of the main window (a window of its own without one).
void MostrarVentanaHistorico(QWidget* ventana);
