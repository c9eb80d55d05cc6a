#pragma once
// The customer card: one row of CL_CLIENTES with its audiological record, its relatives,
// attached documents and mailing follow-up (all written in the card's one apply), and the
// read-only lists of the customer's quotations, sales and jobs.
#include <QImage>
#include <QPointer>
#include <QVariant>
#include <functional>

#include "customers/Clientes_Rutinas.h"
#include "frame/data/CP_Rutinas.h"
#include "frame/forms/Ficha.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TGridDatos;
class TWzBuscarFitxa;
class TWzCheckAvancat;

class TfrmClientes : public TfrmFicha {
  Q_OBJECT

 public:
  explicit TfrmClientes(QWidget* owner);
  ~TfrmClientes() override;

  // "Añadir Pariente" picks the customer through Servicios().Clientes.ElegirCliente and calls
  // ParienteSeleccionado with the chosen key and full name; while the slot is unset the button
  // stays disabled.

  // --- operations --------------------------------------------------------------------------
  void RefrescarRelacionats() override;
  bool Validar() override;
  bool GrabarDatos() override;
  // The refusal when the customer has been merged into another (its row hidden): names the
  // kept customer. Empty otherwise.
  QString AvisoFusionado() const;
  // Reloads the quotation, sale and job lists, the summary and the last purchase (after a
  // sales document saved); the annotation is not shown again.
  void RefrescarVentas();
  // Shows "Datos Secundarios" with the focus on the legal representative, card in front.
  void MostrarRepresentanteLegal();
  // Asks the relationship type and appends the relative; nothing when no type is chosen.
  void ParienteSeleccionado(const QVariant& id, const QString& texto);
  // Appends a document row with the file's name and bytes. False (and a message) when the
  // file cannot be read.
  bool AdjuntarDocumento(const QString& fichero);
  // Files dropped on the card: each one is offered in turn and attached when accepted.
  void FicherosSoltados(const QStringList& ficheros);
  // Stores a JPEG file unchanged as the photo. False (and a message) when unreadable.
  bool CargarFoto(const QString& fichero);
  // A picture from the camera, stored as JPEG.
  void FotoCapturada(const QImage& imagen);
  // The photo as the card holds it, saved or not; a null picture when there is none.
  QImage FotoCliente() const;
  // The signature window's callback: the signature is already stored; every open card of the
  // customer takes its columns (FirmaGuardada).
  void FirmaCapturada(const QImage& firma);
  // Every open card of that customer takes the stored signature's columns as read, keeping
  // what its user typed, so that its next save neither conflicts on them nor writes them back.
  static void FirmaGuardada(qint64 idCliente);
  void TomarFirmaGuardada();
  // The status panel's situation as last loaded.
  const TResumenCliente& Resumen() const { return resumen_; }
  // The page with that caption; nullptr when there is none.
  QWidget* Pagina(const QString& titulo) const;

  // --- the customer's documents opened from the lists (Clientes_Listas.cpp) -----------------
  // Hooks of the examination cards: a new glasses (contact-lens) sale of this customer, or a
  // quotation when CFG_VTA_OPTOMETRIA_ALTA_VENTA is not 1; the record is not saved first.
  void VentaDesdeOptometria(qint64 idOptometria);
  void VentaDesdeQueratometria(qint64 idQueratometria);
  // The photo window, as "Zoom Foto (aumentar tamaño)".
  void ZoomFoto();
  // After an examination is saved: the record (unless it holds unsaved changes) and the
  // examination list are read again.
  void OptometriaGuardada();
  void RefrescarFacturas();
  QPushButton *btnEditarPresupuesto = nullptr, *btnDuplicarPresupuesto = nullptr, *btnEliminarPresupuesto = nullptr;
  QPushButton *btnEditarVenta = nullptr, *btnDuplicarVenta = nullptr, *btnAnularVenta = nullptr,
              *btnEliminarVenta = nullptr;
  QPushButton *btnNuevaFactura = nullptr, *btnEditarFactura = nullptr, *btnDuplicarFactura = nullptr,
              *btnAbonarFactura = nullptr, *btnEliminarFactura = nullptr;
  QPushButton *btnEditarOptometria = nullptr, *btnEliminarOptometria = nullptr;
  QPushButton *btnNuevaQueratometria = nullptr, *btnEditarQueratometria = nullptr, *btnEliminarQueratometria = nullptr;
  QPushButton *btnNuevaAudiometria = nullptr, *btnEditarAudiometria = nullptr, *btnEliminarAudiometria = nullptr;
  TClientDataSet* cdsAudiometrias = nullptr;
  QPushButton *btnMandarSMS = nullptr, *btnEnviarCorreo = nullptr;
  QPushButton *btnImprimirPromocion = nullptr, *btnEliminarPromocion = nullptr;
  TClientDataSet* cdsFacturas = nullptr;
  TClientDataSet* cdsPromociones = nullptr;
  // The customer's appointments, as the agenda's visibility rule lets the employee see them.
  TClientDataSet* cdsCitas = nullptr;
  QPushButton *btnNuevaCita = nullptr, *btnEditarCita = nullptr, *btnEliminarCita = nullptr;

  // --- handlers ----------------------------------------------------------------------------
  void cdsDatosAfterOpen() override;
  void cdsDatosAfterInsert() override;
  void FormCreate() override;
  // Saves first (asking), then opens the print dialog on this customer (Clientes_Imprimir.cpp).
  void btnImprimirClick() override;

  // --- components --------------------------------------------------------------------------
  QLabel* lblCabecera;
  QLabel* lblEstado;
  TWzEditAvancat *txtCodigo, *txtNombre, *txtApellidos, *txtNIF, *txtCodigoExtendido, *txtDireccion, *txtCP,
      *txtPoblacion, *txtProvincia, *txtPais, *txtTelf1, *txtMovil, *txtEmail, *txtFechaAct;
  QLineEdit* txtEdad;
  TWzComboAvancat* cmbTratamiento;
  QPushButton* btnTratamientos;
  TWzDataAvancat* dtpNacimiento;
  TWzLookupComboAvancat *cmbIdioma, *cmbTarifa, *cmbTipoFacturacion, *cmbCorporativo, *cmbAudioprotesista;
  QLabel* lblTipoFacturacion;
  TWzEditAvancat* txtAnotacion;
  QComboBox* cmbColor;
  QTabWidget* pgcClientes;
  TGridDatos *grdPresupuestos, *grdVentas, *grdFacturas, *grdOptometrias, *grdQueratometrias, *grdAudiometrias,
      *grdEncargos, *grdPromociones, *grdSeguimiento, *grdCitas, *grdParientes, *grdDocumentos;
  QLabel* lblImportePendiente;
  TWzCheckAvancat* chkNoMailings;
  QPushButton *btnAnadirPariente, *btnEditarPariente, *btnEliminarPariente;
  QPushButton* btnNuevaOptometria = nullptr;
  QPushButton* btnNuevaVenta = nullptr;
  QPushButton* btnNuevoPresupuesto = nullptr;
  QPushButton *btnAdjuntarDocumento, *btnVerDocumento, *btnGuardarDocumento, *btnEliminarDocumento;
  QLabel* imgFoto;
  QPushButton *btnSeleccionarFoto, *btnQuitarFoto, *btnCapturarFoto, *btnZoomFoto;
  TWzEditAvancat *txtRepresentanteLegal, *txtRepresentanteNIF;
  QPushButton *btnAdjuntarLOPD, *btnVerLOPD, *btnExportarLOPD, *btnEliminarLOPD, *btnFirmaLOPD;
  QGroupBox *grpGafas, *grpLentillas;
  QLabel *lblGafaMontura, *lblGafaLenteOD, *lblGafaLenteOI, *lblGafaTotal, *lblLentillaOD, *lblLentillaOI,
      *lblLentillaTotal;
  // Buttons of documents of subsystems not built yet (sales, invoices, examinations...).
  std::vector<QPushButton*> BotonesPendientes;

  TClientDataSet *cdsPresupuestos, *cdsVentas, *cdsEncargos, *cdsResumen, *cdsUltimaCompra;
  TClientDataSet *cdsParientes, *cdsDocumentos, *cdsSeguimiento;
  TClientDataSet* cdsOptometrias = nullptr;
  TClientDataSet* cdsQueratometrias = nullptr;
  TClientDataSet* cdsCorporativos;
  TWzBuscarFitxa* wzBuscarExistente;
  TWzBuscarFitxa* wzBuscarCP;

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void CrearCabecera(QWidget* padre);
  void CrearPaginas();
  QWidget* CrearPaginaLista(const QString& titulo, TGridDatos*& grid, const QStringList& botones);
  QWidget* CrearPaginaAudiologia();
  QWidget* CrearPaginaSecundarios();
  QWidget* CrearPaginaUltimaCompra();
  void ConfigurarListas();
  void AbrirListas();
  void LeerResumen();
  void ActualizarEstado();
  void ActualizarAnotacion();
  void ActualizarFoto();
  void ActualizarBotonesLOPD();
  void ActualizarUltimaCompra();
  void ResaltarPaginas();
  void LlenarTratamientos();
  void CamposCambiados();
  void BuscarExistente();
  void BuscarCodigoPostal();
  void CopiarDireccion(const TDireccionCP& d, bool conCalle);
  void AbrirBuscarCP(const QString& titulo, bool calles);
  void PonerEnEdicion();
  void EditarTratamientos();
  void EliminarPariente();
  TAlGuardar RecargarOptometrias();
  // The examination's "Realizar Venta de Gafas" opens the sale of this customer.
  void ConectarVentaGafas(class TfrmClientes_Optometria* optometria);
  void EditarPariente();
  void EliminarDocumento();
  void NombreDocumentoFijo(bool fijo);
  void VerDocumento();
  void GuardarCopiaDocumento();
  void SeleccionarFoto();
  void QuitarFoto();
  void AdjuntarLOPD();
  void ExportarLOPD();
  void EliminarLOPD();
  void FirmarLOPD();
  void ActualizarBotonFirma();
  void ColorElegido(int indice);
  QString ElegirFichero(const QString& titulo, const QString& filtro, bool guardar, const QString& nombre);

  // The lists' buttons (Clientes_Listas.cpp).
  void ConectarBotonesListas();
  void ActualizarBotonesListas();
  void AbrirOptometria(qint64 id);
  // Keratometry records: new and existing under "#LentesContacto", the sale hook set.
  void AbrirQueratometria(qint64 id);
  void NuevaQueratometria();
  void EliminarQueratometria();
  void QueratometriaGuardada();
  void ConectarVentaLentillas(class TfrmClientes_Queratometria* queratometria);
  void AbrirDocumentoVenta(qint64 id, bool presupuesto, bool navegar);
  void AbrirFactura(qint64 id);
  void EliminarOptometria();
  void EliminarVenta();
  void EliminarPresupuesto();
  void DuplicarVenta(bool presupuesto);
  void AnularVenta();
  void EliminarFactura();
  void DuplicarFactura(bool abono);
  void ImprimirPromocion();
  void EliminarPromocion();
  void MandarSMS();
  void EnviarCorreo();
  // The audiometry list and its buttons (Clientes_V_Audiometria_Lista.cpp).
  void ConectarAudiometrias();
  void ActualizarBotonesAudiometrias();
  void AbrirAudiometrias();
  void AbrirAudiometria(qint64 id);
  void EliminarAudiometria();
  void AudiometriaGuardada();
  // The appointment list and its buttons (Clientes_Citas.cpp).
  void ConectarCitas();
  void ActualizarBotonesCitas();
  void AbrirCitas();
  void NuevaCita();
  void AbrirCita(qint64 id);
  void EliminarCita();
  void CitaGuardada();
  int avisoAperturas_ = -1;
  bool sinAnotacion_ = false;  // a reload after an examination does not show the annotation again

  TResumenCliente resumen_;
  QString ultimaBusqueda_;   // names last searched for duplicates
  bool buscandoCP_ = false;  // the look-up's own writes do not search again
  bool avisadoSinPoblaciones_ = false;  // the empty town list is told once per card
  bool cargando_ = false;
  QList<TDireccionCP> direccionesCP_;
  TClientDataSet* cdsCP_ = nullptr;
  TClientDataSet* cdsExistentes_ = nullptr;
};
