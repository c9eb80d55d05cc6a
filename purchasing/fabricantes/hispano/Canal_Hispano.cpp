/*
 * Passes the lenses of an order to HispanoLab, one job per sale. Each sale's lenses are checked
 * first and then inserted through TdmPedido_Hispano within a transaction of their own; a sale with
 * problems is reported and skipped. HispanoLab's client is started once, after the last sale.
 */
#include "purchasing/fabricantes/hispano/Canal_Hispano.h"

#include <QVariant>

#include "frame/data/Lentora_Ini.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "purchasing/fabricantes/Canal.h"
#include "purchasing/fabricantes/hispano/Pedido_Hispano.h"

using namespace Canales;

namespace CanalHispano {

namespace {

constexpr qint64 kHispano = 800;

bool EnviarPedido(qint64 PED_ID, QWidget* propietario) {
  TVentanaCanal ventana{TfrmPedido_eMail::Crear(propietario)};
  TfrmPedido_eMail* f = ventana.f;
  TdmPedido_Hispano modulo(TLentoraIni().Texto(ClaveIni::HispanolabDirectorio), ConexionAccess());
  // Conectar creates the connection that Base() and the inserts use, so nothing may touch the
  // module before it succeeds.
  if (!modulo.Conectar()) return false;
  f->MostrarEstado(_("Preparando Datos"));
  QStringList excluidas;
  const std::vector<TLenteOrden> lentes =
      LentesPedido(QSqlDatabase::database(f->cdsDatos->ConnectionName()), PED_ID, excluidas);
  AvisarExcluidas(excluidas);
  std::vector<qint64> pasadas;
  // An unset optional becomes a null QVariant, so the column gets NULL and not 0.
  auto valor = [](const auto& o) { return o ? QVariant(*o) : QVariant(); };
  // One job per sale, whole or not at all: what a sale cannot pass leaves the others going.
  for (size_t i = 0; i < lentes.size();) {
    // A group is a run of neighbours with the same sale: 5, 5, 8 gives positions 0 to 1 and then
    // 2. If a sale came back later in the list, its alias would already exist and those lenses
    // would not be passed.
    size_t fin = i;
    while (fin < lentes.size() && lentes[fin].lente.venta == lentes[i].lente.venta) ++fin;
    const qint64 venta = lentes[i].lente.venta.value_or(0);
    // CrearTrabajo recognises sales already passed by this exact text, so changing the wording
    // would let them in again.
    const QString alias = QStringLiteral("Vta. %1").arg(venta);
    QStringList problemas;
    for (size_t k = i; k < fin; ++k) {
      const TLenteOrden& o = lentes[k];
      // Right only gives 1, left only 2, neither 0 and both 3. Letting through just 1 and 2 is
      // what allows the insert below to choose the side from derecho alone.
      const int lado = (o.lente.derecho ? 1 : 0) + 2 * (o.izquierdo ? 1 : 0);
      if (lado != 1 && lado != 2) problemas << o.lente.nombre + _(": no es de un solo lado (derecho o izquierdo)");
      bool ok = false;
      o.lente.codigo.value_or(QString()).trimmed().toLongLong(&ok);
      // The insert converts the code without looking at the result, and a failed conversion would
      // give 0 as the lens key.
      if (!ok)
        problemas << o.lente.nombre + _(": la Referencia de Fabricante de la Marca %1 no es un número entero").arg(o.marca);
      for (const auto& s : o.lente.suplementos) {
        // Skips the same supplements that the insert below leaves out, so a code that will not be
        // written cannot hold back the sale.
        if (s.codigo.trimmed().isEmpty() || s.tipo < 1 || s.tipo > 3) continue;
        s.codigo.trimmed().toLongLong(&ok);
        if (!ok)
          problemas << _("el código \"%1\" del Suplemento %2 no es un número entero").arg(s.codigo.trimmed(), s.nombre);
      }
    }
    if (!problemas.isEmpty()) {
      MostrarAviso(_("No se pasa a HispanoLab la ") + alias + QStringLiteral(":") + SaltosLinea(1) +
                   problemas.join(QStringLiteral("\n")));
      i = fin;
      continue;
    }
    Plataforma::TTransaccionAccess t(modulo.Base());
    const qint64 job = modulo.CrearTrabajo(alias, QStringLiteral("."), 0);
    // -1 means that the alias exists: no lens is inserted and the loop moves on to the next sale.
    if (job != -1) {
      for (size_t k = i; k < fin; ++k) {
        const TLenteOrden& o = lentes[k];
        const TLineaPedidoGafa& l = o.lente;
        const qint64 ojo = modulo.AnadirCristal(job, o.lente.derecho ? 1 : 2, valor(l.diametro), valor(l.adicion),
                                                valor(l.esfera), valor(l.cilindro), valor(l.eje),
                                                l.codigo.value_or(QString()).trimmed().toLongLong());
        for (const auto& s : l.suplementos) {
          if (s.codigo.trimmed().isEmpty()) continue;
          const qint64 codigo = s.codigo.trimmed().toLongLong();
          if (s.tipo == 1) modulo.AnadirTratamiento(ojo, codigo);
          else if (s.tipo == 2) modulo.AnadirColor(ojo, codigo);
          else if (s.tipo == 3) modulo.AnadirSuplemento(ojo, codigo);
        }
        pasadas.push_back(o.id);
      }
    }
    t.Confirmar();
    i = fin;
  }
  // HispanoLab remembers a sale by its job's alias: the lines stay as they were, so a second
  // send of the order names each sale already passed.
  TdmPedido_Hispano::AbrirHispanoLab();
  // True as soon as one lens was passed, even if other sales were skipped or the client did not
  // start.
  return !pasadas.empty();
}

}  // namespace

void Registrar() {
  TCanalPedido canal;
  canal.nombre = QStringLiteral("HISPANO");
  canal.fabricante = TFabricantePedido::Hispano;
  canal.enviar = [](QWidget* propietario, qint64 pedId) { return EnviarPedido(pedId, propietario); };
  canal.abrirPrograma = [] { TdmPedido_Hispano::AbrirHispanoLab(); };
  RegistrarCanalPedido(kHispano, std::move(canal));
}

}  // namespace CanalHispano
