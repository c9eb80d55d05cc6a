// The sales document's "Impresora Fiscal" menu on a real sale, against a fiscal controller of
// our own (an Epson TM-2002AF+) named in kqcf.ini.
//
// By hand: 150.00 at 21 % and 81.00 at 10 %, 10 % off the sale: it charges 135.00 and 72.90
// (207.90). The device receives each line at its price and the discount as an item that
// subtracts: 150.00 − 15.00 at 21 % and 81.00 − 8.10 at 10 %.
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <map>
#include <ostream>

#include "frame/data/Aperturas.h"
#include "frame/data/Globales.h"
#include "frame/forms/WzControles.h"
#include "platform/IniTexto.h"
#include "products/Productos_Rutinas.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "sales/fiscal/ventanas/MenuFiscal.h"
#include "tests/sales/core/VentaPrueba.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Control.h"
#include "tests/support/SimuladorCF.h"

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to live in the
// namespace of QString. These macros open that namespace when Qt is built with one and expand to
// nothing otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The status words are given as the hex text that travels in the reply. The reply type keeps its
// default, and a case that wants silence sets it itself.
TRespuestaCF Resp(QByteArray impresora, QByteArray fiscal, QList<QByteArray> campos = {}) {
  TRespuestaCF r;
  r.impresora = impresora;
  r.fiscal = fiscal;
  r.campos = campos;
  return r;
}

// Writes a frame as its command number and fields joined by bars, so "64|C" is command 64 with one
// field. An empty field stays visible as two bars in a row, which lets the tests check positions.
// Latin-1 maps each byte to one character, so no byte is lost in the comparison.
QString Texto(const TTramaCF& t) {
  QStringList l{QString::number(t.comando)};
  for (const QByteArray& c : t.campos) l << QString::fromLatin1(c);
  return l.join(QLatin1Char('|'));
}

// --- the items of a sale --------------------------------------------------------------------------

Money M(const char* t) { return Money::FromString(QString::fromLatin1(t)); }

// Each line goes out at its list price, followed when needed by one more item for the difference
// between what the device would add up and what the sale charges: "Descuento" subtracts and
// "Recargo" adds. That item carries the VAT rate of its line, so the totals per rate hold and not
// just the grand total.
TEST(ItemsVenta, CobranLoQueCobraLaVenta) {
  using Fiscal::TItemFiscal;
  using Fiscal::TLineaFiscal;
  struct TCaso {
    const char* nombre;
    // The values of a line run: description, units, unit price, line discount in percent, VAT
    // rate, amount charged and that amount without VAT. In the first case 2 × 150.50 = 301.00 and
    // 301.00 / 1.21 = 248.76.
    std::vector<TLineaFiscal> lineas;
    // The discount on the whole sale, in percent. It comes on top of the amount charged by each
    // line and is shared out among the lines.
    const char* dto;
    std::vector<TItemFiscal> items;
  };
  const TCaso casos[] = {
      {"sin descuentos", {{"ANTEOJO", 2, M("150.50"), M("0"), M("21"), M("301.00"), M("248.76"), 1}}, "0",
       {{"ANTEOJO", false, 2, M("150.50"), M("21")}}},
      // 150 × 0.9 = 135.00
      {"descuento de línea", {{"ANTEOJO", 1, M("150"), M("10"), M("21"), M("135.00"), M("111.57"), 1}}, "0",
       {{"ANTEOJO", false, 1, M("150"), M("21")}, {"Descuento", true, 1, M("15.00"), M("21")}}},
      {"descuento de venta y dos tipos",
       {{"Estuche", 1, M("150"), M("0"), M("21"), M("150.00"), M("123.97"), 1},
        {"Bolsa", 1, M("81"), M("0"), M("10"), M("81.00"), M("73.64"), 2}},
       "10",
       {{"Estuche", false, 1, M("150"), M("21")}, {"Descuento", true, 1, M("15.00"), M("21")},
        {"Bolsa", false, 1, M("81"), M("10")}, {"Descuento", true, 1, M("8.10"), M("10")}}},
      // 3 × 10.1234 = 30.3702 -> 30.37 charged; the device adds 3 × 10.12 = 30.36
      {"precio con fracción de céntimo", {{"LIQUIDO", 3, M("10.1234"), M("0"), M("21"), M("30.37"), M("25.10"), 1}}, "0",
       {{"LIQUIDO", false, 3, M("10.12"), M("21")}, {"Recargo", false, 1, M("0.01"), M("21")}}},
      // 33.33 % off 30.00 = 20.001 -> 20.00; each share 6.667 -> 6.66, the two cents missing
      // go to the first two lines: 6.67, 6.67, 6.66
      {"céntimos repartidos",
       {{"A", 1, M("10"), M("0"), M("21"), M("10.00"), M("8.26"), 1},
        {"B", 1, M("10"), M("0"), M("21"), M("10.00"), M("8.26"), 2},
        {"C", 1, M("10"), M("0"), M("21"), M("10.00"), M("8.26"), 3}},
       "33.33",
       {{"A", false, 1, M("10"), M("21")}, {"Descuento", true, 1, M("3.33"), M("21")},
        {"B", false, 1, M("10"), M("21")}, {"Descuento", true, 1, M("3.33"), M("21")},
        {"C", false, 1, M("10"), M("21")}, {"Descuento", true, 1, M("3.34"), M("21")}}},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const auto items = Fiscal::ItemsVenta(c.lineas, M(c.dto));
    // Stops here on a different count, because the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(items.size(), c.items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].descripcion, c.items[i].descripcion) << i;
      EXPECT_EQ(items[i].resta, c.items[i].resta) << i;
      EXPECT_EQ(items[i].cantidad, c.items[i].cantidad) << i;
      // Four decimals are compared so that a fraction of a cent left in a price would show:
      // 10.1234 must have become 10.1200, as the device works in cents.
      EXPECT_EQ(items[i].precio.ToString(4), c.items[i].precio.ToString(4)) << i;
      EXPECT_EQ(items[i].iva.ToString(2), c.items[i].iva.ToString(2)) << i;
    }
  }
  // An empty result means that every line can be printed. A refusal is a text for the user.
  EXPECT_FALSE(Fiscal::LineaNoAdmitida(casos[2].lineas));
  // Units and price must both be above zero. The last pair is positive, but 0.004 is 0.00 in
  // cents, so the device would receive a price of zero.
  for (const auto& [unidades, pvp] : {std::pair{0, "10"}, std::pair{-1, "10"}, std::pair{1, "0"}, std::pair{1, "-5"},
                                      std::pair{1, "0.004"}}) {
    const auto motivo = Fiscal::LineaNoAdmitida({{"Vale", unidades, M(pvp), M("0"), M("21"), M("0"), M("0"), 1}});
    ASSERT_TRUE(motivo) << unidades << " " << pvp;
    EXPECT_TRUE(motivo->startsWith("La línea \"Vale\"")) << motivo->toStdString();
  }
}

// --- the menu on a sale --------------------------------------------------------------------------

class MenuFiscalVentanas : public TVentaPrueba {
 protected:
  // The first product gives no VAT rate and its items come out at 21 %, while the second asks for
  // 10 %. A sale of both therefore has two rates, which the totals per rate need.
  void AntesDeIniciar() override {
    Producto(1001, Ventas::kGrupoOtros, kCategoriaOtros, "Estuche piel", "150");
    Producto(1002, Ventas::kGrupoOtros, kCategoriaOtros, "Bolsa", "81", "10");
  }
  // Builds on the base fixture, which must be up first: FicheroIni and the database come from it.
  // TearDown undoes the steps and leaves the base for last.
  void SetUp() override {
    TVentaPrueba::SetUp();
    // A failed ASSERT inside the base SetUp returns only from that function, so the failure has to
    // be checked here before going on.
    if (HasFatalFailure()) return;
    previo_ = QLocale();
    // The tests type amounts such as "207,90" and expect messages with a decimal comma, so the
    // default locale must be Spanish before a window is created. The former one is kept for
    // TearDown because the setting is global to the process.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));  // as the program starts
    // No MDI area is offered to the windows. TearDown looks for them among the top-level widgets.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    RegistrarVentanasVentas();
    CrearModuloProductosRutinas(nullptr);
    sim = std::make_unique<TSimuladorCF>(TSimuladorCF::Personalidad::Epson);
    ASSERT_FALSE(sim->Ruta().isEmpty());
    // The controller's own ini lies in the same folder as the main one. It is not written here, so
    // a test can also run without it.
    kqcf = QFileInfo(FicheroIni).absoluteDir().filePath("kqcf.ini");
    // kqcf.ini names the port "COM3", and this entry of the main ini turns that name into the path
    // of the simulator. Without it the program would not reach the simulator.
    ASSERT_TRUE(Plataforma::Ini::Escribir(FicheroIni, "Dispositivos", "COM3", sim->Ruta()));
    // The lambda goes through the fixture on each frame, so a test can set or change `falla` after
    // the simulator has started.
    sim->SetResponder([this](const TTramaCF& t) { return Responder(t); });
  }
  void TearDown() override {
    // topLevelWidgets returns a list of its own, so closing windows inside the loop does not
    // disturb it. The cast leaves other kinds of widgets alone.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
    // Objects released with deleteLater are destroyed only when their event is delivered, and no
    // event loop runs here. Delivering those events now destroys the windows while the database
    // and the simulator still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    QLocale::setDefault(previo_);
    TVentaPrueba::TearDown();
  }
  // The tests call this before they create the window. A failed ASSERT returns from this function
  // only, and the test itself goes on.
  void Configurar(const char* marca, const char* puerto) {
    ASSERT_TRUE(Plataforma::Ini::Escribir(kqcf, "config", "marca", marca));
    ASSERT_TRUE(Plataforma::Ini::Escribir(kqcf, "config", "puerto", puerto));
  }

  // An Epson TM-2002AF+ at ticket 88 and "A" invoice 12; `falla` answers a command instead.
  TRespuestaCF Responder(const TTramaCF& t) {
    // An empty optional from `falla` means "answer as usual", so a test writes only the replies
    // that differ.
    if (falla) {
      if (auto r = falla(t)) return *r;
    }
    // value(0) gives an empty field when the frame has none, where indexing would be out of range.
    const QByteArray campo = t.campos.value(0);
    if (t.comando == 42 && campo == "N") return Resp("0000", "0000", {"a", "b", "c", "d", "e", "f", "PEJ0000001"});
    if (t.comando == 42 && campo == "C") return Resp("0000", "0000", {"30712345679", "0004"});
    // The third field is the last ticket and the fifth the last "A" invoice. A "B" invoice also
    // reports the third, as its test shows with number 88. The other fields hold different values,
    // so reading the wrong position would show up in the message.
    if (t.comando == 42 && campo == "A") return Resp("0000", "0000", {"1", "2", "00000088", "4", "00000012"});
    return Resp("0000", "0000");
  }

  // A saved sale of the two products, 10 % off, `aCuenta` paid on account.
  TfrmVentas* Venta(const char* aCuenta = "207,90") {
    // The window can come back null, and the tests assert on that before using it.
    TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, Ventas::kTipoOtros, kCliente, {}, nullptr, -1, -1);
    if (!f) return nullptr;
    f->show();
    f->AnadirProducto(1001, 1);
    f->AnadirProducto(1002, 1);
    // Posts the line being edited, so that both products belong to the sale before the discount
    // and the payment are typed.
    f->Documento().Lineas()->Post();
    // Typed as a user would, the discount before the payment: (150 + 81) × 0.9 = 207.90, the
    // default amount on account. With that default the sale is paid in full and printing does not
    // ask about the payment.
    Teclear(Control<TWzEditAvancat>(f, "txtDescuentoPorcentaje"), "10");
    Teclear(Control<TWzEditAvancat>(f, "txtACuenta"), aCuenta);
    QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
    // Lets work queued by the click finish, so that the caller gets the window as it stands after
    // saving.
    QApplication::processEvents();
    return f;
  }
  static TMenuFiscal* Menu(TfrmVentas* f) { return f->findChild<TMenuFiscal*>("menuFiscal"); }
  QStringList Tramas() const {
    QStringList l;
    for (const TTramaCF& t : sim->Tramas()) l << Texto(t);
    return l;
  }
  // The frames of the document itself: status and counter requests left out.
  QStringList Documento() const {
    // Keeps the order of the frames, so the tests can check both which frames were sent and their
    // sequence without depending on how often the status is asked for.
    QStringList l;
    for (const TTramaCF& t : sim->Tramas())
      if (t.comando != 42) l << Texto(t);
    return l;
  }
  // What the device adds up per VAT field of the item frames: cents, subtracting items negative.
  std::map<QString, qint64> TotalesPorIva(int comando) const {
    // Works in whole cents: 1000 × 15000 / 1000 = 15000 for the first product, less 1500 for its
    // discount, leaves 13500 under "2100". The item frames of tickets (66) and invoices (98) share
    // their first five fields, so one function serves both, but another command with fewer fields
    // would be indexed out of range.
    std::map<QString, qint64> m;
    for (const TTramaCF& t : sim->Tramas())
      if (t.comando == comando) {
        const qint64 importe = t.campos[1].toLongLong() * t.campos[2].toLongLong() / 1000;  // qty × 1000, price × 100
        m[QString::fromLatin1(t.campos[3])] += t.campos[4] == "m" ? -importe : importe;
      }
    return m;
  }
  // Returns the messages of one kind in the order they were shown since the test began, so a test
  // that prints several times sees them all.
  QStringList Mensajes(TipoMensaje tipo) const {
    QStringList l;
    for (const auto& m : r.Mensajes())
      if (m.tipo == tipo) l << m.texto;
    return l;
  }

  QLocale previo_;
  std::unique_ptr<TSimuladorCF> sim;
  QString kqcf;
  // Asked before the usual answers for every frame, status requests included. When empty, the
  // usual answers apply.
  std::function<std::optional<TRespuestaCF>(const TTramaCF&)> falla;
};

TEST_F(MenuFiscalVentanas, TiquetEnvíaLaVentaEnOrden) {
  Configurar("2", "COM3");
  TfrmVentas* f = Venta();
  ASSERT_NE(f, nullptr);
  // Makes sure first that the sale was stored with the expected total. If saving had failed, the
  // frames below would differ for another reason.
  ASSERT_EQ(Valor("SELECT CAST(VTA_IMPORTE_TOTAL AS VARCHAR(20)) FROM VT_VENTAS WHERE ID = ?", {f->Clave()}).toString(),
            "207.90") << r.Textos().join("|").toStdString();
  TMenuFiscal* m = Menu(f);
  ASSERT_NE(m, nullptr);
  // trigger() also works on an action that no menu shows, so this checks separately that a user
  // can get to the entry.
  ASSERT_ALCANZABLE(m->mniTiquet);
  m->mniTiquet->trigger();
  // The name is read from the stored line and not assumed from the product. The device receives at
  // most 20 characters of it.
  const QString estuche = Valor("SELECT VPR_NOMBRE_GENERICO FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? AND VPR_PRD_ID = 1001",
                                {f->Clave()}).toString().left(20);
  const QString bolsa = Valor("SELECT VPR_NOMBRE_GENERICO FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? AND VPR_PRD_ID = 1002",
                              {f->Clave()}).toString().left(20);
  ASSERT_FALSE(estuche.isEmpty());
  // These status requests go out twice before the ticket is opened. The exact comparison below
  // fixes their number and order too.
  const QStringList inicio{"42|C", "42|N", "42|C"};
  // 64 opens, 66 sends an item, 68 the payment and 69 closes. Each discount directly follows the
  // item it belongs to. Quantities travel × 1000, prices and VAT rates × 100, so 1 unit at 150.00
  // and 21 % is 1000, 15000, 2100. The counters are asked for again after closing.
  const QStringList documento{"64|C",
                               "42|A",
                               "66|" + estuche + "|1000|15000|2100|M|1|00000000|00000000",
                               "66|Descuento|1000|1500|2100|m|1|00000000|00000000",
                               "66|" + bolsa + "|1000|8100|1000|M|1|00000000|00000000",
                               "66|Descuento|1000|810|1000|m|1|00000000|00000000",
                               "68|PAGOS|20790|T",
                               "69|T",
                               "42|A"};
  EXPECT_EQ(Tramas(), inicio + inicio + documento);
  // 21 %: 150.00 − 15.00 = 135.00; 10 %: 81.00 − 8.10 = 72.90; together the sale's 207.90
  EXPECT_EQ(TotalesPorIva(66), (std::map<QString, qint64>{{"2100", 13500}, {"1000", 7290}}));
  // The number comes from the counters the device returns and not from the sale.
  EXPECT_EQ(Mensajes(TipoMensaje::Informacion), QStringList{"Tiquet número 88 impreso."});
  EXPECT_TRUE(Mensajes(TipoMensaje::Error).isEmpty()) << r.Textos().join("|").toStdString();
}

// Printing works from the stored sale, so a window with changes asks to save first. Answering No
// must end the action before even a status request goes out, for each kind of document.
TEST_F(MenuFiscalVentanas, UnGuardadoRechazadoNoEnvíaNada) {
  Configurar("2", "COM3");
  TfrmVentas* f = Venta();
  ASSERT_NE(f, nullptr);
  TMenuFiscal* m = Menu(f);
  Teclear(Control<TWzEditAvancat>(f, "txtConcepto"), "Cambio sin guardar");
  for (QAction* a : {m->mniTiquet, m->mniFacturaA, m->mniFacturaB}) {
    SCOPED_TRACE(a->text().toStdString());
    ASSERT_ALCANZABLE(a);
    // The answer has to be queued before the action is triggered, because the question appears
    // while trigger() runs. Each entry of the menu gets its own.
    r.Respuestas({Respuesta::No});
    a->trigger();
    EXPECT_TRUE(sim->Tramas().isEmpty()) << Tramas().join(" ").toStdString();
    EXPECT_TRUE(r.Contiene("¿ Desea guardar los cambios ?"));
  }
  // Reads the database to confirm that the typed text was not stored on the way.
  EXPECT_NE(Valor("SELECT VTA_CONCEPTO FROM VT_VENTAS WHERE ID = ?", {f->Clave()}).toString(), "Cambio sin guardar");
}

// Follows a failure halfway: the refused item stops the sending, the program asks whether a
// document is still open, cancels it and shows a single message with the reason.
TEST_F(MenuFiscalVentanas, SinPapelEnElSegundoItemCancelaYMuestraElEstado) {
  Configurar("2", "COM3");
  TfrmVentas* f = Venta();
  ASSERT_NE(f, nullptr);
  int items = 0;
  falla = [&](const TTramaCF& t) -> std::optional<TRespuestaCF> {
    // The counter goes up on item frames only, since && stops at the command. The second item is
    // the discount of the first product. Printer word 4000 is bit 14 and fiscal word 1000 is bit
    // 12.
    if (t.comando == 66 && ++items == 2) return Resp("4000", "1000");  // out of paper, the ticket open
    // The paper error is gone from this answer but bit 12 stays set, which tells the program that
    // there is a document to cancel.
    if (t.comando == 42 && t.campos.value(0) == "D") return Resp("0000", "1000", {"K"});
    return std::nullopt;
  };
  ASSERT_ALCANZABLE(Menu(f)->mniTiquet);
  Menu(f)->mniTiquet->trigger();
  const QStringList d = Documento();
  // Opening, first item, refused discount and cancel: neither the second product nor the payment
  // may follow a refusal.
  ASSERT_EQ(d.size(), 4) << d.join(" ").toStdString();
  EXPECT_EQ(d[0], "64|C");
  EXPECT_TRUE(d[1].startsWith("66|") && d[1].contains("|15000|")) << d[1].toStdString();
  EXPECT_TRUE(d[2].startsWith("66|Descuento|")) << d[2].toStdString();  // refused: nothing after it but the cancel
  EXPECT_EQ(d[3], "68|CANCELA|00000000|C");
  // The state is asked for before cancelling and the counters after it. Documento() leaves those
  // requests out, so the full list is used here.
  EXPECT_EQ(Tramas().mid(Tramas().size() - 3), (QStringList{"42|D", "68|CANCELA|00000000|C", "42|A"}));
  const QStringList errores = Mensajes(TipoMensaje::Error);
  ASSERT_EQ(errores.size(), 1) << r.Textos().join("|").toStdString();
  // The one message has three parts in order: that nothing was printed, the status words of the
  // refused item, and that the open document was cancelled.
  EXPECT_TRUE(errores[0].startsWith("No se ha impreso el tiquet.")) << errores[0].toStdString();
  EXPECT_TRUE(errores[0].contains("Status Printer: [4000]\nBit 14 Impresora sin Papel")) << errores[0].toStdString();
  EXPECT_TRUE(errores[0].endsWith("El comprobante abierto se ha cancelado.")) << errores[0].toStdString();
  EXPECT_TRUE(Mensajes(TipoMensaje::Informacion).isEmpty());
}

// Refusal or silence at any of the tested steps must end in one error and never in a number. The
// same window and sale are used for all the cases, so a failed attempt must also leave them fit
// for the next.
TEST_F(MenuFiscalVentanas, UnControladorQueRechazaNoDiceImpreso) {
  struct TCaso {
    const char* nombre;
    std::function<std::optional<TRespuestaCF>(const TTramaCF&)> falla;
    const char* texto;
  };
  const TCaso casos[] = {
      {"rechaza abrir", [](const TTramaCF& t) -> std::optional<TRespuestaCF> {
         // Fiscal bit 3. The refusal of the opening has to be noticed by its status word alone,
         // since the reply itself is well formed.
         if (t.comando == 64) return Resp("0000", "0008");
         return std::nullopt;
       }, "Bit  3 Comando NO Reconocido"},
      {"rechaza el pago", [](const TTramaCF& t) -> std::optional<TRespuestaCF> {
         // Only the payment is refused. Cancelling uses command 68 as well, so the first field has
         // to be looked at.
         if (t.comando == 68 && t.campos.value(0) == "PAGOS") return Resp("0000", "0001");
         return std::nullopt;
       }, "Bit  0 Checkeo de Memoria Fiscal !MAL!"},
      {"rechaza cerrar", [](const TTramaCF& t) -> std::optional<TRespuestaCF> {
         // The last step still counts: with items and payment accepted, a ticket that fails to
         // close is not reported as printed.
         if (t.comando == 69) return Resp("0004", "0000");
         return std::nullopt;
       }, "Bit  2 Error en la Impresora"},
      {"no contesta", [](const TTramaCF& t) -> std::optional<TRespuestaCF> {
         TRespuestaCF silencio;
         // Makes the simulator give no reply at all. No status words exist in that case, so the
         // message speaks of the retries instead.
         silencio.tipo = TRespuestaCF::Tipo::Silencio;
         if (t.comando == 64) return silencio;
         return std::nullopt;
       }, "Se reintentó muchas veces."},
  };
  Configurar("2", "COM3");
  TfrmVentas* f = Venta();
  ASSERT_NE(f, nullptr);
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.nombre);
    falla = c.falla;
    // The messages pile up over the cases, so the count taken here is what shows that this attempt
    // added exactly one.
    const size_t antes = r.Mensajes().size();
    Menu(f)->mniTiquet->trigger();
    ASSERT_EQ(r.Mensajes().size(), antes + 1) << r.Textos().join("|").toStdString();
    const auto& msg = r.Mensajes().back();
    EXPECT_EQ(msg.tipo, TipoMensaje::Error);
    EXPECT_TRUE(msg.texto.contains(QString::fromUtf8(c.texto))) << msg.texto.toStdString();
    EXPECT_FALSE(msg.texto.contains("impreso."));
  }
  EXPECT_TRUE(Mensajes(TipoMensaje::Informacion).isEmpty());
}

TEST_F(MenuFiscalVentanas, FacturaBConLosDatosDeFacturacionYRecarga) {
  Configurar("2", "COM3");
  TfrmVentas* f = Venta();
  ASSERT_NE(f, nullptr);
  // another workstation fills in the invoicing data after this one saved
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_FAC_NOMBRE = 'Ana Ruiz', VTA_FAC_NIF = '20-123-456', "
                "VTA_FAC_DIRECCION = 'San Martin 12', VTA_FAC_POBLACION = 'Cordoba', VTA_FAC_CP = '5000', "
                "VTA_FAC_PROVINCIA = 'Cordoba' WHERE ID = ?",
                {f->Clave()});
  // The window still holds the old name while the database has the new one, so the name in the
  // header frame tells which of the two was printed.
  auto* nombre = f->findChild<QLineEdit*>("txtVTA_FAC_NOMBRE");
  ASSERT_NE(nombre, nullptr);
  EXPECT_EQ(nombre->text(), "Marta Soler");  // as this window saved it
  ASSERT_ALCANZABLE(Menu(f)->mniFacturaB);
  Menu(f)->mniFacturaB->trigger();
  const QStringList d = Documento();
  // One header, two frames for each of the two products, the payment and the closing.
  ASSERT_EQ(d.size(), 7) << d.join(" ").toStdString();
  // The header is built from the stored invoicing data. "20-123-456" loses its hyphens and, with
  // eight digits, goes out as DNI. Postcode and province share one field, and data that is missing
  // leaves an empty field so that the rest keep their place. F is the VAT letter for condition 6
  // on Epson.
  EXPECT_EQ(d[0], "96|T|C|B|1|P|10|I|F|Ana Ruiz||DNI|20123456|N|San Martin 12|Cordoba|5000 Cordoba|||C");
  EXPECT_TRUE(d[1].startsWith("98|") && d[1].endsWith("|1000|15000|2100|M|1|00000000||||000|000000000")) << d[1].toStdString();
  EXPECT_EQ(d[2], "98|Descuento|1000|1500|2100|m|1|00000000||||000|000000000");
  EXPECT_TRUE(d[3].endsWith("|1000|8100|1000|M|1|00000000||||000|000000000")) << d[3].toStdString();
  EXPECT_EQ(d[4], "98|Descuento|1000|810|1000|m|1|00000000||||000|000000000");
  EXPECT_EQ(d[5], "100|PAGOS|20790|T");
  EXPECT_EQ(d[6], "101|T|B|");
  // A "B" invoice carries prices with VAT included, so its totals are those of the ticket.
  EXPECT_EQ(TotalesPorIva(98), (std::map<QString, qint64>{{"2100", 13500}, {"1000", 7290}}));
  EXPECT_EQ(Mensajes(TipoMensaje::Informacion), QStringList{"Factura B número 88 impresa."})
      << r.Textos().join("|").toStdString();
  // the sale as stored again
  EXPECT_EQ(nombre->text(), "Ana Ruiz");
  // Loading the sale again must not leave the window in edit mode, or the next print would ask to
  // save changes nobody made.
  EXPECT_FALSE(f->cdsDatos->Editing());
}

// Same sale as a "B" invoice, with two differences: the buyer has eleven digits and goes out as
// CUIT with VAT letter I, and the prices are sent net.
TEST_F(MenuFiscalVentanas, FacturaAAlResponsableInscripto) {
  Configurar("2", "COM3");
  TfrmVentas* f = Venta();
  ASSERT_NE(f, nullptr);
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_FAC_NOMBRE = 'Optica Sur SA', VTA_FAC_NIF = '30-71234567-9', "
                "VTA_FAC_DIRECCION = 'San Martin 12' WHERE ID = ?",
                {f->Clave()});
  Menu(f)->mniFacturaA->trigger();
  const QStringList d = Documento();
  ASSERT_EQ(d.size(), 7) << d.join(" ").toStdString();
  EXPECT_EQ(d[0], "96|T|C|A|1|P|10|I|I|Optica Sur SA||CUIT|30712345679|N|San Martin 12|||||C");
  // an "A" invoice carries the prices without VAT: 150 / 1.21 = 123.966… -> 123.97,
  // 15 / 1.21 = 12.396… -> 12.40, 81 / 1.1 = 73.636… -> 73.64, 8.10 / 1.1 = 7.363… -> 7.36
  EXPECT_TRUE(d[1].endsWith("|1000|12397|2100|M|1|00000000||||000|000000000")) << d[1].toStdString();
  // The discount is divided by the VAT factor as well. Net item and net discount give 123.97 −
  // 12.40 = 111.57, the same as 135.00 / 1.21.
  EXPECT_EQ(d[2], "98|Descuento|1000|1240|2100|m|1|00000000||||000|000000000");
  EXPECT_TRUE(d[3].endsWith("|1000|7364|1000|M|1|00000000||||000|000000000")) << d[3].toStdString();
  EXPECT_EQ(d[4], "98|Descuento|1000|736|1000|m|1|00000000||||000|000000000");
  EXPECT_EQ(d[6], "101|T|A|");
  // "A" invoices have their own counter, the fifth field of the reply, so the number is 12 and not
  // the 88 of tickets and "B" invoices.
  EXPECT_EQ(Mensajes(TipoMensaje::Informacion), QStringList{"Factura A número 12 impresa."});
}

// A sale that is not fully paid may be printed, but only after the user agrees. The question comes
// before any frame, so No leaves the device untouched.
TEST_F(MenuFiscalVentanas, PagoIncompletoPreguntaAntes) {
  Configurar("2", "COM3");
  TfrmVentas* f = Venta("100");
  ASSERT_NE(f, nullptr);
  r.Respuestas({Respuesta::No});
  Menu(f)->mniTiquet->trigger();
  EXPECT_TRUE(r.Contiene("Lo pagado (100,00 €) no cubre el total de la venta (207,90 €)")) << r.Textos().join("|").toStdString();
  EXPECT_TRUE(sim->Tramas().isEmpty());

  r.Respuestas({Respuesta::Si});
  Menu(f)->mniTiquet->trigger();
  // The payment sent is the 100.00 really paid, in cents, and not the total of the sale.
  EXPECT_TRUE(Documento().contains("68|PAGOS|10000|T")) << Tramas().join(" ").toStdString();
}

// The closing belongs to the device and not to the sale, so it goes ahead with unsaved changes in
// the window and leaves them as they were.
TEST_F(MenuFiscalVentanas, CierreZMuestraSusCifrasSinGuardar) {
  Configurar("2", "COM3");
  TfrmVentas* f = Venta();
  ASSERT_NE(f, nullptr);
  Teclear(Control<TWzEditAvancat>(f, "txtConcepto"), "Cambio sin guardar");
  falla = [](const TTramaCF& t) -> std::optional<TRespuestaCF> {
    // The eighth to tenth fields are amounts in cents: 12345 becomes 123,45, 2100 becomes 21,00
    // and 150 becomes 1,50. The other eight are counters, shown without leading zeros, which is
    // why 0012 appears as 12 and the eleventh field, 13, comes last in that list.
    if (t.comando == 57) return Resp("0000", "0000", {"0012", "5", "6", "7", "8", "9", "10", "12345", "2100", "150", "13"});
    return std::nullopt;
  };
  ASSERT_ALCANZABLE(Menu(f)->mniCierreZ);
  Menu(f)->mniCierreZ->trigger();  // no question: the closing saves nothing
  EXPECT_EQ(Documento(), QStringList{"57|Z|P"});
  EXPECT_EQ(Mensajes(TipoMensaje::Informacion),
            QStringList{"Cierre Z emitido.\n\nContadores: 12, 5, 6, 7, 8, 9, 10, 13\nImportes: 123,45; 21,00; 1,50"})
      << r.Textos().join("|").toStdString();
  EXPECT_TRUE(f->cdsDatos->Editing()) << "the typed change stays";
}

// Entries that can't be used stay in the menu, disabled, and their tooltip gives the reason: no
// controller, no port or an unknown make.
TEST_F(MenuFiscalVentanas, SinControladorLasEntradasDicenPorQue) {
  struct TCaso {
    const char *marca, *puerto;
    const char* motivo;  // empty: on
  };
  const TCaso casos[] = {
      {nullptr, nullptr, "No hay impresora fiscal configurada"},
      {"0", "COM3", "No hay impresora fiscal configurada"},
      {"2", "", "Falta el puerto de la impresora fiscal (CF Epson)"},
      {"5", "", "Falta el puerto de la impresora fiscal (Epson Ext.)"},
      {"9", "COM3", "El tipo de impresora fiscal \"9\""},
      {"1", "", ""},  // the plain printer of LPT1 needs no port
      {"3", "COM3", ""},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.marca ? c.marca : "(sin kqcf.ini)");
    // Each case starts without the file, so nothing of the case before remains. A null make leaves
    // it missing, which must read the same as make "0".
    QFile::remove(kqcf);
    if (c.marca) Configurar(c.marca, c.puerto);
    TfrmVentas* f = TfrmVentas::CreateVenta(nullptr, Ventas::kTipoOtros, kCliente, {}, nullptr, -1, -1);
    ASSERT_NE(f, nullptr);
    f->show();
    TMenuFiscal* m = Menu(f);
    ASSERT_NE(m, nullptr);
    ASSERT_ALCANZABLE(m->boton);
    // An empty reason stands for enabled entries.
    const bool on = !*c.motivo;
    for (QAction* a : {m->mniTiquet, m->mniFacturaA, m->mniFacturaB, m->mniCierreZ}) {
      EXPECT_EQ(a->isEnabled(), on) << a->text().toStdString();
      if (!on) {
        EXPECT_TRUE(a->toolTip().startsWith(QString::fromUtf8(c.motivo))) << a->toolTip().toStdString();
      }
    }
    if (!on) {
      // The button repeats the reason, so the user can read it without opening the menu.
      EXPECT_EQ(m->boton->toolTip(), m->mniTiquet->toolTip());
    }
    // The credit notes are disabled whatever the configuration, but must still say why.
    for (QAction* a : {m->mniNotaCreditoA, m->mniNotaCreditoB}) {
      EXPECT_FALSE(a->isEnabled());
      EXPECT_FALSE(a->toolTip().isEmpty());
    }
    // Closes and destroys the window before the next configuration is written, so that only one is
    // alive in each case.
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Building the menu reads the configuration only. Even with a valid make and port, nothing may
  // be sent until an entry is chosen.
  EXPECT_TRUE(sim->Tramas().isEmpty());
}

// The price is set to zero in the database once the sale is saved, so the refusal also shows that
// the lines are read again when printing. All of them are checked before the first frame: the
// faulty line is the second, yet no document is opened.
TEST_F(MenuFiscalVentanas, UnaLineaQueElControladorNoAdmiteNoEnvíaNada) {
  Configurar("2", "COM3");
  TfrmVentas* f = Venta();
  ASSERT_NE(f, nullptr);
  s.bd.Ejecutar("UPDATE VT_PRODUCTOS SET VPR_PVP = 0 WHERE VPR_VTA_ID = ? AND VPR_PRD_ID = 1002", {f->Clave()});
  Menu(f)->mniFacturaB->trigger();
  EXPECT_TRUE(sim->Tramas().isEmpty()) << Tramas().join(" ").toStdString();
  // It is a warning and not an error, because the device was never involved.
  const QStringList avisos = Mensajes(TipoMensaje::Aviso);
  ASSERT_EQ(avisos.size(), 1) << r.Textos().join("|").toStdString();
  EXPECT_TRUE(avisos[0].contains("la cantidad y el precio deben ser mayores que cero")) << avisos[0].toStdString();
}

}  // namespace
