#pragma once
// The order line editors: one small window per product group over a second cursor of the
// order's lines. A line typed here reaches the database with the order's save.
#include <QLineEdit>
#include <memory>

#include "frame/forms/FichaDetalle.h"
#include "products/Productos_Rutinas.h"
#include "purchasing/Compras_P_Paginas.h"
#include "purchasing/core/Compras_P_Reglas.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TWzBuscarFitxa;

class TfrmCompras_P_Producto : public TfrmFichaDetalle {
  Q_OBJECT
  friend class TfrmFichaDetalle;

 public:
  // A new line of `grupo` (1 to 5; any other opens nothing) for `proveedor`.
  static TfrmCompras_P_Producto* NuevaLinea(QWidget* pedido, int grupo, TClientDataSet* maestro, TClientDataSet* lineas,
                                            qint64 proveedor);
  // The current line in its group's editor; a line of no known group opens nothing.
  static TfrmCompras_P_Producto* EditarLinea(QWidget* pedido, TClientDataSet* lineas, TClientDataSet* maestro);
  template <class T>
  static T* CreateNueva(QWidget* owner, TClientDataSet* maestro, TClientDataSet* lineas, qint64 proveedor);
  template <class T>
  static T* CreateEditar(QWidget* owner, TClientDataSet* maestro, TClientDataSet* lineas);

  bool Validar() override;
  void RefrescarRelacionats() override;
  void btnNouClick() override;
  void btnGuardar_y_SeguirClick();
  void btnDuplicarClick();

  const int Grupo;
  qint64 Proveedor = 0;
  bool Calculando() const { return reglas_ && reglas_->Calculando(); }
  bool Duplicando = false;
  bool CambiosDuplicado = false;
  // Where names and brand prices are read from; the data module unless a test sets another.
  const TFuenteProductos* Fuente = nullptr;

  TClientDataSet* cdsMarcas;
  TClientDataSet* cdsCategorias;
  TWzBuscarFitxa* buscarMarca;
  TWzEditAvancat* txtIdMarca;
  QLineEdit* txtMarca;
  TWzLookupComboAvancat* cmbCategoria;
  TWzEditAvancat *txtModelo, *txtRefFabricante;
  TWzMemoAvancat* memDescripcion;
  QGroupBox* frameCoste;
  QLabel *lblPvc, *lblDtos;
  TWzEditAvancat *txtPvc, *txtPvp, *txtIva, *txtMargen, *txtDtoCompra, *txtRecEq, *txtDto1, *txtDto2, *txtDto3, *txtUnidades;
  QPushButton *btnGuardar_y_Seguir, *btnDuplicar;
  TPaginaGrupoCompra Pagina;

 protected:
  TfrmCompras_P_Producto(QWidget* owner, int grupo, const QString& titulo);
  void FormCreate() override;
  void cdsDatosAfterInsert() override;
  void cdsDatosAfterPost() override;
  void btnBorrarClick() override {}
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  static TfrmCompras_P_Producto* Abrir(QWidget* owner, int grupo, TClientDataSet* maestro, TClientDataSet* lineas,
                                       bool nueva, qint64 proveedor);
  TField* Campo(const char* sufijo) const;
  void FiltrarListas();
  void BuscarMarca();
  void CampoCambiado(TField& f);
  std::unique_ptr<TReglasLineaCompra> reglas_;
  TFuenteDmData fuenteData_{nullptr};
  bool copiando_ = false;
};

class TfrmCompras_P_Monturas : public TfrmCompras_P_Producto {
  Q_OBJECT
 public:
  explicit TfrmCompras_P_Monturas(QWidget* owner);
};
class TfrmCompras_P_Lentes : public TfrmCompras_P_Producto {
  Q_OBJECT
 public:
  explicit TfrmCompras_P_Lentes(QWidget* owner);
};
class TfrmCompras_P_Lentillas : public TfrmCompras_P_Producto {
  Q_OBJECT
 public:
  explicit TfrmCompras_P_Lentillas(QWidget* owner);
};
class TfrmCompras_P_Audifonos : public TfrmCompras_P_Producto {
  Q_OBJECT
 public:
  explicit TfrmCompras_P_Audifonos(QWidget* owner);
};
class TfrmCompras_P_Otros : public TfrmCompras_P_Producto {
  Q_OBJECT
 public:
  explicit TfrmCompras_P_Otros(QWidget* owner);
};

namespace ComprasLinea {
// The supplier a new line is opened for, read by the editor while it is created.
qint64& ProveedorNuevo();
}  // namespace ComprasLinea

template <class T>
T* TfrmCompras_P_Producto::CreateNueva(QWidget* owner, TClientDataSet* maestro, TClientDataSet* lineas, qint64 proveedor) {
  struct TRestaurar {
    qint64 previo;
    ~TRestaurar() { ComprasLinea::ProveedorNuevo() = previo; }
  } restaurar{ComprasLinea::ProveedorNuevo()};
  ComprasLinea::ProveedorNuevo() = proveedor;
  return TfrmFichaDetalle::CreateNueva<T>(owner, lineas, maestro);
}

template <class T>
T* TfrmCompras_P_Producto::CreateEditar(QWidget* owner, TClientDataSet* maestro, TClientDataSet* lineas) {
  return TfrmFichaDetalle::CreateEditar<T>(owner, lineas, maestro);
}
