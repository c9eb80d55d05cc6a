// The web catalogue's files, byte for byte against pages written by hand, over a small shop:
// two brands (one sold by two suppliers), frames in and out of stock here and in another shop,
// a hidden frame, photos of 4 bytes and of 2 KB, promotions running, ended and lacking a date,
// a web-tariff price, and texts that must be escaped.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include "platform/Errores.h"
#include "products/Web_Tienda.h"
#include "products/Web_Tienda_Catalogo.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"

namespace {

// A file that cannot be opened yields a marker with its path, not an empty array. A missing page
// compared with a missing expected page therefore still fails, since the two paths differ, and the
// failure names the file.
QByteArray Leer(const QString& fichero) {
  QFile f(fichero);
  if (!f.open(QIODevice::ReadOnly)) return "<no existe " + fichero.toUtf8() + ">";
  return f.readAll();
}

// LENTORA_FUENTES is joined to the path at compile time, so it must be defined as a string
// literal. The expected pages are read from the source tree, not from a copy.
QString Esperado(const QString& nombre) {
  return QDir(QStringLiteral(LENTORA_FUENTES "/tests/products")).filePath(QStringLiteral("data/web/") + nombre);
}

// Lists the folder's own files first, then those of img and xsl with their prefix, each group
// sorted by name. The sort is case sensitive, so MAR_ and PRD_ come before index.xml, and the
// expected lists must keep that order. A missing subfolder adds nothing.
QStringList Ficheros(const QString& carpeta) {
  QStringList r;
  const QDir d(carpeta);
  for (const QString& f : d.entryList(QDir::Files, QDir::Name)) r << f;
  for (const QString& sub : {QStringLiteral("img"), QStringLiteral("xsl")})
    for (const QString& f : QDir(d.filePath(sub)).entryList(QDir::Files, QDir::Name)) r << sub + QLatin1Char('/') + f;
  return r;
}

class TCatalogoWebPrueba : public ::testing::Test {
 protected:
  void SetUp() override {
    // The default locale belongs to the whole process. It is saved before the first assertion
    // because gtest runs TearDown even when SetUp stops early.
    localePrevio_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    // The shop's id comes from the configuration. It must not be 2, the id given to the other shop
    // below.
    optica = bd.Valor("SELECT CFG_EMP_ID FROM AX_CONFIG WHERE ID = 1").toLongLong();
    // The & and < in the names test escaping, and the null fax an absent field. The password is
    // there so that the preview can be checked for not showing it. The logo has 4 bytes and is
    // still expected as img/logo.jpg, unlike a product photo of that size.
    bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_RUB_ID = 1, EMP_NOMBRE_COMERCIAL = 'Óptica Sol & Luz', "
                "EMP_RAZON_SOCIAL = 'Sol <Luz> SL', EMP_CIF = 'B12345678', EMP_LOPD_TITULAR = '¡Hola!', "
                "EMP_LOPD_NIF = '12345678Z', EMP_DIRECCION = 'Calle Mayor 1', EMP_POBLACION = 'Vila', "
                "EMP_PROVINCIA = 'Prov', EMP_CODIGO_POSTAL = '08001', EMP_TELF_1 = '930000000', EMP_FAX = NULL, "
                "EMP_E_MAIL = 'a@b.es', EMP_URL = 'http://sol.es', EMP_TAR_ID = 101, EMP_SMTP_SERVIDOR = 'smtp.sol.es', "
                "EMP_SMTP_LOGIN = 'usuario', EMP_SMTP_PASSWORD = 'secreta', EMP_SMTP_PUERTO = 587, "
                "EMP_LOGO = ? WHERE ID = ?",
                {QByteArray("LOGO"), optica});
    bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_RUB_ID, EMP_NOMBRE_COMERCIAL) VALUES (2, 1, 'Otra')");
    bd.Ejecutar("INSERT INTO PR_TARIFAS (TAR_ID, TAR_TARIFA) VALUES (-2, 'Web')");
    // Both suppliers sell brand 9101 through their products, although the brand row itself names
    // 9001. The preview is expected to list that brand once for each of them.
    for (auto [id, nombre] : {std::pair{9001, "Visiona"}, std::pair{9002, "Alterna"}})
      bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) VALUES (?, ?, ?)",
                  {id, nombre, nombre});
    bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (9101, 9001, 1, 'Luz & Sombra')");
    bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (9102, 9001, 1, 'Marco')");
    bd.Ejecutar("INSERT INTO PR_MONT_MATERIALES (ID, PMM_MATERIAL) VALUES (9301, 'Acetato')");
    bd.Ejecutar("INSERT INTO PR_MONT_SEXO (ID, PMS_SEXO) VALUES (9401, 'Mujer')");

    QByteArray foto;
    // The pattern repeats every 251 bytes, out of step with blocks of 256 or 1024, so a lost,
    // repeated or shifted block changes the comparison. It also holds zero bytes, which would cut
    // a copy handled as a C string.
    for (int i = 0; i < 2048; ++i) foto.append(static_cast<char>(i % 251));
    fotoGrande = foto;
    // The dates are counted from the same day that is passed to Generar, so the promotions run or
    // have ended whatever day the test is run.
    const QDateTime ayer(hoy.addDays(-1), QTime(0, 0)), hoyT(hoy, QTime(0, 0)), manana(hoy.addDays(1), QTime(0, 0));
    // A running promotion (ends today), 2 KB photo, in stock here and in the other shop.
    Producto(1001, 1, 9101, 9001, "A1", "Gafa & sol <b>", "100.00", "80.00", ayer, hoyT, foto, 0,
             "¡Nueva! 20 € de ahorro");
    // An ended promotion and a web price; a photo of 4 bytes does not count.
    Producto(1002, 1, 9101, 9002, "B2", "Aviador", "90.00", "50.00", ayer.addDays(-5), ayer, QByteArray("ABCD"), 0, {});
    // The preview must show 85,50 € for this frame: the web price, not the list price of 90.00 nor
    // the ended offer of 50.00.
    bd.Ejecutar("INSERT INTO PR_PRECIOS (PVP_ID, PVP_PRD_ID, PVP_TAR_ID, PVP_PVP) VALUES (1, 1002, -2, 85.50)");
    // A promotion lacking its start never applies; in stock only in the other shop.
    Producto(1003, 1, 9101, 9001, "C3", "Redonda", "70.00", "10.00", {}, manana, {}, 0, {});
    // Hidden, in stock here.
    Producto(1004, 1, 9101, 9001, "E5", "Oculta", "40.00", {}, {}, {}, {}, 1, {});
    // The one frame of brand 9102. When it sells out the brand's page must go too, even though the
    // case 1006 of the same brand is still in stock.
    Producto(1005, 1, 9102, 9001, "D4", "Marco!", "60.00", {}, {}, {}, {}, 0, {});
    // Not a frame.
    Producto(1006, 5, 9102, 9001, "Z9", "Estuche", "5.00", {}, {}, {}, {}, 0, {});
    bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_MONT_PUENTE = 18, PRD_MONT_FRENTE = 140, PRD_MONT_VARILLA = 145, "
                "PRD_MONT_COLOR = 'Negro', PRD_MONT_COLOR_LENTE = 'Gris', PRD_MONT_MAT_ID = 9301, PRD_MONT_SEX_ID = 9401 "
                "WHERE ID = 1001");
    // Stock in this shop becomes 2 for 1001, 1 for 1002, 0 for 1003, 1 for 1004, 1 for 1005 and 3
    // for 1006. With the hidden 1004 and the non-frame 1006 left out, pages are expected for 1001,
    // 1002 and 1005.
    Entrada(1001, optica, 2);
    Entrada(1001, 2, 1);
    Entrada(1002, optica, 1);
    Entrada(1003, 2, 5);
    Entrada(1004, optica, 1);
    Entrada(1005, optica, 1);
    Entrada(1006, optica, 3);

    // The presentation as shipped beside the program.
    QDir(programa.path()).mkpath(QStringLiteral("xsl"));
    for (const char* h : {"index.xsl", "marca.xsl", "producto.xsl"}) {
      // Each stylesheet contains its own name, so a copy written under the wrong name is noticed.
      // The file is closed at the end of each turn, which puts its bytes on disk before Generar
      // reads them.
      QFile f(QDir(programa.path()).filePath(QStringLiteral("xsl/") + QLatin1String(h)));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QByteArray("<hoja ") + h + "/>");
    }
    QFile g(QDir(programa.path()).filePath(QStringLiteral("generic_Montura.jpg")));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("GENERICA");
  }
  void TearDown() override { QLocale::setDefault(localePrevio_); }

  void Producto(qint64 id, int grupo, qint64 marca, qint64 proveedor, const char* modelo, const char* nombre,
                const char* pvp, QVariant oferta, QVariant desde, QVariant hasta, QVariant foto, int oculto,
                QVariant descripcion) {
    // Prices travel as text and are cast by the database, so no binary fraction comes in between.
    // An empty QVariant is stored as NULL, which is how a product goes without offer, dates, photo
    // or description.
    bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_MAR_ID, PRD_PRV_ID, PRD_MODELO, PRD_NOMBRE, "
                "PRD_PVP, PRD_OFERTA_PVP, PRD_OFERTA_DESDE, PRD_OFERTA_HASTA, PRD_FOTO, PRD_OCULTO, PRD_DESCRIPCION) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, CAST(? AS NUMERIC(15,2)), CAST(? AS NUMERIC(15,2)), ?, ?, ?, ?, ?)",
                {id, optica, grupo, marca, proveedor, QString::fromUtf8(modelo), QString::fromUtf8(nombre),
                 QString::fromLatin1(pvp), oferta, desde, hasta, foto, oculto,
                 descripcion.isNull() ? QVariant() : QVariant(QString::fromUtf8(descripcion.toByteArray()))});
  }
  // A delivery-note entry of `unidades` (negative: a return) at `tienda`.
  void Entrada(qint64 producto, qint64 tienda, int unidades) {
    // One number serves as the id of the note, its line and its entry, which keeps the three rows
    // tied together. It is raised before use, so the first is 9501.
    ++siguiente;
    bd.Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_FECHA) "
                "VALUES (?, ?, 9001, 1, CURRENT_TIMESTAMP)",
                {siguiente, tienda});
    bd.Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_EMP_ID, ALI_ALB_ID, ALI_PRD_ID, ALI_UNIDADES) VALUES (?, ?, ?, ?, ?)",
                {siguiente, tienda, siguiente, producto, unidades});
    bd.Ejecutar("INSERT INTO CO_ALI_ENTRADAS (ALE_ID, ALE_EMP_ID, ALE_ALB_ID, ALE_ALI_ID, ALE_UNIDADES) VALUES (?, ?, ?, ?, ?)",
                {siguiente, tienda, siguiente, siguiente, unidades});
  }
  // The output folder does not exist before the first call. Each call uses a new TCatalogoWeb, so
  // a second run knows the earlier catalogue by what is on disk.
  void Generar() { TCatalogoWeb(bd.Conexion(), web(), programa.path()).Generar(optica, hoy); }
  QString web() const { return QDir(salida.path()).filePath(QStringLiteral("Web")); }

  QLocale localePrevio_;
  TBaseDatosPrueba bd;
  // A message the preview shows is recorded, never a real box.
  TRespondedorPrueba r;
  QTemporaryDir programa, salida;
  qint64 optica = 0;
  qint64 siguiente = 9500;
  const QDate hoy = QDate::currentDate();
  QByteArray fotoGrande;
};

TEST_F(TCatalogoWebPrueba, EscribeCadaPaginaComoSeEspera) {
  ASSERT_NO_THROW(Generar());
  // Of the three frames only 1001 has a picture of its own; 1002 has a photo too small to count
  // and 1005 has none. The extra parentheses keep the macro from splitting the list at its commas.
  EXPECT_EQ(Ficheros(web()), (QStringList{"MAR_9101.xml", "MAR_9102.xml", "PRD_1001.xml", "PRD_1002.xml", "PRD_1005.xml",
                                          "index.xml", "img/PRD_1001.jpg", "img/generic_Montura.jpg", "img/logo.jpg",
                                          "xsl/index.xsl", "xsl/marca.xsl", "xsl/producto.xsl"}));
  for (const char* f : {"index.xml", "MAR_9101.xml", "MAR_9102.xml", "PRD_1001.xml", "PRD_1002.xml", "PRD_1005.xml"})
    EXPECT_EQ(Leer(QDir(web()).filePath(QLatin1String(f))).toStdString(), Leer(Esperado(QLatin1String(f))).toStdString()) << f;
  EXPECT_EQ(Leer(QDir(web()).filePath(QStringLiteral("img/PRD_1001.jpg"))), fotoGrande);
  EXPECT_EQ(Leer(QDir(web()).filePath(QStringLiteral("img/logo.jpg"))), QByteArray("LOGO"));
  EXPECT_EQ(Leer(QDir(web()).filePath(QStringLiteral("img/generic_Montura.jpg"))), QByteArray("GENERICA"));
  EXPECT_EQ(Leer(QDir(web()).filePath(QStringLiteral("xsl/marca.xsl"))), QByteArray("<hoja marca.xsl/>"));
  // The staging folder beside the catalogue must be gone after a successful run.
  EXPECT_FALSE(QFileInfo::exists(web() + QStringLiteral(".nuevo")));
}

TEST_F(TCatalogoWebPrueba, RegenerarQuitaSoloLoQueSalioDelCatalogo) {
  ASSERT_NO_THROW(Generar());
  // Files of the person's own stay, even with names close to the program's.
  for (const char* f : {"notas.txt", "img/otra.jpg", "PRD_nota.txt"}) {
    QFile n(QDir(web()).filePath(QLatin1String(f)));
    ASSERT_TRUE(n.open(QIODevice::WriteOnly));
    n.write("mio");
  }
  const QByteArray producto = Leer(QDir(web()).filePath(QStringLiteral("PRD_1001.xml")));
  // 1002 sells out; brand 9102 loses its only catalogue frame.
  Entrada(1002, optica, -1);
  // Each return brings the stock here from 1 to 0, so PRD_1002, PRD_1005 and MAR_9102 must
  // disappear.
  Entrada(1005, optica, -1);
  ASSERT_NO_THROW(Generar());
  EXPECT_EQ(Ficheros(web()), (QStringList{"MAR_9101.xml", "PRD_1001.xml", "PRD_nota.txt", "index.xml", "notas.txt",
                                          "img/PRD_1001.jpg", "img/generic_Montura.jpg", "img/logo.jpg", "img/otra.jpg",
                                          "xsl/index.xsl", "xsl/marca.xsl", "xsl/producto.xsl"}));
  EXPECT_EQ(Leer(QDir(web()).filePath(QStringLiteral("PRD_1001.xml"))), producto);
  EXPECT_EQ(Leer(QDir(web()).filePath(QStringLiteral("img/PRD_1001.jpg"))), fotoGrande);
  EXPECT_EQ(Leer(QDir(web()).filePath(QStringLiteral("notas.txt"))), QByteArray("mio"));
  for (auto [f, e] : {std::pair{"index.xml", "index_2.xml"}, std::pair{"MAR_9101.xml", "MAR_9101_2.xml"}})
    EXPECT_EQ(Leer(QDir(web()).filePath(QLatin1String(f))).toStdString(), Leer(Esperado(QLatin1String(e))).toStdString()) << f;
}

TEST_F(TCatalogoWebPrueba, UnFalloDejaElCatalogoAnteriorEntero) {
  ASSERT_NO_THROW(Generar());
  const QByteArray indice = Leer(QDir(web()).filePath(QStringLiteral("index.xml")));
  // The sell-out makes the next catalogue differ from the present one. Without it, an unchanged
  // index would not show that the failed run left the files alone.
  Entrada(1002, optica, -1);
  // The staging folder cannot be made: a file stands in its place.
  QFile estorbo(web() + QStringLiteral(".nuevo"));
  ASSERT_TRUE(estorbo.open(QIODevice::WriteOnly));
  estorbo.close();
  ASSERT_TRUE(QFileInfo(web() + QStringLiteral(".nuevo")).isFile());
  // Stays empty if Generar does not throw, so the check on the text below also fails when the
  // error is missing.
  QString mensaje;
  try {
    Generar();
  } catch (const EMensajeUsuario& e) {
    mensaje = e.Mensaje();
  }
  EXPECT_TRUE(mensaje.contains(QStringLiteral("Web.nuevo"))) << mensaje.toStdString();
  EXPECT_EQ(Leer(QDir(web()).filePath(QStringLiteral("index.xml"))), indice);
  EXPECT_TRUE(QFile::exists(QDir(web()).filePath(QStringLiteral("PRD_1002.xml"))));
}

TEST_F(TCatalogoWebPrueba, LaVistaPreviaMuestraLaOpticaYSusMarcas) {
  // The stylesheets and picture as shipped.
  const QString fuentes = QStringLiteral(LENTORA_FUENTES);
  ASSERT_NO_THROW(TCatalogoWeb(bd.Conexion(), web(), fuentes).Generar(optica, hoy));
  TfrmWeb_Tienda f(nullptr, web());
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  const QString inicio = f.navegador->toPlainText();
  EXPECT_TRUE(inicio.contains(QStringLiteral("Óptica Sol & Luz"))) << inicio.toStdString();
  EXPECT_TRUE(inicio.contains(QStringLiteral("Calle Mayor 1"))) << inicio.toStdString();
  // The brand is listed under each supplier with all its models, whichever supplier each model
  // comes from: A1 is Visiona's and B2 Alterna's.
  for (const char* marca : {"Luz & Sombra (Alterna): A1, B2", "Luz & Sombra (Visiona): A1, B2", "Marco (Visiona): D4"})
    EXPECT_TRUE(inicio.contains(QString::fromUtf8(marca))) << marca << "\n" << inicio.toStdString();
  EXPECT_FALSE(inicio.contains(QStringLiteral("secreta")));
  EXPECT_TRUE(f.btnSubir->isVisible());
  EXPECT_FALSE(f.btnSubir->isEnabled());

  // The first brand's link, reached with the keyboard, opens its page.
  f.activateWindow();
  // Tab moves to the first link of the page and Return follows it. Both keys need the browser to
  // have the focus in an active window.
  f.navegador->setFocus();
  QTest::keyClick(f.navegador, Qt::Key_Tab);
  QTest::keyClick(f.navegador, Qt::Key_Return);
  const QString marca = f.navegador->toPlainText();
  // The literal <b> must be readable in the page; had it been taken as markup, it would be missing
  // from the plain text.
  EXPECT_TRUE(marca.contains(QStringLiteral("Gafa & sol <b>"))) << marca.toStdString();
  EXPECT_TRUE(marca.contains(QStringLiteral("80,00 €"))) << marca.toStdString();
  EXPECT_TRUE(marca.contains(QStringLiteral("85,50 €"))) << marca.toStdString();
  EXPECT_FALSE(marca.contains(QStringLiteral("Oculta")));
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join(QLatin1Char('|')).toStdString();
}

}  // namespace
