// Asistel: the remote-support launcher. Started on its own, beside "ServicioTecnico.ini".
#include <QApplication>

#include "launcher/Asistel_Principal.h"
#include "platform/Procesos.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Servicio Técnico Brivo"));
  QApplication::setApplicationName(QStringLiteral("Servicio Técnico Brivo"));
  Asistel::TfrmPrincipal ventana(Plataforma::CarpetaPrograma());
  ventana.show();
  return app.exec();
}
