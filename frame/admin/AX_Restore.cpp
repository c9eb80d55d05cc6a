/*
 * Replaces the live database with one rebuilt from a backup, keeping the old file until the new
 * one has answered a query. btnCopiaClick makes the checks, closes the program's connections and
 * calls Restaurar, which restores to a trial file, shuts the database down and swaps the files by
 * renaming. The two names then pass through vivoPendiente and anteriorPendiente, so that
 * btnCopiaClick can connect again and either delete the old file or put it back. The order is
 * strict: the trial file must answer before the shutdown, and the connections must be closed
 * before any of it.
 */
#include "frame/admin/AX_Restore.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolButton>
#include <QUuid>

#include "frame/admin/AX_Backup.h"
#include "frame/data/Conexion.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Data.h"
#include "frame/data/IniFile.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Marco.h"
#include "frame/forms/Mensaje.h"
#include "platform/Procesos.h"

namespace {

// The administrator's login for the trial query and the session count; the program's own
// connections are not opened this way.
TParametrosConexion ParametrosAdministrador(const QString& bd) {
  TParametrosConexion p;
  p.database = bd;
  p.usuario = QLatin1String(UsuarioAdministradorBD);
  p.password = ContrasenaAdministradorBD();
  p.charset = QStringLiteral("ISO8859_1");
  return p;
}

// Accepts a name that was never opened, so the destructor can call it blindly. Queries on the
// connection should be gone by then, since Qt warns when a connection is removed while in use.
void QuitarConexion(const QString& nombre) {
  if (!QSqlDatabase::contains(nombre)) return;
  QSqlDatabase::database(nombre, false).close();
  QSqlDatabase::removeDatabase(nombre);
}

// A database that opens and answers a query.
bool Responde(const QString& bd) {
  // A random name keeps the trial connection from replacing another one that is registered.
  const QString nombre = QStringLiteral("AX_Restore_prueba_") + QUuid::createUuid().toString(QUuid::Id128);
  bool ok = false;
  QString error;
  if (AbrirConexion(nombre, ParametrosAdministrador(bd), &error)) {
    QSqlQuery q(QSqlDatabase::database(nombre, false));
    // The system tables are listed in rdb$relations themselves, so a database that works counts
    // more than zero even without tables of its own.
    ok = q.exec(QStringLiteral("select count(*) from rdb$relations")) && q.next() && q.value(0).toInt() > 0;
  }
  QuitarConexion(nombre);
  return ok;
}

// Cuts off a port first: "localhost/3050" is compared as "localhost". Upper and lower case are
// equal, but another alias or address of this computer is not recognised and gives false.
bool EsEsteEquipo(QString servidor) {
  servidor = servidor.section(QLatin1Char('/'), 0, 0).trimmed();
  for (const QString& n : {QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QStringLiteral("::1"),
                           Plataforma::NombreEquipo()})
    if (servidor.compare(n, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The live file, the old one kept while the new one is proved, and how the server names them.
struct TFicherosRestauracion {
  QString servidor, vivo, anterior;
  // With server "localhost", "/datos/a.fdb" becomes "localhost:/datos/a.fdb"; without a server the
  // plain path is returned. File operations use the plain path, the tools and connections this
  // form.
  QString EnServidor(const QString& f) const { return servidor.isEmpty() ? f : servidor + QLatin1Char(':') + f; }
};

// The running restore's live file and the one it replaced, kept until the new one answers.
QString vivoPendiente, anteriorPendiente;

}  // namespace

// Each window gets a connection name of its own, so two instances cannot disturb each other's
// session check.
TfrmAX_Restore::TfrmAX_Restore(QWidget* owner)
    : TfrmFicha(owner), IBCn(QStringLiteral("IBCn_") + QUuid::createUuid().toString(QUuid::Id128)) {
  setObjectName(QStringLiteral("frmAX_Restore"));
  setWindowTitle(_("Restaurar Copia de Seguridad"));
  PanelTienda->hide();

  const TCuerpoArchivoBD c =
      CrearCuerpoArchivoBD(Cuerpo(), _("Archivo de Copia de Seguridad a restaurar"), _("Restaurar Copia"));
  txtArchivo = c.txtArchivo;
  btnArchivo = c.btnArchivo;
  btnCopia = c.btnCopia;
  dlgArchivo = new QFileDialog(this, _("Seleccione Archivo a restaurar"));
  dlgArchivo->setObjectName(QStringLiteral("dlgArchivo"));
  dlgArchivo->setOption(QFileDialog::DontUseNativeDialog);
  dlgArchivo->setFileMode(QFileDialog::ExistingFile);
  dlgArchivo->setNameFilters({_("Archivo de Backup (*.bak)"), _("Todos los ficheros (*.*)")});

  connect(btnArchivo, &QToolButton::clicked, this, [this] { btnArchivoClick(); });
  connect(btnCopia, &QPushButton::clicked, this, [this] { btnCopiaClick(); });
}

// Covers a window destroyed while its session connection is still registered.
TfrmAX_Restore::~TfrmAX_Restore() { QuitarConexion(IBCn); }

// True only if the database file can be reached on this computer's disk, since Restaurar renames
// it directly, and both tools are found. A database without a server in its path counts as local.
bool TfrmAX_Restore::EsServidor() {
  TParametrosConexion p;
  p.database = HerramientasBD::RutaBaseDatos();
  // Without a path from the connection, the one in the ini file is used; if that is empty too, the
  // answer is false.
  if (p.database.isEmpty() && dmData)
    p.database = TIniFile(dmData->CarpetaPrograma() + QStringLiteral("Lentora.ini")).ReadString("Conexion", "Database");
  if (p.database.isEmpty() || (p.EsRemota() && !EsEsteEquipo(p.Servidor()))) return false;
  return QFileInfo(p.Fichero()).isFile() && !HerramientasBD::Buscar(QStringLiteral("gbak")).isEmpty() &&
         !HerramientasBD::Buscar(QStringLiteral("gfix")).isEmpty();
}

// Rights are checked before the server test, and no window is created unless both pass.
void TfrmAX_Restore::Abrir() {
  if (!TieneDerechoConsultar(QStringLiteral("actUtilesSistema_Restore"), true)) return;
  if (!EsServidor()) {
    MostrarAviso(_("Esta operación solo se puede realizar desde el Servidor"));
    return;
  }
  auto* f = TfrmFicha::Create<TfrmAX_Restore>(nullptr);
  const QString carpeta = dmData ? dmData->CarpetaPrograma() : Plataforma::CarpetaPrograma();
  f->dlgArchivo->setDirectory(carpeta);
}

void TfrmAX_Restore::btnArchivoClick() {
  if (EjecutarModal(dlgArchivo) != QDialog::Accepted || dlgArchivo->selectedFiles().isEmpty()) return;
  txtArchivo->setText(QDir::toNativeSeparators(dlgArchivo->selectedFiles().first()));
}

// Goes from cheap checks to the irreversible work: the file, the replication process, the open
// windows and last the user's consent. Each refusal returns with the window still open and nothing
// changed.
void TfrmAX_Restore::btnCopiaClick() {
  const QString archivo = QFileInfo(txtArchivo->text().trimmed()).absoluteFilePath();
  if (txtArchivo->text().trimmed().isEmpty() || !QFileInfo(archivo).isFile()) {
    MostrarAviso(_("Por favor, seleccione un Archivo de Copia de Seguridad a restaurar"));
    return;
  }
  if (Plataforma::ProcesoEnEjecucion(QStringLiteral("Replicador.exe"))) {
    MostrarAviso(_("Debe detener la Aplicación de Replicación entre Ópticas antes de restaurar"));
    return;
  }
  if (QMdiArea* area = AreaMDIPrincipal()) {
    for (QMdiSubWindow* sub : area->subWindowList()) {
      // This window may itself sit in the area, so it does not count; the first other one stops
      // the restore.
      if (sub->widget() == this) continue;
      MostrarAviso(_("Por favor, cierre todas las ventas y asegúrese de que no hay") + SaltosLinea(1) +
                   _("mas usuarios trabajando con la aplicación antes de") + SaltosLinea(1) +
                   _("iniciar el proceso de restauración"));
      return;
    }
  }
  if (!Confirmar(_("¿ Está seguro que desea restaurar esta Copia de Seguridad ?"))) return;

  // Read before the connections are closed and used for the whole operation, including the way
  // back.
  const QString bd = HerramientasBD::RutaBaseDatos();
  bool restaurada = false;
  QString errorConexion;
  {
    TMensajeEspera espera(_("Restaurando Copia de Seguridad ..."));
    // The program's own sessions must go first, or EsperarOtrasSesiones would count them as other
    // users and the shutdown would be refused.
    HerramientasBD::CerrarConexiones();
    vivoPendiente.clear();
    anteriorPendiente.clear();
    try {
      // An exception counts as a failed restore, and control still reaches the reopening below.
      restaurada = !bd.isEmpty() && Restaurar(archivo, bd);
    } catch (const std::exception&) {
      restaurada = false;
    }
    // The connections come back in every case; a restore counts only when the new database
    // answers them, else the old file goes back in its place.
    bool abiertas = HerramientasBD::AbrirConexiones(&errorConexion);
    // Entered only after the files were swapped. If Restaurar failed, the reopened connections are
    // on the old database and there is nothing to undo.
    if (restaurada) {
      QSqlQuery q(dmData->Cn());
      restaurada = abiertas && q.exec(QStringLiteral("select 1 from rdb$database")) && q.next();
      // Releases the query before the connections may be closed again in the branch below.
      q.finish();
      if (!restaurada) {
        HerramientasBD::CerrarConexiones();
        // The new file is deleted, the old one takes its name back, and then gfix brings it
        // online: it was shut down before the swap and carries that state in itself.
        if (QFile::remove(vivoPendiente) && HerramientasBD::Renombrar(anteriorPendiente, vivoPendiente))
          HerramientasBD::Ejecutar(HerramientasBD::Buscar(QStringLiteral("gfix")), {QStringLiteral("-online"), bd});
        // The first error concerned the rejected database; only the result of this second attempt
        // should be shown.
        errorConexion.clear();
        HerramientasBD::AbrirConexiones(&errorConexion);
      } else {
        // The new database has answered through the program's own connection, so the old file is
        // no longer needed.
        QFile::remove(anteriorPendiente);
      }
    }
    anteriorPendiente.clear();
  }
  if (!errorConexion.isEmpty())
    MostrarError(SaltosLinea({_("No se ha podido conectar con la Base de Datos"), errorConexion}));
  if (restaurada)
    MostrarAviso(_("La restauración de la Copia de Seguridad ha finalizado"));
  else
    MostrarError(_("!!! ERROR !!! No se ha restaurado la Copia de Seguridad"));
  // The window closes after success and after failure, so another attempt starts from Abrir again.
  TfrmFicha::Cerrar();
}

// Counts the attachments other than its own and repeats as long as the user agrees to check again.
// True means that none was left at the last count; a failed connection, a failed query or a No
// gives false.
bool TfrmAX_Restore::EsperarOtrasSesiones(const QString& bd) {
  QString error;
  if (!AbrirConexion(IBCn, ParametrosAdministrador(bd), &error)) return false;
  for (;;) {
    QSqlQuery q(QSqlDatabase::database(IBCn, false));
    // Firebird's own workers are listed too; only users count.
    if (!q.exec(QStringLiteral("select count(*) from mon$attachments where mon$attachment_id <> current_connection "
                               "and coalesce(mon$system_flag, 0) = 0")) ||
        !q.next()) {
      QuitarConexion(IBCn);
      return false;
    }
    const int otras = q.value(0).toInt();
    q.finish();
    if (otras == 0) break;
    if (!Confirmar(SaltosLinea({_("Hay otra sesión del programa abierta"), _("Debe cerrarlo en todos los Ordenadores"),
                                _("¿ Desea comprobarlo de nuevo ?")}))) {
      QuitarConexion(IBCn);
      return false;
    }
  }
  // This session has to end as well, because the shutdown that follows tolerates no attachment.
  QuitarConexion(IBCn);
  return true;
}

// Returns true only when the new file stands under the live name and both pending names are set.
// Every false after the trial restore also deletes the trial file.
bool TfrmAX_Restore::Restaurar(const QString& archivo, const QString& bd) {
  if (!EsperarOtrasSesiones(bd)) return false;
  const QString gbak = HerramientasBD::Buscar(QStringLiteral("gbak"));
  const QString gfix = HerramientasBD::Buscar(QStringLiteral("gfix"));
  if (gbak.isEmpty() || gfix.isEmpty()) return false;
  TParametrosConexion p;
  p.database = bd;
  TFicherosRestauracion f;
  f.servidor = p.Servidor();
  f.vivo = QFileInfo(p.Fichero()).absoluteFilePath();
  // Eight hexadecimal digits, shared by both names, tell this run's files from those of another.
  const QString marca = QUuid::createUuid().toString(QUuid::Id128).left(8);
  // "/datos/a.fdb" gives "/datos/.a.fdb.restaurando-1a2b3c4d" for the trial and
  // "/datos/.a.fdb.anterior-1a2b3c4d" for the old file. Staying in the live file's folder is what
  // lets plain renames swap them.
  const QString base = QFileInfo(f.vivo).absolutePath() + QStringLiteral("/.") + QFileInfo(f.vivo).fileName();
  const QString prueba = base + QStringLiteral(".restaurando-") + marca;
  f.anterior = base + QStringLiteral(".anterior-") + marca;

  // The backup is first restored beside the live file, which stays untouched if it fails.
  if (HerramientasBD::Ejecutar(gbak, {QStringLiteral("-C"), QStringLiteral("-V"), archivo, f.EnServidor(prueba)}) != 0 ||
      !Responde(f.EnServidor(prueba))) {
    // gbak can leave part of a database behind, and a complete one that does not answer is of no
    // use either.
    QFile::remove(prueba);
    return false;
  }
  // No workstation can attach from the shutdown to the replacement; refused while one is.
  if (HerramientasBD::Ejecutar(gfix, {QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-attach"),
                                      QStringLiteral("0"), bd}) != 0) {
    QFile::remove(prueba);
    return false;
  }
  // From here on the database is shut, so each failure below must call this or nobody could
  // connect again.
  auto online = [&] { HerramientasBD::Ejecutar(gfix, {QStringLiteral("-online"), bd}); };
  if (!HerramientasBD::Renombrar(f.vivo, f.anterior)) {
    // The live file kept its name, so `bd` still leads gfix to it.
    online();
    QFile::remove(prueba);
    return false;
  }
  if (!HerramientasBD::Renombrar(prueba, f.vivo)) {
    // The old file returns to its name before going online, because gfix looks for the database
    // under `bd`.
    HerramientasBD::Renombrar(f.anterior, f.vivo);
    online();
    QFile::remove(prueba);
    return false;
  }
  // Handed over only after both renames; on an earlier exit the names stay empty, as btnCopiaClick
  // cleared them. The old file remains shut down under its other name until it is deleted or put
  // back.
  vivoPendiente = f.vivo;
  anteriorPendiente = f.anterior;
  return true;
}
