/*
 * Sends a pair of lenses to Prats by writing one record into the import file of PRATS Online and
 * starting that program with its import switch. ComprobarLentes looks at the order's lines as a
 * separate check, while EnviarPedido reads the lenses again from the database and applies its own
 * count. The file must be written before the program starts, and the lines are recorded only once
 * it has started.
 */
#include "purchasing/fabricantes/prats/Canal_Prats.h"

#include <QDir>
#include <QFileInfo>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/IniFile.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "purchasing/fabricantes/Canal.h"
#include "purchasing/fabricantes/prats/Pedido_Prats.h"

using namespace Canales;

namespace CanalPrats {

// Accepts exactly two lines, each with a diameter. It judges only the rows it is given, so lines
// that the send itself would exclude still count here.
bool ComprobarLentes(TClientDataSet& lineas) {
  if (lineas.RecordCount() != 2) {
    MostrarAviso(_("El envío automático por Internet, está preparado solo para Pedidos con las 2 lentes de una gafa"));
    return false;
  }
  // FindField gives null when the dataset has no such column; the loop then treats the diameter as
  // missing instead of using a null field.
  const TField* diametro = lineas.FindField(QStringLiteral("PLI_CRIS_DIAMETRO"));
  for (int r = 0; r < lineas.RecordCount(); ++r)
    if (!diametro || lineas.ValueAt(r, diametro->Index()).isNull()) {
      MostrarAviso(_("Falta especificar el Diámetro en alguna de las Lentes"));
      return false;
    }
  return true;
}

void AbrirPrograma() {
  // Another program's window cannot be found from here: it counts as not running.
  const QString directorio = TLentoraIni().Ini().ReadString(QStringLiteral("PRATS Online"), QStringLiteral("Directorio"));
  // No default folder is given here, unlike in the send, so an unset folder quietly starts
  // nothing.
  if (directorio.trimmed().isEmpty()) return;
  // Started without arguments, so it does not ask for an import as EnviarPedido does.
  Lanzar(QDir(directorio).filePath(QStringLiteral("OnLine.exe")), {}, directorio);
}

namespace {

constexpr qint64 kPrats = 300;

// The account, Prats Online's folder and its import and export files.
bool ComprobarAjustes(TfrmPedido_eMail& f) {
  f.LeerConfiguracion(kPrats);
  QStringList faltan;
  if (f.Config.cuenta.isEmpty()) faltan << _("Debe especificar el nº de Cuenta de PRATS");
  TLentoraIni lentora;
  TIniFile& ini = lentora.Ini();
  const QString seccion = QStringLiteral("PRATS Online");
  // An unset folder is looked for in "C:". EnviarPedido reads it with the same default, and the
  // two must agree or the program checked would not be the one started.
  const QString dir = ini.ReadString(seccion, QStringLiteral("Directorio"), QStringLiteral("C:"));
  if (!QFileInfo(EnCarpeta(dir, QStringLiteral("OnLine.exe"))).isFile())
    faltan << _("No está configurada correctamente la ubicación del programa PRATS Online");
  // Both names are required, although the send itself uses only the import file.
  if (ini.ReadString(seccion, QStringLiteral("Fichero_Importacion")).trimmed().isEmpty() ||
      ini.ReadString(seccion, QStringLiteral("Fichero_Exportacion")).trimmed().isEmpty())
    faltan << _("Debe especificar los Archivos de Importación/Exportación de PRATS Online");
  return f.FaltanAjustes(faltan, TFabricantePedido::Prats, false);
}

bool EnviarPedido(qint64 PED_ID, QWidget* propietario) {
  TVentanaCanal ventana{TfrmPedido_eMail::Crear(propietario)};
  TfrmPedido_eMail* f = ventana.f;
  if (!ComprobarAjustes(*f)) return false;
  f->MostrarEstado(_("Preparando Datos"));
  TLentoraIni lentora;
  const QString seccion = QStringLiteral("PRATS Online");
  const QString dir = lentora.Ini().ReadString(seccion, QStringLiteral("Directorio"), QStringLiteral("C:"));
  const QString importacion = lentora.Ini().ReadString(seccion, QStringLiteral("Fichero_Importacion")).trimmed();
  QStringList excluidas;
  const std::vector<TLenteOrden> lentes =
      LentesPedido(QSqlDatabase::database(f->cdsDatos->ConnectionName()), PED_ID, excluidas);
  // Taken in advance so that the lines recorded at the end are exactly the lenses written to the
  // file.
  const std::vector<qint64> ids = Claves(lentes);
  // One pair: the two lenses of one glasses job.
  if (lentes.size() != 2) {
    // Named before the refusal, because an excluded line may be the reason that the count is not
    // two.
    AvisarExcluidas(excluidas);
    MostrarAviso(_("El envío automático por Internet, está preparado solo para Pedidos con las 2 lentes de una gafa"));
    return false;
  }
  // Copies one lens into the form LineaPrats takes. A missing sale becomes 0 and a missing code an
  // empty text, while the diameter, axis and powers stay unset when they are null.
  auto lente = [&](size_t i) {
    const TLineaPedidoGafa& l = lentes[i].lente;
    TLentePrats p;
    p.venta = l.venta.value_or(0);
    p.marca = lentes[i].marca;
    p.refFabricante = l.codigo.value_or(QString());
    p.diametro = l.diametro;
    p.eje = l.eje;
    p.cilindro = l.cilindro;
    p.esfera = l.esfera;
    p.adicion = l.adicion;
    return p;
  };
  try {
    const TPaginaCodigos pagina("WINDOWS-1252");
    // Both lenses go into a single record, in the order LentesPedido returned them. If the record
    // or the file fails, the method ends here with the program not started and no line recorded.
    GuardarRegistros(importacion, {LineaPrats(f->Config.cuenta, Ahora(), lente(0), lente(1), pagina)});
  } catch (const EFicheroPedido& e) {
    MostrarAviso(_("No se envía el Pedido:") + SaltosLinea(1) + e.Mensaje());
    return false;
  }
  AvisarExcluidas(excluidas);
  f->MostrarEstado(_("Enviando Datos"));
  // A running program would be told to import; from here it cannot be found, so it is started
  // with the switch that imports.
  if (!Lanzar(EnCarpeta(dir, QStringLiteral("OnLine.exe")), {QStringLiteral("/IMPORTAR")}, dir)) {
    // The import file stays on disk and the message says where. The lines are not recorded, so the
    // order can be sent again.
    MostrarAviso(_("No se ha podido arrancar el programa PRATS Online: el Pedido queda en ") +
                 QDir::toNativeSeparators(importacion));
    return false;
  }
  // An order counts as sent once the program has started; the result of the import is not read
  // back.
  AnotarLineasEnviadas(ids);
  f->MostrarEstado(_("ENVIADO"), true);
  // Holds the sent message for the configured time before the method returns.
  Pausa(EntornoPedidoElectronico().pausaEnviadoMs);
  return true;
}

}  // namespace

void Registrar() {
  TCanalPedido canal;
  canal.nombre = QStringLiteral("PRATS");
  canal.fabricante = TFabricantePedido::Prats;
  // Gives the channel its check of the lines, so an order that is not a complete pair can be
  // refused without starting a send.
  canal.comprobarLineas = [](TClientDataSet& lineas) { return ComprobarLentes(lineas); };
  canal.enviar = [](QWidget* propietario, qint64 pedId) { return EnviarPedido(pedId, propietario); };
  canal.abrirPrograma = [] { AbrirPrograma(); };
  RegistrarCanalPedido(kPrats, std::move(canal));
}

}  // namespace CanalPrats
