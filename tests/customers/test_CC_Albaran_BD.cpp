// Corporate delivery notes on a real database as the staff use them: a new note from the
// client's tab with its defaults, products priced from the note's price list, the stock of the
// note's shop, the units' buttons, the state, the amounts worked by hand, and one save that
// writes the note with its lines or nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "customers/CC_Albaran.h"
#include "customers/CC_Clientes.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Amounts are built from text and not from floating-point literals, so expected values such as
// 33.34 are exact.
Money M(const char* t) { return Money::FromString(QString::fromLatin1(t)); }

TEST(ImportesCC, LinesAndNoteWorkedAsOneFractionEach) {
  struct Linea {
    int unidades;
    const char *precio, *dto, *iva, *rec;
    const char *descuento, *base, *cuotaIva, *cuotaRec, *total;
  };
  // By hand: 3 x 12,35 = 37,05; less 10 % = 33,345 -> 33,34 (half to even); 21 % of it 7,0014 -> 7,00.
  for (const Linea& l : {Linea{3, "12.35", "10", "21", "0", "3.71", "33.34", "7.00", "0", "40.34"},
                         Linea{1, "100", "0", "21", "5.2", "0", "100", "21", "5.20", "126.20"},
                         Linea{2, "0.05", "50", "21", "0", "0.05", "0.05", "0.01", "0", "0.06"},
                         Linea{1, "10", "100", "21", "0", "10", "0", "0", "0", "0"}}) {
    SCOPED_TRACE(testing::Message() << l.unidades << " x " << l.precio << " -" << l.dto << "%");
    const TImportesLineaCC i = ImportesLineaCC(l.unidades, M(l.precio), M(l.dto), M(l.iva), M(l.rec));
    EXPECT_EQ(i.descuento, M(l.descuento));
    EXPECT_EQ(i.base, M(l.base));
    EXPECT_EQ(i.iva, M(l.cuotaIva));
    EXPECT_EQ(i.recargo, M(l.cuotaRec));
    EXPECT_EQ(i.total, M(l.total));
  }
  struct Nota {
    const char *bases, *totales, *dto;
    const char *descuento, *base, *iva, *total;
  };
  // 133,34 less 5 % = 126,673 -> 126,67; 166,54 less 5 % = 158,213 -> 158,21; VAT the rest.
  for (const Nota& n : {Nota{"133.34", "166.54", "5", "6.67", "126.67", "31.54", "158.21"},
                        Nota{"133.34", "166.54", "0", "0", "133.34", "33.20", "166.54"},
                        Nota{"0.05", "0.06", "12.5", "0.01", "0.04", "0.01", "0.05"}}) {
    SCOPED_TRACE(testing::Message() << n.bases << " -" << n.dto << "%");
    // The sums are those of the lines above: 33.34 + 100 = 133.34 and 40.34 + 126.20 = 166.54. The
    // note's VAT is total less base, so it also carries the surcharge: 7.00 + 21 + 5.20 = 33.20.
    // Discount is the sum of bases less the new base. In the last case 0.05 x 0.875 = 0.04375
    // gives 0.04, 0.06 x 0.875 = 0.0525 gives 0.05, and both differences are 0.01.
    const TImportesAlbaranCC i = ImportesAlbaranCC(M(n.bases), M(n.totales), M(n.dto));
    EXPECT_EQ(i.descuento, M(n.descuento));
    EXPECT_EQ(i.base, M(n.base));
    EXPECT_EQ(i.iva, M(n.iva));
    EXPECT_EQ(i.total, M(n.total));
  }
}

// kOptica is the key of the corporate client in CC_CLIENTE, not one of our shops; kOtraOptica is a
// second shop in AX_EMPRESAS, used to hold stock that the note must not count.
constexpr qint64 kOptica = 71, kTarifa = 301, kOtraOptica = 9999;

// Fixture with one corporate client of the shop kind, an employee, a price list and four products
// whose prices and stock differ on purpose, so that a test can tell which source the note used.
class CCAlbaran : public TClientesPrueba {
 protected:
  void SetUp() override {
    // The price list and the setting that names it are stored before the base SetUp, so whatever
    // that loads from the configuration already finds them.
    s.bd.Ejecutar("INSERT INTO PR_TARIFAS (TAR_ID, TAR_TARIFA) VALUES (?, 'Ópticas')", {kTarifa});
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_TARIFA_CLIENTE_CORPORATIVO = ?", {kTarifa});
    TClientesPrueba::SetUp();
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, ID_EMPRESA, EMP_NOMBRE_COMERCIAL) VALUES (?, ?, 'Otra')", {kOtraOptica, kOtraOptica});
    s.bd.Ejecutar("INSERT INTO CC_CLIENTE (CCC_ID, CCC_EMP_ID, CCC_NOMBRE_COMERCIAL, CCC_RAZON_SOCIAL, CCC_CIF, "
                  "CCC_DIRECCION, CCC_POBLACION, CCC_CP, CCC_OPTICA) VALUES (?, ?, 'Óptica Sur', 'Sur Visión SL', "
                  "'B7654321', 'C/ Mayor 1', 'Lleida', '25001', 1)",
                  {kOptica, optica});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (91, ?, 'Pau', 'Vidal', 0)",
                  {optica});
    // The employee was inserted by SQL, so the cached table is refreshed before the current user
    // is set to that person. New notes take their employee from IdEmpleado.
    dmData->cdsEmpleados->Refresh();
    IdEmpleado = 91;
    // Products: with a list price, with a list price of 0, without one, and hidden.
    Producto(501, "Gafa Sol", "60", "21", 0);
    Producto(502, "Estuche", "8.50", "21", 0);
    Producto(503, "Líquido", "12", "10", 0);
    Producto(504, "Retirado", "5", "21", 1);
    // The list prices differ from the products' own, 45.50 against 60 and 0 against 8.50, so a
    // line's price reveals where it came from. Product 503 gets no row here, which is a different
    // case from a row with 0.
    s.bd.Ejecutar("INSERT INTO PR_PRECIOS (PVP_ID, PVP_PRD_ID, PVP_TAR_ID, PVP_PVP) VALUES (1, 501, ?, 45.5)", {kTarifa});
    s.bd.Ejecutar("INSERT INTO PR_PRECIOS (PVP_ID, PVP_PRD_ID, PVP_TAR_ID, PVP_PVP) VALUES (2, 502, ?, 0)", {kTarifa});
    // Stock: five of 501 arrived at this shop, five of 503 at the other one.
    Entrada(1, 501, optica, 5);
    Entrada(2, 503, kOtraOptica, 5);
  }
  void TearDown() override {
    TClientesPrueba::TearDown();
    VaciarAperturas();
    // IdEmpleado is a global, so it is put back to 0 for the tests that follow in the same
    // process.
    IdEmpleado = 0;
  }
  // Every product costs 3, which the lines are later expected to carry as CAL_PVO, and has no
  // surcharge, so line totals are base plus VAT.
  void Producto(qint64 id, const char* nombre, const char* pvp, const char* iva, int oculto) {
    s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_NOMBRE, PRD_PVP, PRD_PVC, PRD_IVA, PRD_REC_EQ, PRD_OCULTO) "
                  "VALUES (?, ?, ?, ?, 3, ?, 0, ?)",
                  {id, optica, QString::fromUtf8(nombre), QString::fromLatin1(pvp), QString::fromLatin1(iva), oculto});
  }
  // Brings stock in as a transfer with a single line. The same id serves as key of both rows, so
  // calls need different ids within a test.
  void Entrada(qint64 id, qint64 producto, qint64 destino, int unidades) {
    s.bd.Ejecutar("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO, TRA_FECHA) "
                  "VALUES (?, ?, ?, CURRENT_DATE)",
                  {id, kOtraOptica == destino ? optica : kOtraOptica, destino});
    s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                  "TLI_VALIDAR_STOCK_DESTINO, TLI_OCULTO) VALUES (?, ?, ?, ?, 1, 0, 0)",
                  {id, id, producto, unidades});
  }
  // The client's card on its notes' tab, and a new note from its button.
  TfrmCC_Albaran* NuevaDesdeCliente(TfrmCC_Cliente*& cliente) {
    // Handed back through the reference because the tests later check that this open card's list
    // picks up the saved note.
    cliente = TfrmFicha::CreateConId<TfrmCC_Cliente>(nullptr, kOptica);
    QApplication::setActiveWindow(cliente);
    cliente->pgcPaginas->setCurrentWidget(cliente->Pagina("Albaranes de Venda"));
    EXPECT_ALCANZABLE(cliente->btnNuevoAlbaran);
    QTest::mouseClick(cliente->btnNuevoAlbaran, Qt::LeftButton);
    TfrmCC_Albaran* a = nullptr;
    // The button gives nothing back, so the note is found by looking for a visible window of its
    // type. Null is returned if none opened, and callers must assert on it.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* x = qobject_cast<TfrmCC_Albaran*>(w); x && x->isVisible()) a = x;
    if (a) QApplication::setActiveWindow(a);
    return a;
  }
  static void Clic(QPushButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  static void Guardar(TfrmFicha* f) {
    ASSERT_ALCANZABLE(f->btnGuardar);
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    QApplication::processEvents();
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }
};

TEST_F(CCAlbaran, ANewNoteTakesItsDefaultsAndShowsInvoicedUntilItsFirstLineIsSaved) {
  TfrmCC_Cliente* cliente = nullptr;
  TfrmCC_Albaran* a = NuevaDesdeCliente(cliente);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->windowTitle().startsWith(QString::fromUtf8("Albarán de Venta a Cliente Corporativo")));
  TClientDataSet* d = a->cdsDatos;
  // The key exists before the first save, so it can serve as the note's number and be used
  // afterwards to query the database, even when a save is refused.
  const qint64 id = a->Clave();
  EXPECT_GT(id, 0);
  EXPECT_EQ(d->FieldByName("CCA_NUMERO")->AsString(), QString::number(id));
  EXPECT_EQ(d->FieldByName("CCA_CCC_ID")->AsLargeInt(), kOptica);
  EXPECT_EQ(d->FieldByName("CCA_EPL_ID")->AsLargeInt(), 91);
  EXPECT_EQ(d->FieldByName("CCA_EMP_ID")->AsLargeInt(), IdOptica);
  EXPECT_EQ(d->FieldByName("CCA_TAR_ID")->AsLargeInt(), kTarifa);
  // The date is stored with its time at midnight, so comparing with the current moment would fail.
  EXPECT_EQ(d->FieldByName("CCA_FECHA")->AsDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
  EXPECT_EQ(a->txtClienteComercial->text(), QString::fromUtf8("Óptica Sur"));
  EXPECT_EQ(a->txtClienteRazon->text(), QString::fromUtf8("Sur Visión SL"));
  EXPECT_EQ(a->txtClientePoblacion->text(), "Lleida");
  // With no saved line there is nothing left to invoice, so an empty note reads as invoiced. The
  // leading space belongs to the caption.
  EXPECT_EQ(a->lblEstado->text(), " Facturado");
  ASSERT_TRUE(a->AnadirProducto(501, 1));
  EXPECT_EQ(a->lblEstado->text(), " Facturado") << "until the line is saved";
  Guardar(a);
  // Five units of 501 are in this shop and one is sold, so no stock warning may appear either.
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(a->lblEstado->text(), " Pendiente Facturar");
  // Saved once: the note and its line.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CC_ALBARAN WHERE CCA_ID = ? AND CCA_CCC_ID = ?", {id, kOptica}).toInt(), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CC_ALB_LINEAS WHERE CAL_CCA_ID = ?", {id}).toInt(), 1);
  // The client's tab shows it, pending, with its total.
  ASSERT_TRUE(cliente->cdsAlbaranes->Locate("CCA_ID", id));
  EXPECT_EQ(cliente->cdsAlbaranes->FieldByName("PTE_FACTURAR")->AsInteger(), 1);
  // 45,50 with 21 % VAT: 55,06 (45,50 × 0,21 = 9,555 -> 9,56).
  EXPECT_EQ(VariantAMoneda(cliente->cdsAlbaranes->FieldByName("CCA_IMPORTE_TOTAL")->Value()), M("55.06"));
  // Once every line is invoiced the note shows so.
  s.bd.Ejecutar("INSERT INTO CC_FACTURA (CCF_ID, CCF_EMP_ID, CCF_CCC_ID, CCF_FECHA) VALUES (1, ?, ?, CURRENT_DATE)", {optica, kOptica});
  // A delivery line counts as invoiced once an invoice line points at it through CFL_CAL_ID. Its
  // key is reused as the invoice line's key, which keeps keys unique however many lines the note
  // has.
  s.bd.Ejecutar("INSERT INTO CC_FAC_LINEAS (CFL_ID, CFL_CCF_ID, CFL_CAL_ID) "
                "SELECT CAL_ID, 1, CAL_ID FROM CC_ALB_LINEAS WHERE CAL_CCA_ID = ?",
                {id});
  // The invoice was written by SQL behind the card already open, so the state is read on a second
  // card of the same note.
  auto* otra = TfrmFicha::CreateConId<TfrmCC_Albaran>(nullptr, id);
  EXPECT_EQ(otra->lblEstado->text(), " Facturado");
}

TEST_F(CCAlbaran, ProductsArePricedFromTheListAndStockIsCheckedInTheNotesShop) {
  TfrmCC_Cliente* cliente = nullptr;
  TfrmCC_Albaran* a = NuevaDesdeCliente(cliente);
  ASSERT_NE(a, nullptr);
  struct Caso {
    qint64 producto;
    bool anadido;
    const char* precio;
    bool avisoStock;
  };
  const QString stock = "No hay suficiente Stock de este Producto";
  // Stock never blocks a product: 502 and 503 are added with a warning, and only the hidden 504 is
  // turned away.
  for (const Caso& c : {Caso{501, true, "45.50", false},   // the list's price; 5 here
                        Caso{502, true, "8.50", true},     // the list says 0: its own price; none here
                        Caso{503, true, "12", true},       // no list price; its 5 are at the other shop
                        Caso{504, false, "", false}}) {    // hidden: refused
    SCOPED_TRACE(c.producto);
    // Messages pile up over the whole test, so the count before adding marks where those of this
    // product begin.
    const int n0 = r.Textos().size();
    const int lineas = a->cdsLineas->RecordCount();
    EXPECT_EQ(a->AnadirProducto(c.producto, 1), c.anadido);
    EXPECT_EQ(a->cdsLineas->RecordCount(), lineas + (c.anadido ? 1 : 0));
    const QStringList dichos = r.Textos().mid(n0);
    if (!c.anadido) {
      // Must be an ASSERT, since the next line reads the first message and would run off an empty
      // list.
      ASSERT_EQ(dichos.size(), 1);
      EXPECT_TRUE(dichos[0].contains("no se puede añadir")) << dichos[0].toStdString();
      continue;
    }
    EXPECT_EQ(dichos.contains(stock), c.avisoStock) << dichos.join('|').toStdString();
    EXPECT_EQ(VariantAMoneda(a->cdsLineas->FieldByName("CAL_PVP")->Value()), M(c.precio));
    EXPECT_EQ(a->cdsLineas->FieldByName("CAL_UNIDADES")->AsInteger(), 1);
    EXPECT_EQ(VariantAMoneda(a->cdsLineas->FieldByName("CAL_PVO")->Value()), M("3"));
  }
  // Name and category come with the line.
  ASSERT_TRUE(a->cdsLineas->Locate("CAL_PRD_ID", qint64(503)));
  EXPECT_EQ(a->cdsLineas->FieldByName("PRD_NOMBRE")->AsString(), QString::fromUtf8("Líquido"));

  // "+" adds a unit; "-" stops at one; a line goes only with "Eliminar Producto".
  ASSERT_TRUE(a->cdsLineas->Locate("CAL_PRD_ID", qint64(501)));
  Clic(a->btnMas);
  Clic(a->btnMas);
  EXPECT_EQ(a->cdsLineas->FieldByName("CAL_UNIDADES")->AsInteger(), 3);
  // From 3 units the first two clicks reach 1 and the other two must change nothing.
  for (int i = 0; i < 4; ++i) Clic(a->btnMenos);
  EXPECT_EQ(a->cdsLineas->FieldByName("CAL_UNIDADES")->AsInteger(), 1);
  ASSERT_TRUE(a->cdsLineas->Locate("CAL_PRD_ID", qint64(502)));
  // Answers are queued before the click because the question opens during it. After a No the three
  // lines remain and 502 is still the current one, so the second click needs no new search.
  r.Respuestas({Respuesta::No});
  Clic(a->btnEliminarProducto);
  EXPECT_EQ(a->cdsLineas->RecordCount(), 3);
  r.Respuestas({Respuesta::Si});
  Clic(a->btnEliminarProducto);
  EXPECT_EQ(r.Textos().last(), QString::fromUtf8("¿ Desea eliminar esta Línea ?"));
  EXPECT_EQ(a->cdsLineas->RecordCount(), 2);

  // Saved: lines 45,50 and 12 (10 %) with a 5 % note discount, by hand:
  // totals 55,06 + 13,20 = 68,26; bases 57,50; base 57,50 × 0,95 = 54,625 -> 54,62;
  // total 68,26 × 0,95 = 64,847 -> 64,85; VAT 10,23; discount 2,88.
  Teclear(a->txtDescuento, "5");
  Guardar(a);
  const qint64 id = a->Clave();
  // The two lines carry different VAT rates, 21 % and 10 %, so no single rate applied to the
  // discounted base would give 10.23; it is 64.85 - 54.62. Likewise the discount is 57.50 - 54.62
  // = 2.88.
  QSqlQuery q = s.bd.Ejecutar("SELECT CCA_IMPORTE_BASE, CCA_IMPORTE_IVA, CCA_IMPORTE_TOTAL, CCA_IMPORTE_DTO FROM CC_ALBARAN "
                              "WHERE CCA_ID = ?",
                              {id});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(VariantAMoneda(q.value(0)), M("54.62"));
  EXPECT_EQ(VariantAMoneda(q.value(1)), M("10.23"));
  EXPECT_EQ(VariantAMoneda(q.value(2)), M("64.85"));
  EXPECT_EQ(VariantAMoneda(q.value(3)), M("2.88"));
  // The note's discount does not reach the lines: 12 plus 10 % stays 13.20 although the note has 5
  // % off.
  EXPECT_EQ(VariantAMoneda(Valor("SELECT CAL_IMPORTE_TOTAL FROM CC_ALB_LINEAS WHERE CAL_CCA_ID = ? AND CAL_PRD_ID = 503",
                                 {id})),
            M("13.20"));
  // The client's card has been open all along, so finding the note here shows that the save
  // refreshed its list.
  ASSERT_TRUE(cliente->cdsAlbaranes->Locate("CCA_ID", id));
  EXPECT_EQ(VariantAMoneda(cliente->cdsAlbaranes->FieldByName("CCA_IMPORTE_TOTAL")->Value()), M("64.85"));
  EXPECT_EQ(VariantAMoneda(cliente->cdsAlbaranes->FieldByName("CCA_IMPORTE_DTO")->Value()), M("2.88"));
}

TEST_F(CCAlbaran, ALineTheDatabaseRefusesWritesNothingAndKeepsTheTyping) {
  // The exception has to exist before the trigger that names it can be created.
  s.bd.Definir("CREATE EXCEPTION TS_LINEA_RECHAZADA 'Línea rechazada'");
  s.bd.Definir("CREATE TRIGGER TS_RECHAZAR_LINEA FOR CC_ALB_LINEAS BEFORE INSERT AS BEGIN "
               "IF (NEW.CAL_UNIDADES > 2) THEN EXCEPTION TS_LINEA_RECHAZADA; END");
  TfrmCC_Cliente* cliente = nullptr;
  TfrmCC_Albaran* a = NuevaDesdeCliente(cliente);
  ASSERT_NE(a, nullptr);
  const qint64 id = a->Clave();
  Teclear(a->txtConcepto, "Pedido de marzo");
  ASSERT_TRUE(a->AnadirProducto(501, 1));
  // Three units trip the trigger while the single unit of 501 passes it, so a save that wrote rows
  // one by one without undoing them would leave the note or the first line behind.
  ASSERT_TRUE(a->AnadirProducto(503, 3));
  Guardar(a);
  EXPECT_TRUE(r.Contiene("Línea rechazada")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CC_ALBARAN WHERE CCA_ID = ?", {id}).toInt(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CC_ALB_LINEAS WHERE CAL_CCA_ID = ?", {id}).toInt(), 0);
  EXPECT_EQ(a->txtConcepto->text(), "Pedido de marzo");
  // Both lines must survive on the card, the refused one included, for the correction below to be
  // possible.
  EXPECT_EQ(a->cdsLineas->RecordCount(), 2);
  // Fixed, the next save writes it all once.
  ASSERT_TRUE(a->cdsLineas->Locate("CAL_PRD_ID", qint64(503)));
  // Takes 503 from 3 units to 2, which the trigger lets through.
  Clic(a->btnMenos);
  Guardar(a);
  EXPECT_EQ(Valor("SELECT CCA_CONCEPTO FROM CC_ALBARAN WHERE CCA_ID = ?", {id}).toString(), "Pedido de marzo");
  // One unit of 501 plus two of 503. Lines written twice would give more than 3, and a line left
  // out after the failed attempt would give less.
  EXPECT_EQ(Valor("SELECT SUM(CAL_UNIDADES) FROM CC_ALB_LINEAS WHERE CAL_CCA_ID = ?", {id}).toInt(), 3);
}

}  // namespace
