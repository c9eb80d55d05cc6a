#pragma once
// The brand card: a supplier's brand within one product group, its default prices, margin and
// discounts, and its alternative suppliers (saved with it). The lens variant adds the lens range:
// material, geometry, mass, index, Abbe number, density and the power range kept in stock.
//
//   TfrmProveedor_Marca::CreateNueva(owner, nav, alGuardar, grupo, proveedor);
//   TfrmFicha::CreateConId<TfrmProveedor_Marca_Lentes>(owner, id);
#include <QString>

#include "frame/forms/Ficha.h"

class QGroupBox;
class QRadioButton;
class QToolButton;
class TGridDatos;

class TfrmProveedor_Marca : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmProveedor_Marca(QWidget* owner);

  // A new brand of that group and supplier.
  template <class T = TfrmProveedor_Marca>
  static T* CreateNueva(QWidget* owner, TClientDataSet* navegacion, TAlGuardar alGuardar, int grupo,
                        qint64 proveedor) {
    T* f = CreateNuevaAlGuardar<T>(owner, std::move(alGuardar), navegacion);
    f->ConfigurarGrupo(grupo, proveedor);
    return f;
  }
  // The card for a brand's group: the lens variant for lenses.
  static TfrmProveedor_Marca* CreateNuevaDelGrupo(QWidget* owner, TClientDataSet* navegacion, TAlGuardar alGuardar,
                                                  int grupo, qint64 proveedor);

  // Keeps the group and supplier, restricts the categories to the group's and captions the box.
  void ConfigurarGrupo(int grupo, qint64 proveedor);
  void RefrescarRelacionats() override;
  bool Validar() override;
  bool GrabarDatos() override;
  void cdsDatosAfterInsert() override;
  void cdsDatosAfterOpen() override;

  // The supplier picker's answer: one more alternative supplier, unless it is the brand's own
  // or already listed (refused with a message). False when refused.
  bool AnadirProveedorAlternativo(qint64 prv, const QString& nombre);
  void EliminarProveedorAlternativo();
  void EditarProveedorAlternativo();
  // Saves (asking) and starts a new brand with the saved one's columns; the name stays empty.
  void Duplicar();
  void CalculaImports();

  int Grupo() const { return grupo_; }

  TClientDataSet *cdsAlternativos, *cdsProveedoresGrupo, *cdsCategorias;
  QGroupBox* grpGrupo;
  TWzEditAvancat *txtMarca, *txtProveedor, *txtDtoCompra, *txtPVC, *txtMargen, *txtPVP, *txtComision, *txtDtoVta1,
      *txtDtoVta2, *txtDtoVta3, *txtRefFabricante;
  TWzLookupComboAvancat *cmbProveedor, *cmbCategoria;
  TWzCheckAvancat* chkOculto;
  TWzMemoAvancat* memComentarios;
  QToolButton *btnDuplicar, *btnAlternativo_Nuevo, *btnAlternativo_Editar, *btnAlternativo_Eliminar;
  TGridDatos* gridAlternativos;

 protected:
  // The columns a duplicate carries over.
  virtual QStringList CamposDuplicados() const;
  void PonerEnEdicion();
  QWidget* Ampliacion() const { return ampliacion_; }  // where a variant adds its controls

 private:
  int grupo_ = 0;
  qint64 proveedor_ = 0;
  bool calculando_ = false;
  QVariantMap duplicado_;  // the columns a new duplicate starts with
  QWidget* ampliacion_;
};

class TfrmProveedor_Marca_Lentes : public TfrmProveedor_Marca {
  Q_OBJECT
 public:
  explicit TfrmProveedor_Marca_Lentes(QWidget* owner);
  void RefrescarRelacionats() override;
  bool Validar() override;
  void cdsDatosAfterOpen() override;
  // Saves (asking) and opens the range's price table.
  void AbrirTarifa();
  // Saves (asking) and opens the range's stock matrix; warns when the range is not complete.
  void AbrirStock();
  // A click on a sign radio: both cylinder bounds take it and are put in order.
  void CambiarSignoCilindro();

  TWzLookupComboAvancat *cmbMaterial, *cmbGeometria, *cmbMasa;
  TWzEditAvancat *txtIndice, *txtAbbe, *txtDensidad, *txtCilDesde, *txtCilHasta, *txtEsfDesde, *txtEsfHasta;
  QRadioButton *rbCilindroPositivo, *rbCilindroNegativo;
  QToolButton *btnTarifa, *btnStock;

 protected:
  QStringList CamposDuplicados() const override;

 private:
  void SignoLimite(TField& f);
  bool cargando_ = false;
};
