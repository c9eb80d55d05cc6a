/*
 * Shows the six retinoscopy results of an examination, one row per eye, in read-only edits bound
 * to the caller's data source. Mostrar puts the card inside a modal dialog and turns the dialog's
 * result into its return value. Accepting copies each result column over the prescription column
 * of the same name without the _RETINO ending, in the same dataset. Nothing is posted here, so the
 * copied values stay pending in the caller's record.
 */
#include "customers/Clientes_V_Retinoscopia.h"

#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/WzControles.h"

namespace {
QString S(const char* c) { return QString::fromLatin1(c); }
}  // namespace

TfrmClientes_V_Retinoscopia::TfrmClientes_V_Retinoscopia(TfrmFicha* propietario, TDataSource* datos, QDialog* dialogo)
    : TfrmFicha(propietario), datos_(datos), dialogo_(dialogo) {
  setObjectName(S("frmClientes_V_Retinoscopia"));
  setAttribute(Qt::WA_DeleteOnClose, false);  // the dialog that holds it frees it
  setWindowTitle(_("Calculo Retinoscopia"));
  // The inherited buttons for adding, deleting, moving between records and printing have no use on
  // a single bound result; btnGuardar stays.
  for (QToolButton* b : {btnNou, btnBorrar, btnPrimer, btnAnterior, btnSeguent, btnUltim, btnImprimir, btnDisenador})
    b->hide();
  PanelTienda->setFixedWidth(0);

  auto* l = new QGridLayout(Cuerpo());
  const QStringList titulos = {_("Eje"), _("Cilindro"), _("Lejos")};
  for (int c = 0; c < 3; ++c) l->addWidget(new QLabel(titulos[c], Cuerpo()), 0, c + 1);
  // The edits are reached through the addresses of the member pointers so one loop can fill them.
  // The order of each row must match titulos and columnas.
  TWzEditAvancat** edits[2][3] = {{&txtOD_EJE, &txtOD_CILINDRO, &txtOD_LEJOS}, {&txtOI_EJE, &txtOI_CILINDRO, &txtOI_LEJOS}};
  const char* columnas[3] = {"OPT_%1_EJE_RETINO", "OPT_%1_CILINDRO_RETINO", "OPT_%1_LEJOS_RETINO"};
  for (int o = 0; o < 2; ++o) {
    l->addWidget(new QLabel(o == 0 ? _("Ojo Derecho") : _("Ojo Izquierdo"), Cuerpo()), o + 1, 0);
    for (int c = 0; c < 3; ++c) {
      // For o = 1 and c = 0 this gives OPT_OI_EJE_RETINO, placed at row 2, column 1; row 0 and
      // column 0 hold the headings.
      const QString columna = S(columnas[c]).arg(o == 0 ? S("OD") : S("OI"));
      auto* e = new TWzEditAvancat(Cuerpo());
      e->setObjectName(S("txt") + columna);
      e->SetDataSource(datos, columna);
      e->setReadOnly(true);
      l->addWidget(e, o + 1, c + 1);
      *edits[o][c] = e;
    }
  }
}

bool TfrmClientes_V_Retinoscopia::Mostrar(TfrmFicha* propietario, TDataSource* datos) {
  auto dialogo = std::make_unique<QDialog>(propietario);
  dialogo->setObjectName(S("dlgRetinoscopia"));
  auto* f = new TfrmClientes_V_Retinoscopia(propietario, datos, dialogo.get());
  // As a plain child widget the card is embedded in the dialog instead of opening its own window,
  // and it is destroyed with the dialog when the unique_ptr goes.
  f->setParent(dialogo.get(), Qt::Widget);
  dialogo->setWindowTitle(f->windowTitle());
  auto* l = new QVBoxLayout(dialogo.get());
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(f);
  return EjecutarModal(dialogo.get()) == QDialog::Accepted;
}

void TfrmClientes_V_Retinoscopia::btnGuardarClick() {
  if (btnGuardar->isHidden() || !btnGuardar->isEnabled()) return;
  try {
    TClientDataSet* d = datos_->DataSet();
    // A record already being edited or inserted keeps its state and its pending changes.
    if (d->State() == TDataSetState::dsBrowse) d->Edit();
    for (const char* ojo : {"OD", "OI"})
      for (const char* c : {"EJE", "CILINDRO", "LEJOS"}) {
        // The first pass copies OPT_OD_EJE_RETINO into OPT_OD_EJE.
        const QString destino = S("OPT_%1_%2").arg(S(ojo), S(c));
        d->FieldByName(destino)->SetValue(d->FieldByName(destino + S("_RETINO"))->Value());
      }
  } catch (const std::exception& e) {
    MostrarExcepcion(e);  // what was copied stays; the window stays open to cancel
    return;
  }
  dialogo_->done(QDialog::Accepted);
}

bool TfrmClientes_V_Retinoscopia::Cerrar() {
  // btnGuardarClick sets the accepted result first, and this test keeps a later close from turning
  // it into a rejection.
  if (dialogo_->result() != QDialog::Accepted) dialogo_->done(QDialog::Rejected);
  return true;
}
