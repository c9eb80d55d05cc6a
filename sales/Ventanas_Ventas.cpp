#include "sales/Ventanas_Ventas.h"

#include "frame/data/Aperturas.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/forms/Gestion.h"
#include "sales/Encargos_Gestion.h"
#include "sales/Factura.h"
#include "sales/Factura_Gestion.h"
#include "sales/Vale_Data.h"
#include "sales/Ventas.h"
#include "sales/Ventas_Anular.h"
#include "sales/Ventas_Cobro.h"
#include "sales/Ventas_Facturar.h"
#include "sales/Ventas_Ges_Presupuestos.h"
#include "sales/Ventas_Gest_Ventas.h"
#include "sales/Ventas_MotivosDescuento.h"
#include "sales/core/Servicios.h"

void RegistrarVentanasVentas() {
  // The main window's sale actions and the customer windows' sale buttons follow these slots.
  Ventas::Servicios().CreateVenta = [](QWidget* propietario, int tipoVenta, const QVariant& idCliente,
                                       std::function<void()> alGuardar, TClientDataSet* navegacion, int idOptometria,
                                       int idQueratometria) -> QWidget* {
    return TfrmVentas::CreateVenta(propietario, tipoVenta, idCliente, std::move(alGuardar), navegacion, idOptometria,
                                   idQueratometria);
  };
  Ventas::Servicios().CreatePresupuesto = [](QWidget* propietario, int tipoVenta, const QVariant& idCliente,
                                             std::function<void()> alGuardar, TClientDataSet* navegacion,
                                             int idOptometria, int idQueratometria) -> QWidget* {
    return TfrmVentas::CreatePresupuesto(propietario, tipoVenta, idCliente, std::move(alGuardar), navegacion,
                                         idOptometria, idQueratometria);
  };
  // By key; a null key is a new sale whose type is asked (nothing opens when it is cancelled).
  RegistrarFicha("TfrmVentas", [](const TAperturaFicha& a) -> QWidget* {
    if (a.id.isNull())
      return TfrmVentas::CreateVenta(a.propietario, -1, QVariant(-1), a.alGuardar, a.navegacion, -1, -1);
    return TfrmFicha::Apertura<TfrmVentas>()(a);
  });
  Ventas::Servicios().CreateFacturaCliente = [](QWidget* propietario, qint64 idCliente, std::function<void()> alGuardar,
                                                TClientDataSet* navegacion) -> QWidget* {
    return TfrmFactura::CreateFacturaCliente(propietario, idCliente, std::move(alGuardar), navegacion);
  };
  RegistrarFicha(QStringLiteral("TfrmFactura"), TfrmFicha::Apertura<TfrmFactura>());
  // A stored payment by key: the invoice's and the till ledger's "edit" (new payments start
  // from their sale or invoice only).
  RegistrarFicha(QStringLiteral("TfrmVentas_Cobro"), TfrmFicha::Apertura<TfrmVentas_Cobro>());
  // The discount reasons, one list of every reason whatever the key: the sales document through
  // the slot, the main menu and the record viewers (table 76) as a card.
  Ventas::Servicios().MotivosDescuento_CreateLista = [](QWidget* propietario, std::function<void()> alGuardar) -> QWidget* {
    return TfrmVentas_MotivosDescuento::CreateLista(propietario, std::move(alGuardar));
  };
  RegistrarFicha(QStringLiteral("TfrmVentas_MotivosDescuento"), [](const TAperturaFicha& a) -> QWidget* {
    return TfrmVentas_MotivosDescuento::CreateLista(a.propietario, a.alGuardar);
  });
  // The ticket of a stored sale, printed at once from its card (which then closes).
  Ventas::Servicios().ImprimirTicketVenta = [](qint64 idVenta) {
    TfrmVentas* f = TfrmFicha::CreateConId<TfrmVentas>(nullptr, idVenta);
    if (!f) return;
    EjecutarProtegido([f] { f->ImprimirTicketVenta(false, true); });
    f->CerrarConfirmando(false, false);
  };
  // The cancellation of a sale from the customer cards: confirming needs, at that moment, the
  // delete right of their sales list (the sales document passes its own right instead).
  Ventas::Servicios().CreateAnulacion = [](const QVariant& idVenta, std::function<void()> alTerminar) {
    TfrmVentas_Anular::CreateAnulacion(idVenta, std::move(alTerminar), [] {
      return TieneDerechoEliminar(QStringLiteral("actClientes_Gestion#Ventas"), true);
    });
  };
  // The credit voucher's ticket: after a cancellation and the customer card's reprint.
  Ventas::Servicios().ImprimirVale = [](const QVariant& idVale, bool disenar) { dmVale_Data().ImprimirVale(idVale, disenar); };
  // Job board: one at a time.
  RegistrarApertura("actVentas_SeguimientoEncargos",
                    [] { TfrmGestion::MostrarGestion<TfrmEncargos_Gestion>(nullptr); });
  // The sale, quotation and invoice lists, one of each at a time, and the batch invoicing.
  RegistrarApertura("actVentas_Ventas", [] { TfrmGestion::MostrarGestion<TfrmVentas_Gest_Ventas>(nullptr); });
  RegistrarApertura("actVentas_Presupuestos", [] { TfrmGestion::MostrarGestion<TfrmVentas_Ges_Presupuestos>(nullptr); });
  RegistrarApertura("act_Ventas_GestionFacturas", [] { TfrmGestion::MostrarGestion<TfrmFactura_Gestion>(nullptr); });
  RegistrarApertura("act_Ventas_FacturarVentas", [] { TfrmFicha::Create<TfrmVentas_Facturar>(nullptr); });
}
