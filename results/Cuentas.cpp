/*
 * Small helpers for the account windows, independent of each other except that DigitosControl
 * validates its parts with Cifras before Digito weighs them. The soft-delete flag runs through
 * most of them: 0 or null counts as active and 1 as cancelled, in the texts, the row colours and
 * the check box alike.
 */
#include "results/Cuentas.h"

#include <QColor>
#include <exception>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"
#include "platform/Errores.h"

// Does nothing when there is no data module or its list is not open, so callers need not check
// first.
void RefrescarCuentas() {
  TClientDataSet* c = dmData ? dmData->Lookup(QStringLiteral("cdsCuentas")) : nullptr;
  if (!c || !c->Active()) return;
  try {
    c->Refresh();
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void MostrarFalloGuardar(const std::exception& e) {
  const auto* m = dynamic_cast<const EMensajeUsuario*>(&e);
  MostrarError(SaltosLinea({_("No se han podido guardar los Datos."), m ? m->Mensaje() : QString::fromUtf8(e.what())}));
}

QString cdsDatosCUE_OCULTOGetText(const QVariant& oculto) {
  return oculto.isNull() || oculto.toInt() == 0 ? _("Activa") : QString();
}

QString TextoEstado(const QVariant& oculto) { return oculto.toInt() == 1 ? _("Anulada") : _("Activa"); }

void PintarAnuladas(TGridDatos* grid, const QString& campoOculto) {
  if (!grid->Modelo()) return;
  grid->Modelo()->AlColorear = [grid, campoOculto](int fila, int, QColor& fondo, QColor& texto) {
    TClientDataSet* ds = grid->DataSet();
    TField* f = ds ? ds->FindField(campoOculto) : nullptr;
    // The flag is read by row number, so painting does not move the dataset's cursor.
    if (!f || fila == grid->FilaActual() || ds->ValueAt(fila, f->Index()).toInt() != 1) return;
    fondo = Qt::red;
    texto = Qt::white;
  };
}

TCheckActiva::TCheckActiva(const QString& texto, QWidget* parent) : QCheckBox(texto, parent), enlace_(new TWzEnlaceCampo(this)) {
  enlace_->Mostrar = [this](TField* f) {
    // setChecked fires toggled just as a click does; the mark keeps a value being displayed from
    // being reported as an edit.
    mostrando_ = true;
    setChecked(f && (f->IsNull() || f->AsInteger() == 0));
    mostrando_ = false;
  };
  enlace_->Volcar = [this](TField& f) { f.SetAsInteger(isChecked() ? 0 : 1); };
  enlace_->SoloLectura = [this](bool b) { setEnabled(!b); };
  connect(this, &QCheckBox::toggled, enlace_, [this] {
    if (!mostrando_) enlace_->Cambiado();
  });
}

void TCheckActiva::SetDataSource(TDataSource* origen, const QString& campo) { enlace_->Enlazar(origen, campo); }

namespace {
// One control digit over ten digits, weights 1, 2, 4, 8, 5, 10, 9, 7, 3, 6.
int Digito(const QString& diez) {
  // For 0000000012 the sum is 1*3 + 2*6 = 15, the remainder 4 and the digit 7. A remainder of 0
  // gives 11, written as 0, and a remainder of 1 gives 10, written as 1.
  static const int pesos[10] = {1, 2, 4, 8, 5, 10, 9, 7, 3, 6};
  int suma = 0;
  for (int i = 0; i < 10; ++i) suma += diez.at(i).digitValue() * pesos[i];
  const int d = 11 - suma % 11;
  return d == 11 ? 0 : d == 10 ? 1 : d;
}
bool Cifras(const QString& s, int largo) {
  if (s.size() != largo) return false;
  // isDigit also accepts the digits of other scripts, hence the ASCII limit.
  for (QChar c : s)
    if (!c.isDigit() || c.unicode() > 127) return false;
  return true;
}
}  // namespace

QString DigitosControl(const QString& entidad, const QString& oficina, const QString& numero) {
  if (!Cifras(entidad, 4) || !Cifras(oficina, 4) || !Cifras(numero, 10)) return {};
  // Bank and branch make only eight digits, so two leading zeros fill the ten that Digito reads.
  return QString::number(Digito(QStringLiteral("00") + entidad + oficina)) + QString::number(Digito(numero));
}
