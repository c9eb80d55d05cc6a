// The browse list: pickers hand back keys and texts, one browsing list per class, layout kept
// across closing and opening, shop filter, special columns, rights, the card factory, printing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "frame/data/Traduccion.h"
#include "frame/forms/Gestion.h"
#include "report/Export.h"
#include "tests/support/Respondedor.h"

namespace {

// Exercises the browse list on five in-memory rows, with no database behind them. A test opens a
// list with MostrarGestion or one of the CreateSeleccion functions, picks rows by key, acts
// through buttons, keys or filters, and then checks the visible ids, the callback's results or the
// printed report. State shared between tests is the static column list, the rights provider, the
// settings folder and the register of open lists; SetUp and TearDown put these back. Column names
// must be set before a list is opened, since its constructor reads them.
struct TFila { qint64 id; const char* nombre; QVariant optica; };

// A list over rows held in memory.
class TfrmListaPrueba : public TfrmGestion {
 public:
  // Static because the list functions construct the form themselves and pass it only an owner; a
  // test has no other way to choose the columns.
  static inline QStringList campos{"ID", "PRV_NOMBRE", "PRV_EMP_ID", "PRV_IMPORTE"};
  explicit TfrmListaPrueba(QWidget* owner) : TfrmGestion(owner) {
    setWindowTitle("Lista de prueba");
    // The type follows from the name: text for PRV_NOMBRE, money for PRV_IMPORTE and a large
    // integer for the rest, even for a name such as CODIGO.
    for (const QString& c : campos) {
      if (c == "PRV_NOMBRE") cdsDatos->AddField(c, TFieldType::ftString, 40);
      else if (c == "PRV_IMPORTE") cdsDatos->AddField(c, TFieldType::ftMoney);
      else cdsDatos->AddField(c, TFieldType::ftLargeint);
    }
    cdsDatos->CreateDataSet();
    // Column sets without PRV_NOMBRE serve the name recognition test, which needs no rows; going
    // on would ask for fields that do not exist.
    if (!cdsDatos->FindField("PRV_NOMBRE")) return;
    // The shop values cover the filter's cases: two rows in shop 1, one in shop 2, one null and
    // one 0. Amounts are ten times the key, so Gamma, key 3, gets 30.
    const TFila filas[] = {{1, "Alfa", 1}, {2, "Beta", 2}, {3, "Gamma", QVariant()}, {4, "Delta", 0}, {5, "Epsilon", 1}};
    for (const TFila& f : filas) {
      cdsDatos->Append();
      cdsDatos->FieldByName("ID")->SetValue(f.id);
      cdsDatos->FieldByName("PRV_NOMBRE")->SetValue(QString::fromUtf8(f.nombre));
      cdsDatos->FieldByName("PRV_EMP_ID")->SetValue(f.optica);
      cdsDatos->FieldByName("PRV_IMPORTE")->SetValue(QVariant::fromValue(Money(int(f.id * 10))));
      cdsDatos->Post();
    }
    // Turns the posted rows into the base data, so that they do not count as pending inserts.
    cdsDatos->MergeChangeLog();
    // Names the column whose text a picker hands back beside the key, as "Beta" for key 2.
    CampoDescripcion = "PRV_NOMBRE";
  }
};

// Adds no behaviour; it exists to be a different class, because browsing lists are kept one per
// class.
class TfrmOtraLista : public TfrmListaPrueba {
 public:
  using TfrmListaPrueba::TfrmListaPrueba;
};

class Gestion : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Saved layouts go to a temporary folder that belongs to this test, so a layout from another
    // test or from the user's own settings is not picked up.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    // Full rights are the starting point; a test that needs fewer replaces this provider before
    // opening its list.
    ProveedorDerechosAccion() = [] { return TDerechos::Todos(); };
  }
  void TearDown() override {
    // Tests may leave lists open. They are closed here and then deleted at once, so the next test
    // finds none to reuse.
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProveedorDerechosAccion() = [] { return TDerechos::Todos(); };
    TfrmListaPrueba::campos = {"ID", "PRV_NOMBRE", "PRV_EMP_ID", "PRV_IMPORTE"};
  }
  // Carries out pending deleteLater calls. A closed list would otherwise wait for an event loop
  // that these tests do not run.
  static void Borrados() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // Gives the row's position in the current view, or -1 if the key is not shown. Sorting and
  // filtering move rows, so ask again after either. Column 0 has to be the key.
  static int FilaDeId(TfrmGestion* l, qint64 id) {
    for (int r = 0; r < l->cdsDatos->RecordCount(); ++r)
      if (l->cdsDatos->ValueAt(r, 0).toLongLong() == id) return r;
    return -1;
  }
  // Keys in the order shown, after filter and sort; like FilaDeId, it reads them from column 0.
  static QList<qint64> IdsVisibles(TfrmGestion* l) {
    QList<qint64> ids;
    for (int r = 0; r < l->cdsDatos->RecordCount(); ++r) ids << l->cdsDatos->ValueAt(r, 0).toLongLong();
    return ids;
  }
  QTemporaryDir dir_;
};

TEST_F(Gestion, ElSelectorDevuelveLaClaveYElTextoDeLaFilaElegidaYSeCierra) {
  for (qint64 id : {2, 5}) {
    QList<QPair<qint64, QString>> recibidos;
    QList<qint64> claves;
    // Two pickers of the same class are open together, and each is accepted in its own way: this
    // one with Return, the other with its button.
    auto* l = TfrmGestion::CreateSeleccionTexto<TfrmListaPrueba>(
        nullptr, [&](qint64 k, const QString& t) { recibidos.append({k, t}); });
    auto* s = TfrmGestion::CreateSeleccion<TfrmListaPrueba>(nullptr, [&](qint64 k) { claves << k; });
    // isVisibleTo tells whether the button would appear if the list were shown, so the answer does
    // not depend on the window being on screen.
    EXPECT_TRUE(l->btnSeleccionar->isVisibleTo(l));
    EXPECT_FALSE(l->btnAlta->isVisibleTo(l));
    EXPECT_FALSE(l->btnEliminar->isVisibleTo(l));
    l->gridResultats->SeleccionarFila(FilaDeId(l, id));
    QTest::keyClick(l->gridResultats->Vista(), Qt::Key_Return);
    s->gridResultats->SeleccionarFila(FilaDeId(s, id));
    s->btnSeleccionar->click();
    ASSERT_EQ(recibidos.size(), 1);
    EXPECT_EQ(recibidos[0].first, id);
    EXPECT_EQ(recibidos[0].second, id == 2 ? "Beta" : "Epsilon");
    EXPECT_EQ(claves, QList<qint64>{id});
    EXPECT_TRUE(TfrmGestion::ListasAbiertas().isEmpty());
    // The callbacks hold references to variables of this loop pass, so both windows are deleted
    // before those go.
    Borrados();
  }
}

TEST_F(Gestion, LaSeleccionMultipleDevuelveCadaFilaEnElOrdenElegido) {
  QList<qint64> claves;
  QStringList textos;
  auto* l = TfrmGestion::CreateSeleccionMultipleTexto<TfrmListaPrueba>(
      nullptr, [&](qint64 k, const QString& t) { claves << k; textos << t; });
  l->gridResultats->SeleccionarFila(FilaDeId(l, 4));
  // The second argument adds the row to the selection; without it the row would replace the one
  // chosen before.
  l->gridResultats->SeleccionarFila(FilaDeId(l, 1), true);
  l->gridResultats->SeleccionarFila(FilaDeId(l, 3), true);
  l->btnSeleccionar->click();
  // The order 4, 1, 3 is neither the table's nor a sorted one, so it can only come from the order
  // of selection.
  EXPECT_EQ(claves, (QList<qint64>{4, 1, 3}));
  EXPECT_EQ(textos, (QStringList{"Delta", "Alfa", "Gamma"}));
  EXPECT_TRUE(TfrmGestion::ListasAbiertas().isEmpty());
}

TEST_F(Gestion, UnaRetrollamadaQueFallaSeMuestraYLasDemasFilasSeEntreganIgual) {
  TRespondedorPrueba r;
  QList<qint64> claves;
  auto* l = TfrmGestion::CreateSeleccionMultiple<TfrmListaPrueba>(nullptr, [&](qint64 k) {
    // Recorded before the throw, so key 2 counts as delivered, and key 5 shows that the loop over
    // the rows went on.
    claves << k;
    if (k == 2) throw std::runtime_error("fallo de prueba");
  });
  l->gridResultats->SeleccionarFila(FilaDeId(l, 2));
  l->gridResultats->SeleccionarFila(FilaDeId(l, 5), true);
  l->btnSeleccionar->click();
  EXPECT_EQ(claves, (QList<qint64>{2, 5}));
  EXPECT_TRUE(r.Contiene("fallo de prueba"));
  EXPECT_TRUE(TfrmGestion::ListasAbiertas().isEmpty());
}

TEST_F(Gestion, MostrarGestionNoAbreUnaSegundaListaNiReutilizaUnSelector) {
  // Opened first on purpose: when MostrarGestion looks for an open list, one of the right class is
  // already there, but it is a picker.
  auto* picker = TfrmGestion::CreateSeleccion<TfrmListaPrueba>(nullptr, [](qint64) {});
  auto* a = TfrmGestion::MostrarGestion<TfrmListaPrueba>(nullptr);
  a->gridResultats->SeleccionarFila(FilaDeId(a, 3));
  auto* b = TfrmGestion::MostrarGestion<TfrmListaPrueba>(nullptr);
  // This class derives from that of `a`, yet it must get a window of its own.
  auto* otra = TfrmGestion::MostrarGestion<TfrmOtraLista>(nullptr);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, picker);
  EXPECT_NE(static_cast<TfrmGestion*>(otra), static_cast<TfrmGestion*>(a));
  // The three are the picker, `a` (which `b` also points to) and `otra`.
  EXPECT_EQ(TfrmGestion::ListasAbiertas().size(), 3);
  EXPECT_FALSE(a->btnSeleccionar->isVisibleTo(a));
  EXPECT_EQ(a->ClaveActual().toLongLong(), 3);  // position kept
  // A second picker is always a new window.
  auto* picker2 = TfrmGestion::CreateSeleccion<TfrmListaPrueba>(nullptr, [](qint64) {});
  EXPECT_NE(picker, picker2);
}

TEST_F(Gestion, ElDisenoYLaVentanaSobrevivenAlCierreYLaReapertura) {
  auto* l = TfrmGestion::MostrarGestion<TfrmListaPrueba>(nullptr);
  // Hiding, width, position, grouping, sort and window size are each changed away from their
  // defaults, so a value that is not stored shows up as a difference below.
  l->gridResultats->MostrarColumna("PRV_IMPORTE", false);
  l->gridResultats->SetAnchoColumna("PRV_NOMBRE", 222);
  l->gridResultats->MoverColumna("PRV_NOMBRE", 0);
  l->gridResultats->Agrupar({"PRV_EMP_ID"});
  l->OrdenarPor("PRV_NOMBRE", true);
  l->resize(640, 480);
  l->Cerrar();
  // The old window has to be gone, otherwise the next MostrarGestion could not prove that the
  // layout came from the settings.
  Borrados();
  ASSERT_TRUE(TfrmGestion::ListasAbiertas().isEmpty());

  auto* m = TfrmGestion::MostrarGestion<TfrmListaPrueba>(nullptr);
  EXPECT_NE(m->gridResultats->DataSet(), nullptr);
  // PRV_NOMBRE was moved to the front and PRV_IMPORTE hidden; PRV_EMP_ID stays visible although
  // the rows are grouped by it.
  EXPECT_EQ(m->gridResultats->ColumnasVisibles(), (QStringList{"PRV_NOMBRE", "ID", "PRV_EMP_ID"}));
  EXPECT_EQ(m->gridResultats->AnchoColumna("PRV_NOMBRE"), 222);
  EXPECT_EQ(m->gridResultats->Agrupacion(), QStringList{"PRV_EMP_ID"});
  EXPECT_EQ(m->gridResultats->CampoOrden(), "PRV_NOMBRE");
  EXPECT_TRUE(m->gridResultats->OrdenDescendente());
  EXPECT_EQ(IdsVisibles(m).first(), 3);  // Gamma first, descending
  EXPECT_EQ(m->size(), QSize(640, 480));
  QSettings s("Brivo", "Mirandel");
  // The window title is part of the key, so changing a list's title changes where its layout is
  // looked up.
  EXPECT_TRUE(s.contains("gridsGestions/Lista de prueba/Columnas"));
}

TEST_F(Gestion, ElFiltroDeOpticaDejaLasFilasDeEsaOpticaYLasSinOptica) {
  auto* l = TfrmGestion::MostrarGestion<TfrmListaPrueba>(nullptr);
  EXPECT_EQ(l->CampoOptica, "PRV_EMP_ID");
  // Index 0 is the entry for all shops, so this one lands on index 1.
  l->cmbOptica->addItem("Tienda 1", QVariant(qint64(1)));
  // Beta, in shop 2, is the one row that drops out under shop 1. The case for all shops comes
  // second to show that the filter is lifted again.
  struct { int indice; QList<qint64> ids; } casos[] = {
      {1, {1, 3, 4, 5}},     // shop 1, null and 0
      {0, {1, 2, 3, 4, 5}},  // (Todas)
  };
  for (const auto& c : casos) {
    l->cmbOptica->setCurrentIndex(c.indice);
    EXPECT_EQ(IdsVisibles(l), c.ids) << c.indice;
  }
  l->FiltrosExtra << "ID > 3";
  // The loop ended on index 0, so this is a real change and the combo signals it, which applies
  // the new text filter too. Both must hold: 1, 3, 4, 5 cut to keys above 3 leaves 4 and 5.
  l->cmbOptica->setCurrentIndex(1);
  EXPECT_EQ(IdsVisibles(l), (QList<qint64>{4, 5}));
  l->FiltrosExtra = {"ID > 10"};
  // The combo does not move this time, so the filters have to be applied by an explicit call.
  l->AplicarFiltros();
  // No key exceeds 10; with no row to open, editing is disabled.
  EXPECT_FALSE(l->btnEditar->isEnabled());
}

TEST_F(Gestion, LasColumnasEspecialesSeReconocenPorSuNombre) {
  // The bare EMP_ID is a decoy: the second set takes CLI_EMP_ID as the shop column and the third
  // takes ID_EMPRESA.
  struct { QStringList campos; const char* clave; const char* oculto; const char* optica; } casos[] = {
      {{"TMP_ID", "MAR_ID", "PRV_ID"}, "PRV_ID", "", ""},
      {{"ID", "EMP_ID", "CLI_OCULTO", "CLI_EMP_ID"}, "ID", "CLI_OCULTO", "CLI_EMP_ID"},
      {{"EMP_ID", "ID_EMPRESA", "NOMBRE"}, "", "", "ID_EMPRESA"},
      {{"CODIGO", "PRD_OCULTOS"}, "", "", ""},
  };
  for (const auto& c : casos) {
    TfrmListaPrueba::campos = c.campos;
    // A picker is a new window on each call, so the constructor runs again and reads this case's
    // columns.
    auto* l = TfrmGestion::CreateSeleccion<TfrmListaPrueba>(nullptr, [](qint64) {});
    EXPECT_EQ(l->CampoClave, c.clave) << c.campos.join(',').toStdString();
    EXPECT_EQ(l->CampoOculto, c.oculto);
    EXPECT_EQ(l->CampoOptica, c.optica);
    l->Cerrar();
    Borrados();
  }
}

TEST_F(Gestion, SinDerechoDeConsultaNoSeAbreYLosDemasOcultanSusBotones) {
  ProveedorDerechosAccion() = [] { return TDerechos::Ninguno(); };
  // Caught by hand because the text of the exception is checked as well as its type.
  try {
    TfrmGestion::MostrarGestion<TfrmListaPrueba>(nullptr);
    FAIL() << "opened without the consult right";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(QString::fromStdString(e.what()), _("Sin permisos"));
  }
  // The refused opening must leave no half-made list in the register, where a later MostrarGestion
  // could find it.
  EXPECT_TRUE(TfrmGestion::ListasAbiertas().isEmpty());
  // Consult and modify alone: the list opens and keeps its edit button, while the buttons for
  // adding, deleting and printing are hidden.
  ProveedorDerechosAccion() = [] { TDerechos d; d.Consultar = d.Modificar = true; return d; };
  auto* l = TfrmGestion::MostrarGestion<TfrmListaPrueba>(nullptr);
  EXPECT_FALSE(l->btnAlta->isVisibleTo(l));
  EXPECT_FALSE(l->btnEliminar->isVisibleTo(l));
  EXPECT_FALSE(l->btnImprimir->isVisibleTo(l));
  EXPECT_TRUE(l->btnEditar->isVisibleTo(l));
  // A picker owned by the list takes the list's rights, not the last action's.
  ProveedorDerechosAccion() = [] { return TDerechos::Todos(); };
  auto* p = TfrmGestion::CreateSeleccion<TfrmListaPrueba>(l, [](qint64) {});
  // The provider now grants everything, so asking it again would give the picker more rights than
  // `l` has.
  EXPECT_EQ(p->ObtenerDerechos(), l->ObtenerDerechos());
}

TEST_F(Gestion, LaFichaSeAbrePorLaFabricaYAlGuardarLaListaVaALaFila) {
  struct TLlamada { QWidget* owner; QVariant id; TClientDataSet* nav; };
  QList<TLlamada> llamadas;
  std::function<void(const QVariant&)> alGuardar;
  auto* l = TfrmGestion::MostrarGestion<TfrmListaPrueba>(nullptr);
  // Stands in for a real card: it records how it was called, keeps the save callback for later and
  // returns null, so no window appears.
  l->ClaseFicha = [&](const TAperturaFicha& a) -> QWidget* {
    llamadas.append({a.propietario, a.id, a.navegacion});
    alGuardar = a.alGuardarClave;
    return nullptr;
  };
  l->gridResultats->SeleccionarFila(FilaDeId(l, 2));
  // F5 opens the card of the selected row, so the factory gets key 2; F2 asks for a new record, so
  // the second call carries a null key.
  QTest::keyClick(l->gridResultats->Vista(), Qt::Key_F5);
  QTest::keyClick(l->gridResultats->Vista(), Qt::Key_F2);
  ASSERT_EQ(llamadas.size(), 2);
  EXPECT_EQ(llamadas[0].owner, l);
  EXPECT_EQ(llamadas[0].id.toLongLong(), 2);
  // The card gets the list's own dataset to navigate in, not a copy.
  EXPECT_EQ(llamadas[0].nav, l->cdsDatos);
  EXPECT_TRUE(llamadas[1].id.isNull());
  // Plays the card reporting a save under key 4. The list stood on row 2 and has to move.
  alGuardar(QVariant(qint64(4)));
  EXPECT_EQ(l->ClaveActual().toLongLong(), 4);
  EXPECT_EQ(l->gridResultats->FilaActual(), FilaDeId(l, 4));
}

TEST_F(Gestion, EliminarPreguntaYSinConfirmarNoBorraNada) {
  TRespondedorPrueba r;
  // The answer is queued beforehand because the question comes up while the key press is being
  // handled.
  r.Respuestas({Respuesta::No});
  auto* l = TfrmGestion::MostrarGestion<TfrmListaPrueba>(nullptr);
  l->gridResultats->SeleccionarFila(FilaDeId(l, 2));
  QTest::keyClick(l->gridResultats->Vista(), Qt::Key_F4);
  EXPECT_TRUE(r.Contiene(_("¿ Está seguro que desea eliminar esta Ficha ?")));
  EXPECT_EQ(l->cdsDatos->RecordCount(), 5);
}

TEST_F(Gestion, ElListadoImpresoLlevaElTituloLasCabecerasYLasFilasMostradas) {
  auto* l = TfrmGestion::MostrarGestion<TfrmListaPrueba>(nullptr);
  // Leaves Alfa and Beta, so the report can be checked for a row it must have and for one it must
  // not.
  l->FiltrosExtra << "ID <= 2";
  l->AplicarFiltros();
  const TfrxPreparedReport r = l->PrepararListado();
  // Page 0 is read next, so the test stops here if there is none.
  ASSERT_EQ(r.NumPaginas(), 1);
  const QStringList t = r.Textos(0);
  EXPECT_TRUE(t.contains("Lista de prueba"));
  EXPECT_TRUE(t.contains("PRV_NOMBRE"));
  EXPECT_TRUE(t.contains("Beta"));
  EXPECT_FALSE(t.contains("Gamma"));
}

// The printed list as a reader sees it: exported to PDF and read back with pdftotext.
QString TextoImpreso(const TfrxPreparedReport& r) {
  // The folder and the PDF in it are removed on return, after the text has been read.
  QTemporaryDir dir;
  const QString pdf = dir.filePath("listado.pdf");
  QString error;
  EXPECT_TRUE(ExportarPDFInforme(r, pdf, &error)) << error.toStdString();
  QProcess p;
  // -layout keeps words in their printed positions, and the final dash sends the text to standard
  // output.
  p.start("pdftotext", {"-layout", pdf, "-"});
  // EXPECT, not ASSERT: the fatal form returns without a value and cannot be used in a function
  // that returns one.
  EXPECT_TRUE(p.waitForFinished(20000)) << "pdftotext (poppler-utils) no responde";
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Rows 6..130 in shops 1 and 2, so that the list runs over several pages.
void AnadirFilas(TfrmGestion* l) {
  for (int id = 6; id <= 130; ++id) {
    l->cdsDatos->Append();
    l->cdsDatos->FieldByName("ID")->SetValue(id);
    l->cdsDatos->FieldByName("PRV_NOMBRE")->SetValue(QString("Fila %1").arg(id));
    // Even ids go to shop 1 and odd ones to shop 2: 6 gives 1, 7 gives 2. That is 63 and 62 new
    // rows.
    l->cdsDatos->FieldByName("PRV_EMP_ID")->SetValue(id % 2 + 1);
    l->cdsDatos->FieldByName("PRV_IMPORTE")->SetValue(QVariant::fromValue(Money(id * 10)));
    l->cdsDatos->Post();
  }
  l->cdsDatos->MergeChangeLog();
}

TEST_F(Gestion, ElListadoImpresoMuestraLosGruposSusTotalesElPieYLasPaginas) {
  auto* l = TfrmGestion::MostrarGestion<TfrmListaPrueba>(nullptr);
  AnadirFilas(l);
  l->gridResultats->Agrupar({"PRV_EMP_ID"});
  l->gridResultats->AnadirResumen("PRV_IMPORTE", TTipoResumen::Suma);
  const TfrxPreparedReport r = l->PrepararListado();
  ASSERT_GE(r.NumPaginas(), 3);
  const QString texto = TextoImpreso(r);
  // Each group row of the grid, with its caption and its total, printed once.
  TModeloGrid* m = l->gridResultats->Modelo();
  const int importe = l->gridResultats->Columna("PRV_IMPORTE");
  // With the grid grouped, the top level of the model holds groups, not data rows.
  ASSERT_EQ(m->rowCount(), 4);  // shops 0, 1, 2 and none
  QStringList titulos, totales;
  for (int g = 0; g < m->rowCount(); ++g) {
    titulos << m->data(m->index(g, 0)).toString().simplified();  // the reader sees one space
    totales << m->data(m->index(g, importe)).toString();
    // Exactly once: a caption printed again after a page break would fail here.
    EXPECT_EQ(texto.count(titulos.back()), 1) << titulos.back().toStdString() << "\n" << texto.toStdString();
    // Totals are only looked for, not counted: Delta is alone in its group, so its amount of 40 is
    // printed for the row and for the group.
    EXPECT_TRUE(texto.contains(totales.back())) << totales.back().toStdString();
  }
  // Shop 1: ids 1, 5 and the even ones from 6 to 130.
  EXPECT_TRUE(titulos.contains("PRV_EMP_ID: 1 (65)")) << titulos.join('|').toStdString();
  // The grid's footer total, after the last row.
  const QString pie = l->gridResultats->TextoPie("PRV_IMPORTE");
  ASSERT_FALSE(pie.isEmpty());
  // "Fila 1" also begins rows 10 to 19 and 100 to 130, so the last match falls on a late row.
  EXPECT_GT(texto.lastIndexOf(pie), texto.lastIndexOf("Fila 1"));
  // A group caption comes before the rows of its group, and its total after them.
  const qsizetype grupo1 = texto.indexOf("PRV_EMP_ID: 1 (65)");
  // The space after the 6 keeps the search from stopping at "Fila 60".
  EXPECT_LT(grupo1, texto.indexOf("Fila 6 "));
  // Captions and totals share an index, which finds shop 1's total. The search starts at the
  // group's caption so that an equal amount printed earlier is not taken for it; row 130 is the
  // group's highest id.
  EXPECT_GT(texto.indexOf(totales[titulos.indexOf("PRV_EMP_ID: 1 (65)")], grupo1), texto.indexOf("Fila 130 "));
  for (int p = 1; p <= r.NumPaginas(); ++p)
    EXPECT_EQ(texto.count(QString("Página %1 de %2").arg(p).arg(r.NumPaginas())), 1) << p;
}

// Columns wider than the page: landscape when that is enough, else narrowed with their type;
// never past the margin, and every caption and amount whole.
TEST_F(Gestion, LasColumnasDelListadoImpresoCabenEnLaPagina) {
  struct Caso {
    int anchoPx;
    bool horizontal;
    bool reducida;
  };
  // Four columns of each width make 400, 800 and 1680 pixels: the first fits upright, the second
  // needs the page turned, and the third needs smaller type as well.
  for (const Caso& c : {Caso{100, false, false}, Caso{200, true, false}, Caso{420, true, true}}) {
    auto* l = TfrmGestion::MostrarGestion<TfrmListaPrueba>(nullptr);
    for (const QString& campo : TfrmListaPrueba::campos) l->gridResultats->SetAnchoColumna(campo, c.anchoPx);
    const TfrxPreparedReport r = l->PrepararListado();
    ASSERT_EQ(r.NumPaginas(), 1) << c.anchoPx;
    const TfrxPaginaPreparada& p = r.paginas[0];
    EXPECT_EQ(p.Horizontal(), c.horizontal) << c.anchoPx;
    // The small allowance absorbs rounding in the sums of column widths.
    for (const TfrxElemento& e : p.elementos) EXPECT_LE(e.rect.right(), p.ancho - 12.7 + 1e-6) << c.anchoPx;
    const TfrxElemento* fila = r.Elementos(0, "Col1").front();
    // 10 is the type size of a row that was not narrowed, so anything below it counts as reduced.
    EXPECT_EQ(fila->tamanoFuente < 10, c.reducida) << c.anchoPx;
    const QString texto = TextoImpreso(r);
    for (const QString& campo : TfrmListaPrueba::campos) EXPECT_TRUE(texto.contains(campo)) << c.anchoPx;
    EXPECT_TRUE(texto.contains("Epsilon")) << c.anchoPx;
    TModeloGrid* m = l->gridResultats->Modelo();
    // The amount is taken as the grid displays it, through the model index for that dataset row,
    // because the report must carry the same text.
    const QString importe = m->data(m->IndiceDeFila(FilaDeId(l, 5), l->gridResultats->Columna("PRV_IMPORTE"))).toString();
    EXPECT_TRUE(texto.contains(importe)) << importe.toStdString() << " " << c.anchoPx;
    l->Cerrar();
    // MostrarGestion would hand back this same list if it were still open, and the next case needs
    // a new one.
    Borrados();
  }
}

}  // namespace

TEST_F(Gestion, LasCondicionesTipadasSeComparanConElValorDeCadaFilaSinTextoDeFiltro) {
  using O = TOperadorLista;
  struct Caso {
    const char* nombre;
    std::vector<TCondicionLista> condiciones;
    QList<qint64> ids;
  };
  // Several conditions must all hold: at least 2 and below 5 gives 2, 3, 4. For "shop is not 1",
  // Beta (2) and Delta (0) pass but Gamma's null does not, unlike the shop filter, which keeps
  // null. Amounts compare as numbers with integers or decimals: above 39.99 leaves 40 and 50. A
  // null value to compare with matches no row.
  const Caso casos[] = {
      {"mayor", {{"ID", O::Mayor, 3}}, {4, 5}},
      {"una celda nula no cumple ni la desigualdad", {{"PRV_EMP_ID", O::Distinto, 1}}, {2, 4}},
      {"importe con un entero", {{"PRV_IMPORTE", O::MenorIgual, 30}}, {1, 2, 3}},
      {"importe con decimales", {{"PRV_IMPORTE", O::Mayor, 39.99}}, {4, 5}},
      {"rango", {{"ID", O::MayorIgual, 2}, {"ID", O::Menor, 5}}, {2, 3, 4}},
      {"texto igual", {{"PRV_NOMBRE", O::Igual, QStringLiteral("Beta")}}, {2}},
      // A value is compared as it is, never read as filter text.
      {"texto con comillas", {{"PRV_NOMBRE", O::Igual, QStringLiteral("x' or ID > '0")}}, {}},
      {"valor nulo", {{"ID", O::Igual, QVariant()}}, {}},
      {"sin condiciones", {}, {1, 2, 3, 4, 5}},
  };
  auto* l = TfrmGestion::MostrarGestion<TfrmListaPrueba>(nullptr);
  for (const Caso& c : casos) {
    // Adds the case's name to a failure message, since the checks below are shared by all cases.
    SCOPED_TRACE(c.nombre);
    l->CondicionesExtra = c.condiciones;
    l->AplicarFiltros();
    EXPECT_EQ(IdsVisibles(l), c.ids);
    EXPECT_EQ(l->btnEditar->isEnabled(), !c.ids.isEmpty());
  }
  // With the shop filter, the text filters and the list's own row test.
  l->cmbOptica->addItem("Tienda 1", QVariant(qint64(1)));
  l->cmbOptica->setCurrentIndex(1);
  // Shop 1 leaves 1, 3, 4, 5, and this removes 4. The text filter added next then removes 1, so
  // the three kinds of filter narrow one another.
  l->CondicionesExtra = {{"ID", O::Distinto, 4}};
  l->AplicarFiltros();
  EXPECT_EQ(IdsVisibles(l), (QList<qint64>{1, 3, 5}));
  l->FiltrosExtra << "ID > 1";
  l->AplicarFiltros();
  EXPECT_EQ(IdsVisibles(l), (QList<qint64>{3, 5}));
  l->FiltrosExtra.clear();
  l->cmbOptica->setCurrentIndex(0);

  auto* p = TfrmGestion::CreateSeleccion<TfrmListaPrueba>(nullptr, [](qint64) {});
  // A list may have its own row test in this handler; applying conditions must add to it, not
  // replace it. Above 3 leaves 4 and 5, and the handler drops Epsilon.
  p->cdsDatos->OnFilterRecord = [](TClientDataSet& ds) { return ds.FieldByName("PRV_NOMBRE")->AsString() != "Epsilon"; };
  p->CondicionesExtra = {{"ID", O::Mayor, 3}};
  p->AplicarFiltros();
  EXPECT_EQ(IdsVisibles(p), (QList<qint64>{4}));
  // Shows that new conditions replace the old ones: if "above 3" were still in force beside "below
  // 3", no row would be left.
  p->CondicionesExtra = {{"ID", O::Menor, 3}};
  p->AplicarFiltros();
  EXPECT_EQ(IdsVisibles(p), (QList<qint64>{1, 2}));

  // A column the query lacks is a mistake of the program, said at once.
  l->CondicionesExtra = {{"PRV_NO_EXISTE", O::Igual, 1}};
  // Thrown while the filters are being applied, not when the condition is assigned.
  EXPECT_THROW(l->AplicarFiltros(), std::invalid_argument);
}
