#pragma once
// The record card: a window that shows and edits one row of one table (and the detail rows a
// card nests under it) through a client dataset, with the toolbar for new, save, delete,
// navigation and print, the name of the row's shop and the user's rights.
//
// A card is its layout plus its rules. A derived card, in its constructor:
//   - sets the window title (the card's caption),
//   - sets cdsDatos's command text ("SELECT * FROM <TABLE> WHERE ID = :ID") and, when the table
//     has a key procedure, spGeneraID ("<TABLE>_AutoInc"); nests its detail datasets under
//     cdsDatos (AddDetail), and sets TablaHistorico,
//   - builds its controls inside Cuerpo(), binding them to dsDatos;
// shows or hides its toolbar buttons in the constructor or in FormCreate (the rights then hide
// what the user may not use, and AplicarDerechos keeps that design);
// and overrides RefrescarRelacionats, Validar, GrabarDatos or the handlers (calling the base
// first). It is created only through the factories below, which run the set-up that needs the
// derived class complete; its constructor takes the owner and is public, or protected with
// `friend class TfrmFicha;`.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <stdexcept>
#include <typeinfo>

#include "dataset/ClientDataSet.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Derechos.h"
#include "frame/forms/WzControles.h"
#include "platform/Errores.h"

class QLabel;
class QMdiArea;
class QMenu;
class QAction;
class QToolButton;
class QFrame;

// The reason a card could not be opened ("Sin permisos", "No tiene Permisos") or an action
// refused by the card ("No tiene permisos para Modificar").
class EFicha : public ERechazo {
 public:
  explicit EFicha(const QString& mensaje) : ERechazo(mensaje) {}
};

// The key procedure of a card's table: EXECUTE PROCEDURE <name>, output NOU_VALOR.
struct TProcedimientoClave {
  QString StoredProcName;
  // Runs it on the connection and returns NOU_VALOR. Throws EDatabaseError on failure or
  // when the name is not a plain identifier.
  qint64 Ejecutar(const QString& conexion) const;
};

// Runs the callbacks of a save that stands (a card's, a line editor's): a failure of theirs is
// told, the save stays done.
void AvisarGuardado(const std::function<void()>& alGuardar, const std::function<void(qint64)>& alGuardarClave,
                    qint64 clave);

// A window just built (by its class's factory, which may reach a protected constructor), set up
// by `iniciar`; one whose set-up throws is deleted and the failure goes on to the caller.
template <class T, class F>
T* IniciarVentana(T* f, F&& iniciar) {
  try {
    iniciar(f);
  } catch (...) {
    delete f;
    throw;
  }
  return f;
}

class TfrmFicha;

// Where cards are shown: the main window's MDI area, or none (each card its own window; tests).
using TProveedorAreaMDI = std::function<QMdiArea*()>;
TProveedorAreaMDI& AreaMDIFichas();
// The change history of a card's row and the picker of another shop are the service slots
// Servicios().Marco.AbrirHistoricoFicha and .ElegirOptica (frame/data/Aperturas.h).

class TfrmFicha : public QWidget, public TConDerechos {
  Q_OBJECT

 public:
  using TAlGuardar = std::function<void()>;
  using TAlGuardarClave = std::function<void(qint64)>;

  // --- creation (Id -1: a new record) ----------------------------------------------------------
  // A window bound to no row (report forms, tools): cdsDatos stays closed and only the exit
  // button of the record buttons is shown.
  template <class T = TfrmFicha>
  static T* Create(QWidget* owner) {
    return IniciarVentana(new T(owner), [](T* f) {
      f->IniciarFicha(true);
      f->Mostrar();
    });
  }
  template <class T>
  static T* CreateCompleto(QWidget* owner, qint64 id, TAlGuardar alGuardar, TAlGuardarClave alGuardarClave,
                           TClientDataSet* datosNavegacion) {
    return IniciarVentana(new T(owner), [&](T* f) {
      f->IniciarFicha(false);
      f->AbrirFicha(id, std::move(alGuardar), std::move(alGuardarClave), datosNavegacion);
      f->Mostrar();
    });
  }
  // The same for a card whose constructor takes more than its owner: T(owner, argumentos...).
  template <class T, class... A>
  static T* CreateCompletoCon(QWidget* owner, qint64 id, TAlGuardar alGuardar, TAlGuardarClave alGuardarClave,
                              TClientDataSet* datosNavegacion, A&&... argumentos) {
    return IniciarVentana(new T(owner, std::forward<A>(argumentos)...), [&](T* f) {
      f->IniciarFicha(false);
      f->AbrirFicha(id, std::move(alGuardar), std::move(alGuardarClave), datosNavegacion);
      f->Mostrar();
    });
  }
  template <class T>
  static T* CreateNueva(QWidget* owner) {
    return CreateCompleto<T>(owner, -1, nullptr, nullptr, nullptr);
  }
  template <class T>
  static T* CreateNuevaAlGuardar(QWidget* owner, TAlGuardar alGuardar, TClientDataSet* datosNavegacion) {
    return CreateCompleto<T>(owner, -1, std::move(alGuardar), nullptr, datosNavegacion);
  }
  template <class T>
  static T* CreateNuevaAlGuardarClave(QWidget* owner, TAlGuardarClave alGuardarClave, TClientDataSet* datosNavegacion) {
    return CreateCompleto<T>(owner, -1, nullptr, std::move(alGuardarClave), datosNavegacion);
  }
  template <class T>
  static T* CreateConId(QWidget* owner, qint64 id) {
    return CreateCompleto<T>(owner, id, nullptr, nullptr, nullptr);
  }
  template <class T>
  static T* CreateConIdAlGuardar(QWidget* owner, qint64 id, TAlGuardar alGuardar, TClientDataSet* datosNavegacion) {
    return CreateCompleto<T>(owner, id, std::move(alGuardar), nullptr, datosNavegacion);
  }
  template <class T>
  static T* CreateConIdAlGuardarClave(QWidget* owner, qint64 id, TAlGuardarClave alGuardarClave,
                                      TClientDataSet* datosNavegacion) {
    return CreateCompleto<T>(owner, id, nullptr, std::move(alGuardarClave), datosNavegacion);
  }

  // The opener of card class T, for the registry (RegistrarFicha) or a list's ClaseFicha:
  // a null key opens a new row; both callbacks run when given. A stored row already shown by an
  // open card of class T is not opened twice: that card comes to the front with what is being
  // typed in it, and tells this caller of its saves too (its own navigation stays).
  template <class T>
  static TAbrirFicha Apertura() {
    return [](const TAperturaFicha& a) -> QWidget* {
      const qint64 id = a.id.isNull() ? -1 : a.id.toLongLong();
      TAlGuardarClave clave;
      if (a.alGuardarClave) clave = [k = a.alGuardarClave](qint64 c) { k(QVariant(c)); };
      if (id != -1)
        for (TfrmFicha* f : FichasAbiertas())
          if (typeid(*f) == typeid(T) && f->MuestraFilaGuardada(id)) {
            f->AtenderApertura(a.propietario, a.alGuardar, std::move(clave));
            return f;
          }
      return CreateCompleto<T>(a.propietario, id, a.alGuardar, std::move(clave), a.navegacion);
    };
  }
  // The cards open and not closing, oldest first.
  static QList<TfrmFicha*> FichasAbiertas();

  ~TfrmFicha() override;

  // --- operations ------------------------------------------------------------------------------
  // Reloads what depends on the current row; base: the shop panel. Runs after each open and
  // each new row.
  virtual void RefrescarRelacionats();
  // Base: writes what is being typed into the row. Overrides check their fields, show their
  // own message and return false to stop the save.
  virtual bool Validar();
  // Posts and applies the change log (with the nested rows) in one apply; false when the
  // server refused a row (already reported). Overrides post their own datasets first and
  // return the base's answer.
  virtual bool GrabarDatos();
  // Saves pending changes, asking first when `preguntar`. True when nothing was pending or the
  // row was validated and written.
  virtual bool Guardar(bool preguntar);
  // Closes the card, offering first to save. False when the card stays open.
  virtual bool Cerrar();
  bool CerrarConfirmando(bool preguntar, bool permitirCancelar);
  void AplicarDerechos();
  TDerechos ObtenerDerechos() const override { return Derechos; }
  // Whether the row is being edited or inserted or has unsaved changes.
  bool HayCambios() const;
  // The current row's key; -1 when there is no row or no key column.
  qint64 Clave() const;
  // Whether the card shows the stored row `id` (not a row being added).
  bool MuestraFilaGuardada(qint64 id) const;
  // Brings the card (its MDI sub-window) to the front and activates it.
  void TraerAlFrente();
  // Another opening of the row this card shows: the card comes to the front, and the caller's
  // callbacks run after the card's own on each save while `propietario` lives (always when
  // null). A caller already told of this card's saves is not added twice.
  void AtenderApertura(QWidget* propietario, TAlGuardar alGuardar, TAlGuardarClave alGuardarClave);

  // --- state -----------------------------------------------------------------------------------
  TDerechos Derechos;
  QString TituloFicha;
  QString CampoClave;
  QString CampoOculto;
  QString CampoOptica;
  QPointer<TClientDataSet> DatosNavegacion;
  int TablaHistorico = 0;
  TAlGuardar AlGuardar;
  TAlGuardarClave AlGuardarClave;
  // Where a new row is typed first, when the card knows better than the first empty field.
  QPointer<QWidget> CampoInicial;

  // --- components ------------------------------------------------------------------------------
  QFrame* ToolBar1;
  QToolButton* btnSortir;
  QToolButton* btnNou;
  QToolButton* btnGuardar;
  QToolButton* btnBorrar;
  QToolButton* btnPrimer;
  QToolButton* btnAnterior;
  QToolButton* btnSeguent;
  QToolButton* btnUltim;
  QToolButton* btnImprimir;
  QToolButton* btnDisenador;
  QLabel* PanelTienda;
  QMenu* mnuFicha;
  QAction* mnuCambiarOptica;
  QAction* mnuHistorico;
  TProcedimientoClave spGeneraID;
  TClientDataSet* cdsDatos;
  TDataSource* dsDatos;
  // Where a derived card lays out its controls.
  QWidget* Cuerpo() const { return cuerpo_; }

  // --- handlers (overrides call the base first) -----------------------------------------------
  virtual void FormCreate();
  virtual void btnSortirClick();
  virtual void btnNouClick();
  virtual void btnGuardarClick();
  virtual void btnBorrarClick();
  virtual void btnPrimerClick();
  virtual void btnAnteriorClick();
  virtual void btnSeguentClick();
  virtual void btnUltimClick();
  virtual void btnImprimirClick();
  virtual void btnDisenadorClick() {}
  virtual void cdsDatosAfterOpen();
  virtual void cdsDatosAfterInsert();
  virtual void cdsDatosBeforeEdit();
  virtual void cdsDatosAfterEdit();
  virtual void cdsDatosReconcileError(const EReconcileError& error);
  virtual void dsDatosStateChange() {}
  virtual void mnuCambiarOpticaClick();
  virtual void mnuHistoricoClick();

 protected:
  // Takes the rights; without Consultar throws EFicha "Sin permisos".
  explicit TfrmFicha(QWidget* owner);
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  // Opens the report designer on a template; saving needs the print and the modify rights.
  void MostrarDisenador(const QString& fichero);
  // A dataset of the card on the card's connection, named `nombre` (tests find it by name).
  TClientDataSet* NuevoDataSetFicha(const char* nombre, const QString& sql);

 private:
  void IniciarFicha(bool sinRegistro);
  void AbrirFicha(qint64 id, TAlGuardar alGuardar, TAlGuardarClave alGuardarClave, TClientDataSet* nav);
  void Mostrar();
  void EnfocarPrimerCampo();
  void BuscarCamposEspeciales();
  void Navegar(const std::function<void(TClientDataSet&)>& mover);
  void Liberar();
  static bool BotonActivo(const QToolButton* b);
  void NuevaFila();

  QWidget* cuerpo_;
  QPointer<QWidget> owner_;
  // The windows already told of this card's saves (its opener, those added by AtenderApertura).
  QList<QPointer<QWidget>> avisados_;
  struct TEstadosDisenados {
    bool autoEdit = true, guardar = true, borrar = true, nou = true, imprimir = false, disenador = false;
  };
  std::optional<TEstadosDisenados> disenado_;  // taken by the first AplicarDerechos
  bool guardadoFallido_ = false;  // the last Guardar stopped on validation or the server
  bool borrando_ = false;
  bool cerrando_ = false;
};
