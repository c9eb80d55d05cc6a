// The order line editors typed into like a person: a brand's defaults, the price triangle, the
// frames' lens colour, the powers, "Duplicar" and the check, then the order saved and its rows read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "purchasing/Compras_P_Producto.h"
#include "purchasing/Compras_Pedidos.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

constexpr qint64 kNorte = 901;  // frames and spectacle lenses
constexpr qint64 kSol = 2, kGraduada = 910;  // frame categories
// Each brand covers one case: prices and a category, neither of them, hidden, and belonging to
// another supplier.
constexpr qint64 kVisa = 30, kSola = 31, kOculta = 32, kAjena = 33;

class LineaPedido : public ::testing::Test {
 protected:
  // Everything is written to the database before the session starts, including the format that a
  // derived fixture may have set. The locale, like the security level, is global to the process
  // and is restored in TearDown.
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    previo_ = QLocale();
    // The editors are typed into and read with a decimal comma, as in "-1,5" or "12,50", so the
    // result must not depend on the machine's locale.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT, PRV_CRIS) "
                  "VALUES (?, 0, 'Norte', 'Monturas Norte SA', 1, 1)", {kNorte});
    // This supplier exists to own the brand kAjena, which must not be offered in an order to
    // kNorte.
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT) "
                  "VALUES (902, 0, 'Otro', 'Otro SA', 1)");
    // Every group gets the same 21 and 5.2, so a 10 or a 4 seen later can only have come from a
    // category.
    s.bd.Ejecutar("UPDATE PR_GRUPOS SET PRG_IVA = 21, PRG_REC_EQ = 5.2");
    // UPDATE OR INSERT with MATCHING works whether or not the database already has a category with
    // that ID.
    s.bd.Ejecutar("UPDATE OR INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA, PRS_REC_EQ, PRS_OCULTO) "
                  "VALUES (?, 1, 'Sol', 10, 1.4, 0) MATCHING (ID)", {kSol});
    s.bd.Ejecutar("UPDATE OR INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA, PRS_REC_EQ, PRS_OCULTO) "
                  "VALUES (?, 1, 'Graduada', 4, 0.5, 0) MATCHING (ID)", {kGraduada});
    // Prices travel as text with a decimal point, apart from the Spanish comma used on screen. An
    // invalid QVariant as category is stored as NULL.
    auto marca = [&](qint64 id, qint64 prv, const char* nombre, const char* pvc, const char* pvp, int margen,
                     const char* dto, QVariant categoria, int oculto) {
      s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, ID_EMPRESA, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA, MAR_PVC_FIJO, "
                    "MAR_PVP_FIJO, MAR_MARGEN_COMERCIAL, MAR_DTO_COMPRA, MAR_OCULTO) VALUES (?, 0, ?, 1, ?, ?, ?, ?, ?, ?, ?)",
                    {id, prv, categoria, nombre, pvc, pvp, margen, dto, oculto});
    };
    marca(kVisa, kNorte, "Visa", "12.5", "40", 120, "15", kSol, 0);
    marca(kSola, kNorte, "Sola", "0", "0", 0, "0", QVariant(), 0);
    marca(kOculta, kNorte, "Oculta", "0", "0", 0, "0", QVariant(), 1);
    marca(kAjena, 902, "Ajena", "0", "0", 0, "0", QVariant(), 0);
    // The 80 is the margin a brand without one falls back to. The two levels set here are below
    // the 5 given to the session, so they do not hold the tests back.
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PRECIOS_COSTE_NIV_ID_ACCES = 3, CFG_STOCK_MODIFICAR_NIV_ID = 4, "
                  "CFG_MARGEN_POR_DEFECTO = 80, CFG_FORMATO_ESF_CIL_EJE = ?", {formato});
    ASSERT_TRUE(s.Iniciar());
    nivelPrevio_ = NivelSeguridad;
    NivelSeguridad = 5;
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    // Editors are deleted and not closed: closing one with a line half entered asks a question and
    // can be refused, which would leave the window open. They go before the order forms whose
    // datasets they were given.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<TfrmFichaDetalle*>(w)) e->deleteLater();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Runs the deletions asked for above while the session still exists, as members are destroyed
    // after TearDown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLocale::setDefault(previo_);
    NivelSeguridad = nivelPrevio_;
  }
  // Opens a new order that is not yet in the database. It is stored when the test clicks the
  // form's own save button.
  TfrmCompras_Pedidos* Pedido(int grupo = 1) {
    auto* f = TfrmFicha::CreateNueva<TfrmCompras_Pedidos>(nullptr);
    f->cdsDatos->FieldByName("PED_PRV_ID")->SetValue(kNorte);
    f->cdsDatos->FieldByName("PED_PRG_ID")->SetValue(grupo);
    QApplication::setActiveWindow(f);
    return f;
  }
  // The card's "Añadir Nuevo Producto", clicked; the editor it opened.
  template <class T>
  T* NuevoProducto(TfrmCompras_Pedidos* f) {
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. A
    // null result means that no visible editor of type T came up, so callers check it.
    EXPECT_ALCANZABLE(f->btnProducto_Nuevo);
    QTest::mouseClick(f->btnProducto_Nuevo, Qt::LeftButton);
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<T*>(w); e && e->isVisible()) {
        // Focus belongs to the active window; without this the setFocus calls and the hasFocus
        // checks on the editor would not be reliable.
        QApplication::setActiveWindow(e);
        return e;
      }
    return nullptr;
  }
  // Replaces what an edit shows by `texto`, as typed, and leaves it with Return.
  static void Teclear(QLineEdit* e, const QString& texto) {
    ASSERT_ALCANZABLE(e);
    e->setFocus();
    QApplication::processEvents();
    // Selecting and deleting first makes an empty text mean "clear the field": nothing is typed
    // afterwards and Return leaves it blank.
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    if (!texto.isEmpty()) QTest::keyClicks(e, texto);
    QTest::keyClick(e, Qt::Key_Return);
    QApplication::processEvents();
  }
  static void Clic(QAbstractButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Reads the record and not the edit, so it tells what would be saved whatever the screen shows.
  static double Valor(TfrmFichaDetalle* e, const char* campo) { return e->cdsDatos->FieldByName(campo)->AsFloat(); }

  // Read by SetUp, so a derived fixture must give it a value before calling the base one.
  int formato = 0;
  QTemporaryDir ajustes_;
  QLocale previo_;
  int nivelPrevio_ = 0;
  // Declared before the session, so it is destroyed after it. Its messages pile up during the
  // whole test, which is why some checks compare counts.
  TRespondedorPrueba r;
  TSesionPrueba s;
};

TEST_F(LineaPedido, CadaGrupoAbreSuEditor) {
  struct Caso { int grupo; const char* titulo; };
  // Groups 9 and 0 have no editor, and asking for one must give null rather than a window.
  const Caso casos[] = {{1, "Pedidos - Monturas"}, {2, "Pedidos - Lentes Oftálmicas"}, {3, "Pedidos - Lentes de Contacto"},
                        {4, "Pedidos - Audífonos"}, {5, "Pedidos - Otros Productos"}, {9, nullptr}, {0, nullptr}};
  auto* f = Pedido();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.grupo);
    // Calls the factory directly with each group, leaving the order form as it is, so one order
    // serves for all the cases.
    TfrmCompras_P_Producto* e = TfrmCompras_P_Producto::NuevaLinea(f, c.grupo, f->cdsDatos, f->cdsLineas, kNorte);
    if (!c.titulo) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Grupo, c.grupo);
    EXPECT_EQ(e->windowTitle(), QString::fromUtf8(c.titulo) + " (Añadiendo)");
    EXPECT_EQ(e->cdsDatos->FieldByName("PLI_PRG_ID")->AsInteger(), c.grupo);
    EXPECT_EQ(e->cdsDatos->FieldByName("PLI_PRV_ID")->AsLargeInt(), kNorte);
    EXPECT_EQ(e->cdsDatos->FieldByName("PLI_UNIDADES")->AsInteger(), 1);
    // The group's VAT until a category says otherwise.
    EXPECT_DOUBLE_EQ(Valor(e, "PLI_IVA"), 21.0);
    // Sides only where a product has a side.
    EXPECT_EQ(e->Pagina.chkDerecho != nullptr, c.grupo >= 2 && c.grupo <= 4);
    // The line is cancelled first so that close finds nothing pending and asks nothing.
    e->cdsDatos->Cancel();
    e->close();
  }
}

TEST_F(LineaPedido, MarcaSinPreciosYVentaRecalculadaSeGuardanConElPedido) {
  auto* f = Pedido();
  auto* e = NuevoProducto<TfrmCompras_P_Monturas>(f);
  ASSERT_NE(e, nullptr);
  // Only the supplier's brands of the group that are not hidden.
  EXPECT_EQ(e->cdsMarcas->RecordCount(), 2);
  // This brand has zero prices and zero margin: the prices stay at 0,00 while the margin takes the
  // configured 80.
  Teclear(e->txtIdMarca, QString::number(kSola));
  EXPECT_EQ(e->txtMarca->text(), "Sola");
  EXPECT_EQ(e->txtPvc->text(), "0,00");
  EXPECT_EQ(e->txtPvp->text(), "0,00");
  EXPECT_EQ(e->txtMargen->text(), "80");
  Teclear(e->txtPvc, "10");
  // Cost and margin stand; the sale price is cleared to have it recomputed:
  // 10 x (100 + 80) x (100 + 21) / 10000 = 21.78.
  Teclear(e->txtPvp, "");
  EXPECT_EQ(e->txtPvp->text(), "21,78");
  Teclear(e->txtModelo, "Aviador");
  Teclear(e->Pagina.txtColor, "Oro");
  Teclear(e->Pagina.txtCalibreAro, "52");
  Teclear(e->Pagina.txtCalibrePuente, "18");
  // Two saves are needed: the editor's leaves the line with the order, and the order's comes
  // before the rows are read back.
  Clic(e->btnGuardar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  e->close();
  Clic(f->btnGuardar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  QSqlQuery q = s.bd.Ejecutar("SELECT PLI_MAR_ID, PLI_PVC, PLI_PVP, PLI_MARGEN_COMERCIAL, PLI_IVA, PLI_PRG_ID, PLI_PRV_ID, "
                              "PLI_NOMBRE, PLI_UNIDADES, PLI_MODELO, PLI_MONT_FRENTE, PLI_PED_ID, PLI_EMP_ID "
                              "FROM CO_PED_LINEAS WHERE PLI_PED_ID = ?", {f->Clave()});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong(), kSola);
  EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 10.0);
  EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 21.78);
  EXPECT_EQ(q.value(3).toInt(), 80);
  EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 21.0);
  EXPECT_EQ(q.value(5).toInt(), 1);
  EXPECT_EQ(q.value(6).toLongLong(), kNorte);
  // Nobody typed a name: it is composed from what was entered, so the model and the colour are
  // looked for inside it without fixing the exact wording.
  EXPECT_TRUE(q.value(7).toString().contains("Aviador")) << q.value(7).toString().toStdString();
  EXPECT_TRUE(q.value(7).toString().contains("Oro")) << q.value(7).toString().toStdString();
  EXPECT_EQ(q.value(8).toInt(), 1);
  EXPECT_EQ(q.value(10).toInt(), 52);
  EXPECT_EQ(q.value(12).toLongLong(), IdOptica);
  EXPECT_FALSE(q.next());
  // The order's total must reflect the single line's 1 unit, a figure that was not entered on the
  // order form.
  EXPECT_EQ(s.bd.Valor("SELECT PED_TOTAL_UNIDADES FROM CO_PEDIDOS WHERE PED_ID = ?", {f->Clave()}).toInt(), 1);
}

TEST_F(LineaPedido, MarcaConPreciosYCategoriaSolMuestraColorLente) {
  auto* f = Pedido();
  auto* e = NuevoProducto<TfrmCompras_P_Monturas>(f);
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->Pagina.txtColorLente->isVisible());
  // The brand's fixed price has to win over the computed one. With cost 12.5, margin 120 and VAT
  // 10 the formula would give 12.5 x 220 x 110 / 10000 = 30.25, not 40.
  Teclear(e->txtIdMarca, QString::number(kVisa));
  EXPECT_EQ(e->txtPvc->text(), "12,50");
  EXPECT_EQ(e->txtPvp->text(), "40,00");
  EXPECT_EQ(e->txtMargen->text(), "120");
  EXPECT_EQ(e->txtDtoCompra->text(), "15,00");
  // The brand's category, and its VAT.
  EXPECT_EQ(e->cdsDatos->FieldByName("PLI_PRS_ID")->AsLargeInt(), kSol);
  // The group's 21 gives way to the 10 of the category "Sol" that came with the brand.
  EXPECT_EQ(e->txtIva->text(), "10,00");
  EXPECT_TRUE(e->Pagina.txtColorLente->isVisible());
  EXPECT_TRUE(e->Pagina.lblColorLente->isVisible());
  Teclear(e->Pagina.txtColorLente, "Verde");
  // Another category hides it.
  ASSERT_ALCANZABLE(e->cmbCategoria);
  e->cmbCategoria->setFocus();
  e->cmbCategoria->setCurrentIndex(e->cmbCategoria->findText("Graduada"));
  // setCurrentIndex does not emit the signal of a user's choice, so the combo is left with Tab, as
  // a person would, before the field is read.
  QTest::keyClick(e->cmbCategoria, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(e->cdsDatos->FieldByName("PLI_PRS_ID")->AsLargeInt(), kGraduada);
  EXPECT_FALSE(e->Pagina.txtColorLente->isVisible());
  // The VAT follows the category down to 4, yet the sale price saved further on is still 40:
  // changing category does not recompute it.
  EXPECT_EQ(e->txtIva->text(), "4,00");
  Teclear(e->txtModelo, "Clubmaster");
  Clic(e->btnGuardar_y_Seguir);
  // Saved, and a new line started with the same brand's defaults.
  EXPECT_EQ(e->cdsDatos->State(), TDataSetState::dsInsert);
  EXPECT_EQ(e->cdsDatos->FieldByName("PLI_MAR_ID")->AsLargeInt(), kVisa);
  // The new line takes its price from the brand again, so the user can go straight to the model,
  // where the focus must be.
  EXPECT_DOUBLE_EQ(Valor(e, "PLI_PVP"), 40.0);
  EXPECT_TRUE(e->txtModelo->hasFocus());
  // Drops the second line, which has no model yet, so that the order is saved with the first one
  // alone.
  e->cdsDatos->Cancel();
  e->close();
  Clic(f->btnGuardar);
  QSqlQuery q = s.bd.Ejecutar("SELECT PLI_PVC, PLI_PVP, PLI_MARGEN_COMERCIAL, PLI_DTO_COMPRA, PLI_PRS_ID, PLI_IVA, PLI_REC_EQ "
                              "FROM CO_PED_LINEAS WHERE PLI_PED_ID = ?", {f->Clave()});
  ASSERT_TRUE(q.next());
  EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 12.5);
  EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 40.0);
  EXPECT_EQ(q.value(2).toInt(), 120);
  EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 15.0);
  EXPECT_EQ(q.value(4).toLongLong(), kGraduada);
  EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 4.0);
  // The surcharge comes from the category as well: 0.5 and not the group's 5.2.
  EXPECT_DOUBLE_EQ(q.value(6).toDouble(), 0.5);
  EXPECT_FALSE(q.next());
}

TEST_F(LineaPedido, SinModeloNoSeGuardaNiSeCierra) {
  auto* f = Pedido();
  auto* e = NuevoProducto<TfrmCompras_P_Monturas>(f);
  ASSERT_NE(e, nullptr);
  Teclear(e->Pagina.txtColor, "Rojo");
  Clic(e->btnGuardar_y_Seguir);
  EXPECT_TRUE(r.Contiene("Debe introducir el Modelo"));
  EXPECT_EQ(e->cdsDatos->State(), TDataSetState::dsInsert);
  // Closing with "yes" to the question: the same refusal, and the window stays with what was typed.
  r.Respuestas({Respuesta::Si});
  e->close();
  QApplication::processEvents();
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(e->cdsDatos->FieldByName("PLI_MONT_COLOR")->AsString(), "Rojo");
  // Two refusals, one per attempt: the button's and the one on closing.
  EXPECT_EQ(r.Textos().filter("Debe introducir el Modelo").size(), 2);
}

TEST_F(LineaPedido, DuplicarCopiaLaLineaSinProductoNiVenta) {
  auto* f = Pedido();
  auto* e = NuevoProducto<TfrmCompras_P_Monturas>(f);
  ASSERT_NE(e, nullptr);
  Teclear(e->txtIdMarca, QString::number(kVisa));
  Teclear(e->txtModelo, "Aviador");
  Teclear(e->Pagina.txtColor, "Oro");
  // Differs from the brand's 40 on purpose, so the copy can be seen to take the line's price and
  // not the brand's default.
  Teclear(e->txtPvp, "45");
  Teclear(e->txtUnidades, "3");
  // As if copied from a catalogue product and a sale line.
  e->cdsDatos->FieldByName("PLI_PRD_ID")->SetValue(0);
  // The product is put in the database so that the line has a real row to refer to when the order
  // is saved.
  s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_NOMBRE, PRD_PRG_ID) VALUES (4400, 0, 'Aviador Oro', 1)");
  e->cdsDatos->FieldByName("PLI_PRD_ID")->SetValue(4400);
  const qint64 primera = e->cdsDatos->FieldByName("PLI_ID")->AsLargeInt();
  // One click does two things: it stores the line being entered and opens a copy of it in insert
  // mode. Both rows are found in the table at the end.
  Clic(e->btnDuplicar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  ASSERT_EQ(e->cdsDatos->State(), TDataSetState::dsInsert);
  EXPECT_TRUE(e->Duplicando);
  EXPECT_FALSE(e->CambiosDuplicado);
  EXPECT_TRUE(e->txtModelo->hasFocus());
  struct Caso { const char* campo; QVariant esperado; };
  const Caso copiados[] = {{"PLI_MODELO", "Aviador"}, {"PLI_MONT_COLOR", "Oro"}, {"PLI_MAR_ID", kVisa},
                           {"PLI_PRS_ID", kSol},      {"PLI_PVP", 45.0},          {"PLI_PVC", 12.5},
                           {"PLI_UNIDADES", 3},       {"PLI_PRV_ID", kNorte},     {"PLI_DTO_COMPRA", 15.0}};
  // Values are compared as text, so it does not matter whether a field gives an integer or a
  // double: 45.0 and 45 both read "45".
  for (const Caso& c : copiados)
    EXPECT_EQ(e->cdsDatos->FieldByName(c.campo)->Value().toString(), c.esperado.toString()) << c.campo;
  for (const char* vacio : {"PLI_PRD_ID", "PLI_VPR_ID"}) EXPECT_TRUE(e->cdsDatos->FieldByName(vacio)->IsNull()) << vacio;
  // The copy needs a key of its own; with the first line's ID the two could not be told apart.
  EXPECT_NE(e->cdsDatos->FieldByName("PLI_ID")->AsLargeInt(), primera);

  // Saved without a change: the question; "no" keeps it in edit.
  r.Respuestas({Respuesta::No});
  Clic(e->btnGuardar);
  EXPECT_TRUE(r.Contiene("Ha duplicado un Producto sin realizar ningún cambio"));
  EXPECT_EQ(e->cdsDatos->State(), TDataSetState::dsInsert);
  // A change, and no question.
  const size_t antes = r.Mensajes().size();
  // Changing one field is enough to count as a change, so the next save must add no message to
  // those already collected.
  Teclear(e->Pagina.txtColor, "Plata");
  EXPECT_TRUE(e->CambiosDuplicado);
  Clic(e->btnGuardar);
  EXPECT_EQ(r.Mensajes().size(), antes);
  EXPECT_EQ(e->cdsDatos->State(), TDataSetState::dsBrowse);
  e->close();
  Clic(f->btnGuardar);
  // Sorting by ID puts the original first, as its key was given out earlier. It keeps product
  // 4400, while the copy has none.
  QSqlQuery q = s.bd.Ejecutar("SELECT PLI_PRD_ID, PLI_MONT_COLOR, PLI_PVP, PLI_UNIDADES FROM CO_PED_LINEAS "
                              "WHERE PLI_PED_ID = ? ORDER BY PLI_ID", {f->Clave()});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong(), 4400);
  EXPECT_EQ(q.value(1).toString(), "Oro");
  ASSERT_TRUE(q.next());
  EXPECT_TRUE(q.value(0).isNull());
  EXPECT_EQ(q.value(1).toString(), "Plata");
  EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 45.0);
  EXPECT_EQ(q.value(3).toInt(), 3);
  EXPECT_FALSE(q.next());
}

TEST_F(LineaPedido, LenteConPotenciasYLado) {
  auto* f = Pedido(2);
  auto* e = NuevoProducto<TfrmCompras_P_Lentes>(f);
  ASSERT_NE(e, nullptr);
  Teclear(e->txtModelo, "Monofocal");
  Teclear(e->Pagina.txtEsfera, "-1,5");
  Teclear(e->Pagina.txtCilindro, "0,75");
  Teclear(e->Pagina.txtEje, "90");
  // Moving the focus away makes the powers take their resting format, with a separated sign and
  // two decimals: "0,75" becomes "+ 0,75".
  e->txtModelo->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(e->Pagina.txtEsfera->text(), "- 1,50");
  EXPECT_EQ(e->Pagina.txtCilindro->text(), "+ 0,75");
  // A power left untouched stays blank and is not shown as zero.
  EXPECT_TRUE(e->Pagina.txtAdicion->text().isEmpty());
  e->Pagina.txtEsfera->setFocus();
  QApplication::processEvents();
  // With the focus back the text loses the space after the sign, so it can be edited as a plain
  // number.
  EXPECT_EQ(e->Pagina.txtEsfera->text(), "-1,50");
  // The sides exclude each other, and none is a choice too.
  struct Caso { QCheckBox* boton; int derecho, izquierdo; };
  // The clicks build on each other: right is ticked, then left unticks it, and a second click on
  // left leaves both off.
  const Caso casos[] = {{e->Pagina.chkDerecho, 1, 0}, {e->Pagina.chkIzquierdo, 0, 1}, {e->Pagina.chkIzquierdo, 0, 0}};
  for (const Caso& c : casos) {
    Clic(c.boton);
    EXPECT_EQ(e->cdsDatos->FieldByName("PLI_DERECHO")->AsInteger(), c.derecho);
    EXPECT_EQ(e->cdsDatos->FieldByName("PLI_IZQUIERDO")->AsInteger(), c.izquierdo);
    EXPECT_EQ(e->Pagina.chkDerecho->isChecked(), c.derecho == 1);
    EXPECT_EQ(e->Pagina.chkIzquierdo->isChecked(), c.izquierdo == 1);
  }
  // The previous case ended with no side, so this click makes the saved row carry 1 for the right
  // and 0 for the left.
  Clic(e->Pagina.chkDerecho);
  Clic(e->btnGuardar);
  e->close();
  Clic(f->btnGuardar);
  QSqlQuery q = s.bd.Ejecutar("SELECT PLI_CRIS_ESFERA, PLI_CRIS_CILINDRO, PLI_CRIS_EJE, PLI_DERECHO, PLI_IZQUIERDO, PLI_NOMBRE "
                              "FROM CO_PED_LINEAS WHERE PLI_PED_ID = ?", {f->Clave()});
  ASSERT_TRUE(q.next());
  EXPECT_DOUBLE_EQ(q.value(0).toDouble(), -1.5);
  EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 0.75);
  EXPECT_EQ(q.value(2).toInt(), 90);
  EXPECT_EQ(q.value(3).toInt(), 1);
  EXPECT_EQ(q.value(4).toInt(), 0);
  EXPECT_TRUE(q.value(5).toString().contains("Monofocal"));
}

TEST_F(LineaPedido, EditarUnaLineaGuardada) {
  auto* f = Pedido();
  auto* e = NuevoProducto<TfrmCompras_P_Monturas>(f);
  ASSERT_NE(e, nullptr);
  Teclear(e->txtModelo, "Aviador");
  Clic(e->btnGuardar);
  e->close();
  QApplication::processEvents();
  // Checked here as well as inside Clic, because an ASSERT that fails in the helper returns from
  // the helper alone and would not stop this test.
  ASSERT_ALCANZABLE(f->btnProducto_Editar);
  Clic(f->btnProducto_Editar);
  // The first editor is closed but may still be awaiting deletion, so the visible one is looked
  // for instead of using e again.
  TfrmCompras_P_Monturas* editor = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmCompras_P_Monturas*>(w); x && x->isVisible()) editor = x;
  ASSERT_NE(editor, nullptr);
  // On this route the supplier is not chosen again: the editor has to get it from what it is
  // opened on.
  EXPECT_EQ(editor->Proveedor, kNorte);
  EXPECT_EQ(editor->txtModelo->text(), "Aviador");
  Teclear(editor->txtModelo, "Piloto");
  Clic(editor->btnGuardar);
  editor->close();
  Clic(f->btnGuardar);
  EXPECT_EQ(s.bd.Valor("SELECT PLI_MODELO FROM CO_PED_LINEAS WHERE PLI_PED_ID = ?", {f->Clave()}).toString(), "Piloto");
}

TEST_F(LineaPedido, SinNivelDeAltaNoSeAbreElEditor) {
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PRODUCTOS_ALTA_NIV_ID = 5");
  // The session read its configuration when it started, so a change made straight in the table is
  // not seen until it is refreshed.
  ASSERT_TRUE(dmData->Config().Refrescar());
  struct Caso { int nivel; bool abre; };
  // The required level is 5, so 4 is just short of it and 5 is just enough.
  for (const Caso& c : {Caso{4, false}, Caso{5, true}}) {
    SCOPED_TRACE(c.nivel);
    NivelSeguridad = c.nivel;
    auto* f = Pedido();
    // The helper also expects the button to be reachable at level 4, so the refusal has to come
    // after the click and not from a disabled button.
    auto* e = NuevoProducto<TfrmCompras_P_Monturas>(f);
    EXPECT_EQ(e != nullptr, c.abre);
    if (e) {
      e->cdsDatos->Cancel();
      e->close();
    }
    // Closes the order of this pass before the next one opens its own, so the search for an editor
    // cannot find an older window.
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(LineaPedido, UnCodigoSinMarcaAbreLaBusquedaFiltrada) {
  auto* f = Pedido();
  auto* e = NuevoProducto<TfrmCompras_P_Monturas>(f);
  ASSERT_NE(e, nullptr);
  int busquedas = 0;
  QStringList ofrecidas;
  // The handler runs while the search dialog is open, so it sees the brands as they are offered at
  // that moment. Its return value closes the dialog as cancelled.
  r.AlDialogo([&](QDialog* d) {
    ++busquedas;
    EXPECT_EQ(d->windowTitle(), "Buscar Marca");
    const int i = e->cdsMarcas->FieldByName("MAR_MARCA")->Index();
    for (int n = 0; n < e->cdsMarcas->RecordCount(); ++n) ofrecidas << e->cdsMarcas->ValueAt(n, i).toString();
    return int(QDialog::Rejected);
  });
  // No brand has the ID 999, so leaving the field must open the search.
  Teclear(e->txtIdMarca, "999");
  EXPECT_EQ(busquedas, 1);
  // The supplier's brands of the group, the hidden one left out.
  ofrecidas.sort();
  EXPECT_EQ(ofrecidas, QStringList({"Sola", "Visa"}));
  // A code that names a brand opens nothing.
  Teclear(e->txtIdMarca, QString::number(kVisa));
  // The count is still 1: the known code was resolved without a second dialog.
  EXPECT_EQ(busquedas, 1);
  EXPECT_EQ(e->txtMarca->text(), "Visa");
}

class LineaPedidoEsferaPrimero : public LineaPedido {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which writes it to the configuration before the session
    // starts.
    formato = 1;
    LineaPedido::SetUp();
  }
};

TEST_F(LineaPedidoEsferaPrimero, ElEjeVaDondeEstabaLaEsfera) {
  auto* f = Pedido(2);
  struct Posiciones { int esfera, cilindro, eje, grados; };
  // Opens an editor of the group, notes where its fields start and closes it. If none opens, the
  // failure is recorded and zeros are returned.
  auto posiciones = [&](int grupo) {
    TfrmCompras_P_Producto* e = TfrmCompras_P_Producto::NuevaLinea(f, grupo, f->cdsDatos, f->cdsLineas, kNorte);
    EXPECT_NE(e, nullptr);
    if (!e) return Posiciones{};
    // A fixed size makes positions from different windows comparable, and processing events lets
    // the layout settle before measuring.
    e->resize(900, 700);
    QApplication::processEvents();
    // Positions are taken relative to the window, since fields with different parents have
    // coordinates that cannot be compared directly.
    auto x = [](QWidget* w) { return w->mapTo(w->window(), QPoint(0, 0)).x(); };
    const Posiciones p{x(e->Pagina.txtEsfera), x(e->Pagina.txtCilindro), x(e->Pagina.txtEje), x(e->Pagina.lblGrados)};
    e->cdsDatos->Cancel();
    e->close();
    return p;
  };
  // Measured under format 1, set by the fixture. The same two groups are measured again under
  // format 0 once the configuration is refreshed.
  const Posiciones lente1 = posiciones(2), lentilla1 = posiciones(3);
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FORMATO_ESF_CIL_EJE = 0");
  ASSERT_TRUE(dmData->Config().Refrescar());
  const Posiciones lente0 = posiciones(2), lentilla0 = posiciones(3);
  for (const auto& [uno, cero] : {std::pair{lente1, lente0}, std::pair{lentilla1, lentilla0}}) {
    // The two fields swap places exactly: the axis under format 1 starts at the x the sphere has
    // under format 0, and the other way round. Whichever comes first stands to the left of the
    // cylinder.
    EXPECT_EQ(uno.eje, cero.esfera);
    EXPECT_EQ(uno.esfera, cero.eje);
    EXPECT_LT(uno.esfera, uno.cilindro);
    EXPECT_LT(cero.eje, cero.cilindro);
    // The degree sign follows the axis.
    EXPECT_GT(uno.grados, uno.eje);
    // With format 0 the sign must fall between the axis and the cylinder; left in its format 1
    // place it would be beside another field.
    EXPECT_GT(cero.grados, cero.eje);
    EXPECT_LT(cero.grados, cero.cilindro);
  }
}

}  // namespace
