// The product card over the database, driven as the staff use it: brand prices and the price
// triangle, VAT from group and category, the lens colour of sunglasses, right and left, photos
// dropped on the card, and the save of the product with its tariff prices and alternative costs.
#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>

#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "products/Productos.h"
#include "products/Productos_T.h"
#include "tests/products/ProductosPrueba.h"
#include "tests/support/Alcanzable.h"

namespace {

using Productos = TProductosPrueba;

// Keeps a null apart from a zero amount, which matters below: a sale price of 0 is a real result
// there.
QString Importe(const QVariant& v) { return v.isNull() ? QStringLiteral("null") : VariantAMoneda(v).ToPlainString(); }

TEST_F(Productos, ChoosingABrandTakesItsFixedPricesOrDerivesTheCostFromPriceAndMargin) {
  struct Caso { const char* marca; const char* pvc; const char* pvp; int margen; };
  // The first case works back from the price: 121 / 1.21 = 100 without VAT, and a margin of 100 on
  // the cost halves it to 50. The other brands overwrite the cost, price and margin of the product
  // with their own.
  const Caso casos[] = {
      {"Sinfijo", "50", "121", 100},  // no fixed cost: cost from 121.00 at margin 100 and VAT 21
      {"Confijo", "30", "0", 40},     // fixed cost: the brand's amounts, even a sale price of 0
      {"Completa", "30", "80", 60},
  };
  qint64 id = 5001;
  // One product per case, 5001 to 5003, with a cost of 70 that no case expects, so an untouched
  // cost would show as a failure.
  for (size_t i = 0; i < std::size(casos); ++i) Producto(id++, 5, {70, 121, 100, 21}, "PRD_PVC, PRD_PVP, PRD_MARGEN_COMERCIAL, PRD_IVA");
  Arrancar();
  id = 5001;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.marca);
    auto* f = TfrmFicha::CreateConId<TfrmProductos_T_Otros>(nullptr, id);
    Elegir(f->cmbMarca, QString::fromUtf8(c.marca));
    Guardar(f);
    EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
    QSqlQuery q = s.bd.Ejecutar("SELECT PRD_PVC, PRD_PVP, PRD_MARGEN_COMERCIAL, PRD_NOMBRE, PRD_FECHA_ACT_PRECIOS "
                                "FROM PR_PRODUCTOS WHERE ID = ?", {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(Importe(q.value(0)), c.pvc);
    EXPECT_EQ(Importe(q.value(1)), c.pvp);
    EXPECT_EQ(q.value(2).toInt(), c.margen);
    EXPECT_TRUE(q.value(3).toString().contains(QString::fromUtf8(c.marca))) << q.value(3).toString().toStdString();
    EXPECT_EQ(q.value(4).toDate(), QDate::currentDate());
    f->CerrarConfirmando(false, false);
    ++id;
  }
}

TEST_F(Productos, VatFollowsTheGroupUntilACategoryOfTheCardsListIsChosen) {
  Arrancar();
  // Steps on new cards: "" none, "C:x" choose category x, "M:x" choose supplier and brand x.
  struct Caso { std::vector<const char*> pasos; qint64 categoria; const char* iva; const char* rec; };
  // Each list of steps leads to the category key and the taxes expected at its end. In the last
  // case the brand still sets its category, 9203, though the list lacks it, and both taxes come
  // out as 0, not as the group's 21 and 5.2.
  const Caso casos[] = {
      {{}, 0, "21", "5.2"},                        // new: the group's VAT
      {{"C:Libros"}, 9201, "4", "0.5"},            // a category of the group
      {{"C:Libros", "M:Vieja"}, 9201, "4", "0.5"},  // a chosen category stays
      {{"M:Vieja"}, 9203, "0", "0"},             // the brand's category is hidden: not in the list
  };
  for (const Caso& c : casos) {
    // A new card for each case, so no choice carries over. Nothing is saved: the values are read
    // from the card's dataset.
    auto* f = TfrmFicha::CreateNueva<TfrmProductos_T_Otros>(nullptr);
    for (const char* p : c.pasos) {
      SCOPED_TRACE(p);
      const QString paso = QString::fromUtf8(p);
      if (paso.startsWith("C:")) Elegir(f->cmbSubgrupo, paso.mid(2));
      if (paso.startsWith("M:")) {
        // The supplier goes first because the brands offered depend on it.
        Elegir(f->cmbProveedor, "Visiona");
        Elegir(f->cmbMarca, paso.mid(2));
      }
    }
    SCOPED_TRACE(c.categoria);
    EXPECT_EQ(f->cdsDatos->FieldByName("PRD_PRS_ID")->AsLargeInt(), c.categoria);
    EXPECT_EQ(f->cdsDatos->FieldByName("PRD_IVA")->AsMoney().ToPlainString(), c.iva);
    EXPECT_EQ(f->cdsDatos->FieldByName("PRD_REC_EQ")->AsMoney().ToPlainString(), c.rec);
    f->CerrarConfirmando(false, false);
  }
}

TEST_F(Productos, TheLensColourOfAFrameShowsForSunglassesOnly) {
  Arrancar();
  auto* f = TfrmFicha::CreateNueva<TfrmProductos_T_Monturas>(nullptr);
  // isVisibleTo() asks whether the control would show if the card did, so the check does not
  // depend on the card being on screen.
  EXPECT_FALSE(f->txtColorLente->isVisibleTo(f));
  struct Caso { const char* categoria; bool visible; };
  // Sol comes twice to prove that the colour returns after it was hidden.
  for (const Caso& c : {Caso{"Sol", true}, Caso{"Graduadas", false}, Caso{"Sol", true}}) {
    SCOPED_TRACE(c.categoria);
    Elegir(f->cmbSubgrupo, c.categoria);
    EXPECT_EQ(f->txtColorLente->isVisibleTo(f), c.visible);
    EXPECT_EQ(f->lblColorLente->isVisibleTo(f), c.visible);
  }
}

TEST_F(Productos, RightAndLeftExcludeEachOtherAndTheNameSaysWhich) {
  Arrancar();
  struct Caso { const char* clics; int derecho, izquierdo; };
  const Caso casos[] = {{"D", 1, 0}, {"I", 0, 1}, {"DI", 0, 1}, {"ID", 1, 0}, {"DD", 0, 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.clics);
    auto* f = TfrmFicha::CreateNueva<TfrmProductos_T_Lentes>(nullptr);
    Elegir(f->cmbProveedor, "Visiona");
    Escribir(f->txtModelo, "Orma");
    Escribir(f->txtCilindro, "-1.25");  // the point typed is the decimal comma
    EXPECT_EQ(f->txtCilindro->text(), "-1,25");
    for (const char* k = c.clics; *k; ++k) {
      QCheckBox* b = *k == 'D' ? static_cast<QCheckBox*>(f->chkDerecho) : f->chkIzquierdo;
      // A widget gets the focus only while its window is active, so the card is activated before
      // each click.
      QApplication::setActiveWindow(f);
      b->setFocus();
      QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));  // on the box itself
      QApplication::processEvents();
    }
    const qint64 id = f->Clave();
    Guardar(f);
    EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
    QSqlQuery q = s.bd.Ejecutar("SELECT PRD_DERECHO, PRD_IZQUIERDO, PRD_NOMBRE FROM PR_PRODUCTOS WHERE ID = ?", {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), c.derecho);
    EXPECT_EQ(q.value(1).toInt(), c.izquierdo);
    const QString nombre = q.value(2).toString();
    // The spaces keep the letter from being found inside another word of the name.
    EXPECT_EQ(nombre.contains(" D "), c.derecho == 1) << nombre.toStdString();
    EXPECT_EQ(nombre.contains(" I "), c.izquierdo == 1) << nombre.toStdString();
    EXPECT_TRUE(nombre.contains("Orma")) << nombre.toStdString();
    EXPECT_TRUE(nombre.contains("-1,25")) << nombre.toStdString();
    // The comma is for display: the column holds the number -1.25, compared here as Money and not
    // as text.
    EXPECT_EQ(VariantAMoneda(Valor("SELECT PRD_CRIS_CILINDRO FROM PR_PRODUCTOS WHERE ID = ?", {id})), Money::FromString("-1.25"));
    f->CerrarConfirmando(false, false);
  }
}

TEST_F(Productos, DroppedJpegFilesAreOfferedInTurnAndOtherFilesIgnored) {
  QTemporaryDir dir;
  auto fichero = [&](const QString& nombre, const QByteArray& bytes) {
    QFile f(dir.filePath(nombre));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return f.fileName();
  };
  auto jpeg = [](Qt::GlobalColor color) {
    QImage i(4, 4, QImage::Format_RGB32);
    i.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    i.save(&buffer, "JPG");
    return bytes;
  };
  // Two colours give different bytes, so the photo saved tells which of the files was taken.
  const QByteArray a = jpeg(Qt::red), b = jpeg(Qt::blue);
  // The first two differ in the case and spelling of the extension and both must be offered; the
  // .png must raise no question.
  const QList<QUrl> soltados = {QUrl::fromLocalFile(fichero("uno.jpg", a)), QUrl::fromLocalFile(fichero("dos.JPEG", b)),
                                QUrl::fromLocalFile(fichero("tres.png", "PNG"))};
  struct Caso { Respuesta primera, segunda; QVariant foto; };
  // A yes replaces the photo taken before it, so two leave the blue one. A no keeps what is there,
  // so yes and no leave the red one, and two noes leave the column empty.
  const Caso casos[] = {{Respuesta::Si, Respuesta::Si, b}, {Respuesta::Si, Respuesta::No, a},
                        {Respuesta::No, Respuesta::No, QVariant()}};
  for (int i = 0; i < 3; ++i) Producto(6001 + i, 5);
  Arrancar();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Caso& c = casos[i];
    auto* f = TfrmFicha::CreateConId<TfrmProductos_T_Otros>(nullptr, 6001 + i);
    // Starts on another page, so that the check for page 0 after the drop proves a change.
    f->pgcProductos->setCurrentIndex(1);
    TRespondedorPrueba respuestas;
    respuestas.Respuestas({c.primera, c.segunda});
    QMimeData datos;
    datos.setUrls(soltados);
    const QPoint punto = f->rect().center();
    // Qt delivers a drop to a widget that has accepted the drag entering it, so the enter event is
    // sent first and its acceptance is required before going on.
    QDragEnterEvent entrar(punto, Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f, &entrar);
    ASSERT_TRUE(entrar.isAccepted());
    QDropEvent soltar(QPointF(punto), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f, &soltar);
    EXPECT_EQ(respuestas.Textos(), (QStringList{QString::fromUtf8("¿ Desea asignar esta imagen al Producto: uno.jpg ?"),
                                                QString::fromUtf8("¿ Desea asignar esta imagen al Producto: dos.JPEG ?")}));
    EXPECT_EQ(f->pgcProductos->currentIndex(), 0);  // the photo's page
    Guardar(f);
    EXPECT_EQ(Valor("SELECT PRD_FOTO FROM PR_PRODUCTOS WHERE ID = ?", {6001 + i}).toByteArray(), c.foto.toByteArray());
    f->CerrarConfirmando(false, false);
  }
}

// The card's tariff and cost rows as the grid edits them.
void PonerEnFila(TClientDataSet* ds, const char* clave, const QVariant& valor, const char* campo, const QVariant& v) {
  // Moves the dataset to the row and edits it there. ASSERT_TRUE needs a void function and leaves
  // just this one, so the caller goes on if the row is missing.
  ASSERT_TRUE(ds->Locate(QString::fromLatin1(clave), valor));
  ds->Edit();
  ds->FieldByName(QString::fromLatin1(campo))->SetValue(v);
  ds->Post();
}

TEST_F(Productos, TheProductItsTariffPricesAndAlternativeCostsAreWrittenTogetherOrNotAtAll) {
  // A cost of 10 or more for an alternative supplier is refused by the server here.
  s.bd.Definir("ALTER TABLE PR_PRD_PRV_ALTERNATIVO ADD CONSTRAINT CK_PRUEBA_COSTE CHECK (PPA_PVC < 10)");
  Producto(7001, 5, {9103, 21}, "PRD_MAR_ID, PRD_IVA");
  Producto(7002, 5, {9103, 21}, "PRD_MAR_ID, PRD_IVA");
  Arrancar();
  struct Caso { bool nuevo; int coste; bool escrito; };
  // A card of an existing product and a new one are each saved with a cost the constraint accepts,
  // 8, and one it refuses, 20.
  const Caso casos[] = {{false, 8, true}, {false, 20, false}, {true, 8, true}, {true, 20, false}};
  // Advances only in the two cases with an existing product, so the refused save works on 7002,
  // untouched by the accepted one.
  qint64 existente = 7001;
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.nuevo << " " << c.coste);
    r.Respuestas({});
    TfrmProductos* f = c.nuevo ? static_cast<TfrmProductos*>(TfrmFicha::CreateNueva<TfrmProductos_T_Otros>(nullptr))
                               : TfrmFicha::CreateConId<TfrmProductos_T_Otros>(nullptr, existente++);
    if (c.nuevo) {
      // A new card has no brand yet; choosing one brings the row of the alternative supplier that
      // the next check expects. 7001 and 7002 have their brand from the insert.
      Elegir(f->cmbProveedor, "Visiona");
      Elegir(f->cmbMarca, "Completa");
    }
    Escribir(f->txtModelo, "Nuevo modelo");
    ASSERT_EQ(f->cdsCostes->RecordCount(), 1);  // the brand's alternative supplier
    PonerEnFila(f->cdsPrecios, "TAR_ID", 102, "PVP_PVP", 99);
    PonerEnFila(f->cdsCostes, "MPA_PRV_ID", 9002, "PPA_MARGEN_COMERCIAL", 50);
    PonerEnFila(f->cdsCostes, "MPA_PRV_ID", 9002, "PPA_PVC", c.coste);
    // A cost of 8 with a margin of 50 gives 8 * 3 / 2 = 12, and with VAT 12 * 1.21 = 14.52; a cost
    // of 20 gives 36.30.
    EXPECT_EQ(f->cdsCostes->FieldByName("PPA_PVP")->AsMoney(), Money(c.coste) * Money(3) / Money(2) * Money::FromString("1.21"))
        << "the triangle of the row, at the product's VAT";
    EXPECT_TRUE(f->PaginaResaltada("Tarifas de Venta"));
    EXPECT_TRUE(f->PaginaResaltada("Costes para Proveedores Alternativos"));
    const qint64 id = f->Clave();
    // r gathers messages over the whole test, so the checks below compare with the count before
    // this save.
    const size_t mensajes = r.Mensajes().size();
    Guardar(f);
    const int filas = Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE ID = ? AND PRD_MODELO = 'Nuevo modelo'", {id}).toInt();
    const int precios = Valor("SELECT COUNT(*) FROM PR_PRECIOS WHERE PVP_PRD_ID = ? AND PVP_TAR_ID = 102 AND PVP_PVP = 99", {id}).toInt();
    const int costes = Valor("SELECT COUNT(*) FROM PR_PRD_PRV_ALTERNATIVO WHERE PPA_PRD_ID = ? AND PPA_PRV_ID = 9002", {id}).toInt();
    EXPECT_EQ(filas, c.escrito ? 1 : 0);
    EXPECT_EQ(precios, c.escrito ? 1 : 0);
    EXPECT_EQ(costes, c.escrito ? 1 : 0);
    // Only the tariff that was given a price has a row.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_PRECIOS WHERE PVP_PRD_ID = ?", {id}).toInt(), c.escrito ? 1 : 0);
    if (c.escrito) {
      EXPECT_EQ(r.Mensajes().size(), mensajes) << r.Textos().join('|').toStdString();
      EXPECT_FALSE(f->HayCambios());
    } else {
      ASSERT_EQ(r.Mensajes().size(), mensajes + 1);
      EXPECT_EQ(r.Mensajes().back().tipo, TipoMensaje::Error);
      EXPECT_TRUE(r.Mensajes().back().texto.contains("CK_PRUEBA_COSTE")) << r.Mensajes().back().texto.toStdString();
      // Nothing typed is lost: the card still holds it, to be corrected and saved again.
      EXPECT_TRUE(f->HayCambios());
      EXPECT_EQ(f->txtModelo->text(), "Nuevo modelo");
      EXPECT_EQ(f->cdsCostes->FieldByName("PPA_PVC")->AsInteger(), c.coste);
      // Corrected, the next save writes the product, its price and its cost once.
      PonerEnFila(f->cdsCostes, "MPA_PRV_ID", 9002, "PPA_PVC", 8);
      // The counts of 1 after this save also show that the refused one left nothing behind and
      // that the retry did not insert twice.
      Guardar(f);
      EXPECT_EQ(r.Mensajes().size(), mensajes + 1) << r.Textos().join('|').toStdString();
      EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE ID = ? AND PRD_MODELO = 'Nuevo modelo'", {id}).toInt(), 1);
      EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_PRECIOS WHERE PVP_PRD_ID = ?", {id}).toInt(), 1);
      EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_PRD_PRV_ALTERNATIVO WHERE PPA_PRD_ID = ?", {id}).toInt(), 1);
      EXPECT_FALSE(f->HayCambios());
    }
    f->CerrarConfirmando(false, false);
  }
}

TEST_F(Productos, AProductChangedElsewhereSinceItWasReadIsNotOverwritten) {
  Producto(7001, 5, {9103, 21}, "PRD_MAR_ID, PRD_IVA");
  Arrancar();
  auto* f = TfrmFicha::CreateConId<TfrmProductos_T_Otros>(nullptr, 7001);
  // Changes the row behind the open card, after it was read and before it is saved; in the other
  // order the card would simply read the new model.
  s.bd.Ejecutar("UPDATE PR_PRODUCTOS SET PRD_MODELO = 'Otro puesto' WHERE ID = 7001");
  Escribir(f->txtModelo, "Este puesto");
  Guardar(f);
  ASSERT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(r.Mensajes()[0].texto.contains("El producto ha sido modificado o eliminado por otro usuario"))
      << r.Mensajes()[0].texto.toStdString();
  // The other change stays in the database and the text typed here stays on the card, still marked
  // as changed, so neither is lost.
  EXPECT_EQ(Valor("SELECT PRD_MODELO FROM PR_PRODUCTOS WHERE ID = 7001").toString(), "Otro puesto");
  EXPECT_EQ(f->txtModelo->text(), "Este puesto");
  EXPECT_TRUE(f->HayCambios());
  f->CerrarConfirmando(false, false);
}

TEST_F(Productos, OpeningByKeyChoosesTheCardOfTheProductsGroup) {
  Producto(8001, 1);
  Producto(8002, 3);
  Producto(8003, 8);
  Arrancar();
  // The group stored with the product decides the class of card: 1 gives frames and 3 contact
  // lenses. Group 8 and an unknown key give no card, so callers must be ready for a null.
  QWidget* a = TfrmProductos::ObrirFitxaProducte(nullptr, 8001, nullptr, nullptr);
  EXPECT_NE(dynamic_cast<TfrmProductos_T_Monturas*>(a), nullptr);
  QWidget* b = TfrmProductos::ObrirFitxaProducte(nullptr, 8002, nullptr, nullptr);
  EXPECT_NE(dynamic_cast<TfrmProductos_T_Lentillas*>(b), nullptr);
  EXPECT_EQ(static_cast<TfrmFicha*>(b)->TablaHistorico, 40);
  EXPECT_EQ(TfrmProductos::ObrirFitxaProducte(nullptr, 8003, nullptr, nullptr), nullptr);  // a voucher
  EXPECT_EQ(TfrmProductos::ObrirFitxaProducte(nullptr, 99999, nullptr, nullptr), nullptr);
}

TEST_F(Productos, LevelsHideTheCostAndLockTheCardAndTheCaptionDatesThePrices) {
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PRECIOS_COSTE_NIV_ID_ACCES = 3, CFG_PRODUCTOS_MODIFICAR_NIV_ID = 4");
  Producto(8101, 5, {QDateTime(QDate(2026, 3, 4), QTime(0, 0)), QDateTime(QDate(2025, 1, 2), QTime(0, 0))},
           "PRD_FECHA_ACT_PRECIOS, PRD_FECHA_ACT_STOCK");
  Arrancar();
  // NivelSeguridad is not local to this test, so it is kept here and put back at the end. The
  // checks in between are EXPECTs: an ASSERT would return before the last line and leave the level
  // changed.
  const int nivel = NivelSeguridad;
  struct Caso { int nivel; bool coste; bool modifica; };
  // Level 2 is below both limits, 3 reaches the one for the cost and 4 the one for changes, so a
  // level equal to the limit is enough.
  for (const Caso& c : {Caso{2, false, false}, Caso{3, true, false}, Caso{4, true, true}}) {
    SCOPED_TRACE(c.nivel);
    NivelSeguridad = c.nivel;
    auto* f = TfrmFicha::CreateConId<TfrmProductos_T_Otros>(nullptr, 8101);
    // Margin, price and VAT together would give the cost away: the margin goes with it.
    for (QWidget* w : std::initializer_list<QWidget*>{f->txtPVC, f->txtMargen, f->txtIVA, f->txtRecEq})
      EXPECT_EQ(w->isVisibleTo(f), c.coste) << w->objectName().toStdString();
    EXPECT_TRUE(f->txtPVP->isVisibleTo(f));
    EXPECT_EQ(f->btnGuardar->isVisibleTo(f), c.modifica);
    EXPECT_EQ(f->btnBorrar->isVisibleTo(f), c.modifica);
    // The caption takes the date of the prices, 4 March 2026, and not that of the stock, which is
    // different here to tell them apart.
    EXPECT_EQ(f->grpCoste->title(), "Coste : actualizado el 04/03/2026");
    f->CerrarConfirmando(false, false);
  }
  NivelSeguridad = nivel;
}

TEST_F(Productos, AProductInStockInSomeShopCannotBeDeleted) {
  const qint64 otra = optica + 100;
  s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, ID_EMPRESA, EMP_NOMBRE_COMERCIAL) VALUES (?, ?, 'Sucursal')", {otra, otra});
  Producto(8201, 5);
  Producto(8202, 5);
  // 8201 arrived at the shop from the branch; 8202 left the shop and has not arrived yet.
  s.bd.Ejecutar("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO) "
                "VALUES (1, CURRENT_TIMESTAMP, ?, ?)", {otra, optica});
  s.bd.Ejecutar("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO) "
                "VALUES (2, CURRENT_TIMESTAMP, ?, ?)", {optica, otra});
  s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                "TLI_VALIDAR_STOCK_DESTINO) VALUES (1, 1, 8201, 1, 1, 0)");
  s.bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                "TLI_VALIDAR_STOCK_DESTINO) VALUES (2, 2, 8202, 1, 0, 1)");
  Arrancar();
  // 8201 counts 1 in this shop and nothing is taken from the branch, whose side is still pending.
  // 8202 leaves this shop at -1 and the branch at 0, so no shop has it in stock and it can be
  // deleted.
  struct Caso { qint64 id; int stockOptica; bool borrado; };
  for (const Caso& c : {Caso{8201, 1, false}, Caso{8202, -1, true}}) {
    SCOPED_TRACE(c.id);
    auto* f = TfrmFicha::CreateConId<TfrmProductos_T_Otros>(nullptr, c.id);
    ASSERT_TRUE(f->cdsStock->Locate("ID", optica));
    EXPECT_EQ(f->cdsStock->FieldByName("STOCK")->AsInteger(), c.stockOptica);
    TRespondedorPrueba respuestas;
    respuestas.Respuestas({Respuesta::Si});
    QTest::mouseClick(f->btnBorrar, Qt::LeftButton);
    // Deleting marks the product as hidden; its row stays.
    EXPECT_EQ(Valor("SELECT PRD_OCULTO FROM PR_PRODUCTOS WHERE ID = ?", {c.id}).toInt(), c.borrado ? 1 : 0);
    if (!c.borrado) {
      // One text alone shows that the refusal comes instead of a question.
      EXPECT_EQ(respuestas.Textos(), QStringList{QString::fromUtf8(
                                         "No puede eliminar un Producto que está en Stock\nantes debe dar de bajar el mismo")});
      f->CerrarConfirmando(false, false);
    }
  }
}

// The supplier list of a card holds the suppliers of its group, and one that names no group
// at all (as one just made on its card) in every group.
TEST_F(Productos, ASupplierThatNamesNoGroupServesEveryGroup) {
  // The five group flags are 0, which reads as every group and not as none. The supplier below has
  // the same flags but is hidden, so it must stay out.
  s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT, PRV_CRIS, PRV_LENT, "
                "PRV_AUDI, PRV_OTRO) VALUES (9003, 'Sin Grupo', 'Sin Grupo SL', 0, 0, 0, 0, 0)");
  s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT, PRV_CRIS, PRV_LENT, "
                "PRV_AUDI, PRV_OTRO, PRV_OCULTO) VALUES (9004, 'Oculto', 'Oculto SL', 0, 0, 0, 0, 0, 1)");
  Arrancar();
  struct Caso { const char* tarjeta; TfrmProductos* f; bool indo; };
  const Caso casos[] = {{"Monturas", TfrmFicha::CreateNueva<TfrmProductos_T_Monturas>(nullptr), false},
                        {"Lentes", TfrmFicha::CreateNueva<TfrmProductos_T_Lentes>(nullptr), true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tarjeta);
    // findText() gives -1 for a text it does not find, so 0 or more means listed.
    EXPECT_GE(c.f->cmbProveedor->findText("Sin Grupo"), 0);
    EXPECT_GE(c.f->cmbProveedor->findText("Visiona"), 0);
    EXPECT_EQ(c.f->cmbProveedor->findText("Indo") >= 0, c.indo) << "a lens maker serves lenses only";
    EXPECT_LT(c.f->cmbProveedor->findText("Oculto"), 0);
    Elegir(c.f->cmbProveedor, "Sin Grupo");
    EXPECT_EQ(c.f->cdsDatos->FieldByName("PRD_PRV_ID")->AsLargeInt(), 9003);
    c.f->CerrarConfirmando(false, false);
  }
}

// A new frame with only its price typed has no name: no way out of the card writes it, and
// the one that would save says which field is missing and keeps what was typed.
TEST_F(Productos, ANewProductWithoutANameIsNeverWritten) {
  Arrancar();
  const QString falta = QString::fromUtf8("El campo 'Nombre' debe tener un valor.");
  struct Caso { const char* via; Respuesta respuesta; bool refusal; bool closes; };
  // Each row gives the button, the answer held ready, whether the missing field is named and
  // whether the card closes. A no at Desglose avoids the save, so nothing is refused; deleting
  // drops the card with nothing to save.
  const Caso casos[] = {{"Guardar", Respuesta::Si, true, false},
                        {"Desglose", Respuesta::No, false, false},
                        {"Desglose", Respuesta::Si, true, false},
                        {"Borrar", Respuesta::Si, false, true},
                        {"Salir", Respuesta::Si, true, false}};
  const int antes = Valor("SELECT COUNT(*) FROM PR_PRODUCTOS").toInt();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.via);
    // QPointer turns null when the card is destroyed, which a button here may cause; a plain
    // pointer could not be tested afterwards.
    QPointer<TfrmProductos> f = TfrmFicha::CreateNueva<TfrmProductos_T_Monturas>(nullptr);
    Escribir(f->txtPVP, "40");
    TRespondedorPrueba respuestas;
    respuestas.Respuestas({c.respuesta});
    QAbstractButton* b = nullptr;
    const QString via = QString::fromLatin1(c.via);
    if (via == "Guardar") b = f->btnGuardar;
    else if (via == "Borrar") b = f->btnBorrar;
    else if (via == "Salir") b = f->btnSortir;
    else {
      // The button is on a page of the tab widget, so its tab is clicked first, as a user would,
      // to bring it within reach.
      QTabBar* pestanas = f->pgcProductos->tabBar();
      const int i = f->pgcProductos->indexOf(f->btnDesgloseStocks->parentWidget());
      QTest::mouseClick(pestanas, Qt::LeftButton, {}, pestanas->tabRect(i).center());
      b = f->btnDesgloseStocks;
    }
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    // Deferred deletes wait for an event loop that the test body does not run, so they are carried
    // out by hand; otherwise a closed card could still exist at the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_PRODUCTOS").toInt(), antes);
    bool dicho = false;
    for (const QString& t : respuestas.Textos()) dicho = dicho || t.startsWith(falta);
    EXPECT_EQ(dicho, c.refusal) << respuestas.Textos().join('|').toStdString();
    // Destroyed and hidden both count as closed, and f is tested for null before it is used.
    EXPECT_EQ(f.isNull() || !f->isVisible(), c.closes);
    if (f && f->isVisible()) {
      EXPECT_EQ(f->cdsDatos->FieldByName("PRD_PVP")->AsMoney(), Money(40)) << "what was typed stays";
      f->CerrarConfirmando(false, false);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(Productos, EnterOnAKeyWithoutANameOrADoubleClickOpensItsSearchList) {
  Arrancar();
  auto* f = TfrmFicha::CreateNueva<TfrmProductos_T_Otros>(nullptr);
  QStringList titulos;
  // Sets what the next dialog will do: choose the row, press Return and give the result. fila is
  // captured by value because the dialog opens after this call has ended, while titulos outlives
  // it and can be held by reference.
  auto elegir = [&](int fila) {
    r.AlDialogo([&titulos, fila](QDialog* d) {
      titulos << d->windowTitle();
      auto* g = d->findChild<TGridDatos*>("gridDatos");
      g->SeleccionarFila(fila);
      QTest::keyClick(g->Vista(), Qt::Key_Return);
      return d->result();
    });
  };
  QApplication::setActiveWindow(f);
  elegir(1);  // suppliers of the group by name: Alterna, Visiona
  f->cmbProveedor->setFocus();
  QTest::keyClick(f->cmbProveedor, Qt::Key_Return);
  EXPECT_EQ(f->cdsDatos->FieldByName("PRD_PRV_ID")->AsLargeInt(), 9001);
  // No dialog is prepared for this key; the two titles checked at the end prove that none opened.
  QTest::keyClick(f->cmbProveedor, Qt::Key_Return);  // it has a name now: no list
  elegir(0);  // Visiona's brands of the group: Completa first
  QTest::mouseDClick(f->cmbMarca, Qt::LeftButton);
  EXPECT_EQ(f->cdsDatos->FieldByName("PRD_MAR_ID")->AsLargeInt(), 9103);
  EXPECT_EQ(titulos, (QStringList{"Buscar Proveedor", "Buscar Marca"}));
  EXPECT_EQ(f->cdsDatos->FieldByName("PRD_PVC")->AsMoney(), Money(30));  // the brand's change ran
}

TEST_F(Productos, ThePhotoIsChosenInTheFileDialogAndRemovedAfterAsking) {
  QTemporaryDir dir;
  QImage i(4, 4, QImage::Format_RGB32);
  i.fill(Qt::green);
  const QString ruta = dir.filePath("foto.jpg");
  ASSERT_TRUE(i.save(ruta, "JPG"));
  QFile leido(ruta);
  ASSERT_TRUE(leido.open(QIODevice::ReadOnly));
  // Read back from the file, since the column must hold the file's bytes as they are and not a
  // picture encoded again.
  const QByteArray bytes = leido.readAll();
  Producto(8301, 5);
  Arrancar();
  auto* f = TfrmFicha::CreateConId<TfrmProductos_T_Otros>(nullptr, 8301);
  QString titulo;
  // Stands in for the user: picks the file in the dialog and returns Accepted as its result.
  r.AlDialogo([&](QDialog* d) {
    titulo = d->windowTitle();
    auto* fd = qobject_cast<QFileDialog*>(d);
    fd->selectFile(ruta);
    return int(QDialog::Accepted);
  });
  QTest::mouseClick(f->btnCargarFoto, Qt::LeftButton);
  EXPECT_EQ(titulo, QString::fromUtf8("Seleccione Fotografía"));
  EXPECT_FALSE(f->imgFoto->pixmap().isNull());
  Guardar(f);
  EXPECT_EQ(Valor("SELECT PRD_FOTO FROM PR_PRODUCTOS WHERE ID = 8301").toByteArray(), bytes);
  // No goes first, while there is still a photo to keep; after the yes nothing would be left to
  // test.
  for (Respuesta respuesta : {Respuesta::No, Respuesta::Si}) {
    r.Respuestas({respuesta});
    QTest::mouseClick(f->btnQuitarFoto, Qt::LeftButton);
    Guardar(f);
    EXPECT_EQ(Valor("SELECT PRD_FOTO FROM PR_PRODUCTOS WHERE ID = 8301").isNull(), respuesta == Respuesta::Si);
    EXPECT_EQ(f->imgFoto->pixmap().isNull(), respuesta == Respuesta::Si);
  }
  EXPECT_EQ(r.Textos().count(QString::fromUtf8("¿ Desea eliminar la Foto ?")), 2);
}

}  // namespace
