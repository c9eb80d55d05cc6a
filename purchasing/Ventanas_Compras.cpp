/*
 * Connects the purchasing windows to the rest of the program by storing openers under text names
 * and functions in the shared Compras service. Cards are registered under their class name, so
 * other windows can ask for them without including their headers; main-window actions get an
 * action name and mostly show lists. The service functions cover what needs more than a key: a
 * document filled from pending goods, a return, or a picker that reports a choice. The lambdas
 * stored here build their windows when they are called, not during registration.
 */
#include "purchasing/Ventanas_Compras.h"

#include "frame/data/Aperturas.h"
#include "purchasing/Acreedores.h"
#include "purchasing/Compras_Abonos_Gestion.h"
#include "purchasing/Compras_Albaran.h"
#include "purchasing/Compras_Albaranes_Gestion.h"
#include "purchasing/Compras_Facturas.h"
#include "purchasing/Compras_Facturas_Gastos.h"
#include "purchasing/Compras_Pedidos.h"
#include "purchasing/Compras_Pedidos_Gestion.h"
#include "purchasing/fabricantes/Fabricantes.h"
#include "purchasing/Proveedor_CristalesSuplemento.h"
#include "purchasing/Proveedor_Marca.h"
#include "purchasing/Proveedor_Marca_Gestion.h"
#include "purchasing/Proveedor_Marca_Informacion.h"
#include "purchasing/Proveedores.h"
#include "purchasing/Proveedores_Gestion.h"
#include "purchasing/Tarifas_EditarTarifa.h"

namespace {

// A new order for the job board and the contact-lens assistant, filled and left unsaved.
QWidget* PedidoNuevo(QWidget* propietario, std::function<void()> alGuardar,
                     const std::function<void(TfrmCompras_Pedidos*)>& llenar) {
  // The save callback is handed over at creation, before llenar runs, so it is in place whenever
  // the user saves. It is moved, so alGuardar must not be used after this line.
  auto* f = TfrmFicha::CreateNuevaAlGuardar<TfrmCompras_Pedidos>(propietario, std::move(alGuardar), nullptr);
  // Runs before this function returns, which is why llenar can be taken by reference and callers
  // can pass a temporary lambda.
  llenar(f);
  return f;
}

}  // namespace

// The compiler does not check these strings: renaming a class or an action also means changing its
// text here and wherever it is asked for.
void RegistrarVentanasCompras() {
  RegistrarFicha(QStringLiteral("TfrmCompras_Pedidos"), TfrmFicha::Apertura<TfrmCompras_Pedidos>());
  RegistrarPedidoElectronico();
  // A reference, so that the assignments below fill the shared service; a copy would be lost when
  // this function ends.
  auto& c = Servicios().Compras;
  // The sale, supplier and group keys are copied into the filling lambda, while the callback goes
  // separately to the new card.
  c.PedirProductosVenta = [](QWidget* propietario, qint64 venta, qint64 proveedor, qint64 grupo,
                             std::function<void()> alGuardar) -> QWidget* {
    return PedidoNuevo(propietario, std::move(alGuardar),
                       [=](TfrmCompras_Pedidos* f) { f->PedirProductosVenta(venta, proveedor, grupo); });
  };
  c.PedirProductosPendientes = [](QWidget* propietario, qint64 proveedor, qint64 grupo,
                                  std::function<void()> alGuardar) -> QWidget* {
    return PedidoNuevo(propietario, std::move(alGuardar),
                       [=](TfrmCompras_Pedidos* f) { f->PedirProductosPendientes(proveedor, grupo); });
  };
  // Delivery notes: receipts of orders and returns, left unsaved for the user.
  RegistrarFicha(QStringLiteral("TfrmCompras_Albaran"), TfrmFicha::Apertura<TfrmCompras_Albaran>());
  // Follows the steps of PedidoNuevo for a delivery note: the card is created with its callback
  // first, because RecibirPedido fills an existing card.
  c.RecibirPedido = [](QWidget* propietario, qint64 pedido, std::function<void()> alGuardar) -> QWidget* {
    auto* f = TfrmFicha::CreateNuevaAlGuardar<TfrmCompras_Albaran>(propietario, std::move(alGuardar), nullptr);
    f->RecibirPedido(pedido);
    return f;
  };
  c.RecibirPedidosPendientes = [](QWidget* propietario, qint64 proveedor, qint64 grupo,
                                  std::function<void()> alGuardar) -> QWidget* {
    auto* f = TfrmFicha::CreateNuevaAlGuardar<TfrmCompras_Albaran>(propietario, std::move(alGuardar), nullptr);
    f->RecibirPedidosPendientes(proveedor, grupo);
    return f;
  };
  // Takes no save callback, so the caller is not told through this function when the return is
  // saved.
  c.DevolverAlbaran = [](QWidget* propietario, qint64 albaran) -> QWidget* {
    return TfrmCompras_Albaran::DevolverAlbaran(propietario, nullptr, albaran);
  };
  // The purchasing lists of the main window.
  RegistrarApertura(QStringLiteral("actCompras_Pedidos"),
                    [] { TfrmGestion::MostrarGestion<TfrmCompras_Pedidos_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actCompras_Albaranes"),
                    [] { TfrmGestion::MostrarGestion<TfrmCompras_Albaranes_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actCompras_Abonos"),
                    [] { TfrmGestion::MostrarGestion<TfrmCompras_Abonos_Gestion>(nullptr); });
  // Supplier invoices: the list, and the card by key for the ledgers, the history and the notes.
  RegistrarApertura(QStringLiteral("actCompras_FacturasProveedores"),
                    [] { TfrmGestion::MostrarGestion<TfrmCompras_Facturas_Gestion>(nullptr); });
  RegistrarFicha(QStringLiteral("TfrmCompras_Facturas"), TfrmFicha::Apertura<TfrmCompras_Facturas>());
  // Expense invoices and their creditors.
  RegistrarApertura(QStringLiteral("actComras_FacturasAcreedores"),
                    [] { TfrmGestion::MostrarGestion<TfrmCompras_Facturas_Gastos_Gestion>(nullptr); });
  RegistrarFicha(QStringLiteral("TfrmCompras_Facturas_Gastos"), TfrmFicha::Apertura<TfrmCompras_Facturas_Gastos>());
  RegistrarApertura(QStringLiteral("actProductos_Acreedores"),
                    [] { TfrmGestion::MostrarGestion<TfrmAcreedores_Gestion>(nullptr); });
  RegistrarFicha(QStringLiteral("TfrmAcreedores"), TfrmFicha::Apertura<TfrmAcreedores>());
  // Suppliers: the list, the card and the contact and address cards it opens.
  RegistrarApertura(QStringLiteral("actProductos_Proveedores"),
                    [] { TfrmGestion::MostrarGestion<TfrmProveedor_Gestion>(nullptr); });
  RegistrarFicha(QStringLiteral("TfrmProveedor"), TfrmFicha::Apertura<TfrmProveedor>());
  RegistrarFicha(QStringLiteral("TfrmContacto"), TfrmFicha::Apertura<TfrmContacto>());
  RegistrarFicha(QStringLiteral("TfrmDireccion"), TfrmFicha::Apertura<TfrmDireccion>());
  // Brands: the product windows open them by key.
  RegistrarFicha(QStringLiteral("TfrmProveedor_Marca"), TfrmFicha::Apertura<TfrmProveedor_Marca>());
  RegistrarFicha(QStringLiteral("TfrmProveedor_Marca_Lentes"), TfrmFicha::Apertura<TfrmProveedor_Marca_Lentes>());
  // Opens a card rather than a list, and without a key, so it uses Create where its neighbours use
  // MostrarGestion.
  RegistrarApertura(QStringLiteral("actProductos_InformacionMarca"),
                    [] { TfrmFicha::Create<TfrmProveedor_Marca_Informacion>(nullptr); });
  // The pickers other rooms choose a supplier or a brand with.
  c.ElegirProveedor = [](QWidget* propietario, std::function<void(qint64, const QString&)> alElegir) {
    TfrmGestion::CreateSeleccionTexto<TfrmProveedor_Gestion>(propietario, std::move(alElegir));
  };
  c.ElegirMarca = [](QWidget* propietario, std::function<void(qint64, const QString&)> alElegir) {
    TfrmGestion::CreateSeleccionTexto<TfrmProveedor_Marca_Gestion>(propietario, std::move(alElegir));
  };
  c.ElegirMarcaGrupo = [](QWidget* propietario, int grupo, std::function<void(qint64, const QString&)> alElegir) {
    auto* l = TfrmGestion::CreateSeleccionTexto<TfrmProveedor_Marca_Gestion>(propietario, std::move(alElegir));
    // The group can be set only once the list exists, hence the pointer test. A group of 0 or less
    // leaves the list as it opened, while 2 calls SeleccionarGrupo(2).
    if (l && grupo > 0) l->SeleccionarGrupo(grupo);
  };
  RegistrarFicha(QStringLiteral("TfrmTarifas_EditarTarifa"), TfrmFicha::Apertura<TfrmTarifas_EditarTarifa>());
  RegistrarFicha(QStringLiteral("TfrmProveedor_CristalesSuplemento"),
                 TfrmFicha::Apertura<TfrmProveedor_CristalesSuplemento>());
}
