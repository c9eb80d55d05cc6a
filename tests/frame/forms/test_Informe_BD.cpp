// The report window driven like a person: a small report over the shops of the test database,
// its template copied into the program folder's "Reports".
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMdiArea>
#include <QToolButton>

#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/forms/Informe.h"
#include "frame/forms/Informe_Ganchos.h"
#include "report/Designer.h"
#include "report/Ganchos.h"
#include "report/Preview.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"
#include "Version.h"

namespace {

// One row per shop of the filter; the period comes back as columns, so the rows show what the
// server received.
class TfrmInformePrueba : public TfrmInforme {
 public:
  explicit TfrmInformePrueba(QWidget* owner) : TfrmInforme(owner) {
    setWindowTitle(QStringLiteral("Informe de prueba"));
    txtTitol->setText(QStringLiteral("Listado de ópticas"));
    ArchivoInforme = QStringLiteral("Inf_Prueba.frf");
    cdsReport = new TClientDataSet(this);
    cdsReport->setObjectName(QStringLiteral("cdsReport"));
    // The query takes the connection name of cdsDatos, so the report reads the same database as
    // the base window.
    cdsReport->SetConnectionName(cdsDatos->ConnectionName());
    // A null EMP_ID lets every shop through, otherwise the row's ID must equal it; MINIMO then
    // sets the lowest ID admitted. DESDE and HASTA filter nothing, so a wrong period changes two
    // columns and not the number of rows.
    cdsReport->SetCommandText(QStringLiteral(
        "SELECT E.ID, E.EMP_NOMBRE_COMERCIAL, CAST(:DESDE AS TIMESTAMP) AS DESDE, CAST(:HASTA AS TIMESTAMP) AS HASTA "
        "FROM AX_EMPRESAS E WHERE (CAST(:EMP_ID AS BIGINT) IS NULL OR E.ID = :EMP_ID) AND E.ID >= :MINIMO "
        "ORDER BY E.ID"));
    DatosInforme = cdsReport;
  }
  // A descendant's own parameter, then the base's.
  void AbrirDatos() override {
    // Counts the openings, so a test can tell that one call opened the data once and that a
    // cancelled export did not open it at all.
    ++aperturas;
    // MINIMO has to be set before the base call, because that call opens the query and leaves the
    // rows ready to read.
    cdsReport->ParamByName(QStringLiteral("MINIMO")).SetValue(minimo);
    TfrmInforme::AbrirDatos();
  }
  QList<qint64> Tiendas() const {
    QList<qint64> r;
    // Column 0 is E.ID, the first column of the SELECT, so reordering the query would break this
    // list.
    for (int i = 0; i < cdsReport->RecordCount(); ++i) r << cdsReport->ValueAt(i, 0).toLongLong();
    return r;
  }
  // Owned by the window through its Qt parent; it must not be deleted separately.
  TClientDataSet* cdsReport;
  // At 0 the seeded shops all pass; at 201 shop 101 drops out.
  qint64 minimo = 0;
  int aperturas = 0;
};

// Bracketed names are replaced while the report is prepared. With two shops it yields four texts:
// the title, one MasterData line per row and the summary, where COUNT() gives 2. The tests compare
// these texts literally, so changing one here means changing them there.
const char* const kPlantilla = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1" name="Prueba" dataset="fdsReport">
  <page width="210" height="297" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <variable name="Empresa" value=""/>
  <band type="ReportTitle" name="ReportTitle1" height="10">
    <text name="Cabecera" x="0" y="0" width="190" height="5">Óptica: [Empresa] del [Desde] al [Hasta]</text>
  </band>
  <band type="MasterData" name="MasterData1" height="6" dataset="fdsReport">
    <text name="Nombre" x="0" y="0" width="100" height="5">[ID] [EMP_NOMBRE_COMERCIAL]</text>
  </band>
  <band type="ReportSummary" name="ReportSummary1" height="6">
    <text name="Total" x="0" y="0" width="100" height="5">Total: [COUNT()]</text>
  </band>
</report>
)";

class Informe : public ::testing::Test {
 protected:
  void SetUp() override {
    ReiniciarGlobales();
    VersionMayor = LENTORA_VERSION_MAJOR;
    VersionMenor = LENTORA_VERSION_MINOR;
    VersionRevision = LENTORA_VERSION_PATCH;
    ASSERT_TRUE(bd.Valida()) << bd.Error().toStdString();
    bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL, EMP_OCULTO) VALUES (201, 'Sucursal', 0)");
    bd.EscribirIni();
    // The fixture owns the data module through datos, while the global dmData is a plain pointer
    // to it that TearDown has to clear.
    datos = std::make_unique<TdmData>();
    datos->SetCarpetaPrograma(bd.Carpeta());
    ASSERT_TRUE(datos->DataModuleCreate({"Lentora"}));
    dmData = datos.get();
    ASSERT_TRUE(QDir(bd.Carpeta()).mkpath("Reports"));
    // The file name must match ArchivoInforme in the window's constructor, or the report would not
    // find its template.
    plantilla = bd.Carpeta() + "Reports/Inf_Prueba.frf";
    QFile f(plantilla);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kPlantilla);
    f.close();
    InstalarGanchosInforme();  // the engine's boxes go to the responder
    AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
    // The lambda reads the derechos member at each call, so a test can change the rights and open
    // another window to see their effect. It holds the fixture's address, which is why TearDown
    // replaces it.
    ProveedorDerechosFicha() = [this] { return derechos; };
    // A fixed today makes the default period 1 to 29 February 2024, the dates the later tests
    // expect.
    Servicios().Marco.HoyInformes = [] { return QDate(2024, 3, 15); };
    // Shop 101 is the current one, and level 5 lets the user choose another.
    IdOptica = 101;
    NivelSeguridad = 5;
  }
  void TearDown() override {
    ProveedorDerechosFicha() = [] { return TDerechos::Todos(); };
    Servicios().Marco.HoyInformes = nullptr;
    // Runs the pending deleteLater deletions now, while the data module and the database still
    // exist; the fixture's members are destroyed after TearDown returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Cleared only if it still points to this fixture's module, which is about to be destroyed.
    if (dmData == datos.get()) dmData = nullptr;
  }
  TfrmInformePrueba* Abrir() { return TfrmFicha::Create<TfrmInformePrueba>(nullptr); }
  // Selects the entry whose data is the given shop and leaves the selection alone if there is
  // none. An entry without data converts to 0, so the isValid check keeps it from matching a shop
  // 0.
  static void Elegir(TfrmInforme* f, qint64 optica) {
    for (int i = 0; i < f->cmbOptica->count(); ++i)
      if (f->cmbOptica->itemData(i).toLongLong() == optica && f->cmbOptica->itemData(i).isValid())
        f->cmbOptica->setCurrentIndex(i);
  }
  // Joins the texts of the pages in page order, so a comparison also checks the order in which the
  // bands came out.
  static QStringList Textos(const TfrxPreview* v) {
    QStringList t;
    for (int p = 0; p < v->Informe().NumPaginas(); ++p) t << v->Informe().Textos(p);
    return t;
  }

  // Members are destroyed in reverse order of declaration, so the data module goes before the
  // database it was opened on.
  TBaseDatosPrueba bd;
  std::unique_ptr<TdmData> datos;
  QString plantilla;
  TDerechos derechos = TDerechos::Todos();
  TRespondedorPrueba r;
};

TEST_F(Informe, DefaultPeriodIsThePreviousCalendarMonth) {
  // The cases cover February in a common and in a leap year, January falling back into the
  // previous year, and a 31st whose previous month has 30 days: 31 May 2024 gives 1 to 30 April.
  struct Caso {
    QDate hoy, desde, hasta;
  } casos[] = {
      {QDate(2023, 3, 15), QDate(2023, 2, 1), QDate(2023, 2, 28)},
      {QDate(2024, 3, 15), QDate(2024, 2, 1), QDate(2024, 2, 29)},
      {QDate(2024, 1, 10), QDate(2023, 12, 1), QDate(2023, 12, 31)},
      {QDate(2024, 5, 31), QDate(2024, 4, 1), QDate(2024, 4, 30)},
  };
  for (const Caso& c : casos) {
    // The date is set before the window opens, since the period is read from it straight
    // afterwards. The lambda refers to the loop's case, so each pass installs a new one and
    // TearDown removes the last.
    Servicios().Marco.HoyInformes = [&] { return c.hoy; };
    auto* f = Abrir();
    EXPECT_EQ(f->datDesde->Fecha(), c.desde) << c.hoy.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(f->datHasta->Fecha(), c.hasta) << c.hoy.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(f->cmbOptica->currentData().toLongLong(), 101);
    f->Cerrar();
  }
}

TEST_F(Informe, ToolbarShowsOnlyExitPrintDesignAndExport) {
  auto* f = Abrir();
  for (QToolButton* b : {f->btnNou, f->btnGuardar, f->btnBorrar, f->btnPrimer, f->btnUltim})
    EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
  for (QToolButton* b : {f->btnSortir, f->btnImprimir, f->btnDisenador, f->btnExportar})
    EXPECT_FALSE(b->isHidden()) << b->objectName().toStdString();
  f->Cerrar();
  // The new rights show in the next window opened, hence the closing and reopening.
  derechos.Imprimir = false;
  f = Abrir();
  EXPECT_TRUE(f->btnImprimir->isHidden());
  EXPECT_TRUE(f->btnDisenador->isHidden());
  // The handler is called directly, so it must refuse by itself and not rely on the button being
  // out of reach.
  f->btnImprimirClick();
  EXPECT_TRUE(f->Vista.isNull()) << "a hidden print button does nothing";
  f->Cerrar();
}

TEST_F(Informe, OpeningTheDataPassesPeriodAndShopToTheQuery) {
  struct Caso {
    const char* nombre;
    int nivel;
    qint64 elegida;  // 0: "(Todas)"
    bool unDia;
    QList<qint64> tiendas;
    QString empresa;
    QDate hasta;
  } casos[] = {
      {"administrator, one shop", 5, 201, false, {201}, "Sucursal", QDate(2024, 2, 29)},
      {"administrator, all shops", 5, 0, false, {101, 201}, "(Todas)", QDate(2024, 2, 29)},
      {"below level 5 stays on the current shop", 3, 201, false, {101}, "", QDate(2024, 2, 29)},
      {"end date hidden: one day", 5, 101, true, {101}, "", QDate(2024, 2, 1)},
  };
  for (const Caso& c : casos) {
    NivelSeguridad = c.nivel;
    auto* f = Abrir();
    EXPECT_EQ(f->cmbOptica->isEnabled(), c.nivel == 5) << c.nombre;
    // Selecting from code also works on a disabled combo box. The level 3 case therefore really
    // has 201 selected, and the query must still receive the current shop, 101.
    if (c.elegida)
      Elegir(f, c.elegida);
    else
      f->cmbOptica->setCurrentIndex(0);
    // With the end date hidden the period is a single day: HASTA must equal DESDE, 1 February,
    // instead of 29 February.
    if (c.unDia) {
      f->lblHasta->hide();
      f->datHasta->hide();
    }
    f->AbrirDatos();
    EXPECT_EQ(f->aperturas, 1) << c.nombre;
    EXPECT_EQ(f->Tiendas(), c.tiendas) << c.nombre;
    // The two period checks below read the current row, so there must be one.
    ASSERT_GT(f->cdsReport->RecordCount(), 0) << c.nombre;
    EXPECT_EQ(f->cdsReport->FieldByName("DESDE")->Value().toDateTime(), QDateTime(QDate(2024, 2, 1), QTime(0, 0)))
        << c.nombre;
    EXPECT_EQ(f->cdsReport->FieldByName("HASTA")->Value().toDateTime(), QDateTime(c.hasta, QTime(0, 0))) << c.nombre;
    if (!c.empresa.isEmpty()) { EXPECT_EQ(f->TextoEmpresa(), c.empresa) << c.nombre; }
    const QVariant emp = f->cdsReport->ParamByName("EMP_ID").Value();
    // The parameter is null just for all shops at level 5. The level 3 case must carry a shop even
    // though its combo box was changed.
    EXPECT_EQ(emp.isNull(), c.elegida == 0 && c.nivel == 5) << c.nombre;
    f->Cerrar();
  }
}

TEST_F(Informe, PreviewPreparesTheTemplateOverFreshData) {
  auto* f = Abrir();
  f->cmbOptica->setCurrentIndex(0);
  // The click goes the whole way: open the data, load the template, prepare the pages and show
  // them in Vista.
  f->btnImprimir->click();
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join(" | ").toStdString();
  ASSERT_FALSE(f->Vista.isNull());
  EXPECT_EQ(f->Vista->Informe().NumPaginas(), 1);
  EXPECT_EQ(Textos(f->Vista),
            (QStringList{"Óptica: (Todas) del 01/02/2024 al 29/02/2024", "101 " + bd.Valor("SELECT EMP_NOMBRE_COMERCIAL FROM AX_EMPRESAS WHERE ID = 101").toString(),
                         "201 Sucursal", "Total: 2"}));
  f->Vista->close();

  // Each showing reads the database, the period and the template again.
  bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, EMP_NOMBRE_COMERCIAL, EMP_OCULTO) VALUES (301, 'Tercera', 1)");
  // The colon and the space in the searched text keep the replacement away from the name="Total"
  // attribute, so only the printed label changes.
  QString texto = QString::fromUtf8(kPlantilla).replace("Total: ", "Ópticas: ");
  QFile p(plantilla);
  ASSERT_TRUE(p.open(QIODevice::WriteOnly));
  p.write(texto.toUtf8());
  p.close();
  // A minimum of 201 leaves out shop 101. Shop 301 is listed although its EMP_OCULTO is 1, because
  // the query does not look at that column.
  f->minimo = 201;
  f->datDesde->setDate(QDate(2024, 1, 1));
  f->btnImprimir->click();
  ASSERT_FALSE(f->Vista.isNull());
  EXPECT_EQ(Textos(f->Vista),
            (QStringList{"Óptica: (Todas) del 01/01/2024 al 29/02/2024", "201 Sucursal", "301 Tercera", "Ópticas: 2"}));
  f->Cerrar();
}

TEST_F(Informe, MissingTemplateIsReportedAndTheWindowStays) {
  auto* f = Abrir();
  // Becomes null if the window is deleted, which a plain pointer could not show.
  QPointer<TfrmInforme> vivo(f);
  f->ArchivoInforme = "No_Existe.frf";
  for (QToolButton* b : {f->btnImprimir, f->btnDisenador}) {
    // A responder per button starts with an empty list, so the count of one message belongs to
    // this click alone.
    TRespondedorPrueba mensajes;
    b->click();
    ASSERT_EQ(mensajes.Mensajes().size(), 1u) << b->objectName().toStdString();
    EXPECT_TRUE(mensajes.Contiene("No se puede abrir la plantilla de informe")) << mensajes.Textos().join("|").toStdString();
    EXPECT_TRUE(mensajes.Contiene("Reports/No_Existe.frf"));
  }
  // A deletion that was merely scheduled is carried out here; without this the next check could
  // pass on a window about to vanish.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(vivo.isNull());
  EXPECT_TRUE(f->Vista.isNull());
  EXPECT_TRUE(f->Disenador.isNull());
  f->Cerrar();
}

TEST_F(Informe, DesignerSavesTheSameTemplateOnlyWithThePrintAndModifyRights) {
  derechos.Modificar = false;  // printing (and so designing) alone does not save the shared file
  auto* f = Abrir();
  f->btnDisenador->click();
  ASSERT_FALSE(f->Disenador.isNull());
  EXPECT_FALSE(f->Disenador->PuedeGuardar());
  f->Disenador->close();
  f->Cerrar();

  derechos = TDerechos::Todos();
  f = Abrir();
  f->btnDisenador->click();
  ASSERT_FALSE(f->Disenador.isNull());
  EXPECT_EQ(f->Disenador->Fichero(), plantilla);
  EXPECT_TRUE(f->Disenador->PuedeGuardar());
  // Moves a text so that the saved file differs from the template written by SetUp.
  f->Disenador->SetPropiedad("Total", "x", "20");
  EXPECT_TRUE(f->Disenador->Guardar());
  f->Disenador->close();
  f->Cerrar();

  // The file as the permitted save left it, to be compared byte for byte after the refused one.
  QFile antes(plantilla);
  ASSERT_TRUE(antes.open(QIODevice::ReadOnly));
  const QByteArray guardada = antes.readAll();
  antes.close();
  derechos = TDerechos::Todos();
  derechos.Imprimir = false;
  f = Abrir();
  // Without the print right the design button is hidden, so the designer is opened by the direct
  // call.
  f->MostrarInforme(true);
  ASSERT_FALSE(f->Disenador.isNull());
  EXPECT_FALSE(f->Disenador->PuedeGuardar());
  f->Disenador->SetPropiedad("Total", "x", "40");
  TRespondedorPrueba mensajes;
  EXPECT_FALSE(f->Disenador->Guardar());
  EXPECT_TRUE(mensajes.Contiene("No tiene permisos para modificar el informe")) << "the refusal is told";
  QFile despues(plantilla);
  ASSERT_TRUE(despues.open(QIODevice::ReadOnly));
  EXPECT_EQ(despues.readAll(), guardada);
  f->Disenador->close();
  f->Cerrar();
}

TEST_F(Informe, ExportWritesTheRowsOrSaysItFailed) {
  auto* f = Abrir();
  f->cmbOptica->setCurrentIndex(0);
  const QString destino = bd.Carpeta() + "exportado.csv";
  // The responder answers the file dialog in the user's place. The cast holds as long as the
  // export asks through a QFileDialog.
  r.AlDialogo([&](QDialog* d) {
    static_cast<QFileDialog*>(d)->selectFile(destino);
    return int(QDialog::Accepted);
  });
  f->btnExportar->click();
  EXPECT_EQ(r.Textos(), QStringList{"Exportación finalizada"});
  EXPECT_EQ(r.Mensajes().back().tipo, TipoMensaje::Informacion);  // news, not a warning
  QFile csv(destino);
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  // Rows end in CR LF and the empty piece after the last one is skipped, so the header and the two
  // shops make three lines.
  const QStringList lineas = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lineas.size(), 3);
  EXPECT_EQ(lineas[0], "\"ID\";\"EMP_NOMBRE_COMERCIAL\";\"DESDE\";\"HASTA\"");
  EXPECT_TRUE(lineas[2].startsWith("\"201\";\"Sucursal\";")) << lineas[2].toStdString();

  TRespondedorPrueba fallo;
  // The folder no/existe does not exist, so the file cannot be created and the export must report
  // failure instead of completion.
  fallo.AlDialogo([&](QDialog* d) {
    static_cast<QFileDialog*>(d)->selectFile(bd.Carpeta() + "no/existe/exportado.csv");
    return int(QDialog::Accepted);
  });
  f->btnExportar->click();
  EXPECT_TRUE(fallo.Contiene("No se ha podido guardar el Archivo.")) << fallo.Textos().join("|").toStdString();
  EXPECT_FALSE(fallo.Contiene("Exportación finalizada"));

  TRespondedorPrueba cancelado;
  cancelado.AlDialogo([](QDialog*) { return int(QDialog::Rejected); });
  // Compared with the count after the click, this shows that cancelling does not even open the
  // query.
  const int antes = f->aperturas;
  f->btnExportar->click();
  EXPECT_TRUE(cancelado.Mensajes().empty());
  EXPECT_EQ(f->aperturas, antes) << "a cancelled dialog exports nothing";
  f->Cerrar();
}

TEST_F(Informe, PrintedViewsPassThroughTheTranslationOnce) {
  // Without the program's hook the window translates each view itself; with it, not again.
  const auto anterior = GanchosInforme().antesDeImprimir;
  int llamadas = 0;
  // The hook refers to a local counter, so it must be gone before the test returns.
  GanchosInforme().antesDeImprimir = [&](TfrxVista&) { ++llamadas; };
  auto* f = Abrir();
  TfrxVista v;
  v.formato = QStringLiteral("#,##0.00 €");
  // With a hook installed the window leaves the view alone: the format keeps its euro sign
  // whatever the system's currency is.
  f->frReportBeforePrint(v);
  EXPECT_EQ(v.formato, "#,##0.00 €");
  f->btnImprimir->click();
  EXPECT_GT(llamadas, 0);
  GanchosInforme().antesDeImprimir = nullptr;
  // One copy is translated directly and the other through the window. Comparing the two keeps the
  // test independent of the machine's currency symbol.
  TfrxVista esperado = v, hecho = v;
  TraducirVistaInforme(esperado);
  f->frReportBeforePrint(hecho);
  EXPECT_EQ(hecho.formato, esperado.formato);
  GanchosInforme().antesDeImprimir = anterior;
  f->Cerrar();
}

}  // namespace
