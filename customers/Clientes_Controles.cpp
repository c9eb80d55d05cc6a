/*
 * Ties the check box to its field through enlace_, which shows the value and writes it back;
 * mostrando_ keeps a value being shown from counting as a user's change.
 */
#include "customers/Clientes_Controles.h"

#include "dataset/Field.h"

TWzCheckAvancat::TWzCheckAvancat(const QString& texto, QWidget* parent)
    : QCheckBox(texto, parent), enlace_(new TWzEnlaceCampo(this)) {
  enlace_->Mostrar = [this](TField* f) {
    mostrando_ = true;
    // Null shows as unchecked, any nonzero value as checked.
    setChecked(f && !f->IsNull() && f->AsInteger() != 0);
    mostrando_ = false;
  };
  enlace_->Volcar = [this](TField& f) { f.SetAsInteger(isChecked() ? 1 : 0); };
  enlace_->SoloLectura = [this](bool b) { setAttribute(Qt::WA_TransparentForMouseEvents, b); setFocusPolicy(b ? Qt::NoFocus : Qt::StrongFocus); };
  connect(this, &QCheckBox::toggled, enlace_, [this] {
    if (!mostrando_) enlace_->Cambiado();
  });
}
