#pragma once
// "Factura Proforma": the proforma invoice of a corporate client that is an optician shop. Its
// lines come from the client's delivery notes (or are typed), with an overall discount, a
// breakdown by VAT and surcharge rate, and due dates from a payment term on which the payments
// are recorded against a till or bank account. The invoice and its three nested datasets are
// written in the card's one apply. The rules are FacturasCC (CC_Factura_Reglas.h).
//
//   FacturarAlbaranCC(owner, idCliente, idAlbaran);   // a new invoice of a note's pending lines
#include <QPointer>
#include <QSet>

#include "customers/CC_Factura_Reglas.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/FichaDetalle.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class TGridDatos;
class TWzBuscarFitxa;

class TfrmCC_Factura : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmCC_Factura(QWidget* owner);

  // Puts the header in edit and sets the client.
  void AsignarCliente(qint64 CCC_ID);
  // Adds the note's lines that no other invoice names and this one does not hold yet.
  void AnadirAlbaran(qint64 CCA_ID);
  // Discount, totals and breakdown; the due dates are offered again when the total changed.
  void CalcularTotales();
  // Rebuilds the due dates from the payment term, asking first when there are some.
  void CalcularVencimientos();

  bool Validar() override;
  void cdsDatosReconcileError(const EReconcileError& error) override;
  void FormCreate() override;
  void RefrescarRelacionats() override;
  void cdsDatosAfterInsert() override;
  void btnBorrarClick() override;

  void btnAnadirAlbaranClick();
  void btnLineas_NuevaClick();
  void btnLineas_EditarClick();
  void btnLineas_EliminarClick();
  void btnVtos_NuevoClick();
  void btnVtos_EditarClick();
  void btnVtos_EliminarClick();
  void btnVerClienteClick();
  void BuscarFormaPago();

  FacturasCC::TReglasFacturaCC Reglas;
  TClientDataSet *cdsLineas, *cdsDesglose, *cdsVencimientos, *cdsFormasPago, *cdsAlbaranes;
  TDataSource *dsLineas, *dsVencimientos;
  QLineEdit *txtClienteComercial, *txtClienteContacto, *txtClienteCIF, *txtClienteDireccion, *txtClientePoblacion,
      *txtClienteCP;
  TWzEditAvancat *txtNumero, *txtConcepto, *txtFormaPago, *txtFormaPagoNombre, *txtDto, *txtImporteDto,
      *txtImporteBase, *txtImporteIva, *txtImporteRecEq, *txtImporteTotal;
  TWzDataAvancat* datFecha;
  TWzMemoAvancat* memComentarios;
  QTabWidget* pgcFactura;
  TGridDatos *gridLineas, *gridVencimientos, *gridDesglose;
  QPushButton *btnVerCliente, *btnAnadirAlbaran, *btnLineas_Nueva, *btnLineas_Editar, *btnLineas_Eliminar,
      *btnVtos_Nuevo, *btnVtos_Editar, *btnVtos_Eliminar;
  TWzBuscarFitxa *buscarFormaPago, *buscarAlbaran;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QString Conexion() const { return cdsDatos->ConnectionName(); }
  qint64 Entero(const char* campo) const;
  qint64 NuevaClave(const char* tabla) const;
  QSet<qint64> LineasAlbaranEnFactura() const;
  void PonerEnEdicion();
  void LeerCliente();
  void NuevaLinea(TClientDataSet& l);
  void NuevoVencimiento(TClientDataSet& v);
  void PrepararLineas();
  void PrepararVencimientos();
  void txtFormaPagoExit();
  bool calculando_ = false;
  bool cargando_ = false;
};

// The line editor: base and total follow units, price, discount and rates as they are typed.
class TfrmCC_Factura_Linea : public TfrmFichaDetalle {
  Q_OBJECT
 public:
  explicit TfrmCC_Factura_Linea(QWidget* owner);
  void FormCreate() override;
  void CalculaBase();
  void CalculaTotal();
  TWzEditAvancat *txtConcepto, *txtAlbaran, *txtUnidades, *txtPVC, *txtDto, *txtIva, *txtRecEq, *txtBase, *txtTotal;
};

// The due-date editor: amount, due date and the payment (date, collection method, account).
class TfrmCC_Factura_Vencimiento : public TfrmFichaDetalle {
  Q_OBJECT
 public:
  explicit TfrmCC_Factura_Vencimiento(QWidget* owner);
  void RefrescarRelacionats() override;
  bool Validar() override;
  // The invoice's shop: its tills, and the bank accounts of every shop.
  qint64 OpticaFactura = 0;
  TClientDataSet* cdsCuentas;
  TWzEditAvancat* txtImporte;
  TWzDataAvancat *datVencimiento, *datPago;
  TWzLookupComboAvancat *cmbFormaPago, *cmbCuenta;
};

// A new invoice card of the client with the note's pending lines (the note's "Facturar
// Albarán"). The card, owned by `owner`.
TfrmCC_Factura* FacturarAlbaranCC(QWidget* owner, qint64 CCC_ID, qint64 CCA_ID);

// CCF_Borrar in a transaction of its own. False, with the warning, when a payment of the invoice
// lies in a closed day; any other failure throws.
bool BorrarFacturaCC(const QString& conexion, qint64 CCF_ID);
