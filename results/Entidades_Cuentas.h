#pragma once
// A bank account of a bank: its card, opened from the bank's card.
#include "frame/forms/Ficha.h"

class TfrmEntidades_Cuentas : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  // A new account of the bank `idEntidad`.
  static TfrmEntidades_Cuentas* CreateNuevaCuenta(QWidget* owner, qint64 idEntidad, TAlGuardar alGuardar,
                                                  TClientDataSet* navegacion);
  static TfrmEntidades_Cuentas* CreateCuenta(QWidget* owner, qint64 idCuenta, TAlGuardar alGuardar,
                                             TClientDataSet* navegacion);

  void RefrescarRelacionats() override;
  void cdsDatosAfterInsert() override;
  // Warns, without refusing, when the control digits do not match the rest of the number.
  bool Validar() override;
  bool GrabarDatos() override;

  // The bank the card's new rows belong to; 0 until known.
  qint64 IdEntidad() const { return idEntidad_; }

  TWzEditAvancat *txtEntidad, *txtOficina, *txtDC, *txtNumero, *txtAlias;
  TWzMemoAvancat* memComentarios;

 protected:
  explicit TfrmEntidades_Cuentas(QWidget* owner);

 private:
  qint64 idEntidad_ = 0;
};
