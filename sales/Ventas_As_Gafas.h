#pragma once
// The glasses assistant: turns the customer's examination into priced pairs of glasses inside
// an open sales document. It edits the sale's own datasets through cloned cursors and writes
// nothing itself: what it changes is saved with the sale.
//
//   TfrmVentas_As_Gafas::CreateAsistente(venta, idGafas);   // -1: a new pair
#include <QPointer>
#include <QVariant>
#include <map>
#include <vector>

#include "dataset/Money.h"
#include "frame/forms/Ficha.h"
#include "sales/Ventas_Asistente.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TGridDatos;
class TfrmVentas;
class TfrxReport;

class TfrmVentas_As_Gafas : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;
  template <class T>
  friend T* Asistente::Crear(TfrmVentas* venta, qint64 id);

 public:
  // Shown at once; lives until it closes itself. Null when the owner's rights refuse it.
  static TfrmVentas_As_Gafas* CreateAsistente(TfrmVentas* venta, qint64 id);

  qint64 IdGafas = -1;
  // Set while the assistant itself writes a lens line: lens pricing waits.
  bool Tarificando = false;

  // --- the examination and the pair ----------------------------------------------------------
  void CargarUltimaOptometria();
  void MostrarOptometria();
  void MostrarGafas();
  void InicializarLineaGafas(TClientDataSet& ds);
  void Venta_EnEdicio();
  void RefrescarTotal();
  void iRefrescarTotals(TClientDataSet& ds);
  void GuardarGafas();
  // Finishing: with `preguntar`, Cancel keeps the assistant open (false).
  bool Guardar(bool preguntar) override;
  bool Cerrar() override;
  void NuevasGafas();
  void EliminarGafas();
  void MoverGafas(int como);  // 0 first, 1 previous, 2 next, 3 last
  void ElegirCliente();

  // --- frame ---------------------------------------------------------------------------------
  void AnadirMonturaExistente();
  void AnadirMonturaCodigoBarras();
  void MonturaSeleccionada(qint64 idProducto, int unidades = 1);
  void ExcluirMontura();
  void BuscarProveedorMontura();
  void BuscarMarcaMontura();

  // --- lenses --------------------------------------------------------------------------------
  void AnadirLenteExistente(bool derecha);
  void LenteODSeleccionada(qint64 idProducto);
  void LenteOISeleccionada(qint64 idProducto);
  void TarificarCristal(TField& campo);
  void OD_Tarificar(TField& campo) { TarificarCristal(campo); }
  void OI_Tarificar(TField& campo) { TarificarCristal(campo); }
  void AsignarLentesEnStock();
  void ConsultarTarifa(bool derecha);
  void PrecioTarifaOD(Money precio) { AplicarPrecioTarifa(true, precio); }
  void PrecioTarifaOI(Money precio) { AplicarPrecioTarifa(false, precio); }
  void AplicarPrecioTarifa(bool derecha, Money precio);
  void SuplementoTarifaOD(qint64 sxpId, Money importe) { AnadirSuplementoTarifa(true, sxpId, importe); }
  void SuplementoTarifaOI(qint64 sxpId, Money importe) { AnadirSuplementoTarifa(false, sxpId, importe); }
  void AnadirSuplementoTarifa(bool derecha, qint64 sxpId, Money importe);
  void BuscarSuplemento(bool derecha);
  void NuevoSuplemento(bool derecha);
  void EliminarSuplemento(bool derecha);
  void CalcularLineaLente(TClientDataSet& ds);
  void CopiarLente(bool deDerechaAIzquierda);
  void ExcluirLente(bool derecha);
  void BuscarProveedorLente(bool derecha);
  void BuscarMarcaLente(bool derecha);
  void AbrirListasMarca(bool derecha);
  // A stock lens locks its panel until it is excluded.
  void BloquearPanel(bool derecha, bool bloqueado);

  // --- workshop ------------------------------------------------------------------------------
  void Taller_Montura();
  void Taller_Optometria();
  void Taller_CalcularDatos();
  void TallerCalcularMontDAtos();
  // False when nothing was printed (No, or the sale's save failed).
  bool ImprimirHojaTaller(bool disenar);

  // --- datasets ------------------------------------------------------------------------------
  QPointer<TfrmVentas> Venta;
  TClientDataSet* cdsVenta = nullptr;
  TClientDataSet* qryCliente = nullptr;
  TClientDataSet* cdsGafas;
  TClientDataSet* cdsMonturas;
  TClientDataSet* cdsLentesOD;
  TClientDataSet* cdsLentesOI;
  TClientDataSet* cdsSuplementosOD;
  TClientDataSet* cdsSuplementosOI;
  TClientDataSet* qryOptometria;
  TClientDataSet* cdsCategorias_Monturas;
  TClientDataSet* cdsCategorias_Cristales;
  TClientDataSet* cdsProveedores_Monturas;
  TClientDataSet* cdsProveedores_Cristales;
  TClientDataSet* cdsMarcas;
  TClientDataSet* cdsOD_Diametros;
  TClientDataSet* cdsOI_Diametros;
  TClientDataSet* cdsOD_Suplementos_Marca;
  TClientDataSet* cdsOI_Suplementos_Marca;
  TClientDataSet* cdsCristales_EnStock;
  TClientDataSet* qryHojaTaller;
  TDataSource *dsGafas, *dsMonturas, *dsLentesOD, *dsLentesOI;

  // --- controls ------------------------------------------------------------------------------
  QTabWidget* pgcGafas;
  QLineEdit* txtClient;
  QGroupBox* grpOptometria;
  QLabel *lblOD_Optometria, *lblOI_Optometria;
  TWzLookupComboAvancat* cmbTipoGafas;
  TWzEditAvancat* txtImporteTotal;
  QToolButton *btnAnadirGafas, *btnGuardarGafas, *btnEliminarGafas, *btnPrimero, *btnAnteriorGafas, *btnSiguienteGafas,
      *btnUltimo, *btnHojaTaller;
  QGroupBox* grpMontura;
  QToolButton *btnMontura_Anadir, *btnMontura_CodigoBarras, *btnMontura_Excluir;
  TWzEditAvancat *txtMontura_Modelo, *txtMontura_IdProveedor, *txtMontura_IdMarca, *txtMontura_PVP, *txtMontura_Puente,
      *txtMontura_Frente, *txtCristalesSol;
  QLabel* lblCristalesSol;
  struct TPanelLente {
    QGroupBox* grp;
    QToolButton *btnAnadir, *btnExcluir, *btnTarifa, *btnBuscarSuplemento, *btnNuevoSuplemento, *btnEliminarSuplemento,
        *btnCopiar;
    TWzEditAvancat *txtIdProveedor, *txtMarca, *txtModelo, *txtEje, *txtCilindro, *txtEsfera, *txtAdicion, *txtPVP;
    TWzLookupComboAvancat* cmbCategoria;
    QComboBox* cmbDiametro;
    QLabel *lblAdicion, *lblSinPrecio;
    TGridDatos* gridSuplementos;
  } OD{}, OI{};
  // Workshop tab.
  TWzEditAvancat *txtTaller_Frente, *txtTaller_Puente, *txtTaller_DIP, *txtTaller_DNP_OD, *txtTaller_DNP_OI,
      *txtTaller_AlturaLD, *txtTaller_AlturaLI;
  TWzMemoAvancat* memTaller_Comentarios;
  TWzLookupComboAvancat *cmbTaller_Empleado, *cmbTaller_Optica;
  QLineEdit *txtTaller_Centros, *txtTaller_DiametroOD, *txtTaller_DiametroOI, *txtTaller_DespOD, *txtTaller_DespOI;

 protected:
  explicit TfrmVentas_As_Gafas(QWidget* owner);
  void keyPressEvent(QKeyEvent* e) override;
  void btnNouClick() override { NuevasGafas(); }
  void btnGuardarClick() override { Guardar(false); }
  void btnBorrarClick() override { EliminarGafas(); }
  void btnImprimirClick() override { ImprimirHojaTaller(false); }

 private:
  void Preparar(TfrmVentas* venta, qint64 id);
  void CrearControles();
  QWidget* CrearPanelLente(QWidget* padre, bool derecha, TPanelLente& p);
  void ConectarLineas(TClientDataSet* ds, bool derecha);
  TClientDataSet* Lentes(bool derecha) const { return derecha ? cdsLentesOD : cdsLentesOI; }
  TClientDataSet* Suplementos(bool derecha) const { return derecha ? cdsSuplementosOD : cdsSuplementosOI; }
  TPanelLente& Panel(bool derecha) { return derecha ? OD : OI; }
  QVariant Opt(const QString& columna) const;
  int TipoGafas() const;
  void PintarTotal();
  void PintarPotencias(bool derecha, const QColor& color);
  void EliminarLinea(TClientDataSet* lineas, TClientDataSet* suplementos);
  void NuevoSuplementoDe(bool derecha, const QVariant& tipo, const QVariant& ref, const QVariant& desc,
                         const QVariant& pvo, const QVariant& pvp);
  void AnadirLinea(qint64 idProducto, int unidades, int grupo, bool derecha);
  qint64 NuevaClave(const char* procedimiento) const;
  // The sale's save when closing: No drops only what the assistant changed.
  void Terminar(bool volverAVenta);

  // The sale's rows as the assistant found them: "No" at the end puts them back.
  Asistente::TFotoVenta foto_;
  TClientDataSet* cdsTodasLineas_ = nullptr;
  TClientDataSet* cdsTodosSuplementos_ = nullptr;
  bool terminado_ = false;
  bool ventaEnInsercionAlAbrir_ = false;
};
