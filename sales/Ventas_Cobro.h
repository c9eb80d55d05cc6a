#pragma once
// A payment: one amount taken from a customer against a sale or an invoice, into a till or a
// bank account of the shop, and its printed receipt. The sales document and the invoice open it
// through the two constructors below (new payment) or TfrmFicha::CreateConIdAlGuardar (an
// existing one); it takes its opener's rights.
#include <QPointer>
#include <QVariant>

#include "dataset/Money.h"
#include "frame/forms/Ficha.h"
#include "report/Prepared.h"

class QLabel;
class QLineEdit;
class TfrxPreview;

class TfrmVentas_Cobro : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmVentas_Cobro(QWidget* owner);

  // A new payment of the sale `idVenta` (of the invoice `idFactura`) for `importe` with the
  // text `concepto`, payment form 1 and the first account offered. `alGuardar` runs after each
  // save; `navegacion` is the opener's payment list.
  static TfrmVentas_Cobro* CreateCobroVenta(QWidget* owner, qint64 idVenta, Money importe, const QString& concepto,
                                            TAlGuardar alGuardar, TClientDataSet* navegacion);
  static TfrmVentas_Cobro* CreateCobroFactura(QWidget* owner, qint64 idFactura, Money importe, const QString& concepto,
                                              TAlGuardar alGuardar, TClientDataSet* navegacion);

  // The accounts offered: visible bank accounts of any shop, the visible tills of the
  // payment's shop, and the account already on the payment.
  void RefrescarRelacionats() override;
  bool Validar() override;
  bool GrabarDatos() override;
  void cdsDatosAfterOpen() override;
  void cdsDatosAfterInsert() override;
  // Saves (asking), then shows the receipt in the preview on the receipt printer.
  void btnImprimirClick() override;

  // The receipt's pages for the saved payment. Throws EfrxError or the query's error.
  TfrxPreparedReport PrepararRecibo();
  // The receipt printer's name: [Tickets] "Cola Impresora Windows" (default "-"). The print
  // dialog starts on it when a printer has that name, else on the current printer.
  static QString ImpresoraRecibo();

  // The sale and the invoice the window was opened for (null when none).
  QVariant IdVenta, IdFactura;

  QLabel* lblOrigen;
  QLineEdit* txtOrigen;
  TWzLookupComboAvancat* cmbFormaPago;
  TWzLookupComboAvancat* cmbBancoCuenta;
  TWzDataAvancat* dtpFecha;
  QLineEdit* txtHora;
  TWzEditAvancat* txtConcepto;
  TWzEditAvancat* txtImporte;
  TWzMemoAvancat* memComentarios;
  QLineEdit* txtEmpleado;
  TClientDataSet* cdsFormasPago;
  TClientDataSet* cdsCuentas;
  TClientDataSet* qryRecibo;
  // The last receipt shown (null once closed).
  QPointer<TfrxPreview> Vista;

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  static TfrmVentas_Cobro* CrearCobro(QWidget* owner, const QVariant& idVenta, const QVariant& idFactura, Money importe,
                                      const QString& concepto, TAlGuardar alGuardar, TClientDataSet* navegacion);
  void MostrarOrigen();
  void MostrarEmpleado();
  void AbrirOrigen();
  void MostrarHora();
  void AceptarHora();
  QVariant importeGuardado_;  // VPA_IMPORTE as last read from or written to the database
};
