// A grid edited in place over a real table, key by key: text, money with the decimal comma,
// dates, a 1/0 check column and a lookup column; Enter and Tab move on, Down on the last row
// adds one, Esc drops the row's change, a read-only column is never entered.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/forms/Grid.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"

namespace {

// Types into an editable grid over a real table and checks the cells shown, the dataset's state
// and the rows that reach the database. Keys go to whichever widget has the focus, since that
// moves between the view and the cell editors as cells open and close. Changes pass from the
// editor to the dataset, are posted when the row is left, and reach the table only with
// ApplyUpdates. The lookup column reads its names from a second dataset in memory.
class GridEditar : public ::testing::Test {
 protected:
  void SetUp() override {
    // The default locale belongs to the whole process, so it is kept here and put back in TearDown
    // for the tests that follow.
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));  // as the program starts
    ASSERT_TRUE(bd_.Valida()) << bd_.Error().toStdString();
    bd_.Definir("CREATE TABLE TS_EDITAR (ID BIGINT NOT NULL PRIMARY KEY, TEXTO VARCHAR(20), IMPORTE NUMERIC(15,2), "
                 "FECHA DATE, MARCA SMALLINT, GRUPO INTEGER, CREADO VARCHAR(10))");
    bd_.Ejecutar("INSERT INTO TS_EDITAR VALUES (1, 'Uno', 1.00, '2020-01-02', 0, 10, 'ana')");
    bd_.Ejecutar("INSERT INTO TS_EDITAR VALUES (2, 'Dos', 2.00, NULL, 1, 20, 'ana')");
    grupos_.AddField("ID", TFieldType::ftInteger);
    grupos_.AddField("NOMBRE", TFieldType::ftString, 20);
    grupos_.CreateDataSet();
    for (auto [id, n] : {std::pair{10, "Monturas"}, std::pair{20, "Lentes"}, std::pair{30, "Audífonos"}}) {
      grupos_.Append();
      grupos_.FieldByName("ID")->SetValue(id);
      grupos_.FieldByName("NOMBRE")->SetValue(QString::fromUtf8(n));
      grupos_.Post();
    }
    ds_.SetConnectionName(bd_.NombreConexion());
    ds_.SetCommandText("SELECT * FROM TS_EDITAR ORDER BY ID");
    ds_.SetKeyFields("ID");
    // New rows count on from the two in the table, and a number is spent even if its row is
    // dropped.
    ds_.OnNewRecord = [this](TClientDataSet& d) { d.FieldByName("ID")->SetValue(++ultimo_); };
    ds_.Open();
    ds_.FieldByName("ID")->SetVisible(false);
    ds_.FieldByName("CREADO")->SetReadOnly(true);
    grid_.SetCasilla("MARCA");
    grid_.SetLookup("GRUPO", &grupos_, "ID", "NOMBRE");
    grid_.SetEditable(true);
    grid_.SetDataSet(&ds_);
    grid_.resize(700, 300);
    grid_.show();
    QApplication::setActiveWindow(&grid_);
    // Without an active window there is no focus widget, and the keys would not reach the cell
    // editors.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid_));
  }
  void TearDown() override { QLocale::setDefault(previo_); }
  // Asked again for every key, because the first one may open an editor that takes the focus. With
  // no focus at all the view gets the key.
  QWidget* Foco() { return QApplication::focusWidget() ? QApplication::focusWidget() : grid_.Vista(); }
  void Celda(int fila, const char* campo) {
    grid_.Vista()->setFocus();
    grid_.Vista()->setCurrentIndex(grid_.Modelo()->index(fila, grid_.Columna(campo)));
    QApplication::processEvents();
  }
  // Key by key into whatever has the focus: the first key opens the cell's editor.
  void Teclear(const QString& texto) {
    for (QChar c : texto) {
      QTest::keyClick(Foco(), c.toLatin1());
      QApplication::processEvents();
    }
  }
  void Tecla(Qt::Key k) {
    QTest::keyClick(Foco(), k);
    // Storing a value, closing its editor and opening the next may each post further events, so
    // one round might not be enough.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  QString CampoActual() { return grid_.CampoDeColumna(grid_.Vista()->currentIndex().column()); }
  QString Mostrado(int fila, const char* campo) {
    return grid_.Modelo()->data(grid_.Modelo()->index(fila, grid_.Columna(campo))).toString();
  }
  void Grabar() {
    // Post keeps the row in the dataset; ApplyUpdates writes it and returns the number of errors,
    // which must be 0.
    ds_.Post();
    ASSERT_EQ(ds_.ApplyUpdates(0), 0);
  }

  QLocale previo_;
  TRespondedorPrueba r_;
  TBaseDatosPrueba bd_;
  TClientDataSet grupos_;
  TClientDataSet ds_;
  // Declared last among the objects it uses and so destroyed first, before the datasets and the
  // database.
  TGridDatos grid_;
  qint64 ultimo_ = 2;
};

TEST_F(GridEditar, TypedCellsAreStoredAndEnterMovesAlongTheRow) {
  struct Caso { const char* campo; const char* tecleado; const char* mostrado; const char* siguiente; };
  const Caso casos[] = {
      {"TEXTO", "Rojo", "Rojo", "IMPORTE"},         // typing over the cell replaces it
      {"IMPORTE", "12.5", "12,50", "FECHA"},         // the keypad's point is the decimal comma
      {"FECHA", "15031980", "15/03/1980", "MARCA"},  // a date without separators
  };
  Celda(0, "TEXTO");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.campo);
    // Each case begins where Enter left the one before, so only the first cell is chosen by hand.
    ASSERT_EQ(CampoActual(), c.campo);
    Teclear(c.tecleado);
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Mostrado(0, c.campo), c.mostrado);
    EXPECT_EQ(CampoActual(), c.siguiente);
  }
  Tecla(Qt::Key_Space);  // the check box
  EXPECT_EQ(grid_.Modelo()->data(grid_.Vista()->currentIndex(), Qt::CheckStateRole).toInt(), Qt::Checked);
  Tecla(Qt::Key_Tab);
  ASSERT_EQ(CampoActual(), "GRUPO");
  // Tab has already opened the editor. If it had not, Foco would give the view and the cast would
  // be null.
  auto* combo = qobject_cast<QComboBox*>(Foco());
  ASSERT_NE(combo, nullptr) << "a lookup column is chosen from its list";
  EXPECT_EQ(combo->currentText(), "Monturas");
  // One step down the list goes from Monturas, 10, to Lentes, 20; the cell shows the name and the
  // table stores the number.
  Tecla(Qt::Key_Down);
  Tecla(Qt::Key_Return);
  EXPECT_EQ(Mostrado(0, "GRUPO"), "Lentes");
  EXPECT_EQ(CampoActual(), "TEXTO") << "the read-only column is passed by, to the next row";
  EXPECT_EQ(grid_.Vista()->currentIndex().row(), 1);
  EXPECT_EQ(ds_.RecNo(), 2) << "leaving the row posted it";
  ASSERT_EQ(ds_.ApplyUpdates(0), 0);
  QSqlQuery q = bd_.Ejecutar("SELECT TEXTO, IMPORTE, FECHA, MARCA, GRUPO, CREADO FROM TS_EDITAR WHERE ID = 1");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), "Rojo");
  EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 12.5);
  EXPECT_EQ(q.value(2).toDate(), QDate(1980, 3, 15));
  EXPECT_EQ(q.value(3).toInt(), 1);
  EXPECT_EQ(q.value(4).toInt(), 20);
  // The column nobody could edit goes through the update unchanged.
  EXPECT_EQ(q.value(5).toString(), "ana");
  EXPECT_TRUE(r_.Mensajes().empty()) << r_.Textos().join('|').toStdString();
}

TEST_F(GridEditar, AnImpossibleDateIsRefusedAndTheReadOnlyColumnNeverEdits) {
  Celda(0, "FECHA");
  Teclear("31/02/1980");
  Tecla(Qt::Key_Return);
  EXPECT_EQ(r_.Mensajes().size(), 1u) << "refused visibly";
  EXPECT_EQ(Mostrado(0, "FECHA"), "02/01/2020") << "the old date stays";
  Celda(0, "CREADO");
  Teclear("x");
  // The keyboard has been tried above; a double click is the other way into an editor.
  QTest::mouseDClick(grid_.Vista()->viewport(), Qt::LeftButton, {},
                     grid_.Vista()->visualRect(grid_.Vista()->currentIndex()).center());
  QApplication::processEvents();
  // The focus widget is asked for directly, as Foco would put the view in place of a missing one.
  EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
  EXPECT_EQ(Mostrado(0, "CREADO"), "ana");
  EXPECT_EQ(ds_.State(), TDataSetState::dsBrowse);
}

TEST_F(GridEditar, RowsAreAppendedFromTheLastRowAndEscDropsTheRowsChange) {
  Celda(1, "TEXTO");
  // The new row takes key 3 from OnNewRecord, and the Esc further down throws it away.
  Tecla(Qt::Key_Down);
  ASSERT_EQ(grid_.Modelo()->rowCount(), 3) << "Down on the last row adds one";
  EXPECT_EQ(ds_.State(), TDataSetState::dsInsert);
  Teclear("Nueva");
  Tecla(Qt::Key_Return);
  EXPECT_EQ(Mostrado(2, "TEXTO"), "Nueva");
  Tecla(Qt::Key_Escape);  // out of the amount's editor: the whole new row goes
  EXPECT_EQ(ds_.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(grid_.Modelo()->rowCount(), 2);

  Celda(0, "TEXTO");
  Teclear("Cambiado");
  Tecla(Qt::Key_Escape);
  // Two presses are sent here, where text was still being typed in the editor. Above, one was
  // enough because the amount's editor had received no key.
  Tecla(Qt::Key_Escape);
  EXPECT_EQ(Mostrado(0, "TEXTO"), "Uno") << "Esc drops the row's change";

  // CREADO is read-only, so GRUPO is the last cell that Enter can stop at.
  Celda(1, "GRUPO");
  Tecla(Qt::Key_Return);  // past the last editable cell of the last row: a new row
  ASSERT_EQ(grid_.Modelo()->rowCount(), 3);
  Teclear("Otra");
  Tecla(Qt::Key_Tab);
  Teclear("3,25");
  Tecla(Qt::Key_Return);
  Grabar();
  QSqlQuery q = bd_.Ejecutar("SELECT ID, TEXTO, IMPORTE FROM TS_EDITAR ORDER BY ID");
  QStringList filas;
  while (q.next()) filas << q.value(0).toString() + "/" + q.value(1).toString() + "/" + QString::number(q.value(2).toDouble());
  // The stored row has key 4 because the dropped one had used 3, and the typed "3,25" arrives as
  // 3.25.
  EXPECT_EQ(filas, (QStringList{"1/Uno/1", "2/Dos/2", "4/Otra/3.25"}));
}

}  // namespace
