#include "sales/core/Precio.h"

#include <QSqlError>
#include <QSqlQuery>

#include "dataset/DataSetTypes.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "sales/core/Constantes.h"
#include "sales/core/Ventas_Calculos.h"

namespace Ventas {

namespace {
QString S(const char* t) { return QString::fromUtf8(t); }
}  // namespace

std::optional<TProductoVenta> LeerProductoVenta(const QSqlDatabase& cn, qint64 idProducto, qint64 tarifa) {
  QSqlQuery q(cn);
  q.prepare(S("SELECT P.*, (SELECT COUNT(*) FROM VT_PRODUCTOS X WHERE X.VPR_PRD_ID = P.ID "
              "AND NOT (X.VPR_UNIDADES = -1 AND X.VPR_PRS_ID = ?)) AS NUM_VENTAS, "
              "(SELECT FIRST 1 R.PVP_PVP FROM PR_PRECIOS R WHERE R.PVP_PRD_ID = P.ID AND R.PVP_TAR_ID = ?) AS PVP_PERSONALIZADO, "
              "COALESCE((SELECT C.CLI_NOMBRE_COMPLETO FROM CL_CLIENTES C WHERE C.ID = P.PRD_PROM_CLI_ID), '(Venta Directa)') "
              "AS PROMOCION_CLIENTE FROM PR_PRODUCTOS P WHERE P.ID = ? AND P.PRD_OCULTO = 0"));
  q.addBindValue(kSubgrupoValeAbono);
  q.addBindValue(tarifa);
  q.addBindValue(idProducto);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  if (!q.next()) return std::nullopt;
  TProductoVenta p;
  p.registro = q.record();
  auto v = [&](const char* c) { return p.registro.value(S(c)); };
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

TPrecioProducto PrecioProducto(const TProductoVenta& p, const TContextoPrecio& c, int unidades) {
  TPrecioProducto r;
  r.unidades = unidades;
  r.pvpSinSuplementos = p.pvp;
  if (p.grupo == kGrupoVales) {
    r.unidades = 1;
    if (p.unSoloUso && p.numVentas > 0) {
      r.antes.push_back({TMensajePrecio::Aviso, _("Esta Promoción ya ha sido consumida")});
      r.rechazado = true;
      return r;
    }
    if (p.validez.isValid() && p.validez < c.hoy)
      r.antes.push_back({TMensajePrecio::Pregunta, _("Esta Promoción ya ha caducado. ¿ Desea aplicarla igualmente ?")});
    if (p.clientePromocion != c.cliente) {
      r.antes.push_back({TMensajePrecio::Aviso, _("Esta Promoción no es para el Cliente seleccionado")});
      // The whole sentence is translated once.
      r.antes.push_back({TMensajePrecio::Pregunta, _(S("¿ Desea aplicar igualmente a esta Venta una Promoción del Cliente ") +
                                                     p.nombreClientePromocion + S(" ?"))});
    }
  }
  if (p.subgrupo == kSubgrupoValePorcentaje && !p.porcentajeFijo.IsZero()) {
    r.pvpSinSuplementos = PrecioValePorcentaje(p.porcentajeFijo, c.totalVenta);
  } else if (!p.pvpPersonalizado.IsZero()) {
    r.pvpSinSuplementos = p.pvpPersonalizado;
  } else if (OfertaVigente(p.ofertaDesde, p.ofertaHasta, c.hoy)) {
    if (p.pvpOferta > Money()) {
      r.avisos.push_back(_("Este producto está en promoción.") + SaltosLinea(1) + _("Precio Venta: ") +
                         QString::number(p.pvp.ToDouble()) + SaltosLinea(1) + _("Precio Promoción: ") +
                         QString::number(p.pvpOferta.ToDouble()));
      if (const std::optional<Money> d = DescuentoOferta(p.pvp, p.pvpOferta)) r.dto = *d;
    } else if (p.promocionGenero > 0) {
      const int anteriores = c.unidadesAnteriores ? c.unidadesAnteriores(p.ofertaDesde, p.ofertaHasta) : 0;
      const TPromocionN1 n1 = PromocionN1(p.promocionGenero, anteriores, c.unidadesEnVenta);
      r.avisos.push_back(_(MensajePromocionN1(p.promocionGenero, n1)));
      if (n1.regalo) r.dto = Money(100);
    }
  }
  return r;
}

}  // namespace Ventas
