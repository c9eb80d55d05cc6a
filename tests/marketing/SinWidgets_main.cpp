// The SMS module works without Qt Widgets: this program links only marketing (CMake refuses to
// configure if it pulls Qt Widgets in), runs on a QCoreApplication, asks a closed port for the
// balance (the refusal reaches the responder) and then checks that no Widgets library is
// mapped into the process.
#include <link.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <cstdio>
#include <cstring>

#include "frame/data/Rutines.h"
#include "marketing/SMS.h"
#include "marketing/SMS_Lleida.h"

namespace {
int fallos = 0;
void Comprobar(bool ok, const char* que) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", que);
    ++fallos;
  }
}

int BuscarWidgets(dl_phdr_info* info, size_t, void* hay) {
  if (info->dlpi_name && std::strstr(info->dlpi_name, "libQt6Widgets")) *static_cast<bool*>(hay) = true;
  return 0;
}

class TRespondedorNo : public TRespondedor {
 public:
  Respuesta Responder(TipoMensaje, const QString& texto) override {
    ultimo = texto;
    return Respuesta::No;
  }
  int Dialogo(QDialog*) override { return 0; }
  QString ultimo;
};
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TRespondedorNo r;
  InstalarRespondedor(&r);
  quint16 cerrado = 0;
  {
    QTcpServer t;
    t.listen(QHostAddress::LocalHost, 0);
    cerrado = t.serverPort();
  }
  TdmSMS_Lleida sms;
  sms.Ajustes = [cerrado] {
    TAjustesSMS a;
    a.lleidaUsuario = a.lleidaContrasena = QStringLiteral("x");
    a.lleidaHost = QStringLiteral("127.0.0.1");
    a.lleidaPuerto = cerrado;
    return a;
  };
  Comprobar(sms.Saldo() == -1, "a closed port gives -1");
  Comprobar(r.ultimo == QString::fromUtf8("Error de Conexión: Compruebe su conexión a Internet"),
            "the responder hears the refusal");
  Comprobar(TextoParaSMS(QString::fromUtf8("5º")) == QStringLiteral("5."), "the text is cleaned");
  InstalarRespondedor(nullptr);

  bool hayWidgets = false;
  dl_iterate_phdr(BuscarWidgets, &hayWidgets);
  Comprobar(!hayWidgets, "no Qt Widgets library is loaded");
  return fallos == 0 ? 0 : 1;
}
