#pragma once
// The counter's card for one sale, quotation or direct sale: its header, its nested lines,
// pairs of glasses and contact-lens orders (written with it in one apply), the payments and
// invoices that hold it, and the state panel that says where it stands.
//
// New documents come from CreateVenta / CreatePresupuesto; existing ones open by key through
// the base constructors (RegistrarFicha("TfrmVentas", ...)).
#include <QByteArray>
#include <QDialog>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "dataset/Money.h"
#include "frame/forms/Ficha.h"
#include "sales/core/DocumentoVenta.h"

class QLabel;
class QLineEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QMenu;
class QAction;
class TGridDatos;
class TfrxReport;
class TfrxClientDataSetSource;
class TWzBuscarFitxa;
namespace Ventas { struct TDatosTicket; }

// The type of a new sale: Gafas (1), Lentillas (2), Audífonos (3, hidden), Otras (4).
class TfrmVentas_SeleccionarTipo : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmVentas_SeleccionarTipo(QWidget* owner = nullptr);
  // True when a button closed the window; tipoVenta is -1 for any other close.
  static bool Seleccionar(QWidget* owner, int& tipoVenta);

  QPushButton* btnGafas;
  QPushButton* btnLentillas;
  QPushButton* btnAudifonos;
  QPushButton* btnOtros;
  int TipoVenta = -1;
};

using TAsistenteVenta = Ventas::TAsistenteVenta;

// What a new document starts with: quotation or sale, its type (chosen), and the customer,
// examination and keratometry it is made for (-1: none).
struct TValoresIniciales {
  bool presupuesto = false;
  int tipo = -1, cliente = -1, optometria = -1, queratometria = -1;
};

class TfrmVentas : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  // A new sale or quotation. tipoVenta -1 asks for it; idCliente, idOptometria and
  // idQueratometria -1 = none. Null when the type dialog was cancelled (no row, no window).
  static TfrmVentas* CreateVenta(QWidget* owner, int tipoVenta, const QVariant& idCliente, TAlGuardar alGuardar,
                                 TClientDataSet* datosNavegacion, int idOptometria, int idQueratometria);
  static TfrmVentas* CreatePresupuesto(QWidget* owner, int tipoVenta, const QVariant& idCliente, TAlGuardar alGuardar,
                                       TClientDataSet* datosNavegacion, int idOptometria, int idQueratometria);

  // The document the card shows: its datasets, keys and rules.
  Ventas::TDocumentoVenta& Documento() const { return *documento_; }

  // The customer of the document as its boxes and the assistants read it.
  TClientDataSet* DatosCliente() const { return qryCliente; }

  // --- what the sale's assistants and line editors call ---------------------------------------
  // Adds a catalogue product as a new line: the line dataset on the new line, posted and back
  // in edit; null when nothing was added.
  TClientDataSet* AnadirProducto(qint64 idProducto, int unidades);
  void RecalcularTotales();
  // Each pair at its price, through the discounts of its own lines.
  void AjustarDescuentoGafas();
  void AsignarConcepto(const QString& concepto);
  // The concept that document types 3 to 6 take from their lines; the other types keep theirs.
  void AsignarConceptoLineas();
  // The frame's save: the assistants write the sale before they print or order from it.
  bool Guardar(bool preguntar) override;
  // The sale's ticket (F9); a stored sale's reprint opens its card for it.
  void ImprimirTicketVenta(bool disenar, bool directo);

  // Where the card's bytes for the customer display go; unset at the card's creation, it
  // sends them to this workstation's display (tests record them instead).
  std::function<void(const QByteArray&)> PuertoVisor;

 protected:
  explicit TfrmVentas(QWidget* owner);
  TfrmVentas(QWidget* owner, const TValoresIniciales& iniciales);
  // The card's part of the frame's save, open and close.
  void RefrescarRelacionats() override;
  bool Validar() override;
  bool Cerrar() override;
  void FormCreate() override;
  void cdsDatosAfterInsert() override;
  void cdsDatosAfterOpen() override;
  void btnBorrarClick() override;
  bool GrabarDatos() override;
  void btnNouClick() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // --- window state ----------------------------------------------------------------------------
  bool EsPresupuesto = false;
  int TipoVentaInicial = -1;
  int ClienteInicial = -1;
  int OptometriaInicial = -1;
  int QueratometriaInicial = -1;
  bool ConceptoManual = false;
  bool PuedeModificar = false;
  bool RefrescandoFacturacion = false;
  double ProporcionPanel = 0;
  // Captions, order and shown columns of the two payment grids.
  void ConfigurarPagos();
  bool Recalculando = false;
  bool EditandoACuenta = false;

  // --- operations ------------------------------------------------------------------------------

  void RecargarVenta();
  // The invoice made of the sale (FAC_ID); -1 when the sale was not saved or the database
  // refused the invoice (its reason shown).
  qint64 FacturarVentaActual();
  // The assistant of the document's state (Documento().Asistente()).
  void AbrirAsistenteVenta();
  void MostrarBloqueo();
  void MostrarEstado();
  void ConfigurarVentaDirecta();
  bool ComprobarCierreVenta();
  bool ComprobarCierrePresupuesto();
  bool AsegurarVenta();
  void btnCerrarVentaClick();

  // --- lines and totals --------------------------------------------------------------------------
  void ProductoSeleccionado(qint64 idProducto);
  // The lines as the totals read them.
  std::vector<Ventas::TLineaVenta> LineasVenta() const;
  bool CompensarDescuentoVale();
  void btnMasClick();
  void btnMenosClick();
  void btnPedirClick();
  void btnProd_ExcluirClick();
  void btnSumatorioClick();
  void btnProd_SeleccionarClick();
  void btnCodigoBarrasClick();

  // --- line editors (Ventas_Linea_Venta.cpp) -------------------------------------------------------
  // What the product-kind dialog chose: a group 1 to 5 opens its line editor on a new line;
  // assistant 1 the glasses assistant, 2 the contact-lens one, each on a new job.
  void AnadirNuevoProducto(int grupo, int asistente);
  // The current line in its group's editor.
  void btnProd_EditarClick();

  // --- printing and counter devices (Ventas_Impresion.cpp) ---
  void ImprimirFactura(bool disenar, bool pdf);
  void ImprimirPresupuesto(bool disenar);
  void ImprimirResguardo(bool disenar, bool directo);
  void ImprimirInformeGafas(bool disenar);
  void ImprimirListaPagos(bool disenar);
  // The raw ticket to [Tickets] Port; false, after the error box, when it did not go out.
  bool ImprimirTicketRaw();
  Ventas::TDatosTicket DatosTicket();
  // The text of the report variable SUPLEMENTOS from the receipt's pairs.
  static QString Suplementos(TClientDataSet* gafas);
  std::shared_ptr<TfrxReport> frFactura;
  TWzBuscarFitxa* buscarFactura = nullptr;
  TClientDataSet* cdsReport = nullptr;
  TClientDataSet* qryResguardo_Gafas = nullptr;
  TClientDataSet* qryResguardo_Otros = nullptr;
  TClientDataSet* qryInformeGafas = nullptr;
  TClientDataSet* cdsInformePagos = nullptr;
  TClientDataSet* qryFacturas = nullptr;
  std::shared_ptr<TfrxClientDataSetSource> fdsProductos, fdsReport, fdsResguardo_Gafas, fdsResguardo_Otros,
      fdsInformeGafas, fdsInformePagos, fdsEmpresa, fdsVenta, fdsCliente;

  // --- datasets --------------------------------------------------------------------------------
  TClientDataSet* cdsGafas;
  TClientDataSet* cdsProductos;
  TClientDataSet* cdsSuplementos;
  TClientDataSet* cdsLentillas;
  TClientDataSet* cdsCobros;
  TClientDataSet* cdsPagosFactura;
  TClientDataSet* cdsDatosFacturacion;
  TClientDataSet* qryCliente;
  TClientDataSet* cdsCuentas;
  TClientDataSet* cdsOftalmologos;
  TClientDataSet* cdsMotivosDescuento;
  TClientDataSet* cdsPromociones;
  TDataSource* dsProductos;
  TDataSource* dsCobros;
  TDataSource* dsPagosFactura;

  // --- controls --------------------------------------------------------------------------------
  QLabel* lblTipo;
  QLabel* panelMissatges;
  QGroupBox* grpCabecera;
  TWzEditAvancat* txtCliente;
  QLineEdit* txtCliente_Nombre;
  QLineEdit* txtVtaDirecta;
  QToolButton* btnCliente;
  TWzEditAvancat* txtConcepto;
  TWzDataAvancat* dtpFecha;
  TWzEditAvancat* txtHora;
  TWzLookupComboAvancat* cmbEmpleado;
  TWzLookupComboAvancat* cmbOftalmologo;
  TWzEditAvancat* txtNumTalonVenta;
  QLabel* lblRecogida;
  TWzDataAvancat* dtpRecogida;
  QLabel* lblFechaCobro;
  TWzDataAvancat* dtpFechaCobro;
  QLabel* lblEntrega;
  TWzDataAvancat* txtEntrega;
  QToolButton* btnCerrarVenta;
  QToolButton* btnAnular;
  QToolButton* btnPasarAVenta;
  QToolButton* btnEntregar;
  QToolButton* btnAsistente;
  QToolButton* btnProd_Excluir;
  QToolButton* btnProd_Nuevo;
  QToolButton* btnProd_Seleccionar;
  QToolButton* btnCodigoBarras;
  QToolButton* btnProd_Editar;
  QToolButton* btnPedir;
  QToolButton* btnMas;
  QToolButton* btnMenos;
  QToolButton* btnSumatorio;
  QToolButton* btnDto;
  QToolButton* btnCobro_Nuevo;
  QToolButton* btnCobro_Eliminar;
  QToolButton* btnMotivosDescuento;
  TGridDatos* gridVenta;
  TGridDatos* gridPagosVenta;
  TGridDatos* gridPagosFactura;
  QSplitter* splitter;
  QWidget* panelInferior;
  QTabWidget* pgcInferior;
  QWidget* tabTotales;
  QWidget* tabPagosVenta;
  QWidget* tabPagosFactura;
  QWidget* tabComentarios;
  QWidget* tabFacturar;
  QGroupBox* grpTotalPagos;
  QLineEdit* txtTotalPagos;
  QLineEdit* txtImportePendiente;
  QGroupBox* grpACuenta;
  TWzEditAvancat* txtACuenta;
  TWzLookupComboAvancat* cmbCuenta;
  TWzLookupComboAvancat* cmbFormaPago;
  QLabel* lblNumTalon;
  TWzEditAvancat* txtNumTalon;
  TWzEditAvancat* txtDescuentoPorcentaje;
  TWzLookupComboAvancat* cmbMotivoDescuento;
  TWzEditAvancat* txtImporteBase;
  TWzEditAvancat* txtImporteIva;
  TWzEditAvancat* txtImporteTotal;
  TWzEditAvancat* txtDtoImporte;
  QRadioButton* chkGenerica;
  QRadioButton* chkDetallada;
  QRadioButton* chkSegunOptico;
  TWzMemoAvancat* memComentarios;
  QRadioButton* chkFacturar_Personal;
  QRadioButton* chkFacturar_ClienteCorporativo;
  QLabel* lblTipoFacturacion;
  TWzLookupComboAvancat* cmbTipoFacturacion;
  TWzLookupComboAvancat* cmbSerie;
  QMenu* mnuImprimir;
  QAction* mniPromocion;
  QMenu* mnuDisenador;

  // --- the document's actions (Ventas_Acciones.cpp) ----------------------------------------------
  void ClienteSeleccionado(qint64 idCliente);
  // "Ver Cliente": the customer's card; the code box's double click or Enter: the picker.
  void VerCliente();
  void ElegirCliente();
  void CobroGuardado();
  void cdsDatosVTA_CLI_IDChange();
  void chkFacturar_PersonalClick();
  void chkFacturar_ClienteCorporativoClick();
  void Calcular_Total_Acuenta();
  void btnCobro_EditarClick();
  void btnEntregarClick();
  void btnPasarAVentaClick();
  QRadioButton* chkFacturar_NoFacturar;
  QToolButton* btnCobro_Editar;
  QToolButton* btnCambio;

  static TfrmVentas* Crear(QWidget* owner, bool presupuesto, int tipoVenta, const QVariant& idCliente,
                           TAlGuardar alGuardar, TClientDataSet* datosNavegacion, int idOptometria, int idQueratometria);
  void CrearDatos();
  void CrearControles();
  // What the card follows of a recalculation: a direct sale's amount on account, the customer
  // display, the payments shown.
  void TotalesRecalculados(const Ventas::TDesgloseVenta& t);
  std::unique_ptr<Ventas::TDocumentoVenta> documento_;
  QWidget* CrearPaginaFacturar();
  void AbrirRelacionados();
  void FiltrarCuentas();
  void ResaltarPestanyas();
  void MostrarPorTipo();
  void MostrarPagos();
  void AsignarDescripcion(QRadioButton* radio);
  void AbrirFacturas();
  void CalcularLineaActual();
  void ConfigurarLineas();
  void CambioDescuento();
  void AbrirCajon();
  // --- printing (Ventas_Impresion.cpp) ---
  void ConectarImpresion();
  TfrxReport& CargarInforme(const QString& plantilla);
  void MostrarInforme(const QString& plantilla, bool disenar, bool directo, const QString& impresora);
  void RegistrarEmpresa();
  void AbrirCajonAlTicket();
  void AbrirConVenta(TClientDataSet* ds);
  // The bytes for the customer display, when [Visor] Port names one.
  void EnviarVisor(const QByteArray& bytes);
  // Entry points of windows built elsewhere; disabled until they are pointed at them.
  void AbrirCobroVenta();
  void EliminarCobroVenta();
  void AbrirAsistenteGafas(qint64 idGafas);
  void AbrirAsistenteLentillas(qint64 idLentillas);
  QVariant Valor(const char* campo) const;
  void Asignar(const char* campo, const QVariant& valor);
  // The document's actions (Ventas_Acciones.cpp).
  void CrearAcciones();
  void ConectarCamposAcciones();
  void AsignarTipoFacturacion();
  void HabilitarFacturacion(bool si);
  void MostrarPendiente();
  bool TieneCobros();
  void ConectarPromociones();
  void PromocionVenta(const QVariant& idPromocion);
  void btnDtoClick();
  Money aCuentaAnterior_;  // the amount on account as last read or typed
  bool aCuentaLeido_ = false;

  bool asignandoConcepto_ = false;
  // The amount on account of a new direct sale followed its total: the drawer opens at its save.
  bool aCuentaSiguioTotal_ = false;
};
