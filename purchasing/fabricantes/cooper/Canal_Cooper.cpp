/*
 * Sends an order's unsent contact-lens lines to COOPERVISION as a file attached to the order mail.
 * Registrar hands the channel two callbacks: one checks the order window's dataset, the other does
 * the sending. The send does not use that dataset: it reads the lines again from the database, has
 * Pedido_Cooper turn them into records, writes these into a temporary folder and passes the file
 * to the mail window. Lines are noted as sent only once that window reports success.
 */
#include "purchasing/fabricantes/cooper/Canal_Cooper.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "purchasing/fabricantes/Canal.h"
#include "purchasing/fabricantes/cooper/Pedido_Cooper.h"

using namespace Canales;

namespace CanalCooper {

// Stops at the first line that fails, so one warning appears however many lines are incomplete. A
// dataset without the PLI_VPR_ID field runs no pass of the loop and is accepted.
bool ComprobarLentillas(TClientDataSet& lineas) {
  // The file writes the sale line's reference, so that is the one checked; lines that come
  // from no sale line are not sent and are named when the order goes.
  const TField* lineaVenta = lineas.FindField(QStringLiteral("PLI_VPR_ID"));
  QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion)));
  q.prepare(QStringLiteral("SELECT VPR_LENT_REFERENCIA FROM VT_PRODUCTOS WHERE ID_LINEA = :ID"));
  for (int r = 0; lineaVenta && r < lineas.RecordCount(); ++r) {
    const QVariant id = lineas.ValueAt(r, lineaVenta->Index());
    if (id.isNull()) continue;
    q.bindValue(QStringLiteral(":ID"), id.toLongLong());
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
    // A missing product row and a blank reference both end as an empty string, so both refuse the
    // order.
    const QString referencia = q.next() ? q.value(0).toString().trimmed() : QString();
    // Releases the result so that the statement, prepared once, can be bound and run again for the
    // next line.
    q.finish();
    if (referencia.isEmpty()) {
      MostrarAviso(_("Alguna de las Lentillas tiene los datos incompletos.") + SaltosLinea(1) +
                   _("Debe volver a la Venta para identificar el Producto, y volver a realizar el Pedido"));
      return false;
    }
  }
  return true;
}

namespace {

constexpr qint64 kCooper = 1200;

// The account and the order mailbox.
bool ComprobarAjustes(TfrmPedido_eMail& f) {
  f.LeerConfiguracion(kCooper);
  QStringList faltan;
  if (f.Config.cuenta.isEmpty()) faltan << _("Debe especificar el nº de Cuenta de COOPERVISION");
  if (f.Config.emailPedidos.isEmpty()) faltan << _("Debe especificar el e-Mail de Pedidos de COOPERVISION");
  return f.FaltanAjustes(faltan, TFabricantePedido::Cooper);
}

// Returns false when there is nothing to send, a setting is missing, the file cannot be built or
// the mail does not go. A failed query leaves as EDatabaseError instead.
bool EnviarPedido(qint64 PED_ID, QWidget* propietario) {
  // The lines first: an order with none to send asks for no settings.
  std::vector<TLineaPedidoCooper> lineas;
  QStringList excluidas;
  {
    QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion)));
    // The LEFT JOINs keep lines without a sale or a customer, so that the loop can name them
    // instead of losing them. Ordering by sale is required: RegistrosCooper restarts its position
    // whenever the sale changes, so the lines of one sale must be neighbours.
    q.prepare(QStringLiteral(
        "SELECT L.PLI_ID, L.PLI_NOMBRE, P.ID_LINEA, P.VPR_VTA_ID, V.VTA_CLI_ID, P.VPR_LENT_REFERENCIA, "
        "L.PLI_UNIDADES, L.PLI_LENT_UNIDADES, P.VPR_MODELO "
        "FROM CO_PED_LINEAS L LEFT JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.PLI_VPR_ID "
        "LEFT JOIN VT_VENTAS V ON V.ID = P.VPR_VTA_ID "
        "WHERE L.PLI_PED_ID = :PED_ID AND L.PLI_ENVIADO IS NULL ORDER BY P.VPR_VTA_ID, P.ID_LINEA, L.PLI_ID"));
    q.bindValue(QStringLiteral(":PED_ID"), PED_ID);
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
    while (q.next()) {
      if (q.value(2).isNull() || q.value(3).isNull()) {
        excluidas << NombreLinea(q, 1, 0) + _(": no viene de una Venta");
        continue;
      }
      if (q.value(4).isNull()) {
        excluidas << NombreLinea(q, 1, 0) + _(": la Venta %1 no tiene Cliente").arg(q.value(3).toLongLong());
        continue;
      }
      TLineaPedidoCooper l;
      l.id = q.value(0).toLongLong();
      l.venta = q.value(3).toLongLong();
      l.cliente = q.value(4).toLongLong();
      l.referencia = q.value(5).toString();
      l.unidades = q.value(6).toLongLong();
      // A null stays unset rather than becoming 0, and UnidadesCooper then takes the ordered units
      // as they are.
      if (!q.value(7).isNull()) l.unidadesCaja = q.value(7).toLongLong();
      l.modelo = q.value(8).toString();
      lineas.push_back(std::move(l));
    }
  }
  if (lineas.empty()) {
    MostrarAviso(_("No hay Pedidos a Enviar"));
    return false;
  }
  TVentanaCanal ventana{TfrmPedido_eMail::Crear(propietario)};
  TfrmPedido_eMail* f = ventana.f;
  if (!ComprobarAjustes(*f)) return false;
  f->MostrarEstado(_("Preparando Datos"));
  // Owns the folder the file is written to. Its destruction deletes the folder, so it has to
  // outlive EnviarFichero.
  std::unique_ptr<QTemporaryDir> carpeta = CarpetaPedido();
  QString fichero;
  try {
    const TPaginaCodigos pagina("WINDOWS-1252");
    // The name and the records share one try block because both report through EFicheroPedido: an
    // unusable account or a field that does not fit stops the order before any mail.
    fichero = QDir(carpeta->path()).filePath(NombreFicheroCooper(Ahora(), f->Config.cuenta, PED_ID));
    GuardarRegistros(fichero, RegistrosCooper(f->Config.cuenta, lineas, pagina));
  } catch (const EFicheroPedido& e) {
    MostrarAviso(_("No se envía el Pedido:") + SaltosLinea(1) + e.Mensaje());
    return false;
  }
  AvisarExcluidas(excluidas);
  TfrmPedido_eMail::TEnvio envio;
  envio.carpetaCopia = QStringLiteral("Cooper");
  const bool enviado = f->EnviarFichero(PED_ID, fichero, envio);
  // Not sent and the program's folder would not take it: the file stays where it was written.
  if (!enviado && QFile::exists(fichero)) carpeta->setAutoRemove(false);
  // Takes the keys from the lines that went into the file, so the excluded ones are not noted as
  // sent.
  if (enviado) AnotarLineasEnviadas(Claves(lineas));
  return enviado;
}

}  // namespace

void Registrar() {
  TCanalPedido canal;
  canal.nombre = QStringLiteral("COOPERVISION");
  canal.fabricante = TFabricantePedido::Cooper;
  canal.comprobarLineas = [](TClientDataSet& lineas) { return ComprobarLentillas(lineas); };
  canal.enviar = [](QWidget* propietario, qint64 pedId) { return EnviarPedido(pedId, propietario); };
  RegistrarCanalPedido(kCooper, std::move(canal));
}

}  // namespace CanalCooper
