#pragma once
// The movements of one account on one day; each opens the document behind it.
#include <QDate>
#include <QPointer>
#include <functional>

#include "frame/forms/Ficha.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TGridDatos;
class TfrxPreview;

// The card class that opens the source of a movement of kind `mtp`; empty when none does.
QString ClaseFichaMovimiento(int mtp);

class TfrmDiarioBase : public TfrmFicha {
  Q_OBJECT
 public:
  // Reads the day again and then the opener's refresh (its failures are ignored).
  void RefrescarDiario();
  virtual void btnVerMovimientoClick();
  void btnImprimirClick() override;

  TClientDataSet* spDiario;
  TGridDatos* gridDiario;
  QLabel* lblFecha;
  QLineEdit* txtEmpleado;
  QLineEdit* txtAlias;
  QPushButton* btnVerMovimiento;
  QPushButton* btnInformeDiarioCaja;
  QPointer<TfrxPreview> Vista;

 protected:
  explicit TfrmDiarioBase(QWidget* owner);
  void Iniciar(const QVariant& cuenta, const QString& nombreCuenta, QDate dia, const QVariant& formaPago,
               const QVariant& optica, const QString& nombreOptica, std::function<void()> alRefrescar);
  QWidget* Cabecera() const { return cabecera_; }
  // The bank view ignores a failed print.
  bool ImprimirEnSilencio = false;

 private:
  QWidget* cabecera_;
  QDate dia_;
  QString nombreCuenta_, nombreOptica_;
  std::function<void()> alRefrescar_;
};

class TfrmCaja_Diario : public TfrmDiarioBase {
  Q_OBJECT
 public:
  explicit TfrmCaja_Diario(QWidget* owner);
  static TfrmCaja_Diario* CreateDiario(QWidget* owner, qint64 cuenta, const QString& nombreCuenta, QDate dia,
                                       const QVariant& optica, const QString& nombreOptica, Money saldoInicial,
                                       Money saldoFinal, std::function<void()> alRefrescar);
  QLineEdit* txtSaldoInicial;
  QLineEdit* txtSaldoFinal;
};
