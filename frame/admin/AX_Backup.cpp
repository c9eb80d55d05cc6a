/*
 * Makes a backup of the database with gbak from a modal dialog, and holds the tool helpers that
 * the restore uses too. RealizarCopia builds the dialog, proposes a dated file and runs an event
 * loop until the dialog is destroyed. The copy button writes to a temporary name beside the chosen
 * file and renames it only after success, then Terminar sends the result out through Terminada.
 * With an embedded database, CerrarConexiones must run before gbak and AbrirConexiones after it;
 * the two share tarifasAbierta, which remembers whether the price-list connection has to come
 * back.
 */
#include "frame/admin/AX_Backup.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>

#include "frame/data/Conexion.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Mensaje.h"
#include "platform/Procesos.h"

namespace HerramientasBD {

namespace {
constexpr const char* kConexionTarifas = "CnTarifas";  // the price-list module's connection
bool tarifasAbierta = false;                             // it was open when closed here

// Falls back to the platform's own answer while dmData does not exist, so the tools can be looked
// up without a data module.
QString CarpetaPrograma() { return dmData ? dmData->CarpetaPrograma() : Plataforma::CarpetaPrograma(); }
}  // namespace

// The list is returned by reference, so a caller can change the folders for the whole process;
// Buscar tries them in this order.
QStringList& CarpetasInstalacion() {
  static QStringList carpetas{QStringLiteral("/opt/firebird/bin"), QStringLiteral("/usr/bin")};
  return carpetas;
}

// The first hit wins: a tool beside the program leaves `ruta` filled and the loop never starts.
// The ".exe" ending is used for the program's folder only, the installation folders are asked for
// the bare name.
QString Buscar(const QString& nombre) {
  QString ruta = Plataforma::BuscarPrograma(CarpetaPrograma(), nombre + QStringLiteral(".exe"));
  for (int i = 0; ruta.isEmpty() && i < CarpetasInstalacion().size(); ++i)
    ruta = Plataforma::BuscarPrograma(CarpetasInstalacion()[i], nombre);
  return ruta;
}

// Callers take 0 as success and any other code as failure, so a tool that could not start needs no
// case of its own.
int Ejecutar(const QString& ruta, const QStringList& argumentos) {
  return Plataforma::EjecutarYEsperar(ruta, argumentos, CarpetaPrograma(),
                                      {{QStringLiteral("ISC_USER"), QLatin1String(UsuarioAdministradorBD)},
                                       {QStringLiteral("ISC_PASSWORD"), ContrasenaAdministradorBD()}});
}

std::function<QDate()>& Reloj() {
  static std::function<QDate()> reloj;
  return reloj;
}

// QLocale names are written language_country, so "es-ES" becomes "es_ES" first. The standalone
// month name is the form used without a day beside it, and the ISO date makes the files sort by
// age.
QString ArchivoPorDefecto(const QString& carpetaPrograma, const QDate& dia, const QString& idioma) {
  const QLocale local(QString(idioma).replace(QLatin1Char('-'), QLatin1Char('_')));
  QString carpeta = carpetaPrograma;
  if (!carpeta.endsWith(QLatin1Char('/'))) carpeta += QLatin1Char('/');
  return carpeta + QStringLiteral("Copias de seguridad/Copia ") + dia.toString(QStringLiteral("yyyy-MM-dd")) +
         QStringLiteral(" (") + local.standaloneMonthName(dia.month(), QLocale::LongFormat) + QStringLiteral(").bak");
}

// Empty without a data module; callers must test for that before they hand the path to a tool.
QString RutaBaseDatos() { return dmData ? dmData->Cn().databaseName() : QString(); }

// Each call notes afresh whether the price-list connection was open. Two calls in a row would lose
// that, as the second finds it already closed, so every call is to be followed by AbrirConexiones
// before the next.
void CerrarConexiones() {
  if (dmData) dmData->CerrarCn();
  tarifasAbierta = false;
  if (QSqlDatabase::contains(QLatin1String(kConexionTarifas))) {
    // The false argument fetches the connection without opening it; the default would open it just
    // to look at its state.
    QSqlDatabase cn = QSqlDatabase::database(QLatin1String(kConexionTarifas), false);
    tarifasAbierta = cn.isOpen();
    if (tarifasAbierta) cn.close();
  }
}

// Both connections are tried even if the first fails, and the reasons are joined into one text. A
// main connection that is already open is left alone, and `error` is overwritten in every case,
// with an empty text on success.
bool AbrirConexiones(QString* error) {
  QStringList errores;
  if (dmData && !dmData->Cn().isOpen()) {
    QString e;
    if (!dmData->AbrirCn(&e)) {
      errores << e;
    } else if (IdEmpleado > 0) {
      // The row log names the employee of this session; a new attachment is told again.
      QSqlQuery q(dmData->Cn());
      q.prepare(QStringLiteral("select rdb$set_context('USER_SESSION', 'LENTORA_EPL_ID', ?) from rdb$database"));
      q.addBindValue(IdEmpleado);
      q.exec();
    }
  }
  if (tarifasAbierta && QSqlDatabase::contains(QLatin1String(kConexionTarifas))) {
    QSqlDatabase cn = QSqlDatabase::database(QLatin1String(kConexionTarifas), false);
    // The flag is cleared only once the connection is open, so after a failed attempt a later call
    // tries again.
    if (!cn.isOpen() && !cn.open()) errores << cn.lastError().text();
    else tarifasAbierta = false;
  }
  if (error) *error = SaltosLinea(errores);
  return errores.isEmpty();
}

}  // namespace HerramientasBD

namespace {

// A file dialog of the windows here: the file field's "..." button opens it.
QFileDialog* NuevoDialogoArchivo(QWidget* padre, const QString& titulo, QFileDialog::AcceptMode modo) {
  auto* d = new QFileDialog(padre, titulo);
  d->setOption(QFileDialog::DontUseNativeDialog);
  d->setAcceptMode(modo);
  // Saving accepts a name that does not exist yet, opening insists on an existing file.
  d->setFileMode(modo == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  d->setNameFilters({_("Archivo de Backup (*.bak)"), _("Todos los ficheros (*.*)")});
  // Added when the typed name has no extension: "copia" becomes "copia.bak".
  d->setDefaultSuffix(QStringLiteral("bak"));
  return d;
}

// The width a line edit gives its text: inside its frame and margins, two pixels a side.
int EspacioTexto(const QLineEdit* e) {
  QStyleOptionFrame o;
  o.initFrom(e);
  o.rect = e->rect();
  o.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e);
  const QMargins m = e->textMargins();
  // For example, a contents rectangle of 300 pixels with text margins of 5 on each side leaves 300
  // - 5 - 5 - 4 = 286.
  return e->style()->subElementRect(QStyle::SE_LineEditContents, &o, e).width() - m.left() - m.right() - 4;
}

// Once shown (styled, its frame known): wide enough for the whole proposed file, within the
// screen, and centred on it frame and all.
void ColocarDialogo(TfrmAX_Backup* f) {
  QScreen* pantalla = f->screen() ? f->screen() : QGuiApplication::primaryScreen();
  if (!pantalla) return;
  const QRect disponible = pantalla->availableGeometry();
  // Pending layout changes are applied first, otherwise the field's width measured below could be
  // out of date.
  if (f->layout()) f->layout()->activate();
  // What the window frame adds around the client area; resize works without the frame and move
  // with it, so both sizes are needed.
  const QSize bordes = f->frameGeometry().size() - f->geometry().size();
  const QFontMetrics fm = f->txtArchivo->fontMetrics();
  // The pixels missing for the text plus one average character. A text of 420, a character of 7
  // and a space of 296 give 131, which widens the dialog by 131; zero or less leaves the width as
  // it is.
  const int falta = fm.horizontalAdvance(f->txtArchivo->text()) + fm.averageCharWidth() - EspacioTexto(f->txtArchivo);
  QSize tamano = f->size().expandedTo(f->minimumSizeHint());
  if (falta > 0) tamano.rwidth() += falta;
  // The frame is taken off the free area before limiting, so the window with its borders still
  // fits on the screen.
  tamano = tamano.boundedTo(disponible.size() - bordes);
  f->resize(tamano);
  QRect r(QPoint(), tamano + bordes);
  r.moveCenter(disponible.center());
  f->move(r.topLeft());  // a window's position is its frame's
}

}  // namespace

// QFile::rename refuses a destination that exists, hence the C function. It cannot move a file
// between file systems, so callers keep both names in the same folder.
bool HerramientasBD::Renombrar(const QString& origen, const QString& destino) {
  return std::rename(QFile::encodeName(origen).constData(), QFile::encodeName(destino).constData()) == 0;
}

// The widgets belong to `cuerpo` and die with it; the returned struct only points at them. The
// layout is installed on `cuerpo`, which must not have one yet, and connecting the buttons is left
// to the caller.
TCuerpoArchivoBD CrearCuerpoArchivoBD(QWidget* cuerpo, const QString& etiqueta, const QString& textoBoton) {
  TCuerpoArchivoBD c;
  auto* rotulo = new QLabel(etiqueta, cuerpo);
  c.txtArchivo = new TWzEdit(cuerpo);
  c.txtArchivo->setObjectName(QStringLiteral("txtArchivo"));
  rotulo->setBuddy(c.txtArchivo);
  c.btnArchivo = new QToolButton(cuerpo);
  c.btnArchivo->setObjectName(QStringLiteral("btnArchivo"));
  c.btnArchivo->setText(QStringLiteral("..."));
  c.btnCopia = new QPushButton(textoBoton, cuerpo);
  c.btnCopia->setObjectName(QStringLiteral("btnCopia"));

  auto* fila = new QHBoxLayout;
  // The stretch of 1 gives the field all the spare width; the button keeps its own size.
  fila->addWidget(c.txtArchivo, 1);
  fila->addWidget(c.btnArchivo);
  auto* capa = new QVBoxLayout(cuerpo);
  capa->addWidget(rotulo);
  capa->addLayout(fila);
  capa->addWidget(c.btnCopia, 0, Qt::AlignRight);
  capa->addStretch();
  return c;
}

TfrmAX_Backup::TfrmAX_Backup(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(QStringLiteral("frmAX_Backup"));
  setWindowTitle(_("Copia de Seguridad"));
  // Blocks the program's other windows while RealizarCopia waits in its event loop, which still
  // delivers events to them.
  setWindowModality(Qt::ApplicationModal);
  PanelTienda->hide();

  const TCuerpoArchivoBD c =
      CrearCuerpoArchivoBD(Cuerpo(), _("Archivo de Copia de Seguridad a generar"), _("Realizar Copia"));
  txtArchivo = c.txtArchivo;
  btnArchivo = c.btnArchivo;
  btnCopia = c.btnCopia;
  dlgArchivo = NuevoDialogoArchivo(this, _("Seleccione Archivo a generar"), QFileDialog::AcceptSave);
  dlgArchivo->setObjectName(QStringLiteral("dlgArchivo"));

  connect(btnArchivo, &QToolButton::clicked, this, [this] { btnArchivoClick(); });
  connect(btnCopia, &QPushButton::clicked, this, [this] { btnCopiaClick(); });
}

// Blocks its caller until the dialog is gone. The area provider is emptied only while the dialog
// is created and is put back on both the normal and the exception path, since later windows depend
// on it.
bool TfrmAX_Backup::RealizarCopia() {
  // A dialog of its own, never a window of the main window's area.
  const TProveedorAreaMDI area = AreaMDIFichas();
  AreaMDIFichas() = nullptr;
  TfrmAX_Backup* f = nullptr;
  try {
    f = TfrmFicha::Create<TfrmAX_Backup>(nullptr);
  } catch (const std::exception& e) {
    AreaMDIFichas() = area;
    MostrarExcepcion(e);
    return false;
  }
  AreaMDIFichas() = area;
  // The outer call returns the stored function, the second pair of parentheses runs it; an empty
  // function counts as false and gives the system date.
  const QDate hoy = HerramientasBD::Reloj() ? HerramientasBD::Reloj()() : QDate::currentDate();
  const QString carpeta = dmData ? dmData->CarpetaPrograma() : Plataforma::CarpetaPrograma();
  f->txtArchivo->setText(HerramientasBD::ArchivoPorDefecto(carpeta, hoy, Traduccion::IdiomaActual()));
  f->dlgArchivo->setDirectory(QFileInfo(f->txtArchivo->text()).absolutePath());
  ColocarDialogo(f);

  bool resultado = false;
  QEventLoop bucle;
  // Terminada is emitted before the dialog closes, so `resultado` is already set when destruction
  // ends the loop. It starts as false, which also covers a dialog destroyed without any signal.
  connect(f, &TfrmAX_Backup::Terminada, &bucle, [&](bool r) { resultado = r; });
  connect(f, &QObject::destroyed, &bucle, &QEventLoop::quit);
  bucle.exec();
  return resultado;
}

// Opens on the file now in the field; cancelling leaves the field unchanged.
void TfrmAX_Backup::btnArchivoClick() {
  dlgArchivo->selectFile(txtArchivo->text());
  if (EjecutarModal(dlgArchivo) != QDialog::Accepted || dlgArchivo->selectedFiles().isEmpty()) return;
  txtArchivo->setText(QDir::toNativeSeparators(dlgArchivo->selectedFiles().first()));
}

// Asks first, and a No leaves the dialog open with nothing touched. After a Yes every path ends in
// Terminar, whether or not a backup was made.
void TfrmAX_Backup::btnCopiaClick() {
  if (!Confirmar(_("¿ Está seguro que desea generar un Copia de Seguridad ?"))) return;
  const QString texto = txtArchivo->text().trimmed();
  const QString destino = QFileInfo(texto).absoluteFilePath();
  // gbak writes beside the chosen file under a name of its own; the chosen name is replaced
  // only by a whole backup, so an earlier file of that name survives a failure.
  QString temporal;
  // An empty text or a folder is refused, and missing folders are created before the temporary
  // name is chosen.
  if (!texto.isEmpty() && !QFileInfo(destino).isDir() && QDir().mkpath(QFileInfo(destino).absolutePath())) {
    // The X's become random characters: "/copias/dia.bak" gives a name such as
    // "/copias/.dia.bak.Ab3dEf". Being in the same folder, it can later be renamed over the chosen
    // file.
    QTemporaryFile t(QFileInfo(destino).absolutePath() + QStringLiteral("/.") + QFileInfo(destino).fileName() +
                     QStringLiteral(".XXXXXX"));
    t.setAutoRemove(false);
    if (t.open()) {
      temporal = t.fileName();
      t.close();
      // Only the unused name is wanted; the empty file goes away so that gbak creates its own.
      QFile::remove(temporal);
    }
  }
  if (temporal.isEmpty()) {
    MostrarError(_("!!! ERROR !!! No es posible crear la Copia de Seguridad. No se puede acceder a la carpeta de destino."));
    Terminar(false);
    return;
  }

  bool hecha = false;
  QString errorConexion;
  {
    TMensajeEspera espera(_("Generando Copia de Seguridad ..."));
    const QString gbak = HerramientasBD::Buscar(QStringLiteral("gbak"));
    const QString bd = HerramientasBD::RutaBaseDatos();
    if (!gbak.isEmpty() && !bd.isEmpty()) {
      TParametrosConexion p;
      p.database = bd;
      // An embedded database file is held by one process at a time: gbak gets it while it runs.
      const bool embebida = !p.EsRemota();
      if (embebida) HerramientasBD::CerrarConexiones();
      const int codigo = HerramientasBD::Ejecutar(gbak, {bd, temporal, QStringLiteral("-V")});
      if (embebida) HerramientasBD::AbrirConexiones(&errorConexion);
      // The order matters: the rename is reached only with exit code 0 and a file that is not
      // empty, so nothing less ever replaces the chosen name.
      hecha = codigo == 0 && QFileInfo(temporal).size() > 0 && HerramientasBD::Renombrar(temporal, destino);
    }
    // A failed run may leave part of a file under the temporary name.
    if (!hecha) QFile::remove(temporal);
  }
  // Reported apart from the backup's own result, because the copy can be complete although the
  // program could not connect again.
  if (!errorConexion.isEmpty())
    MostrarError(SaltosLinea({_("No se ha podido conectar con la Base de Datos"), errorConexion}));
  if (hecha)
    MostrarAviso(_("La generación de la Copia de Seguridad ha finalizado"));
  else
    MostrarError(_("!!! ERROR !!! No se ha generado la Copia de Seguridad"));
  Terminar(hecha);
}

// terminada_ lets the result out once only. The base Cerrar is called directly, so the override
// below, which answers with No, is not involved.
void TfrmAX_Backup::Terminar(bool resultado) {
  if (!terminada_) {
    terminada_ = true;
    Resultado = resultado;
    emit Terminada(resultado);
  }
  TfrmFicha::Cerrar();
}

// After Terminar the flag is already set, so closing then cannot replace a true result with false.
bool TfrmAX_Backup::Cerrar() {
  // The exit button and Esc end the dialog with No.
  if (!terminada_) {
    terminada_ = true;
    Resultado = false;
    emit Terminada(false);
  }
  return TfrmFicha::Cerrar();
}
