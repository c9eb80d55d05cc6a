// The sales document's printed documents and devices on a real database: the raw ticket on F9
// to a device written as a file (with the question to invoice it first), its failure, the
// preview of each template with the sale's values, the invoice's PDF, and the customer display
// on a pseudo-terminal standing for its serial port.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Dispositivos.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/data/Lentora_Ini.h"
#include "report/Designer.h"
#include "report/Preview.h"
#include "sales/Ventanas_Ventas.h"
#include "sales/Ventas.h"
#include "tests/support/Alcanzable.h"
#include "tests/support/Control.h"
#include "tests/support/Respondedor.h"
#include "tests/support/ServidorCups.h"
#include "tests/support/SesionPrueba.h"
#include "tests/support/Terminal.h"

// It has to be in QString's namespace for GoogleTest to find it, and inline because another source
// file defines the same function.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr qint64 kCliente = 501;
constexpr qint64 kEmpleado = 9001;
constexpr qint64 kVenta = 300;

// SetUp writes one sale, number 300, starts the session and replaces the cash drawer by a counter.
// A test then sets the device in the ini file with Ini and the options with Config, opens the
// sale's card with Abrir, prints, and reads what came out: the file from Puerto, a
// pseudo-terminal, a print queue or the preview through Vista.
class VentasImpresion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.bd.Valida()) << s.bd.Error().toStdString();
    optica = s.bd.Valor("SELECT MIN(ID) FROM AX_EMPRESAS").toLongLong();
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_NOMBRE_COMERCIAL = 'Óptica Peña', EMP_DIRECCION = 'Calle Mayor 5', "
                  "EMP_POBLACION = 'León', EMP_CODIGO_POSTAL = '24001', EMP_PROVINCIA = 'León', EMP_TELF_1 = '987000111', "
                  "EMP_FAX = '987000112', EMP_RAZON_SOCIAL = 'Peña Visión SL', EMP_CIF = 'B999' WHERE ID = ?",
                  {optica});
    s.bd.Ejecutar("INSERT INTO CX_CUENTAS (CUE_ID, CUE_EMP_ID, CUE_CAJA, CUE_ALIAS) VALUES (11, ?, 1, 'Caja')", {optica});
    s.bd.Ejecutar("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_NIF) "
                  "VALUES (?, ?, 'Marta', 'Soler', '12345678Z')",
                  {kCliente, optica});
    s.bd.Ejecutar("INSERT INTO AX_EMPLEADOS (ID, ID_EMPRESA, EPL_NOMBRE, EPL_APELLIDOS, EPL_OCULTO) VALUES (?, ?, 'Pau', 'Prueba', 0)",
                  {kEmpleado, optica});
    // The figures agree with one another: 74.38 is 90 without its 21% tax, 90 / 1.21. The 20 paid
    // on account and the payment of 15 on the next day are the two entries the list of payments
    // must show.
    s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, ID_EMPRESA, VTA_VTP_ID, VTA_VENTA, VTA_PRESUPUESTO, VTA_ANULADA, VTA_FECHA, "
                  "VTA_HORA, VTA_CLI_ID, VTA_EPL_ID, VTA_IMPORTE_TOTAL, VTA_IMPORTE_BASE, VTA_A_CTA_IMPORTE, VTA_A_CTA_CUE_ID) "
                  "VALUES (?, ?, 4, 1, 0, 0, '2026-03-05', '10:07:00', ?, ?, 90, 74.38, 20, 11)",
                  {kVenta, optica, kCliente, kEmpleado});
    Linea(3001, 1, "Estuche rígido", "100", "90");
    s.bd.Ejecutar("INSERT INTO VT_PAGOS (ID, ID_EMPRESA, VPA_VTA_ID, VPA_CUE_ID, VPA_EPL_ID, VPA_FECHA, VPA_IMPORTE) "
                  "VALUES (77, ?, ?, 11, ?, '2026-03-06', 15)",
                  {optica, kVenta, kEmpleado});
    // The shop's data are changed above, before the session starts, because the session keeps the
    // shops in memory.
    ASSERT_TRUE(s.Iniciar());
    // With no MDI area the card is a window of its own, which TearDown then finds among the
    // top-level widgets.
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    IdEmpleado = kEmpleado;
    NivelSeguridad = 5;
    RegistrarVentanasVentas();
    // The count shows whether the drawer was asked to open, with no device attached. The lambda
    // holds this fixture, so each SetUp puts in its own.
    Servicios().Marco.AbrirCajon = [this] { ++cajon; };
    ASSERT_TRUE(dir.isValid());
  }
  // Cards and previews are closed and deleted here, while the session `s` still exists; it goes
  // only when the fixture is destroyed.
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* f = qobject_cast<TfrmFicha*>(w)) f->CerrarConfirmando(false, false);
      if (qobject_cast<TfrxPreview*>(w)) w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    VaciarAperturas();
    IdEmpleado = 0;
  }
  void Linea(qint64 id, int unidades, const char* nombre, const char* pvp, const char* total) {
    s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_PRG_ID, VPR_NOMBRE, VPR_UNIDADES, VPR_PVP, "
                  "VPR_IMPORTE_TOTAL, VPR_IVA) VALUES (?, ?, ?, 5, ?, ?, ?, ?, 21)",
                  {id, optica, kVenta, QString::fromUtf8(nombre), unidades, pvp, total});
  }
  // The tests write their keys before they open the card, so that it works with them from the
  // start.
  void Ini(const char* seccion, const char* clave, const QString& valor) {
    ASSERT_TRUE(TIniFile(TLentoraIni().Ruta()).WriteString(seccion, clave, valor));
  }
  // The column name and the value go straight into the statement. The row must be read again
  // because the program works on its copy in memory, and dmData makes this callable only once the
  // session has started.
  void Config(const char* columna, int valor) {
    s.bd.Ejecutar(QString("UPDATE AX_CONFIG SET %1 = %2").arg(columna).arg(valor));
    dmData->Config().Refrescar();
  }
  // The prefix "F-" with three digits makes F-001 the first invoice number. The type is written
  // first because the series refers to it, and the configuration last, once series 11 exists.
  void Series() {
    s.bd.Ejecutar("INSERT INTO VT_FAC_SERIES_TIPOS (FST_ID, FST_FORMATO_FECHA, FST_ANUAL, FST_MENSUAL) VALUES (1, '', 0, 0)");
    s.bd.Ejecutar("INSERT INTO VT_FAC_SERIES (FSE_ID, FSE_RUB_ID, FSE_FST_ID, FSE_NUMERACION, FSE_SERIE, FSE_SERIE_DIGITOS, "
                  "FSE_DESCRIPCION) VALUES (11, (SELECT CFG_RUB_ID FROM AX_CONFIG), 1, 'F-', '', 3, 'Facturas')");
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_FSE_ID_FACTURACION = 11");
    dmData->Config().Refrescar();
  }
  // Opens the card on sale 300 and gives it the focus, since the function keys are sent to the
  // card itself. It returns nullptr if no card of that class came, which each caller checks.
  TfrmVentas* Abrir() {
    auto* f = qobject_cast<TfrmVentas*>(AbrirFicha("TfrmVentas", {nullptr, kVenta, {}, {}, nullptr}));
    if (f) {
      f->show();
      QApplication::setActiveWindow(f);
      f->activateWindow();
      f->setFocus();
    }
    return f;
  }
  QString Puerto() {  // an existing file standing for the ticket printer's device
    const QString ruta = dir.filePath("ticket.prn");
    QFile f(ruta);
    // Truncate also serves a second call, which empties the ticket between two prints while the
    // path stays the same.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    return ruta;
  }
  QByteArray Contenido(const QString& ruta) {
    QFile f(ruta);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }
  // The texts of the first page of the one preview open, then closes it.
  static QStringList Vista() {
    QStringList t;
    // allWidgets is searched and not just the top-level ones, so a preview set inside another
    // window is found too. The texts are taken before the preview is closed.
    for (QWidget* w : QApplication::allWidgets())
      if (auto* p = qobject_cast<TfrxPreview*>(w)) {
        t = p->Informe().Textos(0);
        p->close();
        p->deleteLater();
      }
    // The preview is destroyed now, or the next call would still find it and could return its
    // texts instead of the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return t;
  }

  // Declared first, so destroyed last: the responder and the temporary directory go while the
  // session still exists.
  TSesionPrueba s;
  TRespondedorPrueba r;
  QTemporaryDir dir;
  qint64 optica = 0;
  int cajon = 0;
};

}  // namespace

TEST_F(VentasImpresion, F9PrintsTheRawTicketOnTheDeviceAndOpensTheDrawer) {
  const QString puerto = Puerto();
  Ini("Tickets", "Port", puerto);
  Ini("Tickets", "Num_Columnas", "32");
  // The values are decimal bytes: 27,64 must open the ticket as 1B 40, and 29,86,0 must close it
  // as 1D 56 00.
  Ini("Tickets", "Inicializacion", "27,64");
  Ini("Tickets", "Finalizacion", "29,86,0");
  Config("CFG_VTA_ABRIR_CAJA_AL_TICKET", 1);
  TfrmVentas* f = Abrir();
  ASSERT_NE(f, nullptr);
  QTest::keyClick(f, Qt::Key_F9);
  const QByteArray b = Contenido(puerto);
  // The accents are expected in the printer's code page: Ó is E0, ñ A4 and í A1, as in code page
  // 850. The literal is split before the "a" because a hexadecimal escape would otherwise take
  // that letter in as a further digit.
  EXPECT_TRUE(b.startsWith("\x1b\x40\xE0ptica Pe\xA4" "a\r\n")) << b.toStdString();
  EXPECT_TRUE(b.contains("\r\nVENTA n.    : 300\r\n")) << b.toStdString();
  EXPECT_TRUE(b.contains("\r\n   Empleado : Pau Prueba\r\n")) << b.toStdString();
  EXPECT_TRUE(b.contains("\r\n  1 Estuche r\xA1gido        100,00\r\n")) << b.toStdString();
  // The line is priced at 100.00 and sold for 90.00, which leaves 10,00. The width is the 32
  // columns set above: 14 blanks, 9 for the caption and 9 for the figure.
  EXPECT_TRUE(b.contains("\r\n              Descuento    10,00\r\n")) << b.toStdString();
  EXPECT_TRUE(b.contains("\r\n              TOTAL :      90,00\r\n")) << b.toStdString();
  // The length of 7 is given because the sequence contains a zero byte; without it the QByteArray
  // would end there, after four bytes.
  EXPECT_TRUE(b.endsWith(QByteArray("\r\n\x1d\x56\x00\r\n", 7))) << b.toStdString();
  EXPECT_EQ(cajon, 1);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join("|").toStdString();
}

// A line of 100.00 sold for a total a few cents short is printed without a discount line;
// more than ten cents short, the discount is printed.
TEST_F(VentasImpresion, TheRawTicketPrintsADiscountOnlyBeyondTenCents) {
  const QString puerto = Puerto();
  Ini("Tickets", "Port", puerto);
  // 40 columns: 22 blanks, the caption and the figure in 9.
  const struct {
    const char* total;
    const char* descuento;  // the figure printed, or none
  } casos[] = {{"99.95", nullptr}, {"99.90", nullptr}, {"99.89", "0,11"}};
  // Against the price of 100.00 the differences are 0.05, 0.10 and 0.11. Ten cents exactly still
  // prints no discount, so the second case holds the limit itself.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.total);
    // The sale and its only line are changed together, so that the total printed and the discount
    // worked out come from the same figure.
    s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_IMPORTE_TOTAL = ? WHERE ID = ?", {QString(c.total), kVenta});
    s.bd.Ejecutar("UPDATE VT_PRODUCTOS SET VPR_IMPORTE_TOTAL = ? WHERE ID_LINEA = 3001", {QString(c.total)});
    // The file is emptied, or a discount left by another case would be found in this one.
    QFile(puerto).resize(0);
    TfrmVentas* f = Abrir();
    ASSERT_NE(f, nullptr);
    QTest::keyClick(f, Qt::Key_F9);
    const QByteArray b = Contenido(puerto);
    const QByteArray blancos(22, ' ');
    EXPECT_TRUE(b.contains("\r\n" + blancos + "TOTAL :  " + QByteArray(c.total).replace('.', ',').rightJustified(9, ' ') +
                           "\r\n"))
        << b.toStdString();
    if (c.descuento) {
      EXPECT_TRUE(b.contains("\r\n" + blancos + "Descuento" + QByteArray(c.descuento).rightJustified(9, ' ') + "\r\n"))
          << b.toStdString();
    } else {
      EXPECT_FALSE(b.contains("Descuento")) << b.toStdString();
    }
    // The card is closed and destroyed so that the next case opens a new one, which reads the
    // amounts just written.
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join("|").toStdString();
}

TEST_F(VentasImpresion, TheTicketOnASerialPortGoesThroughTheDrawersPort) {
  TTerminalPrueba t;
  ASSERT_FALSE(t.Ruta().isEmpty());
  // The ticket's port is given by the name COM4, and [Dispositivos] says which device that name
  // stands for, here the pseudo-terminal.
  Ini("Dispositivos", "COM4", t.Ruta());
  Ini("Tickets", "Port", "COM4");
  Ini("Tickets", "Puertos COM por Hardware", "1");
  TfrmVentas* f = Abrir();
  ASSERT_NE(f, nullptr);
  QTest::keyClick(f, Qt::Key_F9);
  const QByteArray b = t.Leer();
  EXPECT_TRUE(b.startsWith("\xE0ptica Pe\xA4" "a\r\n")) << b.toStdString();
  EXPECT_TRUE(b.contains("TOTAL :      90,00\r\n")) << b.toStdString();
  // The number proves the route: the drawer's port object was set to COM4 for this ticket.
  EXPECT_EQ(dmData->ComPortCaixa().Numero(), 4);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join("|").toStdString();
}

TEST_F(VentasImpresion, TheTicketOnPrnGoesToItsPrintQueue) {
  TServidorCups cups;
  QString error;
  ASSERT_TRUE(cups.Iniciar("Tickets", &error)) << error.toStdString();
  Ini("Dispositivos", "PRN", "Tickets");
  Ini("Tickets", "Port", "PRN");
  TfrmVentas* f = Abrir();
  ASSERT_NE(f, nullptr);
  QTest::keyClick(f, Qt::Key_F9);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join("|").toStdString();
  // The job reaches the queue in its own time, so its content is waited for and not read at once.
  const QByteArray b = cups.Esperar(400);
  EXPECT_TRUE(b.startsWith("\xE0ptica Pe\xA4" "a\r\n")) << b.toStdString();
  EXPECT_TRUE(b.contains("\r\nVENTA n.    : 300\r\n")) << b.toStdString();
}

TEST_F(VentasImpresion, AnInvoiceOfACancelledSaleOnlyForAReturn) {
  Series();
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_ANULADA = 1 WHERE ID = ?", {kVenta});
  TfrmVentas* f = Abrir();
  ASSERT_NE(f, nullptr);
  QAction* factura = Entrada(Control<QMenu>(f, "mnuImprimir"), "Factura");
  ASSERT_ALCANZABLE(factura);
  factura->trigger();
  EXPECT_TRUE(r.Contiene("No puede Facturar una Venta Anulada"));
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_FACTURA").toInt(), 0);
  f->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Type 7 is the return: the same cancelled sale now passes the check and gets as far as the
  // question.
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_VTP_ID = 7 WHERE ID = ?", {kVenta});
  f = Abrir();
  ASSERT_NE(f, nullptr);
  r.Respuestas({Respuesta::Si});
  factura = Entrada(Control<QMenu>(f, "mnuImprimir"), "Factura");
  ASSERT_ALCANZABLE(factura);
  factura->trigger();
  EXPECT_TRUE(r.Contiene("¿ Está seguro que desea Facturar esta Venta ?")) << r.Textos().join("|").toStdString();
  // The responder keeps the messages of both halves, so the refusal from the first is still there.
  // A count of 1 means that no second one was added.
  EXPECT_EQ(r.Textos().count("No puede Facturar una Venta Anulada"), 1) << "a return is not refused";
}

TEST_F(VentasImpresion, F9OnAnUninvoicedSaleAsksToInvoiceIt) {
  Series();
  // With this option at 1, F9 on a sale without an invoice asks first; the plain ticket test
  // leaves it alone and expects no message at all.
  Config("CFG_TICKETS_CONTABILIZAR", 1);
  const QString puerto = Puerto();
  Ini("Tickets", "Port", puerto);
  TfrmVentas* f = Abrir();
  ASSERT_NE(f, nullptr);
  r.Respuestas({Respuesta::No});
  QTest::keyClick(f, Qt::Key_F9);
  EXPECT_TRUE(r.Contiene("¿ Desea Facturar esta Venta ?"));
  EXPECT_TRUE(Contenido(puerto).contains("VENTA n.    : 300")) << Contenido(puerto).toStdString();
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_FACTURA").toInt(), 0);

  // Empties the file, so that the second ticket is read without the first.
  Puerto();
  r.Respuestas({Respuesta::Si});
  QTest::keyClick(f, Qt::Key_F9);
  const QByteArray b = Contenido(puerto);
  EXPECT_EQ(s.bd.Valor("SELECT COUNT(*) FROM VT_FACTURA").toInt(), 1);
  EXPECT_TRUE(b.contains("\r\nFACTURA n.  : F-001\r\n")) << b.toStdString();
  EXPECT_TRUE(b.contains("\r\nCif : B999\r\n")) << b.toStdString();
}

// Two failures, one before the device is used and one on opening it. In both the card survives and
// a single message carries the cause.
TEST_F(VentasImpresion, ATicketFailureShowsItsCauseAndTheDrawerStillOpens) {
  {
    // A start byte that is no number is the cause.
    Ini("Tickets", "Port", Puerto());
    Ini("Tickets", "Inicializacion", "27,x");
    TfrmVentas* f = Abrir();
    ASSERT_NE(f, nullptr);
    QTest::keyClick(f, Qt::Key_F9);
    ASSERT_EQ(r.Mensajes().size(), 1u);
    EXPECT_TRUE(r.Mensajes()[0].texto.contains("[Tickets] Inicializacion = 27,x")) << r.Mensajes()[0].texto.toStdString();
    // The file stays empty: the bad start byte stops the ticket before a single byte is written.
    EXPECT_EQ(Contenido(dir.filePath("ticket.prn")), QByteArray());
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The start bytes are cleared, so that the second failure can come only from the port.
    Ini("Tickets", "Inicializacion", "");
  }
  // This responder hides the fixture's own and starts with no messages, so the size of 1 below
  // counts the second failure alone.
  TRespondedorPrueba r;
  // The directory does not exist, so the device cannot be opened; it stands for a printer that is
  // off.
  Ini("Tickets", "Port", dir.filePath("apagada/lpt1"));
  Config("CFG_VTA_ABRIR_CAJA_AL_TICKET", 1);
  TfrmVentas* f = Abrir();
  ASSERT_NE(f, nullptr);
  QTest::keyClick(f, Qt::Key_F9);
  ASSERT_EQ(r.Mensajes().size(), 1u);
  EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Error);
  EXPECT_TRUE(r.Mensajes()[0].texto.startsWith("La Impresora de Tickets no está encendida, o no tiene papel\n"));
  EXPECT_TRUE(r.Mensajes()[0].texto.contains("apagada/lpt1")) << r.Mensajes()[0].texto.toStdString();
  EXPECT_EQ(cajon, 1);
}

TEST_F(VentasImpresion, EachPrintShowsItsTemplateWithTheSalesValues) {
  s.bd.Ejecutar("INSERT INTO VT_GAFAS (GAF_ID, GAF_VTA_ID, GAF_GTP_ID) VALUES (41, ?, 1)", {kVenta});
  // The frame and the lens below hang on glasses 41 through VPR_GAF_ID. Their prices are 0, so the
  // sale still adds up to 90.00.
  s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_GAF_ID, VPR_PRG_ID, VPR_NOMBRE, VPR_UNIDADES, "
                "VPR_PVP, VPR_IMPORTE_TOTAL, VPR_SUPLEMENTO, VPR_MODELO) VALUES (3002, ?, ?, 41, 1, 'Montura Rayo', 1, 0, 0, 'Biselado', 'RB-3025')",
                {optica, kVenta});
  s.bd.Ejecutar("INSERT INTO VT_PRODUCTOS (ID_LINEA, ID_EMPRESA, VPR_VTA_ID, VPR_GAF_ID, VPR_PRG_ID, VPR_NOMBRE, VPR_UNIDADES, "
                "VPR_PVP, VPR_IMPORTE_TOTAL, VPR_DERECHO, VPR_CRIS_COLOR) "
                "VALUES (3003, ?, ?, 41, 2, 'Orgánico 1.5', 1, 0, 0, 1, 'Marrón')",
                {optica, kVenta});
  // With this key the ticket is shown as a preview like the other prints, so Vista can read it;
  // without it F9 writes raw bytes to the port.
  Ini("Tickets", "Generica", "1");
  TfrmVentas* f = Abrir();
  ASSERT_NE(f, nullptr);
  struct Caso {
    const char* entrada;
    QStringList esperados;
  };
  const Caso casos[] = {
      {"Resguardo de Venta    (Ctrl+F8)",
       {"Óptica Peña", "Resguardo de Venta", "Nº 300", "Cliente: Marta Soler", "Montura: Montura Rayo",
        "Suplementos: GL Mont Biselado, Color OD Marrón", "Estuche rígido"}},
      {"Ticket de Venta            (F9)", {"Óptica Peña", "Venta Nº 300", "Estuche rígido", "Fecha: 05/03/2026"}},
      {"Informe de Gafas", {"Informe de Gafas", "Cliente: Marta Soler", "Atendido por: Pau Prueba", "Montura lejos:  RB-3025", "Cristal OD lejos:    Marrón"}},
      {"Listado de Pagos", {"Listado de Pagos", "Venta Nº 300", "05/03/2026", "06/03/2026", "Caja", "20,00", "15,00"}},
  };
  for (const Caso& c : casos) {
    QAction* a = Entrada(Control<QMenu>(f, "mnuImprimir"), c.entrada);
    ASSERT_NE(a, nullptr) << c.entrada;
    ASSERT_TRUE(a->isEnabled() && a->isVisible()) << c.entrada;
    ASSERT_ALCANZABLE(a);
    a->trigger();
    // Vista also closes the preview, so each case reads the print it has just asked for.
    const QStringList t = Vista();
    const QString todo = t.join("|");
    for (const QString& e : c.esperados) EXPECT_TRUE(todo.contains(e)) << c.entrada << ": " << e.toStdString() << " in " << todo.toStdString();
    EXPECT_TRUE(r.Mensajes().empty()) << c.entrada << ": " << r.Textos().join("|").toStdString();
  }
  EXPECT_EQ(Entrada(Control<QMenu>(f, "mnuImprimir"), "Presupuesto")->isVisible(), false) << "a sale prints no quotation";
  EXPECT_NE(Entrada(Control<QMenu>(f, "mnuDisenador"), "Resguardo de Venta"), nullptr);
  EXPECT_NE(Entrada(Control<QMenu>(f, "mnuDisenador"), "Listado de Pagos"), nullptr);
}

TEST_F(VentasImpresion, TheQuotationPrintsItsLinesAndTotals) {
  s.bd.Ejecutar("UPDATE VT_VENTAS SET VTA_VENTA = 0, VTA_PRESUPUESTO = 1 WHERE ID = ?", {kVenta});
  TfrmVentas* f = Abrir();
  ASSERT_NE(f, nullptr);
  QAction* a = Entrada(Control<QMenu>(f, "mnuImprimir"), "Presupuesto");
  ASSERT_TRUE(a && a->isVisible() && a->isEnabled());
  ASSERT_ALCANZABLE(a);
  a->trigger();
  const QString todo = Vista().join("|");
  for (const char* e : {"Presupuesto", "Óptica Peña", "Cliente: Marta Soler", "Estuche rígido", "100,00", "90,00 €"})
    EXPECT_TRUE(todo.contains(QString::fromUtf8(e))) << e << " in " << todo.toStdString();
  // A quotation has no invoice: its print menu offers none.
  QAction* factura = Entrada(Control<QMenu>(f, "mnuImprimir"), "Factura");
  ASSERT_NE(factura, nullptr);
  EXPECT_FALSE(factura->isVisible());
}

TEST_F(VentasImpresion, TheInvoicePdfIsOneFileNamedByItsNumber) {
  Series();
  TfrmVentas* f = Abrir();
  ASSERT_NE(f, nullptr);
  QString propuesto;
  r.Respuestas({Respuesta::Si});  // invoice it
  // The handler runs inside trigger(), while the dialog is open. It notes the proposed name before
  // it replaces it with one in the temporary directory, and rejects a dialog that is not a file
  // dialog.
  r.AlDialogo([&](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return int(QDialog::Rejected);
    propuesto = fd->selectedFiles().value(0);
    fd->selectFile(dir.filePath("Factura nº F-001.pdf"));
    return int(QDialog::Accepted);
  });
  QAction* a = Entrada(Control<QMenu>(f, "mnuImprimir"), "Exportar Factura a PDF");
  ASSERT_NE(a, nullptr);
  ASSERT_ALCANZABLE(a);
  a->trigger();
  EXPECT_TRUE(r.Contiene("¿ Está seguro que desea Facturar esta Venta ?")) << r.Textos().join("|").toStdString();
  EXPECT_TRUE(propuesto.contains("/Factura nº F-001")) << propuesto.toStdString();
  const QStringList ficheros = QDir(dir.path()).entryList(QDir::Files);
  // The name chosen ended in ".pdf" and the file is expected with ".PDF". Comparing the whole
  // directory also shows that no second file was left.
  ASSERT_EQ(ficheros, QStringList{"Factura nº F-001.PDF"});
  const QByteArray pdf = Contenido(dir.filePath(ficheros[0]));
  EXPECT_TRUE(pdf.startsWith("%PDF"));
  // Page objects are counted by the character that follows "/Type /Page": a line break, ">", "/"
  // or a blank. "/Type /Pages", the node that groups them, is thus left out.
  EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page>") + pdf.count("/Type /Page/") + pdf.count("/Type /Page "), 1)
      << "one page";

  // The invoice exists now: printing it shows its preview without asking again.
  const int preguntas = r.Textos().size();
  ASSERT_ALCANZABLE(Entrada(Control<QMenu>(f, "mnuImprimir"), "Factura"));
  Entrada(Control<QMenu>(f, "mnuImprimir"), "Factura")->trigger();
  EXPECT_EQ(r.Textos().size(), preguntas) << r.Textos().join("|").toStdString();
  EXPECT_TRUE(Vista().join("|").contains("F-001"));
}

TEST_F(VentasImpresion, EachDesignerEntryOpensItsTemplateFromTheCard) {
  TfrmVentas* f = Abrir();
  ASSERT_NE(f, nullptr);
  for (const auto& [entrada, plantilla] : {std::pair{"Listado de Pagos", "Venta_ListaPagos.frf"},
                                           std::pair{"Informe de Gafas", "Venta_InformeGafas.frf"}}) {
    QAction* a = Entrada(Control<QMenu>(f, "mnuDisenador"), entrada);
    ASSERT_ALCANZABLE(a);
    a->trigger();
    // A designer closed in an earlier round may still exist, so only visible ones are collected.
    // Comparing the whole list proves that exactly one opened, with the right template.
    QStringList abiertos;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrxDesigner*>(w); d && d->isVisible()) {
        abiertos << QFileInfo(d->Fichero()).fileName();
        d->close();
      }
    EXPECT_EQ(abiertos, QStringList{plantilla}) << entrada;
  }
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join("|").toStdString();
}

TEST_F(VentasImpresion, TheCustomerDisplayGetsTheTotalAndIsClearedOnClose) {
  TTerminalPrueba t;
  ASSERT_FALSE(t.Ruta().isEmpty());
  Ini("Dispositivos", "COM2", t.Ruta());
  Ini("Visor", "Port", "COM2");
  TfrmVentas* f = Abrir();
  ASSERT_NE(f, nullptr);
  // What the display received while the card was opening is thrown away, so the next reading holds
  // only what RecalcularTotales sends.
  t.Leer(200);
  f->RecalcularTotales();
  const QByteArray b = t.Leer();
  EXPECT_TRUE(b.startsWith("\x0c")) << b.toStdString();
  EXPECT_TRUE(b.contains("\n\rImporte: 90")) << b.toStdString();
  EXPECT_TRUE(b.endsWith("00 Eu")) << b.toStdString();
  r.Respuestas({Respuesta::No});
  f->close();
  // The byte 0C that began the total comes again as the last one on closing, so no amount is left
  // on the display.
  EXPECT_TRUE(t.Leer().endsWith("\x0c"));
}
