#pragma once
// The product card: one row of PR_PRODUCTOS with its stock per shop, its prices in the sale
// tariffs and its costs from the brand's alternative suppliers. Each product group has its own
// card (Productos_T_*.h) that adds the group's fields and composes the name its own way.
//
// The card keeps cost, margin and sale price consistent, takes VAT from the group and the
// category and prices from the brand, and writes the product with its tariff prices and
// alternative costs in one transaction.
#include <QStringList>
#include <QVariant>

#include "frame/forms/Ficha.h"
#include "report/Preview.h"
#include "products/Productos_Rutinas.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QGridLayout;
class QSqlDatabase;
class TGridDatos;
class TWzCheckAvancat;
class TWzMemoAvancat;

class TfrmProductos : public TfrmFicha {
  Q_OBJECT

 public:
  // Opens the card of the product's own group; nothing (nullptr) when the product is not found
  // or its group is not 1..5.
  static QWidget* ObrirFitxaProducte(QWidget* owner, qint64 id, TAlGuardar alGuardar, TClientDataSet* navegacion);
  // The opener of the card of `grupo` (1..5); empty for any other group.
  static TAbrirFicha AperturaGrupo(int grupo);

  // Set by each group's card before the set-up runs.
  int GrupoProducto = 5;

  void FormCreate() override;
  void RefrescarRelacionats() override;
  bool Validar() override;
  // The caption beside the control bound to `columna` (its column in words without one).
  QString RotuloCampo(const QString& columna) const;
  bool GrabarDatos() override;
  void btnBorrarClick() override;
  void cdsDatosAfterOpen() override;
  void cdsDatosAfterInsert() override;

  // Puts the row in edit and stores the file's bytes as the photo. False (and a message)
  // when the file cannot be read.
  bool CargarFoto(const QString& fichero);
  // Files dropped on the card: each JPEG is offered in turn; other files are ignored.
  void FicherosSoltados(const QStringList& ficheros);
  void SeleccionarFoto();
  void QuitarFoto();
  // The product's labels for the current shop: size and start position asked, then the sheet.
  void btnEtiquetasClick();

  // The page with that caption; nullptr when there is none.
  QWidget* Pagina(const QString& titulo) const;
  // Whether the page's caption is highlighted (it holds data).
  bool PaginaResaltada(const QString& titulo) const;

  // --- components --------------------------------------------------------------------------
  TWzEditAvancat *txtCodigo, *txtNombre, *txtModelo, *txtRefFabricante;
  TWzLookupComboAvancat *cmbProveedor, *cmbMarca, *cmbSubgrupo;
  TWzMemoAvancat* txtDescripcion;
  QGroupBox* grpCoste;
  QLabel *lblPVC, *lblIVA, *lblRecEq, *lblMargen;
  TWzEditAvancat *txtPVC, *txtIVA, *txtRecEq, *txtMargen, *txtPVP;
  TWzEditAvancat *txtOfertaPVP, *txtPromocionGenero, *txtPromocionRegalo, *txtStockMinimo, *txtPeriodoReposicion;
  TWzDataAvancat *dtpOfertaDesde, *dtpOfertaHasta;
  QTabWidget* pgcProductos;
  TGridDatos *grdStock, *grdPrecios, *grdCostes;
  QLabel* imgFoto;
  QPushButton *btnCargarFoto, *btnQuitarFoto, *btnEtiquetas, *btnDesgloseStocks;
  // "Desglose de Stocks": the movements behind the product's stock; the stock list is read again after.
  void btnDesgloseStocksClick();
  TClientDataSet *cdsStock, *cdsPrecios, *cdsCostes;
  TClientDataSet *cdsListaProveedores, *cdsListaMarcas, *cdsListaSubgrupos;
  TClientDataSet* cdsEtiquetas;
  // The last label sheet shown (null once closed).
  QPointer<TfrxPreview> VistaEtiquetas;

 protected:
  explicit TfrmProductos(QWidget* owner);
  friend class TfrmFicha;

  // Where a group's card puts its own fields (a grid of label / control pairs).
  QGridLayout* CamposGrupo() const { return camposGrupo_; }
  TWzEditAvancat* NuevoEdit(const char* nombre, const char* campo);
  TWzCheckAvancat* NuevoCheck(const char* nombre, const QString& texto, const char* campo);
  TWzLookupComboAvancat* NuevoLookup(const char* nombre, const char* campo, TClientDataSet* lista,
                                     const char* clave, const char* texto);
  // Adds "label control" at the next place of the group's grid.
  void AnadirCampo(const QString& etiqueta, QWidget* control);

  // The stored columns that feed the group's name, and the name they make.
  virtual QStringList CamposNombre() const;
  virtual QString ComposarNom() const;
  // Runs after a category change (the frame card shows or hides the lens colour).
  virtual void SubgrupoCambiado() {}
  // Dioptres shown with two decimals.
  void FormatoDioptrias(const char* campo);
  QVariant Valor(const char* campo) const;
  const TdmProductos_Rutinas& Rutinas() const { return rutinas_; }

  bool eventFilter(QObject* o, QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void CrearControles();
  void EnlazarCampos();
  void RecomponerNombre();
  void GrupoCambiado();
  void SubgrupoCambiadoBase();
  void ProveedorCambiado();
  void MarcaCambiada();
  void CalcularImports();
  void CalcularImportsAlternatius();
  void CalcularTriangulo(TClientDataSet* datos, const QString& prefijo, bool fechar);
  void UnicValorActiu(const char* activado, const char* otro);
  void FiltrarMarcas();
  void ReabrirCostes();
  void ActualizarFoto();
  void ResaltarPaginas();
  void PonerEnEdicion();
  void AplicarNivelCostes();
  QString ElegirFichero(const QString& titulo, const QString& filtro);
  // The search list of a key field; the chosen row's key goes into the field.
  void BuscarClave(TWzLookupComboAvancat* combo);

  TdmProductos_Rutinas rutinas_;
  QGridLayout* camposGrupo_ = nullptr;
  int filaGrupo_ = 0, columnaGrupo_ = 0;
  bool cargando_ = false;     // new-row defaults: the name is not recomposed
  bool calculando_ = false;   // the price triangle's own writes
  bool soloLectura_ = false;  // below the modify level
};
