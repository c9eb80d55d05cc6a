// Labels and product listings over the database, as the staff use them: the label dialogs typed
// into, the label rows of "PRD_Etiquetas" by shop, stock date and one-per-product, the printed
// sheet read back from its PDF (texts in their cells, the EAN-13 bars decoded to the product's
// key), and the listings' rows and totals read from their PDF.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include "frame/data/CodigoEtiqueta.h"
#include "frame/data/Globales.h"
#include "frame/data/Seguridad.h"
#include "products/Imprimir_Etiquetas.h"
#include "products/Imprimir_Etiquetas_Hoja.h"
#include "products/Productos.h"
#include "products/Productos_Gestion.h"
#include "products/Productos_Imprimir.h"
#include "products/Productos_T.h"
#include "products/Ventanas_Productos.h"
#include "report/Export.h"
#include "report/Preview.h"
#include "tests/products/ProductosPrueba.h"
#include "tests/support/Alcanzable.h"

namespace {

constexpr qint64 kOtra = 9902;  // a second shop, without a sale tariff

// A word of the PDF with its box in millimetres from the page's top left corner.
struct TPalabra {
  QString texto;
  double x0, y0, x1, y1;
};

// Runs pdftotext in its -bbox mode and picks the word elements out of the markup it prints. If the
// tool does not start or finds no text, the vector comes back empty, so a caller has to check for
// that before it relies on positions.
std::vector<TPalabra> PalabrasPdf(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  p.waitForFinished(20000);
  const QString html = QString::fromUtf8(p.readAllStandardOutput());
  static const QRegularExpression re(QStringLiteral(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
  std::vector<TPalabra> r;
  // The tool gives boxes in PDF points, 72 to the inch: a word starting at 144 points gets x0 =
  // 144 * 25.4 / 72 = 50.8 mm.
  const double mm = 25.4 / 72;
  for (auto it = re.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    r.push_back({m.captured(5), m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm,
                 m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm});
  }
  return r;
}

// The -layout mode keeps what stands side by side on the page in one line of text. The listing
// test depends on it, as its expressions match a product's name, stock and price as neighbours.
QString TextoPdf(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  p.waitForFinished(20000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The first page of the PDF as a grey image at `ppp` dots per inch.
QImage PaginaPdf(const QString& pdf, int ppp) {
  QTemporaryDir d;
  QProcess p;
  p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(ppp), QStringLiteral("-gray"),
                                        QStringLiteral("-png"), QStringLiteral("-f"), QStringLiteral("1"),
                                        QStringLiteral("-l"), QStringLiteral("1"), pdf, d.filePath("p")});
  p.waitForFinished(60000);
  // The limit is in megabytes and holds for the whole process. A page of A4 size at 600 dots per
  // inch has about 35 million pixels, some 139 MB at four bytes a pixel, so the limit leaves ample
  // room for such an image.
  QImageReader::setAllocationLimit(1024);
  QImage img(d.filePath("p-1.png"));
  // pdftoppm pads the page number to the width of the last page's number: "p-1.png" for up to nine
  // pages, "p-01.png" from ten to ninety-nine. The image is fully loaded before the temporary
  // directory goes away on return.
  if (img.isNull()) img.load(d.filePath("p-01.png"));
  return img;
}

// Reads an EAN-13 symbol along one row of pixels between x0 and x1: the widths of its 59 bars
// and spaces give the digits (left half in L or G code, whose order gives the first digit).
QString DecodificarEan13(const QImage& img, int y, int x0, int x1) {
  std::vector<int> corridas;
  bool negro = false;
  int inicio = -1;
  for (int x = x0; x <= x1; ++x) {
    // The position x1 counts as white without reading its pixel. That closes a bar reaching up to
    // the edge, which would otherwise miss from the widths.
    const bool n = x < x1 && qGray(img.pixel(x, y)) < 128;
    // White before the first dark pixel is skipped, so the first width belongs to the first bar of
    // the start guard. A row with no dark pixel leaves the list empty and ends in the message
    // about too few bars.
    if (inicio < 0) {
      if (n) {
        inicio = x;
        negro = true;
      }
      continue;
    }
    if (n != negro) {
      corridas.push_back(x - inicio);
      inicio = x;
      negro = n;
    }
  }
  // The 59 widths are 3 for the start guard, 6 * 4 = 24 for the left half, 5 for the centre guard,
  // 24 for the right half and 3 for the end guard. Anything dark after them is cut off by the
  // resize.
  if (corridas.size() < 59) return QStringLiteral("only %1 bars and spaces").arg(corridas.size());
  corridas.resize(59);
  // Widths of one digit's four runs in modules, adding up to 7. The right half has the same widths
  // with bars and spaces swapped, and since only widths are compared this table serves it as well.
  static const int L[10][4] = {{3, 2, 1, 1}, {2, 2, 2, 1}, {2, 1, 2, 2}, {1, 4, 1, 1}, {1, 1, 3, 2},
                               {1, 2, 3, 1}, {1, 1, 1, 4}, {1, 3, 1, 2}, {1, 2, 1, 3}, {3, 1, 1, 2}};
  // The position in this list is the first digit, which has no bars of its own: it is told by
  // which of the six left digits are in L and which in G.
  static const char* paridades[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                      "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
  // Scales the four widths starting at `desde` to seven modules, so the size of the printed symbol
  // does not matter: 12, 8, 4 and 4 pixels add up to 28 and become 3, 2, 1, 1, the digit 0.
  // Returns -1 if no pattern fits. A null `g` restricts the search to the L widths, as the right
  // half needs.
  auto digito = [&](size_t desde, bool* g) -> int {
    int w[4], suma = 0;
    for (int i = 0; i < 4; ++i) suma += (w[i] = corridas[desde + size_t(i)]);
    int m[4];
    for (int i = 0; i < 4; ++i) m[i] = int(std::lround(w[i] * 7.0 / suma));
    for (int d = 0; d < 10; ++d) {
      if (std::equal(m, m + 4, L[d])) {
        if (g) *g = false;
        return d;
      }
      // The G widths of a digit are its L widths read backwards: 1, 1, 2, 3 is the 0 of the G
      // code.
      const int inv[4] = {L[d][3], L[d][2], L[d][1], L[d][0]};
      if (g && std::equal(m, m + 4, inv)) {
        *g = true;
        return d;
      }
    }
    return -1;
  };
  QString izquierda, derecha, paridad;
  for (size_t i = 0; i < 6; ++i) {
    bool g = false;
    // The left digits start after the three runs of the start guard and fill positions 3 to 26.
    // The centre guard takes 27 to 31, which is why the right digits below start at 32.
    const int d = digito(3 + 4 * i, &g);
    if (d < 0) return QStringLiteral("unreadable left digit %1").arg(i);
    izquierda += QChar('0' + d);
    paridad += g ? QLatin1Char('G') : QLatin1Char('L');
  }
  for (size_t i = 0; i < 6; ++i) {
    const int d = digito(32 + 4 * i, nullptr);
    if (d < 0) return QStringLiteral("unreadable right digit %1").arg(i);
    derecha += QChar('0' + d);
  }
  for (int d = 0; d < 10; ++d)
    if (paridad == QLatin1String(paridades[d])) return QChar('0' + d) + izquierda + derecha;
  return QStringLiteral("no first digit for ") + paridad;
}

// The check digit an EAN-13 of these twelve digits carries, worked the standard way.
int DigitoControl(const QString& doce) {
  // For 000000007001 the 7 stands at index 8 with weight 1 and the 1 at index 11 with weight 3, so
  // the sum is 10 and the check digit 0. For 000000007002 the sum is 13 and the digit 7. The outer
  // remainder turns a 10 into 0. The text must hold at least twelve digits.
  int suma = 0;
  for (int i = 0; i < 12; ++i) suma += (doce[i].digitValue()) * (i % 2 == 0 ? 1 : 3);
  return (10 - suma % 10) % 10;
}

// Searches the open windows for a visible preview, as printing hands none back to the test. Null
// means that nothing is shown, which the tests use as proof that nothing was printed. It is meant
// for one open preview at a time, so tests that print repeatedly close each preview before the
// next.
TfrxPreview* UltimaVista() {
  TfrxPreview* r = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* v = qobject_cast<TfrxPreview*>(w); v && v->isVisible()) r = v;
  return r;
}

// Fixture of all the tests here. SetUp lays down one small set of products, transfers and delivery
// notes from which the expected rows, totals and prices follow, so changing a figure there means
// working those out again.
class Etiquetas : public TProductosPrueba {
 protected:
  void SetUp() override {
    TProductosPrueba::SetUp();
    auto& bd = s.bd;
    // Tests lower the security level to hide cost prices. The value found here is put back in
    // TearDown, so that it does not leak into the next test.
    nivelPrevio_ = NivelSeguridad;
    bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, ID_EMPRESA, EMP_NOMBRE_COMERCIAL, EMP_OCULTO) VALUES (?, ?, 'Sucursal', 0)",
                {kOtra, kOtra});
    bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_TAR_ID = 102, EMP_NOMBRE_COMERCIAL = 'Central', EMP_OCULTO = 0 WHERE ID = ?",
                {optica});
    // Group 5, supplier Visiona, brand Sinfijo. Stock at the shop: 7001 three, 7002 none, 7003 one
    // less than none; 7004 two at the other shop only; 7005 hidden; 7006 another group.
    struct P { qint64 id; int grupo; const char* nombre; const char* pvp; const char* pvc; int minimo; int oculto; };
    // The last two numbers are the minimum stock and the hidden flag. The minimums serve the low
    // stock listing: 0 for Alfa must keep it off the list, while Beta, Gamma and Delta fall short
    // of 2, 2 and 5.
    const P productos[] = {{7001, 5, "Gafa Alfa", "50.00", "30.00", 0, 0}, {7002, 5, "Gafa Beta", "20.00", "9.00", 2, 0},
                           {7003, 5, "Gafa Gamma", "12.50", "5.00", 2, 0}, {7004, 5, "Gafa Delta", "80.00", "40.00", 5, 0},
                           {7005, 5, "Gafa Oculta", "10.00", "1.00", 0, 1}, {7006, 1, "Montura Aparte", "99.00", "50.00", 0, 0}};
    // The stored PRD_STOCK is 77 for all six products and agrees with no sum of the transfers. The
    // stock listing is checked for the absence of "77", so a figure taken from that column instead
    // of the movements would show.
    for (const P& p : productos)
      bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_MAR_ID, PRD_NOMBRE, PRD_MODELO, "
                  "PRD_PVP, PRD_PVC, PRD_STOCK_MINIMO, PRD_OCULTO, PRD_STOCK) VALUES (?, ?, ?, 9001, ?, ?, ?, ?, ?, ?, ?, 77)",
                  {p.id, optica, p.grupo, p.grupo == 5 ? 9101 : 9105, p.nombre, QStringLiteral("M%1").arg(p.id), p.pvp,
                   p.pvc, p.minimo, p.oculto});
    // The shop's tariff prices 7001 at 45.50.
    bd.Ejecutar("INSERT INTO PR_PRECIOS (PVP_ID, PVP_PRD_ID, PVP_TAR_ID, PVP_PVP) VALUES (1, 7001, 102, 45.50)");
    // Stock by transfers from and to a warehouse that is no shop (only the shop's side is
    // validated, so the goods count in the shop alone): two units of 7001 arrived ten days ago,
    // one more today (after a stock date five days ago); 7003 sent one away; 7004 arrived at the
    // other shop; 7002 came and went.
    auto transferencia = [&](int id, int diasAtras, qint64 origen, qint64 destino, qint64 producto, int unidades) {
      // The side of the warehouse 999 gets a 1 and the shop's side a 0. Transfer 1, from 999 to
      // the shop, thus has 1 for the origin and 0 for the destination, and its goods count as
      // already in the shop.
      const int validarOrigen = origen == 999 ? 1 : 0, validarDestino = destino == 999 ? 1 : 0;
      bd.Ejecutar("INSERT INTO PR_TRANSFERENCIAS (TRA_ID, TRA_FECHA, TRA_EMP_ID_ORIGEN, TRA_EMP_ID_DESTINO) "
                  "VALUES (?, ?, ?, ?)",
                  {id, QDateTime(QDate::currentDate().addDays(-diasAtras), QTime(10, 0)), origen, destino});
      bd.Ejecutar("INSERT INTO PR_TRA_LINEAS (TLI_ID, TLI_TRA_ID, TLI_PRD_ID, TLI_UNIDADES, TLI_VALIDAR_STOCK_ORIGEN, "
                  "TLI_VALIDAR_STOCK_DESTINO) VALUES (?, ?, ?, ?, ?, ?)",
                  {id, id, producto, unidades, validarOrigen, validarDestino});
    };
    // The net stock is 2 + 1 = 3 of 7001, 1 - 1 = 0 of 7002 and -1 of 7003 at the shop, and 2 of
    // 7004 at the other one. Over both shops that adds up to 3 + 0 - 1 + 2 = 4, a total the
    // listing test expects.
    transferencia(1, 10, 999, optica, 7001, 2);
    transferencia(2, 0, 999, optica, 7001, 1);
    transferencia(3, 10, optica, 999, 7003, 1);
    transferencia(4, 10, 999, kOtra, 7004, 2);
    transferencia(5, 10, 999, optica, 7002, 1);
    transferencia(6, 9, optica, 999, 7002, 1);
    // Two delivery notes carry 7001: the labels show the later one's date.
    bd.Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_FECHA) VALUES (1, ?, 9001, 5, ?)",
                {optica, QDateTime(QDate(2026, 3, 2), QTime(9, 30))});
    bd.Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_FECHA) VALUES (2, ?, 9001, 5, ?)",
                {optica, QDateTime(QDate(2026, 5, 20), QTime(17, 0))});
    bd.Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_ALB_ID, ALI_PRD_ID, ALI_UNIDADES) VALUES (1, 1, 7001, 2)");
    bd.Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_ALB_ID, ALI_PRD_ID, ALI_UNIDADES) VALUES (2, 2, 7001, 1)");
  }
  // Runs even when an ASSERT has ended the test early, so the level is restored and previews left
  // open are closed in that case too. A preview that stayed open could be taken by UltimaVista for
  // the next test's own.
  void TearDown() override {
    NivelSeguridad = nivelPrevio_;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrxPreview*>(w)) w->close();
    TProductosPrueba::TearDown();
  }

  // The label dialog as a person fills it: row and column typed (selecting what is there),
  // the size and the one-per-product box clicked, then print (or the designer, or exit).
  struct TRellenar {
    QString fila = "1", columna = "1";
    // Null skips the size step and leaves the size with which the dialog opens.
    const char* tamano = nullptr;  // radio name
    bool soloUna = false;
    QString optica;                // shop typed into the combo
    const char* boton = "btnImprimir";
  };
  // Selecting and deleting first makes the text replace what was there. Delete is a step of its
  // own because typing an empty text sends no keys: Teclear(e, "") has to leave the field empty,
  // as the test of the empty column needs.
  static void Teclear(QLineEdit* e, const QString& texto) {
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, texto);
  }
  // Builds the function that acts as the user once the dialog is up. The choices are copied into
  // it because it runs after this method has returned. `cerrado` is only pointed to, so it must
  // outlive the dialog, and the caller sets it to false before each use.
  std::function<int(QDialog*)> Rellenar(TRellenar c, bool* cerrado) {
    return [c, cerrado](QDialog* d) {
      auto* dlg = qobject_cast<TfrmImprimir_Etiquetas*>(d);
      // An ASSERT would return without a value, which a function returning int cannot do. Hence an
      // EXPECT followed by a plain check of the pointer, here and for the controls below.
      EXPECT_NE(dlg, nullptr);
      if (!dlg) return int(QDialog::Rejected);
      QObject::connect(dlg, &QDialog::finished, [cerrado] { *cerrado = true; });
      dlg->show();
      QApplication::setActiveWindow(dlg);
      // Each dialog filled this way has to open at row 1 and column 1. A position carried over
      // from an earlier dialog would fail here.
      EXPECT_EQ(dlg->txtFila->text(), "1");
      EXPECT_EQ(dlg->txtColumna->text(), "1");
      Teclear(dlg->txtFila, c.fila);
      Teclear(dlg->txtColumna, c.columna);
      if (c.tamano) {
        auto* r = dlg->findChild<QRadioButton*>(c.tamano);
        EXPECT_NE(r, nullptr);
        // The click goes 5 pixels from the left edge, on the button's mark. A wide radio button or
        // check box reacts on its mark and text, and the centre of the widget can lie beyond both.
        if (r) QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(5, r->height() / 2));
      }
      if (c.soloUna) {
        auto* k = dlg->findChild<QCheckBox*>("chkSoloUna");
        EXPECT_NE(k, nullptr);
        if (k) QTest::mouseClick(k, Qt::LeftButton, {}, QPoint(5, k->height() / 2));
      }
      if (!c.optica.isEmpty()) {
        auto* cmb = dlg->findChild<QComboBox*>("cmbOptica");
        EXPECT_NE(cmb, nullptr);
        if (cmb) {
          cmb->setFocus();
          // Typing the name picks the shop as the keyboard would. The check that follows catches a
          // name that is not in the list or that stopped at another entry.
          QTest::keyClicks(cmb, c.optica);
          EXPECT_EQ(cmb->currentText(), c.optica);
        }
      }
      auto* b = dlg->findChild<QToolButton*>(c.boton);
      EXPECT_NE(b, nullptr);
      if (!b) return int(QDialog::Rejected);
      EXPECT_ALCANZABLE(b);
      QTest::mouseClick(b, Qt::LeftButton);
      // The click is handled before mouseClick returns, so `cerrado` already tells whether the
      // dialog accepted it. A dialog that refused the input and stayed open is answered as
      // rejected.
      return *cerrado ? dlg->result() : int(QDialog::Rejected);
    };
  }

  // Rows of a label procedure as "CODIGO PVP COSTE FECHA_ENTRADA" texts.
  QStringList Filas(const QString& sql, const QVariantList& v) {
    // Product 7001 at 45.5 reads "7001 45.50". The rows keep the order of the query, and comparing
    // the lists compares that order as well.
    QStringList r;
    QSqlQuery q = s.bd.Ejecutar(sql, v);
    while (q.next())
      r << QStringLiteral("%1 %2").arg(q.value("CODIGO").toLongLong()).arg(q.value("PVP").toDouble(), 0, 'f', 2);
    return r;
  }

  // A null `tienda` asks for no shop in particular: stock is then counted over all shops and the
  // product's own price is used.
  TFiltrosImpresionProductos Filtros(const QVariant& tienda) {
    TFiltrosImpresionProductos f;
    f.grupo = 5;
    f.optica = tienda;
    f.textoProveedor = QStringLiteral("Visiona");
    return f;
  }

  // The path comes back even if the export failed. The failure is recorded, and the test goes on
  // to find no text in the file. Names must differ within a test where an earlier PDF is still to
  // be read.
  QString Pdf(TfrxPreview* v, const char* nombre) {
    EXPECT_TRUE(tmp.isValid());
    const QString ruta = tmp.filePath(QString::fromLatin1(nombre));
    QString error;
    EXPECT_TRUE(ExportarPDFInforme(v->Informe(), ruta, &error)) << error.toStdString();
    return ruta;
  }

  QTemporaryDir tmp;
  int nivelPrevio_ = 5;
};

TEST_F(Etiquetas, LabelRowsByShopDateAndOnePerProduct) {
  Arrancar();
  // The three question marks are the shop, the one-per-product flag and the stock date, so the
  // values bound below follow that order. The statement has to end where a WHERE can be appended,
  // as the checks of single products do.
  const QString sql = SelectEtiquetas(QStringLiteral("\"PRD_Etiquetas\"(?, 5, NULL, NULL, NULL, ?, ?)"), true);
  // Noon five days ago lies between the arrival of two units ten days ago and that of one unit
  // today, so 7001 must give two labels at this date instead of three.
  const QDateTime hace5(QDate::currentDate().addDays(-5), QTime(12, 0));
  struct Caso { QVariant optica; int soloUna; QVariant fecha; QStringList filas; const char* porque; };
  // One per product ignores the stock: 7002 with 0 and 7003 with -1 get a row too, and Delta comes
  // before Gamma by name, hence 7004 before 7003. Per unit, a negative stock does not reduce the
  // others: without a shop there are 3 + 2 = 5 rows although the net stock is 4.
  const Caso casos[] = {
      {optica, 0, QVariant(), {"7001 45.50", "7001 45.50", "7001 45.50"},
       "one per unit of positive stock at the shop: 3, 0 and -1 give 3, none and none; the shop's tariff price"},
      {optica, 1, QVariant(), {"7001 45.50", "7002 20.00", "7004 80.00", "7003 12.50"},
       "one per product, in the order of supplier, brand and name; hidden and other groups left out"},
      {optica, 0, hace5, {"7001 45.50", "7001 45.50"}, "at a stock date before today's arrival"},
      {QVariant(kOtra), 0, QVariant(), {"7004 80.00", "7004 80.00"}, "the other shop: its stock, no tariff so PRD_PVP"},
      {QVariant(), 0, QVariant(), {"7001 50.00", "7001 50.00", "7001 50.00", "7004 80.00", "7004 80.00"},
       "no shop: all shops' stock (7003's -1 gives none) and the products' own price"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    EXPECT_EQ(Filas(sql, {c.optica, c.soloUna, c.fecha}), c.filas);
  }
  // Every column of the record, FECHA_ENTRADA from the latest note.
  QSqlQuery q = s.bd.Ejecutar(sql + " WHERE CODIGO = 7001", {optica, 1, QVariant()});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value("PROVEEDOR").toString(), "Visiona");
  EXPECT_EQ(q.value("MARCA").toString(), "Sinfijo");
  EXPECT_EQ(q.value("MODELO").toString(), "M7001");
  EXPECT_EQ(q.value("PRODUCTO").toString(), "Gafa Alfa");
  EXPECT_EQ(q.value("COSTE").toDouble(), 30.0);
  EXPECT_EQ(q.value("FECHA_ENTRADA").toDateTime(), QDateTime(QDate(2026, 5, 20), QTime(17, 0)));
  // 7002 is on no delivery note. It must still give its row, with an empty date, so looking up the
  // note may not drop products that lack one.
  QSqlQuery sinNota = s.bd.Ejecutar(sql + " WHERE CODIGO = 7002", {optica, 1, QVariant()});
  ASSERT_TRUE(sinNota.next());
  EXPECT_TRUE(sinNota.value("FECHA_ENTRADA").isNull());
}

// Asks Firebird's system tables for the output columns of each procedure, writes them as name and
// type, and compares them in order with ColumnasEtiqueta. A column renamed, moved or changed in
// size in one procedure alone fails here.
TEST_F(Etiquetas, EveryLabelProcedureReturnsTheOneLabelRecord) {
  Arrancar();
  int vistos = 0;
  for (const char* proc : {"PRD_Etiqueta", "PRD_Etiquetas", "ALB_Etiquetas", "INV_Etiquetas", "TRA_Etiquetas"}) {
    QSqlQuery q = s.bd.Ejecutar(
        "SELECT TRIM(P.RDB$PARAMETER_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_LENGTH, "
        "F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE FROM RDB$PROCEDURE_PARAMETERS P "
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
        "WHERE P.RDB$PROCEDURE_NAME = ? AND P.RDB$PARAMETER_TYPE = 1 ORDER BY P.RDB$PARAMETER_NUMBER",
        {QString::fromLatin1(proc)});
    QStringList columnas;
    while (q.next()) {
      QString tipo;
      switch (q.value(1).toInt()) {
        case 37: tipo = QStringLiteral("VARCHAR(%1)").arg(q.value(3).toInt()); break;
        case 8: tipo = QStringLiteral("INTEGER"); break;
        case 35: tipo = QStringLiteral("TIMESTAMP"); break;
        // Type 16 covers both whole and decimal numbers, told apart by the subtype. Firebird keeps
        // the scale as a negative number, so a precision of 15 with a scale of -2 is written
        // NUMERIC(15,2).
        case 16:
          tipo = q.value(2).toInt() == 0 ? QStringLiteral("BIGINT")
                                         : QStringLiteral("NUMERIC(%1,%2)").arg(q.value(4).toInt()).arg(-q.value(5).toInt());
          break;
        default: tipo = QStringLiteral("type %1").arg(q.value(1).toInt());
      }
      columnas << q.value(0).toString() + " " + tipo;
    }
    if (columnas.isEmpty()) continue;  // a label procedure not built yet
    ++vistos;
    QStringList esperadas;
    for (const auto& c : ColumnasEtiqueta) esperadas << QString::fromLatin1(c.nombre) + " " + QString::fromLatin1(c.tipo);
    EXPECT_EQ(columnas, esperadas) << proc;
  }
  // Procedures that are not found are skipped above. This minimum keeps the test from passing with
  // too few of the five compared.
  EXPECT_GE(vistos, 3);
}

TEST_F(Etiquetas, TheTypedPositionLeavesTheFirstCellsEmptyAndTheBarsCarryTheKey) {
  Arrancar();
  auto* f = TfrmProductos_Imprimir::Abrir(nullptr, Filtros(optica));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->txtProveedor->text(), "Visiona");
  EXPECT_EQ(f->cmbOptica->currentText(), "Central");
  ASSERT_ALCANZABLE(f->rbEtiquetas);
  QTest::mouseClick(f->rbEtiquetas, Qt::LeftButton, {}, QPoint(5, f->rbEtiquetas->height() / 2));
  ASSERT_TRUE(f->rbEtiquetas->isChecked());
  bool cerrado = false;
  // "x" and "0" as the row are refused, naming the field; the dialog stays open until 3 is typed.
  r.AlDialogo([&](QDialog* d) {
    auto* dlg = qobject_cast<TfrmImprimir_Etiquetas_AmbTamany*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    QObject::connect(dlg, &QDialog::finished, [&] { cerrado = true; });
    dlg->show();
    QApplication::setActiveWindow(dlg);
    EXPECT_TRUE(dlg->rbPequena->isChecked());
    for (const char* malo : {"x", "0"}) {
      Teclear(dlg->txtFila, malo);
      QTest::mouseClick(dlg->btnImprimir, Qt::LeftButton);
      EXPECT_FALSE(cerrado) << malo;
      EXPECT_TRUE(r.Contiene("\"Fila\"")) << r.Textos().join('|').toStdString();
      EXPECT_EQ(dlg->txtFila->text(), malo) << "what was typed stays";
    }
    // With five labels to a row, row 3 and column 2 skip 2 * 5 + 1 = 11 positions. Counting from
    // 0, the first label goes in cell 11.
    Teclear(dlg->txtFila, "3");
    Teclear(dlg->txtColumna, "2");
    QTest::mouseClick(dlg->chkSoloUna, Qt::LeftButton, {}, QPoint(5, dlg->chkSoloUna->height() / 2));
    EXPECT_ALCANZABLE(dlg->btnImprimir);
    QTest::mouseClick(dlg->btnImprimir, Qt::LeftButton);
    return cerrado ? dlg->result() : int(QDialog::Rejected);
  });
  QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
  ASSERT_TRUE(cerrado);
  // One message for each refused row, "x" and "0", and none for the position accepted afterwards.
  EXPECT_EQ(r.Mensajes().size(), 2u) << r.Textos().join('|').toStdString();
  TfrxPreview* v = UltimaVista();
  ASSERT_NE(v, nullptr);
  // Four products, one label each, in the order of their names; they print from position 12.
  const QString pdf = Pdf(v, "etiquetas.pdf");
  const auto palabras = PalabrasPdf(pdf);
  ASSERT_FALSE(palabras.empty());
  // The small sheet in millimetres, from its units: left 36, top 43, column 137, row 76 (3.6 a mm).
  const double izq = 36 / 3.6, sup = 43 / 3.6, ancho = 137 / 3.6, alto = 76 / 3.6;
  // Numbers the cells from 0, row by row, and places a word by its centre. A centre at 60 mm
  // across and 60 mm down is in row int(48.06 / 21.11) = 2 and column int(50 / 38.06) = 1, which
  // gives 2 * 5 + 1 = 11.
  auto celda = [&](const TPalabra& p) {
    const double cx = (p.x0 + p.x1) / 2, cy = (p.y0 + p.y1) / 2;
    return int((cy - sup) / alto) * 5 + int((cx - izq) / ancho);
  };
  // The map is sorted by cell, so its first and last keys are the outermost cells with text. That
  // is how the test shows that nothing is printed before cell 11 or after cell 14.
  std::map<int, QStringList> porCelda;
  for (const TPalabra& p : palabras) porCelda[celda(p)] << p.texto;
  EXPECT_EQ(porCelda.begin()->first, 11) << "the first eleven positions stay empty";
  // The names are given without "Gafa" because the PDF is read word by word. Prices carry the
  // decimal comma of the printed sheet.
  const struct { int celda; const char* nombre; const char* precio; qint64 clave; } esperadas[] = {
      {11, "Alfa", "45,50", 7001}, {12, "Beta", "20,00", 7002}, {13, "Delta", "80,00", 7004}, {14, "Gamma", "12,50", 7003}};
  const QImage pagina = PaginaPdf(pdf, 600);
  ASSERT_FALSE(pagina.isNull());
  // Pixels per millimetre, about 23.6. The 32 mm of the barcode object are some 756 pixels, so
  // each of the 95 modules of an EAN-13 can be almost 8 pixels wide, enough to round the widths
  // reliably.
  const double px = 600 / 25.4;
  for (const auto& e : esperadas) {
    SCOPED_TRACE(e.nombre);
    const QStringList& textos = porCelda[e.celda];
    EXPECT_TRUE(textos.contains(QString::fromLatin1(e.nombre))) << textos.join(' ').toStdString();
    EXPECT_TRUE(textos.contains(QString::fromLatin1(e.precio))) << textos.join(' ').toStdString();
    EXPECT_TRUE(textos.contains("Sinfijo")) << textos.join(' ').toStdString();
    // Every word of the label lies wholly inside its cell.
    const int fila = e.celda / 5, col = e.celda % 5;
    for (const TPalabra& p : palabras)
      if (celda(p) == e.celda) {
        // The hundredth of a millimetre allows for rounding in the coordinates read from the PDF.
        EXPECT_GE(p.x0, izq + col * ancho - 0.01) << p.texto.toStdString();
        EXPECT_LE(p.x1, izq + (col + 1) * ancho + 0.01) << p.texto.toStdString();
        EXPECT_GE(p.y0, sup + fila * alto - 0.01) << p.texto.toStdString();
        EXPECT_LE(p.y1, sup + (fila + 1) * alto + 0.01) << p.texto.toStdString();
      }
    // The bars, read across the barcode object (x 3, y 7.4, 32 x 12.6 mm in the cell), a third down.
    const double x0 = izq + col * ancho + 3, y = sup + fila * alto + 7.4 + 12.6 / 3;
    // For cell 11, in row 2 and column 1, the object starts at 51.06 mm and the row read lies at
    // 65.77 mm, so the scan runs along pixel row 1553 from 1206 to 1961.
    const QString codigo = DecodificarEan13(pagina, int(y * px), int(x0 * px), int((x0 + 32) * px));
    // The key is padded with zeros to twelve digits, so 7001 gives 000000007001 and, with its
    // check digit 0, the code 0000000070010.
    const QString doce = QStringLiteral("%1").arg(e.clave, 12, 10, QLatin1Char('0'));
    EXPECT_EQ(codigo, doce + QString::number(DigitoControl(doce)));
    EXPECT_EQ(ClaveCodigoEtiqueta(codigo), std::optional<qint64>(e.clave)) << "what the scanner's lookup reads back";
  }
  EXPECT_EQ(porCelda.rbegin()->first, 14) << "nothing after the last label";
}

TEST_F(Etiquetas, CancellingTheLabelDialogPrintsNothingAndKeepsTheWindow) {
  Arrancar();
  QPointer<TfrmProductos_Imprimir> f = TfrmProductos_Imprimir::Abrir(nullptr, Filtros(optica));
  QTest::mouseClick(f->rbEtiquetas, Qt::LeftButton, {}, QPoint(5, f->rbEtiquetas->height() / 2));
  bool cerrado = false;
  TRellenar c;
  c.boton = "btnSortir";
  r.AlDialogo(Rellenar(c, &cerrado));
  QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
  // No event loop runs between these lines, so deletions put off with deleteLater would still be
  // waiting. Carrying them out now makes the check of the QPointer mean that the window really was
  // kept.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(cerrado);
  EXPECT_EQ(UltimaVista(), nullptr);
  ASSERT_FALSE(f.isNull());
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
}

TEST_F(Etiquetas, TheDialogsTakeNoRightsFromTheMainWindow) {
  Arrancar();
  int forzados = 0;
  auto previo = ReceptorDerechosAccion();
  // The receiver is replaced by a counter that holds a reference to a local variable, so it has to
  // be put back before the test ends. Between here and the restoring line there are EXPECTs but no
  // ASSERT, whose early return would leave it in place.
  ReceptorDerechosAccion() = [&](const TDerechos&) { ++forzados; };
  // Each asks and answers whether the designer was chosen.
  struct Caso { const char* porque; std::function<bool()> pedir; };
  int fila = 0, columna = 0, copias = 0;
  bool disenar = false;
  auto disenador = [](const std::optional<TRespuestaEtiquetas>& r) { return r.has_value() && r->disenar; };
  // The first two dialogs answer through reference arguments, the other two with an optional
  // record. In the former the call stands before the &&, so `disenar` is read after the dialog has
  // written it.
  const Caso casos[] = {
      {"position", [&] { return TfrmImprimir_Etiquetas::DemanarPosicioEtiqueta(nullptr, fila, columna, disenar) && disenar; }},
      {"copies", [&] {
         return TfrmImprimir_Etiquetas_ConCopia::DemanarPosicioEtiqueta(nullptr, fila, columna, copias, disenar) && disenar;
       }},
      {"size", [&] { return disenador(TfrmImprimir_Etiquetas_AmbTamany::DemanarEtiquetes(nullptr)); }},
      {"shop", [&] { return disenador(TfrmImprimir_Etiquetas_x_Optica::DemanarEtiquetesOptica(nullptr)); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    bool cerrado = false;
    TRellenar t;
    t.fila = "2";
    t.columna = "3";
    t.boton = "btnDisenador";
    r.AlDialogo(Rellenar(t, &cerrado));
    // Cleared before each case, or the true left by one dialog would let the next one pass.
    disenar = false;
    EXPECT_TRUE(c.pedir());
  }
  EXPECT_EQ(fila, 2);
  EXPECT_EQ(columna, 3);
  // The filler types no number of copies, so this is the 1 with which the field opens.
  EXPECT_EQ(copias, 1);
  EXPECT_EQ(forzados, 0);
  ReceptorDerechosAccion() = previo;
  // The customers' address labels reach the position dialog through its service.
  VaciarAperturas();
  RegistrarVentanasProductos();
  ASSERT_TRUE(bool(Servicios().Productos.DemanarPosicioEtiqueta));
  bool cerrado = false;
  TRellenar t;
  t.fila = "4";
  r.AlDialogo(Rellenar(t, &cerrado));
  // Starts as true so that the false expected below has to come from the dialog, closed this time
  // with the print button.
  disenar = true;
  EXPECT_TRUE(Servicios().Productos.DemanarPosicioEtiqueta(nullptr, fila, columna, disenar));
  EXPECT_EQ(fila, 4);
  EXPECT_FALSE(disenar);
}

TEST_F(Etiquetas, CopiesAndTheShopAreAskedAndRefusedWhenNoWholeNumber) {
  Arrancar();
  // Copies "2,5" is refused naming the field, then 2 is accepted.
  bool cerrado = false;
  // Filled in by hand because Rellenar types no copies and expects its click to close the dialog,
  // whereas here two refusals come first.
  r.AlDialogo([&](QDialog* d) {
    auto* dlg = qobject_cast<TfrmImprimir_Etiquetas_ConCopia*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    QObject::connect(dlg, &QDialog::finished, [&] { cerrado = true; });
    dlg->show();
    EXPECT_EQ(dlg->txtCopias->text(), "1");
    Teclear(dlg->txtCopias, "2,5");
    QTest::mouseClick(dlg->btnImprimir, Qt::LeftButton);
    EXPECT_FALSE(cerrado);
    EXPECT_TRUE(r.Contiene(QString::fromUtf8("\"nº Copias\""))) << r.Textos().join('|').toStdString();
    // The copies become valid in the same step, so the second refusal can only be about the
    // emptied column.
    Teclear(dlg->txtColumna, "");
    Teclear(dlg->txtCopias, "2");
    QTest::mouseClick(dlg->btnImprimir, Qt::LeftButton);
    EXPECT_FALSE(cerrado) << "an empty column is no number";
    EXPECT_TRUE(r.Contiene("\"Columna\"")) << r.Textos().join('|').toStdString();
    Teclear(dlg->txtColumna, "4");
    QTest::mouseClick(dlg->btnImprimir, Qt::LeftButton);
    return cerrado ? dlg->result() : int(QDialog::Rejected);
  });
  int fila = 0, columna = 0, copias = 0;
  bool disenar = true;
  EXPECT_TRUE(TfrmImprimir_Etiquetas_ConCopia::DemanarPosicioEtiqueta(nullptr, fila, columna, copias, disenar));
  EXPECT_EQ(copias, 2);
  EXPECT_EQ(columna, 4);
  EXPECT_FALSE(disenar);
  // The shop dialog: the active shops, none at start; Mini-A row 2 column 3 skips 7 + 2 = 9.
  cerrado = false;
  TRellenar t;
  t.fila = "2";
  t.columna = "3";
  t.tamano = "rbMiniA";
  t.optica = "Sucursal";
  r.AlDialogo(Rellenar(t, &cerrado));
  const auto respuesta = TfrmImprimir_Etiquetas_x_Optica::DemanarEtiquetesOptica(nullptr);
  ASSERT_TRUE(respuesta.has_value());
  EXPECT_EQ(respuesta->tamano, TamanoEtiqueta::MiniA);
  EXPECT_EQ(respuesta->salto, 9);
  EXPECT_EQ(respuesta->optica.toLongLong(), kOtra);
  EXPECT_FALSE(respuesta->soloUna);
}

TEST_F(Etiquetas, TheCardPrintsTheProductsLabelsWithoutCostBelowTheCostLevel) {
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PRECIOS_COSTE_NIV_ID_ACCES = 3");
  Arrancar();
  // Level 2 is below the 3 that the configuration now asks for to see cost prices, so no cost may
  // reach the labels.
  NivelSeguridad = 2;
  auto* f = TfrmFicha::CreateConId<TfrmProductos_T_Otros>(nullptr, 7001);
  ASSERT_NE(f, nullptr);
  // Brings forward the page that holds the button. On a page behind another the button is not
  // visible, and the check that it can be reached would fail.
  f->pgcProductos->setCurrentIndex(f->pgcProductos->indexOf(f->btnEtiquetas->parentWidget()));
  ASSERT_ALCANZABLE(f->btnEtiquetas);
  bool cerrado = false;
  TRellenar t;
  t.tamano = "rbGrande";
  t.columna = "2";
  r.AlDialogo(Rellenar(t, &cerrado));
  QTest::mouseClick(f->btnEtiquetas, Qt::LeftButton);
  ASSERT_TRUE(cerrado);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  ASSERT_FALSE(f->VistaEtiquetas.isNull());
  // One blank position, then one label per unit in the current shop (3), at its tariff price.
  TClientDataSet* e = f->cdsEtiquetas;
  ASSERT_EQ(e->RecordCount(), 4);
  ASSERT_NE(e->FindField("COSTE"), nullptr) << "the column stays for a shop's own template";
  // Record numbers start at 1, so i = 0 is the blank position that column 2 leaves before the
  // first label. It has no product and its CODIGO reads as 0.
  for (int i = 0; i < 4; ++i) {
    e->SetRecNo(i + 1);
    EXPECT_EQ(e->FieldByName("CODIGO")->Value().toLongLong(), i == 0 ? 0 : 7001);
    EXPECT_TRUE(e->FieldByName("COSTE")->IsNull());
  }
  const QString texto = TextoPdf(Pdf(f->VistaEtiquetas, "ficha.pdf"));
  EXPECT_EQ(texto.count("Gafa Alfa"), 3) << texto.toStdString();
  EXPECT_EQ(texto.count("45,50"), 3) << texto.toStdString();
  EXPECT_FALSE(texto.contains("30,00")) << texto.toStdString();
  // The preview has to be gone before the second card is tried, as the last check of this test
  // expects no visible preview at all.
  f->VistaEtiquetas->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A product without stock gives no label per unit: that is said, and no empty sheet is shown.
  auto* sinStock = TfrmFicha::CreateConId<TfrmProductos_T_Otros>(nullptr, 7002);
  sinStock->pgcProductos->setCurrentIndex(sinStock->pgcProductos->indexOf(sinStock->btnEtiquetas->parentWidget()));
  cerrado = false;
  // The default answers ask for one label per unit, and the net stock of 7002 is 0, so there is
  // nothing to print.
  r.AlDialogo(Rellenar(TRellenar{}, &cerrado));
  QTest::mouseClick(sinStock->btnEtiquetas, Qt::LeftButton);
  ASSERT_TRUE(cerrado);
  EXPECT_TRUE(r.Contiene("No hay etiquetas que imprimir.")) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(sinStock->VistaEtiquetas.isNull());
  EXPECT_EQ(UltimaVista(), nullptr);
}

TEST_F(Etiquetas, ListingsRowsAndTotals) {
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_PRECIOS_COSTE_NIV_ID_ACCES = 3");
  Arrancar();
  struct Caso {
    const char* porque; const char* radio; QVariant optica; bool soloStock; int nivel;
    QStringList estan, noEstan; QStringList lineas;  // texts of the PDF; whole lines matched by regular expression
  };
  const QString nada;
  // The stock listing shows the shop's stock, that of all shops and the price. The first column
  // prints a negative stock as 0, the second keeps the sign: Gamma reads 0 and -1. Hence the
  // totals 3 and 3 + 0 - 1 + 2 = 4 at the shop, and without a shop 3 + 0 + 0 + 2 = 5 against 4.
  const Caso casos[] = {
      {"low stock at the shop: no minimum never listed, minimum 2 with stock 0 and -1 listed, 5 with 0 listed",
       "rbStockBajo", optica, false, 5, {"Gafa Beta", "Gafa Gamma", "Gafa Delta"}, {"Gafa Alfa", "Gafa Oculta", "Montura"},
       {"Productos: 3"}},
      {"low stock at the other shop: Delta holds 2 of its minimum 5", "rbStockBajo", QVariant(kOtra), false, 5,
       {"Gafa Delta", "Gafa Beta", "Gafa Gamma"}, {"Gafa Alfa"}, {}},
      {"stock at the shop: 3 of Alfa, none below 0; totals of shop and all shops", "rbStock", optica, false, 5,
       {"Gafa Alfa", "Gafa Beta", "Gafa Gamma", "Gafa Delta", "45,50"}, {"Gafa Oculta", "77"},
       {"Gafa Alfa\\s+3\\s+3\\s+45,50", "Gafa Gamma\\s+0\\s+-1\\s+12,50", "Gafa Delta\\s+0\\s+2\\s+80,00",
        "Productos: 4\\s+3\\s+4"}},
      {"\"Ver solo Productos en Stock\" at the shop: Alfa alone", "rbStock", optica, true, 5, {"Gafa Alfa", "Solo productos en stock"},
       {"Gafa Beta", "Gafa Gamma", "Gafa Delta"}, {"Productos: 1\\s+3\\s+3"}},
      {"no shop: all shops' stock and the own PRD_PVP", "rbStock", QVariant(), false, 5, {"50,00", "Gafa Delta"},
       {"45,50"}, {"Gafa Alfa\\s+3\\s+3\\s+50,00", "Gafa Delta\\s+2\\s+2\\s+80,00", "Productos: 4\\s+5\\s+4"}},
      {"detailed prices with the cost level", "rbPVPDetallado", optica, false, 5, {"30,00", "45,50"}, {}, {}},
      {"detailed prices below the cost level: no cost printed", "rbPVPDetallado", optica, false, 2, {"45,50", "20,00"},
       {"30,00", "9,00", "5,00", "40,00"}, {}},
      {"general price list", "rbPVPGeneral", optica, false, 5, {"Visiona", "Sinfijo", "M7001", "45,50", "80,00"},
       {"30,00"}, {}},
  };
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    // The configuration above asks for level 3 to see costs: the cases at 5 may print them and the
    // one at 2 may not.
    NivelSeguridad = c.nivel;
    auto f0 = Filtros(c.optica);
    f0.soloEnStock = c.soloStock;
    auto* f = TfrmProductos_Imprimir::Abrir(nullptr, f0);
    EXPECT_EQ(f->chkSoloStock->isChecked(), c.soloStock);
    auto* radio = f->findChild<QRadioButton*>(c.radio);
    ASSERT_NE(radio, nullptr);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(5, radio->height() / 2));
    ASSERT_ALCANZABLE(f->btnImprimir);
    QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
    EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
    TfrxPreview* v = UltimaVista();
    ASSERT_NE(v, nullptr);
    const QString texto = TextoPdf(Pdf(v, QByteArray("listado") + QByteArray::number(++n) + ".pdf"));
    for (const QString& t : c.estan) EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
    // These are plain substring searches, so an unwanted text must not be part of a wanted one:
    // "5,00" as a cost would also be found in a price of 45,00.
    for (const QString& t : c.noEstan) EXPECT_FALSE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
    for (const QString& l : c.lineas)
      EXPECT_TRUE(texto.contains(QRegularExpression(l))) << l.toStdString() << "\n" << texto.toStdString();
    v->close();
    // Carries out the pending deletion of the closed preview, so that UltimaVista can find only
    // the preview of the next case.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace

namespace {

TEST_F(Etiquetas, TheListsPrintButtonOpensTheListingsOnItsGroupAndFilters) {
  Arrancar();
  auto* l = TfrmGestion::Create<TfrmProductos_Gestion>(nullptr);
  l->show();
  QApplication::setActiveWindow(l);
  QTest::mouseClick(l->btnOtros, Qt::LeftButton);
  ASSERT_ALCANZABLE(l->btnImprimir);
  QTest::mouseClick(l->btnImprimir, Qt::LeftButton);
  TfrmProductos_Imprimir* f = nullptr;
  // The list opens the print window itself and hands nothing back, so it is looked up among the
  // open windows.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TfrmProductos_Imprimir*>(w)) f = p;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->windowTitle(), "Imprimir Productos");
  EXPECT_TRUE(f->rbPVPGeneral->isChecked());
  // Compared with the list's own controls instead of fixed values: what matters is that its
  // filters are carried over, whatever they are at the start.
  EXPECT_EQ(f->chkSoloStock->isChecked(), l->chkStock->isChecked());
  EXPECT_EQ(f->cmbOptica->currentText(), l->cmbOptica->currentText());
  // Prints with the choices taken over from the list. Alfa of group 5 must appear and the product
  // of group 1 must not, which shows that the group came along too.
  QTest::mouseClick(f->btnImprimir, Qt::LeftButton);
  TfrxPreview* v = UltimaVista();
  ASSERT_NE(v, nullptr);
  const QString texto = TextoPdf(Pdf(v, "lista.pdf"));
  EXPECT_TRUE(texto.contains("Gafa Alfa")) << texto.toStdString();
  EXPECT_FALSE(texto.contains("Montura Aparte")) << "another group";
  l->Cerrar();
}

}  // namespace
