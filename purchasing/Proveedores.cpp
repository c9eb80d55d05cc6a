/*
 * Shows and edits a supplier with its brands, lens supplements, contacts, addresses, delivery
 * notes, invoices, monthly sales and discounts, and defines the contact and address cards opened
 * from it. The constructor builds the controls and datasets once; RefrescarRelacionats then
 * reloads the lists for the row held in cdsDatos. While cargando_ is true, signals caused by the
 * code itself must not start reloads or move the remembered brand row. Cards opened from here
 * report a save through a callback that refreshes the list concerned. Changes made by direct SQL
 * are followed by CargarMarcas, so the screen matches the tables.
 */
#include "purchasing/Proveedores.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFormLayout>
#include <QPointer>
#include <QScopedValueRollback>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include "dataset/Field.h"
#include "dataset/Money.h"
#include "dataset/TextoNumero.h"
#include "dataset/Transaccion.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "purchasing/Compras_Partes.h"
#include "purchasing/Proveedor_CristalesSuplemento.h"
#include "purchasing/Proveedor_Marca.h"
#include "purchasing/Proveedor_Marca_Gestion.h"
#include "purchasing/Proveedores_Gestion.h"
#include "report/DataSource.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {

// Reads the bytes as Latin-1, so it suits plain ASCII such as names and SQL; texts with accents go
// through _() instead.
QString S(const char* t) { return QString::fromLatin1(t); }

// The position is the area key less one: "Cristales" at index 1 is area 2. The buttons, the
// filters on MAR_PRG_ID and the lens checks rely on this order.
const char* const kGrupos[] = {"Monturas", "Cristales", "Lentillas", "Audífonos", "Otros"};
const char* const kMeses[] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                              "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
// Kept without accents because CargarVentas reads these with fromLatin1.
const char* const kMesesCortos[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                    "jul", "ago", "sep", "oct", "nov", "dic"};

// Hand-written SQL uses the dataset's own connection, so a TTransaccion opened on that
// connection's name covers it.
QSqlDatabase Conexion(const TClientDataSet* ds) { return QSqlDatabase::database(ds->ConnectionName()); }

// A failed statement becomes an exception, so whatever follows it, a Commit included, does not
// run.
void Ejecutar(QSqlQuery& q) {
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
}

}  // namespace

using namespace ComprasPartes;

// CargarMarcas picks between this colour and ColorSinMarcas for the text of an area button, so the
// user sees which areas hold brands without pressing them.
const QColor& TfrmProveedor::ColorConMarcas() {
  static const QColor c(Qt::black);
  return c;
}
const QColor& TfrmProveedor::ColorSinMarcas() {
  static const QColor c(0, 128, 128);  // teal
  return c;
}

// --- construction ------------------------------------------------------------------------------

TfrmProveedor::TfrmProveedor(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmProveedor"));
  setWindowTitle(_("Proveedor"));
  TablaHistorico = 41;
  // Rows with another PRV_ACREEDOR do not open in this card. cdsDatosAfterInsert sets it to 0, so
  // a new supplier can be read back by this same query.
  cdsDatos->SetCommandText(S("SELECT * FROM PR_PROVEEDORES WHERE ID = :ID AND PRV_ACREEDOR = 0"));
  cdsDatos->SetUpdateTableName(S("PR_PROVEEDORES"));
  spGeneraID.StoredProcName = S("PR_PROVEEDORES_AutoInc");
  // Without the data module or its list, the FormaPago lookup field is not added; the name box and
  // the search below have to cope with that.
  TClientDataSet* formasPago = dmData ? dmData->Lookup(S("cdsFormasPago")) : nullptr;
  if (formasPago)
    cdsDatos->AddLookupField(S("FormaPago"), TFieldType::ftString, S("PRV_FPA_ID"), formasPago, S("ID"),
                             S("FPA_FORMA_PAGO"), 50);

  cdsRecDtos = NuevoDataSetFicha("cdsRecDtos", S("SELECT * FROM PR_PROVEEDORES_REC_DTOS WHERE RDT_PRV_ID = :ID ORDER BY RDT_ID"));
  cdsRecDtos->SetUpdateTableName(S("PR_PROVEEDORES_REC_DTOS"));
  cdsRecDtos->SetKeyFields(S("RDT_ID"));
  // The discounts hang from the supplier as detail rows, joined by RDT_PRV_ID; with cascading
  // deletes, removing the supplier removes them too.
  cdsDatos->AddDetail(cdsRecDtos, S("ID"), S("RDT_PRV_ID"));
  cdsDatos->SetCascadeDeletes(true);
  cdsRecDtos->OnNewRecord = [this](TClientDataSet& ds) {
    TProcedimientoClave p{S("PR_PROV_REC_DTOS_AutoInc")};
    // The sequence number is multiplied to leave room for the location, so two locations do not
    // produce the same key as long as IdUbicacion stays below MaxUbicaciones. If that were 100,
    // number 7 at location 3 would give 703.
    ds.FieldByName(S("RDT_ID"))->SetValue(p.Ejecutar(ds.ConnectionName()) * MaxUbicaciones + IdUbicacion);
    ds.FieldByName(S("RDT_PRV_ID"))->SetValue(Proveedor());
    // Surcharges and discounts start at 0 and not null, since btnAplicarDescuentosClick copies the
    // discount values into brands and products just as they stand.
    for (const char* c : {"RDT_REC_PORCENTAJE", "RDT_REC_FIJO", "RDT_DTO_VTA_1", "RDT_DTO_VTA_2", "RDT_DTO_VTA_3",
                          "RDT_DTO_COMPRA"})
      ds.FieldByName(S(c))->SetValue(0);
  };
  // A category belongs to one area: a row never pairs a category with another area's.
  cdsRecDtos->BeforePost = [this](TClientDataSet& ds) {
    TField* area = ds.FieldByName(S("RDT_PRG_ID"));
    TField* cat = ds.FieldByName(S("RDT_PRS_ID"));
    // An area may stand alone, without a category. With a category, the row is refused when it has
    // no area, when the category does not exist, or when the areas differ: a category of area 2 on
    // a row of area 3 throws ERechazo and the row is not posted.
    if (cat->IsNull()) return;
    // Read here: a category added since the lists were loaded counts too.
    QSqlQuery q(Conexion(&ds));
    q.prepare(S("SELECT PRS_PRG_ID FROM PR_SUBGRUPOS WHERE ID = :ID"));
    q.bindValue(S(":ID"), cat->Value());
    Ejecutar(q);
    if (area->IsNull() || !q.next() || q.value(0).toLongLong() != area->AsLargeInt())
      throw ERechazo(_("La Categoría no pertenece al Área de Comercio"));
  };

  // Lists the supplier's own brands and those it supplies as an alternative; EXISTS keeps a brand
  // to one row however many pairs match. PRV and PRV2 must carry the same key. The 5 in ORDER BY
  // is the computed CATEGORIA, so adding a column before it changes the order. TRIM removes the
  // space left when a brand has a material but no category.
  const char* marcas =
      "SELECT M.ID, M.MAR_PRV_ID, M.MAR_PRG_ID, M.MAR_MARCA, "
      "CAST(TRIM(COALESCE(S.PRS_SUBGRUPO, '') || COALESCE(' ' || C.PCM_MATERIAL, '')) AS VARCHAR(101)) AS CATEGORIA, "
      "M.MAR_PVC_FIJO, M.MAR_PVP_FIJO, M.MAR_MARGEN_COMERCIAL, M.MAR_DTO_COMPRA, M.MAR_COMISION "
      "FROM PR_MARCAS M LEFT JOIN PR_SUBGRUPOS S ON S.ID = M.MAR_PRS_ID "
      "LEFT JOIN PR_CRIS_MATERIALES C ON C.ID = M.MAR_CRIS_PCM_ID "
      "WHERE COALESCE(M.MAR_OCULTO, 0) = 0 AND (M.MAR_PRV_ID = :PRV OR EXISTS (SELECT 1 FROM PR_MAR_PRV_ALTERNATIVO A "
      "WHERE A.MPA_MAR_ID = M.ID AND A.MPA_PRV_ID = :PRV2)) ORDER BY M.MAR_PRG_ID, 5, M.MAR_MARCA";
  cdsMarcas = NuevoDataSetFicha("cdsMarcas", S(marcas));
  // The left join keeps supplements whose type is missing.
  cdsSuplementos = NuevoDataSetFicha("cdsCristalesSuplementos", S(
      "SELECT S.*, T.SUT_TIPO FROM PR_CRIS_SUPLEMENTOS S LEFT JOIN PR_CRIS_SUP_TIPOS T ON T.SUT_ID = S.SUP_SUT_ID "
      "WHERE S.SUP_PRV_ID = :PRV ORDER BY T.SUT_TIPO, S.SUP_SUPLEMENTO"));
  cdsContactos = NuevoDataSetFicha("cdsContactos", S(kSqlContactos));
  cdsDirecciones = NuevoDataSetFicha("cdsDirecciones", S(kSqlDirecciones));
  cdsAlbaranes = NuevoDataSetFicha("cdsAlbaranes", S("SELECT * FROM PRV_Albaranes(:PRV, :MES, :ANYO)"));
  cdsFacturas = NuevoDataSetFicha("cdsFacturas", S("SELECT * FROM PRV_Facturas(:PRV, :MES, :ANYO)"));
  cdsVentas = NuevoDataSetFicha("cdsVentas", S("SELECT MES, UNIDADES, IMPORTE FROM PRV_VentasMes(:PRV, :ANYO, :PRG)"));
  // Serves the discount grid as the list that turns category keys into names. It stays unfilled
  // when the data module's list is not open at this point.
  cdsSubgrupos = new TClientDataSet(this);
  cdsSubgrupos->setObjectName(S("cdsSubgrupos"));
  if (TClientDataSet* s = dmData ? dmData->Lookup(S("cdsProductosSubgrupos")) : nullptr; s && s->Active())
    cdsSubgrupos->CloneCursor(s);
  TClientDataSet* grupos = dmData ? dmData->Lookup(S("cdsProductosGrupos")) : nullptr;

  // --- the supplier's own fields
  auto* l = new QVBoxLayout(Cuerpo());
  auto* cab = new QGridLayout;
  l->addLayout(cab);
  auto edit = [this](const char* nombre, const char* campo) {
    return CrearControl<TWzEditAvancat>(Cuerpo(), nombre, dsDatos, S(campo));
  };
  int fila = 0, col = 0;
  // Lays out three label and field pairs to a row, pair n taking columns 2n and 2n + 1. The
  // seventh call therefore lands on row 2, columns 0 and 1. The order of the calls below is the
  // order on screen.
  auto poner = [&](const char* etiqueta, QWidget* w, int ancho = 1) {
    cab->addWidget(new QLabel(_(etiqueta), Cuerpo()), fila, col * 2);
    cab->addWidget(w, fila, col * 2 + 1, 1, ancho);
    if (++col == 3) {
      col = 0;
      ++fila;
    }
  };
  txtNombreComercial = edit("txtNombreComercial", "PRV_NOMBRE_COMERCIAL");
  txtRazonSocial = edit("txtRazonSocial", "PRV_RAZON_SOCIAL");
  txtCIF = edit("txtCIF", "PRV_CIF");
  txtCuenta = edit("txtCuenta", "PRV_CUENTA");
  txtCuentaContable = edit("txtCuentaContable", "PRV_CUENTA_CONTABLE");
  txtEMail = edit("txtEMail", "PRV_E_MAIL");
  txtTelfPedidos1 = edit("txtTelfPedidos1", "PRV_TELF_PEDIDOS_1");
  txtTelfPedidos2 = edit("txtTelfPedidos2", "PRV_TELF_PEDIDOS_2");
  txtTelfSecretaria = edit("txtTelfSecretaria", "PRV_TELF_SECRETARIA");
  txtFax = edit("txtFax", "PRV_FAX_PEDIDOS");
  txtMovil = edit("txtMovil", "PRV_MOVIL");
  txtURL = edit("txtURL", "PRV_URL");
  txtURLLogin = edit("txtURLLogin", "PRV_URL_LOGIN");
  txtURLPassword = edit("txtURLPassword", "PRV_URL_PASSWORD");
  txtURLPassword->setEchoMode(QLineEdit::Password);
  txtFormaPago = edit("txtFormaPago", "PRV_FPA_ID");
  // Falls back to showing the key itself when there is no FormaPago field to bind to. It is
  // read-only because the name follows from PRV_FPA_ID and is not stored.
  txtFormaPagoNombre = edit("txtFormaPagoNombre", formasPago ? "FormaPago" : "PRV_FPA_ID");
  txtFormaPagoNombre->setReadOnly(true);
  txtIVA = edit("txtIVA", "PRV_IVA");
  txtRecEq = edit("txtRecEq", "PRV_REC_EQ");
  txtDiaPago1 = edit("txtDiaPago1", "PRV_DIA_PAGO_1");
  txtDiaPago2 = edit("txtDiaPago2", "PRV_DIA_PAGO_2");
  txtMesNoPago = edit("txtMesNoPago", "PRV_MES_NO_PAGO");
  txtDtoGral = edit("txtDtoGral", "PRV_DTO_GRAL_COMPRA");
  txtDtoPP = edit("txtDtoPP", "PRV_DTO_PP");
  txtPeriodicidad = edit("txtPeriodicidad", "PRV_PERIODICIDAD_PAGOS");
  poner("Nombre Comercial", txtNombreComercial);
  poner("Razón Social", txtRazonSocial);
  poner("C.I.F.", txtCIF);
  poner("nº Cliente", txtCuenta);
  poner("Cuenta Contable", txtCuentaContable);
  poner("e-Mail", txtEMail);
  poner("Teléfono Pedidos 1", txtTelfPedidos1);
  poner("Teléfono Pedidos 2", txtTelfPedidos2);
  poner("Teléfono Oficina", txtTelfSecretaria);
  poner("Fax Pedidos", txtFax);
  poner("Móvil", txtMovil);
  poner("Web Pedidos", txtURL);
  poner("Usuario", txtURLLogin);
  poner("Contraseña", txtURLPassword);
  poner("Forma de Pago", txtFormaPago);
  poner("", txtFormaPagoNombre);
  poner("IVA", txtIVA);
  poner("Rec. Eq.", txtRecEq);
  poner("Día de Pago 1", txtDiaPago1);
  poner("Día de Pago 2", txtDiaPago2);
  poner("Mes sin Pagos", txtMesNoPago);
  poner("Dto. General Compra", txtDtoGral);
  poner("Dto. Pronto Pago", txtDtoPP);
  poner("Periodicidad Pagos", txtPeriodicidad);
  chkPagosPeriodicos = TWzCheckAvancat::Crear(Cuerpo(), "chkPagosPeriodicos", _("Pagos Periódicos"), dsDatos,
                                              S("PRV_PAGOS_PERIODICOS"));
  chkActualizarTarifa = TWzCheckAvancat::Crear(Cuerpo(), "chkActualizarTarifa", _("Actualizar Tarifas Automáticamente"),
                                               dsDatos, S("PRV_ACTUALIZAR_TARIFA"));
  chkConfidencial = TWzCheckAvancat::Crear(Cuerpo(), "chkConfidencial", _("Confidencial"), dsDatos, S("PRV_CONFIDENCIAL"));
  // Steps past the row where poner stopped, which may be half full. With the present 24 fields,
  // fila is 8 and col is 0 here, so the check boxes go on row 9.
  ++fila;
  cab->addWidget(chkPagosPeriodicos, fila, 1);
  cab->addWidget(chkActualizarTarifa, fila, 3);
  cab->addWidget(chkConfidencial, fila, 5);
  // Both boxes are watched by eventFilter, which opens the payment search on a double click or on
  // an unknown key.
  txtFormaPago->installEventFilter(this);
  txtFormaPagoNombre->installEventFilter(this);
  buscarFormaPago_ = new TWzBuscarFitxa(this);
  buscarFormaPago_->Titol = _("Buscar Forma de Pago");
  buscarFormaPago_->Dades = formasPago;
  // Receives the key chosen in the search. A null choice leaves the field alone; otherwise the row
  // must be in edit before the field is set.
  buscarFormaPago_->OnSeleccionarRegistre = [this](QObject*, const QVariant& v) {
    if (v.isNull() || !cdsDatos->Active()) return;
    PonerEnEdicion();
    cdsDatos->FieldByName(S("PRV_FPA_ID"))->SetValue(v);
  };

  pcDatos = new QTabWidget(Cuerpo());
  pcDatos->setObjectName(S("pcDatos"));
  l->addWidget(pcDatos, 1);
  auto pagina = [this](const char* nombre, const char* titulo) {
    auto* w = new QWidget(pcDatos);
    w->setObjectName(S(nombre));
    pcDatos->addTab(w, _(titulo));
    return w;
  };
  // Connects a button to a method without arguments and shows what it throws, since an exception
  // must not leave a Qt slot. Methods called through it can therefore throw freely.
  auto conectar = [this](QToolButton* b, void (TfrmProveedor::*accion)()) {
    connect(b, &QToolButton::clicked, this, [this, accion] {
      try {
        (this->*accion)();
      } catch (const std::exception& e) {
        MostrarExcepcion(e);
      }
    });
  };

  // --- brands and lens supplements
  tsMarcas = pagina("tsMarcas", "Áreas Comercio/Marcas");
  {
    auto* v = new QVBoxLayout(tsMarcas);
    auto* gruposFila = new QHBoxLayout;
    v->addLayout(gruposFila);
    // Addresses of the members, so that one loop can create the buttons and store them. The order
    // must match nombres and kGrupos.
    QToolButton** botones[] = {&btnMonturas, &btnCristales, &btnLentillas, &btnAudifonos, &btnOtros};
    const char* nombres[] = {"btnMonturas", "btnCristales", "btnLentillas", "btnAudifonos", "btnOtros"};
    for (int g = 0; g < 5; ++g) {
      QToolButton* b = Boton(tsMarcas, gruposFila, nombres[g], _(kGrupos[g]));
      b->setCheckable(true);
      // Among buttons of the same parent, pressing one releases the others. GrupoSeleccionado
      // depends on this, as it returns the first one it finds pressed.
      b->setAutoExclusive(true);
      *botones[g] = b;
      // The loop counts from 0 but areas from 1, hence g + 1.
      connect(b, &QToolButton::clicked, this, [this, g] { SeleccionarGrupo(g + 1); });
    }
    gruposFila->addSpacing(20);
    btnVerMarcas = Boton(tsMarcas, gruposFila, "btnVerMarcas", _("Marcas"));
    btnVerSuplementos = Boton(tsMarcas, gruposFila, "btnVerSuplementos", _("Suplementos"));
    connect(btnVerMarcas, &QToolButton::clicked, this, [this] { VerSuplementos(false); });
    connect(btnVerSuplementos, &QToolButton::clicked, this, [this] { VerSuplementos(true); });
    gruposFila->addStretch(1);
    auto* acciones = new QHBoxLayout;
    v->addLayout(acciones);
    btnMarca_Nueva = Boton(tsMarcas, acciones, "btnMarca_Nueva", _("Nueva Marca"));
    btnMarca_Editar = Boton(tsMarcas, acciones, "btnMarca_Editar", _("Editar Marca"));
    btnMarca_Eliminar = Boton(tsMarcas, acciones, "btnMarca_Eliminar", _("Eliminar Marca"));
    btnMarca_Fusionar = Boton(tsMarcas, acciones, "btnMarca_Fusionar", _("Fusionar Marca"));
    btnAsociarMarcas = Boton(tsMarcas, acciones, "btnAsociarMarcas", _("Asociar Marcas"));
    btnAsociarMarcas->setToolTip(_("Asociar como Proveedor Alternativo") + SaltosLinea(1) + _("de Marcas ya Existentes"));
    btnMarca_Imprimir = Boton(tsMarcas, acciones, "btnMarca_Imprimir", _("Imprimir"));
    acciones->addStretch(1);
    conectar(btnAsociarMarcas, &TfrmProveedor::AsociarMarcas);
    conectar(btnMarca_Nueva, &TfrmProveedor::NuevaMarca);
    conectar(btnMarca_Editar, &TfrmProveedor::EditarMarca);
    conectar(btnMarca_Imprimir, &TfrmProveedor::ImprimirMarcas);
    conectar(btnMarca_Eliminar, &TfrmProveedor::EliminarMarca);
    conectar(btnMarca_Fusionar, &TfrmProveedor::FusionarMarca);
    gridMarcas = Rejilla(tsMarcas, "gridMarcas");
    gridSuplementos = Rejilla(tsMarcas, "gridSuplementos");
    v->addWidget(gridMarcas, 1);
    v->addWidget(gridSuplementos, 1);
    gridSuplementos->hide();
    // Remembers the row so that CargarMarcas can return to it after a reload. Moves made while
    // cargando_ is true come from the reload itself and would overwrite the very row to be
    // restored.
    connect(gridMarcas, &TGridDatos::FilaCambiada, this, [this](int f) {
      if (!cargando_) filaMarca_ = f;
    });
  }

  // --- contacts and addresses
  auto lista = [&](QWidget* pagina, const char* grid, TGridDatos*& g, std::initializer_list<std::pair<QToolButton**, std::pair<const char*, const char*>>> bs) {
    // Common layout of the contacts, addresses and discounts pages: a row of buttons above a grid.
    // The created controls are handed back through the addresses given, and the caller connects
    // the clicks, so the buttons do nothing until conectar is called for them.
    auto* v = new QVBoxLayout(pagina);
    auto* f = new QHBoxLayout;
    v->addLayout(f);
    for (const auto& [b, t] : bs) *b = Boton(pagina, f, t.first, _(t.second));
    f->addStretch(1);
    g = Rejilla(pagina, grid);
    v->addWidget(g, 1);
  };
  tsContactos = pagina("tsContactos", "Contactos");
  lista(tsContactos, "gridContactos", gridContactos,
        {{&btnContacto_Nuevo, {"btnContacto_Nuevo", "Nuevo Contacto"}},
         {&btnContacto_Editar, {"btnContacto_Editar", "Editar Contacto"}},
         {&btnContacto_Eliminar, {"btnContacto_Eliminar", "Eliminar Contacto"}}});
  conectar(btnContacto_Nuevo, &TfrmProveedor::NuevoContacto);
  conectar(btnContacto_Editar, &TfrmProveedor::EditarContacto);
  conectar(btnContacto_Eliminar, &TfrmProveedor::EliminarContacto);
  tsDirecciones = pagina("tsDirecciones", "Direcciones");
  lista(tsDirecciones, "gridDirecciones", gridDirecciones,
        {{&btnDireccion_Nueva, {"btnDireccion_Nueva", "Nueva Dirección"}},
         {&btnDireccion_Editar, {"btnDireccion_Editar", "Editar Dirección"}},
         {&btnDireccion_Eliminar, {"btnDireccion_Eliminar", "Eliminar Dirección"}}});
  conectar(btnDireccion_Nueva, &TfrmProveedor::NuevaDireccion);
  conectar(btnDireccion_Editar, &TfrmProveedor::EditarDireccion);
  conectar(btnDireccion_Eliminar, &TfrmProveedor::EliminarDireccion);

  tsComentarios = pagina("tsComentarios", "Comentarios");
  {
    auto* v = new QVBoxLayout(tsComentarios);
    memComentarios = CrearControl<TWzMemoAvancat>(tsComentarios, "memComentarios", dsDatos, S("PRV_COMENTARIOS"));
    v->addWidget(memComentarios);
  }

  // --- delivery notes
  tsAlbaranes = pagina("tsAlbaranes", "Albaranes");
  {
    // The page gets the address of cargando_, not its value, so it can see the flag as it stands
    // when a selector moves. Delivery notes have no status selector, hence the null name and the
    // empty callback.
    const TPestanaPeriodo t = CrearPestanaPeriodo(
        tsAlbaranes, {"cmbAlbMes", "cmbAlbAnyo", nullptr, "btnAlbaran_Editar", "gridAlbaranes", _("Editar Albarán")},
        &cargando_, [this] { CargarAlbaranes(); }, {}, [this] { EditarAlbaran(); });
    cmbAlbMes = t.mes;
    cmbAlbAnyo = t.anyo;
    btnAlbaran_Editar = t.editar;
    gridAlbaranes = t.grid;
  }

  // --- invoices
  tsFacturas = pagina("tsFacturas", "Facturas");
  {
    // Invoices add a status selector. CargarFacturas asks the server again, while FiltrarFacturas
    // works on the rows already loaded.
    const TPestanaPeriodo t = CrearPestanaPeriodo(
        tsFacturas, {"cmbFacMes", "cmbFacAnyo", "cmbFacEstado", "btnFactura_Editar", "gridFacturas", _("Editar Factura")},
        &cargando_, [this] { CargarFacturas(); }, [this] { FiltrarFacturas(); }, [this] { EditarFactura(); });
    cmbFacMes = t.mes;
    cmbFacAnyo = t.anyo;
    cmbFacEstado = t.estado;
    btnFactura_Editar = t.editar;
    gridFacturas = t.grid;
  }

  // --- sales by month
  tsVentas = pagina("tsVentas", "Ventas");
  {
    auto* v = new QVBoxLayout(tsVentas);
    auto* f = new QHBoxLayout;
    v->addLayout(f);
    cmbVentasAnyo = SelectorAnyo(tsVentas, "cmbVentasAnyo");
    cmbVentasArea = new QComboBox(tsVentas);
    cmbVentasArea->setObjectName(S("cmbVentasArea"));
    // The key -1 stands for every area in PRV_VentasMes; CargarVentas also sends it when the
    // selector has no value.
    cmbVentasArea->addItem(_("(Todas)"), QVariant(qint64(-1)));
    if (grupos && grupos->Active())
      for (int r = 1; r <= grupos->RecordCount(); ++r) {
        // Record numbers start at 1, so the loop runs up to RecordCount inclusive.
        grupos->SetRecNo(r);
        cmbVentasArea->addItem(grupos->FieldByName(S("PRG_GRUPO"))->AsString(), grupos->FieldByName(S("ID"))->Value());
      }
    f->addWidget(new QLabel(_("Año"), tsVentas));
    f->addWidget(cmbVentasAnyo);
    f->addWidget(new QLabel(_("Área de Comercio"), tsVentas));
    f->addWidget(cmbVentasArea);
    f->addStretch(1);
    auto* cifras = new QGridLayout;
    v->addLayout(cifras);
    cifras->addWidget(new QLabel(_("Unidades"), tsVentas), 1, 0);
    cifras->addWidget(new QLabel(_("Importe"), tsVentas), 2, 0);
    // The arrays count months from 0, but object names and grid columns from 1: January is
    // lblUnidades[0], named lblUnidades1, in column 1. Column 0 holds the row titles and column 13
    // the totals.
    for (int m = 0; m < 12; ++m) {
      cifras->addWidget(new QLabel(_(kMeses[m]), tsVentas), 0, m + 1);
      lblUnidades[m] = new QLabel(tsVentas);
      lblUnidades[m]->setObjectName(QStringLiteral("lblUnidades%1").arg(m + 1));
      lblImportes[m] = new QLabel(tsVentas);
      lblImportes[m]->setObjectName(QStringLiteral("lblImporte%1").arg(m + 1));
      for (QLabel* e : {lblUnidades[m], lblImportes[m]}) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      cifras->addWidget(lblUnidades[m], 1, m + 1);
      cifras->addWidget(lblImportes[m], 2, m + 1);
    }
    cifras->addWidget(new QLabel(_("Total"), tsVentas), 0, 13);
    lblTotalUnidades = new QLabel(tsVentas);
    lblTotalUnidades->setObjectName(S("lblTotalUnidades"));
    lblTotalImporte = new QLabel(tsVentas);
    lblTotalImporte->setObjectName(S("lblTotalImporte"));
    cifras->addWidget(lblTotalUnidades, 1, 13);
    cifras->addWidget(lblTotalImporte, 2, 13);
    chartVentas = new QChartView(tsVentas);
    chartVentas->setObjectName(S("chartVentas"));
    chartVentas->setMinimumHeight(160);
    v->addWidget(chartVentas, 1);
    for (QComboBox* c : {cmbVentasAnyo, cmbVentasArea})
      connect(c, &QComboBox::currentIndexChanged, this, [this] {
        // currentIndexChanged is also emitted when code moves the selector, as
        // RefrescarRelacionats does; without this check the sales would be queried there for each
        // change and then once more.
        if (cargando_) return;
        try {
          CargarVentas();
        } catch (const std::exception& e) {
          MostrarExcepcion(e);
        }
      });
  }

  // --- surcharges and discounts by product area
  tsRecDtos = pagina("tsRecDtos", "Recargos y Dtos.");
  lista(tsRecDtos, "gridRecDtos", gridRecDtos,
        {{&btnDescuento_Nuevo, {"btnDescuento_Nuevo", "Nuevo"}},
         {&btnDescuento_Eliminar, {"btnDescuento_Eliminar", "Eliminar"}},
         {&btnAplicarDescuentos, {"btnAplicarDescuentos", "Aplicar Descuentos"}}});
  conectar(btnDescuento_Nuevo, &TfrmProveedor::NuevoDescuento);
  conectar(btnDescuento_Eliminar, &TfrmProveedor::EliminarDescuento);
  conectar(btnAplicarDescuentos, &TfrmProveedor::btnAplicarDescuentosClick);
  // The grid shows the names of area and category while the row keeps their keys. Without the
  // areas list, the area column has no names to show.
  if (grupos) gridRecDtos->SetLookup(S("RDT_PRG_ID"), grupos, S("ID"), S("PRG_GRUPO"));
  gridRecDtos->SetLookup(S("RDT_PRS_ID"), cdsSubgrupos, S("ID"), S("PRS_SUBGRUPO"));

  pcDatos->setCurrentWidget(tsMarcas);
  resize(1000, 720);
}

bool TfrmProveedor::eventFilter(QObject* o, QEvent* e) {
  // A double click opens the search if there is a list and the user may modify. Returning true
  // consumes the click, so the box does not also select a word.
  if ((o == txtFormaPago || o == txtFormaPagoNombre) && e->type() == QEvent::MouseButtonDblClick && buscarFormaPago_->Dades &&
      Derechos.Modificar) {
    buscarFormaPago_->Buscar();
    return true;
  }
  // Leaving the key box with a text that matches no payment method opens the search: typing 99
  // with no row 99 leaves FormaPago empty. An empty box is accepted. The search is queued so that
  // it opens after the focus change has finished, not in the middle of it.
  if (o == txtFormaPago && e->type() == QEvent::FocusOut && cdsDatos->Active() && buscarFormaPago_->Dades &&
      !txtFormaPago->text().trimmed().isEmpty() && cdsDatos->FindField(S("FormaPago")) &&
      cdsDatos->FieldByName(S("FormaPago"))->AsString().isEmpty())
    QMetaObject::invokeMethod(this, [this] { buscarFormaPago_->Buscar(); }, Qt::QueuedConnection);
  // The focus-out is not consumed above, so it continues to the base filter like other events.
  return TfrmFicha::eventFilter(o, e);
}

// --- the row ------------------------------------------------------------------------------------

qint64 TfrmProveedor::Proveedor() const {
  // Returns 0 when there is no row or its key is null. Callers take 0 as "no supplier":
  // AsociarMarca stops there, and the lists are simply queried with it.
  if (!cdsDatos->Active() || cdsDatos->IsEmpty()) return 0;
  TField* f = cdsDatos->FieldByName(S("ID"));
  return f->IsNull() ? 0 : f->AsLargeInt();
}

// Enters edit from browse alone, so an edit or an insert already under way is left as it is. It
// can be called before any change without checking the state first.
void TfrmProveedor::PonerEnEdicion() {
  if (cdsDatos->Active() && cdsDatos->State() == TDataSetState::dsBrowse && !cdsDatos->IsEmpty()) cdsDatos->Edit();
}

// Gives a new supplier its dates and zeros, so the numeric fields and flags named here do not
// begin as null. The base handler runs after them and sees the row with these defaults in place.
void TfrmProveedor::cdsDatosAfterInsert() {
  const QDateTime hoy(QDate::currentDate(), QTime(0, 0));
  for (const char* c : {"PRV_FECHA_ALTA", "PRV_FECHA_ACTUALIZACION"}) cdsDatos->FieldByName(S(c))->SetValue(hoy);
  for (const char* c : {"PRV_IVA", "PRV_REC_EQ", "PRV_DTO_GRAL_COMPRA", "PRV_DTO_PP", "PRV_PAGOS_PERIODICOS",
                        "PRV_ACTUALIZAR_TARIFA", "PRV_MONT_DTO", "PRV_CRIS_DTO", "PRV_LENT_DTO", "PRV_AUDI_DTO",
                        "PRV_OTRO_DTO", "PRV_CONFIDENCIAL", "PRV_ACREEDOR"})
    cdsDatos->FieldByName(S(c))->SetValue(0);
  TfrmFicha::cdsDatosAfterInsert();
}

// Copies the trade name into the legal name while the latter is blank: typing "Ópticas Sur" fills
// both, but a legal name already there is not touched by a later change of trade name.
void TfrmProveedor::CambioNombreComercial() {
  TField* razon = cdsDatos->FieldByName(S("PRV_RAZON_SOCIAL"));
  const QString comercial = cdsDatos->FieldByName(S("PRV_NOMBRE_COMERCIAL"))->AsString();
  if (razon->AsString().trimmed().isEmpty() && !comercial.trimmed().isEmpty()) razon->SetValue(comercial);
}

// Warns without refusing: the value stays in the field, and the checks added in Validar do not
// look at it. An empty account gives no warning; one of 11 or 13 characters does.
void TfrmProveedor::CambioCuentaContable() {
  const QString cuenta = cdsDatos->FieldByName(S("PRV_CUENTA_CONTABLE"))->AsString();
  if (!cuenta.isEmpty() && cuenta.length() != 12) MostrarAviso(_("La Cuenta Contable debe ser de 12 dígitos"));
}

// The base checks go first, then the two mandatory names; spaces alone do not count as a name. On
// a failure the focus goes to the box to be filled and false is returned.
bool TfrmProveedor::Validar() {
  if (!TfrmFicha::Validar()) return false;
  if (cdsDatos->FieldByName(S("PRV_NOMBRE_COMERCIAL"))->AsString().trimmed().isEmpty()) {
    MostrarAviso(_("Debe especificar el Nombre Comercial"));
    txtNombreComercial->setFocus();
    return false;
  }
  if (cdsDatos->FieldByName(S("PRV_RAZON_SOCIAL"))->AsString().trimmed().isEmpty()) {
    MostrarAviso(_("Debe especificar la Razón Social"));
    txtRazonSocial->setFocus();
    return false;
  }
  // Stamped after the checks, so a refused save leaves the old date. Outside edit or insert the
  // field is not touched, as stamping an unchanged row is not wanted here and a field needs one of
  // those states to be written.
  if (cdsDatos->State() == TDataSetState::dsEdit || cdsDatos->State() == TDataSetState::dsInsert)
    cdsDatos->FieldByName(S("PRV_FECHA_ACTUALIZACION"))->SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
  return true;
}

// Runs again whenever the card's row is refreshed, so what it does must stand being repeated:
// handlers and grid sources are set just when they are missing.
void TfrmProveedor::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  // The check on OnChange keeps a handler that is already there.
  if (TField* f = cdsDatos->FindField(S("PRV_NOMBRE_COMERCIAL")); f && !f->OnChange)
    f->OnChange = [this](TField&) { CambioNombreComercial(); };
  if (TField* f = cdsDatos->FindField(S("PRV_CUENTA_CONTABLE")); f && !f->OnChange)
    f->OnChange = [this](TField&) { CambioCuentaContable(); };
  TField* empresa = cdsDatos->FieldByName(S("ID_EMPRESA"));
  // Offered just for rows whose ID_EMPRESA is exactly 0; a null one hides it as well.
  chkActualizarTarifa->setVisible(!empresa->IsNull() && empresa->AsLargeInt() == 0);

  const qint64 prv = Proveedor();
  {
    // Moving five selectors would otherwise start a load for a change of each, some with the month
    // already new and the year still old. The flag returns to its former value at the end of the
    // block, and the three loads at the end of the method then run with the selectors settled.
    QScopedValueRollback<bool> c(cargando_, true);
    const QDate hoy = QDate::currentDate();
    // The month number serves as the index: March is index 3, which MesSelector later turns back
    // into the value sent.
    cmbAlbMes->setCurrentIndex(hoy.month());
    cmbAlbAnyo->setCurrentIndex(IndiceAnyo(hoy.year()));
    cmbFacMes->setCurrentIndex(hoy.month());
    cmbFacAnyo->setCurrentIndex(IndiceAnyo(hoy.year()));
    cmbVentasAnyo->setCurrentIndex(IndiceAnyo(hoy.year()));
    cmbVentasArea->setCurrentIndex(0);
  }
  CargarMarcas(false);
  // With no supplier these queries get key 0, so the lists are reopened and do not keep the
  // previous supplier's rows.
  Reabrir(cdsSuplementos, {{"PRV", prv}});
  Reabrir(cdsContactos, {{"PRV", prv}});
  Reabrir(cdsDirecciones, {{"PRV", prv}});
  Columnas(cdsSuplementos, {{"SUT_TIPO", "Tipo"}, {"SUP_SUPLEMENTO", "Suplemento"}, {"SUP_DESCRIPCION", "Descripción"},
                            {"SUP_PVO", "Coste"}, {"SUP_PVP", "P.V.P."}});
  Columnas(cdsContactos, {{"CON_NOMBRE", "Nombre"}, {"CON_APELLIDOS", "Apellidos"}, {"CON_CARGO", "Cargo"},
                          {"CON_MOVIL", "Móvil"}, {"CON_TELEFONO", "Teléfono"}});
  Columnas(cdsDirecciones, {{"DIR_NOMBRE", "Título"}, {"DIR_DIR_COMPLETA", "Dirección"}, {"DIR_POBLACION", "Población"},
                            {"DIR_CP", "C.P."}, {"DIR_PROVINCIA", "Provincia"}});
  // The grids are attached on the first run, after the columns have been set; later runs reopen
  // the same datasets and need no new attachment.
  if (gridSuplementos->DataSet() != cdsSuplementos) gridSuplementos->SetDataSet(cdsSuplementos);
  if (gridContactos->DataSet() != cdsContactos) gridContactos->SetDataSet(cdsContactos);
  if (gridDirecciones->DataSet() != cdsDirecciones) gridDirecciones->SetDataSet(cdsDirecciones);
  // cdsRecDtos is not reopened here: it is linked to cdsDatos as its detail. It may be closed, and
  // then the grid is left alone. This is the one grid edited in place, the other lists being
  // changed through their cards.
  if (cdsRecDtos->Active()) {
    Columnas(cdsRecDtos, {{"RDT_PRG_ID", "Área de Comercio"}, {"RDT_PRS_ID", "Categoría"},
                          {"RDT_REC_PORCENTAJE", "Recargo %"}, {"RDT_REC_FIJO", "Recargo Fijo"},
                          {"RDT_DTO_VTA_1", "Dto. Venta 1"}, {"RDT_DTO_VTA_2", "Dto. Venta 2"},
                          {"RDT_DTO_VTA_3", "Dto. Venta 3"}, {"RDT_DTO_COMPRA", "Dto. Compra"}});
    if (gridRecDtos->DataSet() != cdsRecDtos) {
      gridRecDtos->SetEditable(true);
      gridRecDtos->SetDataSet(cdsRecDtos);
    }
  }
  CargarAlbaranes();
  CargarFacturas();
  CargarVentas();
}

// --- brands -------------------------------------------------------------------------------------

QToolButton* TfrmProveedor::BotonGrupo(int grupo) const {
  // The inverse of the numbering used in kGrupos. A number outside 1 to 5 gives nullptr, which
  // SeleccionarGrupo checks; the loops over 1 to 5 use the result directly.
  switch (grupo) {
    case 1: return btnMonturas;
    case 2: return btnCristales;
    case 3: return btnLentillas;
    case 4: return btnAudifonos;
    case 5: return btnOtros;
    default: return nullptr;
  }
}

// Returns the pressed area, 1 to 5, or 0 when none is pressed yet. CargarMarcas turns that 0 into
// area 1 on the first load.
int TfrmProveedor::GrupoSeleccionado() const {
  for (int g = 1; g <= 5; ++g)
    if (BotonGrupo(g)->isChecked()) return g;
  return 0;
}

// Leaves in cdsMarcas the brands of the pressed area. The filter is switched off while its
// expression changes and then on again, so the new one is applied from the start. With no area
// pressed the expression asks for area 0.
void TfrmProveedor::FiltrarMarcas() {
  const int g = GrupoSeleccionado();
  cdsMarcas->SetFiltered(false);
  cdsMarcas->SetFilter(QStringLiteral("MAR_PRG_ID = %1").arg(g));
  cdsMarcas->SetFiltered(true);
}

// Reloads the brands, recolours the area buttons and restores the area and row in use. Pass true
// after a change to the brands themselves, so the data module's shared list is refreshed as well;
// false is enough when the supplier or an alternative pair changed.
void TfrmProveedor::CargarMarcas(bool refrescar) {
  // Filtering and reopening move the current row. With the flag up, the FilaCambiada handler
  // ignores those moves and filaMarca_ keeps the user's row.
  QScopedValueRollback<bool> c(cargando_, true);
  if (refrescar && dmData)
    if (TClientDataSet* m = dmData->Lookup(S("cdsMarcas")); m && m->Active()) m->Refresh();
  if (GrupoSeleccionado() == 0) btnMonturas->setChecked(true);
  const int pulsado = GrupoSeleccionado();
  Reabrir(cdsMarcas, {{"PRV", Proveedor()}, {"PRV2", Proveedor()}});
  Columnas(cdsMarcas, {{"MAR_MARCA", "Marca"}, {"CATEGORIA", "Categoría"}, {"MAR_PVC_FIJO", "Coste"},
                       {"MAR_PVP_FIJO", "P.V.P."}, {"MAR_MARGEN_COMERCIAL", "Margen %"}, {"MAR_DTO_COMPRA", "Dto. %"},
                       {"MAR_COMISION", "Comisión"}});
  // Filters the same dataset by each area in turn to count its rows, which avoids five queries.
  // The filter ends up on area 5, so FiltrarMarcas must run afterwards to bring back the pressed
  // area.
  for (int g = 1; g <= 5; ++g) {
    cdsMarcas->SetFiltered(false);
    cdsMarcas->SetFilter(QStringLiteral("MAR_PRG_ID = %1").arg(g));
    cdsMarcas->SetFiltered(true);
    QPalette p = BotonGrupo(g)->palette();
    p.setColor(QPalette::ButtonText, cdsMarcas->RecordCount() > 0 ? ColorConMarcas() : ColorSinMarcas());
    BotonGrupo(g)->setPalette(p);
  }
  BotonGrupo(pulsado)->setChecked(true);
  FiltrarMarcas();
  if (gridMarcas->DataSet() != cdsMarcas) gridMarcas->SetDataSet(cdsMarcas);
  // filaMarca_ counts from 0 and SetRecNo from 1: row 4 is record 5. If the list now has four rows
  // or fewer, 4 is out of range and the current row is left as it is.
  if (filaMarca_ >= 0 && cdsMarcas->RecordCount() > filaMarca_) cdsMarcas->SetRecNo(filaMarca_ + 1);
  // The supplements stay on view just if they were showing and the area is still lenses.
  VerSuplementos(gridSuplementos->isVisibleTo(tsMarcas) && pulsado == 2);
}

// Changes the area without a new query, as cdsMarcas already holds the brands of the supplier in
// every area. setChecked emits no clicked signal, so calling this from a button's click does not
// loop. Changing area goes back to the brand list.
void TfrmProveedor::SeleccionarGrupo(int grupo) {
  if (QToolButton* b = BotonGrupo(grupo)) b->setChecked(true);
  {
    QScopedValueRollback<bool> c(cargando_, true);
    FiltrarMarcas();
  }
  VerSuplementos(false);
}

// Switches between the brand grid and the supplement grid. Supplements belong to area 2, so a
// request for them in another area shows the brands. Merging, printing and associating make sense
// for brands and are hidden with them.
void TfrmProveedor::VerSuplementos(bool suplementos) {
  const bool lentes = GrupoSeleccionado() == 2;
  btnVerMarcas->setVisible(lentes);
  btnVerSuplementos->setVisible(lentes);
  suplementos = suplementos && lentes;
  gridMarcas->setVisible(!suplementos);
  gridSuplementos->setVisible(suplementos);
  btnMarca_Fusionar->setVisible(!suplementos);
  btnMarca_Imprimir->setVisible(!suplementos);
  btnAsociarMarcas->setVisible(!suplementos);
  // Hiding a supplement needs a column the supplement lists do not have yet.
  btnMarca_Eliminar->setEnabled(!suplementos);
}

// isVisibleTo asks whether the grid would show if its page did, so the answer holds while another
// tab is in front; isVisible would then say false.
bool TfrmProveedor::VerSuplementosActivo() const { return gridSuplementos->isVisibleTo(tsMarcas); }

// Adds a brand or a supplement, whichever list is showing. GuardarSiNueva must succeed first,
// because the new row refers to the supplier's key.
void TfrmProveedor::NuevaMarca() {
  if (!btnMarca_Nueva->isEnabled() || GrupoSeleccionado() <= 0 || !GuardarSiNueva(*this)) return;
  // The new card calls back when it is saved, which may be after this one has been destroyed. The
  // QPointer is then null and the callback does nothing, where a captured this would dangle.
  QPointer<TfrmProveedor> yo(this);
  if (VerSuplementosActivo()) {
    auto* f = TfrmFicha::CreateNuevaAlGuardar<TfrmProveedor_CristalesSuplemento>(
        this, [yo] { if (yo) yo->cdsSuplementos->Refresh(); }, cdsSuplementos);
    // The supplement card learns its supplier after it has been created, whereas the brand factory
    // below takes the area and the supplier as arguments.
    f->AsignarProveedor(Proveedor());
    return;
  }
  TfrmProveedor_Marca::CreateNuevaDelGrupo(this, cdsMarcas, [yo] { if (yo) yo->RefrescarMarcas(); },
                                          GrupoSeleccionado(), Proveedor());
}

// Opens the current brand or supplement; with an empty list it does nothing. The list itself goes
// along as the card's navigation dataset.
void TfrmProveedor::EditarMarca() {
  if (!btnMarca_Editar->isEnabled()) return;
  QPointer<TfrmProveedor> yo(this);
  if (VerSuplementosActivo()) {
    if (!cdsSuplementos->Active() || cdsSuplementos->IsEmpty()) return;
    TfrmFicha::CreateConIdAlGuardar<TfrmProveedor_CristalesSuplemento>(
        this, cdsSuplementos->FieldByName(S("SUP_ID"))->AsLargeInt(), [yo] { if (yo) yo->cdsSuplementos->Refresh(); },
        cdsSuplementos);
    return;
  }
  if (!cdsMarcas->Active() || cdsMarcas->IsEmpty()) return;
  const qint64 id = cdsMarcas->FieldByName(S("ID"))->AsLargeInt();
  auto refrescar = [yo] { if (yo) yo->RefrescarMarcas(); };
  // The card is chosen by the brand's own area and not by the pressed button: area 2 needs the
  // lens card.
  if (cdsMarcas->FieldByName(S("MAR_PRG_ID"))->AsInteger() == 2)
    TfrmFicha::CreateConIdAlGuardar<TfrmProveedor_Marca_Lentes>(this, id, refrescar, cdsMarcas);
  else
    TfrmFicha::CreateConIdAlGuardar<TfrmProveedor_Marca>(this, id, refrescar, cdsMarcas);
}

// Opens the brand list for multiple selection, with the callback taking one brand key at a time.
// The supplier must be saved before, as the pairs written by AsociarMarca refer to its key.
void TfrmProveedor::AsociarMarcas() {
  if (!btnAsociarMarcas->isEnabled() || !btnAsociarMarcas->isVisibleTo(this) || !GuardarSiNueva(*this)) return;
  QPointer<TfrmProveedor> yo(this);
  auto* lista = TfrmGestion::CreateSeleccionMultiple<TfrmProveedor_Marca_Gestion>(this, [yo](qint64 marca) {
    if (yo) yo->AsociarMarca(marca);
  });
  const int grupo = GrupoSeleccionado();
  // Starts on the area pressed here, or on area 5 when none is.
  lista->SeleccionarGrupo(grupo > 0 ? grupo : 5);
}

// Records this supplier as an alternative for the brand and shows the brand in the list. Keys of 0
// or less are ignored.
void TfrmProveedor::AsociarMarca(qint64 marca) {
  const qint64 prv = Proveedor();
  if (prv <= 0 || marca <= 0) return;
  QSqlDatabase db = Conexion(cdsDatos);
  TTransaccion t(db.connectionName());
  // INSERT from SELECT adds one row or none, so choosing the same brand twice has no further
  // effect and raises no error. IS DISTINCT FROM also accepts a brand whose supplier is null,
  // which a plain <> would leave out.
  QSqlQuery q(db);
  // The brand's own supplier is no alternative of it; a pair already there is not repeated.
  q.prepare(S("INSERT INTO PR_MAR_PRV_ALTERNATIVO (MPA_ID, MPA_MAR_ID, MPA_PRV_ID) "
              "SELECT :ID, M.ID, :PRV FROM PR_MARCAS M WHERE M.ID = :MAR AND M.MAR_PRV_ID IS DISTINCT FROM :PRV2 "
              "AND NOT EXISTS (SELECT 1 FROM PR_MAR_PRV_ALTERNATIVO A WHERE A.MPA_MAR_ID = :MAR2 AND A.MPA_PRV_ID = :PRV3)"));
  // The key is drawn before it is known whether a row will go in, so gaps in the numbering are
  // normal.
  q.bindValue(S(":ID"), dmData->NuevoId(S("PR_MAR_PRV_ALTERNATIVO_GEN")));
  // The statement names each appearance of the supplier and the brand separately, so the same key
  // is bound to several names.
  for (const char* p : {":PRV", ":PRV2", ":PRV3"}) q.bindValue(S(p), prv);
  for (const char* p : {":MAR", ":MAR2"}) q.bindValue(S(p), marca);
  Ejecutar(q);
  // Releases the statement before the transaction it ran in is committed.
  q.finish();
  t.Commit();
  // The pair table changed but the brands did not, so the shared brand list needs no refresh.
  CargarMarcas(false);
}

// Takes the current brand off the list after checking the right and asking. The order matters: a
// user without the right is told so and is not asked to confirm first.
void TfrmProveedor::EliminarMarca() {
  if (!cdsMarcas->Active() || cdsMarcas->IsEmpty() || !btnMarca_Eliminar->isEnabled()) return;
  if (!Derechos.Modificar) {
    MostrarAviso(_("No tiene permisos para Modificar"));
    return;
  }
  if (!Confirmar(_("¿ Desea eliminar esta Marca ?"))) return;
  const qint64 marca = cdsMarcas->FieldByName(S("ID"))->AsLargeInt();
  // Decides the statement. An own brand is marked MAR_OCULTO and its row stays, so rows that refer
  // to it still find it, while the list query leaves it out. For another supplier's brand just the
  // pair is deleted.
  const bool propia = cdsMarcas->FieldByName(S("MAR_PRV_ID"))->AsLargeInt() == Proveedor();
  PonerEnEdicion();
  QSqlQuery q(Conexion(cdsDatos));
  // A brand of another supplier leaves only this supplier's list: its owner keeps it.
  if (propia)
    q.prepare(S("UPDATE PR_MARCAS SET MAR_OCULTO = 1 WHERE ID = :MAR"));
  else
    q.prepare(S("DELETE FROM PR_MAR_PRV_ALTERNATIVO WHERE MPA_MAR_ID = :MAR AND MPA_PRV_ID = :PRV"));
  q.bindValue(S(":MAR"), marca);
  // The :PRV mark exists in the DELETE alone, so it is bound in that case alone.
  if (!propia) q.bindValue(S(":PRV"), Proveedor());
  Ejecutar(q);
  CargarMarcas(true);
}

// Merges a brand picked by the user into the one current in the grid. The current one is the
// destination and remains; the picked one is the origin.
void TfrmProveedor::FusionarMarca() {
  if (!cdsMarcas->Active() || cdsMarcas->IsEmpty() || gridSuplementos->isVisibleTo(tsMarcas)) return;
  // Merging hides a brand: the same right as deleting.
  if (!Derechos.Eliminar) {
    MostrarAviso(_("No tiene Derechos para acceder a esta Opción"));
    return;
  }
  const qint64 destino = cdsMarcas->FieldByName(S("ID"))->AsLargeInt();
  const QString nombreDestino = cdsMarcas->FieldByName(S("MAR_MARCA"))->AsString();
  // A second cursor on the brands with its own filter, so the search neither moves the grid nor
  // changes its filter. It offers the brands of the same area except the destination, which cannot
  // be merged with itself.
  TClientDataSet copia;
  copia.setObjectName(S("cdsFusionarMarca"));
  copia.CloneCursor(cdsMarcas);
  copia.SetFilter(QStringLiteral("MAR_PRG_ID = %1 and ID <> %2").arg(GrupoSeleccionado()).arg(destino));
  copia.SetFiltered(true);
  TWzBuscarFitxa buscar(this);
  buscar.Titol = _("Seleccionar Marca con la que Fusionar");
  // The search holds a pointer to this local copy. That works because BuscarModal returns before
  // either of them goes out of scope.
  buscar.Dades = &copia;
  QVariant elegido;
  buscar.BuscarModal(elegido);
  // A null variant means that nothing was chosen.
  if (elegido.isNull() || elegido.toLongLong() == destino) return;
  const qint64 origen = elegido.toLongLong();
  QString nombreOrigen;
  // Read now for the question below, before the copy is closed.
  if (copia.Locate(S("ID"), origen)) nombreOrigen = copia.FieldByName(S("MAR_MARCA"))->AsString();
  copia.Close();
  if (!Confirmar(_("¿ Desea fusionar estas dos Marcas: ?") + SaltosLinea(1) + QStringLiteral(" - ") + _("Origen") +
                 QStringLiteral(":") + nombreOrigen + SaltosLinea(1) + QStringLiteral(" - ") + _("Destino") +
                 QStringLiteral(": ") + nombreDestino))
    return;
  {
    // The block ends the wait and the transaction before CargarMarcas reads the lists again.
    TRelojEspera reloj;
    QSqlDatabase db = Conexion(cdsDatos);
    TTransaccion t(db.connectionName());
    QSqlQuery q(db);
    // Origin first, destination second: with brand 7 current in the grid and 12 picked, the call
    // is MAR_Fusionar(12, 7). Swapping them would keep the wrong brand.
    q.prepare(S("EXECUTE PROCEDURE MAR_Fusionar(:ORIGEN, :DESTINO)"));
    q.bindValue(S(":ORIGEN"), origen);
    q.bindValue(S(":DESTINO"), destino);
    Ejecutar(q);
    q.finish();
    t.Commit();
  }
  CargarMarcas(true);
}

// Builds the report from what the grid shows, so it follows the grid's filter, columns and
// displayed texts. It has two bands, a page header with title and headings and a detail band
// repeated for each row. It also sets TituloImpresionMarcas, which ImprimirMarcas reads
// afterwards.
TfrxPreparedReport TfrmProveedor::PrepararMarcas() {
  // Headings for the printout, in the order of kGrupos but with a longer name for area 3.
  static const char* const kTitulos[] = {"Monturas", "Cristales", "Lentes de Contacto", "Audífonos", "Otros"};
  const int g = GrupoSeleccionado();
  const QString titulo = cdsDatos->FieldByName(S("PRV_NOMBRE_COMERCIAL"))->AsString() +
                         (g >= 1 && g <= 5 ? QStringLiteral(", ") + _(kTitulos[g - 1]) : QString());
  auto tabla = gridMarcas->TablaMostrada(S("fdsMarcas"));
  const int numCol = tabla->NumCampos();
  QStringList campos;
  // Columns are called C0, C1 and so on by position, so the template does not depend on the names
  // of the grid's fields.
  for (int c = 0; c < numCol; ++c) campos << QStringLiteral("C%1").arg(c);
  TfrxMemoryDataSource datos(S("fdsMarcas"), campos);
  for (int f = 0; f < tabla->NumFilas(); ++f) {
    QVariantList v;
    for (int c = 0; c < numCol; ++c) v << tabla->TextoMostrado(f, c);
    datos.Agregar(v);
  }
  // A4 portrait, the columns shared out by their widths in the grid.
  TfrxReport informe;
  TfrxTemplate& t = informe.plantilla;
  t.nombre = S("Marcas");
  t.pagina = TfrxPage{};
  t.pagina.margenIzq = t.pagina.margenDer = t.pagina.margenSup = t.pagina.margenInf = 12.7;
  // The printable width: a page 210 wide less two margins of 12.7 leaves 184.6.
  const double ancho = t.pagina.ancho - t.pagina.margenIzq - t.pagina.margenDer;
  double total = 0;
  std::vector<double> anchos;
  for (int c = 0; c < numCol; ++c) {
    // A minimum of 20 gives very narrow columns a share too, and keeps the total above zero
    // whenever there is a column.
    anchos.push_back(std::max(20, gridMarcas->AnchoColumna(tabla->NombreCampo(c))));
    total += anchos.back();
  }
  // In report texts "[" opens an expression, so it is doubled in titles taken from data: "Sol [2"
  // is written "Sol [[2".
  auto literal = [](QString x) { return x.replace(QLatin1Char('['), QStringLiteral("[[")); };
  // Gives the objects of both bands the same font, size and height, so headings and cells line up;
  // what differs is set by the caller on the copy returned.
  auto texto = [](const QString& nombre, const QString& contenido, double x, double y, double w) {
    TfrxObject o;
    o.nombre = nombre;
    o.texto = contenido;
    o.fuente = S("Times New Roman");
    o.tamanoFuente = 10;
    o.x = x;
    o.y = y;
    o.ancho = w;
    o.alto = 5;
    o.ajusteLinea = false;
    return o;
  };
  TfrxBand cabecera;
  cabecera.tipo = TfrxTipoBanda::PageHeader;
  cabecera.nombre = S("Cabecera");
  // Room for the title, from 0 to 8, and for the headings, which start at 10 and are 5 high.
  cabecera.alto = 16;
  TfrxObject tit = texto(S("Titulo"), literal(titulo), 0, 0, ancho);
  tit.negrita = true;
  tit.tamanoFuente = 14;
  tit.alto = 8;
  cabecera.objetos.push_back(tit);
  TfrxBand detalle;
  detalle.tipo = TfrxTipoBanda::MasterData;
  detalle.nombre = S("Filas");
  detalle.dataset = S("fdsMarcas");
  detalle.alto = 5;
  double x = 0;
  for (int c = 0; c < numCol; ++c) {
    // Shares the page width in proportion to the grid's columns: widths of 100 and 300 on 184.6
    // give 46.15 and 138.45. The sum is the whole printable width, so the table does not run into
    // the margin.
    const double w = total > 0 ? ancho * anchos[size_t(c)] / total : 0;
    TfrxObject h = texto(QStringLiteral("Cab%1").arg(c), literal(tabla->EtiquetaCampo(c)), x, 10, w);
    h.negrita = true;
    h.marcoInf = true;
    cabecera.objetos.push_back(h);
    // This "[" is meant as an expression, the value of the field for the current row, so the text
    // does not pass through literal.
    TfrxObject d = texto(QStringLiteral("Col%1").arg(c), QStringLiteral("[fdsMarcas.C%1]").arg(c), x, 0, w);
    d.marcoIzq = d.marcoSup = d.marcoDer = d.marcoInf = true;
    detalle.objetos.push_back(d);
    x += w;
  }
  t.bandas.push_back(cabecera);
  t.bandas.push_back(detalle);
  // The report gets the address of a local, so Preparar has to run before this method returns. The
  // prepared report is what leaves it.
  informe.RegistrarDatos(&datos);
  TituloImpresionMarcas = titulo;
  return informe.Preparar();
}

// Prints the brand list; nothing happens while the supplements are showing, since PrepararMarcas
// reads the brand grid.
void TfrmProveedor::ImprimirMarcas() {
  if (!cdsMarcas->Active() || gridSuplementos->isVisibleTo(tsMarcas)) return;
  if (!Derechos.Imprimir) {
    MostrarAviso(_("No tiene Derechos para acceder a esta Opción"));
    return;
  }
  // Declared outside the block so that the report outlives the wait, which ends before the preview
  // opens.
  TfrxPreparedReport r;
  {
    TRelojEspera reloj;
    r = PrepararMarcas();
  }
  // The title is the one PrepararMarcas has just set, so this call must come after it.
  TfrxPreview::Mostrar(std::move(r), TituloImpresionMarcas, this);
}

// --- discounts by area --------------------------------------------------------------------------

void TfrmProveedor::NuevoDescuento() {
  // Adds a blank discount row and puts the focus in the grid to type it there. The supplier goes
  // into edit first, since the row is part of its card; the OnNewRecord handler gives it its key,
  // supplier and zeros.
  if (!cdsRecDtos->Active()) return;
  PonerEnEdicion();
  cdsRecDtos->Append();
  gridRecDtos->Vista()->setFocus();
}

// Removes the current discount from the detail. Brands and products that already received its
// values keep them, as they were copied there and are not linked to the row.
void TfrmProveedor::EliminarDescuento() {
  if (!cdsRecDtos->Active() || cdsRecDtos->IsEmpty()) return;
  PonerEnEdicion();
  cdsRecDtos->Delete();
}

// Copies the discounts of the current row into the supplier's brands and products of that area and
// category. The card is saved first, so the values applied are also the ones stored.
void TfrmProveedor::btnAplicarDescuentosClick() {
  if (!cdsRecDtos->Active() || cdsRecDtos->IsEmpty()) return;
  if (!Derechos.Modificar) {
    MostrarAviso(_("No tiene permisos para Modificar"));
    return;
  }
  // Saving may leave another row current, so the row is remembered by its key and looked for
  // again.
  const qint64 fila = cdsRecDtos->FieldByName(S("RDT_ID"))->AsLargeInt();
  if (HayCambios() && !Guardar(true)) return;
  // Stops if the save left changes pending or the row is no longer there; otherwise the wrong
  // discounts could be applied.
  if (HayCambios() || !cdsRecDtos->Locate(S("RDT_ID"), fila)) return;
  TField* area = cdsRecDtos->FieldByName(S("RDT_PRG_ID"));
  TField* cat = cdsRecDtos->FieldByName(S("RDT_PRS_ID"));
  // Both are needed because the statements compare with "=", and in SQL a comparison with null
  // matches no row.
  if (area->IsNull() || cat->IsNull()) {
    MostrarAviso(_("Indique el Área de Comercio y la Categoría"));
    return;
  }
  if (!Confirmar(_("¿ Está seguro que desea actualizar las Marcas y Productos de la Área de Comercio seleccionada,") +
                 SaltosLinea(1) + _("con los Descuentos indicados")))
    return;
  {
    TRelojEspera reloj;
    QSqlDatabase db = Conexion(cdsDatos);
    // One transaction for both updates: if the second fails, Ejecutar throws before the Commit, so
    // brands and products are not committed with different discounts.
    TTransaccion t(db.connectionName());
    auto valor = [this](const char* c) { return cdsRecDtos->FieldByName(S(c))->Value(); };
    QSqlQuery q(db);
    // Goes by the brand's main supplier, so brands for which this supplier is an alternative are
    // not touched.
    q.prepare(S("UPDATE PR_MARCAS SET MAR_DTO_VTA_1 = :D1, MAR_DTO_VTA_2 = :D2, MAR_DTO_VTA_3 = :D3, "
                "MAR_DTO_COMPRA = :DC WHERE MAR_PRV_ID = :PRV AND MAR_PRG_ID = :PRG AND MAR_PRS_ID = :PRS"));
    q.bindValue(S(":D1"), valor("RDT_DTO_VTA_1"));
    q.bindValue(S(":D2"), valor("RDT_DTO_VTA_2"));
    q.bindValue(S(":D3"), valor("RDT_DTO_VTA_3"));
    q.bindValue(S(":DC"), valor("RDT_DTO_COMPRA"));
    q.bindValue(S(":PRV"), Proveedor());
    q.bindValue(S(":PRG"), area->Value());
    q.bindValue(S(":PRS"), cat->Value());
    Ejecutar(q);
    QSqlQuery p(db);
    // Products take the three sale discounts but not the purchase one, which goes to the brands
    // alone. A row with 10, 5 and 0 leaves PRD_DTO1, PRD_DTO2 and PRD_DTO3 at 10, 5 and 0,
    // replacing whatever they had.
    p.prepare(S("UPDATE PR_PRODUCTOS SET PRD_DTO1 = :D1, PRD_DTO2 = :D2, PRD_DTO3 = :D3 "
                "WHERE PRD_PRV_ID = :PRV AND PRD_PRG_ID = :PRG AND PRD_PRS_ID = :PRS"));
    p.bindValue(S(":D1"), valor("RDT_DTO_VTA_1"));
    p.bindValue(S(":D2"), valor("RDT_DTO_VTA_2"));
    p.bindValue(S(":D3"), valor("RDT_DTO_VTA_3"));
    p.bindValue(S(":PRV"), Proveedor());
    p.bindValue(S(":PRG"), area->Value());
    p.bindValue(S(":PRS"), cat->Value());
    Ejecutar(p);
    q.finish();
    p.finish();
    t.Commit();
  }
  CargarMarcas(true);
  MostrarInformacion(_("Descuentos actualizados"));
}

// --- contacts and addresses ---------------------------------------------------------------------

void TfrmProveedor::NuevoContacto() {
  // A new supplier must be saved first, as the contact refers to its key. The namespace has to be
  // written out: inside the class the bare name would find this method and not the shared
  // function.
  if (GuardarSiNueva(*this)) ComprasPartes::NuevoContacto(this, cdsContactos, Proveedor());
}

void TfrmProveedor::EditarContacto() { ComprasPartes::EditarContacto(this, cdsContactos); }

// The right and the connection are passed in, as the shared function does not have this card at
// hand.
void TfrmProveedor::EliminarContacto() {
  ComprasPartes::EliminarContacto(*cdsContactos, Derechos.Modificar, cdsDatos->ConnectionName());
}

// The data module's supplier list shows each supplier's first address.
void TfrmProveedor::NuevaDireccion() {
  if (GuardarSiNueva(*this))
    ComprasPartes::NuevaDireccion(this, cdsDirecciones, Proveedor(), RefrescarProveedoresDatos);
}

// A changed address can alter what the shared supplier list shows, hence the callback, the same
// one used for a new address.
void TfrmProveedor::EditarDireccion() {
  ComprasPartes::EditarDireccion(this, cdsDirecciones, RefrescarProveedoresDatos);
}

void TfrmProveedor::EliminarDireccion() {
  ComprasPartes::EliminarDireccion(*cdsDirecciones, Derechos.Modificar, cdsDatos->ConnectionName());
}

// --- delivery notes and sales -------------------------------------------------------------------

void TfrmProveedor::CargarAlbaranes() {
  // Asks for the supplier's notes in the period of the two selectors. The indexes are translated
  // first, because a position in the list is not in itself a year.
  Reabrir(cdsAlbaranes, {{"PRV", Proveedor()},
                         {"MES", MesSelector(cmbAlbMes->currentIndex())},
                         {"ANYO", AnyoSelector(cmbAlbAnyo->currentIndex())}});
  Columnas(cdsAlbaranes, {{"ALB_FECHA", "Fecha"}, {"ALB_NUMERO", "Núm. Albarán"}, {"ALB_TOTAL_UNIDADES", "Uds."},
                          {"IMPORTE", "Importe"}, {"FAC_NUMERO", "Factura"}});
  if (gridAlbaranes->DataSet() != cdsAlbaranes) gridAlbaranes->SetDataSet(cdsAlbaranes);
}

// Opens the current delivery note by the name of its card, so this code needs no include for it.
// If no card is registered under that name, nothing happens.
void TfrmProveedor::EditarAlbaran() {
  if (!cdsAlbaranes->Active() || cdsAlbaranes->IsEmpty() || !HayFicha(S("TfrmCompras_Albaran"))) return;
  const QVariant id = cdsAlbaranes->FieldByName(S("ALB_ID"))->Value();
  // A row without a key, or with 0, has no note behind it to open.
  if (id.isNull() || id.toLongLong() == 0) return;
  QPointer<TfrmProveedor> yo(this);
  TAperturaFicha a;
  a.propietario = this;
  a.id = id;
  // Runs when the note is saved, perhaps after this card has gone, hence the QPointer.
  a.alGuardar = [yo] { if (yo) yo->cdsAlbaranes->Refresh(); };
  a.navegacion = cdsAlbaranes;
  ::AbrirFicha(S("TfrmCompras_Albaran"), a);
}

// Reloads the invoices of the chosen period and then applies the status filter again, so the rows
// shown agree with cmbFacEstado after a change of month or supplier.
void TfrmProveedor::CargarFacturas() {
  Reabrir(cdsFacturas, {{"PRV", Proveedor()},
                        {"MES", MesSelector(cmbFacMes->currentIndex())},
                        {"ANYO", AnyoSelector(cmbFacAnyo->currentIndex())}});
  Columnas(cdsFacturas, {{"FAC_FECHA", "Fecha"}, {"FAC_NUMERO", "Núm. Factura"}, {"FAC_CONCEPTO", "Concepto"},
                         {"UNIDADES", "Uds."}, {"FAC_IMPORTE_BASE", "Base"}, {"FAC_IMPORTE_IVA", "IVA"},
                         {"FAC_IMPORTE_TOTAL", "Total"}, {"FES_ESTADO", "Estado"}});
  if (gridFacturas->DataSet() != cdsFacturas) gridFacturas->SetDataSet(cdsFacturas);
  FiltrarFacturas();
}

// Works on the rows already loaded, without a query, and can be repeated freely. CargarFacturas
// and the callback in EditarFactura call it after replacing the rows.
void TfrmProveedor::FiltrarFacturas() {
  FiltrarPorEstado(*cdsFacturas, cmbFacEstado->currentData());
}

void TfrmProveedor::EditarFactura() {
  if (!cdsFacturas->Active() || cdsFacturas->IsEmpty() || !HayFicha(S("TfrmCompras_Facturas"))) return;
  const QVariant id = cdsFacturas->FieldByName(S("FAC_ID"))->Value();
  if (id.isNull()) return;
  QPointer<TfrmProveedor> yo(this);
  TAperturaFicha a;
  a.propietario = this;
  a.id = id;
  // Saving an invoice can change its status, so the filter is applied again after the refresh and
  // the invoice may leave the list.
  a.alGuardar = [yo] {
    if (!yo) return;
    yo->cdsFacturas->Refresh();
    yo->FiltrarFacturas();
  };
  a.navegacion = cdsFacturas;
  ::AbrirFicha(S("TfrmCompras_Facturas"), a);
}

// Reads the year's sales and rewrites the labels, totals and chart together. RefrescarRelacionats
// calls it for a new supplier, and the two selectors when the user moves them.
void TfrmProveedor::CargarVentas() {
  const QVariant area = cmbVentasArea->currentData();
  Reabrir(cdsVentas, {{"PRV", Proveedor()}, {"ANYO", AnyoSelector(cmbVentasAnyo->currentIndex())},
                      {"PRG", area.isValid() ? area : QVariant(qint64(-1))}});
  for (int m = 0; m < 12; ++m) {
    lblUnidades[m]->clear();
    lblImportes[m]->clear();
  }
  // Everything starts at zero, so a month for which the server returns no row shows 0 and draws a
  // point on the axis.
  qint64 unidades[12] = {};
  Money importes[12];
  qint64 totalU = 0;
  Money totalI;
  for (int r = 1; r <= cdsVentas->RecordCount(); ++r) {
    cdsVentas->SetRecNo(r);
    const int m = cdsVentas->FieldByName(S("MES"))->AsInteger();
    // The month becomes an array index below, so a value outside 1 to 12 is skipped and counts in
    // neither the labels nor the totals.
    if (m < 1 || m > 12) continue;
    // The value is assigned and not added up: the procedure is expected to give one row per month
    // at most. March goes to index 2.
    unidades[m - 1] = cdsVentas->FieldByName(S("UNIDADES"))->AsLargeInt();
    importes[m - 1] = VariantAMoneda(cdsVentas->FieldByName(S("IMPORTE"))->Value());
    totalU += unidades[m - 1];
    totalI = totalI + importes[m - 1];
  }
  auto* serie = new QLineSeries;
  for (int m = 0; m < 12; ++m) {
    lblUnidades[m]->setText(TextoNumero(unidades[m]));
    lblImportes[m]->setText(TextoNumero(importes[m].ToDouble()));
    // January is drawn at x = 0 and December at x = 11.
    serie->append(m, importes[m].ToDouble());
  }
  // Brings the outline down to zero at the right edge of the axis, which ends at 12.
  serie->append(12, 0);
  lblTotalUnidades->setText(TextoNumero(totalU));
  lblTotalImporte->setText(TextoNumero(totalI.ToDouble()));
  auto* chart = new QChart;
  auto* area2 = new QAreaSeries(serie);
  chart->addSeries(area2);
  chart->legend()->hide();
  auto* ejeX = new QCategoryAxis;
  // The number is where a category ends, not where it is centred: "feb" runs from 0.5 to 1.5, so
  // its label falls in the middle, at x = 1, under February's point.
  for (int m = 0; m < 12; ++m) ejeX->append(QString::fromLatin1(kMesesCortos[m]), m + 0.5);
  ejeX->setRange(0, 12);
  chart->addAxis(ejeX, Qt::AlignBottom);
  // An axis can be attached to a series just after both are in the same chart, so addSeries and
  // addAxis come first.
  area2->attachAxis(ejeX);
  auto* ejeY = new QValueAxis;
  chart->addAxis(ejeY, Qt::AlignLeft);
  area2->attachAxis(ejeY);
  // setChart gives the former chart back to the caller, so it has to be deleted here, once the
  // view no longer uses it. On the first load it is the empty chart the view was created with.
  QChart* anterior = chartVentas->chart();
  chartVentas->setChart(chart);
  delete anterior;
}

namespace {
// The supplier a card being built for a new row belongs to: the factory builds, opens and
// inserts in one go, and the after-insert handler needs the key before the factory returns.
qint64 proveedorNuevo_ = 0;
// Holds the key for as long as the object lives and clears it on the way out, also when the
// factory throws. It goes back to 0 and not to an earlier value, so two of them must not be
// nested.
struct TProveedorNuevo {
  explicit TProveedorNuevo(qint64 p) { proveedorNuevo_ = p; }
  ~TProveedorNuevo() { proveedorNuevo_ = 0; }
};
}  // namespace

// --- contact card -------------------------------------------------------------------------------

TfrmContacto::TfrmContacto(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmContacto"));
  setWindowTitle(_("Contacto"));
  TablaHistorico = 3;
  // Taken in the constructor because the insert follows within the same factory call. It is 0 when
  // an existing contact is opened, and RefrescarRelacionats then fills it from the row.
  ProveedorContacto = proveedorNuevo_;
  cdsDatos->SetCommandText(S("SELECT * FROM AX_CONTACTOS WHERE CON_ID = :ID"));
  cdsDatos->SetUpdateTableName(S("AX_CONTACTOS"));
  spGeneraID.StoredProcName = S("AX_CONTACTOS_AutoInc");
  PanelTienda->hide();
  auto* l = new QFormLayout(Cuerpo());
  auto edit = [this](const char* nombre, const char* campo) {
    return CrearControl<TWzEditAvancat>(Cuerpo(), nombre, dsDatos, S(campo));
  };
  cmbTratamiento = CrearControl<TWzLookupComboAvancat>(Cuerpo(), "cmbTratamiento", dsDatos, S("CON_TRATAMIENTO"));
  // The same column is both key and text, so the contact stores the form of address itself and not
  // a reference to the list.
  if (TClientDataSet* t = dmData ? dmData->Lookup(S("cdsTratamientos")) : nullptr)
    cmbTratamiento->SetLista(t, S("TRA_TRATAMIENTO"), S("TRA_TRATAMIENTO"));
  txtNombre = edit("txtNombre", "CON_NOMBRE");
  txtApellidos = edit("txtApellidos", "CON_APELLIDOS");
  txtCargo = edit("txtCargo", "CON_CARGO");
  txtTelefono = edit("txtTelefono", "CON_TELEFONO");
  txtMovil = edit("txtMovil", "CON_MOVIL");
  txtEMail = edit("txtEMail", "CON_E_MAIL");
  memComentarios = CrearControl<TWzMemoAvancat>(Cuerpo(), "memComentarios", dsDatos, S("CON_COMENTARIOS"));
  l->addRow(_("Tratamiento"), cmbTratamiento);
  l->addRow(_("Nombre"), txtNombre);
  l->addRow(_("Apellidos"), txtApellidos);
  l->addRow(_("Cargo"), txtCargo);
  l->addRow(_("Teléfono"), txtTelefono);
  l->addRow(_("Móvil"), txtMovil);
  l->addRow(_("e-Mail"), txtEMail);
  l->addRow(_("Comentarios"), memComentarios);
}


// Creates a contact already tied to the supplier. The local p lives until the factory has
// returned, which covers the constructor, the opening and the insert.
TfrmContacto* TfrmContacto::CreateNuevoParaProveedor(QWidget* owner, TClientDataSet* navegacion, TAlGuardar alGuardar,
                                                     qint64 proveedor) {
  TProveedorNuevo p(proveedor);
  return CreateNuevaAlGuardar<TfrmContacto>(owner, std::move(alGuardar), navegacion);
}

// Needs no TProveedorNuevo: the row already has its supplier.
TfrmContacto* TfrmContacto::CreateExistente(QWidget* owner, TClientDataSet* navegacion, TAlGuardar alGuardar, qint64 id) {
  return CreateConIdAlGuardar<TfrmContacto>(owner, id, std::move(alGuardar), navegacion);
}

// The base handler prepares the row first, then the supplier is added. With ProveedorContacto at 0
// the field is left as the base handler left it.
void TfrmContacto::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  if (ProveedorContacto > 0) cdsDatos->FieldByName(S("CON_PRV_ID"))->SetValue(ProveedorContacto);
}

// Keeps the supplier and the title in step with the row shown, and does nothing when there is no
// row.
void TfrmContacto::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  // A row added with this card's new button belongs to the same supplier.
  if (TField* f = cdsDatos->FieldByName(S("CON_PRV_ID")); !f->IsNull()) ProveedorContacto = f->AsLargeInt();
  // Trimming removes the space left when one of the two names is missing: "Ana" without a surname
  // gives "Contacto - Ana".
  TituloFicha = _("Contacto") + QStringLiteral(" - ") +
                (cdsDatos->FieldByName(S("CON_NOMBRE"))->AsString() + QStringLiteral(" ") +
                 cdsDatos->FieldByName(S("CON_APELLIDOS"))->AsString()).trimmed();
}

// --- address card -------------------------------------------------------------------------------

TfrmDireccion::TfrmDireccion(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmDireccion"));
  setWindowTitle(_("Dirección"));
  TablaHistorico = 4;
  // As in the contact card, the key must be picked up before the insert, which takes place inside
  // the factory.
  ProveedorDireccion = proveedorNuevo_;
  cdsDatos->SetCommandText(S("SELECT * FROM AX_DIRECCIONES WHERE DIR_ID = :ID"));
  cdsDatos->SetUpdateTableName(S("AX_DIRECCIONES"));
  spGeneraID.StoredProcName = S("AX_DIRECCIONES_AutoInc");
  PanelTienda->hide();
  auto* l = new QFormLayout(Cuerpo());
  auto edit = [this](const char* nombre, const char* campo) {
    return CrearControl<TWzEditAvancat>(Cuerpo(), nombre, dsDatos, S(campo));
  };
  txtNombre = edit("txtNombre", "DIR_NOMBRE");
  txtVia = edit("txtVia", "DIR_VIA");
  txtDireccion = edit("txtDireccion", "DIR_DIRECCION");
  txtNumero = edit("txtNumero", "DIR_NUMERO");
  txtBloque = edit("txtBloque", "DIR_BLOQUE");
  txtPiso = edit("txtPiso", "DIR_PISO");
  txtPuerta = edit("txtPuerta", "DIR_PUERTA");
  txtPoblacion = edit("txtPoblacion", "DIR_POBLACION");
  txtCP = edit("txtCP", "DIR_CP");
  txtProvincia = edit("txtProvincia", "DIR_PROVINCIA");
  txtPais = edit("txtPais", "DIR_PAIS");
  memComentarios = CrearControl<TWzMemoAvancat>(Cuerpo(), "memComentarios", dsDatos, S("DIR_COMENTARIOS"));
  l->addRow(_("Título"), txtNombre);
  l->addRow(_("Vía"), txtVia);
  l->addRow(_("Dirección"), txtDireccion);
  l->addRow(_("Número"), txtNumero);
  l->addRow(_("Bloque"), txtBloque);
  l->addRow(_("Piso"), txtPiso);
  l->addRow(_("Puerta"), txtPuerta);
  l->addRow(_("Población"), txtPoblacion);
  l->addRow(_("C.P."), txtCP);
  l->addRow(_("Provincia"), txtProvincia);
  l->addRow(_("País"), txtPais);
  l->addRow(_("Comentarios"), memComentarios);
}

// Works as the contact's factory does: p must stay alive during the whole call, since
// cdsDatosAfterInsert uses the key that the constructor read from proveedorNuevo_.
TfrmDireccion* TfrmDireccion::CreateNuevoParaProveedor(QWidget* owner, TClientDataSet* navegacion, TAlGuardar alGuardar,
                                                       qint64 proveedor) {
  TProveedorNuevo p(proveedor);
  return CreateNuevaAlGuardar<TfrmDireccion>(owner, std::move(alGuardar), navegacion);
}

// The supplier comes from the row itself, through RefrescarRelacionats.
TfrmDireccion* TfrmDireccion::CreateExistente(QWidget* owner, TClientDataSet* navegacion, TAlGuardar alGuardar,
                                              qint64 id) {
  return CreateConIdAlGuardar<TfrmDireccion>(owner, id, std::move(alGuardar), navegacion);
}

// Ties the new address to its supplier once the base handler has run; a key of 0 writes nothing.
void TfrmDireccion::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  if (ProveedorDireccion > 0) cdsDatos->FieldByName(S("DIR_PRV_ID"))->SetValue(ProveedorDireccion);
}

void TfrmDireccion::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  // Remembered for a further address added from this same card, whose insert comes after
  // TProveedorNuevo has already cleared its value. A null supplier keeps the key known before.
  if (TField* f = cdsDatos->FieldByName(S("DIR_PRV_ID")); !f->IsNull()) ProveedorDireccion = f->AsLargeInt();
  TituloFicha = _("Dirección") + QStringLiteral(" - ") + cdsDatos->FieldByName(S("DIR_DIRECCION"))->AsString();
}
