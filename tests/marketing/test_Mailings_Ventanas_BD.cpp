// The mailing card and its criterion editor driven like a person: a recall's defaults, the
// follow-up costs, "Rehacer" then "Clientes", and a criterion chosen level by level.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "marketing/Mailings_Seleccion.h"
#include "marketing/Promocion_Data.h"
#include "marketing/ventanas/Mailings.h"
#include "marketing/ventanas/Mailings_Criterio.h"
#include "marketing/ventanas/Ventanas_Marketing.h"
#include "products/Productos_Categoria_Gestion.h"
#include "products/Ventanas_Productos.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Control.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

constexpr qint64 kMailing = 4501;

// Works on the real windows. SetUp writes the rows, starts the session and registers the windows;
// a test opens the card with Abrir, acts through Clic and ElegirConTeclado and finds the criterion
// editor with Editor. What the card shows is then compared with what the tables hold. The member r
// gives the answers to questions and keeps the texts of the messages, so an empty or unchanged
// Textos means that nothing was reported.
class MailingsVentanas : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Óptica Centro' WHERE ID = ?", {optica});
    // The two letters differ, so a recall that took the wrong one would show it.
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_CARTA_CONTROL_OPTOMETRICO = 'Carta de revisión', CFG_CARTA_CONTROL_LC = 'Carta LC'");
    // Customers 7000 to 7009: the first three have postcode 08001 and the other seven 48990, so a
    // criterion on 08001 finds 3.
    for (int i = 0; i < 10; ++i)
      s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_CP) VALUES (?, ?, ?, 'Prueba', ?)",
                    {7000 + i, optica, QStringLiteral("Cliente %1").arg(i), i < 3 ? QStringLiteral("08001") : QStringLiteral("48990")});
    s.bd.Ejecutar("INSERT INTO MA_MAILINGS (MAI_ID, MAI_EMP_ID, MAI_MTI_ID, MAI_DESCRIPCION, MAI_FECHA, MAI_COSTE_UNITARIO) "
                  "VALUES (?, ?, 1, 'Primavera', CURRENT_DATE, 0)", {kMailing, optica});
    // A frame category, cached by the data module at its start for the category picker.
    s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (9301, 1, 'Graduadas')");
    // Has to follow the inserts: a category added after the data module's start would be absent
    // from its cache.
    ASSERT_TRUE(s.Iniciar());
    // Without an MDI area the cards are windows of their own, and TearDown looks for them among
    // the top-level widgets.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    // Abrir asks for the card by its class name, so the windows must be registered before the
    // first test opens one. The product windows are needed for the category picker.
    RegistrarVentanasMarketing();
    RegistrarVentanasProductos();
  }
  // Cards close first, then the detail windows that remain, and only then are the openings
  // emptied. All of it happens while the session member still exists.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrmFichaDetalle*>(w)) d->close();
    // Deletions put off with deleteLater wait for an event loop, and none runs between tests.
    // Sending them here destroys the windows before the session ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
  }
  QVariant Valor(const QString& sql, const QVariantList& v = {}) { return s.bd.Valor(sql, v); }
  // Checks that the widget can be reached before clicking, so a test does not press what a person
  // could not. The events are processed afterwards so that work queued by the click is done when
  // the caller checks.
  static void Clic(QWidget* w) {
    ASSERT_ALCANZABLE(w);
    QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Moves a combo with the keyboard to the item shown as `texto`.
  static void ElegirConTeclado(QComboBox* c, const QString& texto) {
    // A failed assertion returns from this helper only; the test that called it goes on.
    ASSERT_ALCANZABLE(c);
    // Focus takes effect only in the active window, and the keys below are meant for a combo that
    // has it.
    QApplication::setActiveWindow(c->window());
    c->setFocus();
    QTest::keyClick(c, Qt::Key_Home);
    // From the first item it goes down until the text matches: the third item takes two presses.
    // The items passed on the way become current too, with whatever that triggers. The count
    // limits the loop when the text is not in the list, and the assertion below then fails.
    for (int i = 0; i < c->count() && c->currentText() != texto; ++i) QTest::keyClick(c, Qt::Key_Down);
    QApplication::processEvents();
    ASSERT_EQ(c->currentText(), texto);
  }
  TfrmMailings* Abrir(qint64 id) {
    // The cast gives null when no card opens or when it is of another class, so callers check the
    // result before using it.
    auto* f = qobject_cast<TfrmMailings*>(AbrirFicha("TfrmMailings", {nullptr, id, {}, {}, nullptr}));
    if (f) {
      f->show();
      QApplication::processEvents();
    }
    return f;
  }
  TfrmMailings_Criterio* Editor() {
    // Only a visible editor counts, since a closed one may still be among the top-level widgets.
    // Null means that none is open.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* e = qobject_cast<TfrmMailings_Criterio*>(w); e && e->isVisible()) return e;
    return nullptr;
  }

  TSesionPrueba s;
  TRespondedorPrueba r;
  qint64 optica = 0;
};

TEST_F(MailingsVentanas, ARecallForAprilTakesItsDescriptionLetterAndTemplateDates) {
  TfrmMailings* f = TfrmMailings::CreateControlOptometrico(nullptr, 4, 2025, nullptr, nullptr);
  ASSERT_NE(f, nullptr);
  f->show();
  QApplication::processEvents();
  // "Control Optométrico" has 19 characters; the rest of the title is left out of the comparison.
  EXPECT_EQ(f->windowTitle().left(19), QStringLiteral("Control Optométrico"));
  EXPECT_EQ(f->txtDescripcion->text(), QStringLiteral("Control Optométrico Abril del 2.025"));
  EXPECT_EQ(f->cdsDatos->FieldByName("MAI_CARTA")->AsString(), QStringLiteral("Carta de revisión"));
  QStringList valores;
  for (f->cdsLineas->First(); !f->cdsLineas->Eof(); f->cdsLineas->Next())
    valores << f->cdsLineas->FieldByName("MLI_PARAMETRO")->AsString();
  // The template turns April 2025 into its first and last day and adds the shop's trade name, in
  // this order. The loop above leaves the dataset at its end.
  EXPECT_EQ(valores, (QStringList{"01/04/2025", "30/04/2025", "Óptica Centro"}));
  Clic(f->btnGuardar);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  // Read after saving, as the key is then used to look the row up in the table.
  const qint64 id = f->Clave();
  EXPECT_EQ(Valor("SELECT MAI_MTI_ID || '|' || MAI_IMPRESO || '|' || MAI_PROMOCION_CREADA || '|' || MAI_DESCRIPCION FROM MA_MAILINGS "
                  "WHERE MAI_ID = ?", {id}).toString(),
            QStringLiteral("2|0|0|Control Optométrico Abril del 2.025"));
  // The inner query orders the lines by key before LIST joins them, so the text follows the order
  // of the template.
  EXPECT_EQ(Valor("SELECT LIST(MLI_PARAMETRO, ';') FROM (SELECT MLI_PARAMETRO FROM MA_MAI_LINEAS WHERE MLI_MAI_ID = ? ORDER BY MLI_ID)",
                  {id}).toString(),
            QStringLiteral("01/04/2025;30/04/2025;Óptica Centro"));
  // The template's criteria run: nobody has a next visit in April.
  Clic(f->btnClientes);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  EXPECT_EQ(f->txtNumClientes->text(), QStringLiteral("0"));
  // A run that finds nobody still freezes the mailing: the criteria are closed and only "Rehacer"
  // opens them.
  EXPECT_FALSE(f->btnCriterio_Nuevo->isEnabled());
  EXPECT_TRUE(f->btnRehacer->isEnabled());
  // "Nuevo" on it makes another recall of this month.
  f->CerrarConfirmando(false, false);
  TfrmMailings* g = Abrir(id);
  ASSERT_NE(g, nullptr);
  // The card was opened by its key, so the type comes from the stored row. The month it was
  // created with, 4, is not kept.
  EXPECT_EQ(g->Tipo(), 2);
  EXPECT_EQ(g->Mes(), QDate::currentDate().month());
}

TEST_F(MailingsVentanas, CostsOverTheRecipientsAndTheirReplies) {
  // Ten recipients, of whom the first four have replied.
  for (int i = 0; i < 10; ++i)
    s.bd.Ejecutar("INSERT INTO CL_MAILINGS (MCL_MAI_ID, MCL_CLI_ID, MCL_RESPUESTA) VALUES (?, ?, ?)",
                  {kMailing, 7000 + i, i < 4 ? 1 : 0});
  TfrmMailings* f = Abrir(kMailing);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->txtNumClientes->text(), QStringLiteral("10"));
  EXPECT_EQ(f->txtNumRespuestas->text(), QStringLiteral("4"));
  Teclear(f->txtCosteUnitario, QStringLiteral("1,50"));
  EXPECT_EQ(f->txtCosteTotal->text(), QStringLiteral("15,00 €"));
  // 1,50 for each of 10 recipients makes 15,00; shared among the 4 replies, that is 3,75 for each
  // reply.
  EXPECT_EQ(f->txtCosteEfectivo->text(), QStringLiteral("3,75 €"));
  Clic(f->btnGuardar);
  s.bd.Ejecutar("UPDATE CL_MAILINGS SET MCL_RESPUESTA = 0");
  // The replies were changed behind the open card, so it has to count them again from the table.
  f->CalcularSeguimiento();
  EXPECT_EQ(f->txtCosteTotal->text(), QStringLiteral("15,00 €"));
  // With no replies there is nothing to divide by, and the effective cost is the total.
  EXPECT_EQ(f->txtCosteEfectivo->text(), QStringLiteral("15,00 €"));
}

TEST_F(MailingsVentanas, RehacerThenClientesUndoesTheVouchersAndRebuildsTheList) {
  s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO) VALUES (62, 8, 'Vale de Cliente')");
  s.bd.Ejecutar("INSERT INTO AX_PROMOCIONES (PRM_ID, PRM_CONCEPTO, PRM_VALIDEZ, PRM_PER_IMPORTE_FIJO) VALUES (6, 'Primavera', 1, 20)");
  s.bd.Ejecutar("INSERT INTO MA_MAI_LINEAS (MLI_ID, MLI_MAI_ID, MLI_MCT_ID, MLI_MCA_ID, MLI_MOP_ID, MLI_MTP_ID, MLI_PARAMETRO) "
                "VALUES (1, ?, 1, 3, 1, 2, '08001')", {kMailing});
  // Customers 7000 to 7002 have this postcode. The run also marks the mailing as printed, which is
  // why the card opens frozen below.
  ASSERT_EQ(Mailings::EjecutarSeleccion(QStringLiteral("Conexion"), kMailing), 3);
  ASSERT_EQ(dmPromocion_Data().CrearPromocionMailing(kMailing, 6, QDate(), false), 3);
  // The vouchers were made without the card, so the flag and the replies are set by hand to give
  // "Rehacer" a follow-up to lose.
  s.bd.Ejecutar("UPDATE MA_MAILINGS SET MAI_PROMOCION_CREADA = 1 WHERE MAI_ID = ?", {kMailing});
  s.bd.Ejecutar("UPDATE CL_MAILINGS SET MCL_RESPUESTA = 1");
  TfrmMailings* f = Abrir(kMailing);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->btnCriterio_Nuevo->isEnabled());
  // The answer has to be ready before the click, because the question comes up while the click is
  // being handled.
  r.Respuestas({Respuesta::Si});
  Clic(f->btnRehacer);
  EXPECT_EQ(r.Textos().last(), QStringLiteral("¿Desea cambiar este Mailing?\rPerderá el Seguimiento de Clientes realizado hasta ahora"));
  // "Rehacer" writes the flag to the table at once; the card has not been saved.
  EXPECT_EQ(Valor("SELECT MAI_IMPRESO FROM MA_MAILINGS WHERE MAI_ID = ?", {kMailing}).toInt(), 0);
  EXPECT_TRUE(f->btnCriterio_Nuevo->isEnabled());
  EXPECT_EQ(Valor("SELECT SUM(MCL_RESPUESTA) FROM CL_MAILINGS").toInt(), 3) << "the follow-up stays until the next run";
  // An output that prints the stored list freezes it again without a run; "Rehacer" opens it again.
  f->MarcarImpreso();
  EXPECT_EQ(Valor("SELECT MAI_IMPRESO FROM MA_MAILINGS WHERE MAI_ID = ?", {kMailing}).toInt(), 1);
  EXPECT_FALSE(f->btnCriterio_Nuevo->isEnabled());
  r.Respuestas({Respuesta::Si});
  Clic(f->btnRehacer);
  EXPECT_TRUE(f->btnCriterio_Nuevo->isEnabled());
  // Counted here so that the run and the later save can be shown to add no message or question.
  const int mensajes = r.Textos().size();
  Clic(f->btnClientes);
  EXPECT_EQ(r.Textos().size(), mensajes) << r.Textos().join('|').toStdString();
  // The vouchers go with the run, not with "Rehacer", just as the replies did not go until now.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM PR_PRODUCTOS WHERE PRD_PROM_MAI_ID = ?", {kMailing}).toInt(), 0);
  EXPECT_EQ(Valor("SELECT MAI_IMPRESO || ',' || MAI_PROMOCION_CREADA FROM MA_MAILINGS WHERE MAI_ID = ?", {kMailing}).toString(),
            QStringLiteral("1,0"));
  // The same three customers again, with their replies back at 0.
  EXPECT_EQ(Valor("SELECT COUNT(*) || ',' || SUM(MCL_RESPUESTA) FROM CL_MAILINGS WHERE MCL_MAI_ID = ?", {kMailing}).toString(),
            QStringLiteral("3,0"));
  EXPECT_EQ(f->txtNumClientes->text(), QStringLiteral("3"));
  EXPECT_TRUE(f->btnRehacer->isEnabled());
  // The card took the frozen state as read: editing and saving it conflicts with nothing.
  Teclear(f->txtDescripcion, QStringLiteral("Primavera bis"));
  Clic(f->btnGuardar);
  EXPECT_EQ(r.Textos().size(), mensajes) << r.Textos().join('|').toStdString();
  // The description followed by the flag: the final 1 shows that saving the card did not write
  // back an older MAI_IMPRESO.
  EXPECT_EQ(Valor("SELECT MAI_DESCRIPCION || MAI_IMPRESO FROM MA_MAILINGS WHERE MAI_ID = ?", {kMailing}).toString(),
            QStringLiteral("Primavera bis1"));
}

TEST_F(MailingsVentanas, TheCriterionEditorChosenLevelByLevel) {
  TfrmMailings* f = Abrir(kMailing);
  ASSERT_NE(f, nullptr);
  Clic(f->btnCriterio_Nuevo);
  TfrmMailings_Criterio* e = Editor();
  ASSERT_NE(e, nullptr);
  // Until an operator gives the value its kind, a disabled box stands in its place.
  EXPECT_TRUE(e->txtValor_Desactivat->isVisible());
  // Without field and operator it is refused.
  Clic(e->btnGuardar);
  EXPECT_EQ(r.Textos().last(), QStringLiteral("Elija el Campo y el Operador del criterio"));

  // The order matters: each level offers the choices of the one before it, so the three are chosen
  // from the top down.
  ElegirConTeclado(e->cmbCategorias, QStringLiteral("Cliente"));
  ElegirConTeclado(e->cmbCampos, QStringLiteral("Edad"));
  ElegirConTeclado(e->cmbOperadores, QStringLiteral("Mayor que"));
  ASSERT_TRUE(e->txtValor_Numero->isVisible());
  EXPECT_EQ(e->txtValor_Numero->text(), QStringLiteral("0")) << "a number starts at 0";
  // An emptied number is no number: refused, the editor stays.
  QApplication::setActiveWindow(e);
  e->txtValor_Numero->setFocus();
  // Select all and delete leaves an empty text, which must not pass for the 0 that the box started
  // with.
  QTest::keyClick(e->txtValor_Numero, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(e->txtValor_Numero, Qt::Key_Backspace);
  ASSERT_EQ(e->txtValor_Numero->text(), QString());
  Clic(e->btnGuardar);
  EXPECT_EQ(r.Textos().last(), QStringLiteral("El valor \"\" del criterio no es un número"));
  EXPECT_TRUE(e->isVisible());
  Teclear(e->txtValor_Numero, QStringLiteral("40,5x"));
  EXPECT_EQ(e->txtValor_Numero->text(), QStringLiteral("40,5")) << "only digits and one comma are taken";
  // Another operator resets the value to the kind's default; another field clears the operator;
  // another category clears the field.
  ElegirConTeclado(e->cmbOperadores, QStringLiteral("Menor que"));
  // The 40,5 typed before is gone, so a value never carries over to an operator it was not entered
  // for.
  EXPECT_EQ(e->cdsDatos->FieldByName("MLI_PARAMETRO")->AsString(), QStringLiteral("0"));
  ElegirConTeclado(e->cmbCampos, QStringLiteral("Código Postal"));
  EXPECT_EQ(e->cmbOperadores->currentText(), QString());
  EXPECT_TRUE(e->cdsDatos->FieldByName("MLI_MOP_ID")->IsNull());
  // Without an operator there is no kind, so the value becomes null and not a default.
  EXPECT_TRUE(e->cdsDatos->FieldByName("MLI_PARAMETRO")->IsNull());
  ElegirConTeclado(e->cmbCategorias, QStringLiteral("Compras"));
  EXPECT_TRUE(e->cdsDatos->FieldByName("MLI_MCA_ID")->IsNull());
  EXPECT_EQ(e->cmbCampos->currentText(), QString());

  // A date typed into the date box becomes the value as dd/mm/yyyy.
  ElegirConTeclado(e->cmbCategorias, QStringLiteral("Cliente"));
  ElegirConTeclado(e->cmbCampos, QStringLiteral("Fecha de Nacimiento"));
  ElegirConTeclado(e->cmbOperadores, QStringLiteral("Cumple en el mes de"));
  ASSERT_TRUE(e->dtpValor_Fecha->isVisible());
  // A date starts as today, already stored as text before anything is typed.
  EXPECT_EQ(e->cdsDatos->FieldByName("MLI_PARAMETRO")->AsString(), QDate::currentDate().toString("dd/MM/yyyy"));
  QApplication::setActiveWindow(e);
  e->dtpValor_Fecha->setFocus();
  // Each part as a click on it leaves it selected, then its digits.
  for (const auto& [parte, digitos] : {std::pair{QDateTimeEdit::DaySection, "15"}, std::pair{QDateTimeEdit::MonthSection, "03"},
                                       std::pair{QDateTimeEdit::YearSection, "2024"}}) {
    // The box starts at today's date and is changed part by part. Day 15 exists in every month, so
    // no step passes through an invalid date whatever today is.
    e->dtpValor_Fecha->setSelectedSection(parte);
    QTest::keyClicks(e->dtpValor_Fecha, QString::fromLatin1(digitos));
  }
  // Leaving the box ends the edit, so the field is checked after that.
  QTest::keyClick(e->dtpValor_Fecha, Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_EQ(e->cdsDatos->FieldByName("MLI_PARAMETRO")->AsString(), QStringLiteral("15/03/2024"));
  Clic(e->btnGuardar);
  e->close();
  QApplication::processEvents();
  // The editor's save hands the criterion to the card; the table is looked at only after the
  // card's own save.
  Clic(f->btnGuardar);
  // Category 1, field 2, operator 7, kind 4 and the date as text.
  EXPECT_EQ(Valor("SELECT MLI_MCT_ID || '|' || MLI_MCA_ID || '|' || MLI_MOP_ID || '|' || MLI_MTP_ID || '|' || MLI_PARAMETRO "
                  "FROM MA_MAI_LINEAS WHERE MLI_MAI_ID = ?", {kMailing}).toString(),
            QStringLiteral("1|2|7|4|15/03/2024"));
  // Opened again, the editor shows the stored choice and value.
  Clic(f->btnCriterio_Editar);
  e = Editor();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->cmbCategorias->currentText(), QStringLiteral("Cliente"));
  EXPECT_EQ(e->cmbCampos->currentText(), QStringLiteral("Fecha de Nacimiento"));
  EXPECT_EQ(e->cmbOperadores->currentText(), QStringLiteral("Cumple en el mes de"));
  // The stored dd/mm/yyyy text is read back as a date: a swap of day and month could not give 15
  // March.
  EXPECT_EQ(e->dtpValor_Fecha->date(), QDate(2024, 3, 15));
  e->close();
  QApplication::processEvents();

  // A yes/no criterion binds 1 at its default and 0 after "No".
  Clic(f->btnCriterio_Nuevo);
  e = Editor();
  ASSERT_NE(e, nullptr);
  ElegirConTeclado(e->cmbCategorias, QStringLiteral("Cliente"));
  ElegirConTeclado(e->cmbCampos, QStringLiteral("Acepta Mailings"));
  ElegirConTeclado(e->cmbOperadores, QStringLiteral("Igual a"));
  EXPECT_EQ(e->cmbValor_Booleano->currentText(), QStringLiteral("Si"));
  // Text and bound value go together: "Si" is shown and 1 is stored, without touching the combo.
  EXPECT_EQ(e->cdsDatos->FieldByName("MLI_PARAMETRO_VALOR")->AsInteger(), 1);
  ElegirConTeclado(e->cmbValor_Booleano, QStringLiteral("No"));
  EXPECT_EQ(e->cdsDatos->FieldByName("MLI_PARAMETRO_VALOR")->AsInteger(), 0);
  // A null field can also read as 0, so this makes sure that "No" stores a real 0.
  EXPECT_FALSE(e->cdsDatos->FieldByName("MLI_PARAMETRO_VALOR")->IsNull());
  EXPECT_EQ(e->cdsDatos->FieldByName("MLI_PARAMETRO")->AsString(), QStringLiteral("No"));
}

TEST_F(MailingsVentanas, APickerCriterionTakesTheChosenNameAndBindsItsKey) {
  TfrmMailings* f = Abrir(kMailing);
  ASSERT_NE(f, nullptr);
  Clic(f->btnCriterio_Nuevo);
  TfrmMailings_Criterio* e = Editor();
  ASSERT_NE(e, nullptr);
  ElegirConTeclado(e->cmbCategorias, QStringLiteral("Compras"));
  ElegirConTeclado(e->cmbCampos, QStringLiteral("Categoría"));
  ElegirConTeclado(e->cmbOperadores, QStringLiteral("Igual a"));
  ASSERT_TRUE(e->pnlValor_Seleccion->isVisible());
  Clic(e->btnValor_Seleccion);
  TfrmProductos_Categoria_Gestion* l = nullptr;
  // The picker is found among the open lists by its class; l stays null if the click opened none.
  for (TfrmGestion* g : TfrmGestion::ListasAbiertas())
    if ((l = qobject_cast<TfrmProductos_Categoria_Gestion*>(g))) break;
  ASSERT_NE(l, nullptr);
  l->show();
  QApplication::processEvents();
  const QString nombre = QStringLiteral("Graduadas");
  TClientDataSet* ds = l->cdsDatos;
  int fila = -1;
  // Looks the row up by its key, so neither the order of the list nor another category of the same
  // name matters. ValueAt reads any row without moving the current one; fila stays at -1 when the
  // key is absent.
  for (int i = 0; i < ds->RecordCount(); ++i)
    if (ds->ValueAt(i, ds->FieldByName("ID")->Index()).toLongLong() == 9301) fila = i;
  ASSERT_GE(fila, 0);
  l->gridResultats->SeleccionarFila(fila);
  Clic(l->btnSeleccionar);
  EXPECT_EQ(e->txtValor_Seleccion->text(), nombre);
  EXPECT_EQ(e->cdsDatos->FieldByName("MLI_PARAMETRO")->AsString(), nombre);
  // The name is for people and the key is for the query: both must arrive from the one choice.
  EXPECT_EQ(e->cdsDatos->FieldByName("MLI_PARAMETRO_VALOR")->AsLargeInt(), 9301);
  Clic(e->btnGuardar);
  e->close();
  QApplication::processEvents();
  // The grid names the field and operator, the value is the name; the run binds the key.
  Clic(f->btnGuardar);
  // Customer 7004 is the only one with a sale line in category 9301. The sale is written with the
  // card already open, as the run reads the tables and not the card's data.
  s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, VTA_ANULADA, VTA_FECHA, VTA_CLI_ID) "
                "VALUES (901, ?, 1, 1, 0, 0, CURRENT_DATE, 7004)", {optica});
  s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, VPR_PRS_ID) "
                "VALUES (9011, ?, 901, 'Gafa', 1, 100, 9301)", {optica});
  Clic(f->btnClientes);
  EXPECT_TRUE(r.Textos().isEmpty()) << r.Textos().join('|').toStdString();
  // Had the run bound the name instead of the key, it could not have matched the number in
  // VPR_PRS_ID.
  EXPECT_EQ(Valor("SELECT LIST(MCL_CLI_ID) FROM CL_MAILINGS WHERE MCL_MAI_ID = ?", {kMailing}).toString(), QStringLiteral("7004"));
}

TEST_F(MailingsVentanas, AFailedRunIsToldAndKeepsTheList) {
  // A list with a reply already in it, so that its loss or renewal would be noticed.
  s.bd.Ejecutar("INSERT INTO CL_MAILINGS (MCL_MAI_ID, MCL_CLI_ID, MCL_RESPUESTA) VALUES (?, 7001, 1)", {kMailing});
  // A number that does not convert, stored by another way than the editor.
  s.bd.Ejecutar("INSERT INTO MA_MAI_LINEAS (MLI_ID, MLI_MAI_ID, MLI_MCT_ID, MLI_MCA_ID, MLI_MOP_ID, MLI_MTP_ID, MLI_PARAMETRO) "
                "VALUES (1, ?, 1, 1, 2, 3, 'cuarenta')", {kMailing});
  TfrmMailings* f = Abrir(kMailing);
  ASSERT_NE(f, nullptr);
  Clic(f->btnClientes);
  // One message and no more: the failure is told once.
  ASSERT_EQ(r.Textos().size(), 1);
  EXPECT_TRUE(r.Textos().last().startsWith(QStringLiteral("No se ha podido ejecutar el Mailing !!!")));
  // The message names the value, so the user can tell which criterion to correct.
  EXPECT_TRUE(r.Textos().last().contains(QStringLiteral("cuarenta")));
  // The recipient and the reply are as they were before the click.
  EXPECT_EQ(Valor("SELECT LIST(MCL_CLI_ID || ':' || MCL_RESPUESTA) FROM CL_MAILINGS").toString(), QStringLiteral("7001:1"));
  // The mailing is not marked, so the criteria stay open and the bad one can be changed without
  // "Rehacer".
  EXPECT_EQ(Valor("SELECT MAI_IMPRESO FROM MA_MAILINGS WHERE MAI_ID = ?", {kMailing}).toInt(), 0);
  EXPECT_TRUE(f->btnCriterio_Nuevo->isEnabled());
}

}  // namespace
