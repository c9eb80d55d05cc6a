#include <gtest/gtest.h>

#include <QTcpServer>

#include "platform/ImpresoraRaw.h"

TEST(ImpresoraRaw, UnreachableServerIsAFailure) {
  // A port nobody listens on: the job cannot be created, and that is reported, not hidden.
  QTcpServer libre;
  ASSERT_TRUE(libre.listen(QHostAddress::LocalHost));
  const quint16 puerto = libre.serverPort();
  libre.close();
  qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(puerto));
  EXPECT_FALSE(Plataforma::EnviarRaw("CajonPrueba", QByteArray("\x1B\x70\x30"), "Printer Test"));
  EXPECT_FALSE(Plataforma::EnviarRaw("", QByteArray("\x1B"), "Printer Test"));
}
