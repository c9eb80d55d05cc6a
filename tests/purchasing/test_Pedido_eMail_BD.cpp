// Electronic ordering from the purchase order: Indo's order mailed to the local SMTP server and
// read back, its copy, a failed send, the settings checks, other suppliers and the makers'
// programs. The order holds the three sales of datos/indo_tres_ventas.txt (written by hand
// from the column tables), so the attachment must be that file byte for byte.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/admin/DatosOptica.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "purchasing/Compras_Pedidos.h"
#include "purchasing/fabricantes/Pedido_eMail.h"
#include "purchasing/fabricantes/cooper/Canal_Cooper.h"
#include "purchasing/fabricantes/essilor/Canal_Essilor.h"
#include "purchasing/fabricantes/prats/Canal_Prats.h"
#include "purchasing/Ventanas_Compras.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorSmtp.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Default supplier and only order of these tests. The order's id also appears in brackets in the
// name of the order file.
constexpr qint64 kIndo = 100, kPedido = 4711;
// A fixed clock makes file names predictable: the order file's name goes down to the minute, the
// mail copy's down to the second.
const QDateTime kAhora(QDate(2024, 3, 5), QTime(17, 42, 9));
const char* const kError = "No se ha podido enviar el e-Mail con el Pedido,";

// A file that cannot be opened gives a text with its path, so a comparison fails with a readable
// reason and a missing file never passes for an empty one.
QByteArray Leer(const QString& fichero) {
  QFile f(fichero);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<cannot read ") + fichero.toUtf8() + ">";
  return f.readAll();
}

// The folder macro must expand to a string literal, since it is joined to the file name at compile
// time.
QByteArray Golden() { return Leer(QStringLiteral(PURCHASING_DATOS "/indo_tres_ventas.txt")); }

// The value of a header field of a raw message (first occurrence, unfolded).
QString Cabecera(const QByteArray& mensaje, const QByteArray& nombre) {
  // Only the part before the first blank line is searched, so a similar line in the body or in an
  // attachment cannot match. Splitting at LF leaves a CR on each line, which the final trim
  // removes.
  const QByteArray cabeceras = mensaje.left(mensaje.indexOf("\r\n\r\n"));
  for (const QByteArray& linea : cabeceras.split('\n'))
    if (linea.toLower().startsWith(nombre.toLower() + ":")) return QString::fromUtf8(linea.mid(nombre.size() + 1)).trimmed();
  // A header that is absent gives an empty string, so the comparisons in the tests fail on it.
  return {};
}

// The texts the status window paints, in order.
class TEstados : public QObject {
 public:
  // Installed on the application, the filter sees the events of every widget, including a status
  // window that is created and destroyed within one click.
  TEstados() { qApp->installEventFilter(this); }
  ~TEstados() override { qApp->removeEventFilter(this); }
  // A text counts only when its label is really painted, which shows that the user could have seen
  // it. Repeated paints of the same text in a row add one entry, so the list does not depend on
  // how often the window is redrawn.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->objectName() == "lblEstado")
      if (auto* l = qobject_cast<QLabel*>(o); l && !l->text().isEmpty() && (Textos.isEmpty() || Textos.last() != l->text()))
        Textos << l->text();
    // Returning false lets the event go on to the label; true would stop it from being painted.
    return false;
  }
  QStringList Textos;
};

// SetUp leaves a shop, suppliers, a customer and brands, but no order. A test then creates the
// order with PedidoIndo, adjusts rows by SQL, opens the form with Abrir, queues the answers in r
// and clicks through Enviar. What went out is read from the server, the folders and the
// PED_ENVIADO and PLI_ENVIADO columns.
class PedidoElectronico : public ::testing::Test {
 protected:
  void SetUp() override {
    // User settings go to a temporary folder before anything reads them, so a run neither depends
    // on nor changes those of the person running it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Optica Sol', EMP_E_MAIL = 'tienda@sol.test' WHERE ID = ?",
                  {optica});
    // Mail goes to the loopback address without a login. The port is not set here: each test that
    // sends puts its own server's port in the environment.
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_EMP_ID = ?, CFG_E_MAIL_PEDIDOS = 'pedidos@sol.test', "
                  "CFG_E_MAIL_PEDIDOS_SERVIDOR = '127.0.0.1', CFG_E_MAIL_PEDIDOS_AUTENTIFICA = 0",
                  {optica});
    s.bd.Ejecutar("UPDATE PR_PROVEEDORES SET PRV_CUENTA = 'A12345', PRV_E_MAIL_PEDIDOS = 'pedidos@indo.test' WHERE ID = 100");
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS) "
                  "VALUES (900, 0, 'Lentes Sur', 'Lentes Sur SL', 1)");
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (500, ?, 'Ana', 'Ruiz')", {optica});
    // The counter is raised before use, so the four brands get the ids 71 to 74, in the order of
    // the list. The lines of PedidoIndo refer to them by these numbers.
    int marca = 70;
    for (const char* ref : {"ORMA15HC", "VARILUX-C", "MONO160", "AV1"})
      s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_MARCA, MAR_REF_FABRICANTE) VALUES (?, 100, ?, ?)",
                    {++marca, QString::fromLatin1(ref), QString::fromLatin1(ref)});
    ASSERT_TRUE(s.Iniciar());
    // NivelSeguridad is a global, so its earlier value is kept for TearDown to put back.
    nivelPrevio_ = NivelSeguridad;
    NivelSeguridad = 5;
    // Without an MDI area the forms are top-level windows, which is where TearDown and several
    // tests look for them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasCompras();
    // The whole environment is copied before the first change, so TearDown can undo whatever a
    // test sets, such as the port or the waiting time.
    entorno_ = EntornoPedidoElectronico();
    EntornoPedidoElectronico().reloj = [] { return kAhora; };
    EntornoPedidoElectronico().carpetaPrograma = programa.path();
    EntornoPedidoElectronico().pausaEnviadoMs = 0;
    EntornoPedidoElectronico().carpetaTemporal = temporal.path();
    // The callback holds this fixture's address, so TearDown must clear it before the fixture is
    // destroyed. It only counts and records the calls; no page is opened.
    Servicios().Marco.MostrarPedido = [this](TFabricantePedido f) {
      ++paginasIndo;
      fabricantes.push_back(f);
    };
  }
  void TearDown() override {
    // Forms that a test left open are closed without a question, changes discarded, while the
    // database session still exists.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Deferred deletions are carried out here by force; otherwise a form could outlive the session
    // and the environment it works with.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    NivelSeguridad = nivelPrevio_;
    EntornoPedidoElectronico() = entorno_;
    Servicios().Marco.MostrarPedido = nullptr;
  }
  // A sale of customer 500, who is inserted by SetUp. It has to exist before Linea adds product
  // rows to it.
  void Venta(qint64 id) {
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_FECHA, VTA_VENTA) VALUES (?, ?, 500, CURRENT_DATE, 1)",
                  {id, optica});
  }
  // An order line; `ventaLinea` 0: not from a sale; `marca` 0: no brand.
  void Linea(qint64 id, qint64 ventaLinea, qint64 venta, int marca, bool derecho, QVariant diametro, QVariant eje,
             QVariant cilindro, QVariant esfera, QVariant adicion, const QString& suplemento = {},
             const QString& nombre = {}) {
    // The sale's product row goes in first, because the order line points to it through
    // PLI_VPR_ID. With ventaLinea 0 there is no such row and the column stays null.
    if (ventaLinea)
      s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES) VALUES (?, ?, ?, 'L', 1)",
                    {ventaLinea, optica, venta});
    // Each line is one unit for exactly one side: derecho false means left. An empty name becomes
    // "Lente" and the line's id, and an empty supplement is stored as null.
    s.bd.Ejecutar("INSERT INTO CO_PED_LINEAS (PLI_ID, PLI_PED_ID, PLI_VPR_ID, PLI_MAR_ID, PLI_NOMBRE, PLI_DERECHO, "
                  "PLI_IZQUIERDO, PLI_CRIS_DIAMETRO, PLI_CRIS_EJE, PLI_CRIS_CILINDRO, PLI_CRIS_ESFERA, PLI_CRIS_ADICION, "
                  "PLI_SUPLEMENTO, PLI_UNIDADES) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
                  {id, kPedido, ventaLinea ? QVariant(ventaLinea) : QVariant(), marca ? QVariant(marca) : QVariant(),
                   nombre.isEmpty() ? QStringLiteral("Lente %1").arg(id) : nombre, derecho ? 1 : 0, derecho ? 0 : 1,
                   diametro, eje, cilindro, esfera, adicion, suplemento.isEmpty() ? QVariant() : QVariant(suplemento)});
  }
  // Order 4711 to Indo: the three sales of the golden file, a frame without a sale line and a
  // lens without a brand.
  void PedidoIndo(qint64 proveedor = kIndo) {
    // Takes another supplier's id for the test of a supplier that has no electronic ordering; the
    // lines are the same in both cases.
    s.bd.Ejecutar("INSERT INTO CO_PEDIDOS (PED_ID, PED_EMP_ID, PED_PRV_ID, PED_PRG_ID, PED_NUMERO, PED_FECHA) "
                  "VALUES (?, ?, ?, 2, 'P-4711', '2024-03-04 10:00:00')",
                  {kPedido, optica, proveedor});
    const QVariant nulo;
    Venta(1501);
    Venta(1502);
    Venta(1503);
    Linea(1, 11, 1501, 71, true, 65, 90, -0.75, 1.25, nulo, QString::fromUtf8("Coloración marrón"));
    Linea(2, 12, 1501, 71, false, 65, 85, -0.50, 10.0, nulo, QStringLiteral("Endurecido"));
    Linea(3, 21, 1502, 72, false, 70, 180, -1.25, -2.0, 2.0);
    // A lens with a sphere but neither cylinder nor axis, so the file also has to carry unset
    // fields.
    Linea(4, 22, 1502, 72, true, 70, nulo, nulo, -2.25, 2.0, QStringLiteral("Antirreflejo"));
    Linea(5, 0, 0, 74, true, nulo, nulo, nulo, nulo, nulo, {}, QStringLiteral("Montura Aviador"));
    Linea(6, 31, 1503, 73, false, 60, 5, -0.25, -0.5, nulo);
    Linea(7, 32, 1503, 0, true, 60, 5, 0.0, 0.0, nulo, {}, QStringLiteral("Lente sin marca"));
  }
  // The order as if it had never gone out: neither it nor any of its lines.
  void NoEnviado() {
    // The send marks the order and its lines separately. Clearing the order alone would leave the
    // marked lines out of the next send.
    s.bd.Ejecutar("UPDATE CO_PEDIDOS SET PED_ENVIADO = NULL");
    s.bd.Ejecutar("UPDATE CO_PED_LINEAS SET PLI_ENVIADO = NULL");
  }
  // Ids of the lines marked as sent, in ascending order and as text, to be compared with a list of
  // strings.
  QStringList Enviadas() {
    QStringList out;
    QSqlQuery q = s.bd.Ejecutar("SELECT PLI_ID FROM CO_PED_LINEAS WHERE PLI_ENVIADO IS NOT NULL ORDER BY PLI_ID");
    while (q.next()) out << q.value(0).toString();
    return out;
  }
  // The form reads the order when it opens, so rows changed by SQL afterwards call for closing it
  // and opening it again.
  TfrmCompras_Pedidos* Abrir() {
    auto* f = TfrmFicha::CreateConId<TfrmCompras_Pedidos>(nullptr, kPedido);
    QApplication::setActiveWindow(f);
    return f;
  }
  void Enviar(TfrmCompras_Pedidos* f) {
    // A failed assertion here ends only this helper; the test itself goes on to its own checks.
    ASSERT_TRUE(f->btnEnviar_eMail->isEnabled());
    // The whole send runs from this click, questions included, so the answers must be queued in r
    // before Enviar is called.
    QTest::mouseClick(f->btnEnviar_eMail, Qt::LeftButton);
    QApplication::processEvents();
  }
  QStringList Copias() const {
    // A folder that was never created gives an empty list, so "no copies" also holds when nothing
    // has been logged yet.
    return QDir(programa.filePath("Logs/Pedidos On-Line/Indo")).entryList(QDir::Files);
  }

  // Members are destroyed in reverse order, so these folders outlast the session and the responder
  // declared below. programa receives the mail copies and the order file of a failed send;
  // temporal is where the order file is first written.
  QTemporaryDir ajustes_, programa, temporal;
  int nivelPrevio_ = 0;
  TEntornoPedidoElectronico entorno_;
  // Calls to MostrarPedido, the callback set in SetUp. The settings test sets it back to zero for
  // each of its cases.
  int paginasIndo = 0;
  std::vector<TFabricantePedido> fabricantes;
  TRespondedorPrueba r;
  TSesionPrueba s;
  qint64 optica = 0;
  TEstados estados;
};

TEST_F(PedidoElectronico, IndoRecibeElFicheroPorCorreoYSeGuardaLaCopia) {
  TServidorSmtp servidor;
  EntornoPedidoElectronico().puertoSmtp = servidor.Puerto();
  PedidoIndo();
  auto* f = Abrir();
  // One Yes is enough: the notes about lines that cannot go ask for no decision.
  r.Respuestas({Respuesta::Si});
  Enviar(f);

  const QStringList textos = r.Textos();
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("¿ Está seguro que desea enviar al Proveedor este Pedido por Internet ?")));
  EXPECT_TRUE(r.Contiene("Montura Aviador: no viene de una Venta")) << textos.join('|').toStdString();
  EXPECT_TRUE(r.Contiene("Lente sin marca: no tiene Marca")) << textos.join('|').toStdString();
  EXPECT_FALSE(r.Contiene(kError)) << textos.join('|').toStdString();

  const auto rec = servidor.Recibidos();
  ASSERT_EQ(rec.size(), 1u) << textos.join('|').toStdString();
  const auto& m = rec[0];
  EXPECT_EQ(m.remitente, "pedidos@sol.test");
  // These are the envelope's recipients: the shop receives a real copy, not just a mention in the
  // Cc header.
  EXPECT_EQ(m.destinatarios, QStringList({"pedidos@indo.test", "tienda@sol.test"}));
  EXPECT_EQ(m.de, "pedidos@sol.test");
  EXPECT_TRUE(Cabecera(m.datos, "From").contains("Optica Sol")) << Cabecera(m.datos, "From").toStdString();
  EXPECT_EQ(m.para, "pedidos@indo.test");
  EXPECT_EQ(m.cc, "tienda@sol.test");
  EXPECT_EQ(m.asunto.trimmed(), QString::fromUtf8("Pedido electrónico"));
  // The body gives the order's own date from PED_FECHA, one day before the fixed clock's.
  EXPECT_TRUE(m.cuerpo.contains(QString::fromUtf8("Según Pedido nº P-4711 del 04/03/2024"))) << m.cuerpo.toStdString();
  // The sender is the ordering mailbox, but replies and the reading receipt go to the shop's own
  // address.
  EXPECT_EQ(Cabecera(m.datos, "Reply-To"), "tienda@sol.test");
  EXPECT_TRUE(Cabecera(m.datos, "Disposition-Notification-To").contains("tienda@sol.test"));
  EXPECT_EQ(Cabecera(m.datos, "X-Mailer"), "Microsoft Outlook Express 6.00.2600.0000");
  EXPECT_EQ(Cabecera(m.datos, "X-Priority"), "3");
  EXPECT_EQ(Cabecera(m.datos, "X-MSMail-Priority"), "Normal");
  EXPECT_EQ(Cabecera(m.datos, "X-MimeOLE"), "Produced By Microsoft MimeOLE V6.00.2600.0000");
  ASSERT_EQ(m.adjuntos.size(), 1u);
  EXPECT_EQ(m.adjuntos[0].nombre, "P20240305-1742(4711).txt");
  EXPECT_EQ(m.adjuntos[0].datos, Golden());

  // The copy is the message as sent, named by the clock; the order file is gone.
  EXPECT_EQ(Copias(), QStringList({"05-03-2024 17_42_09.eml"}));
  // Both sides are trimmed, so only line ends around the message may differ between the copy and
  // what the server received.
  EXPECT_EQ(Leer(programa.filePath("Logs/Pedidos On-Line/Indo/05-03-2024 17_42_09.eml")).trimmed(), m.datos.trimmed());
  EXPECT_TRUE(QDir(programa.path()).entryList({"P*.txt"}, QDir::Files).isEmpty());
  // The working folder made below temporal must be removed too, not just the file in it.
  EXPECT_TRUE(QDir(temporal.path()).isEmpty());
  // The status window showed each step and is released.
  EXPECT_EQ(estados.Textos, QStringList({"Preparando Datos", "Enviando Datos", "ENVIADO"}));
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TfrmPedido_eMail*>(w), nullptr);

  // The send is noted; sending again asks first, and "No" sends nothing.
  EXPECT_FALSE(s.bd.Valor("SELECT PED_ENVIADO FROM CO_PEDIDOS WHERE PED_ID = ?", {kPedido}).isNull());
  // The No answers the question about repeating the send; the server's count below must stay at
  // one.
  r.Respuestas({Respuesta::No});
  Enviar(f);
  // The two ends of the text are compared and the moment between them is left open.
  EXPECT_TRUE(r.Textos().last().startsWith(QString::fromUtf8("Este Pedido ya se envió al Proveedor el ")))
      << r.Textos().last().toStdString();
  EXPECT_TRUE(r.Textos().last().endsWith(QString::fromUtf8("¿ Desea enviarlo otra vez ?")));
  EXPECT_EQ(servidor.Recibidos().size(), 1u);
}

// Golden's records `desde`..`hasta` (0-based), each with its CR LF.
QByteArray Registros(int desde, int hasta) {
  // Splitting at LF leaves the CR on each piece, so adding LF gives the record's exact bytes back.
  // Both positions must exist in the file.
  const QList<QByteArray> r = Golden().split('\n');
  QByteArray out;
  for (int i = desde; i <= hasta; ++i) out += r[i] + '\n';
  return out;
}

TEST_F(PedidoElectronico, LasVentasQueNoCabenQuedanPendientesYSoloSeEnviaLoQueFalta) {
  TServidorSmtp servidor;
  EntornoPedidoElectronico().puertoSmtp = servidor.Puerto();
  PedidoIndo();
  // Sale 1501: a right cylinder of 10.25, beyond the format's one integer digit. Sale 1502:
  // a second pair, two more lenses of each side.
  s.bd.Ejecutar("UPDATE CO_PED_LINEAS SET PLI_CRIS_CILINDRO = 10.25 WHERE PLI_ID = 1");
  Linea(8, 23, 1502, 72, true, 70, 90, -0.5, -1.0, 2.0);
  Linea(9, 24, 1502, 72, false, 70, 90, -0.5, -1.0, 2.0);
  auto* f = Abrir();
  r.Respuestas({Respuesta::Si});
  Enviar(f);
  auto rec = servidor.Recibidos();
  ASSERT_EQ(rec.size(), 1u) << r.Textos().join('|').toStdString();
  ASSERT_EQ(rec[0].adjuntos.size(), 1u);
  // Sales 1501 and 1502 are dropped whole: the valid left lens of sale 1501 does not go without
  // its partner.
  EXPECT_EQ(rec[0].adjuntos[0].datos, Registros(6, 7)) << "only sale 1503";
  EXPECT_EQ(Enviadas(), QStringList({"6"})) << "only the line that went";
  // The order counts as sent although lines are pending. Which ones still have to go is decided by
  // PLI_ENVIADO, not by this column.
  EXPECT_FALSE(s.bd.Valor("SELECT PED_ENVIADO FROM CO_PEDIDOS WHERE PED_ID = ?", {kPedido}).isNull());
  // One message names each sale left out, why, and what to do.
  const QString aviso = [&] {
    // Finds the message that names the first sale left out; the checks below then require
    // everything else to be in that same message.
    for (const QString& t : r.Textos())
      if (t.contains(QString::fromUtf8("La Venta 1501 no se envía a INDO."))) return t;
    return QString();
  }();
  ASSERT_FALSE(aviso.isEmpty()) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(aviso.contains(QString::fromUtf8("La Venta 1502 no se envía a INDO."))) << aviso.toStdString();
  EXPECT_TRUE(aviso.contains("Cilindro")) << aviso.toStdString();
  EXPECT_TRUE(aviso.contains(QString::fromUtf8("lleva más de una Lente del lado"))) << aviso.toStdString();
  EXPECT_TRUE(aviso.contains(QString::fromUtf8("Envíe a INDO por otro medio las gafas de esta Venta."))) << aviso.toStdString();
  EXPECT_TRUE(aviso.contains(QString::fromUtf8("corríjalo y vuelva a enviar el Pedido"))) << aviso.toStdString();
  EXPECT_TRUE(aviso.contains(QString::fromUtf8("solo se envía lo que falta"))) << aviso.toStdString();
  EXPECT_EQ(r.Mensajes().back().tipo, TipoMensaje::Aviso);

  // The cylinder corrected, the order is sent again: only sale 1501 goes; 1502 stays pending.
  s.bd.Ejecutar("UPDATE CO_PED_LINEAS SET PLI_CRIS_CILINDRO = -0.75 WHERE PLI_ID = 1");
  // The open form still has the old cylinder, so it is closed and opened again to read the
  // corrected row.
  f->CerrarConfirmando(false, false);
  f = Abrir();
  r.Respuestas({Respuesta::Si});
  Enviar(f);
  // As the order is already marked as sent, the question now says that only the pending lines will
  // go.
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("Solo se enviarán las líneas que quedaron pendientes."))) << r.Textos().join('|').toStdString();
  rec = servidor.Recibidos();
  ASSERT_EQ(rec.size(), 2u) << r.Textos().join('|').toStdString();
  // Sale 1503 already has its mark and stays out; sending it again would make the supplier produce
  // it twice.
  EXPECT_EQ(rec[1].adjuntos[0].datos, Registros(0, 2)) << "only sale 1501, sale 1503 not again";
  EXPECT_EQ(Enviadas(), QStringList({"1", "2", "6"}));
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("La Venta 1502 no se envía a INDO.")));

  // With the second pair taken out of the order, the rest of sale 1502 goes; then nothing is left.
  s.bd.Ejecutar("DELETE FROM CO_PED_LINEAS WHERE PLI_ID IN (5, 7, 8, 9)");
  f->CerrarConfirmando(false, false);
  f = Abrir();
  r.Respuestas({Respuesta::Si});
  Enviar(f);
  rec = servidor.Recibidos();
  ASSERT_EQ(rec.size(), 3u) << r.Textos().join('|').toStdString();
  EXPECT_EQ(rec[2].adjuntos[0].datos, Registros(3, 5));
  EXPECT_EQ(Enviadas(), QStringList({"1", "2", "3", "4", "6"}));
  // The same form is used without reopening it and without a queued answer: there is nothing to
  // confirm, only the notice that nothing is left.
  Enviar(f);
  EXPECT_TRUE(r.Textos().last().endsWith(QString::fromUtf8("no le queda nada por enviar."))) << r.Textos().last().toStdString();
  EXPECT_EQ(servidor.Recibidos().size(), 3u);
}

TEST_F(PedidoElectronico, EnElAreaDeLaVentanaPrincipalNoQuedaElMarcoDelEstado) {
  QMdiArea area;
  area.resize(1000, 700);
  area.show();
  // Forms now open inside this area, each in a frame of its own. Closing the status window must
  // also remove its frame, or an empty one would stay behind.
  AreaMDIFichas() = [&area] { return &area; };
  TServidorSmtp servidor;
  EntornoPedidoElectronico().puertoSmtp = servidor.Puerto();
  PedidoIndo();
  auto* f = Abrir();
  r.Respuestas({Respuesta::Si});
  Enviar(f);
  EXPECT_EQ(servidor.Recibidos().size(), 1u) << r.Textos().join('|').toStdString();
  // The frame may be waiting for a deferred deletion, so the queue is emptied before the frames
  // are counted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(area.subWindowList().size(), 1);
  EXPECT_EQ(area.subWindowList()[0]->widget(), f);
  // The form has to go while the area still exists: area is a local variable and is destroyed
  // before TearDown runs.
  f->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The earlier function refers to the local area, so it must not stay in the global after this
  // test.
  AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
}

TEST_F(PedidoElectronico, VentaQueNoCabeEnElFormatoNoSeEnvia) {
  TServidorSmtp servidor;
  EntornoPedidoElectronico().puertoSmtp = servidor.Puerto();
  PedidoIndo();
  // A cylinder of -10 needs two integer digits. The sale is refused with the field's name and the
  // value is not cut to fit.
  s.bd.Ejecutar("UPDATE CO_PED_LINEAS SET PLI_CRIS_CILINDRO = -10 WHERE PLI_ID = 1");
  auto* f = Abrir();
  r.Respuestas({Respuesta::Si});
  Enviar(f);
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("La Venta 1501 no se envía a INDO."))) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(r.Contiene("Cilindro")) << r.Textos().join('|').toStdString();
  const auto rec = servidor.Recibidos();
  ASSERT_EQ(rec.size(), 1u);
  ASSERT_EQ(rec[0].adjuntos.size(), 1u);
  // The other two sales, exactly as in the hand-written file, and nothing of sale 1501.
  QByteArray esperado = Golden();
  // Each pass removes one record up to and including its CR LF. Three passes take away sale 1501
  // and leave the five records of the other two.
  for (int i = 0; i < 3; ++i) esperado = esperado.mid(esperado.indexOf("\r\n") + 2);
  EXPECT_EQ(rec[0].adjuntos[0].datos, esperado);

  // An order whose every sale is left out is not sent at all.
  s.bd.Ejecutar("DELETE FROM CO_PED_LINEAS WHERE PLI_ID > 2");
  // Only the order's mark is cleared. The two lines still there belong to the sale that was left
  // out, so they were never marked.
  s.bd.Ejecutar("UPDATE CO_PEDIDOS SET PED_ENVIADO = NULL");
  f->CerrarConfirmando(false, false);
  f = Abrir();
  r.Respuestas({Respuesta::Si});
  Enviar(f);
  EXPECT_EQ(r.Textos().last(), "No hay Pedidos a Enviar");
  // The single connection is that of the first send: with no sale to write, the server is not even
  // contacted.
  EXPECT_EQ(servidor.Conexiones(), 1);
  EXPECT_TRUE(QDir(programa.path()).entryList({"P*.txt"}, QDir::Files).isEmpty());
}

TEST_F(PedidoElectronico, FalloDelServidorGuardaElFicheroYNoLaCopia) {
  // No test server is started on this port, so the connection itself fails.
  EntornoPedidoElectronico().puertoSmtp = TServidorSmtp::PuertoLibre();
  PedidoIndo();
  auto* f = Abrir();
  r.Respuestas({Respuesta::Si});
  Enviar(f);
  ASSERT_TRUE(r.Contiene(kError)) << r.Textos().join('|').toStdString();
  // A failed send leaves no mark, so the next attempt covers the whole order and does not ask
  // about repeating it.
  EXPECT_TRUE(s.bd.Valor("SELECT PED_ENVIADO FROM CO_PEDIDOS WHERE PED_ID = ?", {kPedido}).isNull());
  EXPECT_TRUE(r.Contiene("vuelva a probarlo en unos minutos."));
  EXPECT_FALSE(r.Contiene("ENVIADO"));
  EXPECT_EQ(r.Mensajes().back().tipo, TipoMensaje::Error);
  // The order file is moved from the temporary folder to the program's folder, complete, so the
  // order can still be delivered in another way.
  EXPECT_EQ(Leer(programa.filePath("P20240305-1742(4711).txt")), Golden());
  EXPECT_TRUE(QDir(temporal.path()).isEmpty());
  EXPECT_TRUE(Copias().isEmpty());
}

// A program folder that takes no files (here: a path that is a file).
TEST_F(PedidoElectronico, CarpetaDelProgramaSinEscrituraEnviaSinCopiaYUnFalloGuardaElFichero) {
  const QString carpeta = programa.filePath("solo_lectura");
  {
    // The block closes the file at once; what matters is that it exists. No folder or file can be
    // created below a path that is itself a file.
    QFile bloqueo(carpeta);
    ASSERT_TRUE(bloqueo.open(QIODevice::WriteOnly));
  }
  EntornoPedidoElectronico().carpetaPrograma = carpeta;
  PedidoIndo();
  {
    TServidorSmtp servidor;
    EntornoPedidoElectronico().puertoSmtp = servidor.Puerto();
    auto* f = Abrir();
    r.Respuestas({Respuesta::Si});
    Enviar(f);
    EXPECT_EQ(servidor.Recibidos().size(), 1u) << r.Textos().join('|').toStdString();
    // The copy cannot be stored here, but that must not turn a delivered order into a reported
    // failure.
    EXPECT_FALSE(r.Contiene(kError));
    EXPECT_EQ(estados.Textos.last(), "ENVIADO");
    f->CerrarConfirmando(false, false);
  }
  // The first half marked the order and its lines; without this reset the second send would have
  // nothing left to send.
  NoEnviado();
  EntornoPedidoElectronico().puertoSmtp = TServidorSmtp::PuertoLibre();
  auto* f = Abrir();
  r.Respuestas({Respuesta::Si});
  Enviar(f);
  ASSERT_TRUE(r.Contiene(kError));
  // The file stays in the private folder it was written to, and only that one is kept.
  const QStringList privadas = QDir(temporal.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // Exactly one folder: the one from the successful send was removed, and the failed one's stays
  // because its file has nowhere else to go.
  ASSERT_EQ(privadas.size(), 1) << privadas.join('|').toStdString();
  EXPECT_EQ(Leer(QDir(temporal.filePath(privadas[0])).filePath("P20240305-1742(4711).txt")), Golden());
}

TEST_F(PedidoElectronico, ServidorQueNoRespondeAcabaEnElTiempoYLaVentanaSigueViva) {
  TServidorSmtp::TOpciones mudo;
  // The server accepts the connection but never answers, so the send can end only through its own
  // time limit, set to one second below.
  mudo.mudo = true;
  TServidorSmtp servidor(mudo);
  EntornoPedidoElectronico().puertoSmtp = servidor.Puerto();
  EntornoPedidoElectronico().segundosEspera = 1;
  PedidoIndo();
  auto* f = Abrir();
  int latidos = 0;
  QTimer latido;
  // The timer ticks only while the event loop runs. If the send blocked the interface thread, the
  // count would stay near zero.
  QObject::connect(&latido, &QTimer::timeout, [&] { ++latidos; });
  latido.start(50);
  r.Respuestas({Respuesta::Si});
  QElapsedTimer reloj;
  reloj.start();
  Enviar(f);
  // A wide limit over the one-second wait: it allows for slow machines and still catches a send
  // that hangs.
  EXPECT_LT(reloj.elapsed(), 20000);
  EXPECT_TRUE(r.Contiene(kError)) << r.Textos().join('|').toStdString();
  // The event loop went on while the server kept silent.
  EXPECT_GE(latidos, 5);
  EXPECT_EQ(Leer(programa.filePath("P20240305-1742(4711).txt")), Golden());
}

TEST_F(PedidoElectronico, CuentaDeCorreoDeLosPedidos) {
  struct Caso {
    int autentifica;
    const char* usuario;
  };
  TServidorSmtp::TOpciones login;
  login.usuario = "pedidos";
  login.password = "s3creto";
  // The test server offers no STARTTLS: the workstation allows the login in plain text.
  TIniFile(FicheroIni).WriteString("Correo", "PermitirSinCifrar", "1");
  PedidoIndo();
  // The user name and password are stored in both rounds, so the flag alone decides whether a
  // login takes place. Without it the server must see an empty user.
  for (const Caso c : {Caso{0, ""}, Caso{1, "pedidos"}}) {
    SCOPED_TRACE(c.autentifica);
    // A new server for each round, so one received message is expected each time. Only the second
    // round's server asks for credentials.
    TServidorSmtp servidor(c.autentifica ? login : TServidorSmtp::TOpciones());
    EntornoPedidoElectronico().puertoSmtp = servidor.Puerto();
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_E_MAIL_PEDIDOS_AUTENTIFICA = ?, CFG_E_MAIL_PEDIDOS_LOGIN = 'pedidos', "
                  "CFG_E_MAIL_PEDIDOS_PASSWORD = 's3creto'",
                  {c.autentifica});
    // Otherwise the second round would find every line that can go already sent by the first.
    NoEnviado();
    auto* f = Abrir();
    r.Respuestas({Respuesta::Si});
    Enviar(f);
    const auto rec = servidor.Recibidos();
    ASSERT_EQ(rec.size(), 1u) << r.Textos().join('|').toStdString();
    EXPECT_EQ(rec[0].usuario, c.usuario);
    // The stored password must not appear in any message shown to the user.
    EXPECT_FALSE(r.Contiene("s3creto"));
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(PedidoElectronico, AjustesQueFaltanAvisanYNoEnvian) {
  // paginas is how many times the supplier's page is asked for, and fichaOptica says whether the
  // shop's form opens, so the user lands where the missing setting is entered.
  struct Caso {
    const char* sql;
    const char* aviso;
    int paginas;
    bool fichaOptica;
  };
  // An account made only of blanks counts as missing. The last row wraps two updates in one SQL
  // block, because each case is run as a single statement. It expects one page although two
  // supplier settings are missing.
  const Caso casos[] = {
      {"UPDATE PR_PROVEEDORES SET PRV_CUENTA = '  ' WHERE ID = 100", "Debe especificar el nº de Cuenta de INDO", 1, false},
      {"UPDATE PR_PROVEEDORES SET PRV_E_MAIL_PEDIDOS = NULL WHERE ID = 100", "Debe especificar el e-Mail de Pedidos de INDO", 1,
       false},
      {"UPDATE AX_EMPRESAS SET EMP_E_MAIL = '' WHERE ID = (SELECT FIRST 1 CFG_EMP_ID FROM AX_CONFIG)",
       "Debe especificar el e-Mail de la Óptica", 0, true},
      // A new shop lacks all three: one warning names them all and both places open.
      {"EXECUTE BLOCK AS BEGIN UPDATE PR_PROVEEDORES SET PRV_CUENTA = NULL, PRV_E_MAIL_PEDIDOS = NULL WHERE ID = 100; "
       "UPDATE AX_EMPRESAS SET EMP_E_MAIL = NULL WHERE ID = (SELECT FIRST 1 CFG_EMP_ID FROM AX_CONFIG); END",
       "Debe especificar el nº de Cuenta de INDO\nDebe especificar el e-Mail de Pedidos de INDO\n"
       "Debe especificar el e-Mail de la Óptica",
       1, true},
  };
  TServidorSmtp servidor;
  EntornoPedidoElectronico().puertoSmtp = servidor.Puerto();
  PedidoIndo();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.aviso);
    // Valid settings are put back before each case, so that only what its own SQL breaks is
    // missing.
    s.bd.Ejecutar("UPDATE PR_PROVEEDORES SET PRV_CUENTA = 'A12345', PRV_E_MAIL_PEDIDOS = 'pedidos@indo.test' WHERE ID = 100");
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_E_MAIL = 'tienda@sol.test' WHERE ID = ?", {optica});
    s.bd.Ejecutar(c.sql);
    paginasIndo = 0;
    auto* f = Abrir();
    r.Respuestas({Respuesta::Si});
    const size_t antes = r.Mensajes().size();
    Enviar(f);
    // Exactly two new messages: the confirmation and one warning. A separate warning for each
    // setting would make more.
    ASSERT_EQ(r.Mensajes().size(), antes + 2) << r.Textos().join('|').toStdString();
    EXPECT_EQ(r.Mensajes().back().tipo, TipoMensaje::Aviso);
    EXPECT_EQ(r.Mensajes().back().texto, QString::fromUtf8(c.aviso));
    EXPECT_EQ(paginasIndo, c.paginas);
    TfrmDatosOptica* ficha = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrmDatosOptica*>(w)) ficha = d;
    EXPECT_EQ(ficha != nullptr, c.fichaOptica);
    if (ficha) {
      // The form must open on the company that AX_CONFIG points to, not on an empty or new one.
      EXPECT_EQ(ficha->Clave(), optica);
      ficha->CerrarConfirmando(false, false);
    }
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Checked after the loop, so it covers all the cases: the settings are tested before any
  // connection is opened or any file is written.
  EXPECT_EQ(servidor.Conexiones(), 0);
  EXPECT_TRUE(QDir(programa.path()).entryList({"P*.txt"}, QDir::Files).isEmpty());
  EXPECT_TRUE(Copias().isEmpty());
}

TEST_F(PedidoElectronico, OtroProveedorSeRechazaSinPreguntarNiGuardar) {
  TServidorSmtp servidor;
  EntornoPedidoElectronico().puertoSmtp = servidor.Puerto();
  PedidoIndo(900);
  auto* f = Abrir();
  f->txtConcepto->setFocus();
  QTest::keyClicks(f->txtConcepto, "Urgente");
  // Leaving the field with Tab hands the typed text to the form's data, which HayCambios then
  // reports.
  QTest::keyClick(f->txtConcepto, Qt::Key_Tab);
  ASSERT_TRUE(f->HayCambios());
  Enviar(f);
  // A single message means that the supplier is checked before the confirmation is asked for.
  ASSERT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Aviso);
  EXPECT_EQ(r.Mensajes()[0].texto,
            QString::fromUtf8("Actualmente solo está preparado el envío de Pedidos por Internet a PRATS, INDO, HOYA, "
                              "ESSILOR, HISPANO, COOPERVISION y CIBA VISIÓN"));
  // The refusal leaves the typed text unsaved in the form and the database row unchanged.
  EXPECT_TRUE(f->HayCambios());
  EXPECT_TRUE(s.bd.Valor("SELECT PED_CONCEPTO FROM CO_PEDIDOS WHERE PED_ID = ?", {kPedido}).isNull());
  EXPECT_EQ(servidor.Conexiones(), 0);
}

TEST_F(PedidoElectronico, SinConfirmarNoSeGuardaNiEnvia) {
  TServidorSmtp servidor;
  EntornoPedidoElectronico().puertoSmtp = servidor.Puerto();
  PedidoIndo();
  auto* f = Abrir();
  QTest::keyClicks(f->txtConcepto, "Urgente");
  QTest::keyClick(f->txtConcepto, Qt::Key_Tab);
  // Saving belongs to the confirmed send: after a No, the typed text must not reach the database.
  r.Respuestas({Respuesta::No});
  Enviar(f);
  EXPECT_TRUE(s.bd.Valor("SELECT PED_CONCEPTO FROM CO_PEDIDOS WHERE PED_ID = ?", {kPedido}).isNull());
  EXPECT_EQ(servidor.Conexiones(), 0);
  // Confirmed, the typed concept is saved before the order goes.
  r.Respuestas({Respuesta::Si});
  Enviar(f);
  EXPECT_EQ(s.bd.Valor("SELECT PED_CONCEPTO FROM CO_PEDIDOS WHERE PED_ID = ?", {kPedido}).toString(), "Urgente");
  EXPECT_EQ(servidor.Recibidos().size(), 1u) << r.Textos().join('|').toStdString();
}

TEST_F(PedidoElectronico, ComprobacionesDeLasLineasDePratsYCooper) {
  PedidoIndo();
  auto* f = Abrir();
  TClientDataSet& l = *f->cdsLineas;
  ASSERT_EQ(l.RecordCount(), 7);
  // The order has seven lines, a frame among them, while this check wants the two lenses of one
  // pair of glasses.
  EXPECT_FALSE(CanalPrats::ComprobarLentes(l));
  EXPECT_EQ(r.Textos().last(),
            QString::fromUtf8("El envío automático por Internet, está preparado solo para Pedidos con las 2 lentes de una gafa"));
  EXPECT_FALSE(CanalCooper::ComprobarLentillas(l));
  EXPECT_TRUE(r.Textos().last().startsWith("Alguna de las Lentillas tiene los datos incompletos."));
  // This check receives no lines and accepts the order whatever it holds.
  EXPECT_TRUE(CanalEssilor::ComprobarLentes());
  // Two lenses, one without a diameter; then both with one.
  s.bd.Ejecutar("DELETE FROM CO_PED_LINEAS WHERE PLI_ID > 2");
  // CooperVision's file writes the sale line's reference: the order line's own is not enough.
  s.bd.Ejecutar("UPDATE CO_PED_LINEAS SET PLI_CRIS_DIAMETRO = NULL, PLI_LENT_REFERENCIA = 'R1' WHERE PLI_ID = 2");
  s.bd.Ejecutar("UPDATE CO_PED_LINEAS SET PLI_LENT_REFERENCIA = 'R2' WHERE PLI_ID = 1");
  // The dataset keeps the rows read when the form opened, so the SQL changes count only after a
  // refresh.
  l.Refresh();
  ASSERT_EQ(l.RecordCount(), 2);
  EXPECT_FALSE(CanalPrats::ComprobarLentes(l));
  EXPECT_EQ(r.Textos().last(), QString::fromUtf8("Falta especificar el Diámetro en alguna de las Lentes"));
  EXPECT_FALSE(CanalCooper::ComprobarLentillas(l));
  // No refresh follows, yet the check now passes: the reference comes from the sale's rows in the
  // database and not from the rows held in l.
  s.bd.Ejecutar("UPDATE VT_PRODUCTOS SET VPR_LENT_REFERENCIA = 'R' WHERE ID_LINEA IN (11, 12)");
  EXPECT_TRUE(CanalCooper::ComprobarLentillas(l));
  s.bd.Ejecutar("UPDATE CO_PED_LINEAS SET PLI_CRIS_DIAMETRO = 70 WHERE PLI_ID = 2");
  l.Refresh();
  const qsizetype antes = r.Textos().size();
  EXPECT_TRUE(CanalPrats::ComprobarLentes(l));
  // A check that passes shows no message.
  EXPECT_EQ(r.Textos().size(), antes);
}

TEST_F(PedidoElectronico, ProgramasDeLosFabricantesSeArrancanSiExisten) {
  QTemporaryDir d;
  const QString prats = d.filePath("prats"), hoya = d.filePath("hoya");
  ASSERT_TRUE(QDir().mkpath(prats) && QDir().mkpath(hoya + "/Hoyalog/Bin"));
  // Writes a shell script in place of the maker's program. It records its working folder and then
  // the number of arguments it received, which the end of the test compares.
  auto script = [](const QString& ruta, const QString& marca) {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/sh\npwd > '" + marca + "'\necho \"$#\" >> '" + marca + "'\n").toUtf8());
    f.close();
    // Without the execute permission the system would refuse to start the script.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  };
  const QString ini = d.filePath("Lentora.ini");
  {
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("[PRATS Online]\r\nDirectorio=" + prats + "\r\n[HOYALOG]\r\nDirectorio=" + hoya + "\r\n").toUtf8());
  }
  // FicheroIni is a global, so its value is kept and put back once the programs have run.
  const QString iniPrevio = FicheroIni;
  FicheroIni = ini;
  ASSERT_TRUE(Servicios().Compras.AbrirProgramaFabricante);
  // Not there yet: nothing starts and nothing is said.
  Servicios().Compras.AbrirProgramaFabricante(TFabricantePedido::Prats);
  Servicios().Compras.AbrirProgramaFabricante(TFabricantePedido::Hoya);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  script(prats + "/OnLine.exe", d.filePath("prats.txt"));
  script(hoya + "/Hoyalog/Bin/LOC.exe", d.filePath("hoya.txt"));
  Servicios().Compras.AbrirProgramaFabricante(TFabricantePedido::Prats);
  Servicios().Compras.AbrirProgramaFabricante(TFabricantePedido::Hoya);
  // The programs run on their own after the call returns, so the test polls for both files for up
  // to 100 times 50 ms, five seconds.
  for (int i = 0; i < 100 && !(QFile::exists(d.filePath("prats.txt")) && QFile::exists(d.filePath("hoya.txt"))); ++i)
    QTest::qWait(50);
  // A file exists from the script's first command on; this pause gives the second one time to add
  // its line.
  QTest::qWait(100);
  FicheroIni = iniPrevio;
  // The folder is compared in its canonical form, because the temporary path may contain links
  // that pwd prints resolved. The 0 means that the program is started without arguments.
  EXPECT_EQ(Leer(d.filePath("prats.txt")), (QFileInfo(prats).canonicalFilePath() + "\n0\n").toUtf8());
  EXPECT_EQ(Leer(d.filePath("hoya.txt")), (QFileInfo(hoya + "/Hoyalog/Bin").canonicalFilePath() + "\n0\n").toUtf8());
}

TEST_F(PedidoElectronico, CadaFabricanteArrancaSoloSuPrograma) {
  QTemporaryDir d;
  const QString prats = d.filePath("prats"), hoya = d.filePath("hoya");
  ASSERT_TRUE(QDir().mkpath(prats) && QDir().mkpath(hoya + "/Hoyalog/Bin"));
  // Each start adds one line to its maker's file.
  auto script = [](const QString& ruta, const QString& marca) {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Appending, not overwriting, makes a second start visible as a second line.
    f.write(("#!/bin/sh\necho x >> '" + marca + "'\n").toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  };
  script(prats + "/OnLine.exe", d.filePath("prats.txt"));
  script(hoya + "/Hoyalog/Bin/LOC.exe", d.filePath("hoya.txt"));
  const QString ini = d.filePath("Lentora.ini");
  {
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("[PRATS Online]\r\nDirectorio=" + prats + "\r\n[HOYALOG]\r\nDirectorio=" + hoya + "\r\n").toUtf8());
  }
  const QString iniPrevio = FicheroIni;
  FicheroIni = ini;
  // Waits up to five seconds for the first start, then a little longer so that an unwanted second
  // one would also be recorded.
  auto esperar = [&](const QString& fichero) {
    for (int i = 0; i < 100 && !QFile::exists(fichero); ++i) QTest::qWait(50);
    QTest::qWait(200);
  };
  // The makers without a program of their own start none of the others'.
  for (TFabricantePedido f : {TFabricantePedido::Indo, TFabricantePedido::Essilor, TFabricantePedido::Cooper,
                              TFabricantePedido::Ciba})
    Servicios().Compras.AbrirProgramaFabricante(f);
  // There is no file to wait for when nothing should start, so a fixed pause gives a wrong start
  // time to show itself.
  QTest::qWait(300);
  EXPECT_FALSE(QFile::exists(d.filePath("prats.txt")));
  EXPECT_FALSE(QFile::exists(d.filePath("hoya.txt")));
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  Servicios().Compras.AbrirProgramaFabricante(TFabricantePedido::Prats);
  esperar(d.filePath("prats.txt"));
  EXPECT_EQ(Leer(d.filePath("prats.txt")), QByteArray("x\n"));
  EXPECT_FALSE(QFile::exists(d.filePath("hoya.txt")));
  Servicios().Compras.AbrirProgramaFabricante(TFabricantePedido::Hoya);
  esperar(d.filePath("hoya.txt"));
  FicheroIni = iniPrevio;
  EXPECT_EQ(Leer(d.filePath("hoya.txt")), QByteArray("x\n"));
  // Still a single line: starting the second maker's program did not start the first one again.
  EXPECT_EQ(Leer(d.filePath("prats.txt")), QByteArray("x\n"));
}

}  // namespace
