/*
 * Turns the lenses of an order into Hoyalog orders and inserts them as rows of its Access
 * database. TPedidosHoya groups the lenses by sale and side, and TdmPedido_Hoya then looks up each
 * lens code in the master database and writes the pages. Rellenar must run first, since
 * EnviarPedidos works from the orders it leaves. The power functions give the texts that go into
 * the power row, and an unset power ends up there as an empty text.
 */
#include "purchasing/fabricantes/hoya/Pedido_Hoya.h"

#include <QDate>
#include <QDir>
#include <QMap>
#include <QStringList>
#include <cmath>

using Plataforma::TBaseAccess;
using Plataforma::TTransaccionAccess;

namespace {

// Hoyalog's text columns take empty texts, never nulls.
QVariant T(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

// Two decimals with ",", no grouping, whatever the workstation.
QString DosDecimales(double v) { return QString::number(std::fabs(v), 'f', 2).replace(u'.', u','); }

}  // namespace

// DosDecimales drops the sign, so it is put back here in front of the padding: -2.5 gives "-
// 2,50", 12 gives "+12,00" and 0 gives "+ 0,00".
QString EsferaHoya(std::optional<double> v) {
  if (!v) return {};
  const QString signo = *v < 0 ? QStringLiteral("-") : QStringLiteral("+");
  const QString n = DosDecimales(*v);
  // A single integer digit leaves a blank after the sign: always six characters.
  return std::fabs(*v) >= 10 ? signo + n : signo + QStringLiteral(" ") + n;
}

// Unlike the sphere, the cylinder has no blank after the sign: -0.75 gives "-0,75" and 0 gives
// "+0,00".
QString CilindroHoya(std::optional<double> v) {
  if (!v) return {};
  return (*v < 0 ? QStringLiteral("-") : QStringLiteral("+")) + DosDecimales(*v);
}

// A positive addition carries no sign, so 2 gives "2,00".
QString AdicionHoya(std::optional<double> v) {
  if (!v) return {};
  return (*v < 0 ? QStringLiteral("-") : QString()) + DosDecimales(*v);
}

// The width of two is a minimum: 5 gives "ED05" and 100 gives "ED100".
QString DiametroHoya(qint64 diametro) { return QStringLiteral("ED") + QStringLiteral("%1").arg(diametro, 2, 10, QLatin1Char('0')); }

void TPedidosHoya::Rellenar(const QString& cuenta, const std::vector<TLentePedidoHoya>& lentes) {
  pedidos_.clear();
  for (const TLentePedidoHoya& l : lentes) {
    // Only the last order is compared, so the lenses of one sale must come together. Sales 7, 7, 9
    // make two orders, while 7, 9, 7 would make three.
    if (pedidos_.empty() || pedidos_.back().venta != l.venta) {
      TPedidoHoya p;
      p.venta = l.venta;
      // The account serves both as the invoiced and as the delivery customer; the customer's key
      // goes in as the patient and the sale number as the reference.
      p.cabecera = {cuenta, cuenta, QString::number(l.cliente), QString::number(l.venta)};
      pedidos_.push_back(std::move(p));
    }
    TPedidoHoya_Cristal c;
    c.codigo = l.codigo;
    c.eje = l.eje;
    c.cilindro = l.cilindro;
    c.esfera = l.esfera;
    c.adicion = l.adicion;
    // The diameter travels as a special instruction, not as a power. Without one the lens has no
    // instructions and its eight rows are written blank.
    if (l.diametro) c.instrucciones.push_back({DiametroHoya(*l.diametro), std::nullopt});
    std::optional<TPedidoHoya_Cristal>& lado = l.derecho ? pedidos_.back().derecho : pedidos_.back().izquierdo;
    if (lado)
      throw EFicheroPedido(TextoPedido("Venta %1").arg(l.venta) + QStringLiteral(": ") +
                           (l.derecho ? TextoPedido("lleva más de una Lente del lado derecho")
                                      : TextoPedido("lleva más de una Lente del lado izquierdo")));
    lado = std::move(c);
  }
}

QString TdmPedido_Hoya::FicheroPedidos(const QString& directorio) {
  return QDir(directorio).filePath(QStringLiteral("Hoyalog/DB/NHTran.mdb"));
}

QString TdmPedido_Hoya::FicheroLentes(const QString& directorio) {
  return QDir(directorio).filePath(QStringLiteral("Hoyalog/DB/NHMast.mdb"));
}

std::vector<qint64> TdmPedido_Hoya::EnviarPedidos(const TPedidosHoya& pedidos) {
  // Every lens code first: an unknown one would become a lens of identifiers 0.
  QMap<QString, TIds> ids;
  {
    // The master database is open only inside this block, and it is closed again before the orders
    // database is opened.
    TBaseAccess lentes(FicheroLentes(directorio_), conexion_);
    QStringList faltan;
    for (const TPedidoHoya& p : pedidos.Pedidos())
      for (const auto* c : {&p.derecho, &p.izquierdo}) {
        // Skips a side with no lens and a code already resolved, so a pair with the same code on
        // both sides is looked up once.
        if (!*c || ids.contains((*c)->codigo)) continue;
        QSqlQuery q = lentes.Ejecutar(QStringLiteral("SELECT gid, sid, bid FROM SLBASIC WHERE code = ?"), {(*c)->codigo});
        if (q.next())
          ids.insert((*c)->codigo, {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
        else if (!faltan.contains((*c)->codigo))
          faltan << TextoPedido("Venta %1: %2").arg(p.venta).arg((*c)->codigo.isEmpty() ? TextoPedido("(sin código)")
                                                                                         : (*c)->codigo);
      }
    // Thrown after all orders have been checked, so one message can name several missing codes.
    if (!faltan.isEmpty())
      throw EFicheroPedido(TextoPedido("Cristal no encontrado en HOYALOG:") + QStringLiteral("\n") +
                           faltan.join(QStringLiteral("\n")));
  }
  TBaseAccess bd(FicheroPedidos(directorio_), conexion_);
  std::vector<qint64> paginas;
  for (const TPedidoHoya& p : pedidos.Pedidos()) {
    // One transaction per sale: an exception before Confirmar undoes this page and leaves the
    // earlier ones. On an empty table MAX gives null, which reads as 0, so the first page is 1.
    // With 512 as the highest page, two sales take 513 and 514, because the first is confirmed
    // before the second reads the maximum.
    TTransaccionAccess t(bd);
    // Read inside the transaction that takes it.
    const qint64 pagina = bd.Valor(QStringLiteral("SELECT MAX(pageno) FROM ORD_CNTL")).toLongLong() + 1;
    const QDate hoy = QDate::currentDate();
    // The seven markers are filled by position. The reference goes before the patient, the reverse
    // of their order in TPedidoHoya_Cabecera.
    bd.Ejecutar(QStringLiteral("INSERT INTO ORD_CNTL (pageno, status, ordmode, inpmode, regdate, useddate, remarks, custcode, "
                               "shipto, operator, ref, patient, ordlencont, ordlensno, powercont, rspcont, lspcont) "
                               "VALUES (?, 2, 2, 1, ?, ?, '', ?, ?, 'Brivo', ?, ?, 2, 1, 2, 4, 4)"),
                {pagina, hoy, hoy, T(p.cabecera.facturacion), T(p.cabecera.envio), T(p.cabecera.referencia), T(p.cabecera.paciente)})
        .finish();
    // Side 1 is the right lens and 2 the left; a sale of one lens writes rows for that side only.
    if (p.derecho) EnviarCristal(bd, *p.derecho, pagina, 1, ids.value(p.derecho->codigo));
    if (p.izquierdo) EnviarCristal(bd, *p.izquierdo, pagina, 2, ids.value(p.izquierdo->codigo));
    t.Confirmar();
    paginas.push_back(pagina);
  }
  return paginas;
}

// Opens no transaction of its own: it must run inside the caller's, so that a failure here also
// takes back the ORD_CNTL row.
void TdmPedido_Hoya::EnviarCristal(TBaseAccess& bd, const TPedidoHoya_Cristal& c, qint64 pagina, int lado,
                                   const TIds& ids) {
  // Each row describes the same lens in both its r and l columns, and seqno tells which side it is
  // for. That is why code, colour, treatment and identifiers are each bound twice; bid fills both
  // the kihonid and the zindex columns.
  bd.Ejecutar(QStringLiteral("INSERT INTO ORD_LENS (pageno, seqno, lensyukoflg, ryukoflg, rkihonabr, rcolabr, rcoatabr, "
                             "lyukoflg, lkihonabr, lcolabr, lcoatabr, rzaiflg, lzaiflg, rdenabr, ldenabr, rrsv, lrsv, "
                             "rbunid, rserid, rkihonid, rsyotenflg, rzindex, lbunid, lserid, lkihonid, lsyotenflg, lzindex) "
                             "VALUES (?, ?, 1, 1, ?, ?, ?, 1, ?, ?, ?, '1', '1', '', '', '', '', ?, ?, ?, '', ?, ?, ?, ?, '', ?)"),
              {pagina, lado, T(c.codigo), T(c.color), T(c.tratamiento), T(c.codigo), T(c.color), T(c.tratamiento), ids.gid, ids.sid, ids.bid,
               ids.bid, ids.gid, ids.sid, ids.bid, ids.bid})
      .finish();
  // The brackets are needed because ADD is a reserved word in Access SQL.
  bd.Ejecutar(QStringLiteral("INSERT INTO ord_pow (pageno, seqno, sph, cyl, ax, [add], premarks, qty) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, 1)"),
              {pagina, lado, T(EsferaHoya(c.esfera)), T(CilindroHoya(c.cilindro)),
               T(c.eje ? QString::number(*c.eje) : QString()), T(AdicionHoya(c.adicion)), T(c.notas)})
      .finish();
  const int n = int(c.instrucciones.size());
  // Eight rows are written whatever the lens carries. With the single instruction "ED70", row 1
  // holds the text and a 2 in the last column, and rows 2 to 8 hold an empty text and 0. The
  // sppair column runs from 1 to 4 and is -1 from row 5 on.
  for (int k = 1; k <= 8; ++k) {
    const bool propia = k <= n;
    bd.Ejecutar(QStringLiteral("INSERT INTO ord_spinst (pageno, rlid, seqno, sppair, spinst, spfbctsno) VALUES (?, ?, ?, ?, ?, ?)"),
                {pagina, lado, k, k <= 4 ? k : -1, T(propia ? c.instrucciones[size_t(k - 1)].texto : QString()), propia ? 2 : 0})
        .finish();
  }
}
