// Merging two delivery notes: from the list with real clicks and keys (the picker never offers
// the current note, the question names both), what the database holds afterwards (lines,
// entries, invoice and order links and the stock of both notes together), the merges it refuses,
// the right it needs, and two workstations merging the same pair crosswise at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Grid.h"
#include "purchasing/Compras_Albaranes_Gestion.h"
#include "purchasing/Ventanas_Compras.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/DosPuestos.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// gtest finds this overload by argument-dependent lookup, so it has to sit in QString's own
// namespace. Without it a failed comparison would not show the text in readable form.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) { *os << '"' << t.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Supplier keys. Both suppliers exist so that C-73, the one note of kNorte, differs from B-72 by
// its supplier.
constexpr qint64 kSur = 900, kNorte = 901;
constexpr qint64 kLente = 1201, kLiquido = 1202;  // products of kSur
// The one invoice of the fixture; Linea() hangs a line from it when facturada is true.
constexpr qint64 kFactura = 501;

// Fixture with six notes of shop a. A-71 and B-72 can be merged, while C-73 to F-76 each break one
// rule when paired with B-72. The tests rely on these keys, units and note numbers, so a change to
// one Linea() call moves the expected stocks and totals.
class FusionAlbaranes : public ::testing::Test {
 protected:
  // The order matters: settings path first, then the check that the database opened, then the rows
  // in order of reference (supplier, product, order, invoice, note), and the session and windows
  // last, so they start on complete data.
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    a = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    // A second shop with a key that cannot equal a. It receives one unit of A-71, which shows
    // whether a merge keeps the shop of each entry or takes the shop of the note.
    o = a + 9000;
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Otra')", {o});
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) "
                  "VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL')", {kSur});
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) "
                  "VALUES (?, 0, 'Monturas Norte', 'Monturas Norte SA')", {kNorte});
    for (qint64 p : {kLente, kLiquido})
      s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRV_ID, PRD_NOMBRE) VALUES (?, 0, 2, ?, ?)",
                    {p, kSur, QStringLiteral("Producto %1").arg(p)});
    s.bd.Ejecutar("INSERT INTO CO_PEDIDOS (PED_ID, PED_EMP_ID, PED_PRV_ID, PED_PRG_ID, PED_NUMERO) VALUES (81, ?, ?, 2, 'P-81')",
                  {a, kSur});
    s.bd.Ejecutar("INSERT INTO CO_PED_LINEAS (PLI_ID, PLI_PED_ID, PLI_PRD_ID, PLI_PRV_ID, PLI_PRG_ID, PLI_NOMBRE, PLI_UNIDADES) "
                  "VALUES (811, 81, ?, ?, 2, 'Liquido', 2)", {kLiquido, kSur});
    s.bd.Ejecutar("INSERT INTO CO_FACTURAS (FAC_ID, FAC_EMP_ID, FAC_PRV_ID, FAC_FES_ID, FAC_FECHA, FAC_NUMERO) "
                  "VALUES (?, ?, ?, 1, CURRENT_DATE, 'F-1')", {kFactura, a, kSur});
    // the lens (invoiced) and the order's two units, one in each shop; B-72: three lenses.
    Nota(71, kSur, 2, "A-71", "2026-12-01");
    // A-71 adds up to 4 units (2 lenses and 1 + 1 liquids) and B-72 to 3, which gives the 7
    // expected after the merge.
    Linea(711, 71, kLente, {{7111, a, 2}}, true);
    Linea(712, 71, kLiquido, {{7121, a, 1}, {7122, o, 1}}, false, 811);
    Nota(72, kSur, 2, "B-72", "2026-12-02");
    Linea(721, 72, kLente, {{7211, a, 3}}, false);
    // What a merge into B-72 must refuse.
    Nota(73, kNorte, 2, "C-73", "2026-12-03");
    // The line names no product, because both products belong to kSur; that also keeps its unit
    // out of the stock figures.
    Linea(731, 73, QVariant(), {{7311, a, 1}}, false);
    Nota(74, kSur, 2, "D-74", "2026-12-04");
    // Nothing in the header marks D-74 as a return: the negative units are all that tells it from
    // an ordinary note.
    Linea(741, 74, kLente, {{7411, a, -1}}, false);
    Nota(75, kSur, 1, "E-75", "2026-12-05");
    Linea(751, 75, QVariant(), {{7511, a, 1}}, false);
    Nota(76, kSur, 2, "F-76", "2026-12-06");
    Linea(761, 76, kLente, {{7611, a, 1}}, false);
    // F-76 has the same supplier, group and product as B-72, so being closed is the only ground
    // for refusing it.
    s.bd.Ejecutar("UPDATE CO_ALBARANES SET ALB_CERRADO = 1 WHERE ALB_ID = 76");
    ASSERT_TRUE(s.Iniciar());
    RegistrarVentanasCompras();
    // With no MDI area the windows open as top-level widgets, which is where TearDown looks for
    // them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* g = qobject_cast<TfrmGestion*>(w)) g->Cerrar();
    // No event loop runs between tests, so deletions left by deleteLater are forced here, while
    // the session and its database still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The provider is global and one test replaces it. Restoring it here covers a test that stops
    // halfway, so the next one does not start without rights.
    ProveedorDerechosAccion() = [] { return TDerechos::Todos(); };
  }
  struct Entrada { qint64 id, emp; int uds; };
  // Inserts the header alone, in shop a whatever shops its entries have. ALB_TOTAL_UNIDADES is not
  // given a value, so the totals the tests read are worked out by the database.
  void Nota(qint64 id, qint64 prv, int grupo, const char* numero, const char* fecha) {
    s.bd.Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_FECHA, ALB_NUMERO) "
                  "VALUES (?, ?, ?, ?, ?, ?)", {id, a, prv, grupo, QString::fromLatin1(fecha), QString::fromLatin1(numero)});
  }
  void Linea(qint64 id, qint64 alb, QVariant prd, std::initializer_list<Entrada> entradas, bool facturada,
             QVariant pli = QVariant()) {
    int uds = 0;
    for (const Entrada& e : entradas) uds += e.uds;
    s.bd.Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_ALB_ID, ALI_PRD_ID, ALI_PLI_ID, ALI_NOMBRE, ALI_UNIDADES) "
                  "VALUES (?, ?, ?, ?, ?, ?)", {id, alb, prd, pli, QStringLiteral("Linea %1").arg(id), uds});
    for (const Entrada& e : entradas)
      s.bd.Ejecutar("INSERT INTO CO_ALI_ENTRADAS (ALE_ID, ALE_EMP_ID, ALE_ALB_ID, ALE_ALI_ID, ALE_UNIDADES) VALUES (?, ?, ?, ?, ?)",
                    {e.id, e.emp, alb, id, e.uds});
    if (facturada)
      s.bd.Ejecutar("INSERT INTO CO_FAC_LINEAS (FLI_ID, FLI_FAC_ID, FLI_ALI_ID, FLI_CONCEPTO, FLI_UNIDADES) "
                    "VALUES (?, ?, ?, 'Linea', ?)", {id, kFactura, id, uds});
  }
  // Folds a one-column query into a single comma-separated string, so a set of rows is compared in
  // one expectation. The query must name its column X, and carries its own ORDER BY when several
  // rows are expected. No rows give an empty string.
  QString Lista(const char* sql, const QVariantList& v = {}) {
    return s.bd.Valor(QStringLiteral("SELECT LIST(X, ',') FROM (%1)").arg(QString::fromLatin1(sql)), v).toString();
  }
  // The procedure name is quoted because it has mixed case, and Firebird folds unquoted names to
  // upper case. The stock is that of one product in one shop.
  int Stock(qint64 prd, qint64 emp) {
    return s.bd.Valor("SELECT STOCK FROM \"PRD_Stock\"(?, ?, NULL)", {prd, emp}).toInt();
  }
  // Reads the model and not the painted cells, so rows scrolled out of view count too. The values
  // come in grid order, and the position of a value is its row number.
  static QStringList Columna(TGridDatos* g, const char* campo) {
    QStringList out;
    auto* m = g->Modelo();
    for (int i = 0; i < m->rowCount(); ++i) out << m->data(m->index(i, g->Columna(QString::fromLatin1(campo)))).toString();
    return out;
  }
  // Makes a note current as a user would, by clicking its number. The merge button acts on the
  // current row, so this comes before pressing it.
  static void Fila(TfrmGestion* l, const QString& numero) {
    TGridDatos* g = l->gridResultats;
    const int r = Columna(g, "ALB_NUMERO").indexOf(numero);
    ASSERT_GE(r, 0) << numero.toStdString();
    QApplication::setActiveWindow(l->window());
    // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // view around it.
    const QRect rect = g->Vista()->visualRect(g->Modelo()->index(r, g->Columna("ALB_NUMERO")));
    QTest::mouseClick(g->Vista()->viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
  }
  // Answers the merge picker: records what it offers, then picks that note with the arrow keys
  // and Enter (or cancels when empty).
  std::function<int(QDialog*)> Elegir(QString numero, QStringList* ofrecidos, QString* titulo) {
    // The lambda runs later, when the dialog opens, so it copies the number and both pointers. The
    // strings they point to must outlive the merge click.
    return [=](QDialog* d) {
      auto* b = qobject_cast<TfrmBuscarFitxa*>(d);
      EXPECT_NE(b, nullptr);
      // A dialog of another kind is recorded as a failure and rejected, which lets the test go on
      // without using a null pointer.
      if (!b) return int(QDialog::Rejected);
      *titulo = d->windowTitle();
      *ofrecidos = Columna(b->gridDatos, "ALB_NUMERO");
      QWidget* vista = b->gridDatos->Vista();
      if (numero.isEmpty()) {
        QTest::mouseClick(b->btnCancelar, Qt::LeftButton);
        return d->result();
      }
      const int fila = ofrecidos->indexOf(numero);
      EXPECT_GE(fila, 0);
      // Starting from row 0 makes the number of Down presses equal to the row index: C-73 is
      // second in the offered list, so it takes one press.
      b->gridDatos->SeleccionarFila(0);
      for (int i = 0; i < fila; ++i) QTest::keyClick(vista, Qt::Key_Down);
      QTest::keyClick(vista, Qt::Key_Return);
      return d->result();
    };
  }

  // Declared before the session so that it is destroyed after it, and the settings folder lasts as
  // long as anything that may write there.
  QTemporaryDir ajustes_;
  TSesionPrueba s;
  qint64 a = 0, o = 0;
};

// The whole successful path, checked on three sides: what the dialogs said, what the tables hold,
// and what the list shows afterwards.
TEST_F(FusionAlbaranes, ElAlbaranElegidoPasaConTodoAlActualYDesaparece) {
  // Stocks are taken before the merge and compared after it. The liquid is read in both shops
  // because its two units were received in different ones.
  const int stockLenteA = Stock(kLente, a), stockLiquidoA = Stock(kLiquido, a), stockLiquidoO = Stock(kLiquido, o);
  // 2 + 3 received, less the return's 1, plus the closed note's 1.
  ASSERT_EQ(stockLenteA, 5);
  auto* l = TfrmGestion::MostrarGestion<TfrmCompras_Albaranes_Gestion>(nullptr);
  TRespondedorPrueba r;
  QStringList ofrecidos;
  QString titulo;
  r.AlDialogo(Elegir("A-71", &ofrecidos, &titulo));
  r.Respuestas({Respuesta::Si});
  Fila(l, "B-72");
  ASSERT_ALCANZABLE(l->btnFusionarAlbaranes);
  QTest::mouseClick(l->btnFusionarAlbaranes, Qt::LeftButton);
  QApplication::processEvents();

  EXPECT_EQ(titulo, "Seleccionar Albarán con el que Fusionar");
  // The picker leaves out only the current note. Notes that cannot be merged with it are still
  // offered, since it is the database procedure that refuses them.
  EXPECT_EQ(ofrecidos, (QStringList{"A-71", "C-73", "D-74", "E-75", "F-76"}));
  ASSERT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
  EXPECT_EQ(r.Mensajes()[0].texto, "¿ Desea fusionar estos dos Albaranes ?\n - Origen: A-71(01/12/2026)\n"
                                   " - Destino: B-72(02/12/2026)");
  // The origin is gone; its lines and entries, keys and all, are the destination's.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_ALBARANES WHERE ALB_ID = 71").toInt(), 0);
  // The old keys must survive. Lines copied under new keys would leave the invoice line pointing
  // at a line that went away with A-71.
  EXPECT_EQ(Lista("SELECT ALI_ID X FROM CO_ALB_LINEAS WHERE ALI_ALB_ID = 72 ORDER BY 1"), "711,712,721");
  EXPECT_EQ(Lista("SELECT ALE_ID X FROM CO_ALI_ENTRADAS WHERE ALE_ALB_ID = 72 ORDER BY 1"), "7111,7121,7122,7211");
  EXPECT_EQ(s.bd.Valor("SELECT ALB_TOTAL_UNIDADES FROM CO_ALBARANES WHERE ALB_ID = 72").toInt(), 7);
  // The invoice line and the order line still name the line they named.
  EXPECT_EQ(s.bd.Valor("SELECT L.ALI_ALB_ID FROM CO_FAC_LINEAS F JOIN CO_ALB_LINEAS L ON L.ALI_ID = F.FLI_ALI_ID "
                       "WHERE F.FLI_ID = 711").toLongLong(), 72);
  EXPECT_EQ(s.bd.Valor("SELECT ALI_PLI_ID FROM CO_ALB_LINEAS WHERE ALI_ID = 712").toLongLong(), 811);
  EXPECT_EQ(s.bd.Valor("SELECT PENDIENTES FROM CO_PLI_PENDIENTES WHERE PLI_ID = 811").toInt(), 0);
  EXPECT_EQ(Stock(kLente, a), stockLenteA);
  EXPECT_EQ(Stock(kLiquido, a), stockLiquidoA);
  EXPECT_EQ(Stock(kLiquido, o), stockLiquidoO);
  // The list was read again on the destination.
  EXPECT_EQ(Columna(l->gridResultats, "ALB_NUMERO"), (QStringList{"B-72", "C-73", "D-74", "E-75", "F-76"}));
  EXPECT_EQ(l->ClaveActual().toLongLong(), 72);
  // value(0) gives an empty string when the list has no rows, so an empty grid fails the
  // comparison without reading out of range.
  EXPECT_EQ(Columna(l->gridResultats, "ALB_TOTAL_UNIDADES").value(0), "7");
}

// The two ways of backing out: cancelling the picker, after which no question may appear, and
// choosing A-71 but answering No to the question.
TEST_F(FusionAlbaranes, SinElegirOSinConfirmarNadaCambia) {
  auto* l = TfrmGestion::MostrarGestion<TfrmCompras_Albaranes_Gestion>(nullptr);
  // A picture of which note owns each line, such as 71:711,71:712,72:721. Comparing it later shows
  // a moved, lost or added line at once.
  const QString antes = Lista("SELECT ALI_ALB_ID || ':' || ALI_ID X FROM CO_ALB_LINEAS ORDER BY ALI_ID");
  for (bool elegir : {false, true}) {
    SCOPED_TRACE(elegir);
    TRespondedorPrueba r;
    QStringList ofrecidos;
    QString titulo;
    r.AlDialogo(Elegir(elegir ? "A-71" : "", &ofrecidos, &titulo));
    // An answer is queued only when a question is due; on the cancelled pass the message count
    // must stay at zero.
    if (elegir) r.Respuestas({Respuesta::No});
    Fila(l, "B-72");
    QTest::mouseClick(l->btnFusionarAlbaranes, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(r.Mensajes().size(), elegir ? 1u : 0u) << r.Textos().join('|').toStdString();
    EXPECT_EQ(Lista("SELECT ALI_ALB_ID || ':' || ALI_ID X FROM CO_ALB_LINEAS ORDER BY ALI_ID"), antes);
  }
}

// Calls the procedure directly, so the rules are proved in the database itself and not in the
// window, then repeats one refusal through the list to see how the user is told.
TEST_F(FusionAlbaranes, LaBaseDeDatosRechazaLasFusionesQueMezclanAlbaranesDistintos) {
  struct Caso { QVariant origen, destino; const char* excepcion; };
  // Returns and closed notes are tried on both sides, since either note may be the one that breaks
  // the rule. The invalid cases are a note into itself, a key that does not exist and a null.
  const Caso casos[] = {
      {73, 72, "ALB_FUSION_DISTINTOS"},   // another supplier
      {75, 72, "ALB_FUSION_DISTINTOS"},   // another group
      {74, 72, "ALB_FUSION_DEVOLUCION"},  // a return into an ordinary note
      {72, 74, "ALB_FUSION_DEVOLUCION"},  // and the other way
      {76, 72, "ALB_FUSION_CERRADO"},
      {72, 76, "ALB_FUSION_CERRADO"},
      {72, 72, "ALB_FUSION_INVALIDA"},
      {999, 72, "ALB_FUSION_INVALIDA"},
      {QVariant(), 72, "ALB_FUSION_INVALIDA"},
  };
  const QString antes = Lista("SELECT ALI_ALB_ID || ':' || ALI_ID X FROM CO_ALB_LINEAS ORDER BY ALI_ID");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.excepcion + (" " + c.origen.toString() + "->" + c.destino.toString()).toStdString());
    QSqlQuery q(s.bd.Conexion());
    ASSERT_TRUE(q.prepare("EXECUTE PROCEDURE ALB_Fusionar(?, ?)"));
    // A null origin is bound with its type, so the driver receives a null 64-bit integer and not
    // an invalid variant.
    q.addBindValue(c.origen.isNull() ? QVariant(QMetaType::fromType<qint64>()) : c.origen);
    q.addBindValue(c.destino);
    EXPECT_FALSE(q.exec());
    EXPECT_TRUE(q.lastError().databaseText().contains(c.excepcion)) << q.lastError().databaseText().toStdString();
  }
  EXPECT_EQ(Lista("SELECT ALI_ALB_ID || ':' || ALI_ID X FROM CO_ALB_LINEAS ORDER BY ALI_ID"), antes);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_ALBARANES").toInt(), 6);

  // From the list, the refusal is said and both notes stay.
  auto* l = TfrmGestion::MostrarGestion<TfrmCompras_Albaranes_Gestion>(nullptr);
  TRespondedorPrueba r;
  QStringList ofrecidos;
  QString titulo;
  r.AlDialogo(Elegir("C-73", &ofrecidos, &titulo));
  r.Respuestas({Respuesta::Si});
  Fila(l, "B-72");
  QTest::mouseClick(l->btnFusionarAlbaranes, Qt::LeftButton);
  QApplication::processEvents();
  // The question comes first and the refusal second, so the refusal is message 1. It appears only
  // after Si, because the rule is checked when the merge runs.
  ASSERT_EQ(r.Mensajes().size(), 2u) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(r.Mensajes()[1].texto.contains("Solo se pueden fusionar Albaranes del mismo Proveedor")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Lista("SELECT ALI_ALB_ID || ':' || ALI_ID X FROM CO_ALB_LINEAS ORDER BY ALI_ID"), antes);
  EXPECT_EQ(Columna(l->gridResultats, "ALB_NUMERO").size(), 6);
}

// Merging deletes the origin note, so it needs the right to delete. The button stays reachable
// without that right, and the refusal comes on pressing it, before the picker opens.
TEST_F(FusionAlbaranes, FusionarPideElDerechoDeEliminarYNoSeOfreceAlElegir) {
  ProveedorDerechosAccion() = [] {
    TDerechos d = TDerechos::Todos();
    d.Eliminar = false;
    return d;
  };
  auto* l = TfrmGestion::MostrarGestion<TfrmCompras_Albaranes_Gestion>(nullptr);
  TRespondedorPrueba r;  // no picker may open
  Fila(l, "B-72");
  ASSERT_ALCANZABLE(l->btnFusionarAlbaranes);
  QTest::mouseClick(l->btnFusionarAlbaranes, Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(r.Mensajes()[0].texto, "No tiene Derechos para acceder a esta Opción");
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_ALBARANES").toInt(), 6);

  // Full rights come back first, so that the hidden buttons checked next are due to the selection
  // mode and not to a missing right.
  ProveedorDerechosAccion() = [] { return TDerechos::Todos(); };
  auto* p = TfrmGestion::CreateSeleccion<TfrmCompras_Albaranes_Gestion>(nullptr, [](qint64) {});
  // isVisibleTo asks whether the button would show if its window did. isVisible would also be
  // false for a window that is not on screen, and would prove nothing.
  EXPECT_FALSE(p->btnFusionarAlbaranes->isVisibleTo(p));
  EXPECT_FALSE(p->btnEliminar->isVisibleTo(p));
}

// Each workstation tries to delete the note the other wants to keep. Whatever the timing, the
// first merge wins and the second fails, so the pair never vanishes and no line is lost.
TEST_F(FusionAlbaranes, DosPuestosQueFusionanCruzadosDejanUnSoloAlbaranConTodasLasLineas) {
  struct Caso { const char* nombre; TOrdenDosPuestos orden; const char* errorSegundo; };
  // While the merges overlap, the second is told the notes are busy. Once the first has finished,
  // X no longer exists and the second names an invalid note.
  const Caso casos[] = {
      {"the second waits on the first's locks", TOrdenDosPuestos::EsperaAlPrimero, "ALB_FUSION_OCUPADA"},
      {"the second began before the first committed", TOrdenDosPuestos::EmpiezaAntesDelPrimero, "ALB_FUSION_OCUPADA"},
      {"one after the other", TOrdenDosPuestos::DespuesDelPrimero, "ALB_FUSION_INVALIDA"},
  };
  // Each pass moves on by ten, so its keys stay clear of earlier passes and of the fixture's
  // notes. With x = 1000, the lines of X are 10001 and 10002, and its first entry is 100001.
  qint64 base = 1000;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // A fresh pair: X with two lines, Y with one.
    const qint64 x = base, y = base + 1;
    base += 10;
    Nota(x, kSur, 2, "X", "2026-12-10");
    Nota(y, kSur, 2, "Y", "2026-12-11");
    Linea(x * 10 + 1, x, kLente, {{x * 100 + 1, a, 1}}, false);
    Linea(x * 10 + 2, x, kLiquido, {{x * 100 + 2, o, 2}}, false);
    Linea(y * 10 + 1, y, kLente, {{y * 100 + 1, a, 4}}, false);

    // Y into X on the other workstation, while this one merges X into Y.
    TFusionesDosPuestos r;
    // A fatal assertion inside the helper only leaves the helper; this wrapper also stops the
    // test, so r is not read half filled.
    ASSERT_NO_FATAL_FAILURE(FusionarEnDosPuestos(s.bd.Conexion(), "ALB_Fusionar", {x, y}, {y, x}, c.orden, &r));
    EXPECT_TRUE(r.primera) << r.errorPrimera.toStdString();
    EXPECT_FALSE(r.segunda);
    EXPECT_TRUE(r.errorServidorSegunda.contains(c.errorSegundo)) << r.errorServidorSegunda.toStdString();
    // One note left, holding every line and entry of both.
    EXPECT_EQ(Lista("SELECT ALB_ID X FROM CO_ALBARANES WHERE ALB_ID IN (?, ?)", {x, y}), QString::number(y));
    EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_ALB_LINEAS WHERE ALI_ALB_ID = ?", {y}).toInt(), 3);
    EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM CO_ALI_ENTRADAS WHERE ALE_ALB_ID = ?", {y}).toInt(), 3);
    // 1 + 2 units from X and 4 from Y.
    EXPECT_EQ(s.bd.Valor("SELECT ALB_TOTAL_UNIDADES FROM CO_ALBARANES WHERE ALB_ID = ?", {y}).toInt(), 7);
  }
}

}  // namespace
