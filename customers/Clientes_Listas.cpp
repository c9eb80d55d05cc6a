// The customer card's lists of documents: the buttons that open, delete, copy and credit the
// customer's examinations, quotations, sales and invoices, each under the rights of its own
// sub-action of the customer list, and the hooks the examination cards call back.
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

#include "customers/Clientes.h"
#include "customers/Clientes_Documentos.h"
#include "customers/Clientes_V_Optometria.h"
#include "customers/Clientes_V_Queratometria.h"
#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "platform/Errores.h"
#include "sales/core/Servicios.h"

namespace {

using DocumentosCliente::ClaveActual;
using DocumentosCliente::kFacturas;
using DocumentosCliente::kVentas;
// Sub-action keys whose rights are loaded before a card is opened and asked for before a delete.
// The keratometry records go under the contact lens key, so a right on one list says nothing about
// the other.
const QString kOptometrias = QStringLiteral("actClientes_Gestion#Optometrias");
const QString kLentesContacto = QStringLiteral("actClientes_Gestion#LentesContacto");

// Runs a statement with its values; the server's refusal is thrown as a failure.
QSqlQuery Ejecutar(const QString& conexion, const QString& sql, const QVariantList& valores) {
  // The false keeps Qt from opening a closed connection by itself; the prepare below then fails
  // and the caller gets an exception instead of a silent reconnection.
  QSqlQuery q(QSqlDatabase::database(conexion, false));
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  // Values are bound by position, so the list must follow the order of the ? marks in the
  // statement.
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // The query comes back placed before its first row: a caller that reads must call next() first,
  // as EliminarOptometria does, and one that only deletes can drop it.
  return q;
}

}  // namespace

// Builds what the list pages need in a fixed order: the two datasets, then the buttons, then their
// connections. It must run after the pages are laid out, because the grids and the buttons waiting
// in BotonesPendientes have to exist, and only once per card: a taken button leaves that list, so
// a second run would find none and would set the button members to null.
void TfrmClientes::ConectarBotonesListas() {
  cdsFacturas = new TClientDataSet(this);
  cdsFacturas->setObjectName(QStringLiteral("cdsFacturas"));
  cdsFacturas->SetConnectionName(cdsDatos->ConnectionName());
  // Invoices made out to the customer, and those that hold a line of one of his sales.
  cdsFacturas->SetCommandText(QStringLiteral(
      "SELECT F.FAC_ID, F.FAC_FECHA, F.FAC_NUMERO, F.FAC_CONCEPTO, F.FAC_NOMBRE, E.EMP_NOMBRE_COMERCIAL, "
      "F.FAC_IMPORTE_TOTAL, F.FAC_CERRADA FROM VT_FACTURA F LEFT JOIN AX_EMPRESAS E ON E.ID = F.FAC_EMP_ID "
      "WHERE F.FAC_CLI_ID = :CLI_ID OR F.FAC_ID IN (SELECT L.FLI_FAC_ID FROM VT_FAC_LINEA L "
      "JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.FLI_VPR_ID JOIN VT_VENTAS V ON V.ID = P.VPR_VTA_ID "
      "WHERE V.VTA_CLI_ID = :CLI_ID) ORDER BY F.FAC_FECHA DESC, F.FAC_ID DESC"));
  // The statement looks up the lines with IN rather than joining them, so an invoice holding three
  // lines of the customer's sales is still listed once. The dataset is only tied to the grid here;
  // RefrescarFacturas gives it CLI_ID and opens it.
  grdFacturas->SetDataSet(cdsFacturas);
  cdsPromociones = new TClientDataSet(this);
  cdsPromociones->setObjectName(QStringLiteral("cdsPromociones"));
  cdsPromociones->SetConnectionName(cdsDatos->ConnectionName());
  // The vouchers issued to the customer by category, newest issuing sale first, with the date
  // of the sale that used each one.
  cdsPromociones->SetCommandText(QStringLiteral(
      "SELECT P.ID, P.PRD_PRS_ID, M.PRM_CONCEPTO, S.PRS_SUBGRUPO, P.PRD_PVP, P.PRD_PROM_PORCENTAJE_FIJO, "
      "P.PRD_PROM_FECHA, P.PRD_PROM_VALIDEZ, E.VTA_FECHA AS EMISION_VENTA, "
      "(SELECT MAX(C.VTA_FECHA) FROM VT_PRODUCTOS L JOIN VT_VENTAS C ON C.ID = L.VPR_VTA_ID "
      " WHERE L.VPR_PRD_ID = P.ID AND COALESCE(L.VPR_UNIDADES, 0) <> -1) AS CONSUMO "
      "FROM PR_PRODUCTOS P LEFT JOIN AX_PROMOCIONES M ON M.PRM_ID = P.PRD_PROM_PRM_ID "
      "LEFT JOIN PR_SUBGRUPOS S ON S.ID = P.PRD_PRS_ID LEFT JOIN VT_VENTAS E ON E.ID = P.PRD_PROM_VTA_ID "
      "WHERE P.PRD_PROM_CLI_ID = :CLI_ID ORDER BY S.PRS_SUBGRUPO, E.VTA_FECHA DESC NULLS LAST, P.ID DESC"));
  // CONSUMO stays null while no sale holds the voucher. A line of -1 units does not count as use,
  // but a line with null units does, because COALESCE turns it into 0. With several sales the
  // latest date is the one shown.
  grdPromociones->SetDataSet(cdsPromociones);

  // The buttons laid out with their pages, taken by page and caption.
  auto tomar = [this](TGridDatos* grid, const QString& texto, const char* nombre) -> QPushButton* {
    // The caption alone is not enough, as "Eliminar" is on several pages; the button must also
    // share its parent widget with the grid. Both sides compare translated text, so a caption
    // changed where the page is laid out has to be changed in the calls below too.
    for (auto it = BotonesPendientes.begin(); it != BotonesPendientes.end(); ++it)
      if ((*it)->parentWidget() == grid->parentWidget() && (*it)->text() == texto) {
        // The pointer is copied before the erase, which makes the iterator invalid, and the
        // function returns without going on with the loop.
        QPushButton* b = *it;
        BotonesPendientes.erase(it);
        b->setObjectName(QString::fromLatin1(nombre));
        return b;
      }
    // A button that is not found leaves its member null, which is why the code below and
    // ActualizarBotonesListas test the pointers before using them.
    return nullptr;
  };
  // Connects a button to an action without parameters. Actions can throw, as Ejecutar does when
  // the server refuses, and Qt does not support exceptions leaving a slot, so new buttons should
  // keep the EjecutarProtegido wrapper.
  auto al = [this](QPushButton* b, void (TfrmClientes::*accion)()) {
    if (b) connect(b, &QPushButton::clicked, this, [this, accion] { EjecutarProtegido([this, accion] { (this->*accion)(); }); });
  };
  btnEditarPresupuesto = tomar(grdPresupuestos, _("Editar Presupuesto Seleccionado"), "btnEditarPresupuesto");
  btnDuplicarPresupuesto = tomar(grdPresupuestos, _("Duplicar Presupuesto Seleccionado"), "btnDuplicarPresupuesto");
  btnEliminarPresupuesto = tomar(grdPresupuestos, _("Eliminar"), "btnEliminarPresupuesto");
  btnEditarVenta = tomar(grdVentas, _("Editar Venta Seleccionada"), "btnEditarVenta");
  btnDuplicarVenta = tomar(grdVentas, _("Duplicar Venta Seleccionada"), "btnDuplicarVenta");
  btnAnularVenta = tomar(grdVentas, _("Anular la Venta Seleccionada"), "btnAnularVenta");
  btnEliminarVenta = tomar(grdVentas, _("Eliminar"), "btnEliminarVenta");
  btnNuevaFactura = tomar(grdFacturas, _("Añadir nueva Factura"), "btnNuevaFactura");
  btnEditarFactura = tomar(grdFacturas, _("Editar Factura Seleccionada"), "btnEditarFactura");
  btnDuplicarFactura = tomar(grdFacturas, _("Duplicar Factura Seleccionada"), "btnDuplicarFactura");
  btnAbonarFactura = tomar(grdFacturas, _("Abonar Factura Seleccionada"), "btnAbonarFactura");
  btnEliminarFactura = tomar(grdFacturas, _("Eliminar"), "btnEliminarFactura");
  btnEditarOptometria = tomar(grdOptometrias, _("Editar Optometría Seleccionada"), "btnEditarOptometria");
  btnEliminarOptometria = tomar(grdOptometrias, _("Eliminar"), "btnEliminarOptometria");
  btnNuevaQueratometria = tomar(grdQueratometrias, _("Añadir nueva Queratometría"), "btnNuevaQueratometria");
  btnEditarQueratometria = tomar(grdQueratometrias, _("Editar Queratometría Seleccionada"), "btnEditarQueratometria");
  btnEliminarQueratometria = tomar(grdQueratometrias, _("Eliminar"), "btnEliminarQueratometria");
  btnImprimirPromocion = tomar(grdPromociones, _("Imprimir la Promoción seleccionada"), "btnImprimirPromocion");
  btnEliminarPromocion = tomar(grdPromociones, _("Eliminar"), "btnEliminarPromocion");

  // These read the key when they are called, not when they are connected, so they act on the row
  // that is current at that moment. The button and its grid share the same function through
  // ConectarEditar.
  auto editarPresupuesto = [this] { AbrirDocumentoVenta(ClaveActual(cdsPresupuestos, "ID"), true, true); };
  auto editarVenta = [this] { AbrirDocumentoVenta(ClaveActual(cdsVentas, "ID"), false, true); };
  auto editarFactura = [this] { AbrirFactura(ClaveActual(cdsFacturas, "FAC_ID")); };
  auto editarOptometria = [this] { AbrirOptometria(ClaveActual(cdsOptometrias, "ID")); };
  auto editarQueratometria = [this] { AbrirQueratometria(ClaveActual(cdsQueratometrias, "ID")); };
  DocumentosCliente::ConectarEditar(this, btnEditarPresupuesto, grdPresupuestos, editarPresupuesto);
  DocumentosCliente::ConectarEditar(this, btnEditarVenta, grdVentas, editarVenta);
  DocumentosCliente::ConectarEditar(this, btnEditarFactura, grdFacturas, editarFactura);
  DocumentosCliente::ConectarEditar(this, btnEditarOptometria, grdOptometrias, editarOptometria);
  DocumentosCliente::ConectarEditar(this, btnEditarQueratometria, grdQueratometrias, editarQueratometria);
  al(btnEliminarPresupuesto, &TfrmClientes::EliminarPresupuesto);
  al(btnEliminarVenta, &TfrmClientes::EliminarVenta);
  al(btnAnularVenta, &TfrmClientes::AnularVenta);
  al(btnEliminarFactura, &TfrmClientes::EliminarFactura);
  al(btnEliminarOptometria, &TfrmClientes::EliminarOptometria);
  al(btnNuevaQueratometria, &TfrmClientes::NuevaQueratometria);
  al(btnEliminarQueratometria, &TfrmClientes::EliminarQueratometria);
  al(btnImprimirPromocion, &TfrmClientes::ImprimirPromocion);
  al(btnEliminarPromocion, &TfrmClientes::EliminarPromocion);
  // The copy actions take a parameter, which the helper above cannot pass, so they are connected
  // by hand with the same wrapper. True copies a quotation and false a sale.
  if (btnDuplicarPresupuesto)
    connect(btnDuplicarPresupuesto, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { DuplicarVenta(true); }); });
  if (btnDuplicarVenta)
    connect(btnDuplicarVenta, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { DuplicarVenta(false); }); });
  if (btnDuplicarFactura)
    connect(btnDuplicarFactura, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { DuplicarFactura(false); }); });
  // Crediting is the same path as copying an invoice, with abono set to true.
  if (btnAbonarFactura)
    connect(btnAbonarFactura, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { DuplicarFactura(true); }); });
  if (btnNuevaFactura)
    connect(btnNuevaFactura, &QPushButton::clicked, this, [this] {
      EjecutarProtegido([this] {
        // Tested before saving, so that without the service a click does not write the customer.
        if (!Ventas::Servicios().CreateFacturaCliente) return;
        if (!Guardar(true)) return;  // the invoice needs the customer as saved
        CargarDerechosAccion(kFacturas);
        // The customer card may be closed before the invoice reports back. The QPointer is null by
        // then and the call does nothing, where a captured this would point to a destroyed window.
        // The other callbacks of these lists follow the same pattern. Clave() is read here, after
        // the save.
        Ventas::Servicios().CreateFacturaCliente(nullptr, Clave(), [c = QPointer<TfrmClientes>(this)] {
          if (c) c->RefrescarFacturas();
        }, cdsFacturas);
      });
    });

  // Messages to the customer, beside his personal data.
  auto* fila = new QHBoxLayout();
  btnMandarSMS = new QPushButton(_("Mandar SMS"), Cuerpo());
  btnMandarSMS->setObjectName(QStringLiteral("btnMandarSMS"));
  btnEnviarCorreo = new QPushButton(_("Enviar Correo Electrónico"), Cuerpo());
  btnEnviarCorreo->setObjectName(QStringLiteral("btnEnviarCorreo"));
  fila->addStretch();
  fila->addWidget(btnMandarSMS);
  fila->addWidget(btnEnviarCorreo);
  // Index 2 counts from 0, so the row becomes the third item of the body's layout; adding or
  // removing items ahead of it moves the buttons elsewhere.
  if (auto* l = qobject_cast<QVBoxLayout*>(Cuerpo()->layout())) l->insertLayout(2, fila);
  al(btnMandarSMS, &TfrmClientes::MandarSMS);
  al(btnEnviarCorreo, &TfrmClientes::EnviarCorreo);
  // This button is not taken from the pending ones and is used without a test, so it must have
  // been created before this method runs.
  connect(btnZoomFoto, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { ZoomFoto(); }); });
}

// Enabled by the sub-action's rights (no message) and by the window being registered.
void TfrmClientes::ActualizarBotonesListas() {
  // Accepts a null button, as the ones taken by caption may not have been found.
  auto poner = [](QPushButton* b, bool si) {
    if (b) b->setEnabled(si);
  };
  // The cancel button is left out of this group and gets its state just below, from the sales
  // service and the delete right.
  DocumentosCliente::ActualizarBotonesVentas({btnNuevoPresupuesto, btnEditarPresupuesto, btnDuplicarPresupuesto,
                                              btnEliminarPresupuesto, btnNuevaVenta, btnEditarVenta, btnDuplicarVenta,
                                              btnEliminarVenta, btnNuevaFactura, btnEditarFactura, btnDuplicarFactura,
                                              btnAbonarFactura, btnEliminarFactura});
  // Cancelling is the sales list's delete.
  poner(btnAnularVenta, bool(Ventas::Servicios().CreateAnulacion) && TieneDerechoEliminar(kVentas, false));
  // Enabled even with an empty list: without a current row the key is 0 and AbrirOptometria
  // returns at once.
  poner(btnEditarOptometria, true);
  poner(btnEliminarOptometria, TieneDerechoEliminar(kOptometrias, false));
  const bool queratometria = HayFicha(QStringLiteral("TfrmClientes_Queratometria"));
  // Adding a record saves the customer card first, so it is tied to the right to modify the
  // customer; opening an existing one only needs the window to be registered.
  poner(btnNuevaQueratometria, queratometria && Derechos.Modificar);
  poner(btnEditarQueratometria, queratometria);
  poner(btnEliminarQueratometria, TieneDerechoEliminar(kLentesContacto, false));
  // One of the two services is enough to enable the button, since which one is used depends on the
  // voucher selected at the moment of printing.
  poner(btnImprimirPromocion, bool(Ventas::Servicios().ImprimirVale) || bool(Servicios().Marketing.ImprimirPromocion));
  // The same right is tested again in EliminarPromocion; keep the two in step.
  poner(btnEliminarPromocion, Derechos.Modificar);
  poner(btnMandarSMS, bool(Servicios().Marketing.SMS_CreateCliente));
  poner(btnEnviarCorreo, bool(Servicios().Marketing.EMails_CreateDestinatario));
  poner(btnZoomFoto, HayFicha(QStringLiteral("TfrmClientes_Foto")));
  ActualizarBotonesAudiometrias();
  ActualizarBotonesCitas();
}

// --- examinations ----------------------------------------------------------------------------------

void TfrmClientes::AbrirOptometria(qint64 id) {
  // 0 stands for no selected row throughout these methods.
  if (id == 0) return;
  // The rights of the sub-action are loaded before the card is created; keep this order in the
  // other methods that open a card.
  CargarDerechosAccion(kOptometrias);
  ConectarVentaGafas(TfrmClientes_Optometria::CreateOptometria(nullptr, id, RecargarOptometrias(), cdsOptometrias));
}

// Goes from the checks without effect to the delete: selected row, right (with its message), sales
// that name the examination, confirmation. If sale 120 names examination 45, the user is told 120
// and is never asked to confirm.
void TfrmClientes::EliminarOptometria() {
  const qint64 id = ClaveActual(cdsOptometrias, "ID");
  if (id == 0) return;
  if (!TieneDerechoEliminar(kOptometrias, true)) return;
  // A sale's prints read its examination: it stays while a sale names it.
  QVariant venta;
  {
    // One sale is enough to refuse, hence FIRST 1. The value is copied out so that the query is
    // destroyed at the end of the block, before a message box waits for the user or the delete
    // runs.
    QSqlQuery q = Ejecutar(cdsDatos->ConnectionName(), QStringLiteral("SELECT FIRST 1 ID FROM VT_VENTAS WHERE VTA_OPT_ID = ?"), {id});
    if (q.next()) venta = q.value(0);
  }
  // Still null when the query gave no row, which means that no sale names the examination.
  if (!venta.isNull()) {
    MostrarAviso(_("La Optometría está asociada a la Venta nº ") + venta.toString() + _(", no se puede eliminar"));
    return;
  }
  if (!Confirmar(_("¿ Está seguro que desea eliminar esta Optometría ?"))) return;
  Ejecutar(cdsDatos->ConnectionName(), QStringLiteral("DELETE FROM CL_OPTOMETRIAS WHERE ID = ?"), {id});
  OptometriaGuardada();
}

// Called back by the examination cards and after a delete. With no pending changes on a saved
// customer it reads the whole record again; otherwise it only reopens the examinations, since
// reloading the record would lose what the user has typed.
void TfrmClientes::OptometriaGuardada() {
  // The callback can arrive when the card no longer has its record open; there is nothing to
  // refresh then.
  if (!cdsDatos->Active()) return;
  // The examination may have written the customer (the consent date); typed changes are kept.
  if (!HayCambios() && Clave() > 0) {
    // The key is taken before the dataset is closed, because it is needed as the parameter to open
    // it again.
    const qint64 id = Clave();
    // Holds the flag at true during the reload only. The former value comes back on leaving the
    // block, also when Open throws.
    const QScopedValueRollback<bool> sin(sinAnotacion_, true);
    cdsDatos->Close();
    cdsDatos->ParamByName(QStringLiteral("ID")).SetValue(id);
    cdsDatos->Open();
    return;  // the lists are read again with the record
  }
  // The parameter is set between Close and Open so that the new query runs with the current
  // customer.
  cdsOptometrias->Close();
  cdsOptometrias->ParamByName(QStringLiteral("CLI_ID")).SetValue(Clave());
  try {
    cdsOptometrias->Open();
  } catch (const std::exception& e) {
    // A failed read is shown here and not passed on, so the grid and the page marks below are
    // still updated.
    MostrarExcepcion(e);
  }
  grdOptometrias->SetDataSet(cdsOptometrias);
  ResaltarPaginas();
}

// --- keratometry records -------------------------------------------------------------------------

void TfrmClientes::ConectarVentaLentillas(TfrmClientes_Queratometria* queratometria) {
  // The functions that create the card may give back null, and callers pass their result straight
  // in.
  if (!queratometria) return;
  // The keratometry card does not know the customer's lists; it only hands over the record's key,
  // and the sale is started from here.
  queratometria->AlRealizarVenta = [c = QPointer<TfrmClientes>(this)](qint64 id) {
    if (c) c->VentaDesdeQueratometria(id);
  };
}

// The window is looked for before saving, so a missing one does not cause a write, and Clave() is
// read after the save, when a new customer already has its key.
void TfrmClientes::NuevaQueratometria() {
  if (!HayFicha(QStringLiteral("TfrmClientes_Queratometria"))) return;
  if (!Guardar(true)) return;  // the record needs the customer as saved
  CargarDerechosAccion(kLentesContacto);
  ConectarVentaLentillas(TfrmClientes_Queratometria::CreateNuevaParaCliente(
      nullptr, Clave(), [c = QPointer<TfrmClientes>(this)] { if (c) c->QueratometriaGuardada(); }, cdsQueratometrias));
}

void TfrmClientes::AbrirQueratometria(qint64 id) {
  if (id == 0 || !HayFicha(QStringLiteral("TfrmClientes_Queratometria"))) return;
  CargarDerechosAccion(kLentesContacto);
  ConectarVentaLentillas(TfrmClientes_Queratometria::CreateExistente(
      nullptr, id, [c = QPointer<TfrmClientes>(this)] { if (c) c->QueratometriaGuardada(); }, cdsQueratometrias));
}

// Same order as the examinations' delete: row, right, confirmation, statement and then a new read.
// A refusal by the server throws, so the refresh is skipped.
void TfrmClientes::EliminarQueratometria() {
  const qint64 id = ClaveActual(cdsQueratometrias, "ID");
  if (id == 0) return;
  if (!TieneDerechoEliminar(kLentesContacto, true)) return;
  if (!Confirmar(_("¿ Está seguro que desea eliminar esta Queratometría ?"))) return;
  Ejecutar(cdsDatos->ConnectionName(), QStringLiteral("DELETE FROM CL_QUERATOMETRIAS WHERE ID = ?"), {id});
  QueratometriaGuardada();
}

void TfrmClientes::QueratometriaGuardada() {
  if (!cdsDatos->Active()) return;
  // The lists are read again with their columns (the summary holds the latest record's date).
  AbrirListas();
  LeerResumen();
  ResaltarPaginas();
}

// The glasses sale receives both lists, each with its dataset and a callback, because the result
// may be a sale or a quotation. Both callbacks lead to RefrescarVentas.
void TfrmClientes::VentaDesdeOptometria(qint64 idOptometria) {
  const TListaVentasCliente ventas{cdsVentas, [c = QPointer<TfrmClientes>(this)] { if (c) c->RefrescarVentas(); }};
  const TListaVentasCliente presupuestos{cdsPresupuestos, [c = QPointer<TfrmClientes>(this)] { if (c) c->RefrescarVentas(); }};
  CargarDerechosAccion(kVentas);
  AbrirVentaGafas(nullptr, Clave(), idOptometria, ventas, presupuestos);
}

void TfrmClientes::VentaDesdeQueratometria(qint64 idQueratometria) {
  // Only a setting of exactly 1 starts a sale. Any other value, or no data module at all, starts a
  // quotation.
  const bool venta = dmData && dmData->Config().CFG_VTA_OPTOMETRIA_ALTA_VENTA() == 1;
  const auto& servicio = venta ? Ventas::Servicios().CreateVenta : Ventas::Servicios().CreatePresupuesto;
  if (!servicio) return;
  CargarDerechosAccion(kVentas);
  // The list handed over must match the service chosen above: sales with CreateVenta, quotations
  // with CreatePresupuesto.
  servicio(nullptr, 2, QVariant(Clave()), [c = QPointer<TfrmClientes>(this)] { if (c) c->RefrescarVentas(); },
           venta ? cdsVentas : cdsPresupuestos, -1, int(idQueratometria));
}

void TfrmClientes::ZoomFoto() {
  if (!HayFicha(QStringLiteral("TfrmClientes_Foto"))) return;
  ::AbrirFicha(QStringLiteral("TfrmClientes_Foto"), {this, QVariant(Clave()), {}, {}, nullptr});
}

// --- quotations and sales ---------------------------------------------------------------------------

void TfrmClientes::AbrirDocumentoVenta(qint64 id, bool presupuesto, bool navegar) {
  // Without navegar the document gets no list to move through. DuplicarVenta opens its new copy
  // that way, while the edit buttons pass the list they were pressed on.
  DocumentosCliente::AbrirDocumentoVenta(id, presupuesto, navegar ? (presupuesto ? cdsPresupuestos : cdsVentas) : nullptr,
                                         [c = QPointer<TfrmClientes>(this)] { if (c) c->RefrescarVentas(); });
}

void TfrmClientes::EliminarVenta() {
  // The checks and the delete are done in DocumentosCliente; the lists are read again only when it
  // returns true.
  if (DocumentosCliente::EliminarVenta(cdsDatos->ConnectionName(), cdsVentas)) RefrescarVentas();
}

void TfrmClientes::EliminarPresupuesto() {
  if (DocumentosCliente::EliminarPresupuesto(cdsDatos->ConnectionName(), cdsPresupuestos)) RefrescarVentas();
}

// Copies the selected row of the list that matches presupuesto. An empty result means there is no
// new document, so nothing is refreshed or opened; otherwise the lists are read first and the copy
// is then opened by its new key.
void TfrmClientes::DuplicarVenta(bool presupuesto) {
  const std::optional<qint64> nuevo =
      DocumentosCliente::DuplicarVenta(cdsDatos->ConnectionName(), presupuesto ? cdsPresupuestos : cdsVentas, presupuesto);
  if (!nuevo) return;
  RefrescarVentas();
  AbrirDocumentoVenta(*nuevo, presupuesto, false);
}

void TfrmClientes::AnularVenta() {
  const qint64 id = ClaveActual(cdsVentas, "ID");
  // The service is tested here as well as in ActualizarBotonesListas, because calling an empty
  // std::function throws.
  if (id == 0 || !Ventas::Servicios().CreateAnulacion) return;
  if (!TieneDerechoEliminar(kVentas, true)) return;
  // Nothing is refreshed on return: the sales are read again when the cancellation calls back.
  Ventas::Servicios().CreateAnulacion(QVariant(id), [c = QPointer<TfrmClientes>(this)] {
    if (c) c->RefrescarVentas();
  });
}

// --- invoices --------------------------------------------------------------------------------------

void TfrmClientes::RefrescarFacturas() {
  // Reached from callbacks too, possibly after the record was closed.
  if (!cdsDatos->Active()) return;
  cdsFacturas->Close();
  // CLI_ID appears twice in the statement, for the customer's own invoices and for those with
  // lines of his sales, and is given its value once here.
  cdsFacturas->ParamByName(QStringLiteral("CLI_ID")).SetValue(Clave());
  try {
    cdsFacturas->Open();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
  // Done even after a failed Open, so that the grid matches the state of the dataset.
  grdFacturas->SetDataSet(cdsFacturas);
  ResaltarPaginas();
}

void TfrmClientes::AbrirFactura(qint64 id) {
  DocumentosCliente::AbrirFactura(id, cdsFacturas, [c = QPointer<TfrmClientes>(this)] { if (c) c->RefrescarFacturas(); });
}

void TfrmClientes::EliminarFactura() {
  if (!DocumentosCliente::EliminarFactura(cdsDatos->ConnectionName(), cdsFacturas)) return;
  RefrescarFacturas();
  RefrescarVentas();  // the sales' invoice numbers follow
}

void TfrmClientes::DuplicarFactura(bool abono) {
  // The question about the credit note is passed in from here, as the selection and the copy
  // itself are handled by DocumentosCliente.
  const std::optional<qint64> nuevo = DocumentosCliente::DuplicarFactura(
      cdsDatos->ConnectionName(), cdsFacturas, abono, _("¿ Desea genearar un Abono de la Factura seleccionada ?"));
  if (!nuevo) return;
  // Read again before opening, because AbrirFactura hands this same dataset to the invoice card,
  // and the new invoice should already be in it.
  RefrescarFacturas();
  AbrirFactura(*nuevo);
}

// --- vouchers ---------------------------------------------------------------------------------------

void TfrmClientes::ImprimirPromocion() {
  const qint64 id = ClaveActual(cdsPromociones, "ID");
  if (id == 0) return;
  // A credit voucher prints as such; any other one as its promotion.
  if (cdsPromociones->FieldByName(QStringLiteral("PRD_PRS_ID"))->AsLargeInt() == 64) {
    if (Ventas::Servicios().ImprimirVale) Ventas::Servicios().ImprimirVale(QVariant(id), false);
  } else if (Servicios().Marketing.ImprimirPromocion) {
    Servicios().Marketing.ImprimirPromocion(QVariant(id), QVariant(), QVariant());
  }
}

void TfrmClientes::EliminarPromocion() {
  const qint64 id = ClaveActual(cdsPromociones, "ID");
  // Uses the customer card's own right to modify, not a sub-action's delete right, and returns
  // without a message.
  if (id == 0 || !Derechos.Modificar) return;
  if (!Confirmar(_("¿ Desea eliminar esta Promoción - Vale ?"))) return;
  // A voucher is a row of the products table, and the list's ID column is the key of that row.
  Ejecutar(cdsDatos->ConnectionName(), QStringLiteral("DELETE FROM PR_PRODUCTOS WHERE ID = ?"), {id});
  cdsPromociones->Close();
  cdsPromociones->ParamByName(QStringLiteral("CLI_ID")).SetValue(Clave());
  // Not caught here, unlike in RefrescarFacturas: a failure goes up to the wrapper around the
  // button's action.
  cdsPromociones->Open();
  grdPromociones->SetDataSet(cdsPromociones);
  ResaltarPaginas();
}

// --- messages --------------------------------------------------------------------------------------

void TfrmClientes::MandarSMS() {
  if (!Servicios().Marketing.SMS_CreateCliente) return;
  Servicios().Marketing.SMS_CreateCliente(this, QVariant(Clave()), QString());
}

void TfrmClientes::EnviarCorreo() {
  if (!Servicios().Marketing.EMails_CreateDestinatario) return;
  // Trimmed first, so an address made only of spaces counts as missing and brings up the warning.
  const QString correo = cdsDatos->FieldByName(QStringLiteral("CLI_EMAIL"))->AsString().trimmed();
  if (correo.isEmpty()) {
    MostrarAviso(_("Debe especificar el correo electrónico del Cliente"));
    return;
  }
  Servicios().Marketing.EMails_CreateDestinatario(this, correo);
}
