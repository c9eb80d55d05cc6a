// The action list and the registry of openers and services.
#include <gtest/gtest.h>

#include <QSet>
#include <QVariant>
#include <QWidget>

#include "frame/app/Acciones.h"
#include "frame/data/Aperturas.h"
#include "sales/core/Servicios.h"

namespace {

TEST(Acciones, OneHundredThirtyTwoActionsWithUniqueNamesAsStored) {
  const auto& t = TablaAcciones();
  // The count is exact, so adding or removing an action means changing this number as well.
  EXPECT_EQ(t.size(), 132u);
  QSet<QString> nombres;
  for (const TDefAccion& d : t) {
    const QString n = QString::fromLatin1(d.nombre);
    EXPECT_TRUE(n.startsWith("act")) << d.nombre;
    // Checked before inserting, so the second of two equal names is the one reported.
    EXPECT_FALSE(nombres.contains(n)) << "repeated " << d.nombre;
    nombres.insert(n);
    EXPECT_FALSE(QString::fromUtf8(d.titulo).isEmpty()) << d.nombre;
  }
  // The names are the keys of the stored rights, misspellings included.
  for (const char* n : {"actComras_FacturasAcreedores", "actRestEntidades_Transferencias", "act_Ventas_GestionFacturas",
                        "act_Ventas_FacturarVentas", "actUtils_Inf_LOPD", "actResEstadisticas_Ventas_Mensuales"})
    EXPECT_NE(BuscarAccion(n), nullptr) << n;
  // The spelling one would expect is not found. The search is exact, and correcting a name in the
  // table would cut it off from the rights stored under the old one.
  EXPECT_EQ(BuscarAccion("actComprasFacturasAcreedores"), nullptr);
}

TEST(Acciones, ShortcutsAndPlacesOfTheKeyedActions) {
  struct Caso {
    const char* nombre;
    const char* atajo;
    const char* menu;
    const char* titulo;
  };
  // In the menu path the levels are separated by ">", while the slash belongs to a caption:
  // "Ventas/Ingresos>Venta" has two levels. An empty path is used for "Salir". The last four rows
  // have no key and are here for their place and title.
  const Caso casos[] = {
      {"actArchivo_Salir", "Ctrl+S", "", "Salir"},
      {"actClientes_Gestion", "F6", "Clientes", "Gestión de Clientes"},
      {"actClientes_Nuevo", "F7", "Clientes", "Añadir Nuevo Cliente"},
      {"actVentas_Gafas", "Ctrl+G", "Ventas/Ingresos>Venta>Asistentes Ventas", "Gafas"},
      {"actVentas_Lentillas", "Ctrl+L", "Ventas/Ingresos>Venta>Asistentes Ventas", "Lentillas"},
      {"actVentas_Audifonos", "Ctrl+U", "Ventas/Ingresos>Venta>Asistentes Ventas", "Audífonos"},
      {"actVentas_VentaDirecta", "F10", "Ventas/Ingresos>Venta", "Venta Directa"},
      {"actVentas_Ventas", "F11", "Ventas/Ingresos>Gestión de Ventas", "Ventas"},
      {"act_Ventas_GestionFacturas", "F12", "Ventas/Ingresos>Facturas de Venta", "Gestión de Facturas"},
      {"actResCajas_AbrirCajon", "Ctrl+K", "Resultados>Caja", "Abrir Cajón Portamonedas"},
      {"actUtiles_Euroconversor", "Ctrl+E", "Útiles", "Euroconversor"},
      {"actUtiles_Fotos", "Ctrl+F", "Útiles", "Espejo Electrónico"},
      {"actAyuda_Ayuda", "F1", "Ayuda", "Ayuda"},
      {"actRestEntidades_Transferencias", "", "Resultados>Entidades Bancarias", "Transferencias"},
      {"actComras_FacturasAcreedores", "", "Compras/Gastos", "Facturas de Acreedores (Gastos)"},
      {"actUtils_Inf_LOPD", "", "Útiles>Plantillas en Blanco", "Ficha LOPD"},
      {"actTraspaso_LARCU", "", "Útiles>Servicio Técnico>Traspaso", "LARCU"},
  };
  int conAtajo = 0;
  // Looks at the first character of the shortcut, so an action without a key must have an empty
  // text and not a null pointer. The total of 13 equals the rows above that have a key, so a key
  // given to some other action is noticed.
  for (const TDefAccion& d : TablaAcciones()) conAtajo += *d.atajo ? 1 : 0;
  EXPECT_EQ(conAtajo, 13) << "only the actions above carry a key";
  for (const Caso& c : casos) {
    const TDefAccion* d = BuscarAccion(c.nombre);
    // Ends the test on an unknown name, since the pointer is used in the following lines.
    ASSERT_NE(d, nullptr) << c.nombre;
    EXPECT_STREQ(d->atajo, c.atajo) << c.nombre;
    // Menus and titles are compared as decoded UTF-8, because they contain accents.
    EXPECT_EQ(QString::fromUtf8(d->menu), QString::fromUtf8(c.menu)) << c.nombre;
    EXPECT_EQ(QString::fromUtf8(d->titulo), QString::fromUtf8(c.titulo)) << c.nombre;
  }
}

TEST(Aperturas, OpenersAreRegisteredReplacedAndRemovedByName) {
  VaciarAperturas();
  QStringList avisos;
  // The listener refers to local variables, so it must be taken out with its token before the test
  // returns.
  const int token = AvisarCambiosAperturas([&](const QString& n) { avisos << n; });
  int primera = 0, segunda = 0;
  EXPECT_FALSE(AbrirVentana("actClientes_Gestion")) << "nothing registered: nothing opens";
  RegistrarApertura("actClientes_Gestion", [&] { ++primera; });
  EXPECT_TRUE(HayApertura("actClientes_Gestion"));
  EXPECT_FALSE(HayApertura("actclientes_gestion")) << "names are exact";
  EXPECT_TRUE(AbrirVentana("actClientes_Gestion"));
  RegistrarApertura("actClientes_Gestion", [&] { ++segunda; });
  // The second registration has replaced the first: this opening raises only the second counter,
  // and the first stays at 1.
  EXPECT_TRUE(AbrirVentana("actClientes_Gestion"));
  EXPECT_EQ(primera, 1);
  EXPECT_EQ(segunda, 1);
  QuitarApertura("actClientes_Gestion");
  EXPECT_FALSE(HayApertura("actClientes_Gestion"));
  EXPECT_FALSE(AbrirVentana("actClientes_Gestion"));
  // Three notices: two registrations, the replacement included, and one removal. Opening a window,
  // or failing to, gives none.
  EXPECT_EQ(avisos, (QStringList{"actClientes_Gestion", "actClientes_Gestion", "actClientes_Gestion"}));

  // An opener that removes itself while it runs still completes.
  RegistrarApertura("actUtiles_Agenda", [&] { QuitarApertura("actUtiles_Agenda"); ++primera; });
  // The opener uses its captured counter after removing itself, so the function has to stay alive
  // until it returns, even though the registry no longer holds it. The counter going from 1 to 2
  // shows that it does.
  EXPECT_TRUE(AbrirVentana("actUtiles_Agenda"));
  EXPECT_EQ(primera, 2);
  QuitarAvisoAperturas(token);
  avisos.clear();
  RegistrarApertura("actUtiles_Agenda", [] {});
  // With the listener removed, a new registration is no longer told to it.
  EXPECT_TRUE(avisos.isEmpty());
  VaciarAperturas();
}

TEST(Aperturas, ServiceSlotsAndCardsByKey) {
  VaciarAperturas();
  int avisos = 0;
  const int token = AvisarCambiosAperturas([&](const QString&) { ++avisos; });
  EXPECT_FALSE(Ventas::Servicios().CreateVenta);
  int tipoVisto = 0;
  QVariant clienteVisto;
  // The slot is filled by plain assignment, and that alone must give a notice; testing whether it
  // was empty, just above, gave none.
  Ventas::Servicios().CreateVenta = [&](QWidget*, int tipo, const QVariant& cliente, std::function<void()>, TClientDataSet*,
                                        int, int) -> QWidget* {
    tipoVisto = tipo;
    clienteVisto = cliente;
    return nullptr;
  };
  EXPECT_EQ(avisos, 1) << "setting a slot tells the main window";
  ASSERT_TRUE(Ventas::Servicios().CreateVenta);
  // The values passed must arrive unchanged at the function in the slot.
  Ventas::Servicios().CreateVenta(nullptr, 6, QVariant(-1), {}, nullptr, -1, -1);
  EXPECT_EQ(tipoVisto, 6);
  EXPECT_EQ(clienteVisto.toInt(), -1);

  // A card that nobody has registered gives a null pointer and no error.
  EXPECT_EQ(AbrirFicha("TfrmVentas", {}), nullptr);
  QVariant idVisto;
  bool conCallback = false;
  // Used only for its address: getting this same pointer back proves that AbrirFicha returns what
  // the registered function made.
  QWidget marca;
  RegistrarFicha("TfrmVentas", [&](const TAperturaFicha& a) -> QWidget* {
    idVisto = a.id;
    conCallback = bool(a.alGuardar);
    return &marca;
  });
  TAperturaFicha a;
  a.id = qint64(4201);
  a.alGuardar = [] {};
  EXPECT_EQ(AbrirFicha("TfrmVentas", a), &marca);
  EXPECT_EQ(idVisto.toLongLong(), 4201);
  EXPECT_TRUE(conCallback);
  // One call removes the cards by key and the service slots together.
  VaciarAperturas();
  EXPECT_FALSE(HayFicha("TfrmVentas"));
  EXPECT_FALSE(Ventas::Servicios().CreateVenta);
  // The listener counts in a local variable, so it cannot be left registered after the test.
  QuitarAvisoAperturas(token);
}

}  // namespace
