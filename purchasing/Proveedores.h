#pragma once
// The supplier card: the supplier's row with its discounts by product area (nested, saved with
// it), and tabs over its brands and lens supplements, contacts, addresses, comments, delivery
// notes and sales by month. The contact and address cards edit one row of a supplier's.
//
//   TfrmFicha::CreateConId<TfrmProveedor>(owner, id);
//   TfrmContacto::CreateNuevoParaProveedor(owner, list, refresh, supplierKey);
#include <QString>

#include "frame/forms/Ficha.h"
#include "report/Prepared.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;
class TGridDatos;
class TWzBuscarFitxa;
class QChartView;

class TfrmProveedor : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmProveedor(QWidget* owner);

  void RefrescarRelacionats() override;
  bool Validar() override;
  void cdsDatosAfterInsert() override;

  // Rereads the supplier's brands (first the data module's list when `refrescar`) and paints
  // the group buttons: black with brands, teal without.
  void CargarMarcas(bool refrescar);
  void RefrescarMarcas() { CargarMarcas(true); }
  // 1 frames, 2 lenses, 3 contact lenses, 4 hearing aids, 5 others; 0 none.
  int GrupoSeleccionado() const;
  void SeleccionarGrupo(int grupo);
  // Adds this supplier as an alternative supplier of the brand, once.
  // Opens the brand picker on the pressed group; every brand picked becomes one of this supplier.
  void AsociarMarcas();
  void AsociarMarca(qint64 marca);
  void EliminarMarca();
  // The brand card: a new brand of the group shown, or the brand selected (the lens card for lenses).
  // In the supplements' view, the supplement card.
  void NuevaMarca();
  void EditarMarca();
  // The brand grid as shown, titled with the trade name and the group, in preview.
  void ImprimirMarcas();
  TfrxPreparedReport PrepararMarcas();
  QString TituloImpresionMarcas;
  void FusionarMarca();
  // Hands the current discount row to the brands and products of the supplier, its area and
  // its category, in one transaction.
  void btnAplicarDescuentosClick();
  void NuevoContacto();
  void EditarContacto();
  void EliminarContacto();
  void NuevaDireccion();
  void EditarDireccion();
  void EliminarDireccion();
  void NuevoDescuento();
  void EliminarDescuento();
  void CargarAlbaranes();
  void EditarAlbaran();
  // The supplier's invoices of the month and year chosen, narrowed to the state chosen.
  void CargarFacturas();
  void FiltrarFacturas();
  void EditarFactura();
  void CargarVentas();

  // The group buttons' caption colours.
  static const QColor& ColorConMarcas();
  static const QColor& ColorSinMarcas();

  TClientDataSet *cdsMarcas, *cdsSuplementos, *cdsContactos, *cdsDirecciones, *cdsAlbaranes, *cdsVentas,
      *cdsRecDtos, *cdsSubgrupos, *cdsFacturas;
  QTabWidget* pcDatos;
  QWidget *tsMarcas, *tsContactos, *tsDirecciones, *tsComentarios, *tsAlbaranes, *tsVentas, *tsRecDtos,
      *tsFacturas;
  TWzEditAvancat *txtNombreComercial, *txtRazonSocial, *txtCIF, *txtCuenta, *txtCuentaContable, *txtEMail,
      *txtTelfPedidos1, *txtTelfPedidos2, *txtTelfSecretaria, *txtFax, *txtMovil, *txtURL, *txtURLLogin,
      *txtURLPassword, *txtFormaPago, *txtFormaPagoNombre, *txtIVA, *txtRecEq, *txtDiaPago1, *txtDiaPago2,
      *txtMesNoPago, *txtDtoGral, *txtDtoPP, *txtPeriodicidad;
  TWzCheckAvancat *chkActualizarTarifa, *chkPagosPeriodicos, *chkConfidencial;
  TWzMemoAvancat* memComentarios;
  QToolButton *btnMonturas, *btnCristales, *btnLentillas, *btnAudifonos, *btnOtros, *btnVerMarcas,
      *btnVerSuplementos;
  QToolButton *btnMarca_Nueva, *btnMarca_Editar, *btnMarca_Eliminar, *btnMarca_Fusionar, *btnAsociarMarcas,
      *btnMarca_Imprimir;
  QToolButton *btnContacto_Nuevo, *btnContacto_Editar, *btnContacto_Eliminar;
  QToolButton *btnDireccion_Nueva, *btnDireccion_Editar, *btnDireccion_Eliminar;
  QToolButton *btnDescuento_Nuevo, *btnDescuento_Eliminar, *btnAplicarDescuentos;
  QToolButton* btnAlbaran_Editar;
  QToolButton* btnFactura_Editar;
  TGridDatos *gridMarcas, *gridSuplementos, *gridContactos, *gridDirecciones, *gridAlbaranes, *gridRecDtos,
      *gridFacturas;
  QComboBox *cmbAlbMes, *cmbAlbAnyo, *cmbVentasAnyo, *cmbVentasArea, *cmbFacMes, *cmbFacAnyo, *cmbFacEstado;
  QLabel *lblUnidades[12], *lblImportes[12], *lblTotalUnidades, *lblTotalImporte;
  QChartView* chartVentas;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QToolButton* BotonGrupo(int grupo) const;
  void FiltrarMarcas();
  void VerSuplementos(bool suplementos);
  bool VerSuplementosActivo() const;
  void PonerEnEdicion();
  void CambioNombreComercial();
  void CambioCuentaContable();
  qint64 Proveedor() const;
  int filaMarca_ = -1;  // the brand row the user last clicked
  bool cargando_ = false;
  TWzBuscarFitxa* buscarFormaPago_;
};

class TfrmContacto : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmContacto(QWidget* owner);
  static TfrmContacto* CreateNuevoParaProveedor(QWidget* owner, TClientDataSet* navegacion, TAlGuardar alGuardar,
                                                qint64 proveedor);
  static TfrmContacto* CreateExistente(QWidget* owner, TClientDataSet* navegacion, TAlGuardar alGuardar, qint64 id);
  void cdsDatosAfterInsert() override;
  void RefrescarRelacionats() override;
  qint64 ProveedorContacto = 0;
  TWzEditAvancat *txtNombre, *txtApellidos, *txtTelefono, *txtMovil, *txtCargo, *txtEMail;
  TWzLookupComboAvancat* cmbTratamiento;
  TWzMemoAvancat* memComentarios;
};

class TfrmDireccion : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmDireccion(QWidget* owner);
  static TfrmDireccion* CreateNuevoParaProveedor(QWidget* owner, TClientDataSet* navegacion, TAlGuardar alGuardar,
                                                 qint64 proveedor);
  static TfrmDireccion* CreateExistente(QWidget* owner, TClientDataSet* navegacion, TAlGuardar alGuardar, qint64 id);
  void cdsDatosAfterInsert() override;
  void RefrescarRelacionats() override;
  qint64 ProveedorDireccion = 0;
  TWzEditAvancat *txtNombre, *txtVia, *txtDireccion, *txtNumero, *txtBloque, *txtPiso, *txtPuerta, *txtPoblacion,
      *txtCP, *txtProvincia, *txtPais;
  TWzMemoAvancat* memComentarios;
};
