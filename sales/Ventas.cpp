/*
 * Shows one sale or quote as a card and turns clicks and field edits into changes on a document
 * object, which owns the lines, glasses and lenses datasets and holds the rules. A new card
 * settles the type of sale first; then the constructor builds datasets, controls and actions in
 * that order. A loaded row is shown by RefrescarRelacionats and a new one is filled by
 * cdsDatosAfterInsert; both reopen the customer, payments and invoices for the current key.
 * Changes to amounts lead to RecalcularTotales, whose result comes back through
 * TotalesRecalculados, while the flag Recalculando keeps field events from starting it again.
 * Locking, invoicing and cancelling save pending edits first, because they work on the stored
 * sale.
 */
#include "sales/Ventas.h"
#include "sales/Ventas_Anular.h"
#include "sales/Ventas_TipoProducto.h"
#include "sales/fiscal/ventanas/MenuFiscal.h"

#include <QAction>
#include <QScopedValueRollback>
#include <algorithm>
#include <tuple>
#include <cmath>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "dataset/Money.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Lentora_Ini.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Gestion.h"
#include "products/Productos_Rutinas.h"
#include "sales/Ventas_As_Gafas.h"
#include "sales/Ventas_As_LentesContactos.h"
#include "sales/Ventas_Cambio.h"
#include "sales/core/Constantes.h"
#include "sales/core/Documento.h"
#include "sales/core/Facturacion.h"
#include "sales/core/Iva.h"
#include "sales/core/Precio.h"
#include "sales/core/Ventas_Calculos.h"
#include "sales/core/Servicios.h"

namespace {

// Decodes literals as UTF-8, so captions with accents and signs such as ¿ keep their characters.
// Field, object and dataset names pass through it too.
QString S(const char* s) { return QString::fromUtf8(s); }


// Goes through Money before formatting, so a raw field value and a Money wrapped in a QVariant
// come out in the same form.
QString Euros(const QVariant& v) { return Ventas::TextoEuros(VariantAMoneda(v)); }

// Reads a dataset's aggregate by name. A closed dataset or a missing aggregate gives a default
// Money, so callers can add several sums without checking that each dataset is open.
Money Suma(TClientDataSet* ds, const char* agregado) {
  if (!ds->Active()) return {};
  TAggregate* a = ds->FindAggregate(S(agregado));
  return a ? VariantAMoneda(a->Value()) : Money();
}

// The text serves as tooltip as well; callers whose caption is a symbol, such as "+" or "...",
// replace the tooltip afterwards. The parent widget owns the button.
QToolButton* Boton(QWidget* padre, const char* nombre, const QString& texto) {
  auto* b = new QToolButton(padre);
  b->setObjectName(S(nombre));
  b->setText(texto);
  b->setToolTip(texto);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

// Names a data-aware control and ties it to one field in a single step. The concrete type is
// returned, so the caller can go on to set a list or read-only mode without a cast.
template <class T>
T* Control(QWidget* padre, const char* nombre, TDataSource* ds, const char* campo) {
  return CrearControl<T>(padre, nombre, ds, S(campo));
}

// The state panel opens the invoices on a double click.
class TPanelMensajes : public QLabel {
 public:
  using QLabel::QLabel;
  // Optional: while it is empty the panel behaves as a plain label.
  std::function<void()> AlDobleClick;

 protected:
  // The handler runs first and the label is used again afterwards, so the handler must not destroy
  // the panel.
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (AlDobleClick) AlDobleClick();
    QLabel::mouseDoubleClickEvent(e);
  }
};

}  // namespace

// --- type dialog ----------------------------------------------------------------------------------

TfrmVentas_SeleccionarTipo::TfrmVentas_SeleccionarTipo(QWidget* owner) : QDialog(owner) {
  setObjectName(S("frmVentas_SeleccionarTipo"));
  setWindowTitle(_("Seleccione el Tipo Venta a Realizar "));
  setModal(true);
  auto* l = new QHBoxLayout(this);
  // Each button carries its type number in the closure. A click stores it and accepts the dialog
  // at once, so there is no separate OK button; closing the window in another way leaves TipoVenta
  // untouched.
  auto boton = [&](const char* nombre, const QString& texto, int tipo) {
    auto* b = new QPushButton(texto, this);
    b->setObjectName(S(nombre));
    b->setCheckable(true);
    // QDialog makes push buttons auto-default; without this line pressing Enter could choose a
    // type the user did not click.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, tipo] {
      TipoVenta = tipo;
      accept();
    });
    l->addWidget(b);
    return b;
  };
  btnGafas = boton("btnGafas", _("Gafas"), 1);
  btnLentillas = boton("btnLentillas", _("Lentillas   "), 2);
  btnAudifonos = boton("btnAudifonos", _("Audífonos"), 3);
  btnOtros = boton("btnOtros", _(" Otras...  "), 4);
  // The button exists but stays hidden, so the user can choose types 1, 2 and 4 and not 3.
  btnAudifonos->hide();
}

// Overwrites tipoVenta in both outcomes: a click on the second button returns true with 2, a
// cancelled dialog returns false with -1. Acceptance alone is not enough, a type must have been
// stored too.
bool TfrmVentas_SeleccionarTipo::Seleccionar(QWidget* owner, int& tipoVenta) {
  TfrmVentas_SeleccionarTipo d(owner);
  const bool ok = EjecutarModal(&d) == QDialog::Accepted && d.TipoVenta != -1;
  tipoVenta = ok ? d.TipoVenta : -1;
  return ok;
}

// --- creation -------------------------------------------------------------------------------------

TfrmVentas* TfrmVentas::Crear(QWidget* owner, bool presupuesto, int tipoVenta, const QVariant& idCliente,
                              TAlGuardar alGuardar, TClientDataSet* datosNavegacion, int idOptometria,
                              int idQueratometria) {
  // The type first: a cancelled choice leaves no row and no window.
  if (tipoVenta == -1 && !TfrmVentas_SeleccionarTipo::Seleccionar(owner, tipoVenta)) return nullptr;
  // Stays false for a null customer, because toInt is then not called, and for a value that is no
  // number. Both end as customer -1; without the flag, a text such as "abc" would pass as customer
  // 0.
  bool ok = false;
  const int cliente = idCliente.isNull() ? -1 : idCliente.toInt(&ok);
  // The key -1 asks for a card without a stored row. The initial values travel with the call
  // because the new row reads them while the card is being created.
  return CreateCompletoCon<TfrmVentas>(owner, -1, std::move(alGuardar), nullptr, datosNavegacion,
                                       TValoresIniciales{presupuesto, tipoVenta, ok ? cliente : -1, idOptometria,
                                                         idQueratometria});
}

// Returns null when the type had to be asked and the user cancelled, so the result must be tested
// before use. The same holds for CreatePresupuesto.
TfrmVentas* TfrmVentas::CreateVenta(QWidget* owner, int tipoVenta, const QVariant& idCliente, TAlGuardar alGuardar,
                                    TClientDataSet* datosNavegacion, int idOptometria, int idQueratometria) {
  return Crear(owner, false, tipoVenta, idCliente, std::move(alGuardar), datosNavegacion, idOptometria, idQueratometria);
}

TfrmVentas* TfrmVentas::CreatePresupuesto(QWidget* owner, int tipoVenta, const QVariant& idCliente,
                                          TAlGuardar alGuardar, TClientDataSet* datosNavegacion, int idOptometria,
                                          int idQueratometria) {
  return Crear(owner, true, tipoVenta, idCliente, std::move(alGuardar), datosNavegacion, idOptometria, idQueratometria);
}

// Used when the card is created without initial values. If the type is then still -1, btnNouClick
// asks for it before adding a document.
TfrmVentas::TfrmVentas(QWidget* owner) : TfrmVentas(owner, TValoresIniciales{}) {}

TfrmVentas::TfrmVentas(QWidget* owner, const TValoresIniciales& v) : TfrmFicha(owner) {
  setObjectName(S("frmVentas"));
  // The initial values are kept in members because the row does not exist yet; cdsDatosAfterInsert
  // reads them when it is inserted.
  EsPresupuesto = v.presupuesto;
  TipoVentaInicial = v.tipo;
  ClienteInicial = v.cliente;
  OptometriaInicial = v.optometria;
  QueratometriaInicial = v.queratometria;
  TablaHistorico = 51;
  TituloFicha = EsPresupuesto ? _("Presupuesto") : _("Venta");
  setWindowTitle(TituloFicha);
  // The order matters: the controls and grids receive the dataset pointers made by CrearDatos, so
  // the datasets must exist first, and the actions come after the buttons they work with.
  CrearDatos();
  CrearControles();
  CrearAcciones();
}

// Four datasets are taken from the document, the lists of payments, invoices, customer, reasons
// and promotions are created here with their SQL, and two lookup copies start empty until
// FormCreate fills them. Nothing is opened at this point.
void TfrmVentas::CrearDatos() {
  // The document owns the sale's datasets, keys and rules; the card shows them.
  documento_ = std::make_unique<Ventas::TDocumentoVenta>(cdsDatos);
  // Lets the document describe a product without depending on the products module: it hands over
  // the product record and gets the text back. Without that module the description is empty.
  documento_->DescripcionGenerica = [](const QSqlRecord& prd) {
    if (!dmProductos_Rutinas) return QString();
    auto pv = [&](const char* c) { return prd.value(S(c)); };
    return dmProductos_Rutinas->ComposarDescripcioProducte(
        pv("PRD_PRG_ID"), pv("PRD_PRS_ID"), pv("PRD_MONT_MAT_ID"), pv("PRD_CRIS_MAT_ID"), pv("PRD_CRIS_DIAMETRO"),
        pv("PRD_CRIS_EJE"), pv("PRD_CRIS_CILINDRO"), pv("PRD_CRIS_ESFERA"), pv("PRD_CRIS_ADICION"), pv("PRD_LENT_CURVA_BASE"),
        pv("PRD_LENT_DIAMETRO"), pv("PRD_LENT_EJE"), pv("PRD_LENT_CILINDRO"), pv("PRD_LENT_ESFERA"), pv("PRD_LENT_ADICION"));
  };
  // The return path of a recalculation: the document works out the breakdown and this callback
  // puts it on the card.
  documento_->AlRecalcular = [this](const Ventas::TDesgloseVenta& t) { TotalesRecalculados(t); };
  spGeneraID.StoredProcName = S("VT_VENTAS_AutoInc");

  // Table and key are optional. The calls below pass no table name, so no update table is set for
  // these datasets.
  auto nuevo = [&](const char* nombre, const QString& sql, const char* tabla, const char* clave) {
    TClientDataSet* ds = NuevoDataSetFicha(nombre, sql);
    if (tabla) ds->SetUpdateTableName(S(tabla));
    if (clave) ds->SetKeyFields(S(clave));
    return ds;
  };
  // These members are borrowed pointers into the document, which must therefore exist before this
  // line and outlive their use by the grids.
  cdsGafas = documento_->Gafas();
  cdsProductos = documento_->Lineas();
  cdsSuplementos = documento_->Suplementos();
  cdsLentillas = documento_->Lentillas();
  // Columns that are not stored: OnCalcFields fills them for the row it is given, and the grid can
  // show them like real fields.
  cdsProductos->AddCalcField(S("TipoGafa"), TFieldType::ftString, 10);
  cdsProductos->AddCalcField(S("NombreProducto"), TFieldType::ftString, 200);
  cdsProductos->AddCalcField(S("LineaFactura"), TFieldType::ftString, 512);
  cdsProductos->AddCalcField(S("PVP_Total"), TFieldType::ftMoney);
  // Works on the dataset passed in for the line's own values, while Valor reads the header, so
  // some results depend on both the line and the sale.
  cdsProductos->OnCalcFields = [this](TClientDataSet& ds) {
    auto v = [&](const char* c) { return ds.FieldByName(S(c))->Value(); };
    // Looks a name up in one of the shared lists. A missing module, an unknown or closed list and
    // a null key all give an empty text, so a line is still shown when a list is not loaded.
    auto lista = [](const char* nombre, const char* clave, const QVariant& id, const char* campo) -> QString {
      TClientDataSet* l = dmData ? dmData->Lookup(S(nombre)) : nullptr;
      if (!l || !l->Active() || id.isNull()) return {};
      return l->Lookup(S(clave), id, S(campo)).toString();
    };
    ds.FieldByName(S("NombreProducto"))
        ->SetValue(Ventas::NombreProducto(v("VPR_PRG_ID").toInt(), v("VPR_NOMBRE").toString(),
                                          lista("cdsProveedores", "ID", v("VPR_PRV_ID"), "PRV_RAZON_SOCIAL"),
                                          lista("cdsMarcas", "ID", v("VPR_MAR_ID"), "MAR_MARCA"),
                                          v("VPR_CRIS_ALTURA").toDouble(), v("VPR_MONT_ALTURA_LD").toDouble(),
                                          v("VPR_MONT_ALTURA_LI").toDouble()));
    // The invoice text follows the header's two description flags as well as the line: the same
    // product may print its generic name, its description or its own name.
    ds.FieldByName(S("LineaFactura"))
        ->SetValue(Ventas::LineaFactura(Valor("VTA_DESC_GENERICA").toInt(), Valor("VTA_DESC_OPTICO").toInt(),
                                        v("VPR_NOMBRE_GENERICO").toString(), v("VPR_DESCRIPCION").toString(),
                                        v("VPR_NOMBRE").toString()));
    ds.FieldByName(S("PVP_Total"))
        ->SetValue(QVariant::fromValue(Ventas::PvpTotal(v("VPR_UNIDADES").toInt(), VariantAMoneda(v("VPR_PVP")))));
    QString tipo;
    // Two steps: the line's pair gives the glasses type, and the type gives its abbreviation. A
    // null or zero VPR_GAF_ID means the line belongs to no pair, and the column stays empty.
    if (v("VPR_GAF_ID").toLongLong() != 0 && cdsGafas->Active()) {
      const QVariant gtp = cdsGafas->Lookup(S("GAF_ID"), v("VPR_GAF_ID"), S("GAF_GTP_ID"));
      tipo = lista("cdsGafasTipos", "GTP_ID", gtp, "GTP_ABREVIATURA");
    }
    ds.FieldByName(S("TipoGafa"))->SetValue(tipo);
  };
  // The left joins keep a payment in the list, and in the sum, when its employee, payment form or
  // account is missing.
  cdsCobros = nuevo("cdsCobros",
                    S("SELECT P.ID, P.VPA_VTA_ID, P.VPA_FECHA, P.VPA_HORA, P.VPA_IMPORTE, P.VPA_EPL_ID, P.VPA_FPA_ID, "
                      "P.VPA_CUE_ID, E.EPL_NOMBRE_COMPLETO, F.FPA_FORMA_PAGO, C.CUE_ALIAS FROM VT_PAGOS P "
                      "LEFT JOIN AX_EMPLEADOS E ON E.ID = P.VPA_EPL_ID LEFT JOIN AX_FORMAS_PAGO F ON F.ID = P.VPA_FPA_ID "
                      "LEFT JOIN CX_CUENTAS C ON C.CUE_ID = P.VPA_CUE_ID WHERE P.VPA_VTA_ID = :VTA_ID "
                      "ORDER BY P.VPA_FECHA, P.VPA_HORA"),
                    nullptr, "ID");
  cdsCobros->AddAggregate(S("Sum_Pagos"), S("SUM(VPA_IMPORTE)"));
  // Payments made against invoices that include this sale come from a database procedure. They are
  // kept apart from cdsCobros, and MostrarPagos adds the two sums.
  cdsPagosFactura = nuevo(
      "cdsPagosFactura",
      S("SELECT PF.VPA_ID, PF.FAC_ID, PF.IMPORTE_SOBRE_VENTA, F.FAC_NUMERO, P.VPA_FECHA, P.VPA_IMPORTE, "
        "E.EPL_NOMBRE_COMPLETO, FP.FPA_FORMA_PAGO, C.CUE_ALIAS FROM \"VTA_PagosEnFactura\"(:VTA_ID) PF "
        "JOIN VT_FACTURA F ON F.FAC_ID = PF.FAC_ID JOIN VT_PAGOS P ON P.ID = PF.VPA_ID "
        "LEFT JOIN AX_EMPLEADOS E ON E.ID = P.VPA_EPL_ID LEFT JOIN AX_FORMAS_PAGO FP ON FP.ID = P.VPA_FPA_ID "
        "LEFT JOIN CX_CUENTAS C ON C.CUE_ID = P.VPA_CUE_ID ORDER BY P.VPA_FECHA"),
      nullptr, "VPA_ID");
  // Sums the part of each payment that falls on this sale, not the payment itself: one of 100.00
  // with 60.00 for this sale adds 60.00.
  cdsPagosFactura->AddAggregate(S("Sum_Pagos"), S("SUM(IMPORTE_SOBRE_VENTA)"));
  // One row per invoice holding lines of the sale; PENDIENTE counts the sale's lines no
  // invoice holds yet.
  cdsDatosFacturacion = nuevo(
      "cdsDatosFacturacion",
      S("WITH LS AS (SELECT ID_LINEA FROM VT_PRODUCTOS WHERE VPR_VTA_ID = :VTA_ID) "
        "SELECT F.FAC_ID, F.FAC_FECHA, F.FAC_NUMERO, (SELECT COUNT(*) FROM LS WHERE NOT EXISTS "
        "(SELECT 1 FROM VT_FAC_LINEA L2 WHERE L2.FLI_VPR_ID = LS.ID_LINEA)) AS PENDIENTE FROM VT_FACTURA F "
        "WHERE EXISTS (SELECT 1 FROM VT_FAC_LINEA L JOIN LS ON LS.ID_LINEA = L.FLI_VPR_ID WHERE L.FLI_FAC_ID = F.FAC_ID) "
        "ORDER BY F.FAC_FECHA, F.FAC_ID"),
      nullptr, "FAC_ID");
  // Reads the customer together with its corporate customer. If the customer is corporate itself,
  // the join points back to its own row, so the CC_ columns are filled in both cases; a private
  // customer without a corporate one gets them null.
  qryCliente = nuevo(
      "qryCliente",
      S("SELECT C.ID, CASE WHEN C.CLI_CC_CLIENTE_CORPORATIVO = 1 THEN C.CLI_CC_RAZON_SOCIAL ELSE C.CLI_NOMBRE_COMPLETO END "
        "AS NOMBRE, C.CLI_CC_CLIENTE_CORPORATIVO, C.CLI_TAR_ID, C.CLI_NOMBRE_COMPLETO, C.CLI_DIRECCION, C.CLI_POBLACION, "
        "C.CLI_PROVINCIA, C.CLI_TELF1, C.CLI_CP, C.CLI_MOVIL, C.CLI_NIF, C.CLI_CC_ID, C.CLI_FACTURACION_TIPO_FTP_ID, "
        "CC.CLI_CC_RAZON_SOCIAL AS CC_CLI_CC_RAZON_SOCIAL, CC.CLI_TAR_ID AS CC_CLI_TAR_ID, CC.CLI_NIF AS CC_CLI_NIF, "
        "CC.CLI_DIRECCION AS CC_CLI_DIRECCION, CC.CLI_POBLACION AS CC_CLI_POBLACION, CC.CLI_PROVINCIA AS CC_CLI_PROVINCIA, "
        "CC.CLI_CP AS CC_CLI_CP, CC.CLI_FACTURACION_TIPO_FTP_ID AS CC_CLI_FACTURACION_TIPO_FTP_ID FROM CL_CLIENTES C "
        "LEFT JOIN CL_CLIENTES CC ON CC.ID = CASE WHEN C.CLI_CC_CLIENTE_CORPORATIVO = 1 THEN C.ID ELSE C.CLI_CC_ID END "
        "WHERE C.ID = :CLI_ID"),
      nullptr, "ID");
  cdsMotivosDescuento = nuevo("cdsMotivosDescuento",
                              S("SELECT MDE_ID, MDE_MOTIVO FROM AX_MOTIVO_DESCUENTO WHERE MDE_OCULTO = 0 ORDER BY MDE_MOTIVO"),
                              nullptr, "MDE_ID");
  // Promotions without a percentage on the sale are left out, so the print menu built from this
  // list in FormCreate does not offer them.
  cdsPromociones = nuevo("cdsPromociones",
                         S("SELECT PRM_ID, PRM_CONCEPTO, PRM_FECHA_DESDE, PRM_FECHA_HASTA, PRM_PER_UN_SOLO_USO, PRM_VALIDEZ, "
                           "PRM_PER_PORCENTAJE_VENTA FROM AX_PROMOCIONES WHERE PRM_PER_PORCENTAJE_VENTA IS NOT NULL "
                           "ORDER BY PRM_CONCEPTO"),
                         nullptr, "PRM_ID");
  // Copies for this card alone: FormCreate clones the shared lists into them, so a filter set here
  // for one sale does not change what other windows see.
  cdsCuentas = new TClientDataSet(this);
  cdsCuentas->setObjectName(S("cdsCuentas"));
  cdsOftalmologos = new TClientDataSet(this);
  cdsOftalmologos->setObjectName(S("cdsOftalmologos"));

  dsProductos = new TDataSource(cdsProductos, this);
  dsCobros = new TDataSource(cdsCobros, this);
  dsPagosFactura = new TDataSource(cdsPagosFactura, this);
}

// Builds the window before a row is shown, so only what holds for every document is fixed here.
// Visibility, captions and rights that depend on the row are set later, by RefrescarRelacionats
// and the methods it calls.
void TfrmVentas::CrearControles() {
  auto* raiz = new QVBoxLayout(Cuerpo());
  raiz->setContentsMargins(2, 2, 2, 2);

  // Header: kind, state, lock and the document's actions.
  auto* titulo = new QHBoxLayout();
  lblTipo = new QLabel(Cuerpo());
  lblTipo->setObjectName(S("lblTipo"));
  QFont f = lblTipo->font();
  f.setBold(true);
  lblTipo->setFont(f);
  titulo->addWidget(lblTipo);
  auto* panel = new TPanelMensajes(Cuerpo());
  panel->AlDobleClick = [this] { EjecutarProtegido([this] { AbrirFacturas(); }); };
  panelMissatges = panel;
  panelMissatges->setObjectName(S("panelMissatges"));
  panelMissatges->setAutoFillBackground(true);
  panelMissatges->setAlignment(Qt::AlignCenter);
  panelMissatges->setMinimumWidth(260);
  titulo->addWidget(panelMissatges, 1);
  btnCerrarVenta = Boton(Cuerpo(), "btnCerrarVenta", _("Bloquear Venta"));
  btnCerrarVenta->setToolButtonStyle(Qt::ToolButtonIconOnly);
  connect(btnCerrarVenta, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { btnCerrarVentaClick(); }); });
  btnAnular = Boton(Cuerpo(), "btnAnular", _("Anular"));
  btnPasarAVenta = Boton(Cuerpo(), "btnPasarAVenta", _("Pasar a Venta"));
  btnEntregar = Boton(Cuerpo(), "btnEntregar", _("Entregar"));
  btnAsistente = Boton(Cuerpo(), "btnAsistente", _("Asistente"));
  connect(btnAsistente, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { AbrirAsistenteVenta(); }); });
  // Their dialogs and procedures come with the document's actions.
  for (QToolButton* b : {btnAnular, btnPasarAVenta, btnEntregar, btnAsistente}) b->setEnabled(false);
  btnAsistente->setEnabled(true);  // glasses assistant
  // Cancelling the sale: saved first (asking), then the dialog, whose confirmation needs this
  // card's delete right at that moment.
  btnAnular->setEnabled(true);
  connect(btnAnular, &QToolButton::clicked, this, [this] {
    EjecutarProtegido([this] {
      // Tests the row and not just the button: a quote, a sale already cancelled or a closed
      // dataset ends here without saving anything.
      if (!cdsDatos->Active() || Valor("VTA_VENTA").toInt() != 1 || Valor("VTA_ANULADA").toInt() != 0) return;
      // A refused or failed save stops the action, and so does a key of -1, since the dialog works
      // on the stored sale by its key.
      if (!Guardar(true) || Clave() == -1) return;
      // The dialog may outlive this card, so its callbacks hold a guarded pointer and test it
      // before use.
      QPointer<TfrmVentas> v(this);
      // Copied now because the right is asked for at confirmation, when the card may already be
      // closed.
      const bool eliminar = Derechos.Eliminar;
      TfrmVentas_Anular::CreateAnulacion(
          QVariant(Clave()), [v] { if (v) v->RecargarVenta(); },
          [v, eliminar] {
            // While the card lives its current right decides; once it is gone, the copy taken when
            // the dialog was opened does.
            if (v ? v->Derechos.Eliminar : eliminar) return true;
            MostrarAviso(_("No tiene Derechos para acceder a esta Opción"));
            return false;
          });
    });
  });
  for (QToolButton* b : {btnCerrarVenta, btnAnular, btnPasarAVenta, btnEntregar, btnAsistente}) titulo->addWidget(b);
  raiz->addLayout(titulo);

  grpCabecera = new QGroupBox(Cuerpo());
  grpCabecera->setObjectName(S("grpCabecera"));
  auto* g = new QGridLayout(grpCabecera);
  auto etiqueta = [&](const QString& t, int fila, int col) {
    auto* l = new QLabel(t, grpCabecera);
    g->addWidget(l, fila, col);
    return l;
  };
  etiqueta(_("Cliente"), 0, 0);
  auto* cliente = new QHBoxLayout();
  txtCliente = Control<TWzEditAvancat>(grpCabecera, "txtCliente", dsDatos, "VTA_CLI_ID");
  txtCliente->setReadOnly(true);
  txtCliente->setMaximumWidth(90);
  txtCliente_Nombre = new QLineEdit(grpCabecera);
  txtCliente_Nombre->setObjectName(S("txtCliente_Nombre"));
  txtCliente_Nombre->setReadOnly(true);
  // Shares its place with the customer's code and name: ConfigurarVentaDirecta shows either this
  // box or the other two, depending on the type of sale.
  txtVtaDirecta = new QLineEdit(_("Venta Directa"), grpCabecera);
  txtVtaDirecta->setObjectName(S("txtVtaDirecta"));
  txtVtaDirecta->setReadOnly(true);
  btnCliente = Boton(grpCabecera, "btnCliente", S("..."));
  btnCliente->setToolTip(_("Ver Cliente"));
  connect(btnCliente, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { VerCliente(); }); });
  cliente->addWidget(txtCliente);
  cliente->addWidget(txtCliente_Nombre, 1);
  cliente->addWidget(txtVtaDirecta, 1);
  cliente->addWidget(btnCliente);
  g->addLayout(cliente, 0, 1, 1, 3);
  etiqueta(_("Concepto"), 1, 0);
  txtConcepto = Control<TWzEditAvancat>(grpCabecera, "txtConcepto", dsDatos, "VTA_CONCEPTO");
  g->addWidget(txtConcepto, 1, 1, 1, 3);
  etiqueta(_("Fecha"), 2, 0);
  dtpFecha = Control<TWzDataAvancat>(grpCabecera, "dtpFecha", dsDatos, "VTA_FECHA");
  g->addWidget(dtpFecha, 2, 1);
  etiqueta(_("Hora"), 2, 2);
  txtHora = Control<TWzEditAvancat>(grpCabecera, "txtHora", dsDatos, "VTA_HORA");
  g->addWidget(txtHora, 2, 3);
  etiqueta(_("Atendido por..."), 3, 0);
  cmbEmpleado = Control<TWzLookupComboAvancat>(grpCabecera, "cmbEmpleado", dsDatos, "VTA_EPL_ID");
  // Without the data module the combo stays bound to its field but has no list to choose from.
  if (dmData && dmData->cdsEmpleados) cmbEmpleado->SetLista(dmData->cdsEmpleados, S("ID"), S("EPL_NOMBRE_COMPLETO"));
  g->addWidget(cmbEmpleado, 3, 1);
  etiqueta(_("Origen"), 3, 2);
  cmbOftalmologo = Control<TWzLookupComboAvancat>(grpCabecera, "cmbOftalmologo", dsDatos, "VTA_OFT_ID");
  g->addWidget(cmbOftalmologo, 3, 3);
  etiqueta(_("nº Talón"), 4, 0);
  txtNumTalonVenta = Control<TWzEditAvancat>(grpCabecera, "txtNumTalonVenta", dsDatos, "VTA_NUM_TALON");
  g->addWidget(txtNumTalonVenta, 4, 1);
  lblRecogida = etiqueta(_("Recogida"), 4, 2);
  dtpRecogida = Control<TWzDataAvancat>(grpCabecera, "dtpRecogida", dsDatos, "VTA_ENTREGA");
  g->addWidget(dtpRecogida, 4, 3);
  lblEntrega = etiqueta(_("Entrega"), 5, 0);
  txtEntrega = Control<TWzDataAvancat>(grpCabecera, "txtEntrega", dsDatos, "VTA_ENCARGO_FECHA_ENTREGA");
  g->addWidget(txtEntrega, 5, 1);
  lblFechaCobro = etiqueta(_("Fecha de Cobro Completo"), 5, 2);
  dtpFechaCobro = Control<TWzDataAvancat>(grpCabecera, "dtpFechaCobro", dsDatos, "VTA_FECHA_COBRO");
  dtpFechaCobro->setReadOnly(true);
  g->addWidget(dtpFechaCobro, 5, 3);
  raiz->addWidget(grpCabecera);

  splitter = new QSplitter(Qt::Vertical, Cuerpo());
  splitter->setObjectName(S("splitter"));
  auto* medio = new QWidget(splitter);
  medio->setObjectName(S("panelMedio"));
  auto* lm = new QVBoxLayout(medio);
  lm->setContentsMargins(0, 0, 0, 0);
  auto* botonesLineas = new QHBoxLayout();
  btnProd_Nuevo = Boton(medio, "btnProd_Nuevo", _("Añadir Nuevo Producto"));
  btnProd_Seleccionar = Boton(medio, "btnProd_Seleccionar", _("Añadir Producto Existente"));
  btnCodigoBarras = Boton(medio, "btnCodigoBarras", _("F5 - Añadir Producto por Código de Barras"));
  btnProd_Editar = Boton(medio, "btnProd_Editar", _("Editar Ficha"));
  btnProd_Excluir = Boton(medio, "btnProd_Excluir", _("Excluir Producto"));
  btnPedir = Boton(medio, "btnPedir", _("Pedir / No Pedir") + SaltosLinea(1) + _("Producto a Proveedor"));
  btnMas = Boton(medio, "btnMas", S("+"));
  btnMas->setToolTip(_("Aumentar Unidades"));
  btnMenos = Boton(medio, "btnMenos", S("-"));
  btnMenos->setToolTip(_("Disminuir  Unidades"));
  btnSumatorio = Boton(medio, "btnSumatorio", _("ReCalcular Totales"));
  // Wraps a member function in the same protected call for each button, so the handlers themselves
  // need no wrapper of their own.
  auto conectar = [this](QToolButton* b, void (TfrmVentas::*accion)()) {
    connect(b, &QToolButton::clicked, this, [this, accion] { EjecutarProtegido([this, accion] { (this->*accion)(); }); });
  };
  conectar(btnProd_Seleccionar, &TfrmVentas::btnProd_SeleccionarClick);
  conectar(btnCodigoBarras, &TfrmVentas::btnCodigoBarrasClick);
  conectar(btnProd_Excluir, &TfrmVentas::btnProd_ExcluirClick);
  conectar(btnPedir, &TfrmVentas::btnPedirClick);
  conectar(btnMas, &TfrmVentas::btnMasClick);
  conectar(btnMenos, &TfrmVentas::btnMenosClick);
  conectar(btnSumatorio, &TfrmVentas::btnSumatorioClick);
  conectar(btnProd_Editar, &TfrmVentas::btnProd_EditarClick);  // line editors
  // A new line: the kind of product first, then its editor or its assistant.
  connect(btnProd_Nuevo, &QToolButton::clicked, this, [this] {
    EjecutarProtegido([this] {
      // Both start at -1 and are filled by the selector. If the user cancels it,
      // AnadirNuevoProducto is not called and the sale stays as it was.
      int grupo = -1, asistente = -1;
      if (TfrmVentas_TipoProducto::Seleccionar(this, grupo, asistente)) AnadirNuevoProducto(grupo, asistente);
    });
  });
  for (QToolButton* b : {btnProd_Nuevo, btnProd_Seleccionar, btnCodigoBarras, btnProd_Editar, btnProd_Excluir, btnPedir,
                         btnMas, btnMenos, btnSumatorio})
    botonesLineas->addWidget(b);
  // Without an installed product picker the button would do nothing, so it is disabled; the click
  // handler makes the same test again.
  btnProd_Seleccionar->setEnabled(bool(Servicios().Productos.ElegirProductoFiltrado));
  botonesLineas->addStretch();
  lm->addLayout(botonesLineas);
  gridVenta = new TGridDatos(medio);
  gridVenta->setObjectName(S("gridVenta"));
  gridVenta->SetDataSet(cdsProductos);
  lm->addWidget(gridVenta, 1);
  connect(gridVenta, &TGridDatos::Activada, this, [this] { EjecutarProtegido([this] { btnProd_EditarClick(); }); });  // line editors

  panelInferior = new QWidget(splitter);
  panelInferior->setObjectName(S("panelInferior"));
  auto* li = new QVBoxLayout(panelInferior);
  li->setContentsMargins(0, 0, 0, 0);
  pgcInferior = new QTabWidget(panelInferior);
  pgcInferior->setObjectName(S("pgcInferior"));
  li->addWidget(pgcInferior);

  tabTotales = new QWidget(pgcInferior);
  tabTotales->setObjectName(S("tabTotales"));
  auto* lt = new QHBoxLayout(tabTotales);
  auto* totales = new QFormLayout();
  txtDescuentoPorcentaje = Control<TWzEditAvancat>(tabTotales, "txtDescuentoPorcentaje", dsDatos, "VTA_DTO");
  auto* dto = new QHBoxLayout();
  dto->addWidget(txtDescuentoPorcentaje, 1);
  btnDto = Boton(tabTotales, "btnDto", S("..."));
  btnDto->setEnabled(false);  // enabled with its dialog in CrearAcciones
  dto->addWidget(btnDto);
  totales->addRow(_("Dto. %"), dto);
  auto* motivo = new QHBoxLayout();
  cmbMotivoDescuento = Control<TWzLookupComboAvancat>(tabTotales, "cmbMotivoDescuento", dsDatos, "VTA_DTO_MDE_ID");
  cmbMotivoDescuento->SetLista(cdsMotivosDescuento, S("MDE_ID"), S("MDE_MOTIVO"));
  btnMotivosDescuento = Boton(tabTotales, "btnMotivosDescuento", S("..."));
  connect(btnMotivosDescuento, &QToolButton::clicked, this, [this] {
    EjecutarProtegido([this] {
      if (!Ventas::Servicios().MotivosDescuento_CreateLista) return;
      // The list window may still be open after this card has closed, hence the guarded pointer.
      // The refresh lets a reason just added or changed appear in the combo.
      Ventas::Servicios().MotivosDescuento_CreateLista(this, [v = QPointer<TfrmVentas>(this)] {
        if (v) v->cdsMotivosDescuento->Refresh();
      });
    });
  });
  motivo->addWidget(cmbMotivoDescuento, 1);
  motivo->addWidget(btnMotivosDescuento);
  totales->addRow(_("Motivo"), motivo);
  // These amounts are results, so they are shown but not typed. The user changes the percentage,
  // and the discount amount and the totals follow from it.
  auto soloLectura = [&](const char* nombre, const char* campo, const QString& texto) {
    auto* e = Control<TWzEditAvancat>(tabTotales, nombre, dsDatos, campo);
    e->setReadOnly(true);
    totales->addRow(texto, e);
    return e;
  };
  txtDtoImporte = soloLectura("txtDtoImporte", "VTA_DTO_IMPORTE", _("Importe Dto."));
  txtImporteBase = soloLectura("txtImporteBase", "VTA_IMPORTE_BASE", _("Base"));
  txtImporteIva = soloLectura("txtImporteIva", "VTA_IMPORTE_IVA", _("IVA"));
  txtImporteTotal = soloLectura("txtImporteTotal", "VTA_IMPORTE_TOTAL", _("Total"));
  lt->addLayout(totales);

  auto* derecha = new QVBoxLayout();
  auto* desc = new QGroupBox(_("Detalles Impresión"), tabTotales);
  desc->setObjectName(S("grpDetallesImpresion"));
  auto* ld = new QVBoxLayout(desc);
  chkGenerica = new QRadioButton(_("Genérica"), desc);
  chkGenerica->setObjectName(S("chkGenerica"));
  chkDetallada = new QRadioButton(_("Detallada"), desc);
  chkDetallada->setObjectName(S("chkDetallada"));
  chkSegunOptico = new QRadioButton(_("Según Óptico"), desc);
  chkSegunOptico->setObjectName(S("chkSegunOptico"));
  for (QRadioButton* r : {chkGenerica, chkDetallada, chkSegunOptico}) {
    ld->addWidget(r);
    // Uses clicked and not toggled: clicked comes from the user's action, so checking a button
    // from code while a row is loaded does not put the sale in edit state.
    connect(r, &QRadioButton::clicked, this, [this, r] { EjecutarProtegido([this, r] { AsignarDescripcion(r); }); });
  }
  derecha->addWidget(desc);

  grpACuenta = new QGroupBox(_("A Cuenta"), tabTotales);
  grpACuenta->setObjectName(S("grpACuenta"));
  auto* la = new QFormLayout(grpACuenta);
  txtACuenta = Control<TWzEditAvancat>(grpACuenta, "txtACuenta", dsDatos, "VTA_A_CTA_IMPORTE");
  LeerImporteEnCaja(txtACuenta);
  la->addRow(_("Importe"), txtACuenta);
  cmbCuenta = Control<TWzLookupComboAvancat>(grpACuenta, "cmbCuenta", dsDatos, "VTA_A_CTA_CUE_ID");
  la->addRow(_("Caja"), cmbCuenta);
  cmbFormaPago = Control<TWzLookupComboAvancat>(grpACuenta, "cmbFormaPago", dsDatos, "VTA_A_CTA_FPA_ID");
  if (TClientDataSet* fp = dmData ? dmData->Lookup(S("cdsFormasPago")) : nullptr)
    cmbFormaPago->SetLista(fp, S("ID"), S("FPA_FORMA_PAGO"));
  la->addRow(_("Forma de Pago"), cmbFormaPago);
  lblNumTalon = new QLabel(_("nº de cheque"), grpACuenta);
  txtNumTalon = Control<TWzEditAvancat>(grpACuenta, "txtNumTalon", dsDatos, "VTA_A_CTA_NUM_TALON");
  la->addRow(lblNumTalon, txtNumTalon);
  derecha->addWidget(grpACuenta);
  lt->addLayout(derecha);

  grpTotalPagos = new QGroupBox(_("Pagos"), tabTotales);
  grpTotalPagos->setObjectName(S("grpTotalPagos"));
  auto* lp = new QFormLayout(grpTotalPagos);
  // Plain boxes without a field behind them. MostrarPagos fills them when a row is loaded and
  // TotalesRecalculados after each calculation.
  txtTotalPagos = new QLineEdit(grpTotalPagos);
  txtTotalPagos->setObjectName(S("txtTotalPagos"));
  txtImportePendiente = new QLineEdit(grpTotalPagos);
  txtImportePendiente->setObjectName(S("txtImportePendiente"));
  for (QLineEdit* e : {txtTotalPagos, txtImportePendiente}) {
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
  }
  lp->addRow(_("Total Pagado"), txtTotalPagos);
  lp->addRow(_("Pendiente"), txtImportePendiente);
  lt->addWidget(grpTotalPagos);
  pgcInferior->addTab(tabTotales, _("Totales"));

  tabPagosVenta = new QWidget(pgcInferior);
  tabPagosVenta->setObjectName(S("tabPagosVenta"));
  auto* lv = new QVBoxLayout(tabPagosVenta);
  auto* bc = new QHBoxLayout();
  btnCobro_Nuevo = Boton(tabPagosVenta, "btnCobro_Nuevo", _("Nuevo Cobro"));
  connect(btnCobro_Nuevo, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { AbrirCobroVenta(); }); });
  btnCobro_Eliminar = Boton(tabPagosVenta, "btnCobro_Eliminar", _("Eliminar Cobro"));
  connect(btnCobro_Eliminar, &QToolButton::clicked, this, [this] { EjecutarProtegido([this] { EliminarCobroVenta(); }); });
  // The payment card is not pointed at yet.
  btnCobro_Nuevo->setEnabled(false);
  btnCobro_Eliminar->setEnabled(false);
  bc->addWidget(btnCobro_Nuevo);
  bc->addWidget(btnCobro_Eliminar);
  bc->addStretch();
  lv->addLayout(bc);
  gridPagosVenta = new TGridDatos(tabPagosVenta);
  gridPagosVenta->setObjectName(S("gridPagosVenta"));
  gridPagosVenta->SetDataSet(cdsCobros);
  lv->addWidget(gridPagosVenta, 1);
  pgcInferior->addTab(tabPagosVenta, _("Pagos de la Venta"));

  tabPagosFactura = new QWidget(pgcInferior);
  tabPagosFactura->setObjectName(S("tabPagosFactura"));
  auto* lf = new QVBoxLayout(tabPagosFactura);
  gridPagosFactura = new TGridDatos(tabPagosFactura);
  gridPagosFactura->setObjectName(S("gridPagosFactura"));
  gridPagosFactura->SetDataSet(cdsPagosFactura);
  lf->addWidget(gridPagosFactura);
  pgcInferior->addTab(tabPagosFactura, _("Pagos en Factura"));

  tabComentarios = new QWidget(pgcInferior);
  tabComentarios->setObjectName(S("tabComentarios"));
  auto* lc = new QVBoxLayout(tabComentarios);
  memComentarios = Control<TWzMemoAvancat>(tabComentarios, "memComentarios", dsDatos, "VTA_ENCARGO_COMENTARIOS");
  lc->addWidget(memComentarios);
  pgcInferior->addTab(tabComentarios, _("Comentarios"));

  tabFacturar = CrearPaginaFacturar();
  pgcInferior->addTab(tabFacturar, _("Facturar a..."));

  splitter->addWidget(medio);
  splitter->addWidget(panelInferior);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  splitter->setChildrenCollapsible(false);
  medio->setMinimumHeight(120);
  // Remembers the lower panel's share of the body rather than its pixels, so resizeEvent can keep
  // it: a panel of 200 in a body of 500 is stored as 0.4.
  connect(splitter, &QSplitter::splitterMoved, this, [this] {
    if (Cuerpo()->height() > 0) ProporcionPanel = double(panelInferior->height()) / Cuerpo()->height();
  });
  raiz->addWidget(splitter, 1);

  // Print and designer menus; their documents come with the printing of the sale.
  mnuImprimir = new QMenu(this);
  mnuImprimir->setObjectName(S("mnuImprimir"));
  for (const auto& [nombre, texto] : {std::pair{"mniFactura", "Factura"}, std::pair{"mniRecibo", "Recibo"},
                                      std::pair{"mniTicket", "Ticket"}, std::pair{"mniPresupuesto", "Presupuesto"}}) {
    QAction* a = mnuImprimir->addAction(_(texto));
    // MostrarPorTipo tells quote entries from sale entries by the end of this name, so an entry
    // meant for quotes must end in "Presupuesto".
    a->setObjectName(S(nombre));
    a->setEnabled(false);
  }
  // Created apart from the other entries because its state and submenu depend on the promotions,
  // which FormCreate reads.
  mniPromocion = mnuImprimir->addAction(_("Promoción"));
  mniPromocion->setObjectName(S("mniPromocion"));
  mnuDisenador = new QMenu(this);
  mnuDisenador->setObjectName(S("mnuDisenador"));
  for (const auto& [nombre, texto] : {std::pair{"mniDisFactura", "Factura"}, std::pair{"mniDisRecibo", "Recibo"},
                                      std::pair{"mniDisTicket", "Ticket"}, std::pair{"mniDisPresupuesto", "Presupuesto"}}) {
    QAction* a = mnuDisenador->addAction(_(texto));
    a->setObjectName(S(nombre));
    a->setEnabled(false);
  }
  btnImprimir->setMenu(mnuImprimir);
  btnImprimir->setPopupMode(QToolButton::InstantPopup);
  btnDisenador->setMenu(mnuDisenador);
  btnDisenador->setPopupMode(QToolButton::InstantPopup);
  btnImprimir->show();  // the card's design: the rights hide them again without Imprimir
  btnDisenador->show();
  ConectarImpresion();  // the entries' documents, their keys and the customer display
  // The fiscal printer menu beside the print buttons; its entries say why they are off.
  (new TMenuFiscal(this, {[this] { return Guardar(true); }, [this] { return Clave(); },
                          [this] {
                            // RecargarVenta notifies whoever opened the card. The callback is
                            // swapped for an empty one during this reload, so no notice goes out,
                            // and it is put back at the end of the block even if the reload
                            // throws.
                            const QScopedValueRollback<TAlGuardar> sinAviso(AlGuardar, TAlGuardar());
                            RecargarVenta();
                            MostrarEstado();
                          }}))
      ->ColocarTras(btnDisenador);
}

// The boxes edit the invoice data stored in the sale itself, not the customer's record, so a
// change here affects this document alone. ResaltarPestanyas compares both to mark the page.
QWidget* TfrmVentas::CrearPaginaFacturar() {
  auto* p = new QWidget(pgcInferior);
  p->setObjectName(S("tabFacturar"));
  auto* g = new QGridLayout(p);
  // The two radio buttons have no field behind them; RefrescarRelacionats sets them from
  // VTA_FAC_CC_ID.
  chkFacturar_Personal = new QRadioButton(_("Personal"), p);
  chkFacturar_Personal->setObjectName(S("chkFacturar_Personal"));
  chkFacturar_ClienteCorporativo = new QRadioButton(_("Cliente Corporativo"), p);
  chkFacturar_ClienteCorporativo->setObjectName(S("chkFacturar_ClienteCorporativo"));
  g->addWidget(chkFacturar_Personal, 0, 0);
  g->addWidget(chkFacturar_ClienteCorporativo, 0, 1);
  // Row 0 holds the radio buttons, the six invoice fields take rows 1 to 6, the series row 7 and
  // the invoicing type row 8.
  int fila = 1;
  for (const auto& [campo, texto] : {std::pair{"VTA_FAC_NOMBRE", "Nombre"}, std::pair{"VTA_FAC_NIF", "NIF"},
                                     std::pair{"VTA_FAC_DIRECCION", "Dirección"}, std::pair{"VTA_FAC_POBLACION", "Población"},
                                     std::pair{"VTA_FAC_PROVINCIA", "Provincia"}, std::pair{"VTA_FAC_CP", "C.P."}}) {
    g->addWidget(new QLabel(_(texto), p), fila, 0);
    auto* e = new TWzEditAvancat(p);
    // The object name is built from the field, for example txtVTA_FAC_NIF, so renaming a field in
    // this list also changes the name under which its box can be found.
    e->setObjectName(QStringLiteral("txt") + S(campo));
    e->SetDataSource(dsDatos, S(campo));
    g->addWidget(e, fila++, 1);
  }
  g->addWidget(new QLabel(_("Serie"), p), fila, 0);
  cmbSerie = Control<TWzLookupComboAvancat>(p, "cmbSerie", dsDatos, "VTA_FAC_FSE_ID");
  if (TClientDataSet* series = dmData ? dmData->Lookup(S("cdsFac_Series")) : nullptr)
    cmbSerie->SetLista(series, S("FSE_ID"), S("FSE_DESCRIPCION"));
  g->addWidget(cmbSerie, fila++, 1);
  lblTipoFacturacion = new QLabel(_("Tipo de Facturación"), p);
  lblTipoFacturacion->setObjectName(S("lblTipoFacturacion"));
  g->addWidget(lblTipoFacturacion, fila, 0);
  cmbTipoFacturacion = Control<TWzLookupComboAvancat>(p, "cmbTipoFacturacion", dsDatos, "VTA_FAC_FTP_ID");
  if (TClientDataSet* tipos = dmData ? dmData->Lookup(S("cdsTiposFacturacion")) : nullptr)
    cmbTipoFacturacion->SetLista(tipos, S("FTP_ID"), S("FTP_TIPO_FACTURACION"));
  g->addWidget(cmbTipoFacturacion, fila, 1);
  return p;
}

// --- window creation ------------------------------------------------------------------------------

void TfrmVentas::FormCreate() {
  pgcInferior->setCurrentWidget(tabComentarios);
  TfrmFicha::FormCreate();
  pgcInferior->setCurrentWidget(tabTotales);
  // Keeps the user's own right. MostrarBloqueo lowers Derechos.Modificar on a locked sale and
  // needs this value to restore it when the sale is unlocked.
  PuedeModificar = Derechos.Modificar;
  lblTipoFacturacion->setVisible(IvaPorTipoCliente);
  cmbTipoFacturacion->setVisible(IvaPorTipoCliente);
  const int alto = Cuerpo()->height();
  // Takes the starting share from the layout when it already has a height, and 0.4 otherwise.
  ProporcionPanel = alto > 0 ? double(panelInferior->height()) / alto : 0.4;
  // The share must lie strictly between 0 and 1: at either end one half of the splitter would get
  // no room, and resizeEvent treats a value of 0 or less as not set.
  if (ProporcionPanel <= 0 || ProporcionPanel >= 1) ProporcionPanel = 0.4;

  if (dmData) {
    // A shared list that is missing or closed leaves the copy closed, and the code further on
    // tests Active before it filters the copy or gives it to a combo.
    if (TClientDataSet* oft = dmData->Lookup(S("cdsOftalmologos")); oft && oft->Active()) cdsOftalmologos->CloneCursor(oft);
    if (TClientDataSet* cue = dmData->Lookup(S("cdsCuentas")); cue && cue->Active()) cdsCuentas->CloneCursor(cue);
  }
  if (cdsOftalmologos->Active()) cmbOftalmologo->SetLista(cdsOftalmologos, S("OFT_ID"), S("OFT_NOMBRE"));
  if (cdsCuentas->Active()) cmbCuenta->SetLista(cdsCuentas, S("CUE_ID"), S("CUE_ALIAS"));

  // This line and the next draw the same border: level 4 may open the reasons list and edit the
  // delivery date, level 3 may do neither.
  btnMotivosDescuento->setEnabled(NivelSeguridad > 3);
  txtEntrega->setReadOnly(NivelSeguridad < 4);
  if (dmData) {
    const QVariant nivel = dmData->Config().CFG_VTA_EMPLEADO_MOD_NIV_ID();
    // A null setting lets everyone change the employee; otherwise it is the lowest level allowed.
    // With a setting of 5, level 4 finds the combo disabled and level 5 can use it.
    cmbEmpleado->setEnabled(nivel.isNull() || NivelSeguridad >= nivel.toInt());
  }

  // Promotions of the print menu: none disables the item, one is the item, several a submenu.
  cdsMotivosDescuento->Open();
  cdsPromociones->Open();
  if (cdsPromociones->IsEmpty()) {
    mniPromocion->setEnabled(false);
  } else if (cdsPromociones->RecordCount() == 1) {
    mniPromocion->setData(cdsPromociones->FieldByName(S("PRM_ID"))->Value());
  } else {
    auto* sub = new QMenu(this);
    for (cdsPromociones->First(); !cdsPromociones->Eof(); cdsPromociones->Next()) {
      QAction* a = sub->addAction(cdsPromociones->FieldByName(S("PRM_CONCEPTO"))->AsString());
      a->setData(cdsPromociones->FieldByName(S("PRM_ID"))->Value());
      a->setEnabled(false);  // the voucher printing is not pointed at yet
    }
    mniPromocion->setMenu(sub);
  }
  if (!mniPromocion->menu()) mniPromocion->setEnabled(false);

  // Hidden rather than disabled for users who may not delete.
  btnCobro_Eliminar->setVisible(Derechos.Eliminar);
  btnProd_Excluir->setVisible(Derechos.Eliminar);
  ConectarPromociones();
}

// The base lays the window out first; after that the splitter's new height is known and the lower
// panel can get its share back.
void TfrmVentas::resizeEvent(QResizeEvent* e) {
  TfrmFicha::resizeEvent(e);
  // The handle takes part of the height, so it is left out of what the two panes divide between
  // them.
  const int total = splitter->height() - splitter->handleWidth();
  // Before the first layout the sizes are still zero, and setting them then would fix a split made
  // from meaningless numbers.
  if (ProporcionPanel <= 0 || total <= 0 || splitter->sizes().value(0) <= 0) return;
  // The lower panel is never shorter than its pages need (the totals and the amount on account
  // are read whole); the lines keep what is left, at least their own minimum.
  const int minimo = std::max(120, pgcInferior->minimumSizeHint().height());
  // The upper limit is raised to the lower one when the window is too small for both, because
  // std::clamp requires its limits in order.
  const int maximo = std::max(minimo, total - splitter->widget(0)->minimumHeight());
  // With a body of 600 and a share of 0.4 the panel wants 240; between limits of 150 and 380 it
  // gets them. With a body of 300 it wants 120 and is raised to 150.
  const int alto = std::clamp(int(std::lround(ProporcionPanel * Cuerpo()->height())), minimo, maximo);
  splitter->setSizes({total - alto, alto});
}

// --- loading --------------------------------------------------------------------------------------

QVariant TfrmVentas::Valor(const char* campo) const {
  // A closed dataset or an unknown field gives an empty value instead of an error. Read with toInt
  // it becomes 0, so the flag tests in this class treat it as not set.
  if (!cdsDatos->Active()) return {};
  TField* f = cdsDatos->FindField(S(campo));
  return f ? f->Value() : QVariant();
}

// Unlike Valor it does not test that the field exists, and the dataset must already be in edit or
// insert state; the callers see to that first.
void TfrmVentas::Asignar(const char* campo, const QVariant& valor) { cdsDatos->FieldByName(S(campo))->SetValue(valor); }

// Attaches the field events on opening, so the reload in RecargarVenta, which closes and opens the
// dataset, gets them again.
void TfrmVentas::cdsDatosAfterOpen() {
  if (TField* c = cdsDatos->FindField(S("VTA_CONCEPTO")))
    c->OnChange = [this](TField&) {
      // A change made while asignandoConcepto_ is false counts as typed by the user, and from then
      // on the automatic concept no longer replaces it.
      if (!asignandoConcepto_) ConceptoManual = true;
    };
  for (const char* c : {"VTA_IMPORTE_BASE", "VTA_IMPORTE_IVA", "VTA_IMPORTE_TOTAL"})
    if (TField* f = cdsDatos->FindField(S(c))) f->SetDisplayFormat(S(",0.00"));
  if (TField* f = cdsDatos->FindField(S("VTA_DTO_IMPORTE"))) f->SetDisplayFormat(S("0.00"));
  // First link of a chain: a new percentage runs CambioDescuento, which writes the discount
  // amount, and the event of that field recalculates the totals.
  if (TField* d = cdsDatos->FindField(S("VTA_DTO"))) d->OnChange = [this](TField&) { CambioDescuento(); };
  if (TField* d = cdsDatos->FindField(S("VTA_DTO_IMPORTE"))) d->OnChange = [this](TField&) { RecalcularTotales(); };
  documento_->ConectarReglasCabecera();
  ConectarCamposAcciones();
  // The base runs last, so whatever it does with the opened row already finds the rules and events
  // connected.
  TfrmFicha::cdsDatosAfterOpen();
}

// Opens whatever hangs from the current sale: customer, payments and invoices. It has to run again
// whenever the key or the customer changes, as ElegirCliente does after a choice.
void TfrmVentas::AbrirRelacionados() {
  const qint64 id = Clave();
  // A sale without a customer asks for key -1 instead of null, so the query can still be opened
  // and the name box is left blank when it finds no row.
  qryCliente->ParamByName(S("CLI_ID")).SetValue(Valor("VTA_CLI_ID").isNull() ? QVariant(-1) : Valor("VTA_CLI_ID"));
  for (TClientDataSet* ds : {cdsCobros, cdsPagosFactura, cdsDatosFacturacion}) ds->ParamByName(S("VTA_ID")).SetValue(id);
  for (TClientDataSet* ds : {qryCliente, cdsCobros, cdsPagosFactura, cdsDatosFacturacion}) {
    // New parameter values take effect when the query is opened, so a dataset left open must be
    // closed first or it would keep showing the previous sale.
    if (ds->Active()) ds->Close();
    ds->Open();
  }
  txtCliente_Nombre->setText(qryCliente->IsEmpty() ? QString() : qryCliente->FieldByName(S("NOMBRE"))->AsString());
  FiltrarCuentas();
  ConfigurarPagos();
}

void TfrmVentas::ConfigurarPagos() {
  // The payments by their captions, in this order; the keys stay out of sight.
  using TColumnas = std::vector<std::pair<const char*, const char*>>;
  const TColumnas venta = {{"VPA_FECHA", "Fecha"},
                           {"EPL_NOMBRE_COMPLETO", "Empleado"},
                           {"FPA_FORMA_PAGO", "Forma de Pago"},
                           {"CUE_ALIAS", "Caja"},
                           {"VPA_IMPORTE", "Importe"}};
  const TColumnas factura = {{"VPA_FECHA", "Fecha"},        {"FAC_NUMERO", "nº Factura"},
                             {"EPL_NOMBRE_COMPLETO", "Empleado"}, {"FPA_FORMA_PAGO", "Forma de Pago"},
                             {"CUE_ALIAS", "Caja"},         {"VPA_IMPORTE", "Total"},
                             {"IMPORTE_SOBRE_VENTA", "Pago Venta"}};
  for (const auto& [grid, ds, columnas] : {std::tuple{gridPagosVenta, cdsCobros, &venta},
                                           std::tuple{gridPagosFactura, cdsPagosFactura, &factura}}) {
    if (!ds->Active()) continue;
    QStringList mostradas;
    int pos = 0;
    for (const auto& [campo, titulo] : *columnas) {
      if (TField* f = ds->FindField(S(campo))) f->SetDisplayLabel(_(titulo));
      // The position advances even when the field is missing, so the order of the remaining
      // columns does not depend on it.
      grid->MoverColumna(S(campo), pos++);
      mostradas << S(campo);
    }
    // Whatever is not in the list is hidden, so a column added to the SQL stays out of the grid
    // until it is listed here too.
    for (const QString& n : ds->FieldNames()) grid->MostrarColumna(n, mostradas.contains(n));
  }
}

void TfrmVentas::FiltrarCuentas() {
  if (!cdsCuentas->Active()) return;
  const QVariant cuenta = Valor("VTA_A_CTA_CUE_ID");
  // Offers visible accounts that are not tills, plus the visible tills of this IdOptica. The
  // stored account is added even if it is hidden or belongs elsewhere, so an old sale still shows
  // its name: with account 7 stored the filter ends in "or CUE_ID = 7", and without one in "or
  // CUE_ID = 0".
  cdsCuentas->SetFilter(QStringLiteral("(CUE_OCULTO = 0 and (CUE_CAJA = 0 or CUE_EMP_ID = %1)) or CUE_ID = %2")
                            .arg(IdOptica)
                            .arg(cuenta.isNull() ? 0 : cuenta.toLongLong()));
  cdsCuentas->SetFiltered(true);
}

// Brings the card in line with the current row. The related datasets are opened early because the
// state panel, the tab marks and the payment boxes read them further down.
void TfrmVentas::RefrescarRelacionats() {
  TRelojEspera espera;
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  // A row still being inserted may not count in IsEmpty, so the editing state is taken as a row as
  // well.
  const bool fila = !cdsDatos->IsEmpty() || cdsDatos->Editing();
  if (fila) MostrarBloqueo();
  AbrirRelacionados();
  if (cdsOftalmologos->Active()) {
    const QVariant oft = Valor("VTA_OFT_ID");
    // Hides retired entries but keeps the one this sale refers to, so the combo can still show its
    // name.
    cdsOftalmologos->SetFilter(QStringLiteral("OFT_OCULTO = 0 or OFT_ID = %1").arg(oft.isNull() ? 0 : oft.toLongLong()));
    cdsOftalmologos->SetFiltered(true);
  }
  // Without a row the related lists have been reopened, which clears what the previous sale left,
  // and there is nothing more to show.
  if (!fila) return;

  if (Valor("VTA_PRESUPUESTO").toInt() == 1) {
    EsPresupuesto = true;
    TituloFicha = _("Presupuesto");
    lblTipo->setText(_("Hoja de Presupuesto"));
  } else {
    TituloFicha = _("Venta");
    lblTipo->setText(_("Documento de Venta"));
  }
  grpCabecera->setTitle(TituloFicha + S("  "));

  {
    const QSignalBlocker b1(chkGenerica), b2(chkDetallada), b3(chkSegunOptico);
    // Two flags hold three choices: 1 and 0 is generic, 0 and 0 detailed, 0 and 1 as the optician
    // wrote it. Detailed has no flag of its own.
    const int generica = Valor("VTA_DESC_GENERICA").toInt(), optico = Valor("VTA_DESC_OPTICO").toInt();
    chkGenerica->setChecked(generica == 1);
    chkDetallada->setChecked(generica == 0 && optico == 0);
    chkSegunOptico->setChecked(optico == 1);
  }
  ConfigurarVentaDirecta();
  if (cdsDatos->State() == TDataSetState::dsInsert) setWindowTitle(TituloFicha + _(" (Añadiendo)"));
  else if (cdsDatos->State() == TDataSetState::dsEdit) setWindowTitle(TituloFicha + _(" (Modificando)"));
  else setWindowTitle(TituloFicha);
  MostrarEstado();
  // The cheque number makes sense for one payment form alone, so its label and box appear and
  // disappear together.
  const bool talon = Valor("VTA_A_CTA_FPA_ID").toInt() == Ventas::kFormaPagoTalon;
  lblNumTalon->setVisible(talon);
  txtNumTalon->setVisible(talon);

  // A one-time request: the radio buttons are set when it is raised and the flag is then cleared,
  // so later refreshes leave them as they are.
  if (RefrescandoFacturacion) {
    const qint64 cc = Valor("VTA_FAC_CC_ID").toLongLong();
    const qint64 ccCliente = qryCliente->IsEmpty() ? 0 : qryCliente->FieldByName(S("CLI_CC_ID"))->AsLargeInt();
    chkFacturar_Personal->setChecked(cc == 0);
    // The corporate choice is open when the customer has a corporate customer or when the sale
    // already stores one, even if the customer has since lost it.
    chkFacturar_ClienteCorporativo->setEnabled(ccCliente != 0 || cc != 0);
    chkFacturar_ClienteCorporativo->setChecked(cc != 0);
    RefrescandoFacturacion = false;
  }
  ResaltarPestanyas();
  MostrarPagos();
  MostrarPorTipo();
  ConfigurarLineas();
  // A concept that came with the row is not a typed one. This is done last, so changes to the
  // field during the refresh do not count as the user's.
  ConceptoManual = false;
}

void TfrmVentas::ResaltarPestanyas() {
  auto marcar = [this](QWidget* tab, bool si) {
    const int i = pgcInferior->indexOf(tab);
    pgcInferior->tabBar()->setTabTextColor(i, si ? QColor(Qt::blue) : pgcInferior->palette().color(QPalette::WindowText));
    QFont f = pgcInferior->tabBar()->font();
    pgcInferior->setTabToolTip(i, si ? _("Contiene datos") : QString());
    Q_UNUSED(f);
  };
  marcar(tabPagosVenta, cdsCobros->Active() && !cdsCobros->IsEmpty());
  marcar(tabPagosFactura, cdsPagosFactura->Active() && !cdsPagosFactura->IsEmpty());
  // Counts UTF-8 bytes and needs more than two, so a lone pair of line-break characters does not
  // mark the page, while two accented letters, four bytes, do.
  marcar(tabComentarios, Valor("VTA_ENCARGO_COMENTARIOS").toString().toUtf8().size() > 2);
  bool facturar = false;
  if (!qryCliente->IsEmpty()) {
    const qint64 cc = Valor("VTA_FAC_CC_ID").toLongLong();
    const qint64 ccCliente = qryCliente->FieldByName(S("CLI_CC_ID"))->AsLargeInt();
    // A different corporate customer marks the page at once. If both are zero, the personal data
    // is compared field by field and one difference is enough. If both name the same corporate
    // customer, nothing further is compared.
    if (cc != ccCliente) {
      facturar = true;
    } else if (cc == 0) {
      for (const auto& [venta, cliente] :
           {std::pair{"VTA_FAC_NIF", "CLI_NIF"}, std::pair{"VTA_FAC_NOMBRE", "NOMBRE"},
            std::pair{"VTA_FAC_DIRECCION", "CLI_DIRECCION"}, std::pair{"VTA_FAC_POBLACION", "CLI_POBLACION"},
            std::pair{"VTA_FAC_PROVINCIA", "CLI_PROVINCIA"}, std::pair{"VTA_FAC_CP", "CLI_CP"}})
        if (Valor(venta).toString() != qryCliente->FieldByName(S(cliente))->AsString()) facturar = true;
    }
  }
  marcar(tabFacturar, facturar);
}

// Used when a row is loaded: the paid amount is added up here, but the pending one is the stored
// field. After an edit, TotalesRecalculados shows a computed pending amount instead.
void TfrmVentas::MostrarPagos() {
  const Money pagado = Suma(cdsCobros, "Sum_Pagos") + Suma(cdsPagosFactura, "Sum_Pagos") +
                       VariantAMoneda(Valor("VTA_A_CTA_IMPORTE"));
  txtTotalPagos->setText(Euros(QVariant::fromValue(pagado)));
  txtImportePendiente->setText(Euros(Valor("VTA_IMPORTE_PENDIENTE")));
}

// Splits the card by the two header flags: delivery, payments and the amount on account belong to
// sales, the conversion button to quotes. It depends on values already in the row, so it must
// follow their assignment.
void TfrmVentas::MostrarPorTipo() {
  const bool venta = Valor("VTA_VENTA").toInt() == 1;
  const bool presupuesto = Valor("VTA_PRESUPUESTO").toInt() == 1;
  btnAnular->setVisible(venta && Valor("VTA_ANULADA").toInt() == 0);
  btnPasarAVenta->setVisible(presupuesto);
  for (QWidget* w : std::initializer_list<QWidget*>{btnEntregar, grpTotalPagos, grpACuenta, lblRecogida, dtpRecogida,
                                                    lblEntrega, txtEntrega, lblFechaCobro, dtpFechaCobro})
    w->setVisible(venta);
  gridVenta->MostrarColumna(S("VPR_PEDIR"), venta);
  // The page is found by its widget and not by a fixed number, so the order of the tabs can change
  // without touching this.
  pgcInferior->setTabVisible(pgcInferior->indexOf(tabPagosVenta), venta);
  pgcInferior->setTabVisible(pgcInferior->indexOf(tabPagosFactura), venta);
  for (QMenu* m : {mnuImprimir, mnuDisenador})
    for (QAction* a : m->actions()) {
      // The promotion entry does not have this ending either, so it is shown with the sale
      // entries.
      const bool esPresupuesto = a->objectName().endsWith(S("Presupuesto"));
      a->setVisible(esPresupuesto ? presupuesto : venta);
    }
}

void TfrmVentas::btnNouClick() {
  // A card opened by key has no type for the next document: it is asked first, and a cancel
  // adds nothing.
  if (TipoVentaInicial == -1 && btnNou->isEnabled() && btnNou->isVisible()) {
    int tipo = -1;
    if (!TfrmVentas_SeleccionarTipo::Seleccionar(this, tipo)) return;
    // Kept for the life of the card, so the next new document here takes the same type without
    // asking again.
    TipoVentaInicial = tipo;
  }
  TfrmFicha::btnNouClick();
}

void TfrmVentas::cdsDatosAfterInsert() {
  // The defaults are not a recalculation; the document's first one runs at the end.
  std::optional<QScopedValueRollback<bool>> sinRecalcular(std::in_place, Recalculando, true);
  // The amount on account of the new row has not yet been copied from a total; TotalesRecalculados
  // raises the flag when it does so.
  aCuentaSiguioTotal_ = false;
  // VTA_VENTA and VTA_PRESUPUESTO are set as opposites, so the document is either a sale or a
  // quote. They come before the base and the document's defaults, which then find the kind already
  // decided.
  Asignar("VTA_VENTA", EsPresupuesto ? 0 : 1);
  Asignar("VTA_PRESUPUESTO", EsPresupuesto ? 1 : 0);
  Asignar("VTA_DESC_GENERICA", 1);
  Asignar("VTA_DESC_OPTICO", 0);
  TfrmFicha::cdsDatosAfterInsert();

  TRelojEspera espera;
  {
    // The document may write the concept among its defaults. Without this flag the field event
    // would take it for a typed one, and later automatic texts would be blocked.
    const QScopedValueRollback<bool> auto_(asignandoConcepto_, true);
    documento_->AsignarValoresNuevo({EsPresupuesto, TipoVentaInicial, ClienteInicial, OptometriaInicial, QueratometriaInicial});
  }
  ConceptoManual = false;
  if (cdsCuentas->Active()) {
    // Filtered before the first row is taken, so the default till is one the user can see in the
    // combo.
    FiltrarCuentas();
    cdsCuentas->First();
    if (!cdsCuentas->IsEmpty()) Asignar("VTA_A_CTA_CUE_ID", cdsCuentas->FieldByName(S("CUE_ID"))->Value());
  }
  AbrirRelacionados();
  {
    const QSignalBlocker b1(chkGenerica), b2(chkDetallada), b3(chkSegunOptico);
    const int generica = Valor("VTA_DESC_GENERICA").toInt(), optico = Valor("VTA_DESC_OPTICO").toInt();
    chkGenerica->setChecked(generica == 1);
    chkDetallada->setChecked(generica == 0 && optico == 0);
    chkSegunOptico->setChecked(optico == 1);
  }
  MostrarEstado();
  MostrarPorTipo();
  // Released here and not at the end of the method, because RecalcularTotales returns at once
  // while Recalculando is true.
  sinRecalcular.reset();
  RecalcularTotales();
  AbrirAsistenteVenta();
  ConfigurarVentaDirecta();
}

// --- state ----------------------------------------------------------------------------------------

void TfrmVentas::AbrirAsistenteVenta() {
  // The document decides whether an assistant is needed and for which row. An id of -1 means there
  // is no row to stand on yet, and the Locate is skipped; types other than these two open nothing.
  const TAsistenteVenta a = documento_->Asistente();
  if (a.tipo == TAsistenteVenta::Gafas) {
    if (a.id != -1) cdsGafas->Locate(S("GAF_ID"), a.id);
    AbrirAsistenteGafas(a.id);
  } else if (a.tipo == TAsistenteVenta::Lentillas) {
    if (a.id != -1) cdsLentillas->Locate(S("LEN_ID"), a.id);
    AbrirAsistenteLentillas(a.id);
  }
}

// --- contact-lens assistant (sales/Ventas_As_LentesContactos) ---
void TfrmVentas::AbrirAsistenteLentillas(qint64 idLentillas) {
  // Opened once the sale is on screen, as the glasses assistant.
  QTimer::singleShot(0, this, [v = QPointer<TfrmVentas>(this), idLentillas] {
    // The call waits in the event loop, and the card may be closed before it runs, so the guarded
    // pointer is tested first.
    if (v) EjecutarProtegido([&] { TfrmVentas_As_LentesContactos::CreateAsistente(v, idLentillas); });
  });
}

// AbrirCobroVenta and EliminarCobroVenta are in Ventas_Acciones.cpp.
// --- glasses assistant (sales/Ventas_As_Gafas) ---
void TfrmVentas::AbrirAsistenteGafas(qint64 idGafas) {
  // Opened once the sale is on screen: a new sale asks for it while its row is being inserted.
  QTimer::singleShot(0, this, [v = QPointer<TfrmVentas>(this), idGafas] {
    if (v) EjecutarProtegido([&] { TfrmVentas_As_Gafas::CreateAsistente(v, idGafas); });
  });
}

// Turns the stored lock flag into the card's right to modify, working from PuedeModificar. A lock
// thus takes the right away for this row, and an open sale gives back no more than the user had.
void TfrmVentas::MostrarBloqueo() {
  const bool cerrada = Valor("VTA_CERRADA").toInt() != 0;
  if (cerrada) {
    btnCerrarVenta->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
    btnCerrarVenta->setEnabled(PuedeModificar);
    btnCerrarVenta->setToolTip(PuedeModificar ? _("Venta cerrada") + SaltosLinea(1) + _("Pulse aquí para abrirla")
                                              : _("Venta cerrada"));
    Derechos.Modificar = false;
  } else {
    btnCerrarVenta->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    btnCerrarVenta->setEnabled(PuedeModificar);
    btnCerrarVenta->setToolTip(_("Venta abierta") + SaltosLinea(1) + _("Pulse aquí para cerrarla"));
    // Never more than the user's own right.
    Derechos.Modificar = PuedeModificar;
  }
  // Uses the user's own right and not the lowered one, so a locked sale can still be delivered.
  btnEntregar->setEnabled(PuedeModificar);
  // Must come after the right has been set above, since this is what carries it to the controls.
  AplicarDerechos();
}

// The texts are chosen in rising priority: first invoiced, direct sale or pending, then quote, and
// cancelled last, so a cancelled sale says so even when it has an invoice.
void TfrmVentas::MostrarEstado() {
  btnAnular->setVisible(Valor("VTA_VENTA").toInt() == 1 && Valor("VTA_ANULADA").toInt() == 0);
  // The same panel is used for each row, so the colours, hint and cursor of the previous state are
  // cleared before the new one is set.
  panelMissatges->setPalette(QPalette());
  panelMissatges->setToolTip(QString());
  panelMissatges->setCursor(Qt::ArrowCursor);
  QString texto;
  if (cdsDatosFacturacion->Active() && !cdsDatosFacturacion->IsEmpty()) {
    cdsDatosFacturacion->First();
    // The count of lines without invoice is the same in each row, so the first is enough. With
    // three lines and two of them invoiced it is 1, and the sale shows as partly invoiced.
    texto = cdsDatosFacturacion->FieldByName(S("PENDIENTE"))->AsInteger() < 1 ? _("Facturada con")
                                                                               : _("Facturada Parcialmente con");
    QStringList pista;
    for (; !cdsDatosFacturacion->Eof(); cdsDatosFacturacion->Next()) {
      const QString fecha = cdsDatosFacturacion->FieldByName(S("FAC_FECHA"))->DisplayText();
      const QString numero = cdsDatosFacturacion->FieldByName(S("FAC_NUMERO"))->AsString();
      texto += S(" Fecha ") + fecha + S(" Número ") + numero + S(",");
      pista << S("Factura Nº ") + numero + S(" del ") + fecha;
    }
    cdsDatosFacturacion->First();
    // Each invoice adds its text with a closing comma; this drops the comma after the last one.
    texto.chop(1);
    pista << QString() << S("(Haga un doble-click para abrir la/s Factura/s");
    panelMissatges->setToolTip(pista.join(QLatin1Char('\n')));
    panelMissatges->setCursor(Qt::PointingHandCursor);
  } else {
    texto = Valor("VTA_VTP_ID").toInt() == Ventas::kTipoVentaDirecta ? _("Venta Directa") : _("Pendiente de Facturar");
  }
  if (Valor("VTA_PRESUPUESTO").toInt() == 1) texto = _("Presupuesto");
  if (Valor("VTA_ANULADA").toInt() == 1) {
    texto = _("A N U L A D A");
    QPalette p = panelMissatges->palette();
    p.setColor(QPalette::Window, Qt::red);
    p.setColor(QPalette::WindowText, Qt::yellow);
    panelMissatges->setPalette(p);
  }
  panelMissatges->setText(texto);
}

void TfrmVentas::AbrirFacturas() {
  if (!cdsDatosFacturacion->Active() || cdsDatosFacturacion->IsEmpty() || !HayFicha(S("TfrmFactura"))) return;
  // The keys are copied before the first card opens, so the loop that opens them no longer depends
  // on the dataset, which a reload of this sale would close and reopen.
  QList<QVariant> facturas;
  for (int r = 0; r < cdsDatosFacturacion->RecordCount(); ++r)
    facturas << cdsDatosFacturacion->ValueAt(r, cdsDatosFacturacion->FieldByName(S("FAC_ID"))->Index());
  for (const QVariant& id : facturas) ::AbrirFicha(S("TfrmFactura"), {this, id, {}, {}, nullptr});
}

// A direct sale has no customer to show, so the caption takes the place of the code and name, and
// the customer button is switched off.
void TfrmVentas::ConfigurarVentaDirecta() {
  const bool directa = Valor("VTA_VTP_ID").toInt() == Ventas::kTipoVentaDirecta;
  txtCliente->setVisible(!directa);
  txtCliente_Nombre->setVisible(!directa);
  txtVtaDirecta->setVisible(directa);
  btnCliente->setEnabled(!directa && HayFicha(S("TfrmClientes")));
}

// Looking at the customer changes nothing: choosing another one is the code box's picker.
void TfrmVentas::VerCliente() {
  const QVariant id = Valor("VTA_CLI_ID");
  if (id.isNull() || id.toLongLong() == 0) return;
  // Asks on the sale's own connection; the second argument keeps Qt from opening a closed
  // connection on its own.
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  q.prepare(S("SELECT CLI_CC_CLIENTE_CORPORATIVO FROM CL_CLIENTES WHERE ID = ?"));
  q.addBindValue(id);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  const bool corporativo = q.next() && q.value(0).toInt() == 1;
  // The corporate card is used if the customer is corporate and that card is registered; otherwise
  // the common customer card opens.
  const QString ficha = corporativo && HayFicha(S("TfrmClientes_Corporativos")) ? S("TfrmClientes_Corporativos") : S("TfrmClientes");
  // The card takes the customer list's rights, not the sale's.
  CargarDerechosAccion(S("actClientes_Gestion"));
  ::AbrirFicha(ficha, {this, id, {}, {}, nullptr});
}

void TfrmVentas::ElegirCliente() {
  if (Valor("VTA_VTP_ID").toInt() == Ventas::kTipoVentaDirecta || !Servicios().Clientes.ElegirCliente) return;
  Servicios().Clientes.ElegirCliente(this, [v = QPointer<TfrmVentas>(this)](qint64 id, const QString&) {
    if (!v) return;
    // The choice is written to the sale first, and then the related data is reopened so the name
    // and invoice data on screen belong to the new customer.
    v->ClienteSeleccionado(id);
    v->AbrirRelacionados();
  });
}

void TfrmVentas::AsignarDescripcion(QRadioButton* radio) {
  if (!cdsDatos->Active()) return;
  const int generica = Valor("VTA_DESC_GENERICA").toInt(), optico = Valor("VTA_DESC_OPTICO").toInt();
  // Clicking the choice already stored returns here, before Edit, so it does not leave the sale
  // with changes to save.
  if ((radio == chkGenerica && generica == 1) || (radio == chkDetallada && generica == 0 && optico == 0) ||
      (radio == chkSegunOptico && optico == 1))
    return;
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  // Both flags are cleared before one is set, so the sale cannot end up generic and optician's at
  // the same time; for the detailed choice the two zeros are the result.
  Asignar("VTA_DESC_GENERICA", 0);
  Asignar("VTA_DESC_OPTICO", 0);
  if (radio == chkGenerica) Asignar("VTA_DESC_GENERICA", 1);
  if (radio == chkSegunOptico) Asignar("VTA_DESC_OPTICO", 1);
  const QSignalBlocker b(radio);
  radio->setChecked(true);
}

// --- lock -----------------------------------------------------------------------------------------

void TfrmVentas::btnCerrarVentaClick() {
  if (!cdsDatos->Active() || !btnCerrarVenta->isEnabled() || !PuedeModificar) return;
  // Pending edits go through the normal save and its question; the lock writes only its flag.
  if (HayCambios() && !Guardar(true)) return;
  // Read after the save above, so the question and the new value rest on the flag as it now
  // stands.
  const bool cerrada = Valor("VTA_CERRADA").toInt() != 0;
  const bool presupuesto = Valor("VTA_PRESUPUESTO").toInt() == 1;
  const QString pregunta = cerrada ? (presupuesto ? _("¿ Desea desbloquear este Presupuesto ?")
                                                  : _("¿ Desea desbloquear esta Venta ?"))
                                   : (presupuesto ? _("¿ Desea bloquear este Presupuesto ?")
                                                  : _("¿ Desea bloquear esta Venta ?"));
  if (!Confirmar(pregunta)) return;
  // Only the lock flag is written with the right granted for the moment.
  const bool antes = Derechos.Modificar;
  // A locked sale has had this right taken away by MostrarBloqueo, and unlocking it is itself a
  // modification.
  Derechos.Modificar = true;
  try {
    if (!cdsDatos->Editing()) cdsDatos->Edit();
    Asignar("VTA_CERRADA", cerrada ? 0 : 1);
    cdsDatos->Post();
    // Saved without a second question, as the user has just confirmed the lock.
    if (!Guardar(false)) {
      // Not written: the card keeps showing the stored state.
      cdsDatos->Edit();
      // Puts the old value back: an open sale that was being locked had just received 1 and
      // returns to 0.
      Asignar("VTA_CERRADA", cerrada ? 1 : 0);
      cdsDatos->Post();
    }
  } catch (...) {
    Derechos.Modificar = antes;
    throw;
  }
  // Restored on success and on an exception alike. MostrarBloqueo then works out the right again
  // from the flag now in the row.
  Derechos.Modificar = antes;
  MostrarBloqueo();
}

// Passes at once when the setting does not require locked sales. Otherwise it offers to lock an
// open one and reads the flag again, because the user may have declined or the save may have
// failed.
bool TfrmVentas::ComprobarCierreVenta() {
  if (!dmData || dmData->Config().CFG_CIERRE_ALBARANES_VENTA() == 0) return true;
  if (Valor("VTA_CERRADA").toInt() == 0) btnCerrarVentaClick();
  return Valor("VTA_CERRADA").toInt() == 1;
}

// The same steps for quotes, governed by their own setting.
bool TfrmVentas::ComprobarCierrePresupuesto() {
  if (!dmData || dmData->Config().CFG_CIERRE_PEDIDOS_VENTA() == 0) return true;
  if (Valor("VTA_CERRADA").toInt() == 0) btnCerrarVentaClick();
  return Valor("VTA_CERRADA").toInt() == 1;
}

// For actions that need a stored sale. A sale goes through the normal save with its question; a
// quote is turned into a sale after one confirmation that covers the saving too, so that save does
// not ask again.
bool TfrmVentas::AsegurarVenta() {
  if (Valor("VTA_VENTA").toInt() != 0) return Guardar(true);
  if (!Confirmar(S("¿ Desea pasar el Presupuesto a Venta y guardar los cambios ?"))) return false;
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  Asignar("VTA_VENTA", 1);
  Asignar("VTA_PRESUPUESTO", 0);
  EsPresupuesto = false;
  return Guardar(false);
}

// --- saving and closing ---------------------------------------------------------------------------

bool TfrmVentas::Validar() {
  if (!TfrmFicha::Validar()) return false;
  // An empty card has nothing to check; without this test the missing date would be reported on a
  // row that does not exist.
  if (!cdsDatos->Active() || (cdsDatos->IsEmpty() && !cdsDatos->Editing())) return true;
  if (Valor("VTA_FECHA").isNull()) {
    MostrarAviso(_("Debe especificar la fecha de la Venta"));
    dtpFecha->setFocus();
    return false;
  }
  // Money returned on account leaves a till too.
  if (Valor("VTA_VENTA").toInt() == 1 && !VariantAMoneda(Valor("VTA_A_CTA_IMPORTE")).IsZero() &&
      Valor("VTA_A_CTA_CUE_ID").isNull()) {
    MostrarAviso(_("Debe especificar la Cuenta donde ingresar la cantidad A Cuenta"));
    return false;
  }
  return true;
}

bool TfrmVentas::Guardar(bool preguntar) {
  // This and the next value are taken before the base saves, because afterwards the changes are no
  // longer pending.
  const bool habiaCambios = HayCambios();
  // True when the amount on account was copied from the total of a new direct sale and is above
  // zero, which is when money is taken at the counter.
  const bool directa = aCuentaSiguioTotal_ && VariantAMoneda(Valor("VTA_A_CTA_IMPORTE")) > Money();
  const bool ok = TfrmFicha::Guardar(preguntar);
  if (!ok || !dmData) return ok;
  // Once per save: a new direct sale paid on account opens it as its amount is taken.
  const bool alGuardar = dmData->Config().CFG_VTA_ABRIR_CAJA_AL_GUARDAR() == 1;
  const bool aCuenta = habiaCambios && directa && dmData->Config().CFG_VTA_ABRIR_CAJA_AL_A_CTA() == 1;
  // The two settings are joined in one test, so the drawer opens once even if both apply. The
  // first opens it on a successful save with or without changes; the second needs changes.
  if (alGuardar || aCuenta) AbrirCajon();
  // Once saved, the same payment must not open the drawer again on the next save.
  if (habiaCambios) aCuentaSiguioTotal_ = false;
  return ok;
}

void TfrmVentas::AbrirCajon() {
  if (Servicios().Marco.AbrirCajon) Servicios().Marco.AbrirCajon();
}

// A conflict reported by the database goes to the card's own handler and counts as not saved.
// Other exceptions pass on to the caller.
bool TfrmVentas::GrabarDatos() {
  try {
    documento_->Guardar();
  } catch (const EReconcileError& e) {
    cdsDatosReconcileError(e);
    return false;
  }
  return true;
}

bool TfrmVentas::Cerrar() {
  bool cerrada = false;
  try {
    cerrada = TfrmFicha::Cerrar();
  } catch (...) {
    // The display is cleared on this path too, before the exception goes on.
    EnviarVisor(QByteArray(1, char(12)));
    throw;
  }
  // The display is cleared on every close request, also a cancelled one.
  EnviarVisor(QByteArray(1, char(12)));
  return cerrada;
}

void TfrmVentas::btnBorrarClick() {
  if (btnBorrar->isHidden() || !btnBorrar->isEnabled() || Clave() == -1) return;
  const bool cerrada = Valor("VTA_CERRADA").toInt() != 0;
  const QString factura = Valor("VTA_FAC_NUMERO").toString();
  // Payments on the card are answered here when the sale is neither locked nor invoiced; the
  // remaining cases are left to the document. A lock or an invoice number thus goes to the
  // document even if there are payments too.
  const bool cobros = !cerrada && factura.isEmpty() && cdsCobros->Active() && !cdsCobros->IsEmpty();
  if (const std::optional<QString> motivo = cobros ? Ventas::MotivoNoBorrar({false, {}, true}) : documento_->MotivoNoBorrar()) {
    MostrarAviso(*motivo);
    return;
  }
  if (!Confirmar(_("¿ Está seguro que desea Eliminar la Venta seleccionada ?"))) return;
  // A row that was not stored yet is just dropped: nothing is sent to the database and the opener
  // is not notified.
  if (cdsDatos->State() == TDataSetState::dsInsert) {
    cdsDatos->Cancel();
  } else {
    if (cdsDatos->Editing()) cdsDatos->Cancel();
    // Unsaved edits are thrown away first, so the deletion is the one change left to apply.
    cdsDatos->CancelUpdates();
    // A hard delete: the database takes the nested rows with the sale.
    cdsDatos->Delete();
    bool ok = false;
    try {
      // Zero errors are tolerated and the result is the number of errors, so 0 means the sale was
      // deleted.
      ok = cdsDatos->ApplyUpdates(0) == 0;
    } catch (const EReconcileError& e) {
      cdsDatosReconcileError(e);
    }
    if (!ok) {
      // Undoes the local deletion, so the card stays open and shows the sale that is still in the
      // database.
      cdsDatos->CancelUpdates();
      return;
    }
    // With -1 in place of a key the opener learns that there is no row to return to.
    AvisarGuardado(AlGuardar, {}, -1);
  }
  CerrarConfirmando(false, false);
  EnviarVisor(QByteArray(1, char(12)));
}

// Sends bytes to the customer display. A blank port or "(ninguno)" in the settings, or no
// installed sender, makes it do nothing, so callers need no test. The setting is read on each
// call, so a change applies from the next one.
void TfrmVentas::EnviarVisor(const QByteArray& bytes) {
  const QString puerto = TLentoraIni().Texto(ClaveIni::PuertoVisor).trimmed();
  if (puerto.isEmpty() || puerto == S("(ninguno)")) return;
  if (PuertoVisor) PuertoVisor(bytes);
}

void TfrmVentas::RecargarVenta() {
  // The key is read before closing, since the row that holds it is gone afterwards.
  const qint64 id = Clave();
  {
    TRelojEspera espera;
    // Edits that were not saved are lost here, so a caller that wants them kept must save before
    // reloading.
    if (cdsDatos->Editing()) cdsDatos->Cancel();
    cdsDatos->Close();
    cdsDatos->ParamByName(S("ID")).SetValue(id);
    cdsDatos->Open();
  }
  // Stands outside the block so the wait cursor is gone before the opener's code runs.
  AvisarGuardado(AlGuardar, {}, id);
}

// Saves, invoices the stored sale and reloads it, so the invoice state on the card is the
// database's. It returns the invoice key, or -1 if nothing was invoiced.
qint64 TfrmVentas::FacturarVentaActual() {
  if (!Guardar(true)) return -1;
  qint64 factura = -1;
  try {
    // Committed before the reload reads it.
    factura = Ventas::TFacturacion(cdsDatos->ConnectionName()).FacturarVenta(Clave(), Valor("VTA_FAC_FSE_ID"));
  } catch (const EMensajeUsuario& e) {
    // Nothing left to invoice, no series, the numbering held: said, and no invoice.
    MostrarExcepcion(e);
    return -1;
  }
  RecargarVenta();
  // Results of 0 or less become -1, so callers have one value to test for no invoice.
  return factura > 0 ? factura : -1;
}

// --- lines and totals -----------------------------------------------------------------------------


void TfrmVentas::CalcularLineaActual() { documento_->CalcularLineaActual(); }

std::vector<Ventas::TLineaVenta> TfrmVentas::LineasVenta() const { return documento_->LineasVenta(); }

void TfrmVentas::RecalcularTotales() {
  // The document writes header fields while it calculates, and their events lead back here. The
  // flag makes those inner calls return, so one edit gives one calculation.
  if (Recalculando || !cdsDatos->Active()) return;
  const QScopedValueRollback<bool> guarda(Recalculando, true);
  documento_->Recalcular();
}

void TfrmVentas::TotalesRecalculados(const Ventas::TDesgloseVenta& t) {
  // Set here as well because the document can report a result without RecalcularTotales having
  // started it, and the write to the amount on account must not set off another round.
  const QScopedValueRollback<bool> guarda(Recalculando, true);
  // A new direct sale is paid on account in full until a payment is taken.
  if (TipoVentaInicial == Ventas::kTipoVentaDirecta && !EditandoACuenta && (!cdsCobros->Active() || cdsCobros->IsEmpty())) {
    // Follows the total until there is a payment or while the user is not typing the amount: a
    // total going from 50.00 to 80.00 moves the amount on account to 80.00 as well.
    cdsDatos->FieldByName(S("VTA_A_CTA_IMPORTE"))->SetAsMoney(t.total);
    aCuentaSiguioTotal_ = true;
  }
  const QLocale l;
  EnviarVisor(Ventas::TextoVisor(NombreOptica, _("Importe: "), t.total, l.groupSeparator().at(0), l.decimalPoint().at(0)));
  // The pending amount is worked out from the new total and shown in its box; the stored field is
  // left alone, as it still belongs to the last saved state.
  const Ventas::TPagosVenta p = Ventas::CalcularPagos(t.total, Suma(cdsCobros, "Sum_Pagos"), Suma(cdsPagosFactura, "Sum_Pagos"),
                                                      VariantAMoneda(Valor("VTA_A_CTA_IMPORTE")));
  txtTotalPagos->setText(Euros(QVariant::fromValue(p.pagado)));
  txtImportePendiente->setText(Euros(QVariant::fromValue(p.pendiente)));
}

void TfrmVentas::CambioDescuento() {
  if (Recalculando || !cdsDatos->Active()) return;
  // A line still being edited is posted first, so the walk over the lines does not meet it half
  // done and the sum includes it.
  if (cdsProductos->Editing()) cdsProductos->Post();
  cdsProductos->DisableControls();
  try {
    const TBookmark marca = cdsProductos->GetBookmark();
    // Voucher lines are adjusted to the new percentage before the discount is computed, because
    // the sum used below includes them. A line is posted when the adjustment reports a change.
    for (cdsProductos->First(); !cdsProductos->Eof(); cdsProductos->Next())
      if (cdsProductos->FieldByName(S("VPR_PRG_ID"))->AsInteger() == Ventas::kGrupoVales && CompensarDescuentoVale()) cdsProductos->Post();
    if (cdsProductos->BookmarkValid(marca)) cdsProductos->GotoBookmark(marca);
  } catch (...) {
    cdsProductos->EnableControls();
    // Controls must be enabled again on this path too, or the grid would stay frozen after an
    // error.
    throw;
  }
  cdsProductos->EnableControls();
  const Money dto = cdsDatos->FieldByName(S("VTA_DTO"))->AsMoney();
  // Percentage times the sum of the lines, divided by 100: 10 on lines worth 250.00 gives 25.00.
  const Money importe = Money::MulDiv(dto, Suma(cdsProductos, "Sum_Total"), Money(100));
  // If the amount stays the same there is no change to rely on, so the totals are calculated
  // directly. Otherwise writing the field raises its event, and that event does it.
  if (VariantAMoneda(Valor("VTA_DTO_IMPORTE")) == importe) RecalcularTotales();
  else cdsDatos->FieldByName(S("VTA_DTO_IMPORTE"))->SetAsMoney(importe);
}

bool TfrmVentas::CompensarDescuentoVale() { return documento_->CompensarDescuentoVale(); }

void TfrmVentas::AsignarConcepto(const QString& concepto) {
  // A concept typed by the user wins; this returns before the sale is put in edit state.
  if (ConceptoManual) return;
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  const QScopedValueRollback<bool> automatico(asignandoConcepto_, true);
  Asignar("VTA_CONCEPTO", concepto);
  ConceptoManual = false;
}

// Each pair sells at its price: its difference with its lines goes into the discounts of its
// own lines, so the other lines of the sale keep theirs.
void TfrmVentas::AjustarDescuentoGafas() {
  // Open edits are posted first, because the rows are read by number below and an unposted value
  // could be missed.
  if (cdsGafas->Editing()) cdsGafas->Post();
  if (cdsProductos->Editing()) cdsProductos->Post();
  // Field positions are looked up once, so the nested loops can read rows by number without moving
  // the current record.
  const int gafId = cdsGafas->FieldByName(S("GAF_ID"))->Index(), gafPvp = cdsGafas->FieldByName(S("GAF_PVP"))->Index();
  const int lineaGaf = cdsProductos->FieldByName(S("VPR_GAF_ID"))->Index();
  const int lineaTotal = cdsProductos->FieldByName(S("VPR_IMPORTE_TOTAL"))->Index();
  const int lineaUds = cdsProductos->FieldByName(S("VPR_UNIDADES"))->Index();
  const int lineaPvp = cdsProductos->FieldByName(S("VPR_PVP"))->Index();
  struct TLineaPar {
    int fila;
    Money bruto;
    TBookmark marca;
  };
  std::vector<std::pair<Money, std::vector<TLineaPar>>> pares;
  for (int g = 0; g < cdsGafas->RecordCount(); ++g) {
    const QVariant precio = cdsGafas->ValueAt(g, gafPvp);
    const qint64 id = cdsGafas->ValueAt(g, gafId).toLongLong();
    // A pair without a price has nothing to match, and a zero key would gather the lines that
    // belong to no pair.
    if (precio.isNull() || id == 0) continue;
    std::vector<TLineaPar> lineas;
    Money actual;
    for (int r = 0; r < cdsProductos->RecordCount(); ++r) {
      if (cdsProductos->ValueAt(r, lineaGaf).toLongLong() != id) continue;
      actual += VariantAMoneda(cdsProductos->ValueAt(r, lineaTotal));
      // The gross is unit price times units, before discount: two units at 40.00 count as 80.00.
      // The bookmark is left empty and filled in later.
      lineas.push_back({r, VariantAMoneda(cdsProductos->ValueAt(r, lineaPvp)) * cdsProductos->ValueAt(r, lineaUds).toInt(), {}});
    }
    // Pairs that already add up to their price are left out, so running this again changes nothing
    // and discounts set by hand survive.
    if (actual != VariantAMoneda(precio) && !lineas.empty()) pares.emplace_back(VariantAMoneda(precio), std::move(lineas));
  }
  // Nothing differs, so the sale is not put in edit state and does not show changes to save.
  if (pares.empty()) return;
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  const TBookmark actual = cdsProductos->GetBookmark();
  cdsProductos->DisableControls();
  try {
    // Rows are found again by bookmark: an edited line may move in a sorted grid.
    for (auto& par : pares)
      for (TLineaPar& l : par.second) {
        // Record numbers start at 1 while the rows read above start at 0. The bookmarks are taken
        // for the whole list before the first edit, while those row numbers still hold.
        cdsProductos->SetRecNo(l.fila + 1);
        l.marca = cdsProductos->GetBookmark();
      }
    for (auto& [precio, lineas] : pares) {
      std::vector<Money> brutos;
      for (const TLineaPar& l : lineas) brutos.push_back(l.bruto);
      const std::optional<std::vector<Money>> partes = Ventas::RepartirPrecioGafas(precio, brutos);
      // No division was possible for this pair; its lines keep their discounts and the next pair
      // is tried.
      if (!partes) continue;
      // The last line worth something takes what the rounding of the others leaves.
      std::size_t ultima = lineas.size();
      while (ultima > 0 && lineas[ultima - 1].bruto.IsZero()) --ultima;
      // Starts at the full price and loses what each line really ends up with.
      Money resto = precio;
      for (std::size_t i = 0; i < lineas.size(); ++i) {
        // A line with a gross of zero stays zero with any discount, and the percentage would
        // divide by it.
        if (lineas[i].bruto.IsZero()) continue;
        // Takes the computed share except on the last line. With a price of 100.00 and three equal
        // lines, two that end at 33.33 leave 33.34 for the last.
        const Money objetivo = i + 1 == ultima ? resto : (*partes)[i];
        cdsProductos->GotoBookmark(lineas[i].marca);
        cdsProductos->Edit();
        // The discount is the part of the gross to take off: a line of 80.00 that must sell at
        // 60.00 gets 25 percent.
        cdsProductos->FieldByName(S("VPR_DTO"))->SetAsMoney(Ventas::Porcentaje(lineas[i].bruto - objetivo, lineas[i].bruto));
        CalcularLineaActual();
        // Subtracts the total the line really reached and not its target, because the rounded
        // percentage may miss it by a cent; the last line then makes up for it.
        resto -= cdsProductos->FieldByName(S("VPR_IMPORTE_TOTAL"))->AsMoney();
        cdsProductos->Post();
      }
    }
  } catch (...) {
    cdsProductos->EnableControls();
    throw;
  }
  cdsProductos->EnableControls();
  if (cdsProductos->BookmarkValid(actual)) cdsProductos->GotoBookmark(actual);
  // The totals are calculated once, after the last pair, so the header does not pass through the
  // steps in between.
  RecalcularTotales();
}

TClientDataSet* TfrmVentas::AnadirProducto(qint64 idProducto, int unidades) {
  TClientDataSet* linea = documento_->AnadirProducto(idProducto, unidades);
  // A null result means no line was added, and the concept is left as it was. The returned dataset
  // belongs to the document.
  if (linea) AsignarConceptoLineas();
  return linea;
}

// Builds the concept from the models of the lines, read by row number so the current line does not
// move. A typed concept is kept, and so is the present one if no text can be made.
void TfrmVentas::AsignarConceptoLineas() {
  if (ConceptoManual) return;
  QStringList modelos;
  const int modelo = cdsProductos->FieldByName(S("VPR_MODELO"))->Index();
  for (int r = 0; r < cdsProductos->RecordCount(); ++r) modelos << cdsProductos->ValueAt(r, modelo).toString();
  if (const std::optional<QString> c = Ventas::ConceptoAutomatico(Valor("VTA_VTP_ID").toInt(), modelos)) {
    QString texto = *c;
    // The leading word is the type's, in the user's language.
    const int espacio = texto.indexOf(QLatin1Char(' '), Valor("VTA_VTP_ID").toInt() == Ventas::kTipoVentaDirecta ? 7 : 0);
    // Only the type's name is translated, not the models: in "Gafas X" the word is "Gafas" and "
    // X" is put back behind it. For a direct sale the search starts at 7, past the space at
    // position 5 in "Venta Directa", so both words stay together.
    const QString palabra = espacio < 0 ? texto : texto.left(espacio);
    texto = _(palabra) + texto.mid(palabra.size());
    // Cut to 50 characters after translating, since the translated word may be longer than the
    // original.
    AsignarConcepto(texto.left(50));
  }
}

void TfrmVentas::ProductoSeleccionado(qint64 idProducto) { AnadirProducto(idProducto, 1); }

void TfrmVentas::btnProd_SeleccionarClick() {
  if (!Servicios().Productos.ElegirProductoFiltrado) return;
  TFiltroElegirProducto filtro;
  // Passes the sale's price list to the picker; a sale without one passes 0.
  filtro.tarifa = Valor("VTA_TAR_ID").toLongLong();
  // The picker answers later through this callback, so the card is tested for being alive before a
  // line is added.
  Servicios().Productos.ElegirProductoFiltrado(this, filtro, [v = QPointer<TfrmVentas>(this)](qint64 id, const QString&) {
    if (v) EjecutarProtegido([&] { v->ProductoSeleccionado(id); });
  });
}

void TfrmVentas::btnCodigoBarrasClick() {
  if (!dmProductos_Rutinas) return;
  qint64 producto = 0;
  int unidades = 1;
  // The reader fills in the product and the units. When it returns false nothing is added.
  if (dmProductos_Rutinas->LlegirProducteCodiBarres(0, 0, 0, 0, 0, producto, unidades)) AnadirProducto(producto, unidades);
}

void TfrmVentas::btnProd_ExcluirClick() {
  if (!cdsProductos->Active() || cdsProductos->IsEmpty()) return;
  if (!Confirmar(_("¿ Está seguro que desea excluir este Producto de la Venta ?"))) return;
  // The lines belong to the sale, so the header enters edit state before they change, and the
  // change can be saved or cancelled with it.
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  cdsProductos->Delete();
  RecalcularTotales();
}

void TfrmVentas::btnPedirClick() {
  if (!cdsProductos->Active() || cdsProductos->IsEmpty()) return;
  // A voucher is not something to order from a supplier, so its mark cannot be changed.
  if (cdsProductos->FieldByName(S("VPR_PRG_ID"))->AsInteger() == Ventas::kGrupoVales) return;
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  if (!cdsProductos->Editing()) cdsProductos->Edit();
  TField* f = cdsProductos->FieldByName(S("VPR_PEDIR"));
  // Turns the mark round: 0 becomes 1 and 1 becomes 0.
  f->SetValue(1 - f->AsInteger());
  cdsProductos->Post();
}

void TfrmVentas::btnMasClick() {
  // Besides an empty grid this rejects a line without a key, which is not yet a complete line.
  if (!cdsProductos->Active() || cdsProductos->IsEmpty() || cdsProductos->FieldByName(S("ID_LINEA"))->IsNull()) return;
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  if (!cdsProductos->Editing()) cdsProductos->Edit();
  TField* u = cdsProductos->FieldByName(S("VPR_UNIDADES"));
  u->SetValue(u->AsInteger() + 1);
  // The line's own amounts come first, then the post, and the sale's totals last, so the totals
  // are taken from a finished line.
  CalcularLineaActual();
  cdsProductos->Post();
  RecalcularTotales();
}

void TfrmVentas::btnMenosClick() {
  if (!cdsProductos->Active() || cdsProductos->IsEmpty()) return;
  TField* u = cdsProductos->FieldByName(S("VPR_UNIDADES"));
  // One unit is the least a line can have here; removing it altogether is done with
  // btnProd_Excluir, which asks first.
  if (u->AsInteger() <= 1) return;
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  if (!cdsProductos->Editing()) cdsProductos->Edit();
  u->SetValue(u->AsInteger() - 1);
  CalcularLineaActual();
  cdsProductos->Post();
  RecalcularTotales();
}

// Recomputes lines and totals on screen; the stored pending amount is the database's and is
// written with the card's save.
void TfrmVentas::btnSumatorioClick() {
  TRelojEspera espera;
  if (!cdsProductos->Active()) return;
  // A line being typed is posted before the walk, which moves the current record.
  if (cdsProductos->Editing()) cdsProductos->Post();
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  // Each line is edited, calculated and posted in turn, and the totals run once after the loop
  // instead of once per line.
  for (cdsProductos->First(); !cdsProductos->Eof(); cdsProductos->Next()) {
    cdsProductos->Edit();
    CalcularLineaActual();
    cdsProductos->Post();
  }
  // The walk ends past the last line, so the grid is put back on the first one; the line that was
  // current before is not remembered.
  cdsProductos->First();
  RecalcularTotales();
}

void TfrmVentas::ConfigurarLineas() {
  if (!cdsProductos->Active()) return;
  struct TColumna {
    const char* campo;
    const char* titulo;
  };
  static const TColumna columnas[] = {
      {"TipoGafa", "  "},      {"VPR_NOMBRE", "Descripción"}, {"VPR_UNIDADES", "Uds. "}, {"STOCK", "Stock"},
      {"VPR_PVP", "Importe "}, {"VPR_DTO", "Dto. "},          {"VPR_IVA", "IVA"},        {"VPR_REC_EQ", "Rec. Eq."},
      {"VPR_IMPORTE_BASE", "Base"}, {"FAC_NUMERO", "Factura"}, {"VPR_FECHA_REPOSICION", "Reposición"},
      {"VPR_PEDIR", "Pedir"},  {"VPR_IMPORTE_TOTAL", "Total "}, {"ID_LINEA", "Código"}};
  QStringList mostradas;
  int pos = 0;
  for (const TColumna& c : columnas) {
    if (TField* f = cdsProductos->FindField(S(c.campo))) f->SetDisplayLabel(_(c.titulo));
    gridVenta->MoverColumna(S(c.campo), pos++);
    mostradas << S(c.campo);
  }
  // Shows the listed columns and hides the rest, so keys and helper fields of the dataset do not
  // appear unless they are added to the table above.
  for (const QString& n : cdsProductos->FieldNames()) gridVenta->MostrarColumna(n, mostradas.contains(n));
  // The key is in the list for its caption and position, and is hidden again after the loop has
  // shown it.
  gridVenta->MostrarColumna(S("ID_LINEA"), false);
  // The loop has just shown this column for quotes too, undoing what MostrarPorTipo set before, so
  // the rule that it belongs to sales is applied again.
  gridVenta->MostrarColumna(S("VPR_PEDIR"), Valor("VTA_VENTA").toInt() == 1);
  gridVenta->SetCasilla(S("VPR_PEDIR"));
}
