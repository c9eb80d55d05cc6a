// The report forms over one small day of two shops, every figure worked out by hand:
//
//   shop A (the current one): till 601, bank 801; shop B: till 701. Today is 2025-03-10.
//   sale  shop  date        type  dto   lines (total / base, VAT)                      sale total
//   1     A     2025-03-10  4     10 %  L11 121 / 100 at 21 %, L12 110 / 100 at 10 %    207.90
//   2     A     2025-03-10  6     0     L21 40 / 33.06 at 21 %                           40
//   3     A     2025-03-09  4     0     L31 60 / 49.59 at 21 %                           60
//   4     B     2025-03-10  4     0     L41 200 / 165.29 at 21 %                         200
//
//   money of 2025-03-10, shop A:
//     sale 1 on account 30 in cash into till 601 (kind 3)      Efectivo 30
//     sale 1 payment 50 by card into till 601 (kind 4)          Tarjetas 50
//     sale 2 on account 40 by cheque (form 2) into till 601      Otros 40
//     sale 1 payment 70 by card into bank 801                   (not a till)
//     sale 1 refund 8 by card from till 601 (kind 8)            GastosOtros 8
//     expense invoice 12.10 paid in cash from till 601 (6)      GastosEfectivo 12.10
//     other exit 5 from till 601, no form (2)                   GastosOtros 5
//     transfer 20 from till 601 to bank 801 (7)                 GastosOtros 20 (left out of the totals)
//   2025-03-09: sale 3 on account 60 in cash into till 601.
//   shop B, 2025-03-10: sale 4 on account 200 in cash into till 701.
//
//   invoices: 71 "F-1" A 2025-03-10 of sale 1's lines (base 100 + 100, VAT 21 + 10, total 231);
//             73 "R-1" A 2025-03-10 a credit note: one line -50 / -41.32, VAT -8.68 at 21 %;
//             72 "B-1" B 2025-02-15 of sale 4's line (165.29 + 34.71 = 200).
//   sale 1 is on a numbered invoice; sale 2 is not.
//   expense invoice 91 A 2025-03-10: slots 21 % 4.55 + 0.96, 21 % 4.55 + 0.96, none, 10 % 0.98 + 0.10 (12.10).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QLocale>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "dataset/Money.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "report/Designer.h"
#include "report/Export.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "results/Caja_Cuadre.h"
#include "results/Caja_Diario.h"
#include "results/Informes.h"
#include "results/Ventanas_Resultados.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// gtest finds PrintTo by argument-dependent lookup, so the overload has to sit in the namespace
// QString itself is in, which these macros open when Qt is built with one. Without it a failed
// comparison would show the string as a list of characters instead of readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The SQL texts below repeat 7002 and 9101 as literals, so a new value here has to be changed
// there too; the helpers also write 9101 as the employee of sales and payments.
constexpr qint64 kOpticaB = 7002, kEmpleado = 9101;

// Gives every case a fresh session with the day described at the top. Cases open a report form
// with Abrir, change shop and dates through the keyboard helpers, call AbrirDatos and compare the
// form's datasets as text through Columna and Suma. Expected figures are worked out by hand or
// read with Valor straight from the tables, so a report is checked against something other than
// its own query.
class Informes : public ::testing::Test {
 protected:
  // The rows go in first, then the session starts, then the globals and the fixed date are set;
  // forms are opened after all of that. The Spanish locale matters to the cases that read printed
  // text, where 12.10 has to appear as 12,10.
  void SetUp() override {
    localeAnterior_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // Shop A is the one the database comes with. Several expected figures ask for MIN(ID) again
    // after shop B exists, so shop A's ID has to stay below 7002 for them to keep meaning the same
    // shop.
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    Sql("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL, EMP_RAZON_SOCIAL) VALUES (7002, 'Óptica Sur', 'Óptica Sur')");
    Sql("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (9101, ?, 'Ana', 'Arce', 0)", {optica});
    // Only form 3 is added. Forms 1 and 2 are used by the rows below without an insert, so they
    // come with the database; the tickets case reads form 2 back as "Talón".
    Sql("INSERT INTO AX_FORMAS_PAGO (ID, FPA_FORMA_PAGO) VALUES (3, 'Tarjeta')");
    // These cases' own tills: the one a new database comes with is taken out of the shop.
    Sql("UPDATE CX_CUENTAS SET CUE_EMP_ID = NULL, CUE_OCULTO = 1 WHERE CUE_EMP_ID = ?", {optica});
    Sql("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (601, ?, 1, 'Caja A')", {optica});
    // CUE_CAJA 0 makes this an account that is not a till. It lets the cases tell reports that
    // count every account from those that count tills alone: the 70 paid here is in the first and
    // missing from the second.
    Sql("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (801, ?, 0, 'Banco A')", {optica});
    Sql("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (701, 7002, 1, 'Caja B')");
    // The total is already net of the sale discount, while the lines hold amounts before it: (121
    // + 110) × 0.9 = 207.90. Reports that work from the lines have to apply the 10 % themselves.
    Venta(1, optica, "2025-03-10", 4, "10", "207.90", "30", 601, 1);
    Linea(11, 1, "121", "100", "21");
    Linea(12, 1, "110", "100", "10");
    Venta(2, optica, "2025-03-10", 6, "0", "40", "40", 601, 2);
    Linea(21, 2, "40", "33.06", "21");
    Venta(3, optica, "2025-03-09", 4, "0", "60", "60", 601, 1);
    Linea(31, 3, "60", "49.59", "21");
    Venta(4, kOpticaB, "2025-03-10", 4, "0", "200", "200", 701, 1);
    Linea(41, 4, "200", "165.29", "21");
    Pago(81, optica, 1, 601, 3, "50");
    Pago(82, optica, 1, 801, 3, "70");
    // A refund is a payment with a negative amount. The reports show it as 8 on the expense side
    // and do not take it off the card takings, which stay at 50.
    Pago(83, optica, 1, 601, 3, "-8");
    // The three filled slots add up to the invoice: base 4.55 + 4.55 + 0.98 = 10.08, VAT 0.96 +
    // 0.96 + 0.10 = 2.02, total 12.10. The third slot's columns are left out and stay null, so the
    // filled slots are not contiguous.
    Sql("INSERT INTO GA_FACTURAS (GAF_ID, GAF_EMP_ID, GAF_NUMERO, GAF_FECHA, GAF_FECHA_PAGO, GAF_CONCEPTO, GAF_FPA_ID, GAF_CUE_ID, "
        "GAF_BASE, GAF_IVA, GAF_TOTAL, GAF_BASE_1, GAF_IVA_1, GAF_IMPORTE_IVA_1, GAF_BASE_2, GAF_IVA_2, GAF_IMPORTE_IVA_2, "
        "GAF_BASE_4, GAF_IVA_4, GAF_IMPORTE_IVA_4) VALUES (91, ?, 'G-9', '2025-03-10', '2025-03-10 12:00', 'Luz', 1, 601, "
        "10.08, 2.02, 12.10, 4.55, 21, 0.96, 4.55, 21, 0.96, 0.98, 10, 0.10)",
        {optica});
    // This table gets no payment form, which is why the 5 is expected under GastosOtros and not
    // under GastosEfectivo.
    Sql("INSERT INTO CX_ENTRADAS_SALIDAS (ESA_ID, ESA_EMP_ID, ESA_CUE_ID, ESA_EPL_ID, ESA_FECHA, ESA_CONCEPTO, ESA_IMPORTE, "
        "ESA_ENTRADA, ESA_SALIDA) VALUES (1, ?, 601, 9101, '2025-03-10', 'Mensajero', 5, 0, 1)",
        {optica});
    Sql("INSERT INTO CX_TRANSFERENCIAS (TRA_ID, TRA_EMP_ID, TRA_EPL_ID, TRA_CUE_ID_ORIGEN, TRA_CUE_ID_DESTINO, TRA_CONCEPTO, "
        "TRA_IMPORTE, TRA_FECHA) VALUES (31, ?, 9101, 601, 801, 'Al banco', 20, '2025-03-10')",
        {optica});
    Factura(71, optica, "F-1", "2025-03-10");
    FacLinea(711, 71, 11, "100", "21", "21", "121");
    FacLinea(712, 71, 12, "100", "10", "10", "110");
    Factura(73, optica, "R-1", "2025-03-10");
    // The empty QVariant leaves the credit note's line without a sale line, so reports that look
    // up the sale behind an invoice find none and show an empty text for R-1.
    FacLinea(731, 73, QVariant(), "-41.32", "21", "-8.68", "-50");
    Factura(72, kOpticaB, "B-1", "2025-02-15");
    FacLinea(721, 72, 41, "165.29", "21", "34.71", "200");
    s.bd.Ejecutar(QStringLiteral("EXECUTE PROCEDURE VTA_TextosFactura(1)"));
    ASSERT_TRUE(s.Iniciar());
    // The report windows read their templates from the program folder, the test's own.
    ASSERT_TRUE(QDir(s.bd.Carpeta()).mkpath(QStringLiteral("Reports")));
    // QFile::copy does not overwrite and returns false if the target exists, so a leftover
    // template would stop the set-up here. Carpeta() has to end in a separator, since file names
    // are appended to it directly.
    for (const QString& n : QDir(CarpetaInformes()).entryList({QStringLiteral("Inf_*.frf"), QStringLiteral("Registro_*.frf")}))
      ASSERT_TRUE(QFile::copy(CarpetaInformes() + QLatin1Char('/') + n, s.bd.Carpeta() + QStringLiteral("Reports/") + n)) << n.toStdString();
    IdEmpleado = kEmpleado;
    // Level 5 is not held to the day margin of the daily reports, so the cases can type earlier
    // dates. It is set again before each case, which lets a case change it without putting it
    // back.
    NivelSeguridad = 5;
    ModoConfidencial = false;
    // With no MDI area the forms open as top-level windows. TearDown and the case that opens
    // reports by action both look for them in topLevelWidgets().
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    VaciarAperturas();
    RegistrarVentanasResultados();
    // Fixes the reports' idea of today. The default dates follow from it: 10 March for the daily
    // reports and 1 February as the start of the sales invoice report.
    Servicios().Marco.HoyInformes = [] { return QDate(2025, 3, 10); };
  }
  // Closes the windows while the session and its database still exist, as the members are
  // destroyed after TearDown. The globals are put back last, because forms being closed may still
  // use them.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrxPreview*>(w)) w->close();
    // No event loop runs between cases, so objects waiting on deleteLater() would outlive this
    // one. Sending the deferred deletes by hand destroys them now, before the session goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    Servicios().Marco.HoyInformes = nullptr;
    IdEmpleado = 0;
    ModoConfidencial = false;
    QLocale::setDefault(localeAnterior_);
  }

  // Reads the statement as UTF-8 because some literals carry accents, such as 'Óptica Sur'. The
  // helpers below use fromLatin1 for their arguments, which are plain ASCII numbers and dates.
  void Sql(const char* sql, const QVariantList& v = {}) { s.bd.Ejecutar(QString::fromUtf8(sql), v); }
  // Amounts travel as text, so 207.90 reaches the database without passing through a double. The
  // hour is 9 + id, sale 1 at 10:00 and sale 4 at 13:00, which gives sales of one day a fixed
  // order and limits ids to 14 at most.
  void Venta(qint64 id, qint64 emp, const char* fecha, int tipo, const char* dto, const char* total, const char* aCuenta,
             qint64 cuenta, qint64 forma) {
    s.bd.Ejecutar(QStringLiteral("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_EPL_ID, VTA_FECHA, VTA_HORA, VTA_VTP_ID, VTA_CONCEPTO, "
                                 "VTA_DTO, VTA_IMPORTE_TOTAL, VTA_A_CTA_IMPORTE, VTA_A_CTA_CUE_ID, VTA_A_CTA_FPA_ID, VTA_VENTA, "
                                 "VTA_PRESUPUESTO) VALUES (?, ?, 9101, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0)"),
                  {id, emp, QString::fromLatin1(fecha), QStringLiteral("%1:00").arg(9 + id), tipo, QStringLiteral("Venta %1").arg(id),
                   QString::fromLatin1(dto), QString::fromLatin1(total), QString::fromLatin1(aCuenta), cuenta, forma});
  }
  void Linea(qint64 id, qint64 venta, const char* total, const char* base, const char* iva) {
    s.bd.Ejecutar(QStringLiteral("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, "
                                 "VPR_IVA, VPR_IMPORTE_BASE, VPR_IMPORTE_TOTAL) "
                                 "VALUES (?, (SELECT ID_EMPRESA FROM VT_VENTAS WHERE ID = ?), ?, 'Línea', 1, ?, ?, ?, ?)"),
                  {id, venta, venta, QString::fromLatin1(total), QString::fromLatin1(iva), QString::fromLatin1(base),
                   QString::fromLatin1(total)});
  }
  // Date and hour are fixed to 10 March at 18:00. The hand-written takings query in the payment
  // forms case relies on this, as it does not filter payments by date.
  void Pago(qint64 id, qint64 emp, qint64 venta, qint64 cuenta, qint64 forma, const char* importe) {
    s.bd.Ejecutar(QStringLiteral("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_EPL_ID, VPA_FPA_ID, VPA_FECHA, "
                                 "VPA_HORA, VPA_IMPORTE) VALUES (?, ?, ?, ?, 9101, ?, '2025-03-10', '2025-03-10 18:00', ?)"),
                  {id, emp, venta, cuenta, forma, QString::fromLatin1(importe)});
  }
  void Factura(qint64 id, qint64 emp, const char* numero, const char* fecha) {
    s.bd.Ejecutar(QStringLiteral("INSERT INTO VT_FACTURA (FAC_ID, FAC_EMP_ID, FAC_NUMERO, FAC_FECHA, FAC_NOMBRE) VALUES (?, ?, ?, ?, 'Cliente')"),
                  {id, emp, QString::fromLatin1(numero), QString::fromLatin1(fecha)});
  }
  void FacLinea(qint64 id, qint64 factura, const QVariant& linea, const char* base, const char* iva, const char* importeIva,
                const char* total) {
    // An invalid QVariant is replaced by a null that still has an integer type, so the parameter
    // for FLI_VPR_ID is bound with the column's kind of value.
    s.bd.Ejecutar(QStringLiteral("INSERT INTO VT_FAC_LINEA (FLI_ID, FLI_FAC_ID, FLI_VPR_ID, FLI_IMPORTE_BASE, FLI_IVA, FLI_IMPORTE_IVA, "
                                 "FLI_IMPORTE_TOTAL) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {id, factura, linea.isValid() ? linea : QVariant(QMetaType::fromType<qlonglong>()), QString::fromLatin1(base),
                   QString::fromLatin1(iva), QString::fromLatin1(importeIva), QString::fromLatin1(total)});
  }

  // Reads by row number through ValueAt, so the case needs no cursor movement. Text is kept as it
  // is and a null becomes an empty string; other values go through Money with two decimals, which
  // is why keys show up as "601.00" or "2.00" in the expectations.
  static QStringList Columna(TClientDataSet* ds, const char* campo) {
    QStringList out;
    const int c = ds->FieldByName(QString::fromLatin1(campo))->Index();
    for (int r = 0; r < ds->RecordCount(); ++r) {
      const QVariant v = ds->ValueAt(r, c);
      out << (v.typeId() == QMetaType::QString || v.isNull() ? v.toString() : VariantAMoneda(v).ToString(2));
    }
    return out;
  }
  // Adds in Money and not in double, and formats with two decimals as Valor does, so a report
  // column and a database sum can be compared as plain strings.
  static QString Suma(TClientDataSet* ds, const char* campo) {
    Money m;
    const int c = ds->FieldByName(QString::fromLatin1(campo))->Index();
    for (int r = 0; r < ds->RecordCount(); ++r) m += VariantAMoneda(ds->ValueAt(r, c));
    return m.ToString(2);
  }
  QString Valor(const char* sql) { return VariantAMoneda(s.bd.Valor(QString::fromUtf8(sql))).ToString(2); }

  // Opens a form without an owner and lets pending events run, so that whatever the form does on
  // being shown is done before the case reads it. The pointer is for use only: the case closes the
  // form itself or leaves it to TearDown.
  template <class T>
  T* Abrir() {
    auto* f = TfrmFicha::Create<T>(nullptr);
    f->show();
    QApplication::processEvents();
    return f;
  }
  // Moves the selection with arrow keys so that the form reacts as it does to a user. An ASSERT
  // here ends this helper and not the calling case, which goes on with the shop unchanged.
  static void ElegirOptica(TfrmInforme* f, const QString& texto) {
    QComboBox* c = f->cmbOptica;
    ASSERT_ALCANZABLE(c);
    QApplication::setActiveWindow(c->window());
    c->setFocus();
    // findText gives -1 for an unknown name, and the assertion below stops there before any key is
    // sent. Otherwise one of the two loops walks to the entry, and neither runs if it is already
    // selected.
    const int destino = c->findText(texto);
    ASSERT_GE(destino, 0) << texto.toStdString();
    while (c->currentIndex() < destino) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > destino) QTest::keyClick(c, Qt::Key_Up);
    QApplication::processEvents();
  }
  static void TeclearFecha(TWzDataAvancat* d, const QString& texto) {
    ASSERT_ALCANZABLE(d);
    QApplication::setActiveWindow(d->window());
    d->setFocus();
    // Selecting the old text first makes the typed date replace it instead of being mixed into it.
    if (auto* e = d->findChild<QLineEdit*>()) e->selectAll();
    QTest::keyClicks(d, texto);
    // Leaving the field with Tab ends the edit, so the form's own checks on the date, such as the
    // day margin, have run before the case goes on.
    QTest::keyClick(d, Qt::Key_Tab);
    QApplication::processEvents();
  }
  // Shop A's name comes with the database and is looked up instead of being written into the
  // cases, unlike "Óptica Sur", which SetUp chooses.
  QString NombreOptica() { return s.bd.Valor(QStringLiteral("SELECT EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = %1").arg(optica)).toString(); }
  void Config(const char* sql) { s.bd.EjecutarAdministrador(QString::fromLatin1(sql)); }
  // Exports the previewed report and reads the PDF back with the external program pdftotext, which
  // has to be on the path. A failed export gives an empty string, and so does a program that does
  // not start; the callers' contains() checks then fail and print what was read.
  QString TextoPdf(const TfrxPreview* v, const char* nombre) {
    const QString pdf = s.bd.Carpeta() + QString::fromLatin1(nombre);
    if (!ExportarPDFInforme(v->Informe(), pdf)) return {};
    QProcess p;
    // The -layout option keeps the columns in place, and the final "-" sends the text to standard
    // output, where it is read below.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  // Declared before the responder, so it is built first and destroyed after it.
  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
  QLocale localeAnterior_;
};

// --- the till day -------------------------------------------------------------------------------

TEST_F(Informes, DiarioDeCajaRepartePorFormaDePagoYSumaElDiaYElMes) {
  auto* f = Abrir<TfrmInforme_Diario_Caja>();
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Diario de Caja (Ventas/Cobros)"));
  // One date by default: the end date is hidden and the start reads "Fecha".
  EXPECT_FALSE(f->datHasta->isVisible());
  EXPECT_EQ(f->lblDesde->text(), QStringLiteral("Fecha"));
  EXPECT_EQ(f->datDesde->date(), QDate(2025, 3, 10));
  f->AbrirDatos();
  TClientDataSet* d = f->cdsDiarioCaja;
  EXPECT_EQ(d->RecordCount(), 7);
  // COBRO is 30 + 50 + 40 = 120. PAGO is 8 + 12.10 + 5 + 20 = 45.10, of which GastosOtros holds
  // the 8, the 5 and the 20. The rows do include the transfer; it is the totals dataset that
  // leaves it out.
  const std::pair<const char*, const char*> sumas[] = {{"Efectivo", "30.00"},      {"Tarjetas", "50.00"},
                                                       {"Otros", "40.00"},         {"GastosEfectivo", "12.10"},
                                                       {"GastosOtros", "33.00"},   {"COBRO", "120.00"},
                                                       {"PAGO", "45.10"}};
  for (const auto& [campo, suma] : sumas) EXPECT_EQ(Suma(d, campo), QString::fromLatin1(suma)) << campo;
  TClientDataSet* t = f->cdsDiarioCajaTotales;
  ASSERT_EQ(t->RecordCount(), 1);
  // The day's takings are 30 + 40 + 50 + 70 = 190, so unlike the rows above they count the card
  // payment into the bank. Payments out are 8 + 12.10 + 5 = 25.10. The month adds 9 March: 190 +
  // 60 = 250 taken and 207.90 + 40 + 60 = 307.90 sold. Type 6 counts as a direct sale and type 4
  // as an order.
  const std::pair<const char*, const char*> totales[] = {
      {"CUE_ID", "601.00"},         {"VENTASDIRECTASNUMERO", "1.00"}, {"VENTASDIRECTASIMPORTE", "40.00"},
      {"VENTASENCARGONUMERO", "1.00"}, {"VENTASENCARGOIMPORTE", "207.90"}, {"VENTASMES", "307.90"},
      {"COBROSDIA", "190.00"},      {"PAGOSDIA", "25.10"},             {"COBROSMES", "250.00"},
      {"PAGOSMES", "25.10"}};
  for (const auto& [campo, valor] : totales) EXPECT_EQ(Columna(t, campo).value(0), QString::fromLatin1(valor)) << campo;
  // The other shop's till.
  ElegirOptica(f, QStringLiteral("Óptica Sur"));
  f->AbrirDatos();
  // The dataset pointers taken before the shop change are used again here, so AbrirDatos has to
  // refill the same objects and not replace them.
  EXPECT_EQ(Columna(d, "Efectivo"), QStringList{QStringLiteral("200.00")});
  EXPECT_EQ(Columna(t, "CUE_ID").value(0), QStringLiteral("701.00"));
  EXPECT_EQ(Columna(t, "VENTASMES").value(0), QStringLiteral("200.00"));
}

// This report belongs to one shop's till, so "(Todas)" is refused before anything is read: the
// dataset stays closed and neither the preview nor the designer is created.
TEST_F(Informes, DiarioDeCajaSinOpticaSoloAvisa) {
  auto* f = Abrir<TfrmInforme_Diario_Caja>();
  ElegirOptica(f, QStringLiteral("(Todas)"));
  r.Respuestas({});
  QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
  EXPECT_TRUE(r.Textos().join('|').contains(QStringLiteral("Por favor, seleccione una óptica"))) << r.Textos().join('|').toStdString();
  EXPECT_FALSE(f->Vista);
  EXPECT_FALSE(f->cdsDiarioCaja->Active());
  QTest::mouseClick(f->btnDisenador, Qt::LeftButton);
  EXPECT_FALSE(f->Disenador);
}

TEST_F(Informes, DiarioDeCajaSeImprimeConSusTotales) {
  auto* f = Abrir<TfrmInforme_Diario_Caja>();
  QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
  ASSERT_TRUE(f->Vista) << r.Textos().join('|').toStdString();
  const QString texto = TextoPdf(f->Vista, "caja.pdf");
  // Covers a detail row ("Mensajero"), the sum of a column (12,10 and 33,00) and the totals
  // dataset (307,90 and 190,00), so a template that loses one of its datasets is noticed.
  for (const char* t : {"Diario de Caja (Ventas/Cobros)", "10/03/2025", "Mensajero", "12,10", "33,00", "307,90", "190,00"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
}

// Filters the till rows by whether the sale is on a numbered invoice. Sale 1's 70 is missing even
// though the sale is invoiced, because it went to the bank and not to the till.
TEST_F(Informes, CajaFacturacionMuestraSoloLoFacturado) {
  auto* f = Abrir<TfrmInforme_CajaFacturacion>();
  f->AbrirDatos();
  TClientDataSet* d = f->cdsCaja;
  // Sale 1 (invoiced): 30, 50 and the refund of 8; the expense invoice. Not sale 2, the exit, the transfer.
  EXPECT_EQ(d->RecordCount(), 4);
  const std::pair<const char*, const char*> sumas[] = {
      {"Efectivo", "30.00"}, {"Tarjetas", "50.00"}, {"Otros", "0.00"}, {"GastosEfectivo", "12.10"}, {"GastosOtros", "8.00"}};
  for (const auto& [campo, suma] : sumas) EXPECT_EQ(Suma(d, campo), QString::fromLatin1(suma)) << campo;
}

TEST_F(Informes, FormasDePagoYZetaCuadranConLosCobrosDeCaja) {
  auto* f = Abrir<TfrmInforme_Diario_FormasPago>();
  f->AbrirDatos();
  TClientDataSet* d = f->cdsFormasPago;
  // Every account, transfer left out: 30, 50, 40, 70, -8, 12.10, 5.
  EXPECT_EQ(d->RecordCount(), 7);
  // Takings are 30 + 50 + 40 + 70 = 190 and payments out 8 + 12.10 + 5 = 25.10, the same as
  // COBROSDIA and PAGOSDIA in the till report. The zeta below leaves out the bank's 70, giving
  // 120, and does not subtract the refund.
  EXPECT_EQ(Suma(d, "COBRO"), QStringLiteral("190.00"));
  EXPECT_EQ(Suma(d, "PAGO"), QStringLiteral("25.10"));
  EXPECT_EQ(Columna(f->cdsZeta, "ZETA"), QStringList{QStringLiteral("120.00")});
  // The same takings by bare sums over the tables that move money into the shop's tills.
  EXPECT_EQ(Valor("SELECT (SELECT COALESCE(SUM(VTA_A_CTA_IMPORTE), 0) FROM VT_VENTAS V JOIN CX_CUENTAS C ON C.CUE_ID = V.VTA_A_CTA_CUE_ID "
                  "WHERE C.CUE_CAJA = 1 AND V.ID_EMPRESA = (SELECT MIN(ID) FROM AX_EMPRESAS) AND V.VTA_FECHA = '2025-03-10' "
                  "AND V.VTA_A_CTA_IMPORTE > 0) + (SELECT COALESCE(SUM(VPA_IMPORTE), 0) FROM VT_PAGOS P JOIN CX_CUENTAS C "
                  "ON C.CUE_ID = P.VPA_CUE_ID WHERE C.CUE_CAJA = 1 AND P.ID_EMPRESA = (SELECT MIN(ID) FROM AX_EMPRESAS) "
                  "AND P.VPA_IMPORTE > 0) FROM RDB$DATABASE"),
            QStringLiteral("120.00"));
  ElegirOptica(f, QStringLiteral("(Todas)"));
  f->AbrirDatos();
  // All shops give one joint row, 120 + 200 = 320, and not one row per shop.
  EXPECT_EQ(Columna(f->cdsZeta, "ZETA"), QStringList{QStringLiteral("320.00")});
}

// --- dates of the day reports -------------------------------------------------------------------

TEST_F(Informes, MargenDeDiasParaQuienNoEsAdministrador) {
  // A margin of 3 days counted back from 10 March makes 7 March the earliest start date. The
  // interval setting brings the end date into view, which the loop asserts before typing.
  Config("UPDATE AX_CONFIG SET CFG_INFORMES_DIARIO_MARGEN = 3, CFG_INFORMES_DIARIO_INTERVALO = 1");
  struct Caso {
    int nivel;
    const char* esperada;
  } casos[] = {{3, "07/03/2025"}, {5, "28/02/2025"}};
  // Each level gets a form of its own, opened after the level is set. Level 3 has 28 February
  // raised to 7 March, while level 5 keeps the date as typed.
  for (const Caso& c : casos) {
    NivelSeguridad = c.nivel;
    auto* f = Abrir<TfrmInforme_Diario_FormasPago>();
    ASSERT_TRUE(f->datHasta->isVisible());
    TeclearFecha(f->datDesde, QStringLiteral("28/02/2025"));
    EXPECT_EQ(f->datDesde->date().toString(QStringLiteral("dd/MM/yyyy")), QString::fromLatin1(c.esperada)) << c.nivel;
    f->CerrarConfirmando(false, false);
  }
  // Where the data are read too: a date set without typing is raised before reading.
  NivelSeguridad = 3;
  auto* f = Abrir<TfrmInforme_Diario_FormasPago>();
  // With signals blocked the form does not hear of the change, so the check made on editing cannot
  // run. What is tested is the one inside AbrirDatos, seen in the DESDE parameter the query really
  // received.
  f->datDesde->blockSignals(true);
  f->datDesde->setDate(QDate(2025, 3, 1));
  f->datDesde->blockSignals(false);
  f->AbrirDatos();
  EXPECT_EQ(f->cdsFormasPago->ParamByName(QStringLiteral("DESDE")).Value().toDate(), QDate(2025, 3, 7));
}

// Only the start date is typed, and the hidden end date has to follow it. If the end stayed on 10
// March, that day's takings would appear beside the 60.
TEST_F(Informes, UnaSolaFechaCubreUnDia) {
  auto* f = Abrir<TfrmInforme_Diario_FormasPago>();
  TeclearFecha(f->datDesde, QStringLiteral("09/03/2025"));
  f->AbrirDatos();
  // Only sale 3's 60 on account of 9 March.
  EXPECT_EQ(Columna(f->cdsFormasPago, "COBRO"), QStringList{QStringLiteral("60.00")});
  EXPECT_EQ(Columna(f->cdsZeta, "ZETA"), QStringList{QStringLiteral("60.00")});
}

// --- sales, invoices and VAT --------------------------------------------------------------------

TEST_F(Informes, VentasConYSinTicketsYSuIva) {
  // Typing 1 March brings sale 3 of the 9th into the range. Rows come by date, so sale 3 is listed
  // before sale 1.
  auto* f = Abrir<TfrmInforme_Ventas>();
  TeclearFecha(f->datDesde, QStringLiteral("01/03/2025"));
  // Tickets are the type 6 sales. Including them adds sale 2 to the 21 % row: 139.59 + 33.06 =
  // 172.65 and 29.31 + 6.94 = 36.25. All shops without tickets add sale 4 instead: 139.59 + 165.29
  // = 304.88 and 29.31 + 34.71 = 64.02. The 10 % row comes from sale 1 alone and does not change.
  struct Caso {
    bool tickets;
    QString optica;
    QStringList ventas;
    QStringList tipos, bases, cuotas;
  } casos[] = {
      // 21 %: 100 × 0.9 + 49.59 = 139.59, VAT 21 × 0.9 + 10.41 = 29.31; 10 %: 90 and 9.
      {false, NombreOptica(), {"3", "1"}, {"10.00", "21.00"}, {"90.00", "139.59"}, {"9.00", "29.31"}},
      {true, NombreOptica(), {"3", "1", "2"}, {"10.00", "21.00"}, {"90.00", "172.65"}, {"9.00", "36.25"}},
      {false, QStringLiteral("(Todas)"), {"3", "1", "4"}, {"10.00", "21.00"}, {"90.00", "304.88"}, {"9.00", "64.02"}},
  };
  for (const Caso& c : casos) {
    // A click toggles the box, and the form is shared by the three cases, so it is clicked only
    // when its state differs from the one wanted.
    if (f->chkIncluirTickets->isChecked() != c.tickets) QTest::mouseClick(f->chkIncluirTickets, Qt::LeftButton);
    ElegirOptica(f, c.optica);
    f->AbrirDatos();
    // The ids are read as plain text here, since Columna would turn 3 into "3.00".
    QStringList ids;
    for (int i = 0; i < f->cdsVentas->RecordCount(); ++i)
      ids << f->cdsVentas->ValueAt(i, f->cdsVentas->FieldByName(QStringLiteral("ID"))->Index()).toString();
    EXPECT_EQ(ids, c.ventas) << c.tickets;
    EXPECT_EQ(Columna(f->cdsVentas_IVA, "VPR_IVA"), c.tipos);
    EXPECT_EQ(Columna(f->cdsVentas_IVA, "BASE"), c.bases);
    EXPECT_EQ(Columna(f->cdsVentas_IVA, "IMPORTE"), c.cuotas);
  }
  // Base and VAT together are the lines net of the sale discount.
  EXPECT_EQ(Valor("SELECT CAST(SUM(P.VPR_IMPORTE_TOTAL * (100 - V.VTA_DTO) / 100) AS NUMERIC(18,2)) FROM VT_VENTAS V "
                  "JOIN VT_PRODUCTOS P ON P.VPR_VTA_ID = V.ID WHERE V.VTA_VTP_ID <> 6"),
            (VariantAMoneda(QStringLiteral("90.00")) + VariantAMoneda(QStringLiteral("304.88")) + VariantAMoneda(QStringLiteral("9.00")) +
             VariantAMoneda(QStringLiteral("64.02")))
                .ToString(2));
}

// The credit note is netted within its rate: base 100 - 41.32 = 58.68 and VAT 21 - 8.68 = 12.32.
// Its sale date is empty because its line points to no sale.
TEST_F(Informes, FacturasDeVentaPorOpticaConSuIva) {
  auto* f = Abrir<TfrmInforme_FacturasVenta>();
  EXPECT_EQ(f->datDesde->date(), QDate(2025, 2, 1));
  TeclearFecha(f->datHasta, QStringLiteral("31/03/2025"));
  f->AbrirDatos();
  EXPECT_EQ(Columna(f->cdsFacturasVenta, "FAC_NUMERO"), (QStringList{"F-1", "R-1"}));
  EXPECT_EQ(Columna(f->cdsFacturasVenta, "VTA_FECHAS"), (QStringList{"10/03/2025", ""}));
  EXPECT_EQ(Columna(f->cdsFacturasVenta_IVA, "FLI_IVA"), (QStringList{"10.00", "21.00"}));
  EXPECT_EQ(Columna(f->cdsFacturasVenta_IVA, "BASE"), (QStringList{"100.00", "58.68"}));
  EXPECT_EQ(Columna(f->cdsFacturasVenta_IVA, "IMPORTE"), (QStringList{"10.00", "12.32"}));
  ElegirOptica(f, QStringLiteral("(Todas)"));
  f->AbrirDatos();
  EXPECT_EQ(Columna(f->cdsFacturasVenta, "FAC_NUMERO"), (QStringList{"B-1", "F-1", "R-1"}));
  // With all shops and the whole range, the report has to account for every invoice line: bases
  // come to 323.97 and VAT to 57.03.
  EXPECT_EQ(Suma(f->cdsFacturasVenta_IVA, "BASE"), Valor("SELECT SUM(FLI_IMPORTE_BASE) FROM VT_FAC_LINEA"));
  EXPECT_EQ(Suma(f->cdsFacturasVenta_IVA, "IMPORTE"), Valor("SELECT SUM(FLI_IMPORTE_IVA) FROM VT_FAC_LINEA"));
}

// Rows are per day, so F-1 and R-1 share the one for 10 March. The credit note is shown as a
// positive amount on the debit side instead of being taken off the 231.
TEST_F(Informes, DiarioDeFacturacionCuadraConLasLineas) {
  auto* f = Abrir<TfrmInforme_DiarioFacturacion>();
  TeclearFecha(f->datHasta, QStringLiteral("31/03/2025"));
  ElegirOptica(f, QStringLiteral("(Todas)"));
  f->AbrirDatos();
  TClientDataSet* d = f->cdsDiaroFacturacion;
  EXPECT_EQ(Columna(d, "HABER_TOTAL"), (QStringList{"200.00", "231.00"}));
  EXPECT_EQ(Columna(d, "DEBE_TOTAL"), (QStringList{"0.00", "50.00"}));
  EXPECT_EQ(Columna(d, "DEBE_BASE"), (QStringList{"0.00", "41.32"}));
  EXPECT_EQ(d->FieldByName(QStringLiteral("HABER_BASE"))->DisplayLabel(), QStringLiteral("Base (Haber)"));
  // Credit less debit returns to the signed sum of the lines: 431 - 50 = 381.
  const Money neto = VariantAMoneda(Suma(d, "HABER_TOTAL")) - VariantAMoneda(Suma(d, "DEBE_TOTAL"));
  EXPECT_EQ(neto.ToString(2), Valor("SELECT SUM(FLI_IMPORTE_TOTAL) FROM VT_FAC_LINEA"));
  TClientDataSet* iva = f->cdsDiaroFacturacion_IVA;
  EXPECT_EQ(Columna(iva, "IVA"), (QStringList{"10.00", "21.00"}));
  // At 21 % the credit side joins both shops, 21 + 34.71 = 55.71, and the 8.68 of the credit note
  // stays apart under DEBE.
  EXPECT_EQ(Columna(iva, "HABER"), (QStringList{"10.00", "55.71"}));
  EXPECT_EQ(Columna(iva, "DEBE"), (QStringList{"0.00", "8.68"}));
}

// One form serves two reports, and the box chooses between them. Dataset and template have to
// change together, as the template prints the fields of its own dataset. F-1 takes two rows
// because it has two rates.
TEST_F(Informes, IvaRepercutidoDeFacturasODeVentas) {
  auto* f = Abrir<TfrmInforme_IVA_Repercutido>();
  ASSERT_TRUE(f->chkNoFacturado->isVisible());
  TeclearFecha(f->datHasta, QStringLiteral("31/03/2025"));
  f->AbrirDatos();
  EXPECT_EQ(f->DatosInforme, f->cdsIVARepercutido_Facturacion);
  EXPECT_EQ(f->ArchivoInforme, QStringLiteral("Inf_IVARepercutido_Facturacion.frf"));
  EXPECT_EQ(Columna(f->cdsIVARepercutido_Facturacion, "FAC_NUMERO"), (QStringList{"F-1", "F-1", "R-1"}));
  EXPECT_EQ(Columna(f->cdsIVARepercutido_Facturacion, "NUMEROS_VENTA"), (QStringList{"1", "1", ""}));
  EXPECT_EQ(Suma(f->cdsIVARepercutido_Facturacion, "IMPORTE_IVA"),
            Valor("SELECT SUM(L.FLI_IMPORTE_IVA) FROM VT_FAC_LINEA L JOIN VT_FACTURA F ON F.FAC_ID = L.FLI_FAC_ID "
                  "WHERE F.FAC_EMP_ID = (SELECT MIN(ID) FROM AX_EMPRESAS)"));
  QTest::mouseClick(f->chkNoFacturado, Qt::LeftButton);
  f->AbrirDatos();
  EXPECT_EQ(f->DatosInforme, f->cdsIVARepercutido_Ventas);
  EXPECT_EQ(f->ArchivoInforme, QStringLiteral("Inf_IVARepercutido_Ventas.frf"));
  // Sales 1, 2 and 3 of shop A: 10 % 90 + 9 = 99 (sale 1); 21 %: sale 3, sale 1, sale 2.
  EXPECT_EQ(Columna(f->cdsIVARepercutido_Ventas, "VPR_IVA"), (QStringList{"10.00", "21.00", "21.00", "21.00"}));
  // Sale 1 appears once per rate, each net of its 10 %: 110 × 0.9 = 99 and 121 × 0.9 = 108.90.
  // Rows go by rate and then by date, and the type 6 sale is included.
  EXPECT_EQ(Columna(f->cdsIVARepercutido_Ventas, "TOTAL"), (QStringList{"99.00", "60.00", "108.90", "40.00"}));
  EXPECT_EQ(Columna(f->cdsIVARepercutido_Ventas, "IMPORTE_IVA"), (QStringList{"9.00", "10.41", "18.90", "6.94"}));
  // Confidential mode: no box, invoices only.
  f->CerrarConfirmando(false, false);
  // The mode is set before the second form is created, since that is when the box is left hidden.
  // TearDown switches it off again.
  ModoConfidencial = true;
  auto* g = Abrir<TfrmInforme_IVA_Repercutido>();
  EXPECT_FALSE(g->chkNoFacturado->isVisible());
  g->AbrirDatos();
  EXPECT_EQ(g->DatosInforme, g->cdsIVARepercutido_Facturacion);
}

// Each filled slot of an expense invoice becomes a row. Merging equal rows, as a plain SQL UNION
// does, would drop one 5.51 and leave 6.59 where the invoice says 12.10; the last check guards
// that sum.
TEST_F(Informes, IvaSoportadoCuatroHuecosSonCuatroFilas) {
  auto* f = Abrir<TfrmInforme_IVA_Soportado>();
  TeclearFecha(f->datHasta, QStringLiteral("31/03/2025"));
  f->AbrirDatos();
  TClientDataSet* d = f->cdsIVASoportado;
  // Two equal 21 % slots stay two rows; the empty third slot is none.
  EXPECT_EQ(Columna(d, "IVA"), (QStringList{"10.00", "21.00", "21.00"}));
  EXPECT_EQ(Columna(d, "BASE"), (QStringList{"0.98", "4.55", "4.55"}));
  EXPECT_EQ(Columna(d, "IMPORTE_IVA"), (QStringList{"0.10", "0.96", "0.96"}));
  EXPECT_EQ(Columna(d, "TOTAL"), (QStringList{"1.08", "5.51", "5.51"}));
  EXPECT_EQ(Suma(d, "TOTAL"), Valor("SELECT GAF_TOTAL FROM GA_FACTURAS WHERE GAF_ID = 91"));
}

// Goes by action name as the menus do, so it covers the registration made in SetUp as well as the
// forms. Printing each one also proves that its template is found and loads with its datasets.
TEST_F(Informes, AccionesAbrenLosInformes) {
  const std::pair<const char*, const char*> acciones[] = {
      {"actResInf_DiarioCaja", "Diario de Caja (Ventas/Cobros)"}, {"actResInf_CajaFacturacion", "Caja Facturación"},
      {"actResInf_FormasPago", "Diario de Formas de Pago"},       {"actResInf_ResumenVentas", "Ventas"},
      {"actResInf_Tickets", "Tickets"},                          {"actResInf_FacturasVenta", "Facturas de Venta"},
      {"actResInf_FacturasCompra", "Facturas de Compra"},        {"actResInf_DiarioFacturacion", "Diario de Facturación"},
      {"actResInf_IVAVentas", "IVA Repercutido"},                {"actResInf_IVACompras", "IVA Soportado"},
      {"actClientes_RegistroPrescripciones", "Registro Prescripciones"}};
  for (const auto& [accion, titulo] : acciones) {
    ASSERT_TRUE(AbrirVentana(QString::fromLatin1(accion))) << accion;
    QApplication::processEvents();
    TfrmInforme* abierta = nullptr;
    // AbrirVentana gives no pointer to the form, so it is looked up by title among the top-level
    // windows. Each form is closed at the end of its turn.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* i = qobject_cast<TfrmInforme*>(w); i && i->windowTitle() == QString::fromUtf8(titulo)) abierta = i;
    ASSERT_TRUE(abierta) << accion;
    EXPECT_EQ(abierta->txtTitol->text(), QString::fromUtf8(titulo));
    QTest::mouseClick(abierta->btnImprimir, Qt::LeftButton);
    EXPECT_TRUE(abierta->Vista) << accion << " " << r.Textos().join('|').toStdString();
    abierta->CerrarConfirmando(false, false);
  }
}

// Only type 6 sales count as tickets, which leaves sale 2. Shop B has one sale, of type 4, so its
// list is empty.
TEST_F(Informes, TicketsSonLasVentasDirectasPorFormaDePago) {
  auto* f = Abrir<TfrmInforme_Tickets>();
  EXPECT_EQ(f->datDesde->date(), QDate(2025, 3, 10));
  f->AbrirDatos();
  EXPECT_EQ(Columna(f->cdsTickets, "ID"), QStringList{QStringLiteral("2.00")});
  EXPECT_EQ(Columna(f->cdsTickets, "FPA_FORMA_PAGO"), QStringList{QStringLiteral("Talón")});
  EXPECT_EQ(Columna(f->cdsTickets, "VTA_IMPORTE_TOTAL"), QStringList{QStringLiteral("40.00")});
  ElegirOptica(f, QStringLiteral("Óptica Sur"));
  f->AbrirDatos();
  EXPECT_EQ(f->cdsTickets->RecordCount(), 0);
}

// A supplier invoice of shop A with 10 % commercial and 2 % prompt-payment discount
// (factor 0.88): 100 at 21 % (121) and 50 at 10 % (55); another of shop B.
class InformesCompras : public Informes {
 protected:
  void SetUp() override {
    Informes::SetUp();
    // A fatal failure in the base SetUp only returns from that function. Without this check the
    // inserts would go on against a session that did not start.
    if (HasFatalFailure()) return;
    // The two discounts are added, 10 + 2 = 12 %, not applied one after the other, which would
    // give 0.882. The header is net: 150 × 0.88 = 132 base, 18.48 + 4.40 = 22.88 VAT, 154.88
    // total. The lines below keep their amounts before discount.
    Sql("INSERT INTO CO_FACTURAS (FAC_ID, FAC_EMP_ID, FAC_PRV_ID, FAC_FECHA, FAC_NUMERO, FAC_CONCEPTO, FAC_DTO_COMERCIAL, FAC_DTO_PP, "
        "FAC_IMPORTE_BASE, FAC_IMPORTE_IVA, FAC_IMPORTE_TOTAL) VALUES (95, ?, 100, '2025-03-05', 'P-95', 'Cristales', 10, 2, 132, 22.88, 154.88)",
        {optica});
    Sql("INSERT INTO CO_FAC_LINEAS (FLI_ID, FLI_FAC_ID, FLI_CONCEPTO, FLI_UNIDADES, FLI_IVA, FLI_IMPORTE_BASE, FLI_IMPORTE_TOTAL) "
        "VALUES (951, 95, 'A', 1, 21, 100, 121)");
    Sql("INSERT INTO CO_FAC_LINEAS (FLI_ID, FLI_FAC_ID, FLI_CONCEPTO, FLI_UNIDADES, FLI_IVA, FLI_IMPORTE_BASE, FLI_IMPORTE_TOTAL) "
        "VALUES (952, 95, 'B', 1, 10, 50, 55)");
    // The discount columns are left out here and stay null. The invoice belongs to shop B, so it
    // shows up only when all shops are chosen.
    Sql("INSERT INTO CO_FACTURAS (FAC_ID, FAC_EMP_ID, FAC_PRV_ID, FAC_FECHA, FAC_NUMERO, FAC_CONCEPTO, FAC_IMPORTE_BASE, FAC_IMPORTE_IVA, "
        "FAC_IMPORTE_TOTAL) VALUES (96, 7002, 100, '2025-03-06', 'P-96', 'Monturas', 10, 2.10, 12.10)");
    Sql("INSERT INTO CO_FAC_LINEAS (FLI_ID, FLI_FAC_ID, FLI_CONCEPTO, FLI_UNIDADES, FLI_IVA, FLI_IMPORTE_BASE, FLI_IMPORTE_TOTAL) "
        "VALUES (961, 96, 'C', 1, 21, 10, 12.10)");
  }
};

// Purchase and expense invoices come from different tables and are told apart by TIPO. G-9 is the
// base fixture's expense invoice, and P-96 joins the list once the shop filter is off.
TEST_F(InformesCompras, FacturasDeCompraYDeGastosPorOptica) {
  auto* f = Abrir<TfrmInforme_FacturasCompra>();
  TeclearFecha(f->datHasta, QStringLiteral("31/03/2025"));
  f->AbrirDatos();
  EXPECT_EQ(Columna(f->cdsFacturasCompra, "TIPO"), (QStringList{"Factura de Compra", "Factura de Gastos"}));
  EXPECT_EQ(Columna(f->cdsFacturasCompra, "FAC_NUMERO"), (QStringList{"P-95", "G-9"}));
  EXPECT_EQ(Columna(f->cdsFacturasCompra, "FAC_IMPORTE_TOTAL"),
            (QStringList{Valor("SELECT FAC_IMPORTE_TOTAL FROM CO_FACTURAS WHERE FAC_ID = 95"), "12.10"}));
  ElegirOptica(f, QStringLiteral("(Todas)"));
  f->AbrirDatos();
  EXPECT_EQ(Columna(f->cdsFacturasCompra, "FAC_NUMERO"), (QStringList{"P-95", "P-96", "G-9"}));
}

// The discount has to be applied to each line's base, VAT and total alike. The two purchase rows
// then add up to the header of P-95: 106.48 + 48.40 = 154.88. Within a rate the purchase row comes
// before the expense rows.
TEST_F(InformesCompras, IvaSoportadoDeComprasConSusDescuentos) {
  auto* f = Abrir<TfrmInforme_IVA_Soportado>();
  TeclearFecha(f->datHasta, QStringLiteral("31/03/2025"));
  f->AbrirDatos();
  TClientDataSet* d = f->cdsIVASoportado;
  // 21 %: 100 × 0.88 = 88, VAT 18.48, total 121 × 0.88 = 106.48; 10 %: 44, 4.40, 48.40.
  EXPECT_EQ(Columna(d, "TIPO"), (QStringList{"Factura de Compra", "Factura de Gastos", "Factura de Compra", "Factura de Gastos",
                                             "Factura de Gastos"}));
  EXPECT_EQ(Columna(d, "BASE"), (QStringList{"44.00", "0.98", "88.00", "4.55", "4.55"}));
  EXPECT_EQ(Columna(d, "IMPORTE_IVA"), (QStringList{"4.40", "0.10", "18.48", "0.96", "0.96"}));
  EXPECT_EQ(Columna(d, "TOTAL"), (QStringList{"48.40", "1.08", "106.48", "5.51", "5.51"}));
}

// An ophthalmologist, when there is one, is named instead of the employee, although both test
// records of shop A carry the employee. The third record belongs to shop B and must not appear.
TEST_F(Informes, RegistroDePrescripcionesGraduadoPorYDioptrias) {
  Sql("INSERT INTO AX_OFTALMOLOGOS (OFT_ID, OFT_NOMBRE) VALUES (51, 'Dr. Pérez')");
  Sql("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (41, ?, 'Luis', 'Mora')", {optica});
  Sql("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_EPL_ID, OPT_OFT_ID, OPT_FECHA, OPT_OD_LEJOS, OPT_OD_CILINDRO, "
      "OPT_OD_EJE, OPT_OI_LEJOS) VALUES (61, ?, 41, 9101, NULL, '2025-03-10 10:00', 1.25, -0.5, 90, 0)",
      {optica});
  Sql("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_EPL_ID, OPT_OFT_ID, OPT_FECHA, OPT_OD_LEJOS) "
      "VALUES (62, ?, 41, 9101, 51, '2025-03-10 11:00', -2)",
      {optica});
  Sql("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_EPL_ID, OPT_FECHA) VALUES (63, 7002, 41, 9101, '2025-03-10 12:00')");
  auto* f = Abrir<TfrmInforme_RegistroPrescripciones>();
  f->AbrirDatos();
  TClientDataSet* d = f->cdsPrescripciones;
  EXPECT_EQ(Columna(d, "GraduadoPor"), (QStringList{"Ana Arce", "Dr. Pérez"}));
  // Dioptres are written with a sign, a space and two decimals. A stored 0 gives "+ 0,00" but a
  // null gives an empty text, so the two stay distinct; the axis is a whole number without a sign.
  EXPECT_EQ(Columna(d, "Texto_OD_LEJOS"), (QStringList{"+ 1,25", "- 2,00"}));
  EXPECT_EQ(Columna(d, "Texto_OD_CILINDRO"), (QStringList{"- 0,50", ""}));
  EXPECT_EQ(Columna(d, "Texto_OD_EJE"), (QStringList{"90", ""}));
  EXPECT_EQ(Columna(d, "Texto_OI_LEJOS"), (QStringList{"+ 0,00", ""}));
  QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
  ASSERT_TRUE(f->Vista) << r.Textos().join('|').toStdString();
  const QString texto = TextoPdf(f->Vista, "prescripciones.pdf");
  for (const char* t : {"Registro Prescripciones", "Luis Mora", "Dr. Pérez", "+ 1,25", "- 2,00"})
    EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
}

// These windows need a till and a date at creation, so they use their own factories and not Abrir.
// The first uses 9 March because it differs from the fixed today: a report that ignored the
// window's date would open on the 10th.
TEST_F(Informes, LaVistaDelDiaYElCuadreAbrenElInformeDeSuDia) {
  auto* v = TfrmCaja_Diario::CreateDiario(nullptr, 601, QStringLiteral("Caja A"), QDate(2025, 3, 9), QVariant(optica), NombreOptica(),
                                          Money(), Money(), nullptr);
  ASSERT_TRUE(v);
  v->show();
  ASSERT_ALCANZABLE(v->btnInformeDiarioCaja);
  QTest::mouseClick(v->btnInformeDiarioCaja, Qt::LeftButton);
  // The report is looked up among the children of the window that opened it, so this also requires
  // it to be created with that window as its parent.
  auto* f = v->findChild<TfrmInforme_Diario_Caja*>();
  ASSERT_TRUE(f) << r.Textos().join('|').toStdString();
  EXPECT_EQ(f->datDesde->date(), QDate(2025, 3, 9));
  f->AbrirDatos();
  EXPECT_EQ(Columna(f->cdsDiarioCaja, "Efectivo"), QStringList{QStringLiteral("60.00")});
  auto* c = TfrmCaja_Cuadre::CreateCuadre(nullptr, 601, QStringLiteral("Caja A"), QDate(2025, 3, 10), nullptr);
  ASSERT_TRUE(c);
  c->show();
  ASSERT_ALCANZABLE(c->btnVerInformeDiarioCaja);
  QTest::mouseClick(c->btnVerInformeDiarioCaja, Qt::LeftButton);
  auto* g = c->findChild<TfrmInforme_Diario_Caja*>();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->datDesde->date(), QDate(2025, 3, 10));
}

}  // namespace
