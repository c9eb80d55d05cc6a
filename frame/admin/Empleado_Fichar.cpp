/*
 * Records entries and exits of employees, stamped with a clock that is read from the server once,
 * on opening, and then advanced locally. MostrarFichar lets the user choose the employee and
 * derives the mode from that day's latest record; FicharEmpleado fixes both and turns comprobar_
 * off, so the entry needs no password. Either way the buttons lead to Fichar, which checks the
 * selection, the clock and, where required, the credentials before Grabar inserts the row. Failed
 * reads are thrown through Fallo and reach the EjecutarProtegido wrappers of the handlers, while
 * Grabar reports its own errors.
 */
#include "frame/admin/Empleado_Fichar.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <memory>

#include "dataset/DataSetTypes.h"
#include "frame/data/Contrasenas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Errores.h"

namespace {
// Without the data module this is an invalid connection, and QSqlQuery then falls back to the
// application's default one, if there is any.
QSqlDatabase Cn() { return dmData ? dmData->Cn() : QSqlDatabase(); }

const QColor ColorAviso(242, 242, 168);
const QColor ColorExito(157, 215, 242);

// Never returns, so the code after a check such as "if (!q.exec()) Fallo(q)" can rely on the
// statement having run.
[[noreturn]] void Fallo(const QSqlQuery& q) { throw std::runtime_error(MensajeServidor(q.lastError()).toStdString()); }
}  // namespace

// Gives an invalid time when there is no data module; the dialog still opens then, but Fichar
// refuses to record.
std::function<QDateTime()> TfrmFichar::HoraServidor = [] { return dmData ? dmData->FechaHoraServidor() : QDateTime(); };

// The type is reset first, so a caller that ignores the result still reads TipoNinguno when no row
// matches. Of two records with the same time, the one with the higher EPF_ID counts as the latest.
bool TfrmFichar::UltimoFichajeDesde(qint64 idEmpleado, int& tipo, const QDate& desde) {
  tipo = TipoNinguno;
  QSqlQuery q(Cn());
  q.prepare(QStringLiteral("select first 1 EPF_TIPO from AX_EMPLEADOS_FICHAR where EPF_EPL_ID = :ID "
                           "and EPF_FECHA_HORA >= :DESDE order by EPF_FECHA_HORA desc, EPF_ID desc"));
  q.bindValue(QStringLiteral(":ID"), idEmpleado);
  // An invalid date is replaced by the null date, so one statement serves both the search within a
  // day and the search over all records.
  q.bindValue(QStringLiteral(":DESDE"), QDateTime(desde.isValid() ? desde : FechaNula(), QTime(0, 0)));
  if (!q.exec()) Fallo(q);
  if (!q.next()) return false;
  // Trimmed because a padded value such as "E " would otherwise be taken for TipoOtro.
  const QString t = q.value(0).toString().trimmed();
  tipo = t == QLatin1String("E") ? TipoEntrada : t == QLatin1String("S") ? TipoSalida : TipoOtro;
  return true;
}

bool TfrmFichar::UltimoFichaje(qint64 idEmpleado, int& tipo) { return UltimoFichajeDesde(idEmpleado, tipo, QDate()); }

TfrmFichar::TfrmFichar(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmFichar"));
  setWindowTitle(_("Fichar"));
  // Shop and location are taken once, on opening: the record carries these even if the globals
  // change while the dialog is up.
  optica_ = IdOptica;
  ubicacion_ = IdUbicacion;
  nombreUbicacion_ = NombreUbicacion;

  auto* v = new QVBoxLayout(this);
  lblFecha = new QLabel(this);
  lblFecha->setObjectName(QStringLiteral("lblFecha"));
  lblHora = new QLabel(this);
  lblHora->setObjectName(QStringLiteral("lblHora"));
  auto* reloj = new QHBoxLayout;
  reloj->addWidget(lblFecha);
  reloj->addStretch();
  reloj->addWidget(lblHora);
  v->addLayout(reloj);

  auto* f = new QFormLayout;
  lblOptica = new QLabel(nombreUbicacion_, this);
  lblOptica->setObjectName(QStringLiteral("lblOptica"));
  lblOptica->setToolTip(_("Ubicación física"));
  f->addRow(_("Óptica"), lblOptica);
  cmbEmpleado = new QComboBox(this);
  cmbEmpleado->setObjectName(QStringLiteral("cmbEmpleado"));
  f->addRow(_("Empleado"), cmbEmpleado);
  lblLogin = new QLabel(_("Usuario"), this);
  txtLogin = new QLineEdit(this);
  txtLogin->setObjectName(QStringLiteral("txtLogin"));
  f->addRow(lblLogin, txtLogin);
  lblPassword = new QLabel(_("Contraseña"), this);
  txtPassword = new QLineEdit(this);
  txtPassword->setObjectName(QStringLiteral("txtPassword"));
  txtPassword->setEchoMode(QLineEdit::Password);
  f->addRow(lblPassword, txtPassword);
  v->addLayout(f);

  mMensaje = new QPlainTextEdit(this);
  mMensaje->setObjectName(QStringLiteral("mMensaje"));
  mMensaje->setReadOnly(true);
  mMensaje->setMaximumHeight(60);
  mMensaje->hide();
  v->addWidget(mMensaje);

  auto* botones = new QHBoxLayout;
  btnEntrada = new QPushButton(_("Fichar entrada"), this);
  btnEntrada->setObjectName(QStringLiteral("btnEntrada"));
  btnSalida = new QPushButton(_("Fichar salida"), this);
  btnSalida->setObjectName(QStringLiteral("btnSalida"));
  btnCerrar = new QPushButton(_("Cerrar"), this);
  btnCerrar->setObjectName(QStringLiteral("btnCerrar"));
  btnCerrar->setToolTip(_("No fichar"));
  for (QPushButton* b : {btnEntrada, btnSalida, btnCerrar}) {
    // Buttons in a QDialog are auto-default, so Enter in a field could click one of them; Enter is
    // handled in eventFilter instead.
    b->setAutoDefault(false);
    botones->addWidget(b);
  }
  v->addLayout(botones);

  connect(btnEntrada, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnEntradaClick(); }); });
  connect(btnSalida, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnSalidaClick(); }); });
  connect(btnCerrar, &QPushButton::clicked, this, &QDialog::reject);
  for (QWidget* w : {static_cast<QWidget*>(cmbEmpleado), static_cast<QWidget*>(txtLogin), static_cast<QWidget*>(txtPassword)})
    w->installEventFilter(this);

  // The timer only repaints: the clock's value comes from the elapsed time.
  servidor_ = HoraServidor ? HoraServidor() : QDateTime();
  // Started right after the server's time is read, because whatever passes between the two is
  // missing from the clock.
  transcurrido_.start();
  tmrReloj.setInterval(1000);
  connect(&tmrReloj, &QTimer::timeout, this, [this] {
    const QDateTime r = Reloj();
    // The date is repainted only around midnight: a tick at 00:00:00.4 updates it, the following
    // ones change just the time.
    MostrarReloj(r.isValid() && r.time() <= QTime(0, 0, 1));
  });
  if (servidor_.isValid()) {
    MostrarReloj(true);
    tmrReloj.start();
  }
  CargarEmpleados();
}

// With 08:59:58 read from the server and 5000 ms elapsed, the result is 09:00:03.
QDateTime TfrmFichar::Reloj() const {
  if (!servidor_.isValid()) return {};
  return servidor_.addMSecs(transcurrido_.elapsed());
}

void TfrmFichar::MostrarReloj(bool fecha) {
  const QDateTime r = Reloj();
  if (!r.isValid()) return;
  if (fecha) lblFecha->setText(r.toString(QStringLiteral("dd-MM-yyyy")));
  // The long format without its zone: the clock runs on the server's time, whose zone it does not know.
  const QString formato =
      QLocale().timeFormat(QLocale::LongFormat).remove(QRegularExpression(QStringLiteral("\\s*\\(?t+\\)?"))).trimmed();
  // A long format such as "H:mm:ss (t)" has been reduced to "H:mm:ss" by now.
  lblHora->setText(QLocale().toString(r.time(), formato));
}

// Offers the employees that are not hidden; a null EPL_OCULTO counts as 0, so those employees are
// listed too.
void TfrmFichar::CargarEmpleados() {
  QSqlQuery q(Cn());
  if (!q.exec(QStringLiteral("select ID, EPL_NOMBRE_COMPLETO from AX_EMPLEADOS where coalesce(EPL_OCULTO, 0) = 0 "
                             "order by EPL_NOMBRE_COMPLETO")))
    Fallo(q);
  // Position 0 is the empty choice, with no ID behind it. FijarEmpleado falls back to it, and
  // CambioEmpleado and Fichar recognise it by its invalid value.
  cmbEmpleado->addItem(QString(), QVariant());
  while (q.next()) cmbEmpleado->addItem(q.value(1).toString(), q.value(0).toLongLong());
  // Connected only after filling, since adding the first item already changes the current index
  // and would run CambioEmpleado.
  connect(cmbEmpleado, &QComboBox::currentIndexChanged, this, [this] { EjecutarProtegido([this] { CambioEmpleado(); }); });
}

// Selects without emitting the change signal, so the caller decides what happens to the mode. An
// ID that is not in the list, such as that of a hidden employee, selects the empty item.
void TfrmFichar::FijarEmpleado(qint64 idEmpleado) {
  QSignalBlocker b(cmbEmpleado);
  const int i = cmbEmpleado->findData(idEmpleado);
  cmbEmpleado->setCurrentIndex(i < 0 ? 0 : i);
}

void TfrmFichar::Mensaje(const QString& texto, bool exito) {
  QPalette p = mMensaje->palette();
  p.setColor(QPalette::Base, exito ? ColorExito : ColorAviso);
  mMensaje->setPalette(p);
  mMensaje->setPlainText(texto);
  mMensaje->show();
}

// At most one of the two buttons is enabled, and ModoNinguno disables both.
void TfrmFichar::ActivarBotones() {
  btnEntrada->setEnabled(modo_ == ModoEntrada);
  btnSalida->setEnabled(modo_ == ModoSalida);
}

// Proposes the next step from the day's latest record: after an "E" comes the exit; after an "S",
// another value or no record comes the entry. With comprobar_ off it leaves the mode given to
// FicharEmpleado untouched.
void TfrmFichar::CambioEmpleado() {
  if (!comprobar_) return;
  nombre_.clear();
  const QVariant id = cmbEmpleado->currentData();
  if (!id.isValid() || id.toLongLong() < 1) {
    modo_ = ModoNinguno;
  } else if (cmbEmpleado->currentIndex() > 0) {
    nombre_ = cmbEmpleado->currentText();
    int tipo = TipoNinguno;
    const QDateTime r = Reloj();
    // Only today's records count, so an entry left open yesterday does not turn this morning's
    // entry into an exit. The day is that of the server's clock; the workstation's date is used
    // only when there is none.
    UltimoFichajeDesde(id.toLongLong(), tipo, r.isValid() ? r.date() : QDate::currentDate());
    modo_ = tipo == TipoEntrada ? ModoSalida : ModoEntrada;
  }
  ActivarBotones();
}

void TfrmFichar::MostrarFichar(const QString& mensaje) {
  std::unique_ptr<TfrmFichar> d(new TfrmFichar);
  if (!mensaje.isEmpty()) d->Mensaje(mensaje, false);
  d->FijarEmpleado(IdEmpleado);
  // Called explicitly because FijarEmpleado blocks the signal that would otherwise set the mode
  // and the buttons.
  d->CambioEmpleado();
  EjecutarModal(d.get());
}

void TfrmFichar::FicharEmpleado(qint64 idEmpleado, int modo, const QString& mensaje) {
  std::unique_ptr<TfrmFichar> d(new TfrmFichar);
  d->comprobar_ = false;
  for (QWidget* w : {static_cast<QWidget*>(d->lblLogin), static_cast<QWidget*>(d->txtLogin),
                     static_cast<QWidget*>(d->lblPassword), static_cast<QWidget*>(d->txtPassword)})
    w->hide();
  d->FijarEmpleado(idEmpleado);
  d->cmbEmpleado->setEnabled(false);
  // Position 0 is the empty item, so a name is kept only for an employee really found. Otherwise
  // the selection stays empty and Fichar asks for an employee.
  if (d->cmbEmpleado->findData(idEmpleado) > 0) d->nombre_ = d->cmbEmpleado->currentText();
  if (!mensaje.isEmpty()) d->Mensaje(mensaje, false);
  d->modo_ = modo;
  d->ActivarBotones();
  EjecutarModal(d.get());
}

// Passes comprobar_ on, so in the dialog for one fixed employee the entry is recorded without
// credentials.
void TfrmFichar::btnEntradaClick() { Fichar(ModoEntrada, comprobar_); }

// In the dialog for one fixed employee this takes two presses: the first reveals the login fields
// and returns, the second finds them shown and goes on to the check.
void TfrmFichar::btnSalidaClick() {
  // An exit always checks the credentials: the fields are shown when the dialog hid them.
  if (!comprobar_ && txtLogin->isHidden()) {
    for (QWidget* w : {static_cast<QWidget*>(lblLogin), static_cast<QWidget*>(txtLogin), static_cast<QWidget*>(lblPassword),
                       static_cast<QWidget*>(txtPassword)})
      w->show();
    txtLogin->setFocus();
    return;
  }
  Fichar(ModoSalida, true);
}

// The hash is looked up by ID and login together, so a login that belongs to another employee
// finds no row. The result is the procedure's code, which Fichar interprets.
int TfrmFichar::ComprobarCredenciales() {
  const qint64 id = cmbEmpleado->currentData().toLongLong();
  // The password is verified here against the stored hash; the procedure only ever sees the hash.
  QString hash;
  {
    QSqlQuery q(Cn());
    q.prepare(QStringLiteral("select EPL_PASSWORD from AX_EMPLEADOS where ID = :ID and EPL_LOGIN = :LOGIN"));
    q.bindValue(QStringLiteral(":ID"), id);
    q.bindValue(QStringLiteral(":LOGIN"), txtLogin->text());
    if (!q.exec()) Fallo(q);
    if (q.next()) {
      const QString guardado = q.value(0).toString();
      // The stored hash is passed on only after the typed password has matched it.
      if (VerificarContrasena(guardado, txtPassword->text())) hash = guardado;
    }
  }
  QSqlQuery q(Cn());
  q.prepare(QStringLiteral("execute procedure EPS_Fichar(:ID, 1, :LOGIN, :PASSWD)"));
  q.bindValue(QStringLiteral(":ID"), id);
  q.bindValue(QStringLiteral(":LOGIN"), txtLogin->text());
  q.bindValue(QStringLiteral(":PASSWD"), hash);
  // A procedure that returns no row is treated as an error too, so the code below comes from a
  // real answer.
  if (!q.exec() || !q.next()) Fallo(q);
  return q.value(0).toInt();
}

// The checks go from the cheapest to the one that queries the database, and nothing is written
// until all have passed.
void TfrmFichar::Fichar(int modo, bool comprobar) {
  modo_ = modo;
  const QVariant id = cmbEmpleado->currentData();
  if (!id.isValid() || id.toLongLong() < 1) {
    Mensaje(_("Debe seleccionar un empleado de la lista"), false);
    return;
  }
  if (!Reloj().isValid()) {
    Mensaje(_("No se ha podido leer la hora del servidor: no se puede fichar."), false);
    return;
  }
  if (comprobar) {
    // Only code 2 lets the record through; 0 and 1 explain the refusal, and any other code ends
    // without recording.
    switch (ComprobarCredenciales()) {
      case 0:
        Mensaje(_("El nombre de usuario no corresponde al empleado seleccionado."), false);
        return;
      case 1:
        Mensaje(_("La contraseña no es correcta."), false);
        return;
      case 2:
        break;
      default:
        return;
    }
  }
  if (!Grabar(modo)) return;
  Mensaje(_("Fichado OK."), true);
  (modo == ModoEntrada ? btnEntrada : btnSalida)->setEnabled(false);
  // The button just used is disabled against a second record from a repeated click, so the focus
  // moves to one that still works.
  btnCerrar->setFocus();
}

bool TfrmFichar::Grabar(int modo) {
  // The clock stops so that the labels keep showing the moment being recorded.
  tmrReloj.stop();
  const QDateTime momento = Reloj();
  MostrarReloj(true);
  // Errors are gathered here and reported after the block, when both queries have been destroyed.
  QString error;
  {
    QSqlQuery q(Cn());
    if (!q.exec(QStringLiteral("execute procedure AX_EMPLEADOS_FICHAR_AutoInc")) || !q.next()) {
      error = MensajeServidor(q.lastError());
    } else {
      // The location is built into the key, so locations do not collide as long as their IDs stay
      // below MaxUbicaciones. If that were 1000, counter 57 at location 12 would give 57012.
      const qint64 clave = q.value(0).toLongLong() * MaxUbicaciones + ubicacion_;
      // Releases the procedure's result before the insert runs on the same connection.
      q.finish();
      QSqlQuery ins(Cn());
      ins.prepare(QStringLiteral("insert into AX_EMPLEADOS_FICHAR (EPF_ID, EPF_EPL_ID, EPF_EPL_NOMBRE_COMPLETO, EPF_EMP_ID, "
                                 "EPF_RUB_ID, EPF_FECHA_HORA, EPF_TIPO, EPF_UBICACION_REAL) "
                                 "values (:ID, :EPL, :NOMBRE, :EMP, :RUB, :FECHA, :TIPO, :UBICACION)"));
      ins.bindValue(QStringLiteral(":ID"), clave);
      ins.bindValue(QStringLiteral(":EPL"), cmbEmpleado->currentData().toLongLong());
      ins.bindValue(QStringLiteral(":NOMBRE"), nombre_.isEmpty() ? cmbEmpleado->currentText() : nombre_);
      ins.bindValue(QStringLiteral(":EMP"), optica_);
      ins.bindValue(QStringLiteral(":RUB"), ubicacion_);
      ins.bindValue(QStringLiteral(":FECHA"), momento);
      ins.bindValue(QStringLiteral(":TIPO"), modo == ModoEntrada ? QStringLiteral("E") : QStringLiteral("S"));
      // At most 50 characters are kept: a name of 60 loses its last 10.
      ins.bindValue(QStringLiteral(":UBICACION"), nombreUbicacion_.left(50));
      if (!ins.exec()) error = MensajeServidor(ins.lastError());
    }
  }
  if (error.isEmpty()) return true;
  Mensaje(_("Problema al fichar."), false);
  MostrarAviso(_("Problema al fichar: ") + error);
  return false;
}

// Follows the order entry, exit, close, so the focus lands on the action the current mode allows,
// or on closing when there is none.
void TfrmFichar::SiguienteTrasCredenciales() {
  for (QPushButton* b : {btnEntrada, btnSalida, btnCerrar})
    if (b->isEnabled()) {
      b->setFocus();
      return;
    }
}

// Makes Enter walk from employee to login to password and then act. Returning true consumes the
// key, so neither the field nor the dialog handles it again.
bool TfrmFichar::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      if (o == cmbEmpleado || o == txtLogin) {
        QWidget* siguiente = o == cmbEmpleado ? static_cast<QWidget*>(txtLogin) : static_cast<QWidget*>(txtPassword);
        // When FicharEmpleado has hidden the login fields, Enter skips them and goes straight to
        // the buttons.
        if (!siguiente->isHidden())
          siguiente->setFocus();
        else
          SiguienteTrasCredenciales();
        return true;
      }
      if (o == txtPassword) {
        EjecutarProtegido([this] {
          // Enter in the password presses the button of the current mode; once that is disabled,
          // after a successful record, it closes the dialog.
          if (btnEntrada->isEnabled() && modo_ == ModoEntrada)
            btnEntrada->click();
          else if (btnSalida->isEnabled() && modo_ == ModoSalida)
            btnSalida->click();
          else
            btnCerrar->click();
        });
        btnCerrar->setFocus();
        return true;
      }
    }
  }
  return QDialog::eventFilter(o, e);
}
