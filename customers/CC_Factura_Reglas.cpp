#include "customers/CC_Factura_Reglas.h"

#include <QDateTime>
#include <QString>
#include <algorithm>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"

namespace FacturasCC {

namespace {

const Money kCien = Money(100);

QString S(const char* s) { return QString::fromLatin1(s); }

Money Valor(const TClientDataSet* ds, const char* campo) {
  const TField* f = const_cast<TClientDataSet*>(ds)->FieldByName(S(campo));
  return f->IsNull() ? Money() : f->AsMoney();
}

QVariant CrudoEn(const TClientDataSet* ds, int fila, const char* campo) {
  const int c = const_cast<TClientDataSet*>(ds)->FieldByName(S(campo))->Index();
  return ds->ValueAt(fila, c);
}

// A row's value read by position, without moving the cursor.
Money ValorEn(const TClientDataSet* ds, int fila, const char* campo) {
  const QVariant v = CrudoEn(ds, fila, campo);
  if (v.isNull()) return Money();
  if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>();
  return DataSetValues::ConvertTo(TFieldType::ftMoney, v, S(campo)).value<Money>();
}

// The figures are the rules' own: a column the window keeps read-only is written too.
void Poner(TClientDataSet* ds, const char* campo, Money v) {
  TField* f = ds->FieldByName(S(campo));
  if (!f->IsNull() && f->AsMoney() == v) return;
  const bool soloLectura = f->ReadOnly();
  f->SetReadOnly(false);
  try {
    f->SetAsMoney(v);
  } catch (...) {
    f->SetReadOnly(soloLectura);
    throw;
  }
  f->SetReadOnly(soloLectura);
}

}  // namespace

TImportesLinea ImportesLinea(qint64 unidades, Money precio, Money dto, Money iva, Money recargo) {
  const Money base = Money::MulDiv(precio * unidades, kCien - dto, kCien);
  return {base, TotalLinea(base, iva, recargo)};
}

Money TotalLinea(Money base, Money iva, Money recargo) { return Money::MulDiv(base, kCien + iva + recargo, kCien); }

TTotales CalcularTotales(const std::vector<TLinea>& lineas, Money dto) {
  TTotales t;
  Money sumaTotales;
  for (const TLinea& l : lineas) sumaTotales += l.total;
  t.dto = Money::MulDiv(dto, sumaTotales, kCien);
  const Money neto = kCien - dto;
  for (const TLinea& l : lineas) {
    auto it = std::find_if(t.desglose.begin(), t.desglose.end(),
                           [&](const TTipo& d) { return d.iva == l.iva && d.recargo == l.recargo; });
    if (it == t.desglose.end()) {
      t.desglose.push_back(TTipo{l.iva, l.recargo, Money(), Money(), Money()});
      it = t.desglose.end() - 1;
    }
    // Each line's share is rounded on its own: the breakdown's bases are what is declared.
    it->base += Money::MulDiv(neto, l.base, kCien);
  }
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

std::vector<TVencimiento> CalcularVencimientos(qint64 forma, int plazos, const QDate& fecha, Money total) {
  std::vector<TVencimiento> r;
  if (plazos < 1) return r;
  const Money parte = Money::MulDiv(total, Money(1), Money(plazos));
  Money resto = total;
  for (int i = 1; i <= plazos; ++i) {
    const Money importe = i < plazos ? parte : resto;
    // addMonths keeps the day, or the month's last day when the month is shorter.
    r.push_back({forma == kFormaContado ? fecha : fecha.addMonths(i), importe});
    resto -= importe;
  }
  return r;
}

// --- over the datasets -----------------------------------------------------------------------

bool TReglasFacturaCC::CalcularTotales() {
  const Money totalPrevio = Valor(factura, "CCF_IMPORTE_TOTAL");
  std::vector<TLinea> ls;
  for (int i = 0; i < lineas->RecordCount(); ++i)
    ls.push_back({ValorEn(lineas, i, "CFL_IMPORTE_BASE"), ValorEn(lineas, i, "CFL_IMPORTE_TOTAL"),
                  ValorEn(lineas, i, "CFL_IVA"), ValorEn(lineas, i, "CFL_REC_EQ")});
  const TTotales t =
      FacturasCC::CalcularTotales(ls, Valor(factura, "CCF_DTO") + Valor(factura, "CCF_DTO_COMERCIAL"));

  // Mark and sweep: a row whose rates some line has is kept and worked again, the others go.
  std::vector<bool> presente(t.desglose.size(), false);
  desglose->First();
  while (!desglose->Eof()) {
    const Money iva = Valor(desglose, "CFD_IVA"), recargo = Valor(desglose, "CFD_REC_EQ");
    size_t k = 0;
    while (k < t.desglose.size() && !(t.desglose[k].iva == iva && t.desglose[k].recargo == recargo && !presente[k])) ++k;
    if (k == t.desglose.size()) {
      desglose->Delete();
      continue;
    }
    presente[k] = true;
    const TTipo& d = t.desglose[k];
    if (Valor(desglose, "CFD_IMPORTE_BASE") != d.base || Valor(desglose, "CFD_IMPORTE_IVA") != d.importeIva ||
        Valor(desglose, "CFD_IMPORTE_REC_EQ") != d.importeRecargo ||
        desglose->FieldByName(S("CFD_IMPORTE_BASE"))->IsNull()) {
      desglose->Edit();
      Poner(desglose, "CFD_IMPORTE_BASE", d.base);
      Poner(desglose, "CFD_IMPORTE_IVA", d.importeIva);
      Poner(desglose, "CFD_IMPORTE_REC_EQ", d.importeRecargo);
      desglose->Post();
    }
    desglose->Next();
  }
  for (size_t k = 0; k < t.desglose.size(); ++k) {
    if (presente[k]) continue;
    const TTipo& d = t.desglose[k];
    desglose->Append();
    desglose->FieldByName(S("CFD_ID"))->SetValue(NuevaClave("CC_FAC_DESGLOSE"));
    desglose->FieldByName(S("CFD_CCF_ID"))->SetValue(factura->FieldByName(S("CCF_ID"))->Value());
    desglose->FieldByName(S("CFD_IVA"))->SetAsMoney(d.iva);
    desglose->FieldByName(S("CFD_REC_EQ"))->SetAsMoney(d.recargo);
    desglose->FieldByName(S("CFD_IMPORTE_BASE"))->SetAsMoney(d.base);
    desglose->FieldByName(S("CFD_IMPORTE_IVA"))->SetAsMoney(d.importeIva);
    desglose->FieldByName(S("CFD_IMPORTE_REC_EQ"))->SetAsMoney(d.importeRecargo);
    desglose->Post();
  }

  Poner(factura, "CCF_IMPORTE_DTO", t.dto);
  Poner(factura, "CCF_IMPORTE_BASE", t.base);
  Poner(factura, "CCF_IMPORTE_IVA", t.iva);
  Poner(factura, "CCF_IMPORTE_REC_EQ", t.recargo);
  Poner(factura, "CCF_IMPORTE_TOTAL", t.total);
  return t.total != totalPrevio;
}

void TReglasFacturaCC::RehacerVencimientos(std::optional<qint64> forma, int plazos, qint64 empleado) {
  if (vencimientos->Editing()) vencimientos->Cancel();
  vencimientos->First();
  while (!vencimientos->IsEmpty()) vencimientos->Delete();
  if (!forma) return;
  const TField* ff = factura->FieldByName(S("CCF_FECHA"));
  const QDate fecha = ff->IsNull() ? QDate::currentDate() : ff->AsDate();
  for (const TVencimiento& v : CalcularVencimientos(*forma, plazos, fecha, Valor(factura, "CCF_IMPORTE_TOTAL"))) {
    // The new row starts as any new due date and takes its own figures.
    vencimientos->Append();
    if (vencimientos->FieldByName(S("CFV_ID"))->IsNull())
      vencimientos->FieldByName(S("CFV_ID"))->SetValue(NuevaClave("CC_FAC_VENCIMIENTOS"));
    vencimientos->FieldByName(S("CFV_CCF_ID"))->SetValue(factura->FieldByName(S("CCF_ID"))->Value());
    vencimientos->FieldByName(S("CFV_EPL_ID"))->SetValue(empleado > 0 ? QVariant(empleado) : QVariant());
    vencimientos->FieldByName(S("CFV_FECHA_VENCIMIENTO"))->SetValue(QDateTime(v.fecha, QTime(0, 0)));
    vencimientos->FieldByName(S("CFV_IMPORTE"))->SetAsMoney(v.importe);
    vencimientos->Post();
  }
}

Money TReglasFacturaCC::SumaVencimientos() const {
  Money suma;
  for (int i = 0; i < vencimientos->RecordCount(); ++i) suma += ValorEn(vencimientos, i, "CFV_IMPORTE");
  return suma;
}

Money TReglasFacturaCC::ImporteRestante() const { return Valor(factura, "CCF_IMPORTE_TOTAL") - SumaVencimientos(); }

bool TReglasFacturaCC::HayPagoSinCuenta() const {
  for (int i = 0; i < vencimientos->RecordCount(); ++i)
    if (!CrudoEn(vencimientos, i, "CFV_FECHA_PAGO").isNull() && CrudoEn(vencimientos, i, "CFV_CUE_ID").isNull())
      return true;
  return false;
}

}  // namespace FacturasCC
