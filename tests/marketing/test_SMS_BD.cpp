// TdmSMS.Enviar's rules with a recording provider: what the provider is handed (number, prefix,
// text) and the row logged in CL_SMS, or none.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "frame/data/Globales.h"
#include "marketing/SMS.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Stands where a real provider would: Enviar's own code runs up to the call, and what it hands
// over ends in llamadas instead of going out.
class TSMSGrabador : public TdmSMS {
 public:
  int ConsultarSaldo() override { return 7; }
  bool EnviarMensaje(const QString& prefijo, const QString& movil, const QString& mensaje,
                     const QString& extra) override {
    // Recorded before the answer is given, so a refused message counts as a call too;
    // ARefusedMessageLogsNothing depends on that.
    llamadas.push_back({prefijo, movil, mensaje, extra});
    return acepta;
  }
  struct Llamada {
    QString prefijo, movil, mensaje, extra;
  };
  std::vector<Llamada> llamadas;
  bool acepta = true;
};

class EnviarSMS : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so no test works on a database or
  // session that did not start.
  void SetUp() override {
    ASSERT_TRUE(sesion.bd.Valida()) << sesion.bd.Error().toStdString();
    ASSERT_TRUE(sesion.Iniciar());
    // A global that supplies the prefix when the caller gives none and the number has nine digits
    // or fewer. Set for each test, because the refusal test below overwrites it.
    PaisConfigurado = QStringLiteral("+34");
    // Takes an employee that exists in the database instead of a fixed ID; the logged row must
    // carry the same value in SMS_EPL_ID.
    empleado = sesion.bd.Valor("SELECT MIN(ID) FROM AX_EMPLEADOS").toLongLong();
    IdEmpleado = empleado;
    sesion.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, CLI_NOMBRE, CLI_APELLIDOS) VALUES (9001, 'Ana', 'Ruiz')");
  }
  int Filas() { return sesion.bd.Valor("SELECT COUNT(*) FROM CL_SMS").toInt(); }

  TSesionPrueba sesion;
  qint64 empleado = 0;
  TSMSGrabador sms;
};

TEST_F(EnviarSMS, NumberPrefixAndTextAsTheProviderGetsThemAndAsTheyAreLogged) {
  // "[" counts as two units, so 158 + 2 = 160 fits exactly, while 159 + 2 = 161 in the next line
  // is one too many. The cut drops the whole character and leaves 159 letters, not half a symbol.
  const QString s159 = QString(158, 'a') + "[";     // 160 units: kept whole
  const QString s160 = QString(159, 'a') + "[";     // 161 units: the "[" goes
  // Shows that replacing comes before measuring: as "E" the last character costs one unit, 159 + 1
  // = 160, and nothing is cut.
  const QString euros = QString(159, 'b') + QChar(0x20AC);  // the euro sign goes out as "E": 160
  struct Caso {
    const char* nombre;
    QString prefijo, movil, texto;
    QString prefijoEnviado, movilEnviado, textoEnviado;
  };
  // With more than nine digits the last nine are the number and what stands before them is the
  // prefix: 34600112233 gives 34 and 600112233, and 0034600112233 gives 0034, zeros kept. Shorter
  // numbers stay whole and take the given prefix or the country's.
  const std::vector<Caso> casos = {
      {"11 digits with plus and blanks", "", "+34 600 11 22 33", "Hola", "34", "600112233", "Hola"},
      {"9 digits take the country", "", "600112233", "Hola", "34", "600112233", "Hola"},
      {"5 digits go unchanged", "", "60011", "Hola", "34", "60011", "Hola"},
      {"a prefix typed with a plus", "+351", "912 345 678", "Hola", "351", "912345678", "Hola"},
      {"13 digits from a mailing", "", "0034600112233", "Hola", "0034", "600112233", "Hola"},
      {"every ordinal and euro sign", "", "600112233", QString::fromUtf8("1ª y 2ª planta, 5º y 6º: 10€ o 20€"), "34",
       "600112233", "1. y 2. planta, 5. y 6.: 10E o 20E"},
      {"160 units kept", "", "600112233", s159, "34", "600112233", s159},
      {"161 units cut", "", "600112233", s160, "34", "600112233", QString(159, 'a')},
      {"euro counted once replaced", "", "600112233", euros, "34", "600112233", QString(159, 'b') + "E"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Emptied for each case, so that the second q.next() below can prove that exactly one row was
    // written.
    sesion.bd.Ejecutar("DELETE FROM CL_SMS");
    sms.llamadas.clear();
    TRespondedorPrueba r;
    EXPECT_TRUE(sms.Enviar(c.prefijo, c.movil, c.texto, 9001, "Ana Ruiz (Código 9001)"));
    // ASSERT and not EXPECT, since the lines below index the first call.
    ASSERT_EQ(sms.llamadas.size(), 1u);
    EXPECT_EQ(sms.llamadas[0].prefijo, c.prefijoEnviado);
    EXPECT_EQ(sms.llamadas[0].movil, c.movilEnviado);
    EXPECT_EQ(sms.llamadas[0].mensaje, c.textoEnviado);
    EXPECT_EQ(sms.llamadas[0].extra, "Ana Ruiz (Código 9001)");
    // The age of the row is worked out inside the database, so SMS_FECHA is compared with the
    // server's clock and not with the test's.
    QSqlQuery q = sesion.bd.Ejecutar("SELECT SMS_ID, SMS_EMP_ID, SMS_EPL_ID, SMS_CLI_ID, SMS_MOVIL, SMS_MENSAJE, "
                                     "DATEDIFF(SECOND FROM SMS_FECHA TO CURRENT_TIMESTAMP) FROM CL_SMS");
    ASSERT_TRUE(q.next());
    // The last two digits of the key hold the site: a key such as 501 leaves 1.
    EXPECT_EQ(q.value(0).toLongLong() % 100, 1) << "the site number CFG_RUB_ID";
    EXPECT_EQ(q.value(1).toLongLong(), IdOptica);
    EXPECT_EQ(q.value(2).toLongLong(), empleado);
    EXPECT_EQ(q.value(3).toLongLong(), 9001);
    EXPECT_EQ(q.value(4).toString(), c.movilEnviado);
    EXPECT_EQ(q.value(5).toString(), c.textoEnviado);
    EXPECT_LE(std::abs(q.value(6).toInt()), 60);
    EXPECT_FALSE(q.next());
    EXPECT_TRUE(r.Textos().isEmpty());
  }
}

// A customer ID of -1 means no customer and must reach the table as NULL, not as the number -1.
TEST_F(EnviarSMS, KeysFollowTheGeneratorAndNoCustomerIsNull) {
  EXPECT_TRUE(sms.Enviar("", "600112233", "Uno", -1, QString()));
  EXPECT_TRUE(sms.Enviar("", "600112234", "Dos", -1, QString()));
  QSqlQuery q = sesion.bd.Ejecutar("SELECT SMS_ID, SMS_CLI_ID FROM CL_SMS ORDER BY SMS_ID");
  ASSERT_TRUE(q.next());
  const qint64 primero = q.value(0).toLongLong();
  EXPECT_TRUE(q.value(1).isNull());
  ASSERT_TRUE(q.next());
  // Keys of one site advance by 100 so that the two site digits stay the same: 501 would be
  // followed by 601.
  EXPECT_EQ(q.value(0).toLongLong(), primero + 100);
  EXPECT_TRUE(q.value(1).isNull());
}

TEST_F(EnviarSMS, ARefusedMessageLogsNothing) {
  sms.acepta = false;
  EXPECT_FALSE(sms.Enviar("", "600112233", "Hola", 9001, QString()));
  // One call shows that the row is absent because the provider refused, not because an earlier
  // check stopped the message.
  EXPECT_EQ(sms.llamadas.size(), 1u);
  EXPECT_EQ(Filas(), 0);
}

TEST_F(EnviarSMS, ANumberOrPrefixWithoutDigitsIsRefusedBeforeAnythingGoesOut) {
  struct Caso {
    QString pais, prefijo, movil, aviso;
  };
  // In the last case the prefix "+" is not empty but has no digits. It is refused, although "+34"
  // is configured and would have served had the prefix been left empty.
  const std::vector<Caso> casos = {
      {"+34", "", "sin movil", "El nº de teléfono no es válido"},
      // The country as a name, as a new installation has it: no dialling code to put first.
      {QString::fromUtf8("España"), "", "600112233", "Falta el código de País del teléfono"},
      {"+34", "+", "600112233", "Falta el código de País del teléfono"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.movil.toStdString() + " / " + c.pais.toStdString());
    PaisConfigurado = c.pais;
    TRespondedorPrueba r;
    EXPECT_FALSE(sms.Enviar(c.prefijo, c.movil, "Hola", 9001, QString()));
    EXPECT_EQ(r.Textos(), QStringList{c.aviso});
  }
  // Checked once after the loop: neither the calls nor the table are cleared between cases, so
  // these totals cover all of them.
  EXPECT_TRUE(sms.llamadas.empty());
  EXPECT_EQ(Filas(), 0);
}

TEST_F(EnviarSMS, AMessageSentButNotLoggedIsSaidAndCountsAsSent) {
  // Makes the insert fail for this one number, after the provider has already accepted the
  // message. The result must still be true, as the SMS is out and a caller that took it for a
  // failure could send it twice.
  sesion.bd.Definir("ALTER TABLE CL_SMS ADD CONSTRAINT CK_SMS_PRUEBA CHECK (SMS_MOVIL <> '699999999')");
  TRespondedorPrueba r;
  EXPECT_TRUE(sms.Enviar("", "699999999", "Hola", 9001, QString()));
  EXPECT_EQ(Filas(), 0);
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Error);
  // Compares the beginning only, which leaves the rest of the text free to vary.
  EXPECT_TRUE(r.Mensajes()[0].texto.startsWith(
      "El mensaje se ha enviado, pero no se ha podido guardar en el histórico.\nNo lo vuelva a enviar."))
      << r.Mensajes()[0].texto.toStdString();
}

TEST_F(EnviarSMS, WithNoAccountConfiguredNoModuleIsMade) {
  TRespondedorPrueba r;
  // The factory reports the missing account itself and returns null, so a caller has to test the
  // pointer but need not show a message of its own.
  EXPECT_EQ(CrearModuloSMS(nullptr), nullptr);
  EXPECT_EQ(r.Textos(), QStringList{"No se ha configurado ninguna cuenta para enviar SMS"});
}

}  // namespace
