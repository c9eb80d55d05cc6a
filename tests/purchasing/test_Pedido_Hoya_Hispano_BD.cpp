// Glasses jobs written from the purchase order window into stand-ins of the makers' Access
// databases (SQLite through ODBC), row for row against rows written by hand: Hoyalog's pages
// after the highest one present, HispanoLab's jobs named after their sales; a failed insert
// leaving no partial order or job; another writer's row never taken for ours; a sale passed
// twice; the programs started against scripts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
#include "tests/support/BasesAccess.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// googletest finds PrintTo by the namespace of the argument's type, so it has to be declared in
// the one QString lives in, which can be a custom one in some Qt builds. Failed comparisons of
// string lists then print readable rows.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) { *os << '"' << t.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Supplier 1000 and its brands are also written as literals in SetUp's SQL, and supplier 800 in
// the last test, so these values have to change together.
constexpr qint64 kHispano = 800, kHoya = 1000, kPedido = 4715;

// A missing file reads as empty, which Arrancado turns into zero lines.
QByteArray Leer(const QString& fichero) {
  QFile f(fichero);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A stand-in for a maker's program: it writes its working folder and arguments beside itself.
void Programa(const QString& ruta) {
  QFile f(ruta);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Appends with >>, so each start leaves a line of its own and a test can count how often the
  // program ran.
  f.write("#!/bin/sh\necho \"$(pwd)|$*\" >> \"$(dirname \"$0\")/arrancado.txt\"\n");
  f.close();
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The lines the stand-in recorded once `n` are there (it runs detached).
QStringList Arrancado(const QString& carpeta, int n, int espera = 10000) {
  QElapsedTimer t;
  t.start();
  QStringList l;
  // Reads at least once, then stops when `n` lines are there or the time is up. What was found is
  // returned either way, so the caller has to compare it; a check that nothing started passes a
  // short `espera`.
  do {
    l = QString::fromUtf8(Leer(QDir(carpeta).filePath("arrancado.txt"))).split('\n', Qt::SkipEmptyParts);
    if (l.size() >= n) break;
    QTest::qWait(50);
  } while (t.elapsed() < espera);
  return l;
}

// Builds both makers' folders with their databases and scripts, then lets each test insert an
// order with Pedido, send it with Enviar and read the makers' tables directly. The same order data
// serves both makers; the supplier id passed to Pedido decides which one receives it.
class PedidoAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_EMP_ID = ?", {optica});
    s.bd.Ejecutar("UPDATE PR_PROVEEDORES SET PRV_CUENTA = 'H777' WHERE ID = 1000");
    for (int c : {500, 501})
      s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, 'Ana', 'Ruiz')",
                    {c, optica});
    // Each maker reads a different column of a brand: HispanoLab's rows show MAR_REF_FABRICANTE
    // (4711) as LEN_Id, Hoyalog's show MAR_LIBRE_1 (HVLL160) as the lens code. Distinct values in
    // the two would reveal a mix-up.
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_REF_FABRICANTE, MAR_LIBRE_1) "
                  "VALUES (95, 1000, 2, 'Hoya Lux', '4711', 'HVLL160')");
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_REF_FABRICANTE, MAR_LIBRE_1) "
                  "VALUES (96, 1000, 2, 'Hilux', '4712', 'HILUX')");
    ASSERT_TRUE(s.Iniciar());
    nivelPrevio_ = NivelSeguridad;
    NivelSeguridad = 5;
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasCompras();
    // Saved whole before the pause is set to zero, because the environment is shared and outlives
    // this fixture.
    entorno_ = EntornoPedidoElectronico();
    EntornoPedidoElectronico().pausaEnviadoMs = 0;
    // Keeps count and order of the settings pages requested. It captures `this`, so it must be
    // cleared before the fixture goes.
    Servicios().Marco.MostrarPedido = [this](TFabricantePedido f) {
      ++paginas;
      fabricantes.push_back(f);
    };
    iniPrevio_ = FicheroIni;
    FicheroIni = ini_.filePath("Lentora.ini");
    TIniFile ini(FicheroIni);
    ini.WriteString("Varios", "Idioma", "es-ES");
    ini.WriteString("Access", "Conexion", ConexionAccessPrueba().plantilla);
    ini.WriteString("Access", "Identidad", ConexionAccessPrueba().identidad);
    ini.WriteString("HOYALOG", "Directorio", hoyalog.path());
    ini.WriteString("HISPANOLAB", "Directorio", hispano.path());
    // The folders have to exist before the databases and the script are created in them.
    QDir(hoyalog.path()).mkpath("Hoyalog/DB");
    QDir(hoyalog.path()).mkpath("Hoyalog/Bin");
    tran = CrearNHTran(hoyalog.filePath("Hoyalog/DB"));
    mast = CrearNHMast(hoyalog.filePath("Hoyalog/DB"));
    multilab = CrearMultiLab(hispano.path());
    // The three numbers after the code are expected again in ORD_LENS on both sides: 3, 12 and 305
    // in bunid, serid and kihonid, with 305 also in zindex.
    Access(mast, "INSERT INTO SLBASIC VALUES ('HVLL160', 3, 12, 305)");
    Access(mast, "INSERT INTO SLBASIC VALUES ('HILUX', 4, 7, 99)");
    // A page that was there before the send. The highest number is 41, so the two sales must get
    // 42 and 43.
    Access(tran, "INSERT INTO ORD_CNTL (pageno, ref) VALUES (41, 'de Hoyalog')");
    Programa(hoyalog.filePath("Hoyalog/Bin/LOC.exe"));
    Programa(hispano.filePath("Client.exe"));
  }
  void TearDown() override {
    // Closes windows that a failed assertion left open, before the globals they may read are put
    // back.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    NivelSeguridad = nivelPrevio_;
    EntornoPedidoElectronico() = entorno_;
    Servicios().Marco.MostrarPedido = nullptr;
    FicheroIni = iniPrevio_;
  }
  // The connection lives for this one statement, so the tests hold none open on the file while the
  // program under test writes to it.
  static void Access(const QString& f, const QString& sql) {
    Plataforma::TBaseAccess(f, ConexionAccessPrueba()).Ejecutar(sql);
  }
  // Sale 1501: a right and a left lens (the left without diameter, axis and cylinder); sale 1502:
  // a right lens; a frame of no sale.
  void Pedido(qint64 proveedor) {
    s.bd.Ejecutar("INSERT INTO CO_PEDIDOS (PED_ID, PED_EMP_ID, PED_PRV_ID, PED_PRG_ID, PED_NUMERO, PED_FECHA) "
                  "VALUES (?, ?, ?, 2, 'P-4715', '2024-03-04 10:00:00')",
                  {kPedido, optica, proveedor});
    for (auto [venta, cliente] : {std::pair{1501, 500}, {1502, 501}})
      s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_FECHA, VTA_VENTA) VALUES (?, ?, ?, CURRENT_DATE, 1)",
                    {venta, optica, cliente});
    for (auto [linea, venta] : {std::pair{11, 1501}, {12, 1501}, {21, 1502}})
      s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES) VALUES (?, ?, ?, 'L', 1)",
                    {linea, optica, venta});
    const QVariant nulo;
    // Argument order is diameter, axis, cylinder, sphere, addition: the first lens has cylinder
    // -0.75 and sphere -2.5.
    Linea(1, 11, 95, true, 70, 90, -0.75, -2.5, 2.0);
    Linea(2, 12, 95, false, nulo, nulo, nulo, -12.0, 2.0);
    // A cylinder of 0.0 is a value, not a gap: Hoyalog must get "+0,00" for it, and an empty text
    // for the null cylinder of the lens before.
    Linea(3, 21, 96, true, 65, 180, 0.0, 1.25, nulo);
    s.bd.Ejecutar("INSERT INTO CO_PED_LINEAS (PLI_ID, PLI_PED_ID, PLI_NOMBRE, PLI_UNIDADES, PLI_DERECHO, PLI_IZQUIERDO) "
                  "VALUES (4, ?, 'Montura Aviador', 1, 0, 0)",
                  {kPedido});
    int id = 0;
    // All four hang from the right lens of sale 1501. In HispanoLab the types 1, 2 and 3 end in
    // separate tables with codes 5, 8 and 12; the fourth has no reference, is stored with NULL and
    // must appear in none.
    for (auto [tipo, ref, nombre] : {std::tuple{1, "5", "Endurecido"}, {2, "8", "Gris"}, {3, "12", "Antirreflejo"},
                                     {3, "", "Sin código"}})
      s.bd.Ejecutar("INSERT INTO VT_SUPLEMENTOS (VSP_ID, VSP_VPR_ID, VSP_SUT_ID, VSP_REF_FABRICANTE, VSP_SUPLEMENTO) "
                    "VALUES (?, 11, ?, ?, ?)",
                    {++id, tipo, ref[0] ? QVariant(QString::fromLatin1(ref)) : QVariant(), QString::fromUtf8(nombre)});
  }
  // Exactly one side flag is set here; the test that needs a line for both eyes changes it
  // afterwards by SQL. The name carries the line id, so notices can tell the lenses apart.
  void Linea(qint64 id, qint64 ventaLinea, qint64 marca, bool derecho, QVariant diametro, QVariant eje, QVariant cil,
             QVariant esf, QVariant add) {
    s.bd.Ejecutar("INSERT INTO CO_PED_LINEAS (PLI_ID, PLI_PED_ID, PLI_VPR_ID, PLI_MAR_ID, PLI_NOMBRE, PLI_UNIDADES, "
                  "PLI_DERECHO, PLI_IZQUIERDO, PLI_CRIS_DIAMETRO, PLI_CRIS_EJE, PLI_CRIS_CILINDRO, PLI_CRIS_ESFERA, "
                  "PLI_CRIS_ADICION) VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?)",
                  {id, kPedido, ventaLinea, marca, QStringLiteral("Lente %1").arg(id), derecho ? 1 : 0, derecho ? 0 : 1,
                   diametro, eje, cil, esf, add});
  }
  void Enviar(std::initializer_list<Respuesta> respuestas = {Respuesta::Si}) {
    auto* f = TfrmFicha::CreateConId<TfrmCompras_Pedidos>(nullptr, kPedido);
    QApplication::setActiveWindow(f);
    ASSERT_TRUE(f->btnEnviar_eMail->isVisible() && f->btnEnviar_eMail->isEnabled());
    // Set before the click, since the questions are asked while it is being handled.
    r.Respuestas(respuestas);
    QTest::mouseClick(f->btnEnviar_eMail, Qt::LeftButton);
    QApplication::processEvents();
    f->CerrarConfirmando(false, false);
    // Finishes deleting the window, so a second send in the same test starts from a newly loaded
    // one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QTemporaryDir ajustes_, ini_, hoyalog, hispano;
  QString tran, mast, multilab;
  int nivelPrevio_ = 0;
  TEntornoPedidoElectronico entorno_;
  QString iniPrevio_;
  int paginas = 0;
  std::vector<TFabricantePedido> fabricantes;
  // Destroyed after the session declared below it, as members go in reverse order.
  TRespondedorPrueba r;
  TSesionPrueba s;
  qint64 optica = 0;
};

// Expected rows of ord_spinst for one eye, always eight. The fourth field counts 1 to 4 and is -1
// from the fifth on; the first row alone carries the text, with a 2 if there is one.
// Instrucciones(42, 1, "ED70") starts with "42|1|1|1|ED70|2" and its fifth row is "42|1|5|-1||0".
QStringList Instrucciones(int pagina, int lado, const char* primera) {
  QStringList filas;
  for (int k = 1; k <= 8; ++k)
    filas << QStringLiteral("%1|%2|%3|%4|%5|%6")
                 .arg(pagina)
                 .arg(lado)
                 .arg(k)
                 .arg(k <= 4 ? k : -1)
                 .arg(k == 1 ? QString::fromLatin1(primera) : QString())
                 .arg(k == 1 && primera[0] ? 2 : 0);
  return filas;
}

TEST_F(PedidoAccess, HoyalogRecibeUnaPaginaPorVentaTrasLaMasAlta) {
  Pedido(kHoya);
  Enviar();
  EXPECT_TRUE(r.Contiene("Montura Aviador: no viene de una Venta")) << r.Textos().join('|').toStdString();
  // `ref` holds the sale and `patient` the client's id. The five closing counters are the same for
  // both pages, although sale 1502 has a single lens.
  EXPECT_EQ(FilasAccess(tran, "SELECT pageno, status, ordmode, inpmode, remarks, custcode, shipto, operator, ref, patient, "
                              "ordlencont, ordlensno, powercont, rspcont, lspcont FROM ORD_CNTL WHERE pageno > 41 "
                              "ORDER BY pageno"),
            QStringList({"42|2|2|1||H777|H777|Brivo|1501|500|2|1|2|4|4", "43|2|2|1||H777|H777|Brivo|1502|501|2|1|2|4|4"}));
  // The dates change daily, so they are compared apart from the fixed rows; DISTINCT folds both
  // pages into one row when they agree.
  const QString hoy = QDate::currentDate().toString(Qt::ISODate);
  EXPECT_EQ(FilasAccess(tran, "SELECT DISTINCT regdate, useddate FROM ORD_CNTL WHERE pageno > 41"),
            QStringList({hoy + "|" + hoy}));
  // One row per lens, numbered from 1 within its page. The right-hand and left-hand columns carry
  // the same values whichever eye the lens is for.
  EXPECT_EQ(FilasAccess(tran, "SELECT pageno, seqno, lensyukoflg, ryukoflg, rkihonabr, rcolabr, rcoatabr, lyukoflg, "
                              "lkihonabr, lcolabr, lcoatabr, rzaiflg, lzaiflg, rdenabr, ldenabr, rrsv, lrsv, rbunid, rserid, "
                              "rkihonid, rsyotenflg, rzindex, lbunid, lserid, lkihonid, lsyotenflg, lzindex FROM ORD_LENS "
                              "ORDER BY pageno, seqno"),
            QStringList({"42|1|1|1|HVLL160|||1|HVLL160|||1|1|||||3|12|305||305|3|12|305||305",
                         "42|2|1|1|HVLL160|||1|HVLL160|||1|1|||||3|12|305||305|3|12|305||305",
                         "43|1|1|1|HILUX|||1|HILUX|||1|1|||||4|7|99||99|4|7|99||99"}));
  // `add` is an SQL keyword and needs the brackets. Powers are stored as text: -2.5 becomes "-
  // 2,50", while -12 fills both places and has no space.
  EXPECT_EQ(FilasAccess(tran, "SELECT pageno, seqno, sph, cyl, ax, [add], premarks, qty FROM ord_pow ORDER BY pageno, seqno"),
            QStringList({"42|1|- 2,50|-0,75|90|2,00||1", "42|2|-12,00|||2,00||1", "43|1|+ 1,25|+0,00|180|||1"}));
  // The left lens of sale 1501 has no diameter, so its eight rows are there but without a text.
  QStringList instrucciones = Instrucciones(42, 1, "ED70") + Instrucciones(42, 2, "") + Instrucciones(43, 1, "ED65");
  EXPECT_EQ(FilasAccess(tran, "SELECT pageno, rlid, seqno, sppair, spinst, spfbctsno FROM ord_spinst "
                              "ORDER BY pageno, rlid, seqno"),
            instrucciones);
  // Nothing follows the bar because the program gets no arguments; its working folder is Bin.
  EXPECT_EQ(Arrancado(hoyalog.filePath("Hoyalog/Bin"), 1),
            QStringList({QDir(hoyalog.filePath("Hoyalog/Bin")).canonicalPath() + "|"}));
}

TEST_F(PedidoAccess, UnaInsercionQueFallaNoDejaMediaPaginaNiArrancaHoyalog) {
  Pedido(kHoya);
  // ABORT undoes the failing statement but leaves the transaction open, so rows of page 43
  // inserted earlier disappear only if the sender rolls back.
  Access(tran, "CREATE TRIGGER FALLA BEFORE INSERT ON ord_pow WHEN NEW.pageno = 43 BEGIN SELECT RAISE(ABORT, 'lleno'); END");
  Enviar();
  EXPECT_TRUE(r.Contiene("lleno")) << r.Textos().join('|').toStdString();
  // Page 42 stays although 43 failed: each page is committed on its own.
  EXPECT_EQ(FilasAccess(tran, "SELECT pageno FROM ORD_CNTL ORDER BY pageno"), QStringList({"41", "42"}));
  EXPECT_EQ(FilasAccess(tran, "SELECT DISTINCT pageno FROM ORD_LENS"), QStringList({"42"}));
  EXPECT_EQ(FilasAccess(tran, "SELECT COUNT(*) FROM ord_spinst WHERE pageno = 43"), QStringList({"0"}));
  EXPECT_TRUE(Arrancado(hoyalog.filePath("Hoyalog/Bin"), 1, 500).isEmpty());
  // No line is marked, not even those of sale 1501, whose page did get written.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_PED_LINEAS WHERE PLI_ENVIADO IS NOT NULL").toInt(), 0);
}

TEST_F(PedidoAccess, HispanoLabRecibeUnTrabajoPorVentaYUnaVentaPasadaNoSeRepite) {
  Pedido(kHispano);
  // Another writer adds a job of its own right after each of ours.
  Access(multilab, "CREATE TRIGGER OTRO AFTER INSERT ON JOB WHEN NEW.JOB_Alias <> 'otro' BEGIN "
                   "INSERT INTO JOB (JOB_Alias) VALUES ('otro'); END");
  Enviar();
  EXPECT_EQ(FilasAccess(multilab, "SELECT JOB_Alias, JOB_Estado, JOB_Enviado, JOB_Observaciones, JOB_Material FROM JOB "
                                  "WHERE JOB_Alias <> 'otro' ORDER BY JOB_Id"),
            QStringList({"Vta. 1501|1|0|.|0", "Vta. 1502|1|0|.|0"}));
  // The join proves that each eye points to our job and not to an 'otro' row. Side 1 is the right
  // eye and 2 the left; here powers are plain numbers with a point, and missing ones stay NULL
  // instead of becoming 0.
  EXPECT_EQ(FilasAccess(multilab, "SELECT J.JOB_Alias, E.EYE_Side, E.LEN_Id, E.EYE_Esfera, E.EYE_Cilindro, E.EYE_Eje, "
                                  "E.EYE_Adicion, E.EYE_Diametro, E.EYE_Puente, E.EYE_HMix, E.EYE_HBox "
                                  "FROM JOBEYE E JOIN JOB J ON J.JOB_Id = E.JOB_Id ORDER BY E.EYE_Id"),
            QStringList({"Vta. 1501|1|4711|-2.5|-0.75|90|2|70|0|0|0", "Vta. 1501|2|4711|-12|NULL|NULL|2|NULL|0|0|0",
                         "Vta. 1502|1|4712|1.25|0|180|NULL|65|0|0|0"}));
  // The id is read back rather than assumed. The lowest is the right eye of sale 1501, the one
  // with the supplements.
  const QString ojo = FilasAccess(multilab, "SELECT MIN(EYE_Id) FROM JOBEYE").value(0);
  EXPECT_EQ(FilasAccess(multilab, "SELECT EYE_Id, TRA_Id FROM EYE_TRAT"), QStringList({ojo + "|5"}));
  EXPECT_EQ(FilasAccess(multilab, "SELECT EYE_Id, COL_Id FROM EYE_COL"), QStringList({ojo + "|8"}));
  EXPECT_EQ(FilasAccess(multilab, "SELECT EYE_Id, SUP_Id FROM EYE_SUP"), QStringList({ojo + "|12"}));
  EXPECT_EQ(Arrancado(hispano.path(), 1).size(), 1);

  // Sent again: each sale is named, nothing is added, the client is started all the same.
  const qsizetype antes = r.Textos().size();
  Enviar({Respuesta::Si});
  // Just the texts of the second send, so each notice must come from it.
  const QStringList nuevos = r.Textos().mid(antes);
  EXPECT_TRUE(nuevos.contains("Los Cristales: Vta. 1501, ya han sido pasados a HispanoLab")) << nuevos.join('|').toStdString();
  EXPECT_TRUE(nuevos.contains("Los Cristales: Vta. 1502, ya han sido pasados a HispanoLab")) << nuevos.join('|').toStdString();
  EXPECT_EQ(FilasAccess(multilab, "SELECT COUNT(*) FROM JOBEYE"), QStringList({"3"}));
  // A second line in the record, which the script can show because it appends.
  EXPECT_EQ(Arrancado(hispano.path(), 2).size(), 2);
}

TEST_F(PedidoAccess, UnaVentaQueNoSePuedePasarSeQuedaEnteraFueraYLasDemasSiguen) {
  Pedido(kHispano);
  s.bd.Ejecutar("UPDATE CO_PED_LINEAS SET PLI_IZQUIERDO = 1 WHERE PLI_ID = 3");  // sale 1502: both sides
  Enviar();
  EXPECT_TRUE(r.Contiene("No se pasa a HispanoLab la Vta. 1502")) << r.Textos().join('|').toStdString();
  // Sale 1502 was refused as a whole while 1501 went through, so one unusable sale does not stop
  // the others.
  EXPECT_EQ(FilasAccess(multilab, "SELECT JOB_Alias FROM JOB"), QStringList({"Vta. 1501"}));
  EXPECT_EQ(FilasAccess(multilab, "SELECT COUNT(*) FROM JOBEYE"), QStringList({"2"}));

  // A failure inside a job undoes the whole job.
  s.bd.Ejecutar("UPDATE CO_PED_LINEAS SET PLI_IZQUIERDO = 0 WHERE PLI_ID = 3");
  // Fails at the supplement of type 3 on the first lens of sale 1501, by which point a job could
  // already have rows.
  Access(multilab, "CREATE TRIGGER FALLA BEFORE INSERT ON EYE_SUP BEGIN SELECT RAISE(ABORT, 'lleno'); END");
  // Removes what the first send left, eyes before the jobs they refer to; otherwise sale 1501
  // would count as already passed and the trigger would not be reached.
  Access(multilab, "DELETE FROM JOBEYE");
  Access(multilab, "DELETE FROM JOB");
  Enviar({Respuesta::Si});
  EXPECT_TRUE(r.Contiene("lleno")) << r.Textos().join('|').toStdString();
  // Zero covers sale 1502 too: it has no supplements to hit the trigger, yet a database error in
  // the first job ends the send.
  EXPECT_EQ(FilasAccess(multilab, "SELECT COUNT(*) FROM JOB"), QStringList({"0"}));
  EXPECT_EQ(FilasAccess(multilab, "SELECT COUNT(*) FROM JOBEYE"), QStringList({"0"}));
}

TEST_F(PedidoAccess, AjustesYProgramasQueFaltan) {
  Pedido(kHoya);
  // Without the master database the folder no longer counts as a valid Hoyalog, even with LOC.exe
  // in place.
  QFile::remove(mast);
  Enviar();
  EXPECT_TRUE(r.Contiene("No está configurada correctamente la ubicación del programa HOYALOG")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(paginas, 1);
  // Reuses the same order for the other maker by changing its supplier, which is why no second
  // call to Pedido is needed.
  s.bd.Ejecutar("UPDATE CO_PEDIDOS SET PED_PRV_ID = 800");
  QFile::remove(multilab);
  Enviar();
  EXPECT_TRUE(r.Contiene("No se ha encontrado el programa HispanoLab")) << r.Textos().join('|').toStdString();
  // The count was not reset, so 2 means one more page for this second failure.
  EXPECT_EQ(paginas, 2);
  EXPECT_EQ(fabricantes, (std::vector<TFabricantePedido>{TFabricantePedido::Hoya, TFabricantePedido::Hispano}));
  // The main window's action: a client that is not there is not started, and says so.
  QFile::remove(hispano.filePath("Client.exe"));
  const qsizetype antes = r.Textos().size();
  // Calling an empty function object would throw, so the test first checks that the action has
  // been registered.
  ASSERT_TRUE(bool(Servicios().Compras.AbrirProgramaFabricante));
  Servicios().Compras.AbrirProgramaFabricante(TFabricantePedido::Hispano);
  // Makes sure a new text arrived; without it last() could be examining the notice from the send
  // above, which begins the same way.
  ASSERT_GT(r.Textos().size(), antes);
  EXPECT_TRUE(r.Textos().last().startsWith("No se ha encontrado el programa HispanoLab")) << r.Textos().last().toStdString();
}

}  // namespace
