#pragma once
// The inactivity lock: after the set minutes without keyboard or mouse input anywhere in the
// application, the login dialog is shown again. Input is watched by an application-wide event
// filter; the events themselves go on to their windows.
#include <QObject>
#include <functional>

class QTimer;

class TBloqueo : public QObject {
  Q_OBJECT
 public:
  // 0 minutes: the lock never fires.
  explicit TBloqueo(int minutos, QObject* parent = nullptr);
  ~TBloqueo() override;

  QTimer* timerBloqueig() const { return timer_; }
  // The wait in milliseconds (minutes x 60,000); tests shorten it.
  void SetIntervalo(int ms);
  int Intervalo() const;

  // The timer's handler: nothing while a login dialog is open; otherwise the pending events
  // are processed and Login runs; when it fails, AlFallar runs.
  void timerBloqueigTimer();

  std::function<bool()> Login;        // the login dialog; true when an employee logged in
  std::function<bool()> LoginAbierto; // a login dialog is already open
  std::function<void()> AlFallar;     // ends the program

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QTimer* timer_;
  bool activo_;
};
