#pragma once
// The cash count of a till's day: coins and notes counted against the estimate, the deposit
// into another account and the closing of the day.
#include <QDate>
#include <QPointer>
#include <array>
#include <functional>

#include "dataset/Money.h"
#include "frame/forms/Ficha.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TWzEdit;
class TfrxPreview;

class TfrmCaja_Cuadre : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmCaja_Cuadre(QWidget* owner);
  static TfrmCaja_Cuadre* CreateCuadre(QWidget* owner, qint64 cuenta, const QString& nombreCaja, QDate dia,
                                       std::function<void()> alRefrescar);

  // Reads the till's figures again.
  void CargarDatosCaja();
  // Deposit and closing in one transaction, then the opener's refresh. True when the day is
  // closed now; a closed day or a failure is shown.
  bool CerrarCaja();
  bool Validar() override;
  void Quantitats_Change();
  void txtImporteIngresarChange();
  void btnGuardarClick() override;
  void btnImprimirClick() override;
  virtual void btnRegularizarClick();
  virtual void btnVerInformeDiarioCajaClick();

  // The fifteen counts, in the order of CuadreValoresCentimos.
  std::array<QSpinBox*, 15> Cantidades;
  TWzEdit* txt_Efectivo;
  TWzEdit* txt_Tarjeta;
  TWzEdit* txtImporteIngresar;
  QLineEdit* txtApertura;
  QLineEdit* txtEntradas;
  QLineEdit* txtSalidas;
  QLineEdit* txtEntradasEfectivo;
  QLineEdit* txtEntradasTarjetas;
  QLineEdit* txtEntradasOtros;
  QLineEdit* txtTotalCaja;
  QLineEdit* txtCajaEstimada;
  QLineEdit* txtDiferencia;
  QLineEdit* txtImporteCierre;
  QComboBox* cmbCuentaIngreso;
  QGroupBox* frameCierre;
  QPushButton* btnRegularizar;
  QPushButton* btnVerInformeDiarioCaja;
  QPointer<TfrxPreview> Vista;

  Money CajaEstimada() const { return estimada_; }
  Money Diferencia() const { return diferencia_; }

 private:
  Money Importe(const QLineEdit* e) const;
  std::array<int, 15> Contados() const;
  qint64 cuenta_ = 0;
  QString nombreCaja_;
  QDate dia_;
  std::function<void()> alRefrescar_;
  QVariant ultimoCierre_;
  Money apertura_, entradas_, salidas_, estimada_, diferencia_;
  bool calculando_ = false;
};
