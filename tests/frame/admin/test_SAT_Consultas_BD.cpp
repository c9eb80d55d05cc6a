// The technical service's SQL console and script runner as the technician uses them: typing a
// statement, F9, the rows in the grid, statements without rows, a refused statement, the CSV
// export read back; a script run by the outside tool and its log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

#include "frame/admin/SAT_Consultas.h"
#include "frame/admin/SAT_Scripts.h"
#include "frame/admin/Ventanas_Marco.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// A line of the CSV writer: ';' between fields, '"' around them, doubled inside.
QStringList CamposCSV(const QString& linea) {
  // Reads one character at a time, with a flag for being inside quotes, where ';' is ordinary
  // text. For example, "a;""b";c gives two fields: a;"b and c.
  QStringList campos;
  QString actual;
  bool comillas = false;
  for (int i = 0; i < linea.size(); ++i) {
    const QChar c = linea[i];
    if (comillas) {
      // A quote followed by another stands for one literal quote, and the extra step skips the
      // second. Tested before the closing quote, or the pair would end the field.
      if (c == '"' && i + 1 < linea.size() && linea[i + 1] == '"') { actual += '"'; ++i; }
      else if (c == '"') comillas = false;
      else actual += c;
    } else if (c == '"') {
      comillas = true;
    } else if (c == ';') {
      campos << actual;
      actual.clear();
    } else {
      actual += c;
    }
  }
  // The last field has no ';' after it, so it is added here; an empty line therefore gives one
  // empty field.
  campos << actual;
  return campos;
}

// Fixture for both technician windows: two known provinces, a started session, and the employee
// set to the account these windows accept. Ejecutar types and runs a statement as a user would;
// Celda reads the grid, and Valor asks the program's own connection.
class SAT : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida());
    s.bd.Ejecutar("INSERT INTO AX_PROVINCIAS (ID, PVN_PROVINCIA, PVN_PAIS) VALUES (9001, 'Girona', 'España')");
    s.bd.Ejecutar("INSERT INTO AX_PROVINCIAS (ID, PVN_PROVINCIA, PVN_PAIS) VALUES (9002, 'Lleida', 'España')");
    ASSERT_TRUE(s.Iniciar());
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    idEmpleado_ = IdEmpleado;
    // The account the windows open for; the tests that set 1 instead are refused.
    IdEmpleado = -1;
  }
  void TearDown() override {
    IdEmpleado = idEmpleado_;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Cards released with deleteLater() are destroyed now, before the session member s goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  TfrmSAT_Consultas* Consola() {
    auto* f = TfrmFicha::Create<TfrmSAT_Consultas>(nullptr);
    f->txtSentencia->setFocus();
    return f;
  }
  // Types the statement into the memo as the technician does and presses F9.
  void Ejecutar(TfrmSAT_Consultas* f, const QStringList& lineas) {
    f->txtSentencia->clear();
    for (int i = 0; i < lineas.size(); ++i) {
      // Return goes between lines only, so the statement neither begins nor ends with an empty
      // line.
      if (i > 0) QTest::keyClick(f->txtSentencia, Qt::Key_Return);
      QTest::keyClicks(f->txtSentencia, lineas[i]);
    }
    // On a second call in the same console this checks that the typing removed the "Finalizado"
    // left by the previous run. isHidden() looks at the label's own state, whatever that of its
    // window.
    EXPECT_TRUE(f->lblOK->isHidden()) << "typing hides Finalizado";
    QTest::keyClick(f->txtSentencia, Qt::Key_F9);
  }
  QString Celda(TfrmSAT_Consultas* f, int fila, const QString& campo) {
    auto* m = f->gridResultado->Modelo();
    return m->data(m->index(fila, f->gridResultado->Columna(campo))).toString();
  }
  QVariant Valor(const QString& sql) {
    // Same connection as the console, so it would also see work not yet committed. Tests that must
    // prove a commit read through s.bd.Valor instead.
    QSqlQuery q(dmData->Cn());
    EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
    return q.value(0);
  }

  TSesionPrueba s;
  qint64 idEmpleado_ = 0;
};

// Creating the card directly throws EFicha, so the caller gets no window. Through the menu, the
// next test sees the same refusal as a message.
TEST_F(SAT, SoloLaCuentaDelServicioTecnicoLasAbre) {
  IdEmpleado = 1;
  TRespondedorPrueba r;
  EXPECT_THROW(TfrmFicha::Create<TfrmSAT_Consultas>(nullptr), EFicha);
  EXPECT_THROW(TfrmFicha::Create<TfrmSAT_Scripts>(nullptr), EFicha);
}

TEST_F(SAT, LasAccionesDelMenuAbrenLasVentanasSoloAlServicioTecnico) {
  VaciarAperturas();
  RegistrarVentanasMarco();
  EXPECT_TRUE(Servicios().Marco.CopiaSeguridad);
  EXPECT_TRUE(Servicios().Marco.RestaurarCopia);
  auto abiertas = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if ((qobject_cast<TfrmSAT_Consultas*>(w) || qobject_cast<TfrmSAT_Scripts*>(w)) && w->isVisible()) ++n;
    return n;
  };
  {
    TRespondedorPrueba r;
    AbrirVentana("actUtiles_SAT_Consulta");
    AbrirVentana("actUtiles_SAT_Scripts");
    EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
    EXPECT_EQ(abiertas(), 2);
  }
  // Called by hand to close the two windows before the refusal is tried. It also restores
  // IdEmpleado, so the employee has to be set after it. The framework's own call at the end only
  // repeats the same steps.
  TearDown();
  IdEmpleado = 1;
  TRespondedorPrueba r;
  AbrirVentana("actUtiles_SAT_Consulta");
  AbrirVentana("actUtiles_SAT_Scripts");
  // One message for each action, and no exception leaves AbrirVentana.
  EXPECT_EQ(r.Textos(), (QStringList{"Sin permisos", "Sin permisos"}));
  EXPECT_EQ(abiertas(), 0);
  VaciarAperturas();
}

TEST_F(SAT, UnaConsultaTrasUnComentarioMuestraSusFilas) {
  TRespondedorPrueba r;
  auto* f = Consola();
  // The comment line comes first, so the console must look past it to see that the statement
  // returns rows.
  Ejecutar(f, {"-- las provincias de prueba", "SELECT ID, PVN_PROVINCIA FROM AX_PROVINCIAS WHERE ID >= 9001 ORDER BY ID"});
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
  ASSERT_EQ(f->gridResultado->Modelo()->rowCount(), 2);
  EXPECT_EQ(Celda(f, 0, "PVN_PROVINCIA"), "Girona");
  EXPECT_EQ(Celda(f, 1, "PVN_PROVINCIA"), "Lleida");
  EXPECT_FALSE(f->lblOK->isHidden());
  EXPECT_EQ(f->lblOK->text(), "Finalizado");
}

// The UPDATE comes after a comment and two spaces, and must still be recognised as a statement
// without rows. The box for that is off before and stays off: the console decides for this run
// without changing the user's choice.
TEST_F(SAT, UnUpdateEnLaSegundaLineaSeEjecutaSinResultadoYLaCasillaQuedaComoEstaba) {
  TRespondedorPrueba r;
  auto* f = Consola();
  ASSERT_FALSE(f->chkSinResultado->isChecked());
  Ejecutar(f, {"-- corrige el nombre", "  UPDATE AX_PROVINCIAS SET PVN_PROVINCIA = 'Gerona' WHERE ID = 9001"});
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
  EXPECT_FALSE(f->chkSinResultado->isChecked());
  EXPECT_FALSE(f->lblOK->isHidden());
  EXPECT_EQ(Valor("SELECT PVN_PROVINCIA FROM AX_PROVINCIAS WHERE ID = 9001").toString(), "Gerona");
}

TEST_F(SAT, UnInsertSinMarcarLaCasillaSeEjecutaPorqueNoDevuelveFilas) {
  TRespondedorPrueba r;
  auto* f = Consola();
  // Fills the grid first, so the test can tell rows left untouched from a grid emptied by the
  // INSERT.
  Ejecutar(f, {"SELECT ID, PVN_PROVINCIA FROM AX_PROVINCIAS WHERE ID >= 9001 ORDER BY ID"});
  ASSERT_EQ(f->gridResultado->Modelo()->rowCount(), 2);
  Ejecutar(f, {"INSERT INTO AX_PROVINCIAS (ID, PVN_PROVINCIA) VALUES (9003, 'Huesca')"});
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
  // Run as a statement: the rows shown stay as they were.
  EXPECT_EQ(f->gridResultado->Modelo()->rowCount(), 2);
  EXPECT_EQ(Celda(f, 1, "PVN_PROVINCIA"), "Lleida");
  EXPECT_FALSE(f->chkSinResultado->isChecked());
  EXPECT_FALSE(f->lblOK->isHidden());
  // Committed at once: another connection sees it.
  EXPECT_EQ(s.bd.Valor("SELECT PVN_PROVINCIA FROM AX_PROVINCIAS WHERE ID = 9003").toString(), "Huesca");
}

TEST_F(SAT, UnaSentenciaRechazadaMuestraElMensajeDelServidorYNoDejaNada) {
  TRespondedorPrueba r;
  auto* f = Consola();
  // Key 9001 already exists, so the server rejects the row.
  Ejecutar(f, {"INSERT INTO AX_PROVINCIAS (ID, PVN_PROVINCIA) VALUES (9001, 'Otra')"});
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Error);
  // Either word will do, since the test relies on the server's message being passed on and not on
  // its exact wording.
  EXPECT_TRUE(r.Textos()[0].contains("PRIMARY", Qt::CaseInsensitive) || r.Textos()[0].contains("violation"))
      << r.Textos()[0].toStdString();
  EXPECT_TRUE(f->lblOK->isHidden());
  EXPECT_EQ(s.bd.Valor("SELECT PVN_PROVINCIA FROM AX_PROVINCIAS WHERE ID = 9001").toString(), "Girona");

  Ejecutar(f, {"SELECT NADA FROM NO_EXISTE"});
  // The responder keeps everything since the start of the test, so the second refusal is message
  // number two.
  ASSERT_EQ(r.Mensajes().size(), 2u);
  EXPECT_TRUE(r.Textos()[1].contains("NO_EXISTE")) << r.Textos()[1].toStdString();
  EXPECT_TRUE(f->lblOK->isHidden());
}

TEST_F(SAT, LaExportacionEscribeLasFilasMostradasConSusEtiquetas) {
  TRespondedorPrueba r;
  auto* f = Consola();
  Ejecutar(f, {"SELECT ID, PVN_PROVINCIA, PVN_PAIS FROM AX_PROVINCIAS WHERE ID >= 9001 ORDER BY ID"});
  const QString destino = s.bd.Carpeta() + "consulta.csv";
  // The file dialog is answered from here: the handler picks the path and returns Accepted, as if
  // the user had pressed Save.
  r.AlDialogo([&](QDialog* d) {
    static_cast<QFileDialog*>(d)->selectFile(destino);
    return int(QDialog::Accepted);
  });
  QTest::mouseClick(f->btnExcel, Qt::LeftButton);
  ASSERT_TRUE(r.Contiene("Exportación finalizada")) << r.Textos().join("|").toStdString();
  QFile csv(destino);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly | QIODevice::Text));
  // Empty parts are skipped so the line break that ends the file does not count as a line.
  QStringList lineas = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
  for (QString& l : lineas) l.remove('\r');
  // One line of captions and two of data.
  ASSERT_EQ(lineas.size(), 3) << lineas.join("|").toStdString();
  EXPECT_EQ(CamposCSV(lineas[0]), (QStringList{"ID", "PVN_PROVINCIA", "PVN_PAIS"}));
  EXPECT_EQ(CamposCSV(lineas[1]), (QStringList{"9001", "Girona", "España"}));
  EXPECT_EQ(CamposCSV(lineas[2]), (QStringList{"9002", "Lleida", "España"}));
}

// Adds what a script run needs: the tool in the session's folder and a subfolder with a space in
// its name, so each path typed by these tests must reach the tool in one piece.
class Scripts : public SAT {
 protected:
  void SetUp() override {
    SAT::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function; without this check the
    // preparation would go on with a broken session.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(QFile::link(LENTORA_BIN_DIR "/ibescript", s.bd.Carpeta() + "ibescript"));
    ASSERT_TRUE(QDir().mkpath(s.bd.Carpeta() + "mis scripts"));
    // The tool opens the file in a process of its own: the test's connection lets it go.
    s.bd.Conexion().close();
  }
  QString Script(const QString& nombre, const QString& texto) {
    const QString ruta = s.bd.Carpeta() + "mis scripts/" + nombre;
    QFile f(ruta);
    // The file is closed when f goes out of scope on return, so its text is complete before the
    // tool reads it.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto.toUtf8());
    return ruta;
  }
  // Hides the two-argument Ejecutar of SAT: in these tests the name means running a script file.
  void Ejecutar(const QString& ruta) {
    auto* f = TfrmFicha::Create<TfrmSAT_Scripts>(nullptr);
    f->txtArchivo->setFocus();
    QTest::keyClicks(f->txtArchivo, ruta);
    // The tests read the log and the table right after this click, so they count on the run having
    // ended when it returns.
    QTest::mouseClick(f->Button1, Qt::LeftButton);
  }
  QString Log() {
    QFile f(s.bd.Carpeta() + "Script.log");
    // A missing log gives an empty text, which makes the checks on its contents fail with a clear
    // result.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
};

TEST_F(Scripts, UnScriptConEspacioEnElNombreSeEjecutaYDejaSuLog) {
  TRespondedorPrueba r;
  Ejecutar(Script("alta provincia.sql", "INSERT INTO AX_PROVINCIAS (ID, PVN_PROVINCIA) VALUES (9010, 'Teruel');\n"
                                        "UPDATE AX_PROVINCIAS SET PVN_PAIS = 'Aragón' WHERE ID = 9010;\n"));
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
  // The program's connection must be open after the run; the query below uses it.
  ASSERT_TRUE(dmData->Cn().isOpen());
  EXPECT_EQ(Valor("SELECT PVN_PAIS FROM AX_PROVINCIAS WHERE ID = 9010").toString(), "Aragón");
  EXPECT_TRUE(Log().contains("alta provincia.sql")) << Log().toStdString();
  // The count covers the INSERT and the UPDATE, so both statements were run.
  EXPECT_TRUE(Log().contains("Correcto: 2 sentencias")) << Log().toStdString();
}

// The user gets one general message; the name of the table that caused the failure is found in the
// log.
TEST_F(Scripts, UnScriptQueFallaAvisaDeErroresYElLogDiceCual) {
  TRespondedorPrueba r;
  Ejecutar(Script("malo.sql", "INSERT INTO NO_EXISTE (ID) VALUES (1);\n"));
  EXPECT_EQ(r.Textos(), QStringList{"Se han producido Errores"});
  EXPECT_TRUE(Log().contains("NO_EXISTE")) << Log().toStdString();
  ASSERT_TRUE(dmData->Cn().isOpen());
}

TEST_F(Scripts, SinArchivoPideUno) {
  TRespondedorPrueba r;
  // A path that leads to no file is treated like an empty box: the card asks for a file.
  Ejecutar(s.bd.Carpeta() + "no existe.sql");
  EXPECT_EQ(r.Textos(), QStringList{"Por favor, seleccione un Archivo de Script SQL a ejecutar"});
}

}  // namespace
