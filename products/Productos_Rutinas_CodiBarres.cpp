// The barcode lookup of the product routines: the code a scanner or the user types is tried
// as product key (a label's check digit dropped) and as maker's reference.
#include <QSqlError>

#include "dataset/ClientDataSet.h"
#include "frame/data/CodigoEtiqueta.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "products/Entrada_CodiBarres_AmbUnitats.h"
#include "products/Productos_Rutinas.h"

namespace {

// The reference is compared upper-cased through the UNICODE collation, so "ñ" and accented
// letters match their capitals; IX_PRD_REF_FABRICANTE_MAY indexes that same expression. A
// filter of 0 or null restricts nothing.
constexpr const char* kConsultaProducto =
    "SELECT P.ID, P.PRD_NOMBRE, V.PRV_NOMBRE_COMERCIAL, M.MAR_MARCA, S.STOCK "
    "FROM PR_PRODUCTOS P "
    "LEFT JOIN PR_PROVEEDORES V ON V.ID = P.PRD_PRV_ID "
    "LEFT JOIN PR_MARCAS M ON M.ID = P.PRD_MAR_ID "
    "LEFT JOIN \"PRD_Stock\"(P.ID, CAST(:EMP_ID AS BIGINT), NULL) S ON 1 = 1 "
    "WHERE P.PRD_OCULTO = 0 "
    "AND (P.ID = CAST(:PRD_ID AS BIGINT) "
    "  OR UPPER(P.PRD_REF_FABRICANTE COLLATE UNICODE) = UPPER(CAST(:REF_FABRICANTE AS VARCHAR(50)) COLLATE UNICODE)) "
    "AND (COALESCE(CAST(:PRG_ID AS BIGINT), 0) = 0 OR P.PRD_PRG_ID = CAST(:PRG_ID AS BIGINT)) "
    "AND (COALESCE(CAST(:PRS_ID AS BIGINT), 0) = 0 OR P.PRD_PRS_ID = CAST(:PRS_ID AS BIGINT)) "
    "AND (COALESCE(CAST(:MAR_ID AS BIGINT), 0) = 0 OR P.PRD_MAR_ID = CAST(:MAR_ID AS BIGINT)) "
    "AND (COALESCE(CAST(:PRV_ID_STOCK AS BIGINT), 0) = 0 OR P.PRD_PRV_ID = CAST(:PRV_ID_STOCK AS BIGINT)) "
    "AND (COALESCE(CAST(:PRV_ID_COMPRA AS BIGINT), 0) = 0 OR P.PRD_PRV_ID = CAST(:PRV_ID_COMPRA AS BIGINT) "
    "  OR EXISTS (SELECT 1 FROM PR_MAR_PRV_ALTERNATIVO A "
    "             WHERE A.MPA_MAR_ID = P.PRD_MAR_ID AND A.MPA_PRV_ID = CAST(:PRV_ID_COMPRA AS BIGINT)))";

constexpr int kLongitudReferencia = 50;

void PonerEtiquetas(TClientDataSet& ds) {
  struct Col { const char* campo; const char* etiqueta; };
  static const Col cols[] = {{"PRD_NOMBRE", "Producto"}, {"PRV_NOMBRE_COMERCIAL", "Proveedor"}, {"MAR_MARCA", "Marca"}};
  for (const Col& c : cols)
    if (TField* f = ds.FindField(QString::fromLatin1(c.campo))) f->SetDisplayLabel(_(c.etiqueta));
  if (TField* f = ds.FindField(QStringLiteral("ID"))) f->SetVisible(false);
}

// The key a code looks up. A 12- or 13-digit code whose check digit fails is no label of
// ours: it may only be a key written exactly as typed (no leading zeros), never the label of
// another key read with its bad digit kept ("0000000012341" is not product 12341).
std::optional<qint64> ClaveBuscada(const QString& codigo) {
  const std::optional<qint64> clave = ClaveCodigoEtiqueta(codigo);
  const QString s = codigo.trimmed();
  if (!clave || (s.size() != 12 && s.size() != 13)) return clave;
  const bool controlFalla = *clave == s.toLongLong();
  if (controlFalla && QString::number(*clave) != s) return std::nullopt;
  return clave;
}

// 0 restricts nothing, the same as null.
QVariant Filtro(const QVariant& v) { return v.isNull() || v.toLongLong() == 0 ? QVariant() : QVariant(v.toLongLong()); }

}  // namespace

void TdmProductos_Rutinas::CrearComponentesCodiBarres() {
  cdsProducto = new TClientDataSet(this);
  cdsProducto->setObjectName(QStringLiteral("cdsProducto"));
  cdsProducto->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
  cdsProducto->SetCommandText(QString::fromLatin1(kConsultaProducto));
  cdsProducto->AfterOpen = [](TClientDataSet& ds) { PonerEtiquetas(ds); };
  buscarProducto = new TWzBuscarFitxa(this);
  buscarProducto->setObjectName(QStringLiteral("buscarProducto"));
  buscarProducto->Titol = _("Seleccione Producto");
  buscarProducto->Dades = cdsProducto;
  buscarProducto->CampID = QStringLiteral("ID");
  buscarProducto->MostrarCampID = false;
}

void TdmProductos_Rutinas::AbrirProductosCodigo(const TFiltrosCodiBarres& f, const QString& codigo) {
  cdsProducto->Close();
  const std::optional<qint64> clave = ClaveBuscada(codigo);
  cdsProducto->ParamByName(QStringLiteral("EMP_ID")).SetValue(Filtro(f.optica));
  cdsProducto->ParamByName(QStringLiteral("PRD_ID")).SetValue(clave ? QVariant(*clave) : QVariant());
  // No reference is longer than its column; such a code can only be a key.
  cdsProducto->ParamByName(QStringLiteral("REF_FABRICANTE"))
      .SetValue(codigo.size() <= kLongitudReferencia ? QVariant(codigo) : QVariant());
  cdsProducto->ParamByName(QStringLiteral("PRG_ID")).SetValue(Filtro(f.grupo));
  cdsProducto->ParamByName(QStringLiteral("PRS_ID")).SetValue(Filtro(f.categoria));
  cdsProducto->ParamByName(QStringLiteral("MAR_ID")).SetValue(Filtro(f.marca));
  cdsProducto->ParamByName(QStringLiteral("PRV_ID_STOCK")).SetValue(Filtro(f.proveedorStock));
  cdsProducto->ParamByName(QStringLiteral("PRV_ID_COMPRA")).SetValue(Filtro(f.proveedorCompra));
  cdsProducto->Open();
}

bool TdmProductos_Rutinas::BuscarProducteCodiBarres(const QVariant& optica, const QVariant& grupo,
                                                    const QVariant& categoria, const QVariant& proveedorStock,
                                                    const QVariant& proveedorCompra, const QVariant& marca,
                                                    qint64& producto, int& unidades) {
  producto = 0;
  QString codigo;
  if (!TfrmEntrada_CodiBarres_AmbUnitats::DemanarCodiBarres(codigo, unidades)) return false;
  try {
    AbrirProductosCodigo({optica, grupo, categoria, proveedorStock, proveedorCompra, marca}, codigo);
  } catch (const std::exception& e) {
    cdsProducto->Close();
    MostrarError(SaltosLinea({_("No se ha podido buscar el Producto."), QString::fromUtf8(e.what())}));
    return false;
  }
  if (cdsProducto->IsEmpty()) {
    MostrarAviso(_("Producto no encontrado"));
  } else if (cdsProducto->RecordCount() == 1) {
    producto = cdsProducto->FieldByName(QStringLiteral("ID"))->AsLargeInt();
  } else {
    QVariant elegido;
    buscarProducto->BuscarModal(elegido);
    producto = elegido.isNull() ? 0 : elegido.toLongLong();
  }
  cdsProducto->Close();
  return producto != 0;
}

bool TdmProductos_Rutinas::LlegirProducteCodiBarres(const QVariant& optica, const QVariant& grupo,
                                                    const QVariant& categoria, const QVariant& proveedorStock,
                                                    const QVariant& marca, qint64& producto, int& unidades) {
  return BuscarProducteCodiBarres(optica, grupo, categoria, proveedorStock, 0, marca, producto, unidades);
}
