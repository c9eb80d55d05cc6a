#pragma once
// Corporate customers: a company that buys for its employees, kept as a CL_CLIENTES row marked
// corporate, its employees being the customers whose CLI_CC_ID names it. The card edits the
// company's row and lists its employees, quotations, sales, invoices and documents; the list
// is "CLI_Gestion" limited to corporate rows.
//
//   TfrmFicha::CreateNueva<TfrmClientes_Corporativos>(owner);
//   TfrmGestion::MostrarGestion<TfrmClientes_Corporativos_Gestion>(owner);
#include <QLineEdit>
#include <QVariant>
#include <QVariantList>

#include "customers/Clientes_Gestion_Lectura.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"

class QLabel;
class QPushButton;
class QTabWidget;
class TGridDatos;

// A customer row is corporate when its mark is above zero; the card writes 1.
bool EsClienteCorporativo(const QVariant& marca);
// The same rule as an SQL condition on the column of the alias given ("C" gives
// "COALESCE(C.CLI_CC_CLIENTE_CORPORATIVO, 0) > 0").
QString CondicionCorporativo(const QString& alias);
// The data module's cached corporate list, which the customer cards offer, read again (opened
// when closed); a failure is shown.
void RefrescarListaCorporativos();

class TfrmClientes_Corporativos : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmClientes_Corporativos(QWidget* owner);
  ~TfrmClientes_Corporativos() override;

  bool Validar() override;
  bool GrabarDatos() override;
  void RefrescarRelacionats() override;
  void cdsDatosAfterInsert() override;
  void FormCreate() override;

  // Makes the customer an employee of this company, written at once. Refuses (with a warning,
  // writing nothing) the company itself and any other corporate customer. True when written.
  bool AnadirEmpleado(qint64 idCliente);
  // Empties the selected employee's CLI_CC_ID at once, after a confirmation; the customer stays.
  void EliminarEmpleado();
  void EditarEmpleado();
  // Reloads the quotation, sale and invoice lists (after a sales document is saved).
  void RefrescarVentas();
  void RefrescarEmpleados();
  QWidget* Pagina(const QString& titulo) const;
  // Appends a document row with the file's name and bytes, written with the record. False (and a
  // message) when the file cannot be read.
  bool AdjuntarDocumento(const QString& fichero);
  // Files dropped on the card: each one is offered in turn and attached when accepted.
  void FicherosSoltados(const QStringList& ficheros);
  void EliminarDocumento();
  // The selected document opened with the desktop's program; a changed file is taken back into
  // the row (written with the record).
  void VerDocumento();

  // The quotations, sales and invoices, as on the customer card: a new one for the company (a new
  // company saved first), by key, copied, credited and deleted under the customer list's
  // sub-rights. Every document opened refreshes the three lists when saved.
  void NuevoDocumentoVenta(bool presupuesto);
  void NuevaFactura();
  void AbrirDocumentoVenta(qint64 id, bool presupuesto, bool navegar);
  void AbrirFactura(qint64 id);
  void EliminarVenta();
  void EliminarPresupuesto();
  void DuplicarVenta(bool presupuesto);
  void EliminarFactura();
  void DuplicarFactura(bool abono);
  // Enabled by the sub-actions' rights (no message) and by the windows being registered.
  void ActualizarBotonesVentas();

  TWzEditAvancat *txtNombreComercial, *txtRazonSocial, *txtDireccion, *txtPoblacion, *txtProvincia, *txtPais, *txtCP,
      *txtTelf1, *txtTelf2, *txtEmail, *txtCodigo, *txtNIF, *txtFechaAct;
  TWzLookupComboAvancat *cmbTipoFacturacion, *cmbTarifa;
  QLabel* lblTipoFacturacion;
  QTabWidget* pgcPaginas;
  TGridDatos *grdPresupuestos, *grdVentas, *grdFacturas, *grdEmpleados, *grdDocumentos;
  QPushButton *btnAnadirEmpleado, *btnEditarEmpleado, *btnEliminarEmpleado;
  QPushButton *btnAdjuntarDocumento, *btnVerDocumento, *btnEliminarDocumento;
  QPushButton *btnNuevoPresupuesto, *btnEditarPresupuesto, *btnDuplicarPresupuesto, *btnEliminarPresupuesto;
  QPushButton *btnNuevaVenta, *btnEditarVenta, *btnDuplicarVenta, *btnEliminarVenta;
  QPushButton *btnNuevaFactura, *btnEditarFactura, *btnDuplicarFactura, *btnAbonarFactura, *btnEliminarFactura;
  QPushButton* btnImprimirFacturacion;
  TClientDataSet *cdsPresupuestos, *cdsVentas, *cdsFacturas, *cdsEmpleados, *cdsDocumentos;

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  QWidget* CrearPagina(const QString& titulo, TGridDatos*& grid);
  void CrearBotonesVentas();
  int avisoAperturas_ = -1;
  void PonerEnEdicion();
  void ElegirEmpleado();
  void ResaltarPaginas();
};

class TfrmClientes_Corporativos_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmClientes_Corporativos_Gestion(QWidget* owner = nullptr);

  // The twelve values handed to "CLI_Gestion", in its parameter order.
  QVariantList ParametrosFiltro() const;
  void AplicarFiltro();

  void FormCreate() override;
  // After the base's refresh, the cached corporate list the customer cards offer is read again.
  void FichaGuardada(const QVariant& id) override;
  // The list prints nothing.
  void btnImprimirClick() override {}
  void cmbOpticaChange() override;

  QLineEdit *txtNombreComercial, *txtRazonSocial, *txtCodigo, *txtRefOptica, *txtTelefono, *txtPoblacion, *txtCP;

 private:
  TLecturaClientesGestion lectura_;
};
