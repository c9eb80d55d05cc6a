#include "products/Productos_Categoria_Gestion.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Traduccion.h"

TfrmProductos_Categoria_Gestion::TfrmProductos_Categoria_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(QStringLiteral("frmProductos_Categoria_Gestion"));
  setWindowTitle(_("Categorías por Tipo de Producto"));
  CampoDescripcion = QStringLiteral("PRS_SUBGRUPO");
  btnAlta->hide();
  btnEditar->hide();
  btnEliminar->hide();
  mnuInsertar->setVisible(false);
  mnuEditar->setVisible(false);
  mnuEliminar->setVisible(false);

  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("pnlGrupos"));
  auto* l = new QHBoxLayout(panel);
  l->setContentsMargins(4, 2, 4, 2);
  auto* exclusivos = new QButtonGroup(this);
  auto boton = [&](QToolButton*& b, const char* nombre, const char* texto) {
    b = new QToolButton(panel);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setText(_(texto));
    b->setCheckable(true);
    b->setAutoRaise(true);
    exclusivos->addButton(b);
    l->addWidget(b);
    connect(b, &QToolButton::toggled, this, [this](bool on) {
      if (on) GrupoElegido();
    });
  };
  boton(btnMonturas, "btnMonturas", "Monturas");
  boton(btnCristales, "btnCristales", "Cristales");
  boton(btnLentillas, "btnLentillas", "Lentillas");
  boton(btnAudifonos, "btnAudifonos", "Audífonos");
  boton(btnOtros, "btnOtros", "Otros");
  {
    const QSignalBlocker b(btnMonturas);
    btnMonturas->setChecked(true);
  }
  l->addStretch();
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, panel);
}

int TfrmProductos_Categoria_Gestion::Grupo() const {
  const QToolButton* botones[] = {btnMonturas, btnCristales, btnLentillas, btnAudifonos, btnOtros};
  for (int i = 0; i < 4; ++i)
    if (botones[i]->isChecked()) return i + 1;
  return 5;
}

void TfrmProductos_Categoria_Gestion::FormCreate() {
  // A copy of the data module's categories: the list filters its own cursor only.
  if (TClientDataSet* origen = dmData ? dmData->Lookup(QStringLiteral("cdsProductosSubgrupos")) : nullptr;
      origen && origen->Active())
    cdsDatos->CloneCursor(origen, true);
  if (cdsDatos->Active()) {
    for (int i = 0; i < cdsDatos->FieldCount(); ++i) cdsDatos->Fields(i)->SetVisible(false);
    const std::pair<const char*, const char*> columnas[] = {
        {"PRS_SUBGRUPO", "Categoría"}, {"PRS_IVA", "IVA"}, {"PRS_REC_EQ", "Rec.Eq."}};
    for (auto [campo, etiqueta] : columnas)
      if (TField* f = cdsDatos->FindField(QString::fromLatin1(campo))) {
        f->SetVisible(true);
        f->SetDisplayLabel(_(etiqueta));
      }
  }
  TfrmGestion::FormCreate();  // ends filtering to the group pressed, frames
}

void TfrmProductos_Categoria_Gestion::cmbOpticaChange() {
  // The base's filter switches the dataset's filtering off when it has no shop to filter by.
  TfrmGestion::cmbOpticaChange();
  GrupoElegido();
}

void TfrmProductos_Categoria_Gestion::GrupoElegido() {
  if (!cdsDatos->Active()) return;
  const qint64 grupo = Grupo();
  cdsDatos->OnFilterRecord = [grupo](TClientDataSet& ds) {
    TField* o = ds.FindField(QStringLiteral("PRS_OCULTO"));
    TField* g = ds.FindField(QStringLiteral("PRS_PRG_ID"));
    return (!o || o->AsInteger() == 0) && g && !g->IsNull() && g->AsLargeInt() == grupo;
  };
  // The shop filter the base keeps in the filter text goes on applying with this one; the reset
  // of the rows drops whatever was selected in the other group.
  cdsDatos->SetFiltered(false);
  cdsDatos->SetFiltered(true);
  cdsDatos->First();
  ActualizarBotones();
}
