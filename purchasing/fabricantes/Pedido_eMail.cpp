/*
 * Routes a purchase order to its maker's channel and mails the order file. Channels sit in one
 * process-wide list keyed by supplier, which registration fills and the lookups read. A channel
 * opens the status window, loads the settings with LeerConfiguracion, has them checked by
 * FaltanAjustes and hands its file to EnviarFichero, which works from the Config that reading
 * left, so the reading has to come first. EnviarFichero marks nothing as sent: the send notes on
 * the order and its lines are separate calls for after the mail has gone.
 */
#include "purchasing/fabricantes/Pedido_eMail.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <vector>

#include "dataset/Transaccion.h"
#include "frame/admin/DatosOptica.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Correo.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Ficheros.h"
#include "purchasing/fabricantes/Canal.h"

namespace {

// Lookups go by either side: by supplier key for sending, by canal.fabricante for starting the
// maker's program.
struct TCanalRegistrado {
  qint64 proveedor;
  TCanalPedido canal;
};

// Built on first use, so a registration made during start-up finds the list ready whatever the
// order of initialisation.
std::vector<TCanalRegistrado>& Registrados() {
  static std::vector<TCanalRegistrado> canales;
  return canales;
}

QString CarpetaPrograma() {
  const auto& e = EntornoPedidoElectronico();
  return e.carpetaPrograma.isEmpty() ? QCoreApplication::applicationDirPath() : e.carpetaPrograma;
}

// Runs `trabajo` on a thread of its own while the windows keep painting; what it throws is
// thrown here.
void SinBloquear(const std::function<void()>& trabajo) {
  // Written by the worker and read here only after wait(), so it needs no lock.
  std::exception_ptr fallo;
  std::unique_ptr<QThread> hilo(QThread::create([&] {
    try {
      trabajo();
    } catch (...) {
      // An exception that left the thread's function would end the program, so it is carried over
      // to the calling thread.
      fallo = std::current_exception();
    }
  }));
  QEventLoop bucle;
  // Queued, so that quit() runs inside this loop: if the thread ends between the isFinished() test
  // and exec(), the pending event still stops the loop as soon as it starts.
  QObject::connect(hilo.get(), &QThread::finished, &bucle, &QEventLoop::quit, Qt::QueuedConnection);
  hilo->start();
  // User input is held back, so the user cannot start a second action while the first is still
  // running.
  if (!hilo->isFinished()) bucle.exec(QEventLoop::ExcludeUserInputEvents);
  // The job captures the caller's locals by reference; waiting for the thread to end keeps them
  // alive for as long as it can use them.
  hilo->wait();
  if (fallo) std::rethrow_exception(fallo);
}

// Joins names as a sentence does: A, B and C give "A, B y C", one name stays as it is, and an
// empty list gives an empty text.
QString Unir(const QStringList& nombres) {
  if (nombres.size() <= 1) return nombres.join(QString());
  return nombres.mid(0, nombres.size() - 1).join(QStringLiteral(", ")) + _(" y ") + nombres.last();
}

}  // namespace

// A supplier has one entry at most: registering the same key again replaces its channel in place.
void RegistrarCanalPedido(qint64 proveedor, TCanalPedido canal) {
  for (TCanalRegistrado& c : Registrados())
    if (c.proveedor == proveedor) {
      c.canal = std::move(canal);
      return;
    }
  Registrados().push_back({proveedor, std::move(canal)});
}

// A registered channel without an `enviar` function counts as none. The pointer goes into the
// shared list, so a later registration can invalidate it; use it at once rather than keeping it.
const TCanalPedido* CanalPedido(qint64 proveedor) {
  for (const TCanalRegistrado& c : Registrados())
    if (c.proveedor == proveedor && c.canal.enviar) return &c.canal;
  return nullptr;
}

// Lists the channels by the same test as CanalPedido, so the text names just those that can send.
QString TextoSinCanalPedido() {
  QStringList nombres;
  for (const TCanalRegistrado& c : Registrados())
    if (c.canal.enviar) nombres << c.canal.nombre;
  return _("Actualmente solo está preparado el envío de Pedidos por Internet a ") + Unir(nombres);
}

// The search is by maker, not by supplier key. Entries without a program are passed over, and the
// first one that has it is started.
void AbrirProgramaFabricante(TFabricantePedido fabricante) {
  for (const TCanalRegistrado& c : Registrados())
    if (c.canal.fabricante == fabricante && c.canal.abrirPrograma) {
      c.canal.abrirPrograma();
      return;
    }
}

QDateTime FechaEnvioPedido(qint64 pedId) {
  QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion)));
  q.prepare(QStringLiteral("SELECT PED_ENVIADO FROM CO_PEDIDOS WHERE PED_ID = :PED_ID"));
  q.bindValue(QStringLiteral(":PED_ID"), pedId);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // An order that does not exist and one whose PED_ENVIADO is null both come back as an invalid
  // date.
  return q.next() ? q.value(0).toDateTime() : QDateTime();
}

int LineasSinEnviar(qint64 pedId) {
  QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion)));
  q.prepare(QStringLiteral("SELECT COUNT(*) FROM CO_PED_LINEAS WHERE PLI_PED_ID = :PED_ID AND PLI_ENVIADO IS NULL"));
  q.bindValue(QStringLiteral(":PED_ID"), pedId);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q.next() ? q.value(0).toInt() : 0;
}

// The lines are marked in one transaction, and Commit is reached only when every update has
// worked. It is meant to run after the mail has gone, which is why the error text says that the
// order was sent. An empty list opens no transaction.
void AnotarLineasEnviadas(const std::vector<qint64>& lineas) {
  if (lineas.empty()) return;
  const QString conexion = QString::fromLatin1(TdmData::NombreConexion);
  TTransaccion t(conexion);
  QSqlQuery q(QSqlDatabase::database(conexion));
  // The time is the database server's, not that of the `reloj` the channels can be given. The
  // statement is prepared once and bound again for each line.
  q.prepare(QStringLiteral("UPDATE CO_PED_LINEAS SET PLI_ENVIADO = CURRENT_TIMESTAMP WHERE PLI_ID = :PLI_ID"));
  for (qint64 l : lineas) {
    q.bindValue(QStringLiteral(":PLI_ID"), l);
    if (!q.exec())
      throw EDatabaseError(_("El Pedido se ha enviado, pero no se ha podido anotar el envío.") + SaltosLinea(2) +
                           MensajeServidor(q.lastError()));
  }
  t.Commit();
}

// Overwrites an earlier date, so PED_ENVIADO holds the latest send. A key that matches no order
// changes nothing and raises no error.
void AnotarEnvioPedido(qint64 pedId) {
  QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion)));
  q.prepare(QStringLiteral("UPDATE CO_PEDIDOS SET PED_ENVIADO = CURRENT_TIMESTAMP WHERE PED_ID = :PED_ID"));
  q.bindValue(QStringLiteral(":PED_ID"), pedId);
  if (!q.exec())
    throw EDatabaseError(_("El Pedido se ha enviado, pero no se ha podido anotar el envío.") + SaltosLinea(2) +
                         MensajeServidor(q.lastError()));
}

// One object for the whole process, handed out by reference: a change made here is seen by the
// next send.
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
  // Starts with an empty text in the grey of work in progress.
  MostrarEstado(QString());
  resize(420, 140);
}

TfrmPedido_eMail* TfrmPedido_eMail::Crear(QWidget* propietario) {
  auto* f = TfrmFicha::Create<TfrmPedido_eMail>(propietario);
  for (QToolButton* b : {f->btnNou, f->btnGuardar, f->btnBorrar, f->btnPrimer, f->btnAnterior, f->btnSeguent,
                         f->btnUltim, f->btnImprimir, f->btnDisenador})
    b->hide();
  // Together with the ignored keys, this keeps the user from leaving the window through its exit
  // button while an order is under way.
  f->btnSortir->setEnabled(false);
  f->PanelTienda->hide();
  // Lets the window paint before the channel starts its work on this same thread.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return f;
}

// Grey means work in progress, black means finished. The label is repainted at once because
// callers go on working on this thread, and the text would otherwise not show until they returned
// to the event loop.
void TfrmPedido_eMail::MostrarEstado(const QString& texto, bool terminado) {
  lblEstado->setText(texto);
  lblEstado->setStyleSheet(terminado ? QStringLiteral("color: black;") : QStringLiteral("color: grey;"));
  lblEstado->repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmPedido_eMail::LeerConfiguracion(qint64 proveedor) {
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName()));
  // The one configuration row is joined to the supplier's. The shop comes by LEFT JOIN, so a
  // missing shop leaves its e-mail and name empty instead of losing the whole row.
  q.prepare(QStringLiteral(
      "SELECT P.PRV_CUENTA, P.PRV_E_MAIL_PEDIDOS, P.PRV_LIBRE_1, E.EMP_E_MAIL, E.EMP_NOMBRE_COMERCIAL, "
      "C.CFG_E_MAIL_PEDIDOS, C.CFG_E_MAIL_PEDIDOS_SERVIDOR, C.CFG_E_MAIL_PEDIDOS_LOGIN, "
      "C.CFG_E_MAIL_PEDIDOS_PASSWORD, C.CFG_E_MAIL_PEDIDOS_AUTENTIFICA, C.CFG_EMP_ID "
      "FROM PR_PROVEEDORES P CROSS JOIN (SELECT FIRST 1 * FROM AX_CONFIG) C "
      "LEFT JOIN AX_EMPRESAS E ON E.ID = C.CFG_EMP_ID WHERE P.ID = :PRV_ID"));
  q.bindValue(QStringLiteral(":PRV_ID"), proveedor);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // Cleared before the row is read: with no supplier or no configuration row the settings stay
  // empty, and the channel's checks report them as missing instead of using those of an earlier
  // reading.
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
  // Login and password are taken exactly as stored, untrimmed, since a blank can be part of them.
  Config.login = q.value(7).toString();
  Config.password = q.value(8).toString();
  Config.autentifica = !q.value(9).isNull() && q.value(9).toInt() != 0;
  optica_ = q.value(10).toLongLong();
}

bool TfrmPedido_eMail::FaltanAjustes(const QStringList& delFabricante, TFabricantePedido fabricante,
                                     bool conEmailOptica) {
  // Everything missing is said at once, the maker's settings first, then the shop's e-mail; each
  // place where something is missing opens.
  const bool sinEmail = conEmailOptica && Config.emailOptica.isEmpty();
  // With `conEmailOptica` false an empty shop e-mail does not count as missing.
  if (delFabricante.isEmpty() && !sinEmail) return true;
  QStringList faltan = delFabricante;
  if (sinEmail) faltan << _("Debe especificar el e-Mail de la Óptica");
  MostrarAviso(faltan.join(QLatin1Char('\n')));
  // The frame may not have supplied this callback; the warning has been shown by then in either
  // case.
  if (!delFabricante.isEmpty() && Servicios().Marco.MostrarPedido) Servicios().Marco.MostrarPedido(fabricante);
  if (sinEmail) AbrirDatosOptica();
  return false;
}

void TfrmPedido_eMail::AbrirDatosOptica() {
  // The shop whose address was checked: the installation's, which may not be the session's.
  try {
    // Without a configured shop (0) the session's shop card opens.
    TfrmFicha::CreateConId<TfrmDatosOptica>(nullptr, optica_ > 0 ? optica_ : IdOptica);
  } catch (const std::exception& e) {
    // A card that fails to open is reported here and goes no further, so FaltanAjustes still
    // returns its false.
    MostrarExcepcion(e);
  }
}

// Reads the file into memory, mails it and takes charge of it. Once sent, the file is deleted;
// after a mail failure it is moved to the program's folder, or stays where it was if the copy
// fails, which the caller can test by its existence. Mail failures give false, while a database
// error or an unreadable file throws before anything is sent.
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
  // A secret in the body makes encryption compulsory: the send has to fail rather than carry it in
  // clear.
  cuenta.cifradoObligatorio = !envio.secreto.isEmpty();

  TMensajeCorreo m;
  m.remitente = Config.remitente;
  m.nombreRemitente = Config.nombreOptica;
  // The setting may hold several addresses separated by ";" or ",". Blank pieces are dropped, so
  // "one; two, ;" gives two recipients.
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
    // SinBloquear throws the worker's exception again on this thread, which is what lets the catch
    // below see an ECorreo. `enviado` receives the mail for the kept copy.
    SinBloquear([&] { EnviarCorreo(cuenta, m, &enviado); });
  } catch (const ECorreo& e) {
    // The file is kept where the shop looks for it, to send it by hand, readable by its owner only.
    const QString copia = QDir(CarpetaPrograma()).filePath(QFileInfo(fichero).fileName());
    // QFile::copy does not overwrite, so a copy left by an earlier failure has to go first.
    QFile::remove(copia);
    if (QFile::copy(fichero, copia)) {
      QFile::setPermissions(copia, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      // The original goes only once its copy exists, so the order file is not lost.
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
    // The secret is looked for with its square brackets, so the channel has to write it that way
    // in the body: "[abc]" becomes "[********]". The brackets also keep a short secret from
    // matching inside other words or numbers.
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
  // `enviado` is empty when the masked mail could not be built, and then no copy is written.
  if (!enviado.isEmpty() && programa.mkpath(logs)) {
    const QString nombre = QLocale::c().toString(Canales::Ahora(), QStringLiteral("dd-MM-yyyy HH_mm_ss"));
    Plataforma::GuardarBytes(QDir(programa.filePath(logs)).filePath(nombre + QStringLiteral(".eml")), enviado);
  }
  MostrarEstado(_("ENVIADO"), true);
  QFile::remove(fichero);
  // Leaves "ENVIADO" on view for a moment before the caller goes on.
  Canales::Pausa(entorno.pausaEnviadoMs);
  return true;
}

// Returns the name with the letter case found on disk: asking for "DATOS.TXT" finds "Datos.txt".
// With no match, or no such folder, it gives the path with the name as asked, so the result does
// not prove that the file exists.
QString EnCarpeta(const QString& carpeta, const QString& nombre) {
  const QDir d(carpeta);
  for (const QString& f : d.entryList(QDir::Files))
    if (f.compare(nombre, Qt::CaseInsensitive) == 0) return d.filePath(f);
  return d.filePath(nombre);
}
