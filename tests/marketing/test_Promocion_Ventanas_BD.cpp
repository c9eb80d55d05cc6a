// The promotions' card and list driven like a person, the sale's "Promoción" item through the
// registered services, the voucher taken by a sale, and the voucher sheet shown.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "marketing/Promocion_Data.h"
#include "marketing/ventanas/Promocion_Personalizada.h"
#include "marketing/ventanas/Ventanas_Marketing.h"
#include "products/Ventanas_Productos.h"
#include "report/Preview.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Control.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

constexpr qint64 kCliente = 501, kEmpleado = 9001;

// Opens the real windows on a seeded database and works them with clicks and typed text, while r
// gathers the messages and answers the dialogs. Cards and lists are left open by the tests and
// closed in TearDown.
class PromocionVentanas : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    // Account 11 is the one the sales made by Venta refer to.
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (11, ?, 1, 'Caja')", {optica});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, 'Marta', 'Soler')",
                  {kCliente, optica});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Pau', 'Prueba', 0)",
                  {kEmpleado, optica});
    for (const auto& [id, nombre] : {std::pair{61, "Vale de Venta"}, std::pair{62, "Vale de Cliente"}})
      s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA) VALUES (?, 8, ?, 21)",
                    {id, QString::fromUtf8(nombre)});
    // Promotions 5, 6 and 7 are a sale percentage, a fixed amount and a fixed percentage. Their
    // names run in the opposite order to their keys, which the list test's expected rows depend
    // on.
    s.bd.Ejecutar("INSERT INTO AX_PROMOCIONES (PRM_ID, PRM_CONCEPTO, PRM_VALIDEZ, PRM_PER_PORCENTAJE_VENTA) "
                  "VALUES (5, 'Vuelve', 1, 10)");
    s.bd.Ejecutar("INSERT INTO AX_PROMOCIONES (PRM_ID, PRM_CONCEPTO, PRM_VALIDEZ, PRM_PER_IMPORTE_FIJO) "
                  "VALUES (6, 'Primavera', 2, 20)");
    s.bd.Ejecutar("INSERT INTO AX_PROMOCIONES (PRM_ID, PRM_CONCEPTO, PRM_VALIDEZ, PRM_PER_PORCENTAJE_FIJO) "
                  "VALUES (7, 'Diez', 3, 10)");
    ASSERT_TRUE(s.Iniciar());
    // With no MDI area the cards open as windows of their own, which is where TearDown looks for
    // them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    IdEmpleado = kEmpleado;
    NivelSeguridad = 5;
    // The windows are opened by name and the print service is called through what gets registered
    // here, so this comes before any test opens one.
    RegistrarVentanasVentas();
    RegistrarVentanasMarketing();
    RegistrarVentanasProductos();
  }
  // Windows go first and the shared openings after them, so no window is left using data that has
  // been cleared.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // A test may end with an edit not saved, as the first one does, so cards are closed through
      // CerrarConfirmando and not with a plain close().
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
      else if (qobject_cast<TfrmGestion*>(w) || qobject_cast<TfrxPreview*>(w)) w->close();
    }
    // Qt puts off deletions asked for with deleteLater until events are handled; sending them now
    // destroys the windows before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    IdEmpleado = 0;
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }
  static void Clic(QWidget* w) {
    // QTest hands the click straight to the widget, even one a person could not get at, so that is
    // checked first.
    ASSERT_ALCANZABLE(w);
    // A check box answers on its box and caption, not across the row it is laid out on.
    if (qobject_cast<QCheckBox*>(w)) QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
    else QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Opens the card of a stored promotion and shows it. The result is null when no card of this
  // type opens, so callers check it before use.
  TfrmPromocion_Personalizada* Abrir(qint64 id) {
    auto* f = qobject_cast<TfrmPromocion_Personalizada*>(AbrirFicha("TfrmPromocion_Personalizada", {nullptr, id, {}, {}, nullptr}));
    if (f) {
      f->show();
      QApplication::processEvents();
    }
    return f;
  }
  // Makes a sale with a single line and opens its card. The line has the sale's whole amount and
  // no tax, so base and total agree, and its key is the sale × 10 + 1, such as 7611 for sale 761.
  TfrmVentas* Venta(qint64 id, const char* total) {
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, VTA_FECHA, VTA_CLI_ID, "
                  "VTA_CONCEPTO, VTA_IMPORTE_TOTAL, VTA_IMPORTE_BASE, VTA_A_CTA_CUE_ID) "
                  "VALUES (?, ?, 4, 1, 0, CURRENT_DATE, ?, 'Gafas', ?, ?, 11)",
                  {id, optica, kCliente, QString(total), QString(total)});
    s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_IVA, "
                  "VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE) VALUES (?, ?, ?, 'Montura', 1, ?, 0, ?, ?)",
                  {id * 10 + 1, optica, id, QString(total), QString(total), QString(total)});
    auto* f = qobject_cast<TfrmVentas*>(AbrirFicha("TfrmVentas", {nullptr, id, {}, {}, nullptr}));
    if (f) f->show();
    return f;
  }

  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
};

// The two kinds exclude each other: ticking one unticks the other and clears its stored values.
// Unticking the only one clears nothing and just locks the boxes, so the test goes from fixed to
// sale, to none, and back to fixed.
TEST_F(PromocionVentanas, KindBoxesKeepTheTwoKindsApartAndNoneTickedLocksTheValues) {
  TfrmPromocion_Personalizada* f = Abrir(6);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->chkFijo->isChecked());
  EXPECT_FALSE(f->chkVenta->isChecked());
  EXPECT_TRUE(f->txtFijoImporte->isEnabled());
  EXPECT_TRUE(f->txtFijoPorcentaje->isEnabled());
  EXPECT_FALSE(f->txtVentas->isEnabled());
  EXPECT_EQ(f->txtFijoImporte->text(), QStringLiteral("20"));

  // "Promoción según Ventas" clears the stored amount and unticks the other kind.
  Clic(f->chkVenta);
  EXPECT_FALSE(f->chkFijo->isChecked());
  // The click alone puts the record in edit, so the clearing is part of what will be saved.
  EXPECT_TRUE(f->cdsDatos->Editing());
  // Checked in the dataset as well as on screen, since a box that only looks empty would still
  // save the 20.
  EXPECT_TRUE(f->cdsDatos->FieldByName("PRM_PER_IMPORTE_FIJO")->IsNull());
  EXPECT_EQ(f->txtFijoImporte->text(), QString());
  EXPECT_FALSE(f->txtFijoImporte->isEnabled());
  EXPECT_FALSE(f->txtFijoPorcentaje->isEnabled());
  ASSERT_TRUE(f->txtVentas->isEnabled());
  // Typed with a decimal comma, as on a Spanish keyboard, and expected in the database as 12.50.
  Teclear(f->txtVentas, QStringLiteral("12,5"));
  Clic(f->btnGuardar);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  // The cleared amount is NULL, which would turn the whole joined text NULL, so it is shown as
  // "-".
  EXPECT_EQ(Valor("SELECT COALESCE(CAST(PRM_PER_IMPORTE_FIJO AS VARCHAR(20)), '-') || '|' || "
                  "CAST(PRM_PER_PORCENTAJE_VENTA AS NUMERIC(15,2)) FROM AX_PROMOCIONES WHERE PRM_ID = 6")
                .toString(),
            QStringLiteral("-|12.50"));

  // None ticked: the value stays, and no box can be edited.
  Clic(f->chkVenta);
  EXPECT_FALSE(f->chkFijo->isChecked());
  EXPECT_FALSE(f->chkVenta->isChecked());
  for (QWidget* w : {static_cast<QWidget*>(f->txtFijoImporte), static_cast<QWidget*>(f->txtFijoPorcentaje),
                     static_cast<QWidget*>(f->txtVentas)})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  // The 12.5 outlives the unticking; only choosing the other kind removes it.
  EXPECT_EQ(f->cdsDatos->FieldByName("PRM_PER_PORCENTAJE_VENTA")->AsMoney(), Money::FromString("12.5"));

  // Back to "Promoción Fija": the sale percentage goes.
  Clic(f->chkFijo);
  EXPECT_TRUE(f->cdsDatos->FieldByName("PRM_PER_PORCENTAJE_VENTA")->IsNull());
  EXPECT_TRUE(f->txtFijoImporte->isEnabled());
}

// The card is opened with an empty key, which starts a new promotion: single use is ticked from
// the outset and the amounts stay locked until a kind is chosen.
TEST_F(PromocionVentanas, ANewPromotionServesOnceAndRefusesANegativeAmount) {
  auto* f = qobject_cast<TfrmPromocion_Personalizada*>(AbrirFicha("TfrmPromocion_Personalizada", {nullptr, {}, {}, {}, nullptr}));
  ASSERT_NE(f, nullptr);
  f->show();
  QApplication::processEvents();
  EXPECT_TRUE(f->chkUnSoloUso->isChecked());
  EXPECT_FALSE(f->chkFijo->isChecked());
  EXPECT_FALSE(f->txtFijoImporte->isEnabled());
  Teclear(f->txtConcepto, QStringLiteral("Verano"));
  Teclear(f->txtValidez, QStringLiteral("6"));
  Clic(f->chkFijo);
  Teclear(f->txtFijoImporte, QStringLiteral("-5"));
  Clic(f->btnGuardar);
  // The refusal comes before anything is written: no row is found, and the card keeps its text so
  // that only the amount has to be corrected.
  ASSERT_EQ(r.Textos(), QStringList{QStringLiteral("El importe del descuento no puede ser negativo")});
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM AX_PROMOCIONES WHERE PRM_CONCEPTO = 'Verano'").toInt(), 0);
  EXPECT_EQ(f->txtConcepto->text(), QStringLiteral("Verano")) << "what was typed stays";
  Teclear(f->txtFijoImporte, QStringLiteral("7,50"));
  Clic(f->btnGuardar);
  // Still the one message from the first attempt, so the second save raised none.
  EXPECT_EQ(r.Textos().size(), 1) << r.Textos().join('|').toStdString();
  // The new record takes the current company, and its key ends in the site's number.
  EXPECT_EQ(Valor("SELECT PRM_PER_IMPORTE_FIJO || '|' || PRM_PER_UN_SOLO_USO || '|' || PRM_VALIDEZ || '|' || PRM_EMP_ID || "
                  "'|' || MOD(PRM_ID, 100) FROM AX_PROMOCIONES WHERE PRM_CONCEPTO = 'Verano'")
                .toString(),
            QStringLiteral("7.50|1|6|%1|%2").arg(optica).arg(IdUbicacion));
}

// The two buttons act as a filter with three states: fixed, sale, or none pressed, which shows
// everything.
TEST_F(PromocionVentanas, TheListsKindButtonsFilterAtMostOneAtATime) {
  ASSERT_TRUE(AbrirVentana(QStringLiteral("actProdPromo_Personalizada")));
  TfrmPromocion_Personalizada_Gestion* l = nullptr;
  // The cast is assigned at every turn, so l is null after the loop when no open list has this
  // type.
  for (TfrmGestion* g : TfrmGestion::ListasAbiertas())
    if ((l = qobject_cast<TfrmPromocion_Personalizada_Gestion*>(g))) break;
  ASSERT_NE(l, nullptr);
  l->show();
  QApplication::processEvents();
  EXPECT_EQ(l->windowTitle(), QStringLiteral("Gestión de Promociones Personalizadas"));
  // Reads the rows through whatever filter is in force, in the list's own order, so the
  // comparisons check the order as well as the content.
  auto conceptos = [&] {
    QStringList c;
    TClientDataSet* ds = l->cdsDatos;
    for (ds->First(); !ds->Eof(); ds->Next()) c << ds->FieldByName("PRM_CONCEPTO")->AsString();
    return c;
  };
  EXPECT_EQ(conceptos(), (QStringList{"Diez", "Primavera", "Vuelve"}));
  // The steps build on each other: the second presses one button while the other is down and must
  // release it, and the third presses the same button again and must leave none down.
  struct Paso {
    QToolButton* boton;
    bool fijas, ventas;
    QStringList filas;
  } pasos[] = {
      {l->btnFijas, true, false, {"Diez", "Primavera"}},
      {l->btnVentas, false, true, {"Vuelve"}},
      {l->btnVentas, false, false, {"Diez", "Primavera", "Vuelve"}},
      {l->btnFijas, true, false, {"Diez", "Primavera"}},
      {l->btnFijas, false, false, {"Diez", "Primavera", "Vuelve"}},
  };
  for (const Paso& p : pasos) {
    SCOPED_TRACE(p.boton->text().toStdString());
    Clic(p.boton);
    EXPECT_EQ(l->btnFijas->isChecked(), p.fijas);
    EXPECT_EQ(l->btnVentas->isChecked(), p.ventas);
    EXPECT_EQ(conceptos(), p.filas);
  }
}

// Covers both ends of a voucher: a sale giving one out, and a later sale taking one as a product
// line.
TEST_F(PromocionVentanas, TheSalesItemMakesTheVoucherAndASaleTakesACustomersPercentageVoucher) {
  std::vector<QString> impresos;
  // Set after SetUp, so it replaces the registered service; only the voucher's key is noted.
  Servicios().Marketing.ImprimirPromocion = [&](const QVariant& vale, const QVariant&, const QVariant&) {
    impresos.push_back(vale.toString());
  };
  TfrmVentas* f = Venta(761, "199.90");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(Control<QAction>(f, "mniPromocion")->isEnabled());
  ASSERT_ALCANZABLE(Control<QAction>(f, "mniPromocion"));
  Control<QAction>(f, "mniPromocion")->trigger();
  QApplication::processEvents();
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  // 199.90 at 10 % is 19.99, in subgroup 61 and for the sale's customer.
  EXPECT_EQ(Valor("SELECT PRD_PVP || '|' || PRD_PRS_ID || '|' || PRD_PROM_CLI_ID FROM PR_PRODUCTOS WHERE PRD_PROM_VTA_ID = 761")
                .toString(),
            QStringLiteral("-19.99|61|501"));
  ASSERT_EQ(impresos.size(), 1u);
  f->CerrarConfirmando(false, false);

  // A customer's voucher of 10 % taken by a sale of 150.00: a line of −15.00.
  const qint64 vale = *dmPromocion_Data().CrearPromocionCliente(kCliente, 7, false);
  TfrmVentas* g = Venta(762, "150.00");
  ASSERT_NE(g, nullptr);
  // Three units are asked for on purpose, to show that a voucher is added as one whatever the
  // quantity.
  TClientDataSet* linea = g->AnadirProducto(vale, 3);
  ASSERT_NE(linea, nullptr) << r.Textos().join('|').toStdString();
  EXPECT_EQ(linea->FieldByName("VPR_UNIDADES")->AsInteger(), 1) << "a voucher is one unit";
  // The voucher's promotion has only a percentage, so the line's price is worked out from the sale
  // taking it: 150.00 × 10 / 100 = 15.00, negated.
  EXPECT_EQ(linea->FieldByName("VPR_PVP")->AsMoney(), Money::FromString("-15.00"));
  EXPECT_EQ(linea->FieldByName("VPR_PRG_ID")->AsInteger(), 8);
}

// Uses the registered print service: it asks for row, column and copies, then opens the preview,
// whose prepared pages are read back.
TEST_F(PromocionVentanas, TheVoucherSheetAsksThePositionAndCopiesThenShowsThePages) {
  const qint64 vale = *dmPromocion_Data().CrearPromocionCliente(kCliente, 6, false);
  // The answer has to be set before the service is called, because the dialog opens inside that
  // call. It types the values, presses the print button and hands back the dialog's own result.
  r.AlDialogo([&](QDialog* d) {
    d->show();
    Teclear(d->findChild<QLineEdit*>("txtFila"), "2");
    Teclear(d->findChild<QLineEdit*>("txtColumna"), "3");
    Teclear(d->findChild<QLineEdit*>("txtCopias"), "2");
    auto* imprimir = d->findChild<QToolButton*>("btnImprimir");
    EXPECT_TRUE(Alcanzable(imprimir));
    QTest::mouseClick(imprimir, Qt::LeftButton);
    return d->result();
  });
  Servicios().Marketing.ImprimirPromocion(vale, QVariant(), QVariant());
  TfrxPreview* vista = nullptr;
  // The preview is not returned by the service, so it is searched for among the visible top-level
  // windows.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TfrxPreview*>(w); p && p->isVisible()) vista = p;
  ASSERT_NE(vista, nullptr) << r.Textos().join('|').toStdString();
  const TfrxPreparedReport& p = vista->Informe();
  QStringList importes;
  for (const TfrxElemento* e : p.Elementos(0, QStringLiteral("Importe"))) importes << e->texto;
  // Row 2, column 3 leaves 3 + 2 = 5 labels blank, and the two copies follow, so seven labels are
  // expected.
  EXPECT_EQ(importes, (QStringList{"", "", "", "", "", "DTO. -20,00 €", "DTO. -20,00 €"}));
  EXPECT_TRUE(p.Textos(0).contains(QStringLiteral("Cliente: Marta Soler")));

  // Nothing matches: told, no sheet.
  vista->close();
  // The closed preview is destroyed before the next request, which asks for a mailing that does
  // not exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Servicios().Marketing.ImprimirPromocion(QVariant(), 999, QVariant());
  EXPECT_EQ(r.Textos().last(), QStringLiteral("No hay ninguna Promoción que imprimir"));
}

}  // namespace
