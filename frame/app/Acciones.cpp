/*
 * Holds the fixed catalogue of the program's actions: a row gives an action's name, menu path,
 * caption, shortcut and type, and may mark it as hidden. TablaAcciones hands out the whole table
 * in its written order, BuscarAccion finds one row by name, and RutaMenu turns a row's path text
 * into the list of nested menus. The rows are constant and live as long as the program, so callers
 * may keep the references and pointers they get. Nothing here opens a window; the name is what
 * ties a row to the code that does.
 */
#include "frame/app/Acciones.h"

namespace {

using T = TTipoAccion;
// One-letter aliases keep a table row on one line. The actions that RegistrarVentanasMarco passes
// to RegistrarApertura all carry this type, so keep the row and the registration in step when
// adding a window of that kind.
constexpr T A = T::Apertura;
constexpr T S = T::Servicio;
constexpr T P = T::Propia;
// Does not mean that the row is bare: actArchivo_Salir has this type and still has the shortcut
// Ctrl+S.
constexpr T N = T::Ninguno;
// Written as the optional last value of a row; rows that leave it out take the member's default.
// It is independent of the type: actResEstadisticas_Ventas_Mensuales is hidden though its type is
// Apertura, and actResInf_TicketsContab has type Ninguno without being hidden.
constexpr bool Oculta = true;

// Macros rather than constants because the table relies on the joining of adjacent string
// literals: CLI ">Mailings" becomes "Clientes>Mailings" while compiling, which a const char*
// variable could not do. Changing one of these texts renames that top menu in each row that uses
// it.
#define CLI "Clientes"
#define VEN "Ventas/Ingresos"
// The slash is part of the menu's name; only ">" separates levels, so a menu name must not contain
// that character.
#define PRO "Productos/Proveedores"
#define COM "Compras/Gastos"
#define RES "Resultados"
#define AUX "Auxiliares"
// Contains a letter outside ASCII, so the literals have to be compiled as UTF-8, which is how
// RutaMenu decodes them.
#define UTI "Útiles"
#define AYU "Ayuda"

// The first value is the key and has to be unique, since a search stops at the first match.
// Captions are no substitute: "Transferencias" appears under products, banks and cash. An empty
// path puts the action under no menu, yet it may still have a type that opens something, as
// actClientes_Corporativos_Empresas does. Shortcuts must not repeat, because Qt triggers neither
// of two active actions that share one; Ctrl+U is already taken by a hidden row. The vector is
// filled during static initialisation, so static objects of other source files must not read it
// while they are being constructed.
const std::vector<TDefAccion> Tabla = {
    {"actArchivo_Salir", "", "Salir", "Ctrl+S", N},
    {"actClientes_Gestion", CLI, "Gestión de Clientes", "F6", A},
    {"actClientes_Nuevo", CLI, "Añadir Nuevo Cliente", "F7", A},
    {"actClientes_Corporativos_Gestion", CLI ">Clientes Corporativos", "Gestión de Clientes Corporativos", "", A},
    {"actClientes_Corporativos_Nuevo", CLI ">Clientes Corporativos", "Añadir Nuevo Cliente Corporativo", "", A},
    {"actClientes_Corporativos_Empresas", "", "Empresas", "", A},
    {"actClientes_Corporativos_Opticas", "", "Ópticas", "", A},
    {"actClientes_RegistroPrescripciones", CLI, "Registro de Prescripciones Ópticas", "", A},
    {"actMailings_ControlesLC", CLI ">Mailings", "Controles L.C.", "", A},
    {"actMailings_ControlesOptometricos", CLI ">Mailings", "Controles Optométricos", "", A},
    {"actMailings_ControlesAudiometrias", CLI ">Mailings", "Controles Audiometrías", "", N, Oculta},
    {"actMailings_Otros", CLI ">Mailings", "Otros Mailings", "", A},
    {"actVentas_Gafas", VEN ">Venta>Asistentes Ventas", "Gafas", "Ctrl+G", S},
    {"actVentas_Lentillas", VEN ">Venta>Asistentes Ventas", "Lentillas", "Ctrl+L", S},
    {"actVentas_Audifonos", VEN ">Venta>Asistentes Ventas", "Audífonos", "Ctrl+U", N, Oculta},
    {"actVentas_Venta", VEN ">Venta", "Venta", "", S},
    {"actVentas_VentaDirecta", VEN ">Venta", "Venta Directa", "F10", S},
    {"actVentas_Ventas", VEN ">Gestión de Ventas", "Ventas", "F11", A},
    {"actVentas_Presupuestos", VEN ">Gestión de Ventas", "Presupuestos", "", A},
    {"act_Ventas_GestionFacturas", VEN ">Facturas de Venta", "Gestión de Facturas", "F12", A},
    {"act_Ventas_FacturarVentas", VEN ">Facturas de Venta", "Facturar Ventas", "", A},
    {"actVentas_SeguimientoEncargos", VEN, "Seguimiento de Encargos", "", A},
    {"actVentas_Ingreso", VEN, "Ingreso", "", S},
    {"actProductos_Gestion", PRO, "Gestión de Productos", "", A},
    {"actProductos_Stocks", PRO, "Gestión de Stocks", "", A},
    {"actProductos_Comprados", PRO, "Productos Comprados", "", A},
    {"actProductos_Vendidos", PRO, "Productos Vendidos", "", A},
    {"actProductos_Transferencias", PRO, "Transferencias", "", A},
    {"actProductos_Solicitudes", PRO, "Solicitudes entre Ópticas", "", A},
    {"actProductos_Inventario", PRO, "Inventario", "", A},
    {"actProductos_ImpresionEtiquetas", PRO, "Impresión de Etiquetas", "", A},
    {"actProductos_TiendaWeb", PRO, "Tienda Web", "", A},
    {"actProductos_PteValidar", PRO, "Movimientos Pendientes de Validar", "", A},
    {"actProductos_InformacionMarca", PRO, "Información Marca", "", A},
    {"actProductos_Proveedores", PRO, "Proveedores", "", A},
    {"actProductos_Acreedores", PRO, "Acreedores", "", A},
    {"actProdPromo_Personalizada", PRO ">Promociones", "Personalizada", "", A},
    {"actProdPromo_Productos", "", "Productos", "", N},
    {"actCompras_Pedidos", COM, "Pedidos", "", A},
    {"actCompras_Albaranes", COM, "Albaranes (Entrada de Productos)", "", A},
    {"actCompras_Abonos", COM, "Abonos y Devoluciones", "", A},
    {"actCompras_FacturasProveedores", COM, "Facturas de Proveedores (Compra)", "", A},
    {"actComras_FacturasAcreedores", COM, "Facturas de Acreedores (Gastos)", "", A},
    {"actCompras_Prevision", COM, "Previsión de Compras", "", N, Oculta},
    {"actCompras_Gasto", COM, "Gasto", "", S},
    {"actResEntidades_Gestion", RES ">Entidades Bancarias", "Gestión", "", A},
    {"actResEntidades_OtrasEntradas", RES ">Entidades Bancarias", "Otras Entradas", "", A},
    {"actResEntidades_OtrasSalidas", RES ">Entidades Bancarias", "Otras Salidas", "", A},
    {"actRestEntidades_Transferencias", RES ">Entidades Bancarias", "Transferencias", "", A},
    {"actResCajas_Gestion", RES ">Caja", "Gestión", "", A},
    {"actResCajas_Diario", RES ">Caja", "Diario", "", A},
    {"actResCajas_OtrasEntradas", RES ">Caja", "Otras Entradas", "", A},
    {"actResCajas_OtrasSalidas", RES ">Caja", "Otras Salidas", "", A},
    {"actResCajas_Transferencias", RES ">Caja", "Transferencias", "", A},
    {"actResCajas_AbrirCajon", RES ">Caja", "Abrir Cajón Portamonedas", "Ctrl+K", S},
    {"actResCajas_Resumen", "", "Resumen", "", N},
    {"actResContables_Libro", RES ">Resultados Contables", "Libro", "", N, Oculta},
    {"actResContables_Cerrar", RES ">Resultados Contables", "Cerrar", "", N, Oculta},
    {"actResContables_InformesCierre", RES ">Resultados Contables", "Informes de Cierre", "", N, Oculta},
    {"actResEstadisticas", RES ">Estadísticas", "Estadísticas", "", A},
    {"actResEstadisticas_Ventas", RES ">Estadísticas", "Ventas", "", A},
    {"actResEstadisticas_Ventas_Cobros", RES ">Estadísticas", "Ventas Cobros", "", A},
    {"actResEstadisticas_Ventas_Mensuales", RES ">Estadísticas", "Ventas Mensuales", "", A, Oculta},
    {"actResEstadisticas_Ventas_Vendedor", RES ">Estadísticas", "Estadísticas por Vendedor", "", A},
    {"actResultadosCubo_Compras", RES ">Cubo de Decisiones", "Compras", "", A},
    {"actResultadosCubo_Ventas", RES ">Cubo de Decisiones", "Ventas", "", A},
    {"actResInf_FormasPago", RES ">Informes", "Diario Formas de Pago", "", A},
    {"actResInf_DiarioCaja", RES ">Informes", "Diario de Caja", "", A},
    {"actResInf_ResumenVentas", RES ">Informes", "Resumen Ventas", "", A},
    {"actResInf_Tickets", RES ">Informes", "Resumen Tickets (Ventas Directas)", "", A},
    {"actResInf_TicketsContab", RES ">Informes", "Tickets Contabilizados", "", N},
    {"actResInf_FacturasVenta", RES ">Informes", "Resumen Facturas Venta", "", A},
    {"actResInf_FacturasCompra", RES ">Informes", "Resumen Facturas Compra", "", A},
    {"actResInf_DiarioFacturacion", RES ">Informes", "Diario de Facturación", "", A},
    {"actResInf_CajaFacturacion", RES ">Informes", "Caja Facturación", "", A},
    {"actResInf_IVAVentas", RES ">Informes", "IVA REPERCUTIDO", "", A},
    {"actResInf_IVACompras", RES ">Informes", "IVA SOPORTADO", "", A},
    {"actResultados_DiarioVentas", RES, "Diario de Ventas", "", A},
    {"actResEntidades_Movimientos", RES, "Diario Movimientos", "", A},
    {"actResultados_Previsiones", RES, "Previsiones", "", A},
    {"actResultados_TraspasoContable", RES, "Traspaso Contable", "", A},
    {"actAux_Empleados", AUX, "Empleados", "", A},
    {"actAux_Fichar", AUX, "Empleados - Fichar", "", A},
    {"actAux_InformeFichar", AUX, "Empleados - Informe de Fichado", "", A},
    {"actAux_Oftalmologos", AUX, "Oftalmólogos y Colaboradores", "", A},
    {"actAux_DatosOptica", AUX, "Datos de la Óptica", "", A},
    {"actAux_AnomaliasContactologia", AUX, "Anomalías de Contactología", "", A},
    {"actAux_MotivosDescuentos", AUX, "Motivos de Descuentos en Ventas", "", S},
    {"actAuxCP_Provincias", AUX ">Códigos Postales", "Provincias", "", A},
    {"actAuxCP_Poblaciones", AUX ">Códigos Postales", "Poblaciones", "", A},
    {"actAuxCP_Callejero", AUX ">Códigos Postales", "Callejero", "", A},
    {"actUtilesSistema_Backup", AUX ">Copias de Seguridad", "Realizar Copia de Seguridad", "", S},
    {"actUtilesSistema_Restore", AUX ">Copias de Seguridad", "Restaurar Copia de Seguridad", "", S},
    {"actAux_HistoricoSesiones", AUX, "Histórico de Sesiones", "", A},
    {"actAux_HistoricoAccesos", AUX, "Histórico de Accesos", "", A},
    {"actUtiles_ConfigSeguridad", AUX, "Configurar Niveles de Acceso", "", P},
    {"actUtiles_ServicioTecnico", UTI, "Servicio Técnico Remoto", "", A},
    {"actUtiles_SAT_Consulta", UTI ">Servicio Técnico", "Consultas", "", A},
    {"actUtiles_SAT_Scripts", UTI ">Servicio Técnico", "Scripts", "", A},
    {"actTraspaso_LARCU", UTI ">Servicio Técnico>Traspaso", "LARCU", "", P},
    {"actTraspaso_Datos1", UTI ">Servicio Técnico>Traspaso", "Traspaso 1", "", N, Oculta},
    {"actTraspaso_Datos2", UTI ">Servicio Técnico>Traspaso", "Traspaso 2", "", N, Oculta},
    {"actTraspaso_Datos3", UTI ">Servicio Técnico>Traspaso", "Traspaso 3", "", N, Oculta},
    {"actUtilesVer_MinimizarTodos", UTI ">Ver", "Minimizar Todos", "", P},
    {"actUtilesVer_RestaurarTodos", UTI ">Ver", "Restaurar Todos", "", P},
    {"actUtilesVer_ReOrganizar", UTI ">Ver", "Re-Organizar iconos", "", P},
    {"actUtilesVer_Cascada", UTI ">Ver", "Cascada", "", P},
    {"actUtiles_Agenda", UTI, "Agenda", "", A},
    {"actUtiles_CorreoElectronico", UTI, "Gestión de Correos Electrónicos", "", A},
    {"actUtiles_Euroconversor", UTI, "Euroconversor", "Ctrl+E", A},
    {"actUtiles_LentesOftalmicas", UTI, "Lentes Oftálmicas", "", P},
    {"actUtiles_SMS", UTI, "Envío de SMS", "", S},
    {"actUtiles_SMS_Historico", UTI, "Histórico de envíos SMS", "", A},
    {"actUtiles_CamarasIP", UTI, "Control de Cámaras IP", "", A},
    {"actUtiles_Fotos", UTI, "Espejo Electrónico", "Ctrl+F", A},
    {"actUtiles_ConfigFotos", "", "Configuración Fotos", "", N},
    {"actUtiles_PE_PratsOnLine", UTI ">Pedido Electrónico", "PRATS OnLine", "", S},
    {"actUtiles_PE_HOYALOG", UTI ">Pedido Electrónico", "HOYALOG", "", S},
    {"actUtiles_PE_HispanoLab", UTI ">Pedido Electrónico", "HispanoLab", "", S},
    {"actUtils_Inf_Resguardo", UTI ">Plantillas en Blanco", "Resguardo Venta", "", P},
    {"actUtils_Inf_Optometria", UTI ">Plantillas en Blanco", "Ficha Optometría", "", P},
    {"actUtils_Inf_Queratometria", UTI ">Plantillas en Blanco", "Ficha Queratometría", "", P},
    {"actUtils_Inf_Audiometria", UTI ">Plantillas en Blanco", "Ficha Audiometría", "", P},
    {"actUtils_Inf_LOPD", UTI ">Plantillas en Blanco", "Ficha LOPD", "", P},
    {"actUtiles_CorregirErrores", UTI, "Corregir Errores de la Base de Datos", "", A},
    {"actUtiles_Configuracion", UTI, "Configuración", "", A},
    {"actAyuda_Ayuda", AYU, "Ayuda", "F1", P},
    {"actAyuda_Impresion", AYU, "Ayuda (para Impresión)", "", P},
    {"actAyuda_VerNoticias", AYU, "Ver Noticias", "", A},
    {"actAyuda_Presentacion", AYU, "Presentación del Programa", "", P},
    {"actAyuda_Actualizaciones", AYU, "Buscar Actualizaciones", "", P},
    {"actAyuda_AcercaDe", AYU, "Acerca De", "", A},
};

}  // namespace

// Splits the path into menu names from the outermost inwards: "Ventas/Ingresos>Venta>Asistentes
// Ventas" gives "Ventas/Ingresos", "Venta" and "Asistentes Ventas". The action's own caption is
// not part of the list.
QStringList TDefAccion::RutaMenu() const {
  // Read as Latin-1, the accented letter of "Útiles" would turn into two wrong characters.
  const QString m = QString::fromUtf8(menu);
  // The empty case needs its own answer: splitting an empty QString gives a list with one empty
  // name, which a caller would take for a menu without a title.
  return m.isEmpty() ? QStringList{} : m.split(QLatin1Char('>'));
}

// Returns the table itself, not a copy, so its addresses agree with those BuscarAccion returns.
const std::vector<TDefAccion>& TablaAcciones() { return Tabla; }

// Compares the whole name, case included, row by row from the top. Names have no uniform pattern,
// so copy them from the table: "act_Ventas_GestionFacturas" is found, while
// "actVentas_GestionFacturas" gives nullptr.
const TDefAccion* BuscarAccion(const QString& nombre) {
  // The loop variable must stay a reference: the address returned is that of the row in the table,
  // whereas the address of a copy would be invalid as soon as the function ended.
  for (const TDefAccion& d : Tabla)
    if (nombre == QLatin1String(d.nombre)) return &d;
  // An unknown or empty name ends here, so callers have to test the pointer before using it.
  return nullptr;
}
