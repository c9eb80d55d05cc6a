// Corporate clients on a real database as the staff use them: the lists of companies and of
// optician shops with their name boxes matched as typed, the card's tabs by kind, its year and
// month selectors, and the patients linked, created, hidden and unlinked from the card.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "customers/CC_Clientes.h"
#include "customers/Clientes.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/Grid.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Alcanzable.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The warning expected when the user's level lacks a right; it is compared whole, so accents and
// capitals count.
const QString kSinDerechos = QString::fromUtf8("No tiene Derechos para acceder a esta Opción");

// Fixture for the corporate clients' lists and cards. Tests add their own clients, since the mix
// of companies and shops is what most of them check.
class CCClientes : public TClientesPrueba {
 protected:
  void TearDown() override {
    TClientesPrueba::TearDown();
    // Lists opened by a test would otherwise stay around for the next one, so they are closed here
    // before the record of open windows is emptied.
    for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
    Liberados();
    VaciarAperturas();
  }
  // Company and shop are two separate columns, always written here as opposites, so a client
  // belongs to exactly one of the two lists.
  void Corporativo(qint64 id, const QString& comercial, const QString& razon, bool esOptica, int oculto = 0) {
    s.bd.Ejecutar("INSERT INTO CC_CLIENTE (CCC_ID, CCC_EMP_ID, CCC_NOMBRE_COMERCIAL, CCC_RAZON_SOCIAL, CCC_EMPRESA, "
                  "CCC_OPTICA, CCC_OCULTO) VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {id, optica, comercial, razon, esOptica ? 0 : 1, esOptica ? 1 : 0, oculto});
  }
  // Walks the dataset itself, so its cursor moves, and leaves it on the first row. A test that
  // then acts on the current row must locate that row again. A dataset that is not open gives an
  // empty list.
  static QStringList Columna(TClientDataSet* ds, const char* campo) {
    QStringList l;
    if (!ds->Active()) return l;
    for (ds->First(); !ds->Eof(); ds->Next()) l << ds->FieldByName(QString::fromLatin1(campo))->AsString();
    ds->First();
    return l;
  }
  // A page that does not exist counts as not visible, so a misspelt title fails where a tab is
  // expected but passes where one should be hidden.
  static bool Visible(TfrmCC_Cliente* f, const char* titulo) {
    QWidget* p = f->Pagina(QString::fromUtf8(titulo));
    return p && f->pgcPaginas->isTabVisible(f->pgcPaginas->indexOf(p));
  }
  // Chooses by the text on show. findText gives -1 for a text not in the list, which stops here
  // before it could clear the selection.
  static void Elegir(QComboBox* c, const QString& texto) {
    ASSERT_ALCANZABLE(c);
    const int i = c->findText(texto);
    ASSERT_GE(i, 0) << texto.toStdString();
    c->setFocus();
    c->setCurrentIndex(i);
    QApplication::processEvents();
  }
  // NULL and a missing row also come out as 0, so checks that a link was cleared use isNull on the
  // value instead.
  int Cuenta(const QString& sql, const QVariantList& v = {}) { return Valor(sql, v).toInt(); }
};

TEST(SelectoresCC, YearsAndMonthsWithAllFirst) {
  const QStringList anos = EntradasAnoCC();
  // One entry for all years plus 1900 to 2100 with both ends included, which makes 201.
  ASSERT_EQ(anos.size(), 1 + 201);
  EXPECT_EQ(anos.first(), "(Todos)");
  EXPECT_EQ(anos.at(1), "1.900");
  EXPECT_EQ(anos.last(), "2.100");
  const QStringList meses = EntradasMesCC();
  ASSERT_EQ(meses.size(), 13);
  EXPECT_EQ(meses.at(1), "Enero");
  EXPECT_EQ(meses.at(12), "Diciembre");
  struct Caso {
    int entrada, ano, mes;
  };
  // Year is 1899 plus the entry: 1 gives 1900, 126 gives 2025 and 201 gives 2100. Months are the
  // entry itself from 1 to 12. No selection (-1), the first entry and anything past the end all
  // give -1, meaning no filter, which is why 13 is a year but not a month.
  for (const Caso& c : {Caso{-1, -1, -1}, Caso{0, -1, -1}, Caso{1, 1900, 1}, Caso{12, 1911, 12}, Caso{13, 1912, -1},
                        Caso{126, 2025, -1}, Caso{201, 2100, -1}, Caso{202, -1, -1}}) {
    EXPECT_EQ(ValorAnoCC(c.entrada), c.ano) << c.entrada;
    EXPECT_EQ(ValorMesCC(c.entrada), c.mes) << c.entrada;
  }
}

TEST_F(CCClientes, ListsShowTheirKindAndMatchTheNameBoxesLiterally) {
  // The names come in pairs that differ where SQL wildcards would not: as a pattern, 50% would
  // also find "50 Visión" and A_B would also find "AxB". The apostrophe in O'Neil would end a text
  // pasted into a query.
  Corporativo(11, "50% Visión", "Cincuenta SL", true);
  Corporativo(12, "50 Visión", "Cincuenta Dos SL", true);
  Corporativo(13, "A_B Óptica", "O'Neil e hijos", true);
  Corporativo(14, "AxB Óptica", "ONeil SA", true);
  Corporativo(15, "Oculta", "Oculta SA", true, 1);
  Corporativo(21, "Empresa Uno", "Uno SA", false);
  auto* l = TfrmGestion::MostrarGestion<TfrmCC_Optica_Gestion>(nullptr);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->windowTitle(), QString::fromUtf8("Gestión de Clientes Corporativos - Ópticas"));
  // Sorted by character code, so the expected lists follow that order: the space comes before %
  // and the underscore before x.
  auto filas = [l] { QStringList t = Columna(l->cdsDatos, "CCC_NOMBRE_COMERCIAL"); t.sort(); return t; };
  EXPECT_EQ(filas(), (QStringList{"50 Visión", "50% Visión", "A_B Óptica", "AxB Óptica"}));
  struct Caso {
    const char* razon;
    const char* comercial;
    QStringList filas;
  };
  // Letter case is ignored, and with both boxes filled a client must match both. "dos" finds
  // client 12 in the middle of its legal name, but that client's trade name has no %, so together
  // with "50%" nothing is left.
  const std::vector<Caso> casos = {
      {"", "50%", {"50% Visión"}},
      {"", "a_b", {"A_B Óptica"}},
      {"O'N", "", {"A_B Óptica"}},
      {"cincuenta", "visión", {"50 Visión", "50% Visión"}},
      {"dos", "50%", {}},
      {"", "", {"50 Visión", "50% Visión", "A_B Óptica", "AxB Óptica"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.razon) + " / " + c.comercial);
    Escribir(l->txtRazonSocial, QString::fromUtf8(c.razon));
    // The boxes keep the text of the previous case, so an empty one is cleared explicitly.
    if (!*c.razon) l->txtRazonSocial->clear();
    Escribir(l->txtNombreComercial, QString::fromUtf8(c.comercial));
    if (!*c.comercial) l->txtNombreComercial->clear();
    QApplication::processEvents();
    EXPECT_EQ(filas(), c.filas);
  }
  auto* e = TfrmGestion::MostrarGestion<TfrmCC_Empresa_Gestion>(nullptr);
  EXPECT_EQ(e->windowTitle(), QString::fromUtf8("Gestión de Clientes Corporativos - Empresas"));
  EXPECT_EQ(Columna(e->cdsDatos, "CCC_NOMBRE_COMERCIAL"), QStringList{"Empresa Uno"});
}

TEST_F(CCClientes, NewClientsFromEachListHaveThatKindAndTheirTabs) {
  // This flag hides the fixture's shop id of the same name, which is why the stored shop is
  // compared with IdOptica further down.
  for (bool optica : {false, true}) {
    SCOPED_TRACE(optica ? "shop" : "company");
    // The two lists are different types, so one side is cast to their common base for the
    // conditional to have a type.
    TfrmGestion* l = optica ? static_cast<TfrmGestion*>(TfrmGestion::MostrarGestion<TfrmCC_Optica_Gestion>(nullptr))
                            : TfrmGestion::MostrarGestion<TfrmCC_Empresa_Gestion>(nullptr);
    ASSERT_ALCANZABLE(l->btnAlta);
    QTest::mouseClick(l->btnAlta, Qt::LeftButton);
    TfrmCC_Cliente* f = nullptr;
    // The card of the first round may not be gone yet, so the visible one is taken.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c = qobject_cast<TfrmCC_Cliente*>(w); c && c->isVisible()) f = c;
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->windowTitle().startsWith("Cliente Corporativo")) << f->windowTitle().toStdString();
    EXPECT_EQ(f->pgcPaginas->tabText(f->pgcPaginas->currentIndex()), QString::fromUtf8("Facturación"));
    EXPECT_EQ(Visible(f, "Albaranes de Venda"), optica);
    EXPECT_EQ(Visible(f, "Pacientes"), !optica);
    EXPECT_EQ(Visible(f, "Ventas"), !optica);
    for (const char* t : {"Facturación", "Datos Adicionales", "Observaciones"}) EXPECT_TRUE(Visible(f, t)) << t;
    // The selectors start on this month.
    EXPECT_EQ(ValorAnoCC(f->cmbAnoFacturas->currentIndex()), QDate::currentDate().year());
    EXPECT_EQ(ValorMesCC(f->cmbMesFacturas->currentIndex()), QDate::currentDate().month());
    // The trade name goes to an empty legal name when left.
    QApplication::setActiveWindow(f);
    Teclear(f->txtNombreComercial, QString::fromUtf8("Visión Norte"));
    // The copy happens when the box loses the focus, so the focus is moved away; typing alone
    // would leave the legal name empty. The card was made the active window beforehand because
    // focus changes need one.
    f->txtCIF->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f->txtRazonSocial->text(), QString::fromUtf8("Visión Norte"));
    const qint64 id = f->Clave();
    ASSERT_ALCANZABLE(f->btnGuardar);
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
    QSqlQuery q = s.bd.Ejecutar("SELECT CCC_EMPRESA, CCC_OPTICA, CCC_RAZON_SOCIAL, CCC_EMP_ID, CCC_OCULTO FROM CC_CLIENTE "
                                "WHERE CCC_ID = ?",
                                {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), optica ? 0 : 1);
    EXPECT_EQ(q.value(1).toInt(), optica ? 1 : 0);
    EXPECT_EQ(q.value(2).toString(), QString::fromUtf8("Visión Norte"));
    EXPECT_EQ(q.value(3).toLongLong(), IdOptica);
    EXPECT_EQ(q.value(4).toInt(), 0);
    EXPECT_TRUE(l->cdsDatos->Locate("CCC_ID", id)) << "the list shows it";
    // A new row from the card's own button keeps the kind.
    ASSERT_ALCANZABLE(f->btnNou);
    // Here the new row comes from the card and not from a list, so the kind has to be carried over
    // from the client just saved.
    QTest::mouseClick(f->btnNou, Qt::LeftButton);
    EXPECT_EQ(f->cdsDatos->FieldByName("CCC_OPTICA")->AsInteger(), optica ? 1 : 0);
    EXPECT_EQ(Visible(f, "Pacientes"), !optica);
    f->CerrarConfirmando(false, false);
    Liberados();
  }
}

TEST_F(CCClientes, AllYearsListsTheChosenMonthOfEveryYear) {
  Corporativo(31, "Óptica Sur", "Sur SL", true);
  struct F {
    qint64 id;
    QDate fecha;
  };
  // Invoices 301 and 302 share the month but not the year, and 302 and 303 the year but not the
  // month, so each selector can be seen working alone.
  for (const F& f : {F{301, QDate(2024, 3, 10)}, F{302, QDate(2025, 3, 2)}, F{303, QDate(2025, 4, 1)}})
    s.bd.Ejecutar("INSERT INTO CC_FACTURA (CCF_ID, CCF_EMP_ID, CCF_CCC_ID, CCF_FECHA, CCF_NUMERO) VALUES (?, ?, 31, ?, ?)",
                  {f.id, optica, QDateTime(f.fecha, QTime(0, 0)), QString::number(f.id)});
  // 302 waits for a payment, 301 was paid.
  s.bd.Ejecutar("INSERT INTO CC_FAC_VENCIMIENTOS (CFV_ID, CFV_CCF_ID, CFV_IMPORTE, CFV_FECHA_PAGO) VALUES (1, 301, 10, CURRENT_DATE)");
  // With no payment date this instalment is still due. Invoice 303 gets no instalment at all,
  // which does not make it pending.
  s.bd.Ejecutar("INSERT INTO CC_FAC_VENCIMIENTOS (CFV_ID, CFV_CCF_ID, CFV_IMPORTE) VALUES (2, 302, 10)");
  for (const F& f : {F{401, QDate(2024, 3, 5)}, F{402, QDate(2026, 3, 9)}})
    s.bd.Ejecutar("INSERT INTO CC_ALBARAN (CCA_ID, CCA_EMP_ID, CCA_CCC_ID, CCA_FECHA, CCA_NUMERO) VALUES (?, ?, 31, ?, ?)",
                  {f.id, optica, QDateTime(f.fecha, QTime(0, 0)), QString::number(f.id)});
  auto* f = TfrmFicha::CreateConId<TfrmCC_Cliente>(nullptr, 31);
  QApplication::setActiveWindow(f);
  struct Caso {
    const char* ano;
    const char* mes;
    QStringList numeros;
  };
  // The expected lists are not sorted, so the order is checked as well: newest first, with 302 of
  // 2025 ahead of 301 of 2024.
  for (const Caso& c : {Caso{"(Todos)", "Marzo", {"302", "301"}}, Caso{"2.025", "(Todos)", {"303", "302"}},
                        Caso{"2.025", "Abril", {"303"}}, Caso{"2.023", "Marzo", {}},
                        Caso{"(Todos)", "(Todos)", {"303", "302", "301"}}}) {
    SCOPED_TRACE(std::string(c.ano) + " " + c.mes);
    Elegir(f->cmbAnoFacturas, QString::fromUtf8(c.ano));
    Elegir(f->cmbMesFacturas, QString::fromUtf8(c.mes));
    EXPECT_EQ(Columna(f->cdsFacturas, "CCF_NUMERO"), c.numeros);
  }
  // Only those waiting for a payment.
  ASSERT_ALCANZABLE(f->chkFacturasPendientes);
  // Both selectors were left on all by the last case, so the three invoices are candidates and the
  // box alone reduces them to 302. The click goes near the left edge to hit the mark.
  QTest::mouseClick(f->chkFacturasPendientes, Qt::LeftButton, {}, QPoint(6, f->chkFacturasPendientes->height() / 2));
  EXPECT_EQ(Columna(f->cdsFacturas, "CCF_NUMERO"), QStringList{"302"});
  // The delivery notes have selectors of their own.
  f->pgcPaginas->setCurrentWidget(f->Pagina("Albaranes de Venda"));
  // The notes' tab has to be in front first, since Elegir demands a selector the user can reach.
  Elegir(f->cmbAnoAlbaranes, "(Todos)");
  Elegir(f->cmbMesAlbaranes, "Marzo");
  EXPECT_EQ(Columna(f->cdsAlbaranes, "CCA_NUMERO"), (QStringList{"402", "401"}));
}

TEST_F(CCClientes, PatientsAreLinkedCreatedHiddenAndUnlinked) {
  Corporativo(41, "Empresa Uno", "Uno SA", false);
  Cliente(501, "Ana", "Prieto");
  Cliente(502, "Luis", "Gil");
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_CC_ID = NULL WHERE ID = 501");
  // Stands in for the patient search: it opens no window and chooses 501 at once, so the link is
  // already made when the click returns.
  Servicios().Clientes.ElegirCliente = [](QWidget*, std::function<void(qint64, const QString&)> alElegir) {
    alElegir(501, "Ana Prieto");
  };
  RegistrarFicha("TfrmClientes", TfrmFicha::Apertura<TfrmClientes>());
  auto* f = TfrmFicha::CreateConId<TfrmCC_Cliente>(nullptr, 41);
  QApplication::setActiveWindow(f);
  f->pgcPaginas->setCurrentWidget(f->Pagina("Pacientes"));
  auto clic = [](QPushButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  };
  clic(f->btnBuscarPaciente);
  EXPECT_EQ(Columna(f->cdsPacientes, "CLI_NOMBRE_COMPLETO"), QStringList{"Ana Prieto"});
  EXPECT_EQ(Cuenta("SELECT CLI_CCC_ID FROM CL_CLIENTES WHERE ID = 501"), 41);

  // A new patient is listed once his card is saved; the corporate-customer link stays his own.
  clic(f->btnNuevoPaciente);
  TfrmClientes* c = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* x = qobject_cast<TfrmClientes*>(w); x && x->isVisible()) c = x;
  ASSERT_NE(c, nullptr);
  // Only Ana is listed while the new card is open and unsaved.
  EXPECT_EQ(Columna(f->cdsPacientes, "CLI_NOMBRE_COMPLETO").size(), 1) << "not before its save";
  QApplication::setActiveWindow(c);
  Teclear(c->txtNombre, "Rosa");
  Teclear(c->txtApellidos, "Vidal");
  ASSERT_ALCANZABLE(c->btnGuardar);
  QTest::mouseClick(c->btnGuardar, Qt::LeftButton);
  QApplication::processEvents();
  const qint64 nueva = c->Clave();
  // The new patient's card is still open here, so it is the save and not the closing that brings
  // the patient into the list.
  EXPECT_EQ(Columna(f->cdsPacientes, "CLI_NOMBRE_COMPLETO"), (QStringList{"Ana Prieto", "Rosa Vidal"}))
      << r.Textos().join('|').toStdString();
  EXPECT_EQ(Cuenta("SELECT CLI_CCC_ID FROM CL_CLIENTES WHERE ID = ?", {nueva}), 41);
  // CLI_CC_ID and CLI_CCC_ID are different columns: the company goes into the second, and the
  // first must stay NULL.
  EXPECT_TRUE(Valor("SELECT CLI_CC_ID FROM CL_CLIENTES WHERE ID = ?", {nueva}).isNull());
  c->CerrarConfirmando(false, false);
  Liberados();

  // Hidden, the customer stays linked and listed; without the delete right nothing is hidden.
  QApplication::setActiveWindow(f);
  // Columna left the list on its first row, and the buttons act on the current one, so Ana is
  // located by key.
  ASSERT_TRUE(f->cdsPacientes->Locate("ID", qint64(501)));
  NivelSeguridad = 3;
  // For level 3 this grants viewing, changing and adding but not deleting, so a refusal can come
  // from the delete right alone.
  s.bd.Ejecutar("INSERT INTO AX_SEGURIDAD (SEG_ID, SEG_ACCION, SEG_NIV_ID, SEG_ACCESO_CONSULTAR, SEG_ACCESO_MODIFICAR, "
                "SEG_ACCESO_ALTA, SEG_ACCESO_ELIMINAR) VALUES (GEN_ID(AX_SEGURIDAD_GEN, 1), 'actClientes_Gestion', 3, 1, 1, 1, 0)");
  // The rights were inserted by SQL, so the cached copy has to be read again before the click
  // consults them.
  dmData->cdsSeguridad->Refresh();
  clic(f->btnEliminarPaciente);
  EXPECT_EQ(r.Textos().last(), kSinDerechos);
  EXPECT_EQ(Cuenta("SELECT CLI_OCULTO FROM CL_CLIENTES WHERE ID = 501"), 0);
  // The row above is for level 3, so its missing right does not bind level 5.
  NivelSeguridad = 5;
  ASSERT_TRUE(f->cdsPacientes->Locate("ID", qint64(501)));
  r.Respuestas({Respuesta::Si});
  clic(f->btnEliminarPaciente);
  EXPECT_EQ(r.Textos().last(), QString::fromUtf8("¿ Desea eliminar este Paciente ?"));
  EXPECT_EQ(Cuenta("SELECT CLI_OCULTO FROM CL_CLIENTES WHERE ID = 501"), 1);
  // Unlike the list of corporate clients, which leaves hidden ones out, the company's patients
  // include them.
  EXPECT_EQ(Columna(f->cdsPacientes, "CLI_NOMBRE_COMPLETO"), (QStringList{"Ana Prieto", "Rosa Vidal"}));

  // Unlinked, he leaves the list.
  ASSERT_TRUE(f->cdsPacientes->Locate("ID", qint64(501)));
  r.Respuestas({Respuesta::Si});
  clic(f->btnDesvincularPaciente);
  EXPECT_EQ(Columna(f->cdsPacientes, "CLI_NOMBRE_COMPLETO"), QStringList{"Rosa Vidal"});
  EXPECT_TRUE(Valor("SELECT CLI_CCC_ID FROM CL_CLIENTES WHERE ID = 501").isNull());
}

TEST_F(CCClientes, SalesOfTheCompanyByPeriodAndThoseNotInvoiced) {
  Corporativo(51, "Empresa Dos", "Dos SA", false);
  Cliente(601, "Pau", "Mas");
  const int ano = QDate::currentDate().year(), mes = QDate::currentDate().month();
  // The last two are variants so that an empty one is stored as NULL: a sale with no company, or
  // one not invoiced yet.
  struct V {
    qint64 id;
    QDate fecha;
    QVariant ccc;
    QVariant facturada;
  };
  const QDate hoy = QDate::currentDate();
  // Against the plain sale 701, the others each differ in one thing: 702 is invoiced, 703 belongs
  // to no company and 704 is from a year ago. Any sale wrongly listed therefore points at the
  // filter that failed.
  for (const V& v : {V{701, hoy, 51, {}}, V{702, hoy, 51, QDateTime(hoy, QTime(0, 0))}, V{703, hoy, {}, {}},
                     V{704, hoy.addYears(-1), 51, {}}})
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_CLI_ID, VTA_CCC_ID, VTA_FECHA, VTA_VTP_ID, VTA_VENTA, "
                  "VTA_PRESUPUESTO, VTA_FAC_FECHA) VALUES (?, ?, 601, ?, ?, 1, 1, 0, ?)",
                  {v.id, optica, v.ccc, QDateTime(v.fecha, QTime(0, 0)), v.facturada});
  auto* f = TfrmFicha::CreateConId<TfrmCC_Cliente>(nullptr, 51);
  QApplication::setActiveWindow(f);
  f->pgcPaginas->setCurrentWidget(f->Pagina("Ventas"));
  EXPECT_EQ(ValorAnoCC(f->cmbAnoVentas->currentIndex()), ano);
  EXPECT_EQ(ValorMesCC(f->cmbMesVentas->currentIndex()), mes);
  QStringList ids = Columna(f->cdsVentas, "ID");
  // Both sales have the same date, so their order in the list is not something to rely on.
  ids.sort();
  EXPECT_EQ(ids, (QStringList{"701", "702"}));
  ASSERT_ALCANZABLE(f->chkVentasPendientes);
  QTest::mouseClick(f->chkVentasPendientes, Qt::LeftButton, {}, QPoint(6, f->chkVentasPendientes->height() / 2));
  EXPECT_EQ(Columna(f->cdsVentas, "ID"), QStringList{"701"});
  Elegir(f->cmbAnoVentas, "(Todos)");
  Elegir(f->cmbMesVentas, "(Todos)");
  ids = Columna(f->cdsVentas, "ID");
  ids.sort();
  // Opening up the period brings back 704, while the box, still ticked, keeps the invoiced 702
  // out.
  EXPECT_EQ(ids, (QStringList{"701", "704"}));
  // Taking the value at 0 from an empty list gives an empty text, so a failure shows as a mismatch
  // and not as a crash.
  EXPECT_EQ(Columna(f->cdsVentas, "CLI_NOMBRE_COMPLETO").value(0), "Pau Mas");
}

}  // namespace
