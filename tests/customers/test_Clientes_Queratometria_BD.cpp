// The keratometry card driven like a person on a real database: a customer's first record and
// the next one (copies and the refraction of a newer optometry), the computations as the boxes
// are typed in, the refraction's column order, a hidden contactologist, the highlighted tabs,
// the sale hand-off, the prints read back from the PDF, and the customer card's list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "customers/Clientes.h"
#include "customers/Clientes_V_Queratometria.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Globales.h"
#include "frame/forms/Informe_Ganchos.h"
#include "frame/forms/WzControles.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"
#include "sales/core/Servicios.h"

// Placed in Qt's namespace because GoogleTest finds PrintTo through the namespace of the
// argument's type. With it a failed comparison shows a QString as quoted text instead of as a list
// of characters.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kCliente = 701;
constexpr qint64 kContactologo = 9301;  // logged in
constexpr qint64 kOtro = 9302;

QDateTime Dia(int a, int m, int d) { return QDateTime(QDate(a, m, d), QTime(0, 0)); }

// Each test starts with one customer, two visible employees, the first of them logged in, a
// six-month interval between records and the refraction shown axis first. The helpers work the
// card through its widgets and read the result from the box, from the dataset or from the table,
// which are three different checks.
class Queratometria : public TClientesPrueba {
 protected:
  void SetUp() override {
    // The program's numbers are Spanish from the start: the decimal comma.
    localeAnterior_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    TClientesPrueba::SetUp();
    InstalarGanchosInforme();
    Cliente(kCliente, "Núria", "Puig");
    for (const auto& [id, nombre] : {std::pair{kContactologo, "Jordi"}, std::pair{kOtro, "Clara"}})
      s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, ?, 'Mas', 0)",
                    {id, optica, nombre});
    // The employees were inserted by SQL behind the dataset's back; without reading it again the
    // cards would not find them in their lists.
    dmData->cdsEmpleados->Refresh();
    // A new record takes its contactologist from this global, so it has to be set before Nueva()
    // is called.
    IdEmpleado = kContactologo;
    Config("CFG_INTERVALO_QUERATOMETRIAS", 6);
    Config("CFG_FORMATO_ESF_CIL_EJE", 0);
  }
  void TearDown() override {
    // Previews are windows of their own, so one left open by a failed print test would still be
    // found by Vista() in the next test. They are closed before the base class takes its things
    // down.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TfrxPreview*>(w)) p->close();
    TClientesPrueba::TearDown();
    IdEmpleado = 0;
    VaciarAperturas();
    QLocale::setDefault(localeAnterior_);
  }
  // The default locale belongs to the whole process; the one found at the start is put back last,
  // so that other tests do not inherit the decimal comma.
  QLocale localeAnterior_;
  void Config(const char* columna, int valor) {
    QString error;
    ASSERT_TRUE(dmData->Config().Escribir(columna, valor, &error)) << error.toStdString();
  }
  TfrmClientes_Queratometria* Nueva() {
    return TfrmClientes_Queratometria::CreateNuevaParaCliente(nullptr, kCliente, nullptr, nullptr);
  }
  TfrmClientes_Queratometria* Abrir(qint64 id) {
    return TfrmClientes_Queratometria::CreateExistente(nullptr, id, nullptr, nullptr);
  }
  // Boxes are named "txt" plus the column, and the worked-out ones such as
  // OD_Potencia_Astigmatismo, which are not read from the table here, follow the same rule. An
  // unknown name records a failure and returns null, which is why Teclear() checks the pointer
  // again.
  static QLineEdit* Edit(TfrmClientes_Queratometria* f, const QString& columna) {
    auto* e = f->findChild<QLineEdit*>("txt" + columna);
    EXPECT_NE(e, nullptr) << columna.toStdString();
    return e;
  }
  // Reads the card's dataset and not the box, so a null can be told from an empty text and a date
  // keeps its type.
  static QVariant Campo(TfrmClientes_Queratometria* f, const QString& columna) {
    return f->cdsDatos->FieldByName(columna)->Value();
  }
  // The reachability check comes first because a simulated click is delivered even to a widget
  // that a person could not get at. The assertion leaves this helper only, and the test goes on
  // after it.
  static void Clic(QWidget* w) {
    QString motivo;
    ASSERT_TRUE(Alcanzable(w, &motivo)) << motivo.toStdString();
    QTest::mouseClick(w, Qt::LeftButton);
    QApplication::processEvents();
  }
  // Types into a box a person can reach, leaves it with Enter and goes on elsewhere, so that
  // every box shows its value as shown, not as typed.
  static void Teclear(QLineEdit* e, const QString& texto) {
    // Hides the base class's Teclear(), hence the qualified call below. Moving the focus to the
    // tabs afterwards is what lets the tests expect "7,50" or "+ 44,50" where "7,5" or "44,5" was
    // typed.
    ASSERT_NE(e, nullptr);
    ASSERT_ALCANZABLE(e);
    TClientesPrueba::Teclear(e, texto);
    if (auto* f = qobject_cast<TfrmFicha*>(e->window())) f->findChild<QTabWidget*>()->setFocus();
    QApplication::processEvents();
  }
  // Types into a memo and leaves it.
  static void TeclearMemo(QPlainTextEdit* m, const QString& texto) {
    ASSERT_NE(m, nullptr);
    ASSERT_ALCANZABLE(m);
    // Qt gives the keyboard focus only to a widget of the active window, so the window is
    // activated before setFocus().
    QApplication::setActiveWindow(m->window());
    m->setFocus();
    Pulsar(m, texto);
    m->window()->findChild<QTabWidget*>()->setFocus();
    QApplication::processEvents();
  }
  void Guardar(TfrmClientes_Queratometria* f) { Clic(f->btnGuardar); }
  // A stored record with the given columns.
  void Registro(qint64 id, const QDateTime& fecha, const QVariantMap& columnas = {}) {
    QVariantMap todas = {{"ID", id}, {"ID_EMPRESA", optica}, {"QUE_CLI_ID", kCliente}, {"QUE_EPL_ID", kContactologo},
                         {"QUE_FECHA", fecha}};
    // Inserting a map overwrites keys already present, so a test can replace a default: the hidden
    // contactologist's record passes its own QUE_EPL_ID this way.
    todas.insert(columnas);
    QStringList nombres;
    QVariantList valores;
    // Names and values are collected in the same pass, which keeps each "?" in line with its
    // column whatever order the map goes in.
    for (auto it = todas.begin(); it != todas.end(); ++it) {
      nombres << it.key();
      valores << it.value();
    }
    s.bd.Ejecutar(QStringLiteral("INSERT INTO CL_QUERATOMETRIAS (%1) VALUES (%2)")
                      .arg(nombres.join(", "), QStringList(nombres.size(), "?").join(", ")),
                  valores);
  }
  QColor ColorPestana(TfrmClientes_Queratometria* f, int i) { return f->pgcQueratometria->tabBar()->tabTextColor(i); }
  // Red tab text is the card's mark for a page with something in it, so the highlight is read from
  // the tab bar's colour.
  bool Resaltada(TfrmClientes_Queratometria* f, int i) { return ColorPestana(f, i) == QColor(Qt::red); }
};

TEST_F(Queratometria, AFirstRecordWithoutOptometryStartsWithTheAxesTodayAndTheNextVisit) {
  auto* f = Nueva();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->TituloFicha, "Lentes de Contacto ");
  EXPECT_EQ(f->TablaHistorico, 15);
  EXPECT_EQ(f->IdCliente, kCliente);
  QStringList pestanas;
  for (int i = 0; i < f->pgcQueratometria->count(); ++i) pestanas << f->pgcQueratometria->tabText(i);
  EXPECT_EQ(pestanas, (QStringList{"General", "Adaptaciones", QString::fromUtf8("Control Contactología"),
                                   "Mantenimiento / Venta", "Comentarios"}));
  EXPECT_EQ(f->pgcQueratometria->currentIndex(), 0);
  EXPECT_EQ(Campo(f, "QUE_CLI_ID").toLongLong(), kCliente);
  EXPECT_EQ(Campo(f, "QUE_EPL_ID").toLongLong(), kContactologo);
  EXPECT_EQ(Campo(f, "QUE_FECHA").toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
  // Six months is the interval that SetUp() writes into the settings.
  EXPECT_EQ(Campo(f, "QUE_PROXIMA_VISITA").toDate(), QDate::currentDate().addMonths(6));
  for (const char* o : {"OD", "OI"}) {
    EXPECT_EQ(Edit(f, QStringLiteral("QUE_%1_EJE_H").arg(o))->text(), QString::fromUtf8("180º")) << o;
    EXPECT_EQ(Edit(f, QStringLiteral("QUE_%1_EJE_V").arg(o))->text(), QString::fromUtf8("90º")) << o;
    for (const char* c : {"EJE", "CILINDRO", "ESFERA", "ADICION", "AV_CON"})
      EXPECT_TRUE(Campo(f, QStringLiteral("QUE_OPT_%1_%2").arg(o, c)).isNull()) << o << c;
  }
  EXPECT_TRUE(Campo(f, "QUE_OPT_FECHA").isNull());
  // The key is already there before the save, so it can be kept now and used afterwards to find
  // the stored row.
  const qint64 id = f->Clave();
  Guardar(f);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  // The degree sign belongs to the display only: the box shows 180º, the column holds the number
  // 180.
  EXPECT_EQ(Valor("SELECT QUE_OD_EJE_H FROM CL_QUERATOMETRIAS WHERE ID = ?", {id}).toInt(), 180);
  EXPECT_EQ(Valor("SELECT QUE_OI_EJE_V FROM CL_QUERATOMETRIAS WHERE ID = ?", {id}).toInt(), 90);
  EXPECT_EQ(Valor("SELECT QUE_PROXIMA_VISITA FROM CL_QUERATOMETRIAS WHERE ID = ?", {id}).toDate(),
            QDate::currentDate().addMonths(6));
}

TEST_F(Queratometria, TheBoxesTypedWorkOutPowersAxesAndMeans) {
  auto* f = Nueva();
  ASSERT_NE(f, nullptr);
  // Manual keratometer: 7,80 mm is 43,2692… D, shown signed to hundredths and stored whole.
  Teclear(Edit(f, "QUE_OD_RADIO_H"), "7,80");
  EXPECT_EQ(Edit(f, "QUE_OD_POT_H")->text(), "+ 43,27");
  EXPECT_EQ(Edit(f, "QUE_OD_RADIO_H")->text(), "7,80");
  // Both powers fit 337,5 divided by the radius: 337,5 / 7,8 = 43,269 and 337,5 / 7,5 = 45. The
  // astigmatism is horizontal minus vertical, 43,269 - 45 = -1,731, shown as "- 1,73".
  Teclear(Edit(f, "QUE_OD_RADIO_V"), "7,5");
  EXPECT_EQ(Edit(f, "QUE_OD_POT_V")->text(), "+ 45,00");
  EXPECT_EQ(Edit(f, "OD_Potencia_Astigmatismo")->text(), "- 1,73");
  EXPECT_EQ(Edit(f, "OD_Eje_Astigmatismo")->text(), QString::fromUtf8("180º"));
  // The vertical axis is kept at right angles to the horizontal one: 30 + 90 = 120.
  Teclear(Edit(f, "QUE_OI_EJE_H"), "30");
  EXPECT_EQ(Edit(f, "QUE_OI_EJE_V")->text(), QString::fromUtf8("120º"));
  // A power typed without a radius stays.
  Teclear(Edit(f, "QUE_OI_POT_H"), "44,5");
  EXPECT_EQ(Edit(f, "QUE_OI_POT_H")->text(), "+ 44,50");
  // Auto-keratometer on an eye without axes: 180 and 90, quarter powers, the means.
  Teclear(Edit(f, "QUE_AUTO_OD_RADIO_H"), "7,80");
  EXPECT_EQ(Edit(f, "QUE_AUTO_OD_POT_H")->text(), "+ 43,25");
  EXPECT_EQ(Edit(f, "QUE_AUTO_OD_EJE_H")->text(), QString::fromUtf8("180º"));
  EXPECT_EQ(Edit(f, "QUE_AUTO_OD_EJE_V")->text(), QString::fromUtf8("90º"));
  // A mean needs both radii, so with only the horizontal one typed the box stays empty.
  EXPECT_EQ(Edit(f, "QUE_AUTO_OD_RADIO_AVE")->text(), "");
  // 337,5 / 7,60 = 44,41 goes to the nearest quarter, 44,50. The mean radius is (7,80 + 7,60) / 2
  // = 7,70, for which 337,5 / 7,70 = 43,83 lies nearest to 43,75. The astigmatism comes from the
  // rounded powers: 43,25 - 44,50 = -1,25.
  Teclear(Edit(f, "QUE_AUTO_OD_RADIO_V"), "7,60");
  EXPECT_EQ(Edit(f, "QUE_AUTO_OD_POT_V")->text(), "+ 44,50");
  EXPECT_EQ(Edit(f, "QUE_AUTO_OD_RADIO_AVE")->text(), "7,70");
  EXPECT_EQ(Edit(f, "QUE_AUTO_OD_POT_AVE")->text(), "+ 43,75");
  EXPECT_EQ(Edit(f, "QUE_AUTO_OD_ASTIGMATISMO")->text(), "- 1,25");
  EXPECT_EQ(Edit(f, "QUE_AUTO_OD_EJE_AVE")->text(), QString::fromUtf8("180º"));
  // The left eye's auto-keratometer is untouched.
  EXPECT_EQ(Edit(f, "QUE_AUTO_OI_EJE_H")->text(), "");
  // The worked-out boxes take no focus, so they are not typed in.
  for (const char* c : {"QUE_AUTO_OD_RADIO_AVE", "QUE_AUTO_OD_POT_AVE", "QUE_AUTO_OD_ASTIGMATISMO", "QUE_AUTO_OD_EJE_AVE",
                        "OD_Potencia_Astigmatismo", "OD_Eje_Astigmatismo"})
    EXPECT_EQ(Edit(f, c)->focusPolicy(), Qt::NoFocus) << c;
  const qint64 id = f->Clave();
  Guardar(f);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  // Casting to text in the database compares the stored digits themselves. It shows the difference
  // between the two instruments: the manual power keeps 43.26923077 although its box says 43,27,
  // while the automatic ones are stored already rounded to quarters.
  auto db = [&](const char* c) {
    return Valor(QStringLiteral("SELECT CAST(%1 AS VARCHAR(30)) FROM CL_QUERATOMETRIAS WHERE ID = ?").arg(c), {id}).toString();
  };
  EXPECT_EQ(db("QUE_OD_POT_H"), "43.26923077");
  EXPECT_EQ(db("QUE_OD_POT_V"), "45.00000000");
  EXPECT_EQ(db("QUE_OI_EJE_V"), "120");
  EXPECT_EQ(db("QUE_OI_POT_H"), "44.50000000");
  EXPECT_EQ(db("QUE_AUTO_OD_RADIO_AVE"), "7.70000000");
  EXPECT_EQ(db("QUE_AUTO_OD_POT_AVE"), "43.75000000");
  EXPECT_EQ(db("QUE_AUTO_OD_ASTIGMATISMO"), "-1.25000000");
  EXPECT_EQ(db("QUE_AUTO_OD_EJE_V"), "90");
  // Read again after the save: what the card shows is what was stored.
  EXPECT_EQ(Edit(f, "QUE_AUTO_OD_POT_AVE")->text(), "+ 43,75");
}

// The next record of the customer: the previous one's measurements; the refraction from a
// newer optometry, each eye from its own columns, or the previous one's when none is newer.
TEST_F(Queratometria, ASecondRecordCopiesThePreviousAndTheRefractionOfANewerOptometry) {
  // The axes are 10 and 100, not the 180 and 90 that a first record starts with, so a copied axis
  // cannot be confused with a default one. The refraction has its own date, 5 January, earlier
  // than the record's.
  Registro(50, Dia(2026, 2, 10),
           {{"QUE_OD_RADIO_H", 7.8},          {"QUE_OD_POT_H", 43.26923077}, {"QUE_OD_EJE_H", 10},
            {"QUE_OD_EJE_V", 100},            {"QUE_OI_RADIO_V", 7.9},        {"QUE_OI_POT_V", 42.72151899}, {"QUE_OI_PUPILA", 4.5},
            {"QUE_AUTO_OI_RADIO_H", 7.7},     {"QUE_AUTO_OI_POT_H", 43.75},   {"QUE_AUTO_OI_EJE_H", 20},
            {"QUE_AUTO_OI_EJE_V", 110},       {"QUE_OD_SCHIRMER", 15},        {"QUE_OBSERVACIONES", "Ojo seco"},
            {"QUE_OPT_FECHA", Dia(2026, 1, 5)}, {"QUE_OPT_OD_ESFERA", -1.5},  {"QUE_OPT_OI_ESFERA", -1.75},
            {"QUE_OPT_OD_AV_CON", "0.9"},     {"QUE_OPT_AV_BINOCULAR_CON", "1.0"}});
  struct Caso {
    const char* nombre;
    QDateTime optometria;  // invalid: none
    bool deOptometria;
  };
  // 1 December 2025 is earlier than both the previous record (10 February 2026) and its refraction
  // (5 January); 1 March 2026 is later than both. Only the last case may take the refraction from
  // the optometry.
  for (const Caso& c : {Caso{"no optometry", {}, false}, Caso{"an older optometry", Dia(2025, 12, 1), false},
                        Caso{"a newer optometry", Dia(2026, 3, 1), true}}) {
    SCOPED_TRACE(c.nombre);
    // Cleared in each round, so a case sees its own optometry or none, and key 1 is free again for
    // the insert.
    s.bd.Ejecutar("DELETE FROM CL_OPTOMETRIAS");
    if (c.optometria.isValid())
      s.bd.Ejecutar("INSERT INTO CL_OPTOMETRIAS (ID, ID_EMPRESA, OPT_CLI_ID, OPT_FECHA, OPT_SUBJ_OD_ESFERA, "
                    "OPT_SUBJ_OD_CILINDRO, OPT_SUBJ_OD_EJE, OPT_SUBJ_OI_ESFERA, OPT_SUBJ_OI_CILINDRO, OPT_SUBJ_OI_EJE, "
                    "OPT_SUBJ_OD_AV, OPT_OI_AV_SIN, OPT_SUBJ_AV_BINOCULAR) "
                    "VALUES (1, ?, ?, ?, -2.25, -0.5, 170, -3, -0.75, 15, '1.0', '0.2', '1.2')",
                    {optica, kCliente, c.optometria});
    auto* f = Nueva();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Edit(f, "QUE_OD_RADIO_H")->text(), "7,80");
    EXPECT_EQ(Edit(f, "QUE_OD_EJE_H")->text(), QString::fromUtf8("10º"));
    EXPECT_EQ(Edit(f, "QUE_OD_EJE_V")->text(), QString::fromUtf8("100º"));
    EXPECT_EQ(Edit(f, "QUE_OI_POT_V")->text(), "+ 42,72");
    EXPECT_EQ(Edit(f, "QUE_OI_PUPILA")->text(), "4,50");
    EXPECT_EQ(Edit(f, "QUE_AUTO_OI_EJE_H")->text(), QString::fromUtf8("20º"));
    EXPECT_EQ(Edit(f, "QUE_AUTO_OI_POT_H")->text(), "+ 43,75");
    // Tear film and comments are not carried.
    EXPECT_TRUE(Campo(f, "QUE_OD_SCHIRMER").isNull());
    EXPECT_TRUE(Campo(f, "QUE_OBSERVACIONES").isNull());
    // The optometry's values differ between the eyes, sphere -2.25 and -3, axis 170 and 15, and
    // from those of the previous record, so a swapped eye or a value from the wrong source shows
    // up. The subjective acuity lands in the "AV_CON" column and OPT_OI_AV_SIN in the one without
    // correction.
    if (c.deOptometria) {
      EXPECT_EQ(Campo(f, "QUE_OPT_FECHA").toDateTime(), c.optometria);
      EXPECT_EQ(Edit(f, "QUE_OPT_OD_ESFERA")->text(), "- 2,25");
      EXPECT_EQ(Edit(f, "QUE_OPT_OD_CILINDRO")->text(), "- 0,50");
      EXPECT_EQ(Edit(f, "QUE_OPT_OD_EJE")->text(), QString::fromUtf8("170º"));
      EXPECT_EQ(Edit(f, "QUE_OPT_OI_ESFERA")->text(), "- 3,00");
      EXPECT_EQ(Edit(f, "QUE_OPT_OI_CILINDRO")->text(), "- 0,75");
      EXPECT_EQ(Edit(f, "QUE_OPT_OI_EJE")->text(), QString::fromUtf8("15º"));
      EXPECT_EQ(Edit(f, "QUE_OPT_OD_AV_CON")->text(), "1.0");
      EXPECT_EQ(Edit(f, "QUE_OPT_OI_AV_SIN")->text(), "0.2");
      EXPECT_EQ(Edit(f, "QUE_OPT_AV_BINOCULAR_CON")->text(), "1.2");
    } else {
      EXPECT_EQ(Campo(f, "QUE_OPT_FECHA").toDateTime(), Dia(2026, 1, 5));
      EXPECT_EQ(Edit(f, "QUE_OPT_OD_ESFERA")->text(), "- 1,50");
      EXPECT_EQ(Edit(f, "QUE_OPT_OI_ESFERA")->text(), "- 1,75");
      EXPECT_EQ(Edit(f, "QUE_OPT_OD_AV_CON")->text(), "0.9");
      EXPECT_EQ(Edit(f, "QUE_OPT_AV_BINOCULAR_CON")->text(), "1.0");
    }
    const qint64 id = f->Clave();
    Guardar(f);
    EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
    EXPECT_EQ(Valor("SELECT QUE_OD_EJE_H FROM CL_QUERATOMETRIAS WHERE ID = ?", {id}).toInt(), 10);
    f->CerrarConfirmando(false, false);
    Liberados();
    // The record just saved belongs to the same customer. Left in the table, it could be taken as
    // the previous one in the next round instead of record 50.
    s.bd.Ejecutar("DELETE FROM CL_QUERATOMETRIAS WHERE ID = ?", {id});
  }
}

// Two records of one day: the later key is the latest, whatever order they come in.
TEST_F(Queratometria, TheLatestRecordIsTheGreatestDateThenTheGreatestKey) {
  // Record 59 is inserted last but has the earlier date, and 60 shares its day with 61. Only date
  // first and key second leads to 61, so the new card must show 8,00 and neither 7,60 nor 7,20.
  Registro(60, Dia(2026, 4, 1), {{"QUE_OD_RADIO_H", 7.6}});
  Registro(61, Dia(2026, 4, 1), {{"QUE_OD_RADIO_H", 8.0}});
  Registro(59, Dia(2026, 3, 1), {{"QUE_OD_RADIO_H", 7.2}});
  EXPECT_EQ(Valor("SELECT ID FROM CLI_UltimaQueratometria(?)", {kCliente}).toLongLong(), 61);
  auto* f = Nueva();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Edit(f, "QUE_OD_RADIO_H")->text(), "8,00");
  EXPECT_EQ(Valor("SELECT ULTIMAQUERATOMETRIA FROM CLI_Resumen(?)", {kCliente}).toDate(), QDate(2026, 4, 1));
}

TEST_F(Queratometria, TheRefractionReadsSphereCylinderAxisWhenTheSettingsSaySo) {
  struct Caso {
    int ajuste;
    QStringList orden;
  };
  const QString ej = "txtQUE_OPT_OD_EJE", ci = "txtQUE_OPT_OD_CILINDRO", es = "txtQUE_OPT_OD_ESFERA", gr = "lblGradosOD";
  for (const Caso& c : {Caso{1, {es, ci, ej, gr}}, Caso{0, {ej, gr, ci, es}}}) {
    SCOPED_TRACE(c.ajuste);
    // Written before the card is created, and a new card is opened for each value, so both orders
    // are seen on a card that starts with the setting in place.
    Config("CFG_FORMATO_ESF_CIL_EJE", c.ajuste);
    auto* f = Nueva();
    ASSERT_NE(f, nullptr);
    auto* bloque = f->findChild<QWidget*>("grpRefraccion");
    ASSERT_NE(bloque, nullptr);
    auto* l = qobject_cast<QGridLayout*>(bloque->layout());
    // Looks up the grid column a widget sits in. A name that is not found gives 0, the same as the
    // first column.
    auto columna = [&](const QString& nombre) {
      QWidget* w = bloque->findChild<QWidget*>(nombre);
      int fila = 0, col = 0, fs = 0, cs = 0;
      if (w) l->getItemPosition(l->indexOf(w), &fila, &col, &fs, &cs);
      return col;
    };
    QStringList visto = {ej, gr, ci, es};
    // Sorts the names by their place on the grid, which gives the order a person reads. The degree
    // sign has to stay next to the axis: last with setting 1, second with setting 0.
    std::sort(visto.begin(), visto.end(), [&](const QString& a, const QString& b) { return columna(a) < columna(b); });
    EXPECT_EQ(visto, c.orden);
    // The headings follow their boxes.
    EXPECT_EQ(columna("lblTituloESFERA"), columna(es));
    EXPECT_EQ(columna("lblTituloEJE"), columna(ej));
    // Tab goes the way the boxes read.
    QWidget* primero = f->findChild<QWidget*>(c.orden[0]);
    // The focus chain also holds labels and other widgets that Tab passes over, so the loop skips
    // them and stops if it comes round to the start. The cylinder is the middle box in both
    // orders, which is why the same name is expected each time.
    QWidget* siguiente = primero->nextInFocusChain();
    while (siguiente != primero && !(siguiente->focusPolicy() & Qt::TabFocus)) siguiente = siguiente->nextInFocusChain();
    EXPECT_EQ(siguiente->objectName(), ci);
    f->CerrarConfirmando(false, false);
    Liberados();
  }
}

TEST_F(Queratometria, AHiddenContactologistStillShowsOnHisRecords) {
  // The record is stored first and its contactologist hidden afterwards. The list has to be read
  // again, or the card would still see a visible employee and the test would prove nothing.
  Registro(70, Dia(2026, 5, 2), {{"QUE_EPL_ID", kOtro}});
  s.bd.Ejecutar("UPDATE AX_EMPLEADOS SET EPL_OCULTO = 1 WHERE ID = ?", {kOtro});
  dmData->cdsEmpleados->Refresh();
  auto* f = Abrir(70);
  ASSERT_NE(f, nullptr);
  auto* combo = qobject_cast<QComboBox*>(f->Control("QUE_EPL_ID"));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentText(), "Clara Mas");
  // A new record lists the visible ones only.
  auto* g = Nueva();
  auto* otro = qobject_cast<QComboBox*>(g->Control("QUE_EPL_ID"));
  // findText() returns -1 when no entry matches: the hidden employee is not offered for new
  // records, though the card opened above still shows the name.
  EXPECT_EQ(otro->findText("Clara Mas"), -1);
  EXPECT_GE(otro->findText("Jordi Mas"), 0);
}

TEST_F(Queratometria, MaintenanceIsHighlightedByACareProductOrCommentsAndCommentsByTheirs) {
  s.bd.Ejecutar("UPDATE OR INSERT INTO PR_SUBGRUPOS (ID, PRS_SUBGRUPO) VALUES (20, 'Mantenimiento') MATCHING (ID)");
  s.bd.Ejecutar("UPDATE OR INSERT INTO PR_SUBGRUPOS (ID, PRS_SUBGRUPO) VALUES (21, 'Otros') MATCHING (ID)");
  // Of the three products only 801 may be offered: 802 is hidden and 803 belongs to another
  // subgroup. The expected list at the end has that one name.
  s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRS_ID, PRD_NOMBRE, PRD_OCULTO) VALUES (801, 20, 'Solución única', 0)");
  s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRS_ID, PRD_NOMBRE, PRD_OCULTO) VALUES (802, 20, 'Peróxido', 1)");
  s.bd.Ejecutar("INSERT INTO PR_PRODUCTOS (ID, PRD_PRS_ID, PRD_NOMBRE, PRD_OCULTO) VALUES (803, 21, 'Gotas', 0)");
  struct Caso {
    const char* nombre;
    QVariant producto, cuidados, observaciones;
    bool mantenimiento, comentarios;
  };
  // "Blank comments" stores product 0 and texts of spaces only: none of them counts as content, so
  // neither tab is highlighted.
  const Caso casos[] = {{"nothing", {}, {}, {}, false, false},
                        {"a care product alone", 801, {}, {}, true, false},
                        {"care comments alone", {}, "Cambiar estuche", {}, true, false},
                        {"both", 801, "Cambiar estuche", {}, true, false},
                        {"blank comments", 0, "   ", "  ", false, false},
                        {"general comments", {}, {}, "Revisar en un mes", false, true}};
  qint64 id = 80;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The key goes up before its first use, so the cases get 81 to 86. They may share a date
    // because Abrir() finds them by key.
    Registro(++id, Dia(2026, 5, 3),
             {{"QUE_MANT_PRD_ID", c.producto}, {"QUE_MANT_COMENTARIOS", c.cuidados}, {"QUE_OBSERVACIONES", c.observaciones}});
    auto* f = Abrir(id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Resaltada(f, TfrmClientes_Queratometria::MantenimientoVenta), c.mantenimiento);
    EXPECT_EQ(Resaltada(f, TfrmClientes_Queratometria::Comentarios), c.comentarios);
    EXPECT_FALSE(Resaltada(f, TfrmClientes_Queratometria::Adaptaciones));
    f->CerrarConfirmando(false, false);
    Liberados();
  }
  // The care products: visible ones of their category, by name.
  auto* f = Nueva();
  // The page is brought to the front first because TeclearMemo() refuses a memo that a person
  // could not reach.
  f->pgcQueratometria->setCurrentIndex(TfrmClientes_Queratometria::MantenimientoVenta);
  auto* combo = qobject_cast<QComboBox*>(f->Control("QUE_MANT_PRD_ID"));
  ASSERT_NE(combo, nullptr);
  QStringList lista;
  for (int i = 0; i < combo->count(); ++i)
    if (!combo->itemText(i).isEmpty()) lista << combo->itemText(i);
  EXPECT_EQ(lista, QStringList{QString::fromUtf8("Solución única")});
  // Typing comments highlights the tab at once.
  TeclearMemo(f->findChild<QPlainTextEdit*>("memQUE_MANT_COMENTARIOS"), "Lavar");
  EXPECT_TRUE(Resaltada(f, TfrmClientes_Queratometria::MantenimientoVenta));
}

// --- the sale ---------------------------------------------------------------------------------------

class QueratometriaVenta : public Queratometria {
 protected:
  // The callback only notes the key it is given, so a test sees which record was handed over, and
  // how many times, without a sale being made.
  TfrmClientes_Queratometria* ConVenta(qint64 id) {
    auto* f = Abrir(id);
    f->AlRealizarVenta = [this](qint64 clave) { vendidas.push_back(clave); };
    return f;
  }
  std::vector<qint64> vendidas;
};

TEST_F(QueratometriaVenta, AnOlderRecordAsksAndTheLatestDoesNot) {
  Registro(90, Dia(2026, 1, 10));
  Registro(91, Dia(2026, 6, 1));
  const QString pregunta = QString::fromUtf8(
      "Esta no es la última Ficha de Lentes de Contacto.\n¿ Está seguro que desea hacer una Venta con estos datos ?");
  // QPointer turns null when the card is deleted, so it can tell a closed card from an open one
  // where a plain pointer would dangle.
  QPointer<TfrmClientes_Queratometria> f = ConVenta(90);
  ASSERT_EQ(f->btnVenta->toolTip(), "Pasar Lentillas a Venta ");
  r.Respuestas({Respuesta::No});
  Clic(f->btnVenta);
  ASSERT_EQ(r.Textos(), QStringList{pregunta});
  EXPECT_TRUE(vendidas.empty());
  // Comes before the check so that a deletion already on its way would have taken place: the card
  // must still be there after a No.
  Liberados();
  ASSERT_FALSE(f.isNull()) << "No keeps the record open";
  r.Respuestas({Respuesta::Si});
  Clic(f->btnVenta);
  EXPECT_EQ(vendidas, std::vector<qint64>{90});
  Liberados();
  EXPECT_TRUE(f.isNull()) << "the record closes once handed over";

  // The list of messages keeps growing, and record 90 has already asked twice, so the check is
  // that the count stays the same.
  const size_t antes = r.Mensajes().size();
  QPointer<TfrmClientes_Queratometria> g = ConVenta(91);
  Clic(g->btnVenta);
  EXPECT_EQ(r.Mensajes().size(), antes) << "no question on the latest";
  EXPECT_EQ(vendidas, (std::vector<qint64>{90, 91}));
  Liberados();
  EXPECT_TRUE(g.isNull());
}

TEST_F(QueratometriaVenta, WithoutACallbackTheSaleButtonSavesAndClosesOnly) {
  Registro(95, Dia(2026, 6, 1));
  QPointer<TfrmClientes_Queratometria> f = Abrir(95);
  Teclear(Edit(f, "QUE_OD_RADIO_H"), "7,5");
  r.Respuestas({Respuesta::Si});  // save the changes
  Clic(f->btnVenta);
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("¿ Desea guardar los cambios ?")});
  Liberados();
  EXPECT_TRUE(f.isNull());
  // The typed radius of 7,5 gives a power of 45, and finding it in the table proves that the save
  // took place although there was no callback to start a sale.
  EXPECT_EQ(Valor("SELECT QUE_OD_POT_H FROM CL_QUERATOMETRIAS WHERE ID = 95").toDouble(), 45.0);
}

// The sale depends on the save: answering No leaves the table without the power, calls nothing and
// keeps the card open with the 45,00 worked out from the typing.
TEST_F(QueratometriaVenta, ADeclinedSaveStartsNoSale) {
  Registro(96, Dia(2026, 6, 1));
  QPointer<TfrmClientes_Queratometria> f = ConVenta(96);
  Teclear(Edit(f, "QUE_OD_RADIO_H"), "7,5");
  r.Respuestas({Respuesta::No});
  Clic(f->btnVenta);
  EXPECT_TRUE(vendidas.empty());
  Liberados();
  ASSERT_FALSE(f.isNull());
  EXPECT_TRUE(Valor("SELECT QUE_OD_POT_H FROM CL_QUERATOMETRIAS WHERE ID = 96").isNull());
  EXPECT_EQ(Edit(f, "QUE_OD_POT_H")->text(), "+ 45,00") << "the typing stays";
}

// --- prints -----------------------------------------------------------------------------------------

class QueratometriaInformes : public Queratometria {
 protected:
  static QAction* Entrada(QMenu* m, const QString& texto) {
    for (QAction* a : m->actions())
      if (a->text() == texto) return a;
    ADD_FAILURE() << texto.toStdString();
    return nullptr;
  }
  // Searches the top-level windows for a visible preview and returns the last one found, or null
  // if there is none. A test therefore closes one preview before it asks for the next.
  static TfrxPreview* Vista() {
    TfrxPreview* v = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TfrxPreview*>(w); p && p->isVisible()) v = p;
    return v;
  }
  // The preview saved as PDF, as its text.
  static QString TextoPdf(TfrxPreview* v) {
    // The folder and the PDF vanish when the function returns, so the text is read before that. A
    // preview that cannot be saved gives an empty text, and the checks on its content then fail.
    QTemporaryDir dir;
    const QString pdf = dir.filePath("informe.pdf");
    if (!v->Guardar(pdf)) return QString();
    QProcess p;
    // pdftotext is an external program that must be installed. "-layout" keeps the text arranged
    // as on the page, and the final "-" sends it to standard output, where it is read after
    // waiting up to 20 seconds.
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
};

TEST_F(QueratometriaInformes, BothPrintsShowTheStoredRecordAfterSaving) {
  // The printed "- 1,23" is not among these columns: it is worked out from the two powers, 43,27 -
  // 44,50. The other astigmatism, "- 0,75", is stored.
  Registro(120, Dia(2026, 7, 8),
           {{"QUE_OPT_OD_ESFERA", -2.25}, {"QUE_OPT_OD_EJE", 170}, {"QUE_OD_RADIO_H", 7.8}, {"QUE_OD_POT_H", 43.26923077},
            {"QUE_OD_POT_V", 44.5}, {"QUE_AUTO_OI_ASTIGMATISMO", -0.75}});
  auto* f = Abrir(120);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->mnuImprimir->actions().size(), 2);
  EXPECT_EQ(f->mnuDisenadores->actions().size(), 2);
  ASSERT_NE(Entrada(f->mnuDisenadores, QString::fromUtf8("Diseñar Informe Lentes de Contactos")), nullptr);
  // A typed comment is saved before it is printed.
  f->pgcQueratometria->setCurrentIndex(TfrmClientes_Queratometria::Comentarios);
  TeclearMemo(f->findChild<QPlainTextEdit*>("memQUE_OBSERVACIONES"), "Buena tolerancia");
  f->pgcQueratometria->setCurrentIndex(TfrmClientes_Queratometria::General);
  // One answer is enough for two prints: the first saves the comment, and the second finds nothing
  // changed and asks nothing. The last line of the test checks that a single question was shown.
  r.Respuestas({Respuesta::Si});  // the first print saves the comment
  for (const char* entrada : {"Informe Lentes de Contactos", "Nueva Ficha"}) {
    SCOPED_TRACE(entrada);
    QAction* a = Entrada(f->mnuImprimir, QString::fromUtf8(entrada));
    ASSERT_NE(a, nullptr);
    ASSERT_ALCANZABLE(a);
    a->trigger();
    TfrxPreview* v = Vista();
    ASSERT_NE(v, nullptr) << r.Textos().join('|').toStdString();
    const QString texto = TextoPdf(v);
    for (const char* visto : {"Núria Puig", "08/07/2026", "Jordi Mas", "- 2,25", "170º", "7,80", "+ 43,27", "+ 44,50",
                              "- 1,23", "- 0,75"})
      EXPECT_TRUE(texto.contains(QString::fromUtf8(visto))) << visto << "\n" << texto.toStdString();
    if (QByteArray(entrada) == "Informe Lentes de Contactos") {
      EXPECT_TRUE(texto.contains("Buena tolerancia")) << texto.toStdString();
    }
    v->close();
    Liberados();
  }
  EXPECT_EQ(Valor("SELECT QUE_OBSERVACIONES FROM CL_QUERATOMETRIAS WHERE ID = 120").toString(), "Buena tolerancia");
  EXPECT_EQ(r.Textos(), QStringList{QString::fromUtf8("¿ Desea guardar los cambios ?")}) << "asked once, then saved";
}

TEST_F(QueratometriaInformes, AMissingTemplateIsToldAndNothingOpens) {
  Registro(121, Dia(2026, 7, 8));
  const QString plantilla = CarpetaInformes() + "/Cliente_Queratometria_Ficha.frf";
  const QString aparte = plantilla + ".aparte";
  ASSERT_TRUE(QFile::rename(plantilla, aparte));
  // Puts the template back in its destructor, so it returns to its place even when one of the
  // assertions below leaves the test early.
  struct TDevolver {
    QString de, a;
    ~TDevolver() { QFile::rename(de, a); }
  } devolver{aparte, plantilla};
  auto* f = Abrir(121);
  ASSERT_NE(f, nullptr);
  Entrada(f->mnuImprimir, "Nueva Ficha")->trigger();
  EXPECT_EQ(Vista(), nullptr);
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Error);
  EXPECT_TRUE(r.Textos()[0].contains("Cliente_Queratometria_Ficha.frf")) << r.Textos()[0].toStdString();
}

// --- the customer card --------------------------------------------------------------------------------

TEST_F(Queratometria, TheCustomerCardOpensAddsListsAndDeletesRecords) {
  // The customer card opens the keratometry card by its class name, so the name has to be
  // registered before the buttons are clicked.
  RegistrarFicha("TfrmClientes_Queratometria", TfrmFicha::Apertura<TfrmClientes_Queratometria>());
  std::vector<int> ventas;
  // Takes the place of both services that create a document. It notes the kind and the last
  // argument and returns no window, so the hand-off can be checked without opening a sale.
  auto grabar = [&](QWidget*, int tipo, const QVariant&, std::function<void()>, TClientDataSet*, int, int que) -> QWidget* {
    ventas.push_back(tipo);
    ventas.push_back(que);
    return nullptr;
  };
  Ventas::Servicios().CreateVenta = grabar;
  Ventas::Servicios().CreatePresupuesto = grabar;
  auto* c = TfrmFicha::CreateConId<TfrmClientes>(nullptr, kCliente);
  ASSERT_NE(c, nullptr);
  c->pgcClientes->setCurrentWidget(c->Pagina("Lentes de Contacto"));
  QApplication::processEvents();
  r.Respuestas({});
  Clic(c->btnNuevaQueratometria);
  TfrmClientes_Queratometria* q = nullptr;
  // The customer card gives back no pointer to the window it opened, so the new card is looked for
  // among the visible top-level windows.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* k = qobject_cast<TfrmClientes_Queratometria*>(w); k && k->isVisible()) q = k;
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->IdCliente, kCliente);
  ASSERT_TRUE(bool(q->AlRealizarVenta));
  Teclear(Edit(q, "QUE_OD_RADIO_H"), "7,7");
  Clic(q->btnGuardar);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  const qint64 id = q->Clave();
  EXPECT_EQ(c->cdsQueratometrias->RecordCount(), 1) << "the list is read again after the save";
  EXPECT_EQ(c->pgcClientes->tabBar()->tabTextColor(c->pgcClientes->indexOf(c->Pagina("Lentes de Contacto"))),
            QColor(Qt::red));
  // The sale goes through the customer card's hand-off: contact lenses with this key.
  Clic(q->btnVenta);
  // Kind 2 and the key of the record appear once: one service was called, and for this record.
  EXPECT_EQ(ventas, (std::vector<int>{2, int(id)}));
  Liberados();

  // The stored record opens again from the list, with the same hand-off.
  Clic(c->btnEditarQueratometria);
  TfrmClientes_Queratometria* e = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* k = qobject_cast<TfrmClientes_Queratometria*>(w); k && k->isVisible()) e = k;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Clave(), id);
  EXPECT_EQ(e->IdCliente, kCliente);
  EXPECT_TRUE(bool(e->AlRealizarVenta));
  // 7,7 was typed into the first card; this one was read from the table again and shows it with
  // two decimals.
  EXPECT_EQ(Edit(e, "QUE_OD_RADIO_H")->text(), "7,70");
  e->CerrarConfirmando(false, false);
  Liberados();

  r.Respuestas({Respuesta::Si});
  Clic(c->btnEliminarQueratometria);
  EXPECT_EQ(r.Textos().last(), QString::fromUtf8("¿ Está seguro que desea eliminar esta Queratometría ?"));
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_QUERATOMETRIAS WHERE ID = ?", {id}).toInt(), 0);
  EXPECT_EQ(c->cdsQueratometrias->RecordCount(), 0);
  // The replacements hold a reference to the local list ventas, so they must be removed from the
  // shared services before the test ends and the list is gone.
  Ventas::Servicios().CreateVenta = nullptr;
  Ventas::Servicios().CreatePresupuesto = nullptr;
}

}  // namespace
