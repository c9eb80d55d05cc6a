// The customer card's own actions driven like a person: dropped files, the photo, the mailing
// follow-up, the colour, the opening page, highlighted pages and a card without the modify right.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QMimeData>
#include <QTabBar>
#include <QLabel>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "customers/Clientes.h"
#include "customers/Clientes_Tratamientos.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Derechos.h"
#include "frame/data/Globales.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "tests/customers/ClientesPrueba.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

// The printer sits in QString's own namespace because googletest finds PrintTo by
// argument-dependent lookup. With it a failed comparison shows the text instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using ClientesAcciones = TClientesPrueba;


// The file object is closed and flushed when it goes out of scope, so the bytes are on disk by the
// time the caller uses the returned path.
QString Fichero(const QTemporaryDir& dir, const QString& nombre, const QByteArray& bytes) {
  const QString ruta = dir.filePath(nombre);
  QFile f(ruta);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return ruta;
}

TEST_F(ClientesAcciones, DroppedFilesAreAskedOneByOne) {
  Cliente(101, "Pere", "Roca");
  QTemporaryDir dir;
  QStringList ficheros;
  // Each file holds its own name as content, so the loop over the stored rows can check that a
  // document's bytes went with the right name.
  for (const char* n : {"a.pdf", "b.txt", "c.JPG"}) ficheros << Fichero(dir, n, QByteArray(n));
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  f->pgcClientes->setCurrentIndex(0);
  EXPECT_TRUE(f->acceptDrops());
  // Answers are queued before the call because the questions come up inside it. Their order is the
  // files' order: yes to a.pdf, no to b.txt, yes to c.JPG, which leaves two rows.
  r.Respuestas({Respuesta::Si, Respuesta::No, Respuesta::Si});
  f->FicherosSoltados(ficheros);
  EXPECT_EQ(r.Textos(), (QStringList{"¿ Desea adjuntar al Cliente el archivo: a.pdf ?",
                                     "¿ Desea adjuntar al Cliente el archivo: b.txt ?",
                                     "¿ Desea adjuntar al Cliente el archivo: c.JPG ?"}));
  // The card was put on its first page above, so this shows that the drop itself moves the user to
  // the documents.
  EXPECT_EQ(f->pgcClientes->currentWidget(), f->Pagina("Documentación"));
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  QSqlQuery q = s.bd.Ejecutar("SELECT DOC_NOMBRE, DOC_DOCUMENTO FROM CL_DOCUMENTO WHERE DOC_CLI_ID = 101 ORDER BY DOC_ID");
  QStringList nombres;
  while (q.next()) {
    nombres << q.value(0).toString();
    EXPECT_EQ(q.value(1).toByteArray(), q.value(0).toString().toLatin1());
  }
  EXPECT_EQ(nombres, (QStringList{"a.pdf", "c.JPG"}));
}

TEST_F(ClientesAcciones, PhotoIsStoredAsChosenShownAndCleared) {
  Cliente(101, "Pere", "Roca");
  QTemporaryDir dir;
  QImage img(40, 50, QImage::Format_RGB32);
  img.fill(Qt::darkGreen);
  const QString ruta = dir.filePath("foto.jpg");
  ASSERT_TRUE(img.save(ruta, "JPG"));
  QFile f0(ruta);
  ASSERT_TRUE(f0.open(QIODevice::ReadOnly));
  // The file is read back raw because the comparison with the database is byte by byte. A card
  // that decoded and encoded the picture again would store other bytes and fail.
  const QByteArray bytes = f0.readAll();

  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  QString titulo;
  // The handler must be in place before the click, which opens the dialog and waits for it.
  // Anything other than a file dialog is rejected, so an unexpected window makes the checks fail
  // instead of dereferencing null.
  r.AlDialogo([&](QDialog* d) {
    titulo = d->windowTitle();
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return int(QDialog::Rejected);
    fd->setDirectory(dir.path());
    fd->selectFile(ruta);
    return int(QDialog::Accepted);
  });
  QTest::mouseClick(f->btnSeleccionarFoto, Qt::LeftButton);
  EXPECT_EQ(titulo, "Seleccione Fotografía");
  EXPECT_FALSE(f->imgFoto->pixmap().isNull());
  // The page's tab turns red as soon as the photo is chosen, before the card is saved.
  EXPECT_EQ(f->pgcClientes->tabBar()->tabTextColor(f->pgcClientes->indexOf(f->Pagina("Datos Secundarios"))),
            QColor(Qt::red));
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT CLI_FOTO FROM CL_CLIENTES WHERE ID = 101").toByteArray(), bytes);  // unchanged
  f->Cerrar();
  Liberados();

  // A second card is opened so that the photo comes from the database and not from what the first
  // one held in memory.
  auto* g = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  EXPECT_FALSE(g->imgFoto->pixmap().isNull());
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(g->btnQuitarFoto, Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), "¿ Desea eliminar la Foto ?");
  // The picture goes from the screen on the yes, while the column becomes null with the save that
  // follows.
  EXPECT_TRUE(g->imgFoto->pixmap().isNull());
  QTest::mouseClick(g->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(Valor("SELECT CLI_FOTO FROM CL_CLIENTES WHERE ID = 101").isNull());
}

TEST_F(ClientesAcciones, ReturnedMailingStopsMailingsAndColourIsKept) {
  Cliente(101, "Pere", "Roca");
  s.bd.Ejecutar("INSERT INTO CL_MAILINGS (MCL_ID, MCL_CLI_ID, MCL_MAI_ID) VALUES (5, 101, 9)");
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  ASSERT_EQ(f->cdsSeguimiento->RecordCount(), 1);
  EXPECT_FALSE(f->chkNoMailings->isChecked());
  // The returned mark is set through the dataset, not the grid. Posting that row is what ticks the
  // customer's no-mailings box, still before any save.
  f->cdsSeguimiento->Edit();
  f->cdsSeguimiento->FieldByName("MCL_DEVUELTO")->SetAsInteger(1);
  f->cdsSeguimiento->Post();
  EXPECT_TRUE(f->chkNoMailings->isChecked());
  f->cmbColor->setCurrentIndex(f->cmbColor->findData("clRed"));
  // Changing the index from code does not emit activated, which Qt keeps for a choice made by the
  // user, so the signal is sent by hand to make the card take the colour.
  emit f->cmbColor->activated(f->cmbColor->currentIndex());
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  // One click on save writes both sides: the customer's own columns and the follow-up row in
  // CL_MAILINGS.
  EXPECT_EQ(Valor("SELECT CLI_MAILINGS FROM CL_CLIENTES WHERE ID = 101").toInt(), 1);
  EXPECT_EQ(Valor("SELECT CLI_COLOR FROM CL_CLIENTES WHERE ID = 101").toString(), "clRed");
  EXPECT_EQ(Valor("SELECT MCL_DEVUELTO FROM CL_MAILINGS WHERE MCL_ID = 5").toInt(), 1);
  f->Cerrar();
  Liberados();
  auto* g = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  EXPECT_EQ(g->cmbColor->currentData().toString(), "clRed");
}

TEST_F(ClientesAcciones, OpeningPageComesFromTheSettings) {
  // Pairs of setting and expected page title. The setting need not equal the title:
  // "Queratometrías" opens "Lentes de Contacto", and a value that matches no page ends on
  // "Ventas".
  const std::pair<const char*, const char*> casos[] = {
      {"Queratometrías", "Lentes de Contacto"}, {"Comentarios", "Comentarios"}, {"Otra cosa", "Ventas"}};
  for (const auto& [valor, pagina] : casos) {
    s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_CLIENTES_PESTANYA = ?", {QString::fromUtf8(valor)});
    // The settings row is held in memory, so it is read again after the UPDATE and before the card
    // is created; otherwise the card would open by the previous case's value.
    ASSERT_TRUE(dmData->Config().Refrescar());
    auto* f = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
    EXPECT_EQ(f->pgcClientes->tabText(f->pgcClientes->currentIndex()), QString::fromUtf8(pagina)) << valor;
    f->CerrarConfirmando(false, false);
    Liberados();
  }
}

TEST_F(ClientesAcciones, PagesWithContentAreHighlighted) {
  Cliente(101, "Pere", "Roca");
  // A new card has nothing to highlight. Checking it first shows that red comes from content and
  // is not how the tabs look from the start.
  auto* n = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
  for (int i = 0; i < n->pgcClientes->count(); ++i)
    EXPECT_NE(n->pgcClientes->tabBar()->tabTextColor(i), QColor(Qt::red)) << n->pgcClientes->tabText(i).toStdString();
  n->CerrarConfirmando(false, false);
  // One memo has text and the other holds three spaces, so the two updates in this row differ only
  // in whether there is something to read.
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_COMENTARIOS = 'Prefiere monturas ligeras', "
                "CLI_HST_CLINICA_OTROS = '   ' WHERE ID = 101");
  s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, VTA_CLI_ID, VTA_FECHA, VTA_VTP_ID, VTA_VENTA, VTA_ENCARGO_FECHA_ENTREGA) "
                "VALUES (1, 101, CURRENT_DATE, 4, 1, CURRENT_DATE)");
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  QStringList marcadas;
  for (int i = 0; i < f->pgcClientes->count(); ++i)
    if (f->pgcClientes->tabBar()->tabTextColor(i) == QColor(Qt::red)) marcadas << f->pgcClientes->tabText(i);
  // The list is gathered by tab index, so the expected titles must follow the order of the tabs as
  // well as their names.
  EXPECT_EQ(marcadas, (QStringList{"Ventas", "Comentarios"}));  // a blank memo does not count; type 4 is no job
}

TEST_F(ClientesAcciones, WithoutTheModifyRightTheCardOnlyShows) {
  Cliente(101, "Pere", "Roca");
  // The rights provider is replaced before the card is created, since the card's buttons are
  // already disabled when it opens. Consultar is set by hand; the other rights keep the defaults
  // of TDerechos.
  ProveedorDerechosFicha() = [] {
    TDerechos d;
    d.Consultar = true;
    return d;
  };
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  for (QPushButton* b : {f->btnAdjuntarDocumento, f->btnEliminarDocumento, f->btnEliminarPariente, f->btnQuitarFoto,
                         f->btnSeleccionarFoto, f->btnTratamientos})
    EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
  EXPECT_TRUE(f->btnGuardar->isHidden());
  Escribir(f->txtNombre, "Otro");
  // The dataset is still browsing after the typing, so the keystrokes never began an edit. The
  // query below confirms that the stored name is the same.
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Valor("SELECT CLI_NOMBRE FROM CL_CLIENTES WHERE ID = 101").toString(), "Pere");
}

TEST_F(ClientesAcciones, RelativesAreAddedThroughThePickerAndOpenTheOtherSide) {
    Cliente(9201, "Anna", "Roca Mas");
  // (keys of the rows typed here come from the sequence: 101, 201...)
  int elegidos = 0;
  // The picker is replaced by a function that answers at once with customer 9201 and counts its
  // calls. It holds a reference to the local counter, so it must be taken out again before the
  // test ends.
  Servicios().Clientes.ElegirCliente = [&](QWidget*, std::function<void(qint64, const QString&)> alElegir) {
    ++elegidos;
    alElegir(9201, "Anna Roca Mas");
  };
  // A new customer is saved first; answering no adds nothing.
  auto* n = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
  ASSERT_TRUE(n->btnAnadirPariente->isEnabled());
  Teclear(n->txtNombre, "Jordi");
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(n->btnAnadirPariente, Qt::LeftButton);
  EXPECT_EQ(r.Textos().last(), "¿ Desea guardar los cambios ?");
  EXPECT_EQ(elegidos, 0);
  // Yes saves it, then the picker and the relationship type run; no type chosen adds nothing.
  r.Respuestas({Respuesta::Si});
  // The click now meets two windows in turn: the save question, answered yes, and the relationship
  // type dialog, rejected here. The customer stays saved although no relative is added.
  r.AlDialogo([](QDialog*) { return int(QDialog::Rejected); });
  QTest::mouseClick(n->btnAnadirPariente, Qt::LeftButton);
  EXPECT_EQ(elegidos, 1) << r.Textos().join("|").toStdString();
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM CL_CLIENTES WHERE ID = ?", {n->Clave()}).toInt(), 1);
  EXPECT_EQ(n->cdsParientes->RecordCount(), 0);
  EXPECT_FALSE(n->HayCambios());
  // The card was saved by the previous click and has no changes, so no answer is queued for a save
  // question; the type dialog is the one window expected.
  r.AlDialogo([](QDialog* d) { return Elegir(d, 1); });
  QTest::mouseClick(n->btnAnadirPariente, Qt::LeftButton);
  ASSERT_EQ(n->cdsParientes->RecordCount(), 1);
  EXPECT_EQ(n->cdsParientes->FieldByName("PTP_PARENTESCO")->AsString(), QString::fromUtf8("Cónyuge"));
  EXPECT_EQ(n->cdsParientes->FieldByName("CLI_TRATAMIENTO")->AsString(), "Sr.");
  // The new relative is a pending change of the card, unlike the customer, which had to be in the
  // database first.
  EXPECT_TRUE(n->HayCambios());

  // Editing the relative opens the customer on the other side.
  QTest::mouseClick(n->btnEditarPariente, Qt::LeftButton);
  TfrmClientes* otra = nullptr;
  // The other card is looked for among the visible top-level windows, leaving out the one the test
  // is working with.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<TfrmClientes*>(w); c && c != n && c->isVisible()) otra = c;
  ASSERT_NE(otra, nullptr);
  EXPECT_EQ(otra->Clave(), 9201);
  Servicios().Clientes.ElegirCliente = nullptr;
}

TEST_F(ClientesAcciones, ViewedConsentGoesToAPrivateFolderAndIsRemovedAfterUse) {
  Cliente(101, "Pere", "Roca");
  s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_LOPD_ARCHIVO_CONF_NOMBRE = 'conformidad.pdf', "
                "CLI_LOPD_ARCHIVO_CONF_BINARIO = ? WHERE ID = 101",
                {QByteArray("firmado")});
  QTemporaryDir temporal;  // the shared temporary folder, watched
  const QByteArray antes = qgetenv("TMPDIR");
  // On Unix Qt takes its temporary folder from TMPDIR, so whatever the viewer leaves behind would
  // appear in this watched folder. It is set before the card is opened.
  qputenv("TMPDIR", temporal.path().toLocal8Bit());
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  ASSERT_TRUE(f->btnVerLOPD->isEnabled());
  r.Respuestas({Respuesta::No});
  QTest::mouseClick(f->btnVerLOPD, Qt::LeftButton);
  // Folders and hidden entries are listed too: an empty private folder left after the file was
  // deleted would count as a leftover.
  const QStringList quedan = QDir(temporal.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  // The variable is put back before the checks because it belongs to the whole process, and later
  // tests read it too.
  qputenv("TMPDIR", antes);
  EXPECT_TRUE(r.Textos().last().contains("conformidad.pdf")) << r.Textos().join('|').toStdString();
  EXPECT_TRUE(quedan.isEmpty()) << quedan.join(',').toStdString();
}

TEST_F(ClientesAcciones, ConsentFileAndDocumentCopiesAreWrittenWhereChosen) {
  Cliente(101, "Pere", "Roca");
  QTemporaryDir dir;
  const QString origen = Fichero(dir, "conformidad.pdf", "firmado");
  const QString copia = dir.filePath("copia.pdf");
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  EXPECT_FALSE(f->btnVerLOPD->isEnabled());
  EXPECT_FALSE(f->btnExportarLOPD->isEnabled());
  EXPECT_FALSE(f->btnEliminarLOPD->isEnabled());
  // Queues the choice of one path for the next file dialog. The path is captured by value because
  // the handler runs after this call has returned; the folder outlives both and is captured by
  // reference.
  auto elegir = [&](const QString& ruta) {
    r.AlDialogo([ruta, &dir](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      fd->setDirectory(dir.path());
      fd->selectFile(ruta);
      return int(QDialog::Accepted);
    });
  };
  elegir(origen);
  QTest::mouseClick(f->btnAdjuntarLOPD, Qt::LeftButton);
  // The three buttons follow the attached file at once, without waiting for the save.
  EXPECT_TRUE(f->btnVerLOPD->isEnabled());
  EXPECT_TRUE(f->btnExportarLOPD->isEnabled());
  EXPECT_TRUE(f->btnEliminarLOPD->isEnabled());
  elegir(copia);
  QTest::mouseClick(f->btnExportarLOPD, Qt::LeftButton);
  QFile c(copia);
  ASSERT_TRUE(c.open(QIODevice::ReadOnly));
  // The copy is exported before the first save, so its bytes come from what the card holds in
  // memory and not from the database.
  EXPECT_EQ(c.readAll(), QByteArray("firmado"));
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT CLI_LOPD_ARCHIVO_CONF_NOMBRE FROM CL_CLIENTES WHERE ID = 101").toString(), "conformidad.pdf");
  EXPECT_EQ(Valor("SELECT CLI_LOPD_ARCHIVO_CONF_BINARIO FROM CL_CLIENTES WHERE ID = 101").toByteArray(), "firmado");
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(f->btnEliminarLOPD, Qt::LeftButton);
  // Removing the consent disables the export straight away; the binary column is not checked for
  // null until the card has been saved.
  EXPECT_FALSE(f->btnExportarLOPD->isEnabled());
  QTest::mouseClick(f->btnGuardar, Qt::LeftButton);
  EXPECT_TRUE(Valor("SELECT CLI_LOPD_ARCHIVO_CONF_BINARIO FROM CL_CLIENTES WHERE ID = 101").isNull());

  // A document's copy holds its bytes.
  ASSERT_TRUE(f->AdjuntarDocumento(origen));
  const QString copiaDoc = dir.filePath("doc.pdf");
  elegir(copiaDoc);
  QTest::mouseClick(f->btnGuardarDocumento, Qt::LeftButton);
  QFile d(copiaDoc);
  ASSERT_TRUE(d.open(QIODevice::ReadOnly));
  EXPECT_EQ(d.readAll(), QByteArray("firmado"));
}

TEST_F(ClientesAcciones, SalesRefreshReloadsListsWithoutRepeatingTheAnnotation) {
  Cliente(101, "Pere", "Roca", "Cliente preferente");
  auto* f = TfrmFicha::CreateConId<TfrmClientes>(nullptr, 101);
  // The annotation appears once on opening. The same list is compared again at the end, so any
  // message during the refresh would show.
  EXPECT_EQ(r.Textos(), QStringList{"Cliente preferente"});
  EXPECT_EQ(f->cdsVentas->RecordCount(), 0);
  // The rows are inserted behind the open card, as another window would do. Row 1 is a sale with
  // 12 pending of a total of 80, and row 2 is a quotation of the same type.
  s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, VTA_CLI_ID, VTA_FECHA, VTA_VTP_ID, VTA_VENTA, VTA_IMPORTE_PENDIENTE, "
                "VTA_IMPORTE_TOTAL) VALUES (1, 101, CURRENT_DATE, 1, 1, 12, 80)");
  s.bd.Ejecutar("INSERT INTO VT_VENTAS (ID, VTA_CLI_ID, VTA_FECHA, VTA_VTP_ID, VTA_PRESUPUESTO) "
                "VALUES (2, 101, CURRENT_DATE, 1, 1)");
  f->RefrescarVentas();
  EXPECT_EQ(f->cdsVentas->RecordCount(), 1);
  EXPECT_EQ(f->cdsPresupuestos->RecordCount(), 1);
  // Row 1 appears in two lists, as a sale and as a job. The quotation stays out of the jobs, since
  // both rows are of type 1 and the count is 1.
  EXPECT_EQ(f->cdsEncargos->RecordCount(), 1);
  EXPECT_EQ(f->cdsEncargos->FieldByName("ESTADO")->AsString(), "Pendiente");
  EXPECT_EQ(f->lblEstado->text(), "Tiene Encargos pendientes");
  // The box title carries the date of the latest glasses row, here today. There are no lens rows,
  // so the other title remains without a date.
  EXPECT_EQ(f->grpGafas->title(), "Gafas " + QDate::currentDate().toString("dd/MM/yyyy"));
  EXPECT_EQ(f->grpLentillas->title(), "Lentilla");
  EXPECT_EQ(r.Textos(), QStringList{"Cliente preferente"});  // not shown again
}

TEST_F(ClientesAcciones, FormOfAddressIsDeletedAndTheCacheFollows) {
  s.bd.Ejecutar("INSERT INTO AX_TRATAMIENTOS (ID, TRA_TRATAMIENTO) VALUES (9001, 'Excmo.')");
  // The shared list is read again before the card is created, because the card fills its combo
  // from it and the row was inserted with plain SQL.
  dmData->Lookup("cdsTratamientos")->Refresh();
  auto* f = TfrmFicha::CreateNueva<TfrmClientes>(nullptr);
  ASSERT_GE(f->cmbTratamiento->findText("Excmo."), 0);
  auto* t = TfrmClientes_Tratamientos::Abrir(f, nullptr);
  ASSERT_TRUE(t->cdsDatos->Locate("ID", qint64(9001)));
  r.Respuestas({Respuesta::Si});
  QTest::mouseClick(t->btnEliminarSerie, Qt::LeftButton);
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM AX_TRATAMIENTOS WHERE ID = 9001").toInt(), 0);
  // The test does not refresh the shared list this time, so the missing row shows that the
  // deletion itself brought the list up to date.
  EXPECT_FALSE(dmData->Lookup("cdsTratamientos")->Locate("ID", qint64(9001)));
  EXPECT_TRUE(t->isVisible());  // the list stays open for the next change
  t->Cerrar();
}

}  // namespace
