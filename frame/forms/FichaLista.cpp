/*
 * Turns a card's empty body into a one-column grid editor over cdsDatos. The layout is built at
 * once, while the column set-up waits for the dataset's AfterOpen, because the fields are looked
 * up there on each open.
 */
#include "frame/forms/FichaLista.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Ficha.h"
#include "frame/forms/Grid.h"

TListaFicha CrearListaFicha(TfrmFicha* ficha, const char* nombreGrid, const QString& campo, const QString& titulo,
                            std::function<void(TField&)> ajustar) {
  TListaFicha t;
  QWidget* cuerpo = ficha->Cuerpo();
  for (QToolButton* b : {ficha->btnNou, ficha->btnBorrar, ficha->btnPrimer, ficha->btnAnterior, ficha->btnSeguent,
                         ficha->btnUltim})
    b->hide();
  auto* l = new QVBoxLayout(cuerpo);
  auto* botones = new QHBoxLayout();
  t.btnAnadirSerie = new QPushButton(_("Añadir nueva Serie"), cuerpo);
  t.btnAnadirSerie->setObjectName(QStringLiteral("btnAnadirSerie"));
  t.btnEliminarSerie = new QPushButton(_("Eliminar Serie seleccionada"), cuerpo);
  t.btnEliminarSerie->setObjectName(QStringLiteral("btnEliminarSerie"));
  botones->addWidget(t.btnAnadirSerie);
  botones->addWidget(t.btnEliminarSerie);
  botones->addStretch();
  l->addLayout(botones);
  t.grid = new TGridDatos(cuerpo);
  t.grid->setObjectName(QString::fromLatin1(nombreGrid));
  t.grid->SetEditable(true);
  t.grid->SetDataSet(ficha->cdsDatos);
  l->addWidget(t.grid);
  TGridDatos* grid = t.grid;
  // Wraps the handler already installed rather than replacing it: the old one is captured before
  // the assignment and runs first. Call this before cdsDatos opens, or the columns stay as they
  // are until the next open.
  ficha->cdsDatos->AfterOpen = [grid, campo, titulo, ajustar = std::move(ajustar),
                                base = ficha->cdsDatos->AfterOpen](TClientDataSet& ds) {
    if (base) base(ds);
    for (int i = 0; i < ds.FieldCount(); ++i) ds.Fields(i)->SetVisible(false);
    TField* f = ds.FieldByName(campo);
    f->SetVisible(true);
    f->SetDisplayLabel(titulo);
    // Runs after the visibility and label are set, so it can override both, and before
    // ReloadColumns, so the grid picks up its changes.
    if (ajustar) ajustar(*f);
    grid->ModeloDatos()->ReloadColumns();
  };
  return t;
}
