#pragma once
// The line editors of a sale: a small window per product group over a second cursor of the
// sale's lines (and their supplements), for a line typed by hand or one to be changed. Nothing
// is written here: the lines go to the database with the sale. A line typed by hand is named
// from its attributes each time one of its group's naming fields changes.
#include <QLineEdit>
#include <QPointer>
#include <QStringList>

#include "frame/forms/FichaDetalle.h"
#include "products/Productos_Rutinas.h"

class QGroupBox;
class QTabWidget;
class TfrmVentas;
class TGridDatos;
class TWzBuscarFitxa;

namespace Ventas {
// The text of a lens line's supplements in their order: "(ref) name" or "name", ", " between.
QString TextoSuplementos(const QList<QPair<QString, QString>>& refYNombre);
// The figures of a spectacle-lens line from its supplements: their text and sum, the price
// with them, the total and the base; each written only when it differs. The line must be in
// edit; a supplement row being edited is posted first. The glasses assistant uses it too.
void CifrasLineaLente(TClientDataSet& linea, TClientDataSet& suplementos);
// Whether a change of `campo` renames a line of `grupo` (1 to 5).
bool CampoDeNombre(int grupo, const QString& campo);
// VPR_NOMBRE and VPR_NOMBRE_GENERICO of a line of `grupo` from its current values.
QPair<QString, QString> NombresLinea(const TFuenteProductos& f, int grupo, const TClientDataSet& linea);
// A power with its sign ("+ 1,25", "- 0,50"); nothing when empty.
QString TextoDioptria(const QVariant& valor);
}  // namespace Ventas

// A power box: shows the value signed, takes it typed as a plain number.
class TEditDioptria : public TWzEditAvancat {
  Q_OBJECT
 public:
  explicit TEditDioptria(QWidget* parent = nullptr);

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
};

class TfrmVentas_Prod : public TfrmFichaDetalle {
  Q_OBJECT
  friend class TfrmFichaDetalle;

 public:
  // A new line of `grupo` (1 to 5; any other opens nothing) in the sale.
  static TfrmVentas_Prod* NuevaLinea(TfrmVentas* venta, int grupo);
  // The sale's current line in its group's editor (groups other than 1 to 4: the "others" one).
  static TfrmVentas_Prod* EditarLinea(TfrmVentas* venta);

  virtual void PrepararListas();
  virtual void BloquearProducto();
  virtual void DesbloquearProducto();

  TfrmVentas* Venta = nullptr;
  const int Grupo;
  // Where names and brand prices are read from; the data module unless a test sets another.
  const TFuenteProductos* Fuente = nullptr;

  TClientDataSet* cdsSuplementos;  // the supplements of the editor's line
  TClientDataSet* cdsProveedores;
  TClientDataSet* cdsMarcas;
  TClientDataSet* cdsSubgrupos;
  TWzBuscarFitxa* buscarProveedor;
  TWzBuscarFitxa* buscarMarca;
  TWzBuscarFitxa* buscarSubgrupo;

  TWzEditAvancat* txtCodigo;
  TWzEditAvancat* txtNombre;
  TWzEditAvancat* txtIdProveedor;
  QLineEdit* txtProveedor;
  TWzEditAvancat* txtIdMarca;
  QLineEdit* txtMarca;
  TWzEditAvancat* txtIdCategoria;
  QLineEdit* txtCategoria;
  TWzEditAvancat* txtModelo;
  TWzMemoAvancat* memDescripcion;
  QGroupBox* frameCoste;
  TWzEditAvancat* txtIva;
  TWzEditAvancat* txtDto;
  TWzEditAvancat* txtPvp;
  TWzEditAvancat* txtUnidades;
  TWzEditAvancat* txtRecEq;
  TWzDataAvancat* dtpReposicion;
  QWidget* paginaGrupo;

 protected:
  TfrmVentas_Prod(QWidget* owner, int grupo, const QString& titulo);
  void FormCreate() override;
  void cdsDatosAfterInsert() override;
  void cdsDatosAfterScroll() override;
  void RefrescarRelacionats() override;
  bool Validar() override;
  void btnBorrarClick() override {}
  bool eventFilter(QObject* o, QEvent* e) override;

  // Group editors: their own rules on the line's fields, and their own lock.
  virtual void ReglasGrupo() {}
  void Bloquear(const QList<QWidget*>& controles, bool bloquear);
  TWzEditAvancat* Edit(QWidget* padre, const char* nombre, const char* campo);
  TWzCheckAvancat* Casilla(QWidget* padre, const char* nombre, const QString& texto, const char* campo);
  TField* Campo(const char* nombre) const;
  void Renombrar();

 private:
  template <class T>
  static TfrmVentas_Prod* Abrir(TfrmVentas* venta, bool nueva);
  static TfrmVentas_Prod* AbrirGrupo(TfrmVentas* venta, int grupo, bool nueva);
  void Buscar(TWzEditAvancat* clave);
  void FiltrarMarcas();
  void BloquearSegunLinea();
  TFuenteDmData fuenteData_{nullptr};
  bool renombrando_ = false;
};

class TfrmVentas_ProdMonturas : public TfrmVentas_Prod {
  Q_OBJECT
  friend class TfrmFichaDetalle;

 public:
  void BloquearProducto() override;
  void DesbloquearProducto() override;
  TWzLookupComboAvancat* cmbTipo;
  TWzLookupComboAvancat* cmbMaterial;
  TWzEditAvancat* txtColor;
  TWzEditAvancat* txtVarilla;
  TWzEditAvancat* txtCalibreAro;
  TWzEditAvancat* txtCalibrePuente;
  TWzEditAvancat* txtColorLente;
  TWzEditAvancat* txtAlturaLD;
  TWzEditAvancat* txtAlturaLI;
  TWzEditAvancat* txtSuplemento;
  TWzEditAvancat* txtSuplementoImporte;

 protected:
  explicit TfrmVentas_ProdMonturas(QWidget* owner);
  void ReglasGrupo() override;
};

class TfrmVentas_ProdLentes : public TfrmVentas_Prod {
  Q_OBJECT
  friend class TfrmFichaDetalle;

 public:
  void BloquearProducto() override;
  void DesbloquearProducto() override;
  TWzLookupComboAvancat* cmbMaterial;
  TWzEditAvancat* txtColor;
  TWzEditAvancat* txtDiametro;
  TWzEditAvancat* txtAbbe;
  TWzEditAvancat* txtDensidad;
  TWzEditAvancat* txtIndice;
  TWzEditAvancat* txtEje;
  TEditDioptria* txtCilindro;
  TEditDioptria* txtEsfera;
  TEditDioptria* txtAdicion;
  TWzCheckAvancat* chkDerecho;
  TWzCheckAvancat* chkIzquierdo;
  TWzEditAvancat* txtDiaTarifa;
  TGridDatos* gridSuplementos;

 protected:
  explicit TfrmVentas_ProdLentes(QWidget* owner);
  void ReglasGrupo() override;
};

class TfrmVentas_ProdLentillas : public TfrmVentas_Prod {
  Q_OBJECT
  friend class TfrmFichaDetalle;

 public:
  TWzEditAvancat* txtColor;
  TWzEditAvancat* txtDiametro;
  TWzEditAvancat* txtEspesor;
  TWzEditAvancat* txtHidratacion;
  TWzEditAvancat* txtEje;
  TWzEditAvancat* txtCilindro;
  TWzEditAvancat* txtEsfera;
  TWzEditAvancat* txtAdicion;  // with two decimals
  TWzEditAvancat* txtCurvaBase;
  TWzEditAvancat* txtZonaOptica;
  TWzCheckAvancat* chkDesechable;
  TWzEditAvancat* txtReposicionCantidad;
  TWzEditAvancat* txtUnidadesCaja;
  TWzLookupComboAvancat* cmbIntervalo;
  TWzCheckAvancat* chkDerecho;
  TWzCheckAvancat* chkIzquierdo;

 protected:
  explicit TfrmVentas_ProdLentillas(QWidget* owner);
  void ReglasGrupo() override;
};

class TfrmVentas_ProdAudifonos : public TfrmVentas_Prod {
  Q_OBJECT
  friend class TfrmFichaDetalle;

 public:
  TWzEditAvancat* txtGananciaMaxima;
  TWzEditAvancat* txtTipoPila;
  TWzEditAvancat* txtPotenciaMaxima;
  TWzCheckAvancat* chkDerecho;
  TWzCheckAvancat* chkIzquierdo;

 protected:
  explicit TfrmVentas_ProdAudifonos(QWidget* owner);
};

class TfrmVentas_ProdOtros : public TfrmVentas_Prod {
  Q_OBJECT
  friend class TfrmFichaDetalle;

 protected:
  explicit TfrmVentas_ProdOtros(QWidget* owner);
};
