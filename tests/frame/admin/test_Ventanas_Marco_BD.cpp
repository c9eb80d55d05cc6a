/*
 * Exercises what the frame registers for the rest of the program, with a test database session
 * behind it: lists opened by menu action, the change of shop on a card, and the cash drawer. The
 * tests empty the registry, let RegistrarVentanasMarco fill its openers and service slots, and
 * then work only through those. The registry is shared by the process, so it is emptied again at
 * the end. Dialogs and messages are answered or collected by a responder, which has to exist
 * before the action that shows them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <algorithm>

#include "frame/admin/CP_Provincias.h"
#include "frame/admin/DatosOptica.h"
#include "frame/admin/Ventanas_Marco.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Gestion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Marco.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

TEST(VentanasMarco, TheFrameActionsOpenTheirLists) {
  TSesionPrueba s;
  ASSERT_TRUE(s.Iniciar());
  VaciarAperturas();
  RegistrarVentanasMarco();
  // The slots are tested as true or false only: filled after registering, without calling them.
  EXPECT_TRUE(Servicios().Marco.FicharEmpleado && Servicios().Marco.TipoUltimoFichaje);
  EXPECT_TRUE(HayFicha("TfrmEmpleado"));
  for (const char* accion : {"actAux_DatosOptica", "actAuxCP_Provincias", "actAuxCP_Poblaciones", "actAuxCP_Callejero", "actAux_Fichar",
                             "actAux_InformeFichar", "actAux_Empleados"})
    EXPECT_TRUE(HayApertura(accion)) << accion;
  ASSERT_TRUE(AbrirVentana("actAux_DatosOptica"));
  ASSERT_TRUE(AbrirVentana("actAuxCP_Provincias"));
  int opticas = 0, provincias = 0;
  // The open lists are told apart by their class. One of each shows that both actions opened their
  // own list and neither opened it twice.
  for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) {
    opticas += dynamic_cast<TfrmDatosOptica_Gestion*>(l) != nullptr;
    provincias += dynamic_cast<TfrmCP_Provincias_Gestion*>(l) != nullptr;
  }
  EXPECT_EQ(opticas, 1);
  EXPECT_EQ(provincias, 1);
  for (TfrmGestion* l : TfrmGestion::ListasAbiertas()) l->Cerrar();
  // No event loop runs here, so the deletions asked for by closing are carried out by hand, before
  // the session and its database go away.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  VaciarAperturas();
}

namespace {

// A card with a shop column, as the subsystems' cards have.
class TfrmTiendaPrueba : public TfrmFicha {
 public:
  explicit TfrmTiendaPrueba(QWidget* owner) : TfrmFicha(owner) {
    // The query takes the card's ID as parameter, and the asterisk brings ID_EMPRESA, the column
    // that the change of shop writes.
    cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM TS_TIENDAS WHERE ID = :ID"));
  }
};

// The context menu of the card's toolbar, as a right click opens it; closed again at once.
void MenuFicha(TfrmFicha* f) {
  // The signal is emitted directly, so the menu is prepared as for a right click but without a
  // mouse; the callers then look at the state of its entries.
  emit f->ToolBar1->customContextMenuRequested(QPoint(2, 2));
  f->mnuFicha->hide();
}

// Chooses by the value of ID and not by row number, so the order of the grid does not matter.
// Return then accepts the selected row; if no row has that ID the selection stays as it was.
int Elegir(QDialog* d, qint64 id) {
  auto* g = d->findChild<TGridDatos*>("gridDatos");
  TClientDataSet* ds = g->DataSet();
  for (int r = 0; r < ds->RecordCount(); ++r)
    if (ds->ValueAt(r, ds->FieldByName("ID")->Index()).toLongLong() == id) g->SeleccionarFila(r);
  QTest::keyClick(g->Vista(), Qt::Key_Return);
  return d->result();
}

}  // namespace

TEST(VentanasMarco, ChangeOfShopOnACardPicksOneOfTheShopsInUse) {
  TSesionPrueba s;
  ASSERT_TRUE(s.bd.Valida());
  s.bd.Definir("CREATE TABLE TS_TIENDAS (ID BIGINT NOT NULL PRIMARY KEY, ID_EMPRESA BIGINT, TIE_NOMBRE VARCHAR(40))");
  // The card's row starts with shop 101, which is not inserted here but comes with the session.
  // The two shops added below differ in EMP_OCULTO: 0 for 201 and 1 for 301.
  s.bd.Ejecutar("INSERT INTO TS_TIENDAS (ID, ID_EMPRESA, TIE_NOMBRE) VALUES (1, 101, 'Uno')");
  s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, ID_EMPRESA, EMP_NOMBRE_COMERCIAL, EMP_SMTP_AUTENTICACION, EMP_OCULTO) "
                "VALUES (201, 201, 'Zeta', 0, 0)");
  s.bd.Ejecutar("INSERT INTO AX_EMPRESAS (ID, ID_EMPRESA, EMP_NOMBRE_COMERCIAL, EMP_SMTP_AUTENTICACION, EMP_OCULTO) "
                "VALUES (301, 301, 'Cerrada', 0, 1)");
  ASSERT_TRUE(s.Iniciar());
  VaciarAperturas();
  // There is no main window in this test, so the cards are told that there is no area to go into.
  AreaMDIFichas() = [] { return static_cast<QMdiArea*>(nullptr); };
  auto* f = TfrmFicha::CreateConId<TfrmTiendaPrueba>(nullptr, 1);
  MenuFicha(f);
  EXPECT_FALSE(f->mnuCambiarOptica->isEnabled()) << "nothing to pick with yet";

  RegistrarVentanasMarco();
  // The same card is used, and its menu has to be opened again for the entry to notice the service
  // registered meanwhile.
  MenuFicha(f);
  ASSERT_TRUE(f->mnuCambiarOptica->isEnabled());

  TRespondedorPrueba r;
  QList<qint64> ofrecidas;
  QString titulo;
  // Set before the entry is triggered, because the search dialog is answered while trigger is
  // still running.
  r.AlDialogo([&](QDialog* d) {
    titulo = d->windowTitle();
    TClientDataSet* ds = d->findChild<TGridDatos*>("gridDatos")->DataSet();
    for (int i = 0; i < ds->RecordCount(); ++i) ofrecidas << ds->ValueAt(i, ds->FieldByName("ID")->Index()).toLongLong();
    return Elegir(d, 201);
  });
  f->mnuCambiarOptica->trigger();
  EXPECT_EQ(titulo, "Buscar");
  // Sorted because the test is about which shops are offered, not about their order.
  std::sort(ofrecidas.begin(), ofrecidas.end());
  EXPECT_EQ(ofrecidas, (QList<qint64>{101, 201})) << "a hidden shop is not offered";
  EXPECT_EQ(f->PanelTienda->text(), "Zeta");
  // The panel shows the new name at once, but the row is checked only after saving.
  ASSERT_TRUE(f->Guardar(false));
  EXPECT_EQ(s.bd.Valor("SELECT ID_EMPRESA FROM TS_TIENDAS WHERE ID = 1").toLongLong(), 201);

  // Closing the search changes nothing.
  r.AlDialogo([](QDialog* d) {
    d->close();
    return d->result();
  });
  f->mnuCambiarOptica->trigger();
  // Back in browse state, the card has no edit pending, so a cancelled search cannot cause a later
  // save.
  EXPECT_EQ(f->cdsDatos->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(f->PanelTienda->text(), "Zeta");
  EXPECT_TRUE(r.Textos().isEmpty());

  f->CerrarConfirmando(false, false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  VaciarAperturas();
  // Emptying the registry also clears the service slots, not just the openers.
  EXPECT_FALSE(Servicios().Marco.ElegirOptica);
}

// The main window's "Abrir Cajón Portamonedas" through the frame's service: the bytes reach the
// drawer's device; a drawer that is set up and does not open says why; none set up says nothing.
TEST(VentanasMarco, TheDrawerServiceOpensItOrShowsWhyNot) {
  TSesionPrueba s;
  ASSERT_TRUE(s.Iniciar());
  VaciarAperturas();
  RegistrarVentanasMarco();
  ASSERT_TRUE(Servicios().Marco.AbrirCajon);
  TLentoraIni ini;
  QTemporaryDir dir;
  const QString dispositivo = dir.filePath("cajon");
  {
    // An ordinary file takes the place of the device. It is created beforehand, since a path that
    // does not exist is the failing case further down.
    QFile f(dispositivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // The setting holds decimal numbers: 27, 112 and 48 are 1b, 70 and 30 in hexadecimal, the three
  // bytes expected in the file.
  ASSERT_TRUE(ini.SetBytesCajon("27,112,48"));
  ASSERT_TRUE(ini.SetPuertoCajon(dispositivo));
  {
    // Each step has its own responder, so the messages of one are not counted in the next.
    TRespondedorPrueba r;
    Servicios().Marco.AbrirCajon();
    EXPECT_TRUE(r.Mensajes().empty());
    QFile f(dispositivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\x1b\x70\x30"));
  }
  {
    // This name is never created in the folder, so the opening fails, and the message must mention
    // it for the user to know which device is meant.
    ASSERT_TRUE(ini.SetPuertoCajon(dir.filePath("desenchufado")));
    TRespondedorPrueba r;
    Servicios().Marco.AbrirCajon();
    ASSERT_EQ(r.Mensajes().size(), 1u);
    EXPECT_EQ(r.Mensajes()[0].tipo, TipoMensaje::Error);
    EXPECT_TRUE(r.Mensajes()[0].texto.contains("desenchufado")) << r.Mensajes()[0].texto.toStdString();
  }
  {
    // Both the port and the queue are set to none. That counts as having no drawer, which is not
    // an error and must stay silent.
    ASSERT_TRUE(ini.SetPuertoCajon("(ninguno)"));
    ASSERT_TRUE(ini.SetColaCajon("(ninguna)"));
    TRespondedorPrueba r;
    Servicios().Marco.AbrirCajon();
    EXPECT_TRUE(r.Mensajes().empty());
  }
  VaciarAperturas();
}
