// The purchasing lists driven like a person: the delivery-note list's shop, supplier, "to
// invoice" and confidential mode over notes of two shops with entries in a third, the returns
// list alike, the order picker the delivery note opens (pending orders only, its conditions kept
// when a supplier is chosen) and an order that cannot be deleted once received.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Globales.h"
#include "frame/data/Temporal.h"
#include "frame/forms/Grid.h"
#include "purchasing/Compras_Abonos_Gestion.h"
#include "purchasing/Compras_Albaran.h"
#include "purchasing/Compras_Albaranes_Gestion.h"
#include "purchasing/Compras_Pedidos_Gestion.h"
#include "purchasing/Ventanas_Compras.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in the namespace that
// holds QString. With it a failed comparison, lists of QString included, prints readable text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& t, std::ostream* os) { *os << '"' << t.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kSur = 900, kNorte = 901;  // suppliers
constexpr qint64 kFactura = 501;
constexpr qint64 kNota = 79;  // an empty note of kSur's lenses, for "Añadir Pedido"

class ListasDeCompra : public ::testing::Test {
 protected:
  // The settings path is redirected before the session starts, so window settings go to the
  // temporary folder. The globals set at the end are saved first, because TearDown puts them back
  // for the tests that follow.
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, ajustes_.path());
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    // Shop a is one the database already has. The other two take IDs 9000 and 9001 above it, and
    // the tests refer to them by the trade names given here.
    a = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    b = a + 9000;
    c = a + 9001;
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Alameda' WHERE ID = ?", {a});
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Bulevar')", {b});
    s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL) VALUES (?, 'Centro')", {c});
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) "
                  "VALUES (?, 0, 'Lentes Sur', 'Lentes Sur SL')", {kSur});
    s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, ID_EMPRESA, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) "
                  "VALUES (?, 0, 'Monturas Norte', 'Monturas Norte SA')", {kNorte});
    // The one invoice: Linea hangs the invoice lines of both suppliers' notes from it when asked
    // for an invoiced line.
    s.bd.Ejecutar("INSERT INTO CO_FACTURAS (FAC_ID, FAC_EMP_ID, FAC_PRV_ID, FAC_FES_ID, FAC_FECHA, FAC_NUMERO) "
                  "VALUES (?, ?, ?, 1, CURRENT_DATE, 'F-1')", {kFactura, a, kSur});
    // Orders: 81 all received, 82 one of two lines received, 83 of the other supplier, 84 of
    // frames; all pending but 81.
    auto pedido = [&](qint64 id, qint64 prv, int grupo) {
      // The number comes from the ID, so order 82 shows as P-82 in the lists.
      s.bd.Ejecutar("INSERT INTO CO_PEDIDOS (PED_ID, PED_EMP_ID, PED_PRV_ID, PED_PRG_ID, PED_FECHA, PED_NUMERO) "
                    "VALUES (?, ?, ?, ?, CURRENT_DATE, ?)", {id, a, prv, grupo, QStringLiteral("P-%1").arg(id)});
    };
    auto lineaPedido = [&](qint64 id, qint64 ped, qint64 prv, int grupo, int uds) {
      s.bd.Ejecutar("INSERT INTO CO_PED_LINEAS (PLI_ID, PLI_PED_ID, PLI_PRV_ID, PLI_PRG_ID, PLI_NOMBRE, PLI_UNIDADES) "
                    "VALUES (?, ?, ?, ?, ?, ?)", {id, ped, prv, grupo, QStringLiteral("Linea %1").arg(id), uds});
    };
    pedido(81, kSur, 2);
    lineaPedido(811, 81, kSur, 2, 2);
    pedido(82, kSur, 2);
    lineaPedido(821, 82, kSur, 2, 1);
    lineaPedido(822, 82, kSur, 2, 1);
    pedido(83, kNorte, 2);
    lineaPedido(831, 83, kNorte, 2, 1);
    pedido(84, kSur, 1);
    lineaPedido(841, 84, kSur, 1, 1);
    // Notes: N-71 of Alameda, one line invoiced and one not, receiving 811 and 821; N-72 of
    // Bulevar, all invoiced, entered in Centro; N-73 of Bulevar, nothing invoiced; N-74 of
    // Centro, no lines; the returns R-75 (invoiced) and R-76 (not).
    Nota(71, a, kSur, "N-71");
    Linea(711, 71, a, 2, true);
    Linea(712, 71, a, 1, false);
    Linea(713, 71, a, 2, false, 811);
    Linea(714, 71, a, 1, false, 821);
    Nota(72, b, kSur, "N-72");
    // The note belongs to shop b but its entry is in shop c, which is what makes N-72 appear under
    // both Bulevar and Centro.
    Linea(721, 72, c, 1, true);
    Nota(73, b, kNorte, "N-73");
    Linea(731, 73, b, 3, false);
    Nota(74, c, kNorte, "N-74");
    Nota(75, a, kSur, "R-75");
    // Negative units are what make a note a return; the R- in its number is just a label for the
    // reader.
    Linea(751, 75, a, -2, true);
    Nota(76, b, kNorte, "R-76");
    Linea(761, 76, b, -1, false);
    // It has no lines, so it shows in the plain list but in neither the "to invoice" nor the
    // confidential one.
    Nota(kNota, a, kSur, "N-79");
    ASSERT_TRUE(s.Iniciar());
    modulo_ = std::make_unique<TdmTMP>(nullptr);
    RegistrarVentanasCompras();
    // Without an MDI area the windows open as top-level ones, which is where Ventana and TearDown
    // look for them.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    nivelPrevio_ = NivelSeguridad;
    NivelSeguridad = 5;  // the shop combo is open to the highest level only
    confidencialPrevio_ = ModoConfidencial;
  }
  // Windows go first, then the data module they may be using, and the globals last. Changing this
  // order would leave open windows working with a module already destroyed.
  void TearDown() override {
    // topLevelWidgets returns a list by value, so closing windows does not alter the list being
    // walked. Forms and lists have different closing methods, hence the two casts.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
      if (auto* g = qobject_cast<TfrmGestion*>(w)) g->Cerrar();
    }
    // processEvents does not run deferred deletions, so they are sent explicitly here; otherwise
    // closed windows would still exist when the module goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    modulo_.reset();
    NivelSeguridad = nivelPrevio_;
    ModoConfidencial = confidencialPrevio_;
  }
  // The group is fixed at 2, so the picker opened from kNota is limited to orders of that group.
  void Nota(qint64 id, qint64 emp, qint64 prv, const char* numero) {
    s.bd.Ejecutar("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_FECHA, ALB_NUMERO) "
                  "VALUES (?, ?, ?, 2, CURRENT_DATE, ?)", {id, emp, prv, QString::fromLatin1(numero)});
  }
  // A line of the note with its one entry, in shop emp.
  void Linea(qint64 id, qint64 alb, qint64 emp, int uds, bool facturada, QVariant pli = QVariant()) {
    // The same ID serves the line, its entry and its invoice line, as each lives in a table of its
    // own. An invalid QVariant for pli is bound as NULL: a line that came from no order.
    s.bd.Ejecutar("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_ALB_ID, ALI_PLI_ID, ALI_NOMBRE, ALI_UNIDADES) VALUES (?, ?, ?, ?, ?)",
                  {id, alb, pli, QStringLiteral("Linea %1").arg(id), uds});
    s.bd.Ejecutar("INSERT INTO CO_ALI_ENTRADAS (ALE_ID, ALE_EMP_ID, ALE_ALB_ID, ALE_ALI_ID, ALE_UNIDADES) VALUES (?, ?, ?, ?, ?)",
                  {id, emp, alb, id, uds});
    // A line counts as invoiced when an invoice line points to it, so leaving this row out is all
    // it takes to make it pending.
    if (facturada)
      s.bd.Ejecutar("INSERT INTO CO_FAC_LINEAS (FLI_ID, FLI_FAC_ID, FLI_ALI_ID, FLI_CONCEPTO, FLI_UNIDADES) "
                    "VALUES (?, ?, ?, 'Linea', ?)", {id, kFactura, id, uds});
  }
  // Drives the combo with the arrow keys, as a user would, so the signals of a real choice are
  // emitted. Being void lets it use ASSERT, but a failure here returns only from the helper and
  // the test goes on.
  static void Elegir(QComboBox* c, const QString& texto) {
    QApplication::setActiveWindow(c->window());
    ASSERT_TRUE(c->isEnabled() && c->isVisible()) << c->objectName().toStdString();
    c->setFocus();
    // An entry that is not there gives -1 and is stopped by the next check. Otherwise index 3
    // chosen from index 1 takes two presses of Down, and the way back takes Up.
    const int i = c->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    while (c->currentIndex() < i) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > i) QTest::keyClick(c, Qt::Key_Up);
    QApplication::processEvents();
  }
  static void Marcar(QCheckBox* c, bool marcado) {
    // A click toggles the box, so clicking one already in the wanted state would undo it.
    if (c->isChecked() == marcado) return;
    ASSERT_ALCANZABLE(c);
    // Clicks near the left edge, where the box itself is drawn. The centre of a stretched check
    // box can fall beyond its label, where a click does nothing.
    QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(4, c->height() / 2));
    QApplication::processEvents();
  }
  // The column as the grid shows it, top to bottom.
  static QStringList Columna(TfrmGestion* l, const char* campo) {
    QStringList out;
    TGridDatos* g = l->gridResultats;
    auto* m = g->Modelo();
    // Goes through the model in row order, so comparisons against this list check the sorting as
    // well as the contents. The grid's own Columna turns the field name into a column index.
    for (int i = 0; i < m->rowCount(); ++i) out << m->data(m->index(i, g->Columna(QString::fromLatin1(campo)))).toString();
    return out;
  }
  // Clicks the grid's row showing that text in the column.
  static void Fila(TfrmGestion* l, const char* campo, const QString& texto) {
    // The position in the list is also the model row, because Columna adds one text per row from
    // row 0. With repeated texts the first one is taken.
    const int r = Columna(l, campo).indexOf(texto);
    ASSERT_GE(r, 0) << texto.toStdString();
    TGridDatos* g = l->gridResultats;
    QApplication::setActiveWindow(l->window());
    // visualRect answers in viewport coordinates, so the click has to go to the viewport and not
    // to the view around it.
    const QRect rect = g->Vista()->visualRect(g->Modelo()->index(r, g->Columna(QString::fromLatin1(campo))));
    QTest::mouseClick(g->Vista()->viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
  }
  // Gives the first visible window of type T, or null. The visibility test leaves out windows
  // already closed but still awaiting deletion.
  template <class T> static T* Ventana() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = qobject_cast<T*>(w); v && v->isVisible()) return v;
    return nullptr;
  }
  int Cuenta(const char* sql, const QVariantList& v = {}) { return s.bd.Valor(QString::fromLatin1(sql), v).toInt(); }

  // Members are destroyed in reverse order, so the settings folder outlives the session declared
  // after it.
  QTemporaryDir ajustes_;
  TSesionPrueba s;
  std::unique_ptr<TdmTMP> modulo_;
  qint64 a = 0, b = 0, c = 0;
  int nivelPrevio_ = 0;
  bool confidencialPrevio_ = false;
};

TEST_F(ListasDeCompra, LosAlbaranesSeFiltranPorOpticaConSusEntradasProveedorPendienteYModoConfidencial) {
  struct Caso {
    const char* optica;  // shop combo entry
    const char* proveedor;
    bool pendiente, confidencial;
    QStringList numeros;
  };
  const char* todas = "(Todas)";
  const char* ninguno = "(Seleccione un Proveedor)";
  // Numbers are expected in note ID order. "Pendiente" wants a line not invoiced and the
  // confidential mode an invoiced one: N-71 has both kinds and passes with both on, while N-74 and
  // N-79 have no lines and pass neither. Centro with "pendiente" is empty because N-72 is fully
  // invoiced and N-74 has nothing to invoice.
  const Caso casos[] = {
      {todas, ninguno, false, false, {"N-71", "N-72", "N-73", "N-74", "R-75", "R-76", "N-79"}},
      {"Alameda", ninguno, false, false, {"N-71", "R-75", "N-79"}},
      {"Bulevar", ninguno, false, false, {"N-72", "N-73", "R-76"}},
      // A note of another shop with an entry here belongs here too.
      {"Centro", ninguno, false, false, {"N-72", "N-74"}},
      {todas, "Lentes Sur", false, false, {"N-71", "N-72", "R-75", "N-79"}},
      {todas, ninguno, true, false, {"N-71", "N-73", "R-76"}},
      {todas, ninguno, false, true, {"N-71", "N-72", "R-75"}},
      {"Centro", ninguno, true, false, {}},
      {"Bulevar", "Monturas Norte", true, false, {"N-73", "R-76"}},
      {todas, ninguno, true, true, {"N-71"}},
      {"Alameda", "Lentes Sur", false, true, {"N-71", "R-75"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.optica) + " / " + k.proveedor + (k.pendiente ? " / pendiente" : "") +
                 (k.confidencial ? " / confidencial" : ""));
    // Set before the list is created, so the window is built and filled under the mode being
    // tested.
    ModoConfidencial = k.confidencial;
    auto* l = TfrmGestion::MostrarGestion<TfrmCompras_Albaranes_Gestion>(nullptr);
    EXPECT_EQ(l->windowTitle(), "Gestión de Albaranes de Compra");
    Elegir(l->cmbOptica, QString::fromUtf8(k.optica));
    Elegir(l->cmbProveedor, QString::fromUtf8(k.proveedor));
    Marcar(l->chkPendienteFacturar, k.pendiente);
    // No search button is pressed: the changes to the combos and the check box must have refreshed
    // the grid by themselves.
    EXPECT_EQ(Columna(l, "ALB_NUMERO"), k.numeros);
    l->Cerrar();
    // Deletes the closed list now, so each case starts from a new window and no earlier one reacts
    // to the next case's changes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ListasDeCompra, LasDevolucionesSonLasDeUnidadesNegativasPorProveedorYModoConfidencial) {
  struct Caso {
    const char* optica;
    const char* proveedor;
    bool confidencial;
    QStringList numeros;
    QStringList unidades;
  };
  // Monturas Norte in confidential mode gives nothing, since its one return, R-76, is not
  // invoiced. N-73 is also of that supplier but its units are positive, so it appears in no case.
  const Caso casos[] = {
      {"(Todas)", "(Seleccione un Proveedor)", false, {"R-75", "R-76"}, {"-2", "-1"}},
      {"(Todas)", "(Seleccione un Proveedor)", true, {"R-75"}, {"-2"}},
      {"(Todas)", "Monturas Norte", false, {"R-76"}, {"-1"}},
      {"(Todas)", "Monturas Norte", true, {}, {}},
      {"Alameda", "(Seleccione un Proveedor)", false, {"R-75"}, {"-2"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::string(k.optica) + " / " + k.proveedor + (k.confidencial ? " / confidencial" : ""));
    ModoConfidencial = k.confidencial;
    auto* l = TfrmGestion::MostrarGestion<TfrmCompras_Abonos_Gestion>(nullptr);
    EXPECT_EQ(l->windowTitle(), "Gestión de Abonos-Devoluciones");
    Elegir(l->cmbOptica, QString::fromUtf8(k.optica));
    Elegir(l->cmbProveedor, QString::fromUtf8(k.proveedor));
    EXPECT_EQ(Columna(l, "ALB_NUMERO"), k.numeros);
    // The total keeps its sign: the single line of R-75, with -2 units, shows as -2.
    EXPECT_EQ(Columna(l, "ALB_TOTAL_UNIDADES"), k.unidades);
    l->Cerrar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ListasDeCompra, UnaDevolucionNuevaEntraSusProductosEnNegativo) {
  auto* l = TfrmGestion::MostrarGestion<TfrmCompras_Abonos_Gestion>(nullptr);
  ASSERT_ALCANZABLE(l->btnAlta);
  QTest::mouseClick(l->btnAlta, Qt::LeftButton);
  auto* f = Ventana<TfrmCompras_Albaran>();
  ASSERT_NE(f, nullptr);
  // The list has to pass its return mode on to the note form; the form is the same class that
  // ordinary delivery notes use.
  EXPECT_TRUE(f->ModoDevolucion);
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsInsert);
}

TEST_F(ListasDeCompra, ElSelectorDePedidosSoloOfreceLosPendientesYElegirProveedorConservaElGrupo) {
  // From the note: its supplier and group fix the picker.
  TRespondedorPrueba r;
  auto* f = TfrmFicha::CreateConId<TfrmCompras_Albaran>(nullptr, kNota);
  QApplication::setActiveWindow(f);
  ASSERT_ALCANZABLE(f->btnAnadirPedido);
  QTest::mouseClick(f->btnAnadirPedido, Qt::LeftButton);
  auto* p = Ventana<TfrmCompras_Pedidos_Gestion>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->windowTitle(), "Seleccione un Pedido pendiente de Entrada");
  // One order is left of four: 81 is fully received, 83 is of the other supplier and 84 of another
  // group.
  EXPECT_EQ(Columna(p, "PED_NUMERO"), QStringList{"P-82"});
  EXPECT_FALSE(p->cmbProveedor->isEnabled());
  EXPECT_EQ(p->cmbProveedor->currentText(), "Lentes Sur");
  // The row is made current first, because Return picks the current one.
  Fila(p, "PED_NUMERO", "P-82");
  QTest::keyClick(p->gridResultats->Vista(), Qt::Key_Return);
  QApplication::processEvents();
  // The picker has closed itself after choosing; its deletion is run here before looking for it
  // again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Ventana<TfrmCompras_Pedidos_Gestion>(), nullptr);
  // Only the line still to receive, with its units.
  ASSERT_EQ(f->cdsLineas->RecordCount(), 1);
  EXPECT_EQ(f->cdsLineas->FieldByName("ALI_PLI_ID")->AsLargeInt(), 822);
  EXPECT_EQ(f->cdsLineas->FieldByName("ALE_UNIDADES")->AsInteger(), 1);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();

  // Without a supplier: the combo narrows the pending lens orders and keeps them so.
  auto* l = TfrmGestion::CreateSeleccion<TfrmCompras_Pedidos_Gestion>(nullptr, [](qint64) {});
  // Group 2 with a null supplier leaves the combo free, whereas the picker opened from the note
  // had it locked. Order 84 stays out by group and 81 because it is complete.
  l->PrepararSeleccion(2, QVariant());
  EXPECT_TRUE(l->cmbProveedor->isEnabled());
  // The extra parentheses are needed because the preprocessor would split the macro's arguments at
  // the comma between the braces.
  EXPECT_EQ(Columna(l, "PED_NUMERO"), (QStringList{"P-82", "P-83"}));
  // The steps run on the same window, one after another. The last one removes the supplier again
  // and must return to the first list, without 81 or 84 slipping in.
  struct { const char* proveedor; QStringList pedidos; } pasos[] = {
      {"Lentes Sur", {"P-82"}},
      {"Monturas Norte", {"P-83"}},
      {"(Seleccione un Proveedor)", {"P-82", "P-83"}},
  };
  for (const auto& paso : pasos) {
    SCOPED_TRACE(paso.proveedor);
    Elegir(l->cmbProveedor, QString::fromUtf8(paso.proveedor));
    EXPECT_EQ(Columna(l, "PED_NUMERO"), paso.pedidos);
  }
  // Browsing, every order is there whatever it received.
  auto* g = TfrmGestion::MostrarGestion<TfrmCompras_Pedidos_Gestion>(nullptr);
  EXPECT_EQ(g->windowTitle(), "Gestión de Pedidos de Compra");
  EXPECT_EQ(Columna(g, "PED_NUMERO"), (QStringList{"P-81", "P-82", "P-83", "P-84"}));
  Elegir(g->cmbProveedor, "Lentes Sur");
  // Order 84 appears here, unlike in the picker, because browsing puts no condition on the group.
  EXPECT_EQ(Columna(g, "PED_NUMERO"), (QStringList{"P-81", "P-82", "P-84"}));
}

TEST_F(ListasDeCompra, UnPedidoConProductosRecibidosNoSeEliminaYLoDice) {
  auto* l = TfrmGestion::MostrarGestion<TfrmCompras_Pedidos_Gestion>(nullptr);
  {
    TRespondedorPrueba r;
    // One answer is queued, for the confirmation; what follows the "yes" is an error message.
    r.Respuestas({Respuesta::Si});
    Fila(l, "PED_NUMERO", "P-81");
    ASSERT_ALCANZABLE(l->btnEliminar);
    QTest::mouseClick(l->btnEliminar, Qt::LeftButton);
    QApplication::processEvents();
    // ASSERT rather than EXPECT, because the lines below index both messages.
    ASSERT_EQ(r.Mensajes().size(), 2u) << r.Textos().join('|').toStdString();
    EXPECT_EQ(r.Mensajes()[0].texto, "¿ Está seguro que desea eliminar esta Ficha ?");
    EXPECT_EQ(r.Mensajes()[1].tipo, TipoMensaje::Error);
    EXPECT_TRUE(r.Mensajes()[1].texto.startsWith("No se ha podido eliminar el Pedido,")) << r.Textos().join('|').toStdString();
    EXPECT_TRUE(r.Mensajes()[1].texto.endsWith("algunos productos ya han entrado en un Albarán de Entrega"));
    // The line of order 81 must survive too: a refusal that had already removed the lines would
    // leave an empty order.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_PED_LINEAS WHERE PLI_PED_ID = 81"), 1);
    EXPECT_EQ(Columna(l, "PED_NUMERO"), (QStringList{"P-81", "P-82", "P-83", "P-84"}));
  }
  {
    // A new responder starts with no messages, so the count below belongs to this deletion alone.
    TRespondedorPrueba r;
    r.Respuestas({Respuesta::Si});
    Fila(l, "PED_NUMERO", "P-83");
    QTest::mouseClick(l->btnEliminar, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
    // Order 83 has a line but nothing received against it, so the question is the one message and
    // the order goes.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_PEDIDOS WHERE PED_ID = 83"), 0);
    EXPECT_EQ(Columna(l, "PED_NUMERO"), (QStringList{"P-81", "P-82", "P-84"}));
  }
}

TEST_F(ListasDeCompra, EliminarUnAlbaranLoBorraConSusLineasYUnoFacturadoSeQueda) {
  auto* l = TfrmGestion::MostrarGestion<TfrmCompras_Albaranes_Gestion>(nullptr);
  // Both notes used here belong to Bulevar, so the list is opened to every shop before taking the
  // reference column.
  Elegir(l->cmbOptica, "(Todas)");
  const QStringList antes = Columna(l, "ALB_NUMERO");
  {
    // Invoiced: the server refuses and says why; nothing goes.
    TRespondedorPrueba r;
    r.Respuestas({Respuesta::Si});
    Fila(l, "ALB_NUMERO", "N-72");
    ASSERT_ALCANZABLE(l->btnEliminar);
    QTest::mouseClick(l->btnEliminar, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(r.Mensajes().size(), 2u) << r.Textos().join('|').toStdString();
    EXPECT_EQ(r.Mensajes()[0].texto, "¿ Desea eliminar este Albarán ?");
    EXPECT_EQ(r.Mensajes()[1].tipo, TipoMensaje::Error);
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALB_LINEAS WHERE ALI_ALB_ID = 72"), 1);
    EXPECT_EQ(Columna(l, "ALB_NUMERO"), antes);
  }
  {
    TRespondedorPrueba r;
    r.Respuestas({Respuesta::Si});
    Fila(l, "ALB_NUMERO", "N-73");
    // This time the deletion is asked for with F4 from the grid, which must lead to the same
    // question as the button.
    QTest::keyClick(l->gridResultats->Vista(), Qt::Key_F4);
    QApplication::processEvents();
    EXPECT_EQ(r.Mensajes().size(), 1u) << r.Textos().join('|').toStdString();
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALBARANES WHERE ALB_ID = 73"), 0);
    // The entries are checked apart from the note, as they are rows of another table that must go
    // with it.
    EXPECT_EQ(Cuenta("SELECT COUNT(*) FROM CO_ALI_ENTRADAS WHERE ALE_ALB_ID = 73"), 0);
    // Derived from the earlier list, so the check also proves that the other notes kept their
    // places.
    QStringList despues = antes;
    despues.removeAll("N-73");
    EXPECT_EQ(Columna(l, "ALB_NUMERO"), despues);
  }
}

}  // namespace
