/*
 * Picks the lens brand to receive and runs the matrix in which the units of a delivery note are
 * typed. ElegirMarcaStockLentes yields a brand key, or 0 when there is none to go on with;
 * CreateAlbaran takes such a key with the note, shop and session. The matrix is loaded through one
 * stored procedure and written cell by cell through another, both given the same session and shop.
 * Database refusals are thrown as EDatabaseError, so callers must be ready to catch them.
 */
#include "purchasing/Compras_A_Lentes_Stock.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QSqlError>
#include <QVBoxLayout>
#include <QSqlQuery>
#include <QToolButton>

#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

using namespace StockLentes;

qint64 ElegirMarcaStockLentes(const QString& conexion, qint64 proveedor, QWidget* padre) {
  QSqlQuery q(QSqlDatabase::database(conexion));
  q.setForwardOnly(true);
  // A brand with three of the four cylinder and sphere limits set is left out just like one with
  // none.
  if (!q.prepare(QStringLiteral(
          "SELECT ID, MAR_MARCA FROM PR_MARCAS WHERE MAR_PRV_ID = ? AND MAR_PRG_ID = 2 AND COALESCE(MAR_OCULTO, 0) = 0 "
          "AND MAR_CRIS_CIL_DESDE IS NOT NULL AND MAR_CRIS_CIL_HASTA IS NOT NULL AND MAR_CRIS_ESF_DESDE IS NOT NULL "
          "AND MAR_CRIS_ESF_HASTA IS NOT NULL ORDER BY MAR_MARCA, ID")))
    throw EDatabaseError(MensajeServidor(q.lastError()));
  q.addBindValue(proveedor);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  std::vector<std::pair<qint64, QString>> marcas;
  while (q.next()) marcas.emplace_back(q.value(0).toLongLong(), q.value(1).toString());
  if (marcas.empty()) {
    MostrarAviso(_("El Proveedor seleccionado no tiene definidos Cristales para guardar en Stock"));
    return 0;
  }
  // The dialog below is therefore built only for two or more brands, so its list has a first row
  // to preselect.
  if (marcas.size() == 1) return marcas.front().first;
  QDialog d(padre);
  d.setObjectName(QStringLiteral("dlgElegirLente"));
  d.setWindowTitle(_("Seleccione la Lente a introducir en Stock"));
  auto* l = new QVBoxLayout(&d);
  l->addWidget(new QLabel(_("Seleccione la Lente a introducir en Stock"), &d));
  auto* lista = new QListWidget(&d);
  lista->setObjectName(QStringLiteral("lstMarcas"));
  for (const auto& [id, nombre] : marcas) {
    auto* i = new QListWidgetItem(nombre, lista);
    // The key travels with the item, so two brands of the same name stay distinct; the query
    // orders such pairs by ID.
    i->setData(Qt::UserRole, id);
  }
  lista->setCurrentRow(0);
  l->addWidget(lista);
  auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  QObject::connect(botones, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  QObject::connect(botones, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  QObject::connect(lista, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);
  l->addWidget(botones);
  if (EjecutarModal(&d) != QDialog::Accepted || !lista->currentItem()) return 0;
  return lista->currentItem()->data(Qt::UserRole).toLongLong();
}

TfrmCompras_A_Lentes_Stock::TfrmCompras_A_Lentes_Stock(QWidget* owner, qint64 marca, qint64 empId, qint64 albId,
                                                       qint64 sesion)
    : TfrmStock_Lentes(owner, marca), empId_(empId), albId_(albId), sesion_(sesion) {
  setObjectName(QStringLiteral("frmCompras_A_Lentes_Stock"));
  setWindowTitle(_("Entrada de Stock de Lentes"));
  TituloFicha = windowTitle();
  // The stock is what the shop has; the note only adds units.
  for (TSeleccion& s : Selecciones)
    if (s.atributo == TAtributoStock::Stock) s.editable = false;
  AnadirSeleccion("btnEntradas", _("Entradas"), TAtributoStock::Unidades, _("Uds. Albarán"), true);
}

TfrmCompras_A_Lentes_Stock* TfrmCompras_A_Lentes_Stock::CreateAlbaran(QWidget* owner, TAlGuardar alGuardar,
                                                                      qint64 marcaId, qint64 empId, qint64 albId,
                                                                      qint64 sesion) {
  auto* f = TfrmFicha::CreateCompletoCon<TfrmCompras_A_Lentes_Stock>(owner, marcaId, std::move(alGuardar), nullptr,
                                                                      nullptr, marcaId, empId, albId, sesion);
  // The range can be judged only once the form exists, so a form that fails the test is discarded
  // here and the caller must handle nullptr.
  if (!f->RangoMostrable()) {
    f->Descartar();
    return nullptr;
  }
  for (const TSeleccion& s : f->Selecciones)
    if (s.atributo == TAtributoStock::Unidades) s.boton->setChecked(true);
  // setChecked does not emit clicked, so the new selection is applied by this explicit call.
  f->CanviarSeleccio();
  return f;
}

void TfrmCompras_A_Lentes_Stock::LeerCeldas(bool traspuesta) {
  QSqlQuery q(QSqlDatabase::database(Conexion()));
  q.setForwardOnly(true);
  if (!q.prepare(QStringLiteral("SELECT * FROM TMP_ALB_Stock(?, ?, ?, ?)"))) throw EDatabaseError(MensajeServidor(q.lastError()));
  q.addBindValue(sesion_);
  q.addBindValue(MarcaId);
  q.addBindValue(traspuesta ? 1 : 0);
  q.addBindValue(empId_);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  while (q.next()) CargarFila(q);
}

void TfrmCompras_A_Lentes_Stock::ActualitzarCella(const QString&, int esfera, int cilindro, TCeldaStock& celda) {
  // Only the lenses the shop keeps are received here: they have their product.
  if (!EsDisponible(esfera, cilindro) || celda.prd.isNull()) return;
  QSqlQuery& q = Sentencia(QStringLiteral("EXECUTE PROCEDURE TMP_ALB_Stock_Actualizar(?, ?, ?, ?, ?, ?, ?, ?)"));
  const auto& u = celda[TAtributoStock::Unidades];
  // The eight placeholders are filled by position: four values here, the rest by EnlazarProducto
  // and EnlazarPrecios. Moving any of these calls shifts values into the wrong parameters.
  q.addBindValue(sesion_);
  q.addBindValue(albId_);
  q.addBindValue(empId_);
  EnlazarProducto(q, celda);
  // An emptied cell sends 0 rather than null: clearing a cell that held 3 writes 0 units.
  q.addBindValue(u ? QVariant(qint64(u->ToDouble())) : QVariant(0));
  EnlazarPrecios(q, celda);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
}
