#pragma once
// Money moved from one till or bank account to another: out of the origin's ledger and into the
// destination's, on the same day.
#include <QVariant>

#include "frame/forms/Ficha.h"
#include "results/CajasEntidades_ES.h"

class QLineEdit;

// The origin accounts of a transfer, in the dataset's filter language: in till mode the active
// tills of the transfer's shop, otherwise the active bank accounts; always the row's own origin.
QString FiltroCuentasOrigen(TModoCuentas modo, const QVariant& optica, const QVariant& origen);
// The destination accounts in every mode: active bank accounts of any shop and active tills of
// the transfer's shop; always the row's own destination.
QString FiltroCuentasDestino(const QVariant& optica, const QVariant& destino);

class TfrmCajaEntidades_Transferencias : public TfrmFicha {
  Q_OBJECT
 public:
  // Mode none: the card the day views and the history open by key.
  explicit TfrmCajaEntidades_Transferencias(QWidget* owner);

  // New rows with a preset origin and destination (null: none).
  static TfrmCajaEntidades_Transferencias* CreateCaja(QWidget* owner, const QVariant& origen, const QVariant& destino,
                                                      TAlGuardar alGuardar, TClientDataSet* navegacion);
  static TfrmCajaEntidades_Transferencias* CreateEntidad(QWidget* owner, const QVariant& origen, const QVariant& destino,
                                                         TAlGuardar alGuardar, TClientDataSet* navegacion);
  static TfrmCajaEntidades_Transferencias* CreateCajaConId(QWidget* owner, const QVariant& origen, const QVariant& destino,
                                                           TAlGuardar alGuardar, TClientDataSet* navegacion, qint64 id);
  static TfrmCajaEntidades_Transferencias* CreateEntidadConId(QWidget* owner, const QVariant& origen,
                                                              const QVariant& destino, TAlGuardar alGuardar,
                                                              TClientDataSet* navegacion, qint64 id);

  void FormCreate() override;
  void cdsDatosAfterOpen() override;
  void cdsDatosAfterInsert() override;
  void cdsDatosReconcileError(const EReconcileError& error) override;
  void RefrescarRelacionats() override;
  bool Validar() override;

  TModoCuentas Modo() const { return modo_; }

  TWzDataAvancat* dtpFecha;
  QLineEdit* txtHora;
  TWzEditAvancat* txtConcepto;
  TWzEditAvancat* txtImporte;
  TWzLookupComboAvancat* cmbCuenta_Desde_Cajas;
  TWzLookupComboAvancat* cmbCuenta_Hasta;
  QLineEdit* txtEmpleado;
  TWzMemoAvancat* memComentarios;
  TClientDataSet* cdsOrigen;
  TClientDataSet* cdsDestino;

 private:
  void MostrarFila();
  static void Filtrar(TClientDataSet* ds, const QString& filtro);
  TModoCuentas modo_ = TModoCuentas::Ninguno;
  QVariant origenPreset_, destinoPreset_;
};
