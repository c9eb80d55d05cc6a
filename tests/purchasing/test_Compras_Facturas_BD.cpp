// The supplier invoice driven like a person on a real database: delivery notes picked and added
// (a note added twice brings its lines once), a line typed into its editor, the due dates of a
// payment form and the question when the total changes, the save read back, a paid due date in
// the till's ledger, deletion refused in a closed day, and two invoices holding one note.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <future>
#include <thread>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "frame/data/Temporal.h"
#include "purchasing/Compras_Albaran.h"
#include "purchasing/Compras_Albaranes_Gestion.h"
#include "purchasing/Compras_Facturas.h"
#include "purchasing/Ventanas_Compras.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

constexpr qint64 kSur = 900, kNorte = 901;  // suppliers
// Line keys are the note's key times ten plus a position, so 711 and 712 belong to note 71 and 721
// to note 72. The tests use those line numbers as literals.
constexpr qint64 kAlbaran1 = 71, kAlbaran2 = 72, kAlbaranNorte = 73;
constexpr qint64 kCaja = 601;
// This is only the key of the payment form. The number of instalments is the 3 that SetUp writes
// in CFP_PLAZOS.
constexpr qint64 kTresMeses = 30;  // a payment form of three monthly instalments

// Takes the amount as text with a decimal point, so expected values never pass through a double.
// What the tests type into the editors uses the comma instead.
Money M(const char* s) { return Money::FromString(QString::fromLatin1(s)); }

// GoogleTest builds a new fixture for each test, so every test starts from the rows SetUp inserts.
// The helpers drive the forms through mouse and keys; the tests then compare the form's datasets
// with what is stored in the database.
class FacturasCompra : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the user's settings at a temporary folder before any form opens, so that on platforms
    // that honour this path the tests neither read nor change the settings of whoever runs them.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    // Kept before the first ASSERT: when SetUp fails the test body is skipped but TearDown still
    // runs, and it must have the real locale to put back.
    previo_ = QLocale();
    // The tests type "12,50" and expect texts such as "72,61", so the decimal comma cannot depend
    // on the machine's locale.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // The notes, the account and the invoices all hang from this company, the lowest key already
    // present in the database.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_CIF, PRV_CRIS) "
                  "VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL', 'B11111111', 1)", {kSur});
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_MONT) "
                  "VALUES (?, 0, 'Monturas Norte', 'Monturas Norte SA', 1)", {kNorte});
    auto albaran = [&](qint64 id, qint64 prv, const char* numero) {
      s.bd.Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_FECHA, ALB_NUMERO) "
                    "VALUES (?, ?, ?, 2, CURRENT_DATE, ?)", {id, optica, prv, QString::fromLatin1(numero)});
    };
    albaran(kAlbaran1, kSur, "A-71");
    albaran(kAlbaran2, kSur, "A-72");
    albaran(kAlbaranNorte, kNorte, "N-73");
    // Prices, discounts and rates travel as text and the database converts them to its own column
    // types, so 4.15 or 5.2 arrive exactly.
    auto linea = [&](qint64 id, qint64 alb, const char* nombre, int uds, const char* pvc, const char* dto,
                     const char* iva, const char* re) {
      s.bd.Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_ALB_ID, ALI_NOMBRE, ALI_UNIDADES, ALI_PVC, ALI_DTO_COMPRA, "
                    "ALI_IVA, ALI_REC_EQ) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                    {id, alb, QString::fromLatin1(nombre), uds, QString::fromLatin1(pvc), QString::fromLatin1(dto),
                     QString::fromLatin1(iva), QString::fromLatin1(re)});
    };
    linea(711, kAlbaran1, "Visio 1.5", 2, "10", "5", "21", "0");
    // The only line at 10 % and the only one with a surcharge. It gives the breakdown a second row
    // next to the 21 % one, and removing it must take that row away.
    linea(712, kAlbaran1, "Líquido", 1, "30", "0", "10", "5.2");
    linea(721, kAlbaran2, "Estuche", 3, "4.15", "0", "21", "0");
    linea(731, kAlbaranNorte, "Montura", 1, "50", "0", "21", "0");
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (?, ?, 1, 'Caja A')",
                  {kCaja, optica});
    s.bd.Ejecutar("INSERT INTO CO_FORMAS_PAGO (CFP_ID, CFP_FORMA_PAGO, CFP_PLAZOS) VALUES (?, '3 meses', 3)", {kTresMeses});
    ASSERT_TRUE(s.Iniciar());
    // Without an MDI area the forms open as top-level windows, which is where Ventana, the loops
    // in the tests and TearDown look for them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasCompras();
  }
  void TearDown() override {
    // A failed ASSERT leaves a test halfway with its forms open, so whatever is left is closed
    // here, while the session in s still exists. The fixture's members are destroyed only after
    // TearDown.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
      if (auto* l = qobject_cast<TfrmGestion*>(w)) l->Cerrar();
    }
    // No event loop is running, and processEvents leaves deferred deletions pending, so they have
    // to be sent by hand for the closed forms to be destroyed now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLocale::setDefault(previo_);
  }

  TfrmCompras_Facturas* Nueva() {
    auto* f = TfrmFicha::CreateNueva<TfrmCompras_Facturas>(nullptr);
    // Qt gives keyboard focus only inside the active window. Without this, setFocus and the key
    // presses that follow might not reach the form's editors.
    QApplication::setActiveWindow(f);
    return f;
  }
  TfrmCompras_Facturas* Abrir(qint64 id) {
    auto* f = TfrmFicha::CreateConId<TfrmCompras_Facturas>(nullptr, id);
    QApplication::setActiveWindow(f);
    return f;
  }
  // Returns the first visible window of the type, or null. The order of topLevelWidgets is not
  // defined, so with two windows of one type open the result may be either; tests that need a
  // particular one compare its Clave.
  template <class T>
  static T* Ventana() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = qobject_cast<T*>(w); v && v->isVisible()) return v;
    return nullptr;
  }
  static void Teclas(QLineEdit* e, const QString& texto) {
    QApplication::setActiveWindow(e->window());
    e->setFocus();
    e->selectAll();
    // Selecting everything and deleting it means the new text replaces the old. With an empty text
    // nothing more is typed, which is how the list test clears its filter.
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, texto);
    // Leaving the field ends the edit, and that is when the value is taken up and totals, filters
    // or questions follow. Checks made before the Tab would see the old state.
    QTest::keyClick(e, Qt::Key_Tab);
    QApplication::processEvents();
  }
  // Picks an entry of a combo's list with the mouse.
  static void ElegirConRaton(QComboBox* c, const QString& texto) {
    QApplication::setActiveWindow(c->window());
    const int i = c->findText(texto);
    // A failed ASSERT returns from this helper only; the calling test carries on and may show
    // further failures caused by the first.
    ASSERT_GE(i, 0) << texto.toStdString();
    c->showPopup();
    QAbstractItemView* v = c->view();
    const QModelIndex ix = v->model()->index(i, c->modelColumn());
    // The click has to go to the viewport, whose coordinates visualRect uses, and only after
    // showPopup, when the list has been laid out and its entries have a place on screen.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(ix).center());
    QApplication::processEvents();
    ASSERT_EQ(c->currentIndex(), i);
  }
  // Picks the entry with the arrow keys. Unlike the mouse, this passes through each entry in
  // between, so whatever reacts to a change of entry also runs for those. At most one of the two
  // loops does any work.
  static void Elegir(QComboBox* c, const QString& texto) {
    QApplication::setActiveWindow(c->window());
    c->setFocus();
    const int i = c->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    while (c->currentIndex() < i) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > i) QTest::keyClick(c, Qt::Key_Up);
    QApplication::processEvents();
  }
  // "Añadir Albarán", then the notes chosen in the picker by number.
  void AnadirAlbaranes(TfrmCompras_Facturas* f, const QStringList& numeros) {
    ASSERT_ALCANZABLE(f->btnAnadirAlbaran);
    QTest::mouseClick(f->btnAnadirAlbaran, Qt::LeftButton);
    auto* l = Ventana<TfrmCompras_Albaranes_Gestion>();
    ASSERT_NE(l, nullptr);
    QApplication::setActiveWindow(l);
    bool primera = true;
    for (const QString& n : numeros) {
      int fila = -1;
      for (int i = 0; i < l->cdsDatos->RecordCount(); ++i) {
        // Record numbers start at 1 while the grid rows kept in fila start at 0. Row 0 of the grid
        // is record 1 of the dataset.
        l->cdsDatos->SetRecNo(i + 1);
        if (l->cdsDatos->FieldByName("ALB_NUMERO")->AsString() == n) fila = i;
      }
      ASSERT_GE(fila, 0) << n.toStdString();
      // The first note is selected with false and the following ones with true, so that each is
      // added to the selection instead of replacing it.
      l->gridResultats->SeleccionarFila(fila, !primera);
      primera = false;
    }
    ASSERT_ALCANZABLE(l->btnSeleccionar);
    QTest::mouseClick(l->btnSeleccionar, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::setActiveWindow(f);
  }
  // Opens the picker, reads the note numbers in the order listed and closes it without choosing,
  // so the invoice gains no lines. If no picker appears the result is an empty list, which the
  // callers' comparisons report.
  QStringList AlbaranesOfrecidos(TfrmCompras_Facturas* f) {
    QTest::mouseClick(f->btnAnadirAlbaran, Qt::LeftButton);
    auto* l = Ventana<TfrmCompras_Albaranes_Gestion>();
    QStringList out;
    if (!l) return out;
    for (int i = 0; i < l->cdsDatos->RecordCount(); ++i) {
      l->cdsDatos->SetRecNo(i + 1);
      out << l->cdsDatos->FieldByName("ALB_NUMERO")->AsString();
    }
    l->Cerrar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return out;
  }
  // Only presses the button; it does not tell whether the save succeeded. Callers find out from
  // the messages collected, from HayCambios or from the stored rows.
  static void Guardar(TfrmFicha* f) {
    QApplication::setActiveWindow(f);
    ASSERT_ALCANZABLE(f->btnGuardar);
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    QApplication::processEvents();
  }
  // An invoice stored as a save leaves it, with one line and its due dates.
  qint64 FacturaGuardada(qint64 id, const char* total, std::vector<std::pair<const char*, QVariant>> vencimientos,
                         const QString& fechaPago = QString()) {
    // The number comes from the key, so 5007 is stored as "F-5007". Tax is 0, which makes base and
    // total equal. The state is written as 1 even when a due date below is already paid.
    s.bd.Ejecutar("INSERT INTO CO_FACTURAS (FAC_ID, FAC_EMP_ID, FAC_PRV_ID, FAC_FES_ID, FAC_FECHA, FAC_NUMERO, "
                  "FAC_CFP_ID, FAC_IMPORTE_BASE, FAC_IMPORTE_IVA, FAC_IMPORTE_TOTAL) "
                  "VALUES (?, ?, ?, 1, CURRENT_DATE, 'F-' || ?, ?, ?, 0, ?)",
                  {id, optica, kSur, id, kTresMeses, QString::fromLatin1(total), QString::fromLatin1(total)});
    // FLI_ALI_ID is left out, so the line comes from no delivery note. A test that needs the link
    // sets it afterwards.
    s.bd.Ejecutar("INSERT INTO CO_FAC_LINEAS (FLI_ID, FLI_FAC_ID, FLI_CONCEPTO, FLI_UNIDADES, FLI_IMPORTE_PVP, FLI_IVA, "
                  "FLI_IMPORTE_BASE, FLI_IMPORTE_TOTAL) VALUES (?, ?, 'Servicio', 1, ?, 0, ?, ?)",
                  {id * 10, id, QString::fromLatin1(total), QString::fromLatin1(total), QString::fromLatin1(total)});
    s.bd.Ejecutar("INSERT INTO CO_FAC_DESGLOSE (FDE_ID, FDE_FAC_ID, FDE_IVA, FDE_RE, FDE_IMPORTE_BASE, FDE_IMPORTE_IVA, "
                  "FDE_IMPORTE_RE) VALUES (?, ?, 0, 0, ?, 0, 0)",
                  {id * 10, id, QString::fromLatin1(total)});
    int n = 0;
    for (const auto& [importe, cuenta] : vencimientos) {
      // An account and a payment date go together: a null account leaves the due date unpaid, any
      // other gets fechaPago or, if that is empty, today. Keys run from id * 10, so invoice 5001
      // has 50010 and 50011; more than ten would run into the keys of 5002.
      s.bd.Ejecutar("INSERT INTO CO_FAC_VENCIMIENTOS (FVE_ID, FVE_FAC_ID, FVE_CUE_ID, FVE_FPA_ID, FVE_IMPORTE, "
                    "FVE_FECHA_VENCIMIENTO, FVE_FECHA_PAGO) VALUES (?, ?, ?, 1, ?, CURRENT_DATE, ?)",
                    {id * 10 + n++, id, cuenta, QString::fromLatin1(importe),
                     cuenta.isNull() ? QVariant() : QVariant(fechaPago.isEmpty() ? QDate::currentDate().toString(Qt::ISODate) : fechaPago)});
    }
    return id;
  }

  // Members are destroyed in reverse order, so the session s goes before the settings folder is
  // removed.
  QTemporaryDir ajustes_;
  QLocale previo_;
  TSesionPrueba s;
  qint64 optica = 0;
};

TEST_F(FacturasCompra, LosAlbaranesElegidosTraenCadaLineaUnaVezYSeGuardanConSuDesglose) {
  // Collects the messages shown while the test runs and gives the answers queued with Respuestas.
  // An empty list after a save means that nothing was asked or refused.
  TRespondedorPrueba r;
  auto* f = Nueva();
  // The invoice has no supplier yet: every supplier's notes with lines to invoice.
  EXPECT_EQ(AlbaranesOfrecidos(f), (QStringList{"A-71", "A-72", "N-73"}));
  AnadirAlbaranes(f, {"A-71", "A-72"});
  EXPECT_EQ(f->cdsLineas->RecordCount(), 3);
  // The first note's supplier and number fill the empty header.
  EXPECT_EQ(f->txtProveedor->text(), "Lentes Sur SL");
  EXPECT_EQ(f->txtNIF->text(), "B11111111");
  EXPECT_EQ(f->txtConcepto->text(), "A-71");
  // The same note again, unsaved lines and all: nothing more.
  AnadirAlbaranes(f, {"A-71"});
  // Nothing has been saved, so the database still offers A-71. The repeat has to be noticed
  // against the lines the invoice holds in memory.
  EXPECT_EQ(f->cdsLineas->RecordCount(), 3);

  // 2 × 10 − 5 % = 19.00 → 22.99; 30 at 10 % + 5.2 % → 34.56; 3 × 4.15 = 12.45 → 15.06.
  // Breakdown: 21 % on 31.45 = 6.60; 10 % and 5.2 % on 30 = 3.00 and 1.56.
  EXPECT_EQ(f->cdsDatos->FieldByName("FAC_IMPORTE_BASE")->AsMoney(), M("61.45"));
  EXPECT_EQ(f->cdsDatos->FieldByName("FAC_IMPORTE_IVA")->AsMoney(), M("9.60"));
  EXPECT_EQ(f->cdsDatos->FieldByName("FAC_IMPORTE_REC_EQ")->AsMoney(), M("1.56"));
  // 61.45 + 9.60 + 1.56 = 72.61, which is also the sum of the three line totals: 22.99 + 34.56 +
  // 15.06.
  EXPECT_EQ(f->cdsDatos->FieldByName("FAC_IMPORTE_TOTAL")->AsMoney(), M("72.61"));
  // Only the beginning is compared, so whatever the editor shows after the figures does not
  // matter.
  EXPECT_TRUE(f->txtImporteTotal->text().startsWith("72,61")) << f->txtImporteTotal->text().toStdString();
  EXPECT_TRUE(f->txtImporteTotal->isReadOnly());
  EXPECT_EQ(f->gridDesglose->Modelo()->rowCount(), 2);

  // Removing the line at 10 % removes its row of the breakdown.
  ASSERT_TRUE(f->cdsLineas->Locate("FLI_ALI_ID", 712));
  ASSERT_ALCANZABLE(f->btnLineas_Eliminar);
  QTest::mouseClick(f->btnLineas_Eliminar, Qt::LeftButton);
  EXPECT_EQ(f->cdsDesglose->RecordCount(), 1);
  // 72.61 less the removed 34.56 is 38.05, that is, 31.45 of base plus 6.60 of tax.
  EXPECT_EQ(f->cdsDatos->FieldByName("FAC_IMPORTE_TOTAL")->AsMoney(), M("38.05"));

  Guardar(f);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  const qint64 id = f->Clave();
  ASSERT_GT(id, 0);
  EXPECT_EQ(s.bd.Valor("SELECT FAC_PRV_ID FROM CO_FACTURAS WHERE FAC_ID = ?", {id}).toLongLong(), kSur);
  EXPECT_EQ(s.bd.Valor("SELECT CAST(FAC_IMPORTE_TOTAL AS VARCHAR(20)) FROM CO_FACTURAS WHERE FAC_ID = ?", {id}).toString(),
            "38.05");
  // Not paid: no due dates for a total that is not 0.
  EXPECT_EQ(s.bd.Valor("SELECT FAC_FES_ID FROM CO_FACTURAS WHERE FAC_ID = ?", {id}).toInt(), 1);
  // LIST promises no order of its own, so the keys are sorted in the inner query to make the text
  // comparable. 712 is missing because its line was removed before the save.
  EXPECT_EQ(s.bd.Valor("SELECT LIST(FLI_ALI_ID, ',') FROM (SELECT FLI_ALI_ID FROM CO_FAC_LINEAS WHERE FLI_FAC_ID = ? "
                       "ORDER BY FLI_ALI_ID)", {id}).toString(), "711,721");
  EXPECT_EQ(s.bd.Valor("SELECT FDE_IVA || '/' || FDE_RE || '/' || FDE_IMPORTE_BASE || '/' || FDE_IMPORTE_IVA "
                       "FROM CO_FAC_DESGLOSE WHERE FDE_FAC_ID = ?", {id}).toString(), "21.00/0.00/31.45/6.60");
  // The invoiced notes are no longer offered, the note whose line was removed is; the filter
  // starts on the invoice's supplier.
  EXPECT_EQ(AlbaranesOfrecidos(f), (QStringList{"A-71"}));
}

TEST_F(FacturasCompra, UnaLineaTecleadaCalculaBaseYTotalYLaFormaDePagoSusVencimientos) {
  TRespondedorPrueba r;
  auto* f = Nueva();
  ASSERT_ALCANZABLE(f->btnLineas_Nueva);
  QTest::mouseClick(f->btnLineas_Nueva, Qt::LeftButton);
  auto* e = Ventana<TfrmCompras_Facturas_Lineas>();
  ASSERT_NE(e, nullptr) << r.Textos().join('|').toStdString();
  Teclas(e->txtConcepto, "Portes");
  Teclas(e->txtUnidades, "3");
  Teclas(e->txtPVC, "12,50");
  Teclas(e->txtDto, "10");
  // 3 × 12.50 × 90 / 100 = 33.75
  EXPECT_EQ(e->cdsDatos->FieldByName("FLI_IMPORTE_BASE")->AsMoney(), M("33.75"));
  EXPECT_TRUE(e->txtBase->text().startsWith("33,75")) << e->txtBase->text().toStdString();
  Teclas(e->txtIva, "21");
  // 33.75 × 121 / 100 = 40.8375 → 40.84
  EXPECT_EQ(e->cdsDatos->FieldByName("FLI_IMPORTE_TOTAL")->AsMoney(), M("40.84"));
  EXPECT_TRUE(e->txtTotal->text().startsWith("40,84")) << e->txtTotal->text().toStdString();
  EXPECT_TRUE(e->txtBase->isReadOnly());
  EXPECT_TRUE(e->txtTotal->isReadOnly());
  QApplication::setActiveWindow(e);
  QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
  QTest::mouseClick(e->btnSortir, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The invoice itself is not saved yet. Its total already counts the line because the editor's
  // save hands it to the invoice in memory.
  EXPECT_EQ(f->cdsDatos->FieldByName("FAC_IMPORTE_TOTAL")->AsMoney(), M("40.84"));

  // Three instalments of 40.84: 13.61, 13.61 and the rest, 13.62, one to three months on.
  ElegirConRaton(f->cmbFormaPago, "3 meses");
  // 40.84 / 3 = 13.613…, so two instalments are 13.61 and the last takes 40.84 − 27.22 = 13.62.
  // The three must add up to the total exactly.
  ASSERT_EQ(f->cdsVencimientos->RecordCount(), 3);
  QStringList importes, fechas;
  const QDate hoy = QDate::currentDate();
  for (int i = 0; i < 3; ++i) {
    f->cdsVencimientos->SetRecNo(i + 1);
    importes << f->cdsVencimientos->FieldByName("FVE_IMPORTE")->AsMoney().ToString();
    fechas << f->cdsVencimientos->FieldByName("FVE_FECHA_VENCIMIENTO")->AsDate().toString(Qt::ISODate);
  }
  EXPECT_EQ(importes, (QStringList{M("13.61").ToString(), M("13.61").ToString(), M("13.62").ToString()}));
  // Each date is counted from today, not from the previous due date. From 31 January the first
  // falls on the last day of February and the second on 31 March, not on the 28th.
  EXPECT_EQ(fechas, (QStringList{hoy.addMonths(1).toString(Qt::ISODate), hoy.addMonths(2).toString(Qt::ISODate),
                                 hoy.addMonths(3).toString(Qt::ISODate)}));
  Guardar(f);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  const qint64 id = f->Clave();
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) || '/' || SUM(FVE_IMPORTE) FROM CO_FAC_VENCIMIENTOS WHERE FVE_FAC_ID = ?", {id})
                .toString(), "3/40.84");
  // The amounts are cast to two decimals so that the text compared does not depend on how many the
  // columns keep.
  EXPECT_EQ(s.bd.Valor("SELECT FLI_UNIDADES || '/' || CAST(FLI_IMPORTE_BASE AS NUMERIC(15,2)) || '/' || "
                       "CAST(FLI_IMPORTE_TOTAL AS NUMERIC(15,2)) FROM CO_FAC_LINEAS WHERE FLI_FAC_ID = ?", {id}).toString(),
            "3/33.75/40.84");
}

TEST_F(FacturasCompra, CambiarElTotalPreguntaYNoConservaLosVencimientos) {
  const qint64 id = FacturaGuardada(5001, "100", {{"50", QVariant()}, {"50", QVariant()}});
  TRespondedorPrueba r;
  auto* f = Abrir(id);
  // The answer is queued before typing, because the question comes up inside Teclas, when the Tab
  // leaves the discount.
  r.Respuestas({Respuesta::No});
  Teclas(f->txtDtoComercial, "10");
  EXPECT_TRUE(r.Contiene("¿ Desea volver a calcular los Vencimientos de la Factura ?")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(f->cdsDatos->FieldByName("FAC_IMPORTE_TOTAL")->AsMoney(), M("90.00"));
  // After the answer No both due dates of 50 stay as they were, 100 in all against a new total of
  // 90.
  EXPECT_EQ(f->cdsVencimientos->RecordCount(), 2);
  Guardar(f);
  // The due dates no longer add up to the total: pending.
  EXPECT_EQ(s.bd.Valor("SELECT FAC_FES_ID || '/' || FAC_IMPORTE_TOTAL FROM CO_FACTURAS WHERE FAC_ID = ?", {id}).toString(),
            "1/90.00");
  EXPECT_EQ(s.bd.Valor("SELECT CAST(SUM(FVE_IMPORTE) AS VARCHAR(20)) FROM CO_FAC_VENCIMIENTOS WHERE FVE_FAC_ID = ?", {id})
                .toString(), "100.00");
}

TEST_F(FacturasCompra, SinVencimientosYTotalCeroSeGuardaPagadaYUnPagoSinCuentaSeRechaza) {
  TRespondedorPrueba r;
  auto* f = Nueva();
  Teclas(f->txtNumero, "F-0");
  Guardar(f);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  // With no lines the total is 0 and there are no due dates, so nothing is left to pay and the
  // state is 2, paid, not 1.
  EXPECT_EQ(s.bd.Valor("SELECT FAC_FES_ID FROM CO_FACTURAS WHERE FAC_ID = ?", {f->Clave()}).toInt(), 2);

  // A payment date without its account: the invoice is not saved.
  const qint64 id = FacturaGuardada(5002, "100", {{"100", QVariant()}});
  auto* g = Abrir(id);
  g->cdsVencimientos->First();
  // The dataset is changed directly because the due date's own editor refuses a payment without an
  // account. This way the check made when the whole invoice is saved is the one tested.
  g->cdsVencimientos->Edit();
  g->cdsVencimientos->FieldByName("FVE_FECHA_PAGO")->SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
  g->cdsVencimientos->Post();
  Guardar(g);
  EXPECT_TRUE(r.Contiene("Tiene que especificar la Cuenta por la que se ha realizado el Pago")) << r.Textos().join('|').toStdString();
  // The stored date is still null: the refusal came before anything was written, and the card
  // still holds the change as pending.
  EXPECT_TRUE(s.bd.Valor("SELECT FVE_FECHA_PAGO FROM CO_FAC_VENCIMIENTOS WHERE FVE_FAC_ID = ?", {id}).isNull());
  EXPECT_TRUE(g->HayCambios());
}

TEST_F(FacturasCompra, UnPagoEstaEnElDiarioDeLaCajaYNoSeBorraEnUnDiaCerrado) {
  const qint64 pagada = FacturaGuardada(5003, "80", {{"80", kCaja}});
  const qint64 otra = FacturaGuardada(5004, "20", {{"20", QVariant()}});
  QSqlQuery q(s.bd.Conexion());
  ASSERT_TRUE(q.exec(QStringLiteral("SELECT MTP_ID, ID, CAST(PAGO AS VARCHAR(20)), CAST(COBRO AS VARCHAR(20)), TIPO FROM \"CX_Movimientos\"(NULL, %1, NULL, "
                                    "CURRENT_DATE, CURRENT_DATE, NULL, NULL, 0)").arg(kCaja)));
  ASSERT_TRUE(q.next());
  // The paid due date is listed under type 5 with the invoice's key as ID, and its amount counts
  // as money out, in PAGO.
  EXPECT_EQ(q.value(0).toInt(), 5);
  EXPECT_EQ(q.value(1).toLongLong(), pagada);
  EXPECT_EQ(q.value(2).toString(), "80.00");
  EXPECT_EQ(q.value(3).toString(), "0.00");
  EXPECT_EQ(q.value(4).toString(), "Factura de Proveedor");
  // One movement only. Invoice 5004 has neither account nor payment date, so it does not reach the
  // ledger.
  EXPECT_FALSE(q.next());
  // Releases the open result before the same connection goes on to close the day.
  q.finish();
  s.bd.Ejecutar("EXECUTE PROCEDURE \"CX_CerrarDia\"(?, CURRENT_DATE, NULL)", {kCaja});
  // Its payment can no longer change in the closed day.
  {
    // A plain query is used so that the failure can be read from lastError. The inner block
    // destroys it before the form starts working on the connection.
    QSqlQuery u(s.bd.Conexion());
    ASSERT_TRUE(u.prepare("UPDATE CO_FAC_VENCIMIENTOS SET FVE_IMPORTE = 70 WHERE FVE_FAC_ID = ?"));
    u.addBindValue(pagada);
    EXPECT_FALSE(u.exec());
    EXPECT_TRUE(u.lastError().text().contains("CX_DIA_CERRADO", Qt::CaseInsensitive)) << u.lastError().text().toStdString();
  }

  TRespondedorPrueba r;
  auto* f = Abrir(pagada);
  r.Respuestas({Respuesta::Si});
  ASSERT_ALCANZABLE(f->btnBorrar);
  QTest::mouseClick(f->btnBorrar, Qt::LeftButton);
  // Exactly one message speaks of the closed period, so the refusal is not repeated in other
  // words.
  EXPECT_EQ(r.Textos().filter("período cerrado").size(), 1) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(r.Contiene("No se ha podido eliminar esta Factura de Compra,\nalguno de sus Pagos pertenece a un período cerrado"));
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_FAC_VENCIMIENTOS WHERE FVE_FAC_ID = ?", {pagada}).toInt(), 1);
  EXPECT_TRUE(f->isVisible());

  // Another failure shows its own words, not the closed period's.
  s.bd.Definir("CREATE TABLE TR_FALLO (DONDE VARCHAR(20))");
  s.bd.Definir("CREATE EXCEPTION TR_FALLO_PRUEBA 'Fallo provocado por la prueba'");
  // The trigger fails only while TR_FALLO has a row. Inserting one switches the failure on, and
  // deleting it further down lets the same card be deleted.
  s.bd.Definir("CREATE TRIGGER TR_FALLO_FAC FOR CO_FACTURAS BEFORE DELETE AS BEGIN "
               "IF (EXISTS (SELECT 1 FROM TR_FALLO)) THEN EXCEPTION TR_FALLO_PRUEBA; END");
  s.bd.Ejecutar("INSERT INTO TR_FALLO (DONDE) VALUES ('BORRAR')");
  // A new responder starts with no messages, so what this deletion shows is not mixed with the
  // closed period's message above.
  TRespondedorPrueba r2;
  auto* g = Abrir(otra);
  r2.Respuestas({Respuesta::Si});
  QTest::mouseClick(g->btnBorrar, Qt::LeftButton);
  EXPECT_TRUE(r2.Contiene("Fallo provocado por la prueba")) << r2.Textos().join('|').toStdString();
  EXPECT_FALSE(r2.Contiene("período cerrado"));
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_FACTURAS WHERE FAC_ID = ?", {otra}).toInt(), 1);
  s.bd.Ejecutar("DELETE FROM TR_FALLO");

  // Deleted once nothing stands in the way: the card goes and its rows with it.
  TRespondedorPrueba r3;
  r3.Respuestas({Respuesta::Si});
  QApplication::setActiveWindow(g);
  // The same card is tried again after the refusal, which shows that a failed deletion leaves it
  // usable.
  QTest::mouseClick(g->btnBorrar, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(r3.Textos(), QStringList{"¿ Está seguro que desea eliminar esta Ficha ?"});
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_FAC_VENCIMIENTOS WHERE FVE_FAC_ID = ?", {otra}).toInt(), 0);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_FACTURAS WHERE FAC_ID = ?", {otra}).toInt(), 0);
}

TEST_F(FacturasCompra, ElDuplicadoNoFacturaDosVecesNiPagaDosVeces) {
  const qint64 id = FacturaGuardada(5005, "80", {{"80", kCaja}});
  // Gives the original a link to a note's line. Without it the copy would have none anyway and the
  // check below would prove nothing.
  s.bd.Ejecutar("UPDATE CO_FAC_LINEAS SET FLI_ALI_ID = 711 WHERE FLI_FAC_ID = ?", {id});
  TRespondedorPrueba r;
  auto* f = Abrir(id);
  r.Respuestas({Respuesta::Si});
  ASSERT_ALCANZABLE(f->btnDuplicar);
  QTest::mouseClick(f->btnDuplicar, Qt::LeftButton);
  // Only the original existed, so any other invoice is the copy. If none was made, MAX gives null,
  // which becomes 0 and stops at the next check.
  const qint64 copia = s.bd.Valor("SELECT MAX(FAC_ID) FROM CO_FACTURAS WHERE FAC_ID <> ?", {id}).toLongLong();
  ASSERT_GT(copia, 0);
  // COUNT of a column skips nulls, so "1/0" means one line copied with no link to the delivery
  // note. The due date below reads the same way: one row of 80.00 with neither payment date nor
  // account.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) || '/' || COUNT(FLI_ALI_ID) FROM CO_FAC_LINEAS WHERE FLI_FAC_ID = ?", {copia})
                .toString(), "1/0");
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) || '/' || COUNT(FVE_FECHA_PAGO) || '/' || COUNT(FVE_CUE_ID) || '/' || "
                       "SUM(FVE_IMPORTE) FROM CO_FAC_VENCIMIENTOS WHERE FVE_FAC_ID = ?", {copia}).toString(),
            "1/0/0/80.00");
  EXPECT_EQ(s.bd.Valor("SELECT FAC_FES_ID FROM CO_FACTURAS WHERE FAC_ID = ?", {copia}).toInt(), 1);
  auto* abierta = Ventana<TfrmCompras_Facturas>();
  bool hay = false;
  // The original may still be open and Ventana could return either card, so the copy is looked for
  // by its key.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TfrmCompras_Facturas*>(w); c && c->isVisible() && c->Clave() == copia) hay = true;
  EXPECT_NE(abierta, nullptr);
  EXPECT_TRUE(hay);
}

TEST_F(FacturasCompra, DosFacturasConElMismoAlbaranSoloLaPrimeraSeLoQueda) {
  TRespondedorPrueba r;
  auto* a = Nueva();
  AnadirAlbaranes(a, {"A-72"});
  auto* b = Nueva();
  // Both invoices pick the note before either is saved, so the picker still offers it to the
  // second. The conflict can only appear when b is saved.
  AnadirAlbaranes(b, {"A-72"});
  ASSERT_EQ(a->cdsLineas->RecordCount(), 1);
  ASSERT_EQ(b->cdsLineas->RecordCount(), 1);
  Guardar(a);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  Guardar(b);
  EXPECT_TRUE(r.Contiene("ya está en otra Factura de Compra")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_FAC_LINEAS WHERE FLI_ALI_ID = 721").toInt(), 1);
  EXPECT_EQ(s.bd.Valor("SELECT FLI_FAC_ID FROM CO_FAC_LINEAS WHERE FLI_ALI_ID = 721").toLongLong(), a->Clave());
  // The refused invoice keeps what was typed.
  EXPECT_TRUE(b->HayCambios());
  EXPECT_EQ(b->cdsLineas->RecordCount(), 1);
}

TEST_F(FacturasCompra, LaListaFiltraPorNumeroTecleadoYProveedor) {
  FacturaGuardada(5006, "10", {});
  FacturaGuardada(5007, "20", {});
  // The number holds a quote, doubled here for SQL, and a percent sign. The first would break a
  // filter pasted together as text and the second is a wildcard in LIKE.
  s.bd.Ejecutar("UPDATE CO_FACTURAS SET FAC_NUMERO = 'O''Neil 10%' WHERE FAC_ID = 5006");
  s.bd.Ejecutar("UPDATE CO_FACTURAS SET FAC_PRV_ID = ? WHERE FAC_ID = 5007", {kNorte});
  TRespondedorPrueba r;
  auto* l = TfrmGestion::MostrarGestion<TfrmCompras_Facturas_Gestion>(nullptr);
  QApplication::setActiveWindow(l);
  auto filas = [l] {
    QStringList out;
    for (int i = 0; i < l->cdsDatos->RecordCount(); ++i) {
      l->cdsDatos->SetRecNo(i + 1);
      out << l->cdsDatos->FieldByName("FAC_NUMERO")->AsString();
    }
    return out;
  };
  EXPECT_EQ(filas().size(), 2);
  Teclas(l->txtNumero, "O'Neil 10%");
  EXPECT_EQ(filas(), (QStringList{"O'Neil 10%"}));
  Teclas(l->txtNumero, "O'Neil");
  // The beginning of a number finds nothing: the filter wants the whole of it.
  EXPECT_TRUE(filas().isEmpty());
  Teclas(l->txtNumero, "");
  Elegir(l->cmbProveedor, "Monturas Norte SA");
  EXPECT_EQ(filas(), (QStringList{"F-5007"}));
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

TEST_F(FacturasCompra, ElAlbaranSeFacturaDesdeSuFichaYMuestraSusFacturas) {
  // A local of the test is destroyed before TearDown runs. That is why the note's card is closed
  // by hand at the end of the test and not left to TearDown, which would come after this module is
  // gone.
  TdmTMP temporales(nullptr);
  TRespondedorPrueba r;
  auto* a = TfrmFicha::CreateConId<TfrmCompras_Albaran>(nullptr, kAlbaran1);
  QApplication::setActiveWindow(a);
  EXPECT_EQ(a->lblEstado->text(), "Pendiente Facturar");
  EXPECT_FALSE(a->btnVerFactura->isEnabled());
  ASSERT_ALCANZABLE(a->btnFacturar);
  QTest::mouseClick(a->btnFacturar, Qt::LeftButton);
  TfrmCompras_Facturas* f = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TfrmCompras_Facturas*>(w); c && c->isVisible()) f = c;
  ASSERT_NE(f, nullptr) << r.Textos().join('|').toStdString();
  EXPECT_EQ(f->cdsLineas->RecordCount(), 2);
  EXPECT_EQ(f->txtProveedor->text(), "Lentes Sur SL");
  Guardar(f);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  const qint64 factura = f->Clave();
  // The invoice is closed so that the one found further down can only be the one btnVerFactura
  // opens.
  f->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The note's card was open all along, so it is told to read its related data again before its
  // state is checked.
  a->RefrescarRelacionats();
  EXPECT_EQ(a->lblEstado->text(), "Facturado");
  ASSERT_ALCANZABLE(a->btnVerFactura);
  QTest::mouseClick(a->btnVerFactura, Qt::LeftButton);
  f = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TfrmCompras_Facturas*>(w); c && c->isVisible()) f = c;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Clave(), factura);
  // The note's working copies go with it, before their module.
  a->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FacturasCompra, UnPagoTecleadoPideSuCuentaYPagaLaFactura) {
  const qint64 id = FacturaGuardada(5008, "100", {});
  TRespondedorPrueba r;
  auto* f = Abrir(id);
  // The due dates' page, as a person opens it.
  f->pgcFactura->setCurrentIndex(1);
  QApplication::processEvents();
  ASSERT_ALCANZABLE(f->btnVtos_Nuevo);
  QTest::mouseClick(f->btnVtos_Nuevo, Qt::LeftButton);
  auto* e = Ventana<TfrmCompras_Facturas_Vencimientos>();
  ASSERT_NE(e, nullptr) << r.Textos().join('|').toStdString();
  // A new due date starts with what is left to pay, due today.
  EXPECT_EQ(e->cdsDatos->FieldByName("FVE_IMPORTE")->AsMoney(), M("100"));
  EXPECT_EQ(e->cdsDatos->FieldByName("FVE_FECHA_VENCIMIENTO")->AsDate(), QDate::currentDate());
  QApplication::setActiveWindow(e);
  e->datPago->setFocus();
  QTest::keyClicks(e->datPago, QDate::currentDate().toString("dd/MM/yyyy"));
  QTest::keyClick(e->datPago, Qt::Key_Tab);
  ASSERT_EQ(e->cdsDatos->FieldByName("FVE_FECHA_PAGO")->AsDate(), QDate::currentDate());
  QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("Debe especificar la Cuenta donde imputar el Pago")) << r.Textos().join('|').toStdString();
  // The refusal leaves the due date in edition with its payment date, so only the account is
  // missing and the same button is pressed again.
  EXPECT_TRUE(e->cdsDatos->Editing());
  ElegirConRaton(e->cmbCuenta, "Caja A");
  QApplication::setActiveWindow(e);
  QTest::mouseClick(e->btnGuardar, Qt::LeftButton);
  QTest::mouseClick(e->btnSortir, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Guardar(f);
  // The single message is the editor's refusal above; saving the invoice adds none. With 100 paid
  // against a total of 100 the state becomes 2.
  EXPECT_EQ(r.Textos().size(), 1) << r.Textos().join('|').toStdString();
  EXPECT_EQ(s.bd.Valor("SELECT FAC_FES_ID FROM CO_FACTURAS WHERE FAC_ID = ?", {id}).toInt(), 2);
  // The 5 asks the ledger for the type of movement that supplier invoices have. If the payment
  // were missing, SUM would give null and not "100.00".
  EXPECT_EQ(s.bd.Valor("SELECT CAST(SUM(PAGO) AS VARCHAR(20)) FROM \"CX_Movimientos\"(NULL, ?, NULL, CURRENT_DATE, "
                       "CURRENT_DATE, 5, NULL, 0) WHERE ID = ?", {kCaja, id}).toString(), "100.00");
}

TEST_F(FacturasCompra, OtroPuestoGuardaAntesElMismoAlbaranYEstePuestoSeEntera) {
  // The other workstation, on its own connection and thread, saves an invoice holding the note's
  // line; its transaction commits a moment after this workstation begins to save.
  std::promise<void> insertado, confirmar;
  QString errorOtro;
  // Qt allows a connection to be used only from the thread that opened it, so just the name is
  // copied in and the thread clones its own. The rest is shared by reference, and errorOtro is
  // read here only after the join.
  std::thread otro([&, nombre = s.bd.NombreConexion()] {
    const QString n = QStringLiteral("otro_puesto");
    {
      QSqlDatabase db = QSqlDatabase::cloneDatabase(nombre, n);
      bool ok = db.open() && db.transaction();
      QSqlQuery q(db);
      ok = ok && q.exec(QStringLiteral("INSERT INTO CO_FACTURAS (FAC_ID, FAC_EMP_ID, FAC_PRV_ID, FAC_FES_ID, FAC_NUMERO) "
                                       "VALUES (9901, %1, %2, 1, 'OTRO')").arg(optica).arg(kSur));
      ok = ok && q.exec(QStringLiteral("INSERT INTO CO_FAC_LINEAS (FLI_ID, FLI_FAC_ID, FLI_ALI_ID, FLI_UNIDADES) "
                                       "VALUES (99011, 9901, 721, 3)"));
      if (!ok) errorOtro = q.lastError().text() + db.lastError().text();
      // Signalled even when the inserts failed; otherwise the test would wait forever on insertado
      // instead of reaching the check of errorOtro.
      insertado.set_value();
      confirmar.get_future().wait();
      // The pause lets the other thread get into its save while this row is inserted but not
      // committed, which is the case under test.
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      if (ok && !db.commit()) errorOtro = db.lastError().text();
      db.close();
    }
    // The connection can be removed only when no QSqlDatabase or QSqlQuery uses it any more, hence
    // the inner block around both.
    QSqlDatabase::removeDatabase(n);
  });
  insertado.get_future().wait();
  TRespondedorPrueba r;
  auto* a = Nueva();
  // Not committed yet: the note is still offered here.
  AnadirAlbaranes(a, {"A-72"});
  ASSERT_EQ(a->cdsLineas->RecordCount(), 1);
  // Has to come before Guardar, which runs on this thread: if the save waits for the other
  // transaction, nobody would be left to let it commit.
  confirmar.set_value();
  Guardar(a);
  otro.join();
  ASSERT_TRUE(errorOtro.isEmpty()) << errorOtro.toStdString();
  // The other workstation has the line; this one is told and keeps what it holds.
  EXPECT_EQ(s.bd.Valor("SELECT LIST(FLI_FAC_ID) FROM CO_FAC_LINEAS WHERE FLI_ALI_ID = 721").toString(), "9901");
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_TRUE(r.Contiene("No se han podido guardar los Datos.")) << r.Textos().join('|').toStdString();
  // The person is told in the program's own words; the database's text about the violated key must
  // not reach the screen.
  EXPECT_FALSE(r.Contiene("violation")) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(a->HayCambios());
  // The refused line takes the invoice's header with it: no half-saved invoice is left behind.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_FACTURAS WHERE FAC_ID <> 9901").toInt(), 0);
}

}  // namespace
