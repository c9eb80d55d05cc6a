/*
 * Lists the suppliers, filters them while names are typed, and merges one supplier into another
 * through a stored procedure. The base class owns the two name edits and the record filter. The
 * supplier list adds its query, its columns and the merge button. A keystroke goes through
 * AplicarFiltre, which stores the trimmed texts, makes the dataset ask its filter handler again
 * and then calls NombresFiltrados so the derived list can update its button. A saved card and a
 * finished merge both end in FichaGuardada, which rereads the shared supplier list before this
 * one.
 */
#include "purchasing/Proveedores_Gestion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Transaccion.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Ficha.h"
#include "purchasing/Compras_Partes.h"
#include "purchasing/Compras_Pedidos_Gestion.h"
#include "purchasing/Proveedores.h"

bool ContieneLiteral(const QString& texto, const QString& buscado) {
  return buscado.isEmpty() || texto.contains(buscado, Qt::CaseInsensitive);
}

void RefrescarProveedoresDatos() {
  // Without a data module, or with its supplier list closed, there is nothing to reread and the
  // call does nothing.
  if (!dmData) return;
  if (TClientDataSet* p = dmData->Lookup(QStringLiteral("cdsProveedores")))
    if (p->Active()) p->Refresh();
}

TfrmGestion_NombresProveedor::TfrmGestion_NombresProveedor(QWidget* owner, const QString& tituloComercial)
    : TfrmGestion(owner) {
  cdsDatos->SetUpdateTableName(QStringLiteral("PR_PROVEEDORES"));
  CampoDescripcion = QStringLiteral("PRV_NOMBRE_COMERCIAL");
  TablaHistorico = 41;
  // Typed names are matched here, never put into the filter's text.
  cdsDatos->OnFilterRecord = [this](TClientDataSet& ds) {
    // Both names must match. The handler reads razon_ and comercial_ on each call, so with "lux"
    // and an empty trade name it accepts "LUXOR SA" whatever its trade name is.
    return ContieneLiteral(ds.FieldByName(QStringLiteral("PRV_RAZON_SOCIAL"))->AsString(), razon_) &&
           ContieneLiteral(ds.FieldByName(QStringLiteral("PRV_NOMBRE_COMERCIAL"))->AsString(), comercial_);
  };
  auto* filtros = new QWidget(this);
  filtros->setObjectName(QStringLiteral("pnlFiltros"));
  auto* fl = new QHBoxLayout(filtros);
  fl->setContentsMargins(4, 2, 4, 2);
  txtRazonSocial = new QLineEdit(filtros);
  txtRazonSocial->setObjectName(QStringLiteral("txtRazonSocial"));
  txtNombreComercial = new QLineEdit(filtros);
  txtNombreComercial->setObjectName(QStringLiteral("txtNombreComercial"));
  fl->addWidget(new QLabel(_("Razón Social"), filtros));
  fl->addWidget(txtRazonSocial, 1);
  fl->addWidget(new QLabel(tituloComercial, filtros));
  fl->addWidget(txtNombreComercial, 1);
  // Index 1 puts the bar right after the first item of the base window's vertical layout.
  if (auto* v = qobject_cast<QVBoxLayout*>(layout())) v->insertWidget(1, filtros);
  // textChanged also fires when code sets the text, so a name filled in by the program filters
  // just like a typed one.
  for (QLineEdit* e : {txtRazonSocial, txtNombreComercial})
    connect(e, &QLineEdit::textChanged, this, [this] { AplicarFiltre(); });
}

void TfrmGestion_NombresProveedor::AplicarFiltre() {
  const QString razon = txtRazonSocial->text().trimmed(), comercial = txtNombreComercial->text().trimmed();
  // Texts are compared trimmed: a space typed after "lux" changes nothing and costs no new pass
  // over the rows.
  if (razon == razon_ && comercial == comercial_) return;
  razon_ = razon;
  comercial_ = comercial;
  // The texts are already stored at this point, so a list opened later is filtered on them by the
  // handler.
  if (!cdsDatos->Active()) return;
  TRelojEspera reloj;
  AplicarFiltros();
  // The filter's text stays the same: the handler's rows are asked again.
  cdsDatos->SetFiltered(false);
  cdsDatos->SetFiltered(true);
  ActualizarBotones();
  NombresFiltrados();
}

// The query joins the address with the lowest DIR_ID only, so a supplier with three addresses
// still gives one row. The left join keeps a supplier without addresses, with those fields null.
TfrmProveedor_Gestion::TfrmProveedor_Gestion(QWidget* owner)
    : TfrmGestion_NombresProveedor(owner, _("Nombre Comercial")) {
  setObjectName(QStringLiteral("frmProveedor_Gestion"));
  setWindowTitle(_("Gestión de Proveedores"));
  // The rows of the data module's supplier list, without the web ordering password, which no
  // list shows nor exports.
  cdsDatos->SetCommandText(QStringLiteral(
      "select P.ID, P.ID_EMPRESA, P.PRV_NOMBRE_COMERCIAL, P.PRV_RAZON_SOCIAL, P.PRV_CIF, P.PRV_TELF_SECRETARIA, "
      "P.PRV_TELF_PEDIDOS_1, P.PRV_TELF_PEDIDOS_2, P.PRV_FECHA_ACTUALIZACION, P.PRV_OCULTO, P.PRV_ACREEDOR, "
      "D.DIR_DIR_COMPLETA, D.DIR_POBLACION, D.DIR_CP, D.DIR_PROVINCIA "
      "from PR_PROVEEDORES P left join AX_DIRECCIONES D on D.DIR_ID = "
      "(select min(D2.DIR_ID) from AX_DIRECCIONES D2 where D2.DIR_PRV_ID = P.ID) "
      "where P.PRV_ACREEDOR = 0 order by P.PRV_NOMBRE_COMERCIAL"));
  ClaseFicha = TfrmFicha::Apertura<TfrmProveedor>();
  // The query does not exclude hidden suppliers, which is why it selects PRV_OCULTO for this
  // condition to test.
  FiltrosExtra = {QStringLiteral("PRV_OCULTO = 0"), QStringLiteral("PRV_ACREEDOR = 0")};

  btnFusionarProveedor = ListasCompra::BotonHerramienta(this, "btnFusionarProveedor", _("Fusionar"),
                                                        _("Fusionar Proveedor"), [this] { btnFusionarProveedorClick(); });
}

void TfrmProveedor_Gestion::FormCreate() {
  if (!cdsDatos->Active()) cdsDatos->Open();
  ComprasPartes::Columnas(cdsDatos, {{"ID", "Número"},
                                     {"PRV_NOMBRE_COMERCIAL", "Nombre Comercial"},
                                     {"PRV_RAZON_SOCIAL", "Razón Social"},
                                     {"PRV_CIF", "C.I.F."},
                                     {"PRV_TELF_SECRETARIA", "Teléfono Oficina"},
                                     {"PRV_TELF_PEDIDOS_1", "Teléfono Pedidos 1"},
                                     {"PRV_TELF_PEDIDOS_2", "Teléfono Pedidos 2"},
                                     {"PRV_FECHA_ACTUALIZACION", "Última Modificación"}});
  TfrmGestion::FormCreate();
  // A window opened to pick a supplier offers no merge. The click handler tests visibility too, so
  // hiding the button also blocks a direct call.
  if (ModoSeleccion()) btnFusionarProveedor->hide();
  // A merge needs two suppliers, so a list of one row leaves the button disabled. The state is
  // recomputed when the current row changes, and by NombresFiltrados after a filter.
  auto estado = [this] { btnFusionarProveedor->setEnabled(cdsDatos->Active() && cdsDatos->RecordCount() > 1); };
  connect(gridResultats, &TGridDatos::FilaCambiada, this, estado);
  estado();
}

void TfrmProveedor_Gestion::AltaFicha() {
  if (!btnAlta->isVisibleTo(this)) return;
  // The card may outlive this list. The QPointer becomes null when the list is destroyed, and the
  // callback then does nothing. EditarFicha guards its callback the same way.
  QPointer<TfrmProveedor_Gestion> yo(this);
  TfrmFicha::CreateNuevaAlGuardar<TfrmProveedor>(this, [yo] { if (yo) yo->FichaGuardada(QVariant()); }, cdsDatos);
}

void TfrmProveedor_Gestion::EditarFicha(const QVariant& id) {
  if (!Disponible(btnEditar) || id.isNull()) return;
  QPointer<TfrmProveedor_Gestion> yo(this);
  TfrmFicha::CreateConIdAlGuardar<TfrmProveedor>(this, id.toLongLong(),
                                                [yo, id] { if (yo) yo->FichaGuardada(id); }, cdsDatos);
}

void TfrmProveedor_Gestion::FichaGuardada(const QVariant& id) {
  // A failure to reread the shared list is shown but does not stop the base class from handling
  // the saved card in this list.
  try {
    RefrescarProveedoresDatos();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
  TfrmGestion::FichaGuardada(id);
}

void TfrmProveedor_Gestion::NombresFiltrados() { btnFusionarProveedor->setEnabled(cdsDatos->RecordCount() > 1); }

// The current row is the destination, which stays; the supplier picked in the dialog is the
// origin, which gets hidden. Nothing is written until the user confirms both names.
void TfrmProveedor_Gestion::btnFusionarProveedorClick() {
  if (!btnFusionarProveedor->isVisibleTo(this) || !btnFusionarProveedor->isEnabled()) return;
  // Merging hides a supplier: the same right as deleting one from the list.
  if (!ObtenerDerechos().Eliminar) {
    MostrarAviso(_("No tiene Derechos para acceder a esta Opción"));
    return;
  }
  const QVariant id = ClaveActual();
  if (id.isNull() || id.toLongLong() == 0) return;
  const qint64 destino = id.toLongLong();
  // Read now, while the list still stands on the destination's row.
  const QString nombreDestino = cdsDatos->FieldByName(QStringLiteral("PRV_NOMBRE_COMERCIAL"))->AsString();

  // The picker works on a cursor of its own, so its filter and movements leave the list's row and
  // filter alone.
  TClientDataSet copia;
  copia.setObjectName(QStringLiteral("cdsFusionar"));
  copia.CloneCursor(cdsDatos);
  // With no handler, the typed names do not narrow the choice: a supplier missing from the
  // filtered list can still be picked.
  copia.OnFilterRecord = nullptr;
  // With destination 12 the filter reads "PRV_OCULTO = 0 and ID <> 12", so a supplier is not
  // offered for a merge with itself.
  copia.SetFilter(QStringLiteral("PRV_OCULTO = 0 and ID <> %1").arg(destino));  // a key of the list
  copia.SetFiltered(true);
  TWzBuscarFitxa buscar(this);
  buscar.Titol = _("Seleccionar Proveedor con el que Fusionar");
  buscar.Dades = &copia;
  buscar.CampID = QStringLiteral("ID");
  QVariant elegido;
  buscar.BuscarModal(elegido);
  // A null value means that nothing was picked. Comparing with the destination again keeps a
  // supplier from being merged into itself even if the filter let it through.
  if (elegido.isNull() || elegido.toLongLong() == destino) return;
  const qint64 origen = elegido.toLongLong();
  QString nombreOrigen;
  // If the row is not found the name stays empty, and the question still identifies the origin by
  // its number, as in "(7)".
  if (copia.Locate(QStringLiteral("ID"), origen))
    nombreOrigen = copia.FieldByName(QStringLiteral("PRV_NOMBRE_COMERCIAL"))->AsString();
  copia.Close();

  if (!Confirmar(_("¿ Desea fusionar estos dos Proveedores: ?") + SaltosLinea(1) + QStringLiteral(" - ") +
                 _("Origen") + QStringLiteral(": ") + nombreOrigen + QStringLiteral("(%1)").arg(origen) +
                 SaltosLinea(1) + QStringLiteral(" - ") + _("Destino") + QStringLiteral(": ") + nombreDestino +
                 QStringLiteral("(%1)").arg(destino)))
    return;
  {
    // The inner block ends the wait cursor before the lists are reread. An exception from the
    // merge leaves the method here, so FichaGuardada is not reached.
    TRelojEspera reloj;
    FusionarProveedores(origen, destino);
  }
  FichaGuardada(QVariant(destino));
}

// The order of the arguments matters: swapping them would hide the supplier that was meant to
// stay.
void FusionarProveedores(qint64 origen, qint64 destino) {
  QSqlDatabase db = QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion));
  // Opened on the same connection as the query, so the procedure runs inside it. Both throws below
  // leave before Commit is reached.
  TTransaccion t(db.connectionName());
  QSqlQuery q(db);
  if (!q.prepare(QStringLiteral("EXECUTE PROCEDURE PRV_Fusionar(:ORIGEN, :DESTINO)")))
    throw EDatabaseError(MensajeServidor(q.lastError()));
  q.bindValue(QStringLiteral(":ORIGEN"), origen);
  q.bindValue(QStringLiteral(":DESTINO"), destino);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // Releases the statement before the commit, so no active query is left on the connection when
  // the transaction ends.
  q.finish();
  t.Commit();
}
