#pragma once
// The monthly ledger of a till: one line per day with its balances, closing and reopening days,
// the cash count, the day's movements and the printed month with its chart.
#include <QDate>
#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>

#include "frame/forms/Ficha.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TGridDatos;
class TfrxPreview;

// The ledger's chart: collections (red) and payments (navy) by day of month, 640 × 360.
QImage GraficoDiarioMayor(TClientDataSet* diario);

// A clone of the cached accounts through `filtro` into a combo: first `textoVacio` (no key),
// then each account's CUE_ALIAS with its CUE_ID.
void LlenarComboCuentas(QComboBox* combo, const QString& filtro, const QString& textoVacio);
// The key of a combo's current item, null for the empty one.
QVariant ClaveCombo(const QComboBox* combo);

// What both ledgers share: the month's rows, the grid, the day view and the print.
class TfrmDiarioMayorBase : public TfrmFicha {
  Q_OBJECT
 public:
  virtual void RefrescarDades() = 0;
  virtual void btnDiarioClick() = 0;
  virtual void btnTransferenciaClick();
  void btnImprimirClick() override;

  TClientDataSet* spDiarioMayor;
  TGridDatos* gridDatos;
  QComboBox* cmbMes;
  QComboBox* cmbAno;
  QComboBox* cmbCuentas;
  QLineEdit* txtEmpleado;
  QPushButton* btnDiario;
  QPushButton* btnTransferencia;
  // The preview of the last print (for its owner and for tests).
  QPointer<TfrxPreview> Vista;

 protected:
  explicit TfrmDiarioMayorBase(QWidget* owner);
  // Opens spDiarioMayor with the parameters under the hourglass.
  void AbrirDiario(const QVariant& mes, const QVariant& ano, const QVariant& cuenta, const QVariant& formaPago,
                   const QVariant& optica);
  // The current row's date; invalid when there is no row.
  QDate FechaActual() const;
  bool CerradoActual() const;
  virtual QString Plantilla() const = 0;
  virtual QString EmpresaInforme() const = 0;
  QWidget* Filtros() const { return filtros_; }

 private:
  QWidget* filtros_;
};

class TfrmCaja_DiarioMayor : public TfrmDiarioMayorBase {
  Q_OBJECT
 public:
  explicit TfrmCaja_DiarioMayor(QWidget* owner);
  void FormCreate() override;
  void RefrescarDades() override;
  void btnDiarioClick() override;
  virtual void btnCerrarClick();
  virtual void btnAbrirClick();
  virtual void btnCuadrarClick();

  QPushButton* btnCerrar;
  QPushButton* btnAbrir;
  QPushButton* btnCuadrar;

 protected:
  QString Plantilla() const override { return QStringLiteral("Caja_DiarioMayor.frf"); }
  QString EmpresaInforme() const override;
};
