#pragma once
// The delivery note's entry editors: one window per product group over one working entry of the
// note's session (TM_ALI_ENTRADAS) and its working line (TM_ALB_LINEAS). Both are written to the
// session when the editor saves; the real tables change only with the note's save.
#include <QLineEdit>
#include <QPointer>
#include <memory>

#include "frame/forms/Ficha.h"
#include "products/Productos_Rutinas.h"
#include "purchasing/Compras_P_Paginas.h"
#include "purchasing/core/Compras_P_Reglas.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TWzBuscarFitxa;
class TfrmCompras_Albaran;

// What an editor is opened for: the note's session, key, shop, group and supplier.
struct TEntradaAlbaran {
  qint64 Sesion = 0;
  qint64 IdAlbaran = 0;
  qint64 IdEmpresa = 0;
  int Grupo = 0;
  qint64 Proveedor = 0;
};

class TfrmCompras_A_Producto : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  // A new entry of `grupo` (1 to 5; any other opens nothing) in note ALB_ID's session.
  static TfrmCompras_A_Producto* NuevaEntrada(TfrmCompras_Albaran* albaran, qint64 sesion, qint64 ALB_ID, qint64 EMP_ID,
                                              int grupo, qint64 proveedor, TAlGuardar alGuardar,
                                              TClientDataSet* navegacion);
  // The working entry TMP_ID in its group's editor.
  static TfrmCompras_A_Producto* EditarEntrada(TfrmCompras_Albaran* albaran, qint64 TMP_ID, int grupo, qint64 proveedor,
                                               TAlGuardar alGuardar, TClientDataSet* navegacion);

  // Saves the entry and its line together; false when the check refused or the session's
  // tables did not take them (the message is shown and everything typed stays).
  bool Guardar(bool preguntar) override;
  bool Validar() override;
  bool GrabarDatos() override;
  // Rereads "Total Unidades" and tells the note; what the distribution calls after its save.
  void ActualizarTotalUnidades();
  void RefrescarRelacionats() override;
  void btnNouClick() override;
  void btnGuardar_y_SeguirClick();
  void btnDuplicarClick();
  void btnOpticasClick();

  QPointer<TfrmCompras_Albaran> Albaran;
  qint64 Sesion = 0;
  qint64 IdAlbaran = 0;
  qint64 IdEmpresa = 0;
  const int Grupo;
  qint64 Proveedor = 0;
  bool Calculando() const { return reglas_ && reglas_->Calculando(); }
  bool Duplicando = false;
  bool CambiosDuplicado = false;
  // Where names and brand prices are read from; the data module unless a test sets another.
  const TFuenteProductos* Fuente = nullptr;

  TClientDataSet* cdsLinea;
  TDataSource* dsLinea;
  TClientDataSet* cdsMarcas;
  TClientDataSet* cdsCategorias;
  TWzBuscarFitxa* buscarMarca;
  // The supplier's catalogue products the entry being typed may already be.
  TClientDataSet* cdsDuplicats;
  TWzBuscarFitxa* buscarDuplicats;
  TWzEditAvancat* txtIdMarca;
  QLineEdit* txtMarca;
  TWzLookupComboAvancat* cmbCategoria;
  TWzEditAvancat *txtModelo, *txtRefFabricante;
  TWzMemoAvancat* memDescripcion;
  QGroupBox *frameCoste, *frameEntrada;
  QLabel* lblPvc;
  TWzEditAvancat *txtPvc, *txtPvp, *txtIva, *txtMargen, *txtDtoCompra, *txtRecEq, *txtOferta,
      *txtUnidades;
  TWzDataAvancat* datOfertaHasta;
  QLineEdit *txtOptica, *txtTotalUnidades;
  QPushButton *btnGuardar_y_Seguir, *btnDuplicar, *btnOpticas;
  TPaginaGrupoCompra Pagina;

 protected:
  TfrmCompras_A_Producto(QWidget* owner, const TEntradaAlbaran& entrada, const QString& titulo);
  void FormCreate() override;
  void cdsDatosAfterInsert() override;
  void btnBorrarClick() override {}
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  static TfrmCompras_A_Producto* Abrir(TfrmCompras_Albaran* albaran, qint64 id, const TEntradaAlbaran& entrada,
                                       TAlGuardar alGuardar, TClientDataSet* navegacion);
  TField* Campo(const char* sufijo) const;
  QString Conexion() const { return cdsDatos->ConnectionName(); }
  void AbrirLinea();
  void CrearLinea();
  void ConectarCampos();
  void BuscarMarca();
  void CampoCambiado(TField& f);
  void Tarificar();
  // Offers the catalogue products matching the reference or the model; a choice replaces this
  // editor by the note's row of that product.
  void ComprobarExistente(bool porModelo);
  std::unique_ptr<TReglasLineaCompra> reglas_;
  TFuenteDmData fuenteData_{nullptr};
  bool copiando_ = false;
  bool creandoLinea_ = false;
};

class TfrmCompras_A_Monturas : public TfrmCompras_A_Producto {
  Q_OBJECT
 public:
  TfrmCompras_A_Monturas(QWidget* owner, const TEntradaAlbaran& entrada);
  // "Color Lente" only while the category is 2.
  void MostrarColorLente();
};
class TfrmCompras_A_Lentes : public TfrmCompras_A_Producto {
  Q_OBJECT
 public:
  TfrmCompras_A_Lentes(QWidget* owner, const TEntradaAlbaran& entrada);
};
class TfrmCompras_A_Lentillas : public TfrmCompras_A_Producto {
  Q_OBJECT
 public:
  TfrmCompras_A_Lentillas(QWidget* owner, const TEntradaAlbaran& entrada);
};
class TfrmCompras_A_Audifonos : public TfrmCompras_A_Producto {
  Q_OBJECT
 public:
  TfrmCompras_A_Audifonos(QWidget* owner, const TEntradaAlbaran& entrada);
};
class TfrmCompras_A_Otros : public TfrmCompras_A_Producto {
  Q_OBJECT
 public:
  TfrmCompras_A_Otros(QWidget* owner, const TEntradaAlbaran& entrada);
};
