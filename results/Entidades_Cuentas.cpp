/*
 * Edits one row of CX_CUENTAS through controls bound to it by dsDatos. The two factories lean on
 * the creation helpers of the base card, and idEntidad_ then carries the owning bank from one row
 * to the next: a loaded row supplies it, a new row receives it. A successful save ends in
 * RefrescarCuentas.
 */
#include "results/Entidades_Cuentas.h"

#include <QFormLayout>

#include "dataset/Field.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/WzControles.h"
#include "results/Cuentas.h"

TfrmEntidades_Cuentas::TfrmEntidades_Cuentas(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Cuentas"));
  cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM CX_CUENTAS WHERE CUE_ID = :ID"));
  spGeneraID.StoredProcName = QStringLiteral("CX_CUENTAS_AutoInc");
  auto* l = new QFormLayout(Cuerpo());
  auto edit = [this](const char* nombre, const char* campo) {
    return CrearControl<TWzEditAvancat>(Cuerpo(), nombre, dsDatos, QString::fromLatin1(campo));
  };
  txtEntidad = edit("txtEntidad", "CUE_ENTIDAD");
  txtOficina = edit("txtOficina", "CUE_OFICINA");
  txtDC = edit("txtDC", "CUE_DC");
  txtNumero = edit("txtNumero", "CUE_NUMERO");
  txtAlias = edit("txtAlias", "CUE_ALIAS");
  memComentarios = new TWzMemoAvancat(Cuerpo());
  memComentarios->setObjectName(QStringLiteral("memComentarios"));
  memComentarios->SetDataSource(dsDatos, QStringLiteral("CUE_COMENTARIOS"));
  l->addRow(_("Entidad"), txtEntidad);
  l->addRow(_("Oficina"), txtOficina);
  l->addRow(_("Dígitos de Control"), txtDC);
  l->addRow(_("Número de Cuenta"), txtNumero);
  l->addRow(_("Alias"), txtAlias);
  l->addRow(_("Comentarios"), memComentarios);
}

TfrmEntidades_Cuentas* TfrmEntidades_Cuentas::CreateNuevaCuenta(QWidget* owner, qint64 idEntidad, TAlGuardar alGuardar,
                                                                TClientDataSet* navegacion) {
  auto* f = CreateNuevaAlGuardar<TfrmEntidades_Cuentas>(owner, std::move(alGuardar), navegacion);
  // The new row was made inside the creation; it joins its bank now, and so do the card's next.
  f->idEntidad_ = idEntidad;
  // Written here because cdsDatosAfterInsert has already run for this row with idEntidad_ still 0,
  // and so skipped the field.
  f->cdsDatos->FieldByName(QStringLiteral("CUE_ENT_ID"))->SetValue(idEntidad);
  return f;
}

TfrmEntidades_Cuentas* TfrmEntidades_Cuentas::CreateCuenta(QWidget* owner, qint64 idCuenta, TAlGuardar alGuardar,
                                                           TClientDataSet* navegacion) {
  return CreateConIdAlGuardar<TfrmEntidades_Cuentas>(owner, idCuenta, std::move(alGuardar), navegacion);
}

void TfrmEntidades_Cuentas::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  // A row being inserted may not carry its bank yet, so idEntidad_ keeps its earlier value; a
  // closed dataset has no row to read.
  if (!cdsDatos->Active() || cdsDatos->State() == TDataSetState::dsInsert) return;
  TField* ent = cdsDatos->FindField(QStringLiteral("CUE_ENT_ID"));
  if (ent && !ent->IsNull()) idEntidad_ = ent->AsLargeInt();
}

void TfrmEntidades_Cuentas::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  cdsDatos->FieldByName(QStringLiteral("CUE_CAJA"))->SetAsInteger(0);
  // Zero means the bank is not known yet, so the field is left alone instead of pointing at a bank
  // 0.
  if (idEntidad_ > 0) cdsDatos->FieldByName(QStringLiteral("CUE_ENT_ID"))->SetValue(idEntidad_);
}

bool TfrmEntidades_Cuentas::Validar() {
  if (!TfrmFicha::Validar()) return false;
  auto texto = [this](const char* campo) { return cdsDatos->FieldByName(QString::fromLatin1(campo))->AsString().trimmed(); };
  // The texts are trimmed first, so stray spaces raise no warning. An empty result skips the
  // comparison, and after a mismatch the method still returns true.
  const QString dc = DigitosControl(texto("CUE_ENTIDAD"), texto("CUE_OFICINA"), texto("CUE_NUMERO"));
  if (!dc.isEmpty() && texto("CUE_DC") != dc)
    MostrarAviso(SaltosLinea({_("Los Dígitos de Control no corresponden a la Entidad, la Oficina y el Número de Cuenta."),
                              _("Se calculan como: ") + dc}));
  return true;
}

bool TfrmEntidades_Cuentas::GrabarDatos() {
  const bool ok = TfrmFicha::GrabarDatos();
  // Waits for the base save to succeed, so a failed one triggers no refresh.
  if (ok) RefrescarCuentas();
  return ok;
}
