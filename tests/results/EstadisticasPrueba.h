/*
 * Fills a test database with a few sales and gives tests the means to drive the windows over them.
 * SetUp writes the rows, starts the session, registers the window openers and sets a hook that
 * supplies today's date. Tests then find a window with Abierta, work it by keyboard with Elegir
 * and TeclearFecha, and compare figures as two-decimal texts from Columna, Suma and Valor.
 * TearDown closes the windows while the session still exists and puts back the locale, the date
 * hook and the employee, which are shared by the whole process.
 */
#pragma once
// Two years of a small shop's sales for the statistics, the journal and the sales by employee,
// written by SQL, with each figure worked out by hand in the comments:
//
//   sale  shop  seller  date (last payment)      type  sale dto  lines: units × price, line dto, VAT, cost -> total
//   1     A     Ana     2025-01-10 (2025-02-03)  1     10 %      L11 1 × 100, 0 %, 21 %, 40 -> 100 (Monturas, cat 31)
//                                                                L12 2 × 25, 10 %, 21 %, 5 -> 45  (Otros, cat 20)
//   2     A     Bea     2025-02-20 (2025-02-25)  4     0         L21 1 × 60, 0, 21 %, 20 -> 60    (Monturas, cat 2)
//   3     A     Ana     2024-02-15 (2024-03-01)  4     0         L31 3 × 10, 0, 10 %, 4 -> 30     (Otros, cat 50)
//   4     B     Ana     2025-01-15 (2025-01-15)  4     0         L41 1 × 200, 0, 21 %, 80 -> 200 (Cristales)
//   5     A     Ana     2025-01-12               quotation       L51 1 × 999 (never counted)
//   6     A     Ana     2025-01-20 (2025-01-20)  7     0         L61 -1 × 100, 0, 21 %, 40 -> -100 (Monturas, cat 31)
//
// Line figures (sale discount applied, cost with VAT):
//   L11 PVP 90.00, cost 48.40, dto 10.00;  L12 PVP 40.50, cost 12.10, dto 9.50;  L21 60, 24.20, 0;
//   L31 30, 13.20, 0;  L41 200, 96.80, 0;  L61 -100, -48.40, 0.
// Sale totals: 1 -> 130.50 (30 on account in cash), 2 -> 60, 3 -> 30, 4 -> 200, 6 -> -100.
// Payments (shop A): 50 by card for sale 1 on 2025-02-03, 40 in cash for sale 2 on 2025-02-25,
// and 30 by card on 2025-02-28 for invoice 71, which holds L11 (90) and L21 (60): 18 falls on
// sale 1 and 12 on sale 2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QSqlQuery>
#include <QTest>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "dataset/Money.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "products/Ventanas_Productos.h"
#include "purchasing/Ventanas_Compras.h"
#include "report/Preview.h"
#include "results/Ventanas_Resultados.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// GoogleTest finds PrintTo by the namespace of its argument, so it has to be declared in the one
// QString lives in; failures then show readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

class TEstadisticasPrueba : public ::testing::Test {
 protected:
  // These keys repeat the literals in the SQL of SetUp, so both have to change together.
  static constexpr qint64 kOpticaB = 7002, kAna = 9101, kBea = 9102, kTarjeta = 3;

  void SetUp() override {
    // The program's locale, as its main window sets it.
    localeAnterior_ = QLocale();
    // Spanish number texts have a decimal comma and a point between thousands.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    Sql("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL, EMP_RAZON_SOCIAL) VALUES (7002, 'Óptica Sur', 'Óptica Sur')");
    Sql("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (9101, ?, 'Ana', 'Arce', 0)", {optica});
    Sql("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (9102, ?, 'Bea', 'Bosch', 0)", {optica});
    Sql("INSERT INTO AX_FORMAS_PAGO (ID, FPA_FORMA_PAGO) VALUES (3, 'Tarjeta')");
    // Groups 1 and 5 get two subgroups each, so figures by group differ from figures by subgroup.
    for (const auto& [id, grupo, nombre] : {std::tuple{2, 1, "Gafas de Sol"}, std::tuple{20, 5, "Líquidos"},
                                            std::tuple{31, 1, "Metálicas"}, std::tuple{50, 5, "Estuches"}})
      Sql("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_IVA) VALUES (?, ?, ?, 21)", {id, grupo, QString::fromUtf8(nombre)});
    // The lines add up to 100 + 45 = 145, and the 10 % discount of the sale leaves 130.50.
    Venta(1, optica, kAna, "2025-01-10", "2025-02-03", 1, "10", "130.50", "30", 1, 1);
    Linea(11, 1, 1, "100", "0", "21", "40", "100", 1, 31);
    Linea(12, 1, 2, "25", "10", "21", "5", "45", 5, 20);
    Venta(2, optica, kBea, "2025-02-20", "2025-02-25", 4, "0", "60", "0", QVariant(), 1);
    Linea(21, 2, 1, "60", "0", "21", "20", "60", 1, 2);
    Venta(3, optica, kAna, "2024-02-15", "2024-03-01", 4, "0", "30", "0", QVariant(), 1);
    Linea(31, 3, 3, "10", "0", "10", "4", "30", 5, 50);
    // Ana belongs to the first shop but sells here in the second, so a filter by seller and one by
    // shop give different sales.
    Venta(4, kOpticaB, kAna, "2025-01-15", "2025-01-15", 4, "0", "200", "0", QVariant(), 1);
    Linea(41, 4, 1, "200", "0", "21", "80", "200", 2, QVariant());
    Venta(5, optica, kAna, "2025-01-12", QVariant(), 4, "0", "999", "0", QVariant(), 0);
    Linea(51, 5, 1, "999", "0", "21", "100", "999", 1, 31);
    Venta(6, optica, kAna, "2025-01-20", "2025-01-20", 7, "0", "-100", "0", QVariant(), 1);
    Linea(61, 6, -1, "100", "0", "21", "40", "-100", 1, 31);
    Sql("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_FPA_ID, VPA_FECHA, VPA_IMPORTE) VALUES (81, ?, 1, 3, '2025-02-03', 50)",
        {optica});
    Sql("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_FPA_ID, VPA_FECHA, VPA_IMPORTE) VALUES (82, ?, 2, 1, '2025-02-25', 40)",
        {optica});
    Sql("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_FECHA) VALUES (71, ?, '2025-02-28')", {optica});
    // The invoice lines add up to 90 + 60 = 150, so a payment of 30 splits into 30 × 90 / 150 = 18
    // and 30 × 60 / 150 = 12.
    Sql("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (711, 71, 11, 90)");
    Sql("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_TOTAL) VALUES (712, 71, 21, 60)");
    Sql("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_FAC_ID, VPA_FPA_ID, VPA_FECHA, VPA_IMPORTE) VALUES (83, ?, 71, 3, '2025-02-28', 30)",
        {optica});
    ASSERT_TRUE(s.Iniciar());
    IdEmpleado = kAna;
    NivelSeguridad = 5;
    // Without an MDI area the cards are top-level windows, which is where Abierta and TearDown
    // look for them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    VaciarAperturas();
    RegistrarVentanasResultados();
    RegistrarVentanasCompras();
    RegistrarVentanasProductos();
    // hoy is read at each call, so a test may change it after SetUp. The lambda holds this, hence
    // TearDown has to clear the hook before the fixture is destroyed.
    Servicios().Marco.HoyInformes = [this] { return hoy; };
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrxPreview*>(w)) w->close();
    // No event loop runs between tests, so pending deleteLater calls are delivered by hand, while
    // the session used by the windows is still alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    Servicios().Marco.HoyInformes = nullptr;
    IdEmpleado = 0;
    QLocale::setDefault(localeAnterior_);
  }

  void Sql(const char* sql, const QVariantList& v = {}) { s.bd.Ejecutar(QString::fromUtf8(sql), v); }
  // An invalid cobro or fpa is stored as NULL, bound with its type. Amounts travel as text, so no
  // binary fraction comes in between. venta = 0 turns the row into a quotation by setting
  // VTA_PRESUPUESTO to 1.
  void Venta(qint64 id, qint64 emp, qint64 epl, const char* fecha, const QVariant& cobro, int tipo, const char* dto,
             const char* total, const char* aCuenta, const QVariant& fpa, int venta) {
    s.bd.Ejecutar(QStringLiteral("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_EPL_ID, VTA_FECHA, VTA_HORA, VTA_FECHA_COBRO, VTA_VTP_ID, "
                                 "VTA_CONCEPTO, VTA_DTO, VTA_IMPORTE_TOTAL, VTA_A_CTA_IMPORTE, VTA_A_CTA_FPA_ID, VTA_VENTA, "
                                 "VTA_PRESUPUESTO) VALUES (?, ?, ?, ?, '10:00', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {id, emp, epl, QString::fromLatin1(fecha), cobro.isValid() ? QVariant(cobro.toString()) : QVariant(QMetaType::fromType<QString>()),
                   tipo, QStringLiteral("Venta %1").arg(id), QString::fromLatin1(dto), QString::fromLatin1(total),
                   QString::fromLatin1(aCuenta), fpa.isValid() ? fpa : QVariant(QMetaType::fromType<qlonglong>()), venta,
                   venta ? 0 : 1});
  }
  // The shop is copied from the sale by the subselect, so the sale has to be inserted before its
  // lines; otherwise the shop would be NULL.
  void Linea(qint64 id, qint64 venta, int unidades, const char* pvp, const char* dto, const char* iva, const char* pvo,
             const char* total, int grupo, const QVariant& subgrupo) {
    s.bd.Ejecutar(QStringLiteral("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, "
                                 "VPR_DTO, VPR_IVA, VPR_PVO, VPR_IMPORTE_TOTAL, VPR_PRG_ID, VPR_PRS_ID) "
                                 "VALUES (?, (SELECT ID_EMPRESA FROM VT_VENTAS WHERE ID = ?), ?, 'Línea', ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {id, venta, venta, unidades, QString::fromLatin1(pvp), QString::fromLatin1(dto), QString::fromLatin1(iva),
                   QString::fromLatin1(pvo), QString::fromLatin1(total), grupo,
                   subgrupo.isValid() ? subgrupo : QVariant(QMetaType::fromType<qlonglong>())});
  }
  // The sale dates and last payment dates are chosen to tell the two settings apart: sale 1 moves
  // from January to February 2025 and sale 3 from February to March 2024, while sale 2 stays in
  // February.
  void PorUltimoCobro(bool si) { s.bd.EjecutarAdministrador(QStringLiteral("UPDATE AX_CONFIG SET CFG_VTA_IMPUTAR_X_ULTIMO_COBRO = %1").arg(si ? 1 : 0)); }

  // A dataset's column as texts with two decimals, row by row.
  static QStringList Columna(TClientDataSet* ds, const char* campo) {
    QStringList out;
    const int c = ds->FieldByName(QString::fromLatin1(campo))->Index();
    for (int r = 0; r < ds->RecordCount(); ++r) out << VariantAMoneda(ds->ValueAt(r, c)).ToString(2);
    return out;
  }
  // The amounts are added as Money and turned into text once, so rows are not cut to two decimals
  // one by one.
  static QString Suma(TClientDataSet* ds, const char* campo) {
    Money m;
    const int c = ds->FieldByName(QString::fromLatin1(campo))->Index();
    for (int r = 0; r < ds->RecordCount(); ++r) m += VariantAMoneda(ds->ValueAt(r, c));
    return m.ToString(2);
  }
  QString Valor(const QString& sql) { return VariantAMoneda(s.bd.Valor(sql)).ToString(2); }

  // Returns the first visible top-level window of type T, or null. The visibility test skips
  // windows already closed but not yet deleted.
  template <class T>
  static T* Abierta() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = dynamic_cast<T*>(w); v && v->isVisible()) return v;
    return nullptr;
  }
  // Chooses a combo's item by typing its first letters and the arrows, as the staff do.
  static void Elegir(QComboBox* c, const QString& texto) {
    ASSERT_ALCANZABLE(c);
    QApplication::setActiveWindow(c->window());
    c->setFocus();
    // The keyboard types plain letters; the arrows do the rest.
    QString tecleado;
    // Typing stops at the first letter outside ASCII: "Metálicas" types "Met", and "Óptica Sur"
    // types nothing and leaves the whole way to the arrows.
    for (QChar ch : texto) {
      if (ch.unicode() > 127) break;
      tecleado += ch;
    }
    QTest::keyClicks(c, tecleado);
    const int destino = c->findText(texto);
    // This check has to precede the loops: with -1 as target the second one would press Up for
    // ever at item 0.
    ASSERT_GE(destino, 0) << texto.toStdString();
    while (c->currentIndex() < destino) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > destino) QTest::keyClick(c, Qt::Key_Up);
    QApplication::processEvents();
  }
  static void TeclearFecha(TWzDataAvancat* d, const QString& texto) {
    ASSERT_ALCANZABLE(d);
    QApplication::setActiveWindow(d->window());
    d->setFocus();
    // Selecting the old date makes the typed one replace it; Return then commits it.
    if (auto* e = d->findChild<QLineEdit*>()) e->selectAll();
    QTest::keyClicks(d, texto);
    QTest::keyClick(d, Qt::Key_Return);
    QApplication::processEvents();
  }

  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
  // Later than every date written in SetUp, the last being 28 February 2025.
  QDate hoy = QDate(2025, 3, 10);
  QLocale localeAnterior_;
};
