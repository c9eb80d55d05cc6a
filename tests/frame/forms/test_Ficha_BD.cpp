// The record card driven like a person: a small example card over a test table with nested
// lines, and a second one over a table without soft delete or shop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "dataset/ClientDataSet.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Seguridad.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/WzControles.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"
#include "Version.h"

namespace {

// The example card: a name, an amount and the card's lines.
class TfrmFichaPrueba : public TfrmFicha {
 public:
  // The constructor only wires the card: SQL, key procedure, detail lines and bound edits. No row
  // is read here; the Create functions used by the tests supply the key or start a new record
  // afterwards.
  explicit TfrmFichaPrueba(QWidget* owner) : TfrmFicha(owner) {
    setWindowTitle(QStringLiteral("Ficha de prueba"));
    cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM TS_FICHAS WHERE ID = :ID"));
    // This procedure is where a new card gets its number from. A card that leaves the name unset,
    // such as the note card below, gets no generated key and reports Clave() as -1.
    spGeneraID.StoredProcName = QStringLiteral("TS_FICHAS_AutoInc");
    cdsLineas = new TClientDataSet(this);
    cdsLineas->SetConnectionName(cdsDatos->ConnectionName());
    cdsLineas->SetCommandText(QStringLiteral("SELECT * FROM TS_LINEAS WHERE LIN_FIC_ID = :ID ORDER BY ID_LINEA"));
    cdsLineas->SetKeyFields(QStringLiteral("ID_LINEA"));
    // The link ties LIN_FIC_ID of each line to the ID of the card, so the lines load with their
    // row and are saved together with it. The command text and key fields of the detail are set
    // before it is attached.
    cdsDatos->AddDetail(cdsLineas, QStringLiteral("ID"), QStringLiteral("LIN_FIC_ID"));

    auto* l = new QVBoxLayout(Cuerpo());
    txtNombre = new TWzEditAvancat(Cuerpo());
    txtNombre->setObjectName(QStringLiteral("txtNombre"));
    txtNombre->SetDataSource(dsDatos, QStringLiteral("FIC_NOMBRE"));
    txtImporte = new TWzEditAvancat(Cuerpo());
    txtImporte->setObjectName(QStringLiteral("txtImporte"));
    // A typed point turns into a comma: the keys 12.5 show as "12,5", while the column receives
    // the number 12.5.
    txtImporte->SetCanviarPuntsPerComes(true);
    txtImporte->SetDataSource(dsDatos, QStringLiteral("FIC_IMPORTE"));
    l->addWidget(txtNombre);
    l->addWidget(txtImporte);
  }
  // The base checks run first and end the validation if they fail. A name made only of blanks
  // counts as missing because it is trimmed before the test. The notice is shown here, so a caller
  // that gets false has no need to add a message of its own.
  bool Validar() override {
    if (!TfrmFicha::Validar()) return false;
    if (cdsDatos->FieldByName(QStringLiteral("FIC_NOMBRE"))->AsString().trimmed().isEmpty()) {
      MostrarAviso(QStringLiteral("Falta el nombre"));
      return false;
    }
    return true;
  }
  // Adds a line in memory and posts it to the detail dataset; nothing reaches the server until the
  // card is saved. LIN_FIC_ID is NOT NULL but is not set here, because the master-detail link has
  // to supply it.
  void AnadirLinea(const QString& texto) {
    cdsLineas->Append();
    cdsLineas->FieldByName(QStringLiteral("ID_LINEA"))->SetValue(++ultimaLinea);
    cdsLineas->FieldByName(QStringLiteral("LIN_TEXTO"))->SetValue(texto);
    cdsLineas->Post();
  }
  TClientDataSet* cdsLineas;
  TWzEditAvancat* txtNombre;
  TWzEditAvancat* txtImporte;
  // Shared by all cards of the test program, so line keys do not repeat between cards. It is
  // incremented before use: the first line gets 1001.
  inline static int ultimaLinea = 1000;
};

// A note: six-character key, no soft delete, no shop.
class TfrmNotaPrueba : public TfrmFicha {
 public:
  // No key procedure and no detail are set, and TS_NOTAS has neither a hidden flag nor a shop
  // column. That makes this card the counterpart for the tests of physical deletion, the hidden
  // shop panel and the missing generated key.
  explicit TfrmNotaPrueba(QWidget* owner) : TfrmFicha(owner) {
    setWindowTitle(QStringLiteral("Nota"));
    cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM TS_NOTAS WHERE NOT_ID = :ID"));
    auto* l = new QVBoxLayout(Cuerpo());
    txtTexto = new TWzEditAvancat(Cuerpo());
    txtTexto->setObjectName(QStringLiteral("txtTexto"));
    txtTexto->SetDataSource(dsDatos, QStringLiteral("NOT_TEXTO"));
    l->addWidget(txtTexto);
  }
  TWzEditAvancat* txtTexto;
};

class Ficha : public ::testing::Test {
 protected:
  // The order matters: globals are reset before the version numbers are set, and the tables,
  // procedure and rows exist before the data module connects. The fatal assertions stop a test at
  // once if the database or the data module is not usable.
  void SetUp() override {
    ReiniciarGlobales();
    VersionMayor = LENTORA_VERSION_MAJOR;
    VersionMenor = LENTORA_VERSION_MINOR;
    VersionRevision = LENTORA_VERSION_PATCH;
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    bd.Definir("CREATE TABLE TS_FICHAS (ID BIGINT NOT NULL PRIMARY KEY, FIC_NOMBRE VARCHAR(60), "
                "ID_EMPRESA BIGINT, FIC_OCULTO SMALLINT, FIC_IMPORTE NUMERIC(15,2), "
                "CONSTRAINT UQ_TS_FICHAS UNIQUE (FIC_NOMBRE))");
    bd.Definir("CREATE TABLE TS_LINEAS (ID_LINEA BIGINT NOT NULL PRIMARY KEY, LIN_FIC_ID BIGINT NOT NULL "
                "REFERENCES TS_FICHAS (ID) ON DELETE CASCADE, LIN_TEXTO VARCHAR(40))");
    bd.Definir("CREATE TABLE TS_NOTAS (NOT_ID BIGINT NOT NULL PRIMARY KEY, NOT_TEXTO VARCHAR(40))");
    bd.Definir("CREATE GENERATOR TS_FICHAS_GEN");
    // The procedure adds 1 to the generator before returning it, so the first new card of each
    // test receives 42.
    bd.Definir("SET GENERATOR TS_FICHAS_GEN TO 41");
    bd.Definir("CREATE PROCEDURE TS_FICHAS_AutoInc RETURNS (NOU_VALOR BIGINT) AS "
                "BEGIN NOU_VALOR = GEN_ID(TS_FICHAS_GEN, 1); END");
    // The seeded keys follow the pattern of generated ones, a number times 100 plus site 1. They
    // stay far below 4201, the first key a new card gets, so they cannot clash with it. The three
    // names matter too: several tests type one of them to break the unique constraint.
    bd.Ejecutar("INSERT INTO TS_FICHAS VALUES (101, 'Primera', 101, 0, 10)");
    bd.Ejecutar("INSERT INTO TS_FICHAS VALUES (201, 'Segunda', 101, 0, 20)");
    bd.Ejecutar("INSERT INTO TS_FICHAS VALUES (301, 'Tercera', 101, 0, 30)");
    bd.Ejecutar("INSERT INTO TS_NOTAS VALUES (7, 'Nota siete')");
    // The ini has to be in place before DataModuleCreate, which runs below with this same test
    // folder as its program folder.
    bd.EscribirIni();
    datos = std::make_unique<TdmData>();
    datos->SetCarpetaPrograma(bd.Carpeta());
    ASSERT_TRUE(datos->DataModuleCreate({"Lentora"}));
    // The global is a plain pointer and the fixture keeps the ownership through datos, which is
    // why TearDown clears it before the module is destroyed.
    dmData = datos.get();
    // With no MDI area the cards open as windows of their own. A test that needs an area installs
    // its own function over this one, and the next SetUp puts the null one back.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    // The function reads the member each time it is called, so a test changes the rights by
    // assigning derechos before it opens a card.
    ProveedorDerechosFicha() = [this] { return derechos; };
  }
  // The rights function captured this fixture, so it is replaced before the fixture goes away.
  // Cards waiting for deletion are destroyed next, while the data module and the database they use
  // still exist.
  void TearDown() override {
    ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (dmData == datos.get()) dmData = nullptr;
  }
  // Closing a card only schedules its deletion, and no event loop runs between the steps of a
  // test. Sending the deferred deletes by hand destroys those cards now, so that a QPointer to
  // them becomes null.
  static void Liberados() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // Replaces the content as a user would: Ctrl+A selects the old text and the first key overwrites
  // it. Because real key events are used, a read-only edit ignores them, which the test of the
  // modify right depends on.
  static void Escribir(QWidget* w, const QString& texto) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, texto);
  }
  // Reads the stored name through the test database instead of the card's dataset, so it tells
  // what was really written and not what is still pending in the card.
  QVariant Nombre(qint64 id) { return bd.Valor("SELECT FIC_NOMBRE FROM TS_FICHAS WHERE ID = ?", {id}); }

  TBaseDatosPrueba bd;
  std::unique_ptr<TdmData> datos;
  TDerechos derechos = TDerechos::Todos();
  // Stands in for the user at the message boxes: it keeps the messages shown and gives the answers
  // queued with Respuestas. Answers must be queued before the action that asks.
  TRespondedorPrueba r;
};

TEST_F(Ficha, NewRecordTakesSiteKeyShopAndVisibleFlag) {
  QPointer<TfrmFichaPrueba> f = TfrmFicha::CreateNueva<TfrmFichaPrueba>(nullptr);
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsInsert);
  // NOU_VALOR 42 x MaxUbicaciones 100 + site 1.
  EXPECT_EQ(f->Clave(), 42 * MaxUbicaciones + IdUbicacion);
  // The remainder gives the site back: 4201 % 100 = 1.
  EXPECT_EQ(f->Clave() % MaxUbicaciones, IdUbicacion);
  EXPECT_EQ(f->CampoClave, "ID");
  EXPECT_EQ(f->CampoOculto, "FIC_OCULTO");
  EXPECT_EQ(f->CampoOptica, "ID_EMPRESA");
  EXPECT_EQ(f->cdsDatos->FieldByName("ID_EMPRESA")->AsLargeInt(), IdOptica);
  EXPECT_EQ(f->cdsDatos->FieldByName("FIC_OCULTO")->AsInteger(), 0);
  EXPECT_EQ(f->windowTitle(), "Ficha de prueba (Añadiendo)");
  EXPECT_EQ(f->PanelTienda->text(), NombreOptica);
  // With both arguments false the card closes without saving and without asking, even though a
  // record is being inserted. The tests use it to discard a card.
  f->CerrarConfirmando(false, false);
  Liberados();
  EXPECT_TRUE(f.isNull());
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TS_FICHAS").toInt(), 3);  // nothing written
}

// The whole path of a save: typed values and two lines are held in the card, one click writes
// them, and then both callbacks run. The second half repeats it for a row that already exists.
TEST_F(Ficha, SaveWritesRowAndLinesInOneApplyAndHandsBackTheKey) {
  std::vector<qint64> claves;
  int refrescos = 0;
  auto* f = TfrmFicha::CreateNuevaAlGuardarClave<TfrmFichaPrueba>(nullptr, [&](qint64 id) { claves.push_back(id); },
                                                                  nullptr);
  // The callback without a key is assigned after opening and works next to the one that receives
  // the key, so a single save must notify both.
  f->AlGuardar = [&] { ++refrescos; };
  Escribir(f->txtNombre, "Gafas de sol");
  Escribir(f->txtImporte, "12.5");
  EXPECT_EQ(f->txtImporte->text(), "12,5");
  f->AnadirLinea("Montura");
  f->AnadirLinea("Cristales");
  // The key is assigned when the insert begins, so it can be read before the save and used
  // afterwards to find the row.
  const qint64 id = f->Clave();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);

  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Nombre(id).toString(), "Gafas de sol");
  EXPECT_DOUBLE_EQ(bd.Valor("SELECT FIC_IMPORTE FROM TS_FICHAS WHERE ID = ?", {id}).toDouble(), 12.5);
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TS_LINEAS WHERE LIN_FIC_ID = ?", {id}).toInt(), 2);
  EXPECT_EQ(claves, std::vector<qint64>{id});
  EXPECT_EQ(refrescos, 1);
  EXPECT_EQ(f->windowTitle(), "Ficha de prueba");
  EXPECT_FALSE(f->HayCambios());

  // A change to the saved row: caption, then F3 writes it.
  Escribir(f->txtNombre, "Gafas graduadas");
  EXPECT_EQ(f->windowTitle(), "Ficha de prueba (Modificando)");
  // F3 is sent to the edit that still has the focus. The text just typed must therefore reach the
  // dataset without the user leaving the field.
  QTest::keyClick(f->txtNombre, Qt::Key_F3);
  EXPECT_EQ(Nombre(id).toString(), "Gafas graduadas");
  // The callback runs for the insert and again for the update, both times with a card that stays
  // open.
  EXPECT_EQ(claves.size(), 2u);
  f->Cerrar();
}

// A refused save must leave everything ready for another try: values, lines, insert state and
// title. The card is refused twice and then corrected, to show that the failed attempts leave
// nothing behind in the tables.
TEST_F(Ficha, ServerRefusalShowsItsMessageKeepsTheValuesAndRunsNoCallback) {
  int llamadas = 0;
  auto* f = TfrmFicha::CreateNuevaAlGuardarClave<TfrmFichaPrueba>(nullptr, [&](qint64) { ++llamadas; }, nullptr);
  Escribir(f->txtNombre, "Primera");  // the name is unique in the table
  f->AnadirLinea("Línea");
  const qint64 id = f->Clave();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);

  ASSERT_EQ(r.Mensajes().size(), 1u);
  const QString aviso = r.Mensajes()[0].texto;
  // The card puts its own introduction first and the server's text after it. The constraint name
  // checked next can come only from the server.
  EXPECT_TRUE(aviso.startsWith("No se han podido guardar los Datos." + SaltosLinea(2) + "Error: ")) << aviso.toStdString();
  EXPECT_TRUE(aviso.contains("UQ_TS_FICHAS")) << aviso.toStdString();  // the server's own words
  EXPECT_EQ(llamadas, 0);
  EXPECT_EQ(f->txtNombre->text(), "Primera");
  EXPECT_EQ(f->cdsLineas->RecordCount(), 1);
  EXPECT_TRUE(f->HayCambios());
  EXPECT_EQ(f->windowTitle(), "Ficha de prueba (Añadiendo)");
  EXPECT_FALSE(f->Guardar(false));  // still refused, still nothing written
  // The line would have been acceptable by itself, but it goes in the same apply as its card, so
  // the refusal of the card keeps it out too.
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TS_LINEAS").toInt(), 0);

  // Corrected, the same row and line go in once.
  Escribir(f->txtNombre, "Cuarta");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Nombre(id).toString(), "Cuarta");
  // The count is 1 after three attempts: the pending line was kept through the two refusals and
  // then inserted a single time.
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TS_LINEAS WHERE LIN_FIC_ID = ?", {id}).toInt(), 1);
  EXPECT_EQ(llamadas, 1);
  f->Cerrar();
}

// The empty name is caught by Validar before anything is sent, so the one message is the card's
// own. The record stays in insert state and the table keeps its three rows.
TEST_F(Ficha, ValidationStopsTheSaveWithItsOwnMessage) {
  auto* f = TfrmFicha::CreateNueva<TfrmFichaPrueba>(nullptr);
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(r.Textos(), QStringList{"Falta el nombre"});
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsInsert);
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TS_FICHAS").toInt(), 3);
  f->CerrarConfirmando(false, false);
}

// Runs the same unsaved change through the exit button, Esc and the close box. Si saves and
// closes, No drops and closes, and Cancelar leaves the card open with its typing; the stored name
// after each case tells which of them took place.
TEST_F(Ficha, ClosingWithChangesAsksAndObeysByEveryWay) {
  enum Via { Boton, Escape, Aspa };
  struct Caso {
    Via via;
    Respuesta respuesta;
    bool abierta;
    const char* nombre;  // stored afterwards
  };
  const Caso casos[] = {
      {Boton, Respuesta::Si, false, "Cambiada"},    {Boton, Respuesta::No, false, "Primera"},
      {Boton, Respuesta::Cancelar, true, "Primera"}, {Escape, Respuesta::Cancelar, true, "Primera"},
      {Aspa, Respuesta::Cancelar, true, "Primera"},  {Escape, Respuesta::Si, false, "Cambiada"},
      {Aspa, Respuesta::No, false, "Primera"},
  };
  for (const Caso& c : casos) {
    // Cases answered with Si leave "Cambiada" in the row, so each case starts by restoring the
    // name it compares with.
    bd.Ejecutar("UPDATE TS_FICHAS SET FIC_NOMBRE = 'Primera' WHERE ID = 101");
    QPointer<TfrmFichaPrueba> f = TfrmFicha::CreateConId<TfrmFichaPrueba>(nullptr, 101);
    Escribir(f->txtNombre, "Cambiada");
    f->txtNombre->setModified(false);  // Esc inside a changed edit belongs to the edit
    // The answer is queued first because the question appears during the click, key or close below
    // and needs its reply at that moment.
    r.Respuestas({c.respuesta});
    switch (c.via) {
      case Boton: QTest::mouseClick(f->btnSortir, Qt::LeftButton); break;
      case Escape: QTest::keyClick(f, Qt::Key_Escape); break;
      case Aspa: f->close(); break;
    }
    // Without this the closed cards would still exist and the QPointer check would take them for
    // open ones.
    Liberados();
    SCOPED_TRACE(testing::Message() << "via " << c.via << " respuesta " << int(c.respuesta));
    EXPECT_EQ(r.Mensajes().back().texto, "¿ Desea guardar los cambios ?");
    EXPECT_EQ(r.Mensajes().back().tipo, TipoMensaje::ConfirmarCancelar);
    EXPECT_EQ(!f.isNull(), c.abierta);
    EXPECT_EQ(Nombre(101).toString(), c.nombre);
    // Only the Cancelar cases reach this block. The typed text must still be pending, and the card
    // is then discarded so that the next case opens a new one.
    if (f) {
      EXPECT_EQ(f->txtNombre->text(), "Cambiada");
      EXPECT_TRUE(f->HayCambios());
      f->CerrarConfirmando(false, false);
      Liberados();
    }
  }
  // Without changes nothing is asked.
  const size_t antes = r.Mensajes().size();
  QPointer<TfrmFichaPrueba> f = TfrmFicha::CreateConId<TfrmFichaPrueba>(nullptr, 101);
  QTest::keyClick(f, Qt::Key_Escape);
  Liberados();
  EXPECT_TRUE(f.isNull());
  EXPECT_EQ(r.Mensajes().size(), antes);
}

// Answering Si is not enough to close: row 201 already has the name, the server refuses the save,
// and the close has to be called off or the typed text would be lost.
TEST_F(Ficha, FailedSaveOnClosingKeepsTheCardOpen) {
  QPointer<TfrmFichaPrueba> f = TfrmFicha::CreateConId<TfrmFichaPrueba>(nullptr, 101);
  Escribir(f->txtNombre, "Segunda");  // taken by row 201
  r.Respuestas({Respuesta::Si});
  f->close();
  Liberados();
  ASSERT_FALSE(f.isNull());
  EXPECT_TRUE(r.Contiene("No se han podido guardar los Datos."));
  EXPECT_EQ(f->txtNombre->text(), "Segunda");
  f->CerrarConfirmando(false, false);
}

// The same button deletes in two ways, depending on the columns of the table. With a FIC_OCULTO
// column the row is kept and marked 1; without one it is removed from the table.
TEST_F(Ficha, DeleteSoftWithFlagHardWithout) {
  int refrescos = 0;
  QPointer<TfrmFichaPrueba> f = TfrmFicha::CreateConIdAlGuardar<TfrmFichaPrueba>(nullptr, 201, [&] { ++refrescos; }, nullptr);
  // F4 leads to the same question as the button. Answering No must leave both the flag and the
  // card untouched.
  r.Respuestas({Respuesta::No});
  QTest::keyClick(f, Qt::Key_F4);
  EXPECT_EQ(bd.Valor("SELECT FIC_OCULTO FROM TS_FICHAS WHERE ID = 201").toInt(), 0);
  ASSERT_FALSE(f.isNull());
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnBorrar, Qt::LeftButton);
  Liberados();
  EXPECT_EQ(r.Mensajes().back().texto, "¿ Desea eliminar esta Ficha ?");
  EXPECT_EQ(bd.Valor("SELECT FIC_OCULTO FROM TS_FICHAS WHERE ID = 201").toInt(), 1);
  // Deleting also runs the after-save callback, so the window that opened the card can refresh its
  // list. The count is 1 because the attempt answered with No did not run it.
  EXPECT_EQ(refrescos, 1);
  EXPECT_TRUE(f.isNull());

  int borradas = 0;
  QPointer<TfrmNotaPrueba> n = TfrmFicha::CreateConIdAlGuardar<TfrmNotaPrueba>(nullptr, 7, [&] { ++borradas; }, nullptr);
  EXPECT_EQ(n->CampoClave, "NOT_ID");
  EXPECT_TRUE(n->CampoOculto.isEmpty());
  EXPECT_TRUE(n->PanelTienda->isHidden());
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(n->btnBorrar, Qt::LeftButton);
  Liberados();
  // The only seeded note is gone, so the count drops from 1 to 0 where a soft delete would have
  // left it at 1.
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TS_NOTAS").toInt(), 0);
  EXPECT_EQ(borradas, 1);
  EXPECT_TRUE(n.isNull());
}

TEST_F(Ficha, WithoutModifyRightTheRowCannotBeChanged) {
  // The second value is the right to modify and the third the right to add. Here the first of
  // those is taken away and the other is kept, which the last part of the test needs.
  derechos = {true, false, true, true, true, true};
  auto* f = TfrmFicha::CreateConId<TfrmFichaPrueba>(nullptr, 101);
  EXPECT_TRUE(f->btnGuardar->isHidden());
  EXPECT_TRUE(f->txtNombre->isReadOnly());
  Escribir(f->txtNombre, "Otra");
  EXPECT_EQ(f->txtNombre->text(), "Primera");
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsBrowse);
  // The save button is hidden, so F3 has nothing to trigger.
  QTest::keyClick(f, Qt::Key_F3);
  try {
    // The right is enforced by the dataset as well as by the edits. Code that calls Edit directly
    // gets an EFicha, and the row stays in browse state.
    f->cdsDatos->Edit();  // code is stopped too
    ADD_FAILURE() << "edit allowed";
  } catch (const EFicha& e) {
    EXPECT_EQ(e.Mensaje(), "No tiene permisos para Modificar");
  }
  EXPECT_FALSE(f->HayCambios());
  EXPECT_EQ(Nombre(101).toString(), "Primera");
  // A new row may still be typed: adding is its own right.
  QTest::keyClick(f, Qt::Key_F2);
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsInsert);
  // Whether an edit is read-only follows the state of the record: the same field that was locked
  // on row 101 accepts text once a new row is being inserted.
  EXPECT_FALSE(f->txtNombre->isReadOnly());
  f->CerrarConfirmando(false, false);
}

// First checks which buttons each set of rights leaves on an open card, then that a card which may
// not be opened throws and leaves no window behind.
TEST_F(Ficha, RightsHideButtonsAndStopTheOpening) {
  struct TfrmConImpresion : TfrmFichaPrueba {  // a card that prints shows its button at design
    // The button is shown during construction, so it counts as part of the card's design and the
    // rights decide whether it stays. The plain example card does not show it.
    explicit TfrmConImpresion(QWidget* o) : TfrmFichaPrueba(o) { btnImprimir->show(); }
  };
  struct Caso {
    TDerechos d;
    bool nou, guardar, borrar, imprimir;
  };
  const Caso casos[] = {
      {{true, true, true, true, true, true}, true, true, true, true},
      {{true, true, false, true, true, true}, false, true, true, true},
      {{true, true, true, false, false, true}, true, true, false, false},
  };
  for (const Caso& c : casos) {
    derechos = c.d;
    auto* f = TfrmFicha::CreateConId<TfrmConImpresion>(nullptr, 101);
    EXPECT_EQ(!f->btnNou->isHidden(), c.nou);
    // Saving stays available in all three cases, including the one without the right to add,
    // because the right to modify is enough to need the button.
    EXPECT_EQ(!f->btnGuardar->isHidden(), c.guardar);
    EXPECT_EQ(!f->btnBorrar->isHidden(), c.borrar);
    EXPECT_EQ(!f->btnImprimir->isHidden(), c.imprimir);
    // A key never reaches a hidden button.
    QTest::keyClick(f, Qt::Key_F2);
    // F2 starts a new row just where the button is visible. In the second case it is hidden, so
    // the dataset must not enter insert state.
    EXPECT_EQ(f->cdsDatos->State() == TDataSetState::dsInsert, c.nou);
    f->CerrarConfirmando(false, false);
  }
  // Without the right to add, opening a new record is refused with its own message. With no rights
  // at all, even opening an existing row is refused, with a different one.
  derechos = {true, true, false, true, true, true};
  try {
    TfrmFicha::CreateNueva<TfrmFichaPrueba>(nullptr);
    ADD_FAILURE() << "opened";
  } catch (const EFicha& e) {
    EXPECT_EQ(e.Mensaje(), "No tiene Permisos");
  }
  derechos = TDerechos::Ninguno();
  try {
    TfrmFicha::CreateConId<TfrmFichaPrueba>(nullptr, 101);
    ADD_FAILURE() << "opened";
  } catch (const EFicha& e) {
    EXPECT_EQ(e.Mensaje(), "Sin permisos");
  }
  // A card whose opening failed may still be waiting for deletion. Those are destroyed first, so
  // that the count below finds only cards that were really left behind.
  Liberados();
  const auto ventanas = QApplication::topLevelWidgets();
  EXPECT_EQ(std::count_if(ventanas.begin(), ventanas.end(), [](QWidget* w) { return qobject_cast<TfrmFicha*>(w) != nullptr; }), 0);
}

// A card may show buttons in FormCreate, after the toolbar was built. The rights must still be
// able to hide them, and a later application must bring back those the card had asked for.
TEST_F(Ficha, ButtonsShownInFormCreateStayAsFarAsTheRightsAllow) {
  struct TfrmImprimeAlCrear : TfrmFichaPrueba {  // shows its print buttons once it is built
    explicit TfrmImprimeAlCrear(QWidget* o) : TfrmFichaPrueba(o) {}
    void FormCreate() override {
      TfrmFichaPrueba::FormCreate();
      btnImprimir->show();
      btnDisenador->show();
    }
  };
  struct Caso {
    bool alAbrir;               // the print right when the card opens
    std::vector<bool> despues;  // the print right at each later application (a lock, a new login)
  };
  // The second case opens without the print right, so the buttons are hidden although FormCreate
  // showed them. Applying again without it keeps them hidden; granting it afterwards shows them,
  // which requires the card to remember that it wanted them.
  const Caso casos[] = {{true, {true, false, true}}, {false, {false, true}}};
  for (const Caso& c : casos) {
    derechos = TDerechos::Todos();
    derechos.Imprimir = c.alAbrir;
    auto* f = TfrmFicha::CreateConId<TfrmImprimeAlCrear>(nullptr, 101);
    EXPECT_EQ(f->btnImprimir->isVisible(), c.alAbrir);
    EXPECT_EQ(f->btnDisenador->isVisible(), c.alAbrir);
    EXPECT_TRUE(f->btnGuardar->isVisible()) << "the rest of the toolbar keeps its design";
    for (const bool imprimir : c.despues) {
      // The rights are changed on the open card itself. The fixture's value would affect only
      // cards opened later.
      f->Derechos.Imprimir = imprimir;
      f->AplicarDerechos();
      EXPECT_EQ(f->btnImprimir->isVisible(), imprimir) << "opened with " << c.alAbrir;
      EXPECT_EQ(f->btnDisenador->isVisible(), imprimir) << "opened with " << c.alAbrir;
    }
    f->CerrarConfirmando(false, false);
  }
  Liberados();
}

TEST_F(Ficha, NavigationAsksAndAFailedSaveKeepsTheChanges) {
  // This is the list of the window that opened the card. The navigation buttons move through it in
  // ID order, 101, 201, 301, so card and list have to stay on the same row.
  TClientDataSet lista;
  lista.SetConnectionName(TdmData::NombreConexion);
  lista.SetCommandText("SELECT ID, FIC_NOMBRE FROM TS_FICHAS ORDER BY ID");
  lista.Open();
  auto* f = TfrmFicha::CreateConIdAlGuardar<TfrmFichaPrueba>(nullptr, 101, nullptr, &lista);
  EXPECT_TRUE(f->btnSeguent->isEnabled());

  // Yes, but the server refuses: the card stays on its row with what was typed.
  Escribir(f->txtNombre, "Tercera");
  // Row 301 already has the typed name, so the save asked for by this answer fails and the move
  // must be given up.
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnSeguent, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("No se han podido guardar los Datos."));
  EXPECT_EQ(f->Clave(), 101);
  EXPECT_EQ(f->txtNombre->text(), "Tercera");
  // The list must not run ahead of the card: if it were already on 201, the next click would skip
  // that row.
  EXPECT_EQ(lista.FieldByName("ID")->AsLargeInt(), 101);

  // No: the changes are dropped and the next row is shown.
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(f->btnSeguent, Qt::LeftButton);
  EXPECT_EQ(f->Clave(), 201);
  EXPECT_EQ(f->txtNombre->text(), "Segunda");
  EXPECT_FALSE(f->HayCambios());
  EXPECT_EQ(f->windowTitle(), "Ficha de prueba");
  EXPECT_EQ(Nombre(101).toString(), "Primera");

  // Yes with a good value writes it before moving; no change, no question.
  Escribir(f->txtNombre, "Segunda bis");
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnUltim, Qt::LeftButton);
  // The changed row is written before the card leaves it. The jump to the last row then goes to
  // 301, and the return to the first needs no answer because nothing has changed.
  EXPECT_EQ(Nombre(201).toString(), "Segunda bis");
  EXPECT_EQ(f->Clave(), 301);
  QTest::mouseClick(f->btnPrimer, Qt::LeftButton);
  EXPECT_EQ(f->Clave(), 101);
  f->Cerrar();
}

// The related lists of the row 201 cannot be read.
class TfrmFichaFalla201 : public TfrmFichaPrueba {
 public:
  using TfrmFichaPrueba::TfrmFichaPrueba;
  // Fails after the base work is done, while row 201 is being opened. The other rows open
  // normally, so a test can show both the failure and the recovery.
  void RefrescarRelacionats() override {
    TfrmFichaPrueba::RefrescarRelacionats();
    if (Clave() == 201) throw EDatabaseError("lock time-out on wait transaction");
  }
};

TEST_F(Ficha, ARowThatFailsToOpenIsToldAndTheCardStaysOnItsRow) {
  TClientDataSet lista;
  lista.SetConnectionName(TdmData::NombreConexion);
  lista.SetCommandText("SELECT ID, FIC_NOMBRE FROM TS_FICHAS ORDER BY ID");
  lista.Open();
  auto* f = TfrmFicha::CreateConIdAlGuardar<TfrmFichaFalla201>(nullptr, 101, nullptr, &lista);
  QTest::mouseClick(f->btnSeguent, Qt::LeftButton);
  // A single message is expected: the failure is told once, and returning to the previous row adds
  // nothing to it.
  ASSERT_EQ(r.Mensajes().size(), 1u);
  // The server's words, as the user reads them.
  EXPECT_EQ(r.Mensajes()[0].texto,
            QString::fromUtf8("Otro puesto está modificando este mismo registro. Espere a que termine y repita la operación."));
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Error);
  EXPECT_TRUE(f->cdsDatos->Active());
  // The dataset had already been asked for row 201 when the error came, so the card has to bring
  // row 101 back with its values and leave the list on it as well.
  EXPECT_EQ(f->Clave(), 101);
  EXPECT_EQ(f->txtNombre->text(), "Primera");
  EXPECT_EQ(lista.FieldByName("ID")->AsLargeInt(), 101);
  // The card still moves to rows that open.
  QTest::mouseClick(f->btnUltim, Qt::LeftButton);
  EXPECT_EQ(f->Clave(), 301);
  EXPECT_EQ(f->txtNombre->text(), "Tercera");
  f->Cerrar();
}

// The callback throws after the row has been written. Guardar still returns true because the save
// itself succeeded, and the error is shown to the user in readable words instead of leaving the
// card.
TEST_F(Ficha, AFailingAfterSaveCallbackIsToldAndTheRecordIsSaved) {
  auto* f = TfrmFicha::CreateConIdAlGuardar<TfrmFichaPrueba>(
      nullptr, 101, [] { throw EDatabaseError("lock conflict on no wait transaction"); }, nullptr);
  Escribir(f->txtNombre, "Primera bis");
  EXPECT_TRUE(f->Guardar(false));
  EXPECT_EQ(Nombre(101).toString(), "Primera bis");
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8(
                            "Otro puesto está modificando este mismo registro. Espere a que termine y repita la operación.")});
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Error);
  f->Cerrar();
}

// Create takes no key and starts no record, so the base card serves as a plain window. Its dataset
// stays closed, F2 cannot start a row, and closing it asks nothing.
TEST_F(Ficha, ToolWindowHasOnlyTheExitButtonAndNoRecord) {
  QPointer<TfrmFicha> f = TfrmFicha::Create(nullptr);
  EXPECT_FALSE(f->cdsDatos->Active());
  EXPECT_FALSE(f->btnSortir->isHidden());
  for (QToolButton* b : {f->btnNou, f->btnGuardar, f->btnBorrar, f->btnPrimer, f->btnUltim, f->btnImprimir})
    EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
  QTest::keyClick(f, Qt::Key_F2);
  EXPECT_FALSE(f->cdsDatos->Active());
  QTest::mouseClick(f->btnSortir, Qt::LeftButton);
  Liberados();
  EXPECT_TRUE(f.isNull());
  EXPECT_TRUE(r.Mensajes().empty());
}

TEST_F(Ficha, HistoryEntryIsDisabledUntilTheHistoryExists) {
  struct TfrmConHistorico : TfrmFichaPrueba {
    // A table number other than the default is what makes the history entry visible.
    explicit TfrmConHistorico(QWidget* o) : TfrmFichaPrueba(o) { TablaHistorico = 12; }
  };
  auto* sin = TfrmFicha::CreateConId<TfrmFichaPrueba>(nullptr, 101);
  EXPECT_FALSE(sin->mnuHistorico->isVisible());
  sin->Cerrar();
  auto* con = TfrmFicha::CreateConId<TfrmConHistorico>(nullptr, 101);
  EXPECT_TRUE(con->mnuHistorico->isVisible());
  EXPECT_FALSE(con->mnuHistorico->isEnabled());
  std::pair<int, qint64> abierto{0, 0};
  Servicios().Marco.AbrirHistoricoFicha = [&](int t, qint64 id) { abierto = {t, id}; };
  // The entry is enabled by hand because triggering a disabled action does nothing. The handler
  // must then receive the card's table number and its key, here 12 and 101.
  con->mnuHistorico->setEnabled(true);
  con->mnuHistorico->trigger();
  EXPECT_EQ(abierto, std::make_pair(12, qint64(101)));
  // The handler holds a reference to a local variable of this test, so it is removed before the
  // test ends.
  Servicios().Marco.AbrirHistoricoFicha = nullptr;
  con->Cerrar();
}

TEST_F(Ficha, ChangeOfShopSetsTheColumnAndThePanel) {
  bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL, EMP_OCULTO) VALUES (201, 'Sucursal', 1)");
  // Replaces the shop chooser with one that answers 201 at once, as if the user had picked that
  // shop.
  Servicios().Marco.ElegirOptica = [](QWidget*) { return std::optional<qint64>(201); };
  auto* f = TfrmFicha::CreateConId<TfrmFichaPrueba>(nullptr, 101);
  f->mnuCambiarOptica->trigger();
  EXPECT_EQ(f->cdsDatos->FieldByName("ID_EMPRESA")->AsLargeInt(), 201);
  EXPECT_EQ(f->PanelTienda->text(), "Sucursal");  // a hidden shop still shows its name
  // Choosing a shop changes only the record in the card. The stored column becomes 201 with this
  // save.
  EXPECT_TRUE(f->Guardar(false));
  EXPECT_EQ(bd.Valor("SELECT ID_EMPRESA FROM TS_FICHAS WHERE ID = 101").toLongLong(), 201);
  Servicios().Marco.ElegirOptica = nullptr;
  f->Cerrar();
}

// The caller needs no knowledge of the card's class: it holds an opening function and passes the
// owner, the key and the two callbacks in one structure. This is how a class picked while the
// program runs can be opened.
TEST_F(Ficha, ClassChosenAtRunTimeOpensByKey) {
  const TAbrirFicha clase = TfrmFicha::Apertura<TfrmNotaPrueba>();
  qint64 guardada = 0;
  auto* f = qobject_cast<TfrmFicha*>(clase({nullptr, 7, nullptr, [&](const QVariant& id) { guardada = id.toLongLong(); }}));
  // The test card declares no Q_OBJECT, so qobject_cast can recognise it only as a TfrmFicha. The
  // exact class has to be checked with dynamic_cast.
  ASSERT_NE(dynamic_cast<TfrmNotaPrueba*>(f), nullptr);
  // The edit is looked up by object name because the pointer is of the base type, which has no
  // txtTexto member.
  auto* txt = f->findChild<TWzEditAvancat*>("txtTexto");
  ASSERT_NE(txt, nullptr);
  EXPECT_EQ(txt->text(), "Nota siete");
  Escribir(txt, "Nota cambiada");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(guardada, 7);
  EXPECT_EQ(bd.Valor("SELECT NOT_TEXTO FROM TS_NOTAS WHERE NOT_ID = 7").toString(), "Nota cambiada");
  f->Cerrar();
}

// Two windows open the same stored row by key: one card, brought to the front with its typing,
// telling each caller of its saves once, and never a caller that has gone. A new row, another
// row and a card that is closing get cards of their own.
TEST_F(Ficha, AStoredRowOpenedAgainBringsItsOpenCardToTheFront) {
  QMdiArea area;
  area.show();
  AreaMDIFichas() = [&area] { return &area; };
  // Opens the example card through the same function on each call, so the tests below differ only
  // in owner, key and callbacks. An invalid key means a new record.
  auto abrir = [](QWidget* propietario, const QVariant& id, std::function<void()> alGuardar = {},
                  std::function<void(const QVariant&)> alGuardarClave = {}) {
    TAperturaFicha a;
    a.propietario = propietario;
    a.id = id;
    a.alGuardar = std::move(alGuardar);
    a.alGuardarClave = std::move(alGuardarClave);
    return dynamic_cast<TfrmFicha*>(TfrmFicha::Apertura<TfrmFichaPrueba>()(a));
  };
  QWidget lista;
  // Held by pointer so that this caller can be destroyed in the middle of the test while its card
  // stays open.
  auto cliente = std::make_unique<QWidget>();
  int avisosLista = 0, avisosCliente = 0;
  qint64 claveCliente = 0;
  auto* f = dynamic_cast<TfrmFichaPrueba*>(abrir(&lista, 101, [&] { ++avisosLista; }));
  ASSERT_NE(f, nullptr);
  Escribir(f->txtNombre, "Primera corregida");
  TfrmFicha* otra = abrir(&lista, 201);
  ASSERT_NE(otra, nullptr);
  EXPECT_NE(otra, f);
  EXPECT_EQ(area.activeSubWindow()->widget(), otra);

  // The same caller asks twice. It must get the same card both times and be registered once,
  // otherwise a save would notify it two times.
  for (int vez = 0; vez < 2; ++vez)
    EXPECT_EQ(abrir(cliente.get(), 101, [&] { ++avisosCliente; }, [&](const QVariant& k) { claveCliente = k.toLongLong(); }),
              f);
  EXPECT_EQ(abrir(&lista, 101, [&] { ++avisosLista; }), f);
  // Five openings have given two windows, one for row 101 and one for row 201.
  EXPECT_EQ(area.subWindowList().size(), 2);
  EXPECT_EQ(area.activeSubWindow()->widget(), f);
  EXPECT_EQ(f->txtNombre->text(), "Primera corregida");
  EXPECT_TRUE(f->HayCambios());
  EXPECT_TRUE(r.Mensajes().empty());
  // Bringing the card to the front neither saves nor reloads it: the typing is still pending and
  // the table holds the old name.
  EXPECT_EQ(Nombre(101).toString(), "Primera");

  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Nombre(101).toString(), "Primera corregida");
  EXPECT_EQ(avisosLista, 1);
  EXPECT_EQ(avisosCliente, 1);
  EXPECT_EQ(claveCliente, 101);

  // The callbacks of this caller refer to a window that is now destroyed. The next save must skip
  // them and still notify the list, whose count goes from 1 to 2.
  cliente.reset();
  Escribir(f->txtNombre, "Primera otra vez");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Nombre(101).toString(), "Primera otra vez");
  EXPECT_EQ(avisosLista, 2);
  EXPECT_EQ(avisosCliente, 1) << "the window that has gone is not called";

  TfrmFicha* nueva = abrir(&lista, QVariant());
  ASSERT_NE(nueva, nullptr);
  EXPECT_NE(nueva, f);
  EXPECT_EQ(area.subWindowList().size(), 3);
  // The deferred deletes are deliberately not sent here, so the closing card still exists when row
  // 101 is asked for again.
  f->CerrarConfirmando(false, false);
  TfrmFicha* despues = abrir(&lista, 101);
  ASSERT_NE(despues, nullptr);
  EXPECT_NE(despues, f) << "a closing card is not reused";
  EXPECT_EQ(despues->Clave(), 101);
  // The remaining cards are discarded while the area that contains them is still alive.
  for (QMdiSubWindow* w : area.subWindowList())
    if (auto* x = qobject_cast<TfrmFicha*>(w->widget())) x->CerrarConfirmando(false, false);
  Liberados();
}

}  // namespace

namespace {

TEST_F(Ficha, ANewCardIsTypedIntoAtOnceAndSavesWhatTheFocusedEditHolds) {
  auto* f = TfrmFicha::CreateNueva<TfrmFichaPrueba>(nullptr);
  // Keyboard focus belongs to the active window, so without this step focusWidget would not tell
  // where the card starts.
  QApplication::setActiveWindow(f);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), f->txtNombre);
  const qint64 id = f->Clave();
  QTest::keyClicks(QApplication::focusWidget(), "Tecleado");
  // Unlike a mouse click, click() moves no focus, so the edit gets no chance to hand over its text
  // on leaving. The save itself has to collect it.
  f->btnGuardar->click();  // the focus does not leave the edit
  EXPECT_EQ(bd.Valor("SELECT FIC_NOMBRE FROM TS_FICHAS WHERE ID = ?", {id}).toString(), "Tecleado");
  f->CerrarConfirmando(false, false);
  Liberados();
}

// Inside the area the user closes the subwindow and not the card. The question must appear all the
// same, and both windows have to stay or go together.
TEST_F(Ficha, InTheMdiAreaTheCloseBoxAsksTooAndEscInAChangedEditStays) {
  QMdiArea area;
  area.show();
  AreaMDIFichas() = [&area] { return &area; };
  QPointer<TfrmNotaPrueba> n = TfrmFicha::CreateNueva<TfrmNotaPrueba>(nullptr);
  ASSERT_EQ(area.subWindowList().size(), 1);
  QPointer<QMdiSubWindow> sub = area.subWindowList().first();
  EXPECT_EQ(sub->widget(), n.data());
  EXPECT_EQ(n->Clave(), -1);  // no key procedure: the key is the card's own business
  n->txtTexto->setFocus();
  QTest::keyClicks(n->txtTexto, "Nueva");
  EXPECT_TRUE(n->txtTexto->isModified());
  QTest::keyClick(n->txtTexto, Qt::Key_Escape);  // belongs to the edit being typed in
  EXPECT_TRUE(r.Mensajes().empty());

  r.Respuestas({Respuesta::Cancelar});
  // Cancelar must stop the close of the subwindow too; otherwise the card would remain without a
  // frame around it.
  sub->close();
  Liberados();
  ASSERT_FALSE(n.isNull());
  EXPECT_FALSE(sub.isNull());
  EXPECT_EQ(n->txtTexto->text(), "Nueva");
  r.Respuestas({Respuesta::No});
  sub->close();
  Liberados();
  EXPECT_TRUE(n.isNull());
  EXPECT_TRUE(sub.isNull());
  // Only the seeded note is left, so the new one was dropped without being written.
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TS_NOTAS").toInt(), 1);
}

}  // namespace

TEST_F(Ficha, RightsComeFromPendingThenTheOpeningCardThenTheLastAction) {
  // The source of the rights is chosen in a fixed order: forced ones that are waiting, then those
  // of the card acting as owner, then the ones given by the fixture's function.
  derechos = {true, false, true, false, true, false};  // the last action's
  auto* abridor = TfrmFicha::CreateConId<TfrmFichaPrueba>(nullptr, 101);
  auto* hija = TfrmFicha::CreateConId<TfrmFichaPrueba>(abridor, 201);
  EXPECT_EQ(hija->ObtenerDerechos(), abridor->ObtenerDerechos()) << "a card opened from a card inherits its rights";
  ForzarDerechosFicha(true, true, true, true, true, true);
  // This card also has the opener as its owner, yet it receives full rights, which shows that the
  // forced ones come before inheritance.
  auto* forzada = TfrmFicha::CreateConId<TfrmFichaPrueba>(abridor, 301);
  EXPECT_EQ(forzada->ObtenerDerechos(), TDerechos::Todos()) << "pending rights go first";
  auto* siguiente = TfrmFicha::CreateConId<TfrmFichaPrueba>(nullptr, 301);
  EXPECT_EQ(siguiente->ObtenerDerechos(), derechos) << "pending rights are used once";
  // The cards opened from the first one are closed before it, because it is their owner.
  for (TfrmFicha* f : {forzada, siguiente, hija, abridor}) f->CerrarConfirmando(false, false);
}

namespace {

// A card whose fields are combo boxes: one typed into, one chosen from.
class TfrmComboPrueba : public TfrmFicha {
 public:
  explicit TfrmComboPrueba(QWidget* owner) : TfrmFicha(owner) {
    setWindowTitle(QStringLiteral("Ficha con listas"));
    cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM TS_FICHAS WHERE ID = :ID"));
    spGeneraID.StoredProcName = QStringLiteral("TS_FICHAS_AutoInc");
    auto* l = new QVBoxLayout(Cuerpo());
    cmbNombre = new TWzComboAvancat(Cuerpo());
    cmbNombre->setObjectName(QStringLiteral("cmbNombre"));
    cmbNombre->addItems({QStringLiteral("Primera"), QStringLiteral("Otra")});
    cmbNombre->SetDataSource(dsDatos, QStringLiteral("FIC_NOMBRE"));
    cmbImporte = new TWzComboAvancat(Cuerpo());
    cmbImporte->setObjectName(QStringLiteral("cmbImporte"));
    // A list that cannot be edited accepts a choice but no typed text, which gives the second kind
    // of change the test below needs.
    cmbImporte->setEditable(false);
    cmbImporte->addItems({QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30")});
    cmbImporte->SetDataSource(dsDatos, QStringLiteral("FIC_IMPORTE"));
    l->addWidget(cmbNombre);
    l->addWidget(cmbImporte);
  }
  TWzComboAvancat* cmbNombre;
  TWzComboAvancat* cmbImporte;
};

// Esc in a combo box: typed text belongs to the box (as in an edit), so the card stays and asks
// nothing; a choice made from the list is a change like any other, so closing asks first and
// Cancelar keeps it. With the list open, Esc only closes the list.
TEST_F(Ficha, EscInAComboBoxKeepsTypedTextAndAsksBeforeClosingOverAChoice) {
  struct Caso {
    const char* combo;
    bool teclear;  // type a text, else choose the next entry with the arrow key
    bool pregunta;
    const char* nombre;
    const char* importe;
  };
  // The text case appends X to "Primera" and expects no question. The list case moves from 10 to
  // the next entry, 20, and expects one. In both, the other field must keep its stored value.
  const Caso casos[] = {{"cmbNombre", true, false, "PrimeraX", "10"}, {"cmbImporte", false, true, "Primera", "20"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.combo);
    QPointer<TfrmComboPrueba> f = TfrmFicha::CreateConId<TfrmComboPrueba>(nullptr, 101);
    QApplication::setActiveWindow(f);
    auto* combo = f->findChild<QComboBox*>(c.combo);
    ASSERT_ALCANZABLE(combo);
    combo->setFocus();
    QApplication::processEvents();
    if (c.teclear) {
      // Moves the cursor to the end and drops the selection. With the text selected, the X would
      // replace the name instead of giving "PrimeraX".
      combo->lineEdit()->end(false);
      QTest::keyClicks(QApplication::focusWidget(), "X");
    } else {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    const size_t antes = r.Mensajes().size();
    // An answer is queued only where a question is expected, so none is left over for a later
    // step.
    if (c.pregunta) r.Respuestas({Respuesta::Cancelar});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    Liberados();
    ASSERT_FALSE(f.isNull());
    ASSERT_EQ(r.Mensajes().size(), antes + (c.pregunta ? 1 : 0));
    if (c.pregunta) {
      EXPECT_EQ(r.Mensajes().back().texto, "¿ Desea guardar los cambios ?");
    }
    EXPECT_EQ(f->cmbNombre->currentText(), c.nombre);
    EXPECT_EQ(f->cmbImporte->currentText(), c.importe);
    EXPECT_TRUE(f->HayCambios());
    EXPECT_EQ(Nombre(101).toString(), "Primera");

    // With its list open, Esc belongs to the list.
    combo->showPopup();
    QApplication::processEvents();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    QWidget* lista = QApplication::activePopupWidget();
    // The key goes to whatever has the focus inside the open list, or to the list window itself
    // when nothing does.
    QTest::keyClick(lista->focusWidget() ? lista->focusWidget() : lista, Qt::Key_Escape);
    QApplication::processEvents();
    Liberados();
    ASSERT_FALSE(f.isNull());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The count has not moved since the first Esc: closing the list asks nothing and leaves the
    // card open.
    EXPECT_EQ(r.Mensajes().size(), antes + (c.pregunta ? 1 : 0));

    // Leaving the box and pressing Esc on the card asks, and No drops the change.
    r.Respuestas({Respuesta::No});
    // Tab takes the focus out of the box, so the next Esc is no longer the box's own. The focus
    // must land on another control of the same card, or the key would not reach it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), combo);
    ASSERT_TRUE(f->isAncestorOf(QApplication::focusWidget())) << QApplication::focusWidget()->metaObject()->className();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    Liberados();
    EXPECT_TRUE(f.isNull());
    EXPECT_EQ(r.Mensajes().back().texto, "¿ Desea guardar los cambios ?");
    EXPECT_EQ(Nombre(101).toString(), "Primera");
    // Reached only if the card failed to close. It is discarded so that the next case does not
    // start with a leftover card.
    if (f) {
      f->CerrarConfirmando(false, false);
      Liberados();
    }
  }
}

// A new card starts where a person types: not on the key shown at the top of the card (it
// holds the generated code), but on the first empty field.
TEST_F(Ficha, ANewCardStartsOnTheFirstEmptyFieldNotOnTheKey) {
  struct TfrmConCodigo : TfrmFichaPrueba {
    explicit TfrmConCodigo(QWidget* o) : TfrmFichaPrueba(o) {
      txtCodigo = new TWzEditAvancat(Cuerpo());
      txtCodigo->setObjectName(QStringLiteral("txtCodigo"));
      txtCodigo->SetDataSource(dsDatos, QStringLiteral("ID"));
      // The code is inserted above the name and put first in the tab order. A card that simply
      // focused its first field would therefore start on the key.
      static_cast<QVBoxLayout*>(Cuerpo()->layout())->insertWidget(0, txtCodigo);
      setTabOrder(txtCodigo, txtNombre);
      setTabOrder(txtNombre, txtImporte);
    }
    TWzEditAvancat* txtCodigo;
  };
  QPointer<TfrmConCodigo> f = TfrmFicha::CreateNueva<TfrmConCodigo>(nullptr);
  QApplication::setActiveWindow(f);
  QApplication::processEvents();
  const qint64 id = f->Clave();
  bool codigoAntes = false;  // the code comes before the name in tab order
  // Walks the focus chain from the card until it meets the name or comes back to the start. It
  // proves that the code really comes first, without which the focus check below would show
  // nothing.
  for (QWidget* w = f->nextInFocusChain(); w != f->txtNombre && w != f; w = w->nextInFocusChain())
    codigoAntes = codigoAntes || w == f->txtCodigo;
  ASSERT_TRUE(codigoAntes);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "txtNombre");
  QTest::keyClicks(QApplication::focusWidget(), "Ana");
  // The typing went to the name, so the code still shows the generated key.
  EXPECT_EQ(f->txtCodigo->text(), QString::number(id));
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Nombre(id).toString(), "Ana");
  f->CerrarConfirmando(false, false);
  Liberados();
}

}  // namespace
