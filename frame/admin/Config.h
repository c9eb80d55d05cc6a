#pragma once
// The settings window: the installation's settings row, the workstation's Lentora.ini and the
// lens makers' ordering accounts, each control written as it changes, and the small side tables
// (invoice series, billing types, price lists, VAT, recall bands, kinship types) edited in
// grids and written by each grid's "Guardar Cambios".
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "frame/data/Aperturas.h"
#include "frame/forms/Ficha.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class TGridDatos;
struct TClaveIni;

class TfrmConfig : public TfrmFicha {
  Q_OBJECT
  friend class TfrmFicha;

 public:
  // Only an administrator (level 5) or the technical-service account opens it, however it is
  // opened: anyone else gets EFicha.
  explicit TfrmConfig(QWidget* owner);
  ~TfrmConfig() override;

  using Fabricante = TFabricantePedido;
  // Opens the window on the page "Pedido electrónico" and there on the maker's page. A refusal is
  // shown and gives nullptr.
  static TfrmConfig* MostrarPedido(Fabricante fabricante);
  void MostrarPaginaFabricante(Fabricante fabricante);

  void FormCreate() override;
  // Writes what is still being typed, asks about unsaved grid changes, then closes.
  bool Cerrar() override;

  // Pages by their caption ("General", "Tipos Facturacion", ...), and the button that shows each.
  QWidget* Pagina(const QString& titulo) const { return paginas_.value(titulo); }
  QToolButton* BotonPagina(const QString& titulo) const { return botones_.value(titulo); }
  void MostrarPagina(const QString& titulo);
  // Whether a grid holds changes not yet saved.
  bool HayCambiosTablas() const;

  bool Cargando = false;
  bool HoraSalidaModificada = false;
  // Whether the values have been read (the window reads them once it is shown).
  bool Cargado() const { return cargado_; }

  QStackedWidget* pagConfiguracio;
  QTabWidget* pagPedidoElectronico;

  // The side tables: the window's own copies, never the shared caches.
  TClientDataSet *cdsSeries, *cdsTiposFacturacion, *cdsTarifas, *cdsEmpresas, *cdsIVA_Grupos, *cdsIVA_Subgrupos,
      *cdsIntervalMailOptometria, *cdsParentescos;
  TGridDatos *grdSeries, *grdTiposFacturacion, *grdTarifas, *grdEmpresas, *grdIVA_Grupos, *grdIVA_Subgrupos,
      *grdIntervalos, *grdParentescos;

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  // --- single settings ----------------------------------------------------------------------
  struct TCampoTexto {
    QWidget* control;
    std::function<bool(const QString&)> escribir;  // false: refused, the old text comes back
    QString anterior;
  };
  bool EscribirFila(const QString& columna, const QVariant& valor);
  bool EscribirFilas(const QList<QPair<QString, QVariant>>& cambios);
  bool EscribirIni(const std::function<bool()>& escritura);
  QString TextoControl(QWidget* w) const;
  void PonerTextoControl(QWidget* w, const QString& texto);
  bool Modificado(QWidget* w) const;
  void Confirmar(TCampoTexto& campo);
  void ConfirmarTextos();
  TCampoTexto* Campo(QWidget* w);
  QLineEdit* NuevoTexto(QWidget* padre, const char* nombre, std::function<QString()> leer,
                        std::function<bool(const QString&)> escribir);
  QLineEdit* TxtFila(QWidget* padre, const char* nombre, const char* columna);
  QLineEdit* TxtFilaEntero(QWidget* padre, const char* nombre, const char* columna);
  QPlainTextEdit* MemoFila(QWidget* padre, const char* nombre, const char* columna);
  QCheckBox* ChkFila(QWidget* padre, const char* nombre, const QString& texto, const char* columna);
  QComboBox* CmbLista(QWidget* padre, const char* nombre, const char* columna, const QString& lista, const char* clave,
                      const char* texto, const QString& vacio, const QVariant& valorVacio);
  QLineEdit* TxtIni(QWidget* padre, const char* nombre, const TClaveIni& clave);
  QWidget* CarpetaIni(QWidget* padre, const char* nombre, const TClaveIni& clave, const QString& filtro);
  QCheckBox* ChkIni(QWidget* padre, const char* nombre, const QString& texto, const TClaveIni& clave);
  QComboBox* CmbIni(QWidget* padre, const char* nombre, const TClaveIni& clave, const QStringList& items, bool editable);
  void LlenarLista(QComboBox* combo, const QString& lista, const char* clave, const char* texto, const QString& vacio);
  QPushButton* BotonCarta(QWidget* padre, const char* nombre, const char* columna, const QString& texto);
  void AbrirCarta(const QString& columna);

  // --- pages ------------------------------------------------------------------------------
  QWidget* NuevaPagina(const QString& titulo);
  void CrearGeneral();
  void CrearMailings();
  void CrearProductos();
  void CrearTarifas();
  void CrearPedidoElectronico();
  void CrearFacturacion();
  void CrearTiposFacturacion();
  void CrearPerifericos();
  void CrearMaquinaria();
  void CrearSMS();
  void CrearParentescos();
  void CrearEtiquetas();
  void CrearEmpleados();
  void CrearVarios();
  void Cargar();
  void CargarValores();
  void MostrarTiposFacturacion();

  // Rules of the counter devices and the radios.
  void ElegirPuertoCajon(const QString& puerto);
  void ElegirColaCajon(const QString& cola);
  void MostrarEstadoCajon();
  void ElegirTicketDirecta(bool directa);
  void ElegirAperturaCajon(int elegido);
  void ElegirModoIva(bool porTipoCliente);
  bool EscribirHoraSalida();

  // --- ordering accounts --------------------------------------------------------------------
  QLineEdit* TxtProveedor(QWidget* padre, const char* nombre, qint64 proveedor, const char* columna,
                          const char* alias);
  QCheckBox* ChkProveedor(QWidget* padre, const char* nombre, qint64 proveedor, const char* alias);
  bool ActualizarProveedor(qint64 proveedor, const char* columna, const QVariant& valor);

  // --- side tables --------------------------------------------------------------------------
  TClientDataSet* NuevaTabla(const char* nombre, const QString& sql, const char* tabla, const char* clave);
  TGridDatos* NuevaGrid(QWidget* padre, const char* nombre, TClientDataSet* ds);
  QPushButton* Boton(QWidget* padre, const char* nombre, const QString& texto, const QString& hint,
                     std::function<void()> accion);
  QWidget* Botonera(QWidget* padre, std::initializer_list<QPushButton*> botones);
  // Posts and applies one table; then refreshes what depends on it. False (reported) on failure.
  bool GuardarTabla(TClientDataSet* ds, const std::function<void()>& despues);
  bool GuardarTablas();
  void DescartarTablas();
  void RefrescarCache(const char* nombre);
  void AbrirTablas();
  void AbrirCategorias();
  void MostrarColumnasCategorias();
  void BorrarSerie();
  void BorrarTipoFacturacion();
  void BorrarTarifa();
  void BorrarCategoria();
  void BorrarParentesco();

  QMap<QString, QWidget*> paginas_;
  QMap<QString, QToolButton*> botones_;
  QMap<Fabricante, QWidget*> paginasFabricante_;
  std::vector<std::unique_ptr<TCampoTexto>> campos_;
  std::vector<std::function<void()>> cargas_;
  QSqlRecord pedido_;  // qryPedElectronico_Dades while loading
  QMap<QString, TClientDataSet*> cartas_;
  QSet<qint64> tarifasBorradas_;  // removed by TAR_Borrar, hidden from the window's copy
  qint64 grupoCategorias_ = -1;
  bool cargado_ = false;

  QComboBox *cmbCajon_Puerto = nullptr, *cmbCajon_Cola = nullptr, *cmbTickets_Puerto = nullptr,
            *cmbTickets_Impresora = nullptr, *cmbAlmacen_LentesEnStock = nullptr, *cmbClientes_Pestanya = nullptr;
  QComboBox *cmbSerie_Facturacion = nullptr, *cmbSerie_VentasDirectas = nullptr, *cmbSerie_Abonos = nullptr,
            *cmbTarifa_VentasCorporativo = nullptr;
  QCheckBox *chkCajon_UtilizarPuerto = nullptr, *chkCajon_UtilizarCola = nullptr, *chkTickets_Directa = nullptr,
            *chkTickets_Windows = nullptr;
  QLineEdit *txtCajon_Caracteres = nullptr, *txtTickets_Columnas = nullptr, *txtTickets_Inicializacion = nullptr,
            *txtTickets_Finalizacion = nullptr, *idHoraSalidaAutomatico = nullptr,
            *txtInformesDiarios_MargenDias = nullptr;
  QCheckBox* chkImpresora_ComPorHardware = nullptr;
  QRadioButton *rbCajaACuenta = nullptr, *rbCajaGuardar = nullptr, *rbCajaTicket = nullptr;
  QRadioButton *rbIvaTipoProducto = nullptr, *rbIvaTipoCliente = nullptr;
  QRadioButton *rbFechaVenta = nullptr, *rbFechaEmision = nullptr;
  QRadioButton *rbFormatoEjeCilEsf = nullptr, *rbFormatoEsfCilEje = nullptr;
};
