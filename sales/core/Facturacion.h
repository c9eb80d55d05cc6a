#pragma once
// The invoicing of sales on one connection: invoice a sale, number an invoice, the lines a sale
// still has to invoice, a credit note and a copy. Every window and batch that invoices calls it.
//
// Each operation runs in a TTransaccion scope. Inside a scope the caller opened, it joins it
// and a failure is the caller's (the scope rolls back). On its own it commits at once, and
// when another workstation holds the series' numbering (FAC_NUMERACION_OCUPADA, raised when
// the counter row it waited for was changed) it waits its turn: it runs the whole transaction
// again after short random pauses, for kEsperaMs at most, before it gives the server's message.
// A numbering never keeps a transaction open while a window waits for the user.
#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

#include "dataset/Money.h"

namespace Ventas {

// A sale line to invoice, as VTA_LineasAFacturar gives it: its figures under the sale discount.
struct TLineaAFacturar {
  qint64 idLinea = 0;  // VT_PRODUCTOS.ID_LINEA
  QString concepto;
  int unidades = 0;
  Money iva, recargo, pvp, pvpBase;
  QVariant dto;  // six decimals, as FLI_DTO keeps it
  Money base, cuota, total, descuento;
  QVariant fechaVenta;
  QString conceptoVenta;
  QVariant cliente;
  QString nombreCliente;
};

class TFacturacion {
 public:
  // The connection by name (TdmData::NombreConexion for the program's).
  explicit TFacturacion(const QString& conexion);

  // How long a transaction of its own waits its turn while the numbering is held elsewhere.
  static constexpr int kEsperaMs = 15000;

  // The invoice of a sale (VTA_Facturar), numbered: its FAC_ID. serie: null or 0 for the one the
  // database chooses for the customer and total; fecha: null for the sale's date.
  qint64 FacturarVenta(qint64 idVenta, const QVariant& serie, const QVariant& fecha = {}) const;
  // Gives the invoice its number in its series (FAC_AsignarNumero), which may move its date.
  void NumerarFactura(qint64 idFactura) const;
  // The lines of a sale not in any invoice yet.
  std::vector<TLineaAFacturar> LineasAFacturar(qint64 idVenta) const;
  // The credit note of a numbered invoice and a copy of an invoice (FAC_Abonar, FAC_Duplicar),
  // made by that shop and employee: the new invoice's key.
  qint64 Abonar(qint64 idFactura, qint64 idOptica, qint64 idEmpleado) const;
  qint64 Duplicar(qint64 idFactura, qint64 idOptica, qint64 idEmpleado) const;

  // Whether a server's message says the numbering is held by another workstation.
  static bool NumeracionOcupada(const QString& mensaje);

 private:
  // One statement that gives one key, in the retry policy above.
  qint64 Clave(const QString& sql, const QVariantList& valores) const;
  QString conexion_;
};

}  // namespace Ventas
