/*
 * Applies the money rules of FacturaIva to this invoice's own tables, with a column map telling
 * the common routines which fields to use. Totals have to be computed before due dates, since both
 * the instalments and the remaining amount read CCF_IMPORTE_TOTAL from the header instead of
 * adding up the lines. The methods work on the datasets the rules object points to, and new keys
 * come from its NuevaClave.
 */
#include "customers/CC_Factura_Reglas.h"

#include <QDateTime>
#include <QString>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"

namespace FacturasCC {

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

using FacturaIva::Valor;

// Designated initialisers must stay in the order in which TColumnas declares its members.
const FacturaIva::TColumnas kColumnas{
    .facturaId = "CCF_ID",
    .importeDto = "CCF_IMPORTE_DTO",
    .importeBase = "CCF_IMPORTE_BASE",
    .importeIva = "CCF_IMPORTE_IVA",
    .importeRecargo = "CCF_IMPORTE_REC_EQ",
    .importeTotal = "CCF_IMPORTE_TOTAL",
    .lineaBase = "CFL_IMPORTE_BASE",
    .lineaTotal = "CFL_IMPORTE_TOTAL",
    .lineaIva = "CFL_IVA",
    .lineaRecargo = "CFL_REC_EQ",
    .tablaDesglose = "CC_FAC_DESGLOSE",
    .desgloseId = "CFD_ID",
    .desgloseFactura = "CFD_CCF_ID",
    .desgloseIva = "CFD_IVA",
    .desgloseRecargo = "CFD_REC_EQ",
    .desgloseBase = "CFD_IMPORTE_BASE",
    .desgloseImporteIva = "CFD_IMPORTE_IVA",
    .desgloseImporteRecargo = "CFD_IMPORTE_REC_EQ",
};

}  // namespace

// Cash changes only the dates: the split and its amounts stay, so several instalments fall on one
// day.
std::vector<TVencimiento> CalcularVencimientos(qint64 forma, int plazos, const QDate& fecha, Money total) {
  std::vector<TVencimiento> r = FacturaIva::PlazosMensuales(plazos, fecha, total);
  // Cash: every instalment on the invoice date itself.
  if (forma == kFormaContado)
    for (TVencimiento& v : r) v.fecha = fecha;
  return r;
}

// --- over the datasets -----------------------------------------------------------------------

bool TReglasFacturaCC::CalcularTotales() {
  // The two discounts are added, not chained: 10 and 5 go in as 15.
  const TTotales t = FacturasCC::CalcularTotales(FacturaIva::LeerLineas(lineas, kColumnas),
                                                 Valor(factura, "CCF_DTO") + Valor(factura, "CCF_DTO_COMERCIAL"));
  return FacturaIva::EscribirTotales(factura, desglose, t, kColumnas, NuevaClave);
}

// Deletes all due dates, including those with a payment recorded, so any question to the user
// comes before this call. Without a payment term the list stays empty.
void TReglasFacturaCC::RehacerVencimientos(std::optional<qint64> forma, int plazos, qint64 empleado) {
  if (vencimientos->Editing()) vencimientos->Cancel();
  vencimientos->First();
  while (!vencimientos->IsEmpty()) vencimientos->Delete();
  if (!forma) return;
  const TField* ff = factura->FieldByName(S("CCF_FECHA"));
  // A blank invoice date counts as today for this calculation only; the header is not filled in.
  const QDate fecha = ff->IsNull() ? QDate::currentDate() : ff->AsDate();
  for (const TVencimiento& v : CalcularVencimientos(*forma, plazos, fecha, Valor(factura, "CCF_IMPORTE_TOTAL"))) {
    // The new row starts as any new due date and takes its own figures.
    vencimientos->Append();
    // A key already set during Append is kept.
    if (vencimientos->FieldByName(S("CFV_ID"))->IsNull())
      vencimientos->FieldByName(S("CFV_ID"))->SetValue(NuevaClave("CC_FAC_VENCIMIENTOS"));
    vencimientos->FieldByName(S("CFV_CCF_ID"))->SetValue(factura->FieldByName(S("CCF_ID"))->Value());
    // Zero or a negative employee is stored as null.
    vencimientos->FieldByName(S("CFV_EPL_ID"))->SetValue(empleado > 0 ? QVariant(empleado) : QVariant());
    vencimientos->FieldByName(S("CFV_FECHA_VENCIMIENTO"))->SetValue(QDateTime(v.fecha, QTime(0, 0)));
    vencimientos->FieldByName(S("CFV_IMPORTE"))->SetAsMoney(v.importe);
    vencimientos->Post();
  }
}

Money TReglasFacturaCC::SumaVencimientos() const { return FacturaIva::SumaColumna(vencimientos, "CFV_IMPORTE"); }

// Negative when the due dates exceed the total: 100 less 60 and 50 gives -10.
Money TReglasFacturaCC::ImporteRestante() const { return Valor(factura, "CCF_IMPORTE_TOTAL") - SumaVencimientos(); }

bool TReglasFacturaCC::HayPagoSinCuenta() const {
  return FacturaIva::HayPagoSinCuenta(vencimientos, "CFV_FECHA_PAGO", "CFV_CUE_ID");
}

}  // namespace FacturasCC
