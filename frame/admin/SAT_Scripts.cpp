/*
 * Lets the user choose a script file and runs it against the program's database with an external
 * tool, waiting for its exit code. Button1Click checks the file, finds the tool and the database
 * path, and passes them on together with the log path from ArchivoLog. With an embedded database
 * the program gives up its own connections for the length of the run, so the order close, run,
 * reopen must be kept. Construction ends in an exception unless IdEmpleado is -1.
 */
#include "frame/admin/SAT_Scripts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

#include "frame/admin/AX_Backup.h"
#include "frame/data/Conexion.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Procesos.h"

TfrmSAT_Scripts::TfrmSAT_Scripts(QWidget* owner) : TfrmFicha(owner) {
  if (IdEmpleado != -1) throw EFicha(_("Sin permisos"));
  setObjectName(QStringLiteral("frmSAT_Scripts"));
  setWindowTitle(_("Ejecución de Scripts"));
  PanelTienda->hide();

  auto* grupo = new QGroupBox(_("Script a ejecutar"), Cuerpo());
  txtArchivo = new TWzEdit(grupo);
  txtArchivo->setObjectName(QStringLiteral("txtArchivo"));
  btnArchivo = new QToolButton(grupo);
  btnArchivo->setObjectName(QStringLiteral("btnArchivo"));
  btnArchivo->setText(QStringLiteral("..."));
  dlgArchivo = new QFileDialog(this, _("Seleccione Script a Ejecutar"));
  dlgArchivo->setObjectName(QStringLiteral("dlgArchivo"));
  dlgArchivo->setOption(QFileDialog::DontUseNativeDialog);
  dlgArchivo->setFileMode(QFileDialog::ExistingFile);
  dlgArchivo->setNameFilters({_("Archivos de Script (*.sql)"), _("Archivos de Texto (*.txt)"), _("Todos los ficheros (*.*)")});
  Button1 = new QPushButton(_("Ejecutar"), Cuerpo());
  Button1->setObjectName(QStringLiteral("Button1"));

  auto* fila = new QHBoxLayout(grupo);
  fila->addWidget(txtArchivo, 1);
  fila->addWidget(btnArchivo);
  auto* capa = new QVBoxLayout(Cuerpo());
  capa->addWidget(grupo);
  capa->addWidget(Button1, 0, Qt::AlignRight);
  capa->addStretch();

  connect(btnArchivo, &QToolButton::clicked, this, [this] { btnArchivoClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

QString TfrmSAT_Scripts::ArchivoLog() {
  const QString programa = dmData ? dmData->CarpetaPrograma() : Plataforma::CarpetaPrograma();
  if (QFileInfo(programa).isWritable()) return QDir(programa).filePath(QStringLiteral("Script.log"));
  const QString datos = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  // The data folder may not exist yet; mkpath creates it with its parents and changes nothing when
  // it is already there.
  QDir().mkpath(datos);
  return QDir(datos).filePath(QStringLiteral("Script.log"));
}

void TfrmSAT_Scripts::btnArchivoClick() {
  if (EjecutarModal(dlgArchivo) != QDialog::Accepted || dlgArchivo->selectedFiles().isEmpty()) return;
  txtArchivo->setText(QDir::toNativeSeparators(dlgArchivo->selectedFiles().first()));
}

void TfrmSAT_Scripts::Button1Click() {
  // A relative name is resolved against the current directory: "a.sql" with /datos as current
  // becomes /datos/a.sql. The tool thus gets a full path whatever folder it starts in.
  const QString script = QFileInfo(txtArchivo->text().trimmed()).absoluteFilePath();
  // isFile rejects folders as well as names that do not exist.
  if (txtArchivo->text().trimmed().isEmpty() || !QFileInfo(script).isFile()) {
    MostrarAviso(_("Por favor, seleccione un Archivo de Script SQL a ejecutar"));
    return;
  }
  const QString carpeta = dmData ? dmData->CarpetaPrograma() : Plataforma::CarpetaPrograma();
  const QString herramienta = Plataforma::BuscarPrograma(carpeta, QStringLiteral("ibescript.exe"));
  const QString bd = HerramientasBD::RutaBaseDatos();
  // Stays -1 when the tool or the database path is not found, so that case ends in the same notice
  // as a failed script.
  int codigo = -1;
  QString errorConexion;
  if (!herramienta.isEmpty() && !bd.isEmpty()) {
    TRelojEspera reloj;
    TParametrosConexion p;
    p.database = bd;
    // An embedded database file is held by one process at a time: the tool gets it while it runs.
    const bool embebida = !p.EsRemota();
    if (embebida) HerramientasBD::CerrarConexiones();
    // Each value is one argument of its own; the password goes in the tool's environment.
    codigo = HerramientasBD::Ejecutar(
        herramienta, {script, QStringLiteral("-U") + QLatin1String(UsuarioAdministradorBD), QStringLiteral("-L3"),
                      QStringLiteral("-Ciso8859_1"), QStringLiteral("-D") + bd, QStringLiteral("-V") + ArchivoLog()});
    // Done whatever exit code the tool gave, because the rest of the program needs its connections
    // back. A remote database skips both the closing and the reopening, and errorConexion then
    // stays empty.
    if (embebida) HerramientasBD::AbrirConexiones(&errorConexion);
  }
  if (!errorConexion.isEmpty())
    MostrarError(SaltosLinea({_("No se ha podido conectar con la Base de Datos"), errorConexion}));
  // Independent of the message above: one tells of the reconnection, the other of the script, and
  // both can appear in one run.
  if (codigo != 0) MostrarAviso(_("Se han producido Errores"));
}
