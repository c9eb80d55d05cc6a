// The line editor driven like a person, over a small document card with two kinds of nested
// lines (with soft delete, and without) and a summary row the card writes in the same
// transaction as the document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/ClientDataSet.h"
#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/FichaDetalle.h"
#include "frame/forms/WzControles.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"
#include "Version.h"

namespace {

// The document: a name, its lines (numbered by the card), its notes, and a summary row with
// the number of lines, written after the document in the same transaction.
class TfrmDocumentoPrueba : public TfrmFicha {
 public:
  // The nested sets are attached to cdsDatos here, in the constructor, so they are already in
  // place when the card opens or adds a document. The summary set is left apart on purpose of
  // saving: GrabarDatos handles it by itself.
  explicit TfrmDocumentoPrueba(QWidget* owner) : TfrmFicha(owner) {
    setWindowTitle(QStringLiteral("Documento"));
    cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM TP_DOCS WHERE ID = :ID"));
    spGeneraID.StoredProcName = QStringLiteral("TP_DOCS_AutoInc");
    cdsLineas = Detalle("cdsLineas", "SELECT * FROM TP_LINEAS WHERE LIN_DOC_ID = :ID ORDER BY LIN_ID", "LIN_DOC_ID");
    cdsNotas = Detalle("cdsNotas", "SELECT * FROM TP_NOTAS WHERE NOT_DOC_ID = :ID ORDER BY NOT_ID", "NOT_DOC_ID");
    // Runs for each new line, whoever inserts it. RecordCount() does not include the row still
    // being inserted, so the first line of an empty document gets 0 + 1 = 1 and the second gets 2.
    // Lines marked as hidden still count.
    cdsLineas->AfterInsert = [this](TClientDataSet& d) {
      d.FieldByName(QStringLiteral("LIN_NUMERO"))->SetValue(cdsLineas->RecordCount() + 1);
    };
    // Not added as a detail of cdsDatos, so its changes stay in its own log and must be applied
    // separately. That is why a failed save leaves 3 changes in cdsDatos and 1 here.
    cdsResumen = new TClientDataSet(this);
    cdsResumen->setObjectName(QStringLiteral("cdsResumen"));
    cdsResumen->SetConnectionName(cdsDatos->ConnectionName());
    cdsResumen->SetCommandText(QStringLiteral("SELECT * FROM TP_RESUMEN WHERE RES_ID = :ID"));
    cdsResumen->SetKeyFields(QStringLiteral("RES_ID"));
    auto* l = new QVBoxLayout(Cuerpo());
    txtNombre = new TWzEditAvancat(Cuerpo());
    txtNombre->setObjectName(QStringLiteral("txtNombre"));
    txtNombre->SetDataSource(dsDatos, QStringLiteral("DOC_NOMBRE"));
    l->addWidget(txtNombre);
  }
  // Creates a set owned by the card and ties its column to the document's ID. As a detail it
  // shares the document's change log: a new document with two lines counts 1 + 2 = 3 changes, and
  // they reach the database only when the document is saved.
  TClientDataSet* Detalle(const char* nombre, const char* sql, const char* columna) {
    auto* d = new TClientDataSet(this);
    d->setObjectName(QString::fromLatin1(nombre));
    d->SetConnectionName(cdsDatos->ConnectionName());
    d->SetCommandText(QString::fromLatin1(sql));
    cdsDatos->AddDetail(d, QStringLiteral("ID"), QString::fromLatin1(columna));
    return d;
  }
  // Saves document, nested rows and summary as one unit. The transaction is opened before the base
  // class saves, so that save falls inside it, and leaving before Commit undoes everything written
  // so far.
  bool GrabarDatos() override {
    try {
      // Declared inside the try block, so it is destroyed before the catch body runs. The rollback
      // is therefore over by the time the error is reported, and no transaction stays open while
      // the user reads the message.
      TTransaccion t(cdsDatos->ConnectionName());
      if (!TfrmFicha::GrabarDatos()) return false;
      const qint64 id = Clave();
      cdsResumen->ParamByName(QStringLiteral("ID")).SetValue(id);
      // After a refused save the set is still open and holds the row that was not written. The
      // retry then finds it not empty and edits that pending row instead of appending a second one
      // with the same key.
      if (!cdsResumen->Active()) cdsResumen->Open();
      if (cdsResumen->IsEmpty()) {
        cdsResumen->Append();
        cdsResumen->FieldByName(QStringLiteral("RES_ID"))->SetValue(id);
      } else {
        cdsResumen->Edit();
      }
      // Counts the rows held by the card, so it includes lines marked as hidden but not yet
      // removed from the set.
      cdsResumen->FieldByName(QStringLiteral("RES_LINEAS"))->SetValue(cdsLineas->RecordCount());
      cdsResumen->Post();
      cdsResumen->ApplyUpdates(0);
      t.Commit();
      return true;
    } catch (const EReconcileError& e) {
      // Hands the error to the card's own handler, which shows it, and returns false so that the
      // caller knows nothing was saved. The change logs are left as they were, ready for another
      // try. Other kinds of exception pass through.
      cdsDatosReconcileError(e);
      return false;
    }
  }
  TClientDataSet* cdsLineas;
  TClientDataSet* cdsNotas;
  TClientDataSet* cdsResumen;
  TWzEditAvancat* txtNombre;
};

// The editor of a line: its text, which may not be empty.
class TfrmLineaPrueba : public TfrmFichaDetalle {
 public:
  explicit TfrmLineaPrueba(QWidget* owner) : TfrmFichaDetalle(owner) {
    setWindowTitle(QStringLiteral("Línea"));
    // Supplies the number from which the key of a new line is built; editing an existing line does
    // not need it.
    spGeneraID.StoredProcName = QStringLiteral("TP_LINEAS_AutoInc");
    auto* l = new QVBoxLayout(Cuerpo());
    txtTexto = new TWzEditAvancat(Cuerpo());
    txtTexto->setObjectName(QStringLiteral("txtTexto"));
    txtTexto->SetDataSource(dsDatos, QStringLiteral("LIN_TEXTO"));
    l->addWidget(txtTexto);
  }
  // The base checks go first and their refusal ends the matter. The text is read from the field,
  // not from the control, and is trimmed, so a line of blanks is refused just like an empty one.
  bool Validar() override {
    if (!TfrmFichaDetalle::Validar()) return false;
    if (cdsDatos->FieldByName(QStringLiteral("LIN_TEXTO"))->AsString().trimmed().isEmpty()) {
      MostrarAviso(QStringLiteral("Falta el texto"));
      return false;
    }
    return true;
  }
  // Only counts the calls, so that a test can see that moving to another line asked for a refresh.
  void RefrescarRelacionats() override { ++refrescos; }
  TWzEditAvancat* txtTexto;
  int refrescos = 0;
};

// The editor of a note: no soft delete, keys given by the caller.
class TfrmNotaPrueba : public TfrmFichaDetalle {
 public:
  explicit TfrmNotaPrueba(QWidget* owner) : TfrmFichaDetalle(owner) { setWindowTitle(QStringLiteral("Nota")); }
};

// Each test gets its own tables, data module and rights. The cards find these through global
// pointers and provider functions, so SetUp installs them and TearDown takes down those that point
// into the fixture.
class FichaDetalle : public ::testing::Test {
 protected:
  void SetUp() override {
    ReiniciarGlobales();
    VersionMayor = LENTORA_VERSION_MAJOR;
    VersionMenor = LENTORA_VERSION_MINOR;
    VersionRevision = LENTORA_VERSION_PATCH;
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    bd.Definir("CREATE TABLE TP_DOCS (ID BIGINT NOT NULL PRIMARY KEY, DOC_NOMBRE VARCHAR(60), ID_EMPRESA BIGINT)");
    bd.Definir("CREATE TABLE TP_LINEAS (LIN_ID BIGINT NOT NULL PRIMARY KEY, LIN_DOC_ID BIGINT NOT NULL "
                "REFERENCES TP_DOCS (ID) ON DELETE CASCADE, LIN_NUMERO INTEGER, LIN_TEXTO VARCHAR(40), LIN_OCULTO SMALLINT)");
    // Unlike TP_LINEAS, this table has no hidden flag column, so the editor finds none and
    // deleting a note removes the row.
    bd.Definir("CREATE TABLE TP_NOTAS (NOT_ID BIGINT NOT NULL PRIMARY KEY, NOT_DOC_ID BIGINT NOT NULL "
                "REFERENCES TP_DOCS (ID) ON DELETE CASCADE, NOT_TEXTO VARCHAR(40))");
    bd.Definir("CREATE TABLE TP_RESUMEN (RES_ID BIGINT NOT NULL PRIMARY KEY, RES_LINEAS INTEGER)");
    bd.Definir("CREATE GENERATOR TP_DOCS_GEN");
    bd.Definir("CREATE GENERATOR TP_LINEAS_GEN");
    // GEN_ID adds 1 before returning, so the first new document draws 11 and, with the next
    // generator, the first new line draws 501.
    bd.Definir("SET GENERATOR TP_DOCS_GEN TO 10");
    bd.Definir("SET GENERATOR TP_LINEAS_GEN TO 500");
    bd.Definir("CREATE PROCEDURE TP_DOCS_AutoInc RETURNS (NOU_VALOR BIGINT) AS BEGIN NOU_VALOR = GEN_ID(TP_DOCS_GEN, 1); END");
    bd.Definir("CREATE PROCEDURE TP_LINEAS_AutoInc RETURNS (NOU_VALOR BIGINT) AS BEGIN NOU_VALOR = GEN_ID(TP_LINEAS_GEN, 1); END");
    bd.Ejecutar("INSERT INTO TP_DOCS VALUES (101, 'Guardado', 101)");
    bd.Ejecutar("INSERT INTO TP_LINEAS VALUES (1001, 101, 1, 'Uno', 0)");
    bd.Ejecutar("INSERT INTO TP_LINEAS VALUES (1101, 101, 2, 'Dos', 0)");
    bd.Ejecutar("INSERT INTO TP_LINEAS VALUES (1201, 101, 3, 'Tres', 0)");
    bd.Ejecutar("INSERT INTO TP_NOTAS VALUES (7, 101, 'Nota')");
    bd.EscribirIni();
    datos = std::make_unique<TdmData>();
    datos->SetCarpetaPrograma(bd.Carpeta());
    ASSERT_TRUE(datos->DataModuleCreate({"Lentora"}));
    // A plain pointer to the module that the fixture owns; TearDown must clear it before that
    // module is destroyed.
    dmData = datos.get();
    // With no MDI area the cards open as separate windows. Setting it here also clears whatever an
    // earlier test may have left.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    // The lambda reads derechos when it is called, so a test can change the rights after SetUp, as
    // long as it does so before creating its card.
    ProveedorDerechosFicha() = [this] { return derechos; };
  }
  void TearDown() override {
    // The provider set in SetUp captures this fixture, so it is replaced before the fixture goes
    // away.
    ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };
    // Closed forms still waiting to be deleted go now, while the data module and the database
    // exist.
    Liberados();
    if (dmData == datos.get()) dmData = nullptr;
  }
  // Carries out pending deleteLater calls at once. The tests run no event loop of their own, so
  // without this a closed form would still exist when its QPointer is checked.
  static void Liberados() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // Replaces the content as a person would, by selecting all and typing over it. An empty text
  // would type nothing and leave the old content in place, so clearing a field needs the Delete
  // key instead.
  static void Escribir(QWidget* w, const QString& texto) {
    w->setFocus();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, texto);
  }
  int Cuenta(const char* sql) { return bd.Valor(QString::fromLatin1(sql)).toInt(); }
  TfrmLineaPrueba* NuevaLinea(TfrmDocumentoPrueba* f) {
    return TfrmFichaDetalle::CreateNueva<TfrmLineaPrueba>(f, f->cdsLineas, f->cdsDatos);
  }

  // Declared before the data module, so it is destroyed after it.
  TBaseDatosPrueba bd;
  std::unique_ptr<TdmData> datos;
  TDerechos derechos = TDerechos::Todos();
  TRespondedorPrueba r;
};

TEST_F(FichaDetalle, FirstLineOfANewDocumentPostsItIntoTheLogAndWritesNothingUntilTheCardSaves) {
  auto* f = TfrmFicha::CreateNueva<TfrmDocumentoPrueba>(nullptr);
  Escribir(f->txtNombre, "Pedido nuevo");
  // The key is already assigned before anything is saved, which lets the test look for the same
  // document in the database later.
  const qint64 doc = f->Clave();
  QPointer<TfrmLineaPrueba> e = NuevaLinea(f);
  // The document was posted into the card's change log and is back in edit.
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsEdit);
  // Inserted describes the row against the database, while the edit state describes the cursor:
  // the row is in the log and is being edited again.
  EXPECT_EQ(f->cdsDatos->UpdateStatus(), TUpdateStatus::usInserted);
  EXPECT_EQ(e->cdsDatos->State(), TDataSetState::dsInsert);
  EXPECT_EQ(e->windowTitle(), "Línea (Añadiendo)");
  // TfrmLineaPrueba sets neither name; the editor works out both from the line's data set.
  EXPECT_EQ(e->CampoClave, "LIN_ID");
  EXPECT_EQ(e->CampoOculto, "LIN_OCULTO");
  // The card's own after-insert handler numbered it; the key, parent key and flag are set.
  EXPECT_EQ(e->cdsDatos->FieldByName("LIN_NUMERO")->AsInteger(), 1);
  EXPECT_EQ(e->cdsDatos->FieldByName("LIN_DOC_ID")->AsLargeInt(), doc);
  // The generator starts at 500, so its first value is 501. Multiplying by MaxUbicaciones leaves
  // room to add IdUbicacion, which keeps the keys of different locations apart.
  EXPECT_EQ(e->cdsDatos->FieldByName("LIN_ID")->AsLargeInt(), 501 * MaxUbicaciones + IdUbicacion);
  EXPECT_EQ(e->cdsDatos->FieldByName("LIN_OCULTO")->AsInteger(), 0);

  Escribir(e->txtTexto, "Montura");
  QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(e->windowTitle(), "Línea");
  // The card's lines show it at once; the database holds nothing yet.
  ASSERT_EQ(f->cdsLineas->RecordCount(), 1);
  EXPECT_EQ(f->cdsLineas->FieldByName("LIN_TEXTO")->AsString(), "Montura");
  // The counts of 1 and 3 are the rows inserted by SetUp.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM TP_DOCS"), 1);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM TP_LINEAS"), 3);

  // A second line through the new button, then the card's save writes all of it once.
  QTest::mouseClick(e->btnNou, Qt::LeftButton);
  Escribir(e->txtTexto, "Cristales");
  r.Respuestas({Respuesta::Si});  // the close asks first
  QTest::mouseClick(e->btnSortir, Qt::LeftButton);
  Liberados();
  EXPECT_TRUE(e.isNull());
  ASSERT_EQ(f->cdsLineas->RecordCount(), 2);
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(bd.Valor("SELECT DOC_NOMBRE FROM TP_DOCS WHERE ID = ?", {doc}).toString(), "Pedido nuevo");
  // LIST joins the rows in the order of the inner query, so this also proves that the lines were
  // numbered 1 and 2 in the order they were typed.
  EXPECT_EQ(bd.Valor("SELECT LIST(LIN_TEXTO, '|') FROM (SELECT LIN_TEXTO FROM TP_LINEAS WHERE LIN_DOC_ID = ? ORDER BY LIN_NUMERO)",
                     {doc}).toString(), "Montura|Cristales");
  EXPECT_EQ(bd.Valor("SELECT RES_LINEAS FROM TP_RESUMEN WHERE RES_ID = ?", {doc}).toInt(), 2);
  f->CerrarConfirmando(false, false);
}

TEST_F(FichaDetalle, CancellingALineLeavesTheDocumentUntouched) {
  auto* f = TfrmFicha::CreateConId<TfrmDocumentoPrueba>(nullptr, 101);
  ASSERT_EQ(f->cdsLineas->RecordCount(), 3);
  f->cdsLineas->First();
  auto* e = TfrmFichaDetalle::CreateEditar<TfrmLineaPrueba>(f, f->cdsLineas, f->cdsDatos);
  EXPECT_EQ(e->txtTexto->text(), "Uno");
  Escribir(e->txtTexto, "Cambiado");
  EXPECT_EQ(e->windowTitle(), "Línea (Modificando)");
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsEdit);  // the card sees the pending line
  r.Respuestas({Respuesta::No});
  QTest::keyClick(e->txtTexto, Qt::Key_Escape);  // a modified text keeps Esc for itself
  // Escape neither closed the editor nor used up the queued answer, so this click is what asks,
  // and No drops the change.
  QTest::mouseClick(e->btnSortir, Qt::LeftButton);
  Liberados();
  EXPECT_EQ(f->cdsLineas->FieldByName("LIN_TEXTO")->AsString(), "Uno");
  // The discarded line leaves no entry in the log, and neither does the document, although it had
  // been put into edit.
  EXPECT_EQ(f->cdsDatos->ChangeCount(), 0);
  EXPECT_EQ(f->cdsDatos->FieldByName("DOC_NOMBRE")->AsString(), "Guardado");

  // A new line declined at the close leaves no row behind.
  auto* n = NuevaLinea(f);
  Escribir(n->txtTexto, "Sobra");
  r.Respuestas({Respuesta::No});
  n->Cerrar();
  Liberados();
  EXPECT_EQ(f->cdsLineas->RecordCount(), 3);
  EXPECT_EQ(f->cdsDatos->ChangeCount(), 0);
  EXPECT_EQ(bd.Valor("SELECT LIST(LIN_TEXTO, '|') FROM (SELECT LIN_TEXTO FROM TP_LINEAS ORDER BY LIN_ID)").toString(),
            "Uno|Dos|Tres");
  f->CerrarConfirmando(false, false);
}

TEST_F(FichaDetalle, ARefusalInTheDocumentSaveWritesNothingKeepsWhatWasTypedAndTheNextSaveWritesOnce) {
  bd.Definir("CREATE TABLE TP_CONTROL (RECHAZAR SMALLINT)");
  bd.Ejecutar("INSERT INTO TP_CONTROL VALUES (1)");
  bd.Definir("CREATE EXCEPTION TP_RECHAZO 'Resumen rechazado por el servidor'");
  // The trigger reads the flag on each insert, so the test can later let the same row through by
  // changing TP_CONTROL alone.
  bd.Definir("CREATE TRIGGER TP_RESUMEN_BI FOR TP_RESUMEN BEFORE INSERT AS BEGIN "
              "IF ((SELECT RECHAZAR FROM TP_CONTROL) = 1) THEN EXCEPTION TP_RECHAZO; END");
  auto* f = TfrmFicha::CreateNueva<TfrmDocumentoPrueba>(nullptr);
  Escribir(f->txtNombre, "Con rechazo");
  const qint64 doc = f->Clave();
  for (const char* texto : {"Primera", "Segunda"}) {
    auto* e = NuevaLinea(f);
    Escribir(e->txtTexto, QString::fromUtf8(texto));
    QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
    // The line has just been saved into the card, so closing asks nothing and no answer is queued.
    QTest::mouseClick(e->btnSortir, Qt::LeftButton);
  }
  Liberados();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);

  // The document and its lines were written before the summary was refused: all rolled back.
  ASSERT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(r.Mensajes()[0].texto.startsWith("No se han podido guardar los Datos.")) << r.Mensajes()[0].texto.toStdString();
  EXPECT_TRUE(r.Contiene("Resumen rechazado por el servidor"));
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM TP_DOCS"), 1);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM TP_LINEAS"), 3);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM TP_RESUMEN"), 0);
  // Nothing of the user's is lost: the typed name, the lines and the change logs stay.
  EXPECT_EQ(f->txtNombre->text(), "Con rechazo");
  // One inserted document plus two inserted lines, all still pending after the rollback.
  EXPECT_EQ(f->cdsDatos->ChangeCount(), 3);
  EXPECT_EQ(f->cdsResumen->ChangeCount(), 1);
  EXPECT_TRUE(f->HayCambios());
  // A null result means that the failed save left no transaction open on the connection, so the
  // next one starts its own.
  EXPECT_EQ(TTransaccion::Abierta(f->cdsDatos->ConnectionName()), nullptr);

  bd.Ejecutar("UPDATE TP_CONTROL SET RECHAZAR = 0");
  // F3 saves like the button. The message count stays at 1, the earlier refusal, and the exact row
  // counts below would reveal anything written twice.
  QTest::keyClick(f->txtNombre, Qt::Key_F3);
  EXPECT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TP_DOCS WHERE ID = ?", {doc}).toInt(), 1);
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM TP_LINEAS WHERE LIN_DOC_ID = ?", {doc}).toInt(), 2);
  EXPECT_EQ(bd.Valor("SELECT RES_LINEAS FROM TP_RESUMEN WHERE RES_ID = ?", {doc}).toInt(), 2);
  EXPECT_EQ(f->cdsDatos->ChangeCount(), 0);
  EXPECT_FALSE(f->HayCambios());
  f->CerrarConfirmando(false, false);
}

TEST_F(FichaDetalle, SoftDeleteMarksTheLineAndMovesToTheNext) {
  auto* f = TfrmFicha::CreateConId<TfrmDocumentoPrueba>(nullptr, 101);
  f->cdsLineas->First();
  auto* e = TfrmFichaDetalle::CreateEditar<TfrmLineaPrueba>(f, f->cdsLineas, f->cdsDatos);
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(e->btnBorrar, Qt::LeftButton);
  EXPECT_EQ(r.Textos(), QStringList{"¿ Desea eliminar esta Ficha ?"});
  EXPECT_EQ(e->txtTexto->text(), "Dos");
  // The marked line stays in the set and can still be found; the editor has merely moved on to the
  // next one.
  ASSERT_TRUE(f->cdsLineas->Locate("LIN_ID", 1001));
  EXPECT_EQ(f->cdsLineas->FieldByName("LIN_OCULTO")->AsInteger(), 1);
  EXPECT_EQ(f->cdsLineas->RecordCount(), 3);
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsEdit);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM TP_LINEAS WHERE LIN_OCULTO = 1"), 0);
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Cuenta("SELECT LIN_OCULTO FROM TP_LINEAS WHERE LIN_ID = 1001"), 1);
  f->CerrarConfirmando(false, false);
}

// With no hidden flag the note is really removed from the set, and as no other note is left to
// show, the editor closes itself.
TEST_F(FichaDetalle, DeletingTheLastLineClosesTheEditor) {
  auto* f = TfrmFicha::CreateConId<TfrmDocumentoPrueba>(nullptr, 101);
  ASSERT_EQ(f->cdsNotas->RecordCount(), 1);
  QPointer<TfrmNotaPrueba> e = TfrmFichaDetalle::CreateEditar<TfrmNotaPrueba>(f, f->cdsNotas, f->cdsDatos);
  EXPECT_EQ(e->CampoClave, "NOT_ID");
  EXPECT_TRUE(e->CampoOculto.isEmpty());
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(e->btnBorrar, Qt::LeftButton);
  Liberados();
  EXPECT_TRUE(e.isNull());
  EXPECT_EQ(f->cdsNotas->RecordCount(), 0);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM TP_NOTAS"), 1);  // until the card saves
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM TP_NOTAS"), 0);
  f->CerrarConfirmando(false, false);
}

TEST_F(FichaDetalle, MovingWithPendingChangesAsksAndALineThatFailsStays) {
  auto* f = TfrmFicha::CreateConId<TfrmDocumentoPrueba>(nullptr, 101);
  f->cdsLineas->First();
  QPointer<TfrmLineaPrueba> e = TfrmFichaDetalle::CreateEditar<TfrmLineaPrueba>(f, f->cdsLineas, f->cdsDatos);
  // Taken as a baseline, because opening the editor may already have refreshed; only the increase
  // matters.
  const int refrescos = e->refrescos;
  Escribir(e->txtTexto, "Descartado");
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(e->btnSeguent, Qt::LeftButton);
  EXPECT_EQ(r.Textos(), QStringList{"¿ Desea Guardar los cambios ?"});
  EXPECT_EQ(e->txtTexto->text(), "Dos");
  EXPECT_GT(e->refrescos, refrescos);  // refreshed for the new line
  ASSERT_TRUE(f->cdsLineas->Locate("LIN_ID", 1001));
  EXPECT_EQ(f->cdsLineas->FieldByName("LIN_TEXTO")->AsString(), "Uno");

  Escribir(e->txtTexto, "Dos bis");
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(e->btnSeguent, Qt::LeftButton);
  EXPECT_EQ(e->txtTexto->text(), "Tres");
  ASSERT_TRUE(f->cdsLineas->Locate("LIN_ID", 1101));
  EXPECT_EQ(f->cdsLineas->FieldByName("LIN_TEXTO")->AsString(), "Dos bis");

  // An empty text is refused: the editor stays on the line, and closing keeps it open.
  e->txtTexto->setFocus();
  // Escribir cannot be used to empty the field, since with no text to type it would only select
  // the old one.
  QTest::keyClick(e->txtTexto, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(e->txtTexto, Qt::Key_Delete);
  // One answer for the move and one for the close. Both times the user agrees to save and Validar
  // refuses, which gives the two messages counted at the end.
  r.Respuestas({Respuesta::Si, Respuesta::Si});
  QTest::mouseClick(e->btnPrimer, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("Falta el texto"));
  EXPECT_EQ(e->cdsDatos->FieldByName("LIN_ID")->AsLargeInt(), 1201);
  EXPECT_EQ(e->cdsDatos->State(), TDataSetState::dsEdit);
  QTest::mouseClick(e->btnSortir, Qt::LeftButton);
  Liberados();
  ASSERT_FALSE(e.isNull());
  EXPECT_EQ(r.Textos().count("Falta el texto"), 2);
  f->CerrarConfirmando(false, false);
}

TEST_F(FichaDetalle, EscapeClosesTheEditorUnlessTheTextBeingTypedIsChanged) {
  auto* f = TfrmFicha::CreateConId<TfrmDocumentoPrueba>(nullptr, 101);
  QPointer<TfrmLineaPrueba> e = TfrmFichaDetalle::CreateEditar<TfrmLineaPrueba>(f, f->cdsLineas, f->cdsDatos);
  Escribir(e->txtTexto, "Uno y medio");
  QTest::keyClick(e->txtTexto, Qt::Key_Escape);
  Liberados();
  ASSERT_FALSE(e.isNull());
  QTest::mouseClick(e->btnGuardar, Qt::LeftButton);  // saved: the text is no longer pending
  EXPECT_EQ(f->cdsLineas->FieldByName("LIN_TEXTO")->AsString(), "Uno y medio");
  // With the focus off the text control, Escape reaches the form, which closes without a question
  // because nothing is pending.
  e->setFocus();
  QTest::keyClick(e, Qt::Key_Escape);
  Liberados();
  EXPECT_TRUE(e.isNull());
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  f->CerrarConfirmando(false, false);
}

TEST_F(FichaDetalle, ClosingTheCardFreesItsEditor) {
  QPointer<TfrmDocumentoPrueba> f = TfrmFicha::CreateConId<TfrmDocumentoPrueba>(nullptr, 101);
  QPointer<TfrmLineaPrueba> e = TfrmFichaDetalle::CreateEditar<TfrmLineaPrueba>(f, f->cdsLineas, f->cdsDatos);
  Escribir(e->txtTexto, "Pendiente");
  // The card closes while the line is still being typed; its editor must go with it and the text
  // must not reach the table.
  f->CerrarConfirmando(false, false);
  Liberados();
  EXPECT_TRUE(f.isNull());
  EXPECT_TRUE(e.isNull());
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM TP_LINEAS WHERE LIN_TEXTO = 'Pendiente'"), 0);
}

TEST_F(FichaDetalle, InTheMainWindowsAreaTheEditorGoesWithItsCard) {
  QMdiArea area;
  AreaMDIFichas() = [&area] { return &area; };
  QPointer<TfrmDocumentoPrueba> f = TfrmFicha::CreateConId<TfrmDocumentoPrueba>(nullptr, 101);
  QPointer<TfrmLineaPrueba> e = TfrmFichaDetalle::CreateEditar<TfrmLineaPrueba>(f, f->cdsLineas, f->cdsDatos);
  EXPECT_EQ(area.subWindowList().size(), 2);
  f->CerrarConfirmando(false, false);
  // Several passes, so that deletions posted while others are being carried out are also dealt
  // with.
  for (int i = 0; i < 3; ++i) Liberados();
  EXPECT_TRUE(f.isNull());
  EXPECT_TRUE(e.isNull());
  EXPECT_TRUE(area.subWindowList().isEmpty());
  // The provider refers to the local area, so it is replaced before that area goes out of scope.
  AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
}

TEST_F(FichaDetalle, WithoutTheModifyRightALineCannotBeChanged) {
  // Set before the card is created, so that the card and its editor start without the rights to
  // add and modify.
  derechos = {true, false, false, true, true, true};
  auto* f = TfrmFicha::CreateConId<TfrmDocumentoPrueba>(nullptr, 101);
  // Without the add right no new line.
  try {
    NuevaLinea(f);
    // Reached only if no exception was thrown; it records the failure and lets the test go on.
    ADD_FAILURE() << "new line allowed";
  } catch (const EFicha& e) {
    EXPECT_EQ(e.Mensaje(), "Sin permisos");
  }
  auto* e = TfrmFichaDetalle::CreateEditar<TfrmLineaPrueba>(f, f->cdsLineas, f->cdsDatos);
  EXPECT_FALSE(e->Derechos.Modificar);
  // isHidden looks at the control's own flag, so the result does not depend on whether its window
  // is visible.
  EXPECT_TRUE(e->btnGuardar->isHidden());
  EXPECT_TRUE(e->btnNou->isHidden());
  // The typed text is not accepted: the set stays in browse and the line keeps its value.
  Escribir(e->txtTexto, "Otro");
  EXPECT_EQ(e->cdsDatos->State(), TDataSetState::dsBrowse);
  try {
    // The right is enforced by the data set too, so code that calls Edit directly is refused just
    // as the user is.
    e->cdsDatos->Edit();
    ADD_FAILURE() << "edit allowed";
  } catch (const EFicha& x) {
    EXPECT_EQ(x.Mensaje(), "No tiene permisos para Modificar");
  }
  EXPECT_EQ(f->cdsDatos->ChangeCount(), 0);
  EXPECT_EQ(f->cdsLineas->FieldByName("LIN_TEXTO")->AsString(), "Uno");
  e->Cerrar();
  f->CerrarConfirmando(false, false);
}

}  // namespace
