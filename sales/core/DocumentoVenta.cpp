/*
 * Holds one sale as a header dataset with nested datasets for its lines, their supplements,
 * glasses and contact lenses, and saves them together. Abrir loads a stored sale and Nuevo starts
 * one on an empty header. Events on the datasets give new rows their keys and starting values,
 * check what is typed and set order flags and VAT. AnadirProducto prices a product and adds its
 * line, after which Recalcular carries the line sums to the header. Guardar posts the open rows,
 * applies the changes and has GuardarTotales work the totals out again from the stored rows, in
 * the same transaction.
 */
#include "sales/core/DocumentoVenta.h"

#include <QDate>
#include <QPointer>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include "dataset/ClientDataSet.h"
#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"
#include "dataset/LecturaPreparada.h"
#include "dataset/Transaccion.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "sales/core/Constantes.h"
#include "sales/core/Documento.h"
#include "sales/core/Iva.h"
#include "sales/core/Precio.h"

namespace Ventas {

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// Exact to four decimals: discounts and unit prices keep theirs.
Money Exacto(const QVariant& x) {
  // A null counts as zero, and a value that already is Money is passed on untouched. Only a double
  // needs its own conversion; anything else is read from its text.
  if (x.isNull()) return Money();
  if (x.typeId() == qMetaTypeId<Money>()) return x.value<Money>();
  if (x.typeId() == QMetaType::Double) return Money::FromDouble(x.toDouble());
  return Money::FromString(x.toString());
}

Money Dinero(TClientDataSet* ds, const char* campo) { return ds->FieldByName(S(campo))->AsMoney(); }

// An amount a box takes: within ±10^9.
void ComprobarImporte(const TField& f) {
  // An empty box is accepted, and so are the two limits themselves.
  if (f.IsNull()) return;
  const Money m = f.AsMoney(), limite = Money::FromLargeInt(kImporteMaximo);
  if (m > limite || m < -limite) throw ERechazo(_("El importe no puede pasar de %1.").arg(TextoEuros(limite)));
}

// Runs one statement with its values bound in order and throws with the server's message if it
// fails. A read can still fail while rows are fetched, so a caller that loops over them checks
// lastError() afterwards, as GuardarTotales does.
QSqlQuery Consulta(const QString& conexion, const QString& sql, const QVariantList& valores) {
  QSqlQuery q(QSqlDatabase::database(conexion, false));
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q;
}

}  // namespace

// The header belongs to the caller and must outlive the document. Its connection name has to be
// set already, because Crear copies it to the nested datasets. Unlike the constructor below, this
// one does not hook AfterOpen, so it does not connect the header's checks itself.
TDocumentoVenta::TDocumentoVenta(TClientDataSet* cabecera) : cabecera_(cabecera) { Crear(); }

// Here the document owns its header. The connection name is set before Crear for the nested
// datasets to take it, and the checks are connected at each opening, when the fields can be found.
TDocumentoVenta::TDocumentoVenta(const QString& conexion) : propia_(std::make_unique<TClientDataSet>()) {
  cabecera_ = propia_.get();
  cabecera_->setObjectName(S("cdsDatos"));
  cabecera_->SetConnectionName(conexion);
  cabecera_->AfterOpen = [this](TClientDataSet&) { ConectarReglasCabecera(); };
  Crear();
}

TDocumentoVenta::~TDocumentoVenta() = default;

QString TDocumentoVenta::Conexion() const { return cabecera_->ConnectionName(); }

void TDocumentoVenta::Crear() {
  // The document with the distances of the customer's latest examination and the
  // employee's data for printing; only VT_VENTAS is written.
  cabecera_->SetCommandText(S(
      "SELECT V.*, UO.OPT_IP_CERCA, UO.OPT_IP_LEJOS, E.EPL_NOMBRE_COMPLETO, E.EPL_NUM_COLEGIADO, "
      "E.EPL_MOSTRAR_NUM_COL_FACTURA FROM VT_VENTAS V "
      "LEFT JOIN AX_EMPLEADOS E ON E.ID = V.VTA_EPL_ID "
      "LEFT JOIN CL_OPTOMETRIAS UO ON UO.ID = (SELECT U.ID FROM CLI_UltimaOptometria(V.VTA_CLI_ID) U) "
      "WHERE V.ID = :ID"));
  cabecera_->SetUpdateTableName(S("VT_VENTAS"));
  cabecera_->SetKeyFields(S("ID"));
  // The database removes the nested rows of a deleted sale.
  cabecera_->SetCascadeDeletes(true);

  // Nested datasets share the header's connection and are created with it as parent. lineas_ must
  // exist before suplementos_, which hangs from it and not from the header.
  auto nuevo = [this](const char* nombre, const char* sql, const char* tabla, const char* clave) {
    auto* ds = new TClientDataSet(cabecera_);
    ds->setObjectName(S(nombre));
    ds->SetConnectionName(cabecera_->ConnectionName());
    ds->SetCommandText(S(sql));
    ds->SetUpdateTableName(S(tabla));
    ds->SetKeyFields(S(clave));
    return ds;
  };
  gafas_ = nuevo("cdsGafas", "SELECT * FROM VT_GAFAS WHERE GAF_VTA_ID = :ID ORDER BY GAF_ID", "VT_GAFAS", "GAF_ID");
  cabecera_->AddDetail(gafas_, S("ID"), S("GAF_VTA_ID"));
  // The key is given on insertion, not on saving, so other rows can refer to this one while
  // nothing is stored yet.
  gafas_->AfterInsert = [this](TClientDataSet& ds) { ds.FieldByName(S("GAF_ID"))->SetValue(NuevaClave("VT_GAFAS")); };

  // STOCK, GAF_PVP and FAC_NUMERO are worked out by the query and are no columns of the line
  // itself. STOCK feeds the order rule below; FAC_NUMERO is taken from the invoice with the lowest
  // key when a line is on several.
  lineas_ = nuevo(
      "cdsProductos",
      "SELECT P.*, (SELECT S.STOCK FROM \"PRD_Stock\"(P.VPR_PRD_ID, P.ID_EMPRESA, NULL) S) AS STOCK, "
      "(SELECT G.GAF_PVP FROM VT_GAFAS G WHERE G.GAF_ID = P.VPR_GAF_ID) AS GAF_PVP, "
      "(SELECT FIRST 1 F.FAC_NUMERO FROM VT_FAC_LINEA L JOIN VT_FACTURA F ON F.FAC_ID = L.FLI_FAC_ID "
      "WHERE L.FLI_VPR_ID = P.ID_LINEA ORDER BY F.FAC_ID) AS FAC_NUMERO "
      "FROM VT_PRODUCTOS P WHERE P.VPR_VTA_ID = :ID ORDER BY P.ID_LINEA",
      "VT_PRODUCTOS", "ID_LINEA");
  cabecera_->AddDetail(lineas_, S("ID"), S("VPR_VTA_ID"));
  lineas_->AfterOpen = [this](TClientDataSet& ds) {
    ConectarReglasLineas(ds);
    // Units short of stock are ordered from the supplier when the settings say so; a voucher never.
    ds.FieldByName(S("VPR_UNIDADES"))->OnChange = [](TField& f) {
      TClientDataSet& l = *f.DataSet();
      // The flag is worked out again at every change of units: with 3 in stock, 3 units give 0 and
      // 4 give the setting's value. STOCK must be filled in before the units, as AnadirProducto
      // does, or the comparison uses an old figure.
      const int u = f.AsInteger();
      const bool falta = u > 0 && l.FieldByName(S("STOCK"))->AsInteger() < u &&
                         l.FieldByName(S("VPR_PRG_ID"))->AsInteger() != kGrupoVales;
      l.FieldByName(S("VPR_PEDIR"))->SetValue(falta && dmData ? dmData->Config().CFG_PEDIR_PRODUCTOS_NO_STOCK() : 0);
    };
    ds.FieldByName(S("VPR_PRS_ID"))->OnChange = [](TField& f) {
      // When the subgroup brings no VAT of its own, the line keeps the one it had.
      if (const auto i = IvaLinea(IvaPorTipoCliente, {.subgrupo = IvaSubgrupo(f.Value())})) AsignarIva(*f.DataSet(), *i);
    };
  };
  lineas_->AddAggregate(S("Sum_Base"), S("SUM(VPR_IMPORTE_BASE)"));
  lineas_->AddAggregate(S("Sum_Total"), S("SUM(VPR_IMPORTE_TOTAL)"));
  lineas_->AfterInsert = [this](TClientDataSet& ds) {
    // Starting values for a line however it is added; AnadirProducto writes over several of them
    // once its Append has returned.
    auto set = [&](const char* c, const QVariant& v) { ds.FieldByName(S(c))->SetValue(v); };
    set("ID_LINEA", NuevaClave("VT_PRODUCTOS"));
    set("ID_EMPRESA", Valor("ID_EMPRESA"));
    set("VPR_UNIDADES", 1);
    set("VPR_DTO", 0);
    set("VPR_PVP", 0);
    set("VPR_PEDIR", dmData ? dmData->Config().CFG_PEDIR_PRODUCTOS_NO_STOCK() : 0);
    set("VPR_LENT_DESHECHABLE", 0);
    set("VPR_DERECHO", 0);
    set("VPR_IZQUIERDO", 0);
    set("VPR_DEVUELTO", 0);
    set("VPR_VENTA", 1);
    // The VAT of a new line follows the invoicing type of the header, or is empty when that type
    // sets none. The subgroup and the product may replace it later.
    AsignarIva(ds, IvaLinea(IvaPorTipoCliente, {.tipoFacturacion = IvaTipoFacturacion(Valor("VTA_FAC_FTP_ID"))})
                       .value_or(TIva{}));
  };

  // One query reads the supplements of the whole sale, and the link on ID_LINEA then shares them
  // out among the lines.
  suplementos_ = nuevo("cdsSuplementos",
                       "SELECT S.* FROM VT_SUPLEMENTOS S WHERE S.VSP_VPR_ID IN "
                       "(SELECT P.ID_LINEA FROM VT_PRODUCTOS P WHERE P.VPR_VTA_ID = :ID) ORDER BY S.VSP_ID",
                       "VT_SUPLEMENTOS", "VSP_ID");
  lineas_->AddDetail(suplementos_, S("ID_LINEA"), S("VSP_VPR_ID"));
  suplementos_->AfterInsert = [this](TClientDataSet& ds) {
    ds.FieldByName(S("VSP_ID"))->SetValue(NuevaClave("VT_SUPLEMENTOS"));
  };

  lentillas_ = nuevo("cdsLentillas", "SELECT * FROM VT_LENTILLAS WHERE LEN_VTA_ID = :ID ORDER BY LEN_ID", "VT_LENTILLAS",
                     "LEN_ID");
  cabecera_->AddDetail(lentillas_, S("ID"), S("LEN_VTA_ID"));
  lentillas_->AfterInsert = [this](TClientDataSet& ds) {
    ds.FieldByName(S("LEN_ID"))->SetValue(NuevaClave("VT_LENTILLAS"));
  };
}

// FindField is used so that a header without one of these columns is simply left without that
// check. The discount accepts both 0 and 100, and null as well.
void TDocumentoVenta::ConectarReglasCabecera() {
  if (TField* d = cabecera_->FindField(S("VTA_DTO")))
    d->OnValidate = [](TField& f) {
      if (f.IsNull()) return;
      const Money m = f.AsMoney();
      if (m < Money() || m > Money::FromLargeInt(100)) throw ERechazo(_("El descuento debe estar entre 0 y 100 %."));
    };
  // Below zero it is money given back on account, which goes through a till too.
  if (TField* a = cabecera_->FindField(S("VTA_A_CTA_IMPORTE")))
    a->OnValidate = [](TField& f) { ComprobarImporte(f); };
}

void TDocumentoVenta::ConectarReglasLineas(TClientDataSet& lineas) {
  // A line's bounds, refused as typed: no negative units but on a return or for a credit
  // voucher given back, no discount above 100 %, no price beyond ±10^9.
  lineas.FieldByName(S("VPR_UNIDADES"))->OnValidate = [this](TField& f) {
    // Null, zero and positive units pass without looking further. For negative ones the sale is
    // asked first and then the line's subgroup, so the subgroup must be set before negative units
    // are.
    if (f.IsNull() || f.AsLargeInt() >= 0 || EsDevolucion()) return;
    if (f.DataSet()->FieldByName(S("VPR_PRS_ID"))->AsInteger() == kSubgrupoValeAbono) return;
    throw ERechazo(_("Las unidades no pueden ser negativas: una devolución se hace como Devolución."));
  };
  lineas.FieldByName(S("VPR_DTO"))->OnValidate = [](TField& f) {
    if (!f.IsNull() && f.AsMoney() > Money::FromLargeInt(100)) throw ERechazo(_("El descuento no puede pasar del 100 %."));
  };
  lineas.FieldByName(S("VPR_PVP"))->OnValidate = [](TField& f) { ComprobarImporte(f); };
}

// A negative total also makes it a return, whatever its type. The total is the header's, so the
// answer can change after Recalcular.
bool TDocumentoVenta::EsDevolucion() const {
  return Valor("VTA_VTP_ID").toInt() == kTipoDevolucion || VariantAMoneda(Valor("VTA_IMPORTE_TOTAL")) < Money();
}

qint64 TDocumentoVenta::NuevaClave(const char* tabla) const {
  // The name goes into the statement: only the document's own table names.
  static const QRegularExpression identificador(QStringLiteral("^[A-Z_]+$"));
  const QString t = S(tabla);
  if (!identificador.match(t).hasMatch()) throw EDatabaseError(QStringLiteral("Tabla no válida: '%1'").arg(t));
  // The table's generator read in a read-only transaction on a kept statement: a key per line
  // added must not cost a commit each. Every step of a generator is a write to the disk, so
  // the document takes its keys in blocks, twice as many each time up to 32 (a sale of one
  // line still takes one): a block's keys are this document's alone, as the procedure's
  // would be, and those left unused are gaps, as a rolled-back key leaves.
  TClaves& c = claves_[t];
  // Each number is multiplied by MaxUbicaciones and the location is added, so locations sharing a
  // number still get different keys as long as IdUbicacion stays below MaxUbicaciones. With 100
  // and 7, number 12 would become 1207.
  if (c.siguiente <= c.ultima) return c.siguiente++ * MaxUbicaciones + IdUbicacion;
  if (!c.lectura) {
    c.lectura = std::make_unique<TLecturaPreparada>();
    c.lectura->SoloLectura(true);
  }
  TLecturaPreparada* g = c.lectura.get();
  // During AnadirProducto lecturas_ points to its shared read transaction, and the key is read
  // inside it. The guard there sets it back to null on the way out.
  g->EnTransaccion(lecturas_);
  const QSqlDatabase cn = QSqlDatabase::database(Conexion(), false);
  const int bloque = c.bloque;
  if (g->Ejecutar(cn, QStringLiteral("SELECT GEN_ID(%1_GEN, CAST(:N AS INTEGER)) FROM RDB$DATABASE").arg(t),
                  [bloque](const QString&) { return QVariant(bloque); })) {
    const bool fila = g->Siguiente();
    const qint64 v = fila ? g->Valor(0).toLongLong() : 0;
    // Row, value and error are all taken before Terminar ends the read they belong to.
    const QSqlError e = g->Error();
    g->Terminar();
    if (fila && !e.isValid()) {
      // The generator returns the last number of the block. With a block of 4 and the generator at
      // 10 it returns 14: this call uses 11, siguiente becomes 12 and ultima 14, so the next three
      // keys need no read. With a block of 1, siguiente passes ultima at once and the next call
      // reads again.
      c.siguiente = v - bloque + 2;
      c.ultima = v;
      c.bloque = std::min(2 * bloque, 32);
      return (v - bloque + 1) * MaxUbicaciones + IdUbicacion;
    }
  }
  // Reached when the prepared read fails or yields no row. The table's procedure then gives a
  // single key, with no block kept, and its failure is the one reported.
  QSqlQuery q = Consulta(Conexion(), QStringLiteral("EXECUTE PROCEDURE %1_AutoInc").arg(t), {});
  if (!q.next()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q.value(0).toLongLong() * MaxUbicaciones + IdUbicacion;
}

// Unsaved changes in the open header are dropped. The dataset is closed before the parameter is
// set so that reopening reads the new sale. A key with no row, such as the -1 of Nuevo, opens an
// empty document.
void TDocumentoVenta::Abrir(qint64 id) {
  if (cabecera_->Active()) {
    if (cabecera_->Editing()) cabecera_->Cancel();
    cabecera_->Close();
  }
  cabecera_->ParamByName(S("ID")).SetValue(id);
  cabecera_->Open();
}

qint64 TDocumentoVenta::Clave() const {
  // An empty dataset still has a key while a new row is being edited, which is the state Nuevo
  // leaves. The result is -1 when there is no sale.
  if (!cabecera_->Active() || (cabecera_->IsEmpty() && !cabecera_->Editing())) return -1;
  TField* f = cabecera_->FindField(S("ID"));
  return f && !f->IsNull() ? f->AsLargeInt() : -1;
}

QVariant TDocumentoVenta::Valor(const char* campo) const {
  // A closed header or an unknown column gives an empty value, which callers turn into 0 or an
  // empty text.
  if (!cabecera_->Active()) return {};
  TField* f = cabecera_->FindField(S(campo));
  return f ? f->Value() : QVariant();
}

// The current line decides first, so the answer can change as the user moves through the lines.
// Next come the first stored glasses and then the first contact lenses. The type of sale is the
// last resort and gives the assistant with key -1, since there is no row to open yet.
TAsistenteVenta TDocumentoVenta::Asistente() const {
  if (lineas_->Active() && !lineas_->IsEmpty()) {
    if (TField* g = lineas_->FindField(S("VPR_GAF_ID")); g && g->AsLargeInt() != 0)
      return {TAsistenteVenta::Gafas, g->AsLargeInt()};
    if (TField* l = lineas_->FindField(S("VPR_LEN_ID")); l && l->AsLargeInt() != 0)
      return {TAsistenteVenta::Lentillas, l->AsLargeInt()};
  }
  if (gafas_->Active() && !gafas_->IsEmpty())
    return {TAsistenteVenta::Gafas, gafas_->ValueAt(0, gafas_->FieldByName(S("GAF_ID"))->Index()).toLongLong()};
  if (lentillas_->Active() && !lentillas_->IsEmpty())
    return {TAsistenteVenta::Lentillas, lentillas_->ValueAt(0, lentillas_->FieldByName(S("LEN_ID"))->Index()).toLongLong()};
  const int tipo = Valor("VTA_VTP_ID").toInt();
  if (tipo == kTipoGafas) return {TAsistenteVenta::Gafas, -1};
  if (tipo == kTipoLentillas) return {TAsistenteVenta::Lentillas, -1};
  return {};
}

void TDocumentoVenta::Asignar(const char* campo, const QVariant& valor) { cabecera_->FieldByName(S(campo))->SetValue(valor); }

// Opening on -1 gives the fields without a row to append to. The key is assigned before anything
// else because the nested rows link to it, and the closing Recalcular fills the totals, so a new
// sale shows zeros and not nulls.
void TDocumentoVenta::Nuevo(const TValoresNuevo& v) {
  Abrir(-1);
  cabecera_->Append();
  Asignar("ID", NuevaClave("VT_VENTAS"));
  Asignar("ID_EMPRESA", IdOptica);
  AsignarValoresNuevo(v);
  Recalcular();
}

void TDocumentoVenta::AsignarValoresNuevo(const TValoresNuevo& v) {
  const QDate hoy = QDate::currentDate();
  Asignar("VTA_VENTA", v.presupuesto ? 0 : 1);
  Asignar("VTA_PRESUPUESTO", v.presupuesto ? 1 : 0);
  // Types 4 and 6 print each line; the others the generic description.
  const bool detallada = v.tipo == kTipoOtros || v.tipo == kTipoVentaDirecta;
  Asignar("VTA_DESC_GENERICA", detallada ? 0 : 1);
  Asignar("VTA_DESC_OPTICO", 0);
  Asignar("VTA_EPL_ID", IdEmpleado);
  Asignar("VTA_FECHA", hoy);
  Asignar("VTA_HORA", QTime::currentTime());
  Asignar("VTA_DTO", 0);
  Asignar("VTA_ANULADA", 0);
  Asignar("VTA_OCULTO", 0);
  // A tariff of 0 means none and is stored as null. For the customer and the examinations below -1
  // plays that part, and the column is left as it was.
  Asignar("VTA_TAR_ID", IdTarifaOptica == 0 ? QVariant() : QVariant(IdTarifaOptica));
  Asignar("VTA_A_CTA_FPA_ID", kFormaPagoEfectivo);
  Asignar("VTA_VTP_ID", v.tipo);
  if (v.cliente != -1) Asignar("VTA_CLI_ID", v.cliente);
  if (v.optometria != -1) Asignar("VTA_OPT_ID", v.optometria);
  if (v.queratometria != -1) Asignar("VTA_QUE_ID", v.queratometria);
  QString concepto;
  // Any type outside this list keeps its concept unset, for the user to write.
  switch (v.tipo) {
    case kTipoGafas: concepto = _("Venta de Gafas"); break;
    case kTipoLentillas: concepto = _("Venta de Lentillas"); break;
    case kTipoAudifonos: concepto = _("Venta de Audífonos"); break;
    case kTipoOtros: concepto = _("Venta de Otros Productos"); break;
    case kTipoVentaDirecta: concepto = _("Venta Directa"); break;
    default: break;
  }
  if (!concepto.isEmpty()) Asignar("VTA_CONCEPTO", concepto);
  if (v.tipo == kTipoVentaDirecta) {
    Asignar("VTA_FAC_NOMBRE", S("Venta Directa"));
    // The column is a date: a direct sale is delivered the day it is made; its hour is VTA_HORA.
    Asignar("VTA_ENCARGO_FECHA_ENTREGA", hoy);
  }
  if (dmData && dmData->Config().CFG_ENCARGO_TALLER_AUTOMATICO() == 1) Asignar("VTA_ENCARGO_FECHA_PROCESADO", hoy);
}

// --- lines and totals -----------------------------------------------------------------------------

void TDocumentoVenta::CalcularLineaActual() {
  // Works on the current line, which must already be in edit state. The header's totals are not
  // touched, so Recalcular has to follow once the line is posted.
  const TImportesLinea l = CalcularLinea(lineas_->FieldByName(S("VPR_UNIDADES"))->AsInteger(), Dinero(lineas_, "VPR_PVP"),
                                         Dinero(lineas_, "VPR_DTO"), Dinero(lineas_, "VPR_IVA"));
  lineas_->FieldByName(S("VPR_IMPORTE_TOTAL"))->SetAsMoney(l.total);
  lineas_->FieldByName(S("VPR_IMPORTE_BASE"))->SetAsMoney(l.base);
}

std::vector<TLineaVenta> TDocumentoVenta::LineasVenta() const {
  std::vector<TLineaVenta> v;
  if (!lineas_->Active()) return v;
  // The column positions are looked up once, not for each row. Rows are read by number, so the
  // line the user stands on is not moved.
  const int u = lineas_->FieldByName(S("VPR_UNIDADES"))->Index(), p = lineas_->FieldByName(S("VPR_PVP"))->Index(),
            d = lineas_->FieldByName(S("VPR_DTO"))->Index(), i = lineas_->FieldByName(S("VPR_IVA"))->Index(),
            t = lineas_->FieldByName(S("VPR_IMPORTE_TOTAL"))->Index(),
            b = lineas_->FieldByName(S("VPR_IMPORTE_BASE"))->Index(), id = lineas_->FieldByName(S("ID_LINEA"))->Index();
  v.reserve(lineas_->RecordCount());
  for (int r = 0; r < lineas_->RecordCount(); ++r) {
    auto m = [&](int c) { return Exacto(lineas_->ValueAt(r, c)); };
    // The order of these values is the order of the fields in TLineaVenta, the same that
    // GuardarTotales uses for the stored rows.
    v.push_back({lineas_->ValueAt(r, u).toLongLong(), m(p), m(d), m(i), m(t), m(b), lineas_->ValueAt(r, id).toLongLong()});
  }
  return v;
}

void TDocumentoVenta::Recalcular() {
  // Writing the header's fields can set off events that ask for another recalculation; the flag
  // makes that inner call return at once. The rollback object clears it even when an exception
  // leaves the method.
  if (recalculando_ || !cabecera_->Active()) return;
  const QScopedValueRollback<bool> guarda(recalculando_, true);
  if (!cabecera_->Editing()) cabecera_->Edit();
  const TDesgloseVenta t = DesglosarVenta(LineasVenta(), Dinero(cabecera_, "VTA_DTO"));
  cabecera_->FieldByName(S("VTA_IMPORTE_BASE"))->SetAsMoney(t.base);
  cabecera_->FieldByName(S("VTA_IMPORTE_TOTAL"))->SetAsMoney(t.total);
  cabecera_->FieldByName(S("VTA_IMPORTE_IVA"))->SetAsMoney(t.iva);
  cabecera_->FieldByName(S("VTA_DTO_IMPORTE"))->SetAsMoney(t.dtoImporte);
  if (Valor("VTA_A_CTA_IMPORTE").isNull()) cabecera_->FieldByName(S("VTA_A_CTA_IMPORTE"))->SetAsMoney(Money());
  // Called with the flag still set, so a listener that calls Recalcular gets no second round. The
  // header is left in edit state.
  if (AlRecalcular) AlRecalcular(t);
}

// Gives the current line the discount that answers to the sale's own. False means it already had
// it and nothing was touched. Otherwise the line is left in edit with its amounts renewed, and the
// caller still has to post it and recalculate the sale.
bool TDocumentoVenta::CompensarDescuentoVale() {
  const Money a = DescuentoCompensadoVale(Dinero(cabecera_, "VTA_DTO"));
  if (Dinero(lineas_, "VPR_DTO") == a) return false;
  if (!lineas_->Editing()) lineas_->Edit();
  lineas_->FieldByName(S("VPR_DTO"))->SetAsMoney(a);
  CalcularLineaActual();
  return true;
}

TClientDataSet* TDocumentoVenta::AnadirProducto(qint64 idProducto, int unidades, const TDialogoDocumento& dialogo) {
  // The caller's own dialogs are used when given and the program's standard ones otherwise, so the
  // method can also run without a window.
  const auto aviso = [&](const QString& t) { dialogo.aviso ? dialogo.aviso(t) : MostrarAviso(t); };
  const auto pregunta = [&](const QString& t) { return dialogo.pregunta ? dialogo.pregunta(t) : Confirmar(t); };
  const QSqlDatabase cn = QSqlDatabase::database(Conexion(), false);
  if (!lector_) lector_ = std::make_unique<TLectorProductoVenta>(Conexion());
  // The scan's reads (the product, its stock, the new line's key) share one read-only
  // transaction, ended before anything is asked or told.
  TLecturaPreparada::TTransaccionComun lecturas;
  // Runs on every way out, exceptions included. It is declared after lecturas and so destroyed
  // before it, which means that neither the reader nor lecturas_ is left pointing to a transaction
  // that no longer exists.
  struct TEnLecturas {
    TDocumentoVenta& d;
    ~TEnLecturas() {
      d.lector_->EnTransaccion(nullptr);
      d.lecturas_ = nullptr;
    }
  } enLecturas{*this};
  lector_->EnTransaccion(&lecturas);
  lecturas_ = &lecturas;
  const std::optional<TProductoVenta> producto = lector_->Leer(idProducto, Valor("VTA_TAR_ID").toLongLong());
  // From here to the Append, each early return gives nullptr with no line added: product not
  // found, a question answered no, or a price refused.
  if (!producto) return nullptr;
  const int stock = lector_->Stock(idProducto, Valor("ID_EMPRESA"));
  const QSqlRecord& prd = producto->registro;
  auto pv = [&](const char* c) { return producto->Columna(S(c)); };

  int yaEnVenta = 0;
  {
    const int prdCol = lineas_->FieldByName(S("VPR_PRD_ID"))->Index();
    const int udsCol = lineas_->FieldByName(S("VPR_UNIDADES"))->Index();
    // A line still being edited is posted first so that its units enter the count. Two lines of
    // this product with 2 and 3 units make 5.
    if (lineas_->Editing()) lineas_->Post();
    for (int r = 0; r < lineas_->RecordCount(); ++r)
      if (lineas_->ValueAt(r, prdCol).toLongLong() == idProducto) yaEnVenta += lineas_->ValueAt(r, udsCol).toInt();
  }
  TContextoPrecio contexto;
  contexto.cliente = Valor("VTA_CLI_ID").toLongLong();
  contexto.totalVenta = VariantAMoneda(Valor("VTA_IMPORTE_TOTAL"));
  contexto.unidadesEnVenta = yaEnVenta;
  contexto.hoy = QDate::currentDate();
  // Given as a function so that the customer's earlier purchases are read only if the pricing asks
  // for them. This sale's own key goes along with the dates.
  contexto.unidadesAnteriores = [&](const QDate& desde, const QDate& hasta) {
    return UnidadesCompradas(cn, idProducto, Valor("VTA_CLI_ID").toLongLong(), desde, hasta, Clave());
  };
  const TPrecioProducto precio = PrecioProducto(*producto, contexto, unidades);
  if (!precio.antes.empty()) lecturas.Terminar();
  for (const TMensajePrecio& m : precio.antes) {
    // A notice is shown and the loop goes on; any other message is a question, and a no ends the
    // whole addition. A refused price is tested only after these messages, so the user has seen
    // them.
    if (m.tipo == TMensajePrecio::Aviso) aviso(m.texto);
    else if (!pregunta(m.texto)) return nullptr;
  }
  if (precio.rechazado) return nullptr;

  if (!cabecera_->Editing()) cabecera_->Edit();
  lineas_->Append();
  // It has to wait for the Append, because the AfterInsert of the lines takes the new key inside
  // this shared read.
  lecturas.Terminar();
  auto set = [&](const char* c, const QVariant& v) { lineas_->FieldByName(S(c))->SetValue(v); };
  set("VPR_PRD_ID", idProducto);
  set("VPR_NOMBRE", pv("PRD_NOMBRE"));
  // The hook is optional, and its text is cut to 100 characters.
  if (DescripcionGenerica) set("VPR_NOMBRE_GENERICO", DescripcionGenerica(prd).left(100));
  set("VPR_SUPLEMENTO", pv("PRD_SUPLEMENTO"));
  set("VPR_MODELO", pv("PRD_MODELO"));
  set("VPR_DESCRIPCION", pv("PRD_DESCRIPCION"));
  set("STOCK", stock);
  set("VPR_UNIDADES", precio.unidades);
  set("VPR_PVO", pv("PRD_PVC"));
  set("VPR_PVP", pv("PRD_PVP"));
  set("VPR_PVP_SIN_SUPLEMENTOS", pv("PRD_PVP"));
  set("VPR_DTO", 0);
  // Setting the subgroup fires its VAT rule. The group arrives after the units, so the order rule
  // could not yet know a voucher when the units were set; the flag is put to 0 for vouchers
  // further down.
  for (const char* c : {"PRG_ID", "PRS_ID", "PRV_ID", "MAR_ID", "REF_FABRICANTE"})
    set((QByteArray("VPR_") + c).constData(), pv((QByteArray("PRD_") + c).constData()));
  // Copies the details of frames, lenses, contact lenses and hearing aids by name: dropping the
  // first four characters turns VPR_LENT_DESHECHABLE into PRD_LENT_DESHECHABLE. A column the
  // product lacks leaves the line's value alone.
  for (int i = 0; i < lineas_->FieldCount(); ++i) {
    TField* f = lineas_->Fields(i);
    const QString n = f->FieldName();
    if (!(n.startsWith(S("VPR_MONT_")) || n.startsWith(S("VPR_CRIS_")) || n.startsWith(S("VPR_LENT_")) ||
          n.startsWith(S("VPR_AUDI_"))))
      continue;
    const QString origen = S("PRD_") + n.mid(4);
    if (producto->TieneColumna(origen)) f->SetValue(producto->Columna(origen));
  }
  // The loop above may have replaced the starting 0 with the product's null.
  if (pv("PRD_LENT_DESHECHABLE").isNull()) set("VPR_LENT_DESHECHABLE", 0);
  set("VPR_SUPLEMENTO_IMPORTE", 0);
  // A voucher is no goods: nothing to order from a supplier, whatever the settings say.
  if (producto->grupo == kGrupoVales) set("VPR_PEDIR", 0);

  set("VPR_PVP_SIN_SUPLEMENTOS", QVariant::fromValue(precio.pvpSinSuplementos));
  set("VPR_DTO", QVariant::fromValue(precio.dto));
  for (const QString& a : precio.avisos) aviso(a);
  const TIva ivaProducto{producto->iva, producto->recargo};
  // The VAT must be settled before the price is converted below, since the conversion takes both
  // the product's rate and the line's. The full price with supplements is then built on the
  // converted one.
  if (const auto i = IvaLinea(IvaPorTipoCliente, {.producto = ivaProducto})) AsignarIva(*lineas_, *i);
  if (producto->grupo == kGrupoVales && !Dinero(cabecera_, "VTA_DTO").IsZero()) CompensarDescuentoVale();
  set("VPR_PVP_SIN_SUPLEMENTOS", QVariant::fromValue(PrecioEnIvaLinea(Dinero(lineas_, "VPR_PVP_SIN_SUPLEMENTOS"),
                                                                      ivaProducto.iva, Dinero(lineas_, "VPR_IVA"))));
  set("VPR_PVP", QVariant::fromValue(Dinero(lineas_, "VPR_PVP_SIN_SUPLEMENTOS") + Dinero(lineas_, "VPR_SUPLEMENTO_IMPORTE")));
  CalcularLineaActual();
  // Posting lets Recalcular count the finished line. The line is opened again afterwards, so the
  // caller gets it back ready for the user to change.
  lineas_->Post();
  Recalcular();
  lineas_->Edit();
  return lineas_;
}

// --- rules of the stored document -------------------------------------------------------------------

bool TDocumentoVenta::TieneCobros() const {
  // An amount on account settles it without a query, and a negative one counts too.
  if (VariantAMoneda(Valor("VTA_A_CTA_IMPORTE")) != Money()) return true;
  QSqlQuery q = Consulta(Conexion(), S("SELECT COUNT(*) FROM VT_PAGOS WHERE VPA_VTA_ID = ?"), {Clave()});
  return q.next() && q.value(0).toInt() > 0;
}

std::optional<QString> TDocumentoVenta::MotivoNoBorrar() const {
  const bool cerrada = Valor("VTA_CERRADA").toInt() != 0;
  const QString factura = Valor("VTA_FAC_NUMERO").toString();
  // Payments are looked up only for a sale that is open and not invoiced. In the other cases an
  // earlier reason already applies and the query would change nothing.
  return Ventas::MotivoNoBorrar({cerrada, factura, !cerrada && factura.isEmpty() && TieneCobros()});
}

qint64 TDocumentoVenta::PasarAVenta(qint64 idOptica, qint64 idEmpleado) const {
  return Ventas::PasarAVenta(Conexion(), Clave(), idOptica, idEmpleado);
}

// --- save ---------------------------------------------------------------------------------------------

TDesgloseVenta TDocumentoVenta::GuardarTotales(const QString& conexion, qint64 idVenta) {
  // Joins the transaction of Guardar when called from there. The totals come from the rows in the
  // database and not from the ones on screen, so lines saved by another workstation are counted.
  TTransaccion t(conexion);
  TDesgloseVenta d;
  {
    // The header's row first, locked: two workstations saving one sale meet here, so the lines
    // read next are all the lines that can still commit.
    QSqlQuery cab = Consulta(conexion,
                             S("SELECT VTA_DTO, VTA_IMPORTE_BASE, VTA_IMPORTE_TOTAL, VTA_IMPORTE_IVA, VTA_DTO_IMPORTE "
                               "FROM VT_VENTAS WHERE ID = ? WITH LOCK"),
                             {idVenta});
    // No row has two meanings here: a failed read, reported with the server's reason, or a sale
    // that is gone.
    if (!cab.next()) {
      if (cab.lastError().isValid()) throw EDatabaseError(MensajeServidor(cab.lastError()));
      throw EDatabaseError(_("La Venta ya no existe: otro puesto la ha eliminado."));
    }
    const Money dto = Exacto(cab.value(0));
    QSqlQuery l = Consulta(conexion,
                           S("SELECT VPR_UNIDADES, VPR_PVP, VPR_DTO, VPR_IVA, VPR_IMPORTE_TOTAL, VPR_IMPORTE_BASE, ID_LINEA "
                             "FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? ORDER BY ID_LINEA"),
                           {idVenta});
    std::vector<TLineaVenta> lineas;
    while (l.next())
      lineas.push_back({l.value(0).toLongLong(), Exacto(l.value(1)), Exacto(l.value(2)), Exacto(l.value(3)),
                        VariantAMoneda(l.value(4)), VariantAMoneda(l.value(5)), l.value(6).toLongLong()});
    // A failed fetch ends the loop just as the last row does; without this test the sale would be
    // stored with the total of only some of its lines.
    if (l.lastError().isValid()) throw EDatabaseError(MensajeServidor(l.lastError()));
    d = DesglosarVenta(lineas, dto);
    // Written only when they differ: the lock above already keeps other saves out, and a header
    // left alone runs none of its triggers.
    const TDesgloseVenta guardado{VariantAMoneda(cab.value(1)), VariantAMoneda(cab.value(2)), VariantAMoneda(cab.value(3)),
                                  VariantAMoneda(cab.value(4)), {}};
    // A null total counts as different, so a sale whose totals have never been stored gets them
    // even when they are all zero.
    const bool igual = !cab.value(2).isNull() && guardado.base == d.base && guardado.total == d.total &&
                       guardado.iva == d.iva && guardado.dtoImporte == d.dtoImporte;
    if (!igual)
      Consulta(conexion,
             S("UPDATE VT_VENTAS SET VTA_IMPORTE_BASE = ?, VTA_IMPORTE_TOTAL = ?, VTA_IMPORTE_IVA = ?, VTA_DTO_IMPORTE = ? "
               "WHERE ID = ?"),
             {d.base.ToString(2), d.total.ToString(2), d.iva.ToString(2), d.dtoImporte.ToString(2), idVenta});
  }
  t.Commit();
  return d;
}

void TDocumentoVenta::Guardar() {
  // The open nested rows go with the document.
  for (TClientDataSet* ds : {suplementos_, lineas_, gafas_, lentillas_})
    if (ds->Active() && ds->Editing()) ds->Post();
  // The header is posted after its nested rows, and supplements before the lines they hang from.
  // With no changes left to apply, the method ends before opening a transaction.
  if (cabecera_->Editing()) cabecera_->Post();
  if (!cabecera_->Active() || cabecera_->ChangeCount() == 0) return;
  // Taken before the changes are applied. An empty header means the sale was deleted, and -1 then
  // skips the totals of a row that will no longer exist.
  const qint64 id = cabecera_->IsEmpty() ? -1 : Clave();
  TTransaccion t(Conexion());
  // No error is tolerated: a single row that fails raises the exception, and the transaction is
  // left without its commit.
  if (cabecera_->ApplyUpdates(0) != 0) throw EDatabaseError(_("No se han podido guardar los Datos."));
  if (id > 0) {
    const TDesgloseVenta d = GuardarTotales(Conexion(), id);
    // Once written, the stored totals are the ones shown and read; the pending amount is the
    // database's.
    TTransaccion::AlConfirmar(Conexion(), [cab = QPointer<TClientDataSet>(cabecera_), d, id, cn = Conexion()] {
      // If an outer transaction is open this can run much later. By then the dataset may be
      // destroyed, closed or showing another sale, and these values must not land there.
      if (!cab || !cab->Active() || cab->IsEmpty() || cab->FieldByName(S("ID"))->AsLargeInt() != id) return;
      QVariantMap v{{S("VTA_IMPORTE_BASE"), QVariant::fromValue(d.base)},
                    {S("VTA_IMPORTE_TOTAL"), QVariant::fromValue(d.total)},
                    {S("VTA_IMPORTE_IVA"), QVariant::fromValue(d.iva)},
                    {S("VTA_DTO_IMPORTE"), QVariant::fromValue(d.dtoImporte)}};
      QSqlQuery q(QSqlDatabase::database(cn, false));
      // If this read fails, the pending amount is just left out and the other totals are still
      // taken, as the sale itself is already stored.
      if (q.prepare(S("SELECT VTA_IMPORTE_PENDIENTE FROM VT_VENTAS WHERE ID = ?"))) {
        q.addBindValue(id);
        if (q.exec() && q.next()) v.insert(S("VTA_IMPORTE_PENDIENTE"), QVariant::fromValue(VariantAMoneda(q.value(0))));
      }
      cab->TomarValoresGuardados(v);
    });
  }
  t.Commit();
}

}  // namespace Ventas
