// The contact-lens makers' orders sent from the purchase order window to the local SMTP server
// and read back: CooperVision's and Ciba Vision's attachments equal to the files written by hand,
// the copies (Ciba Vision's without its password), the lines left out named, a server without
// encryption refused for the password, and the settings checks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "purchasing/Compras_Pedidos.h"
#include "purchasing/fabricantes/Pedido_eMail.h"
#include "purchasing/Ventanas_Compras.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorSmtp.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Supplier keys that the rows below use as literals, and the order's key, which shows up in
// brackets in the attachment names.
constexpr qint64 kCooper = 1200, kCiba = 3500, kPedido = 4712;
// This instant gives P20240305-1742 in the attachment names and 05-03-2024 17_42_09 in the names
// of the saved copies.
const QDateTime kAhora(QDate(2024, 3, 5), QTime(17, 42, 9));
const char* const kError = "No se ha podido enviar el e-Mail con el Pedido,";
// Stored as Ciba Vision's password in SetUp. The tests then search the mail, the copy, the SMTP
// orders and the notices for it.
const char* const kClave = "s3cr3t-Ciba";

QByteArray Leer(const QString& fichero) {
  QFile f(fichero);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<cannot read ") + fichero.toUtf8() + ">";
  return f.readAll();
}

// Only the block before the first blank line is searched, so a similar line in the body can't
// match. Names are compared without regard to case, trimming removes the CR left by the split at
// LF, and a header that isn't there gives an empty string.
QString Cabecera(const QByteArray& mensaje, const QByteArray& nombre) {
  const QByteArray cabeceras = mensaje.left(mensaje.indexOf("\r\n\r\n"));
  for (const QByteArray& linea : cabeceras.split('\n'))
    if (linea.toLower().startsWith(nombre.toLower() + ":")) return QString::fromUtf8(linea.mid(nombre.size() + 1)).trimmed();
  return {};
}

// Sends orders through the real purchase order window. SetUp fills the database and points the
// electronic order environment at a fixed clock and temporary folders. A test then starts its SMTP
// server, sets puertoSmtp, inserts an order and calls Enviar, and afterwards checks the server's
// messages, the notices in r, the saved files and the lines marked as sent.
class PedidoLentillas : public ::testing::Test {
 protected:
  void SetUp() override {
    // Where native settings are kept in files, this keeps the test away from the user's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The lowest company key serves as the shop in every row inserted below.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Optica Sol', EMP_E_MAIL = 'tienda@sol.test' WHERE ID = ?",
                  {optica});
    // The server is the local one without login. Its port isn't stored here: each test takes it
    // from its own server.
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_EMP_ID = ?, CFG_E_MAIL_PEDIDOS = 'pedidos@sol.test', "
                  "CFG_E_MAIL_PEDIDOS_SERVIDOR = '127.0.0.1', CFG_E_MAIL_PEDIDOS_AUTENTIFICA = 0",
                  {optica});
    s.bd.Ejecutar("UPDATE PR_PROVEEDORES SET PRV_CUENTA = 'C998877', PRV_E_MAIL_PEDIDOS = 'lentes@cooper.test' "
                  "WHERE ID = 1200");
    // PRV_LIBRE_1 supplies the password written in the mail's body. The address field holds two
    // addresses separated by a semicolon, which must become two recipients.
    s.bd.Ejecutar("UPDATE PR_PROVEEDORES SET PRV_CUENTA = 'CB-4455', PRV_LIBRE_1 = ?, "
                  "PRV_E_MAIL_PEDIDOS = 'pedidos@ciba.test; copia@ciba.test' WHERE ID = 3500",
                  {QString::fromLatin1(kClave)});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (500, ?, 'Ana', 'Ruiz')", {optica});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (501, ?, 'Luis', 'Gil')", {optica});
    // Incremented before use, so the brands get keys 81, 82 and 83, the ones PedidoCiba refers to.
    int marca = 80;
    for (const char* ref : {"AB12", "TOR5", "COL1"})
      s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_REF_FABRICANTE) VALUES (?, 3500, 3, ?, ?)",
                    {++marca, QString::fromLatin1(ref), QString::fromLatin1(ref)});
    ASSERT_TRUE(s.Iniciar());
    nivelPrevio_ = NivelSeguridad;
    NivelSeguridad = 5;
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasCompras();
    // The whole environment is copied before the first change, so TearDown restores it with one
    // assignment, including the port that a test sets later.
    entorno_ = EntornoPedidoElectronico();
    EntornoPedidoElectronico().reloj = [] { return kAhora; };
    EntornoPedidoElectronico().carpetaPrograma = programa.path();
    EntornoPedidoElectronico().pausaEnviadoMs = 0;
    EntornoPedidoElectronico().carpetaTemporal = temporal.path();
    // Stands in for the window that shows a maker's settings page: it counts the calls and keeps
    // the maker asked for. It captures this, so it must be cleared before the fixture is
    // destroyed.
    Servicios().Marco.MostrarPedido = [this](TFabricantePedido f) {
      ++paginas;
      fabricantes.push_back(f);
    };
    // Kept because PermitirSinCifrar points this global at a file of its own.
    iniPrevio_ = FicheroIni;
  }
  // Closes the forms first, while the session and the replaced environment still exist, and only
  // then restores the globals.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // No event loop is running here, so deferred deletions have to be delivered by hand or the
    // closed forms would live on into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    NivelSeguridad = nivelPrevio_;
    EntornoPedidoElectronico() = entorno_;
    Servicios().Marco.MostrarPedido = nullptr;
    FicheroIni = iniPrevio_;
  }
  // This workstation lets a password go to a server without STARTTLS (the test server has none).
  void PermitirSinCifrar() {
    // The setting goes into a new file in a temporary folder, so it holds for this test only and
    // no real configuration is touched.
    FicheroIni = ini_.filePath("Lentora.ini");
    TIniFile ini(FicheroIni);
    ini.WriteString("Varios", "Idioma", "es-ES");
    ini.WriteString("Correo", "PermitirSinCifrar", "1");
  }
  // The key is fixed, so only one order can exist at a time. The date, 4 March, is the day before
  // the test clock, which shows that the body's 04/03/2024 comes from the order.
  void Pedido(qint64 proveedor) {
    s.bd.Ejecutar("INSERT INTO CO_PEDIDOS (PED_ID, PED_EMP_ID, PED_PRV_ID, PED_PRG_ID, PED_NUMERO, PED_FECHA) "
                  "VALUES (?, ?, ?, 3, 'P-4712', '2024-03-04 10:00:00')",
                  {kPedido, optica, proveedor});
  }
  // The customer is a QVariant so that a sale without one can be stored as null.
  void Venta(qint64 id, QVariant cliente) {
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_FECHA, VTA_VENTA) VALUES (?, ?, ?, CURRENT_DATE, 1)",
                  {id, optica, cliente});
  }
  // An empty reference is stored as null, not as an empty text.
  void LineaVenta(qint64 id, qint64 venta, const QString& referencia, const QString& modelo) {
    s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, "
                  "VPR_LENT_REFERENCIA, VPR_MODELO) VALUES (?, ?, ?, 'L', 1, ?, ?)",
                  {id, optica, venta, referencia.isEmpty() ? QVariant() : QVariant(referencia), modelo});
  }
  // An order line of `ventaLinea` (0: none).
  void Linea(qint64 id, qint64 ventaLinea, QVariant marca, QVariant unidades, QVariant caja, const QString& nombre,
             const QVariantList& lente = {}) {
    // The values follow the column list, where the name comes before the units, and not the order
    // of the parameters. A ventaLinea of 0 is stored as null, which leaves the line without a
    // sale.
    s.bd.Ejecutar("INSERT INTO CO_PED_LINEAS (PLI_ID, PLI_PED_ID, PLI_VPR_ID, PLI_MAR_ID, PLI_NOMBRE, PLI_UNIDADES, "
                  "PLI_LENT_UNIDADES, PLI_DERECHO, PLI_IZQUIERDO) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)",
                  {id, kPedido, ventaLinea ? QVariant(ventaLinea) : QVariant(), marca, nombre, unidades, caja});
    // The list must hold exactly seven values in the order of the placeholders: model, base curve,
    // sphere, diameter, colour, cylinder and axis. The line's key is appended as the eighth, for
    // the WHERE.
    if (!lente.isEmpty())
      s.bd.Ejecutar("UPDATE CO_PED_LINEAS SET PLI_MODELO = ?, PLI_LENT_CURVA_BASE = ?, PLI_LENT_ESFERA = ?, "
                    "PLI_LENT_DIAMETRO = ?, PLI_LENT_COLOR = ?, PLI_LENT_CILINDRO = ?, PLI_LENT_EJE = ? WHERE PLI_ID = ?",
                    lente + QVariantList{id});
  }
  // The two sales of cooper_dos_ventas.txt, a line of no sale and one whose sale has no customer.
  void PedidoCooper() {
    Pedido(kCooper);
    const QVariant nulo;
    Venta(7001, 500);
    Venta(7002, 501);
    Venta(7003, nulo);
    LineaVenta(12, 7001, "PV-MENSUAL", "Proclear");  // entered second: the sale line's key orders
    LineaVenta(11, 7001, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "Biofinity Toric");
    LineaVenta(21, 7002, "MYDAY-30", "MyDay");
    LineaVenta(22, 7002, "AVAIRA", QString::fromUtf8("Avaira Visión"));
    LineaVenta(31, 7003, "SINCLIENTE", "Sin cliente");
    Linea(1, 12, nulo, 2, 0, "Proclear");
    Linea(2, 11, nulo, 2, 6, "Biofinity");
    Linea(3, 21, nulo, 2, nulo, "MyDay");
    Linea(4, 22, nulo, 1, 3, "Avaira");
    // These last two must be left out, each for its own reason: one has no sale line, and the
    // other's sale has no customer.
    Linea(5, 0, nulo, 1, nulo, "Solución salina");
    Linea(6, 31, nulo, 1, nulo, "Lentilla de mostrador");
  }
  // The three lenses of ciba_tres_lentes.txt (colour, cylinder and axis null on the first) and a
  // lens without a brand.
  void PedidoCiba() {
    Pedido(kCiba);
    const QVariant nulo;
    Venta(7001, 500);
    Venta(7002, 501);
    // The sale lines carry neither reference nor model here. The golden file's codes can only come
    // from the brands 81 to 83, and its models from the order lines.
    LineaVenta(11, 7001, "", "");
    LineaVenta(12, 7001, "", "");
    LineaVenta(21, 7002, "", "");
    LineaVenta(22, 7002, "", "");
    Linea(1, 11, 81, 2, nulo, "Mensual", {"Lente mensual", 8.6, -2.25, 14.2, nulo, nulo, nulo});
    Linea(2, 12, 82, 1, nulo, "Torica", {"Air Optix Toric", 8.7, -3.0, 14.5, nulo, -1.25, 180});
    Linea(3, 21, 83, 6, nulo, "Color", {"Colors Miel", 8.6, 0, 14, "Miel", nulo, nulo});
    Linea(4, 22, nulo, 1, nulo, "Lentilla sin marca", {"X", 8.6, 0, 14, nulo, nulo, nulo});
  }
  // Keys of the order lines with a sent date, sorted so that they can be compared with a fixed
  // list.
  QStringList Enviadas() {
    QStringList out;
    QSqlQuery q = s.bd.Ejecutar("SELECT PLI_ID FROM CO_PED_LINEAS WHERE PLI_ENVIADO IS NOT NULL ORDER BY PLI_ID");
    while (q.next()) out << q.value(0).toString();
    return out;
  }
  // Opens the order in its form, presses the e-mail button and closes the form, so each call works
  // on a newly loaded order. A failed ASSERT leaves only this method, and the calling test goes
  // on.
  void Enviar() {
    auto* f = TfrmFicha::CreateConId<TfrmCompras_Pedidos>(nullptr, kPedido);
    QApplication::setActiveWindow(f);
    ASSERT_TRUE(f->btnEnviar_eMail->isVisible() && f->btnEnviar_eMail->isEnabled());
    // The click is handled before mouseClick returns, so the answer to the question must be ready
    // beforehand.
    r.Respuestas({Respuesta::Si});
    QTest::mouseClick(f->btnEnviar_eMail, Qt::LeftButton);
    QApplication::processEvents();
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A folder that doesn't exist gives an empty list, so this also serves to check that no copy was
  // saved.
  QStringList Copias(const char* maker) const {
    return QDir(programa.filePath(QStringLiteral("Logs/Pedidos On-Line/") + maker)).entryList(QDir::Files);
  }

  // Members are destroyed in reverse order: declared first, the folders are removed only after the
  // session s and the responder r are gone.
  QTemporaryDir ajustes_, programa, temporal, ini_;
  int nivelPrevio_ = 0;
  TEntornoPedidoElectronico entorno_;
  QString iniPrevio_;
  int paginas = 0;
  std::vector<TFabricantePedido> fabricantes;
  TRespondedorPrueba r;
  TSesionPrueba s;
  qint64 optica = 0;
};

// Follows a CooperVision order all the way: notices, envelope, attachment, saved copy and sent
// marks, then a second attempt.
TEST_F(PedidoLentillas, CooperVisionRecibeElFicheroConLasLineasDeCadaVentaYLaCopia) {
  TServidorSmtp servidor;
  EntornoPedidoElectronico().puertoSmtp = servidor.Puerto();
  PedidoCooper();
  Enviar();
  const QString textos = r.Textos().join('|');
  // The two lines left out are named with their reasons and don't stop the other four from going.
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("Solución salina: no viene de una Venta"))) << textos.toStdString();
  EXPECT_TRUE(r.Contiene("Lentilla de mostrador: la Venta 7003 no tiene Cliente")) << textos.toStdString();
  EXPECT_FALSE(r.Contiene(kError)) << textos.toStdString();

  const auto rec = servidor.Recibidos();
  ASSERT_EQ(rec.size(), 1u) << textos.toStdString();
  const auto& m = rec[0];
  EXPECT_EQ(m.destinatarios, QStringList({"lentes@cooper.test", "tienda@sol.test"}));
  EXPECT_EQ(m.para, "lentes@cooper.test");
  EXPECT_EQ(m.cc, "tienda@sol.test");
  EXPECT_EQ(m.asunto.trimmed(), QString::fromUtf8("Pedido electrónico"));
  EXPECT_TRUE(m.cuerpo.contains(QString::fromUtf8("Según Pedido nº P-4712 del 04/03/2024"))) << m.cuerpo.toStdString();
  ASSERT_EQ(m.adjuntos.size(), 1u);
  EXPECT_EQ(m.adjuntos[0].nombre, "P20240305-1742-C998877(4712).txt");
  EXPECT_EQ(m.adjuntos[0].datos, Leer(PURCHASING_DATOS "/cooper_dos_ventas.txt"));
  EXPECT_EQ(Copias("Cooper"), QStringList({"05-03-2024 17_42_09.eml"}));
  // After a successful sending the order file stays neither in the program's folder nor in the
  // temporary one; only the copy of the mail is kept.
  EXPECT_TRUE(QDir(programa.path()).entryList({"P*.txt"}, QDir::Files).isEmpty());
  EXPECT_TRUE(QDir(temporal.path()).isEmpty());
  EXPECT_EQ(Enviadas(), QStringList({"1", "2", "3", "4"}));

  // What went is not sent again: the lines left are no order.
  Enviar();
  EXPECT_TRUE(r.Textos().last() == "No hay Pedidos a Enviar") << r.Textos().join('|').toStdString();
  // The count still includes the first mail, so 1 means that the second attempt sent nothing.
  EXPECT_EQ(servidor.Recibidos().size(), 1u);
}

TEST_F(PedidoLentillas, CibaVisionLlevaCuentaYContrasenaEnElCuerpoYLaCopiaLaOculta) {
  PermitirSinCifrar();
  TServidorSmtp servidor;
  EntornoPedidoElectronico().puertoSmtp = servidor.Puerto();
  PedidoCiba();
  Enviar();
  const QString textos = r.Textos().join('|');
  EXPECT_TRUE(r.Contiene("Lentilla sin marca: no tiene Marca")) << textos.toStdString();
  const auto rec = servidor.Recibidos();
  ASSERT_EQ(rec.size(), 1u) << textos.toStdString();
  const auto& m = rec[0];
  // The shop's copy goes blind.
  EXPECT_EQ(m.destinatarios, QStringList({"pedidos@ciba.test", "copia@ciba.test", "tienda@sol.test"}));
  EXPECT_TRUE(m.cc.isEmpty()) << m.cc.toStdString();
  EXPECT_FALSE(m.datos.contains("tienda@sol.test>\r\nCc") || Cabecera(m.datos, "Bcc").contains("tienda"));
  // Accepts both kinds of line end and drops empty lines, so the three indexes below don't depend
  // on the spacing of the body.
  const QStringList cuerpo = m.cuerpo.split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
  ASSERT_GE(cuerpo.size(), 3) << m.cuerpo.toStdString();
  EXPECT_EQ(cuerpo[0].trimmed(), QString::fromUtf8("Según Pedido nº P-4712 del 04/03/2024"));
  EXPECT_EQ(cuerpo[1].trimmed(), "User: [CB-4455]");
  EXPECT_EQ(cuerpo[2].trimmed(), QStringLiteral("Password: [%1]").arg(kClave));
  ASSERT_EQ(m.adjuntos.size(), 1u);
  EXPECT_EQ(m.adjuntos[0].nombre, "P20240305-1742 (4712).txt");
  EXPECT_EQ(m.adjuntos[0].datos, Leer(PURCHASING_DATOS "/ciba_tres_lentes.txt"));

  // Exactly one copy, named after the clock; the next line reads it by that name.
  ASSERT_EQ(Copias("Ciba"), QStringList({"05-03-2024 17_42_09.eml"}));
  const QByteArray copia = Leer(programa.filePath("Logs/Pedidos On-Line/Ciba/05-03-2024 17_42_09.eml"));
  EXPECT_FALSE(copia.contains(kClave));
  EXPECT_FALSE(copia.toBase64().contains(QByteArray(kClave).toBase64()));
  // The mask has eight asterisks while the password has eleven characters, so the copy doesn't
  // show its length either. The account stays readable.
  EXPECT_TRUE(copia.contains("Password: [********]")) << copia.toStdString();
  EXPECT_TRUE(copia.contains("User: [CB-4455]"));
  for (const QString& t : r.Textos()) EXPECT_FALSE(t.contains(kClave)) << t.toStdString();
  EXPECT_EQ(Enviadas(), QStringList({"1", "2", "3"}));
}

// The counterpart of the previous test, without PermitirSinCifrar: the same order must stop before
// the password goes out over a plain connection.
TEST_F(PedidoLentillas, SinConexionCifradaLaContrasenaDeCibaNoSaleYElFicheroQuedaSoloParaSuDueno) {
  TServidorSmtp servidor;  // offers no STARTTLS
  EntornoPedidoElectronico().puertoSmtp = servidor.Puerto();
  PedidoCiba();
  Enviar();
  EXPECT_TRUE(servidor.Recibidos().empty());
  // A refused mail isn't enough: the password must not appear in any order the server received
  // either.
  for (const QString& o : servidor.Ordenes()) EXPECT_FALSE(o.contains(kClave)) << o.toStdString();
  ASSERT_TRUE(r.Contiene(kError)) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(r.Contiene("solo se envía por una conexión cifrada")) << r.Textos().join('|').toStdString();
  for (const QString& t : r.Textos()) EXPECT_FALSE(t.contains(kClave)) << t.toStdString();
  // Nothing went out, so there is neither a copy nor a line marked as sent, and the order can be
  // sent again.
  EXPECT_TRUE(Copias("Ciba").isEmpty());
  EXPECT_TRUE(Enviadas().isEmpty());
  // The file waits in the program's folder to be sent by hand, readable by its owner only.
  const QString guardado = programa.filePath("P20240305-1742 (4712).txt");
  ASSERT_TRUE(QFileInfo::exists(guardado));
  EXPECT_EQ(Leer(guardado), Leer(PURCHASING_DATOS "/ciba_tres_lentes.txt"));
  // Only the four group and other bits are kept by the mask, and none may be set. The owner's own
  // permissions don't matter here.
  EXPECT_EQ(QFile::permissions(guardado) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                            QFileDevice::WriteOther),
            QFileDevice::Permissions());
}

// Each case spoils one value of a valid order and expects its notice. The page count is 1 when a
// supplier setting is missing, since its page is then opened to fill it in, and 0 when the order's
// contents, an unfit account or the shop's own address is at fault.
TEST_F(PedidoLentillas, AjustesQueFaltanYCamposQueRompenElFicheroAvisanYNoEnvian) {
  struct Caso {
    qint64 proveedor;
    const char* sql;
    const char* aviso;
    int paginas;
  };
  const Caso casos[] = {
      {kCooper, "UPDATE PR_PROVEEDORES SET PRV_CUENTA = NULL WHERE ID = 1200",
       "Debe especificar el nº de Cuenta de COOPERVISION", 1},
      {kCooper, "UPDATE PR_PROVEEDORES SET PRV_E_MAIL_PEDIDOS = ' ' WHERE ID = 1200",
       "Debe especificar el e-Mail de Pedidos de COOPERVISION", 1},
      {kCooper, "UPDATE PR_PROVEEDORES SET PRV_CUENTA = '../x' WHERE ID = 1200", "No se envía el Pedido:", 0},
      // 40,000 boxes of 3: 120,000 lenses, six digits.
      {kCooper, "UPDATE CO_PED_LINEAS SET PLI_UNIDADES = 40000 WHERE PLI_ID = 4", "No se envía el Pedido:", 0},
      {kCiba, "UPDATE PR_PROVEEDORES SET PRV_CUENTA = '' WHERE ID = 3500", "Debe especificar el nº de Cuenta de CIBA Visión",
       1},
      {kCiba, "UPDATE PR_PROVEEDORES SET PRV_LIBRE_1 = NULL WHERE ID = 3500",
       "Debe especificar la Contraseña de Pedidos Electrónicos de CIBA Visión", 1},
      {kCiba, "UPDATE PR_PROVEEDORES SET PRV_E_MAIL_PEDIDOS = NULL WHERE ID = 3500",
       "Debe especificar el e-Mail de Pedidos de CIBA Visión", 1},
      {kCiba, "UPDATE CO_PED_LINEAS SET PLI_MODELO = 'Toric;3' WHERE PLI_ID = 2", "No se envía el Pedido:", 0},
      {kCiba, "UPDATE AX_EMPRESAS SET EMP_E_MAIL = NULL WHERE ID = (SELECT FIRST 1 CFG_EMP_ID FROM AX_CONFIG)",
       "Debe especificar el e-Mail de la Óptica", 0},
  };
  // Without this, the Ciba Vision cases could also stop for lack of encryption. Now only the
  // spoiled value can stop them.
  PermitirSinCifrar();
  TServidorSmtp servidor;
  EntornoPedidoElectronico().puertoSmtp = servidor.Puerto();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    // Every case inserts the same keys, so the rows of the one before have to go first.
    s.bd.Ejecutar("DELETE FROM CO_PEDIDOS");
    s.bd.Ejecutar("DELETE FROM VT_PRODUCTOS");
    s.bd.Ejecutar("DELETE FROM VT_VENTAS");
    // Undoes what an earlier case did to the settings; otherwise its missing account or address
    // would stop the following ones too.
    s.bd.Ejecutar("UPDATE PR_PROVEEDORES SET PRV_CUENTA = 'C998877', PRV_E_MAIL_PEDIDOS = 'lentes@cooper.test' WHERE ID = 1200");
    s.bd.Ejecutar("UPDATE PR_PROVEEDORES SET PRV_CUENTA = 'CB-4455', PRV_LIBRE_1 = 'x', PRV_E_MAIL_PEDIDOS = 'p@ciba.test' "
                  "WHERE ID = 3500");
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_E_MAIL = 'tienda@sol.test' WHERE ID = ?", {optica});
    if (c.proveedor == kCooper)
      PedidoCooper();
    else
      PedidoCiba();
    // Runs last because some of the statements change order lines that have only just been
    // inserted.
    s.bd.Ejecutar(c.sql);
    paginas = 0;
    // The responder keeps the texts of all cases, so the position is noted to look only at the new
    // ones. An earlier case with the same notice can't make this one pass.
    const qsizetype antes = r.Textos().size();
    Enviar();
    const QStringList nuevos = r.Textos().mid(antes);
    bool visto = false;
    // Compares only the beginning, as a notice such as "No se envía el Pedido:" goes on with the
    // detail.
    for (const QString& t : nuevos) visto = visto || t.startsWith(QString::fromUtf8(c.aviso));
    EXPECT_TRUE(visto) << nuevos.join('|').toStdString();
    EXPECT_EQ(paginas, c.paginas);
    if (c.paginas) {
      EXPECT_EQ(fabricantes.back(), c.proveedor == kCooper ? TFabricantePedido::Cooper : TFabricantePedido::Ciba);
    }
    // A notice may leave forms open, and they must be gone before the next case deletes and
    // inserts the order again.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // One server lives through the whole loop, so zero means that all nine cases stopped before even
  // connecting.
  EXPECT_EQ(servidor.Conexiones(), 0);
  EXPECT_TRUE(Enviadas().isEmpty());
  EXPECT_TRUE(QDir(programa.path()).entryList({"P*.txt"}, QDir::Files).isEmpty());
}

// CooperVision's file takes the reference from the sale line, so the check for incomplete data has
// to look there too. The order line does have a reference, and a check that read that one would
// let the lens through.
TEST_F(PedidoLentillas, LaComprobacionDeCooperMiraLaReferenciaQueEscribeElFichero) {
  TServidorSmtp servidor;
  EntornoPedidoElectronico().puertoSmtp = servidor.Puerto();
  PedidoCooper();
  // The order line names the lens, the sale line does not: the file would carry no reference.
  s.bd.Ejecutar("UPDATE VT_PRODUCTOS SET VPR_LENT_REFERENCIA = NULL WHERE ID_LINEA = 21");
  s.bd.Ejecutar("UPDATE CO_PED_LINEAS SET PLI_LENT_REFERENCIA = 'MYDAY-30' WHERE PLI_ID = 3");
  Enviar();
  EXPECT_TRUE(r.Contiene("Alguna de las Lentillas tiene los datos incompletos.")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(servidor.Conexiones(), 0);
}

}  // namespace
