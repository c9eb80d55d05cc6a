// The three mailing lists driven like a person: a recall list's stored recalls followed by the
// five months to come (navy on aqua, not deletable), a pending month edited into a stored recall,
// and a general mailing deleted with its recipients after the question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/Ficha.h"
#include "marketing/ventanas/Mailings.h"
#include "marketing/ventanas/Mailings_ControlesLC.h"
#include "marketing/ventanas/Mailings_ControlesOptometricos.h"
#include "marketing/ventanas/Mailings_Gestion.h"
#include "marketing/ventanas/Ventanas_Marketing.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// The array starts at 0 and QDate's months at 1, so April, month 4, is kMesesEs[3].
const char* const kMesesEs[] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio",
                                "Agosto", "Septiembre", "Octubre", "Noviembre", "Diciembre"};

// "Control Optométrico Abril del 2.025", written out here by hand for the month `i` after today.
QString Pendiente(const char* prefijo, int i) {
  // Counting starts from the first of the month, so the day plays no part: on 31 January, i = 1
  // gives 1 February.
  const QDate d = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(i);
  QString ano = QString::number(d.year());
  // The point goes in after the first digit, turning 2025 into 2.025, as in the descriptions the
  // lists show.
  ano.insert(1, QLatin1Char('.'));
  return QStringLiteral("%1 %2 del %3").arg(QString::fromUtf8(prefijo), QString::fromUtf8(kMesesEs[d.month() - 1]), ano);
}

// The fixture holds five mailings of three kinds: two of kind 2, one of kind 3 and two of kind 1.
// The tests open a list through its action, work on its grid and then look at both the grid and
// the tables.
class MailingsListas : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    for (int i = 0; i < 3; ++i)
      s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS) VALUES (?, ?, ?, 'Prueba')",
                    {7100 + i, optica, QStringLiteral("Cliente %1").arg(i)});
    // June is stored before January, so a list that shows January first has sorted by date and not
    // by id.
    Mailing(5001, 2, "2024-06-01", "Control Optométrico Junio del 2.024");
    Mailing(5002, 2, "2024-01-01", "Control Optométrico Enero del 2.024");
    Mailing(5003, 3, "2024-02-01", "Control L.C. Febrero del 2.024");
    // The general mailings are stored oldest first, while their list is expected newest first:
    // Otoño of September before Primavera of March.
    Mailing(5004, 1, "2024-03-01", "Primavera");
    Mailing(5005, 1, "2024-09-01", "Otoño");
    ASSERT_TRUE(s.Iniciar());
    // There is no MDI area in the tests, and the helpers look for the cards among the top-level
    // windows.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasMarketing();
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // The lists are closed in a second pass over a new set of windows, once the cards opened from
    // them have been closed.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TfrmGestion*>(w)) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
  }
  void Mailing(qint64 id, int tipo, const char* fecha, const char* descripcion) {
    s.bd.Ejecutar("INSERT INTO MA_MAILINGS (MAI_ID, MAI_EMP_ID, MAI_MTI_ID, MAI_DESCRIPCION, MAI_FECHA) VALUES (?, ?, ?, ?, ?)",
                  {id, optica, tipo, QString::fromUtf8(descripcion), QString::fromLatin1(fecha)});
  }
  // Opens the window by its action and then looks for it among the open lists, since AbrirVentana
  // does not hand it over here. The result is null when no open list is of type T. The function
  // returns a value, so it cannot use an ASSERT, which needs a void function.
  template <class T> T* Lista(const char* accion) {
    EXPECT_TRUE(AbrirVentana(QString::fromLatin1(accion)));
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas())
      if (auto* t = qobject_cast<T*>(l)) {
        QApplication::setActiveWindow(t->window());
        QApplication::processEvents();
        return t;
      }
    return nullptr;
  }
  // Reads the model from top to bottom, so comparing the result checks the order of the rows as
  // well as their texts, including rows scrolled out of sight.
  static QStringList Descripciones(TfrmGestion* l) {
    QStringList d;
    TModeloGrid* m = l->gridResultats->Modelo();
    const int c = l->gridResultats->Columna("MAI_DESCRIPCION");
    for (int i = 0; i < m->rowCount(); ++i) d << m->data(m->index(i, c)).toString();
    return d;
  }
  static void ClicFila(TfrmGestion* l, int fila, bool doble = false) {
    QTreeView* v = l->gridResultats->Vista();
    // visualRect gives coordinates of the viewport, which is why the click goes to the viewport
    // and not to the view. A row or column that does not exist gives an invalid rectangle, and the
    // helper stops before clicking.
    const QRect r = v->visualRect(l->gridResultats->Modelo()->index(fila, l->gridResultats->Columna("MAI_DESCRIPCION")));
    ASSERT_TRUE(r.isValid());
    ASSERT_ALCANZABLE(v);
    if (doble) QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, r.center());
    else QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
  }
  static void Clic(QWidget* w) {
    ASSERT_ALCANZABLE(w);
    QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Returns the first visible card. A closed card may still be waiting for its deletion, and the
  // test of visibility passes over it; with two cards open the choice would be arbitrary, so the
  // tests keep one at a time.
  static TfrmMailings* CardAbierta() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmMailings*>(w); f && f->isVisible()) return f;
    return nullptr;
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }

  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
};

TEST_F(MailingsListas, ARecallListShowsItsStoredRecallsThenTheFiveMonthsToCome) {
  struct Caso {
    const char* accion;
    const char* prefijo;
    QStringList guardados;
  };
  // guardados is written in order of date, as the list must show it, not in the order of
  // insertion.
  const Caso casos[] = {
      {"actMailings_ControlesOptometricos", "Control Optométrico",
       {"Control Optométrico Enero del 2.024", "Control Optométrico Junio del 2.024"}},
      {"actMailings_ControlesLC", "Control L.C.", {"Control L.C. Febrero del 2.024"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.accion);
    // The two list classes are siblings, and the conditional operator finds no common type for
    // their pointers; casting one branch to the base lets the other convert to it.
    TfrmGestion* l = std::string(c.accion) == "actMailings_ControlesLC"
                         ? static_cast<TfrmGestion*>(Lista<TfrmMailings_ControlesLC>(c.accion))
                         : Lista<TfrmMailings_ControlesOptometricos>(c.accion);
    ASSERT_NE(l, nullptr) << r.Textos().join('|').toStdString();
    QStringList esperado = c.guardados;
    // The pending months follow the stored recalls: 2 + 5 = 7 rows for the optometric list, 1 + 5
    // = 6 for the contact lens one.
    for (int i = 1; i <= 5; ++i) esperado << Pendiente(c.prefijo, i);
    EXPECT_EQ(Descripciones(l), esperado);
    // Pending rows navy on aqua; stored rows as every list draws them.
    TModeloGrid* m = l->gridResultats->Modelo();
    const int col = l->gridResultats->Columna("MAI_DESCRIPCION");
    // Rows count from 0, so the number of stored recalls is also the index of the first pending
    // row: 2 in the first case, 1 in the second.
    const int pendiente = int(c.guardados.size());
    EXPECT_EQ(m->data(m->index(pendiente, col), Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 255));
    EXPECT_EQ(m->data(m->index(pendiente, col), Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 128));
    // An invalid value means that the model sets no background of its own for a stored row.
    EXPECT_FALSE(m->data(m->index(0, col), Qt::BackgroundRole).isValid());
    // A pending month is no mailing: it cannot be deleted; a stored one can.
    ClicFila(l, pendiente);
    EXPECT_FALSE(l->btnEliminar->isEnabled());
    // The key is pressed with a pending row selected. The checks after the loop, no texts and
    // still five mailings, show that it neither asked nor deleted anything.
    QTest::keyClick(l->gridResultats->Vista(), Qt::Key_F4);
    QApplication::processEvents();
    ClicFila(l, 0);
    EXPECT_TRUE(l->btnEliminar->isEnabled());
    // The list is closed and deleted before the next case opens the other one.
    l->Cerrar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM MA_MAILINGS").toInt(), 5);
}

TEST_F(MailingsListas, EditingAPendingMonthMakesItsRecallWhichTheListThenShowsAsStored) {
  auto* l = Lista<TfrmMailings_ControlesOptometricos>("actMailings_ControlesOptometricos");
  ASSERT_NE(l, nullptr);
  ClicFila(l, 2, true);  // the first pending row, after the two stored recalls
  TfrmMailings* f = CardAbierta();
  ASSERT_NE(f, nullptr) << r.Textos().join('|').toStdString();
  const QString descripcion = Pendiente("Control Optométrico", 1);
  EXPECT_EQ(f->txtDescripcion->text(), descripcion);
  // Worked out like Pendiente does it, from the first of the month, so in December the card must
  // show month 1 of the following year.
  const QDate mes = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(1);
  EXPECT_EQ(f->Mes(), mes.month());
  EXPECT_EQ(f->Ano(), mes.year());
  Clic(f->btnGuardar);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM MA_MAILINGS WHERE MAI_MTI_ID = 2 AND MAI_DESCRIPCION = ?", {descripcion}).toInt(), 1);
  // The saved month now appears twice, once as the third stored recall and once as the first
  // pending row, so the list grows from 7 rows to 8.
  QStringList esperado{"Control Optométrico Enero del 2.024", "Control Optométrico Junio del 2.024", descripcion};
  for (int i = 1; i <= 5; ++i) esperado << Pendiente("Control Optométrico", i);
  EXPECT_EQ(Descripciones(l), esperado) << "stored now, and the same month still offered";
  // A positive key marks a recall that exists in the table; a month still to be made has none.
  EXPECT_GT(l->cdsDatos->Lookup("MAI_DESCRIPCION", descripcion, "MAI_ID").toLongLong(), 0);
  // Its stored row opens the saved recall, not a new one.
  f->CerrarConfirmando(false, false);
  // The first card has to be gone before the next search, or CardAbierta could return it in place
  // of the one opened from the list.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Row 2 was the first pending month before saving; now it is the recall that was stored.
  ClicFila(l, 2);
  Clic(l->btnEditar);
  TfrmMailings* g = CardAbierta();
  ASSERT_NE(g, nullptr);
  // Browse state shows that an existing record was opened; a new recall would be in the middle of
  // an insertion.
  EXPECT_EQ(g->cdsDatos->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(g->txtDescripcion->text(), descripcion);
}

// The card is opened from a list of seven rows, of which only the first two are stored; its
// navigation buttons must treat June as the last.
TEST_F(MailingsListas, ACardOpenedFromARecallListMovesOnlyOverStoredRecalls) {
  auto* l = Lista<TfrmMailings_ControlesOptometricos>("actMailings_ControlesOptometricos");
  ASSERT_NE(l, nullptr);
  ClicFila(l, 0, true);  // January's recall
  TfrmMailings* f = CardAbierta();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->txtDescripcion->text(), QStringLiteral("Control Optométrico Enero del 2.024"));
  struct Paso {
    QToolButton* boton;
    const char* descripcion;
  };
  // The second step is the important one: "next" on June, the last stored recall, must stay there,
  // although the list goes on with a pending month. The last two steps show that moving still
  // works afterwards, back to January and forward to June.
  const Paso pasos[] = {{f->btnUltim, "Control Optométrico Junio del 2.024"},
                        {f->btnSeguent, "Control Optométrico Junio del 2.024"},
                        {f->btnPrimer, "Control Optométrico Enero del 2.024"},
                        {f->btnSeguent, "Control Optométrico Junio del 2.024"}};
  for (const Paso& p : pasos) {
    SCOPED_TRACE(p.descripcion);
    Clic(p.boton);
    EXPECT_EQ(f->Clave() > 0, true) << "never a month still to be made";
    EXPECT_EQ(f->txtDescripcion->text(), QString::fromUtf8(p.descripcion));
  }
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  // Two stored and five pending rows: moving the card must not have filtered the list it came
  // from.
  EXPECT_EQ(Descripciones(l).size(), 7) << "the list keeps its pending months";
}

TEST_F(MailingsListas, DeletingAGeneralMailingTakesItsRecipientsAndCriteriaAfterTheQuestion) {
  // Mailing 5005 gets three recipients and a criterion, and 5004 one recipient shared with it, so
  // a deletion reaching too far would show in 5004.
  for (int i = 0; i < 3; ++i)
    s.bd.Ejecutar("INSERT INTO CL_MAILINGS (MCL_MAI_ID, MCL_CLI_ID) VALUES (5005, ?)", {7100 + i});
  s.bd.Ejecutar("INSERT INTO CL_MAILINGS (MCL_MAI_ID, MCL_CLI_ID) VALUES (5004, 7100)");
  s.bd.Ejecutar("INSERT INTO MA_MAI_LINEAS (MLI_ID, MLI_MAI_ID, MLI_MCT_ID, MLI_MCA_ID, MLI_MOP_ID, MLI_MTP_ID, MLI_PARAMETRO) "
                "VALUES (1, 5005, 1, 3, 1, 2, '08001')");
  auto* l = Lista<TfrmMailings_Gestion>("actMailings_Otros");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(Descripciones(l), (QStringList{"Otoño", "Primavera"})) << "general mailings only, newest first";
  ClicFila(l, 0);
  // The answer has to be ready before the click, because the question is asked while the click is
  // being handled.
  r.Respuestas({Respuesta::No});
  Clic(l->btnEliminar);
  ASSERT_EQ(r.Textos().size(), 1);
  EXPECT_EQ(r.Textos().last(), QStringLiteral("¿ Desea eliminar el Mailing y su seguimiento de Clientes ?."));
  // After a No the three recipients and both rows of the list are still there.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_MAILINGS WHERE MCL_MAI_ID = 5005").toInt(), 3);
  EXPECT_EQ(Descripciones(l).size(), 2);
  r.Respuestas({Respuesta::Si});
  // The row is not clicked again: the selection has to survive the refused deletion.
  Clic(l->btnEliminar);
  // The second text is the same question again; the deletion itself adds no message.
  EXPECT_EQ(r.Textos().size(), 2) << r.Textos().join('|').toStdString();
  EXPECT_EQ(Descripciones(l), (QStringList{"Primavera"}));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM MA_MAILINGS WHERE MAI_ID = 5005").toInt(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_MAILINGS WHERE MCL_MAI_ID = 5005").toInt(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM MA_MAI_LINEAS WHERE MLI_MAI_ID = 5005").toInt(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_MAILINGS WHERE MCL_MAI_ID = 5004").toInt(), 1) << "the other mailing keeps its own";
}

TEST_F(MailingsListas, ANewGeneralMailingSavedAppearsInTheList) {
  auto* l = Lista<TfrmMailings_Gestion>("actMailings_Otros");
  ASSERT_NE(l, nullptr);
  Clic(l->btnAlta);
  TfrmMailings* f = CardAbierta();
  ASSERT_NE(f, nullptr) << r.Textos().join('|').toStdString();
  EXPECT_EQ(f->Tipo(), 1);
  Clic(f->btnGuardar);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  // The two general mailings of the fixture plus the new one.
  EXPECT_EQ(Descripciones(l).size(), 3);
  // The stored ones date from 2024 and the list runs from newest to oldest, so a mailing dated
  // today comes first.
  EXPECT_EQ(Descripciones(l).front(), f->txtDescripcion->text()) << "today's is the newest";
}

}  // namespace
