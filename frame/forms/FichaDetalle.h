#pragma once
// The line editor: a small window that edits one line of a detail dataset of an open record
// card (the lines of a sale, of an order, the due dates of an invoice). It works on a second
// cursor over the card's own detail dataset (same rows and change log, its own position), so
// what is typed shows at once in the card's grid; it writes nothing to the database: the lines
// are written when the card saves the document. Every change of a line puts the card's main
// dataset in edit, so the card's save and close see it.
//
// A derived editor, in its constructor, sets the window title and spGeneraID when the lines
// take their key from a procedure, and builds its controls inside Cuerpo() bound to dsDatos.
// It overrides Validar and RefrescarRelacionats (calling the base first). It is created only
// through the factories below; its constructor takes the owner and is public, or protected
// with `friend class TfrmFichaDetalle;`.
//
// The card's after-insert handler of the lines (AlInsertarDetalle) runs for each new line with
// the editor's cursor as its argument: it must set the values through that argument.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "dataset/ClientDataSet.h"
#include "frame/data/Derechos.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/WzControles.h"

class QFrame;
class QToolButton;

class TfrmFichaDetalle : public QWidget, public TConDerechos {
  Q_OBJECT

 public:
  using TAlGuardar = std::function<void()>;
  using TAlGuardarClave = std::function<void(qint64)>;

  // --- creation: the detail dataset comes before the master, a callback last ----------------
  template <class T = TfrmFichaDetalle>
  static T* CreateCompleto(QWidget* owner, TClientDataSet* detalle, TClientDataSet* maestro, bool nueva,
                           TAlGuardar alGuardar, TAlGuardarClave alGuardarClave) {
    return IniciarVentana(new T(owner), [&](T* f) {
      f->Iniciar(detalle, maestro, nueva, std::move(alGuardar), std::move(alGuardarClave));
      f->Mostrar();
    });
  }
  template <class T = TfrmFichaDetalle>
  static T* CreateNueva(QWidget* owner, TClientDataSet* detalle, TClientDataSet* maestro) {
    return CreateCompleto<T>(owner, detalle, maestro, true, nullptr, nullptr);
  }
  template <class T = TfrmFichaDetalle>
  static T* CreateNuevaAlGuardar(QWidget* owner, TClientDataSet* detalle, TClientDataSet* maestro, TAlGuardar alGuardar) {
    return CreateCompleto<T>(owner, detalle, maestro, true, std::move(alGuardar), nullptr);
  }
  template <class T = TfrmFichaDetalle>
  static T* CreateNuevaAlGuardarClave(QWidget* owner, TClientDataSet* detalle, TClientDataSet* maestro,
                                      TAlGuardarClave alGuardarClave) {
    return CreateCompleto<T>(owner, detalle, maestro, true, nullptr, std::move(alGuardarClave));
  }
  template <class T = TfrmFichaDetalle>
  static T* CreateEditar(QWidget* owner, TClientDataSet* detalle, TClientDataSet* maestro) {
    return CreateCompleto<T>(owner, detalle, maestro, false, nullptr, nullptr);
  }
  template <class T = TfrmFichaDetalle>
  static T* CreateEditarAlGuardar(QWidget* owner, TClientDataSet* detalle, TClientDataSet* maestro, TAlGuardar alGuardar) {
    return CreateCompleto<T>(owner, detalle, maestro, false, std::move(alGuardar), nullptr);
  }
  template <class T = TfrmFichaDetalle>
  static T* CreateEditarAlGuardarClave(QWidget* owner, TClientDataSet* detalle, TClientDataSet* maestro,
                                       TAlGuardarClave alGuardarClave) {
    return CreateCompleto<T>(owner, detalle, maestro, false, nullptr, std::move(alGuardarClave));
  }

  ~TfrmFichaDetalle() override;

  // --- operations ------------------------------------------------------------------------------
  // Base: writes what is being typed into the line. Overrides check the line, show their own
  // message and return false.
  virtual bool Validar();
  // Empty in the base; runs after creation, after each new line and each move.
  virtual void RefrescarRelacionats() {}
  // Posts the line into the card's lines (never to the database) and runs the callbacks.
  virtual void GrabarDatos();
  // Posts the line being edited, asking first when `preguntar`. False when the answer was No
  // (the line's changes are dropped) or the line failed validation (it stays in edit).
  bool Guardar(bool preguntar);
  // Guardar(true), then the window goes; a line that fails validation keeps it open.
  virtual bool Cerrar();
  TDerechos ObtenerDerechos() const override { return Derechos; }

  // --- state -----------------------------------------------------------------------------------
  TDerechos Derechos;
  QPointer<TClientDataSet> DatosDetalle;
  QPointer<TClientDataSet> DatosMaestro;
  TClientDataSet::TDataSetNotify AlInsertarDetalle;
  TAlGuardar AlGuardar;
  TAlGuardarClave AlGuardarClave;
  QString TituloFicha;
  QString CampoClave;
  QString CampoOculto;
  QString CampoOptica;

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
  TProcedimientoClave spGeneraID;
  TClientDataSet* cdsDatos;  // the second cursor over DatosDetalle
  TDataSource* dsDatos;
  QWidget* Cuerpo() const { return cuerpo_; }

  // --- handlers (overrides call the base first) -----------------------------------------------
  virtual void FormCreate() {}
  virtual void btnSortirClick();
  virtual void btnNouClick();
  virtual void btnGuardarClick();
  virtual void btnBorrarClick();
  virtual void btnPrimerClick();
  virtual void btnAnteriorClick();
  virtual void btnSeguentClick();
  virtual void btnUltimClick();
  virtual void btnImprimirClick();
  virtual void dsDatosStateChange();
  virtual void cdsDatosAfterInsert();
  virtual void cdsDatosAfterEdit();
  virtual void cdsDatosAfterDelete();
  virtual void cdsDatosBeforeEdit();
  virtual void cdsDatosAfterScroll();
  virtual void cdsDatosAfterPost() {}

 protected:
  explicit TfrmFichaDetalle(QWidget* owner);
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Iniciar(TClientDataSet* detalle, TClientDataSet* maestro, bool nueva, TAlGuardar alGuardar,
               TAlGuardarClave alGuardarClave);
  void Mostrar();
  void Navegar(const std::function<void(TClientDataSet&)>& mover);
  void MaestroEnEdicion();
  void Liberar();
  bool Editando() const;

  QWidget* cuerpo_;
  QPointer<QWidget> owner_;
  bool validacionFallida_ = false;
  bool borrando_ = false;
  bool cerrando_ = false;
};
