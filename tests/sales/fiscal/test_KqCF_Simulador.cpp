// The driver against a fiscal controller of our own on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/SimuladorCF.h"
#include "platform/IniTexto.h"
#include "sales/fiscal/KqCF.h"

namespace {

using Tipo = TRespuestaCF::Tipo;

// Exercises the driver's exchange with a fiscal controller over a pseudo-terminal: framing,
// checksums, sequence numbers, acknowledgements, retries, initialisation and counters. Each test
// prepares a driver and a simulator, queues replies or installs a responder, sends commands and
// then inspects both sides: the frames the simulator recorded, and the driver's error state,
// status words and texts. Small recorders take the place of the label, memo and log of a window,
// so what a user would read can be checked. The last tests cover the counters kept in the ini file
// and the printers that use no frames.
class TEtiqueta : public TKqCFEtiqueta {
 public:
  QStringList textos;
  void Mostrar(const QString& t) override { textos << t; }
};
// Keeps only the latest text, since the driver replaces the memo's whole content with each status.
class TMemo : public TKqCFMemo {
 public:
  QString texto;
  void Reemplazar(const QString& t) override { texto = t; }
};
// Keeps the trace in the order it was written. It starts empty, so the trace test can expect
// numbering from 0.
class TRegistro : public TKqCFRegistro {
 public:
  QStringList lineas;
  int Lineas() const override { return int(lineas.size()); }
  void Agregar(const QString& l) override { lineas << l; }
};

// Frames are written as numbers because in a string literal a hex escape swallows the hex digits
// after it: "\x1c" followed directly by "C" would be read as one escape.
QByteArray B(std::initializer_list<int> bytes) {
  QByteArray b;
  for (int x : bytes) b.append(char(x));
  return b;
}

TRespuestaCF Resp(QByteArray impresora, QByteArray fiscal, QList<QByteArray> campos = {}) {
  TRespuestaCF r;
  r.impresora = impresora;
  r.fiscal = fiscal;
  r.campos = campos;
  return r;
}
// For replies that are not a normal answer, such as silence, NAK or a bad checksum. The caller
// adds fields, raw bytes or busy signals where the case needs them.
TRespuestaCF De(Tipo t) {
  TRespuestaCF r;
  r.tipo = t;
  return r;
}

// Unlike a fixture with a fixed responder, this one leaves the replies to each test. When nothing
// is queued the simulator still answers with a good status, which the sequence test relies on for
// its 97 commands.
class KqCFSimulador : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::unique_ptr<TSimuladorCF> sim;
  std::unique_ptr<TKqCF> cf;
  TEtiqueta etiqueta;
  TMemo memo;
  QStringList mensajes;

  QString Ini() const { return dir.filePath("kqcf.ini"); }
  QString Dispositivos() const { return dir.filePath("Lentora.ini"); }

  // Builds both ends anew, so the sequence starts at 32 again. The label, memo and message list
  // belong to the fixture and keep their content, so a test that prepares in a loop clears what it
  // compares.
  void Preparar(TKqCFMarca marca, TSimuladorCF::Personalidad p) {
    sim = std::make_unique<TSimuladorCF>(p);
    ASSERT_FALSE(sim->Ruta().isEmpty());
    cf = std::make_unique<TKqCF>(Ini(), Dispositivos());
    cf->SetMarca(marca);
    cf->ComPort = sim->Ruta();
    cf->StatusDisplay = &etiqueta;
    cf->StatusMemo = &memo;
    cf->MostrarMensaje = [this](const QString& m) { mensajes << m; };
  }
  void Epson() { Preparar(cfMarcaEpson, TSimuladorCF::Personalidad::Epson); }
  void Hasar() { Preparar(cfMarcaHasar, TSimuladorCF::Personalidad::Hasar); }
  // Filters out the other label texts, such as the one shown during initialisation, and leaves one
  // entry per failed attempt in order.
  QStringList Reintentos() const { return etiqueta.textos.filter("reintento"); }
};

TEST_F(KqCFSimulador, TramaYEstadoEpson) {
  Epson();
  sim->Encolar(Resp("0000", "0600"));
  cf->Campos = QStringList{"C"};
  EXPECT_TRUE(cf->EnviarComando(42));
  ASSERT_EQ(sim->Tramas().size(), 1);
  // The checksum is the sum of all bytes from STX to ETX in four hex digits: 02 + 20 + 2A + 1C +
  // 43 + 03 = AE. With sequence 21 in the next frame it becomes AF.
  EXPECT_EQ(sim->Tramas()[0].bytes, B({0x02, 0x20, 0x2A, 0x1C, 0x43, 0x03}) + "00AE");
  EXPECT_FALSE(cf->Error);
  EXPECT_EQ(cf->StatusPrint, "0000");
  EXPECT_EQ(cf->StatusFiscal, "0600");
  EXPECT_EQ(memo.texto, "Status Fiscal:  [0600]\n\nStatus Printer: [0000]");  // bits 9 and 10 have no words
  // The sequence moves on only after a completed exchange, from 32 to 33.
  EXPECT_EQ(cf->Secuencia(), 33);
  // Waits for one byte that must not come. Only Hasar replies are answered with an ACK.
  EXPECT_TRUE(sim->EsperarFuera(1, 200).isEmpty()) << "an Epson reply is not acknowledged";

  // the next frame carries the next sequence; the reply's fields are kept
  sim->Encolar(Resp("0000", "0000", {"20111111112", "0003"}));
  cf->Campos = QStringList{"C"};
  EXPECT_TRUE(cf->EnviarComando(42));
  EXPECT_EQ(sim->Tramas()[1].bytes, B({0x02, 0x21, 0x2A, 0x1C, 0x43, 0x03}) + "00AF");
  // field 0 echoes sequence 33 ("!") and the command
  EXPECT_EQ(cf->Respuesta(), (QStringList{"!*", "0000", "0000", "20111111112", "0003"}));
}

TEST_F(KqCFSimulador, LaSecuenciaVuelveA32) {
  Hasar();
  // 32 to 127 are 96 sequences: the 97th frame starts again
  for (int i = 0; i < 97; ++i) ASSERT_TRUE(cf->EnviarComando(42)) << i;
  const auto tramas = sim->Tramas();
  ASSERT_EQ(tramas.size(), 97);
  EXPECT_EQ(tramas[0].secuencia, 32);
  EXPECT_EQ(tramas[95].secuencia, 127);
  EXPECT_EQ(tramas[96].secuencia, 32);
  for (const TTramaCF& t : tramas) EXPECT_TRUE(t.checksumBien);
  // Asks for one byte more than expected, so a surplus ACK would be caught rather than left
  // unread. Other tests below use the same margin.
  EXPECT_EQ(sim->EsperarFuera(98), QByteArray(97, '\x06')) << "one ACK per Hasar reply";
}

TEST_F(KqCFSimulador, SilencioTresVeces) {
  Epson();
  for (int i = 0; i < 3; ++i) sim->Encolar(De(Tipo::Silencio));
  cf->Campos = QStringList{"C"};
  EXPECT_FALSE(cf->EnviarComando(42));
  EXPECT_TRUE(cf->Error);
  EXPECT_EQ(cf->ErrorText, "Se reintentó muchas veces.");
  // The label names the attempt that would follow. Three failures therefore announce #2, #3 and
  // #4, while only three frames are sent.
  EXPECT_EQ(Reintentos(), (QStringList{"Error de comunicación, reintento #2", "Error de comunicación, reintento #3",
                                       "Error de comunicación, reintento #4"}));
  const auto tramas = sim->Tramas();
  ASSERT_EQ(tramas.size(), 3);
  for (const TTramaCF& t : tramas) EXPECT_EQ(t.bytes, tramas[0].bytes) << "the same frame goes again";
  // Keeping the number matters after a silence, because the driver cannot tell whether the device
  // saw the frame; repeating the sequence marks it as the same command.
  EXPECT_EQ(cf->Secuencia(), 32) << "a failed command leaves the sequence";
  // Communication failures reach the caller through Error and the label, not as a message box.
  EXPECT_TRUE(mensajes.isEmpty());

  // the device answers again: the command goes with the sequence it had
  cf->Campos = QStringList{"C"};
  EXPECT_TRUE(cf->EnviarComando(42));
  EXPECT_EQ(sim->Tramas()[3].secuencia, 32);
  // A command that succeeds clears the error left by the one before.
  EXPECT_FALSE(cf->Error);
  EXPECT_EQ(cf->ErrorText, "");
}

TEST_F(KqCFSimulador, NakHasarSeReintentaYSeAcusaLaRespuesta) {
  Hasar();
  sim->Encolar(De(Tipo::Nak));
  sim->Encolar(Resp("0000", "0000"));
  EXPECT_TRUE(cf->EnviarComando(42));
  EXPECT_EQ(Reintentos(), QStringList{"Error de protocolo, reintento #2"});
  const auto tramas = sim->Tramas();
  ASSERT_EQ(tramas.size(), 2);
  EXPECT_EQ(tramas[0].bytes, B({0x02, 0x20, 0x2A, 0x03}) + "004F");
  EXPECT_EQ(tramas[1].bytes, tramas[0].bytes);
  // One ACK for two attempts: the NAK is not a reply, so it is not acknowledged.
  EXPECT_EQ(sim->EsperarFuera(2, 300), QByteArray(1, '\x06'));
  EXPECT_EQ(cf->Secuencia(), 33);
}

TEST_F(KqCFSimulador, RespuestasQueNoSirvenSeReintentan) {
  struct TCaso {
    const char* nombre;
    TKqCFMarca marca;
    TRespuestaCF mala;
    const char* reintento;
    int acks;  // a Hasar reply that adds up is acknowledged, whatever it holds
  };
  // Without any fields there are no status words at all; the next case sends just one of the two.
  // Both are well-formed frames with nothing the driver can use.
  TRespuestaCF sinEstado = De(Tipo::SinEstado);
  TRespuestaCF soloUno = De(Tipo::SinEstado);
  soloUno.campos = {"0000"};
  TRespuestaCF noHex = Resp("0000", "00G0");
  TRespuestaCF vacio = Resp("", "0000");
  TRespuestaCF largo = Resp("00000", "0000");
  TRespuestaCF basura = De(Tipo::Bruto);
  basura.bruto = "garbage without any frame";
  TRespuestaCF cortada = De(Tipo::Bruto);
  // The start of a frame that never reaches its end. The literal is split so that the zeros are
  // not read as part of the hex escape.
  cortada.bruto = "\x02 *\x1c" "0000";
  // What arrives decides the text shown. A frame that can be judged and is wrong counts as a
  // protocol error; one that never completes, or bytes with no frame, as a communication error.
  // The ACK count includes the good second reply: a Hasar reply with a wrong checksum adds none,
  // so 1, while one that adds up but has unusable status words adds its own, so 2.
  const TCaso casos[] = {
      {"checksum errado Epson", cfMarcaEpson, De(Tipo::ChecksumMal), "Error de protocolo, reintento #2", 0},
      {"checksum errado Hasar", cfMarcaHasar, De(Tipo::ChecksumMal), "Error de protocolo, reintento #2", 1},
      {"ENQ Epson", cfMarcaEpson, De(Tipo::Enq), "Error de protocolo, reintento #2", 0},
      {"sin palabras de estado", cfMarcaEpson, sinEstado, "Error de protocolo, reintento #2", 0},
      {"una sola palabra", cfMarcaHasar, soloUno, "Error de protocolo, reintento #2", 2},
      {"estado no hexadecimal", cfMarcaEpson, noHex, "Error de protocolo, reintento #2", 0},
      {"estado vacío", cfMarcaHasar, vacio, "Error de protocolo, reintento #2", 2},
      {"estado de cinco cifras", cfMarcaEpson, largo, "Error de protocolo, reintento #2", 0},
      {"basura", cfMarcaEpson, basura, "Error de comunicación, reintento #2", 0},
      {"respuesta cortada", cfMarcaHasar, cortada, "Error de comunicación, reintento #2", 1},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    etiqueta.textos.clear();
    Preparar(c.marca, c.marca == cfMarcaHasar ? TSimuladorCF::Personalidad::Hasar : TSimuladorCF::Personalidad::Epson);
    cf->SetTiempos({1000, 300, 5000});
    sim->Encolar(c.mala);
    // The retry gets a good answer, so each case must end in success after exactly two frames.
    sim->Encolar(Resp("0000", "0000", {"42"}));
    EXPECT_TRUE(cf->EnviarComando(42));
    EXPECT_EQ(Reintentos(), QStringList{QString::fromUtf8(c.reintento)});
    ASSERT_EQ(sim->Tramas().size(), 2);
    EXPECT_EQ(sim->Tramas()[1].secuencia, 32) << "the retry repeats the sequence";
    EXPECT_EQ(cf->Secuencia(), 33);
    // Index 3 is the first field after the echo and the two status words. It proves that the
    // answer kept is the second one, not the faulty first.
    EXPECT_EQ(cf->Respuesta().value(3), "42");
    EXPECT_EQ(sim->EsperarFuera(c.acks + 1, 300), QByteArray(c.acks, '\x06'));
  }
}

TEST_F(KqCFSimulador, TresRespuestasSinEstadoNoMuevenLaSecuencia) {
  Epson();
  // A device that answers but never with status words is given up after three attempts, just like
  // a silent one, and the sequence stays where it was.
  for (int i = 0; i < 3; ++i) sim->Encolar(De(Tipo::SinEstado));
  cf->Campos = QStringList{"C"};
  EXPECT_FALSE(cf->EnviarComando(42));
  EXPECT_EQ(cf->ErrorText, "Se reintentó muchas veces.");
  EXPECT_EQ(cf->Secuencia(), 32);
}

TEST_F(KqCFSimulador, DC2SeEspera) {
  Hasar();
  TRespuestaCF ocupado = Resp("0000", "0000");
  // DC2 is the device saying it is still working. Each one extends the wait, so the command is
  // neither repeated nor reported as failed.
  ocupado.dc2 = 6;  // 1.8 s busy, longer than the wait for the first byte
  sim->Encolar(ocupado);
  EXPECT_TRUE(cf->EnviarComando(42));
  EXPECT_EQ(sim->Tramas().size(), 1);
  EXPECT_TRUE(Reintentos().isEmpty());
  EXPECT_EQ(sim->EsperarFuera(2, 300), QByteArray(1, '\x06'));
}

TEST_F(KqCFSimulador, LecturaConLimite) {
  Epson();
  cf->SetTiempos({1000, 300, 1500});
  // a device that keeps saying it is busy never ends the attempt by itself
  TRespuestaCF siempreOcupado = De(Tipo::Silencio);
  // Twelve busy signals 200 ms apart last 2.4 s. The gaps are shorter than the first two waits, so
  // only the 1.5 s limit on the whole attempt can end it and cause the single retry.
  siempreOcupado.dc2 = 12;
  siempreOcupado.intervaloDc2Ms = 200;
  sim->Encolar(siempreOcupado);
  sim->Encolar(Resp("0000", "0000"));
  cf->Campos = QStringList{"C"};
  EXPECT_TRUE(cf->EnviarComando(42));
  EXPECT_EQ(Reintentos(), QStringList{"Error de comunicación, reintento #2"});
}

TEST_F(KqCFSimulador, ErrorDelEquipoSinCierreZ) {
  Epson();
  // 8800 has bits 15 and 11 set. The exchange is complete and valid, so there is no retry, yet the
  // command returns false because the status reports an error.
  sim->Encolar(Resp("0000", "8800"));  // bit 11: a Z closing is due
  cf->Campos = QStringList{"C"};
  EXPECT_FALSE(cf->EnviarComando(42));
  const QString texto = QString::fromUtf8(
      "Status Fiscal:  [8800]\nBit 11 Se llego al Máximo de Items o se requiere un cierre Z\n"
      "Bit 15 OR de bits 0-8 da 1\n\nStatus Printer: [0000]");
  EXPECT_TRUE(cf->Error);
  EXPECT_EQ(cf->ErrorText, texto);
  EXPECT_EQ(mensajes, QStringList{texto});
  EXPECT_EQ(memo.texto, texto);
  EXPECT_EQ(sim->Tramas().size(), 1) << "no closing is sent from the status";
  EXPECT_EQ(cf->Secuencia(), 33) << "the exchange itself went through";

  // without ErrorDisplay nothing is shown, the error stays
  mensajes.clear();
  cf->ErrorDisplay = false;
  // This time the printer word carries the error: 4000 is bit 14. Either word is enough to make
  // the command fail.
  sim->Encolar(Resp("4000", "0000"));
  cf->Campos = QStringList{"C"};
  EXPECT_FALSE(cf->EnviarComando(42));
  EXPECT_TRUE(mensajes.isEmpty());
  EXPECT_EQ(cf->ErrorText, "Status Fiscal:  [0000]\n\nStatus Printer: [4000]\nBit 14 Impresora sin Papel");
}

TEST_F(KqCFSimulador, PocoPapelAvisa) {
  Hasar();
  int avisos = 0;
  cf->OnPocoPapel = [&](TKqCF& c) {
    EXPECT_EQ(&c, cf.get());
    ++avisos;
  };
  // 0010 is bit 4 of the printer word, a warning and not an error: the command still succeeds. The
  // callback runs once for a reply that carries it and not for the clean one after it.
  sim->Encolar(Resp("0010", "0000"));
  sim->Encolar(Resp("0000", "0000"));
  EXPECT_TRUE(cf->EnviarComando(42));
  EXPECT_EQ(avisos, 1);
  EXPECT_TRUE(cf->EnviarComando(42));
  EXPECT_EQ(avisos, 1);
}

TEST_F(KqCFSimulador, Traza) {
  Epson();
  TRegistro registro;
  cf->LogWindow = &registro;
  sim->Encolar(Resp("0000", "0600"));
  cf->Campos = QStringList{"C"};
  ASSERT_TRUE(cf->EnviarComando(42));
  // Sequence and command are shown in hex. The outgoing frame is traced up to ETX, without its
  // checksum, once as bytes and once as text; the reply's fields follow in the same two forms.
  EXPECT_EQ(registro.lineas, (QStringList{
                                 "  0: **ENVIANDO** Comando:2A",
                                 "  1: **ENVIANDO** Secuencia:20",
                                 "  2: >  2 20 2A 1C 43  3 ",
                                 "  3: > \x02 *\x1c" "C\x03",
                                 "  4: **RECIBO** Secuencia recibida :20",
                                 "  5: < 20 2A ",
                                 "  6: <  *",
                                 "  7: < 30 30 30 30 ",
                                 "  8: < 0000",
                                 "  9: < 30 36 30 30 ",
                                 " 10: < 0600",
                             }));
}

TEST_F(KqCFSimulador, SinPuerto) {
  // The port is checked before anything else about the kind, so even "no controller" gives this
  // error. The empty name and "(ninguno)" mean the same.
  for (TKqCFMarca m : {cfMarcaNinguna, cfMarcaEpson, cfMarcaHasar, cfMarcaCOM}) {
    SCOPED_TRACE(int(m));
    TKqCF c(Ini(), Dispositivos());
    c.SetMarca(m);
    for (const QString& puerto : {QString(), QStringLiteral("(ninguno)")}) {
      c.ComPort = puerto;
      EXPECT_FALSE(c.EnviarComando(42));
      EXPECT_TRUE(c.Error);
      EXPECT_EQ(c.ErrorText, "No se asignó puerto de comunicaciones.");
      // Cleared by hand so that the initialisation is seen to set the error itself.
      c.Error = false;
      EXPECT_FALSE(c.InicializarControlador());
      EXPECT_TRUE(c.Error);
      EXPECT_EQ(c.ErrorText, "No se asignó puerto de comunicaciones.");
      EXPECT_FALSE(c.Inicializado());
    }
  }
  // the plain printer of LPT1 needs no serial port
  TKqCF lpt(Ini(), Dispositivos());
  lpt.SetMarca(cfMarcaLPT);
  int inicios = 0;
  lpt.OnInit = [&](TKqCF&) { ++inicios; };
  EXPECT_TRUE(lpt.InicializarControlador());
  EXPECT_FALSE(lpt.Error);
  EXPECT_TRUE(lpt.Inicializado());
  EXPECT_EQ(inicios, 1);
  lpt.SetMarca(cfMarcaNinguna);
  // The flag belongs to the kind it was obtained with; keeping it would let documents go out
  // without the new device's model and taxpayer.
  EXPECT_FALSE(lpt.Inicializado()) << "a new kind must initialise again";
}

TEST_F(KqCFSimulador, PuertoQueNoAbre) {
  Epson();
  cf->ComPort = dir.filePath("no-such-tty");
  cf->Campos = QStringList{"C"};
  EXPECT_FALSE(cf->EnviarComando(42));
  EXPECT_TRUE(cf->Error);
  // Only the start is compared, because the reason after the colon comes from the system.
  EXPECT_TRUE(cf->ErrorText.startsWith("No se puede abrir el COM\n\n" + dir.filePath("no-such-tty") + ": "))
      << cf->ErrorText.toStdString();
  EXPECT_EQ(mensajes, QStringList{cf->ErrorText});
  EXPECT_TRUE(Reintentos().isEmpty()) << "a port that cannot open is not retried";
  EXPECT_FALSE(cf->InicializarControlador());
}

TEST_F(KqCFSimulador, PuertoPorNombreDeLaConfiguracion) {
  Epson();
  // A Windows-style port name is looked up in the devices file and replaced by the real path. A
  // plain path, as in the other tests, is used as it is.
  ASSERT_TRUE(Plataforma::Ini::Escribir(Dispositivos(), "Dispositivos", "COM4", sim->Ruta()));
  cf->ComPort = "COM4";
  cf->Campos = QStringList{"C"};
  EXPECT_TRUE(cf->EnviarComando(42));
  EXPECT_EQ(sim->Tramas().size(), 1);
}

// --- Initialisation ---------------------------------------------------------------------------

// An Epson that answers "C" with the taxpayer and "N" with its registration as field 9.
std::function<TRespuestaCF(const TTramaCF&)> EpsonConRegistro(QByteArray registro) {
  return [registro](const TTramaCF& t) {
    // The whole field list is compared, so a request with anything besides "N" falls through to
    // the last reply, whose fiscal word has bit 3 set and so makes the stray request fail.
    if (t.comando == 42 && t.campos == QList<QByteArray>{"N"})
      return Resp("0000", "0000", {"a", "b", "c", "d", "e", "f", registro});
    if (t.comando == 42 && t.campos == QList<QByteArray>{"C"})
      return Resp("0000", "0000", {"30712345679", "0004"});
    return Resp("0000", "0008");
  };
}

TEST_F(KqCFSimulador, ModelosEpson) {
  const std::pair<const char*, const char*> modelos[] = {
      {"PEA0001234", "TM-300"},   {"PEB0001234", "TM-300AF+"}, {"PEC0001234", "TM-2000AF+"},
      {"PEE0001234", "TM-U950F"}, {"PEG0001234", "LX-300F"},   {"PEI0001234", "LX-300F+"},
      {"PEJ0001234", "TM-2002AF+"}, {"PEL0001234", "TM-U220AF"}, {"ZZZ0001234", "(desconocido)"},
  };
  // The first three letters of the registration choose the model. An unknown prefix does not stop
  // the initialisation: the taxpayer is still read and the controller can be used.
  for (const auto& [registro, modelo] : modelos) {
    SCOPED_TRACE(registro);
    Epson();
    sim->SetResponder(EpsonConRegistro(registro));
    EXPECT_TRUE(cf->InicializarControlador());
    EXPECT_EQ(cf->Modelo, modelo);
    EXPECT_EQ(cf->NroRegistro, registro);
    if (QLatin1String(modelo) == QLatin1String("TM-300")) {
      EXPECT_EQ(cf->Cuit, "99999999999");  // this model's status carries no taxpayer
      EXPECT_EQ(cf->PtoVta, 0);
    } else {
      EXPECT_EQ(cf->Cuit, "30712345679");
      EXPECT_EQ(cf->PtoVta, 4);
    }
    QList<QByteArray> pedidos;
    for (const TTramaCF& t : sim->Tramas()) pedidos << t.campos.value(0);
    // The first "C" serves as the status check, "N" brings the model and the second "C" the
    // taxpayer. The model has to come first, because it decides whether the taxpayer fields count.
    EXPECT_EQ(pedidos, (QList<QByteArray>{"C", "N", "C"}));
    EXPECT_TRUE(cf->Inicializado());
    EXPECT_EQ(etiqueta.textos.value(0), "Inicializando controlador fiscal...");
    EXPECT_EQ(etiqueta.textos.last(), "");
  }
}

TEST_F(KqCFSimulador, EpsonSinRespuestaDeDatos) {
  Epson();
  cf->SetTiempos({200, 200, 1000});
  // status fine, then nothing: the model stays unknown and the taxpayer cannot be read
  sim->Encolar(Resp("0000", "0000"));
  // Six silences are two commands, model and taxpayer, with three attempts each.
  for (int i = 0; i < 6; ++i) sim->Encolar(De(Tipo::Silencio));
  EXPECT_FALSE(cf->InicializarControlador());
  EXPECT_EQ(cf->Modelo, "(desconocido)");
  EXPECT_EQ(cf->NroRegistro, "(no detectado)");
  // -1 marks data that could not be read, which differs from the nines and the 0 used for a model
  // that does not report it.
  EXPECT_EQ(cf->Cuit, "-1");
  EXPECT_EQ(cf->PtoVta, -1);
  EXPECT_FALSE(cf->Inicializado());
}

TEST_F(KqCFSimulador, ErrorDeEstadoDetieneLaInicializacion) {
  Epson();
  // Bit 0 of the fiscal word is an error, so the initialisation ends at the first status. Neither
  // model nor taxpayer is asked for, and the user sees one message.
  sim->SetResponder([](const TTramaCF&) { return Resp("0000", "0001"); });
  EXPECT_FALSE(cf->InicializarControlador());
  EXPECT_EQ(sim->Tramas().size(), 1);
  EXPECT_EQ(mensajes.size(), 1);
  EXPECT_TRUE(cf->ErrorText.contains("Bit  0 Checkeo de Memoria Fiscal !MAL!"));
}

// A Hasar answering 127 with `modelo` and 115 with the taxpayer data.
std::function<TRespuestaCF(const TTramaCF&)> HasarCon(QByteArray modelo, QList<QByteArray> contribuyente) {
  // Captures by copy, because the returned function is used after these parameters are gone.
  return [=](const TTramaCF& t) {
    if (t.comando == 127) return Resp("0000", "0000", {modelo});
    if (t.comando == 115) return Resp("0000", "0000", contribuyente);
    return Resp("0000", "0000");
  };
}

TEST_F(KqCFSimulador, ModelosHasar) {
  // The model is found inside the longer text the device sends, with or without a prefix or
  // suffix. "SMH/P-32" is only the beginning of a known name and does not count, yet the
  // initialisation still succeeds.
  const std::pair<const char*, const char*> modelos[] = {
      {"SMH/P-715F v2.01", "SMH/P-715F"}, {"HASAR SMH/P-322F", "SMH/P-322F"},
      {"HASAR SMH/P-330F 1.0", "SMH/P-330F"}, {"HASAR SMH/PL-8F", "SMH/PL-8F"},
      {"HASAR SMH/P-PR5F", "SMH/P-PR5F"},   {"HASAR SMH/P-32", "(no detectado)"},
  };
  for (const auto& [texto, modelo] : modelos) {
    SCOPED_TRACE(texto);
    Hasar();
    sim->SetResponder(HasarCon(texto, {"20301234567", "I", "ABC0012345", "x", "0007"}));
    EXPECT_TRUE(cf->InicializarControlador());
    EXPECT_EQ(cf->Modelo, modelo);
    EXPECT_EQ(cf->Cuit, "20301234567");
    EXPECT_EQ(cf->NroRegistro, "ABC0012345");
    EXPECT_EQ(cf->PtoVta, 7);
    QList<int> comandos;
    for (const TTramaCF& t : sim->Tramas()) {
      comandos << t.comando;
      EXPECT_TRUE(t.campos.isEmpty());
    }
    EXPECT_EQ(comandos, (QList<int>{42, 127, 115}));
    EXPECT_EQ(sim->EsperarFuera(4, 300), QByteArray(3, '\x06'));
  }
}

TEST_F(KqCFSimulador, HasarHHDEsPR4FYCuitVacio) {
  Hasar();
  sim->SetResponder(HasarCon("HASAR SMH/P-322F", {"", "I", "HHD0000042", "x", "0001"}));
  EXPECT_TRUE(cf->InicializarControlador());
  // A registration that starts with HHD overrides the model text, which said 322F. An empty
  // taxpayer number is replaced by eleven zeros and does not make the initialisation fail.
  EXPECT_EQ(cf->Modelo, "SMH/P-PR4F");
  EXPECT_EQ(cf->NroRegistro, "HHD0000042");
  EXPECT_EQ(cf->Cuit, "00000000000");
  EXPECT_EQ(cf->PtoVta, 1);
}

TEST_F(KqCFSimulador, HasarSinModeloPideEstado) {
  Hasar();
  sim->SetResponder([](const TTramaCF& t) {
    if (t.comando == 115) return Resp("0000", "0000", {"20301234567", "I", "ABC", "x", "2"});
    return Resp("0000", "0000");  // 127 without the model field
  });
  EXPECT_TRUE(cf->InicializarControlador());
  QList<int> comandos;
  for (const TTramaCF& t : sim->Tramas()) comandos << t.comando;
  // Without a model field the driver asks for the status once more before going on to the taxpayer
  // data, and ends successfully with the model undetected.
  EXPECT_EQ(comandos, (QList<int>{42, 127, 42, 115}));
  EXPECT_EQ(cf->Modelo, "(no detectado)");
  EXPECT_EQ(cf->PtoVta, 2);
}

TEST_F(KqCFSimulador, HasarContribuyenteIncompleto) {
  // seven fields: the point of sale is missing and the initialisation fails
  Hasar();
  // Four data fields after the echo and the two status words make seven; the point of sale would
  // be the eighth.
  sim->SetResponder(HasarCon("HASAR SMH/P-322F", {"20301234567", "I", "ABC", "x"}));
  EXPECT_FALSE(cf->InicializarControlador());
  EXPECT_EQ(cf->PtoVta, -1);
}

TEST_F(KqCFSimulador, HasarContribuyenteConError) {
  struct TCaso {
    const char* modelo;
    const char* cuit;
    int ptoVta;
  };
  // The same refusal leaves different data by model: 715F and PR5F fall back to zeros, while 330F
  // keeps the -1 of data not read. In all three cases the initialisation fails.
  const TCaso casos[] = {{"SMH/P-715F", "00000000000", 0}, {"HASAR SMH/P-PR5F", "00000000000", 0},
                         {"HASAR SMH/P-330F", "-1", -1}};
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.modelo);
    Hasar();
    cf->ErrorDisplay = false;
    const QByteArray modelo = c.modelo;
    sim->SetResponder([modelo](const TTramaCF& t) {
      if (t.comando == 127) return Resp("0000", "0000", {modelo});
      if (t.comando == 115) return Resp("0000", "0009");  // bit 0 and 3: command refused
      return Resp("0000", "0000");
    });
    EXPECT_FALSE(cf->InicializarControlador());
    EXPECT_EQ(cf->Cuit, c.cuit);
    EXPECT_EQ(cf->PtoVta, c.ptoVta);
  }
}

// --- Counters ---------------------------------------------------------------------------------

TEST_F(KqCFSimulador, AcumuladorEpson) {
  Epson();
  sim->SetResponder([](const TTramaCF&) {
    return Resp("0000", "0000", {"1", "2", "00000123", "4", "00000045", "6", "7", "8", "00000089", "00000010"});
  });
  // The kind of counter selects a field of one and the same reply. The echo and status words take
  // fields 0 to 2, so the third value here, 00000123, is field 5.
  EXPECT_EQ(cf->TomarAcumulador(1), 123);  // field 5
  EXPECT_EQ(cf->UltimoNumero(), 123);
  EXPECT_EQ(cf->TomarAcumulador(2), 45);   // field 7
  EXPECT_EQ(cf->TomarAcumulador(3), 89);   // field 11
  EXPECT_EQ(cf->TomarAcumulador(4), 10);   // field 12
  EXPECT_EQ(cf->NumeroTicket(), 123);
  cf->SetLetraFactura('A');
  EXPECT_EQ(cf->NumeroFactura(), 45);
  cf->SetLetraFactura('B');
  // A "B" invoice takes the ticket counter, so both calls give 123.
  EXPECT_EQ(cf->NumeroFactura(), 123);
  for (const TTramaCF& t : sim->Tramas()) EXPECT_EQ(t.campos, QList<QByteArray>{"A"});
  EXPECT_FALSE(cf->Error);
}

TEST_F(KqCFSimulador, AcumuladorEpsonFallaTresVeces) {
  Epson();
  sim->Encolar(Resp("0000", "0000"));                               // field missing
  sim->Encolar(Resp("0000", "0000", {"1", "2", "x"}));              // not a number
  sim->Encolar(Resp("0000", "0000", {"1", "2", "00000000"}));       // zero
  sim->Encolar(Resp("0000", "0000", {"1", "2", "00000009"}));       // never asked
  // This is a second level of retries, above those for communication: every reply here is a valid
  // exchange, but the number in it is missing, unreadable or zero. After three such replies the
  // driver gives up and returns 0, which therefore never stands for a real document.
  EXPECT_EQ(cf->TomarAcumulador(1), 0);
  EXPECT_TRUE(cf->Error);
  EXPECT_FALSE(cf->ErrorText.isEmpty());
  EXPECT_EQ(sim->Tramas().size(), 3);
  EXPECT_EQ(cf->UltimoNumero(), 0);

  // a second request that answers counts
  Epson();
  sim->Encolar(Resp("0000", "0000"));
  sim->Encolar(Resp("0000", "0000", {"1", "2", "00000077"}));
  EXPECT_EQ(cf->TomarAcumulador(1), 77);
  EXPECT_FALSE(cf->Error);
}

TEST_F(KqCFSimulador, AcumuladorHasar) {
  Hasar();
  sim->SetResponder([](const TTramaCF&) { return Resp("0000", "0000", {"00000321", "x", "00000654"}); });
  EXPECT_EQ(cf->TomarAcumulador(1), 321);
  EXPECT_EQ(cf->TomarAcumulador(2), 654);
  // Each call asks the device again, even though one reply holds both numbers, so a counter is as
  // fresh as the call.
  EXPECT_EQ(sim->Tramas().size(), 2);
  sim->SetResponder([](const TTramaCF&) { return Resp("0000", "0000"); });
  EXPECT_EQ(cf->TomarAcumulador(1), 0);
}

TEST_F(KqCFSimulador, ContadoresDelFichero) {
  for (TKqCFMarca m : {cfMarcaNinguna, cfMarcaLPT, cfMarcaCOM, cfMarcaLx}) {
    SCOPED_TRACE(int(m));
    // The file outlives each driver, so it is removed for every kind to start counting at 1.
    QFile::remove(Ini());
    TKqCF c(Ini(), Dispositivos());
    c.SetMarca(m);
    EXPECT_EQ(c.NumeroTicket(), 1);
    c.IncrementarNumeroTicket();
    c.IncrementarNumeroTicket();
    // The first increment has no entry to read and stores 2, the second stores 3.
    EXPECT_EQ(c.NumeroTicket(), 3);
    EXPECT_EQ(Plataforma::Ini::Leer(Ini(), "numeradores", "ticket"), "3");
    c.SetLetraFactura('A');
    EXPECT_EQ(c.NumeroFactura(), 1);
    c.IncrementarNumeroFactura();
    EXPECT_EQ(c.NumeroFactura(), 2);
    EXPECT_EQ(Plataforma::Ini::Leer(Ini(), "numeradores", "facturaa"), "2");
    c.SetLetraFactura('B');
    EXPECT_EQ(c.NumeroFactura(), 3) << "a B invoice counts with the tickets";
    c.IncrementarNumeroFactura();
    EXPECT_EQ(c.NumeroTicket(), 4);
    EXPECT_FALSE(c.Error);
  }
  // the device kinds leave the file alone
  Epson();
  sim->SetResponder([](const TTramaCF&) { return Resp("0000", "0000", {"1", "2", "00000050"}); });
  cf->IncrementarNumeroTicket();
  cf->IncrementarNumeroFactura();
  // 4 is what the last kind of the loop left. A fiscal controller numbers its own documents, so
  // for those kinds incrementing neither writes the file nor sends anything.
  EXPECT_EQ(Plataforma::Ini::Leer(Ini(), "numeradores", "ticket"), "4");
  EXPECT_TRUE(sim->Tramas().isEmpty());
}

TEST_F(KqCFSimulador, LineasFinales) {
  TKqCF c(Ini(), Dispositivos());
  // Without settings there are five closing lines, each holding a space. "endlines" sets how many
  // there are, and a line without its own text stays a space.
  EXPECT_EQ(c.LineasFinales(), QStringList(5, " "));
  ASSERT_TRUE(Plataforma::Ini::Escribir(Ini(), "config", "endlines", "2"));
  ASSERT_TRUE(Plataforma::Ini::Escribir(Ini(), "config", "endline1", "Gracias por su compra"));
  EXPECT_EQ(c.LineasFinales(), (QStringList{"Gracias por su compra", " "}));
}

TEST_F(KqCFSimulador, ImprimirLPT) {
  const QString destino = dir.filePath("lp0");
  TKqCF c(Ini(), Dispositivos());
  QStringList vistos;
  c.MostrarMensaje = [&](const QString& m) { vistos << m; };
  // the device is not there: an error, nothing created
  ASSERT_TRUE(Plataforma::Ini::Escribir(Dispositivos(), "Dispositivos", "LPT1", destino));
  // A wrong path must fail here. Creating the file instead would let tickets pile up on disk while
  // the user believes they were printed.
  EXPECT_FALSE(c.ImprimirLPT("Total 12,50"));
  EXPECT_TRUE(c.Error);
  EXPECT_TRUE(c.ErrorText.startsWith(destino + ": "));
  EXPECT_EQ(vistos, QStringList{c.ErrorText});
  EXPECT_FALSE(QFile::exists(destino));

  QFile f(destino);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_TRUE(c.ImprimirLPT(QString::fromUtf8("Señor Pérez")));
  EXPECT_TRUE(c.ImprimirLPT("Total 12,50"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The second line follows the first, so each call adds to the device and does not overwrite it.
  // Every line carries its own ESC @ and CR LF, and accents go as single Latin-1 bytes.
  EXPECT_EQ(f.readAll(), QByteArray("\x1b@Se\xf1or P\xe9rez\r\n\x1b@Total 12,50\r\n"));
}

TEST_F(KqCFSimulador, LineasSerie) {
  Preparar(cfMarcaCOM, TSimuladorCF::Personalidad::Epson);
  EXPECT_TRUE(cf->ImprimirSerie(QString::fromUtf8("Óptica")));
  EXPECT_TRUE(cf->ImprimirSerie("Total 12,50"));
  // The port stays open between lines, so it is closed explicitly before the next part tries
  // another one.
  cf->CerrarSerie();
  // The same text as on LPT1 but without ESC @: the serial line gets only Latin-1 and CR LF.
  const QByteArray esperado("\xd3ptica\r\nTotal 12,50\r\n");
  EXPECT_EQ(sim->EsperarFuera(esperado.size() + 1, 300), esperado);
  EXPECT_TRUE(sim->Tramas().isEmpty());

  cf->ComPort = dir.filePath("no-such-tty");
  EXPECT_FALSE(cf->ImprimirSerie("x"));
  EXPECT_TRUE(cf->Error);
  EXPECT_TRUE(cf->ErrorText.startsWith("No se puede abrir el COM"));
  EXPECT_EQ(mensajes, QStringList{cf->ErrorText});
  // An empty port is reported apart from one that cannot be opened, so the user can tell a missing
  // setting from a wrong one.
  cf->ComPort.clear();
  EXPECT_FALSE(cf->ImprimirSerie("x"));
  EXPECT_EQ(cf->ErrorText, "No se asignó puerto de comunicaciones.");
}

}  // namespace
