#pragma once
// The base window of a lens brand's stock matrix: sphere rows by cylinder columns of the brand's
// stock range, one attribute of every cell shown and edited at a time, by cell or by column, row
// or whole table from the value box. Never opened by itself: the brand's stock window and the
// delivery note's lens entry derive from it. A save writes the changed cells only, all in one
// transaction, or none.
#include <QString>
#include <vector>

#include "frame/forms/Ficha.h"
#include "report/Prepared.h"
#include "purchasing/Stock_Lentes_Modelo.h"

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSqlQuery;
class QTableView;
class QToolButton;
class TdmProductos_Rutinas;

class TfrmStock_Lentes : public TfrmFicha {
  Q_OBJECT
 public:
  // One selectable attribute: its button, its column part, its print label and whether the
  // grid edits it.
  struct TSeleccion {
    QToolButton* boton = nullptr;
    TAtributoStock atributo = TAtributoStock::Pvp;
    QString etiqueta;
    bool editable = true;
  };

  qint64 MarcaId = 0;

  // Reads the cells again, transposed when "Trasponer" is down.
  void ObrirMatriu();
  // Applies the pressed selection.
  void CanviarSeleccio();
  // Whether the cell of that sphere and cylinder (hundredths, as shown) is an available stock lens.
  virtual bool EsDisponible(int esfera, int cilindro) const;
  // Whether it names a lens of the brand's range (transposed: sphere + cylinder within it).
  virtual bool DinsDeLimits(int esfera, int cilindro) const;
  // After a selection change.
  virtual void SeleccioCanviada() {}
  bool GrabarDatos() override;
  bool Guardar(bool preguntar) override;
  void btnGuardarClick() override;
  void btnImprimirClick() override;
  void RefrescarRelacionats() override;

  void btnAplicarColumnaClick();
  void btnAplicarFilaClick();
  void btnAplicarTablaClick();
  void btnTrasponerClick();

  // The pressed selection.
  const TSeleccion* Seleccion() const;
  // Whether the brand's range can be shown; otherwise Descartar tells why and closes.
  bool RangoMostrable() const { return rangoValido_; }
  void Descartar();
  // The window's caption, the brand and the selection's label, as the print titles them.
  QString TituloImpresion() const;
  // The grid as shown, under those titles, for the preview.
  TfrxPreparedReport PrepararImpresion();

  TMatrizStock Matriz;
  TModeloStockLentes* Modelo;
  QTableView* gridStock;
  QLabel *lblMarca, *lblBanda;
  QLineEdit* txtValor;
  QToolButton *btnAplicarColumna, *btnAplicarFila, *btnAplicarTabla, *btnTrasponer;
  std::vector<TSeleccion> Selecciones;

 protected:
  explicit TfrmStock_Lentes(QWidget* owner, qint64 marca);
  ~TfrmStock_Lentes() override;

  // A selector button for an attribute; the subclasses add theirs.
  TSeleccion& AnadirSeleccion(const char* nombre, const QString& texto, TAtributoStock a, const QString& etiqueta,
                              bool editable);
  // Writes one changed cell (prefix "N050_", sphere and cylinder as shown) inside the save's
  // transaction; throws on failure. The base binds PRD_ID, PVC, PVP and OFERTA_PVP.
  virtual void ActualitzarCella(const QString& prefijo, int esfera, int cilindro, TCeldaStock& celda) = 0;
  // The update statement of a save, prepared once for all its cells.
  QSqlQuery& Sentencia(const QString& sql);
  void EnlazarProducto(QSqlQuery& q, const TCeldaStock& celda) const;
  void EnlazarPrecios(QSqlQuery& q, const TCeldaStock& celda) const;
  // The cells of the shown range for the shop, into the matrix (rows of the read procedure).
  virtual void LeerCeldas(bool traspuesta) = 0;
  // Loads one result row of a read procedure (ESFERA, CILINDRO, PRD_ID and the attributes).
  void CargarFila(const QSqlQuery& q);
  // The product name of a lens of the brand (stored powers), composed in one place.
  QString NombreLente(int esfera, int cilindro);
  // Marks the card as having changes, so that closing asks.
  void MarcarCambio();
  // Sets the current attribute of a cell and repaints it.
  void PonerValor(int fila, int columna, const std::optional<Money>& v);
  bool LeerValorCaja(std::optional<Money>& v);
  // A cell being typed is written into the matrix.
  void CerrarEditor();
  QString Conexion() const;

  QHBoxLayout* filaSelecciones;
  QHBoxLayout* filaAcciones;
  QString marca_;
  qint64 proveedor_ = 0;
  StockLentes::TLimites limites_;
  bool rangoValido_ = false;
  QString motivo_;

 private:
  void LeerMarca();
  void AplicarFila(int fila);
  QButtonGroup* grupo_;
  std::unique_ptr<TdmProductos_Rutinas> rutinas_;
  std::unique_ptr<QSqlQuery> sentencia_;
  QString sqlSentencia_;
  std::optional<Money> pvcFijo_, pvpFijo_;
};
