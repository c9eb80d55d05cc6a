// The customer card's audiometry page: the customer's audiometries, newest first, opened, added
// and deleted under the rights of "actClientes_Gestion#Audiometrias".
#include <QPointer>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>

#include "customers/Clientes.h"
#include "customers/Clientes_V_Audiometria.h"
#include "dataset/DataSetTypes.h"
#include "dataset/Field.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "platform/Errores.h"

namespace {

const QString kAudiometrias = QStringLiteral("actClientes_Gestion#Audiometrias");

// The ID of the current row, with 0 standing for no row: dataset missing, closed or empty, or the
// ID null. Opening and deleting both do nothing on 0.
qint64 AudiometriaActual(TClientDataSet* ds) {
  if (!ds || !ds->Active() || ds->IsEmpty()) return 0;
  TField* f = ds->FindField(QStringLiteral("ID"));
  return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

}  // namespace

void TfrmClientes::ConectarAudiometrias() {
  cdsAudiometrias = new TClientDataSet(this);
  cdsAudiometrias->setObjectName(QStringLiteral("cdsAudiometrias"));
  cdsAudiometrias->SetConnectionName(cdsDatos->ConnectionName());
  // Rows without a date go last, and two audiometries of the same day are ordered by the higher ID
  // first.
  cdsAudiometrias->SetCommandText(QStringLiteral(
      "SELECT A.ID, A.AUD_FECHA, A.AUD_OD_TIPO_HIPOACUSIA, A.AUD_OI_TIPO_HIPOACUSIA FROM CL_AUDIOMETRIAS A "
      "WHERE A.AUD_CLI_ID = :CLI_ID ORDER BY A.AUD_FECHA DESC NULLS LAST, A.ID DESC"));
  grdAudiometrias->SetDataSet(cdsAudiometrias);

  // Claims a button already made for this page: it must share the grid's parent and carry the same
  // translated text. The button is taken off BotonesPendientes so that it is not claimed twice,
  // and the loop is left at once because erasing invalidates the iterator. Without a match the
  // result is null, which is why each button is tested before use.
  auto tomar = [this](const QString& texto, const char* nombre) -> QPushButton* {
    for (auto it = BotonesPendientes.begin(); it != BotonesPendientes.end(); ++it)
      if ((*it)->parentWidget() == grdAudiometrias->parentWidget() && (*it)->text() == texto) {
        QPushButton* b = *it;
        BotonesPendientes.erase(it);
        b->setObjectName(QString::fromLatin1(nombre));
        return b;
      }
    return nullptr;
  };
  btnNuevaAudiometria = tomar(_("Añadir nueva Audiometría"), "btnNuevaAudiometria");
  btnEditarAudiometria = tomar(_("Editar Audiometría Seleccionada"), "btnEditarAudiometria");
  btnEliminarAudiometria = tomar(_("Eliminar"), "btnEliminarAudiometria");
  // The audiometry card is created without an owner and may call back after this card has gone;
  // the QPointer is then null and the call does nothing.
  auto recargar = [c = QPointer<TfrmClientes>(this)] {
    if (c) c->AudiometriaGuardada();
  };
  if (btnNuevaAudiometria)
    connect(btnNuevaAudiometria, &QPushButton::clicked, this, [this, recargar] {
      EjecutarProtegido([this, recargar] {
        if (!Guardar(true)) return;  // the audiometry needs the customer's row
        // The rights of the sub-action are loaded just before the card is created, here and in
        // AbrirAudiometria; keep that order.
        CargarDerechosAccion(kAudiometrias);
        TfrmClientes_Audiometria::CreateNuevaParaCliente(nullptr, Clave(), recargar, cdsAudiometrias);
      });
    });
  // Shared by the edit button and the double click. With no current row the ID is 0 and
  // AbrirAudiometria returns at once.
  auto editar = [this] { AbrirAudiometria(AudiometriaActual(cdsAudiometrias)); };
  if (btnEditarAudiometria) {
    connect(btnEditarAudiometria, &QPushButton::clicked, this, [editar] { EjecutarProtegido(editar); });
    // The double click opens the row as the edit button does, while that button is enabled.
    connect(grdAudiometrias, &TGridDatos::Activada, this, [b = btnEditarAudiometria, editar] {
      if (b->isEnabled()) EjecutarProtegido(editar);
    });
  }
  if (btnEliminarAudiometria)
    connect(btnEliminarAudiometria, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { EliminarAudiometria(); }); });
}

// Enabled by the card's rights and the sub-action's delete right (no message).
void TfrmClientes::ActualizarBotonesAudiometrias() {
  if (btnNuevaAudiometria) btnNuevaAudiometria->setEnabled(Derechos.Modificar);
  if (btnEditarAudiometria) btnEditarAudiometria->setEnabled(true);
  if (btnEliminarAudiometria) btnEliminarAudiometria->setEnabled(TieneDerechoEliminar(kAudiometrias, false));
}

void TfrmClientes::AbrirAudiometrias() {
  if (!cdsAudiometrias) return;
  // Closed first so that the query runs again with the present customer, also when the list is
  // already open.
  cdsAudiometrias->Close();
  cdsAudiometrias->ParamByName(QStringLiteral("CLI_ID")).SetValue(Clave());
  try {
    cdsAudiometrias->Open();
  } catch (const std::exception& e) {
    // The error is shown and not passed on, so the lines below run after a failed open as well;
    // hence the test of each field before it is used.
    MostrarExcepcion(e);
  }
  for (const auto& [c, t] : {std::pair{"AUD_FECHA", "Fecha"},
                             std::pair{"AUD_OD_TIPO_HIPOACUSIA", "OÍDO DERECHO - Tipo de Perdida (Hipoacúsia)"},
                             std::pair{"AUD_OI_TIPO_HIPOACUSIA", "OÍDO IZQUIERDO - Tipo de Perdida (Hipoacúsia)"}})
    if (TField* f = cdsAudiometrias->FindField(QString::fromLatin1(c))) f->SetDisplayLabel(_(QString::fromUtf8(t)));
  if (TField* f = cdsAudiometrias->FindField(QStringLiteral("AUD_FECHA"))) f->SetDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  if (TField* f = cdsAudiometrias->FindField(QStringLiteral("ID"))) f->SetVisible(false);
  // Attached again to take in the columns just read.
  grdAudiometrias->SetDataSet(cdsAudiometrias);
}

void TfrmClientes::AbrirAudiometria(qint64 id) {
  if (id == 0) return;
  CargarDerechosAccion(kAudiometrias);
  TfrmClientes_Audiometria::CreateExistente(nullptr, id, [c = QPointer<TfrmClientes>(this)] {
    if (c) c->AudiometriaGuardada();
  }, cdsAudiometrias);
}

// Checks come in order: a current row, the delete right (this time with its message), then the
// user's confirmation. A failed statement throws to the guard around the click, and the list is
// left as it was.
void TfrmClientes::EliminarAudiometria() {
  const qint64 id = AudiometriaActual(cdsAudiometrias);
  if (id == 0) return;
  if (!TieneDerechoEliminar(kAudiometrias, true)) return;
  if (!Confirmar(_("¿ Está seguro que desea eliminar esta Audiometría ?"))) return;
  // The false keeps Qt from opening the connection here; the one the card already uses is taken.
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  if (!q.prepare(QStringLiteral("DELETE FROM CL_AUDIOMETRIAS WHERE ID = ?"))) throw EDatabaseError(MensajeServidor(q.lastError()));
  q.addBindValue(id);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  AudiometriaGuardada();
}

// Common end of saving and deleting: reads the list again and refreshes the page highlighting. It
// does nothing once the customer's dataset is closed, as there is no key to query by.
void TfrmClientes::AudiometriaGuardada() {
  if (!cdsDatos->Active()) return;
  AbrirAudiometrias();
  ResaltarPaginas();
}
