/*
 * Runs a single-shot timer that user input keeps restarting and that calls Login when it expires.
 * After a successful login the count starts again; after a failed one AlFallar runs and the
 * handler does not restart it. activo_ gates each start, so an interval of 0 keeps the timer
 * still.
 */
#include "frame/app/Bloqueo.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QTimer>

TBloqueo::TBloqueo(int minutos, QObject* parent) : QObject(parent), timer_(new QTimer(this)), activo_(minutos > 0) {
  timer_->setObjectName(QStringLiteral("timerBloqueig"));
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &TBloqueo::timerBloqueigTimer);
  if (activo_) {
    timer_->setInterval(minutos * 60000);
    timer_->start();
  }
  // Installed even when the lock is off, so that SetIntervalo can turn it on later.
  QCoreApplication::instance()->installEventFilter(this);
}

TBloqueo::~TBloqueo() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void TBloqueo::SetIntervalo(int ms) {
  activo_ = ms > 0;
  timer_->stop();
  if (!activo_) return;
  timer_->setInterval(ms);
  timer_->start();
}

int TBloqueo::Intervalo() const { return activo_ ? timer_->interval() : 0; }

bool TBloqueo::eventFilter(QObject* o, QEvent* e) {
  bool entrada = false;
  switch (e->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      entrada = true;
      break;
    case QEvent::MouseButtonPress: {
      const auto b = static_cast<QMouseEvent*>(e)->button();
      // Other buttons, such as the side ones, do not count as input.
      entrada = b == Qt::LeftButton || b == Qt::RightButton || b == Qt::MiddleButton;
      break;
    }
    default:
      break;
  }
  // Each input starts the count again.
  if (entrada && activo_) timer_->start();
  return QObject::eventFilter(o, e);
}

void TBloqueo::timerBloqueigTimer() {
  // Typing in the login dialog restarts the timer through the filter, so it can expire while Login
  // is still running. The wait is then simply started again.
  if (LoginAbierto && LoginAbierto()) {
    if (activo_) timer_->start();
    return;
  }
  QCoreApplication::processEvents();
  // With no Login set, the lock counts as passed.
  const bool ok = !Login || Login();
  if (!ok) {
    if (AlFallar) AlFallar();
    return;
  }
  if (activo_) timer_->start();
}
