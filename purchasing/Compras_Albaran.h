#pragma once
// The purchase delivery note: goods of one supplier and one product group that entered the
// stock of one or more shops. Its lines and their entries per shop are edited in working
// copies (TM_ALB_LINEAS, TM_ALI_ENTRADAS) of one session; the save creates the products not yet
// in the catalogue and writes the note, the lines and the entries in one transaction.
#include <QPointer>
#include <memory>

#include "frame/data/Temporal.h"
#include "frame/forms/Ficha.h"

class QLabel;
class QToolButton;
class TGridDatos;
class TWzBuscarFitxa;
class TfrxPreview;
class TfrxClientDataSetSource;

class TfrmCompras_Albaran : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmCompras_Albaran(QWidget* owner);
  ~TfrmCompras_Albaran() override;

  // A new note in return mode holding the negated entries of note ALB_ID, left unsaved.
  static TfrmCompras_Albaran* DevolverAlbaran(QWidget* Owner, TAlGuardar AlGuardar, qint64 ALB_ID);

  // Adds the lines of order PED_ID that no saved delivery-note line received, and that this
  // note does not hold yet.
  void RecibirPedido(qint64 PED_ID);
  // RecibirPedido for every order of that supplier and group with lines still to receive.
  void RecibirPedidosPendientes(qint64 PRV_ID, qint64 PRG_ID);
  // Adds a catalogue product; the working entry's TMP_ID, 0 when the product does not exist.
  qint64 AnadirProducto(qint64 PRD_ID, int Unidades);
  // The header, the new products, the lines and the entries, written together or not at all.
  bool Guardar(bool Preguntar) override;
  // Saves, asks for the lock when it applies, then previews (or designs) "Albaran.frf".
  // False when nothing was printed.
  bool Imprimir(bool Disenar);

  // The padlock and the rights that follow from ALB_CERRADO.
  void MostrarBloqueo();
  // With CFG_CIERRE_ALBARANES_COMPRA the note must be closed: offers to lock it. True when
  // it may go on.
  bool ComprobarCierreAlbaran();
  void btnCerrarAlbaranClick();
  void btnValidarClick();
  void btnMasClick() { CambiarUnidades(+1); }
  void btnMenosClick() { CambiarUnidades(-1); }
  void btnProducto_EliminarClick();
  void btnProducto_ExistenteClick();
  void btnProducto_CodigoBarrasClick();
  void btnDevolverPedidoClick();
  // The order picker of the note's group and supplier; the order chosen is received.
  void btnAnadirPedidoClick();
  // The minimum-stock selection of the note's shop, supplier and group, adding to the note.
  void btnStockMinimoClick();
  // Opens the note's supplier in its card.
  void btnVerProveedorClick();
  // A new supplier invoice holding the lines of the saved note no invoice holds yet.
  void btnFacturarClick();
  // Every supplier invoice holding lines of the note.
  void btnVerFacturaClick();

  bool ModoDevolucion = false;
  bool PuedeModificar = false;

  std::unique_ptr<TTemporal> tmpLineas, tmpEntradas;
  TClientDataSet* cdsLineas;
  TClientDataSet* cdsGrups;
  TClientDataSet* cdsProveedores;
  TClientDataSet* qryCabecera;
  TGridDatos* gridProductos;
  TWzEditAvancat *txtID, *txtProveedor_Codigo, *txtProveedor, *txtConcepto, *txtNumero;
  TWzDataAvancat* datFecha;
  TWzLookupComboAvancat *cmbProductos, *cmbEmpleado;
  QLabel *lblEstado, *lblAnulacion, *lblPendienteValidar;
  QToolButton *btnCerrarAlbaran, *btnValidar, *btnProducto_Nuevo, *btnProducto_Editar, *btnProducto_Existente,
      *btnProducto_CodigoBarras, *btnAnadirPedido, *btnMas, *btnMenos, *btnProducto_Eliminar, *btnDesglose,
      *btnStockLentes, *btnStockMinimo, *btnFacturar, *btnVerFactura, *btnEtiquetas, *btnDevolverPedido;
  QToolButton* btnVerProveedor;
  TWzBuscarFitxa* buscarProveedor;
  QPointer<TfrxPreview> Vista;

  void FormCreate() override;
  void RefrescarRelacionats() override;
  void cdsDatosAfterInsert() override;
  void btnImprimirClick() override;
  void btnDisenadorClick() override;
  void btnBorrarClick() override;
  // The labels of the goods received: saved and closed first, then size, position and shop.
  void btnEtiquetasClick();
  // The lens stock grid of the current row's brand, or of a lens brand of the supplier.
  void btnStockLentesClick();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QString Conexion() const;
  qint64 Entero(const char* campo) const;
  void PonerEnEdicion();
  bool HayProveedorYGrupo();
  bool HayFilas() const;
  void ReabrirLineas(bool ultima = false);
  // What a card over the note's lines runs after its save: the note goes into editing and reads
  // its lines again.
  TAlGuardar AlCambiarLineas();
  void ConectarLineas();
  void CargarGrupos();
  void FiltrarProveedores();
  void CambioProveedor();
  void CambioGrupo();
  // Takes the new value of a header column, or puts the previous one back with the warning
  // while products are entered.
  bool AceptarCambioCabecera(const char* campo, QVariant& previo, const QString& aviso);
  void CambiarUnidades(int delta);
  void ActivarBotones();
  void PrepararTemporales();
  qint64 Anadir(qint64 emp, const QVariant& pli, const QVariant& prd, int unidades, const QVariant& pvc,
                const QVariant& pvp, const QVariant& iva, const QVariant& recEq, const QVariant& dtoCompra,
                const QVariant& margen, const QVariant& dto1, const QVariant& dto2, const QVariant& dto3);

  TDerechos derechosUsuario_;  // taken at creation
  bool soloLectura_ = false;
  bool revirtiendo_ = false;
  bool borrado_ = false;
  QVariant proveedorPrevio_, grupoPrevio_;
  std::unique_ptr<TfrxClientDataSetSource> fuenteCabecera_, fuenteLineas_;
};
