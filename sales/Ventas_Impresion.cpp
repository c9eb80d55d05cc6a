// The sales document's printed documents and its counter devices: invoice (and its PDF),
// quotation, receipt, ticket (report or raw text), glasses report and payments list.
#include "sales/Ventas_Impresion.h"

#include <QAction>
#include <QDir>
#include <QLocale>
#include <QSqlDatabase>
#include <QFileDialog>
#include <QMenu>
#include <QSqlQuery>
#include <QStandardPaths>

#include "dataset/Field.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Dispositivos.h"
#include "frame/data/Globales.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Informe_Ganchos.h"
#include "report/ClientDataSetSource.h"
#include "report/Export.h"
#include "report/ExportPack.h"
#include "report/Format.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "sales/Factura.h"
#include "sales/Ventas.h"
#include "sales/core/Ventas_Calculos.h"
#include "sales/core/Constantes.h"

namespace {

// UTF-8 because literals here, such as "Factura nº ", hold characters outside ASCII.
QString S(const char* s) { return QString::fromUtf8(s); }

// One row per pair of glasses: its kind, the sale's examination, its frame line (MONT_) and its
// right and left lens lines (OD_, OI_), each line joined once with its supplier and brand.
QString SqlResguardoGafas() {
  // The columns and the joins grow side by side and are put together in the final SELECT, so a
  // column may only name an alias whose join has been added.
  QStringList cols, joins;
  // Adds the joins for one line of the pair and returns its alias: MONT also brings PMONT for the
  // supplier and BMONT for the brand. FIRST 1 ordered by ID_LINEA takes the lowest line, so a pair
  // with two matching lines still gives one row, and the LEFT JOIN keeps a pair that has none.
  auto linea = [&](const char* prefijo, const QString& condicion) {
    const QString x = S(prefijo);
    joins << S("LEFT JOIN VT_PRODUCTOS %1 ON %1.ID_LINEA = (SELECT FIRST 1 X.ID_LINEA FROM VT_PRODUCTOS X "
               "WHERE X.VPR_GAF_ID = G.GAF_ID AND %2 ORDER BY X.ID_LINEA) "
               "LEFT JOIN PR_PROVEEDORES P%1 ON P%1.ID = %1.VPR_PRV_ID LEFT JOIN PR_MARCAS B%1 ON B%1.ID = %1.VPR_MAR_ID")
                 .arg(x, condicion);
    return x;
  };
  const QString m = linea("MONT", S("X.VPR_PRG_ID = 1"));
  // Each stored field is renamed under the alias: VPR_PVP comes out as MONT_PVP.
  for (const auto& [campo, nombre] : {std::pair{"VPR_NOMBRE", "NOMBRE"}, std::pair{"VPR_PVP", "PVP"},
                                      std::pair{"VPR_DTO", "DTO"}, std::pair{"VPR_IVA", "IVA"},
                                      std::pair{"VPR_REC_EQ", "REC_EQ"}, std::pair{"VPR_IMPORTE_TOTAL", "IMPORTE"},
                                      std::pair{"VPR_SUPLEMENTO", "SUPLEMENTO"}})
    cols << S("%1.%2 AS MONT_%3").arg(m, S(campo), S(nombre));
  cols << S("PMONT.PRV_NOMBRE_COMERCIAL AS MONT_PROVEEDOR");
  const std::pair<const char*, const char*> lente[] = {
      {"VPR_CRIS_EJE", "EJE"}, {"VPR_CRIS_CILINDRO", "CILINDRO"}, {"VPR_CRIS_ESFERA", "ESFERA"},
      {"VPR_CRIS_ADICION", "ADICION"}, {"VPR_NOMBRE", "NOMBRE"}, {"VPR_PVP", "PVP"}, {"VPR_DTO", "DTO"},
      {"VPR_IVA", "IVA"}, {"VPR_REC_EQ", "REC_EQ"}, {"VPR_IMPORTE_TOTAL", "IMPORTE"},
      {"VPR_CRIS_DIAMETRO", "DIAMETRO"}, {"VPR_MODELO", "MODELO"}, {"VPR_SUPLEMENTO", "SUPLEMENTO"},
      {"VPR_CRIS_COLOR", "COLOR"}};
  // The eye serves as both alias and column prefix: OD takes the first line of group 2 with
  // VPR_DERECHO = 1 and gives OD_EJE, OD_CILINDRO and so on. A line marked for both sides is found
  // by both searches.
  for (const auto& [ojo, lado] : {std::pair{"OD", "VPR_DERECHO"}, std::pair{"OI", "VPR_IZQUIERDO"}}) {
    const QString x = linea(ojo, S("X.VPR_PRG_ID = 2 AND X.%1 = 1").arg(S(lado)));
    for (const auto& [campo, nombre] : lente) cols << S("%1.%2 AS %1_%3").arg(x, S(campo), S(nombre));
    cols << S("P%1.PRV_NOMBRE_COMERCIAL AS %1_PROVEEDOR").arg(x) << S("B%1.MAR_MARCA AS %1_MARCA").arg(x);
  }
  // The examination's columns keep their OPT_ names, so OPT_OD_EJE does not clash with OD_EJE of
  // the lens line.
  for (const char* ojo : {"OD", "OI"})
    for (const char* c : {"EJE", "CILINDRO", "LEJOS", "CERCA", "MEDIA", "ADICION"})
      cols << S("OP.OPT_%1_%2").arg(S(ojo), S(c));
  // The sale is joined only to reach its examination, which may be null; that is why the
  // examination and the kind of glasses are LEFT JOINs and cannot drop a pair.
  return S("SELECT G.GAF_ID, G.GAF_GTP_ID AS GTP_ID, T.GTP_TIPO, G.GAF_ALTURA_LD, G.GAF_ALTURA_LI, G.GAF_DIP, "
           "G.GAF_DNP_DERECHA, G.GAF_DNP_IZQUIERDA, ") +
         cols.join(S(", ")) +
         S(" FROM VT_GAFAS G JOIN VT_VENTAS V ON V.ID = G.GAF_VTA_ID LEFT JOIN VT_GAFAS_TIPOS T ON T.GTP_ID = G.GAF_GTP_ID "
           "LEFT JOIN CL_OPTOMETRIAS OP ON OP.ID = V.VTA_OPT_ID ") +
         joins.join(S(" ")) + S(" WHERE G.GAF_VTA_ID = :VTA_ID ORDER BY G.GAF_GTP_ID, G.GAF_ID");
}

// The lines tied to no pair of glasses; the frame and lens lines of a pair come from
// SqlResguardoGafas instead.
const char* const SqlResguardoOtros =
    "SELECT P.VPR_NOMBRE, P.VPR_UNIDADES, P.VPR_PVP, P.VPR_DTO, P.VPR_IVA, P.VPR_REC_EQ, P.VPR_IMPORTE_TOTAL "
    "FROM VT_PRODUCTOS P WHERE P.VPR_VTA_ID = :VTA_ID AND P.VPR_GAF_ID IS NULL ORDER BY P.ID_LINEA";

// One row for the sale: its customer and examination, and the lenses and frames of its first
// far, near and sun pairs in column groups named by eye and kind (each group one joined line).
QString SqlInformeGafas() {
  QStringList cols, joins;
  // Counts the lines joined so far and numbers their aliases. The four lens groups take X1 to X4
  // and the three frame groups X5 to X7.
  int n = 0;
  // Joins the first line of the sale that meets the condition, by lowest pair and then lowest
  // line, together with its pair as G and the number. It advances n, so the S, M, G and MA aliases
  // built from n must be written before the next call.
  auto linea = [&](const QString& condicion) {
    const QString x = S("X%1").arg(++n);
    joins << S("LEFT JOIN VT_PRODUCTOS %1 ON %1.ID_LINEA = (SELECT FIRST 1 X.ID_LINEA FROM VT_PRODUCTOS X "
               "JOIN VT_GAFAS G ON G.GAF_ID = X.VPR_GAF_ID WHERE X.VPR_VTA_ID = V.ID AND %2 ORDER BY G.GAF_ID, X.ID_LINEA) "
               "LEFT JOIN VT_GAFAS G%3 ON G%3.GAF_ID = %1.VPR_GAF_ID")
                 .arg(x, condicion)
                 .arg(n);
    return x;
  };
  const std::pair<const char*, const char*> lente[] = {
      {"VPR_CRIS_TRATAMIENTO", "TRATAMIENTO"}, {"VPR_CRIS_COLOR", "COLOR"}, {"VPR_CRIS_DIAMETRO", "DIAMETRO"},
      {"VPR_IMPORTE_TOTAL", "IMPORTE"}, {"VPR_PVP", "PVP"}, {"VPR_DTO", "DTO"}, {"VPR_IVA", "IVA"}, {"VPR_REC_EQ", "REC_EQ"}};
  // Two kinds by two eyes. For kind 1 and OD the group is CRISTAL_OD_LEJOS_, so the colour comes
  // out as CRISTAL_OD_LEJOS_COLOR; the templates depend on these exact names.
  for (const auto& [tipo, pareja] : {std::pair{"1", "LEJOS"}, std::pair{"2", "CERCA"}})
    for (const auto& [ojo, lado, altura] : {std::tuple{"OD", "VPR_DERECHO", "GAF_ALTURA_LD"},
                                            std::tuple{"OI", "VPR_IZQUIERDO", "GAF_ALTURA_LI"}}) {
      const QString x = linea(S("G.GAF_GTP_ID = %1 AND X.VPR_PRG_ID = 2 AND X.%2 = 1").arg(S(tipo), S(lado)));
      const QString grupo = S("CRISTAL_%1_%2_").arg(S(ojo), S(pareja));
      joins << S("LEFT JOIN PR_SUBGRUPOS S%1 ON S%1.ID = %2.VPR_PRS_ID LEFT JOIN PR_CRIS_MATERIALES M%1 ON M%1.ID = "
                 "%2.VPR_CRIS_MAT_ID")
                   .arg(n)
                   .arg(x);
      cols << S("S%1.PRS_SUBGRUPO AS %2TIPO").arg(n).arg(grupo) << S("M%1.PCM_MATERIAL AS %2MATERIAL").arg(n).arg(grupo);
      for (const auto& [campo, nombre] : lente) cols << S("%1.%2 AS %3%4").arg(x, S(campo), grupo, S(nombre));
      // The height belongs to the pair and not to the lens line, so it is read from G, with the
      // field of the same eye.
      cols << S("G%1.%2 AS %3ALTURA").arg(n).arg(S(altura), grupo);
    }
  const std::pair<const char*, const char*> montura[] = {
      {"VPR_PRD_ID", "PRD_ID"}, {"VPR_MODELO", "MODELO"}, {"VPR_MONT_COLOR", "COLOR"}, {"VPR_MONT_PUENTE", "PUENTE"},
      {"VPR_MONT_FRENTE", "FRENTE"}, {"VPR_IMPORTE_TOTAL", "IMPORTE"}, {"VPR_PVP", "PVP"}, {"VPR_DTO", "DTO"},
      {"VPR_IVA", "IVA"}, {"VPR_REC_EQ", "REC_EQ"}};
  // The parentheses of the last condition are needed: AND binds tighter than OR, and without them
  // a frame of subgroup 2 from another sale would match. A far frame of subgroup 2 fills both the
  // LEJOS and the SOL groups.
  for (const auto& [condicion, pareja] : {std::pair{"G.GAF_GTP_ID = 1", "LEJOS"}, std::pair{"G.GAF_GTP_ID = 2", "CERCA"},
                                          std::pair{"(G.GAF_GTP_ID = 3 OR X.VPR_PRS_ID = 2)", "SOL"}}) {
    const QString x = linea(S("X.VPR_PRG_ID = 1 AND ") + S(condicion));
    const QString grupo = S("MONTURA_%1_").arg(S(pareja));
    joins << S("LEFT JOIN PR_MARCAS MA%1 ON MA%1.ID = %2.VPR_MAR_ID").arg(n).arg(x);
    cols << S("MA%1.MAR_MARCA AS %2MARCA").arg(n).arg(grupo);
    for (const auto& [campo, nombre] : montura) cols << S("%1.%2 AS %3%4").arg(x, S(campo), grupo, S(nombre));
  }
  QStringList optometria;
  for (const char* ojo : {"OD", "OI"})
    for (const char* c : {"EJE", "CILINDRO", "LEJOS", "CERCA", "MEDIA", "PRISMA"})
      optometria << S("OP.OPT_%1_%2").arg(S(ojo), S(c));
  // The sale leads and the rest is LEFT JOINed, so a sale without customer, examination or glasses
  // still gives its one row, with nulls in those columns.
  return S("SELECT V.ID, V.VTA_FECHA, V.VTA_IMPORTE_TOTAL, V.VTA_ENCARGO_COMENTARIOS, C.CLI_NOMBRE_COMPLETO, "
           "C.CLI_DIRECCION, C.CLI_POBLACION, C.CLI_PROVINCIA, C.CLI_CP, C.CLI_TELF1, C.CLI_EMAIL, C.CLI_NIF, O.OFT_NOMBRE, "
           "E.EPL_NOMBRE_COMPLETO AS ATENDIDO_POR, E.EPL_NOMBRE_COMPLETO AS MONTADOR, ") +
         optometria.join(S(", ")) + S(", ") + cols.join(S(", ")) +
         S(" FROM VT_VENTAS V LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID LEFT JOIN AX_EMPLEADOS E ON E.ID = V.VTA_EPL_ID "
           "LEFT JOIN AX_OFTALMOLOGOS O ON O.OFT_ID = V.VTA_OFT_ID LEFT JOIN CL_OPTOMETRIAS OP ON OP.ID = V.VTA_OPT_ID ") +
         joins.join(S(" ")) + S(" WHERE V.ID = :VTA_ID");
}

// The amount paid on account is stored in the sale itself and the later payments in VT_PAGOS, so
// two queries are joined. UNION ALL keeps two equal payments of the same day, which UNION would
// merge. A null or zero amount on account gives no row. The payment's date is cast to DATE so that
// both halves sort alike by column 1. The key is needed twice, hence VTA_ID and VTA_ID2.
const char* const SqlInformePagos =
    "SELECT V.VTA_FECHA AS FECHA, E.EPL_NOMBRE_COMPLETO, F.FPA_FORMA_PAGO, V.VTA_A_CTA_IMPORTE AS IMPORTE, C.CUE_ALIAS "
    "FROM VT_VENTAS V LEFT JOIN AX_EMPLEADOS E ON E.ID = V.VTA_EPL_ID LEFT JOIN AX_FORMAS_PAGO F ON F.ID = V.VTA_A_CTA_FPA_ID "
    "LEFT JOIN CX_CUENTAS C ON C.CUE_ID = V.VTA_A_CTA_CUE_ID WHERE V.ID = :VTA_ID AND COALESCE(V.VTA_A_CTA_IMPORTE, 0) <> 0 "
    "UNION ALL "
    "SELECT CAST(P.VPA_FECHA AS DATE), E.EPL_NOMBRE_COMPLETO, F.FPA_FORMA_PAGO, P.VPA_IMPORTE, C.CUE_ALIAS FROM VT_PAGOS P "
    "LEFT JOIN AX_EMPLEADOS E ON E.ID = P.VPA_EPL_ID LEFT JOIN AX_FORMAS_PAGO F ON F.ID = P.VPA_FPA_ID "
    "LEFT JOIN CX_CUENTAS C ON C.CUE_ID = P.VPA_CUE_ID WHERE P.VPA_VTA_ID = :VTA_ID2 ORDER BY 1";

}  // namespace

// --- wiring ---------------------------------------------------------------------------------------

void TfrmVentas::ConectarImpresion() {
  // The datasets are only created here with their SQL; each print method opens its own with the
  // key it needs.
  auto nuevo = [this](const char* nombre, const QString& sql) { return NuevoDataSetFicha(nombre, sql); };
  cdsReport = nuevo("cdsReport", SqlInformeFactura());
  qryResguardo_Gafas = nuevo("qryResguardo_Gafas", SqlResguardoGafas());
  qryResguardo_Otros = nuevo("qryResguardo_Otros", S(SqlResguardoOtros));
  qryInformeGafas = nuevo("qryInformeGafas", SqlInformeGafas());
  cdsInformePagos = nuevo("cdsInformePagos", S(SqlInformePagos));
  // Invoices are reached through their lines, so one that holds three lines of the sale would come
  // out three times without DISTINCT. FAC_ID is renamed to ID, the field that buscarFactura and
  // ImprimirFactura read.
  qryFacturas = nuevo("qryFacturas",
                      S("SELECT DISTINCT F.FAC_ID AS ID, F.FAC_NUMERO, F.FAC_FECHA FROM VT_FACTURA F "
                        "JOIN VT_FAC_LINEA L ON L.FLI_FAC_ID = F.FAC_ID JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.FLI_VPR_ID "
                        "WHERE P.VPR_VTA_ID = :VTA_ID ORDER BY F.FAC_ID"));
  frFactura = std::make_shared<TfrxReport>();
  fdsProductos = std::make_shared<TfrxClientDataSetSource>(S("fdsProductos"), cdsProductos);
  buscarFactura = new TWzBuscarFitxa(this);
  buscarFactura->Titol = _("Seleccione Factura");
  buscarFactura->Dades = qryFacturas;
  buscarFactura->CampID = S("ID");

  // Entries of the print and designer menus: (object name, text, action); a designer twin
  // carries the same text.
  struct TEntrada {
    const char* nombre;
    const char* texto;
    std::function<void()> imprimir;
    // Null when the entry has nothing to design, as with the PDF export; disenar is then empty and
    // is not connected.
    const char* gemelo;
    std::function<void()> disenar;
  };
  // The keys shown in these texts are plain text; the shortcuts themselves are created further
  // down.
  const TEntrada entradas[] = {
      {"mniFactura", "Factura", [this] { ImprimirFactura(false, false); }, "mniDisFactura",
       [this] { ImprimirFactura(true, false); }},
      {"mniFacturaPDF", "Exportar Factura a PDF", [this] { ImprimirFactura(false, true); }, nullptr, {}},
      {"mniPresupuesto", "Presupuesto", [this] { ImprimirPresupuesto(false); }, "mniDisPresupuesto",
       [this] { ImprimirPresupuesto(true); }},
      {"mniRecibo", "Resguardo de Venta    (Ctrl+F8)", [this] { ImprimirResguardo(false, false); }, "mniDisRecibo",
       [this] { ImprimirResguardo(true, false); }},
      {"mniTicket", "Ticket de Venta            (F9)", [this] { ImprimirTicketVenta(false, false); }, "mniDisTicket",
       [this] { ImprimirTicketVenta(true, false); }},
      {"mniInformeGafas", "Informe de Gafas", [this] { ImprimirInformeGafas(false); }, "mniDisInformeGafas",
       [this] { ImprimirInformeGafas(true); }},
      {"mniListaPagos", "Listado de Pagos", [this] { ImprimirListaPagos(false); }, "mniDisListaPagos",
       [this] { ImprimirListaPagos(true); }},
  };
  // Returns the menu's action of that name, creating it only if there is none, so an action
  // already in the menu keeps its place. A new one goes before "antes", or at the end when that is
  // null.
  auto entrada = [](QMenu* menu, const char* nombre, const QString& texto, QAction* antes) {
    QAction* a = menu->findChild<QAction*>(S(nombre), Qt::FindDirectChildrenOnly);
    if (!a) {
      // findChild sees only the actions owned by the menu; this loop also finds those shown in it
      // but owned by another object.
      for (QAction* x : menu->actions())
        if (x->objectName() == S(nombre)) a = x;
    }
    if (!a) {
      a = new QAction(texto, menu);
      a->setObjectName(S(nombre));
      menu->insertAction(antes, a);
    }
    a->setText(texto);
    a->setEnabled(true);
    return a;
  };
  // The functions are copied into the lambdas because the table is local and is gone when the
  // menus are used.
  for (const TEntrada& e : entradas) {
    connect(entrada(mnuImprimir, e.nombre, _(e.texto), mniPromocion), &QAction::triggered, this,
            [f = e.imprimir] { EjecutarProtegido(f); });
    if (e.gemelo) {
      QString texto = _(e.texto);
      // Cuts the text at the first double space to drop the key hint: "Ticket de Venta
      // (F9)" becomes "Ticket de Venta". A translation must keep the double space before its hint.
      texto = texto.left(texto.indexOf(S("  ")) < 0 ? texto.size() : texto.indexOf(S("  ")));
      connect(entrada(mnuDisenador, e.gemelo, texto, nullptr), &QAction::triggered, this,
              [f = e.disenar] { EjecutarProtegido(f); });
    }
  }
  // The form owns the action, and the shortcut works while the focus is in the form or in one of
  // its children, so another window does not answer to it.
  auto tecla = [this](const QKeySequence& k, std::function<void()> f) {
    auto* a = new QAction(this);
    a->setShortcut(k);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
    connect(a, &QAction::triggered, this, [f] { EjecutarProtegido(f); });
  };
  // The keys print directly, without the preview that the menu entries show.
  tecla(QKeySequence(Qt::CTRL | Qt::Key_F8), [this] { ImprimirResguardo(false, true); });
  tecla(QKeySequence(Qt::Key_F9), [this] { ImprimirTicketVenta(false, true); });

  // The customer display of this workstation.
  if (!PuertoVisor)
    PuertoVisor = [](const QByteArray& b) {
      if (dmData) dmData->EnviarVisor(b);
    };
}

// --- helpers --------------------------------------------------------------------------------------

TfrxReport& TfrmVentas::CargarInforme(const QString& plantilla) {
  // A new report each time, so no variable or data source of the last document is carried over.
  // Whatever is registered or set on the report must therefore come after this call.
  frFactura = std::make_shared<TfrxReport>();
  frFactura->CargarPlantilla(CarpetaInformes() + S("/") + plantilla);
  // The report receives a bare pointer; the form keeps the sources in shared_ptr members, so they
  // last beyond the print method.
  frFactura->RegistrarDatos(fdsProductos.get());
  // The product lines drive the report unless the caller changes it afterwards, as the invoice
  // does.
  frFactura->datasetPrincipal = S("fdsProductos");
  frFactura->SetVariable(S("Empresa"), NombreOptica);
  // The hook is looked up as each view is printed, not when the report is loaded; if one is
  // installed, the view is not translated here.
  frFactura->antesDeImprimir = [](TfrxVista& v) {
    if (!GanchosInforme().antesDeImprimir) TraducirVistaInforme(v);
  };
  return *frFactura;
}

void TfrmVentas::MostrarInforme(const QString& plantilla, bool disenar, bool directo, const QString& impresora) {
  // The designer opens the template file itself, so the report loaded by CargarInforme is not
  // prepared.
  if (disenar) {
    MostrarDisenador(CarpetaInformes() + S("/") + plantilla);
    return;
  }
  // The pages are prepared here, while the caller's datasets are still open; most callers close
  // them as soon as this method returns.
  TfrxPreparedReport paginas = frFactura->Preparar();
  if (directo) {
    QString error;
    // A failed direct print is shown to the user and not thrown, so the caller goes on as after a
    // good one.
    if (!ImprimirDirecto(paginas, impresora, &error)) MostrarError(error);
    return;
  }
  TfrxPreview* vista = TfrxPreview::Mostrar(std::move(paginas), windowTitle(), this);
  // For a preview the printer is only preselected; an empty name leaves the preview's own choice.
  if (vista && !impresora.isEmpty()) vista->SetImpresora(impresora);
}

void TfrmVentas::AbrirCajonAlTicket() {
  // Without the data module the setting cannot be read and the drawer stays closed.
  if (dmData && dmData->Config().CFG_VTA_ABRIR_CAJA_AL_TICKET() == 1) AbrirCajon();
}

// Closes the dataset first so that it reads again with the current key. Each parameter is set only
// if the query has it: the payments list has both, the other queries VTA_ID alone.
void TfrmVentas::AbrirConVenta(TClientDataSet* ds) {
  ds->Close();
  for (const char* p : {"VTA_ID", "VTA_ID2"})
    if (TParam* x = ds->FindParam(S(p))) x->SetValue(Clave());
  ds->Open();
}

// --- invoice --------------------------------------------------------------------------------------

void TfrmVentas::ImprimirFactura(bool disenar, bool pdf) {
  // Tested before saving, so a refused quotation leaves the document as it was.
  if (Valor("VTA_PRESUPUESTO").toInt() == 1) {
    MostrarAviso(_("No puede imprimir Factura para un Presupuesto"));
    return;
  }
  // The order matters: the invoice is built from stored data, so the sale is saved first, and the
  // closing check runs only if the saving succeeded.
  if (!Guardar(true) || !ComprobarCierreVenta()) return;
  TRelojEspera espera;
  qint64 factura = -1;
  AbrirConVenta(qryFacturas);
  // One invoice is printed at once, several are offered for the user to choose, and with none the
  // sale can be invoiced now. Leaving the search without a choice ends the printing.
  if (qryFacturas->RecordCount() == 1) {
    factura = qryFacturas->FieldByName(S("ID"))->Value().toLongLong();
  } else if (qryFacturas->RecordCount() > 1) {
    QVariant elegida;
    buscarFactura->BuscarModal(elegida);
    if (elegida.isNull()) return;
    factura = elegida.toLongLong();
  } else {
    // A cancelled sale cannot get a new invoice unless it is a return. Invoices that already exist
    // do not reach this test and can still be printed.
    if (Valor("VTA_ANULADA").toInt() == 1 && Valor("VTA_VTP_ID").toInt() != Ventas::kTipoDevolucion) {
      MostrarAviso(_("No puede Facturar una Venta Anulada"));
      return;
    }
    if (!Confirmar(_("¿ Está seguro que desea Facturar esta Venta ?"))) return;
    factura = FacturarVentaActual();
  }
  // Covers an invoicing that gave no valid key.
  if (factura <= 0) return;
  cdsReport->Close();
  cdsReport->ParamByName(S("FAC_ID")).SetValue(factura);
  cdsReport->Open();
  // Runs on each way out from here on, including a cancelled PDF dialog or an exception: it closes
  // the invoice's data, gives the report back its usual main dataset and reports the sale as saved
  // to whoever listens through AlGuardar.
  struct TCerrar {
    TfrmVentas* f;
    ~TCerrar() {
      f->cdsReport->Close();
      if (f->frFactura) f->frFactura->datasetPrincipal = S("fdsProductos");
      AvisarGuardado(f->AlGuardar, {}, f->Clave());
    }
  } cerrar{this};
  TfrxReport& informe = CargarInforme(S("Factura.frf"));
  fdsReport = std::make_shared<TfrxClientDataSetSource>(S("fdsReport"), cdsReport);
  informe.RegistrarDatos(fdsReport.get());
  // Must follow CargarInforme, which sets fdsProductos as the main dataset; the invoice runs over
  // its own lines.
  informe.datasetPrincipal = S("fdsReport");
  if (pdf) {
    const QString numero = cdsReport->IsEmpty() ? QString() : cdsReport->FieldByName(S("FAC_NUMERO"))->AsString();
    QFileDialog dialogo(this, _("Exportar a Archivo"));
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setNameFilters({_("Documento PDF") + S(" (*.pdf)"), _("Todos (*.*)") + S(" (*)")});
    dialogo.setDefaultSuffix(S("pdf"));
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    const QString carpeta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialogo.setDirectory(carpeta);
    // The invoice number is data and may hold characters a file name does not allow, so the
    // suggested name goes through NombreFicheroValido.
    dialogo.selectFile(QDir(carpeta).filePath(Ventas::NombreFicheroValido(S("Factura nº ") + numero)));
    if (EjecutarModal(&dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return;
    // The dialog adds ".pdf" to a name typed without extension, so the suffix is usually there:
    // "Factura nº 12.pdf" is passed on as "Factura nº 12".
    QString fichero = dialogo.selectedFiles().first();
    // The export adds its own extension.
    if (fichero.endsWith(S(".pdf"), Qt::CaseInsensitive)) fichero.chop(4);
    TfrxPreparedReport paginas = informe.Preparar();
    TExportFR exportar;
    // The export keeps the address of the pages, so they must stay alive until ExportarPDF
    // returns.
    exportar.Informe = &paginas;
    exportar.ExportarPDF(fichero, true, false);
    return;
  }
  MostrarInforme(S("Factura.frf"), disenar, false, QString());
}

// --- quotation ------------------------------------------------------------------------------------

void TfrmVentas::ImprimirPresupuesto(bool disenar) {
  // Saves, checks and then reloads, so the report shows the quotation as stored in the database.
  if (!Guardar(true) || !ComprobarCierrePresupuesto()) return;
  RecargarVenta();
  // The report reads the shop from the current row of this shared dataset, so it is moved to the
  // quotation's shop first.
  if (dmData && dmData->cdsEmpresas && dmData->cdsEmpresas->Active())
    dmData->cdsEmpresas->Locate(S("ID"), Valor("ID_EMPRESA"));
  CargarInforme(S("Venta_Presupuesto.frf"));
  RegistrarEmpresa();
  MostrarInforme(S("Venta_Presupuesto.frf"), disenar, false, QString());
}

void TfrmVentas::RegistrarEmpresa() {
  // Adds the shop, the sale and the customer to the report just loaded, so it must be called after
  // CargarInforme. Without the data module only the shop is left out.
  if (dmData && dmData->cdsEmpresas) {
    fdsEmpresa = std::make_shared<TfrxClientDataSetSource>(S("fdsEmpresa"), dmData->cdsEmpresas);
    frFactura->RegistrarDatos(fdsEmpresa.get());
  }
  fdsVenta = std::make_shared<TfrxClientDataSetSource>(S("fdsVenta"), cdsDatos);
  frFactura->RegistrarDatos(fdsVenta.get());
  fdsCliente = std::make_shared<TfrxClientDataSetSource>(S("fdsCliente"), qryCliente);
  frFactura->RegistrarDatos(fdsCliente.get());
}

// --- receipt --------------------------------------------------------------------------------------

QString TfrmVentas::Suplementos(TClientDataSet* gafas) {
  // Builds one line of text for all the pairs. A pair of kind 1 with frame supplement "A" and
  // right colour "Gris" gives "GL Mont A, Color OD Gris"; a second pair of kind 3 with left
  // supplement "B" adds " GS OI B".
  QString texto;
  const std::pair<const char*, const char*> items[] = {{"MONT_SUPLEMENTO", "Mont "}, {"OD_SUPLEMENTO", "OD "},
                                                        {"OI_SUPLEMENTO", "OI "}, {"OD_COLOR", "Color OD "},
                                                        {"OI_COLOR", "Color OI "}};
  for (gafas->First(); !gafas->Eof(); gafas->Next()) {
    bool alguno = false;
    // A pair with none of the five values is skipped before its prefix is written, so no lone "GL"
    // appears.
    for (const auto& [campo, rotulo] : items) alguno = alguno || !gafas->FieldByName(S(campo))->AsString().isEmpty();
    if (!alguno) continue;
    if (!texto.isEmpty()) texto += S(" ");
    // By the kind's key: its name is translated.
    switch (gafas->FieldByName(S("GTP_ID"))->Value().toInt()) {
      case 1: texto += S("GL "); break;
      case 2: texto += S("GC "); break;
      case 3: texto += S("GS "); break;
      default: break;
    }
    for (const auto& [campo, rotulo] : items) {
      const QString v = gafas->FieldByName(S(campo))->AsString();
      if (!v.isEmpty()) texto += S(rotulo) + v + S(", ");
    }
    // Each value ends in a comma and a space; the last of them is removed here, pair by pair,
    // leaving a single space between pairs.
    texto = texto.trimmed();
    if (texto.endsWith(QLatin1Char(','))) texto.chop(1);
  }
  return texto;
}

void TfrmVentas::ImprimirResguardo(bool disenar, bool directo) {
  if (!AsegurarVenta() || !ComprobarCierreVenta()) return;
  {
    // The inner block ends the wait cursor before the preview or the designer opens.
    TRelojEspera espera;
    RecargarVenta();
    MostrarEstado();
    AbrirConVenta(qryResguardo_Gafas);
    AbrirConVenta(qryResguardo_Otros);
  }
  // Closes both queries on leaving, also after an exception; by then the pages have been prepared.
  struct TCerrar {
    TfrmVentas* f;
    ~TCerrar() {
      f->qryResguardo_Gafas->Close();
      f->qryResguardo_Otros->Close();
    }
  } cerrar{this};
  TfrxReport& informe = CargarInforme(S("Venta_Resguardo.frf"));
  // Walks the glasses query, so that query must already be open.
  informe.SetVariable(S("SUPLEMENTOS"), Suplementos(qryResguardo_Gafas));
  fdsResguardo_Gafas = std::make_shared<TfrxClientDataSetSource>(S("fdsResguardo_Gafas"), qryResguardo_Gafas);
  fdsResguardo_Otros = std::make_shared<TfrxClientDataSetSource>(S("fdsResguardo_Otros"), qryResguardo_Otros);
  informe.RegistrarDatos(fdsResguardo_Gafas.get());
  informe.RegistrarDatos(fdsResguardo_Otros.get());
  RegistrarEmpresa();
  try {
    MostrarInforme(S("Venta_Resguardo.frf"), disenar, directo, QString());
  } catch (...) {
    // The drawer opens even if the report throws, and the error then goes on to the caller.
    AbrirCajonAlTicket();
    throw;
  }
  AbrirCajonAlTicket();
}

// --- ticket ---------------------------------------------------------------------------------------

Ventas::TDatosTicket TfrmVentas::DatosTicket() {
  Ventas::TDatosTicket d;
  // The false stops Qt from opening a closed connection by itself; the query then fails and the
  // fields stay empty.
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  q.prepare(S("SELECT EMP_NOMBRE_COMERCIAL, EMP_DIRECCION, EMP_POBLACION, EMP_CODIGO_POSTAL, EMP_PROVINCIA, "
              "EMP_TELF_1, EMP_FAX, EMP_RAZON_SOCIAL, EMP_CIF FROM AX_EMPRESAS WHERE ID = :ID"));
  q.bindValue(S(":ID"), Valor("ID_EMPRESA"));
  if (q.exec() && q.next()) {
    // The order of these nine pointers must match the columns of the SELECT above, as the values
    // are assigned by position.
    QString* campos[] = {&d.nombreComercial, &d.direccion, &d.poblacion, &d.codigoPostal, &d.provincia,
                         &d.telefono,        &d.fax,       &d.razonSocial, &d.cif};
    for (int i = 0; i < 9; ++i) *campos[i] = q.value(i).toString();
  }
  QSqlQuery e(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  e.prepare(S("SELECT EPL_NOMBRE_COMPLETO FROM AX_EMPLEADOS WHERE ID = :ID"));
  e.bindValue(S(":ID"), Valor("VTA_EPL_ID"));
  if (e.exec() && e.next()) d.empleado = e.value(0).toString();
  d.facturaNumero = Valor("VTA_FAC_NUMERO").toString();
  d.facturaNombre = Valor("VTA_FAC_NOMBRE").toString();
  d.facturaNif = Valor("VTA_FAC_NIF").toString();
  d.ventaDirecta = Valor("VTA_VTP_ID").toInt() == Ventas::kTipoVentaDirecta;
  d.id = Clave();
  d.fecha = Valor("VTA_FECHA").toDate();
  d.hora = Valor("VTA_HORA").toTime();
  // When the value gives no valid time it is read as a date with time, and only its time part is
  // kept.
  if (!d.hora.isValid()) d.hora = Valor("VTA_HORA").toDateTime().time();
  d.total = VariantAMoneda(Valor("VTA_IMPORTE_TOTAL"));
  // Walks the form's own product dataset, so its current row is at the end afterwards.
  for (cdsProductos->First(); !cdsProductos->Eof(); cdsProductos->Next()) {
    const int grupo = cdsProductos->FieldByName(S("VPR_PRG_ID"))->Value().toInt();
    const int unidades = cdsProductos->FieldByName(S("VPR_UNIDADES"))->Value().toInt();
    // Lines of the kGrupoCristales and kGrupoLentillas groups print their generic name, the rest
    // their own name.
    const QString nombre =
        cdsProductos->FieldByName(S(grupo == Ventas::kGrupoCristales || grupo == Ventas::kGrupoLentillas ? "VPR_NOMBRE_GENERICO" : "VPR_NOMBRE"))->AsString();
    d.lineas.append({unidades, nombre, Ventas::PvpTotal(unidades, VariantAMoneda(cdsProductos->FieldByName(S("VPR_PVP"))->Value()))});
  }
  return d;
}

bool TfrmVentas::ImprimirTicketRaw() {
  // Sends the ticket as bytes to the configured port and tells whether it was written. Both a bad
  // setting and a failed write end in the single message at the bottom, so the caller need not
  // show another.
  TLentoraIni ini;
  const int columnas = ini.Entero(ClaveIni::TicketNumColumnas);
  const auto inicio = ini.Bytes(ClaveIni::TicketInicializacion);
  const auto fin = ini.Bytes(ClaveIni::TicketFinalizacion);
  QString error;
  // Either sequence may come back without a value when its setting cannot be read. The message
  // names the first bad one and quotes its text, so the user can find it in the settings.
  if (!inicio || !fin) {
    error = _("Valor no válido en la configuración:") + S(" [Tickets] ") +
            S(!inicio ? "Inicializacion = " : "Finalizacion = ") +
            ini.Texto(!inicio ? ClaveIni::TicketInicializacion : ClaveIni::TicketFinalizacion);
  } else {
    // The program's separators, as on its printed reports.
    const TfrxSeparadores& sep = SeparadoresInforme();
    const QByteArray bytes = Ventas::TicketRaw(DatosTicket(), columnas, *inicio, *fin, sep.miles, sep.decimal);
    const QString puerto = ini.Texto(ClaveIni::PuertoTickets);
    const bool hardware = ini.Flag(ClaveIni::ComHardwareTickets);
    // The data module's serial port is shared and preferred; the local one only serves when there
    // is no data module, and must live as long as the reference.
    TPuertoSerie local;
    TPuertoSerie& serie = dmData ? dmData->ComPortCaixa() : local;
    if (Dispositivos::EscribirPuerto(ini.ResolverPuerto(puerto), bytes, hardware, serie, S("Ticket"), &error))
      return true;
  }
  MostrarError(_("La Impresora de Tickets no está encendida, o no tiene papel") + S("\n") + error);
  return false;
}

void TfrmVentas::ImprimirTicketVenta(bool disenar, bool directo) {
  if (!AsegurarVenta() || !ComprobarCierreVenta()) return;
  RecargarVenta();
  // The question is asked only for a sale without invoice number and with the setting at 1,
  // because && stops at the first false test. Whatever the answer, the ticket is printed
  // afterwards.
  if (Valor("VTA_FAC_NUMERO").toString().isEmpty() && dmData && dmData->Config().CFG_TICKETS_CONTABILIZAR() == 1 &&
      Confirmar(_("¿ Desea Facturar esta Venta ?")))
    FacturarVentaActual();
  TLentoraIni ini;
  // With this flag the ticket is a report sent to a Windows print queue; otherwise it goes as raw
  // text to the port, where neither the designer nor the preview applies.
  if (ini.Flag(ClaveIni::TicketGenerica)) {
    try {
      TRelojEspera espera;
      CargarInforme(S("Venta_Ticket.frf"));
      RegistrarEmpresa();
      MostrarInforme(S("Venta_Ticket.frf"), disenar, directo, ini.Texto(ClaveIni::TicketColaImpresoraWindows));
    } catch (...) {
      // Needed here because the rethrow skips the call at the end of the method.
      AbrirCajonAlTicket();
      throw;
    }
  } else {
    ImprimirTicketRaw();
  }
  // The drawer opens also after a failed ticket: the sale is paid.
  AbrirCajonAlTicket();
}

// --- glasses report and payments list -------------------------------------------------------------

void TfrmVentas::ImprimirInformeGafas(bool disenar) {
  // Needs the sale saved but, unlike the receipt and the ticket, does not ask for it to pass the
  // closing check.
  if (!Guardar(true)) return;
  RecargarVenta();
  AbrirConVenta(qryInformeGafas);
  // Closes the query on each way out, including an exception while the template is loaded.
  struct TCerrar {
    TClientDataSet* ds;
    ~TCerrar() { ds->Close(); }
  } cerrar{qryInformeGafas};
  TfrxReport& informe = CargarInforme(S("Venta_InformeGafas.frf"));
  fdsInformeGafas = std::make_shared<TfrxClientDataSetSource>(S("fdsInformeGafas"), qryInformeGafas);
  informe.RegistrarDatos(fdsInformeGafas.get());
  MostrarInforme(S("Venta_InformeGafas.frf"), disenar, false, QString());
}

void TfrmVentas::ImprimirListaPagos(bool disenar) {
  // Lists the payments as the database holds them; the sale is neither saved nor reloaded first.
  AbrirConVenta(cdsInformePagos);
  struct TCerrar {
    TClientDataSet* ds;
    ~TCerrar() { ds->Close(); }
  } cerrar{cdsInformePagos};
  TfrxReport& informe = CargarInforme(S("Venta_ListaPagos.frf"));
  fdsInformePagos = std::make_shared<TfrxClientDataSetSource>(S("fdsInformePagos"), cdsInformePagos);
  informe.RegistrarDatos(fdsInformePagos.get());
  RegistrarEmpresa();
  MostrarInforme(S("Venta_ListaPagos.frf"), disenar, false, QString());
}
