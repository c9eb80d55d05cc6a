/*
 * Turns invoice lines into line amounts, a tax breakdown by rate pair, invoice totals and monthly
 * instalments, first as plain arithmetic and then over datasets. A recalculation runs from
 * LeerLineas, which copies the rows into memory, through CalcularTotales, which touches no
 * dataset, to EscribirTotales, which brings the stored breakdown and invoice row into line with
 * the result. No state is kept between calls, so a changed line shows in the totals only after
 * that path is run again.
 */
#include "sales/core/FacturaIva.h"

#include <QString>
#include <algorithm>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"

namespace FacturaIva {

namespace {

const Money kCien = Money(100);

QString S(const char* s) { return QString::fromLatin1(s); }

// The figures are the rules' own: a column the window keeps read-only is written too.
void Poner(TClientDataSet* ds, const char* campo, Money v) { PonerCalculado(ds->FieldByName(S(campo)), v); }

}  // namespace

// The total starts from the base already rounded, not from the raw product. With 3 units at 10.05,
// 10 % discount, 21 % VAT and 5.2 % surcharge, 27.135 becomes a base of 27.14, and 27.14 × 126.2 /
// 100 gives 34.25.
TImportesLinea ImportesLinea(qint64 unidades, Money precio, Money dto, Money iva, Money recargo) {
  const Money base = Money::MulDiv(precio * unidades, kCien - dto, kCien);
  return {base, TotalLinea(base, iva, recargo)};
}

void PonerCalculado(TField* f, Money v) {
  // A null field is written even when the figure is zero, so a computed column ends up holding 0
  // and not null.
  if (!f->IsNull() && f->AsMoney() == v) return;
  const bool soloLectura = f->ReadOnly();
  f->SetReadOnly(false);
  try {
    f->SetAsMoney(v);
  } catch (...) {
    // The read-only flag is put back before the error goes on, so a failed write doesn't leave the
    // column open to typing.
    f->SetReadOnly(soloLectura);
    throw;
  }
  f->SetReadOnly(soloLectura);
}

Money TotalLinea(Money base, Money iva, Money recargo) { return Money::MulDiv(base, kCien + iva + recargo, kCien); }

// The discount amount is informative: it is taken from the tax-included totals and never
// subtracted from the result, because the discount already reached each base through `neto`.
// Without lines, every figure is zero and the breakdown is empty.
TTotales CalcularTotales(const std::vector<TLinea>& lineas, Money dto) {
  TTotales t;
  Money sumaTotales;
  for (const TLinea& l : lineas) sumaTotales += l.total;
  t.dto = Money::MulDiv(dto, sumaTotales, kCien);
  const Money neto = kCien - dto;
  for (const TLinea& l : lineas) {
    // VAT and surcharge must both match, so 21 % with 5.2 % surcharge and 21 % without it form
    // separate entries.
    auto it = std::find_if(t.desglose.begin(), t.desglose.end(),
                           [&](const TTipo& d) { return d.iva == l.iva && d.recargo == l.recargo; });
    if (it == t.desglose.end()) {
      t.desglose.push_back(TTipo{l.iva, l.recargo, Money(), Money(), Money()});
      it = t.desglose.end() - 1;
    }
    // Each line's share is rounded on its own: the breakdown's bases are what is declared.
    it->base += Money::MulDiv(neto, l.base, kCien);
  }
  // Taxes are worked on the summed base of each rate. Two lines of 10.05 at 10 % discount give
  // 9.04 each, a base of 18.08 and, at 21 %, VAT of 3.80.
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

std::vector<TVencimiento> PlazosMensuales(int plazos, const QDate& fecha, Money total) {
  std::vector<TVencimiento> r;
  if (plazos < 1) return r;
  // The last instalment absorbs the rounding: 100 in three parts gives 33.33, 33.33 and 33.34, so
  // the parts always add up to the total.
  const Money parte = Money::MulDiv(total, Money(1), Money(plazos));
  Money resto = total;
  for (int i = 1; i <= plazos; ++i) {
    const Money importe = i < plazos ? parte : resto;
    // addMonths keeps the day, or the month's last day when the month is shorter.
    r.push_back({fecha.addMonths(i), importe});
    resto -= importe;
  }
  return r;
}

// --- over the datasets -------------------------------------------------------------------------

Money Valor(const TClientDataSet* ds, const char* campo) {
  const TField* f = const_cast<TClientDataSet*>(ds)->FieldByName(S(campo));
  return f->IsNull() ? Money() : f->AsMoney();
}

QVariant CrudoEn(const TClientDataSet* ds, int fila, const char* campo) {
  const int c = const_cast<TClientDataSet*>(ds)->FieldByName(S(campo))->Index();
  return ds->ValueAt(fila, c);
}

Money ValorEn(const TClientDataSet* ds, int fila, const char* campo) {
  const QVariant v = CrudoEn(ds, fila, campo);
  if (v.isNull()) return Money();
  // The stored variant may not hold a Money; other types go through the dataset's own conversion.
  if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>();
  return DataSetValues::ConvertTo(TFieldType::ftMoney, v, S(campo)).value<Money>();
}

Money SumaColumna(const TClientDataSet* ds, const char* campo) {
  Money suma;
  for (int i = 0; i < ds->RecordCount(); ++i) suma += ValorEn(ds, i, campo);
  return suma;
}

bool HayPagoSinCuenta(const TClientDataSet* vencimientos, const char* fechaPago, const char* cuenta) {
  for (int i = 0; i < vencimientos->RecordCount(); ++i)
    if (!CrudoEn(vencimientos, i, fechaPago).isNull() && CrudoEn(vencimientos, i, cuenta).isNull()) return true;
  return false;
}

std::vector<TLinea> LeerLineas(const TClientDataSet* lineas, const TColumnas& c) {
  std::vector<TLinea> ls;
  for (int i = 0; i < lineas->RecordCount(); ++i)
    ls.push_back({ValorEn(lineas, i, c.lineaBase), ValorEn(lineas, i, c.lineaTotal), ValorEn(lineas, i, c.lineaIva),
                  ValorEn(lineas, i, c.lineaRecargo)});
  return ls;
}

bool EscribirTotales(TClientDataSet* factura, TClientDataSet* desglose, const TTotales& t, const TColumnas& c,
                     const std::function<qint64(const char* tabla)>& NuevaClave) {
  // Read before anything is written, since the return value compares it with the new total.
  const Money totalPrevio = Valor(factura, c.importeTotal);

  // Mark and sweep: a row whose rates the totals have is kept and worked again, the others go.
  std::vector<bool> presente(t.desglose.size(), false);
  desglose->First();
  while (!desglose->Eof()) {
    const Money iva = Valor(desglose, c.desgloseIva), recargo = Valor(desglose, c.desgloseRecargo);
    size_t k = 0;
    while (k < t.desglose.size() && !(t.desglose[k].iva == iva && t.desglose[k].recargo == recargo && !presente[k])) ++k;
    if (k == t.desglose.size()) {
      desglose->Delete();
      // Deleting leaves the cursor on the following row; calling Next here would skip it.
      continue;
    }
    presente[k] = true;
    const TTipo& d = t.desglose[k];
    // Null reads as zero in these comparisons, so the separate null check makes a zero base get
    // stored.
    if (Valor(desglose, c.desgloseBase) != d.base || Valor(desglose, c.desgloseImporteIva) != d.importeIva ||
        Valor(desglose, c.desgloseImporteRecargo) != d.importeRecargo ||
        desglose->FieldByName(S(c.desgloseBase))->IsNull()) {
      desglose->Edit();
      Poner(desglose, c.desgloseBase, d.base);
      Poner(desglose, c.desgloseImporteIva, d.importeIva);
      Poner(desglose, c.desgloseImporteRecargo, d.importeRecargo);
      desglose->Post();
    }
    desglose->Next();
  }
  for (size_t k = 0; k < t.desglose.size(); ++k) {
    if (presente[k]) continue;
    const TTipo& d = t.desglose[k];
    desglose->Append();
    desglose->FieldByName(S(c.desgloseId))->SetValue(NuevaClave(c.tablaDesglose));
    desglose->FieldByName(S(c.desgloseFactura))->SetValue(factura->FieldByName(S(c.facturaId))->Value());
    desglose->FieldByName(S(c.desgloseIva))->SetAsMoney(d.iva);
    desglose->FieldByName(S(c.desgloseRecargo))->SetAsMoney(d.recargo);
    desglose->FieldByName(S(c.desgloseBase))->SetAsMoney(d.base);
    desglose->FieldByName(S(c.desgloseImporteIva))->SetAsMoney(d.importeIva);
    desglose->FieldByName(S(c.desgloseImporteRecargo))->SetAsMoney(d.importeRecargo);
    desglose->Post();
  }

  // The invoice row is neither put in edit nor posted here; both stay with the caller.
  Poner(factura, c.importeDto, t.dto);
  Poner(factura, c.importeBase, t.base);
  Poner(factura, c.importeIva, t.iva);
  Poner(factura, c.importeRecargo, t.recargo);
  Poner(factura, c.importeTotal, t.total);
  return t.total != totalPrevio;
}

}  // namespace FacturaIva
