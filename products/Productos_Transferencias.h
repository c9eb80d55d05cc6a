#pragma once
// "Transferencia de Productos entre Ópticas": a transfer's header and its product lines, nested
// under it and written in the card's one apply; the validations of the exit (at the origin) and
// of the arrival (at the destination); the printed sheet and the labels. The rules without a
// window are in Productos_Transferencias_Reglas.h.
//
// Below CFG_PRECIOS_COSTE_NIV_ID_ACCES the cost columns ("Dto.", "IVA", "PVC") and the totals
// BASE, I.V.A. and TOTAL (cost amounts) are hidden.
#include <QPointer>
#include <QSet>
#include <memory>

#include "dataset/Money.h"
#include "frame/forms/Ficha.h"
#include "products/Productos_Transferencias_Reglas.h"

class QLabel;
class QToolButton;
class TGridDatos;
class TfrxPreview;
class TfrxClientDataSetSource;

class TfrmProductos_Transferencias : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmProductos_Transferencias(QWidget* owner);
  ~TfrmProductos_Transferencias() override;

  // Sets the origin of the transfer being edited.
  void AsignarOrigen(qint64 optica);
  // The lines of sale VTA_ID still to order and in no transfer yet, each once, going to the
  // sale's shop. Refused (warned, nothing added) when the origin is missing or is that shop.
  void AnadirProductosEncargo(qint64 VTA_ID);
  // The checks before a product is added: false with the warning of the first that fails.
  bool ComprobarOrigenDestino();
  // Appends a line of the product with its cost, VAT and the origin's stock.
  void AnadirProducto(qint64 PRD_ID, int Unidades);
  // The current line's amounts, then the line is posted.
  void TotalesLinea();
  // The header amounts from the lines (withdrawn lines left out) and TRA_DTO.
  void CalcularTotales();
  // Saves (asking), then previews or designs "Productos_Transferencia.frf" over the lines not
  // withdrawn. False when nothing was shown.
  bool Imprimir(bool Disenar);
  // Reads the transfer again from the database (after a validation).
  void Recargar();

  // Aggregates over every line, withdrawn ones included.
  Money SumTotal() const;
  Money SumBase() const;
  int PteValidar_Origen() const;
  int PteValidar_Destino() const;
  bool ActuaOrigen() const;
  bool ActuaDestino() const;
  // The display state of line `fila` (0-based) of cdsLineas: 0 closed, 1 withdrawn, 2 short of
  // stock, 3 waiting for a validation.
  int ColorLinea(int fila) const;

  void btnValidarClick();
  void btnEtiquetasClick();
  void btnProducto_ExistenteClick();
  void btnProducto_CodigoBarrasClick();
  void btnMasClick() { CambiarUnidades(+1); }
  void btnMenosClick() { CambiarUnidades(-1); }
  void btnVerProductoClick();
  void btnProducto_EliminarClick();

  TClientDataSet* cdsLineas;
  TClientDataSet* cdsOrigenes;
  TClientDataSet* cdsDestinos;
  TGridDatos* gridLineas;
  TWzEditAvancat *txtConcepto, *txtEmpleado, *txtBase, *txtIva, *txtTotal;
  TWzDataAvancat* datFecha;
  TWzLookupComboAvancat *cmbOrigen, *cmbDestino;
  TWzMemoAvancat* memComentarios;
  QLabel *lblBase, *lblIva, *lblTotal, *lblAnulacion, *lblPendienteValidar, *lblSinStock;
  QToolButton *btnProducto_Existente, *btnProducto_CodigoBarras, *btnMas, *btnMenos, *btnVerProducto,
      *btnProducto_Eliminar, *btnEtiquetas, *btnValidar;
  QPointer<TfrxPreview> Vista;

  void FormCreate() override;
  void RefrescarRelacionats() override;
  void cdsDatosAfterInsert() override;
  bool GrabarDatos() override;
  void btnImprimirClick() override;
  void btnDisenadorClick() override;
  void btnBorrarClick() override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  Transferencias::TPuesto Puesto() const;
  qint64 Entero(const char* campo) const;
  bool HayLineas() const;
  bool PuedeEditar() const;
  void PonerEnEdicion();
  void NuevaLinea();
  void ConectarLineas();
  void ActivarBotones();
  void CambioUnidades();
  void CambiarUnidades(int delta);
  // The flags a change of the current line leaves, and the line kept to be re-flagged at the save.
  void MarcarCambioLinea();
  void CambioOpticas(const char* campo, QVariant& previo, const QString& aviso);
  void AnadirLinea(qint64 PRD_ID, int Unidades, const QVariant& VPR_ID);

  bool cargando_ = false;
  bool revirtiendo_ = false;
  bool verCostes_ = false;
  QVariant origenPrevio_, destinoPrevio_;
  // Lines whose units or withdrawal this card changed since the last save: the save writes
  // their validation flags again, so a validation made meanwhile elsewhere does not cover them.
  QSet<qint64> lineasCambiadas_;
  std::unique_ptr<TfrxClientDataSetSource> fuenteCabecera_, fuenteLineas_;
};
