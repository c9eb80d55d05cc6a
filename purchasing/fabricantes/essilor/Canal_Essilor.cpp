/*
 * Hands an order to the OPSYS program through a file in its own folder. The lenses come from
 * LentesPedido and the shop's details from AX_EMPRESAS; Pedido_Essilor checks them and writes the
 * file, and then the program is started. The file has to be complete before that start. Lines are
 * noted as sent once the program has started, without waiting for what it does with them.
 */
#include "purchasing/fabricantes/essilor/Canal_Essilor.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "frame/data/Globales.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "purchasing/fabricantes/Canal.h"
#include "purchasing/fabricantes/essilor/Pedido_Essilor.h"

using namespace Canales;

namespace CanalEssilor {

namespace {

constexpr qint64 kEssilor = 200;

// The account and OPSYS's folder.
bool ComprobarAjustes(TfrmPedido_eMail& f) {
  f.LeerConfiguracion(kEssilor);
  QStringList faltan;
  if (f.Config.cuenta.isEmpty()) faltan << _("Debe especificar el nº de Cuenta de ESSILOR");
  // EnviarPedido reads the same entry with the same default, so the folder checked here is the one
  // written to later.
  const QString dir = TLentoraIni().Ini().ReadString(QStringLiteral("OPSYS"), QStringLiteral("Directorio"), QStringLiteral("C:"));
  if (!QFileInfo(EnCarpeta(dir, QStringLiteral("Opsys.exe"))).isFile())
    faltan << _("No está configurada correctamente la ubicación del programa OPSYS");
  return f.FaltanAjustes(faltan, TFabricantePedido::Essilor, false);
}

bool EnviarPedido(qint64 PED_ID, QWidget* propietario) {
  TVentanaCanal ventana{TfrmPedido_eMail::Crear(propietario)};
  TfrmPedido_eMail* f = ventana.f;
  if (!ComprobarAjustes(*f)) return false;
  f->MostrarEstado(_("Preparando Datos"));
  const QString dir = TLentoraIni().Ini().ReadString(QStringLiteral("OPSYS"), QStringLiteral("Directorio"), QStringLiteral("C:"));
  QStringList excluidas;
  const std::vector<TLenteOrden> lentes =
      LentesPedido(QSqlDatabase::database(f->cdsDatos->ConnectionName()), PED_ID, excluidas);
  const std::vector<qint64> ids = Claves(lentes);
  TDatosPedidoEssilor datos;
  for (const TLenteOrden& l : lentes) datos.lineas.push_back(l.lente);
  datos.cuenta = f->Config.cuenta;
  {
    QSqlQuery q(QSqlDatabase::database(f->cdsDatos->ConnectionName()));
    q.prepare(QStringLiteral("SELECT EMP_NOMBRE_COMERCIAL, EMP_DIRECCION, EMP_CODIGO_POSTAL, EMP_POBLACION "
                             "FROM AX_EMPRESAS WHERE ID = :ID"));
    // The window's own shop wins when its key is above 0; otherwise the global IdOptica is used.
    q.bindValue(QStringLiteral(":ID"), f->Optica() > 0 ? f->Optica() : IdOptica);
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
    // Without a matching row the four texts stay empty and the file is still written.
    if (q.next()) {
      datos.nombre = q.value(0).toString();
      datos.direccion = q.value(1).toString();
      datos.codigoPostal = q.value(2).toString();
      datos.poblacion = q.value(3).toString();
    }
  }
  const QString fichero = EnCarpeta(dir, QStringLiteral("Opsys.bus"));
  try {
    TPedidoEssilor pedido;
    // Rellenar refuses orders that do not make one pair of glasses, and GuardarFichero refuses
    // values that do not fit. Either way the program is not started and no line is noted.
    pedido.Rellenar(datos);
    const TPaginaCodigos pagina("WINDOWS-1252");
    pedido.GuardarFichero(fichero, pagina);
  } catch (const EFicheroPedido& e) {
    MostrarAviso(_("No se envía el Pedido:") + SaltosLinea(1) + e.Mensaje());
    return false;
  }
  AvisarExcluidas(excluidas);
  // A failed start returns before the lines are noted, so they are not marked and the order can be
  // sent again; the new file then replaces this one.
  if (!Lanzar(EnCarpeta(dir, QStringLiteral("Opsys.exe")), {QStringLiteral("/i")}, dir)) {
    MostrarAviso(_("No se ha podido arrancar el programa OPSYS: el Pedido queda en ") + QDir::toNativeSeparators(fichero));
    return false;
  }
  AnotarLineasEnviadas(ids);
  return true;
}

}  // namespace

void Registrar() {
  TCanalPedido canal;
  canal.nombre = QStringLiteral("ESSILOR");
  canal.fabricante = TFabricantePedido::Essilor;
  // The dataset is ignored because this channel has no condition on the lines at this point; its
  // checks run during the send.
  canal.comprobarLineas = [](TClientDataSet&) { return ComprobarLentes(); };
  canal.enviar = [](QWidget* propietario, qint64 pedId) { return EnviarPedido(pedId, propietario); };
  RegistrarCanalPedido(kEssilor, std::move(canal));
}

}  // namespace CanalEssilor
