/*
 * Reads a catalogue product with its sales count and price-list price, and works out what adding
 * it to a sale should cost. TLectorProductoVenta tries a kept prepared statement and falls back to
 * LeerProductoVenta; both paths end in ProductoDe, which turns the record into a TProductoVenta.
 * PrecioProducto then takes that struct and the sale's context and returns price, discount and
 * messages. It runs no query itself: earlier purchases come through a callback, for which
 * UnidadesCompradas does the counting.
 */
#include "sales/core/Precio.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "dataset/DataSetTypes.h"
#include "dataset/LecturaPreparada.h"
#include "dataset/Transaccion.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "sales/core/Constantes.h"
#include "sales/core/Ventas_Calculos.h"

namespace Ventas {

namespace {
QString S(const char* t) { return QString::fromUtf8(t); }
}  // namespace

namespace {
// The three markers are, in order, the subgroup of given-back vouchers, the price list and the
// product. TLectorProductoVenta::Leer rewrites pieces of this text by exact match, so a change of
// wording or spacing here must be carried there too.
const char* const kSqlProducto =
    "SELECT P.*, (SELECT COUNT(*) FROM VT_PRODUCTOS X WHERE X.VPR_PRD_ID = P.ID "
    "AND NOT (X.VPR_UNIDADES = -1 AND X.VPR_PRS_ID = ?)) AS NUM_VENTAS, "
    "(SELECT FIRST 1 R.PVP_PVP FROM PR_PRECIOS R WHERE R.PVP_PRD_ID = P.ID AND R.PVP_TAR_ID = ?) AS PVP_PERSONALIZADO, "
    "COALESCE((SELECT C.CLI_NOMBRE_COMPLETO FROM CL_CLIENTES C WHERE C.ID = P.PRD_PROM_CLI_ID), '(Venta Directa)') "
    "AS PROMOCION_CLIENTE FROM PR_PRODUCTOS P WHERE P.ID = ? AND P.PRD_OCULTO = 0";
const char* const kSqlStock = "SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)";

TProductoVenta ProductoDe(qint64 idProducto, QSqlRecord registro) {
  TProductoVenta p;
  p.registro = std::move(registro);
  p.columnas.reserve(p.registro.count());
  // Runs backwards so that the first of two columns with the same name wins: of positions 3 and
  // 60, 60 is inserted first and then replaced by 3.
  for (int i = p.registro.count() - 1; i >= 0; --i) p.columnas.insert(p.registro.fieldName(i), i);
  // Works through Columna, so it needs the record and the hash already filled. A null number comes
  // out as 0 and a null date as an invalid QDate, which PrecioProducto reads as "not set".
  auto v = [&](const char* c) { return p.Columna(S(c)); };
  p.id = idProducto;
  p.grupo = v("PRD_PRG_ID").toInt();
  p.subgrupo = v("PRD_PRS_ID").toInt();
  p.pvp = VariantAMoneda(v("PRD_PVP"));
  p.iva = VariantAMoneda(v("PRD_IVA"));
  p.recargo = VariantAMoneda(v("PRD_REC_EQ"));
  p.unSoloUso = v("PRD_PROM_UN_SOLO_USO").toInt() == 1;
  p.numVentas = v("NUM_VENTAS").toInt();
  p.validez = v("PRD_PROM_VALIDEZ").toDate();
  p.clientePromocion = v("PRD_PROM_CLI_ID").toLongLong();
  p.nombreClientePromocion = v("PROMOCION_CLIENTE").toString();
  p.porcentajeFijo = VariantAMoneda(v("PRD_PROM_PORCENTAJE_FIJO"));
  p.pvpPersonalizado = VariantAMoneda(v("PVP_PERSONALIZADO"));
  p.ofertaDesde = v("PRD_OFERTA_DESDE").toDate();
  p.ofertaHasta = v("PRD_OFERTA_HASTA").toDate();
  p.pvpOferta = VariantAMoneda(v("PRD_OFERTA_PVP"));
  p.promocionGenero = v("PRD_PROMOCION_GENERO").toInt();
  return p;
}

// Binds by position, so it must follow the order of the markers in kSqlProducto.
void EnlazarProducto(QSqlQuery& q, qint64 idProducto, qint64 tarifa) {
  q.bindValue(0, kSubgrupoValeAbono);
  q.bindValue(1, tarifa);
  q.bindValue(2, idProducto);
}
}  // namespace

// An unknown name and a null value look the same here; TieneColumna tells them apart.
QVariant TProductoVenta::Columna(const QString& nombre) const {
  const auto i = columnas.constFind(nombre);
  return i == columnas.constEnd() ? QVariant() : registro.value(*i);
}

std::optional<TProductoVenta> LeerProductoVenta(const QSqlDatabase& cn, qint64 idProducto, qint64 tarifa) {
  QSqlQuery q(cn);
  q.prepare(S(kSqlProducto));
  EnlazarProducto(q, idProducto, tarifa);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // No row means that the key does not exist or that the product is hidden; a failed query has
  // already thrown.
  if (!q.next()) return std::nullopt;
  return ProductoDe(idProducto, q.record());
}

TLectorProductoVenta::TLectorProductoVenta(QString conexion)
    : conexion_(std::move(conexion)), producto_(std::make_unique<TLecturaPreparada>()),
      stock_(std::make_unique<TLecturaPreparada>()) {
  producto_->SoloLectura(true);
  stock_->SoloLectura(true);
}

TLectorProductoVenta::~TLectorProductoVenta() = default;

// Both statements get the same setting, so a product and its stock can be read within one shared
// transaction.
void TLectorProductoVenta::EnTransaccion(TLecturaPreparada::TTransaccionComun* t) {
  producto_->EnTransaccion(t);
  stock_->EnTransaccion(t);
}

std::optional<TProductoVenta> TLectorProductoVenta::Leer(qint64 idProducto, qint64 tarifa) {
  const QSqlDatabase cn = QSqlDatabase::database(conexion_, false);
  if (TTransaccion::Abierta(conexion_)) return LeerProductoVenta(cn, idProducto, tarifa);
  // The text is built once and kept for the reader's life, so a column added to the table later is
  // seen only by a new reader.
  if (sqlProducto_.isEmpty()) {
    // Every column but the blobs, which a kept read cannot take: the description as text (a
    // longer one fails the read, which then goes through the driver), the picture not at all.
    QSqlQuery c(cn);
    c.setForwardOnly(true);
    // The server pads catalogue names with blanks, hence the TRIM. If this query fails the text
    // stays empty, the product is read through the driver and the next call tries again.
    if (!c.exec(S("SELECT TRIM(F.RDB$FIELD_NAME), D.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS F "
                  "JOIN RDB$FIELDS D ON D.RDB$FIELD_NAME = F.RDB$FIELD_SOURCE "
                  "WHERE F.RDB$RELATION_NAME = 'PR_PRODUCTOS' ORDER BY F.RDB$FIELD_POSITION")))
      return LeerProductoVenta(cn, idProducto, tarifa);
    QStringList columnas;
    while (c.next()) {
      const QString n = c.value(0).toString();
      // A blob other than the description gets no column here, so TieneColumna is false for it on
      // this path, though LeerProductoVenta does return it.
      if (c.value(1).toInt() != 261) columnas << S("P.") + n;  // 261: blob
      else if (n == S("PRD_DESCRIPCION")) columnas << S("CAST(P.PRD_DESCRIPCION AS VARCHAR(8000)) AS PRD_DESCRIPCION");
    }
    QString sql = S(kSqlProducto);
    // "P.*," occurs only in the outer SELECT, so the subqueries are untouched; the comma put back
    // separates the list from NUM_VENTAS.
    sql.replace(S("SELECT P.*,"), S("SELECT ") + columnas.join(S(", ")) + S(","));
    // Named markers in their order: the subgroup of given-back vouchers, the price list, the key.
    sql.replace(S("X.VPR_PRS_ID = ?"), S("X.VPR_PRS_ID = :SUBGRUPO"))
        .replace(S("R.PVP_TAR_ID = ?"), S("R.PVP_TAR_ID = :TARIFA"))
        .replace(S("P.ID = ? AND"), S("P.ID = :ID AND"));
    sqlProducto_ = sql;
  }
  // The values are asked for by marker name; a name that is neither SUBGRUPO nor TARIFA gets the
  // product's key.
  const bool leida = producto_->Ejecutar(cn, sqlProducto_, [&](const QString& n) -> QVariant {
    if (n == S("SUBGRUPO")) return kSubgrupoValeAbono;
    if (n == S("TARIFA")) return tarifa;
    return idProducto;
  });
  if (!leida) return LeerProductoVenta(cn, idProducto, tarifa);
  std::optional<TProductoVenta> p;
  if (producto_->Siguiente()) {
    QSqlRecord r = producto_->Registro();
    // The record gets its values one by one from the kept read, and this must happen before
    // ProductoDe takes it over.
    for (int i = 0; i < r.count(); ++i) r.setValue(i, producto_->Valor(i));
    p = ProductoDe(idProducto, std::move(r));
  }
  // The error is saved before Terminar, and the kept read is ended before any fallback query
  // starts on the same connection.
  const bool fallo = producto_->Error().isValid();
  producto_->Terminar();
  // A description longer than the text the kept read takes, or any other failure: the driver
  // reads the row whole (and reports what went wrong, if anything).
  if (fallo) return LeerProductoVenta(cn, idProducto, tarifa);
  return p;
}

// A kept read that cannot start falls through to the driver, but one that fails after starting
// throws.
int TLectorProductoVenta::Stock(qint64 idProducto, const QVariant& idOptica) {
  const QSqlDatabase cn = QSqlDatabase::database(conexion_, false);
  if (!TTransaccion::Abierta(conexion_) &&
      stock_->Ejecutar(cn, S("SELECT STOCK FROM \"PRD_Stock\"(:PRD, :EMP, NULL)"),
                       [&](const QString& n) { return n == S("PRD") ? QVariant(idProducto) : idOptica; })) {
    // A failed fetch also leaves n at 0, so the error is checked before 0 is returned as a real
    // stock.
    const int n = stock_->Siguiente() ? stock_->Valor(0).toInt() : 0;
    const QSqlError e = stock_->Error();
    stock_->Terminar();
    if (e.isValid()) throw EDatabaseError(MensajeServidor(e));
    return n;
  }
  QSqlQuery q(cn);
  q.setForwardOnly(true);
  q.prepare(S(kSqlStock));
  q.bindValue(0, idProducto);
  q.bindValue(1, idOptica);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q.next() ? q.value(0).toInt() : 0;
}

// Both dates are included. The sum is signed, so lines of 3 and −1 units count 2, and COALESCE
// turns no lines into 0.
int UnidadesCompradas(const QSqlDatabase& cn, qint64 idProducto, qint64 cliente, const QDate& desde, const QDate& hasta,
                      qint64 excluida) {
  QSqlQuery u(cn);
  u.prepare(S("SELECT COALESCE(SUM(L.VPR_UNIDADES), 0) FROM VT_PRODUCTOS L JOIN VT_VENTAS V ON V.ID = L.VPR_VTA_ID "
              "WHERE L.VPR_PRD_ID = ? AND V.VTA_CLI_ID = ? AND V.VTA_FECHA >= ? AND V.VTA_FECHA <= ? AND V.ID <> ?"));
  u.addBindValue(idProducto);
  u.addBindValue(cliente);
  u.addBindValue(desde);
  u.addBindValue(hasta);
  u.addBindValue(excluida);
  if (!u.exec()) throw EDatabaseError(MensajeServidor(u.lastError()));
  return u.next() ? u.value(0).toInt() : 0;
}

// Voucher checks come first and may end the work; then a single pricing branch applies. The result
// starts at the retail price without discount, and that stands when no branch matches.
TPrecioProducto PrecioProducto(const TProductoVenta& p, const TContextoPrecio& c, int unidades) {
  TPrecioProducto r;
  r.unidades = unidades;
  r.pvpSinSuplementos = p.pvp;
  if (p.grupo == kGrupoVales) {
    r.unidades = 1;
    // Returns at once, so a used voucher brings this one notice and no questions about expiry or
    // customer.
    if (p.unSoloUso && p.numVentas > 0) {
      r.antes.push_back({TMensajePrecio::Aviso, _("Esta Promoción ya ha sido consumida")});
      r.rechazado = true;
      return r;
    }
    // The voucher is still good on its last day, and one without a date does not expire.
    if (p.validez.isValid() && p.validez < c.hoy)
      r.antes.push_back({TMensajePrecio::Pregunta, _("Esta Promoción ya ha caducado. ¿ Desea aplicarla igualmente ?")});
    // A voucher without an owner has customer 0, so it also asks when the sale has a customer,
    // naming "(Venta Directa)".
    if (p.clientePromocion != c.cliente) {
      r.antes.push_back({TMensajePrecio::Aviso, _("Esta Promoción no es para el Cliente seleccionado")});
      // The whole sentence is translated once.
      r.antes.push_back({TMensajePrecio::Pregunta, _(S("¿ Desea aplicar igualmente a esta Venta una Promoción del Cliente ") +
                                                     p.nombreClientePromocion + S(" ?"))});
    }
  }
  // A percentage voucher whose percentage is 0 goes on to the next rules. Otherwise 10 % with a
  // sale of 200.00 gives −20.00.
  if (p.subgrupo == kSubgrupoValePorcentaje && !p.porcentajeFijo.IsZero()) {
    r.pvpSinSuplementos = PrecioValePorcentaje(p.porcentajeFijo, c.totalVenta);
  } else if (!p.pvpPersonalizado.IsZero()) {
    // A price of its own in the price list comes before a running offer, whose notice is then not
    // shown.
    r.pvpSinSuplementos = p.pvpPersonalizado;
  } else if (OfertaVigente(p.ofertaDesde, p.ofertaHasta, c.hoy)) {
    // The unit price stays the retail one and the offer is expressed in dto alone. If
    // DescuentoOferta gives nothing, the notice is still shown and the discount stays 0.
    if (p.pvpOferta > Money()) {
      r.avisos.push_back(_("Este producto está en promoción.") + SaltosLinea(1) + _("Precio Venta: ") +
                         QString::number(p.pvp.ToDouble()) + SaltosLinea(1) + _("Precio Promoción: ") +
                         QString::number(p.pvpOferta.ToDouble()));
      if (const std::optional<Money> d = DescuentoOferta(p.pvp, p.pvpOferta)) r.dto = *d;
    } else if (p.promocionGenero > 0) {
      // Without a callback the earlier units count 0, so only those already in the sale are
      // considered.
      const int anteriores = c.unidadesAnteriores ? c.unidadesAnteriores(p.ofertaDesde, p.ofertaHasta) : 0;
      const TPromocionN1 n1 = PromocionN1(p.promocionGenero, anteriores, c.unidadesEnVenta);
      r.avisos.push_back(_(MensajePromocionN1(p.promocionGenero, n1)));
      // The free unit is a 100 % discount on the line; its price and units stay as they were.
      if (n1.regalo) r.dto = Money(100);
    }
  }
  return r;
}

}  // namespace Ventas
