#pragma once
// What the shop still has to pay and to collect: the unpaid due dates of supplier invoices and
// the unpaid expense invoices (to come and overdue, and a combined forecast) and the sales with
// an amount pending, one tab each. Each row opens its document; the list only reads.
#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

#include "frame/forms/Gestion.h"

class QLineEdit;
class QTabWidget;
class TWzBuscarFitxa;
class TWzDataAvancat;
class QComboBox;
class TfrxReport;

class TfrmPrevisiones : public TfrmGestion {
  Q_OBJECT
 public:
  enum TPestana { PrevPagos = 0, FacturasPtes, FacturasRetrasadas, GastosPtes, GastosRetrasados, VentasPtes, NumPestanas };

  explicit TfrmPrevisiones(QWidget* owner = nullptr);
  ~TfrmPrevisiones() override;
  // A new window each time, owned by the application.
  static TfrmPrevisiones* CreateAplicacion();

  // The query of a tab, its parameters bound by name (EMP_ID, PRV_ID or CLI_ID, DESDE, HASTA).
  static QString Consulta(int pestana);
  // The template and the print order of a tab.
  static QString Plantilla(int pestana);
  static QString Orden(int pestana);

  QTabWidget* tabPrevision;
  TClientDataSet *cdsPrevPagos, *cdsFacturasPtes, *cdsFacturasRetrasadas, *cdsGastosPtes, *cdsGastosRetrasados,
      *cdsVentasPtes;
  // The party lists: suppliers and creditors, suppliers, creditors (hidden ones left out).
  TClientDataSet *cdsProveedoresAcreedores, *cdsProveedores, *cdsAcreedores;
  QComboBox* cmbClienteCorporativo;  // first item: none

  TClientDataSet* Datos(int pestana) const { return pestanas_[size_t(pestana)].datos; }
  TGridDatos* Grid(int pestana) const { return pestanas_[size_t(pestana)].grid; }
  TWzDataAvancat* Desde(int pestana) const { return pestanas_[size_t(pestana)].desde; }
  TWzDataAvancat* Hasta(int pestana) const { return pestanas_[size_t(pestana)].hasta; }
  // Null on the sales tab.
  QLineEdit* IdProveedor(int pestana) const { return pestanas_[size_t(pestana)].idProv; }
  QLineEdit* Proveedor(int pestana) const { return pestanas_[size_t(pestana)].prov; }
  TWzBuscarFitxa* BuscarProveedor(int pestana) const { return pestanas_[size_t(pestana)].buscar; }
  int PestanaActiva() const;
  static bool EsPago(int pestana) { return pestana != VentasPtes; }

  void FormCreate() override;
  void cmbOpticaChange() override;
  void btnEditarClick() override;
  void gridResultatsDblClick() override;
  void btnImprimirClick() override;
  void btnExcelClick() override;

  // Reads a tab again with its filters (nothing while the window is being built).
  void Refrescar(int pestana);
  void Refrescar_PrevPagos() { Refrescar(PrevPagos); }
  void Refrescar_FacturasPtes() { Refrescar(FacturasPtes); }
  void Refrescar_FacturasRetrasadas() { Refrescar(FacturasRetrasadas); }
  void Refrescar_GastosPtes() { Refrescar(GastosPtes); }
  void Refrescar_GastosRetrasados() { Refrescar(GastosRetrasados); }
  void Refrescar_VentasPtes() { Refrescar(VentasPtes); }

  // The report of the active tab, its variables set and its rows in the print order.
  void PrepararInforme(TfrxReport& informe);
  void frInformeBeforePrint(class TfrxVista& vista);

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  struct TPestanaDatos {
    TClientDataSet* datos = nullptr;
    TGridDatos* grid = nullptr;
    TWzDataAvancat *desde = nullptr, *hasta = nullptr;
    QLineEdit *idProv = nullptr, *prov = nullptr;
    TWzBuscarFitxa* buscar = nullptr;
    TClientDataSet* partes = nullptr;
    bool columnas = false;
  };
  void CrearListasPartes();
  TClientDataSet* ListaPartes(int pestana) const;
  void txtIdProvChange(int pestana);
  void AbrirBusqueda(int pestana);
  void PrepararColumnas(int pestana);

  std::vector<TPestanaDatos> pestanas_;
  TClientDataSet* partes_ = nullptr;  // every supplier and creditor, read once
  bool suspendido_ = true;
};
