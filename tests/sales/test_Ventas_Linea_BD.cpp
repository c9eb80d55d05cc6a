// The sale's line editors driven like a person on a real database: a line typed by hand in each
// group's editor and named from what is typed, the defaults of a new line, the catalogue lines
// that keep their product data, brand prices and the brand search, the supplements of frames
// and lenses, and the sale that holds it all until it is saved.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "products/Productos_Rutinas.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "sales/Ventas_Linea.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Control.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to live in the namespace of
// QString. That is the global one unless Qt was built with a namespace, and these macros cover
// both cases. With it a failed comparison prints the text in quotes instead of a list of
// characters.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kCliente = 501;
constexpr qint64 kEmpleado = 9001;
// The shop that owns the stored sale 90. It differs from the shop of the session, so a line that
// took its ID_EMPRESA from the session would be noticed.
constexpr qint64 kOtraOptica = 203;

// GoogleTest builds a new fixture object for each test and runs SetUp again, so the fixed keys
// below are inserted every time. That works only while the session member starts on a database
// without them.
class VentasLinea : public ::testing::Test {
 protected:
  // The rows go in first, then the session starts, then the globals and window classes that the
  // forms use are set. A failed ASSERT here ends SetUp and GoogleTest skips the test body, but
  // TearDown still runs.
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // Read before the second shop is inserted, so the new row cannot be picked as the lowest key.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    // Statements pass through fromUtf8 because several literals hold accented letters, such as
    // 'Óptica', that the tests later compare with what the boxes show.
    auto e = [this](const char* sql, const QVariantList& v = {}) { s.bd.Ejecutar(QString::fromUtf8(sql), v); };
    e("INSERT INTO AX_EMPRESAS (ID, ID_EMPRESA, EMP_NOMBRE_COMERCIAL, EMP_OCULTO) VALUES (?, ?, 'Sucursal', 0)",
      {kOtraOptica, kOtraOptica});
    e("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, 'Marta', 'Soler')", {kCliente, optica});
    e("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Pau', 'Prueba', 0)",
      {kEmpleado, optica});
    // VAT by group, and a lens category of its own.
    for (const auto& [g, iva] : {std::pair{1, 21}, std::pair{2, 10}, std::pair{3, 10}, std::pair{4, 4}, std::pair{5, 21}})
      e("UPDATE PR_GRUPOS SET PRG_IVA = ?, PRG_REC_EQ = ? WHERE ID = ?", {iva, g == 2 ? 1 : 0, g});
    // Category 201 has 4 % where its group 2 has 10 %, so choosing the category changes the line's
    // VAT visibly.
    e("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA, PRS_REC_EQ) VALUES (201, 2, 'Monofocal', 4, 0.5)");
    e("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA) VALUES (202, 1, 'Metal', 21)");
    // 301 has the flag of each of the five groups and 302 only PRV_MONT. The supplier search of a
    // frame must therefore offer both. The two names of 301 differ, which shows that the editor's
    // box displays the PRV_RAZON_SOCIAL one.
    e("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT, PRV_CRIS, PRV_LENT, PRV_AUDI, PRV_OTRO) "
      "VALUES (301, 'Visiona', 'Visiona Óptica SL', 1, 1, 1, 1, 1)");
    e("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT) VALUES (302, 'Lentix', 'Lentix SA', 1)");
    // The five brands differ by one trait each from what a frame of supplier 301 may use: 401 has
    // fixed prices, 402 has none, 403 belongs to another supplier, 404 to group 2 and 405 is
    // hidden. Only 401 and 402 should survive the brand search.
    e("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_PVC_FIJO, MAR_PVP_FIJO) VALUES (401, 301, 1, 'Aire', 40, 96.8)");
    e("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (402, 301, 1, 'Brisa')");
    e("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (403, 302, 1, 'Otra casa')");
    e("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA) VALUES (404, 301, 2, 'Lente fina')");
    e("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_MARCA, MAR_OCULTO) VALUES (405, 301, 1, 'Oculta', 1)");
    e("INSERT INTO PR_CRIS_MATERIALES (ID, PCM_MATERIAL) VALUES (501, 'Orgánico')");
    e("INSERT INTO PR_MONT_MATERIALES (ID, PMM_MATERIAL) VALUES (502, 'Acetato')");
    // The 7 % matches neither group 2 (10) nor category 201 (4), so the VAT on a line tells which
    // of the three sources supplied it.
    e("INSERT INTO AX_TIPO_FACTURACION (FTP_ID, FTP_TIPO_FACTURACION, FTP_IVA, FTP_REC_EQ) VALUES (601, 'Exento', 7, 1)");
    e("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_NOMBRE, PRD_MODELO, PRD_PVP, PRD_IVA) "
      "VALUES (701, ?, 1, 'Montura de catálogo', 'CAT-1', 80, 21)", {optica});
    // A stored sale of the other shop: a catalogue frame, a hand-typed frame and a catalogue lens.
    e("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, VTA_ANULADA, VTA_FECHA, VTA_CLI_ID, "
      "VTA_FAC_FTP_ID) VALUES (90, ?, 4, 1, 0, 0, CURRENT_DATE, ?, 601)", {kOtraOptica, kCliente});
    // What separates the lines is VPR_PRD_ID: 901 and 903 point to product 701 and open locked,
    // while 902 has a null there and opens editable. Each is one unit at 50, with a base of 41.32.
    for (const auto& [id, prd, grupo, nombre] :
         {std::tuple{901, QVariant(701), 1, "Montura de catálogo"}, std::tuple{902, QVariant(), 1, "Montura a mano"},
          std::tuple{903, QVariant(701), 2, "Lente de catálogo"}})
      e("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRD_ID, VPR_PRG_ID, VPR_NOMBRE, VPR_MODELO, "
        "VPR_UNIDADES, VPR_PVP, VPR_DTO, VPR_IVA, VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE, VPR_PEDIR) "
        "VALUES (?, ?, 90, ?, ?, ?, 'M', 1, 50, 0, 21, 50, 41.32, 0)",
        {id, kOtraOptica, prd, grupo, QString::fromUtf8(nombre)});
    // The header has to agree with its lines: 3 x 50 = 150 and 3 x 41.32 = 123.96. Later checks
    // start from this 150.
    e("UPDATE VT_VENTAS SET VTA_IMPORTE_TOTAL = 150, VTA_IMPORTE_BASE = 123.96 WHERE ID = 90");
    ASSERT_TRUE(s.Iniciar());
    // With no MDI area the cards open as top-level windows, which is where the tests and TearDown
    // look for them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    IdEmpleado = kEmpleado;
    NivelSeguridad = 5;
    IvaPorTipoCliente = false;
    RegistrarVentanasVentas();
    CrearModuloProductosRutinas(nullptr);
  }
  // IvaPorTipoCliente is a global that one test switches on. It is put back here too, because a
  // failed ASSERT leaves that test at once and would pass the setting on to the next one.
  void TearDown() override {
    IvaPorTipoCliente = false;
    // topLevelWidgets() returns a copy of the list, so closing windows does not disturb the loop.
    // Windows marked for later deletion are then destroyed by Liberados().
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    Liberados();
    VaciarAperturas();
    IdEmpleado = 0;
  }
  // deleteLater() normally waits for the event loop, and a test body does not return to it between
  // steps. Sending the DeferredDelete events with a null receiver destroys all waiting objects
  // now, so a closed editor is really gone before the next one is searched for.
  static void Liberados() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }
  // toInt() gives 0 for a null or non-numeric value, so a missing row and a stored zero look the
  // same. Amounts are cast to INTEGER in the SQL when they are read through this method.
  int Cuenta(const QString& sql, const QVariantList& v = {}) { return Valor(sql, v).toInt(); }
  // The cast yields null when nothing opened or another type of window did, so callers check the
  // result before using it.
  TfrmVentas* Abrir(qint64 id) { return qobject_cast<TfrmVentas*>(AbrirFicha("TfrmVentas", {nullptr, id, {}, {}, nullptr})); }
  static QString Txt(TClientDataSet* ds, const char* c) { return ds->FieldByName(c)->AsString(); }
  static Money Dinero(TClientDataSet* ds, const char* c) { return ds->FieldByName(c)->AsMoney(); }
  // The current line of the sale in its editor, through the button.
  TfrmVentas_Prod* Editar(TfrmVentas* f, qint64 linea) {
    // The button edits the line under the cursor, so the cursor is placed first. This is an EXPECT
    // because GoogleTest's ASSERT macros return void and cannot be used in a method that returns a
    // pointer.
    EXPECT_TRUE(f->Documento().Lineas()->Locate("ID_LINEA", linea));
    QTest::mouseClick(Control<QToolButton>(f, "btnProd_Editar"), Qt::LeftButton);
    // Only a visible editor counts, since one closed earlier can still be in the list while its
    // deletion is pending. The first match is returned, which assumes a single editor is open.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<TfrmVentas_Prod*>(w); e && e->isVisible()) return e;
    return nullptr;
  }
  // The search window answered: the keys it offers, then the row with `elegir` (or none).
  void Buscar(QList<qint64>* ofrecidas, qint64 elegir) {
    // Must be called before the key or click that opens the search, because the dialog is modal
    // and the test does not continue until it is answered. The list is captured as a pointer and
    // must outlive the dialog. Keys are appended, so a caller that reuses the list clears it
    // first.
    r.AlDialogo([ofrecidas, elegir](QDialog* d) {
      auto* g = d->findChild<TGridDatos*>("gridDatos");
      TClientDataSet* ds = g->DataSet();
      int fila = -1;
      for (int i = 0; i < ds->RecordCount(); ++i) {
        const qint64 id = ds->ValueAt(i, ds->FieldByName("ID")->Index()).toLongLong();
        ofrecidas->append(id);
        if (id == elegir) fila = i;
      }
      // A key that is not among the rows rejects the dialog. Callers pass 0 when they want to see
      // the offer without choosing.
      if (fila < 0) {
        d->reject();
        return int(QDialog::Rejected);
      }
      // The row is accepted with Return on the grid's view, as a person would, so the result
      // depends on the dialog's own key handling.
      g->SeleccionarFila(fila);
      QTest::keyClick(g->Vista(), Qt::Key_Return);
      return d->result();
    });
  }

  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
};

// A new hand-typed lens line: its defaults, its VAT by group then by category unless the
// invoicing type rules, its name as it is typed; the sale holds it until it saves.
TEST_F(VentasLinea, AHandTypedLensLineTakesItsDefaultsIsNamedAsTypedAndIsWrittenWithTheSale) {
  // ivaGrupo and recGrupo are expected as soon as the line exists, and ivaCategoria after category
  // 201 has been entered.
  struct Caso {
    bool ivaPorTipo;
    Money ivaGrupo, recGrupo, ivaCategoria;
  };
  // With the flag off, the line starts at the 10 of group 2 and drops to the 4 of category 201.
  // With it on, type 601 of the sale gives 7, and choosing the category must leave that 7 alone.
  // The 1 in recGrupo is the same in both sources.
  for (const Caso& c : {Caso{false, Money(10), Money(1), Money(4)}, Caso{true, Money(7), Money(1), Money(7)}}) {
    SCOPED_TRACE(c.ivaPorTipo);
    IvaPorTipoCliente = c.ivaPorTipo;
    TfrmVentas* f = Abrir(90);
    ASSERT_NE(f, nullptr);
    // QPointer turns null when the editor is destroyed, which is how the test later proves that
    // closing it frees it.
    QPointer<TfrmVentas_Prod> e = TfrmVentas_Prod::NuevaLinea(f, 2);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(dynamic_cast<TfrmVentas_ProdLentes*>(e.data()), nullptr);
    EXPECT_EQ(e->windowTitle(), "Lente de Venta (Añadiendo)");
    TClientDataSet* l = e->cdsDatos;
    EXPECT_EQ(l->FieldByName("ID_EMPRESA")->AsLargeInt(), kOtraOptica) << "the sale's shop, not the session's";
    EXPECT_EQ(l->FieldByName("VPR_VTA_ID")->AsLargeInt(), 90);
    EXPECT_EQ(l->FieldByName("VPR_PRG_ID")->AsInteger(), 2);
    EXPECT_EQ(l->FieldByName("VPR_PEDIR")->AsInteger(), 1);
    EXPECT_EQ(l->FieldByName("VPR_UNIDADES")->AsInteger(), 1);
    EXPECT_EQ(Dinero(l, "VPR_IVA"), c.ivaGrupo);
    EXPECT_EQ(Dinero(l, "VPR_REC_EQ"), c.recGrupo);
    EXPECT_TRUE(e->txtModelo->isEnabled());

    // Each Teclear must go through the box and its field, since the name and the VAT are
    // recalculated from the fields.
    Teclear(e->txtIdCategoria, "201");
    EXPECT_EQ(Dinero(l, "VPR_IVA"), c.ivaCategoria);
    EXPECT_EQ(e->txtCategoria->text(), "Monofocal");
    Teclear(e->txtIdProveedor, "301");
    EXPECT_EQ(e->txtProveedor->text(), "Visiona Óptica SL");
    Teclear(e->txtModelo, "Nova");
    EXPECT_EQ(Txt(l, "VPR_NOMBRE"), "VIS Nova");
    EXPECT_EQ(Txt(l, "VPR_NOMBRE_GENERICO"), "Cristales Monofocal");
    // The diameter is placed before the supplier and model. Only the ending is checked, and the
    // full text is kept to compare with the row written later.
    Teclear(static_cast<TfrmVentas_ProdLentes*>(e.data())->txtDiametro, "65");
    const QString conDiametro = Txt(l, "VPR_NOMBRE");
    EXPECT_NE(conDiametro, "VIS Nova");
    EXPECT_TRUE(conDiametro.endsWith("VIS Nova")) << conDiametro.toStdString();
    Teclear(e->txtPvp, "90");
    QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
    EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
    // The sale shows it and its totals follow; the database has nothing yet.
    ASSERT_EQ(f->Documento().Lineas()->RecordCount(), 4);
    // 150 from the three stored lines plus 90 for the new one. The two queries that follow still
    // find three rows and 150, because the editor saves into the sale's memory and not into the
    // database.
    EXPECT_EQ(Dinero(f->cdsDatos, "VTA_IMPORTE_TOTAL"), Money(240));
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = 90"), 3);
    EXPECT_EQ(Cuenta("SELECT CAST(VTA_IMPORTE_TOTAL AS INTEGER) FROM VT_VENTAS WHERE ID = 90"), 150);
    // The line is already saved, so the editor closes without a question and no answer is
    // prepared.
    QTest::mouseClick(e->btnSortir, Qt::LeftButton);
    Liberados();
    EXPECT_TRUE(e.isNull());
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
    // One query covers the defaults and the typed values together: no product key, group 2,
    // VPR_PEDIR at 1, the sale's shop and 90 as the total. A wrong value in any of them gives 0
    // rather than 1.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = 90 AND VPR_PRD_ID IS NULL AND VPR_PRG_ID = 2 "
                     "AND VPR_PEDIR = 1 AND ID_EMPRESA = ? AND VPR_MODELO = 'Nova' AND VPR_IMPORTE_TOTAL = 90",
                     {kOtraOptica}),
              1);
    EXPECT_EQ(Valor("SELECT VPR_NOMBRE FROM VT_PRODUCTOS WHERE VPR_VTA_ID = 90 AND VPR_MODELO = 'Nova'").toString(),
              conDiametro);
    EXPECT_EQ(Cuenta("SELECT CAST(VTA_IMPORTE_TOTAL AS INTEGER) FROM VT_VENTAS WHERE ID = 90"), 240);
    f->CerrarConfirmando(false, false);
    Liberados();
    // Both passes use sale 90. Without this removal the second would start with four lines and
    // 240, and its counts of 4 and 240 would fail.
    s.bd.Ejecutar("DELETE FROM VT_PRODUCTOS WHERE VPR_VTA_ID = 90 AND VPR_MODELO = 'Nova'");
    s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_IMPORTE_TOTAL = 150 WHERE ID = 90");
  }
}

// Each group's editor opens from the kind chosen, with its caption, and names its line from
// the attributes typed in it.
TEST_F(VentasLinea, EachGroupsEditorNamesItsLineFromWhatIsTyped) {
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  struct Caso {
    int grupo;
    const char* boton;
    const char* titulo;
    const char* nombre;
    const char* generico;
  };
  for (const Caso& c : {Caso{1, "btnMontura", "Montura de Venta", "VIS Nova", "Monturas"},
                        Caso{2, "btnCristal", "Lente de Venta", "VIS Nova", "Cristales"},
                        Caso{3, "btnLentilla", "Lentilla de Venta", "VIS Nova", "Lentillas"},
                        Caso{4, "btnAudifono", "Audífono de Venta", "VIS Nova", "Audífonos"},
                        Caso{5, "btnOtros", "Producto de Venta", "VIS Nova", "Otros"}}) {
    SCOPED_TRACE(c.grupo);
    const int antes = f->Documento().Lineas()->RecordCount();
    // The answer is set before the click because the dialog asking for the kind is modal.
    // Capturing c by reference holds because the dialog is answered within the same iteration.
    r.AlDialogo([&c](QDialog* d) {
      QTest::mouseClick(d->findChild<QPushButton*>(c.boton), Qt::LeftButton);
      return d->result();
    });
    QToolButton* nuevo = Control<QToolButton>(f, "btnProd_Nuevo");
    ASSERT_ALCANZABLE(nuevo);
    QTest::mouseClick(nuevo, Qt::LeftButton);
    TfrmVentas_Prod* e = nullptr;
    // The editor of the previous pass has been closed and destroyed, so the visible one belongs to
    // this pass.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* x = qobject_cast<TfrmVentas_Prod*>(w); x && x->isVisible()) e = x;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Grupo, c.grupo);
    EXPECT_EQ(e->windowTitle(), QString::fromUtf8(c.titulo) + " (Añadiendo)");
    Teclear(e->txtIdProveedor, "301");
    Teclear(e->txtModelo, "Nova");
    EXPECT_EQ(e->txtNombre->text(), QString::fromUtf8(c.nombre));
    const QString generico = Txt(e->cdsDatos, "VPR_NOMBRE_GENERICO");
    // The generic name is compared with the group's name read from PR_GRUPOS, so the check does
    // not depend on a spelling fixed in the test.
    EXPECT_TRUE(generico.startsWith(Valor("SELECT PRG_GRUPO FROM PR_GRUPOS WHERE ID = ?", {c.grupo}).toString()))
        << generico.toStdString();
    QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
    QTest::mouseClick(e->btnSortir, Qt::LeftButton);
    Liberados();
    EXPECT_EQ(f->Documento().Lineas()->RecordCount(), antes + 1);
  }
  // Any other group opens nothing.
  EXPECT_EQ(TfrmVentas_Prod::NuevaLinea(f, 8), nullptr);
  const qint64 id = f->Clave();
  // The five editors have saved, yet the database holds no line until the sale itself is saved.
  // Afterwards there must be five lines in five different groups, one per editor.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {id}), 0);
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? AND VPR_NOMBRE = 'VIS Nova'", {id}), 5);
  EXPECT_EQ(Cuenta("SELECT COUNT(DISTINCT VPR_PRG_ID) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ?", {id}), 5);
}

// The naming table: every naming field of each group renames the line, in both orders of
// the powers; a field outside the table renames nothing.
TEST_F(VentasLinea, EveryNamingFieldOfEachGroupRenamesTheLineAndNoOtherFieldDoes) {
  struct Caso {
    int grupo;
    const char* campo;
    QVariant valor;
    bool renombra;
  };
  // Values go straight into the fields, so no search filters them: category 201 belongs to group 2
  // but also serves for group 3, and 202 of group 1 serves for groups 4 and 5. Each group's rows
  // end with a field that must not rename.
  const std::vector<Caso> casos = {
      {1, "VPR_MODELO", "X1", true},        {1, "VPR_PRV_ID", 301, true},        {1, "VPR_MAR_ID", 402, true},
      {1, "VPR_MONT_PUENTE", 18, true},     {1, "VPR_MONT_FRENTE", 52, true},    {1, "VPR_MONT_COLOR", "Negro", true},
      {1, "VPR_PRS_ID", 202, true},         {1, "VPR_MONT_MAT_ID", 502, true},   {1, "VPR_MONT_VARILLA", 140, false},
      {2, "VPR_MODELO", "X1", true},        {2, "VPR_PRV_ID", 301, true},        {2, "VPR_DERECHO", 1, true},
      {2, "VPR_IZQUIERDO", 1, true},        {2, "VPR_CRIS_DIAMETRO", 65, true},  {2, "VPR_CRIS_EJE", 90, true},
      {2, "VPR_CRIS_CILINDRO", -0.5, true}, {2, "VPR_CRIS_ESFERA", 1.25, true},  {2, "VPR_CRIS_ADICION", 2, true},
      {2, "VPR_PRS_ID", 201, true},         {2, "VPR_CRIS_MAT_ID", 501, true},   {2, "VPR_CRIS_COLOR", "Gris", false},
      {3, "VPR_MODELO", "X1", true},        {3, "VPR_PRV_ID", 301, true},        {3, "VPR_DERECHO", 1, true},
      {3, "VPR_IZQUIERDO", 1, true},        {3, "VPR_LENT_CURVA_BASE", 8.6, true}, {3, "VPR_LENT_DIAMETRO", 14.2, true},
      {3, "VPR_LENT_EJE", 90, true},        {3, "VPR_LENT_CILINDRO", -0.75, true}, {3, "VPR_LENT_ESFERA", -2, true},
      {3, "VPR_LENT_ADICION", 1, true},     {3, "VPR_PRS_ID", 201, true},        {3, "VPR_LENT_COLOR", "Azul", false},
      {4, "VPR_MODELO", "X1", true},        {4, "VPR_PRV_ID", 301, true},        {4, "VPR_MAR_ID", 402, true},
      {4, "VPR_DERECHO", 1, true},          {4, "VPR_IZQUIERDO", 1, true},       {4, "VPR_AUDI_GAN_MAXIMA", 40, true},
      {4, "VPR_AUDI_POT_MAXIMA", 120, true}, {4, "VPR_PRS_ID", 202, true},       {4, "VPR_AUDI_TIPO_PILA", "13", false},
      {5, "VPR_MODELO", "X1", true},        {5, "VPR_PRV_ID", 301, true},        {5, "VPR_MAR_ID", 402, true},
      {5, "VPR_PRS_ID", 202, true},         {5, "VPR_DESCRIPCION", "Texto", false},
  };
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.grupo) + " " + c.campo);
    TfrmVentas_Prod* e = TfrmVentas_Prod::NuevaLinea(f, c.grupo);
    TClientDataSet* l = e->cdsDatos;
    // Both names get a marker that no naming rule would produce, and the field under test is set
    // last. If it came first, the marker would overwrite the new name and the rename would go
    // unseen.
    l->FieldByName("VPR_NOMBRE")->SetValue("antes");
    l->FieldByName("VPR_NOMBRE_GENERICO")->SetValue("antes");
    l->FieldByName(c.campo)->SetValue(c.valor);
    EXPECT_EQ(Txt(l, "VPR_NOMBRE") != "antes", c.renombra) << Txt(l, "VPR_NOMBRE").toStdString();
    EXPECT_EQ(Txt(l, "VPR_NOMBRE_GENERICO") != "antes", c.renombra);
    if (c.renombra) {
      // The editor must store exactly what NombresLinea returns for the same line, so a change to
      // the naming rules is followed here without new expected texts.
      EXPECT_EQ(qMakePair(Txt(l, "VPR_NOMBRE"), Txt(l, "VPR_NOMBRE_GENERICO")),
                Ventas::NombresLinea(TFuenteDmData(dmData), c.grupo, *l));
    }
    // Cancelling first leaves no pending edit, so closing the window has nothing to ask and the
    // line never joins the sale.
    l->Cancel();
    e->Cerrar();
    Liberados();
  }

  // The powers typed into the lens editor, in both orders of the settings.
  for (const auto& [formato, nombre] : {std::pair{0, " 90º -0,50 +1,25 VIS Nova"}, std::pair{1, "+1,25 -0,50  90º VIS Nova"}}) {
    SCOPED_TRACE(formato);
    QString error;
    // Written before the editor is created, so the new line is named under the format being
    // tested: 0 puts axis, cylinder, sphere and 1 puts sphere, cylinder, axis.
    ASSERT_TRUE(dmData->Config().Escribir("CFG_FORMATO_ESF_CIL_EJE", formato, &error)) << error.toStdString();
    auto* e = static_cast<TfrmVentas_ProdLentes*>(TfrmVentas_Prod::NuevaLinea(f, 2));
    Teclear(e->txtIdProveedor, "301");
    Teclear(e->txtModelo, "Nova");
    Teclear(e->txtEje, "90");
    Teclear(e->txtCilindro, "-0.5");
    Teclear(e->txtEsfera, "1.25");
    // simplified() trims the ends and reduces runs of spaces to one, so the padding around the
    // axis is not tested. \" 90º -0,50\" and \"90º -0,50\" count as equal, but the order of the
    // powers still matters.
    EXPECT_EQ(Txt(e->cdsDatos, "VPR_NOMBRE").simplified(), QString::fromUtf8(nombre).simplified());
    // Shown signed, typed plain.
    EXPECT_EQ(e->txtEsfera->text(), "+ 1" + QString(QLocale().decimalPoint()) + "25");
    EXPECT_EQ(e->txtCilindro->text(), "- 0" + QString(QLocale().decimalPoint()) + "50");
    // A power that was never typed stays blank; it must not appear as a signed zero.
    EXPECT_TRUE(e->txtAdicion->text().isEmpty());
    // Focus switches the box from its signed display to the plain number, so the user edits
    // \"1,25\" and not \"+ 1,25\" under a comma locale.
    e->txtEsfera->setFocus();
    EXPECT_EQ(e->txtEsfera->text(), "1" + QString(QLocale().decimalPoint()) + "25");
    e->cdsDatos->Cancel();
    e->Cerrar();
    Liberados();
  }
  // A contact lens shows its addition with two decimals and its powers as they are.
  auto* c = static_cast<TfrmVentas_ProdLentillas*>(TfrmVentas_Prod::NuevaLinea(f, 3));
  Teclear(c->txtAdicion, "1.5");
  EXPECT_EQ(c->txtAdicion->text(), "1" + QString(QLocale().decimalPoint()) + "50");
  Teclear(c->txtEsfera, "-2");
  EXPECT_EQ(c->txtEsfera->text(), "-2");
  c->cdsDatos->Cancel();
  c->Cerrar();
  Liberados();
}

// A catalogue line keeps its product data locked (frames and lenses their own too); a line
// typed by hand leaves it open. A line that is edited and cancelled leaves the sale as it was.
TEST_F(VentasLinea, ACatalogueLineIsLockedAHandTypedOneIsNotAndACancelLeavesTheSaleUntouched) {
  TfrmVentas* f = Abrir(90);
  ASSERT_NE(f, nullptr);
  struct Caso {
    qint64 linea;
    bool bloqueada;
  };
  // 901 is a catalogue frame, 902 a frame typed by hand and 903 a catalogue lens. The casts below
  // pick the checks that belong to each kind of editor.
  for (const Caso& c : {Caso{901, true}, Caso{902, false}, Caso{903, true}}) {
    SCOPED_TRACE(c.linea);
    QPointer<TfrmVentas_Prod> e = Editar(f, c.linea);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->cdsDatos->FieldByName("ID_LINEA")->AsLargeInt(), c.linea);
    for (QWidget* w : std::initializer_list<QWidget*>{e->txtModelo, e->txtIdMarca, e->txtIdProveedor, e->txtIdCategoria})
      EXPECT_EQ(w->isEnabled(), !c.bloqueada) << w->objectName().toStdString();
    if (auto* m = dynamic_cast<TfrmVentas_ProdMonturas*>(e.data())) {
      for (QWidget* w : std::initializer_list<QWidget*>{m->cmbTipo, m->cmbMaterial, m->txtColor, m->txtVarilla,
                                                        m->txtCalibreAro, m->txtCalibrePuente})
        EXPECT_EQ(w->isEnabled(), !c.bloqueada) << w->objectName().toStdString();
      // The height is not locked with the rest: it stays editable even on a catalogue frame.
      EXPECT_TRUE(m->txtAlturaLD->isEnabled());
    }
    if (auto* l = dynamic_cast<TfrmVentas_ProdLentes*>(e.data())) {
      EXPECT_EQ(l->cmbMaterial->isEnabled(), !c.bloqueada);
    }
    EXPECT_EQ(e->focusWidget(), e->txtUnidades);
    // Typed, then declined at the close.
    Teclear(e->txtUnidades, "3");
    Teclear(e->txtDto, "10");
    EXPECT_EQ(e->windowTitle().endsWith("(Modificando)"), true);
    // The answer has to be waiting before the click, because closing with unsaved changes asks
    // whether to keep them. No discards the 3 units and the 10 % typed.
    r.Respuestas({Respuesta::No});
    QTest::mouseClick(e->btnSortir, Qt::LeftButton);
    Liberados();
    EXPECT_TRUE(e.isNull());
    ASSERT_TRUE(f->Documento().Lineas()->Locate("ID_LINEA", c.linea));
    EXPECT_EQ(f->Documento().Lineas()->FieldByName("VPR_UNIDADES")->AsInteger(), 1);
    // Equal values are not enough. The sale's own dataset must also hold no recorded change, or
    // opening and cancelling a line would leave the sale marked as modified.
    EXPECT_EQ(f->cdsDatos->ChangeCount(), 0);
  }
  EXPECT_EQ(Dinero(f->cdsDatos, "VTA_IMPORTE_TOTAL"), Money(150));

  // Enter on a row of the sale's grid opens the same editor; it walks the lines of its group
  // only, locking and unlocking as it goes.
  ASSERT_TRUE(f->Documento().Lineas()->Locate("ID_LINEA", 901));
  Control<TGridDatos>(f, "gridVenta")->SeleccionarFila(0);
  QTest::keyClick(Control<TGridDatos>(f, "gridVenta")->Vista(), Qt::Key_Return);
  TfrmVentas_Prod* n = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmVentas_ProdMonturas*>(w); x && x->isVisible()) n = x;
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->cdsDatos->FieldByName("ID_LINEA")->AsLargeInt(), 901);
  // The sale has three lines, but this editor sees only 901 and 902, which are of group 1. The
  // lens 903 stays out.
  EXPECT_EQ(n->cdsDatos->RecordCount(), 2);
  EXPECT_FALSE(n->txtModelo->isEnabled());
  // Moving to the next record must refresh the lock too: 901 is a catalogue line and 902 is not,
  // so the model box becomes enabled without reopening the editor.
  QTest::mouseClick(n->btnSeguent, Qt::LeftButton);
  EXPECT_EQ(n->cdsDatos->FieldByName("ID_LINEA")->AsLargeInt(), 902);
  EXPECT_TRUE(n->txtModelo->isEnabled());
  n->Cerrar();
  Liberados();

  // Saved this time: the sale's totals follow, the line is written only with the sale.
  TfrmVentas_Prod* e = Editar(f, 902);
  Teclear(e->txtUnidades, "2");
  QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
  // 2 x 50 = 100 on the line, and 50 + 100 + 50 = 200 on the sale, while the stored row still has
  // 1 unit.
  EXPECT_EQ(Dinero(f->Documento().Lineas(), "VPR_IMPORTE_TOTAL"), Money(100));
  EXPECT_EQ(Dinero(f->cdsDatos, "VTA_IMPORTE_TOTAL"), Money(200));
  EXPECT_EQ(Cuenta("SELECT VPR_UNIDADES FROM VT_PRODUCTOS WHERE ID_LINEA = 902"), 1);
  // The editor's delete button does nothing.
  r.Respuestas({Respuesta::Si});
  // A Yes is prepared so that, if the button asked for confirmation, the deletion would go ahead
  // and the count would fall to 2. It must stay at 3.
  QTest::mouseClick(e->btnBorrar, Qt::LeftButton);
  EXPECT_EQ(f->Documento().Lineas()->RecordCount(), 3);
  e->Cerrar();
  Liberados();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Cuenta("SELECT VPR_UNIDADES FROM VT_PRODUCTOS WHERE ID_LINEA = 902"), 2);
  EXPECT_EQ(Cuenta("SELECT CAST(VTA_IMPORTE_TOTAL AS INTEGER) FROM VT_VENTAS WHERE ID = 90"), 200);
}

// The brand search offers nothing until a supplier is chosen, then that supplier's visible
// brands of the group; a brand with a fixed cost sets cost and price, one without clears the cost.
TEST_F(VentasLinea, TheBrandSearchFollowsTheSupplierAndTheBrandsFixedPricesGoToTheLine) {
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  // The group passed decides the editor's class, and the static_cast relies on it. With a group
  // other than 1 the cast would be invalid and the use of its members undefined.
  auto* e = static_cast<TfrmVentas_ProdMonturas*>(TfrmVentas_Prod::NuevaLinea(f, 1));
  TClientDataSet* l = e->cdsDatos;
  // Focus and key events reach a box only in the active window, so the editor is activated before
  // setFocus() is used.
  QApplication::setActiveWindow(e);
  QList<qint64> ofrecidas;
  // No brand has key 0, so the dialog is rejected whatever it offers. The list must be empty
  // because no supplier has been chosen yet.
  Buscar(&ofrecidas, 0);
  e->txtIdMarca->setFocus();
  QTest::keyClick(e->txtIdMarca, Qt::Key_Return);
  EXPECT_TRUE(ofrecidas.isEmpty());
  EXPECT_TRUE(l->FieldByName("VPR_MAR_ID")->IsNull());

  // The suppliers of frames: both.
  ofrecidas.clear();
  Buscar(&ofrecidas, 301);
  QTest::mouseDClick(e->txtIdProveedor, Qt::LeftButton);
  // The order of the rows in the search is not under test, so the keys are sorted before they are
  // compared.
  std::sort(ofrecidas.begin(), ofrecidas.end());
  EXPECT_EQ(ofrecidas, (QList<qint64>{301, 302}));
  EXPECT_EQ(l->FieldByName("VPR_PRV_ID")->AsLargeInt(), 301);
  EXPECT_EQ(e->txtProveedor->text(), "Visiona Óptica SL");

  ofrecidas.clear();
  Buscar(&ofrecidas, 401);
  e->txtIdMarca->setFocus();
  QTest::keyClick(e->txtIdMarca, Qt::Key_Return);
  std::sort(ofrecidas.begin(), ofrecidas.end());
  EXPECT_EQ(ofrecidas, (QList<qint64>{401, 402})) << "not another supplier's, another group's or a hidden one";
  EXPECT_EQ(l->FieldByName("VPR_MAR_ID")->AsLargeInt(), 401);
  EXPECT_EQ(e->txtMarca->text(), "Aire");
  // 40 and 96.8 are the fixed cost and price of brand 401. FromString takes the decimal text
  // directly, since 96.8 has no exact binary form.
  EXPECT_EQ(Dinero(l, "VPR_PVO"), Money(40));
  EXPECT_EQ(Dinero(l, "VPR_PVP"), Money::FromString("96.8"));
  // The model is still empty, so the name ends in the space that would come before it.
  EXPECT_EQ(Txt(l, "VPR_NOMBRE"), "VIS Aire ");

  // A brand without a fixed cost: the cost goes, the price stays.
  Teclear(e->txtIdMarca, "402");
  EXPECT_TRUE(l->FieldByName("VPR_PVO")->IsNull());
  // Brand 402 has no fixed price, so the 96.8 left by brand 401 remains even though the cost has
  // been cleared.
  EXPECT_EQ(Dinero(l, "VPR_PVP"), Money::FromString("96.8"));
  EXPECT_EQ(e->txtMarca->text(), "Brisa");
  // A key typed and entered, or a box with a name, opens no search; an unknown key does.
  int busquedas = 0;
  // Replaces the earlier answer with one that only counts and rejects. Any search opened from here
  // on is noticed, including one that should not open.
  r.AlDialogo([&busquedas](QDialog* d) {
    ++busquedas;
    d->reject();
    return int(QDialog::Rejected);
  });
  e->txtIdProveedor->setFocus();
  // Selects the present key so that the typed digits replace it. Otherwise 302 would be added to
  // the 301 already in the box.
  QTest::keyClick(e->txtIdProveedor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(e->txtIdProveedor, "302");
  QTest::keyClick(e->txtIdProveedor, Qt::Key_Return);
  EXPECT_EQ(l->FieldByName("VPR_PRV_ID")->AsLargeInt(), 302);
  EXPECT_EQ(e->txtProveedor->text(), "Lentix SA");
  e->txtIdMarca->setFocus();
  QTest::keyClick(e->txtIdMarca, Qt::Key_Return);
  EXPECT_EQ(busquedas, 0);
  e->txtIdProveedor->setFocus();
  QTest::keyClick(e->txtIdProveedor, Qt::Key_A, Qt::ControlModifier);
  // No supplier has key 999, so Return cannot fill in a name and falls back to the search: the
  // count goes from 0 to 1.
  QTest::keyClicks(e->txtIdProveedor, "999");
  QTest::keyClick(e->txtIdProveedor, Qt::Key_Return);
  EXPECT_EQ(busquedas, 1);
}

// Frames: the price keeps the supplement apart. Lenses: right clears left, and the supplements
// typed in their grid carry their sum into the line's price.
TEST_F(VentasLinea, SupplementsOfFramesAndLensesAndTheSidesOfALens) {
  TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, 4, kCliente, {}, nullptr, -1, -1);
  ASSERT_NE(f, nullptr);
  auto* m = static_cast<TfrmVentas_ProdMonturas*>(TfrmVentas_Prod::NuevaLinea(f, 1));
  TClientDataSet* l = m->cdsDatos;
  // The supplement is entered first, so the 120 typed next is taken as a price that already
  // includes it: 120 - 20 = 100 without supplements.
  Teclear(m->txtSuplementoImporte, "20");
  Teclear(m->txtPvp, "120");
  EXPECT_EQ(Dinero(l, "VPR_PVP_SIN_SUPLEMENTOS"), Money(100));
  Teclear(m->txtSuplementoImporte, "30");
  // Changing the supplement keeps the bare price and recalculates the total: 100 + 30 = 130.
  // Typing a price does the reverse.
  EXPECT_EQ(Dinero(l, "VPR_PVP"), Money(130));
  EXPECT_EQ(Dinero(l, "VPR_PVP_SIN_SUPLEMENTOS"), Money(100));
  QTest::mouseClick(m->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Dinero(f->Documento().Lineas(), "VPR_IMPORTE_TOTAL"), Money(130));
  EXPECT_EQ(Dinero(f->cdsDatos, "VTA_IMPORTE_TOTAL"), Money(130));
  m->Cerrar();
  Liberados();

  auto* e = static_cast<TfrmVentas_ProdLentes*>(TfrmVentas_Prod::NuevaLinea(f, 2));
  l = e->cdsDatos;
  QApplication::setActiveWindow(e);
  // The click is aimed near the left edge, where the tick mark is, because the middle of a wide
  // check box may lie outside the area that reacts.
  QTest::mouseClick(e->chkDerecho, Qt::LeftButton, {}, QPoint(6, e->chkDerecho->height() / 2));
  EXPECT_EQ(l->FieldByName("VPR_DERECHO")->AsInteger(), 1);
  QTest::mouseClick(e->chkIzquierdo, Qt::LeftButton, {}, QPoint(6, e->chkIzquierdo->height() / 2));
  EXPECT_EQ(l->FieldByName("VPR_IZQUIERDO")->AsInteger(), 1);
  // The sides exclude each other through the fields: ticking left writes 0 in VPR_DERECHO and the
  // other box follows. The next click checks the same in the opposite direction.
  EXPECT_EQ(l->FieldByName("VPR_DERECHO")->AsInteger(), 0);
  EXPECT_FALSE(e->chkDerecho->isChecked());
  QTest::mouseClick(e->chkDerecho, Qt::LeftButton, {}, QPoint(6, e->chkDerecho->height() / 2));
  EXPECT_EQ(l->FieldByName("VPR_IZQUIERDO")->AsInteger(), 0);
  Teclear(e->txtPvp, "80");
  EXPECT_EQ(Dinero(l, "VPR_PVP_SIN_SUPLEMENTOS"), Money(80));
  // Kept now because the editor and its dataset are gone by the time the stored rows are queried.
  const qint64 linea = l->FieldByName("ID_LINEA")->AsLargeInt();

  // Two supplements typed in the grid, one with the maker's reference.
  const qint64 siguiente = Valor("SELECT GEN_ID(VT_SUPLEMENTOS_GEN, 0) FROM RDB$DATABASE").toLongLong() + 1;
  TClientDataSet* sup = e->cdsSuplementos;
  // The first supplement has no reference and the second has one, which covers both forms of the
  // text built for the line.
  for (const auto& [ref, nombre, pvp] : {std::tuple{"", "Antirreflejante", "15"}, std::tuple{"EN-1", "Endurecido", "5"}}) {
    e->gridSuplementos->AnadirFila();
    ASSERT_EQ(sup->State(), TDataSetState::dsInsert);
    // Types into one cell as a user would: F2 opens the cell's editor, which takes the focus, and
    // Tab commits the text. An empty text leaves the cell untouched. The ASSERT inside leaves only
    // this lambda, not the whole test.
    auto celda = [&](const char* campo, const char* texto) {
      if (!*texto) return;
      TVistaGrid* v = e->gridSuplementos->Vista();
      v->setFocus();
      const int col = e->gridSuplementos->Columna(campo);
      v->setCurrentIndex(v->model()->index(v->currentIndex().row(), col));
      QTest::keyClick(v, Qt::Key_F2);
      QWidget* ed = QApplication::focusWidget();
      ASSERT_NE(ed, nullptr);
      QTest::keyClicks(ed, texto);
      QTest::keyClick(ed, Qt::Key_Tab);
    };
    celda("VSP_REF_FABRICANTE", ref);
    celda("VSP_SUPLEMENTO", nombre);
    celda("VSP_PVP", pvp);
    // Leaving the last cell with Tab may already have posted the row, so Post is called only if
    // the dataset is still inserting or editing.
    if (sup->State() != TDataSetState::dsBrowse) sup->Post();
  }
  EXPECT_EQ(sup->RecordCount(), 2);
  // Like the lines, the supplements wait in memory and reach the table only when the sale is
  // saved.
  EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM VT_SUPLEMENTOS"), 0);
  // 15 + 5 = 20 goes to the supplement amount, and the price becomes 80 + 20 = 100 while the bare
  // 80 stays. A change to any supplement has to keep these three fields in step.
  EXPECT_EQ(Dinero(l, "VPR_SUPLEMENTO_IMPORTE"), Money(20));
  EXPECT_EQ(Dinero(l, "VPR_PVP"), Money(100));
  EXPECT_EQ(Dinero(l, "VPR_PVP_SIN_SUPLEMENTOS"), Money(80));
  EXPECT_EQ(Txt(l, "VPR_SUPLEMENTO"), "Antirreflejante, (EN-1) Endurecido");
  QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join("|").toStdString();
  // The frame saved earlier at 130 plus this lens at 100.
  EXPECT_EQ(Dinero(f->cdsDatos, "VTA_IMPORTE_TOTAL"), Money(230));
  e->Cerrar();
  Liberados();
  const qint64 id = f->Clave();
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  // GEN_ID with step 0 read the generator without advancing it, so the two rows take the next two
  // numbers. Each is multiplied by MaxUbicaciones and increased by IdUbicacion, which keeps keys
  // made at different locations apart. The inner query sorts the keys before LIST joins them.
  EXPECT_EQ(Valor("SELECT LIST(VSP_ID, '|') FROM (SELECT VSP_ID FROM VT_SUPLEMENTOS WHERE VSP_VPR_ID = ? ORDER BY VSP_ID)",
                  {linea}).toString(),
            QString("%1|%2").arg(siguiente * MaxUbicaciones + IdUbicacion).arg((siguiente + 1) * MaxUbicaciones + IdUbicacion));
  EXPECT_EQ(Cuenta("SELECT CAST(VPR_PVP AS INTEGER) FROM VT_PRODUCTOS WHERE ID_LINEA = ?", {linea}), 100);
  EXPECT_EQ(Cuenta("SELECT CAST(VTA_IMPORTE_TOTAL AS INTEGER) FROM VT_VENTAS WHERE ID = ?", {id}), 230);
}

// A plain TEST without the fixture: these functions work on their arguments alone and need neither
// database nor session. The decimal separator comes from the current locale, so the expected texts
// follow it.
TEST(VentasLineaTexto, SupplementTextAndSignedPowers) {
  EXPECT_EQ(Ventas::TextoSuplementos({{"", "Antirreflejante"}, {"EN-1", "Endurecido"}}), "Antirreflejante, (EN-1) Endurecido");
  EXPECT_EQ(Ventas::TextoSuplementos({}), "");
  const QString p(QLocale().decimalPoint());
  EXPECT_EQ(Ventas::TextoDioptria(1.25), "+ 1" + p + "25");
  EXPECT_EQ(Ventas::TextoDioptria(-0.5), "- 0" + p + "50");
  // Zero is a real power and is written with a plus sign, while a null value gives an empty text.
  // The two must stay distinct, because an empty box means that nothing was entered.
  EXPECT_EQ(Ventas::TextoDioptria(0), "+ 0" + p + "00");
  EXPECT_EQ(Ventas::TextoDioptria(QVariant()), "");
}

}  // namespace

namespace {

TEST_F(VentasLinea, NewProductAsksTheKindAndOpensThatGroupsEditorOnANewLine) {
  TfrmVentas* f = Abrir(90);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Control<QToolButton>(f, "btnProd_Nuevo")->isEnabled());
  // The count is taken before the dialog, so the final comparison shows that the abandoned line
  // left nothing behind.
  const int antes = f->Documento().Lineas()->RecordCount();
  r.AlDialogo([](QDialog* d) {
    QTest::mouseClick(d->findChild<QPushButton*>("btnMontura"), Qt::LeftButton);
    return d->result();
  });
  QTest::mouseClick(Control<QToolButton>(f, "btnProd_Nuevo"), Qt::LeftButton);
  TfrmVentas_ProdMonturas* e = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmVentas_ProdMonturas*>(w); x && x->isVisible()) e = x;
  ASSERT_NE(e, nullptr) << r.Textos().join('|').toStdString();
  EXPECT_EQ(e->cdsDatos->FieldByName("VPR_PRG_ID")->AsInteger(), 1);
  // Closing a new line that was not saved asks first, and No drops it.
  r.Respuestas({Respuesta::No});
  e->Cerrar();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Closing a new line without saving it leaves the sale's lines as they were.
  EXPECT_EQ(f->Documento().Lineas()->RecordCount(), antes);

  // A cancelled kind opens nothing.
  r.AlDialogo([](QDialog* d) {
    d->reject();
    return d->result();
  });
  QTest::mouseClick(Control<QToolButton>(f, "btnProd_Nuevo"), Qt::LeftButton);
  // The first editor has already been closed and destroyed, so any visible one here could only
  // come from the cancelled dialog.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<TfrmVentas_Prod*>(w) && w->isVisible());
}

}  // namespace
