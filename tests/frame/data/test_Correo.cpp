// The e-mail sender against the local SMTP server: what arrives, copies, attachments, the
// login, and the failures that go back to the caller.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "frame/data/Correo.h"
#include "tests/support/ServidorSmtp.h"

namespace {

TMensajeCorreo Mensaje() {
  TMensajeCorreo m;
  m.remitente = QStringLiteral("tienda@optica.test");
  m.nombreRemitente = QStringLiteral("Óptica Sol");
  m.para = {QStringLiteral("pedidos@proveedor.test")};
  m.copia = {QStringLiteral("tienda@optica.test")};
  m.asunto = QStringLiteral("Pedido Óptica Sol");
  m.cuerpo = QStringLiteral("\nNos place adjuntarle el Pedido nº 7\n");
  m.adjuntos.push_back({QStringLiteral("Pedido.pdf"), QByteArray("%PDF-1.4\n\x01\x02\xff contenido", 24),
                        QStringLiteral("application/pdf")});
  return m;
}

TCuentaCorreo Cuenta(const TServidorSmtp& s) {
  TCuentaCorreo c;
  c.servidor = QStringLiteral("127.0.0.1");
  c.puerto = s.Puerto();
  c.segundosEspera = 5;
  return c;
}

TEST(Correo, LlegaElMensajeConCopiaYAdjunto) {
  TServidorSmtp servidor;
  const TMensajeCorreo m = Mensaje();
  EnviarCorreo(Cuenta(servidor), m);
  const auto r = servidor.Recibidos();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].remitente, QStringLiteral("tienda@optica.test"));
  EXPECT_EQ(r[0].destinatarios, QStringList({QStringLiteral("pedidos@proveedor.test"), QStringLiteral("tienda@optica.test")}));
  EXPECT_EQ(r[0].para, QStringLiteral("pedidos@proveedor.test"));
  EXPECT_EQ(r[0].cc, QStringLiteral("tienda@optica.test"));
  EXPECT_EQ(r[0].asunto, QStringLiteral("Pedido Óptica Sol"));
  EXPECT_TRUE(r[0].cuerpo.contains(QStringLiteral("Nos place adjuntarle el Pedido nº 7"))) << r[0].cuerpo.toStdString();
  ASSERT_EQ(r[0].adjuntos.size(), 1u);
  EXPECT_EQ(r[0].adjuntos[0].nombre, QStringLiteral("Pedido.pdf"));
  EXPECT_TRUE(r[0].adjuntos[0].tipo.startsWith(QStringLiteral("application/pdf")));
  EXPECT_EQ(r[0].adjuntos[0].datos, m.adjuntos[0].datos);
  EXPECT_TRUE(r[0].usuario.isEmpty());  // no login without the shop's flag
}

TEST(Correo, ConAutenticacionEntraConLogin) {
  TServidorSmtp servidor({QStringLiteral("tienda"), QStringLiteral("s3creta"), false});
  TCuentaCorreo c = Cuenta(servidor);
  c.autenticacion = true;
  c.login = QStringLiteral("tienda");
  c.password = QStringLiteral("s3creta");
  EnviarCorreo(c, Mensaje());
  const auto r = servidor.Recibidos();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].usuario, QStringLiteral("tienda"));
  EXPECT_TRUE(servidor.Ordenes().join(QLatin1Char('\n')).contains(QStringLiteral("AUTH LOGIN")));
}

// Each failure reaches the caller as ECorreo with a reason, nothing is delivered and the
// password never shows.
struct TFallo {
  const char* caso;
  bool mudo, loginMalo, sinServidor;
  const char* motivo;  // part of the message
};

class CorreoFallos : public ::testing::TestWithParam<TFallo> {};

TEST_P(CorreoFallos, ElErrorVuelveAlLlamador) {
  const TFallo& f = GetParam();
  TServidorSmtp servidor({QStringLiteral("tienda"), QStringLiteral("buena"), f.mudo});
  TCuentaCorreo c = Cuenta(servidor);
  c.segundosEspera = 2;
  if (f.sinServidor) c.puerto = TServidorSmtp::PuertoLibre();
  c.autenticacion = true;
  c.login = QStringLiteral("tienda");
  c.password = f.loginMalo ? QStringLiteral("Mala-Clave-99") : QStringLiteral("buena");
  QElapsedTimer reloj;
  reloj.start();
  try {
    EnviarCorreo(c, Mensaje());
    FAIL() << "sent";
  } catch (const ECorreo& e) {
    EXPECT_TRUE(e.Mensaje().startsWith(QStringLiteral("No se ha podido enviar el e-Mail."))) << e.Mensaje().toStdString();
    EXPECT_TRUE(e.Mensaje().contains(QString::fromUtf8(f.motivo))) << e.Mensaje().toStdString();
    EXPECT_FALSE(e.Mensaje().contains(QStringLiteral("Mala-Clave-99")));
  }
  EXPECT_LT(reloj.elapsed(), 20000);
  EXPECT_TRUE(servidor.Recibidos().empty());
}

INSTANTIATE_TEST_SUITE_P(Casos, CorreoFallos,
                         ::testing::Values(TFallo{"LoginRechazado", false, true, false, "Usuario o clave incorrectos"},
                                           TFallo{"ServidorMudo", true, false, false, "no ha respondido a tiempo"},
                                           TFallo{"ConexionRechazada", false, false, true, ""}),
                         [](const auto& i) { return std::string(i.param.caso); });

TEST(Correo, SinServidorNoIntenta) {
  TCuentaCorreo c;
  EXPECT_THROW(EnviarCorreo(c, Mensaje()), ECorreo);
}

}  // namespace
