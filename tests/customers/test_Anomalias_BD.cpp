// The contact-lens anomaly catalogue driven like a person on a real database: the list and its
// picker without hidden entries, the kind buttons and their flags, the photo stored as chosen and
// removed, a new entry without a kind refused, and the print of the stored row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "customers/Anomalias.h"
#include "customers/Ventanas_Clientes.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Informe_Ganchos.h"
#include "report/Preview.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"

// GoogleTest finds PrintTo through the namespace of its argument, so the overload must sit where
// QString is declared, which these macros open if Qt was built with a namespace of its own. A
// failed comparison then shows readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Fixture with one visible entry of each kind (1 front pole, 2 lens, 3 others) and a fourth one,
// front pole again, that is hidden. The tests below count on these ids and kinds.
class Anomalias : public TClientesPrueba {
 protected:
  void SetUp() override {
    TClientesPrueba::SetUp();
    InstalarGanchosInforme();
    Entrada(1, "Hiperemia", 1, 0, 0, 0);
    Entrada(2, "Depósitos", 0, 1, 0, 0);
    Entrada(3, "Molestias", 0, 0, 1, 0);
    Entrada(4, "Retirada", 1, 0, 0, 1);
    // The rows went in by plain SQL, behind the cached catalogue, so it has to be read again
    // before a test looks at it.
    dmData->Lookup("cdsAnomalias")->Refresh();
  }
  void TearDown() override {
    // topLevelWidgets returns a list of its own, so closing windows inside the loop does not upset
    // the iteration. Previews and lists are closed while the base fixture is still up.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* p = qobject_cast<TfrxPreview*>(w)) p->close();
      if (auto* g = qobject_cast<TfrmGestion*>(w)) g->close();
    }
    TClientesPrueba::TearDown();
    VaciarAperturas();
  }
  void Entrada(qint64 id, const char* nombre, int polo, int len, int otros, int oculta) {
    s.bd.Ejecutar("INSERT INTO CC_ANOMALIAS (ANO_ID, ANO_EMP_ID, ANO_ANOMALIA, ANO_POLO_ANT, ANO_LEN, ANO_OTROS, ANO_OCULTO) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {id, optica, QString::fromUtf8(nombre), polo, len, otros, oculta});
  }
  // ASSERT_TRUE returns from this helper and not from the test, so after a failed reach check the
  // click is skipped and the test goes on with its next line. Pending events are run after the
  // click so that the caller sees its effect.
  static void Clic(QWidget* w) {
    QString motivo;
    ASSERT_TRUE(Alcanzable(w, &motivo)) << motivo.toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
  }
  // What the list shows: name and kind, row by row.
  static QStringList Filas(TfrmGestion* l) {
    // Read through the grid's model, with columns found by field name, so the texts are those on
    // show and moving a column does no harm. Sorting makes the result independent of the list's
    // own order, and expected lists must be sorted too.
    QStringList f;
    TModeloGrid* m = l->gridResultats->Modelo();
    for (int i = 0; i < m->rowCount(); ++i)
      f << m->data(m->index(i, l->gridResultats->Columna("ANO_ANOMALIA"))).toString() + " / " +
               m->data(m->index(i, l->gridResultats->Columna("TIPO_ANOMALIA"))).toString();
    f.sort();
    return f;
  }
  TfrmAnomalia* Abrir(qint64 id) {
    auto* f = TfrmFicha::CreateConId<TfrmAnomalia>(nullptr, id);
    QApplication::processEvents();
    return f;
  }
  static void Guardar(TfrmFicha* f) { Clic(f->btnGuardar); }
  // A radio button takes clicks on its mark and caption only, not on the rest of its row.
  static void Marcar(QRadioButton* b) {
    // Callers pass the result of findChild straight in, which is null when no button has that
    // name.
    ASSERT_NE(b, nullptr);
    QString motivo;
    ASSERT_TRUE(Alcanzable(b, &motivo)) << motivo.toStdString();
    // Six pixels from the left edge at mid height lands on the mark; the centre of a wide button
    // could fall on the empty part of its row.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    QApplication::processEvents();
  }
};

TEST_F(Anomalias, HiddenEntriesAreNeitherListedNorOffered) {
  RegistrarVentanasClientes();
  ASSERT_TRUE(AbrirVentana("actAux_AnomaliasContactologia"));
  TfrmAnomalia_Gestion* l = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* g = qobject_cast<TfrmAnomalia_Gestion*>(w)) l = g;
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->windowTitle(), QString::fromUtf8("Gestión de Anomalías"));
  const QStringList esperadas = {QString::fromUtf8("Depósitos / Lente de Contacto"), "Hiperemia / Polo Anterior",
                                 "Molestias / Otros"};
  EXPECT_EQ(Filas(l), esperadas);
  l->close();

  // Starts at 0, which is no entry's id, so a 2 at the end proves that the picker called back. The
  // callback holds a reference to this local, which therefore has to outlive the picker's use of
  // it.
  qint64 elegida = 0;
  auto* p = TfrmGestion::CreateSeleccion<TfrmAnomalia_Gestion>(nullptr, [&](qint64 id) { elegida = id; });
  EXPECT_EQ(Filas(p), esperadas);
  ASSERT_TRUE(p->cdsDatos->Locate("ANO_ID", 2));
  Clic(p->btnSeleccionar);
  EXPECT_EQ(elegida, 2);
}

// Each button checked on an entry of each kind leaves exactly its flag set.
TEST_F(Anomalias, TheKindButtonsSetTheThreeFlags) {
  struct Caso {
    qint64 entrada;
    const char* boton;
    int polo, len, otros;
  };
  // The cases run in order on the same rows, so each starts from what the earlier ones saved:
  // entry 1 goes front pole to lens to others, entry 2 goes lens to front pole and, in the last
  // case, back to lens. The checks after the loop expect entry 2 in that final state, so
  // reordering the cases changes them.
  const Caso casos[] = {{1, "rbLentilla", 0, 1, 0}, {1, "rbOtros", 0, 0, 1}, {2, "rbPoloAnterior", 1, 0, 0},
                        {3, "rbLentilla", 0, 1, 0}, {2, "rbLentilla", 0, 1, 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.entrada) + " " + c.boton);
    auto* f = Abrir(c.entrada);
    ASSERT_NE(f, nullptr);
    Marcar(f->findChild<QRadioButton*>(c.boton));
    EXPECT_TRUE(f->findChild<QRadioButton*>(c.boton)->isChecked());
    // Checked before saving, so that a button that moves on screen without reaching the row is
    // told apart from a save that fails.
    EXPECT_TRUE(f->HayCambios()) << r.Textos().join('|').toStdString();
    Guardar(f);
    EXPECT_EQ(Valor("SELECT ANO_POLO_ANT FROM CC_ANOMALIAS WHERE ANO_ID = ?", {c.entrada}).toInt(), c.polo);
    EXPECT_EQ(Valor("SELECT ANO_LEN FROM CC_ANOMALIAS WHERE ANO_ID = ?", {c.entrada}).toInt(), c.len);
    EXPECT_EQ(Valor("SELECT ANO_OTROS FROM CC_ANOMALIAS WHERE ANO_ID = ?", {c.entrada}).toInt(), c.otros);
    f->CerrarConfirmando(false, false);
    Liberados();
  }
  // The cached catalogue follows the save.
  EXPECT_EQ(dmData->Lookup("cdsAnomalias")->Lookup("ANO_ID", 2, "ANO_LEN").toInt(), 1);
  EXPECT_EQ(dmData->Lookup("cdsAnomalias")->Lookup("ANO_ID", 2, "ANO_POLO_ANT").toInt(), 0);
}

TEST_F(Anomalias, TheCardShowsTheKindStored) {
  auto* f = Abrir(2);
  EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Anomalía"));
  EXPECT_EQ(f->TablaHistorico, 8);
  EXPECT_TRUE(f->rbLentilla->isChecked());
  EXPECT_FALSE(f->rbPoloAnterior->isChecked());
  EXPECT_FALSE(f->rbOtros->isChecked());
  // Clicking the kind already set changes nothing.
  Marcar(f->rbLentilla);
  EXPECT_FALSE(f->HayCambios());
}

TEST_F(Anomalias, ThePhotoIsStoredAsChosenAndRemovedEmpty) {
  QTemporaryDir dir;
  QImage img(16, 12, QImage::Format_RGB32);
  img.fill(Qt::red);
  const QString fichero = dir.filePath("foto.jpg");
  ASSERT_TRUE(img.save(fichero, "JPG"));
  QFile leer(fichero);
  ASSERT_TRUE(leer.open(QIODevice::ReadOnly));
  // The expected value is the file as it lies on disk, not the image in memory. JPEG loses detail,
  // so decoding and encoding it again could give other bytes for the same picture.
  const QByteArray bytes = leer.readAll();

  auto* f = Abrir(1);
  ASSERT_TRUE(f->CargarImagen(fichero));
  EXPECT_FALSE(f->imgAnomalia->pixmap().isNull());
  Guardar(f);
  EXPECT_EQ(Valor("SELECT ANO_IMAGEN FROM CC_ANOMALIAS WHERE ANO_ID = 1").toByteArray(), bytes) << "byte for byte";
  f->CerrarConfirmando(false, false);
  Liberados();

  // A fresh card has no picture in memory from the earlier choice, so what it shows must have come
  // from the database.
  f = Abrir(1);
  EXPECT_FALSE(f->imgAnomalia->pixmap().isNull()) << "shown again from the row";
  Clic(f->btnQuitarImagen);
  EXPECT_TRUE(f->imgAnomalia->pixmap().isNull());
  Guardar(f);
  // A removed photo leaves NULL in the column, not an empty value.
  EXPECT_TRUE(Valor("SELECT ANO_IMAGEN FROM CC_ANOMALIAS WHERE ANO_ID = 1").isNull());
}

TEST_F(Anomalias, ANewEntryWithoutAKindIsRefusedAndKeepsWhatWasTyped) {
  auto* f = TfrmFicha::CreateNueva<TfrmAnomalia>(nullptr);
  QApplication::processEvents();
  auto* nombre = f->findChild<QLineEdit*>("txtAnomalia");
  ASSERT_NE(nombre, nullptr);
  Teclear(nombre, "Edema");
  Guardar(f);
  EXPECT_TRUE(r.Contiene(QString::fromUtf8("Tipo de Anomalía"))) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CC_ANOMALIAS WHERE ANO_ANOMALIA = 'Edema'").toInt(), 0);
  // The refused save leaves the card open with its text, so the test can mark a kind and save
  // again without typing the name twice.
  EXPECT_EQ(nombre->text(), "Edema");
  Marcar(f->rbPoloAnterior);
  Guardar(f);
  EXPECT_EQ(Valor("SELECT ANO_POLO_ANT FROM CC_ANOMALIAS WHERE ANO_ANOMALIA = 'Edema'").toInt(), 1);
  // The test never enters a shop; the card fills it in for a new entry.
  EXPECT_EQ(Valor("SELECT ANO_EMP_ID FROM CC_ANOMALIAS WHERE ANO_ANOMALIA = 'Edema'").toLongLong(), optica);
}

TEST_F(Anomalias, ThePrintShowsTheStoredRowNotTheTyping) {
  // Written before the card opens, so the description is part of the stored row by the time it is
  // printed.
  s.bd.Ejecutar("UPDATE CC_ANOMALIAS SET ANO_DESCRIPCION = 'Enrojecimiento conjuntival' WHERE ANO_ID = 1");
  auto* f = Abrir(1);
  Teclear(f->findChild<QLineEdit*>("txtAnomalia"), "Sin guardar");
  Clic(f->btnImprimir);
  TfrxPreview* v = nullptr;
  // Closed previews may still be among the top-level widgets, hence the check that the window is
  // visible.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TfrxPreview*>(w); p && p->isVisible()) v = p;
  ASSERT_NE(v, nullptr) << r.Textos().join('|').toStdString();
  QTemporaryDir dir;
  const QString pdf = dir.filePath("anomalia.pdf");
  ASSERT_TRUE(v->Guardar(pdf));
  QProcess p;
  // Needs the pdftotext program on the path. The final dash sends the text to standard output,
  // where it is read below.
  p.start("pdftotext", {"-layout", pdf, "-"});
  // Waits at most 20 seconds. If the tool is missing or fails, the text comes back empty and the
  // two checks for stored texts fail; the check for the unsaved name alone would pass on empty
  // text.
  p.waitForFinished(20000);
  const QString texto = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(texto.contains("Hiperemia")) << texto.toStdString();
  EXPECT_TRUE(texto.contains("Enrojecimiento conjuntival")) << texto.toStdString();
  EXPECT_FALSE(texto.contains("Sin guardar")) << texto.toStdString();
}

}  // namespace
