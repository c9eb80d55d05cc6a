#pragma once
// The product list of one group at a time over "PRD_Gestion", and the product picker every
// document uses (the selection constructors of TfrmGestion). Before opening it a window may
// preset some filters for the next list created, and only that one:
//
//   PredefinirGrup(2);
//   PredefinirOptica(tienda);
//   auto* l = TfrmGestion::CreateSeleccionTexto<TfrmProductos_Gestion>(this, alElegir);
//   l->FiltrarEsferaCilindre(-1.0, 0.0, 1.0, 2.0);
#include <QDateTime>
#include <QDialog>
#include <QVariantList>
#include <optional>

#include "dataset/Money.h"
#include "frame/forms/Gestion.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TWzDataAvancat;

void PredefinirGrup(int grupo);
void PredefinirProveidor(qint64 proveedor);
void PredefinirOptica(qint64 optica);
void PredefinirSubgrup(qint64 subgrupo);
void PredefinirMarca(qint64 marca);
void PredefinirTarifa(qint64 tarifa);

// The key looked for when a code is typed or scanned into "Código": the number (a scanned
// EAN-13 / UPC-A label without its check digit), or -999, which no product has, when the text
// is no number, so that only the maker's reference can match.
qint64 CodigoProducto(const QString& texto);

// The percentage and rounding step the price dialogs ask for.
struct TAjustePrecios {
  Money porcentaje;
  Money redondeo;
  QDateTime desde, hasta;  // the promotion's validity; null when not given
};

// "Incremento de Precios de Venta": a percentage and a rounding step.
class TfrmProducto_IncrementoPrecios : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmProducto_IncrementoPrecios(QWidget* owner, bool promocion = false);
  // Asks; nullopt when the user closes the dialog.
  static std::optional<TAjustePrecios> Pedir(QWidget* owner);
  TAjustePrecios Ajuste() const { return ajuste_; }

  QLineEdit* txtPorcentaje;
  QButtonGroup* grpRedondeo;
  QPushButton* btnAceptar;

 protected:
  // Checks the percentage and closes with the values; false (and a warning) when it is not a number.
  virtual bool Aceptar();
  TAjustePrecios ajuste_;
};

// "Establecer Precios de Promoción": the same, with the validity dates.
class TfrmProducto_EstablecerPromocion : public TfrmProducto_IncrementoPrecios {
  Q_OBJECT
 public:
  explicit TfrmProducto_EstablecerPromocion(QWidget* owner);
  static std::optional<TAjustePrecios> Pedir(QWidget* owner);

  TWzDataAvancat *dtpDesde, *dtpHasta;

 protected:
  bool Aceptar() override;
};

class TfrmProductos_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmProductos_Gestion(QWidget* owner = nullptr);

  // The selected group, 1..5.
  int Grupo() const;
  // The 18 values of "PRD_Gestion", in its parameter order, as the filters stand.
  QVariantList LlegirFiltres() const;
  // Rereads the rows when the filters differ from the rows shown.
  void FiltrarDades();
  void FiltrarEsferaCilindre(double cilDesde, double cilHasta, double esfDesde, double esfHasta);

  void FormCreate() override;
  void AltaFicha() override;
  void FichaGuardada(const QVariant& id) override;
  void btnEliminarClick() override;
  void cmbOpticaChange() override;
  void btnFusionarClick();
  void btnIncrementarClick();
  void btnPromocionClick();
  // The listings window over the list's group and filters.
  void btnImprimirClick() override;

  // Times the rows were read (tests: an unchanged filter reads nothing).
  int Lecturas() const { return lecturas_; }

  QToolButton *btnMonturas, *btnCristales, *btnLentillas, *btnAudifonos, *btnOtros;
  QComboBox *cmbSubgrupo, *cmbProveedor, *cmbMarca, *cmbTarifa;
  QLineEdit *txtModelo, *txtCodigo, *txtCilDesde, *txtCilHasta, *txtEsfDesde, *txtEsfHasta;
  QCheckBox* chkStock;
  TWzDataAvancat *dtpStockFecha, *dtpCompraDesde, *dtpCompraHasta;
  QToolButton *btnFusionar, *btnIncrementar, *btnPromocion, *btnSolicitar;
  // "Solicitar Producto": the current product asked of the shop of the shop filter.
  void btnSolicitarClick();

 private:
  void GrupoElegido();
  void LlenarSubgrupos();
  void LlenarProveedores();
  void LlenarMarcas();
  void Reabrir(const QVariantList& valores);
  bool PuedeModificarPrecios();
  void EjecutarAjuste(const QString& procedimiento, const QVariantList& primeros, const QString& aviso);

  struct TPresets {
    int grupo = 0;
    qint64 proveedor = 0, optica = 0, subgrupo = 0, marca = 0, tarifa = 0;
  } presets_;
  bool retener_ = false;
  int lecturas_ = 0;
  QVariantList ultimos_;
};
