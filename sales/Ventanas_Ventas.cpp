#include "sales/Ventanas_Ventas.h"

#include "frame/data/Aperturas.h"
#include "sales/Ventas_Cobro.h"
#include "sales/Factura.h"

void RegistrarVentanasVentas() {
  Servicios().Ventas.CreateFacturaCliente = [](QWidget* propietario, qint64 idCliente, std::function<void()> alGuardar,
                                               TClientDataSet* navegacion) -> QWidget* {
    return TfrmFactura::CreateFacturaCliente(propietario, idCliente, std::move(alGuardar), navegacion);
  };
  RegistrarFicha(QStringLiteral("TfrmFactura"), TfrmFicha::Apertura<TfrmFactura>());
  // A stored payment by key: the invoice's and the till ledger's "edit" (new payments start
  // from their sale or invoice only).
  RegistrarFicha(QStringLiteral("TfrmVentas_Cobro"), TfrmFicha::Apertura<TfrmVentas_Cobro>());
}
