#pragma once
// The browse list every list of the program derives from: the rows of one query in the grid,
// a shop filter, new / edit / delete / print / export, and the picker modes that hand chosen
// keys back to the window that asked.
//
// A derived list sets its query and its configuration in its constructor, which runs before
// the base's virtual set-up:
//
//   class TfrmClientes : public TfrmGestion {
//    public:
//     explicit TfrmClientes(QWidget* owner) : TfrmGestion(owner) {
//       setWindowTitle(_("Clientes"));
//       cdsDatos->SetCommandText("SELECT ID, CLI_NOMBRE_COMPLETO, CLI_EMP_ID, CLI_OCULTO FROM ...");
//       ClaseFicha = ...;  // factory of the customer card
//       CampoDescripcion = "CLI_NOMBRE_COMPLETO";
//       TablaHistorico = 12;
//     }
//   };
//   TfrmGestion::MostrarGestion<TfrmClientes>(owner);                       // browsing
//   TfrmGestion::CreateSeleccionTexto<TfrmClientes>(card, [](qint64 id, const QString& t) {});
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <typeinfo>
#include <vector>

#include "dataset/ClientDataSet.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Derechos.h"
#include "frame/forms/Grid.h"
#include "report/Prepared.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;

// An extra condition on a list's rows: a column of the list's query, named by the program (never
// by what is typed), an operator and a value compared as it is typed. A null cell or value meets
// no condition, as in SQL.
enum class TOperadorLista { Igual, Distinto, Menor, MenorIgual, Mayor, MayorIgual };
struct TCondicionLista {
  TCondicionLista(const char* columna, TOperadorLista operador, QVariant valor)
      : columna(QString::fromLatin1(columna)), operador(operador), valor(std::move(valor)) {}
  QString columna;
  TOperadorLista operador;
  QVariant valor;
  bool operator==(const TCondicionLista& o) const {
    return columna == o.columna && operador == o.operador && valor == o.valor;
  }
};

class TfrmGestion : public QWidget, public TConDerechos {
  Q_OBJECT
 public:
  // Without the consult right throws std::runtime_error "Sin permisos".
  explicit TfrmGestion(QWidget* owner = nullptr);
  ~TfrmGestion() override;

  // ---- creation (construct, then the virtual set-up)
  template <class T> static T* Create(QWidget* owner) {
    T* l = new T(owner);
    try { l->Iniciar(); } catch (...) { delete l; throw; }
    return l;
  }
  // Brings the open browsing list of class T to the front, or opens one.
  template <class T> static T* MostrarGestion(QWidget* owner) {
    for (TfrmGestion* l : ListasAbiertas())
      if (typeid(*l) == typeid(T) && !l->ModoSeleccion()) {
        l->TraerAlFrente();
        return static_cast<T*>(l);
      }
    T* l = Create<T>(owner);
    l->PrepararGestion();
    return l;
  }
  template <class T> static T* CreateSeleccion(QWidget* owner, std::function<void(qint64)> alSeleccionar) {
    return CrearPicker<T>(owner, std::move(alSeleccionar), {}, false);
  }
  template <class T> static T* CreateSeleccionTexto(QWidget* owner, std::function<void(qint64, const QString&)> alSeleccionar) {
    return CrearPicker<T>(owner, {}, std::move(alSeleccionar), false);
  }
  template <class T> static T* CreateSeleccionMultiple(QWidget* owner, std::function<void(qint64)> alSeleccionar) {
    return CrearPicker<T>(owner, std::move(alSeleccionar), {}, true);
  }
  template <class T> static T* CreateSeleccionMultipleTexto(QWidget* owner,
                                                            std::function<void(qint64, const QString&)> alSeleccionar) {
    return CrearPicker<T>(owner, {}, std::move(alSeleccionar), true);
  }
  // Every list open now (MDI children of the main window and free windows).
  static QList<TfrmGestion*> ListasAbiertas();

  // ---- configuration a derived list sets in its constructor
  TClientDataSet* cdsDatos;
  // The card the list opens (owner the list, key null for a new row, navigation cdsDatos, the
  // saved key back): TfrmFicha::Apertura<T>() or FichaRegistrada("TfrmX").
  TAbrirFicha ClaseFicha;
  QString CampoDescripcion;
  int TablaHistorico = 0;
  QStringList FiltrosExtra;
  // Applied with the shop filter and FiltrosExtra by AplicarFiltros. A column the query does not
  // have throws std::invalid_argument there.
  std::vector<TCondicionLista> CondicionesExtra;
  // Found when the list opens.
  QString CampoClave, CampoOculto, CampoOptica;

  std::function<void(qint64)> OnSeleccionar;
  std::function<void(qint64, const QString&)> OnSeleccionarTexto;
  bool ModoSeleccion() const { return modoSeleccion_; }
  bool SeleccionMultiple() const { return multiple_; }

  // ---- operations
  virtual void AltaFicha();
  virtual void EditarFicha(const QVariant& id);
  void EditarActual();
  virtual void FichaGuardada(const QVariant& id);
  virtual void Seleccionar();
  virtual void NotificarSeleccion();
  void AplicarFiltros();
  void ActualizarBotones();
  void OrdenarPor(const QString& campo, bool descendente = false);
  void Cerrar();
  TDerechos ObtenerDerechos() const override { return derechos_; }
  // The printed listing of what the grid shows: title, column captions, group rows with their
  // totals, rows, footer totals and page numbers.
  TfrxPreparedReport PrepararListado();
  // Key of the current row; null when there is no row or no key column.
  QVariant ClaveActual() const;
  // Settings group of the list's placement and layout.
  QString ClaveRegistro() const;

  // The access history of a table is the service slot Servicios().Marco.AbrirHistoricoAccesos.

  // Title of the printout; the caption when empty.
  QString TituloImpresion;

  // ---- handlers (derived lists extend them, calling the base first)
  virtual void FormCreate();
  virtual void btnCerrarClick();
  virtual void btnSeleccionarClick();
  virtual void btnAltaClick();
  virtual void btnEditarClick();
  virtual void btnEliminarClick();
  // Deletes or hides the current row by its key in the list's update table (procedure-fed lists).
  void EliminarPorClave();
  virtual void btnImprimirClick();
  virtual void btnExcelClick();
  virtual void gridResultatsDblClick();
  virtual void cmbOpticaChange();
  virtual void cdsDatosAfterRefresh();
  virtual void mnuPersonalizarClick();
  virtual void mnuDret_ExpandirClick();
  virtual void mnuDret_ContraerClick();
  virtual void mnuHistoricoAccesosClick();

  // ---- components
  QWidget* ToolBar1;
  QToolButton *btnCerrar, *btnSeleccionar, *btnAlta, *btnEditar, *btnEliminar, *btnImprimir, *btnExcel;
  TGridDatos* gridResultats;
  QLabel* Panel1;
  QComboBox* cmbOptica;
  QMenu* mnuDret;
  QAction *mnuSeleccionar, *mnuEditar, *mnuInsertar, *mnuEliminar, *mnuPersonalizar, *mnuDret_Expandir,
      *mnuDret_Contraer;
  QMenu* mnuHistorico;
  QAction* mnuHistoricoAccesos;
  // Shown while a long read of cdsDatos runs, whoever started it (opening, a filter, a
  // refresh): the rows read so far and "Detener"; after a stopped read, that the rows are the
  // first ones only. Meanwhile the filters and the toolbar but "Cerrar" wait.
  QWidget* pnlLectura;
  QLabel* lblLectura;
  QPushButton* btnDetener;

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool Disponible(QToolButton* b) const;
  // The panel's texts; a list with a noun of its own says it.
  virtual QString TextoLeyendo(int filas) const;
  virtual QString TextoLecturaDetenida(int filas) const;

 private:
  template <class T> static T* CrearPicker(QWidget* owner, std::function<void(qint64)> a,
                                           std::function<void(qint64, const QString&)> b, bool multiple) {
    T* l = new T(owner);
    l->modoSeleccion_ = true;
    try { l->Iniciar(); } catch (...) { delete l; throw; }
    l->TfrmGestion::PrepararSeleccion(std::move(a), std::move(b), multiple);  // a list may have its own PrepararSeleccion
    return l;
  }
  struct TFiltroCondiciones;
  bool CumpleCondiciones(TClientDataSet& ds) const;
  void Iniciar();
  void PrepararGestion();
  void PrepararSeleccion(std::function<void(qint64)> a, std::function<void(qint64, const QString&)> b, bool multiple);
  void TraerAlFrente();
  void BuscarCamposEspeciales();
  void RellenarOpticas();
  void GuardarConfiguracion();
  void RestaurarVentana();
  QWidget* Marco() const;  // the MDI subwindow when there is one, else the list itself
  bool AvanceLectura(int filas);
  void EstadoLectura();

  bool enLectura_ = false, detener_ = false;
  QList<QPointer<QWidget>> enEspera_;  // the controls disabled for the read under way
  QTimer* finLectura_;

  std::vector<TCondicionLista> condicionesAplicadas_;
  TDerechos derechos_;
  QPointer<QWidget> owner_;
  bool modoSeleccion_ = false;
  bool multiple_ = false;
  bool cerrado_ = false;
  bool guardado_ = false;
};
