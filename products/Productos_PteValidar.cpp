/*
 * Lists the stock documents that wait for one shop's validation and opens the one chosen. The shop
 * goes into the query as a parameter, first on creation and then each time the shop filter
 * changes. Opening a row depends on its type as well as its key, so the base's own card class is
 * left without effect.
 */
#include "products/Productos_PteValidar.h"

#include <QComboBox>
#include <QPointer>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "products/Productos_Transferencias_Reglas.h"

TfrmProductos_PteValidar::TfrmProductos_PteValidar(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(QStringLiteral("frmProductos_PteValidar"));
  setWindowTitle(_("Movimientos de Stock Pendientes de Validar"));
  cdsDatos->SetCommandText(Transferencias::ConsultaPteValidar());
  // The rows are documents opened by their type, not rows of a card's table.
  ClaseFicha = [](const TAperturaFicha&) -> QWidget* { return nullptr; };
  CampoDescripcion = QStringLiteral("CONCEPTO");
}

void TfrmProductos_PteValidar::FormCreate() {
  // Documents are neither created nor deleted from this list, so those commands are hidden.
  btnAlta->setVisible(false);
  btnEliminar->setVisible(false);
  mnuInsertar->setVisible(false);
  mnuEliminar->setVisible(false);
  // Set before the base's FormCreate, which opens the rows with it.
  cdsDatos->ParamByName(QStringLiteral("EMP_ID")).SetValue(IdOptica);
  TfrmGestion::FormCreate();
  if (TField* f = cdsDatos->FindField(QStringLiteral("TIPO_DESCRIPCION"))) f->SetDisplayLabel(_("Tipo"));
  if (TField* f = cdsDatos->FindField(QStringLiteral("FECHA"))) f->SetDisplayLabel(_("Fecha"));
  if (TField* f = cdsDatos->FindField(QStringLiteral("CONCEPTO"))) f->SetDisplayLabel(_("Concepto"));
  if (TField* f = cdsDatos->FindField(QStringLiteral("UNIDADES"))) f->SetDisplayLabel(_("Unidades"));
  for (const char* c : {"TIPO", "ID"})
    if (TField* f = cdsDatos->FindField(QString::fromLatin1(c))) f->SetVisible(false);
}

void TfrmProductos_PteValidar::cmbOpticaChange() { Recargar(); }

void TfrmProductos_PteValidar::Recargar() {
  TRelojEspera reloj;
  cdsDatos->Close();
  const QVariant optica = cmbOptica->currentData();
  // With "(Todas)" the combo's value is null and -1 is sent in its place, a key meant to match no
  // shop.
  cdsDatos->ParamByName(QStringLiteral("EMP_ID")).SetValue(optica.isNull() ? QVariant(-1) : optica);
  cdsDatos->Open();
  ActualizarBotones();
}

void TfrmProductos_PteValidar::EditarFicha(const QVariant& id) {
  if (id.isNull() || !Disponible(btnEditar)) return;
  // A transfer and a delivery note may share a key: the current row's type decides.
  int tipo = 0;
  // The type is taken only if the current row has the requested key. Otherwise it stays 0, no
  // class is chosen and nothing opens.
  if (TField* c = cdsDatos->FindField(QStringLiteral("ID")); c && c->Value().toLongLong() == id.toLongLong())
    tipo = cdsDatos->FieldByName(QStringLiteral("TIPO"))->AsInteger();
  const QString clase = tipo == 1   ? QStringLiteral("TfrmProductos_Transferencias")
                        : tipo == 2 ? QStringLiteral("TfrmCompras_Albaran")
                                    : QString();
  if (clase.isEmpty()) return;
  const TAbrirFicha abrir = FichaRegistrada(clase);
  // A class that is not registered opens nothing.
  if (!abrir) return;
  QPointer<TfrmGestion> yo(this);
  abrir({this, id, nullptr, [yo](const QVariant& clave) { if (yo) yo->FichaGuardada(clave); }, nullptr});
}
