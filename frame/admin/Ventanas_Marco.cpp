/*
 * Connects action names, card class names and the service callbacks of Servicios().Marco with the
 * windows and functions that answer them. RegistrarVentanasMarco builds no window itself: it hands
 * over lambdas and functions, and a window is created when one of them is called. Code elsewhere
 * can thus open these windows by name or through a callback without including their headers. The
 * registration has to run before the first such request.
 */
#include "frame/admin/Ventanas_Marco.h"

#include "frame/admin/AX_CorreccionErrores.h"
#include "frame/admin/AX_Backup.h"
#include "frame/admin/AX_Restore.h"
#include "frame/admin/CP_Callejero.h"
#include "frame/admin/CP_Poblaciones.h"
#include "frame/admin/CP_Provincias.h"
#include "frame/admin/Config.h"
#include "frame/admin/Conversor.h"
#include "frame/admin/DatosOptica.h"
#include "frame/admin/Empleado.h"
#include "frame/admin/Empleado_Fichar.h"
#include "frame/admin/Empleado_InformeFichado_Gestion.h"
#include "frame/admin/Historico.h"
#include "frame/admin/SAT_Consultas.h"
#include "frame/admin/SAT_Scripts.h"
#include "frame/admin/ServicioTecnico.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"

namespace {

// A card's "Cambiar Óptica": the user picks one of the shops in use.
std::optional<qint64> ElegirOpticaFicha(QWidget* ficha) {
  // Without the data module or its list of shops there is nothing to choose from, and the caller
  // gets the same nullopt as when the user picks nothing.
  if (!dmData || !dmData->cdsEmpresas_Activas) return std::nullopt;
  TWzBuscarFitxa buscar(ficha);
  buscar.Titol = _("Buscar");
  buscar.Dades = dmData->cdsEmpresas_Activas;
  buscar.CampID = QStringLiteral("ID");
  buscar.MostrarCampID = false;
  // Starts null and is handed to BuscarModal to receive the chosen ID; still null afterwards means
  // no choice was made.
  QVariant valor;
  buscar.BuscarModal(valor);
  if (valor.isNull()) return std::nullopt;
  return valor.toLongLong();
}

}  // namespace

void RegistrarVentanasMarco() {
  // The name must equal the action's name in the table of Acciones.cpp letter by letter, as it is
  // plain text that the compiler cannot check.
  RegistrarApertura(QStringLiteral("actAux_DatosOptica"), [] { TfrmGestion::MostrarGestion<TfrmDatosOptica_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actAuxCP_Provincias"), [] { TfrmGestion::MostrarGestion<TfrmCP_Provincias_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actAuxCP_Poblaciones"), [] { TfrmGestion::MostrarGestion<TfrmCP_Poblaciones_Gestion>(nullptr); });
  RegistrarApertura(QStringLiteral("actAux_Empleados"), [] { TfrmGestion::MostrarGestion<TfrmEmpleado_Gestion>(nullptr); });
  // Cards are registered by class name, not by action. The history viewer depends on it too:
  // ClaveFichaHistorico gives 0 for a card whose window is not registered.
  RegistrarFicha(QStringLiteral("TfrmEmpleado"), TfrmFicha::Apertura<TfrmEmpleado>());
  RegistrarApertura(QStringLiteral("actAux_Fichar"), [] { TfrmFichar::MostrarFichar(); });
  RegistrarApertura(QStringLiteral("actAux_InformeFichar"), [] { TfrmGestion::MostrarGestion<TfrmInformeFichado>(nullptr); });
  Servicios().Marco.TipoUltimoFichaje = [](qint64 idEmpleado, const QDate& desde) {
    // Preset so that the caller gets TipoNinguno if UltimoFichajeDesde leaves the variable as it
    // was.
    int tipo = TfrmFichar::TipoNinguno;
    TfrmFichar::UltimoFichajeDesde(idEmpleado, tipo, desde);
    return tipo;
  };
  Servicios().Marco.FicharEmpleado = [](qint64 idEmpleado, int modo, const QString& texto) {
    TfrmFichar::FicharEmpleado(idEmpleado, modo, texto);
  };
  RegistrarApertura(QStringLiteral("actAuxCP_Callejero"), [] { TfrmGestion::MostrarGestion<TfrmCP_Callejero_Gestion>(nullptr); });
  Servicios().Marco.ElegirOptica = ElegirOpticaFicha;
  RegistrarApertura(QStringLiteral("actUtiles_Euroconversor"), [] { TfrmFicha::Create<TfrmConversor>(nullptr); });
  RegistrarApertura(QStringLiteral("actUtiles_ServicioTecnico"), [] { TfrmFicha::Create<TfrmServicioTecnico>(nullptr); });
  RegistrarFicha(QStringLiteral("TfrmDatosOptica"), TfrmFicha::Apertura<TfrmDatosOptica>());
  RegistrarFicha(QStringLiteral("TfrmCP_Poblaciones"), TfrmFicha::Apertura<TfrmCP_Poblaciones>());
  RegistrarFicha(QStringLiteral("TfrmCP_Callejero"), TfrmFicha::Apertura<TfrmCP_Callejero>());

  // Created without an owner; MostrarVentanaHistorico receives the pointer and nothing here
  // deletes it.
  RegistrarApertura(QStringLiteral("actAux_HistoricoAccesos"), [] { MostrarVentanaHistorico(new TfrmHistorico_Gestion); });
  RegistrarApertura(QStringLiteral("actAux_HistoricoSesiones"), [] { MostrarVentanaHistorico(new TfrmHistorico_Sesiones); });
  RegistrarApertura(QStringLiteral("actUtiles_CorregirErrores"),
                    [] { TfrmGestion::MostrarGestion<TfrmAX_CorreccionErrores>(nullptr); });
  // The cash drawer of this workstation; a drawer that is set up and did not open is told.
  Servicios().Marco.AbrirCajon = [] {
    QString motivo;
    // A false result with an empty motivo stays silent, so a workstation without a drawer is not
    // bothered.
    if (dmData && !dmData->AbrirCajon(&motivo) && !motivo.isEmpty()) MostrarError(motivo);
  };
  Servicios().Marco.AbrirHistoricoFicha = [](int tabla, qint64 id) {
    auto* h = new TfrmHistorico_Ficha;
    // The window is put on screen first and then loaded with the record's changes.
    MostrarVentanaHistorico(h);
    h->Mostrar(tabla, id);
  };
  Servicios().Marco.AbrirHistoricoAccesos = [](int tabla) {
    auto* h = new TfrmHistorico_Gestion;
    // Here the table is chosen before the window is shown, the reverse of AbrirHistoricoFicha, so
    // the browser appears with its filter already on that table.
    h->SeleccionarTabla(tabla);
    MostrarVentanaHistorico(h);
  };
  Servicios().Marco.CopiaSeguridad = [] { TfrmAX_Backup::RealizarCopia(); };
  Servicios().Marco.RestaurarCopia = [] { TfrmAX_Restore::Abrir(); };
  // Registered whoever is logged in; the restriction sits in the constructors of both SAT forms,
  // which throw EFicha when IdEmpleado is not -1.
  RegistrarApertura(QStringLiteral("actUtiles_SAT_Consulta"), [] { TfrmFicha::Create<TfrmSAT_Consultas>(nullptr); });
  RegistrarApertura(QStringLiteral("actUtiles_SAT_Scripts"), [] { TfrmFicha::Create<TfrmSAT_Scripts>(nullptr); });

  RegistrarApertura(QStringLiteral("actUtiles_Configuracion"), [] { TfrmFicha::Create<TfrmConfig>(nullptr); });
  // Must be a reference: with a plain auto the next assignment would go to a copy and be lost.
  auto& marco = Servicios().Marco;
  marco.MostrarPedido = [](TFabricantePedido f) { TfrmConfig::MostrarPedido(f); };
}
