#pragma once
// The card of an ophthalmologist or collaborator who sends customers: its row of
// AX_OFTALMOLOGOS, and for a period of each tab the eye tests, keratometries, sales and
// money collected that came from it.
#include <QDate>
#include <functional>

#include "frame/forms/Ficha.h"

class QPushButton;
class QTabWidget;
class TGridDatos;
class TWzCheckAvancat;
class TWzDataAvancat;
class TWzMemoAvancat;

// Today as the card counts the month its lists start on. Tests replace it.
std::function<QDate()>& HoyOftalmologos();

// The receipts of the collaborator's sales: the down payment of each sale dated in the range
// (by the sale's date) and every payment dated in the range, each payment a row of its own
// (VPA_ID: the payment's key, null for a down payment), so that equal payments are all counted.
// ID is the sale the receipt belongs to.
extern const char* const SqlCobrosOftalmologo;

class TfrmOftalmologo : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  enum TLista { Optometrias, Queratometrias, Ventas, Cobros, NumListas };

  // One tab's list with its own period.
  struct TPagina {
    QWidget* pagina = nullptr;
    TClientDataSet* datos = nullptr;
    TGridDatos* grid = nullptr;
    TWzDataAvancat *desde = nullptr, *hasta = nullptr;
    QPushButton *editar = nullptr, *imprimir = nullptr;
  };
  const TPagina& Pagina(TLista l) const { return paginas_[l]; }
  ~TfrmOftalmologo() override;

  void FormCreate() override;
  void RefrescarRelacionats() override;
  void cdsDatosAfterInsert() override;
  // Reads a tab's list again for its two dates; an error reaches the error box and the card stays.
  void CargarLista(TLista l);
  // Opens the examination, keratometry or sale behind the current row (a receipt: its sale).
  void EditarFila(TLista l);
  void ImprimirLista(TLista l);

  QTabWidget* pgcDatos;
  QWidget* tsComentarios;
  TWzEditAvancat *txtCodigo, *txtNombre, *txtDireccion, *txtPoblacion, *txtProvincia, *txtCodigoPostal, *txtTelefono;
  TWzCheckAvancat* chkOftalmologo;
  TWzMemoAvancat* memComentarios;

 protected:
  explicit TfrmOftalmologo(QWidget* owner);

 private:
  void CrearPagina(TLista l, const QString& titulo, const char* nombre, TClientDataSet* datos, const QString& editar);
  void PrepararColumnas(TLista l);
  void ActualizarBotones();
  TPagina paginas_[NumListas];
  bool cargando_ = false;  // the dates being set: no list is read
  int avisoAperturas_ = -1;
};
