#pragma once
// The contact-lens assistant: turns the customer's keratometry or optometry examination into
// priced contact-lens orders inside an open sales document, and offers the lenses' suppliers an
// electronic purchase order when it finishes. It edits the sale's own datasets through cloned
// cursors and writes nothing itself, except that an accepted electronic order saves the sale.
//
//   TfrmVentas_As_LentesContactos::CreateAsistente(venta, idLentillas);   // -1: a new order
#include <QPointer>
#include <QVariant>
#include <map>
#include <set>
#include <vector>

#include "dataset/Money.h"
#include "frame/forms/Ficha.h"
#include "sales/Ventas_Asistente.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TfrmVentas;

class TfrmVentas_As_LentesContactos : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;
  template <class T>
  friend T* Asistente::Crear(TfrmVentas* venta, qint64 id);

 public:
  // Shown at once; lives until it closes itself. Null when the owner's rights refuse it.
  static TfrmVentas_As_LentesContactos* CreateAsistente(TfrmVentas* venta, qint64 id);

  qint64 IdLentillas = -1;
  // Set while the assistant itself writes a lens line: the price-list lookup waits.
  bool Tarificando = false;
  // Suppliers already offered an electronic order while this window lives.
  std::set<qint64> ProveedoresPreguntados;

  // --- examinations and orders ---------------------------------------------------------------
  void CargarUltimasRevisiones();
  void MostrarRevisiones();
  void MostrarLentillas();
  void InicializarLineaLentillas(TClientDataSet& ds);
  void Venta_EnEdicio();
  void RefrescarTotal();
  void GuardarLentillas();
  // Finishing: with `preguntar`, Cancel keeps the assistant open (false).
  bool Guardar(bool preguntar) override;
  bool Cerrar() override;
  void PedirDesdeAsistente(qint64 proveedor);
  void NuevasLentillas();
  void MoverLentillas(int como);  // 0 first, 1 previous, 2 next, 3 last
  void ElegirCliente();

  // --- the lenses ----------------------------------------------------------------------------
  void AnadirLentillaExistente(bool derecha);
  void AnadirLentillaCodigoBarras(bool derecha);
  void LentillaODSeleccionada(qint64 idProducto, int unidades = 1);
  void LentillaOISeleccionada(qint64 idProducto, int unidades = 1);
  // Looks the line of `campo` up in the maker's price list.
  void Tarificar(TField& campo);
  // "Copiar datos de la Lentilla": btnCopiar_OD_OI (true) and btnCopiar_OI_OD.
  void CopiarLentilla(bool deDerechaAIzquierda);
  // "Buscar la misma Lentilla en Stock": btnCopiar_OD_OI_Producto (true) and btnCopiar_OI_OD_Producto.
  void BuscarMismaLentillaEnStock(bool deDerechaAIzquierda);
  void ExcluirLentilla(bool derecha);
  void BuscarProveedor(bool derecha);
  void BuscarMarca(bool derecha);

  // --- datasets ------------------------------------------------------------------------------
  QPointer<TfrmVentas> Venta;
  TClientDataSet* cdsVenta = nullptr;
  TClientDataSet* qryCliente = nullptr;
  TClientDataSet* cdsLentillas;
  TClientDataSet* cdsLentillasOD;
  TClientDataSet* cdsLentillasOI;
  TClientDataSet* qryOptometria;
  TClientDataSet* qryQueratometria;
  TClientDataSet* qryUltimaQueratometria;
  TClientDataSet* cdsCategorias;
  TClientDataSet* cdsProveedores;
  TClientDataSet* cdsMarcas;
  TClientDataSet* cdsIntervalos;
  TClientDataSet* qryPedir_DesdeAsistente;
  TClientDataSet* cdsTarifa;
  TClientDataSet* cdsLentilla_EnStock;
  TDataSource *dsLentillas, *dsLentillasOD, *dsLentillasOI;

  // --- controls ------------------------------------------------------------------------------
  QLineEdit* txtClient;
  TWzEditAvancat* txtImporteTotal;
  QToolButton *btnAnadirLentillas, *btnGuardarLentillas, *btnPrimero, *btnAnteriorLentillas, *btnSiguienteLentillas,
      *btnUltimo;
  QGroupBox* grpOptometria;
  QLabel *lblOD_Optometria, *lblOI_Optometria;
  QGroupBox* grpQueratometria;
  QLineEdit *txtOD_RadioH, *txtOD_RadioV, *txtOD_KMedio, *txtOD_AstCornea;
  QLineEdit *txtOI_RadioH, *txtOI_RadioV, *txtOI_KMedio, *txtOI_AstCornea;
  struct TPanelLentilla {
    QGroupBox* grp;
    QToolButton *btnAnadir, *btnCodigoBarras, *btnExcluir, *btnCopiar, *btnCopiarProducto;
    TWzEditAvancat *txtModelo, *txtIdProveedor, *txtMarca, *txtEje, *txtCilindro, *txtEsfera, *txtAdicion, *txtHidratacion,
        *txtCurvaBase, *txtEspesor, *txtUnidades, *txtReposicionCantidad, *txtDiametro, *txtZonaOptica, *txtColor,
        *txtDescripcion, *txtPVP;
    QLineEdit *txtProveedor, *txtNombreMarca;  // the names of the keys beside them
    QLabel* lblEje;                            // the axis's "º"
    TWzLookupComboAvancat *cmbCategoria, *cmbReposicion;
  } OD{}, OI{};

 protected:
  explicit TfrmVentas_As_LentesContactos(QWidget* owner);
  void btnNouClick() override { NuevasLentillas(); }
  void btnGuardarClick() override { Guardar(false); }

 private:
  void Preparar(TfrmVentas* venta, qint64 id);
  void CrearControles();
  QWidget* CrearPanel(QWidget* padre, bool derecha, TPanelLentilla& p);
  void ConectarLineas(TClientDataSet* ds, bool derecha);
  TClientDataSet* Lentillas(bool derecha) const { return derecha ? cdsLentillasOD : cdsLentillasOI; }
  TPanelLentilla& Panel(bool derecha) { return derecha ? OD : OI; }
  bool Derecha(const TClientDataSet* ds) const { return ds == cdsLentillasOD; }
  QVariant Opt(const QString& columna) const;
  QVariant Que(const QString& columna) const;
  void CambioCategoria(TField& f, bool derecha);
  void MostrarEditsCategoria(bool derecha);
  void CambioMarca(TField& f);
  void CalcularLinea(TClientDataSet& l);
  void PintarTotal();
  void MostrarNombres(bool derecha);
  void EliminarLinea(TClientDataSet* lineas);
  bool AnadirLinea(qint64 idProducto, int unidades, bool derecha);
  void RecibirLentillaAdaptada(bool derecha);
  qint64 NuevaClave(const char* procedimiento) const;
  // The suppliers of the sale's lenses, orders from the last to the first, right lens first.
  std::vector<qint64> ProveedoresPedido() const;
  void Terminar(bool volverAVenta, bool ofrecerPedidos);

  // The sale's rows as the assistant found them: "No" at the end puts them back.
  Asistente::TFotoVenta foto_;
  TClientDataSet* cdsTodasLineas_ = nullptr;
  bool terminado_ = false;
};
