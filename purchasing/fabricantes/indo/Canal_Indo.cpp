/*
 * Reads the unsent lines of an order, has TPedidosIndo turn them into a fixed-width file and mails
 * it to Indo. The file is built in a temporary folder, and the lines are recorded only after a
 * successful send. Lines and sales that cannot go are named to the user along the way, and the
 * rest of the order still goes.
 */
#include "purchasing/fabricantes/indo/Canal_Indo.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "purchasing/fabricantes/Canal.h"
#include "purchasing/fabricantes/indo/Pedido_Indo.h"

using namespace Canales;

namespace CanalIndo {

namespace {

constexpr qint64 kIndo = 100;

// The account and the order mailbox.
bool ComprobarAjustes(TfrmPedido_eMail& f) {
  // Config is read from the supplier's row here, so this must come before any use of the account
  // or mailbox.
  f.LeerConfiguracion(kIndo);
  QStringList faltan;
  if (f.Config.cuenta.isEmpty()) faltan << _("Debe especificar el nº de Cuenta de INDO");
  if (f.Config.emailPedidos.isEmpty()) faltan << _("Debe especificar el e-Mail de Pedidos de INDO");
  return f.FaltanAjustes(faltan, TFabricantePedido::Indo);
}

bool EnviarPedido(qint64 PED_ID, QWidget* propietario) {
  TVentanaCanal ventana{TfrmPedido_eMail::Crear(propietario)};
  TfrmPedido_eMail* f = ventana.f;
  if (!ComprobarAjustes(*f)) return false;
  f->MostrarEstado(_("Preparando Datos"));

  TDatosPedidoIndo datos;
  datos.pedId = PED_ID;
  datos.cuenta = f->Config.cuenta;
  {
    // Every line of the order not sent yet, so that those left out can be named; a line that
    // went in an earlier send is never sent again.
    QSqlQuery q(QSqlDatabase::database(f->cdsDatos->ConnectionName()));
    // The joins are LEFT so that a line without a sale or a brand still comes back, with nulls,
    // and Rellenar can name it. The values are read below by position, so a change to the column
    // list must be matched there.
    q.prepare(QStringLiteral(
        "SELECT L.PLI_NOMBRE, V.ID, M.ID, M.MAR_REF_FABRICANTE, L.PLI_SUPLEMENTO, L.PLI_DERECHO, "
        "L.PLI_CRIS_DIAMETRO, L.PLI_CRIS_EJE, L.PLI_CRIS_CILINDRO, L.PLI_CRIS_ESFERA, L.PLI_CRIS_ADICION, L.PLI_ID "
        "FROM CO_PED_LINEAS L LEFT JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.PLI_VPR_ID "
        "LEFT JOIN VT_VENTAS V ON V.ID = P.VPR_VTA_ID LEFT JOIN PR_MARCAS M ON M.ID = L.PLI_MAR_ID "
        "WHERE L.PLI_PED_ID = :PED_ID AND L.PLI_ENVIADO IS NULL ORDER BY P.VPR_VTA_ID, L.PLI_IZQUIERDO, L.PLI_ID"));
    q.bindValue(QStringLiteral(":PED_ID"), PED_ID);
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
    auto entero = [&](int i) { return q.value(i).isNull() ? std::nullopt : std::optional<qint64>(q.value(i).toLongLong()); };
    auto real = [&](int i) { return q.value(i).isNull() ? std::nullopt : std::optional<double>(q.value(i).toDouble()); };
    while (q.next()) {
      TLineaPedidoIndo l;
      l.nombre = q.value(0).toString();
      l.venta = entero(1);
      // What counts is whether the brand row exists. A brand with a null reference gives an empty
      // text, not an unset one, so Rellenar does not report it as a line without a brand.
      if (!q.value(2).isNull()) l.refFabricante = q.value(3).toString();
      l.suplemento = q.value(4).toString();
      l.derecho = !q.value(5).isNull() && q.value(5).toInt() == 1;
      l.diametro = entero(6);
      l.eje = entero(7);
      l.cilindro = real(8);
      l.esfera = real(9);
      l.adicion = real(10);
      l.id = q.value(11).toLongLong();
      datos.lineas.push_back(std::move(l));
    }
  }
  TPedidosIndo pedido(Ahora, [](const QString& aviso) { MostrarAviso(aviso); });
  pedido.Rellenar(datos);
  // QTemporaryDir deletes its folder and contents when it goes out of scope, so the file lasts
  // only until this method returns unless auto-removal is switched off below.
  std::unique_ptr<QTemporaryDir> carpeta = CarpetaPedido();
  TFicheroIndo fichero;
  try {
    const TPaginaCodigos pagina("WINDOWS-1252");
    fichero = pedido.GuardarFichero(carpeta->path(), pagina);
  } catch (const EFicheroPedido& e) {
    throw EMensajeUsuario(e.Mensaje());
  }
  // Also true when the query found no lines, or when none of them had both a sale and a brand.
  // GuardarFichero writes its file even then, so it is removed here.
  if (fichero.ventas == 0) {
    // Every sale was left out (already named): an empty order is no order.
    QFile::remove(fichero.fichero);
    MostrarAviso(_("No hay Pedidos a Enviar"));
    return false;
  }
  TfrmPedido_eMail::TEnvio envio;
  envio.carpetaCopia = QStringLiteral("Indo");
  envio.cabecerasIndo = true;
  const bool enviado = f->EnviarFichero(PED_ID, fichero.fichero, envio);
  // Holds only the lines of the sales that are in the file, so those left out stay pending and can
  // go in a later send.
  if (enviado) AnotarLineasEnviadas(fichero.lineasEnviadas);
  // Not sent and the program's folder would not take it: the file stays where it was written.
  if (!enviado && QFile::exists(fichero.fichero)) carpeta->setAutoRemove(false);
  return enviado;
}

}  // namespace

void Registrar() {
  TCanalPedido canal;
  canal.nombre = QStringLiteral("INDO");
  canal.fabricante = TFabricantePedido::Indo;
  canal.enviar = [](QWidget* propietario, qint64 pedId) { return EnviarPedido(pedId, propietario); };
  RegistrarCanalPedido(kIndo, std::move(canal));
}

}  // namespace CanalIndo
