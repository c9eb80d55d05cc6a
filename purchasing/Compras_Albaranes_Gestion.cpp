/*
 * Keeps the delivery-note list in step with its filters: the constructor sets one parameterised
 * query, and a change of shop, supplier or check box goes to Recargar, which copies the widgets
 * into the parameters and reads the rows again. FormCreate opens the dataset and then sets
 * creado_; until that moment Recargar fills the parameters without reading. Deleting and merging
 * are done by stored procedures on the server, outside the dataset, so both handlers end in
 * Recargar to show the outcome.
 */
#include "purchasing/Compras_Albaranes_Gestion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Ficha.h"
#include "purchasing/Compras_Albaran.h"
#include "purchasing/Compras_Pedidos_Gestion.h"

namespace {
QString S(const char* s) { return QString::fromLatin1(s); }

// A note of the list as the merge question names it: its number and its date.
QString NombreAlbaran(TClientDataSet& ds) {
  // A note without a date keeps its empty parentheses, so number 15 reads "15()" in the merge
  // question.
  const QVariant fecha = ds.FieldByName(S("ALB_FECHA"))->Value();
  return ds.FieldByName(S("ALB_NUMERO"))->AsString() + QStringLiteral("(") +
         (fecha.isNull() ? QString() : fecha.toDateTime().toString(QStringLiteral("dd/MM/yyyy"))) + QStringLiteral(")");
}
}  // namespace

void ColumnasAlbaranes(TClientDataSet* ds) {
  ListasCompra::Columnas(ds, {{"ALB_FECHA", "Fecha"},
                              {"ALB_NUMERO", "Núm. Albarán"},
                              {"ALB_CONCEPTO", "Concepto"},
                              {"PRG_GRUPO", "Tipo Productos"},
                              {"PRV_NOMBRE_COMERCIAL", "Proveedor"},
                              {"ALB_TOTAL_UNIDADES", "Uds."}});
}

// In the query -1 switches off the shop or supplier condition and 0 switches off the last two. A
// note is pending while at least one of its lines has no row in CO_FAC_LINEAS: with two of three
// lines invoiced it still shows, while a note without lines does not. The confidential condition
// asks for at least one invoiced line, so with both on just the partly invoiced notes remain.
TfrmCompras_Albaranes_Gestion::TfrmCompras_Albaranes_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(S("frmCompras_Albaranes_Gestion"));
  setWindowTitle(_("Gestión de Albaranes de Compra"));
  // The shop filter is the query's (a note of another shop with an entry in this one belongs
  // here too), so the rows carry no shop column for the list base to filter on.
  cdsDatos->SetCommandText(S(
      "SELECT A.ALB_ID, A.ALB_FECHA, A.ALB_NUMERO, A.ALB_CONCEPTO, G.PRG_GRUPO, V.PRV_NOMBRE_COMERCIAL, "
      "A.ALB_TOTAL_UNIDADES, A.ALB_PRV_ID, A.ALB_PRG_ID "
      "FROM CO_ALBARANES A LEFT JOIN PR_GRUPOS G ON G.ID = A.ALB_PRG_ID "
      "LEFT JOIN PR_PROVEEDORES V ON V.ID = A.ALB_PRV_ID "
      "WHERE (CAST(:EMP_ID AS BIGINT) = -1 OR A.ALB_EMP_ID = :EMP_ID "
      "OR EXISTS (SELECT 1 FROM CO_ALI_ENTRADAS E WHERE E.ALE_ALB_ID = A.ALB_ID AND E.ALE_EMP_ID = :EMP_ID)) "
      "AND (CAST(:PRV_ID AS BIGINT) = -1 OR A.ALB_PRV_ID = :PRV_ID) "
      "AND (CAST(:PTE_FACTURAR AS SMALLINT) = 0 OR EXISTS (SELECT 1 FROM CO_ALB_LINEAS L WHERE L.ALI_ALB_ID = A.ALB_ID "
      "AND NOT EXISTS (SELECT 1 FROM CO_FAC_LINEAS F WHERE F.FLI_ALI_ID = L.ALI_ID))) "
      "AND (CAST(:MODO_CONFIDENCIAL AS SMALLINT) = 0 OR EXISTS (SELECT 1 FROM CO_ALB_LINEAS L "
      "JOIN CO_FAC_LINEAS F ON F.FLI_ALI_ID = L.ALI_ID WHERE L.ALI_ALB_ID = A.ALB_ID)) "
      "ORDER BY A.ALB_FECHA, A.ALB_ID"));
  ClaseFicha = TfrmFicha::Apertura<TfrmCompras_Albaran>();
  CampoDescripcion = S("ALB_NUMERO");

  cmbProveedor = ListasCompra::FiltroProveedor(this);
  // Takes the combo's container as parent, so both filters live in the same widget.
  chkPendienteFacturar = new QCheckBox(_("Ver solo Pendiente de Facturar"), cmbProveedor->parentWidget());
  chkPendienteFacturar->setObjectName(S("chkPendienteFacturar"));
  ListasCompra::AnadirAlFiltro(cmbProveedor, chkPendienteFacturar);

  btnFusionarAlbaranes = ListasCompra::BotonHerramienta(this, "btnFusionarAlbaranes", _("Fusionar Albaranes"),
                                                        _("Fusionar Albaranes"), [this] { btnFusionarAlbaranesClick(); });
  // Has no dataset of its own; btnFusionarAlbaranesClick lends it one for the time of the search.
  buscarOtroAlbran = new TWzBuscarFitxa(this);
  buscarOtroAlbran->setObjectName(S("buscarOtroAlbran"));
  buscarOtroAlbran->Titol = _("Seleccionar Albarán con el que Fusionar");
  buscarOtroAlbran->CampID = S("ALB_ID");

  // Connected once both filters exist, because Recargar reads the two of them whichever one
  // changed.
  connect(cmbProveedor, &QComboBox::currentIndexChanged, this, [this] { Recargar(); });
  connect(chkPendienteFacturar, &QCheckBox::toggled, this, [this] { Recargar(); });
  Recargar();  // the parameters before the first read
}

void TfrmCompras_Albaranes_Gestion::FormCreate() {
  if (!cdsDatos->Active()) {
    TRelojEspera reloj;
    cdsDatos->Open();
  }
  ColumnasAlbaranes(cdsDatos);
  TfrmGestion::FormCreate();
  // Set after the base's FormCreate, so a Recargar reached from there stores parameters without
  // reading; the call below then reads with the filters as they stand.
  creado_ = true;
  Recargar();
  if (ModoSeleccion()) btnFusionarAlbaranes->hide();
}

// A combo entry without data stands for "all" and is sent as -1. With shop 3 and no supplier
// chosen, EMP_ID is 3 and PRV_ID is -1, which makes the supplier condition true for every note.
void TfrmCompras_Albaranes_Gestion::Recargar() {
  const QVariant optica = cmbOptica->currentData(), proveedor = cmbProveedor->currentData();
  cdsDatos->ParamByName(S("EMP_ID")).SetValue(optica.isNull() ? qint64(-1) : optica.toLongLong());
  cdsDatos->ParamByName(S("PRV_ID")).SetValue(proveedor.isNull() ? qint64(-1) : proveedor.toLongLong());
  cdsDatos->ParamByName(S("PTE_FACTURAR")).SetValue(chkPendienteFacturar->isChecked() ? 1 : 0);
  cdsDatos->ParamByName(S("MODO_CONFIDENCIAL")).SetValue(ModoConfidencial ? 1 : 0);
  // The parameters are already stored here, so the first Open finds them even though nothing is
  // read yet.
  if (!creado_ || !cdsDatos->Active()) return;
  {
    TRelojEspera reloj;
    cdsDatos->Refresh();
  }
  AplicarFiltros();
}

// The shop is a parameter of the query and not a filter over loaded rows, so a change needs a new
// read.
void TfrmCompras_Albaranes_Gestion::cmbOpticaChange() { Recargar(); }

void TfrmCompras_Albaranes_Gestion::PrepararSeleccion() {
  setWindowTitle(_("Seleccione un Albarán pendiente de Facturar"));
  // Qt emits toggled just when the state changes, so a box that was already ticked causes no read
  // here.
  chkPendienteFacturar->setChecked(true);  // reloads
  chkPendienteFacturar->setEnabled(false);
}

void TfrmCompras_Albaranes_Gestion::FijarProveedor(const QVariant& PRV_ID, bool Bloquear) {
  // Null and 0 both mean "no supplier"; the invoice card passes 0 while it has none.
  const QVariant clave = PRV_ID.isNull() || PRV_ID.toLongLong() == 0 ? QVariant() : PRV_ID;
  if (!ListasCompra::SituarCombo(cmbProveedor, clave)) ListasCompra::SituarCombo(cmbProveedor, QVariant());
  // Called even if the combo did not move, since currentIndexChanged is not emitted for an
  // unchanged index.
  Recargar();
  cmbProveedor->setEnabled(!Bloquear);
}

void TfrmCompras_Albaranes_Gestion::btnEliminarClick() {
  // The handler is public and can be reached without the button, so the button's availability is
  // asked again.
  if (!Disponible(btnEliminar)) return;
  const QVariant id = ClaveActual();
  if (id.isNull()) return;
  if (!Confirmar(_("¿ Desea eliminar este Albarán ?"))) return;
  try {
    TRelojEspera reloj;
    ListasCompra::Ejecutar(cdsDatos->ConnectionName(), S("EXECUTE PROCEDURE ALB_Borrar(?)"), {id});
  } catch (const std::exception& e) {
    MostrarExcepcion(e);  // the list stays as it was read
    return;
  }
  Recargar();
}

void TfrmCompras_Albaranes_Gestion::btnFusionarAlbaranesClick() {
  if (!Disponible(btnFusionarAlbaranes)) return;
  // The origin goes: the same right as deleting a note from the list.
  if (!ObtenerDerechos().Eliminar) {
    MostrarAviso(_("No tiene Derechos para acceder a esta Opción"));
    return;
  }
  const QVariant id = ClaveActual();
  if (id.isNull() || id.toLongLong() == 0) return;
  // The row under the cursor is the destination. Its key and name are taken before the search
  // opens and are used to the end, wherever the cursor goes meanwhile.
  const qint64 destino = id.toLongLong();
  const QString nombreDestino = NombreAlbaran(*cdsDatos);

  TClientDataSet otros;
  otros.setObjectName(S("cdsOtrosAlbaranes"));
  // The search works on a clone with its own cursor and filter, so the list behind it is neither
  // moved nor filtered.
  otros.CloneCursor(cdsDatos, true);
  // Leaves the destination out of the choice, as a note cannot be merged into itself.
  otros.OnFilterRecord = [destino](TClientDataSet& ds) { return ds.FieldByName(S("ALB_ID"))->AsLargeInt() != destino; };
  otros.SetFiltered(true);
  buscarOtroAlbran->Dades = &otros;
  QVariant elegido;
  buscarOtroAlbran->BuscarModal(elegido);
  // otros is local to this method; the search form outlives it and must not keep its address.
  buscarOtroAlbran->Dades = nullptr;
  if (elegido.isNull() || elegido.toLongLong() == destino) return;
  const qint64 origen = elegido.toLongLong();
  // Puts the clone on the chosen note, whose number and date are read next for the question.
  if (!otros.Locate(S("ALB_ID"), origen)) return;
  const QString nombreOrigen = NombreAlbaran(otros);
  otros.Close();

  if (!Confirmar(_("¿ Desea fusionar estos dos Albaranes ?") + SaltosLinea(1) + QStringLiteral(" - ") + _("Origen") +
                 QStringLiteral(": ") + nombreOrigen + SaltosLinea(1) + QStringLiteral(" - ") + _("Destino") +
                 QStringLiteral(": ") + nombreDestino))
    return;
  {
    TRelojEspera reloj;
    // The order of the arguments matters: the origin first, the destination second.
    ListasCompra::Ejecutar(cdsDatos->ConnectionName(), S("EXECUTE PROCEDURE ALB_Fusionar(?, ?)"), {origen, destino});
  }
  Recargar();
  // The rows have been read again, so the destination is found by its key and not by its old
  // position.
  cdsDatos->Locate(S("ALB_ID"), destino);
}
