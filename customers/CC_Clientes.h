#pragma once
// Corporate clients (CC_CLIENTE): companies whose employees are patients here and optician shops
// that buy from this one, apart from the corporate customers kept as customer rows. Two lists,
// one for each kind, and the card with the client's delivery notes, proforma invoices, patients
// and sales.
//
//   TfrmGestion::MostrarGestion<TfrmCC_Empresa_Gestion>(owner);
//   TfrmCC_Cliente::CreateOptica(owner, alGuardar, navegacion);
#include <QString>

#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TGridDatos;

// The entries of a year selector ("(Todos)", then 1900 to 2100) and of a month selector
// ("(Todos)", "Enero" ... "Diciembre"), and the value an entry stands for: -1 for "(Todos)" or
// no entry, else the year 1899 + i or the month i.
QStringList EntradasAnoCC();
QStringList EntradasMesCC();
int ValorAnoCC(int entrada);
int ValorMesCC(int entrada);

// The list of one kind of client: trade and legal names matched literally as typed, soft delete,
// and the data module's cached corporate list read again after each load.
class TfrmCC_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  enum class TTipo { Empresa, Optica };
  TfrmCC_Gestion(QWidget* owner, TTipo tipo);

  void FormCreate() override;
  void AltaFicha() override;
  void cdsDatosAfterRefresh() override;
  // Filters the rows read with the two boxes as they stand.
  void AplicarFiltroNombres();

  QLineEdit *txtRazonSocial, *txtNombreComercial;

 private:
  void RefrescarCorporativos();
  TTipo tipo_;
  QString razon_, comercial_;
};

class TfrmCC_Empresa_Gestion : public TfrmCC_Gestion {
  Q_OBJECT
 public:
  explicit TfrmCC_Empresa_Gestion(QWidget* owner = nullptr) : TfrmCC_Gestion(owner, TTipo::Empresa) {}
};

class TfrmCC_Optica_Gestion : public TfrmCC_Gestion {
  Q_OBJECT
 public:
  explicit TfrmCC_Optica_Gestion(QWidget* owner = nullptr) : TfrmCC_Gestion(owner, TTipo::Optica) {}
};

class TfrmCC_Cliente : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  // A new company or optician shop, with the list's refresh and rows.
  static TfrmCC_Cliente* CreateEmpresa(QWidget* owner, TAlGuardar alGuardar, TClientDataSet* navegacion);
  static TfrmCC_Cliente* CreateOptica(QWidget* owner, TAlGuardar alGuardar, TClientDataSet* navegacion);

  // Links the customer to this company at once (one statement committed by itself) and reloads
  // the patients. False when nothing was written.
  bool EnlazarPaciente(qint64 idCliente);

  void RefrescarRelacionats() override;
  void cdsDatosAfterInsert() override;
  void FormCreate() override;

  // Each list read again for its own year and month ("(Todos)": -1).
  void RefrescarAlbaranes();
  void RefrescarFacturas();
  void RefrescarPacientes();
  void RefrescarVentas();

  bool EsOptica() const { return optica_; }
  QWidget* Pagina(const QString& titulo) const;

  TWzEditAvancat *txtNombreComercial, *txtRazonSocial, *txtCIF, *txtDireccion, *txtPoblacion, *txtProvincia, *txtCP,
      *txtTelf1, *txtTelf2, *txtFax, *txtContacto, *txtEmail, *txtDiaPago, *txtMesNoPago;
  TWzLookupComboAvancat* cmbFormaPago;
  QTabWidget* pgcPaginas;
  QComboBox *cmbAnoAlbaranes, *cmbMesAlbaranes, *cmbAnoFacturas, *cmbMesFacturas, *cmbAnoVentas, *cmbMesVentas;
  QCheckBox *chkAlbaranesPendientes, *chkFacturasPendientes, *chkVentasPendientes;
  TGridDatos *grdAlbaranes, *grdFacturas, *grdPacientes, *grdVentas;
  QPushButton *btnNuevoAlbaran, *btnEditarAlbaran, *btnEditarFactura;
  QPushButton *btnBuscarPaciente, *btnNuevoPaciente, *btnEditarPaciente, *btnDesvincularPaciente, *btnEliminarPaciente;
  QPushButton* btnEditarVenta;
  TClientDataSet *cdsAlbaranes, *cdsFacturas, *cdsPacientes, *cdsVentas;

 protected:
  explicit TfrmCC_Cliente(QWidget* owner);

 private:
  static TfrmCC_Cliente* CrearNuevo(QWidget* owner, TAlGuardar alGuardar, TClientDataSet* navegacion, bool optica);
  QWidget* CrearPagina(const QString& titulo);
  void MostrarPaginas();
  void NuevoAlbaran();
  void EditarAlbaran();
  void BuscarPaciente();
  void NuevoPaciente();
  void EditarPaciente();
  void DesvincularPaciente();
  void EliminarPaciente();
  void ActualizarBotones();
  bool optica_ = false;
  bool empresa_ = false;
  bool preparando_ = true;  // no list is read while the selectors are being set
  int avisoAperturas_ = -1;
};
