// The customer card driven like a person: typing, saving and reopening, the status panel, the
// duplicate search, the postal-code completion, and relatives and documents saved with the
// customer in one transaction.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "customers/Clientes.h"
#include "customers/Clientes_Tratamientos.h"
#include "dataset/Field.h"
#include "frame/data/Globales.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// Placed in QString's own namespace so that gtest's lookup finds it and failures show the text
// itself.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using Clientes = TClientesPrueba;

TEST_F(Clientes, NewCustomerIsTypedSavedReopenedAndEdited) {
  // The card opens on a record being inserted that already has its key, which is why the code box
  // can be checked before anything is saved.
  auto* f = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
  EXPECT_EQ(f->windowTitle(), "Clientes (Añadiendo)");
  EXPECT_EQ(f->lblEstado->text(), "Sin Visitas");
  EXPECT_EQ(f->cdsDatos->FieldByName("CLI_IDI_ID")->AsLargeInt(), 7);  // the shop's language
  EXPECT_EQ(f->cmbIdioma->currentText(), QString::fromUtf8("Català"));
  EXPECT_EQ(f->txtCodigo->text(), QString::number(f->Clave()));
  EXPECT_EQ(f->pgcClientes->tabText(f->pgcClientes->currentIndex()), "Ventas");
  Teclear(f->txtNombre, QString::fromUtf8("Núria"));
  Teclear(f->txtApellidos, QString::fromUtf8("Puig Pérez"));
  Teclear(f->txtNIF, "12345678Z");
  Teclear(f->txtMovil, "600111222");
  auto* acufenos = f->findChild<TWzCheckAvancat*>("chkCLI_AUD_ANAM_ACUFENOS_S");
  // The control is looked up by object name, so renaming it yields null here. The fatal check
  // stops the test before the click would dereference it.
  ASSERT_NE(acufenos, nullptr);
  acufenos->click();
  auto* diabetes = f->findChild<QPlainTextEdit*>("memCLI_HST_CLINICA_DIABETIS");
  ASSERT_NE(diabetes, nullptr);
  diabetes->setFocus();
  Pulsar(diabetes, "Tipo 2");
  // Kept in a variable because the queries below and the reopening still need the key after this
  // card is closed.
  const qint64 id = f->Clave();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(f->windowTitle(), "Clientes");

  QSqlQuery q = s.bd.Ejecutar("SELECT CLI_NOMBRE_COMPLETO, CLI_NIF, CLI_MOVIL, CLI_AUD_ANAM_ACUFENOS_S, "
                              "CLI_AUD_ANAM_ACUFENOS_N, CLI_HST_CLINICA_DIABETIS, CLI_FECHA_ACT, CLI_IDI_ID, "
                              "ID_EMPRESA, CLI_OCULTO FROM CL_CLIENTES WHERE ID = ?",
                              {id});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), QString::fromUtf8("Núria Puig Pérez"));
  EXPECT_EQ(q.value(1).toString(), "12345678Z");
  EXPECT_EQ(q.value(2).toString(), "600111222");
  EXPECT_EQ(q.value(3).toInt(), 1);
  EXPECT_EQ(q.value(4).toInt(), 0);  // the pair's flags are independent
  EXPECT_EQ(q.value(5).toString(), "Tipo 2");
  // The update date is stored as a day without a time, hence the comparison with midnight.
  EXPECT_EQ(q.value(6).toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
  EXPECT_EQ(q.value(7).toLongLong(), 7);
  EXPECT_EQ(q.value(8).toLongLong(), optica);
  EXPECT_EQ(q.value(9).toInt(), 0);
  f->Cerrar();
  Liberados();

  // Reopened by key: the values are back and an edit is written.
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_FECHA_ACT = '2020-01-01', CLI_FECHA_NAC = ? WHERE ID = ?",
                {QDateTime(QDate::currentDate().addYears(-10).addDays(-1), QTime()), id});
  // The stored update date was just moved back to 2020, so finding today's date after the next
  // save proves that the edit wrote it. A birth date ten years and one day ago gives age 10
  // whatever day the test runs.
  auto* g = TfrmFicha::CreateConId<TfrmClientes>(nullptr, id);
  EXPECT_EQ(g->txtApellidos->text(), QString::fromUtf8("Puig Pérez"));
  EXPECT_TRUE(g->findChild<TWzCheckAvancat*>("chkCLI_AUD_ANAM_ACUFENOS_S")->isChecked());
  EXPECT_EQ(g->txtEdad->text(), "10");
  Teclear(g->txtApellidos, QString::fromUtf8("Puig Soler"));  // an existing customer: no duplicate search
  EXPECT_EQ(g->windowTitle(), "Clientes (Modificando)");
  // The full name is not typed anywhere: the save has to rebuild it from the name and the new
  // surnames, or the query below would still find the old one.
  QTest::mouseClick(g->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT CLI_NOMBRE_COMPLETO FROM CL_CLIENTES WHERE ID = ?", {id}).toString(),
            QString::fromUtf8("Núria Puig Soler"));
  EXPECT_EQ(Valor("SELECT CLI_FECHA_ACT FROM CL_CLIENTES WHERE ID = ?", {id}).toDateTime().date(), QDate::currentDate());
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

TEST_F(Clientes, BirthDateTypedKeyByKeyIsStoredWholeOrRefused) {
  struct Caso {
    const char* antes;  // stored date, "" for none
    const char* tecleado;
    // How the date box is left before saving: with Enter, not at all, or with Escape.
    enum { Intro, Guardar, Escape } salida;
    const char* guardada;  // what the database holds after saving, "" for none
    bool aviso;
  };
  // Eight digits without separators and a two-digit year are both accepted, 80 being read as 1980.
  // An incomplete or impossible date must raise a message and leave the stored date alone, while
  // Escape drops the typed text silently.
  const Caso casos[] = {
      {"", "15/03/1980", Caso::Intro, "1980-03-15", false},
      {"", "15031980", Caso::Guardar, "1980-03-15", false},  // saved with the focus still in the box
      {"", "15/03/80", Caso::Intro, "1980-03-15", false},
      {"1975-03-15", "20/04/1975", Caso::Intro, "1975-04-20", false},  // replaces the whole date
      {"1975-03-15", "15/0", Caso::Guardar, "1975-03-15", true},        // left half typed
      {"1975-03-15", "31/02/1980", Caso::Intro, "1975-03-15", true},  // no such day: the old one stays
      {"1975-03-15", "15/13/1980", Caso::Guardar, "1975-03-15", true},
      {"1975-03-15", "01/01/1990", Caso::Escape, "1975-03-15", false},
  };
  // Each row gets its own customer, from 901 upwards, so no row sees a date saved by an earlier
  // one.
  qint64 id = 900;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tecleado);
    ++id;
    Cliente(id, "Eva", "Mas");
    const QDate antes = QDate::fromString(QString::fromLatin1(c.antes), Qt::ISODate);
    if (antes.isValid())
      s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_FECHA_NAC = ? WHERE ID = ?", {QDateTime(antes, QTime()), id});
    auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, id);
    // Keyboard focus only works in the active window, so the card is activated before the date box
    // asks for it.
    QApplication::setActiveWindow(f->window());
    f->dtpNacimiento->setFocus();
    QApplication::processEvents();
    // A missing date is shown as a single blank, not as an empty string.
    EXPECT_EQ(f->dtpNacimiento->findChild<QLineEdit*>()->text(), antes.isValid() ? antes.toString("dd/MM/yyyy") : QString(" "));
    // The messages pile up over the whole loop, so a row is judged by whether the count grew and
    // not by whether the list is empty.
    const size_t avisos = r.Mensajes().size();
    QTest::keyClicks(f->dtpNacimiento, QString::fromLatin1(c.tecleado));
    if (c.salida == Caso::Intro) QTest::keyClick(f->dtpNacimiento, Qt::Key_Return);
    if (c.salida == Caso::Escape) QTest::keyClick(f->dtpNacimiento, Qt::Key_Escape);
    QApplication::processEvents();
    f->btnGuardar->click();  // the focus stays where it is
    QApplication::processEvents();
    EXPECT_EQ(r.Mensajes().size() > avisos, c.aviso) << r.Textos().join('|').toStdString();
    // A null date is turned into an empty string to match the "" that the table uses for none.
    const QVariant v = Valor("SELECT CLI_FECHA_NAC FROM CL_CLIENTES WHERE ID = ?", {id});
    EXPECT_EQ(v.isNull() ? QString() : v.toDate().toString(Qt::ISODate), QString::fromLatin1(c.guardada));
    if (c.aviso) {
      // Left with Enter the old date is shown again; a refused save keeps the text to be mended.
      EXPECT_EQ(f->dtpNacimiento->findChild<QLineEdit*>()->text(),
                c.salida == Caso::Intro ? antes.toString("dd/MM/yyyy") : QString::fromLatin1(c.tecleado));
    }
    f->CerrarConfirmando(false, false);
    Liberados();
  }
}

TEST_F(Clientes, AgeIsShownButNeverEntered) {
  Cliente(950, "Eva", "Mas");
  // Thirty years and one day ago: the birthday has just passed, so the age is 30 on any date the
  // test runs.
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_FECHA_NAC = ? WHERE ID = 950",
                {QDateTime(QDate::currentDate().addYears(-30).addDays(-1), QTime())});
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 950);
  QApplication::setActiveWindow(f->window());
  EXPECT_EQ(f->txtEdad->text(), "30");
  f->dtpNacimiento->setFocus();
  QApplication::processEvents();
  QTest::keyClick(f->dtpNacimiento, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_NE(QApplication::focusWidget(), f->txtEdad) << "Enter passes the age by";
  EXPECT_EQ(f->txtEdad->focusPolicy(), Qt::NoFocus);
  // These keys are sent straight to the box, going round its focus policy, so this shows that the
  // box itself refuses text and not merely that it cannot be reached.
  QTest::keyClicks(f->txtEdad, "45");
  EXPECT_EQ(f->txtEdad->text(), "30");
  EXPECT_EQ(f->windowTitle(), "Clientes") << "nothing was changed";
  f->CerrarConfirmando(false, false);
  Liberados();
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

TEST_F(Clientes, StatusPanelAndAnnotationFollowTheCustomersSituation) {
  struct Caso {
    const char* ventas;  // statements for customer 101
    const char* texto;
    const char* pendiente;
  };
  // The rows build on each other and must keep their order, since each statement changes the sale
  // left by the one before. An undelivered sale of 30.50 counts as an order; once delivered, the
  // same 30.50 is a debt; with 30.50 paid on account nothing is pending and the panel returns to
  // its first text.
  const Caso casos[] = {
      {"", "Sin Visitas", "0,00 €"},
      {"INSERT INTO VT_VENTAS (ID, VTA_CLI_ID, VTA_FECHA, VTA_VTP_ID, VTA_VENTA, VTA_IMPORTE_TOTAL) "
       "VALUES (1, 101, CURRENT_DATE, 1, 1, 30.5)",
       "Tiene Encargos pendientes", "30,50 €"},
      {"UPDATE VT_VENTAS SET VTA_ENCARGO_FECHA_ENTREGA = CURRENT_DATE WHERE ID = 1",
       "Importe Pendiente de Pago: 30,50 €", "30,50 €"},
      {"UPDATE VT_VENTAS SET VTA_A_CTA_IMPORTE = 30.5 WHERE ID = 1", "Sin Visitas", "0,00 €"},  // paid
  };
  Cliente(101, "Joan", "Vila", "  Paga siempre en efectivo ");
  for (const Caso& c : casos) {
    // The first row has no statement, so it shows the customer before any sale exists.
    if (*c.ventas) s.bd.Ejecutar(QString::fromUtf8(c.ventas));
    r.Respuestas({});
    const size_t antes = r.Mensajes().size();
    auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
    EXPECT_EQ(f->lblEstado->text(), QString::fromUtf8(c.texto));
    EXPECT_EQ(f->lblImportePendiente->text(), QString::fromUtf8(c.pendiente));
    // The annotation is shown at every load and the field turns red.
    ASSERT_EQ(r.Mensajes().size(), antes + 1);
    // The annotation was stored with blanks at both ends, and the message shows it trimmed.
    EXPECT_EQ(r.Mensajes().back().texto, "Paga siempre en efectivo");
    EXPECT_EQ(f->txtAnotacion->palette().color(QPalette::Base), QColor(Qt::red));
    f->Cerrar();
    Liberados();
  }
}

TEST_F(Clientes, TypedNamesOfAnExistingCustomerOfferItAndPickingShowsIt) {
  Cliente(101, QString::fromUtf8("María"), QString::fromUtf8("Gómez Ruiz"));
  // One customer is stored with accents and the other without. Typing "maria" and "gomez" must
  // find both, so the search ignores accents and capitals.
  Cliente(201, "Maria", "Gomez Vidal");
  const int antes = Valor("SELECT COUNT(*) FROM CL_CLIENTES").toInt();

  // Closed without a pick: the new record stays as typed.
  auto* f = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
  QString titulo;
  int filas = -1;
  // The handler is queued before the names are typed because the dialog opens while Teclear is
  // still running. The variables it fills are captured by reference and read only afterwards.
  r.AlDialogo([&](QDialog* d) {
    titulo = d->windowTitle();
    filas = d->findChild<TGridDatos*>("gridDatos")->DataSet()->RecordCount();
    return int(QDialog::Rejected);
  });
  Teclear(f->txtNombre, "maria");
  Teclear(f->txtApellidos, "gomez");
  EXPECT_EQ(titulo, "Verifique que este Cliente ya exista");
  EXPECT_EQ(filas, 2);
  // Rejecting the dialog must leave the card inserting, with the typed text untouched.
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsInsert);
  EXPECT_EQ(f->txtApellidos->text(), "gomez");
  // Leaving a name again without changing it does not ask again (no dialog is queued).
  Teclear(f->txtNombre, "maria");

  // A narrower surname, then a pick: the existing customer replaces the new one.
  r.AlDialogo([&](QDialog* d) {
    EXPECT_FALSE(d->findChild<TGridDatos*>("gridDatos")->ColumnaVisible("CLI_ID"));
    return Elegir(d, 0);
  });
  // "Gómez R" still fits Gómez Ruiz but no longer Gomez Vidal, so row 0 of the dialog can only be
  // customer 101.
  Teclear(f->txtApellidos, QString::fromUtf8("Gómez R"));
  EXPECT_EQ(f->Clave(), 101);
  // Browse state and no pending changes show that the half-typed record was dropped and the
  // existing one loaded, not that the typed names were copied over it.
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(f->txtApellidos->text(), QString::fromUtf8("Gómez Ruiz"));
  EXPECT_EQ(f->windowTitle(), "Clientes");
  EXPECT_FALSE(f->HayCambios());
  f->Cerrar();
  Liberados();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_CLIENTES").toInt(), antes);  // nothing new written
  EXPECT_EQ(Valor("SELECT CLI_APELLIDOS FROM CL_CLIENTES WHERE ID = 101").toString(), QString::fromUtf8("Gómez Ruiz"));
}

TEST_F(Clientes, PostalCodeCompletesTownOrStreet) {
  auto& bd = s.bd;
  // The data gives each code a different outcome: 17800 has one town, 17178 two towns, 17002 one
  // street and 17003 two streets. The town of Girona is filed under 17000, so the two street codes
  // reach it only through the street's CPC_CPP_ID.
  bd.Ejecutar("insert into AX_PROVINCIAS (ID, PVN_PROVINCIA, PVN_PAIS, PVN_CP) values (1, 'Girona', 'España', '17')");
  bd.Ejecutar("insert into AX_CP_POBLACIONES (ID, CPP_POBLACION, CPP_CP, CPP_PVN_ID) values (1, 'Olot', '17800', 1)");
  bd.Ejecutar("insert into AX_CP_POBLACIONES (ID, CPP_POBLACION, CPP_CP, CPP_PVN_ID) values (2, 'Les Preses', '17178', 1)");
  bd.Ejecutar("insert into AX_CP_POBLACIONES (ID, CPP_POBLACION, CPP_CP, CPP_PVN_ID) values (3, 'La Vall', '17178', 1)");
  bd.Ejecutar("insert into AX_CP_POBLACIONES (ID, CPP_POBLACION, CPP_CP, CPP_PVN_ID) values (4, 'Girona', '17000', 1)");
  bd.Ejecutar("insert into AX_CP_CALLEJERO (ID, CPC_CALLE, CPC_CP, CPC_CPP_ID) values (1, 'Carrer Nou', '17002', 4)");
  bd.Ejecutar("insert into AX_CP_CALLEJERO (ID, CPC_CALLE, CPC_CP, CPC_CPP_ID) values (2, 'Carrer Major', '17003', 4)");
  bd.Ejecutar("insert into AX_CP_CALLEJERO (ID, CPC_CALLE, CPC_CP, CPC_CPP_ID) values (3, 'Carrer Ample', '17003', 4)");

  struct Caso {
    const char* cp;
    int elegir;  // row of the window that opens; -1 none opens
    const char* ventana;
    const char *direccion, *poblacion, *provincia, *pais;
  };
  // A single match is filled in directly, while two matches open a window to choose from. Carrer
  // Major was inserted before Carrer Ample, yet row 0 must be Ample, so the streets have to come
  // sorted by name.
  const Caso casos[] = {
      {"17800", -1, "", "Plaça 1", "Olot", "Girona", "España"},
      {"17178", 1, "Buscar Población", "Plaça 1", "Les Preses", "Girona", "España"},  // ordered by town
      {"17002", -1, "", "Carrer Nou", "Girona", "Girona", "España"},  // the street replaces the typed one
      {"17003", 0, "Buscar Calle", "Carrer Ample", "Girona", "Girona", "España"},
      {"99999", -1, "", "Plaça 1", "Vic", "Barcelona", "Catalunya"},  // nothing found: nothing changes
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cp);
    auto* f = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
    // The address is filled with values that differ from those on file, so a field that is
    // completed can be told from one that is left alone.
    Teclear(f->txtDireccion, QString::fromUtf8("Plaça 1"));
    Teclear(f->txtPoblacion, "Vic");
    Teclear(f->txtProvincia, "Barcelona");
    Teclear(f->txtPais, "Catalunya");
    Teclear(f->txtCP, QString::fromLatin1(c.cp));
    // This window does not block as the duplicate dialog does: Teclear has already returned, and
    // the window is looked up and driven from here.
    TfrmBuscarFitxa* v = VentanaBuscar();
    if (c.elegir < 0) {
      EXPECT_EQ(v, nullptr);
    } else {
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(v->windowTitle(), QString::fromUtf8(c.ventana));
      EXPECT_EQ(v->gridDatos->DataSet()->RecordCount(), 2);
      // Choosing takes two steps: the grid's current row is set first, then the window is told to
      // take it.
      v->gridDatos->SeleccionarFila(c.elegir);
      v->SeleccionarFila();
      Liberados();
    }
    EXPECT_EQ(f->txtDireccion->text(), QString::fromUtf8(c.direccion));
    EXPECT_EQ(f->txtPoblacion->text(), QString::fromUtf8(c.poblacion));
    EXPECT_EQ(f->txtProvincia->text(), QString::fromUtf8(c.provincia));
    EXPECT_EQ(f->txtPais->text(), QString::fromUtf8(c.pais));
    EXPECT_EQ(f->txtCP->text(), QString::fromLatin1(c.cp));
    // If a window opened against expectation, it is closed here so that the next code's lookup
    // does not find it and report the wrong one.
    if (TfrmBuscarFitxa* abierta = VentanaBuscar()) abierta->close();
    f->CerrarConfirmando(false, false);
    Liberados();
  }
}

TEST_F(Clientes, RelativesAndDocumentsAreWrittenWithTheCustomerOrNotAtAll) {
  Cliente(101, "Pere", "Roca");
  Cliente(201, "Anna", "Roca Mas");
  QTemporaryDir dir;
  const QString fichero = dir.filePath("receta.pdf");
  {
    // The inner block closes the file on leaving, so its bytes are on disk before the card
    // attaches it.
    QFile out(fichero);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The length is given because the content has a zero byte inside, where a plain C string would
    // end. The 19 bytes are 15 characters, the bytes 0, 1 and 2, and the literal's own closing
    // zero.
    out.write(QByteArray("%PDF-1.4 receta\0\x01\x02", 19));
  }
  // The server refuses this customer's name: the whole save must be undone.
  s.bd.Definir("CREATE EXCEPTION TS_RECHAZO 'Cliente rechazado'");
  // The trigger refuses one name only, so the same card can be saved once that name is corrected.
  s.bd.Definir("CREATE TRIGGER TS_RECHAZAR FOR CL_CLIENTES BEFORE UPDATE AS BEGIN "
                "IF (NEW.CLI_NOMBRE = 'FALLO') THEN EXCEPTION TS_RECHAZO; END");

  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  // Adding a relative asks for the type of relationship in a dialog, so the answer is queued
  // before the call. Row 0 is the type stored as 1 below.
  r.AlDialogo([&](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Tipo de Parentesco");
    return Elegir(d, 0);
  });
  f->ParienteSeleccionado(201, "Anna Roca Mas");
  ASSERT_TRUE(f->AdjuntarDocumento(fichero)) << r.Textos().join('|').toStdString();
  EXPECT_EQ(f->cdsParientes->RecordCount(), 1);
  EXPECT_EQ(f->cdsDocumentos->RecordCount(), 1);
  // No field of the customer has been typed yet: adding a relative or a document alone must put
  // the main record into edit, so that the card counts as changed.
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsEdit);
  EXPECT_TRUE(f->HayCambios());
  Teclear(f->txtNombre, "FALLO");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  ASSERT_FALSE(r.Mensajes().empty());
  EXPECT_TRUE(r.Mensajes().back().texto.startsWith("No se han podido guardar los Datos."));
  EXPECT_TRUE(r.Mensajes().back().texto.contains("Cliente rechazado")) << r.Mensajes().back().texto.toStdString();
  // The relative and the document were valid, but the customer's update was refused. Finding
  // neither table filled shows that all three are written in one transaction.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_RELACIONES_PARENTALES").toInt(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_DOCUMENTO").toInt(), 0);
  EXPECT_EQ(Valor("SELECT CLI_NOMBRE FROM CL_CLIENTES WHERE ID = 101").toString(), "Pere");
  EXPECT_TRUE(f->HayCambios());  // nothing typed is lost

  // Corrected, all of it goes in together.
  Teclear(f->txtNombre, "Pere Joan");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_FALSE(f->HayCambios());
  // The remainder by 100 takes the last two digits of the key, which must be the number of the
  // location that created it. A key of 1207, for example, would belong to location 7.
  QSqlQuery q = s.bd.Ejecutar("SELECT PAR_CLI_ID_A, PAR_CLI_ID_B, PAR_TIPO_RELACION, MOD(PAR_ID, 100) "
                              "FROM CL_RELACIONES_PARENTALES");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong(), 101);
  EXPECT_EQ(q.value(1).toLongLong(), 201);
  EXPECT_EQ(q.value(2).toLongLong(), 1);
  EXPECT_EQ(q.value(3).toLongLong(), IdUbicacion);
  q = s.bd.Ejecutar("SELECT DOC_CLI_ID, DOC_NOMBRE, DOC_DOCUMENTO FROM CL_DOCUMENTO");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong(), 101);
  EXPECT_EQ(q.value(1).toString(), "receta.pdf");
  // Comparing whole byte arrays also checks what follows the embedded zero, which a comparison as
  // text could miss.
  EXPECT_EQ(q.value(2).toByteArray(), QByteArray("%PDF-1.4 receta\0\x01\x02", 19));
  EXPECT_EQ(Valor("SELECT CLI_NOMBRE FROM CL_CLIENTES WHERE ID = 101").toString(), "Pere Joan");
  f->Cerrar();
  Liberados();

  // From the other side the relation shows the first customer; removing it is saved with the card.
  auto* g = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 201);
  // There is one stored row, with 101 on side A and 201 on side B. Opened from 201 it must show
  // the customer on the opposite side, with the relationship worded from this end.
  ASSERT_EQ(g->cdsParientes->RecordCount(), 1);
  EXPECT_EQ(g->cdsParientes->FieldByName("CLI_NOMBRE_COMPLETO")->AsString(), "Pere Joan Roca");
  EXPECT_EQ(g->cdsParientes->FieldByName("PTP_PARENTESCO")->AsString(), "Hijo/a");
  EXPECT_EQ(g->cdsDocumentos->RecordCount(), 0);
  // Removing a relative asks for confirmation, so the yes is queued before the click.
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(g->btnEliminarPariente, Qt::LeftButton);
  EXPECT_EQ(g->cdsParientes->RecordCount(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_RELACIONES_PARENTALES").toInt(), 1);  // not before the save
  QTest::mouseClick(g->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_RELACIONES_PARENTALES").toInt(), 0);
}

TEST_F(Clientes, BillingTypeIsRequiredOnlyWhenVatGoesByCustomerType) {
  // This is a global setting, and it has to be set before the card is created because the
  // visibility of the field is checked straight after opening. It goes back to false further down
  // for the second card.
  IvaPorTipoCliente = true;
  auto* f = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
  EXPECT_FALSE(f->cmbTipoFacturacion->isHidden());
  Teclear(f->txtNombre, "Laia");
  const qint64 id = f->Clave();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("Por favor, especifique su Tipo de Facturación por defecto")});
  // The refused save also brings forward the page that holds the missing field, so the user lands
  // where the data is needed.
  EXPECT_EQ(f->pgcClientes->tabText(f->pgcClientes->currentIndex()), "Datos Secundarios");
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsInsert);
  // The card still holds its key, but no row may exist under it after the refusal.
  EXPECT_TRUE(Valor("SELECT COUNT(*) FROM CL_CLIENTES WHERE ID = ?", {id}).toInt() == 0);
  f->CerrarConfirmando(false, false);
  Liberados();
  IvaPorTipoCliente = false;
  auto* g = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
  EXPECT_TRUE(g->cmbTipoFacturacion->isHidden());
  Teclear(g->txtNombre, "Laia");
  QTest::mouseClick(g->btnGuardar, Qt::LeftButton);
  // With the setting off, the same customer without a billing type is saved.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_CLIENTES WHERE ID = ?", {g->Clave()}).toInt(), 1);
}

TEST_F(Clientes, NewFormOfAddressReachesTheCardsList) {
  auto* f = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
  const int antes = f->cmbTratamiento->count();
  QTest::mouseClick(f->btnTratamientos, Qt::LeftButton);
  TfrmClientes_Tratamientos* t = nullptr;
  // The button hands back no pointer to the window it opens, so the window is searched for by type
  // among the top-level ones.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmClientes_Tratamientos*>(w)) t = x;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->windowTitle(), "Tratamientos");
  EXPECT_TRUE(t->btnNou->isHidden());
  EXPECT_TRUE(t->btnBorrar->isHidden());
  QTest::mouseClick(t->btnAnadirSerie, Qt::LeftButton);
  // The value goes straight into the dataset, without the cell editor; typing into the cell is
  // covered by a later test.
  t->cdsDatos->FieldByName("TRA_TRATAMIENTO")->SetAsString("Dra.");
  QTest::mouseClick(t->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM AX_TRATAMIENTOS WHERE TRA_TRATAMIENTO = 'Dra.'").toInt(), 1);
  // The card was open all along, so its list must be read again when the other window saves, not
  // only when a card is created.
  EXPECT_EQ(f->cmbTratamiento->count(), antes + 1);
  EXPECT_GE(f->cmbTratamiento->findText("Dra."), 0);
  t->Cerrar();
}

namespace {
// Into the grid's cell, key by key, as the staff do: the first key opens the cell's editor.
void TeclearCelda(TGridDatos* g, int fila, const char* campo, const QString& texto, Qt::Key fin = Qt::Key_Return) {
  g->window()->activateWindow();
  QApplication::setActiveWindow(g->window());
  g->Vista()->setFocus();
  // The cell is found by field name and not by position, so reordering the columns does not break
  // the callers.
  g->Vista()->setCurrentIndex(g->Modelo()->index(fila, g->Columna(campo)));
  QApplication::processEvents();
  for (QChar c : texto) {
    // The target is asked for again at every key: the first goes to the grid and opens an editor,
    // which then has the focus and must receive the rest.
    QWidget* w = QApplication::focusWidget() ? QApplication::focusWidget() : g->Vista();
    // keyClick takes a plain char, so only ASCII can go this way. Accented letters are sent as an
    // event that carries the text itself.
    if (c.unicode() < 128) QTest::keyClick(w, char(c.unicode()));
    else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
  // With an empty text this is the only key sent and it reaches the grid directly, which is how
  // the callers toggle a check cell with the space bar.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : g->Vista(), fin);
  // Handling one event can post others, so the queue is run several times before the caller looks
  // at the result.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}
// Pages are found by their visible title. A title that matches none leaves the current page as it
// is, and the test would only fail later, at the grid.
void MostrarPagina(QTabWidget* t, const QString& texto) {
  for (int i = 0; i < t->count(); ++i)
    if (t->tabText(i) == texto) t->setCurrentIndex(i);
  QApplication::processEvents();
}
}  // namespace

TEST_F(Clientes, DocumentNotesAndFollowUpFlagsAreTypedInTheirGridsAndSavedWithTheCard) {
  Cliente(960, "Eva", "Mas");
  s.bd.Ejecutar("INSERT INTO CL_MAILINGS (MCL_ID, MCL_CLI_ID, MCL_MAI_ID) VALUES (7, 960, 9)");
  s.bd.Ejecutar("INSERT INTO CL_DOCUMENTO (DOC_ID, DOC_CLI_ID, DOC_NOMBRE) VALUES (3, 960, 'receta.pdf')");
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 960);
  MostrarPagina(f->pgcClientes, QString::fromUtf8("Documentación"));
  TeclearCelda(f->grdDocumentos, 0, "DOC_OBSERVACIONES", "Vigente hasta 2027");
  TeclearCelda(f->grdDocumentos, 0, "DOC_NOMBRE", "x", Qt::Key_Escape);  // the name is not typed over
  MostrarPagina(f->pgcClientes, "Seguimiento de Clientes");
  // The space bar ticks the flag without opening an editor.
  TeclearCelda(f->grdSeguimiento, 0, "MCL_RESPUESTA", "", Qt::Key_Space);
  TeclearCelda(f->grdSeguimiento, 0, "MCL_DEVUELTO", "", Qt::Key_Space);
  EXPECT_TRUE(f->chkNoMailings->isChecked()) << "a returned mailing stops mailings";
  EXPECT_EQ(f->windowTitle(), "Clientes (Modificando)");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Valor("SELECT DOC_OBSERVACIONES || '/' || DOC_NOMBRE FROM CL_DOCUMENTO WHERE DOC_ID = 3").toString(),
            "Vigente hasta 2027/receta.pdf");
  // Two flags were ticked and the sale flag was not touched, hence 1/0/1. In SQL a null in a
  // concatenation makes the whole result null, so this also shows that the untouched flag is
  // stored as 0.
  EXPECT_EQ(Valor("SELECT MCL_RESPUESTA || '/' || MCL_VENTA || '/' || MCL_DEVUELTO FROM CL_MAILINGS WHERE MCL_ID = 7")
                .toString(),
            "1/0/1");
  EXPECT_EQ(Valor("SELECT CLI_MAILINGS FROM CL_CLIENTES WHERE ID = 960").toInt(), 1);
}

TEST_F(Clientes, AFormOfAddressIsTypedIntoItsNewRowAndKeptWithinTheCustomersColumn) {
  auto* t = TfrmClientes_Tratamientos::Abrir(nullptr, {});
  QApplication::setActiveWindow(t);
  QTest::mouseClick(t->btnAnadirSerie, Qt::LeftButton);
  QApplication::processEvents();
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr) << "the new row's cell is open";
  // The text has 23 characters and the limit is 20, the figure that the message must mention.
  QTest::keyClicks(editor, "Excelentisimo Senor Don");  // longer than a customer's form of address
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_TRUE(r.Textos().last().contains("20")) << r.Textos().last().toStdString();
  // The refused text is replaced in the last row, where the new entry is, and "Excmo." fits with
  // its 6 characters.
  TeclearCelda(t->grdTratamientos, t->grdTratamientos->Modelo()->rowCount() - 1, "TRA_TRATAMIENTO", "Excmo.");
  QTest::mouseClick(t->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM AX_TRATAMIENTOS WHERE TRA_TRATAMIENTO = 'Excmo.'").toInt(), 1);
  t->Cerrar();
}

// What a person reads across the header of each list, left to right.
QStringList Cabeceras(TGridDatos* g) {
  QStringList out;
  QHeaderView* h = g->Vista()->header();
  for (int v = 0; v < h->count(); ++v) {
    // Columns can be moved, so the position on screen is translated into the model's index before
    // asking for the title. Hidden columns are left out because nobody reads them.
    const int c = h->logicalIndex(v);
    if (!h->isSectionHidden(c)) out << h->model()->headerData(c, Qt::Horizontal).toString();
  }
  return out;
}

TEST_F(Clientes, ListsShowTheirColumnsInTheirOrder) {
  Cliente(101, "Pere", "Roca");
  Cliente(201, "Anna", "Roca Mas");
  // One sale and one relative are put on file before the card opens, so the sales and relatives
  // lists have something to show.
  s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, VTA_CLI_ID, VTA_FECHA, VTA_VTP_ID, VTA_VENTA, VTA_IMPORTE_TOTAL) "
                "VALUES (1, 101, CURRENT_DATE, 1, 1, 30.5)");
  s.bd.Ejecutar("INSERT INTO CL_RELACIONES_PARENTALES (PAR_ID, PAR_CLI_ID_A, PAR_CLI_ID_B, PAR_TIPO_RELACION) "
                "VALUES (1, 101, 201, 1)");
  const QStringList ventas = {"Tipo", "Fecha Venta", "Concepto", "Núm. Venta", "Fecha Factura",
                              "Núm. Factura", "Pte. Pago", "Importe"};
  const QStringList encargos = {"Fecha Venta", "Núm. Venta", "Tipo Venta", "Estado", "Importe Pendiente"};
  const QStringList parientes = {"Tratamiento", "Cliente", "Parentesco", "Edad"};
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  for (int vuelta = 0; vuelta < 2; ++vuelta) {  // as opened, and again once the card reads its lists again
    EXPECT_EQ(Cabeceras(f->grdVentas), ventas);
    EXPECT_EQ(Cabeceras(f->grdEncargos), encargos);
    EXPECT_EQ(Cabeceras(f->grdParientes), parientes);
    ASSERT_EQ(f->cdsParientes->RecordCount(), 1);
    // The dataset and the grid are counted separately: the relative must be both read and actually
    // shown.
    EXPECT_EQ(f->grdParientes->Modelo()->rowCount(), 1);
    // The lists are read again after the checks, so the first pass sees the card as opened and the
    // second sees it after a refresh that could have reset the columns.
    f->RefrescarRelacionats();
  }
  f->Cerrar();
}

}  // namespace

namespace {

// A new customer is typed from the name: the focus is there at once and the code stays whole.
TEST_F(Clientes, ANewCardTakesTheNameFirstAndKeepsTheCode) {
  // A QPointer turns null if the card is destroyed, so it never dangles.
  QPointer<TfrmClientes> f = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
  QApplication::setActiveWindow(f);
  QApplication::processEvents();
  const qint64 id = f->Clave();
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), f->txtNombre) << QApplication::focusWidget()->objectName().toStdString();
  // The keys go to whatever has the focus and not to the name box by name. Had the focus been on
  // the code, "Ana" would have ended up there and the next check would show it.
  QTest::keyClicks(QApplication::focusWidget(), "Ana");
  EXPECT_EQ(f->txtCodigo->text(), QString::number(id));
  EXPECT_EQ(f->txtNombre->text(), "Ana");
  EXPECT_EQ(f->Clave(), id);
  f->CerrarConfirmando(false, false);
  Liberados();
}

}  // namespace

namespace {

// On a new database no town is on file: the postal code fills the seeded province, and the card says
// once that the town list is empty and where it is filled.
TEST_F(Clientes, WithNoTownsOnFileTheCardSaysWhereToAddThem) {
  // The rest of the test depends on this: with a town on file the message would not be due.
  ASSERT_EQ(Valor("SELECT COUNT(*) FROM AX_CP_POBLACIONES").toInt(), 0);  // as a new database has it
  QPointer<TfrmClientes> f = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
  Teclear(f->txtCP, "17800");
  // The province comes from the first two digits of the code, 17, so it can be filled even when no
  // town matches.
  EXPECT_EQ(f->txtProvincia->text(), "Girona");
  EXPECT_TRUE(f->txtPoblacion->text().isEmpty());
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_TRUE(r.Mensajes().back().texto.contains(QString::fromUtf8("La lista de poblaciones está vacía")));
  EXPECT_TRUE(r.Mensajes().back().texto.contains(QString::fromUtf8("Auxiliares > Códigos Postales > Poblaciones")));
  // A different code on the same card, so that the search really runs again and only the message
  // is held back.
  Teclear(f->txtCP, "17001");
  EXPECT_EQ(r.Mensajes().size(), 1u);  // once is enough
  f->CerrarConfirmando(false, false);
  Liberados();
}

}  // namespace
