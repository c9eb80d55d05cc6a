#include "frame/app/Senales.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "frame/app/Principal.h"
#include "frame/data/Rutines.h"

namespace {

int g_tubo[2] = {-1, -1};
bool g_solicitado = false;

// Answers for a program that is ending: no questions, no dialogs; messages go to the log.
class TSinUsuario : public TRespondedor {
 public:
  Respuesta Responder(TipoMensaje tipo, const QString& texto) override {
    if (tipo == TipoMensaje::Aviso || tipo == TipoMensaje::Error)
      std::fprintf(stderr, "%s\n", qPrintable(texto));
    return Respuesta::No;
  }
  int Dialogo(QDialog*) override { return QDialog::Rejected; }
};
TSinUsuario g_sinUsuario;

sigset_t Senales() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTERM);
  sigaddset(&s, SIGHUP);
  return s;
}

void Avisar(int senal) {
  const char c = char(senal);
  [[maybe_unused]] const ssize_t n = ::write(g_tubo[1], &c, 1);
}

// Only for a thread that was running before the signals were blocked.
void AlRecibirSenal(int senal) {
  const int guardado = errno;
  Avisar(senal);
  errno = guardado;
}

void Terminar() {
  // A second signal while the end runs changes nothing.
  if (g_solicitado) return;
  g_solicitado = true;
  InstalarRespondedor(&g_sinUsuario);
  // Every dialog waiting for an answer is refused; the code that opened it goes on with that
  // refusal (a card asked whether to save is not saved).
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
  // Once the refused dialogs' loops have returned: the main window's end, when it is shown.
  // Before that the start is still running and ends on its refused login; while the lock
  // waits, the refused login ends the program and hides the window.
  QPointer<TfrmPrincipal> principal(frmPrincipal);
  QTimer::singleShot(0, qApp, [principal] {
    try {
      if (principal && principal->isVisible()) principal->CerrarAplicacion(false);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      QCoreApplication::exit(1);
    } catch (...) {
      QCoreApplication::exit(1);
    }
  });
}

}  // namespace

void InstalarFinPorSenales() {
  if (g_tubo[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_tubo) != 0) {
    std::perror("socketpair");
    return;
  }
  auto* aviso = new QSocketNotifier(g_tubo[0], QSocketNotifier::Read, qApp);
  QObject::connect(aviso, &QSocketNotifier::activated, aviso, [] {
    char c;
    [[maybe_unused]] const ssize_t n = ::read(g_tubo[0], &c, 1);
    Terminar();
  });
  // The signals stay blocked in this thread and in every thread it starts from now on (the
  // database engine's among them), and one thread of ours takes them with sigwait: a handler
  // that interrupts a system call of the embedded engine leaves it hanging on the next detach.
  // The handler is for the threads already running; it is in place before the first connection
  // because the database client then installs its own SIGTERM handler, which shuts the engine
  // down under the program, unless it finds one there.
  struct sigaction sa = {};
  sa.sa_handler = AlRecibirSenal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  const sigset_t s = Senales();
  for (int senal : {SIGTERM, SIGHUP})
    if (::sigaction(senal, &sa, nullptr) != 0) std::perror("sigaction");
  pthread_sigmask(SIG_BLOCK, &s, nullptr);
  std::thread([s] {
    for (;;) {
      int senal = 0;
      if (sigwait(&s, &senal) == 0) Avisar(senal);
    }
  }).detach();
}
