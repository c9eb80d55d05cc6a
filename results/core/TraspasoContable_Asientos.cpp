/*
 * Turns the sales, purchases, expenses, payments and transfers of a period into balanced
 * accounting entries, and writes them to a dataset or to text files. GenerarAsientos runs eight
 * queries through TConsulta, one after another, and adds the lines to a single TDiario, which
 * numbers the entries and refuses one that does not balance. The account functions build the
 * account codes from ids and rates. The resulting lines then go to LlenarDataSet, which needs
 * CrearDataSet first, or through Valores to one of two delimited texts. A failed read or an
 * unbalanced entry throws, so no partial list of lines is returned.
 */
#include "results/core/TraspasoContable_Asientos.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <map>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Errores.h"
#include "platform/Ficheros.h"

namespace Contabilidad {

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }

const QString kVentas = S("700000000000");
const QString kCompras = S("600000000000");

Money M(const QVariant& v) { return VariantAMoneda(v); }

// One read with its values bound in order; a failure carries the server's words.
class TConsulta {
 public:
  // Prepares, binds and executes at once, so an object that exists has a result ready for
  // Siguiente. The values must match the question marks in number and order, a repeated value
  // being given again for each mark.
  TConsulta(const QSqlDatabase& bd, const QString& sql, const QVariantList& valores) : q_(bd) {
    // Set before the query runs, as it must be; the rows can then be read once, from first to
    // last, without being kept in memory.
    q_.setForwardOnly(true);
    if (!q_.prepare(sql)) Fallo();
    for (const QVariant& v : valores) q_.addBindValue(v);
    if (!q_.exec()) Fallo();
  }
  bool Siguiente() { return q_.next(); }
  QVariant operator[](const char* campo) const { return q_.value(S(campo)); }

 private:
  [[noreturn]] void Fallo() {
    throw EMensajeUsuario(SaltosLinea({_("No se han podido leer los movimientos del traspaso."), MensajeServidor(q_.lastError())}));
  }
  QSqlQuery q_;
};

class TDiario {
 public:
  std::vector<TLinea> lineas;
  int asiento = 1;

  // The reference returned points into the vector, and the next call may move its contents. Fill
  // in the extra fields of a line before adding another.
  TLinea& Linea(const QVariant& fecha, const QString& cuenta, const QString& definicion, const char* tipo, Money importe) {
    TLinea l;
    l.asiento = asiento;
    l.fecha = fecha.toDateTime();
    l.cuenta = cuenta;
    l.definicion = definicion;
    l.tipo = S(tipo);
    l.importe = importe;
    lineas.push_back(l);
    return lineas.back();
  }
  // Closes the entry: its debits must equal its credits.
  void Cerrar(const QString& documento) {
    Money debe, haber;
    // Walks back from the last line while the number is that of the open entry, so earlier entries
    // are not added again. A type other than "D" counts as credit.
    for (auto it = lineas.rbegin(); it != lineas.rend() && it->asiento == asiento; ++it)
      (it->tipo == QLatin1String("D") ? debe : haber) += it->importe;
    // The comparison is exact, with no tolerance: 121.00 against 100.00 + 20.99 stops the whole
    // transfer with a message naming the document.
    if (debe != haber)
      throw EMensajeUsuario(_("El asiento %1 (%2) no cuadra: Debe %3, Haber %4. Revise el documento antes del traspaso.")
                                .arg(asiento)
                                .arg(documento, debe.ToString(2, QLatin1Char(',')), haber.ToString(2, QLatin1Char(','))));
    // The number moves on only here, so an entry left open would run into the next one.
    ++asiento;
  }
};

QString Texto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Collections: the payments and the down payments stored on the sale, by date and key.
const char* const kCobros =
    "select cast(P.VPA_FECHA as timestamp) as FECHA, P.VPA_CUE_ID as CUE_ID, cast(P.VPA_IMPORTE as numeric(15,2)) as IMPORTE, "
    "C.CUE_CAJA, C.CUE_ALIAS, V.VTA_CLI_ID, L.CLI_NOMBRE_COMPLETO, V.VTA_FAC_NUMERO, V.ID as VTA_ID, "
    "cast(0 as integer) as A_CTA, P.ID as CLAVE "
    "from VT_PAGOS P join VT_VENTAS V on V.ID = P.VPA_VTA_ID left join CX_CUENTAS C on C.CUE_ID = P.VPA_CUE_ID "
    "left join CL_CLIENTES L on L.ID = V.VTA_CLI_ID "
    "where (? = -1 or V.ID_EMPRESA = ?) and cast(P.VPA_FECHA as date) between ? and ? "
    "union all "
    "select cast(V.VTA_FECHA as timestamp), V.VTA_A_CTA_CUE_ID, cast(V.VTA_A_CTA_IMPORTE as numeric(15,2)), C.CUE_CAJA, "
    "C.CUE_ALIAS, V.VTA_CLI_ID, L.CLI_NOMBRE_COMPLETO, V.VTA_FAC_NUMERO, V.ID, cast(1 as integer), V.ID "
    "from VT_VENTAS V left join CX_CUENTAS C on C.CUE_ID = V.VTA_A_CTA_CUE_ID "
    "left join CL_CLIENTES L on L.ID = V.VTA_CLI_ID "
    "where coalesce(V.VTA_A_CTA_IMPORTE, 0) <> 0 and (? = -1 or V.ID_EMPRESA = ?) "
    "and cast(V.VTA_FECHA as date) between ? and ? "
    "order by 1, 10, 11";
}  // namespace

QString Cuenta(const char* prefijo, qint64 clave) {
  // Nine digits are left after a three-digit prefix. A larger key would make the account longer
  // than 12 and a negative one would put a sign in it, so both throw.
  if (clave < 0 || clave > 999999999)
    throw EMensajeUsuario(_("El código %1 no cabe en una cuenta contable de 12 dígitos (%2…).").arg(clave).arg(S(prefijo)));
  // Prefix "430" and key 57 give 430000000057.
  return S(prefijo) + QString::number(clave).rightJustified(9, QLatin1Char('0'));
}
// A null key reads as 0, which gives 430000000000.
QString CuentaCliente(const QVariant& clave) { return Cuenta("430", clave.toLongLong()); }
QString CuentaProveedor(const QVariant& clave) { return Cuenta("400", clave.toLongLong()); }
QString CuentaAcreedor(const QVariant& clave) { return Cuenta("410", clave.toLongLong()); }
QString CuentaTesoreria(const QVariant& caja, const QVariant& cuenta) {
  // Only a value of 1 selects the 570 accounts; a null, as when the left join finds no account,
  // goes to 572.
  return Cuenta(caja.toInt() == 1 ? "570" : "572", cuenta.toLongLong());
}
// The rate becomes the key of the account, rounded to a whole number: 21.00 gives 477000000021 and
// 7.5 goes to the account of 8. The lines keep the exact rate in `iva`.
static qint64 Tipo(const QVariant& tipo) { return qRound64(tipo.toDouble()); }
QString CuentaIvaRepercutido(const QVariant& tipo) { return Cuenta("477", Tipo(tipo)); }
QString CuentaIvaSoportado(const QVariant& tipo) { return Cuenta("472", Tipo(tipo)); }
QString CuentaCompras(const QVariant& cuentaContable) {
  const QString c = Texto(cuentaContable).trimmed();
  if (c.isEmpty()) return kCompras;
  // Twelve is the width of the account column in the dataset. A shorter code is used as it is,
  // without padding.
  if (c.size() > 12)
    throw EMensajeUsuario(_("La cuenta contable \"%1\" tiene más de 12 caracteres; corríjala en la ficha del proveedor.").arg(c));
  return c;
}
// Shop 3 becomes "0003"; an id of more than four digits is left whole.
QString Optica(const QVariant& empresa) { return QString::number(empresa.toLongLong()).rightJustified(4, QLatin1Char('0')); }

// Entries are numbered from 1 without a break across the eight sections. In each section one turn
// of the loop writes one entry and closes it. The queries compare dates without their time, so
// both end days count in full.
std::vector<TLinea> GenerarAsientos(const QSqlDatabase& bd, qint64 empresa, const QDate& desde, const QDate& hasta) {
  TDiario d;
  // The company goes twice because the condition has two marks for it, one to test for -1 (all)
  // and one to match.
  const QVariantList periodo{empresa, empresa, desde, hasta};
  const QString tFactura = _("Factura nº ");

  // 1. Sales invoices.
  for (TConsulta f(bd, S("select F.FAC_ID, F.FAC_EMP_ID, F.FAC_FECHA, F.FAC_NUMERO, F.FAC_CLI_ID, F.FAC_IMPORTE_TOTAL, "
                         "C.CLI_NOMBRE_COMPLETO from VT_FACTURA F left join CL_CLIENTES C on C.ID = F.FAC_CLI_ID "
                         "where (? = -1 or F.FAC_EMP_ID = ?) and cast(F.FAC_FECHA as date) between ? and ? "
                         "order by F.FAC_FECHA, F.FAC_ID"),
                   periodo);
       f.Siguiente();) {
    const QString numero = Texto(f["FAC_NUMERO"]), cliente = CuentaCliente(f["FAC_CLI_ID"]);
    struct TGrupo { QVariant iva; Money base, importe; };
    // The VAT groups are read before any line is written, because the sales line needs their sum.
    std::vector<TGrupo> grupos;
    Money ivaTotal;
    for (TConsulta g(bd, S("select FLI_IVA, FLI_REC_EQ, sum(FLI_IMPORTE_BASE) as BASE, sum(FLI_IMPORTE_IVA) as IMPORTE_IVA "
                           "from VT_FAC_LINEA where FLI_FAC_ID = ? group by FLI_IVA, FLI_REC_EQ order by FLI_IVA, FLI_REC_EQ"),
                     {f["FAC_ID"]});
         g.Siguiente();) {
      grupos.push_back({g["FLI_IVA"], M(g["BASE"]), M(g["IMPORTE_IVA"])});
      ivaTotal += grupos.back().importe;
    }
    const Money total = M(f["FAC_IMPORTE_TOTAL"]);
    TLinea& c = d.Linea(f["FAC_FECHA"], cliente, tFactura + numero, "D", total);
    c.nombre = Texto(f["CLI_NOMBRE_COMPLETO"]);
    c.factura = numero;
    // The sales amount is worked out as the total less the VAT and not taken from the bases, so
    // the entry balances by construction: 121.00 in debit against 100.00 and 21.00 in credit.
    TLinea& v = d.Linea(f["FAC_FECHA"], kVentas, tFactura + numero, "H", total - ivaTotal);
    v.ctaSecundaria = Optica(f["FAC_EMP_ID"]);
    v.factura = numero;
    // Groups are split by surcharge as well as by rate, so one invoice can have two lines on the
    // same VAT account.
    for (const TGrupo& g : grupos) {
      TLinea& i = d.Linea(f["FAC_FECHA"], CuentaIvaRepercutido(g.iva), tFactura + numero, "H", g.importe);
      i.factura = numero;
      i.baseIva = QVariant::fromValue(g.base);
      i.iva = g.iva.toDouble();
      // The invoice lines keep the surcharge inside the VAT amount: no rate of its own.
      i.recEq = 0.0;
      // The VAT line carries the customer's account, which ties it to the other side of the entry.
      i.contrapartida = cliente;
    }
    d.Cerrar(tFactura + numero);
  }

  // 2. Collections.
  for (TConsulta c(bd, S(kCobros), periodo + periodo); c.Siguiente();) {
    const bool aCuenta = c["A_CTA"].toInt() == 1;
    const QString factura = Texto(c["VTA_FAC_NUMERO"]);
    // The text names the invoice when the sale has one, else the sale's own id.
    const QString texto = factura.isEmpty()
                              ? (aCuenta ? _("A cuenta Venta nº ") : _("Cobro Venta nº ")) + c["VTA_ID"].toString()
                              : (aCuenta ? _("A cuenta Factura nº ") : _("Cobro Factura nº ")) + factura;
    const Money importe = M(c["IMPORTE"]);
    // A collection lowers what the customer owes and raises the till or bank by the same amount.
    d.Linea(c["FECHA"], CuentaCliente(c["VTA_CLI_ID"]), texto, "H", importe).nombre = Texto(c["CLI_NOMBRE_COMPLETO"]);
    d.Linea(c["FECHA"], CuentaTesoreria(c["CUE_CAJA"], c["CUE_ID"]), texto, "D", importe).nombre = Texto(c["CUE_ALIAS"]);
    d.Cerrar(texto);
  }

  // 3. Transfers between tills and bank accounts.
  for (TConsulta t(bd, S("select T.TRA_FECHA, T.TRA_IMPORTE, T.TRA_CUE_ID_ORIGEN, T.TRA_CUE_ID_DESTINO, "
                         "O.CUE_CAJA as ORIGEN_CAJA, O.CUE_ALIAS as ORIGEN_ALIAS, D.CUE_CAJA as DESTINO_CAJA, "
                         "D.CUE_ALIAS as DESTINO_ALIAS from CX_TRANSFERENCIAS T "
                         "left join CX_CUENTAS O on O.CUE_ID = T.TRA_CUE_ID_ORIGEN "
                         "left join CX_CUENTAS D on D.CUE_ID = T.TRA_CUE_ID_DESTINO "
                         "where (? = -1 or T.TRA_EMP_ID = ?) and cast(T.TRA_FECHA as date) between ? and ? "
                         "order by T.TRA_FECHA, T.TRA_ID"),
                   periodo);
       t.Siguiente();) {
    const Money importe = M(t["TRA_IMPORTE"]);
    const QString texto = _("Ingreso");
    // The money leaves the origin in credit and enters the destination in debit. With one amount
    // for both lines the entry cannot fail to balance.
    d.Linea(t["TRA_FECHA"], CuentaTesoreria(t["ORIGEN_CAJA"], t["TRA_CUE_ID_ORIGEN"]), texto, "H", importe).nombre =
        Texto(t["ORIGEN_ALIAS"]);
    d.Linea(t["TRA_FECHA"], CuentaTesoreria(t["DESTINO_CAJA"], t["TRA_CUE_ID_DESTINO"]), texto, "D", importe).nombre =
        Texto(t["DESTINO_ALIAS"]);
    d.Cerrar(texto);
  }

  // 4. Supplier invoices.
  for (TConsulta f(bd, S("select F.FAC_ID, F.FAC_EMP_ID, F.FAC_FECHA, F.FAC_NUMERO, F.FAC_PRV_ID, F.FAC_IMPORTE_BASE, "
                         "F.FAC_IMPORTE_TOTAL, P.PRV_RAZON_SOCIAL, P.PRV_CUENTA_CONTABLE "
                         "from CO_FACTURAS F left join PR_PROVEEDORES P on P.ID = F.FAC_PRV_ID "
                         "where (? = -1 or F.FAC_EMP_ID = ?) and cast(F.FAC_FECHA as date) between ? and ? "
                         "order by F.FAC_FECHA, F.FAC_ID"),
                   periodo);
       f.Siguiente();) {
    const QString numero = Texto(f["FAC_NUMERO"]), proveedor = CuentaProveedor(f["FAC_PRV_ID"]);
    // The sides are reversed from a sale: the supplier is credited with the total, while purchases
    // and VAT are debited.
    TLinea& p = d.Linea(f["FAC_FECHA"], proveedor, tFactura + numero, "H", M(f["FAC_IMPORTE_TOTAL"]));
    p.nombre = Texto(f["PRV_RAZON_SOCIAL"]);
    p.factura = numero;
    // The base is the stored one, not the total less VAT. Total, base and breakdown are separate
    // data here, so Cerrar is a real check of the document.
    TLinea& c = d.Linea(f["FAC_FECHA"], CuentaCompras(f["PRV_CUENTA_CONTABLE"]), tFactura + numero, "D", M(f["FAC_IMPORTE_BASE"]));
    c.ctaSecundaria = Optica(f["FAC_EMP_ID"]);
    c.factura = numero;
    // VAT and surcharge go together in one line: a base of 100.00 with 21.00 and 5.20 must meet a
    // total of 126.20. The surcharge keeps its rate in `recEq` but has no account of its own.
    for (TConsulta g(bd, S("select FDE_IVA, FDE_RE, FDE_IMPORTE_BASE, coalesce(FDE_IMPORTE_IVA, 0) + coalesce(FDE_IMPORTE_RE, 0) "
                           "as IMPORTE from CO_FAC_DESGLOSE where FDE_FAC_ID = ? order by FDE_ID"),
                     {f["FAC_ID"]});
         g.Siguiente();) {
      TLinea& i = d.Linea(f["FAC_FECHA"], CuentaIvaSoportado(g["FDE_IVA"]), tFactura + numero, "D", M(g["IMPORTE"]));
      i.factura = numero;
      i.baseIva = QVariant::fromValue(M(g["FDE_IMPORTE_BASE"]));
      i.iva = g["FDE_IVA"].toDouble();
      i.recEq = g["FDE_RE"].toDouble();
      i.contrapartida = proveedor;
    }
    d.Cerrar(tFactura + numero);
  }

  // 5. Supplier payments.
  for (TConsulta p(bd, S("select V.FVE_FECHA_PAGO, V.FVE_CUE_ID, V.FVE_IMPORTE, F.FAC_NUMERO, F.FAC_PRV_ID, C.CUE_CAJA, "
                         "C.CUE_ALIAS, P.PRV_RAZON_SOCIAL from CO_FAC_VENCIMIENTOS V "
                         "join CO_FACTURAS F on F.FAC_ID = V.FVE_FAC_ID left join CX_CUENTAS C on C.CUE_ID = V.FVE_CUE_ID "
                         "left join PR_PROVEEDORES P on P.ID = F.FAC_PRV_ID "
                         "where (? = -1 or F.FAC_EMP_ID = ?) and cast(V.FVE_FECHA_PAGO as date) between ? and ? "
                         "order by V.FVE_FECHA_PAGO, V.FVE_ID"),
                   periodo);
       p.Siguiente();) {
    const QString texto = _("Pago Factura nº ") + Texto(p["FAC_NUMERO"]);
    const Money importe = M(p["FVE_IMPORTE"]);
    // The debit cancels the credit that the invoice left on the supplier. A due date without a
    // payment date never matches the period, so unpaid ones do not come in.
    d.Linea(p["FVE_FECHA_PAGO"], CuentaProveedor(p["FAC_PRV_ID"]), texto, "D", importe).nombre = Texto(p["PRV_RAZON_SOCIAL"]);
    d.Linea(p["FVE_FECHA_PAGO"], CuentaTesoreria(p["CUE_CAJA"], p["FVE_CUE_ID"]), texto, "H", importe).nombre =
        Texto(p["CUE_ALIAS"]);
    d.Cerrar(texto);
  }

  // 6. Expense invoices: each of the four VAT slots that has a rate is one line.
  for (TConsulta g(bd, S("select G.*, P.PRV_RAZON_SOCIAL, P.PRV_CUENTA_CONTABLE from GA_FACTURAS G "
                         "left join PR_PROVEEDORES P on P.ID = G.GAF_PRV_ID "
                         "where (? = -1 or G.GAF_EMP_ID = ?) and cast(G.GAF_FECHA as date) between ? and ? "
                         "order by G.GAF_FECHA, G.GAF_ID"),
                   periodo);
       g.Siguiente();) {
    const QString numero = Texto(g["GAF_NUMERO"]), acreedor = CuentaAcreedor(g["GAF_PRV_ID"]);
    // Built like a supplier invoice, but the party goes to a 410 account instead of 400.
    TLinea& a = d.Linea(g["GAF_FECHA"], acreedor, tFactura + numero, "H", M(g["GAF_TOTAL"]));
    a.nombre = Texto(g["PRV_RAZON_SOCIAL"]);
    a.factura = numero;
    TLinea& c = d.Linea(g["GAF_FECHA"], CuentaCompras(g["PRV_CUENTA_CONTABLE"]), tFactura + numero, "D", M(g["GAF_BASE"]));
    c.ctaSecundaria = Optica(g["GAF_EMP_ID"]);
    c.factura = numero;
    for (int n = 1; n <= 4; ++n) {
      // Gives the name of a slot's column, such as GAF_IVA_1. The bytes live until the end of the
      // statement that calls it, so their pointer may be passed on there but not kept.
      auto campo = [n](const char* c) { return (S(c) + QString::number(n)).toLatin1(); };
      const QVariant tipo = g[campo("GAF_IVA_").constData()];
      // Only a null rate skips the slot; a rate of 0 still gives a line, with its base. The
      // amounts in a skipped slot are not posted.
      if (tipo.isNull()) continue;
      // The sum holds VAT and surcharge, as in supplier invoices, while the account depends on the
      // VAT rate alone.
      const Money importe = M(g[campo("GAF_IMPORTE_IVA_").constData()]) + M(g[campo("GAF_IMPORTE_REC_EQ_").constData()]);
      TLinea& i = d.Linea(g["GAF_FECHA"], CuentaIvaSoportado(tipo), tFactura + numero, "D", importe);
      i.factura = numero;
      i.baseIva = QVariant::fromValue(M(g[campo("GAF_BASE_").constData()]));
      i.iva = tipo.toDouble();
      i.recEq = g[campo("GAF_REC_EQ_").constData()].toDouble();
      i.contrapartida = acreedor;
    }
    d.Cerrar(tFactura + numero);
  }

  // 7. Expense payments.
  for (TConsulta p(bd, S("select G.GAF_FECHA_PAGO, G.GAF_CUE_ID, G.GAF_NUMERO, G.GAF_TOTAL, G.GAF_PRV_ID, C.CUE_CAJA, "
                         "C.CUE_ALIAS, P.PRV_RAZON_SOCIAL from GA_FACTURAS G left join CX_CUENTAS C on C.CUE_ID = G.GAF_CUE_ID "
                         "left join PR_PROVEEDORES P on P.ID = G.GAF_PRV_ID "
                         "where (? = -1 or G.GAF_EMP_ID = ?) and cast(G.GAF_FECHA_PAGO as date) between ? and ? "
                         "order by G.GAF_FECHA_PAGO, G.GAF_ID"),
                   periodo);
       p.Siguiente();) {
    const QString texto = _("Pago Factura nº ") + Texto(p["GAF_NUMERO"]);
    // The payment is the invoice's whole total, on its single payment date; there are no
    // instalments as with suppliers.
    const Money importe = M(p["GAF_TOTAL"]);
    d.Linea(p["GAF_FECHA_PAGO"], CuentaAcreedor(p["GAF_PRV_ID"]), texto, "D", importe).nombre = Texto(p["PRV_RAZON_SOCIAL"]);
    d.Linea(p["GAF_FECHA_PAGO"], CuentaTesoreria(p["CUE_CAJA"], p["GAF_CUE_ID"]), texto, "H", importe).nombre =
        Texto(p["CUE_ALIAS"]);
    d.Cerrar(texto);
  }

  // 8. Product transfers between shops, for either shop.
  for (TConsulta t(bd, S("select TRA_ID, TRA_FECHA, TRA_IMPORTE_TOTAL, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO "
                         "from PR_TRANSFERENCIAS where (? = -1 or TRA_EMP_ID_ORIGEN = ? or TRA_EMP_ID_DESTINO = ?) "
                         "and cast(TRA_FECHA as date) between ? and ? order by TRA_FECHA, TRA_ID"),
                   {empresa, empresa, empresa, desde, hasta});
       t.Siguiente();) {
    const QString texto = _("Traspaso Producto");
    const Money importe = M(t["TRA_IMPORTE_TOTAL"]);
    // Both lines use the purchases account and differ by the shop in the secondary account: the
    // receiving one is debited and the sending one credited.
    d.Linea(t["TRA_FECHA"], kCompras, texto, "D", importe).ctaSecundaria = Optica(t["TRA_EMP_ID_DESTINO"]);
    d.Linea(t["TRA_FECHA"], kCompras, texto, "H", importe).ctaSecundaria = Optica(t["TRA_EMP_ID_ORIGEN"]);
    d.Cerrar(texto);
  }
  return d.lineas;
}

// The order of this list is a contract: the types in CrearDataSet, the values in LlenarDataSet and
// the texts in Valores are matched to it by position. A column added or moved here must be added
// or moved in all three.
const std::vector<TCampo>& Campos() {
  static const std::vector<TCampo> c = {
      {"Asiento", "Asiento"},
      {"Fecha", "Fecha"},
      {"Cuenta", "Cuenta"},
      {"Definicion", "Definición"},
      {"Tipo_DH", "Tipo"},
      {"Importe", "Importe"},
      {"Referencia", "Referencia"},
      {"Cta_Secundaria", "Cta. Secundaria"},
      {"Nombre_Cta_Contable", "Nombre Cta. Contable"},
      {"Factura", "Factura"},
      {"IVA", "IVA"},
      {"RecEq", "RecEq"},
      {"Base_IVA", "Base IVA"},
      {"Contrapartida_IVA", "Contrapartida_IVA"},
  };
  return c;
}

void CrearDataSet(TClientDataSet& ds) {
  // Closing and clearing first lets the same dataset be set up again without doubling its fields.
  ds.Close();
  ds.ClearFields();
  // One type and width per column, in the order of Campos.
  const std::pair<TFieldType, int> tipos[] = {
      {TFieldType::ftInteger, 0}, {TFieldType::ftDateTime, 0}, {TFieldType::ftString, 12}, {TFieldType::ftString, 100},
      {TFieldType::ftString, 1},  {TFieldType::ftMoney, 0},    {TFieldType::ftString, 100}, {TFieldType::ftString, 12},
      {TFieldType::ftString, 150}, {TFieldType::ftString, 50}, {TFieldType::ftFloat, 0},    {TFieldType::ftFloat, 0},
      {TFieldType::ftMoney, 0},   {TFieldType::ftString, 12}};
  for (size_t i = 0; i < Campos().size(); ++i) ds.AddField(S(Campos()[i].nombre), tipos[i].first, tipos[i].second);
  ds.CreateDataSet();
  // The labels are translated when they are used and not in the static list, which is built only
  // once.
  for (const TCampo& c : Campos()) ds.FieldByName(S(c.nombre))->SetDisplayLabel(_(c.etiqueta));
}

// An empty text is stored as null, so the optional columns tell "no value" by a null.
static QVariant Nulo(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// Adds to what the dataset already holds; it does not empty it.
void LlenarDataSet(TClientDataSet& ds, const std::vector<TLinea>& lineas) {
  for (const TLinea& l : lineas) {
    ds.Append();
    // The bare QVariant in the middle is the Referencia column, which no entry fills.
    const QVariant valores[] = {l.asiento,  l.fecha,           l.cuenta,    l.definicion,      l.tipo,
                                QVariant::fromValue(l.importe), QVariant(), Nulo(l.ctaSecundaria), Nulo(l.nombre),
                                Nulo(l.factura), l.iva,        l.recEq,     l.baseIva,         Nulo(l.contrapartida)};
    for (size_t i = 0; i < Campos().size(); ++i) ds.FieldByName(S(Campos()[i].nombre))->SetValue(valores[i]);
    ds.Post();
  }
  // Appending leaves the last record current, so the position goes back to the first.
  if (!ds.IsEmpty()) ds.SetRecNo(1);
}

// ---- files

namespace {
QString Numero(const QString& exacto, QChar decimal) {
  QString t = exacto;
  // Zeros are dropped only after a decimal point: "1250.5000" becomes "1250,5" with a decimal
  // comma and "100.0000" becomes "100", while "100" keeps its zeros.
  if (t.contains(QLatin1Char('.'))) {
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
  }
  return t.replace(QLatin1Char('.'), decimal);
}
QString Dinero(Money m, QChar decimal) { return Numero(m.ToString(4), decimal); }
QString Real(const QVariant& v, QChar decimal) {
  // A null rate gives an empty text and a rate of zero gives "0", so the two stay distinct in the
  // files.
  if (v.isNull()) return {};
  return Numero(QString::number(v.toDouble(), 'g', 15), decimal);
}
QString Fecha(const QDateTime& f) {
  if (!f.isValid()) return {};
  // A time of midnight is taken as no time and only the date is written.
  if (f.time() == QTime(0, 0)) return f.date().toString(S("dd/MM/yyyy"));
  return f.toString(S("dd/MM/yyyy hh:mm:ss"));
}
}  // namespace

// The texts of a line in the order of Campos, with the decimal mark that the format asks for. The
// fixed empty text is Referencia.
QStringList Valores(const TLinea& l, QChar decimal) {
  return {QString::number(l.asiento),
          Fecha(l.fecha),
          l.cuenta,
          l.definicion,
          l.tipo,
          Dinero(l.importe, decimal),
          QString(),
          l.ctaSecundaria,
          l.nombre,
          l.factura,
          Real(l.iva, decimal),
          Real(l.recEq, decimal),
          l.baseIva.isNull() ? QString() : Dinero(l.baseIva.value<Money>(), decimal),
          l.contrapartida};
}

QByteArray Windows1252(const QString& texto) {
  // The code page's own characters in 0x80-0x9F; the rest of 0xA0-0xFF is Latin-1.
  static const std::map<char16_t, char> kAltos = {
      {0x20AC, '\x80'}, {0x201A, '\x82'}, {0x0192, '\x83'}, {0x201E, '\x84'}, {0x2026, '\x85'}, {0x2020, '\x86'},
      {0x2021, '\x87'}, {0x02C6, '\x88'}, {0x2030, '\x89'}, {0x0160, '\x8A'}, {0x2039, '\x8B'}, {0x0152, '\x8C'},
      {0x017D, '\x8E'}, {0x2018, '\x91'}, {0x2019, '\x92'}, {0x201C, '\x93'}, {0x201D, '\x94'}, {0x2022, '\x95'},
      {0x2013, '\x96'}, {0x2014, '\x97'}, {0x02DC, '\x98'}, {0x2122, '\x99'}, {0x0161, '\x9A'}, {0x203A, '\x9B'},
      {0x0153, '\x9C'}, {0x017E, '\x9E'}, {0x0178, '\x9F'}};
  QByteArray b;
  b.reserve(texto.size());
  // Each UTF-16 unit gives one byte: "ñ" is 0xF1 in both sets and "€" goes from 0x20AC to 0x80.
  // What the page lacks becomes "?", and a character made of two units becomes two of them.
  for (QChar c : texto) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) b.append(char(u));
    else if (auto it = kAltos.find(u); it != kAltos.end()) b.append(it->second);
    else b.append('?');
  }
  return b;
}

QByteArray TextoCSV(const std::vector<TLinea>& lineas) {
  // Every value is quoted and its own quotes are doubled, so a semicolon or a line break inside a
  // text does not split the field: 5" becomes "5""".
  auto comillas = [](QString s) { return QLatin1Char('"') + s.replace(QLatin1Char('"'), S("\"\"")) + QLatin1Char('"'); };
  QStringList cabecera;
  for (const TCampo& c : Campos()) cabecera << comillas(_(c.etiqueta));
  QString t = cabecera.join(QLatin1Char(';')) + S("\r\n");
  for (const TLinea& l : lineas) {
    QStringList v;
    for (const QString& s : Valores(l, QLatin1Char(','))) v << comillas(s);
    t += v.join(QLatin1Char(';')) + S("\r\n");
  }
  return Windows1252(t);
}

// No heading line and no quotes, and amounts with a decimal point.
QByteArray TextoEurowin(const std::vector<TLinea>& lineas) {
  QString t;
  for (const TLinea& l : lineas) {
    QStringList v;
    for (QString s : Valores(l, QLatin1Char('.'))) {
      // One line is one record.
      for (QChar& c : s)
        if (c == QLatin1Char('|') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
      v << s;
    }
    t += v.join(QLatin1Char('|')) + S("\r\n");
  }
  return Windows1252(t);
}

bool EscribirCSV(const std::vector<TLinea>& lineas, const QString& fichero) {
  // The whole content is built in memory before the file is written; the result is that of the
  // save.
  return Plataforma::GuardarBytes(fichero, TextoCSV(lineas));
}
bool EscribirEurowin(const std::vector<TLinea>& lineas, const QString& fichero) {
  return Plataforma::GuardarBytes(fichero, TextoEurowin(lineas));
}

}  // namespace Contabilidad
