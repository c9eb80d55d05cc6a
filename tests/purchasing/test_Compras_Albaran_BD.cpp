// The purchase delivery note driven like a person: an order received, units typed into the
// barcode dialog, "+" and "-", the save that writes the note, the new products, the lines and
// the entries together (and nothing when the server refuses any of them), returns, the
// supplier and group protection, the padlock, validation at the shop's site and deletion.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/data/Temporal.h"
#include "frame/forms/Grid.h"
#include "products/Entrada_CodiBarres_AmbUnitats.h"
#include "products/Productos_Rutinas.h"
#include "products/Imprimir_Etiquetas.h"
#include "products/Ventanas_Productos.h"
#include "purchasing/Compras_Albaran.h"
#include "purchasing/Compras_Pedidos.h"
#include "purchasing/Ventanas_Compras.h"
#include "report/Preview.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Fixed ids bound into the inserts of SetUp and the checks of the tests, so a failing query can be
// repeated by hand with the same numbers.
constexpr qint64 kSur = 900, kNorte = 901;  // suppliers
constexpr qint64 kLente = 1201;              // a catalogue lens of kSur
constexpr qint64 kPedido = 77;               // an order of kSur: kLente and a lens not in the catalogue

// Fixture shared by the tests below. SetUp seeds shops, two suppliers, one catalogue lens and one
// order of two lines. The tests drive the real form through keys and clicks and then read the
// tables. Several checks count whole tables, for instance no row in CO_ALBARANES before a save, so
// SetUp must not leave a note behind. A test that needs one calls NotaGuardada.
class Albaran : public ::testing::Test {
 protected:
  // Data and configuration go in first, then the session starts, then the modules the forms use
  // are created. A failed ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    // Points the user's settings at a temporary folder, on platforms where Qt honours a path for
    // the native format, so what a form remembers does not leak between runs.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    // The default locale is process-wide, so it is kept here and put back in TearDown. Spanish is
    // needed by the checks on printed prices: 30.25 must come out as "30,25".
    previo_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The note's shop is whichever has the lowest id already in the database. The other two are
    // derived from it: if it is 1, they are 9001 and 9002.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    otra = optica + 9000;
    lejana = optica + 9001;
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Otra')", {otra});
    // A shop of another site: its movements wait for validation there.
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL, EMP_RUB_ID) VALUES (?, 'Lejana', 2)", {lejana});
    // The suppliers carry ID_EMPRESA 0 instead of a shop's id, as does the lens below.
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CRIS) "
                  "VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL', 1)", {kSur});
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT) "
                  "VALUES (?, 0, 'Monturas Norte', 'Monturas Norte SA', 1)", {kNorte});
    // Two brands of kSur in two different groups, 2 and 3: the protection test expects two groups
    // to choose from. Only this one has a purchase discount. The order lines carry none, so a 5 on
    // a received line can only have come from the brand.
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_DTO_COMPRA) VALUES (50, ?, 2, 'Visio', 5)", {kSur});
    s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (51, ?, 3, 'Lentillas Sur')", {kSur});
    s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_NOMBRE, PRD_MODELO, "
                  "PRD_PVC, PRD_PVP, PRD_IVA) VALUES (?, 0, 2, ?, 50, 'Visio 1.5', 'V15', 10, 30.25, 21)", {kLente, kSur});
    // The order and its lines are all of group 2, the group the note must take over when it
    // receives them.
    s.bd.Ejecutar("INSERT INTO CO_PEDIDOS (PED_ID, PED_EMP_ID, PED_PRV_ID, PED_PRG_ID, PED_NUMERO) VALUES (?, ?, ?, 2, 'P-77')",
                  {kPedido, optica, kSur});
    s.bd.Ejecutar("INSERT INTO CO_PED_LINEAS (PLI_ID, PLI_PED_ID, PLI_PRD_ID, PLI_PRV_ID, PLI_PRG_ID, PLI_MAR_ID, PLI_NOMBRE, "
                  "PLI_MODELO, PLI_UNIDADES, PLI_PVC, PLI_PVP, PLI_IVA) VALUES (771, ?, ?, ?, 2, 50, 'Visio 1.5', 'V15', 2, 10, 30.25, 21)",
                  {kPedido, kLente, kSur});
    s.bd.Ejecutar("INSERT INTO CO_PED_LINEAS (PLI_ID, PLI_PED_ID, PLI_PRV_ID, PLI_PRG_ID, PLI_MAR_ID, PLI_NOMBRE, PLI_MODELO, "
                  "PLI_UNIDADES, PLI_PVC, PLI_PVP, PLI_IVA, PLI_CRIS_ESFERA) "
                  "VALUES (772, ?, ?, 2, 50, 'Visio Nueva -1.25', 'VN', 1, 20, 60, 21, -1.25)", {kPedido, kSur});
    // Refusals planted where a test asks for them.
    s.bd.Definir("CREATE TABLE TR_FALLO (DONDE VARCHAR(20))");
    s.bd.Definir("CREATE EXCEPTION TR_FALLO_PRUEBA 'Fallo provocado por la prueba'");
    // One trigger per table, silent while TR_FALLO is empty. A row 'ENTRADA', for example, makes
    // each insert into CO_ALI_ENTRADAS raise the exception, so the failure comes from the server
    // in the middle of a real save. In the text, %1 is the name of the fault, used twice, and %2
    // the table.
    for (const auto& [tabla, donde] : {std::pair{"PR_PRODUCTOS", "PRODUCTO"}, std::pair{"CO_ALI_ENTRADAS", "ENTRADA"},
                                       std::pair{"CO_ALBARANES", "CABECERA"}})
      s.bd.Definir(QStringLiteral("CREATE TRIGGER TR_FALLO_%1 FOR %2 BEFORE INSERT AS BEGIN "
                                   "IF (EXISTS (SELECT 1 FROM TR_FALLO WHERE DONDE = '%1')) THEN EXCEPTION TR_FALLO_PRUEBA; END")
                        .arg(QString::fromLatin1(donde), QString::fromLatin1(tabla)));
    // The levels asked for are 3 and 4. Tests start at level 5, above them all, and the padlock
    // test goes down to 3, which is under the 4 needed to modify stock. With the last setting at
    // 0, a saved note is expected to stay open.
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PRECIOS_COSTE_NIV_ID_ACCES = 3, CFG_STOCK_MODIFICAR_NIV_ID = 4, "
                  "CFG_PRODUCTOS_ALTA_NIV_ID = 3, CFG_CIERRE_ALBARANES_COMPRA = 0");
    ASSERT_TRUE(s.Iniciar());
    // The fixture owns both modules. The global is a plain pointer to the second one, so forms
    // that use it must be gone before TearDown resets it.
    modulo_ = std::make_unique<TdmTMP>(nullptr);
    rutinas_ = std::make_unique<TdmProductos_Rutinas>(nullptr);
    dmProductos_Rutinas = rutinas_.get();
    nivelPrevio_ = NivelSeguridad;
    NivelSeguridad = 5;
    // With no MDI area to live in, the cards are windows of their own, and TearDown looks for them
    // among the top-level widgets.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  // The order matters: the cards close first, their deletion is carried out, and only then do the
  // modules they work with go away. The process-wide locale, level and openings are restored last.
  void TearDown() override {
    // Closes the cards a test left open, changed or not, so a test need not close its own.
    // topLevelWidgets returns a list of its own, which closing windows does not disturb.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // No event loop runs between tests, so deletions asked for with deleteLater would stay queued
    // and the cards would outlive the modules. This runs them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rutinas_.reset();
    modulo_.reset();
    QLocale::setDefault(previo_);
    NivelSeguridad = nivelPrevio_;
    VaciarAperturas();
  }
  // Opens an empty note. It is made the active window because key presses and focus depend on it.
  // The caller does not delete it: it is closed by the test or by TearDown.
  TfrmCompras_Albaran* Nuevo() {
    auto* f = TfrmFicha::CreateNueva<TfrmCompras_Albaran>(nullptr);
    QApplication::setActiveWindow(f);
    return f;
  }
  // The same for a saved note. Rights and button states are checked on cards opened this way, so a
  // test that changes the level or the site opens the card again afterwards.
  TfrmCompras_Albaran* Abrir(qint64 id) {
    auto* f = TfrmFicha::CreateConId<TfrmCompras_Albaran>(nullptr, id);
    QApplication::setActiveWindow(f);
    return f;
  }
  // Replaces the content by key strokes instead of setText, so the form sees an edit made by the
  // user. The cursor goes to the end first because Backspace only removes what is to its left. The
  // field must be editable, or the loop would not finish. No Enter is sent: callers that need it
  // press it themselves.
  static void Teclas(QLineEdit* e, const QString& texto) {
    e->setFocus();
    QTest::keyClick(e, Qt::Key_End);
    while (!e->text().isEmpty()) QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, texto);
  }
  // Answers the barcode dialog as a person does: the units, then the code and Enter.
  static std::function<int(QDialog*)> CodigoBarras(QString codigo, QString unidades) {
    // The answer is kept and run later, when the dialog opens, so the code and the units are
    // captured by value.
    return [=](QDialog* d) {
      auto* dlg = qobject_cast<TfrmEntrada_CodiBarres_AmbUnitats*>(d);
      EXPECT_NE(dlg, nullptr);
      if (!dlg) return int(QDialog::Rejected);
      // show() does not wait as exec() does, so the closing is noticed through the finished
      // signal, which arrives during the last Enter. If the dialog stays open, the check fails and
      // the caller gets a rejection instead of a stale result.
      bool cerrado = false;
      QObject::connect(dlg, &QDialog::finished, [&cerrado] { cerrado = true; });
      dlg->show();
      Teclas(dlg->txtUnitats, unidades);
      QTest::keyClick(dlg->txtUnitats, Qt::Key_Return);
      Teclas(dlg->txtDada, codigo);
      QTest::keyClick(dlg->txtDada, Qt::Key_Return);
      EXPECT_TRUE(cerrado);
      return cerrado ? dlg->result() : int(QDialog::Rejected);
    };
  }
  // The grid's row of a working entry, chosen with the mouse's stand-in: the current cell.
  static void Fila(TfrmCompras_Albaran* f, int fila) {
    // "+", "-" and delete act on the current row, so this has to come before each of those clicks.
    // Pending events are run so that the form has followed the change of row.
    f->gridProductos->Vista()->setFocus();
    f->gridProductos->Vista()->setCurrentIndex(f->gridProductos->Modelo()->index(fila, 0));
    QApplication::processEvents();
  }
  // What the user reads in the cell, not the stored value. The column is found by its field name,
  // so moving columns in the grid does not break the tests.
  static QString Mostrado(TfrmCompras_Albaran* f, int fila, const char* campo) {
    auto* m = f->gridProductos->Modelo();
    return m->data(m->index(fila, f->gridProductos->Columna(campo))).toString();
  }
  // The units of all the rows in grid order. Comparing the whole list checks at once how many rows
  // there are, their order and their values.
  static QStringList Unidades(TfrmCompras_Albaran* f) {
    QStringList out;
    for (int i = 0; i < f->gridProductos->Modelo()->rowCount(); ++i) out << Mostrado(f, i, "ALE_UNIDADES");
    return out;
  }
  // Used for any single integer, not just counts. A NULL reads as 0, so a check against 0 does not
  // tell the two apart.
  int Cuenta(const char* sql, const QVariantList& v = {}) { return s.bd.Valor(QString::fromLatin1(sql), v).toInt(); }
  // With a null shop the stock is asked for without naming one. The first test expects 6 that way,
  // the sum of 6 in one shop and 0 in the other.
  int Stock(qint64 prd, const QVariant& emp) {
    return s.bd.Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)", {prd, emp}).toInt();
  }
  // A saved note of kLente with one entry per shop given.
  qint64 NotaGuardada(const std::vector<std::tuple<qint64, int, int>>& entradas) {
    const qint64 alb = 4000 + (++notas_);
    s.bd.Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_NUMERO, ALB_CONCEPTO, ALB_FECHA) "
                  "VALUES (?, ?, ?, 2, 'A-9', 'Stock', CURRENT_DATE)", {alb, optica, kSur});
    // The line has no ALI_PLI_ID: this note comes from no order and leaves the seeded one pending.
    s.bd.Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_EMP_ID, ALI_ALB_ID, ALI_PRD_ID, ALI_PRV_ID, ALI_PRG_ID, ALI_NOMBRE, "
                  "ALI_PVC, ALI_PVP, ALI_IVA) VALUES (?, ?, ?, ?, ?, 2, 'Visio 1.5', 10, 30.25, 21)",
                  {alb * 10, optica, alb, kLente, kSur});
    // Each tuple is shop, units and the deleted mark (1 for deleted). ALE_VALIDAR_STOCK is not
    // given here; the test of another site's shop checks the value it ends up with.
    int n = 0;
    for (const auto& [emp, uds, oculto] : entradas)
      s.bd.Ejecutar("INSERT INTO CO_ALI_ENTRADAS (ALE_ID, ALE_EMP_ID, ALE_ALB_ID, ALE_ALI_ID, ALE_UNIDADES, ALE_OCULTO) "
                    "VALUES (?, ?, ?, ?, ?, ?)", {alb * 10 + (++n), emp, alb, alb * 10, uds, oculto});
    return alb;
  }

  // A sale of the shop with one line to order, `producto` the product it hands over (none for
  // a lens made to the customer's prescription); the order line `pli` orders it.
  void VentaDe(qint64 pli, qint64 linea, const QVariant& producto, int unidades) {
    const qint64 venta = linea / 10;
    // The customer is shared by the sales, so it is inserted only the first time.
    if (Cuenta("SELECT COUNT(*) FROM CL_CLIENTES WHERE ID = 500") == 0)
      s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (500, ?, 'Ana', 'Ruiz')", {optica});
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_FECHA, VTA_VENTA, VTA_PRESUPUESTO) "
                  "VALUES (?, ?, 500, CURRENT_DATE, 1, 0)", {venta, optica});
    s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PEDIR, VPR_PRG_ID, VPR_PRV_ID, VPR_PRD_ID, "
                  "VPR_NOMBRE, VPR_UNIDADES) VALUES (?, ?, ?, 1, 2, ?, ?, 'Lente del cliente', ?)",
                  {linea, optica, venta, kSur, producto, unidades});
    // The order line points to the sale line, so the sale line is inserted before this link is
    // made.
    s.bd.Ejecutar("UPDATE CO_PED_LINEAS SET PLI_VPR_ID = ? WHERE PLI_ID = ?", {linea, pli});
  }
  // Units of an order line still to be received: ordered minus received, so 2 ordered and 1
  // received give 1.
  int Pendiente(qint64 pli) { return Cuenta("SELECT PENDIENTES FROM CO_PLI_PENDIENTES WHERE PLI_ID = ?", {pli}); }
  // The tests see 1 while the job waits for goods and 2 once everything ordered for it has
  // arrived.
  int EstadoEncargo(qint64 linea) { return Cuenta("SELECT ESTADO FROM AX_ENCARGOS_LINEAS WHERE ID_LINEA = ?", {linea}); }

  QTemporaryDir ajustes_;
  QLocale previo_;
  int nivelPrevio_ = 0;
  // Starts at zero in each test, since the fixture is built anew for each one.
  int notas_ = 0;
  // Answers the questions and records the messages. Answers must be queued before the click or key
  // that raises the question, because the question is put inside that call. Some tests create a
  // second one to count messages from zero.
  TRespondedorPrueba r;
  TSesionPrueba s;
  // Declared after the session, so even without TearDown the modules would be destroyed before it.
  std::unique_ptr<TdmTMP> modulo_;
  std::unique_ptr<TdmProductos_Rutinas> rutinas_;
  qint64 optica = 0, otra = 0, lejana = 0;
};

TEST_F(Albaran, ReceivingAnOrderAndTypedUnitsSaveTheNoteProductsLinesAndEntriesTogether) {
  auto* f = Nuevo();
  f->RecibirPedido(kPedido);
  // Fatal because the checks that follow address the rows by number.
  ASSERT_EQ(f->cdsLineas->RecordCount(), 2);
  EXPECT_EQ(f->txtConcepto->text(), "Pedido nº P-77");
  EXPECT_EQ(f->txtProveedor->text(), "Lentes Sur SL");
  EXPECT_EQ(f->cdsDatos->FieldByName("ALB_PRG_ID")->AsInteger(), 2);
  EXPECT_EQ(Unidades(f), QStringList({"2", "1"}));
  // The same order again in the unsaved note adds nothing.
  f->RecibirPedido(kPedido);
  EXPECT_EQ(f->cdsLineas->RecordCount(), 2);

  Teclas(f->txtNumero, "A-123");
  // F5: the barcode dialog, 3 units of the catalogue lens typed.
  r.AlDialogo(CodigoBarras(QString::number(kLente), "3"));
  // The dialog opens and closes within this key press, which is why its answer was planted just
  // before.
  QTest::keyClick(f, Qt::Key_F5);
  ASSERT_EQ(f->cdsLineas->RecordCount(), 3) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Mostrado(f, 2, "ALI_NOMBRE"), "Visio 1.5");
  EXPECT_EQ(Mostrado(f, 2, "ALE_UNIDADES"), "3");
  // "+" once on that row, "-" on the row of one unit stops there.
  Fila(f, 2);
  QTest::mouseClick(f->btnMas, Qt::LeftButton);
  Fila(f, 1);
  QTest::mouseClick(f->btnMenos, Qt::LeftButton);
  // The typed row goes from 3 to 4, and the row of one unit stays at 1 instead of reaching zero.
  EXPECT_EQ(Unidades(f), QStringList({"2", "1", "4"}));
  // The foot adds up the rows on screen, 2 + 1 + 4 = 7, and the saved header must carry the same
  // total.
  EXPECT_EQ(f->gridProductos->TextoPie("ALE_UNIDADES"), "7");
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALBARANES"), 0) << "nothing written before the save";

  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  const qint64 id = f->Clave();
  QSqlQuery q = s.bd.Ejecutar("SELECT ALB_NUMERO, ALB_CONCEPTO, ALB_PRV_ID, ALB_TOTAL_UNIDADES, ALB_CERRADO, ALB_EMP_ID "
                              "FROM CO_ALBARANES WHERE ALB_ID = ?", {id});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toString(), "A-123");
  EXPECT_EQ(q.value(1).toString(), "Pedido nº P-77");
  EXPECT_EQ(q.value(2).toLongLong(), kSur);
  EXPECT_EQ(q.value(3).toInt(), 7);
  EXPECT_EQ(q.value(4).toInt(), 0);
  EXPECT_EQ(q.value(5).toLongLong(), optica);
  // The lens not in the catalogue became a product, named and priced as the order line.
  const qint64 nuevo = s.bd.Valor("SELECT ALI_PRD_ID FROM CO_ALB_LINEAS WHERE ALI_PLI_ID = 772").toLongLong();
  // The product is found through the order line that the note line remembers. A NULL would read as
  // 0, so this also fails when no product was linked.
  ASSERT_GT(nuevo, 0);
  QSqlQuery p = s.bd.Ejecutar("SELECT PRD_NOMBRE, PRD_PRV_ID, PRD_PVP, PRD_CRIS_ESFERA FROM PR_PRODUCTOS WHERE ID = ?", {nuevo});
  ASSERT_TRUE(p.next());
  EXPECT_EQ(p.value(0).toString(), "Visio Nueva -1.25");
  EXPECT_EQ(p.value(1).toLongLong(), kSur);
  EXPECT_DOUBLE_EQ(p.value(2).toDouble(), 60.0);
  EXPECT_DOUBLE_EQ(p.value(3).toDouble(), -1.25);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALB_LINEAS WHERE ALI_ALB_ID = ?", {id}), 3);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALB_LINEAS WHERE ALI_ALB_ID = ? AND ALI_PLI_ID IS NOT NULL", {id}), 2)
      << "the hand-added product carries no order line";
  // Each line has a single entry here, as everything goes to the note's own shop.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALI_ENTRADAS WHERE ALE_ALB_ID = ?", {id}), 3);
  EXPECT_DOUBLE_EQ(s.bd.Valor("SELECT ALI_DTO_COMPRA FROM CO_ALB_LINEAS WHERE ALI_PLI_ID = 771").toDouble(), 5.0)
      << "the brand's purchase discount";
  // Stock: the order's 2 and the 4 typed, in the note's shop only.
  EXPECT_EQ(Stock(kLente, optica), 6);
  EXPECT_EQ(Stock(kLente, otra), 0);
  EXPECT_EQ(Stock(nuevo, optica), 1);
  EXPECT_EQ(Stock(kLente, QVariant()), 6);

  // The order has left the pending ones: a new note receives nothing of it.
  auto* g = Nuevo();
  g->RecibirPedido(kPedido);
  EXPECT_EQ(g->cdsLineas->RecordCount(), 0);
  // The same question by supplier and group instead of by order number: both ways must skip what
  // has been received in full.
  g->RecibirPedidosPendientes(kSur, 2);
  EXPECT_EQ(g->cdsLineas->RecordCount(), 0);
  g->CerrarConfirmando(false, false);

  // Deleting the order is refused: its lines were received.
  auto* pedido = TfrmFicha::CreateConId<TfrmCompras_Pedidos>(nullptr, kPedido);
  // Yes to the deletion; no to saving it after the refusal.
  r.Respuestas({Respuesta::Si, Respuesta::No});
  QTest::keyClick(pedido, Qt::Key_F4);
  EXPECT_TRUE(r.Contiene("No se han podido guardar los Datos.")) << r.Textos().join('|').toStdString();
  // The header and both lines are still there, so the refused deletion was undone as a whole.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_PEDIDOS WHERE PED_ID = ?", {kPedido}), 1);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_PED_LINEAS WHERE PLI_PED_ID = ?", {kPedido}), 2);
}

// The same story is run three times, with the server refusing a product, an entry or the header.
// Wherever it fails, the whole save must be undone, in the database and in the form's working rows
// alike. Each round restores the data it started from.
TEST_F(Albaran, ARefusalAnywhereInTheSaveWritesNothingKeepsWhatWasTypedAndTheNextSaveWritesOnce) {
  const char* const kDonde[] = {"PRODUCTO", "ENTRADA", "CABECERA"};
  // Compared as a difference from this figure, because the catalogue already has products.
  const int productos = Cuenta("SELECT COUNT(*) FROM PR_PRODUCTOS");
  for (const char* donde : kDonde) {
    SCOPED_TRACE(donde);
    // Only one fault is planted at a time, so the trace names the table that refused.
    s.bd.Ejecutar("DELETE FROM TR_FALLO");
    s.bd.Ejecutar("INSERT INTO TR_FALLO VALUES (?)", {QString::fromLatin1(donde)});
    // One per round, so that the count of messages at the end covers this round alone.
    TRespondedorPrueba rr;
    auto* f = Nuevo();
    f->RecibirPedido(kPedido);
    Teclas(f->txtNumero, "A-123");
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    EXPECT_TRUE(rr.Contiene("Fallo provocado por la prueba")) << rr.Textos().join('|').toStdString();
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALBARANES"), 0);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALB_LINEAS"), 0);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALI_ENTRADAS"), 0);
    // A product created before the refusal must go too, or each retry would leave another copy in
    // the catalogue.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM PR_PRODUCTOS"), productos);
    EXPECT_EQ(Stock(kLente, optica), 0) << "a rolled-back note moves no stock";
    // What the user typed and received is still there, marked to be written.
    EXPECT_EQ(f->txtNumero->text(), "A-123");
    // Rolling back the tables is not enough: the form must also take back its own marks. If the
    // working line kept the id of the product that was undone, or the rows were marked as written,
    // the next save would lose them or point to nothing. One line lacks a product, the one outside
    // the catalogue, and both entries wait.
    EXPECT_TRUE(f->HayCambios());
    EXPECT_EQ(f->cdsLineas->RecordCount(), 2);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM TM_ALB_LINEAS WHERE TMP_SESION = ? AND TMP_MODIFICADO = 1 AND ALI_PRD_ID IS NULL",
                     {f->tmpLineas->Sessio()}), 1);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM TM_ALI_ENTRADAS WHERE TMP_SESION = ? AND TMP_MODIFICADO = 1",
                     {f->tmpLineas->Sessio()}), 2);

    // The fault is gone: the next save writes everything once.
    s.bd.Ejecutar("DELETE FROM TR_FALLO");
    // The same click with nothing typed again, so what is written comes from the state kept after
    // the refusal.
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALBARANES WHERE ALB_NUMERO = 'A-123'"), 1);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALB_LINEAS"), 2);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALI_ENTRADAS"), 2);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM PR_PRODUCTOS"), productos + 1);
    EXPECT_EQ(Stock(kLente, optica), 2);
    EXPECT_FALSE(f->HayCambios());
    // The one message is the refusal of the first attempt; the second save is silent.
    EXPECT_EQ(rr.Mensajes().size(), 1u) << rr.Textos().join('|').toStdString();
    // Clean slate for the next case.
    const qint64 alb = f->Clave();
    // Read before the note is deleted, since the product is found through the note's line.
    const qint64 nuevo = s.bd.Valor("SELECT ALI_PRD_ID FROM CO_ALB_LINEAS WHERE ALI_PLI_ID = 772").toLongLong();
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    s.bd.Ejecutar("EXECUTE PROCEDURE ALB_Borrar(?)", {alb});
    // Goes after the note, whose line refers to the product. The next round then counts the same
    // products and finds the order pending again.
    s.bd.Ejecutar("DELETE FROM PR_PRODUCTOS WHERE ID = ?", {nuevo});
  }
}

// The third entry is marked deleted. Counting it would give the other shop 7 units instead of 2,
// and a third row in the return.
TEST_F(Albaran, AReturnNegatesEachShopsEntryAndSkipsThoseMarkedDeleted) {
  const qint64 alb = NotaGuardada({{optica, 3, 0}, {otra, 2, 0}, {otra, 5, 1}});
  EXPECT_EQ(Stock(kLente, optica), 3);
  EXPECT_EQ(Stock(kLente, otra), 2);
  auto* f = TfrmCompras_Albaran::DevolverAlbaran(nullptr, nullptr, alb);
  EXPECT_TRUE(f->ModoDevolucion);
  // Built from the number and the concept of the note returned.
  EXPECT_EQ(f->txtConcepto->text(), "Devolución Albarán nº A-9 (Stock)");
  EXPECT_EQ(Unidades(f), QStringList({"-3", "-2"}));
  EXPECT_EQ(Mostrado(f, 0, "EMP_NOMBRE_COMERCIAL"), s.bd.Valor("SELECT EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = ?", {optica}).toString());
  EXPECT_EQ(Mostrado(f, 1, "EMP_NOMBRE_COMERCIAL"), "Otra");
  // "+" stops at minus one.
  Fila(f, 1);
  // Two clicks from -2: the first gives -1 and the second changes nothing, so a returned entry
  // cannot turn into zero or into goods received.
  QTest::mouseClick(f->btnMas, Qt::LeftButton);
  QTest::mouseClick(f->btnMas, Qt::LeftButton);
  EXPECT_EQ(Unidades(f), QStringList({"-3", "-1"}));
  // A product by barcode enters negative; a received order keeps its positive units.
  r.AlDialogo(CodigoBarras(QString::number(kLente), "2"));
  QTest::mouseClick(f->btnProducto_CodigoBarras, Qt::LeftButton);
  f->RecibirPedido(kPedido);
  // The three origins in one note: two rows from the returned note, one typed as 2 and entered as
  // -2, and the order's 2 and 1.
  EXPECT_EQ(Unidades(f), QStringList({"-3", "-1", "-2", "2", "1"}));
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  // The note's shop ends at 0: 3 that it had, minus 3 and 2 returned, plus 2 received.
  EXPECT_EQ(Stock(kLente, optica), 3 - 3 - 2 + 2);
  EXPECT_EQ(Stock(kLente, otra), 2 - 1);
  // The total keeps the signs: -3 - 1 - 2 + 2 + 1 = -3.
  EXPECT_EQ(s.bd.Valor("SELECT ALB_TOTAL_UNIDADES FROM CO_ALBARANES WHERE ALB_ID = ?", {f->Clave()}).toInt(), -3);
}

// Lines belong to one supplier and group, so the header cannot change under them. First with rows,
// where both changes are refused and undone; then without rows, where they are accepted.
TEST_F(Albaran, SupplierAndGroupCannotChangeWhileTheNoteHasRows) {
  auto* f = Nuevo();
  f->RecibirPedido(kPedido);
  Teclas(f->txtProveedor_Codigo, QString::number(kNorte));
  QTest::keyClick(f->txtProveedor_Codigo, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(r.Contiene("No puede modificar el Proveedor del Albarán si hay Productos entrados")) << r.Textos().join('|').toStdString();
  // Both the data and the box on screen must return to the old supplier; otherwise the user would
  // read one and save another.
  EXPECT_EQ(f->cdsDatos->FieldByName("ALB_PRV_ID")->AsLargeInt(), kSur);
  EXPECT_EQ(f->txtProveedor_Codigo->text(), QString::number(kSur));
  // The supplier's groups: lenses and contact lenses; the other one is refused.
  ASSERT_EQ(f->cdsGrups->RecordCount(), 2);
  // With two groups in the list, one Down is enough to reach the other one.
  f->cmbProductos->setFocus();
  QTest::keyClick(f->cmbProductos, Qt::Key_Down);
  QApplication::processEvents();
  EXPECT_TRUE(r.Contiene("No puede modificar el Tipo de Productos del Albarán si hay Productos entrados"))
      << r.Textos().join('|').toStdString();
  EXPECT_EQ(f->cdsDatos->FieldByName("ALB_PRG_ID")->AsInteger(), 2);
  // Without rows both may change; a new supplier empties the group.
  while (f->cdsLineas->RecordCount() > 0) {
    // The first row again each time, since the rest move up when it goes. Each deletion asks for
    // confirmation, so one answer is queued per round. The loop relies on each round removing a
    // row.
    Fila(f, 0);
    r.Respuestas({Respuesta::Si});
    QTest::mouseClick(f->btnProducto_Eliminar, Qt::LeftButton);
  }
  // Taken after the deletions, whose questions are also recorded, so that only messages of the
  // supplier change would alter it.
  const size_t avisos = r.Mensajes().size();
  Teclas(f->txtProveedor_Codigo, QString::number(kNorte));
  QTest::keyClick(f->txtProveedor_Codigo, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(f->cdsDatos->FieldByName("ALB_PRV_ID")->AsLargeInt(), kNorte);
  // Group 2 was chosen for the previous supplier and must not be carried over to the new one.
  EXPECT_TRUE(f->cdsDatos->FieldByName("ALB_PRG_ID")->IsNull());
  EXPECT_EQ(r.Mensajes().size(), avisos) << "nothing refused";
}

// Two independent limits: the lock of the note and the user's level. Opening the lock gives back
// only what the level allows.
TEST_F(Albaran, ThePadlockFollowsTheRightsItNeverGrantsMore) {
  const qint64 alb = NotaGuardada({{optica, 3, 0}});
  {
    auto* f = Abrir(alb);
    EXPECT_TRUE(f->btnCerrarAlbaran->isEnabled());
    EXPECT_EQ(f->btnCerrarAlbaran->toolTip(), "Albarán abierto\nPulse aquí para cerrarlo");
    EXPECT_TRUE(f->btnMas->isEnabled());
    r.Respuestas({Respuesta::Si});
    QTest::mouseClick(f->btnCerrarAlbaran, Qt::LeftButton);
    EXPECT_TRUE(r.Contiene("¿ Desea bloquear este Albarán ?"));
    // Locking is written at once, without pressing save.
    EXPECT_EQ(Cuenta("SELECT ALB_CERRADO FROM CO_ALBARANES WHERE ALB_ID = ?", {alb}), 1);
    EXPECT_FALSE(f->btnMas->isEnabled());
    EXPECT_FALSE(f->btnProducto_Eliminar->isEnabled());
    // The level is still 5, so this right was taken away by the lock alone. The padlock itself
    // goes on offering to open the note.
    EXPECT_FALSE(f->Derechos.Modificar);
    EXPECT_EQ(f->btnCerrarAlbaran->toolTip(), "Albarán cerrado\nPulse aquí para abrirlo");
    f->CerrarConfirmando(false, false);
  }
  // Below the stock level: read-only, the padlock gives nothing and says why.
  NivelSeguridad = 3;
  {
    // Starts with no messages, so the refusal checked below was given to this user.
    TRespondedorPrueba rr;
    auto* f = Abrir(alb);
    EXPECT_FALSE(f->PuedeModificar);
    EXPECT_FALSE(f->btnCerrarAlbaran->isEnabled());
    EXPECT_TRUE(f->btnCerrarAlbaran->toolTip().isEmpty());
    EXPECT_TRUE(f->btnGuardar->isHidden());
    // Called directly: a disabled button ignores clicks, and the action has to refuse by itself,
    // not merely be hidden behind the button.
    f->btnCerrarAlbaranClick();
    EXPECT_TRUE(rr.Contiene("No tiene permiso para modificar este albarán.")) << rr.Textos().join('|').toStdString();
    EXPECT_EQ(Cuenta("SELECT ALB_CERRADO FROM CO_ALBARANES WHERE ALB_ID = ?", {alb}), 1);
    // Open again by someone else: still nothing to change for this user.
    s.bd.Ejecutar("UPDATE CO_ALBARANES SET ALB_CERRADO = 0 WHERE ALB_ID = ?", {alb});
    // The card is closed and opened again so that the rights are worked out from the note now
    // open.
    f->CerrarConfirmando(false, false);
    auto* g = Abrir(alb);
    EXPECT_FALSE(g->Derechos.Modificar);
    EXPECT_FALSE(g->btnMas->isEnabled());
  }
}

// Stock that enters a shop of another site passes through a pending state, both on arrival and on
// cancellation. The test follows one entry through both, and then one deleted before it was
// validated.
TEST_F(Albaran, MovementsOfAShopOfAnotherSiteCountOnceValidatedThere) {
  const qint64 alb = NotaGuardada({{lejana, 4, 0}, {optica, 1, 0}});
  // The insert did not set this mark, so the database did, and only the shop of the other site is
  // held back: its 4 units do not count while the local unit does.
  EXPECT_EQ(Cuenta("SELECT ALE_VALIDAR_STOCK FROM CO_ALI_ENTRADAS WHERE ALE_EMP_ID = ?", {lejana}), 1);
  EXPECT_EQ(Stock(kLente, lejana), 0);
  EXPECT_EQ(Stock(kLente, optica), 1);
  {
    auto* f = Abrir(alb);
    EXPECT_FALSE(f->btnValidar->isEnabled()) << "not at that site";
    f->CerrarConfirmando(false, false);
  }
  // The two globals say where the program is running. They are changed to the far site's values
  // before the card is opened, and put back before the part that plays at home.
  const qint64 ubicacion = IdUbicacion, rub = IdRubOptica;
  IdUbicacion = 2;
  IdRubOptica = 2;
  auto* f = Abrir(alb);
  ASSERT_TRUE(f->btnValidar->isEnabled());
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnValidar, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("¿ Desea Validar este Albarán ?")) << r.Textos().join('|').toStdString();
  // Validation takes effect in the database at once, and with nothing left to validate the button
  // goes off.
  EXPECT_EQ(Stock(kLente, lejana), 4);
  EXPECT_FALSE(f->btnValidar->isEnabled());
  f->CerrarConfirmando(false, false);

  // Deleted here, the validated entry waits (red) for its site to validate the cancellation.
  IdUbicacion = ubicacion;
  IdRubOptica = rub;
  auto* g = Abrir(alb);
  EXPECT_FALSE(g->lblAnulacion->isHidden()) << "legends shown with several shops";
  EXPECT_FALSE(g->lblPendienteValidar->isHidden());
  // The order of the two rows is not taken for granted: this is the far shop's row, and 1 minus it
  // is the other.
  const int lej = Mostrado(g, 0, "EMP_NOMBRE_COMERCIAL") == "Lejana" ? 0 : 1;
  Fila(g, lej);
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(g->btnProducto_Eliminar, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("¿ Está seguro que desea eliminar esta línea de Albarán ?"));
  auto* m = g->gridProductos->Modelo();
  // The row stays on screen although it was deleted: the units are already counted at the other
  // site, so the entry cannot simply vanish.
  ASSERT_EQ(m->rowCount(), 2);
  EXPECT_EQ(Mostrado(g, lej, "EMP_NOMBRE_COMERCIAL"), "Lejana");
  EXPECT_EQ(m->data(m->index(lej, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
  EXPECT_EQ(m->data(m->index(1 - lej, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
  QTest::mouseClick(g->btnGuardar, Qt::LeftButton);
  // The entry is waiting again, this time for its cancellation.
  EXPECT_EQ(Cuenta("SELECT ALE_VALIDAR_STOCK FROM CO_ALI_ENTRADAS WHERE ALE_EMP_ID = ?", {lejana}), 1);
  EXPECT_EQ(Stock(kLente, lejana), 4) << "counted until the cancellation is validated";
  g->CerrarConfirmando(false, false);
  // Stands in for the other site, 2, accepting the cancellation: its 4 units leave the stock and
  // the entry is erased. The local entry remains.
  s.bd.Ejecutar("EXECUTE PROCEDURE ALB_Validar(?, 2)", {alb});
  EXPECT_EQ(Stock(kLente, lejana), 0);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALI_ENTRADAS WHERE ALE_ALB_ID = ?", {alb}), 1);

  // A movement still waiting goes at once: there is nothing to cancel at its site.
  const qint64 otro = NotaGuardada({{lejana, 2, 0}});
  auto* h = Abrir(otro);
  m = h->gridProductos->Modelo();
  // Green marks an entry not yet validated, as red marks a cancellation.
  EXPECT_EQ(m->data(m->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 0));
  Fila(h, 0);
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(h->btnProducto_Eliminar, Qt::LeftButton);
  EXPECT_EQ(h->cdsLineas->RecordCount(), 0);
  QTest::mouseClick(h->btnGuardar, Qt::LeftButton);
  // The line goes along with its last entry, so the note is left with no line lacking units.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALI_ENTRADAS WHERE ALE_ALB_ID = ?", {otro}), 0);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALB_LINEAS WHERE ALI_ALB_ID = ?", {otro}), 0);
}

// A printed note should no longer change, so printing goes through the same question as the
// padlock.
TEST_F(Albaran, PrintingLocksTheNoteFirstAndLeavesOutEntriesMarkedDeleted) {
  const qint64 alb = NotaGuardada({{optica, 3, 0}, {otra, 5, 1}});
  auto* f = Abrir(alb);
  EXPECT_FALSE(f->btnImprimir->isHidden());
  // An open note is offered for locking; declined, nothing is printed.
  r.Respuestas({Respuesta::No});
  f->btnImprimirClick();
  EXPECT_TRUE(r.Contiene("¿ Desea bloquear este Albarán ?")) << r.Textos().join('|').toStdString();
  // Declining leaves no preview at all, not an empty one.
  EXPECT_TRUE(f->Vista.isNull());
  r.Respuestas({Respuesta::Si});
  f->btnImprimirClick();
  // Fatal because the preview is used directly below.
  ASSERT_FALSE(f->Vista.isNull()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Cuenta("SELECT ALB_CERRADO FROM CO_ALBARANES WHERE ALB_ID = ?", {alb}), 1);
  EXPECT_TRUE(f->Vista->Buscar("A-9"));
  EXPECT_TRUE(f->Vista->Buscar("Visio 1.5"));
  EXPECT_FALSE(f->Vista->Buscar("Otra")) << "the entry marked deleted is not printed";
  f->Vista->close();
}

// One label per unit received. The two shops have different quantities, 3 and 2, so the number of
// labels tells which shop was used.
TEST_F(Albaran, LabelsOfTheGoodsReceivedAtTheChosenShop) {
  // Registers the product windows first, as the labels dialog belongs to them.
  RegistrarVentanasProductos();
  const qint64 alb = NotaGuardada({{optica, 3, 0}, {otra, 2, 0}});
  auto* f = Abrir(alb);
  ASSERT_ALCANZABLE(f->btnEtiquetas);
  r.Respuestas({Respuesta::Si});  // lock the note first
  bool cerrado = false;
  r.AlDialogo([&](QDialog* d) {
    auto* dlg = qobject_cast<TfrmImprimir_Etiquetas_x_Optica*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    QObject::connect(dlg, &QDialog::finished, [&] { cerrado = true; });
    dlg->show();
    QApplication::setActiveWindow(dlg);
    // No shop is proposed: the user has to choose one.
    EXPECT_EQ(dlg->cmbOptica->currentText(), "");
    // Starting at the second column leaves the first position of the sheet empty, for a sheet
    // already begun.
    Teclas(dlg->txtColumna, "2");
    dlg->cmbOptica->setFocus();
    // Typing the name picks the shop in the list, as the keyboard search of a combo box does.
    QTest::keyClicks(dlg->cmbOptica, "Otra");
    EXPECT_EQ(dlg->cmbOptica->currentText(), "Otra");
    QTest::mouseClick(dlg->btnImprimir, Qt::LeftButton);
    return cerrado ? dlg->result() : int(QDialog::Rejected);
  });
  QTest::mouseClick(f->btnEtiquetas, Qt::LeftButton);
  // Fails too if the dialog was never shown, since the answer above would not have run.
  ASSERT_TRUE(cerrado);
  ASSERT_FALSE(f->Vista.isNull()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Cuenta("SELECT ALB_CERRADO FROM CO_ALBARANES WHERE ALB_ID = ?", {alb}), 1);
  // The two units that entered the other shop, after one empty position.
  const QStringList textos = f->Vista->Informe().Textos(0);
  // The texts of the first page: 2 labels, where the note's own shop would give 3 and both shops
  // 5.
  EXPECT_EQ(textos.count("Visio 1.5"), 2) << textos.join('|').toStdString();
  EXPECT_EQ(textos.count("30,25"), 2) << textos.join('|').toStdString();
  f->Vista->close();
}

TEST_F(Albaran, DeletingTheNoteClosesTheCardWithoutOfferingToSaveIt) {
  const qint64 alb = NotaGuardada({{optica, 3, 0}});
  auto* f = Abrir(alb);
  // The pointer becomes null when the card is destroyed, so it can be asked about afterwards
  // without touching freed memory.
  QPointer<TfrmCompras_Albaran> vivo(f);
  // An edit left unsaved on purpose: an ordinary close would now ask whether to save it.
  Teclas(f->txtConcepto, "Cambiado");
  ASSERT_TRUE(f->HayCambios());
  r.Respuestas({Respuesta::Si});
  QTest::keyClick(f, Qt::Key_F4);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The complete list of messages: the deletion is confirmed and no question about saving follows.
  EXPECT_EQ(r.Textos(), QStringList({"¿ Desea eliminar este Albarán ?"}));
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALBARANES WHERE ALB_ID = ?", {alb}), 0);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALI_ENTRADAS WHERE ALE_ALB_ID = ?", {alb}), 0);
  EXPECT_EQ(Stock(kLente, optica), 0);
  EXPECT_TRUE(!vivo || vivo->isHidden());
}

// An order line may be received in several notes. What is pending is worked out per line, and the
// customer's job moves on only when the whole line has arrived.
TEST_F(Albaran, AShortDeliveryLeavesTheRestPendingForTheNextNote) {
  // Line 771 orders 2 units of the catalogue lens for a customer's sale line handing it over.
  VentaDe(771, 55501, kLente, 2);
  EXPECT_EQ(EstadoEncargo(55501), 1);
  EXPECT_EQ(Stock(kLente, optica), -2) << "sold before it arrives";

  // The first note receives 1 of the 2 ordered.
  auto* f = Nuevo();
  f->RecibirPedido(kPedido);
  ASSERT_EQ(Unidades(f), QStringList({"2", "1"}));
  Fila(f, 0);
  // 2 becomes 1 before the save: the supplier delivered one unit less than ordered.
  QTest::mouseClick(f->btnMenos, Qt::LeftButton);
  ASSERT_EQ(Unidades(f), QStringList({"1", "1"}));
  Teclas(f->txtNumero, "A-1");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  ASSERT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_FALSE(f->HayCambios());
  EXPECT_EQ(Pendiente(771), 1);
  EXPECT_EQ(Pendiente(772), 0);
  EXPECT_EQ(EstadoEncargo(55501), 1) << "the job still waits for a unit";
  EXPECT_EQ(Stock(kLente, optica), -1);  // -2 sold + 1 received
  f->CerrarConfirmando(false, false);

  // The next note finds the order among the supplier's pending ones, with the unit missing.
  auto* g = Nuevo();
  g->RecibirPedidosPendientes(kSur, 2);
  // A single row, since the other line was completed by the first note.
  ASSERT_EQ(g->cdsLineas->RecordCount(), 1);
  EXPECT_EQ(Mostrado(g, 0, "ALI_NOMBRE"), "Visio 1.5");
  // The unit missing is proposed, not the 2 of the order; otherwise 3 would have entered for 2
  // ordered.
  EXPECT_EQ(Unidades(g), QStringList({"1"}));
  Teclas(g->txtNumero, "A-2");
  QTest::mouseClick(g->btnGuardar, Qt::LeftButton);
  ASSERT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Pendiente(771), 0);
  EXPECT_EQ(EstadoEncargo(55501), 2);
  EXPECT_EQ(Stock(kLente, optica), 0);  // -2 sold + 1 + 1 received
  // Across both notes the line adds up to exactly what was ordered.
  EXPECT_EQ(Cuenta("SELECT SUM(E.ALE_UNIDADES) FROM CO_ALI_ENTRADAS E JOIN CO_ALB_LINEAS A ON A.ALI_ID = E.ALE_ALI_ID "
                   "WHERE A.ALI_PLI_ID = 771"), 2);
  g->CerrarConfirmando(false, false);

  // Nothing is left to receive.
  auto* h = Nuevo();
  h->RecibirPedido(kPedido);
  // Asking by order or by supplier gives the same answer once both lines are complete.
  EXPECT_EQ(h->cdsLineas->RecordCount(), 0);
  h->RecibirPedidosPendientes(kSur, 2);
  EXPECT_EQ(h->cdsLineas->RecordCount(), 0);
}

// A unit that arrives for a sale with no product of its own must not count as stock: no later sale
// of that product would ever take it out again.
TEST_F(Albaran, ALensReceivedForACustomersJobIsNoShelfStock) {
  // Line 772 orders a lens made to a customer's prescription: not in the catalogue, and the
  // sale line handing it over names no product.
  VentaDe(772, 55601, QVariant(), 1);
  auto* f = Nuevo();
  f->RecibirPedido(kPedido);
  Teclas(f->txtNumero, "A-1");
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  ASSERT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  const qint64 nuevo = s.bd.Valor("SELECT ALI_PRD_ID FROM CO_ALB_LINEAS WHERE ALI_PLI_ID = 772").toLongLong();
  ASSERT_GT(nuevo, 0) << "the product is made from the order line";
  EXPECT_EQ(EstadoEncargo(55601), 2);
  // The job's lens goes with the job: the new product has no stock, in the shop or anywhere.
  EXPECT_EQ(Stock(nuevo, optica), 0);
  EXPECT_EQ(Stock(nuevo, QVariant()), 0);
  // The catalogue lens of the same note, ordered for no sale, is shelf stock.
  EXPECT_EQ(Stock(kLente, optica), 2);

  // The note returned to the supplier: the job's lens leaves no shelf stock behind either.
  const qint64 alb = f->Clave();
  f->CerrarConfirmando(false, false);
  auto* d = TfrmCompras_Albaran::DevolverAlbaran(nullptr, nullptr, alb);
  // The return takes both lines with their sign changed, the job's lens included.
  ASSERT_EQ(Unidades(d), QStringList({"-2", "-1"}));
  QTest::mouseClick(d->btnGuardar, Qt::LeftButton);
  ASSERT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  // The return must leave the job's lens out just as the arrival did, or the stock would fall to
  // -1.
  EXPECT_EQ(Stock(nuevo, optica), 0);
  EXPECT_EQ(Stock(kLente, optica), 0);  // 2 in, 2 back
}

// Other modules open these cards through registered functions, without knowing the form's class.
// The checks cover both the registration and what each function does.
TEST_F(Albaran, TheJobBoardsEntryPointsAreRegistered) {
  RegistrarVentanasCompras();
  ASSERT_TRUE(Servicios().Compras.RecibirPedido);
  ASSERT_TRUE(Servicios().Compras.DevolverAlbaran);
  ASSERT_TRUE(HayFicha("TfrmCompras_Albaran"));
  auto* f = qobject_cast<TfrmCompras_Albaran*>(Servicios().Compras.RecibirPedido(nullptr, kPedido, nullptr));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->cdsLineas->RecordCount(), 2);
  // The card opened just before is unsaved, so the order is still pending and its two lines come
  // in here as well.
  auto* g = qobject_cast<TfrmCompras_Albaran*>(Servicios().Compras.RecibirPedidosPendientes(nullptr, kSur, 2, nullptr));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->cdsLineas->RecordCount(), 2);
  // Received by supplier, the goods may come from several orders, so the concept names none of
  // them.
  EXPECT_EQ(g->txtConcepto->text(), "Pedidos");
}

}  // namespace
