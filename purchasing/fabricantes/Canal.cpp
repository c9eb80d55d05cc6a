/*
 * Gives the makers' channels their common steps: telling the time, waiting, starting a program,
 * holding a status window, making a temporary folder and reading the lenses of an order. The clock
 * and the temporary folder come from EntornoPedidoElectronico(), so setting them there changes
 * them for every caller of these functions. LentesPedido collects the lines it leaves out in a
 * list that AvisarExcluidas can then show in one warning. Database and folder failures leave as
 * exceptions, while a program that does not start is told by the result.
 */
#include "purchasing/fabricantes/Canal.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include "frame/data/Lentora_Ini.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Errores.h"

namespace Canales {

QDateTime Ahora() {
  const auto& e = EntornoPedidoElectronico();
  return e.reloj ? e.reloj() : QDateTime::currentDateTime();
}

// A local event loop runs until the timer ends it, so timers and other events are still handled
// and their slots can run before this returns. User input stays queued.
void Pausa(int ms) {
  if (ms <= 0) return;
  QEventLoop bucle;
  QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
  bucle.exec(QEventLoop::ExcludeUserInputEvents);
}

// Both failures return false, but only a failed start shows a message; a missing file is left for
// the caller to report.
bool Lanzar(const QString& programa, const QStringList& argumentos, const QString& carpeta) {
  if (!QFileInfo(programa).isFile()) return false;
  if (!QProcess::startDetached(programa, argumentos, carpeta)) {
    MostrarError(_("No se ha podido ejecutar el programa") + SaltosLinea(1) + QDir::toNativeSeparators(programa));
    return false;
  }
  return true;
}

TVentanaCanal::~TVentanaCanal() {
  // The pointer is null if the window has already been destroyed, and deleting null does nothing.
  // Deleting the subwindow also deletes the form inside it; deleting the form alone would leave an
  // empty frame.
  if (auto* sub = f ? qobject_cast<QMdiSubWindow*>(f->parentWidget()) : nullptr) delete sub;
  else delete f.data();
}

// The folder and its contents are removed when the returned object is destroyed, so the caller
// must hold it for as long as the file is needed.
std::unique_ptr<QTemporaryDir> CarpetaPedido() {
  const QString temporal = EntornoPedidoElectronico().carpetaTemporal;
  auto carpeta = std::make_unique<QTemporaryDir>(
      QDir(temporal.isEmpty() ? QDir::tempPath() : temporal).filePath(QStringLiteral("Pedido-XXXXXX")));
  if (!carpeta->isValid()) throw EMensajeUsuario(_("No se ha podido crear el archivo temporal del Pedido."));
  return carpeta;
}

void AvisarExcluidas(const QStringList& excluidas) {
  if (excluidas.isEmpty()) return;
  MostrarAviso(_("Estas líneas del Pedido no se envían:") + SaltosLinea(1) + excluidas.join(QStringLiteral("\n")));
}

QString NombreLinea(const QSqlQuery& q, int nombre, int id) {
  const QString n = q.value(nombre).toString().trimmed();
  return QStringLiteral(" - ") + (n.isEmpty() ? _("Línea %1").arg(q.value(id).toLongLong()) : n);
}

// The left joins keep lines without a sale or a brand, so that they can be named instead of
// vanishing from the result. Names are added to `excluidas` without clearing it.
std::vector<TLenteOrden> LentesPedido(QSqlDatabase db, qint64 pedId, QStringList& excluidas) {
  QSqlQuery q(db);
  q.prepare(QStringLiteral(
      "SELECT L.PLI_ID, L.PLI_NOMBRE, P.VPR_VTA_ID, M.ID, M.MAR_REF_FABRICANTE, L.PLI_MODELO, L.PLI_DERECHO, "
      "L.PLI_CRIS_DIAMETRO, L.PLI_CRIS_EJE, L.PLI_PRS_ID, L.PLI_CRIS_MAT_ID, L.PLI_CRIS_CILINDRO, L.PLI_CRIS_ESFERA, "
      "L.PLI_CRIS_ADICION, L.PLI_VPR_ID, M.MAR_MARCA, V.VTA_CLI_ID, M.MAR_LIBRE_1, L.PLI_IZQUIERDO "
      "FROM CO_PED_LINEAS L LEFT JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.PLI_VPR_ID "
      "LEFT JOIN VT_VENTAS V ON V.ID = P.VPR_VTA_ID LEFT JOIN PR_MARCAS M ON M.ID = L.PLI_MAR_ID "
      "WHERE L.PLI_PED_ID = :PED_ID AND L.PLI_ENVIADO IS NULL ORDER BY P.VPR_VTA_ID, L.PLI_IZQUIERDO, L.PLI_ID"));
  q.bindValue(QStringLiteral(":PED_ID"), pedId);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // Null is kept apart from 0, which is a real value for an axis or a power.
  auto entero = [&](int i) { return q.value(i).isNull() ? std::nullopt : std::optional<qint64>(q.value(i).toLongLong()); };
  auto real = [&](int i) { return q.value(i).isNull() ? std::nullopt : std::optional<double>(q.value(i).toDouble()); };
  std::vector<TLenteOrden> lentes;
  while (q.next()) {
    // The sale is tested first, so a line lacking both sale and brand is named once, with this
    // reason.
    if (q.value(2).isNull()) {
      excluidas << NombreLinea(q, 1, 0) + _(": no viene de una Venta");
      continue;
    }
    if (q.value(3).isNull()) {
      excluidas << NombreLinea(q, 1, 0) + _(": no tiene Marca");
      continue;
    }
    TLenteOrden o;
    TLineaPedidoGafa& l = o.lente;
    l.nombre = q.value(1).toString();
    l.venta = entero(2);
    // A brand is certain here, so the reference is always set; a null one becomes an empty string.
    l.codigo = q.value(4).toString();
    l.modelo = q.value(5).toString();
    l.derecho = !q.value(6).isNull() && q.value(6).toInt() == 1;
    l.diametro = entero(7);
    l.eje = entero(8);
    l.subgrupo = entero(9);
    l.material = entero(10);
    l.cilindro = real(11);
    l.esfera = real(12);
    l.adicion = real(13);
    o.id = q.value(0).toLongLong();
    // Cannot be null here: without it the join finds no sale and the line was left out above.
    o.lineaVenta = q.value(14).toLongLong();
    o.marca = q.value(15).toString();
    o.cliente = q.value(16).toLongLong();
    o.libre1 = q.value(17).toString().trimmed();
    o.izquierdo = !q.value(18).isNull() && q.value(18).toInt() == 1;
    lentes.push_back(std::move(o));
  }
  q.finish();
  // The supplements of each lens's sale line, in the order they were added.
  q.prepare(QStringLiteral("SELECT VSP_SUT_ID, VSP_REF_FABRICANTE, VSP_SUPLEMENTO FROM VT_SUPLEMENTOS "
                           "WHERE VSP_VPR_ID = :VPR ORDER BY VSP_ID"));
  // The statement is prepared once and run again for each lens with its own sale line.
  for (TLenteOrden& o : lentes) {
    q.bindValue(QStringLiteral(":VPR"), o.lineaVenta);
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
    while (q.next()) o.lente.suplementos.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    q.finish();
  }
  return lentes;
}

Plataforma::TConexionAccess ConexionAccess() {
  TLentoraIni ini;
  return {ini.Texto(ClaveIni::AccessConexion), ini.Texto(ClaveIni::AccessIdentidad)};
}

}  // namespace Canales
