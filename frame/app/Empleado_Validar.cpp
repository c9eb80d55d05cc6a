/*
 * Runs the login dialog and sets up the session of the employee who gets in. Validar builds the
 * dialog with a suggested user name; Enter or the button leads to btnValidarClick, which matches
 * the password here and passes the stored hash to a database procedure whose level decides the
 * outcome. On success EntrarCorrecto fills the session globals before the dialog is accepted, so
 * they are ready when Validar returns true. The clocking-in prompt and the installation key notice
 * run only after the dialog is gone.
 */
#include "frame/app/Empleado_Validar.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "dataset/ClientDataSet.h"
#include "frame/app/Principal.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"
#include "platform/Procesos.h"

// Holds the last name typed, even in a failed attempt. The next dialog offers it, and while it is
// set the station's last login is not looked up.
QString UltimoUsuario;

namespace {
TfrmEmpleadoValidar* dialogoAbierto = nullptr;

// Without the data module this is an invalid connection, so queries fail with an error and no null
// pointer is followed.
QSqlDatabase Cn() { return dmData ? dmData->Cn() : QSqlDatabase(); }
}  // namespace

// Returns the stored hash that matches the password, or an empty string. Employees may share a
// login: the rows are tried in ID order and the first match wins. Hidden employees are left out, a
// null EPL_OCULTO counting as visible. A failed query throws, so callers can tell a database error
// from a wrong password.
QString HashVerificado(const QString& login, const QString& password) {
  QSqlQuery q(Cn());
  q.prepare(QStringLiteral("select EPL_PASSWORD from AX_EMPLEADOS where EPL_LOGIN = :LOGIN and coalesce(EPL_OCULTO, 0) = 0 order by ID"));
  q.bindValue(QStringLiteral(":LOGIN"), login);
  if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
  bool alguno = false;
  while (q.next()) {
    alguno = true;
    const QString hash = q.value(0).toString();
    if (VerificarContrasena(hash, password)) return hash;
  }
  // An unknown login costs the same as a wrong password, so the two cannot be told apart.
  if (!alguno) {
    static const QString senuelo = HashContrasena(QStringLiteral("senuelo"));
    VerificarContrasena(senuelo, password);
  }
  return {};
}

TfrmEmpleadoValidar::TfrmEmpleadoValidar(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmEmpleadoValidar"));
  setWindowTitle(_("Validación de Usuario"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  auto* l = new QVBoxLayout(this);
  l->addWidget(new QLabel(_("Validación de Usuario"), this));
  txtLogin = new QLineEdit(this);
  txtLogin->setObjectName(QStringLiteral("txtLogin"));
  txtPassword = new QLineEdit(this);
  txtPassword->setObjectName(QStringLiteral("txtPassword"));
  txtPassword->setEchoMode(QLineEdit::Password);
  cmbOptica = new QComboBox(this);
  cmbOptica->setObjectName(QStringLiteral("cmbOptica"));
  cmbOptica->setStyleSheet(QStringLiteral("QComboBox { background-color: yellow; }"));
  cmbOptica->setFocusPolicy(Qt::ClickFocus);  // skipped by Tab
  btnValidar = new QPushButton(_("Validar"), this);
  btnValidar->setObjectName(QStringLiteral("btnValidar"));
  // Enter is handled by the fields themselves, never by a default button.
  btnValidar->setAutoDefault(false);
  btnValidar->setDefault(false);
  auto* campos = new QFormLayout();
  auto etiqueta = [this](const char* texto, QWidget* campo) {
    auto* e = new QLabel(_(texto), this);
    e->setBuddy(campo);
    return e;
  };
  campos->addRow(etiqueta("Usuario", txtLogin), txtLogin);
  campos->addRow(etiqueta("Contraseña", txtPassword), txtPassword);
  campos->addRow(etiqueta("Óptica", cmbOptica), cmbOptica);
  l->addLayout(campos);
  l->addWidget(btnValidar);
  connect(txtLogin, &QLineEdit::returnPressed, this, [this] { txtPassword->setFocus(); });
  connect(txtPassword, &QLineEdit::returnPressed, this, &TfrmEmpleadoValidar::btnValidarClick);
  connect(btnValidar, &QPushButton::clicked, this, &TfrmEmpleadoValidar::btnValidarClick);

  if (TClientDataSet* ds = dmData ? dmData->cdsEmpresas_Activas : nullptr) {
    // The company's ID travels as item data; btnValidarClick reads it back from there, not from
    // the text.
    for (ds->First(); !ds->Eof(); ds->Next())
      cmbOptica->addItem(ds->FieldByName(QStringLiteral("EMP_NOMBRE_COMERCIAL"))->AsString(),
                         ds->FieldByName(QStringLiteral("ID"))->AsLargeInt());
  }
  // findData gives -1 when the current company is not among the active ones, which leaves the
  // combo with nothing selected.
  cmbOptica->setCurrentIndex(cmbOptica->findData(IdOptica));
  adjustSize();
  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
}

TfrmEmpleadoValidar::~TfrmEmpleadoValidar() {
  // Only the dialog that is registered clears the pointer, so destroying another one leaves
  // Abierto() right.
  if (dialogoAbierto == this) dialogoAbierto = nullptr;
}

// Can be replaced from outside; when it is left empty, Estacion asks the platform directly.
std::function<QString()> TfrmEmpleadoValidar::NombreEquipo = [] { return Plataforma::NombreEquipo(); };

QString TfrmEmpleadoValidar::Estacion() {
  // Cut to the log's column: a longer computer name must not make every login fail.
  constexpr int LargoEstacion = 50;
  // Both the last-login query and EPS_Validar are given this same cut name, so a 60-character name
  // is its first 50 in both.
  return (NombreEquipo ? NombreEquipo() : Plataforma::NombreEquipo()).left(LargoEstacion);
}

bool TfrmEmpleadoValidar::Abierto() { return dialogoAbierto != nullptr; }

bool TfrmEmpleadoValidar::Validar() {
  if (dmData) dmData->RefrescarSeguridad();
  std::unique_ptr<TfrmEmpleadoValidar> d(new TfrmEmpleadoValidar(frmPrincipal));
  dialogoAbierto = d.get();
  d->Intentos = 0;
  // The name is only a suggestion, so a failed query is passed over and the default below is used.
  if (UltimoUsuario.isEmpty()) {
    QSqlQuery q(Cn());
    q.prepare(QStringLiteral("select EPL_LOGIN from EPS_UltimoLogin(:ESTACION)"));
    q.bindValue(QStringLiteral(":ESTACION"), Estacion());
    if (q.exec() && q.next()) UltimoUsuario = q.value(0).toString().trimmed();
  }
  d->txtLogin->setText(UltimoUsuario.isEmpty() ? _("Administrador") : UltimoUsuario);
  const bool ok = EjecutarModal(d.get()) == QDialog::Accepted;
  // Destroyed here and not at the end of the scope, so that Abierto() is already false while the
  // follow-up steps run.
  d.reset();
  if (ok) SugerirFichaje();
  if (ok && dmData) dmData->AvisarSiClaveInstalacion();
  return ok;
}

void TfrmEmpleadoValidar::btnValidarClick() {
  // Counted before the database is asked, so an attempt that ends in a database error uses up one
  // of the three as well.
  ++Intentos;
  UltimoUsuario = txtLogin->text();
  const qint64 optica = cmbOptica->currentData().toLongLong();
  qint64 idEmpleado = 0;
  int nivel = 0;
  QString nombre;
  try {
    const QString hash = HashVerificado(txtLogin->text(), txtPassword->text());
    // The driver commits the procedure's session log when the statement is freed, at the end
    // of this block.
    QSqlQuery q(Cn());
    q.prepare(QStringLiteral("execute procedure EPS_Validar(:ESTACION, :LOGIN, :PASSWD, :EMP_ID, :REGISTRAR_FALLO)"));
    q.bindValue(QStringLiteral(":ESTACION"), Estacion());
    q.bindValue(QStringLiteral(":LOGIN"), txtLogin->text());
    // The procedure is called even when no hash matched, because it also records the failed
    // attempt and returns the level that is tested below.
    q.bindValue(QStringLiteral(":PASSWD"), hash);
    q.bindValue(QStringLiteral(":EMP_ID"), optica);
    // Every failed attempt is in the log, the first as much as the last.
    q.bindValue(QStringLiteral(":REGISTRAR_FALLO"), 1);
    // The result is read by position: employee ID, level, name. Getting no row at all is treated
    // as an error, not as a refusal.
    if (!q.exec() || !q.next()) throw std::runtime_error(q.lastError().text().toStdString());
    idEmpleado = q.value(0).toLongLong();
    nivel = q.value(1).toInt();
    nombre = q.value(2).toString();
  } catch (const std::exception& e) {
    // The dialog stays open: the employee may try again once the database answers.
    MostrarExcepcion(e);
    return;
  }

  // Level 0 or less means the login was refused, 1 a known employee without access, and 2 or more
  // lets the employee in. A first refusal gives a plain message, the second adds a warning, and
  // the third closes the dialog without a word.
  if (nivel <= 0) {
    txtPassword->clear();
    txtPassword->setFocus();
    if (Intentos == 1) {
      MostrarAviso(_("Nombre de Usuario o Contraseña incorrectos"));
    } else if (Intentos == 2) {
      MostrarAviso(_("Nombre de Usuario o Contraseña incorrectos") + QStringLiteral("\r\n") +
                   _("Si no los introduce correctamente el próximo intento, saldrá del programa."));
    } else {
      done(QDialog::Rejected);
    }
    return;
  }
  // The credentials were right, so trying again would not help: the dialog is rejected at once,
  // whatever the count.
  if (nivel == 1) {
    MostrarError(_("Usted no tiene acceso a la Aplicación"));
    done(QDialog::Rejected);
    return;
  }
  EntrarCorrecto(optica, idEmpleado, nivel, nombre);
  done(QDialog::Accepted);
}

void TfrmEmpleadoValidar::EntrarCorrecto(qint64 optica, qint64 idEmpleado, int nivel, const QString& nombre) {
  if (TClientDataSet* ds = dmData ? dmData->cdsEmpresas : nullptr) {
    // Moves the cursor to the chosen company, since the FieldByName calls below read the current
    // row.
    ds->Locate(QStringLiteral("ID"), optica);
    IdOptica = optica;
    NombreOptica = ds->FieldByName(QStringLiteral("EMP_NOMBRE_COMERCIAL"))->AsString();
    IdRubOptica = ds->FieldByName(QStringLiteral("EMP_RUB_ID"))->AsLargeInt();
    IdTarifaOptica = ds->FieldByName(QStringLiteral("EMP_TAR_ID"))->AsLargeInt();
  }
  IdEmpleado = idEmpleado;
  NombreEmpleado = nombre;
  NivelSeguridad = nivel;
  // The session values above are set even without a main window; only the title and the menus
  // depend on it.
  if (!frmPrincipal) return;
  frmPrincipal->setWindowTitle(_("Brivo Ópticas ver. ") + QString::number(VersionMayor) + QStringLiteral(".") +
                               QString::number(VersionMenor) + QStringLiteral(" - ") + NombreOptica + QStringLiteral(" (") +
                               NombreEmpleado + QStringLiteral(")"));
  // Opt-in: without the entry in the ini file the value is 0 and the menus stay as they are.
  if (TIniFile(FicheroIni).ReadInteger("Varios", "OcultarMenu", 0) == 1) {
    for (QAction* a : frmPrincipal->MenuPrincipal()) OcultarMenuSinDerechos(a);
    if (QToolBar* barra = frmPrincipal->BarraPrincipal()) OcultarBotonesSinDerechos(barra);
  }
}

// Works from the leaves up. A submenu stays visible only while some entry in it other than a
// separator is visible, so one with two hidden entries and a separator is hidden too, and its
// parent is then judged by the same rule.
void TfrmEmpleadoValidar::OcultarMenuSinDerechos(QAction* entrada) {
  if (!entrada || entrada->isSeparator()) return;
  if (QMenu* m = entrada->menu()) {
    bool alguna = false;
    for (QAction* hija : m->actions()) {
      // Called on its own line and not inside the || expression, which would skip the remaining
      // entries once one visible entry had been found.
      OcultarMenuSinDerechos(hija);
      alguna = alguna || (hija->isVisible() && !hija->isSeparator());
    }
    entrada->setVisible(alguna);
    return;
  }
  // Entries without a name have no key to look rights up by, and those marked SinDerechos are
  // exempt; both keep the visibility they had.
  if (entrada->objectName().isEmpty() || entrada->property("SinDerechos").toBool()) return;
  entrada->setVisible(entrada->isEnabled() && TieneDerechoConsultar(entrada->objectName(), false));
}

void TfrmEmpleadoValidar::OcultarBotonesSinDerechos(QToolBar* barra) {
  for (QAction* a : barra->actions()) {
    // The same exemptions as in the menu, but the bar is flat: no recursion, and separators stay
    // where they are.
    if (a->isSeparator() || a->objectName().isEmpty() || a->property("SinDerechos").toBool()) continue;
    a->setVisible(a->isEnabled() && TieneDerechoConsultar(a->objectName(), false));
  }
}

void TfrmEmpleadoValidar::SugerirFichaje() {
  if (!dmData || dmData->tbConfig == nullptr) return;
  // Asked only when the setting is 1 and the employee's ID is above 1.
  if (dmData->tbConfig->FieldByName(QStringLiteral("CFG_EMP_SUGERIR_FICHAR"))->AsInteger() != 1 || IdEmpleado <= 1) return;
  const TServiciosMarco& fichaje = Servicios().Marco;
  // Both functions are needed, one to know the last clocking and one to make the new one; with
  // either missing the prompt is skipped.
  if (!fichaje.FicharEmpleado || !fichaje.TipoUltimoFichaje) return;
  constexpr int Entrada = 0;
  // An employee whose last clocking today is already an entry is not asked again.
  if (fichaje.TipoUltimoFichaje(IdEmpleado, QDate::currentDate()) == Entrada) return;
  // These two sentences are shown untranslated.
  const QString texto = fichaje.TipoUltimoFichaje(IdEmpleado, QDate()) == Entrada
                            ? QStringLiteral("Atención: la jornada anterior Vd. no fichó la salida\n¿Desea fichar la entrada ahora?")
                            : QStringLiteral("¿Desea fichar la entrada ahora?");
  // Entrada is passed on as the kind of clocking to make, the same value the last clocking was
  // compared with.
  fichaje.FicharEmpleado(IdEmpleado, Entrada, texto);
}
