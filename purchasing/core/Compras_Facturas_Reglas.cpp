/*
 * Computes a supplier invoice's totals, due dates and state in two layers. The free functions work
 * on plain values; TReglasFactura reads the datasets, calls them and writes the results back,
 * leaving the VAT arithmetic to the shared FacturaIva code through a map of column names. Due
 * dates and state are worked from the total stored in the invoice row, so CalcularTotales has to
 * run before them after a change to lines or discounts.
 */
#include "purchasing/core/Compras_Facturas_Reglas.h"

#include <QString>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"

namespace FacturasCompra {

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

using FacturaIva::CrudoEn;
using FacturaIva::Valor;
using FacturaIva::ValorEn;

bool NuloEn(const TClientDataSet* ds, int fila, const char* campo) { return CrudoEn(ds, fila, campo).isNull(); }

QDate Fecha(const TClientDataSet* ds, const char* campo) {
  const TField* f = const_cast<TClientDataSet*>(ds)->FieldByName(S(campo));
  return f->IsNull() ? QDate() : f->AsDate();
}

// Tells the shared invoice code which purchase columns to use. Designated initialisers must keep
// the order in which TColumnas declares its members.
const FacturaIva::TColumnas kColumnas{
    .facturaId = "FAC_ID",
    .importeDto = "FAC_IMPORTE_DTO",
    .importeBase = "FAC_IMPORTE_BASE",
    .importeIva = "FAC_IMPORTE_IVA",
    .importeRecargo = "FAC_IMPORTE_REC_EQ",
    .importeTotal = "FAC_IMPORTE_TOTAL",
    .lineaBase = "FLI_IMPORTE_BASE",
    .lineaTotal = "FLI_IMPORTE_TOTAL",
    .lineaIva = "FLI_IVA",
    .lineaRecargo = "FLI_REC_EQ",
    .tablaDesglose = "CO_FAC_DESGLOSE",
    .desgloseId = "FDE_ID",
    .desgloseFactura = "FDE_FAC_ID",
    .desgloseIva = "FDE_IVA",
    .desgloseRecargo = "FDE_RE",
    .desgloseBase = "FDE_IMPORTE_BASE",
    .desgloseImporteIva = "FDE_IMPORTE_IVA",
    .desgloseImporteRecargo = "FDE_IMPORTE_RE",
};

}  // namespace

TTotales CalcularTotales(const std::vector<TLinea>& lineas, Money dtoComercial, Money dtoPP) {
  // A supplier's rates are grouped at two decimals, as the breakdown keeps them.
  std::vector<TLinea> ls = lineas;
  // Rounding a copy leaves the caller's lines as they were. Rates of 21.004 and 21.00 become equal
  // here and so fall into one group.
  for (TLinea& l : ls) {
    l.iva = l.iva.Round2();
    l.recargo = l.recargo.Round2();
  }
  // The two discounts are added, not applied one after the other: 5 and 2 give 7 percent.
  return FacturaIva::CalcularTotales(ls, dtoComercial + dtoPP);
}

QDate ProximoViernes(const QDate& fecha) {
  // Qt counts Monday as 1 and Friday as 5; adding 7 keeps the remainder from going negative at
  // weekends. Saturday gives 6 days, and Friday gives 0, which becomes a full week.
  int dias = (5 - fecha.dayOfWeek() + 7) % 7;
  if (dias == 0) dias = 7;
  return fecha.addDays(dias);
}

std::vector<TVencimiento> CalcularVencimientos(qint64 forma, std::optional<int> plazos, const QDate& fecha,
                                               Money total) {
  // The two fixed forms are decided first, so an instalment count passed with them is ignored.
  if (forma == kFormaContado) return {{fecha, total}};
  if (forma == kFormaProximoViernes) return {{ProximoViernes(fecha), total}};
  const int n = plazos.value_or(0);
  if (n <= 0) return {{fecha, total}};
  return FacturaIva::PlazosMensuales(n, fecha, total);
}

int EstadoAlGuardar(int estado, Money total, const std::vector<TEstadoVencimiento>& vencimientos) {
  if (estado != kEstadoPendiente && estado != kEstadoPagada) return estado;
  Money suma;
  bool todos = true;
  for (const TEstadoVencimiento& v : vencimientos) {
    suma += v.importe;
    todos = todos && v.pagado;
  }
  // The comparison is exact, to the last decimal. With no due dates the sum is 0, so an invoice of
  // 100.00 is pending, while one of 0.00 comes out as paid.
  if (suma != total) return kEstadoPendiente;
  return todos ? kEstadoPagada : kEstadoPendiente;
}

// --- over the datasets -----------------------------------------------------------------------

bool TReglasFactura::CalcularTotales() {
  // The namespace is needed because this method hides the free function of the same name.
  const TTotales t = FacturasCompra::CalcularTotales(FacturaIva::LeerLineas(lineas, kColumnas),
                                                     Valor(factura, "FAC_DTO_COMERCIAL"), Valor(factura, "FAC_DTO_PP"));
  return FacturaIva::EscribirTotales(factura, desglose, t, kColumnas, NuevaClave);
}

// Goes negative when the due dates exceed the total: 100.00 with 60.00 and 50.00 leaves -10.00.
Money TReglasFactura::ImporteRestante() const {
  return Valor(factura, "FAC_IMPORTE_TOTAL") - FacturaIva::SumaColumna(vencimientos, "FVE_IMPORTE");
}

void TReglasFactura::RehacerVencimientos(std::optional<qint64> forma, std::optional<int> plazos) {
  vencimientos->First();
  while (!vencimientos->IsEmpty()) vencimientos->Delete();
  // Comes after the deletion, so choosing no form still clears the old due dates.
  if (!forma) return;
  const QDate fecha = Fecha(factura, "FAC_FECHA");
  for (const TVencimiento& v : CalcularVencimientos(*forma, plazos, fecha, Valor(factura, "FAC_IMPORTE_TOTAL"))) {
    // The new row starts as any new due date (the rest, today) and takes its own figures.
    vencimientos->Append();
    vencimientos->FieldByName(S("FVE_FECHA_VENCIMIENTO"))->SetValue(QDateTime(v.fecha, QTime(0, 0)));
    vencimientos->FieldByName(S("FVE_IMPORTE"))->SetAsMoney(v.importe);
    vencimientos->Post();
  }
}

int TReglasFactura::Estado() const {
  std::vector<TEstadoVencimiento> vs;
  for (int i = 0; i < vencimientos->RecordCount(); ++i)
    vs.push_back({ValorEn(vencimientos, i, "FVE_IMPORTE"), !NuloEn(vencimientos, i, "FVE_FECHA_PAGO")});
  const TField* e = factura->FieldByName(S("FAC_FES_ID"));
  // An invoice without a state counts as pending, so its due dates decide the result.
  return EstadoAlGuardar(e->IsNull() ? kEstadoPendiente : e->AsInteger(), Valor(factura, "FAC_IMPORTE_TOTAL"), vs);
}

bool TReglasFactura::HayPagoSinCuenta() const {
  return FacturaIva::HayPagoSinCuenta(vencimientos, "FVE_FECHA_PAGO", "FVE_CUE_ID");
}

bool TReglasFactura::HayPagos() const {
  for (int i = 0; i < vencimientos->RecordCount(); ++i)
    if (!NuloEn(vencimientos, i, "FVE_FECHA_PAGO")) return true;
  return false;
}

}  // namespace FacturasCompra
