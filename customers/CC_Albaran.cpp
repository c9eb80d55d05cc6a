/*
 * Builds the delivery note card of a corporate customer: a CC_ALBARAN row, its lines as a detail
 * dataset, and the arithmetic that keeps the amounts of both in step. Adding a product, changing
 * units or typing in the grid ends in a post of cdsLineas, whose AfterPost runs
 * RecalcularImportes; that writes the line amounts and then the header's. Deleting a line posts
 * nothing, so EliminarProducto calls it directly. GrabarDatos posts an open line, recalculates,
 * saves, and only then reads the invoiced state from the database.
 */
#include "customers/CC_Albaran.h"

#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include "customers/CC_Factura.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "platform/Errores.h"
#include "products/Productos_Rutinas.h"

namespace {

QString S(const char* c) { return QString::fromLatin1(c); }

// Runs a query with positional parameters, so the order of `valores` has to follow the question
// marks in the text. A failure to prepare or to run throws EDatabaseError; the caller only has to
// check whether there is a row. The false keeps Qt from opening a closed connection.
QSqlQuery Consulta(const QString& conexion, const QString& sql, const QVariantList& valores) {
  QSqlQuery q(QSqlDatabase::database(conexion, false));
  q.setForwardOnly(true);
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q;
}

// A null amount counts as zero.
Money Dinero(TField* f) { return f->IsNull() ? Money() : Money::FromDouble(f->Value().toDouble()); }

const Money kCien(100);

}  // namespace

TImportesLineaCC ImportesLineaCC(int unidades, Money precio, Money descuentoPorc, Money ivaPorc, Money recargoPorc) {
  TImportesLineaCC i;
  // The unit price is rounded before it is multiplied, so a dropped fraction is not multiplied by
  // the units.
  const Money bruto = precio.Round2() * unidades;
  i.base = Money::MulDiv(bruto, kCien - descuentoPorc, kCien);
  // Taken as a difference and not as a percentage, so base and discount add up to the gross amount
  // however the base was rounded.
  i.descuento = bruto - i.base;
  i.iva = Money::MulDiv(i.base, ivaPorc, kCien);
  i.recargo = Money::MulDiv(i.base, recargoPorc, kCien);
  i.total = i.base + i.iva + i.recargo;
  return i;
}

TImportesAlbaranCC ImportesAlbaranCC(Money sumaBases, Money sumaTotales, Money descuentoPorc) {
  TImportesAlbaranCC i;
  i.base = Money::MulDiv(sumaBases, kCien - descuentoPorc, kCien);
  i.total = Money::MulDiv(sumaTotales, kCien - descuentoPorc, kCien);
  i.iva = i.total - i.base;
  i.descuento = sumaBases - i.base;
  return i;
}

TfrmCC_Albaran::TfrmCC_Albaran(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmCC_Albaran"));
  setWindowTitle(_("Albarán de Venta a Cliente Corporativo"));
  cdsDatos->SetCommandText(S("SELECT * FROM CC_ALBARAN WHERE CCA_ID = :ID"));
  spGeneraID.StoredProcName = S("CC_ALBARAN_AutoInc");
  // The product's name, brand and category come with each line as it is read.
  cdsLineas = NuevoDataSetFicha("cdsLineas",
                                S("SELECT L.*, P.PRD_NOMBRE, M.MAR_MARCA, C.PRS_SUBGRUPO FROM CC_ALB_LINEAS L "
                                  "LEFT JOIN PR_PRODUCTOS P ON P.ID = L.CAL_PRD_ID LEFT JOIN PR_MARCAS M ON M.ID = P.PRD_MAR_ID "
                                  "LEFT JOIN PR_SUBGRUPOS C ON C.ID = P.PRD_PRS_ID WHERE L.CAL_CCA_ID = :ID ORDER BY L.CAL_ID"));
  // The SELECT joins other tables for its names, so the one table to write and its key are named
  // here.
  cdsLineas->SetUpdateTableName(S("CC_ALB_LINEAS"));
  cdsLineas->SetKeyFields(S("CAL_ID"));
  // Ties the lines to the note by CAL_CCA_ID = CCA_ID.
  cdsDatos->AddDetail(cdsLineas, S("CCA_ID"), S("CAL_CCA_ID"));

  auto* l = new QVBoxLayout(Cuerpo());
  l->setContentsMargins(4, 4, 4, 4);
  auto* cabecera = new QLabel(_("Albarán de Venta"), Cuerpo());
  cabecera->setObjectName(S("lblCabecera"));
  lblEstado = new QLabel(Cuerpo());
  lblEstado->setObjectName(S("lblEstado"));
  auto* fc = new QHBoxLayout();
  fc->addWidget(cabecera);
  fc->addStretch();
  fc->addWidget(lblEstado);
  l->addLayout(fc);

  auto* arriba = new QHBoxLayout();
  auto* grp = new QGroupBox(_("Datos del Albarán"), Cuerpo());
  auto* g = new QFormLayout(grp);
  txtNumero = CrearControl<TWzEditAvancat>(grp, "txtNumero", dsDatos, S("CCA_NUMERO"));
  g->addRow(_("Núm. Albarán"), txtNumero);
  dtpFecha = CrearControl<TWzDataAvancat>(grp, "dtpFecha", dsDatos, S("CCA_FECHA"));
  g->addRow(_("Fecha"), dtpFecha);
  txtConcepto = CrearControl<TWzEditAvancat>(grp, "txtConcepto", dsDatos, S("CCA_CONCEPTO"));
  g->addRow(_("Concepto"), txtConcepto);
  // This combo gets no data source here, unlike the tariff below. Its list depends on the note's
  // own employee, so RefrescarRelacionats builds the list and binds the field.
  cmbResponsable = new TWzLookupComboAvancat(grp);
  cmbResponsable->setObjectName(S("cmbResponsable"));
  g->addRow(_("Responsable"), cmbResponsable);
  cmbTarifa = new TWzLookupComboAvancat(grp);
  cmbTarifa->setObjectName(S("cmbTarifa"));
  if (TClientDataSet* t = dmData ? dmData->Lookup(S("cdsTarifas")) : nullptr) cmbTarifa->SetLista(t, S("TAR_ID"), S("TAR_TARIFA"));
  cmbTarifa->SetDataSource(dsDatos, S("CCA_TAR_ID"));
  g->addRow(_("Tarifa"), cmbTarifa);
  arriba->addWidget(grp, 1);

  auto* cli = new QGroupBox(_("Cliente"), Cuerpo());
  auto* gc = new QFormLayout(cli);
  // Makes a plain box that is not bound to the note: the values belong to the customer's row, and
  // LeerCliente fills them.
  auto soloLectura = [&](QLineEdit*& e, const char* nombre, const QString& etiqueta) {
    e = new QLineEdit(cli);
    e->setObjectName(S(nombre));
    e->setReadOnly(true);
    gc->addRow(etiqueta, e);
  };
  soloLectura(txtClienteComercial, "txtClienteComercial", _("N. Comercial"));
  soloLectura(txtClienteRazon, "txtClienteRazon", _("Razón Social"));
  soloLectura(txtClienteCIF, "txtClienteCIF", _("CIF/NIF"));
  soloLectura(txtClienteDireccion, "txtClienteDireccion", _("Dirección"));
  soloLectura(txtClientePoblacion, "txtClientePoblacion", _("Población"));
  soloLectura(txtClienteCP, "txtClienteCP", _("Código Postal"));
  btnVerCliente = new QPushButton(_("Ver Cliente"), cli);
  btnVerCliente->setObjectName(S("btnVerCliente"));
  gc->addRow(QString(), btnVerCliente);
  arriba->addWidget(cli, 1);
  l->addLayout(arriba);

  auto* botones = new QHBoxLayout();
  auto boton = [&](QPushButton*& b, const char* nombre, const QString& texto) {
    b = new QPushButton(texto, Cuerpo());
    b->setObjectName(S(nombre));
    botones->addWidget(b);
  };
  boton(btnAnadirProducto, "btnAnadirProducto", _("Añadir Producto Existente"));
  boton(btnCodigoBarras, "btnCodigoBarras", _("Añadir Producto por Código de Barras"));
  boton(btnMas, "btnMas", S("+"));
  boton(btnMenos, "btnMenos", S("-"));
  boton(btnEditarProducto, "btnEditarProducto", _("Editar Producto"));
  boton(btnEliminarProducto, "btnEliminarProducto", _("Eliminar Producto"));
  botones->addStretch();
  boton(btnFacturar, "btnFacturar", _("Facturar Albarán"));
  l->addLayout(botones);
  grdLineas = new TGridDatos(Cuerpo());
  grdLineas->setObjectName(S("grdLineas"));
  l->addWidget(grdLineas, 1);

  auto* pie = new QHBoxLayout();
  // Makes one amount box of the footer. Only the discount can be typed; RecalcularImportes writes
  // the others. A discount typed here reaches them at the next recalculation, at the latest in
  // GrabarDatos.
  auto importe = [&](TWzEditAvancat*& e, const char* nombre, const char* campo, const QString& etiqueta, bool soloLec) {
    e = CrearControl<TWzEditAvancat>(Cuerpo(), nombre, dsDatos, S(campo));
    e->setReadOnly(soloLec);
    pie->addWidget(new QLabel(etiqueta, Cuerpo()));
    pie->addWidget(e);
  };
  importe(txtDescuento, "txtDescuento", "CCA_DTO", _("Descuento"), false);
  importe(txtBase, "txtBase", "CCA_IMPORTE_BASE", _("Base Imponible"), true);
  importe(txtIva, "txtIva", "CCA_IMPORTE_IVA", _("Importe IVA"), true);
  importe(txtTotal, "txtTotal", "CCA_IMPORTE_TOTAL", _("TOTAL"), true);
  l->addLayout(pie);

  // Every button action goes through EjecutarProtegido, so the slots below need no error handling
  // of their own.
  auto al = [this](QPushButton* b, std::function<void()> accion) {
    connect(b, &QPushButton::clicked, this, [accion] { EjecutarProtegido(accion); });
  };
  al(btnAnadirProducto, [this] { ElegirProducto(); });
  al(btnCodigoBarras, [this] { ProductoPorCodigo(); });
  al(btnMas, [this] { CambiarUnidades(1); });
  al(btnMenos, [this] { CambiarUnidades(-1); });
  al(btnEliminarProducto, [this] { EliminarProducto(); });
  al(btnEditarProducto, [this] {
    if (!cdsLineas->Active() || cdsLineas->IsEmpty() || !HayFicha(S("TfrmProductos"))) return;
    ::AbrirFicha(S("TfrmProductos"), {this, cdsLineas->FieldByName(S("CAL_PRD_ID"))->Value(), {}, {}, nullptr});
  });
  al(btnFacturar, [this] {
    // The note is saved before it is invoiced, so lines added or changed on the card are stored by
    // then. If the save is refused or there is no positive key, nothing is invoiced.
    if (!cdsDatos->Active() || !Guardar(true) || Clave() <= 0) return;
    FacturarAlbaranCC(this, cdsDatos->FieldByName(S("CCA_CCC_ID"))->AsLargeInt(), Clave());
  });
  al(btnVerCliente, [this] {
    if (!cdsDatos->Active() || cdsDatos->FieldByName(S("CCA_CCC_ID"))->IsNull()) return;
    ::AbrirFicha(S("TfrmCC_Cliente"), {this, cdsDatos->FieldByName(S("CCA_CCC_ID"))->Value(), {}, {}, nullptr});
  });
  // A change typed into a line works the amounts again.
  cdsLineas->AfterPost = [this](TClientDataSet&) { RecalcularImportes(); };
  resize(1000, 640);
}

// Creating the card may already have inserted its new row, before clienteNuevo_ has a value, so
// the customer is also written to that row here. clienteNuevo_ serves the new rows that come
// later, through cdsDatosAfterInsert.
TfrmCC_Albaran* TfrmCC_Albaran::CreateCliente(QWidget* owner, qint64 idCliente, TAlGuardar alGuardar,
                                              TClientDataSet* navegacion) {
  auto* f = TfrmFicha::CreateNuevaAlGuardar<TfrmCC_Albaran>(owner, std::move(alGuardar), navegacion);
  f->clienteNuevo_ = idCliente;
  if (f->cdsDatos->Active() && f->cdsDatos->Editing()) {
    f->cdsDatos->FieldByName(S("CCA_CCC_ID"))->SetValue(idCliente);
    f->LeerCliente();
  }
  return f;
}

void TfrmCC_Albaran::FormCreate() {
  TfrmFicha::FormCreate();
  // Buttons whose service or card is not present in this program are disabled, not hidden.
  btnCodigoBarras->setEnabled(dmProductos_Rutinas != nullptr);
  btnAnadirProducto->setEnabled(bool(Servicios().Productos.ElegirProducto));
  btnVerCliente->setEnabled(HayFicha(S("TfrmCC_Cliente")));
  btnEditarProducto->setEnabled(HayFicha(S("TfrmProductos")));
}

void TfrmCC_Albaran::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  auto poner = [this](const char* campo, const QVariant& v) { cdsDatos->FieldByName(S(campo))->SetValue(v); };
  // The number starts as the key written as text: key 1234 gives "1234".
  poner("CCA_NUMERO", QString::number(Clave()));
  if (clienteNuevo_ > 0) poner("CCA_CCC_ID", clienteNuevo_);
  // With no employee logged the column is left null, not 0, which would name an employee.
  poner("CCA_EPL_ID", IdEmpleado > 0 ? QVariant(IdEmpleado) : QVariant());
  poner("CCA_FECHA", QDateTime(QDate::currentDate(), QTime(0, 0)));
  if (dmData && dmData->Config().CFG_TARIFA_CLIENTE_CORPORATIVO() > 0)
    poner("CCA_TAR_ID", dmData->Config().CFG_TARIFA_CLIENTE_CORPORATIVO());
  // The amounts start at zero because RecalcularImportes reads null as zero: on a note without
  // lines it would see no difference and leave the nulls in place.
  for (const char* c : {"CCA_DTO", "CCA_IMPORTE_DTO", "CCA_IMPORTE_BASE", "CCA_IMPORTE_IVA", "CCA_IMPORTE_TOTAL"})
    poner(c, QVariant::fromValue(Money()));
}

// Runs again whenever the related data is refreshed, so each step has to bear being repeated: the
// employee list is looked up before it is created, and columns and titles are set anew.
void TfrmCC_Albaran::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  // Active employees, and the note's own one.
  if (dmData && dmData->cdsEmpleados) {
    auto* empleados = findChild<TClientDataSet*>(S("cdsEmpleadosAlbaran"));
    if (!empleados) {
      empleados = new TClientDataSet(this);
      empleados->setObjectName(S("cdsEmpleadosAlbaran"));
    }
    // A cursor of its own lets the filter below hide employees here without touching the shared
    // list.
    empleados->CloneCursor(dmData->cdsEmpleados, true);
    // Copied into the filter by value, so the filter keeps the employee the note had at this
    // refresh. An employee hidden since then still shows on their old notes, where the combo would
    // otherwise find no name.
    const QVariant propio = cdsDatos->FieldByName(S("CCA_EPL_ID"))->Value();
    empleados->OnFilterRecord = [propio](TClientDataSet& ds) {
      return ds.FieldByName(S("EPL_OCULTO"))->AsInteger() == 0 ||
             (!propio.isNull() && ds.FieldByName(S("ID"))->AsLargeInt() == propio.toLongLong());
    };
    empleados->SetFiltered(true);
    cmbResponsable->SetLista(empleados, S("ID"), S("EPL_NOMBRE_COMPLETO"));
    // The field is bound after the list is in place, so its value can be looked up at once.
    cmbResponsable->SetDataSource(dsDatos, S("CCA_EPL_ID"));
  }
  LeerCliente();
  LeerEstado();
  if (cdsLineas->Active()) {
    // The order of this table is the order of the columns in the grid; the loop further down moves
    // each one to its position.
    static const std::pair<const char*, const char*> columnas[] = {
        {"PRD_NOMBRE", "Producto"}, {"MAR_MARCA", "Marca"},     {"PRS_SUBGRUPO", "Categoría"}, {"CAL_UNIDADES", "Uds."},
        {"CAL_PVO", "Coste"},       {"CAL_PVP", "Venta"},       {"CAL_IVA", "IVA"},            {"CAL_REC_EQ", "Rec. Eq."},
        {"CAL_DTO", "Dto."},        {"CAL_IMPORTE_TOTAL", "Total"}};
    // Only the columns typed in the grid can be changed there; the card writes the others.
    for (int i = 0; i < cdsLineas->FieldCount(); ++i) {
      // Starts with everything hidden and read-only, so a column added to the SELECT does not
      // appear or become editable by accident.
      cdsLineas->Fields(i)->SetVisible(false);
      cdsLineas->Fields(i)->SetReadOnly(true);
    }
    for (const auto& [campo, titulo] : columnas) {
      TField* f = cdsLineas->FieldByName(S(campo));
      f->SetVisible(true);
      f->SetDisplayLabel(_(QString::fromUtf8(titulo)));
    }
    // Units, rates, discount, cost and price are typed in the grid.
    for (const char* c : {"CAL_UNIDADES", "CAL_PVO", "CAL_PVP", "CAL_IVA", "CAL_REC_EQ", "CAL_DTO"})
      cdsLineas->FieldByName(S(c))->SetReadOnly(false);
    grdLineas->SetDataSet(cdsLineas);
    int pos = 0;
    for (const auto& c : columnas) grdLineas->MoverColumna(S(c.first), pos++);
    // Without the right to modify, the grid stays closed even for the columns freed above.
    grdLineas->SetEditable(Derechos.Modificar);
  }
}

// Empties the boxes first, so a note without a customer, or whose customer is not found, does not
// keep the data of the one before. The columns of the SELECT and the boxes in the loop are matched
// by position: to change one list, change the other as well.
void TfrmCC_Albaran::LeerCliente() {
  for (QLineEdit* e : {txtClienteComercial, txtClienteRazon, txtClienteCIF, txtClienteDireccion, txtClientePoblacion, txtClienteCP})
    e->clear();
  const QVariant cliente = cdsDatos->FieldByName(S("CCA_CCC_ID"))->Value();
  if (cliente.isNull()) return;
  QSqlQuery q = Consulta(cdsDatos->ConnectionName(),
                         S("SELECT CCC_NOMBRE_COMERCIAL, CCC_RAZON_SOCIAL, CCC_CIF, CCC_DIRECCION, CCC_POBLACION, CCC_CP "
                           "FROM CC_CLIENTE WHERE CCC_ID = ?"),
                         {cliente});
  if (!q.next()) return;
  int i = 0;
  for (QLineEdit* e : {txtClienteComercial, txtClienteRazon, txtClienteCIF, txtClienteDireccion, txtClientePoblacion, txtClienteCP})
    e->setText(q.value(i++).toString());
}

void TfrmCC_Albaran::LeerEstado() {
  // Only the stored lines count: a note shows itself invoiced until its first line is saved.
  int pendientes = 0;
  if (Clave() > 0) {
    // Counts the lines that no invoice line refers to. With three lines of which two are invoiced
    // the count is 1, and the note still shows as pending.
    QSqlQuery q = Consulta(cdsDatos->ConnectionName(),
                           S("SELECT COUNT(*) FROM CC_ALB_LINEAS L WHERE L.CAL_CCA_ID = ? AND NOT EXISTS("
                             "SELECT 1 FROM CC_FAC_LINEAS F WHERE F.CFL_CAL_ID = L.CAL_ID)"),
                           {Clave()});
    if (q.next()) pendientes = q.value(0).toInt();
  }
  lblEstado->setText(pendientes == 0 ? _(" Facturado") : _(" Pendiente Facturar"));
}

// Writes a column of the current line even if the grid may not change it: read-only is lifted for
// the assignment and then put back as it was. The dataset has to be in edit or insert already.
void TfrmCC_Albaran::EscribirLinea(const QString& campo, const QVariant& valor) {
  TField* f = cdsLineas->FieldByName(campo);
  const bool soloLectura = f->ReadOnly();
  f->SetReadOnly(false);
  f->SetValue(valor);
  f->SetReadOnly(soloLectura);
}

// Puts the header into edit when a line changes, so the card takes the note as modified. A new row
// or one already in edit is left alone.
void TfrmCC_Albaran::PonerEnEdicion() {
  if (cdsDatos->Active() && cdsDatos->State() == TDataSetState::dsBrowse) cdsDatos->Edit();
}

// Adds a line with the product's current names, rates, cost and price. Returns false if there is
// no open note, the id is not positive, or the product is missing or hidden. The line is appended
// to the dataset only and reaches the database when the note is saved.
bool TfrmCC_Albaran::AnadirProducto(qint64 idProducto, int unidades) {
  if (!cdsDatos->Active() || idProducto <= 0) return false;
  const QString conexion = cdsDatos->ConnectionName();
  const QVariant optica = cdsDatos->FieldByName(S("CCA_EMP_ID"))->Value();
  // The bound values follow the question marks: tariff, shop, product. The results are read by
  // position below, 7 being the tariff price and 8 the stock, so a column added in the middle
  // shifts them.
  QSqlQuery q = Consulta(conexion,
                         S("SELECT P.PRD_NOMBRE, M.MAR_MARCA, C.PRS_SUBGRUPO, P.PRD_IVA, P.PRD_REC_EQ, P.PRD_PVP, P.PRD_PVC, "
                           "(SELECT FIRST 1 T.PVP_PVP FROM PR_PRECIOS T WHERE T.PVP_PRD_ID = P.ID AND T.PVP_TAR_ID = ?), "
                           "(SELECT S.STOCK FROM \"PRD_Stock\"(P.ID, ?, NULL) S) "
                           "FROM PR_PRODUCTOS P LEFT JOIN PR_MARCAS M ON M.ID = P.PRD_MAR_ID "
                           "LEFT JOIN PR_SUBGRUPOS C ON C.ID = P.PRD_PRS_ID WHERE P.ID = ? AND COALESCE(P.PRD_OCULTO, 0) = 0"),
                         {cdsDatos->FieldByName(S("CCA_TAR_ID"))->Value(), optica, idProducto});
  if (!q.next()) {
    MostrarAviso(_("El Producto no existe o está dado de baja, no se puede añadir al Albarán"));
    return false;
  }
  const Money tarifa = VariantAMoneda(q.value(7));
  // A zero tariff price falls back on the product's own: with 0 in the tariff and 45.00 in PRD_PVP
  // the line gets 45.00.
  const Money precio = tarifa.IsZero() ? VariantAMoneda(q.value(5)) : tarifa;
  const int stock = q.value(8).toInt();
  // The values are copied out before finish releases the query, since they are needed after it.
  const QVariant nombre = q.value(0), marca = q.value(1), categoria = q.value(2);
  const Money iva = VariantAMoneda(q.value(3)), recargo = VariantAMoneda(q.value(4)), coste = VariantAMoneda(q.value(6));
  q.finish();
  // The line takes its key from the generator now, so it has one before it is saved.
  const qint64 linea = dmData->NuevoId(S("CC_ALB_LINEAS_GEN"));
  PonerEnEdicion();
  cdsLineas->Append();
  auto poner = [this](const char* campo, const QVariant& v) { EscribirLinea(S(campo), v); };
  poner("CAL_ID", linea);
  poner("CAL_CCA_ID", Clave());
  poner("CAL_PRD_ID", idProducto);
  // The names belong to the joined tables. They are written here only so the grid shows them
  // before the lines are read again.
  poner("PRD_NOMBRE", nombre);
  poner("MAR_MARCA", marca);
  poner("PRS_SUBGRUPO", categoria);
  poner("CAL_IVA", QVariant::fromValue(iva));
  poner("CAL_REC_EQ", QVariant::fromValue(recargo));
  poner("CAL_DTO", QVariant::fromValue(Money()));
  poner("CAL_PVP", QVariant::fromValue(precio));
  poner("CAL_PVO", QVariant::fromValue(coste));
  poner("CAL_UNIDADES", unidades);
  // The amount columns were not filled above: this post runs AfterPost, and RecalcularImportes
  // works them out.
  cdsLineas->Post();
  // Short stock is only a warning. With 1 in stock and 2 asked for, the notice appears and the
  // line stays.
  if (stock < unidades) MostrarAviso(_("No hay suficiente Stock de este Producto"));
  return true;
}

// Walks all the lines, brings their stored amounts up to date and then does the same for the
// header. A row is put into edit only if one of its amounts differs, so running this on a note
// already in order changes nothing.
void TfrmCC_Albaran::RecalcularImportes() {
  if (!cdsLineas->Active() || !cdsDatos->Active()) return;
  Money bases, totales;
  // Kept so it can be put back after the loop.
  const auto lineasAntes = cdsLineas->AfterPost;
  cdsLineas->AfterPost = nullptr;  // the line's own post below must not start again
  // The loop moves the current row; this brings the grid back to the line the user was on.
  const int fila = cdsLineas->RecNo();
  for (cdsLineas->First(); !cdsLineas->Eof(); cdsLineas->Next()) {
    const TImportesLineaCC i = ImportesLineaCC(
        cdsLineas->FieldByName(S("CAL_UNIDADES"))->AsInteger(), Dinero(cdsLineas->FieldByName(S("CAL_PVP"))),
        Dinero(cdsLineas->FieldByName(S("CAL_DTO"))), Dinero(cdsLineas->FieldByName(S("CAL_IVA"))),
        Dinero(cdsLineas->FieldByName(S("CAL_REC_EQ"))));
    // The line has no separate column for the surcharge amount, so CAL_IMPORTE_IVA holds both
    // taxes: 18.90 and 4.68 are stored as 23.58.
    const std::pair<const char*, Money> importes[] = {{"CAL_IMPORTE_DTO", i.descuento},
                                                      {"CAL_IMPORTE_BASE", i.base},
                                                      {"CAL_IMPORTE_IVA", i.iva + i.recargo},
                                                      {"CAL_IMPORTE_TOTAL", i.total}};
    bool cambia = false;
    for (const auto& [campo, v] : importes) cambia = cambia || Dinero(cdsLineas->FieldByName(S(campo))) != v;
    if (cambia) {
      cdsLineas->Edit();
      // Through EscribirLinea, because the amount columns are read-only in the grid.
      for (const auto& [campo, v] : importes) EscribirLinea(S(campo), QVariant::fromValue(v));
      cdsLineas->Post();
    }
    // The sums take the amounts just worked out, whether or not the line had to be rewritten.
    bases += i.base;
    totales += i.total;
  }
  // Without a current row, as in a note with no lines, there is no position to return to.
  if (fila > 0) cdsLineas->SetRecNo(fila);
  cdsLineas->AfterPost = lineasAntes;
  const TImportesAlbaranCC n = ImportesAlbaranCC(bases, totales, Dinero(cdsDatos->FieldByName(S("CCA_DTO"))));
  const std::pair<const char*, Money> cabecera[] = {
      {"CCA_IMPORTE_DTO", n.descuento}, {"CCA_IMPORTE_BASE", n.base}, {"CCA_IMPORTE_IVA", n.iva}, {"CCA_IMPORTE_TOTAL", n.total}};
  bool cambia = false;
  for (const auto& [campo, v] : cabecera) cambia = cambia || Dinero(cdsDatos->FieldByName(S(campo))) != v;
  // Leaves the header in browse when its amounts already agree, so the note does not become
  // modified.
  if (!cambia) return;
  PonerEnEdicion();
  for (const auto& [campo, v] : cabecera) cdsDatos->FieldByName(S(campo))->SetAsMoney(v);
}

bool TfrmCC_Albaran::GrabarDatos() {
  // What is being typed in a line goes with the note, its amounts worked once more.
  if (cdsLineas->Active() && cdsLineas->Editing()) cdsLineas->Post();
  // Needed even if no line was open: a new CCA_DTO changes the header's amounts without posting
  // any line.
  RecalcularImportes();
  if (!TfrmFicha::GrabarDatos()) return false;
  // Comes after the save because the state is counted over the stored lines; any earlier it would
  // miss the new ones.
  LeerEstado();
  return true;
}

void TfrmCC_Albaran::ElegirProducto() {
  if (!Servicios().Productos.ElegirProducto) return;
  // The picker may answer after the card has been closed. The QPointer is null by then, and the
  // choice is dropped.
  QPointer<TfrmCC_Albaran> yo(this);
  Servicios().Productos.ElegirProducto(this, [yo](qint64 id, const QString&) {
    if (yo) EjecutarProtegido([&] { yo->AnadirProducto(id, 1); });
  });
}

void TfrmCC_Albaran::ProductoPorCodigo() {
  if (!dmProductos_Rutinas || !cdsDatos->Active()) return;
  qint64 producto = 0;
  // One unit unless the lookup gives another number.
  int unidades = 1;
  // One lookup in the note's shop, the shop its stock is counted in.
  if (!dmProductos_Rutinas->LlegirProducteCodiBarres(cdsDatos->FieldByName(S("CCA_EMP_ID"))->Value(), {}, {}, {}, {},
                                                     producto, unidades) ||
      producto <= 0)
    return;
  AnadirProducto(producto, unidades);
}

void TfrmCC_Albaran::CambiarUnidades(int delta) {
  if (!cdsLineas->Active() || cdsLineas->IsEmpty()) return;
  const int unidades = cdsLineas->FieldByName(S("CAL_UNIDADES"))->AsInteger();
  // A line goes with "Eliminar Producto": "-" stops at one unit.
  if (unidades + delta < 1) return;
  PonerEnEdicion();
  cdsLineas->Edit();
  EscribirLinea(S("CAL_UNIDADES"), unidades + delta);
  // The post recalculates the line and the note.
  cdsLineas->Post();
}

void TfrmCC_Albaran::EliminarProducto() {
  if (!cdsLineas->Active() || cdsLineas->IsEmpty()) return;
  if (!Confirmar(_("¿ Desea eliminar esta Línea ?"))) return;
  PonerEnEdicion();
  // Deleting does not run AfterPost, so the totals are worked again by hand just below.
  cdsLineas->Delete();  // written with the note
  RecalcularImportes();
}
