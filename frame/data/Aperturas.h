#pragma once
// The one place through which the frame reaches the windows and services of the other
// subsystems. Each subsystem registers its openers when it is built; the main window shows an
// action enabled only while its opener is registered, so nothing pretends to open.
//
//   RegistrarApertura("actClientes_Gestion", [] { MostrarGestion<TfrmClientes_Gestion>(); });
//   AbrirVentana("actClientes_Gestion");
//   RegistrarFicha("TfrmVentas", TfrmFicha::Apertura<TfrmVentas>());
//   AbrirFicha("TfrmVentas", {propietario, id});
//
// This is the one way to open a record card from elsewhere: by class name through the
// registry, or with a TAbrirFicha value (a browse list's ClaseFicha, TfrmFicha::Apertura<T>()).
// Windows of the frame that other units provide (history viewers, pickers) are service slots.
//
// Service slots (TServicio) are what a room's windows fill for the others to call. The slots of
// purchasing, results, marketing, customers, products and the frame itself are in TServicios
// below; the sale's are in its window-free core, sales/core/Servicios.h:
//
//   Ventas::Servicios().CreateVenta = [](QWidget* o, int tipo, ...) { ... };  // sales/Ventanas_Ventas.cpp
//   if (Ventas::Servicios().CreateVenta) Ventas::Servicios().CreateVenta(this, 4, ...);  // a caller
//
// whose callers link sales_core. A room's new slots go in its own core the same way: a struct of
// TServicio members behind one accessor, emptied with the rest through AlVaciarAperturas.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

class Money;
class QImage;
class QWidget;
class QTextBlockFormat;
class TClientDataSet;
class TField;

// ---- Openers by action name ---------------------------------------------------------------------

using TApertura = std::function<void()>;

// Registers (or replaces) the opener of a main-window action; an empty function removes it.
void RegistrarApertura(const QString& accion, TApertura apertura);
void QuitarApertura(const QString& accion);
bool HayApertura(const QString& accion);
// The names of the actions that have an opener, in order.
QStringList AperturasRegistradas();
// Runs the opener; false when none is registered (nothing is opened then). What the opener
// throws (a refused right, a failed open) is shown here and goes no further.
bool AbrirVentana(const QString& accion);

// Told of every change of an opener or a service slot (name of the opener, empty for a service).
// Returns a token for QuitarAvisoAperturas.
int AvisarCambiosAperturas(std::function<void(const QString&)> aviso);
void QuitarAvisoAperturas(int token);
void NotificarCambioAperturas(const QString& nombre);

// ---- Record cards opened by key ----------------------------------------------------------------

// The inherited record-card constructors: by key (CreateConId; a null key is a new row), with an
// after-save callback and a navigation dataset (CreateConIdAlGuardar), or with a callback that
// receives the saved key (CreateConIdAlGuardarClave).
struct TAperturaFicha {
  QWidget* propietario = nullptr;
  QVariant id;
  std::function<void()> alGuardar;
  std::function<void(const QVariant& clave)> alGuardarClave;
  TClientDataSet* navegacion = nullptr;
};
using TAbrirFicha = std::function<QWidget*(const TAperturaFicha&)>;

// By window class ("TfrmVentas", "TfrmCompras_Albaran", ...).
void RegistrarFicha(const QString& clase, TAbrirFicha apertura);
bool HayFicha(const QString& clase);
// The card classes that have an opener, in order.
QStringList FichasRegistradas();
// The card opened, nullptr when the class has no opener or the card refused.
QWidget* AbrirFicha(const QString& clase, const TAperturaFicha& apertura);
// An opener that opens the class registered under that name when it runs (nothing while none is).
TAbrirFicha FichaRegistrada(const QString& clase);

// ---- Typed services ----------------------------------------------------------------------------

// A service slot: assigning it tells the main window, so the actions that use it follow.
template <class Firma>
class TServicio;

template <class R, class... Args>
class TServicio<R(Args...)> {
 public:
  TServicio& operator=(std::function<R(Args...)> f) {
    f_ = std::move(f);
    NotificarCambioAperturas(QString());
    return *this;
  }
  TServicio& operator=(std::nullptr_t) { return *this = std::function<R(Args...)>(); }
  explicit operator bool() const { return bool(f_); }
  R operator()(Args... a) const { return f_(std::forward<Args>(a)...); }

 private:
  std::function<R(Args...)> f_;
};

// Purchasing and lens ordering. Lists are openers by action name; cards by key through AbrirFicha ("TfrmCompras_Albaran",
// "TfrmCompras_Facturas", "TfrmCompras_Pedidos", "TfrmCompras_Facturas_Gastos", "TfrmProveedor").
// A list in selection mode owned by `propietario`; `alElegir` gets the chosen row's key and
// its text (a name). The windows of other rooms pick suppliers, brands, products and categories
// with these slots; their buttons stay disabled while a slot is unset.
using TElegirTexto = void(QWidget* propietario, std::function<void(qint64 id, const QString& texto)> alElegir);

// The lens makers the program orders from electronically: each has its ordering page in the
// settings window and its code in a folder of its own under purchasing/fabricantes/.
enum class TFabricantePedido { Indo, Prats, Essilor, Hoya, Hispano, Cooper, Ciba };

struct TServiciosCompras {
  TServicio<TElegirTexto> ElegirProveedor;  // text: the trade name
  TServicio<TElegirTexto> ElegirMarca;      // text: the brand
  // The brand picker opened on one product group (1 frames .. 5 others; 0: the list's own).
  TServicio<void(QWidget* propietario, int grupo, std::function<void(qint64 id, const QString& texto)> alElegir)>
      ElegirMarcaGrupo;
  // Starts a lens maker's ordering program on this workstation (Prats Online, Hoyalog,
  // HispanoLab) without waiting; a maker with no program of its own starts nothing.
  TServicio<void(TFabricantePedido fabricante)> AbrirProgramaFabricante;
  // A new purchase order, shown unsaved, filled from the lines still to order of one sale
  // (idVenta; -1: every pending sale of the shop) for a supplier and a product group; the
  // user saves it, then alGuardar runs. The order card, or nullptr when it could not open.
  TServicio<QWidget*(QWidget* propietario, qint64 idVenta, qint64 idProveedor, qint64 idGrupo,
                     std::function<void()> alGuardar)>
      PedirProductosVenta;
  TServicio<QWidget*(QWidget* propietario, qint64 idProveedor, qint64 idGrupo, std::function<void()> alGuardar)>
      PedirProductosPendientes;
  // Delivery notes for the job board, shown unsaved: a new note receiving the lines of order
  // idPedido not yet received, or of every pending order of a supplier and group; the user saves
  // it, then alGuardar runs. A new return note of note idAlbaran. The card, or nullptr.
  TServicio<QWidget*(QWidget* propietario, qint64 idPedido, std::function<void()> alGuardar)> RecibirPedido;
  TServicio<QWidget*(QWidget* propietario, qint64 idProveedor, qint64 idGrupo, std::function<void()> alGuardar)>
      RecibirPedidosPendientes;
  TServicio<QWidget*(QWidget* propietario, qint64 idAlbaran)> DevolverAlbaran;
};

// Till, bank, accounting and reports. Cards by key: "TfrmCajasEntidades_ES", "TfrmEntidades",
// "TfrmCajaEntidades_Transferencias".
struct TServiciosResultados {
  // Account preset for the new row: null or 0 = none.
  using TNuevoMovimiento = QWidget*(QWidget* propietario, const QVariant& idCuenta, std::function<void()> alGuardar,
                                    TClientDataSet* navegacion);
  TServicio<TNuevoMovimiento> CreateEntradaCaja;  // "Caja - Entradas"
  TServicio<TNuevoMovimiento> CreateSalidaCaja;   // "Caja - Salidas"
};

// Marketing and messaging. Cards by key: "TfrmMailings", "TfrmPromocion_Personalizada".
struct TServiciosMarketing {
  TServicio<QWidget*(QWidget* propietario, const QVariant& idCliente, const QString& texto)> SMS_CreateCliente;
  TServicio<QWidget*(QWidget* propietario, const QString& destinatario)> EMails_CreateDestinatario;
  // null = any
  TServicio<void(const QVariant& idProductoVale, const QVariant& idMailing, const QVariant& idPromocion)> ImprimirPromocion;
  TServicio<void(qint64 idCliente, qint64 idPromocion, bool imprimir)> CrearPromocionCliente;
  // The voucher a sale earns (importeVenta: the sale's total as Money); the sales document's
  // promotion items stay disabled while unset.
  TServicio<void(qint64 idVenta, qint64 idCliente, qint64 idPromocion, const QDate& fechaVenta,
                 const QVariant& importeVenta, bool imprimir)>
      CrearPromocionVenta;
  TServicio<void(TField* carta, bool guardarAlSalir)> CreateCarta;
  // True and the attributes changed when the dialog ends with OK.
  TServicio<bool(QWidget* propietario, QTextBlockFormat& parrafo)> EditarParrafo;
};

// Customers.
struct TServiciosClientes {
  // The customer picker (a list in selection mode owned by `propietario`); `alElegir` gets the
  // chosen customer's key and name. Used by the customer card to add a relative.
  TServicio<void(QWidget* propietario, std::function<void(qint64 id, const QString& texto)> alElegir)> ElegirCliente;
  // The same list choosing several: it stays open and `alElegir` runs for each customer chosen.
  TServicio<void(QWidget* propietario, std::function<void(qint64 id, const QString& texto)> alElegir)> ElegirClientes;
  // The consent and signature window of a customer (no owner, shown at once); `alFirmar` gets the
  // signature picture once it is stored. The card's signature button stays disabled while unset.
  TServicio<void(qint64 idCliente, std::function<void(const QImage& firma)> alFirmar)> FirmarConsentimiento;
  // The corporate-customer picker, as ElegirCliente; used by the sales invoice and the sales document.
  TServicio<void(QWidget* propietario, std::function<void(qint64 id, const QString& texto)> alElegir)>
      ElegirClienteCorporativo;
};

// What a document presets on the product picker (0: the list's own choice).
struct TFiltroElegirProducto {
  int grupo = 0;          // 1 frames .. 5 others
  qint64 proveedor = 0;
  qint64 optica = 0;      // the shop whose stock is shown
  qint64 tarifa = 0;      // the price list
  // The cylinder and sphere bounds of the lenses shown, when given.
  struct TPotencias {
    double cilDesde = 0, cilHasta = 0, esfDesde = 0, esfHasta = 0;
  };
  std::optional<TPotencias> potencias;
  // The list stays open and `alElegir` runs for each product chosen.
  bool multiple = false;
};

// Products.
struct TServiciosProductos {
  TServicio<TElegirTexto> ElegirProducto;   // text: the product's name
  // The product picker opened on the filters given; text: the product's name.
  TServicio<void(QWidget* propietario, const TFiltroElegirProducto& filtro,
                 std::function<void(qint64 id, const QString& texto)> alElegir)>
      ElegirProductoFiltrado;
  TServicio<TElegirTexto> ElegirCategoria;  // text: the category (subgroup)
  // Where on a label sheet printing starts (row, column from 1) and whether the designer was
  // asked for; false when cancelled. The customers' address labels use it.
  TServicio<bool(QWidget* propietario, int& fila, int& columna, bool& disenar)> DemanarPosicioEtiqueta;
  // The same with the number of copies of each label.
  TServicio<bool(QWidget* propietario, int& fila, int& columna, int& copias, bool& disenar)>
      DemanarPosicioEtiquetaCopias;
  // A label print that asks the size, the start, "one label per product" and the shop: `leer`
  // opens the label dataset for the shop and flag chosen, then the shared print flow shows the
  // designer (saving the template only with `puedeGuardar`) or the preview. The preview shown;
  // nullptr when cancelled, for the designer and when there was no label.
  TServicio<QWidget*(QWidget* propietario, bool puedeGuardar, const QString& titulo,
                     std::function<void(TClientDataSet& etiquetas, const QVariant& optica, bool soloUna)> leer)>
      ImprimirEtiquetasOptica;
  // The price list of a spectacle-lens brand, from which a double click hands back a price
  // (`alPrecio`) or a supplement's key and amount (`alSuplemento`). The card, or nullptr.
  TServicio<QWidget*(QWidget* propietario, qint64 idMarca, std::function<void(const Money& precio)> alPrecio,
                     std::function<void(qint64 idSuplemento, const Money& importe)> alSuplemento)>
      ConsultarTarifa;
  // The job board's transfer: a new transfer card, shown unsaved, from the current shop to the
  // shop of sale idVenta with that sale's lines still to order and in no transfer yet; the user
  // saves it, then alGuardar runs. The card, or nullptr. Transfers are opened by key through
  // AbrirFicha("TfrmProductos_Transferencias").
  TServicio<QWidget*(QWidget* propietario, qint64 idVenta, std::function<void()> alGuardar)> TransferirEncargo;
};

// Services of the frame's own units (some not built yet: counter devices, backup, history).
struct TServiciosMarco {
  TServicio<void()> AbrirCajon;
  TServicio<void()> CopiaSeguridad;
  TServicio<void()> RestaurarCopia;
  // The change history of a card's row (table number, key); the card's menu entry is disabled
  // while unset.
  TServicio<void(int tabla, qint64 id)> AbrirHistoricoFicha;
  // The access history of a table, from a browse list; disabled while unset.
  TServicio<void(int tabla)> AbrirHistoricoAccesos;
  // The picker of another shop for a card's "Cambiar Óptica" (the shop's key, none when
  // cancelled); the menu entry is disabled while unset.
  TServicio<std::optional<qint64>(QWidget* ficha)> ElegirOptica;
  // Today as the report windows see it (their default period); unset, the system date. Tests fix it.
  TServicio<QDate()> HoyInformes;
  // The clock-in: the type of the employee's latest record since the start of a day (an invalid
  // date: all time), 0 entry, 1 exit, 2 other, 3 none; and its dialog for one employee in a mode
  // (0 entry, 1 exit) with a highlighted text. The login's suggestion is skipped while unset.
  TServicio<int(qint64 idEmpleado, const QDate& desde)> TipoUltimoFichaje;
  TServicio<void(qint64 idEmpleado, int modo, const QString& texto)> FicharEmpleado;
  // The settings window opened on one lens maker's ordering page, for the ordering windows that
  // find an account, address or folder missing. Refused below the administrator's level.
  TServicio<void(TFabricantePedido fabricante)> MostrarPedido;
};

struct TServicios {
  TServiciosCompras Compras;
  TServiciosResultados Resultados;
  TServiciosMarketing Marketing;
  TServiciosClientes Clientes;
  TServiciosMarco Marco;
  TServiciosProductos Productos;
};
TServicios& Servicios();

// Forgets every opener and service (tests), the slots of the rooms' cores too.
void VaciarAperturas();
// Adds what VaciarAperturas runs to empty a room's own service slots (kept for the whole run).
void AlVaciarAperturas(std::function<void()> vaciar);
