/*
 * Edits a supplier's purchase order, a header row in CO_PEDIDOS with its lines in CO_PED_LINEAS,
 * and prints it, mails it as a PDF or hands it to an electronic channel. Lines are copied from a
 * product, a scanned barcode or the pending lines of a sale; the buttons that add them ask for a
 * supplier and a product group first. While code fills the order it raises Cargando, so the change
 * handlers of price and supplier neither recalculate nor clear what is being written. Printing and
 * sending save the order beforehand, because they read it back from the database. A second form
 * lists the sales that still have something to order and returns the chosen id through a callback.
 */
#include "purchasing/Compras_Pedidos.h"
#include "purchasing/Compras_P_Producto.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScopedValueRollback>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "dataset/Money.h"
#include "frame/admin/DatosOptica.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Correo.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Niveles.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Informe_Ganchos.h"
#include "products/Productos_Rutinas.h"
#include "purchasing/Compras_Cabecera.h"
#include "purchasing/fabricantes/Pedido_eMail.h"
#include "report/ClientDataSetSource.h"
#include "report/Export.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {

// A missing or null field gives no amount, which Calcular_PVP keeps apart from an amount of zero.
std::optional<Money> Importe(const TField* f) {
  if (!f || f->IsNull()) return std::nullopt;
  return VariantAMoneda(f->Value());
}

// A value put into a line column of its type (integer columns take rounded numbers).
void Poner(TField* f, const QVariant& v) {
  // Display-only columns are filled by the card itself.
  const bool soloLectura = f->ReadOnly();
  // The lock is lifted because ConectarLineas makes VTA_ID, CLI_NOMBRE_COMPLETO and PLI_NOMBRE
  // read-only for the user, yet code still has to write them.
  f->SetReadOnly(false);
  // Puts the lock back on whatever way out is taken: the early return for a null, the normal end
  // or an exception from SetValue.
  struct TRestaurar {
    TField* f;
    bool b;
    ~TRestaurar() { f->SetReadOnly(b); }
  } restaurar{f, soloLectura};
  // A null must stay null: the conversions below would turn it into 0.
  if (v.isNull()) {
    f->Clear();
    return;
  }
  switch (f->DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
      // Rounds to the nearest whole number instead of cutting off: 2.4 is stored as 2 and 2.6 as
      // 3.
      f->SetValue(int(qRound64(v.toDouble())));
      break;
    case TFieldType::ftLargeint:
      // Large integers do not go through double, which is exact only up to 2^53 and could alter a
      // long key.
      f->SetValue(v.toLongLong());
      break;
    default:
      f->SetValue(v);
  }
}

// Line columns that are not the product's or the sale line's attributes.
const QStringList kPropias = {"PLI_ID", "PLI_EMP_ID", "PLI_PED_ID", "PLI_VPR_ID", "PLI_PRD_ID", "PLI_UNIDADES",
                              "PLI_DTO_COMPRA"};

// Midnight of the current day, so a date column filled with it carries no time of day.
QDateTime Hoy() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }

// A new line takes the attributes of a product or a sale line: the column of the same name
// after the prefix (PRD_, VPR_), but for the line's own columns and `fuera`.
void CopiarAtributos(TClientDataSet* lineas, const QSqlRecord& r, const QString& prefijo, const QStringList& fuera) {
  for (int i = 0; i < lineas->FieldCount(); ++i) {
    TField* f = lineas->Fields(i);
    const QString n = f->FieldName();
    // Three kinds of column are passed over: those outside the update, the line's own keys, units
    // and discount in kPropias, and those the caller names in fuera. The callers set some of these
    // by hand afterwards.
    if (!f->InUpdate() || kPropias.contains(n) || fuera.contains(n)) continue;
    // mid(4) drops the four characters of "PLI_": with the prefix VPR_, PLI_IVA reads VPR_IVA. A
    // line column without a counterpart keeps the value it has, for example a default from
    // NuevaLinea; one whose counterpart is null is cleared by Poner.
    const int c = r.indexOf(prefijo + n.mid(4));
    if (c >= 0) Poner(f, r.value(c));
  }
}

}  // namespace

// --- construction ------------------------------------------------------------------------------

TfrmCompras_Pedidos::TfrmCompras_Pedidos(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(QStringLiteral("frmCompras_Pedidos"));
  setWindowTitle(_("Pedidos"));
  TablaHistorico = 27;
  // Shown before the base takes the card's designed buttons: the rights hide them again when
  // the user may not print.
  btnDisenador->show();
  btnImprimir->show();
  cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM CO_PEDIDOS WHERE PED_ID = :ID"));
  cdsDatos->SetUpdateTableName(QStringLiteral("CO_PEDIDOS"));
  spGeneraID.StoredProcName = QStringLiteral("CO_PEDIDOS_AutoInc");

  // The shared lookup tables may be absent, so each use below is guarded and the form is then
  // built without those lookup columns.
  TClientDataSet* proveedores = dmData ? dmData->Lookup(QStringLiteral("cdsProveedores")) : nullptr;
  TClientDataSet* grupos = dmData ? dmData->Lookup(QStringLiteral("cdsProductosGrupos")) : nullptr;
  if (proveedores)
    cdsDatos->AddLookupField(QStringLiteral("Proveedor"), TFieldType::ftString, QStringLiteral("PED_PRV_ID"),
                             proveedores, QStringLiteral("ID"), QStringLiteral("PRV_RAZON_SOCIAL"), 50);
  if (dmData && dmData->cdsEmpleados)
    cdsDatos->AddLookupField(QStringLiteral("Empleado"), TFieldType::ftString, QStringLiteral("PED_EPL_ID"),
                             dmData->cdsEmpleados, QStringLiteral("ID"), QStringLiteral("EPL_NOMBRE_COMPLETO"), 100);

  // The lines bring the sale number and the customer's name along PLI_VPR_ID. The joins are left
  // joins, so a line added from a product, which has no sale behind it, still appears with those
  // two columns empty.
  cdsLineas = NuevoDataSetFicha("cdsLineas", QStringLiteral(
      "SELECT L.*, V.ID AS VTA_ID, CAST(C.CLI_NOMBRE_COMPLETO AS VARCHAR(121)) AS CLI_NOMBRE_COMPLETO "
      "FROM CO_PED_LINEAS L LEFT JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.PLI_VPR_ID "
      "LEFT JOIN VT_VENTAS V ON V.ID = P.VPR_VTA_ID LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID "
      "WHERE L.PLI_PED_ID = :ID ORDER BY L.PLI_ID"));
  // The query joins four tables, so the table to write to and its key are named explicitly.
  cdsLineas->SetUpdateTableName(QStringLiteral("CO_PED_LINEAS"));
  cdsLineas->SetKeyFields(QStringLiteral("PLI_ID"));
  if (TClientDataSet* s = dmData ? dmData->Lookup(QStringLiteral("cdsProductosSubgrupos")) : nullptr)
    cdsLineas->AddLookupField(QStringLiteral("Subgrupo"), TFieldType::ftString, QStringLiteral("PLI_PRS_ID"), s,
                              QStringLiteral("ID"), QStringLiteral("PRS_SUBGRUPO"), 50);
  if (TClientDataSet* m = dmData ? dmData->Lookup(QStringLiteral("cdsMarcas")) : nullptr)
    cdsLineas->AddLookupField(QStringLiteral("Marca"), TFieldType::ftString, QStringLiteral("PLI_MAR_ID"), m,
                              QStringLiteral("ID"), QStringLiteral("MAR_MARCA"), 50);
  // The lines follow the header through PED_ID and PLI_PED_ID, and with cascading deletes they go
  // when their order is deleted.
  cdsDatos->AddDetail(cdsLineas, QStringLiteral("PED_ID"), QStringLiteral("PLI_PED_ID"));
  cdsDatos->SetCascadeDeletes(true);
  // Visibility, titles, locks and change handlers sit on the field objects, so they are set after
  // the data set opens and again after each reopening.
  cdsLineas->AfterOpen = [this](TClientDataSet&) { ConectarLineas(); };
  cdsLineas->OnNewRecord = [this](TClientDataSet&) { NuevaLinea(); };

  cdsGrups = new TClientDataSet(this);
  cdsGrups->setObjectName(QStringLiteral("cdsGrups"));
  // A cloned cursor shares the rows but has a filter of its own, so narrowing the groups to one
  // supplier in FiltrarGrupos leaves the shared table as it is for other forms. The supplier clone
  // below is separate for the same reason.
  if (grupos && grupos->Active()) cdsGrups->CloneCursor(grupos);
  cdsProveedores = new TClientDataSet(this);
  cdsProveedores->setObjectName(QStringLiteral("cdsProveedores"));
  if (proveedores && proveedores->Active()) cdsProveedores->CloneCursor(proveedores);

  // Header data for the printed order: the order, its supplier and its shop in one row. PED_ID is
  // set in Imprimir each time, just before opening.
  qryReport = NuevoDataSetFicha("qryReport", QStringLiteral(
      "SELECT P.PED_ID, P.PED_EMP_ID, P.PED_PRV_ID, P.PED_NUMERO, P.PED_FECHA, P.PED_CONCEPTO, "
      "V.PRV_NOMBRE_COMERCIAL, V.PRV_CUENTA, V.PRV_TELF_PEDIDOS_1, V.PRV_FAX_PEDIDOS, "
      "E.EMP_NOMBRE_COMERCIAL, E.EMP_DIRECCION, E.EMP_POBLACION, E.EMP_CODIGO_POSTAL, E.EMP_PROVINCIA, "
      "E.EMP_TELF_1, E.EMP_FAX FROM CO_PEDIDOS P LEFT JOIN PR_PROVEEDORES V ON V.ID = P.PED_PRV_ID "
      "LEFT JOIN AX_EMPRESAS E ON E.ID = P.PED_EMP_ID WHERE P.PED_ID = :PED_ID"));
  cdsImpresion = NuevoDataSetFicha("cdsImpresion", QStringLiteral("SELECT * FROM PED_Impresion(:PED_ID)"));

  buscarProveedor = new TWzBuscarFitxa(this);
  buscarProveedor->Titol = _("Buscar Proveedor");
  buscarProveedor->Dades = cdsProveedores;
  // The search hands its result to ProveedorElegido, which writes it into the header.
  buscarProveedor->OnSeleccionarRegistre = [this](QObject*, const QVariant& v) { ProveedorElegido(v); };

  // --- layout
  auto* l = new QVBoxLayout(Cuerpo());
  l->setContentsMargins(4, 4, 4, 4);
  const TCabeceraCompra cabecera = CrearCabeceraCompra(this, QStringLiteral("PED"), _("Nº Pedido"), cdsGrups);
  l->addLayout(cabecera.rejilla);

  auto* botones = new QHBoxLayout;
  l->addLayout(botones);
  auto boton = [&](const char* nombre, const QString& texto) { return BotonCompra(Cuerpo(), botones, nombre, texto); };
  btnProducto_Nuevo = boton("btnProducto_Nuevo", _("Añadir Nuevo Producto"));
  btnProducto_Editar = boton("btnProducto_Editar", _("Editar Producto"));
  btnProducto_Existente = boton("btnProducto_Existente", _("Añadir Producto Existente"));
  btnProducto_CodigoBarras = boton("btnProducto_CodigoBarras", _("Añadir Producto por Código de Barras"));
  btnAnadirVenta = boton("btnAnadirVenta", _("Añadir Venta"));
  btnProducto_Eliminar = boton("btnProducto_Eliminar", _("Eliminar Producto"));
  btnEMail = boton("btnEMail", _("Enviar por e-Mail"));
  btnEnviar_eMail = boton("btnEnviar_eMail", _("Pedido electrónico"));
  botones->addStretch(1);
  connect(btnProducto_Nuevo, &QToolButton::clicked, this, [this] {
    // Adding a product needs three things in turn: the right to change stock, the right to create
    // products, and a supplier and group in the header, since both are passed on to the new line.
    if (soloLectura_ || !NivelConfig("CFG_PRODUCTOS_ALTA_NIV_ID") || !HayProveedorYGrupo()) return;
    // Exceptions are caught inside the handler because Qt does not support letting them pass out
    // of a slot into its event loop.
    try {
      TfrmCompras_P_Producto::NuevaLinea(this, int(Entero("PED_PRG_ID")), cdsDatos, cdsLineas, Entero("PED_PRV_ID"));
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  });
  connect(btnProducto_Editar, &QToolButton::clicked, this, [this] {
    try {
      TfrmCompras_P_Producto::EditarLinea(this, cdsLineas, cdsDatos);
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  });
  connect(btnEnviar_eMail, &QToolButton::clicked, this, [this] {
    try {
      // True asks the user to confirm a first sending. An order that was sent before has its own
      // question either way.
      EnviarPedido_Internet(true);
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  });
  // Serves the handlers that take no arguments; the three buttons above pass arguments and so have
  // lambdas of their own.
  auto conectar = [this](QToolButton* b, void (TfrmCompras_Pedidos::*accion)()) { ConectarBotonCompra(this, b, accion); };
  conectar(btnProducto_Existente, &TfrmCompras_Pedidos::btnProducto_ExistenteClick);
  conectar(btnProducto_CodigoBarras, &TfrmCompras_Pedidos::btnProducto_CodigoBarrasClick);
  conectar(btnAnadirVenta, &TfrmCompras_Pedidos::btnAnadirVentaClick);
  conectar(btnProducto_Eliminar, &TfrmCompras_Pedidos::btnProducto_EliminarClick);
  conectar(btnEMail, &TfrmCompras_Pedidos::EnviarPedido_eMail);
  // These two buttons depend on services that may not be present. Their handlers test the same
  // conditions again before using them.
  btnProducto_CodigoBarras->setEnabled(dmProductos_Rutinas != nullptr);
  btnProducto_Existente->setEnabled(bool(Servicios().Productos.ElegirProductoFiltrado));

  gridPedidos = new TGridDatos(Cuerpo());
  gridPedidos->setObjectName(QStringLiteral("gridPedidos"));
  l->addWidget(gridPedidos, 1);
  resize(1000, 640);
}

TfrmCompras_Pedidos::~TfrmCompras_Pedidos() {
  // Removes an exported PDF whose path is still held. After a mailing there is none, as
  // EnviarPedido_eMail clears the path itself.
  if (!RutaPDF.isEmpty()) QFile::remove(RutaPDF);
  // The layout is stored only if the grid was given its data set; otherwise an order form that
  // never opened its lines could overwrite the user's saved columns with an empty arrangement.
  // ConectarLineas reads it back under the same name.
  if (gridPedidos && gridPedidos->DataSet()) {
    QSettings s(QStringLiteral("Brivo"), QStringLiteral("Mirandel"));
    gridPedidos->GuardarLayout(s, QStringLiteral("Pedidos"));
  }
}

void TfrmCompras_Pedidos::FormCreate() {
  // Set before anything else because ConectarLineas reads it when it decides whether the grid can
  // be edited.
  soloLectura_ = !NivelConfig("CFG_STOCK_MODIFICAR_NIV_ID");
  if (soloLectura_) {
    // The rights are lowered before the base FormCreate runs, so that it already works with the
    // reduced ones.
    Derechos.Modificar = false;
    Derechos.Alta = false;
    Derechos.Eliminar = false;
  }
  TfrmFicha::FormCreate();
  if (soloLectura_) {
    // Hidden after the base FormCreate, so nothing done there can bring the buttons back.
    btnNou->hide();
    btnGuardar->hide();
    btnBorrar->hide();
  }
}

qint64 TfrmCompras_Pedidos::Entero(const char* campo) const {
  // A missing field and a null both give 0, which the callers read as "not chosen", for example no
  // supplier yet.
  TField* f = cdsDatos->FindField(QString::fromLatin1(campo));
  return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

void TfrmCompras_Pedidos::PonerEnEdicion() {
  // Only a header being browsed is moved to edit. One already being inserted or edited keeps its
  // state, so this can be called before any write, and an empty data set is left alone.
  if (cdsDatos->Active() && cdsDatos->State() == TDataSetState::dsBrowse && !cdsDatos->IsEmpty()) cdsDatos->Edit();
}

// --- lines -------------------------------------------------------------------------------------

void TfrmCompras_Pedidos::ConectarLineas() {
  // The columns the user sees, in their default order from left to right: the loop that places
  // them in the grid follows this table.
  static const std::pair<const char*, const char*> kColumnas[] = {
      {"VTA_ID", "nº Venta"},       {"CLI_NOMBRE_COMPLETO", "Cliente"}, {"Subgrupo", "Subgrupo Productos"},
      {"Marca", "Marca"},           {"PLI_NOMBRE", "Nombre Producto"},  {"PLI_MARGEN_COMERCIAL", "Margen"},
      {"PLI_UNIDADES", "Uds."},     {"PLI_IVA", "IVA"},                 {"PLI_REC_EQ", "Rec. Eq."},
      {"PLI_DTO_COMPRA", "Dto."},   {"PLI_PVC", "Coste"},               {"PLI_PVP", "Venta"}};
  // Everything is hidden first and the listed columns shown again, so keys and attributes from L.*
  // do not turn up in the grid.
  for (int i = 0; i < cdsLineas->FieldCount(); ++i) cdsLineas->Fields(i)->SetVisible(false);
  for (const auto& [campo, titulo] : kColumnas)
    if (TField* f = cdsLineas->FindField(QString::fromLatin1(campo))) {
      f->SetVisible(true);
      f->SetDisplayLabel(_(titulo));
    }
  // Locked for the user only; Poner lifts the lock for a moment when a line is filled from a sale
  // or a product.
  for (const char* c : {"VTA_ID", "CLI_NOMBRE_COMPLETO", "PLI_NOMBRE"})
    cdsLineas->FieldByName(QString::fromLatin1(c))->SetReadOnly(true);
  // Changing the cost, the VAT or the margin recalculates the line. PLI_PVP gets no handler here,
  // so typing a sale price does not start a calculation by itself.
  for (const char* c : {"PLI_PVC", "PLI_IVA", "PLI_MARGEN_COMERCIAL"})
    cdsLineas->FieldByName(QString::fromLatin1(c))->OnChange = [this](TField&) { Calcular_PVP(); };
  // Cost columns only for who may see costs: a hidden field is no column of the grid, so no
  // stored layout shows it.
  const bool costes = NivelConfig("CFG_PRECIOS_COSTE_NIV_ID_ACCES");
  // Must come after the loop that shows the listed columns, which would otherwise reveal the costs
  // again. The total of units and the sale price stay visible to everyone.
  for (const char* c : {"PLI_MARGEN_COMERCIAL", "PLI_IVA", "PLI_REC_EQ", "PLI_DTO_COMPRA", "PLI_PVC"})
    cdsLineas->FieldByName(QString::fromLatin1(c))->SetVisible(costes);
  // The grid is bound once. When the lines are reopened this block is skipped, so the arrangement
  // the user has made in the meantime stays.
  if (gridPedidos->DataSet() != cdsLineas) {
    gridPedidos->SetEditable(!soloLectura_);
    gridPedidos->SetDataSet(cdsLineas);
    int pos = 0;
    for (const auto& [campo, titulo] : kColumnas) {
      Q_UNUSED(titulo);
      // Absent columns do not use up a position. With costs shown and both lookups present
      // PLI_UNIDADES lands on position 6; without the right to see costs PLI_MARGEN_COMERCIAL is
      // missing and it moves to 5.
      if (gridPedidos->Columna(QString::fromLatin1(campo)) >= 0) gridPedidos->MoverColumna(QString::fromLatin1(campo), pos++);
    }
    gridPedidos->AnadirResumen(QStringLiteral("PLI_UNIDADES"), TTipoResumen::Suma);
    QSettings s(QStringLiteral("Brivo"), QStringLiteral("Mirandel"));
    // Loaded last, so the user's stored layout wins over the default order set just above.
    gridPedidos->CargarLayout(s, QStringLiteral("Pedidos"));
  }

}

void TfrmCompras_Pedidos::NuevaLinea() {
  TProcedimientoClave clave;
  clave.StoredProcName = QStringLiteral("CO_PED_LINEAS_AutoInc");
  // The sequence number is spread over the locations so that keys made in different places do not
  // collide, provided IdUbicacion stays below MaxUbicaciones. If MaxUbicaciones were 100 and
  // IdUbicacion 3, sequence 12 would give 1203 and sequence 13 would give 1303.
  cdsLineas->FieldByName(QStringLiteral("PLI_ID"))->SetValue(clave.Ejecutar(cdsLineas->ConnectionName()) * MaxUbicaciones +
                                                             IdUbicacion);
  cdsLineas->FieldByName(QStringLiteral("PLI_EMP_ID"))->SetValue(IdOptica);
  // Ties the line to the header's key, which is the link the detail relation works with.
  cdsLineas->FieldByName(QStringLiteral("PLI_PED_ID"))->SetValue(cdsDatos->FieldByName(QStringLiteral("PED_ID"))->Value());
  // One unit is the starting value; AnadirProducto and PedirProductosVenta replace it after their
  // Append.
  cdsLineas->FieldByName(QStringLiteral("PLI_UNIDADES"))->SetValue(1);
  // These flags start as 0, not null, for lines whose source has no such column.
  for (const char* c : {"PLI_DERECHO", "PLI_IZQUIERDO", "PLI_LENT_DESHECHABLE"})
    cdsLineas->FieldByName(QString::fromLatin1(c))->SetValue(0);
}

void TfrmCompras_Pedidos::Calcular_PVP() {
  // Leaves while lines are being filled by code, when the prices copied must stay as they are, and
  // during its own run: writing the margin below fires OnChange and would enter here again. Writes
  // are possible only while the line is being edited.
  if (Cargando || calculando_ || !cdsLineas->Editing()) return;
  QScopedValueRollback<bool> enCalculo(calculando_, true);
  TField* fPvc = cdsLineas->FieldByName(QStringLiteral("PLI_PVC"));
  TField* fPvp = cdsLineas->FieldByName(QStringLiteral("PLI_PVP"));
  TField* fMargen = cdsLineas->FieldByName(QStringLiteral("PLI_MARGEN_COMERCIAL"));
  std::optional<Money> pvc = Importe(fPvc), pvp = Importe(fPvp);
  // A margin of 0 counts as no margin, the same as an empty one.
  const bool conMargen = !fMargen->IsNull() && fMargen->AsInteger() != 0;
  std::optional<double> margen = conMargen ? std::optional<double>(fMargen->AsInteger()) : std::nullopt;
  const bool conCoste = pvc && !pvc->IsZero();
  // Decides which of price and margin is derived. Cost 10 with margin 40 gives a new price; cost
  // 10, no margin and price 25 gives the margin; cost 0 with margin 40 empties the price; cost 10
  // with neither margin nor price changes nothing.
  if (conMargen && conCoste) {
    // The old price is dropped so that it becomes the unknown of the calculation.
    pvp.reset();
  } else if (!conMargen && conCoste && pvp && !pvp->IsZero()) {
    margen.reset();  // the sale price stays; the margin follows from it
  } else {
    if (conMargen) fPvp->Clear();  // a margin without a cost gives no price
    return;
  }
  // At this point the cost is known and exactly one of pvp and margen is empty. The result says
  // which of them was worked out, and just that one is written back.
  const TResultadoImportes r = CalcularImportsProducte(Importe(cdsLineas->FieldByName(QStringLiteral("PLI_IVA"))), pvc, pvp, margen);
  // A refused calculation shows its reason and leaves the fields of the line as they were.
  if (r.calculado == TImporteCalculado::Rechazado) {
    MostrarAviso(r.error);
    return;
  }
  if (r.calculado == TImporteCalculado::Venta && pvp) fPvp->SetAsMoney(*pvp);
  // The margin is kept as a whole number, so 39.6 is stored as 40 and the price the user gave is
  // not adjusted to match.
  if (r.calculado == TImporteCalculado::Margen && margen) fMargen->SetAsInteger(int(qRound64(*margen)));
}

// --- supplier and group --------------------------------------------------------------------------

void TfrmCompras_Pedidos::FiltrarGrupos() {
  if (!cdsGrups->Active()) return;
  QStringList condiciones;
  // With the header closed or without a supplier this is 0 and no condition is built, so the list
  // shows all groups.
  const qint64 prv = cdsDatos->Active() ? Entero("PED_PRV_ID") : 0;
  if (prv != 0 && cdsProveedores->Active()) {
    static const char* const kFlags[] = {"PRV_MONT", "PRV_CRIS", "PRV_LENT", "PRV_AUDI", "PRV_OTRO"};
    // The position of a flag is the id of its group: g = 2 reads PRV_CRIS. A supplier with
    // PRV_MONT and PRV_LENT set yields "(ID = 1) or (ID = 3)". The order of kFlags therefore has
    // to match the ids in the groups table.
    for (int g = 1; g <= 5; ++g)
      if (cdsProveedores->Lookup(QStringLiteral("ID"), prv, QString::fromLatin1(kFlags[g - 1])).toInt() > 0)
        condiciones << QStringLiteral("(ID = %1)").arg(g);
  }
  // The filter is switched off while its text changes and on again only if there is a condition. A
  // supplier with no flag set thus leaves the list complete instead of empty.
  cdsGrups->SetFiltered(false);
  cdsGrups->SetFilter(condiciones.join(QStringLiteral(" or ")));
  cdsGrups->SetFiltered(!condiciones.isEmpty());
}

void TfrmCompras_Pedidos::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  if (TField* f = cdsDatos->FindField(QStringLiteral("PED_PRV_ID")))
    f->OnChange = [this](TField&) {
      // While code fills the header the group must survive: PedirProductosVenta sets the supplier
      // and may find a group already there.
      if (Cargando) {
        FiltrarGrupos();
        return;
      }
      // A group chosen for the former supplier may be one the new supplier does not serve, so the
      // user has to choose again from the filtered list.
      cdsDatos->FieldByName(QStringLiteral("PED_PRG_ID"))->Clear();
      FiltrarGrupos();
    };
  // A hidden supplier still shows on an old order.
  FiltrarProveedoresCompra(cdsProveedores, Entero("PED_PRV_ID"));
  // Opening or moving to an order does not depend on the handler above, so the groups are filtered
  // here for the supplier the order already has.
  FiltrarGrupos();
}

void TfrmCompras_Pedidos::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  // A new order starts with today's date and the current employee, set after the base class has
  // done its own part.
  cdsDatos->FieldByName(QStringLiteral("PED_FECHA"))->SetValue(Hoy());
  cdsDatos->FieldByName(QStringLiteral("PED_EPL_ID"))->SetValue(IdEmpleado);
}

void TfrmCompras_Pedidos::BuscarProveedor() {
  if (soloLectura_) return;
  buscarProveedor->Buscar();
}

void TfrmCompras_Pedidos::ProveedorElegido(const QVariant& id) {
  // A null id means there is no supplier to take, and the header is not put into edit for nothing.
  if (id.isNull()) return;
  PonerEnEdicion();
  // This write fires the handler set in RefrescarRelacionats, which empties the group and filters
  // the list for the new supplier.
  cdsDatos->FieldByName(QStringLiteral("PED_PRV_ID"))->SetValue(id);
  activateWindow();
  raise();
  cmbProductos->setFocus();
}

bool TfrmCompras_Pedidos::HayProveedorYGrupo() { return HayProveedorYGrupoCompra(Entero("PED_PRV_ID"), Entero("PED_PRG_ID")); }

// --- adding lines --------------------------------------------------------------------------------

void TfrmCompras_Pedidos::AnadirProducto(qint64 PRD_ID, int Unidades) {
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName()));
  q.prepare(QStringLiteral("SELECT P.*, M.MAR_DTO_COMPRA FROM PR_PRODUCTOS P LEFT JOIN PR_MARCAS M ON M.ID = P.PRD_MAR_ID "
                           "WHERE P.ID = :ID"));
  q.bindValue(QStringLiteral(":ID"), PRD_ID);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // An id that matches no product adds no line and raises no error.
  if (!q.next()) return;
  // Line columns that are not taken from the product even if it has one of the same name after the
  // prefix.
  static const QStringList kFuera = {"PLI_MONT_ALTURA_LD", "PLI_MONT_ALTURA_LI", "PLI_LENT_FAMILIA", "PLI_LENT_REFERENCIA",
                                     "PLI_NOMBRE_GENERICO", "PLI_REF_FABRICANTE", "PLI_SUPLEMENTO_IMPORTE"};
  const QSqlRecord r = q.record();
  PonerEnEdicion();
  // Held up to the Post, so copying the cost, the VAT and the margin one after another does not
  // recalculate the product's sale price from a half-filled line. It goes back to its former value
  // even if something throws.
  QScopedValueRollback<bool> cargando(Cargando, true);
  // Append runs NuevaLinea, which gives the key, the shop and the defaults. What follows writes
  // over them, so this order matters.
  cdsLineas->Append();
  CopiarAtributos(cdsLineas, r, QStringLiteral("PRD_"), kFuera);
  cdsLineas->FieldByName(QStringLiteral("PLI_PRD_ID"))->SetValue(PRD_ID);
  cdsLineas->FieldByName(QStringLiteral("PLI_UNIDADES"))->SetValue(Unidades);
  // The purchase discount belongs to the brand, not the product. A product without a brand, or a
  // brand without a discount, gets 0 and not null.
  Poner(cdsLineas->FieldByName(QStringLiteral("PLI_DTO_COMPRA")), r.value(QStringLiteral("MAR_DTO_COMPRA")).isNull() ? QVariant(0) : r.value(QStringLiteral("MAR_DTO_COMPRA")));
  cdsLineas->Post();
}

void TfrmCompras_Pedidos::PedirProductosVenta(qint64 VTA_ID, qint64 PRV_ID, qint64 PRG_ID) {
  if (!cdsDatos->Active()) return;
  PonerEnEdicion();
  {
    // With Cargando up, setting the supplier does not clear the group.
    QScopedValueRollback<bool> cargando(Cargando, true);
    TField* concepto = cdsDatos->FieldByName(QStringLiteral("PED_CONCEPTO"));
    TField* numero = cdsDatos->FieldByName(QStringLiteral("PED_NUMERO"));
    // A VTA_ID of -1 stands for every sale of the shop, so there is no single number to name. For
    // sale 512 an empty concept becomes "Venta nº 512" and an empty number "P-512"; what the user
    // has typed stays.
    if (VTA_ID != -1 && concepto->AsString().isEmpty()) concepto->SetAsString(_("Venta nº ") + QString::number(VTA_ID));
    if (VTA_ID != -1 && numero->AsString().isEmpty()) numero->SetAsString(QStringLiteral("P-") + QString::number(VTA_ID));
    // A supplier or group already in the header is kept.
    if (Entero("PED_PRV_ID") == 0) cdsDatos->FieldByName(QStringLiteral("PED_PRV_ID"))->SetValue(PRV_ID);
    if (Entero("PED_PRG_ID") == 0) cdsDatos->FieldByName(QStringLiteral("PED_PRG_ID"))->SetValue(PRG_ID);
  }
  // Needed when the supplier was there before, since then its handler did not run.
  FiltrarGrupos();

  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName()));
  // Takes the lines of one sale, or of all sales of the order's shop when VTA_ID is -1, for the
  // given supplier and group. Hidden sales, those not marked as sales and those excluded from
  // follow-up are left out.
  q.prepare(QStringLiteral(
      "SELECT P.*, CAST(C.CLI_NOMBRE_COMPLETO AS VARCHAR(121)) AS CLI_NOMBRE_COMPLETO, V.ID AS VTA_ID, M.MAR_DTO_COMPRA "
      "FROM VT_PRODUCTOS P JOIN VT_VENTAS V ON V.ID = P.VPR_VTA_ID "
      "LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID LEFT JOIN PR_MARCAS M ON M.ID = P.VPR_MAR_ID "
      // Still to order: the one definition of a job line's state (state 0), shared with the job board.
      "JOIN AX_ENCARGOS_LINEAS S ON S.ID_LINEA = P.ID_LINEA AND S.ESTADO = 0 "
      "WHERE (P.VPR_VTA_ID = :VTA_ID OR (:VTA_ID2 = -1 AND V.ID_EMPRESA = :EMP_ID)) AND V.VTA_OCULTO = 0 "
      "AND V.VTA_VENTA = 1 AND COALESCE(V.VTA_ENCARGO_NO_SEGUIMIENTO, 0) = 0 AND P.VPR_PRV_ID = :PRV_ID "
      "AND P.VPR_PRG_ID = :PRG_ID ORDER BY P.VPR_VTA_ID, P.ID_LINEA"));
  // The same value is bound under two names because the query tests it in two places: once as the
  // sale's id and once against -1.
  q.bindValue(QStringLiteral(":VTA_ID"), VTA_ID);
  q.bindValue(QStringLiteral(":VTA_ID2"), VTA_ID);
  q.bindValue(QStringLiteral(":EMP_ID"), Entero("PED_EMP_ID"));
  q.bindValue(QStringLiteral(":PRV_ID"), PRV_ID);
  q.bindValue(QStringLiteral(":PRG_ID"), PRG_ID);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));

  // Lines already in this order, saved or not: a sale line is ordered once.
  QSet<qint64> yaPedidas;
  {
    // Reads the column by row number, so the current line of the grid does not move while the list
    // is gathered.
    const int iVpr = cdsLineas->FieldByName(QStringLiteral("PLI_VPR_ID"))->Index();
    for (int i = 0; i < cdsLineas->RecordCount(); ++i) {
      const QVariant v = cdsLineas->ValueAt(i, iVpr);
      // Lines added straight from a product have no sale line behind them and cannot clash.
      if (!v.isNull()) yaPedidas.insert(v.toLongLong());
    }
  }
  // PLI_PVC is kept out because the cost comes from VPR_PVO further down, not from the column of
  // the same name.
  static const QStringList kFuera = {"PLI_MONT_ALTURA_LD", "PLI_MONT_ALTURA_LI", "PLI_MARGEN_COMERCIAL", "PLI_DTO1",
                                     "PLI_DTO2", "PLI_DTO3", "PLI_NOMBRE_GENERICO", "PLI_SUPLEMENTO_IMPORTE", "PLI_PVC"};
  while (q.next()) {
    const QSqlRecord r = q.record();
    const qint64 linea = r.value(QStringLiteral("ID_LINEA")).toLongLong();
    if (yaPedidas.contains(linea)) continue;
    // Recorded at once, so a sale line that the joins return twice still gives one order line.
    yaPedidas.insert(linea);
    {
      // Covers one line from Append to Post and is released before events are processed, so
      // Cargando is not left raised while other code may run.
      QScopedValueRollback<bool> cargando(Cargando, true);
      cdsLineas->Append();
      CopiarAtributos(cdsLineas, r, QStringLiteral("VPR_"), kFuera);
      // This link is what marks the sale line as ordered: the search above reads it the next time
      // products of a sale are added.
      cdsLineas->FieldByName(QStringLiteral("PLI_VPR_ID"))->SetValue(linea);
      Poner(cdsLineas->FieldByName(QStringLiteral("PLI_PRD_ID")), r.value(QStringLiteral("VPR_PRD_ID")));
      Poner(cdsLineas->FieldByName(QStringLiteral("PLI_UNIDADES")), r.value(QStringLiteral("VPR_UNIDADES")));
      Poner(cdsLineas->FieldByName(QStringLiteral("PLI_PVC")), r.value(QStringLiteral("VPR_PVO")));
      const QVariant dto = r.value(QStringLiteral("MAR_DTO_COMPRA"));
      Poner(cdsLineas->FieldByName(QStringLiteral("PLI_DTO_COMPRA")), dto.isNull() ? QVariant(0) : dto);
      // The lines query joins these two in, but it is not run again here. They are written by hand
      // so that the new line shows its sale and customer at once.
      for (const char* c : {"VTA_ID", "CLI_NOMBRE_COMPLETO"})
        Poner(cdsLineas->FieldByName(QString::fromLatin1(c)), r.value(QString::fromLatin1(c)));
      cdsLineas->Post();
    }
    // Lets the window repaint between lines of a long sale. User input is held back, so nobody can
    // edit or close the order in the middle of the loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

void TfrmCompras_Pedidos::AnadirVentaSeleccionada(qint64 VTA_ID) {
  // Supplier and group are read when the sale is chosen, not when the list was opened.
  PedirProductosVenta(VTA_ID, Entero("PED_PRV_ID"), Entero("PED_PRG_ID"));
}

void TfrmCompras_Pedidos::btnAnadirVentaClick() {
  if (!HayProveedorYGrupo()) return;
  // The callback may arrive after this form has been closed; the QPointer is then null and the
  // choice is dropped. The product choice below is protected the same way.
  QPointer<TfrmCompras_Pedidos> yo(this);
  TfrmVentas_Sel_PtesPedir::CreateSeleccion(Entero("PED_PRG_ID"), Entero("PED_PRV_ID"), this, [yo](qint64 id) {
    if (yo) yo->AnadirVentaSeleccionada(id);
  });
}

void TfrmCompras_Pedidos::btnProducto_ExistenteClick() {
  if (!Servicios().Productos.ElegirProductoFiltrado || !HayProveedorYGrupo()) return;
  TFiltroElegirProducto filtro;
  filtro.grupo = int(Entero("PED_PRG_ID"));
  filtro.proveedor = Entero("PED_PRV_ID");
  QPointer<TfrmCompras_Pedidos> yo(this);
  Servicios().Productos.ElegirProductoFiltrado(this, filtro, [yo](qint64 id, const QString&) {
    if (yo) yo->ProductoSeleccionado(id);
  });
}

void TfrmCompras_Pedidos::btnProducto_CodigoBarrasClick() {
  if (!dmProductos_Rutinas || !HayProveedorYGrupo()) return;
  qint64 producto = 0;
  int unidades = 1;
  const qint64 grupo = Entero("PED_PRG_ID"), prv = Entero("PED_PRV_ID");
  // A line is added only if the barcode routine succeeds and also gives a product. Shop, group and
  // supplier come from the order.
  if (dmProductos_Rutinas->LlegirProducteCodiBarres(Entero("PED_EMP_ID"), grupo, 0, prv, 0, producto, unidades) &&
      producto != 0)
    AnadirProducto(producto, unidades);
}

void TfrmCompras_Pedidos::btnProducto_EliminarClick() {
  if (soloLectura_ || !cdsLineas->Active() || cdsLineas->IsEmpty()) return;
  if (!Confirmar(_("¿ Está seguro que desea eliminar esta línea de Pedido ?"))) return;
  if (cdsLineas->Editing()) cdsLineas->Cancel();
  if (cdsLineas->IsEmpty()) return;
  cdsLineas->Delete();
  PonerEnEdicion();
}

// --- printing and e-mail -------------------------------------------------------------------------

bool TfrmCompras_Pedidos::Imprimir(bool Disenar, bool PDF) {
  // The queries below read the database, so unsaved changes would be missing on paper. If saving
  // fails nothing is printed.
  if (!Guardar(true)) return false;
  if (Clave() <= 0) return false;
  // Closes both report queries on each way out from here, including an exception while opening or
  // preparing them.
  struct TCierre {
    TfrmCompras_Pedidos* f;
    ~TCierre() {
      f->qryReport->Close();
      f->cdsImpresion->Close();
    }
  } cierre{this};
  TfrxReport informe;
  {
    TRelojEspera espera;
    // Closed before the new key is set, so that Open runs the query for this order and does not
    // keep the rows of an earlier one.
    for (TClientDataSet* ds : {qryReport, cdsImpresion}) {
      ds->Close();
      ds->ParamByName(QStringLiteral("PED_ID")).SetValue(Clave());
      ds->Open();
    }
  }
  fuenteCabecera_ = std::make_unique<TfrxClientDataSetSource>(QStringLiteral("qryReport"), qryReport);
  fuenteLineas_ = std::make_unique<TfrxClientDataSetSource>(QStringLiteral("cdsImpresion"), cdsImpresion);
  const QString plantilla = QDir(CarpetaInformes()).filePath(QStringLiteral("Pedido.frf"));
  if (Disenar) {
    MostrarDisenador(plantilla);
    return true;
  }
  informe.RegistrarDatos(fuenteCabecera_.get());
  informe.RegistrarDatos(fuenteLineas_.get());
  informe.CargarPlantilla(plantilla);
  // The pages are built here, while both queries are still open. The preview receives finished
  // pages, so the closing of the data on return does not affect it.
  TfrxPreparedReport paginas = informe.Preparar();
  if (!PDF) {
    Vista = TfrxPreview::Mostrar(std::move(paginas), windowTitle(), this);
    return true;
  }
  // The previous PDF is deleted and its path cleared before the new one is made. If the export
  // then fails, RutaPDF is empty and does not point to an old order.
  if (!RutaPDF.isEmpty()) QFile::remove(RutaPDF);
  RutaPDF.clear();
  // Replacing the object also deletes the former temporary folder, as QTemporaryDir removes its
  // directory when destroyed.
  temporal_ = std::make_unique<QTemporaryDir>();
  if (!temporal_->isValid()) throw EMensajeUsuario(_("No se ha podido crear el archivo temporal del Pedido."));
  const QString ruta = temporal_->filePath(QStringLiteral("Pedido.pdf"));
  QString error;
  if (!ExportarPDFInforme(paginas, ruta, &error)) throw EMensajeUsuario(error);
  // Set only after a successful export, because EnviarPedido_eMail opens whatever this path names.
  RutaPDF = ruta;
  return true;
}

void TfrmCompras_Pedidos::btnImprimirClick() {
  // An error from saving, the template or the queries ends here as a message, as it must not leave
  // a Qt handler.
  try {
    Imprimir(false, false);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void TfrmCompras_Pedidos::btnDisenadorClick() {
  try {
    Imprimir(true, false);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void TfrmCompras_Pedidos::EnviarPedido_eMail() {
  const qint64 prv = Entero("PED_PRV_ID");
  if (prv == 0) return;
  // The order's own shop sends it, whatever shop the session is on.
  const qint64 optica = Entero("PED_EMP_ID");
  // An order of the session's shop, or one without a shop, goes through the general check of the
  // mail settings. For another shop its own account is checked here.
  if (optica == IdOptica || optica == 0) {
    if (!ComprobarDatosCorreo()) return;
  } else {
    QString email;
    const TCuentaCorreo c = CuentaCorreoOptica(optica, &email);
    // The account needs a server and a sender address, and a login with password only if the
    // server asks for authentication.
    if (c.servidor.isEmpty() || email.isEmpty() || (c.autenticacion && (c.login.isEmpty() || c.password.isEmpty()))) {
      MostrarAviso(_("No se han definido los Datos de Correo Saliente de la Óptica"));
      return;
    }
  }
  QString emailProveedor;
  {
    QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName()));
    q.prepare(QStringLiteral("SELECT PRV_E_MAIL FROM PR_PROVEEDORES WHERE ID = :ID"));
    q.bindValue(QStringLiteral(":ID"), prv);
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
    if (q.next()) emailProveedor = q.value(0).toString().trimmed();
  }
  // Without an address nothing is sent. Even if the user opens the supplier card now, the sending
  // stops here and has to be started again.
  if (emailProveedor.isEmpty()) {
    // The supplier card comes with its own window; until then the question only informs.
    if (Confirmar(_("No se ha especificado el e-Mail para Pedidos del Proveedor") + SaltosLinea(1) +
                  _("¿ Desea hacerlo ahora ?")) &&
        HayFicha(QStringLiteral("TfrmProveedor"))) {
      TAperturaFicha a;
      a.propietario = this;
      a.id = prv;
      // Saving the supplier card refreshes the shared supplier table, from which other forms take
      // their data.
      a.alGuardar = [] { if (dmData) if (TClientDataSet* p = dmData->Lookup(QStringLiteral("cdsProveedores"))) p->Refresh(); };
      ::AbrirFicha(QStringLiteral("TfrmProveedor"), a);
    }
    return;
  }
  // Declared before the PDF is made, so the file and its folder go on success, on a failed print
  // and on an exception. The QFile below is declared later and thus closed earlier, which matters
  // on Windows, where an open file cannot be deleted.
  struct TLimpieza {
    TfrmCompras_Pedidos* f;
    ~TLimpieza() {
      if (!f->RutaPDF.isEmpty()) QFile::remove(f->RutaPDF);
      f->RutaPDF.clear();
      f->temporal_.reset();
    }
  } limpieza{this};
  if (!Imprimir(false, true)) return;
  QFile pdf(RutaPDF);
  if (!pdf.open(QIODevice::ReadOnly)) throw EMensajeUsuario(_("No se ha podido leer el Pedido."));
  QString emailOptica, nombreOptica;
  // Read here for both cases: the check for the session's own shop did not load the account, the
  // address or the name.
  const TCuentaCorreo cuenta = CuentaCorreoOptica(Entero("PED_EMP_ID"), &emailOptica, &nombreOptica);
  QString telefono, direccion, cp, poblacion;
  {
    QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName()));
    q.prepare(QStringLiteral("SELECT EMP_TELF_1, EMP_DIRECCION, EMP_CODIGO_POSTAL, EMP_POBLACION FROM AX_EMPRESAS WHERE ID = :ID"));
    q.bindValue(QStringLiteral(":ID"), Entero("PED_EMP_ID"));
    // The address block is an extra: if this query fails or finds no shop, the mail goes out with
    // those lines blank.
    if (q.exec() && q.next()) {
      telefono = q.value(0).toString();
      direccion = q.value(1).toString();
      cp = q.value(2).toString();
      poblacion = q.value(3).toString();
    }
  }
  TMensajeCorreo m;
  m.remitente = emailOptica;
  m.nombreRemitente = nombreOptica;
  m.para = {emailProveedor};
  // The shop gets a copy at its own address, which is also the sender.
  m.copia = {emailOptica};
  m.asunto = _("Pedido ") + nombreOptica;
  // The lines are joined with CR LF, the line ending of mail messages. The empty first entry
  // leaves a blank line at the top.
  m.cuerpo = QStringList({QString(), _("Nos place adjuntarle el Pedido nº ") + cdsDatos->FieldByName(QStringLiteral("PED_NUMERO"))->AsString(),
                          QString(), nombreOptica, _("Teléfono : ") + telefono, direccion, cp + QStringLiteral(" ") + poblacion})
                 .join(QStringLiteral("\r\n"));
  // The whole file is read into memory, so it can be closed now and deleted later without touching
  // the attachment.
  m.adjuntos.push_back({QStringLiteral("Pedido.pdf"), pdf.readAll(), QStringLiteral("application/pdf")});
  pdf.close();
  {
    TRelojEspera espera;
    EnviarCorreo(cuenta, m);
  }
  MostrarInformacion(_("Pedido Enviado"));
}

// --- electronic ordering -------------------------------------------------------------------------

void TfrmCompras_Pedidos::EnviarPedido_Internet(bool Confirmar) {
  // The supplier decides the channel. Without one the user is told so and nothing is saved or
  // sent.
  const TCanalPedido* canal = CanalPedido(Entero("PED_PRV_ID"));
  if (!canal) {
    MostrarAviso(TextoSinCanalPedido());
    return;
  }
  // A second send duplicates the order at the maker: it is asked for even without Confirmar.
  // Only what an earlier send left out goes again.
  const QDateTime enviado = Clave() > 0 ? FechaEnvioPedido(Clave()) : QDateTime();
  if (enviado.isValid()) {
    const QString fecha = QLocale::c().toString(enviado, QStringLiteral("dd/MM/yyyy HH:mm"));
    const int pendientes = LineasSinEnviar(Clave());
    // Nothing pending stops the sending only if there are no unsaved changes either: these may
    // hold new lines, which are not in the database yet and so not in the count. With 2 lines left
    // out earlier, or an edited order, the question below appears.
    if (pendientes == 0 && !HayCambios()) {
      MostrarAviso(_("Este Pedido ya se envió al Proveedor el %1 y no le queda nada por enviar.").arg(fecha));
      return;
    }
    // The parameter Confirmar hides the function of that name, hence the leading "::".
    if (!::Confirmar(_("Este Pedido ya se envió al Proveedor el %1.").arg(fecha) + SaltosLinea(1) +
                     _("Solo se enviarán las líneas que quedaron pendientes.") + SaltosLinea(1) +
                     _("¿ Desea enviarlo otra vez ?")))
      return;
  } else if (Confirmar && !::Confirmar(_("¿ Está seguro que desea enviar al Proveedor este Pedido por Internet ?"))) {
    return;
  }
  // The channels read the order from the database: what the validation refuses is not sent.
  if (!Guardar(false) || Clave() <= 0) return;
  // The line check is optional for a channel. It runs on the lines after saving and can still stop
  // the sending.
  if (canal->comprobarLineas && !canal->comprobarLineas(*cdsLineas)) return;
  // The sending is noted only if the channel reports success. That note is what makes the next
  // attempt ask about a repeated sending, so a failed one can be tried again as a first.
  if (canal->enviar(this, Clave())) AnotarEnvioPedido(Clave());
}

bool TfrmCompras_Pedidos::eventFilter(QObject* o, QEvent* e) {
  // A double click on the code or the name opens the supplier search, and the event ends here.
  if ((o == txtProveedor_Codigo || o == txtProveedor) && e->type() == QEvent::MouseButtonDblClick) {
    BuscarProveedor();
    return true;
  }
  // Leaving the code box while no supplier name is found, because the code is empty or unknown,
  // opens the search. The event still goes on to the base class, since the box has to finish
  // losing its focus.
  if (o == txtProveedor_Codigo && e->type() == QEvent::FocusOut && cdsDatos->Active() &&
      cdsDatos->FieldByName(QStringLiteral("Proveedor"))->AsString().isEmpty() && !soloLectura_) {
    BuscarProveedor();
  }
  return TfrmFicha::eventFilter(o, e);
}

// --- sales still to order ------------------------------------------------------------------------

namespace {
// Carry the group and supplier into the constructor, which takes just the owner. CreateSeleccion
// sets them right before the form is built.
qint64 gGrupoSel = 0, gProveedorSel = 0;
}

TfrmVentas_Sel_PtesPedir::TfrmVentas_Sel_PtesPedir(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(QStringLiteral("frmVentas_Sel_PtesPedir"));
  setWindowTitle(_("Seleccione la Venta a añadir al Pedido"));
  // A sale is listed if at least one of its lines for this group and supplier is in state 0.
  // EXISTS keeps it to a single row however many lines match: a sale with three pending lines
  // appears once.
  cdsDatos->SetCommandText(QStringLiteral(
      "SELECT V.ID, V.VTA_FECHA, CAST(C.CLI_NOMBRE_COMPLETO AS VARCHAR(121)) AS CLI_NOMBRE_COMPLETO, "
      "E.EPL_NOMBRE_COMPLETO, V.VTA_IMPORTE_PENDIENTE, V.VTA_IMPORTE_TOTAL, V.ID_EMPRESA "
      "FROM VT_VENTAS V LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID LEFT JOIN AX_EMPLEADOS E ON E.ID = V.VTA_EPL_ID "
      "WHERE V.VTA_OCULTO = 0 AND V.VTA_VENTA = 1 AND EXISTS (SELECT 1 FROM VT_PRODUCTOS P "
      "JOIN AX_ENCARGOS_LINEAS S ON S.ID_LINEA = P.ID_LINEA AND S.ESTADO = 0 WHERE P.VPR_VTA_ID = V.ID "
      "AND P.VPR_PRG_ID = :PRG_ID AND P.VPR_PRV_ID = :PRV_ID) ORDER BY V.VTA_FECHA, V.ID"));
  // The values are copied into the query here, so a later selection with other values does not
  // change a list that is already open.
  cdsDatos->ParamByName(QStringLiteral("PRG_ID")).SetValue(gGrupoSel);
  cdsDatos->ParamByName(QStringLiteral("PRV_ID")).SetValue(gProveedorSel);
  CampoDescripcion = QStringLiteral("CLI_NOMBRE_COMPLETO");
  lblGrupo = new QLabel(this);
  lblGrupo->setObjectName(QStringLiteral("lblGrupo"));
  lblProveedor = new QLabel(this);
  lblProveedor->setObjectName(QStringLiteral("lblProveedor"));
  if (dmData) {
    // The names shown above the list come from the shared tables. If a table is absent its label
    // stays empty, and the list still works.
    if (TClientDataSet* g = dmData->Lookup(QStringLiteral("cdsProductosGrupos")))
      lblGrupo->setText(g->Lookup(QStringLiteral("ID"), gGrupoSel, QStringLiteral("PRG_GRUPO")).toString());
    if (TClientDataSet* p = dmData->Lookup(QStringLiteral("cdsProveedores")))
      lblProveedor->setText(p->Lookup(QStringLiteral("ID"), gProveedorSel, QStringLiteral("PRV_NOMBRE_COMERCIAL")).toString());
  }
}

TfrmVentas_Sel_PtesPedir* TfrmVentas_Sel_PtesPedir::CreateSeleccion(qint64 PRG_ID, qint64 PRV_ID, QWidget* Owner,
                                                                    std::function<void(qint64)> OnSeleccionar) {
  // Both must be set before the call to the base, which constructs the form and so reads them.
  gGrupoSel = PRG_ID;
  gProveedorSel = PRV_ID;
  return TfrmGestion::CreateSeleccion<TfrmVentas_Sel_PtesPedir>(Owner, std::move(OnSeleccionar));
}

void TfrmVentas_Sel_PtesPedir::FormCreate() {
  // The fields exist only once the query is open, so it is opened before the titles are set, and
  // the base FormCreate then finds the fields with their titles.
  cdsDatos->Open();
  static const std::pair<const char*, const char*> kTitulos[] = {
      {"ID", "nº Venta"}, {"VTA_FECHA", "Fecha"}, {"CLI_NOMBRE_COMPLETO", "Cliente"}, {"EPL_NOMBRE_COMPLETO", "Empleado"},
      {"VTA_IMPORTE_PENDIENTE", "Importe Pte."}, {"VTA_IMPORTE_TOTAL", "Importe Total"}};
  for (const auto& [c, t] : kTitulos) cdsDatos->FieldByName(QString::fromLatin1(c))->SetDisplayLabel(_(t));
  // Selected by the query but kept out of the list.
  cdsDatos->FieldByName(QStringLiteral("ID_EMPRESA"))->SetVisible(false);
  TfrmGestion::FormCreate();
  // Done after the base FormCreate, so that index 1 puts the row with group and supplier below the
  // first item of the finished layout.
  if (auto* l = qobject_cast<QVBoxLayout*>(layout())) {
    auto* fila = new QHBoxLayout;
    fila->addWidget(new QLabel(_("Tipo de Productos"), this));
    fila->addWidget(lblGrupo);
    fila->addWidget(new QLabel(_("Proveedor"), this));
    fila->addWidget(lblProveedor);
    fila->addStretch(1);
    l->insertLayout(1, fila);
  }
}
