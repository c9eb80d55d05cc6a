// Two workstations on one record: the card whose save meets the other's change says what the
// other user left, keeps what this user typed, and a second click on "Guardar" writes it.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/ClientDataSet.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Seguridad.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/WzControles.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"
#include "Version.h"

namespace {

// Plays two workstations against one patient row, with a two-control card on one side and `bd`, on
// its own connection, on the other. The order is the same in both tests: the card loads row 5,
// `bd` updates it, keystrokes replace a control's text, and `btnGuardar` is clicked twice. `r`
// collects the messages shown, so the warning can be read between the clicks, and the stored row
// is read back through `bd`. SetUp publishes the data module in the global `dmData` before a card
// is created.
class TfrmNotasPrueba : public TfrmFicha {
 public:
  explicit TfrmNotasPrueba(QWidget* owner) : TfrmFicha(owner) {
    setWindowTitle(QStringLiteral("Notas"));
    // The key is left as a parameter here; the tests supply it as the second argument of
    // CreateConId.
    cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM TS_PACIENTES WHERE ID = :ID"));
    auto* l = new QVBoxLayout(Cuerpo());
    txtNombre = new TWzEditAvancat(Cuerpo());
    txtNombre->setObjectName(QStringLiteral("txtNombre"));
    txtNombre->SetDataSource(dsDatos, QStringLiteral("PAC_NOMBRE"));
    memNotas = new TWzMemoAvancat(Cuerpo());
    memNotas->setObjectName(QStringLiteral("memNotas"));
    memNotas->SetDataSource(dsDatos, QStringLiteral("PAC_NOTAS"));
    l->addWidget(txtNombre);
    l->addWidget(memNotas);
  }
  TWzEditAvancat* txtNombre;
  TWzMemoAvancat* memNotas;
};

class FichaConflicto : public ::testing::Test {
 protected:
  void SetUp() override {
    // Globals outlive a single test, so they are reset first and the version numbers assigned
    // afterwards.
    ReiniciarGlobales();
    VersionMayor = LENTORA_VERSION_MAJOR;
    VersionMenor = LENTORA_VERSION_MINOR;
    VersionRevision = LENTORA_VERSION_PATCH;
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    // One short text column and one text blob: the first test provokes the conflict on the blob,
    // the second on the VARCHAR.
    bd.Definir("CREATE TABLE TS_PACIENTES (ID BIGINT NOT NULL PRIMARY KEY, PAC_NOMBRE VARCHAR(60), "
                "PAC_NOTAS BLOB SUB_TYPE TEXT)");
    bd.Ejecutar("INSERT INTO TS_PACIENTES VALUES (5, 'Ana', 'Alérgica a la penicilina')");
    bd.EscribirIni();
    datos = std::make_unique<TdmData>();
    datos->SetCarpetaPrograma(bd.Carpeta());
    ASSERT_TRUE(datos->DataModuleCreate({"Lentora"}));
    dmData = datos.get();
    // With no MDI area to offer, the provider returns null and the card opens without one.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    // No event loop runs here, so pending deleteLater calls are carried out by hand, while the
    // data module still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // `datos` is destroyed after TearDown; clearing the global keeps it from pointing at a dead
    // module.
    if (dmData == datos.get()) dmData = nullptr;
  }

  TBaseDatosPrueba bd;  // its own connection: the other workstation
  // Declared after `bd`, hence destroyed before it.
  std::unique_ptr<TdmData> datos;
  TRespondedorPrueba r;
};

TEST_F(FichaConflicto, TheOtherUsersNotesAreShownAndTheTypedNotesAreSavedOnTheSecondClick) {
  auto* f = TfrmFicha::CreateConId<TfrmNotasPrueba>(nullptr, 5);
  // Proves that the card read the old notes before the other connection changes them; without that
  // order there is no conflict.
  ASSERT_EQ(f->memNotas->toPlainText(), "Alérgica a la penicilina");
  bd.Ejecutar("UPDATE TS_PACIENTES SET PAC_NOTAS = 'Toma sintrom desde marzo' WHERE ID = 5");

  f->memNotas->setFocus();
  // Ctrl+A selects the loaded text so that typing replaces it instead of adding to it.
  QTest::keyClick(f->memNotas, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(f->memNotas, "Revision en junio");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);

  // Must stop the test on failure, because the next line indexes the first message.
  ASSERT_EQ(r.Mensajes().size(), 1u);
  const QString aviso = r.Mensajes()[0].texto;
  EXPECT_TRUE(aviso.contains("otro usuario")) << aviso.toStdString();
  EXPECT_TRUE(aviso.contains("Toma sintrom desde marzo")) << aviso.toStdString();
  EXPECT_TRUE(aviso.contains("si vuelve a guardar")) << aviso.toStdString();
  EXPECT_EQ(f->memNotas->toPlainText(), "Revision en junio");
  EXPECT_TRUE(f->HayCambios());
  // The first click wrote nothing: the other user's text is still stored.
  EXPECT_EQ(bd.Valor("SELECT PAC_NOTAS FROM TS_PACIENTES WHERE ID = 5").toString(), "Toma sintrom desde marzo");

  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  // Still one message, so the second save raised no new warning.
  EXPECT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(bd.Valor("SELECT PAC_NOTAS FROM TS_PACIENTES WHERE ID = 5").toString(), "Revision en junio");
  EXPECT_FALSE(f->HayCambios());
  f->Cerrar();
}

TEST_F(FichaConflicto, ANameChangedByTheOtherUserStillConflictsAndTheUntouchedNotesAreKept) {
  auto* f = TfrmFicha::CreateConId<TfrmNotasPrueba>(nullptr, 5);
  // Only the name changes on either side, so the notes read at the end show whether saving
  // disturbs an untouched blob.
  bd.Ejecutar("UPDATE TS_PACIENTES SET PAC_NOMBRE = 'Ana María' WHERE ID = 5");
  f->txtNombre->setFocus();
  QTest::keyClick(f->txtNombre, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(f->txtNombre, "Anabel");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_TRUE(r.Mensajes()[0].texto.contains("Ana María")) << r.Mensajes()[0].texto.toStdString();
  EXPECT_EQ(f->txtNombre->text(), "Anabel");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(bd.Valor("SELECT PAC_NOMBRE FROM TS_PACIENTES WHERE ID = 5").toString(), "Anabel");
  EXPECT_EQ(bd.Valor("SELECT PAC_NOTAS FROM TS_PACIENTES WHERE ID = 5").toString(), "Alérgica a la penicilina");
  f->Cerrar();
}

}  // namespace
