/*
 * Works out and carries out the cancellation of a sale. CalcularAnulacion turns the dialog's data
 * into amounts, MotivoNoAnular checks those same amounts, and ConfirmarAnulacion writes them as
 * they are, without working them out again. The writing goes through Escribir, a chain of stored
 * procedures in which the key returned by one is needed by the next. ConfirmarAnulacion puts that
 * chain in a transaction and repeats it whole while the invoice numbering is busy.
 */
#include "sales/core/Anulacion.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

#include "dataset/DataSetTypes.h"
#include "dataset/Transaccion.h"
#include "frame/data/Traduccion.h"
#include "sales/core/Facturacion.h"
#include "sales/core/Ventas_Calculos.h"

namespace Ventas {

namespace {
const Money kCien(100);

// (100 − dto) × suma / 100 to the cent, rounded once: the sale's total rule.
Money BajoDescuento(Money suma, Money dto) { return Money::MulDiv(suma, kCien - dto, kCien); }
}  // namespace

TImportesAnulacion CalcularAnulacion(const TDatosAnulacion& d) {
  // Example: lines of 50 given back and 30 kept, sale discount 10 %, 60 paid. devuelto is 45 and
  // noDevuelto 72 - 45 = 27, so aAbonar is 60 - 27 = 33. With a voucher of 10 and an exchange of
  // 20 less 2, aCambio is 18, efectivo 33 - 28 = 5, pago the smaller of 18 and 23, and descuento 2
  // over 20, or 10 %.
  TImportesAnulacion i;
  Money devueltas, todas;
  for (const TLineaAnulada& l : d.lineas) {
    todas += l.total;
    if (l.devolver) devueltas += l.total;
  }
  i.devuelto = BajoDescuento(devueltas, d.dtoVenta);
  i.noDevuelto = BajoDescuento(todas, d.dtoVenta) - i.devuelto;
  // std::clamp needs its upper bound not to be below the lower one, so a negative return total is
  // raised to 0 first. The exchange discount below is bounded in the same way.
  i.aAbonar = std::clamp(d.pagado - i.noDevuelto, Money(), std::max(i.devuelto, Money()));
  for (Money t : d.aCambio) i.totalACambio += t;
  i.dtoACambio = d.aCambio.empty() ? Money() : std::clamp(d.dtoACambio, Money(), std::max(i.totalACambio, Money()));
  i.aCambio = std::max(i.totalACambio - i.dtoACambio, Money());
  i.vale = d.vale ? d.importeVale : Money();
  i.efectivo = std::max(i.aAbonar - (i.vale + i.aCambio), Money());
  if (!d.aCambio.empty()) {
    i.pago = std::max(std::min(i.aCambio, i.aAbonar - i.vale), Money());
    i.descuento = Porcentaje(i.dtoACambio, i.aCambio + i.dtoACambio);
  }
  return i;
}

// The amounts must come from CalcularAnulacion on the same data. The voucher is looked at only
// when ticked, and only the first reason found is returned.
std::optional<QString> MotivoNoAnular(const TDatosAnulacion& d, const TImportesAnulacion& i) {
  if (std::none_of(d.lineas.begin(), d.lineas.end(), [](const TLineaAnulada& l) { return l.devolver; }))
    return _("Marque los productos que el Cliente devuelve.");
  if (d.vale) {
    if (i.vale <= Money()) return _("El importe del Vale debe ser mayor que 0.");
    if (i.vale > i.aAbonar) return _("El importe del Vale no puede superar el Importe a Abonar.");
  }
  return std::nullopt;
}

int UnidadesACambio(int unidades, int paso) { return std::max(unidades + paso, 1); }

namespace {

// Values are bound by position, in the order of the question marks. The query comes back executed
// but not yet on a row, so a caller that wants the result must call next().
QSqlQuery Ejecutar(const QString& conexion, const QString& sql, const QVariantList& valores) {
  QSqlQuery q(QSqlDatabase::database(conexion, false));
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q;
}

QString Texto(Money m, int decimales = 2) { return m.ToString(decimales); }

// The credit sale comes first because its key goes into every returned line and into the invoice;
// the exchange sale's key goes into its products likewise. Amounts travel as text with two
// decimals, percentages with four.
TResultadoAnulacion Escribir(const QString& conexion, const TAnulacion& a) {
  TResultadoAnulacion r;
  const TImportesAnulacion& i = a.importes;
  {
    QSqlQuery q = Ejecutar(conexion, QStringLiteral("EXECUTE PROCEDURE VTA_Anular_Abono(?, ?, ?, ?, ?)"),
                           {a.venta, a.optica, a.empleado, Texto(i.aAbonar), Texto(i.vale)});
    if (!q.next()) throw EDatabaseError(MensajeServidor(q.lastError()));
    r.abono = q.value(0).toLongLong();
    r.vale = q.value(1).toLongLong();
  }
  for (qint64 linea : a.lineas)
    Ejecutar(conexion, QStringLiteral("EXECUTE PROCEDURE VTA_Anular_Abono_Producto(?, ?)"), {r.abono, linea});
  if (!a.aCambio.empty()) {
    {
      QSqlQuery q = Ejecutar(conexion, QStringLiteral("EXECUTE PROCEDURE VTA_Anular_ACambio(?, ?, ?, ?, ?)"),
                             {a.venta, a.optica, a.empleado, Texto(i.pago), Texto(i.descuento, 4)});
      if (!q.next()) throw EDatabaseError(MensajeServidor(q.lastError()));
      r.aCambio = q.value(0).toLongLong();
    }
    for (const TProductoACambio& p : a.aCambio)
      Ejecutar(conexion, QStringLiteral("EXECUTE PROCEDURE VTA_Anular_ACambio_Producto(?, ?, ?, ?, ?, ?, ?, ?)"),
               {p.producto, r.aCambio, a.optica, p.unidades, Texto(p.pvp), Texto(p.dto, 4), Texto(p.base),
                Texto(p.total)});
  }
  // An invoiced sale is credited by an invoice too; one invoiced with nothing to charge is not.
  QString fechaFactura;
  Money total;
  {
    QSqlQuery q = Ejecutar(conexion, QStringLiteral("SELECT VTA_FAC_FECHA, VTA_IMPORTE_TOTAL FROM VT_VENTAS WHERE ID = ?"),
                           {a.venta});
    if (q.next()) {
      fechaFactura = q.value(0).toString().trimmed();
      total = VariantAMoneda(q.value(1));
    }
  }
  // Invoiced last, once the credit sale has its lines.
  if (!fechaFactura.isEmpty() && !total.IsZero() && !a.lineas.empty())
    r.factura = TFacturacion(conexion).FacturarVenta(r.abono, QVariant());
  return r;
}

}  // namespace

TResultadoAnulacion ConfirmarAnulacion(const QString& conexion, const TAnulacion& a) {
  // Started once, outside the loop, so the time limit covers all the attempts together.
  QElapsedTimer espera;
  espera.start();
  for (;;) {
    TTransaccion t(conexion);
    try {
      TResultadoAnulacion r = Escribir(conexion, a);
      t.Commit();
      return r;
    } catch (const EDatabaseError& e) {
      // Inside a caller's transaction a retry is not possible, as the work done before this call
      // belongs to it too. It is marked as failed and the error goes up to whoever opened it.
      if (t.Unida()) {
        TTransaccion::MarcarFallida(conexion);
        throw;
      }
      // The credit invoice's series held by another workstation: the whole cancellation again,
      // as the invoicing service waits its turn.
      if (!TFacturacion::NumeracionOcupada(e.Mensaje()) || espera.elapsed() >= TFacturacion::kEsperaMs) throw;
    }
    // A random pause of less than 20 ms keeps two waiting workstations from trying again in step.
    QThread::usleep(QRandomGenerator::global()->bounded(20000));
  }
}

}  // namespace Ventas
