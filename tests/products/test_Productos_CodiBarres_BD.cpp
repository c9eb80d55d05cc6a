// The barcode lookup: codes typed into the dialog as a scanner or the user types them, the
// product found by key or maker's reference, the pick list when several match.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "dataset/ClientDataSet.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "products/Entrada_CodiBarres_AmbUnitats.h"
#include "products/Productos_Rutinas.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// The shop that most lookups are made for. SetUp sends it 5 units of product 1201 from shop 999,
// so its stock is 5 and the other's is -5.
constexpr qint64 kOptica = 101;
const QString kNoEncontrado = QStringLiteral("Producto no encontrado");

// Key presses for each character; letters beyond ASCII ("ñ", "ú") come as the keyboard sends
// them, a key event carrying the text.
void Teclas(QWidget* w, const QString& texto) {
  for (QChar c : texto) {
    if (c.unicode() < 128) QTest::keyClick(w, char(c.unicode()));
    else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// Fills the database with products whose keys and references collide on purpose, then starts the
// session and creates the lookup module. The tests drive it in two ways: through the dialog, with
// handlers that type and pick as a user would, and directly through AbrirProductosCodigo, reading
// the dataset it opens. Each product serves particular cases, so changing a key or a reference
// here changes what a typed code matches.
class CodiBarres : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida());
    auto& bd = s.bd;
    bd.Ejecutar("insert into PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) values (9001, 'Gafas Sur', 'GS SA')");
    bd.Ejecutar("insert into PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) values (9002, 'Distribuidor', 'D SL')");
    bd.Ejecutar("insert into PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) values (9003, 'Otro', 'O SL')");
    bd.Ejecutar("insert into PR_MARCAS (ID, MAR_PRV_ID, MAR_MARCA) values (9101, 9001, 'Brisa')");
    bd.Ejecutar("insert into PR_MARCAS (ID, MAR_PRV_ID, MAR_MARCA) values (9102, 9003, 'Otra')");
    // Gives brand 9101 a second supplier besides its own 9001; the purchase supplier filter must
    // accept either of them.
    bd.Ejecutar("insert into PR_MAR_PRV_ALTERNATIVO (MPA_ID, MPA_MAR_ID, MPA_PRV_ID) values (1, 9101, 9002)");
    // The supplier follows from the brand, 9001 for brand 9101 and 9003 for any other, and an
    // empty QVariant stores a null reference.
    auto producto = [&](qint64 id, int grupo, qint64 marca, const QVariant& ref, int oculto = 0) {
      bd.Ejecutar("insert into PR_PRODUCTOS (ID, PRD_PRG_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_NOMBRE, PRD_REF_FABRICANTE, "
                  "PRD_OCULTO) values (?, ?, ?, ?, ?, ?, ?)",
                  {id, grupo, marca == 9101 ? 9001 : 9003, marca, QStringLiteral("Producto %1").arg(id), ref, oculto});
    };
    producto(1201, 1, 9101, "AB-100");
    producto(12345678901LL, 1, 9101, QVariant());   // what "123456789013" would give without its last digit
    producto(123456789013LL, 1, 9101, QVariant());
    producto(1301, 1, 9101, QVariant());
    producto(1401, 1, 9102, "1301");                 // a reference that is also another product's key
    producto(1501, 1, 9101, QString::fromUtf8("ÑANDÚ-7"));
    producto(1601, 1, 9101, "OCULTO-1", 1);
    producto(400638133393LL, 2, 9102, QVariant());   // beyond 32 bits
    // As a twelve-digit code, 1234 has the weighted sum 1×1 + 2×3 + 3×1 + 4×3 = 22, so its check
    // digit is 8. A label ending in 1 is therefore wrong, and product 12341 exists to show that
    // such a label is not taken for a key.
    producto(1234, 1, 9101, QVariant());
    producto(12341, 1, 9101, QVariant());            // 1234's label with a wrong check digit kept
    // The sum for 1701 is 1×1 + 7×3 + 0×1 + 1×3 = 25, which calls for a 5, not the final 1. The
    // code can only be found as a stored reference.
    producto(1701, 1, 9101, "0000000017011");        // a maker's code that fails the check
    bd.Ejecutar("insert into PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO) "
                "values (1, current_timestamp, 999, ?)", {kOptica});
    bd.Ejecutar("insert into PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                "TLI_VALIDAR_STOCK_DESTINO) values (1, 1, 1201, 5, 0, 0)");
    ASSERT_TRUE(s.Iniciar());
    CrearModuloProductosRutinas(s.data.get());
  }

  // Types into the dialog as a person does: the units first when given (Enter there goes back
  // to the code), then the code and Enter; Escape when `escape`. A units correction is typed
  // after a refusal. Returns the dialog's result.
  static std::function<int(QDialog*)> Teclear(QString codigo, QString unidades, bool escape, QString correccion) {
    // Captures by copy, because the handler runs later, when the lookup opens its dialog and the
    // arguments of this call are gone.
    return [=](QDialog* d) {
      auto* dlg = qobject_cast<TfrmEntrada_CodiBarres_AmbUnitats*>(d);
      EXPECT_NE(dlg, nullptr);
      if (!dlg) return int(QDialog::Rejected);
      EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("Introduzca Código de Barras"));
      EXPECT_EQ(dlg->txtUnitats->text(), "1");
      bool cerrado = false;
      // Tells an accepted Enter from a refused one: after a refusal the dialog stays open and this
      // remains false.
      QObject::connect(dlg, &QDialog::finished, [&cerrado] { cerrado = true; });
      dlg->show();
      // Deletes the old text before typing, since the field starts at 1 and a typed 3 would
      // otherwise end up as 13 or 31.
      auto unidadesNuevas = [dlg](const QString& u) {
        QTest::keyClick(dlg->txtUnitats, Qt::Key_End);
        while (!dlg->txtUnitats->text().isEmpty()) QTest::keyClick(dlg->txtUnitats, Qt::Key_Backspace);
        Teclas(dlg->txtUnitats, u);
        QTest::keyClick(dlg->txtUnitats, Qt::Key_Return);
        // The focus can only be relied on while the window is active, so the check is let through
        // when it is not.
        EXPECT_TRUE(dlg->txtDada->hasFocus() || !dlg->isActiveWindow());
      };
      if (!unidades.isEmpty()) unidadesNuevas(unidades);
      Teclas(dlg->txtDada, codigo);
      QTest::keyClick(dlg->txtDada, escape ? Qt::Key_Escape : Qt::Key_Return);
      // Only the units are corrected. The code is not typed again, which is why it must have
      // survived the refusal.
      if (!cerrado && !correccion.isEmpty()) {
        EXPECT_EQ(dlg->txtDada->text(), codigo) << "a refusal keeps the code";
        unidadesNuevas(correccion);
        QTest::keyClick(dlg->txtDada, Qt::Key_Return);
      }
      EXPECT_TRUE(cerrado);
      return cerrado ? dlg->result() : int(QDialog::Rejected);
    };
  }

  // Picks the row of `clave` in the pick list with Enter on the grid.
  static std::function<int(QDialog*)> Elegir(qint64 clave, int* filas) {
    return [=](QDialog* d) {
      auto* b = qobject_cast<TfrmBuscarFitxa*>(d);
      EXPECT_NE(b, nullptr);
      if (!b) return int(QDialog::Rejected);
      EXPECT_EQ(b->windowTitle(), "Seleccione Producto");
      // The number of matches goes out through the caller's pointer, so the caller's variable has
      // to live until the dialog has run. It stays at 0 when the list never opens.
      TClientDataSet* ds = b->gridDatos->DataSet();
      *filas = ds->RecordCount();
      EXPECT_FALSE(b->gridDatos->ColumnaVisible("ID"));
      bool cerrado = false;
      QObject::connect(b, &QDialog::finished, [&cerrado] { cerrado = true; });
      b->show();
      for (int r = 0; r < ds->RecordCount(); ++r)
        if (ds->ValueAt(r, ds->FieldByName("ID")->Index()).toLongLong() == clave) b->gridDatos->SeleccionarFila(r);
      QTest::keyClick(b->gridDatos->Vista(), Qt::Key_Return);
      EXPECT_TRUE(cerrado);
      return cerrado ? b->result() : int(QDialog::Rejected);
    };
  }

  TSesionPrueba s;
};

TEST_F(CodiBarres, CodesTypedIntoTheDialog) {
  struct Caso {
    const char* codigo; const char* unidades; bool escape; const char* correccion; qint64 elegir;
    bool resultado; qint64 clave; int unidadesDevueltas; int filasLista; bool aviso; const char* porque;
  };
  const Caso casos[] = {
      {"0000000012010", "", false, "", 0, true, 1201, 1, 0, false, "a scanned label: its check digit 0 is dropped"},
      {"123456789013", "", false, "", 0, true, 123456789013LL, 1, 0, false,
       "12 digits typed by hand: the last one does not check, so the whole code is the key"},
      {"1301", "", false, "", 1401, true, 1401, 1, 2, false, "both a key and a reference: the user picks"},
      {"ñandú-7", "", false, "", 0, true, 1501, 1, 0, false, "a reference typed in lower case"},
      {"ab-100", "", false, "", 0, true, 1201, 1, 0, false, "another reference in lower case"},
      {"1601", "", false, "", 0, false, 0, 1, 0, true, "a hidden product, not even by its key"},
      {"oculto-1", "", false, "", 0, false, 0, 1, 0, true, "a hidden product by its reference"},
      {"XYZ", "", false, "", 0, false, 0, 1, 0, true, "letters only, no such reference"},
      {"4006381333931", "", false, "", 0, true, 400638133393LL, 1, 0, false, "13 digits, a key beyond 32 bits"},
      {"0000000012348", "", false, "", 0, true, 1234, 1, 0, false, "1234's label, check digit 8"},
      {"0000000012341", "", false, "", 0, false, 0, 1, 0, true,
       "1234's label with a wrong check digit: refused, not read as product 12341"},
      {"000000012341", "", false, "", 0, false, 0, 1, 0, true, "12 digits failing the check, leading zeros: refused"},
      {"0000000017011", "", false, "", 0, true, 1701, 1, 0, false,
       "failing the check but a stored maker's code exactly"},
      {"1201", "", true, "", 0, false, 0, 1, 0, false, "Escape: nothing, no warning"},
      {"1201", "3", false, "", 0, true, 1201, 3, 0, false, "units typed"},
      {"1201", "0", false, "2", 0, true, 1201, 2, 0, true, "0 units refused, then 2"},
      {"1201", "-4", false, "12", 0, true, 1201, 12, 0, true, "negative units refused, then 12"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    // A new responder for each case, so a warning from one cannot satisfy the check of the next.
    TRespondedorPrueba r;
    int filas = 0;
    // Handlers are queued in the order the dialogs open: first the code, then the pick list, and
    // the latter only when the case expects several matches.
    r.AlDialogo(Teclear(QString::fromUtf8(c.codigo), QString::fromLatin1(c.unidades), c.escape,
                        QString::fromLatin1(c.correccion)));
    if (c.filasLista > 0) r.AlDialogo(Elegir(c.elegir, &filas));
    // Starting at -5 shows that both outputs are written even when nothing is found: the key comes
    // back as 0 and the units as 1.
    qint64 clave = -5;
    int unidades = -5;
    EXPECT_EQ(dmProductos_Rutinas->LlegirProducteCodiBarres(kOptica, 0, 0, 0, 0, clave, unidades), c.resultado);
    EXPECT_EQ(clave, c.clave);
    EXPECT_EQ(unidades, c.unidadesDevueltas);
    EXPECT_EQ(filas, c.filasLista);
    const bool noEncontrado = r.Contiene(kNoEncontrado);
    const bool avisoUnidades = r.Contiene(QStringLiteral("unidades"));
    EXPECT_EQ(noEncontrado || avisoUnidades, c.aviso) << r.Textos().join(" | ").toStdString();
    // The lookup has to leave its dataset closed whichever way it ends, found, refused or escaped.
    EXPECT_FALSE(dmProductos_Rutinas->cdsProducto->Active());
  }
}

// The filters and the stock column, through the dataset the lookup opens.
TEST_F(CodiBarres, FiltersAndStock) {
  struct Caso {
    TFiltrosCodiBarres filtros; const char* codigo; std::vector<qint64> claves; const char* porque;
  };
  // After the shop, the second filter is the group, the fourth the stock supplier, the fifth the
  // purchase supplier and the last the brand; 0 and null both mean no filter. The code 1301 shows
  // them at work: it matches product 1301 by key and 1401 by reference, brand 9101 leaves the
  // first and supplier 9003 the second.
  const Caso casos[] = {
      {{kOptica, 0, 0, 0, 0, 0}, "AB-100", {1201}, "no filter"},
      {{kOptica, 2, 0, 0, 0, 0}, "AB-100", {}, "another group"},
      {{kOptica, 1, 0, 0, 0, 9101}, "1301", {1301}, "the brand leaves out the other product"},
      {{kOptica, 0, 0, 9003, 0, 0}, "1301", {1401}, "the stock supplier"},
      {{kOptica, 0, 0, 0, 9002, 0}, "AB-100", {1201}, "bought through the brand's alternative supplier"},
      {{kOptica, 0, 0, 0, 9001, 0}, "AB-100", {1201}, "bought from its own supplier"},
      {{kOptica, 0, 0, 0, 9003, 0}, "AB-100", {}, "not bought from that supplier"},
      {{kOptica, QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}, "AB-100", {1201}, "null filters"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    dmProductos_Rutinas->AbrirProductosCodigo(c.filtros, QString::fromLatin1(c.codigo));
    TClientDataSet* ds = dmProductos_Rutinas->cdsProducto;
    std::vector<qint64> claves;
    for (int r = 0; r < ds->RecordCount(); ++r) claves.push_back(ds->ValueAt(r, ds->FieldByName("ID")->Index()).toLongLong());
    // Sorted because only which products match is checked, not the order they come in.
    std::sort(claves.begin(), claves.end());
    EXPECT_EQ(claves, c.claves);
  }
  dmProductos_Rutinas->AbrirProductosCodigo({kOptica, 0, 0, 0, 0, 0}, "AB-100");
  TClientDataSet* ds = dmProductos_Rutinas->cdsProducto;
  EXPECT_EQ(ds->FieldByName("STOCK")->AsInteger(), 5);
  EXPECT_EQ(ds->FieldByName("PRV_NOMBRE_COMERCIAL")->AsString(), "Gafas Sur");
  EXPECT_EQ(ds->FieldByName("MAR_MARCA")->AsString(), "Brisa");
  EXPECT_EQ(ds->FieldByName("PRD_NOMBRE")->DisplayLabel(), "Producto");
  // The same dataset is opened again for each shop, so the field is looked up anew after every
  // opening.
  dmProductos_Rutinas->AbrirProductosCodigo({999, 0, 0, 0, 0, 0}, "AB-100");
  EXPECT_EQ(ds->FieldByName("STOCK")->AsInteger(), -5) << "the shop it was sent from";
  dmProductos_Rutinas->AbrirProductosCodigo({555, 0, 0, 0, 0, 0}, "AB-100");
  EXPECT_EQ(ds->FieldByName("STOCK")->AsInteger(), 0) << "a shop it never reached";
  dmProductos_Rutinas->AbrirProductosCodigo({0, 0, 0, 0, 0, 0}, "AB-100");
  EXPECT_EQ(ds->FieldByName("STOCK")->AsInteger(), 0) << "shop 0: all shops together, 5 in and 5 out";
  // A code longer than any reference is still looked up as a key, without a server error.
  EXPECT_NO_THROW(dmProductos_Rutinas->AbrirProductosCodigo({0, 0, 0, 0, 0, 0}, QString(60, QLatin1Char('A'))));
  EXPECT_TRUE(ds->IsEmpty());
  ds->Close();
}

}  // namespace
