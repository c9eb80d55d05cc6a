// The maker's controls: key handling, focus colour, binding to a dataset field both ways, the
// calendar's marked days, the MDI background and the folder variables.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>
#include <QVBoxLayout>

#include "dataset/ClientDataSet.h"
#include "frame/data/Globales.h"
#include "frame/forms/WzControles.h"
#include "tests/support/Respondedor.h"

namespace {

// The focus test compares against this exact RGB, so a focus colour that differs in a single
// channel fails it.
const QColor Azul(83, 165, 255);

// A window with the controls in tab order, shown and active so focus moves for real.
struct Ventana {
  QWidget w;
  // Stands after w because members are initialised in declaration order and the layout is built on
  // &w. The window owns the layout, so nothing here deletes it.
  QVBoxLayout* l = new QVBoxLayout(&w);
  // The control is a child of w and dies with it, so the pointer is good only while the Ventana
  // lives. Qt chains tab stops in creation order, so the order of calls is the order Enter walks
  // in the tests.
  template <class T>
  T* Anadir() {
    auto* c = new T(&w);
    l->addWidget(c);
    return c;
  }
  // Call it after adding the controls. It waits for activation because hasFocus() is false in an
  // inactive window, and the focus checks would then fail for a reason unrelated to the controls.
  void Mostrar() {
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
  }
};

// An in-memory dataset of two rows.
struct Datos {
  TClientDataSet cds;
  // Keeps a pointer to cds, so it is declared after it and is destroyed first.
  TDataSource ds{&cds};
  Datos() {
    cds.AddField("ID", TFieldType::ftInteger);
    cds.AddField("NOMBRE", TFieldType::ftString, 40);
    cds.AddField("IMPORTE", TFieldType::ftMoney);
    cds.AddField("FECHA", TFieldType::ftDate);
    cds.AddField("NOTAS", TFieldType::ftMemo);
    cds.AddField("GRUPO", TFieldType::ftInteger);
    cds.CreateDataSet();
    // The tests lean on the differences between the two rows: the first has a date and the second
    // none, IMPORTE and NOTAS are null in both, and groups 10 and 20 are the ids of the lookup
    // list built further down.
    Fila(1, "Ana", QDate(2024, 3, 5), 10);
    Fila(2, "Luis", QDate(), 20);
    cds.MergeChangeLog();
    // Appending leaves the cursor on Luis; the tests take Ana as their starting row.
    cds.First();
  }
  void Fila(int id, const char* nombre, const QDate& fecha, int grupo) {
    cds.Append();
    cds.FieldByName("ID")->SetValue(id);
    cds.FieldByName("NOMBRE")->SetValue(QString::fromUtf8(nombre));
    // An invalid date is not written at all, so the field stays null instead of holding some date.
    // The empty-date checks on row 2 depend on it.
    if (fecha.isValid()) cds.FieldByName("FECHA")->SetAsDate(fecha);
    cds.FieldByName("GRUPO")->SetValue(grupo);
    cds.Post();
  }
};

TEST(Controles, TypedKeysFollowTheOptions) {
  struct Caso {
    bool puntos, mes;
    const char* tecleado;
    const char* resultado;
  };
  // The two options are independent. With both on, "+2.00" loses its plus and its point becomes a
  // comma, giving "2,00"; with both off it stays as typed.
  const Caso casos[] = {
      {true, false, "3.5", "3,5"},
      {false, true, "+2.00", "2.00"},
      {true, true, "+2.00", "2,00"},
      {false, false, "+2.00", "+2.00"},
  };
  for (const Caso& c : casos) {
    TWzEditAvancat e;
    e.SetCanviarPuntsPerComes(c.puntos);
    e.SetIgnorarSimbolMes(c.mes);
    QTest::keyClicks(&e, c.tecleado);
    EXPECT_EQ(e.text(), c.resultado) << c.tecleado;
  }
  TWzEdit plano;
  plano.SetCanviarPuntsPerComes(true);
  QTest::keyClicks(&plano, "3.5");
  // The keypad sends the same key with a modifier and must be converted too. The result "3,5,"
  // also shows that the conversion does not limit a text to one comma.
  QTest::keyClick(&plano, Qt::Key_Period, Qt::KeypadModifier);  // the numeric keypad's point
  EXPECT_EQ(plano.text(), "3,5,");
}

TEST(Controles, EnterMovesToTheNextFieldAndWrapsWithoutReachingTheControl) {
  Ventana v;
  auto* a = v.Anadir<TWzEdit>();
  auto* b = v.Anadir<TWzComboAvancat>();
  auto* c = v.Anadir<TWzEditAvancat>();
  auto* m = v.Anadir<TWzMemoAvancat>();
  v.Mostrar();
  int intros = 0;
  // The counter shows that Enter is taken for navigation before the line edit acts on it:
  // returnPressed must not fire even though the key was sent to that control.
  QObject::connect(a, &QLineEdit::returnPressed, [&] { ++intros; });
  a->setFocus();
  QTest::keyClick(a, Qt::Key_Return);
  // Pending events run before the focus is read, so the check holds even when the move goes
  // through the event queue.
  QApplication::processEvents();
  EXPECT_TRUE(b->hasFocus());
  EXPECT_EQ(intros, 0);
  QTest::keyClick(b, Qt::Key_Enter);
  QApplication::processEvents();
  EXPECT_TRUE(c->hasFocus());
  QTest::keyClick(c, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(m->hasFocus());
  // In a memo Enter is a line break.
  QTest::keyClicks(m, "uno");
  QTest::keyClick(m, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(m->hasFocus());
  EXPECT_EQ(m->toPlainText(), "uno\n");
  // From the last that takes Enter, back to the first.
  c->setFocus();
  c->SetIntroPerTabulador(true);
  // Takes the memo out of the tab chain, which makes c the last stop. The next Enter then has to
  // wrap round to a.
  m->setFocusPolicy(Qt::NoFocus);
  QTest::keyClick(c, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(a->hasFocus());
}

TEST(Controles, FocusColourAndBackToTheDesignedColour) {
  Ventana v;
  // Only a place for the focus to go between checks, so that the control under test really loses
  // it.
  auto* primero = v.Anadir<TWzEdit>();
  auto* plano = v.Anadir<TWzEdit>();
  auto* avanzado = v.Anadir<TWzEditAvancat>();
  auto* fecha = v.Anadir<TWzDataAvancat>();
  auto* sinCambio = v.Anadir<TWzEditAvancat>();
  sinCambio->SetColorCanviAlSeleccionar(false);
  // Designed yellow after creation, as a window's layout does it.
  for (QWidget* w : std::initializer_list<QWidget*>{plano, avanzado, fecha, sinCambio}) SetColorControl(w, Qt::yellow);
  v.Mostrar();
  // Yellow was set after construction, so a control that remembered its colour in the constructor
  // would go back to the wrong one. It must restore the colour it had when the focus arrived.
  for (QWidget* w : std::initializer_list<QWidget*>{plano, avanzado, fecha}) {
    w->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(ColorControl(w), Azul) << w->metaObject()->className();
    primero->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(ColorControl(w), QColor(Qt::yellow)) << w->metaObject()->className();
  }
  sinCambio->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(ColorControl(sinCambio), QColor(Qt::yellow));
}

TEST(Controles, EditShowsTheRowAndTypingEditsTheField) {
  Datos d;
  TWzEditAvancat nombre;
  nombre.SetDataSource(&d.ds, "NOMBRE");
  TWzEditAvancat importe;
  importe.SetCanviarPuntsPerComes(true);
  importe.SetDataSource(&d.ds, "IMPORTE");
  QStringList cambios;
  // Records one entry per write of the field, which is how the test tells one write per value from
  // one write per key.
  d.cds.FieldByName("NOMBRE")->OnChange = [&](TField& f) { cambios << f.AsString(); };
  EXPECT_EQ(nombre.text(), "Ana");
  d.cds.Next();
  EXPECT_EQ(nombre.text(), "Luis");

  // The keys go after the existing text: "Luis" becomes "Luisan", Backspace leaves "Luisa", and
  // only Enter writes it. The first key already puts the dataset in edit, while the field still
  // reads "Luis".
  QTest::keyClicks(&nombre, "an");
  EXPECT_EQ(d.cds.State(), TDataSetState::dsEdit);
  EXPECT_EQ(d.cds.FieldByName("NOMBRE")->AsString(), "Luis") << "written when the value is complete";
  QTest::keyClick(&nombre, Qt::Key_Backspace);
  QTest::keyClick(&nombre, Qt::Key_Return);
  EXPECT_EQ(d.cds.FieldByName("NOMBRE")->AsString(), "Luisa");
  EXPECT_EQ(cambios, QStringList{"Luisa"}) << "the field's rules run once per value";
  QTest::keyClicks(&importe, "2.5");
  EXPECT_EQ(importe.text(), "2,5");
  QTest::keyClick(&importe, Qt::Key_Enter);
  // The comma on screen has to be read back as a decimal separator: "2,5" gives 2.5, not 25.
  EXPECT_EQ(d.cds.FieldByName("IMPORTE")->AsMoney(), Money::FromDouble(2.5));
  // Cancel undoes both fields at once and the boxes must follow without being touched. IMPORTE was
  // null before the edit, so its box goes back to empty.
  d.cds.Cancel();
  EXPECT_EQ(nombre.text(), "Luis");
  EXPECT_EQ(importe.text(), "");

  // A value changed by code shows at once.
  d.cds.Edit();
  d.cds.FieldByName("NOMBRE")->SetValue("Luis Miguel");
  EXPECT_EQ(nombre.text(), "Luis Miguel");
  d.cds.Post();

  // Without auto-edit a row in browse cannot be typed into.
  d.ds.SetAutoEdit(false);
  EXPECT_TRUE(nombre.isReadOnly());
  QTest::keyClicks(&nombre, "x");
  EXPECT_EQ(d.cds.FieldByName("NOMBRE")->AsString(), "Luis Miguel");
  EXPECT_EQ(d.cds.State(), TDataSetState::dsBrowse);
  d.cds.Edit();
  EXPECT_FALSE(nombre.isReadOnly());
}

TEST(Controles, TextTheFieldRefusesStaysUntilWrittenAndReportsThen) {
  Datos d;
  TWzEditAvancat nombre;
  nombre.SetDataSource(&d.ds, "NOMBRE");
  // The rule throws from inside the write, so the moment the exception appears shows when the
  // control really writes.
  d.cds.FieldByName("NOMBRE")->OnValidate = [](TField& f) {
    if (f.AsString().contains('#')) throw EDatabaseError("Carácter no válido");
  };
  // Typing does not run the rule. The text waits in the link as pending and the field keeps "Ana".
  QTest::keyClicks(&nombre, "#");
  EXPECT_EQ(nombre.text(), "Ana#");
  EXPECT_TRUE(nombre.Enlace()->Pendiente());
  EXPECT_EQ(d.cds.FieldByName("NOMBRE")->AsString(), "Ana");
  try {
    // UpdateRecord asks the bound controls for their pending text, so the refusal surfaces here,
    // in the code that is saving, and not during typing.
    d.ds.UpdateRecord();
    ADD_FAILURE() << "accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "Carácter no válido");
  }
  QTest::keyClick(&nombre, Qt::Key_Backspace);
  // Backspace has left "Ana", which the rule accepts. Enter writes it and clears the pending mark,
  // so the UpdateRecord below must not throw.
  QTest::keyClick(&nombre, Qt::Key_Return);
  EXPECT_FALSE(nombre.Enlace()->Pendiente());
  d.ds.UpdateRecord();
  d.cds.Post();
  EXPECT_EQ(d.cds.FieldByName("NOMBRE")->AsString(), "Ana");
}

TEST(Controles, DateComboLookupAndMemoWriteTheirFields) {
  Datos d;
  TWzDataAvancat fecha;
  fecha.SetDataSource(&d.ds, "FECHA");
  EXPECT_EQ(fecha.date(), QDate(2024, 3, 5));
  d.cds.Next();
  EXPECT_TRUE(fecha.Vacia());
  EXPECT_EQ(fecha.Fecha(), FechaNula());
  // No Enter is needed here: a date set whole is a complete value and reaches the field at once,
  // unlike text typed into an edit.
  fecha.setDate(QDate(2024, 4, 1));
  EXPECT_EQ(d.cds.FieldByName("FECHA")->AsDate(), QDate(2024, 4, 1));
  // The box has no empty state of its own; its minimum date stands for "no date" and must be
  // stored as null, not as that date.
  fecha.setDate(fecha.minimumDate());  // emptied
  EXPECT_TRUE(d.cds.FieldByName("FECHA")->IsNull());
  d.cds.Cancel();

  TClientDataSet grupos;
  // The list's key is a 64-bit integer while GRUPO is a 32-bit one, so the combo has to match them
  // by value and not by type.
  grupos.AddField("ID", TFieldType::ftLargeint);
  grupos.AddField("NOMBRE", TFieldType::ftString, 20);
  grupos.CreateDataSet();
  for (auto [id, n] : {std::pair{10, "Monturas"}, std::pair{20, "Lentes"}}) {
    grupos.Append();
    grupos.FieldByName("ID")->SetValue(qint64(id));
    grupos.FieldByName("NOMBRE")->SetValue(n);
    grupos.Post();
  }
  TWzLookupComboAvancat grupo;
  grupo.SetDataSource(&d.ds, "GRUPO");
  // The list arrives after the binding, so the combo has to look up the current row's value again
  // at this point.
  grupo.SetLista(&grupos, "ID", "NOMBRE");
  EXPECT_EQ(grupo.currentText(), "Lentes");  // row 2, GRUPO 20
  // Entry 0 is "Monturas", and what gets written is its key, 10, not its index or its caption.
  grupo.setCurrentIndex(0);
  EXPECT_EQ(d.cds.FieldByName("GRUPO")->AsInteger(), 10);

  TWzComboAvancat nombre;
  nombre.addItems({"Ana", "Luis", "Marta"});
  nombre.SetDataSource(&d.ds, "NOMBRE");
  EXPECT_EQ(nombre.currentText(), "Luis");
  nombre.setCurrentIndex(2);
  EXPECT_EQ(d.cds.FieldByName("NOMBRE")->AsString(), "Marta");

  TWzMemoAvancat notas;
  notas.SetDataSource(&d.ds, "NOTAS");
  // Nothing here sends Enter or moves the focus, so the text is still only in the memo when the
  // row is posted.
  QTest::keyClicks(&notas, "Alergia");
  EXPECT_EQ(d.cds.State(), TDataSetState::dsEdit);
  d.cds.Post();  // the post takes what the memo holds
  EXPECT_EQ(d.cds.FieldByName("NOTAS")->AsString(), "Alergia");
  // Row 1 has no notes and group 10, so both controls must drop what they showed for row 2.
  d.cds.First();
  EXPECT_EQ(notas.toPlainText(), "");
  EXPECT_EQ(grupo.currentText(), "Monturas");
}

TEST(Controles, DateCalendarOpensOnTheFieldsDateOrTodayInSpanish) {
  Datos d;
  Ventana v;
  auto* fecha = v.Anadir<TWzDataAvancat>();
  fecha->SetDataSource(&d.ds, "FECHA");
  v.Mostrar();
  struct Caso { bool segunda; QDate pagina; };
  for (const Caso& c : {Caso{false, QDate(2024, 3, 1)}, Caso{true, QDate::currentDate()}}) {
    // Row 2 has a null date, so the calendar must open on today's month and not on the minimum
    // date that stands for empty.
    if (c.segunda) d.cds.Next();  // no date
    fecha->setFocus();
    QTest::keyClick(fecha, Qt::Key_F4);
    QCalendarWidget* cal = fecha->calendarWidget();
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->yearShown(), c.pagina.year());
    EXPECT_EQ(cal->monthShown(), c.pagina.month());
    EXPECT_EQ(cal->locale().language(), QLocale::Spanish);
    EXPECT_EQ(cal->locale().monthName(3), "marzo");
    // An open popup would receive the keys of the next pass instead of the box.
    if (cal->window()->isVisible()) QTest::keyClick(cal, Qt::Key_Escape);
  }
  EXPECT_TRUE(d.cds.FieldByName("FECHA")->IsNull()) << "opening the calendar chooses nothing";
}

TEST(Controles, DateTypedIntoTheBoxReplacesItWholeOnLeaving) {
  struct Caso { const char* tecleado; QDate guardada; bool aviso; };
  // A two-digit year 75 gives 1975 and a missing year the current one. 2023 is not a leap year, so
  // "29/02/2023" is refused with one message and the stored 05/03/2024 stays.
  const Caso casos[] = {
      {"20/04/1975", QDate(1975, 4, 20), false}, {"20041975", QDate(1975, 4, 20), false},
      {"20/04/75", QDate(1975, 4, 20), false},   {"29/02/2023", QDate(2024, 3, 5), true},
      {"20/04", QDate(QDate::currentDate().year(), 4, 20), false}, {"2/4/1975", QDate(1975, 4, 2), false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tecleado);
    // Declared before the data and the window, so it outlives them and still answers a message
    // raised while they are being destroyed.
    TRespondedorPrueba r;
    Datos d;  // row 1 holds 05/03/2024
    Ventana v;
    auto* fecha = v.Anadir<TWzDataAvancat>();
    auto* otro = v.Anadir<TWzEdit>();
    fecha->SetDataSource(&d.ds, "FECHA");
    v.Mostrar();
    fecha->setFocus();
    // The old date is not selected or cleared first: the typed text has to replace it whole, not
    // be merged into its day, month and year sections.
    QTest::keyClicks(fecha, c.tecleado);
    EXPECT_EQ(d.cds.State(), TDataSetState::dsEdit) << "typing starts the edit";
    otro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(d.cds.FieldByName("FECHA")->AsDate(), c.guardada);
    EXPECT_EQ(r.Mensajes().size(), c.aviso ? 1u : 0u);
    // Whatever form was typed, the box ends with the full one: "20041975" reads "20/04/1975", and
    // a refused text gives way to the stored date.
    EXPECT_EQ(fecha->findChild<QLineEdit*>()->text(), c.guardada.toString("dd/MM/yyyy"));
  }
}

TEST(Controles, AnEditOverADateReadsAndTakesDayMonthYear) {
  Datos d;
  TWzEditAvancat fecha;
  fecha.SetDataSource(&d.ds, "FECHA");
  EXPECT_EQ(fecha.text(), "05/03/2024");
  // A plain edit inserts at the cursor, so unlike the date box it needs the old text selected. Day
  // 6 and month 4 are both valid either way round, so a swapped order would show up as 4 June.
  fecha.selectAll();
  QTest::keyClicks(&fecha, "06/04/2024");
  QTest::keyClick(&fecha, Qt::Key_Return);
  EXPECT_EQ(d.cds.FieldByName("FECHA")->AsDate(), QDate(2024, 4, 6));
}

TEST(Controles, CalendarMarksADayOnlyInItsMonth) {
  TWzCalendari cal;
  // Selecting a date also turns the page to its month. The colours below are asked for with March
  // 2024 on show, and days outside the shown month count as empty cells.
  cal.setSelectedDate(QDate(2024, 3, 20));
  cal.AfegirData(QDate(2024, 3, 5));
  EXPECT_EQ(cal.NumeroDates(), 1);
  auto c = cal.ColoresCelda(QDate(2024, 3, 5));
  EXPECT_EQ(c.fondo, cal.Color_DiaRemarcat_Fondo);
  EXPECT_EQ(c.texto, cal.Color_DiaRemarcat_Font);
  EXPECT_EQ(cal.ColoresCelda(QDate(2024, 3, 6)).fondo, cal.Color_DiaNormal_Fondo);
  EXPECT_EQ(cal.ColoresCelda(QDate(2024, 3, 10)).fondo, cal.Color_CapDeSetmana_Fondo);  // a Sunday
  EXPECT_TRUE(cal.ColoresCelda(QDate(2024, 3, 20)).propia);
  EXPECT_TRUE(cal.ColoresCelda(QDate(2024, 2, 28)).vacia);
  // The mark belongs to a full date. On the April page 5 March is an empty cell and 5 April is
  // plain; 5 March 2025, a Wednesday, is plain too, so the year counts as well.
  cal.setCurrentPage(2024, 4);
  EXPECT_TRUE(cal.ColoresCelda(QDate(2024, 3, 5)).vacia);
  EXPECT_EQ(cal.ColoresCelda(QDate(2024, 4, 5)).fondo, cal.Color_DiaNormal_Fondo);
  cal.setCurrentPage(2025, 3);
  EXPECT_EQ(cal.ColoresCelda(QDate(2025, 3, 5)).fondo, cal.Color_DiaNormal_Fondo);
  cal.Inicialitzar();
  EXPECT_EQ(cal.NumeroDates(), 0);
}

TEST(Controles, MdiBackgroundTilesThePictureAndGivesTheOldOneBack) {
  EXPECT_THROW(TWzFondoMDI(nullptr), std::invalid_argument);
  QMdiArea area;
  const QBrush antes = area.background();
  QPixmap p(8, 8);
  p.fill(Qt::red);
  {
    TWzFondoMDI fondo(&area);
    fondo.SetBitmap(p);
    EXPECT_EQ(area.background().style(), Qt::TexturePattern);
    EXPECT_EQ(area.background().texture().size(), QSize(8, 8));
    // A null picture means "no background of ours" and gives the area its original brush back.
    fondo.SetBitmap(QPixmap());
    EXPECT_EQ(area.background(), antes);
    // Set again so that the destructor at the end of the block has something to undo.
    fondo.SetBitmap(p);
  }
  EXPECT_EQ(area.background(), antes);
}

TEST(Controles, ExpandsOneVariableOfAPath) {
  qputenv("LENTORA_PRUEBA", "/home/ana");
  qunsetenv("LENTORA_NO_EXISTE");
  struct Caso {
    const char* ruta;
    const char* resultado;
  };
  // Only a name between two percent signs that has a value is replaced, wherever it stands in the
  // path. A lone percent sign or an undefined variable leaves the text exactly as it was.
  const Caso casos[] = {
      {"%LENTORA_PRUEBA%/Documentos", "/home/ana/Documentos"},
      {"C:%LENTORA_PRUEBA%", "C:/home/ana"},
      {"50% de descuento", "50% de descuento"},
      {"%A%%B", "%A%%B"},
      {"%LENTORA_NO_EXISTE%/x", "%LENTORA_NO_EXISTE%/x"},
      {"", ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(TWzPathsSistema::ExpandirVariables(c.ruta), c.resultado) << c.ruta;
  TWzPathsSistema paths;
  EXPECT_FALSE(paths.Personal().endsWith('/'));
  EXPECT_FALSE(paths.Temp().isEmpty());
  EXPECT_EQ(TWzPathsSistema::ComponentVersion(), "4.00.00.00");
}

}  // namespace

namespace {

// A refused value is told naming the field as the label beside the box reads (in a row, in a
// grid), or by the column's name in words when nothing labels it; never by the bare column.
TEST(Controles, ARefusedValueNamesTheFieldByTheCaptionBesideIt) {
  enum Colocacion { Fila, Rejilla, Sola };
  const struct {
    Colocacion colocacion;
    const char* mensaje;
  } casos[] = {{Fila, "'AR-100' no es un valor válido para el campo 'Media'."},
               {Rejilla, "'AR-100' no es un valor válido para el campo 'Distancia media'."},
               {Sola, "'AR-100' no es un valor válido para el campo 'Media distancia'."}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.colocacion);
    TClientDataSet cds;
    cds.AddField("OPT_MEDIA_DISTANCIA", TFieldType::ftFloat);
    cds.CreateDataSet();
    // The text has to be typed over an existing row; without one there would be no record to put
    // in edit.
    cds.Append();
    cds.Post();
    TDataSource ds(&cds);
    QWidget w;
    auto* caja = new TWzEditAvancat(&w);
    if (c.colocacion == Fila) {
      auto* l = new QHBoxLayout(&w);
      l->addWidget(new QLabel("Cerca", &w));
      l->addWidget(new TWzEditAvancat(&w));
      // Two labels share the row, so the caption must be the one right before the box, "Media",
      // and not the first one found.
      l->addWidget(new QLabel("Media", &w));
      l->addWidget(caja);
    } else if (c.colocacion == Rejilla) {
      auto* g = new QGridLayout(&w);
      // The heading spans both columns and so lies directly above the box. The label to the left
      // must win over it, and its trailing colon is left out of the message.
      g->addWidget(new QLabel("Prescripción", &w), 0, 0, 1, 2);
      g->addWidget(new QLabel("Distancia media:", &w), 1, 0);
      g->addWidget(caja, 1, 1);
    } else {
      (new QVBoxLayout(&w))->addWidget(caja);
    }
    caja->SetDataSource(&ds, "OPT_MEDIA_DISTANCIA");
    w.show();
    TRespondedorPrueba r;
    caja->setFocus();
    QTest::keyClicks(caja, "AR-100");
    QTest::keyClick(caja, Qt::Key_Return);
    // Fatal on purpose, because back() on an empty list is undefined.
    ASSERT_FALSE(r.Mensajes().empty());
    EXPECT_EQ(r.Mensajes().back().texto, QString::fromUtf8(c.mensaje));
  }
}

}  // namespace
