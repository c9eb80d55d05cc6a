#pragma once
// The rules of a product request between shops, without a window: which of the list's buttons
// show and are enabled, the columns each state shows, and the steps, each one statement that
// applies only while the request is in the state the list showed.
//
// A request moves no stock ("PRD_Stock" does not count it): the goods travel with a transfer.
#include <QString>
#include <QStringList>

namespace Solicitudes {

enum class TDireccion { Propias, Externas };

struct TBoton {
  bool visible = false;
  bool activo = false;
  bool operator==(const TBoton&) const = default;
};
struct TBotones {
  TBoton eliminar, aprobar, entregar, denegar;
  bool operator==(const TBotones&) const = default;
};

// `estado` is the state the list shows (1 requested, 2 approved, 3 delivered, 4 denied);
// `actua`: this workstation acts for the list's shop (the shop is the current one, at its own
// site); `filas`: the list has rows. Own requests are deleted while requested or denied;
// approving, delivering and denying are offered for external requests only, and enabled only
// where the workstation acts for the asked shop.
TBotones Botones(TDireccion d, int estado, bool actua, bool filas);

// The fields the list shows: product and units; the other shop; the chosen state's date and
// employee.
QStringList Columnas(TDireccion d, int estado);

// The list's query; parameters :ESTADO, :DIR (1 own, 2 external) and :EMP_ID.
QString ConsultaLista();

enum class TPaso { Aprobar, Entregar, Denegar };
// Stamps the step's date (the server's time) and employee on request `id`, asked of shop
// `optica`, while it is still in state `estadoMostrado`. One statement committed by itself.
// False when the request was changed or removed meanwhile (or another workstation holds it);
// throws EDatabaseError with the server's text on any other failure.
bool Paso(const QString& conexion, TPaso paso, qint64 id, qint64 optica, int estadoMostrado, qint64 empleado);
// Deletes an own request of shop `optica` while it is requested or denied and still in state
// `estadoMostrado`. False as Paso.
bool Borrar(const QString& conexion, qint64 id, qint64 optica, int estadoMostrado);

// Inserts a request (key from PR_SOLICITUDES_GEN x 100 + CFG_RUB_ID, the server's time) and
// returns its key. Throws EDatabaseError.
qint64 Crear(const QString& conexion, qint64 producto, int unidades, qint64 origen, qint64 destino, qint64 empleado);

}  // namespace Solicitudes
