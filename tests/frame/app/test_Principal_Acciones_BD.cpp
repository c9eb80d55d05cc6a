// The main window's actions: menus, availability by registered openers, rights handed to the
// window an action opens, the restricted and own actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QToolBar>

#include "dataset/TextoNumero.h"
#include "frame/app/Acciones.h"
#include "frame/app/Empleado_Validar.h"
#include "frame/app/Principal.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/IniFile.h"
#include "frame/data/Traduccion.h"
#include "report/Preview.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"
#include "sales/core/Servicios.h"

namespace {

// Drives the main window's actions and checks what reaches the other side: registered openers,
// service slots, message boxes and the menus themselves. The fixture starts a test session with
// its own database, creates the window and makes a level 2 employee current. Tests then write
// rights to the database, register openers that record the rights they are handed, and trigger
// actions by name. Openers, services and the current employee are global state, so they are set
// anew for each test.
const QString SinDerechos = "No tiene Derechos para acceder a esta Opción";

// The action list written out by hand, apart from the program's own table: name, menu path,
// caption (null for an action shown in no entry), shortcut and entry. An empty path means no
// visible menu entry. The three hidden import actions have no agreed names and are checked apart.
enum Entrada { Visible, Oculta, Desactivada };
// One row of the hand-written list, compared with the live QAction of the same name.
struct AccionEsperada {
  const char* nombre;
  // The steps are separated by '>' and compared after translation. For example "Resultados>Caja"
  // means the submenu Caja inside the top menu Resultados.
  const char* menu;
  const char* titulo;
  // An empty text gives an empty key sequence, so such a row also checks that the action has no
  // shortcut.
  const char* atajo;
  // Only Desactivada adds a check of its own. The other rows are judged by their menu path,
  // whatever this value says.
  Entrada entrada;
};
const AccionEsperada kAcciones[] = {
      {"actArchivo_Salir", "", nullptr, "Ctrl+S", Visible},
      {"actClientes_Gestion", "Clientes", "Gestión de Clientes", "F6", Visible},
      {"actClientes_Nuevo", "Clientes", "Añadir Nuevo Cliente", "F7", Visible},
      {"actClientes_Corporativos_Gestion", "Clientes>Clientes Corporativos", "Gestión de Clientes Corporativos", "", Visible},
      {"actClientes_Corporativos_Nuevo", "Clientes>Clientes Corporativos", "Añadir Nuevo Cliente Corporativo", "", Visible},
      {"actClientes_Corporativos_Empresas", "", nullptr, "", Visible},
      {"actClientes_Corporativos_Opticas", "", nullptr, "", Visible},
      {"actClientes_RegistroPrescripciones", "Clientes", "Registro de Prescripciones Ópticas", "", Visible},
      {"actMailings_ControlesLC", "Clientes>Mailings", "Controles L.C.", "", Visible},
      {"actMailings_ControlesOptometricos", "Clientes>Mailings", "Controles Optométricos", "", Visible},
      {"actMailings_ControlesAudiometrias", "", nullptr, "", Oculta},
      {"actMailings_Otros", "Clientes>Mailings", "Otros Mailings", "", Visible},
      {"actVentas_Gafas", "Ventas/Ingresos>Venta>Asistentes Ventas", "Gafas", "Ctrl+G", Visible},
      {"actVentas_Lentillas", "Ventas/Ingresos>Venta>Asistentes Ventas", "Lentillas", "Ctrl+L", Visible},
      {"actVentas_Audifonos", "", nullptr, "Ctrl+U", Oculta},
      {"actVentas_Venta", "Ventas/Ingresos>Venta", "Venta", "", Visible},
      {"actVentas_VentaDirecta", "Ventas/Ingresos>Venta", "Venta Directa", "F10", Visible},
      {"actVentas_Ventas", "Ventas/Ingresos>Gestión de Ventas", "Ventas", "F11", Visible},
      {"actVentas_Presupuestos", "Ventas/Ingresos>Gestión de Ventas", "Presupuestos", "", Visible},
      {"act_Ventas_GestionFacturas", "Ventas/Ingresos>Facturas de Venta", "Gestión de Facturas", "F12", Visible},
      {"act_Ventas_FacturarVentas", "Ventas/Ingresos>Facturas de Venta", "Facturar Ventas", "", Visible},
      {"actVentas_SeguimientoEncargos", "Ventas/Ingresos", "Seguimiento de Encargos", "", Visible},
      {"actVentas_Ingreso", "Ventas/Ingresos", "Ingreso", "", Visible},
      {"actProductos_Gestion", "Productos/Proveedores", "Gestión de Productos", "", Visible},
      {"actProductos_Stocks", "Productos/Proveedores", "Gestión de Stocks", "", Visible},
      {"actProductos_Comprados", "Productos/Proveedores", "Productos Comprados", "", Visible},
      {"actProductos_Vendidos", "Productos/Proveedores", "Productos Vendidos", "", Visible},
      {"actProductos_Transferencias", "Productos/Proveedores", "Transferencias", "", Visible},
      {"actProductos_Solicitudes", "Productos/Proveedores", "Solicitudes entre Ópticas", "", Visible},
      {"actProductos_Inventario", "Productos/Proveedores", "Inventario", "", Visible},
      {"actProductos_ImpresionEtiquetas", "Productos/Proveedores", "Impresión de Etiquetas", "", Visible},
      {"actProductos_TiendaWeb", "Productos/Proveedores", "Tienda Web", "", Visible},
      {"actProductos_PteValidar", "Productos/Proveedores", "Movimientos Pendientes de Validar", "", Visible},
      {"actProductos_InformacionMarca", "Productos/Proveedores", "Información Marca", "", Visible},
      {"actProductos_Proveedores", "Productos/Proveedores", "Proveedores", "", Visible},
      {"actProductos_Acreedores", "Productos/Proveedores", "Acreedores", "", Visible},
      {"actProdPromo_Personalizada", "Productos/Proveedores>Promociones", "Personalizada", "", Visible},
      {"actProdPromo_Productos", "", nullptr, "", Visible},
      {"actCompras_Pedidos", "Compras/Gastos", "Pedidos", "", Visible},
      {"actCompras_Albaranes", "Compras/Gastos", "Albaranes (Entrada de Productos)", "", Visible},
      {"actCompras_Abonos", "Compras/Gastos", "Abonos y Devoluciones", "", Visible},
      {"actCompras_FacturasProveedores", "Compras/Gastos", "Facturas de Proveedores (Compra)", "", Visible},
      {"actComras_FacturasAcreedores", "Compras/Gastos", "Facturas de Acreedores (Gastos)", "", Visible},
      {"actCompras_Prevision", "", "Previsión de Compras", "", Oculta},
      {"actCompras_Gasto", "Compras/Gastos", "Gasto", "", Visible},
      {"actResEntidades_Gestion", "Resultados>Entidades Bancarias", "Gestión", "", Visible},
      {"actResEntidades_OtrasEntradas", "Resultados>Entidades Bancarias", "Otras Entradas", "", Visible},
      {"actResEntidades_OtrasSalidas", "Resultados>Entidades Bancarias", "Otras Salidas", "", Visible},
      {"actRestEntidades_Transferencias", "Resultados>Entidades Bancarias", "Transferencias", "", Visible},
      {"actResCajas_Gestion", "Resultados>Caja", "Gestión", "", Visible},
      {"actResCajas_Diario", "Resultados>Caja", "Diario", "", Visible},
      {"actResCajas_OtrasEntradas", "Resultados>Caja", "Otras Entradas", "", Visible},
      {"actResCajas_OtrasSalidas", "Resultados>Caja", "Otras Salidas", "", Visible},
      {"actResCajas_Transferencias", "Resultados>Caja", "Transferencias", "", Visible},
      {"actResCajas_AbrirCajon", "Resultados>Caja", "Abrir Cajón Portamonedas", "Ctrl+K", Visible},
      {"actResCajas_Resumen", "", nullptr, "", Visible},
      {"actResContables_Libro", "", nullptr, "", Oculta},
      {"actResContables_Cerrar", "", nullptr, "", Oculta},
      {"actResContables_InformesCierre", "", nullptr, "", Oculta},
      {"actResEstadisticas", "Resultados>Estadísticas", "Estadísticas", "", Visible},
      {"actResEstadisticas_Ventas", "Resultados>Estadísticas", "Ventas", "", Visible},
      {"actResEstadisticas_Ventas_Cobros", "Resultados>Estadísticas", "Ventas Cobros", "", Visible},
      {"actResEstadisticas_Ventas_Mensuales", "", nullptr, "", Oculta},
      {"actResEstadisticas_Ventas_Vendedor", "Resultados>Estadísticas", "Estadísticas por Vendedor", "", Visible},
      {"actResultadosCubo_Compras", "Resultados>Cubo de Decisiones", "Compras", "", Visible},
      {"actResultadosCubo_Ventas", "Resultados>Cubo de Decisiones", "Ventas", "", Visible},
      {"actResInf_FormasPago", "Resultados>Informes", "Diario Formas de Pago", "", Visible},
      {"actResInf_DiarioCaja", "Resultados>Informes", "Diario de Caja", "", Visible},
      {"actResInf_ResumenVentas", "Resultados>Informes", "Resumen Ventas", "", Visible},
      {"actResInf_Tickets", "Resultados>Informes", "Resumen Tickets (Ventas Directas)", "", Visible},
      {"actResInf_TicketsContab", "Resultados>Informes", "Tickets Contabilizados", "", Visible},
      {"actResInf_FacturasVenta", "Resultados>Informes", "Resumen Facturas Venta", "", Visible},
      {"actResInf_FacturasCompra", "Resultados>Informes", "Resumen Facturas Compra", "", Visible},
      {"actResInf_DiarioFacturacion", "Resultados>Informes", "Diario de Facturación", "", Visible},
      {"actResInf_CajaFacturacion", "Resultados>Informes", "Caja Facturación", "", Visible},
      {"actResInf_IVAVentas", "Resultados>Informes", "IVA REPERCUTIDO", "", Visible},
      {"actResInf_IVACompras", "Resultados>Informes", "IVA SOPORTADO", "", Visible},
      {"actResultados_DiarioVentas", "Resultados", "Diario de Ventas", "", Visible},
      {"actResEntidades_Movimientos", "Resultados", "Diario Movimientos", "", Visible},
      {"actResultados_Previsiones", "Resultados", "Previsiones", "", Visible},
      {"actResultados_TraspasoContable", "Resultados", "Traspaso Contable", "", Visible},
      {"actAux_Empleados", "Auxiliares", "Empleados", "", Visible},
      {"actAux_Fichar", "Auxiliares", "Empleados - Fichar", "", Visible},
      {"actAux_InformeFichar", "Auxiliares", "Empleados - Informe de Fichado", "", Visible},
      {"actAux_Oftalmologos", "Auxiliares", "Oftalmólogos y Colaboradores", "", Visible},
      {"actAux_DatosOptica", "Auxiliares", "Datos de la Óptica", "", Visible},
      {"actAux_AnomaliasContactologia", "Auxiliares", "Anomalías de Contactología", "", Visible},
      {"actAux_MotivosDescuentos", "Auxiliares", "Motivos de Descuentos en Ventas", "", Visible},
      {"actAuxCP_Provincias", "Auxiliares>Códigos Postales", "Provincias", "", Visible},
      {"actAuxCP_Poblaciones", "Auxiliares>Códigos Postales", "Poblaciones", "", Visible},
      {"actAuxCP_Callejero", "Auxiliares>Códigos Postales", "Callejero", "", Visible},
      {"actUtilesSistema_Backup", "Auxiliares>Copias de Seguridad", "Realizar Copia de Seguridad", "", Visible},
      {"actUtilesSistema_Restore", "Auxiliares>Copias de Seguridad", "Restaurar Copia de Seguridad", "", Visible},
      {"actAux_HistoricoSesiones", "Auxiliares", "Histórico de Sesiones", "", Visible},
      {"actAux_HistoricoAccesos", "Auxiliares", "Histórico de Accesos", "", Visible},
      {"actUtiles_ConfigSeguridad", "Auxiliares", "Configurar Niveles de Acceso", "", Visible},
      {"actUtiles_ServicioTecnico", "Útiles", "Servicio Técnico Remoto", "", Visible},
      {"actUtiles_SAT_Consulta", "Útiles>Servicio Técnico", "Consultas", "", Visible},
      {"actUtiles_SAT_Scripts", "Útiles>Servicio Técnico", "Scripts", "", Visible},
      {"actTraspaso_LARCU", "Útiles>Servicio Técnico>Traspaso", "LARCU", "", Visible},
      {"actUtilesVer_MinimizarTodos", "Útiles>Ver", "Minimizar Todos", "", Visible},
      {"actUtilesVer_RestaurarTodos", "Útiles>Ver", "Restaurar Todos", "", Visible},
      {"actUtilesVer_ReOrganizar", "Útiles>Ver", "Re-Organizar iconos", "", Visible},
      {"actUtilesVer_Cascada", "Útiles>Ver", "Cascada", "", Visible},
      {"actUtiles_Agenda", "Útiles", "Agenda", "", Visible},
      {"actUtiles_CorreoElectronico", "Útiles", "Gestión de Correos Electrónicos", "", Visible},
      {"actUtiles_Euroconversor", "Útiles", "Euroconversor", "Ctrl+E", Visible},
      {"actUtiles_LentesOftalmicas", "Útiles", "Lentes Oftálmicas", "", Visible},
      {"actUtiles_SMS", "Útiles", "Envío de SMS", "", Visible},
      {"actUtiles_SMS_Historico", "Útiles", "Histórico de envíos SMS", "", Visible},
      {"actUtiles_CamarasIP", "Útiles", "Control de Cámaras IP", "", Visible},
      {"actUtiles_Fotos", "Útiles", "Espejo Electrónico", "Ctrl+F", Visible},
      {"actUtiles_ConfigFotos", "", nullptr, "", Visible},
      {"actUtiles_PE_PratsOnLine", "Útiles>Pedido Electrónico", "PRATS OnLine", "", Visible},
      {"actUtiles_PE_HOYALOG", "Útiles>Pedido Electrónico", "HOYALOG", "", Visible},
      {"actUtiles_PE_HispanoLab", "Útiles>Pedido Electrónico", "HispanoLab", "", Visible},
      {"actUtils_Inf_Resguardo", "Útiles>Plantillas en Blanco", "Resguardo Venta", "", Visible},
      {"actUtils_Inf_Optometria", "Útiles>Plantillas en Blanco", "Ficha Optometría", "", Visible},
      {"actUtils_Inf_Queratometria", "Útiles>Plantillas en Blanco", "Ficha Queratometría", "", Visible},
      {"actUtils_Inf_Audiometria", "Útiles>Plantillas en Blanco", "Ficha Audiometría", "", Visible},
      {"actUtils_Inf_LOPD", "Útiles>Plantillas en Blanco", "Ficha LOPD", "", Visible},
      {"actUtiles_CorregirErrores", "Útiles", "Corregir Errores de la Base de Datos", "", Visible},
      {"actUtiles_Configuracion", "Útiles", "Configuración", "", Visible},
      {"actAyuda_Ayuda", "Ayuda", "Ayuda", "F1", Visible},
      {"actAyuda_Impresion", "Ayuda", "Ayuda (para Impresión)", "", Visible},
      {"actAyuda_VerNoticias", "Ayuda", "Ver Noticias", "", Visible},
      {"actAyuda_Presentacion", "Ayuda", "Presentación del Programa", "", Visible},
      {"actAyuda_Actualizaciones", "Ayuda", "Buscar Actualizaciones", "", Visible},
      {"actAyuda_AcercaDe", "Ayuda", "Acerca De", "", Visible},
};
constexpr int kAccionesSinNombre = 3;

class PrincipalAcciones : public ::testing::Test {
 protected:
  // Openers left by an earlier test are cleared first, and the session must be running before the
  // window is created on it.
  void SetUp() override {
    VaciarAperturas();
    ASSERT_TRUE(sesion.Iniciar());
    principal = new TfrmPrincipal();
    Empleado(2, 7);
  }
  // The window is deleted by hand because it has no parent. Clearing the openers afterwards drops
  // the lambdas that hold this fixture's address before the fixture goes away.
  void TearDown() override {
    delete principal.data();
    VaciarAperturas();
  }
  // Sets the two globals that decide who is asking: the access level, and the employee's id, where
  // -1 is the technical service.
  static void Empleado(int nivel, qint64 id) {
    NivelSeguridad = nivel;
    IdEmpleado = id;
  }
  // The six flags follow the order of TDerechos, so {1, 0, 1, 0, 0, 0} is expected back as {true,
  // false, true, false, false, false}. The first is the right to consult, which lets an action run
  // at all where it checks its own rights.
  void Derechos(const char* accion, int nivel, std::array<int, 6> d) {
    sesion.bd.Ejecutar("EXECUTE PROCEDURE SEG_Actualiza(?, ?, ?, ?, ?, ?, ?, ?)",
                       {accion, nivel, d[0], d[1], d[2], d[3], d[4], d[5]});
    // The rights already loaded would not show the row just written, so they are read again before
    // the test goes on.
    sesion.data->RefrescarSeguridad();
  }
  // Registers an opener that records the rights a card created now would get.
  void Registrar(const QString& accion) {
    RegistrarApertura(accion, [this, accion] {
      abiertas << accion;
      // The provider is asked while the opener runs, because the rights are on offer only during
      // that call. The two lists grow together, one entry for each opening.
      vistos.push_back(ProveedorDerechosFicha()());
    });
  }
  QAction* Accion(const char* n) { return principal->Accion(QString::fromLatin1(n)); }
  // Walks down from the menu bar one step of the path at a time, comparing translated captions. It
  // returns null as soon as a step has no submenu of that name, and also for an empty path.
  QMenu* Menu(const QStringList& ruta) {
    QList<QAction*> nivel = principal->menuBar()->actions();
    QMenu* m = nullptr;
    for (const QString& parte : ruta) {
      m = nullptr;
      for (QAction* a : nivel)
        if (a->menu() && a->text() == _(parte)) m = a->menu();
      if (!m) return nullptr;
      nivel = m->actions();
    }
    return m;
  }

  TSesionPrueba sesion;
  QPointer<TfrmPrincipal> principal;
  QStringList abiertas;
  std::vector<TDerechos> vistos;
};

// Compares in both directions: each listed action must exist as described, and then each action
// found in the window must be in the list or be one of the unnamed ones. The second pass catches
// an action added to the program but not to the list.
TEST_F(PrincipalAcciones, EveryActionHasItsNameCaptionShortcutAndMenu) {
  // An action on the toolbar alone does not count as a menu entry, which is why the objects it is
  // attached to are searched for a QMenu.
  auto entradaVisible = [](QAction* a) {
    if (!a->isVisible()) return false;
    for (QObject* o : a->associatedObjects())
      if (qobject_cast<QMenu*>(o)) return true;
    return false;
  };
  QSet<QString> esperadas;
  for (const AccionEsperada& e : kAcciones) {
    SCOPED_TRACE(e.nombre);
    esperadas << QString::fromLatin1(e.nombre);
    QAction* a = principal->findChild<QAction*>(e.nombre);
    ASSERT_NE(a, nullptr) << "found by name, as the rights editor does";
    // The lookup by object name and the window's own lookup must give the same object, or rights
    // and captions could be applied to different actions.
    EXPECT_EQ(Accion(e.nombre), a);
    if (e.titulo) {
      EXPECT_EQ(a->text(), _(e.titulo));
    }
    EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(e.atajo)));
    // A row without a path only has to stay out of the menus. It may still be visible on the
    // toolbar, so the action's own visibility is not tested.
    if (!*e.menu) {
      EXPECT_FALSE(entradaVisible(a));
      continue;
    }
    QMenu* m = Menu(QString::fromUtf8(e.menu).split('>'));
    ASSERT_NE(m, nullptr) << e.menu;
    EXPECT_TRUE(m->actions().contains(a));
    EXPECT_TRUE(a->isVisible());
    if (e.entrada == Desactivada) {
      // Registering the opener removes the other reason for being disabled, so what remains is the
      // action's own setting. The opener is taken away again to leave the later rows unaffected.
      Registrar(QString::fromLatin1(e.nombre));
      EXPECT_FALSE(a->isEnabled()) << "disabled even with its window registered";
      QuitarApertura(QString::fromLatin1(e.nombre));
    }
  }
  // The names go into a set, so a name listed twice would make this number too small.
  EXPECT_EQ(esperadas.size(), 129);

  // Every action of the window is one of those, or one of the unnamed import actions, which
  // show in no menu; every menu entry of an action sits where the list puts it.
  int sinNombre = 0;
  for (QAction* a : principal->findChildren<QAction*>()) {
    const QString n = a->objectName();
    // The language actions share the prefix but are not part of the list, and entries such as
    // mnuSalir are checked separately below.
    if (!n.startsWith("act") || n.startsWith("actIdioma")) continue;
    SCOPED_TRACE(n.toStdString());
    if (!esperadas.contains(n)) {
      ++sinNombre;
      EXPECT_FALSE(entradaVisible(a));
    }
  }
  EXPECT_EQ(sinNombre, kAccionesSinNombre);
  // A std::function is used because the lambda calls itself for each submenu. It builds the path
  // with '>' on the way down, so it can be compared directly with the text in the list.
  std::function<void(QMenu*, const QString&)> recorrer = [&](QMenu* m, const QString& ruta) {
    for (QAction* a : m->actions()) {
      if (a->menu()) {
        recorrer(a->menu(), ruta.isEmpty() ? a->text() : ruta + '>' + a->text());
        continue;
      }
      const QString n = a->objectName();
      if (!n.startsWith("act") || n.startsWith("actIdioma") || !a->isVisible()) continue;
      const auto* e = std::find_if(std::begin(kAcciones), std::end(kAcciones),
                                   [&](const AccionEsperada& x) { return n == QLatin1String(x.nombre); });
      // On failure this leaves only the current call of the lambda, which is enough to keep e from
      // being read past the end of the table.
      ASSERT_NE(e, std::end(kAcciones)) << n.toStdString() << " in " << ruta.toStdString();
      EXPECT_EQ(ruta, QString::fromUtf8(e->menu)) << n.toStdString();
    }
  };
  for (QAction* a : principal->menuBar()->actions())
    if (a->menu()) recorrer(a->menu(), a->text());
  QStringList arriba;
  for (QAction* a : principal->menuBar()->actions()) arriba << a->text();
  // Compares the whole bar, so a menu that is added, lost or moved fails here even if its entries
  // are right.
  EXPECT_EQ(arriba, (QStringList{"Archivo", "Clientes", "Ventas/Ingresos", "Productos/Proveedores", "Compras/Gastos",
                                 "Resultados", "Auxiliares", "Útiles", "Ayuda"}));
  auto* salir = principal->findChild<QAction*>("mnuSalir");
  auto* cambiar = principal->findChild<QAction*>("mnuCambiarUsuario");
  ASSERT_TRUE(salir && cambiar);
  EXPECT_EQ(Menu({"Archivo"})->actions(), (QList<QAction*>{salir, cambiar}));
  EXPECT_EQ(salir->shortcut(), QKeySequence("Ctrl+S"));
  EXPECT_EQ(cambiar->shortcut(), QKeySequence(Qt::Key_F8));
  ASSERT_NE(Menu({"Útiles", "Idioma", "Idioma de la Base de Datos"}), nullptr);
  EXPECT_EQ(Menu({"Útiles", "Idioma"})->actions().size(), 8 + 2);
}

// Walks the program's own action table and applies the rule for each kind of action. Enabling must
// follow registration at once in both directions, without reopening a menu or recreating the
// window.
TEST_F(PrincipalAcciones, AnActionIsEnabledExactlyWhileWhatItOpensIsRegistered) {
  for (const TDefAccion& d : TablaAcciones()) {
    SCOPED_TRACE(d.nombre);
    QAction* a = Accion(d.nombre);
    switch (d.tipo) {
      case TTipoAccion::Apertura:
        EXPECT_FALSE(a->isEnabled());
        Registrar(QString::fromLatin1(d.nombre));
        // An action the table marks as disabled stays so even with an opener; the others become
        // enabled.
        EXPECT_EQ(a->isEnabled(), !d.desactivada);
        QuitarApertura(QString::fromLatin1(d.nombre));
        EXPECT_FALSE(a->isEnabled());
        break;
      case TTipoAccion::Servicio:
        EXPECT_FALSE(a->isEnabled()) << "its service is not there yet";
        break;
      case TTipoAccion::Propia:
        // Blank forms wait for their template in the reports folder (none here).
        EXPECT_EQ(a->isEnabled(), !QByteArray(d.nombre).startsWith("actUtils_Inf_"));
        break;
      case TTipoAccion::Ninguno:
        EXPECT_FALSE(a->isEnabled());
        // Triggering a disabled QAction does nothing. The empty list of openings checked after the
        // loop confirms that nothing ran.
        a->trigger();
        break;
    }
  }
  EXPECT_TRUE(abiertas.isEmpty());
  // Service actions follow their slot.
  Servicios().Resultados.CreateEntradaCaja = [](QWidget*, const QVariant&, std::function<void()>, TClientDataSet*) -> QWidget* {
    return nullptr;
  };
  EXPECT_TRUE(Accion("actVentas_Ingreso")->isEnabled());
  // The expense entry uses another slot, CreateSalidaCaja, so filling the income slot must not
  // enable it.
  EXPECT_FALSE(Accion("actCompras_Gasto")->isEnabled());
  Servicios().Marco.CopiaSeguridad = [] {};
  EXPECT_TRUE(Accion("actUtilesSistema_Backup")->isEnabled());
  // This clears the service slots along with the openers, and both actions must notice it.
  VaciarAperturas();
  EXPECT_FALSE(Accion("actVentas_Ingreso")->isEnabled());
  EXPECT_FALSE(Accion("actUtilesSistema_Backup")->isEnabled());
}

// The rights belong to one execution. Triggering an action makes them available to the window it
// opens, and afterwards no action is left pending, so a window opened some other way cannot pick
// them up.
TEST_F(PrincipalAcciones, ExecutingAnActionHandsItsRightsOnceToTheWindowItOpens) {
  Derechos("actClientes_Gestion", 2, {1, 0, 1, 0, 0, 0});
  Derechos("actProductos_Gestion", 2, {1, 1, 0, 0, 1, 0});
  struct Caso {
    const char* accion;
    int nivel;
    TDerechos esperados;
  };
  // Level 2 gets what its rows say, and nothing for an action without a row. Level 5 gets every
  // right without a row. The last case shows that the rows written for level 2 do not serve level
  // 1.
  const Caso casos[] = {
      {"actClientes_Gestion", 2, {true, false, true, false, false, false}},
      {"actProductos_Gestion", 2, {true, true, false, false, true, false}},
      {"actAux_Empleados", 2, TDerechos::Ninguno()},  // no row for the level
      {"actAux_Empleados", 5, TDerechos::Todos()},
      {"actClientes_Gestion", 1, TDerechos::Ninguno()},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.accion);
    Empleado(c.nivel, 7);
    Registrar(c.accion);
    vistos.clear();
    Accion(c.accion)->trigger();
    // The opener runs even for an employee without rights, who is handed an empty set; refusing is
    // left to the window it opens.
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0], c.esperados);
    EXPECT_EQ(principal->AccionEjecutada(), QString()) << "handed over once";
  }
  // A list reads them through the main window the same way.
  Empleado(2, 7);
  TDerechos leidos;
  // Takes the place of the opener registered in the loop. It receives the rights through six
  // reference arguments instead of the provider, and both ways must give the same values.
  RegistrarApertura("actProductos_Gestion", [&] {
    principal->ObtenerDerechos(leidos.Consultar, leidos.Modificar, leidos.Alta, leidos.Eliminar, leidos.Imprimir,
                               leidos.CambioOptica);
  });
  Accion("actProductos_Gestion")->trigger();
  EXPECT_EQ(leidos, (TDerechos{true, true, false, false, true, false}));
}

// No rights are written for these three actions, so only the level and the id can decide whether
// their openers run.
TEST_F(PrincipalAcciones, RestrictedOpenersRunOnlyForTheirEmployees) {
  struct Caso {
    int nivel;
    qint64 id;
    bool configuracion;
    bool sat;
  };
  // Configuration opens for level 5 or for id -1, and the two technical entries for id -1 alone.
  // So 5/7 opens only the first, 2/-1 opens all three, and 4/8 opens none.
  const Caso casos[] = {{5, 7, true, false}, {2, -1, true, true}, {3, 7, false, false}, {4, 8, false, false}, {5, -1, true, true}};
  for (const char* n : {"actUtiles_Configuracion", "actUtiles_SAT_Consulta", "actUtiles_SAT_Scripts"}) Registrar(n);
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.nivel << "/" << c.id);
    Empleado(c.nivel, c.id);
    // The openers stay registered for the whole loop, so the record is emptied before each case.
    abiertas.clear();
    TRespondedorPrueba r;
    Accion("actUtiles_Configuracion")->trigger();
    Accion("actUtiles_SAT_Consulta")->trigger();
    Accion("actUtiles_SAT_Scripts")->trigger();
    EXPECT_EQ(abiertas.contains("actUtiles_Configuracion"), c.configuracion);
    EXPECT_EQ(abiertas.contains("actUtiles_SAT_Consulta"), c.sat);
    EXPECT_EQ(abiertas.contains("actUtiles_SAT_Scripts"), c.sat);
    EXPECT_TRUE(r.Mensajes().empty()) << "silently";
  }
}

// An employee normally receives exactly the rights of the row for their level. Level 5 or id -1
// replaces them with the full set, whether or not a row exists.
TEST_F(PrincipalAcciones, EveryRightIsForcedOnlyForTheAdministratorOrTheTechnicalService) {
  Derechos("actUtiles_ServicioTecnico", 2, {1, 0, 0, 0, 0, 0});
  Derechos("actAyuda_VerNoticias", 2, {1, 0, 0, 0, 1, 0});
  Registrar("actUtiles_ServicioTecnico");
  Registrar("actAyuda_VerNoticias");
  struct Caso {
    const char* accion;
    int nivel;
    qint64 id;
    TDerechos esperados;
  };
  // Rows exist for level 2 only. News at level 3 therefore opens with no rights for employee 7 and
  // with all of them for id -1.
  const Caso casos[] = {
      {"actUtiles_ServicioTecnico", 2, 7, {true, false, false, false, false, false}},
      {"actUtiles_ServicioTecnico", 2, -1, TDerechos::Todos()},
      {"actUtiles_ServicioTecnico", 5, 7, TDerechos::Todos()},
      {"actAyuda_VerNoticias", 2, 7, {true, false, false, false, true, false}},
      {"actAyuda_VerNoticias", 3, 7, TDerechos::Ninguno()},
      {"actAyuda_VerNoticias", 3, -1, TDerechos::Todos()},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.accion << " " << c.nivel << "/" << c.id);
    Empleado(c.nivel, c.id);
    vistos.clear();
    Accion(c.accion)->trigger();
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0], c.esperados);
  }
  // Remote support is refused outright without its consult right.
  Empleado(3, 7);
  vistos.clear();
  TRespondedorPrueba r;
  Accion("actUtiles_ServicioTecnico")->trigger();
  // Unlike the news entry, which opens with an empty set at this same level, remote support stops
  // before its opener and shows the refusal.
  EXPECT_TRUE(vistos.empty());
  EXPECT_EQ(r.Textos(), QStringList{SinDerechos});
}

// These actions start a service or a program, so no window is there to check the rights it is
// handed. The action itself must refuse, and it must do so before anything is started or any
// setting is written.
TEST_F(PrincipalAcciones, ActionsThatOpenNoWindowCheckTheirOwnRights) {
  int cajon = 0, copias = 0, prats = 0;
  Servicios().Marco.AbrirCajon = [&] { ++cajon; };
  Servicios().Marco.CopiaSeguridad = [&] { ++copias; };
  // Only the expected maker is counted, so a call with another one leaves the counter at 0.
  Servicios().Compras.AbrirProgramaFabricante = [&](TFabricantePedido f) { if (f == TFabricantePedido::Prats) ++prats; };
  const char* acciones[] = {"actResCajas_AbrirCajon", "actUtilesSistema_Backup", "actUtiles_PE_PratsOnLine",
                            "actTraspaso_LARCU", "actUtiles_LentesOftalmicas", "actIdioma_fr", "actIdiomaBBDD_ca"};
  {
    TRespondedorPrueba r;
    for (const char* a : acciones) {
      QAction* q = principal->findChild<QAction*>(a);
      ASSERT_NE(q, nullptr) << a;
      q->trigger();
    }
    // The seven actions are triggered at level 2 without any rows, so the refusal must appear
    // seven times and nothing else may be shown.
    EXPECT_EQ(r.Textos(), QStringList(std::size(acciones), SinDerechos));
    EXPECT_EQ(cajon + copias + prats, 0);
    EXPECT_TRUE(TIniFile(sesion.ini).ReadString("Varios", "Idioma").isEmpty() ||
                TIniFile(sesion.ini).ReadString("Varios", "Idioma") != "fr");
  }
  Derechos("actResCajas_AbrirCajon", 2, {1, 0, 0, 0, 0, 0});
  Derechos("actUtilesSistema_Backup", 2, {1, 0, 0, 0, 0, 0});
  Derechos("actUtiles_PE_PratsOnLine", 2, {1, 0, 0, 0, 0, 0});
  TRespondedorPrueba r;
  // Only the backup asks a question. The first run is answered no and must leave the counter at 0;
  // the second is answered yes.
  r.Respuestas({Respuesta::No, Respuesta::Si});
  Accion("actResCajas_AbrirCajon")->trigger();
  Accion("actUtiles_PE_PratsOnLine")->trigger();
  Accion("actUtilesSistema_Backup")->trigger();
  EXPECT_EQ(copias, 0) << "answered no";
  TDerechos enLaCopia;
  // The slot is replaced between the two runs so that the second also records the rights on offer
  // while the service is working.
  Servicios().Marco.CopiaSeguridad = [&] { ++copias; enLaCopia = ProveedorDerechosFicha()(); };
  Accion("actUtilesSistema_Backup")->trigger();
  EXPECT_EQ(cajon, 1);
  EXPECT_EQ(prats, 1);
  EXPECT_EQ(copias, 1);
  EXPECT_EQ(enLaCopia, (TDerechos{true, false, false, false, false, false})) << "not forced below the administrator";
  // Exactly two questions, one for each backup attempt, also shows that the drawer and the maker's
  // program ran without asking or warning.
  EXPECT_EQ(r.Textos(), QStringList(2, "Este proceso puede durar varios minutos.\n¿Desea seguir realizando la Copia de seguridad?"));
}

// The services are replaced by functions that check their arguments. Four entries share one sale
// service and differ only in the type number they pass.
TEST_F(PrincipalAcciones, SalesAndTillEntriesCallTheirServicesWithTheFixedArguments) {
  std::vector<int> tipos;
  // An entry starts a fresh sale: no owner, no customer (-1), nothing to call after saving and no
  // dataset to follow. The checks sit inside the function, so they apply to each of the four
  // calls.
  Ventas::Servicios().CreateVenta = [&](QWidget* owner, int tipo, const QVariant& cliente, std::function<void()> alGuardar,
                                        TClientDataSet* nav, int opt, int que) -> QWidget* {
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(cliente.toInt(), -1);
    EXPECT_FALSE(alGuardar);
    EXPECT_EQ(nav, nullptr);
    EXPECT_EQ(opt, -1);
    EXPECT_EQ(que, -1);
    tipos.push_back(tipo);
    return nullptr;
  };
  QWidget* duenoSalida = nullptr;
  // Starts with a value so that the null found at the end must have come from the call.
  QVariant cuenta = 5;
  Servicios().Resultados.CreateSalidaCaja = [&](QWidget* o, const QVariant& c, std::function<void()>, TClientDataSet*) -> QWidget* {
    duenoSalida = o;
    cuenta = c;
    return nullptr;
  };
  // Level 5 has every right, so no rows are needed for these entries to run.
  Empleado(5, 7);
  for (const char* a : {"actVentas_Gafas", "actVentas_Lentillas", "actVentas_Venta", "actVentas_VentaDirecta"}) {
    ASSERT_TRUE(Accion(a)->isEnabled()) << a;
    Accion(a)->trigger();
  }
  // The numbers follow the order of the triggers: glasses 1, lenses 2, sale 4 and direct sale 6. A
  // swapped pair would give the same set but another order, and fail.
  EXPECT_EQ(tipos, (std::vector<int>{1, 2, 4, 6}));
  Accion("actCompras_Gasto")->trigger();
  // The expense window is owned by the main window, while the sale service above receives no
  // owner.
  EXPECT_EQ(duenoSalida, principal.data());
  EXPECT_TRUE(cuenta.isNull());
}

// Three entries call the same service and are told apart only by its argument, so each is
// triggered alone and must pass its own value.
TEST_F(PrincipalAcciones, EachMakersProgramEntryStartsThatMakersProgram) {
  std::vector<TFabricantePedido> pedidos;
  Servicios().Compras.AbrirProgramaFabricante = [&](TFabricantePedido f) { pedidos.push_back(f); };
  const std::pair<const char*, TFabricantePedido> entradas[] = {{"actUtiles_PE_PratsOnLine", TFabricantePedido::Prats},
                                                                {"actUtiles_PE_HOYALOG", TFabricantePedido::Hoya},
                                                                {"actUtiles_PE_HispanoLab", TFabricantePedido::Hispano}};
  for (const auto& [accion, fabricante] : entradas) {
    SCOPED_TRACE(accion);
    Derechos(accion, 2, {1, 0, 0, 0, 0, 0});
    // Emptied for each entry, so the comparison below also fails if one trigger calls the service
    // twice.
    pedidos.clear();
    ASSERT_TRUE(Accion(accion)->isEnabled());
    Accion(accion)->trigger();
    EXPECT_EQ(pedidos, std::vector<TFabricantePedido>{fabricante});
  }
  // Without the service no entry pretends to start anything.
  Servicios().Compras.AbrirProgramaFabricante = nullptr;
  for (const auto& e : entradas) EXPECT_FALSE(Accion(e.first)->isEnabled()) << e.first;
}

// Prepares one sale that still has work pending, so that leaving the program asks whether to look
// at it. Answering yes must open the follow-up window through the normal action, with its rights,
// and cancel the exit.
TEST_F(PrincipalAcciones, TheExitOffersTheJobBoardThroughItsRegisteredAction) {
  sesion.bd.Ejecutar("insert into PR_PROVEEDORES (ID, PRV_NOMBRE_COMERCIAL, PRV_RAZON_SOCIAL) values (900, 'Prov', 'Prov')");
  // The sale belongs to the current shop, is neither cancelled nor hidden, and is not excluded
  // from follow-up. Its product line, added next, is marked to be ordered from the supplier.
  sesion.bd.Ejecutar("insert into VT_VENTAS (ID, ID_EMPRESA, VTA_VENTA, VTA_ANULADA, VTA_OCULTO, VTA_ENCARGO_NO_SEGUIMIENTO) "
                     "values (1, ?, 1, 0, 0, 0)", {IdOptica});
  sesion.bd.Ejecutar("insert into VT_PRODUCTOS (ID_LINEA, VPR_VTA_ID, VPR_PRV_ID, VPR_PEDIR) values (10, 1, 900, 1)");
  Derechos("actVentas_SeguimientoEncargos", 2, {1, 1, 0, 0, 0, 0});
  Registrar("actVentas_SeguimientoEncargos");
  TRespondedorPrueba r;
  r.Respuestas({Respuesta::Si});
  principal->actSalirExecute();
  EXPECT_EQ(abiertas, QStringList{"actVentas_SeguimientoEncargos"});
  // The question must lead through the action, not straight to the opener; otherwise the rights
  // written for level 2 would not arrive here.
  ASSERT_EQ(vistos.size(), 1u);
  EXPECT_EQ(vistos[0], (TDerechos{true, true, false, false, false, false}));
  EXPECT_FALSE(principal.isNull()) << "the program stays open";
}

// Each blank form depends on a template file in the Reports folder. The test goes through the
// three states of that file: absent, present but unreadable as a report, and good.
TEST_F(PrincipalAcciones, BlankTemplatesPreviewAnEmptyFormAndOnlyTheConsentFormReportsAFailure) {
  // The person opens the submenu, as before choosing an entry.
  auto abrirSubmenu = [this] {
    for (QObject* o : Accion("actUtils_Inf_Resguardo")->associatedObjects())
      if (auto* menu = qobject_cast<QMenu*>(o)) {
        // Showing the menu makes Qt emit aboutToShow, and the entries' state is brought up to date
        // when the submenu opens. It is closed at once because only that signal matters here.
        menu->popup(QPoint(0, 0));
        menu->close();
      }
  };
  // Without their templates in the folder the entries are not offered.
  abrirSubmenu();
  for (const char* a : {"actUtils_Inf_Resguardo", "actUtils_Inf_Optometria", "actUtils_Inf_Queratometria",
                        "actUtils_Inf_Audiometria", "actUtils_Inf_LOPD"})
    EXPECT_FALSE(Accion(a)->isEnabled()) << a;
  QDir().mkpath(sesion.bd.Carpeta() + "Reports");
  auto escribir = [this](const char* nombre, const QByteArray& contenido) {
    QFile f(sesion.bd.Carpeta() + "Reports/" + nombre);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenido);
  };
  // The file exists, which is enough for the entry to be offered, but its band type is not a known
  // one, so loading fails only when the form is requested.
  const QByteArray danada = "<report version=\"1\"><band type=\"Nada\"/></report>";
  escribir("Venta_Resguardo_BL.frf", danada);
  escribir("Cliente_ConformidadLOPD_BL.frf", danada);
  abrirSubmenu();
  {
    TRespondedorPrueba r;
    Accion("actUtils_Inf_Resguardo")->trigger();
    // The same damaged content gives two outcomes: the receipt form fails without a word, while
    // the consent form reports the error.
    EXPECT_TRUE(r.Mensajes().empty()) << "silent";
    Accion("actUtils_Inf_LOPD")->trigger();
    EXPECT_EQ(r.Textos(), QStringList{"error: no se puede cargar el report"});
    // A failed load must not leave an empty preview behind in the main window.
    EXPECT_TRUE(principal->MDIArea()->subWindowList().isEmpty());
  }
  escribir("Cliente_Optometria_Ficha_BL.frf",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report version=\"1\" name=\"Blanco\">\n"
           "<page width=\"210\" height=\"297\" marginLeft=\"10\" marginTop=\"10\" marginRight=\"10\" marginBottom=\"10\"/>\n"
           "<band type=\"ReportTitle\" name=\"T\" height=\"20\"><text name=\"A\" x=\"0\" y=\"0\" width=\"100\" height=\"8\">"
           "Ficha de Optometría</text></band>\n</report>\n");
  // Writing the file changes nothing by itself, since the folder is looked at when the submenu
  // opens, not continuously.
  EXPECT_FALSE(Accion("actUtils_Inf_Optometria")->isEnabled()) << "until the menu opens again";
  abrirSubmenu();
  ASSERT_TRUE(Accion("actUtils_Inf_Optometria")->isEnabled());
  // Availability is decided form by form: the template just written enables its own entry and not
  // that of its neighbour.
  EXPECT_FALSE(Accion("actUtils_Inf_Audiometria")->isEnabled());
  TRespondedorPrueba r;
  Accion("actUtils_Inf_Optometria")->trigger();
  EXPECT_TRUE(r.Mensajes().empty()) << r.Textos().join('|').toStdString();
  const auto hijos = principal->MDIArea()->subWindowList();
  ASSERT_EQ(hijos.size(), 1);
  // The child window must hold the report preview itself, with the single page that the one short
  // title band produces.
  auto* vista = qobject_cast<TfrxPreview*>(hijos.front()->widget());
  ASSERT_NE(vista, nullptr);
  EXPECT_EQ(vista->Informe().NumPaginas(), 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "cursor restored";
}

// The first half covers the list of open windows and the arranging commands; the second covers
// programs started from outside, whose files do not exist here.
TEST_F(PrincipalAcciones, WindowMenuListsTheOpenWindowsAndOutsideProgramsWarnWhenMissing) {
  auto* a = new QWidget;
  a->setWindowTitle("Gestión de Clientes");
  auto* b = new QWidget;
  b->setWindowTitle("Productos");
  principal->MDIArea()->addSubWindow(a)->show();
  QMdiSubWindow* sb = principal->MDIArea()->addSubWindow(b);
  sb->show();
  // The list is rebuilt on this call, so it must come after both windows have been added.
  principal->ActualizarMenuVentanas();
  QStringList textos;
  for (QAction* x : principal->MenuVentanas()->actions())
    if (!x->isSeparator()) textos << x->text();
  // The fixed commands come first, then the open windows in the order they were added. The number
  // after the ampersand is the keyboard mnemonic, so "&1" is the first window.
  EXPECT_EQ(textos, (QStringList{"Minimizar Todos", "Restaurar Todos", "Re-Organizar iconos", "Cascada", "&1 Gestión de Clientes",
                                 "&2 Productos"}));
  // The last entry is the second window, and triggering it must make that window the active one.
  principal->MenuVentanas()->actions().last()->trigger();
  EXPECT_EQ(principal->MDIArea()->activeSubWindow(), sb);
  Accion("actUtilesVer_MinimizarTodos")->trigger();
  EXPECT_TRUE(sb->isMinimized());
  Accion("actUtilesVer_RestaurarTodos")->trigger();
  EXPECT_FALSE(sb->isMinimized());

  // With level 5 the rights are not in the way, so the messages below can only concern the files.
  Empleado(5, 7);
  // Points to a folder that was never created, so the configured program cannot be found whatever
  // is installed on the computer.
  TIniFile(sesion.ini).WriteString("Otros", "ZizaDuvo", sesion.bd.Carpeta() + "NoEsta/ZizaDuvo.exe");
  FicheroIni = sesion.ini;
  TRespondedorPrueba r;
  Accion("actUtiles_LentesOftalmicas")->trigger();
  Accion("actTraspaso_LARCU")->trigger();
  Accion("actAyuda_Presentacion")->trigger();  // missing: nothing
  // Three actions are triggered but only two messages are expected, because the presentation is
  // skipped silently when its file is absent.
  EXPECT_EQ(r.Textos(), (QStringList{"No se ha encontrado la aplicación de visualización de Lentes ZizaDuvo",
                                     "No se ha encontrado el programa de Importación de Datos LARCU"}));
}

// Checks the toolbar's contents and order, the Spanish number formats, and the hiding of entries
// by rights. Hiding comes last because it changes the visibility counted at the start.
TEST_F(PrincipalAcciones, ToolbarNumberFormatsAndHidingByRights) {
  QStringList nombres;
  int ocultos = 0;
  for (QAction* a : principal->BarraBotons()->actions()) {
    if (a->isSeparator()) continue;
    nombres << a->objectName();
    if (!a->isVisible()) ++ocultos;
  }
  // The two empty texts are toolbar items without an object name; separators have already been
  // left out. Comparing the full list fixes the order as well as the contents.
  EXPECT_EQ(nombres, (QStringList{"mnuSalir", "btnCambiarUsuario", "actClientes_Nuevo", "actClientes_Gestion",
                                  "actClientes_Corporativos_Gestion", "actVentas_SeguimientoEncargos", "actCompras_Albaranes",
                                  "actProductos_Gestion", "actVentas_Gafas", "actVentas_Lentillas", "", "actVentas_VentaDirecta",
                                  "", "actCompras_Gasto", "actVentas_Ingreso", "actUtiles_Euroconversor", "actUtiles_Fotos",
                                  "actUtiles_CorreoElectronico", "actAyuda_Actualizaciones"}));
  EXPECT_EQ(ocultos, 2);

  TfrmPrincipal::AplicarFormatosNumero();
  EXPECT_EQ(QLocale().language(), QLocale::Spanish);
  // Dots separate the thousands and a comma the decimals, with the value rounded to the places
  // asked for: 1234567.891 with two places gives 1.234.567,89.
  EXPECT_EQ(TextoNumero(1234567.891, 'f', 2), "1.234.567,89");
  EXPECT_EQ(TextoNumero(1234.5, 'f', 2), "1.234,50");
  EXPECT_EQ(TextoNumero(-1234.5, 'f', 2), "-1.234,50");
  // The default locale belongs to the whole process, so it is put back before other code formats
  // numbers.
  QLocale::setDefault(QLocale::c());

  // Hiding by rights: an entry the employee may consult and whose window is there stays.
  Derechos("actClientes_Gestion", 2, {1, 0, 0, 0, 0, 0});
  // Both conditions are needed for an entry to stay: the right to consult and an opener. This
  // gives them to one action only, which makes the others candidates for hiding.
  Registrar("actClientes_Gestion");
  principal->OcultarMenu();
  EXPECT_TRUE(Accion("actClientes_Gestion")->isVisible());
  // The neighbour in the same menu has neither a right nor an opener, so it goes while the menu
  // keeps its other entry.
  EXPECT_FALSE(Accion("actClientes_Nuevo")->isVisible());
  EXPECT_TRUE(principal->findChild<QAction*>("mnuSalir")->isVisible());
  // Passes whether the emptied menu is hidden or can no longer be found; what matters is that it
  // is not shown.
  EXPECT_FALSE(Menu({"Compras/Gastos"}) && Menu({"Compras/Gastos"})->menuAction()->isVisible());
}

// Follows the start of the main window through a real login and checks two things it leaves
// behind: the tiled background and the number format.
TEST_F(PrincipalAcciones, AfterTheLoginTheBackgroundIsTiledFromTheProgramFolder) {
  QPixmap fondo(8, 8);
  fondo.fill(Qt::red);
  // The picture must be in the program folder before FormCreate() runs, because it is looked for
  // during that call.
  ASSERT_TRUE(fondo.save(sesion.bd.Carpeta() + "Fondo.bmp", "BMP"));
  TRespondedorPrueba r;
  // FormCreate() opens the login dialog and waits for it, so the answer has to be prepared
  // beforehand.
  r.AlDialogo([](QDialog* d) {
    auto* v = qobject_cast<TfrmEmpleadoValidar*>(d);
    v->txtLogin->setText("admin");
    v->txtPassword->setText("admin");
    v->btnValidar->click();
    return v->result();
  });
  principal->FormCreate();
  ASSERT_TRUE(principal->LoginCorrecto);
  // A texture of the picture's own 8 by 8 size means that the brush repeats it across the area; a
  // stretched picture would have the size of the area.
  EXPECT_EQ(principal->MDIArea()->background().texture().size(), QSize(8, 8));
  // Nothing here calls AplicarFormatosNumero(), so the comma and the dot show that the start
  // applied the formats itself.
  EXPECT_EQ(QLocale().decimalPoint(), ",");
  EXPECT_EQ(QLocale().groupSeparator(), ".");
  QLocale::setDefault(QLocale::c());
}

}  // namespace
