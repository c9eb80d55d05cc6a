#include "customers/Clientes_Gestion_Lectura.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>

#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/forms/Gestion.h"

namespace {

const char* const kParametros[] = {"EMP_ID", "CORPORATIVO", "NOMBRE", "APELLIDOS", "NOMBRE_COMERCIAL", "RAZON_SOCIAL",
                                   "FECHA", "CLI_ID", "CODIGO_EXTENDIDO", "TELEFONO", "POBLACION", "CP"};

}  // namespace

TLecturaClientesGestion::TLecturaClientesGestion(TfrmGestion* lista, TParametros parametros)
    : lista_(lista), parametros_(std::move(parametros)) {}

QLineEdit* TLecturaClientesGestion::Caja(QGridLayout* grid, const char* nombre, const QString& etiqueta, int fila,
                                         int columna) {
  QWidget* panel = grid->parentWidget();
  auto* e = new QLineEdit(panel);
  e->setObjectName(QString::fromLatin1(nombre));
  auto* l = new QLabel(etiqueta, panel);
  l->setBuddy(e);
  grid->addWidget(l, fila, columna);
  grid->addWidget(e, fila, columna + 1);
  QObject::connect(e, &QLineEdit::editingFinished, lista_, [this] { Aplicar(); });
  return e;
}

void TLecturaClientesGestion::PonerParametros(const QVariantList& valores) {
  for (int i = 0; i < valores.size(); ++i)
    lista_->cdsDatos->ParamByName(QString::fromLatin1(kParametros[i])).SetValue(valores[i]);
}

void TLecturaClientesGestion::Aplicar() {
  TClientDataSet* ds = lista_->cdsDatos;
  // A box left while the rows are read (the read disables them) asks for nothing new.
  if (retener_ || ds->Fetching()) return;
  const QVariantList valores = parametros_();
  if (ds->Active() && valores == ultimos_) return;  // Enter then leaving the box
  // Closing, opening and the shop filter each announce a new set of rows: the grid is told
  // once, at the end, instead of laying itself out four times.
  ds->DisableControls();
  try {
    TRelojEspera reloj;
    ds->Close();
    PonerParametros(valores);
    ultimos_ = valores;
    ds->Open();
    if (ds->FetchStopped()) ultimos_.clear();  // the same boxes read again give every row
  } catch (const std::exception& e) {
    ultimos_.clear();
    ds->EnableControls();
    MostrarExcepcion(e);
    lista_->AplicarFiltros();
    return;
  }
  try {
    lista_->AplicarFiltros();
  } catch (...) {
    ds->EnableControls();
    throw;
  }
  ds->EnableControls();
}

void TLecturaClientesGestion::FormCreate(const std::function<void()>& preajustes) {
  {
    // The presets must not each reread the rows: the base opens them once with these values.
    QScopedValueRollback<bool> retener(retener_, true);
    if (preajustes) preajustes();
    PonerParametros(parametros_());
    lista_->cdsDatos->ParamByName(QStringLiteral("EMP_ID")).SetValue(QVariant(IdOptica));
    lista_->TfrmGestion::FormCreate();
  }
  ultimos_ = parametros_();
  if (ultimos_[0] != lista_->cdsDatos->ParamByName(QStringLiteral("EMP_ID")).Value()) {
    ultimos_.clear();  // the shop of the session is not in the shop filter
    Aplicar();
  }
}

void TLecturaClientesGestion::OpticaCambiada() {
  if (retener_) {
    lista_->TfrmGestion::cmbOpticaChange();
    return;
  }
  Aplicar();
}
