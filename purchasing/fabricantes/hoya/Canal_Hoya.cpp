/*
 * Sends an order to Hoya by reading its lenses from the shop's database, grouping them by sale and
 * writing them into Hoyalog's tables. The settings are checked first, and the lenses are grouped
 * before either Hoyalog database is opened for the send. The order lines are recorded as sent only
 * after every sale is written.
 */
#include "purchasing/fabricantes/hoya/Canal_Hoya.h"

#include <QDir>
#include <QFileInfo>

#include "frame/data/IniFile.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "purchasing/fabricantes/Canal.h"
#include "purchasing/fabricantes/hoya/Pedido_Hoya.h"

using namespace Canales;

namespace CanalHoya {

void AbrirPrograma() {
  const QString directorio = TLentoraIni().Ini().ReadString(QStringLiteral("HOYALOG"), QStringLiteral("Directorio"));
  if (directorio.trimmed().isEmpty()) return;
  // The setting names the parent of the Hoyalog folder: "C:/Hoya" leads to
  // "C:/Hoya/Hoyalog/Bin/LOC.exe".
  const QString bin = QDir(directorio).filePath(QStringLiteral("Hoyalog/Bin"));
  Lanzar(QDir(bin).filePath(QStringLiteral("LOC.exe")), {}, bin);
}

namespace {

constexpr qint64 kHoya = 1000;

// The account and Hoyalog's databases.
bool ComprobarAjustes(TfrmPedido_eMail& f) {
  f.LeerConfiguracion(kHoya);
  QStringList faltan;
  if (f.Config.cuenta.isEmpty()) faltan << _("Debe especificar el nº de Cuenta de HOYA");
  const QString dir = TLentoraIni().Texto(ClaveIni::HoyalogDirectorio);
  // The blank test comes first because QDir takes an empty path as the current folder.
  if (dir.trimmed().isEmpty() || !QFileInfo(TdmPedido_Hoya::FicheroPedidos(dir)).isFile() ||
      !QFileInfo(TdmPedido_Hoya::FicheroLentes(dir)).isFile())
    faltan << _("No está configurada correctamente la ubicación del programa HOYALOG");
  return f.FaltanAjustes(faltan, TFabricantePedido::Hoya, false);
}

bool EnviarPedido(qint64 PED_ID, QWidget* propietario) {
  TVentanaCanal ventana{TfrmPedido_eMail::Crear(propietario)};
  TfrmPedido_eMail* f = ventana.f;
  if (!ComprobarAjustes(*f)) return false;
  f->MostrarEstado(_("Preparando Datos"));
  QStringList excluidas;
  const std::vector<TLenteOrden> lentes =
      LentesPedido(QSqlDatabase::database(f->cdsDatos->ConnectionName()), PED_ID, excluidas);
  std::vector<TLentePedidoHoya> hoya;
  for (const TLenteOrden& o : lentes) {
    const TLineaPedidoGafa& l = o.lente;
    // The values follow the declaration order of TLentePedidoHoya. Diameter and axis share a type,
    // as do the three powers, so a swapped pair would still compile.
    hoya.push_back({l.venta.value_or(0), o.cliente, o.libre1, l.derecho, l.diametro, l.eje, l.cilindro, l.esfera, l.adicion});
  }
  TPedidosHoya pedidos;
  try {
    pedidos.Rellenar(f->Config.cuenta, hoya);
    AvisarExcluidas(excluidas);
    TdmPedido_Hoya modulo(TLentoraIni().Texto(ClaveIni::HoyalogDirectorio), ConexionAccess());
    modulo.EnviarPedidos(pedidos);
  } catch (const EFicheroPedido& e) {
    MostrarAviso(_("No se envía el Pedido:") + SaltosLinea(1) + e.Mensaje());
    return false;
  }
  // Reached only when EnviarPedidos has returned, so a refused order keeps its lines unrecorded.
  AnotarLineasEnviadas(Claves(lentes));
  AbrirPrograma();
  return true;
}

}  // namespace

void Registrar() {
  TCanalPedido canal;
  canal.nombre = QStringLiteral("HOYA");
  canal.fabricante = TFabricantePedido::Hoya;
  canal.enviar = [](QWidget* propietario, qint64 pedId) { return EnviarPedido(pedId, propietario); };
  canal.abrirPrograma = [] { AbrirPrograma(); };
  RegistrarCanalPedido(kHoya, std::move(canal));
}

}  // namespace CanalHoya
