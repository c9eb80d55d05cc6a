/*
 * Works out a purchase invoice's figures in two layers. Free functions calculate on plain values:
 * line amounts, totals by tax rate, due dates and state. The TReglasFactura methods read the
 * datasets into those values, call the functions and, where there is a result to store, write it
 * back. The header's FAC_IMPORTE_TOTAL links the steps: CalcularTotales writes it, while
 * ImporteRestante, RehacerVencimientos and Estado read it, so the totals must be worked first
 * after a line changes.
 */
#include "purchasing/Compras_Facturas_Reglas.h"

#include <QString>
#include <algorithm>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"
#include "sales/core/Ventas_Calculos.h"

namespace FacturasCompra {

namespace {

const Money kCien = Money(100);

QString S(const char* s) { return QString::fromLatin1(s); }

// Reads the current row; a null column counts as zero, so callers that must tell null from zero
// test IsNull themselves.
Money Valor(const TClientDataSet* ds, const char* campo) {
  const TField* f = const_cast<TClientDataSet*>(ds)->FieldByName(S(campo));
  return f->IsNull() ? Money() : f->AsMoney();
}

// A row's value read by position, without moving the cursor.
Money ValorEn(const TClientDataSet* ds, int fila, const char* campo) {
  const int c = const_cast<TClientDataSet*>(ds)->FieldByName(S(campo))->Index();
  const QVariant v = ds->ValueAt(fila, c);
  // A stored Money is taken as it is; a value of another type goes through the dataset's own
  // conversion to money.
  if (v.isNull()) return Money();
  if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>();
  return DataSetValues::ConvertTo(TFieldType::ftMoney, v, S(campo)).value<Money>();
}

bool NuloEn(const TClientDataSet* ds, int fila, const char* campo) {
  const int c = const_cast<TClientDataSet*>(ds)->FieldByName(S(campo))->Index();
  const QVariant v = ds->ValueAt(fila, c);
  return v.isNull();
}

// The figures are the rules' own: a column the window keeps read-only is written too.
void Poner(TClientDataSet* ds, const char* campo, Money v) {
  TField* f = ds->FieldByName(S(campo));
  // An equal figure is not written again. The null test comes first so that a null column still
  // receives an explicit zero.
  if (!f->IsNull() && f->AsMoney() == v) return;
  const bool soloLectura = f->ReadOnly();
  f->SetReadOnly(false);
  try {
    f->SetAsMoney(v);
  } catch (...) {
    // The read-only flag is put back on the failing path too, or a refused write would leave the
    // column open to typing.
    f->SetReadOnly(soloLectura);
    throw;
  }
  f->SetReadOnly(soloLectura);
}

QDate Fecha(const TClientDataSet* ds, const char* campo) {
  const TField* f = const_cast<TClientDataSet*>(ds)->FieldByName(S(campo));
  return f->IsNull() ? QDate() : f->AsDate();
}

}  // namespace

TImportesLinea ImportesLinea(qint64 unidades, Money precio, Money dto, Money iva, Money recargo) {
  // The sale's line formula without VAT gives the base: units × price × (100 − dto) / 100,
  // rounded once.
  const Money base = Ventas::ImportesLinea(unidades, precio, Ventas::TDescuento::De(dto), Money()).total;
  // With 2 units at 50 and a 10 % discount the base is 90; at 21 % VAT and no surcharge the total
  // is 108.90.
  return {base, TotalLinea(base, iva, recargo)};
}

// VAT and surcharge are both percentages of the base, so they are added before the single
// multiplication: 100 at 21 and 5.2 gives 126.20.
Money TotalLinea(Money base, Money iva, Money recargo) { return Money::MulDiv(iva + kCien + recargo, base, kCien); }

TTotales CalcularTotales(const std::vector<TLinea>& lineas, Money dtoComercial, Money dtoPP) {
  TTotales t;
  // The two discounts are added, not applied one after the other: 10 and 5 leave 85 % of each
  // base, not 85.5 %.
  const Money neto = kCien - dtoComercial - dtoPP;
  Money sumaTotales;
  for (const TLinea& l : lineas) sumaTotales += l.total;
  // The discount is taken on the line totals, tax included, while the bases below are reduced
  // before tax. A line of base 100 and total 121 with 15 % off shows a discount of 18.15 and comes
  // to 85 + 17.85 = 102.85.
  t.dto = Money::MulDiv(dtoPP + dtoComercial, sumaTotales, kCien);
  for (const TLinea& l : lineas) {
    // Rates are compared at two decimals, so lines that differ only beyond them fall into one
    // group. Groups keep the order in which their rates first appear.
    const Money iva = l.iva.Round2(), recargo = l.recargo.Round2();
    auto it = std::find_if(t.desglose.begin(), t.desglose.end(),
                           [&](const TTipo& d) { return d.iva == iva && d.recargo == recargo; });
    if (it == t.desglose.end()) {
      t.desglose.push_back(TTipo{iva, recargo, Money(), Money(), Money()});
      // push_back may move the elements, so the iterator is taken again from the new end.
      it = t.desglose.end() - 1;
    }
    // Each line's share is rounded on its own: the breakdown's bases are what is declared.
    it->base += Money::MulDiv(neto, l.base, kCien);
  }
  // Tax is worked once on each group's accumulated base, not added up from the lines; the invoice
  // total is then the exact sum of the parts shown.
  for (TTipo& d : t.desglose) {
    d.importeIva = Money::MulDiv(d.iva, d.base, kCien);
    d.importeRecargo = Money::MulDiv(d.recargo, d.base, kCien);
    t.base += d.base;
    t.iva += d.importeIva;
    t.recargo += d.importeRecargo;
  }
  t.total = t.base + t.iva + t.recargo;
  return t;
}

QDate ProximoViernes(const QDate& fecha) {
  // dayOfWeek runs from 1 (Monday) to 7 (Sunday); adding 7 keeps the remainder from going
  // negative. Saturday gives (5 - 6 + 7) % 7 = 6 days.
  int dias = (5 - fecha.dayOfWeek() + 7) % 7;
  // A Friday moves on a whole week, so the result is later than the date given.
  if (dias == 0) dias = 7;
  return fecha.addDays(dias);
}

std::vector<TVencimiento> CalcularVencimientos(qint64 forma, std::optional<int> plazos, const QDate& fecha,
                                               Money total) {
  if (forma == kFormaContado) return {{fecha, total}};
  if (forma == kFormaProximoViernes) return {{ProximoViernes(fecha), total}};
  // Without a positive number of instalments the whole amount falls due on the invoice date.
  const int n = plazos.value_or(0);
  if (n <= 0) return {{fecha, total}};
  std::vector<TVencimiento> r;
  // The rounded share serves all instalments but the last, which takes what is left, so the
  // amounts add up to the total exactly. If a third of 100 rounds to 33.33, the last one is 33.34.
  const Money parte = Money::MulDiv(total, Money(1), Money(n));
  Money resto = total;
  for (int i = 1; i <= n; ++i) {
    // addMonths keeps the day, or the month's last day when the month is shorter.
    const Money importe = i < n ? parte : resto;
    // Months are counted from the invoice date, not from the previous instalment: 31 January gives
    // the end of February and then 31 March again.
    r.push_back({fecha.addMonths(i), importe});
    resto -= importe;
  }
  return r;
}

int EstadoAlGuardar(int estado, Money total, const std::vector<TEstadoVencimiento>& vencimientos) {
  // Only pending and paid are worked out here; an invoice in another state keeps it.
  if (estado != kEstadoPendiente && estado != kEstadoPagada) return estado;
  Money suma;
  bool todos = true;
  for (const TEstadoVencimiento& v : vencimientos) {
    suma += v.importe;
    todos = todos && v.pagado;
  }
  if (suma != total) return kEstadoPendiente;
  return todos ? kEstadoPagada : kEstadoPendiente;
}

// --- over the datasets -----------------------------------------------------------------------

bool TReglasFactura::CalcularTotales() {
  // Taken before the header is overwritten below, because the result tells whether the total
  // changed.
  const Money totalPrevio = Valor(factura, "FAC_IMPORTE_TOTAL");
  std::vector<TLinea> ls;
  for (int i = 0; i < lineas->RecordCount(); ++i)
    ls.push_back({ValorEn(lineas, i, "FLI_IMPORTE_BASE"), ValorEn(lineas, i, "FLI_IMPORTE_TOTAL"),
                  ValorEn(lineas, i, "FLI_IVA"), ValorEn(lineas, i, "FLI_REC_EQ")});
  // The namespace is spelled out because this method's own name hides the free function.
  const TTotales t = FacturasCompra::CalcularTotales(ls, Valor(factura, "FAC_DTO_COMERCIAL"), Valor(factura, "FAC_DTO_PP"));

  // Mark and sweep: a row whose rates some line has is kept and worked again, the others go.
  std::vector<bool> presente(t.desglose.size(), false);
  // After Delete the loop goes round without Next, relying on the cursor standing on the following
  // row; a Next there would skip one.
  desglose->First();
  while (!desglose->Eof()) {
    const Money iva = Valor(desglose, "FDE_IVA"), recargo = Valor(desglose, "FDE_RE");
    // A group already claimed does not match again, so a second row with the same rates finds none
    // and is deleted.
    size_t k = 0;
    while (k < t.desglose.size() && !(t.desglose[k].iva == iva && t.desglose[k].recargo == recargo && !presente[k])) ++k;
    if (k == t.desglose.size()) {
      desglose->Delete();
      continue;
    }
    presente[k] = true;
    const TTipo& d = t.desglose[k];
    // Rows already right are not edited. The null test is needed because Valor reads a null base
    // as zero, which would pass for an equal figure.
    if (Valor(desglose, "FDE_IMPORTE_BASE") != d.base || Valor(desglose, "FDE_IMPORTE_IVA") != d.importeIva ||
        Valor(desglose, "FDE_IMPORTE_RE") != d.importeRecargo || desglose->FieldByName(S("FDE_IMPORTE_BASE"))->IsNull()) {
      desglose->Edit();
      Poner(desglose, "FDE_IMPORTE_BASE", d.base);
      Poner(desglose, "FDE_IMPORTE_IVA", d.importeIva);
      Poner(desglose, "FDE_IMPORTE_RE", d.importeRecargo);
      desglose->Post();
    }
    desglose->Next();
  }
  // Groups no row claimed get a new one, with its own key and the invoice's id.
  for (size_t k = 0; k < t.desglose.size(); ++k) {
    if (presente[k]) continue;
    const TTipo& d = t.desglose[k];
    desglose->Append();
    desglose->FieldByName(S("FDE_ID"))->SetValue(NuevaClave("CO_FAC_DESGLOSE"));
    desglose->FieldByName(S("FDE_FAC_ID"))->SetValue(factura->FieldByName(S("FAC_ID"))->Value());
    desglose->FieldByName(S("FDE_IVA"))->SetAsMoney(d.iva);
    desglose->FieldByName(S("FDE_RE"))->SetAsMoney(d.recargo);
    desglose->FieldByName(S("FDE_IMPORTE_BASE"))->SetAsMoney(d.base);
    desglose->FieldByName(S("FDE_IMPORTE_IVA"))->SetAsMoney(d.importeIva);
    desglose->FieldByName(S("FDE_IMPORTE_RE"))->SetAsMoney(d.importeRecargo);
    desglose->Post();
  }

  // Header columns are written without opening or posting an edit here, unlike the breakdown rows.
  Poner(factura, "FAC_IMPORTE_DTO", t.dto);
  Poner(factura, "FAC_IMPORTE_BASE", t.base);
  Poner(factura, "FAC_IMPORTE_IVA", t.iva);
  Poner(factura, "FAC_IMPORTE_REC_EQ", t.recargo);
  Poner(factura, "FAC_IMPORTE_TOTAL", t.total);
  return t.total != totalPrevio;
}

// Counts paid and unpaid due dates alike; the result is negative when they exceed the invoice
// total.
Money TReglasFactura::ImporteRestante() const {
  Money suma;
  for (int i = 0; i < vencimientos->RecordCount(); ++i) suma += ValorEn(vencimientos, i, "FVE_IMPORTE");
  return Valor(factura, "FAC_IMPORTE_TOTAL") - suma;
}

// Removes every due date, paid ones included, before creating the new ones; without a payment form
// the list stays empty.
void TReglasFactura::RehacerVencimientos(std::optional<qint64> forma, std::optional<int> plazos) {
  vencimientos->First();
  while (!vencimientos->IsEmpty()) vencimientos->Delete();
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

// Works the state out without storing it. A due date counts as paid when it has a payment date,
// and a null state is taken as pending.
int TReglasFactura::Estado() const {
  std::vector<TEstadoVencimiento> vs;
  for (int i = 0; i < vencimientos->RecordCount(); ++i)
    vs.push_back({ValorEn(vencimientos, i, "FVE_IMPORTE"), !NuloEn(vencimientos, i, "FVE_FECHA_PAGO")});
  const TField* e = factura->FieldByName(S("FAC_FES_ID"));
  return EstadoAlGuardar(e->IsNull() ? kEstadoPendiente : e->AsInteger(), Valor(factura, "FAC_IMPORTE_TOTAL"), vs);
}

// True as soon as one due date has a payment date but no account; the rows are read by position,
// so the cursor stays put.
bool TReglasFactura::HayPagoSinCuenta() const {
  for (int i = 0; i < vencimientos->RecordCount(); ++i)
    if (!NuloEn(vencimientos, i, "FVE_FECHA_PAGO") && NuloEn(vencimientos, i, "FVE_CUE_ID")) return true;
  return false;
}

bool TReglasFactura::HayPagos() const {
  for (int i = 0; i < vencimientos->RecordCount(); ++i)
    if (!NuloEn(vencimientos, i, "FVE_FECHA_PAGO")) return true;
  return false;
}

}  // namespace FacturasCompra
