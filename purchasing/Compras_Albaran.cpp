/*
 * Edits one purchase delivery note: the header lives in cdsDatos, while its lines and entries are
 * worked on as copies in TM_ALB_LINEAS and TM_ALI_ENTRADAS under one session number.
 * RefrescarRelacionats fills the copies; the product actions put the header in edit, write to the
 * copies and call ReabrirLineas, which rereads the grid and sets the buttons. Guardar carries the
 * header and both copies to the real tables in one transaction, and printing, validating,
 * returning and invoicing go through it first. The lock ALB_CERRADO works on top of this by
 * switching Derechos.Modificar.
 */
#include "purchasing/Compras_Albaran.h"
#include "purchasing/Compras_A_Entradas.h"
#include "purchasing/Compras_A_Lentes_Stock.h"
#include "purchasing/Compras_A_Producto.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "dataset/Money.h"
#include "dataset/Transaccion.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Niveles.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Informe_Ganchos.h"
#include "products/Imprimir_Etiquetas_Hoja.h"
#include "products/core/Productos_Importes.h"
#include "products/Productos_Rutinas.h"
#include "purchasing/Compras_Cabecera.h"
#include "purchasing/Compras_Facturas.h"
#include "purchasing/Compras_Albaranes_StockMinimo.h"
#include "purchasing/Compras_Pedidos_Gestion.h"
#include "report/ClientDataSetSource.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {

// Midnight of the current day, so that a note's date carries no time of day.
QDateTime Hoy() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }

// Bound as SQL NULL; it stands for the order line in entries that do not come from an order.
QVariant Nulo() { return QVariant(); }

// One statement on the card's connection; throws with the server's text.
QSqlQuery Ejecutar(const QString& cn, const QString& sql, const QVariantList& valores = {}) {
  // The ? marks are filled in the order of `valores`, so the list must follow the text of the
  // statement. The query comes back executed and placed before its first row: callers need next()
  // before reading a value.
  QSqlQuery q(QSqlDatabase::database(cn));
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q;
}

// The working entries joined with their working lines, one row per entry.
const char* const kSelectLineas =
    "SELECT E.TMP_ID, L.ALI_ID, L.ALI_PRD_ID, L.ALI_MAR_ID, L.ALI_PRS_ID, L.ALI_PLI_ID, L.ALI_NOMBRE, "
    "L.ALI_MARGEN_COMERCIAL, L.ALI_IVA, L.ALI_REC_EQ, L.ALI_DTO_COMPRA, L.ALI_PVC, L.ALI_PVP, E.ALE_UNIDADES, "
    "E.ALE_EMP_ID, E.ALE_VALIDAR_STOCK, E.ALE_OCULTO, EM.EMP_NOMBRE_COMERCIAL, S.PRS_SUBGRUPO, M.MAR_MARCA "
    "FROM TM_ALI_ENTRADAS E JOIN TM_ALB_LINEAS L ON L.TMP_SESION = E.TMP_SESION AND L.ALI_ID = E.ALE_ALI_ID "
    "LEFT JOIN AX_EMPRESAS EM ON EM.ID = E.ALE_EMP_ID LEFT JOIN PR_SUBGRUPOS S ON S.ID = L.ALI_PRS_ID "
    "LEFT JOIN PR_MARCAS M ON M.ID = L.ALI_MAR_ID WHERE E.TMP_SESION = :SESION ";

}  // namespace

// --- construction ------------------------------------------------------------------------------

TfrmCompras_Albaran::TfrmCompras_Albaran(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(QStringLiteral("frmCompras_Albaran"));
  setWindowTitle(_("Albarán de Compra"));
  TablaHistorico = 21;
  cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM CO_ALBARANES WHERE ALB_ID = :ID"));
  cdsDatos->SetUpdateTableName(QStringLiteral("CO_ALBARANES"));
  spGeneraID.StoredProcName = QStringLiteral("CO_ALBARANES_AutoInc");
  // Part of the card's design, so that applying the rights keeps them for who may print.
  btnDisenador->show();
  btnImprimir->show();

  // The data module may be absent; the card is then built without the lookup fields and with an
  // unfilled supplier list.
  TClientDataSet* proveedores = dmData ? dmData->Lookup(QStringLiteral("cdsProveedores")) : nullptr;
  if (proveedores) {
    cdsDatos->AddLookupField(QStringLiteral("Proveedor"), TFieldType::ftString, QStringLiteral("ALB_PRV_ID"),
                             proveedores, QStringLiteral("ID"), QStringLiteral("PRV_RAZON_SOCIAL"), 100);
    cdsDatos->AddLookupField(QStringLiteral("Proveedor_NIF"), TFieldType::ftString, QStringLiteral("ALB_PRV_ID"),
                             proveedores, QStringLiteral("ID"), QStringLiteral("PRV_CIF"), 20);
  }
  if (dmData && dmData->cdsEmpleados)
    cdsDatos->AddLookupField(QStringLiteral("Empleado"), TFieldType::ftString, QStringLiteral("ALB_EPL_ID"),
                             dmData->cdsEmpleados, QStringLiteral("ID"), QStringLiteral("EPL_NOMBRE_COMPLETO"), 100);

  // Both copies share one session: the entries are read with their lines.
  tmpLineas = TTemporal::Create();
  tmpLineas->Taula = QStringLiteral("CO_ALB_LINEAS");
  tmpLineas->TaulaTemporal = QStringLiteral("TM_ALB_LINEAS");
  tmpLineas->CampClau = QStringLiteral("ALI_ID");
  // The value for this column is ValorFiltre, which PrepararTemporales sets to the note's id
  // before the copies are filled or saved.
  tmpLineas->CampFiltre = QStringLiteral("ALI_ALB_ID");
  tmpEntradas = TTemporal::CreateAmbSessio(tmpLineas->Sessio());
  tmpEntradas->Taula = QStringLiteral("CO_ALI_ENTRADAS");
  tmpEntradas->TaulaTemporal = QStringLiteral("TM_ALI_ENTRADAS");
  tmpEntradas->CampClau = QStringLiteral("ALE_ID");
  tmpEntradas->CampFiltre = QStringLiteral("ALE_ALB_ID");

  // A line shared by several shops gives one row per entry; ordering by line first keeps those
  // rows together.
  cdsLineas =
      NuevoDataSetFicha("cdsLineas", QString::fromLatin1(kSelectLineas) + QStringLiteral("ORDER BY L.ALI_ID, E.TMP_ID"));

  // The product types on offer are the visible ones with a visible brand of this supplier, as its
  // main or as an alternative supplier. The :PRG branch keeps the note's own type in the list even
  // when it is hidden or the supplier has no such brand any more. PRV and PRV2 take the same
  // supplier id.
  cdsGrups = NuevoDataSetFicha("cdsGrups", QStringLiteral(
      "SELECT G.ID, G.PRG_GRUPO, G.PRG_IVA, G.PRG_REC_EQ FROM PR_GRUPOS G WHERE G.ID = :PRG OR "
      "(COALESCE(G.PRG_OCULTO, 0) = 0 AND EXISTS (SELECT 1 FROM PR_MARCAS M WHERE M.MAR_PRG_ID = G.ID "
      "AND COALESCE(M.MAR_OCULTO, 0) = 0 AND (M.MAR_PRV_ID = :PRV OR EXISTS (SELECT 1 FROM PR_MAR_PRV_ALTERNATIVO A "
      "WHERE A.MPA_MAR_ID = M.ID AND A.MPA_PRV_ID = :PRV2)))) ORDER BY G.ID"));
  cdsProveedores = new TClientDataSet(this);
  cdsProveedores->setObjectName(QStringLiteral("cdsProveedores"));
  // A cloned cursor shares the records but has its own filter, so FiltrarProveedores can narrow
  // this list without touching the shared one.
  if (proveedores && proveedores->Active()) cdsProveedores->CloneCursor(proveedores);

  qryCabecera = NuevoDataSetFicha("qryCabecera", QStringLiteral(
      "SELECT A.*, V.PRV_RAZON_SOCIAL, V.PRV_CIF, E.EMP_NOMBRE_COMERCIAL FROM CO_ALBARANES A "
      "LEFT JOIN PR_PROVEEDORES V ON V.ID = A.ALB_PRV_ID LEFT JOIN AX_EMPRESAS E ON E.ID = A.ALB_EMP_ID "
      "WHERE A.ALB_ID = :ALB_ID"));

  buscarProveedor = new TWzBuscarFitxa(this);
  buscarProveedor->Titol = _("Buscar Proveedor");
  buscarProveedor->Dades = cdsProveedores;
  // A null choice leaves the supplier alone. Otherwise the header is put in edit before the field
  // is written, and the write runs CambioProveedor, which can still put the old supplier back when
  // the note has rows.
  buscarProveedor->OnSeleccionarRegistre = [this](QObject*, const QVariant& v) {
    if (v.isNull()) return;
    PonerEnEdicion();
    cdsDatos->FieldByName(QStringLiteral("ALB_PRV_ID"))->SetValue(v);
    activateWindow();
    raise();
    cmbProductos->setFocus();
  };

  // --- layout
  auto* l = new QVBoxLayout(Cuerpo());
  l->setContentsMargins(4, 4, 4, 4);
  const TCabeceraCompra cabecera = CrearCabeceraCompra(this, QStringLiteral("ALB"), _("Núm. Albarán"), cdsGrups);
  l->addLayout(cabecera.rejilla);
  btnCerrarAlbaran = new QToolButton(Cuerpo());
  btnCerrarAlbaran->setObjectName(QStringLiteral("btnCerrarAlbaran"));
  cabecera.rejilla->addWidget(btnCerrarAlbaran, 0, 4);
  // Beside the date in the tab order too.
  QWidget::setTabOrder(datFecha, btnCerrarAlbaran);
  lblEstado = new QLabel(Cuerpo());
  lblEstado->setObjectName(QStringLiteral("lblEstado"));
  cabecera.rejilla->addWidget(lblEstado, 5, 4);

  auto* botones = new QHBoxLayout;
  l->addLayout(botones);
  auto* botones2 = new QHBoxLayout;
  l->addLayout(botones2);
  auto boton = [&](QHBoxLayout* fila, const char* nombre, const QString& texto) {
    return BotonCompra(Cuerpo(), fila, nombre, texto);
  };
  btnProducto_Nuevo = boton(botones, "btnProducto_Nuevo", _("Añadir Nuevo Producto"));
  btnProducto_Editar = boton(botones, "btnProducto_Editar", _("Editar Producto"));
  btnProducto_Existente = boton(botones, "btnProducto_Existente", _("Añadir Producto Existente"));
  btnProducto_CodigoBarras = boton(botones, "btnProducto_CodigoBarras", _("F5 - Añadir Producto por Código de Barras"));
  btnAnadirPedido = boton(botones, "btnAnadirPedido", _("Añadir Pedido"));
  btnMas = boton(botones, "btnMas", QStringLiteral("+"));
  btnMenos = boton(botones, "btnMenos", QStringLiteral("-"));
  btnProducto_Eliminar = boton(botones, "btnProducto_Eliminar", _("Eliminar Producto"));
  botones->addStretch(1);
  btnDesglose = boton(botones2, "btnDesglose", _("Desglose de Entradas por Óptica"));
  btnStockLentes = boton(botones2, "btnStockLentes", _("Entrada de Stock de Lentes"));
  btnStockMinimo = boton(botones2, "btnStockMinimo", _("Stock Mínimo"));
  btnEtiquetas = boton(botones2, "btnEtiquetas", _("Imprimir Etiquetas"));
  btnFacturar = boton(botones2, "btnFacturar", _("Facturar Albarán"));
  btnVerFactura = boton(botones2, "btnVerFactura", _("Ver Factura"));
  btnDevolverPedido = boton(botones2, "btnDevolverPedido", _("Devolver Pedido"));
  btnValidar = boton(botones2, "btnValidar", _("Validar"));
  btnVerProveedor = boton(botones2, "btnVerProveedor", _("Ver Proveedor"));
  // Enabled only where a supplier card is available to be opened.
  btnVerProveedor->setEnabled(HayFicha(QStringLiteral("TfrmProveedor")));
  botones2->addStretch(1);
  // The pickers, minimum stock,
  // labels belong to windows not built yet; the invoice buttons follow the invoice card's opener.
  for (QToolButton* b : {btnAnadirPedido,
                         btnStockMinimo, btnEtiquetas, btnFacturar, btnVerFactura})
    b->setEnabled(false);
  auto conectar = [this](QToolButton* b, void (TfrmCompras_Albaran::*accion)()) { ConectarBotonCompra(this, b, accion); };
  btnEtiquetas->setEnabled(bool(Servicios().Productos.ImprimirEtiquetasOptica));
  btnAnadirPedido->setEnabled(true);
  btnStockMinimo->setEnabled(true);
  conectar(btnAnadirPedido, &TfrmCompras_Albaran::btnAnadirPedidoClick);
  conectar(btnStockMinimo, &TfrmCompras_Albaran::btnStockMinimoClick);
  connect(btnDesglose, &QToolButton::clicked, this, [this] {
    if (!HayFilas()) return;
    try {
      TfrmCompras_A_Entradas::CreateEntradas(this, cdsLineas->FieldByName(QStringLiteral("ALI_ID"))->AsLargeInt(),
                                             tmpLineas->Sessio(), AlCambiarLineas(), Conexion());
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  });
  connect(btnProducto_Nuevo, &QToolButton::clicked, this, [this] {
    if (!btnProducto_Nuevo->isEnabled() || !HayProveedorYGrupo()) return;
    try {
      PrepararTemporales();
      TfrmCompras_A_Producto::NuevaEntrada(this, tmpLineas->Sessio(), Clave(), Entero("ALB_EMP_ID"),
                                           int(Entero("ALB_PRG_ID")), Entero("ALB_PRV_ID"), AlCambiarLineas(),
                                           cdsLineas);
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  });
  connect(btnProducto_Editar, &QToolButton::clicked, this, [this] {
    if (!btnProducto_Editar->isEnabled() || !HayFilas()) return;
    try {
      // The editor goes by TMP_ID, the key of the working row, and not by the id of the line,
      // which several entries can share.
      TfrmCompras_A_Producto::EditarEntrada(this, cdsLineas->FieldByName(QStringLiteral("TMP_ID"))->AsLargeInt(),
                                            int(Entero("ALB_PRG_ID")), Entero("ALB_PRV_ID"), AlCambiarLineas(),
                                            cdsLineas);
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  });
  conectar(btnEtiquetas, &TfrmCompras_Albaran::btnEtiquetasClick);
  conectar(btnStockLentes, &TfrmCompras_Albaran::btnStockLentesClick);
  conectar(btnProducto_Existente, &TfrmCompras_Albaran::btnProducto_ExistenteClick);
  conectar(btnProducto_CodigoBarras, &TfrmCompras_Albaran::btnProducto_CodigoBarrasClick);
  conectar(btnMas, &TfrmCompras_Albaran::btnMasClick);
  conectar(btnMenos, &TfrmCompras_Albaran::btnMenosClick);
  conectar(btnProducto_Eliminar, &TfrmCompras_Albaran::btnProducto_EliminarClick);
  conectar(btnCerrarAlbaran, &TfrmCompras_Albaran::btnCerrarAlbaranClick);
  conectar(btnValidar, &TfrmCompras_Albaran::btnValidarClick);
  conectar(btnDevolverPedido, &TfrmCompras_Albaran::btnDevolverPedidoClick);
  conectar(btnVerProveedor, &TfrmCompras_Albaran::btnVerProveedorClick);
  // Undoes the disabling above when the invoice card can be opened. btnVerFactura stays off until
  // RefrescarRelacionats finds an invoice for the note.
  btnFacturar->setEnabled(HayFicha(QStringLiteral("TfrmCompras_Facturas")));
  conectar(btnFacturar, &TfrmCompras_Albaran::btnFacturarClick);
  conectar(btnVerFactura, &TfrmCompras_Albaran::btnVerFacturaClick);

  gridProductos = new TGridDatos(Cuerpo());
  gridProductos->setObjectName(QStringLiteral("gridProductos"));
  l->addWidget(gridProductos, 1);
  auto* leyenda = new QHBoxLayout;
  l->addLayout(leyenda);
  lblAnulacion = new QLabel(_("Anulación Pendiente de Validar"), Cuerpo());
  lblAnulacion->setObjectName(QStringLiteral("lblAnulacion"));
  lblAnulacion->setStyleSheet(QStringLiteral("background-color: red; color: white; padding: 2px;"));
  lblPendienteValidar = new QLabel(_("Movimiento Pendiente Validar"), Cuerpo());
  lblPendienteValidar->setObjectName(QStringLiteral("lblPendienteValidar"));
  lblPendienteValidar->setStyleSheet(QStringLiteral("background-color: lime; padding: 2px;"));
  leyenda->addWidget(lblAnulacion);
  leyenda->addWidget(lblPendienteValidar);
  leyenda->addStretch(1);
  // With a single shop the colour legend is hidden; the colouring of the rows in ConectarLineas
  // does not depend on it.
  const bool variasOpticas = dmData && dmData->cdsEmpresas && dmData->cdsEmpresas->RecordCount() > 1;
  lblAnulacion->setVisible(variasOpticas);
  lblPendienteValidar->setVisible(variasOpticas);
  resize(1000, 680);
}

TfrmCompras_Albaran::~TfrmCompras_Albaran() {
  // The grid gets its dataset in ConectarLineas, so a card that never reached that point does not
  // overwrite the stored layout.
  if (gridProductos && gridProductos->DataSet()) {
    QSettings s(QStringLiteral("Brivo"), QStringLiteral("Lentora"));
    gridProductos->GuardarLayout(s, QStringLiteral("Grids/Albaran"));
  }
  // The session's scratch rows go with the window; a failure leaves them to the clean-up of
  // lost sessions.
  for (auto* t : {tmpEntradas.get(), tmpLineas.get()}) {
    if (!t) continue;
    // Caught inside the loop for two reasons: a destructor must not let an exception out, and a
    // failure on the entries must not keep the lines from being emptied.
    try {
      t->Buidar();
    } catch (...) {
    }
  }
}

// Opens a new note that mirrors ALB_ID with the signs turned: an entry of 3 units comes in as -3,
// one of -2 as 2. It reads the real tables, so unsaved changes of the source do not count, and
// entries with ALE_OCULTO set are left out. A source without entries gives a new card whose
// supplier and type are not filled in.
TfrmCompras_Albaran* TfrmCompras_Albaran::DevolverAlbaran(QWidget* Owner, TAlGuardar AlGuardar, qint64 ALB_ID) {
  auto* f = TfrmFicha::CreateNuevaAlGuardar<TfrmCompras_Albaran>(Owner, std::move(AlGuardar), nullptr);
  // This is for products added later by hand through AnadirProducto. The loop below turns the sign
  // itself, because Anadir takes the units as they are given.
  f->ModoDevolucion = true;
  const QString cn = f->Conexion();
  QSqlQuery q = Ejecutar(cn,
                         QStringLiteral("SELECT E.ALE_EMP_ID, E.ALE_UNIDADES, L.*, A.ALB_NUMERO, A.ALB_CONCEPTO "
                                        "FROM CO_ALI_ENTRADAS E JOIN CO_ALB_LINEAS L ON L.ALI_ID = E.ALE_ALI_ID "
                                        "JOIN CO_ALBARANES A ON A.ALB_ID = E.ALE_ALB_ID "
                                        "WHERE E.ALE_ALB_ID = ? AND E.ALE_OCULTO = 0 ORDER BY L.ALI_ID, E.ALE_ID"),
                         {ALB_ID});
  bool primera = true;
  while (q.next()) {
    const QSqlRecord r = q.record();
    if (primera) {
      primera = false;
      f->PonerEnEdicion();
      // The joined text is cut at 50 characters, so a long original concept loses its end, closing
      // bracket included.
      f->cdsDatos->FieldByName(QStringLiteral("ALB_CONCEPTO"))
          ->SetAsString((_("Devolución Albarán nº ") + r.value(QStringLiteral("ALB_NUMERO")).toString() +
                         QStringLiteral(" (") + r.value(QStringLiteral("ALB_CONCEPTO")).toString() + QStringLiteral(")"))
                            .left(50));
      // Supplier before type: a supplier change runs CambioProveedor, which clears ALB_PRG_ID, so
      // the reverse order would lose the type. It also has to happen before the first entry shows
      // in the grid, since a header with rows refuses the change.
      f->cdsDatos->FieldByName(QStringLiteral("ALB_PRV_ID"))->SetValue(r.value(QStringLiteral("ALI_PRV_ID")));
      f->cdsDatos->FieldByName(QStringLiteral("ALB_PRG_ID"))->SetValue(r.value(QStringLiteral("ALI_PRG_ID")));
    }
    // Each entry keeps its own shop, while supplier and type came from the first row alone. The
    // null order line leaves the returned units untied to an order.
    f->Anadir(r.value(QStringLiteral("ALE_EMP_ID")).toLongLong(), Nulo(), r.value(QStringLiteral("ALI_PRD_ID")),
              -r.value(QStringLiteral("ALE_UNIDADES")).toInt(), r.value(QStringLiteral("ALI_PVC")),
              r.value(QStringLiteral("ALI_PVP")), r.value(QStringLiteral("ALI_IVA")), r.value(QStringLiteral("ALI_REC_EQ")),
              r.value(QStringLiteral("ALI_DTO_COMPRA")), r.value(QStringLiteral("ALI_MARGEN_COMERCIAL")),
              r.value(QStringLiteral("ALI_DTO1")), r.value(QStringLiteral("ALI_DTO2")), r.value(QStringLiteral("ALI_DTO3")));
  }
  // Anadir does not refresh the grid, so one reopening after the loop serves the whole batch.
  f->ReabrirLineas();
  return f;
}

QString TfrmCompras_Albaran::Conexion() const { return cdsDatos->ConnectionName(); }

void TfrmCompras_Albaran::FormCreate() {
  // Without this level the card is read-only, whatever the user's other rights say.
  soloLectura_ = !NivelConfig("CFG_STOCK_MODIFICAR_NIV_ID");
  if (soloLectura_) {
    Derechos.Modificar = false;
    Derechos.Alta = false;
    Derechos.Eliminar = false;
  }
  // Both copies are taken before MostrarBloqueo starts to overwrite Derechos.Modificar; they are
  // what it works the right out from again when a note is unlocked.
  PuedeModificar = Derechos.Modificar;
  derechosUsuario_ = Derechos;
  TfrmFicha::FormCreate();
  // Hiding btnBorrar also blocks the deletion itself, since btnBorrarClick returns when the button
  // is hidden.
  if (soloLectura_) {
    btnNou->hide();
    btnGuardar->hide();
    btnBorrar->hide();
  }
}

// Returns 0 alike for a closed dataset, a missing field and a null value, so callers compare with
// 0 to ask whether something is set.
qint64 TfrmCompras_Albaran::Entero(const char* campo) const {
  TField* f = cdsDatos->Active() ? cdsDatos->FindField(QString::fromLatin1(campo)) : nullptr;
  return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

void TfrmCompras_Albaran::PonerEnEdicion() {
  // Acts only on a record being browsed. During an insert or an edit it does nothing, so it can be
  // called before each change without checking the state.
  if (cdsDatos->Active() && cdsDatos->State() == TDataSetState::dsBrowse && !cdsDatos->IsEmpty()) cdsDatos->Edit();
}

bool TfrmCompras_Albaran::HayFilas() const { return cdsLineas->Active() && !cdsLineas->IsEmpty(); }

bool TfrmCompras_Albaran::HayProveedorYGrupo() { return HayProveedorYGrupoCompra(Entero("ALB_PRV_ID"), Entero("ALB_PRG_ID")); }

// --- related data ------------------------------------------------------------------------------

void TfrmCompras_Albaran::PrepararTemporales() {
  // A note without an id of its own yet filters by 0. Guardar calls this again once the header is
  // saved, when the id may be a new one.
  const QVariant clave = Clave() > 0 ? QVariant(Clave()) : QVariant(qint64(0));
  tmpLineas->ValorFiltre = clave;
  tmpEntradas->ValorFiltre = clave;
}

// Rebuilds what depends on the loaded header, and the order counts: the filter values are set
// before Omplir, the copies are filled before ReabrirLineas reads them, and MostrarBloqueo comes
// last because it decides the modify right and, from it, the buttons.
void TfrmCompras_Albaran::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  if (TField* f = cdsDatos->FindField(QStringLiteral("ALB_PRV_ID"))) f->OnChange = [this](TField&) { CambioProveedor(); };
  if (TField* f = cdsDatos->FindField(QStringLiteral("ALB_PRG_ID"))) f->OnChange = [this](TField&) { CambioGrupo(); };
  // These are the accepted values that AceptarCambioCabecera goes back to when it refuses a
  // change, so they must be noted again with each load.
  proveedorPrevio_ = cdsDatos->FieldByName(QStringLiteral("ALB_PRV_ID"))->Value();
  grupoPrevio_ = cdsDatos->FieldByName(QStringLiteral("ALB_PRG_ID"))->Value();
  const QString cn = Conexion();
  int facturas = 0, pendientes = 0;
  if (Clave() > 0) {
    // The left join gives a line without invoice one row with a null FLI_ID. With 4 lines, two on
    // invoice 12, one on 13 and one on none, the result is 2 invoices and 1 pending line. COALESCE
    // turns the null sum of a note without lines into 0.
    QSqlQuery q = Ejecutar(cn,
                           QStringLiteral("SELECT COUNT(DISTINCT F.FLI_FAC_ID), COALESCE(SUM(IIF(F.FLI_ID IS NULL, 1, 0)), 0) "
                                          "FROM CO_ALB_LINEAS L LEFT JOIN CO_FAC_LINEAS F ON F.FLI_ALI_ID = L.ALI_ID "
                                          "WHERE L.ALI_ALB_ID = ?"),
                           {Clave()});
    if (q.next()) {
      facturas = q.value(0).toInt();
      pendientes = q.value(1).toInt();
    }
  }
  // A new note shows no state. The test on `facturas` keeps a note without lines, where both
  // counts are 0, from reading as invoiced; a partly invoiced note still reads as pending,
  // although its invoices can be opened.
  lblEstado->setText(Clave() <= 0 ? QString() : pendientes == 0 && facturas > 0 ? _("Facturado") : _("Pendiente Facturar"));
  btnVerFactura->setEnabled(facturas > 0 && HayFicha(QStringLiteral("TfrmCompras_Facturas")));
  FiltrarProveedores();
  CargarGrupos();
  PrepararTemporales();
  tmpLineas->Omplir();
  tmpEntradas->Omplir();
  ReabrirLineas();
  bool validar = false;
  // Validation is offered only when the current location is IdRubOptica and one of its shops has a
  // saved entry with ALE_VALIDAR_STOCK at 1. The count reads the real table, so entries of the
  // session not saved yet do not enable the button.
  if (IdUbicacion == IdRubOptica && Clave() > 0) {
    QSqlQuery q = Ejecutar(cn,
                           QStringLiteral("SELECT COUNT(*) FROM CO_ALI_ENTRADAS E JOIN AX_EMPRESAS EM ON EM.ID = E.ALE_EMP_ID "
                                          "WHERE E.ALE_ALB_ID = ? AND E.ALE_VALIDAR_STOCK = 1 AND EM.EMP_RUB_ID = ?"),
                           {Clave(), IdUbicacion});
    validar = q.next() && q.value(0).toInt() > 0;
  }
  btnValidar->setEnabled(validar);
  // The lens stock entry belongs to type 2; CambioGrupo repeats this test when the type is changed
  // by hand.
  btnStockLentes->setVisible(Entero("ALB_PRG_ID") == 2);
  MostrarBloqueo();
}

// Gives a new note today's date, the current employee and an open lock. Supplier and type are not
// set here: they are chosen on the card or come from an order or a returned note.
void TfrmCompras_Albaran::cdsDatosAfterInsert() {
  cdsDatos->FieldByName(QStringLiteral("ALB_FECHA"))->SetValue(Hoy());
  cdsDatos->FieldByName(QStringLiteral("ALB_EPL_ID"))->SetValue(IdEmpleado);
  cdsDatos->FieldByName(QStringLiteral("ALB_CERRADO"))->SetValue(0);
  TfrmFicha::cdsDatosAfterInsert();
}

void TfrmCompras_Albaran::FiltrarProveedores() {
  // A hidden supplier still shows on an old note.
  FiltrarProveedoresCompra(cdsProveedores, Entero("ALB_PRV_ID"));
}

void TfrmCompras_Albaran::CargarGrupos() {
  // New parameter values take effect only when the query is opened again. A note without supplier
  // or type passes 0 for them.
  cdsGrups->Close();
  cdsGrups->ParamByName(QStringLiteral("PRG")).SetValue(Entero("ALB_PRG_ID"));
  cdsGrups->ParamByName(QStringLiteral("PRV")).SetValue(Entero("ALB_PRV_ID"));
  cdsGrups->ParamByName(QStringLiteral("PRV2")).SetValue(Entero("ALB_PRV_ID"));
  cdsGrups->Open();
}

// Runs when the field already holds the new value. If the note has rows and the previous value was
// another one, it puts that one back, warns and returns false: with 7 before and 9 typed, the
// field returns to 7. Otherwise the new value becomes the one to go back to. A null previous value
// lets the change through even with rows, so an empty header field can still be filled.
bool TfrmCompras_Albaran::AceptarCambioCabecera(const char* campo, QVariant& previo, const QString& aviso) {
  TField* f = cdsDatos->FieldByName(QString::fromLatin1(campo));
  if (HayFilas() && !previo.isNull() && previo != f->Value()) {
    {
      // Writing the field fires its OnChange again, and the flag makes that nested call return at
      // once. Without it CambioProveedor would take the restored supplier as an accepted change
      // and go on to clear the type.
      QScopedValueRollback<bool> r(revirtiendo_, true);
      f->SetValue(previo);
    }
    MostrarAviso(aviso);
    return false;
  }
  previo = f->Value();
  return true;
}

void TfrmCompras_Albaran::CambioProveedor() {
  if (revirtiendo_ ||
      !AceptarCambioCabecera("ALB_PRV_ID", proveedorPrevio_,
                             _("No puede modificar el Proveedor del Albarán si hay Productos entrados") + SaltosLinea(1) +
                                 _("si desea modificar el Proveedor, borre primero los productos existentes")))
    return;
  // The types on offer depend on the supplier, so the old choice is dropped. This has to come
  // before CargarGrupos, which passes the note's type as :PRG and would otherwise keep the old
  // type in the new supplier's list.
  cdsDatos->FieldByName(QStringLiteral("ALB_PRG_ID"))->Clear();
  FiltrarProveedores();
  CargarGrupos();
}

void TfrmCompras_Albaran::CambioGrupo() {
  if (revirtiendo_ ||
      !AceptarCambioCabecera("ALB_PRG_ID", grupoPrevio_,
                             _("No puede modificar el Tipo de Productos del Albarán si hay Productos entrados") +
                                 SaltosLinea(1) + _("si desea modificar el Tipo, borre primero los productos existentes")))
    return;
  btnStockLentes->setVisible(Entero("ALB_PRG_ID") == 2);
}

// --- lines -------------------------------------------------------------------------------------

void TfrmCompras_Albaran::ReabrirLineas(bool ultima) {
  // The place is kept by position, not by key. If row 5 of 5 has gone, 5 is beyond the 4 rows left
  // and the cursor stays where Open put it. `ultima` overrides this and goes to the end.
  const int fila = cdsLineas->Active() ? cdsLineas->RecNo() : 0;
  cdsLineas->Close();
  cdsLineas->ParamByName(QStringLiteral("SESION")).SetValue(tmpLineas->Sessio());
  cdsLineas->Open();
  ConectarLineas();
  if (ultima) cdsLineas->Last();
  else if (fila > 0 && fila <= cdsLineas->RecordCount()) cdsLineas->SetRecNo(fila);
  ActivarBotones();
}

TfrmFicha::TAlGuardar TfrmCompras_Albaran::AlCambiarLineas() {
  // The windows that receive this callback can outlive the note, so it holds a guarded pointer and
  // does nothing once the note is gone.
  return [yo = QPointer<TfrmCompras_Albaran>(this)] {
    if (!yo) return;
    // Those windows write to the session's tables and not to the header; putting the header in
    // edit makes the note itself count as being changed.
    yo->PonerEnEdicion();
    yo->ReabrirLineas();
  };
}

void TfrmCompras_Albaran::ConectarLineas() {
  static const std::pair<const char*, const char*> kColumnas[] = {
      {"PRS_SUBGRUPO", "Categoría"}, {"MAR_MARCA", "Marca"}, {"ALI_PRD_ID", "Código"},
      {"ALI_NOMBRE", "Nombre Producto"}, {"ALI_MARGEN_COMERCIAL", "Margen"}, {"ALE_UNIDADES", "Uds."},
      {"ALI_IVA", "IVA"}, {"ALI_REC_EQ", "Rec. Eq."}, {"ALI_DTO_COMPRA", "Dto."}, {"ALI_PVP", "PVP"},
      {"ALI_PVC", "Coste"}, {"EMP_NOMBRE_COMERCIAL", "Óptica"}};
  // Visibility is set from nothing after each opening, so a field added to kSelectLineas stays out
  // of the grid until it is listed in kColumnas.
  for (int i = 0; i < cdsLineas->FieldCount(); ++i) cdsLineas->Fields(i)->SetVisible(false);
  for (const auto& [campo, titulo] : kColumnas)
    if (TField* f = cdsLineas->FindField(QString::fromLatin1(campo))) {
      f->SetVisible(true);
      f->SetDisplayLabel(_(titulo));
    }
  // Cost columns only for who may see costs: a hidden field is no column of the grid.
  const bool costes = NivelConfig("CFG_PRECIOS_COSTE_NIV_ID_ACCES");
  // Must follow the loop above, which has just made the listed columns visible. The sale price
  // ALI_PVP is not among the costs and stays in view.
  for (const char* c : {"ALI_MARGEN_COMERCIAL", "ALI_IVA", "ALI_REC_EQ", "ALI_DTO_COMPRA", "ALI_PVC"})
    cdsLineas->FieldByName(QString::fromLatin1(c))->SetVisible(costes);
  // The grid is wired once, on the first opening. Doing it again on later ones would undo the
  // column order and widths the user has changed in the meantime.
  if (gridProductos->DataSet() != cdsLineas) {
    gridProductos->SetEditable(false);
    gridProductos->SetDataSet(cdsLineas);
    // `pos` advances only for columns the grid has, so the order has no gaps. Without the cost
    // columns, ALI_NOMBRE gets 3, ALE_UNIDADES 4, ALI_PVP 5 and EMP_NOMBRE_COMERCIAL 6.
    int pos = 0;
    for (const auto& [campo, titulo] : kColumnas) {
      Q_UNUSED(titulo);
      if (gridProductos->Columna(QString::fromLatin1(campo)) >= 0)
        gridProductos->MoverColumna(QString::fromLatin1(campo), pos++);
    }
    gridProductos->AnadirResumen(QStringLiteral("ALE_UNIDADES"), TTipoResumen::Suma);
    QSettings s(QStringLiteral("Brivo"), QStringLiteral("Lentora"));
    // The product code is hidden only while there is no stored layout; afterwards the user's own
    // choice of columns stands.
    if (!gridProductos->CargarLayout(s, QStringLiteral("Grids/Albaran")))
      gridProductos->MostrarColumna(QStringLiteral("ALI_PRD_ID"), false);
    // Entries marked deleted and movements waiting for validation stand out.
    gridProductos->Modelo()->AlColorear = [this](int fila, int, QColor& fondo, QColor& texto) {
      // The grid can ask for the colour of a row while ReabrirLineas has the dataset closed, or of
      // a row that the new, shorter result no longer has.
      if (!cdsLineas->Active() || fila < 0 || fila >= cdsLineas->RecordCount()) return;
      // The deleted mark is tested first, so an entry that is both deleted and waiting for
      // validation shows red.
      if (cdsLineas->ValueAt(fila, cdsLineas->FieldByName(QStringLiteral("ALE_OCULTO"))->Index()).toInt() == 1) {
        fondo = Qt::red;
        texto = Qt::white;
      } else if (cdsLineas->ValueAt(fila, cdsLineas->FieldByName(QStringLiteral("ALE_VALIDAR_STOCK"))->Index()).toInt() == 1) {
        fondo = QColor(0, 255, 0);
      } else {
        fondo = Qt::white;
      }
    };
  }
}

void TfrmCompras_Albaran::ActivarBotones() {
  // A note being inserted can be filled in even without the modify right, which a locked note also
  // lacks. btnAnadirPedidoClick and btnStockMinimoClick repeat this same test.
  const bool puede = Derechos.Modificar || cdsDatos->State() == TDataSetState::dsInsert;
  const bool alta = NivelConfig("CFG_PRODUCTOS_ALTA_NIV_ID");
  btnProducto_Existente->setEnabled(puede && alta && bool(Servicios().Productos.ElegirProductoFiltrado));
  btnProducto_Nuevo->setEnabled(puede && alta);
  // Does not ask for `puede`, so the entries of a locked note can still be opened.
  btnProducto_Editar->setEnabled(HayFilas());
  btnProducto_CodigoBarras->setEnabled(puede && alta && dmProductos_Rutinas != nullptr);
  btnMas->setEnabled(puede && HayFilas());
  btnMenos->setEnabled(puede && HayFilas());
  btnProducto_Eliminar->setEnabled(puede && HayFilas());
  btnStockLentes->setEnabled(puede);
}

// Adds one entry to the session and returns the procedure's first output value, or 0 if it gives
// no row. The 15 values follow the procedure's parameter order; `pli` is the order line being
// received, null outside orders. Sign and prices go in as given, so turning units for a return is
// up to the caller. So are PonerEnEdicion and ReabrirLineas, which lets a batch call them once.
qint64 TfrmCompras_Albaran::Anadir(qint64 emp, const QVariant& pli, const QVariant& prd, int unidades,
                                   const QVariant& pvc, const QVariant& pvp, const QVariant& iva,
                                   const QVariant& recEq, const QVariant& dtoCompra, const QVariant& margen,
                                   const QVariant& dto1, const QVariant& dto2, const QVariant& dto3) {
  PrepararTemporales();
  QSqlQuery q = Ejecutar(Conexion(),
                         QStringLiteral("EXECUTE PROCEDURE TM_ALI_Anadir(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {tmpLineas->Sessio(), emp, Clave(), pli, prd, unidades, pvc, pvp, iva, recEq, dtoCompra, margen,
                          dto1, dto2, dto3});
  return q.next() ? q.value(0).toLongLong() : 0;
}

// Adds a catalogue product with the prices this note's supplier has for it and returns what Anadir
// gives back. An unknown product id returns 0 before the header or the session has been touched.
qint64 TfrmCompras_Albaran::AnadirProducto(qint64 PRD_ID, int Unidades) {
  QSqlQuery q = Ejecutar(Conexion(),
                         QStringLiteral("SELECT P.*, A.PPA_PVC, A.PPA_PVP, M.MAR_DTO_COMPRA FROM PR_PRODUCTOS P "
                                        "LEFT JOIN PR_PRD_PRV_ALTERNATIVO A ON A.PPA_PRD_ID = P.ID AND A.PPA_PRV_ID = ? "
                                        "LEFT JOIN PR_MARCAS M ON M.ID = P.PRD_MAR_ID WHERE P.ID = ?"),
                         {Entero("ALB_PRV_ID"), PRD_ID});
  if (!q.next()) return 0;
  const QSqlRecord r = q.record();
  // Only positive units are turned: 5 becomes -5, and -5 stays as it is.
  if (ModoDevolucion && Unidades > 0) Unidades = -Unidades;
  // The supplier's alternative amount wins unless it is zero: 0 against the product's own 42.50
  // gives 42.50. Cost and sale price are decided separately, so one can be the alternative and the
  // other the product's own.
  auto importe = [&](const char* alternativo, const char* propio) {
    const Money a = VariantAMoneda(r.value(QString::fromLatin1(alternativo)));
    return a.IsZero() ? VariantAMoneda(r.value(QString::fromLatin1(propio))) : a;
  };
  std::optional<Money> pvc = importe("PPA_PVC", "PRD_PVC"), pvp = importe("PPA_PVP", "PRD_PVP");
  std::optional<double> margen;
  const QVariant ivaV = r.value(QStringLiteral("PRD_IVA"));
  std::optional<Money> iva = ivaV.isNull() ? std::nullopt : std::optional<Money>(VariantAMoneda(ivaV));
  QVariant margenV(0);
  // The margin is used only when it is what the calculation worked out, rounded to a whole number:
  // 37.6 is stored as 38. In the other cases it stays 0. The prices are sent on as they stand
  // after this call.
  if (CalcularImportsProducte(iva, pvc, pvp, margen).calculado == TImporteCalculado::Margen && margen)
    margenV = int(qRound64(*margen));
  // A product without brand, or a brand without a purchase discount, enters with a discount of 0.
  const QVariant dto = r.value(QStringLiteral("MAR_DTO_COMPRA"));
  PonerEnEdicion();
  const qint64 tmp = Anadir(Entero("ALB_EMP_ID"), Nulo(), PRD_ID, Unidades, pvc ? QVariant(pvc->ToPlainString()) : QVariant(0),
                            pvp ? QVariant(pvp->ToPlainString()) : QVariant(0), ivaV, r.value(QStringLiteral("PRD_REC_EQ")),
                            dto.isNull() ? QVariant(0) : dto, margenV, r.value(QStringLiteral("PRD_DTO1")),
                            r.value(QStringLiteral("PRD_DTO2")), r.value(QStringLiteral("PRD_DTO3")));
  ReabrirLineas(true);
  return tmp;
}

// Brings the pending lines of an order into this note. A line of 10 units with 4 already received
// on saved notes enters with 6. Receiving the same order again adds nothing for the lines this
// session holds. Units are not turned for returns here, as Anadir is called directly.
void TfrmCompras_Albaran::RecibirPedido(qint64 PED_ID) {
  if (!cdsDatos->Active()) return;
  // Lines with units the saved notes did not receive yet and this note does not hold yet; a
  // line comes with the units still pending, not all it ordered.
  QSqlQuery q = Ejecutar(
      Conexion(),
      QStringLiteral("SELECT L.*, R.PENDIENTES, P.PED_NUMERO, M.MAR_DTO_COMPRA FROM CO_PED_LINEAS L "
                     "JOIN CO_PLI_PENDIENTES R ON R.PLI_ID = L.PLI_ID JOIN CO_PEDIDOS P ON P.PED_ID = L.PLI_PED_ID "
                     "LEFT JOIN PR_MARCAS M ON M.ID = L.PLI_MAR_ID WHERE L.PLI_PED_ID = ? AND R.PENDIENTES > 0 "
                     "AND NOT EXISTS (SELECT 1 FROM TM_ALB_LINEAS T WHERE T.TMP_SESION = ? AND T.ALI_PLI_ID = L.PLI_ID) "
                     "ORDER BY L.PLI_ID"),
      {PED_ID, tmpLineas->Sessio()});
  bool primera = true;
  while (q.next()) {
    const QSqlRecord r = q.record();
    // The header is completed once, from the first line, and only where it is empty, so a second
    // order does not change the concept, supplier or type taken from the first.
    if (primera) {
      primera = false;
      PonerEnEdicion();
      TField* concepto = cdsDatos->FieldByName(QStringLiteral("ALB_CONCEPTO"));
      if (concepto->AsString().isEmpty())
        concepto->SetAsString((_("Pedido nº ") + r.value(QStringLiteral("PED_NUMERO")).toString()).left(50));
      // Supplier before type again: setting it runs CambioProveedor, which clears the type, and
      // the next line then finds it empty and takes the order's.
      if (Entero("ALB_PRV_ID") == 0) cdsDatos->FieldByName(QStringLiteral("ALB_PRV_ID"))->SetValue(r.value(QStringLiteral("PLI_PRV_ID")));
      if (Entero("ALB_PRG_ID") == 0) cdsDatos->FieldByName(QStringLiteral("ALB_PRG_ID"))->SetValue(r.value(QStringLiteral("PLI_PRG_ID")));
    }
    const QVariant dto = r.value(QStringLiteral("MAR_DTO_COMPRA"));
    Anadir(Entero("ALB_EMP_ID"), r.value(QStringLiteral("PLI_ID")), r.value(QStringLiteral("PLI_PRD_ID")),
           r.value(QStringLiteral("PENDIENTES")).toInt(), r.value(QStringLiteral("PLI_PVC")),
           r.value(QStringLiteral("PLI_PVP")), r.value(QStringLiteral("PLI_IVA")), r.value(QStringLiteral("PLI_REC_EQ")),
           dto.isNull() ? QVariant(0) : dto, r.value(QStringLiteral("PLI_MARGEN_COMERCIAL")),
           r.value(QStringLiteral("PLI_DTO1")), r.value(QStringLiteral("PLI_DTO2")), r.value(QStringLiteral("PLI_DTO3")));
  }
  ReabrirLineas(true);
}

void TfrmCompras_Albaran::RecibirPedidosPendientes(qint64 PRV_ID, qint64 PRG_ID) {
  // The ids are collected and the query is gone before RecibirPedido starts, since that runs its
  // own statements on the same connection and reopens the grid each time.
  QList<qint64> pedidos;
  {
    QSqlQuery q = Ejecutar(Conexion(),
                           QStringLiteral("SELECT P.PED_ID FROM CO_PEDIDOS P WHERE P.PED_PRV_ID = ? AND P.PED_PRG_ID = ? "
                                          "AND EXISTS (SELECT 1 FROM CO_PED_LINEAS L WHERE L.PLI_PED_ID = P.PED_ID "
                                          "AND EXISTS (SELECT 1 FROM CO_PLI_PENDIENTES R WHERE R.PLI_ID = L.PLI_ID "
                                          "AND R.PENDIENTES > 0)) "
                                          "ORDER BY P.PED_ID"),
                           {PRV_ID, PRG_ID});
    while (q.next()) pedidos << q.value(0).toLongLong();
  }
  for (qint64 p : pedidos) RecibirPedido(p);
  PonerEnEdicion();
  // Replaces the "Pedido nº" text that RecibirPedido took from the first order, as the note may
  // now gather several. It is also set when no pending order was found.
  cdsDatos->FieldByName(QStringLiteral("ALB_CONCEPTO"))->SetAsString(_("Pedidos"));
}

void TfrmCompras_Albaran::btnAnadirPedidoClick() {
  if (!cdsDatos->Active() || !(Derechos.Modificar || cdsDatos->State() == TDataSetState::dsInsert)) return;
  const qint64 grupo = Entero("ALB_PRG_ID"), proveedor = Entero("ALB_PRV_ID");
  // The order list is a separate window whose answer comes later; by then this card may have been
  // closed.
  QPointer<TfrmCompras_Albaran> yo(this);
  auto* l = TfrmGestion::CreateSeleccion<TfrmCompras_Pedidos_Gestion>(this, [yo](qint64 pedido) {
    if (yo) yo->RecibirPedido(pedido);
  });
  // A 0 in the header goes on as a null value, which means that supplier or type is not fixed yet.
  l->PrepararSeleccion(grupo != 0 ? QVariant(grupo) : QVariant(), proveedor != 0 ? QVariant(proveedor) : QVariant());
}

void TfrmCompras_Albaran::btnStockMinimoClick() {
  if (!cdsDatos->Active() || !(Derechos.Modificar || cdsDatos->State() == TDataSetState::dsInsert)) return;
  // The selection window works for one supplier and one type, so both must be set before it is
  // opened.
  if (Entero("ALB_PRV_ID") == 0) {
    MostrarAviso(_("Debe especificar el Proveedor del Albarán"));
    return;
  }
  if (Entero("ALB_PRG_ID") == 0) {
    MostrarAviso(_("Debe especificar el Tipo de Productos"));
    return;
  }
  QPointer<TfrmCompras_Albaran> yo(this);
  TfrmCompras_Albaranes_StockMinimo::CreateSeleccion(this, Entero("ALB_EMP_ID"), Entero("ALB_PRV_ID"), txtProveedor->text(),
                                                     Entero("ALB_PRG_ID"), cmbProductos->currentText(),
                                                     [yo](qint64 producto, int unidades) {
                                                       // Going through AnadirProducto, the units of each
                                                       // chosen product enter negative when the note is a
                                                       // return.
                                                       if (yo) yo->AnadirProducto(producto, unidades);
                                                     });
}

void TfrmCompras_Albaran::CambiarUnidades(int delta) {
  // btnMas stands for both directions, since ActivarBotones gives btnMas and btnMenos the same
  // condition.
  if (!HayFilas() || !btnMas->isEnabled()) return;
  const qint64 tmp = cdsLineas->FieldByName(QStringLiteral("TMP_ID"))->AsLargeInt();
  const int actual = cdsLineas->FieldByName(QStringLiteral("ALE_UNIDADES"))->AsInteger();
  // Both signs stop short of zero: 1 with a delta of -1 gives 0 and is refused, and so is -1 with
  // a delta of 1, while -3 with a delta of 1 becomes -2.
  const int nuevo = actual + delta;
  // One unit is the least a row holds (minus one in a return); "Eliminar Producto" takes it away.
  if ((actual > 0 && nuevo < 1) || (actual < 0 && nuevo > -1)) return;
  PonerEnEdicion();
  // TMP_MODIFICADO is set together with the value, as in the recovery of a deleted entry below;
  // another update of these working rows has to set it too.
  Ejecutar(Conexion(), QStringLiteral("UPDATE TM_ALI_ENTRADAS SET ALE_UNIDADES = ?, TMP_MODIFICADO = 1 WHERE TMP_ID = ?"),
           {nuevo, tmp});
  ReabrirLineas();
}

// The one button deletes and recovers: an entry with ALE_OCULTO at 1 is offered for recovery, and
// another is handed to TM_ALE_Borrar. The header is put in edit only after the user has confirmed,
// so declining leaves the note as it was.
void TfrmCompras_Albaran::btnProducto_EliminarClick() {
  if (!HayFilas() || !btnProducto_Eliminar->isEnabled()) return;
  const qint64 tmp = cdsLineas->FieldByName(QStringLiteral("TMP_ID"))->AsLargeInt();
  if (cdsLineas->FieldByName(QStringLiteral("ALE_OCULTO"))->AsInteger() == 1) {
    if (!Confirmar(_("¿ Desea recuperar esta Entrada marcada como borrada ?"))) return;
    PonerEnEdicion();
    Ejecutar(Conexion(), QStringLiteral("UPDATE TM_ALI_ENTRADAS SET ALE_OCULTO = 0, TMP_MODIFICADO = 1 WHERE TMP_ID = ?"), {tmp});
  } else {
    if (!Confirmar(_("¿ Está seguro que desea eliminar esta línea de Albarán ?"))) return;
    PonerEnEdicion();
    Ejecutar(Conexion(), QStringLiteral("EXECUTE PROCEDURE TM_ALE_Borrar(?)"), {tmp});
  }
  ReabrirLineas();
}

void TfrmCompras_Albaran::btnProducto_ExistenteClick() {
  // The right is asked for again here, so the method holds to it even when it is not called from
  // the button.
  if (!NivelConfig("CFG_PRODUCTOS_ALTA_NIV_ID") || !HayProveedorYGrupo()) return;
  if (!Servicios().Productos.ElegirProductoFiltrado) return;
  TFiltroElegirProducto filtro;
  filtro.grupo = int(Entero("ALB_PRG_ID"));
  filtro.proveedor = Entero("ALB_PRV_ID");
  QPointer<TfrmCompras_Albaran> yo(this);
  Servicios().Productos.ElegirProductoFiltrado(this, filtro, [yo](qint64 id, const QString&) {
    // A chosen product enters with one unit, which AnadirProducto turns into -1 on a return; the +
    // and - buttons change it afterwards.
    if (yo) yo->AnadirProducto(id, 1);
  });
}

void TfrmCompras_Albaran::btnProducto_CodigoBarrasClick() {
  if (!dmProductos_Rutinas || !btnProducto_CodigoBarras->isEnabled() || !HayProveedorYGrupo()) return;
  // Both variables are filled in by the search. Nothing is added when it returns false or leaves
  // the product at 0.
  qint64 producto = 0;
  int unidades = 1;
  if (dmProductos_Rutinas->BuscarProducteCodiBarres(Entero("ALB_EMP_ID"), Entero("ALB_PRG_ID"), 0, 0, Entero("ALB_PRV_ID"),
                                                    0, producto, unidades) &&
      producto != 0)
    AnadirProducto(producto, unidades);
}

// --- saving --------------------------------------------------------------------------------------

bool TfrmCompras_Albaran::Guardar(bool Preguntar) {
  // Once btnBorrarClick has deleted the note there is nothing left to store, and answering true
  // lets the callers go on without writing it back.
  if (borrado_) return true;
  const QString cn = Conexion();
  bool ok = false;
  QString error;
  {
    TRelojEspera espera;
    // The callers hear of the save once it is committed, never of one rolled back.
    QScopedValueRollback<TAlGuardar> sinAviso(AlGuardar, TAlGuardar());
    QScopedValueRollback<TAlGuardarClave> sinAvisoClave(AlGuardarClave, TAlGuardarClave());
    try {
      // Header, products, lines and entries share this transaction, which is committed only after
      // the last of them.
      TTransaccion t(cn);
      if (!TfrmFicha::Guardar(Preguntar)) {
        t.Rollback();
        return false;  // declined, refused by the check, or the header's failure already shown
      }
      // The header's save may have just given a new note its id; the filters are set again so that
      // lines and entries go under it and not under the 0 used until now.
      PrepararTemporales();
      // The procedure works on the session's rows, so it has to run before Desar takes them to the
      // real tables.
      Ejecutar(cn, QStringLiteral("EXECUTE PROCEDURE ALB_CrearProductos(?)"), {tmpLineas->Sessio()});
      // Lines before entries, because an entry refers to its line through ALE_ALI_ID.
      tmpLineas->Desar();
      tmpEntradas->Desar();
      t.Commit();
      ok = true;
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
  }
  // Shown outside the block above, once the busy cursor is gone. The typed data stays in the card
  // and the session.
  if (!ok) {
    MostrarError(_("No se ha podido guardar el Albarán.") + SaltosLinea(2) + error);
    return false;
  }
  // By now the two callbacks have been put back, so this is the one notice of the save, and it
  // carries the final key.
  AvisarGuardado(AlGuardar, AlGuardarClave, Clave());
  // The note is already committed here, so a failure to reread the grid is shown but does not turn
  // the result into false.
  try {
    ReabrirLineas();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
  return true;
}

// --- lock, validation, returns -------------------------------------------------------------------

void TfrmCompras_Albaran::MostrarBloqueo() {
  TRelojEspera espera;
  // A null ALB_CERRADO reads as 0 and therefore as an open note.
  const bool cerrado = Entero("ALB_CERRADO") == 1;
  if (cerrado) {
    btnCerrarAlbaran->setText(_("Cerrado"));
    // Tests the user's own right and not Derechos.Modificar, which is about to be switched off;
    // otherwise nobody could open a locked note again.
    btnCerrarAlbaran->setEnabled(PuedeModificar);
    btnCerrarAlbaran->setToolTip(PuedeModificar ? _("Albarán cerrado") + SaltosLinea(1) + _("Pulse aquí para abrirlo")
                                                : QString());
    Derechos.Modificar = false;
  } else {
    btnCerrarAlbaran->setText(_("Abierto"));
    btnCerrarAlbaran->setEnabled(true);
    btnCerrarAlbaran->setToolTip(_("Albarán abierto") + SaltosLinea(1) + _("Pulse aquí para cerrarlo"));
    // The user's add right, never more than the modify right the user holds.
    Derechos.Modificar = PuedeModificar && derechosUsuario_.Alta;
  }
  // Both calls read Derechos.Modificar, so they must come after the branch above has settled it.
  ActivarBotones();
  AplicarDerechos();
}

void TfrmCompras_Albaran::btnCerrarAlbaranClick() {
  // Checks the user's right and not the one the lock takes away, because this same method also
  // unlocks.
  if (soloLectura_ || !PuedeModificar) {
    MostrarAviso(_("No tiene permiso para modificar este albarán."));
    return;
  }
  if (!cdsDatos->Active()) return;
  const bool cerrado = Entero("ALB_CERRADO") == 1;
  if (!Confirmar(cerrado ? _("¿ Desea desbloquear este Albarán ?") : _("¿ Desea bloquear este Albarán ?"))) return;
  {
    // On a locked note Derechos.Modificar is false, which would stand in the way of the very
    // change that unlocks it. The right is lent for this block only, and its former value is back
    // before MostrarBloqueo works it out again.
    QScopedValueRollback<bool> derecho(Derechos.Modificar, true);
    PonerEnEdicion();
    cdsDatos->FieldByName(QStringLiteral("ALB_CERRADO"))->SetValue(cerrado ? 0 : 1);
    cdsDatos->Post();
    // Saves the whole note, so line changes still pending in the session are stored together with
    // the lock.
    Guardar(false);
  }
  MostrarBloqueo();
}

bool TfrmCompras_Albaran::ComprobarCierreAlbaran() {
  // Without the data module, or with the setting at 0, closing is not required and the check
  // passes.
  if (!dmData || dmData->Config().Valor(QStringLiteral("CFG_CIERRE_ALBARANES_COMPRA")).toInt() == 0) return true;
  if (Entero("ALB_CERRADO") == 1) return true;
  // Offers the lock through the same question as the button; the answer is then read from the
  // header, so declining it gives false.
  btnCerrarAlbaranClick();
  return Entero("ALB_CERRADO") == 1;
}

void TfrmCompras_Albaran::btnVerProveedorClick() {
  const qint64 prv = Entero("ALB_PRV_ID");
  if (prv == 0) return;
  TAperturaFicha a;
  a.propietario = this;
  a.id = prv;
  // The supplier names shown here come from the shared lookup, which has to be read again after a
  // supplier is changed.
  a.alGuardar = [] { if (dmData) if (TClientDataSet* p = dmData->Lookup(QStringLiteral("cdsProveedores"))) p->Refresh(); };
  ::AbrirFicha(QStringLiteral("TfrmProveedor"), a);
}

void TfrmCompras_Albaran::btnValidarClick() {
  // ALB_Validar is given the note's id and so works on what is stored, hence the save before it.
  if (!btnValidar->isEnabled() || !Guardar(true)) return;
  if (!Confirmar(_("¿ Desea Validar este Albarán ?"))) return;
  Ejecutar(Conexion(), QStringLiteral("EXECUTE PROCEDURE ALB_Validar(?, ?)"), {Clave(), IdUbicacion});
  // The procedure changes the stored note, so the working copies, the grid and the Validar button
  // are loaded afresh.
  RefrescarRelacionats();
}

void TfrmCompras_Albaran::btnDevolverPedidoClick() {
  // DevolverAlbaran copies from the real tables: the note must have an id and nothing left
  // unsaved, or the return would miss the latest changes.
  if (!Guardar(true) || Clave() <= 0 || HayCambios()) return;
  // The new card hangs from this card's parent, so closing this one does not take the return with
  // it.
  DevolverAlbaran(parentWidget(), nullptr, Clave());
}

void TfrmCompras_Albaran::btnBorrarClick() {
  if (btnBorrar->isHidden() || !btnBorrar->isEnabled() || !cdsDatos->Active()) return;
  if (!Confirmar(_("¿ Desea eliminar este Albarán ?"))) return;
  // A new note without an id has nothing stored to delete; its working rows go with the
  // destructor.
  if (cdsDatos->State() != TDataSetState::dsInsert || Clave() > 0)
    Ejecutar(Conexion(), QStringLiteral("EXECUTE PROCEDURE ALB_Borrar(?)"), {Clave()});
  // The deleted note is not offered for saving again.
  borrado_ = true;
  // The edit in progress is dropped first and the pending changes after it, so that closing finds
  // nothing to save.
  if (cdsDatos->Editing()) cdsDatos->Cancel();
  cdsDatos->CancelUpdates();
  // Tells whoever opened the card, such as a list, that the note has gone. An error there is
  // shown, and the window is still closed.
  if (AlGuardar) {
    try {
      AlGuardar();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  }
  CerrarConfirmando(false, false);
}

// --- invoices --------------------------------------------------------------------------------------

void TfrmCompras_Albaran::btnFacturarClick() {
  // The invoice takes the note by its id, so the note has to be stored first.
  if (!Guardar(true) || Clave() <= 0) return;
  TAperturaFicha a;
  a.propietario = this;
  // No id is set, so the card opens on a new invoice. The cast gives null when no card was opened
  // or it is of another class, and the note is then not added.
  if (auto* f = qobject_cast<TfrmCompras_Facturas*>(::AbrirFicha(QStringLiteral("TfrmCompras_Facturas"), a)))
    f->AnadirAlbaran(Clave());
}

void TfrmCompras_Albaran::btnVerFacturaClick() {
  if (Clave() <= 0) return;
  // A note can be split over several invoices: lines on invoices 12 and 13 open two cards.
  // DISTINCT avoids opening one card per line.
  QSqlQuery q = Ejecutar(Conexion(),
                         QStringLiteral("SELECT DISTINCT F.FLI_FAC_ID FROM CO_FAC_LINEAS F JOIN CO_ALB_LINEAS L "
                                        "ON L.ALI_ID = F.FLI_ALI_ID WHERE L.ALI_ALB_ID = ? ORDER BY 1"),
                         {Clave()});
  // The ids are read to the end before a card is opened, as the cards run queries of their own.
  QList<qint64> ids;
  while (q.next()) ids << q.value(0).toLongLong();
  for (qint64 id : ids) {
    TAperturaFicha a;
    a.propietario = this;
    a.id = id;
    ::AbrirFicha(QStringLiteral("TfrmCompras_Facturas"), a);
  }
}

// --- printing ------------------------------------------------------------------------------------

bool TfrmCompras_Albaran::Imprimir(bool Disenar) {
  // What is printed must be stored: the header is read from CO_ALBARANES further down, while the
  // lines come from the session.
  if (!Guardar(true) || Clave() <= 0 || HayCambios()) return false;
  // The result is not used. The query below reads the stored lock, and printing goes on only with
  // a closed note, even where the setting does not ask for closing.
  ComprobarCierreAlbaran();
  {
    QSqlQuery q = Ejecutar(Conexion(), QStringLiteral("SELECT ALB_CERRADO FROM CO_ALBARANES WHERE ALB_ID = ?"), {Clave()});
    if (!q.next()) return false;
    if (q.value(0).toInt() != 1) {
      btnCerrarAlbaranClick();
      if (Entero("ALB_CERRADO") != 1) return false;
    }
  }
  // Uses a dataset of its own, so the grid keeps its place. It leaves out entries marked as
  // deleted and sorts by shop before line.
  auto* impresion = new TClientDataSet(this);
  impresion->setObjectName(QStringLiteral("cdsImpresion"));
  impresion->SetConnectionName(Conexion());
  impresion->SetCommandText(QString::fromLatin1(kSelectLineas) +
                            QStringLiteral("AND E.ALE_OCULTO = 0 ORDER BY E.ALE_EMP_ID, L.ALI_ID"));
  // Runs on each way out, designer and exceptions included. The header query belongs to the card
  // and is only closed, while the lines dataset was made for this one printing and is disposed of.
  struct TCierre {
    TClientDataSet *a, *b;
    ~TCierre() {
      a->Close();
      b->deleteLater();
    }
  } cierre{qryCabecera, impresion};
  {
    TRelojEspera espera;
    qryCabecera->Close();
    qryCabecera->ParamByName(QStringLiteral("ALB_ID")).SetValue(Clave());
    qryCabecera->Open();
    impresion->ParamByName(QStringLiteral("SESION")).SetValue(tmpLineas->Sessio());
    impresion->Open();
  }
  const QString plantilla = QDir(CarpetaInformes()).filePath(QStringLiteral("Albaran.frf"));
  // The designer goes through the same saving and closing as a printout but opens just the
  // template, so no report is prepared.
  if (Disenar) {
    MostrarDisenador(plantilla);
    return true;
  }
  fuenteCabecera_ = std::make_unique<TfrxClientDataSetSource>(QStringLiteral("qryCabecera"), qryCabecera);
  fuenteLineas_ = std::make_unique<TfrxClientDataSetSource>(QStringLiteral("cdsImpresion"), impresion);
  TfrxReport informe;
  informe.RegistrarDatos(fuenteCabecera_.get());
  informe.RegistrarDatos(fuenteLineas_.get());
  informe.CargarPlantilla(plantilla);
  // The report is prepared here, while both datasets are still open.
  Vista = TfrxPreview::Mostrar(informe.Preparar(), windowTitle(), this);
  return true;
}

void TfrmCompras_Albaran::btnImprimirClick() {
  // Imprimir throws when a statement fails, and an exception must not leave a slot into Qt's event
  // loop.
  try {
    Imprimir(false);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void TfrmCompras_Albaran::btnDisenadorClick() {
  try {
    Imprimir(true);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void TfrmCompras_Albaran::btnStockLentesClick() {
  if (!btnStockLentes->isEnabled() || !HayProveedorYGrupo()) return;
  // The brand comes from the selected row when there are rows, and is asked for only on an empty
  // note.
  qint64 marca = 0;
  if (HayFilas()) {
    marca = cdsLineas->FieldByName(QStringLiteral("ALI_MAR_ID"))->AsLargeInt();
  } else {
    marca = ElegirMarcaStockLentes(Conexion(), Entero("ALB_PRV_ID"), this);
  }
  if (marca <= 0) {
    // With rows, no brand means the selected line lacks one, and the user is told. Without rows it
    // means that no brand was chosen, which needs no message.
    if (HayFilas()) MostrarAviso(_("La línea seleccionada no tiene Marca."));
    return;
  }
  // The stock window writes into this note's session, so the filters are set to the note's id
  // first; its changes come back through AlCambiarLineas.
  PrepararTemporales();
  TfrmCompras_A_Lentes_Stock::CreateAlbaran(this, AlCambiarLineas(), marca, Entero("ALB_EMP_ID"), Clave(),
                                            tmpLineas->Sessio());
}

void TfrmCompras_Albaran::btnEtiquetasClick() {
  // Labels are read from the stored note through "ALB_Etiquetas", so it has to be saved, keyed and
  // without pending changes.
  if (!Guardar(true) || Clave() <= 0 || HayCambios()) return;
  ComprobarCierreAlbaran();
  {
    QSqlQuery q = Ejecutar(Conexion(), QStringLiteral("SELECT ALB_CERRADO FROM CO_ALBARANES WHERE ALB_ID = ?"), {Clave()});
    if (!q.next()) return;
    // As in Imprimir, the stored lock decides: an open note is offered for closing, and without it
    // no labels come out.
    if (q.value(0).toInt() != 1) {
      btnCerrarAlbaranClick();
      if (Entero("ALB_CERRADO") != 1) return;
    }
  }
  if (!Servicios().Productos.ImprimirEtiquetasOptica) return;
  // The id and the connection name are copied, so the loader below keeps working on this note
  // without going back to the card.
  const qint64 albaran = Clave();
  const QString cn = Conexion();
  QWidget* vista = Servicios().Productos.ImprimirEtiquetasOptica(
      this, Derechos.PuedeGuardarPlantilla(), _("Imprimir Etiquetas"),
      [albaran, cn](TClientDataSet& etiquetas, const QVariant& optica, bool soloUna) {
        // Fills the label data for one choice of shop; `soloUna` is passed to the database as 1 or
        // 0.
        etiquetas.SetConnectionName(cn);
        etiquetas.SetCommandText(
            SelectEtiquetas(QStringLiteral("\"ALB_Etiquetas\"(:ALB_ID, :EMP_ID, :SOLO_UNA)"), VerCostesEtiquetas()));
        etiquetas.ParamByName(QStringLiteral("ALB_ID")).SetValue(albaran);
        etiquetas.ParamByName(QStringLiteral("EMP_ID")).SetValue(optica);
        etiquetas.ParamByName(QStringLiteral("SOLO_UNA")).SetValue(soloUna ? 1 : 0);
        TRelojEspera espera;
        etiquetas.Open();
      });
  // Becomes null when the service returned nothing or a window of another class.
  Vista = qobject_cast<TfrxPreview*>(vista);
}

// --- keys and supplier search --------------------------------------------------------------------

void TfrmCompras_Albaran::keyPressEvent(QKeyEvent* e) {
  // F5 does what the button does, under the same condition; with the button off, the key goes on
  // to the base class.
  if (e->key() == Qt::Key_F5 && btnProducto_CodigoBarras->isEnabled()) {
    try {
      btnProducto_CodigoBarrasClick();
    } catch (const std::exception& ex) {
      MostrarExcepcion(ex);
    }
    return;
  }
  TfrmFicha::keyPressEvent(e);
}

bool TfrmCompras_Albaran::eventFilter(QObject* o, QEvent* e) {
  // A double click on either supplier field opens the search. The event is consumed even on a
  // read-only card, where nothing opens.
  if ((o == txtProveedor_Codigo || o == txtProveedor) && e->type() == QEvent::MouseButtonDblClick) {
    if (!soloLectura_) buscarProveedor->Buscar();
    return true;
  }
  // An empty "Proveedor" on leaving the code field means that no supplier matches what it holds,
  // so the search is offered. The event is not consumed, because the field still needs it to
  // finish losing the focus.
  if (o == txtProveedor_Codigo && e->type() == QEvent::FocusOut && cdsDatos->Active() && !soloLectura_ &&
      cdsDatos->FieldByName(QStringLiteral("Proveedor"))->AsString().isEmpty()) {
    buscarProveedor->Buscar();
  }
  return TfrmFicha::eventFilter(o, e);
}
