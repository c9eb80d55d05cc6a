/*
 * Shows the purchase order list, which also serves as the picker of orders with units still to
 * receive, and holds the helpers that purchasing lists share for filter bars, tool buttons and
 * single SQL statements. The list's query counts pending lines into a column of each order.
 * PrepararSeleccion turns that column, the group and the supplier into conditions, and
 * CambioProveedor rebuilds the filter from them plus the combo's supplier. Deleting goes round the
 * dataset as one SQL statement, and a second query looks for the reason when it is refused.
 */
#include "purchasing/Compras_Pedidos_Gestion.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "dataset/Field.h"
#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/WzControles.h"
#include "purchasing/Compras_Partes.h"
#include "purchasing/Compras_Pedidos.h"

namespace {
QString S(const char* s) { return QString::fromLatin1(s); }
}  // namespace

namespace ListasCompra {

// The combo is filled before it is returned, so the caller connects to a finished list. The bar
// goes in at position 1 of the list's layout; when that layout is not a QVBoxLayout the bar exists
// but is placed in no layout.
QComboBox* FiltroProveedor(QWidget* lista) {
  auto* filtros = new QWidget(lista);
  filtros->setObjectName(S("pnlFiltros"));
  auto* fl = new QHBoxLayout(filtros);
  fl->setContentsMargins(4, 2, 4, 2);
  auto* c = new QComboBox(filtros);
  c->setObjectName(S("cmbProveedor"));
  LlenarProveedores(c);
  fl->addWidget(new QLabel(_("Proveedor"), filtros));
  fl->addWidget(c, 1);
  fl->addStretch(1);
  if (auto* v = qobject_cast<QVBoxLayout*>(lista->layout())) v->insertWidget(1, filtros);
  return c;
}

// Works only on a combo whose parent is laid out by a QHBoxLayout, as FiltroProveedor builds it,
// since the cast is unchecked. Each widget goes straight after the combo, so of two added in turn
// the second ends up on the left of the first.
void AnadirAlFiltro(QComboBox* proveedor, QWidget* w) {
  auto* fl = static_cast<QHBoxLayout*>(proveedor->parentWidget()->layout());
  fl->insertWidget(fl->indexOf(proveedor) + 1, w);
}

void LlenarProveedores(QComboBox* c) {
  // Clearing and adding the first entry both move the current index; without the blocker a refill
  // would run the listeners on a half-filled combo.
  QSignalBlocker bloqueo(c);
  c->clear();
  c->addItem(_("(Seleccione un Proveedor)"), QVariant());
  TClientDataSet* p = dmData ? dmData->Lookup(S("cdsProveedores")) : nullptr;
  if (!p || !p->Active()) return;
  const int ci = p->FieldByName(S("ID"))->Index(), cn = p->FieldByName(S("PRV_NOMBRE_COMERCIAL"))->Index(),
            co = p->FieldByName(S("PRV_OCULTO"))->Index();
  // An empty PRV_OCULTO reads as 0, so that supplier counts as visible.
  for (int i = 0; i < p->RecordCount(); ++i)
    if (p->ValueAt(i, co).toInt() == 0) c->addItem(p->ValueAt(i, cn).toString(), p->ValueAt(i, ci).toLongLong());
}

void CamposNumeroFecha(QWidget* barra, QHBoxLayout* fl, TWzDataAvancat*& desde, TWzDataAvancat*& hasta,
                       QLineEdit*& numero) {
  desde = new TWzDataAvancat(barra);
  desde->setObjectName(S("datDesde"));
  hasta = new TWzDataAvancat(barra);
  hasta->setObjectName(S("datHasta"));
  numero = new QLineEdit(barra);
  numero->setObjectName(S("txtNumero"));
  fl->addWidget(new QLabel(_("Desde"), barra));
  fl->addWidget(desde);
  fl->addWidget(new QLabel(_("Hasta"), barra));
  fl->addWidget(hasta);
  fl->addWidget(new QLabel(_("Nº Factura"), barra));
  fl->addWidget(numero, 1);
}

void TFiltroNumeroFecha::Leer(const TWzDataAvancat* desdeEdit, const TWzDataAvancat* hastaEdit,
                              const QLineEdit* numeroEdit) {
  numero = numeroEdit->text().trimmed();
  // An empty edit is kept as an invalid QDate, which Cumple reads as no limit on that side.
  desde = desdeEdit->Vacia() ? QDate() : desdeEdit->Fecha();
  hasta = hastaEdit->Vacia() ? QDate() : hastaEdit->Fecha();
}

// The number must match whole, so typing 12 does not find 123. Both dates are inclusive: from 1 to
// 31 March, a row of 31 March stays and one of 1 April goes.
bool TFiltroNumeroFecha::Cumple(TClientDataSet& ds, const char* campoNumero, const char* campoFecha) const {
  if (!numero.isEmpty() && ds.FieldByName(S(campoNumero))->AsString() != numero) return false;
  const TField* f = ds.FieldByName(S(campoFecha));
  const QDate d = f->IsNull() ? QDate() : f->AsDate();
  if (desde.isValid() && (!d.isValid() || d < desde)) return false;
  if (hasta.isValid() && (!d.isValid() || d > hasta)) return false;
  return true;
}

// Appends to what the combo already holds, so a second call on the same combo would repeat the
// entries.
void LlenarPorRazonSocial(QComboBox* c, const QString& todos, const char* lista, bool sinOcultos) {
  c->addItem(todos, QVariant());
  TClientDataSet* p = dmData ? dmData->Lookup(S(lista)) : nullptr;
  if (!p || !p->Active()) return;
  std::vector<std::pair<QString, qint64>> filas;
  // The hidden column is looked up only when asked for, so a list without it can be used with
  // sinOcultos false; -1 then turns the test off in the loop.
  const int cr = p->FieldByName(S("PRV_RAZON_SOCIAL"))->Index(), ci = p->FieldByName(S("ID"))->Index(),
            co = sinOcultos ? p->FieldByName(S("PRV_OCULTO"))->Index() : -1;
  for (int i = 0; i < p->RecordCount(); ++i)
    if (co < 0 || p->ValueAt(i, co).toInt() == 0)
      filas.push_back({p->ValueAt(i, cr).toString(), p->ValueAt(i, ci).toLongLong()});
  std::sort(filas.begin(), filas.end(),
            [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
  for (const auto& [nombre, id] : filas) c->addItem(nombre, id);
}

QToolButton* BotonHerramienta(TfrmGestion* lista, const char* nombre, const QString& texto, const QString& ayuda,
                              std::function<void()> accion) {
  auto* b = new QToolButton(lista->ToolBar1);
  b->setObjectName(S(nombre));
  b->setText(texto);
  if (!ayuda.isEmpty()) b->setToolTip(ayuda);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // Each button goes right after btnExcel, so the last one created stands nearest to it.
  if (auto* bl = qobject_cast<QBoxLayout*>(lista->ToolBar1->layout()))
    bl->insertWidget(bl->indexOf(lista->btnExcel) + 1, b);
  // The exception is caught inside the slot because it must not travel through Qt's event loop.
  // With the list as context, the connection ends when the list is destroyed.
  QObject::connect(b, &QToolButton::clicked, lista, [accion = std::move(accion)] {
    try {
      accion();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  });
  return b;
}

void Columnas(TClientDataSet* ds, std::initializer_list<std::pair<const char*, const char*>> columnas) {
  ComprasPartes::Columnas(ds, columnas);
}

bool SituarCombo(QComboBox* c, const QVariant& clave) {
  // A null key selects entry 0, the one the fill helpers add without a key. An unknown key leaves
  // the selection as it was.
  const int i = clave.isNull() ? 0 : c->findData(clave.toLongLong());
  if (i < 0) return false;
  QSignalBlocker bloqueo(c);
  c->setCurrentIndex(i);
  return true;
}

void Ejecutar(const QString& conexion, const QString& sql, const QVariantList& valores) {
  // Both throws leave before Commit. The inner block destroys the query first, so no statement is
  // still open on the connection when the commit runs.
  TTransaccion t(conexion);
  {
    QSqlQuery q(QSqlDatabase::database(conexion));
    if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
    for (const QVariant& v : valores) q.addBindValue(v);
    if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  }
  t.Commit();
}

}  // namespace ListasCompra

TfrmCompras_Pedidos_Gestion::TfrmCompras_Pedidos_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(S("frmCompras_Pedidos_Gestion"));
  setWindowTitle(_("Gestión de Pedidos de Compra"));
  // An order line is pending while a saved note has not received all its units, as the note's
  // "Añadir Pedido" reads it.
  cdsDatos->SetCommandText(S(
      "SELECT P.PED_ID, P.PED_EMP_ID, P.PED_FECHA, P.PED_NUMERO, P.PED_CONCEPTO, G.PRG_GRUPO, V.PRV_NOMBRE_COMERCIAL, "
      "P.PED_TOTAL_UNIDADES, P.PED_PRV_ID, P.PED_PRG_ID, "
      "(SELECT COUNT(*) FROM CO_PLI_PENDIENTES R WHERE R.PLI_PED_ID = P.PED_ID AND R.PENDIENTES > 0) "
      "AS \"PendientesAlbaran\" "
      "FROM CO_PEDIDOS P LEFT JOIN PR_GRUPOS G ON G.ID = P.PED_PRG_ID "
      "LEFT JOIN PR_PROVEEDORES V ON V.ID = P.PED_PRV_ID ORDER BY P.PED_FECHA, P.PED_ID"));
  cdsDatos->SetUpdateTableName(S("CO_PEDIDOS"));
  ClaseFicha = TfrmFicha::Apertura<TfrmCompras_Pedidos>();
  CampoDescripcion = S("PED_NUMERO");

  cmbProveedor = ListasCompra::FiltroProveedor(this);
  connect(cmbProveedor, &QComboBox::currentIndexChanged, this, [this] { CambioProveedor(); });
}

void TfrmCompras_Pedidos_Gestion::FormCreate() {
  // The fields must exist before their titles are set, so the dataset opens first. Columns left
  // out here, such as PED_PRV_ID and PendientesAlbaran, are still in the rows and can be filtered
  // on.
  if (!cdsDatos->Active()) cdsDatos->Open();
  ListasCompra::Columnas(cdsDatos, {{"PED_FECHA", "Fecha"},
                                    {"PED_NUMERO", "Núm. Pedido"},
                                    {"PED_CONCEPTO", "Concepto"},
                                    {"PRG_GRUPO", "Tipo Productos"},
                                    {"PRV_NOMBRE_COMERCIAL", "Proveedor"},
                                    {"PED_TOTAL_UNIDADES", "Uds."}});
  TfrmGestion::FormCreate();
}

void TfrmCompras_Pedidos_Gestion::PrepararSeleccion(const QVariant& PRG_ID, const QVariant& PRV_ID) {
  setWindowTitle(_("Seleccione un Pedido pendiente de Entrada"));
  // An order with one of its three lines pending has 1 in this column and is offered; one received
  // in full has 0 and is not.
  condicionesSeleccion_ = {{"PendientesAlbaran", TOperadorLista::Mayor, 0}};
  if (!PRG_ID.isNull()) condicionesSeleccion_.push_back({"PED_PRG_ID", TOperadorLista::Igual, PRG_ID.toLongLong()});
  proveedorFijo_ = PRV_ID.isNull() ? QVariant() : QVariant(PRV_ID.toLongLong());
  // The combo is moved silently so that the filter is applied once, by the call at the end.
  ListasCompra::SituarCombo(cmbProveedor, proveedorFijo_);
  cmbProveedor->setEnabled(proveedorFijo_.isNull());
  CambioProveedor();
}

void TfrmCompras_Pedidos_Gestion::CambioProveedor() {
  // Starting again from the fixed conditions replaces the supplier chosen before instead of adding
  // a second, contradictory one.
  CondicionesExtra = condicionesSeleccion_;
  // The fixed supplier is read from its own field, not from the combo, because a hidden supplier
  // has no entry there and the filter would lose it.
  const QVariant prv = proveedorFijo_.isNull() ? cmbProveedor->currentData() : proveedorFijo_;
  if (!prv.isNull()) CondicionesExtra.push_back({"PED_PRV_ID", TOperadorLista::Igual, prv.toLongLong()});
  AplicarFiltros();
}

void TfrmCompras_Pedidos_Gestion::btnEliminarClick() {
  if (!Disponible(btnEliminar)) return;
  const QVariant id = ClaveActual();
  if (id.isNull()) return;
  if (!Confirmar(_("¿ Está seguro que desea eliminar esta Ficha ?"))) return;
  try {
    TRelojEspera reloj;
    // Its lines go with it; a line a delivery note received keeps it (the note's key refuses).
    ListasCompra::Ejecutar(cdsDatos->ConnectionName(), S("DELETE FROM CO_PEDIDOS WHERE PED_ID = ?"), {id});
  } catch (const EDatabaseError& e) {
    bool recibido = false;
    try {
      QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName()));
      // The comma runs the void addBindValue and yields exec's result, so the chain stops at the
      // first step that fails. If this query fails or throws, recibido stays false and the
      // delete's own error is shown.
      recibido = q.prepare(S("SELECT 1 FROM CO_PED_LINEAS L WHERE L.PLI_PED_ID = ? AND EXISTS "
                             "(SELECT 1 FROM CO_ALB_LINEAS A WHERE A.ALI_PLI_ID = L.PLI_ID)")) &&
                 (q.addBindValue(id), q.exec()) && q.next();
    } catch (...) {
    }
    if (recibido)
      MostrarError(_("No se ha podido eliminar el Pedido,") + SaltosLinea(1) +
                   _("algunos productos ya han entrado en un Albarán de Entrega"));
    else
      MostrarError(SaltosLinea({_("No se ha podido eliminar el Pedido."), e.Message()}));
    return;
  }
  // Reached only once the delete has been committed; the key is null because the row no longer
  // exists.
  FichaGuardada(QVariant());
}
