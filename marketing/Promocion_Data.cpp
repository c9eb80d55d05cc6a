/*
 * Writes discount vouchers as product rows with a negative price and supplies the query and label
 * rows that print them. The three Crear methods share one path: open a transaction, read the
 * promotion, take the server's date, work out price and expiry with the free functions, write,
 * commit and only then print. A missing promotion ends them before anything is written. Mailing
 * vouchers carry the mailing's key, by which DeshacerPromocionMailing finds them later.
 * NombreConexion is the state the methods share; that connection must already be open, since
 * database(..., false) does not open it.
 */
#include "marketing/Promocion_Data.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "dataset/Transaccion.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Errores.h"

namespace Promociones {

namespace {
// Null or invalid counts as zero. A value already held as Money is returned untouched, so only
// other types go through double.
Money ComoMoney(const QVariant& v) {
  if (v.isNull() || !v.isValid()) return Money();
  if (v.canConvert<Money>() && v.metaType() == QMetaType::fromType<Money>()) return v.value<Money>();
  return Money::FromDouble(v.toDouble());
}
}  // namespace

// Raw() counts in units of 1/Money::Scale, so after Round(0) the division is exact.
qint64 PorcentajeVentaEntero(const QVariant& porcentaje) { return ComoMoney(porcentaje).Round(0).Raw() / Money::Scale; }

// The percentage is rounded before it is applied: 200.00 at 12.5 takes 12 % and gives -24.00, not
// -25.00.
Money PrecioValeVenta(Money importeVenta, const QVariant& porcentaje) {
  return -Money::MulDiv(importeVenta, Money::FromLargeInt(PorcentajeVentaEntero(porcentaje)), Money::FromLargeInt(100));
}

Money PrecioValeFijo(const QVariant& importeFijo) { return -ComoMoney(importeFijo).Round2(); }

// With 0 months the voucher expires on `desde` itself.
QDate CaducidadVale(const QDate& desde, int meses) { return desde.addMonths(meses); }

// Row 2, column 3 gives (2 - 1) * 3 + (3 - 1) = 5. Anything below 1 counts as 1, so 0, 0 skips no
// label.
int EtiquetasEnBlanco(int fila, int columna) {
  return (qMax(fila, 1) - 1) * kColumnasHoja + (qMax(columna, 1) - 1);
}

// The caller binds just the placeholders whose flags it passed; with no flag the query covers all
// of group 8. The inner join leaves out a voucher without a customer, while the left join keeps
// one whose promotion row is gone, with its PRM_ columns null.
QString SqlDatosPromocion(bool porVale, bool porMailing, bool porPromocion) {
  QStringList condiciones;
  if (porVale) condiciones << QStringLiteral("P.ID = :PRD_ID");
  if (porMailing) condiciones << QStringLiteral("P.PRD_PROM_MAI_ID = :MAI_ID");
  if (porPromocion) condiciones << QStringLiteral("P.PRD_PROM_PRM_ID = :PRM_ID");
  QString sql = QStringLiteral(
      "SELECT P.ID, C.CLI_NOMBRE_COMPLETO, M.PRM_CONCEPTO, M.PRM_DESCRIPCION, M.PRM_PER_PORCENTAJE_VENTA, "
      "P.PRD_NOMBRE, P.PRD_PROM_VALIDEZ, P.PRD_PROM_VTA_ID, -1 * P.PRD_PVP AS PRD_PVP, P.PRD_PROM_UN_SOLO_USO, "
      "P.PRD_PROM_PORCENTAJE_FIJO "
      "FROM PR_PRODUCTOS P JOIN CL_CLIENTES C ON C.ID = P.PRD_PROM_CLI_ID "
      "LEFT JOIN AX_PROMOCIONES M ON M.PRM_ID = P.PRD_PROM_PRM_ID "
      "WHERE P.PRD_PRG_ID = 8");
  for (const QString& c : condiciones) sql += QStringLiteral(" AND ") + c;
  return sql + QStringLiteral(" ORDER BY C.CLI_NOMBRE_COMPLETO, P.ID");
}

// Two blanks and three vouchers in two copies give 2 + 3 * 2 = 8 rows. Whatever `hoja` held before
// is dropped. `vales` is walked to its end and left there; `hoja` ends on its first row.
void PrepararHojaPromocion(TClientDataSet& vales, TClientDataSet& hoja, int vacias, int copias) {
  hoja.Close();
  hoja.ClearFields();
  // The columns follow the order of `vales`, which lets the copy below pair them by index.
  for (int i = 0; i < vales.FieldCount(); ++i) {
    const TField* f = vales.Fields(i);
    hoja.AddField(f->FieldName(), f->DataType(), f->Size());
  }
  hoja.CreateDataSet();
  for (int i = 0; i < vacias; ++i) {
    hoja.Append();
    hoja.FieldByName(QStringLiteral("ID"))->SetValue(0);
    hoja.Post();
  }
  // The copies are made inside the voucher loop, so they come out as A, A, B, B. Fewer than 1 copy
  // counts as 1.
  for (vales.First(); !vales.Eof(); vales.Next())
    for (int c = 0; c < qMax(copias, 1); ++c) {
      hoja.Append();
      for (int i = 0; i < vales.FieldCount(); ++i) hoja.Fields(i)->SetValue(vales.Fields(i)->Value());
      hoja.Post();
    }
  hoja.First();
}

}  // namespace Promociones

using namespace Promociones;

namespace {
const QString kSinPromocion = QStringLiteral("No existe ninguna Promoción definida, debe crearse antes de utilizarla");

QVariant Nulo() { return QVariant(QMetaType(QMetaType::LongLong)); }
QVariant Empleado() { return IdEmpleado > 0 ? QVariant(IdEmpleado) : Nulo(); }
// Prices are bound as text with two decimals, so no floating point comes between Money and the
// column.
QString Texto(Money m) { return m.ToString(2); }

// Throwing takes the caller out before its t.Commit(), so a failed statement is not followed by a
// commit.
void Ejecutar(QSqlQuery& q) {
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
}
}  // namespace

// What a voucher takes from its promotion. The amounts stay QVariant so that an empty column
// remains distinct from 0 until it is priced or stored.
struct TdmPromocion_Data::TPromocion {
  QString concepto;
  // In months; CaducidadVale adds them to the starting date.
  int validez = 0;
  QVariant importeFijo, porcentajeFijo, porcentajeVenta;
  int unSoloUso = 1;
  qint64 valeVenta = 0;  // the sale's voucher already made, 0 when none
};

TdmPromocion_Data::TdmPromocion_Data(QObject* owner)
    : QObject(owner), NombreConexion(QString::fromLatin1(TdmData::NombreConexion)) {}

// When no row is found it shows the warning itself and the callers just return empty; a failed
// query throws instead. An empty validity reads as 0 months.
std::optional<TdmPromocion_Data::TPromocion> TdmPromocion_Data::LeerPromocion(qint64 idPromocion) {
  QSqlQuery q(QSqlDatabase::database(NombreConexion, false));
  q.prepare(QStringLiteral("SELECT PRM_CONCEPTO, PRM_VALIDEZ, PRM_PER_IMPORTE_FIJO, PRM_PER_PORCENTAJE_FIJO, "
                           "PRM_PER_PORCENTAJE_VENTA, PRM_PER_UN_SOLO_USO FROM AX_PROMOCIONES WHERE PRM_ID = :PRM_ID"));
  q.bindValue(QStringLiteral(":PRM_ID"), idPromocion);
  Ejecutar(q);
  if (!q.next()) {
    MostrarAviso(_(kSinPromocion));
    return std::nullopt;
  }
  // Read by position: these indexes must follow the column order of the SELECT above.
  TPromocion p;
  p.concepto = q.value(0).toString();
  p.validez = q.value(1).toInt();
  p.importeFijo = q.value(2);
  p.porcentajeFijo = q.value(3);
  p.porcentajeVenta = q.value(4);
  p.unSoloUso = q.value(5).toInt();
  return p;
}

// Spreads the server's counter by site: with MaxUbicaciones 100 and IdUbicacion 3, counter 57
// becomes 5703. Sites cannot collide as long as IdUbicacion stays below MaxUbicaciones.
qint64 TdmPromocion_Data::NuevaClaveProducto() {
  QSqlQuery q(QSqlDatabase::database(NombreConexion, false));
  q.prepare(QStringLiteral("EXECUTE PROCEDURE PR_PRODUCTOS_AutoInc"));
  Ejecutar(q);
  if (!q.next()) throw EDatabaseError(_("No se ha podido obtener la clave del vale"));
  return q.value(0).toLongLong() * MaxUbicaciones + IdUbicacion;
}

// Every voucher is dated by the server, whichever workstation makes it.
QDate TdmPromocion_Data::Hoy() {
  QSqlQuery q(QSqlDatabase::database(NombreConexion, false));
  // RDB$DATABASE has exactly one row in Firebird, so the query gives one date.
  q.prepare(QStringLiteral("SELECT CURRENT_DATE FROM RDB$DATABASE"));
  Ejecutar(q);
  if (!q.next()) throw EDatabaseError(_("No se ha podido leer la fecha del servidor"));
  return q.value(0).toDate();
}

// Returns the key of the voucher this sale already has for the promotion, or of a new one. A
// repeat changes price, employee and date; customer, name and expiry stay as first written.
std::optional<qint64> TdmPromocion_Data::CrearPromocionVenta(qint64 idVenta, qint64 idCliente, qint64 idPromocion,
                                                             const QDate& fechaVenta, Money importeVenta,
                                                             bool imprimir) {
  qint64 id = 0;
  {
    TRelojEspera reloj;
    TTransaccion t(NombreConexion);
    std::optional<TPromocion> p;
    {
      // Released around the read because LeerPromocion may stop to show its warning.
      reloj.Soltar();
      p = LeerPromocion(idPromocion);
      reloj.Retomar();
    }
    if (!p) return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(NombreConexion, false));
    // Promotion and sale together identify the voucher; if there are several, the lowest key is
    // taken.
    q.prepare(QStringLiteral("SELECT FIRST 1 ID FROM PR_PRODUCTOS WHERE PRD_PROM_PRM_ID = :PRM_ID AND "
                             "PRD_PROM_VTA_ID = :VTA_ID ORDER BY ID"));
    q.bindValue(QStringLiteral(":PRM_ID"), idPromocion);
    q.bindValue(QStringLiteral(":VTA_ID"), idVenta);
    Ejecutar(q);
    const Money precio = PrecioValeVenta(importeVenta, p->porcentajeVenta);
    const QDate hoy = Hoy();
    if (q.next()) {
      id = q.value(0).toLongLong();
      reloj.Soltar();
      MostrarAviso(_("Aviso: Esta Promoción ya ha sido impresa anteriormente"));
      reloj.Retomar();
      QSqlQuery u(QSqlDatabase::database(NombreConexion, false));
      u.prepare(QStringLiteral("UPDATE PR_PRODUCTOS SET PRD_PVC = :PVP, PRD_PVP = :PVP2, PRD_PROM_EPL_ID = :EPL_ID, "
                               "PRD_PROM_FECHA = :HOY WHERE ID = :ID"));
      u.bindValue(QStringLiteral(":PVP"), Texto(precio));
      u.bindValue(QStringLiteral(":PVP2"), Texto(precio));
      u.bindValue(QStringLiteral(":EPL_ID"), Empleado());
      u.bindValue(QStringLiteral(":HOY"), hoy);
      u.bindValue(QStringLiteral(":ID"), id);
      Ejecutar(u);
    } else {
      id = NuevaClaveProducto();
      QSqlQuery i(QSqlDatabase::database(NombreConexion, false));
      // Selecting from the group row gives the voucher that group's tax rate in the same
      // statement. The literals 8 and 61 match kGrupoVales and kSubgrupoValeVenta and must change
      // with them.
      i.prepare(QStringLiteral(
          "INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRS_ID, PRD_MODELO, PRD_NOMBRE, "
          "PRD_MARGEN_COMERCIAL, PRD_IVA, PRD_PVC, PRD_PVP, PRD_PROM_PRM_ID, PRD_PROM_CLI_ID, PRD_PROM_VTA_ID, "
          "PRD_PROM_EPL_ID, PRD_PROM_FECHA, PRD_PROM_VALIDEZ, PRD_PROM_UN_SOLO_USO, PRD_PROM_PORCENTAJE_FIJO) "
          "SELECT :ID, :EMP_ID, 8, 61, :MODELO, :NOMBRE, 0, G.PRG_IVA, :PVC, :PVP, :PRM_ID, :CLI_ID, :VTA_ID, :EPL_ID, "
          ":HOY, :VALIDEZ, 1, :PORCENTAJE FROM PR_GRUPOS G WHERE G.ID = 8"));
      i.bindValue(QStringLiteral(":ID"), id);
      i.bindValue(QStringLiteral(":EMP_ID"), IdOptica);
      i.bindValue(QStringLiteral(":MODELO"), p->concepto);
      i.bindValue(QStringLiteral(":NOMBRE"),
                  QStringLiteral("Promoción %1 (Vta.%2)").arg(p->concepto).arg(idVenta).left(100));
      i.bindValue(QStringLiteral(":PVC"), Texto(precio));
      i.bindValue(QStringLiteral(":PVP"), Texto(precio));
      i.bindValue(QStringLiteral(":PRM_ID"), idPromocion);
      i.bindValue(QStringLiteral(":CLI_ID"), idCliente);
      i.bindValue(QStringLiteral(":VTA_ID"), idVenta);
      i.bindValue(QStringLiteral(":EPL_ID"), Empleado());
      i.bindValue(QStringLiteral(":HOY"), hoy);
      // Validity runs from the sale's date, not from today: a sale of 10 March with 3 months
      // expires on 10 June even if the voucher is made in April.
      i.bindValue(QStringLiteral(":VALIDEZ"), CaducidadVale(fechaVenta, p->validez));
      i.bindValue(QStringLiteral(":PORCENTAJE"), p->porcentajeVenta.isNull() ? QVariant(0.0) : p->porcentajeVenta);
      Ejecutar(i);
      // Without group 8 the SELECT yields no row and the INSERT succeeds having written nothing;
      // only the count reveals it.
      if (i.numRowsAffected() != 1) throw EDatabaseError(_("Falta el grupo de productos de los vales"));
    }
    t.Commit();
  }
  // The transaction has closed by now, so a failure in printing cannot undo the voucher.
  if (imprimir) ImprimirPromocion(id, QVariant(), QVariant());
  return id;
}

// No earlier voucher is looked for, so two calls leave two vouchers, each with its own key.
std::optional<qint64> TdmPromocion_Data::CrearPromocionCliente(qint64 idCliente, qint64 idPromocion, bool imprimir) {
  qint64 id = 0;
  {
    TRelojEspera reloj;
    TTransaccion t(NombreConexion);
    std::optional<TPromocion> p;
    {
      reloj.Soltar();
      p = LeerPromocion(idPromocion);
      reloj.Retomar();
    }
    if (!p) return std::nullopt;
    const QDate hoy = Hoy();
    const Money precio = PrecioValeFijo(p->importeFijo);
    id = NuevaClaveProducto();
    QSqlQuery i(QSqlDatabase::database(NombreConexion, false));
    i.prepare(QStringLiteral(
        "INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRS_ID, PRD_MODELO, PRD_NOMBRE, "
        "PRD_MARGEN_COMERCIAL, PRD_IVA, PRD_PVC, PRD_PVP, PRD_PROM_PRM_ID, PRD_PROM_CLI_ID, "
        "PRD_PROM_EPL_ID, PRD_PROM_FECHA, PRD_PROM_VALIDEZ, PRD_PROM_UN_SOLO_USO, PRD_PROM_PORCENTAJE_FIJO) "
        "SELECT :ID, :EMP_ID, 8, 62, :MODELO, :NOMBRE, 0, G.PRG_IVA, :PVC, :PVP, :PRM_ID, :CLI_ID, :EPL_ID, "
        ":HOY, :VALIDEZ, :UN_SOLO_USO, :PORCENTAJE FROM PR_GRUPOS G WHERE G.ID = 8"));
    i.bindValue(QStringLiteral(":ID"), id);
    i.bindValue(QStringLiteral(":EMP_ID"), IdOptica);
    i.bindValue(QStringLiteral(":MODELO"), p->concepto);
    i.bindValue(QStringLiteral(":NOMBRE"), (_("Promoción") + QLatin1Char(' ') + p->concepto).left(100));
    i.bindValue(QStringLiteral(":PVC"), Texto(precio));
    i.bindValue(QStringLiteral(":PVP"), Texto(precio));
    i.bindValue(QStringLiteral(":PRM_ID"), idPromocion);
    i.bindValue(QStringLiteral(":CLI_ID"), idCliente);
    i.bindValue(QStringLiteral(":EPL_ID"), Empleado());
    i.bindValue(QStringLiteral(":HOY"), hoy);
    i.bindValue(QStringLiteral(":VALIDEZ"), CaducidadVale(hoy, p->validez));
    // The promotion decides whether this voucher is single-use, whereas a sale's voucher always
    // stores 1.
    i.bindValue(QStringLiteral(":UN_SOLO_USO"), p->unSoloUso);
    i.bindValue(QStringLiteral(":PORCENTAJE"), p->porcentajeFijo.isNull() ? QVariant(0.0) : p->porcentajeFijo);
    Ejecutar(i);
    if (i.numRowsAffected() != 1) throw EDatabaseError(_("Falta el grupo de productos de los vales"));
    t.Commit();
  }
  if (imprimir) ImprimirPromocion(id, QVariant(), QVariant());
  return id;
}

// The date parameter is unnamed because nothing here reads it. No previous run is looked for, so a
// second call adds a second set. A mailing without recipients gives 0, which is not the empty
// result of a missing promotion.
std::optional<int> TdmPromocion_Data::CrearPromocionMailing(qint64 idMailing, qint64 idPromocion, const QDate&,
                                                            bool imprimir) {
  int filas = 0;
  {
    TRelojEspera reloj;
    TTransaccion t(NombreConexion);
    std::optional<TPromocion> p;
    {
      reloj.Soltar();
      p = LeerPromocion(idPromocion);
      reloj.Retomar();
    }
    if (!p) return std::nullopt;
    const QDate hoy = Hoy();
    const Money precio = PrecioValeFijo(p->importeFijo);
    // One statement: every recipient's voucher or none. The keys take the same generator and
    // the same multiplier and site as the vouchers made one by one, so neither meets the other.
    QSqlQuery i(QSqlDatabase::database(NombreConexion, false));
    // The rows come from CL_MAILINGS, one per recipient, and GEN_ID advances for each. The tax
    // rate is therefore a subquery, and zero rows is a valid outcome that is not checked as an
    // error.
    i.prepare(QStringLiteral(
        "INSERT INTO PR_PRODUCTOS (ID, ID_EMPRESA, PRD_PRG_ID, PRD_PRS_ID, PRD_MODELO, PRD_NOMBRE, "
        "PRD_MARGEN_COMERCIAL, PRD_IVA, PRD_PVC, PRD_PVP, PRD_PROM_PRM_ID, PRD_PROM_CLI_ID, "
        "PRD_PROM_EPL_ID, PRD_PROM_FECHA, PRD_PROM_VALIDEZ, PRD_PROM_UN_SOLO_USO, PRD_PROM_PORCENTAJE_FIJO, "
        "PRD_PROM_MAI_ID) "
        "SELECT GEN_ID(PR_PRODUCTOS_GEN, 1) * :MAXU + :RUB, :EMP_ID, 8, 62, :MODELO, :NOMBRE, 0, "
        "(SELECT G.PRG_IVA FROM PR_GRUPOS G WHERE G.ID = 8), :PVC, :PVP, :PRM_ID, M.MCL_CLI_ID, :EPL_ID, "
        ":HOY, :VALIDEZ, :UN_SOLO_USO, :PORCENTAJE, M.MCL_MAI_ID FROM CL_MAILINGS M WHERE M.MCL_MAI_ID = :MAI_ID"));
    i.bindValue(QStringLiteral(":MAXU"), MaxUbicaciones);
    i.bindValue(QStringLiteral(":RUB"), IdUbicacion);
    i.bindValue(QStringLiteral(":EMP_ID"), IdOptica);
    i.bindValue(QStringLiteral(":MODELO"), p->concepto);
    i.bindValue(QStringLiteral(":NOMBRE"), (_("Promoción") + QLatin1Char(' ') + p->concepto).left(100));
    i.bindValue(QStringLiteral(":PVC"), Texto(precio));
    i.bindValue(QStringLiteral(":PVP"), Texto(precio));
    i.bindValue(QStringLiteral(":PRM_ID"), idPromocion);
    i.bindValue(QStringLiteral(":EPL_ID"), Empleado());
    i.bindValue(QStringLiteral(":HOY"), hoy);
    i.bindValue(QStringLiteral(":VALIDEZ"), CaducidadVale(hoy, p->validez));
    i.bindValue(QStringLiteral(":UN_SOLO_USO"), p->unSoloUso);
    i.bindValue(QStringLiteral(":PORCENTAJE"), p->porcentajeFijo.isNull() ? QVariant(0.0) : p->porcentajeFijo);
    i.bindValue(QStringLiteral(":MAI_ID"), idMailing);
    Ejecutar(i);
    filas = i.numRowsAffected();
    t.Commit();
  }
  if (imprimir) ImprimirPromocion(QVariant(), idMailing, idPromocion);
  return filas;
}

// Takes the mailing's vouchers of every promotion: with 10 made and 3 already on sale lines, 7 are
// deleted and 7 is returned.
int TdmPromocion_Data::DeshacerPromocionMailing(qint64 idMailing) {
  TRelojEspera reloj;
  TTransaccion t(NombreConexion);
  // A voucher a sale has taken stays: the sale line names it.
  QSqlQuery q(QSqlDatabase::database(NombreConexion, false));
  q.prepare(QStringLiteral("DELETE FROM PR_PRODUCTOS P WHERE P.PRD_PROM_MAI_ID = :MAI_ID AND P.PRD_PRG_ID = 8 AND "
                           "P.PRD_PRS_ID = 62 AND NOT EXISTS (SELECT 1 FROM VT_PRODUCTOS L WHERE L.VPR_PRD_ID = P.ID)"));
  q.bindValue(QStringLiteral(":MAI_ID"), idMailing);
  Ejecutar(q);
  const int filas = q.numRowsAffected();
  t.Commit();
  return filas;
}

void TdmPromocion_Data::ImprimirPromocion(const QVariant& idVale, const QVariant& idMailing, const QVariant& idPromocion) {
  if (Servicios().Marketing.ImprimirPromocion) Servicios().Marketing.ImprimirPromocion(idVale, idMailing, idPromocion);
}

// Never deleted, so its destructor does not run while the program is shutting down.
TdmPromocion_Data& dmPromocion_Data() {
  static TdmPromocion_Data* modulo = new TdmPromocion_Data();
  return *modulo;
}
