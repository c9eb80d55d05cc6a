#include "purchasing/fabricantes/Pedido_eMail.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <vector>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "dataset/Transaccion.h"
#include "frame/admin/DatosOptica.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Correo.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Ficheros.h"
#include "purchasing/fabricantes/essilor/Pedido_Essilor.h"
#include "purchasing/fabricantes/hispano/Pedido_Hispano.h"
#include "purchasing/fabricantes/hoya/Pedido_Hoya.h"
#include "purchasing/fabricantes/indo/Pedido_Indo.h"
#include "purchasing/fabricantes/cooper/Pedido_Cooper.h"
#include "purchasing/fabricantes/prats/Pedido_Prats.h"

namespace {

constexpr qint64 kIndo = 100, kEssilor = 200, kPrats = 300, kHispano = 800, kHoya = 1000, kCooper = 1200, kCiba = 3500;

struct TCanalRegistrado {
  qint64 proveedor;
  TCanalPedido canal;
};

std::vector<TCanalRegistrado>& Canales() {
  static std::vector<TCanalRegistrado> canales;
  return canales;
}

QDateTime Ahora() {
  const auto& e = EntornoPedidoElectronico();
  return e.reloj ? e.reloj() : QDateTime::currentDateTime();
}

QString CarpetaPrograma() {
  const auto& e = EntornoPedidoElectronico();
  return e.carpetaPrograma.isEmpty() ? QCoreApplication::applicationDirPath() : e.carpetaPrograma;
}

// Waits without blocking the painting of the windows; the user's input waits too.
void Pausa(int ms) {
  if (ms <= 0) return;
  QEventLoop bucle;
  QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
  bucle.exec(QEventLoop::ExcludeUserInputEvents);
}

// Runs `trabajo` on a thread of its own while the windows keep painting; what it throws is
// thrown here.
void SinBloquear(const std::function<void()>& trabajo) {
  std::exception_ptr fallo;
  std::unique_ptr<QThread> hilo(QThread::create([&] {
    try {
      trabajo();
    } catch (...) {
      fallo = std::current_exception();
    }
  }));
  QEventLoop bucle;
  QObject::connect(hilo.get(), &QThread::finished, &bucle, &QEventLoop::quit, Qt::QueuedConnection);
  hilo->start();
  if (!hilo->isFinished()) bucle.exec(QEventLoop::ExcludeUserInputEvents);
  hilo->wait();
  if (fallo) std::rethrow_exception(fallo);
}

QString Unir(const QStringList& nombres) {
  if (nombres.size() <= 1) return nombres.join(QString());
  return nombres.mid(0, nombres.size() - 1).join(QStringLiteral(", ")) + _(" y ") + nombres.last();
}

// Starts `programa` by path with its argument list, no shell, without waiting; nothing when
// the file is not there. False when it did not start.
bool Lanzar(const QString& programa, const QStringList& argumentos, const QString& carpeta) {
  if (!QFileInfo(programa).isFile()) return false;
  if (!QProcess::startDetached(programa, argumentos, carpeta)) {
    MostrarError(_("No se ha podido ejecutar el programa") + SaltosLinea(1) + QDir::toNativeSeparators(programa));
    return false;
  }
  return true;
}

// The channel's status window, released however the channel ends (shown in the main window's
// area, its frame goes with it).
struct TVentanaCanal {
  QPointer<TfrmPedido_eMail> f;
  ~TVentanaCanal() {
    if (auto* sub = f ? qobject_cast<QMdiSubWindow*>(f->parentWidget()) : nullptr) delete sub;
    else delete f.data();
  }
};

// The order lines a send carried, to note them as sent.
template <class T>
std::vector<qint64> Claves(const std::vector<T>& lineas) {
  std::vector<qint64> ids;
  for (const T& l : lineas) ids.push_back(l.id);
  return ids;
}

}  // namespace

void RegistrarCanalPedido(qint64 proveedor, TCanalPedido canal) {
  for (TCanalRegistrado& c : Canales())
    if (c.proveedor == proveedor) {
      c.canal = std::move(canal);
      return;
    }
  Canales().push_back({proveedor, std::move(canal)});
}

const TCanalPedido* CanalPedido(qint64 proveedor) {
  for (const TCanalRegistrado& c : Canales())
    if (c.proveedor == proveedor && c.canal.enviar) return &c.canal;
  return nullptr;
}

QString TextoSinCanalPedido() {
  QStringList nombres;
  for (const TCanalRegistrado& c : Canales())
    if (c.canal.enviar) nombres << c.canal.nombre;
  return _("Actualmente solo está preparado el envío de Pedidos por Internet a ") + Unir(nombres);
}

void RegistrarPedidoElectronico() {
  // In the order the refusal for other suppliers names them.
  RegistrarCanalPedido(kPrats, {QStringLiteral("PRATS"),
                                [](TClientDataSet& lineas) { return TfrmPedido_eMail::ComprobarLentesPrats(lineas); },
                                [](QWidget* propietario, qint64 pedId) {
                                  return TfrmPedido_eMail::EnviarPedido_Prats(pedId, propietario);
                                }});
  RegistrarCanalPedido(kIndo, {QStringLiteral("INDO"), {}, [](QWidget* propietario, qint64 pedId) {
                                 return TfrmPedido_eMail::EnviarPedido_Indo(pedId, propietario);
                               }});
  RegistrarCanalPedido(kHoya, {QStringLiteral("HOYA"), {}, [](QWidget* propietario, qint64 pedId) {
                                 return TfrmPedido_eMail::EnviarPedido_Hoya(pedId, propietario);
                               }});
  RegistrarCanalPedido(kEssilor, {QStringLiteral("ESSILOR"),
                                  [](TClientDataSet&) { return TfrmPedido_eMail::ComprobarLentesEssilor(); },
                                  [](QWidget* propietario, qint64 pedId) {
                                    return TfrmPedido_eMail::EnviarPedido_Essilor(pedId, propietario);
                                  }});
  RegistrarCanalPedido(kHispano, {QStringLiteral("HISPANO"), {}, [](QWidget* propietario, qint64 pedId) {
                                    return TfrmPedido_eMail::EnviarPedido_Hispano(pedId, propietario);
                                  }});
  RegistrarCanalPedido(kCooper, {QStringLiteral("COOPERVISION"),
                                 [](TClientDataSet& lineas) { return TfrmPedido_eMail::ComprobarLentillasCooper(lineas); },
                                 [](QWidget* propietario, qint64 pedId) {
                                   return TfrmPedido_eMail::EnviarPedido_Cooper(pedId, propietario);
                                 }});
  RegistrarCanalPedido(kCiba, {QStringLiteral("CIBA VISIÓN"), {}, [](QWidget* propietario, qint64 pedId) {
                                 return TfrmPedido_eMail::EnviarPedido_Ciba(pedId, propietario);
                               }});
  Servicios().Compras.AbrirPratsOnLine = [] { TfrmPedido_eMail::AbrirPratsOnLine(); };
  Servicios().Compras.AbrirHoyalog = [] { TfrmPedido_eMail::AbrirHoyalog(); };
  Servicios().Compras.AbrirHispanoLab = [] { TdmPedido_Hispano::AbrirHispanoLab(); };
}

QDateTime FechaEnvioPedido(qint64 pedId) {
  QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion)));
  q.prepare(QStringLiteral("SELECT PED_ENVIADO FROM CO_PEDIDOS WHERE PED_ID = :PED_ID"));
  q.bindValue(QStringLiteral(":PED_ID"), pedId);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q.next() ? q.value(0).toDateTime() : QDateTime();
}

int LineasSinEnviar(qint64 pedId) {
  QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion)));
  q.prepare(QStringLiteral("SELECT COUNT(*) FROM CO_PED_LINEAS WHERE PLI_PED_ID = :PED_ID AND PLI_ENVIADO IS NULL"));
  q.bindValue(QStringLiteral(":PED_ID"), pedId);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q.next() ? q.value(0).toInt() : 0;
}

void AnotarLineasEnviadas(const std::vector<qint64>& lineas) {
  if (lineas.empty()) return;
  const QString conexion = QString::fromLatin1(TdmData::NombreConexion);
  TTransaccion t(conexion);
  QSqlQuery q(QSqlDatabase::database(conexion));
  q.prepare(QStringLiteral("UPDATE CO_PED_LINEAS SET PLI_ENVIADO = CURRENT_TIMESTAMP WHERE PLI_ID = :PLI_ID"));
  for (qint64 l : lineas) {
    q.bindValue(QStringLiteral(":PLI_ID"), l);
    if (!q.exec())
      throw EDatabaseError(_("El Pedido se ha enviado, pero no se ha podido anotar el envío.") + SaltosLinea(2) +
                           MensajeServidor(q.lastError()));
  }
  t.Commit();
}

void AnotarEnvioPedido(qint64 pedId) {
  QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion)));
  q.prepare(QStringLiteral("UPDATE CO_PEDIDOS SET PED_ENVIADO = CURRENT_TIMESTAMP WHERE PED_ID = :PED_ID"));
  q.bindValue(QStringLiteral(":PED_ID"), pedId);
  if (!q.exec())
    throw EDatabaseError(_("El Pedido se ha enviado, pero no se ha podido anotar el envío.") + SaltosLinea(2) +
                         MensajeServidor(q.lastError()));
}

TEntornoPedidoElectronico& EntornoPedidoElectronico() {
  static TEntornoPedidoElectronico entorno;
  return entorno;
}

// --- the status window ---------------------------------------------------------------------------

TfrmPedido_eMail::TfrmPedido_eMail(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(QStringLiteral("frmPedido_eMail"));
  setWindowTitle(_("Envío de Pedidos por e-Mail"));
  auto* l = new QVBoxLayout(Cuerpo());
  lblEstado = new QLabel(Cuerpo());
  lblEstado->setObjectName(QStringLiteral("lblEstado"));
  lblEstado->setAlignment(Qt::AlignCenter);
  QFont letra = lblEstado->font();
  letra.setBold(true);
  letra.setPixelSize(19);
  lblEstado->setFont(letra);
  l->addWidget(lblEstado);
  MostrarEstado(QString());
  resize(420, 140);
}

TfrmPedido_eMail* TfrmPedido_eMail::Crear(QWidget* propietario) {
  auto* f = TfrmFicha::Create<TfrmPedido_eMail>(propietario);
  for (QToolButton* b : {f->btnNou, f->btnGuardar, f->btnBorrar, f->btnPrimer, f->btnAnterior, f->btnSeguent,
                         f->btnUltim, f->btnImprimir, f->btnDisenador})
    b->hide();
  f->btnSortir->setEnabled(false);
  f->PanelTienda->hide();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return f;
}

void TfrmPedido_eMail::MostrarEstado(const QString& texto, bool terminado) {
  lblEstado->setText(texto);
  lblEstado->setStyleSheet(terminado ? QStringLiteral("color: black;") : QStringLiteral("color: grey;"));
  lblEstado->repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmPedido_eMail::LeerConfiguracion(qint64 proveedor) {
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName()));
  q.prepare(QStringLiteral(
      "SELECT P.PRV_CUENTA, P.PRV_E_MAIL_PEDIDOS, P.PRV_LIBRE_1, E.EMP_E_MAIL, E.EMP_NOMBRE_COMERCIAL, "
      "C.CFG_E_MAIL_PEDIDOS, C.CFG_E_MAIL_PEDIDOS_SERVIDOR, C.CFG_E_MAIL_PEDIDOS_LOGIN, "
      "C.CFG_E_MAIL_PEDIDOS_PASSWORD, C.CFG_E_MAIL_PEDIDOS_AUTENTIFICA, C.CFG_EMP_ID "
      "FROM PR_PROVEEDORES P CROSS JOIN (SELECT FIRST 1 * FROM AX_CONFIG) C "
      "LEFT JOIN AX_EMPRESAS E ON E.ID = C.CFG_EMP_ID WHERE P.ID = :PRV_ID"));
  q.bindValue(QStringLiteral(":PRV_ID"), proveedor);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  Config = {};
  optica_ = 0;
  if (!q.next()) return;
  auto texto = [&](int i) { return q.value(i).toString().trimmed(); };
  Config.cuenta = texto(0);
  Config.emailPedidos = texto(1);
  Config.libre1 = texto(2);
  Config.emailOptica = texto(3);
  Config.nombreOptica = texto(4);
  Config.remitente = texto(5);
  Config.servidor = texto(6);
  Config.login = q.value(7).toString();
  Config.password = q.value(8).toString();
  Config.autentifica = !q.value(9).isNull() && q.value(9).toInt() != 0;
  optica_ = q.value(10).toLongLong();
}

bool TfrmPedido_eMail::FaltanAjustes(const QStringList& delFabricante, const std::function<void()>& pagina,
                                     bool conEmailOptica) {
  // Everything missing is said at once, the maker's settings first, then the shop's e-mail; each
  // place where something is missing opens.
  const bool sinEmail = conEmailOptica && Config.emailOptica.isEmpty();
  if (delFabricante.isEmpty() && !sinEmail) return true;
  QStringList faltan = delFabricante;
  if (sinEmail) faltan << _("Debe especificar el e-Mail de la Óptica");
  MostrarAviso(faltan.join(QLatin1Char('\n')));
  if (!delFabricante.isEmpty() && pagina) pagina();
  if (sinEmail) AbrirDatosOptica();
  return false;
}

bool TfrmPedido_eMail::ComprobarIndo() {
  LeerConfiguracion(kIndo);
  auto pagina = [] {
    if (Servicios().Marco.MostrarPedido) Servicios().Marco.MostrarPedido(TFabricantePedido::Indo);
  };
  QStringList faltan;
  if (Config.cuenta.isEmpty()) faltan << _("Debe especificar el nº de Cuenta de INDO");
  if (Config.emailPedidos.isEmpty()) faltan << _("Debe especificar el e-Mail de Pedidos de INDO");
  return FaltanAjustes(faltan, pagina);
}

bool TfrmPedido_eMail::ComprobarCooper() {
  LeerConfiguracion(kCooper);
  auto pagina = [] {
    if (Servicios().Marco.MostrarPedido) Servicios().Marco.MostrarPedido(TFabricantePedido::Cooper);
  };
  QStringList faltan;
  if (Config.cuenta.isEmpty()) faltan << _("Debe especificar el nº de Cuenta de COOPERVISION");
  if (Config.emailPedidos.isEmpty()) faltan << _("Debe especificar el e-Mail de Pedidos de COOPERVISION");
  return FaltanAjustes(faltan, pagina);
}

bool TfrmPedido_eMail::ComprobarCiba() {
  LeerConfiguracion(kCiba);
  auto pagina = [] {
    if (Servicios().Marco.MostrarPedido) Servicios().Marco.MostrarPedido(TFabricantePedido::Ciba);
  };
  QStringList faltan;
  if (Config.cuenta.isEmpty()) faltan << _("Debe especificar el nº de Cuenta de CIBA Visión");
  if (Config.libre1.isEmpty()) faltan << _("Debe especificar la Contraseña de Pedidos Electrónicos de CIBA Visión");
  if (Config.emailPedidos.isEmpty()) faltan << _("Debe especificar el e-Mail de Pedidos de CIBA Visión");
  return FaltanAjustes(faltan, pagina);
}

bool TfrmPedido_eMail::ComprobarEssilor() {
  LeerConfiguracion(kEssilor);
  auto pagina = [] {
    if (Servicios().Marco.MostrarPedido) Servicios().Marco.MostrarPedido(TFabricantePedido::Essilor);
  };
  QStringList faltan;
  if (Config.cuenta.isEmpty()) faltan << _("Debe especificar el nº de Cuenta de ESSILOR");
  const QString dir = TLentoraIni().Ini().ReadString(QStringLiteral("OPSYS"), QStringLiteral("Directorio"), QStringLiteral("C:"));
  if (!QFileInfo(EnCarpeta(dir, QStringLiteral("Opsys.exe"))).isFile())
    faltan << _("No está configurada correctamente la ubicación del programa OPSYS");
  return FaltanAjustes(faltan, pagina, false);
}

bool TfrmPedido_eMail::ComprobarPrats() {
  LeerConfiguracion(kPrats);
  auto pagina = [] {
    if (Servicios().Marco.MostrarPedido) Servicios().Marco.MostrarPedido(TFabricantePedido::Prats);
  };
  QStringList faltan;
  if (Config.cuenta.isEmpty()) faltan << _("Debe especificar el nº de Cuenta de PRATS");
  TLentoraIni lentora;
  TIniFile& ini = lentora.Ini();
  const QString seccion = QStringLiteral("PRATS Online");
  const QString dir = ini.ReadString(seccion, QStringLiteral("Directorio"), QStringLiteral("C:"));
  if (!QFileInfo(EnCarpeta(dir, QStringLiteral("OnLine.exe"))).isFile())
    faltan << _("No está configurada correctamente la ubicación del programa PRATS Online");
  if (ini.ReadString(seccion, QStringLiteral("Fichero_Importacion")).trimmed().isEmpty() ||
      ini.ReadString(seccion, QStringLiteral("Fichero_Exportacion")).trimmed().isEmpty())
    faltan << _("Debe especificar los Archivos de Importación/Exportación de PRATS Online");
  return FaltanAjustes(faltan, pagina, false);
}

bool TfrmPedido_eMail::ComprobarHoya() {
  LeerConfiguracion(kHoya);
  auto pagina = [] {
    if (Servicios().Marco.MostrarPedido) Servicios().Marco.MostrarPedido(TFabricantePedido::Hoya);
  };
  QStringList faltan;
  if (Config.cuenta.isEmpty()) faltan << _("Debe especificar el nº de Cuenta de HOYA");
  const QString dir = TLentoraIni().Texto(ClaveIni::HoyalogDirectorio);
  if (dir.trimmed().isEmpty() || !QFileInfo(TdmPedido_Hoya::FicheroPedidos(dir)).isFile() ||
      !QFileInfo(TdmPedido_Hoya::FicheroLentes(dir)).isFile())
    faltan << _("No está configurada correctamente la ubicación del programa HOYALOG");
  return FaltanAjustes(faltan, pagina, false);
}

void TfrmPedido_eMail::AbrirDatosOptica() {
  // The shop whose address was checked: the installation's, which may not be the session's.
  try {
    TfrmFicha::CreateConId<TfrmDatosOptica>(nullptr, optica_ > 0 ? optica_ : IdOptica);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

// --- checks of the order window's lines -----------------------------------------------------------

bool TfrmPedido_eMail::ComprobarLentesPrats(TClientDataSet& lineas) {
  if (lineas.RecordCount() != 2) {
    MostrarAviso(_("El envío automático por Internet, está preparado solo para Pedidos con las 2 lentes de una gafa"));
    return false;
  }
  const TField* diametro = lineas.FindField(QStringLiteral("PLI_CRIS_DIAMETRO"));
  for (int r = 0; r < lineas.RecordCount(); ++r)
    if (!diametro || lineas.ValueAt(r, diametro->Index()).isNull()) {
      MostrarAviso(_("Falta especificar el Diámetro en alguna de las Lentes"));
      return false;
    }
  return true;
}

bool TfrmPedido_eMail::ComprobarLentillasCooper(TClientDataSet& lineas) {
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
    const QString referencia = q.next() ? q.value(0).toString().trimmed() : QString();
    q.finish();
    if (referencia.isEmpty()) {
      MostrarAviso(_("Alguna de las Lentillas tiene los datos incompletos.") + SaltosLinea(1) +
                   _("Debe volver a la Venta para identificar el Producto, y volver a realizar el Pedido"));
      return false;
    }
  }
  return true;
}

// --- Indo ------------------------------------------------------------------------------------------

bool TfrmPedido_eMail::EnviarPedido_Indo(qint64 PED_ID, QWidget* propietario) {
  TVentanaCanal ventana{Crear(propietario)};
  TfrmPedido_eMail* f = ventana.f;
  if (!f->ComprobarIndo()) return false;
  f->MostrarEstado(_("Preparando Datos"));

  TDatosPedidoIndo datos;
  datos.pedId = PED_ID;
  datos.cuenta = f->Config.cuenta;
  {
    // Every line of the order not sent yet, so that those left out can be named; a line that
    // went in an earlier send is never sent again.
    QSqlQuery q(QSqlDatabase::database(f->cdsDatos->ConnectionName()));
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
  // A private folder: two sends in one minute get the same name.
  const QString temporal = EntornoPedidoElectronico().carpetaTemporal;
  QTemporaryDir carpeta(QDir(temporal.isEmpty() ? QDir::tempPath() : temporal).filePath(QStringLiteral("Pedido-XXXXXX")));
  if (!carpeta.isValid()) throw EMensajeUsuario(_("No se ha podido crear el archivo temporal del Pedido."));
  TFicheroIndo fichero;
  try {
    const TPaginaCodigos pagina("WINDOWS-1252");
    fichero = pedido.GuardarFichero(carpeta.path(), pagina);
  } catch (const EFicheroPedido& e) {
    throw EMensajeUsuario(e.Mensaje());
  }
  if (fichero.ventas == 0) {
    // Every sale was left out (already named): an empty order is no order.
    QFile::remove(fichero.fichero);
    MostrarAviso(_("No hay Pedidos a Enviar"));
    return false;
  }
  TEnvio envio;
  envio.carpetaCopia = QStringLiteral("Indo");
  envio.cabecerasIndo = true;
  const bool enviado = f->EnviarFichero(PED_ID, fichero.fichero, envio);
  if (enviado) AnotarLineasEnviadas(fichero.lineasEnviadas);
  // Not sent and the program's folder would not take it: the file stays where it was written.
  if (!enviado && QFile::exists(fichero.fichero)) carpeta.setAutoRemove(false);
  return enviado;
}

namespace {

// The private folder an order file is written in: two sends in one minute get the same name.
std::unique_ptr<QTemporaryDir> CarpetaPedido() {
  const QString temporal = EntornoPedidoElectronico().carpetaTemporal;
  auto carpeta = std::make_unique<QTemporaryDir>(
      QDir(temporal.isEmpty() ? QDir::tempPath() : temporal).filePath(QStringLiteral("Pedido-XXXXXX")));
  if (!carpeta->isValid()) throw EMensajeUsuario(_("No se ha podido crear el archivo temporal del Pedido."));
  return carpeta;
}

// One warning naming the order lines that do not go, and why.
void AvisarExcluidas(const QStringList& excluidas) {
  if (excluidas.isEmpty()) return;
  MostrarAviso(_("Estas líneas del Pedido no se envían:") + SaltosLinea(1) + excluidas.join(QStringLiteral("\n")));
}

QString NombreLinea(const QSqlQuery& q, int nombre, int id) {
  const QString n = q.value(nombre).toString().trimmed();
  return QStringLiteral(" - ") + (n.isEmpty() ? _("Línea %1").arg(q.value(id).toLongLong()) : n);
}

}  // namespace

bool TfrmPedido_eMail::EnviarPedido_Cooper(qint64 PED_ID, QWidget* propietario) {
  // The lines first: an order with none to send asks for no settings.
  std::vector<TLineaPedidoCooper> lineas;
  QStringList excluidas;
  {
    QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion)));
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
      if (!q.value(7).isNull()) l.unidadesCaja = q.value(7).toLongLong();
      l.modelo = q.value(8).toString();
      lineas.push_back(std::move(l));
    }
  }
  if (lineas.empty()) {
    MostrarAviso(_("No hay Pedidos a Enviar"));
    return false;
  }
  TVentanaCanal ventana{Crear(propietario)};
  TfrmPedido_eMail* f = ventana.f;
  if (!f->ComprobarCooper()) return false;
  f->MostrarEstado(_("Preparando Datos"));
  std::unique_ptr<QTemporaryDir> carpeta = CarpetaPedido();
  QString fichero;
  try {
    const TPaginaCodigos pagina("WINDOWS-1252");
    fichero = QDir(carpeta->path()).filePath(NombreFicheroCooper(Ahora(), f->Config.cuenta, PED_ID));
    GuardarRegistros(fichero, RegistrosCooper(f->Config.cuenta, lineas, pagina));
  } catch (const EFicheroPedido& e) {
    MostrarAviso(_("No se envía el Pedido:") + SaltosLinea(1) + e.Mensaje());
    return false;
  }
  AvisarExcluidas(excluidas);
  TEnvio envio;
  envio.carpetaCopia = QStringLiteral("Cooper");
  const bool enviado = f->EnviarFichero(PED_ID, fichero, envio);
  // Not sent and the program's folder would not take it: the file stays where it was written.
  if (!enviado && QFile::exists(fichero)) carpeta->setAutoRemove(false);
  if (enviado) AnotarLineasEnviadas(Claves(lineas));
  return enviado;
}

bool TfrmPedido_eMail::EnviarPedido_Ciba(qint64 PED_ID, QWidget* propietario) {
  TVentanaCanal ventana{Crear(propietario)};
  TfrmPedido_eMail* f = ventana.f;
  if (!f->ComprobarCiba()) return false;
  f->MostrarEstado(_("Preparando Datos"));
  std::vector<TLineaPedidoCiba> lineas;
  QStringList excluidas;
  {
    QSqlQuery q(QSqlDatabase::database(f->cdsDatos->ConnectionName()));
    q.prepare(QStringLiteral(
        "SELECT L.PLI_ID, L.PLI_NOMBRE, P.VPR_VTA_ID, M.ID, M.MAR_REF_FABRICANTE, L.PLI_UNIDADES, L.PLI_MODELO, "
        "L.PLI_LENT_CURVA_BASE, L.PLI_LENT_ESFERA, L.PLI_LENT_DIAMETRO, L.PLI_LENT_COLOR, L.PLI_LENT_CILINDRO, "
        "L.PLI_LENT_EJE FROM CO_PED_LINEAS L LEFT JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.PLI_VPR_ID "
        "LEFT JOIN PR_MARCAS M ON M.ID = L.PLI_MAR_ID "
        "WHERE L.PLI_PED_ID = :PED_ID AND L.PLI_ENVIADO IS NULL "
        "ORDER BY P.VPR_VTA_ID, L.PLI_IZQUIERDO, L.PLI_ID"));
    q.bindValue(QStringLiteral(":PED_ID"), PED_ID);
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
    auto real = [&](int i) { return q.value(i).isNull() ? std::nullopt : std::optional<double>(q.value(i).toDouble()); };
    auto entero = [&](int i) { return q.value(i).isNull() ? std::nullopt : std::optional<qint64>(q.value(i).toLongLong()); };
    while (q.next()) {
      if (q.value(2).isNull()) {
        excluidas << NombreLinea(q, 1, 0) + _(": no viene de una Venta");
        continue;
      }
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
  if (lineas.empty()) {
    AvisarExcluidas(excluidas);
    MostrarAviso(_("No hay Pedidos a Enviar"));
    return false;
  }
  std::unique_ptr<QTemporaryDir> carpeta = CarpetaPedido();
  const QString fichero = QDir(carpeta->path()).filePath(NombreFicheroCiba(Ahora(), PED_ID));
  try {
    const TPaginaCodigos pagina("WINDOWS-1252");
    GuardarRegistros(fichero, RegistrosCiba(lineas, pagina));
  } catch (const EFicheroPedido& e) {
    MostrarAviso(_("No se envía el Pedido:") + SaltosLinea(1) + e.Mensaje());
    return false;
  }
  AvisarExcluidas(excluidas);
  TEnvio envio;
  envio.carpetaCopia = QStringLiteral("Ciba");
  envio.copiaOculta = true;
  envio.lineasCuerpo = {QStringLiteral("User: [") + f->Config.cuenta + QStringLiteral("]"),
                        QStringLiteral("Password: [") + f->Config.libre1 + QStringLiteral("]")};
  envio.secreto = f->Config.libre1;
  const bool enviado = f->EnviarFichero(PED_ID, fichero, envio);
  // Not sent and the program's folder would not take it: the file stays where it was written.
  if (!enviado && QFile::exists(fichero)) carpeta->setAutoRemove(false);
  if (enviado) AnotarLineasEnviadas(Claves(lineas));
  return enviado;
}

namespace {

// An order lens of the glasses channels, with what each channel takes of it.
struct TLenteOrden {
  TLineaPedidoEssilor lente;  // the powers, the side, the brand's reference and the supplements
  qint64 id = 0;              // PLI_ID
  qint64 lineaVenta = 0;      // PLI_VPR_ID
  qint64 cliente = 0;         // VTA_CLI_ID
  bool izquierdo = false;     // PLI_IZQUIERDO = 1
  QString marca, libre1;      // MAR_MARCA, MAR_LIBRE_1
};

// The order's lines not sent yet that come from a sale and have a brand, by sale, right lens
// first; the others are named in `excluidas`.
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
  auto entero = [&](int i) { return q.value(i).isNull() ? std::nullopt : std::optional<qint64>(q.value(i).toLongLong()); };
  auto real = [&](int i) { return q.value(i).isNull() ? std::nullopt : std::optional<double>(q.value(i).toDouble()); };
  std::vector<TLenteOrden> lentes;
  while (q.next()) {
    if (q.value(2).isNull()) {
      excluidas << NombreLinea(q, 1, 0) + _(": no viene de una Venta");
      continue;
    }
    if (q.value(3).isNull()) {
      excluidas << NombreLinea(q, 1, 0) + _(": no tiene Marca");
      continue;
    }
    TLenteOrden o;
    TLineaPedidoEssilor& l = o.lente;
    l.nombre = q.value(1).toString();
    l.venta = entero(2);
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
  for (TLenteOrden& o : lentes) {
    q.bindValue(QStringLiteral(":VPR"), o.lineaVenta);
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
    while (q.next()) o.lente.suplementos.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    q.finish();
  }
  return lentes;
}

}  // namespace

bool TfrmPedido_eMail::EnviarPedido_Essilor(qint64 PED_ID, QWidget* propietario) {
  TVentanaCanal ventana{Crear(propietario)};
  TfrmPedido_eMail* f = ventana.f;
  if (!f->ComprobarEssilor()) return false;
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
    q.bindValue(QStringLiteral(":ID"), f->optica_ > 0 ? f->optica_ : IdOptica);
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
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
    pedido.Rellenar(datos);
    const TPaginaCodigos pagina("WINDOWS-1252");
    pedido.GuardarFichero(fichero, pagina);
  } catch (const EFicheroPedido& e) {
    MostrarAviso(_("No se envía el Pedido:") + SaltosLinea(1) + e.Mensaje());
    return false;
  }
  AvisarExcluidas(excluidas);
  if (!Lanzar(EnCarpeta(dir, QStringLiteral("Opsys.exe")), {QStringLiteral("/i")}, dir)) {
    MostrarAviso(_("No se ha podido arrancar el programa OPSYS: el Pedido queda en ") + QDir::toNativeSeparators(fichero));
    return false;
  }
  AnotarLineasEnviadas(ids);
  return true;
}

bool TfrmPedido_eMail::EnviarPedido_Prats(qint64 PED_ID, QWidget* propietario) {
  TVentanaCanal ventana{Crear(propietario)};
  TfrmPedido_eMail* f = ventana.f;
  if (!f->ComprobarPrats()) return false;
  f->MostrarEstado(_("Preparando Datos"));
  TLentoraIni lentora;
  const QString seccion = QStringLiteral("PRATS Online");
  const QString dir = lentora.Ini().ReadString(seccion, QStringLiteral("Directorio"), QStringLiteral("C:"));
  const QString importacion = lentora.Ini().ReadString(seccion, QStringLiteral("Fichero_Importacion")).trimmed();
  QStringList excluidas;
  const std::vector<TLenteOrden> lentes =
      LentesPedido(QSqlDatabase::database(f->cdsDatos->ConnectionName()), PED_ID, excluidas);
  const std::vector<qint64> ids = Claves(lentes);
  // One pair: the two lenses of one glasses job.
  if (lentes.size() != 2) {
    AvisarExcluidas(excluidas);
    MostrarAviso(_("El envío automático por Internet, está preparado solo para Pedidos con las 2 lentes de una gafa"));
    return false;
  }
  auto lente = [&](size_t i) {
    const TLineaPedidoEssilor& l = lentes[i].lente;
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
    MostrarAviso(_("No se ha podido arrancar el programa PRATS Online: el Pedido queda en ") +
                 QDir::toNativeSeparators(importacion));
    return false;
  }
  AnotarLineasEnviadas(ids);
  f->MostrarEstado(_("ENVIADO"), true);
  Pausa(EntornoPedidoElectronico().pausaEnviadoMs);
  return true;
}

namespace {
Plataforma::TConexionAccess ConexionAccess() {
  TLentoraIni ini;
  return {ini.Texto(ClaveIni::AccessConexion), ini.Texto(ClaveIni::AccessIdentidad)};
}
}  // namespace

bool TfrmPedido_eMail::EnviarPedido_Hoya(qint64 PED_ID, QWidget* propietario) {
  TVentanaCanal ventana{Crear(propietario)};
  TfrmPedido_eMail* f = ventana.f;
  if (!f->ComprobarHoya()) return false;
  f->MostrarEstado(_("Preparando Datos"));
  QStringList excluidas;
  const std::vector<TLenteOrden> lentes =
      LentesPedido(QSqlDatabase::database(f->cdsDatos->ConnectionName()), PED_ID, excluidas);
  std::vector<TLentePedidoHoya> hoya;
  for (const TLenteOrden& o : lentes) {
    const TLineaPedidoEssilor& l = o.lente;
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
  AnotarLineasEnviadas(Claves(lentes));
  AbrirHoyalog();
  return true;
}

bool TfrmPedido_eMail::EnviarPedido_Hispano(qint64 PED_ID, QWidget* propietario) {
  TVentanaCanal ventana{Crear(propietario)};
  TfrmPedido_eMail* f = ventana.f;
  TdmPedido_Hispano modulo(TLentoraIni().Texto(ClaveIni::HispanolabDirectorio), ConexionAccess());
  if (!modulo.Conectar()) return false;
  f->MostrarEstado(_("Preparando Datos"));
  QStringList excluidas;
  const std::vector<TLenteOrden> lentes =
      LentesPedido(QSqlDatabase::database(f->cdsDatos->ConnectionName()), PED_ID, excluidas);
  AvisarExcluidas(excluidas);
  std::vector<qint64> pasadas;
  auto valor = [](const auto& o) { return o ? QVariant(*o) : QVariant(); };
  // One job per sale, whole or not at all: what a sale cannot pass leaves the others going.
  for (size_t i = 0; i < lentes.size();) {
    size_t fin = i;
    while (fin < lentes.size() && lentes[fin].lente.venta == lentes[i].lente.venta) ++fin;
    const qint64 venta = lentes[i].lente.venta.value_or(0);
    const QString alias = QStringLiteral("Vta. %1").arg(venta);
    QStringList problemas;
    for (size_t k = i; k < fin; ++k) {
      const TLenteOrden& o = lentes[k];
      const int lado = (o.lente.derecho ? 1 : 0) + 2 * (o.izquierdo ? 1 : 0);
      if (lado != 1 && lado != 2) problemas << o.lente.nombre + _(": no es de un solo lado (derecho o izquierdo)");
      bool ok = false;
      o.lente.codigo.value_or(QString()).trimmed().toLongLong(&ok);
      if (!ok)
        problemas << o.lente.nombre + _(": la Referencia de Fabricante de la Marca %1 no es un número entero").arg(o.marca);
      for (const auto& s : o.lente.suplementos) {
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
    if (job != -1) {
      for (size_t k = i; k < fin; ++k) {
        const TLenteOrden& o = lentes[k];
        const TLineaPedidoEssilor& l = o.lente;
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
  return !pasadas.empty();
}

bool TfrmPedido_eMail::EnviarFichero(qint64 pedId, const QString& fichero, const TEnvio& envio) {
  QString numero;
  QDate fecha;
  {
    QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName()));
    q.prepare(QStringLiteral("SELECT PED_NUMERO, PED_FECHA FROM CO_PEDIDOS WHERE PED_ID = :PED_ID"));
    q.bindValue(QStringLiteral(":PED_ID"), pedId);
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
    if (q.next()) {
      numero = q.value(0).toString();
      fecha = q.value(1).toDate();
    }
  }
  QFile f(fichero);
  if (!f.open(QIODevice::ReadOnly)) throw EMensajeUsuario(_("No se ha podido leer el Pedido."));
  const QByteArray bytes = f.readAll();
  f.close();

  const TEntornoPedidoElectronico& entorno = EntornoPedidoElectronico();
  TCuentaCorreo cuenta;
  cuenta.servidor = Config.servidor;
  cuenta.puerto = entorno.puertoSmtp;
  cuenta.autenticacion = Config.autentifica;
  cuenta.login = Config.login;
  cuenta.password = Config.password;
  cuenta.segundosEspera = entorno.segundosEspera;
  cuenta.cifradoObligatorio = !envio.secreto.isEmpty();

  TMensajeCorreo m;
  m.remitente = Config.remitente;
  m.nombreRemitente = Config.nombreOptica;
  for (const QString& a : Config.emailPedidos.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
    if (!a.trimmed().isEmpty()) m.para << a.trimmed();
  if (envio.copiaOculta)
    m.copiaOculta = {Config.emailOptica};
  else
    m.copia = {Config.emailOptica};
  m.responderA = Config.emailOptica;
  m.acuseRecibo = Config.emailOptica;
  m.asunto = _("Pedido electrónico ");
  m.cuerpo = _("Según Pedido nº ") + numero + _(" del ") + QLocale::c().toString(fecha, QStringLiteral("dd/MM/yyyy"));
  for (const QString& l : envio.lineasCuerpo) m.cuerpo += QStringLiteral("\r\n") + l;
  m.adjuntos.push_back({QFileInfo(fichero).fileName(), bytes, QStringLiteral("text/plain")});
  if (envio.cabecerasIndo)
    // Indo's order mailbox knows the mails of the shops by these.
    m.cabeceras = {{QStringLiteral("X-Mailer"), QStringLiteral("Microsoft Outlook Express 6.00.2600.0000")},
                   {QStringLiteral("X-Priority"), QStringLiteral("3")},
                   {QStringLiteral("X-MSMail-Priority"), QStringLiteral("Normal")},
                   {QStringLiteral("X-MimeOLE"), QStringLiteral("Produced By Microsoft MimeOLE V6.00.2600.0000")}};

  MostrarEstado(_("Enviando Datos"));
  QByteArray enviado;
  try {
    SinBloquear([&] { EnviarCorreo(cuenta, m, &enviado); });
  } catch (const ECorreo& e) {
    // The file is kept where the shop looks for it, to send it by hand, readable by its owner only.
    const QString copia = QDir(CarpetaPrograma()).filePath(QFileInfo(fichero).fileName());
    QFile::remove(copia);
    if (QFile::copy(fichero, copia)) {
      QFile::setPermissions(copia, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      QFile::remove(fichero);
    }
    QString texto = _("No se ha podido enviar el e-Mail con el Pedido,") + SaltosLinea(1) +
                    _("vuelva a probarlo en unos minutos.") + SaltosLinea(1) +
                    _("Si sigue sin poder enviarlo, póngase en contacto con su Proveedor de Correo");
    // Why, when it is that the server would not encrypt what carries the password.
    if (!envio.secreto.isEmpty() && e.Mensaje().contains(QLatin1String("STARTTLS")))
      texto += SaltosLinea(2) + _("El Pedido lleva la Contraseña de Pedidos Electrónicos: solo se envía por una "
                                  "conexión cifrada, y el servidor de correo no la ofrece (STARTTLS).");
    MostrarError(texto);
    return false;
  }
  if (!envio.secreto.isEmpty()) {
    // The copy keeps the mail as sent but for the password.
    TMensajeCorreo copia = m;
    copia.cuerpo.replace(QStringLiteral("[") + envio.secreto + QStringLiteral("]"), QStringLiteral("[********]"));
    try {
      enviado = GenerarCorreo(copia);
    } catch (const ECorreo&) {
      enviado.clear();  // no copy rather than one with the password
    }
  }
  // The copy is a convenience: a folder that cannot be written leaves the mail sent.
  const QString logs = QStringLiteral("Logs/Pedidos On-Line/") + envio.carpetaCopia;
  QDir programa(CarpetaPrograma());
  if (!enviado.isEmpty() && programa.mkpath(logs))
    Plataforma::GuardarBytes(
        QDir(programa.filePath(logs)).filePath(QLocale::c().toString(Ahora(), QStringLiteral("dd-MM-yyyy HH_mm_ss")) +
                                               QStringLiteral(".eml")),
        enviado);
  MostrarEstado(_("ENVIADO"), true);
  QFile::remove(fichero);
  Pausa(entorno.pausaEnviadoMs);
  return true;
}

// --- the makers' programs ------------------------------------------------------------------------

void TfrmPedido_eMail::AbrirPratsOnLine() {
  // Another program's window cannot be found from here: it counts as not running.
  const QString directorio = TLentoraIni().Ini().ReadString(QStringLiteral("PRATS Online"), QStringLiteral("Directorio"));
  if (directorio.trimmed().isEmpty()) return;
  Lanzar(QDir(directorio).filePath(QStringLiteral("OnLine.exe")), {}, directorio);
}

void TfrmPedido_eMail::AbrirHoyalog() {
  const QString directorio = TLentoraIni().Ini().ReadString(QStringLiteral("HOYALOG"), QStringLiteral("Directorio"));
  if (directorio.trimmed().isEmpty()) return;
  const QString bin = QDir(directorio).filePath(QStringLiteral("Hoyalog/Bin"));
  Lanzar(QDir(bin).filePath(QStringLiteral("LOC.exe")), {}, bin);
}

QString EnCarpeta(const QString& carpeta, const QString& nombre) {
  const QDir d(carpeta);
  for (const QString& f : d.entryList(QDir::Files))
    if (f.compare(nombre, Qt::CaseInsensitive) == 0) return d.filePath(f);
  return d.filePath(nombre);
}
