// A browse list over a real table opening its record card: the card's save refreshes the list
// on the saved key, and a delete from the list reaches the database.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include "dataset/ClientDataSet.h"
#include "frame/forms/Gestion_Ficha.h"
#include "frame/forms/WzControles.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Runs a browse list and the record card it opens against one real table, TS_NOTAS. The card reads
// a single row by its :ID parameter, the list reads the rows with NOT_OCULTO = 0, and ClaseFicha
// ties them together. The fixture creates the table, its generator and the key procedure before
// starting the session, then each test opens the list and drives it by key or by call. Results are
// checked both in the list's dataset and directly in the database.
class TfrmNota : public TfrmFicha {
 public:
  explicit TfrmNota(QWidget* owner) : TfrmFicha(owner) {
    setWindowTitle(QStringLiteral("Nota"));
    cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM TS_NOTAS WHERE ID = :ID"));
    spGeneraID.StoredProcName = QStringLiteral("TS_NOTAS_AutoInc");
    auto* l = new QVBoxLayout(Cuerpo());
    txtTexto = new TWzEditAvancat(Cuerpo());
    txtTexto->setObjectName(QStringLiteral("txtTexto"));
    txtTexto->SetDataSource(dsDatos, QStringLiteral("NOT_TEXTO"));
    l->addWidget(txtTexto);
  }
  TWzEditAvancat* txtTexto;
};

class TfrmNotas_Gestion : public TfrmGestion {
 public:
  explicit TfrmNotas_Gestion(QWidget* owner) : TfrmGestion(owner) {
    setWindowTitle(QStringLiteral("Notas"));
    cdsDatos->SetConnectionName(TdmData::NombreConexion);
    cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM TS_NOTAS WHERE NOT_OCULTO = 0 ORDER BY ID"));
    ClaseFicha = TfrmFicha::Apertura<TfrmNota>();
    CampoDescripcion = QStringLiteral("NOT_TEXTO");
  }
};

class GestionFicha : public ::testing::Test {
 protected:
  void SetUp() override {
    TBaseDatosPrueba& bd = s.bd;
    ASSERT_TRUE(bd.Valida());
    bd.Definir("CREATE TABLE TS_NOTAS (ID BIGINT NOT NULL PRIMARY KEY, NOT_TEXTO VARCHAR(40), "
                "ID_EMPRESA BIGINT, NOT_OCULTO SMALLINT DEFAULT 0)");
    bd.Definir("CREATE GENERATOR TS_NOTAS_GEN");
    bd.Definir("CREATE PROCEDURE TS_NOTAS_AutoInc RETURNS (NOU_VALOR BIGINT) AS "
                "BEGIN NOU_VALOR = GEN_ID(TS_NOTAS_GEN, 1); END");
    bd.Ejecutar("INSERT INTO TS_NOTAS VALUES (101, 'Una', 101, 0)");
    bd.Ejecutar("INSERT INTO TS_NOTAS VALUES (201, 'Otra', 101, 0)");
    // The two rows above use up sequences 1 and 2, so the next generated value is 3 and a new card
    // gets key 301.
    bd.Definir("SET GENERATOR TS_NOTAS_GEN TO 2");
    ASSERT_TRUE(s.Iniciar());
    // With no MDI area the card is looked for among the top-level widgets, the only ones
    // FichaAbierta goes through.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    // No event loop runs here, so deletions posted with deleteLater have to be delivered by hand
    // while the session still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static TfrmNota* FichaAbierta() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TfrmNota*>(w); f && f->isVisible()) return f;
    return nullptr;
  }
  static void Escribir(QWidget* w, const QString& texto) {
    w->setFocus();
    // Ctrl+A selects the present text, so the typed keys replace it instead of adding to it.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, texto);
  }
  TSesionPrueba s;
};

TEST_F(GestionFicha, SavingTheCardRefreshesTheListOnTheSavedKey) {
  auto* lista = TfrmGestion::MostrarGestion<TfrmNotas_Gestion>(nullptr);
  ASSERT_EQ(lista->cdsDatos->RecordCount(), 2);
  lista->EditarFicha(201);
  TfrmNota* f = FichaAbierta();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ObtenerDerechos(), lista->ObtenerDerechos()) << "the card takes the list's rights";
  Escribir(f->txtTexto, "Cambiada");
  QTest::keyClick(f->txtTexto, Qt::Key_F3);
  f->Cerrar();
  // Delivers the pending deletion of the closed card, so the search after AltaFicha can only meet
  // the new one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(lista->cdsDatos->FieldByName("ID")->AsLargeInt(), 201);
  EXPECT_EQ(lista->cdsDatos->FieldByName("NOT_TEXTO")->AsString(), "Cambiada");

  lista->AltaFicha();
  f = FichaAbierta();
  ASSERT_NE(f, nullptr);
  Escribir(f->txtTexto, "Nueva");
  QTest::keyClick(f->txtTexto, Qt::Key_F3);
  // The key is read before closing, since f may point to a deleted card once the posted deletions
  // have run.
  const qint64 nueva = f->Clave();
  EXPECT_EQ(nueva, 301) << "sequence 3 on site 1";
  f->Cerrar();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(lista->cdsDatos->RecordCount(), 3);
  EXPECT_EQ(lista->cdsDatos->FieldByName("ID")->AsLargeInt(), nueva) << "the list moves to the new row";
}

TEST_F(GestionFicha, DeletingFromTheListHidesTheRowInTheDatabase) {
  auto* lista = TfrmGestion::MostrarGestion<TfrmNotas_Gestion>(nullptr);
  ASSERT_TRUE(lista->cdsDatos->Locate("ID", 101));
  TRespondedorPrueba r;
  // The answer is queued first because the question comes up inside btnEliminarClick, before that
  // call returns.
  r.Respuestas({Respuesta::Si});
  lista->btnEliminarClick();
  EXPECT_EQ(r.Textos(), QStringList{"¿ Está seguro que desea eliminar esta Ficha ?"});
  // The row is still in the table with its mark set to 1; the list loses it because its SELECT
  // asks for 0.
  EXPECT_EQ(s.bd.Valor("SELECT NOT_OCULTO FROM TS_NOTAS WHERE ID = 101").toInt(), 1);
  EXPECT_EQ(lista->cdsDatos->RecordCount(), 1);
}

}  // namespace
