// Loaded into the real program by tests that start it (LD_PRELOAD): plays the user at the login
// window and tells the test how far the program has come. Inert unless the test sets
// LENTORA_PRUEBA_ESTADO (a file that gets one line per state reached: "login" when the login
// window waits, "principal" when the main window is shown with nothing modal over it).
// With LENTORA_PRUEBA_LOGIN and LENTORA_PRUEBA_PASSWORD set, the login window is answered
// with them; without, it is left waiting.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSet>
#include <QTimer>

namespace {

void Anotar(const QString& ruta, const char* estado, QSet<QString>& anotados) {
  if (anotados.contains(estado)) return;
  anotados << estado;
  QFile f(ruta);
  if (f.open(QIODevice::Append)) f.write(QByteArray(estado) + '\n');
}

void Arrancar() {
  const QString estado = qEnvironmentVariable("LENTORA_PRUEBA_ESTADO");
  if (estado.isEmpty()) return;
  auto* reloj = new QTimer(qApp);
  QObject::connect(reloj, &QTimer::timeout, qApp, [estado] {
    static QSet<QString> anotados;
    static QWidget* respondido = nullptr;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->objectName() == QLatin1String("frmEmpleadoValidar")) {
      Anotar(estado, "login", anotados);
      if (respondido == modal || !qEnvironmentVariableIsSet("LENTORA_PRUEBA_LOGIN")) return;
      auto* login = modal->findChild<QLineEdit*>(QStringLiteral("txtLogin"));
      auto* password = modal->findChild<QLineEdit*>(QStringLiteral("txtPassword"));
      auto* validar = modal->findChild<QPushButton*>(QStringLiteral("btnValidar"));
      if (!login || !password || !validar) return;
      respondido = modal;
      login->setText(qEnvironmentVariable("LENTORA_PRUEBA_LOGIN"));
      password->setText(qEnvironmentVariable("LENTORA_PRUEBA_PASSWORD"));
      validar->click();
      return;
    }
    if (modal) return;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMainWindow*>(w) && w->isVisible()) Anotar(estado, "principal", anotados);
  });
  reloj->start(50);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Arrancar)
