// The keratometry card's contact lens driven like a person on a real database: the lens blocks'
// lists as they drop down, the copy of the fitted lens to the prescription, the outcome "others",
// the fittings and checks with their anomalies written in the card's one apply, and the customer
// card's latest check.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "customers/Anomalias.h"
#include "customers/Clientes.h"
#include "customers/Clientes_V_Queratometria.h"
#include "dataset/Field.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"

// Drives the keratometry card through its own widgets against a test database and then reads the
// tables back with SQL. The fixture stores suppliers, categories, brands, catalogue anomalies and
// intervals, refreshes the lookups, and offers helpers that click, type and drop lists down as a
// user would. A typical test stores a record, opens it with Abrir, changes it on one of the pages,
// saves with btnGuardar and checks the rows. Several tests also look at the tables before the
// save, because edits stay in the form's datasets until then. Each test needs Registro before
// Abrir, since Abrir opens the record with that fixed key.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The customer and the record that the tests share; Registro stores the record under this customer
// and Abrir opens it by key.
constexpr qint64 kCliente = 711;
constexpr qint64 kRegistro = 50;
// Suppliers: two of contact lenses, one of frames only.
constexpr qint64 kLentes = 801, kOtroLentes = 802, kMonturas = 803;
// Categories of contact lenses, and one of frames.
constexpr qint64 kMensual = 901, kDiaria = 902, kToricas = 903, kGafas = 904;
// Brands: of kLentes (one hidden, one of frames), of kOtroLentes.
constexpr qint64 kAcuvue = 1001, kBiofinity = 1002, kOcultaLentes = 1003, kMontura = 1004, kAir = 1005, kDailies = 1006;
// Catalogue entries.
constexpr qint64 kHiperemia = 61, kDepositos = 62, kOculta = 63, kOtrosAnomalia = 64;

// Today at midnight, so that a value written from it compares equal to a date the card fills in
// without a time of day.
QDateTime Hoy() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }

// Fixture with the catalogue data and the user gestures. SetUp changes three things outside the
// fixture: the default locale, IdEmpleado and the configuration. TearDown puts back the first two.
class Contactologia : public TClientesPrueba {
 protected:
  void SetUp() override {
    // Kept before the change below, because the default locale belongs to the whole process and
    // would otherwise reach the tests that run later.
    localeAnterior_ = QLocale();
    // The tests type and expect decimal commas, such as 8,7 and -2,25, so they must not depend on
    // the machine's own locale.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    TClientesPrueba::SetUp();
    Cliente(kCliente, "Marta", "Vidal");
    // The employee belongs to the same company as the test data, and IdEmpleado then makes it the
    // current one. The employee lookup is refreshed further down, once the row exists.
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (9401, ?, 'Pau', 'Mas', 0)",
                  {optica});
    IdEmpleado = 9401;
    // The last value of each tuple goes to PRV_LENT: 1 for the two contact lens suppliers and 0
    // for the frames supplier, which the lens block must leave out of its list.
    for (const auto& [id, nombre, lentes] : {std::tuple{kLentes, "Lentes Norte", 1}, std::tuple{kOtroLentes, "Lentes Sur", 1},
                                            std::tuple{kMonturas, "Monturas Este", 0}})
      s.bd.Ejecutar("INSERT INTO PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL, PRV_LENT, PRV_OCULTO) VALUES (?, ?, ?, ?, 0)",
                    {id, nombre, nombre, lentes});
    // Group 3 marks the contact lens categories and group 1 the frames one; the brands below
    // repeat the group of their category.
    for (const auto& [id, nombre, grupo] : {std::tuple{kMensual, "Mensual", 3}, std::tuple{kDiaria, "Diaria", 3},
                                           std::tuple{kToricas, "Tóricas", 3}, std::tuple{kGafas, "Gafas", 1}})
      s.bd.Ejecutar("INSERT INTO PR_SUBGRUPOS (ID, PRS_PRG_ID, PRS_SUBGRUPO, PRS_OCULTO) VALUES (?, ?, ?, 0)", {id, grupo, nombre});
    struct Marca {
      qint64 id, proveedor, grupo, categoria;
      const char* nombre;
      int oculta;
    };
    // Six brands in all. Of the four of kLentes, Antigua is hidden and Metal is of the frames
    // group, so a list filtered for that supplier comes down to Acuvue and Biofinity. Every brand
    // has a category of its own, which the copy tests contradict on purpose.
    for (const Marca& m : {Marca{kAcuvue, kLentes, 3, kMensual, "Acuvue", 0}, Marca{kBiofinity, kLentes, 3, kDiaria, "Biofinity", 0},
                           Marca{kOcultaLentes, kLentes, 3, kMensual, "Antigua", 1}, Marca{kMontura, kLentes, 1, kGafas, "Metal", 0},
                           Marca{kAir, kOtroLentes, 3, kToricas, "Air", 0}, Marca{kDailies, kOtroLentes, 3, kDiaria, "Dailies", 0}})
      s.bd.Ejecutar("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_PRG_ID, MAR_PRS_ID, MAR_MARCA, MAR_OCULTO) VALUES (?, ?, ?, ?, ?, ?)",
                    {m.id, m.proveedor, m.grupo, m.categoria, m.nombre, m.oculta});
    struct Anomalia {
      qint64 id;
      const char* nombre;
      int polo, len, otros, oculta;
    };
    // One entry for each case the tests need: anterior pole, contact lens, others, and a hidden
    // one. The flags decide both the kind shown in the anomaly grid and the summary column where
    // the name appears.
    for (const Anomalia& a : {Anomalia{kHiperemia, "Hiperemia", 1, 0, 0, 0}, Anomalia{kDepositos, "Depósitos", 0, 1, 0, 0},
                              Anomalia{kOculta, "Retirada", 1, 0, 0, 1}, Anomalia{kOtrosAnomalia, "Molestias", 0, 0, 1, 0}})
      s.bd.Ejecutar("INSERT INTO CC_ANOMALIAS (ANO_ID, ANO_EMP_ID, ANO_ANOMALIA, ANO_POLO_ANT, ANO_LEN, ANO_OTROS, ANO_OCULTO) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {a.id, optica, a.nombre, a.polo, a.len, a.otros, a.oculta});
    s.bd.Ejecutar("INSERT INTO AX_INTERVALOS (INT_ID, INT_INTERVALO) VALUES (1, 'Días')");
    s.bd.Ejecutar("INSERT INTO AX_INTERVALOS (INT_ID, INT_INTERVALO) VALUES (2, 'Meses')");
    // The rows above went straight to the database, so the lookup datasets have to be read again
    // before a form uses them.
    for (const char* l : {"cdsProveedores", "cdsMarcas", "cdsProductosSubgrupos", "cdsAnomalias", "cdsIntervalos"})
      dmData->Lookup(l)->Refresh();
    dmData->cdsEmpleados->Refresh();
    // Six months between checks; the test that creates a check expects its next visit at today
    // plus six months.
    Config("CFG_INTERVALO_QUERATOMETRIAS", 6);
    // With 0 the power reads axis, cylinder, sphere, as in 90º -0,75 -1,25. The expected texts of
    // the grids rely on this order.
    Config("CFG_FORMATO_ESF_CIL_EJE", 0);
  }
  // Catalogue windows that a test left open are closed before the base class tears down its own
  // part. The employee and the locale come last, as they are process-wide.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* g = qobject_cast<TfrmGestion*>(w)) g->close();
    TClientesPrueba::TearDown();
    IdEmpleado = 0;
    QLocale::setDefault(localeAnterior_);
  }
  // Writes one setting and reports the database error if it fails. The assertion leaves this
  // helper and not the caller, so SetUp goes on after a failure.
  void Config(const char* columna, int valor) {
    QString error;
    ASSERT_TRUE(dmData->Config().Escribir(columna, valor, &error)) << error.toStdString();
  }
  // A stored record of the customer with the given columns.
  void Registro(const QVariantMap& columnas = {}) {
    // Defaults for the columns a record needs. The insert that follows replaces a default when the
    // caller gives the same column, so a test can override the date or the key.
    QVariantMap todas = {{"ID", kRegistro}, {"ID_EMPRESA", optica}, {"QUE_CLI_ID", kCliente}, {"QUE_FECHA", Hoy()}};
    todas.insert(columnas);
    Insertar("CL_QUERATOMETRIAS", todas);
  }
  // Builds the INSERT from the map. Names and values are collected in the same pass, so the
  // placeholders match the columns in order; two columns give two question marks. Table and column
  // names go into the text as they are, while the values are bound.
  void Insertar(const QString& tabla, const QVariantMap& columnas) {
    QStringList nombres;
    QVariantList valores;
    for (auto it = columnas.begin(); it != columnas.end(); ++it) {
      nombres << it.key();
      valores << it.value();
    }
    s.bd.Ejecutar(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(tabla, nombres.join(", "), QStringList(nombres.size(), "?").join(", ")),
                  valores);
  }
  // Opens the stored record and lets the pending events run, so that the widgets are shown and
  // filled before a test touches them. The record must already be in the table.
  TfrmClientes_Queratometria* Abrir() {
    auto* f = TfrmClientes_Queratometria::CreateExistente(nullptr, kRegistro, nullptr, nullptr);
    QApplication::processEvents();
    return f;
  }
  // Changes the page and processes events, because Clic and the typing helpers demand that the
  // widget can be reached, which a control on a page behind is not.
  static void Pestana(TfrmClientes_Queratometria* f, TfrmClientes_Queratometria::TPagina p) {
    f->pgcQueratometria->setCurrentIndex(p);
    QApplication::processEvents();
  }
  // Clicks only if the widget can be reached by a user, and otherwise fails with the reason. A
  // failure returns from this helper alone, and the test continues without the click.
  static void Clic(QWidget* w) {
    QString motivo;
    ASSERT_TRUE(Alcanzable(w, &motivo)) << motivo.toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Finds the combo bound to a column. It uses EXPECT because a fatal assertion cannot return a
  // value; a wrong column therefore yields null after the failure is recorded.
  static QComboBox* Combo(TfrmClientes_Queratometria* f, const QString& columna) {
    auto* c = qobject_cast<QComboBox*>(f->Control(columna));
    EXPECT_NE(c, nullptr) << columna.toStdString();
    return c;
  }
  static QStringList Textos(QComboBox* c) {
    QStringList t;
    for (int i = 0; i < c->count(); ++i) t << c->itemText(i);
    return t;
  }
  // Drops the list down with F4 and reads what it offers.
  static QStringList Desplegar(QComboBox* c) {
    // The fatal assertion needs a void function, so it runs inside a lambda called on the spot. A
    // failure is recorded but does not stop the rest of this method.
    [&] { ASSERT_ALCANZABLE(c); }();
    // The key press needs the combo to have the focus in an active window, which a test run does
    // not guarantee by itself.
    QApplication::setActiveWindow(c->window());
    c->setFocus();
    QTest::keyClick(c, Qt::Key_F4);
    QApplication::processEvents();
    // Read while the popup is still open, as the list offered then can differ from the closed one.
    // The popup stays open, so a caller that chooses nothing has to hide it.
    return Textos(c);
  }
  // Drops the list down, moves to `texto` and takes it with Enter.
  static void Elegir(QComboBox* c, const QString& texto) {
    const QStringList t = Desplegar(c);
    const int i = t.indexOf(texto);
    ASSERT_GE(i, 0) << texto.toStdString() << " not offered: " << t.join(", ").toStdString();
    ASSERT_TRUE(c->view()->isVisible());
    c->view()->setCurrentIndex(c->model()->index(i, 0));
    QTest::keyClick(c->view(), Qt::Key_Return);
    // Two rounds of events, so that work queued while the choice is handled has also run when the
    // test reads the other controls.
    QApplication::processEvents();
    QApplication::processEvents();
  }
  static QLineEdit* Edit(TfrmClientes_Queratometria* f, const QString& columna) {
    auto* e = qobject_cast<QLineEdit*>(f->Control(columna));
    EXPECT_NE(e, nullptr) << columna.toStdString();
    return e;
  }
  // Hides the base method of the same name, and calls it for the typing itself. The focus then
  // moves to the page control, as when a user leaves the box, so the tests can read the field
  // straight afterwards.
  static void Teclear(QLineEdit* e, const QString& texto) {
    ASSERT_NE(e, nullptr);
    ASSERT_ALCANZABLE(e);
    TClientesPrueba::Teclear(e, texto);
    e->window()->findChild<QTabWidget*>()->setFocus();
    QApplication::processEvents();
  }
  // The text the grid displays for a field, found by name so that the order of the columns does
  // not matter. It is the formatted value, for instance -2,25 with a comma.
  static QString Celda(TGridDatos* g, int fila, const QString& campo) {
    return g->Modelo()->data(g->Modelo()->index(fila, g->Columna(campo)), Qt::DisplayRole).toString();
  }
  // The catalogue window opened to pick an anomaly. Visibility is part of the test because a
  // closed window can remain among the top-level widgets; null means that no selection is under
  // way.
  TfrmAnomalia_Gestion* Selector() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* g = qobject_cast<TfrmAnomalia_Gestion*>(w); g && g->isVisible() && g->ModoSeleccion()) return g;
    return nullptr;
  }
  QLocale localeAnterior_;
};

// Follows one lens block through both dependencies: a chosen brand sets the category, and a chosen
// supplier empties the brand and changes the list of brands.
TEST_F(Contactologia, ANewSupplierEmptiesTheBrandAndABrandSetsItsCategory) {
  Registro({{"QUE_PRD_OD_PRV_ID", kLentes}, {"QUE_PRD_OD_MAR_ID", kAcuvue}, {"QUE_PRD_OD_PRS_ID", kMensual}});
  auto* f = Abrir();
  ASSERT_NE(f, nullptr);
  QComboBox* marca = Combo(f, "QUE_PRD_OD_MAR_ID");
  EXPECT_EQ(marca->currentText(), "Acuvue");
  EXPECT_EQ(marca->toolTip(), "Acuvue");
  // The supplier's contact-lens brands that are not hidden.
  const QStringList ofrecidas = Desplegar(marca);
  EXPECT_EQ(ofrecidas, QStringList({"Acuvue", "Biofinity"}));
  // Closed first because Elegir drops the list down again by itself.
  marca->hidePopup();
  QApplication::processEvents();
  Elegir(marca, "Biofinity");
  // The record began with Mensual. Biofinity's own category is Diaria, so the choice of brand must
  // have changed it.
  EXPECT_EQ(Combo(f, "QUE_PRD_OD_PRS_ID")->currentText(), "Diaria");
  EXPECT_EQ(marca->toolTip(), "Biofinity");

  QComboBox* proveedor = Combo(f, "QUE_PRD_OD_PRV_ID");
  const QStringList proveedores = Desplegar(proveedor);
  EXPECT_TRUE(proveedores.contains("Lentes Norte") && proveedores.contains("Lentes Sur")) << proveedores.join(", ").toStdString();
  EXPECT_FALSE(proveedores.contains("Monturas Este")) << "contact-lens suppliers only";
  proveedor->hidePopup();
  QApplication::processEvents();
  Elegir(proveedor, "Lentes Sur");
  EXPECT_EQ(marca->currentText(), "");
  // The field has to be null and not just the text blank, since the save writes the field.
  EXPECT_TRUE(f->cdsDatos->FieldByName("QUE_PRD_OD_MAR_ID")->IsNull());
  EXPECT_EQ(Desplegar(marca), QStringList({"Air", "Dailies"}));
  marca->hidePopup();
  QApplication::processEvents();

  Clic(f->btnGuardar);
  EXPECT_EQ(Valor("SELECT QUE_PRD_OD_PRV_ID FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).toLongLong(), kOtroLentes);
  EXPECT_TRUE(Valor("SELECT QUE_PRD_OD_MAR_ID FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).isNull());
  // The new supplier empties the brand only; the category that Biofinity set before stays.
  EXPECT_EQ(Valor("SELECT QUE_PRD_OD_PRS_ID FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).toLongLong(), kDiaria);
}

// Covers records whose supplier and brand do not match. The stored brand must still be shown and
// offered, or opening the list would lose it, but just for as long as it is the current one.
TEST_F(Contactologia, ABrandOfAnotherSupplierStoredBeforeIsListedWhileItIsTheCurrentOne) {
  // Air belongs to kOtroLentes, while the supplier stored here is kLentes.
  Registro({{"QUE_PRD_OI_PRV_ID", kLentes}, {"QUE_PRD_OI_MAR_ID", kAir}, {"QUE_PRD_OI_PRS_ID", kToricas}});
  auto* f = Abrir();
  QComboBox* marca = Combo(f, "QUE_PRD_OI_MAR_ID");
  EXPECT_EQ(marca->currentText(), "Air");
  QStringList ofrecidas = Desplegar(marca);
  // Sorted so that the check is about which brands are offered and not about their order.
  ofrecidas.sort();
  EXPECT_EQ(ofrecidas, QStringList({"Acuvue", "Air", "Biofinity"}));
  marca->hidePopup();
  QApplication::processEvents();
  QApplication::processEvents();
  // Six is the number of brands SetUp stores, the hidden one and the frames one included. The
  // filter applies while the list is down; the closed combo needs every row to show the name of
  // any stored brand.
  EXPECT_EQ(marca->count(), 6) << "closed, the list is whole again";
  EXPECT_EQ(marca->currentText(), "Air");
  Elegir(marca, "Acuvue");
  EXPECT_EQ(Desplegar(marca).contains("Air"), false) << "no longer the current one";
  marca->hidePopup();
}

// Checks the question asked before the copy, that No leaves the prescription untouched, and that
// Yes copies both eyes.
TEST_F(Contactologia, ValidarLentesCopiesTheFittingAndKeepsItsCategory) {
  Registro();
  // The fitting's category is not its brand's own.
  Insertar("CL_ADAPTACIONES", {{"ADA_ID", 3001}, {"ADA_QUE_ID", kRegistro}, {"ADA_FECHA", Hoy()},
                               {"ADA_OD_PRD_PRV_ID", kLentes}, {"ADA_OD_PRD_MAR_ID", kAcuvue}, {"ADA_OD_PRD_PRS_ID", kToricas},
                               {"ADA_OD_PRD_CURVA_BASE", "8.6"}, {"ADA_OD_PRD_ESFERA", "-2.25"}, {"ADA_OD_PRD_EJE", 170},
                               {"ADA_OI_PRD_PRV_ID", kOtroLentes}, {"ADA_OI_PRD_MAR_ID", kDailies},
                               {"ADA_OI_PRD_PRS_ID", kDiaria}, {"ADA_OI_PRD_DIAMETRO", "14.2"}});
  auto* f = Abrir();
  Pestana(f, TfrmClientes_Queratometria::Adaptaciones);
  ASSERT_EQ(f->grdAdaptaciones->Modelo()->rowCount(), 1);
  EXPECT_EQ(Celda(f->grdAdaptaciones, 0, "OD_Marca"), "Acuvue");
  EXPECT_EQ(Celda(f->grdAdaptaciones, 0, "OD_Potencia"), "-2,25");
  // The answer is queued before the click, because the question is asked and answered while the
  // click is being handled.
  r.Respuestas({Respuesta::No});
  Clic(f->btnValidarLentes);
  EXPECT_TRUE(r.Contiene("¿ Desea copiar las Lentes de Contacto a la Prescripción ?"));
  EXPECT_TRUE(f->cdsDatos->FieldByName("QUE_PRD_OD_MAR_ID")->IsNull()) << "No copies nothing";
  r.Respuestas({Respuesta::Si});
  Clic(f->btnValidarLentes);
  Clic(f->btnGuardar);
  const QVariantList od = {kLentes, kAcuvue, kToricas};
  // Acuvue's own category is Mensual and the fitting has Tóricas. If setting the brand during the
  // copy also set the category, as it does when a user picks one, this would read Mensual.
  EXPECT_EQ(Valor("SELECT QUE_PRD_OD_PRS_ID FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).toLongLong(), kToricas);
  EXPECT_EQ(Valor("SELECT QUE_PRD_OD_MAR_ID FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).toLongLong(), kAcuvue);
  EXPECT_DOUBLE_EQ(Valor("SELECT QUE_PRD_OD_CURVA_BASE FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).toDouble(), 8.6);
  EXPECT_DOUBLE_EQ(Valor("SELECT QUE_PRD_OD_ESFERA FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).toDouble(), -2.25);
  EXPECT_EQ(Valor("SELECT QUE_PRD_OD_EJE FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).toInt(), 170);
  EXPECT_EQ(Valor("SELECT QUE_PRD_OI_MAR_ID FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).toLongLong(), kDailies);
  EXPECT_DOUBLE_EQ(Valor("SELECT QUE_PRD_OI_DIAMETRO FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).toDouble(), 14.2);
}

// The left sphere starts at -3 and the right one at -1.5, so an unwanted copy of the powers would
// show. The category Mensual differs from Air's own, Tóricas, for the same reason.
TEST_F(Contactologia, CopyingTheRightLensToTheLeftTakesTheProductNotThePowers) {
  Registro({{"QUE_PRD_OD_PRV_ID", kOtroLentes}, {"QUE_PRD_OD_MAR_ID", kAir}, {"QUE_PRD_OD_PRS_ID", kMensual},
            {"QUE_PRD_OD_CURVA_BASE", "8.4"}, {"QUE_PRD_OD_ESFERA", "-1.5"}, {"QUE_PRD_OI_ESFERA", "-3"}});
  auto* f = Abrir();
  Clic(f->btnCopiarLenteOI);
  Clic(f->btnGuardar);
  EXPECT_EQ(Valor("SELECT QUE_PRD_OI_MAR_ID FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).toLongLong(), kAir);
  EXPECT_EQ(Valor("SELECT QUE_PRD_OI_PRS_ID FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).toLongLong(), kMensual)
      << "the right eye's category, not the brand's";
  EXPECT_DOUBLE_EQ(Valor("SELECT QUE_PRD_OI_CURVA_BASE FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).toDouble(), 8.4);
  EXPECT_DOUBLE_EQ(Valor("SELECT QUE_PRD_OI_ESFERA FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).toDouble(), -3);
}

// The description can be written only while the type is the one called Otros. The test goes from
// another type to Otros and then to Plana, which must lock the box and drop the text.
TEST_F(Contactologia, TypeOthersOpensTheDescriptionAndAnotherTypeEmptiesIt) {
  Registro({{"QUE_ADAPT_OD_TIPO", 1}});
  auto* f = Abrir();
  QLineEdit* otros = Edit(f, "QUE_ADAPT_OD_OTROS");
  EXPECT_TRUE(otros->isReadOnly());
  Elegir(Combo(f, "QUE_ADAPT_OD_TIPO"), "Otros");
  EXPECT_FALSE(otros->isReadOnly());
  Teclear(otros, "Descentrada");
  EXPECT_EQ(f->cdsDatos->FieldByName("QUE_ADAPT_OD_OTROS")->AsString(), "Descentrada");
  Elegir(Combo(f, "QUE_ADAPT_OD_TIPO"), "Plana");
  EXPECT_TRUE(otros->isReadOnly());
  EXPECT_EQ(otros->text(), "");
  Clic(f->btnGuardar);
  // Stored as null, not as the text typed while the type was Otros.
  EXPECT_TRUE(Valor("SELECT QUE_ADAPT_OD_OTROS FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).isNull());
  EXPECT_EQ(Valor("SELECT QUE_ADAPT_OD_TIPO FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).toInt(), 2);
}

// Adds an anomaly to each eye of a record without checks. The first creates the check and the
// second joins it; after the save the keys, the eye flags and the summary are compared, and then
// the customer card.
TEST_F(Contactologia, AnAnomalyWithoutACheckCreatesOneAndShowsInItsSummaryAfterTheSave) {
  Registro();
  auto* f = Abrir();
  Pestana(f, TfrmClientes_Queratometria::Contactologia);
  // Index 0 is the right eye and 1 the left in the anomaly buttons and grids.
  Clic(f->btnAnadirAnomalia[0]);
  TfrmAnomalia_Gestion* l = Selector();
  ASSERT_NE(l, nullptr);
  QStringList nombres;
  for (int i = 0; i < l->gridResultats->Modelo()->rowCount(); ++i) nombres << Celda(l->gridResultats, i, "ANO_ANOMALIA");
  // The order of the catalogue list is not under test, so the names are sorted before the
  // comparison.
  nombres.sort();
  EXPECT_EQ(nombres, QStringList({"Depósitos", "Hiperemia", "Molestias"})) << "the hidden entry is not offered";
  ASSERT_TRUE(l->cdsDatos->Locate("ANO_ID", kHiperemia));
  Clic(l->btnSeleccionar);
  ASSERT_EQ(f->cdsContactologia->RecordCount(), 1);
  EXPECT_EQ(f->cdsContactologia->FieldByName("CON_FECHA")->AsDateTime(), Hoy());
  // The visit is today plus the six months that SetUp wrote to the configuration.
  EXPECT_EQ(f->cdsContactologia->FieldByName("CON_PROXIMA_VISITA")->AsDateTime().date(), QDate::currentDate().addMonths(6));
  ASSERT_EQ(f->grdAnomalias[0]->Modelo()->rowCount(), 1);
  EXPECT_EQ(Celda(f->grdAnomalias[0], 0, "Anomalia"), "Hiperemia");
  EXPECT_EQ(Celda(f->grdAnomalias[0], 0, "TipoAnomalia"), "Polo Anterior");

  // A left-eye one of the kind "others" shows its own kind.
  Clic(f->btnAnadirAnomalia[1]);
  l = Selector();
  ASSERT_NE(l, nullptr);
  ASSERT_TRUE(l->cdsDatos->Locate("ANO_ID", kOtrosAnomalia));
  Clic(l->btnSeleccionar);
  ASSERT_EQ(f->cdsContactologia->RecordCount(), 1) << "the current check takes it";
  EXPECT_EQ(Celda(f->grdAnomalias[1], 0, "TipoAnomalia"), "Otros");

  Clic(f->btnGuardar);
  const qint64 con = Valor("SELECT CON_ID FROM CC_CON_CONTACTOLOGIA WHERE CON_QUE_ID = ?", {kRegistro}).toLongLong();
  // A query that finds no row converts to 0, so this stops the test before the checks below run
  // with a false key.
  ASSERT_NE(con, 0);
  EXPECT_EQ(Valor("SELECT CON_CLI_ID FROM CC_CON_CONTACTOLOGIA WHERE CON_ID = ?", {con}).toLongLong(), kCliente);
  EXPECT_EQ(Valor("SELECT CON_EMP_ID FROM CC_CON_CONTACTOLOGIA WHERE CON_ID = ?", {con}).toLongLong(), optica);
  // The row must carry the right eye's flag alone, together with the company; the next query
  // checks the reverse flags for the left eye.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CC_CON_ANOMALIAS WHERE CAN_CON_ID = ? AND CAN_ANO_ID = ? AND CAN_OD = 1 AND CAN_OI = 0 "
                  "AND CAN_EMP_ID = ?",
                  {con, kHiperemia, optica})
                .toInt(),
            1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CC_CON_ANOMALIAS WHERE CAN_CON_ID = ? AND CAN_ANO_ID = ? AND CAN_OD = 0 AND CAN_OI = 1",
                  {con, kOtrosAnomalia})
                .toInt(),
            1);
  // Read again after the save: the summary columns show the names.
  ASSERT_EQ(f->grdContactologia->Modelo()->rowCount(), 1);
  EXPECT_EQ(Celda(f->grdContactologia, 0, "OD_POLO_ANTERIOR"), "Hiperemia");
  EXPECT_EQ(Celda(f->grdContactologia, 0, "OD_LENTE_CONTACTO"), "");
  // The left eye's anomaly is of the kind others, so it must not appear under the anterior pole.
  EXPECT_EQ(Celda(f->grdContactologia, 0, "OI_POLO_ANTERIOR"), "");
  f->CerrarConfirmando(false, false);
  Liberados();

  // The customer card's latest check is this one.
  auto* c = TfrmFicha::CreateConId<TfrmClientes>(nullptr, kCliente);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Resumen().ultimaContactologia.date(), QDate::currentDate());
}

// Starts from a stored check with one left-eye anomaly. Removing it empties the grid at once, but
// the row leaves the table with the save, and the check stays even with no anomalies left.
TEST_F(Contactologia, AnAnomalyRemovedGoesWithTheSave) {
  Registro();
  Insertar("CC_CON_CONTACTOLOGIA", {{"CON_ID", 4001}, {"CON_QUE_ID", kRegistro}, {"CON_CLI_ID", kCliente}, {"CON_FECHA", Hoy()}});
  Insertar("CC_CON_ANOMALIAS", {{"CAN_ID", 5001}, {"CAN_CON_ID", 4001}, {"CAN_ANO_ID", kDepositos}, {"CAN_OD", 0}, {"CAN_OI", 1}});
  auto* f = Abrir();
  Pestana(f, TfrmClientes_Queratometria::Contactologia);
  EXPECT_EQ(Celda(f->grdContactologia, 0, "OI_LENTE_CONTACTO"), "Depósitos");
  ASSERT_EQ(f->grdAnomalias[1]->Modelo()->rowCount(), 1);
  EXPECT_EQ(f->grdAnomalias[0]->Modelo()->rowCount(), 0);
  Clic(f->btnEliminarAnomalia[1]);
  EXPECT_TRUE(r.Mensajes().empty()) << "no question";
  EXPECT_EQ(f->grdAnomalias[1]->Modelo()->rowCount(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CC_CON_ANOMALIAS").toInt(), 1) << "not before the save";
  Clic(f->btnGuardar);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CC_CON_ANOMALIAS").toInt(), 0);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CC_CON_CONTACTOLOGIA").toInt(), 1);
}

// The button without a row goes first: it must open nothing. The same search then finds the entry
// opened from the right eye's row, and its key and kind are compared.
TEST_F(Contactologia, VerAnomaliaOpensTheCatalogueEntryOfTheRow) {
  Registro();
  Insertar("CC_CON_CONTACTOLOGIA", {{"CON_ID", 4001}, {"CON_QUE_ID", kRegistro}, {"CON_CLI_ID", kCliente}, {"CON_FECHA", Hoy()}});
  Insertar("CC_CON_ANOMALIAS", {{"CAN_ID", 5001}, {"CAN_CON_ID", 4001}, {"CAN_ANO_ID", kHiperemia}, {"CAN_OD", 1}, {"CAN_OI", 0}});
  auto* f = Abrir();
  Pestana(f, TfrmClientes_Queratometria::Contactologia);
  Clic(f->btnVerAnomalia[1]);
  TfrmAnomalia* a = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TfrmAnomalia*>(w); c && c->isVisible()) a = c;
  EXPECT_EQ(a, nullptr) << "the left eye has none";
  Clic(f->btnVerAnomalia[0]);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TfrmAnomalia*>(w); c && c->isVisible()) a = c;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Clave(), kHiperemia);
  EXPECT_TRUE(a->rbPoloAnterior->isChecked());
}

// Within the current fitting, the right lens's product goes to the left: supplier, brand,
// category and measures, not the powers.
TEST_F(Contactologia, TheFittingsCopyTakesTheRightProductToTheLeft) {
  // The fitting's category is Diaria while Air's own is Tóricas, so the test also tells a copied
  // category from one derived from the brand.
  Registro();
  Insertar("CL_ADAPTACIONES", {{"ADA_ID", 3001}, {"ADA_QUE_ID", kRegistro}, {"ADA_FECHA", Hoy()},
                               {"ADA_OD_PRD_PRV_ID", kOtroLentes}, {"ADA_OD_PRD_MAR_ID", kAir}, {"ADA_OD_PRD_PRS_ID", kDiaria},
                               {"ADA_OD_PRD_DIAMETRO", "14.5"}, {"ADA_OD_PRD_ESFERA", "-4"}});
  auto* f = Abrir();
  Pestana(f, TfrmClientes_Queratometria::Adaptaciones);
  Clic(f->btnCopiarAdaptacionOI);
  Clic(f->btnGuardar);
  EXPECT_EQ(Valor("SELECT ADA_OI_PRD_MAR_ID FROM CL_ADAPTACIONES").toLongLong(), kAir);
  EXPECT_EQ(Valor("SELECT ADA_OI_PRD_PRS_ID FROM CL_ADAPTACIONES").toLongLong(), kDiaria);
  EXPECT_DOUBLE_EQ(Valor("SELECT ADA_OI_PRD_DIAMETRO FROM CL_ADAPTACIONES").toDouble(), 14.5);
  // The right sphere is -4 and the left one was never set, so null shows that the power was not
  // copied.
  EXPECT_TRUE(Valor("SELECT ADA_OI_PRD_ESFERA FROM CL_ADAPTACIONES").isNull());
}

TEST_F(Contactologia, ADeletedFittingAsksAndGoesAtTheSave) {
  Registro();
  for (qint64 id : {3001, 3002})
    Insertar("CL_ADAPTACIONES", {{"ADA_ID", id}, {"ADA_QUE_ID", kRegistro}, {"ADA_FECHA", Hoy().addDays(int(id - 3010))}});
  auto* f = Abrir();
  Pestana(f, TfrmClientes_Queratometria::Adaptaciones);
  ASSERT_EQ(f->grdAdaptaciones->Modelo()->rowCount(), 2);
  // The deletion acts on the dataset's current row, so the row is chosen explicitly and the test
  // can tell which one must remain.
  ASSERT_TRUE(f->cdsAdaptaciones->Locate("ADA_ID", 3002));
  r.Respuestas({Respuesta::No});
  Clic(f->btnEliminarAdaptacion);
  EXPECT_TRUE(r.Contiene("¿ Desea eliminar la Adpatación seleccionada ?"));
  EXPECT_EQ(f->grdAdaptaciones->Modelo()->rowCount(), 2);
  r.Respuestas({Respuesta::Si});
  Clic(f->btnEliminarAdaptacion);
  EXPECT_EQ(f->grdAdaptaciones->Modelo()->rowCount(), 1);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_ADAPTACIONES").toInt(), 2) << "not before the save";
  Clic(f->btnGuardar);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_ADAPTACIONES").toInt(), 1);
  EXPECT_EQ(Valor("SELECT ADA_ID FROM CL_ADAPTACIONES").toLongLong(), 3001);
}

// Enters a fitting in the two ways the page allows, boxes and grid cells, and checks that both end
// in the same row. Customer, company and date are not typed; the saved row must have them all the
// same.
TEST_F(Contactologia, ANewFittingTypedInTheGridAndBoxesIsSavedWithItsRecord) {
  Registro();
  auto* f = Abrir();
  Pestana(f, TfrmClientes_Queratometria::Adaptaciones);
  Clic(f->btnAnadirAdaptacion);
  Teclear(Edit(f, "ADA_OD_PRD_CURVA_BASE"), "8,7");
  ASSERT_EQ(f->grdAdaptaciones->Modelo()->rowCount(), 1);
  // The diameters typed in the grid's cells.
  for (const auto& [campo, texto] : {std::pair{"ADA_OD_PRD_DIAMETRO", "14,2"}, std::pair{"ADA_OI_PRD_DIAMETRO", "14,4"}}) {
    TVistaGrid* v = f->grdAdaptaciones->Vista();
    ASSERT_ALCANZABLE(v);
    v->setFocus();
    v->setCurrentIndex(v->model()->index(0, f->grdAdaptaciones->Columna(campo)));
    // F2 opens the cell's editor, which takes the focus. If the view still holds it, no editor was
    // opened and the typing would go to the grid.
    QTest::keyClick(v, Qt::Key_F2);
    QWidget* ed = QApplication::focusWidget();
    ASSERT_NE(ed, nullptr);
    ASSERT_NE(ed, v) << "the cell opens an editor";
    // Selects what the editor already contains, so that the typed text replaces it.
    QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(ed, texto);
    QTest::keyClick(ed, Qt::Key_Return);
    QApplication::processEvents();
  }
  Teclear(Edit(f, "ADA_OD_PRD_ESFERA"), "-1,25");
  Teclear(Edit(f, "ADA_OD_PRD_CILINDRO"), "-0,75");
  Teclear(Edit(f, "ADA_OD_PRD_EJE"), "90");
  Clic(f->btnGuardar);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_ADAPTACIONES WHERE ADA_QUE_ID = ? AND ADA_CLI_ID = ? AND ADA_EMP_ID = ? AND ADA_FECHA = ?",
                  {kRegistro, kCliente, optica, Hoy()})
                .toInt(),
            1);
  EXPECT_DOUBLE_EQ(Valor("SELECT ADA_OD_PRD_CURVA_BASE FROM CL_ADAPTACIONES").toDouble(), 8.7);
  EXPECT_DOUBLE_EQ(Valor("SELECT ADA_OD_PRD_DIAMETRO FROM CL_ADAPTACIONES").toDouble(), 14.2);
  EXPECT_DOUBLE_EQ(Valor("SELECT ADA_OI_PRD_DIAMETRO FROM CL_ADAPTACIONES").toDouble(), 14.4);
  EXPECT_EQ(Celda(f->grdAdaptaciones, 0, "OD_Potencia"), "90º -0,75 -1,25");
  // Only the first three characters are compared, so the number of decimals the column shows does
  // not matter.
  EXPECT_EQ(Celda(f->grdAdaptaciones, 0, "ADA_OD_PRD_CURVA_BASE").left(3), "8,7");
}

// The interval is typed once, in the right eye's controls, and the save must write it to the
// columns of both eyes. Meses is stored as 2, its key in AX_INTERVALOS.
TEST_F(Contactologia, TheChecksIntervalIsOneForBothEyes) {
  Registro();
  auto* f = Abrir();
  Pestana(f, TfrmClientes_Queratometria::Contactologia);
  Clic(f->btnAnadirControl);
  Teclear(Edit(f, "CON_OD_INTERVALO_CANTIDAD"), "3");
  Elegir(Combo(f, "CON_OD_INTERVALO_TIPO"), "Meses");
  Clic(f->btnGuardar);
  for (const char* o : {"OD", "OI"}) {
    EXPECT_EQ(Valor(QStringLiteral("SELECT CON_%1_INTERVALO_CANTIDAD FROM CC_CON_CONTACTOLOGIA").arg(o)).toInt(), 3) << o;
    EXPECT_EQ(Valor(QStringLiteral("SELECT CON_%1_INTERVALO_TIPO FROM CC_CON_CONTACTOLOGIA").arg(o)).toInt(), 2) << o;
  }
}

// Shows that record, fittings, checks and anomalies are saved as one unit. A trigger rejects the
// anomaly, so nothing else may stay written, and the form must keep what was entered for a second
// attempt.
TEST_F(Contactologia, ARefusedAnomalyWritesNoneOfTheRecordAndTheTypingStays) {
  s.bd.Definir("CREATE EXCEPTION PRUEBA_RECHAZO 'Rechazada por la prueba'");
  s.bd.Definir("CREATE TRIGGER PRUEBA_CAN_BI FOR CC_CON_ANOMALIAS BEFORE INSERT AS BEGIN EXCEPTION PRUEBA_RECHAZO; END");
  Registro();
  auto* f = Abrir();
  Teclear(Edit(f, "QUE_PRD_OD_CURVA_BASE"), "8,9");
  Pestana(f, TfrmClientes_Queratometria::Adaptaciones);
  Clic(f->btnAnadirAdaptacion);
  Pestana(f, TfrmClientes_Queratometria::Contactologia);
  Clic(f->btnAnadirAnomalia[0]);
  TfrmAnomalia_Gestion* l = Selector();
  ASSERT_NE(l, nullptr);
  ASSERT_TRUE(l->cdsDatos->Locate("ANO_ID", kDepositos));
  Clic(l->btnSeleccionar);
  Clic(f->btnGuardar);
  EXPECT_TRUE(r.Contiene("Rechazada por la prueba")) << "the failure is told";
  // The record was stored without a base curve; a value here would mean that its update survived
  // the failure of the anomaly.
  EXPECT_TRUE(Valor("SELECT QUE_PRD_OD_CURVA_BASE FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).isNull());
  for (const char* t : {"CL_ADAPTACIONES", "CC_CON_CONTACTOLOGIA", "CC_CON_ANOMALIAS"})
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 0) << t;
  EXPECT_EQ(Edit(f, "QUE_PRD_OD_CURVA_BASE")->text(), "8,90");
  // The datasets still hold the rows that were not saved, which is what lets the second save write
  // them.
  EXPECT_EQ(f->cdsAdaptaciones->RecordCount(), 1);
  EXPECT_EQ(f->cdsAnomaliasOD->RecordCount(), 1);
  // Without the refusal the same save writes it all once.
  s.bd.Definir("DROP TRIGGER PRUEBA_CAN_BI");
  Clic(f->btnGuardar);
  EXPECT_DOUBLE_EQ(Valor("SELECT QUE_PRD_OD_CURVA_BASE FROM CL_QUERATOMETRIAS WHERE ID = ?", {kRegistro}).toDouble(), 8.9);
  // Exactly one row in each table: the failed attempt left nothing behind and the repeated save
  // did not insert twice.
  for (const char* t : {"CL_ADAPTACIONES", "CC_CON_CONTACTOLOGIA", "CC_CON_ANOMALIAS"})
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 1) << t;
}

// The customer card's list of records: the prescribed power and whether fittings and checks exist.
TEST_F(Contactologia, TheCustomerCardsListShowsThePowerTheFittingsAndTheChecks) {
  // The right eye has the three values and the left a sphere alone, which covers both forms of the
  // power text: 180º -1,25 -2,00 and +0,50.
  Registro({{"QUE_PRD_OD_ESFERA", "-2"}, {"QUE_PRD_OD_CILINDRO", "-1.25"}, {"QUE_PRD_OD_EJE", 180},
            {"QUE_PRD_OI_ESFERA", "0.5"}});
  Insertar("CL_ADAPTACIONES", {{"ADA_ID", 3001}, {"ADA_QUE_ID", kRegistro}, {"ADA_FECHA", Hoy()}});
  auto* c = TfrmFicha::CreateConId<TfrmClientes>(nullptr, kCliente);
  ASSERT_NE(c, nullptr);
  c->pgcClientes->setCurrentWidget(c->Pagina("Lentes de Contacto"));
  QApplication::processEvents();
  TGridDatos* g = c->grdQueratometrias;
  ASSERT_EQ(g->Modelo()->rowCount(), 1);
  EXPECT_EQ(Celda(g, 0, "OD_POTENCIA"), QString::fromUtf8("180º -1,25 -2,00"));
  EXPECT_EQ(Celda(g, 0, "OI_POTENCIA"), "+0,50");
  // These columns are drawn as check boxes, so the state is read from the check role and not from
  // the text.
  auto marca = [&](const char* campo) {
    return g->Modelo()->data(g->Modelo()->index(0, g->Columna(campo)), Qt::CheckStateRole).toInt();
  };
  EXPECT_TRUE(g->ColumnaVisible("ADAPTACIONES"));
  EXPECT_TRUE(g->ColumnaVisible("CONTROLES"));
  EXPECT_EQ(marca("ADAPTACIONES"), int(Qt::Checked));
  // The record has a fitting but no check, so the two marks must differ.
  EXPECT_EQ(marca("CONTROLES"), int(Qt::Unchecked));
}

}  // namespace
