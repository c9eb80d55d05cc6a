// The settings window over the real settings row, a real Lentora.ini and the lens makers'
// supplier rows: what typing, clicking and choosing in each control stores, the rules between
// controls, and the side tables saved by their "Guardar Cambios".
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "frame/admin/Config.h"
#include "frame/admin/Ventanas_Marco.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/forms/Grid.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// gtest finds PrintTo through the namespace of its argument, so the overload has to sit where
// QString is declared. With it a failed comparison shows the text itself.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Every test works on a fresh database, settings file and session, opens the real window through
// Abrir() and acts on controls found by object name. Fila() and Ini() then read the stored value
// back from the table or the file, never from the window. A TRespondedorPrueba records the
// messages and supplies the answers to questions; many tests end by requiring that it heard
// nothing.
class Config : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both checks come before any insert: without a database, or without the seven supplier rows,
    // SetUp stops and gtest skips the test body.
    ASSERT_TRUE(s.bd.Valida());
    // The lens makers' supplier rows come with the database.
    ASSERT_EQ(s.bd.Valor("SELECT COUNT(*) FROM PR_PROVEEDORES WHERE ID IN (100, 200, 300, 800, 1000, 1200, 3500)").toInt(), 7);
    // The kind goes in before the series that names it as FSE_FST_ID 1. Series 9901 is the one
    // deleted later, and its last two digits, 01, are the site.
    s.bd.Ejecutar("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA) VALUES (1, 'yyyy/')");
    s.bd.Ejecutar("INSERT INTO VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE, FSE_SERIE_DIGITOS, "
                  "FSE_DESCRIPCION, FSE_OCULTO) VALUES (9901, 1, 1, 'A01-', 'F', 5, 'Facturas', 0)");
    ASSERT_TRUE(s.Iniciar());
    // Level 5 with an ordinary employee is enough to open the window; the test of access rights
    // shows that level 4 is refused.
    NivelSeguridad = 5;
    IdEmpleado = 101;
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // The deferred deletions run now, while the session the windows use still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
  }
  // Typing and focus need an active window, and the values are read after it is shown, so both are
  // waited for before a test touches a control. EXPECT is used because ASSERT cannot be used in a
  // function that returns a value; the window is returned even if a wait fails.
  TfrmConfig* Abrir() {
    auto* f = TfrmFicha::Create<TfrmConfig>(nullptr);
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
    EXPECT_TRUE(QTest::qWaitFor([f] { return f->Cargado(); })) << "the values are read once the window is shown";
    EXPECT_FALSE(f->Cargando);
    return f;
  }
  // The page button, as the user clicks it.
  static void Pagina(TfrmConfig* f, const QString& titulo) {
    QTest::mouseClick(f->BotonPagina(titulo), Qt::LeftButton);
    ASSERT_EQ(f->pagConfiguracio->currentWidget(), f->Pagina(titulo));
  }
  template <class T>
  static T* Control(TfrmConfig* f, const char* nombre) {
    // A misspelt name fails the test but still gives back null, so the caller's next use of the
    // pointer would crash; look for the name in the failure text.
    T* c = f->findChild<T*>(nombre);
    EXPECT_NE(c, nullptr) << nombre;
    return c;
  }
  // Typed over the field's text, then Enter.
  static void Escribir(QLineEdit* e, const QString& texto) {
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    // An empty text sends no keys at all, so the selected content has to be deleted explicitly or
    // the old value would stay.
    if (texto.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, texto);
    QTest::keyClick(e, Qt::Key_Return);
  }
  // A click on the box or the round of a check box or radio, where the user aims.
  static void Clic(QAbstractButton* b) {
    ASSERT_NE(b, nullptr);
    // On a wide box the centre can fall beyond the label, where a click does nothing. Six pixels
    // in, at half height, lands on the box itself.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  }
  // Chooses with the keyboard, so the combo emits the signals a user's choice emits. From no
  // selection to row 2, for example, it presses Home to reach row 0 and then Down twice. The text
  // must be in the list, otherwise the helper stops before pressing anything.
  static void Elegir(QComboBox* c, const QString& texto) {
    c->setFocus();
    const int destino = c->findText(texto);
    ASSERT_GE(destino, 0) << texto.toStdString();
    if (c->currentIndex() < 0) QTest::keyClick(c, Qt::Key_Home);
    while (c->currentIndex() < destino) QTest::keyClick(c, Qt::Key_Down);
    while (c->currentIndex() > destino) QTest::keyClick(c, Qt::Key_Up);
  }
  QVariant Fila(const QString& columna) { return s.bd.Valor("SELECT " + columna + " FROM AX_CONFIG"); }
  // A new TIniFile is opened on each call, so the answer comes from the file as it is now. The
  // default "<falta>" tells a missing key from one that is present with an empty value.
  QString Ini(const QString& seccion, const QString& clave) { return TIniFile(s.ini).ReadString(seccion, clave, "<falta>"); }
  // Raw bytes, so that comparing two readings also catches a changed line ending, encoding,
  // comment or key order.
  QByteArray BytesIni() {
    QFile f(s.ini);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sin fichero>");
  }
  // The whole settings row as name=value, followed by the supplier columns the makers' pages
  // write. Taken before and after, it reveals a change in a column the test never thought of.
  QStringList FilaCompleta() {
    QSqlQuery q = s.bd.Ejecutar("SELECT * FROM AX_CONFIG");
    QStringList out;
    if (q.next())
      for (int i = 0; i < q.record().count(); ++i) out << q.record().fieldName(i) + "=" + q.value(i).toString();
    QSqlQuery p = s.bd.Ejecutar("SELECT ID, PRV_CUENTA, PRV_E_MAIL_PEDIDOS, PRV_LIBRE_1, PRV_PEDIR_DESDE_ASISTENTE FROM PR_PROVEEDORES");
    while (p.next()) out << QString("%1:%2:%3:%4:%5").arg(p.value(0).toString(), p.value(1).toString(), p.value(2).toString(),
                                                         p.value(3).toString(), p.value(4).toString());
    return out;
  }
  // Grid cells, key by key as in any grid that is typed into.
  static QWidget* Foco(TGridDatos* g) { return QApplication::focusWidget() ? QApplication::focusWidget() : g->Vista(); }
  // Making another cell current also ends the editing of the one before, which the tests use to
  // commit what was typed.
  static void Celda(TGridDatos* g, int fila, const char* campo) {
    g->Vista()->setFocus();
    g->Vista()->setCurrentIndex(g->Modelo()->index(fila, g->Columna(campo)));
    QApplication::processEvents();
  }
  // The focus is looked up again for each key, because the first one can open a cell editor that
  // then has to receive the rest. Characters pass through toLatin1(), so texts must stay within
  // Latin-1.
  static void Teclear(TGridDatos* g, const QString& texto) {
    for (QChar c : texto) {
      QTest::keyClick(Foco(g), c.toLatin1());
      QApplication::processEvents();
    }
  }
  // Searches the text the cell shows, not the stored value, and gives -1 when no row has it;
  // several tests use -1 as proof that a row has gone.
  static int FilaDe(TGridDatos* g, const char* campo, const QString& texto) {
    for (int i = 0; i < g->Modelo()->rowCount(); ++i)
      if (g->Modelo()->data(g->Modelo()->index(i, g->Columna(campo))).toString() == texto) return i;
    return -1;
  }
  static void Pulsar(TfrmConfig* f, const char* boton) {
    QTest::mouseClick(Control<QPushButton>(f, boton), Qt::LeftButton);
    QApplication::processEvents();
  }
  // A new row: "Añadir", then the cells typed in order; the cell editor is left by the next click.
  static int NuevaFila(TfrmConfig* f, TGridDatos* g, const char* boton,
                       std::initializer_list<std::pair<const char*, const char*>> celdas) {
    Pulsar(f, boton);
    // The button leaves the view on the row it has just added, so its number is read before moving
    // to any cell.
    const int fila = g->Vista()->currentIndex().row();
    for (const auto& [campo, texto] : celdas) {
      Celda(g, fila, campo);
      Teclear(g, QString::fromUtf8(texto));
    }
    Celda(g, fila, celdas.begin()->first);  // leaving the cell takes what was typed
    return fila;
  }
  TSesionPrueba s;
};

TEST_F(Config, OpeningAndClosingChangesNeitherTheRowNorTheFile) {
  TRespondedorPrueba r;
  const QStringList fila = FilaCompleta();
  const QByteArray ini = BytesIni();
  TfrmConfig* f = Abrir();
  EXPECT_EQ(f->windowTitle(), "Configuración de Brivo Mirandel");
  EXPECT_FALSE(f->Cargando);
  // Visiting pages counts as using the window: filling their controls must not be taken for an
  // edit and written back.
  for (const char* p : {"General", "Periféricos", "Etiquetas", "Varios", "Pedido electrónico"}) Pagina(f, p);
  QTest::mouseClick(f->btnSortir, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(FilaCompleta(), fila);
  EXPECT_EQ(BytesIni(), ini);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

// A workstation's file as a shop has it: written on Windows (CR LF, Windows-1252), with
// comments, values in the case someone typed them, quoted paths and keys this program does not know.
QByteArray IniRealista(QByteArray conexion) {
  // Goes down to LF first, so that line ends that were already CR LF do not become CR CR LF in the
  // second step.
  conexion.replace("\r\n", "\n").replace("\n", "\r\n");
  // The bytes \xf1 and \xd3 are ñ and Ó in Windows-1252. The literal is split after \xf1 because
  // the next letter, "a", is a hexadecimal digit and would be read as part of the escape; the "p"
  // after \xd3 is not one and needs no split.
  return "; Lentora - puesto de la caja\r\n; no tocar sin avisar a la tienda\r\n\r\n" + conexion +
         "\r\n[Calaix]\r\nPort=COM2\r\nCola=(ninguna)\r\nCaracter_0=27\r\nCaracter_1=112\r\nCaracter_2=48\r\n"
         "Caracter_3=-1\r\nPuertos COM por Hardware=0\r\n"
         "\r\n[Tickets]\r\nGenerica=1\r\nImpresora Windows=0\r\nPort=LPT1\r\nNum_Columnas=40\r\n"
         "Inicializacion=27,64\r\nFinalizacion=10,10,10,27,109\r\nCola Impresora Windows=-\r\n"
         "\r\n[Visor]\r\nPort=Com1\r\nInicializacion=4,1,74,49,55\r\n"
         "\r\n; la impresora de etiquetas del mostrador\r\n[Etiquetas]\r\nPor_Defecto=Etiqueta Peque\xf1" "a (38x21)\r\n"
         "Grande Num Filas=14\r\n"
         "\r\n[Otros]\r\nIntervaloBloqueoAplicacion=10\r\nJPEG_Qualitat=25\r\n"
         "ZizaDuvo=\"C:\\Archivos de programa\\ZizaDuvo\\ZizaDuvo.exe\"\r\nVersionAnterior=3.2\r\n"
         "\r\n[Noticias]\r\nVer=0\r\n"
         "\r\n[Varios]\r\nIdioma=es-ES\r\nOcultarMenu=1\r\nNo Copia Seguridad=1\r\n"
         "\r\n[PRATS Online]\r\nDirectorio=\"C:\\Prats Online\"\r\nFichero_Importacion=C:\\Prats Online\\import.imp\r\n"
         "\r\n[Maquinaria]\r\nFondoOcular=C:\\Imagenes\\Fondo\r\n"
         "\r\n[Sucursal]\r\nCodigo=B03\r\nNombre=\xd3ptica Centro\r\n";
}

TEST_F(Config, TabbingThroughARealisticFileAndClosingByKeyboardChangesNothing) {
  {
    QFile ini(s.ini);
    // The connection part must be read before the file is opened with Truncate, which empties it.
    // The inner block then closes the file, so the whole text is on disk before the window reads
    // it.
    const QByteArray conexion = BytesIni();
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(IniRealista(conexion));
  }
  TRespondedorPrueba r;
  const QStringList fila = FilaCompleta();
  const QByteArray ini = BytesIni();
  TfrmConfig* f = Abrir();
  // The QPointer turns null when the window is deleted, so the end of the test can check that
  // without touching a dead object.
  QPointer<TfrmConfig> ventana(f);
  EXPECT_EQ(f->pagConfiguracio->currentWidget(), f->Pagina("General")) << "it opens on the first page";
  // The file's values are shown whatever their case.
  EXPECT_EQ(Control<QComboBox>(f, "cmbCajon_Puerto")->currentText(), "com2");
  EXPECT_TRUE(Control<QCheckBox>(f, "chkCajon_UtilizarPuerto")->isChecked());
  EXPECT_EQ(Control<QComboBox>(f, "cmbTickets_Puerto")->currentText(), "lpt1");
  EXPECT_EQ(Control<QComboBox>(f, "cmbVisor_Puerto")->currentText(), "com1");
  EXPECT_EQ(Control<QComboBox>(f, "cmbEtiquetas_PorDefecto")->currentText(), "Etiqueta Pequeña (38x21)");
  // The file holds this path in quotes; the field shows it without them, and closing must leave
  // the quoted form in the file.
  EXPECT_EQ(Control<QLineEdit>(f, "txtVisualizador")->text(), "C:\\Archivos de programa\\ZizaDuvo\\ZizaDuvo.exe");
  EXPECT_EQ(Control<QLineEdit>(f, "txtIntervaloBloqueoAplicacion")->text(), "10");
  EXPECT_FALSE(Control<QCheckBox>(f, "chkVerNoticias")->isChecked());

  // Tab until the page's button has the focus, Space shows the page, then Tab once round every
  // control of the window back to that button.
  auto foco = [] { return QApplication::focusWidget(); };
  // Gives up after 400 Tabs, or at once when nothing has the focus, so a broken tab order fails
  // the test instead of hanging it. It returns true immediately if the target already has the
  // focus.
  auto tabularHasta = [&](QWidget* destino) {
    for (int i = 0; i < 400 && foco() != destino; ++i) {
      if (!foco()) return false;
      QTest::keyClick(foco(), Qt::Key_Tab);
    }
    return foco() == destino;
  };
  // The page buttons, seven a row, are one group: Tab reaches the shown page's button and the
  // arrow keys move to the neighbouring pages.
  const QStringList paginas{"General",     "Mailings",          "Productos",   "Tarifas",    "Pedido electrónico",
                            "Facturación", "Tipos Facturacion", "Periféricos", "Maquinaria", "SMS",
                            "Parentescos", "Etiquetas",         "Empleados",   "Varios"};
  auto actual = [&] {
    for (int i = 0; i < paginas.size(); ++i)
      if (f->pagConfiguracio->currentWidget() == f->Pagina(paginas[i])) return i;
    return -1;
  };
  // Treats the page index as a place in rows of seven: the row is index / 7. From "Pedido
  // electrónico" (4) to "Periféricos" (7) the rows are 0 and 1, so it presses Down, and once in
  // the right row goes Left or Right until the index matches. The page is read again after each
  // key, since hidden buttons can change where an arrow lands.
  auto irA = [&](int destino) {
    for (int i = 0; i < 30 && actual() != destino && foco(); ++i) {
      const int a = actual();
      const Qt::Key k = a / 7 != destino / 7 ? (destino / 7 > a / 7 ? Qt::Key_Down : Qt::Key_Up)
                                             : (destino > a ? Qt::Key_Right : Qt::Key_Left);
      QTest::keyClick(foco(), k);
    }
    return actual() == destino;
  };
  // The walk starts from whatever has the focus, so something must have it.
  if (!foco()) f->btnSortir->setFocus();
  for (const char* pagina : {"General", "Pedido electrónico", "Periféricos", "Maquinaria", "SMS", "Etiquetas", "Empleados",
                             "Varios"}) {
    SCOPED_TRACE(pagina);
    ASSERT_TRUE(tabularHasta(f->BotonPagina(paginas[actual()])));
    ASSERT_TRUE(irA(paginas.indexOf(QString::fromUtf8(pagina))));
    QToolButton* boton = f->BotonPagina(QString::fromUtf8(pagina));
    ASSERT_EQ(foco(), boton);
    // One Tab leaves the button first; without it tabularHasta() would find the focus already
    // there and report a full round that never happened.
    QTest::keyClick(boton, Qt::Key_Tab);
    ASSERT_TRUE(tabularHasta(boton)) << "Tab goes round the window";
    EXPECT_EQ(BytesIni(), ini) << "nothing written while tabbing";
  }
  QTest::keyClick(foco(), Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(ventana.isNull()) << "Esc closes the window";
  EXPECT_EQ(BytesIni(), ini);
  EXPECT_EQ(FilaCompleta(), fila);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(Config, TabLeavesEveryTextBoxAndTheMessagesTakeNoTabs) {
  TRespondedorPrueba r;
  const QStringList fila = FilaCompleta();
  const QByteArray ini = BytesIni();
  TfrmConfig* f = Abrir();
  // Counts the boxes really tried. Without the minimum checked at the end, a change that hid or
  // disabled them would let the test pass with nothing tested.
  int cajas = 0;
  for (const char* nombre : {"General", "Mailings", "Productos", "Tarifas", "Pedido electrónico", "Facturación",
                           "Periféricos", "Maquinaria", "SMS", "Etiquetas", "Empleados", "Varios"}) {
    const QString pagina = QString::fromUtf8(nombre);
    SCOPED_TRACE(nombre);
    Pagina(f, pagina);
    QList<QWidget*> textos;
    for (QLineEdit* e : f->Pagina(pagina)->findChildren<QLineEdit*>()) textos << e;
    // A QPlainTextEdit by default takes Tab as a character, unless tabChangesFocus is set, so a
    // message box could quietly store tabs in the settings. These boxes are checked with the same
    // steps as the line edits.
    for (QPlainTextEdit* m : f->Pagina(pagina)->findChildren<QPlainTextEdit*>()) textos << m;
    for (QWidget* w : textos) {
      // Hidden and disabled boxes cannot take the focus, so they are skipped and not counted.
      if (!w->isVisible() || !w->isEnabled()) continue;
      SCOPED_TRACE(w->objectName().toStdString());
      auto texto = [w] {
        if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
        return static_cast<QPlainTextEdit*>(w)->toPlainText();
      };
      // An editable combo's box has the focus through its combo.
      QWidget* control = qobject_cast<QComboBox*>(w->parentWidget()) ? w->parentWidget() : w;
      control->setFocus();
      ASSERT_EQ(QApplication::focusWidget(), control);
      const QString antes = texto();
      QTest::keyClick(control, Qt::Key_Tab);
      EXPECT_NE(QApplication::focusWidget(), control) << "Tab moves on";
      EXPECT_EQ(texto(), antes) << "and types nothing";
      ++cajas;
    }
  }
  EXPECT_GE(cajas, 40);
  Pagina(f, "SMS");
  EXPECT_TRUE(Control<QPlainTextEdit>(f, "txtSMS_Texto_01")->toPlainText().isEmpty());
  f->Cerrar();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(FilaCompleta(), fila) << "no tab reached the settings row";
  EXPECT_EQ(BytesIni(), ini);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(Config, OnlyTheShownPagesButtonIsDrawnPressed) {
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  // Looks at both the checked and the down state, as either one draws a button pressed.
  auto pulsados = [f] {
    QStringList out;
    for (const char* t : {"General", "Mailings", "Productos", "Tarifas", "Pedido electrónico", "Facturación", "Periféricos",
                          "Maquinaria", "SMS", "Parentescos", "Etiquetas", "Empleados", "Varios"})
      if (f->BotonPagina(QString::fromUtf8(t))->isChecked() || f->BotonPagina(QString::fromUtf8(t))->isDown())
        out << QString::fromUtf8(t);
    return out;
  };
  EXPECT_EQ(pulsados(), QStringList{"General"});
  // Remembers two radios from different pages. Showing pages switches one button off as another
  // goes on, and that exclusion must not reach the radios inside the pages.
  const bool formato = Control<QRadioButton>(f, "rbFormatoEsfCilEje")->isChecked();
  const bool fecha = Control<QRadioButton>(f, "rbFechaEmision")->isChecked();
  for (const char* p : {"Periféricos", "SMS", "Pedido electrónico", "General", "Varios"}) {
    SCOPED_TRACE(p);
    Pagina(f, QString::fromUtf8(p));
    EXPECT_EQ(pulsados(), QStringList{QString::fromUtf8(p)});
  }
  // MostrarPedido's way in shows its page's button alone too.
  f->MostrarPaginaFabricante(TfrmConfig::Fabricante::Hoya);
  EXPECT_EQ(pulsados(), QStringList{"Pedido electrónico"});
  EXPECT_EQ(Control<QRadioButton>(f, "rbFormatoEsfCilEje")->isChecked(), formato) << "the pages' radios keep their state";
  EXPECT_EQ(Control<QRadioButton>(f, "rbFechaEmision")->isChecked(), fecha);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(Config, EachControlStoresItsValueInTheRowInItsForm) {
  struct Caso {
    const char* pagina;
    const char* control;
    const char* tecleado;  // nullptr: a click on the check box
    const char* columna;
    QVariant guardado;
  };
  // The day-report margin comes twice on purpose: "3" is stored as a number and then an emptied
  // field as null, which the empty QVariant stands for. A click on chkPedirNoStock stores 0
  // because the box starts ticked.
  const Caso casos[] = {
      {"General", "chkPedirNoStock", nullptr, "CFG_PEDIR_PRODUCTOS_NO_STOCK", 0},  // on in a new database
      {"General", "txtInformesDiarios_MargenDias", "3", "CFG_INFORMES_DIARIO_MARGEN", 3},
      {"General", "txtInformesDiarios_MargenDias", "", "CFG_INFORMES_DIARIO_MARGEN", QVariant()},
      {"Tarifas", "txtMargen", "150", "CFG_MARGEN_POR_DEFECTO", 150},
      {"Tarifas", "chkNoTarifas_Fabricante", nullptr, "CFG_TARIFICAR_FABRICANTE", 0},
      {"Mailings", "txtIntervaloQueratometrias", "9", "CFG_INTERVALO_QUERATOMETRIAS", 9},
      {"Pedido electrónico", "txtEMailPedidos_Servidor", "smtp.optica.es", "CFG_E_MAIL_PEDIDOS_SERVIDOR", "smtp.optica.es"},
      {"Pedido electrónico", "txtEMailPedidos_Password", "clave-9", "CFG_E_MAIL_PEDIDOS_PASSWORD", "clave-9"},
      {"SMS", "txtSMS_MENSARIO_Licencia", "LIC-1", "CFG_SMS_MENSARIO_LICENCIA", "LIC-1"},
      {"Varios", "txtEdadMinimaLOPD", "16", "CFG_LOPD_EDAD_MINIMA", 16},
      {"Varios", "chkCIERRE_FACTURAS_VENTA", nullptr, "CFG_CIERRE_FACTURAS_VENTA", 1},
      {"Empleados", "chkSugerirFichar", nullptr, "CFG_EMP_SUGERIR_FICHAR", 1},
  };
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.control);
    Pagina(f, QString::fromUtf8(c.pagina));
    if (c.tecleado) {
      auto* e = Control<QLineEdit>(f, c.control);
      Escribir(e, QString::fromUtf8(c.tecleado));
      // Fields holding a password or a licence are recognised by their object name, so a new one
      // named that way is checked without changing the loop.
      if (QString(c.control).contains("Password") || QString(c.control).contains("Licencia")) {
        EXPECT_EQ(e->echoMode(), QLineEdit::Password) << "never shown in clear";
      }
    } else {
      Clic(Control<QCheckBox>(f, c.control));
    }
    const QVariant v = Fila(c.columna);
    // Null is tested on its own, because toString() gives the same empty text for a null and for
    // an empty string.
    if (c.guardado.isNull()) {
      EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
    } else {
      EXPECT_EQ(v.toString(), c.guardado.toString());
    }
    // The session keeps a copy of the settings row in memory. It must follow each write, or other
    // windows would go on using the old value.
    EXPECT_EQ(dmData->Config().Valor(c.columna).toString(), c.guardado.toString()) << "the held row follows";
  }
  // The day-report margin shows -1 for no value when the window opens again.
  f->Cerrar();
  f = Abrir();
  EXPECT_EQ(Control<QLineEdit>(f, "txtInformesDiarios_MargenDias")->text(), "-1");
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(Config, StoredValuesAreShownInTheirForms) {
  // The exit time carries the date 1899-12-30, a bare time's day zero, and the field must show
  // just 20:30. The margin is 0 here and is shown as -1, the same as an empty one.
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_EMP_HORA_SALIDA_AUTO = '1899-12-30 20:30:00', CFG_INFORMES_DIARIO_MARGEN = 0, "
                "CFG_VTA_EMPLEADO_MOD_NIV_ID = 4, CFG_CLIENTES_PESTANYA = 'Encargos'");
  // The row was changed behind the session's back, so the held copy has to be read again before
  // the window opens.
  dmData->Config().Refrescar();
  TIniFile ini(s.ini);
  // The middle character is -1, meaning none. It is left out of the field, so 27, -1, 112 is shown
  // as "27,112".
  for (auto [clave, valor] : {std::pair{"Caracter_0", "27"}, std::pair{"Caracter_1", "-1"}, std::pair{"Caracter_2", "112"}})
    ini.WriteString("Calaix", clave, valor);
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  EXPECT_EQ(Control<QLineEdit>(f, "idHoraSalidaAutomatico")->text(), "20:30");
  EXPECT_FALSE(Control<QLineEdit>(f, "idHoraSalidaAutomatico")->isEnabled()) << "shown only";
  EXPECT_EQ(Control<QLineEdit>(f, "txtInformesDiarios_MargenDias")->text(), "-1");
  EXPECT_EQ(Control<QLineEdit>(f, "txtCajon_Caracteres")->text(), "27,112");
  EXPECT_EQ(Control<QComboBox>(f, "cmbVTA_Empleado_Nivel")->currentData().toLongLong(), 4);
  EXPECT_EQ(Control<QComboBox>(f, "cmbClientes_Pestanya")->currentText(), "Encargos");
  // No port or queue was written to the file in this test, so both combos fall back to their
  // "none" entry.
  EXPECT_EQ(Control<QComboBox>(f, "cmbCajon_Puerto")->currentText(), "(ninguno)");
  EXPECT_EQ(Control<QComboBox>(f, "cmbCajon_Cola")->currentText(), "(ninguna)");
  EXPECT_EQ(Control<QComboBox>(f, "cmbEtiquetas_PorDefecto")->currentText(), "Etiqueta Pequeña (38x21)");
  EXPECT_TRUE(Control<QCheckBox>(f, "chkVerNoticias")->isChecked()) << "news are shown while the key is missing";
  EXPECT_EQ(Control<QComboBox>(f, "cmbVTA_Empleado_Nivel")->itemText(0), "(Todos los Usuarios)");
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(Config, ATextFieldWritesWhenLeftAndOnClosingNotOnEveryKey) {
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  Pagina(f, "Pedido electrónico");
  // The account fields sit on a tab inside the page, and a hidden field could not take the focus.
  f->pagPedidoElectronico->setCurrentWidget(f->findChild<QWidget*>("tsCuentaCorreo"));
  auto* login = Control<QLineEdit>(f, "txtEMailPedidos_Login");
  login->setFocus();
  QTest::keyClicks(login, "pedidos");
  EXPECT_TRUE(Fila("CFG_E_MAIL_PEDIDOS_LOGIN").isNull()) << "nothing while typing";
  QTest::keyClick(login, Qt::Key_Tab);
  EXPECT_EQ(Fila("CFG_E_MAIL_PEDIDOS_LOGIN").toString(), "pedidos") << "leaving the field writes it";
  auto* cuenta = Control<QLineEdit>(f, "txtEMailPedidos");
  cuenta->setFocus();
  QTest::keyClicks(cuenta, "pedidos@optica.es");
  // The field still has the focus and Enter was never pressed, so closing itself has to write the
  // pending text.
  f->Cerrar();
  EXPECT_EQ(Fila("CFG_E_MAIL_PEDIDOS").toString(), "pedidos@optica.es") << "closing writes what is being typed";
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(Config, ABadWholeNumberIsRefusedAtItsFieldAndTheOldValueKept) {
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  Pagina(f, "Tarifas");
  auto* margen = Control<QLineEdit>(f, "txtMargen");
  EXPECT_EQ(margen->text(), "100");
  Escribir(margen, "12a");
  // The refusal is reported and the field goes back to the stored 100; "12a" is not cut down to
  // 12.
  EXPECT_TRUE(r.Contiene("no es un número entero válido")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Fila("CFG_MARGEN_POR_DEFECTO").toInt(), 100);
  EXPECT_EQ(margen->text(), "100");
  Pagina(f, "Varios");
  auto* bloqueo = Control<QLineEdit>(f, "txtIntervaloBloqueoAplicacion");
  Escribir(bloqueo, "x5");
  // The key was never written before, so "<falta>" shows that a refused number leaves the file
  // without it, not with a 0.
  EXPECT_EQ(Ini("Otros", "IntervaloBloqueoAplicacion"), "<falta>");
  EXPECT_EQ(bloqueo->text(), "");
  Escribir(bloqueo, "15");
  EXPECT_EQ(Ini("Otros", "IntervaloBloqueoAplicacion"), "15");
  // Emptying this field is accepted, unlike "x5", and stores 0, where the day-report margin in the
  // row becomes null.
  Escribir(bloqueo, "");
  EXPECT_EQ(Ini("Otros", "IntervaloBloqueoAplicacion"), "0") << "empty lock minutes are stored as 0";
}

TEST_F(Config, EachControlStoresItsKeyInTheFileInItsForm) {
  struct Caso {
    const char* pagina;
    const char* control;
    const char* tecleado;  // nullptr: a click
    const char* seccion;
    const char* clave;
    const char* guardado;
    // Null for the clicked boxes, whose branch never reads it; for typed fields it is the text
    // shown after Enter, which may differ from what was typed.
    const char* mostrado;
  };
  // The folder typed in quotes is stored and shown without them. The drawer characters are one
  // field but several keys: "27,112,48" becomes Caracter_0 = 27, Caracter_1 = 112 and Caracter_2 =
  // 48, and the unused Caracter_3 gets -1, as the checks after the loop confirm.
  const Caso casos[] = {
      {"Varios", "chkVerNoticias", nullptr, "Noticias", "Ver", "0", nullptr},
      {"Varios", "chkOcultarMenu", nullptr, "Varios", "OcultarMenu", "1", nullptr},
      {"Varios", "txtJpeg_Compresion", "30", "Otros", "JPEG_Qualitat", "30", "30"},
      {"Periféricos", "txtTickets_Columnas", "42", "Tickets", "Num_Columnas", "42", "42"},
      {"Periféricos", "txtCajon_Caracteres", "27,112,48", "Calaix", "Caracter_2", "48", "27,112,48"},
      {"Maquinaria", "txtFondoOcular_Carpeta", "\"C:\\Fondo Ojo\"", "Maquinaria", "FondoOcular", "C:\\Fondo Ojo", "C:\\Fondo Ojo"},
      {"Maquinaria", "txtTopografia_Carpeta", "C:\\Topo", "Maquinaria", "Topografia", "C:\\Topo", "C:\\Topo"},
      {"Etiquetas", "txtEtiqueta_MiniA_Filas", "20", "Etiquetas", "Mini-A Num Filas", "20", "20"},
      {"Etiquetas", "txtEtiqueta_Grande_MargenDerecho", "3", "Etiquetas", "Grande Margen Derecho", "3", "3"},
  };
  TIniFile(s.ini).WriteString("Tickets", "Generica", "0");  // the receipt fields are typed into with direct printing
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.control);
    Pagina(f, QString::fromUtf8(c.pagina));
    if (c.tecleado) {
      auto* e = Control<QLineEdit>(f, c.control);
      Escribir(e, QString::fromUtf8(c.tecleado));
      EXPECT_EQ(e->text(), QString::fromUtf8(c.mostrado));
    } else {
      Clic(Control<QCheckBox>(f, c.control));
    }
    EXPECT_EQ(Ini(c.seccion, QString::fromUtf8(c.clave)), QString::fromUtf8(c.guardado));
  }
  EXPECT_EQ(Ini("Calaix", "Caracter_0"), "27");
  EXPECT_EQ(Ini("Calaix", "Caracter_3"), "-1");
  // The label sheet fields are keyed by their hints, and show the printing's defaults.
  auto* miniB = Control<QLineEdit>(f, "txtEtiqueta_MiniB_MargenSuperior");
  EXPECT_EQ(miniB->toolTip(), "Mini-B Margen Superior");
  EXPECT_EQ(miniB->text(), "18");
  Pagina(f, "Etiquetas");
  Elegir(Control<QComboBox>(f, "cmbEtiquetas_PorDefecto"), "Etiqueta Grande (52x21)");
  EXPECT_EQ(Ini("Etiquetas", "Por_Defecto"), "Etiqueta Grande (52x21)");
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(Config, TheDrawerPortAndQueueExcludeEachOtherInOneStep) {
  // The test starts from a queue in use and no port, so that choosing a port has something to
  // clear.
  TIniFile(s.ini).WriteString("Calaix", "Cola", "Impresora Caja");
  TIniFile(s.ini).WriteString("Calaix", "Port", "(ninguno)");
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  Pagina(f, "Periféricos");
  auto* puerto = Control<QComboBox>(f, "cmbCajon_Puerto");
  EXPECT_EQ(puerto->currentText(), "(ninguno)");
  Elegir(puerto, "com2");
  EXPECT_EQ(Ini("Calaix", "Port"), "com2");
  EXPECT_EQ(Ini("Calaix", "Cola"), "(ninguna)") << "choosing a port clears the queue in the same step";
  EXPECT_TRUE(Control<QCheckBox>(f, "chkCajon_UtilizarPuerto")->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(f, "chkCajon_UtilizarCola")->isChecked());
  // A port that is not in the list is typed and kept.
  TIniFile(s.ini).WriteString("Calaix", "Cola", "Impresora Caja");
  // The queue has just been put back in the file behind the window, so its clearing below can only
  // come from typing this port, not from the earlier choice.
  puerto->setFocus();
  QTest::keyClick(puerto, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(puerto, "com7");
  QTest::keyClick(puerto, Qt::Key_Return);
  EXPECT_EQ(Ini("Calaix", "Port"), "com7");
  EXPECT_EQ(Ini("Calaix", "Cola"), "(ninguna)");
  EXPECT_EQ(puerto->currentText(), "com7");
  // Enter has already stored the port; leaving the combo afterwards must not replace it with an
  // entry from its list.
  QTest::keyClick(puerto, Qt::Key_Tab);
  EXPECT_EQ(Ini("Calaix", "Port"), "com7");
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

// Direct printing is the raw ticket on the port; the Windows printer is the sale's report
// (Generica 1), so the two keys always agree.
TEST_F(Config, TheReceiptPrinterIsDirectOrWindowsAndWritesBothKeys) {
  // Both keys start at 0, the direct printer. Choosing Windows turns both to 1 and direct turns
  // both back to 0; a mixed pair would have the two keys name different printers.
  TIniFile(s.ini).WriteString("Tickets", "Generica", "0");
  TIniFile(s.ini).WriteString("Tickets", "Impresora Windows", "0");
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  Pagina(f, "Periféricos");
  auto* directa = Control<QCheckBox>(f, "chkTickets_Directa");
  auto* windows = Control<QCheckBox>(f, "chkTickets_Windows");
  EXPECT_TRUE(directa->isChecked());
  EXPECT_FALSE(windows->isChecked());
  EXPECT_TRUE(Control<QComboBox>(f, "cmbTickets_Puerto")->isEnabled());
  Clic(windows);
  EXPECT_FALSE(directa->isChecked());
  EXPECT_EQ(Ini("Tickets", "Impresora Windows"), "1");
  EXPECT_EQ(Ini("Tickets", "Generica"), "1");
  // The port belongs to direct printing, so it is switched off with the Windows printer while the
  // printer combo becomes available.
  EXPECT_FALSE(Control<QComboBox>(f, "cmbTickets_Puerto")->isEnabled());
  EXPECT_TRUE(Control<QComboBox>(f, "cmbTickets_Impresora")->isEnabled());
  EXPECT_EQ(Control<QComboBox>(f, "cmbTickets_Impresora")->itemText(0), "(Predeterminada)");
  Clic(directa);
  EXPECT_FALSE(windows->isChecked());
  EXPECT_EQ(Ini("Tickets", "Impresora Windows"), "0");
  EXPECT_EQ(Ini("Tickets", "Generica"), "0");
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(Config, RadioGroupsWriteTheirFlagsTogether) {
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  Pagina(f, "General");
  struct Caso { const char* radio; int cuenta, guardar, ticket; };
  // Each radio sets its own column to 1 and the other two to 0. The order means that every case
  // after the first must also clear the flag left by the one before.
  for (const Caso& c : {Caso{"rbCajaGuardar", 0, 1, 0}, Caso{"rbCajaTicket", 0, 0, 1}, Caso{"rbCajaACuenta", 1, 0, 0}}) {
    SCOPED_TRACE(c.radio);
    Clic(Control<QRadioButton>(f, c.radio));
    QSqlQuery q = s.bd.Ejecutar(
        "SELECT CFG_VTA_ABRIR_CAJA_AL_A_CTA, CFG_VTA_ABRIR_CAJA_AL_GUARDAR, CFG_VTA_ABRIR_CAJA_AL_TICKET FROM AX_CONFIG");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), c.cuenta);
    EXPECT_EQ(q.value(1).toInt(), c.guardar);
    EXPECT_EQ(q.value(2).toInt(), c.ticket);
  }
  // One column serves a pair of radios: this one stores 0, as does the sale-date radio on the
  // billing page.
  Clic(Control<QRadioButton>(f, "rbFormatoEjeCilEsf"));
  EXPECT_EQ(Fila("CFG_FORMATO_ESF_CIL_EJE").toInt(), 0);
  Pagina(f, "Facturación");
  Clic(Control<QRadioButton>(f, "rbFechaVenta"));
  EXPECT_EQ(Fila("CFG_FACTURAR_FECHA_EMISION").toInt(), 0);

  // VAT by customer type shows the billing types at once; by product group hides them.
  EXPECT_FALSE(f->BotonPagina("Tipos Facturacion")->isVisible());
  Clic(Control<QRadioButton>(f, "rbIvaTipoCliente"));
  EXPECT_EQ(Fila("CFG_FACTURAR_IVA_X_TIPO_CLIENT").toInt(), 1);
  EXPECT_EQ(Fila("CFG_FACTURAR_IVA_X_TIPO_PROD").toInt(), 0);
  EXPECT_TRUE(f->BotonPagina("Tipos Facturacion")->isVisible());
  // Opens the page just offered to prove that its button works, then returns, because the product
  // radio clicked next is on the billing page.
  Pagina(f, "Tipos Facturacion");
  Pagina(f, "Facturación");
  Clic(Control<QRadioButton>(f, "rbIvaTipoProducto"));
  EXPECT_EQ(Fila("CFG_FACTURAR_IVA_X_TIPO_CLIENT").toInt(), 0);
  EXPECT_EQ(Fila("CFG_FACTURAR_IVA_X_TIPO_PROD").toInt(), 1);
  EXPECT_FALSE(f->BotonPagina("Tipos Facturacion")->isVisible());
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(Config, TheLensStoreChoiceMovesTheSessionsStore) {
  s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, ID_EMPRESA, EMP_NOMBRE_COMERCIAL, EMP_OCULTO) VALUES (203, 203, 'Almacén', 0)");
  // The shop list was loaded when the session started, so it is read again before the window
  // opens; otherwise "Almacén" would not be offered.
  dmData->cdsEmpresas->Refresh();
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  Pagina(f, "Productos");
  auto* almacen = Control<QComboBox>(f, "cmbAlmacen_LentesEnStock");
  EXPECT_EQ(almacen->currentText(), "(Ninguno)");
  Elegir(almacen, "Almacén");
  EXPECT_EQ(Fila("CFG_STOCK_LENTES_DEPOSITO_ID").toLongLong(), 203);
  EXPECT_EQ(IdDepositoLentes, 203);
  Elegir(almacen, "(Ninguno)");
  EXPECT_EQ(Fila("CFG_STOCK_LENTES_DEPOSITO_ID").toLongLong(), 0);
  // The row keeps 0 for "none", but the session falls back to its own shop, so code that uses
  // IdDepositoLentes still has a real shop to work with.
  EXPECT_EQ(IdDepositoLentes, IdOptica);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(Config, TheMakersAccountsAreWrittenToTheirSupplierRows) {
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  Pagina(f, "Pedido electrónico");
  // Each maker has its own tab, which must be showing before its fields can be typed into.
  f->MostrarPaginaFabricante(TfrmConfig::Fabricante::Hoya);
  Escribir(Control<QLineEdit>(f, "txtPedidoHoya_Cuenta"), "H-77");
  EXPECT_EQ(s.bd.Valor("SELECT PRV_CUENTA FROM PR_PROVEEDORES WHERE ID = 1000").toString(), "H-77");
  Clic(Control<QCheckBox>(f, "chkPedidoHoya_Asistente"));
  EXPECT_EQ(s.bd.Valor("SELECT PRV_PEDIR_DESDE_ASISTENTE FROM PR_PROVEEDORES WHERE ID = 1000").toInt(), 1);
  f->MostrarPaginaFabricante(TfrmConfig::Fabricante::Ciba);
  auto* password = Control<QLineEdit>(f, "txtPedidoCiba_Password");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  Escribir(password, "ciba-secreta");
  Escribir(Control<QLineEdit>(f, "txtPedidoCiba_EMail"), "pedidos@ciba.es");
  // This password has no column of its own name: it is kept in PRV_LIBRE_1 of supplier 3500, so
  // that column must not be put to another use for this row.
  EXPECT_EQ(s.bd.Valor("SELECT PRV_LIBRE_1 FROM PR_PROVEEDORES WHERE ID = 3500").toString(), "ciba-secreta");
  EXPECT_EQ(s.bd.Valor("SELECT PRV_E_MAIL_PEDIDOS FROM PR_PROVEEDORES WHERE ID = 3500").toString(), "pedidos@ciba.es");
  EXPECT_TRUE(s.bd.Valor("SELECT PRV_CUENTA FROM PR_PROVEEDORES WHERE ID = 100").isNull()) << "only that maker";
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  // Shown again when the window opens.
  f->Cerrar();
  f = Abrir();
  EXPECT_EQ(Control<QLineEdit>(f, "txtPedidoHoya_Cuenta")->text(), "H-77");
  EXPECT_TRUE(Control<QCheckBox>(f, "chkPedidoHoya_Asistente")->isChecked());
}

TEST_F(Config, TheWindowChecksTheLevelWhicheverWayItIsOpened) {
  RegistrarVentanasMarco();
  struct Caso { int nivel; qint64 empleado; bool abre; };
  // Level 5 is the threshold: 4 is refused and 5 is let in. Employee -1 passes even at level 2, so
  // the level alone does not decide.
  for (const Caso& c : {Caso{4, 101, false}, Caso{5, 101, true}, Caso{2, -1, true}}) {
    SCOPED_TRACE(c.nivel);
    NivelSeguridad = c.nivel;
    IdEmpleado = c.empleado;
    // A new responder for each case, so that a refusal heard in one is not found again in the
    // next.
    TRespondedorPrueba r;
    ASSERT_TRUE(Servicios().Marco.MostrarPedido);
    Servicios().Marco.MostrarPedido(TFabricantePedido::Indo);
    // The hook returns no window, so the test looks for a visible one; null is the expected
    // outcome of the refused case.
    TfrmConfig* f = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c2 = dynamic_cast<TfrmConfig*>(w); c2 && c2->isVisible()) f = c2;
    EXPECT_EQ(f != nullptr, c.abre);
    EXPECT_EQ(r.Contiene("No tiene Derechos para acceder a esta Opción"), !c.abre);
    if (f) {
      EXPECT_EQ(f->pagConfiguracio->currentWidget(), f->Pagina("Pedido electrónico"));
      EXPECT_EQ(f->pagPedidoElectronico->currentWidget()->objectName(), "tsPedidoIndo");
      f->Cerrar();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  NivelSeguridad = 4;
  IdEmpleado = 101;
  TRespondedorPrueba r;
  // The same refusal through the menu action. A true result with a refusal means that the action
  // was known and handled, not that a window opened.
  EXPECT_TRUE(AbrirVentana("actUtiles_Configuracion"));
  EXPECT_TRUE(r.Contiene("No tiene Derechos para acceder a esta Opción")) << "the action's opener refuses it too";
}

// --- side tables ------------------------------------------------------------------------------------

// The "Fecha" cell of a series holds the date part of its numbers, one of the kinds: typing
// the start of a kind's text into the cell chooses it, and the save stores it.
TEST_F(Config, TheDatePartOfASeriesIsTypedIntoItsCell) {
  s.bd.Ejecutar("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA, FST_ANUAL, FST_MENSUAL) "
                "VALUES (9951, 'MM/yyyy-', 0, 1)");
  // The new kind was inserted after the session had loaded the list of kinds, so the list is read
  // again for the cell to offer it.
  dmData->Lookup("cdsFac_Series_Tipos")->Refresh();
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  Pagina(f, "Facturación");
  Pulsar(f, "btnSeries_Nueva");
  const int fila = f->grdSeries->Vista()->currentIndex().row();
  struct Caso { const char* tecleado; const char* visto; };
  for (const Caso& c : {Caso{"MM/", "MM/yyyy-"}, Caso{"yyyy", "yyyy/"}}) {
    SCOPED_TRACE(c.tecleado);
    // Going to another cell and back enters the date cell afresh, so the second case does not
    // continue in what the first one left open.
    Celda(f->grdSeries, fila, "FSE_SERIE");
    Celda(f->grdSeries, fila, "FSE_FST_ID");
    // Keys typed within keyboardInputInterval() of each other are joined into one search. Without
    // the pause "yyyy" could be added to "MM/" and match no kind.
    QTest::qWait(QApplication::keyboardInputInterval() + 20);  // a new search, not the last one continued
    Teclear(f->grdSeries, c.tecleado);
    QTest::keyClick(Foco(f->grdSeries), Qt::Key_Return);
    // Several passes let the work queued by Enter, and whatever that queues in turn, finish before
    // the cell is read.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(f->grdSeries->Modelo()->data(f->grdSeries->Modelo()->index(fila, f->grdSeries->Columna("FSE_FST_ID"))).toString(),
              c.visto);
    Celda(f->grdSeries, fila, "FSE_DESCRIPCION");
    // The description differs in each case and is how the query below finds the saved row. Both
    // cases edit the same new row, so the second one also checks that a saved series can be
    // changed.
    Teclear(f->grdSeries, QString("Serie ") + c.tecleado);
    QTest::keyClick(Foco(f->grdSeries), Qt::Key_Return);
    Pulsar(f, "btnSeries_Guardar");
    EXPECT_EQ(s.bd.Valor("SELECT T.FST_FORMATO_FECHA FROM VT_FAC_SERIES S JOIN VT_FAC_SERIES_TIPOS T ON T.FST_ID = S.FSE_FST_ID "
                         "WHERE S.FSE_DESCRIPCION = ?",
                         {QString("Serie ") + c.tecleado})
                  .toString(),
              c.visto)
        << r.Textos().join('|').toStdString();
  }
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
}

TEST_F(Config, ANewSeriesCarriesTheShopLetterAndTheSiteAndDeletingHidesIt) {
  TRespondedorPrueba r;
  struct Caso { qint64 optica, ubicacion; const char* prefijo; const char* descripcion; };
  // The prefix is the shop's letter followed by the site in two digits: shop 203 at site 3 gives
  // "B03-". The same site must appear in the key's last two digits and in FSE_RUB_ID.
  for (const Caso& c : {Caso{101, 1, "A01-", "Abonos"}, Caso{203, 3, "B03-", "Sucursal"}}) {
    SCOPED_TRACE(c.prefijo);
    IdOptica = c.optica;
    IdUbicacion = c.ubicacion;
    TfrmConfig* f = Abrir();
    Pagina(f, "Facturación");
    // The new row opens on the date kind, chosen from its list.
    Pulsar(f, "btnSeries_Nueva");
    const int fila = f->grdSeries->Vista()->currentIndex().row();
    // After the button the focus must already be in the kind's combo. A null here means that the
    // new row opened on some other cell or without an editor.
    auto* tipo = qobject_cast<QComboBox*>(Foco(f->grdSeries));
    ASSERT_NE(tipo, nullptr);
    QTest::keyClick(tipo, Qt::Key_Down);
    QTest::keyClick(Foco(f->grdSeries), Qt::Key_Return);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    for (auto [campo, texto] : {std::pair{"FSE_SERIE", "R"}, std::pair{"FSE_DESCRIPCION", c.descripcion}}) {
      Celda(f->grdSeries, fila, campo);
      Teclear(f->grdSeries, texto);
    }
    Celda(f->grdSeries, fila, "FSE_SERIE");
    EXPECT_EQ(f->grdSeries->Modelo()->data(f->grdSeries->Modelo()->index(fila, f->grdSeries->Columna("FSE_FST_ID"))).toString(),
              "yyyy/");
    Pulsar(f, "btnSeries_Guardar");
    QSqlQuery q = s.bd.Ejecutar("SELECT FSE_ID, FSE_RUB_ID, FSE_NUMERACION, FSE_SERIE, FSE_OCULTO FROM VT_FAC_SERIES "
                                "WHERE FSE_DESCRIPCION = ?",
                                {c.descripcion});
    ASSERT_TRUE(q.next()) << r.Textos().join('|').toStdString();
    EXPECT_EQ(q.value(0).toLongLong() % 100, c.ubicacion) << "key = sequence value x 100 + site";
    EXPECT_EQ(q.value(1).toLongLong(), c.ubicacion);
    EXPECT_EQ(q.value(2).toString(), c.prefijo);
    EXPECT_EQ(q.value(3).toString(), "R");
    EXPECT_EQ(q.value(4).toInt(), 0);
    f->Cerrar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The loop left the session as shop 203, so the first shop and site are restored before working
  // on the series of the fixture.
  IdOptica = 101;
  IdUbicacion = 1;
  // Proves that the series is offered before it is deleted; without this the Locate() expected to
  // fail at the end would prove nothing.
  ASSERT_TRUE(dmData->Lookup("cdsFac_Series")->Locate("FSE_ID", 9901));

  // Deleting asks, hides the row at once and keeps it in the table with FSE_OCULTO = 1.
  TfrmConfig* f = Abrir();
  Pagina(f, "Facturación");
  const int fila = FilaDe(f->grdSeries, "FSE_DESCRIPCION", "Facturas");
  ASSERT_GE(fila, 0);
  Celda(f->grdSeries, fila, "FSE_DESCRIPCION");
  r.Respuestas({Respuesta::Si});
  Pulsar(f, "btnSeries_Borrar");
  EXPECT_TRUE(r.Contiene("¿ Está seguro que desea eliminar la Serie seleccionada ?"));
  EXPECT_EQ(FilaDe(f->grdSeries, "FSE_DESCRIPCION", "Facturas"), -1);
  Pulsar(f, "btnSeries_Guardar");
  // The row is still in the table, just marked, so whatever refers to series 9901 keeps finding
  // it.
  EXPECT_EQ(s.bd.Valor("SELECT FSE_OCULTO FROM VT_FAC_SERIES WHERE FSE_ID = 9901").toInt(), 1);
  EXPECT_FALSE(dmData->Lookup("cdsFac_Series")->Locate("FSE_ID", 9901)) << "in no series list";
  // The open window's own combo has been refilled too: the hidden series is gone from it, while
  // "Abonos", added in the loop, is there.
  EXPECT_EQ(Control<QComboBox>(f, "cmbSerie_Facturacion")->findText("Facturas"), -1);
  EXPECT_GE(Control<QComboBox>(f, "cmbSerie_Facturacion")->findText("Abonos"), 0);
}

TEST_F(Config, ADeliveredCategoryIsNotDeletedAndAShopsOneIs) {
  // Two categories of group 1 that differ in origin: 11 belongs to shop 0 and counts as delivered
  // with the program, 1201 belongs to shop 101. The first must be refused and the second removed
  // at the save.
  s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, ID_EMPRESA, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (11, 0, 1, 'Metal')");
  s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, ID_EMPRESA, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (1201, 101, 1, 'Titanio')");
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  Pagina(f, "Productos");
  EXPECT_FALSE(f->grdIVA_Subgrupos->ColumnaVisible("PRS_LENT_TORICA")) << "only for contact lenses";
  Celda(f->grdIVA_Subgrupos, FilaDe(f->grdIVA_Subgrupos, "PRS_SUBGRUPO", "Metal"), "PRS_SUBGRUPO");
  Pulsar(f, "btnIVA_Subgrupos_Borrar");
  EXPECT_TRUE(r.Contiene("No se pueden borrar las Categorías predeterminadas"));
  Celda(f->grdIVA_Subgrupos, FilaDe(f->grdIVA_Subgrupos, "PRS_SUBGRUPO", "Titanio"), "PRS_SUBGRUPO");
  Pulsar(f, "btnIVA_Subgrupos_Borrar");
  NuevaFila(f, f->grdIVA_Subgrupos, "btnIVA_Subgrupos_Nuevo", {{"PRS_SUBGRUPO", "Acetato"}, {"PRS_IVA", "21"}});
  Pulsar(f, "btnIVA_Subgrupos_Guardar");
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM PR_SUBGRUPOS WHERE ID = 11").toInt(), 1);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM PR_SUBGRUPOS WHERE ID = 1201").toInt(), 0);
  // The user typed just a name and a VAT rate; the window has to supply the key ending in the
  // site, the shop 101 and the group, which is the one current in the grid of groups.
  QSqlQuery q = s.bd.Ejecutar("SELECT ID, ID_EMPRESA, PRS_PRG_ID, PRS_IVA FROM PR_SUBGRUPOS WHERE PRS_SUBGRUPO = 'Acetato'");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong() % 100, 1);
  EXPECT_EQ(q.value(1).toLongLong(), 101);
  EXPECT_EQ(q.value(2).toLongLong(), 1);
  EXPECT_EQ(q.value(3).toDouble(), 21.0);
  EXPECT_TRUE(dmData->Lookup("cdsProductosSubgrupos")->Locate("PRS_SUBGRUPO", "Acetato")) << "the shared list is read again";
  // Contact lenses show their two flags.
  Celda(f->grdIVA_Grupos, FilaDe(f->grdIVA_Grupos, "PRG_GRUPO", "Lentillas"), "PRG_GRUPO");
  EXPECT_TRUE(f->grdIVA_Subgrupos->ColumnaVisible("PRS_LENT_TORICA"));
  EXPECT_TRUE(f->grdIVA_Subgrupos->ColumnaVisible("PRS_LENT_MULTIFOCAL"));
}

TEST_F(Config, APriceListIsDeletedAtOnceAfterTheQuestionAndOneInUseIsRefused) {
  // Price list 201 is used by nobody, so it can be deleted; list 101, "General", is the one the
  // shop sells at.
  s.bd.Ejecutar("INSERT INTO PR_TARIFAS (TAR_ID, TAR_TARIFA) VALUES (201, 'Mayorista')");
  dmData->Lookup("cdsTarifas")->Refresh();
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  Pagina(f, "Tarifas");
  // An unsaved rename of another list survives the deletion.
  Celda(f->grdTarifas, FilaDe(f->grdTarifas, "TAR_TARIFA", "General"), "TAR_TARIFA");
  // Typed but not saved. The deletion goes to the database at once and the lists are read again,
  // which could easily discard this pending rename.
  Teclear(f->grdTarifas, "Normal");
  Celda(f->grdTarifas, FilaDe(f->grdTarifas, "TAR_TARIFA", "Mayorista"), "TAR_TARIFA");
  r.Respuestas({Respuesta::Si});
  Pulsar(f, "btnTarifas_Borrar");
  EXPECT_TRUE(r.Contiene("¿ Desea Eliminar la Tarifa Mayorista ?")) << r.Textos().join('|').toStdString();
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM PR_TARIFAS WHERE TAR_ID = 201").toInt(), 0) << "without the save button";
  EXPECT_EQ(FilaDe(f->grdTarifas, "TAR_TARIFA", "Mayorista"), -1);
  EXPECT_FALSE(dmData->Lookup("cdsTarifas")->Locate("TAR_ID", 201)) << r.Textos().join('|').toStdString();
  EXPECT_GE(FilaDe(f->grdTarifas, "TAR_TARIFA", "Normal"), 0);
  // The surviving rename is an ordinary pending edit, and this save has to write it to list 101.
  Pulsar(f, "btnTarifas_Guardar");
  EXPECT_EQ(s.bd.Valor("SELECT TAR_TARIFA FROM PR_TARIFAS WHERE TAR_ID = 101").toString(), "Normal");

  // The shop sells at it: refused, naming the shop.
  const QString tienda = s.bd.Valor("SELECT EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = 101").toString();
  // A precondition: if the shop did not use list 101, the refusal tested next would have no cause.
  ASSERT_EQ(s.bd.Valor("SELECT EMP_TAR_ID FROM AX_EMPRESAS WHERE ID = 101").toLongLong(), 101);
  Celda(f->grdTarifas, FilaDe(f->grdTarifas, "TAR_TARIFA", "Normal"), "TAR_TARIFA");
  r.Respuestas({Respuesta::Si});
  Pulsar(f, "btnTarifas_Borrar");
  EXPECT_TRUE(r.Contiene("Óptica " + tienda)) << r.Textos().join('|').toStdString();
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM PR_TARIFAS WHERE TAR_ID = 101").toInt(), 1);
  EXPECT_GE(FilaDe(f->grdTarifas, "TAR_TARIFA", "Normal"), 0);
}

TEST_F(Config, TheDatabaseProcedureRefusesAListStillNamedAndRemovesOneThatIsNot) {
  s.bd.Ejecutar("INSERT INTO PR_TARIFAS (TAR_ID, TAR_TARIFA) VALUES (301, 'Web')");
  s.bd.Ejecutar("INSERT INTO PR_TARIFAS (TAR_ID, TAR_TARIFA) VALUES (401, 'Corporativa')");
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_TARIFA_CLIENTE_CORPORATIVO = 401");
  // Calls the procedure directly on the session's connection, without the window, and returns the
  // database's error text, or an empty string when the list was removed.
  auto borrar = [&](qint64 id) {
    QSqlQuery q(dmData->Cn());
    q.prepare("execute procedure TAR_Borrar(?)");
    q.bindValue(0, id);
    return q.exec() ? QString() : q.lastError().text();
  };
  // List 401 is held by the settings row, and the message must say so. The call repeated after <<
  // runs only if the check fails.
  EXPECT_TRUE(borrar(401).contains("Configuración")) << borrar(401).toStdString();
  EXPECT_TRUE(borrar(999).contains("La Tarifa no existe"));
  EXPECT_EQ(borrar(301), "");
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM PR_TARIFAS WHERE TAR_ID = 301").toInt(), 0);
  // Names are never empty.
  for (const char* sql : {"INSERT INTO PR_TARIFAS (TAR_ID, TAR_TARIFA) VALUES (501, '  ')",
                          "INSERT INTO AX_TIPOS_PARENTESCOS (PTP_ID) VALUES (501)",
                          "INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (501, 1, '')",
                          "INSERT INTO AX_TIPO_FACTURACION (FTP_ID) VALUES (501)"}) {
    // Each statement leaves the name out, empty or made of blanks, and each gets its own query
    // object, so one error does not affect the next. The database itself has to refuse them,
    // whatever a window allows.
    QSqlQuery q(dmData->Cn());
    EXPECT_FALSE(q.exec(sql)) << sql;
  }
}

TEST_F(Config, AKinshipTypeAddedHereIsOfferedAfterwardsAndDeletingHidesIt) {
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  Pagina(f, "Parentescos");
  NuevaFila(f, f->grdParentescos, "btnParentescos_Nuevo", {{"PTP_PARENTESCO", "Padrino"}});
  Pulsar(f, "btnParentescos_Guardar");
  QSqlQuery q = s.bd.Ejecutar("SELECT PTP_ID, PTP_OCULTO FROM AX_TIPOS_PARENTESCOS WHERE PTP_PARENTESCO = 'Padrino'");
  ASSERT_TRUE(q.next());
  // The last two digits of a key are the site, 1 in this session.
  EXPECT_EQ(q.value(0).toLongLong() % 100, 1);
  EXPECT_EQ(q.value(1).toInt(), 0);
  EXPECT_TRUE(dmData->Lookup("cdsTiposParentescos")->Locate("PTP_PARENTESCO", "Padrino")) << "offered by cards opened now";
  Celda(f->grdParentescos, FilaDe(f->grdParentescos, "PTP_PARENTESCO", "Otro"), "PTP_PARENTESCO");
  r.Respuestas({Respuesta::Si});
  Pulsar(f, "btnParentescos_Borrar");
  EXPECT_TRUE(r.Contiene("¿ Está seguro que desea eliminar el Parentesco seleccionado ?"));
  EXPECT_EQ(FilaDe(f->grdParentescos, "PTP_PARENTESCO", "Otro"), -1);
  Pulsar(f, "btnParentescos_Guardar");
  // As with the series, the type is marked and not removed, so cards that already use "Otro" keep
  // a row to refer to.
  EXPECT_EQ(s.bd.Valor("SELECT PTP_OCULTO FROM AX_TIPOS_PARENTESCOS WHERE PTP_ID = 1101").toInt(), 1);
}

TEST_F(Config, ClosingWithAnUnsavedGridEditAsksAndCancelKeepsBoth) {
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  Pagina(f, "Mailings");
  NuevaFila(f, f->grdIntervalos, "btnIntervalos_Nuevo", {{"MIN_ANO_DESDE", "40"}, {"MIN_ANO_HASTA", "60"}, {"MIN_INTERVALO", "18"}});
  EXPECT_TRUE(f->HayCambiosTablas());
  // The grid works on a copy of its own. A pending edit in the shared list would be seen by other
  // windows before being saved and would outlive a cancelled one.
  EXPECT_EQ(dmData->Lookup("cdsIntervalMailOptometria")->ChangeCount(), 0) << "the shared copy is not edited";
  r.Respuestas({Respuesta::Cancelar});
  // The same button is pressed twice: with Cancelar the window and its pending row must survive,
  // so that Si can then save that very row and close.
  QTest::mouseClick(f->btnSortir, Qt::LeftButton);
  EXPECT_TRUE(r.Contiene("¿ Desea guardar los cambios ?"));
  EXPECT_TRUE(f->isVisible()) << "Cancelar keeps the window";
  EXPECT_TRUE(f->HayCambiosTablas()) << "and the edit";
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnSortir, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QSqlQuery q = s.bd.Ejecutar("SELECT MIN_ID, MIN_ANO_HASTA, MIN_INTERVALO FROM MA_INTERVALOS WHERE MIN_ANO_DESDE = 40");
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.value(0).toLongLong() % 100, 1);
  EXPECT_EQ(q.value(1).toInt(), 60);
  EXPECT_EQ(q.value(2).toInt(), 18);
  EXPECT_TRUE(dmData->Lookup("cdsIntervalMailOptometria")->Locate("MIN_ANO_DESDE", 40));
}

TEST_F(Config, BillingTypesAreTypedSavedAndDeletedAfterTheQuestion) {
  // Billing types are offered only with VAT by customer type, so the flags are set, and the held
  // row read again, before opening; otherwise the page's button would be hidden.
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FACTURAR_IVA_X_TIPO_CLIENT = 1, CFG_FACTURAR_IVA_X_TIPO_PROD = 0");
  dmData->Config().Refrescar();
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  ASSERT_TRUE(f->BotonPagina("Tipos Facturacion")->isVisible());
  Pagina(f, "Tipos Facturacion");
  EXPECT_EQ(Control<QPushButton>(f, "btnTiposFacturacion_Nuevo")->toolTip(), "Añadir nueva Serie");
  NuevaFila(f, f->grdTiposFacturacion, "btnTiposFacturacion_Nuevo", {{"FTP_TIPO_FACTURACION", "Exento"}, {"FTP_IVA", "0"}});
  Pulsar(f, "btnTiposFacturacion_Guardar");
  const qint64 id = s.bd.Valor("SELECT FTP_ID FROM AX_TIPO_FACTURACION WHERE FTP_TIPO_FACTURACION = 'Exento'").toLongLong();
  EXPECT_EQ(id % 100, 1) << r.Textos().join('|').toStdString();
  EXPECT_NE(id, 101) << "a key of its own";
  EXPECT_TRUE(dmData->Lookup("cdsTiposFacturacion")->Locate("FTP_ID", id));
  Celda(f->grdTiposFacturacion, FilaDe(f->grdTiposFacturacion, "FTP_TIPO_FACTURACION", "Exento"), "FTP_TIPO_FACTURACION");
  r.Respuestas({Respuesta::Si});
  Pulsar(f, "btnTiposFacturacion_Borrar");
  EXPECT_TRUE(r.Contiene("¿ Está seguro que desea eliminar este Tipo de Facturación ?"));
  // Unlike a price list, which goes at once, this deletion stays pending until the save button, so
  // the row must still be in the table here.
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM AX_TIPO_FACTURACION WHERE FTP_ID = ?", {id}).toInt(), 1) << "written at the save";
  Pulsar(f, "btnTiposFacturacion_Guardar");
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM AX_TIPO_FACTURACION WHERE FTP_ID = ?", {id}).toInt(), 0);
  // An empty name is refused by the database, with its message, and the row stays to be mended.
  NuevaFila(f, f->grdTiposFacturacion, "btnTiposFacturacion_Nuevo", {{"FTP_IVA", "4"}});
  Pulsar(f, "btnTiposFacturacion_Guardar");
  EXPECT_TRUE(r.Contiene("CHK_FTP_TIPO_FACTURACION_NOMBRE")) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(f->HayCambiosTablas());
}

TEST_F(Config, TheShopsPriceListAndTheGroupsVatAreSavedByTheirButtons) {
  s.bd.Ejecutar("INSERT INTO PR_TARIFAS (TAR_ID, TAR_TARIFA) VALUES (201, 'Mayorista')");
  TRespondedorPrueba r;
  TfrmConfig* f = Abrir();
  Pagina(f, "Tarifas");
  TGridDatos* g = f->grdEmpresas;
  Celda(g, 0, "EMP_TAR_ID");
  // F2 opens the cell's editor, which has to be a combo of price lists. The loop below goes down
  // to "Mayorista" but stops at the last entry, so a missing list makes the final check fail and
  // does not hang the test.
  QTest::keyClick(g->Vista(), Qt::Key_F2);
  auto* combo = qobject_cast<QComboBox*>(Foco(g));
  ASSERT_NE(combo, nullptr) << "the list is chosen from the price lists";
  while (combo->currentText() != "Mayorista" && combo->currentIndex() < combo->count() - 1) QTest::keyClick(combo, Qt::Key_Down);
  QTest::keyClick(combo, Qt::Key_Return);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  Pulsar(f, "btnEmpresas_Guardar");
  EXPECT_EQ(s.bd.Valor("SELECT EMP_TAR_ID FROM AX_EMPRESAS WHERE ID = 101").toLongLong(), 201) << r.Textos().join('|').toStdString();

  Pagina(f, "Productos");
  Celda(f->grdIVA_Grupos, FilaDe(f->grdIVA_Grupos, "PRG_GRUPO", "Audífonos"), "PRG_IVA");
  Teclear(f->grdIVA_Grupos, "4");
  // Moving to another cell commits the rate still in the editor; the save would otherwise be
  // pressed with the edit open.
  Celda(f->grdIVA_Grupos, FilaDe(f->grdIVA_Grupos, "PRG_GRUPO", "Audífonos"), "PRG_GRUPO");
  Pulsar(f, "btnIVA_Grupos_Guardar");
  EXPECT_EQ(s.bd.Valor("SELECT PRG_IVA FROM PR_GRUPOS WHERE ID = 4").toDouble(), 4.0) << r.Textos().join('|').toStdString();
  // The shared list must have been read again after the save, since other windows take the group's
  // VAT from it.
  ASSERT_TRUE(dmData->Lookup("cdsProductosGrupos")->Locate("ID", 4));
  EXPECT_EQ(dmData->Lookup("cdsProductosGrupos")->FieldByName("PRG_IVA")->AsFloat(), 4.0);
}

TEST_F(Config, TheLetterButtonsWaitForTheLetterEditor) {
  // With no letter editor registered the buttons have nothing to call and must be off. The window
  // is closed and opened again after the hook is set, to see them with the editor present.
  Servicios().Marketing.CreateCarta = nullptr;
  TfrmConfig* f = Abrir();
  EXPECT_FALSE(Control<QPushButton>(f, "btnCarta_ControlOptometrico")->isEnabled());
  f->Cerrar();
  TField* abierta = nullptr;
  Servicios().Marketing.CreateCarta = [&](TField* carta, bool guardar) {
    EXPECT_TRUE(guardar);
    abierta = carta;
  };
  f = Abrir();
  Pagina(f, "Varios");
  auto* b = Control<QPushButton>(f, "btnUsoLentesContacto");
  ASSERT_TRUE(b->isEnabled());
  QTest::mouseClick(b, Qt::LeftButton);
  ASSERT_NE(abierta, nullptr);
  EXPECT_EQ(abierta->FieldName(), "CFG_CARTA_ADAPTACIONES");
  // The hook is global while the lambda refers to a local variable of this test, so it has to be
  // cleared before that variable goes out of scope.
  Servicios().Marketing.CreateCarta = nullptr;
}

}  // namespace
