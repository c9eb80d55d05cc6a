#pragma once
// The sale's service slots: what other rooms (the customer windows, the main window) call to open
// a new sale, quotation, invoice or cancellation and to print a ticket or a voucher. The sales
// windows fill them when they are registered (sales/Ventanas_Ventas.cpp); an unset slot keeps
// the caller's action or button disabled.
//
//   Ventas::Servicios().CreateVenta = [](QWidget* o, int tipo, ...) { ... };  // the sales room
//   if (Ventas::Servicios().CreateVenta) Ventas::Servicios().CreateVenta(this, 4, ...);
//
// Lists, the batch invoicing and the job board are openers by action name ("actVentas_Ventas",
// "actVentas_Presupuestos", "act_Ventas_GestionFacturas", "act_Ventas_FacturarVentas",
// "actVentas_SeguimientoEncargos"); stored sales, invoices and the discount reasons' list are
// cards opened with AbrirFicha ("TfrmVentas", "TfrmFactura", "TfrmVentas_MotivosDescuento").
#include <QVariant>
#include <functional>

#include "frame/data/Aperturas.h"

class QWidget;
class TClientDataSet;

namespace Ventas {

struct TServiciosVentas {
  // Sale type 1..6 of VT_TIPOS or -1 to ask; customer -1 = none; examination keys -1 = none.
  using TNuevaVenta = QWidget*(QWidget* propietario, int tipoVenta, const QVariant& idCliente,
                               std::function<void()> alGuardar, TClientDataSet* navegacion, int idOptometria,
                               int idQueratometria);
  TServicio<TNuevaVenta> CreateVenta;
  TServicio<TNuevaVenta> CreatePresupuesto;
  TServicio<void(qint64 idVenta)> ImprimirTicketVenta;
  TServicio<QWidget*(QWidget* propietario, qint64 idCliente, std::function<void()> alGuardar, TClientDataSet* navegacion)>
      CreateFacturaCliente;
  // Shown without waiting; the callback runs when the cancellation or return is done.
  TServicio<void(const QVariant& idVenta, std::function<void()> alTerminar)> CreateAnulacion;
  TServicio<void(const QVariant& idProductoVale, bool disenar)> ImprimirVale;
  TServicio<QWidget*(QWidget* propietario, std::function<void()> alGuardar)> MotivosDescuento_CreateLista;
};

// The one set of slots. VaciarAperturas() empties it with the frame's openers.
TServiciosVentas& Servicios();

}  // namespace Ventas
