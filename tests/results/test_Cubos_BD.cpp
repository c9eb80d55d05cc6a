// The decision cubes over the two-year fixture and two received lines: the generated cubes'
// totals against bare sums of the same lines, the layout of the pivot, a field dragged with the
// mouse, the family buttons and the drop-down filters, the exports refused before a cube and
// read back after it.
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLibrary>
#include <QListWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QXmlStreamReader>
#include <zlib.h>

#include "results/Cubos.h"
#include "results/Pivote_Vista.h"
#include "tests/results/EstadisticasPrueba.h"

namespace {

// Reads one member of a zip archive (enough of the format to check the workbook).
QByteArray MiembroZip(const QByteArray& zip, const QString& nombre) {
  // Zip numbers are little-endian. The cast to uchar keeps bytes above 127 from turning negative:
  // the bytes 0x34 0x12 give 0x1234.
  auto u16 = [&](qsizetype p) { return quint16(uchar(zip[p]) | uchar(zip[p + 1]) << 8); };
  auto u32 = [&](qsizetype p) { return quint32(u16(p)) | quint32(u16(p + 2)) << 16; };
  // The end record is searched from the back because a comment of unknown length may follow it.
  // Without one the data are no zip archive and the result is empty. It holds the number of
  // entries at offset 10 and the start of the directory at 16.
  qsizetype fin = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
  if (fin < 0) return {};
  const int entradas = u16(fin + 10);
  qsizetype p = u32(fin + 16);
  for (int e = 0; e < entradas; ++e) {
    // Fields of a directory header: method at 10, packed and full size at 20 and 24, lengths of
    // name, extra field and comment from 28, offset of the local header at 42. The name itself
    // starts at 46.
    const int metodo = u16(p + 10);
    const quint32 comprimido = u32(p + 20), tamano = u32(p + 24);
    const int ln = u16(p + 28), lx = u16(p + 30), lc = u16(p + 32);
    const quint32 local = u32(p + 42);
    const QString n = QString::fromUtf8(zip.mid(p + 46, ln));
    p += 46 + ln + lx + lc;
    if (n != nombre) continue;
    // The data begin after the local header, whose extra field can differ in length from the
    // directory's, so the lengths are read again there: a 10-byte name and no extra field put the
    // data 30 + 10 = 40 bytes in.
    const qsizetype datos = local + 30 + u16(local + 26) + u16(local + 28);
    const QByteArray c = zip.mid(datos, comprimido);
    if (metodo == 0) return c;
    // The zlib functions are resolved at run time, so the test needs its header but no link to it.
    // The library object is static and serves later calls too; if a function cannot be resolved,
    // the result is empty.
    static QLibrary libz(QStringLiteral("z"), 1);
    using FInit = int (*)(z_streamp, int, const char*, int);
    using FInflate = int (*)(z_streamp, int);
    using FEnd = int (*)(z_streamp);
    auto init = reinterpret_cast<FInit>(libz.resolve("inflateInit2_"));
    auto inflar = reinterpret_cast<FInflate>(libz.resolve("inflate"));
    auto terminar = reinterpret_cast<FEnd>(libz.resolve("inflateEnd"));
    if (!init || !inflar || !terminar) return {};
    QByteArray out(int(tamano), '\0');
    z_stream z{};
    // inflateInit2_ is the function behind the inflateInit2 macro, hence the version and structure
    // size. Negative window bits mean raw deflate data, as zip stores it, without the zlib header.
    // The output buffer has the full size given by the directory, so a single call with Z_FINISH
    // can complete it.
    init(&z, -MAX_WBITS, ZLIB_VERSION, int(sizeof(z_stream)));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(c.constData()));
    z.avail_in = uInt(c.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    inflar(&z, Z_FINISH);
    terminar(&z);
    return out;
  }
  return {};
}

class Cubos : public TEstadisticasPrueba {
 protected:
  void SetUp() override {
    TEstadisticasPrueba::SetUp();
    if (HasFatalFailure()) return;
  }
  // Two received lines in March 2025 at shop A: 3 × 10 less 10 % and 2 × 7.25.
  void Albaranes() {
    Sql("INSERT INTO CO_ALBARANES (ALB_ID, ALB_EMP_ID, ALB_PRV_ID, ALB_PRG_ID, ALB_FECHA, ALB_NUMERO) "
        "VALUES (1, ?, 100, 2, '2025-03-01', 'A-1')", {optica});
    Sql("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_EMP_ID, ALI_ALB_ID, ALI_UNIDADES, ALI_PVC, ALI_DTO_COMPRA, ALI_PRG_ID, ALI_NOMBRE) "
        "VALUES (11, ?, 1, 3, 10, 10, 2, 'Orgánico')", {optica});
    Sql("INSERT INTO CO_ALB_LINEAS (ALI_ID, ALI_EMP_ID, ALI_ALB_ID, ALI_UNIDADES, ALI_PVC, ALI_DTO_COMPRA, ALI_PRG_ID, ALI_NOMBRE) "
        "VALUES (12, ?, 1, 2, 7.25, 0, 2, 'Mineral')", {optica});
  }
  static void Clic(QAbstractButton* b) {
    ASSERT_ALCANZABLE(b);
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  // The value at the grand-total line and the grand-total column of one measure.
  static Money TotalGeneral(TModeloPivote& p, int medida) {
    // The grand total is the last row. Its column has no header values and is told from its
    // siblings by the measure, numbered in the order of the data fields: 1 is PVP_REAL for sales
    // and COSTE_REAL for purchases. If no such column exists the result is the raw value -1, which
    // matches none of the expected totals.
    const int f = int(p.CabecerasFila().size()) - 1;
    for (int c = 0; c < int(p.CabecerasColumna().size()); ++c)
      if (p.CabecerasColumna()[size_t(c)].valores.isEmpty() && p.CabecerasColumna()[size_t(c)].medida == medida)
        return p.Valor(f, c);
    return Money::FromRaw(-1);
  }
  static QStringList Items(QComboBox* c) {
    QStringList t;
    for (int i = 0; i < c->count(); ++i) t << c->itemText(i);
    return t;
  }
  // Opens a combo's list with the mouse and closes it again.
  static void Desplegar(QComboBox* c) {
    // The tests drop a list before reading it with Items, because its entries are brought up to
    // date on opening.
    ASSERT_ALCANZABLE(c);
    QTest::mouseClick(c, Qt::LeftButton);
    QApplication::processEvents();
    c->hidePopup();
    QApplication::processEvents();
  }
  QTemporaryDir dir;
};

TEST_F(Cubos, SinFiltrosElCuboDeVentasCubreTodoYCuadraConLasLineas) {
  ASSERT_TRUE(AbrirVentana("actResultadosCubo_Ventas"));
  auto* f = Abierta<TfrmCubo_Ventas>();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Cubo de Decisiones sobre Ventas"));
  Clic(f->btnGenerar);
  ASSERT_TRUE(f->cdsCubo->Active());
  // Every sale line of both shops and both years, families and the return; not the quotation.
  EXPECT_EQ(f->cdsCubo->RecordCount(), 6);
  TModeloPivote& p = f->Pivote->Modelo();
  EXPECT_EQ(p.Campos(TAreaPivote::Columnas), (QStringList{"EMPRESA", "ANO"}));
  EXPECT_EQ(p.Campos(TAreaPivote::Filas), QStringList{"MES"});
  EXPECT_EQ(p.Campos(TAreaPivote::Datos), (QStringList{"UNIDADES", "PVP_REAL", "DESCUENTOS", "BENEFICIOS"}));
  EXPECT_TRUE(p.Campos(TAreaPivote::Filtros).contains("MARCA"));
  EXPECT_EQ(p.Titulo("PVP_REAL"), QStringLiteral("PVP Real"));
  EXPECT_EQ(f->cdsCubo->FieldByName("MONT_MATERIAL")->DisplayLabel(), QStringLiteral("Material "));
  const Money uds = VariantAMoneda(Valor(QStringLiteral("SELECT SUM(P.VPR_UNIDADES) FROM VT_VENTAS V JOIN VT_PRODUCTOS P ON P.VPR_VTA_ID = V.ID "
                                                        "WHERE V.VTA_VENTA = 1")));
  // Each line is rounded to two decimals before it is added, so the total can differ by cents from
  // a sum rounded once at the end.
  const Money pvp = VariantAMoneda(Valor(QStringLiteral("SELECT SUM(CAST(P.VPR_IMPORTE_TOTAL * (100 - V.VTA_DTO) / 100 AS NUMERIC(18,2))) "
                                                        "FROM VT_VENTAS V JOIN VT_PRODUCTOS P ON P.VPR_VTA_ID = V.ID WHERE V.VTA_VENTA = 1")));
  // The sums are also pinned to fixed figures; otherwise a fixture without lines could let query
  // and cube agree on zero.
  EXPECT_EQ(uds, Money(7));
  EXPECT_EQ(pvp, Money::FromString("320.50"));
  EXPECT_EQ(TotalGeneral(p, 0), uds);
  EXPECT_EQ(TotalGeneral(p, 1), pvp);
  // Profit: 320.50 less the costs with VAT 48.40 + 12.10 + 24.20 + 13.20 + 96.80 − 48.40.
  EXPECT_EQ(TotalGeneral(p, 3), Money::FromString("174.20"));
  QStringList empresas;
  // With EMPRESA and ANO across, a header with a single value that is marked as a total is a
  // shop's subtotal. It repeats for each of the four measures, so only measure 0 is counted, which
  // leaves one header per shop.
  for (const auto& c : p.CabecerasColumna())
    if (c.valores.size() == 1 && c.total && c.medida == 0) empresas << c.valores[0];
  EXPECT_EQ(empresas.size(), 2) << empresas.join('|').toStdString();
  EXPECT_TRUE(empresas.contains(QStringLiteral("Óptica Sur")));
  // What the table shows: the grand total of the sales at the bottom right of its measure.
  const int ultima = f->Pivote->Tabla()->model()->rowCount() - 1;
  EXPECT_EQ(f->Pivote->Texto(ultima, 0), QStringLiteral("Total general"));
}

TEST_F(Cubos, ElCuboDeComprasCuadraConLasLineasRecibidas) {
  Albaranes();
  ASSERT_TRUE(AbrirVentana("actResultadosCubo_Compras"));
  auto* f = Abierta<TfrmCubo_Compras>();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->windowTitle(), QStringLiteral("Cubo de Decisiones sobre Compras"));
  Clic(f->btnGenerar);
  ASSERT_EQ(f->cdsCubo->RecordCount(), 2);
  TModeloPivote& p = f->Pivote->Modelo();
  EXPECT_EQ(p.Campos(TAreaPivote::Datos), (QStringList{"UNIDADES", "COSTE_REAL", "DESCUENTOS"}));
  // 3 × 10 × 90 % + 2 × 7.25 = 27 + 14.50; discount 3.
  const Money bare = VariantAMoneda(Valor(QStringLiteral(
      "SELECT SUM(CAST(ALI_UNIDADES * ALI_PVC * (100 - ALI_DTO_COMPRA) / 100 AS NUMERIC(18,2))) FROM CO_ALB_LINEAS")));
  EXPECT_EQ(bare, Money::FromString("41.50"));
  EXPECT_EQ(TotalGeneral(p, 1), bare);
  EXPECT_EQ(TotalGeneral(p, 2), Money(3));
  EXPECT_EQ(f->cdsCubo->FieldByName("PROVEEDOR")->AsString(), QStringLiteral("Indo"));
  // A period that holds none.
  TeclearFecha(f->datDesde, QStringLiteral("01/04/2025"));
  Clic(f->btnGenerar);
  EXPECT_EQ(f->cdsCubo->RecordCount(), 0);
  // The total has to read zero and not the -1 of TotalGeneral, so the pivot must keep its
  // grand-total column even with no lines.
  EXPECT_EQ(TotalGeneral(p, 1), Money());
}

TEST_F(Cubos, UnCampoArrastradoDeLosFiltrosALasFilas) {
  ASSERT_TRUE(AbrirVentana("actResultadosCubo_Ventas"));
  auto* f = Abierta<TfrmCubo_Ventas>();
  ASSERT_TRUE(f);
  Clic(f->btnGenerar);
  TAreaCamposPivote* filtros = f->Pivote->Area(TAreaPivote::Filtros);
  TAreaCamposPivote* filas = f->Pivote->Area(TAreaPivote::Filas);
  ASSERT_ALCANZABLE(filtros);
  ASSERT_ALCANZABLE(filas);
  // The field is found by its key, held under UserRole, because the text shown is another one:
  // GRUPO appears as Tipo.
  QListWidgetItem* grupo = nullptr;
  for (int i = 0; i < filtros->count(); ++i)
    if (filtros->item(i)->data(Qt::UserRole).toString() == QLatin1String("GRUPO")) grupo = filtros->item(i);
  ASSERT_TRUE(grupo);
  filtros->scrollToItem(grupo);
  const QPoint desde = filtros->visualItemRect(grupo).center();
  // Dropped below the fields of the rows: after the month.
  const QPoint hasta = filtros->viewport()->mapFromGlobal(filas->viewport()->mapToGlobal(QPoint(10, filas->viewport()->height() - 3)));
  // While a button is held, the widget that was pressed gets the moves and the release. All the
  // events therefore go to the viewport of the filters, and the target is mapped from the viewport
  // of the rows through screen coordinates into that one. The first move of 15 pixels exceeds Qt's
  // default drag distance of 10; the second reaches the target, 3 pixels above the bottom of the
  // rows area.
  QTest::mousePress(filtros->viewport(), Qt::LeftButton, {}, desde);
  QTest::mouseMove(filtros->viewport(), desde + QPoint(0, 15));
  QTest::mouseMove(filtros->viewport(), hasta);
  QTest::mouseRelease(filtros->viewport(), Qt::LeftButton, {}, hasta);
  QApplication::processEvents();
  TModeloPivote& p = f->Pivote->Modelo();
  EXPECT_EQ(p.Campos(TAreaPivote::Filas), (QStringList{"MES", "GRUPO"}));
  EXPECT_FALSE(p.Campos(TAreaPivote::Filtros).contains("GRUPO"));
  QStringList lineas;
  // Each row header becomes one text, its values joined by a slash, with a plus sign for totals:
  // January with Monturas is 1/Monturas and January's subtotal is 1+.
  for (const auto& c : p.CabecerasFila()) lineas << QStringList(c.valores).join('/') + (c.total ? "+" : "");
  // January: frames (L11, L61, 1 + -1 units) and Otros (L12) and Cristales (L41).
  EXPECT_TRUE(lineas.contains(QStringLiteral("1/Monturas"))) << lineas.join('|').toStdString();
  EXPECT_TRUE(lineas.contains(QStringLiteral("1+")));
  QStringList items;
  for (int i = 0; i < filas->count(); ++i) items << filas->item(i)->text();
  EXPECT_EQ(items, (QStringList{"Mes", "Tipo"}));
  // A click on a field without moving it moves nothing.
  QTest::mouseClick(filas->viewport(), Qt::LeftButton, {}, filas->visualItemRect(filas->item(0)).center());
  EXPECT_EQ(p.Campos(TAreaPivote::Filas), (QStringList{"MES", "GRUPO"}));
}

TEST_F(Cubos, BotonesDeFamiliaYListasDesplegables) {
  Sql("INSERT INTO PR_MARCAS (ID, MAR_PRV_ID, MAR_MARCA) VALUES (61, 100, 'Indo Vision')");
  // The brand was inserted after the session had started, so the session's data are dropped and it
  // is started again before the window opens, this time with the brand in the table.
  s.data.reset();
  ASSERT_TRUE(s.Iniciar());
  ASSERT_TRUE(AbrirVentana("actResultadosCubo_Ventas"));
  auto* f = Abierta<TfrmCubo_Ventas>();
  ASSERT_TRUE(f);
  // The category list before a family: the warning, and nothing to choose.
  Desplegar(f->cmbSubgrupo);
  EXPECT_EQ(r.Textos(), QStringList{"Por favor seleccione un Tipo de Producto"});
  EXPECT_EQ(Items(f->cmbSubgrupo), QStringList{"(Todos)"});
  // Frames pressed: its categories; Cristales then: Monturas released.
  Clic(f->btnMonturas);
  Desplegar(f->cmbSubgrupo);
  EXPECT_EQ(Items(f->cmbSubgrupo), (QStringList{"(Todos)", "Gafas de Sol", "Metálicas"}));
  Clic(f->btnCristales);
  EXPECT_FALSE(f->btnMonturas->isChecked());
  // The family number follows the pressed button: 2 for Cristales, 0 for none. Pressing another
  // family releases the first, and pressing the same one again releases it.
  EXPECT_EQ(f->FamiliaElegida(), 2);
  // Released again: no family filter, every line.
  Clic(f->btnCristales);
  EXPECT_EQ(f->FamiliaElegida(), 0);
  Clic(f->btnGenerar);
  // Having no family reaches the query as a null parameter, not as 0, and with it all six lines
  // come through.
  EXPECT_TRUE(f->cdsCubo->ParamByName("PRG_ID").Value().isNull());
  EXPECT_EQ(f->cdsCubo->RecordCount(), 6);
  // The brands are empty until a supplier is chosen.
  Desplegar(f->cmbMarca);
  EXPECT_EQ(Items(f->cmbMarca), QStringList{"(Todas)"});
  Desplegar(f->cmbProveidor);
  ASSERT_GE(f->cmbProveidor->findText("Indo"), 0) << Items(f->cmbProveidor).join('|').toStdString();
  Elegir(f->cmbProveidor, QStringLiteral("Indo"));
  Desplegar(f->cmbMarca);
  EXPECT_EQ(Items(f->cmbMarca), (QStringList{"(Todas)", "Indo Vision"}));
  EXPECT_EQ(r.Textos().size(), 1);
}

TEST_F(Cubos, AntesDeGenerarNingunCuboExporta) {
  for (const char* accion : {"actResultadosCubo_Ventas", "actResultadosCubo_Compras"}) {
    SCOPED_TRACE(accion);
    // A fresh responder for each window starts with no messages, so the two expected texts belong
    // to this window alone.
    TRespondedorPrueba respuestas;
    ASSERT_TRUE(AbrirVentana(QString::fromLatin1(accion)));
    TfrmCuboBase* f = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* c = dynamic_cast<TfrmCuboBase*>(w); c && c->isVisible() && !c->cdsCubo->Active()) f = c;
    ASSERT_TRUE(f);
    Clic(f->btnExportarExcel);
    Clic(f->btnDatos);
    EXPECT_EQ(respuestas.Textos(), (QStringList{"Tiene que seleccionar los datos del Cubo a Exportar",
                                                "Tiene que seleccionar los datos del Cubo a Exportar"}));
    f->CerrarConfirmando(false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(Cubos, ElLibroYElCsvSeLeenDeVuelta) {
  ASSERT_TRUE(AbrirVentana("actResultadosCubo_Ventas"));
  auto* f = Abierta<TfrmCubo_Ventas>();
  ASSERT_TRUE(f);
  Clic(f->btnGenerar);
  TModeloPivote& p = f->Pivote->Modelo();
  // Two row levels with January collapsed: the workbook shows it expanded.
  p.SetCampo("GRUPO", TAreaPivote::Filas);
  p.Contraer(TAreaPivote::Filas, {"1"});
  f->Pivote->Refrescar();
  const QString libro = dir.filePath("cubo");
  // The handler is set before the click because the file dialog runs while the click is being
  // handled. EXPECT does not leave the lambda, so the null test after it is needed before fd is
  // used; returning Rejected then cancels the dialog.
  r.AlDialogo([&](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    EXPECT_TRUE(fd);
    if (!fd) return int(QDialog::Rejected);
    EXPECT_EQ(fd->windowTitle(), QStringLiteral("Exportar a Archivo"));
    fd->selectFile(libro);
    return int(QDialog::Accepted);
  });
  Clic(f->btnExportarExcel);
  ASSERT_EQ(r.Textos(), QStringList{"Exportación finalizada"});
  QFile fx(libro + ".xlsx");
  ASSERT_TRUE(fx.open(QIODevice::ReadOnly));
  const QByteArray zip = fx.readAll();
  // A workbook can hold its texts once, in the shared strings, and have the sheet refer to them by
  // number. Labels are therefore looked for in one member and amounts in the other.
  const QString cadenas = QString::fromUtf8(MiembroZip(zip, "xl/sharedStrings.xml"));
  const QString hoja = QString::fromUtf8(MiembroZip(zip, "xl/worksheets/sheet1.xml"));
  QXmlStreamReader ss(cadenas);
  QStringList compartidas;
  while (!ss.atEnd()) {
    ss.readNext();
    if (ss.isStartElement() && ss.name() == u"t") compartidas << ss.readElementText();
  }
  for (const char* t : {"Mes", "Tipo", "1 Total", "Monturas", "Total general", "Total general / PVP Real"})
    EXPECT_TRUE(compartidas.contains(QString::fromUtf8(t))) << t << " in " << compartidas.join('|').toStdString();
  // The amounts are numbers: the grand total of the sales, 320.50.
  EXPECT_TRUE(hoja.contains("<v>320.5</v>")) << hoja.left(600).toStdString();
  // The view keeps its collapsed group.
  EXPECT_TRUE(p.Contraido(TAreaPivote::Filas, {"1"}));

  const QString csv = dir.filePath("cubo.csv");
  r.AlDialogo([&](QDialog* d) {
    qobject_cast<QFileDialog*>(d)->selectFile(csv);
    return int(QDialog::Accepted);
  });
  Clic(f->btnDatos);
  EXPECT_EQ(r.Textos().size(), 2);
  EXPECT_EQ(r.Textos().value(1), QStringLiteral("Exportación finalizada"));
  QFile fc(csv);
  ASSERT_TRUE(fc.open(QIODevice::ReadOnly));
  // The rows end in CRLF, and the empty piece after the last one is skipped: one header and the
  // six sale lines make seven.
  const QStringList lineas = QString::fromUtf8(fc.readAll()).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lineas.size(), 7);
  EXPECT_TRUE(lineas[0].startsWith(QStringLiteral("\"Óptica\";\"nº Venta\";\"Fecha\";\"Año\";\"Mes\""))) << lineas[0].toStdString();
  EXPECT_TRUE(lineas[0].contains(QStringLiteral("\"PVP Real\""))) << lineas[0].toStdString();
  // Sale 1's first line: 90 net of the sale's 10 %, with the decimal comma.
  bool hallada = false;
  // Both spellings are accepted, whether or not the decimals are written out. The quotes and
  // semicolons tie the match to a whole field, so 190 or 90,5 would not pass.
  for (const QString& l : lineas)
    if (l.contains(QStringLiteral(";\"90\";")) || l.contains(QStringLiteral(";\"90,00\";"))) hallada = true;
  EXPECT_TRUE(hallada) << lineas.join('\n').toStdString();
  EXPECT_TRUE(lineas.join('\n').contains(QStringLiteral("\"40,5\"")) || lineas.join('\n').contains(QStringLiteral("\"40,50\"")))
      << lineas.join('\n').toStdString();
}

}  // namespace
