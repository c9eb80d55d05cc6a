/*
 * Sends the pending lines of an order to this maker as a mailed text file. Registrar puts the
 * sending function in the shared list, and from there it runs in a fixed order: settings check,
 * reading of the lines, file, mail, marking. Lines that cannot go are set aside with their reason,
 * while one that cannot be written stops the whole order. Lines are marked as sent only after the
 * mail has gone, so a failed attempt leaves them pending for the next.
 */
#include "purchasing/fabricantes/ciba/Canal_Ciba.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "purchasing/fabricantes/Canal.h"
#include "purchasing/fabricantes/ciba/Pedido_Ciba.h"

using namespace Canales;

namespace CanalCiba {

namespace {

// The supplier key serves both to register the channel and to read its settings; the two have to
// agree.
constexpr qint64 kCiba = 3500;

// The account, the ordering password and the order mailbox.
bool ComprobarAjustes(TfrmPedido_eMail& f) {
  f.LeerConfiguracion(kCiba);
  QStringList faltan;
  if (f.Config.cuenta.isEmpty()) faltan << _("Debe especificar el nº de Cuenta de CIBA Visión");
  if (f.Config.libre1.isEmpty()) faltan << _("Debe especificar la Contraseña de Pedidos Electrónicos de CIBA Visión");
  if (f.Config.emailPedidos.isEmpty()) faltan << _("Debe especificar el e-Mail de Pedidos de CIBA Visión");
  // The shop's own e-mail is checked too, by the default argument, as the mail uses it for the
  // copy and the replies.
  return f.FaltanAjustes(faltan, TFabricantePedido::Ciba);
}

bool EnviarPedido(qint64 PED_ID, QWidget* propietario) {
  // Holds the status window for the whole send and releases it on whichever way out is taken.
  TVentanaCanal ventana{TfrmPedido_eMail::Crear(propietario)};
  TfrmPedido_eMail* f = ventana.f;
  if (!ComprobarAjustes(*f)) return false;
  f->MostrarEstado(_("Preparando Datos"));
  std::vector<TLineaPedidoCiba> lineas;
  QStringList excluidas;
  {
    QSqlQuery q(QSqlDatabase::database(f->cdsDatos->ConnectionName()));
    // The LEFT JOINs keep lines without a sale or a brand in the result, so they can be named to
    // the user instead of silently dropping out.
    q.prepare(QStringLiteral(
        "SELECT L.PLI_ID, L.PLI_NOMBRE, P.VPR_VTA_ID, M.ID, M.MAR_REF_FABRICANTE, L.PLI_UNIDADES, L.PLI_MODELO, "
        "L.PLI_LENT_CURVA_BASE, L.PLI_LENT_ESFERA, L.PLI_LENT_DIAMETRO, L.PLI_LENT_COLOR, L.PLI_LENT_CILINDRO, "
        "L.PLI_LENT_EJE FROM CO_PED_LINEAS L LEFT JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.PLI_VPR_ID "
        "LEFT JOIN PR_MARCAS M ON M.ID = L.PLI_MAR_ID "
        "WHERE L.PLI_PED_ID = :PED_ID AND L.PLI_ENVIADO IS NULL "
        "ORDER BY P.VPR_VTA_ID, L.PLI_IZQUIERDO, L.PLI_ID"));
    q.bindValue(QStringLiteral(":PED_ID"), PED_ID);
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
    // Null is kept apart from zero: a sphere of 0 is written as "0", an unset one as an empty
    // field.
    auto real = [&](int i) { return q.value(i).isNull() ? std::nullopt : std::optional<double>(q.value(i).toDouble()); };
    auto entero = [&](int i) { return q.value(i).isNull() ? std::nullopt : std::optional<qint64>(q.value(i).toLongLong()); };
    while (q.next()) {
      if (q.value(2).isNull()) {
        excluidas << NombreLinea(q, 1, 0) + _(": no viene de una Venta");
        continue;
      }
      // The test is on the brand's key, not its reference: a brand with an empty reference still
      // goes, with that field empty.
      if (q.value(3).isNull()) {
        excluidas << NombreLinea(q, 1, 0) + _(": no tiene Marca");
        continue;
      }
      TLineaPedidoCiba l;
      l.id = q.value(0).toLongLong();
      l.venta = q.value(2).toLongLong();
      l.refFabricante = q.value(4).toString();
      l.unidades = entero(5);
      l.modelo = q.value(6).toString();
      l.curvaBase = real(7);
      l.esfera = real(8);
      l.diametro = real(9);
      l.color = q.value(10).toString();
      l.cilindro = real(11);
      l.eje = entero(12);
      lineas.push_back(std::move(l));
    }
  }
  // When every pending line was set aside, the user sees the reasons before the notice that there
  // is nothing to send.
  if (lineas.empty()) {
    AvisarExcluidas(excluidas);
    MostrarAviso(_("No hay Pedidos a Enviar"));
    return false;
  }
  // The folder is deleted with this object, along with what is left in it, unless automatic
  // removal is turned off below.
  std::unique_ptr<QTemporaryDir> carpeta = CarpetaPedido();
  const QString fichero = QDir(carpeta->path()).filePath(NombreFicheroCiba(Ahora(), PED_ID));
  try {
    const TPaginaCodigos pagina("WINDOWS-1252");
    // The records are built before the file is written, so a field that fails leaves no
    // half-written file, and no line has been marked yet.
    GuardarRegistros(fichero, RegistrosCiba(lineas, pagina));
  } catch (const EFicheroPedido& e) {
    MostrarAviso(_("No se envía el Pedido:") + SaltosLinea(1) + e.Mensaje());
    return false;
  }
  AvisarExcluidas(excluidas);
  TfrmPedido_eMail::TEnvio envio;
  envio.carpetaCopia = QStringLiteral("Ciba");
  envio.copiaOculta = true;
  // The square brackets are needed: EnviarFichero masks the password in the kept copy by looking
  // for it between them.
  envio.lineasCuerpo = {QStringLiteral("User: [") + f->Config.cuenta + QStringLiteral("]"),
                        QStringLiteral("Password: [") + f->Config.libre1 + QStringLiteral("]")};
  envio.secreto = f->Config.libre1;
  const bool enviado = f->EnviarFichero(PED_ID, fichero, envio);
  // Not sent and the program's folder would not take it: the file stays where it was written.
  if (!enviado && QFile::exists(fichero)) carpeta->setAutoRemove(false);
  // Takes the lines that went into the file; those set aside stay unmarked. If this throws, the
  // mail has already gone.
  if (enviado) AnotarLineasEnviadas(Claves(lineas));
  return enviado;
}

}  // namespace

// `comprobarLineas` and `abrirPrograma` stay empty: this channel checks no lines beforehand and
// has no program to start.
void Registrar() {
  TCanalPedido canal;
  canal.nombre = QStringLiteral("CIBA VISIÓN");
  canal.fabricante = TFabricantePedido::Ciba;
  canal.enviar = [](QWidget* propietario, qint64 pedId) { return EnviarPedido(pedId, propietario); };
  RegistrarCanalPedido(kCiba, std::move(canal));
}

}  // namespace CanalCiba
