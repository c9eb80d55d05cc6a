#pragma once
// Inventories: the count of one shop's goods of one group (and optionally one category,
// supplier and brand) in "Inventario", listed by "Gestión de Inventarios", and their
// regularisation, which writes the manual entries and exits that make the book stock equal the
// count. A hidden inventory (INV_OCULTO = 1) also serves as a batch of labels to print. The
// corrections are worked out by Productos_Inventario_Reglas.h.
#include <QPointer>
#include <functional>
#include <memory>

#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"
#include "products/Productos_Inventario_Reglas.h"

class QComboBox;
class QLabel;
class QToolButton;
class TGridDatos;
class TfrxPreview;
class TfrxClientDataSetSource;

class TfrmProductos_Inventario : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmProductos_Inventario(QWidget* owner);
  ~TfrmProductos_Inventario() override;

  // Adds units of a product: a product already counted asks to increment its line.
  void AnadirProducto(qint64 PRD_ID, int Unidades);
  // Turns a new card into a label batch: kept hidden, never listed nor regularised.
  void ActivarModoEtiquetas();
  bool ModoEtiquetas() const { return modoEtiquetas_; }
  void RecargarLineas();

  void btnCodigoBarrasClick();
  void btnProductosClick();
  void btnEliminarLineaClick();
  void btnMasClick() { CambiarUnidades(+1); }
  void btnMenosClick() { CambiarUnidades(-1); }
  void btnEtiquetasClick();
  void btnRegularizarClick();

  TClientDataSet* cdsLineas;
  TGridDatos* gridLineas;
  TWzEditAvancat* txtConcepto;
  TWzDataAvancat* datFecha;
  QToolButton *btnMonturas, *btnCristales, *btnLentillas, *btnAudifonos, *btnOtros;
  QComboBox *cmbSubgrupo, *cmbProveedor, *cmbMarca;
  QToolButton *btnCodigoBarras, *btnProductos, *btnEliminarLinea, *btnMas, *btnMenos, *btnEtiquetas, *btnRegularizar;
  QPointer<TfrxPreview> Vista;

  void FormCreate() override;
  void RefrescarRelacionats() override;
  void cdsDatosAfterInsert() override;
  void btnImprimirClick() override;
  void btnDisenadorClick() override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  qint64 Entero(const char* campo) const;
  QVariant Filtro(const char* campo) const;
  // The lines refer to a saved inventory: a new one is saved first, without a question.
  bool Guardado();
  void CambiarUnidades(int delta);
  void LlenarCombos();
  void GrupoPulsado(int grupo);
  bool Imprimir(bool disenar);
  bool modoEtiquetas_ = false;
  bool llenando_ = false;
  std::unique_ptr<TfrxClientDataSetSource> fuenteCabecera_, fuenteLineas_;
};

class TfrmProductos_Inventario_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmProductos_Inventario_Gestion(QWidget* owner = nullptr);
  void FormCreate() override;
};

class TfrmProductos_Inventario_Regularizar : public QWidget {
  Q_OBJECT
 public:
  // The corrections of saved inventory INV_ID; `alRegularizar` runs after a regularisation.
  static TfrmProductos_Inventario_Regularizar* CreateInventario(QWidget* owner, qint64 INV_ID,
                                                               std::function<void()> alRegularizar);
  ~TfrmProductos_Inventario_Regularizar() override;
  void Calcular();
  // Needs CFG_STOCK_MODIFICAR_NIV_ID at the click; asks; writes all or none.
  void btnRegularizarClick();
  // Previews the corrections, then asks as "Regularizar Stock" does.
  void btnImprimirClick();

  qint64 Inventario = 0;
  TClientDataSet* cdsCorrecciones;
  TGridDatos* gridCorrecciones;
  QLabel *PanelTienda, *lblCabecera;
  QToolButton *btnRegularizar, *btnImprimir, *btnSalir;
  QString Subgrupo, Proveedor, Marca;
  std::function<void()> AlRegularizar;
  QPointer<TfrxPreview> Vista;

 protected:
  explicit TfrmProductos_Inventario_Regularizar(QWidget* owner);

 private:
  std::unique_ptr<TfrxClientDataSetSource> fuente_;
};
