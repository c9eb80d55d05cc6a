#pragma once
// Other entries and exits of tills and bank accounts: money put in or taken out by hand (a cash
// float, a small expense, a bank charge, the regularisation of a cash count). The sign of the
// movement comes from ESA_ENTRADA / ESA_SALIDA, never from the amount.
#include <QDate>
#include <QVariant>

#include "dataset/Money.h"
#include "frame/forms/Ficha.h"

class QLineEdit;

// Which accounts a movement card offers.
enum class TModoCuentas { Ninguno, Caja, Entidad, Regularizacion };

// The accounts an entry or exit may name, in the dataset's filter language, from the row's shop
// and account: the mode's active accounts plus always the row's own account (cancelled or of
// another shop). Empty: every account.
QString FiltroCuentasES(TModoCuentas modo, const QVariant& optica, const QVariant& cuenta);
// A time column as "HH:MM"; empty when null.
QString FormatHora(const QVariant& hora);
// The card's caption for its mode and kind.
QString TituloES(TModoCuentas modo, bool entrada);
// Whether an account of the cached list is a till.
bool EsCaja(const QVariant& cuenta);

// What the movement cards (entries and exits, transfers) do alike, over their own columns:
// a read-only box the focus skips, for what the card shows and nobody types;
QLineEdit* CajaInformativa(QWidget* padre, const char* nombre);
// a new row stamped with today's date alone, the hour and minute of now and the session's employee;
void SellarMovimiento(TClientDataSet* ds, const char* fecha, const char* hora, const char* empleado);
// the row's time and its employee's name in their boxes (empty without a row);
void MostrarHoraEmpleado(TClientDataSet* ds, const char* hora, const char* empleado, QLineEdit* txtHora,
                         QLineEdit* txtEmpleado);
// and the amount above zero (the direction is never the sign's), else the warning and the focus on
// its box. True when it is.
bool ImporteMovimientoValido(TClientDataSet* ds, const char* importe, QWidget* caja);

class TfrmCajasEntidades_ES : public TfrmFicha {
  Q_OBJECT
 public:
  // Mode none, an exit for new rows: the card the day views and the history open by key.
  explicit TfrmCajasEntidades_ES(QWidget* owner);

  // A till's cash-count difference: an entry of its absolute value when `importe` < 0, else an
  // exit, dated `dia`.
  static TfrmCajasEntidades_ES* CreateRegularizacion(QWidget* owner, qint64 cuenta, QDate dia, Money importe,
                                                     TAlGuardar alGuardar);
  // New rows; `cuenta` null or 0: no preset account.
  static TfrmCajasEntidades_ES* CreateEntradaCaja(QWidget* owner, const QVariant& cuenta, TAlGuardar alGuardar,
                                                  TClientDataSet* navegacion);
  static TfrmCajasEntidades_ES* CreateSalidaCaja(QWidget* owner, const QVariant& cuenta, TAlGuardar alGuardar,
                                                 TClientDataSet* navegacion);
  static TfrmCajasEntidades_ES* CreateEntradaEntidad(QWidget* owner, const QVariant& cuenta, TAlGuardar alGuardar,
                                                     TClientDataSet* navegacion);
  static TfrmCajasEntidades_ES* CreateSalidaEntidad(QWidget* owner, const QVariant& cuenta, TAlGuardar alGuardar,
                                                    TClientDataSet* navegacion);
  // An existing row; the window's entry/exit state is the row's.
  static TfrmCajasEntidades_ES* CreateCajaConId(QWidget* owner, const QVariant& cuenta, TAlGuardar alGuardar,
                                                TClientDataSet* navegacion, qint64 id);
  static TfrmCajasEntidades_ES* CreateEntidadConId(QWidget* owner, const QVariant& cuenta, TAlGuardar alGuardar,
                                                   TClientDataSet* navegacion, qint64 id);

  void FormCreate() override;
  void cdsDatosAfterOpen() override;
  void cdsDatosAfterInsert() override;
  void cdsDatosReconcileError(const EReconcileError& error) override;
  virtual void cdsDatosESA_IMPORTEChange();
  void RefrescarRelacionats() override;
  bool Validar() override;
  bool GrabarDatos() override;

  TModoCuentas Modo() const { return modo_; }
  bool Entrada() const { return entrada_; }

  TWzDataAvancat* dtpFecha;
  QLineEdit* txtHora;
  TWzEditAvancat* txtConcepto;
  TWzEditAvancat* txtImporte;
  TWzLookupComboAvancat* cmbBancoCuenta;
  QLineEdit* txtEmpleado;
  TWzMemoAvancat* memComentarios;
  TClientDataSet* cdsCuentas;

 private:
  void MostrarFila();
  TModoCuentas modo_ = TModoCuentas::Ninguno;
  bool entrada_ = false;
  bool entradaDeLaFila_ = false;  // the open constructors take the state of the row they open
  QVariant cuentaPreset_;
  // The amount changed since the row was read or last saved: a till's drawer opens at the save.
  bool importeCambiado_ = false;
};
