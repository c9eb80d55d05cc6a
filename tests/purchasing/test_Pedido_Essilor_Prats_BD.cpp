// A glasses job sent from the purchase order window to the ordering programs of Essilor and
// Prats on the workstation: the file each program imports, equal to the one written by hand,
// and the program started by path with its switch and working folder (a small script stands in
// for it and records both); the settings checks; a program that cannot start.
#include <gtest/gtest.h>

#include <QApplication>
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
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// These ids are also written as literals in SetUp's SQL: supplier rows 200 and 300 and the brands
// 91 to 93 tied to them. Changing a constant alone would leave the order pointing at a supplier
// without its account or brands.
constexpr qint64 kEssilor = 200, kPrats = 300, kPedido = 4714;
// SetUp puts this instant behind the order environment's clock, so whatever the send takes from
// that clock is the same in every run and the output can be compared byte for byte.
const QDateTime kAhora(QDate(2024, 3, 5), QTime(17, 42, 9));

// A file that cannot be opened yields a text with its own path instead of an empty array. Two
// missing files therefore never compare equal in the checks against the hand-written ones, and the
// text does not end in a newline, which keeps Arrancado polling.
QByteArray Leer(const QString& fichero) {
  QFile f(fichero);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<cannot read ") + fichero.toUtf8() + ">";
  return f.readAll();
}

// A stand-in for a maker's program: it writes its working folder and arguments beside itself.
void Programa(const QString& ruta, bool ejecutable = true) {
  QFile f(ruta);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The script finds its own folder from $0, so it has to be started by path. Started in /tmp/x
  // with /i it records "/tmp/x|/i"; the single > keeps just the latest start, and echo's closing
  // newline marks the record as complete.
  f.write("#!/bin/sh\necho \"$(pwd)|$*\" > \"$(dirname \"$0\")/arrancado.txt\"\n");
  f.close();
  // Owner write permission stays on in both modes so a later call can overwrite the script.
  // Without the execute bit the file still exists but the system refuses to start it.
  f.setPermissions(ejecutable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// What the stand-in recorded, waiting for it a few seconds (it runs detached).
QString Arrancado(const QString& carpeta, int espera = 10000) {
  const QString f = QDir(carpeta).filePath("arrancado.txt");
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < espera) {
    const QByteArray b = Leer(f);
    // The shell creates the file before echo fills it, so an empty file can be seen for a moment.
    // Waiting for the final newline avoids taking that for the record.
    if (b.endsWith('\n')) return QString::fromUtf8(b).trimmed();
    QTest::qWait(50);
  }
  // Empty means no complete record appeared within `espera` ms. Tests that expect no start pass
  // 500, since they always wait the full time.
  return {};
}

// Each test gets its own fixture object, and with it new temporary folders, database session and
// settings file. A test calls Pedido to insert the order, then Enviar to send it through the real
// window, and reads back the files, the dialog texts and the database.
class PedidoProgramas : public ::testing::Test {
 protected:
  void SetUp() override {
    // Redirects the user's settings to a temporary folder. It comes before the windows are used
    // because setPath has no effect on QSettings objects that already exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The lowest company id becomes the configured one through CFG_EMP_ID, and the orders and
    // sales are inserted under it, so window and data agree on the company.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Optica Sol', EMP_DIRECCION = 'Calle Mayor 1', "
                  "EMP_CODIGO_POSTAL = '28001', EMP_POBLACION = 'Madrid' WHERE ID = ?",
                  {optica});
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_EMP_ID = ?", {optica});
    s.bd.Ejecutar("UPDATE PR_PROVEEDORES SET PRV_CUENTA = 'E5544' WHERE ID = 200");
    s.bd.Ejecutar("UPDATE PR_PROVEEDORES SET PRV_CUENTA = 'P123' WHERE ID = 300");
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (500, ?, 'Ana', 'Ruiz')", {optica});
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_REF_FABRICANTE) "
                  "VALUES (91, 200, 2, 'Orma', 'ORMA15')");
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_REF_FABRICANTE) "
                  "VALUES (92, 300, 2, 'Prats A', '4711')");
    // Twelve digits, beyond the 2147483647 a 32-bit integer holds, so the Prats test also shows
    // that a long reference passes as a whole number.
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_REF_FABRICANTE) "
                  "VALUES (93, 300, 2, 'Prats B', '123456789012')");
    // Subgroups 5 and 7 are the ones the Essilor lenses point to. UPDATE OR INSERT with MATCHING
    // works whether or not the database already holds those ids.
    for (int g : {5, 7})
      s.bd.Ejecutar("UPDATE OR INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (?, 2, ?) MATCHING (ID)",
                    {g, QStringLiteral("Sub %1").arg(g)});
    ASSERT_TRUE(s.Iniciar());
    nivelPrevio_ = NivelSeguridad;
    NivelSeguridad = 5;
    // With no MDI area to go into, the windows are looked for among the application's top-level
    // widgets when TearDown closes them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasCompras();
    // The environment is one shared object reached by reference, so a full copy is kept before the
    // clock and the pause are replaced; TearDown assigns it back.
    entorno_ = EntornoPedidoElectronico();
    EntornoPedidoElectronico().reloj = [] { return kAhora; };
    EntornoPedidoElectronico().pausaEnviadoMs = 0;
    // Records which maker's settings page was asked for. The lambda holds `this`, so TearDown has
    // to clear it before the fixture is destroyed.
    Servicios().Marco.MostrarPedido = [this](TFabricantePedido f) {
      ++paginas;
      fabricantes.push_back(f);
    };
    iniPrevio_ = FicheroIni;
    // The global path is switched before the first write, so these settings land in the temporary
    // file and not in the one configured before.
    FicheroIni = ini_.filePath("Lentora.ini");
    TIniFile ini(FicheroIni);
    ini.WriteString("Varios", "Idioma", "es-ES");
    ini.WriteString("OPSYS", "Directorio", opsys.path());
    ini.WriteString("PRATS Online", "Directorio", prats.path());
    // The import file lies in a subfolder, apart from the program's own folder, so a send that
    // ignored this setting and wrote beside the program would fail the test.
    ini.WriteString("PRATS Online", "Fichero_Importacion", prats.filePath("import/pedido.txt"));
    ini.WriteString("PRATS Online", "Fichero_Exportacion", prats.filePath("export.txt"));
    // Creates the folder but not the file: if pedido.txt exists later, the send wrote it.
    QDir(prats.path()).mkpath("import");
    Programa(opsys.filePath("Opsys.exe"));
    Programa(prats.filePath("OnLine.exe"));
  }
  void TearDown() override {
    // Closes windows left open when an ASSERT inside Enviar returned before its own closing step.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Objects released with deleteLater are destroyed here, while the session they may use is
    // still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    NivelSeguridad = nivelPrevio_;
    EntornoPedidoElectronico() = entorno_;
    Servicios().Marco.MostrarPedido = nullptr;
    FicheroIni = iniPrevio_;
  }
  // The glasses of essilor_gafa.txt, or of prats_gafa.txt, with their supplements; plus a frame
  // that comes from no sale.
  void Pedido(qint64 proveedor) {
    // Rows go in parents first: order, sale, sale lines, then the order lines that refer to them.
    // The ids are fixed, so a second call needs the earlier rows deleted.
    s.bd.Ejecutar("INSERT INTO CO_PEDIDOS (PED_ID, PED_EMP_ID, PED_PRV_ID, PED_PRG_ID, PED_NUMERO, PED_FECHA) "
                  "VALUES (?, ?, ?, 2, 'P-4714', '2024-03-04 10:00:00')",
                  {kPedido, optica, proveedor});
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_FECHA, VTA_VENTA) VALUES (1501, ?, 500, CURRENT_DATE, 1)",
                  {optica});
    for (int l : {11, 12})
      s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES) VALUES (?, ?, 1501, 'L', 1)",
                    {l, optica});
    // A null variant is bound as SQL NULL, which is how a lens without axis or cylinder is stored,
    // as distinct from a zero.
    const QVariant nulo;
    if (proveedor == kEssilor) {
      // The values follow Linea's order, which puts the sphere third: this right lens has diameter
      // 70, axis 90, cylinder -0.5, sphere -1.25 and addition 2.0. The left one has neither axis
      // nor cylinder.
      Linea(1, 11, 91, true, 70, 90, -0.5, -1.25, 2.0, 7, 1);
      Linea(2, 12, 91, false, 70, nulo, nulo, -1.0, 2.0, 5, 3);
      // Supplement ids run from 1 to 6 by pre-increment. An empty reference is stored as NULL, so
      // the right lens also carries a supplement without a maker's code.
      int id = 0;
      for (auto [linea, tipo, ref, nombre] : {std::tuple{11, 1, "HC", "Endurecido"}, {11, 2, "GR", "Gris"},
                                              {11, 3, "AR", "Antirreflejo"}, {11, 1, "", "Sin código"},
                                              {12, 1, "HC", "Endurecido"}, {12, 1, "UV", "Filtro UV"}})
        s.bd.Ejecutar("INSERT INTO VT_SUPLEMENTOS (VSP_ID, VSP_VPR_ID, VSP_SUT_ID, VSP_REF_FABRICANTE, VSP_SUPLEMENTO) "
                      "VALUES (?, ?, ?, ?, ?)",
                      {++id, linea, tipo, ref[0] ? QVariant(QString::fromLatin1(ref)) : QVariant(), QString::fromUtf8(nombre)});
    } else {
      // Covers different widths and gaps: a one-digit axis and a positive sphere on the right, a
      // two-digit negative sphere with no cylinder, axis or addition on the left.
      Linea(1, 11, 92, true, 70, 5, -0.75, 1.5, 2.25, nulo, nulo);
      Linea(2, 12, 93, false, 65, nulo, nulo, -10.25, nulo, nulo, nulo);
    }
    s.bd.Ejecutar("INSERT INTO CO_PED_LINEAS (PLI_ID, PLI_PED_ID, PLI_NOMBRE, PLI_UNIDADES, PLI_DERECHO, PLI_IZQUIERDO) "
                  "VALUES (3, ?, 'Montura Aviador', 1, 0, 0)",
                  {kPedido});
  }
  // `derecho` sets one side flag to 1 and the other to 0, so a line made here is for exactly one
  // eye. Numeric arguments are bound in the column order of the INSERT; swapping two would still
  // run and store wrong powers.
  void Linea(qint64 id, qint64 ventaLinea, qint64 marca, bool derecho, QVariant diametro, QVariant eje, QVariant cil,
             QVariant esf, QVariant add, QVariant subgrupo, QVariant material) {
    s.bd.Ejecutar("INSERT INTO CO_PED_LINEAS (PLI_ID, PLI_PED_ID, PLI_VPR_ID, PLI_MAR_ID, PLI_NOMBRE, PLI_UNIDADES, "
                  "PLI_DERECHO, PLI_IZQUIERDO, PLI_CRIS_DIAMETRO, PLI_CRIS_EJE, PLI_CRIS_CILINDRO, PLI_CRIS_ESFERA, "
                  "PLI_CRIS_ADICION, PLI_PRS_ID, PLI_CRIS_MAT_ID) VALUES (?, ?, ?, ?, 'Lente', 1, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {id, kPedido, ventaLinea, marca, derecho ? 1 : 0, derecho ? 0 : 1, diametro, eje, cil, esf, add, subgrupo,
                   material});
  }
  // Opens the order by id, so Pedido must have run first. It opens a new window on each call,
  // which lets a test change the data and send again.
  void Enviar() {
    auto* f = TfrmFicha::CreateConId<TfrmCompras_Pedidos>(nullptr, kPedido);
    QApplication::setActiveWindow(f);
    ASSERT_TRUE(f->btnEnviar_eMail->isVisible() && f->btnEnviar_eMail->isEnabled());
    // The answer is given before the click because the confirmation comes up while the click is
    // being handled.
    r.Respuestas({Respuesta::Si});
    QTest::mouseClick(f->btnEnviar_eMail, Qt::LeftButton);
    QApplication::processEvents();
    f->CerrarConfirmando(false, false);
    // Completes the window's deletion now; `f` must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Counts marked lines whatever their order, which suits these tests because they keep one order
  // at a time.
  int Enviadas() { return s.bd.Valor("SELECT COUNT(*) FROM CO_PED_LINEAS WHERE PLI_ENVIADO IS NOT NULL").toInt(); }

  QTemporaryDir ajustes_, ini_, opsys, prats;
  int nivelPrevio_ = 0;
  TEntornoPedidoElectronico entorno_;
  QString iniPrevio_;
  int paginas = 0;
  std::vector<TFabricantePedido> fabricantes;
  // Declared before the session and so destroyed after it: the responder is still there while the
  // session closes.
  TRespondedorPrueba r;
  TSesionPrueba s;
  qint64 optica = 0;
};

TEST_F(PedidoProgramas, EssilorEscribeOpsysBusYArrancaOpsysConI) {
  Pedido(kEssilor);
  // Two lenses on a Prats-style pre-check would refuse the frame; Essilor accepts every order.
  Enviar();
  EXPECT_TRUE(r.Contiene("Montura Aviador: no viene de una Venta")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Leer(opsys.filePath("Opsys.bus")), Leer(PURCHASING_DATOS "/essilor_gafa.txt"));
  // canonicalPath resolves symbolic links in the temporary path, so it can match the real folder
  // the script's pwd reports.
  EXPECT_EQ(Arrancado(opsys.path()), QDir(opsys.path()).canonicalPath() + "|/i");
  // Two of the three lines: the frame was named in the notice and stays unmarked.
  EXPECT_EQ(Enviadas(), 2);
  EXPECT_FALSE(s.bd.Valor("SELECT PED_ENVIADO FROM CO_PEDIDOS WHERE PED_ID = ?", {kPedido}).isNull());
}

TEST_F(PedidoProgramas, PratsEscribeLaLineaDeImportacionYArrancaElProgramaConImportar) {
  Pedido(kPrats);
  s.bd.Ejecutar("DELETE FROM CO_PED_LINEAS WHERE PLI_ID = 3");  // the dispatcher wants the two lenses alone
  Enviar();
  EXPECT_FALSE(r.Contiene("No se envía")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Leer(prats.filePath("import/pedido.txt")), Leer(PURCHASING_DATOS "/prats_gafa.txt"));
  EXPECT_EQ(Arrancado(prats.path()), QDir(prats.path()).canonicalPath() + "|/IMPORTAR");
  EXPECT_EQ(Enviadas(), 2);
}

// The bad reference is on brand 93, the second lens, while the first lens is valid. An absent
// import file therefore shows that the references are checked before writing starts.
TEST_F(PedidoProgramas, UnaReferenciaQueNoEsNumeroNoEscribeNadaYNombraLaMarca) {
  Pedido(kPrats);
  s.bd.Ejecutar("DELETE FROM CO_PED_LINEAS WHERE PLI_ID = 3");
  s.bd.Ejecutar("UPDATE PR_MARCAS SET MAR_REF_FABRICANTE = 'PR-B' WHERE ID = 93");
  Enviar();
  EXPECT_TRUE(r.Contiene("de la Marca Prats B no es un número entero")) << r.Textos().join('|').toStdString();
  EXPECT_FALSE(QFile::exists(prats.filePath("import/pedido.txt")));
  EXPECT_TRUE(Arrancado(prats.path(), 500).isEmpty());
  EXPECT_EQ(Enviadas(), 0);
}

TEST_F(PedidoProgramas, UnProgramaQueNoArrancaNoDaElPedidoPorEnviado) {
  Pedido(kEssilor);
  // The file remains but cannot be executed, so the send gets past the check of the program's
  // location and fails at the start itself.
  Programa(opsys.filePath("Opsys.exe"), false);
  Enviar();
  EXPECT_TRUE(r.Contiene("No se ha podido arrancar el programa OPSYS")) << r.Textos().join('|').toStdString();
  // Neither lines nor order may be marked when the start fails, so marking has to come after it.
  EXPECT_EQ(Enviadas(), 0);
  EXPECT_TRUE(s.bd.Valor("SELECT PED_ENVIADO FROM CO_PEDIDOS WHERE PED_ID = ?", {kPedido}).isNull());
}

TEST_F(PedidoProgramas, AjustesQueFaltanAvisanYNoEscribenNada) {
  // One broken setting per case: `estropear` spoils it once everything else is in order, and
  // `aviso` is the full text expected in return.
  struct Caso {
    qint64 proveedor;
    std::function<void()> estropear;
    const char* aviso;
  };
  const Caso casos[] = {
      {kEssilor, [this] { s.bd.Ejecutar("UPDATE PR_PROVEEDORES SET PRV_CUENTA = NULL WHERE ID = 200"); },
       "Debe especificar el nº de Cuenta de ESSILOR"},
      {kEssilor, [this] { QFile::remove(opsys.filePath("Opsys.exe")); },
       "No está configurada correctamente la ubicación del programa OPSYS"},
      {kPrats, [this] { s.bd.Ejecutar("UPDATE PR_PROVEEDORES SET PRV_CUENTA = '' WHERE ID = 300"); },
       "Debe especificar el nº de Cuenta de PRATS"},
      {kPrats, [this] { QFile::remove(prats.filePath("OnLine.exe")); },
       "No está configurada correctamente la ubicación del programa PRATS Online"},
      {kPrats, [] { TIniFile(FicheroIni).WriteString("PRATS Online", "Fichero_Exportacion", ""); },
       "Debe especificar los Archivos de Importación/Exportación de PRATS Online"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.aviso);
    // Undoes the previous round. Lines of the order are not deleted by name, so reinserting their
    // ids 1 to 3 relies on them going with the order; supplements go before sale lines, and those
    // before sales.
    s.bd.Ejecutar("DELETE FROM CO_PEDIDOS");
    s.bd.Ejecutar("DELETE FROM VT_SUPLEMENTOS");
    s.bd.Ejecutar("DELETE FROM VT_PRODUCTOS");
    s.bd.Ejecutar("DELETE FROM VT_VENTAS");
    s.bd.Ejecutar("UPDATE PR_PROVEEDORES SET PRV_CUENTA = 'E5544' WHERE ID = 200");
    s.bd.Ejecutar("UPDATE PR_PROVEEDORES SET PRV_CUENTA = 'P123' WHERE ID = 300");
    TIniFile(FicheroIni).WriteString("PRATS Online", "Fichero_Exportacion", prats.filePath("export.txt"));
    Programa(opsys.filePath("Opsys.exe"));
    Programa(prats.filePath("OnLine.exe"));
    Pedido(c.proveedor);
    if (c.proveedor == kPrats) s.bd.Ejecutar("DELETE FROM CO_PED_LINEAS WHERE PLI_ID = 3");
    c.estropear();
    paginas = 0;
    // The responder keeps the texts of earlier rounds, so the search starts at this position and
    // an old notice cannot satisfy a new case.
    const qsizetype antes = r.Textos().size();
    Enviar();
    EXPECT_TRUE(r.Textos().mid(antes).contains(QString::fromUtf8(c.aviso))) << r.Textos().mid(antes).join('|').toStdString();
    EXPECT_EQ(paginas, 1);
    // `fabricantes` is not reset between rounds, hence back() for the latest; the guard avoids
    // calling it on an empty vector.
    if (!fabricantes.empty()) {
      EXPECT_EQ(fabricantes.back(), c.proveedor == kEssilor ? TFabricantePedido::Essilor : TFabricantePedido::Prats);
    }
  }
  // Nothing deletes these files between rounds, so one check here covers the five cases.
  EXPECT_FALSE(QFile::exists(opsys.filePath("Opsys.bus")));
  EXPECT_FALSE(QFile::exists(prats.filePath("import/pedido.txt")));
  EXPECT_TRUE(Arrancado(opsys.path(), 500).isEmpty());
  EXPECT_EQ(Enviadas(), 0);
}

}  // namespace
