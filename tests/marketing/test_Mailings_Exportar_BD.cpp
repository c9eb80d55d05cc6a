// "Exportar" on the mailing card: the file named in the save dialog, a copy of the template beside
// the program, read back through ODBC (SQLite's driver standing in for Access): one row per
// recipient in the letters' order with the ten values, the list frozen; without template or driver
// the user is told and the chosen file is left as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/forms/Ficha.h"
#include "marketing/ventanas/Mailings.h"
#include "marketing/ventanas/Ventanas_Marketing.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/BasesAccess.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

constexpr qint64 kMailing = 4801;

// The tests share one mailing with three recipients and an ini file of their own, and differ in
// what lies in the program's folder. Guardar only stores the answer for the save dialog, so it has
// to be called before Exportar, whose click opens that dialog.
class MailingsExportar : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    struct C { qint64 id; const char* nombre; const char* apellidos; const char* telf; const char* email; };
    // The clients go in with 7402 first, so rows exported in insertion order would start with
    // Carla instead of Ana. Ana's null e-mail is stored as NULL and has to come back as NULL, not
    // as an empty text.
    const C clientes[] = {{7402, "Carla", "Costa", "982000003", "carla@example.com"},
                          {7400, "Ana", "Alba", "982000001", nullptr},
                          {7401, "Bruno", "Boix", "982000002", "bruno@example.com"}};
    for (const C& c : clientes) {
      s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_DIRECCION, CLI_POBLACION, CLI_CP, "
                    "CLI_PROVINCIA, CLI_TELF1, CLI_MOVIL, CLI_EMAIL) VALUES (?, ?, ?, ?, 'Rúa Nova 1', 'Lugo', '27001', 'Lugo', ?, "
                    "'600000000', ?)",
                    {c.id, optica, QString::fromLatin1(c.nombre), QString::fromLatin1(c.apellidos), QString::fromLatin1(c.telf),
                     c.email ? QVariant(QString::fromLatin1(c.email)) : QVariant()});
    }
    // The mailing starts with MAI_IMPRESO at 1; the first test lowers it to 0 in order to see the
    // export raise it.
    s.bd.Ejecutar("INSERT INTO MA_MAILINGS (MAI_ID, MAI_EMP_ID, MAI_MTI_ID, MAI_DESCRIPCION, MAI_FECHA, MAI_IMPRESO) "
                  "VALUES (?, ?, 1, 'Primavera', CURRENT_DATE, 1)", {kMailing, optica});
    for (qint64 c : {7400, 7401, 7402}) s.bd.Ejecutar("INSERT INTO CL_MAILINGS (MCL_MAI_ID, MCL_CLI_ID) VALUES (?, ?)", {kMailing, c});
    ASSERT_TRUE(s.Iniciar());
    // FicheroIni is global, so its value is kept for TearDown. It has to point into the database's
    // folder before Conexion runs, because Conexion writes to whatever file it names at that
    // moment.
    iniPrevio_ = FicheroIni;
    FicheroIni = s.bd.Carpeta() + "Lentora.ini";
    Conexion(ConexionAccessPrueba().plantilla);
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasMarketing();
    // The target lies in a temporary folder of its own, apart from the database and the template,
    // so a listing of that folder shows exactly what an export left behind.
    destino = QDir(salida.path()).filePath("Campana.Mdb");
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Deferred deletions wait for an event loop that no longer runs here, so they are delivered by
    // hand, before the ini path is put back and the members go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    FicheroIni = iniPrevio_;
  }
  // Each call overwrites the previous connection, which lets a test switch drivers between rounds.
  // The identity stays the working one, so only the connection text differs.
  void Conexion(const QString& plantilla) {
    TIniFile ini(FicheroIni);
    ini.WriteString("Access", "Conexion", plantilla);
    ini.WriteString("Access", "Identidad", ConexionAccessPrueba().identidad);
  }
  // The template beside the program: an empty table "Clientes" with the ten columns.
  void Plantilla() {
    // The database object is local, so it is gone before an export copies the file.
    Plataforma::TBaseAccess bd(s.bd.Carpeta() + "Exportacion.Mdb", ConexionAccessPrueba());
    bd.Ejecutar("CREATE TABLE Clientes ([Código] INTEGER, [Nombre] TEXT, [Apellidos] TEXT, [Dirección] TEXT, [Población] TEXT, "
                "[Código Postal] TEXT, [Provincia] TEXT, [Teléfono] TEXT, [Móvil] TEXT, [eMail] TEXT)");
  }
  TfrmMailings* Abrir() {
    // A card of another class gives null, as does a failed opening; the tests assert on it before
    // going on.
    auto* f = qobject_cast<TfrmMailings*>(AbrirFicha("TfrmMailings", {nullptr, kMailing, {}, {}, nullptr}));
    if (f) {
      f->show();
      QApplication::setActiveWindow(f);
      QApplication::processEvents();
    }
    return f;
  }
  // The save dialog answered as a person: the name typed, then Enter.
  void Guardar(const QString& fichero) {
    // The lambda runs later, inside the click of Exportar, when Guardar has already returned; that
    // is why the file name is captured by value.
    r.AlDialogo([fichero](QDialog* d) {
      d->show();
      QApplication::setActiveWindow(d);
      QApplication::processEvents();
      EXPECT_EQ(d->windowTitle(), QStringLiteral("Guardar el Archivo de Exportación"));
      // Qt gives this object name to the name field of its own file dialog. A native dialog of the
      // system has no such child, and the check above would then fail.
      auto* nombre = d->findChild<QLineEdit*>("fileNameEdit");
      EXPECT_TRUE(nombre && Alcanzable(nombre));
      // Without the field the dialog is answered as cancelled, so the test ends with a failure
      // instead of a crash.
      if (!nombre) return int(QDialog::Rejected);
      nombre->setFocus();
      // Everything is selected first so that the typed path replaces a name already proposed
      // instead of being added to it.
      QTest::keyClick(nombre, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(nombre, fichero);
      QTest::keyClick(nombre, Qt::Key_Return);
      QApplication::processEvents();
      return d->result();
    });
  }
  void Exportar(TfrmMailings* f) {
    auto* b = f->findChild<QToolButton*>("btnExportar");
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }

  // Members are destroyed in reverse order, so the session outlives both the responder and the
  // output folder.
  TSesionPrueba s;
  TRespondedorPrueba r;
  QTemporaryDir salida;
  QString destino, iniPrevio_;
  qint64 optica = 0;
};

TEST_F(MailingsExportar, TheFileHoldsOneRowPerRecipientInTheLettersOrder) {
  Plantilla();
  // The list is opened unfrozen here; the check for 1 further down would prove nothing if the flag
  // were already set.
  s.bd.Ejecutar("UPDATE MA_MAILINGS SET MAI_IMPRESO = 0 WHERE MAI_ID = ?", {kMailing});
  // The criterion's parameter is 27001, the postal code that all three seeded clients have.
  s.bd.Ejecutar("INSERT INTO MA_MAI_LINEAS (MLI_ID, MLI_MAI_ID, MLI_MCT_ID, MLI_MCA_ID, MLI_MOP_ID, MLI_MTP_ID, MLI_PARAMETRO) "
                "VALUES (1, ?, 1, 3, 1, 2, '27001')", {kMailing});
  TfrmMailings* f = Abrir();
  ASSERT_NE(f, nullptr);
  Guardar(destino);
  Exportar(f);
  // The file is new, so no question about replacing it comes up and the closing notice is the only
  // text.
  ASSERT_EQ(r.Textos().size(), 1) << r.Textos().join('|').toStdString();
  EXPECT_EQ(r.Textos().front(), "Los Clientes seleccionados han sido exportados a: " + QDir::toNativeSeparators(destino));
  // SQLite's rowid follows the order of insertion here, because [Código] is a plain INTEGER and
  // not the primary key. Sorting by it shows the order in which the export wrote the rows, which
  // sorting by code would hide.
  EXPECT_EQ(FilasAccess(destino, "SELECT [Código], [Nombre], [Apellidos], [Dirección], [Población], [Código Postal], [Provincia], "
                                 "[Teléfono], [Móvil], [eMail] FROM Clientes ORDER BY rowid"),
            (QStringList{"7400|Ana|Alba|Rúa Nova 1|Lugo|27001|Lugo|982000001|600000000|NULL",
                         "7401|Bruno|Boix|Rúa Nova 1|Lugo|27001|Lugo|982000002|600000000|bruno@example.com",
                         "7402|Carla|Costa|Rúa Nova 1|Lugo|27001|Lugo|982000003|600000000|carla@example.com"}));
  EXPECT_EQ(s.bd.Valor("SELECT MAI_IMPRESO FROM MA_MAILINGS WHERE MAI_ID = ?", {kMailing}).toInt(), 1);
  EXPECT_TRUE(f->btnRehacer->isEnabled()) << "the list is frozen";
  EXPECT_EQ(FilasAccess(s.bd.Carpeta() + "Exportacion.Mdb", "SELECT COUNT(*) FROM Clientes"), QStringList{"0"})
      << "the template stays empty";
  // Hidden files are listed too, so a working copy or journal left beside the result would show
  // up.
  EXPECT_EQ(QDir(salida.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Campana.Mdb"}) << "nothing else left";
}

TEST_F(MailingsExportar, WithoutTemplateOrDriverTheUserIsToldAndTheFileStaysAsItWas) {
  struct Caso {
    const char* porque;
    bool plantilla;
    const char* conexion;
    const char* aviso;
  };
  // A null connection means the working one. The first case therefore fails only for lack of a
  // template, the second only for its driver.
  const Caso casos[] = {{"no template", false, nullptr, "No se encuentra la plantilla de exportación"},
                        {"no such ODBC driver", true, "DRIVER={Controlador Inexistente};Database=%1", "Campana.Mdb"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    // Each round starts without a template, so Plantilla's CREATE TABLE never meets a table that
    // is already there.
    QFile::remove(s.bd.Carpeta() + "Exportacion.Mdb");
    if (c.plantilla) Plantilla();
    Conexion(c.conexion ? QString::fromLatin1(c.conexion) : ConexionAccessPrueba().plantilla);
    {
      // The inner block closes the file, which writes its contents to disk before the export meets
      // it.
      QFile previo(destino);
      ASSERT_TRUE(previo.open(QIODevice::WriteOnly | QIODevice::Truncate));
      previo.write("de antes");
    }
    s.bd.Ejecutar("UPDATE MA_MAILINGS SET MAI_IMPRESO = 1 WHERE MAI_ID = ?", {kMailing});
    TfrmMailings* f = Abrir();
    ASSERT_NE(f, nullptr);
    // The responder gathers texts across both rounds, so they are counted from here: if opening
    // the card says nothing, antes is 0 in the first round and 2 in the second.
    const int antes = r.Textos().size();
    Guardar(destino);
    r.Respuestas({Respuesta::Si});  // it exists: replace it
    Exportar(f);
    // Two texts are due: the question about replacing the file and then the reason for the
    // failure.
    ASSERT_EQ(r.Textos().size(), antes + 2) << r.Textos().join('|').toStdString();
    EXPECT_TRUE(r.Textos().at(antes).endsWith(QStringLiteral("¿ Desea sustituirlo ?")));
    EXPECT_TRUE(r.Textos().last().contains(QString::fromUtf8(c.aviso))) << r.Textos().last().toStdString();
    // The success notice also contains "Campana.Mdb", so in the driver case the check above would
    // accept it; this one tells the two apart.
    EXPECT_FALSE(r.Textos().last().contains("exportados"));
    QFile previo(destino);
    ASSERT_TRUE(previo.open(QIODevice::ReadOnly));
    EXPECT_EQ(previo.readAll(), QByteArray("de antes"));
    EXPECT_EQ(QDir(salida.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Campana.Mdb"});
    // The card is closed inside the loop so that the next round opens a new one under its own
    // connection.
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
