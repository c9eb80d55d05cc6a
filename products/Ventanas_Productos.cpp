/*
 * Connects the product windows to the rest of the program, which opens them by name or through the
 * Servicios().Productos functions without including their headers. Registering only stores
 * functions: a window is created when one of them is called. Menu actions go in with
 * RegistrarApertura, cards opened by class name with RegistrarFicha, and the pickers, label
 * printing and price lookup are assigned as service functions that report back through callbacks,
 * references or the returned window.
 */
#include "products/Ventanas_Productos.h"

#include "dataset/ClientDataSet.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "products/Imprimir_Etiquetas.h"
#include "products/Productos.h"
#include "products/Productos_Categoria_Gestion.h"
#include "products/Productos_Gestion.h"
#include "products/Productos_T.h"
#include "products/Recargos_Gestion.h"
#include "products/Tarifas_Tarifa.h"
#include "products/Productos_Inventario.h"
#include "products/Productos_Movimientos.h"
#include "products/Productos_PteValidar.h"
#include "products/Productos_Solicitudes.h"
#include "products/Productos_Transferencias.h"
#include "products/Productos_Transferencias_Gestion.h"
#include "products/Web_Tienda.h"
#include "products/Productos_GestionStock.h"
#include "products/Productos_Comprados.h"
#include "products/Productos_Vendidos.h"

// Has to run before a menu action, card or service listed here is used. The names are plain
// strings that callers must match exactly, so the compiler will not notice a misspelt or renamed
// one.
void RegistrarVentanasProductos() {
  RegistrarApertura(QStringLiteral("actProductos_Gestion"),
                    [] { TfrmGestion::MostrarGestion<TfrmProductos_Gestion>(nullptr); });
  // "Gestión de Recargos": its menu entry stays hidden while the rules have no storage.
  RegistrarApertura(QStringLiteral("actProductos_Recargos"), [] { TfrmFicha::Create<TfrmRecargos_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actProductos_PteValidar"),
                    [] { TfrmGestion::MostrarGestion<TfrmProductos_PteValidar>(nullptr); });
  RegistrarApertura(QStringLiteral("actProductos_TiendaWeb"), [] { TfrmWeb_Tienda::CreateTienda(); });
  RegistrarApertura(QStringLiteral("actProductos_Transferencias"),
                    [] { TfrmGestion::MostrarGestion<TfrmProductos_Transferencias_Gestion>(nullptr); });
  RegistrarFicha(QStringLiteral("TfrmProductos_Transferencias"), TfrmFicha::Apertura<TfrmProductos_Transferencias>());
  RegistrarApertura(QStringLiteral("actProductos_Solicitudes"),
                    [] { TfrmGestion::MostrarGestion<TfrmSolicitudes_Gestion>(nullptr); });
  RegistrarFicha(QStringLiteral("TfrmSolicitudes"), TfrmFicha::Apertura<TfrmSolicitudes>());
  RegistrarFicha(QStringLiteral("TfrmProductos_Entradas"), TfrmFicha::Apertura<TfrmProductos_Entradas>());
  RegistrarFicha(QStringLiteral("TfrmProductos_Salidas"), TfrmFicha::Apertura<TfrmProductos_Salidas>());
  RegistrarFicha(QStringLiteral("TfrmProductos_Inventario"), TfrmFicha::Apertura<TfrmProductos_Inventario>());
  RegistrarApertura(QStringLiteral("actProductos_Inventario"),
                    [] { TfrmGestion::MostrarGestion<TfrmProductos_Inventario_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actProductos_Stocks"),
                    [] { TfrmGestion::MostrarGestion<TfrmProductos_GestionStock>(nullptr); });
  RegistrarApertura(QStringLiteral("actProductos_Comprados"),
                    [] { TfrmGestion::MostrarGestion<TfrmProductos_Comprados>(nullptr); });
  RegistrarApertura(QStringLiteral("actProductos_Vendidos"),
                    [] { TfrmGestion::MostrarGestion<TfrmProductos_Vendidos>(nullptr); });
  // Label printing has no window of its own here: it opens a new inventory card and switches it to
  // label mode.
  RegistrarApertura(QStringLiteral("actProductos_ImpresionEtiquetas"), [] {
    TfrmFicha::CreateNueva<TfrmProductos_Inventario>(nullptr)->ActivarModoEtiquetas();
  });
  // Opens a new transfer already filled with the products ordered in a sale. IdOptica is read when
  // the service is called, not at registration, so the origin is the value in force at that
  // moment. The origin is assigned before the products are added.
  Servicios().Productos.TransferirEncargo = [](QWidget* o, qint64 venta, std::function<void()> alGuardar) -> QWidget* {
    auto* f = TfrmFicha::CreateNuevaAlGuardar<TfrmProductos_Transferencias>(o, std::move(alGuardar), nullptr);
    f->AsignarOrigen(IdOptica);
    f->AnadirProductosEncargo(venta);
    return f;
  };
  // By key: the card of the product's own group.
  RegistrarFicha(QStringLiteral("TfrmProductos"), [](const TAperturaFicha& a) -> QWidget* {
    if (a.id.isNull()) return nullptr;  // a new product needs its group: the list's own card
    return TfrmProductos::ObrirFitxaProducte(a.propietario, a.id.toLongLong(), a.alGuardar, a.navegacion);
  });
  // The pickers other rooms choose a product or a category with.
  Servicios().Productos.ElegirProducto = [](QWidget* o, std::function<void(qint64, const QString&)> alElegir) {
    TfrmGestion::CreateSeleccionTexto<TfrmProductos_Gestion>(o, std::move(alElegir));
  };
  Servicios().Productos.ElegirProductoFiltrado = [](QWidget* o, const TFiltroElegirProducto& f,
                                                     std::function<void(qint64, const QString&)> alElegir) {
    // The presets hold for the next list created, this one.
    if (f.grupo) PredefinirGrup(f.grupo);
    // Each preset is set only when the filter gives a value, and the list must be created straight
    // afterwards. Another product list created in between would take the presets instead of this
    // one.
    if (f.proveedor) PredefinirProveidor(f.proveedor);
    if (f.optica) PredefinirOptica(f.optica);
    if (f.tarifa) PredefinirTarifa(f.tarifa);
    // `alElegir` is moved in both branches, but only the chosen one runs, so the callback is
    // handed over once.
    auto* l = f.multiple ? TfrmGestion::CreateSeleccionMultipleTexto<TfrmProductos_Gestion>(o, std::move(alElegir))
                         : TfrmGestion::CreateSeleccionTexto<TfrmProductos_Gestion>(o, std::move(alElegir));
    // Unlike the presets, the power limits are applied to the list once it exists, so they need a
    // created window as well as a filter that carries them.
    if (l && f.potencias) l->FiltrarEsferaCilindre(f.potencias->cilDesde, f.potencias->cilHasta, f.potencias->esfDesde,
                                                   f.potencias->esfHasta);
  };
  // A new product of one group, for the windows that add one they have not got yet.
  RegistrarFicha(QStringLiteral("TfrmProductos_T_Monturas"), TfrmFicha::Apertura<TfrmProductos_T_Monturas>());
  RegistrarFicha(QStringLiteral("TfrmProductos_T_Lentes"), TfrmFicha::Apertura<TfrmProductos_T_Lentes>());
  RegistrarFicha(QStringLiteral("TfrmProductos_T_Lentillas"), TfrmFicha::Apertura<TfrmProductos_T_Lentillas>());
  RegistrarFicha(QStringLiteral("TfrmProductos_T_Audifonos"), TfrmFicha::Apertura<TfrmProductos_T_Audifonos>());
  RegistrarFicha(QStringLiteral("TfrmProductos_T_Otros"), TfrmFicha::Apertura<TfrmProductos_T_Otros>());
  Servicios().Productos.ElegirCategoria = [](QWidget* o, std::function<void(qint64, const QString&)> alElegir) {
    TfrmGestion::CreateSeleccionTexto<TfrmProductos_Categoria_Gestion>(o, std::move(alElegir));
  };
  // The row, column and design choice come back through the references; the return value passes on
  // the dialog's own answer.
  Servicios().Productos.DemanarPosicioEtiqueta = [](QWidget* o, int& fila, int& columna, bool& disenar) {
    return TfrmImprimir_Etiquetas::DemanarPosicioEtiqueta(o, fila, columna, disenar);
  };
  Servicios().Productos.DemanarPosicioEtiquetaCopias = [](QWidget* o, int& fila, int& columna, int& copias,
                                                           bool& disenar) {
    return TfrmImprimir_Etiquetas_ConCopia::DemanarPosicioEtiqueta(o, fila, columna, copias, disenar);
  };
  // Asks first and reads afterwards: when the dialog gives no answer, `leer` is never called and
  // the caller gets a null window. Otherwise `leer` fills the label dataset for the chosen optica,
  // with the answer's `soloUna` flag. The dataset is local to this call, so `leer` must fill it
  // before returning and must not keep a reference to it.
  Servicios().Productos.ImprimirEtiquetasOptica =
      [](QWidget* o, bool puedeGuardar, const QString& titulo,
         std::function<void(TClientDataSet&, const QVariant&, bool)> leer) -> QWidget* {
    const auto respuesta = TfrmImprimir_Etiquetas_x_Optica::DemanarEtiquetesOptica(o);
    if (!respuesta) return nullptr;
    TClientDataSet etiquetas;
    etiquetas.setObjectName(QStringLiteral("cdsEtiquetas"));
    leer(etiquetas, respuesta->optica, respuesta->soloUna);
    return ImprimirEtiquetas(o, etiquetas, *respuesta, puedeGuardar, titulo);
  };
  // Opens a brand's price list for a caller that wants a price, a supplement or both. With neither
  // callback it is the ordinary brand card and stays editable.
  Servicios().Productos.ConsultarTarifa = [](QWidget* o, qint64 marca, std::function<void(const Money&)> alPrecio,
                                             std::function<void(qint64, const Money&)> alSuplemento) -> QWidget* {
    auto* t = TfrmFicha::CreateConId<TfrmTarifas_Tarifa>(o, marca);
    if (!t) return nullptr;
    // The test has to be made on the caller's function before wrapping it. A lambda around an
    // empty std::function is itself not empty, so the window would turn read only and a double
    // click would throw std::bad_function_call.
    if (alPrecio) t->EstablirRetornPreu([alPrecio](Money precio) { alPrecio(precio); });
    if (alSuplemento) t->EstablirRetornSuplement([alSuplemento](qint64 sxp, Money importe) { alSuplemento(sxp, importe); });
    return t;
  };
}
